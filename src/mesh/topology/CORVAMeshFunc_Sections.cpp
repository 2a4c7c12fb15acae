// Plane sections of meshes: the full-mesh tracer, its grid variants, and the
// display of a closed curve by local sections.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVAView.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"

namespace {

// Room reserved in every new section polyline.
constexpr int SectionReserve = 200;
// Capacity of the scratch triangle list before a grid query.
constexpr size_t GridListReserve = 1000;
// Markers of TraceCurveBySections: size and palette colour (green).
constexpr float TraceMarkerSize = 5.0f;
constexpr int TraceMarkerColour = 2;

// The tag carries the edge code 3 * triangle + slot while a section is traced. Triangle 7 with
// slot 2 gives 23, and 23 / 3 and 23 % 3 give both parts back.
void AppendSectionPoint(CObjPtCloud& cloud, const float* point, int32_t code)
{
    CORVAPt p;
    p.x = point[0];
    p.y = point[1];
    p.z = point[2];
    p.tag = code;
    cloud.AddPoint(p);
}

}   // namespace

// Collects the triangles the plane crosses, then grows one polyline from each unused one in both
// directions. New pieces are appended to outClouds, which is not cleared, and the caller must
// delete them.
void CORVAMeshFunc::IntersectWithPlane(CObjTriMesh& mesh, const float* planePoint, const float* planeNormal,
                                       std::vector<CObjPtCloud*>& outClouds, bool keepEdgeCodes)
{
    const size_t nPoints = mesh.m_vPoints.size();
    // All corners are checked before any tag is changed, because the values table is indexed
    // without checks later and a return from here needs no restoring.
    for (const CORVAMeshTri& tri : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k)
            if (tri.Corner(k) < 0 || static_cast<size_t>(tri.Corner(k)) >= nPoints)
                return;
    if (mesh.m_vTriangles.empty())
        return;
    mesh.EnsureMeshEdges();

    // Triangle tags serve as markers during the tracing, so the real ones are kept here and
    // written back at the end.
    std::vector<int32_t> savedTags(mesh.m_vTriangles.size());
    for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t) {
        savedTags[t] = mesh.m_vTriangles[t].tag;
        mesh.m_vTriangles[t].tag = 0;
    }
    std::vector<float> values(nPoints);
    for (size_t i = 0; i < nPoints; ++i) {
        const CORVAPt& p = mesh.m_vPoints[i];
        // Signed distance scaled by the length of the normal; the crossing test needs only its
        // sign.
        values[i] = (p.x - planePoint[0]) * planeNormal[0] + (p.y - planePoint[1]) * planeNormal[1] +
                    (p.z - planePoint[2]) * planeNormal[2];
    }
    // A vertex on the plane counts as positive, so a touching vertex crosses.
    std::vector<CORVAMeshTri*> candidates;
    for (CORVAMeshTri& tri : mesh.m_vTriangles) {
        const bool p0 = values[tri.i0] >= 0.0f;
        const bool p1 = values[tri.i1] >= 0.0f;
        const bool p2 = values[tri.i2] >= 0.0f;
        // Mixed signs mean a crossing: 0, -1, -2 crosses, while 0, 1, 2 does not. The stored
        // pointers stay good only as long as the triangle list is not resized.
        if (p0 != p1 || p1 != p2) {
            tri.tag = SectionCrossedTag;
            candidates.push_back(&tri);
        }
    }

    // The reference of an end point is the last crossing stepped through, over
    // all pieces of this call.
    float lastStep[3] = {0.0f, 0.0f, 0.0f};
    // A candidate whose tag is back to 0 already belongs to a piece, and skipping it prevents the
    // same section from being traced twice.
    for (CORVAMeshTri* start : candidates) {
        if (start->tag == 0)
            continue;
        start->tag = 0;
        auto* cloud = new CObjPtCloud();
        cloud->ReservePoints(SectionReserve);
        float point[3];
        int slot = 0;

        CORVAMeshTri* current = start;
        while (CORVAMeshTri* next = StepSectionToNeighbour(mesh, current, values, point, slot)) {
            // The code names the triangle being left, so the point has to be added before current
            // moves on.
            AppendSectionPoint(*cloud, point, 3 * mesh.GetTriangleIndex(current) + slot);
            lastStep[0] = point[0];
            lastStep[1] = point[1];
            lastStep[2] = point[2];
            current = next;
        }
        if (GetSectionEndPoint(mesh, current, values, lastStep, point, slot) == 0)
            AppendSectionPoint(*cloud, point, 3 * mesh.GetTriangleIndex(current) + slot);
        // Turns the first half around so that its open end comes first and the second walk can
        // simply append. If the first walk gave S-A, A-B, end, the order becomes end, A-B, S-A,
        // and the points on the other side of S follow.
        cloud->ReverseOrder();

        const int before = cloud->GetNumPoints();
        current = start;
        while (CORVAMeshTri* next = StepSectionToNeighbour(mesh, current, values, point, slot)) {
            AppendSectionPoint(*cloud, point, 3 * mesh.GetTriangleIndex(current) + slot);
            lastStep[0] = point[0];
            lastStep[1] = point[1];
            lastStep[2] = point[2];
            current = next;
        }
        // The second end point is measured against the last point of the polyline. When the second
        // walk took no step, that is the first walk's crossing out of start or, for a lone
        // triangle, the end point already found.
        float reference[3] = {0.0f, 0.0f, 0.0f};
        if (cloud->GetNumPoints() > before) {
            const CORVAPt& last = cloud->m_vPoints.back();
            reference[0] = last.x;
            reference[1] = last.y;
            reference[2] = last.z;
        } else {
            current = start;
            if (!cloud->m_vPoints.empty()) {
                const CORVAPt& last = cloud->m_vPoints.back();
                reference[0] = last.x;
                reference[1] = last.y;
                reference[2] = last.z;
            }
        }
        if (GetSectionEndPoint(mesh, current, values, reference, point, slot) == 0)
            AppendSectionPoint(*cloud, point, 3 * mesh.GetTriangleIndex(current) + slot);

        // Nothing was found for this start, so the cloud is freed here instead of being handed
        // over.
        if (cloud->m_vPoints.empty()) {
            delete cloud;
            continue;
        }
        // Runs while the tags still hold full edge codes; only afterwards are they reduced to
        // triangle indices, 23 becoming 7.
        OrientSectionPolyline(mesh, *cloud, planeNormal);
        if (!keepEdgeCodes)
            for (CORVAPt& p : cloud->m_vPoints)
                p.tag /= 3;
        cloud->ComputeBoundingBox();
        outClouds.push_back(cloud);
    }

    for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t)
        mesh.m_vTriangles[t].tag = savedTags[t];
}

