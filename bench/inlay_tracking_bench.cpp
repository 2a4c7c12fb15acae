// The two trackers of inlay slices on 200 radial slices of the synthetic
// inlay cavity of the tests (tests/support/CavityShapes) at about 1 M
// points, the axis through the floor's centre along +z:
//
// - the estimation tracker (CORVAPLTrackingEstimation) on the estimated
//   line's slices, each with its two tangent candidates (classes 7 and 9);
// - the inlay tracker (CORVAPLTrackingInlay) on the same slices, each given
//   its section sorted from the top down as its polyline.
//
// Goal: each tracker under 20 ms. The stages before the trackers (the move
// into the axis frame, the slicing, the tangent candidates) and the whole
// estimation (EstimateInlayLine) are timed too; each tracked line is checked
// against the rim (its largest distance printed). Best of a few rounds
// (optional argument, default 5); peak memory, then the ratio of the slower
// tracker to the goal last.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchSupport.h"
#include "objects/CObjPtCloud.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "prepline/detection/CORVAPLEstimationInlay.h"
#include "prepline/detection/CORVAPLTrackingEstimation.h"
#include "prepline/detection/CORVAPLTrackingInlay.h"
#include "support/CavityShapes.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::PeakMb;
using orvena::bench::Seconds;
using orvena::test::CavityShape;

constexpr int kSlices = 200;
constexpr double kTrackGoal = 0.020;
// About 1 M points over the 10 x 8 mm block.
constexpr float kStep = 0.0089f;

// The tracked points of the slices back in the axis frame.
CObjPtCloud TrackedLine(const std::vector<CORVAPLInlaySlice>& slices)
{
    CORVAPtCloudFunc cloudFunc;
    CObjPtCloud line;
    for (const CORVAPLInlaySlice& s : slices) {
        CORVAPt p;
        cloudFunc.TransformPointInverse(s.TrackPoint, p, s.Rotation, s.Translation);
        line.AddPoint(p);
    }
    return line;
}

// The rim in the axis frame (the floor's centre at the origin).
std::vector<CORVAPt> RimInAxisFrame(const CavityShape& shape)
{
    std::vector<CORVAPt> rim = shape.Rim(0.02f);
    for (CORVAPt& p : rim)
        p.z += CavityShape::Depth;
    return rim;
}

template <class Tracker>
double BestTrack(std::vector<CORVAPLInlaySlice>& slices, int rounds, int& result)
{
    double best = 1e30;
    for (int r = 0; r < rounds; ++r) {
        Tracker tracker;
        const auto t0 = Clock::now();
        result = tracker.TrackPrepLine(slices);
        best = std::min(best, Seconds(t0));
    }
    return best;
}

}   // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    orvena::bench::UseThreads(1);
    const CavityShape shape;
    auto t0 = Clock::now();
    CObjPtCloud cloud = orvena::test::MakeCavityCloud(shape, kStep);
    const double make = Seconds(t0);
    std::printf("cavity cloud: %d points (made in %.3f s), %d slices, best of %d rounds\n", cloud.GetNumPoints(), make,
                kSlices, rounds);
    const float band = 2.0f * kStep;
    const float axisPoint[3] = {0.0f, 0.0f, -CavityShape::Depth};
    const float axisDirection[3] = {0.0f, 0.0f, 1.0f};

    // The stages before the trackers, as the estimation runs them.
    CORVAPLEstimationInlay estimation;
    float R[9], t[3];
    t0 = Clock::now();
    estimation.AxisFrame(axisPoint, axisDirection, R, t);
    CORVAPtCloudFunc cloudFunc;
    CObjPtCloud work;
    cloudFunc.TransformCloud(cloud, work, R, t);
    const double move = Seconds(t0);
    std::vector<CORVAPLInlaySlice> slices;
    t0 = Clock::now();
    if (estimation.SliceCloud(work, kSlices, band, slices) != 0) {
        std::printf("slicing failed\n");
        return 1;
    }
    const double slicing = Seconds(t0);
    float top = 0.0f, bottom = 0.0f;
    CORVAPLEstimationInlay::HeightRange(slices, top, bottom);
    t0 = Clock::now();
    estimation.AnalyseSlices(work, slices, top, bottom);
    const double analysis = Seconds(t0);
    std::printf("stages: move into the axis frame %.4f s, slicing %.4f s, tangent candidates %.4f s\n", move, slicing,
                analysis);
    const std::vector<CORVAPt> rim = RimInAxisFrame(shape);

    int result = -1;
    const double estimationTrack = BestTrack<CORVAPLTrackingEstimation>(slices, rounds, result);
    std::printf("CORVAPLTrackingEstimation: %.4f s (goal %.3f s), result %d, largest distance from the rim %.3f mm\n",
                estimationTrack, kTrackGoal, result,
                result == 0 ? CavityShape::MaxDistanceToLoop(TrackedLine(slices).m_vPoints, rim) : -1.0f);

    // The inlay tracker follows the sections, sorted from the top down.
    for (CORVAPLInlaySlice& s : slices) {
        s.Polyline = std::make_unique<CObjPtCloud>(*s.Section);
        std::stable_sort(s.Polyline->m_vPoints.begin(), s.Polyline->m_vPoints.end(),
                         [](const CORVAPt& a, const CORVAPt& b) { return a.y > b.y; });
        s.TrackPoint = CORVAPt();
    }
    const double inlayTrack = BestTrack<CORVAPLTrackingInlay>(slices, rounds, result);
    std::printf("CORVAPLTrackingInlay:      %.4f s (goal %.3f s), result %d, largest distance from the rim %.3f mm\n",
                inlayTrack, kTrackGoal, result,
                result == 0 ? CavityShape::MaxDistanceToLoop(TrackedLine(slices).m_vPoints, rim) : -1.0f);

    double whole = 1e30;
    int estimated = -1;
    for (int r = 0; r < std::min(rounds, 3); ++r) {
        CORVAPLEstimationInlay run;
        CObjPtCloud line;
        t0 = Clock::now();
        estimated = run.EstimateInlayLine(cloud, axisPoint, axisDirection, band, line, 0);
        whole = std::min(whole, Seconds(t0));
    }
    std::printf("EstimateInlayLine end to end: %.4f s, result %d\n", whole, estimated);
    std::printf("peak memory: %.1f MB\n", PeakMb());
    std::printf("ratio (slower tracker / goal): %.3f\n", std::max(estimationTrack, inlayTrack) / kTrackGoal);
    return 0;
}
