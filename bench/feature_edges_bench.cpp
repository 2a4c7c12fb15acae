// The edge-analysis kernel's curvature run and sharp-edge detection on a
// noisy 1,000,000-point scan of a box with one edge rounded at radius 2:
// - ComputePointCurvatures (grid build, normal pass and curvature pass) at
//   r = 3 s on 16 threads against PCL's NormalEstimationOMP (k-d tree build
//   included, the same radius, 16 threads), which estimates a normal and a
//   curvature per point in one pass. Goal: at most 1.0 x the peer's time.
// - DetectSharpEdgeLines at 3.5 s after the curvature run, and the
//   correction SmoothSharpEdgeLines at 2 s. Goal: under 2 s.
// Best of three; peak memory and the ratio come last.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "fitting/CFeatureCore.h"
#include "support/EdgeAnalysisClouds.h"

#ifdef ORVENA_HAVE_PCL
#include <pcl/features/normal_3d_omp.h>
#include <pcl/point_types.h>
#include <pcl/search/kdtree.h>
#endif

namespace {

constexpr int kRepeats = 3;
constexpr int kThreads = 16;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

}   // namespace

int main()
{
    orvena::bench::UseThreads(kThreads);
    orvena::test::RoundedBox box;
    box.spacing = orvena::test::RoundedBox::SpacingFor(box, 1.0e6);
    // Scanner noise of about a tenth of the sample spacing.
    box.noise = 0.004;
    const orvena::test::EdgeCloud cloud = orvena::test::RoundedBoxSurface(box);
    CFeatureCore core;
    core.InitEdgeAnalysis();
    core.LoadEdgeAnalysisPoints(cloud.Count(), cloud.x.data(), cloud.y.data(), cloud.z.data());
    const double s = core.GetEdgeAnalysisSpacing();
    const double r = 3.0 * s;
    std::printf("rounded box 30 x 20 x 15, radius 2: %d points, mean spacing %.4f mm, %d threads\n", cloud.Count(), s,
                kThreads);

    double ours = 1e30;
    for (int rep = 0; rep < kRepeats; ++rep) {
        core.SetEdgeAnalysisRadius(r, 0.0);
        const auto t0 = Clock::now();
        const int result = core.ComputePointCurvatures();
        ours = std::min(ours, Seconds(t0));
        if (result != 0)
            std::printf("ComputePointCurvatures returned %d\n", result);
    }
    double meanValue = 0.0;
    for (const FeaturePoint& p : core.m_Points)
        meanValue += p.value[1];
    std::printf("ComputePointCurvatures at 3 s: %.3f s (mean curvature value %.4f)\n", ours,
                meanValue / core.m_nPoints);

    double ratio = -1.0;
#ifdef ORVENA_HAVE_PCL
    pcl::PointCloud<pcl::PointXYZ>::Ptr points(new pcl::PointCloud<pcl::PointXYZ>);
    points->resize(static_cast<size_t>(cloud.Count()));
    for (int i = 0; i < cloud.Count(); ++i)
        (*points)[static_cast<size_t>(i)] = pcl::PointXYZ(cloud.x[static_cast<size_t>(i)],
                                                          cloud.y[static_cast<size_t>(i)],
                                                          cloud.z[static_cast<size_t>(i)]);
    double theirs = 1e30;
    size_t theirCount = 0;
    for (int rep = 0; rep < kRepeats; ++rep) {
        pcl::NormalEstimationOMP<pcl::PointXYZ, pcl::Normal> estimation(kThreads);
        pcl::search::KdTree<pcl::PointXYZ>::Ptr tree(new pcl::search::KdTree<pcl::PointXYZ>);
        pcl::PointCloud<pcl::Normal> normals;
        const auto t0 = Clock::now();
        estimation.setInputCloud(points);
        estimation.setSearchMethod(tree);
        estimation.setRadiusSearch(r);
        estimation.compute(normals);
        theirs = std::min(theirs, Seconds(t0));
        theirCount = normals.size();
    }
    ratio = ours / theirs;
    std::printf("PCL NormalEstimationOMP at 3 s: %.3f s (%zu normals)\n", theirs, theirCount);
#else
    std::printf("PCL not built in: no peer\n");
#endif

    double detect = 1e30, correct = 1e30;
    int lines = 0;
    for (int rep = 0; rep < kRepeats; ++rep) {
        core.SetEdgeAnalysisRadius(3.5 * s, 0.0);
        auto t0 = Clock::now();
        core.DetectSharpEdgeLines(0.8);
        detect = std::min(detect, Seconds(t0));
        t0 = Clock::now();
        core.SmoothSharpEdgeLines(2.0 * s);
        correct = std::min(correct, Seconds(t0));
        lines = CFeatureCore::GetPolylineCount(core.m_pEdgeLines);
    }
    std::printf("DetectSharpEdgeLines at 3.5 s: %.3f s (%d lines); SmoothSharpEdgeLines at 2 s: %.3f s\n", detect,
                lines, correct);
    CFeatureCore::ClearPolylineList(&core.m_pEdgeLines);
    core.FreeEdgeAnalysis();

    std::printf("peak memory %.1f MB\n", orvena::bench::PeakMb());
    std::printf("DetectSharpEdgeLines: %.3f s (goal under 2 s)\n", detect);
    if (ratio >= 0.0)
        std::printf("ComputePointCurvatures / PCL NormalEstimationOMP at 16 threads: %.2f\n", ratio);
}
