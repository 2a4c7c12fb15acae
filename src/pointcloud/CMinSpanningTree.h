#pragma once
// Minimum spanning forest of a CRiemannianGraph (Kruskal: edges by ascending
// weight, union by size, the absorbed set taking the other's representative)
// and the orientation of point normals along it: walking each tree from its
// root, every normal that points against its parent's final normal is
// negated.
// Root normals never change.
//
// The tree of a set is rooted at the set's final representative; with equal
// set sizes the first vertex of the joining edge keeps its representative.
// Among equal weights, edges are taken by ascending (from, to); since every
// connection also exists reversed with the same weight, only the copy with
// from < to can join two sets and the other is never looked at. Isolated
// vertices form no tree and keep their normals.
//
// Rooting walks with an explicit stack and keeps the pre-order, which the
// orientation follows, so a cloud that is one long chain orients without
// deep recursion. The tree points into the graph's cloud: the cloud must not
// change between BuildTree and OrientNormals.
//
// Without `quiet` the progress bar shows the union loop (per mille of the
// edges) and Escape throws CCancelException with the tree left empty.

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "core/CORVABase.h"
#include "core/CORVAPt.h"

class CRiemannianGraph;
struct CRiemannianGraphEdge;

class CMinSpanningTree : public CORVABase {
public:
    CMinSpanningTree();
    ~CMinSpanningTree() override;
    CMinSpanningTree(const CMinSpanningTree&) = delete;
    CMinSpanningTree& operator=(const CMinSpanningTree&) = delete;

    // The forest, its roots and the rooted trees. Logs "Warning, minimum
    // spanning tree has %i independend surfaces!" with two roots or more.
    CMinSpanningTree& BuildTree(const CRiemannianGraph& graph, bool quiet);
    // Flips normals along every tree, roots in ascending order.
    void OrientNormals();
    void FreeMemory();

    int GetVertexCount() const { return static_cast<int>(m_vPoints.size()); }
    // One per tree of at least two vertices, ascending vertex indices.
    const std::vector<int32_t>& GetRoots() const { return m_vRoots; }
    // Children of vertex v in the order their tree edges were added.
    std::span<const int32_t> GetChildren(int v) const;
    // Representative of v's set and the size of the set.
    int GetRepresentative(int v) const { return m_vRepresentative[static_cast<size_t>(v)]; }
    int GetSetSize(int v) const { return m_vSize[static_cast<size_t>(v)]; }

private:
    // One union step: joins the sets of the edge's ends unless they are one;
    // true when it joined them.
    bool Union(int32_t from, int32_t to);
    // Tree edge (a, b), then b's set absorbed into a's, which keeps a's
    // representative.
    void MergeSets(int32_t a, int32_t b);
    // Union-find root of v's set while the tree is built (with path
    // halving); the read-only form may run on many threads between unions.
    int32_t FindSet(int32_t v);
    int32_t FindSetReadOnly(int32_t v) const;
    // The tree below `root` in pre-order: appended to the order, and each
    // vertex's adjacency reduced to its children.
    void RootTree(int32_t root, const std::vector<int64_t>& adjacencyStart, std::vector<int32_t>& adjacency,
                  std::vector<int64_t>& adjacencyEnd, std::vector<std::pair<int32_t, int32_t>>& stack);
    // The flip test of a child against its parent: +1 when their normals
    // point to the same side, -1 when against each other, 0 when neither.
    int8_t OrientChild(int32_t parent, int32_t child) const;

    // Graph vertex v's point.
    std::vector<CORVAPt*> m_vPoints;
    std::vector<int32_t> m_vRoots;
    // Union by size: the representative of every vertex's set and the size
    // of that set. While the tree is built the sets live in a union-find
    // (union by rank, path halving) whose roots hold their set's
    // representative and size, all of a vertex in one record: the
    // representatives come out as relabelling every member of the absorbed
    // set would leave them, without touching the members.
    struct SetRecord {
        int32_t parent;
        int32_t representative;
        int32_t size;
        int32_t rank;
    };
    std::vector<int32_t> m_vRepresentative;
    std::vector<int32_t> m_vSize;
    std::vector<SetRecord> m_vSets;
    // Tree edges in the order the unions added them.
    std::vector<int32_t> m_vTreeEdges;
    // Rooted trees: every tree vertex in pre-order, tree after tree in the
    // order of the roots, with the position of its parent in that order (-1
    // for a root); the children of vertex v at m_vChildren[m_vChildStart[v] ..
    // m_vChildStart[v + 1]).
    std::vector<int32_t> m_vOrder;
    std::vector<int32_t> m_vOrderParent;
    std::vector<int64_t> m_vChildStart;
    std::vector<int32_t> m_vChildren;
};
