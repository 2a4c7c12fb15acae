/*
 * Finds an edge's twin through the corner both triangles share, and collects the codes around a
 * vertex by hopping through a table of twins.
 */
#include "mesh/resolution/EdgeCodes.h"

#include "objects/CORVAMeshEdges.h"
#include "objects/CObjTriMesh.h"

namespace orvena::mesh {

int32_t ComputeTwinCode(const CObjTriMesh& mesh, int32_t code)
{
    const int32_t t = code / 3, k = code % 3;
    const int32_t n = mesh.GetMeshEdges()->GetNeighbourIndex(t, k);
    if (n < 0)
        return -1;
    const CORVAMeshTri& N = mesh.m_vTriangles[n];
    const int32_t v = mesh.m_vTriangles[t].Corner(k);
    // The twin runs the other way, so it ends at v: if v is corner 1 of N, the edge is 0, from
    // corner 0 to 1.
    const int s = (v == N.i0) ? 2 : (v == N.i1 ? 0 : 1);
    return 3 * n + s;
}

void GatherVertexFan(const std::vector<int32_t>& twins, int32_t code, std::vector<int32_t>& fan)
{
    fan.push_back(code);
    int32_t current = code;
    for (int i = 0; i < 100; ++i) {
        const int32_t t = twins[current];
        if (t == -1)
            break;
        if (t == code)
            return;
        fan.push_back(t);
        current = StepEdgeCode(t, 0);
        if (current == code)
            return;
        fan.push_back(current);
    }
    // Here `current` ends at the vertex instead of starting there, which turns the walk the other
    // way round.
    current = StepEdgeCode(code, 1);
    fan.push_back(current);
    for (int i = 0; i < 100; ++i) {
        const int32_t t = twins[current];
        if (t == -1)
            return;
        fan.push_back(t);
        current = StepEdgeCode(t, 1);
        fan.push_back(current);
    }
}

}   // namespace orvena::mesh