void CORVAMeshFunc::GetPlaneSectionCurve(CObjTriMesh& mesh, const float* planePoint, const float* planeNormal,
                                         CObjPtCloud& outCloud)
{
    std::vector<CObjPtCloud*> pieces;
    IntersectWithPlane(mesh, planePoint, planeNormal, pieces, false);
    // A plane that misses the mesh leaves outCloud as it was, without clearing it.
    if (pieces.empty())
        return;
    JoinPolylines(pieces, -1.0f);
    // JoinPolylines gathers the result in the first piece, which has to be copied before the
    // pieces are deleted.
    outCloud = *pieces.front();
    for (CObjPtCloud* piece : pieces)
        delete piece;
    outCloud.ComputeBoundingBox();
}

// Fills m_ScratchMesh with the triangles the grid reports as cut, so that the tracer need not
// visit the whole mesh. A radius of zero or less means no distance limit. On false the scratch
// mesh may still hold older content and must not be read.
bool CORVAMeshFunc::CutSubMeshByGrid(CObjTriMesh& mesh, const float* planePoint, const float* planeNormal, float radius)
{
    if (mesh.m_vTriangles.empty())
        return false;
    const float length =
        std::sqrt(planeNormal[0] * planeNormal[0] + planeNormal[1] * planeNormal[1] + planeNormal[2] * planeNormal[2]);
    // Written as a negation so that a NaN normal is turned away together with a zero one.
    if (!(length > 0.0f))
        return false;
    // The grid prunes its cells by distance and needs a unit normal; the signs
    // it tests do not change.
    const float unitNormal[3] = {planeNormal[0] / length, planeNormal[1] / length, planeNormal[2] / length};
    // Cells are three average edges wide: edges of 0.5 give cells of 1.5.
    CORVAMeshGrid* grid = mesh.GetMeshGrid(3.0f * mesh.GetAverageEdgeLength());
    if (!grid)
        return false;
    m_vScratchTriangles.clear();
    if (m_vScratchTriangles.capacity() < GridListReserve)
        m_vScratchTriangles.reserve(GridListReserve);
    grid->GetTrianglesCutByPlane(planePoint, unitNormal, m_vScratchTriangles);
    if (radius > 0.0f)
        KeepTrianglesNearPoint(mesh, m_vScratchTriangles, planePoint, radius);
    m_ScratchMesh.Clear();
    if (m_vScratchTriangles.empty())
        return false;
    mesh.ExtractSubMesh(m_vScratchTriangles, m_ScratchMesh);
    m_ScratchMesh.EnsureMeshEdges();
    return true;
}

