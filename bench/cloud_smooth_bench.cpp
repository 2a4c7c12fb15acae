// SmoothCloudAlongNormals, 10 passes on 1,000,000 points (the vertices of the
// synthetic jaw, jittered by 0.01 mm), radius 3.5 x the average point
// distance, against CGAL's jet_smooth_point_set with the same neighbour
// count (the mean size of our radius neighbourhoods), both on one thread.
// Prints seconds, peak memory, and last the ratio ours / CGAL (goal <= 0.5).
//
// Usage: cloud_smooth_bench [points (default 1000000)]

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "mesh/resolution/CORVASmoother.h"
#include "objects/CObjPtCloud.h"
#include "objects/grids/CORVACloudGrid.h"

#ifdef ORVENA_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#ifdef CGAL_EIGEN3_ENABLED
#include <CGAL/jet_smooth_point_set.h>
#endif
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

// Builds one noisy cloud, measures how many neighbours the smoothing radius catches, then times
// our smoother and, when it is built in, CGAL's on that cloud. The order matters: the neighbour
// count has to exist before the CGAL call, which takes a count where ours takes a radius. The
// search grid used for counting is dropped before the first clock starts.
constexpr int kPasses = 10;
constexpr float kRadiusFactor = 3.5f;

}   // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000000;
    GetMonitor()->m_bLogging = false;
    orvena::bench::UseThreads(1);
    // A closed triangle mesh has about twice as many triangles as vertices, so 1,000,000 points
    // ask for 2,020,000 triangles, the last 20,000 as a margin. Should the jaw still have fewer
    // vertices, the loop below stops at its last one.
    CObjTriMesh jaw = orvena::bench::MakeJaw(2 * count + count / 50);
    CObjPtCloud cloud;
    // The fixed seed gives the same jitter on every run of the same build.
    std::mt19937 rng(3u);
    std::uniform_real_distribution<float> jitter(-0.01f, 0.01f);
    for (int i = 0; i < count && i < jaw.GetNumPoints(); ++i) {
        CORVAPt p = jaw.m_vPoints[static_cast<size_t>(i)];
        p.x += jitter(rng);
        p.y += jitter(rng);
        p.z += jitter(rng);
        cloud.AddPoint(p);
    }
    cloud.ComputeBoundingBox();
    const float radius = kRadiusFactor * cloud.GetAveragePointDistance();
    // The mean neighbourhood size, on every 100th point.
    CORVACloudGrid* grid = cloud.GetCloudGrid(CORVASmoother::CloudGridCellFactor * cloud.GetAveragePointDistance());
    std::vector<CORVAPt*> found;
    double neighbours = 0.0;
    int samples = 0;
    // With 1,000,000 points this makes 10,000 queries; samples advances together with i and is the
    // divisor of the mean.
    for (int i = 0; i < cloud.GetNumPoints(); i += 100, ++samples) {
        found.clear();
        const CORVAPt& p = cloud.m_vPoints[static_cast<size_t>(i)];
        grid->GetPointsInRadius(p.x, p.y, p.z, found, radius);
        neighbours += static_cast<double>(found.size());
    }
    const unsigned k = static_cast<unsigned>(std::lround(neighbours / samples));
    // Otherwise the timed call could find the grid left over from the counting.
    cloud.DeleteSearchGrids();
    std::printf("Cloud smoothing of %d points, radius %.4f mm (%u neighbours on average), one thread\n",
                cloud.GetNumPoints(), radius, k);

    CObjPtCloud output;
    const Clock::time_point start = Clock::now();
    // The result goes to a separate cloud because the CGAL points are copied from the input
    // further down.
    CORVASmoother().SmoothCloudAlongNormals(cloud, output, radius, kPasses, true);
    const double ours = Seconds(start);
    std::printf("ours, %d passes: %.3f s, peak memory %.0f MB\n", kPasses, ours, orvena::bench::PeakMb());
#if defined(ORVENA_HAVE_CGAL) && defined(CGAL_EIGEN3_ENABLED)
    using Point3 = CGAL::Exact_predicates_inexact_constructions_kernel::Point_3;
    std::vector<Point3> points;
    points.reserve(cloud.m_vPoints.size());
    for (const CORVAPt& p : cloud.m_vPoints)
        points.emplace_back(p.x, p.y, p.z);
    // The clock starts after the copy, so converting the points is not charged to CGAL.
    const Clock::time_point peerStart = Clock::now();
    CGAL::jet_smooth_point_set<CGAL::Sequential_tag>(points, k);
    const double peer = Seconds(peerStart);
    std::printf("CGAL jet_smooth_point_set (k = %u): %.3f s\n", k, peer);
    std::printf("peak memory %.0f MB\n", orvena::bench::PeakMb());
    std::printf("ours / CGAL = %.2f (goal <= 0.5)\n", ours / peer);
#else
    std::printf("CGAL with Eigen not built in: no peer\n");
#endif
    return 0;
}
