#pragma once
// A* search over the vertex graph of a triangle mesh: the path finder of the
// curve tools. A path between two points on two triangles runs over mesh
// edges; an optional per-vertex cost makes vertices of one curvature sign, or
// dark vertex colours, cheap to pass, so that a drawn line clings to a ridge,
// a groove or a line painted on the scan.
//
// Use: Initialize once per mesh, optionally SelectCurvatureSign, then pairs
// of FindPath and ResetSearch. The mesh must not change between Initialize
// and the searches.
//
// Ties decide paths on regular meshes, so the open list is the binary heap of
// CAStarOpenList, with exactly the layout of the standard heap algorithms;
// each node's heap position is kept, so lowering a key costs O(log n)
// instead of a scan of the open list.
//
// Weights are single-precision lengths, scaled in double precision when the
// cost is used (the factor 1 - 0.9 is the double 0.09999999999999998).
//
// Threads: one search at a time per object. Initialize builds the mesh's
// adjacency when it is missing; the searches write nothing of the mesh (its
// vertex tags included).

#include <cstdint>
#include <vector>

#include "analysis/curves/AStarOpenList.h"
#include "core/CORVABase.h"
#include "core/CORVAPt.h"

class CObjPtCloud;
class CObjTriMesh;

// One search node per mesh vertex (and one for the search start point).
struct CAStarNode {
    float f = 0.0f;        // g + h
    float g = 0.0f;        // cost from the search start point
    float h = 0.0f;        // heuristic to the search goal point
    int32_t vertex = -1;   // mesh vertex; -1 for the node of the start point
    int32_t parent = -1;   // vertex of the predecessor; -1 = the start point
};

struct CAStarVertexState {
    float g = 0.0f;      // best cost found so far
    int32_t flags = 0;   // CORVACalcAStar::flagClosed | flagOpened | flagGoal
    float cost = 0.0f;   // the vertex's cost, from the costs vector
    // Position of the vertex's node in the open list, -1 when not in it;
    // beside the flags, so that lowering a key touches one record.
    int32_t heapPosition = -1;
};

class CORVACalcAStar : public CORVABase {
public:
    enum : int32_t { flagClosed = 1, flagOpened = 2, flagGoal = 4 };
    enum : int32_t { costNone = 0, costCurvature = 1, costColour = 2 };
    // Fraction of an edge's length that even a fully favoured vertex costs.
    static constexpr double kMinimumWeight = 1.0 - 0.9;

    CORVACalcAStar();
    ~CORVACalcAStar() override;
    CORVACalcAStar(const CORVACalcAStar&) = delete;
    CORVACalcAStar& operator=(const CORVACalcAStar&) = delete;

    // Prepares searches on `mesh` (builds its adjacency when missing) with
    // the per-vertex costs of `costType` (costNone, costCurvature: the
    // installed vertex-curvature estimator limited to 1, one-ring; costColour:
    // darkness² / 8192 of the vertex colour; any other value: no cost).
    // verbose 1 logs the vertex count and times the call ("A* Init").
    void Initialize(CObjTriMesh* mesh, int costType, uint8_t verbose);
    // Sign 1 (positive costs are cheap) when the mean cost of the triangle's
    // corners is above 0, else 0; logs the decision whatever verbose is.
    void SelectCurvatureSign(int triangle);
    // Searches from toPoint on toTriangle towards fromPoint on fromTriangle and
    // appends the path to `curve` (not cleared first) from the from point to
    // the to point: the from point, the mesh vertices (tags = vertex indices)
    // and the to point (tag -1, normal 0, colour 0xD0D0C0). useCost 1 weights
    // the edges by the costs. 0 when a path was appended, -1 when the two
    // triangles are not connected (curve unchanged). Triangle indices must be
    // valid; a search left without ResetSearch is reset first.
    int FindPath(int fromTriangle, const float* fromPoint, int toTriangle, const float* toPoint, CObjPtCloud& curve,
                 uint8_t useCost);
    // Clears the marks, g values and parents of the last search and empties
    // the open list; costs and vertex indices stay.
    void ResetSearch();

    // Weight of the step from vertex `from` (-1: the search start point) to
    // vertex `to` and the heuristic of a vertex, as FindPath computes them
    // under the current use cost and curvature sign.
    float EdgeCost(int from, int to) const;
    float Heuristic(int vertex) const;
    // The open list in heap order, smallest f at the front.
    const std::vector<CAStarNode*>& OpenList() const { return m_OpenList.Entries(); }

    uint8_t m_cVerbose = 0;
    uint8_t m_cUseCost = 0;
    uint8_t m_cCurvatureSign = 1;
    int32_t m_nCostType = costNone;
    CObjTriMesh* m_pMesh = nullptr;
    std::vector<CORVAPt*> m_vStartVertices;
    std::vector<CAStarNode> m_vNodes;
    std::vector<CAStarVertexState> m_vVertexStates;
    std::vector<CORVAPt*> m_vNeighbours;
    std::vector<float> m_vCosts;
    float m_fSearchStart[3] = {0.0f, 0.0f, 0.0f};
    float m_fSearchGoal[3] = {0.0f, 0.0f, 0.0f};

private:
    float WeighStep(float length, float cost) const;
    float LengthFrom(int from, const CORVAPt& to) const;
    void FillCosts();
    void BuildRings();
    struct PositionOf {
        CORVACalcAStar* owner;
        int32_t& operator()(const CAStarNode* node) const
        {
            return node == &owner->m_StartNode
                       ? owner->m_nStartHeapPosition
                       : owner->m_vVertexStates[static_cast<size_t>(node - owner->m_vNodes.data())].heapPosition;
        }
    };

    CAStarNode m_StartNode;
    int32_t m_nStartHeapPosition = -1;
    CAStarOpenList<CAStarNode, PositionOf> m_OpenList{PositionOf{this}};
    // The distinct one-ring of every vertex in the adjacency's neighbour
    // order (vertex v: m_vRing[m_vRingOffsets[v] .. m_vRingOffsets[v + 1]])
    // and the positions packed, both made by Initialize.
    std::vector<int32_t> m_vRingOffsets;
    std::vector<int32_t> m_vRing;
    std::vector<float> m_vPositions;
    // Vertices whose state a search changed, for ResetSearch.
    std::vector<int32_t> m_vTouched;
    bool m_bSearchPending = false;
};
