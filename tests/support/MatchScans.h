#pragma once
// Clouds for the multi-cloud matcher's tests and benchmark. A bumpy patch:
// a grid over a surface with enough relief to fix all six motions.
// Overlapping partial scans of the synthetic jaw (SyntheticJaw.h): the arch is cut into `scans`
// sectors round its centre, one after another along the arch, each widened
// by `overlap` of a sector's width on both sides. Neighbouring scans take
// alternate vertices, so that no point of one scan is a point of the next.
// Each scan can be displaced by a known small rigid motion about its
// centroid (Perturbation); the first scan is the reference.
//
// Needs only the objects library, so the benchmarks compile it too.

#include <array>
#include <cstdint>
#include <vector>

#include "objects/CObjTriMesh.h"

namespace orvena::test {

using ScanPoints = std::vector<std::array<float, 3>>;

// 51 x 51 points, spacing 0.2, of z = 0.8 sin(0.6 x) cos(0.45 y) +
// 0.05 (x - y) over [x0, x0 + 10] x [y0, y0 + 10], the grid shifted by
// (dx, dy).
ScanPoints MakeBumpyPatch(float x0, float y0, float dx, float dy);

// The scans of the jaw's vertices, in order along the arch.
std::vector<ScanPoints> MakeJawPartialScans(const CObjTriMesh& jaw, int scans, float overlap);

// A rigid motion p -> R (p - c) + c + t, R a rotation by `angle` radians
// about `axis` (unit length).
struct Perturbation {
    std::array<float, 3> axis{0.0f, 0.0f, 1.0f};
    float angle = 0.0f;
    std::array<float, 3> centre{0.0f, 0.0f, 0.0f};
    std::array<float, 3> translation{0.0f, 0.0f, 0.0f};

    std::array<float, 3> Apply(const std::array<float, 3>& p) const;
};

// Motions of up to `maxAngle` radians and `maxShift` per axis for scans 1 ...
// count - 1 about their centroids (scan 0 keeps the identity); the same seed
// gives the same motions.
std::vector<Perturbation> MakePerturbations(const std::vector<ScanPoints>& scans, float maxAngle, float maxShift,
                                            uint32_t seed);

// The root mean square distance between two lists of points of one length.
double RmsDistance(const ScanPoints& a, const ScanPoints& b);

}   // namespace orvena::test
