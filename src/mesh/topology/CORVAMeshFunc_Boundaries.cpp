// Edge-by-edge tracing of a boundary loop and the walks around a boundary
// vertex it is built from. The walks assume that neighbouring triangles run
// their shared edge in opposite directions; across flipped triangles they
// keep going but the loop they give is not defined.

#include <cstdint>
#include <string>

#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/Services.h"

using orvena::mesh::CornersInRange;
using orvena::mesh::CurrentAdjacency;
using orvena::mesh::TriangleIndexOf;

namespace {

// Triangle tag of the triangles TrackBoundary passed.
constexpr int32_t TrackedTag = 2;

// Palette indices and sizes of ShowTrackingStep's markers.
constexpr float TrackingVertexSize = 5.0f;
constexpr int TrackingVertexColour = 1;
constexpr int TrackingTriangleColour = 2;
constexpr int TrackingEdgeColour = 0;

}   // namespace

// Walks the loop by calling NextBoundaryEdge until it returns to the starting triangle and slot.
// Returns 0 with one point per boundary edge in outCloud, or -1 with outCloud empty. A maxSteps of
// zero or less sets no limit beyond the mesh's edge count. Visited triangles keep TrackedTag
// afterwards, even when the walk fails.
int CORVAMeshFunc::TrackBoundary(CObjTriMesh& mesh, CORVAMeshTri* startTriangle, int maxSteps, CObjPtCloud& outCloud)
{
    outCloud.Clear();
    const int start = TriangleIndexOf(mesh, startTriangle);
    CORVAMeshEdges* edges = start < 0 ? nullptr : CurrentAdjacency(mesh);
    // A negative start index leaves edges null, so this test stops before startTriangle is
    // dereferenced.
    if (!edges || !CornersInRange(mesh, *startTriangle))
        return -1;
    // The lowest open slot of the start triangle becomes the first edge; a triangle with a
    // neighbour across all three edges cannot start a loop.
    int startSlot = -1;
    for (int k = 0; k < 3 && startSlot < 0; ++k) {
        if (!edges->GetNeighbour(start, k))
            startSlot = k;
    }
    if (startSlot < 0)
        return -1;

    // A walk that has not come back after passing every edge of the mesh never will.
    const int64_t edgeCount = 3 * static_cast<int64_t>(mesh.m_vTriangles.size());
    const int64_t limit = maxSteps > 0 && maxSteps < edgeCount ? maxSteps : edgeCount;
    CORVAMeshTri* tri = startTriangle;
    int slot = startSlot;
    int64_t steps = 0;
    for (;;) {
        tri->tag = TrackedTag;
        // The point is a copy, so tagging it leaves the mesh's own point alone. The tag packs
        // triangle and slot: triangle 4, slot 2 gives 14, which is read back as 14 / 3 = 4 and 14
        // % 3 = 2.
        CORVAPt point = mesh.m_vPoints[tri->Corner(slot)];
        point.tag = 3 * mesh.GetTriangleIndex(tri) + slot;
        outCloud.m_vPoints.push_back(point);
        if (!NextBoundaryEdge(mesh, tri, slot) || !CornersInRange(mesh, *tri)) {
            if (m_pMonitor)
                m_pMonitor->LogString("MB: Corrupt mesh!!\n");
            outCloud.Clear();
            return -1;
        }
        ++steps;
        // Triangle and slot must both match, because a triangle with two open edges is passed
        // twice in one loop. The test stands before the limit, so with maxSteps 4 a loop of four
        // edges is accepted and one of five fails.
        if (tri == startTriangle && slot == startSlot)
            break;
        if (steps >= limit) {
            outCloud.Clear();
            return -1;
        }
    }
    // One or two edges enclose no area, so such a loop is dropped and reported as a failure.
    if (outCloud.m_vPoints.size() <= 2) {
        if (m_pMonitor)
            m_pMonitor->LogFormat("Track bd: %d points, bd deleted\n", outCloud.GetNumPoints());
        outCloud.Clear();
        return -1;
    }
    return 0;
}

