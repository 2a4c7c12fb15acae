// The scan filters on scanner-like clouds with normals (wavy sheets with
// noise, 0.05 mm apart in raster order):
// - SpaceSampleByCylinders on 1,000,000 points (radius and half-length 0.1 mm,
//   mean positions), the grid and average point distance built by the call
//   (and, for scale, with both cached);
// - MergeScansByCylinders of four overlapping 500,000-point scans (the same
//   radius and half-length);
// both on 1 thread and 16, against CGAL's grid_simplify_point_set at a cell
// size of the same 0.1 mm on the same points (goal: ours on 16 threads / CGAL
// <= 1; ours on 16 threads and CGAL alternate, A B A B, each round's ratio
// printed, the median judged, the load average printed before and after);
// - SmoothCloudHC, 3 iterations over spheres of 0.12 mm (normal dot limit
//   0.9), against CGAL's jet_smooth_point_set (parallel with TBB) over the
//   same spheres (goal <= 0.5).
// Times are the best of `--rounds R` runs (3 without it; also the number of
// alternating rounds); the last lines give the ratios with their goals.

#include <omp.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/MeshObjectUtils.h"
#include "pointcloud/CORVAScanProcessing.h"

#ifdef ORVENA_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/grid_simplify_point_set.h>
#ifdef CGAL_EIGEN3_ENABLED
#include <CGAL/jet_smooth_point_set.h>
#endif
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr float kSpacing = 0.05f;
constexpr float kRadius = 0.1f;
constexpr float kHalfLength = 0.1f;
constexpr float kSmoothRadius = 0.12f;
constexpr float kSmoothDot = 0.9f;
constexpr int kSmoothIterations = 3;
// CGAL's spherical neighbourhoods take at most this many points; it never
// binds at this radius (about 18 points).
constexpr unsigned kCgalNeighbourLimit = 64;

struct Timed {
    double seconds = 0.0;
    size_t points = 0;
    uint64_t fingerprint = 0;
};

// FNV-1a over the bits of the points' positions, normals and tags, in order:
// equal for equal outputs, whatever the thread count.
uint64_t CloudFingerprint(const CObjPtCloud& cloud)
{
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* data, size_t bytes) {
        const auto* b = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < bytes; ++i)
            h = (h ^ b[i]) * 1099511628211ull;
    };
    for (const CORVAPt& p : cloud.m_vPoints) {
        const float v[6] = {p.x, p.y, p.z, p.nx, p.ny, p.nz};
        mix(v, sizeof v);
        mix(&p.tag, sizeof p.tag);
    }
    return h;
}

// rows × columns points of z = 2·sin(x/5)·cos(y/7) from (ox, oy), jittered
// by ±0.005 mm, with unit surface normals.
CObjPtCloud ScanSheet(int rows, int columns, float ox, float oy, uint32_t seed)
{
    std::mt19937 engine(seed);
    auto noise = [&engine]() { return static_cast<float>(engine() / 4294967296.0 - 0.5) * 0.01f; };
    CObjPtCloud cloud;
    cloud.ReservePoints(rows * columns);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            CORVAPt p;
            p.x = ox + kSpacing * static_cast<float>(c) + noise();
            p.y = oy + kSpacing * static_cast<float>(r) + noise();
            p.z = 2.0f * std::sin(p.x / 5.0f) * std::cos(p.y / 7.0f) + noise();
            float n[3] = {-0.4f * std::cos(p.x / 5.0f) * std::cos(p.y / 7.0f),
                          2.0f / 7.0f * std::sin(p.x / 5.0f) * std::sin(p.y / 7.0f), 1.0f};
            const float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            p.nx = n[0] / l;
            p.ny = n[1] / l;
            p.nz = n[2] / l;
            p.tag = r * columns + c;
            cloud.AddPoint(p);
        }
    cloud.ComputeBoundingBox();
    cloud.m_bHasNormals = 1;
    return cloud;
}

void Forget(CObjPtCloud& cloud)
{
    cloud.DeleteSearchGrids();
    cloud.m_fAvgPointDistance = -1.0f;
}

#ifdef ORVENA_HAVE_CGAL
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point3 = Kernel::Point_3;

std::vector<Point3> ToCgal(const std::vector<const CObjPtCloud*>& clouds)
{
    std::vector<Point3> points;
    for (const CObjPtCloud* cloud : clouds)
        for (const CORVAPt& p : cloud->m_vPoints)
            points.emplace_back(p.x, p.y, p.z);
    return points;
}

