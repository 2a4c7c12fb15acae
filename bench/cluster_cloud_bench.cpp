// Cylinder sampling (CORVASmoother::ClusterCloudPoints) of a 2,000,000-point
// scan-like cloud: a wavy sheet 0.05 mm apart with noise, unit normals and
// tag 1000, cylinder radius 0.1 mm, half-length 0.15 mm, minimum normal dot
// 0.5 (60 degrees), once with a fresh cloud (the average point distance and
// the cloud grid built by the call) and once with both cached. The peer is
// CGAL's grid_simplify_point_set with a cell size of the same 0.1 mm on the
// same points, in the same run.
//
// Prints seconds and output points of each (best of --rounds R, 3 without
// it), the process's peak memory after each side, and last the ratio of our
// fresh-cloud time to CGAL's (goal <= 1.0).

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "mesh/resolution/CORVASmoother.h"
#include "objects/CObjPtCloud.h"

#ifdef ORVENA_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/grid_simplify_point_set.h>
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr int kSide = 1415;   // 2,002,225 points
constexpr float kSpacing = 0.05f;
constexpr float kRadius = 0.1f;
constexpr float kHalfLength = 0.15f;
constexpr float kMinNormalDot = 0.5f;
constexpr int32_t kConfidence = 1000;

struct Timed {
    double seconds = 0.0;
    size_t points = 0;
};

// kSide x kSide points of z = 2·sin(x/5)·cos(y/7), jittered by ±0.005 mm,
// with unit surface normals.
CObjPtCloud ScanSheet()
{
    std::mt19937 engine(1234u);
    auto noise = [&engine]() { return static_cast<float>(engine() / 4294967296.0 - 0.5) * 0.01f; };
    CObjPtCloud cloud;
    cloud.ReservePoints(kSide * kSide);
    for (int r = 0; r < kSide; ++r)
        for (int c = 0; c < kSide; ++c) {
            CORVAPt p;
            p.x = kSpacing * static_cast<float>(c) + noise();
            p.y = kSpacing * static_cast<float>(r) + noise();
            p.z = 2.0f * std::sin(p.x / 5.0f) * std::cos(p.y / 7.0f) + noise();
            const float n[3] = {-0.4f * std::cos(p.x / 5.0f) * std::cos(p.y / 7.0f),
                                2.0f / 7.0f * std::sin(p.x / 5.0f) * std::sin(p.y / 7.0f), 1.0f};
            const float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            p.nx = n[0] / l;
            p.ny = n[1] / l;
            p.nz = n[2] / l;
            p.tag = kConfidence;
            cloud.AddPoint(p);
        }
    cloud.ComputeBoundingBox();
    cloud.m_bHasNormals = 1;
    return cloud;
}

void Print(const char* label, const Timed& t)
{
    std::printf("%-58s %8.3f s  (%zu points)\n", label, t.seconds, t.points);
}

#ifdef ORVENA_HAVE_CGAL
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point3 = Kernel::Point_3;
#endif

}   // namespace

int main(int argc, char** argv)
{
    const orvena::bench::BenchOptions options = orvena::bench::ParseBenchOptions(argc, argv);
    GetMonitor()->m_bLogging = false;
    std::printf("best of %d\n", options.rounds);
    CObjPtCloud sheet = ScanSheet();
    std::printf("input: %d points, %.3f mm apart\n", sheet.GetNumPoints(), static_cast<double>(kSpacing));

    const Timed fresh = orvena::bench::BestOf(options.rounds, [&]() {
        sheet.DeleteSearchGrids();
        sheet.m_fAvgPointDistance = -1.0f;
        CObjPtCloud out;
        const Clock::time_point start = Clock::now();
        CORVASmoother().ClusterCloudPoints(sheet, kRadius, kHalfLength, kMinNormalDot, out);
        return Timed{Seconds(start), static_cast<size_t>(out.GetNumPoints())};
    });
    Print("ClusterCloudPoints, fresh cloud", fresh);
    const Timed cached = orvena::bench::BestOf(options.rounds, [&]() {
        CObjPtCloud out;
        const Clock::time_point start = Clock::now();
        CORVASmoother().ClusterCloudPoints(sheet, kRadius, kHalfLength, kMinNormalDot, out);
        return Timed{Seconds(start), static_cast<size_t>(out.GetNumPoints())};
    });
    Print("ClusterCloudPoints, distance and grid cached", cached);
    std::printf("peak memory after ours: %.0f MB\n", orvena::bench::PeakMb());

#ifdef ORVENA_HAVE_CGAL
    std::vector<Point3> source;
    source.reserve(sheet.m_vPoints.size());
    for (const CORVAPt& p : sheet.m_vPoints)
        source.emplace_back(p.x, p.y, p.z);
    const Timed cgal = orvena::bench::BestOf(options.rounds, [&]() {
        std::vector<Point3> points = source;
        const Clock::time_point start = Clock::now();
        points.erase(CGAL::grid_simplify_point_set(points, static_cast<double>(kRadius)), points.end());
        return Timed{Seconds(start), points.size()};
    });
    Print("CGAL grid_simplify_point_set, cell 0.1 mm", cgal);
    std::printf("peak memory after CGAL: %.0f MB\n", orvena::bench::PeakMb());
    std::printf("ours (fresh cloud) / CGAL: %.2f (goal <= 1.0); cached / CGAL: %.2f\n", fresh.seconds / cgal.seconds,
                cached.seconds / cgal.seconds);
#else
    std::printf("CGAL not found: no peer\n");
#endif
    return 0;
}
