#pragma once
// Clouds of the noise reduction tests: a scanned sphere with radial noise, a
// second layer lying over the first, and stray points off the surface.

#include <cmath>
#include <cstdint>

#include "objects/CObjPtCloud.h"
#include "support/PointSets.h"

namespace orvena::test {

// n points spread evenly over the sphere of the radius about the origin
// (golden-angle spiral), unit outward normals, tag 1000, radial noise up to
// ±noise.
inline void AddSpherePoints(CObjPtCloud& cloud, int n, float radius, float noise, uint32_t seed)
{
    SeededRandom rnd(seed);
    const double golden = 3.14159265358979 * (3.0 - std::sqrt(5.0));
    for (int i = 0; i < n; ++i) {
        const double z = 1.0 - (2.0 * i + 1.0) / n;
        const double r = std::sqrt(1.0 - z * z);
        const double a = golden * i;
        const float d[3] = {static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)),
                            static_cast<float>(z)};
        const float rr = radius + rnd.Uniform(-noise, noise);
        cloud.AddPoint(MakePt(rr * d[0], rr * d[1], rr * d[2], d[0], d[1], d[2], 1000));
    }
}

struct ScanSphere {
    static constexpr float Radius = 2.0f;
    // The second layer lies this far outside the first.
    static constexpr float LayerGap = 0.04f;
    static constexpr int LayerPoints = 6000;
    static constexpr int StrayPoints = 40;
    // Stray points lie at least this far off both layers.
    static constexpr float StrayOffset = 1.0f;
};

// The scan: two noisy layers of ScanSphere::LayerPoints points each (the
// second LayerGap outside, its points a little aside), then the stray
// points between 1.0 and 1.5 mm outside the second layer.
inline CObjPtCloud MakeScanSphere()
{
    CObjPtCloud cloud;
    AddSpherePoints(cloud, ScanSphere::LayerPoints, ScanSphere::Radius, 0.004f, 1u);
    CObjPtCloud outer;
    AddSpherePoints(outer, ScanSphere::LayerPoints, ScanSphere::Radius + ScanSphere::LayerGap, 0.004f, 2u);
    SeededRandom rnd(3u);
    for (CORVAPt& p : outer.m_vPoints) {
        p.x += rnd.Uniform(-0.01f, 0.01f);
        p.y += rnd.Uniform(-0.01f, 0.01f);
        cloud.AddPoint(p);
    }
    CObjPtCloud strays;
    AddSpherePoints(strays, ScanSphere::StrayPoints, 1.0f, 0.0f, 4u);
    for (CORVAPt& p : strays.m_vPoints) {
        const float r = ScanSphere::Radius + ScanSphere::LayerGap + ScanSphere::StrayOffset + rnd.Uniform(0.0f, 0.5f);
        p.x *= r;
        p.y *= r;
        p.z *= r;
        cloud.AddPoint(p);
    }
    cloud.ComputeBoundingBox();
    return cloud;
}

inline float RadiusOf(const CORVAPt& p) { return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z); }

}   // namespace orvena::test
