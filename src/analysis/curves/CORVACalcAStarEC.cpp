/*
 * Finds short paths that cross triangle faces instead of following mesh edges. Initialize places a
 * fixed number of nodes on each edge, shared by the triangles on both sides, and records for each
 * triangle side where its run of nodes begins. FindPath searches these nodes by straight distance
 * from the to point towards the from point, so that the parent links read in from-to order;
 * neighbours are gathered on demand from the edge table. Marks stay until ResetSearch, which the
 * next FindPath or Initialize also calls, clears the nodes listed as touched.
 */
#include "analysis/curves/CORVACalcAStarEC.h"

#include <cmath>

#include "core/CORVAMonitor.h"
#include "core/CORVAPt.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

namespace {

float Distance(float ax, float ay, float az, float bx, float by, float bz)
{
    const float dx = bx - ax, dy = by - ay, dz = bz - az;
    float sum = dx * dx + dy * dy + dz * dz;
    if (sum < 0.0f)
        sum = 0.0f;
    return std::sqrt(sum);
}

CORVAPt PathPoint(float x, float y, float z, int32_t tag)
{
    CORVAPt point;
    point.x = x;
    point.y = y;
    point.z = z;
    point.colour = CORVAPt::DefaultColour;
    point.tag = tag;
    return point;
}

}   // namespace

CORVACalcAStarEC::CORVACalcAStarEC() = default;

CORVACalcAStarEC::~CORVACalcAStarEC() = default;

void CORVACalcAStarEC::Initialize(CObjTriMesh* mesh, int nodesPerEdge, uint8_t verbose)
{
    if (m_bSearchPending)
        ResetSearch();
    const int slot = (verbose == 1 && m_pMonitor) ? m_pMonitor->StartTimer() : -1;
    m_pMesh = mesh;
    m_pMesh->EnsureMeshEdges();
    m_cVerbose = verbose;
    m_nNodesPerEdge = nodesPerEdge < 1 ? 1 : nodesPerEdge;
    // One entry per triangle side, at 3 * triangle + side, holds the first node of that edge; -1
    // means none yet. As the table starts afresh, nodes of an earlier Initialize stay in m_vNodes
    // but are no longer reached.
    m_vEdgeTable.assign(3 * m_pMesh->m_vTriangles.size(), -1);
    PlaceNodes();
    // Has to follow PlaceNodes, which decides how many nodes there are.
    m_vNodeStates.resize(m_vNodes.size());
    m_vTouched.clear();
    m_OpenList.Clear();
    if (verbose == 1 && m_pMonitor) {
        m_pMonitor->LogFormat("Init: %d vertices\n", static_cast<int>(m_vNodes.size()));
        m_pMonitor->StopTimer(slot, "A* Init");
    }
}

void CORVACalcAStarEC::PlaceNodes()
{
    const CORVAMeshEdges* edges = m_pMesh->GetMeshEdges();
    const std::vector<CORVAMeshTri>& triangles = m_pMesh->m_vTriangles;
    const std::vector<CORVAPt>& points = m_pMesh->m_vPoints;
    const int n = m_nNodesPerEdge;
    std::vector<float> share(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        // One node sits at 0.5, two at 1/3 and 2/3. From three on, the outer ones lie at 0.05 and
        // 0.95: five give 0.05, 0.25, 0.5, 0.75 and 0.95. Shares of 0 and 1 would put nodes of all
        // edges around a corner on the same spot.
        if (n < 3)
            share[k] = static_cast<float>(k + 1) / static_cast<float>(n + 1);
        else
            share[k] = k == 0 ? 0.05f : (k == n - 1 ? 0.95f : static_cast<float>(k) / static_cast<float>(n - 1));
    }
    // In a closed mesh two triangles share each edge, so 4 triangles have 6 edges and reserve room
    // for 7. Open meshes have more edges and may let the vectors grow.
    const size_t edgeCount = triangles.size() * 3 / 2 + 1;
    m_vNodes.reserve(m_vNodes.size() + edgeCount * static_cast<size_t>(n));
    m_vAcrossTriangle.reserve(m_vAcrossTriangle.size() + edgeCount);
    m_vAcrossSlot.reserve(m_vAcrossSlot.size() + edgeCount);
    // A second Initialize appends: node sets are numbered from the first
    // node of the vector.
    m_vAcrossTriangle.resize(m_vNodes.size() / static_cast<size_t>(n), -1);
    m_vAcrossSlot.resize(m_vAcrossTriangle.size(), -1);
    const int numTriangles = static_cast<int>(triangles.size());
    for (int t = 0; t < numTriangles; ++t) {
        const CORVAMeshTri& tri = triangles[static_cast<size_t>(t)];
        for (int j = 0; j < 3; ++j) {
            int32_t& entry = m_vEdgeTable[3 * static_cast<size_t>(t) + j];
            if (entry != -1)
                continue;
            const int32_t first = static_cast<int32_t>(m_vNodes.size());
            entry = first;
            const int32_t a = tri.Corner(j), b = tri.Corner((j + 1) % 3);
            const int32_t u = edges->GetNeighbourIndex(t, j);
            int uSlot = -1;
            if (u >= 0) {
                // Both triangles get the same first node, so a path changes triangle at such a
                // node without an extra step. A negative slot makes the edge a border here, and
                // the neighbour places its own nodes later.
                uSlot = triangles[static_cast<size_t>(u)].EdgeSlot(a, b);
                if (uSlot >= 0)
                    m_vEdgeTable[3 * static_cast<size_t>(u) + uSlot] = first;
            }
            // One entry per edge, in step with the runs of n nodes, so that a node's index divided
            // by n finds it.
            m_vAcrossTriangle.push_back(uSlot >= 0 ? u : -1);
            m_vAcrossSlot.push_back(static_cast<int8_t>(uSlot));
            const CORVAPt& pa = points[static_cast<size_t>(a)];
            const CORVAPt& pb = points[static_cast<size_t>(b)];
            for (int k = 0; k < n; ++k) {
                const float s = share[static_cast<size_t>(k)];
                CAStarEdgeNode node;
                node.index = static_cast<int32_t>(m_vNodes.size());
                node.triangle = t;
                node.edge = static_cast<uint8_t>(j);
                node.x = pa.x * (1.0f - s) + pb.x * s;
                node.y = pa.y * (1.0f - s) + pb.y * s;
                node.z = pa.z * (1.0f - s) + pb.z * s;
                m_vNodes.push_back(node);
            }
        }
    }
}

