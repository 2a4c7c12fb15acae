// The LOP filter on a noisy scan: the vertices of the synthetic jaw (about
// 200,000 points with their normals), moved along their normals by up to
// ±0.02 mm of noise. CORVAPtCloudFunc::LOPFilter with a sample radius of 1.5
// and a search radius of 4 average point distances, repulsion 0.3 and 10
// iterations, on one thread and on all processors, against CGAL's
// wlop_simplify_and_regularize_point_set (parallel tag, TBB's threads) with
// the same neighbour radius, the same iterations and the share of points our
// filter retains.
//
// Prints the times (best of the rounds), the retained counts, the mean
// distance of the results to the jaw's noise-free vertices, and last the
// ratio of our time on all processors to CGAL's.
//
// Usage: cloud_lop_bench [--rounds R]

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVACloudGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"

#ifdef ORVENA_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/wlop_simplify_and_regularize_point_set.h>
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr int kJawTriangles = 400000;
constexpr float kNoise = 0.02f;
constexpr float kSampleFactor = 1.5f;
constexpr float kSearchFactor = 4.0f;
constexpr float kRepulsion = 0.3f;
constexpr int kIterations = 10;

// Mean distance of the points to the nearest noise-free vertex.
double MeanError(CObjPtCloud& clean, const std::vector<CORVAPt>& points, float limit)
{
    CORVACloudGrid* grid = clean.GetCloudGrid(limit);
    double sum = 0.0;
    int counted = 0;
    for (const CORVAPt& p : points) {
        const CORVAPt* q = grid->FindNearestPoint(p.x, p.y, p.z, limit);
        if (!q)
            continue;
        sum += std::sqrt(double(p.x - q->x) * (p.x - q->x) + double(p.y - q->y) * (p.y - q->y) +
                         double(p.z - q->z) * (p.z - q->z));
        ++counted;
    }
    return counted ? sum / counted : -1.0;
}

}   // namespace

int main(int argc, char** argv)
{
    const orvena::bench::BenchOptions options = orvena::bench::ParseBenchOptions(argc, argv);
    GetMonitor()->m_bLogging = false;
    const CObjTriMesh jaw = orvena::bench::MakeJaw(kJawTriangles);
    CObjPtCloud clean, noisy;
    std::mt19937 engine(58);
    std::uniform_real_distribution<float> noise(-kNoise, kNoise);
    for (const CORVAPt& v : jaw.m_vPoints) {
        clean.AddPoint(v);
        CORVAPt p = v;
        const float d = noise(engine);
        p.x += d * v.nx;
        p.y += d * v.ny;
        p.z += d * v.nz;
        noisy.AddPoint(p);
    }
    clean.ComputeBoundingBox();
    noisy.ComputeBoundingBox();
    noisy.m_bHasNormals = 1;
    const float spacing = noisy.GetAveragePointDistance();
    const float sampleRadius = kSampleFactor * spacing, searchRadius = kSearchFactor * spacing;
    const int n = noisy.GetNumPoints();
    std::printf(
        "%d points, average distance %.4f mm, sample radius %.4f, search radius %.4f, %d iterations, "
        "%d processors\n",
        n, spacing, sampleRadius, searchRadius, kIterations, omp_get_num_procs());
    std::printf("noise: mean distance to the clean vertices %.5f mm\n",
                MeanError(clean, noisy.m_vPoints, 4.0f * spacing));

    double ours[2] = {0.0, 0.0};
    int retained = 0;
    const int threads[2] = {1, omp_get_num_procs()};
    for (int t = 0; t < 2; ++t) {
        orvena::objects::SetMeshLoopThreadOverride(threads[t]);
        double best = 1e30;
        CObjPtCloud result;
        for (int r = 0; r < options.rounds; ++r) {
            CObjPtCloud input = noisy;
            CObjPtCloud out;
            CORVAPtCloudFunc f;
            const Clock::time_point start = Clock::now();
            if (f.LOPFilter(input, sampleRadius, searchRadius, kRepulsion, kIterations, out) != 0) {
                std::printf("LOPFilter failed\n");
                return 1;
            }
            best = std::min(best, Seconds(start));
            result = out;
        }
        ours[t] = best;
        retained = result.GetNumPoints();
        std::printf("LOPFilter, %2d threads: %8.3f s, %d points (%.2f %%), mean error %.5f mm\n", threads[t], best,
                    retained, 100.0 * retained / n, MeanError(clean, result.m_vPoints, 4.0f * spacing));
    }
    orvena::objects::SetMeshLoopThreadOverride(0);

#ifdef ORVENA_HAVE_CGAL
    using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
    using Point = Kernel::Point_3;
    std::vector<Point> points;
    points.reserve(static_cast<size_t>(n));
    for (const CORVAPt& p : noisy.m_vPoints)
        points.emplace_back(p.x, p.y, p.z);
    const double percentage = 100.0 * retained / n;
#ifdef ORVENA_HAVE_CGAL_TBB
    using Tag = CGAL::Parallel_tag;
    const char* tagName = "parallel";
#else
    using Tag = CGAL::Sequential_tag;
    const char* tagName = "sequential";
#endif
    double cgal = 1e30;
    std::vector<Point> output;
    for (int r = 0; r < options.rounds; ++r) {
        output.clear();
        const Clock::time_point start = Clock::now();
        CGAL::wlop_simplify_and_regularize_point_set<Tag>(points, std::back_inserter(output),
                                                          CGAL::parameters::select_percentage(percentage)
                                                              .neighbor_radius(searchRadius)
                                                              .number_of_iterations(kIterations));
        cgal = std::min(cgal, Seconds(start));
    }
    std::vector<CORVAPt> cgalPoints;
    for (const Point& p : output) {
        CORVAPt q;
        q.x = static_cast<float>(p.x());
        q.y = static_cast<float>(p.y());
        q.z = static_cast<float>(p.z());
        cgalPoints.push_back(q);
    }
    std::printf("CGAL WLOP (%s): %8.3f s, %zu points, mean error %.5f mm\n", tagName, cgal, output.size(),
                MeanError(clean, cgalPoints, 4.0f * spacing));
    std::printf("ours (%d threads) / CGAL = %.3f (goal <= 0.5)\n", threads[1], ours[1] / cgal);
#else
    std::printf("CGAL not found: no peer; ours %.3f s on %d threads\n", ours[1], threads[1]);
#endif
    return 0;
}
