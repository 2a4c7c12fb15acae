#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "restorations/telescopic/CCastTelCrown.h"
#include "support/MeshShapes.h"
#include "support/SolidChecks.h"
#include "support/TelescopicAnatomic.h"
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
    if (c.minWall)
        orvena::test::telescopic::AddNamedCopy(td.doc, orvena::test::MakeHemisphere(20, 32, 3.5f), "MinWallThickness");
    if (c.innerCrown)
        orvena::test::telescopic::AddNamedCopy(td.doc, orvena::test::MakeHemisphere(20, 32, 3.0f), "InnerCrown");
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
    orvena::test::telescopic::AddNamedCopy(td.doc, orvena::test::MakeHemisphere(20, 32, 4.0f), "RedCrown");
    const int count = td.doc.GetObjects().GetCount();
    td.services.ui.ExpectMessage("Error defining reduction area!");
    CCastTelCrown construction;
    construction.GenerateAnatomicReduction();
    EXPECT_TRUE(td.services.ui.Done());
    EXPECT_EQ(td.doc.GetObjects().GetCount(), count);
    EXPECT_TRUE(td.doc.m_Undo.IsEmpty());
    EXPECT_EQ(td.views.Main().cursorMode, 0);
}

// ---- reductions of the anatomic crown of the stump ----

namespace tel = orvena::test::telescopic;

// The room above the minimum wall along the inverted normal less the 0.02
// that the reduction keeps clear, at least 0; -1 when the ray misses it.
float Room(CObjTriMesh& wall, const CORVAPt& p)
{
    const float down[3] = {-p.nx, -p.ny, -p.nz};
    const float start[3] = {p.x, p.y, p.z};
    const float t = tel::RayDistance(wall, start, down);
    return t < 0.0f ? -1.0f : std::max(0.0f, t - 0.02f);
}

// Distance from the point to the nearest triangle of the mesh (up to 1).
float SurfaceDistance(CObjTriMesh& mesh, const CORVAPt& p)
{
    mesh.ComputeBoundingBox();
    const CORVAMeshGrid* grid = mesh.GetMeshGrid(mesh.GetAverageEdgeLength());
    const float at[3] = {p.x, p.y, p.z};
    float u = 0.0f, v = 0.0f, distance = 1.0f;
    int location = 0;
    return grid->FindNearestTriangle(at, 1.0f, u, v, distance, location, false) ? distance : 1.0f;
}

float NearestTo(const CORVAPt& p, const std::vector<CORVAPt>& points)
{
    float best = 1e30f;
    for (const CORVAPt& q : points) {
        const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
        best = std::min(best, dx * dx + dy * dy + dz * dz);
    }
    return std::sqrt(best);
}

class AnatomicReductionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_path = new tel::AnatomicPath(tel::RunAnatomicPath());
        s_region = new CObjTriMesh(tel::CrownRegion(s_path->crown));
    }
    static void TearDownTestSuite()
    {
        delete s_region;
        delete s_path;
        s_region = nullptr;
        s_path = nullptr;
    }
    void SetUp() override
    {
        ASSERT_EQ(s_path->result, 0) << s_path->failedStep;
        tel::AddReductionSurfaces(m_td.doc, *s_path);
    }
    // The region's vertices farther than `clear` from its border where the
    // surface is smooth: every triangle around the vertex within 10 degrees
    // of its normal. At the molar's sharp table rim and collar crease the
    // per-vertex offset of a coarse mesh cuts or rounds the edge by a few
    // hundredths even where nothing is reduced.
    std::vector<const CORVAPt*> InnerVertices(float clear) const
    {
        CObjTriMesh region(*s_region);
        CObjPtCloud border;
        CORVAMeshFunc().GetLongestMeshBoundary(region, border);
        std::vector<float> leastDot(region.m_vPoints.size(), 1.0f);
        for (const CORVAMeshTri& t : region.m_vTriangles)
            for (int k = 0; k < 3; ++k) {
                const size_t i = static_cast<size_t>(t.Corner(k));
                const CORVAPt& p = region.m_vPoints[i];
                leastDot[i] = std::min(leastDot[i], p.nx * t.nx + p.ny * t.ny + p.nz * t.nz);
            }
        std::vector<const CORVAPt*> out;
        for (size_t i = 0; i < s_region->m_vPoints.size(); ++i) {
            const CORVAPt& p = s_region->m_vPoints[i];
            if (leastDot[i] >= 0.985f && NearestTo(p, border.m_vPoints) > clear)
                out.push_back(&p);
        }
        return out;
    }
    // The drawn area: a circle of radius 1.5 about the crown's axis, seen
    // from above, on the occlusal surface.
    int DefineOcclusalArea(CObjTriMesh& area)
    {
        CObjPtCloud curve;
        const float down[3] = {0.0f, 0.0f, -1.0f};
        for (int i = 0; i < 60; ++i) {
            const float a = 6.2831853f * static_cast<float>(i) / 60.0f;
            const float start[3] = {1.5f * std::cos(a), 1.5f * std::sin(a), 20.0f};
            const float t = tel::RayDistance(*s_region, start, down);
            const float at[3] = {start[0], start[1], 20.0f - t};
            curve.AddPoint(CORVAPt::At(at));
        }
        curve.ComputeBoundingBox();
        CObjTriMesh display;
        CObjTriMesh region(*s_region);
        return m_construction.DefineReductionArea(region, curve, area, display);
    }

    static tel::AnatomicPath* s_path;
    static CObjTriMesh* s_region;
    orvena::test::ToolDocument m_td;
    CCastTelCrown m_construction;
};

