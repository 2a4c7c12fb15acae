/*
 * Checks how the open edges of a triangle mesh are followed into a closed loop. TrackBoundary
 * starts from a triangle and yields one point per open edge; NextBoundaryEdge and
 * NextBoundaryEdgeAtVertex each make a single step of such a walk, moving a triangle pointer and
 * an edge slot. Slot k is the edge from corner k to the next corner, with slot 2 running back to
 * corner 0. The remaining tests cover the orientation test for two neighbours and the view markers
 * for a single step.
 */
#include <gtest/gtest.h>

#include <vector>

#include "mesh/MeshFuncTestSupport.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVAView.h"
#include "support/MeshShapes.h"

namespace {

using orvena::platform::MsgResult;
using orvena::test::EdgeStartVertices;
using orvena::test::LogCapture;
using orvena::test::MeshFrom;
using orvena::test::PointsOnTheirVertices;
using orvena::test::Tags;

// log is declared before func, so the monitor that func points at is still alive when func is
// destroyed.
class TrackBoundaryTest : public ::testing::Test {
protected:
    void SetUp() override { func.m_pMonitor = log.Monitor(); }
    LogCapture log;
    CORVAMeshFunc func;
};

TEST_F(TrackBoundaryTest, SingleTriangleGivesItsThreeCorners)
{
    CObjTriMesh mesh = MeshFrom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    CObjPtCloud loop;
    EXPECT_EQ(func.TrackBoundary(mesh, &mesh.m_vTriangles[0], 100, loop), 0);
    EXPECT_EQ(Tags(loop), (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(PointsOnTheirVertices(mesh, loop));
    // The trace marks the triangle by setting its tag to 2.
    EXPECT_EQ(mesh.m_vTriangles[0].tag, 2);
}

TEST_F(TrackBoundaryTest, StripLoopRunsAlongTheOpenEdges)
{
    CObjTriMesh mesh = orvena::test::MakeStrip(2);
    // Cleared first, so the 2s checked below can only come from the trace.
    for (CORVAMeshTri& t : mesh.m_vTriangles)
        t.tag = 0;
    CObjPtCloud loop;
    EXPECT_EQ(func.TrackBoundary(mesh, &mesh.m_vTriangles[0], -1, loop), 0);
    EXPECT_EQ(EdgeStartVertices(mesh, loop), (std::vector<int>{0, 2, 4, 5, 3, 1}));
    // Each point's tag is 3 * triangle + slot of its open edge. So 7 is triangle 2, slot 1, the
    // edge 4 -> 5, and 10 is triangle 3, slot 1, the edge 5 -> 3.
    EXPECT_EQ(Tags(loop), (std::vector<int>{0, 6, 7, 10, 4, 5}));
    EXPECT_TRUE(PointsOnTheirVertices(mesh, loop));
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        EXPECT_EQ(t.tag, 2);   // every triangle of the strip has an open edge

    // Starting elsewhere gives the same loop from another point.
    EXPECT_EQ(func.TrackBoundary(mesh, &mesh.m_vTriangles[2], 0, loop), 0);
    EXPECT_EQ(EdgeStartVertices(mesh, loop), (std::vector<int>{2, 4, 5, 3, 1, 0}));
}

// The loop has 6 edges: a limit of 5 fails and drops the points gathered so far, while a limit of
// exactly 6 is enough. The tests above pass -1 and 0 and still get full loops, so neither acts as
// a limit.
TEST_F(TrackBoundaryTest, StepLimitEmptiesLongerLoops)
{
    CObjTriMesh mesh = orvena::test::MakeStrip(2);
    CObjPtCloud loop;
    EXPECT_EQ(func.TrackBoundary(mesh, &mesh.m_vTriangles[0], 5, loop), -1);
    EXPECT_EQ(loop.GetNumPoints(), 0);
    EXPECT_EQ(func.TrackBoundary(mesh, &mesh.m_vTriangles[0], 6, loop), 0);
    EXPECT_EQ(loop.GetNumPoints(), 6);
}

// Both fans meet at vertex 0. The walk has to turn back into the fan it came from there, giving 5
// points, instead of crossing over and joining both rims.
TEST_F(TrackBoundaryTest, StaysWithinTheStartFanAtABowTie)
{
    CObjTriMesh mesh = orvena::test::MakeBowTieFan(3);
    CObjPtCloud loop;
    EXPECT_EQ(func.TrackBoundary(mesh, &mesh.m_vTriangles[4], -1, loop), 0);
    EXPECT_EQ(EdgeStartVertices(mesh, loop), (std::vector<int>{6, 7, 8, 0, 5}));
}

TEST_F(TrackBoundaryTest, FailuresLeaveAnEmptyCloud)
{
    CObjTriMesh cube = orvena::test::MakeCube();
    CObjTriMesh strip = orvena::test::MakeStrip(1);
    CORVAMeshTri foreign(0, 1, 2);
    CObjPtCloud loop;
    // Stale points, to show that a failed call empties the cloud as well as returning -1.
    loop.m_vPoints.resize(2);
    EXPECT_EQ(func.TrackBoundary(cube, &cube.m_vTriangles[0], -1, loop), -1);   // no open edge
    EXPECT_EQ(loop.GetNumPoints(), 0);
    EXPECT_EQ(func.TrackBoundary(strip, &foreign, -1, loop), -1);
    EXPECT_EQ(func.TrackBoundary(strip, nullptr, -1, loop), -1);
    // Corner index 4 is beyond the two points, so the trace has to refuse it before reading a
    // vertex.
    CObjTriMesh broken = MeshFrom({{0, 0, 0}, {1, 0, 0}}, {{0, 1, 4}});
    EXPECT_EQ(func.TrackBoundary(broken, &broken.m_vTriangles[0], -1, loop), -1);
    EXPECT_EQ(loop.GetNumPoints(), 0);
}

// The first mesh has two triangles that both run 2 -> 0 along their shared edge, the second has
// three triangles on the edge between 0 and 1, and the third has triangles with repeated corners.
// A walk that expects one neighbour running the opposite way could circle for good on these.
TEST_F(TrackBoundaryTest, EndsOnMeshesWithFlippedOrNonManifoldFans)
{
    // Each trace must end, whatever it returns.
    CObjTriMesh meshes[] = {
        MeshFrom({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 3, 2}}),
        MeshFrom({{0, 0, 0}, {1, 0, 0}, {0.5f, 1, 0}, {0.5f, -1, 0}, {0.5f, 0, 1}}, {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}}),
        MeshFrom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 0, 1}, {2, 2, 2}}),
    };
    for (CObjTriMesh& mesh : meshes) {
        for (CORVAMeshTri& t : mesh.m_vTriangles) {
            CObjPtCloud loop;
            const int result = func.TrackBoundary(mesh, &t, -1, loop);
            if (result == 0)
                EXPECT_GE(loop.GetNumPoints(), 3);
            else
                EXPECT_EQ(loop.GetNumPoints(), 0);
        }
    }
}

