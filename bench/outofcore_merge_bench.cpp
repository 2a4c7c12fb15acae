// The out-of-core cloud tools on four overlapping scans of a wavy surface
// (about 900 k points each, shifted by fractions of the spacing, weights
// 100 inside and 1 on a border band, a little noise along the normal):
//   - CWU_Tools::DoMergeScansEx with r = 0.5·s and len = 3·r (s the scan
//     spacing) against the same seed-and-mark merge on nanoflann's k-d tree
//     (tree build included): a ball query of radius sqrt(r² + len²) per seed,
//     cut down to the normal cylinder with the normal test;
//   - CWU_Tools::SampleByRadius on the merged cloud with radius a (its
//     spacing, known beforehand) against Open3D's VoxelDownSample with a
//     voxel of that size;
//   - CWU_Tools::SmoothCloudLimited on the sampled cloud with the presets of
//     level 3 (radius 3.3·b, 3 passes, limit 0.07 mm) against PCL's
//     MovingLeastSquares of order 1 with the same radius (k-d tree included),
//     both on all threads.
// Ours and the peer alternate, A B A B A B; every pair gives a ratio. Prints
// the times and point counts, the median ratios against the goals (merge
// <= 1.0x, sampling <= 1.0x, smoothing <= 0.5x) and last the load average.
//
// Usage: outofcore_merge_bench [--rounds R] [--no-large] (--no-large: a
// quarter of the points per scan)

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAPt.h"
#include "objects/CObjPtCloud.h"
#include "scanners/outofcore/CWU_Tools.h"

#ifdef ORVENA_HAVE_NANOFLANN
#include "NanoflannCloud.h"
#endif
#ifdef ORVENA_HAVE_OPEN3D
#include <open3d/geometry/PointCloud.h>
#endif
#ifdef ORVENA_HAVE_PCL
#include <pcl/search/kdtree.h>
#include <pcl/surface/mls.h>
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr int kScans = 4;
constexpr int kLevel = 3;

float Height(float x, float y) { return 0.6f * std::sin(0.9f * x) * std::cos(0.7f * y); }

// One scan: a side x side grid of spacing s over the surface, shifted in the
// plane; normals from the surface's slope.
CObjPtCloud MakeScan(int side, float s, float dx, float dy, uint32_t seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(0.0f, 0.1f * s);
    CObjPtCloud scan;
    scan.ReservePoints(side * side);
    const int band = side / 50;
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            const float x = s * static_cast<float>(c) + dx;
            const float y = s * static_cast<float>(r) + dy;
            const float gx = 0.54f * std::cos(0.9f * x) * std::cos(0.7f * y);
            const float gy = -0.42f * std::sin(0.9f * x) * std::sin(0.7f * y);
            const float length = std::sqrt(gx * gx + gy * gy + 1.0f);
            const float n[3] = {-gx / length, -gy / length, 1.0f / length};
            const float e = noise(random);
            const float p[3] = {x + e * n[0], y + e * n[1], Height(x, y) + e * n[2]};
            const bool border = r < band || c < band || r >= side - band || c >= side - band;
            scan.AddPoint(CORVAPt::At(p, border ? 1 : 100, n));
        }
    scan.m_bHasNormals = 1;
    scan.ComputeBoundingBox();
    return scan;
}

struct Pair {
    double ours = 0.0, peer = 0.0;
};

double Median(const std::vector<Pair>& pairs, int which)
{
    std::vector<double> v;
    for (const Pair& p : pairs)
        if (which == 2) {
            if (p.peer > 0.0)
                v.push_back(p.ours / p.peer);
        } else {
            v.push_back(which == 0 ? p.ours : p.peer);
        }
    return v.empty() ? -1.0 : orvena::bench::Median(v);
}