tel::AnatomicPath* AnatomicReductionTest::s_path = nullptr;
CObjTriMesh* AnatomicReductionTest::s_region = nullptr;

// Every depth 0.2: each region vertex away from the region's border goes
// down by 0.2, or as far as the minimum wall allows, within 0.02; no vertex
// of the result lies inside the minimum wall.
TEST_F(AnatomicReductionTest, FullReductionLowersByTheDepthDownToTheMinimumWall)
{
    CObjTriMesh region(*s_region);
    CObjTriMesh reduced;
    ASSERT_EQ(m_construction.ReduceByDirections(region, reduced, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f), 0);
    CObjTriMesh wall(s_path->minWall);
    int measured = 0;
    int off = 0;
    float worst = 0.0f;
    for (const CORVAPt* p : InnerVertices(1.5f)) {
        // Where the wall leaves room the crown goes down by the depth,
        // measured to the nearest point of the result.
        const float room = Room(wall, *p);
        if (!(p->tag & 0xF800) || room < 0.3f)
            continue;
        ++measured;
        const float lowered = SurfaceDistance(reduced, *p);
        if (std::fabs(lowered - 0.2f) > 0.02f) {
            ++off;
            worst = std::max(worst, std::fabs(lowered - 0.2f));
        }
    }
    EXPECT_GT(measured, static_cast<int>(s_region->m_vPoints.size()) / 4);
    EXPECT_EQ(off, 0) << "worst " << worst << " of " << measured;
    // Nothing of the reduced surface enters the minimum wall; the band that
    // joins it to the inner crown's border runs through the wall's own
    // closing band along the rim, which is left out.
    int belowWall = 0;
    for (const CORVAPt& q : reduced.m_vPoints)
        if (NearestTo(q, s_path->borderLine.m_vPoints) > 0.5f && orvena::test::InsideClosedMesh(wall, {q.x, q.y, q.z}))
            belowWall += orvena::test::SignedDistanceTo(wall, {q.x, q.y, q.z}, 1.0f) < -0.005f ? 1 : 0;
    EXPECT_EQ(belowWall, 0);
}

// All five depths 0 still refine and rebuild the crown: the result is the
// region's surface again, stitched to the inner crown.
TEST_F(AnatomicReductionTest, FullReductionByNothingRebuildsTheSameSurface)
{
    CObjTriMesh region(*s_region);
    CObjTriMesh reduced;
    ASSERT_EQ(m_construction.ReduceByDirections(region, reduced, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f), 0);
    EXPECT_GT(reduced.GetNumTriangles(), s_region->GetNumTriangles());
    int moved = 0;
    float worst = 0.0f;
    const std::vector<const CORVAPt*> vertices = InnerVertices(1.5f);
    for (const CORVAPt* p : vertices) {
        const float d = SurfaceDistance(reduced, *p);
        if (d > 0.02f) {
            ++moved;
            worst = std::max(worst, d);
        }
    }
    EXPECT_FALSE(vertices.empty());
    EXPECT_EQ(moved, 0) << "worst " << worst;
}

struct PartialCase {
    const char* name;
    float depth;
};

class PartialReductionTest : public AnatomicReductionTest, public ::testing::WithParamInterface<PartialCase> {};

