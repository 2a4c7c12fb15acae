#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "mesh/MeshFuncTestSupport.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/MeshObjectUtils.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "support/MeshShapes.h"
#include "support/PointSets.h"

namespace {

using namespace orvena::test;

CObjPtCloud CloudOf(const std::vector<CORVAPt>& points)
{
    CObjPtCloud cloud;
    for (const CORVAPt& p : points)
        cloud.AddPoint(p);
    cloud.ComputeBoundingBox();
    return cloud;
}

float SignedAreaXY(const CObjPtCloud& loop)
{
    double area = 0.0;
    const size_t n = loop.m_vPoints.size();
    for (size_t i = 0; i < n; ++i) {
        const CORVAPt& a = loop.m_vPoints[i];
        const CORVAPt& b = loop.m_vPoints[(i + 1) % n];
        area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return static_cast<float>(area / 2.0);
}

// Drops the copy of the first point that closes a section loop: the offset
// members close the curve themselves.
void DropClosingCopy(CObjPtCloud& loop)
{
    if (loop.m_vPoints.size() > 1) {
        const CORVAPt& a = loop.m_vPoints.front();
        const CORVAPt& b = loop.m_vPoints.back();
        if (a.x == b.x && a.y == b.y && a.z == b.z)
            loop.m_vPoints.pop_back();
    }
}

// The circle of `radius` about (cx, cy) on a flat mesh in z = 0 as a curve on
// the mesh, counter-clockwise seen from +z: the plane section of a copy
// lifted onto the paraboloid z = r², its crossings carried back to the flat
// mesh along the same edges.
CObjPtCloud CircleOnFlatMesh(const CObjTriMesh& flat, float cx, float cy, float radius)
{
    CObjTriMesh lifted = flat;
    for (CORVAPt& p : lifted.m_vPoints)
        p.z = (p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy);
    lifted.UpdateNormals(false);
    lifted.ComputeBoundingBox();
    std::vector<CObjPtCloud*> pieces;
    const float planePoint[3] = {0.0f, 0.0f, radius * radius};
    const float planeNormal[3] = {0.0f, 0.0f, 1.0f};
    CORVAMeshFunc().IntersectWithPlane(lifted, planePoint, planeNormal, pieces, true);
    EXPECT_EQ(pieces.size(), 1u);
    CObjPtCloud loop;
    if (pieces.empty())
        return loop;
    for (CORVAPt p : pieces.front()->m_vPoints) {
        const CORVAMeshTri& tri = lifted.m_vTriangles[static_cast<size_t>(p.tag / 3)];
        const int a = tri.Corner(p.tag % 3), b = tri.Corner((p.tag % 3 + 1) % 3);
        const float za = lifted.m_vPoints[a].z, zb = lifted.m_vPoints[b].z;
        const float u = (radius * radius - za) / (zb - za);
        const CORVAPt& A = flat.m_vPoints[a];
        const CORVAPt& B = flat.m_vPoints[b];
        p.x = A.x + u * (B.x - A.x);
        p.y = A.y + u * (B.y - A.y);
        p.z = A.z + u * (B.z - A.z);
        loop.AddPoint(p);
    }
    DeleteAll(pieces);
    DropClosingCopy(loop);
    if (SignedAreaXY(loop) < 0.0f)
        loop.ReverseOrder();
    loop.ComputeBoundingBox();
    return loop;
}

// The section of the mesh with the plane z = height, counter-clockwise seen
// from +z, tags = edge codes.
CObjPtCloud HorizontalSection(CObjTriMesh& mesh, float height)
{
    std::vector<CObjPtCloud*> pieces;
    const float planePoint[3] = {0.0f, 0.0f, height};
    const float planeNormal[3] = {0.0f, 0.0f, 1.0f};
    CORVAMeshFunc().IntersectWithPlane(mesh, planePoint, planeNormal, pieces, true);
    EXPECT_EQ(pieces.size(), 1u);
    CObjPtCloud loop;
    if (!pieces.empty())
        loop = *pieces.front();
    DeleteAll(pieces);
    DropClosingCopy(loop);
    if (SignedAreaXY(loop) < 0.0f)
        loop.ReverseOrder();
    loop.ComputeBoundingBox();
    return loop;
}

// True when every point lies on the mesh edge its tag names.
::testing::AssertionResult PointsOnTheirEdges(const CObjTriMesh& mesh, const CObjPtCloud& curve)
{
    for (size_t i = 0; i < curve.m_vPoints.size(); ++i) {
        const CORVAPt& p = curve.m_vPoints[i];
        if (p.tag < 0 || p.tag >= 3 * mesh.GetNumTriangles())
            return ::testing::AssertionFailure() << "point " << i << " has tag " << p.tag;
        const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(p.tag / 3)];
        const CORVAPt& a = mesh.m_vPoints[tri.Corner(p.tag % 3)];
        const CORVAPt& b = mesh.m_vPoints[tri.Corner((p.tag % 3 + 1) % 3)];
        const float ab[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
        const float ap[3] = {p.x - a.x, p.y - a.y, p.z - a.z};
        const float len2 = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
        const float u = (ap[0] * ab[0] + ap[1] * ab[1] + ap[2] * ab[2]) / len2;
        const float off[3] = {ap[0] - u * ab[0], ap[1] - u * ab[1], ap[2] - u * ab[2]};
        if (u < -1e-4f || u > 1.0001f || std::sqrt(off[0] * off[0] + off[1] * off[1] + off[2] * off[2]) > 1e-3f)
            return ::testing::AssertionFailure() << "point " << i << " is off its edge (u = " << u << ")";
    }
    return ::testing::AssertionSuccess();
}

// MakeGrid(n, n) with its squares `spacing` mm wide.
CObjTriMesh FineGrid(int n, float spacing)
{
    CObjTriMesh grid = MakeGrid(n, n);
    for (CORVAPt& p : grid.m_vPoints) {
        p.x *= spacing;
        p.y *= spacing;
    }
    grid.ComputeBoundingBox();
    return grid;
}

float RadiusXY(const CORVAPt& p, float cx, float cy) { return std::hypot(p.x - cx, p.y - cy); }

// Distance to the closed curve the offset is measured from (its chords, not
// the circle it samples).
float DistanceToCurve(const CORVAPt& p, const CObjPtCloud& curve)
{
    return CORVAPtCloudFunc().GetDistanceToPolyline(&p.x, curve, true);
}

// ---- offset values and crossings -----------------------------------------------------------

// A closed square of side 10 in z = 0; points below it at (5, -d) lie at distance d.
CObjPtCloud Square()
{
    return CloudOf({MakeTaggedPt(0, 0, 0), MakeTaggedPt(10, 0, 0), MakeTaggedPt(10, 10, 0), MakeTaggedPt(0, 10, 0)});
}

TEST(GetOffsetValue, KeepsAMarginOfOnePercentOfTheOffsetFromZero)
{
    struct Row {
        float distance;
        int side;
        float offset;
        float expected;
    };
    const Row rows[] = {
        {1.0f, CORVAMeshFunc::CurveSideNone, 1.0f, 0.01f},      // exactly at the offset: positive margin
        {0.995f, CORVAMeshFunc::CurveSideNone, 1.0f, -0.01f},   // just inside: negative margin
        {1.005f, CORVAMeshFunc::CurveSideRight, 1.0f, 0.01f},    {3.0f, CORVAMeshFunc::CurveSideRight, 1.0f, 2.0f},
        {1.0f, CORVAMeshFunc::CurveSideLeft, 1.0f, -2.0f},   // the left side counts the distance negative
        {2.0f, CORVAMeshFunc::CurveSideValueKnown, 2.0f, 0.02f},
    };
    const CObjPtCloud square = Square();
    CORVAMeshFunc func;
    for (const Row& row : rows) {
        const float point[3] = {5.0f, -row.distance, 0.0f};
        EXPECT_NEAR(func.GetOffsetValue(point, row.side, row.offset, square), row.expected, 1e-5f)
            << "distance " << row.distance << ", side " << row.side;
    }
}

TEST(FindOffsetCrossingInTriangle, InterpolatesShortEdgesAndSkipsTheEntrySlot)
{
    // Corner values -0.5, 0.5, -0.5 for offset 1: edges 0 and 1 cross zero.
    CObjTriMesh mesh = MeshFrom({{4, -0.5f, 0}, {5, -1.5f, 0}, {6, -0.5f, 0}}, {{0, 1, 2}});
    const CObjPtCloud square = Square();
    struct Row {
        int entry;
        int exit;
        float x;
    };
    const Row rows[] = {{-1, 0, 4.5f}, {0, 1, 5.5f}, {2, 0, 4.5f}};
    CORVAMeshFunc func;
    for (const Row& row : rows) {
        std::vector<float> values(3, 0.0f);
        std::vector<int32_t> sides(3, CORVAMeshFunc::CurveSideNone);
        int slot = row.entry;
        float point[3] = {0, 0, 0};
        ASSERT_EQ(func.FindOffsetCrossingInTriangle(square, 1.0f, mesh, 0, values, sides, slot, point), 0);
        EXPECT_EQ(slot, row.exit);
        EXPECT_NEAR(point[0], row.x, 1e-5f);
        EXPECT_NEAR(point[1], -1.0f, 1e-5f);
        EXPECT_EQ(values, (std::vector<float>{-0.5f, 0.5f, -0.5f}));
        EXPECT_EQ(sides, (std::vector<int32_t>(3, CORVAMeshFunc::CurveSideValueKnown)));
    }
    // Values already known are not computed again: a table that says all
    // corners lie on one side gives no crossing, and the slot stays.
    std::vector<float> values{1.0f, 2.0f, 3.0f};
    std::vector<int32_t> sides(3, CORVAMeshFunc::CurveSideValueKnown);
    int slot = -1;
    float point[3];
    EXPECT_EQ(func.FindOffsetCrossingInTriangle(square, 1.0f, mesh, 0, values, sides, slot, point), -1);
    EXPECT_EQ(slot, -1);
    // A triangle or tables that do not fit the mesh.
    EXPECT_EQ(func.FindOffsetCrossingInTriangle(square, 1.0f, mesh, 1, values, sides, slot, point), -1);
    std::vector<float> shortValues(2, 0.0f);
    std::vector<int32_t> freshSides(3, CORVAMeshFunc::CurveSideNone);
    EXPECT_EQ(func.FindOffsetCrossingInTriangle(square, 1.0f, mesh, 0, shortValues, freshSides, slot, point), -1);
}

TEST(FindOffsetCrossingInTriangle, HalvesLongEdgesWhereTheDistanceBends)
{
    // A tiny closed curve about the origin: the distance grows like the radius,
    // which is far from linear along an edge passing close by.
    const CObjPtCloud dot = CloudOf({MakeTaggedPt(-0.01f, -0.01f, 0), MakeTaggedPt(0.01f, -0.01f, 0),
                                     MakeTaggedPt(0.01f, 0.01f, 0), MakeTaggedPt(-0.01f, 0.01f, 0)});
    CObjTriMesh mesh = MeshFrom({{0.5f, 0.5f, 0}, {6.5f, 0.5f, 0}, {0.5f, 6.5f, 0}}, {{0, 1, 2}});
    std::vector<float> values(3, 0.0f);
    std::vector<int32_t> sides(3, CORVAMeshFunc::CurveSideNone);
    int slot = -1;
    float point[3];
    CORVAMeshFunc func;
    ASSERT_EQ(func.FindOffsetCrossingInTriangle(dot, 3.0f, mesh, 0, values, sides, slot, point), 0);
    EXPECT_EQ(slot, 0);
    // The true crossing of the offset 3 circle with y = 0.5 (up to the dot's size).
    const float exact = std::sqrt(9.0f - 0.25f);
    EXPECT_NEAR(point[0], exact, 0.02f);
    const float linear = 0.5f + 6.0f * std::fabs(values[0]) / (std::fabs(values[0]) + std::fabs(values[1]));
    EXPECT_GT(std::fabs(linear - exact), 0.05f);
}

// ---- side of a curve and the cast of a curve run ----------------------------------------------

TEST(GetSideOfCurve, RightIsOutsideACounterClockwiseLoopSeenFromTheNormals)
{
    CObjTriMesh grid = MakeGrid(20, 20);
    const CObjPtCloud circle = CircleOnFlatMesh(grid, 10.0f, 10.0f, 4.0f);
    CObjPtCloud lifted = circle;
    for (CORVAPt& p : lifted.m_vPoints)
        p.z += 20.0f;
    struct Row {
        const CObjPtCloud* curve;
        float point[3];
        int expected;
    };
    const CObjPtCloud single = CloudOf({MakeTaggedPt(10, 10, 0)});
    const Row rows[] = {
        {&circle, {10.0f, 10.0f, 0.0f}, CORVAMeshFunc::CurveSideLeft},
        {&circle, {10.0f, 13.0f, 0.0f}, CORVAMeshFunc::CurveSideLeft},
        {&circle, {10.0f, 15.0f, 0.0f}, CORVAMeshFunc::CurveSideRight},
        {&circle, {1.0f, 1.0f, 0.0f}, CORVAMeshFunc::CurveSideRight},
        {&lifted, {10.0f, 15.0f, 20.0f}, -1},   // the foot is 20 mm above the mesh, beyond 5 x 1 mm
        {&single, {10.0f, 15.0f, 0.0f}, -1},
    };
    CORVAMeshFunc func;
    for (const Row& row : rows)
        EXPECT_EQ(func.GetSideOfCurve(row.point, 1.0f, grid, *row.curve), row.expected)
            << row.point[0] << ", " << row.point[1] << ", " << row.point[2];
}

TEST(ProjectCurveRunAlongNormals, CastsFromAUpToBAndDropsFarHits)
{
    CObjTriMesh grid = MakeGrid(10, 4);
    // Six points 1 mm above the grid with upward normals; point 5 is 3 mm up,
    // beyond the 2 mm a cast may reach.
    std::vector<CORVAPt> points;
    for (int i = 0; i < 6; ++i) {
        CORVAPt p = MakeTaggedPt(1.0f + 1.5f * static_cast<float>(i), 2.2f, i == 5 ? 3.0f : 1.0f);
        p.nz = 1.0f;
        points.push_back(p);
    }
    const CObjPtCloud curve = CloudOf(points);
    struct Row {
        int a, b, includeEnd;
        std::vector<int> expected;   // the curve points whose feet are appended
    };
    const Row rows[] = {
        {2, 2, 0, {}},           {2, 2, 1, {2}},    {1, 4, 0, {1, 2, 3}},
        {1, 4, 1, {1, 2, 3, 4}}, {4, 1, 0, {4, 0}},   // wraps past the end; point 5 is too far
        {6, 1, 1, {}},                                // an index outside the curve
    };
    CORVAMeshFunc func;
    for (const Row& row : rows) {
        CObjPtCloud out;
        func.ProjectCurveRunAlongNormals(grid, curve, row.a, row.b, static_cast<uint8_t>(row.includeEnd), out);
        ASSERT_EQ(out.GetNumPoints(), static_cast<int>(row.expected.size())) << row.a << " to " << row.b;
        for (size_t i = 0; i < row.expected.size(); ++i) {
            EXPECT_NEAR(out.m_vPoints[i].x, curve.m_vPoints[row.expected[i]].x, 1e-5f);
            EXPECT_NEAR(out.m_vPoints[i].z, 0.0f, 1e-5f);
            EXPECT_EQ(out.m_vPoints[i].tag, 0);
        }
    }
}

// ---- the traced offset ---------------------------------------------------------------------

TEST(OffsetPolylineOnMesh, RunsOnTheRightAndInTheDirectionOfTheCurve)
{
    CObjTriMesh grid = FineGrid(40, 0.5f);
    const CObjPtCloud counterClockwise = CircleOnFlatMesh(grid, 10.0f, 10.0f, 4.0f);
    ASSERT_GT(counterClockwise.GetNumPoints(), 20);
    ASSERT_TRUE(PointsOnTheirEdges(grid, counterClockwise));
    CObjPtCloud clockwise = counterClockwise;
    clockwise.ReverseOrder();
    struct Row {
        const CObjPtCloud* curve;
        float radius;   // right of a counter-clockwise circle is outside
        float areaSign;
    };
    const Row rows[] = {{&counterClockwise, 5.0f, 1.0f}, {&clockwise, 3.0f, -1.0f}};
    for (const Row& row : rows) {
        CORVAMeshFunc func;
        CObjPtCloud out;
        ASSERT_EQ(func.OffsetPolylineOnMesh(*row.curve, 1, grid, 1.0f, out), 0);
        ASSERT_GT(out.GetNumPoints(), 20);
        for (const CORVAPt& p : out.m_vPoints) {
            EXPECT_NEAR(RadiusXY(p, 10.0f, 10.0f), row.radius, 0.06f);
            EXPECT_NEAR(DistanceToCurve(p, *row.curve), 1.0f, 0.03f);
        }
        EXPECT_GT(SignedAreaXY(out) * row.areaSign, 0.0f);
        EXPECT_TRUE(PointsOnTheirEdges(grid, out));
        // The seeds and checks draw from a generator seeded by the curve: the
        // same curve gives the same points.
        CObjPtCloud again;
        ASSERT_EQ(func.OffsetPolylineOnMesh(*row.curve, 1, grid, 1.0f, again), 0);
        ASSERT_EQ(again.GetNumPoints(), out.GetNumPoints());
        for (int i = 0; i < out.GetNumPoints(); ++i) {
            EXPECT_EQ(again.m_vPoints[i].x, out.m_vPoints[i].x);
            EXPECT_EQ(again.m_vPoints[i].tag, out.m_vPoints[i].tag);
        }
    }
}

TEST(OffsetPolylineOnMesh, FollowsACurvedSurface)
{
    // A dome of radius 5 cut at z = 3; right of the counter-clockwise circle
    // is towards the rim.
    CObjTriMesh dome = MakeHemisphere(24, 48, 5.0f);
    const CObjPtCloud circle = HorizontalSection(dome, 3.0f);
    ASSERT_TRUE(PointsOnTheirEdges(dome, circle));
    CORVAMeshFunc func;
    CObjPtCloud out;
    ASSERT_EQ(func.OffsetPolylineOnMesh(circle, 1, dome, 1.0f, out), 0);
    ASSERT_GT(out.GetNumPoints(), 40);
    for (const CORVAPt& p : out.m_vPoints) {
        EXPECT_LT(p.z, 3.0f);
        EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 5.0f, 0.05f);
        EXPECT_NEAR(DistanceToCurve(p, circle), 1.0f, 0.03f);
    }
    EXPECT_TRUE(PointsOnTheirEdges(dome, out));
}

TEST(OffsetPolylineOnMesh, TracesThatReachTheBorderAreDiscarded)
{
    // A circle 1.5 mm from the left border of the grid: its offset of 2 mm
    // outwards would leave the mesh, that of 1 mm stays on it.
    CObjTriMesh grid = FineGrid(40, 0.5f);
    const CObjPtCloud circle = CircleOnFlatMesh(grid, 5.5f, 10.0f, 4.0f);
    struct Row {
        float offset;
        int result;
    };
    const Row rows[] = {{1.0f, 0}, {2.0f, -1}};
    for (const Row& row : rows) {
        LogCapture log;
        CORVAMeshFunc func;
        func.m_pMonitor = log.Monitor();
        CObjPtCloud out;
        EXPECT_EQ(func.OffsetPolylineOnMesh(circle, 1, grid, row.offset, out), row.result) << row.offset;
        EXPECT_EQ(log.Contains("Offset curve reached border\n"), row.result != 0) << log.Text();
        // A later seed on the same line runs into the marks the first trace
        // left: that piece is no closed curve and never the result.
        if (row.result == 0) {
            ASSERT_GT(out.GetNumPoints(), 40);
            for (const CORVAPt& p : out.m_vPoints)
                EXPECT_NEAR(DistanceToCurve(p, circle), 1.0f, 0.03f);
        } else {
            EXPECT_EQ(out.GetNumPoints(), 0);
            EXPECT_TRUE(log.Contains("Offset curve ran into an earlier trace\n"));
        }
    }
}

TEST(OffsetPolylineOnMesh, EdgeCodesOutsideTheMeshFailBeforeAnyTriangleIsRead)
{
    CObjTriMesh grid = MakeGrid(20, 20);
    const CObjPtCloud circle = CircleOnFlatMesh(grid, 10.0f, 10.0f, 4.0f);
    const int32_t codes = 3 * grid.GetNumTriangles();
    for (const int32_t bad : {-1, codes, codes + 7, INT_MAX}) {
        CObjPtCloud curve = circle;
        curve.m_vPoints[5].tag = bad;
        CObjPtCloud out;
        out.AddPoint(MakeTaggedPt(1, 2, 3));
        LogCapture log;
        CORVAMeshFunc func;
        func.m_pMonitor = log.Monitor();
        EXPECT_EQ(func.OffsetPolylineOnMesh(curve, 1, grid, 1.0f, out), -1) << bad;
        EXPECT_EQ(out.GetNumPoints(), 1);
        EXPECT_TRUE(log.Contains("Offset curve: point 5 carries no edge of the mesh")) << log.Text();
    }
    CORVAMeshFunc func;
    CObjPtCloud out;
    EXPECT_EQ(func.OffsetPolylineOnMesh(CloudOf({MakeTaggedPt(1, 1, 0, 0), MakeTaggedPt(2, 1, 0, 3)}), 1, grid, 1.0f,
                                        out),
              -1);
}

TEST(CurvesOnMeshes, AMeshWithACornerOutsideItsPointsTakesTheFailurePath)
{
    CObjTriMesh grid = FineGrid(40, 0.5f);
    const CObjPtCloud circle = CircleOnFlatMesh(grid, 10.0f, 10.0f, 4.0f);
    CObjPtCloud raised = circle;
    for (CORVAPt& p : raised.m_vPoints)
        p.nz = 1.0f;
    CObjTriMesh broken = grid;
    broken.m_vTriangles[100].i2 = broken.GetNumPoints() + 5;
    CORVAMeshFunc func;
    CObjPtCloud out, first, second;
    const float point[3] = {10.0f, 15.0f, 0.0f};
    EXPECT_EQ(func.OffsetPolylineOnMesh(circle, 1, broken, 1.0f, out), -1);
    EXPECT_EQ(func.OffsetCurveOnMeshByDistance(circle, 1, broken, 1.0f, first, second, nullptr), -1);
    EXPECT_EQ(func.GetSideOfCurve(point, 1.0f, broken, circle), -1);
    func.ProjectCurveRunAlongNormals(broken, raised, 0, 5, 1, out);
    EXPECT_EQ(func.IntersectMeshWithLines(broken, raised, 1, &out), 0);
    EXPECT_EQ(func.FitSplinecurveOnMesh(raised, broken, 0.1f, 1, out), -1);
    EXPECT_EQ(out.GetNumPoints() + first.GetNumPoints() + second.GetNumPoints(), 0);
}

// ---- curves that are not on the mesh yet -----------------------------------------------------

// Curves above the mesh are laid onto it first (within 5 · the offset); the
// offsets then keep to the curve's footprint on the surface.
TEST(CurveOffsetProjection, CurvesAboveTheMeshAreLaidOntoItWithinFiveOffsets)
{
    CObjTriMesh grid = FineGrid(40, 0.5f);
    const CObjPtCloud onMesh = CircleOnFlatMesh(grid, 10.0f, 10.0f, 4.0f);
    struct Case {
        float height;   // of the curve above the flat mesh
        int expected;
    };
    for (const Case c : {Case{0.5f, 0}, Case{4.9f, 0}, Case{5.2f, -1}}) {
        SCOPED_TRACE(c.height);
        CObjPtCloud above = onMesh;
        for (CORVAPt& p : above.m_vPoints) {
            p.z = c.height;
            p.tag = 0;
        }
        CORVAMeshFunc func;
        CObjPtCloud out, first, second;
        EXPECT_EQ(func.OffsetPolylineOnMesh(above, 0, grid, 1.0f, out), c.expected);
        EXPECT_EQ(func.OffsetCurveOnMeshByDistance(above, 0, grid, 1.0f, first, second, nullptr), c.expected);
        if (c.expected != 0) {
            EXPECT_EQ(out.GetNumPoints() + first.GetNumPoints() + second.GetNumPoints(), 0);
            continue;
        }
        ASSERT_GT(out.GetNumPoints(), 20);
        ASSERT_GT(first.GetNumPoints(), 20);
        for (const CObjPtCloud* line : {&out, &first})
            for (const CORVAPt& p : line->m_vPoints) {
                EXPECT_NEAR(p.z, 0.0f, 1e-5f);
                EXPECT_NEAR(DistanceToCurve(p, onMesh), 1.0f, 0.05f);
            }
    }
}

// ---- the distance field ------------------------------------------------------------------------

float OpenLength(const CObjPtCloud& line)
{
    float length = 0.0f;
    for (size_t i = 1; i < line.m_vPoints.size(); ++i) {
        const CORVAPt& a = line.m_vPoints[i - 1];
        const CORVAPt& b = line.m_vPoints[i];
        length += std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
    }
    return length;
}

bool Closes(const CObjPtCloud& line)
{
    const CORVAPt& a = line.m_vPoints.front();
    const CORVAPt& b = line.m_vPoints.back();
    return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z) < 1e-4f;
}

