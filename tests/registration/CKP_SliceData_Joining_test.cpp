// Joining and closing of prep-line parts on hand-made slices: the distances on
// the ring of slices, the plain and steep joins (overlap, gaps, the overlap
// limit of the steep join), the closings of a part on itself, the choice of
// the closed part, the seam test, the gap filling and the order of the pairs.

#include "registration/matchlib/CKP_SliceData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "registration/matchlib/CKP_PointCloud.h"
#include "support/LogCapture.h"

namespace {

constexpr float kStep = 0.05f;
constexpr float kLowest = -10.0f;
constexpr int kLevels = 401;   // x from -10 to 10
constexpr float kRadius = 5.0f;

// n slices whose profiles are the same column of points: x from -10 to 10 in
// steps of 0.05, all at y = 5 (the slice arc is 5 * 2pi / n). Parts are made
// from x values per slice; every x is one of the profile's levels.
class Ring {
public:
    explicit Ring(int32_t n)
    {
        data.m_pMonitor = log.Monitor();
        for (int32_t s = 0; s < n; ++s) {
            auto* slice = new CKP_SliceData::OneSlice();
            slice->m_pProfile = new CKP_PointCloud(true);
            for (int k = 0; k < kLevels; ++k)
                slice->m_pProfile->AddPoint(X(k), kRadius, 0.0f);
            data.m_Slices.push_back(slice);
        }
    }
    ~Ring()
    {
        for (PrepLinePart* part : parts)
            delete part;
    }
    Ring(const Ring&) = delete;
    Ring& operator=(const Ring&) = delete;

    static float X(int level) { return kLowest + static_cast<float>(level) * kStep; }
    static int Level(float x) { return static_cast<int>(std::lround((x - kLowest) / kStep)); }
    int32_t N() const { return static_cast<int32_t>(data.m_Slices.size()); }
    float Arc() const { return kRadius * 6.2831855f / static_cast<float>(N()); }

    CKP_Point* PointAt(int32_t slice, int level) const
    {
        return data.m_Slices[static_cast<size_t>(((slice % N()) + N()) % N())]->m_pProfile->GetPointObject(level);
    }

    // A part from `start` whose entry i lies at x = xs[i] (owned by `parts`).
    PrepLinePart* Part(int32_t start, const std::vector<float>& xs)
    {
        auto* part = new PrepLinePart();
        part->m_iStartSlice = start;
        for (size_t i = 0; i < xs.size(); ++i) {
            const int level = Level(xs[i]);
            part->m_Points.push_back(PointAt(start + static_cast<int32_t>(i), level));
            part->m_Indices.push_back(level);
        }
        parts.push_back(part);
        return part;
    }
    PrepLinePart* Flat(int32_t start, int32_t count, float x)
    {
        return Part(start, std::vector<float>(static_cast<size_t>(count), x));
    }

    // Every entry's point is the profile point of its slice that its index
    // names: one point per slice, slices consecutive.
    void ExpectOnePointPerSlice(const PrepLinePart* part) const
    {
        ASSERT_EQ(part->m_Points.size(), part->m_Indices.size());
        for (size_t i = 0; i < part->m_Points.size(); ++i)
            ASSERT_EQ(part->m_Points[i], PointAt(part->m_iStartSlice + static_cast<int32_t>(i), part->m_Indices[i]))
                << "entry " << i;
    }

