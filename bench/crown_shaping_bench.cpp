// The crown shape builder on the analytic crown of the tests
// (tests/restorations/crownbridge/CTovak_ShapingFixtures) at about 100 k and
// 300 k triangles, x = 0.2 mm:
//
// - BuildShapeFromPole without a border curve: rings, meridians and time
//   (goal: under 0.5 s at 100 k);
// - one WalkAlongSection from the pole to the margin against CGAL's
//   Polygon_mesh_slicer on the same plane, its tree built once beforehand
//   (goal: at most 0.1 of its time);
// - MarkSelfIntersections on a ring of 300 points, in microseconds.
//
// Ours and the peer alternate in one process (A B A B ...); medians, the
// ratio of medians, and the load average last. Takes an optional round
// count (default 5).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/crownbridge/CTovak_Shaping.h"
#include "restorations/crownbridge/CTovak_ShapingFixtures.h"

#ifdef ORVENA_HAVE_CGAL
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_slicer.h>
#include <CGAL/Surface_mesh.h>

#include "CgalSupport.h"
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Median;
using orvena::bench::Seconds;

constexpr float kMaxDistance = 0.2f;
constexpr double kBuildGoal = 0.5;
constexpr double kWalkGoal = 0.1;
// Walks and slices per timed sample: one of either takes microseconds.
constexpr int kWalkRepeats = 200;
constexpr int kSliceRepeats = 20;
constexpr int kRingRepeats = 50;

// Cells of the disc grid for about the given triangle count (2 pi cells^2).
int CellsFor(int triangles) { return static_cast<int>(std::lround(std::sqrt(triangles / (2.0 * M_PI)))); }

void BenchBuild(int triangles, int rounds)
{
    std::unique_ptr<CObjTriMesh> mesh = orvena::test::MakeRaggedCrownMesh(CellsFor(triangles));
    std::vector<double> times;
    int rings = 0, meridians = 0;
    for (int r = 0; r < rounds; ++r) {
        const ScopedLoggingOff quiet(GetMonitor());
        CTovak_Shaping shaping;
        CObjPtCloud none, shape;
        const auto t0 = Clock::now();
        const int result = shaping.BuildShapeFromPole(mesh.get(), none, 0, shape, kMaxDistance);
        times.push_back(Seconds(t0));
        if (result != 0) {
            std::printf("BuildShapeFromPole failed at %d triangles\n", mesh->GetNumTriangles());
            return;
        }
        meridians = shape.m_nScanGridSize & 0xFFFF;
        rings = static_cast<int>(static_cast<uint32_t>(shape.m_nScanGridSize) >> 16);
    }
    std::printf("BuildShapeFromPole, %d triangles: %d rings x %d meridians, median %.4f s%s\n", mesh->GetNumTriangles(),
                rings, meridians, Median(times),
                triangles <= 100000 ? (Median(times) < kBuildGoal ? " (goal < 0.5 s: met)" : " (goal < 0.5 s: missed)")
                                    : "");
}

// The pole of the crown and a plane through it along a meridian.
struct WalkCase {
    CORVAPt start;
    float q[3];
};

WalkCase MakeWalkCase(CObjTriMesh& mesh)
{
    CTovak_Shaping shaping;
    float p[3];
    shaping.GetTopCentre(&mesh, p);
    int triangle = -1;
    shaping.FindPole(&mesh, p, kMaxDistance, nullptr, triangle);
    WalkCase c;
    c.start = CORVAPt::At(p, triangle);
    const CORVAMeshTri& t = mesh.m_vTriangles[static_cast<size_t>(triangle)];
    c.start.nx = t.nx;
    c.start.ny = t.ny;
    c.start.nz = t.nz;
    // A plane holding the normal: its normal is perpendicular to it.
    const float n[3] = {t.nx, t.ny, t.nz};
    const float e[3] = {0.3f, 1.0f, 0.1f};
    c.q[0] = n[1] * e[2] - n[2] * e[1];
    c.q[1] = n[2] * e[0] - n[0] * e[2];
    c.q[2] = n[0] * e[1] - n[1] * e[0];
    return c;
}

