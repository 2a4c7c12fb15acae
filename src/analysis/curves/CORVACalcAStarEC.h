#pragma once
// A* search over points placed on the edges of a triangle mesh: like
// CORVACalcAStar, but the graph nodes sit on the mesh edges (N per edge,
// shared by the two triangles beside it), so a path crosses triangles freely
// and follows the surface more closely than a path along the edges. Every
// step weighs its straight length; there is no per-vertex cost.
//
// Neighbours of a node on an edge: the other nodes of that edge and every
// node on the other edges of the one or two triangles beside it (at most
// 5N - 1). Node positions along edge slot j of the triangle that created
// the set, from its corner j: (k + 1) / (N + 1) for N < 3; 0.05, evenly
// between, 0.95 for N >= 3, so no node sits on a vertex.
//
// Use: Initialize once per object and mesh (a second call appends a second
// node set; use a new object for another or a changed mesh), then pairs of
// FindPath and ResetSearch. Triangle indices are checked: an invalid one
// fails the search. One search at a time per object.

#include <cstdint>
#include <vector>

#include "analysis/curves/AStarOpenList.h"
#include "core/CORVABase.h"

class CObjPtCloud;
class CObjTriMesh;

struct CAStarEdgeNode {
    float f = 0.0f;
    float g = 0.0f;
    float h = 0.0f;
    int32_t index = -1;      // own position in the node vector; -1 for the start node
    int32_t parent = -1;     // predecessor node; -1 = the search start point
    int32_t triangle = -1;   // the triangle that created the node
    uint8_t edge = 255;      // its edge slot in that triangle; 255 for the start node
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct CAStarNodeState {
    float g = 0.0f;
    int32_t flags = 0;   // CORVACalcAStarEC::flagClosed | flagOpened | flagGoal
    int32_t heapPosition = -1;
};

class CORVACalcAStarEC : public CORVABase {
public:
    enum : int32_t { flagClosed = 1, flagOpened = 2, flagGoal = 4 };

    CORVACalcAStarEC();
    ~CORVACalcAStarEC() override;
    CORVACalcAStarEC(const CORVACalcAStarEC&) = delete;
    CORVACalcAStarEC& operator=(const CORVACalcAStarEC&) = delete;

    // Places nodesPerEdge (at least 1) nodes on every edge of mesh (builds
    // its adjacency when missing). verbose 1 logs the node count
    // ("Init: %d vertices") and times the call ("A* Init").
    void Initialize(CObjTriMesh* mesh, int nodesPerEdge, uint8_t verbose);
    // Searches from toPoint on toTriangle towards fromPoint on fromTriangle
    // and appends to curve (not cleared first) the from point, the nodes of
    // the path (normal 0, colour 0xD0D0C0, tag 3 · triangle + edge) and the
    // to point (tag -1). 0 when found; -1, curve unchanged, when the
    // triangles are not connected, an index is invalid or Initialize was not
    // called. A search left without ResetSearch is reset first.
    int FindPath(int fromTriangle, const float* fromPoint, int toTriangle, const float* toPoint, CObjPtCloud& curve);
    // Clears marks, g values and parents of the last search and empties the
    // open list.
    void ResetSearch();

    // Straight distance from node `from` (-1: the search start point) to
    // node `to`, and from a node to the search goal point.
    float EdgeCost(int from, int to) const;
    float Heuristic(int node) const;

    // The first node of edge slot `slot` of triangle t, -1 when none.
    int32_t FirstNodeOfEdge(int t, int slot) const { return m_vEdgeTable[3 * static_cast<size_t>(t) + slot]; }
    const std::vector<CAStarEdgeNode>& Nodes() const { return m_vNodes; }
    const std::vector<CAStarNodeState>& NodeStates() const { return m_vNodeStates; }
    bool OpenListEmpty() const { return m_OpenList.Empty(); }
    int NodesPerEdge() const { return m_nNodesPerEdge; }

private:
    struct PositionOf {
        CORVACalcAStarEC* owner;
        int32_t& operator()(const CAStarEdgeNode* node) const
        {
            return node == &owner->m_StartNode ? owner->m_nStartHeapPosition
                                               : owner->m_vNodeStates[static_cast<size_t>(node->index)].heapPosition;
        }
    };
    void PlaceNodes();
    // Appends the nodes of edge slot `slot` of triangle t (none when the slot
    // has no node set) to the scratch list.
    void GatherEdge(int t, int slot, int32_t skip);
    void GatherNeighbours(const CAStarEdgeNode& node);

    int32_t m_nNodesPerEdge = 0;
    std::vector<int32_t> m_vNeighbours;
    std::vector<int32_t> m_vEdgeTable;
    uint8_t m_cVerbose = 0;
    CObjTriMesh* m_pMesh = nullptr;
    CAStarOpenList<CAStarEdgeNode, PositionOf> m_OpenList{PositionOf{this}};
    std::vector<CAStarEdgeNode> m_vNodes;
    std::vector<CAStarNodeState> m_vNodeStates;
    float m_fSearchStart[3] = {0.0f, 0.0f, 0.0f};
    float m_fSearchGoal[3] = {0.0f, 0.0f, 0.0f};
    int32_t m_nStartTriangle = -1;

    // For every node set (node index / N): the triangle across its edge and
    // that edge's slot there, -1 at a border.
    std::vector<int32_t> m_vAcrossTriangle;
    std::vector<int8_t> m_vAcrossSlot;
    CAStarEdgeNode m_StartNode;
    int32_t m_nStartHeapPosition = -1;
    std::vector<int32_t> m_vTouched;
    bool m_bSearchPending = false;
};
