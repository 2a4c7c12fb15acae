// Border closing after cloud meshing: every loop is filled from its own
// edges, a patch stays only when it closes its loop exactly, and a rejected
// patch leaves the mesh and the front set as they were.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "mesh/MeshFuncTestSupport.h"
#include "mesh/meshing/CORVAMeshing.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;

// Grid cells (i, j) of MakeGrid(nx, ny) removed, as holes.
struct Block {
    int x0, y0, w, h;
};

CObjTriMesh GridWithHoles(int nx, int ny, const std::vector<Block>& blocks)
{
    return WithoutTriangles(MakeGrid(nx, ny), [&](int t) {
        const int i = (t / 2) % nx, j = (t / 2) / nx;
        for (const Block& b : blocks)
            if (i >= b.x0 && i < b.x0 + b.w && j >= b.y0 && j < b.y0 + b.h)
                return true;
        return false;
    });
}

struct Closing {
    explicit Closing(CObjTriMesh& mesh, float radius)
    {
        meshing.m_pMonitor = log.Monitor();
        meshing.m_pMesh = &mesh;
        meshing.m_fSearchRadius = radius;
    }
    LogCapture log;
    CORVAMeshing meshing;
};

int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(CORVAMeshingBorders, EveryHoleIsFilledFromItsOwnEdgesAndTheRimStaysOpen)
{
    // Two holes of 2 x 2 cells (8 border points each) inside a 10 x 6 grid;
    // the rim (32 points) has no point outside it and stays open.
    CObjTriMesh mesh = GridWithHoles(10, 6, {{1, 1, 2, 2}, {6, 2, 2, 2}});
    const int before = mesh.GetNumTriangles();
    const int points = mesh.GetNumPoints();
    ASSERT_EQ(CheckMesh(mesh).boundaryEdges, 32 + 8 + 8);
    Closing c(mesh, 3.0f);
    c.meshing.CloseBorders();

    EXPECT_TRUE(c.log.Contains("Border 0: 32 points: Not filled\n")) << c.log.Text();
    EXPECT_TRUE(c.log.Contains("Border 1: 8 points: Filled\n")) << c.log.Text();
    EXPECT_TRUE(c.log.Contains("Border 2: 8 points: Filled\n")) << c.log.Text();
    EXPECT_EQ(mesh.GetNumPoints(), points);
    EXPECT_EQ(mesh.GetNumTriangles(), before + 2 * 6);   // a loop of 8 points takes 6 triangles
    const MeshCheck check = CheckMesh(mesh);
    EXPECT_EQ(check.boundaryEdges, 32) << check.Describe();
    EXPECT_TRUE(check.edgeManifold && check.vertexManifold && check.oriented && check.noDegenerate) << check.Describe();
    // Caches that the new triangles make stale are dropped.
    EXPECT_EQ(mesh.GetMeshEdges(), nullptr);
    EXPECT_EQ(mesh.m_fAverageEdgeLength, -1.0f);
}

TEST(CORVAMeshingBorders, ATriangularHoleIsClosedByOneTriangle)
{
    // One triangle of a closed sphere removed: three border edges.
    CObjTriMesh mesh = WithoutTriangles(MakeIcosphere(2), std::vector<int>{7});
    Closing c(mesh, 2.0f);
    c.meshing.CloseBorders();
    EXPECT_TRUE(c.log.Contains("Border 0: 3 points: Filled\n")) << c.log.Text();
    EXPECT_EQ(Count(c.log.Text(), "Border"), 1);
    EXPECT_EQ(mesh.GetNumTriangles(), MakeIcosphere(2).GetNumTriangles());
    const MeshCheck check = CheckMesh(mesh);
    EXPECT_TRUE(check.closed && check.oriented && check.edgeManifold) << check.Describe();
}

