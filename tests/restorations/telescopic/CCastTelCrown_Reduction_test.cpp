#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/telescopic/CCastTelCrown.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

// A closed circle of the radius at height z about the z axis.
CObjPtCloud Circle(float radius, float z, int points = 90)
{
    CObjPtCloud line;
    for (int i = 0; i < points; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(points);
        CORVAPt p;
        p.x = radius * std::cos(a);
        p.y = radius * std::sin(a);
        p.z = z;
        line.AddPoint(p);
    }
    line.ComputeBoundingBox();
    return line;
}

float LowestZ(const CObjTriMesh& mesh)
{
    float b[6];
    mesh.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    return b[4];
}

float PlanarRadius(const CORVAPt& p) { return std::sqrt(p.x * p.x + p.y * p.y); }

struct AreaCase {
    const char* name;
    bool dome;
    // Whether the area is the part inside the curve (else the rest).
    bool enclosed;
};

class ReductionAreaTest : public ::testing::TestWithParam<AreaCase> {};

// On a dome the part inside a circle near the top lies higher and is the
// area; on a flat sheet both parts start at the same height and the rest
// is taken.
TEST_P(ReductionAreaTest, TakesThePartWhoseLowestPointLiesHigher)
{
    const AreaCase& c = GetParam();
    CObjTriMesh region = c.dome ? orvena::test::MakeHemisphere(40, 64, 3.0f) : orvena::test::MakeSquareGrid(40, 8.0f);
    region.ComputeBoundingBox();
    const float curveRadius = 1.5f;
    const float curveZ = c.dome ? std::sqrt(9.0f - curveRadius * curveRadius) : 0.0f;
    CObjPtCloud curve = Circle(curveRadius, curveZ);
    const int regionTriangles = region.GetNumTriangles();

    CCastTelCrown construction;
    CObjTriMesh area;
    CObjTriMesh display;
    ASSERT_EQ(construction.DefineReductionArea(region, curve, area, display), 0);

    ASSERT_GT(area.GetNumTriangles(), 0);
    EXPECT_LT(area.GetNumTriangles(), regionTriangles);
    int inside = 0;
    int outside = 0;
    for (const CORVAPt& p : area.m_vPoints) {
        inside += PlanarRadius(p) < curveRadius - 0.05f ? 1 : 0;
        outside += PlanarRadius(p) > curveRadius + 0.05f ? 1 : 0;
    }
    if (c.enclosed) {
        EXPECT_GT(LowestZ(area), curveZ - 0.05f);
        EXPECT_EQ(outside, 0) << "only the enclosed part";
        EXPECT_GT(inside, 0);
    } else {
        EXPECT_EQ(inside, 0) << "nothing of the enclosed part";
        EXPECT_GT(outside, 0);
    }
    // The curve now runs on the region.
    ASSERT_GT(curve.GetNumPoints(), 3);
    for (const CORVAPt& p : curve.m_vPoints) {
        const float onSurface = c.dome ? std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z) - 3.0f : p.z;
        EXPECT_NEAR(onSurface, 0.0f, 0.02f);
    }
    // The display copy is the area standing 0.01 proud along its normals.
    ASSERT_EQ(display.GetNumPoints(), area.GetNumPoints());
    ASSERT_EQ(display.GetNumTriangles(), area.GetNumTriangles());
    for (size_t i = 0; i < area.m_vPoints.size(); ++i) {
        const CORVAPt& a = area.m_vPoints[i];
        const CORVAPt& d = display.m_vPoints[i];
        EXPECT_NEAR(d.x - a.x, 0.01f * a.nx, 1e-5f);
        EXPECT_NEAR(d.y - a.y, 0.01f * a.ny, 1e-5f);
        EXPECT_NEAR(d.z - a.z, 0.01f * a.nz, 1e-5f);
        EXPECT_EQ(d.tag, a.tag);
    }
}

INSTANTIATE_TEST_SUITE_P(Regions, ReductionAreaTest,
                         ::testing::Values(AreaCase{"DomeCap", true, true}, AreaCase{"FlatTie", false, false}),
                         [](const ::testing::TestParamInfo<AreaCase>& info) { return std::string(info.param.name); });

// A curve beside the region encloses nothing of it: no area, and the
// caller's curve, area and display copy stay as they were.
TEST(ReductionArea, CurveBesideTheRegionFailsAndChangesNothing)
{
    CObjTriMesh region = orvena::test::MakeSquareGrid(20, 4.0f);
    region.ComputeBoundingBox();
    CObjPtCloud curve = Circle(1.0f, 0.0f);
    for (CORVAPt& p : curve.m_vPoints)
        p.x += 50.0f;
    curve.ComputeBoundingBox();
    const CObjPtCloud before = curve;
    CCastTelCrown construction;
    CObjTriMesh area = orvena::test::MakeTetrahedron();
    CObjTriMesh display = orvena::test::MakeTetrahedron();
    EXPECT_EQ(construction.DefineReductionArea(region, curve, area, display), -1);
    EXPECT_EQ(area.GetNumTriangles(), 4);
    EXPECT_EQ(display.GetNumTriangles(), 4);
    ASSERT_EQ(curve.GetNumPoints(), before.GetNumPoints());
    for (size_t i = 0; i < curve.m_vPoints.size(); ++i)
        EXPECT_EQ(curve.m_vPoints[i].x, before.m_vPoints[i].x);
}

