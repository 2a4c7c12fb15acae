// The edge-analysis kernel's theoretical-edge run on a noisy 1,000,000-point
// scan of a box with one edge rounded at radius 2: a guide picked along the
// rounding, 10 sections, the theoretical-edge dialog's presets (region
// offset 10 %, neighbourhood 2 s, fitting tolerance 0.5 s, s the mean
// spacing). The grid build, the sections, the chains, the fits and the
// smoothing are all inside the timed call; the goal is under 2 s. One run
// for the guide's distances, then ComputeTheoreticalEdge best of three. Peak
// memory and the ratio (time over the 2 s goal) come last.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "BenchSupport.h"
#include "fitting/CFeatureCore.h"
#include "support/EdgeAnalysisClouds.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRepeats = 3;
constexpr int kSections = 10;
constexpr double kGoalSeconds = 2.0;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

}   // namespace

int main()
{
    orvena::test::RoundedBox box;
    box.spacing = orvena::test::RoundedBox::SpacingFor(box, 1.0e6);
    box.noise = 0.01;
    const orvena::test::EdgeCloud cloud = orvena::test::RoundedBoxSurface(box);
    CFeatureCore core;
    core.InitEdgeAnalysis();
    core.ResetSectionState();
    core.LoadEdgeAnalysisPoints(cloud.Count(), cloud.x.data(), cloud.y.data(), cloud.z.data());
    const double s = core.GetEdgeAnalysisSpacing();
    std::printf("rounded box 30 x 20 x 15, radius 2: %d points, mean spacing %.4f mm\n", cloud.Count(), s);

    const double h = box.radius * std::sqrt(0.5);
    const float y = static_cast<float>(box.size[1] - box.radius + h);
    const float z = static_cast<float>(box.size[2] - box.radius + h);
    float guide[3][3] = {{3.0f, y, z}, {15.0f, y, z}, {27.0f, y, z}};
    float* points[3] = {guide[0], guide[1], guide[2]};
    auto t0 = Clock::now();
    core.SetGuidePolyline(points, 3);
    core.MeasureDistanceToGuide();
    core.SampleGuidePolyline(kSections);
    core.SetDistanceLimitPercent(10);
    std::printf("guide distances and samples %.3f s (region offset 10 %%: %.3f mm)\n", Seconds(t0),
                core.GetDistanceLimit());

    double best = 1e30;
    int found = 0;
    double worst = 0.0;
    for (int r = 0; r < kRepeats; ++r) {
        t0 = Clock::now();
        core.ComputeTheoreticalEdge(static_cast<float>(0.5 * s), static_cast<float>(2.0 * s));
        best = std::min(best, Seconds(t0));
    }
    // How near the last polyline's points come to the flanks' intersection.
    const orvena::test::EdgeLine corner = box.FlankIntersection();
    found = core.GetSectionPolylinePointCount(CFeatureCore::TheoreticalEdge, 100);
    for (int m = 1; m <= found; ++m) {
        double p[3] = {};
        core.GetSectionPolylinePoint(CFeatureCore::TheoreticalEdge, 100, m, p);
        worst = std::max(worst, corner.DistanceTo({p[0], p[1], p[2]}));
    }
    std::printf(
        "ComputeTheoreticalEdge, %d sections: %.3f s (best of %d); %d edge points at tangent offset 100, "
        "farthest %.3f mm from the flanks' intersection\n",
        kSections, best, kRepeats, found, worst);
    std::printf("peak memory %.1f MB\n", orvena::bench::PeakMb());
    std::printf("ComputeTheoreticalEdge / 2 s goal: %.2f\n", best / kGoalSeconds);
    core.FreeEdgeAnalysis();
    core.ClearSectionLists();
    return 0;
}
