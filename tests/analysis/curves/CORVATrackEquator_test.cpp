// The equator tracker on hand-made rings of equator slices: heights alone
// decide, the kinds of steps and starts, the eight starts of pass 1, the
// height-span limit, pass 2 on the parts' points and the closing of long
// parts from the slice polylines.

#include "analysis/curves/CORVATrackEquator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CSharedData.h"
#include "objects/CObjPtCloud.h"
#include "support/LogCapture.h"

namespace {

using orvena::test::LogCapture;

constexpr float Pi = 3.14159265f;

CORVAPt At(float x, float y, float z = 0.0f)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    return p;
}

// What a ring slice holds: a bulge run at height y (three points 0.1 apart,
// kind `runKind`, and a copy of the middle with kind `middleKind`), and a
// point of kind 1 that is never a step 0.2 below it; or, when `single`, only
// the middle point.
struct Bulge {
    float y = 0.0f;
    float x = 3.0f;
    int runKind = 2;
    int middleKind = 5;
    bool single = false;
};

// A ring of n slices with the bulge heightOf(i) gives (none: no candidate)
// and a polyline falling from y = 5 to y = -5 at x = 3 + 0.01 y.
std::vector<CORVAPLInlaySlice> Ring(int n, const std::function<std::optional<Bulge>(int)>& bulgeOf)
{
    std::vector<CORVAPLInlaySlice> slices(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        CORVAPLInlaySlice& s = slices[static_cast<size_t>(i)];
        s.Candidates = std::make_unique<CObjPtCloud>();
        s.Polyline = std::make_unique<CObjPtCloud>();
        for (int k = 0; k <= 20; ++k) {
            const float y = 5.0f - 0.5f * static_cast<float>(k);
            s.Polyline->AddPoint(At(3.0f + 0.01f * y, y, 0.25f));
        }
        const float a = 2.0f * Pi * static_cast<float>(i) / static_cast<float>(n);
        s.Translation[0] = static_cast<float>(i);
        s.Rotation[0] = std::cos(a);
        s.Rotation[2] = -std::sin(a);
        s.Rotation[6] = std::sin(a);
        s.Rotation[8] = std::cos(a);
        const std::optional<Bulge> b = bulgeOf(i);
        if (!b)
            continue;
        if (b->single) {
            s.Candidates->AddPoint(At(b->x, b->y));
            s.CandidateKinds.push_back(b->middleKind);
            continue;
        }
        s.Candidates->AddPoint(At(b->x + 0.1f, b->y - 0.2f));
        s.CandidateKinds.push_back(1);
        for (int k = -1; k <= 1; ++k) {
            s.Candidates->AddPoint(At(b->x, b->y + 0.1f * static_cast<float>(k)));
            s.CandidateKinds.push_back(b->runKind);
        }
        s.Candidates->AddPoint(At(b->x, b->y));
        s.CandidateKinds.push_back(b->middleKind);
    }
    return slices;
}

std::function<std::optional<Bulge>(int)> Everywhere(const std::function<float(int)>& height)
{
    return [height](int i) { return std::optional<Bulge>(Bulge{height(i)}); };
}

struct TrackRun {
    int result = -1;
    std::string log;
};

TrackRun Track(std::vector<CORVAPLInlaySlice>& slices)
{
    LogCapture log;
    CORVATrackEquator tracker;
    tracker.m_pMonitor = log.Monitor();
    if (tracker.m_pApp)
        tracker.m_pApp->m_SharedData.Clear();
    TrackRun run;
    run.result = tracker.TrackEquator(slices);
    run.log = log.Text();
    return run;
}

bool Has(const TrackRun& run, const std::string& text) { return run.log.find(text) != std::string::npos; }