// Finds the open edge that follows the given one by turning around v, the vertex where the given
// edge ends, from neighbour to neighbour until an edge has nothing across it. Triangle and slot
// are updated only on success; on null both keep their values.
CORVAMeshTri* CORVAMeshFunc::NextBoundaryEdge(CObjTriMesh& mesh, CORVAMeshTri*& inOutTriangle, int& inOutSlot)
{
    CORVAMeshTri* tri = inOutTriangle;
    const int t = TriangleIndexOf(mesh, tri);
    if (t < 0 || inOutSlot < 0 || inOutSlot > 2 || !CornersInRange(mesh, *tri))
        return nullptr;
    CORVAMeshEdges* edges = CurrentAdjacency(mesh);
    if (!edges)
        return nullptr;
    const int nextSlot = (inOutSlot + 1) % 3;
    const int32_t v = tri->Corner(nextSlot);
    CORVAMeshTri* u = edges->GetNeighbour(t, nextSlot);
    // The triangle's own next edge is open, so only the slot moves on: slot 2 goes to slot 0 of
    // the same triangle.
    if (!u) {
        inOutSlot = nextSlot;
        return tri;
    }
    // Whether u runs against the start triangle's orientation.
    bool flipped = IsOrientationFlipped(mesh, tri, u);
    // The bound ends the turn when the adjacency circles v without reaching an open edge.
    for (int round = 0; round < BoundaryWalkRounds; ++round) {
        // A triangle's slot j is the edge that starts at its corner j, so v's slot also names the
        // edge leaving v. A triangle without v means the adjacency does not fit the corners, and
        // the walk gives up.
        const int j = u->CornerSlot(v);
        if (j < 0)
            return nullptr;
        // The edge that leaves v in the start triangle's orientation.
        const int k = flipped ? (j + 2) % 3 : j;
        CORVAMeshTri* next = edges->GetNeighbour(mesh.GetTriangleIndex(u), k);
        if (!next) {
            inOutTriangle = u;
            inOutSlot = j;
            return u;
        }
        // The flag is relative to the start triangle, so each change of orientation toggles it and
        // two changes cancel out.
        if (IsOrientationFlipped(mesh, u, next))
            flipped = !flipped;
        u = next;
    }
    return nullptr;
}

// Takes the same arguments as NextBoundaryEdge but searches instead of turning: first the triangle
// itself, then its direct neighbour, then the adjacency's whole list for the vertex. The first
// open edge starting there wins, so where several fans meet at the vertex the result can lie in
// another fan.
CORVAMeshTri* CORVAMeshFunc::NextBoundaryEdgeAtVertex(CObjTriMesh& mesh, CORVAMeshTri*& inOutTriangle, int& inOutSlot)
{
    CORVAMeshTri* tri = inOutTriangle;
    const int t = TriangleIndexOf(mesh, tri);
    if (t < 0 || inOutSlot < 0 || inOutSlot > 2 || !CornersInRange(mesh, *tri))
        return nullptr;
    CORVAMeshEdges* edges = CurrentAdjacency(mesh);
    if (!edges)
        return nullptr;
    const int nextSlot = (inOutSlot + 1) % 3;
    const int32_t v = tri->Corner(nextSlot);
    if (!edges->GetNeighbour(t, nextSlot)) {
        inOutSlot = nextSlot;
        return tri;
    }
    // An open slot of `candidate` that starts at v, or -1.
    auto openSlotAtV = [&](const CORVAMeshTri* candidate) {
        const int c = mesh.GetTriangleIndex(candidate);
        for (int j = 0; j < 3; ++j) {
            if (candidate->Corner(j) == v && !edges->GetNeighbour(c, j))
                return j;
        }
        return -1;
    };
    CORVAMeshTri* u = edges->GetNeighbour(t, nextSlot);
    int j = openSlotAtV(u);
    if (j >= 0) {
        inOutTriangle = u;
        inOutSlot = j;
        return u;
    }
    // The scratch list is a member that is refilled here, so its contents do not survive a call.
    m_vScratchTriangles.clear();
    edges->GetVertexTriangles(v, m_vScratchTriangles);
    for (CORVAMeshTri* other : m_vScratchTriangles) {
        // The only edge of tri that starts at v was found closed above.
        if (other == tri)
            continue;
        j = openSlotAtV(other);
        if (j >= 0) {
            inOutTriangle = other;
            inOutSlot = j;
            return other;
        }
    }
    return nullptr;
}

