// The range-scan cloud tools on eight scans of the synthetic jaw (about
// 150 k points each), taken together: eight copies of the jaw's vertices
// (300 k triangles), each moved along the surface and with its own noise,
// weights 100 (1 for every twentieth point). The time of
// CQRXTools::MergeClouds at half the edge length is printed beside them
// (no peer). On all points together:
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
#include "objects/CObjTriMesh.h"
#include "scanners/range/CQRXTools.h"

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

// Eight scans of the jaw: its vertices, each moved within the tangent plane
// by up to half an edge (each scan samples the surface elsewhere) and by the
// scanner's noise along the normal.
std::vector<CObjPtCloud> MakeScans(const CObjTriMesh& jaw, float edge)
{
    std::vector<CObjPtCloud> scans(kScans);
    for (int s = 0; s < kScans; ++s) {
        std::mt19937 random(1000u + static_cast<uint32_t>(s));
        std::uniform_real_distribution<float> shift(-0.5f * edge, 0.5f * edge);
        std::normal_distribution<float> noise(0.0f, 0.01f);
        CObjPtCloud& scan = scans[static_cast<size_t>(s)];
        scan.ReservePoints(static_cast<int>(jaw.m_vPoints.size()));
        int k = 0;
        for (const CORVAPt& v : jaw.m_vPoints) {
            float d[3] = {shift(random), shift(random), shift(random)};
            const float along = d[0] * v.nx + d[1] * v.ny + d[2] * v.nz - noise(random);
            CORVAPt p = v;
            p.x += d[0] - along * v.nx;
            p.y += d[1] - along * v.ny;
            p.z += d[2] - along * v.nz;
            p.tag = ++k % 20 == 0 ? 1 : 100;
            scan.AddPoint(p);
        }
        scan.m_bHasNormals = 1;
        scan.ComputeBoundingBox();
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

    CObjTriMesh jaw = orvena::test::MakeSyntheticJaw(orvena::bench::kJawTriangles);
    const float edge = jaw.GetAverageEdgeLength();
    std::vector<CObjPtCloud> scans = MakeScans(jaw, edge);
    std::vector<CObjPtCloud*> scanList;
    for (CObjPtCloud& s : scans)
        scanList.push_back(&s);

    CQRXTools tools;
    CObjPtCloud thinned;
    const auto mergeStart = Clock::now();
    tools.MergeClouds(scanList, thinned, 0.5f * edge);
    const double mergeSeconds = Seconds(mergeStart);
    CObjPtCloud merged;
    for (const CObjPtCloud& s : scans)
        merged.AppendCloud(s);
    merged.ComputeBoundingBox();
    merged.ComputeAveragePointDistanceKeepingGrids();
    const float a = merged.m_fAvgPointDistance;
    const float sampleRadius = 0.8f * a;
    std::printf("%d scans of %zu points, edge %.4f mm; all together %d points, spacing a %.4f mm\n", kScans,
                jaw.m_vPoints.size(), static_cast<double>(edge), merged.GetNumPoints(), static_cast<double>(a));
    std::printf("MergeClouds at %.4f mm (no peer): %.3f s, %d points\n", 0.5 * static_cast<double>(edge), mergeSeconds,
                thinned.GetNumPoints());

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
