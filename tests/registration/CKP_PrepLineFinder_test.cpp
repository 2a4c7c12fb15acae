// The preparation-line finder: the cut-plane search and the split on small
// hand-made slices, and the whole pipeline on synthetic margin stumps.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <omp.h>

#include "objects/CKP_Point.h"
#include "objects/document/CORVAView.h"
#include "platform/testing/TestDoubles.h"
#include "registration/matchlib/CKP_PointCloud.h"
#include "registration/matchlib/CKP_PrepLineFinder.h"
#include "support/LogCapture.h"
#include "support/StumpShapes.h"

namespace {

using orvena::test::StumpShape;

constexpr float Pi = 3.14159265358979f;

CKP_PointCloud* ToCloud(const CObjPtCloud& points)
{
    auto* cloud = new CKP_PointCloud(true);
    for (const CORVAPt& p : points.m_vPoints)
        cloud->AddPoint(p.x, p.y, p.z);
    cloud->ComputeBoundingBox();
    return cloud;
}

TEST(MarginStump, PointsLieOnTheProfileWithTheMarginAsWidestEdge)
{
    StumpShape shape;
    shape.marginTilt = 1.0f;
    const CObjPtCloud cloud = orvena::test::MakeMarginStumpCloud(shape, 0.1f);
    EXPECT_GT(cloud.m_vPoints.size(), 15000u);
    EXPECT_LT(cloud.m_vPoints.size(), 40000u);
    for (const CORVAPt& p : cloud.m_vPoints) {
        const float angle = std::atan2(p.y, p.x);
        const float r = std::hypot(p.x, p.y);
        // Nothing outside the margin's radius (points lie a little off
        // their meridian, whose margin height they keep), nothing on the axis.
        EXPECT_LE(r, shape.MarginRadius(angle) + 2e-3f);
        EXPECT_GT(r, 0.0f);
        EXPECT_GE(p.z, 0.0f);
        EXPECT_LE(p.z, StumpShape::MarginTopHeight + 1e-4f);
    }
    EXPECT_FLOAT_EQ(shape.MarginHeight(0.0f), 4.0f);
    EXPECT_FLOAT_EQ(shape.MarginHeight(Pi), 2.0f);
}

TEST(MarginStump, GapAndNoiseAreWhereAsked)
{
    StumpShape shape;
    shape.gapFrom = 1.0f;
    shape.gapTo = 1.2f;
    shape.noise = 0.01f;
    const CObjPtCloud cloud = orvena::test::MakeMarginStumpCloud(shape, 0.1f);
    int nearMargin = 0;
    for (const CORVAPt& p : cloud.m_vPoints) {
        const float angle = std::atan2(p.y, p.x);
        // Points lie up to half a meridian spacing off their meridian.
        const bool inGap = angle >= 1.02f && angle <= 1.18f;
        const bool band = std::fabs(p.z - shape.MarginHeight(angle)) < 0.04f;
        EXPECT_FALSE(inGap && band) << p.x << " " << p.y << " " << p.z;
        nearMargin += band ? 1 : 0;
    }
    EXPECT_GT(nearMargin, 0);
    // The same seed gives the same points.
    const CObjPtCloud again = orvena::test::MakeMarginStumpCloud(shape, 0.1f);
    ASSERT_EQ(again.m_vPoints.size(), cloud.m_vPoints.size());
    EXPECT_EQ(again.m_vPoints[777].x, cloud.m_vPoints[777].x);
}

TEST(MarginStump, AGapDropsOnlyThePointsInsideIt)
{
    // The gap stump is the stump without the gap less the points of the
    // band, so that a case with a gap differs from its plain case only there.
    StumpShape plain;
    plain.marginTilt = 1.0f;
    plain.noise = 0.01f;
    StumpShape gapped = plain;
    gapped.gapFrom = 1.0f;
    gapped.gapTo = 1.2f;
    const CObjPtCloud all = orvena::test::MakeMarginStumpCloud(plain, 0.1f);
    const CObjPtCloud some = orvena::test::MakeMarginStumpCloud(gapped, 0.1f);
    ASSERT_LT(some.m_vPoints.size(), all.m_vPoints.size());
    size_t next = 0;
    int dropped = 0;
    for (const CORVAPt& p : all.m_vPoints) {
        if (next < some.m_vPoints.size() && some.m_vPoints[next].x == p.x && some.m_vPoints[next].y == p.y &&
            some.m_vPoints[next].z == p.z) {
            ++next;
            continue;
        }
        ++dropped;
        // Points lie up to half a meridian spacing off their meridian.
        const float angle = std::atan2(p.y, p.x);
        EXPECT_TRUE(angle > 0.98f && angle < 1.22f) << p.x << " " << p.y << " " << p.z;
        EXPECT_LT(std::fabs(p.z - plain.MarginHeight(angle)), 0.075f) << p.x << " " << p.y << " " << p.z;
    }
    EXPECT_EQ(next, some.m_vPoints.size());
    EXPECT_EQ(static_cast<size_t>(dropped), all.m_vPoints.size() - some.m_vPoints.size());
}

// ---- The plane search and the split on hand-made slices ----

using RZ = std::pair<float, float>;   // (radius, height) in a slice's half-plane

// A profile of two straight rays from the prep-line point (r0, z0): the
// points before it come in along `before` degrees (counter-clockwise from
// outward in the (radius, height) plane), the points after it leave along
// `after` degrees.
std::vector<RZ> RayProfile(float before, float after, int perRay = 6, float r0 = 3.0f, float z0 = 3.0f)
{
    const float b = before * Pi / 180.0f, a = after * Pi / 180.0f;
    std::vector<RZ> profile;
    for (int j = perRay; j >= 1; --j)
        profile.emplace_back(r0 + 0.1f * j * std::cos(b), z0 + 0.1f * j * std::sin(b));
    profile.emplace_back(r0, z0);
    for (int j = 1; j <= perRay; ++j)
        profile.emplace_back(r0 + 0.1f * j * std::cos(a), z0 + 0.1f * j * std::sin(a));
    return profile;
}

// n slices in the centred frame, slice k in the direction (cos k 2pi/n,
// -sin k 2pi/n), each with `profile` and the prep-line point `index`.
void MakeSlices(CKP_PrepLineFinder& finder, int n, const std::vector<RZ>& profile, int index)
{
    for (int k = 0; k < n; ++k) {
        auto* slice = new CKP_SliceData::OneSlice;
        slice->m_pProfile = new CKP_PointCloud(true);
        const float angle = 2.0f * Pi * static_cast<float>(k) / static_cast<float>(n);
        for (const auto& [r, z] : profile)
            slice->m_pProfile->AddPoint(r * std::cos(angle), -r * std::sin(angle), z);
        slice->m_iPrepLineIndex = index;
        finder.m_SliceData.m_Slices.push_back(slice);
    }
}

// The plane at angle index k leaves the profile of RayProfile in its slice
// along the line at -2k degrees, so the rays at 180 - 2a + 1 and 180 - 2b - 1
// degrees accept exactly the angle indices a..b; turning the second ray by
// 180 degrees accepts all other angle indices instead.
struct CutPlaneCase {
    int from, to;     // the accepted run (inclusive)
    bool flipped;     // accept the complement of the run instead
    bool accepted;    // what FindCutPlane answers
    int angleIndex;   // the chosen angle index when accepted
};

class FindCutPlaneTable : public ::testing::TestWithParam<CutPlaneCase> {};

TEST_P(FindCutPlaneTable, ChoosesTheMiddleOfTheLongestRunAndRefusesSteepPlanes)
{
    const CutPlaneCase c = GetParam();
    orvena::test::LogCapture log;
    CKP_PrepLineFinder finder;
    finder.m_pMonitor = log.Monitor();
    const float before = 180.0f - 2.0f * static_cast<float>(c.from) + 1.0f;
    const float after = 180.0f - 2.0f * static_cast<float>(c.to) - 1.0f + (c.flipped ? 180.0f : 0.0f);
    MakeSlices(finder, 8, RayProfile(before, after), 6);
    float normal[3] = {0.0f, 0.0f, 0.0f};
    bool down = true;
    int angleIndex = -7;
    EXPECT_EQ(finder.FindCutPlane(3, normal, down, angleIndex), c.accepted);
    if (c.accepted) {
        EXPECT_EQ(angleIndex, c.angleIndex);
    } else {
        EXPECT_EQ(angleIndex, -7);
        EXPECT_TRUE(log.Contains("Cut plane seems suspicious and was refused in slice 3\n")) << log.Text();
    }
    // The plane holds the line to the next slice's prep-line point.
    const CKP_PointCloud* here = finder.m_SliceData.m_Slices[3]->m_pProfile;
    const CKP_PointCloud* next = finder.m_SliceData.m_Slices[4]->m_pProfile;
    float p[3], q[3];
    here->GetPoint(6, p[0], p[1], p[2]);
    next->GetPoint(6, q[0], q[1], q[2]);
    const float along = (p[0] - q[0]) * normal[0] + (p[1] - q[1]) * normal[1] + (p[2] - q[2]) * normal[2];
    EXPECT_NEAR(along, 0.0f, 1e-5f);
    EXPECT_EQ(down, normal[2] < 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Angles, FindCutPlaneTable,
                         ::testing::Values(CutPlaneCase{20, 29, false, true, 25},    // 25 kept
                                           CutPlaneCase{21, 30, false, false, 26},   // 26 refused
                                           CutPlaneCase{60, 69, false, false, 65},   // 65 refused
                                           CutPlaneCase{61, 70, false, true, 66},    // 66 kept
                                           // 84..89 and 0..9: one run over the wrap, middle 92 mod 90
                                           CutPlaneCase{10, 83, true, true, 2}));

TEST(FindCutPlane, NoAcceptableAngleIsLoggedAndRefused)
{
    orvena::test::LogCapture log;
    CKP_PrepLineFinder finder;
    finder.m_pMonitor = log.Monitor();
    // The points before the prep-line point surround it: every plane through
    // it has some of them on either side.
    std::vector<RZ> profile;
    for (int j = 0; j < 6; ++j)
        profile.emplace_back(3.0f + 0.3f * std::cos(j * Pi / 3.0f + 0.1f),
                             3.0f + 0.3f * std::sin(j * Pi / 3.0f + 0.1f));
    for (int j = 0; j <= 6; ++j)
        profile.emplace_back(3.0f, 3.0f - 0.1f * j);
    MakeSlices(finder, 8, profile, 6);
    float normal[3];
    bool down = false;
    int angleIndex = -7;
    EXPECT_FALSE(finder.FindCutPlane(5, normal, down, angleIndex));
    EXPECT_TRUE(log.Contains("Error! No cut plane found at slice 5\n")) << log.Text();
    EXPECT_EQ(angleIndex, -7);
}

TEST(FindCutPlane, PrepLinePointFirstAcceptsEveryAngleAndChoosesZero)
{
    // Nothing before the prep-line point: the test before it is empty and
    // the comparison with its predecessor is skipped; the points after it lie
    // on one side of every plane, so every angle is acceptable.
    std::vector<RZ> profile;
    for (int j = 0; j < 8; ++j)
        profile.emplace_back(3.0f - 0.05f * j, 3.0f - 0.1f * j);
    CKP_PrepLineFinder finder;
    MakeSlices(finder, 8, profile, 0);
    const CKP_PointCloud* p = finder.m_SliceData.m_Slices[0]->m_pProfile;
    float point[3];
    p->GetPoint(0, point[0], point[1], point[2]);
    const float horizontal[3] = {0.0f, 0.0f, 1.0f};
    EXPECT_TRUE(finder.IsSeparatingPlane(p, 0, point, horizontal));
    float normal[3];
    bool down = true;
    int angleIndex = -1;
    EXPECT_TRUE(finder.FindCutPlane(0, normal, down, angleIndex));
    EXPECT_EQ(angleIndex, 0);
    EXPECT_FALSE(down);   // angle 0 is the plane through the radial direction, normal up
    EXPECT_GT(normal[2], 0.0f);
}

TEST(IsSeparatingPlane, SidesOfTheProfileBeforeAndAfterThePoint)
{
    CKP_PrepLineFinder finder;
    // A shoulder: in from above at 135 degrees, away below at 250 degrees.
    MakeSlices(finder, 4, RayProfile(135.0f, 250.0f), 6);
    const CKP_PointCloud* p = finder.m_SliceData.m_Slices[0]->m_pProfile;
    float point[3];
    p->GetPoint(6, point[0], point[1], point[2]);
    const float up[3] = {0.0f, 0.0f, 1.0f};
    const float outward[3] = {1.0f, 0.0f, 0.0f};   // slice 0 lies along +x
    EXPECT_TRUE(finder.IsSeparatingPlane(p, 6, point, up));
    EXPECT_FALSE(finder.IsSeparatingPlane(p, 6, point, outward));   // both rays inside
    // The last point as prep-line point: nothing after it to compare.
    float last[3];
    p->GetPoint(12, last[0], last[1], last[2]);
    EXPECT_TRUE(finder.IsSeparatingPlane(p, 12, last, up));         // 0..11 all above it
    EXPECT_FALSE(finder.IsSeparatingPlane(p, 12, last, outward));   // 0..11 on both sides of its radius
}

TEST(SliceOfPoint, SectorsGoClockwiseFromPlusX)
{
    CKP_PrepLineFinder finder;
    MakeSlices(finder, 8, RayProfile(135.0f, 250.0f), 6);
    // Clockwise angle (degrees) -> slice of 45-degree sectors.
    const std::vector<std::pair<float, int>> table = {{10.0f, 0},  {50.0f, 1},  {100.0f, 2}, {170.0f, 3},
                                                      {190.0f, 4}, {260.0f, 5}, {280.0f, 6}, {350.0f, 7}};
    for (const auto& [degrees, expected] : table) {
        const float a = degrees * Pi / 180.0f;
        const float p[3] = {2.0f * std::cos(a), -2.0f * std::sin(a), 1.0f};
        EXPECT_EQ(finder.SliceOfPoint(p), expected) << degrees;
    }
    const float axis[3] = {0.0f, 0.0f, 5.0f};
    EXPECT_EQ(finder.SliceOfPoint(axis), 2);   // (0, 0): the first rule with q = n/4
}

// Points round the axis at radii 1..3.5 and heights 0..6 by 0.25.
CKP_PointCloud* Grid(int around)
{
    auto* cloud = new CKP_PointCloud(true);
    for (int i = 0; i < around; ++i) {
        const float a = 2.0f * Pi * (static_cast<float>(i) + 0.5f) / static_cast<float>(around);
        for (int r = 0; r <= 10; ++r)
            for (int z = 0; z <= 24; ++z)
                cloud->AddPoint((1.0f + 0.25f * r) * std::cos(a), (1.0f + 0.25f * r) * std::sin(a), 0.25f * z);
    }
    cloud->ComputeBoundingBox();
    return cloud;
}

TEST(SplitAtCutPlanes, PointsOnOrAboveTheLevelMarginFormTheCut)
{
    orvena::test::LogCapture log;
    CKP_PrepLineFinder finder;
    finder.m_pMonitor = log.Monitor();
    // Straight up before the point and straight down after it at height 3:
    // every angle separates, the planes are level.
    MakeSlices(finder, 16, RayProfile(90.0f, 270.0f), 6);
    CKP_PointCloud* cloud = Grid(40);
    CKP_PointCloud cut(true);
    std::vector<int32_t> indices(static_cast<size_t>(cloud->GetNumPoints()));
    int count = -1;
    finder.SplitAtCutPlanes(cloud, &cut, indices.data(), count);
    int below = 0;
    for (int j = 0; j < cloud->GetNumPoints(); ++j) {
        float x, y, z;
        cloud->GetPoint(j, x, y, z);
        if (z < 3.0f) {
            EXPECT_EQ(indices[static_cast<size_t>(below++)], j);   // below, in increasing order
        }
    }
    EXPECT_EQ(count, below);
    EXPECT_EQ(cut.GetNumPoints() + count, cloud->GetNumPoints());
    for (int j = 0; j < cut.GetNumPoints(); ++j) {
        float x, y, z;
        cut.GetPoint(j, x, y, z);
        EXPECT_GE(z, 3.0f);   // z = 3 lies on the plane and belongs to the cut
    }
    EXPECT_FALSE(log.Contains("corrected")) << log.Text();
    delete cloud;
}

TEST(SplitAtCutPlanes, RefusedSlicesTakeTheirNeighboursPlane)
{
    orvena::test::LogCapture log;
    CKP_PrepLineFinder finder;
    finder.m_pMonitor = log.Monitor();
    MakeSlices(finder, 16, RayProfile(90.0f, 270.0f), 6);
    // Slices 15 and 0 get a profile whose only planes are steep: refused.
    for (int k : {15, 0}) {
        delete finder.m_SliceData.m_Slices[static_cast<size_t>(k)];
        finder.m_SliceData.m_Slices[static_cast<size_t>(k)] = nullptr;
    }
    CKP_PrepLineFinder steep;
    MakeSlices(steep, 16, RayProfile(180.0f - 80.0f + 1.0f, 180.0f - 100.0f - 1.0f), 6);
    for (int k : {15, 0}) {
        std::swap(finder.m_SliceData.m_Slices[static_cast<size_t>(k)],
                  steep.m_SliceData.m_Slices[static_cast<size_t>(k)]);
    }
    CKP_PointCloud* cloud = Grid(40);
    CKP_PointCloud cut(true);
    std::vector<int32_t> indices(static_cast<size_t>(cloud->GetNumPoints()));
    int count = -1;
    finder.SplitAtCutPlanes(cloud, &cut, indices.data(), count);
    EXPECT_TRUE(log.Contains("Cut plane seems suspicious and was refused in slice 0\n")) << log.Text();
    // The walk starts at slice 1 and reaches 15 and 0 as positions 15 and 16.
    EXPECT_TRUE(log.Contains("Cut plane 15 corrected by middle of nb's\n")) << log.Text();
    EXPECT_TRUE(log.Contains("Cut plane 16 corrected by middle of nb's\n")) << log.Text();
    // The corrected planes are the level ones of their neighbours.
    for (int j = 0; j < cut.GetNumPoints(); ++j) {
        float x, y, z;
        cut.GetPoint(j, x, y, z);
        EXPECT_GE(z, 2.9f);
    }
    EXPECT_EQ(cut.GetNumPoints() + count, cloud->GetNumPoints());
    delete cloud;
}

TEST(SplitAtCutPlanes, NoAcceptedPlaneLeavesTheCloudUnsplit)
{
    orvena::test::LogCapture log;
    CKP_PrepLineFinder finder;
    finder.m_pMonitor = log.Monitor();
    MakeSlices(finder, 8, RayProfile(180.0f - 80.0f + 1.0f, 180.0f - 100.0f - 1.0f), 6);
    CKP_PointCloud* cloud = Grid(16);
    CKP_PointCloud cut(true);
    std::vector<int32_t> indices(static_cast<size_t>(cloud->GetNumPoints()), -5);
    int count = -1;
    finder.SplitAtCutPlanes(cloud, &cut, indices.data(), count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(cut.GetNumPoints(), 0);
    EXPECT_EQ(indices[0], -5);
    EXPECT_TRUE(log.Contains("No cut plane accepted in any slice: cloud not split\n")) << log.Text();
    delete cloud;
}

// ---- The whole pipeline on margin stumps ----

constexpr int Sections = 200;
constexpr float SliceStep = 2.0f * Pi / Sections;
// The dialog's half-width of the cuts in average spacings, and a wider one.
// The stump's meridians lie about 0.05 mm apart, its average spacing is
// about 0.035 mm, so a band of 1 holds one or two meridians' points. Where
// over a stretch of the profile all of them lie on one side of the plane,
// none finds a partner across it and the stretch gives no crossing: at the
// margin's sharp edge up to 0.4 mm of the slice's profile go missing, and
// the line takes the widest point left, the one nearest the margin that the
// profile holds, up to 0.15 mm off (the steep stump, and the gap stump in
// its gap, where the line can only take a point beside the gap). This is
// the cut as it works, not the axis position (the true axis gives no better
// line) nor the tracking. Which slices lose their edge depends on how the
// points happen to fall: over other samplings of the same stumps the worst
// point at 1 lay up to 0.18 mm off, at 1.5 never more than 0.095 mm. So the
// table holds the line within 0.1 mm at 1.5, and within 0.2 mm at the
// dialog's 1.
constexpr float DialogNeighbourhood = 1.0f;
constexpr float WideNeighbourhood = 1.5f;
constexpr float WideTolerance = 0.1f;
constexpr float DialogTolerance = 0.2f;

// The angle of (x, y) about the shape's axis, counter-clockwise in [0, 2pi).
float AngleAbout(const StumpShape& shape, float x, float y)
{
    float a = std::atan2(y - shape.centreY, x - shape.centreX);
    return a < 0.0f ? a + 2.0f * Pi : a;
}

struct StumpCase {
    const char* name;
    StumpShape shape;
    float step;
    float neighbourhood;
    float tolerance;
};

StumpShape Tilted()
{
    StumpShape s;
    s.centreX = 1.5f;
    s.centreY = -0.7f;
    s.marginTilt = 1.0f;
    return s;
}

// Slices k0 .. k0 + 4 (clockwise k 360/n degrees from +x) lose the margin.
StumpShape TiltedWithGap()
{
    StumpShape s = Tilted();
    constexpr int k0 = 160;
    s.gapFrom = 2.0f * Pi - (k0 + 4.5f) * SliceStep;
    s.gapTo = 2.0f * Pi - (k0 - 0.5f) * SliceStep;
    return s;
}

std::vector<StumpCase> StumpCases()
{
    std::vector<std::pair<const char*, StumpShape>> shapes;
    shapes.emplace_back("Flat", StumpShape{});
    shapes.emplace_back("Tilted", Tilted());
    shapes.emplace_back("Gap", TiltedWithGap());
    StumpShape steep;
    steep.steepRise = 1.0f;   // up 1 mm and back within 40 degrees
    steep.steepFrom = 2.0f;
    steep.steepTo = 2.0f + 40.0f * Pi / 180.0f;
    shapes.emplace_back("Steep", steep);
    StumpShape noisy = Tilted();
    noisy.noise = 0.01f;
    noisy.noiseSeed = 7;
    shapes.emplace_back("Noise", noisy);
    std::vector<StumpCase> cases;
    for (const auto& [name, shape] : shapes)
        cases.push_back({name, shape, 0.05f, WideNeighbourhood, WideTolerance});
    for (const auto& [name, shape] : shapes)
        cases.push_back({name, shape, 0.05f, DialogNeighbourhood, DialogTolerance});
    return cases;
}

struct Found {
    float centre[3] = {0.0f, 0.0f, 0.0f};   // the axis position the finder took
    bool ok = false;
    int tracked = -1;
    std::vector<std::array<float, 3>> line, cut;
    std::vector<int32_t> below;
};

Found RunFinder(const StumpShape& shape, float step, float neighbourhood, int sections = Sections)
{
    const CObjPtCloud points = orvena::test::MakeMarginStumpCloud(shape, step);
    CKP_PointCloud* cloud = ToCloud(points);
    CKP_PointCloud cut(true), line(true);
    Found f;
    f.below.resize(static_cast<size_t>(cloud->GetNumPoints()));
    int count = 0;
    {
        CKP_PointCloud* copy = ToCloud(points);
        CKP_PrepLineFinder axisOnly;
        const float a = copy->GetAverageSpacing();
        float axis[3];
        axisOnly.FindAxisAndCentre(copy, neighbourhood * a, 6.0f * a, 0.75f, f.centre, axis);
        delete copy;
    }
    CKP_PrepLineFinder finder;
    f.ok = finder.FindPrepLineWithIndices(cloud, &cut, f.below.data(), count, &line, 6.0f, neighbourhood, sections,
                                          14.0f, 4.5f, 0.75f, f.tracked);
    f.below.resize(static_cast<size_t>(count));
    for (int i = 0; i < line.GetNumPoints(); ++i) {
        std::array<float, 3> p;
        line.GetPoint(i, p[0], p[1], p[2]);
        f.line.push_back(p);
    }
    for (int i = 0; i < cut.GetNumPoints(); ++i) {
        std::array<float, 3> p;
        cut.GetPoint(i, p[0], p[1], p[2]);
        f.cut.push_back(p);
    }
    delete cloud;
    return f;
}

class FindPrepLineTable : public ::testing::TestWithParam<StumpCase> {};

TEST_P(FindPrepLineTable, OnePointPerSliceOnTheMarginAndTheStumpAboveIt)
{
    const StumpCase c = GetParam();
    const Found f = RunFinder(c.shape, c.step, c.neighbourhood);
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.tracked, Sections);
    ASSERT_EQ(static_cast<int>(f.line.size()), Sections);
    std::vector<int> perSlice(Sections, 0);
    float worst = 0.0f;
    for (const auto& p : f.line) {
        const float a = AngleAbout(c.shape, p[0], p[1]);
        worst = std::max(worst, std::fabs(p[2] - c.shape.MarginHeight(a)));
        // Slice k lies clockwise k 360/n degrees from +x about the axis taken.
        const float around = std::atan2(p[1] - f.centre[1], p[0] - f.centre[0]);
        const int k = static_cast<int>(std::lround(-around / SliceStep) + Sections) % Sections;
        ++perSlice[static_cast<size_t>(k)];
    }
    EXPECT_LE(worst, c.tolerance);
    EXPECT_EQ(std::count(perSlice.begin(), perSlice.end(), 1), Sections);

    // The cut: the stump above the line, outside the same band about it.
    const CObjPtCloud points = orvena::test::MakeMarginStumpCloud(c.shape, c.step);
    const int n = static_cast<int>(points.m_vPoints.size());
    EXPECT_EQ(static_cast<int>(f.cut.size() + f.below.size()), n);
    size_t next = 0;
    int wrong = 0;
    for (int j = 0; j < n; ++j) {
        const CORVAPt& p = points.m_vPoints[static_cast<size_t>(j)];
        const float h = c.shape.MarginHeight(AngleAbout(c.shape, p.x, p.y));
        const bool isBelow = next < f.below.size() && f.below[next] == j;
        next += isBelow ? 1 : 0;
        if ((isBelow && p.z > h + c.tolerance) || (!isBelow && p.z < h - c.tolerance))
            ++wrong;
    }
    EXPECT_EQ(next, f.below.size());
    EXPECT_EQ(wrong, 0);
    for (const auto& p : f.cut)
        EXPECT_GE(p[2], c.shape.MarginHeight(AngleAbout(c.shape, p[0], p[1])) - c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Stumps, FindPrepLineTable, ::testing::ValuesIn(StumpCases()),
                         [](const ::testing::TestParamInfo<StumpCase>& info) {
                             return std::string(info.param.name) +
                                    (info.param.neighbourhood == DialogNeighbourhood ? "AtTheDialogCut" : "");
                         });

TEST(FindPrepLine, WithoutAShoulderItFailsAndLeavesTheCloudCentred)
{
    orvena::test::LogCapture log;
    StumpShape shape;
    shape.shoulder = false;
    shape.centreX = 2.0f;
    shape.centreY = 1.0f;
    const CObjPtCloud points = orvena::test::MakeMarginStumpCloud(shape, 0.1f);
    CKP_PointCloud* cloud = ToCloud(points);
    CKP_PointCloud cut(true), line(true);
    CKP_PrepLineFinder finder;
    finder.m_pMonitor = log.Monitor();
    int tracked = -1;
    EXPECT_FALSE(finder.FindPrepLine(cloud, &cut, &line, 6.0f, 1.0f, Sections, 14.0f, 4.5f, 0.75f, tracked));
    EXPECT_TRUE(log.Contains("Error in PL-Finding")) << log.Text();
    EXPECT_EQ(cut.GetNumPoints(), 0);
    // The input stays in the centred frame: moved by the axis position.
    float x, y, z;
    cloud->GetPoint(100, x, y, z);
    EXPECT_NEAR(x, points.m_vPoints[100].x - 2.0f, 0.15f);
    EXPECT_NEAR(y, points.m_vPoints[100].y - 1.0f, 0.15f);
    EXPECT_EQ(z, points.m_vPoints[100].z);
    delete cloud;
}

TEST(FindPrepLine, SameResultOnOneAndSixteenThreads)
{
    const int before = omp_get_max_threads();
    omp_set_num_threads(1);
    const Found one = RunFinder(TiltedWithGap(), 0.05f, WideNeighbourhood);
    omp_set_num_threads(16);
    const Found sixteen = RunFinder(TiltedWithGap(), 0.05f, WideNeighbourhood);
    omp_set_num_threads(before);
    ASSERT_TRUE(one.ok);
    EXPECT_EQ(one.line, sixteen.line);
    EXPECT_EQ(one.cut, sixteen.cut);
    EXPECT_EQ(one.below, sixteen.below);
}

TEST(FindPrepLineAndSlices, SameSlicesOnOneAndSixteenThreads)
{
    const CObjPtCloud points = orvena::test::MakeMarginStumpCloud(Tilted(), 0.05f);
    const auto run = [&](int threads) {
        const int before = omp_get_max_threads();
        omp_set_num_threads(threads);
        CKP_PointCloud* cloud = ToCloud(points);
        CKP_PrepLineFinder finder;
        std::vector<int> indices;
        std::vector<CKP_PointCloud*> slices;
        float centre[3], axis[3];
        EXPECT_TRUE(finder.FindPrepLineAndSlices(cloud, indices, centre, axis, 6.0f, DialogNeighbourhood, Sections,
                                                 14.0f, 4.5f, 0.75f, slices));
        omp_set_num_threads(before);
        std::vector<std::array<float, 3>> all;
        for (CKP_PointCloud* slice : slices) {
            for (int i = 0; i < slice->GetNumPoints(); ++i) {
                std::array<float, 3> p;
                slice->GetPoint(i, p[0], p[1], p[2]);
                all.push_back(p);
            }
            all.push_back({-1.0f, -1.0f, -1.0f});   // slice end
            delete slice;
        }
        delete cloud;
        return std::make_pair(indices, all);
    };
    const auto one = run(1);
    const auto sixteen = run(16);
    EXPECT_EQ(one.first, sixteen.first);
    EXPECT_EQ(one.second, sixteen.second);
}

TEST(FindPrepLineAndSlices, OddSectionCountsGiveOneSliceMore)
{
    const CObjPtCloud points = orvena::test::MakeMarginStumpCloud(Tilted(), 0.05f);
    CKP_PointCloud* cloud = ToCloud(points);
    CKP_PrepLineFinder finder;
    std::vector<int> indices;
    std::vector<CKP_PointCloud*> slices;
    float centre[3], axis[3];
    ASSERT_TRUE(finder.FindPrepLineAndSlices(cloud, indices, centre, axis, 6.0f, DialogNeighbourhood, 199, 14.0f, 4.5f,
                                             0.75f, slices));
    EXPECT_EQ(slices.size(), 200u);
    EXPECT_EQ(indices.size(), 200u);
    for (CKP_PointCloud* slice : slices)
        delete slice;
    delete cloud;
}

TEST(FindPrepLineAndSlices, SlicesGoRoundTheAxisTopFirstWithOneMarginIndexEach)
{
    const StumpShape shape = Tilted();
    const CObjPtCloud points = orvena::test::MakeMarginStumpCloud(shape, 0.05f);
    CKP_PointCloud* cloud = ToCloud(points);
    CKP_PrepLineFinder finder;
    std::vector<int> indices;
    std::vector<CKP_PointCloud*> slices;
    float centre[3], axis[3];
    ASSERT_TRUE(finder.FindPrepLineAndSlices(cloud, indices, centre, axis, 6.0f, DialogNeighbourhood, Sections, 14.0f,
                                             4.5f, 0.75f, slices));
    // The centre is the mean of one point per cell of a horizontal cut.
    EXPECT_NEAR(centre[0], shape.centreX, 0.15f);
    EXPECT_NEAR(centre[1], shape.centreY, 0.15f);
    EXPECT_EQ(axis[0], 0.0f);
    EXPECT_EQ(axis[1], 0.0f);
    EXPECT_EQ(axis[2], 1.0f);
    ASSERT_EQ(slices.size(), static_cast<size_t>(Sections));
    ASSERT_EQ(indices.size(), static_cast<size_t>(Sections));
    for (int k = 0; k < Sections; ++k) {
        const CKP_PointCloud* slice = slices[static_cast<size_t>(k)];
        ASSERT_GT(slice->GetNumPoints(), 10) << k;
        // In order round the axis: slice k clockwise k 360/n from +x.
        float sx = 0.0f, sy = 0.0f;
        float topZ = -1.0f;
        for (int i = 0; i < slice->GetNumPoints(); ++i) {
            float x, y, z;
            slice->GetPoint(i, x, y, z);
            sx += x - centre[0];
            sy += y - centre[1];
            topZ = std::max(topZ, z);
        }
        const float expected = -SliceStep * static_cast<float>(k);
        const float off = std::remainder(std::atan2(sy, sx) - expected, 2.0f * Pi);
        EXPECT_LT(std::fabs(off), 0.5f * SliceStep) << k;
        // Point 0 at the top next to the axis.
        float x0, y0, z0;
        slice->GetPoint(0, x0, y0, z0);
        EXPECT_GT(z0, topZ - 0.1f) << k;
        EXPECT_LT(std::hypot(x0 - centre[0], y0 - centre[1]), 0.5f) << k;
        // The prep-line index names the margin point of the slice.
        const int m = indices[static_cast<size_t>(k)];
        ASSERT_GE(m, 0);
        ASSERT_LT(m, slice->GetNumPoints());
        float x, y, z;
        slice->GetPoint(m, x, y, z);
        EXPECT_NEAR(z, shape.MarginHeight(AngleAbout(shape, x, y)), 0.1f) << k;
    }
    // The cloud stays in the centred frame.
    float x, y, z;
    cloud->GetPoint(100, x, y, z);
    EXPECT_FLOAT_EQ(x, points.m_vPoints[100].x - centre[0]);
    EXPECT_FLOAT_EQ(y, points.m_vPoints[100].y - centre[1]);
    for (CKP_PointCloud* slice : slices)
        delete slice;
    delete cloud;
}

// The marker lines a view was given.
class MarkerView : public CORVAView {
public:
    struct Line {
        std::array<float, 3> start, end;
        float width;
        int palette;
    };
    void AddMarkerLine(const float start[3], const float end[3], float lineWidth, int paletteIndex) override
    {
        lines.push_back({{start[0], start[1], start[2]}, {end[0], end[1], end[2]}, lineWidth, paletteIndex});
    }
    std::vector<Line> lines;
};

TEST(FindAxisAndCentre, CentreOfTheHorizontalCutWithAMarkerAlongTheAxis)
{
    StumpShape shape;
    shape.centreX = -1.0f;
    shape.centreY = 2.0f;
    const CObjPtCloud points = orvena::test::MakeMarginStumpCloud(shape, 0.05f);
    CKP_PointCloud* cloud = ToCloud(points);
    MarkerView view;
    CKP_PrepLineFinder finder;
    finder.m_pView = &view;
    const float a = cloud->GetAverageSpacing();
    float centre[3], axis[3];
    finder.FindAxisAndCentre(cloud, a, 6.0f * a, 0.75f, centre, axis);
    EXPECT_NEAR(centre[0], -1.0f, 0.15f);
    EXPECT_NEAR(centre[1], 2.0f, 0.15f);
    // The cut lies at three quarters of the height.
    EXPECT_NEAR(centre[2], 0.75f * StumpShape::MarginTopHeight, 0.05f);
    EXPECT_EQ((std::array<float, 3>{axis[0], axis[1], axis[2]}), (std::array<float, 3>{0.0f, 0.0f, 1.0f}));
    ASSERT_EQ(view.lines.size(), 1u);
    const MarkerView::Line& line = view.lines[0];
    EXPECT_EQ(line.start, (std::array<float, 3>{centre[0], centre[1], centre[2] + 10.0f}));
    EXPECT_EQ(line.end, (std::array<float, 3>{centre[0], centre[1], centre[2] - 10.0f}));
    EXPECT_EQ(line.width, 3.0f);
    EXPECT_EQ(line.palette, 2);
    // An empty cut gives the centre 0: a cloud below the cut's band.
    CKP_PointCloud flat(true);
    for (int i = 0; i < 50; ++i)
        flat.AddPoint(static_cast<float>(i % 10), static_cast<float>(i / 10), 0.0f);
    flat.AddPoint(5.0f, 5.0f, 100.0f);
    flat.ComputeBoundingBox();
    finder.FindAxisAndCentre(&flat, 0.5f, 3.0f, 0.5f, centre, axis);
    EXPECT_EQ((std::array<float, 3>{centre[0], centre[1], centre[2]}), (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
    delete cloud;
}

TEST(FindPrepLine, StatusTextsGoStepByStep)
{
    orvena::platform::testing::TestServices services;
    const CObjPtCloud points = orvena::test::MakeMarginStumpCloud(StumpShape{}, 0.05f);
    CKP_PointCloud* cloud = ToCloud(points);
    CKP_PointCloud cut(true), line(true);
    CKP_PrepLineFinder finder;
    ASSERT_NE(finder.m_pApp, nullptr);
    int tracked = 0;
    ASSERT_TRUE(finder.FindPrepLine(cloud, &cut, &line, 6.0f, 1.0f, Sections, 14.0f, 4.5f, 0.75f, tracked));
    std::vector<std::string> ours;
    for (const std::string& text : services.status.Texts(0))
        if (text.find("....") != std::string::npos || text == "Ready")
            ours.push_back(text);
    // The first tracker succeeds: its slices are written, no second analysis.
    EXPECT_EQ(ours,
              (std::vector<std::string>{"Slicing cloud....", "Sorting slices....", "Orientating slices....",
                                        "Analyse Slices....", "Track Prepline....", "Writing slices....", "Ready"}));
    delete cloud;
}

TEST(ArrayInterface, CutCompanionAndLineComeBackAsArrays)
{
    const CObjPtCloud points = orvena::test::MakeMarginStumpCloud(Tilted(), 0.05f);
    const int n = static_cast<int>(points.m_vPoints.size());
    std::vector<float> x(n), y(n), z(n), x2(n), y2(n), z2(n);
    for (int i = 0; i < n; ++i) {
        const CORVAPt& p = points.m_vPoints[static_cast<size_t>(i)];
        x[i] = p.x;
        y[i] = p.y;
        z[i] = p.z;
        // The companion: one point per input point, here the index.
        x2[i] = static_cast<float>(i);
        y2[i] = -1.0f;
        z2[i] = 0.0f;
    }
    CKP_PrepLineFinder finder;
    finder.SetInputArrays(n, x.data(), y.data(), z.data(), x2.data(), y2.data(), z2.data());
    int cutCount = -1, tracked = -1;
    ASSERT_TRUE(finder.FindPrepLineInInput(Sections, 6.0f, 1.0f, 14.0f, 4.5f, 0.75f, cutCount, tracked));
    EXPECT_EQ(tracked, Sections);
    EXPECT_EQ(finder.m_pInputCloud, nullptr);
    EXPECT_EQ(cutCount + finder.m_iNumExcluded, n);
    const std::vector<int32_t> excluded(finder.m_pExcludedIndices, finder.m_pExcludedIndices + finder.m_iNumExcluded);
    std::vector<float> cx(cutCount), cy(cutCount), cz(cutCount), kx(cutCount), ky(cutCount), kz(cutCount);
    std::vector<float> lx(Sections), ly(Sections), lz(Sections);
    finder.GetResultArrays(cx.data(), cy.data(), cz.data(), kx.data(), ky.data(), kz.data(), lx.data(), ly.data(),
                           lz.data());
    // The companion's points of the kept input points, in order.
    size_t next = 0;
    int written = 0;
    for (int i = 0; i < n; ++i) {
        if (next < excluded.size() && excluded[next] == i) {
            ++next;
            continue;
        }
        ASSERT_EQ(kx[static_cast<size_t>(written++)], static_cast<float>(i));
    }
    EXPECT_EQ(written, cutCount);
    for (int i = 0; i < Sections; ++i)
        EXPECT_NEAR(lz[i], Tilted().MarginHeight(AngleAbout(Tilted(), lx[i], ly[i])), 0.1f) << i;
    EXPECT_EQ(finder.m_pCompanionCloud, nullptr);
    EXPECT_EQ(finder.m_pCutCloud, nullptr);
    EXPECT_EQ(finder.m_pPrepLineCloud, nullptr);
    EXPECT_EQ(finder.m_pExcludedIndices, nullptr);
}

TEST(ArrayInterface, AFailedSearchDropsEverything)
{
    orvena::test::LogCapture log;
    StumpShape shape;
    shape.shoulder = false;
    const CObjPtCloud points = orvena::test::MakeMarginStumpCloud(shape, 0.1f);
    const int n = static_cast<int>(points.m_vPoints.size());
    std::vector<float> x(n), y(n), z(n);
    for (int i = 0; i < n; ++i) {
        x[i] = points.m_vPoints[static_cast<size_t>(i)].x;
        y[i] = points.m_vPoints[static_cast<size_t>(i)].y;
        z[i] = points.m_vPoints[static_cast<size_t>(i)].z;
    }
    CKP_PrepLineFinder finder;
    finder.m_pMonitor = log.Monitor();
    finder.SetInputArrays(n, x.data(), y.data(), z.data(), x.data(), y.data(), z.data());
    int cutCount = -1, tracked = -1;
    EXPECT_FALSE(finder.FindPrepLineInInput(Sections, 6.0f, 1.0f, 14.0f, 4.5f, 0.75f, cutCount, tracked));
    EXPECT_EQ(cutCount, 0);
    EXPECT_TRUE(log.Contains("Error in PL-Finding"));
    EXPECT_EQ(finder.m_pInputCloud, nullptr);
    EXPECT_EQ(finder.m_pCompanionCloud, nullptr);
    EXPECT_EQ(finder.m_pCutCloud, nullptr);
    EXPECT_EQ(finder.m_pPrepLineCloud, nullptr);
    EXPECT_EQ(finder.m_pExcludedIndices, nullptr);
}

TEST(CutPlaneFromAngle, FarApartAnglesTakeTheMiddleAcrossTheWrap)
{
    // The plane at angle index g is turned 2g degrees from level. 88 and 2
    // lie more than 45 apart: (88 + 2) / 2 = 45 moves on by 47 to 92, the
    // plane turned 184 degrees, 4 degrees from level with its normal down.
    // Indices 46 and 46 give 46: a plane 92 degrees from level.
    CKP_PrepLineFinder finder;
    MakeSlices(finder, 200, RayProfile(90.0f, 270.0f), 6);
    float normal[3], middle[3];
    bool down = false, middleDown = false;
    finder.CutPlaneFromAngle(88, 2, 7, normal, down);
    finder.CutPlaneFromAngle(46, 46, 7, middle, middleDown);
    float length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    EXPECT_TRUE(down);
    EXPECT_NEAR(-normal[2] / length, std::cos(4.0f * Pi / 180.0f), 1e-4f);
    length = std::sqrt(middle[0] * middle[0] + middle[1] * middle[1] + middle[2] * middle[2]);
    EXPECT_NEAR(std::fabs(middle[2]) / length, std::cos(88.0f * Pi / 180.0f), 1e-3f);
}

TEST(CheckPlanePosition, ThePlaneAndItsEightDegreeTurnsMustAllSeparate)
{
    struct Case {
        float before, after;   // rays of RayProfile
        bool holds;
    };
    // Straight up and down: every plane but the vertical one separates. In
    // almost level at 181 and out at 175 degrees: only planes within 3
    // degrees of level separate, so the turned ones fail.
    for (const Case& c : {Case{90.0f, 270.0f, true}, Case{181.0f, 175.0f, false}}) {
        orvena::test::LogCapture log;
        CKP_PrepLineFinder finder;
        finder.m_pMonitor = log.Monitor();
        MakeSlices(finder, 16, RayProfile(c.before, c.after), 6);
        float normal[3];
        bool down = false;
        finder.CutPlaneFromAngle(0, 0, 2, normal, down);   // the level plane
        const CKP_PointCloud* profile = finder.m_SliceData.m_Slices[2]->m_pProfile;
        float point[3];
        profile->GetPoint(6, point[0], point[1], point[2]);
        EXPECT_EQ(finder.CheckPlanePosition(profile, 6, point, normal), c.holds) << c.before;
        EXPECT_EQ(log.Contains("Plane pos check failed\n"), !c.holds) << log.Text();
        EXPECT_EQ(log.Contains("First plane pos check failed... more checks necessary\n"), !c.holds) << log.Text();
    }
}

}   // namespace
