// The crown noise filter on a scan-like cloud of 1 M points (a wavy surface
// sampled with jitter, plus 2,000 small noise clusters off the surface):
// CTovak_NoiseFilter::RemoveSmallParts (grow radius 3 d, minimum 10,000)
// against PCL's EuclideanClusterExtraction with the same radius and
// minimum, and CTovak_NoiseFilter::SmoothCloud (radius 5 d, 3 iterations)
// against PCL's MovingLeastSquares of order 1 with the same radius. Runs
// alternate ours / PCL; medians, kept counts and the jitter left on the surface, the load
// average and the ratios last (goal: <= 0.5 x PCL each).
//
// Usage: crown_noise_bench [--rounds R] [--points N]

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "restorations/crownbridge/CTovak_NoiseFilter.h"

#ifdef ORVENA_HAVE_PCL
#include <pcl/point_types.h>
#include <pcl/search/kdtree.h>
#include <pcl/segmentation/extract_clusters.h>
#include <pcl/surface/mls.h>
#endif

namespace {

// At 12 points each, the clusters add 24,000 points, and one cluster alone is far below the
// minimum part size.
constexpr int kNoiseClusters = 2000;
constexpr int kNoisePerCluster = 12;

// A small linear congruential generator: the same cloud on every run.
struct Lcg {
    // The state advances modulo 2^64 through unsigned wraparound. Changing the seed or the number
    // or order of draws changes every later point of the cloud.
    uint64_t state = 0x2545F4914F6CDD1DULL;
    float Next()
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // Takes the top 24 bits, as the low bits of such a generator repeat with short periods.
        // Dividing by 2^24 gives values from 0 up to but not including 1, each exact in a float.
        return static_cast<float>((state >> 40) & 0xFFFFFF) / 16777216.0f;
    }
};

CObjPtCloud MakeCloud(int points)
{
    CObjPtCloud cloud;
    Lcg random;
    // The noise is taken out of the requested total, which must therefore be at least 24,000. For
    // 1,000,000 points, 976,000 remain; the root is cut to a side of 987, giving 974,169 surface
    // points and 998,169 in all.
    const int surface = points - kNoiseClusters * kNoisePerCluster;
    const int side = static_cast<int>(std::sqrt(static_cast<double>(surface)));
    const float h = 0.05f;
    cloud.m_vPoints.reserve(static_cast<size_t>(points));
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            CORVAPt p;
            // The shift stays below 0.3 h, so neighbours in a row keep more than 0.7 h (0.035 mm)
            // between them in x and never swap places.
            p.x = h * (static_cast<float>(i) + 0.3f * random.Next());
            p.y = h * (static_cast<float>(j) + 0.3f * random.Next());
            // The last term spreads heights evenly within 0.005 mm of the surface, an rms of about
            // 0.01 / sqrt(12) = 0.0029 mm. That is the level to expect before smoothing.
            p.z = 2.0f * std::sin(0.2f * p.x) * std::cos(0.15f * p.y) + 0.01f * (random.Next() - 0.5f);
            cloud.m_vPoints.push_back(p);
        }
    const float extent = h * static_cast<float>(side);
    for (int c = 0; c < kNoiseClusters; ++c) {
        // The surface reaches at most about 2.005 mm and the clusters start at 4, a gap of nearly
        // 40 grid steps. Growing by a few point distances cannot bridge it. Clusters may touch
        // each other by chance.
        const float cx = extent * random.Next(), cy = extent * random.Next(), cz = 4.0f + 3.0f * random.Next();
        for (int k = 0; k < kNoisePerCluster; ++k) {
            CORVAPt p;
            p.x = cx + h * random.Next();
            p.y = cy + h * random.Next();
            p.z = cz + h * random.Next();
            cloud.m_vPoints.push_back(p);
        }
    }
    // The points went straight into the vector, so the box is computed once the last one is in.
    cloud.ComputeBoundingBox();
    return cloud;
}

// The first match wins. A name given as the last argument has no value and yields the fallback,
// while text that is not a number reads as 0 and is raised to 1: "--rounds abc" runs one round,
// not three.
int Option(int argc, char** argv, const char* name, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return std::max(1, std::atoi(argv[i + 1]));
    return fallback;
}

