// Cylinder sampling (CORVASmoother::ClusterCloudPoints) of a 2,000,000-point
// scan-like cloud: a wavy sheet 0.05 mm apart with noise, unit normals and
// tag 1000, cylinder radius 0.1 mm, half-length 0.15 mm, minimum normal dot
// 0.5 (60 degrees), with a fresh cloud (the average point distance and the
// cloud grid built by the call) and with both cached. The peer is CGAL's
// grid_simplify_point_set with a cell size of the same 0.1 mm on the same
// points, in the same run.
//
// First the fingerprint of the output points (positions, normals and tags,
// bit for bit) on 16 threads and on 1, then rounds (--rounds R, 3 without
// it) of ours (fresh, then cached) and CGAL alternated, each round's times,
// output points and ratio of our fresh-cloud time to CGAL's printed; last
// the process's peak memory, the median ratio (goal <= 1.0) and the load.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "mesh/resolution/CORVASmoother.h"
#include "objects/CObjPtCloud.h"
#include "objects/MeshObjectUtils.h"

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

// FNV-1a over the bits of the output points' coordinates, normals and tags.
uint64_t Fingerprint(const CObjPtCloud& cloud)
{
    uint64_t h = 1469598103934665603ull;
    const auto add = [&h](const void* data, size_t bytes) {
        const auto* b = static_cast<const unsigned char*>(data);
        for (size_t k = 0; k < bytes; ++k) {
            h ^= b[k];
            h *= 1099511628211ull;
        }
    };
    for (const CORVAPt& p : cloud.m_vPoints) {
        const float v[6] = {p.x, p.y, p.z, p.nx, p.ny, p.nz};
        add(v, sizeof v);
        add(&p.tag, sizeof p.tag);
    }
    return h;
}

// One clustering of the sheet; a fresh cloud drops the cached distance and
// grids first.
Timed Ours(CObjPtCloud& sheet, bool fresh, uint64_t* print = nullptr)
{
    if (fresh) {
        sheet.DeleteSearchGrids();
        sheet.m_fAvgPointDistance = -1.0f;
    }
    CObjPtCloud out;
    const Clock::time_point start = Clock::now();
    CORVASmoother().ClusterCloudPoints(sheet, kRadius, kHalfLength, kMinNormalDot, out);
    const Timed t{Seconds(start), static_cast<size_t>(out.GetNumPoints())};
    if (print)
        *print = Fingerprint(out);
    return t;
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
    const double loadBefore = orvena::bench::LoadAverage();
    CObjPtCloud sheet = ScanSheet();
    std::printf("input: %d points, %.3f mm apart\n", sheet.GetNumPoints(), static_cast<double>(kSpacing));

    uint64_t print16 = 0, print1 = 0;
    orvena::objects::SetMeshLoopThreadOverride(16);
    const Timed ours16 = Ours(sheet, true, &print16);
    orvena::objects::SetMeshLoopThreadOverride(1);
    const Timed ours1 = Ours(sheet, true, &print1);
    orvena::objects::SetMeshLoopThreadOverride(0);
    std::printf("ClusterCloudPoints, fresh cloud: %.3f s on 16 threads (%zu points), %.3f s on 1 (%zu points)\n",
                ours16.seconds, ours16.points, ours1.seconds, ours1.points);
    std::printf("fingerprint: %016llx on 16 threads, %016llx on 1 (%s)\n", static_cast<unsigned long long>(print16),
                static_cast<unsigned long long>(print1), print16 == print1 ? "identical" : "DIFFERENT");
    std::printf("peak memory after ours: %.0f MB\n", orvena::bench::PeakMb());

#ifdef ORVENA_HAVE_CGAL
    std::vector<Point3> source;
    source.reserve(sheet.m_vPoints.size());
    for (const CORVAPt& p : sheet.m_vPoints)
        source.emplace_back(p.x, p.y, p.z);
    std::vector<double> ratios, cachedRatios;
    for (int round = 1; round <= options.rounds; ++round) {
        uint64_t print = 0;
        const Timed fresh = Ours(sheet, true, &print);
        const Timed cached = Ours(sheet, false);
        std::vector<Point3> points = source;
        const Clock::time_point start = Clock::now();
        points.erase(CGAL::grid_simplify_point_set(points, static_cast<double>(kRadius)), points.end());
        const Timed cgal{Seconds(start), points.size()};
        ratios.push_back(fresh.seconds / cgal.seconds);
        cachedRatios.push_back(cached.seconds / cgal.seconds);
        std::printf(
            "round %d: ours fresh %.3f s (%zu points, fingerprint %s), cached %.3f s; CGAL "
            "grid_simplify_point_set, cell 0.1 mm %.3f s (%zu points); ratio %.2f, cached %.2f\n",
            round, fresh.seconds, fresh.points, print == print16 ? "same" : "DIFFERENT", cached.seconds, cgal.seconds,
            cgal.points, ratios.back(), cachedRatios.back());
    }
    std::printf("peak memory after both: %.0f MB\n", orvena::bench::PeakMb());
    const double median = orvena::bench::Median(ratios);
    std::printf("ours (fresh cloud) / CGAL, median of %d rounds: %.2f (goal <= 1.0: %s); cached / CGAL: %.2f\n",
                options.rounds, median, median <= 1.0 ? "met" : "MISSED", orvena::bench::Median(cachedRatios));
#else
    std::printf("CGAL not found: no peer\n");
#endif
    const double loadAfter = orvena::bench::LoadAverage();
    std::printf("load average: %.2f before, %.2f after%s\n", loadBefore, loadAfter,
                loadAfter >= 4.0 ? " (machine under load: the verdict does not count)" : "");
    return 0;
}
