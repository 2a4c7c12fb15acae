// The range-scan cloud tools on eight scans of the synthetic jaw from the
// tests' synthetic range scanner (1200 x 900 rasters, about 150 k points a
// scan, at its eight standard positions), each border-filtered (half-size
// 2), given its raster normals and moved onto the model, then merged by
// CQRXTools::MergeClouds at half a scan's spacing (timed, no peer). On the
// merged cloud:
//   - CQRXTools::SampleByRadius with radius 0.8·a (a its average point
//     distance, known beforehand, search grid included) against Open3D's
//     PointCloud::VoxelDownSample with a voxel of that size (points and
//     normals);
//   - CQRXTools::SmoothCloudLimited on the sampled cloud with the smoothing
//     of level 3 (radius 2.9·b, 3 passes, limit 0.25 mm; b its spacing)
//     against PCL's MovingLeastSquares of order 1 with the same search radius
//     and normals (its k-d tree included), on one thread and on all.
// Ours and the peer run alternately, A B A B A B; every pair gives a ratio.
// Prints the times, the point counts, the median ratios against the goals
// (sampling <= 1.0x, smoothing <= 0.5x, ours on all threads) and last the
// load average.
//
// Usage: rangescan_tools_bench [--rounds R]

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAPt.h"
#include "objects/CObjPtCloud.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "scanners/range/CQRXTools.h"
#include "support/RangeScanner.h"

#ifdef ORVENA_HAVE_OPEN3D
#include <open3d/geometry/PointCloud.h>
#endif
#ifdef ORVENA_HAVE_PCL
#include <pcl/point_cloud.h>
#include <pcl/point_types.h>
#include <pcl/search/kdtree.h>
#include <pcl/surface/mls.h>
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr int kScans = 8;
constexpr int kSmoothLevel = 3;

// The eight scans, prepared as the import prepares them and moved onto the
// model by their true poses.
std::vector<CObjPtCloud> MakeScans(int& rawPoints)
{
    orvena::test::RangeScannerSetup setup;
    setup.model = orvena::test::RangeModel::Jaw;
    setup.width = 1200;
    setup.height = 900;
    setup.jawTriangles = orvena::bench::kJawTriangles;
    const orvena::test::RangeScanner scanner(setup);
    CQRXTools tools;
    CORVAPtCloudFunc move;
    std::vector<CObjPtCloud> scans;
    rawPoints = 0;
    for (orvena::test::RangeScan& scan : scanner.ScanAll()) {
        rawPoints += scan.cloud.GetNumPoints();
        CObjPtCloud filtered, prepared;
        tools.FilterCloudBorder(scan.cloud, filtered, 2);
        tools.PrepareCloud(filtered, prepared);
        scans.emplace_back();
        move.TransformCloud(prepared, scans.back(), scan.truth.R, scan.truth.T);
    }
    return scans;
}

struct Pair {
    double ours = 0.0, peer = 0.0;
};

double MedianRatio(const std::vector<Pair>& pairs)
{
    std::vector<double> ratios;
    for (const Pair& p : pairs)
        if (p.peer > 0.0)
            ratios.push_back(p.ours / p.peer);
    return ratios.empty() ? -1.0 : orvena::bench::Median(ratios);
}

double MedianOf(const std::vector<Pair>& pairs, bool ours)
{
    std::vector<double> values;
    for (const Pair& p : pairs)
        values.push_back(ours ? p.ours : p.peer);
    return orvena::bench::Median(values);
}

// Our sampling from the cloud with its spacing known and no grid.
double TimeSample(CObjPtCloud& merged, float radius, int& points)
{
    merged.DeleteSearchGrids();
    CQRXTools tools;
    CObjPtCloud sampled;
    const auto start = Clock::now();
    tools.SampleByRadius(merged, sampled, radius);
    const double seconds = Seconds(start);
    points = sampled.GetNumPoints();
    return seconds;
}

double TimeSmooth(CObjPtCloud& sampled, float radius, float limit, int& points)
{
    sampled.DeleteSearchGrids();
    CQRXTools tools;
    CObjPtCloud smoothed;
    const auto start = Clock::now();
    tools.SmoothCloudLimited(sampled, smoothed, radius, kSmoothLevel, limit);
    const double seconds = Seconds(start);
    points = smoothed.GetNumPoints();
    return seconds;
}

