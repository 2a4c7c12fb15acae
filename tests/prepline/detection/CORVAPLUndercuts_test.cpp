// Undercut runs: the recesses of single profiles, the normals of the pairs,
// the linking of pairs into runs around hand-made slice rings (lengths,
// the wrap past slice 0, a run closing around the stump) and the recess of
// the synthetic stump.

#include "prepline/detection/CORVAPLUndercuts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "prepline/detection/CORVAPLDetection.h"
#include "support/LogCapture.h"
#include "support/StumpShapes.h"

namespace {

using orvena::test::LogCapture;

constexpr float Pi = 3.14159265f;

CORVAPt At(float x, float y, float nx = 0.0f, float ny = 0.0f)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.nx = nx;
    p.ny = ny;
    p.colour = 0x00112233u;
    return p;
}

CORVAPLSlice ProfileSlice(const std::vector<std::pair<float, float>>& xy)
{
    CORVAPLSlice slice;
    slice.ProfileCloud = std::make_unique<CObjPtCloud>();
    for (const auto& [x, y] : xy)
        slice.ProfileCloud->AddPoint(At(x, y, 1.0f, 0.0f));
    return slice;
}

// A ring of n slices about z; slice k at angle 2πk/n (rows of its rotation:
// radial direction, +z, the plane normal). Slice k gets one recess per
// interval (lo, hi) of recesses(k): the profile stays at x = 3.6 down to hi,
// dips to 3.3 and is back at 3.6 exactly at lo, so the pair spans [lo, hi].
template <class Recesses>
std::vector<CORVAPLSlice> Ring(int n, Recesses recesses)
{
    std::vector<CORVAPLSlice> slices(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        CORVAPLSlice& s = slices[static_cast<size_t>(k)];
        const float a = 2.0f * Pi * static_cast<float>(k) / static_cast<float>(n);
        const float R[9] = {std::cos(a), std::sin(a), 0, 0, 0, 1, std::sin(a), -std::cos(a), 0};
        std::copy(R, R + 9, s.SliceRotation);
        s.ProfileCloud = std::make_unique<CObjPtCloud>();
        float y = 10.0f;
        s.ProfileCloud->AddPoint(At(3.6f, y, -1.0f, 0.0f));
        for (const auto& [lo, hi] : recesses(k)) {
            s.ProfileCloud->AddPoint(At(3.6f, hi, -1.0f, 0.0f));
            s.ProfileCloud->AddPoint(At(3.3f, 0.5f * (lo + hi), -1.0f, 0.0f));
            s.ProfileCloud->AddPoint(At(3.6f, lo, -1.0f, 0.0f));
            y = lo;
        }
        s.ProfileCloud->AddPoint(At(3.6f, y - 1.0f, -1.0f, 0.0f));
    }
    return slices;
}

using Intervals = std::vector<std::pair<float, float>>;

// The slice a detection-frame point lies in (angle about z).
int SliceOf(const CORVAPt& p, int n)
{
    float a = std::atan2(p.y, p.x);
    if (a < 0.0f)
        a += 2.0f * Pi;
    return static_cast<int>(std::lround(a / (2.0f * Pi / static_cast<float>(n)))) % n;
}

