// The occlusal rim's geometry on a flat plate at z = 0 with the occlusal
// plane z = 10 (normal +z): the rim curve in the rim plane and its control
// points, the section samples, the 216-point outline and the rim mesh's faces
// index for index, the floor, the lowered ends, the orientation rule, the
// notch stations and cutters, and the closed final solid.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"
#include "tray/TrayFixtures.h"
#include "tray/TrayResultChecks.h"
#include "tray/core/TrayFlaws.h"
#include "tray/wizard/CKerbixBiteRimDlg.h"
#include "volume/grids/CORVADualContour.h"
#include "volume/grids/CORVAExtMCGrid.h"

namespace {

using Tool = CKerbixBiteRimDlg;

constexpr float kPlaneHeight = 10.0f;

// An arch of radius r bulging towards +y, from (-r, 0) to (r, 0) at height z.
CObjPtCloud Arch(float r, float z, int points = 300, bool rightToLeft = false)
{
    CObjPtCloud curve;
    for (int i = 0; i < points; ++i) {
        double phi = std::numbers::pi * (1.0 - static_cast<double>(i) / (points - 1));
        if (rightToLeft)
            phi = std::numbers::pi - phi;
        const float p[3] = {r * static_cast<float>(std::cos(phi)), r * static_cast<float>(std::sin(phi)), z};
        curve.AddPoint(CORVAPt::At(p));
    }
    curve.ComputeBoundingBox();
    return curve;
}

CObjPtCloud Line(float x0, float x1, float y, int points)
{
    CObjPtCloud curve;
    for (int i = 0; i < points; ++i) {
        const float p[3] = {x0 + (x1 - x0) * static_cast<float>(i) / static_cast<float>(points - 1), y, 3.0f};
        curve.AddPoint(CORVAPt::At(p));
    }
    curve.ComputeBoundingBox();
    return curve;
}

std::vector<int> ControlIndices(const CObjPtCloud& curve)
{
    std::vector<int> indices;
    for (size_t i = 0; i < curve.m_vPoints.size(); ++i)
        if (curve.m_vPoints[i].tag >= 0)
            indices.push_back(static_cast<int>(i));
    return indices;
}

std::vector<int> Face(const CObjTriMesh& mesh, int t)
{
    const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
    return {tri.i0, tri.i1, tri.i2};
}

class BiteRimGeometryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plate = orvena::test::MakeSquareGrid(60, 120.0f);
        plate.ComputeBoundingBox();
        plate.GetMeshGrid(plate.GetAverageEdgeLength());
        tool = new Tool;
        tool->Create(Tool::Template);
    }
    void TearDown() override { tool->DestroyWindow(); }

    // The tool on the plate with the given curve, both ends' boxes as given.
    void Open(CObjPtCloud line, bool left = false, bool right = false, float distance = 0.0f)
    {
        curve = std::move(line);
        tool->GetWindow()->SetCheck(Tool::IdLeftDecrease, left ? 1 : 0);
        tool->GetWindow()->SetCheck(Tool::IdRightDecrease, right ? 1 : 0);
        tool->m_pBaseMesh = &plate;
        tool->m_pRimCurve = &curve;
        tool->m_fOcclusalPlanePoint[2] = kPlaneHeight;
        tool->m_fOcclusalDistance = distance;
        tool->m_fRimPlanePoint[2] = kPlaneHeight + distance;
        tool->FindBasePoint();
        ASSERT_EQ(tool->InitRim(), 0);
    }

    const CORVAPt& Outline(int i) const { return tool->m_RimOutline.m_vPoints[static_cast<size_t>(i)]; }
    const CORVAPt& Floor(int i) const { return tool->m_FloorOutline.m_vPoints[static_cast<size_t>(i)]; }

    orvena::test::ToolDocument td;
    CObjTriMesh plate;
    CObjPtCloud curve;
    Tool* tool = nullptr;
};