// Root mean square of the height above the sampled surface, over the points
// of the surface (the noise clusters float above z = 3.5): the jitter left
// after smoothing, whatever order a smoother writes its points in.
double SurfaceRms(const std::vector<float>& xyz)
{
    double sum = 0.0;
    size_t count = 0;
    for (size_t i = 0; i + 2 < xyz.size(); i += 3) {
        // The limit lies between the surface's top near 2 mm and the lowest cluster at 4 mm,
        // leaving room for points that smoothing has moved.
        if (xyz[i + 2] > 3.5f)
            continue;
        // Must stay the same formula as in MakeCloud, without its jitter term. It is evaluated at
        // the point's own x and y, so sideways jitter adds no error.
        const double surface = 2.0 * std::sin(0.2 * xyz[i]) * std::cos(0.15 * xyz[i + 1]);
        const double dz = xyz[i + 2] - surface;
        sum += dz * dz;
        ++count;
    }
    return count ? std::sqrt(sum / static_cast<double>(count)) : 0.0;
}

}   // namespace

using orvena::bench::Clock;
using orvena::bench::Median;
using orvena::bench::Seconds;

int main(int argc, char** argv)
{
    const int rounds = Option(argc, argv, "--rounds", 3);
    const int points = Option(argc, argv, "--points", 1000000);
    CObjPtCloud cloud = MakeCloud(points);
    // Measured once, so both filters and their peers get radii from the same distance, and the
    // radii follow the density of the cloud.
    const float d = cloud.GetAveragePointDistance();
    const float growRadius = CTovak_NoiseFilter::DefaultGrowRadius * d;
    const float smoothRadius = CTovak_NoiseFilter::DefaultSearchRadius * d;
    std::printf("cloud: %d points, average point distance %.4f mm, grow radius %.4f, smoothing radius %.4f\n",
                cloud.GetNumPoints(), d, growRadius, smoothRadius);
    GetMonitor()->m_bLogging = false;
    // Read before any omp_set_num_threads call, since that call changes what omp_get_max_threads
    // returns.
    const int all = omp_get_max_threads();

#ifdef ORVENA_HAVE_PCL
    pcl::PointCloud<pcl::PointXYZ>::Ptr pclCloud(new pcl::PointCloud<pcl::PointXYZ>);
    pclCloud->reserve(cloud.m_vPoints.size());
    for (const CORVAPt& p : cloud.m_vPoints)
        pclCloud->push_back(pcl::PointXYZ(p.x, p.y, p.z));
#endif

    // ---- parts ----
    std::vector<double> oursParts, peerParts;
    int keptOurs = 0, keptPeer = 0;
    for (int r = 0; r < rounds; ++r) {
        {
            // Copied before the clock starts, so the copy is not timed and every round begins with
            // the same points.
            CObjPtCloud source = cloud;
            CObjPtCloud result;
            const auto start = Clock::now();
            CTovak_NoiseFilter filter;
            filter.RemoveSmallParts(source, result, growRadius, CTovak_NoiseFilter::DefaultMinSize);
            oursParts.push_back(Seconds(start));
            keptOurs = result.GetNumPoints();
        }
#ifdef ORVENA_HAVE_PCL
        {
            const auto start = Clock::now();
            // Created and filled inside the timed span, so the peer's search structure counts
            // towards its time.
            pcl::search::KdTree<pcl::PointXYZ>::Ptr tree(new pcl::search::KdTree<pcl::PointXYZ>);
            tree->setInputCloud(pclCloud);
            std::vector<pcl::PointIndices> clusters;
            pcl::EuclideanClusterExtraction<pcl::PointXYZ> ec;
            ec.setClusterTolerance(growRadius);
            ec.setMinClusterSize(CTovak_NoiseFilter::DefaultMinSize);
            // No upper limit, because the surface itself is one cluster of nearly a million points
            // and must not be rejected for its size.
            ec.setMaxClusterSize(std::numeric_limits<int>::max());
            ec.setSearchMethod(tree);
            ec.setInputCloud(pclCloud);
            ec.extract(clusters);
            peerParts.push_back(Seconds(start));
            // Summed over all clusters to compare with our count. At the default size, dropping
            // exactly the noise leaves 974,169 points.
            keptPeer = 0;
            for (const auto& c : clusters)
                keptPeer += static_cast<int>(c.indices.size());
        }
#endif
    }

    // ---- smoothing ----
    std::vector<double> oursSmooth, oursSmoothOne, peerSmooth;
    // Each run overwrites these, so the printed rms belongs to the last run of each side and is
    // not a mean.
    double moveOurs = 0.0, movePeer = 0.0;
    int peerPoints = 0;
    std::vector<float> input;
    for (const CORVAPt& p : cloud.m_vPoints)
        input.insert(input.end(), {p.x, p.y, p.z});
    const double inputRms = SurfaceRms(input);
    for (int r = 0; r < rounds; ++r) {
        for (const int threads : {all, 1}) {
            // Single-thread timing is confined to the first round, so raising --rounds does not
            // refine that figure.
            if (threads == 1 && r > 0)
                continue;
            omp_set_num_threads(threads);
            CObjPtCloud result;
            const auto start = Clock::now();
            CTovak_NoiseFilter filter;
            filter.SmoothCloud(cloud, result, smoothRadius, CTovak_NoiseFilter::DefaultIterations, 1);
            (threads == 1 ? oursSmoothOne : oursSmooth).push_back(Seconds(start));
            // Restored at once, so that the single-thread setting does not reach later parallel
            // work.
            omp_set_num_threads(all);
            std::vector<float> moved;
            for (const CORVAPt& p : result.m_vPoints)
                moved.insert(moved.end(), {p.x, p.y, p.z});
            moveOurs = SurfaceRms(moved);
        }
#ifdef ORVENA_HAVE_PCL
        {
            const auto start = Clock::now();
            pcl::search::KdTree<pcl::PointXYZ>::Ptr tree(new pcl::search::KdTree<pcl::PointXYZ>);
            pcl::MovingLeastSquares<pcl::PointXYZ, pcl::PointXYZ> mls;
            mls.setInputCloud(pclCloud);
            mls.setSearchMethod(tree);
            mls.setPolynomialOrder(1);
            mls.setSearchRadius(smoothRadius);
            // The output type PointXYZ has no field for normals, so computing them would only add
            // to the peer's time.
            mls.setComputeNormals(false);
            mls.setNumberOfThreads(static_cast<unsigned>(all));
            pcl::PointCloud<pcl::PointXYZ> out;
            mls.process(out);
            peerSmooth.push_back(Seconds(start));
            std::vector<float> moved;
            for (const auto& p : out.points)
                moved.insert(moved.end(), {p.x, p.y, p.z});
            movePeer = SurfaceRms(moved);
            // The peer can leave out points with too few neighbours within the radius, so its
            // count is printed beside its rms.
            peerPoints = static_cast<int>(out.size());
        }
#endif
    }

    std::printf("RemoveSmallParts (1 thread): median %.3f s, %d points kept\n", Median(oursParts), keptOurs);
    std::printf("surface jitter before smoothing: rms %.5f mm\n", inputRms);
    std::printf("SmoothCloud, %d threads: median %.3f s; 1 thread: %.3f s; rms %.5f mm\n", all, Median(oursSmooth),
                Median(oursSmoothOne), moveOurs);
#ifdef ORVENA_HAVE_PCL
    std::printf("PCL EuclideanClusterExtraction (1 thread): median %.3f s, %d points kept\n", Median(peerParts),
                keptPeer);
    std::printf("PCL MovingLeastSquares order 1, %d threads: median %.3f s, %d points, rms %.5f mm\n", all,
                Median(peerSmooth), peerPoints, movePeer);
    orvena::bench::PrintLoad("after the runs");
    std::printf("ratio RemoveSmallParts/EuclideanClusterExtraction %.3f (goal <= 0.5)\n",
                Median(oursParts) / Median(peerParts));
    // Both medians come from runs on all threads; the single-thread time stays out of this ratio.
    std::printf("ratio SmoothCloud/MovingLeastSquares, %d threads each, %.3f (goal <= 0.5)\n", all,
                Median(oursSmooth) / Median(peerSmooth));
#else
    orvena::bench::PrintLoad("after the runs");
    std::printf("PCL not built in: no ratios\n");
#endif
    return 0;
}
