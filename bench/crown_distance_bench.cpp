// The offset table's distance smoothing (CTovak_OffsetTable::SmoothDistances,
// 10 averaging passes at radius 0.5 mm) on a stump shape mesh of 300
// meridians x 100 rings, against the same passes over neighbour lists that
// nanoflann's k-d tree collects (radius search per vertex) on the same
// vertices in the same run. Both times hold everything from the vertices to
// the smoothed table: ours the smoothing cloud, its grid and its lists; the
// peer the tree and its lists.
//
// One thread; the two alternate A B A B A B. The ratio is ours over the
// peer's time per round (below 1: ours is faster), its median printed; the
// goal is at most 0.5. The largest difference between the two tables is
// printed (the lists differ only where a distance equals the radius). The
// load average comes last.
//
//   crown_distance_bench [--rounds R]

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/crownbridge/CTovak_ReductionArea.h"
#include "restorations/crownbridge/CTovak_Tools.h"
#include "support/CrownShapes.h"

#if defined(ORVENA_HAVE_NANOFLANN)
#include "NanoflannCloud.h"
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr int kMeridians = 300;
constexpr int kRings = 100;
constexpr int kPasses = 10;
constexpr float kRadius = 0.5f;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

}   // namespace

int main(int argc, char** argv)
{
    orvena::bench::PinProcess(1);
    const orvena::bench::BenchOptions options = orvena::bench::ParseBenchOptions(argc, argv);

    CObjPtCloud cloud, border;
    orvena::test::MakeStumpShape(cloud, kMeridians, kRings);
    CObjTriMesh shape;
    CTovak_Tools tools;
    if (tools.MeshStump(cloud, shape, border) != 0) {
        std::printf("meshing failed\n");
        return 1;
    }
    const int n = shape.GetNumPoints();
    // Sector-like depths: a step pattern around the tooth and down its wall.
    std::vector<float> start(n);
    for (int i = 0; i < n; ++i)
        start[i] = 0.1f * static_cast<float>((shape.m_vPoints[i].tag & 0xFFFF) * 6 / kMeridians) +
                   0.05f * static_cast<float>((shape.m_vPoints[i].tag >> 16) % 3);
    std::printf("stump shape: %d meridians x %d rings, %d vertices, %d passes at radius %.2f mm\n", kMeridians, kRings,
                n, kPasses, static_cast<double>(kRadius));

    CTovak_ReductionArea area;
    auto runOurs = [&](std::vector<float>& table) {
        table = start;
        const auto t0 = Clock::now();
        area.SmoothDistances(table, shape, kPasses, kRadius, -1.0f);
        return Seconds(t0);
    };
#if defined(ORVENA_HAVE_NANOFLANN)
    std::vector<float> xyz;
    xyz.reserve(3 * static_cast<size_t>(n));
    for (const CORVAPt& p : shape.m_vPoints)
        xyz.insert(xyz.end(), {p.x, p.y, p.z});
    size_t peerEntries = 0;
    auto runPeer = [&](std::vector<float>& table) {
        const auto t0 = Clock::now();
        orvena::bench::PackedCloud packed{&xyz};
        orvena::bench::KdTree tree(3, packed, nanoflann::KDTreeSingleIndexAdaptorParams(10));
        tree.buildIndex();
        std::vector<int32_t> first(n + 1, 0), lists;
        std::vector<std::pair<uint32_t, float>> matches;
        const nanoflann::SearchParams unsorted(32, 0.0f, false);
        for (int i = 0; i < n; ++i) {
            tree.radiusSearch(&xyz[3 * static_cast<size_t>(i)], kRadius * kRadius, matches, unsorted);
            for (const auto& m : matches)
                lists.push_back(static_cast<int32_t>(m.first));
            first[i + 1] = static_cast<int32_t>(lists.size());
        }
        std::vector<float> current(start), next(n);
        for (int pass = 0; pass < kPasses; ++pass) {
            for (int i = 0; i < n; ++i) {
                // The same four partial sums as ours.
                float part[4] = {0.0f, 0.0f, 0.0f, 0.0f};
                const int k = first[i + 1] - first[i];
                for (int j = 0; j < k; ++j)
                    part[j % 4] += current[lists[first[i] + j]];
                const float sum = (part[0] + part[1]) + (part[2] + part[3]);
                next[i] = k > 0 ? sum / static_cast<float>(k) : -1.0f;
            }
            current.swap(next);
        }
        table = current;
        peerEntries = lists.size();
        return Seconds(t0);
    };
#endif

    {
        std::vector<float> t = start;
        const auto t0 = Clock::now();
        area.SmoothDistances(t, shape, 0, kRadius, -1.0f);
        std::printf("  ours without passes (cloud, grid, lists): %.4f s\n", Seconds(t0));
    }
    std::vector<double> ratios;
    std::vector<float> ours, peer;
    for (int round = 0; round < std::max(3, options.rounds); ++round) {
        const double a = runOurs(ours);
        std::printf("  round %d: ours %.4f s", round + 1, a);
#if defined(ORVENA_HAVE_NANOFLANN)
        const double b = runPeer(peer);
        ratios.push_back(a / b);
        std::printf(", nanoflann lists %.4f s (%.1f neighbours per vertex)", b, static_cast<double>(peerEntries) / n);
#endif
        std::printf("\n");
    }
#if defined(ORVENA_HAVE_NANOFLANN)
    float maxDiff = 0.0f;
    for (int i = 0; i < n; ++i)
        maxDiff = std::max(maxDiff, std::fabs(ours[i] - peer[i]));
    std::printf("largest difference of the tables: %.6f mm\n", static_cast<double>(maxDiff));
    std::printf("SmoothDistances / nanoflann lists, median ratio: %.3f (goal <= 0.5)\n", Median(ratios));
#else
    std::printf("nanoflann not found: no peer\n");
#endif
    orvena::bench::PrintLoad("at the end");
    return 0;
}
