// The estimation tracker on hand-made rings of radial slices with tangent
// candidates (no polylines, as the estimation leaves them).

#include "prepline/detection/CORVAPLTrackingEstimation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "support/LogCapture.h"

namespace {

using orvena::test::LogCapture;

struct Candidate {
    float x;
    int kind;
};

CORVAPt At(float x, float y, float nx = 0.0f, float ny = -1.0f)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = 0.01f;
    p.nx = nx;
    p.ny = ny;
    return p;
}

// A ring of n slices; slice i offers the candidates `of(i)` at height 1.
std::vector<CORVAPLInlaySlice> Ring(int n, const std::function<std::vector<Candidate>(int)>& of)
{
    std::vector<CORVAPLInlaySlice> slices(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        CORVAPLInlaySlice& s = slices[static_cast<size_t>(i)];
        s.Candidates = std::make_unique<CObjPtCloud>();
        for (const Candidate& c : of(i)) {
            s.Candidates->AddPoint(At(c.x, 1.0f));
            s.CandidateKinds.push_back(c.kind);
        }
        s.TrackPoint.x = -100.0f;
    }
    return slices;
}

// Every slice the class-9 point at x = 3 and a class-7 point at x = 6,
// except the slices of `gaps`, which offer nothing.
std::vector<CORVAPLInlaySlice> RingWithGaps(int n, const std::set<int>& gaps)
{
    return Ring(n, [&](int i) {
        return gaps.count(i) ? std::vector<Candidate>{} : std::vector<Candidate>{{6.0f, 7}, {3.0f, 9}};
    });
}

TEST(EstimationTracking, SteadyRingTracksTheStrongerClassAndKeepsTheForwardPassOnATie)
{
    LogCapture log;
    std::vector<CORVAPLInlaySlice> slices = RingWithGaps(200, {});
    std::vector<CObjPtCloud*> candidates;
    for (const CORVAPLInlaySlice& s : slices)
        candidates.push_back(s.Candidates.get());
    CORVAPLTrackingEstimation tracker;
    tracker.m_pMonitor = log.Monitor();
    ASSERT_EQ(tracker.TrackPrepLine(slices), 0);
    for (size_t i = 0; i < slices.size(); ++i) {
        EXPECT_EQ(slices[i].TrackPoint.x, 3.0f) << i;
        // The candidate lists are back in their own slices.
        EXPECT_EQ(slices[i].Candidates.get(), candidates[i]) << i;
        EXPECT_EQ(slices[i].CandidateKinds.back(), 9);
    }
    // Starts 0, 66 and 132 each way; the reverse passes start at the same
    // slices, which are 199, 133 and 67 of the reversed order.
    const std::string& text = log.Text();
    size_t at = 0;
    for (const char* line : {"Tracking from 0 with 2 startpoints", "Tracking from 66 with", "Tracking from 132 with",
                             "***Reverse direction***", "Tracking from 199 with", "Tracking from 133 with",
                             "Tracking from 67 with", "***Best PL starts at 0, weight: "}) {
        at = text.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << "\n" << text;
    }
    EXPECT_EQ(text.find("(reverse)"), std::string::npos);
}

