#include "mesh/resolution/CORVAMeshReducer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "mesh/MeshFuncTestSupport.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;

using Position = std::array<float, 3>;

struct Outcome {
    int rc = 0;
    CObjTriMesh result;
    bool ranDry = false;   // "no more edges to collapse..." was logged
};

Outcome Reduce(const CObjTriMesh& mesh, int target, int border, int weighting = 0,
               int mode = CORVAMeshReducer::PlaceOptimalPosition)
{
    LogCapture log;
    CORVAMeshReducer reducer;
    reducer.m_pMonitor = log.Monitor();
    reducer.m_nPlacementMode = mode;
    Outcome run;
    run.rc = reducer.Reduce(mesh, run.result, target, border, weighting);
    run.ranDry = log.Contains("no more edges to collapse...");
    return run;
}

// Positions of the vertices on edges of one triangle, with how many such
// edges meet there.
std::map<Position, int> BorderVertices(const CObjTriMesh& mesh)
{
    std::map<std::pair<int, int>, int> edges;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k) {
            const int a = t.Corner(k), b = t.Corner((k + 1) % 3);
            ++edges[{std::min(a, b), std::max(a, b)}];
        }
    std::map<Position, int> border;
    for (const auto& [edge, count] : edges) {
        if (count != 1)
            continue;
        for (int v : {edge.first, edge.second}) {
            const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(v)];
            ++border[Position{p.x, p.y, p.z}];
        }
    }
    return border;
}

bool SameGeometry(const CObjTriMesh& a, const CObjTriMesh& b)
{
    if (a.GetNumPoints() != b.GetNumPoints() || a.GetNumTriangles() != b.GetNumTriangles())
        return false;
    for (int i = 0; i < a.GetNumPoints(); ++i) {
        const CORVAPt &p = a.m_vPoints[static_cast<size_t>(i)], &q = b.m_vPoints[static_cast<size_t>(i)];
        if (p.x != q.x || p.y != q.y || p.z != q.z)
            return false;
    }
    for (int t = 0; t < a.GetNumTriangles(); ++t) {
        const CORVAMeshTri &s = a.m_vTriangles[static_cast<size_t>(t)], &u = b.m_vTriangles[static_cast<size_t>(t)];
        if (s.i0 != u.i0 || s.i1 != u.i1 || s.i2 != u.i2)
            return false;
    }
    return true;
}

// The result's stored normals, bounding box and adjacency are current.
::testing::AssertionResult Finished(CObjTriMesh& mesh)
{
    if (!mesh.GetMeshEdges())
        return ::testing::AssertionFailure() << "no adjacency";
    for (int t = 0; t < mesh.GetNumTriangles(); ++t) {
        float n[3];
        mesh.ComputeTriangleNormalAt(t, n);
        const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
        if (std::fabs(n[0] - tri.nx) + std::fabs(n[1] - tri.ny) + std::fabs(n[2] - tri.nz) > 1e-5f)
            return ::testing::AssertionFailure() << "stale normal of triangle " << t;
    }
    float box[6];
    mesh.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    for (const CORVAPt& p : mesh.m_vPoints)
        if (p.x < box[0] || p.x > box[1] || p.y < box[2] || p.y > box[3] || p.z < box[4] || p.z > box[5])
            return ::testing::AssertionFailure() << "point outside the bounding box";
    return ::testing::AssertionSuccess();
}

// ---- reductions over the fixtures ------------------------------------------------------

struct ReductionCase {
    std::string name;
    std::function<CObjTriMesh()> make;
    bool closed;
    int target;   // in per cent of the input triangles
    int border;
    int weighting;
    int mode;
    bool reachesTarget;   // otherwise the queue may run dry first
};

class ReduceFixture : public ::testing::TestWithParam<ReductionCase> {};

