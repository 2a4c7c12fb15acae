#pragma once
// Neighbourhood graph over the points of a cloud for the orientation of
// estimated normals (Hoppe et al., "Surface reconstruction from unorganized
// points", 1992): every point is joined to each neighbour within a radius,
// and the connection weighs 1 - |n_a · n_b|, 0 for parallel or antiparallel
// normals and 1 for perpendicular ones. CMinSpanningTree builds its minimum
// spanning forest and orients the normals along it.
//
// Vertices are pointers into the cloud's points: the cloud must not change
// while a graph or a tree built from it is used. Each pair of neighbours
// yields two edges, (a, b) from a's neighbourhood and (b, a) from b's, with
// bit-identical weights (the distance and the weight are computed alike
// from both ends); the spanning tree relies on that.
//
// Construction runs the neighbour loop on all processors; the edges come out
// in point order whatever the thread count. Without `quiet` the progress bar
// shows the loop (per mille of the points) and Escape throws CCancelException
// with the graph left empty and the cloud untouched.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/CORVABase.h"
#include "core/CORVAPt.h"

class CObjPtCloud;
class CORVANbCloud;

// One connection of the graph: graph vertex indices and weight, 12 bytes
// (no virtual table) so that the edges of a large cloud stay small. The
// default constructor sets nothing, so that sizing the edge vector writes
// no memory before the edges do.
struct CRiemannianGraphEdge {
    CRiemannianGraphEdge() {}
    CRiemannianGraphEdge(int32_t f, int32_t t, float w) : from(f), to(t), weight(w) {}
    int32_t from;
    int32_t to;
    float weight;
};

class CRiemannianGraph : public CORVABase {
public:
    // Neighbours within `radius` from the cloud's grid (cell size 3 x the
    // average point distance, computed first when unknown). With
    // `taggedOnly` the points with a negative tag are no vertices: the others
    // are numbered in point order and no edge leads to a skipped point.
    CRiemannianGraph(CObjPtCloud& cloud, float radius, bool taggedOnly, bool quiet);
    // The same over the lists of a neighbourhood cloud: the entries of a
    // point's list strictly closer than `radius`.
    CRiemannianGraph(const CORVANbCloud& nbCloud, float radius, bool taggedOnly, bool quiet);
    ~CRiemannianGraph() override;
    CRiemannianGraph(const CRiemannianGraph&) = delete;
    CRiemannianGraph& operator=(const CRiemannianGraph&) = delete;

    // Weight of every edge = 1 - |dot(normal of from, normal of to)|. The
    // constructors weigh each edge this way as they find it; this pass is
    // for normals changed since.
    void ComputeEdgeWeights();
    // Releases vertices and edges; the graph is empty afterwards.
    void FreeMemory();

    // Graph vertex v is GetVertices()[v].
    const std::vector<CORVAPt*>& GetVertices() const { return m_vVertices; }
    // In point order of `from`, each point's neighbours in the order of the
    // neighbour query.
    const std::vector<CRiemannianGraphEdge>& GetEdges() const { return m_vEdges; }

private:
    // Both constructors: vertex numbering, the capacity estimate, the
    // neighbour loop and the weights. Source supplies the neighbour lists.
    template <class Source>
    void Build(std::vector<CORVAPt>& points, Source& source, bool taggedOnly, bool quiet);

    std::vector<CORVAPt*> m_vVertices;
    std::vector<CRiemannianGraphEdge> m_vEdges;
};