TEST_F(BiteRimGeometryTest, SectionSamplesRoundHalfAwayFromZeroAndKeepAtLeastThree)
{
    struct Case {
        float length;
        std::vector<int> samples;
    };
    const Case cases[] = {
        {10.0f, {0, 100, 199}},
        {10.4f, {0, 100, 199}},
        // 17 sections: a step of 12.5 samples, so 12.5 -> 13 and 37.5 -> 38.
        {60.0f, {0, 13, 25, 38, 50, 63, 75, 88, 100, 113, 125, 138, 150, 163, 175, 188, 199}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tool::GetSectionSamples(200, c.length), c.samples) << c.length;
}

TEST_F(BiteRimGeometryTest, InitRimPutsTwoHundredPointsIntoTheRimPlaneWithTheirControlPoints)
{
    Open(Arch(30.0f, 3.0f), false, false, 2.5f);
    ASSERT_EQ(curve.GetNumPoints(), 200);
    for (const CORVAPt& p : curve.m_vPoints) {
        EXPECT_FLOAT_EQ(p.z, 12.5f);
        EXPECT_EQ(p.nx, 0.0f);
        EXPECT_EQ(p.colour, 0xD0D0C0u);
    }
    // L = 94.2: n = 4 marks every 18.8 mm after point 1, and the last point.
    const std::vector<int> controls = ControlIndices(curve);
    ASSERT_EQ(controls.size(), 6u);
    EXPECT_EQ(controls.front(), 1);
    EXPECT_EQ(controls.back(), 199);
    EXPECT_EQ(tool->m_ControlPointEditor.m_ControlPoints.GetNumPoints(), 6);
    EXPECT_FLOAT_EQ(tool->m_fBasePoint[2], 0.0f);

    // The occlusal distance moves the curve along N; the tags stay.
    tool->m_fOcclusalDistance = -1.0f;
    tool->MoveCurveToRimPlane();
    EXPECT_FLOAT_EQ(tool->m_fRimPlanePoint[2], 9.0f);
    EXPECT_FLOAT_EQ(curve.m_vPoints[57].z, 9.0f);
    EXPECT_EQ(ControlIndices(curve), controls);
}

TEST_F(BiteRimGeometryTest, ShortCurvesGetTwoControlPointsAndNoLoweredEnds)
{
    // Under 20 mm: point 1 and the last point only, so no end can be lowered.
    Open(Line(-7.5f, 7.5f, 0.3f, 50), true, true);
    EXPECT_EQ(ControlIndices(curve), (std::vector<int>{1, 199}));
    EXPECT_FLOAT_EQ(tool->GetDecreaseLength(true), -1.0f);
    EXPECT_FLOAT_EQ(tool->m_fLeftDecreaseLength, -1.0f);
    EXPECT_FLOAT_EQ(tool->m_fRightDecreaseLength, -1.0f);
    for (const CORVAPt& p : tool->m_RimOutline.m_vPoints)
        EXPECT_FLOAT_EQ(p.z, kPlaneHeight);
}

TEST_F(BiteRimGeometryTest, OutlineRunsInnerSideEndCapOuterSideStartCap)
{
    Open(Arch(30.0f, 3.0f));
    tool->m_fLeftWidth = 8.0f;
    tool->m_fFrontWidth = 4.0f;
    tool->m_fRightWidth = 6.0f;
    ASSERT_EQ(tool->RebuildRim(), 0);
    ASSERT_EQ(tool->m_RimOutline.GetNumPoints(), 216);
    ASSERT_FALSE(tool->m_bReversed);
    // Inner side towards the chord: at the left end x = -30 + 4, at the right
    // end (sample 199, t = 1.99: width 5.98) 30 - 2.99; the outer side
    // outside the arch.
    EXPECT_NEAR(Outline(0).x, -26.0f, 1e-3f);
    EXPECT_NEAR(Outline(99).x, 27.01f, 0.01f);
    EXPECT_NEAR(Outline(108).x, 32.99f, 0.01f);
    EXPECT_NEAR(Outline(207).x, -34.0f, 1e-3f);
    // Near the middle about the front width (the sections at samples 96 and
    // 104 are 4.16 and 4.08 wide): 2.06 mm either side of the arch's top.
    EXPECT_NEAR(Outline(50).y, 27.94f, 0.03f);
    EXPECT_NEAR(Outline(157).y, 32.06f, 0.03f);
    // Caps: ninths of the way from one side's end to the other's.
    for (int k = 1; k <= 8; ++k) {
        const float f = static_cast<float>(k) / 9.0f;
        EXPECT_NEAR(Outline(99 + k).x, Outline(99).x + (Outline(108).x - Outline(99).x) * f, 1e-3f);
        EXPECT_NEAR(Outline(207 + k).y, Outline(207).y + (Outline(0).y - Outline(207).y) * f, 1e-3f);
    }
    for (const CORVAPt& p : tool->m_RimOutline.m_vPoints)
        EXPECT_FLOAT_EQ(p.z, kPlaneHeight);
    // Handles: the ends and the middle of Q.
    EXPECT_NEAR(tool->m_fLeftHandle[0], -30.0f, 1e-3f);
    EXPECT_NEAR(tool->m_fRightHandle[0], 30.0f, 1e-3f);
    EXPECT_NEAR(tool->m_fMiddleHandle[1], 30.0f, 0.05f);
}

TEST_F(BiteRimGeometryTest, PreviewFloorLiesTwoBelowTheSurfaceAndInTheBasePlaneWithoutOne)
{
    // The arch of radius 58 leaves the 120 mm plate with its outer side.
    Open(Arch(58.0f, 3.0f));
    int onPlate = 0, offPlate = 0;
    for (int i = 0; i < 216; ++i) {
        const bool over = std::fabs(Outline(i).x) < 59.9f && std::fabs(Outline(i).y) < 59.9f;
        EXPECT_FLOAT_EQ(Floor(i).z, over ? -2.0f : 0.0f) << i;
        EXPECT_FLOAT_EQ(Floor(i).x, Outline(i).x);
        (over ? onPlate : offPlate)++;
    }
    EXPECT_GT(onPlate, 0);
    EXPECT_GT(offPlate, 0);
    // The final floor is the base plane everywhere.
    tool->m_fNotchDistance = -10.0f;
    tool->BuildRimOutline(true);
    for (const CORVAPt& p : tool->m_FloorOutline.m_vPoints)
        EXPECT_FLOAT_EQ(p.z, 0.0f);
}

TEST_F(BiteRimGeometryTest, FinalFloorIsLevelOneBelowTheLowestTraySurfaceUnderTheRim)
{
    // The tray reaches 10 below the plate elsewhere (its lowest point); the
    // floor must not follow it down there.
    struct Case {
        const char* name;
        CObjPtCloud line;
        bool lowered;
        float floor;
    };
    const Case cases[] = {
        {"on the plate", Arch(30.0f, 3.0f), false, -1.0f},
        // The outer side leaves the plate: no surface there, the same level.
        {"over the plate's edge", Arch(58.0f, 3.0f), false, -1.0f},
        // The lowered ends reach 1.5 below the plate.
        {"lowered ends", Arch(30.0f, 3.0f), true, -2.5f},
        // No tray under the rim: the base plane.
        {"beside the plate", Line(-20.0f, 20.0f, 80.0f, 200), false, -10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.line, c.lowered, c.lowered);
        tool->m_fBasePoint[2] = -10.0f;
        tool->m_fNotchDistance = -10.0f;
        tool->BuildRimOutline(true);
        ASSERT_EQ(tool->m_FloorOutline.GetNumPoints(), 216);
        for (int i = 0; i < 216; ++i) {
            EXPECT_NEAR(Floor(i).z, c.floor, 1e-4f) << i;
            EXPECT_FLOAT_EQ(Floor(i).x, Outline(i).x) << i;
            EXPECT_FLOAT_EQ(Floor(i).y, Outline(i).y) << i;
        }
        tool->m_RimMesh.Clear();
        tool->BuildRimMesh(true);
        const orvena::test::MeshCheck solid = orvena::test::CheckMesh(tool->m_RimMesh);
        EXPECT_TRUE(solid.closed && solid.oriented && solid.edgeManifold) << solid.Describe();
    }
}

TEST_F(BiteRimGeometryTest, RimMeshFacesIndexForIndexOpenPreviewClosedFinalSolid)
{
    Open(Arch(30.0f, 3.0f));
    const CObjTriMesh& mesh = tool->m_RimMesh;
    ASSERT_EQ(mesh.GetNumPoints(), 432);
    // Band of 98 + 98 points (194 triangles), fans of 10 and 10, walls 432.
    ASSERT_EQ(mesh.GetNumTriangles(), 194 + 20 + 432);
    EXPECT_EQ(Face(mesh, 194), (std::vector<int>{206, 207, 208}));
    EXPECT_EQ(Face(mesh, 202), (std::vector<int>{206, 215, 0}));
    EXPECT_EQ(Face(mesh, 203), (std::vector<int>{206, 0, 1}));
    EXPECT_EQ(Face(mesh, 204), (std::vector<int>{98, 99, 100}));
    EXPECT_EQ(Face(mesh, 213), (std::vector<int>{98, 108, 109}));
    EXPECT_EQ(Face(mesh, 214), (std::vector<int>{1, 0, 216}));
    EXPECT_EQ(Face(mesh, 215), (std::vector<int>{1, 216, 217}));
    EXPECT_EQ(Face(mesh, 644), (std::vector<int>{0, 215, 431}));
    EXPECT_EQ(Face(mesh, 645), (std::vector<int>{0, 431, 216}));
    for (int t = 0; t < 194; ++t)
        for (int v : Face(mesh, t))
            EXPECT_TRUE((v >= 1 && v <= 98) || (v >= 109 && v <= 206)) << t;
    // The top faces +N.
    for (int t = 0; t < 214; ++t)
        EXPECT_GT(mesh.m_vTriangles[static_cast<size_t>(t)].nz, 0.0f) << t;
    const orvena::test::MeshCheck preview = orvena::test::CheckMesh(mesh);
    EXPECT_TRUE(preview.oriented) << preview.Describe();
    EXPECT_EQ(preview.boundaryEdges, 216);

    tool->m_fNotchDistance = -10.0f;
    tool->m_RimMesh.Clear();
    tool->BuildRimOutline(true);
    tool->BuildRimMesh(true);
    ASSERT_EQ(mesh.GetNumTriangles(), 646 + 214);
    EXPECT_EQ(Face(mesh, 646), (std::vector<int>{218, 217, 422}));
    EXPECT_EQ(Face(mesh, 647), (std::vector<int>{218, 422, 421}));
    EXPECT_EQ(Face(mesh, 840), (std::vector<int>{423, 422, 424}));
    EXPECT_EQ(Face(mesh, 848), (std::vector<int>{431, 422, 216}));
    EXPECT_EQ(Face(mesh, 849), (std::vector<int>{216, 422, 217}));
    EXPECT_EQ(Face(mesh, 850), (std::vector<int>{315, 314, 316}));
    const orvena::test::MeshCheck solid = orvena::test::CheckMesh(mesh);
    EXPECT_TRUE(solid.closed && solid.oriented && solid.edgeManifold) << solid.Describe();
    EXPECT_LT(mesh.m_vTriangles[646].nz, 0.0f);
}

TEST_F(BiteRimGeometryTest, CurveDrawnRightToLeftKeepsLeftValuesAtTheLeftEnd)
{
    Open(Arch(30.0f, 3.0f, 300, true), true, false);
    tool->m_fLeftWidth = 8.0f;
    tool->m_fRightWidth = 6.0f;
    tool->RebuildRim();
    EXPECT_TRUE(tool->m_bReversed);
    EXPECT_FALSE(tool->IsCurveInOrder(curve));
    EXPECT_NEAR(tool->m_fLeftHandle[0], -30.0f, 1e-3f);
    EXPECT_NEAR(tool->m_fRightHandle[0], 30.0f, 1e-3f);
    EXPECT_NEAR(Outline(0).x, -26.0f, 1e-3f);
    EXPECT_NEAR(Outline(99).x, 27.01f, 0.01f);
    // The left end is lowered; it is the curve's end, measured from there.
    EXPECT_GT(tool->m_fLeftDecreaseLength, 0.0f);
    EXPECT_FLOAT_EQ(tool->m_fLeftDecreaseLength, tool->GetDecreaseLength(false));
    EXPECT_LT(Outline(210).z, 0.0f);
    EXPECT_FLOAT_EQ(Outline(104).z, kPlaneHeight);

    // A straight curve has its middle on the chord: equal distances reverse,
    // whichever way it was drawn.
    EXPECT_FALSE(tool->IsCurveInOrder(Line(-20.0f, 20.0f, 0.0f, 200)));
    EXPECT_FALSE(tool->IsCurveInOrder(Line(20.0f, -20.0f, 0.0f, 200)));
}

TEST_F(BiteRimGeometryTest, LoweredEndsReachTheirDepthBelowTheSurface)
{
    Open(Arch(30.0f, 3.0f), true, true);
    // The cap reaches 1.5 below the plate: lowered by 11.5 from the top.
    const float left = tool->m_fLeftDecreaseLength;
    ASSERT_GT(left, 3.0f);
    for (int k = 208; k <= 215; ++k)
        EXPECT_NEAR(Outline(k).z, -1.5f, 1e-4f) << k;
    for (int k = 100; k <= 107; ++k)
        EXPECT_NEAR(Outline(k).z, -1.5f, 1e-4f) << k;
    EXPECT_NEAR(Outline(0).z, -1.5f, 1e-4f);
    EXPECT_NEAR(tool->m_fLeftLowered[2], -1.5f, 1e-4f);
    EXPECT_NEAR(tool->m_fRightLowered[2], -1.5f, 1e-4f);
    // The inner side rises linearly with its arc length and is level beyond
    // the decrease length.
    EXPECT_FLOAT_EQ(Outline(50).z, kPlaneHeight);
    EXPECT_GT(Outline(3).z, Outline(2).z);

    // The decrease length runs from the end to just past the second control
    // point from there.
    const std::vector<int> controls = ControlIndices(curve);
    float s = 0.0f;
    for (int k = 0; k <= controls[1]; ++k)
        s += std::hypot(curve.m_vPoints[static_cast<size_t>(k + 1)].x - curve.m_vPoints[static_cast<size_t>(k)].x,
                        curve.m_vPoints[static_cast<size_t>(k + 1)].y - curve.m_vPoints[static_cast<size_t>(k)].y);
    EXPECT_NEAR(left, s, 1e-3f);

    // Depth -5: the cap stops 5 above the plate.
    tool->m_fLeftDecreaseDepth = -5.0f;
    tool->RebuildRim();
    EXPECT_NEAR(Outline(212).z, 5.0f, 1e-4f);
    // A second control point closer than 3 mm to the end: no lowering.
    for (CORVAPt& p : curve.m_vPoints)
        p.tag = -1;
    curve.m_vPoints[1].tag = curve.m_vPoints[4].tag = curve.m_vPoints[100].tag = curve.m_vPoints[199].tag = 0;
    tool->RebuildRim();
    EXPECT_FLOAT_EQ(tool->m_fLeftDecreaseLength, -1.0f);
    EXPECT_FLOAT_EQ(Outline(212).z, kPlaneHeight);
    EXPECT_GT(tool->m_fRightDecreaseLength, 3.0f);
}

TEST_F(BiteRimGeometryTest, NotchStationsFromTheMiddleOutwards)
{
    Open(Line(-50.0f, 50.0f, 0.0f, 200));
    ASSERT_NEAR(tool->m_fCurveLength, 100.0f, 1e-3f);
    struct Case {
        float distance, left, right;
        std::vector<int> samples;
    };
    const Case cases[] = {
        {10.0f, -1.0f, -1.0f, {100, 120, 140, 160, 180, 80, 60, 40, 20}},
        // Lowered ends move the limits by their lengths in samples.
        {10.0f, 20.0f, 24.0f, {100, 120, 140, 80, 60}},
        // Long decreases: the middle notch stays.
        {10.0f, 60.0f, 60.0f, {100}},
        // Below one sample step only the middle notch.
        {0.4f, -1.0f, -1.0f, {100}},
        {0.0f, -1.0f, -1.0f, {}},
        {-10.0f, -1.0f, -1.0f, {}},
    };
    for (const Case& c : cases) {
        tool->m_fNotchDistance = c.distance;
        tool->m_fLeftDecreaseLength = c.left;
        tool->m_fRightDecreaseLength = c.right;
        EXPECT_EQ(tool->GetNotchSamples(), c.samples) << c.distance << " " << c.left;
    }
}

TEST_F(BiteRimGeometryTest, NotchRecordsSitAQuarterWidthInsideAndExitThroughTheOuterSide)
{
    Open(Arch(30.0f, 3.0f));
    tool->m_fNotchDistance = 10.0f;
    tool->BuildRimOutline(true);
    ASSERT_EQ(tool->m_NotchList.GetNumPoints(), static_cast<int>(tool->GetNotchSamples().size()));
    const CORVAPt& middle = tool->m_NotchList.m_vPoints[0];
    // Front width 5 at sample 100: the centre 1.25 inside the arch's top; the
    // exit on the outer side, which the sections at 96 and 104 (width 5.2)
    // hold 2.6 outside it.
    EXPECT_NEAR(middle.y, 30.0f - 1.25f, 0.01f);
    EXPECT_NEAR(middle.ny, 32.6f, 0.05f);
    EXPECT_NEAR(middle.nz, kPlaneHeight, 1e-3f);
    EXPECT_EQ(middle.colour, 0xD0D0C0u);
}

TEST_F(BiteRimGeometryTest, CuttersAreClosedAndShapedAsGiven)
{
    const float centre[3] = {1.0f, 2.0f, 3.0f};
    const float exitPoint[3] = {1.0f, 6.0f, 3.0f};
    CObjTriMesh cone;
    tool->BuildConeNotchTool(centre, exitPoint, cone);
    ASSERT_EQ(cone.GetNumPoints(), 530);
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(cone);
    EXPECT_TRUE(check.closed && check.oriented) << check.Describe();
    // Tip at the centre, the far ring of radius 1 + 0.07846 l at 1 + 0.99692 l,
    // l the distance h to the exit point and the overshoot past it.
    EXPECT_NEAR(cone.m_vPoints[0].y, 2.0f, 1e-5f);
    const CORVAPt& far = cone.m_vPoints[481];
    const float l = 4.0f + Tool::NotchOvershoot;
    EXPECT_NEAR(far.y - 2.0f, 1.0f + 0.99692f * l, 1e-3f);
    EXPECT_NEAR(std::hypot(far.x - 1.0f, far.z - 3.0f), 1.0f + 0.07846f * l, 1e-3f);
    float volume = 0.0f;
    for (const CORVAMeshTri& t : cone.m_vTriangles) {
        const float* a = &cone.m_vPoints[static_cast<size_t>(t.i0)].x;
        const float* b = &cone.m_vPoints[static_cast<size_t>(t.i1)].x;
        const float* c = &cone.m_vPoints[static_cast<size_t>(t.i2)].x;
        volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                   a[2] * (b[0] * c[1] - b[1] * c[0])) /
                  6.0f;
    }
    EXPECT_GT(volume, 0.0f);

    const std::vector<CORVAPt> circle = Tool::MakeCircle();
    CObjTriMesh post;
    tool->BuildNotchPost(exitPoint, circle, post);
    EXPECT_EQ(post.GetNumPoints(), 98);
    const orvena::test::MeshCheck postCheck = orvena::test::CheckMesh(post);
    EXPECT_TRUE(postCheck.closed && postCheck.oriented) << postCheck.Describe();
    EXPECT_NEAR(post.m_vPoints[97].z, 3.0f - 3.5f, 1e-4f);

    // The crossbar along the wall: min(8, 0.75 x distance) long.
    for (const auto& [distance, length] : {std::pair{20.0f, 8.0f}, std::pair{4.0f, 3.0f}}) {
        tool->m_fNotchDistance = distance;
        CObjTriMesh bar;
        tool->BuildNotchCrossbar(centre, exitPoint, circle, bar);
        float lo = 1e9f, hi = -1e9f;
        for (const CORVAPt& p : bar.m_vPoints) {
            lo = std::min(lo, p.x);
            hi = std::max(hi, p.x);
            EXPECT_NEAR(p.z, 3.0f - 3.5f, 1.0f + 1e-4f);
        }
        EXPECT_NEAR(hi - lo, length, 1e-4f) << distance;
        EXPECT_NEAR((hi + lo) / 2.0f, 1.0f, 1e-4f);
        const orvena::test::MeshCheck barCheck = orvena::test::CheckMesh(bar);
        EXPECT_TRUE(barCheck.closed && barCheck.oriented) << barCheck.Describe();
    }
}

}   // namespace

