#pragma once
// The path finder over points on mesh edges that the curve projection falls
// back on when no plane section joins two foot points. It lives in a library
// above the mesh library, so a factory is installed here at start-up; with
// none installed the projection leaves such a gap open and logs it.
//
// Contract of a finder: Initialize once for one mesh (nodesPerEdge points on
// every edge; verbose logs and times the steps), then pairs of FindPath and
// ResetSearch. FindPath appends to curve the from point, the edge points in
// order from the from point towards the to point (tags = edge identifiers
// 3 · triangle + slot) and the to point; 0 when found, -1 (curve unchanged)
// when the triangles are not connected or an index is invalid. A finder
// belongs to one mesh: a new mesh, or a changed one, needs a new finder.

#include <functional>
#include <memory>

class CObjPtCloud;
class CObjTriMesh;

namespace orvena::mesh {

class IEdgePathFinder {
public:
    virtual ~IEdgePathFinder() = default;
    virtual void Initialize(CObjTriMesh& mesh, int nodesPerEdge, bool verbose) = 0;
    virtual int FindPath(int fromTriangle, const float* fromPoint, int toTriangle, const float* toPoint,
                         CObjPtCloud& curve) = 0;
    virtual void ResetSearch() = 0;
};

using EdgePathFinderFactory = std::function<std::unique_ptr<IEdgePathFinder>()>;

// Installs the factory (an empty one removes it) and returns the one
// installed before. Install at start-up, before any projection runs.
EdgePathFinderFactory SetEdgePathFinderFactory(EdgePathFinderFactory factory);

// A new, unprepared finder from the installed factory; null when none is
// installed.
std::unique_ptr<IEdgePathFinder> CreateEdgePathFinder();

// The shortest-path search over mesh vertices that the clip and handle
// routines join curve points with, installed the same way.
//
// Contract of a finder: Initialize once for one mesh (costType 0 gives every
// vertex the cost 0; the mesh's adjacency is built when missing; verbose logs
// and times the step), optionally SelectCurvatureSign on a triangle, then
// pairs of FindPath and ResetSearch. FindPath appends to curve the from
// point, the mesh vertices in order from the from point towards the to point
// (tags = vertex indices) and the to point; 0 when found, -1 (curve
// unchanged) when the triangles are not connected. Triangle indices must be
// valid. A finder belongs to one unchanged mesh.
class IVertexPathFinder {
public:
    virtual ~IVertexPathFinder() = default;
    virtual void Initialize(CObjTriMesh& mesh, int costType, bool verbose) = 0;
    virtual void SelectCurvatureSign(int triangle) = 0;
    virtual int FindPath(int fromTriangle, const float* fromPoint, int toTriangle, const float* toPoint,
                         CObjPtCloud& curve, bool useCost) = 0;
    virtual void ResetSearch() = 0;
};

using VertexPathFinderFactory = std::function<std::unique_ptr<IVertexPathFinder>()>;

// Installs the factory (an empty one removes it) and returns the one
// installed before. Install at start-up, before any clip runs.
VertexPathFinderFactory SetVertexPathFinderFactory(VertexPathFinderFactory factory);

// A new, unprepared finder from the installed factory; null when none is
// installed.
std::unique_ptr<IVertexPathFinder> CreateVertexPathFinder();

}   // namespace orvena::mesh
