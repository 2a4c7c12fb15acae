// The convex hull in the view plane of 1,000,000 points: the vertices of the
// synthetic jaw, resampled with noise to that count, seen along a slanted
// view direction. CORVAPtCloudFunc::ConvexHullInViewPlane (frame, flattening,
// Graham scan, mapping back) on one thread and on all processors, against
// CGAL's convex_hull_2 on the points already flattened into the same plane
// frame (the flattening is not timed for CGAL).
//
// Prints the times (best of the rounds) and hull sizes, and last the ratio of
// our time on all processors to CGAL's.
//
// Usage: cloud_hull_bench [--rounds R]

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/MeshObjectUtils.h"
#include "pointcloud/CORVAPtCloudFunc.h"

#ifdef ORVENA_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/convex_hull_2.h>
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr int kPoints = 1000000;

}   // namespace

int main(int argc, char** argv)
{
    const orvena::bench::BenchOptions options = orvena::bench::ParseBenchOptions(argc, argv);
    GetMonitor()->m_bLogging = false;
    const CObjTriMesh jaw = orvena::bench::MakeJaw(orvena::bench::kJawTriangles);
    CObjPtCloud cloud;
    cloud.ReservePoints(kPoints);
    std::mt19937 engine(547);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    for (int i = 0; i < kPoints; ++i) {
        CORVAPt p = jaw.m_vPoints[static_cast<size_t>(i) % jaw.m_vPoints.size()];
        p.x += noise(engine);
        p.y += noise(engine);
        p.z += noise(engine);
        cloud.AddPoint(p);
    }
    cloud.ComputeBoundingBox();
    float direction[3] = {0.3f, -0.4f, 0.87f};
    CORVAMathCore math;
    math.Normalize(direction[0], direction[1], direction[2]);
    std::printf("%d points, view direction (%.3f, %.3f, %.3f), %d processors\n", kPoints, direction[0], direction[1],
                direction[2], omp_get_num_procs());

    double ours[2] = {0.0, 0.0};
    const int threads[2] = {1, omp_get_num_procs()};
    for (int t = 0; t < 2; ++t) {
        orvena::objects::SetMeshLoopThreadOverride(threads[t]);
        double best = 1e30;
        int size = 0;
        for (int r = 0; r < options.rounds; ++r) {
            CObjPtCloud hull;
            CORVAPtCloudFunc f;
            const Clock::time_point start = Clock::now();
            if (f.ConvexHullInViewPlane(cloud, direction, hull) != 0) {
                std::printf("ConvexHullInViewPlane failed\n");
                return 1;
            }
            best = std::min(best, Seconds(start));
            size = hull.GetNumPoints();
        }
        ours[t] = best;
        std::printf("ConvexHullInViewPlane, %2d threads: %8.4f s, %d hull points\n", threads[t], best, size);
    }
    orvena::objects::SetMeshLoopThreadOverride(0);

#ifdef ORVENA_HAVE_CGAL
    // The same plane frame as ours: the cloud's centre to the origin, the
    // direction onto +Z.
    float centre[3];
    cloud.GetCenter(centre);
    const float origin[3] = {0, 0, 0}, zAxis[3] = {0, 0, 1};
    float R[9], tr[3];
    math.ComputeAlignmentTransform(centre, origin, direction, zAxis, R, tr, false);
    using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
    std::vector<Kernel::Point_2> plane;
    plane.reserve(kPoints);
    for (const CORVAPt& p : cloud.m_vPoints)
        plane.emplace_back(R[0] * p.x + R[1] * p.y + R[2] * p.z + tr[0], R[3] * p.x + R[4] * p.y + R[5] * p.z + tr[1]);
    double cgal = 1e30;
    size_t size = 0;
    for (int r = 0; r < options.rounds; ++r) {
        std::vector<Kernel::Point_2> hull;
        const Clock::time_point start = Clock::now();
        CGAL::convex_hull_2(plane.begin(), plane.end(), std::back_inserter(hull));
        cgal = std::min(cgal, Seconds(start));
        size = hull.size();
    }
    std::printf("CGAL convex_hull_2: %8.4f s, %zu hull points\n", cgal, size);
    std::printf("ours (%d threads) / CGAL = %.3f (goal <= 1)\n", threads[1], ours[1] / cgal);
#else
    std::printf("CGAL not found: no peer; ours %.4f s on %d threads\n", ours[1], threads[1]);
#endif
    return 0;
}
