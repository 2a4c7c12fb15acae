/*
 * Tests the geometry calls of CORVAPtCloudFunc on small shapes whose answers follow by hand:
 * moving points and clouds between frames, cutting and projecting clouds, splitting at a plane and
 * estimating an enclosed area. A fixture gives every test a fresh function object that reports to
 * a log, and helper functions build the cylinder and the flat sheet. The transform tests share one
 * rotation and shift, so a forward step followed by its inverse must lead back to the start.
 * Several tests also check what a call leaves behind in its input: cached values, grids and point
 * tags.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "PtCloudTestSupport.h"
#include "objects/grids/CORVACloudGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "support/TestSupport.h"

using orvena::test::CloudOf;
using orvena::test::LogCapture;
using orvena::test::Near3;
using orvena::test::Pt;

namespace {

class FramesTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so f, which holds the monitor taken from log, goes
    // before log does. Keep log declared first.
    void SetUp() override { f.m_pMonitor = log.Monitor(); }
    LogCapture log;
    CORVAPtCloudFunc f;
};

// Rotation by 90 degrees about z, then a shift.
const float kR[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
const float kT[3] = {1, 2, 3};

// Points on a cylinder of radius 5 about the z axis, z from -2 to 2,
// spaced about 0.2 in both directions.
CObjPtCloud Cylinder()
{
    CObjPtCloud cloud;
    // The circumference is 2 * pi * 5 = 31.4, and 31.4 / 157 gives the spacing of 0.2 that the
    // layers also have.
    const int around = 157;
    for (int i = 0; i < around; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / around;
        // The extra 0.013 keeps the layers off round heights. Around z = 0.1 they lie at 0.013 (k
        // = 10) and 0.213 (k = 11), which the plane section test relies on.
        for (int k = 0; k <= 20; ++k)
            cloud.AddPoint(Pt(5.0f * std::cos(a), 5.0f * std::sin(a), -2.0f + 0.2f * static_cast<float>(k) + 0.013f));
    }
    cloud.ComputeBoundingBox();
    return cloud;
}

// A flat square sheet z = 0 over [0, 10]², spacing 0.25.
CObjPtCloud Sheet()
{
    CObjPtCloud cloud;
    // Multiples of 0.25 are exact in float, so positions such as x = 2 (i = 8) and x = 4 (i = 16)
    // fall exactly on sheet points.
    for (int i = 0; i <= 40; ++i)
        for (int j = 0; j <= 40; ++j)
            cloud.AddPoint(Pt(0.25f * static_cast<float>(i), 0.25f * static_cast<float>(j), 0.0f));
    cloud.ComputeBoundingBox();
    return cloud;
}

}   // namespace

TEST_F(FramesTest, PointTransformsRoundTrip)
{
    CORVAPt p = Pt(1, 0, 0, 17);
    p.nx = 1;
    p.colour = 0x00123456;
    CORVAPt q;
    f.TransformPoint(p, q, kR, kT);
    const float pos[3] = {q.x, q.y, q.z}, nor[3] = {q.nx, q.ny, q.nz};
    // Rows of kR times (1, 0, 0) give (0, 1, 0), and adding kT gives (1, 3, 3). The normal is
    // rotated but not shifted, so it stays (0, 1, 0).
    const float expectedPos[3] = {1, 3, 3}, expectedNor[3] = {0, 1, 0};
    EXPECT_TRUE(Near3(pos, expectedPos, 1e-6));
    EXPECT_TRUE(Near3(nor, expectedNor, 1e-6));
    EXPECT_EQ(q.tag, 17);
    EXPECT_EQ(q.colour, 0x00123456u);
    // Source and target are the same point here, so the inverse must not read a coordinate it has
    // already overwritten.
    f.TransformPointInverse(q, q, kR, kT);   // in place
    const float back[3] = {q.x, q.y, q.z}, backN[3] = {q.nx, q.ny, q.nz};
    const float original[3] = {1, 0, 0};
    EXPECT_TRUE(Near3(back, original, 1e-6));
    EXPECT_TRUE(Near3(backN, original, 1e-6));
}

TEST_F(FramesTest, CloudTransformsKeepRecordsAndOnlyTheForwardStepKeepsTheRaster)
{
    CObjPtCloud source = orvena::test::RandomCloud(50, 3);
    source.m_nScanGridSize = (7 << 16) | 9;
    CObjPtCloud moved, back;
    back.m_nScanGridSize = 0;
    f.TransformCloud(source, moved, kR, kT);
    EXPECT_EQ(moved.m_nScanGridSize, source.m_nScanGridSize);
    EXPECT_GT(source.m_fAvgPointDistance, 0.0f);   // computed for the copy
    EXPECT_EQ(moved.m_fAvgPointDistance, source.m_fAvgPointDistance);
    f.TransformCloudInverse(moved, back, kR, kT);
    // moved carries a nonzero value, so the 0 set beforehand shows that the inverse does not pass
    // it on.
    EXPECT_EQ(back.m_nScanGridSize, 0);
    // Exact equality holds because a rigid motion keeps distances and the value is carried over;
    // one recomputed from rounded coordinates could differ in the last bits.
    EXPECT_EQ(back.m_fAvgPointDistance, source.m_fAvgPointDistance);
    ASSERT_EQ(back.GetNumPoints(), source.GetNumPoints());
    for (int i = 0; i < source.GetNumPoints(); ++i) {
        const CORVAPt& a = source.m_vPoints[static_cast<size_t>(i)];
        const CORVAPt& b = back.m_vPoints[static_cast<size_t>(i)];
        const float pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z};
        const float na[3] = {a.nx, a.ny, a.nz}, nb[3] = {b.nx, b.ny, b.nz};
        EXPECT_TRUE(Near3(pb, pa, 1e-5));
        EXPECT_TRUE(Near3(nb, na, 1e-6));
        EXPECT_EQ(b.tag, a.tag);
        EXPECT_EQ(b.colour, a.colour);
    }
    float box[6];
    back.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    EXPECT_GE(box[1], box[0]);
}

TEST_F(FramesTest, InPlaceTransformKeepsTheAverageDistanceAndDropsGridsAndCentre)
{
    for (bool inverse : {false, true}) {
        CObjPtCloud cloud = orvena::test::RandomCloud(40, 5);
        const float average = cloud.GetAveragePointDistance();
        // Fill the grid and centre caches before the move. Without these calls the checks for a
        // null grid and an invalid centre could pass without the transform dropping anything.
        cloud.GetCloudGrid(3 * average);
        float centre[3];
        cloud.GetCenter(centre);
        if (inverse)
            f.TransformCloudInverse(cloud, cloud, kR, kT);
        else
            f.TransformCloud(cloud, cloud, kR, kT);
        EXPECT_EQ(cloud.m_fAvgPointDistance, average);
        EXPECT_EQ(cloud.GetCachedCloudGrid(), nullptr);
        EXPECT_EQ(cloud.m_bCenterValid, 0);
    }
}

TEST_F(FramesTest, PlaneSectionOfACylinderIsItsCircle)
{
    CObjPtCloud cylinder = Cylinder();
    const float point[3] = {0, 0, 0.1f}, normal[3] = {0, 0, 1};
    CObjPtCloud section;
    // The layers next to the plane are 0.087 below and 0.113 above it, both inside the band of
    // 0.15, so each of the 157 columns can give a crossing. The final 0 sets no radius limit.
    EXPECT_EQ(f.ComputePlaneSection(cylinder, section, point, normal, 0.15f, 0.0f), 1);
    EXPECT_GE(section.GetNumPoints(), 157);
    for (const CORVAPt& p : section.m_vPoints) {
        EXPECT_NEAR(p.z, 0.1f, 1e-5);
        // A crossing between neighbouring columns lies on a chord, at most about 0.001 inside the
        // circle, well within the tolerance.
        EXPECT_NEAR(std::hypot(p.x, p.y), 5.0f, 0.01f);
        EXPECT_EQ(p.colour, CORVAPt::DefaultColour);
    }
    for (const CORVAPt& p : cylinder.m_vPoints)
        ASSERT_EQ(p.tag, 0);

    // With a radius only the part near the plane point.
    const float side[3] = {5, 0, 0.1f};
    CObjPtCloud local;
    EXPECT_EQ(f.ComputePlaneSection(cylinder, local, side, normal, 0.15f, 1.0f), 1);
    // A radius of 1 covers an arc of about 2 out of 31.4, far less than a quarter.
    EXPECT_LT(local.GetNumPoints(), section.GetNumPoints() / 4);
    for (const CORVAPt& p : local.m_vPoints)
        EXPECT_LT(std::hypot(p.x - 5.0f, p.y), 1.2f);

    // A plane missing the cloud, and a band too narrow to find a partner.
    const float above[3] = {0, 0, 50};
    CObjPtCloud none;
    EXPECT_EQ(f.ComputePlaneSection(cylinder, none, above, normal, 0.15f, 0.0f), 0);
    // With a band of 0.05 even the nearest layer, 0.087 away, is left out.
    EXPECT_EQ(f.ComputePlaneSection(cylinder, none, point, normal, 0.05f, 0.0f), 0);
    EXPECT_EQ(none.GetNumPoints(), 0);
    for (const CORVAPt& p : cylinder.m_vPoints)
        ASSERT_EQ(p.tag, 0);
}

TEST_F(FramesTest, ProjectPointsOntoCloudAlongADirection)
{
    CObjPtCloud sheet = Sheet();
    sheet.GetCloudGrid(3 * sheet.GetAveragePointDistance());
    CObjPtCloud polyline = CloudOf({{2, 2, 5}, {4, 2, 5}, {50, 50, 5}});
    const float down[3] = {0, 0, -1};
    CObjPtCloud out;
    // The step of -1 adds no points between the vertices.
    f.ProjectPointsOntoCloud(polyline, sheet, down, 0.05f, 0.6f, -1.0f, out);
    ASSERT_EQ(out.GetNumPoints(), 2);   // the point off the sheet is dropped
    EXPECT_NEAR(out.m_vPoints[0].x, 2.0f, 1e-5);
    EXPECT_NEAR(out.m_vPoints[0].z, 0.0f, 1e-5);
    CObjPtCloud dense;
    f.ProjectPointsOntoCloud(polyline, sheet, down, 0.05f, 0.6f, 0.5f, dense);
    // From x = 2 to x = 4 in steps of 0.5 makes five points, the third at x = 3. The segment
    // towards (50, 50) still runs above the sheet up to x = 10, so the count also shows that
    // nothing is sampled towards the dropped vertex.
    EXPECT_EQ(dense.GetNumPoints(), 5);
    EXPECT_NEAR(dense.m_vPoints[2].x, 3.0f, 1e-5);
}

TEST_F(FramesTest, CopyPointsAbovePlaneLeavesPointsOnThePlaneOut)
{
    CObjPtCloud cloud = CloudOf({{0, 0, -1}, {0, 0, 0}, {1, 1, 0}, {0, 0, 2}, {3, 3, 0.5f}});
    const float point[3] = {0, 0, 0}, normal[3] = {0, 0, 1};
    CObjPtCloud out;
    // The return value is a status, not the number of points copied: it is 0 although two points
    // follow, in input order.
    EXPECT_EQ(f.CopyPointsAbovePlane(cloud, out, point, normal), 0);
    ASSERT_EQ(out.GetNumPoints(), 2);
    EXPECT_EQ(out.m_vPoints[0].z, 2.0f);
    EXPECT_EQ(out.m_vPoints[1].z, 0.5f);
}

TEST_F(FramesTest, EnclosedAreaByMonteCarlo)
{
    // A square chain whose sides are parallel to its frame's axes: nearly
    // every test point lies inside.
    CObjPtCloud square;
    for (int i = 0; i < 40; ++i) {
        // s runs from 0 to 1.8, so each side leaves its end corner to the next one and no corner
        // appears twice.
        const float s = static_cast<float>(i % 10) / 10.0f * 2.0f;
        float x, y;
        switch (i / 10) {
        case 0:
            x = s;
            y = 0;
            break;
        case 1:
            x = 2;
            y = s;
            break;
        case 2:
            x = 2 - s;
            y = 2;
            break;
        default:
            x = 0;
            y = 2 - s;
            break;
        }
        square.AddPoint(Pt(x, y, 0));
    }
    square.ComputeBoundingBox();
    EXPECT_NEAR(f.EstimateEnclosedArea(square), 4.0f, 0.05f);
    // The same estimate every time: the draws are seeded by the count.
    EXPECT_EQ(f.EstimateEnclosedArea(square), f.EstimateEnclosedArea(square));

    CObjPtCloud triangle = CloudOf({{0, 0, 1}, {4, 0, 1}, {0, 3, 1}});
    // A triangle fills at most half of any rectangle around it, so random hits scatter more than
    // for the square. Hence 10 percent tolerance here against about 1 percent there.
    EXPECT_NEAR(f.EstimateEnclosedArea(triangle), 6.0f, 0.6f);

    EXPECT_EQ(f.EstimateEnclosedArea(CloudOf({{0, 0, 0}, {1, 0, 0}})), 0.0f);
    const float nan = orvena::test::NaNf();
    // Without the NaN point two points remain, too few to enclose an area.
    EXPECT_EQ(f.EstimateEnclosedArea(CloudOf({{0, 0, 0}, {1, nan, 0}, {0, 1, 0}})), 0.0f);
    EXPECT_EQ(f.EstimateEnclosedArea(CloudOf({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}})), 0.0f);
}

TEST_F(FramesTest, UnreferencedHelpers)
{
    const float a[3] = {1, 1, 0}, b[3] = {4, 5, 0};
    float d[2];
    EXPECT_FLOAT_EQ(f.GetDirection2D(a, b, d), 5.0f);
    EXPECT_FLOAT_EQ(d[0], 0.6f);
    // Coinciding points have no direction: length and vector are 0 instead of the result of a
    // division by zero.
    EXPECT_EQ(f.GetDirection2D(a, a, d), 0.0f);
    EXPECT_EQ(d[0], 0.0f);

    const float start[3] = {0, 0, -1}, planePoint[3] = {0, 0, 0}, normal[3] = {0, 0, 1};
    float end[3] = {2, 4, 1};
    // end is input and output: the line from (0, 0, -1) to (2, 4, 1) meets the plane halfway, and
    // end becomes (1, 2, 0). The returned 1 equals the start's distance from the plane, not the
    // 2.45 along the line.
    EXPECT_FLOAT_EQ(f.IntersectLineWithPlane(start, planePoint, normal, end), 1.0f);
    EXPECT_FLOAT_EQ(end[1], 2.0f);
    EXPECT_FLOAT_EQ(end[2], 0.0f);
    float parallel[3] = {3, 0, -1};
    // This line stays at z = -1 and never meets the plane; the result equals the distance from
    // start to end.
    EXPECT_EQ(f.IntersectLineWithPlane(start, planePoint, normal, parallel), 3.0f);
}

TEST_F(FramesTest, DegenerateClouds)
{
    const float nan = orvena::test::NaNf();
    const float point[3] = {0, 0, 0}, normal[3] = {0, 0, 1};
    std::vector<CObjPtCloud> inputs;
    inputs.push_back(CObjPtCloud());
    inputs.push_back(CloudOf({{0, 0, 0.01f}}));
    inputs.push_back(CloudOf({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
    inputs.push_back(CloudOf({{nan, 0, 0.01f}, {0, 0, -0.01f}, {0, nan, 0}, {1, 1, -0.01f}}));
    // Return values are ignored because the point is that the calls finish on such input and leave
    // its tags at 0.
    for (CObjPtCloud& cloud : inputs) {
        CObjPtCloud out;
        (void)f.ComputePlaneSection(cloud, out, point, normal, 0.1f, 0.5f);
        f.TransformCloud(cloud, out, kR, kT);
        f.TransformCloudInverse(out, out, kR, kT);
        (void)f.CopyPointsAbovePlane(cloud, out, point, normal);
        (void)f.EstimateEnclosedArea(cloud);
        for (const CORVAPt& p : cloud.m_vPoints)
            EXPECT_EQ(p.tag, 0);
    }
}