// Inside the area the crown goes down by at most the depth (-1: as far as
// the minimum wall allows) and never below the wall; beyond the area's
// border the result is the surface that the same steps give with nothing
// reduced (depth 0).
TEST_P(PartialReductionTest, ReducesInsideTheAreaOnly)
{
    const float depth = GetParam().depth;
    CObjTriMesh area;
    ASSERT_EQ(DefineOcclusalArea(area), 0);
    ASSERT_GT(area.GetNumTriangles(), 0);
    CObjTriMesh reduced;
    CObjTriMesh unreduced;
    {
        CObjTriMesh region(*s_region);
        ASSERT_EQ(m_construction.ReduceByDepth(region, reduced, area, depth), 0);
    }
    {
        CObjTriMesh region(*s_region);
        ASSERT_EQ(m_construction.ReduceByDepth(region, unreduced, area, 0.0f), 0);
    }
    CObjTriMesh wall(s_path->minWall);
    CObjTriMesh areaMesh(area);
    // Only the offsets stop at 0.02 outside the area: the offset surface
    // spans one grid cell, an edge length of the region, between a lowered
    // vertex and its unlowered neighbour.
    CObjTriMesh regionCopy(*s_region);
    const float blend = regionCopy.GetAverageEdgeLength();
    int inside = 0;
    int tooDeep = 0;
    int outside = 0;
    int movedOutside = 0;
    float deepest = 0.0f;
    float worstOut = 0.0f;
    for (const CORVAPt* p : InnerVertices(1.0f)) {
        const float lowered = SurfaceDistance(reduced, *p);
        const float toArea = SurfaceDistance(areaMesh, *p);
        if (toArea <= 0.02f) {
            const float room = Room(wall, *p);
            if (room < 0.0f)
                continue;
            ++inside;
            deepest = std::max(deepest, lowered);
            const float limit = depth < 0.0f ? room : std::min(depth, room);
            tooDeep += lowered > limit + 0.02f ? 1 : 0;
        } else if (toArea > blend) {
            ++outside;
            const float change = std::fabs(lowered - SurfaceDistance(unreduced, *p));
            if (change > 0.02f) {
                ++movedOutside;
                worstOut = std::max(worstOut, change);
            }
        }
    }
    EXPECT_GT(inside, 0);
    EXPECT_GT(outside, 0);
    EXPECT_GT(deepest, depth < 0.0f ? 0.3f : 0.25f);
    EXPECT_EQ(tooDeep, 0);
    EXPECT_EQ(movedOutside, 0) << "worst " << worstOut << " of " << outside;
}

INSTANTIATE_TEST_SUITE_P(Depths, PartialReductionTest,
                         ::testing::Values(PartialCase{"DownToTheWall", -1.0f}, PartialCase{"ByThreeTenths", 0.3f}),
                         [](const ::testing::TestParamInfo<PartialCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(AnatomicReductionTest, GapBodyIsClosed)
{
    CObjTriMesh wall(s_path->minWall);
    CObjTriMesh gap;
    EXPECT_EQ(m_construction.ShrinkAndClose(wall, s_path->innerCrown, gap), 0);
    EXPECT_EQ(orvena::test::SolidFaults(gap, "gap_body"), "");
}

TEST_F(AnatomicReductionTest, OneAndSixteenThreadsGiveTheSameReducedCrown)
{
    const int threads = omp_get_max_threads();
    CObjTriMesh results[2];
    const int counts[2] = {1, 16};
    for (int k = 0; k < 2; ++k) {
        omp_set_num_threads(counts[k]);
        CObjTriMesh region(*s_region);
        EXPECT_EQ(m_construction.ReduceByDirections(region, results[k], 0.3f, 0.2f, 0.2f, 0.2f, 0.2f), 0);
    }
    omp_set_num_threads(threads);
    ASSERT_GT(results[0].GetNumTriangles(), 0);
    EXPECT_EQ(tel::TriangleSet(results[0]), tel::TriangleSet(results[1]));
}

// The document command reduces "RedCrown" inside "Area" down to the minimum
// wall: the result under the crown's name with status "Reduced", a
// transparent copy of the crown in its place, the area taken out, one undo
// step.
TEST_F(AnatomicReductionTest, CommandAddsTheReducedCrownInOneUndoStep)
{
    CObjTriMesh area;
    ASSERT_EQ(DefineOcclusalArea(area), 0);
    tel::AddNamedCopy(m_td.doc, *s_region, "RedCrown");
    tel::AddNamedCopy(m_td.doc, area, "Area");
    m_construction.GenerateAnatomicReduction();
    EXPECT_TRUE(m_td.services.ui.Done());
    CORVADataStructure& objects = m_td.doc.GetObjects();
    EXPECT_EQ(objects.FindByName("Area"), nullptr);
    int reduced = 0;
    int copies = 0;
    for (CORVAObject* o = objects.GetFirst(); o; o = o->GetNext()) {
        if (o->GetName() != "RedCrown")
            continue;
        if (o->GetStatus() == "Reduced")
            ++reduced;
        else if (o->GetDisplayMode() == 11)
            ++copies;
    }
    EXPECT_EQ(reduced, 1);
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(m_td.doc.m_Undo.GetStepLabel(), "Anatomic Reduction");
    EXPECT_EQ(m_td.doc.m_Undo.GetRemovedObjects().size(), 2u);
}

}   // namespace