#ifdef ORVENA_HAVE_OPEN3D
open3d::geometry::PointCloud ToOpen3D(const CObjPtCloud& cloud)
{
    open3d::geometry::PointCloud out;
    out.points_.reserve(cloud.m_vPoints.size());
    out.normals_.reserve(cloud.m_vPoints.size());
    for (const CORVAPt& p : cloud.m_vPoints) {
        out.points_.emplace_back(p.x, p.y, p.z);
        out.normals_.emplace_back(p.nx, p.ny, p.nz);
    }
    return out;
}
#endif

#ifdef ORVENA_HAVE_PCL
pcl::PointCloud<pcl::PointXYZ>::Ptr ToPcl(const CObjPtCloud& cloud)
{
    pcl::PointCloud<pcl::PointXYZ>::Ptr out(new pcl::PointCloud<pcl::PointXYZ>);
    out->reserve(cloud.m_vPoints.size());
    for (const CORVAPt& p : cloud.m_vPoints)
        out->push_back(pcl::PointXYZ(p.x, p.y, p.z));
    return out;
}

double TimePclSmooth(const pcl::PointCloud<pcl::PointXYZ>::Ptr& input, float radius, unsigned threads, size_t& points)
{
    const auto start = Clock::now();
    pcl::MovingLeastSquares<pcl::PointXYZ, pcl::PointNormal> mls;
    pcl::search::KdTree<pcl::PointXYZ>::Ptr tree(new pcl::search::KdTree<pcl::PointXYZ>);
    mls.setInputCloud(input);
    mls.setSearchMethod(tree);
    mls.setPolynomialOrder(1);
    mls.setSearchRadius(radius);
    mls.setComputeNormals(true);
    mls.setNumberOfThreads(threads);
    pcl::PointCloud<pcl::PointNormal> output;
    mls.process(output);
    const double seconds = Seconds(start);
    points = output.size();
    return seconds;
}
#endif

}   // namespace

