/*
 * Exercises the smoother's general routine on meshes and clouds, its move checks and its
 * curvature-driven variant, mostly by running a small fixture and comparing the output with the
 * input. Mesh cases mostly go through one helper that takes a bundle of arguments, so that a case
 * states just what differs from the defaults. Many cases pair an upper or equality check with a
 * lower bound on the movement, because a smoother that did nothing would pass the first one alone.
 * The loop thread count and the curvature estimate are process-wide settings, so a case that
 * changes one has to put it back before it ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "mesh/MeshFuncTestSupport.h"
#include "mesh/SmootherTestSupport.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/resolution/VertexCurvature.h"
#include "objects/MeshObjectUtils.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"

namespace {

using orvena::test::Distance;
using orvena::test::LogCapture;
using orvena::test::MaxMove;
using orvena::test::MeshFrom;
using orvena::test::Positions;
using orvena::test::SameBits;

// Argument order: radius, iterations, max displacement, min normal dot,
// along normals, non-shrinking, median, edge neighbours, topology check.
struct GeneralArgs {
    // With the defaults a vertex takes the mean of its edge neighbours once, with no limit and any
    // normal accepted. A negative displacement limit means no limit, whereas 0 is a real limit
    // that pins the vertices.
    float radius = 1.5f;
    int iterations = 1;
    float maxDisplacement = -1.0f;
    float minDot = -1.0f;
    int alongNormals = 0;
    int nonShrinking = 0;
    uint8_t median = 0;
    uint8_t edge = 1;
    int topology = 0;
};

// Takes the mesh by value, so the caller's fixture stays as it was and can serve as the reference
// for the movement. The return code is dropped; cases that care about it call the smoother
// directly.
CObjTriMesh General(CObjTriMesh in, const GeneralArgs& a)
{
    CObjTriMesh out;
    CORVASmoother().SmoothMeshGeneral(in, out, a.radius, a.iterations, a.maxDisplacement, a.minDot, a.alongNormals,
                                      a.nonShrinking, a.median, a.edge, a.topology);
    return out;
}

TEST(CORVASmootherGeneral, ZeroIterationsRecomputeNormalsAndTags)
{
    LogCapture log;
    CObjTriMesh in = orvena::test::MakeNoisySphere(8, 10, 5.0f, 0.3f);
    // Wiped normals and a tag of 77 make sure that the values checked below come from the call and
    // were not copied from the input.
    for (CORVAPt& p : in.m_vPoints) {
        p.nx = p.ny = p.nz = 0.0f;
        p.tag = 77;
    }
    CObjTriMesh out;
    CORVASmoother smoother;
    smoother.m_pMonitor = log.Monitor();
    EXPECT_EQ(smoother.SmoothMeshGeneral(in, out, 1.0f, 0, -1, -1, 0, 0, 0, 1, 0), 0);
    EXPECT_TRUE(SameBits(Positions(in), Positions(out)));
    for (int v = 0; v < out.GetNumPoints(); ++v) {
        EXPECT_EQ(out.m_vPoints[v].tag, v);
        EXPECT_NEAR(std::hypot(out.m_vPoints[v].nx, out.m_vPoints[v].ny, out.m_vPoints[v].nz), 1.0f, 1e-5f);
    }
    EXPECT_TRUE(log.Contains("Calculate Neighbors: "));
    // This has to be asked before the second call, which writes its iteration lines to the same
    // capture.
    EXPECT_FALSE(log.Contains("Iteration: 1\n"));
    smoother.SmoothMeshGeneral(in, out, 1.0f, 2, -1, -1, 0, 0, 0, 1, 0);
    EXPECT_TRUE(log.Contains("Iteration: 2\n"));
    EXPECT_TRUE(log.Contains("Full Iteration: "));
}

// The plain smoothing runs its iterations in one team, each stretch of
// vertices waiting only for the stretches it reads: on any thread count
// every mode gives the same bits, the tray's (edge neighbours along the
// normals, a hundred iterations) among them.
TEST(CORVASmootherGeneral, PlainSmoothingGivesTheSameResultOnOneAndOnEightThreads)
{
    const CObjTriMesh noisy = orvena::test::MakeNoisySphere(80, 120, 10.0f, 0.3f);
    GeneralArgs tray;
    tray.iterations = 100;
    tray.alongNormals = 1;
    GeneralArgs median = tray;
    median.iterations = 7;
    median.median = 1;
    GeneralArgs radius;
    radius.edge = 0;
    radius.iterations = 3;
    for (const GeneralArgs& args : {tray, median, radius}) {
        orvena::objects::SetMeshLoopThreadOverride(1);
        const CObjTriMesh one = General(noisy, args);
        orvena::objects::SetMeshLoopThreadOverride(8);
        const CObjTriMesh eight = General(noisy, args);
        // The override is set back before the checks, so the forced count of eight does not reach
        // the tests that run later.
        orvena::objects::SetMeshLoopThreadOverride(0);
        // Two outputs that never moved would also have equal bits, so the smoothing must be shown
        // to have moved something. The iteration count (100, 7 or 3) tells in a failure which mode
        // it was.
        EXPECT_GT(MaxMove(noisy.m_vPoints, one.m_vPoints), 0.01f) << args.iterations;
        EXPECT_TRUE(SameBits(Positions(one), Positions(eight))) << args.iterations;
    }
}

// In radius mode each iteration averages the input positions and not the result of the one before,
// so three iterations must equal one bit for bit.
TEST(CORVASmootherGeneral, RadiusModeAveragesTheSameInputNeighbourhood)
{
    const CObjTriMesh noisy = orvena::test::MakeNoisySphere(10, 14, 6.0f, 0.4f);
    GeneralArgs once;
    once.edge = 0;
    once.radius = 2.0f;
    GeneralArgs thrice = once;
    thrice.iterations = 3;
    const CObjTriMesh a = General(noisy, once), b = General(noisy, thrice);
    EXPECT_TRUE(SameBits(Positions(a), Positions(b)));
    EXPECT_GT(MaxMove(a.m_vPoints, noisy.m_vPoints), 0.05f);
    // Edge mode reads the current positions: more iterations move further.
    GeneralArgs edge3 = thrice;
    edge3.edge = 1;
    GeneralArgs edge1 = once;
    edge1.edge = 1;
    EXPECT_FALSE(SameBits(Positions(General(noisy, edge1)), Positions(General(noisy, edge3))));
}

// Each coordinate is sorted on its own and the element at index count / 2 is taken: index 1 of
// three, index 2 of four. The result need not be a neighbour: (1, 1, 0) is no corner of the
// triangle. The iteration count has to stay at one, since the base vertices move too and a second
// pass would sort other values.
TEST(CORVASmootherGeneral, MedianTakesTheElementAtHalfTheCount)
{
    // Apex 0 of a pyramid over a triangle (3 neighbours) and over a square
    // (4 neighbours; 0 is the top of an open square pyramid).
    CObjTriMesh three = MeshFrom({{0.3f, 0.2f, 5}, {0, 0, 0}, {4, 1, 0}, {1, 3, 1}}, {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}});
    CObjTriMesh four = MeshFrom({{0.3f, 0.2f, 5}, {0, 0, 0}, {4, 1, 0}, {5, 5, 2}, {1, 3, 1}},
                                {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}});
    GeneralArgs median;
    median.median = 1;
    const CObjTriMesh a = General(three, median), b = General(four, median);
    EXPECT_EQ(a.m_vPoints[0].x, 1.0f);   // sorted 0, 1, 4
    EXPECT_EQ(a.m_vPoints[0].y, 1.0f);   // 0, 1, 3
    EXPECT_EQ(a.m_vPoints[0].z, 0.0f);   // 0, 0, 1
    EXPECT_EQ(b.m_vPoints[0].x, 4.0f);   // 0, 1, 4, 5: the third smallest
    EXPECT_EQ(b.m_vPoints[0].y, 3.0f);   // 0, 1, 3, 5
    EXPECT_EQ(b.m_vPoints[0].z, 1.0f);   // 0, 0, 1, 2
}

// The limit holds for the whole distance from the input and not per iteration: ten iterations of
// 0.05 each could add up to 0.5, yet the total must stay within 0.05.
TEST(CORVASmootherGeneral, DisplacementLimit)
{
    const CObjTriMesh noisy = orvena::test::MakeNoisySphere(10, 14, 6.0f, 0.6f);
    GeneralArgs a;
    a.iterations = 10;
    a.maxDisplacement = 0.0f;
    EXPECT_TRUE(SameBits(Positions(General(noisy, a)), Positions(noisy)));
    a.maxDisplacement = 0.05f;
    EXPECT_LE(MaxMove(General(noisy, a).m_vPoints, noisy.m_vPoints), 0.05f + 1e-6f);
    // Without a limit the same mesh moves by more than 0.5, which proves that the limit was what
    // held the vertices above.
    a.maxDisplacement = -1.0f;
    EXPECT_GT(MaxMove(General(noisy, a).m_vPoints, noisy.m_vPoints), 0.5f);
}

TEST(CORVASmootherGeneral, AlongNormalsMovesOnTheNormalLine)
{
    CObjTriMesh flat = orvena::test::MakeGrid(8, 8);
    // The shift within the plane makes the spacing uneven, so a plain mean would also slide
    // vertices sideways, and the restriction to the normal has something to suppress.
    for (CORVAPt& p : flat.m_vPoints)
        p.x += 0.2f * std::sin(static_cast<float>(p.y * 3.0f + p.x));
    // A grid of 8 by 8 cells has 9 vertices per row, so 40 = 4 * 9 + 4 is the centre vertex.
    flat.m_vPoints[40].z = 1.0f;
    // The normals must be renewed after the centre is raised, because the expected lines below are
    // built from them.
    flat.UpdateNormals(false);
    const CObjTriMesh in = flat;
    GeneralArgs a;
    a.alongNormals = 1;
    const CObjTriMesh out = General(flat, a);
    for (int v = 0; v < in.GetNumPoints(); ++v) {
        const CORVAPt& p = in.m_vPoints[v];
        const CORVAPt& q = out.m_vPoints[v];
        const float d[3] = {q.x - p.x, q.y - p.y, q.z - p.z};
        // The cross product of the move and the input normal is zero when the two are parallel. It
        // is zero for a vertex that stays as well, hence the separate check that the peak sinks.
        const float cross[3] = {d[1] * p.nz - d[2] * p.ny, d[2] * p.nx - d[0] * p.nz, d[0] * p.ny - d[1] * p.nx};
        EXPECT_LT(std::hypot(cross[0], cross[1], cross[2]), 1e-5f) << v;
    }
    EXPECT_LT(out.m_vPoints[40].z, 0.9f);
}

TEST(CORVASmootherGeneral, VertexWithoutNeighboursKeepsItsPlace)
{
    // Edge mode: a vertex of no triangle has an empty one-ring. Radius mode
    // with a minimum normal dot of 0.5: its zero normal agrees with no point,
    // not even itself.
    struct Case {
        uint8_t edge, median;
        int nonShrinking;
        float minDot;
    };
    const Case cases[] = {{1, 0, 0, -1.0f}, {1, 1, 0, -1.0f}, {1, 0, 1, -1.0f}, {1, 1, 1, -1.0f},
                          {0, 0, 0, 0.5f},  {0, 1, 0, 0.5f},  {0, 0, 1, 0.5f}};
    for (const Case& c : cases) {
        CObjTriMesh mesh = orvena::test::MakeNoisySphere(6, 8, 3.0f, 0.2f);
        // The added point is in no triangle and keeps its default zero normal, which the radius
        // cases rely on.
        CORVAPt lonely;
        lonely.x = 9.0f;
        lonely.y = 8.0f;
        lonely.z = 7.0f;
        mesh.m_vPoints.push_back(lonely);
        GeneralArgs a;
        a.iterations = 5;
        a.edge = c.edge;
        a.median = c.median;
        a.nonShrinking = c.nonShrinking;
        a.minDot = c.minDot;
        const CObjTriMesh out = General(mesh, a);
        // The distance must be exactly zero, not merely small: with nothing to average, the
        // position has to be kept and not computed anew. A mean over zero neighbours would divide
        // by zero and give NaN.
        EXPECT_EQ(Distance(out.m_vPoints.back(), lonely), 0.0f)
            << int(c.edge) << int(c.median) << c.nonShrinking << c.minDot;
        for (const CORVAPt& p : out.m_vPoints)
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }
}

// Size is measured as the mean distance of the vertices from the origin. The check is relative:
// after 20 iterations the corrected result must be larger than the plain mean's, with no bound
// against the input.
TEST(CORVASmootherGeneral, NonShrinkingKeepsTheVolume)
{
    const CObjTriMesh noisy = orvena::test::MakeNoisySphere(16, 24, 10.0f, 0.5f);
    auto meanRadius = [](const CObjTriMesh& m) {
        double s = 0.0;
        for (const CORVAPt& p : m.m_vPoints)
            s += std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        return s / m.GetNumPoints();
    };
    GeneralArgs plain;
    plain.iterations = 20;
    GeneralArgs hc = plain;
    hc.nonShrinking = 1;
    EXPECT_GT(meanRadius(General(noisy, hc)), meanRadius(General(noisy, plain)));
}

TEST(CORVASmootherGeneral, FoldAndAngleChecks)
{
    // Two triangles across the edge 0-1 (vertex 0 at the origin).
    CObjTriMesh pair = MeshFrom({{0, 0, 0}, {2, 0, 0}, {1, 1, 0}, {1, -1, 0}}, {{0, 1, 2}, {1, 0, 3}});
    // The edges are built first because the fold check compares the triangles on both sides of an
    // edge.
    pair.EnsureMeshEdges();
    const std::vector<float> pos = Positions(pair);
    CORVASmoother smoother;
    const float stay[3] = {0.0f, 0.0f, 0.0f};
    const float fold[3] = {1.5f, -3.0f, 0.0f};   // turns triangle 0 over onto triangle 1
    const float lift[3] = {0.0f, 0.0f, 0.5f};
    // A result of 0 accepts the position and -1 refuses it. At rest both triangles have a normal z
    // of 2. With vertex 0 at the fold position the values are 3.5 and -2.5, so the normals oppose
    // each other. The lift gives (0.5, 0.5, 2) and (0.5, -0.5, 2), about 27 degrees apart, which
    // passes.
    EXPECT_EQ(smoother.CheckEdgeFolds(pair, 0, stay, pos.data(), pos.data()), 0);
    EXPECT_EQ(smoother.CheckEdgeFolds(pair, 0, fold, pos.data(), pos.data()), -1);
    EXPECT_EQ(smoother.CheckEdgeFolds(pair, 0, lift, pos.data(), pos.data()), 0);
    EXPECT_EQ(smoother.CheckVertexMove(pair, 0, fold, pos.data(), pos.data()), -1);
    EXPECT_EQ(smoother.CheckVertexMove(pair, 0, lift, pos.data(), pos.data()), 0);
    // Vertex 2 is corner 2 of triangle 0; the angle at corner 1 (vertex 1)
    // shrinks below 0.1 rad when 2 moves close to the line 1-0.
    const float flatten[3] = {1.5f, 0.04f, 0.0f};
    // The angle at vertex 1 becomes atan(0.04 / 0.5), about 0.08 rad. Triangle 0 still faces +z,
    // so it is the angle rule and not the fold rule that refuses this move.
    EXPECT_EQ(smoother.CheckVertexMove(pair, 2, flatten, pos.data(), pos.data()), -1);
    // Raising vertex 2 to y = 2 gives angles of about 1.11, 1.11 and 0.93 rad, far above the
    // bound.
    const float widen[3] = {1.0f, 2.0f, 0.0f};
    EXPECT_EQ(smoother.CheckVertexMove(pair, 2, widen, pos.data(), pos.data()), 0);

    // A degenerate neighbour has a zero normal (pi/2 to anything): passes.
    CObjTriMesh degenerate = MeshFrom({{0, 0, 0}, {2, 0, 0}, {1, 1, 0}, {1, 0, 0}}, {{0, 1, 2}, {1, 0, 3}});
    degenerate.EnsureMeshEdges();
    const std::vector<float> dpos = Positions(degenerate);
    EXPECT_EQ(smoother.CheckEdgeFolds(degenerate, 0, stay, dpos.data(), dpos.data()), 0);
    // A lone triangle: border edges take no part.
    CObjTriMesh single = MeshFrom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    single.EnsureMeshEdges();
    const std::vector<float> spos = Positions(single);
    const float anywhere[3] = {5.0f, 5.0f, -3.0f};
    EXPECT_EQ(smoother.CheckEdgeFolds(single, 0, anywhere, spos.data(), spos.data()), 0);
}

TEST(CORVASmootherGeneral, TopologyCheckedSmoothingStaysValid)
{
    CObjTriMesh cube = orvena::test::MakeNoisyCube(8, 10.0f, 0.4f);
    GeneralArgs a;
    a.iterations = 10;
    a.topology = 1;
    a.nonShrinking = 1;
    const CObjTriMesh out = General(cube, a);
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(out);
    EXPECT_TRUE(check.closed && check.oriented && check.noDegenerate) << check.Describe();
    // A topology check that refused each move would leave a valid cube too, so real movement is
    // required.
    EXPECT_GT(MaxMove(out.m_vPoints, cube.m_vPoints), 0.1f);
}

TEST(CORVASmootherGeneral, CloudSmoothing)
{
    // A noisy planar cloud with +z normals.
    CObjPtCloud cloud;
    // The fixed seed makes the heights the same on each run; the unsigned product wraps modulo
    // 2^32 by definition.
    uint32_t state = 5u;
    for (int j = 0; j < 20; ++j)
        for (int i = 0; i < 20; ++i) {
            state = state * 1664525u + 1013904223u;
            CORVAPt p;
            p.x = static_cast<float>(i);
            p.y = static_cast<float>(j);
            // The upper 24 bits fit a float exactly. Divided by 2^24 they lie in [0, 1), so z lies
            // in [-0.1, 0.1); a state of 0x80000000 gives 0.5 and hence z = 0.
            p.z = 0.2f * (static_cast<float>(state >> 8) / 16777216.0f - 0.5f);
            p.nz = 1.0f;
            cloud.AddPoint(p);
        }
    CORVAPt lonely;   // zero normal: no point agrees with it at minimum dot 0.5
    // The point lies amid the grid with many points in reach, so nothing but its normal keeps it
    // apart.
    lonely.x = 5.0f;
    lonely.y = 5.0f;
    cloud.AddPoint(lonely);
    cloud.ComputeBoundingBox();
    CObjPtCloud out;
    CORVASmoother smoother;
    EXPECT_EQ(smoother.SmoothCloudGeneral(cloud, out, 1.5f, 5, 0.08f, 0.5f, 1, 0, 0), 0);
    float maxZ = 0.0f, maxIn = 0.0f;
    // The 400 grid points come first; the lonely point at index 400 is checked on its own.
    for (int i = 0; i < 400; ++i) {
        maxZ = std::max(maxZ, std::fabs(out.m_vPoints[i].z));
        maxIn = std::max(maxIn, std::fabs(cloud.m_vPoints[i].z));
        // Along normals: x and y stay.
        EXPECT_EQ(out.m_vPoints[i].x, cloud.m_vPoints[i].x);
    }
    // Halving a height of at most 0.1 needs a move of about 0.05, which the limit of 0.08 leaves
    // room for.
    EXPECT_LT(maxZ, 0.5f * maxIn);
    EXPECT_LE(MaxMove(out.m_vPoints, cloud.m_vPoints), 0.08f + 1e-6f);
    EXPECT_EQ(out.m_vPoints.back().x, 5.0f);
    EXPECT_EQ(out.m_vPoints.back().z, 0.0f);
    CObjPtCloud free;
    smoother.SmoothCloudGeneral(cloud, free, 1.5f, 3, -1.0f, 0.5f, 0, 1, 0);
    EXPECT_EQ(free.m_vPoints.back().x, 5.0f);
    EXPECT_EQ(free.m_vPoints.back().y, 5.0f);
    for (const CORVAPt& p : free.m_vPoints)
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_EQ(out.m_fAvgPointDistance, -1.0f);
    // In place gives the same.
    CObjPtCloud copy = cloud;
    smoother.SmoothCloudGeneral(copy, copy, 1.5f, 5, 0.08f, 0.5f, 1, 0, 0);
    EXPECT_TRUE(SameBits(Positions(copy), Positions(out)));
}

TEST(CORVASmootherGeneral, HighCurvatureVerticesNeedAnEstimate)
{
    CObjTriMesh spike = orvena::test::MakeSpikeGrid(10, 2.0f);
    // Ten cells give 11 vertices per row, so the middle of the grid is 5 * 11 + 5 = 60.
    const int centre = 5 * 11 + 5;
    // The output starts as a tetrahedron, so its 4 points show whether a failed call wrote to it.
    CObjTriMesh out = orvena::test::MakeTetrahedron();
    CORVASmoother smoother;
    // Nothing installed: failure, output untouched.
    const orvena::mesh::VertexCurvatureFunction none = orvena::mesh::SetVertexCurvatureFunction({});
    EXPECT_EQ(smoother.SmoothHighCurvatureVertices(spike, out, 3, 1.5f, 0.2f), -1);
    EXPECT_EQ(out.GetNumPoints(), 4);

    // A stand-in estimate: the spike alone is curved.
    orvena::mesh::SetVertexCurvatureFunction([centre](CObjTriMesh& m, std::vector<float>& v, float, float radius) {
        EXPECT_LT(radius, 0.0f);
        v.assign(m.m_vPoints.size(), 0.0f);
        // The estimate is negative and the vertex must still be picked, so the sign alone may not
        // rule it out.
        v[centre] = -1.0f;
        return 0;
    });
    EXPECT_EQ(smoother.SmoothHighCurvatureVertices(spike, out, 3, 3.0f, 0.2f), 0);
    EXPECT_LT(out.m_vPoints[centre].z, 1.0f);
    for (int v = 0; v < spike.GetNumPoints(); ++v) {
        if (v != centre) {
            EXPECT_EQ(Distance(out.m_vPoints[v], spike.m_vPoints[v]), 0.0f) << v;
        }
    }
    // An estimate of the wrong length fails too.
    orvena::mesh::SetVertexCurvatureFunction([](CObjTriMesh&, std::vector<float>& v, float, float) {
        // Three values for 121 vertices: the smoother has to compare the lengths before it reads
        // the estimate.
        v.assign(3, 1.0f);
        return 0;
    });
    // A new mesh is needed here, as the earlier output now holds the smoothed grid.
    CObjTriMesh untouched = orvena::test::MakeTetrahedron();
    EXPECT_EQ(smoother.SmoothHighCurvatureVertices(spike, untouched, 3, 1.5f, 0.2f), -1);
    EXPECT_EQ(untouched.GetNumPoints(), 4);
    // Puts back the function that was installed when the test began.
    orvena::mesh::SetVertexCurvatureFunction(none);
}

}   // namespace