TEST(OffsetCurveOnMeshByDistance, ACircleOnACylinderGivesTheLoopsAboveAndBelow)
{
    // Radius 5, 20 mm high, rings every 0.5 mm; the curve is ring 20 (z = 10).
    CObjTriMesh tube = MakeTube(5.0f, 20.0f, 40, 64);
    std::vector<CORVAPt> ring;
    for (int s = 0; s < 64; ++s)
        ring.push_back(tube.m_vPoints[static_cast<size_t>(20 * 64 + s)]);
    const CObjPtCloud circle = CloudOf(ring);
    tube.ComputeMinEdgeLength();
    const float margin = 0.01f * tube.GetMinEdgeLength();
    // At 2.0 mm ring 24 lies exactly at the offset; at 2.2 mm no vertex does.
    for (const float offset : {2.0f, 2.2f}) {
        CORVAMeshFunc func;
        CObjPtCloud first, second;
        std::vector<float> values;
        ASSERT_EQ(func.OffsetCurveOnMeshByDistance(circle, 1, tube, offset, first, second, &values), 0);
        ASSERT_GT(first.GetNumPoints(), 64);
        ASSERT_GT(second.GetNumPoints(), 64);
        EXPECT_GE(OpenLength(first) + 1e-3f, OpenLength(second));
        int above = 0;
        for (const CObjPtCloud* loop : {&first, &second}) {
            EXPECT_TRUE(Closes(*loop));
            EXPECT_TRUE(PointsOnTheirEdges(tube, *loop));
            const float side = loop->m_vPoints.front().z > 10.0f ? 1.0f : -1.0f;
            above += side > 0.0f ? 1 : 0;
            for (size_t i = 0; i < loop->m_vPoints.size(); ++i) {
                const CORVAPt& p = loop->m_vPoints[i];
                EXPECT_NEAR(p.z, 10.0f + side * offset, 0.02f);
                // The farther region lies on the left of the walking direction,
                // seen from outside: above the upper loop, below the lower one.
                if (i + 1 < loop->m_vPoints.size()) {
                    const CORVAPt& q = loop->m_vPoints[i + 1];
                    const float n[2] = {p.x + q.x, p.y + q.y};   // outward
                    const float d[2] = {q.x - p.x, q.y - p.y};
                    EXPECT_GT((n[0] * d[1] - n[1] * d[0]) * side, 0.0f);
                }
                for (const CORVAPt& v : tube.m_vPoints)
                    ASSERT_GT(std::fabs(v.x - p.x) + std::fabs(v.y - p.y) + std::fabs(v.z - p.z), 1e-5f);
            }
        }
        EXPECT_EQ(above, 1);
        ASSERT_EQ(values.size(), tube.m_vPoints.size());
        EXPECT_FLOAT_EQ(values[20 * 64], -offset);
        if (offset == 2.0f) {
            for (int s = 0; s < 64; ++s)
                EXPECT_FLOAT_EQ(values[static_cast<size_t>(24 * 64 + s)], margin);
        }
        EXPECT_EQ(values[0], 0.0f);   // ring 0 lies beyond the reach of the field
    }
}

