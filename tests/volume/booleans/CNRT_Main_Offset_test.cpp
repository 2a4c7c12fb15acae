// The offset-mesh chain of CNRT_Main: notch filling, the distance table
// with its transition and blurring, the sample table and the whole shell.

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/curves/EdgePathFinderRegistration.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"
#include "volume/NrtShapes.h"
#include "volume/booleans/CNRT_Main.h"

namespace {

using orvena::test::CheckMesh;
using orvena::test::LogCapture;
using orvena::test::MakeMeshOf;

constexpr float Pi = 3.14159265f;

// A flat mesh in z = 0 facing +z, a fan about (0, -2) over the square
// (-5, -5) .. (5, 5) whose top edge has, at x = 0, a notch down to (0, 2)
// (spike false) or a spike up to (0, 8) (spike true) with the given opening.
CObjTriMesh NotchedSquare(float openingDegrees, bool spike)
{
    const float s = 3.0f * std::tan(0.5f * openingDegrees * Pi / 180.0f);
    const float tip = spike ? 8.0f : 2.0f;
    return MakeMeshOf({{0.0f, -2.0f, 0.0f},
                       {-5.0f, -5.0f, 0.0f},
                       {5.0f, -5.0f, 0.0f},
                       {5.0f, 5.0f, 0.0f},
                       {s, 5.0f, 0.0f},
                       {0.0f, tip, 0.0f},
                       {-s, 5.0f, 0.0f},
                       {-5.0f, 5.0f, 0.0f}},
                      {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}, {0, 5, 6}, {0, 6, 7}, {0, 7, 1}});
}

// A notch of 80 degrees is closed by one triangle (c, d, j) facing like the
// mesh; a notch of 100 degrees stays, and so does a spike of 80 degrees,
// whose triangle would face against the vertex normal.
TEST(CNRTFillBorderNotches, ClosesOnlySharpNotchesThatFaceLikeTheMesh)
{
    struct Case {
        float opening;
        bool spike;
        int newTriangles;
        const char* line;
    };
    for (const Case& k : {Case{80.0f, false, 1, "num iterations: 2/5, num new tris: 1\n"},
                          Case{100.0f, false, 0, "num iterations: 1/5, num new tris: 0\n"},
                          Case{80.0f, true, 0, "num iterations: 1/5, num new tris: 0\n"}}) {
        SCOPED_TRACE(testing::Message() << k.opening << (k.spike ? " spike" : " notch"));
        LogCapture log;
        CObjTriMesh mesh = NotchedSquare(k.opening, k.spike);
        CObjTriMesh out;
        CNRT_Main nrt;
        nrt.m_pMonitor = log.Monitor();
        ASSERT_EQ(nrt.FillBorderNotches(mesh, 0.5f * Pi, 5, out), 0);
        EXPECT_TRUE(log.Contains(k.line)) << log.Text();
        ASSERT_EQ(out.GetNumTriangles(), mesh.GetNumTriangles() + k.newTriangles);
        if (k.newTriangles == 1) {
            const CORVAMeshTri& added = out.m_vTriangles.back();
            // (c, d, j): right of the notch, the notch's tip, left of it.
            EXPECT_EQ(added.i0, 6);
            EXPECT_EQ(added.i1, 5);
            EXPECT_EQ(added.i2, 4);
            EXPECT_GT(added.nz, 0.99f);
            EXPECT_EQ(out.GetMeshEdges(), nullptr) << "adjacency dropped";
            EXPECT_EQ(out.m_fAverageEdgeLength, -1.0f);
            const auto check = CheckMesh(out);
            EXPECT_TRUE(check.edgeManifold && check.oriented) << check.Describe();
        }
    }
    CObjTriMesh closed = orvena::test::MakeSphere(6, 8, 1.0f);
    CObjTriMesh out;
    EXPECT_EQ(CNRT_Main().FillBorderNotches(closed, 0.5f * Pi, 5, out), -1);
}

// A 10 x 10 mm plate (0.5 mm spacing) facing +z under a larger plate 1.5 mm
// above it. Factor 1.5: 2.25 mm inside, the wall thickness 0.6 on the border
// and, within the transition width of the border, values blurred between.
struct PlateCase {
    float transition;
};

float BorderDistance(const CORVAPt& p) { return std::min({p.x, 10.0f - p.x, p.y, 10.0f - p.y}); }

