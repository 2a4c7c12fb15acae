#pragma once
// Helpers the grid mesher tests share: the mesh volume, the thread count
// override and the solids every mesher must reproduce.

#include <cmath>
#include <cstddef>
#include <vector>

#include "core/CORVAPt.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "support/MeshShapes.h"
#include "volume/VoxelShapes.h"

namespace orvena::test {

// The mesh loops run on `threads` threads while it lives.
class ThreadOverride {
public:
    explicit ThreadOverride(int threads) { orvena::objects::SetMeshLoopThreadOverride(threads); }
    ~ThreadOverride() { orvena::objects::SetMeshLoopThreadOverride(0); }
    ThreadOverride(const ThreadOverride&) = delete;
    ThreadOverride& operator=(const ThreadOverride&) = delete;
};

// A solid with the cell to grid it at and its exact volume.
struct SolidFixture {
    const char* name;
    ImplicitSolid solid;
    float cell;
    double volume;
};

// A sphere, two overlapping spheres and a turned box with rounded edges.
inline std::vector<SolidFixture> SolidFixtures()
{
    constexpr double pi = 3.14159265358979323846;
    const double r = 3.0, r2 = 2.5;
    const auto a = SphereSolid({0.3, 0.1, 0.2}, r);
    const auto b = SphereSolid({3.4, 1.1, 0.7}, r2);
    // Union volume of the two spheres: both minus the lens.
    const double d = std::sqrt(3.1 * 3.1 + 1.0 + 0.25);
    const double lens = pi * (r + r2 - d) * (r + r2 - d) *
                        (d * d + 2 * d * r2 - 3 * r2 * r2 + 2 * d * r - 3 * r * r + 6 * r * r2) / (12 * d);
    return {
        {"sphere", a, 0.25f, 4.0 / 3.0 * pi * r * r * r},
        {"two spheres", UnionSolid(a, b), 0.25f, 4.0 / 3.0 * pi * (r * r * r + r2 * r2 * r2) - lens},
        {"turned box", BoxSolid({0.13, -0.21, 0.37}, {2.0, 1.3, 1.1}, 0.4), 0.2f, 8 * 2.0 * 1.3 * 1.1},
    };
}

}   // namespace orvena::test