// A clean bulge ring: pass 1 finds it complete, with the eight starts and the
// middle points (kind 5) as the only start points; x varies by far more than
// the step limit, which only heights decide.
TEST(TrackEquator, CleanBulgeRingIsFoundInPassOneFromEightStarts)
{
    const int n = 120;
    std::vector<CORVAPLInlaySlice> slices = Ring(n, [n](int i) {
        const float a = 2.0f * Pi * static_cast<float>(i) / static_cast<float>(n);
        Bulge b;
        b.y = 2.0f + 0.3f * std::sin(a);
        b.x = 3.0f + 0.9f * static_cast<float>(i % 3);
        return std::optional<Bulge>(b);
    });
    const TrackRun run = Track(slices);
    ASSERT_EQ(run.result, 0) << run.log;
    for (int m = 0; m < 8; ++m) {
        EXPECT_TRUE(Has(run, "Tracking forward from " + std::to_string(m * 15) + " with 1 startpoints\n")) << m;
        EXPECT_TRUE(Has(run, "Tracking backward from " + std::to_string(n - m * 15 - 1) + " with 1 startpoints\n"));
    }
    EXPECT_TRUE(Has(run, "***Reverse direction***\n"));
    EXPECT_TRUE(std::regex_search(run.log, std::regex(R"(\*\*\*Best equator starts at \d+, weight: \d+\.\d{3}\n)")))
        << run.log;
    EXPECT_FALSE(Has(run, "Tracking pass 2"));
    for (int i = 0; i < n; ++i) {
        const CORVAPLInlaySlice& s = slices[static_cast<size_t>(i)];
        // The run's middle point: the steps reach the kind-2 points of the
        // run and the kind-5 copy, never the kind-1 point below.
        EXPECT_FLOAT_EQ(s.TrackPoint.y, s.Candidates->m_vPoints[2].y) << i;
        EXPECT_FLOAT_EQ(s.TrackPoint.x, s.Candidates->m_vPoints[2].x) << i;
    }
}

// A ring that rises by 0.5 and 0.7 in two slices and falls by 0.5 and 0.7:
// the prediction from the last two heights misses by at most 0.5 forward but
// by 0.7 backward, so only forward runs close. Mirrored, only backward runs
// close, and the reverse form of the log line names the winner.
TEST(TrackEquator, TheWinnersDirectionIsLogged)
{
    const int n = 80;
    const auto height = [](int i) {
        if (i <= 22 || i >= 63)
            return 0.0f;
        if (i == 23)
            return 0.5f;
        if (i == 62)
            return 0.7f;
        return 1.2f;
    };
    const auto single = [](float y) {
        Bulge b;
        b.y = y;
        b.single = true;
        return std::optional<Bulge>(b);
    };
    std::vector<CORVAPLInlaySlice> forward = Ring(n, [&](int i) { return single(height(i)); });
    const TrackRun a = Track(forward);
    ASSERT_EQ(a.result, 0) << a.log;
    EXPECT_TRUE(std::regex_search(a.log, std::regex(R"(\*\*\*Best equator starts at \d+, weight: )"))) << a.log;
    EXPECT_FALSE(Has(a, "(reverse)"));

    std::vector<CORVAPLInlaySlice> mirrored = Ring(n, [&](int i) { return single(height(n - 1 - i)); });
    const TrackRun b = Track(mirrored);
    ASSERT_EQ(b.result, 0) << b.log;
    EXPECT_TRUE(
        std::regex_search(b.log, std::regex(R"(\*\*\*Best equator starts at \d+ \(reverse\), weight: \d+\.\d{3}\n)")))
        << b.log;
    EXPECT_FALSE(Has(b, "Tracking pass 2"));
    for (int i = 0; i < n; ++i)
        EXPECT_FLOAT_EQ(mirrored[static_cast<size_t>(i)].TrackPoint.y, height(n - 1 - i)) << i;
}

