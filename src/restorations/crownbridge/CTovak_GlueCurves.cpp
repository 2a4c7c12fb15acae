// Curve and patch helpers of the connector routines: facing points across a
// band, the choice of the intersection curves that count, a connector's axis,
// the triangles around self-intersections, and patches stitched into a mesh
// along the vertices they share with it.

#include <vector>

#include "core/CCalcFitLine.h"
#include "core/CORVAMonitor.h"
#include "mesh/meshing/CORVAMeshPolygon.h"
#include "mesh/meshing/CORVAMeshingStructured.h"
#include "mesh/resolution/CORVARefineMesh.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "restorations/crownbridge/CTovak_GlueTool.h"

namespace {

// A point of an intersection curve within this distance (mm) of the element
// behind the connector counts as lying on it.
constexpr float NearAfterElement = 0.1f;
// A facing point without a band triangle across lies this share of the way
// from its B vertex toward the A point.
constexpr float FacingPointShift = 0.001f;
// Vertex tag marking the ends of a border edge.
constexpr int32_t BorderVertexMark = 4;

// Index of the longest curve (closed length, strictly longer than the best
// so far, from 0), other than `skip`; -1 for none.
int LongestCurve(const std::vector<CObjPtCloud>& curves, int skip)
{
    CORVAPtCloudFunc cloudFunc;
    int best = -1;
    float bestLength = 0.0f;
    for (int i = 0; i < static_cast<int>(curves.size()); ++i) {
        if (i == skip)
            continue;
        const float length = cloudFunc.GetPolylineLength(curves[static_cast<size_t>(i)], true);
        // On equal lengths the earlier curve stays, so the choice depends on the order of the
        // curves.
        if (length > bestLength) {
            bestLength = length;
            best = i;
        }
    }
    return best;
}

}   // namespace

// Appends one facing point to result for each point of a, in a's order. The tags of both inputs
// are overwritten: a's points carry their own index and b's carry -1, which is how a band vertex
// is traced back to its polyline.
int CTovak_GlueTool::MapPolylineAcrossBand(CObjPtCloud& a, CObjPtCloud& b, CObjPtCloud& result)
{
    for (int i = 0; i < a.GetNumPoints(); ++i)
        a.m_vPoints[static_cast<size_t>(i)].tag = i;
    for (CORVAPt& point : b.m_vPoints)
        point.tag = -1;

    CObjTriMesh band;
    if (CORVAMeshingStructured().MeshBetweenPolylines(a, b, band, 1, 0) != 0)
        return -1;
    band.EnsureMeshEdges();
    const CORVAMeshEdges* edges = band.GetMeshEdges();
    if (!edges)
        return -1;

    std::vector<CORVAPt> facing(static_cast<size_t>(a.GetNumPoints()));
    std::vector<CORVAMeshTri*> around, selected;
    for (int v = 0; v < band.GetNumPoints(); ++v) {
        const CORVAPt& vertex = band.m_vPoints[static_cast<size_t>(v)];
        const int32_t k = vertex.tag;
        // B's vertices are passed over here; only A's vertices get a facing point.
        if (k < 0 || k >= a.GetNumPoints())
            continue;
        around.clear();
        selected.clear();
        edges->GetVertexTriangles(v, around);
        for (CORVAMeshTri* triangle : around) {
            int onB = 0;
            for (int c = 0; c < 3; ++c)
                onB += band.m_vPoints[static_cast<size_t>(triangle->Corner(c))].tag < 0 ? 1 : 0;
            // The centre vertex lies on A, so a triangle with two B corners has a whole edge on B
            // opposite that vertex.
            if (onB >= 2)
                selected.push_back(triangle);
        }
        CORVAPt& out = facing[static_cast<size_t>(k)];
        // The A point itself is the fallback, kept when no triangle around it has a B corner.
        out.x = vertex.x, out.y = vertex.y, out.z = vertex.z;
        if (!selected.empty()) {
            // Takes the middle entry of the list: index 2 of five triangles, and also index 2 of
            // four.
            const CORVAMeshTri* triangle = selected[selected.size() / 2];
            const CORVAPt* ends[2] = {nullptr, nullptr};
            int found = 0;
            for (int c = 0; c < 3 && found < 2; ++c) {
                const CORVAPt& corner = band.m_vPoints[static_cast<size_t>(triangle->Corner(c))];
                if (corner.tag < 0)
                    ends[found++] = &corner;
            }
            // Both ends are set, because a selected triangle has at least two B corners. The
            // facing point is the midpoint of that B edge.
            out.x = 0.5f * (ends[0]->x + ends[1]->x);
            out.y = 0.5f * (ends[0]->y + ends[1]->y);
            out.z = 0.5f * (ends[0]->z + ends[1]->z);
        } else if (!around.empty()) {
            // Here the triangles around the vertex touch B at single corners only. The B corner is
            // moved slightly toward the A point: with B at 0 and A at 10 mm, the result lies at
            // 0.01 mm.
            const CORVAPt* onB = nullptr;
            for (int c = 0; c < 3; ++c) {
                const CORVAPt& corner = band.m_vPoints[static_cast<size_t>(around.front()->Corner(c))];
                if (corner.tag < 0)
                    onB = &corner;
            }
            if (onB) {
                out.x = onB->x + FacingPointShift * (vertex.x - onB->x);
                out.y = onB->y + FacingPointShift * (vertex.y - onB->y);
                out.z = onB->z + FacingPointShift * (vertex.z - onB->z);
            }
        }
    }
    for (const CORVAPt& point : facing) {
        CORVAPt copy;
        copy.x = point.x, copy.y = point.y, copy.z = point.z;
        result.AddPoint(copy);
    }
    return 0;
}

