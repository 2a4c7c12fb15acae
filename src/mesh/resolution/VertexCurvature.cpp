/*
 * Keeps a single process-wide function object that one function swaps and the other runs, passing
 * on the result only after checking the number of values.
 */
#include "mesh/resolution/VertexCurvature.h"

#include <utility>

#include "objects/CObjTriMesh.h"

namespace orvena::mesh {

namespace {

VertexCurvatureFunction& Installed()
{
    // Built on first use, so installing from another file's static initialiser works in whatever
    // order those run.
    static VertexCurvatureFunction function;
    return function;
}

}   // namespace

VertexCurvatureFunction SetVertexCurvatureFunction(VertexCurvatureFunction function)
{
    VertexCurvatureFunction previous = std::move(Installed());
    Installed() = std::move(function);
    return previous;
}

int ComputeVertexCurvatures(CObjTriMesh& mesh, std::vector<float>& values, float upperClamp, float radius)
{
    values.clear();
    const VertexCurvatureFunction& function = Installed();
    if (!function)
        return -1;
    const int result = function(mesh, values, upperClamp, radius);
    if (result < 0)
        return result;
    if (values.size() != mesh.m_vPoints.size()) {
        values.clear();
        return -1;
    }
    return result;
}

}   // namespace orvena::mesh