// Steps take kinds of 2 and more, starts kinds of 5 and more.
TEST(TrackEquator, StepsNeedKindTwoAndStartsKindFive)
{
    struct Case {
        int runKind;
        int middleKind;
        int result;
        const char* startLine;
    };
    for (const Case c : {Case{2, 5, 0, "Tracking forward from 0 with 1 startpoints\n"},
                         Case{2, 4, -1, "Tracking forward from 0 with 0 startpoints\n"}}) {
        SCOPED_TRACE(c.runKind * 10 + c.middleKind);
        const int n = 40;
        std::vector<CORVAPLInlaySlice> slices = Ring(n, [c](int) {
            Bulge b;
            b.y = 1.0f;
            b.runKind = c.runKind;
            b.middleKind = c.middleKind;
            return std::optional<Bulge>(b);
        });
        const TrackRun run = Track(slices);
        EXPECT_EQ(run.result, c.result) << run.log;
        EXPECT_TRUE(Has(run, c.startLine)) << run.log;
    }
    // Only the start slices hold a kind-5 point, the others a single point
    // of kind 2, which is a step, or of kind 1, which is none.
    for (const int other : {2, 1}) {
        SCOPED_TRACE(other);
        const int n = 40;
        std::vector<CORVAPLInlaySlice> slices = Ring(n, [other](int i) {
            Bulge b;
            b.y = 1.0f;
            b.single = true;
            b.middleKind = i % 5 == 0 ? 5 : other;
            return std::optional<Bulge>(b);
        });
        const TrackRun run = Track(slices);
        EXPECT_EQ(run.result, other == 2 ? 0 : -1) << run.log;
        EXPECT_TRUE(Has(run, "Tracking forward from 5 with 1 startpoints\n"));
    }
}

// A complete part whose heights span more than 7 is never chosen, in neither
// pass nor as the part to close; one spanning 6.9 is.
TEST(TrackEquator, PartsSpanningMoreThanSevenInHeightAreNeverChosen)
{
    struct Case {
        float span;
        int result;
    };
    for (const Case c : {Case{7.5f, -1}, Case{6.9f, 0}}) {
        SCOPED_TRACE(c.span);
        const int n = 200;
        std::vector<CORVAPLInlaySlice> slices =
            Ring(n, Everywhere([&](int i) {
                     return 0.5f * c.span * std::cos(2.0f * Pi * static_cast<float>(i) / static_cast<float>(n));
                 }));
        const TrackRun run = Track(slices);
        EXPECT_EQ(run.result, c.result) << run.log;
        EXPECT_TRUE(Has(run, "\nTracking pass 1:\nPart 1: Start: 0, End: 199, Length: 200")) << run.log;
        EXPECT_EQ(Has(run, "Tracking pass 2"), c.result != 0);
        if (c.result != 0) {
            for (const CORVAPLInlaySlice& s : slices)
                EXPECT_EQ(s.TrackPoint.y, 0.0f);
        }
    }
}

TEST(TrackEquator, BestPartSkipsWideSpansAndPrefersTheFirstOfEqualWeights)
{
    std::vector<CORVAPLInlaySlice> slices(10);
    CORVATrackEquator tracker;
    tracker.m_pEquatorSlices = &slices;
    const auto part = [](int length, float weight, std::vector<float> heights) {
        auto p = std::make_unique<TrackPart>();
        p->length = length;
        p->weight = weight;
        for (float y : heights)
            p->points.push_back(At(3.0f, y));
        return p;
    };
    std::vector<std::unique_ptr<TrackPart>> parts;
    parts.push_back(part(10, 50.0f, {0.0f, 7.01f}));   // spans over 7
    parts.push_back(part(10, 20.0f, {0.0f, 7.0f}));
    parts.push_back(part(10, 20.0f, {1.0f}));
    parts.push_back(part(4, 30.0f, {}));    // no points: not skipped for its span
    parts.push_back(part(11, 90.0f, {}));   // longer than the ring
    parts.push_back(part(10, -1.0f, {}));
    EXPECT_EQ(tracker.BestPart(parts, true), 1);
    EXPECT_EQ(tracker.BestPart(parts, false), 3);
    parts.erase(parts.begin() + 1, parts.begin() + 4);
    EXPECT_EQ(tracker.BestPart(parts, true), -1);
}

