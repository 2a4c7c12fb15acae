// Radius queries of the matching library's grids (CKP_PointCloudGrid with its
// automatic layout, CKP_PointCloudHashGrid with cells of the query radius, as
// the sampled tangent planes build it) against nanoflann's k-d tree on the
// same 1,000,000 points of the synthetic jaw and the same queries in the same
// run. Queries sit at every fifth point of the cloud, as the library's passes
// ask around the cloud's own points; radii are 2, 3 and 4 times the cloud's
// average spacing (the multiples of the triangulation and the plane fits).
//
// One thread. Per radius the three searches run in turn, A B C A B C A B C
// (the hash grid's first round also creates the empty cells its queries
// touch, as every first pass over a region does);
// rates are queries per second; the ratios are ours over nanoflann's per
// round (above 1: ours is faster), their median printed. Counts are checked:
// every search must find the same number of points for every query (all keep
// points strictly inside r). The fingerprint is a hash of every query's
// found points in the order our grids hand them out (compare it before and
// after a change). The load average comes last; the goal is a ratio of at
// least 2.
//
//   kp_radius_bench [--rounds R] [--points N]

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "objects/CObjTriMesh.h"
#include "registration/matchlib/CKP_PointCloud.h"
#include "registration/matchlib/CKP_PointCloudGrid.h"
#include "registration/matchlib/CKP_PointCloudHashGrid.h"

#if defined(ORVENA_HAVE_NANOFLANN)
#include "NanoflannCloud.h"
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr int kQueryStride = 5;

#if defined(ORVENA_HAVE_NANOFLANN)
using orvena::bench::KdTree;
using orvena::bench::PackedCloud;
#endif

struct Run {
    double seconds = 0.0;
    std::vector<uint32_t> counts;   // per query
};

// FNV-1a over the indices (tags) of every query's found points, in order.
struct Fingerprint {
    uint64_t h = 1469598103934665603ull;
    void Add(uint64_t v)
    {
        h ^= v;
        h *= 1099511628211ull;
    }
};

}   // namespace