// Closed input stays a closed oriented 2-manifold of the same genus; open
// input keeps its border unless border collapses are asked for; the target
// is met or the queue ran dry; the source is not touched.
TEST_P(ReduceFixture, KeepsTopologyAndBorderAndMeetsTheTarget)
{
    const ReductionCase& c = GetParam();
    const CObjTriMesh mesh = c.make();
    const CObjTriMesh untouched(mesh);
    const int target = mesh.GetNumTriangles() * c.target / 100;
    Outcome run = Reduce(mesh, target, c.border, c.weighting, c.mode);
    ASSERT_EQ(run.rc, 0);
    EXPECT_TRUE(SameGeometry(mesh, untouched));

    const int n = run.result.GetNumTriangles();
    if (c.reachesTarget) {
        EXPECT_LE(n, target);
    } else {
        EXPECT_TRUE(n <= target || run.ranDry) << n << " triangles";
    }
    EXPECT_LT(n, mesh.GetNumTriangles());
    EXPECT_TRUE(Finished(run.result));

    const MeshCheck check = CheckMesh(run.result);
    EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.edgeManifold && check.vertexManifold &&
                check.oriented && check.unusedVertices == 0)
        << check.Describe();
    EXPECT_EQ(check.closed, c.closed) << check.Describe();
    EXPECT_EQ(orvena::objects::ComputeEulerCharacteristic(run.result),
              orvena::objects::ComputeEulerCharacteristic(mesh));

    if (!c.closed && !c.border) {
        // No border vertex moved or vanished, and no border edge collapsed.
        EXPECT_EQ(BorderVertices(run.result), BorderVertices(mesh));
        EXPECT_EQ(check.boundaryEdges, CheckMesh(mesh).boundaryEdges);
    }
    if (!c.closed && c.border) {
        EXPECT_LT(check.boundaryEdges, CheckMesh(mesh).boundaryEdges);
    }
}

CObjTriMesh Box() { return MakeNoisyCube(8, 10.0f, 0.0f); }
CObjTriMesh NoisySphere() { return MakeNoisySphere(24, 48, 10.0f, 0.05f); }

INSTANTIATE_TEST_SUITE_P(
    Shapes, ReduceFixture,
    ::testing::Values(
        ReductionCase{"SphereOptimal", [] { return MakeIcosphere(4, 10.0f); }, true, 10, 0, 0, 1, true},
        ReductionCase{"SphereMidpoint", [] { return MakeIcosphere(4, 10.0f); }, true, 10, 0, 0, 0, true},
        ReductionCase{"NoisySphereWeighted", NoisySphere, true, 20, 0, 1, 1, true},
        ReductionCase{"TorusOptimal", [] { return MakeTorus(48, 16, 10.0f, 3.0f); }, true, 10, 0, 0, 1, true},
        ReductionCase{"TorusMidpoint", [] { return MakeTorus(48, 16, 10.0f, 3.0f); }, true, 10, 0, 0, 0, true},
        ReductionCase{"BoxOptimal", Box, true, 5, 0, 0, 1, false},
        ReductionCase{"BoxMidpointWeighted", Box, true, 5, 0, 1, 0, false},
        ReductionCase{"RectangleKeepsBorder", [] { return MakeGrid(20, 12); }, false, 10, 0, 0, 1, false},
        ReductionCase{"RectangleBorderCollapse", [] { return MakeGrid(20, 12); }, false, 5, 1, 0, 1, false},
        ReductionCase{"DomeKeepsBorder", [] { return MakeHemisphere(16, 32, 10.0f); }, false, 20, 0, 0, 1, false},
        ReductionCase{"DomeBorderCollapse", [] { return MakeHemisphere(16, 32, 10.0f); }, false, 20, 1, 0, 0, false},
        ReductionCase{"StripBorderCollapse", [] { return MakeStrip(20); }, false, 50, 1, 0, 0, false}),
    [](const ::testing::TestParamInfo<ReductionCase>& info) { return info.param.name; });

// Flat input stays flat and no triangle turns over, whichever edges collapse.
TEST(CORVAMeshReducer, FlatInputKeepsEveryTriangleFacingUp)
{
    for (int border : {0, 1})
        for (int mode : {0, 1}) {
            SCOPED_TRACE("border " + std::to_string(border) + ", mode " + std::to_string(mode));
            Outcome run = Reduce(MakeGrid(16, 16), 40, border, 0, mode);
            ASSERT_EQ(run.rc, 0);
            for (const CORVAMeshTri& t : run.result.m_vTriangles)
                EXPECT_GT(t.nz, 0.99f);
            for (const CORVAPt& p : run.result.m_vPoints)
                EXPECT_EQ(p.z, 0.0f);
        }
}