#ifdef ORVENA_HAVE_NANOFLANN
// The merge's scheme on a k-d tree: returns the merged point count.
size_t NanoflannMerge(const std::vector<CObjPtCloud*>& scans, float r, float len)
{
    std::vector<const CORVAPt*> all;
    for (const CObjPtCloud* scan : scans)
        for (const CORVAPt& p : scan->m_vPoints)
            all.push_back(&p);
    std::vector<float> xyz;
    xyz.reserve(3 * all.size());
    for (const CORVAPt* p : all)
        xyz.insert(xyz.end(), {p->x, p->y, p->z});
    const orvena::bench::PackedCloud view{&xyz};
    orvena::bench::KdTree tree(3, view, nanoflann::KDTreeSingleIndexAdaptorParams(16));
    tree.buildIndex();
    std::vector<uint8_t> used(all.size(), 0);
    std::vector<std::pair<uint32_t, float>> matches;
    const nanoflann::SearchParams unsorted(32, 0.0f, false);
    size_t made = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        if (used[i])
            continue;
        const CORVAPt& q = *all[i];
        tree.radiusSearch(&xyz[3 * i], r * r + len * len, matches, unsorted);
        double w = 0.0, px = 0.0;
        for (const auto& m : matches) {
            const CORVAPt& p = *all[m.first];
            const float d[3] = {p.x - q.x, p.y - q.y, p.z - q.z};
            const float axial = d[0] * q.nx + d[1] * q.ny + d[2] * q.nz;
            const float radial2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2] - axial * axial;
            if (std::fabs(axial) > len || radial2 > r * r || p.nx * q.nx + p.ny * q.ny + p.nz * q.nz < 0.5f)
                continue;
            used[m.first] = 1;
            w += p.tag;
            px += p.tag * p.x;
        }
        made += w > 0.0 && std::isfinite(px) ? 1 : 0;
    }
    return made;
}
#endif

}   // namespace

