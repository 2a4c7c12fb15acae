// CQRXFilterArtefacts::FilterCloudArtefacts on the merged scans of the
// synthetic jaw (the tests' range scanner: eight scans of about 150 k points
// at the standard positions, border-weighted, with raster normals, moved by
// their true poses and merged), against Open3D's EstimateNormals at the
// filter's first radius (6 average point distances, radius search, no
// neighbour cap), alternated in one process (A B A B ...). Each run starts
// from a fresh copy of the merged cloud, so both sides build their search
// structures. Printed last: the median of the per-round ratios ours / Open3D
// and the load average.
//
// Arguments: [--rounds R] (default 3), [--width W --height H] (raster,
// default 1200 x 900), [--steps] (the filter's steps timed one by one first),
// [--threads N] (both sides on N threads; without it ours follow the
// program's rule, one thread per idle processor, and Open3D takes OpenMP's
// default).

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "BenchSupport.h"
#include "objects/CObjPtCloud.h"
#include "objects/MeshObjectUtils.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "scanners/range/CQRXFilterArtefacts.h"
#include "scanners/range/CQRXTools.h"
#include "support/RangeScanner.h"

#ifdef ORVENA_HAVE_OPEN3D
#include <open3d/geometry/KDTreeSearchParam.h>
#include <open3d/geometry/PointCloud.h>
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

// The border filter's half-size in raster cells for the bench's scans.
constexpr int kBorderHalfSize = 3;

// The prepared scans merged into one cloud, as the matching command would
// hand it to the filter after matching (here the poses are exact).
bool MergedJawScans(int width, int height, CObjPtCloud& merged)
{
    orvena::test::RangeScannerSetup setup;
    setup.model = orvena::test::RangeModel::Jaw;
    setup.width = width;
    setup.height = height;
    setup.depthNoise = 0.01f;
    const orvena::test::RangeScanner scanner(setup);
    std::vector<orvena::test::RangeScan> scans = scanner.ScanAll();
    std::vector<CObjPtCloud> prepared(scans.size());
    CQRXTools tools;
    size_t points = 0;
    for (size_t i = 0; i < scans.size(); ++i) {
        CObjPtCloud weighted;
        if (tools.FilterCloudBorder(scans[i].cloud, weighted, kBorderHalfSize) < 0 ||
            tools.PrepareCloud(weighted, prepared[i]) < 0)
            return false;
        CORVAPtCloudFunc().TransformCloud(prepared[i], prepared[i], scans[i].truth.R, scans[i].truth.T);
        points += static_cast<size_t>(prepared[i].GetNumPoints());
    }
    std::vector<CObjPtCloud*> list;
    for (CObjPtCloud& cloud : prepared)
        list.push_back(&cloud);
    const float spacing = prepared[0].GetAveragePointDistance();
    if (tools.MergeClouds(list, merged, 0.5f * spacing) < 0)
        return false;
    std::printf("scans: %zu of %d x %d, %zu points prepared, merged at %.4f mm: %d points\n", scans.size(), width,
                height, points, 0.5 * spacing, merged.GetNumPoints());
    return true;
}

// The filter's steps one by one with their times (the chain of
// FilterCloudArtefacts through the public operations, each step on its own
// cloud and grid), to see where the time goes; `out` receives the result.
void TimeSteps(const CObjPtCloud& merged, CObjPtCloud& out)
{
    CQRXFilterArtefacts filter;
    CObjPtCloud source = merged;
    CObjPtCloud first;
    CObjPtCloud second;
    Clock::time_point start = Clock::now();
    auto lap = [&start](const char* step, const CObjPtCloud& out) {
        std::printf("  %-22s %.3f s, %d points\n", step, Seconds(start), out.GetNumPoints());
        start = Clock::now();
    };
    filter.SmoothCloudNormals(source, first, 6.0f * source.GetAveragePointDistanceKeepingGrids(), 6);
    lap("normals 6", first);
    float avg = first.GetAveragePointDistanceKeepingGrids();
    filter.QuadricFilterCloud(first, second, 6.0f * avg, 6, 3.0f * avg);
    lap("quadric 6 / 3", second);
    first.Clear();
    filter.KeepLargestPart(second, first, 2.0f * second.GetAveragePointDistanceKeepingGrids());
    lap("largest part 2", first);
    second.Clear();
    avg = first.GetAveragePointDistanceKeepingGrids();
    filter.QuadricFilterCloud(first, second, 4.0f * avg, 6, 2.0f * avg);
    lap("quadric 4 / 2", second);
    first.Clear();
    avg = second.GetAveragePointDistanceKeepingGrids();
    filter.QuadricFilterCloud(second, first, 3.0f * avg, 6, 1.0f * avg);
    lap("quadric 3 / 1", first);
    second.Clear();
    avg = first.GetAveragePointDistanceKeepingGrids();
    filter.QuadricFilterCloud(first, second, 2.0f * avg, 6, 0.5f * avg);
    lap("quadric 2 / 0.5", second);
    filter.SmoothCloudNormals(second, out, 6.0f * second.GetAveragePointDistanceKeepingGrids(), 6);
    lap("normals 6", out);
}

// A digest of every point's fields in order, to tell whether two runs
// computed the same cloud.
uint64_t CloudDigest(const CObjPtCloud& cloud);

