/*
 * Checks where the builder puts the rows, elements, beads and meshes it lays over a surface, using
 * flat planes whose results can be worked out by hand. Rows of ray starts run 10 above the
 * region's box and end just outside it, and each ray that hits the region yields an element or
 * bead at the hit, while a miss yields nothing. A tilted region is first turned so that its mean
 * normal is +z, and the finished grid is turned back into the model's frame. Later tests cover
 * clipping a region at a closed curve, how the view decides a curve's direction, and copying tags.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"
#include "support/ToolTestSupport.h"
#include "tray/core/CCastRetentionArea.h"

namespace {

using namespace orvena::test;

// MakeGrid(n, n) scaled to squares of `cell`, moved by (dx, dy): a plane
// z = 0 facing +z over [dx, dx + n·cell] x [dy, dy + n·cell].
CObjTriMesh Plane(int n, float cell, float dx = 0.0f, float dy = 0.0f)
{
    CObjTriMesh plane = MakeGrid(n, n);
    for (CORVAPt& p : plane.m_vPoints) {
        p.x = p.x * cell + dx;
        p.y = p.y * cell + dy;
    }
    // Moving the points leaves the normals and the box of the unscaled grid behind, so both are
    // computed again before the plane is handed out.
    plane.UpdateNormals();
    plane.ComputeBoundingBox();
    return plane;
}

// A point serves as a ray: its position is the origin and its normal the direction, here straight
// down onto the planes at z = 0.
CORVAPt RayStart(float x, float y, float z)
{
    const float p[3] = {x, y, z};
    const float down[3] = {0.0f, 0.0f, -1.0f};
    return CORVAPt::At(p, 0, down);
}

// A closed polyline: the circle of radius r about (cx, cy) in z = 0,
// counter-clockwise seen from +z.
CObjPtCloud Circle(float cx, float cy, float r, int n)
{
    CObjPtCloud circle;
    // The last point stops one step short of the first; the closing segment is implied and no
    // point is doubled.
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n;
        const float p[3] = {cx + r * static_cast<float>(std::cos(a)), cy + r * static_cast<float>(std::sin(a)), 0.0f};
        circle.AddPoint(CORVAPt::At(p));
    }
    circle.ComputeBoundingBox();
    return circle;
}

// Sums half the length of the cross product of two edges per triangle. The length has no sign, so
// the result is the same whichever way the triangles face.
double Area(const CObjTriMesh& mesh)
{
    double area = 0.0;
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        const CORVAPt &a = mesh.m_vPoints[t.i0], &b = mesh.m_vPoints[t.i1], &c = mesh.m_vPoints[t.i2];
        const double u[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, v[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
        area += 0.5 * std::sqrt(std::pow(u[1] * v[2] - u[2] * v[1], 2) + std::pow(u[2] * v[0] - u[0] * v[2], 2) +
                                std::pow(u[0] * v[1] - u[1] * v[0], 2));
    }
    return area;
}

class CCastRetentionAreaLayout : public ::testing::Test {
protected:
    MonitorCapture log;
    CCastRetentionArea builder;
};

// The start comes first in `xs`, then the points along the direction, then those against it,
// counted from the start again.
struct GridRowCase {
    float startX;
    std::vector<float> xs;   // in the order appended
};

// A row walks from its start until one point lies outside the box, then does the same the other
// way. From 2 with spacing 3 it takes 5, 8 and 11 (beyond 10), then -1 (below 0). In the second
// case 0 is followed by -3, so the lower border counts as inside too.
TEST_F(CCastRetentionAreaLayout, EveryGridRowEndsWithOnePointBeyondTheBoxOnEachSide)
{
    // Box x in [0, 10]; spacing 3 along +x.
    const std::vector<GridRowCase> cases = {
        {2.0f, {2.0f, 5.0f, 8.0f, 11.0f, -1.0f}},
        // A start beyond the box: one point further out, then back across it.
        {12.0f, {12.0f, 15.0f, 9.0f, 6.0f, 3.0f, 0.0f, -3.0f}},
        // On the border itself counts as inside.
        {10.0f, {10.0f, 13.0f, 7.0f, 4.0f, 1.0f, -2.0f}},
    };
    const float direction[2] = {1.0f, 0.0f};
    for (const GridRowCase& c : cases) {
        CObjPtCloud row;
        builder.AddGridRow(c.startX, 4.0f, direction, 3.0f, 0.0f, 10.0f, 0.0f, 5.0f, 7.0f, row);
        ASSERT_EQ(row.GetNumPoints(), static_cast<int>(c.xs.size())) << "start " << c.startX;
        for (size_t i = 0; i < c.xs.size(); ++i) {
            const CORVAPt& p = row.m_vPoints[i];
            EXPECT_FLOAT_EQ(p.x, c.xs[i]) << "start " << c.startX << " point " << i;
            EXPECT_EQ(p.y, 4.0f);
            // The box top passed in is 7, and ray starts lie 10 above it.
            EXPECT_EQ(p.z, 17.0f);
            EXPECT_EQ(p.nz, -1.0f);
            EXPECT_EQ(p.tag, 0);
        }
    }
    // A row that could never leave the box is only its start.
    CObjPtCloud still;
    // With spacing 0 each step would stay at x = 2 inside the box, so the walk must be left out
    // rather than run until it gets outside.
    builder.AddGridRow(2.0f, 4.0f, direction, 0.0f, 0.0f, 10.0f, 0.0f, 5.0f, 7.0f, still);
    EXPECT_EQ(still.GetNumPoints(), 1);
}

// Rows step by 4 along the column direction. Going forward from y = 10.5 every second row is
// shifted by 2, but going backward all of them are, so the two rows at 6.5 and 2.5 lie directly in
// line.
TEST_F(CCastRetentionAreaLayout, ForwardRowsAlternateTheirShiftAndBackwardRowsAreAllShifted)
{
    CObjTriMesh plane = Plane(20, 1.0f);
    CObjTriMesh region;
    builder.AlignToMeanNormal(plane, region);
    // The grid gets its row ends and ray height from the region's box, so the box is computed once
    // the region has been aligned.
    region.ComputeBoundingBox();
    // Halves and whole steps of 4 are exact in float, which lets the coordinates serve as map keys
    // and be compared without a tolerance.
    const float start[2] = {10.5f, 10.5f}, row[2] = {1.0f, 0.0f}, column[2] = {0.0f, 1.0f};
    CObjTriMesh elements;
    CObjPtCloud outlines;
    ASSERT_EQ(builder.BuildElementGrid(region, start, 0.3f, row, column, 1.0f, 1.4f, 4.0f,
                                       CCastRetentionArea::KindCircular, 0, elements, &outlines),
              0);
    // The first point of each row is its start: y of the row, and x shifted
    // by half a spacing where the row is shifted.
    std::map<float, std::set<float>> rows;
    for (const CORVAPt& p : builder.GetRayStartPoints().m_vPoints)
        rows[p.y].insert(p.x);
    const std::map<float, bool> shifted = {{10.5f, false}, {14.5f, true}, {18.5f, false}, {22.5f, true},
                                           {6.5f, true},   {2.5f, true},  {-1.5f, true}};
    ASSERT_EQ(rows.size(), shifted.size());
    // An unshifted row holds 10.5 and steps of 4 from it, a shifted one 12.5 and steps of 4, so
    // each of the two values occurs in one kind of row only.
    for (const auto& [y, isShifted] : shifted) {
        ASSERT_TRUE(rows.count(y)) << y;
        EXPECT_EQ(rows[y].count(isShifted ? 12.5f : 10.5f), 1u) << y;
        EXPECT_EQ(rows[y].count(isShifted ? 10.5f : 12.5f), 0u) << y;
    }
    // Five rows over the plane with five hits each; the rows beyond miss.
    EXPECT_EQ(elements.GetNumPoints(), 25 * 51);
    // A flat disc is a centre and 50 rim points joined by 50 triangles. Unshifted rows hit at x =
    // 2.5, 6.5, 10.5, 14.5 and 18.5, shifted ones at 0.5, 4.5, 8.5, 12.5 and 16.5.
    EXPECT_EQ(elements.GetNumTriangles(), 25 * 50);
    // An outline has the 50 rim points without a centre, and lies 0.005 above its element.
    EXPECT_EQ(outlines.GetNumPoints(), 25 * 50);
    for (const CORVAPt& p : elements.m_vPoints)
        EXPECT_NEAR(p.z, 0.3f, 1e-5f);
    for (const CORVAPt& p : outlines.m_vPoints)
        EXPECT_NEAR(p.z, 0.305f, 1e-5f);
}

// Equal `zmin` and `zmax` mark a flat element, which is checked point by point instead of as a
// closed solid.
struct ElementCase {
    int kind;
    uint8_t closed;
    int points;
    int triangles;
    float zmin, zmax;
};

TEST_F(CCastRetentionAreaLayout, ElementsHaveTheirLayoutAndStandDepthAboveOrCentredOnTheSurface)
{
    const std::vector<ElementCase> cases = {
        {CCastRetentionArea::KindCircular, 0, 51, 50, 0.5f, 0.5f},
        {CCastRetentionArea::KindCircular, 1, 102, 200, -4.5f, 5.5f},
        {CCastRetentionArea::KindSquare, 0, 4, 2, 0.5f, 0.5f},
        {CCastRetentionArea::KindSquare, 1, 8, 12, -4.5f, 5.5f},
    };
    CObjTriMesh plane = Plane(10, 1.0f);
    const float row[2] = {1.0f, 0.0f}, column[2] = {0.0f, 1.0f};
    for (const ElementCase& c : cases) {
        CObjTriMesh element;
        if (c.kind == CCastRetentionArea::KindCircular)
            builder.PlaceCircularElement(plane, RayStart(5.0f, 5.0f, 20.0f), 0.5f, 0.8f, 1.0f, c.closed, element,
                                         nullptr);
        else
            builder.PlaceSquareElement(plane, RayStart(5.0f, 5.0f, 20.0f), 0.5f, 0.8f, row, column, c.closed, element);
        ASSERT_EQ(element.GetNumPoints(), c.points) << c.kind << "/" << int(c.closed);
        EXPECT_EQ(element.GetNumTriangles(), c.triangles);
        element.ComputeBoundingBox();
        float xmin, xmax, ymin, ymax, zmin, zmax;
        element.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
        if (c.zmin == c.zmax) {
            for (const CORVAPt& p : element.m_vPoints)
                EXPECT_NEAR(p.z, c.zmin, 1e-5f);
        } else {
            EXPECT_NEAR(zmin, c.zmin, 1e-5f);
            EXPECT_NEAR(zmax, c.zmax, 1e-5f);
            // Only the closed kinds get here: a flat sheet has a border and encloses no volume. A
            // positive volume shows that the triangles face outward.
            element.UpdateNormals();
            const MeshCheck check = CheckMesh(element);
            EXPECT_TRUE(check.closed && check.oriented) << check.Describe();
            EXPECT_GT(SignedVolume(element), 0.0);
        }
        EXPECT_NEAR(0.5f * (xmin + xmax), 5.0f, 1e-4f);
        // The size of 0.8 is a half extent for both kinds, the radius of the disc and half the
        // side of the square.
        EXPECT_NEAR(xmax - xmin, 1.6f, 1e-4f);
    }
    // A ray that misses the region places nothing.
    CObjTriMesh none;
    builder.PlaceCircularElement(plane, RayStart(50.0f, 5.0f, 20.0f), 0.5f, 0.8f, 1.0f, 1, none, nullptr);
    EXPECT_EQ(none.GetNumPoints(), 0);
}

// With the row direction on the diagonal, the square's corners land on the axes through its
// centre. Corner 0 is centre + row + column, about (5, 6.414), and corner 1 is centre - row +
// column, about (3.586, 5).
TEST_F(CCastRetentionAreaLayout, SquareElementsRunAlongTheRowDirection)
{
    CObjTriMesh plane = Plane(10, 1.0f);
    const float s = std::sqrt(0.5f);
    const float row[2] = {s, s}, column[2] = {-s, s};
    CObjTriMesh square;
    builder.PlaceSquareElement(plane, RayStart(5.0f, 5.0f, 20.0f), 0.0f, 1.0f, row, column, 0, square);
    ASSERT_EQ(square.GetNumPoints(), 4);
    // s·p + s·q lies on +y, s·q - s·p on -x.
    EXPECT_NEAR(square.m_vPoints[0].x, 5.0f, 1e-5f);
    EXPECT_NEAR(square.m_vPoints[0].y, 5.0f + 2.0f * s, 1e-5f);
    EXPECT_NEAR(square.m_vPoints[1].x, 5.0f - 2.0f * s, 1e-5f);
    EXPECT_NEAR(square.m_vPoints[1].y, 5.0f, 1e-5f);
}

TEST_F(CCastRetentionAreaLayout, AGridOverATiltedRegionComesBackOntoTheModel)
{
    // The plane turned 30° about x: its normal is (0, -sin 30°, cos 30°).
    CObjTriMesh tilted = Plane(20, 1.0f, -10.0f, -10.0f);
    const float c = std::cos(M_PI / 6.0), s = std::sin(M_PI / 6.0);
    for (CORVAPt& p : tilted.m_vPoints) {
        // Both old values are kept first, because the new z needs y as it was before the turn.
        const float y = p.y, z = p.z;
        p.y = c * y - s * z;
        p.z = s * y + c * z;
    }
    tilted.UpdateNormals();
    tilted.ComputeBoundingBox();
    CObjTriMesh region;
    builder.AlignToMeanNormal(tilted, region);
    for (const CORVAMeshTri& t : region.m_vTriangles)
        EXPECT_NEAR(t.nz, 1.0f, 1e-5f);
    float R[9], t[3];
    region.GetFrameRotation(R);
    region.GetFrameTranslation(t);
    // The third row of the rotation, applied to the plane's normal, must give 1: the stored frame
    // is the one that turns this normal onto +z.
    EXPECT_NEAR(R[6] * 0.0f + R[7] * -s + R[8] * c, 1.0f, 1e-5f);
    EXPECT_EQ(t[0], 0.0f);
    EXPECT_EQ(t[2], 0.0f);

    region.ComputeBoundingBox();
    const float start[2] = {0.0f, 0.0f}, row[2] = {1.0f, 0.0f}, column[2] = {0.0f, 1.0f};
    CObjTriMesh elements;
    builder.BuildElementGrid(region, start, 0.25f, row, column, 1.0f, 1.0f, 3.0f, CCastRetentionArea::KindCircular, 0,
                             elements, nullptr);
    ASSERT_GT(elements.GetNumPoints(), 0);
    // Each flat element lies 0.25 above the tilted plane.
    for (const CORVAPt& p : elements.m_vPoints)
        EXPECT_NEAR(-s * p.y + c * p.z, 0.25f, 1e-4f);
    // 10 above the box, whose flat axis is widened by 0.01.
    for (const CORVAPt& p : builder.GetRayStartPoints().m_vPoints)
        EXPECT_NEAR(-s * p.y + c * p.z, 10.01f, 1e-3f);
}

// The size passed to PlaceSpheres is a diameter: 2 gives a radius of 1, and a centre at half of
// that above z = 0 puts the sphere between -0.5 and 1.5.
TEST_F(CCastRetentionAreaLayout, BeadsSitHalfTheirRadiusAboveTheSurfaceAndAnEmptyTemplateAddsNothing)
{
    CObjTriMesh plane = Plane(10, 1.0f);
    const float start[2] = {5.0f, 5.0f}, row[2] = {1.0f, 0.0f}, column[2] = {0.0f, 1.0f};
    CObjTriMesh beads;
    ASSERT_EQ(builder.PlaceSpheres(plane, start, row, column, 2.0f, 20.0f, beads), 0);
    // Spacing 20: only the start hits; its sphere of radius 1 is centred at 0.5.
    ASSERT_EQ(beads.GetNumPoints(), builder.GetSphereTemplate().GetNumPoints());
    float xmin, xmax, ymin, ymax, zmin, zmax;
    // The box is read without being computed here, so PlaceSpheres has to leave it up to date.
    beads.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    EXPECT_NEAR(zmin, -0.5f, 1e-4f);
    EXPECT_NEAR(zmax, 1.5f, 1e-4f);
    EXPECT_TRUE(CheckMesh(beads).closed);

    // The template belongs to the builder and stays replaced for later calls, so this step comes
    // last. Having nothing to place is a success, not an error.
    builder.SetSphereTemplate(CObjTriMesh());
    CObjTriMesh none;
    EXPECT_EQ(builder.PlaceSpheres(plane, start, row, column, 2.0f, 2.0f, none), 0);
    EXPECT_EQ(none.GetNumPoints(), 0);
}

TEST_F(CCastRetentionAreaLayout, ElementsAtGivenPointsAndAMeshAtARayHit)
{
    CObjTriMesh plane = Plane(10, 1.0f);
    CObjPtCloud points;
    const float inside[3] = {2.0f, 2.0f, 5.0f}, outside[3] = {20.0f, 2.0f, 5.0f}, up[3] = {0.0f, 0.0f, 1.0f};
    const float below[3] = {7.0f, 7.0f, -5.0f};
    points.AddPoint(CORVAPt::At(inside));
    points.AddPoint(CORVAPt::At(outside));
    // A point below the plane looking up reaches it along its normal.
    points.AddPoint(CORVAPt::At(below, 0, up));
    CObjTriMesh elements;
    // The return value counts the elements placed, not a status: the point at x = 20 misses, and
    // the other two give closed squares of 8 points each.
    EXPECT_EQ(builder.PlaceElementsAtPoints(plane, points, CCastRetentionArea::KindSquare, 2.0f, 1, elements), 2);
    EXPECT_EQ(elements.GetNumPoints(), 16);

    CObjTriMesh placed;
    const CObjTriMesh cube = MakeCube(1.0f);
    ASSERT_EQ(builder.PlaceMeshAtRayHit(plane, CORVAPt::At(inside), cube, 3.0f, placed), 0);
    float xmin, xmax, ymin, ymax, zmin, zmax;
    placed.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    EXPECT_NEAR(xmin, 2.0f, 1e-5f);
    // The cube's origin goes to the hit at (2, 2, 0) and is raised by half of the 3.0 passed in.
    EXPECT_NEAR(zmin, 1.5f, 1e-5f);
    EXPECT_EQ(builder.PlaceMeshAtRayHit(plane, CORVAPt::At(outside), cube, 3.0f, placed), -1);
    // A miss returns -1 and leaves the output alone, so the 8 corners of the first placement are
    // still there.
    EXPECT_EQ(placed.GetNumPoints(), 8);
}

// A zero or negative spacing, or a column direction of zero length, would never carry the rows out
// of the box. Such input returns -1 and adds nothing to the output.
TEST_F(CCastRetentionAreaLayout, AGridThatCouldNotEndIsRefused)
{
    CObjTriMesh plane = Plane(10, 1.0f);
    const float start[2] = {5.0f, 5.0f}, row[2] = {1.0f, 0.0f}, column[2] = {0.0f, 1.0f}, none[2] = {0.0f, 0.0f};
    CObjTriMesh elements;
    EXPECT_EQ(builder.BuildElementGrid(plane, start, 0.0f, row, column, 1.0f, 1.0f, 0.0f, 0, 0, elements, nullptr), -1);
    EXPECT_EQ(builder.BuildElementGrid(plane, start, 0.0f, row, none, 1.0f, 1.0f, 2.0f, 0, 0, elements, nullptr), -1);
    EXPECT_EQ(builder.PlaceSpheres(plane, start, row, column, 1.0f, -1.0f, elements), -1);
    EXPECT_EQ(elements.GetNumPoints(), 0);
}

// The clip must keep the inside of the curve whichever way its points run and whether or not the
// view is asked. The disc measures about 78.5, while the rest of the 20 x 20 plane would be about
// 321.5, so picking the wrong side fails clearly.
TEST_F(CCastRetentionAreaLayout, TheRegionOfACurveDoesNotDependOnItsDirection)
{
    CObjTriMesh plane = Plane(40, 0.5f);
    CObjPtCloud curve = Circle(10.0f, 10.0f, 5.0f, 90);
    CObjPtCloud reversed(curve);
    reversed.ReverseOrder();
    EXPECT_TRUE(builder.IsCurveCounterClockwiseInView(curve, 0));
    EXPECT_FALSE(builder.IsCurveCounterClockwiseInView(reversed, 0));
    // Without a view the curve is seen from +z.
    EXPECT_TRUE(builder.IsCurveCounterClockwiseInView(curve, 1));

    std::vector<double> areas;
    for (uint8_t viewOriented : {0, 1}) {
        for (const CObjPtCloud* c : {&curve, &reversed}) {
            CObjTriMesh region;
            ASSERT_EQ(builder.ClipRegionAtCurve(plane, *c, region, viewOriented), 0);
            areas.push_back(Area(region));
            for (const CORVAPt& p : region.m_vPoints)
                EXPECT_LT(std::hypot(p.x - 10.0f, p.y - 10.0f), 5.05f);
        }
    }
    // The disc within the resampled circle; the edge collapse along the cut
    // moves the border by a few micrometres.
    EXPECT_NEAR(areas[0], M_PI * 25.0, 1.0);
    for (double a : areas)
        EXPECT_NEAR(a, areas[0], 0.05);
    // The clip works on a resampled curve, but the caller's own must keep its 90 points.
    EXPECT_EQ(curve.GetNumPoints(), 90);
}

TEST(CCastRetentionAreaView, SeenFromBelowACounterClockwiseCurveTurnsTheOtherWay)
{
    ToolDocument tool;
    const float right[3] = {1.0f, 0.0f, 0.0f}, up[3] = {0.0f, -1.0f, 0.0f}, towardEye[3] = {0.0f, 0.0f, -1.0f};
    // Right x up gives towardEye, so the axes are right-handed and look at the curve from -z.
    // Setting them on every view keeps the result independent of which one is active.
    for (RecordingView& view : tool.views.views)
        ASSERT_TRUE(view.GetOpenGL().SetAxes(right, up, towardEye));
    CCastRetentionArea builder;
    const CObjPtCloud curve = Circle(0.0f, 0.0f, 3.0f, 40);
    EXPECT_FALSE(builder.IsCurveCounterClockwiseInView(curve, 1));
    EXPECT_TRUE(builder.IsCurveCounterClockwiseInView(curve, 0));

    // The normals of a cloud shown in the active view.
    CObjPtCloud points;
    const float p[3] = {1.0f, 2.0f, 3.0f}, n[3] = {0.0f, 0.0f, 1.0f};
    points.AddPoint(CORVAPt::At(p, 0, n));
    builder.ShowPointNormals(points);
    const RecordingView& view = tool.views.Main();
    ASSERT_EQ(view.GetMarkerLines().size(), 1u);
    // `ends` holds both end points in turn, so index 5 is the z of the second: 3 plus the unit
    // normal gives 4.
    EXPECT_EQ(view.GetMarkerLines()[0].ends[5], 4.0f);
    EXPECT_EQ(view.GetMarkerLines()[0].lineWidth, 3.0f);
    ASSERT_EQ(view.GetMarkerPoints().size(), 1u);
    EXPECT_EQ(view.GetMarkerPoints()[0].pointSize, 6.0f);
}

// The limit lies between the two offsets used, 0.0005 and 0.002, both measured from the vertex at
// (1, 2).
TEST_F(CCastRetentionAreaLayout, CloudPointsTakeTheTagOfAVertexWithinOneMicrometre)
{
    CObjTriMesh plane = Plane(4, 1.0f);
    for (size_t i = 0; i < plane.m_vPoints.size(); ++i)
        plane.m_vPoints[i].tag = 100 + static_cast<int>(i);
    CObjPtCloud cloud;
    const float near[3] = {1.0005f, 2.0f, 0.0f}, far[3] = {1.0f, 2.002f, 0.0f};
    cloud.AddPoint(CORVAPt::At(near, 7));
    cloud.AddPoint(CORVAPt::At(far, 7));
    builder.CopyNearestTags(plane, cloud);
    // Vertices are numbered row by row with 5 to a row, so the one at (1, 2) has index 11 and tag
    // 111.
    EXPECT_EQ(cloud.m_vPoints[0].tag, 100 + 2 * 5 + 1);
    // A point with no vertex in reach loses its old tag of 7 and gets 0.
    EXPECT_EQ(cloud.m_vPoints[1].tag, 0);
}

}   // namespace