// Two triangles agree when they run their shared edge in opposite directions. With A = (1, 2, 3),
// B = (2, 1, 4) gives false and B = (1, 2, 4) gives true. Null input or fewer than two shared
// corners also gives false, so false does not prove that the two are neighbours.
bool CORVAMeshFunc::IsOrientationFlipped(const CObjTriMesh&, const CORVAMeshTri* triangleA,
                                         const CORVAMeshTri* triangleB) const
{
    if (!triangleA || !triangleB)
        return false;
    int shared[2];
    int count = 0;
    for (int i = 0; i < 3 && count < 2; ++i) {
        if (triangleB->CornerSlot(triangleA->Corner(i)) >= 0)
            shared[count++] = i;
    }
    if (count < 2)
        return false;
    // A's direction along the shared edge; slots 2 and 0 are consecutive too.
    int from = shared[0], to = shared[1];
    // The loop collects slots in ascending order, but the edge between corners 0 and 2 runs from 2
    // to 0; without the swap the answer for that edge would be inverted.
    if (from == 0 && to == 2) {
        from = 2;
        to = 0;
    }
    const int fromInB = triangleB->CornerSlot(triangleA->Corner(from));
    const int toInB = triangleB->CornerSlot(triangleA->Corner(to));
    return toInB == (fromInB + 1) % 3;
}

// Replaces the view's markers with the given vertex, triangle and edge, then asks the user a
// question. Returns -1 for No and 0 for any other answer. Indices out of range are left undrawn
// but still appear in the text.
int CORVAMeshFunc::ShowTrackingStep(CObjTriMesh& mesh, const CORVAMeshTri* triangle, int vertex, int slot,
                                    const std::string& text)
{
    const int t = TriangleIndexOf(mesh, triangle);
    if (m_pView) {
        m_pView->ClearMarkerPoints();
        m_pView->ClearMarkerLines();
        if (vertex >= 0 && static_cast<size_t>(vertex) < mesh.m_vPoints.size())
            m_pView->AddMarkerPoint(&mesh.m_vPoints[vertex].x, TrackingVertexSize, TrackingVertexColour);
        if (t >= 0 && CornersInRange(mesh, *triangle)) {
            for (int k = 0; k < 3; ++k)
                m_pView->AddMarkerLine(&mesh.m_vPoints[triangle->Corner(k)].x,
                                       &mesh.m_vPoints[triangle->Corner((k + 1) % 3)].x, 1.0f, TrackingTriangleColour);
            if (slot >= 0 && slot < 3)
                m_pView->AddMarkerLine(&mesh.m_vPoints[triangle->Corner(slot)].x,
                                       &mesh.m_vPoints[triangle->Corner((slot + 1) % 3)].x, 1.0f, TrackingEdgeColour);
        }
    }
    // The views are refreshed before the question so that the new markers are visible while the
    // user decides.
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
    const std::string question = StrPrintf("triangle: %d, edge: %d, vertex: %d", t, slot, vertex) + "  " + text;
    const auto answer = orvena::platform::Ui().Message(question, orvena::platform::MsgButtons::YesNo,
                                                       orvena::platform::MsgIcon::Question);
    return answer == orvena::platform::MsgResult::No ? -1 : 0;
}