TEST(NextBoundaryEdge, BothWalksFindTheOpenEdgeLeavingTheEndVertex)
{
    CObjTriMesh mesh = orvena::test::MakeStrip(2);
    CORVAMeshFunc func;
    // In the first row the walk turns about vertex 2: from triangle 0 over the edge 2-3 into
    // triangle 3, then over 2-5 into triangle 2, whose slot 0 is open.
    const struct {
        int triangle, slot;   // an open edge
        int nextTriangle, nextSlot;
    } rows[] = {
        {0, 0, 2, 0},   // 0 -> 2, then 2 -> 4 across two triangles
        {2, 0, 2, 1},   // same triangle
        {3, 1, 1, 1},   // 5 -> 3, then 3 -> 1
        {1, 2, 0, 0},   // 1 -> 0, then 0 -> 2
    };
    for (const auto& row : rows) {
        for (const bool simple : {false, true}) {
            CORVAMeshTri* tri = &mesh.m_vTriangles[row.triangle];
            int slot = row.slot;
            // tri and slot are passed by reference and moved to the new edge; the return value
            // repeats the new tri, or is null if none is found.
            CORVAMeshTri* next = simple ? func.NextBoundaryEdgeAtVertex(mesh, tri, slot)
                                        : func.NextBoundaryEdge(mesh, tri, slot);
            ASSERT_NE(next, nullptr);
            EXPECT_EQ(next, tri);
            EXPECT_EQ(mesh.GetTriangleIndex(tri), row.nextTriangle) << row.triangle << "/" << row.slot;
            EXPECT_EQ(slot, row.nextSlot) << row.triangle << "/" << row.slot;
        }
    }
    // A slot outside 0..2 or a foreign triangle finds nothing and changes nothing.
    CORVAMeshTri* tri = &mesh.m_vTriangles[0];
    int slot = 3;
    EXPECT_EQ(func.NextBoundaryEdge(mesh, tri, slot), nullptr);
    EXPECT_EQ(func.NextBoundaryEdgeAtVertex(mesh, tri, slot), nullptr);
    EXPECT_EQ(slot, 3);
    EXPECT_EQ(tri, &mesh.m_vTriangles[0]);
}

