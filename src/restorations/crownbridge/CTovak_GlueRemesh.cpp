// Local remeshing between elements: the connector is cut back to the stretch
// between its entry curves, the element surfaces are opened where it enters
// them, and the open borders are joined and closed.
//
// Triangle tags during the cutting and clipping: 0 untouched, -1 deleted.
// Connector strip r (rings r and r + 1) holds the triangles 2 (r M + m) and
// 2 (r M + m) + 1 of meridian m, as the connector mesher emits them.

#include <algorithm>
#include <vector>

#include "core/CORVAMonitor.h"
#include "mesh/meshing/CORVAClipMesh.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/crownbridge/CTovak_GlueTool.h"

namespace {

// The projection onto a mesh tags every curve point with the edge code
// 3 x triangle + slot of the mesh edge it lies on.
constexpr int32_t ProjectedTagFactor = 3;
// The largest part of a clipped union is the whole bridge when it reaches
// within this distance (mm) of every side of the union's box.
constexpr float WholeBridgeBoxMargin = 0.5f;
constexpr float UnitedSearchRadius = 1.0f;
constexpr float SeparateSearchRadius = 0.1f;
constexpr float ClipDeletionRadius = 0.2f;
constexpr float EntryCurveTolerance = 0.01f;

}   // namespace

// Finds out which element the connector starts in. Callers pass the elements in no particular
// order, while the entry curves need first at the connector's first ring and last at its last
// ring. Returns -1 when no end ring is found in either element.
int CTovak_GlueTool::SortElementsByEndRing(CObjTriMesh& pre, CObjTriMesh& post, CObjTriMesh& connector,
                                           CObjTriMesh*& first, CObjTriMesh*& last)
{
    int e = FindEndRingInElement(pre, connector);
    if (e < 0) {
        const int other = FindEndRingInElement(post, connector);
        if (other < 0)
            return -1;
        // The other element is asked only when pre holds no end ring, so its answer counts the
        // other way round: the first ring in post (0) is treated as the last ring in pre (1).
        e = other == 0 ? 1 : 0;
    }
    // 1: the connector's last ring lies in pre, so pre is the last element.
    first = e == 1 ? &post : &pre;
    last = e == 1 ? &pre : &post;
    return 0;
}

int CTovak_GlueTool::FindEntryCurvesOfPair(CObjTriMesh& pre, CObjTriMesh& post, CObjTriMesh& connector,
                                           uint8_t firstHit, CObjTriMesh*& first, CObjTriMesh*& last,
                                           CObjPtCloud& curveFirst, CObjPtCloud& curveLast)
{
    if (SortElementsByEndRing(pre, post, connector, first, last) < 0)
        return -1;
    for (CObjTriMesh* element : {first, last}) {
        element->GetMeshGrid(0.5f * element->GetAverageEdgeLength());
        element->EnsureMeshEdges();
    }
    return FindEntryCurves(*first, *last, connector, curveFirst, curveLast, EntryCurveTolerance, firstHit);
}

