#pragma once
// Dijkstra search over the vertex graph of a triangle mesh between the
// vertices nearest to two points: the plain shortest path along mesh edges,
// weighted by the straight single-precision edge lengths. The shortest-path
// tool (CShortestPathDlg) shows it beside the two A* path finders.
//
// Snapping: a point goes to the vertex nearest to it within 3 average edge
// lengths that has at least one neighbour (of equally near ones the first the
// mesh grid reports); vertex 0 when none qualifies.
//
// Order of the search: nodes are finished by ascending (distance, vertex
// index), so of equally far nodes the lower index goes first, and a node's
// predecessor is the first finished node that gave it its smallest distance.
// A node no relaxation has reached is infinitely far and is never finished;
// the search ends when the end vertex is finished or no reached node is left.
//
// The curve: the end point, the end vertex, the vertices of the parent chain,
// the start vertex and the start point (vertex copies keep position, normal
// and colour and carry their vertex index as tag; the two points have normal
// 0, colour 0xD0D0C0 and tag 0). When the end vertex is not reached, or is
// the start vertex, the curve holds the end point, the end vertex, the start
// vertex and the start point, and an unreached end is logged.
//
// A search keeps nothing for the next one. FindPath builds the mesh's
// adjacency and its triangle grid of 3 average edge lengths when missing,
// and uses the vertex tags as scratch (they are 0 afterwards). Callers that
// search one mesh many times may Prepare the object for it: the one-ring of
// every vertex and its edge lengths are then found once, and the searches
// give the same paths faster (a prepared object keeps search scratch the
// size of the mesh, unreached between searches). User-interface thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/CORVABase.h"

class CObjPtCloud;
class CObjTriMesh;
class CORVAMeshGrid;
class CORVAPt;

class CORVACalcDijkstra : public CORVABase {
public:
    CORVACalcDijkstra();
    ~CORVACalcDijkstra() override;

    // Appends to curve (not cleared first) the path from endPoint to
    // startPoint; the two triangles are not used. 0, also when the end was
    // not reached; -1 (curve unchanged) only for a missing mesh or one
    // without vertices.
    int FindPath(CObjTriMesh* mesh, int startTriangle, const float* startPoint, int endTriangle, const float* endPoint,
                 CObjPtCloud& curve);

    // Reads the distinct one-ring of every vertex of `mesh` (builds its
    // adjacency when missing) and the lengths of its edges for the searches
    // on it. Its triangles must not change while the object stays prepared
    // for it; a search that finds a vertex moved measures the edges again
    // first. A search on another mesh, or on one whose vertex or triangle
    // count changed, walks the triangles around each vertex as an unprepared
    // object does.
    void Prepare(CObjTriMesh* mesh);
    void Release();
    bool IsPreparedFor(const CObjTriMesh* mesh) const;

    // The vertex FindPath snaps `point` to (see above); -1 for a mesh without
    // vertices. Searches `grid` (vertex 0 without it or without the mesh's
    // adjacency); the vertex tags must be 0.
    static int NearestConnectedVertex(CObjTriMesh& mesh, CORVAMeshGrid* grid, const float* point, float radius);
    // Straight single-precision distance of two positions, as the weights
    // use it.
    static float Distance(const float* a, const CORVAPt& b);

private:
    // A directed mesh edge of the prepared graph: the neighbour and the
    // single-precision length of the edge towards it.
    struct Arc {
        int32_t vertex;
        float length;
    };
    // A node's search state: its distance (+infinity until reached,
    // -infinity once finished) and its predecessor.
    struct Node {
        float distance;
        int32_t parent;
    };

    // The edge lengths from the vertex positions, which are kept to notice
    // a later change of them.
    void MeasureArcs(const CObjTriMesh& mesh);

    const CObjTriMesh* m_pPreparedMesh = nullptr;
    size_t m_nPreparedVertices = 0;
    size_t m_nPreparedTriangles = 0;
    // Vertex v's distinct neighbours in the order of its triangle list:
    // m_vArcs[m_vArcOffsets[v] .. m_vArcOffsets[v + 1]].
    std::vector<uint32_t> m_vArcOffsets;
    std::vector<Arc> m_vArcs;
    // The positions the arc lengths were measured from.
    std::vector<float> m_vPositions;
    // Search scratch of the prepared mesh, unreached between searches: only
    // the nodes a search reached are reset after it.
    std::vector<Node> m_vNodes;
    std::vector<int32_t> m_vReached;
    class KeyQueue;
    std::unique_ptr<KeyQueue> m_pQueue;
};