int main(int argc, char** argv)
{
    orvena::bench::PinProcess(1);
    const orvena::bench::BenchOptions options = orvena::bench::ParseBenchOptions(argc, argv);
    int wanted = 1000000;
    for (size_t a = 0; a + 1 < options.others.size(); ++a)
        if (options.others[a] == "--points")
            wanted = std::max(1000, std::atoi(options.others[a + 1].c_str()));

    // The jaw's vertices, in the mesh's order.
    CObjTriMesh jaw = orvena::bench::MakeJaw(2 * wanted + wanted / 50);
    const int n = std::min(wanted, jaw.GetNumPoints());
    CKP_PointCloud cloud(true);
    std::vector<float> xyz;
    xyz.reserve(3 * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const CORVAPt& v = jaw.m_vPoints[static_cast<size_t>(i)];
        // The tag holds the point's index, for the fingerprints.
        cloud.AddPoint(v.x, v.y, v.z)->m_nTag = i;
        xyz.insert(xyz.end(), {v.x, v.y, v.z});
    }
    jaw = CObjTriMesh();
    cloud.ComputeBoundingBox();
    auto t0 = Clock::now();
    const float spacing = cloud.GetAverageSpacing();   // builds the cell grid
    const double gridBuild = Seconds(t0);
    CKP_PointCloudGrid* grid = cloud.GetGrid();
    int cells[3];
    grid->GetCellCounts(cells[0], cells[1], cells[2]);
    std::printf("synthetic jaw: %d points, average spacing %.4f mm, %d queries (every %dth point)\n", n,
                static_cast<double>(spacing), (n + kQueryStride - 1) / kQueryStride, kQueryStride);
    std::printf("  cell grid %d x %d x %d, built with the spacing in %.3f s\n", cells[0], cells[1], cells[2],
                gridBuild);
#if defined(ORVENA_HAVE_NANOFLANN)
    PackedCloud packed{&xyz};
    t0 = Clock::now();
    KdTree tree(3, packed, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    tree.buildIndex();
    std::printf("  nanoflann k-d tree (leaf size 10) built in %.3f s\n", Seconds(t0));
#endif

    std::vector<int> queries;
    for (int i = 0; i < n; i += kQueryStride)
        queries.push_back(i);

    bool countsAgree = true;
    std::vector<double> allRatiosGrid, allRatiosHash;
    for (const float factor : {2.0f, 3.0f, 4.0f}) {
        const float r = factor * spacing;
        CKP_PointCloudHashGrid* hash = cloud.GetHashGrid(r);
        std::printf("radius %.0f x spacing = %.4f mm, hash grid of %d cells\n", static_cast<double>(factor),
                    static_cast<double>(r), hash->GetNumCells());
        auto runGrid = [&]() {
            Run run;
            run.counts.reserve(queries.size());
            std::vector<CKP_Point*> found;
            found.reserve(4096);
            const auto start = Clock::now();
            for (int q : queries) {
                const CKP_Point* p = cloud.GetPointObject(q);
                found.clear();
                grid->CollectPointsInRadius(p->x, p->y, p->z, r, found);
                run.counts.push_back(static_cast<uint32_t>(found.size()));
            }
            run.seconds = Seconds(start);
            return run;
        };
        auto runHash = [&]() {
            Run run;
            run.counts.reserve(queries.size());
            CKP_PointCloud found(false);
            const auto start = Clock::now();
            for (int q : queries) {
                const CKP_Point* p = cloud.GetPointObject(q);
                found.Clear();
                hash->GetPointsInRadius(p->x, p->y, p->z, &found, r);
                run.counts.push_back(static_cast<uint32_t>(found.GetNumPoints()));
            }
            run.seconds = Seconds(start);
            return run;
        };
#if defined(ORVENA_HAVE_NANOFLANN)
        auto runTree = [&]() {
            Run run;
            run.counts.reserve(queries.size());
            std::vector<std::pair<uint32_t, float>> matches;
            matches.reserve(4096);
            const nanoflann::SearchParams unsorted(32, 0.0f, false);
            const float r2 = r * r;
            const auto start = Clock::now();
            for (int q : queries)
                run.counts.push_back(
                    static_cast<uint32_t>(tree.radiusSearch(&xyz[3 * static_cast<size_t>(q)], r2, matches, unsorted)));
            run.seconds = Seconds(start);
            return run;
        };
#endif
        std::vector<double> ratioGrid, ratioHash;
        for (int round = 0; round < std::max(3, options.rounds); ++round) {
            const Run a = runGrid();
            const Run b = runHash();
            const double qa = static_cast<double>(queries.size()) / a.seconds;
            const double qb = static_cast<double>(queries.size()) / b.seconds;
            countsAgree = countsAgree && a.counts == b.counts;
            uint64_t total = 0;
            for (uint32_t c : a.counts)
                total += c;
            std::printf("  round %d: cell grid %9.0f q/s, hash grid %9.0f q/s", round + 1, qa, qb);
#if defined(ORVENA_HAVE_NANOFLANN)
            const Run c = runTree();
            const double qc = static_cast<double>(queries.size()) / c.seconds;
            countsAgree = countsAgree && a.counts == c.counts;
            ratioGrid.push_back(qa / qc);
            ratioHash.push_back(qb / qc);
            std::printf(", nanoflann %9.0f q/s", qc);
#endif
            std::printf("  (%.1f points per query)\n",
                        static_cast<double>(total) / static_cast<double>(queries.size()));
        }
        // The floor of the cell grid's layout: every query must read the
        // current position of every point in the cells its box touches (the
        // points may have moved since the build; they keep their cells).
        // Timed once: the reading alone (a count of the points above the
        // query's x, so that no float sum chains the loads), without the
        // distance test or the output.
        {
            size_t scanned = 0, above = 0;
            const auto start = Clock::now();
            for (int q : queries) {
                const CKP_Point* p = cloud.GetPointObject(q);
                const float lo[3] = {p->x - r, p->y - r, p->z - r}, hi[3] = {p->x + r, p->y + r, p->z + r};
                int i0, i1, j0, j1, k0, k1;
                grid->GetCellRange(lo, hi, i0, i1, j0, j1, k0, k1);
                for (int i = i0; i <= i1; ++i)
                    for (int j = j0; j <= j1; ++j)
                        for (int k = k0; k <= k1; ++k)
                            if (const std::vector<CKP_Point*>* cell = grid->GetCell(i, j, k)) {
                                scanned += cell->size();
                                for (const CKP_Point* c : *cell)
                                    above += c->x > p->x ? 1 : 0;
                            }
            }
            const double floorRate = static_cast<double>(queries.size()) / Seconds(start);
            std::printf("  cell grid: %.1f points read per query; reading them alone: %.0f q/s (%zu above)\n",
                        static_cast<double>(scanned) / static_cast<double>(queries.size()), floorRate, above);
        }
        // The same for the hash grid (its cells exist by now): the cells and
        // points each query visits.
        {
            size_t visited = 0, scanned = 0;
            for (int q : queries) {
                const CKP_Point* p = cloud.GetPointObject(q);
                const float lo[3] = {p->x - r, p->y - r, p->z - r}, hi[3] = {p->x + r, p->y + r, p->z + r};
                int i0, i1, j0, j1, k0, k1;
                hash->GetCellRange(lo, hi, i0, i1, j0, j1, k0, k1);
                for (int i = i0; i <= i1; ++i)
                    for (int j = j0; j <= j1; ++j)
                        for (int k = k0; k <= k1; ++k) {
                            ++visited;
                            scanned += hash->GetCell(i, j, k)->points.size();
                        }
            }
            std::printf("  hash grid: %.1f cells and %.1f points visited per query\n",
                        static_cast<double>(visited) / static_cast<double>(queries.size()),
                        static_cast<double>(scanned) / static_cast<double>(queries.size()));
        }
        // Untimed: the order in which each grid hands out its points.
        Fingerprint fg, fh;
        std::vector<CKP_Point*> found;
        CKP_PointCloud scratch(false);
        for (int q : queries) {
            const CKP_Point* p = cloud.GetPointObject(q);
            found.clear();
            grid->CollectPointsInRadius(p->x, p->y, p->z, r, found);
            fg.Add(found.size());
            for (const CKP_Point* f : found)
                fg.Add(static_cast<uint64_t>(f->m_nTag));
            scratch.Clear();
            hash->GetPointsInRadius(p->x, p->y, p->z, &scratch, r);
            fh.Add(static_cast<uint64_t>(scratch.GetNumPoints()));
            for (int k = 0; k < scratch.GetNumPoints(); ++k)
                fh.Add(static_cast<uint64_t>(scratch.GetPointObject(k)->m_nTag));
        }
        std::printf("  hash grid cells after the queries: %d\n", hash->GetNumCells());
        std::printf("  fingerprints: cell grid %016llx, hash grid %016llx\n", static_cast<unsigned long long>(fg.h),
                    static_cast<unsigned long long>(fh.h));
#if defined(ORVENA_HAVE_NANOFLANN)
        const double mg = orvena::bench::Median(ratioGrid), mh = orvena::bench::Median(ratioHash);
        allRatiosGrid.push_back(mg);
        allRatiosHash.push_back(mh);
        std::printf("  median ratio over nanoflann: cell grid %.2f, hash grid %.2f\n", mg, mh);
#endif
        cloud.DeleteHashGrid();
    }
    std::printf("counts of all three searches agree for every query: %s\n", countsAgree ? "yes" : "NO");
#if defined(ORVENA_HAVE_NANOFLANN)
    std::printf("smallest median ratio over nanoflann (goal >= 2): cell grid %.2f, hash grid %.2f\n",
                *std::min_element(allRatiosGrid.begin(), allRatiosGrid.end()),
                *std::min_element(allRatiosHash.begin(), allRatiosHash.end()));
#else
    std::printf("nanoflann headers not found: no comparison\n");
#endif
    orvena::bench::PrintLoad("at the end");
    return countsAgree ? 0 : 1;
}
