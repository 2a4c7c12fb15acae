// The element's picking services and its banner, on a headless GL context:
// the selection buffer finds the nearer of two meshes, cloud points and
// triangles, falls back to the ray for other objects, leaves nothing out that
// covers the pick box, and gives no hits at all when the buffer overflows.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/ObjectTestSupport.h"
#include "objects/document/CORVAInteractionElement.h"
#include "support/GLContext.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::GLContext;
using orvena::test::TestObject;
using orvena::test::ToolDocument;

// An nx x ny grid of squares covering [x0, x0 + size] x [y0, y0 + size] at height z.
CObjTriMesh Square(float x0, float y0, float size, float z, int cells = 2)
{
    CObjTriMesh mesh = orvena::test::MakeGrid(cells, cells);
    for (CORVAPt& p : mesh.m_vPoints) {
        p.x = x0 + p.x * size / static_cast<float>(cells);
        p.y = y0 + p.y * size / static_cast<float>(cells);
        p.z = z;
    }
    mesh.ComputeBoundingBox();
    return mesh;
}

bool TriangleContains(const CObjTriMesh& mesh, int t, float x, float y)
{
    const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
    const CORVAPt& a = mesh.m_vPoints[static_cast<size_t>(tri.i0)];
    const CORVAPt& b = mesh.m_vPoints[static_cast<size_t>(tri.i1)];
    const CORVAPt& c = mesh.m_vPoints[static_cast<size_t>(tri.i2)];
    auto side = [](const CORVAPt& p, const CORVAPt& q, float px, float py) {
        return (q.x - p.x) * (py - p.y) - (q.y - p.y) * (px - p.x);
    };
    const float s0 = side(a, b, x, y), s1 = side(b, c, x, y), s2 = side(c, a, x, y);
    return (s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0);
}

// A 100 x 100 pixel main view, one pixel per world unit, client (x, y)
// showing world (x - 50, 50 - y), with a current GL context for the
// selection pass.
class PickTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.IsValid()) << gl.Error();
        ASSERT_TRUE(gl.MakeCurrent());
        tools.views.Main().LookDownZ(0.0f, 0.0f, 50.0f, 100, 100);
    }

    GLContext gl{100, 100};
    ToolDocument tools;
    CORVAInteractionElement element;
};

TEST_F(PickTest, AClickPicksTheNearerOfTwoMeshesInEitherListOrder)
{
    CObjTriMesh nearMesh = Square(-5.0f, -5.0f, 10.0f, 10.0f);
    CObjTriMesh farMesh = Square(-5.0f, -5.0f, 10.0f, -10.0f);
    for (bool nearFirst : {false, true}) {
        SCOPED_TRACE(nearFirst ? "near first" : "far first");
        element.SetObjectList(nearFirst ? std::vector<CORVAObject*>{&nearMesh, &farMesh}
                                        : std::vector<CORVAObject*>{&farMesh, &nearMesh});
        int point = -2, triangle = -2;
        float hit[3] = {0.0f, 0.0f, 0.0f};
        // Client (52, 47) is world (2, 3).
        CORVAObject* picked = element.PickAtCursor(52, 47, point, triangle, hit);
        ASSERT_EQ(picked, &nearMesh);
        EXPECT_EQ(element.pickedObject, &nearMesh);
        ASSERT_GE(triangle, 0);
        EXPECT_TRUE(TriangleContains(nearMesh, triangle, 2.0f, 3.0f));
        EXPECT_NEAR(hit[0], 2.0f, 1e-3f);
        EXPECT_NEAR(hit[1], 3.0f, 1e-3f);
        EXPECT_NEAR(hit[2], 10.0f, 1e-3f);
        // Of the triangle's corners, (0, 5) is the nearest to (2, 3).
        ASSERT_GE(point, 0);
        EXPECT_EQ(point, element.NearestTriangleCorner(triangle, hit));
        const CORVAPt& corner = nearMesh.m_vPoints[static_cast<size_t>(point)];
        EXPECT_FLOAT_EQ(corner.x, 0.0f);
        EXPECT_FLOAT_EQ(corner.y, 5.0f);
    }
}