TEST(IsOrientationFlipped, ComparesTheDirectionOfTheSharedEdge)
{
    // The mesh stays empty, so the answer has to come from the corner indices alone.
    CObjTriMesh mesh;
    CORVAMeshFunc func;
    // clang-format off
    const struct {
        // Neighbours with the same orientation run along their shared edge in opposite directions.
        // In the first row a runs 0 -> 1 and b runs 1 -> 0, so nothing is flipped; in the second
        // both run 0 -> 1.
        CORVAMeshTri a, b;
        bool flipped;
    } rows[] = {
        {{0, 1, 2}, {1, 0, 3}, false},   // shared slots 0, 1
        {{0, 1, 2}, {0, 1, 3}, true},
        {{3, 1, 2}, {2, 1, 4}, false},   // shared slots 1, 2
        {{3, 1, 2}, {4, 1, 2}, true},
        {{0, 3, 2}, {0, 2, 4}, false},   // shared slots 2 and 0: runs 2 -> 0
        {{0, 3, 2}, {2, 0, 4}, true},
        {{0, 1, 2}, {0, 3, 4}, false},   // one shared vertex
    };
    // clang-format on
    for (const auto& row : rows)
        EXPECT_EQ(func.IsOrientationFlipped(mesh, &row.a, &row.b), row.flipped)
            << row.a.i0 << row.a.i1 << row.a.i2 << " / " << row.b.i0 << row.b.i1 << row.b.i2;
    // This pair gives true when both are present, so false here is the result of the null.
    EXPECT_FALSE(func.IsOrientationFlipped(mesh, &rows[1].a, nullptr));
    EXPECT_FALSE(func.IsOrientationFlipped(mesh, nullptr, &rows[1].b));
}

TEST(ShowTrackingStep, MarksTheStepAndAsksWhetherToGoOn)
{
    LogCapture log;
    CORVAView view;
    CObjTriMesh mesh = orvena::test::MakeStrip(1);
    CORVAMeshFunc func;
    func.m_pView = &view;
    // The messages are queued in the order of the two calls below. Yes makes the step return 0 and
    // No makes it return -1.
    log.services.ui.ExpectMessage("triangle: 1, edge: 2, vertex: 3  walking", MsgResult::Yes);
    log.services.ui.ExpectMessage("triangle: 1, edge: 0, vertex: 0  again", MsgResult::No);
    // The vertex is passed before the edge, while the message names the edge first.
    EXPECT_EQ(func.ShowTrackingStep(mesh, &mesh.m_vTriangles[1], 3, 2, "walking"), 0);
    // The first step's markers: the vertex, the triangle's three edges and
    // the given edge on top.
    ASSERT_EQ(view.GetMarkerPoints().size(), 1u);
    EXPECT_EQ(view.GetMarkerPoints()[0].position[0], mesh.m_vPoints[3].x);
    EXPECT_EQ(view.GetMarkerPoints()[0].pointSize, 5.0f);
    EXPECT_EQ(view.GetMarkerPoints()[0].colour, CORVAView::GetPaletteColor(1));
    ASSERT_EQ(view.GetMarkerLines().size(), 4u);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(view.GetMarkerLines()[k].colour, CORVAView::GetPaletteColor(2));
    const auto& edge = view.GetMarkerLines()[3];
    EXPECT_EQ(edge.colour, CORVAView::GetPaletteColor(0));
    // Slot 2 wraps round from corner 2 to corner 0. The two ends are stored one after the other,
    // so ends[3] is the x of the second.
    EXPECT_EQ(edge.ends[0], mesh.m_vPoints[mesh.m_vTriangles[1].Corner(2)].x);
    EXPECT_EQ(edge.ends[3], mesh.m_vPoints[mesh.m_vTriangles[1].Corner(0)].x);

    // The next step replaces them.
    EXPECT_EQ(func.ShowTrackingStep(mesh, &mesh.m_vTriangles[1], 0, 0, "again"), -1);
    EXPECT_TRUE(log.services.ui.Done());
    // The counts stay at 1 and 4; markers that piled up would give 2 and 8.
    ASSERT_EQ(view.GetMarkerPoints().size(), 1u);
    EXPECT_EQ(view.GetMarkerPoints()[0].position[0], mesh.m_vPoints[0].x);
    EXPECT_EQ(view.GetMarkerLines().size(), 4u);
}

}   // namespace