// Pass 2's candidates: the distinct points of the parts in each slice, kind
// 2, the outermost of them kind 5; a slice whose part points are all equal
// has one candidate, of kind 5; the parts are freed.
TEST(TrackEquator, PassTwoCandidatesRaiseTheOutermostPoint)
{
    std::vector<CORVAPLInlaySlice> slices(4);
    CORVATrackEquator tracker;
    tracker.m_pEquatorSlices = &slices;
    std::vector<std::unique_ptr<TrackPart>> parts;
    const auto add = [&](int start, std::vector<CORVAPt> points) {
        auto p = std::make_unique<TrackPart>();
        p->startSlice = start;
        p->length = static_cast<int32_t>(points.size());
        p->endSlice = (start + p->length - 1) % 4;
        p->points = std::move(points);
        parts.push_back(std::move(p));
    };
    add(0, {At(3.0f, 1.0f), At(3.0f, 1.0f), At(2.0f, 1.0f)});
    add(1, {At(3.0f, 1.0f), At(4.0f, 0.5f), At(4.0f, 0.2f)});
    add(3, {At(4.0f, 0.7f), At(3.0f, 1.0f)});
    tracker.PreparePass2(parts);
    EXPECT_TRUE(parts.empty());
    struct Expected {
        std::vector<float> xs;
        std::vector<float> ys;
        std::vector<int> kinds;
    };
    const Expected expected[4] = {
        {{3.0f}, {1.0f}, {5}},   // slice 0: only the first part, the point of the last once more
        {{3.0f}, {1.0f}, {5}},   // slice 1: the same point twice
        {{2.0f, 4.0f}, {1.0f, 0.5f}, {2, 5}},
        {{4.0f, 4.0f}, {0.2f, 0.7f}, {5, 2}},   // equal x: the first in the order
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const CORVAPLInlaySlice& s = slices[static_cast<size_t>(i)];
        ASSERT_TRUE(s.Candidates);
        ASSERT_EQ(s.Candidates->m_vPoints.size(), expected[i].xs.size());
        EXPECT_EQ(s.CandidateKinds, expected[i].kinds);
        for (size_t k = 0; k < expected[i].xs.size(); ++k) {
            EXPECT_FLOAT_EQ(s.Candidates->m_vPoints[k].x, expected[i].xs[k]);
            EXPECT_FLOAT_EQ(s.Candidates->m_vPoints[k].y, expected[i].ys[k]);
        }
    }
}

