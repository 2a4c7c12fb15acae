#pragma once
// Clouds for the meshing pipeline and command tests: points spread evenly
// over a sphere (a golden-angle spiral), optionally with outward normals and
// a seeded radial noise, and a point alone.

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "objects/CObjPtCloud.h"
#include "support/PointSets.h"

namespace orvena::test {

// n points on the sphere of the given radius about centre; with noise each
// point moves along its radius by a seeded uniform amount in [-noise, noise].
inline CObjPtCloud SphereSamples(int n, float radius, bool normals = false, float noise = 0.0f,
                                 std::array<float, 3> centre = {0, 0, 0}, uint32_t seed = 7u)
{
    CObjPtCloud cloud;
    SeededRandom random(seed);
    const double golden = std::numbers::pi * (3.0 - std::sqrt(5.0));
    for (int i = 0; i < n; ++i) {
        const double z = 1.0 - 2.0 * (i + 0.5) / n;
        const double r = std::sqrt(1.0 - z * z);
        const double phi = golden * i;
        const float x = static_cast<float>(r * std::cos(phi)), y = static_cast<float>(r * std::sin(phi));
        const float zf = static_cast<float>(z);
        const float rho = radius + (noise > 0.0f ? random.Uniform(-noise, noise) : 0.0f);
        cloud.AddPoint(normals ? MakePt(centre[0] + rho * x, centre[1] + rho * y, centre[2] + rho * zf, x, y, zf)
                               : MakePt(centre[0] + rho * x, centre[1] + rho * y, centre[2] + rho * zf));
    }
    cloud.m_bHasNormals = normals ? 1 : 0;
    cloud.ComputeBoundingBox();
    return cloud;
}

inline CObjPtCloud LonelyPoint()
{
    CObjPtCloud cloud;
    cloud.AddPoint(MakePt(0.0f, 0.0f, 0.0f));
    cloud.ComputeBoundingBox();
    return cloud;
}

}   // namespace orvena::test
