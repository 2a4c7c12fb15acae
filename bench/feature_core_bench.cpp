// The edge-analysis kernel's neighbour queries and eigen driver on a noisy
// 1,000,000-point scan of a box with one edge rounded at radius 2, each
// against its peer in the same run:
// - QueryNeighbours (grid build included once) against nanoflann's k-d tree
//   radius search (leaf size 10, unsorted) on the same points and the same
//   query positions (every fifth loaded point), at the radii the edge
//   dialogs propose: 2 s, 3 s and 3.5 s (s the mean spacing). Per query.
// - ComputeEigenSystem on 3 x 3 scatter matrices of real neighbourhoods
//   against LAPACK's dgeev (right eigenvectors, workspace sized once). Per
//   matrix.
// One thread, best of three. Ratios are ours over the peer's time (at most
// 1.0 is the goal); peak memory and the ratios come last.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "core/Lapack.h"
#include "fitting/CFeatureCore.h"
#include "support/EdgeAnalysisClouds.h"

#if __has_include(<nanoflann.hpp>)
#include <nanoflann.hpp>
#define ORVENA_FEATURE_BENCH_NANOFLANN 1
#endif

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRepeats = 3;
constexpr int kQueryStep = 5;
constexpr int kMatrices = 200000;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

#ifdef ORVENA_FEATURE_BENCH_NANOFLANN
struct LoadedCloud {
    const CFeatureCore* core;
    size_t kdtree_get_point_count() const { return static_cast<size_t>(core->m_nPoints); }
    double kdtree_get_pt(size_t i, size_t dim) const { return core->m_Points[i].pos[dim]; }
    template <class Box>
    bool kdtree_get_bbox(Box&) const
    {
        return false;
    }
};
using KdTree =
    nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<double, LoadedCloud>, LoadedCloud, 3, uint32_t>;
#endif

}   // namespace