TEST(PLUndercuts, RecessesOfOneProfile)
{
    // A level of 0.0625 keeps c - (c - 0.05) exactly 0.05 in single precision.
    const float c = 0.0625f;
    const float exact = c - CORVAPLUndercuts::MinDepth;
    ASSERT_EQ(c - exact, CORVAPLUndercuts::MinDepth);
    struct Case {
        const char* name;
        std::vector<std::pair<float, float>> profile;
        int pairs;
        int upperIndex;   // profile point copied as U
        float lowerX, lowerY;
    };
    const std::vector<Case> cases = {
        {"never receding", {{0.01f, 5}, {0.02f, 4}, {0.02f, 3}, {0.03f, 2}}, 0, -1, 0, 0},
        {"depth exactly 0.05",
         {{0.05f, 5}, {c, 4}, {exact, 3}, {c + 0.02f, 2}},
         1,
         1,
         c,
         3.0f + (2.0f - 3.0f) * (c - exact) / (c + 0.02f - exact)},
        {"shallower", {{0.05f, 5}, {c, 4}, {c - 0.04f, 3}, {c + 0.02f, 2}}, 0, -1, 0, 0},
        {"open at the end", {{c, 5}, {c, 4}, {c - 0.2f, 3}, {c - 0.1f, 2.5f}}, 1, 1, c, 2.5f},
        {"level reached exactly", {{c, 5}, {exact - 0.01f, 4}, {c, 3}}, 1, 0, c, 3.0f},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        CORVAPLSlice slice = ProfileSlice(test.profile);
        CORVAPLUndercuts undercuts;
        ASSERT_EQ(undercuts.FindSliceUndercuts(slice), test.pairs);
        ASSERT_EQ(slice.UndercutCloud.GetNumPoints(), 2 * test.pairs);
        for (int i = 0; i < slice.ProfileCloud->GetNumPoints(); ++i)
            EXPECT_EQ(slice.ProfileCloud->m_vPoints[static_cast<size_t>(i)].tag, i == test.upperIndex ? 1 : 0);
        if (test.pairs == 0)
            continue;
        const CORVAPt& U = slice.UndercutCloud.m_vPoints[0];
        const CORVAPt& L = slice.UndercutCloud.m_vPoints[1];
        const CORVAPt& source = slice.ProfileCloud->m_vPoints[static_cast<size_t>(test.upperIndex)];
        EXPECT_EQ(U.x, source.x);
        EXPECT_EQ(U.y, source.y);
        EXPECT_EQ(U.colour, 0x00112233u);
        EXPECT_EQ(U.tag, 1);
        EXPECT_EQ(L.x, test.lowerX);
        EXPECT_NEAR(L.y, test.lowerY, 1e-6f);
        EXPECT_EQ(L.colour, CORVAPt::DefaultColour);
        EXPECT_EQ(L.tag, 1);
    }
    // The open recess's lower point looks down towards the axis.
    CORVAPLSlice open = ProfileSlice(cases[3].profile);
    CORVAPLUndercuts().FindSliceUndercuts(open);
    const CORVAPt& L = open.UndercutCloud.m_vPoints[1];
    EXPECT_NEAR(L.nx, -1.0f / std::sqrt(10001.0f), 1e-7f);
    EXPECT_NEAR(L.ny, -100.0f / std::sqrt(10001.0f), 1e-6f);

    // Two recesses, a slice without a profile, a one-point profile.
    CORVAPLSlice two = Ring(1, [](int) { return Intervals{{6, 7}, {2, 3}}; })[0];
    EXPECT_EQ(CORVAPLUndercuts().FindSliceUndercuts(two), 2);
    CORVAPLSlice none;
    EXPECT_EQ(CORVAPLUndercuts().FindSliceUndercuts(none), 0);
    CORVAPLSlice single = ProfileSlice({{1, 1}});
    EXPECT_EQ(CORVAPLUndercuts().FindSliceUndercuts(single), 0);
}

