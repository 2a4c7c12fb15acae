// The sectional inlay tracker's graph and the parts it tracks, on hand-made
// slices.

#include "prepline/detection/CORVAPLTrackingInlay2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "SectionRingFixture.h"
#include "support/LogCapture.h"

namespace {

using orvena::test::AddCandidate;
using orvena::test::HandPart;
using orvena::test::LevelHeight;
using orvena::test::LevelSlices;
using orvena::test::LogCapture;
using orvena::test::PointAt;
using orvena::test::RingPoint;
using orvena::test::RingTangent;
using orvena::test::SectionRing;

// Names the parameter set a table row runs with, so that rows for different sets can share one
// loop.
enum class Parameters { Ring, Ridge, Upward };

// Switches the tracker to the row's parameter set. The last branch has no test of its own, so a
// value added to the enum would run with the upward parameters until it gets its own branch.
void Use(CORVAPLTrackingInlay2& tracker, Parameters set)
{
    if (set == Parameters::Ring)
        tracker.UseRingParameters();
    else if (set == Parameters::Ridge)
        tracker.UseRidgeParameters();
    else
        tracker.UseUpwardParameters();
}

// n slices in the identity frame; slice i offers one candidate of kind 9 at
// (1 + 0.05 i, 1) unless it is listed as empty.
std::vector<CORVAPLInlaySlice> LocalSlices(int n, const std::set<int>& empty)
{
    // Candidate x grows by 0.05 a slice, so the expected x of a point tells which slice it came
    // from, and a bridge point can be checked against the same line.
    std::vector<CORVAPLInlaySlice> slices(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        CORVAPLInlaySlice& s = slices[static_cast<size_t>(i)];
        // An empty slice still gets a cloud, one with no points in it, so the tests with empty
        // slices exercise missing candidates and not a null pointer.
        s.Candidates = std::make_unique<CObjPtCloud>();
        if (!empty.count(i))
            AddCandidate(s, PointAt(1.0f + 0.05f * static_cast<float>(i), 1.0f, 0.0f), 9);
    }
    return slices;
}

// The expected values follow 10 (1 - (d / r)^2), with r 0.5 for the ring and 0.3 for the ridge
// parameters: d = 0.25 on the ring gives 10 (1 - 0.25) = 7.5, as does 0.15 on the ridge. Past r
// the score stays at 0 up to a limit, and beyond that limit it is -1, a refusal and not merely a
// poor score.
TEST(PLTrackingInlay2, PlanarScoreOfTheDistanceInTheSlicePlane)
{
    struct Case {
        Parameters set;
        float dx, dy, dz;
        float expected;
    };
    // The ring rows at 1.0 and 1.01 hold the limit from both sides: 1.0 still scores 0, 1.01 is
    // refused. The row with dz = 5 keeps the full 10, which shows that the offset across the slice
    // plane does not count.
    const Case cases[] = {
        {Parameters::Ring, 0.0f, 0.0f, 0.0f, 10.0f},    {Parameters::Ring, 0.0f, 0.25f, 0.0f, 7.5f},
        {Parameters::Ring, 0.3f, 0.4f, 0.0f, 0.0f},     {Parameters::Ring, 1.0f, 0.0f, 0.0f, 0.0f},
        {Parameters::Ring, 0.0f, 1.01f, 0.0f, -1.0f},   {Parameters::Ring, 0.0f, 0.0f, 5.0f, 10.0f},
        {Parameters::Ridge, 0.15f, 0.0f, 0.0f, 7.5f},   {Parameters::Ridge, 0.3f, 0.0f, 0.0f, 0.0f},
        {Parameters::Ridge, 0.0f, -0.51f, 0.0f, -1.0f},
    };
    for (const Case& c : cases) {
        CORVAPLTrackingInlay2 tracker;
        Use(tracker, c.set);
        // The reference point lies away from the origin, so a score taken from p alone instead of
        // from the difference would not pass.
        const CORVAPt r = PointAt(2.0f, 3.0f, 0.0f);
        const CORVAPt p = PointAt(2.0f + c.dx, 3.0f + c.dy, c.dz);
        EXPECT_NEAR(tracker.PlanarScore(p, r), c.expected, 1e-5f) << c.dx << " " << c.dy << " " << c.dz;
    }
}

// A step of 0.1 without a previous point scores 9, while a straight step of 0.2 with one scores
// 10. A right-angled bend at length 0.2 costs one point, but a turn of 120 degrees, to (-0.1,
// 0.173), is refused with -1. A step of length zero after a previous point is refused as well.
TEST(PLTrackingInlay2, SpatialStepScoreOfLengthAndBend)
{
    struct Case {
        bool withPrevious;
        float previous[3];
        float step[3];
        // Number of slices the step skips. The length is judged per slice: 0.6 with gap 1 is 0.6 /
        // 2 = 0.3 a slice and scores 4.5, just like 0.3 with gap 0.
        int gap;
        float expected;
    };
    // The step starts at the origin; the previous point lies behind it.
    const Case cases[] = {
        {false, {0, 0, 0}, {0.1f, 0, 0}, 0, 9.0f},
        {false, {0, 0, 0}, {0, 0.3f, 0}, 0, 4.5f},
        {false, {0, 0, 0}, {0, 0, 0.41f}, 0, -1.0f},
        {false, {0, 0, 0}, {0.6f, 0, 0}, 1, 4.5f},
        {true, {-0.2f, 0, 0}, {0.2f, 0, 0}, 0, 10.0f},
        {true, {-0.2f, 0, 0}, {0, 0.2f, 0}, 0, 9.0f},
        {true, {-0.2f, 0, 0}, {-0.1f, 0.17320508f, 0}, 0, -1.0f},
        {true, {-0.2f, 0, 0}, {0, 0, 0}, 0, -1.0f},
    };
    for (const Case& c : cases) {
        CORVAPLTrackingInlay2 tracker;
        tracker.UseUpwardParameters();
        const CORVAPt q = PointAt(c.previous[0], c.previous[1], c.previous[2]);
        const CORVAPt p = PointAt(0, 0, 0);
        const CORVAPt next = PointAt(c.step[0], c.step[1], c.step[2]);
        // A missing previous point is passed as null. Passing q with its zeros instead would mean
        // a previous point that coincides with p, which is a different case.
        EXPECT_NEAR(tracker.StepScore(c.withPrevious ? &q : nullptr, p, next, c.gap), c.expected, 1e-4f)
            << c.step[0] << " " << c.step[1] << " " << c.step[2] << " gap " << c.gap;
    }
}

// Open trackings from slice 0 over `count` of the slices: what bridges can
// cross, where the graph breaks, and where a look-ahead must stop.
TEST(PLTrackingInlay2, BridgesAreLimitedByMaxBridgesAndTheRange)
{
    // A result of 0 does not mean that the whole range was covered: a path that breaks off early
    // also returns 0 and is then shorter than count. In this table -1 stands for no path, and its
    // length is not looked at.
    struct Case {
        const char* what;
        Parameters set;
        int slices;
        // With count equal to slices the range is the whole ring and the tracking is closed; with
        // a smaller count it is an open line that ends at slice count - 1.
        int count;
        std::set<int> empty;
        int result;
        int length;
        std::vector<int> bridgeTags;   // tags of the path's points in the empty slices
    };
    // Bridges in a row are tagged -1, -2, -3 after a real node, but -2, -3 after a start point, so
    // a start counts as if one bridge were already used. With the ring's limit of three that
    // leaves two, and with the ridge's limit of one it leaves none, which is why an empty slice 1
    // gives -1 there.
    const Case cases[] = {
        {"one bridge over one slice", Parameters::Ridge, 12, 10, {4}, 0, 10, {-1}},
        {"a second bridge in a row is refused", Parameters::Ridge, 12, 10, {4, 5}, 0, 4, {}},
        {"a start point is not bridged with one", Parameters::Ridge, 12, 10, {1}, -1, 0, {}},
        {"three bridges follow a real node", Parameters::Ring, 12, 10, {3, 4, 5}, 0, 10, {-1, -2, -3}},
        {"a fourth is refused", Parameters::Ring, 12, 10, {3, 4, 5, 6}, 0, 3, {}},
        {"two bridges follow a start point", Parameters::Ring, 12, 10, {1, 2}, 0, 10, {-2, -3}},
        {"a third after a start is refused", Parameters::Ring, 12, 10, {1, 2, 3}, 0, 3, {-2, -3}},
        {"no look-ahead past the range's end", Parameters::Ring, 10, 9, {8, 9}, 0, 8, {}},
        {"the closed ring looks past slice n - 1", Parameters::Ring, 10, 10, {8, 9}, 0, 10, {-1, -2}},
    };
    for (const Case& c : cases) {
        std::vector<CORVAPLInlaySlice> slices = LocalSlices(c.slices, c.empty);
        LogCapture log;
        CORVAPLTrackingInlay2 tracker;
        tracker.m_pMonitor = log.Monitor();
        tracker.SectionSlices = &slices;
        tracker.Slices = &slices;
        Use(tracker, c.set);
        tracker.PrepareTracking(c.count);
        std::vector<CORVAPt*> path;
        float weight = -1.0f;
        ASSERT_EQ(tracker.TrackFromSlice(0, c.count, path, weight), c.result) << c.what << "\n" << log.Text();
        if (c.result != 0)
            continue;
        ASSERT_EQ(static_cast<int>(path.size()), c.length) << c.what << "\n" << log.Text();
        // A shortened path must come from the level that could not be added. With slices 4 and 5
        // empty under the ridge parameters, levels 0 to 3 exist, the length is 4 and the log names
        // level 4.
        if (c.length < c.count) {
            EXPECT_TRUE(log.Contains("AddGraphLevel failed, level = " + std::to_string(c.length) + "\n")) << c.what;
        }
        std::vector<int> tags;
        for (int i = 0; i < c.length; ++i) {
            const CORVAPt& p = *path[static_cast<size_t>(i)];
            // The tracking starts at slice 0, so the index in the path is also the slice number. A
            // point in a slice without candidates can only be a bridge, recognised by its tag; in
            // the other slices the slice's own candidate must have been taken.
            if (c.empty.count(i)) {
                tags.push_back(p.tag);
            } else {
                EXPECT_FLOAT_EQ(p.x, 1.0f + 0.05f * static_cast<float>(i)) << c.what << " slice " << i;
            }
        }
        EXPECT_EQ(tags, c.bridgeTags) << c.what;
        // On an open line a bridge point lies on the way between its neighbours.
        for (int i = 1; i < c.length; ++i)
            if (c.empty.count(i) && c.count < c.slices) {
                // The closed case is left out because its bridges lead from x = 1.35 in slice 7
                // back to x = 1.0 in slice 0, not along the rising line.
                EXPECT_NEAR(path[static_cast<size_t>(i)]->x, 1.0f + 0.05f * static_cast<float>(i), 1e-5f) << c.what;
            }
        // This empties BridgePoints, so the path, which holds pointers, is read completely before
        // the call.
        tracker.FinishTracking();
        EXPECT_TRUE(tracker.BridgePoints.empty());
    }
}

TEST(PLTrackingInlay2, AClosedTrackingAddsTheClosingTermOrFindsNoRing)
{
    // Candidates all at one point close; a ring that drifts 0.3 a slice
    // cannot close its last step back onto the first.
    for (const float drift : {0.0f, 0.3f}) {
        // Steps of 0.3 stay within the ring's reach, so all ten levels can be built. Only the
        // closing step, from x = 2.7 back to 0, is too long, which is why the failure is expected
        // from the search for the best path and not from adding a level.
        std::vector<CORVAPLInlaySlice> slices(10);
        for (int i = 0; i < 10; ++i)
            AddCandidate(slices[static_cast<size_t>(i)], PointAt(drift * static_cast<float>(i), 1.0f, 0.0f), 9);
        LogCapture log;
        CORVAPLTrackingInlay2 tracker;
        tracker.m_pMonitor = log.Monitor();
        tracker.SectionSlices = &slices;
        tracker.Slices = &slices;
        tracker.UseRingParameters();
        tracker.PrepareTracking(10);
        std::vector<CORVAPt*> path;
        float weight = 0.0f;
        const int result = tracker.TrackFromSlice(0, 10, path, weight);
        if (drift == 0.0f) {
            // The sum is 2.7 + 87.3 + 7 = 97. Without the closing term it would be 90, far outside
            // the tolerance.
            ASSERT_EQ(result, 0) << log.Text();
            // Start 2.7, nine steps of 2.7 + 7, closing 0.7 (10 - 10 + 10).
            EXPECT_NEAR(weight, 2.7f + 9.0f * 9.7f + 7.0f, 1e-3f);
            // A successful closed tracking leaves no range set, although FinishTracking has not
            // been called here.
            EXPECT_EQ(tracker.RangeStart, -1);
        } else {
            EXPECT_EQ(result, -1);
            EXPECT_TRUE(log.Contains("FindBestPL failed!\n")) << log.Text();
        }
    }
}

TEST(PLTrackingInlay2, ReversingAWrappingRangeTwiceRestoresIt)
{
    // The addresses of the clouds serve as identities: reversing moves the clouds between slices
    // without copying them, so a pointer noted beforehand tells where each one went.
    std::vector<CORVAPLInlaySlice> slices = LocalSlices(10, {});
    std::vector<const CObjPtCloud*> before;
    for (const CORVAPLInlaySlice& s : slices)
        before.push_back(s.Candidates.get());
    CORVAPLTrackingInlay2 tracker;
    tracker.Slices = &slices;
    tracker.ReverseSliceRange(8, 5);   // slices 8, 9, 0, 1, 2
    // The range is mirrored in ring order: 8 swaps with 2, 9 with 1, and 0 stays in the middle.
    // Slice 3, the first one past the range, must not move.
    EXPECT_EQ(slices[8].Candidates.get(), before[2]);
    EXPECT_EQ(slices[9].Candidates.get(), before[1]);
    EXPECT_EQ(slices[0].Candidates.get(), before[0]);
    EXPECT_EQ(slices[2].Candidates.get(), before[8]);
    EXPECT_EQ(slices[3].Candidates.get(), before[3]);
    tracker.ReverseSliceRange(8, 5);
    for (size_t i = 0; i < slices.size(); ++i)
        EXPECT_EQ(slices[i].Candidates.get(), before[i]) << i;
}

// A plane run's part: the longer of the forward and the reverse path, kept
// when it has min(run length, 12) points.
TEST(PLTrackingInlay2, PlaneRunPartsNeedTheirMinimumLength)
{
    struct Case {
        // The run covers count slices from slice from on, and may pass the end of the ring.
        int from, count;
        int firstCandidate, lastCandidate;   // the slices with rim candidates
        // Result 0 with length 0 is a run too short to track; -1 is a run that was tracked without
        // reaching the minimum. Neither leaves a part.
        int result;
        int start, length;
        bool reverse;
    };
    // In the first row slice 10 has no candidate, but the reverse path starts at slice 39 and gets
    // 20 points down to slice 20, so the part begins at 10 + (30 - 20) = 20. The rows with 40
    // slices sit on either side of the minimum: candidates in 10 to 21 make 12 points and are
    // kept, 10 to 20 make 11 and are not.
    const Case cases[] = {
        {10, 30, 20, 39, 0, 20, 20, true},   // reverse path over 20 levels starts 10 slices in
        {10, 8, 10, 16, -1, 0, 0, false},    // a run of 8 needs all 8
        {10, 8, 10, 17, 0, 10, 8, false},  {10, 40, 10, 21, 0, 10, 12, false},   // a long run takes 12
        {10, 40, 10, 20, -1, 0, 0, false}, {50, 20, 50, 69, 0, 50, 20, false},   // wraps through slice 0
        {10, 1, 10, 10, 0, 0, 0, false},                                         // too short to track, not a failure
    };
    const int n = 60;
    for (const Case& c : cases) {
        std::vector<CORVAPLInlaySlice> slices = SectionRing(n);
        for (int i = c.firstCandidate; i <= c.lastCandidate; ++i)
            AddCandidate(slices[static_cast<size_t>(i % n)], RingPoint(static_cast<float>(i), n, 0.0f, 1.0f), 9);
        LogCapture log;
        CORVAPLTrackingInlay2 tracker;
        tracker.m_pMonitor = log.Monitor();
        tracker.SectionSlices = &slices;
        tracker.Slices = &slices;
        // The candidates are added in model coordinates and tracked in the frames of their slices,
        // so this has to come before the tracking. The finished part is nevertheless expected in
        // model coordinates.
        tracker.TransformCandidatesToSlices();
        // The run's last slice is inclusive and wrapped: 50 + 20 - 1 = 69 becomes slice 9.
        const int result =
            tracker.TrackPlaneRun(orvena::test::TypeRun(c.from, (c.from + c.count - 1) % n, c.count, 1, -1, -1), 3);
        EXPECT_EQ(result, c.result) << c.from << "+" << c.count << "\n" << log.Text();
        if (c.length == 0) {
            EXPECT_TRUE(tracker.Parts.empty());
            continue;
        }
        ASSERT_EQ(tracker.Parts.size(), 1u);
        const SharedTrackPart& part = *tracker.Parts[0];
        EXPECT_EQ(part.kind, 1);
        // The id is the slice of the part's first point in ring order, also when the reverse path
        // won; the points below must run upward from it.
        EXPECT_EQ(part.id, c.start);
        EXPECT_EQ(part.pt, 0);
        EXPECT_EQ(part.seg, 3);
        const CObjPtCloud& cloud = CORVAPLTrackingInlay2::PartCloud(part);
        ASSERT_EQ(cloud.GetNumPoints(), c.length);
        // In model coordinates, a point per slice from the start on.
        for (int k = 0; k < c.length; ++k) {
            const CORVAPt expected = RingPoint(static_cast<float>(c.start + k), n, 0.0f, 1.0f);
            const CORVAPt& p = cloud.m_vPoints[static_cast<size_t>(k)];
            EXPECT_NEAR(p.x, expected.x, 1e-4f) << k;
            EXPECT_NEAR(p.y, expected.y, 1e-4f) << k;
            EXPECT_NEAR(p.z, expected.z, 1e-4f) << k;
        }
        EXPECT_EQ(log.Contains("(reverse), weight"), c.reverse) << log.Text();
        // The run's slices are back in their order.
        tracker.TransformCandidatesToModel();
        // If the reversal for the backward path were still in force, slice 20 of the run 10 to 39
        // would hold the candidate of slice 29, and its x would not match.
        for (int i = c.firstCandidate; i <= c.lastCandidate; ++i) {
            const CORVAPLInlaySlice& s = slices[static_cast<size_t>(i % n)];
            ASSERT_EQ(s.Candidates->GetNumPoints(), 1);
            EXPECT_NEAR(s.Candidates->m_vPoints[0].x, RingPoint(static_cast<float>(i), n, 0.0f, 1.0f).x, 1e-4f);
        }
    }
}

// Ridge parts in the identity frame: point k of a part lies in slice id + k,
// at x 0 where it passes the point the parts share in that slice, else at a
// place of its own; its first and last point at the heights given.
struct HandRidge {
    int id, count;
    float value;
    int pt;
    float zStart, zEnd;
    std::set<int> shared;
};

// Two parts touch where both have x = 0 in the same slice, since y is the slice number. Elsewhere
// x is 10 + index, so parts with different indices stay apart even where their slices overlap. The
// shared slices in the table avoid the ends, because a differing end height would separate the
// points.
std::unique_ptr<SharedTrackPart> MakeRidge(const HandRidge& r, int index, int n)
{
    std::vector<CORVAPt> points;
    for (int k = 0; k < r.count; ++k) {
        const int slice = (r.id + k) % n;
        const float x = r.shared.count(slice) ? 0.0f : 10.0f + static_cast<float>(index);
        // The start height is tested first, so a part of one point would get zStart.
        const float z = k == 0 ? r.zStart : k == r.count - 1 ? r.zEnd : 0.0f;
        points.push_back(PointAt(x, static_cast<float>(slice), z));
    }
    auto part = HandPart(2, r.id, r.value, points);
    part->pt = r.pt;
    part->seg = 0;
    return part;
}

TEST(PLTrackingInlay2, SelectRidgePartsKeepsTheBestOfTouchingParts)
{
    std::set<int> all;
    for (int i = 0; i < 40; ++i)
        all.insert(i);
    struct Case {
        const char* what;
        std::vector<HandRidge> parts;
        std::vector<int> kept;    // list indices, in the order they land in Parts
        std::vector<int> kinds;   // their kinds afterwards
    };
    // In the third case part 1 beats part 0 at slice 12 (7 against 5). Part 2 shares only slice 6
    // with part 0, and part 1 covers slices 10 to 19, so part 2 stays. Both survivors there have
    // pt 0, and just the heavier one becomes kind 3; in the other cases the survivors differ in pt
    // or stand alone, and all become kind 3.
    const Case cases[] = {
        {"the stronger of two touching parts takes the earlier one's place",
         {{5, 10, 5.0f, 0, 0.0f, 0.0f, all}, {10, 10, 7.0f, 1, -1.0f, 0.0f, {12}}, {25, 10, 1.0f, 0, 0.0f, 0.0f, {}}},
         {1, 2},
         {3, 3}},
        {"on equal weights the earlier part stays",
         {{5, 10, 7.0f, 0, 0.0f, 0.0f, all}, {10, 10, 7.0f, 0, 0.0f, 0.0f, {12}}, {25, 10, 1.0f, 2, 0.0f, -2.0f, {}}},
         {0, 2},
         {3, 3}},
        {"a part touching only a replaced part touches nothing",
         {{5, 10, 5.0f, 0, 0.0f, 0.0f, all}, {10, 10, 7.0f, 0, 0.0f, 0.0f, {12}}, {3, 5, 6.0f, 0, 0.0f, 0.0f, {6}}},
         {1, 2},
         {3, 2}},
        {"parts touch through the end of the ring",
         {{35, 10, 5.0f, 0, 0.0f, 0.0f, all}, {0, 5, 7.0f, 0, 0.0f, 0.0f, {2}}},
         {1},
         {3}},
        {"parts without a common point both stay",
         {{5, 10, 5.0f, 1, 0.0f, 0.0f, {}}, {10, 10, 7.0f, 2, 0.0f, 0.0f, {}}},
         {0, 1},
         {3, 3}},
    };
    for (const Case& c : cases) {
        // The slices carry no candidates; there must be 40 of them to match the ring length given
        // to MakeRidge, or the part from 35 on would not wrap to slice 0 where expected.
        std::vector<CORVAPLInlaySlice> slices(40);
        LogCapture log;
        CORVAPLTrackingInlay2 tracker;
        tracker.m_pMonitor = log.Monitor();
        tracker.SectionSlices = &slices;
        tracker.Slices = &slices;
        std::vector<std::unique_ptr<SharedTrackPart>> list;
        // Ownership passes to the tracker and the list is emptied, so the addresses are noted
        // first. They are compared but not dereferenced, as a part that was not kept may be gone.
        std::vector<const SharedTrackPart*> made;
        for (size_t i = 0; i < c.parts.size(); ++i) {
            list.push_back(MakeRidge(c.parts[i], static_cast<int>(i), 40));
            made.push_back(list.back().get());
        }
        tracker.SelectRidgeParts(list);
        EXPECT_TRUE(list.empty()) << c.what;
        ASSERT_EQ(tracker.Parts.size(), c.kept.size()) << c.what;
        for (size_t k = 0; k < c.kept.size(); ++k) {
            EXPECT_EQ(tracker.Parts[k].get(), made[static_cast<size_t>(c.kept[k])]) << c.what << " " << k;
            EXPECT_EQ(tracker.Parts[k]->kind, c.kinds[k]) << c.what << " " << k;
            EXPECT_EQ(tracker.Parts[k]->keep, 1) << c.what;
        }
        EXPECT_TRUE(log.Contains("Unconnected parts: " + std::to_string(c.kept.size()) + "\n")) << c.what;
    }
}

// Both directions follow the same 20 candidates, so the two paths meet in every slice and the
// selection must reduce them to one.
TEST(PLTrackingInlay2, RidgeRunGivesOnePartForOneRidge)
{
    const int n = 60;
    std::vector<CORVAPLInlaySlice> slices = SectionRing(n);
    for (int i = 20; i < 40; ++i)
        AddCandidate(slices[static_cast<size_t>(i)], RingPoint(static_cast<float>(i), n, 0.0f, 0.0f), 9);
    LogCapture log;
    CORVAPLTrackingInlay2 tracker;
    tracker.m_pMonitor = log.Monitor();
    tracker.SectionSlices = &slices;
    tracker.Slices = &slices;
    tracker.TransformCandidatesToSlices();
    EXPECT_EQ(tracker.TrackRidgeRun(orvena::test::TypeRun(20, 39, 20, 2, -1, -1), 1), 0);
    // The forward and the backward path are one connection; the first stays.
    EXPECT_TRUE(log.Contains("Tracking forward from 20 with 1 startpoints\n")) << log.Text();
    EXPECT_TRUE(log.Contains("Tracking backward from 20 with 1 startpoints\n"));
    EXPECT_TRUE(log.Contains("PL-Parts forward/backward: 2\n"));
    ASSERT_EQ(tracker.Parts.size(), 1u);
    EXPECT_EQ(tracker.Parts[0]->kind, 3);
    EXPECT_EQ(tracker.Parts[0]->id, 20);
    EXPECT_EQ(tracker.Parts[0]->pt, 0);
    EXPECT_EQ(tracker.Parts[0]->seg, 1);
    const CObjPtCloud& cloud = CORVAPLTrackingInlay2::PartCloud(*tracker.Parts[0]);
    // All 20 slices of the run must be covered, ending in slice 39, so a path that stopped short
    // or ran the other way would show here.
    ASSERT_EQ(cloud.GetNumPoints(), 20);
    EXPECT_NEAR(cloud.m_vPoints[19].x, RingPoint(39.0f, n, 0.0f, 0.0f).x, 1e-4f);
    EXPECT_NEAR(cloud.m_vPoints[19].y, RingPoint(39.0f, n, 0.0f, 0.0f).y, 1e-4f);
    // A run of one slice cannot be tracked.
    EXPECT_EQ(tracker.TrackRidgeRun(orvena::test::TypeRun(45, 45, 1, 2, -1, -1), 2), -1);
}

// The upward part at the end of a ridge part: a column of level candidates
// `ahead` along the tangent beyond the part's last point, at the heights
// 0.3, 0.5, ... (those up to 0.9 lie within 1.0 of the search segment).
TEST(PLTrackingInlay2, UpwardPartsAtARidgeEnd)
{
    struct Case {
        const char* what;
        int levels;
        float ahead;
        int length;   // of the kept upward part; 0: none
        std::vector<std::string> log;
    };
    // The column of six levels has starts at levels 0 to 3, whose paths can have 6, 5, 4 and 3
    // points. Four points are too few, so two parts remain, as logged. With four levels the
    // longest path has four points and nothing is kept.
    const Case cases[] = {
        {"a column just beyond the end", 6, 0.1f, 6, {"Tracking forward with 4 startpoints\n", "PL-Parts upward: 2\n"}},
        {"an upward path of four points is not kept", 4, 0.1f, 0, {"PL-Parts upward: 0\n"}},
        {"a column 2.5 ahead is found on the second try",
         6,
         2.5f,
         6,
         {"Tracking forward with 0 startpoints\nTracking forward with 4 startpoints\n"}},
        {"a column behind the end is not a start",
         6,
         -0.4f,
         0,
         {"Tracking forward with 0 startpoints\nTracking forward with 0 startpoints\n"}},
    };
    const int n = 200;
    // Both the candidates and the expected heights come from this function, so they cannot drift
    // apart.
    const auto columnHeight = [](int k) { return LevelHeight(k) + 0.1f; };
    for (const Case& c : cases) {
        std::vector<CORVAPLInlaySlice> slices = SectionRing(n);
        std::vector<CORVAPLInlaySlice> levels = LevelSlices(c.levels);
        std::vector<CORVAPt> ridge;
        for (int i = 10; i < 20; ++i)
            ridge.push_back(RingPoint(static_cast<float>(i), n, 0.0f, 0.0f));
        float t[3];
        // The ridge covers slices 10 to 19, so the tangent is taken at 19, its last point. A
        // negative ahead puts the column back over the ridge.
        RingTangent(19.0f, n, t);
        const CORVAPt end = ridge.back();
        for (int k = 0; k < c.levels; ++k)
            AddCandidate(levels[static_cast<size_t>(k)],
                         PointAt(end.x + c.ahead * t[0], end.y + c.ahead * t[1], columnHeight(k)), 7);
        LogCapture log;
        CORVAPLTrackingInlay2 tracker;
        tracker.m_pMonitor = log.Monitor();
        tracker.SectionSlices = &slices;
        tracker.UpwardSlices = &levels;
        tracker.Parts.push_back(HandPart(2, 10, 1.0f, ridge));
        // The first argument is the index in Parts, the second picks the end: with false the new
        // part is linked through post, and pre stays -1.
        tracker.TrackUpward(0, false);
        for (const std::string& line : c.log)
            EXPECT_TRUE(log.Contains(line)) << c.what << "\n" << log.Text();
        if (c.length == 0) {
            // Two failed tries must leave the ridge part as it was, with no link to an upward
            // part.
            EXPECT_EQ(tracker.Parts.size(), 1u) << c.what;
            EXPECT_EQ(tracker.Parts[0]->post, -1) << c.what;
            continue;
        }
        ASSERT_EQ(tracker.Parts.size(), 2u) << c.what;
        const SharedTrackPart& up = *tracker.Parts[1];
        // The links are indices into Parts and go both ways: the ridge part's post names the new
        // part at 1, whose pre names the ridge part at 0.
        EXPECT_EQ(tracker.Parts[0]->post, 1) << c.what;
        EXPECT_EQ(tracker.Parts[0]->pre, -1) << c.what;
        EXPECT_EQ(up.kind, 4);
        EXPECT_EQ(up.pre, 0);
        EXPECT_EQ(up.id, 0) << c.what;   // the lowest level: the heaviest path
        const CObjPtCloud& cloud = CORVAPLTrackingInlay2::PartCloud(up);
        ASSERT_EQ(cloud.GetNumPoints(), c.length) << c.what;
        for (int k = 0; k < c.length; ++k)
            EXPECT_FLOAT_EQ(cloud.m_vPoints[static_cast<size_t>(k)].z, columnHeight(k)) << c.what;
    }
}

}   // namespace
