// The single-pass preparation-line tracker on hand-made slice rings.

#include "prepline/detection/CORVAPLTracking.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "prepline/detection/CORVAPLDetection.h"
#include "support/LogCapture.h"
#include "support/StumpShapes.h"

namespace {

using orvena::test::LogCapture;

constexpr float Pi = 3.14159265f;

CORVAPt Candidate(float x, float y)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.nx = -1.0f;
    return p;
}

// A ring of n slices; slice i offers the candidates `make(i)` returns
// (position and score).
struct Offer {
    float x, y;
    int score;
};

std::vector<CORVAPLSlice> Ring(int n, const std::function<std::vector<Offer>(int)>& make)
{
    std::vector<CORVAPLSlice> slices(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        CORVAPLSlice& s = slices[static_cast<size_t>(i)];
        s.CandidateCloud = std::make_unique<CObjPtCloud>();
        for (const Offer& o : make(i)) {
            s.CandidateCloud->AddPoint(Candidate(o.x, o.y));
            s.CandidateLabels.push_back(o.score);
        }
    }
    return slices;
}

// A smooth closed line: radius and height waving gently around the ring.
Offer OnLine(int i, int n, float height = 1.0f, int score = 9)
{
    const float a = 2.0f * Pi * static_cast<float>(i) / static_cast<float>(n);
    return {3.0f + 0.1f * std::sin(2.0f * a), height + 0.2f * std::cos(a), score};
}

// A line at one height all round, so that its mean height is exact.
Offer AtHeight(int i, int n, float height)
{
    const float a = 2.0f * Pi * static_cast<float>(i) / static_cast<float>(n);
    return {3.0f + 0.1f * std::sin(2.0f * a), height, 9};
}

TEST(PLTracking, SmoothRingOfCandidatesIsTrackedAsItIsAndTheCandidatesStay)
{
    const int n = 40;
    // Each slice also offers a weaker point far off the line.
    std::vector<CORVAPLSlice> slices = Ring(n, [n](int i) {
        const Offer on = OnLine(i, n);
        return std::vector<Offer>{{on.x + 1.5f, on.y - 2.0f, 7}, on};
    });
    LogCapture log;
    CORVAPLTracking tracker;
    tracker.m_pMonitor = log.Monitor();
    // A value of its own first: the bar ignores a repeat of its last value.
    ASSERT_NE(tracker.m_pApp, nullptr);
    tracker.m_pApp->SetProgress(1);
    ASSERT_EQ(tracker.TrackPrepLine(slices, 5.0f, 0.0f, false, -1), 0);
    for (int i = 0; i < n; ++i) {
        const Offer on = OnLine(i, n);
        EXPECT_EQ(slices[static_cast<size_t>(i)].TrackedPoint.x, on.x) << i;
        EXPECT_EQ(slices[static_cast<size_t>(i)].TrackedPoint.y, on.y) << i;
        EXPECT_EQ(slices[static_cast<size_t>(i)].CandidateLabels, (std::vector<int>{7, 9}));
    }
    EXPECT_TRUE(log.Contains("Tracking from 0 with 2 startpoints\n")) << log.Text();
    EXPECT_TRUE(log.Contains("Tracking from 13 with 2 startpoints\n"));
    EXPECT_TRUE(log.Contains("Tracking from 26 with 2 startpoints\n"));
    EXPECT_TRUE(log.Contains("***Reverse direction***\n"));
    EXPECT_TRUE(log.Contains("***Best PL starts at "));
    // Progress before the three forward and the three reverse runs.
    const std::vector<int> progress = log.services.status.Progress();
    EXPECT_EQ(progress, (std::vector<int>{1, 0, 200, 400, 600, 800, 1000}));
}