// Gives the indices of one or two curves to glue along. A return of 0 guarantees only first;
// second stays -1 if one curve suffices or no other curve has any length.
int CTovak_GlueTool::ChooseValidCurves(const std::vector<CObjPtCloud>& curves, CObjTriMesh* before, CObjTriMesh* after,
                                       int& first, int& second)
{
    first = -1;
    second = -1;
    if (curves.empty())
        return -1;
    first = LongestCurve(curves, -1);
    // Only curves of no length at all: nothing to glue along.
    if (first < 0)
        return -1;

    if (before && after) {
        CORVAMeshGrid* grid = after->GetMeshGrid(after->GetAverageEdgeLength());
        const CObjPtCloud& curve = curves[static_cast<size_t>(first)];
        int cntPost = 0, cntPre = 0;
        for (const CORVAPt& point : curve.m_vPoints) {
            float s = 0.0f, t = 0.0f, distance = 0.0f;
            int location = 0;
            // A point near the element behind counts as post, and any other point counts as pre
            // without being tested against the element before. Without a grid, every point counts
            // as pre.
            if (grid && grid->FindNearestTriangle(&point.x, NearAfterElement, s, t, distance, location, false))
                ++cntPost;
            else
                ++cntPre;
            // One point of each kind settles the matter, so the logged counts are not totals: four
            // post points followed by a pre point log 4 and 1, however long the curve is.
            if (cntPost >= 1 && cntPre >= 1)
                break;
        }
        // A curve that runs through both elements bounds the connector alone.
        const int valid = cntPost >= 1 && cntPre >= 1 ? 1 : 2;
        if (m_pMonitor)
            m_pMonitor->LogFormat("!!!! cntPost = %d, cntPre = %d, num points = %d, num curves = %d\n", cntPost, cntPre,
                                  curve.GetNumPoints(), valid);
        if (valid == 1)
            return 0;
    } else if (m_pMonitor) {
        m_pMonitor->Log("pre=NULL || pos=NULL => 2 valid curves\n");
    }
    second = LongestCurve(curves, first);
    return 0;
}