namespace {

// The final solid of the arch with notches every 10 mm.
class BiteRimNotchTest : public BiteRimGeometryTest {
protected:
    void BuildFinal(int type)
    {
        Open(Arch(30.0f, 3.0f));
        CToolWindow* window = tool->GetWindow();
        window->AddItem(Tool::IdNotchType, "Cone", 0);
        window->AddItem(Tool::IdNotchType, "T-Shaped", 1);
        window->AddItem(Tool::IdNotchType, "Other", 2);
        window->SetCurrentItem(Tool::IdNotchType, type);
        tool->m_fNotchDistance = 10.0f;
        tool->m_RimMesh.Clear();
        tool->BuildRimOutline(true);
        tool->BuildRimMesh(true);
        solid = tool->m_RimMesh;
    }

    // The lowest rim vertex within `radius` of the point across N.
    float LowestNear(const float* p, float radius) const
    {
        float lowest = 1e9f;
        for (const CORVAPt& v : tool->m_RimMesh.m_vPoints)
            if (std::hypot(v.x - p[0], v.y - p[1]) < radius)
                lowest = std::min(lowest, v.z);
        return lowest;
    }

    CObjTriMesh solid;
};

TEST_F(BiteRimNotchTest, ConeNotchesCutGroovesOneDeepAndTheMonitorLogsOnlyItsLines)
{
    BuildFinal(Tool::NotchCone);
    const int notches = tool->m_NotchList.GetNumPoints();
    ASSERT_EQ(notches, 9);
    td.CaptureLog();
    CORVAMonitor* monitor = GetMonitor();
    monitor->m_bLogging = false;
    const int cut = tool->CutNotches();
    const bool loggingAfter = monitor->m_bLogging;
    // The other tests of the program log.
    monitor->m_bLogging = true;
    ASSERT_EQ(cut, 0);
    EXPECT_FALSE(loggingAfter);
    const std::string log = td.LogText();
    EXPECT_NE(log.find("\n\n***Adding 1/9\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\n\n***Adding 8/9\n"), std::string::npos);
    // Between them only the Boolean operations' own forced lines.
    const size_t start = log.find("Start Minus...\n");
    ASSERT_NE(start, std::string::npos) << log;
    EXPECT_GT(start, log.find("***Adding 8/9"));
    const std::string tail = log.substr(start);
    EXPECT_EQ(tail.rfind("Start Minus...\nBoolIt ", 0), 0u) << tail;
    EXPECT_TRUE(tail.ends_with("\n...End Minus...\n")) << tail;
    EXPECT_EQ(std::count(tail.begin(), tail.end(), '\n'), 3);

    const orvena::test::MeshCheck check = orvena::test::CheckMesh(tool->m_RimMesh);
    EXPECT_TRUE(check.closed && check.oriented) << check.Describe();
    // The groove's round bottom starts at the notch centre and lies 1 below
    // the top 1 mm on towards the exit.
    for (const CORVAPt& notch : tool->m_NotchList.m_vPoints) {
        float d[3] = {notch.nx - notch.x, notch.ny - notch.y, 0.0f};
        const float length = std::hypot(d[0], d[1]);
        const float bottom[3] = {notch.x + d[0] / length, notch.y + d[1] / length, 0.0f};
        EXPECT_NEAR(LowestNear(bottom, 0.3f), kPlaneHeight - 1.0f, 0.05f);
        EXPECT_GT(LowestNear(&notch.x, 0.1f), kPlaneHeight - 0.5f);
    }
}

TEST_F(BiteRimNotchTest, TNotchesReachDownTheOuterWallAndOtherTypesCutNothing)
{
    BuildFinal(Tool::NotchT);
    const CORVAPt& middle = tool->m_NotchList.m_vPoints[0];
    CObjTriMesh cutter;
    ASSERT_EQ(tool->BuildTNotchTool(&middle.x, &middle.nx, cutter), 0);
    float lowest = 1e9f, highest = -1e9f;
    for (const CORVAPt& v : cutter.m_vPoints) {
        lowest = std::min(lowest, v.z);
        highest = std::max(highest, v.z);
    }
    // The crossbar (radius 1) 3.5 below the top edge, the stem 1 above it.
    EXPECT_NEAR(lowest, kPlaneHeight - 4.5f, 0.15f);
    EXPECT_NEAR(highest, kPlaneHeight + 1.0f, 0.15f);
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(cutter);
    EXPECT_TRUE(check.closed && check.oriented) << check.Describe();

    tool->m_NotchList.m_vPoints.resize(1);
    ASSERT_EQ(tool->CutNotches(), 0);
    const orvena::test::MeshCheck cut = orvena::test::CheckMesh(tool->m_RimMesh);
    EXPECT_TRUE(cut.closed && cut.oriented) << cut.Describe();
    EXPECT_NE(tool->m_RimMesh.GetNumPoints(), solid.GetNumPoints());

    tool->m_RimMesh = solid;
    tool->GetWindow()->SetCurrentItem(Tool::IdNotchType, 2);
    ASSERT_EQ(tool->CutNotches(), 0);
    EXPECT_EQ(tool->m_RimMesh.GetNumPoints(), solid.GetNumPoints());
    EXPECT_EQ(tool->m_RimMesh.GetNumTriangles(), solid.GetNumTriangles());
}

// A curve that jogs 1 mm outwards over 0.6 mm at the front, as a curve drawn
// up a steep front and seen along the occlusal normal doubles back: the chord
// between a notch's neighbouring samples there runs askew to the rim (by 37
// degrees here). The notch still runs across the rim's sides, and the
// finished solid keeps no sliver of wall beside its groove (0.36 mm when the
// groove followed the chord).
TEST_F(BiteRimGeometryTest, NotchWhereTheCurveJogsRunsAcrossTheSidesAndLeavesNoThinWall)
{
    constexpr double r = 30.0, jog = 1.0, kAlong = 0.6;
    // The jog starts at the angle phi0 (the arch runs from phi = pi to 0),
    // so that the curve's middle lies halfway along it.
    const double phi0 = (r * std::numbers::pi + kAlong * jog) / (2.0 * r + jog);
    CObjPtCloud jogged;
    const auto add = [&jogged](double x, double y) {
        const float p[3] = {static_cast<float>(x), static_cast<float>(y), 3.0f};
        jogged.AddPoint(CORVAPt::At(p));
    };
    for (int i = 0; i <= 150; ++i) {
        const double phi = std::numbers::pi - (std::numbers::pi - phi0) * i / 150.0;
        add(r * std::cos(phi), r * std::sin(phi));
    }
    // The jog: 1 outwards and 0.6 along the arch's tangent (towards -phi).
    const double tx = std::sin(phi0), ty = -std::cos(phi0);
    for (int k = 1; k <= 4; ++k) {
        const double s = jog * k / 4.0;
        add((r + s) * std::cos(phi0) + kAlong * s * tx, (r + s) * std::sin(phi0) + kAlong * s * ty);
    }
    const double phi1 = phi0 - kAlong * jog / (r + jog);
    for (int i = 1; i <= 150; ++i) {
        const double phi = phi1 * (1.0 - i / 150.0);
        add((r + jog) * std::cos(phi), (r + jog) * std::sin(phi));
    }
    jogged.ComputeBoundingBox();
    Open(jogged);
    tool->m_fNotchDistance = 10.0f;
    tool->BuildRimOutline(true);
    ASSERT_GT(tool->m_NotchList.GetNumPoints(), 0);

    // The fixture's point: the middle notch's neighbouring samples lie on the
    // jog, turned more than 30 degrees from the rim's run over 20 samples.
    const std::vector<CORVAPt>& q = tool->m_WorkCurve.m_vPoints;
    const auto direction = [&q](int a, int b) {
        const float dx = q[static_cast<size_t>(b)].x - q[static_cast<size_t>(a)].x;
        const float dy = q[static_cast<size_t>(b)].y - q[static_cast<size_t>(a)].y;
        const float l = std::hypot(dx, dy);
        return std::array<float, 2>{dx / l, dy / l};
    };
    const std::array<float, 2> chord = direction(99, 101), run = direction(90, 110);
    ASSERT_LT(chord[0] * run[0] + chord[1] * run[1], std::cos(30.0f * std::numbers::pi_v<float> / 180.0f));

    // Every groove runs about square across the rim (within 15 degrees; the
    // sides bend a little over the jog).
    for (const CORVAPt& notch : tool->m_NotchList.m_vPoints) {
        const float dx = notch.nx - notch.x, dy = notch.ny - notch.y;
        // The arch's outward direction at the notch is its radius.
        const float rx = notch.x, ry = notch.y;
        const float cosine = (dx * rx + dy * ry) / (std::hypot(dx, dy) * std::hypot(rx, ry));
        EXPECT_GT(cosine, std::cos(15.0f * std::numbers::pi_v<float> / 180.0f)) << notch.x << " " << notch.y;
    }

    CObjTriMesh element;
    ASSERT_EQ(tool->BuildRimSolid(element), 0);
    const orvena::test::ThicknessFigures thickness = orvena::test::ThinnestPiece(element);
    EXPECT_EQ(thickness.thin, 0) << thickness.Describe();
}

// The notched rim of an order on a steep lower dentate jaw, before its
// finishing: a square notch meets the outer wall at a corner of three
// nearly square faces. The marching cubes' clean-up of needles and caps
// folded the surface there, and the smoothing left a vertex with 0.027 mm
// of material. The finished solid is closed, its material nowhere thinner
// than a tray may be, with no fold, crossing or degenerate triangle, and it
// keeps the rim's volume.
TEST(BiteRimFinishing, ASquareNotchAtTheOuterWallLeavesNoThinMaterial)
{
    CObjTriMesh notched =
        orvena::test::ReadObjFixture(std::string(ORVENA_TRAY_FIXTURES) + "/bite-rim-square-notch-at-outer-wall.obj");
    ASSERT_EQ(notched.GetNumTriangles(), 5948);
    notched.ComputeBoundingBox();
    notched.UpdateNormals();
    CObjTriMesh solid;
    ASSERT_EQ(CKerbixBiteRimDlg::FinishRimSolid(notched, solid), 0);
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(solid);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.vertexManifold && check.oriented) << check.Describe();
    const orvena::test::ThicknessFigures thickness = orvena::test::ThinnestPiece(solid);
    EXPECT_EQ(thickness.thin, 0) << thickness.Describe();
    const TrayFlaws flaws = InspectTray(solid, 0);
    for (const TrayFlawKind kind : flaws.Kinds())
        ADD_FAILURE() << "flaw of kind " << static_cast<int>(kind) << ": " << flaws.Get(kind).count;
    EXPECT_FALSE(flaws.failed);
    EXPECT_NEAR(orvena::test::SignedVolume(solid), orvena::test::SignedVolume(notched),
                0.005 * orvena::test::SignedVolume(notched));
}