int main()
{
    orvena::test::RoundedBox box;
    box.spacing = orvena::test::RoundedBox::SpacingFor(box, 1.0e6);
    box.noise = 0.01;
    const orvena::test::EdgeCloud cloud = orvena::test::RoundedBoxSurface(box);
    CFeatureCore core;
    core.InitEdgeAnalysis();
    core.LoadEdgeAnalysisPoints(cloud.Count(), cloud.x.data(), cloud.y.data(), cloud.z.data());
    const double s = core.GetEdgeAnalysisSpacing();
    std::printf("rounded box 30 x 20 x 15, radius 2: %d points, mean spacing %.4f mm\n", cloud.Count(), s);

    std::vector<double> ratios;
#ifdef ORVENA_FEATURE_BENCH_NANOFLANN
    LoadedCloud adaptor{&core};
    auto t0 = Clock::now();
    KdTree tree(3, adaptor, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    tree.buildIndex();
    std::printf("nanoflann build %.3f s\n", Seconds(t0));
#endif
    const int queries = (core.m_nPoints + kQueryStep - 1) / kQueryStep;
    for (const double factor : {2.0, 3.0, 3.5}) {
        const double r = factor * s;
        core.SetEdgeAnalysisRadius(r, 0.0);
        double ours = 1e30, build = 1e30;
        long long found = 0;
        for (int rep = 0; rep < kRepeats; ++rep) {
            t0 = Clock::now();
            core.BuildPointGrid(1);
            build = std::min(build, Seconds(t0));
            t0 = Clock::now();
            found = 0;
            for (int i = 0; i < core.m_nPoints; i += kQueryStep) {
                const double* p = core.m_Points[static_cast<size_t>(i)].pos;
                found += core.QueryNeighbours(p[0], p[1], p[2]);
            }
            ours = std::min(ours, Seconds(t0));
            core.ReleasePointGrid();
        }
        std::printf("radius %.1f s: QueryNeighbours %.1f ns/query (grid build %.3f s, %.1f neighbours per query)",
                    factor, 1e9 * ours / queries, build, double(found) / queries);
#ifdef ORVENA_FEATURE_BENCH_NANOFLANN
        std::vector<std::pair<uint32_t, double>> matches;
        const nanoflann::SearchParams unsorted(32, 0.0f, false);
        double theirs = 1e30;
        long long theirFound = 0;
        for (int rep = 0; rep < kRepeats; ++rep) {
            t0 = Clock::now();
            theirFound = 0;
            for (int i = 0; i < core.m_nPoints; i += kQueryStep)
                theirFound += static_cast<long long>(
                    tree.radiusSearch(core.m_Points[static_cast<size_t>(i)].pos, r * r, matches, unsorted));
            theirs = std::min(theirs, Seconds(t0));
        }
        // Per query, with our grid build spread over the queries of one run.
        const double ratio = (ours + build) / theirs;
        ratios.push_back(ratio);
        std::printf("; nanoflann %.1f ns/query (%lld found); ratio %.2f\n", 1e9 * theirs / queries, theirFound, ratio);
#else
        std::printf("\n");
#endif
    }

    // Scatter matrices of real neighbourhoods at 3 s.
    core.SetEdgeAnalysisRadius(3.0 * s, 0.0);
    core.BuildPointGrid(1);
    std::vector<double> scatter;
    const int step = std::max(1, core.m_nPoints / kMatrices);
    for (int i = 0; i < core.m_nPoints && static_cast<int>(scatter.size()) < 9 * kMatrices; i += step) {
        const double* q = core.m_Points[static_cast<size_t>(i)].pos;
        const int n = core.QueryNeighbours(q[0], q[1], q[2]);
        double c[3] = {0, 0, 0}, m[9] = {};
        for (int k = 0; k < n; ++k)
            for (int a = 0; a < 3; ++a)
                c[a] += core.m_Neighbours[static_cast<size_t>(k)].point->pos[a] / n;
        for (int k = 0; k < n; ++k) {
            const double* p = core.m_Neighbours[static_cast<size_t>(k)].point->pos;
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b)
                    m[3 * a + b] += (p[a] - c[a]) * (p[b] - c[b]);
        }
        scatter.insert(scatter.end(), m, m + 9);
    }
    core.ReleasePointGrid();
    const int matrices = static_cast<int>(scatter.size() / 9);
    double ours = 1e30, theirs = 1e30, checksum = 0.0, theirSum = 0.0;
    for (int rep = 0; rep < kRepeats; ++rep) {
        double a[3][3], z[3][3], wr[3], wi[3];
        int cnt[3];
        double* ar[3] = {a[0], a[1], a[2]};
        double* zr[3] = {z[0], z[1], z[2]};
        checksum = 0.0;
        t0 = Clock::now();
        for (int k = 0; k < matrices; ++k) {
            std::copy_n(&scatter[9 * static_cast<size_t>(k)], 9, &a[0][0]);
            CFeatureCore::ComputeEigenSystem(1, 3, ar, zr, wr, wi, cnt);
            checksum += wr[0] + z[0][0];
        }
        ours = std::min(ours, Seconds(t0));
        const int n = 3, lwork = 64, one = 1;
        double work[64], vr[9], vl = 0.0, m[9];
        int info = 0;
        theirSum = 0.0;
        t0 = Clock::now();
        for (int k = 0; k < matrices; ++k) {
            std::copy_n(&scatter[9 * static_cast<size_t>(k)], 9, m);
            dgeev_("N", "V", &n, m, &n, wr, wi, &vl, &one, vr, &n, work, &lwork, &info, 1, 1);
            theirSum += wr[0] + vr[0];
        }
        theirs = std::min(theirs, Seconds(t0));
    }
    const double eigenRatio = ours / theirs;
    std::printf("3 x 3 eigen driver: %.1f ns/matrix, dgeev %.1f ns/matrix (%d matrices; sums %.3g %.3g)\n",
                1e9 * ours / matrices, 1e9 * theirs / matrices, matrices, checksum, theirSum);
    std::printf("peak memory %.1f MB\n", orvena::bench::PeakMb());
    for (size_t i = 0; i < ratios.size(); ++i)
        std::printf("QueryNeighbours / nanoflann at %s s: %.2f\n", i == 0 ? "2" : i == 1 ? "3" : "3.5", ratios[i]);
    std::printf("eigen driver / dgeev per 3 x 3 matrix: %.2f\n", eigenRatio);
    return 0;
}
