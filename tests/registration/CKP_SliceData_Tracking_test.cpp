// The prep-line trackers on hand-made slices: profiles in slice coordinates
// (x along the axis, y the distance from it) with their candidate lists.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/document/CORVAView.h"
#include "registration/matchlib/CKP_PointCloud.h"
#include "registration/matchlib/CKP_SliceData.h"
#include "support/LogCapture.h"

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kRadius = 5.0f;
constexpr int kFillers = 25;

// One slice: filler profile points off the line (x from -6 to 6 every 0.5 at
// y = r + 1), then the first-list candidates, the second-list candidates and
// the points that are on the profile but in no list, all at y = r.
struct SliceSpec {
    std::vector<float> first{};
    std::vector<float> second{};
    std::vector<float> unlisted{};
};

int32_t FirstIndex(size_t i) { return kFillers + static_cast<int32_t>(i); }

void BuildSlices(CKP_SliceData& data, const std::vector<SliceSpec>& specs, float radius = kRadius)
{
    const int n = static_cast<int>(specs.size());
    for (int s = 0; s < n; ++s) {
        auto* slice = new CKP_SliceData::OneSlice;
        slice->m_pProfile = new CKP_PointCloud(true);
        slice->m_pRawPoints = new CKP_PointCloud(true);
        for (int i = 0; i < kFillers; ++i)
            slice->m_pProfile->AddPoint(-6.0f + 0.5f * static_cast<float>(i), radius + 1.0f, 0.0f);
        auto add = [&](const std::vector<float>& xs, std::vector<int32_t>* list) {
            for (const float x : xs) {
                if (list)
                    list->push_back(slice->m_pProfile->GetNumPoints());
                slice->m_pProfile->AddPoint(x, radius, 0.0f);
                slice->m_pRawPoints->AddPoint(x, radius, 0.0f);
            }
        };
        add(specs[static_cast<size_t>(s)].first, &slice->m_Candidates);
        add(specs[static_cast<size_t>(s)].second, &slice->m_Candidates2);
        add(specs[static_cast<size_t>(s)].unlisted, nullptr);
        // The slice frame of SliceCloud: slice k looks along (cos, -sin) of k 2pi/n.
        const double angle = 2.0 * M_PI * s / n;
        slice->m_Direction[0] = static_cast<float>(-std::sin(angle));
        slice->m_Direction[1] = static_cast<float>(-std::cos(angle));
        data.m_Slices.push_back(slice);
    }
}

// A ring of n slices with its margin at x = margin(s): the margin point is the
// slice's only first-list candidate, only second-list one in `weak` slices,
// and in no list in `missing` slices.
std::vector<SliceSpec> Ring(int n, const std::function<float(int)>& margin, const std::set<int>& missing = {},
                            const std::set<int>& weak = {})
{
    std::vector<SliceSpec> specs(static_cast<size_t>(n));
    for (int s = 0; s < n; ++s) {
        SliceSpec& spec = specs[static_cast<size_t>(s)];
        if (missing.count(s))
            spec.unlisted = {margin(s)};
        else if (weak.count(s))
            spec.second = {margin(s)};
        else
            spec.first = {margin(s)};
    }
    return specs;
}

float TiltedMargin(int s, int n) { return 0.5f * static_cast<float>(std::cos(2.0 * M_PI * s / n)); }

float Arc(int n, float radius = kRadius) { return radius * kTwoPi / static_cast<float>(n); }

std::vector<float> Xs(const PrepLinePart& part)
{
    std::vector<float> xs;
    for (const CKP_Point* p : part.m_Points)
        xs.push_back(p->x);
    return xs;
}

// ---- constants ----------------------------------------------------------------