TEST(OffsetCurveOnMeshByDistance, TheFieldAndTheLoopsDoNotDependOnTheThreadCount)
{
    CObjTriMesh sphere = MakeIcosphere(4, 5.0f);
    const CObjPtCloud equator = HorizontalSection(sphere, 0.3f);
    std::vector<std::vector<float>> fields;
    std::vector<CObjPtCloud> firsts;
    for (const int threads : {1, 16}) {
        orvena::objects::SetMeshLoopThreadOverride(threads);
        CObjPtCloud first, second;
        std::vector<float> values;
        EXPECT_EQ(CORVAMeshFunc().OffsetCurveOnMeshByDistance(equator, 1, sphere, 1.5f, first, second, &values), 0);
        fields.push_back(values);
        firsts.push_back(first);
    }
    orvena::objects::SetMeshLoopThreadOverride(0);
    EXPECT_EQ(fields[0], fields[1]);
    ASSERT_EQ(firsts[0].GetNumPoints(), firsts[1].GetNumPoints());
    for (int i = 0; i < firsts[0].GetNumPoints(); ++i) {
        EXPECT_EQ(firsts[0].m_vPoints[i].x, firsts[1].m_vPoints[i].x);
        EXPECT_EQ(firsts[0].m_vPoints[i].tag, firsts[1].m_vPoints[i].tag);
    }
}