TEST_F(PickTest, RayObjectsWinOnlyWhenNearerThanTheSelectionHit)
{
    CObjTriMesh mesh = Square(-5.0f, -5.0f, 10.0f, 10.0f);
    // The mesh's hit lies 70 below the pick origin at window depth 0.1 (z 80).
    struct Case {
        float rayDistance;
        bool rayWins;
    };
    for (const Case& c : {Case{60.0f, true}, Case{75.0f, false}, Case{-1.0f, false}}) {
        TestObject line(kindLine);
        line.pickResult = c.rayDistance;
        line.SetBoundingBox(-50.0f, 50.0f, -50.0f, 50.0f, -50.0f, 90.0f);
        element.SetObjectList({&line, &mesh});
        int point = 0, triangle = 0;
        float hit[3];
        EXPECT_EQ(element.PickAtCursor(50, 50, point, triangle, hit),
                  c.rayWins ? static_cast<CORVAObject*>(&line) : &mesh)
            << c.rayDistance;
        EXPECT_EQ(element.pickedObject, &mesh) << "the selection pass settled on the mesh";
    }
}

TEST_F(PickTest, APointOfACloudIsPickedWithinItsQuad)
{
    CObjPtCloud cloud;
    for (float x : {-20.0f, 0.0f, 20.0f}) {
        CORVAPt p;
        p.x = x;
        p.y = 10.0f;
        p.z = 5.0f;
        cloud.m_vPoints.push_back(p);
    }
    cloud.ComputeBoundingBox();
    element.SetObjectList({&cloud});
    int point = -1, element2 = -1;
    float hit[3];
    // 5 pixels off the middle point: inside its 14-pixel quad.
    ASSERT_EQ(element.PickAtCursor(55, 44, point, element2, hit), &cloud);
    EXPECT_EQ(point, 1);
    EXPECT_FLOAT_EQ(hit[0], 0.0f);
    EXPECT_FLOAT_EQ(hit[1], 10.0f);
    EXPECT_FLOAT_EQ(hit[2], 5.0f);
    // Between the points, farther than a quad's reach from each: nothing.
    EXPECT_EQ(element.PickAtCursor(60, 20, point, element2, hit), nullptr);
}

TEST_F(PickTest, AGrazingHitTriesTheNextOneAndThenTheRay)
{
    // The near mesh's triangles have no normals: the line through the
    // cursor cannot be intersected with their planes.
    CObjTriMesh grazing = Square(-5.0f, -5.0f, 10.0f, 10.0f);
    for (CORVAMeshTri& t : grazing.m_vTriangles)
        t.nx = t.ny = t.nz = 0.0f;
    CObjTriMesh below = Square(-5.0f, -5.0f, 10.0f, -10.0f);
    element.SetObjectList({&grazing, &below});
    int point = 0, triangle = 0;
    float hit[3];
    EXPECT_EQ(element.PickAtCursor(50, 50, point, triangle, hit), &below);
    EXPECT_NEAR(hit[2], -10.0f, 1e-3f);

    TestObject line(kindLine);
    line.SetBoundingBox(-50.0f, 50.0f, -50.0f, 50.0f, -50.0f, 90.0f);
    element.SetObjectList({&grazing, &line});
    EXPECT_EQ(element.PickAtCursor(50, 50, point, triangle, hit), &line);
    EXPECT_EQ(element.pickedObject, nullptr);
}

TEST_F(PickTest, GeometryCoveringThePickBoxIsHitEvenWithAllCornersOutside)
{
    // One large triangle around the cursor and one small one far from it.
    CObjTriMesh mesh;
    for (auto [x, y] :
         {std::pair{-40.0f, -40.0f}, {40.0f, -40.0f}, {0.0f, 40.0f}, {30.0f, 30.0f}, {40.0f, 30.0f}, {35.0f, 40.0f}}) {
        CORVAPt p;
        p.x = x;
        p.y = y;
        mesh.AddVertex(p);
    }
    mesh.m_vTriangles.emplace_back(0, 1, 2);
    mesh.m_vTriangles.emplace_back(3, 4, 5);
    mesh.UpdateNormals();
    mesh.ComputeBoundingBox();
    element.SetObjectList({&mesh});
    std::vector<SelectionHit> hits;
    element.SelectHits(50, 50, hits);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].elementIndex, 0);
    EXPECT_EQ(hits[0].objectPosition, 0);
}