void CORVAMeshFunc::IntersectWithPlaneByGrid(CObjTriMesh& mesh, const float* planePoint, const float* planeNormal,
                                             std::vector<CObjPtCloud*>& outClouds, bool keepEdgeCodes)
{
    if (!CutSubMeshByGrid(mesh, planePoint, planeNormal, -1.0f))
        return;
    // Pieces the caller already had in outClouds carry their own tags and must not be translated
    // again.
    const size_t first = outClouds.size();
    IntersectWithPlane(m_ScratchMesh, planePoint, planeNormal, outClouds, keepEdgeCodes);
    // The tracer has restored the sub-mesh tags by now, and they lead back to the triangles of the
    // full mesh.
    const std::vector<CORVAMeshTri>& sub = m_ScratchMesh.m_vTriangles;
    for (size_t i = first; i < outClouds.size(); ++i)
        for (CORVAPt& p : outClouds[i]->m_vPoints) {
            // With a sub-mesh tag of 40 for triangle 2, code 7 = 3 * 2 + 1 becomes 1 + 3 * 40 =
            // 121; without codes, tag 2 simply becomes 40.
            if (keepEdgeCodes)
                p.tag = p.tag % 3 + 3 * sub[p.tag / 3].tag;
            else
                p.tag = sub[p.tag].tag;
        }
    // Only now may the scratch mesh be emptied, since sub refers to its triangles.
    m_ScratchMesh.Clear();
}

// Sections the part of the mesh around planePoint, which serves both as a point of the plane and
// as the centre for radius. If nothing is cut, outCloud is left unchanged.
void CORVAMeshFunc::GetPlaneSectionCurveNearPoint(CObjTriMesh& mesh, const float* planePoint, const float* planeNormal,
                                                  CObjPtCloud& outCloud, float radius, bool longestOnly)
{
    if (!CutSubMeshByGrid(mesh, planePoint, planeNormal, radius))
        return;
    std::vector<CObjPtCloud*> pieces;
    IntersectWithPlane(m_ScratchMesh, planePoint, planeNormal, pieces, false);
    const std::vector<CORVAMeshTri>& sub = m_ScratchMesh.m_vTriangles;
    for (CObjPtCloud* piece : pieces)
        for (CORVAPt& p : piece->m_vPoints)
            p.tag = sub[p.tag].tag;
    m_ScratchMesh.Clear();
    if (pieces.empty())
        return;
    if (!longestOnly) {
        // The ends have to be marked while the pieces are still separate, because joining makes
        // them inner points.
        MarkPolylineEnds(pieces);
        JoinPolylines(pieces, -1.0f);
        outCloud = *pieces.front();
    } else {
        // Longest is judged by number of points, not by length, and a tie keeps the earlier piece:
        // sizes 12, 30, 30 select the second.
        size_t best = 0;
        for (size_t i = 1; i < pieces.size(); ++i)
            if (pieces[i]->GetNumPoints() > pieces[best]->GetNumPoints())
                best = i;
        outCloud = *pieces[best];
    }
    for (CObjPtCloud* piece : pieces)
        delete piece;
    outCloud.ComputeBoundingBox();
}