TEST(PLTracking, MissingSlicesAreBridgedAtTheMidpointAndBridgesEndAfterThree)
{
    const int n = 30;
    // Slice 7 offers nothing: its point is the midpoint of slices 6 and 8.
    std::vector<CORVAPLSlice> slices =
        Ring(n, [n](int i) { return i == 7 ? std::vector<Offer>{} : std::vector<Offer>{OnLine(i, n)}; });
    CORVAPLTracking tracker;
    ASSERT_EQ(tracker.TrackPrepLine(slices, 5.0f, 0.0f, false, -1), 0);
    const CORVAPt& bridge = slices[7].TrackedPoint;
    const Offer a = OnLine(6, n), b = OnLine(8, n);
    EXPECT_FLOAT_EQ(bridge.x, a.x + 0.5f * (b.x - a.x));
    EXPECT_FLOAT_EQ(bridge.y, a.y + 0.5f * (b.y - a.y));
    EXPECT_EQ(bridge.z, 0.0f);
    EXPECT_EQ(bridge.colour, CORVAPt::DefaultColour);
    EXPECT_EQ(bridge.tag, -1);

    // Three empty slices in a row are bridged (tags -1, -2, -3); four are not.
    struct Case {
        int empty;
        int result;
    };
    for (const Case c : {Case{3, 0}, Case{4, -1}}) {
        SCOPED_TRACE(c.empty);
        std::vector<CORVAPLSlice> gappy = Ring(n, [n, c](int i) {
            return i >= 10 && i < 10 + c.empty ? std::vector<Offer>{} : std::vector<Offer>{OnLine(i, n)};
        });
        CORVAPLTracking t;
        EXPECT_EQ(t.TrackPrepLine(gappy, 5.0f, 0.0f, false, 0), c.result);
        if (c.result == 0)
            for (int k = 0; k < c.empty; ++k)
                EXPECT_EQ(gappy[static_cast<size_t>(10 + k)].TrackedPoint.tag, -1 - k);
        else
            for (const CORVAPLSlice& s : gappy)
                EXPECT_EQ(s.TrackedPoint.x, 0.0f);
    }
}

TEST(PLTracking, StepScoresAndTheirLimit)
{
    CORVAPLTracking tracker;
    const CORVAPt p = Candidate(0.0f, 0.0f);
    struct Case {
        float dy;
        float score;
    };
    for (const Case c :
         {Case{0.0f, 10.0f}, Case{0.25f, 7.5f}, Case{0.5f, 0.0f}, Case{0.6f, 0.0f}, Case{0.61f, -1.0f}}) {
        SCOPED_TRACE(c.dy);
        EXPECT_FLOAT_EQ(tracker.StepScore(Candidate(0.0f, c.dy), p), c.score);
    }
    // In the plane the distance counts; by height alone only y does.
    EXPECT_EQ(tracker.StepScore(Candidate(0.7f, 0.0f), p), -1.0f);
    tracker.m_bPlanarDistance = false;
    EXPECT_EQ(tracker.StepScore(Candidate(0.7f, 0.0f), p), 10.0f);
    EXPECT_EQ(CORVAPLTracking::BestWeightIndex({-1.0f, 2.0f, 3.0f, 3.0f}), 2);
    EXPECT_EQ(CORVAPLTracking::BestWeightIndex({-1.0f, -1.0f}), -1);
}

