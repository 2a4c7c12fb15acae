#pragma once
// Edge codes and twin tables shared by the refiner and the edge collapser.
//
// Edge k of triangle t has the code 3·t + k and runs from corner k to corner
// (k + 1) mod 3. A twin table holds, per code, the code of the same edge seen
// from the triangle on its other side (running the other way), or -1 at a
// border.

#include <cstdint>
#include <vector>

class CObjTriMesh;

namespace orvena::mesh {

// The next code within the triangle, or the previous one when `previous` is 1.
inline int32_t StepEdgeCode(int32_t code, int previous)
{
    const int32_t t = code / 3, k = code % 3;
    return 3 * t + (previous == 1 ? (k + 2) % 3 : (k + 1) % 3);
}

// Twin of `code` from the mesh's adjacency tables (which must exist); -1
// where the edge has no neighbour.
int32_t ComputeTwinCode(const CObjTriMesh& mesh, int32_t code);

// Appends to `fan` the codes that start or end at the start vertex of `code`,
// walking the twin table: first across twins and forward steps until the walk
// returns to `code`, meets a border or has made 100 steps; in the two last
// cases backwards from the previous code, again at most 100 steps.
void GatherVertexFan(const std::vector<int32_t>& twins, int32_t code, std::vector<int32_t>& fan);

}   // namespace orvena::mesh
