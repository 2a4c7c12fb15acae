// Splitting an indexed cloud into its connected parts: 2,000,000 points in
// 500 clusters (spheres of radius 1 mm, 4,000 nearly evenly spread points
// each, with a little noise, 10 mm apart on a lattice).
// CORVAEditFunc::SplitCloudIntoParts with a search radius of twice the
// average point distance, search grid included, against Open3D's
// PointCloud::ClusterDBSCAN with the same radius and min_points 1 (its KD
// tree included).
//
// Prints the times (best of the rounds), the part counts, the peak memory
// after each side, and last the ratio of our time to Open3D's.
//
// Usage: split_clouds_bench [--rounds R]

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAPoint.h"
#include "objects/CObjPointCloud.h"
#include "pointcloud/CORVAEditFunc.h"

#ifdef ORVENA_HAVE_OPEN3D
#include <open3d/geometry/PointCloud.h>
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr int kClusters = 500;
constexpr int kPointsPerCluster = 4000;
constexpr float kSpacing = 10.0f;
constexpr float kRadiusFactor = 2.0f;

void FillClusters(CObjPointCloud& cloud)
{
    std::mt19937 engine(7);
    std::uniform_real_distribution<float> noise(-0.005f, 0.005f);
    const float golden = 2.3999632f;   // pi (3 - sqrt 5)
    int made = 0;
    for (int c = 0; made < kClusters; ++c) {
        const float cx = kSpacing * static_cast<float>(c % 8);
        const float cy = kSpacing * static_cast<float>((c / 8) % 8);
        const float cz = kSpacing * static_cast<float>(c / 64);
        for (int k = 0; k < kPointsPerCluster; ++k) {
            const float z = 1.0f - 2.0f * (static_cast<float>(k) + 0.5f) / kPointsPerCluster;
            const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
            const float phi = golden * static_cast<float>(k);
            cloud.AddNewPoint(cx + r * std::cos(phi) + noise(engine), cy + r * std::sin(phi) + noise(engine),
                              cz + z + noise(engine));
        }
        ++made;
    }
    // Interleave the clusters' points, as a scanner's sweeps would.
    std::shuffle(cloud.m_vPoints.begin(), cloud.m_vPoints.end(), engine);
    cloud.ComputeBoundingBox();
}

}   // namespace

int main(int argc, char** argv)
{
    const orvena::bench::BenchOptions options = orvena::bench::ParseBenchOptions(argc, argv);
    CObjPointCloud cloud(0, 1);
    FillClusters(cloud);
    const float spacing = cloud.GetAveragePointDistance();
    const float radius = kRadiusFactor * spacing;
    std::printf("%d points in %d clusters, average distance %.4f mm, radius %.4f mm, %d processors\n",
                cloud.GetNumPoints(), kClusters, spacing, radius, omp_get_num_procs());

    double ours = 1e30;
    size_t ourParts = 0;
    for (int r = 0; r < options.rounds; ++r) {
        cloud.DeleteGrids();
        std::vector<std::unique_ptr<CObjPointCloud>> parts;
        const Clock::time_point start = Clock::now();
        CORVAEditFunc().SplitCloudIntoParts(cloud, parts, radius);
        ours = std::min(ours, Seconds(start));
        ourParts = parts.size();
    }
    std::printf("SplitCloudIntoParts: %.3f s, %zu parts, peak %.0f MB\n", ours, ourParts, orvena::bench::PeakMb());

#ifdef ORVENA_HAVE_OPEN3D
    open3d::geometry::PointCloud peer;
    peer.points_.reserve(static_cast<size_t>(cloud.GetNumPoints()));
    for (const CORVAPoint* p : cloud.m_vPoints)
        peer.points_.emplace_back(p->x, p->y, p->z);
    double theirs = 1e30;
    int theirParts = 0;
    for (int r = 0; r < options.rounds; ++r) {
        const Clock::time_point start = Clock::now();
        const std::vector<int> labels = peer.ClusterDBSCAN(radius, 1, false);
        theirs = std::min(theirs, Seconds(start));
        theirParts = labels.empty() ? 0 : *std::max_element(labels.begin(), labels.end()) + 1;
    }
    std::printf("Open3D ClusterDBSCAN: %.3f s, %d clusters, peak %.0f MB (process)\n", theirs, theirParts,
                orvena::bench::PeakMb());
    std::printf("ratio ours / Open3D: %.3f\n", ours / theirs);
#else
    std::printf("Open3D not found: no peer run\n");
#endif
    return 0;
}