// Every call moves the minimum wall surface 0.008 inward along the vertex
// normals, so the wizard's single call leaves it 0.008 inside.
TEST(ShrinkAndClose, MovesTheMinimumWallInwardPerCall)
{
    CObjTriMesh minWall = orvena::test::MakeHemisphere(20, 32, 4.0f);
    const CObjTriMesh original = minWall;
    const CObjTriMesh inner = orvena::test::MakeHemisphere(20, 32, 3.0f);
    CCastTelCrown construction;
    for (int call = 1; call <= 2; ++call) {
        CObjTriMesh gap;
        EXPECT_EQ(construction.ShrinkAndClose(minWall, inner, gap), 0);
        for (size_t i = 0; i < minWall.m_vPoints.size(); ++i) {
            const CORVAPt& o = original.m_vPoints[i];
            const CORVAPt& p = minWall.m_vPoints[i];
            const float moved = (p.x - o.x) * o.nx + (p.y - o.y) * o.ny + (p.z - o.z) * o.nz;
            ASSERT_NEAR(moved, -0.008f * static_cast<float>(call), 1e-5f) << "vertex " << i << " call " << call;
        }
    }
}

// The decided failures of the reductions: without "MinWallThickness" or
// "InnerCrown" in the document, or with an empty area, they return -1 and
// leave the reduced crown as it was.
struct MissingCase {
    const char* name;
    bool minWall;
    bool innerCrown;
    bool emptyArea;
};

class ReductionRefusalTest : public ::testing::TestWithParam<MissingCase> {};

TEST_P(ReductionRefusalTest, ReturnsMinusOneAndChangesNothing)
{
    const MissingCase& c = GetParam();
    orvena::test::ToolDocument td;
    if (c.minWall) {
        auto wall = std::make_unique<CObjTriMesh>(orvena::test::MakeHemisphere(20, 32, 3.5f));
        wall->SetName("MinWallThickness");
        td.doc.AddObject(nullptr, wall.release(), 0);
    }
    if (c.innerCrown) {
        auto inner = std::make_unique<CObjTriMesh>(orvena::test::MakeHemisphere(20, 32, 3.0f));
        inner->SetName("InnerCrown");
        td.doc.AddObject(nullptr, inner.release(), 0);
    }
    CObjTriMesh region = orvena::test::MakeHemisphere(20, 32, 4.0f);
    CObjTriMesh area = c.emptyArea ? CObjTriMesh() : orvena::test::MakeHemisphere(20, 32, 4.0f);
    CObjTriMesh reduced = orvena::test::MakeTetrahedron();
    const int before = reduced.GetNumTriangles();
    CCastTelCrown construction;
    EXPECT_EQ(construction.ReduceByDepth(region, reduced, area, -1.0f), -1);
    EXPECT_EQ(reduced.GetNumTriangles(), before);
    if (!c.emptyArea) {
        EXPECT_EQ(construction.ReduceByDirections(region, reduced, 0.3f, 0.2f, 0.2f, 0.2f, 0.2f), -1);
        EXPECT_EQ(reduced.GetNumTriangles(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReductionRefusalTest,
    ::testing::Values(MissingCase{"NoMinimumWall", false, true, false}, MissingCase{"NoInnerCrown", true, false, false},
                      MissingCase{"NeitherSurface", false, false, false}, MissingCase{"EmptyArea", true, true, true}),
    [](const ::testing::TestParamInfo<MissingCase>& info) { return std::string(info.param.name); });

// The document command without its objects shows its message and leaves
// the document and its undo step alone.
TEST(GenerateAnatomicReduction, MissingObjectsShowTheMessageAndChangeNothing)
{
    orvena::test::ToolDocument td;
    auto crown = std::make_unique<CObjTriMesh>(orvena::test::MakeHemisphere(20, 32, 4.0f));
    crown->SetName("RedCrown");
    td.doc.AddObject(nullptr, crown.release(), 0);
    const int count = td.doc.GetObjects().GetCount();
    td.services.ui.ExpectMessage("Error defining reduction area!");
    CCastTelCrown construction;
    construction.GenerateAnatomicReduction();
    EXPECT_TRUE(td.services.ui.Done());
    EXPECT_EQ(td.doc.GetObjects().GetCount(), count);
    EXPECT_TRUE(td.doc.m_Undo.IsEmpty());
    EXPECT_EQ(td.views.Main().cursorMode, 0);
}

}   // namespace