// Leaves in result the stretch of the connector between the two elements. Point m of each curve
// must belong to meridian m and carry in its tag the ring where that meridian passes the surface,
// hence the demand for at least M points. The connector keeps its triangles but gets its tags
// rewritten.
int CTovak_GlueTool::CutConnectorBetweenCurves(CObjTriMesh& connector, const CObjPtCloud& curveFirst,
                                               const CObjPtCloud& curveLast, CObjTriMesh& result)
{
    const int M = CTovak_Tools::GetMeridianCount(connector), P = CTovak_Tools::GetRingCount(connector);
    // The triangle count protects the index formula in mark: with M = 60 and P = 20 there must be
    // 2 x 60 x 19 = 2280 triangles, and strip 3 of meridian 5 is then 370 and 371.
    if (M <= 0 || P < 2 || GetShapeMeshLayout(connector) != 2 || connector.GetNumTriangles() != 2 * M * (P - 1) ||
        curveFirst.GetNumPoints() < M || curveLast.GetNumPoints() < M)
        return -1;

    for (CORVAMeshTri& triangle : connector.m_vTriangles)
        triangle.tag = 0;
    auto mark = [&](int m, int fromStrip, int toStrip) {
        for (int r = std::max(fromStrip, 0); r <= toStrip && r <= P - 2; ++r) {
            const size_t t = 2 * (static_cast<size_t>(r) * M + m);
            connector.m_vTriangles[t].tag = -1;
            connector.m_vTriangles[t + 1].tag = -1;
        }
    };
    for (int m = 0; m < M; ++m) {
        const int next = (m + 1) % M;
        // Between two meridians the cut follows the deeper entry ring.
        const int tA = std::max(std::min(curveFirst.m_vPoints[static_cast<size_t>(m)].tag, P - 1),
                                std::min(curveFirst.m_vPoints[static_cast<size_t>(next)].tag, P - 1));
        // With entry rings 4 and 6 on the two meridians tA is 6 and strips 0 to 5 go. A tA of 0
        // removes nothing.
        mark(m, 0, tA - 1);
        // Mirror image at the far end, where the smaller ring lies deeper: rings 15 and 13 give
        // 13, and the strips from 13 on go. Together with a tA of 6, strips 6 to 12 remain.
        const int tB = std::min(std::max(curveLast.m_vPoints[static_cast<size_t>(m)].tag, 0),
                                std::max(curveLast.m_vPoints[static_cast<size_t>(next)].tag, 0));
        if (tB < P - 1)
            mark(m, tB, P - 2);
    }

    connector.CopyWithoutDeletedTriangles(result);
    CORVAMeshFunc meshFunc;
    meshFunc.ClearSingleVertexConnections(result, result);
    meshFunc.RemoveSmallParts(result, result, -1.0f);
    result.SetName(connector.GetName());
    return 0;
}

// Measures from the triangle's corners to the curve's points, not to the segments between them.
// One corner strictly closer than the radius is enough. The radius comes in squared, which saves
// the square root.
bool CTovak_GlueTool::IsTriangleNearCurve(const CObjTriMesh& mesh, const CORVAMeshTri& triangle, float deletionRadius2,
                                          const CObjPtCloud& projected)
{
    for (const CORVAPt& point : projected.m_vPoints) {
        for (int c = 0; c < 3; ++c) {
            const CORVAPt& corner = mesh.m_vPoints[static_cast<size_t>(triangle.Corner(c))];
            const float dx = corner.x - point.x, dy = corner.y - point.y, dz = corner.z - point.z;
            if (std::max(0.0f, dx * dx + dy * dy + dz * dz) < deletionRadius2)
                return true;
        }
    }
    return false;
}

// Flood fill from the seeds over adjacent triangles near the curve. Seeds must already be tagged
// -1 and untouched triangles 0. The list holds pointers into the mesh, so no triangle may be added
// or removed meanwhile. If the mesh has no edges, the seeds alone stay marked.
void CTovak_GlueTool::GrowClipRegion(CObjTriMesh& mesh, std::vector<CORVAMeshTri*>& seeds, float deletionRadius2,
                                     const CObjPtCloud& projected)
{
    mesh.EnsureMeshEdges();
    const CORVAMeshEdges* edges = mesh.GetMeshEdges();
    if (!edges)
        return;
    std::vector<CORVAMeshTri*> neighbours;
    while (!seeds.empty()) {
        CORVAMeshTri* triangle = seeds.back();
        seeds.pop_back();
        neighbours.clear();
        edges->GetAdjacentTriangles(mesh.GetTriangleIndex(triangle), neighbours);
        for (CORVAMeshTri* neighbour : neighbours) {
            if (!neighbour || neighbour->tag != 0 || !IsTriangleNearCurve(mesh, *neighbour, deletionRadius2, projected))
                continue;
            // Tagged before it is queued, so no triangle enters the list twice and the loop must
            // end.
            neighbour->tag = -1;
            seeds.push_back(neighbour);
        }
    }
}