TEST(CORVAMeshingBorders, AMeshWithoutBorderIsLeftAsItWasAndNothingIsLogged)
{
    CObjTriMesh mesh = MakeIcosphere(1);
    const CObjTriMesh original = mesh;
    Closing c(mesh, 2.0f);
    c.meshing.CloseBorders();
    EXPECT_EQ(Count(c.log.Text(), "Border"), 0) << c.log.Text();
    ASSERT_EQ(mesh.GetNumTriangles(), original.GetNumTriangles());
    for (int t = 0; t < mesh.GetNumTriangles(); ++t)
        EXPECT_EQ(mesh.m_vTriangles[t].Corner(0), original.m_vTriangles[t].Corner(0));
}

TEST(CORVAMeshingBorders, ARejectedPatchIsTakenOutExactlyAndTheNextLoopIsStillFilled)
{
    // A hole of 6 x 4 cells is larger than the search radius lets a fill
    // close; the single-cell hole after it is closed all the same.
    CObjTriMesh mesh = GridWithHoles(12, 8, {{1, 2, 6, 4}, {9, 3, 1, 1}});
    const CObjTriMesh original = mesh;
    Closing c(mesh, 1.2f);
    c.meshing.CloseBorders();
    EXPECT_TRUE(c.log.Contains("Border 1: 20 points: Not filled\n")) << c.log.Text();
    EXPECT_TRUE(c.log.Contains("Border 2: 4 points: Filled\n")) << c.log.Text();
    EXPECT_EQ(Count(c.log.Text(), "Not filled"), 2);

    // Everything but the two triangles of the small hole is as before.
    ASSERT_EQ(mesh.GetNumTriangles(), original.GetNumTriangles() + 2);
    ASSERT_EQ(mesh.GetNumPoints(), original.GetNumPoints());
    for (int t = 0; t < original.GetNumTriangles(); ++t)
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(mesh.m_vTriangles[t].Corner(k), original.m_vTriangles[t].Corner(k)) << t;
    for (int v = 0; v < mesh.GetNumPoints(); ++v)
        ASSERT_EQ(mesh.m_vPoints[v].x, original.m_vPoints[v].x);
    EXPECT_EQ(CheckMesh(mesh).boundaryEdges, 40 + 20);

    // No record of a removed triangle is left in the chains, and the big
    // hole's border edges are front edges of the grid's triangles again.
    const CORVAMeshing::CEdges& edges = c.meshing.m_Edges;
    int frontRecords = 0;
    for (const int32_t head : edges.EdgeHeads)
        for (int32_t r = head; r >= 0; r = edges.EdgeRecords[r].next) {
            const int32_t mark = edges.EdgeRecords[r].mark;
            EXPECT_TRUE(mark < mesh.GetNumTriangles() && ~mark < original.GetNumTriangles()) << mark;
            frontRecords += mark < 0 ? 1 : 0;
        }
    EXPECT_EQ(frontRecords, 40 + 20);
}

TEST(CORVAMeshingBorders, ExtractTrianglesFromCopiesTheNewTrianglesWithTheirVertices)
{
    CObjTriMesh mesh = MakeGrid(3, 2);
    CORVAMeshing meshing;
    meshing.m_pMesh = &mesh;
    CObjTriMesh target = MakeTetrahedron();
    meshing.ExtractTrianglesFrom(10, target);
    ASSERT_EQ(target.GetNumTriangles(), 2);
    EXPECT_EQ(target.GetNumPoints(), 4);   // the last cell's corners, once each
    EXPECT_EQ(target.m_vPoints[target.m_vTriangles[0].i0].x, mesh.m_vPoints[mesh.m_vTriangles[10].i0].x);
    EXPECT_EQ(CheckMesh(target).boundaryEdges, 4);
    meshing.ExtractTrianglesFrom(12, target);
    EXPECT_EQ(target.GetNumTriangles(), 0);
    EXPECT_EQ(target.GetNumPoints(), 0);
}

}   // namespace