// The same notched rim remeshed by marching cubes with their clean-up of
// needles and caps at the finishing's cell: the marching cubes alone leave
// no fold and no crossing there, and the clean-up, whose collapses used to
// fold 435 edges where the notch meets the wall, adds none, nor degenerate
// triangles; the result is closed and keeps the volume.
TEST(BiteRimFinishing, MarchingCubesCleanUpAddsNoFoldCrossingOrDegenerateTriangle)
{
    CObjTriMesh notched =
        orvena::test::ReadObjFixture(std::string(ORVENA_TRAY_FIXTURES) + "/bite-rim-square-notch-at-outer-wall.obj");
    constexpr float Cell = 0.1187f;
    CObjTriMesh raw;
    {
        CORVAExtMCGrid grid;
        grid.ScanConvertObject(&notched, Cell);
        ASSERT_EQ(grid.MeshMarchingCubes(raw), 0);
    }
    CObjTriMesh cleaned;
    ASSERT_EQ(CORVADualContour().RemeshClosedMeshMC(notched, Cell, cleaned), 0);
    EXPECT_LT(cleaned.GetNumTriangles(), raw.GetNumTriangles());
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(cleaned);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.vertexManifold && check.oriented) << check.Describe();
    const TrayFlaws before = InspectTray(raw, 0);
    const TrayFlaws after = InspectTray(cleaned, 0);
    for (const TrayFlawKind kind : {TrayFlawKind::Folds, TrayFlawKind::Crossings, TrayFlawKind::Degenerate})
        EXPECT_LE(after.Get(kind).count, before.Get(kind).count) << "flaw of kind " << static_cast<int>(kind);
    EXPECT_NEAR(orvena::test::SignedVolume(cleaned), orvena::test::SignedVolume(notched),
                0.005 * orvena::test::SignedVolume(notched));
}

}   // namespace
