// The inlay preparation-line tracker on hand-made rings of inlay slices.

#include "prepline/detection/CORVAPLTrackingInlay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "prepline/detection/CORVAPLDetection.h"
#include "support/LogCapture.h"

namespace {

using orvena::test::LogCapture;

constexpr float Pi = 3.14159265f;

CORVAPt At(float x, float y, float z = 0.0f)
{
    // All test points get the same nx, so candidates differ in position only and the scores below
    // follow from distance and bend.
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    p.nx = -1.0f;
    return p;
}

// The candidate of slice i on a small circle of the local x-y plane.
CORVAPt OnCircle(int i, int n)
{
    // With n = 40 neighbours lie 9 degrees apart, a step of 2 * 0.2 * sin(4.5 degrees), about
    // 0.031. That is far below the 0.5 at which a step is refused, so a ring without gaps has no
    // doubtful step.
    const float a = 2.0f * Pi * static_cast<float>(i) / static_cast<float>(n);
    return At(3.0f + 0.2f * std::cos(a), 1.0f + 0.2f * std::sin(a));
}

// A ring of radial slices; slice i offers its circle point with `kind`
// unless `has` refuses it, and a vertical polyline through that point.
std::vector<CORVAPLInlaySlice> Ring(int n, const std::function<int(int)>& kind)
{
    std::vector<CORVAPLInlaySlice> slices(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        CORVAPLInlaySlice& s = slices[static_cast<size_t>(i)];
        const float a = 2.0f * Pi * static_cast<float>(i) / static_cast<float>(n);
        // The plane normal is perpendicular to the radial direction (cos a, sin a, 0). Slice 0 has
        // normal (0, 1, 0), so its plane holds the x and z axes.
        const float normal[3] = {-std::sin(a), std::cos(a), 0.0f};
        CORVAPLDetection::SetRadialSliceFrame(normal, s.Rotation, s.Translation);
        // Both clouds are created even for a slice that offers nothing, so an unoffered slice has
        // an empty candidate cloud and not a null one.
        s.Candidates = std::make_unique<CObjPtCloud>();
        s.Polyline = std::make_unique<CObjPtCloud>();
        const CORVAPt p = OnCircle(i, n);
        // The 41 points run from y = 0 to y = 2 at the candidate's x, 0.05 apart, so some polyline
        // point is always within 0.025 of the candidate's height.
        for (int k = 0; k <= 40; ++k)
            s.Polyline->AddPoint(At(p.x, static_cast<float>(k) * 0.05f));
        // Point and kind are added together or not at all, which keeps the two lists parallel by
        // index.
        if (kind(i) > 0) {
            s.Candidates->AddPoint(p);
            s.CandidateKinds.push_back(kind(i));
        }
    }
    return slices;
}

TEST(PLTrackingInlay, SmoothRingIsTrackedAsItIs)
{
    const int n = 40;
    std::vector<CORVAPLInlaySlice> slices = Ring(n, [](int) { return 9; });
    LogCapture log;
    CORVAPLTrackingInlay tracker;
    tracker.m_pMonitor = log.Monitor();
    ASSERT_EQ(tracker.TrackPrepLine(slices), 0) << log.Text();
    for (int i = 0; i < n; ++i) {
        // Exact equality is intended: a tracked point is the candidate itself, not a smoothed or
        // interpolated one.
        EXPECT_EQ(slices[static_cast<size_t>(i)].TrackPoint.x, OnCircle(i, n).x) << i;
        EXPECT_EQ(slices[static_cast<size_t>(i)].TrackPoint.y, OnCircle(i, n).y) << i;
    }
    EXPECT_TRUE(log.Contains("PosMinDiff = 0.000000\n"));
    EXPECT_TRUE(log.Contains("Tracking from 0 with 1 startpoints\n"));
    EXPECT_TRUE(log.Contains("Tracking from 13 with 1 startpoints\n"));
    EXPECT_TRUE(log.Contains("Tracking from 39 with 1 startpoints\n"));
    EXPECT_TRUE(log.Contains("***Reverse direction***\n"));
    EXPECT_TRUE(log.Contains("***Best PL starts at "));
}

TEST(PLTrackingInlay, SlicesWithoutCandidatesAreBridgedFromTheirPolylines)
{
    const int n = 40;
    // Slices 7 and 8 offer nothing; slice 0 only a weak candidate, so the
    // passes from slice 0 fail and the others carry the line.
    std::vector<CORVAPLInlaySlice> slices = Ring(n, [](int i) { return i == 7 || i == 8 ? 0 : (i == 0 ? 5 : 9); });
    LogCapture log;
    CORVAPLTrackingInlay tracker;
    tracker.m_pMonitor = log.Monitor();
    ASSERT_EQ(tracker.TrackPrepLine(slices), 0) << log.Text();
    EXPECT_FALSE(log.Contains("Tracking from 0 "));
    for (const int i : {7, 8}) {
        const CORVAPt& p = slices[static_cast<size_t>(i)].TrackPoint;
        // A negative tag marks a point that was bridged, not taken from a candidate.
        EXPECT_LT(p.tag, 0) << i;
        EXPECT_NEAR(p.x, OnCircle(i, n).x, 1e-5f);
        // The tolerance covers the polyline spacing: slice 7 has its circle point at y = 1.178,
        // and the nearest polyline point is at 1.2, off by 0.022.
        EXPECT_NEAR(p.y, OnCircle(i, n).y, 0.03f);
    }
    // Kind 5 keeps slice 0 from being a start, yet its candidate is still used when a pass from
    // elsewhere comes through.
    EXPECT_EQ(slices[0].TrackPoint.x, OnCircle(0, n).x);
}

TEST(PLTrackingInlay, ASliceWithoutPolylinePointsGetsNoBridge)
{
    // As above, but slice 7 has no polyline point to bridge with, and every
    // pass has to cross it.
    for (const bool null : {false, true}) {
        SCOPED_TRACE(null);
        const int n = 40;
        // Slice 0 keeps kind 9 here, so a weak start cannot be the reason for the failure.
        std::vector<CORVAPLInlaySlice> slices = Ring(n, [](int i) { return i == 7 || i == 8 ? 0 : 9; });
        if (null)
            slices[7].Polyline.reset();
        else
            slices[7].Polyline->m_vPoints.clear();
        // A marker value no candidate or default point has, so that a partial write by the failing
        // call would show.
        for (CORVAPLInlaySlice& s : slices)
            s.TrackPoint.x = -100.0f;
        LogCapture log;
        CORVAPLTrackingInlay tracker;
        tracker.m_pMonitor = log.Monitor();
        EXPECT_EQ(tracker.TrackPrepLine(slices), -1);
        EXPECT_TRUE(log.Contains(", slice 7\n")) << log.Text();
        for (const CORVAPLInlaySlice& s : slices)
            EXPECT_EQ(s.TrackPoint.x, -100.0f);
    }
}

TEST(PLTrackingInlay, StepScoresTheirLimitsAndBends)
{
    CORVAPLTrackingInlay tracker;
    tracker.PosMinDiff = 0.3f;
    const CORVAPt p = At(0, 0), q = At(-0.1f, 0);
    // With PosMinDiff = 0.3, a first step of 0.2 gets the full score. At 0.4, midway between 0.3
    // and 0.5, it gets half, and beyond 0.5 it is refused with -1.
    EXPECT_FLOAT_EQ(tracker.StepScore(nullptr, p, At(0.2f, 0), 0), 1.9999999f);
    EXPECT_FLOAT_EQ(tracker.StepScore(nullptr, p, At(0.4f, 0), 0), 1.9999999f * 0.5f);
    // The last argument stretches the limits: 0.8 with 1 scores like 0.4 with 0.
    EXPECT_FLOAT_EQ(tracker.StepScore(nullptr, p, At(0.8f, 0), 1), 1.9999999f * 0.5f);
    EXPECT_EQ(tracker.StepScore(nullptr, p, At(0.51f, 0), 0), -1.0f);
    // A preceding point adds the bend to the score. Straight on gives 10 * (0.8 + 0.2); a 90
    // degree bend loses the 0.8 part and leaves 2; the 135 degree turn after that is refused.
    EXPECT_FLOAT_EQ(tracker.StepScore(&q, p, At(0.2f, 0), 0), 10.0f * (0.8f + 0.19999999f));
    EXPECT_NEAR(tracker.StepScore(&q, p, At(0, 0.2f), 0), 10.0f * 0.19999999f, 1e-5f);
    EXPECT_EQ(tracker.StepScore(&q, p, At(-0.1f, 0.1f), 0), -1.0f);
    EXPECT_EQ(tracker.StepScore(&p, p, At(0.1f, 0), 0), -1.0f) << "no direction from a point to itself";
    tracker.PosMinDiff = 0.5f;
    // A larger PosMinDiff widens the range of full scores: 0.45 would lose part of its score at
    // 0.3.
    EXPECT_FLOAT_EQ(tracker.StepScore(nullptr, p, At(0.45f, 0), 0), 1.9999999f);
    // Of equal best weights the first one wins.
    EXPECT_EQ(CORVAPLTrackingInlay::BestWeightIndex({-1.0f, 2.0f, 2.0f}), 1);
    // Closing two points turns back on itself; a square of small steps
    // closes with the first step's bend rated in (90 degrees: its m part).
    tracker.PosMinDiff = 0.3f;
    CORVAPt a = At(0, 0), b = At(0.1f, 0), c = At(0.1f, 0.1f), d = At(0, 0.1f);
    EXPECT_EQ(tracker.ClosingScore({&a, &b}), -1.0f);
    // Each term is about 2, since a 90 degree bend scores 10 * 0.2 and a step without predecessor
    // 1.9999999. The result is therefore 0.7 * 2 = 1.4.
    EXPECT_NEAR(tracker.ClosingScore({&a, &b, &c, &d}), 0.7f * (2.0f - 2.0f + 2.0f), 1e-5f);
}

TEST(PLTrackingInlay, TooShortRingsFailAndReversingTwiceRestoresTheRing)
{
    for (const int n : {0, 1, 2}) {
        SCOPED_TRACE(n);
        std::vector<CORVAPLInlaySlice> slices = Ring(n, [](int) { return 9; });
        CORVAPLTrackingInlay tracker;
        EXPECT_EQ(tracker.TrackPrepLine(slices), -1);
        for (const CORVAPLInlaySlice& s : slices)
            EXPECT_EQ(s.TrackPoint.x, 0.0f);
    }
    std::vector<CORVAPLInlaySlice> slices = Ring(5, [](int i) { return 5 + i; });
    // Plain addresses, taken before the reversal, show that the clouds themselves change slices
    // and are not copied.
    std::vector<const CObjPtCloud*> polylines;
    for (const CORVAPLInlaySlice& s : slices)
        polylines.push_back(s.Polyline.get());
    CORVAPLTrackingInlay tracker;
    // ReverseSliceOrder works on the ring behind this pointer, so it has to be set when the method
    // is called directly.
    tracker.Slices = &slices;
    tracker.ReverseSliceOrder();
    // Slice i swaps with slice 4 - i: slice 0 now has kind 5 + 4 = 9, slice 1 the polyline of
    // slice 3, and slice 2 stays.
    EXPECT_EQ(slices[0].CandidateKinds, std::vector<int32_t>{9});
    EXPECT_EQ(slices[1].Polyline.get(), polylines[3]);
    tracker.ReverseSliceOrder();
    for (size_t i = 0; i < slices.size(); ++i) {
        EXPECT_EQ(slices[i].CandidateKinds, std::vector<int32_t>{5 + static_cast<int32_t>(i)});
        EXPECT_EQ(slices[i].Polyline.get(), polylines[i]);
    }
}

}   // namespace