namespace {

// The vertices of a level-3 icosphere (radius 10) without those within
// `gap` mm of its top (the top vertex at least): a closed surface cloud with
// a hole over the pole.
CObjPtCloud SphereCloudWithHole(float gap)
{
    const CObjTriMesh sphere = MakeIcosphere(3, 10.0f);
    CObjPtCloud cloud;
    for (const CORVAPt& p : sphere.m_vPoints) {
        const float dx = p.x, dy = p.y, dz = p.z - 10.0f;
        if (dx * dx + dy * dy + dz * dz > std::max(gap * gap, 1e-6f))
            cloud.AddPoint(p);
    }
    cloud.ComputeBoundingBox();
    return cloud;
}

TEST(CORVAMeshingBorders, MeshCloudWithPostprocessingClosesTheHolesItLeavesIntoOneOutwardMesh)
{
    // The front spans the smaller gaps itself; the largest one is left as a
    // hole of one loop, which the closing fills.
    struct Row {
        float gap;
        int removed;
        int filled;
    };
    for (const Row row : {Row{0.0f, 1, 0}, Row{2.2f, 7, 0}, Row{3.0f, 15, 0}, Row{4.0f, 23, 1}}) {
        CObjPtCloud cloud = SphereCloudWithHole(row.gap);
        ASSERT_EQ(cloud.GetNumPoints(), 642 - row.removed) << row.gap;
        LogCapture log;
        CORVAMeshing meshing;
        meshing.m_pMonitor = log.Monitor();
        CObjTriMesh mesh;
        const float radius = 4.0f * cloud.GetAveragePointDistance();
        ASSERT_EQ(meshing.MeshCloud(cloud, radius, 2.0943952f, -1.0f, 0, mesh, 1, 1), 0) << row.gap;
        const MeshCheck check = CheckMesh(mesh);
        EXPECT_TRUE(check.closed && check.edgeManifold && check.vertexManifold && check.oriented && check.noDegenerate)
            << row.gap << ": " << check.Describe() << "\n"
            << log.Text();
        EXPECT_GT(SignedVolume(mesh), 0.0) << row.gap;
        EXPECT_EQ(Count(log.Text(), "Not filled"), 0) << log.Text();
        EXPECT_EQ(meshing.m_bUseNormals, 0);
        EXPECT_EQ(Count(log.Text(), "Filled\n"), row.filled) << row.gap << "\n" << log.Text();
    }
}

}   // namespace