TEST(CNRTBuildDistanceTable, OffsetsAreTheFactorTimesTheRayDistanceBlendedIntoTheWall)
{
    for (const float transition : {1.0f, 0.0f}) {
        SCOPED_TRACE(transition);
        CObjTriMesh plate = orvena::test::Transformed(orvena::test::MakeGrid(20, 20), 0.5f, 0.0f, 0.0f, 0.0f);
        CObjTriMesh outer = orvena::test::Transformed(orvena::test::MakeGrid(30, 30), 0.5f, -2.5f, -2.5f, 1.5f);
        std::vector<int32_t> transitionVertices, border;
        CNRT_Main nrt;
        const int count = nrt.FindTransitionVertices(plate, transition, transitionVertices, border);
        EXPECT_EQ(border.size(), 80u);
        if (transition == 0.0f) {
            EXPECT_EQ(count, 0) << "x squared > distance never holds";
        } else {
            EXPECT_GT(count, 0);
        }
        int nearer = 0;
        for (const CORVAPt& p : plate.m_vPoints)
            nearer += BorderDistance(p) > 1e-3f && BorderDistance(p) < transition - 1e-3f ? 1 : 0;
        EXPECT_EQ(count, nearer) << "every vertex nearer than the transition width to the border";
        for (int32_t v : transitionVertices)
            EXPECT_LT(BorderDistance(plate.m_vPoints[static_cast<size_t>(v)]), transition + 1e-3f);

        std::vector<float> table;
        ASSERT_EQ(nrt.BuildDistanceTable(plate, outer, 1.5f, transition, 0.6f, table), 0);
        ASSERT_EQ(table.size(), static_cast<size_t>(plate.GetNumPoints()));
        for (int v = 0; v < plate.GetNumPoints(); ++v) {
            const float d = BorderDistance(plate.m_vPoints[static_cast<size_t>(v)]);
            const float entry = table[static_cast<size_t>(v)];
            if (d < 1e-3f) {
                EXPECT_FLOAT_EQ(entry, 0.6f) << v;
            } else if (d >= transition) {
                EXPECT_NEAR(entry, 2.25f, 1e-4f) << v;
            } else {
                EXPECT_TRUE(entry > 0.6f && entry < 2.25f) << v << ": " << entry;
            }
        }
    }
}

// Where no ray hits and blurring does not reach within its 100 waves, a
// vertex keeps no value: it takes the wall thickness (an offset of -1 mm
// would go against the shell), and their number is logged. A closed mesh
// has no border and no transition: only the ray values count.
TEST(CNRTBuildDistanceTable, VerticesBlurringDoesNotReachTakeTheWallThickness)
{
    LogCapture log;
    // A torus of 300 rings around; a small plate over ring 0 alone is hit.
    CObjTriMesh torus = orvena::test::MakeTorus(300, 6, 20.0f, 1.0f);
    CObjTriMesh plate =
        MakeMeshOf({{19.5f, -0.5f, 2.5f}, {22.5f, -0.5f, 2.5f}, {22.5f, 0.5f, 2.5f}, {19.5f, 0.5f, 2.5f}},
                   {{0, 1, 2}, {0, 2, 3}});
    CNRT_Main nrt;
    nrt.m_pMonitor = log.Monitor();
    std::vector<int32_t> transitionVertices, border;
    EXPECT_EQ(nrt.FindTransitionVertices(torus, 1.0f, transitionVertices, border), -1);
    EXPECT_TRUE(transitionVertices.empty() && border.empty());

    std::vector<float> table;
    ASSERT_EQ(nrt.BuildDistanceTable(torus, plate, 1.5f, 1.0f, 0.6f, table), 0);
    int hit = 0, wall = 0;
    for (int v = 0; v < torus.GetNumPoints(); ++v) {
        const CORVAPt& p = torus.m_vPoints[static_cast<size_t>(v)];
        const float entry = table[static_cast<size_t>(v)];
        EXPECT_GE(entry, 0.0f) << "no vertex is left at -1";
        if (std::fabs(p.y) < 0.01f && p.x > 20.4f && p.z > 0.8f) {
            EXPECT_NEAR(entry, 1.5f * (2.5f - p.z) / p.nz, 1e-3f);
            ++hit;
        }
        // Half way round, about 150 rings from the plate.
        if (p.x < -20.0f) {
            EXPECT_FLOAT_EQ(entry, 0.6f);
            ++wall;
        }
    }
    EXPECT_EQ(hit, 1);
    EXPECT_GT(wall, 0);
    EXPECT_TRUE(log.Contains(" vertices without offset get the wall thickness\n")) << log.Text();
}

