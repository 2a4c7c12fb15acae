// The occlusal plane of three picks over the work model.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/testing/TestDoubles.h"
#include "support/MeshShapes.h"
#include "tray/core/CORVAKerbixCore.h"

namespace {

using namespace orvena::test;
using Vec = std::array<float, 3>;

float Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec Sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec Cross(const Vec& a, const Vec& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// Divides by the length, so the argument must not be the zero vector.
Vec Unit(const Vec& a)
{
    const float l = std::sqrt(Dot(a, a));
    return {a[0] / l, a[1] / l, a[2] / l};
}
Vec At(const CORVAPt& p) { return {p.x, p.y, p.z}; }

// Gives each point the same normal, or passes null on to CORVAPt::At when the caller has none. The
// box is computed last because it depends on the points just added.
CObjPtCloud Cloud(const std::vector<Vec>& points, const Vec* normal = nullptr)
{
    CObjPtCloud cloud;
    for (const Vec& p : points)
        cloud.m_vPoints.push_back(CORVAPt::At(p.data(), 0, normal ? normal->data() : nullptr));
    cloud.ComputeBoundingBox();
    return cloud;
}

// A "work model": a box 40 x 20 x 10 turned by 30° about z and moved, so the
// outline in a level plane is a 40 x 20 rectangle at 30°.
CObjTriMesh Model()
{
    // A cube corner at (1, 1, 1) scales to (20, 10, 10), turns to about (12.32, 18.66) in x and y,
    // and ends at about (17.32, 15.66, 12). Subtracting 0.5 in x and y first makes the box turn
    // about its own axis, so its outline stays centred on (5, -3), the centre the tests expect.
    CObjTriMesh box = MakeCube(1.0f);
    const float c = std::cos(30.0f * 3.14159265f / 180.0f), s = std::sin(30.0f * 3.14159265f / 180.0f);
    for (CORVAPt& p : box.m_vPoints) {
        // All three are read into locals before p is written, because the new p.y still needs the
        // unturned x.
        const float x = 40.0f * (p.x - 0.5f), y = 20.0f * (p.y - 0.5f), z = 10.0f * p.z;
        p.x = c * x - s * y + 5.0f;
        p.y = s * x + c * y - 3.0f;
        p.z = z + 2.0f;
    }
    // Normals and box follow from the positions, so both are recomputed once every point has
    // moved.
    box.UpdateNormals();
    box.ComputeBoundingBox();
    return box;
}

class KerbixOcclusalPlaneTest : public ::testing::Test {
protected:
    // Only the fold test depends on this 20; without a fold point the expected heights contain no
    // share of it.
    KerbixOcclusalPlaneTest() { app.m_Settings.m_fDefFoldDistance = 20.0f; }

    void AddDirection(const Vec& d)
    {
        // The direction is carried by the normal d, not by the line through the two points: that
        // line stays on the z axis even when a test passes a tilted or downward d. The cloud goes
        // to the document as a raw pointer and nothing here deletes it.
        auto* cloud = new CObjPtCloud(Cloud({{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 25.0f}}, &d));
        // BuildOcclusalPlane is passed only the picks and its two outputs, so the direction, model
        // and fold point reach it through the document, and these names have to stay as they are.
        cloud->SetName("OptDir");
        doc.AddObject(nullptr, cloud, 0);
    }
    void AddModel()
    {
        auto* model = new CObjTriMesh(Model());
        model->SetName("WorkModel");
        doc.AddObject(nullptr, model, 0);
    }
    void AddFold(const Vec& f)
    {
        auto* fold = new CObjPtCloud(Cloud({f}));
        fold->SetName("FoldPoint");
        doc.AddObject(nullptr, fold, 0);
    }

    // Order matters here: afx takes the addresses of doc and app, so both are declared before it,
    // and since members are destroyed in reverse, the override ends while they still exist.
    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    CORVAApp app;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, &app};
    CORVAKerbixCore m_core;
    CORVAKerbixCore& core() { return m_core; }
};

// The plane's normal, centre and side lengths, from its corners.
struct PlaneShape {
    Vec normal, centre;
    float side1, side2;
};

PlaneShape Shape(const CObjTriMesh& plane)
{
    // The grid is stored in rows of 100 vertices, so 0 and 99 end the first row and 9900 and 9999
    // the last. P0 and P3 are opposite corners, which makes their midpoint the centre. The
    // normal's sign follows the vertex order, so a mirrored grid would show as a flipped normal.
    const Vec p0 = At(plane.m_vPoints[0]), p1 = At(plane.m_vPoints[99]), p2 = At(plane.m_vPoints[9900]),
              p3 = At(plane.m_vPoints[9999]);
    PlaneShape s;
    s.normal = Unit(Cross(Sub(p1, p0), Sub(p2, p0)));
    s.centre = {(p0[0] + p3[0]) / 2, (p0[1] + p3[1]) / 2, (p0[2] + p3[2]) / 2};
    s.side1 = std::sqrt(Dot(Sub(p1, p0), Sub(p1, p0)));
    s.side2 = std::sqrt(Dot(Sub(p2, p0), Sub(p2, p0)));
    return s;
}

TEST_F(KerbixOcclusalPlaneTest, TheGridCoversTheOutlineWithItsMarginAndFacesTheInsertionDirection)
{
    AddDirection({0.0f, 0.0f, 1.0f});
    AddModel();
    // Three level picks at z = 12; clockwise and counter-clockwise orders
    // give the same plane.
    const std::vector<Vec> ccw = {{0.0f, 0.0f, 12.0f}, {10.0f, 0.0f, 12.0f}, {0.0f, 10.0f, 12.0f}};
    // Reversing the picks flips their cross product from (0, 0, 100) to (0, 0, -100), so one of
    // the two passes has to turn its normal to meet the +z direction.
    const std::vector<Vec> cw = {ccw[2], ccw[1], ccw[0]};
    std::vector<CObjTriMesh> planes;
    for (const auto* picksList : {&ccw, &cw}) {
        CObjPtCloud picks = Cloud(*picksList);
        CObjTriMesh plane;
        CObjPtCloud direction;
        ASSERT_EQ(core().BuildOcclusalPlane(picks, plane, direction), 0);

        // 100 x 100 vertices, 2 x 99 x 99 triangles in the grid's order.
        ASSERT_EQ(plane.GetNumPoints(), 10000);
        ASSERT_EQ(plane.GetNumTriangles(), 19602);
        const CORVAMeshTri& t0 = plane.m_vTriangles[0];
        const CORVAMeshTri& t1 = plane.m_vTriangles[1];
        // Each cell is split along the diagonal from its second to its third corner: 0, 1, 100,
        // 101 gives (0, 1, 100) and (100, 1, 101). The last cell starts at 9898, and adding that
        // to the second triangle gives (9998, 9899, 9999).
        EXPECT_EQ((std::array<int, 3>{t0.i0, t0.i1, t0.i2}), (std::array<int, 3>{0, 1, 100}));
        EXPECT_EQ((std::array<int, 3>{t1.i0, t1.i1, t1.i2}), (std::array<int, 3>{100, 1, 101}));
        const CORVAMeshTri& last = plane.m_vTriangles.back();
        EXPECT_EQ((std::array<int, 3>{last.i0, last.i1, last.i2}), (std::array<int, 3>{9998, 9899, 9999}));
        for (const CORVAPt& p : plane.m_vPoints) {
            ASSERT_NEAR(p.z, 12.0f, 1e-3f);
            ASSERT_EQ(p.tag, 0);
            ASSERT_EQ(p.colour, 0xD0D0C0u);
            ASSERT_FLOAT_EQ(p.nz, 1.0f);
        }
        for (const CORVAMeshTri& t : plane.m_vTriangles) {
            ASSERT_EQ(t.tag, 0);
            ASSERT_FLOAT_EQ(t.nz, 1.0f);
        }
        // The winding agrees with the normal +z.
        const PlaneShape s = Shape(plane);
        EXPECT_NEAR(s.normal[2], 1.0f, 1e-4f);
        // Shape looks at corner positions only; this ties the index order of a real triangle to
        // the same side.
        const Vec a = At(plane.m_vPoints[t0.i0]), b = At(plane.m_vPoints[t0.i1]), c = At(plane.m_vPoints[t0.i2]);
        EXPECT_GT(Cross(Sub(b, a), Sub(c, a))[2], 0.0f);

        // The model's outline, 40 x 20 at 30°, grown by 15 each way, about
        // the outline's centre.
        EXPECT_NEAR(std::max(s.side1, s.side2), 55.0f, 0.05f);
        EXPECT_NEAR(std::min(s.side1, s.side2), 35.0f, 0.05f);
        EXPECT_NEAR(s.centre[0], 5.0f, 0.01f);
        EXPECT_NEAR(s.centre[1], -3.0f, 0.01f);
        const Vec longSide = Unit(s.side1 > s.side2 ? Sub(At(plane.m_vPoints[99]), At(plane.m_vPoints[0]))
                                                    : Sub(At(plane.m_vPoints[9900]), At(plane.m_vPoints[0])));
        // 0.5236 is 30° in radians. The absolute value accepts a long side running either way
        // along that axis.
        EXPECT_NEAR(std::fabs(longSide[0] * std::cos(0.5236f) + longSide[1] * std::sin(0.5236f)), 1.0f, 1e-3f);

        // The direction line: 3 and 28 beyond the centre along n.
        ASSERT_EQ(direction.GetNumPoints(), 2);
        // The centre lies at z = 12, so the ends are 12 + 3 and 12 + 28. Only the first point
        // carries the normal; the second has a zero one.
        EXPECT_NEAR(direction.m_vPoints[0].z, 15.0f, 1e-3f);
        EXPECT_NEAR(direction.m_vPoints[1].z, 40.0f, 1e-3f);
        EXPECT_NEAR(direction.m_vPoints[0].x, 5.0f, 0.01f);
        EXPECT_FLOAT_EQ(direction.m_vPoints[0].nz, 1.0f);
        EXPECT_EQ(direction.m_vPoints[1].nx, 0.0f);
        EXPECT_EQ(direction.m_vPoints[1].ny, 0.0f);
        EXPECT_EQ(direction.m_vPoints[1].nz, 0.0f);
        planes.push_back(plane);
    }
    // Compared index by index, so the pick order may change neither the plane nor the order of its
    // vertices.
    for (int i = 0; i < 10000; ++i)
        ASSERT_NEAR(planes[0].m_vPoints[i].x, planes[1].m_vPoints[i].x, 1e-3f);
}

TEST_F(KerbixOcclusalPlaneTest, ANormalAgainstTheDirectionIsTurnedAndTheOutlineStillCovered)
{
    // Picks on a tilted plane; directions on either side of it. Whichever
    // sign the fits give, n leans to d and the grid covers the projection of
    // every model vertex with the 7.5 margin.
    const std::vector<Vec> picks = {{0.0f, 0.0f, 12.0f}, {10.0f, 0.0f, 14.0f}, {0.0f, 10.0f, 11.0f}};
    // The cross product is (-20, 10, 100). Its dot product with (0.2, -0.1, 1) is 95, so the two
    // signs below put the direction once on its side and once against it.
    const Vec fitted = Unit(Cross(Sub(picks[1], picks[0]), Sub(picks[2], picks[0])));
    for (const float sign : {1.0f, -1.0f}) {
        SCOPED_TRACE(sign);
        // Drops the objects of the previous pass, so that the document holds a single model and a
        // single direction.
        doc.OnClearAll();
        AddModel();
        AddDirection({sign * 0.2f, sign * -0.1f, sign * 1.0f});
        CObjPtCloud cloud = Cloud(picks);
        CObjTriMesh plane;
        CObjPtCloud direction;
        ASSERT_EQ(core().BuildOcclusalPlane(cloud, plane, direction), 0);
        const Vec n{plane.m_vPoints[0].nx, plane.m_vPoints[0].ny, plane.m_vPoints[0].nz};
        EXPECT_NEAR(std::fabs(Dot(n, fitted)), 1.0f, 1e-4f);
        EXPECT_GT(sign * n[2], 0.0f);

        const Vec p0 = At(plane.m_vPoints[0]);
        const Vec e1 = Sub(At(plane.m_vPoints[99]), p0), e2 = Sub(At(plane.m_vPoints[9900]), p0);
        const float l1 = std::sqrt(Dot(e1, e1)), l2 = std::sqrt(Dot(e2, e2));
        const CObjTriMesh model = Model();
        for (const CORVAPt& p : model.m_vPoints) {
            const Vec r = Sub(At(p), p0);
            // In-plane distances from the two sides through P0 and from the
            // opposite ones: at least the margin of 7.5 everywhere.
            const float s = Dot(r, e1) / l1, t = Dot(r, e2) / l2;
            ASSERT_GT(std::min(s, l1 - s), 7.49f) << "vertex outside the grid's margin";
            ASSERT_GT(std::min(t, l2 - t), 7.49f) << "vertex outside the grid's margin";
        }
    }
}

TEST_F(KerbixOcclusalPlaneTest, AFoldPointMovesThePlaneTheFoldDistanceBeyondIt)
{
    AddDirection({0.0f, 0.0f, 1.0f});
    AddModel();
    // The point is far outside the model in x and y, yet only its height along the normal enters
    // the expected shift: 12 + 4 = 16.
    AddFold({50.0f, 50.0f, -4.0f});
    CObjPtCloud picks = Cloud({{0.0f, 0.0f, 12.0f}, {10.0f, 0.0f, 12.0f}, {0.0f, 10.0f, 12.0f}});
    CObjTriMesh plane;
    CObjPtCloud direction;
    ASSERT_EQ(core().BuildOcclusalPlane(picks, plane, direction), 0);
    // Moved by (-4 - 12) + 20 along +z: the centre at 16.
    for (const CORVAPt& p : plane.m_vPoints)
        ASSERT_NEAR(p.z, 16.0f, 1e-3f);
    EXPECT_NEAR(direction.m_vPoints[0].z, 19.0f, 1e-3f);
    EXPECT_NEAR(direction.m_vPoints[1].z, 44.0f, 1e-3f);
}

TEST_F(KerbixOcclusalPlaneTest, MissingObjectsOrTooFewPicksBuildNothing)
{
    // Valid picks, so the first two cases can fail only for the object they leave out.
    CObjPtCloud three = Cloud({{0.0f, 0.0f, 12.0f}, {10.0f, 0.0f, 12.0f}, {0.0f, 10.0f, 12.0f}});
    CObjPtCloud two = Cloud({{0.0f, 0.0f, 12.0f}, {10.0f, 0.0f, 12.0f}});
    struct Case {
        const char* name;
        bool direction, model;
        CObjPtCloud* picks;
    };
    for (const Case& c : {Case{"no OptDir", false, true, &three}, Case{"no WorkModel", true, false, &three},
                          Case{"two picks", true, true, &two}}) {
        SCOPED_TRACE(c.name);
        doc.OnClearAll();
        if (c.direction)
            AddDirection({0.0f, 0.0f, 1.0f});
        if (c.model)
            AddModel();
        // The outputs start with 4 points and 1 point, so a failed call that cleared or filled
        // them would change the counts.
        CObjTriMesh plane = MakeTetrahedron();
        CObjPtCloud direction = Cloud({{1.0f, 2.0f, 3.0f}});
        EXPECT_EQ(core().BuildOcclusalPlane(*c.picks, plane, direction), -1);
        EXPECT_EQ(plane.GetNumPoints(), 4);
        EXPECT_EQ(direction.GetNumPoints(), 1);
    }
}

}   // namespace