// Every vertex of a strip lies on the border and every inner edge joins two
// border vertices: without border collapses nothing is a candidate.
TEST(CORVAMeshReducer, StripWithoutBorderCollapseRunsDryAtOnce)
{
    const CObjTriMesh strip = MakeStrip(10);
    Outcome run = Reduce(strip, 2, 0);
    EXPECT_EQ(run.rc, 0);
    EXPECT_TRUE(run.ranDry);
    EXPECT_EQ(run.result.GetNumTriangles(), strip.GetNumTriangles());
    EXPECT_EQ(BorderVertices(run.result), BorderVertices(strip));
}

// ---- targets and early ends ------------------------------------------------------------

TEST(CORVAMeshReducer, TargetNotBelowTheCountGivesTheCleanedCopy)
{
    const CObjTriMesh sphere = MakeIcosphere(2, 5.0f);
    for (int target : {sphere.GetNumTriangles(), sphere.GetNumTriangles() + 100}) {
        LogCapture log;
        CORVAMeshReducer reducer;
        reducer.m_pMonitor = log.Monitor();
        CObjTriMesh result;
        ASSERT_EQ(reducer.Reduce(sphere, result, target, 0, 0), 0);
        EXPECT_EQ(result.GetNumTriangles(), sphere.GetNumTriangles());
        EXPECT_EQ(result.GetNumPoints(), sphere.GetNumPoints());
        EXPECT_TRUE(Finished(result));
        for (const char* line :
             {"Mesh has 320 triangles and 162 points and should be reduced to", "Calculating quadrics: ",
              "Calculating costs: ", "Init: ", "Iterate: ", "Total reducing time: ", "\nreducing finished!"})
            EXPECT_TRUE(log.Contains(line)) << line;
        EXPECT_FALSE(log.Contains("no more edges to collapse..."));
        // The first initial cost is written out in full.
        EXPECT_TRUE(log.Contains("Edge 0,"));
        EXPECT_TRUE(log.Contains("Quadric 1+2:\n"));
        EXPECT_TRUE(log.Contains("cost = "));
    }
}

// A closed surface cannot shrink below a tetrahedron: the last collapse
// would remove the whole part, so the run ends with the queue empty.
TEST(CORVAMeshReducer, TargetZeroRunsDryAndKeepsClosedPartsClosed)
{
    for (const auto& [name, mesh] :
         std::vector<std::pair<std::string, CObjTriMesh>>{{"tetrahedron", MakeTetrahedron()},
                                                          {"cube", MakeCube(2.0f)},
                                                          {"sphere", MakeIcosphere(2, 5.0f)},
                                                          {"torus", MakeTorus(12, 6, 4.0f, 1.0f)}}) {
        SCOPED_TRACE(name);
        for (int mode : {0, 1}) {
            Outcome run = Reduce(mesh, 0, 0, 0, mode);
            ASSERT_EQ(run.rc, 0);
            EXPECT_TRUE(run.ranDry);
            EXPECT_GE(run.result.GetNumTriangles(), 4);
            const MeshCheck check = CheckMesh(run.result);
            EXPECT_TRUE(check.closed && check.edgeManifold && check.vertexManifold && check.oriented)
                << check.Describe();
            EXPECT_EQ(orvena::objects::ComputeEulerCharacteristic(run.result),
                      orvena::objects::ComputeEulerCharacteristic(mesh));
        }
    }
}

TEST(CORVAMeshReducer, TargetZeroOnOpenInputKeepsTheBorder)
{
    const CObjTriMesh grid = MakeGrid(6, 4);
    Outcome run = Reduce(grid, 0, 0);
    ASSERT_EQ(run.rc, 0);
    EXPECT_TRUE(run.ranDry);
    EXPECT_EQ(BorderVertices(run.result), BorderVertices(grid));
    // Only border vertices are left: all interior ones collapsed onto them.
    EXPECT_EQ(run.result.GetNumPoints(), static_cast<int>(BorderVertices(grid).size()));
}

// ---- input that needs cleaning ---------------------------------------------------------