// Fits a line through the centroids of the connector's rings. direction is left untouched if the
// raster is empty or claims more points than the mesh has, so callers have to preset it.
void CTovak_GlueTool::GetConnectorAxis(CObjTriMesh& connector, float* direction)
{
    const int M = CTovak_Tools::GetMeridianCount(connector), P = CTovak_Tools::GetRingCount(connector);
    if (M <= 0 || P <= 0 || static_cast<int64_t>(M) * P > connector.GetNumPoints())
        return;
    CObjPtCloud centroids;
    centroids.ReservePoints(P);
    for (int r = 0; r < P; ++r) {
        double sum[3] = {0.0, 0.0, 0.0};
        for (int m = 0; m < M; ++m) {
            // Rings are stored one after another: with 100 meridians, meridian 5 of ring 2 is
            // point 205.
            const CORVAPt& point = connector.m_vPoints[static_cast<size_t>(r) * M + m];
            sum[0] += point.x, sum[1] += point.y, sum[2] += point.z;
        }
        CORVAPt centroid;
        centroid.x = static_cast<float>(sum[0] / M);
        centroid.y = static_cast<float>(sum[1] / M);
        centroid.z = static_cast<float>(sum[2] / M);
        centroids.AddPoint(centroid);
    }
    float centre[3];
    CCalcFitLine().FitLine(centroids, centre, direction);
}

// Appends the triangles at self-intersections plus one ring of neighbours, and returns how many
// were added. The entries point into mesh.m_vTriangles, so they hold only until that vector is
// resized. Once crossings are found, the triangle and point tags of the whole mesh are used as
// marks and their former values are lost.
int CTovak_GlueTool::CollectTrianglesAtSelfIntersections(CObjTriMesh& mesh, std::vector<CORVAMeshTri*>& triangles)
{
    CORVAMeshFunc meshFunc;
    CObjPtCloud crossings;
    if (meshFunc.FindSelfIntersections(mesh, &crossings) <= 0)
        return 0;

    mesh.EnsureMeshEdges();
    const CORVAMeshEdges* edges = mesh.GetMeshEdges();
    if (!edges)
        return 0;
    for (CORVAMeshTri& triangle : mesh.m_vTriangles)
        triangle.tag = 0;
    for (CORVAPt& point : mesh.m_vPoints)
        point.tag = 0;
    const int nT = mesh.GetNumTriangles();
    for (int t = 0; t < nT; ++t) {
        const CORVAMeshTri& triangle = mesh.m_vTriangles[static_cast<size_t>(t)];
        for (int s = 0; s < 3; ++s) {
            // A side without a neighbour is a border edge, and both of its ends are marked.
            if (edges->GetNeighbourIndex(t, s) >= 0)
                continue;
            mesh.m_vPoints[static_cast<size_t>(triangle.Corner(s))].tag = BorderVertexMark;
            mesh.m_vPoints[static_cast<size_t>(triangle.Corner((s + 1) % 3))].tag = BorderVertexMark;
        }
    }

    // Triangles at the border stay out, so the refill cannot open the mesh.
    auto admit = [&](CORVAMeshTri* triangle) {
        // Covers the missing neighbour of a side and a triangle already taken, so each triangle is
        // added once per call.
        if (!triangle || triangle->tag == -1)
            return;
        for (int c = 0; c < 3; ++c) {
            if (mesh.m_vPoints[static_cast<size_t>(triangle->Corner(c))].tag == BorderVertexMark)
                return;
        }
        triangle->tag = -1;
        triangles.push_back(triangle);
    };
    const size_t before = triangles.size();
    for (const CORVAPt& crossing : crossings.m_vPoints) {
        // A crossing's tag packs triangle and edge as 3 * t + e: 17 means edge 2 of triangle 5.
        // The sign is tested on the tag itself, because -1 / 3 truncates to 0 and would pass for
        // triangle 0.
        const int t = crossing.tag / 3, e = crossing.tag % 3;
        if (crossing.tag < 0 || t >= nT)
            continue;
        admit(&mesh.m_vTriangles[static_cast<size_t>(t)]);
        // The crossing edge belongs to two triangles, and both are damaged.
        admit(edges->GetNeighbour(t, e));
    }
    // Fixing the end here limits the growth to one ring; otherwise the loop would also visit the
    // neighbours it adds and spread on. It runs by index because admit can reallocate the list.
    const size_t seeded = triangles.size();
    for (size_t k = before; k < seeded; ++k) {
        const int t = mesh.GetTriangleIndex(triangles[k]);
        for (int s = 0; s < 3; ++s)
            admit(edges->GetNeighbour(t, s));
    }
    // The -1 was only a mark for this search. Left in place, a negative tag would mean deletion.
    for (size_t k = before; k < triangles.size(); ++k)
        triangles[k]->tag = 0;
    return static_cast<int>(triangles.size() - before);
}

