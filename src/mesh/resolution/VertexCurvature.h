#pragma once
// The per-vertex curvature estimate that the smoother's high-curvature pass
// asks for. The estimator lives in a library above the mesh library, so it
// is installed here at start-up as a function object instead of being
// called directly; with none installed the callers report failure.
//
// Contract of the function (mesh, out values, upper clamp, radius): one
// signed curvature per vertex of the mesh in `values` (resized by the
// function), 0 where it cannot be determined; a negative clamp means none; a
// negative radius takes each vertex's one-ring as its neighbourhood. Returns
// 0 on success, a negative value on failure.

#include <functional>
#include <vector>

class CObjTriMesh;

namespace orvena::mesh {

using VertexCurvatureFunction = std::function<int(CObjTriMesh&, std::vector<float>&, float, float)>;

// Installs the estimator (an empty function removes it) and returns the one
// installed before. Install at start-up, before any thread asks for it.
VertexCurvatureFunction SetVertexCurvatureFunction(VertexCurvatureFunction function);

// Runs the installed estimator: its result, or -1 (values emptied) when none
// is installed or it does not give one value per vertex.
int ComputeVertexCurvatures(CObjTriMesh& mesh, std::vector<float>& values, float upperClamp, float radius);

}   // namespace orvena::mesh