// A fin on an edge of a closed sphere gives an edge of three triangles; the
// three go before the reduction, the source keeps them.
TEST(CORVAMeshReducer, TrianglesAtMultiEdgesAreLeftOut)
{
    CObjTriMesh mesh = MakeIcosphere(2, 5.0f);
    const CORVAMeshTri first = mesh.m_vTriangles[0];
    CORVAPt tip;
    tip.x = 20.0f;
    mesh.m_vPoints.push_back(tip);
    mesh.m_vTriangles.emplace_back(first.i1, first.i0, mesh.GetNumPoints() - 1);
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    const CObjTriMesh untouched(mesh);

    LogCapture log;
    CORVAMeshReducer reducer;
    reducer.m_pMonitor = log.Monitor();
    CObjTriMesh result;
    ASSERT_EQ(reducer.Reduce(mesh, result, 200, 0, 0), 0);
    EXPECT_TRUE(log.Contains("Deleted 3 tris\n"));
    EXPECT_TRUE(log.Contains("Mesh has 321 triangles and 163 points"));
    EXPECT_TRUE(SameGeometry(mesh, untouched));
    const MeshCheck check = CheckMesh(result);
    EXPECT_TRUE(check.edgeManifold && check.vertexManifold && check.oriented) << check.Describe();
    EXPECT_EQ(check.unusedVertices, 0);
    EXPECT_LE(result.GetNumTriangles(), 200);
}

TEST(CORVAMeshReducer, MeshWithoutTrianglesGivesAnEmptyResult)
{
    CObjTriMesh empty;
    CORVAPt lonely;
    empty.m_vPoints.push_back(lonely);
    Outcome run = Reduce(empty, 10, 0);
    EXPECT_EQ(run.rc, 0);
    EXPECT_EQ(run.result.GetNumTriangles(), 0);
    EXPECT_EQ(run.result.GetNumPoints(), 0);
}

TEST(CORVAMeshReducer, CornerOutsideThePointsFailsAndLeavesTheResult)
{
    CObjTriMesh broken = MakeIcosphere(1, 2.0f);
    broken.m_vTriangles[5].i2 = broken.GetNumPoints() + 3;
    LogCapture log;
    CORVAMeshReducer reducer;
    reducer.m_pMonitor = log.Monitor();
    CObjTriMesh result = MakeTetrahedron();
    EXPECT_EQ(reducer.Reduce(broken, result, 10, 0, 0), -1);
    EXPECT_TRUE(SameGeometry(result, MakeTetrahedron()));
    EXPECT_TRUE(log.Contains("Aborted!\n\n"));
}

// ---- reuse and determinism ---------------------------------------------------------------

TEST(CORVAMeshReducer, OneReducerForSeveralMeshesGivesTheSameResults)
{
    const CObjTriMesh a = MakeTorus(32, 12, 8.0f, 2.0f);
    const CObjTriMesh b = MakeNoisySphere(16, 32, 5.0f, 0.05f);
    LogCapture log;
    CORVAMeshReducer shared;
    shared.m_pMonitor = log.Monitor();
    shared.m_nPlacementMode = CORVAMeshReducer::PlaceOptimalPosition;
    CObjTriMesh ra, rb;
    ASSERT_EQ(shared.Reduce(a, ra, 100, 0, 1), 0);
    ASSERT_EQ(shared.Reduce(b, rb, 120, 0, 1), 0);
    EXPECT_TRUE(SameGeometry(ra, Reduce(a, 100, 0, 1).result));
    EXPECT_TRUE(SameGeometry(rb, Reduce(b, 120, 0, 1).result));
    // A result object reused as the source of the next run.
    CObjTriMesh again(ra);
    ASSERT_EQ(shared.Reduce(again, again, 50, 0, 1), 0);
    EXPECT_TRUE(SameGeometry(again, Reduce(ra, 50, 0, 1).result));
}

// The initial costs are computed on several threads: one thread and eight
// give the same mesh, and so do two runs.
TEST(CORVAMeshReducer, ResultDoesNotDependOnTheThreadCount)
{
    const CObjTriMesh torus = MakeTorus(64, 24, 10.0f, 3.0f);
    const CObjTriMesh dome = MakeHemisphere(24, 48, 10.0f);
    for (int mode : {0, 1}) {
        std::vector<CObjTriMesh> results;
        for (int threads : {1, 8, 8}) {
            orvena::objects::SetMeshLoopThreadOverride(threads);
            results.push_back(Reduce(torus, 300, 0, 0, mode).result);
            results.push_back(Reduce(dome, 200, 1, 1, mode).result);
        }
        orvena::objects::SetMeshLoopThreadOverride(0);
        for (size_t r = 2; r < results.size(); ++r)
            EXPECT_TRUE(SameGeometry(results[r], results[r % 2])) << "mode " << mode << ", run " << r;
    }
}

