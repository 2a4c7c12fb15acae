#pragma once
// Start-up installation of the edge-node A* search (CORVACalcAStarEC) as the
// mesh library's edge path finder, on which the curve projection falls back
// when no plane section joins two foot points. Each projection asks for a
// new finder, so no node set outlives the mesh it was placed on.

namespace orvena::analysis {

void RegisterEdgePathFinder();

// Start-up installation of the vertex A* search (CORVACalcAStar) as the mesh
// library's vertex path finder, which the clip routines join curve points with.
void RegisterVertexPathFinder();

}   // namespace orvena::analysis
