// The neighbourhood table of the telescopic crown's field filters
// (CTelNeighbourTable: the working cloud of the vertices, its point grid and
// the flat lists of every point's neighbours within the radius) against the
// same table from nanoflann's k-d tree (tree built, one radius search per
// point, the matches packed into the same flat list with n + 1 starts), on
// the vertices of the telescopic stump at the lab density (edges about 0.1).
// Radii: 0.25 (2.5 edges, the inner crown spacing), 0.5 (5 edges, the
// minimum wall; and the fill and offset smoothing). Both sides search their
// points in blocks over the same threads, 16 and then 1.
//
// Per case A B A B A B (ours, then the peer); the ratio is ours over the
// peer's time per round (below 1: ours is faster), its median printed per
// case against the goal of at most 0.5. The tables are compared as sets per
// point. The load average comes last.
//
//   telcrown_fields_bench [--rounds R]

#include <omp.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <vector>

#include "BenchSupport.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/telescopic/CTelNeighbourTable.h"
#include "support/TelescopicStump.h"

#if defined(ORVENA_HAVE_NANOFLANN)
#include "NanoflannCloud.h"
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr int kBlock = 512;

struct Table {
    CTelNeighbourTable::IndexList list;
    std::vector<int> start;
};

// Ours as the filters build it: the vertices copied into a fresh cloud (no
// cached spacing or grid), then the table.
double RunOurs(const CObjTriMesh& mesh, float radius, Table& out)
{
    const auto t0 = Clock::now();
    CObjPtCloud cloud;
    cloud.ReservePoints(mesh.GetNumPoints());
    for (const CORVAPt& v : mesh.m_vPoints) {
        const float position[3] = {v.x, v.y, v.z};
        cloud.AddPoint(CORVAPt::At(position, v.tag));
    }
    CTelNeighbourTable table;
    table.Build(cloud, radius);
    const double seconds = Seconds(t0);
    out.list.swap(table.m_vList);
    out.start.swap(table.m_vStart);
    return seconds;
}

#if defined(ORVENA_HAVE_NANOFLANN)
double RunPeer(const CObjTriMesh& mesh, float radius, int threads, Table& out)
{
    const auto t0 = Clock::now();
    const int n = mesh.GetNumPoints();
    std::vector<float> xyz;
    xyz.reserve(3 * static_cast<size_t>(n));
    for (const CORVAPt& p : mesh.m_vPoints)
        xyz.insert(xyz.end(), {p.x, p.y, p.z});
    orvena::bench::PackedCloud packed{&xyz};
    orvena::bench::KdTree tree(3, packed, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    tree.buildIndex();
    const int blocks = (n + kBlock - 1) / kBlock;
    std::vector<std::vector<int>> blockLists(blocks);
    out.start.assign(static_cast<size_t>(n) + 1, 0);
#pragma omp parallel num_threads(threads)
    {
        std::vector<std::pair<uint32_t, float>> matches;
        const nanoflann::SearchParams unsorted(32, 0.0f, false);
#pragma omp for schedule(static)
        for (int b = 0; b < blocks; ++b)
            for (int i = b * kBlock; i < std::min(n, (b + 1) * kBlock); ++i) {
                tree.radiusSearch(&xyz[3 * static_cast<size_t>(i)], radius * radius, matches, unsorted);
                for (const auto& m : matches)
                    blockLists[b].push_back(static_cast<int>(m.first));
                out.start[i + 1] = static_cast<int>(matches.size());
            }
    }
    for (int i = 0; i < n; ++i)
        out.start[i + 1] += out.start[i];
    out.list.clear();
    out.list.reserve(static_cast<size_t>(out.start[n]));
    for (const std::vector<int>& list : blockLists)
        out.list.insert(out.list.end(), list.begin(), list.end());
    return Seconds(t0);
}

// Points whose neighbourhoods differ as sets by a point not at the radius
// (nanoflann takes distances below it, ours up to it), and those that differ
// only there.
void CompareTables(const CObjTriMesh& mesh, float radius, const Table& a, const Table& b, int& differ, int& ties)
{
    differ = ties = 0;
    const int n = static_cast<int>(a.start.size()) - 1;
    std::vector<int> x, y, d;
    for (int i = 0; i < n; ++i) {
        x.assign(a.list.begin() + a.start[i], a.list.begin() + a.start[i + 1]);
        y.assign(b.list.begin() + b.start[i], b.list.begin() + b.start[i + 1]);
        std::sort(x.begin(), x.end());
        std::sort(y.begin(), y.end());
        if (x == y)
            continue;
        d.clear();
        std::set_symmetric_difference(x.begin(), x.end(), y.begin(), y.end(), std::back_inserter(d));
        bool onlyTies = true;
        for (int j : d) {
            const CORVAPt &p = mesh.m_vPoints[i], &q = mesh.m_vPoints[j];
            const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
            onlyTies = onlyTies && dx * dx + dy * dy + dz * dz == radius * radius;
        }
        ++(onlyTies ? ties : differ);
    }
}
#endif

}   // namespace

int main(int argc, char** argv)
{
    const orvena::bench::BenchOptions options = orvena::bench::ParseBenchOptions(argc, argv);
    const CObjTriMesh stump = orvena::test::MakeTelescopicStump(orvena::test::TelescopicStump::RealisticSpacing);
    const int n = stump.GetNumPoints();
    std::printf("telescopic stump at edge 0.1: %d vertices, %d triangles\n", n, stump.GetNumTriangles());

    std::vector<double> medians;
    for (int threads : {16, 1}) {
        orvena::bench::UseThreads(threads);
        for (float radius : {0.25f, 0.5f}) {
            std::printf("%d thread(s), radius %.2f mm:\n", threads, static_cast<double>(radius));
            std::vector<double> ratios;
            Table ours, peer;
            for (int round = 0; round < std::max(3, options.rounds); ++round) {
                const double a = RunOurs(stump, radius, ours);
                std::printf("  round %d: table %.4f s (%.1f neighbours per point)", round + 1, a,
                            static_cast<double>(ours.list.size()) / n);
#if defined(ORVENA_HAVE_NANOFLANN)
                const double b = RunPeer(stump, radius, threads, peer);
                ratios.push_back(a / b);
                std::printf(", nanoflann %.4f s, ratio %.3f", b, a / b);
#endif
                std::printf("\n");
            }
#if defined(ORVENA_HAVE_NANOFLANN)
            int differ = 0, ties = 0;
            CompareTables(stump, radius, ours, peer, differ, ties);
            std::printf("  points whose neighbourhoods differ: %d, only by points at the radius: %d\n", differ, ties);
            const double median = orvena::bench::Median(ratios);
            medians.push_back(median);
            std::printf("  table / nanoflann, median ratio: %.3f (goal <= 0.5)\n", median);
#endif
        }
    }
#if defined(ORVENA_HAVE_NANOFLANN)
    std::printf("table / nanoflann, median ratios 16 threads %.3f %.3f, 1 thread %.3f %.3f (goal <= 0.5)\n", medians[0],
                medians[1], medians[2], medians[3]);
#else
    std::printf("nanoflann not found: no peer\n");
#endif
    orvena::bench::PrintLoad("at the end");
    return 0;
}