Timed CgalGridSimplify(const std::vector<Point3>& source, double epsilon)
{
    std::vector<Point3> points = source;
    const Clock::time_point start = Clock::now();
    points.erase(CGAL::grid_simplify_point_set(points, epsilon), points.end());
    return {Seconds(start), points.size()};
}
#endif

void Print(const char* label, const Timed& t)
{
    if (t.fingerprint != 0)
        std::printf("%-52s %8.3f s  (%zu points, fingerprint %016llx)\n", label, t.seconds, t.points,
                    static_cast<unsigned long long>(t.fingerprint));
    else
        std::printf("%-52s %8.3f s  (%zu points)\n", label, t.seconds, t.points);
}

}   // namespace

int main(int argc, char** argv)
{
    const orvena::bench::BenchOptions options = orvena::bench::ParseBenchOptions(argc, argv);
    GetMonitor()->m_bLogging = false;
    CORVAScanProcessing f;
    std::printf("%d processors, best of %d\n", omp_get_num_procs(), options.rounds);
    orvena::bench::PrintLoad("before");

    CObjPtCloud sheet = ScanSheet(1000, 1000, 0.0f, 0.0f, 1234);
    // Four scans of 707 × 707 points over 35 mm squares, 6 mm apart.
    std::vector<CObjPtCloud> scans;
    scans.push_back(ScanSheet(707, 707, 0.0f, 0.0f, 11));
    scans.push_back(ScanSheet(707, 707, 6.0f, 0.0f, 12));
    scans.push_back(ScanSheet(707, 707, 0.0f, 6.0f, 13));
    scans.push_back(ScanSheet(707, 707, 6.0f, 6.0f, 14));
    std::vector<CORVAObject*> list;
    for (CObjPtCloud& s : scans)
        list.push_back(&s);
    auto sampleOnce = [&](int threads) {
        orvena::objects::SetMeshLoopThreadOverride(threads);
        Forget(sheet);
        CObjPtCloud output;
        const Clock::time_point start = Clock::now();
        f.SpaceSampleByCylinders(sheet, output, kRadius, kHalfLength, CORVAScanProcessing::kSampleMean, 0.5f);
        const double seconds = Seconds(start);
        return Timed{seconds, output.m_vPoints.size(), CloudFingerprint(output)};
    };
    auto mergeOnce = [&](int threads) {
        orvena::objects::SetMeshLoopThreadOverride(threads);
        CObjPtCloud result;
        const Clock::time_point start = Clock::now();
        f.MergeScansByCylinders(list, result, kRadius, kHalfLength);
        const double seconds = Seconds(start);
        return Timed{seconds, result.m_vPoints.size(), CloudFingerprint(result)};
    };

    const Timed sample1 = orvena::bench::BestOf(options.rounds, [&]() { return sampleOnce(1); });
    Print("SpaceSampleByCylinders 1,000,000, 1 thread", sample1);
    // The same with the average point distance and the grid already cached
    // (a scan that an earlier filter stage has searched).
    const int threadCounts[2] = {1, 16};
    Timed cached[2];
    for (int k = 0; k < 2; ++k) {
        orvena::objects::SetMeshLoopThreadOverride(threadCounts[k]);
        cached[k] = orvena::bench::BestOf(options.rounds, [&]() {
            CObjPtCloud output;
            const Clock::time_point start = Clock::now();
            f.SpaceSampleByCylinders(sheet, output, kRadius, kHalfLength, CORVAScanProcessing::kSampleMean, 0.5f);
            const double seconds = Seconds(start);
            return Timed{seconds, output.m_vPoints.size(), CloudFingerprint(output)};
        });
    }
    Print("  grid cached, 1 thread", cached[0]);
    Print("  grid cached, 16 threads", cached[1]);
    const Timed merge1 = orvena::bench::BestOf(options.rounds, [&]() { return mergeOnce(1); });
    Print("MergeScansByCylinders 4 x 499,849, 1 thread", merge1);

    CObjPtCloud noisy = ScanSheet(1000, 1000, 0.0f, 0.0f, 99);
    Timed smooth[2];
    for (int k = 0; k < 2; ++k) {
        orvena::objects::SetMeshLoopThreadOverride(threadCounts[k]);
        smooth[k] = orvena::bench::BestOf(options.rounds, [&]() {
            Forget(noisy);
            CObjPtCloud output;
            const Clock::time_point start = Clock::now();
            f.SmoothCloudHC(noisy, kSmoothRadius, kSmoothIterations, -1.0f, kSmoothDot, output);
            return Timed{Seconds(start), output.m_vPoints.size()};
        });
    }
    orvena::objects::SetMeshLoopThreadOverride(0);
    Print("SmoothCloudHC 1,000,000, 3 iterations, 1 thread", smooth[0]);
    Print("SmoothCloudHC 1,000,000, 3 iterations, 16 threads", smooth[1]);

#ifdef ORVENA_HAVE_CGAL
    const std::vector<Point3> sheetPoints = ToCgal({&sheet});
    std::vector<const CObjPtCloud*> scanList;
    for (const CObjPtCloud& s : scans)
        scanList.push_back(&s);
    const std::vector<Point3> scanPoints = ToCgal(scanList);
    // Ours on 16 threads and CGAL, alternating.
    std::vector<double> sampleRatios, mergeRatios;
    Timed sample16, merge16, cgalSample, cgalMerge;
    for (int round = 0; round < options.rounds; ++round) {
        const Timed ours = sampleOnce(16);
        const Timed peer = CgalGridSimplify(sheetPoints, kRadius);
        const Timed oursMerge = mergeOnce(16);
        const Timed peerMerge = CgalGridSimplify(scanPoints, kRadius);
        sampleRatios.push_back(ours.seconds / peer.seconds);
        mergeRatios.push_back(oursMerge.seconds / peerMerge.seconds);
        std::printf("round %d: sampling %.3f s / CGAL %.3f s = %.2f; merging %.3f s / CGAL %.3f s = %.2f\n", round + 1,
                    ours.seconds, peer.seconds, sampleRatios.back(), oursMerge.seconds, peerMerge.seconds,
                    mergeRatios.back());
        if (round == 0 || ours.seconds < sample16.seconds)
            sample16 = ours;
        if (round == 0 || oursMerge.seconds < merge16.seconds)
            merge16 = oursMerge;
        if (round == 0 || peer.seconds < cgalSample.seconds)
            cgalSample = peer;
        if (round == 0 || peerMerge.seconds < cgalMerge.seconds)
            cgalMerge = peerMerge;
    }
    orvena::objects::SetMeshLoopThreadOverride(0);
    Print("SpaceSampleByCylinders 1,000,000, 16 threads", sample16);
    Print("MergeScansByCylinders 4 x 499,849, 16 threads", merge16);
    Print("CGAL grid_simplify_point_set 1,000,000", cgalSample);
    Print("CGAL grid_simplify_point_set 4 x 499,849", cgalMerge);
    if (sample16.fingerprint != sample1.fingerprint || merge16.fingerprint != merge1.fingerprint)
        std::printf("MISMATCH: 16 threads differ from 1 thread\n");
#ifdef CGAL_EIGEN3_ENABLED
#ifdef ORVENA_HAVE_CGAL_TBB
    using JetTag = CGAL::Parallel_tag;
    const char* jetLabel = "CGAL jet_smooth_point_set 1,000,000 (TBB)";
#else
    using JetTag = CGAL::Sequential_tag;
    const char* jetLabel = "CGAL jet_smooth_point_set 1,000,000 (serial)";
#endif
    const std::vector<Point3> noisyPoints = ToCgal({&noisy});
    const Timed cgalSmooth = orvena::bench::BestOf(options.rounds, [&]() {
        std::vector<Point3> points = noisyPoints;
        const Clock::time_point start = Clock::now();
        CGAL::jet_smooth_point_set<JetTag>(points, kCgalNeighbourLimit,
                                           CGAL::parameters::neighbor_radius(static_cast<double>(kSmoothRadius)));
        return Timed{Seconds(start), points.size()};
    });
    Print(jetLabel, cgalSmooth);
#endif
    orvena::bench::PrintLoad("after");
    const double sampleMedian = orvena::bench::Median(sampleRatios);
    const double mergeMedian = orvena::bench::Median(mergeRatios);
    std::printf(
        "ours (16 threads) / CGAL, median of %d alternating rounds: sampling %.2f (goal <= 1: %s), merging "
        "%.2f (goal <= 1: %s)\n",
        options.rounds, sampleMedian, sampleMedian <= 1.0 ? "met" : "MISSED", mergeMedian,
        mergeMedian <= 1.0 ? "met" : "MISSED");
#ifdef CGAL_EIGEN3_ENABLED
    const double smoothRatio = smooth[1].seconds / cgalSmooth.seconds;
    std::printf("smoothing (16 threads) / CGAL %.2f (goal <= 0.5: %s)\n", smoothRatio,
                smoothRatio <= 0.5 ? "met" : "MISSED");
#else
    std::printf("smoothing has no peer without Eigen\n");
#endif
#else
    std::printf("CGAL not found: no peer\n");
#endif
    return 0;
}