int main(int argc, char** argv)
{
    const orvena::bench::BenchOptions options = orvena::bench::ParseBenchOptions(argc, argv);
    const int rounds = std::max(3, options.rounds);
    const int threads = omp_get_num_procs();
    omp_set_num_threads(threads);
    orvena::bench::PrintLoad("at start");

    const int side = options.large ? 950 : 475;
    const float s = 0.02f;
    std::vector<CObjPtCloud> scans;
    const float shifts[kScans][2] = {{0.0f, 0.0f}, {0.5f, 0.25f}, {0.25f, 0.5f}, {0.75f, 0.75f}};
    for (int k = 0; k < kScans; ++k)
        scans.push_back(MakeScan(side, s, shifts[k][0] * s + 0.1f * k, shifts[k][1] * s, 7u + k));
    std::vector<CObjPtCloud*> list;
    for (CObjPtCloud& scan : scans)
        list.push_back(&scan);
    const float r = 0.5f * s, len = 3.0f * r;
    std::printf("%d scans of %d points, spacing %.3f mm, %d threads\n", kScans, side * side, static_cast<double>(s),
                threads);

    // ---- merge ----
    std::vector<Pair> merge;
    int merged = 0;
    size_t peerMerged = 0;
    CObjPtCloud mergedCloud;
    for (int round = 0; round < rounds; ++round) {
        Pair pair;
        CWU_Tools tools;
        CObjPtCloud out;
        auto start = Clock::now();
        tools.DoMergeScansEx(list, out, r, len);
        pair.ours = Seconds(start);
        merged = out.GetNumPoints();
#ifdef ORVENA_HAVE_NANOFLANN
        start = Clock::now();
        peerMerged = NanoflannMerge(list, r, len);
        pair.peer = Seconds(start);
#endif
        merge.push_back(pair);
        if (round == 0)
            mergedCloud = out;
    }
    std::printf("DoMergeScansEx r = %.3f, len = %.3f: ours %.3f s, %d points; nanoflann %.3f s, %zu points\n",
                static_cast<double>(r), static_cast<double>(len), Median(merge, 0), merged, Median(merge, 1),
                peerMerged);

    // ---- sampling ----
    mergedCloud.ComputeBoundingBox();
    mergedCloud.ComputeAveragePointDistanceKeepingGrids();
    const float a = mergedCloud.m_fAvgPointDistance;
    std::vector<Pair> sample;
    int sampled = 0;
    size_t peerSampled = 0;
#ifdef ORVENA_HAVE_OPEN3D
    open3d::geometry::PointCloud o3d;
    for (const CORVAPt& p : mergedCloud.m_vPoints) {
        o3d.points_.emplace_back(p.x, p.y, p.z);
        o3d.normals_.emplace_back(p.nx, p.ny, p.nz);
    }
#endif
    CObjPtCloud sampledCloud;
    for (int round = 0; round < rounds; ++round) {
        Pair pair;
        mergedCloud.DeleteSearchGrids();
        CWU_Tools tools;
        CObjPtCloud out;
        auto start = Clock::now();
        tools.SampleByRadius(mergedCloud, out, a);
        pair.ours = Seconds(start);
        sampled = out.GetNumPoints();
#ifdef ORVENA_HAVE_OPEN3D
        start = Clock::now();
        peerSampled = o3d.VoxelDownSample(static_cast<double>(a))->points_.size();
        pair.peer = Seconds(start);
#endif
        sample.push_back(pair);
        if (round == 0)
            sampledCloud = out;
    }
    std::printf("SampleByRadius r = %.4f: ours %.3f s, %d points; Open3D VoxelDownSample %.3f s, %zu points\n",
                static_cast<double>(a), Median(sample, 0), sampled, Median(sample, 1), peerSampled);

    // ---- smoothing ----
    sampledCloud.ComputeBoundingBox();
    sampledCloud.ComputeAveragePointDistanceKeepingGrids();
    const float b = sampledCloud.m_fAvgPointDistance;
    const float radius = (0.3f * kLevel + 2.4f) * b;
    const float limit = 0.02f * kLevel + 0.01f;
    std::vector<Pair> smooth;
    int smoothed = 0;
    size_t peerSmoothed = 0;
#ifdef ORVENA_HAVE_PCL
    pcl::PointCloud<pcl::PointXYZ>::Ptr input(new pcl::PointCloud<pcl::PointXYZ>);
    for (const CORVAPt& p : sampledCloud.m_vPoints)
        input->push_back(pcl::PointXYZ(p.x, p.y, p.z));
#endif
    for (int round = 0; round < rounds; ++round) {
        Pair pair;
        sampledCloud.DeleteSearchGrids();
        CWU_Tools tools;
        CObjPtCloud out;
        auto start = Clock::now();
        tools.SmoothCloudLimited(sampledCloud, out, radius, kLevel, limit);
        pair.ours = Seconds(start);
        smoothed = out.GetNumPoints();
#ifdef ORVENA_HAVE_PCL
        start = Clock::now();
        pcl::MovingLeastSquares<pcl::PointXYZ, pcl::PointNormal> mls;
        mls.setInputCloud(input);
        mls.setSearchMethod(pcl::search::KdTree<pcl::PointXYZ>::Ptr(new pcl::search::KdTree<pcl::PointXYZ>));
        mls.setPolynomialOrder(1);
        mls.setSearchRadius(radius);
        mls.setComputeNormals(true);
        mls.setNumberOfThreads(static_cast<unsigned>(threads));
        pcl::PointCloud<pcl::PointNormal> result;
        mls.process(result);
        pair.peer = Seconds(start);
        peerSmoothed = result.size();
#endif
        smooth.push_back(pair);
    }
    std::printf(
        "SmoothCloudLimited r = %.4f, %d passes, limit %.2f: ours %.3f s, %d points; PCL MLS order 1 %.3f s, "
        "%zu points\n",
        static_cast<double>(radius), kLevel, static_cast<double>(limit), Median(smooth, 0), smoothed, Median(smooth, 1),
        peerSmoothed);

    std::printf("ratio DoMergeScansEx / nanoflann merge (median of %d pairs): %.2f (goal <= 1.0)\n", rounds,
                Median(merge, 2));
    std::printf("ratio SampleByRadius / VoxelDownSample (median of %d pairs): %.2f (goal <= 1.0)\n", rounds,
                Median(sample, 2));
    std::printf("ratio SmoothCloudLimited / MovingLeastSquares (median of %d pairs): %.2f (goal <= 0.5)\n", rounds,
                Median(smooth, 2));
    orvena::bench::PrintLoad("at end");
    return 0;
}