TEST(OffsetCurveOnMeshByDistance, ALineThatEndsAtTheBorderComesOutWhole)
{
    // Offset 2 about a circle of radius 3 whose centre lies 4 mm from the left
    // border: the outer line is an arc of radius 5 from border to border, the
    // inner one a closed circle of radius 1.
    CObjTriMesh grid = FineGrid(40, 0.5f);
    const CObjPtCloud circle = CircleOnFlatMesh(grid, 4.0f, 10.0f, 3.0f);
    CObjPtCloud first, second;
    ASSERT_EQ(CORVAMeshFunc().OffsetCurveOnMeshByDistance(circle, 1, grid, 2.0f, first, second, nullptr), 0);
    const float arc = 5.0f * 2.0f * std::acos(-0.8f);
    EXPECT_NEAR(OpenLength(first), arc, 0.3f);
    EXPECT_NEAR(first.m_vPoints.front().x, 0.0f, 1e-4f);
    EXPECT_NEAR(first.m_vPoints.back().x, 0.0f, 1e-4f);
    EXPECT_TRUE(Closes(second));
    EXPECT_NEAR(OpenLength(second), 2.0f * 3.14159265f, 0.2f);
    for (const CObjPtCloud* line : {&first, &second})
        for (const CORVAPt& p : line->m_vPoints)
            EXPECT_NEAR(DistanceToCurve(p, circle), 2.0f, 0.03f);
}