TEST(EstimationTracking, BridgesAtMostTwoAfterAStartAndThreeAfterAnyOtherNode)
{
    struct Case {
        std::set<int> gaps;
        bool found;
    };
    // Starts from slice 0 of a ring of 12.
    for (const Case& c : {Case{{1, 2}, true}, Case{{1, 2, 3}, false}, Case{{5, 6, 7}, true}, Case{{5, 6, 7, 8}, false},
                          Case{{}, true}}) {
        SCOPED_TRACE(c.gaps.size());
        std::vector<CORVAPLInlaySlice> slices = RingWithGaps(12, c.gaps);
        CORVAPLTrackingEstimation tracker;
        tracker.Slices = &slices;
        tracker.Levels.resize(12);
        tracker.ResetCandidateTags();
        std::vector<CORVAPt*> line;
        float weight = 0.0f;
        ASSERT_EQ(tracker.TrackFromSlice(0, line, weight) == 0, c.found);
        if (!c.found)
            continue;
        ASSERT_EQ(line.size(), 12u);
        // Bridge points count the bridges in a row in their tags.
        const int first = c.gaps.empty() ? 0 : *c.gaps.begin();
        const int32_t firstTag = first == 1 ? -2 : -1;
        int k = 0;
        for (const int g : c.gaps) {
            const CORVAPt& b = *line[static_cast<size_t>(g)];
            EXPECT_EQ(b.tag, firstTag - k) << g;
            EXPECT_EQ(b.z, 0.0f);
            EXPECT_EQ(b.x, 3.0f);
            EXPECT_EQ(b.colour, CORVAPt::DefaultColour);
            ++k;
        }
        // Every class-9 point: 12 nodes of the steady ring score 3.6 + 0.6 x 10
        // each, the start 3.6, and the closing 6; a bridge scores its target.
        if (c.gaps.empty()) {
            EXPECT_NEAR(weight, 3.6f + 11.0f * 9.6f + 6.0f, 1e-3f);
        }
    }
}

TEST(EstimationTracking, AReverseWinnerIsReportedWithItsStartInTheSlicesOwnNumbering)
{
    // 15 slices, starts 0, 5 and 10. Slices 0 and 10 have no start
    // candidate; after 5 and 10 three slices are empty, which a start cannot
    // bridge going forward but a node before them can going backward.
    LogCapture log;
    std::vector<CORVAPLInlaySlice> slices = Ring(15, [](int i) {
        if (i == 0 || i == 10)
            return std::vector<Candidate>{{3.0f, 5}};
        if ((i >= 1 && i <= 3) || (i >= 6 && i <= 8) || (i >= 11 && i <= 13))
            return std::vector<Candidate>{};
        return std::vector<Candidate>{{3.0f, 9}};
    });
    CORVAPLTrackingEstimation tracker;
    tracker.m_pMonitor = log.Monitor();
    ASSERT_EQ(tracker.TrackPrepLine(slices), 0);
    EXPECT_TRUE(log.Contains("***Best PL starts at 5 (reverse), weight: ")) << log.Text();
    // Tracked backwards from 5: the bridges after slice 4 are slices 3, 2, 1.
    EXPECT_EQ(slices[3].TrackPoint.tag, -1);
    EXPECT_EQ(slices[2].TrackPoint.tag, -2);
    EXPECT_EQ(slices[1].TrackPoint.tag, -3);
    EXPECT_EQ(slices[0].TrackPoint.z, 0.01f) << "slice 0's own candidate";
    for (const CORVAPLInlaySlice& s : slices)
        EXPECT_EQ(s.TrackPoint.x, 3.0f);
}

TEST(EstimationTracking, FailsWithoutTouchingTheSlices)
{
    struct Case {
        const char* what;
        std::vector<CORVAPLInlaySlice> slices;
    };
    std::vector<Case> cases;
    cases.push_back({"four empty slices in a row", RingWithGaps(12, {1, 2, 3, 4, 7, 8, 9, 10})});
    cases.push_back({"no start candidate", Ring(12, [](int) { return std::vector<Candidate>{{3.0f, 5}}; })});
    // A ring that widens by 0.3 per slice cannot close: its last step
    // predicts far beyond the first point.
    cases.push_back({"no closing", Ring(12, [](int i) {
                         return std::vector<Candidate>{{3.0f + 0.3f * static_cast<float>(i), 9}};
                     })});
    cases.push_back({"one slice", RingWithGaps(1, {})});
    cases.push_back({"no slices", RingWithGaps(0, {})});
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        CORVAPLTrackingEstimation tracker;
        EXPECT_EQ(tracker.TrackPrepLine(c.slices), -1);
        for (const CORVAPLInlaySlice& s : c.slices)
            EXPECT_EQ(s.TrackPoint.x, -100.0f);
    }
}

