// Longest-edge bisection and the plain circumcircle flip test of the refiner.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "mesh/resolution/CORVARefineMesh.h"
#include "objects/CObjTriMesh.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;

float SquaredEdge(const CObjTriMesh& mesh, int a, int b)
{
    const CORVAPt &p = mesh.m_vPoints[a], &q = mesh.m_vPoints[b];
    const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
    return dx * dx + dy * dy + dz * dz;
}

float LongestSquaredEdge(const CObjTriMesh& mesh)
{
    float longest = 0.0f;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k)
            longest = std::max(longest, SquaredEdge(mesh, t.Corner(k), t.Corner((k + 1) % 3)));
    return longest;
}

double Area(const CObjTriMesh& mesh)
{
    double area = 0.0;
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        const CORVAPt &a = mesh.m_vPoints[t.i0], &b = mesh.m_vPoints[t.i1], &c = mesh.m_vPoints[t.i2];
        const double u[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, v[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
        const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        area += 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    }
    return area;
}

bool SameMesh(const CObjTriMesh& a, const CObjTriMesh& b)
{
    if (a.GetNumPoints() != b.GetNumPoints() || a.GetNumTriangles() != b.GetNumTriangles())
        return false;
    for (int i = 0; i < a.GetNumPoints(); ++i) {
        const CORVAPt &p = a.m_vPoints[i], &q = b.m_vPoints[i];
        if (p.x != q.x || p.y != q.y || p.z != q.z || p.nx != q.nx || p.ny != q.ny || p.nz != q.nz || p.tag != q.tag)
            return false;
    }
    for (int i = 0; i < a.GetNumTriangles(); ++i) {
        const CORVAMeshTri &s = a.m_vTriangles[i], &t = b.m_vTriangles[i];
        if (s.i0 != t.i0 || s.i1 != t.i1 || s.i2 != t.i2)
            return false;
    }
    return true;
}

void ExpectSound(const CObjTriMesh& mesh, bool closed)
{
    const MeshCheck check = CheckMesh(mesh);
    EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.edgeManifold && check.vertexManifold &&
                check.oriented && check.unusedVertices == 0 && check.closed == closed)
        << check.Describe();
}

// A grid of 4 x 4 unit squares stretched to 4 x 1: edges along x 1, along y
// 0.25, diagonals about 1.03.
CObjTriMesh StretchedGrid()
{
    CObjTriMesh mesh = MakeGrid(4, 4);
    for (CORVAPt& p : mesh.m_vPoints)
        p.y *= 0.25f;
    mesh.ComputeBoundingBox();
    return mesh;
}

TEST(BisectLongEdges, LengthModeLeavesNoEdgeLongerThanTheLimitOnOpenAndClosedMeshes)
{
    struct Case {
        const char* name;
        CObjTriMesh mesh;
        bool closed;
        float limit;
    };
    Case cases[] = {{"grid", StretchedGrid(), false, 0.3f},
                    {"sphere", MakeSphere(8, 12, 2.0f), true, 0.4f},
                    {"hemisphere", MakeHemisphere(8, 16, 1.0f), false, 0.2f}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double area = Area(c.mesh);
        // With a count of 0 and of -1 (short edges never queued) alike.
        for (const int count : {0, -1}) {
            CObjTriMesh out;
            CORVARefineMesh refiner;
            ASSERT_EQ(refiner.BisectLongEdges(c.mesh, out, c.limit, count), 0);
            EXPECT_LE(LongestSquaredEdge(out), c.limit * c.limit);
            EXPECT_GT(out.GetNumTriangles(), c.mesh.GetNumTriangles());
            ExpectSound(out, c.closed);
            // Midpoint splits keep the surface: the same area, every
            // triangle facing its input's way.
            EXPECT_NEAR(Area(out), area, 1e-4 * area);
            for (const CORVAPt& p : out.m_vPoints)
                EXPECT_EQ(p.tag, 0);
        }
    }
}

