// The result mesh by Boolean mode, the meshes without curves, the closedness
// of the inputs and the check of the result around the curves.

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/CORVAMonitor.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/resolution/CReduceSTLFunc.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/grids/CORVACloudGrid.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAEditFunc.h"
#include "volume/booleans/CORVAIntersection.h"
#include "volume/booleans/IntersectionAreaPatch.h"

namespace {

// ClassifyNonIntersecting recomputes the box of each work mesh before calling this, so that the
// diagonal belongs to the current vertices.
float BoxDiagonal(const CObjTriMesh& mesh)
{
    float b[6];
    mesh.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    const float dx = b[1] - b[0], dy = b[3] - b[2], dz = b[5] - b[4];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// A negative m_fAverageEdgeLength means "not computed yet": the length is worked out once and then
// reused. Code that adds triangles has to set it back to -1, as AddTopPartToResult does.
float AverageEdgeLength(CObjTriMesh& mesh)
{
    if (mesh.m_fAverageEdgeLength < 0.0f)
        mesh.ComputeAverageEdgeLength();
    return mesh.m_fAverageEdgeLength;
}

// The neighbour table has one entry per edge slot, three per triangle, and a negative entry marks
// a border edge. One border edge is enough to reject the mesh; a mesh without triangles has no
// entries and counts as closed.
bool IsClosed(CObjTriMesh& mesh)
{
    mesh.EnsureMeshEdges();
    const CORVAMeshEdges* edges = mesh.GetMeshEdges();
    const size_t n = 3 * mesh.m_vTriangles.size();
    for (size_t e = 0; e < n; ++e)
        if (edges->m_vNeighbours[e] < 0)
            return false;
    return true;
}

// A grid over the cloud's points with cells of three average point
// distances (the distance is estimated from the box, so that comes first).
// A single point has no distance: its grid gets cells of 1 mm.
CORVACloudGrid* MakeCloudGrid(CObjPtCloud& cloud)
{
    cloud.ComputeBoundingBox();
    const float spacing = cloud.GetAveragePointDistance();
    return cloud.GetCloudGrid(spacing > 0.0f ? 3.0f * spacing : 1.0f);
}

// The crossings of a segment counted once per place: a segment through an
// edge or a vertex meets every triangle there at one point, which is one
// crossing of the surface, not one per triangle.
size_t CountDistinctCrossings(const float* start, const float* end, const std::vector<float>& points)
{
    const double d[3] = {double(end[0]) - start[0], double(end[1]) - start[1], double(end[2]) - start[2]};
    const double length2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    // With start and end at the same place there is no direction to measure along, and the
    // division below would be by zero. The raw number of hits is returned, three floats per hit.
    if (length2 <= 0.0)
        return points.size() / 3;
    // Each hit becomes its fraction of the way along the segment, 0 at the start and 1 at the end.
    std::vector<double> along;
    for (size_t i = 0; i + 2 < points.size(); i += 3)
        along.push_back(
            ((points[i] - start[0]) * d[0] + (points[i + 1] - start[1]) * d[1] + (points[i + 2] - start[2]) * d[2]) /
            length2);
    std::sort(along.begin(), along.end());
    // After sorting, hits at one place are neighbours, and a gap above 1e-6 of the segment length
    // starts a new crossing. Fractions 0.25, 0.25 and 0.6 count as 2, which is even; the raw 3
    // would be odd and reverse the inside test of ClassifyNonIntersecting.
    size_t count = 0;
    for (size_t i = 0; i < along.size(); ++i)
        if (i == 0 || along[i] - along[i - 1] > 1e-6)
            ++count;
    return count;
}

}   // namespace

int CORVAIntersection::CheckClosedInputs(CObjTriMesh& A, CObjTriMesh& B)
{
    m_bAClosed = IsClosed(A) ? 1 : 0;
    m_bBClosed = IsClosed(B) ? 1 : 0;
    return (m_bAClosed || m_bBClosed) ? 0 : -1;
}

// Follows a segment from one vertex of the smaller mesh S to a point outside the larger mesh L: an
// odd number of crossings means S lies in L. One vertex can speak for all of S only because the
// surfaces do not cross, so this is for runs without curves. The diagonals stored here also tell
// AssembleWithoutCurves which mesh is the larger.
int CORVAIntersection::ClassifyNonIntersecting()
{
    m_bContained = 0;
    m_bDisjoint = 0;
    m_WorkMeshA.ComputeBoundingBox();
    m_WorkMeshB.ComputeBoundingBox();
    m_fDiagonalA = BoxDiagonal(m_WorkMeshA);
    m_fDiagonalB = BoxDiagonal(m_WorkMeshB);
    CObjTriMesh& small = m_fDiagonalA < m_fDiagonalB ? m_WorkMeshA : m_WorkMeshB;
    CObjTriMesh& large = m_fDiagonalA < m_fDiagonalB ? m_WorkMeshB : m_WorkMeshA;
    // Without a vertex to start from or a surface to cross there is nothing to test. Disjoint is
    // the answer that makes the intersection empty and the union a plain merge.
    if (small.m_vPoints.empty() || large.m_vTriangles.empty()) {
        m_bDisjoint = 1;
        return 0;
    }

    float box[6];
    large.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    // The far end of the segment lies 1 mm below L's smallest x, at the middle of its y and z
    // ranges: for x from 10 to 50 it is at x = 9. Being outside the box it is outside L, which the
    // parity test relies on.
    const float outside[3] = {box[0] - 1.0f, 0.5f * (box[2] + box[3]), 0.5f * (box[4] + box[5])};

    const float edgeL = AverageEdgeLength(large);
    const float edgeS = AverageEdgeLength(small);
    // The radius query and the segment walk mark with tags: start from 0.
    for (CORVAPt& p : large.m_vPoints)
        p.tag = 0;
    for (CORVAMeshTri& t : large.m_vTriangles)
        t.tag = 0;
    // The search below reads the normals of L's vertices, so they have to be there before it
    // starts.
    large.ComputeVertexNormals();
    CORVAMeshGrid* grid = large.BuildMeshGrid(edgeL);

    // A vertex of S far from L's surface, so that the ray does not start on it.
    const int nSmall = small.GetNumPoints();
    int test = 0;
    std::vector<CORVAPt*> near;
    // Takes the first vertex that passes either distance test. The last two are never tested: with
    // 1000 vertices and none suitable, vertex 998 is used as it is, and a mesh of one or two
    // vertices uses vertex 0.
    for (int i = 0; i < nSmall; ++i) {
        test = i;
        if (i >= nSmall - 2)
            break;
        const CORVAPt& p = small.m_vPoints[static_cast<size_t>(i)];
        near.clear();
        // No vertex of L within 2.8 of its average edges: the start is far enough from the
        // surface.
        if (grid->GetVerticesInRadius(p.x, p.y, p.z, near, 2.8f * edgeL) == 0)
            break;
        // Otherwise the distance is taken to the tangent plane at the first vertex the query
        // returned, and it must reach the average edge length of S.
        const float plane[3] = {near[0]->x, near[0]->y, near[0]->z};
        const float normal[3] = {near[0]->nx, near[0]->ny, near[0]->nz};
        const float point[3] = {p.x, p.y, p.z};
        if (std::fabs(m_pMathCore->SignedDistancePointPlane(point, plane, normal)) >= edgeS)
            break;
    }
    const CORVAPt& p = small.m_vPoints[static_cast<size_t>(test)];
    const float start[3] = {p.x, p.y, p.z};
    std::vector<CORVAMeshTri*> hits;
    std::vector<int32_t> locations;
    std::vector<float> points;
    grid->IntersectSegment(start, outside, hits, locations, points);
    if (CountDistinctCrossings(start, outside, points) % 2 == 1)
        m_bContained = 1;
    else
        m_bDisjoint = 1;
    return 0;
}

// Union takes the outside parts of both meshes, intersection the inside parts. A minus B takes A
// outside B and, reversed, B inside A, which becomes the wall of the cut. The result is cleared
// before the mode is checked, so an unknown mode leaves it empty.
void CORVAIntersection::AssembleResult(int mode)
{
    if (!m_pResult) {
        m_pMonitor->Log("Assembling the result: no result mesh set\n");
        return;
    }
    CObjTriMesh& result = *m_pResult;
    result.Clear();
    if (mode < ModeUnion || mode > ModeBMinusA) {
        m_pMonitor->LogFormat("Assembling the result: unknown Boolean mode %d\n", mode);
        return;
    }
    // The flags describe a run without curves; with curves they are stale.
    if ((m_bContained || m_bDisjoint) && m_vCurvesA.empty()) {
        AssembleWithoutCurves(mode);
        return;
    }
    // B minus A is built as the reverse of a difference. With the flags toggled, the tests below
    // pick A's inside parts and B's outside parts, and B's are flipped. Inverting the whole result
    // at the end turns B back and leaves A's parts reversed, as the cut needs.
    if (mode == 4)
        ToggleOutsideFlags();
    std::vector<CObjTriMesh*> selected;
    std::vector<bool> flips;
    for (CObjTriMesh& part : m_vPartsA) {
        const int flag = GetOutsideFlag(part);
        if (mode == 2 ? flag != 1 : flag != 0) {
            selected.push_back(&part);
            flips.push_back(false);
        }
    }
    for (CObjTriMesh& part : m_vPartsB) {
        const int flag = GetOutsideFlag(part);
        const bool take = mode == 1 ? flag != 0 : flag != 1;
        if (take) {
            selected.push_back(&part);
            flips.push_back(mode >= 3);
        }
    }
    ReshiftNearCurves(selected, flips);
    if (m_bReduceArea == 1)
        ReduceIntersectionArea();
    result.ComputeBoundingBox();
    result.UpdateNormals(false);
    if (mode == 4) {
        CORVAMeshFunc func;
        func.InvertOrientation(result);
        // The second toggle restores the classification, so the parts can be assembled again in
        // another mode.
        ToggleOutsideFlags();
    }
}

void CORVAIntersection::AssembleWithoutCurves(int mode)
{
    if (!m_pResult)
        return;
    CObjTriMesh& result = *m_pResult;
    // ReshiftNearCurves reads a vertex tag as an index into the point list; -1 stands for no curve
    // point.
    for (CORVAPt& p : m_WorkMeshA.m_vPoints)
        p.tag = -1;
    for (CORVAPt& p : m_WorkMeshB.m_vPoints)
        p.tag = -1;
    const bool largerA = m_fDiagonalA > m_fDiagonalB;
    CORVAMeshFunc func;
    // Inverts the work meshes only for the merge and turns them back afterwards, so that a later
    // call with another mode finds them in their own orientation.
    auto merge = [&](bool invertA, bool invertB) {
        if (invertA)
            func.InvertOrientation(m_WorkMeshA);
        if (invertB)
            func.InvertOrientation(m_WorkMeshB);
        func.MergeMeshes({&m_WorkMeshA, &m_WorkMeshB}, result);
        if (invertA)
            func.InvertOrientation(m_WorkMeshA);
        if (invertB)
            func.InvertOrientation(m_WorkMeshB);
    };
    if (m_bContained) {
        switch (mode) {
        case 1:
            result = largerA ? m_WorkMeshA : m_WorkMeshB;
            break;
        case 2:
            result = largerA ? m_WorkMeshB : m_WorkMeshA;
            break;
        case 3:
            // B inside A leaves a cavity: A's surface together with B's reversed. If A is the
            // inner mesh, nothing of it remains.
            if (largerA)
                merge(false, true);
            else
                result.Clear();
            break;
        case 4:
            // The mirror case: A inside B gives B with a cavity, B inside A gives nothing.
            if (largerA)
                result.Clear();
            else
                merge(true, false);
            break;
        default:
            break;
        }
    }
    // Separate meshes do not affect each other: the union holds both, the intersection is empty,
    // and each difference is its first operand unchanged.
    if (m_bDisjoint) {
        switch (mode) {
        case 1:
            merge(false, false);
            break;
        case 2:
            result.Clear();
            break;
        case 3:
            result = m_WorkMeshA;
            break;
        case 4:
            result = m_WorkMeshB;
            break;
        default:
            break;
        }
    }
}

// Joins the parts into one mesh. Vertices on a curve are shared between parts through their tag,
// and vertices away from the curves are moved back by the part's frame translation. The result is
// cleared before the parts are read, so it must not be one of them.
void CORVAIntersection::ReshiftNearCurves(const std::vector<CObjTriMesh*>& parts, const std::vector<bool>& flips)
{
    if (!m_pResult)
        return;
    CObjTriMesh& result = *m_pResult;
    result.Clear();

    CObjPtCloud curvePoints;
    for (const auto& curve : m_vCurvesA)
        for (const int32_t index : curve) {
            const IntersectionPoint& ip = m_vPoints[static_cast<size_t>(index)];
            CORVAPt p;
            p.x = ip.x;
            p.y = ip.y;
            p.z = ip.z;
            curvePoints.m_vPoints.push_back(p);
        }
    // Without curve points the grid stays null, and every untagged vertex of a shifted part is
    // then moved back.
    CORVACloudGrid* grid = curvePoints.m_vPoints.empty() ? nullptr : MakeCloudGrid(curvePoints);

    const float radius = std::min(AverageEdgeLength(m_WorkMeshA), AverageEdgeLength(m_WorkMeshB));
    m_pMonitor->LogFormat("Re-shift rad = %f\n", radius);

    const int nIntersectionPoints = static_cast<int>(m_vPoints.size());
    // For each entry of the point list, the result vertex that stands for it, or -1 until a part
    // brings one. It lives across all parts, which is what closes the seam between a piece of A
    // and a piece of B.
    std::vector<int32_t> weld(static_cast<size_t>(nIntersectionPoints), -1);
    for (size_t n = 0; n < parts.size(); ++n) {
        const CObjTriMesh& part = *parts[n];
        float t[3];
        part.GetFrameTranslation(t);
        // The signed component of largest magnitude; comparing it with 1e-6 tells whether the part
        // was shifted at all.
        float largest = t[0];
        for (int k = 1; k < 3; ++k)
            if (std::fabs(t[k]) > std::fabs(largest))
                largest = t[k];
        const bool shifted = std::fabs(largest) > 1e-6f;

        std::vector<int32_t> index(part.m_vPoints.size());
        for (size_t i = 0; i < part.m_vPoints.size(); ++i) {
            const CORVAPt& p = part.m_vPoints[i];
            const bool onCurve = p.tag >= 0 && p.tag < nIntersectionPoints;
            // A later part reuses the vertex of the first part that had this tag, so the first
            // part's position counts. If part 0 put tag 7 at result vertex 120, tag 7 in part 1
            // also maps to 120.
            if (onCurve && weld[static_cast<size_t>(p.tag)] >= 0) {
                index[i] = weld[static_cast<size_t>(p.tag)];
                continue;
            }
            index[i] = result.GetNumPoints();
            result.m_vPoints.push_back(p);
            if (onCurve) {
                weld[static_cast<size_t>(p.tag)] = index[i];
            } else if (shifted && (!grid || !grid->FindNearestPoint(p.x, p.y, p.z, radius))) {
                // Only vertices farther than the radius from all curve points get here. Nearer
                // ones and the welded ones keep the shifted position in which the curves were
                // computed, so the triangles between the two zones take up the small offset.
                CORVAPt& moved = result.m_vPoints.back();
                moved.x -= t[0];
                moved.y -= t[1];
                moved.z -= t[2];
            }
        }
        const bool flip = n < flips.size() && flips[n];
        // Triangles keep a trace of their origin: 1 from an inside part, 2 from any other;
        // AddTopPartToResult adds 3.
        const int tag = GetOutsideFlag(part) != 0 ? 2 : 1;
        for (const CORVAMeshTri& source : part.m_vTriangles) {
            CORVAMeshTri tri = source;
            tri.i0 = index[static_cast<size_t>(source.i0)];
            tri.i1 = index[static_cast<size_t>(source.i1)];
            tri.i2 = index[static_cast<size_t>(source.i2)];
            // Exchanging two corners reverses the direction of travel, (5, 8, 9) becoming (5, 9,
            // 8), and the stored normal has to turn with it.
            if (flip) {
                std::swap(tri.i1, tri.i2);
                tri.nx = -tri.nx;
                tri.ny = -tri.ny;
                tri.nz = -tri.nz;
            }
            tri.tag = tag;
            result.m_vTriangles.push_back(tri);
        }
    }
}

// Works in place on the joined result, so it has to run after ReshiftNearCurves; the band around
// the curves has triangles from both meshes.
int CORVAIntersection::ReduceIntersectionArea()
{
    if (!m_pResult)
        return -1;
    // The whole band is smoothed and the holes left by the gluing stay for
    // the result check to see.
    IntersectionPatchOptions options;
    options.reduceTolerance = 0.01f;
    return ReduceIntersectionPatch(*m_pResult, options, m_pMonitor);
}

// Looks only at result vertices near curve points and stops at the first border edge, edge with
// more than two triangles, or orientation conflict. Without curves or without vertices there is
// nothing to test and it returns 0.
int CORVAIntersection::CheckResult()
{
    if (!m_pResult)
        return -1;
    CObjTriMesh& result = *m_pResult;
    if (m_vCurvesA.empty()) {
        m_pMonitor->Log("Check result: 0 curves\n");
        return 0;
    }
    if (result.m_vPoints.empty()) {
        m_pMonitor->Log("Check result: 0 vertices\n");
        return 0;
    }
    CObjPtCloud cloud;
    CORVAEditFunc edit;
    edit.CopyMeshPointsToCloud(result, cloud);
    CORVACloudGrid* grid = MakeCloudGrid(cloud);
    result.EnsureMeshEdges();
    CORVAMeshEdges* edges = result.GetMeshEdges();

    std::vector<CORVAPt*> ring;
    std::vector<int32_t> after, before;
    for (const auto& curve : m_vCurvesA)
        for (const int32_t index : curve) {
            const IntersectionPoint& ip = m_vPoints[static_cast<size_t>(index)];
            // A curve point with no result vertex within 0.001 is passed over and does not fail
            // the check.
            const CORVAPt* found = grid->FindNearestPoint(ip.x, ip.y, ip.z, 0.001f);
            if (!found)
                continue;
            // The index is found in the cloud but used on the mesh, which requires the cloud to
            // hold the mesh vertices in the same order.
            const int v = static_cast<int>(found - cloud.m_vPoints.data());
            CORVAMeshTri* const* around = nullptr;
            const int n = edges->GetVertexTriangleList(v, around);
            for (int k = 0; k < n; ++k) {
                const int t = result.GetTriangleIndex(around[k]);
                // All three edges of each surrounding triangle are tested, including the one
                // opposite the vertex, so a hole one triangle away is noticed too.
                for (int s = 0; s < 3; ++s)
                    if (edges->GetNeighbourIndex(t, s) < 0) {
                        m_pMonitor->Log("Found border near intersection point!\n\n");
                        return -1;
                    }
            }
            ring.clear();
            edges->GetNeighbourVertices(v, ring);
            for (const CORVAPt* w : ring) {
                const int32_t wi = static_cast<int32_t>(w - result.m_vPoints.data());
                // Counts the triangles around v that also contain w, which are those on the edge
                // v-w. A closed surface has two there.
                int shared = 0;
                for (int k = 0; k < n; ++k)
                    if (around[k]->CornerSlot(wi) >= 0)
                        ++shared;
                if (shared > 2) {
                    m_pMonitor->Log("Found multi-edge near intersection point!\n\n");
                    return -1;
                }
            }
            // With one orientation all round, each neighbour follows v in one triangle and
            // precedes it in one. (0,1,2) and (0,2,3) give after 1, 2 and before 2, 3; with the
            // second turned to (0,3,2), before becomes 2, 2, and the repeat reveals the conflict.
            after.clear();
            before.clear();
            for (int k = 0; k < n; ++k) {
                const int slot = around[k]->CornerSlot(v);
                after.push_back(around[k]->Corner((slot + 1) % 3));
                before.push_back(around[k]->Corner((slot + 2) % 3));
            }
            std::sort(after.begin(), after.end());
            std::sort(before.begin(), before.end());
            if (std::adjacent_find(after.begin(), after.end()) != after.end() ||
                std::adjacent_find(before.begin(), before.end()) != before.end()) {
                m_pMonitor->Log("Found inconsistent orientation!\n\n");
                return -1;
            }
        }
    m_pMonitor->Log("Check result: 0 border edges, 0 multiple edges\n");
    return 0;
}

CObjTriMesh* CORVAIntersection::FindTopPartA()
{
    CObjTriMesh* top = nullptr;
    float zmax = 0.0f;
    for (CObjTriMesh& part : m_vPartsA) {
        float b[6];
        part.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
        if (!top || b[5] > zmax) {
            top = &part;
            zmax = b[5];
        }
    }
    // Only the topmost part is considered: if it lies outside B the answer is null, even when a
    // lower part lies inside.
    if (!top || GetOutsideFlag(*top) == 1)
        return nullptr;
    return top;
}

// On -1 the caller's mesh is left untouched.
int CORVAIntersection::CopyTopPartA(CObjTriMesh& mesh)
{
    CObjTriMesh* top = FindTopPartA();
    if (!top)
        return -1;
    mesh = *top;
    return 0;
}

// Appends the part without welding: its vertices are all added anew, even where the result already
// has one at the same place.
int CORVAIntersection::AddTopPartToResult()
{
    CObjTriMesh* top = FindTopPartA();
    if (!top || !m_pResult)
        return -1;
    CObjTriMesh& result = *m_pResult;
    // Taken before the vertices are appended: with 100 vertices in the result, the part's triangle
    // (0, 1, 2) becomes (100, 101, 102).
    const int32_t offset = result.GetNumPoints();
    result.ReserveTrianglesAndPoints(result.GetNumTriangles() + top->GetNumTriangles(),
                                     result.GetNumPoints() + top->GetNumPoints());
    result.m_vPoints.insert(result.m_vPoints.end(), top->m_vPoints.begin(), top->m_vPoints.end());
    for (const CORVAMeshTri& source : top->m_vTriangles) {
        CORVAMeshTri tri = source;
        tri.i0 += offset;
        tri.i1 += offset;
        tri.i2 += offset;
        tri.tag = 3;
        result.m_vTriangles.push_back(tri);
    }
    // Edges, grid, average edge length and centre describe the mesh before the addition, so they
    // are dropped or marked invalid, and the box is computed anew.
    result.DeleteMeshEdges();
    result.DeleteMeshGrid();
    result.m_fAverageEdgeLength = -1.0f;
    result.m_bCenterValid = 0;
    result.ComputeBoundingBox();
    return 0;
}
