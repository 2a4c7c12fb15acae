#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "core/CORVAApp.h"
#include "mesh/meshing/CORVAClipMesh.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "restorations/cast/CCastImproveModel.h"
#include "support/MeshShapes.h"
#include "support/PointSets.h"

namespace {

using orvena::test::MakePt;

class ImproveModelRulesTest : public ::testing::Test {
protected:
    ImproveModelRulesTest()
    {
        app.m_fCrownExtensionDiameter = 2.0f;   // axis radius 1
        app.m_fCrownExtensionAngle = 30.0f;
        improve.m_pApp = &app;
    }
    CORVAApp app;
    CCastImproveModel improve;
};

// The axis segment p ± h·n with radius 1: both ends and the radius itself
// count; a zero axis is the point p alone.
TEST_F(ImproveModelRulesTest, AxisSegmentIncludesItsEndsAndRadius)
{
    struct Case {
        const char* what;
        CORVAPt point;
        bool zeroAxis;
        bool near;
    };
    const Case cases[] = {
        {"upper end", MakePt(0, 0, 5), false, true},
        {"past the upper end", MakePt(0, 0, 5.001f), false, false},
        {"lower end", MakePt(0, 0, -5), false, true},
        {"past the lower end", MakePt(0, 0, -5.001f), false, false},
        {"on the radius", MakePt(1, 0, 2), false, true},
        {"beyond the radius", MakePt(1.001f, 0, 2), false, false},
        {"corner of the cylinder", MakePt(0, 1, 5), false, true},
        {"zero axis, within the radius", MakePt(0.6f, 0.7f, 0), true, true},
        {"zero axis, along the would-be axis", MakePt(0, 0, 3), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CObjPtCloud axes, cloud, nearCloud, farCloud;
        axes.m_vPoints.push_back(MakePt(0, 0, 0, 0, 0, c.zeroAxis ? 0.0f : 1.0f));
        cloud.m_vPoints.push_back(c.point);
        EXPECT_EQ(improve.SplitCloudByAxes(cloud, axes, 5.0f, nearCloud, farCloud), 0);
        EXPECT_EQ(nearCloud.GetNumPoints(), c.near ? 1 : 0);
        EXPECT_EQ(farCloud.GetNumPoints(), c.near ? 0 : 1);
    }
}

// The mesh cut keeps a triangle only with all three corners near an axis.
TEST_F(ImproveModelRulesTest, AxisCutKeepsTrianglesWithAllCornersNear)
{
    CObjTriMesh mesh = orvena::test::MakeGrid(4, 1);   // unit squares, x 0..4
    CObjPtCloud axes;
    axes.m_vPoints.push_back(MakePt(0.5f, 0.5f, 0, 0, 0, 1));
    app.m_fCrownExtensionDiameter = 2.0f * std::sqrt(0.5f) + 0.01f;
    CObjTriMesh out;
    EXPECT_EQ(improve.CutAlongAxes(mesh, axes, 1.0f, out), 0);
    EXPECT_EQ(out.GetNumTriangles(), 2);   // the first square only
    for (const CORVAPt& p : out.m_vPoints)
        EXPECT_LE(p.x, 1.0f);
    app.m_fCrownExtensionDiameter = 0.0f;
    EXPECT_EQ(improve.CutAlongAxes(mesh, axes, 1.0f, out), 0);
    EXPECT_EQ(out.GetNumTriangles(), 0);
}

TEST_F(ImproveModelRulesTest, AuxiliaryPickLiesTenAboveTheMiddle)
{
    CObjPtCloud crowns, model;
    crowns.m_vPoints = {MakePt(0, 0, 0, 0, 0, 1), MakePt(4, 0, 0, 0, 0, 1)};
    model.m_vPoints = {MakePt(1, 1, 1, 0, 0, 1), MakePt(1, 5, 1, 0, 1, 0)};
    ASSERT_EQ(improve.AddAuxiliaryPick(crowns, model), 0);
    ASSERT_EQ(crowns.GetNumPoints(), 3);
    ASSERT_EQ(model.GetNumPoints(), 3);
    const CORVAPt& a = crowns.m_vPoints[2];
    EXPECT_FLOAT_EQ(a.x, 2.0f);
    EXPECT_FLOAT_EQ(a.y, 0.0f);
    EXPECT_FLOAT_EQ(a.z, 10.0f);
    EXPECT_EQ(a.nx, 0.0f);
    EXPECT_EQ(a.ny, 0.0f);
    EXPECT_EQ(a.nz, 0.0f);
    EXPECT_EQ(a.colour, CORVAPt::DefaultColour);
    // The mean of (0, 0, 1) and (0, 1, 0), normalised.
    const CORVAPt& b = model.m_vPoints[2];
    const float s = 10.0f / std::sqrt(2.0f);
    EXPECT_NEAR(b.x, 1.0f, 1e-5);
    EXPECT_NEAR(b.y, 3.0f + s, 1e-5);
    EXPECT_NEAR(b.z, 1.0f + s, 1e-5);
    // Only two-point clouds gain the point.
    EXPECT_EQ(improve.AddAuxiliaryPick(crowns, model), -1);
    EXPECT_EQ(crowns.GetNumPoints(), 3);
}

// Cutting anew follows the pick whose axis line passes nearest to the
// part's centre; of equally near ones the first.
TEST_F(ImproveModelRulesTest, RecutTakesTheNearestPickLineFirstOnTies)
{
    struct Case {
        const char* what;
        float second;   // x of the second pick; the first stands at x = -3
        bool first;
    };
    const Case cases[] = {{"tie", 3.0f, true}, {"second nearer", 2.9f, false}, {"first nearer", 3.1f, true}};
    CObjTriMesh scan = orvena::test::MakeGrid(40, 4);
    for (CORVAPt& p : scan.m_vPoints) {
        p.x = 0.5f * p.x - 10.0f;
        p.y = 0.5f * p.y - 1.0f;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CObjPtCloud picks;
        picks.m_vPoints = {MakePt(-3, 0, 0, 0, 0, 1), MakePt(c.second, 0, 0, 0, 0, 1)};
        // A part centred at the origin in the registered pose (identity frame).
        CObjTriMesh part = orvena::test::MakeGrid(2, 2);
        for (CORVAPt& p : part.m_vPoints) {
            p.x -= 1.0f;
            p.y -= 1.0f;
        }
        CObjTriMesh model;
        ASSERT_EQ(improve.RecutRegisteredCrown(model, scan, picks, part), 0);
        ASSERT_GT(part.GetNumTriangles(), 0);
        const float expected = c.first ? -3.0f : c.second;
        for (const CORVAPt& p : part.m_vPoints)
            EXPECT_LE(std::fabs(p.x - expected), 1.0f);
    }
}

// A cone of planes: the vote of a vertex at the origin against them, and
// the triangle that has it as its only possibly inside corner.
TEST_F(ImproveModelRulesTest, ConeVotesTieGoesInsideAndOneInsideCornerKeepsTheTriangle)
{
    // A large square in the plane coordinate `axis` = 1, facing +axis or -axis.
    auto plane = [](int axis, bool facingPlus, CObjTriMesh& cone) {
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        const int base = cone.GetNumPoints();
        const float corners[4][2] = {{-50, -50}, {50, -50}, {50, 50}, {-50, 50}};
        for (const auto& c : corners) {
            float q[3];
            q[axis] = 1.0f;
            q[u] = c[0];
            q[v] = c[1];
            cone.m_vPoints.push_back(MakePt(q[0], q[1], q[2]));
        }
        // (u, v) counter-clockwise faces +axis.
        if (facingPlus) {
            cone.m_vTriangles.emplace_back(base, base + 1, base + 2);
            cone.m_vTriangles.emplace_back(base, base + 2, base + 3);
        } else {
            cone.m_vTriangles.emplace_back(base, base + 2, base + 1);
            cone.m_vTriangles.emplace_back(base, base + 3, base + 2);
        }
    };
    struct Plane {
        int axis;
        bool facingPlus;
    };
    struct Case {
        const char* what;
        std::vector<Plane> planes;
        bool inside;
    };
    const Case cases[] = {
        {"one inside, two outside", {{1, true}}, false},
        {"two inside, one outside", {{1, true}, {0, true}}, true},
        {"the +y ray meets a plane facing against it", {{1, false}, {0, true}}, false},
        {"no plane", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CObjTriMesh cone;
        for (const Plane& p : c.planes)
            plane(p.axis, p.facingPlus, cone);
        cone.UpdateNormals(false);
        cone.ComputeBoundingBox();
        // Corners 1 and 2 beyond both planes: every ray misses or meets a
        // plane from its back.
        CObjTriMesh region;
        region.m_vPoints = {MakePt(0, 0, 0), MakePt(2, 2, 0), MakePt(2, 3, 0)};
        region.m_vTriangles.emplace_back(0, 1, 2);
        region.UpdateNormals(false);
        CObjTriMesh out;
        if (cone.GetNumTriangles() == 0) {
            // Nothing to vote against: every ray misses.
            plane(2, true, cone);
            for (CORVAPt& p : cone.m_vPoints)
                p.z += 100.0f;
            cone.UpdateNormals(false);
            cone.ComputeBoundingBox();
        }
        EXPECT_EQ(improve.SelectInsideCone(region, cone, out), 0);
        EXPECT_EQ(region.m_vPoints[0].tag, c.inside ? -1 : 0);
        EXPECT_EQ(region.m_vPoints[1].tag, 0);
        EXPECT_EQ(out.GetNumTriangles(), c.inside ? 1 : 0);
        for (const CORVAPt& p : out.m_vPoints)
            EXPECT_EQ(p.tag, 0);
    }
}

// Outer border: the longest loop, the first of equal ones; inner: the
// longest of the others. Fewer than two loops fail.
TEST_F(ImproveModelRulesTest, GingivaBordersAreTheTwoLongestLoopsFirstOnTies)
{
    CObjTriMesh single = orvena::test::MakeAnnulus(24, 1.0f, 2.0f);
    // The same ring turned by 90 degrees (exactly) and lifted: loops of
    // exactly the same lengths.
    CObjTriMesh turned(single);
    for (CORVAPt& p : turned.m_vPoints) {
        const float x = p.x;
        p.x = -p.y;
        p.y = x;
        p.z += 1.0f;
    }
    CObjTriMesh twice(single);
    twice.AppendMesh(turned);
    CObjTriMesh strip = orvena::test::MakeStrip(6);

    struct Case {
        const char* what;
        CObjTriMesh* mask;
        int result;
        float outerZ, innerZ;   // which ring each border lies on
        float outerR, innerR;   // and its radius
    };
    Case cases[] = {
        {"one ring", &single, 0, 0.0f, 0.0f, 2.0f, 1.0f},
        {"two equal rings", &twice, 0, 0.0f, 1.0f, 2.0f, 2.0f},
        {"one loop only", &strip, -1, 0, 0, 0, 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        CObjPtCloud outer, inner;
        ASSERT_EQ(improve.GetGingivaBorders(*c.mask, outer, inner), c.result);
        if (c.result != 0)
            continue;
        // The first of the equal outer loops, in the order the boundaries
        // come, is the first ring's: its points lie at z = 0.
        for (const CORVAPt& p : outer.m_vPoints) {
            EXPECT_FLOAT_EQ(p.z, c.outerZ);
            EXPECT_NEAR(std::hypot(p.x, p.y), c.outerR, 1e-4);
        }
        for (const CORVAPt& p : inner.m_vPoints) {
            EXPECT_FLOAT_EQ(p.z, c.innerZ);
            EXPECT_NEAR(std::hypot(p.x, p.y), c.innerR, 1e-4);
        }
    }
    CObjTriMesh output;
    EXPECT_EQ(improve.MergeGingivaMask(single, strip, output), -1);
}

// A mesh vertex takes tag (and, with a coloured model, colour) of a model
// vertex within 0.001; otherwise tag 0 and its own colour.
TEST_F(ImproveModelRulesTest, TagsComeFromModelVerticesWithinAThousandth)
{
    for (const bool coloured : {false, true}) {
        SCOPED_TRACE(coloured ? "coloured model" : "plain model");
        CObjTriMesh model;
        model.m_vPoints = {MakePt(0, 0, 0, 0, 0, 1, 17), MakePt(10, 0, 0, 0, 0, 1, 23)};
        model.m_vPoints[0].colour = 0x112233;
        model.m_vPoints[1].colour = 0x445566;
        model.m_bVertexColors = coloured ? 1 : 0;
        CObjTriMesh mesh;
        struct Case {
            float x;
            int32_t tag;
            uint32_t colour;
        };
        const Case cases[] = {{0.0f, 17, 0x112233},
                              {0.0009f, 17, 0x112233},
                              {0.0011f, 0, 0x777777},
                              {10.0f, 23, 0x445566},
                              {5.0f, 0, 0x777777}};
        for (const Case& c : cases) {
            CORVAPt p = MakePt(c.x, 0, 0, 0, 0, 1, 99);
            p.colour = 0x777777;
            mesh.m_vPoints.push_back(p);
        }
        improve.TransferVertexTags(model, mesh);
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(cases[i].x);
            EXPECT_EQ(mesh.m_vPoints[i].tag, cases[i].tag);
            EXPECT_EQ(mesh.m_vPoints[i].colour, coloured ? cases[i].colour : 0x777777u);
        }
    }
}

// The nearest source colour within the distance, else the per-byte mean;
// the top byte is 0 either way.
TEST_F(ImproveModelRulesTest, ColoursFromNearestSourcePointElseTheMean)
{
    CObjPtCloud source, target;
    source.m_vPoints = {MakePt(0, 0, 0), MakePt(1, 0, 0)};
    source.m_vPoints[0].colour = 0xFF102030u;
    source.m_vPoints[1].colour = 0x00305070u;
    target.m_vPoints = {MakePt(0.1f, 0, 0), MakePt(0.9f, 0, 0), MakePt(0, 5, 0)};
    EXPECT_EQ(improve.TransferVertexColours(target, source, 0.5f), 0);
    EXPECT_EQ(target.m_vPoints[0].colour, 0x102030u);
    EXPECT_EQ(target.m_vPoints[1].colour, 0x305070u);
    EXPECT_EQ(target.m_vPoints[2].colour, 0x203850u);
}

// Trimming removes the triangles around border vertices within 0.5 of a
// triangle that uses one; without border points the mesh stays whole.
TEST_F(ImproveModelRulesTest, TrimRemovesOnlyAroundBorderPoints)
{
    CObjTriMesh mesh = orvena::test::MakeGrid(10, 10);
    for (CORVAPt& p : mesh.m_vPoints) {
        p.x *= 0.2f;
        p.y *= 0.2f;
    }
    CObjTriMesh crowns, out;
    CObjPtCloud none;
    EXPECT_EQ(improve.TrimAroundBorderPoints(mesh, crowns, none, out), 0);
    EXPECT_EQ(out.GetNumTriangles(), mesh.GetNumTriangles());
    CObjTriMesh smoothed(mesh);
    EXPECT_EQ(improve.SmoothSeamVertices(smoothed, none), 0);
    for (int i = 0; i < mesh.GetNumPoints(); ++i)
        EXPECT_EQ(smoothed.m_vPoints[static_cast<size_t>(i)].x, mesh.m_vPoints[static_cast<size_t>(i)].x);

    // Vertex 0 is the corner (0, 0).
    CObjPtCloud border;
    border.m_vPoints.push_back(MakePt(0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(improve.TrimAroundBorderPoints(mesh, crowns, border, out), 0);
    EXPECT_LT(out.GetNumTriangles(), mesh.GetNumTriangles());
    for (const CORVAMeshTri& tri : out.m_vTriangles) {
        float c[3];
        out.GetTriangleCenter(out.GetTriangleIndex(&tri), c);
        EXPECT_GT(std::hypot(c[0], c[1]), 0.4f);
    }
    border.m_vPoints[0].tag = mesh.GetNumPoints();
    EXPECT_EQ(improve.TrimAroundBorderPoints(mesh, crowns, border, out), -1);
}

// The pick normal follows the surface around the pick, turned to the side
// of the picked triangle.
TEST_F(ImproveModelRulesTest, PickNormalIsTheLocalPlaneOnTheTrianglesSide)
{
    CObjTriMesh mesh = orvena::test::MakeGrid(8, 8);
    mesh.UpdateNormals(false);
    const float point[3] = {4.2f, 4.3f, 0.0f};
    for (const bool flipped : {false, true}) {
        CObjTriMesh m(mesh);
        if (flipped)
            CORVAMeshFunc().InvertOrientation(m);
        float normal[3];
        improve.EstimatePickNormal(m, 40, point, normal);
        const float side = m.m_vTriangles[40].nz > 0.0f ? 1.0f : -1.0f;
        EXPECT_NEAR(normal[0], 0.0f, 1e-5);
        EXPECT_NEAR(normal[1], 0.0f, 1e-5);
        EXPECT_NEAR(normal[2], side, 1e-5);
    }
}

// The segmentation with nothing near the axis fails before any cone.
TEST_F(ImproveModelRulesTest, EmptyCrownRegionFailsTheSegmentation)
{
    CObjTriMesh model = orvena::test::MakeSphere(12, 24, 5.0f);
    app.m_fCrownExtensionDiameter = 0.0f;
    CObjTriMesh out;
    EXPECT_EQ(improve.SegmentCrownAtPosition(model, MakePt(0, 0, 5, 0, 0, 1), out), -1);
    EXPECT_EQ(out.GetNumTriangles(), 0);
    app.m_fCrownExtensionDiameter = 4.0f;
    EXPECT_EQ(improve.SegmentCrownAtPosition(model, MakePt(50, 0, 5, 0, 0, 1), out), -1);
}

// The projection of a closed curve joins a polyline whose ends lie apart,
// which the curve-object projection treats as open.
TEST_F(ImproveModelRulesTest, CircleProjectionIsAlwaysClosed)
{
    CObjTriMesh mesh = orvena::test::MakeGrid(20, 20);
    mesh.UpdateNormals(false);
    CObjPtCloud curve;
    // Three sides of a square: the ends lie 8 apart over a path of 24.
    for (int i = 0; i <= 8; ++i)
        curve.m_vPoints.push_back(MakePt(6.0f + i, 6.0f, 0.0f));
    for (int i = 1; i <= 8; ++i)
        curve.m_vPoints.push_back(MakePt(14.0f, 6.0f + i, 0.0f));
    for (int i = 1; i <= 8; ++i)
        curve.m_vPoints.push_back(MakePt(14.0f - i, 14.0f, 0.0f));
    ASSERT_FALSE(CORVAClipMesh::IsClosedPolyline(curve));
    CORVAClipMesh clip;
    CObjPtCloud open, closed;
    CObjTriMesh a(mesh), b(mesh);
    ASSERT_EQ(clip.ProjectCurveObjectOntoMesh(curve, a, 1.0f, open), 0);
    ASSERT_EQ(clip.ProjectCircleOntoMesh(curve, b, 1.0f, closed), 0);
    // The closing side from (6, 14) back to (6, 6) crosses about 8 more edges.
    EXPECT_GE(closed.GetNumPoints(), open.GetNumPoints() + 8);
    const CORVAPt& last = closed.m_vPoints.back();
    EXPECT_NEAR(last.x, 6.0f, 1.0f);
    EXPECT_NEAR(last.y, 6.0f, 1.0f);
    EXPECT_EQ(clip.ProjectCircleOntoMesh(curve, b, -1.0f, closed), -1);
}

}   // namespace

namespace {

// A sphere cap of radius 3 above z = 1, its pole at (5, 0, 3), or its mirror
// image in x = 0 (exactly: every distance from a point on x = 0 repeats).
CObjTriMesh MakeBump(bool mirrored)
{
    CObjTriMesh sphere = orvena::test::MakeSphere(24, 48, 3.0f);
    for (CORVAMeshTri& tri : sphere.m_vTriangles) {
        const bool low = sphere.m_vPoints[static_cast<size_t>(tri.i0)].z <= 1.0f ||
                         sphere.m_vPoints[static_cast<size_t>(tri.i1)].z <= 1.0f ||
                         sphere.m_vPoints[static_cast<size_t>(tri.i2)].z <= 1.0f;
        tri.tag = low ? -1 : 0;
    }
    sphere.PurgeDeletedTriangles();
    for (CORVAPt& p : sphere.m_vPoints)
        p.x = mirrored ? -(p.x + 5.0f) : p.x + 5.0f;
    if (mirrored)
        for (CORVAMeshTri& tri : sphere.m_vTriangles)
            std::swap(tri.i1, tri.i2);
    sphere.UpdateNormals(false);
    sphere.ComputeBoundingBox();
    return sphere;
}

// Two crown tops at the same distance from the position: the one whose
// vertex comes first seeds the cap, and the cone stands over it.
TEST_F(ImproveModelRulesTest, FirstOfEquallyNearVerticesSeedsTheCone)
{
    app.m_fCrownExtensionAngle = 75.0f;
    const CORVAPt position = MakePt(0, 0, 3, 0, 0, 1);
    for (const float first : {-5.0f, 5.0f}) {
        SCOPED_TRACE(first);
        CObjTriMesh region = MakeBump(first < 0.0f);
        region.AppendMesh(MakeBump(first > 0.0f));
        region.UpdateNormals(false);
        region.ComputeBoundingBox();
        CObjTriMesh cone;
        ASSERT_EQ(improve.BuildCrownCone(region, position, cone), 0);
        ASSERT_GT(cone.GetNumTriangles(), 0);
        // The cap's offset lies over the first bump only: every cone vertex
        // above the bumps' rims is on its side.
        int above = 0, wrongSide = 0;
        for (const CORVAPt& p : cone.m_vPoints) {
            if (p.z <= 1.5f)
                continue;
            ++above;
            wrongSide += (p.x > 0.0f) != (first > 0.0f);
        }
        EXPECT_GT(above, 20);
        EXPECT_EQ(wrongSide, 0);
    }
}

}   // namespace