TEST(BisectLongEdges, CountModeAddsOneVertexPerBisectionLongestEdgeFirst)
{
    CObjTriMesh mesh = StretchedGrid();
    const int before = mesh.GetNumPoints();
    // One bisection: the longest edges are the diagonals (1.0308); the
    // first one queued of them is split, at its midpoint.
    {
        CObjTriMesh out;
        CORVARefineMesh refiner;
        ASSERT_EQ(refiner.BisectLongEdges(mesh, out, 0.0f, before + 1), 0);
        ASSERT_EQ(out.GetNumPoints(), before + 1);
        EXPECT_EQ(out.GetNumTriangles(), mesh.GetNumTriangles() + 2);
        const CORVAPt& m = out.m_vPoints.back();
        // A diagonal's midpoint lies half a cell off the grid lines.
        const float fx = m.x - std::floor(m.x), fy = m.y / 0.25f - std::floor(m.y / 0.25f);
        EXPECT_FLOAT_EQ(fx, 0.5f);
        EXPECT_FLOAT_EQ(fy, 0.5f);
    }
    // Counts the mesh has reached already give a plain copy.
    for (const int count : {1, before - 1, before}) {
        CObjTriMesh out = MakeTetrahedron();
        CORVARefineMesh refiner;
        ASSERT_EQ(refiner.BisectLongEdges(mesh, out, 0.1f, count), 0);
        EXPECT_TRUE(SameMesh(out, mesh)) << count;
    }
    // Larger counts are reached exactly; the limit does not matter there.
    for (const int extra : {5, 40, 200}) {
        CObjTriMesh out;
        CORVARefineMesh refiner;
        ASSERT_EQ(refiner.BisectLongEdges(mesh, out, 100.0f, before + extra), 0);
        EXPECT_EQ(out.GetNumPoints(), before + extra) << extra;
        ExpectSound(out, false);
    }
}

TEST(BisectLongEdges, NothingToSplitGivesACopyAndInPlaceMatchesAnotherOutput)
{
    CObjTriMesh mesh = MakeSphere(6, 10, 1.0f);
    {
        // With a negative count no edge is queued; with 0 the longest one
        // is queued but already short enough.
        for (const int count : {-1, 0}) {
            CObjTriMesh out = MakeCube();
            CORVARefineMesh refiner;
            ASSERT_EQ(refiner.BisectLongEdges(mesh, out, 10.0f, count), 0);
            EXPECT_EQ(out.GetNumTriangles(), mesh.GetNumTriangles()) << count;
            EXPECT_EQ(out.GetNumPoints(), mesh.GetNumPoints()) << count;
        }
    }
    CObjTriMesh out = MakeCube();
    CORVARefineMesh refiner;
    ASSERT_EQ(refiner.BisectLongEdges(mesh, out, 0.3f, -1), 0);
    CObjTriMesh inPlace = mesh;
    ASSERT_EQ(refiner.BisectLongEdges(inPlace, inPlace, 0.3f, -1), 0);
    EXPECT_TRUE(SameMesh(out, inPlace));
    ExpectSound(inPlace, true);
}

TEST(BisectLongEdges, LogsTheEdgesQueuedAndTheCountsBeforeAndAfter)
{
    LogCapture log;
    CObjTriMesh mesh = MakeGrid(2, 2);   // 16 edges: 12 of length 1, 4 diagonals
    CObjTriMesh out;
    CORVARefineMesh refiner;
    refiner.m_pMonitor = log.Monitor();
    ASSERT_EQ(refiner.BisectLongEdges(mesh, out, 1.2f, -1), 0);
    EXPECT_TRUE(log.Contains("4 edges to be bisected\n")) << log.Text();
    // Four inner diagonals split: each adds the 12 half-edges of four new
    // triangles to the 24.
    EXPECT_TRUE(log.Contains("edges 24->72, vertices 9->13\n")) << log.Text();
    EXPECT_EQ(out.GetNumPoints(), 13);
}