// ---- cancel ------------------------------------------------------------------------------

// Escape in the initial cost pass and at several points of the collapse
// loop: -1, "Aborted!", the result as handed over and the source untouched.
TEST(CORVAMeshReducer, EscapeReturnsMinusOneAndLeavesTheResultAlone)
{
    const CObjTriMesh sphere = MakeIcosphere(5, 10.0f);   // 20480 triangles
    const CObjTriMesh untouched(sphere);
    int calls = 0;
    {
        LogCapture log;
        CORVAMeshReducer reducer;
        reducer.m_pMonitor = log.Monitor();
        CObjTriMesh result;
        ASSERT_EQ(reducer.Reduce(sphere, result, 2000, 0, 0), 0);
        calls = log.services.status.ProgressCalls();
    }
    // 30 in the cost pass (61440 half-edges), the loop's start, five in the
    // loop and the end.
    ASSERT_GE(calls, 35);
    for (int k : {1, 15, 31, 32, 34}) {
        SCOPED_TRACE("Escape at progress call " + std::to_string(k));
        LogCapture log;
        log.services.status.EscapeAtCall(k);
        CORVAMeshReducer reducer;
        reducer.m_pMonitor = log.Monitor();
        reducer.m_nPlacementMode = CORVAMeshReducer::PlaceOptimalPosition;
        CObjTriMesh empty;
        EXPECT_EQ(reducer.Reduce(sphere, empty, 2000, 0, 0), -1);
        EXPECT_EQ(empty.GetNumTriangles(), 0);
        EXPECT_EQ(empty.GetNumPoints(), 0);
        EXPECT_TRUE(log.Contains("Total reducing time: "));
        EXPECT_TRUE(log.Contains("Aborted!\n\n"));
        EXPECT_FALSE(log.Contains("reducing finished!"));
        EXPECT_TRUE(SameGeometry(sphere, untouched));

        // The same with a result that already holds a mesh.
        log.services.status.EscapeAtCall(log.services.status.ProgressCalls() + k);
        CObjTriMesh held = MakeTetrahedron();
        EXPECT_EQ(reducer.Reduce(sphere, held, 2000, 0, 0), -1);
        EXPECT_TRUE(SameGeometry(held, MakeTetrahedron()));
    }
}

// ---- placement and costs -----------------------------------------------------------------

// The minimum of Q = [A b; b^T c] in double precision, relative to the shift.
bool QuadricMinimum(const CQuadric& q, double* x)
{
    const double a[3][3] = {{q.m[0], q.m[1], q.m[2]}, {q.m[1], q.m[3], q.m[4]}, {q.m[2], q.m[4], q.m[5]}};
    const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                       a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                       a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    if (std::fabs(det) < 1e-12)
        return false;
    const double b[3] = {-q.m[6], -q.m[7], -q.m[8]};
    for (int c = 0; c < 3; ++c) {
        double m[3][3];
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                m[r][k] = k == c ? b[r] : a[r][k];
        x[c] = (m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0])) /
               det;
    }
    return true;
}

struct PlacementCase {
    std::string name;
    std::function<CObjTriMesh()> make;
    // Point numbers (every point is used, so also vertex numbers); -1 for the
    // first edge of the first triangle.
    int i, j;
    bool atMidpoint;   // flat or ill-conditioned: the midpoint
    bool compareCosts = true;
};