namespace {

// The fill candidate of the edge from (0, 0, 0) to (2, 0, 0), the open side
// y > 0, with one free point at (1, 1.5, 0) and an obstacle triangle whose
// first corner (1, 0.5, 0) lies inside the candidate's circumcircle and
// whose edges cross the candidate triangle's edges seen from above.
int32_t FillCandidateWithObstacle(float tiltDeg, float lift, float shift)
{
    const float c = std::cos(tiltDeg * 3.1415927f / 180.0f), s = std::sin(tiltDeg * 3.1415927f / 180.0f);
    // The obstacle turned about the x axis through its first corner.
    const auto corner = [&](float x, float y) {
        const float dy = y - 0.5f;
        return V3{x + shift, 0.5f + c * dy, lift + s * dy};
    };
    CObjTriMesh mesh =
        MeshFrom({{0, 0, 0}, {1, -1, 0}, {2, 0, 0}, corner(1.0f, 0.5f), corner(3.0f, 0.6f), corner(3.0f, 1.0f)},
                 {{0, 1, 2}, {3, 4, 5}});
    CORVAMeshing meshing;
    meshing.InitFrontFromMesh(mesh, 3.0f, 3.1415927f);
    CORVAPt q;
    q.x = 1.0f;
    q.y = 1.5f;
    q.tag = CORVAMeshing::TagFree;
    CObjPtCloud& cloud = meshing.m_InternalCloud;
    cloud.AddPoint(q);
    meshing.m_Edges.EdgeHeads.push_back(-1);
    cloud.m_fAvgPointDistance = -1.0f;
    cloud.ComputeBoundingBox();
    meshing.SetGrid(cloud.BuildCloudGrid(3.0f * cloud.GetAveragePointDistance()));
    // Vertex counters: the edge's triangle on the loop, the obstacle inside.
    for (int v = 0; v < mesh.GetNumPoints(); ++v)
        mesh.m_vPoints[v].tag = v < 3 ? 2 : 0;
    meshing.m_Edges.EdgeRecords[meshing.m_Edges.FindEdge(0, 2)].opposite = CORVAMeshing::NotSearched;
    const float up[3] = {0.0f, 0.0f, 1.0f};
    return meshing.FindFillCandidate(0, 2, up);
}

TEST(CORVAMeshingBorders, OnlyANearbyTriangleCloseToThePlaneOfTheNewTriangleAndCrossingItRejectsACandidate)
{
    struct Row {
        const char* what;
        float tiltDeg, lift, shift;
        int32_t candidate;
    };
    const Row rows[] = {
        {"crossing in the plane", 0.0f, 0.0f, 0.0f, -1},
        {"tilted by 20 degrees", 20.0f, 0.0f, 0.0f, -1},
        {"tilted by 45 degrees", 45.0f, 0.0f, 0.0f, 6},
        {"a little above", 0.0f, 0.2f, 0.0f, -1},
        {"half a point distance and more above", 0.0f, 0.9f, 0.0f, 6},
        {"as far below", 0.0f, -0.9f, 0.0f, 6},
        {"far away", 0.0f, 0.0f, 50.0f, 6},
    };
    for (const Row& row : rows)
        EXPECT_EQ(FillCandidateWithObstacle(row.tiltDeg, row.lift, row.shift), row.candidate) << row.what;
}

}   // namespace

namespace {

TEST(CORVAMeshingBorders, ExtraPointsBecomeVerticesOfAFillAndLeaveAgainWithARejectedOne)
{
    struct Row {
        float radius;
        int result, addedPoints, addedTriangles;
    };
    // A hole of 2 x 2 cells whose middle vertex is offered as an extra
    // point: a fan of 8 triangles around it; with a search radius shorter
    // than every edge nothing is built and the point goes again.
    for (const Row row : {Row{1.6f, 0, 1, 8}, Row{0.5f, -1, 0, 0}}) {
        CObjTriMesh mesh = GridWithHoles(4, 4, {{1, 1, 2, 2}});
        const int points = mesh.GetNumPoints(), triangles = mesh.GetNumTriangles();
        CORVAMeshing meshing;
        meshing.InitFrontFromMesh(mesh, row.radius, 3.1415927f);
        const int cloudPoints = meshing.m_InternalCloud.GetNumPoints();
        mesh.EnsureMeshEdges();
        std::vector<CObjPtCloud*> loops;
        CORVAMeshFunc().GetMeshBoundaries(mesh, loops, -1);
        ASSERT_EQ(loops.size(), 2u);
        CObjPtCloud extra;
        CORVAPt middle;
        middle.x = 2.0f;
        middle.y = 2.0f;
        middle.nz = 1.0f;
        extra.AddPoint(middle);
        const int r = meshing.FillBorder(*loops[1], extra);
        DeleteAll(loops);
        EXPECT_EQ(r, row.result) << row.radius;
        EXPECT_EQ(mesh.GetNumPoints(), points + row.addedPoints);
        EXPECT_EQ(mesh.GetNumTriangles(), triangles + row.addedTriangles);
        EXPECT_EQ(meshing.m_InternalCloud.GetNumPoints(), cloudPoints + row.addedPoints);
        const MeshCheck check = CheckMesh(mesh);
        EXPECT_TRUE(check.edgeManifold && check.oriented && check.noDegenerate) << check.Describe();
        EXPECT_EQ(check.boundaryEdges, row.result == 0 ? 16 : 24);
    }
}

}   // namespace
