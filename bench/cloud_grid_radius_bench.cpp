// Radius queries of CORVACloudGrid on 1,000,000 points against nanoflann's
// k-d tree radius search on the same points and the same queries in the same
// run. Two point sets (uniform in a box; a scan-like wavy sheet), each with
// the cell size the tools pass (a multiple of the average point distance)
// and radii of half, one and two cells. One thread; rates are queries per
// second, the ratio is ours over nanoflann's (above 1: the grid is faster).
// The build time, the memory each structure added and the process's peak
// resident memory are printed too.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/grids/CORVACloudGrid.h"

#if __has_include(<nanoflann.hpp>)
#include "NanoflannCloud.h"
#define ORVENA_RADIUS_BENCH_NANOFLANN 1
#endif

namespace {

constexpr int kPoints = 1000000;
constexpr int kQueries = 200000;
constexpr int kRepeats = 3;   // best of

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// VmRSS or VmHWM of this process in MiB.
double MemoryMiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0)
            return std::stod(line.substr(n + 1)) / 1024.0;
    return 0.0;
}

struct PointSet {
    const char* name;
    std::vector<float> xyz;       // points, packed
    std::vector<float> queries;   // query positions, packed
    float cellSize;
};

PointSet UniformBox()
{
    PointSet s{"uniform box 100 x 100 x 30", {}, {}, 0.0f};
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> ux(0.0f, 100.0f), uz(0.0f, 30.0f);
    for (int i = 0; i < kPoints; ++i) {
        s.xyz.push_back(ux(rng));
        s.xyz.push_back(ux(rng));
        s.xyz.push_back(uz(rng));
    }
    for (int i = 0; i < kQueries; ++i) {
        s.queries.push_back(ux(rng));
        s.queries.push_back(ux(rng));
        s.queries.push_back(uz(rng));
    }
    // Mean spacing (3e5 / 1e6)^(1/3) = 0.67; cells of about two spacings.
    s.cellSize = 1.2f;
    return s;
}

PointSet ScanSurface()
{
    // A 60 x 60 mm sheet z = 3 sin(x / 7) cos(y / 9) with 0.01 mm noise,
    // sampled at about 0.06 mm: the density of a dental scan. Queries lie on
    // or near the sheet, where the tools ask.
    PointSet s{"scan-like surface 60 x 60 mm", {}, {}, 0.0f};
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> u(0.0f, 60.0f), noise(-0.01f, 0.01f), offset(-0.1f, 0.1f);
    auto height = [](float x, float y) { return 3.0f * std::sin(x / 7.0f) * std::cos(y / 9.0f); };
    for (int i = 0; i < kPoints; ++i) {
        float x = u(rng), y = u(rng);
        s.xyz.push_back(x);
        s.xyz.push_back(y);
        s.xyz.push_back(height(x, y) + noise(rng));
    }
    for (int i = 0; i < kQueries; ++i) {
        float x = u(rng), y = u(rng);
        s.queries.push_back(x);
        s.queries.push_back(y);
        s.queries.push_back(height(x, y) + offset(rng));
    }
    // Three times the average distance, as the point-cloud functions pass.
    s.cellSize = 0.18f;
    return s;
}

#ifdef ORVENA_RADIUS_BENCH_NANOFLANN
using orvena::bench::KdTree;
using orvena::bench::PackedCloud;
#endif

double RunSet(const PointSet& set)
{
    std::printf("%s: %d points, %d radius queries per radius, cell size %.3f\n", set.name, kPoints, kQueries,
                set.cellSize);
    CObjPtCloud cloud;
    cloud.m_vPoints.resize(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        cloud.m_vPoints[i].x = set.xyz[3 * i];
        cloud.m_vPoints[i].y = set.xyz[3 * i + 1];
        cloud.m_vPoints[i].z = set.xyz[3 * i + 2];
    }
    cloud.ComputeBoundingBox();

    double rss = MemoryMiB("VmRSS");
    auto t0 = Clock::now();
    CORVACloudGrid* grid = cloud.BuildCloudGrid(set.cellSize);
    const double gridBuild = Seconds(t0);
    const double gridMemory = MemoryMiB("VmRSS") - rss;
    std::printf("  CORVACloudGrid  build %.3f s, +%.1f MiB (%d occupied cells)\n", gridBuild, gridMemory,
                grid->GetOccupiedCellCount());

#ifdef ORVENA_RADIUS_BENCH_NANOFLANN
    rss = MemoryMiB("VmRSS");
    PackedCloud packed{&set.xyz};
    t0 = Clock::now();
    KdTree tree(3, packed, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    tree.buildIndex();
    const double treeBuild = Seconds(t0);
    const double treeMemory = MemoryMiB("VmRSS") - rss;
    std::printf("  nanoflann       build %.3f s, +%.1f MiB (leaf size 10)\n", treeBuild, treeMemory);
#endif

    double worst = 1e30;
    for (float factor : {0.5f, 1.0f, 2.0f}) {
        const float radius = factor * set.cellSize;
        std::vector<CORVAPt*> found;
        found.reserve(4096);
        size_t gridTotal = 0;
        double gridBest = 1e30;
        for (int rep = 0; rep < kRepeats; ++rep) {
            gridTotal = 0;
            t0 = Clock::now();
            for (int q = 0; q < kQueries; ++q) {
                const float* p = &set.queries[3 * static_cast<size_t>(q)];
                found.clear();
                gridTotal += static_cast<size_t>(grid->GetPointsInRadius(p[0], p[1], p[2], found, radius));
            }
            gridBest = std::min(gridBest, Seconds(t0));
        }
        const double gridRate = kQueries / gridBest;
        std::printf("  radius %.3f (%.1f cells): grid %10.0f q/s", radius, factor, gridRate);
#ifdef ORVENA_RADIUS_BENCH_NANOFLANN
        std::vector<std::pair<uint32_t, float>> matches;
        matches.reserve(4096);
        const nanoflann::SearchParams unsorted(32, 0.0f, false);
        size_t treeTotal = 0;
        double treeBest = 1e30;
        for (int rep = 0; rep < kRepeats; ++rep) {
            treeTotal = 0;
            t0 = Clock::now();
            for (int q = 0; q < kQueries; ++q)
                treeTotal += tree.radiusSearch(&set.queries[3 * static_cast<size_t>(q)], radius * radius, matches,
                                               unsorted);
            treeBest = std::min(treeBest, Seconds(t0));
        }
        const double treeRate = kQueries / treeBest;
        const double ratio = gridRate / treeRate;
        worst = std::min(worst, ratio);
        // nanoflann keeps distances strictly below the radius, the grid
        // includes the radius: points at exactly the radius count only here.
        std::printf("   nanoflann %10.0f q/s   ratio %.2f   (%.1f points per query; %lld more at the radius)\n",
                    treeRate, ratio, static_cast<double>(gridTotal) / kQueries,
                    static_cast<long long>(gridTotal) - static_cast<long long>(treeTotal));
#else
        std::printf("   (%.1f points per query)\n", static_cast<double>(gridTotal) / kQueries);
#endif
    }
    return worst;
}

}   // namespace

int main()
{
    double worst = 1e30;
    for (const PointSet& set : {UniformBox(), ScanSurface()})
        worst = std::min(worst, RunSet(set));
    std::printf("peak resident memory: %.1f MiB\n", MemoryMiB("VmHWM"));
#ifdef ORVENA_RADIUS_BENCH_NANOFLANN
    std::printf("smallest radius-query ratio grid / nanoflann: %.2f\n", worst);
#else
    std::printf("nanoflann headers not found: no comparison\n");
#endif
    return 0;
}