class OptimalPositionCases : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(OptimalPositionCases, MinimumOfTheQuadricOrTheMidpoint)
{
    PlacementCase c = GetParam();
    CObjTriMesh mesh = c.make();
    if (c.i < 0) {
        c.i = mesh.m_vTriangles[0].i0;
        c.j = mesh.m_vTriangles[0].i1;
    }
    LogCapture log;
    CORVAMeshReducer reducer;
    reducer.m_pMonitor = log.Monitor();
    reducer.Initialize(mesh, 0, 0);
    float optimal[3], midpoint[3];
    reducer.OptimalPosition(c.i, c.j, optimal);
    reducer.EdgeMidpoint(c.i, c.j, midpoint);
    const float* shift = reducer.GetShift();
    const CQuadric q = reducer.GetQuadrics()[static_cast<size_t>(c.i)] +
                       reducer.GetQuadrics()[static_cast<size_t>(c.j)];
    if (c.atMidpoint) {
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(optimal[k], midpoint[k]);
        return;
    }
    double x[3];
    ASSERT_TRUE(QuadricMinimum(q, x));
    double offMidpoint = 0.0;
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(optimal[k], x[k] + shift[k], 1e-3) << "coordinate " << k;
        offMidpoint = std::max(offMidpoint, std::fabs(static_cast<double>(optimal[k]) - midpoint[k]));
    }
    EXPECT_GT(offMidpoint, 1e-3);
    // No position does better than the minimum, where the costs stand above
    // the rounding of the single-precision plane quadrics (about 1e-4 at
    // 30 mm from the centre).
    if (c.compareCosts) {
        EXPECT_LE(reducer.ComputeCost(optimal, c.i, c.j, false), reducer.ComputeCost(midpoint, c.i, c.j, false) + 1e-6);
    }
}

// MakeVertexFan(6, 1, h): apex 0 above a hexagon; MakeRidgeGrid: ridge
// vertices 4 * 25 + i along x; MakeSpikeGrid(4, h): spike at vertex 12.
INSTANTIATE_TEST_SUITE_P(
    Quadrics, OptimalPositionCases,
    ::testing::Values(PlacementCase{"SphereEdge", [] { return MakeIcosphere(2, 5.0f); }, 0, 12, false},
                      // Nearly flat, 30 mm from the centre: the solve must not lose the
                      // position's precision to the distance from the centre.
                      PlacementCase{"FineSphereEdge", [] { return MakeIcosphere(6, 30.0f); }, -1, -1, false, false},
                      PlacementCase{"SpikeApexAndFoot", [] { return MakeSpikeGrid(4, 2.0f); }, 12, 7, false},
                      PlacementCase{"CubeCornerToFaceCentre", [] { return MakeNoisyCube(2, 2.0f, 0.0f); }, 0, 1, false},
                      PlacementCase{"FlatGrid", [] { return MakeGrid(4, 4); }, 6, 7, true},
                      PlacementCase{"AlmostFlatGrid",
                                    [] {
                                        CObjTriMesh grid = MakeGrid(4, 4);
                                        AddNormalNoise(grid, 1e-5f, 7u);
                                        return grid;
                                    },
                                    6, 7, true},
                      PlacementCase{"AlongARidge", [] { return MakeRidgeGrid(1.0f); }, 4 * 25 + 10, 4 * 25 + 11, true}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return info.param.name; });

TEST(CORVAMeshReducer, PlaceVertexFollowsTheMode)
{
    CObjTriMesh sphere = MakeIcosphere(2, 5.0f);
    CORVAMeshReducer reducer;
    LogCapture log;
    reducer.m_pMonitor = log.Monitor();
    reducer.Initialize(sphere, 0, 0);
    float mid[3], opt[3];
    reducer.EdgeMidpoint(0, 12, mid);
    reducer.OptimalPosition(0, 12, opt);
    const std::vector<std::pair<int, const float*>> rows = {{0, mid}, {1, opt}};
    for (const auto& [mode, expected] : rows) {
        float p[3] = {0, 0, 0};
        reducer.PlaceVertex(mode, 0, 12, p);
        EXPECT_EQ(Position({p[0], p[1], p[2]}), Position({expected[0], expected[1], expected[2]}));
    }
    float untouched[3] = {7, 8, 9};
    reducer.PlaceVertex(2, 0, 12, untouched);
    EXPECT_EQ(Position({untouched[0], untouched[1], untouched[2]}), Position({7, 8, 9}));
}