// Gaps of 20 empty slices and steps of 1.0 in height stop pass 1 (look-ahead
// 3, reach 0.6); pass 2 bridges up to 25 slices and reaches 1.5, so its parts
// close. The pass-1 parts are published in model coordinates.
TEST(TrackEquator, PassTwoBridgesLongGapsAndReachesFarther)
{
    struct Case {
        const char* name;
        std::function<std::optional<Bulge>(int)> bulge;
    };
    const Case cases[] = {
        {"gap", [](int i) { return i >= 40 && i < 60 ? std::nullopt : std::optional<Bulge>(Bulge{1.0f}); }},
        {"steps", [](int i) { return std::optional<Bulge>(Bulge{i >= 25 && i < 65 ? 2.0f : 1.0f}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = 80;
        std::vector<CORVAPLInlaySlice> slices = Ring(n, c.bulge);
        LogCapture log;
        CORVATrackEquator tracker;
        tracker.m_pMonitor = log.Monitor();
        ASSERT_NE(tracker.m_pApp, nullptr);
        tracker.m_pApp->m_SharedData.Clear();
        ASSERT_EQ(tracker.TrackEquator(slices), 0) << log.Text();
        EXPECT_TRUE(log.Contains("\nTracking pass 2:\n"));
        EXPECT_TRUE(log.Contains("Pass1, connected and filtered:\n"));
        EXPECT_FALSE(log.Contains("Filled from"));
        const CSharedData& store = tracker.m_pApp->m_SharedData;
        ASSERT_FALSE(store.m_vTrackParts.empty());
        for (const auto& record : store.m_vTrackParts) {
            EXPECT_EQ(record->kind, 1);
            const auto* cloud = dynamic_cast<const CObjPtCloud*>(record->cloud.get());
            ASSERT_NE(cloud, nullptr);
            ASSERT_GE(cloud->GetNumPoints(), CORVATrackEquator::MinimumPartLength);
            // Point k of the record belongs to slice id + k; the slice frame
            // moves x by the slice index.
            const CORVAPLInlaySlice& s = slices[static_cast<size_t>(record->id)];
            const CORVAPt& p = cloud->m_vPoints[0];
            EXPECT_NEAR(s.Rotation[0] * p.x + s.Rotation[1] * p.y + s.Rotation[2] * p.z + s.Translation[0], 3.0f,
                        1e-4f);
        }
        for (const CORVAPLInlaySlice& s : slices) {
            for (int kind : s.CandidateKinds)
                EXPECT_TRUE(kind == 2 || kind == 5);
            EXPECT_GE(s.TrackPoint.y, 0.99f);
            EXPECT_LE(s.TrackPoint.y, 2.01f);
        }
        if (std::string(c.name) == "gap") {
            for (int i = 40; i < 60; ++i)
                EXPECT_NEAR(slices[static_cast<size_t>(i)].TrackPoint.y, 1.0f, 1e-5f) << i;
        }
        tracker.m_pApp->m_SharedData.Clear();
    }
}

// A gap of more than 25 slices that not even pass 2 bridges: the best part is
// closed from the polylines when it covers 134 slices, and the call fails at
// 133.
TEST(TrackEquator, PartsOfAtLeast134SlicesAreClosedFromThePolylines)
{
    struct Case {
        int covered;
        int result;
    };
    for (const Case c : {Case{134, 0}, Case{133, -1}}) {
        SCOPED_TRACE(c.covered);
        const int n = 160;
        std::vector<CORVAPLInlaySlice> slices =
            Ring(n, [c](int i) { return i < c.covered ? std::optional<Bulge>(Bulge{1.0f}) : std::nullopt; });
        const TrackRun run = Track(slices);
        ASSERT_EQ(run.result, c.result) << run.log;
        EXPECT_TRUE(Has(run, "Pass2, connected:\n"));
        if (c.result != 0) {
            EXPECT_FALSE(Has(run, "Filled from"));
            for (const CORVAPLInlaySlice& s : slices)
                EXPECT_EQ(s.TrackPoint.y, 0.0f);
            continue;
        }
        EXPECT_TRUE(Has(run, "Filled from 134 to 159\n")) << run.log;
        EXPECT_TRUE(Has(run, "***Best equator starts at 0, weight: "));
        // The filled heights run from the last point back to the first; x and
        // z where the polyline passes down through that height.
        const float a = slices[133].TrackPoint.y, b = slices[0].TrackPoint.y;
        for (int i = 1; i <= 26; ++i) {
            const CORVAPt& p = slices[static_cast<size_t>(133 + i)].TrackPoint;
            const float e = a + (b - a) * static_cast<float>(i) / 27.0f;
            EXPECT_FLOAT_EQ(p.y, e) << i;
            EXPECT_NEAR(p.x, 3.0f + 0.01f * e, 1e-5f);
            EXPECT_FLOAT_EQ(p.z, 0.25f);
        }
    }
}

TEST(TrackEquator, RingsWithoutCandidatesOrTooFewSlicesFail)
{
    std::vector<CORVAPLInlaySlice> one = Ring(1, Everywhere([](int) { return 1.0f; }));
    EXPECT_EQ(Track(one).result, -1);
    std::vector<CORVAPLInlaySlice> empty = Ring(30, [](int) { return std::nullopt; });
    // Slices without a candidate cloud at all.
    empty[3].Candidates.reset();
    empty[7].CandidateKinds.push_back(5);
    const TrackRun run = Track(empty);
    EXPECT_EQ(run.result, -1);
    EXPECT_TRUE(Has(run, "Pass2, connected:\n"));
}

}   // namespace