TEST(OffsetCurveOnMeshByDistance, OneLineLeavesTheSecondOutputEmptyAndNoLineFails)
{
    CObjTriMesh grid = FineGrid(40, 0.5f);
    const CObjPtCloud small = CircleOnFlatMesh(grid, 10.0f, 10.0f, 1.2f);
    struct Row {
        float offset;
        int result;
        int lines;
    };
    // 1.5 mm: only the outer circle (no vertex inside lies that far); 30 mm:
    // every vertex is nearer than the offset.
    const Row rows[] = {{1.5f, 0, 1}, {30.0f, -1, 0}};
    for (const Row& row : rows) {
        CObjPtCloud first, second;
        second.AddPoint(MakeTaggedPt(7, 7, 7));
        first.AddPoint(MakeTaggedPt(7, 7, 7));
        EXPECT_EQ(CORVAMeshFunc().OffsetCurveOnMeshByDistance(small, 1, grid, row.offset, first, second, nullptr),
                  row.result);
        if (row.result == 0) {
            EXPECT_EQ(second.GetNumPoints(), 0);
            EXPECT_TRUE(Closes(first));
            for (const CORVAPt& p : first.m_vPoints)
                EXPECT_NEAR(DistanceToCurve(p, small), row.offset, 0.05f);
        } else {
            EXPECT_EQ(first.GetNumPoints(), 1);
            EXPECT_EQ(second.GetNumPoints(), 1);
        }
    }
    CObjPtCloud first, second;
    EXPECT_EQ(CORVAMeshFunc().OffsetCurveOnMeshByDistance(CloudOf({MakeTaggedPt(1, 1, 0), MakeTaggedPt(2, 2, 0)}), 1,
                                                          grid, 1.0f, first, second, nullptr),
              -1);
}

}   // namespace