int main(int argc, char** argv)
{
    const orvena::bench::BenchOptions options = orvena::bench::ParseBenchOptions(argc, argv);
    const int rounds = std::max(3, options.rounds);
    const int processors = omp_get_num_procs();
    orvena::bench::PrintLoad("at start");

    int rawPoints = 0;
    std::vector<CObjPtCloud> scans = MakeScans(rawPoints);
    std::vector<CObjPtCloud*> scanList;
    for (CObjPtCloud& s : scans)
        scanList.push_back(&s);
    const float scanSpacing = scans.front().GetAveragePointDistance();
    int prepared = 0;
    for (const CObjPtCloud& s : scans)
        prepared += s.GetNumPoints();

    CQRXTools tools;
    CObjPtCloud merged;
    const auto mergeStart = Clock::now();
    tools.MergeClouds(scanList, merged, 0.5f * scanSpacing);
    const double mergeSeconds = Seconds(mergeStart);
    merged.ComputeBoundingBox();
    merged.ComputeAveragePointDistanceKeepingGrids();
    const float a = merged.m_fAvgPointDistance;
    const float sampleRadius = 0.8f * a;
    std::printf("%d jaw scans: %d points read, %d prepared, scan spacing %.4f mm\n", kScans, rawPoints, prepared,
                static_cast<double>(scanSpacing));
    std::printf("MergeClouds at %.4f mm (no peer): %.3f s, %d points, spacing a %.4f mm\n",
                0.5 * static_cast<double>(scanSpacing), mergeSeconds, merged.GetNumPoints(), static_cast<double>(a));

    // ---- sampling ----
    std::vector<Pair> sample, sampleOne;
    int ourSampled = 0;
    size_t peerSampled = 0;
#ifdef ORVENA_HAVE_OPEN3D
    const open3d::geometry::PointCloud o3dMerged = ToOpen3D(merged);
#endif
    for (int round = 0; round < rounds; ++round) {
        Pair all, one;
        omp_set_num_threads(processors);
        all.ours = TimeSample(merged, sampleRadius, ourSampled);
        omp_set_num_threads(1);
        one.ours = TimeSample(merged, sampleRadius, ourSampled);
        omp_set_num_threads(processors);
#ifdef ORVENA_HAVE_OPEN3D
        const auto start = Clock::now();
        const auto down = o3dMerged.VoxelDownSample(static_cast<double>(sampleRadius));
        all.peer = one.peer = Seconds(start);
        peerSampled = down->points_.size();
#endif
        sample.push_back(all);
        sampleOne.push_back(one);
    }
    std::printf("SampleByRadius r = %.4f mm: ours %.3f s (%d threads), %.3f s (1 thread), %d points\n",
                static_cast<double>(sampleRadius), MedianOf(sample, true), processors, MedianOf(sampleOne, true),
                ourSampled);
#ifdef ORVENA_HAVE_OPEN3D
    std::printf("Open3D VoxelDownSample voxel %.4f mm: %.3f s, %zu points\n", static_cast<double>(sampleRadius),
                MedianOf(sample, false), peerSampled);
#else
    std::printf("Open3D not found: sampling without its peer\n");
#endif

    // ---- smoothing on the sampled cloud ----
    CObjPtCloud sampled;
    tools.SampleByRadius(merged, sampled, sampleRadius);
    sampled.ComputeBoundingBox();
    sampled.ComputeAveragePointDistanceKeepingGrids();
    const float b = sampled.m_fAvgPointDistance;
    const float smoothRadius = (0.3f * kSmoothLevel + 2.0f) * b;
    const float limit = 0.05f * kSmoothLevel + 0.1f;
    std::vector<Pair> smooth, smoothOne;
    int ourSmoothed = 0;
    size_t peerSmoothed = 0;
#ifdef ORVENA_HAVE_PCL
    const auto pclSampled = ToPcl(sampled);
#endif
    for (int round = 0; round < rounds; ++round) {
        Pair all, one;
        omp_set_num_threads(processors);
        all.ours = TimeSmooth(sampled, smoothRadius, limit, ourSmoothed);
#ifdef ORVENA_HAVE_PCL
        all.peer = TimePclSmooth(pclSampled, smoothRadius, static_cast<unsigned>(processors), peerSmoothed);
#endif
        omp_set_num_threads(1);
        one.ours = TimeSmooth(sampled, smoothRadius, limit, ourSmoothed);
#ifdef ORVENA_HAVE_PCL
        one.peer = TimePclSmooth(pclSampled, smoothRadius, 1u, peerSmoothed);
#endif
        omp_set_num_threads(processors);
        smooth.push_back(all);
        smoothOne.push_back(one);
    }
    std::printf(
        "SmoothCloudLimited r = %.4f mm, %d passes, limit %.2f: ours %.3f s (%d threads), %.3f s (1 thread), "
        "%d points\n",
        static_cast<double>(smoothRadius), kSmoothLevel, static_cast<double>(limit), MedianOf(smooth, true), processors,
        MedianOf(smoothOne, true), ourSmoothed);
#ifdef ORVENA_HAVE_PCL
    std::printf("PCL MovingLeastSquares order 1, r = %.4f mm: %.3f s (%d threads), %.3f s (1 thread), %zu points\n",
                static_cast<double>(smoothRadius), MedianOf(smooth, false), processors, MedianOf(smoothOne, false),
                peerSmoothed);
#else
    std::printf("PCL not found: smoothing without its peer\n");
#endif

    std::printf(
        "ratio SampleByRadius / VoxelDownSample (median of %d pairs): %.2f all threads, %.2f one thread "
        "(goal <= 1.0, all threads)\n",
        rounds, MedianRatio(sample), MedianRatio(sampleOne));
    std::printf(
        "ratio SmoothCloudLimited / MovingLeastSquares (median of %d pairs): %.2f both on all threads, "
        "%.2f both on one (goal <= 0.5)\n",
        rounds, MedianRatio(smooth), MedianRatio(smoothOne));
    orvena::bench::PrintLoad("at end");
    return 0;
}