TEST(EstimationTracking, CandidatesWithinTheRadialLimitAndTheirWeights)
{
    // Predicted radial distance 3; the limit 1.5 itself is allowed.
    std::vector<CORVAPLInlaySlice> slices = Ring(2, [](int) {
        return std::vector<Candidate>{{4.5f, 9}, {4.51f, 9}, {1.5f, 7}, {3.0f, 4}, {3.75f, 5}};
    });
    CORVAPLTrackingEstimation tracker;
    tracker.Slices = &slices;
    std::vector<CORVAPt*> found;
    std::vector<float> weights;
    tracker.CollectCandidates(0, 5, At(3.0f, 0.0f), found, weights);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0]->x, 4.5f);
    EXPECT_FLOAT_EQ(weights[0], 3.6f);
    EXPECT_EQ(found[1]->x, 1.5f);
    EXPECT_FLOAT_EQ(weights[1], 2.8f);
    EXPECT_EQ(found[2]->x, 3.75f);
    EXPECT_FLOAT_EQ(weights[2], 2.0f + 0.6f * 7.5f);
    // The height does not count.
    tracker.CollectCandidates(0, 5, At(3.0f, 40.0f), found, weights);
    EXPECT_EQ(found.size(), 3u);

    EXPECT_EQ(CORVAPLTrackingEstimation::DistanceScore(At(4.5f, 0.0f), 3.0f), 0.0f);
    EXPECT_EQ(CORVAPLTrackingEstimation::DistanceScore(At(4.51f, 0.0f), 3.0f), -1.0f);
    EXPECT_EQ(CORVAPLTrackingEstimation::DistanceScore(At(3.0f, 9.0f), 3.0f), 10.0f);

    tracker.CollectKindCandidates(1, 7, found, weights);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_FLOAT_EQ(weights[2], 2.8f);
    EXPECT_EQ(CORVAPLTrackingEstimation::BestWeightIndex({-1.0f, 2.0f, 2.0f, 1.0f}), 1);
    EXPECT_EQ(CORVAPLTrackingEstimation::BestWeightIndex({-1.0f}), -1);
}

TEST(EstimationTracking, ClosingScoreOfTheRadialDistances)
{
    struct Case {
        std::vector<float> x;
        float score;
    };
    // 0.6 (S(D) - S(F) + S(E)) with D the start against the end's prediction,
    // F the first step, E the first step predicted across the closure.
    for (const Case& c : {Case{{3, 3, 3, 3}, 6.0f}, Case{{3, 3.75f, 1.5f, 1.5f}, 1.5f}, Case{{3, 3, 1.6f, 1.6f}, -1.0f},
                          Case{{3, 3, 1.4f, 1.4f}, -1.0f}, Case{{3, 4.6f, 3, 3}, -1.0f}}) {
        std::vector<CORVAPt> points;
        for (const float x : c.x)
            points.push_back(At(x, 0.0f));
        std::vector<CORVAPt*> line;
        for (CORVAPt& p : points)
            line.push_back(&p);
        EXPECT_NEAR(CORVAPLTrackingEstimation::ClosingScore(line), c.score, 1e-5f) << c.x[1] << " " << c.x[2];
    }
}

TEST(EstimationTracking, BridgePointInterpolatesPositionAndNormal)
{
    const CORVAPt from = At(2.0f, 1.0f, 1.0f, 0.0f);
    const CORVAPt to = At(4.0f, 3.0f, 0.0f, 1.0f);
    const CORVAPt b = CORVAPLTrackingEstimation::MakeBridgePoint(from, to, 3);
    EXPECT_FLOAT_EQ(b.x, 2.5f);
    EXPECT_FLOAT_EQ(b.y, 1.5f);
    EXPECT_EQ(b.z, 0.0f);
    EXPECT_NEAR(b.nx, 0.75f / std::sqrt(0.625f), 1e-6f);
    EXPECT_NEAR(b.ny, 0.25f / std::sqrt(0.625f), 1e-6f);
    EXPECT_EQ(b.nz, 0.0f);
    EXPECT_EQ(b.colour, CORVAPt::DefaultColour);
}

}   // namespace