TEST(SliceTrackingTest, ConstantsFollowTheSliceCount)
{
    struct Row {
        int tracker;
        int32_t n;
        int32_t gap;
        int32_t weakLimit;
    };
    const Row rows[] = {
        {1, 19, 0, 0},    {1, 20, 0, 1}, {1, 29, 0, 1}, {1, 30, 1, 1}, {1, 200, 6, 10}, {2, 19, 0, 0},   {2, 20, 1, 1},
        {2, 200, 10, 10}, {3, 9, 0, 0},  {3, 10, 0, 1}, {3, 29, 0, 2}, {3, 30, 1, 3},   {3, 200, 6, 20},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("tracker " + std::to_string(row.tracker) + ", n = " + std::to_string(row.n));
        const CKP_SliceData::TrackerConstants c = CKP_SliceData::GetTrackerConstants(row.tracker, row.n);
        EXPECT_EQ(c.m_iLargestGap, row.gap);
        EXPECT_EQ(c.m_iWeakChoiceLimit, row.weakLimit);
        EXPECT_EQ(c.m_fWindowFactor, row.tracker == 2 ? 6.0f : 3.0f);
        EXPECT_EQ(c.m_fJoinFactor, row.tracker == 2 ? 2.0f : 1.5f);
        EXPECT_EQ(c.m_fOverlongFactor, 5.0f);
        EXPECT_EQ(c.m_iSearchWindow, 2);
        EXPECT_EQ(c.m_fSeedFactor, 2.0f);
    }
}

// ---- seeds ----------------------------------------------------------------------

TEST(SliceTrackingTest, CountsFreeCandidatesStrictlyInsideTheTolerance)
{
    CKP_SliceData data;
    BuildSlices(data, {{{0.0f, 0.5f, 1.0f, -0.999f}}});
    int32_t index = -7;
    EXPECT_EQ(data.CountCandidatesNear(0, 0.0f, 1.0f, index), 3);
    EXPECT_EQ(index, FirstIndex(3));
    data.m_Slices[0]->m_pProfile->GetPointObject(FirstIndex(3))->m_nTag = 2;
    EXPECT_EQ(data.CountCandidatesNear(0, 0.0f, 1.0f, index), 2);
    EXPECT_EQ(index, FirstIndex(1));
    index = -7;
    EXPECT_EQ(data.CountCandidatesNear(0, 3.0f, 1.0f, index), 0);
    EXPECT_EQ(index, -7);
}