namespace {

// Deletes from mesh into result the triangles under the projected curve and
// those grown from them within the deletion radius.
void ClipAtProjectedCurve(CTovak_GlueTool& tool, CObjTriMesh& mesh, const CObjPtCloud& projected, CObjTriMesh& result,
                          float deletionRadius)
{
    // The growth accepts only triangles with tag 0, so tags left from earlier work would block it.
    for (CORVAMeshTri& triangle : mesh.m_vTriangles)
        triangle.tag = 0;
    std::vector<CORVAMeshTri*> seeds;
    const int nT = mesh.GetNumTriangles();
    for (const CORVAPt& point : projected.m_vPoints) {
        // Tag 38 means triangle 12, slot 2. The sign is tested on the tag itself, because -1 / 3
        // is 0 in integer division and would pass for triangle 0.
        const int32_t t = point.tag / ProjectedTagFactor;
        if (point.tag < 0 || t >= nT)
            continue;
        CORVAMeshTri& triangle = mesh.m_vTriangles[static_cast<size_t>(t)];
        if (triangle.tag == -1)
            continue;
        triangle.tag = -1;
        seeds.push_back(&triangle);
    }
    if (tool.m_pMonitor)
        tool.m_pMonitor->LogFormat("ClipPoints: %d, Initial ClipTriangles: %d\n", projected.GetNumPoints(),
                                   static_cast<int>(seeds.size()));
    tool.GrowClipRegion(mesh, seeds, deletionRadius * deletionRadius, projected);

    // When result is the same object as mesh, the deletion happens in place; otherwise mesh keeps
    // its triangles and just carries the new tags.
    if (&result == &mesh)
        mesh.PurgeDeletedTriangles();
    else
        mesh.CopyWithoutDeletedTriangles(result);
    result.ComputeBoundingBox();
    if (tool.m_pMonitor)
        tool.m_pMonitor->LogFormat("Deleted %d tris\n", nT - result.GetNumTriangles());
}

}   // namespace

int CTovak_GlueTool::ClipAlongCurve(CObjTriMesh& mesh, const CObjPtCloud& curve, CObjTriMesh& result,
                                    float searchRadius, float deletionRadius)
{
    CObjPtCloud projected;
    if (CORVAClipMesh().ProjectPolylineOntoMesh(curve, true, mesh, projected, searchRadius) < 0)
        return -1;
    ClipAtProjectedCurve(*this, mesh, projected, result, deletionRadius);
    CORVAMeshFunc meshFunc;
    meshFunc.ClearSingleVertexConnections(result, result);
    meshFunc.RemoveSmallParts(result, result, -1.0f);
    return 0;
}

int CTovak_GlueTool::ClipAlongTwoCurves(CObjTriMesh& mesh, const CObjPtCloud& curve1, const CObjPtCloud& curve2,
                                        CObjTriMesh& result, float searchRadius, float deletionRadius)
{
    CORVAClipMesh clip;
    CObjPtCloud projected, second;
    if (clip.ProjectPolylineOntoMesh(curve1, true, mesh, projected, searchRadius) < 0 ||
        clip.ProjectPolylineOntoMesh(curve2, true, mesh, second, searchRadius) < 0)
        return -1;
    projected.AppendCloud(second);
    projected.ComputeBoundingBox();
    ClipAtProjectedCurve(*this, mesh, projected, result, deletionRadius);

    CORVAMeshFunc meshFunc;
    meshFunc.ClearSingleVertexConnections(result, result);
    result.ComputeBoundingBox();
    float box[6];
    // Taken before any part is dropped, as the yardstick for the body below. Each axis has its low
    // side first, then its high side.
    result.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    std::vector<int32_t> counts;
    meshFunc.LabelParts(result, counts);
    // The union cut along both curves falls into the body and the caps that
    // lay inside the connector at least.
    if (counts.size() < 3)
        return -1;

    const int largest = static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
    const int32_t L = counts[static_cast<size_t>(largest)];
    // The tags are about to be overwritten with deletion marks, while the case of two bodies
    // further down still needs the part numbers.
    std::vector<int32_t> labels(result.m_vTriangles.size());
    for (size_t t = 0; t < labels.size(); ++t) {
        labels[t] = result.m_vTriangles[t].tag;
        if (counts[static_cast<size_t>(labels[t])] < L)
            result.m_vTriangles[t].tag = -1;
    }
    CObjTriMesh body;
    result.CopyWithoutDeletedTriangles(body);
    body.ComputeBoundingBox();
    float b[6];
    body.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    const float e = WholeBridgeBoxMargin;
    // The body must come close to all six sides: on an axis from 0 to 30 a body from 0.3 to 29.8
    // passes, as 0.3 < 0.5 and 29.8 > 29.5. A body that covers just one end fails, and the bridge
    // is then taken as two bodies.
    if (b[0] < box[0] + e && b[1] > box[1] - e && b[2] < box[2] + e && b[3] > box[3] - e && b[4] < box[4] + e &&
        b[5] > box[5] - e) {
        result = body;
        return 0;
    }

    // Two separate bodies: keep the two largest parts.
    int32_t S = 0;
    // S becomes the second largest count. With parts of 5000, 3000, 40 and 35 triangles S is 3000,
    // so the two small caps go. If a second part is as large as the largest, S equals L.
    for (size_t part = 0; part < counts.size(); ++part) {
        if (static_cast<int>(part) != largest)
            S = std::max(S, counts[part]);
    }
    // Kept triangles get their part number back, which also clears the -1 that the first pass set
    // on the second body.
    for (size_t t = 0; t < labels.size(); ++t)
        result.m_vTriangles[t].tag = counts[static_cast<size_t>(labels[t])] < S ? -1 : labels[t];
    result.PurgeDeletedTriangles();
    result.ComputeBoundingBox();
    return 0;
}