TEST(PLUndercuts, PairNormalsTurnTowardsTheAxis)
{
    const float c5 = std::cos(5.0f * Pi / 180.0f), s5 = std::sin(5.0f * Pi / 180.0f);
    const float c45 = std::sqrt(0.5f);
    struct Case {
        float nx, ny, nz;
        float ex, ey;
    };
    const std::vector<Case> cases = {
        {0.5f, 0.0f, 0.8f, -1.0f, 0.0f},          // too short in the plane
        {1.2f, 0.0f, 0.0f, -1.0f, 0.0f},          // too long
        {0.8f, 0.6f, 0.3f, -0.8f, -0.6f},         // outward: turned, falling 37 degrees
        {-0.6f, 0.8f, 0.0f, -c5, s5},             // rising more than 5 degrees
        {-0.995f, 0.08f, 0.0f, -0.995f, 0.08f},   // rising less than 5 degrees
        {0.0f, -1.0f, 0.0f, -c45, -c45},          // falling more than 45 degrees
        {0.0f, 1.05f, 0.0f, -c5, s5},             // |ny| above 1 is steeper than any limit
    };
    std::vector<CORVAPLSlice> slices(1);
    for (const Case& c : cases) {
        CORVAPt p;
        p.nx = c.nx;
        p.ny = c.ny;
        p.nz = c.nz;
        slices[0].UndercutCloud.AddPoint(p);   // tag 0: no pair to link
    }
    std::vector<std::unique_ptr<CObjPtCloud>> runs;
    ASSERT_EQ(CORVAPLUndercuts().FindUndercuts(slices, runs), 0);
    EXPECT_TRUE(runs.empty());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const CORVAPt& p = slices[0].UndercutCloud.m_vPoints[i];
        EXPECT_NEAR(p.nx, cases[i].ex, 1e-6f);
        EXPECT_NEAR(p.ny, cases[i].ey, 1e-6f);
        EXPECT_EQ(p.nz, 0.0f);
    }
}