// Joins the patch along shared vertices instead of duplicating them. On entry a patch vertex tag
// is either 3 * t + c, naming corner c of target triangle t, or negative for a new vertex.
// Existing triangles keep their indices, but pointers into the target's vectors may be invalid
// afterwards.
void CTovak_GlueTool::MergePatchIntoMesh(CObjTriMesh& target, CObjTriMesh& patch)
{
    const int nT = target.GetNumTriangles();
    for (CORVAPt& vertex : patch.m_vPoints) {
        if (vertex.tag < 0)
            continue;
        // A tag that names no target corner makes the vertex a new one.
        const int32_t t = vertex.tag / 3;
        // From here on the tag holds a vertex index of the target: 17 becomes the vertex at corner
        // 2 of triangle 5.
        vertex.tag = t < nT ? target.m_vTriangles[static_cast<size_t>(t)].Corner(vertex.tag % 3) : -1;
    }

    int fresh = 0;
    for (const CORVAPt& vertex : patch.m_vPoints)
        fresh += vertex.tag < 0 ? 1 : 0;
    target.ReserveTrianglesAndPoints(nT + patch.GetNumTriangles(), target.GetNumPoints() + fresh);

    // A raster word that is no tag (the -1 of a mesh that never had one)
    // would mark the new triangles for deletion.
    const int32_t triangleTag = patch.m_nScanGridSize >= 0 ? patch.m_nScanGridSize : 0;
    for (const CORVAMeshTri& triangle : patch.m_vTriangles) {
        CORVAMeshTri added;
        for (int c = 0; c < 3; ++c) {
            CORVAPt& vertex = patch.m_vPoints[static_cast<size_t>(triangle.Corner(c))];
            // A new vertex is appended at its first use and its index is stored in the tag, so the
            // patch's other triangles share it. A vertex that no triangle uses is not added.
            if (vertex.tag < 0) {
                target.m_vPoints.push_back(vertex);
                vertex.tag = target.GetNumPoints() - 1;
            }
            added.SetCorner(c, vertex.tag);
        }
        added.nx = triangle.nx, added.ny = triangle.ny, added.nz = triangle.nz;
        added.tag = triangleTag;
        target.m_vTriangles.push_back(added);
    }

    // Edges, grid, edge lengths, centre and box were all derived from the mesh before the patch.
    // Dropping or rebuilding them keeps later queries from answering for the old surface.
    target.RebuildMeshEdges();
    target.DeleteMeshGrid();
    target.m_fAverageEdgeLength = -1.0f;
    target.m_fMinEdgeLength = -1.0f;
    target.m_bCenterValid = 0;
    target.ComputeBoundingBox();
}

// The border's tags have to name target corners as MergePatchIntoMesh expects, since they are what
// ties the patch to the rim. If the polygon cannot be triangulated, the target stays open and the
// caller is not told.
void CTovak_GlueTool::CloseBorderWithPatch(CObjTriMesh& target, CObjPtCloud& border, const float* planeNormal)
{
    ScopedLoggingOff quiet(m_pMonitor);
    CObjTriMesh patch;
    if (CORVAMeshPolygon().TriangulatePolygon(border, patch, planeNormal) < 0)
        return;
    // Two triangles must run along their shared edge in opposite directions for one consistent
    // orientation, so the patch is turned before it is joined.
    CORVAMeshFunc().InvertOrientation(patch);
    CObjTriMesh refined;
    // The refinement aims at the target's own average edge length, so the patch matches the
    // density of the surface around it.
    CORVARefineMesh().RefineToEdgeLength(patch, refined, target.GetAverageEdgeLength(), &target);
    MergePatchIntoMesh(target, refined);
}