TEST(SliceTrackingTest, SeedNeedsExactlyOneFreeNeighbourOnEachSide)
{
    // Four slices: only slice 1 has candidates on both sides, so only its
    // candidates can seed. The seed tolerance is two slice arcs.
    const float tol = 2.0f * Arc(4);
    struct Row {
        const char* name;
        std::vector<float> before, seed, after;
        std::set<int> takenAfter;   // indices in slice 2's first list tagged 2
        bool found;
        size_t seedEntry;
    };
    const Row rows[] = {
        {"one each side", {0.5f * tol}, {0.0f}, {-0.5f * tol}, {}, true, 0},
        {"two before", {0.5f * tol, -0.5f * tol}, {0.0f}, {0.0f}, {}, false, 0},
        {"two after", {0.0f}, {0.0f}, {0.1f, 0.2f}, {}, false, 0},
        {"one of two after taken", {0.0f}, {0.0f}, {0.1f, 0.2f}, {1}, true, 0},
        {"neighbour outside", {1.01f * tol}, {0.0f}, {0.0f}, {}, false, 0},
        {"neighbour taken", {0.0f}, {0.0f}, {0.0f}, {0}, false, 0},
        {"second candidate seeds", {3.0f * tol}, {0.0f, 3.0f * tol}, {3.0f * tol}, {}, true, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CKP_SliceData data;
        BuildSlices(data, {{row.before}, {row.seed}, {row.after}, {}});
        for (const int t : row.takenAfter)
            data.m_Slices[2]->m_pProfile->GetPointObject(FirstIndex(static_cast<size_t>(t)))->m_nTag = 2;
        int32_t slice = -1, index = -1, prev = -1, next = -1;
        ASSERT_EQ(data.FindSeed(2.0f, slice, index, prev, next), row.found);
        if (!row.found)
            continue;
        EXPECT_EQ(slice, 1);
        EXPECT_EQ(index, FirstIndex(row.seedEntry));
        EXPECT_EQ(data.m_Slices[0]->m_pProfile->GetPointObject(prev)->x, row.before.back());
        EXPECT_GE(next, FirstIndex(0));
        EXPECT_EQ(data.m_Slices[2]->m_pProfile->GetPointObject(next)->m_nTag, 0);
    }
}

// ---- candidate choice ------------------------------------------------------------

TEST(SliceTrackingTest, ChoosesFirstListByPredictionThenLimitedWeakChoices)
{
    struct Row {
        const char* name;
        SliceSpec slice;
        float x, y, dx, dy, tol;
        int32_t weakBefore, limit;
        int chosen;   // entry of the profile after the fillers, -1 none
        int32_t weakAfter;
    };
    // Candidates at y = 5; fillers off the window in x never count.
    const Row rows[] = {
        {"single first", {{1.0f}, {}}, 0.0f, 5.0f, 0.5f, 0.0f, 0.6f, 3, 1, 0, 0},
        {"nearest to prediction", {{0.2f, 0.9f, 0.45f}, {}}, 0.0f, 5.0f, 0.5f, 0.0f, 0.6f, 0, 1, 2, 0},
        {"first of equals", {{0.25f, 0.75f}, {}}, 0.0f, 5.0f, 0.5f, 0.0f, 0.6f, 0, 1, 0, 0},
        {"open window", {{1.1f, -0.6f}, {}}, 0.0f, 5.0f, 0.5f, 0.0f, 0.6f, 0, 1, -1, 0},
        {"negative step", {{-1.0f, 0.7f}, {}}, 0.0f, 5.0f, -0.5f, 0.0f, 0.6f, 0, 1, 0, 0},
        {"weak below limit", {{}, {0.9f, 0.25f, 0.75f}}, 0.0f, 5.0f, 0.5f, 0.0f, 0.6f, 1, 2, 1, 2},
        {"weak at limit", {{}, {0.4f}}, 0.0f, 5.0f, 0.5f, 0.0f, 0.6f, 2, 2, -1, 2},
        {"weak limit 0", {{}, {0.4f}}, 0.0f, 5.0f, 0.5f, 0.0f, 0.6f, 0, 0, -1, 0},
        {"first list wins", {{1.0f}, {0.5f}}, 0.0f, 5.0f, 0.5f, 0.0f, 0.6f, 1, 2, 0, 0},
        {"nothing inside", {{3.0f}, {-3.0f}}, 0.0f, 5.0f, 0.5f, 0.0f, 0.6f, 1, 2, -1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CKP_SliceData data;
        BuildSlices(data, {row.slice});
        data.m_iWeakChoices = row.weakBefore;
        int32_t index = -9;
        const CKP_Point* p = data.ChooseCandidate(0, row.x, row.y, row.dx, row.dy, row.tol, index, row.limit);
        if (row.chosen < 0) {
            EXPECT_EQ(p, nullptr);
            EXPECT_EQ(index, -9);
        } else {
            EXPECT_EQ(index, FirstIndex(static_cast<size_t>(row.chosen)));
            EXPECT_EQ(p, data.m_Slices[0]->m_pProfile->GetPointObject(index));
        }
        EXPECT_EQ(data.m_iWeakChoices, row.weakAfter);
    }

    // The first list's distance is two-dimensional, the second list's axial.
    CKP_SliceData data;
    BuildSlices(data, {{{}, {}, {}}});
    CKP_PointCloud* profile = data.m_Slices[0]->m_pProfile;
    profile->AddPoint(0.55f, 5.0f, 0.0f);
    profile->AddPoint(0.6f, 4.0f, 0.0f);
    data.m_Slices[0]->m_Candidates = {25, 26};
    int32_t index = -1;
    data.ChooseCandidate(0, 0.0f, 4.0f, 0.5f, 0.0f, 0.6f, index, 1);
    EXPECT_EQ(index, 26);
    data.m_Slices[0]->m_Candidates.clear();
    data.m_Slices[0]->m_Candidates2 = {25, 26};
    data.ChooseCandidate(0, 0.0f, 4.0f, 0.5f, 0.0f, 0.6f, index, 1);
    EXPECT_EQ(index, 25);
    // Taken candidates are never chosen.
    profile->GetPointObject(25)->m_nTag = 2;
    data.m_iWeakChoices = 0;
    data.ChooseCandidate(0, 0.0f, 4.0f, 0.5f, 0.0f, 0.6f, index, 1);
    EXPECT_EQ(index, 26);
}

// ---- tracking a part -------------------------------------------------------------

// Seeds and tracks one part on the slices (tracker 1's window, the given
// weak-choice limit); false when there is no seed.
bool TrackFirstPart(CKP_SliceData& data, PrepLinePart& part, int32_t weakLimit)
{
    data.ResetProfileTags();
    int32_t slice = 0, index = 0, prev = 0, next = 0;
    if (!data.FindSeed(2.0f, slice, index, prev, next))
        return false;
    part.m_iStartSlice = slice;
    part.m_iSeedSlice = slice;
    part.m_iPrevIndex = prev;
    part.m_iNextIndex = next;
    data.TrackPart(&part, index, 3.0f, weakLimit);
    return true;
}

TEST(SliceTrackingTest, WeakChoicesInARowAreLimited)
{
    // Slices 5 to 10 offer the margin only in the second list.
    constexpr int n = 40;
    struct Row {
        int32_t limit;
        size_t count;
        int32_t start;
    };
    const Row rows[] = {
        {0, 34, 11},   // forward 0..4, backward 39..11
        {2, 38, 9},    // forward 0..6, backward 39..9 (slices 8, 7, 6: nothing free)
        {10, 40, 0},   // all taken
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("limit " + std::to_string(row.limit));
        CKP_SliceData data;
        BuildSlices(data, Ring(n, [](int) { return 0.25f; }, {}, {5, 6, 7, 8, 9, 10}));
        PrepLinePart part;
        ASSERT_TRUE(TrackFirstPart(data, part, row.limit));
        EXPECT_EQ(part.m_Points.size(), row.count);
        EXPECT_EQ(part.m_iStartSlice, row.start);
    }
}

TEST(SliceTrackingTest, PartRunsPastItsStartOverFreeCandidates)
{
    // A spiral rising 0.1 per slice; slices 0 to 4 also hold the spiral's
    // second turn. The first turn's point in slice 0 has no neighbour before
    // it, so the seed is the second turn's point there.
    constexpr int n = 40;
    std::vector<SliceSpec> specs = Ring(n, [](int s) { return 0.1f * static_cast<float>(s); });
    for (int s = 0; s < 5; ++s)
        specs[static_cast<size_t>(s)].first.push_back(0.1f * static_cast<float>(n + s));
    CKP_SliceData data;
    BuildSlices(data, specs);
    PrepLinePart part;
    ASSERT_TRUE(TrackFirstPart(data, part, 2));
    EXPECT_EQ(part.m_iSeedSlice, 0);
    EXPECT_EQ(part.m_iStartSlice, 0);
    const std::vector<float> xs = Xs(part);
    ASSERT_EQ(xs.size(), static_cast<size_t>(n + 5));
    for (size_t i = 0; i < xs.size(); ++i)
        EXPECT_FLOAT_EQ(xs[i], 0.1f * static_cast<float>(i)) << "entry " << i;
}

TEST(SliceTrackingTest, PredictionUsesTheLastStepsAsPrescribed)
{
    // A part seeded in slice 0 whose previous neighbour lies in slice 11; the
    // slices up to the decision slice hold one candidate each, the decision
    // slice several, and the prediction x0 + dx picks among them (y is the
    // same everywhere, so dy is 0). The window (three slice arcs) holds all.
    constexpr int n = 12;
    struct Row {
        const char* name;
        float previous;
        std::vector<float> line;      // slices 0 .. k
        std::vector<float> choices;   // slice k + 1
        int chosen;
    };
    const Row rows[] = {
        // dx = x0 - x1 = 0.3.
        {"k = 0", 0.0f, {0.3f}, {0.9f, 0.6f}, 1},
        // dx = ((x0 - x1) + 0) / 2 = 0.2, not the last step 0.4.
        {"k = 1", 0.0f, {0.0f, 0.4f}, {0.8f, 0.6f}, 1},
        // dx = (x0 - x1) + (x2 - x1) / 2 = 0.4: 0.7, not 0.6 (last step)
        // nor 0.35 (mean step).
        {"k = 2", 0.2f, {0.2f, 0.0f, 0.3f}, {0.6f, 0.7f, 0.35f}, 1},
        // dx = ((x0 - x1) + (x2 - x1) + (x3 - x2)) / 3 = -0.1: 0.2, not 0.4
        // (mean step) nor 0.3 (last step).
        {"k = 3", 0.0f, {0.0f, 0.0f, 0.3f, 0.3f}, {0.4f, 0.3f, 0.2f}, 2},
        {"k = 4", 0.0f, {0.0f, 0.0f, 0.0f, 0.3f, 0.3f}, {0.4f, 0.3f, 0.2f}, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<SliceSpec> specs(n);
        for (size_t s = 0; s < row.line.size(); ++s)
            specs[s].first = {row.line[s]};
        specs[row.line.size()].first = row.choices;
        specs[n - 1].unlisted = {row.previous};
        CKP_SliceData data;
        BuildSlices(data, specs);
        PrepLinePart part;
        part.m_iSeedSlice = 0;
        part.m_iStartSlice = 0;
        part.m_iPrevIndex = FirstIndex(0);
        part.m_iNextIndex = FirstIndex(0);
        data.TrackPart(&part, FirstIndex(0), 3.0f, 0);
        ASSERT_EQ(part.m_Indices.size(), row.line.size() + 1);
        EXPECT_EQ(part.m_iStartSlice, 0);
        EXPECT_EQ(part.m_Indices.back(), FirstIndex(static_cast<size_t>(row.chosen)));
    }
}

// ---- publishing, longest part, helpers ------------------------------------------

TEST(SliceTrackingTest, PublishesAtMostOneIndexPerSlice)
{
    constexpr int n = 6;
    struct Row {
        int32_t start;
        std::vector<int32_t> indices;
        std::vector<int32_t> expected;
    };
    const Row rows[] = {
        {4, {30, 31, 32}, {32, -1, -1, -1, 30, 31}},
        {0, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6}},
        {2, {}, {-1, -1, -1, -1, -1, -1}},
    };
    for (const Row& row : rows) {
        CKP_SliceData data;
        BuildSlices(data, std::vector<SliceSpec>(n));
        PrepLinePart part;
        part.m_iStartSlice = row.start;
        for (const int32_t i : row.indices) {
            part.m_Indices.push_back(i);
            part.m_Points.push_back(nullptr);
        }
        data.PublishPrepLine(&part);
        for (int s = 0; s < n; ++s)
            EXPECT_EQ(data.m_Slices[static_cast<size_t>(s)]->m_iPrepLineIndex, row.expected[static_cast<size_t>(s)])
                << "slice " << s;
    }
}

TEST(SliceTrackingTest, LongestPartNeedsMoreThanHalfTheSlices)
{
    constexpr int n = 8;
    struct Row {
        std::vector<int> counts;
        int chosen;
        int32_t count;
    };
    // Parts of exactly n points need no closing.
    const Row rows[] = {
        {{8, 8}, 0, 8}, {{3, 8}, 1, 8}, {{4}, -1, 4}, {{0}, -1, 0}, {{}, -1, 0},
    };
    for (const Row& row : rows) {
        CKP_SliceData data;
        BuildSlices(data, Ring(n, [](int) { return 0.0f; }));
        std::vector<PrepLinePart*> parts;
        for (const int c : row.counts) {
            parts.push_back(new PrepLinePart);
            for (int i = 0; i < c; ++i) {
                parts.back()->m_Indices.push_back(FirstIndex(0));
                parts.back()->m_Points.push_back(
                    data.m_Slices[static_cast<size_t>(i)]->m_pProfile->GetPointObject(FirstIndex(0)));
            }
        }
        int32_t count = -1;
        const PrepLinePart* longest = data.SelectLongestPart(parts, count);
        EXPECT_EQ(count, row.count);
        EXPECT_EQ(longest, row.chosen < 0 ? nullptr : parts[static_cast<size_t>(row.chosen)]);
        for (PrepLinePart* p : parts)
            delete p;
    }
}

TEST(SliceTrackingTest, UncalledHelpers)
{
    CKP_SliceData data;
    BuildSlices(data, std::vector<SliceSpec>(8));
    CKP_Point p(1.0f, 2.0f, 9.0f), q(4.0f, -1.0f, 7.0f), r(4.0f, 3.0f, 0.0f);
    EXPECT_EQ(data.SliceArc(&p), 2.0f * kTwoPi / 8.0f);
    float x = 0.0f, y = 0.0f;
    data.ReflectPoint(&p, &q, x, y);
    EXPECT_EQ(x, 7.0f);
    EXPECT_EQ(y, -4.0f);
    const std::vector<CKP_Point*> candidates = {&p, &q, &r};
    const std::vector<float> values = {10.0f, 20.0f, 30.0f};
    EXPECT_EQ(data.NearestCandidateValue(candidates, values, 4.0f, 2.5f), 30.0f);
    EXPECT_EQ(data.NearestCandidateValue(candidates, values, 4.0f, 1.0f), 20.0f);   // equal: first wins
    EXPECT_EQ(data.NearestCandidateValueByX(candidates, values, 3.0f), 20.0f);      // equal x: first wins
    EXPECT_EQ(data.NearestCandidateValueByX(candidates, values, 1.4f), 10.0f);
}

// ---- whole tracker runs ------------------------------------------------------------

TEST(SliceTrackingTest, PartPastItsStartIsCutBackToOneTurn)
{
    // The spiral of PartRunsPastItsStartOverFreeCandidates: one part of
    // n + 5 points, closed on itself at the best pair of its overlap.
    constexpr int n = 40;
    std::vector<SliceSpec> specs = Ring(n, [](int s) { return 0.1f * static_cast<float>(s); });
    for (int s = 0; s < 5; ++s)
        specs[static_cast<size_t>(s)].first.push_back(0.1f * static_cast<float>(n + s));
    orvena::test::LogCapture log;
    CKP_SliceData data;
    data.m_pMonitor = log.Monitor();
    BuildSlices(data, specs);
    CKP_PointCloud output(true);
    ASSERT_EQ(data.TrackPrepLine1(&output), 0);
    EXPECT_EQ(output.GetNumPoints(), n);
    EXPECT_TRUE(
        log.Contains("Found 1 single prepline parts\nParts before connecting:\n"
                     "Prepline part 0 consists of 45 points\n"));
    EXPECT_TRUE(log.Contains("Connected overlapping parts "));
    EXPECT_TRUE(log.Contains("Parts after connecting:\nPrepline part 0 consists of 40 points\n"));
    for (int s = 0; s < n; ++s)
        EXPECT_GE(data.m_Slices[static_cast<size_t>(s)]->m_iPrepLineIndex, 0) << "slice " << s;
}

TEST(SliceTrackingTest, FailedTrackersLeaveTheSlicesInSliceCoordinates)
{
    // Two gaps of five slices: neither the passes nor any connection bridges them.
    constexpr int n = 40;
    for (int tracker = 1; tracker <= 2; ++tracker) {
        SCOPED_TRACE("tracker " + std::to_string(tracker));
        orvena::test::LogCapture log;
        CKP_SliceData data;
        data.m_pMonitor = log.Monitor();
        BuildSlices(data, Ring(n, [](int s) { return TiltedMargin(s, n); }, {5, 6, 7, 8, 9, 25, 26, 27, 28, 29}));
        CKP_PointCloud output(true);
        EXPECT_EQ(tracker == 1 ? data.TrackPrepLine1(&output) : data.TrackPrepLine2(&output), -1);
        EXPECT_EQ(output.GetNumPoints(), 0);
        for (int s = 0; s < n; ++s) {
            const CKP_SliceData::OneSlice& slice = *data.m_Slices[static_cast<size_t>(s)];
            EXPECT_EQ(slice.m_iPrepLineIndex, -1);
            EXPECT_EQ(slice.m_pProfile->GetPointObject(FirstIndex(0))->x, TiltedMargin(s, n));
            EXPECT_EQ(slice.m_pProfile->GetPointObject(FirstIndex(0))->y, kRadius);
        }
        EXPECT_TRUE(log.Contains("***Tracker" + std::to_string(tracker) +
                                 " statistics\nFound 2 single prepline parts\nParts before connecting:\n"
                                 "Prepline part 0 consists of 15 points\nPrepline part 1 consists of 15 points\n"));
        EXPECT_FALSE(log.Contains("Parts after connecting:\n"));
    }
}

TEST(SliceTrackingTest, ShowPartsDeletesThePartsWithoutViewOrMonitor)
{
    CKP_SliceData data;
    BuildSlices(data, Ring(4, [](int) { return 0.0f; }));
    std::vector<PrepLinePart*> parts = {new PrepLinePart, new PrepLinePart};
    parts[0]->m_Points.push_back(data.m_Slices[0]->m_pProfile->GetPointObject(FirstIndex(0)));
    parts[0]->m_Indices.push_back(FirstIndex(0));
    CKP_PointCloud output(true);
    data.ShowParts(&output, parts);
    EXPECT_TRUE(parts.empty());
}

// World position of slice s's profile point at (x, y) of the slice frame.
void ExpectWorld(const CKP_Point& p, int s, int n, float x, float y)
{
    const double angle = 2.0 * M_PI * s / n;
    EXPECT_NEAR(p.x, y * std::cos(angle), 1e-5);
    EXPECT_NEAR(p.y, -y * std::sin(angle), 1e-5);
    EXPECT_NEAR(p.z, -x, 1e-5);
}

TEST(SliceTrackingTest, PartBridgesUpToTwoSlicesWithoutCandidates)
{
    constexpr int n = 40;
    struct Row {
        const char* name;
        std::set<int> missing;
        size_t count;
        int32_t start;
    };
    const Row rows[] = {
        {"clean", {}, 40, 0},
        {"one empty slice", {10}, 40, 0},
        {"two empty slices", {20, 21}, 40, 0},
        {"one and two", {7, 20, 21, 33}, 40, 0},
        {"three end both passes", {30, 31, 32}, 37, 33},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CKP_SliceData data;
        BuildSlices(data, Ring(
                              n, [](int s) { return TiltedMargin(s, n); }, row.missing));
        PrepLinePart part;
        ASSERT_TRUE(TrackFirstPart(data, part, 2));
        EXPECT_EQ(part.m_iSeedSlice, 0);
        ASSERT_EQ(part.m_Points.size(), row.count);
        ASSERT_EQ(part.m_Indices.size(), row.count);
        EXPECT_EQ(part.m_iStartSlice, row.start);
        for (size_t i = 0; i < row.count; ++i) {
            const int s = (row.start + static_cast<int>(i)) % n;
            SCOPED_TRACE("entry " + std::to_string(i));
            // The bridged slices get their margin point too, the profile point
            // nearest to the interpolated position.
            EXPECT_EQ(part.m_Indices[i], FirstIndex(0));
            EXPECT_EQ(part.m_Points[i],
                      data.m_Slices[static_cast<size_t>(s)]->m_pProfile->GetPointObject(FirstIndex(0)));
            EXPECT_EQ(part.m_Points[i]->m_nTag, 2);
        }
    }
}

TEST(SliceTrackingTest, TrackerOneClosesACleanRing)
{
    constexpr int n = 40;
    orvena::test::LogCapture log;
    CORVAView view;
    CKP_SliceData data;
    data.m_pMonitor = log.Monitor();
    data.m_pView = &view;
    BuildSlices(data, Ring(n, [](int s) { return TiltedMargin(s, n); }));
    CKP_PointCloud output(true);
    ASSERT_EQ(data.TrackPrepLine1(&output), 0);
    ASSERT_EQ(output.GetNumPoints(), n);
    for (int s = 0; s < n; ++s) {
        SCOPED_TRACE("slice " + std::to_string(s));
        const CKP_SliceData::OneSlice& slice = *data.m_Slices[static_cast<size_t>(s)];
        EXPECT_EQ(slice.m_iPrepLineIndex, FirstIndex(0));
        ExpectWorld(*slice.m_pProfile->GetPointObject(FirstIndex(0)), s, n, TiltedMargin(s, n), kRadius);
        ExpectWorld(*slice.m_pProfile->GetPointObject(0), s, n, -6.0f, kRadius + 1.0f);
        ExpectWorld(*slice.m_pRawPoints->GetPointObject(0), s, n, TiltedMargin(s, n), kRadius);
        const CKP_Point& out = *output.GetPointObject(s);
        ExpectWorld(out, s, n, TiltedMargin(s, n), kRadius);
    }
    EXPECT_TRUE(
        log.Contains("***Tracker1 statistics\nFound 1 single prepline parts\nParts before connecting:\n"
                     "Prepline part 0 consists of 40 points\n"));
    EXPECT_TRUE(log.Contains("Parts after connecting:\nPrepline part 0 consists of 40 points\n"));
    // The line, its segments, its seed and ends, every profile point and candidate.
    ASSERT_EQ(view.GetTemporaryClouds().size(), 1u);
    EXPECT_EQ(view.GetTemporaryClouds()[0]->GetNumPoints(), n);
    EXPECT_EQ(view.GetMarkerLines().size(), static_cast<size_t>(n - 1));
    EXPECT_EQ(view.GetMarkerPoints().size(), static_cast<size_t>(1 + 2 + n * (kFillers + 1) + n));
    view.ClearTemporaryObjects();
}

TEST(SliceTrackingTest, RingWithGapsIsClosedEndToEnd)
{
    // 120 slices: the largest gap of tracker 1 is 4, so three empty slices in
    // a row (which end a pass) are joined across.
    constexpr int n = 120;
    const std::set<int> gapSets[] = {{60, 61, 62}, {30, 31, 32, 80, 81, 82}, {5, 50, 51, 90, 91, 92}};
    for (const std::set<int>& missing : gapSets) {
        SCOPED_TRACE("gaps at " + std::to_string(*missing.begin()));
        CKP_SliceData data;
        BuildSlices(data, Ring(
                              n, [](int s) { return TiltedMargin(s, n); }, missing));
        CKP_PointCloud output(true);
        ASSERT_EQ(data.TrackPrepLine1(&output), 0);
        ASSERT_EQ(output.GetNumPoints(), n);
        for (int s = 0; s < n; ++s) {
            const CKP_SliceData::OneSlice& slice = *data.m_Slices[static_cast<size_t>(s)];
            EXPECT_EQ(slice.m_iPrepLineIndex, FirstIndex(0)) << "slice " << s;
        }
    }
}

TEST(SliceTrackingTest, TrackerThreeKeepsALongestPartOfMoreThanHalfTheSlices)
{
    constexpr int n = 40;
    struct Row {
        int covered;   // slices 0 .. covered - 1 carry the margin
        bool kept;
    };
    const Row rows[] = {{n / 2 + 1, true}, {n / 2, false}, {0, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE("covered " + std::to_string(row.covered));
        std::set<int> missing;
        for (int s = row.covered; s < n; ++s)
            missing.insert(s);
        orvena::test::LogCapture log;
        CKP_SliceData data;
        data.m_pMonitor = log.Monitor();
        BuildSlices(data, Ring(
                              n, [](int) { return 0.25f; }, missing));
        CKP_PointCloud output(true);
        output.AddPoint(1.0f, 2.0f, 3.0f);   // emptied when nothing is kept
        EXPECT_EQ(data.TrackPrepLine3(&output), row.covered);
        // Back in world coordinates in every case.
        for (int s = 0; s < n; ++s)
            ExpectWorld(*data.m_Slices[static_cast<size_t>(s)]->m_pProfile->GetPointObject(FirstIndex(0)), s, n, 0.25f,
                        kRadius);
        if (row.kept) {
            // Closed on itself: one point per slice.
            EXPECT_EQ(output.GetNumPoints(), n + 1);   // the point put in before stays
            for (int s = 0; s < n; ++s)
                EXPECT_EQ(data.m_Slices[static_cast<size_t>(s)]->m_iPrepLineIndex, FirstIndex(0)) << "slice " << s;
        } else {
            EXPECT_EQ(output.GetNumPoints(), 0);
            for (int s = 0; s < n; ++s)
                EXPECT_EQ(data.m_Slices[static_cast<size_t>(s)]->m_iPrepLineIndex, -1);
        }
        EXPECT_TRUE(log.Contains("***Tracker3 statistics\n"));
        EXPECT_TRUE(log.Contains("Parts after connecting:\n"));
    }
}

}   // namespace