void CORVACalcAStarEC::GatherEdge(int t, int slot, int32_t skip)
{
    const int32_t first = m_vEdgeTable[3 * static_cast<size_t>(t) + slot];
    if (first < 0)
        return;
    for (int32_t i = first; i < first + m_nNodesPerEdge; ++i)
        if (i != skip)
            m_vNeighbours.push_back(i);
}

// Two points on the sides of a flat triangle can be joined by a straight segment inside it, so a
// node reaches the nodes of the triangles on both sides of its edge. With 3 nodes per edge that is
// 2 + 6 + 6 = 14 neighbours, or 8 at a border.
void CORVACalcAStarEC::GatherNeighbours(const CAStarEdgeNode& node)
{
    m_vNeighbours.clear();
    const int t = node.triangle, j = node.edge;
    GatherEdge(t, j, node.index);
    GatherEdge(t, (j + 1) % 3, -1);
    GatherEdge(t, (j + 2) % 3, -1);
    // With 3 nodes per edge, node 7 belongs to set 2, nodes 6 to 8.
    const size_t set = static_cast<size_t>(node.index / m_nNodesPerEdge);
    const int32_t u = m_vAcrossTriangle[set];
    if (u >= 0) {
        const int us = m_vAcrossSlot[set];
        // The shared edge was already gathered with t; adding it again would list its nodes twice.
        GatherEdge(u, (us + 1) % 3, -1);
        GatherEdge(u, (us + 2) % 3, -1);
    }
}

float CORVACalcAStarEC::EdgeCost(int from, int to) const
{
    const CAStarEdgeNode& b = m_vNodes[static_cast<size_t>(to)];
    if (from < 0)
        return Distance(m_fSearchStart[0], m_fSearchStart[1], m_fSearchStart[2], b.x, b.y, b.z);
    const CAStarEdgeNode& a = m_vNodes[static_cast<size_t>(from)];
    return Distance(a.x, a.y, a.z, b.x, b.y, b.z);
}

// The straight distance never exceeds the length of a path over the nodes, which lets FindPath
// stop at the first goal it pops.
float CORVACalcAStarEC::Heuristic(int node) const
{
    const CAStarEdgeNode& a = m_vNodes[static_cast<size_t>(node)];
    return Distance(a.x, a.y, a.z, m_fSearchGoal[0], m_fSearchGoal[1], m_fSearchGoal[2]);
}

