// Stitching a dome and its offset skin with the straight band, as the tray
// core joins the spacer surface and its offset: two surfaces of about 150,000
// triangles each whose rims have 2,000 points. Goal: one stitch in at most
// 0.5 s. No packaged library offers this join, so the goal is absolute.
//
// Each round stitches fresh copies made before the clock starts (without
// adjacency, as the surfaces reach the stitcher). Best of a few rounds; the
// shell's size, the time per round and peak memory are printed, the ratio
// best time / goal last.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "mesh/repair/CORVAStitchMeshes.h"
#include "objects/CObjTriMesh.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::PeakMb;
using orvena::bench::Seconds;

constexpr int kRounds = 5;
constexpr int kRimPoints = 2000;
constexpr int kRings = 38;   // 2 · 2000 · 38 triangles, about 150,000
constexpr float kRadius = 20.0f;
constexpr float kOffset = 1.0f;
constexpr double kGoalSeconds = 0.5;

// An open dome of kRings rings of kRimPoints vertices from the rim (z = 0)
// towards the top, closed at the top by a fan; normals face outwards.
CObjTriMesh Dome(float radius)
{
    constexpr double Pi = 3.14159265358979323846;
    CObjTriMesh mesh;
    for (int r = 0; r < kRings; ++r) {
        const double polar = 0.5 * Pi * r / kRings;   // from the rim up
        for (int s = 0; s < kRimPoints; ++s) {
            const double a = 2.0 * Pi * s / kRimPoints;
            CORVAPt p;
            p.x = static_cast<float>(radius * std::cos(polar) * std::cos(a));
            p.y = static_cast<float>(radius * std::cos(polar) * std::sin(a));
            p.z = static_cast<float>(radius * std::sin(polar));
            mesh.AddVertex(p);
        }
    }
    CORVAPt top;
    top.z = radius;
    mesh.AddVertex(top);
    const int topIndex = kRings * kRimPoints;
    for (int r = 0; r + 1 < kRings; ++r)
        for (int s = 0; s < kRimPoints; ++s) {
            const int a = r * kRimPoints + s, b = r * kRimPoints + (s + 1) % kRimPoints;
            mesh.m_vTriangles.emplace_back(a, b, b + kRimPoints);
            mesh.m_vTriangles.emplace_back(a, b + kRimPoints, a + kRimPoints);
        }
    for (int s = 0; s < kRimPoints; ++s)
        mesh.m_vTriangles.emplace_back((kRings - 1) * kRimPoints + s, (kRings - 1) * kRimPoints + (s + 1) % kRimPoints,
                                       topIndex);
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

}   // namespace

int main()
{
    const CObjTriMesh inner = Dome(kRadius);
    const CObjTriMesh outer = Dome(kRadius + kOffset);
    std::printf("Surfaces: %d and %d triangles, rims of %d points\n", inner.GetNumTriangles(), outer.GetNumTriangles(),
                kRimPoints);

    double best = 1e30;
    int points = 0, triangles = 0;
    for (int round = 0; round < kRounds; ++round) {
        CObjTriMesh first = inner, second = outer, out;
        CORVAStitchMeshes stitcher;
        ScopedLoggingOff quiet(stitcher.m_pMonitor);
        const Clock::time_point start = Clock::now();
        const int result = stitcher.Stitch(first, second, out, 0, 0.0f, CORVAStitchMeshes::TypeStraight);
        const double seconds = Seconds(start);
        if (result != 0) {
            std::printf("Stitch failed in round %d\n", round);
            return 1;
        }
        best = std::min(best, seconds);
        points = out.GetNumPoints();
        triangles = out.GetNumTriangles();
    }
    std::printf("Shell: %d points, %d triangles\n", points, triangles);
    std::printf("Stitch type 1: best %.3f s (%.0f k triangles/s)\n", best,
                (inner.GetNumTriangles() + outer.GetNumTriangles()) / best / 1000.0);
    std::printf("Peak memory: %.1f MB\n", PeakMb());
    std::printf("Ratio best time / goal %.2f s: %.2f\n", kGoalSeconds, best / kGoalSeconds);
    return 0;
}