TEST(PLUndercuts, RunsAroundTheRing)
{
    const int n = 12;
    struct Case {
        const char* name;
        std::set<int> recessSlices;
        int runs;
        int first;
        int count;
    };
    const std::vector<Case> cases = {
        {"five slices", {2, 3, 4, 5, 6}, 1, 2, 5},
        {"four slices", {2, 3, 4, 5}, 0, 0, 0},
        {"across slice 0", {10, 11, 0, 1, 2}, 1, 10, 5},
        {"the whole ring", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 1, 0, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CORVAPLSlice> slices = Ring(n, [&](int k) {
            return c.recessSlices.count(k) ? Intervals{{2.2f, 2.8f}} : Intervals{};
        });
        LogCapture log;
        CORVAPLUndercuts undercuts;
        undercuts.m_pMonitor = log.Monitor();
        std::vector<std::unique_ptr<CObjPtCloud>> runs;
        ASSERT_EQ(undercuts.FindUndercuts(slices, runs), 0);
        ASSERT_EQ(runs.size(), 2u * static_cast<size_t>(c.runs));
        for (const CORVAPLSlice& s : slices)
            for (int i = 0; i < s.UndercutCloud.GetNumPoints(); i += 2)
                EXPECT_EQ(s.UndercutCloud.m_vPoints[static_cast<size_t>(i)].tag, 3);
        if (c.runs == 0) {
            EXPECT_EQ(log.Text().find("Undercut at"), std::string::npos);
            continue;
        }
        const CObjPtCloud& upper = *runs[0];
        const CObjPtCloud& lower = *runs[1];
        EXPECT_EQ(upper.GetObjectTag(), c.first);
        EXPECT_EQ(lower.GetObjectTag(), -1);
        ASSERT_EQ(upper.GetNumPoints(), c.count);
        ASSERT_EQ(lower.GetNumPoints(), c.count);
        EXPECT_TRUE(
            log.Contains("Undercut at " + std::to_string(c.first) + " for " + std::to_string(c.count) + " slices\n"))
            << log.Text();
        // Back in the detection frame, each point in the slice it came from.
        for (int j = 0; j < c.count; ++j) {
            const CORVAPt& u = upper.m_vPoints[static_cast<size_t>(j)];
            const CORVAPt& l = lower.m_vPoints[static_cast<size_t>(j)];
            EXPECT_EQ(SliceOf(u, n), (c.first + j) % n);
            EXPECT_EQ(SliceOf(l, n), (c.first + j) % n);
            EXPECT_NEAR(std::hypot(u.x, u.y), 3.6f, 1e-5f);
            EXPECT_NEAR(u.z, 2.8f, 1e-5f);
            EXPECT_NEAR(l.z, 2.2f, 1e-5f);
            // The pair normals (-1, 0) in the slice point at the axis.
            EXPECT_NEAR(u.nx * u.x + u.ny * u.y, -3.6f, 1e-4f);
        }
    }
}

TEST(PLUndercuts, SeparateRecessesAndARunClosingBackwards)
{
    // Two recesses with disjoint heights in the same five slices: two runs.
    {
        std::vector<CORVAPLSlice> slices = Ring(8, [](int k) {
            return k < 5 ? Intervals{{6, 7}, {2, 3}} : Intervals{};
        });
        std::vector<std::unique_ptr<CObjPtCloud>> runs;
        ASSERT_EQ(CORVAPLUndercuts().FindUndercuts(slices, runs), 0);
        ASSERT_EQ(runs.size(), 4u);
        EXPECT_NEAR(runs[0]->m_vPoints[0].z, 7.0f, 1e-5f);
        EXPECT_NEAR(runs[2]->m_vPoints[0].z, 3.0f, 1e-5f);
        EXPECT_EQ(runs[0]->GetNumPoints(), 5);
        EXPECT_EQ(runs[2]->GetNumPoints(), 5);
    }
    // Heights that climb 0.5 per slice going backwards from slice 0: slice 1
    // does not reach slice 0's heights, so the forward search stops at once
    // and the backward search links all other slices, ending at slice 1.
    // The run starts at slice 1 and every point keeps its own slice.
    const int n = 12;
    std::vector<CORVAPLSlice> slices = Ring(n, [&](int k) {
        const float m = static_cast<float>((n - k) % n);
        return Intervals{{0.5f * m + 1.0f, 0.5f * m + 2.0f}};
    });
    std::vector<std::unique_ptr<CObjPtCloud>> runs;
    ASSERT_EQ(CORVAPLUndercuts().FindUndercuts(slices, runs), 0);
    ASSERT_EQ(runs.size(), 2u);
    ASSERT_EQ(runs[0]->GetNumPoints(), n);
    EXPECT_EQ(runs[0]->GetObjectTag(), 1);
    for (int j = 0; j < n; ++j) {
        const int s = (1 + j) % n;
        const CORVAPt& u = runs[0]->m_vPoints[static_cast<size_t>(j)];
        EXPECT_EQ(SliceOf(u, n), s);
        EXPECT_NEAR(u.z, 0.5f * static_cast<float>((n - s) % n) + 2.0f, 1e-5f);
    }
}

TEST(PLUndercuts, RecessOfTheSyntheticStump)
{
    // A recess 0.3 deep under the shoulder over 12 of 80 slice angles.
    const int n = 80;
    const float step = 2.0f * Pi / static_cast<float>(n);
    orvena::test::StumpShape shape;
    shape.recessDepth = 0.3f;
    shape.recessFrom = 20.5f * step;
    shape.recessTo = 32.5f * step;
    CObjTriMesh stump = orvena::test::MakeStumpMesh(shape, 160, 0.05f);
    CORVAPLDetection detector;
    CObjPtCloud line;
    ASSERT_EQ(detector.DetectPrepLineCurve(&stump, n, line), 0);
    std::vector<CORVAPLSlice> slices = detector.m_vSavedSlices;
    ASSERT_EQ(slices.size(), static_cast<size_t>(n));

    std::vector<std::unique_ptr<CObjPtCloud>> runs;
    ASSERT_EQ(CORVAPLUndercuts().FindUndercuts(slices, runs), 0);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0]->GetNumPoints(), 12);
    int withPairs = 0;
    for (const CORVAPLSlice& s : slices)
        withPairs += s.UndercutCloud.GetNumPoints() > 0;
    EXPECT_EQ(withPairs, 12);
    // The upper points lie at the shoulder edge, the lower ones below the
    // recess, in the detection's axis frame.
    for (int j = 0; j < 12; ++j) {
        const CORVAPt& u = runs[0]->m_vPoints[static_cast<size_t>(j)];
        const CORVAPt& l = runs[1]->m_vPoints[static_cast<size_t>(j)];
        EXPECT_GT(u.z, l.z + 0.3f);
        EXPECT_NEAR(std::hypot(u.x - l.x, u.y - l.y), 0.0f, 0.05f);
    }
}

}   // namespace