    orvena::test::LogCapture log;
    CKP_SliceData data;
    std::vector<PrepLinePart*> parts;
};

std::vector<float> XsOf(const PrepLinePart* part)
{
    std::vector<float> xs;
    for (const CKP_Point* p : part->m_Points)
        xs.push_back(p->x);
    return xs;
}

TEST(CKP_SliceData_Joining, SliceDistancesOnTheRing)
{
    Ring ring(10);
    const CKP_SliceData& d = ring.data;
    struct Case {
        int32_t a, b, distance, signedDistance, forward;
    };
    const Case cases[] = {
        {0, 9, 1, -1, 9}, {9, 0, 1, 1, 1},  {3, 3, 0, 0, 0},   {2, 7, 5, 5, 5},   {7, 2, 5, 5, 5},
        {3, 1, 2, -2, 8}, {-1, 3, 4, 4, 4}, {12, 1, 1, -1, 9}, {15, 2, 3, -3, 7}, {-11, 19, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(d.SliceDistance(c.a, c.b), c.distance) << c.a << " " << c.b;
        EXPECT_EQ(d.SignedSliceDistance(c.a, c.b), c.signedDistance) << c.a << " " << c.b;
        EXPECT_EQ(d.ForwardSliceDistance(c.a, c.b), c.forward) << c.a << " " << c.b;
    }
    struct RangeCase {
        int32_t first, last, s;
        bool inside;
    };
    const RangeCase ranges[] = {
        {2, 5, 2, true},  {2, 5, 5, true},  {2, 5, 6, false},  {2, 5, 1, false},  {2, 5, -8, true},  {8, 12, 9, true},
        {8, 12, 1, true}, {8, 12, 2, true}, {8, 12, 3, false}, {8, 12, 7, false}, {8, 12, 18, true}, {0, 9, 7, true},
    };
    for (const RangeCase& r : ranges)
        EXPECT_EQ(d.IsSliceInRange(r.first, r.last, r.s), r.inside) << r.first << "-" << r.last << " " << r.s;
    EXPECT_EQ(d.MinForwardDistance(5, 2, 3), 1);
    EXPECT_EQ(d.MinForwardDistance(5, 9, 3), 2);
}

TEST(CKP_SliceData_Joining, OverlappingPartsBecomeOnePointPerSlice)
{
    Ring ring(60);
    PrepLinePart* a = ring.Flat(0, 30, 1.0f);   // slices 0 .. 29
    std::vector<float> bx(20, 1.3f);            // slices 27 .. 46, level only at slice 28
    bx[1] = 1.0f;
    PrepLinePart* b = ring.Part(27, bx);
    a->m_iPartNo = 0;
    b->m_iPartNo = 1;
    CKP_Point* seamPoint = b->m_Points[1];
    int32_t dropped = -1;
    ASSERT_TRUE(ring.data.ConnectOverlapping(a, b, 1.5f, 2, 2, dropped));
    // The first pair of |dx| = 0 within two slices is (a's slice 26, b's slice
    // 28): a ends at 26, slice 27 is filled, b continues from its slice 28.
    EXPECT_EQ(dropped, 3);
    EXPECT_TRUE(b->m_Points.empty());
    EXPECT_TRUE(b->m_Indices.empty());
    ASSERT_EQ(a->m_Points.size(), 47u);
    ring.ExpectOnePointPerSlice(a);
    EXPECT_EQ(a->m_Indices[27], Ring::Level(1.0f));
    EXPECT_EQ(a->m_Points[28], seamPoint);
    EXPECT_FLOAT_EQ(a->m_Points[46]->x, Ring::X(Ring::Level(1.3f)));
    EXPECT_TRUE(ring.log.Contains("Connected overlapping parts 0(0 - 29) with 1(27 - 46) to new part with 47 pts\n"));
}

TEST(CKP_SliceData_Joining, OverlapWhoseBestPointLiesBeforeTheEndKeepsTheFirstPartsPoint)
{
    // b's point of the pair lies before a's: a is cut back to b's slice and
    // keeps its own point there; b continues after it.
    Ring ring(60);
    std::vector<float> ax(30, 0.0f);   // slices 0 .. 29
    ax[28] = 2.0f;
    PrepLinePart* a = ring.Part(0, ax);
    std::vector<float> bx(10, 0.5f);   // slices 25 .. 34
    bx[1] = 2.0f;                      // slice 26
    PrepLinePart* b = ring.Part(25, bx);
    int32_t dropped = -1;
    ASSERT_TRUE(ring.data.ConnectOverlapping(a, b, 1.5f, 2, 2, dropped));
    // Pair (a's slice 28, b's slice 26): dropped max(3, 1) entries, a ends at 26.
    EXPECT_EQ(dropped, 3);
    ASSERT_EQ(a->m_Points.size(), 35u);
    ring.ExpectOnePointPerSlice(a);
    EXPECT_FLOAT_EQ(a->m_Points[26]->x, 0.0f);
    EXPECT_FLOAT_EQ(a->m_Points[27]->x, Ring::X(Ring::Level(0.5f)));
}

TEST(CKP_SliceData_Joining, PartsUpToTheLargestGapApartAreJoinedAndFilled)
{
    struct Case {
        int32_t bStart;   // a covers slices 0 .. 19; distance from its end
        bool joined;
        std::vector<float> filled;   // x of the filled slices 20 ..
    };
    const int32_t gap = 3;
    const Case cases[] = {
        {20, true, {}},
        {21, true, {1.3f}},
        {22, true, {1.2f, 1.3f}},   // distance G: (q - p) / 2 per slice, the last at q
        {23, false, {}},            // distance G + 1
    };
    for (const Case& c : cases) {
        Ring ring(60);
        std::vector<float> ax(20, 1.0f);
        ax[19] = 1.1f;   // a's end is nearest to b
        ring.Part(0, ax);
        ring.Flat(c.bStart, 10, 1.3f);
        ring.data.ConnectPartsPass(ring.parts, gap, 1.5f, 2);
        if (!c.joined) {
            EXPECT_EQ(ring.parts.size(), 2u) << c.bStart;
            EXPECT_FALSE(ring.log.Contains("Connected")) << c.bStart;
            continue;
        }
        ASSERT_EQ(ring.parts.size(), 1u) << c.bStart;
        const PrepLinePart* a = ring.parts[0];
        EXPECT_EQ(a->m_iStartSlice, 0);
        ASSERT_EQ(a->m_Points.size(), static_cast<size_t>(c.bStart + 10)) << c.bStart;
        ring.ExpectOnePointPerSlice(a);
        for (size_t i = 0; i < c.filled.size(); ++i)
            EXPECT_EQ(a->m_Indices[20 + i], Ring::Level(c.filled[i])) << c.bStart << " fill " << i;
        EXPECT_TRUE(ring.log.Contains("Connected non-overlapping parts 0(0 - 19) with 1(")) << c.bStart;
    }
}

TEST(CKP_SliceData_Joining, FillGapSearchesEachSliceAtTheInterpolatedPosition)
{
    Ring ring(12);
    CKP_Point* p = ring.PointAt(9, Ring::Level(0.0f));
    CKP_Point* q = ring.PointAt(2, Ring::Level(1.0f));
    std::deque<CKP_Point*> points;
    std::deque<int32_t> indices;
    ring.data.FillGap(points, indices, p, q, 10, 4);   // slices 10, 11, 0, 1
    ASSERT_EQ(points.size(), 4u);
    const float expected[] = {0.25f, 0.5f, 0.75f, 1.0f};
    const int32_t slices[] = {10, 11, 0, 1};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(indices[i], Ring::Level(expected[i])) << i;
        EXPECT_EQ(points[i], ring.PointAt(slices[i], indices[i])) << i;
    }
}

TEST(CKP_SliceData_Joining, OverlongPartIsCutBackToOneTurnWithItsSeamAtTheBestPair)
{
    const int32_t n = 60;
    Ring ring(n);
    // One turn from slice 10 at x = 0.3, except slices 8 and 9 at 0; then 5
    // slices past the start (slices 10 .. 14) at 0, 0.1, 0.2, 0.3, 0.4.
    std::vector<float> xs(static_cast<size_t>(n), 0.3f);
    xs[static_cast<size_t>(n - 2)] = 0.0f;
    xs[static_cast<size_t>(n - 1)] = 0.0f;
    for (float x : {0.0f, 0.1f, 0.2f, 0.3f, 0.4f})
        xs.push_back(x);
    PrepLinePart* part = ring.Part(10, xs);
    part->m_iPartNo = 4;
    CKP_Point* second10 = part->m_Points[static_cast<size_t>(n)];
    CKP_Point* second11 = part->m_Points[static_cast<size_t>(n + 1)];
    CKP_Point* first12 = part->m_Points[2];
    ring.data.CloseOverlongPart(part, 2, 5.0f, 2);
    // The pair of |dx| = 0 is the second turn's slice 13 with the first turn's
    // slice 11: the line keeps the second turn up to slice 11 and runs on
    // into the first turn at slice 12.
    ASSERT_EQ(part->m_Points.size(), static_cast<size_t>(n));
    EXPECT_EQ(part->m_iStartSlice, 12);
    ring.ExpectOnePointPerSlice(part);
    EXPECT_EQ(part->m_Points[0], first12);
    EXPECT_EQ(part->m_Points[static_cast<size_t>(n - 2)], second10);
    EXPECT_EQ(part->m_Points[static_cast<size_t>(n - 1)], second11);
    EXPECT_TRUE(ring.log.Contains("Connected overlapping parts 4(10 - 74) with -1(10 - 74) "));
}

TEST(CKP_SliceData_Joining, ShortPartIsClosedOnItself)
{
    struct Case {
        int32_t missing;
        bool closed;
    };
    // Largest gap 3: a part ending 3 slices before its start closes; one
    // missing 3 slices ends 4 slices before it and stays open.
    const Case cases[] = {{1, true}, {2, true}, {3, false}};
    for (const Case& c : cases) {
        const int32_t n = 60;
        Ring ring(n);
        ring.Flat(5, n - c.missing, 1.0f);
        ring.Flat(20, 3, 1.0f);   // inside the first: never joined, numbers the parts
        const PrepLinePart* closed = ring.data.ConnectParts(ring.parts, 5.0f, 3, 1.5f, 2);
        if (!c.closed) {
            EXPECT_EQ(closed, nullptr) << c.missing;
            EXPECT_FALSE(ring.log.Contains("Closed to short Prepline")) << c.missing;
            EXPECT_TRUE(ring.log.Contains("\n*** No closed PL\n\n")) << c.missing;
            continue;
        }
        ASSERT_NE(closed, nullptr) << c.missing;
        ASSERT_EQ(ring.parts.size(), 2u);   // the inner part is left alone
        EXPECT_EQ(ring.parts[1]->m_Points.size(), 3u);
        EXPECT_EQ(closed, ring.parts[0]);
        ASSERT_EQ(closed->m_Points.size(), static_cast<size_t>(n));
        EXPECT_EQ(closed->m_iStartSlice, 5);
        ring.ExpectOnePointPerSlice(closed);
        EXPECT_TRUE(ring.log.Contains("Closed to short Prepline 0\n")) << c.missing;
        EXPECT_FALSE(ring.log.Contains("Big Gap")) << c.missing;
    }
}

TEST(CKP_SliceData_Joining, ClosingsWithTheLongestPartsConstants)
{
    // The longest-part fallback closes a short part with largest gap
    // n - m + 1 and an over-long one with largest gap 0, both with the
    // tolerance factor n and search window 0.
    {
        const int32_t n = 60;
        const int32_t m = 39;
        Ring ring(n);
        std::vector<float> xs;
        for (int32_t s = 0; s < m; ++s)
            xs.push_back(Ring::X(200 + 2 * s));   // slices 0 .. 38, levels 200 .. 276
        PrepLinePart* part = ring.Part(0, xs);
        ring.data.CloseShortPart(part, n - m + 1, static_cast<float>(n), 0);
        ASSERT_EQ(part->m_Points.size(), static_cast<size_t>(n));
        EXPECT_EQ(part->m_iStartSlice, 0);
        ring.ExpectOnePointPerSlice(part);
        // Slices 39 .. 59 run from level 276 back to 200 in 21 equal steps.
        for (int32_t i = 0; i < n - m; ++i)
            EXPECT_EQ(part->m_Indices[static_cast<size_t>(m + i)],
                      static_cast<int32_t>(std::lround(276.0 - 76.0 * (i + 1) / 21.0)))
                << "slice " << m + i;
        EXPECT_TRUE(ring.log.Contains("Closed to short Prepline -1\n"));
    }
    {
        const int32_t n = 30;
        Ring ring(n);
        std::vector<float> xs(static_cast<size_t>(n), 1.0f);
        for (float x : {1.5f, 1.4f, 1.0f, 1.3f})   // slices 0 .. 3 again
            xs.push_back(x);
        PrepLinePart* part = ring.Part(0, xs);
        const std::deque<CKP_Point*> before = part->m_Points;
        ring.data.CloseOverlongPart(part, 0, static_cast<float>(n), 0);
        // The pair is the second turn's slice 2 with the first turn's.
        ASSERT_EQ(part->m_Points.size(), static_cast<size_t>(n));
        EXPECT_EQ(part->m_iStartSlice, 3);
        ring.ExpectOnePointPerSlice(part);
        EXPECT_EQ(part->m_Points[0], before[3]);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(part->m_Points[static_cast<size_t>(n - 3) + i], before[static_cast<size_t>(n) + i]) << i;
    }
}

TEST(CKP_SliceData_Joining, ThreePiecesRoundTheRingBecomeTheClosedLine)
{
    const int32_t n = 60;
    Ring ring(n);
    ring.Flat(46, 14, 1.1f);    // slices 46 .. 59: two slices after the second
    ring.Flat(0, 25, 1.0f);     // slices 0 .. 24
    ring.Flat(23, 22, 1.05f);   // slices 23 .. 44, overlapping the first by 2
    const PrepLinePart* closed = ring.data.ConnectParts(ring.parts, 5.0f, 2, 1.5f, 2);
    ASSERT_NE(closed, nullptr);
    ASSERT_EQ(ring.parts.size(), 1u);
    EXPECT_EQ(closed, ring.parts[0]);
    ASSERT_EQ(closed->m_Points.size(), static_cast<size_t>(n));
    ring.ExpectOnePointPerSlice(closed);
    for (float x : XsOf(closed))
        EXPECT_TRUE(x > 0.99f && x < 1.11f) << x;
    EXPECT_TRUE(ring.log.Contains("Connected overlapping parts"));
    EXPECT_TRUE(ring.log.Contains("Connected non-overlapping parts"));
}

TEST(CKP_SliceData_Joining, ClosedPartWithTheSmallestSumOfXIsChosen)
{
    struct Case {
        float x0, x1, x2;
        int32_t chosen;
    };
    const Case cases[] = {
        {1.0f, 0.5f, 0.8f, 1},
        {0.5f, 1.0f, 0.5f, 0},   // equal sums: the first
        {2.0f, 1.0f, -0.5f, 3},
    };
    for (const Case& c : cases) {
        Ring ring(30);
        ring.Flat(0, 30, c.x0);
        ring.Flat(7, 30, c.x1);
        ring.Flat(3, 29, -5.0f);   // not closed
        ring.Flat(11, 30, c.x2);
        EXPECT_EQ(ring.data.FindClosedPart(ring.parts), c.chosen);
    }
    Ring ring(30);
    ring.Flat(0, 29, 1.0f);
    EXPECT_EQ(ring.data.FindClosedPart(ring.parts), -1);
    EXPECT_TRUE(ring.log.Contains("\n*** No closed PL\n\n"));
}

TEST(CKP_SliceData_Joining, SeamTestAcceptsSmallJumpsAndConsistentSteepStretches)
{
    // Ten slice arcs at y = 5 with 60 slices are 5.236; a steep end moves at
    // least one arc over two slices (0.5236).
    struct Case {
        const char* name;
        float first, third, beforeLast, last;
        bool accepted;
    };
    const Case cases[] = {
        {"small jump", 0.0f, 0.0f, 5.0f, 5.0f, true},
        {"big jump, flat", 0.0f, 0.0f, 6.0f, 6.0f, false},
        {"falling on both sides", 0.0f, -1.0f, 8.0f, 7.0f, true},
        {"rising on both sides", 7.0f, 8.0f, -1.0f, 0.0f, true},
        {"steep, directions disagree", 0.0f, -1.0f, 6.0f, 7.0f, false},
        {"steep before the seam only", 0.0f, 0.0f, 8.0f, 7.0f, false},
        {"steep after the seam only", 0.0f, -1.0f, 7.0f, 7.0f, false},
        {"slightly too flat", 0.0f, -0.5f, 7.5f, 7.0f, false},
    };
    for (const Case& c : cases) {
        const int32_t n = 60;
        Ring ring(n);
        std::vector<float> xs(static_cast<size_t>(n), 3.0f);
        xs[0] = c.first;
        xs[1] = c.first;
        xs[2] = c.third;
        xs[static_cast<size_t>(n - 3)] = c.beforeLast;
        xs[static_cast<size_t>(n - 2)] = c.last;
        xs[static_cast<size_t>(n - 1)] = c.last;
        const PrepLinePart* part = ring.Part(17, xs);
        EXPECT_EQ(ring.data.IsClosureGapAcceptable(part, 10.0f), c.accepted) << c.name;
    }
}

TEST(CKP_SliceData_Joining, ClosedLineWithABigJumpAtItsSeamIsRejected)
{
    const int32_t n = 60;
    Ring ring(n);
    std::vector<float> xs(static_cast<size_t>(n), 0.0f);
    for (size_t i = 30; i < xs.size(); ++i)
        xs[i] = 6.0f;
    ring.Part(0, xs);
    EXPECT_EQ(ring.data.ConnectParts(ring.parts, 5.0f, 2, 1.5f, 2), nullptr);
    EXPECT_TRUE(ring.log.Contains("\n*** Big Gap in PL\n\n"));
    ASSERT_EQ(ring.parts.size(), 1u);
    EXPECT_EQ(ring.parts[0]->m_Points.size(), static_cast<size_t>(n));
}

TEST(CKP_SliceData_Joining, SteepOverlappingJoinIsNotTriedPastAnOverlapOfFive)
{
    // A line falling 0.3 per slice (0.57 slice arcs over two slices) in two
    // pieces: a covers slices 0 .. 19, b starts `overlap` slices before a's end.
    for (const int32_t overlap : {3, 5, 6}) {
        Ring ring(60);
        std::vector<float> ax;
        for (int32_t s = 0; s < 20; ++s)
            ax.push_back(Ring::X(300 - 6 * s));
        const int32_t bStart = 19 - overlap;
        std::vector<float> bx;
        for (int32_t s = bStart; s < bStart + 15; ++s)
            bx.push_back(Ring::X(300 - 6 * s));
        PrepLinePart* a = ring.Part(0, ax);
        PrepLinePart* b = ring.Part(bStart, bx);
        int32_t dropped = -1;
        const bool joined = ring.data.ConnectSteepOverlapping(a, b, 1.5f, 2, 2, dropped);
        EXPECT_EQ(joined, overlap <= 5) << overlap;
        if (!joined) {
            EXPECT_EQ(a->m_Points.size(), 20u);
            EXPECT_EQ(b->m_Points.size(), 15u);
            continue;
        }
        EXPECT_EQ(dropped, overlap) << overlap;
        ASSERT_EQ(a->m_Points.size(), static_cast<size_t>(bStart + 15)) << overlap;
        ring.ExpectOnePointPerSlice(a);
        for (size_t s = 0; s < a->m_Points.size(); ++s)
            EXPECT_EQ(a->m_Indices[s], 300 - 6 * static_cast<int32_t>(s)) << overlap << " slice " << s;
        EXPECT_TRUE(ring.log.Contains("Connected steep overlapping parts"));
    }
}

TEST(CKP_SliceData_Joining, SteepJoinsFollowTheirSlopeRules)
{
    // a covers slices 0 .. 19 and ends at level `base`, moving aStep levels
    // per slice; b starts bJump levels from a's end and moves bStep levels per
    // slice, either at a's last slice (overlapping, largest gap 0) or two
    // slices after it (non-overlapping, largest gap 2); windows 0, so that
    // the pair is a's end with b's start. A level is 0.05 and a slice arc
    // 0.5236: 6 levels per slice are steep (0.57 arcs over two slices), 4 are
    // not (0.38), and 25 arcs are 261.8 levels.
    struct Case {
        const char* name;
        int base, aStep, bStep, bJump;
        bool overlappingJoin, nonOverlappingJoin;
    };
    const Case cases[] = {
        {"rising on both ends", 200, 6, 6, 6, true, true},
        {"falling on both ends", 200, -6, -6, -6, true, true},
        {"falling, a steep only", 200, -6, -4, -6, true, false},
        {"falling, b steep only", 200, -4, -6, -6, true, false},
        {"neither steep", 200, -4, -4, -4, false, false},
        {"b above a rising a, b falling", 200, 6, -6, 6, true, false},
        {"b below a rising line", 200, 6, 6, -6, false, false},
        {"b 260 levels above", 120, 6, 0, 260, true, false},
        {"b 270 levels above", 120, 6, 0, 270, false, false},
    };
    for (const Case& c : cases) {
        for (const bool overlapping : {true, false}) {
            Ring ring(60);
            std::vector<float> ax;
            for (int s = 0; s < 20; ++s)
                ax.push_back(Ring::X(c.base + c.aStep * (s - 19)));
            std::vector<float> bx;
            for (int s = 0; s < 10; ++s)
                bx.push_back(Ring::X(c.base + c.bJump + c.bStep * s));
            PrepLinePart* a = ring.Part(0, ax);
            PrepLinePart* b = ring.Part(overlapping ? 19 : 21, bx);
            bool joined = false;
            if (overlapping) {
                int32_t dropped = -1;
                joined = ring.data.ConnectSteepOverlapping(a, b, 1.5f, 0, 0, dropped);
                EXPECT_EQ(joined, c.overlappingJoin) << c.name << ", overlapping";
                if (joined) {
                    EXPECT_EQ(dropped, 0) << c.name;
                }
            } else {
                joined = ring.data.ConnectSteepNonOverlapping(a, b, 2, 0);
                EXPECT_EQ(joined, c.nonOverlappingJoin) << c.name << ", non-overlapping";
            }
            if (!joined) {
                EXPECT_EQ(a->m_Points.size(), 20u) << c.name;
                EXPECT_EQ(b->m_Points.size(), 10u) << c.name;
                continue;
            }
            EXPECT_TRUE(b->m_Points.empty());
            // Overlapping: b's first point gives way to a's last; otherwise
            // slice 20 is filled.
            EXPECT_EQ(a->m_Points.size(), overlapping ? 29u : 31u) << c.name;
            ring.ExpectOnePointPerSlice(a);
        }
    }
}

TEST(CKP_SliceData_Joining, SteepPassJoinsWhatThePlainPassLeaves)
{
    // A line rising 12 levels (0.6) per slice, in two pieces three slices
    // apart: the ends differ by 1.8, above the plain tolerance of 1.57.
    Ring ring(60);
    const auto level = [](int32_t s) { return 4 + 12 * s; };
    std::vector<float> ax;
    for (int32_t s = 0; s < 20; ++s)
        ax.push_back(Ring::X(level(s)));
    std::vector<float> bx;
    for (int32_t s = 22; s < 33; ++s)
        bx.push_back(Ring::X(level(s)));
    ring.Part(0, ax);
    ring.Part(22, bx);
    ring.data.ConnectPartsPass(ring.parts, 3, 1.5f, 2);
    ASSERT_EQ(ring.parts.size(), 2u);
    ring.data.ConnectPartsSteepPass(ring.parts, 3, 1.5f, 2);
    ASSERT_EQ(ring.parts.size(), 1u);
    const PrepLinePart* a = ring.parts[0];
    ASSERT_EQ(a->m_Points.size(), 33u);
    ring.ExpectOnePointPerSlice(a);
    // Slices 20 and 21 are searched a half and a whole step of (q - p) / 2
    // from a's end: the second at b's own first point.
    EXPECT_EQ(a->m_Indices[20], level(19) + 18);
    EXPECT_EQ(a->m_Indices[21], level(22));
    EXPECT_EQ(a->m_Indices[22], level(22));
    EXPECT_TRUE(
        ring.log.Contains("Connected steep non-overlapping parts 0(0 - 19) with 1(22 - 32) "
                          "to new part with 33 pts\n"));
}

TEST(CKP_SliceData_Joining, LargestGapZeroJoinsOnlyPartsSharingASlice)
{
    // Below 30 slices the first tracker's largest gap (int)(n / 30) is 0:
    // only a pair in one slice qualifies, and neighbouring ends stay apart.
    struct Case {
        int32_t bStart;
        size_t partsLeft;
    };
    const Case cases[] = {{8, 1}, {9, 1}, {10, 2}, {11, 2}};
    for (const Case& c : cases) {
        const int32_t n = 24;
        Ring ring(n);
        ring.Flat(0, 10, 1.0f);   // slices 0 .. 9
        ring.Flat(c.bStart, n - c.bStart, 1.0f);
        ring.data.ConnectPartsPass(ring.parts, 0, 1.5f, 2);
        ASSERT_EQ(ring.parts.size(), c.partsLeft) << c.bStart;
        if (c.partsLeft == 1) {
            EXPECT_EQ(ring.parts[0]->m_Points.size(), static_cast<size_t>(n)) << c.bStart;
            ring.ExpectOnePointPerSlice(ring.parts[0]);
        }
    }
}

TEST(CKP_SliceData_Joining, PairsOfEqualKeyKeepTheirOrder)
{
    CKP_SliceData data;
    std::vector<CKP_SliceData::PartPair> pairs = {{0, 1, 2.0f}, {0, 2, 1.0f}, {1, 0, 2.0f},
                                                  {1, 2, 1.0f}, {2, 0, 0.5f}, {2, 1, 2.0f}};
    data.SortPairs(pairs);
    const int32_t expected[][2] = {{2, 0}, {0, 2}, {1, 2}, {0, 1}, {1, 0}, {2, 1}};
    ASSERT_EQ(pairs.size(), 6u);
    for (size_t i = 0; i < pairs.size(); ++i) {
        EXPECT_EQ(pairs[i].k, expected[i][0]) << i;
        EXPECT_EQ(pairs[i].l, expected[i][1]) << i;
    }
    EXPECT_TRUE(data.PairKeyNotGreater({0, 1, 1.0f}, {1, 0, 1.0f}));
    EXPECT_FALSE(data.PairKeyNotGreater({0, 1, 1.5f}, {1, 0, 1.0f}));
    std::vector<CKP_SliceData::PartPair> part = {{0, 0, 3.0f}, {1, 0, 1.0f}, {2, 0, 4.0f}, {3, 0, 2.0f}};
    const int32_t pivot = data.PartitionPairs(part, 0, 3);
    EXPECT_EQ(pivot, 1);
    EXPECT_EQ(part[1].k, 3);
    EXPECT_LE(part[0].key, 2.0f);
    EXPECT_GT(part[2].key, 2.0f);
    EXPECT_GT(part[3].key, 2.0f);
}

}   // namespace