TEST(BisectLongEdges, FailuresLeaveTheOutputAsItWas)
{
    CObjTriMesh broken = MakeGrid(2, 2);
    broken.m_vTriangles[3].i1 = 99;
    const CObjTriMesh grid = MakeGrid(2, 2);
    const struct {
        const char* name;
        const CObjTriMesh& mesh;
        float limit;
        int count;
    } cases[] = {{"corner outside the points", broken, 0.5f, -1},
                 {"limit not a number", grid, std::nanf(""), -1},
                 {"limit not a number, count 0", grid, std::nanf(""), 0}};
    for (const auto& c : cases) {
        CObjTriMesh in = c.mesh, out = MakeTetrahedron();
        CORVARefineMesh refiner;
        EXPECT_EQ(refiner.BisectLongEdges(in, out, c.limit, c.count), -1) << c.name;
        EXPECT_TRUE(SameMesh(out, MakeTetrahedron())) << c.name;
    }
    // By count the limit is not read.
    CObjTriMesh in = grid, out;
    EXPECT_EQ(CORVARefineMesh().BisectLongEdges(in, out, std::nanf(""), 12), 0);
    EXPECT_EQ(out.GetNumPoints(), 12);
}

TEST(BisectLongEdges, TheRecordCapFailsTheInitialQueueAndEndsTheSplitsEarly)
{
    CObjTriMesh mesh = MakeGrid(3, 3);   // 33 edges
    const int before = mesh.GetNumPoints();
    {
        CObjTriMesh out = MakeTetrahedron();
        CORVARefineMesh refiner;
        refiner.m_nEdgeRecordLimit = 32;
        EXPECT_EQ(refiner.BisectLongEdges(mesh, out, 0.1f, -1), -1);
        EXPECT_TRUE(SameMesh(out, MakeTetrahedron()));
    }
    // Room for one split's four records: the second split is made, its
    // edges are not queued, and the run ends with its result.
    CObjTriMesh out;
    CORVARefineMesh refiner;
    refiner.m_nEdgeRecordLimit = 33 + 5;
    EXPECT_EQ(refiner.BisectLongEdges(mesh, out, 0.1f, -1), 0);
    EXPECT_EQ(out.GetNumPoints(), before + 2);
    ExpectSound(out, false);
}

TEST(CircumcircleTest3D, FlipsWhenEitherCircleHoldsTheFarCorner)
{
    struct Case {
        const char* name;
        std::array<float, 3> P0, P1, P2, P3;
        bool flip;
    };
    const Case cases[] = {
        {"thin pair", {0, 0, 0}, {1, 0, 0}, {0.5f, 0.1f, 0}, {0.5f, -0.1f, 0}, true},
        {"tall pair", {0, 0, 0}, {1, 0, 0}, {0.5f, 1, 0}, {0.5f, -1, 0}, false},
        // Collinear first triangle: no circle, and the second one misses P2.
        {"collinear", {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0.5f, -1, 0}, false},
        // Each circle lies in its own plane: in one plane the pair flips,
        // with P3 lifted out of it neither circle holds the far corner...
        {"flat", {0, 0, 0}, {1, 0, 0}, {0.5f, 1, 0}, {0.5f, -0.2f, 0}, true},
        {"lifted", {0, 0, 0}, {1, 0, 0}, {0.5f, 1, 0}, {0.5f, -0.2f, 1}, false},
        // ... and here only the second circle, of (P3, P1, P0), holds P2.
        {"second circle", {0, 0, 0}, {1, 0, 0}, {0.5f, 0.1f, 0}, {0.5f, -0.1f, 3}, true},
    };
    CORVARefineMesh refiner;
    for (const Case& c : cases)
        EXPECT_EQ(refiner.CircumcircleTest3D(c.P0.data(), c.P1.data(), c.P2.data(), c.P3.data()), c.flip) << c.name;
}

}   // namespace
