// Point-cloud grids on 1,000,000 points: build, nearest-point and radius
// queries of the indexed cloud's hash grid (and, for comparison, its cell
// grid and the value cloud's CORVACloudGrid), against nanoflann's k-d tree
// on the same points and the same queries in the same run. Two point sets:
// uniform in a box, and a scan-like surface (a wavy sheet with noise) where
// callers pass a cell size from the average point distance.
//
// Queries run on one thread. Rates are queries per second; the last line
// gives the smallest ratio of our nearest-point rate to nanoflann's (above 1
// means the grid is faster).

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/grids/CORVACloudGrid.h"
#include "objects/grids/CObjPointCloudGrid.h"
#include "objects/grids/CObjPointCloudHashGrid.h"

#ifdef ORVENA_HAVE_NANOFLANN
#include "NanoflannCloud.h"
#endif

namespace {

constexpr int kPoints = 1000000;
constexpr int kNearestQueries = 500000;
constexpr int kRadiusQueries = 100000;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

struct PointSet {
    const char* name;
    std::vector<float> xyz;         // the points, packed
    std::vector<float> nearestAt;   // query positions
    std::vector<float> radiusAt;
    float cellSize;        // 0 = automatic
    float nearestRadius;   // search limit of the grid's nearest query
    float queryRadius;     // radius of the radius queries
};

PointSet UniformBox()
{
    PointSet s{"uniform box 100 x 100 x 30", {}, {}, {}, 0.0f, 0.0f, 0.0f};
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> ux(0.0f, 100.0f), uz(0.0f, 30.0f);
    for (int i = 0; i < kPoints; ++i) {
        s.xyz.push_back(ux(rng));
        s.xyz.push_back(ux(rng));
        s.xyz.push_back(uz(rng));
    }
    for (int i = 0; i < kNearestQueries; ++i) {
        s.nearestAt.push_back(ux(rng));
        s.nearestAt.push_back(ux(rng));
        s.nearestAt.push_back(uz(rng));
    }
    for (int i = 0; i < kRadiusQueries; ++i) {
        s.radiusAt.push_back(ux(rng));
        s.radiusAt.push_back(ux(rng));
        s.radiusAt.push_back(uz(rng));
    }
    // Mean spacing (3e5 / 1e6)^(1/3) = 0.67: the nearest point lies well within
    // 3, and a radius of 1.2 holds about 7 points.
    s.nearestRadius = 3.0f;
    s.queryRadius = 1.2f;
    return s;
}

PointSet ScanSurface()
{
    // A 60 x 60 mm sheet z = 3 sin(x / 7) cos(y / 9) with 0.01 mm noise,
    // sampled at about 0.06 mm: the density of a dental scan.
    PointSet s{"scan-like surface 60 x 60 mm", {}, {}, {}, 0.0f, 0.0f, 0.0f};
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> u(0.0f, 60.0f), noise(-0.01f, 0.01f), offset(-0.1f, 0.1f);
    auto height = [](float x, float y) { return 3.0f * std::sin(x / 7.0f) * std::cos(y / 9.0f); };
    for (int i = 0; i < kPoints; ++i) {
        float x = u(rng), y = u(rng);
        s.xyz.push_back(x);
        s.xyz.push_back(y);
        s.xyz.push_back(height(x, y) + noise(rng));
    }
    auto query = [&](std::vector<float>& out, int n) {
        for (int i = 0; i < n; ++i) {
            float x = u(rng), y = u(rng);
            out.push_back(x);
            out.push_back(y);
            out.push_back(height(x, y) + offset(rng));
        }
    };
    query(s.nearestAt, kNearestQueries);
    query(s.radiusAt, kRadiusQueries);
    // Cells of twice the average distance (about 0.06 mm), as the tools pass
    // multiples of it.
    s.cellSize = 0.12f;
    s.nearestRadius = 0.5f;
    s.queryRadius = 0.15f;
    return s;
}

#ifdef ORVENA_HAVE_NANOFLANN
using orvena::bench::KdTree;
using orvena::bench::PackedCloud;
#endif

struct Rates {
    double build = 0.0, nearest = 0.0, radius = 0.0;
    double checksum = 0.0;   // summed nearest distances (must agree)
    size_t found = 0;        // radius results
};

void Print(const char* what, const Rates& r, bool hasNearest, bool hasRadius)
{
    std::printf("  %-34s build %7.3f s", what, r.build);
    if (hasNearest)
        std::printf("   nearest %10.0f q/s", r.nearest);
    if (hasRadius)
        std::printf("   radius %10.0f q/s", r.radius);
    std::printf("\n");
}

double RunSet(const PointSet& set)
{
    std::printf("%s (%d points; %d nearest and %d radius queries)\n", set.name, kPoints, kNearestQueries,
                kRadiusQueries);

    CObjPointCloud cloud(0, 1);
    cloud.m_vPoints.reserve(kPoints);
    for (int i = 0; i < kPoints; ++i)
        cloud.AddNewPoint(set.xyz[3 * i], set.xyz[3 * i + 1], set.xyz[3 * i + 2]);
    cloud.ComputeBoundingBox();

    // Hash grid: nearest and radius.
    Rates hash;
    auto t0 = Clock::now();
    CObjPointCloudHashGrid* hashGrid = cloud.GetHashGrid(set.cellSize);
    hash.build = Seconds(t0);
    // The answers are kept and checked after the clock stops.
    std::vector<const CORVAPoint*> hashAnswers(kNearestQueries);
    t0 = Clock::now();
    for (int q = 0; q < kNearestQueries; ++q) {
        const float* p = &set.nearestAt[3 * q];
        hashAnswers[q] = hashGrid->FindNearest(p[0], p[1], p[2], set.nearestRadius);
    }
    hash.nearest = kNearestQueries / Seconds(t0);
    int missed = 0;
    for (int q = 0; q < kNearestQueries; ++q) {
        const float* p = &set.nearestAt[3 * q];
        const CORVAPoint* n = hashAnswers[q];
        if (!n) {
            ++missed;
            continue;
        }
        hash.checksum +=
            std::sqrt((n->x - p[0]) * (n->x - p[0]) + (n->y - p[1]) * (n->y - p[1]) + (n->z - p[2]) * (n->z - p[2]));
    }
    CObjPointCloud result(0, 0);
    result.m_vPoints.reserve(1024);
    t0 = Clock::now();
    for (int q = 0; q < kRadiusQueries; ++q) {
        const float* p = &set.radiusAt[3 * q];
        hashGrid->CollectPointsInSphere(p[0], p[1], p[2], &result, set.queryRadius);
        hash.found += result.m_vPoints.size();
        result.m_vPoints.clear();
    }
    hash.radius = kRadiusQueries / Seconds(t0);
    Print("CObjPointCloudHashGrid", hash, true, true);

    // Cell grid: radius only (it has no nearest query).
    Rates cell;
    t0 = Clock::now();
    CObjPointCloudGrid* cellGrid = cloud.GetGrid(set.cellSize);
    cell.build = Seconds(t0);
    t0 = Clock::now();
    for (int q = 0; q < kRadiusQueries; ++q) {
        const float* p = &set.radiusAt[3 * q];
        cellGrid->CollectPointsInSphere(p[0], p[1], p[2], &result, set.queryRadius);
        cell.found += result.m_vPoints.size();
        result.m_vPoints.clear();
    }
    cell.radius = kRadiusQueries / Seconds(t0);
    Print("CObjPointCloudGrid", cell, false, true);

    // The value cloud's grid (cubic cells; the automatic size of the hash
    // grid has no counterpart, so it gets the average-distance-based size).
    Rates value;
    CObjPtCloud ptCloud;
    ptCloud.m_vPoints.resize(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        ptCloud.m_vPoints[i].x = set.xyz[3 * i];
        ptCloud.m_vPoints[i].y = set.xyz[3 * i + 1];
        ptCloud.m_vPoints[i].z = set.xyz[3 * i + 2];
    }
    ptCloud.ComputeBoundingBox();
    const float valueCell = set.cellSize > 0.0f ? set.cellSize : 1.5f;
    t0 = Clock::now();
    CORVACloudGrid* valueGrid = ptCloud.GetCloudGrid(valueCell);
    value.build = Seconds(t0);
    std::vector<const CORVAPt*> valueAnswers(kNearestQueries);
    t0 = Clock::now();
    for (int q = 0; q < kNearestQueries; ++q) {
        const float* p = &set.nearestAt[3 * q];
        valueAnswers[q] = valueGrid->FindNearestPoint(p[0], p[1], p[2], set.nearestRadius);
    }
    value.nearest = kNearestQueries / Seconds(t0);
    for (int q = 0; q < kNearestQueries; ++q) {
        const float* p = &set.nearestAt[3 * q];
        if (const CORVAPt* n = valueAnswers[q])
            value.checksum += std::sqrt((n->x - p[0]) * (n->x - p[0]) + (n->y - p[1]) * (n->y - p[1]) +
                                        (n->z - p[2]) * (n->z - p[2]));
    }
    std::vector<CORVAPt*> valueResult;
    valueResult.reserve(1024);
    t0 = Clock::now();
    for (int q = 0; q < kRadiusQueries; ++q) {
        const float* p = &set.radiusAt[3 * q];
        valueGrid->GetPointsInRadius(p[0], p[1], p[2], valueResult, set.queryRadius);
        value.found += valueResult.size();
        valueResult.clear();
    }
    value.radius = kRadiusQueries / Seconds(t0);
    Print("CORVACloudGrid (cell size)", value, true, true);

    double ratio = 0.0;
#ifdef ORVENA_HAVE_NANOFLANN
    Rates kd;
    PackedCloud packed{&set.xyz};
    t0 = Clock::now();
    KdTree tree(3, packed, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    tree.buildIndex();
    kd.build = Seconds(t0);
    std::vector<uint32_t> kdAnswers(kNearestQueries);
    t0 = Clock::now();
    for (int q = 0; q < kNearestQueries; ++q) {
        float d2;
        tree.knnSearch(&set.nearestAt[3 * q], 1, &kdAnswers[q], &d2);
    }
    kd.nearest = kNearestQueries / Seconds(t0);
    for (int q = 0; q < kNearestQueries; ++q) {
        const float* p = &set.nearestAt[3 * q];
        const float* n = &set.xyz[3 * static_cast<size_t>(kdAnswers[q])];
        float d2 = (n[0] - p[0]) * (n[0] - p[0]) + (n[1] - p[1]) * (n[1] - p[1]) + (n[2] - p[2]) * (n[2] - p[2]);
        if (d2 <= set.nearestRadius * set.nearestRadius)
            kd.checksum += std::sqrt(d2);
    }
    std::vector<std::pair<uint32_t, float>> matches;
    matches.reserve(1024);
    const nanoflann::SearchParams unsorted(32, 0.0f, false);
    t0 = Clock::now();
    for (int q = 0; q < kRadiusQueries; ++q) {
        tree.radiusSearch(&set.radiusAt[3 * q], set.queryRadius * set.queryRadius, matches, unsorted);
        kd.found += matches.size();
    }
    kd.radius = kRadiusQueries / Seconds(t0);
    Print("nanoflann k-d tree (leaf 10)", kd, true, true);

    std::printf("  nearest-distance sums: hash %.6f, value grid %.6f, nanoflann %.6f (%d beyond the limit)\n",
                hash.checksum, value.checksum, kd.checksum, missed);
    std::printf("  radius results: hash %zu, cell %zu, value grid %zu, nanoflann %zu\n", hash.found, cell.found,
                value.found, kd.found);
    ratio = hash.nearest / kd.nearest;
    std::printf("  ratio to nanoflann: hash nearest %.2f, hash radius %.2f, value-grid nearest %.2f\n", ratio,
                hash.radius / kd.radius, value.nearest / kd.nearest);
#else
    (void)missed;
    std::printf("  nanoflann headers not found: no comparison\n");
#endif
    return ratio;
}

}   // namespace

int main()
{
    double worst = 1e30;
    for (PointSet set : {UniformBox(), ScanSurface()})
        worst = std::min(worst, RunSet(set));
#ifdef ORVENA_HAVE_NANOFLANN
    std::printf("hash grid nearest-point rate / nanoflann (smallest of the two sets): %.2f\n", worst);
#endif
    return 0;
}