// The plane quadric measures the squared distance from the triangle's plane
// (times the area with weighting); a vertex on all its planes costs nothing
// where it stands, and no cost is negative.
TEST(CORVAMeshReducer, PlaneQuadricsMeasureSquaredDistances)
{
    CObjTriMesh mesh = MeshFrom({{1, 0, 0}, {4, 0, 0}, {1, 2, 0}, {9, 9, 9}}, {{0, 1, 2}, {0, 3, 1}});
    CORVAMeshReducer reducer;
    LogCapture log;
    reducer.m_pMonitor = log.Monitor();
    reducer.Initialize(mesh, 0, 0);
    const float* s = reducer.GetShift();
    const float corner[3] = {1, 0, 0};
    for (int weighting : {0, 1}) {
        const CQuadric q = reducer.ComputePlaneQuadric(mesh, 0, corner, weighting);
        const double scale = weighting ? 3.0 : 1.0;   // area of (1,0,0), (4,0,0), (1,2,0)
        for (const Position& p : {Position{1, 0, 0}, Position{7, -3, 2}, Position{0, 5, -4}}) {
            const double d = p[2];
            EXPECT_NEAR(q.Evaluate(p[0] - s[0], p[1] - s[1], p[2] - s[2]), scale * d * d, 1e-4)
                << "weighting " << weighting;
        }
    }
    // Vertex 0 lies on both its planes.
    const float at0[3] = {1, 0, 0};
    EXPECT_NEAR(reducer.ComputeCost(at0, 0, 0, false), 0.0, 1e-6);
    const float below[3] = {2, 1, -3};
    EXPECT_GT(reducer.ComputeCost(below, 0, 1, false), 0.0);
}

TEST(CORVAMeshReducer, CostsAreNeverNegativeAndLogTheirTerms)
{
    CObjTriMesh sphere = MakeNoisySphere(10, 20, 3.0f, 0.1f);
    LogCapture log;
    CORVAMeshReducer reducer;
    reducer.m_pMonitor = log.Monitor();
    reducer.Initialize(sphere, 0, 0);
    const auto& queue = reducer.GetQueue();
    ASSERT_GT(queue.GetCount(), 0u);
    for (size_t e = 1; e < queue.GetSize(); ++e)
        EXPECT_GE(queue.GetEntry(e).key, 0.0);
    log.Clear();
    const float p[3] = {0.5f, -0.25f, 4.0f};
    const double cost = reducer.ComputeCost(p, 3, 4, true);
    EXPECT_GE(cost, 0.0);
    for (const char* line :
         {"Edge 3,4:\n", "Quadric 1:\n", "Quadric 2:\n", "Quadric 1+2:\n", "p (shifted) = ", "cost = "})
        EXPECT_TRUE(log.Contains(line)) << line;
}

// Every collapse adds the vanishing vertex's quadric to the survivor's, so the
// live vertices' quadrics keep the sum they started with; a quadric added to
// the wrong record (say the vanished one of a collapse onto a border
// vertex) would go missing from it.
TEST(CORVAMeshReducer, LiveQuadricsKeepTheirSumThroughTheCollapses)
{
    for (const auto& [name, make] : std::vector<std::pair<std::string, std::function<CObjTriMesh()>>>{
             {"dome", [] { return MakeHemisphere(12, 24, 5.0f); }},
             {"rectangle", [] { return MakeGrid(10, 8); }},
             {"torus", [] { return MakeTorus(24, 8, 5.0f, 1.5f); }}}) {
        for (int border : {0, 1}) {
            SCOPED_TRACE(name + ", border " + std::to_string(border));
            CObjTriMesh mesh = make();
            LogCapture log;
            CORVAMeshReducer reducer;
            reducer.m_pMonitor = log.Monitor();
            reducer.m_nPlacementMode = CORVAMeshReducer::PlaceOptimalPosition;
            reducer.Initialize(mesh, border, 1);
            auto liveSum = [&reducer]() {
                CQuadric sum;
                const CORVAHalfEdgeStructure& s = reducer.GetHalfEdgeStructure();
                for (int v = 0; v < s.GetNumVertices(); ++v)
                    if (s.GetVertex(v)->outgoing && s.GetVertex(v)->outgoing->vertex)
                        sum += reducer.GetQuadrics()[static_cast<size_t>(v)];
                return sum;
            };
            const CQuadric before = liveSum();
            reducer.CollapseEdges(mesh.GetNumTriangles() / 4, border);
            ASSERT_LT(reducer.GetHalfEdgeStructure().GetLiveTriangleCount(), mesh.GetNumTriangles());
            const CQuadric after = liveSum();
            for (int k = 0; k < 10; ++k)
                EXPECT_NEAR(after.m[k], before.m[k], 1e-6 * (1.0 + std::fabs(before.m[k]))) << "value " << k;
            EXPECT_TRUE(reducer.GetHalfEdgeStructure().CheckConsistency());
        }
    }
}