TEST(PLTracking, HeightGroupsSplitOnlyBeyondOneAndHighGroupsGetNoBonus)
{
    struct Case {
        float apart;
        bool twoGroups;
    };
    for (const Case c : {Case{1.0f, false}, Case{1.05f, true}}) {
        SCOPED_TRACE(c.apart);
        const int n = 24;
        std::vector<CORVAPLSlice> slices = Ring(n, [n, c](int i) {
            return std::vector<Offer>{AtHeight(i, n, 1.0f + c.apart), AtHeight(i, n, 1.0f)};
        });
        LogCapture log;
        CORVAPLTracking tracker;
        tracker.m_pMonitor = log.Monitor();
        tracker.m_bPlanarDistance = false;
        ASSERT_EQ(tracker.TrackPrepLine(slices, 2.5f, 0.0f, false, 0), 0);
        EXPECT_EQ(log.Contains("Level: 1,"), c.twoGroups) << log.Text();
        // One group: equal weights, the first (upper) line wins. Two groups:
        // the upper one's mid height is 82 % of the range, below the 85 %
        // limit, so its larger bonus wins too.
        EXPECT_FLOAT_EQ(slices[0].TrackedPoint.y, 1.0f + c.apart);
    }
    // Mid height above 85 %: no bonus, so the lower line's bonus wins.
    const int n = 24;
    std::vector<CORVAPLSlice> slices = Ring(n, [n](int i) {
        return std::vector<Offer>{AtHeight(i, n, 3.0f), AtHeight(i, n, 1.0f)};
    });
    LogCapture log;
    CORVAPLTracking tracker;
    tracker.m_pMonitor = log.Monitor();
    tracker.m_bPlanarDistance = false;
    ASSERT_EQ(tracker.TrackPrepLine(slices, 3.3f, 0.0f, false, 0), 0);
    EXPECT_TRUE(log.Contains("LevelWeight: 0.000")) << log.Text();
    EXPECT_FLOAT_EQ(slices[0].TrackedPoint.y, 1.0f);

    // A window without height gives no bonus instead of weights that are
    // not numbers.
    std::vector<CORVAPLSlice> flat = Ring(n, [n](int i) { return std::vector<Offer>{OnLine(i, n)}; });
    CORVAPLTracking t;
    ASSERT_EQ(t.TrackPrepLine(flat, 1.0f, 1.0f, false, 0), 0);
    EXPECT_FLOAT_EQ(flat[3].TrackedPoint.y, OnLine(3, n).y);
}

TEST(PLTracking, OutwardExtensionFilterKeepsSmallSetsAndNarrowSpreads)
{
    CORVAPLTracking tracker;
    LogCapture log;
    tracker.m_pMonitor = log.Monitor();
    std::vector<CORVAPt> points = {Candidate(1.0f, 0.0f), Candidate(1.05f, 0.0f), Candidate(2.0f, 0.0f),
                                   Candidate(3.0f, 0.0f)};
    std::vector<TrackLine> lines(4);
    for (size_t i = 0; i < 4; ++i)
        lines[i].points = {&points[i]};
    std::vector<TrackLine*> two = {&lines[0], &lines[3]};
    tracker.FilterByXExtension(two, true);
    EXPECT_EQ(two.size(), 2u);
    std::vector<TrackLine*> narrow = {&lines[0], &lines[1], &lines[0]};
    tracker.FilterByXExtension(narrow, true);
    EXPECT_EQ(narrow.size(), 3u);
    EXPECT_TRUE(log.Contains("X-Extension: 0.050000, not significant\n")) << log.Text();
    // Mean x 1, 1.05, 2, 3: median 2 keeps three, mean 1.7625 keeps two.
    std::vector<TrackLine*> byMedian = {&lines[0], &lines[1], &lines[2], &lines[3]};
    tracker.FilterByXExtension(byMedian, true);
    EXPECT_EQ(byMedian, (std::vector<TrackLine*>{&lines[0], &lines[1], &lines[2]}));
    EXPECT_TRUE(log.Contains("X-Extension: 2.000000, filtered 1/4 lines\n"));
    std::vector<TrackLine*> byMean = {&lines[0], &lines[1], &lines[2], &lines[3]};
    tracker.FilterByXExtension(byMean, false);
    EXPECT_EQ(byMean, (std::vector<TrackLine*>{&lines[0], &lines[1]}));
}