// Remeshes units that already form one surface. The elements serve only to find the entry curves;
// the mesh that gets opened is united. The joined surface goes into result, and the caller
// replaces its bridge on success.
int CTovak_GlueTool::LocalRemeshingUnited(CObjTriMesh& united, CObjTriMesh& connector, CObjTriMesh& element1,
                                          CObjTriMesh& element2, CObjTriMesh& result)
{
    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    CObjTriMesh *first = nullptr, *last = nullptr;
    CObjPtCloud curveFirst, curveLast;
    if (FindEntryCurvesOfPair(element1, element2, connector, 1, first, last, curveFirst, curveLast) < 0)
        return -1;
    CObjTriMesh piece, clipped;
    if (CutConnectorBetweenCurves(connector, curveFirst, curveLast, piece) < 0)
        return -1;
    if (ClipAlongTwoCurves(united, curveFirst, curveLast, clipped, UnitedSearchRadius, ClipDeletionRadius) < 0)
        return -1;
    if (JoinAndCloseBorders(clipped, nullptr, piece, result) < 0)
        return -1;
    if (m_pMonitor)
        m_pMonitor->StopTimer(timer, "Local Remeshing");
    return 0;
}

int CTovak_GlueTool::LocalRemeshing(CObjTriMesh& connector, CObjTriMesh& pre, CObjTriMesh& post, CObjTriMesh& result)
{
    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    CObjTriMesh *first = nullptr, *last = nullptr;
    CObjPtCloud curveFirst, curveLast;
    if (FindEntryCurvesOfPair(pre, post, connector, 1, first, last, curveFirst, curveLast) < 0)
        return -1;
    CObjTriMesh piece;
    if (CutConnectorBetweenCurves(connector, curveFirst, curveLast, piece) < 0)
        return -1;
    // The elements are opened into copies: the callers' element meshes stay.
    CObjTriMesh openedFirst, openedLast;
    // Each body is opened along its own curve. The sorting by end ring is what makes first match
    // curveFirst and last match curveLast.
    if (ClipAlongCurve(*first, curveFirst, openedFirst, SeparateSearchRadius, ClipDeletionRadius) < 0 ||
        ClipAlongCurve(*last, curveLast, openedLast, SeparateSearchRadius, ClipDeletionRadius) < 0)
        return -1;
    if (JoinAndCloseBorders(openedFirst, &openedLast, piece, result) < 0)
        return -1;
    if (m_pMonitor)
        m_pMonitor->StopTimer(timer, "Local Remeshing");
    return 0;
}

// Splits the bridge into its connected parts and needs exactly two of them, the bridge so far and
// the new unit. Any other number counts as a failure. The bridge is replaced only on success.
int CTovak_GlueTool::LocalRemeshingOfParts(CObjTriMesh& bridge, CObjTriMesh& connector)
{
    CORVAMeshFunc meshFunc;
    std::vector<CObjTriMesh*> parts;
    meshFunc.GetConnectedParts(bridge, parts);
    CObjTriMesh remeshed;
    int done = -1;
    if (parts.size() == 2) {
        parts[0]->ComputeBoundingBox();
        parts[1]->ComputeBoundingBox();
        done = LocalRemeshing(connector, *parts[0], *parts[1], remeshed);
    }
    // The parts are owned here and freed before the outcome is checked, so both returns leave none
    // behind.
    for (CObjTriMesh* part : parts)
        delete part;
    if (done < 0) {
        if (m_pMonitor)
            m_pMonitor->Log("Local Remeshing FAILED\n");
        return -1;
    }
    bridge = remeshed;
    if (m_pMonitor)
        m_pMonitor->Log("Local Remeshing: SUCCESS!\n");
    return 0;
}