int CORVACalcAStarEC::FindPath(int fromTriangle, const float* fromPoint, int toTriangle, const float* toPoint,
                               CObjPtCloud& curve)
{
    if (!m_pMesh || m_nNodesPerEdge < 1)
        return -1;
    // The edge table covers the mesh as it was at Initialize.
    const int triangles = static_cast<int>(m_vEdgeTable.size() / 3);
    if (fromTriangle < 0 || fromTriangle >= triangles || toTriangle < 0 || toTriangle >= triangles)
        return -1;
    if (m_bSearchPending)
        ResetSearch();
    const int slot = (m_cVerbose == 1 && m_pMonitor) ? m_pMonitor->StartTimer() : -1;
    m_bSearchPending = true;
    for (int k = 0; k < 3; ++k) {
        m_fSearchStart[k] = toPoint[k];
        m_fSearchGoal[k] = fromPoint[k];
    }
    m_nStartTriangle = toTriangle;
    for (int j = 0; j < 3; ++j) {
        const int32_t first = m_vEdgeTable[3 * static_cast<size_t>(fromTriangle) + j];
        // A side without nodes has first at -1, and the loop condition skips it. Any node on these
        // sides can end the search, since the from point is reached from it straight across the
        // triangle.
        for (int32_t i = first; first >= 0 && i < first + m_nNodesPerEdge; ++i) {
            m_vNodeStates[static_cast<size_t>(i)].flags |= flagGoal;
            m_vTouched.push_back(i);
        }
    }

    m_StartNode = CAStarEdgeNode();
    m_OpenList.Push(&m_StartNode);
    CAStarEdgeNode* goal = nullptr;
    while (!m_OpenList.Empty()) {
        CAStarEdgeNode* node = m_OpenList.Pop();
        const int32_t current = node->index;
        // Tested on popping, not on opening: f of a goal node is the whole length including the
        // last leg to the from point. When the triangles are the same or share an edge, a single
        // node between the two points can be enough.
        if (current >= 0 && (m_vNodeStates[static_cast<size_t>(current)].flags & flagGoal)) {
            goal = node;
            break;
        }
        float cx, cy, cz;
        if (current < 0) {
            m_vNeighbours.clear();
            for (int j = 0; j < 3; ++j)
                GatherEdge(toTriangle, j, -1);
            cx = m_fSearchStart[0];
            cy = m_fSearchStart[1];
            cz = m_fSearchStart[2];
        } else {
            GatherNeighbours(*node);
            cx = node->x;
            cy = node->y;
            cz = node->z;
        }
        const float gCurrent = node->g;
        for (const int32_t n : m_vNeighbours) {
            CAStarNodeState& state = m_vNodeStates[static_cast<size_t>(n)];
            if (state.flags & flagClosed)
                continue;
            CAStarEdgeNode& next = m_vNodes[static_cast<size_t>(n)];
            const float g = Distance(cx, cy, cz, next.x, next.y, next.z) + gCurrent;
            if (!(state.flags & flagOpened)) {
                next.g = g;
                state.g = g;
                next.h = Distance(next.x, next.y, next.z, m_fSearchGoal[0], m_fSearchGoal[1], m_fSearchGoal[2]);
                next.f = g + next.h;
                next.parent = current;
                state.flags |= flagOpened;
                m_vTouched.push_back(n);
                m_OpenList.Push(&next);
            } else if (!(g > state.g)) {
                // Reached with an equal g as well, so the later of two equal routes wins. f has to
                // change before KeyLowered restores the heap order.
                next.g = g;
                state.g = g;
                next.f = g + next.h;
                next.parent = current;
                m_OpenList.KeyLowered(&next);
            }
        }
        if (current >= 0)
            m_vNodeStates[static_cast<size_t>(current)].flags |= flagClosed;
    }
    if (!goal)
        return -1;

    curve.AddPoint(PathPoint(m_fSearchGoal[0], m_fSearchGoal[1], m_fSearchGoal[2], -1));
    for (const CAStarEdgeNode* node = goal;;) {
        // The tag packs triangle and side: triangle 7, side 2 gives 23, and 23 / 3 and 23 % 3
        // return them. The triangle is the one that placed the node, not necessarily one the path
        // crosses.
        curve.AddPoint(PathPoint(node->x, node->y, node->z, 3 * node->triangle + node->edge));
        if (node->parent < 0)
            break;
        node = &m_vNodes[static_cast<size_t>(node->parent)];
    }
    curve.AddPoint(PathPoint(m_fSearchStart[0], m_fSearchStart[1], m_fSearchStart[2], -1));
    if (m_cVerbose == 1 && m_pMonitor) {
        m_pMonitor->LogFormat("Path contains %d vertices\n", curve.GetNumPoints());
        m_pMonitor->StopTimer(slot, "A* Main");
    }
    return 0;
}

void CORVACalcAStarEC::ResetSearch()
{
    // Only the nodes the last search opened or marked as goal differ from
    // the reset state.
    const size_t count = m_vNodeStates.size();
    for (const int32_t i : m_vTouched) {
        if (static_cast<size_t>(i) >= count)
            continue;
        CAStarNodeState& state = m_vNodeStates[static_cast<size_t>(i)];
        state.g = 0.0f;
        state.flags = 0;
        state.heapPosition = -1;
        // Index, triangle, edge and position stay, as PlaceNodes sets them once for all later
        // searches.
        CAStarEdgeNode& node = m_vNodes[static_cast<size_t>(i)];
        node.f = node.g = node.h = 0.0f;
        node.parent = -1;
    }
    m_vTouched.clear();
    m_nStartHeapPosition = -1;
    m_OpenList.Clear();
    m_bSearchPending = false;
}