void CORVAMeshFunc::GetPlaneSectionCurveByGrid(CObjTriMesh& mesh, const float* planePoint, const float* planeNormal,
                                               CObjPtCloud& outCloud)
{
    if (!CutSubMeshByGrid(mesh, planePoint, planeNormal, -1.0f))
        return;
    std::vector<CObjPtCloud*> pieces;
    IntersectWithPlane(m_ScratchMesh, planePoint, planeNormal, pieces, true);
    // The pieces hold their own points, so the scratch mesh can be emptied before they are joined.
    m_ScratchMesh.Clear();
    if (pieces.empty())
        return;
    JoinPolylines(pieces, -1.0f);
    outCloud = *pieces.front();
    for (CObjPtCloud* piece : pieces)
        delete piece;
    outCloud.ComputeBoundingBox();
}

// Cuts the mesh once for each segment of the closed curve and marks the shorter way along that
// section between the segment's ends. An empty curve returns 0; a degenerate segment returns -1,
// and markers added before it stay in the view.
int CORVAMeshFunc::TraceCurveBySections(CObjTriMesh& mesh, CObjTriMesh& untouched, const CObjPtCloud& curve)
{
    (void)untouched;
    CORVAPtCloudFunc cloudFunc;
    CObjPtCloud section;
    const size_t n = curve.m_vPoints.size();
    for (size_t i = 0; i < n; ++i) {
        const CORVAPt& a = curve.m_vPoints[i];
        // The modulo closes the curve: after the last point comes the first.
        const CORVAPt& b = curve.m_vPoints[(i + 1) % n];
        float t[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
        float m[3] = {0.5f * (a.nx + b.nx), 0.5f * (a.ny + b.ny), 0.5f * (a.nz + b.nz)};
        // Fails for coinciding neighbours, as in a curve of one point, and for opposite normals
        // that cancel out.
        if (m_MathCore.Normalize(t[0], t[1], t[2]) != 0 || m_MathCore.Normalize(m[0], m[1], m[2]) != 0)
            return -1;
        float c[3];
        // The plane contains both the segment direction and the mean surface normal, so its own
        // normal is their cross product; parallel inputs give zero and end the trace below.
        m_MathCore.CrossProduct(t, m, c);
        if (m_MathCore.Normalize(c[0], c[1], c[2]) != 0)
            return -1;

        // Needed because a plane that misses the mesh does not touch its output, and the previous
        // segment's section would otherwise be shown again.
        section.Clear();
        GetPlaneSectionCurveNearPoint(mesh, &a.x, c, section, -1.0f, false);
        const int k = section.GetNumPoints();
        // A plane that misses the mesh leaves nothing to show.
        if (k == 0 || !m_pView)
            continue;
        float foot[3], arc = 0.0f;
        int si = 0, sj = 0;
        // Only the segment indices si and sj are used later; foot and arc are overwritten by the
        // second call.
        cloudFunc.ProjectPointOntoPolyline(&a.x, section, foot, &arc, &si, false);
        cloudFunc.ProjectPointOntoPolyline(&b.x, section, foot, &arc, &sj, false);
        const float whole = cloudFunc.GetPolylineLength(section, false);
        const float between = cloudFunc.GetPolylineLengthBetween(section, std::min(si + 1, sj), std::max(si + 1, sj));
        const int lo = std::min(si, sj), hi = std::max(si, sj);
        // The section is treated as a loop, so the rest of its length is the other way round. With
        // si = 3, sj = 8, a whole length of 20 and 6 between them, 6 < 14 marks points 4 to 7.
        if (between < whole - between) {
            for (int p = lo + 1; p < hi; ++p)
                m_pView->AddMarkerPoint(&section.m_vPoints[static_cast<size_t>(p)].x, TraceMarkerSize,
                                        TraceMarkerColour);
        } else {
            // The other way runs past the end and wraps round: for 10 points with lo = 3 and hi =
            // 8, p goes from 9 to 12 and marks 9, 0, 1, 2. Equal lengths also end up here.
            for (int p = hi + 1; p <= lo + k - 1; ++p)
                m_pView->AddMarkerPoint(&section.m_vPoints[static_cast<size_t>(p % k)].x, TraceMarkerSize,
                                        TraceMarkerColour);
        }
    }
    return 0;
}