// The wave reads the entries as they stood before it and writes them after
// it, so the frontier's order does not matter; the next frontier holds the
// unknown neighbours found, last found first.
TEST(CNRTBlurWave, WritesAfterTheWholeWaveWhateverTheFrontiersOrder)
{
    for (const std::vector<int32_t>& order : {std::vector<int32_t>{0, 3}, std::vector<int32_t>{3, 0}}) {
        CObjTriMesh fan = orvena::test::MakeVertexFan(6, 1.0f);
        fan.EnsureMeshEdges();
        for (CORVAPt& p : fan.m_vPoints)
            p.tag = 0;
        std::vector<float> table = {-1.0f, 1.0f, 3.0f, -1.0f, -1.0f, -1.0f, -1.0f};
        std::vector<int32_t> frontier = order;
        std::vector<float> scratch;
        CNRT_Main().BlurWave(fan, table, frontier, scratch);
        EXPECT_FLOAT_EQ(table[0], 2.0f);
        EXPECT_FLOAT_EQ(table[3], 3.0f) << "vertex 0's new value is not seen in the same wave";
        std::vector<int32_t> sorted = frontier;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<int32_t>{0, 3, 4, 5, 6}));
        if (order.front() == 0) {
            EXPECT_EQ(frontier, (std::vector<int32_t>{0, 6, 5, 4, 3}));
        }
    }
}

// 105 values per triangle: the samples run from corner 0 (sample 0) to
// corner 1 (sample 4) and corner 2 (sample 14); triangles touching a listed
// vertex keep the interpolated values, the others take the ray distance x
// factor. The parallel loop gives the same table on 1 and on many threads.
TEST(CNRTBuildSampleTable, SamplesInterpolateOrShootAndDoNotDependOnTheThreadCount)
{
    CObjTriMesh square = MakeMeshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}});
    CObjTriMesh outer = orvena::test::Transformed(orvena::test::MakeGrid(4, 4), 1.0f, -1.5f, -1.5f, 2.0f);
    // Vertex 1 is listed: triangle 0 keeps 0.5, triangle 1 shoots.
    std::vector<float> table(4, 0.5f);
    ASSERT_EQ(CNRT_Main().BuildSampleTable(square, outer, {1}, 1.5f, table), 0);
    ASSERT_EQ(table.size(), 2u * 105u);
    const float* t0 = table.data();
    EXPECT_FLOAT_EQ(t0[0], 0.0f);
    EXPECT_FLOAT_EQ(t0[4 * 7], 1.0f);
    EXPECT_FLOAT_EQ(t0[4 * 7 + 1], 0.0f);
    EXPECT_FLOAT_EQ(t0[14 * 7], 1.0f);
    EXPECT_FLOAT_EQ(t0[14 * 7 + 1], 1.0f);
    for (int s = 0; s < 15; ++s) {
        EXPECT_FLOAT_EQ(t0[s * 7 + 5], 1.0f) << "unit direction";
        EXPECT_FLOAT_EQ(t0[s * 7 + 6], 0.5f);
        EXPECT_NEAR(table[105 + s * 7 + 6], 3.0f, 1e-4f);
    }

    CObjTriMesh wavy = orvena::test::MakeWavyGrid(60, 60, 0.2f, 0.3f);
    CObjTriMesh lid = orvena::test::Transformed(orvena::test::MakeGrid(20, 20), 1.0f, -4.0f, -4.0f, 2.0f);
    std::vector<std::vector<float>> results;
    for (const int threads : {1, 16}) {
        omp_set_num_threads(threads);
        std::vector<float> values(static_cast<size_t>(wavy.GetNumPoints()), 0.7f);
        CNRT_Main().BuildSampleTable(wavy, lid, {0, 10, 100}, 1.5f, values);
        results.push_back(values);
    }
    omp_set_num_threads(omp_get_num_procs());
    EXPECT_EQ(results[0], results[1]);
}

double Radius(const CORVAPt& p) { return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z); }

// The shell's checks: closed, manifold and oriented, its inner wall on the
// inner dome and its top 1.5 x the 1.5 mm gap above it.
void ExpectShellOverDome(const CObjTriMesh& result)
{
    const auto check = CheckMesh(result);
    EXPECT_TRUE(check.indicesInRange && check.closed && check.edgeManifold && check.oriented) << check.Describe();
    double top = 0.0, least = 1e9;
    for (const CORVAPt& p : result.m_vPoints) {
        least = std::min(least, Radius(p));
        if (p.z > 6.0f)
            top = std::max(top, Radius(p));
    }
    EXPECT_NEAR(least, 5.0, 0.05) << "the inner wall is the inner dome";
    EXPECT_NEAR(top, 7.25, 0.15) << "1.5 x the 1.5 mm gap";
}