// ---- the initial queue -------------------------------------------------------------------

// Of every edge only the half-edge from the lower to the higher vertex
// number is queued; border edges only with border collapses, only from lower
// to higher and only where the end vertex has more than one triangle.
TEST(CORVAMeshReducer, InitialQueueHoldsOneHalfEdgePerCandidateEdge)
{
    for (int border : {0, 1}) {
        SCOPED_TRACE("border " + std::to_string(border));
        CObjTriMesh grid = MakeGrid(3, 2);
        LogCapture log;
        CORVAMeshReducer reducer;
        reducer.m_pMonitor = log.Monitor();
        reducer.Initialize(grid, border, 0);
        const CORVAHalfEdgeStructure& s = reducer.GetHalfEdgeStructure();
        int expected = 0;
        for (int h = 0; h < s.GetNumHalfEdges(); ++h) {
            const CHalfEdge* e = s.GetHalfEdge(h);
            int i = 0, j = 0;
            s.GetEdgeVertexIndices(e, i, j);
            const int k = s.CountBorderEndVertices(e);
            bool candidate = i <= j && k < 2;
            if (i <= j && k == 2 && border && !e->opposite) {
                // Every point of the grid is used: vertex j is point j.
                const auto corners =
                    std::count_if(grid.m_vTriangles.begin(), grid.m_vTriangles.end(),
                                  [j](const CORVAMeshTri& t) { return t.i0 == j || t.i1 == j || t.i2 == j; });
                candidate = corners > 1;
                EXPECT_EQ(reducer.IsEndVertexShared(e), candidate) << "half-edge " << h;
            }
            expected += candidate ? 1 : 0;
            EXPECT_EQ(e->heapIndex >= 1, candidate) << "half-edge " << h;
        }
        EXPECT_EQ(reducer.GetQueue().GetCount(), static_cast<size_t>(expected));
        EXPECT_GT(expected, 0);
    }
}

// ---- ring helpers ------------------------------------------------------------------------

TEST(CORVAMeshReducer, RingHelpersAverageTheRing)
{
    // Apex 0 at height 1 above a square of half-diagonal 2.
    CObjTriMesh fan = MakeVertexFan(4, 2.0f, 1.0f);
    CORVAMeshReducer reducer;
    LogCapture log;
    reducer.m_pMonitor = log.Monitor();
    reducer.Initialize(fan, 0, 0);
    const CORVAHalfEdgeStructure& s = reducer.GetHalfEdgeStructure();
    std::vector<CHalfEdge*> ring;
    ASSERT_EQ(s.GetVertexLiveHalfEdges(s.GetVertex(0), ring), 0);
    ASSERT_EQ(ring.size(), 4u);
    float p[3];
    ASSERT_TRUE(reducer.AverageRingPosition(ring, p));
    EXPECT_NEAR(p[0], 0.0f, 1e-6f);
    EXPECT_NEAR(p[1], 0.0f, 1e-6f);
    EXPECT_NEAR(p[2], 0.0f, 1e-6f);
    // Four congruent triangles with centroids at height 1/3 around the axis.
    ASSERT_TRUE(reducer.WeightedRingCentroid(ring, nullptr, p));
    EXPECT_NEAR(p[0], 0.0f, 1e-6f);
    EXPECT_NEAR(p[1], 0.0f, 1e-6f);
    EXPECT_NEAR(p[2], 1.0f / 3.0f, 1e-6f);
    EXPECT_FALSE(reducer.AverageRingPosition({}, p));
    float v[3];
    reducer.GetVertexPosition(0, v);
    EXPECT_EQ(Position({v[0], v[1], v[2]}), Position({0, 0, 1}));
}

}   // namespace