// How the chain's result compares with the steps' one by one: the points,
// their positions, colours and tags must be the same; the normals may differ
// by the rounding of sums taken in another order.
void CompareWithSteps(const CObjPtCloud& chained, const CObjPtCloud& stepped)
{
    if (chained.m_vPoints.size() != stepped.m_vPoints.size()) {
        std::printf("  differs from the steps: %zu points against %zu\n", chained.m_vPoints.size(),
                    stepped.m_vPoints.size());
        return;
    }
    size_t moved = 0;
    size_t turned = 0;
    double largest = 0.0;
    for (size_t i = 0; i < chained.m_vPoints.size(); ++i) {
        const CORVAPt& p = chained.m_vPoints[i];
        const CORVAPt& q = stepped.m_vPoints[i];
        moved += p.x != q.x || p.y != q.y || p.z != q.z || p.tag != q.tag || p.colour != q.colour;
        const double d = std::max({std::fabs(p.nx - q.nx), std::fabs(p.ny - q.ny), std::fabs(p.nz - q.nz)});
        turned += d > 0.0;
        largest = std::max(largest, d);
    }
    std::printf(
        "  against the steps: %zu points differ in position, tag or colour; %zu normals differ, by at most "
        "%.3g\n",
        moved, turned, largest);
}

uint64_t CloudDigest(const CObjPtCloud& cloud)
{
    uint64_t hash = 1469598103934665603ull;
    const auto add = [&hash](const void* data, size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t k = 0; k < size; ++k)
            hash = (hash ^ bytes[k]) * 1099511628211ull;
    };
    for (const CORVAPt& p : cloud.m_vPoints) {
        const float fields[6] = {p.x, p.y, p.z, p.nx, p.ny, p.nz};
        add(fields, sizeof(fields));
        add(&p.tag, sizeof(p.tag));
        add(&p.colour, sizeof(p.colour));
    }
    return hash;
}

}   // namespace

int main(int argc, char** argv)
{
    int rounds = 3;
    int width = 1200;
    int height = 900;
    bool steps = false;
    int threads = 0;
    for (int i = 1; i < argc; ++i)
        steps = steps || std::strcmp(argv[i], "--steps") == 0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--width") == 0)
            width = std::max(8, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--height") == 0)
            height = std::max(8, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--threads") == 0)
            threads = std::max(1, std::atoi(argv[i + 1]));
    }
    orvena::bench::PrintLoad("at start");
    if (threads > 0) {
        orvena::objects::SetMeshLoopThreadOverride(threads);
        omp_set_num_threads(threads);
        std::printf("threads: %d on both sides\n", threads);
    }

    CObjPtCloud merged;
    if (!MergedJawScans(width, height, merged)) {
        std::printf("the scans could not be prepared\n");
        return 1;
    }
    merged.ComputeBoundingBox();
    const float avg = merged.GetAveragePointDistance();
    std::printf("average point distance %.5f mm, first radius %.5f mm\n", avg, 6.0 * avg);

    int uncertain = 0;
    for (const CORVAPt& p : merged.m_vPoints)
        uncertain += p.tag < CQRXFilterArtefacts::CertainTag;
    std::printf("uncertain points (tag < 2): %d\n", uncertain);
    CObjPtCloud stepped;
    if (steps) {
        // The part of every step that builds its source's search grid.
        CObjPtCloud probe = merged;
        const Clock::time_point start = Clock::now();
        probe.GetCloudGrid(3.0f * avg);
        std::printf("  grid of 3 avg           %.3f s\n", Seconds(start));
        TimeSteps(merged, stepped);
    }

#ifdef ORVENA_HAVE_OPEN3D
    open3d::geometry::PointCloud peerSource;
    peerSource.points_.reserve(static_cast<size_t>(merged.GetNumPoints()));
    peerSource.normals_.reserve(static_cast<size_t>(merged.GetNumPoints()));
    for (const CORVAPt& p : merged.m_vPoints) {
        peerSource.points_.emplace_back(p.x, p.y, p.z);
        peerSource.normals_.emplace_back(p.nx, p.ny, p.nz);
    }
#endif

    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        CObjPtCloud source = merged;
        CObjPtCloud filtered;
        const Clock::time_point start = Clock::now();
        const int status = CQRXFilterArtefacts().FilterCloudArtefacts(source, filtered);
        const double ours = Seconds(start);
        std::printf("round %d: FilterCloudArtefacts %.3f s (%d -> %d points, status %d, digest %016llx)\n", round, ours,
                    source.GetNumPoints(), filtered.GetNumPoints(), status,
                    static_cast<unsigned long long>(CloudDigest(filtered)));
        if (steps)
            CompareWithSteps(filtered, stepped);
#ifdef ORVENA_HAVE_OPEN3D
        open3d::geometry::PointCloud peer = peerSource;
        const Clock::time_point peerStart = Clock::now();
        peer.EstimateNormals(open3d::geometry::KDTreeSearchParamRadius(6.0 * static_cast<double>(avg)), true);
        const double theirs = Seconds(peerStart);
        std::printf("round %d: Open3D EstimateNormals (radius) %.3f s, ratio %.3f\n", round, theirs, ours / theirs);
        ratios.push_back(ours / theirs);
#endif
    }
#ifdef ORVENA_HAVE_OPEN3D
    std::printf("goal: ratio <= 0.5\n");
    orvena::bench::PrintLoad("at end");
    std::printf("median ratio ours / Open3D: %.3f (load average %.2f)\n", orvena::bench::Median(ratios),
                orvena::bench::LoadAverage());
#else
    std::printf("Open3D not found: no peer run\n");
    orvena::bench::PrintLoad("at end");
#endif
    return 0;
}