// The whole chain on the two domes 1.5 mm apart down to the rim, where the
// wall is 0.6 mm: a closed shell whose outer wall stands 1.5 x 1.5 mm off
// the inner dome, whose inner wall is the inner dome, each step timed, the
// logging switch as it was.
TEST(CNRTOffsetMesh, BuildsAClosedShellBetweenTwoDomes)
{
    LogCapture log;
    CObjTriMesh inner = orvena::test::ShellInnerDome();
    CObjTriMesh outer = orvena::test::ShellOuterDome();
    const CObjTriMesh innerBefore = inner;
    CObjTriMesh result;
    CNRT_Main nrt;
    nrt.m_pMonitor = log.Monitor();
    ASSERT_EQ(nrt.OffsetMesh(inner, outer, 1.5f, 1.0f, 0.6f, 1, result), 0) << log.Text();
    EXPECT_TRUE(log.Monitor()->m_bLogging);
    for (const char* line : {"Vertex table: ", "Blurring table: ", "Distance table: ", "Smoothing result: ",
                             "Stitching: ", "NRT offset total: ", "surface area: "})
        EXPECT_TRUE(log.Contains(line)) << line << "\n" << log.Text();
    EXPECT_EQ(inner.m_vPoints.size(), innerBefore.m_vPoints.size());
    ExpectShellOverDome(result);
}

// The inner dome cut by "Clip Mesh" along a curve that climbs its rings: the
// border runs along the mesh's edges in steps, and the shell over the cap
// above it is closed all the same.
TEST(CNRTOffsetMesh, BuildsAClosedShellOnAStairSteppedBorder)
{
    orvena::analysis::RegisterVertexPathFinder();
    CObjTriMesh dome = orvena::test::ShellInnerDome();
    CObjTriMesh parts[2];
    CNRT_Main nrt;
    CObjPtCloud curve = orvena::test::CurveThrough(dome, orvena::test::TiltedDomeLoop(dome));
    ASSERT_EQ(nrt.ClipMesh(curve, dome, parts[0], parts[1]), 0);
    // The cap is the larger part ("Outer"); its border climbs from the
    // dome's first ring above the rim, in more edges than the loop has
    // points.
    CObjTriMesh& cap = parts[1];
    ASSERT_GT(cap.GetNumTriangles(), parts[0].GetNumTriangles());
    float low = 1e9f, high = -1e9f;
    cap.EnsureMeshEdges();
    const auto capCheck = CheckMesh(cap);
    ASSERT_GT(capCheck.boundaryEdges, 48);
    for (const CORVAPt& p : cap.m_vPoints) {
        low = std::min(low, p.z);
        high = std::max(high, p.z);
    }
    ASSERT_GT(low, 0.6f);
    ASSERT_GT(high, 4.9f);

    LogCapture log;
    CObjTriMesh outer = orvena::test::ShellOuterDome();
    CObjTriMesh result;
    nrt.m_pMonitor = log.Monitor();
    ASSERT_EQ(nrt.OffsetMesh(cap, outer, 1.5f, 1.0f, 0.6f, 1, result), 0) << log.Text();
    ExpectShellOverDome(result);

    // Without the feet along the vertex normals the border's feet miss on
    // this border and the stitch gives edges of more than two triangles: a
    // failure, never a shell handed on.
    nrt.m_bFeetAlongVertexNormals = false;
    CObjTriMesh broken;
    EXPECT_EQ(nrt.OffsetMesh(cap, outer, 1.5f, 1.0f, 0.6f, 1, broken), -1);
    EXPECT_TRUE(log.Contains("edges of more than two triangles")) << log.Text();
}

// Failures of the chain: a self-intersecting inner mesh gives -2, a closed
// one (no border to blend and stitch) -1.
TEST(CNRTOffsetMesh, SelfIntersectingOrClosedInnerMeshesFail)
{
    LogCapture log;
    CObjTriMesh inner = orvena::test::ShellInnerDome();
    // A square standing through the dome's top.
    const int base = inner.GetNumPoints();
    CObjTriMesh pierce = MakeMeshOf({{-1, 0, 4}, {1, 0, 4}, {1, 0, 6}, {-1, 0, 6}}, {{0, 1, 2}, {0, 2, 3}});
    inner.AppendMesh(pierce);
    inner.UpdateNormals(false);
    inner.ComputeBoundingBox();
    ASSERT_GT(inner.GetNumPoints(), base);
    CObjTriMesh outer = orvena::test::ShellOuterDome();
    CObjTriMesh result;
    CNRT_Main nrt;
    nrt.m_pMonitor = log.Monitor();
    EXPECT_EQ(nrt.OffsetMesh(inner, outer, 1.5f, 1.0f, 0.6f, 1, result), -2);
    EXPECT_TRUE(log.Contains("Found self-intersection in inner mesh!\n"));

    CObjTriMesh ball = orvena::test::MakeIcosphere(3, 5.0f);
    CObjTriMesh shell = orvena::test::MakeIcosphere(3, 6.5f);
    CObjTriMesh none;
    EXPECT_EQ(nrt.OffsetMesh(ball, shell, 1.5f, 1.0f, 0.6f, 1, none), -1);
}

}   // namespace