TEST(PLTracking, GivenStartRunsOncePerDirectionAndFailuresChangeNothing)
{
    const int n = 40;
    std::vector<CORVAPLSlice> slices = Ring(n, [n](int i) { return std::vector<Offer>{OnLine(i, n)}; });
    LogCapture log;
    CORVAPLTracking tracker;
    tracker.m_pMonitor = log.Monitor();
    ASSERT_EQ(tracker.TrackPrepLine(slices, 5.0f, 0.0f, false, 5), 0);
    EXPECT_TRUE(log.Contains("Tracking from 5 with 1 startpoints\n")) << log.Text();
    EXPECT_TRUE(log.Contains("Tracking from 34 with 1 startpoints\n"));
    EXPECT_FALSE(log.Contains("Tracking from 0 "));
    EXPECT_TRUE(log.Contains("***Best PL starts at 5"));

    // Only gap candidates count, and the start slice has none: no line.
    std::vector<CORVAPLSlice> plain = Ring(n, [n](int i) { return std::vector<Offer>{OnLine(i, n)}; });
    CORVAPLTracking gapOnly;
    EXPECT_EQ(gapOnly.TrackPrepLine(plain, 5.0f, 0.0f, true, 0), -1);
    for (const CORVAPLSlice& s : plain)
        EXPECT_EQ(s.TrackedPoint.x, 0.0f);
    // The same ring offered as gap candidates is tracked.
    for (CORVAPLSlice& s : plain)
        s.CandidateLabels.assign(s.CandidateLabels.size(), -5);
    EXPECT_EQ(gapOnly.TrackPrepLine(plain, 5.0f, 0.0f, true, 0), 0);
    EXPECT_EQ(plain[4].TrackedPoint.x, OnLine(4, n).x);

    // Rings too short to close.
    for (const int size : {0, 1}) {
        std::vector<CORVAPLSlice> tiny = Ring(size, [](int) { return std::vector<Offer>{{3.0f, 1.0f, 9}}; });
        CORVAPLTracking t;
        EXPECT_EQ(t.TrackPrepLine(tiny, 5.0f, 0.0f, false, -1), -1);
    }
}

TEST(PLTracking, ReversingTheRingTwiceRestoresItWithThePointsInPlace)
{
    std::vector<CORVAPLSlice> slices = Ring(5, [](int i) {
        return std::vector<Offer>{{static_cast<float>(i), 0.0f, i}};
    });
    std::vector<const CObjPtCloud*> clouds;
    for (const CORVAPLSlice& s : slices)
        clouds.push_back(s.CandidateCloud.get());
    CORVAPLTracking tracker;
    tracker.m_pSlices = &slices;
    tracker.ReverseSliceOrder();
    EXPECT_EQ(slices[0].CandidateLabels, (std::vector<int>{4}));
    EXPECT_EQ(slices[2].CandidateLabels, (std::vector<int>{2}));
    EXPECT_EQ(slices[1].CandidateCloud.get(), clouds[3]);
    tracker.ReverseSliceOrder();
    for (size_t i = 0; i < slices.size(); ++i) {
        EXPECT_EQ(slices[i].CandidateCloud.get(), clouds[i]);
        EXPECT_EQ(slices[i].CandidateLabels, (std::vector<int>{static_cast<int>(i)}));
    }
}

// Sliced and analysed, the stump's candidates give the shoulder's outer
// edge in every slice, on the mesh and with the step switch off.
TEST(PLTracking, StumpSlicesTrackTheShoulderAllRound)
{
    using namespace orvena::test;
    StumpShape shape;
    shape.centreX = 2.0f;
    CObjTriMesh stump = MakeStumpMesh(shape, 120, 0.05f);
    CORVAPLDetection detector;
    float R[9], t[3];
    ASSERT_EQ(detector.ComputeMeshAxisFrame(stump, R, t), 0);
    CObjTriMesh work;
    detector.TransformMeshNearAxis(stump, work, R, t);
    std::vector<CORVAPLSlice> slices;
    ASSERT_EQ(detector.SliceMeshRadially(work, 80, slices), 0);
    float top, bottom;
    detector.GetHeightWindow(slices, top, bottom);
    ASSERT_EQ(detector.AnalyzeMeshSlices(work, slices, top, bottom), 0);
    for (const bool planar : {true, false}) {
        SCOPED_TRACE(planar ? "planar steps" : "height steps");
        CORVAPLTracking tracker;
        tracker.m_bPlanarDistance = planar;
        ASSERT_EQ(tracker.TrackPrepLine(slices, top, bottom, false, -1), 0);
        for (size_t i = 0; i < slices.size(); ++i) {
            const CORVAPt& p = slices[i].TrackedPoint;
            EXPECT_LT(std::hypot(p.x - StumpShape::ShoulderRadius, p.y - (StumpShape::ShoulderHeight + t[2])), 0.1f)
                << "slice " << i;
        }
    }
}

}   // namespace
