#include "pointcloud/CORVASortPoints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include "PtCloudTestSupport.h"
#include "objects/CObjPtCloud.h"

using orvena::test::Pt;
using orvena::test::Tags;

namespace {

constexpr float kPi = 3.14159265f;

// Points along a curve given by its parameter, shuffled; each point's tag is
// its index along the curve.
template <class Curve>
CObjPtCloud ShuffledCurve(int n, Curve curve, unsigned seed)
{
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::mt19937 random(seed);
    std::shuffle(order.begin(), order.end(), random);
    CObjPtCloud cloud;
    for (int i : order) {
        float p[3];
        curve(i, p);
        cloud.AddPoint(Pt(p[0], p[1], p[2], i));
    }
    cloud.ComputeBoundingBox();
    return cloud;
}

// A point in the plane through (1, 2, 3) spanned by two unit vectors that is
// neither horizontal nor vertical.
void InTiltedPlane(float u, float v, float* p)
{
    const float e1[3] = {0.8f, 0.0f, 0.6f};
    const float e2[3] = {0.0f, 1.0f, 0.0f};
    for (int k = 0; k < 3; ++k)
        p[k] = (k + 1.0f) + u * e1[k] + v * e2[k];
}

// The tags run 0, 1, ..., n - 1 from one end of the output or the other.
void ExpectInCurveOrder(const CObjPtCloud& output, int n)
{
    std::vector<int32_t> tags = Tags(output);
    if (!tags.empty() && tags.front() > tags.back())
        std::reverse(tags.begin(), tags.end());
    std::vector<int32_t> expected(static_cast<size_t>(n));
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(tags, expected);
}

TEST(SortPoints, OpenArcInSpaceComesOutInArcOrder)
{
    // A half circle of radius 5 mm in a tilted plane, 0.1 mm apart; the
    // callers' lengths: maximum step 7 d, sample radius 5 d.
    const int n = 158;
    CObjPtCloud input = ShuffledCurve(
        n,
        [](int i, float* p) {
            const float a = kPi * static_cast<float>(i) / 157.0f;
            InTiltedPlane(5.0f * std::cos(a), 5.0f * std::sin(a), p);
        },
        7);
    const float d = input.GetAveragePointDistance();
    ASSERT_NEAR(d, 0.1f, 0.01f);
    CObjPtCloud output;
    CORVASortPoints sorter;
    ASSERT_EQ(sorter.SortCloudInPlane(input, output, 7.0f * d, 5.0f * d), 0);
    ExpectInCurveOrder(output, n);
    // Mapped back into place: every output point is one of the input points.
    for (const CORVAPt& q : output.m_vPoints) {
        float p[3];
        const float a = kPi * static_cast<float>(q.tag) / 157.0f;
        InTiltedPlane(5.0f * std::cos(a), 5.0f * std::sin(a), p);
        EXPECT_NEAR(q.x, p[0], 1e-4f);
        EXPECT_NEAR(q.y, p[1], 1e-4f);
        EXPECT_NEAR(q.z, p[2], 1e-4f);
    }
}

TEST(SortPoints, ClosedCurveGoesAroundOnce)
{
    const int n = 300;
    CObjPtCloud input = ShuffledCurve(
        n,
        [](int i, float* p) {
            const float a = 2.0f * kPi * static_cast<float>(i) / 300.0f;
            InTiltedPlane(4.0f * std::cos(a), 3.0f * std::sin(a), p);
        },
        3);
    const float d = input.GetAveragePointDistance();
    CObjPtCloud output;
    CORVASortPoints sorter;
    ASSERT_EQ(sorter.SortCloudInPlane(input, output, 7.0f * d, 5.0f * d), 0);
    ASSERT_EQ(output.GetNumPoints(), n);
    // Consecutive points are neighbours along the curve everywhere except at
    // one place, where the chains were joined; there the order may jump.
    const std::vector<int32_t> tags = Tags(output);
    int jumps = 0;
    for (size_t i = 1; i < tags.size(); ++i) {
        const int step = (tags[i] - tags[i - 1] + n) % n;
        if (step != 1 && step != n - 1)
            ++jumps;
    }
    EXPECT_LE(jumps, 1);
    std::vector<int32_t> sortedTags = tags;
    std::sort(sortedTags.begin(), sortedTags.end());
    EXPECT_EQ(std::adjacent_find(sortedTags.begin(), sortedTags.end()), sortedTags.end());
}

TEST(SortPoints, TwoClustersFartherThanTheStepAreJoinedAtTheirClosestEnds)
{
    // Two straight runs along x with a 3 mm gap; the maximum step is 0.7 mm.
    const int n = 40;
    CObjPtCloud input = ShuffledCurve(
        n,
        [](int i, float* p) {
            const float x = i < 20 ? 0.1f * static_cast<float>(i) : 0.1f * static_cast<float>(i) + 3.0f;
            p[0] = x;
            p[1] = 0.02f * std::sin(static_cast<float>(i));
            p[2] = 0.0f;
        },
        11);
    CObjPtCloud output;
    CORVASortPoints sorter;
    ASSERT_EQ(sorter.SortCloud(input, output, 0.7f, 0.5f), 0);
    ExpectInCurveOrder(output, n);
}

TEST(SortPoints, DegenerateInputs)
{
    CORVASortPoints sorter;
    // All points within the sample radius of the first: one sample, no output.
    {
        CObjPtCloud input;
        for (int i = 0; i < 10; ++i)
            input.AddPoint(Pt(0.01f * static_cast<float>(i), 0.02f * static_cast<float>(i % 3), 0.0f));
        input.ComputeBoundingBox();
        CObjPtCloud output;
        EXPECT_EQ(sorter.SortCloudInPlane(input, output, 7.0f, 5.0f), 0);
        EXPECT_EQ(output.GetNumPoints(), 0);
    }
    // Fewer than three points: no plane, the output stays as it was.
    {
        CObjPtCloud input;
        input.AddPoint(Pt(0, 0, 0));
        input.AddPoint(Pt(1, 0, 0));
        input.ComputeBoundingBox();
        CObjPtCloud output;
        output.AddPoint(Pt(5, 5, 5, 42));
        EXPECT_EQ(sorter.SortCloudInPlane(input, output, 7.0f, 5.0f), -1);
        ASSERT_EQ(output.GetNumPoints(), 1);
        EXPECT_EQ(output.m_vPoints[0].tag, 42);
    }
    // An empty cloud sorts into nothing.
    {
        CObjPtCloud input, output;
        EXPECT_EQ(sorter.SortCloud(input, output, 1.0f, 1.0f), 0);
        EXPECT_EQ(output.GetNumPoints(), 0);
    }
}

TEST(SortPoints, SortCloudKeepsTheInputAndFinishesTheOutput)
{
    CObjPtCloud input = ShuffledCurve(
        30, [](int i, float* p) { p[0] = 0.2f * static_cast<float>(i), p[1] = 0.0f, p[2] = 0.0f; }, 5);
    const std::vector<int32_t> before = Tags(input);
    CObjPtCloud output;
    CORVASortPoints sorter;
    ASSERT_EQ(sorter.SortCloud(input, output, 1.4f, 0.5f), 0);
    EXPECT_EQ(Tags(input), before);
    EXPECT_EQ(input.GetCachedCloudGrid(), nullptr);
    EXPECT_FLOAT_EQ(output.m_fAvgPointDistance, input.m_fAvgPointDistance);
    ASSERT_EQ(output.GetNumPoints(), 30);
    // A point before the first sample comes first, one beyond the last comes
    // last, whichever way the chain runs.
    const int first = output.m_vPoints.front().tag, last = output.m_vPoints.back().tag;
    EXPECT_TRUE((first == 0 && last == 29) || (first == 29 && last == 0));
}

// The merge rules of the chain joining on hand-placed chain ends.
TEST(SortPoints, JoinChainsMergesAtTheClosestPairOfEnds)
{
    struct Case {
        const char* name;
        std::vector<float> x;   // sample positions along x
        std::vector<std::vector<int>> chains;
        std::vector<int> joined;
    };
    const std::vector<Case> cases = {
        // Heads 0 and 2 closest: chain 0 reversed, then chain 1, in chain 1's place.
        {"head-head", {1, 5, 1.5f, 9}, {{0, 1}, {2, 3}}, {1, 0, 2, 3}},
        // Head of chain 0 next to the tail of chain 1: chain 0 after chain 1.
        {"head-tail", {5, 9, 0, 4.5f}, {{0, 1}, {2, 3}}, {2, 3, 0, 1}},
        // Tails closest: chain 0 reversed after chain 1.
        {"tail-tail", {0, 5, 9, 5.5f}, {{0, 1}, {2, 3}}, {2, 3, 1, 0}},
        // Three chains: the closest pair first, then the rest.
        {"three", {0, 1, 10, 11, 2, 3}, {{0, 1}, {2, 3}, {4, 5}}, {0, 1, 4, 5, 2, 3}},
    };
    for (const Case& c : cases) {
        CObjPtCloud samples;
        for (float x : c.x)
            samples.AddPoint(Pt(x, 0, 0));
        std::vector<std::vector<int>> chains = c.chains;
        CORVASortPoints sorter;
        sorter.JoinChains(samples, chains);
        ASSERT_EQ(chains.size(), 1u) << c.name;
        EXPECT_EQ(chains.front(), c.joined) << c.name;
    }
}

// The projection on a segment's direction in the XY plane, and the choice
// between the last segment and the bin beyond the end at the last vertex.
TEST(SortPoints, ProjectionsAtTheEndsWorkInTheXYPlane)
{
    struct Projection {
        const char* name;
        CORVAPt p, a, b;
        float expected;
    };
    const std::vector<Projection> projections = {
        {"along x, heights ignored", Pt(3, 4, 9), Pt(1, 1, 0), Pt(5, 1, 7), 2.0f},
        {"diagonal", Pt(2, 0, 5), Pt(0, 0, 0), Pt(1, 1, 0), std::sqrt(2.0f)},
        {"before the start", Pt(-1, 1, 0), Pt(0, 0, 0), Pt(2, 0, 0), -1.0f},
        {"ends one above the other", Pt(3, 3, 0), Pt(1, 1, 0), Pt(1, 1, 5), 0.0f},
    };
    CORVASortPoints sorter;
    for (const Projection& row : projections)
        EXPECT_NEAR(sorter.ProjectOnSegment2D(row.p, row.a, row.b), row.expected, 1e-6f) << row.name;

    struct AtLast {
        const char* name;
        CORVAPt p;
        int bin;
        float parameter;
    };
    // Last segment from (0, 0) to (2, 0); the last vertex is number 5.
    const CORVAPt previous = Pt(0, 0, 0, 4), last = Pt(2, 0, 0, 5);
    const std::vector<AtLast> rows = {
        {"beyond the end", Pt(3, 1, 0), 6, 1.0f},
        {"on the perpendicular through the end", Pt(2, 0.5f, 0), 6, 0.0f},
        {"beyond the end, high above", Pt(2.5f, 0, 10), 6, 0.5f},
        {"along the last segment", Pt(1.5f, 1, 0), 5, 1.5f},
        {"behind the segment's start", Pt(-0.5f, 0, 0), 5, -0.5f},
    };
    for (const AtLast& row : rows) {
        float parameter = -99.0f;
        EXPECT_EQ(sorter.ClassifyAtLastVertex(row.p, previous, last, parameter), row.bin) << row.name;
        EXPECT_NEAR(parameter, row.parameter, 1e-6f) << row.name;
    }
}

}   // namespace