double BenchWalk(int triangles, int rounds)
{
    std::unique_ptr<CObjTriMesh> mesh = orvena::test::MakeRaggedCrownMesh(CellsFor(triangles));
    const WalkCase c = MakeWalkCase(*mesh);
    CTovak_Shaping shaping;
    shaping.m_nWalkLimit = 100000;
    CORVAPt out;
    const int result = shaping.WalkAlongSection(mesh.get(), c.start, c.q, 1000.0f, out);
    const float walked = std::sqrt((out.x - c.start.x) * (out.x - c.start.x) +
                                   (out.y - c.start.y) * (out.y - c.start.y) +
                                   (out.z - c.start.z) * (out.z - c.start.z));
    std::vector<double> ours, peer;
#ifdef ORVENA_HAVE_CGAL
    using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
    using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;
    const SurfaceMesh sm = orvena::bench::ToSurfaceMesh<SurfaceMesh>(*mesh);
    CGAL::Polygon_mesh_slicer<SurfaceMesh, Kernel> slicer(sm);
    const Kernel::Plane_3 plane(Kernel::Point_3(c.start.x, c.start.y, c.start.z),
                                Kernel::Vector_3(c.q[0], c.q[1], c.q[2]));
    size_t pieces = 0;
    {
        std::vector<std::vector<Kernel::Point_3>> polylines;
        slicer(plane, std::back_inserter(polylines));   // builds the tree
        pieces = polylines.size();
    }
#endif
    for (int r = 0; r < rounds; ++r) {
        auto t0 = Clock::now();
        for (int k = 0; k < kWalkRepeats; ++k)
            shaping.WalkAlongSection(mesh.get(), c.start, c.q, 1000.0f, out);
        ours.push_back(Seconds(t0) / kWalkRepeats);
#ifdef ORVENA_HAVE_CGAL
        t0 = Clock::now();
        for (int k = 0; k < kSliceRepeats; ++k) {
            std::vector<std::vector<Kernel::Point_3>> polylines;
            slicer(plane, std::back_inserter(polylines));
        }
        peer.push_back(Seconds(t0) / kSliceRepeats);
#endif
    }
    std::printf("WalkAlongSection, %d triangles: result %d after %.2f mm, median %.1f us\n", mesh->GetNumTriangles(),
                result, static_cast<double>(walked), 1e6 * Median(ours));
    if (peer.empty())
        return 0.0;
#ifdef ORVENA_HAVE_CGAL
    std::printf("CGAL Polygon_mesh_slicer, same plane, tree built: %zu pieces, median %.1f us\n", pieces,
                1e6 * Median(peer));
#endif
    return Median(ours) / Median(peer);
}

void BenchSelfIntersections(int rounds)
{
    CObjTriMesh none;
    CTovak_Shaping::CRing ring(300, &none);
    for (int i = 0; i < 300; ++i) {
        // A figure eight (lemniscate of Bernoulli): one crossing at 90
        // degrees, half of the ring flagged.
        const double t = 2.0 * M_PI * (i + 0.5) / 300.0;
        const double d = 1.0 + std::sin(t) * std::sin(t);
        ring.Point(i).x = static_cast<float>(5.0 * std::cos(t) / d);
        ring.Point(i).y = static_cast<float>(5.0 * std::sin(t) * std::cos(t) / d);
        ring.Point(i).nz = 1.0f;
    }
    std::vector<double> times;
    int flagged = 0;
    for (int r = 0; r < rounds; ++r) {
        const ScopedLoggingOff quiet(GetMonitor());
        const auto t0 = Clock::now();
        for (int k = 0; k < kRingRepeats; ++k) {
            CTovak_Shaping::CRing copy(ring);
            flagged = copy.MarkSelfIntersections();
        }
        times.push_back(Seconds(t0) / kRingRepeats);
    }
    std::printf("MarkSelfIntersections, 300 points: %d flagged, median %.1f us\n", flagged, 1e6 * Median(times));
}

}   // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    orvena::bench::PrintLoad("at start");
    BenchBuild(100000, rounds);
    BenchBuild(300000, rounds);
    const double ratio100 = BenchWalk(100000, rounds);
    const double ratio300 = BenchWalk(300000, rounds);
    BenchSelfIntersections(rounds);
    if (ratio100 > 0.0)
        std::printf("\nWalk / CGAL slicer: %.3f at 100 k, %.3f at 300 k (goal <= %.1f)\n", ratio100, ratio300,
                    kWalkGoal);
    std::printf("load average %.2f\n", orvena::bench::LoadAverage());
    return 0;
}