TEST_F(PickTest, AnOverflowingSelectionBufferGivesNoHitsNeverPartialRecords)
{
    // Every triangle of a fine grid lies under the pick box: five values per
    // hit, so more than 20,000 triangles cannot be recorded.
    CObjTriMesh fits = Square(-1.0f, -1.0f, 2.0f, 0.0f, 60);         // 7,200 triangles
    CObjTriMesh overflows = Square(-1.0f, -1.0f, 2.0f, 0.0f, 110);   // 24,200 triangles
    std::vector<SelectionHit> hits;
    element.SetObjectList({&fits});
    element.SelectHits(50, 50, hits);
    EXPECT_EQ(hits.size(), 7200u);
    for (size_t i = 1; i < hits.size(); ++i)
        ASSERT_LE(hits[i - 1].depth, hits[i].depth) << "nearest first";

    hits.clear();
    element.SetObjectList({&overflows});
    element.SelectHits(50, 50, hits);
    EXPECT_TRUE(hits.empty());
    int point = 0, triangle = 0;
    float hit[3];
    EXPECT_EQ(element.PickAtCursor(50, 50, point, triangle, hit), nullptr);
}

TEST(SelectionRecords, CollectHitsReadsWholeRecordsSortedByDepth)
{
    struct Case {
        const char* name;
        int count;
        std::vector<uint32_t> buffer;
        std::vector<SelectionHit> expected;
    };
    const Case cases[] = {
        {"overflow", -1, {2, 5, 9, 0, 3}, {}},
        {"none", 0, {2, 5, 9, 0, 3}, {}},
        {"sorted by nearest depth, ties in buffer order",
         3,
         {2, 700, 900, 1, 4, 2, 300, 400, 0, 8, 2, 700, 800, 2, 5},
         {{8, 0, 300.0f}, {4, 1, 700.0f}, {5, 2, 700.0f}}},
        {"a record without two names is skipped", 2, {1, 50, 60, 7, 2, 80, 90, 0, 6}, {{6, 0, 80.0f}}},
        {"a record cut off by the buffer's end is not read", 2, {2, 10, 20, 0, 1, 2, 30}, {{1, 0, 10.0f}}},
    };
    for (const Case& c : cases) {
        std::vector<SelectionHit> hits;
        CORVAInteractionElement::CollectHits(c.count, c.buffer, hits);
        ASSERT_EQ(hits.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < hits.size(); ++i) {
            EXPECT_EQ(hits[i].elementIndex, c.expected[i].elementIndex) << c.name;
            EXPECT_EQ(hits[i].objectPosition, c.expected[i].objectPosition) << c.name;
            EXPECT_EQ(hits[i].depth, c.expected[i].depth) << c.name;
        }
    }
}

TEST(ElementBanner, AStripOf36PixelsAlongTheBottomOfThePaintingView)
{
    GLContext gl(64, 64);
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    ASSERT_TRUE(gl.MakeCurrent());
    ToolDocument tools;
    tools.views.Main().LookDownZ(0.0f, 0.0f, 32.0f, 64, 64);
    CORVAInteractionElement element;
    element.currentView = &tools.views.Main();
    glViewport(0, 0, 64, 64);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    element.DrawStatusBanner("");
    glFinish();
    // Red-orange at half alpha over black, window rows from the bottom.
    const auto strip = gl.ReadPixel(10, 5);
    EXPECT_NEAR(strip[0], 127, 2);
    EXPECT_NEAR(strip[1], 25, 2);
    EXPECT_NEAR(strip[2], 12, 2);
    EXPECT_EQ(gl.ReadPixel(10, 35)[0], strip[0]);
    EXPECT_EQ(gl.ReadPixel(10, 37)[0], 0) << "above the strip";
    EXPECT_EQ(gl.ReadPixel(10, 60)[0], 0);
}

}   // namespace
