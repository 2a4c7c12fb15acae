#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mesh/MeshFuncTestSupport.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;

CORVAPt At(float x, float y, float z)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    return p;
}

void ExpectAt(const CORVAPt& p, float x, float y, float z, float tolerance = 1e-5f)
{
    EXPECT_NEAR(p.x, x, tolerance);
    EXPECT_NEAR(p.y, y, tolerance);
    EXPECT_NEAR(p.z, z, tolerance);
}

void ExpectValid(const CObjTriMesh& mesh)
{
    const MeshCheck check = CheckMesh(mesh);
    EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.edgeManifold && check.vertexManifold &&
                check.oriented && check.unusedVertices == 0)
        << check.Describe();
}

double Area(const CObjTriMesh& mesh)
{
    double area = 0.0;
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        const CORVAPt& a = mesh.m_vPoints[t.i0];
        const CORVAPt& b = mesh.m_vPoints[t.i1];
        const CORVAPt& c = mesh.m_vPoints[t.i2];
        const double u[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
        const double v[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
        const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        area += 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    }
    return area;
}

// A 4 x 4 grid whose triangle `t` (or the whole unit cell of that triangle
// with `cell`) is shrunk to 5 % about its centre, so that only its edges are
// shorter than 0.2.
CObjTriMesh GridWithSmallSpot(int t, bool cell)
{
    CObjTriMesh mesh = MakeGrid(4, 4);
    const CORVAMeshTri tri = mesh.m_vTriangles[static_cast<size_t>(t)];
    std::vector<int> corners = {tri.i0, tri.i1, tri.i2};
    float centre[3] = {0.0f, 0.0f, 0.0f};
    if (cell) {
        // The four corners of the unit cell that holds the triangle's centroid.
        mesh.GetTriangleCenter(t, centre);
        const int i = static_cast<int>(std::floor(centre[0])), j = static_cast<int>(std::floor(centre[1]));
        corners = {j * 5 + i, j * 5 + i + 1, (j + 1) * 5 + i, (j + 1) * 5 + i + 1};
        centre[0] = static_cast<float>(i) + 0.5f;
        centre[1] = static_cast<float>(j) + 0.5f;
    } else {
        mesh.GetTriangleCenter(t, centre);
    }
    for (int v : corners) {
        CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(v)];
        p.x = centre[0] + 0.05f * (p.x - centre[0]);
        p.y = centre[1] + 0.05f * (p.y - centre[1]);
    }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

// An interior triangle of the 4 x 4 grid: one whose corners are all inner vertices or
// whose centroid lies in the cell (1..2, 1..2).
int InnerTriangle(const CObjTriMesh& mesh)
{
    for (int t = 0; t < mesh.GetNumTriangles(); ++t) {
        float c[3];
        mesh.GetTriangleCenter(t, c);
        if (c[0] > 1.0f && c[0] < 2.0f && c[1] > 1.0f && c[1] < 2.0f)
            return t;
    }
    return -1;
}

TEST(ClassifyShortEdges, NamesTheShortEdgeFoundFirst)
{
    struct Case {
        float p1x, p2x;   // p0 at the origin, all on the x axis
        float limit;      // squared
        int expected;
    };
    // Squared edges (0-1, 1-2, 2-0): (1, 4, 9), then (9, 1, 16), then (9, 4, 1).
    const Case cases[] = {
        {1, 3, 10, 3},      // all short
        {1, 3, 5, 0},       // 0-1 and 1-2 short, 2-0 long
        {1, 3, 2, 0},       // 0-1 short alone
        {1, 3, 1, -1},      // 0-1 exactly at the limit is not short
        {3, 4, 2, 1},       // 1-2 short
        {3, 1, 5, 1},       // 1-2 and 2-0 short: 1-2 comes first
        {3, 1, 2, 2},       // 2-0 short alone
        {3, 1, 0.5f, -1},   // none short
    };
    CORVAMeshFunc func;
    for (const Case& c : cases) {
        const float p0[3] = {0, 0, 0}, p1[3] = {c.p1x, 0, 0}, p2[3] = {c.p2x, 0, 0};
        EXPECT_EQ(func.ClassifyShortEdges(p0, p1, p2, c.limit), c.expected)
            << "p1 " << c.p1x << ", p2 " << c.p2x << ", limit " << c.limit;
    }
}

TEST(CollapseSmallTriangles, EdgesAtTheLimitCountAsLong)
{
    // Squared edges 0.25, 0.5 and 0.25.
    struct Case {
        float limit;
        int count;
        int32_t tag;
    };
    const Case cases[] = {
        {0.5f, 0, 1},        // the long edge exactly at the limit: neither collapsed nor tagged 2
        {0.50001f, 1, -1},   // all three short
        {0.25f, 0, 2},       // two at the limit, one above: all long
        {0.2f, 0, 2},
    };
    CORVAMeshFunc func;
    for (const Case& c : cases) {
        CObjTriMesh mesh = MeshFrom({{0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}}, {{0, 1, 2}});
        mesh.m_vTriangles[0].tag = 1;
        EXPECT_EQ(func.CollapseSmallTriangles(mesh, c.limit), c.count) << c.limit;
        EXPECT_EQ(mesh.m_vTriangles[0].tag, c.tag) << c.limit;
    }

    // Only triangles tagged 1 are looked at.
    CObjTriMesh mesh = MeshFrom({{0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}}, {{0, 1, 2}});
    mesh.m_vTriangles[0].tag = 0;
    EXPECT_EQ(func.CollapseSmallTriangles(mesh, 100.0f), 0);
    EXPECT_EQ(mesh.m_vTriangles[0].tag, 0);

    // A corner outside the points: nothing is touched.
    CObjTriMesh broken = MeshFrom({{0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}}, {{0, 1, 7}});
    broken.m_vTriangles[0].tag = 1;
    EXPECT_EQ(func.CollapseSmallTriangles(broken, 100.0f), 0);
    EXPECT_EQ(broken.m_vTriangles[0].tag, 1);
}

TEST(CollapseTriangleToIncentre, MovesTheFirstCornerAndRedirectsTheOthers)
{
    // Triangle 0 with its three neighbours; the incircle of (0,0), (3,0), (0,4)
    // has its centre at (1, 1).
    CObjTriMesh mesh = MeshFrom({{0, 0, 0}, {3, 0, 0}, {0, 4, 0}, {2, -2, 0}, {3, 3, 0}, {-2, 2, 0}},
                                {{0, 1, 2}, {1, 0, 3}, {2, 1, 4}, {0, 2, 5}});
    CORVAMeshFunc func;
    func.CollapseTriangleToIncentre(mesh, mesh.m_vTriangles[0]);
    ExpectAt(mesh.m_vPoints[0], 1.0f, 1.0f, 0.0f);
    EXPECT_EQ(mesh.m_vTriangles[0].tag, -1);
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(t.Corner(k) != 1 && t.Corner(k) != 2);
    // Each neighbour now names vertex 0 twice.
    EXPECT_EQ(mesh.m_vTriangles[2].i0, 0);
    EXPECT_EQ(mesh.m_vTriangles[2].i1, 0);

    // Collinear corners (a needle): the centroid.
    CObjTriMesh needle = MeshFrom({{0, 0, 0}, {1, 0, 0}, {5, 0, 0}}, {{0, 1, 2}});
    func.CollapseTriangleToIncentre(needle, needle.m_vTriangles[0]);
    ExpectAt(needle.m_vPoints[0], 2.0f, 0.0f, 0.0f);
    EXPECT_EQ(needle.m_vTriangles[0].i0, 0);
    EXPECT_EQ(needle.m_vTriangles[0].i1, 0);
    EXPECT_EQ(needle.m_vTriangles[0].i2, 0);
    EXPECT_EQ(needle.m_vTriangles[0].tag, -1);
}

TEST(CollapseEdgeToMidpoint, JoinsTheEdgeEndsAtTheMidpoint)
{
    CObjTriMesh mesh = MakeGrid(2, 2);
    const int t = 0;
    CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
    const int a = tri.Corner(1), b = tri.Corner(2);
    const CORVAPt pa = mesh.m_vPoints[a], pb = mesh.m_vPoints[b];
    CORVAMeshFunc func;
    func.CollapseEdgeToMidpoint(mesh, tri, 1);
    ExpectAt(mesh.m_vPoints[a], (pa.x + pb.x) / 2, (pa.y + pb.y) / 2, 0.0f);
    EXPECT_EQ(mesh.m_vTriangles[static_cast<size_t>(t)].tag, -1);
    for (const CORVAMeshTri& other : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k)
            EXPECT_NE(other.Corner(k), b);

    // Another slot changes nothing.
    CObjTriMesh same = MakeGrid(2, 2);
    const CObjTriMesh before = same;
    func.CollapseEdgeToMidpoint(same, same.m_vTriangles[0], 3);
    EXPECT_EQ(same.m_vTriangles[0].tag, before.m_vTriangles[0].tag);
    EXPECT_EQ(same.m_vPoints[same.m_vTriangles[0].i0].x, before.m_vPoints[before.m_vTriangles[0].i0].x);
}

TEST(RemoveShortEdgeTriangles, ASmallTriangleBecomesAVertexOfAValidMesh)
{
    LogCapture log;
    CORVAMeshFunc func;
    func.m_pMonitor = log.Monitor();
    CObjTriMesh grid = MakeGrid(4, 4);
    const int t = InnerTriangle(grid);
    ASSERT_GE(t, 0);
    CObjTriMesh mesh = GridWithSmallSpot(t, false);
    CObjTriMesh out;
    func.RemoveShortEdgeTriangles(mesh, out, 0.2f);
    EXPECT_TRUE(log.Contains("Triangles having short edges: 1\n"));
    // The triangle and its three neighbours go, two of its corners with them.
    EXPECT_EQ(out.GetNumTriangles(), mesh.GetNumTriangles() - 4);
    EXPECT_EQ(out.GetNumPoints(), mesh.GetNumPoints() - 2);
    ExpectValid(out);
    EXPECT_EQ(CheckMesh(out).boundaryEdges, 16);
    for (const CORVAMeshTri& tri : out.m_vTriangles)
        EXPECT_TRUE(tri.tag == 1 || tri.tag == 2);
    EXPECT_EQ(mesh.GetNumTriangles(), 32);   // the input stays
}

TEST(RemoveShortEdgeTriangles, NeighbouringCollapsesCloseUpInsteadOfTearing)
{
    // Both triangles of one cell are small: the second collapse meets a
    // vertex the first merged away.
    LogCapture log;
    CORVAMeshFunc func;
    func.m_pMonitor = log.Monitor();
    CObjTriMesh grid = MakeGrid(4, 4);
    CObjTriMesh mesh = GridWithSmallSpot(InnerTriangle(grid), true);
    CObjTriMesh out;
    func.RemoveShortEdgeTriangles(mesh, out, 0.2f);
    EXPECT_TRUE(log.Contains("Triangles having short edges: 2\n"));
    // The cell's two triangles and the four across its sides; three of its
    // four corners.
    EXPECT_EQ(out.GetNumTriangles(), mesh.GetNumTriangles() - 6);
    EXPECT_EQ(out.GetNumPoints(), mesh.GetNumPoints() - 3);
    ExpectValid(out);
    EXPECT_EQ(CheckMesh(out).boundaryEdges, 16);

    // In place, and nothing to do.
    CObjTriMesh clean = MakeGrid(4, 4);
    func.RemoveShortEdgeTriangles(clean, clean, 0.2f);
    EXPECT_EQ(clean.GetNumTriangles(), 32);
    ExpectValid(clean);
}

TEST(InsertPointsBySplitting, ClampsTheWeightsIntoTheTriangle)
{
    struct Case {
        CORVAPt point;
        float wA, wB, wC;   // weights of the corners A, B, C
    };
    const Case cases[] = {
        {At(0, 0, 0), 0.8f, 0.1f, 0.1f},                               // on the first corner
        {At(10, 0, 0), 0.1f, 0.81f, 0.09f},                            // on the second corner
        {At(0, 10, 0), 0.1f, 0.09f, 0.81f},                            // on the third corner
        {At(10.0f / 3, 10.0f / 3, 4), 1.0f / 3, 1.0f / 3, 1.0f / 3},   // above the centroid
        {At(5, 5, 0), 0.1f, 0.45f, 0.45f},                             // on the long edge
    };
    CORVAMeshFunc func;
    for (const Case& c : cases) {
        CObjTriMesh mesh = MeshFrom({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {{0, 1, 2}});
        CObjTriMesh out;
        ASSERT_EQ(func.InsertPointsBySplitting(mesh, out, {c.point}), 0);
        ASSERT_EQ(out.GetNumPoints(), 4);
        ASSERT_EQ(out.GetNumTriangles(), 3);
        const CORVAPt& p = out.m_vPoints[3];
        ExpectAt(p, 10.0f * c.wB, 10.0f * c.wC, 0.0f, 1e-4f);
        EXPECT_FLOAT_EQ(p.nz, 1.0f);
        EXPECT_EQ(p.tag, 0);
        for (const CORVAMeshTri& t : out.m_vTriangles) {
            EXPECT_EQ(t.i2, 3);
            EXPECT_EQ(t.tag, 0);
            EXPECT_FLOAT_EQ(t.nz, 1.0f);
        }
        ExpectValid(out);
        EXPECT_EQ(CheckMesh(out).boundaryEdges, 3);
        EXPECT_NEAR(c.wA + c.wB + c.wC, 1.0f, 1e-6f);
    }
}

TEST(InsertPointsBySplitting, TwoPointsOverOneTriangleSplitItWithoutOverlap)
{
    CObjTriMesh mesh = MakeGrid(2, 2);
    const double area = Area(mesh);
    // Both points over the triangle that holds (0.3, 0.3) or (0.7, 0.2).
    CORVAMeshFunc func;
    CObjTriMesh out;
    ASSERT_EQ(func.InsertPointsBySplitting(mesh, out, {At(0.2f, 0.15f, 0), At(0.35f, 0.1f, 0)}), 0);
    EXPECT_EQ(out.GetNumPoints(), mesh.GetNumPoints() + 2);
    EXPECT_EQ(out.GetNumTriangles(), mesh.GetNumTriangles() + 4);
    ExpectValid(out);
    EXPECT_NEAR(Area(out), area, 1e-5);
    EXPECT_EQ(CheckMesh(out).boundaryEdges, 8);
}

TEST(InsertPointsBySplitting, APointFarFromTheMeshLeavesTheOutputAlone)
{
    CObjTriMesh mesh = MeshFrom({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {{0, 1, 2}});
    CObjTriMesh out = MakeTetrahedron();
    CORVAMeshFunc func;
    EXPECT_EQ(func.InsertPointsBySplitting(mesh, out, {At(1, 1, 0), At(1, 1, 200)}), -1);
    EXPECT_EQ(out.GetNumPoints(), 4);
    EXPECT_EQ(out.GetNumTriangles(), 4);

    // In place; no points gives a copy.
    EXPECT_EQ(func.InsertPointsBySplitting(mesh, mesh, {}), 0);
    EXPECT_EQ(mesh.GetNumTriangles(), 1);
    EXPECT_EQ(func.InsertPointsBySplitting(mesh, mesh, {At(1, 1, 0)}), 0);
    EXPECT_EQ(mesh.GetNumTriangles(), 3);

    CObjTriMesh empty;
    EXPECT_EQ(func.InsertPointsBySplitting(empty, out, {At(0, 0, 0)}), -1);
}

}   // namespace
