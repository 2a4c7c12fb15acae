/*
 * Checks the grid remeshing and grid Booleans of CORVADualContour at three levels: the rules that
 * derive a cell size, direct calls on meshes, and the document commands. Direct calls are judged
 * by return code, log text and geometry: a result has to be closed and outward, with a volume
 * close to that of its source or to a sphere formula. Command tests run in a fixture that joins a
 * document, a recording view set and scripted dialogs. There, the expected dialog or message is
 * queued before the command runs, and the document, status texts and undo step are examined
 * afterwards. Settings and registrations that outlive a test are put back by the test that changes
 * them.
 */
#include "volume/grids/CORVADualContour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "core/CORVAMathCore.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAViewSet.h"
#include "platform/StandardDialogs.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"
#include "volume/VolumeTestSupport.h"
#include "volume/booleans/VolumeCommands.h"
#include "volume/grids/CORVAExtMCGrid.h"

namespace {

using namespace orvena::test;
namespace dlg = orvena::platform::dlg;

constexpr double Pi = 3.14159265358979323846;

// Recomputes the mean before reading it, so a value cached earlier in the mesh cannot slip into a
// comparison. This writes to the mesh, hence the non-const reference.
double MeanEdgeLength(CObjTriMesh& mesh)
{
    mesh.ComputeAverageEdgeLength();
    return mesh.GetAverageEdgeLength();
}

::testing::AssertionResult ClosedManifoldOutward(const CObjTriMesh& mesh)
{
    const MeshCheck check = CheckMesh(mesh);
    // An empty mesh has no border edge to find, so it gets its own answer; otherwise a call that
    // produced nothing could pass as closed.
    if (mesh.GetNumTriangles() == 0)
        return ::testing::AssertionFailure() << "no triangles";
    if (!check.indicesInRange || !check.closed || !check.edgeManifold || !check.oriented)
        return ::testing::AssertionFailure() << check.Describe();
    // The signed volume is positive only when the triangles wind outward overall. A flat closed
    // mesh gives zero and is rejected here too.
    if (SignedVolume(mesh) <= 0.0)
        return ::testing::AssertionFailure() << "faces inward";
    return ::testing::AssertionSuccess();
}

// An icosphere about (cx, cy, cz) moved by a few hundredths of a millimetre,
// as a scan lies: its vertices stay off the grid's lattice planes.
CObjTriMesh Sphere(float radius, float cx = 0.0f, float cy = 0.0f, float cz = 0.0f, int level = 4)
{
    // Each sphere gets the same shift, so two spheres built with cx = 0 and cx = d still have
    // centres d apart, up to float rounding, and the two-sphere formulas below hold for them.
    const float centre[3] = {cx + 0.0123f, cy + 0.0071f, cz + 0.0037f};
    CObjTriMesh mesh;
    CORVAMeshFunc().CreateIcosphere(centre, radius, level, mesh);
    return mesh;
}

// Volume of two spheres of radius r whose centres lie d apart (d < 2r).
double TwoSphereUnionVolume(double r, double d)
{
    // The overlap is counted twice in the sum of both spheres, so it is subtracted once. For r = 4
    // and d = 3 the lens is Pi * 19 * 25 / 12 = 124.4, and the union 536.2 - 124.4 = 411.8.
    const double lens = Pi * (4.0 * r + d) * (2.0 * r - d) * (2.0 * r - d) / 12.0;
    return 2.0 * 4.0 / 3.0 * Pi * r * r * r - lens;
}

// Volume shared by two spheres of radius r at distance d. At d = 0 it equals a whole sphere and at
// d = 2r it is zero; beyond 2r the squared factor grows again, so the formula must not be used for
// spheres that are apart.
double LensVolume(double r, double d) { return Pi * (4.0 * r + d) * (2.0 * r - d) * (2.0 * r - d) / 12.0; }

// Two triangles of a square: fewer than three triangles and open.
CObjTriMesh TwoTriangles() { return MakeGrid(1, 1); }

// ---- resolutions --------------------------------------------------------------------------

TEST(DualContourResolution, HalfTheFirstMeshsMeanEdgeToTheNearestHundredth)
{
    struct Row {
        float meanEdge;
        float proposed;
    };
    // 0.25 / 2 = 0.125 lies half way: away from zero.
    const Row rows[] = {{0.5f, 0.25f}, {0.25f, 0.13f}, {0.1f, 0.05f}, {1.0f, 0.5f}, {0.004f, 0.0f}};
    for (const Row& row : rows) {
        CObjTriMesh mesh = MakeTetrahedron();
        // The cached mean is set by hand, so the tetrahedron's real edges play no part. In the
        // last row 0.004 / 2 = 0.002 rounds down to 0, so the proposal itself can be a value that
        // the remeshers refuse.
        mesh.m_fAverageEdgeLength = row.meanEdge;
        CObjPtCloud cloud;
        // The cloud stands first to show that objects other than meshes are passed over in the
        // search for the first mesh.
        EXPECT_FLOAT_EQ(CORVADualContour::DefaultResolution({&cloud, &mesh}), row.proposed) << row.meanEdge;
    }
    CObjPtCloud cloud;
    // With no mesh in the list, whether it is empty or holds only a cloud and a null pointer, the
    // proposal falls back to 0.01.
    EXPECT_FLOAT_EQ(CORVADualContour::DefaultResolution({}), 0.01f);
    EXPECT_FLOAT_EQ(CORVADualContour::DefaultResolution({&cloud, nullptr}), 0.01f);
    // Not cached yet: computed from the mesh (a unit cube's mean edge is (8 + 4 sqrt 2) / 12).
    CObjTriMesh cube = MakeCube(1.0f);
    // A negative mean marks the value as not computed. The cube then gives 1.138 / 2 = 0.569,
    // which rounds to 0.57.
    cube.m_fAverageEdgeLength = -1.0f;
    EXPECT_FLOAT_EQ(CORVADualContour::DefaultResolution({&cube}), 0.57f);
}

TEST(DualContourResolution, GridBooleanCellIsAQuarterOfBothMeanEdgesToTheNearestThousandth)
{
    struct Row {
        float a, b, cell;
    };
    // The cell is (a + b) / 4: 0.8 / 4 = 0.2, and 0.006 / 4 = 0.0015, which rounds up to 0.002. In
    // the last row a mean of 0 counts as a known value, giving 0.4748 / 4 = 0.1187 and so 0.119;
    // the tetrahedron's own edges are not measured instead.
    const Row rows[] = {{0.3f, 0.5f, 0.2f}, {0.25f, 0.25f, 0.125f}, {0.002f, 0.004f, 0.002f}, {0.4748f, 0.0f, 0.119f}};
    for (const Row& row : rows) {
        CObjTriMesh a = MakeTetrahedron();
        CObjTriMesh b = MakeTetrahedron();
        a.m_fAverageEdgeLength = row.a;
        b.m_fAverageEdgeLength = row.b;
        EXPECT_FLOAT_EQ(CORVADualContour::GridBooleanCellSize(a, b), row.cell) << row.a << " " << row.b;
    }
}

// ---- refusals ------------------------------------------------------------------------------

TEST(DualContourRefusals, OpenOrUnknownInputsFailBeforeAnyGridIsBuilt)
{
    struct Row {
        const char* what;
        bool aOpen, bOpen;
        int type;
        float cell;
        const char* logged;
        bool closenessChecked;
    };
    // Type 1 is the union and 3 the difference; 2 and 0 are refused. A cell of -1 asks for an
    // automatic size, so those rows fail for their other reason and not for the cell. NaN has a
    // row of its own because each ordered comparison with it is false, so a plain test for cell <=
    // 0 would let it through.
    const Row rows[] = {
        {"A open", true, false, 1, 0.2f, "Open mesh 1!\n", false},
        {"B open", false, true, 1, 0.2f, "Open mesh 2!\n", false},
        {"both open", true, true, 3, -1.0f, "Open mesh 1!\n", false},
        {"intersection", false, false, 2, 0.2f, "Boole failed!\n", true},
        {"no type", false, false, 0, -1.0f, "Boole failed!\n", true},
        {"zero cell", false, false, 1, 0.0f, "Resolution must be positive!\n", true},
        {"NaN cell", false, false, 3, std::nanf(""), "Resolution must be positive!\n", true},
    };
    for (const Row& row : rows) {
        // A fresh capture for each row keeps text logged by an earlier row from satisfying the
        // checks of this one.
        LogCapture log;
        CObjTriMesh a = row.aOpen ? MakeHemisphere(8, 12) : MakeCube(1.0f);
        CObjTriMesh b = row.bOpen ? MakeHemisphere(8, 12) : MakeTetrahedron();
        CORVADualContour dc;
        dc.m_pMonitor = log.Monitor();
        CObjTriMesh result;
        const float direction[3] = {0.0f, 0.0f, 1.0f};
        EXPECT_EQ(dc.BooleanOnGrid(a, b, direction, result, row.type, row.cell), -1) << row.what;
        EXPECT_TRUE(log.Contains(row.logged)) << row.what << ": " << log.Text();
        // The closedness stopwatch ends only when both inputs passed; nothing
        // after it ran for an open input.
        EXPECT_EQ(log.Contains("Checked closeness"), row.closenessChecked) << row.what;
        // The total time is logged for a Boolean that ran, so its absence shows that the call
        // stopped at the checks.
        EXPECT_FALSE(log.Contains("Boole:")) << row.what;
        EXPECT_EQ(result.GetNumTriangles(), 0) << row.what;
    }
}

TEST(DualContourRefusals, RemeshingAnOpenMeshOrAtNoResolutionFails)
{
    struct Row {
        const char* what;
        bool open;
        float cell;
        const char* logged;
    };
    // Unlike the Boolean, remeshing has no automatic size, so a negative cell is an error here.
    // Infinity is greater than zero and is still refused: the size has to be finite as well as
    // positive.
    const Row rows[] = {{"open", true, 0.2f, "Open mesh!\n"},
                        {"zero", false, 0.0f, "Resolution must be positive!\n"},
                        {"negative", false, -0.5f, "Resolution must be positive!\n"},
                        {"infinite", false, INFINITY, "Resolution must be positive!\n"}};
    using Remesh = int32_t (CORVADualContour::*)(CObjTriMesh&, float, CObjTriMesh&);
    // Both remeshers share one signature, so a member pointer runs the same rows through each and
    // holds them to the same refusals and log texts.
    for (Remesh remesh : {Remesh(&CORVADualContour::RemeshClosedMesh), Remesh(&CORVADualContour::RemeshClosedMeshMC)})
        for (const Row& row : rows) {
            LogCapture log;
            CObjTriMesh mesh = row.open ? MakeHemisphere(8, 12) : MakeCube(1.0f);
            CORVADualContour dc;
            dc.m_pMonitor = log.Monitor();
            CObjTriMesh result;
            EXPECT_EQ((dc.*remesh)(mesh, row.cell, result), -1) << row.what;
            EXPECT_TRUE(log.Contains(row.logged)) << row.what << ": " << log.Text();
            EXPECT_FALSE(log.Contains("Remeshing total")) << row.what;
            // The cell size is examined after the closedness check, so a closed mesh with a bad
            // cell still logs the check, while an open mesh never gets that far.
            EXPECT_EQ(log.Contains("Checked closeness"), !row.open) << row.what;
            EXPECT_EQ(result.GetNumTriangles(), 0);
        }
}

TEST(DualContourRefusals, ACorruptMeshIsNotTakenForClosed)
{
    CObjTriMesh mesh = MakeTetrahedron();
    EXPECT_TRUE(CORVADualContour::IsClosedMesh(mesh));
    // A tetrahedron has four vertices, numbered 0 to 3, so 99 refers to none of them. The
    // closedness test has to answer false for such an index rather than look the vertex up.
    mesh.m_vTriangles[2].i1 = 99;
    EXPECT_FALSE(CORVADualContour::IsClosedMesh(mesh));
    CObjTriMesh dome = MakeHemisphere(8, 12);
    EXPECT_FALSE(CORVADualContour::IsClosedMesh(dome));
}

TEST(DualContourRefusals, ARemeshIsNeverASuccessWithoutAClosedResult)
{
    // Meshes whose vertices and edges lie on the grid's lattice planes, and
    // one smaller than a cell: whatever the grid makes of them, success
    // means a closed result, failure an empty one.
    struct Row {
        const char* what;
        float radius;
        int level;
        float cell;
    };
    // Radius and cell are chosen to coincide: 3.0 / 0.3 is 10 cells, 3.0 / 0.25 is 12 and 5.0 /
    // 0.5 is 10. The last sphere is 0.02 across in a cell of 1.0, so it can lie between lattice
    // nodes without enclosing one.
    const Row rows[] = {{"sphere on the lattice, 0.3", 3.0f, 3, 0.3f},
                        {"sphere on the lattice, 0.25", 3.0f, 3, 0.25f},
                        {"sphere on the lattice, 0.5", 5.0f, 4, 0.5f},
                        {"smaller than a cell", 0.01f, 1, 1.0f}};
    using Remesh = int32_t (CORVADualContour::*)(CObjTriMesh&, float, CObjTriMesh&);
    for (Remesh remesh : {Remesh(&CORVADualContour::RemeshClosedMesh), Remesh(&CORVADualContour::RemeshClosedMeshMC)})
        for (const Row& row : rows) {
            LogCapture log;
            const float origin[3] = {0.0f, 0.0f, 0.0f};
            CObjTriMesh mesh;
            // Built directly about the origin, because Sphere() would shift the mesh off the
            // lattice planes that these rows are about.
            CORVAMeshFunc().CreateIcosphere(origin, row.radius, row.level, mesh);
            CORVADualContour dc;
            dc.m_pMonitor = log.Monitor();
            CObjTriMesh result;
            // Either outcome passes; what is ruled out is a mixture, such as success with an open
            // mesh or failure with triangles left in the result.
            if ((dc.*remesh)(mesh, row.cell, result) == 0) {
                EXPECT_TRUE(ClosedManifoldOutward(result)) << row.what;
                EXPECT_TRUE(log.Contains("Remeshing total")) << row.what;
            } else {
                EXPECT_EQ(result.GetNumTriangles(), 0) << row.what;
                EXPECT_FALSE(log.Contains("Remeshing total")) << row.what;
            }
        }
}

// ---- remeshing and grid Booleans ----------------------------------------------------------------

TEST(DualContourRemeshing, AClosedSphereComesBackClosedAtTheChosenResolution)
{
    struct Row {
        float cell;
    };
    for (const Row row : {Row{0.25f}, Row{0.4f}}) {
        LogCapture log;
        CObjTriMesh sphere = Sphere(5.0f, 1.0f, -2.0f, 3.0f);
        // Compared with the volume of the input polyhedron, not of the ideal sphere, so the one
        // per cent margin measures the remeshing alone.
        const double volume = SignedVolume(sphere);
        const size_t points = sphere.m_vPoints.size();
        CORVADualContour dc;
        dc.m_pMonitor = log.Monitor();
        CObjTriMesh result;
        ASSERT_EQ(dc.RemeshClosedMesh(sphere, row.cell, result), 0) << log.Text();
        EXPECT_TRUE(ClosedManifoldOutward(result));
        EXPECT_NEAR(SignedVolume(result), volume, 0.01 * volume) << row.cell;
        // Dual vertices lie about one per cell on the surface.
        const double edge = MeanEdgeLength(result);
        // For a cell of 0.25 the mean edge has to lie between 0.1 and 0.4, for 0.4 between 0.16
        // and 0.64. The band is wide because a dual vertex can sit anywhere in its cell.
        EXPECT_GT(edge, 0.4 * row.cell);
        EXPECT_LT(edge, 1.6 * row.cell);
        EXPECT_TRUE(log.Contains("Checked closeness: "));
        EXPECT_TRUE(log.Contains("Remeshing total: "));
        EXPECT_EQ(sphere.m_vPoints.size(), points) << "the input stays";
    }
}

TEST(DualContourRemeshing, MarchingCubesRemeshingIsCleanedAndClosed)
{
    LogCapture log;
    CObjTriMesh sphere = Sphere(4.0f);
    const double volume = SignedVolume(sphere);
    CORVADualContour dc;
    dc.m_pMonitor = log.Monitor();
    CObjTriMesh result;
    ASSERT_EQ(dc.RemeshClosedMeshMC(sphere, 0.3f, result), 0) << log.Text();
    EXPECT_TRUE(ClosedManifoldOutward(result));
    EXPECT_NEAR(SignedVolume(result), volume, 0.02 * volume);
    EXPECT_TRUE(log.Contains("Removing degenerated tris: "));
    EXPECT_TRUE(log.Contains("Remeshing total: "));
}

// Triangles with an edge below a tenth of another of its edges (needles) or
// an angle of 150 degrees or more (caps).
int CountNeedlesAndCaps(const CObjTriMesh& mesh)
{
    const CORVAMathCore math;
    int count = 0;
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        float p[3][3];
        for (int k = 0; k < 3; ++k) {
            const CORVAPt& q = mesh.m_vPoints[static_cast<size_t>(t.Corner(k))];
            p[k][0] = q.x;
            p[k][1] = q.y;
            p[k][2] = q.z;
        }
        float length[3];
        // Edge k runs from corner k to corner (k + 1) % 3, so the third edge closes the triangle
        // back to corner 0.
        for (int k = 0; k < 3; ++k)
            length[k] = std::hypot(p[(k + 1) % 3][0] - p[k][0], p[(k + 1) % 3][1] - p[k][1],
                                   p[(k + 1) % 3][2] - p[k][2]);
        const float shortest = std::min({length[0], length[1], length[2]});
        const float longest = std::max({length[0], length[1], length[2]});
        // The angle is compared in radians: 150 degrees is 2.618. A triangle that is both a needle
        // and a cap counts once. If all three corners coincide, the edge test reads 0 < 0 and does
        // not catch it.
        if (shortest < 0.1f * longest || math.ComputeMaxTriangleAngle(p[0], p[1], p[2]) >= 150.0f * Pi / 180.0f)
            ++count;
    }
    return count;
}

// The clean-up of the marching cubes refuses the collapses that would turn
// a triangle over or leave a sliver, and keeps the other end of the edge
// where that does neither: on a sphere, where the unguarded collapses fold a
// few edges, it still removes most needles and caps (399 of 6664 triangles
// before, 68 after) and folds none.
TEST(DualContourRemeshing, MarchingCubesCleanUpRemovesMostNeedlesAndCapsWithoutFolding)
{
    CObjTriMesh sphere = Sphere(4.0f);
    // The same sphere at the same cell, meshed without the clean-up, is the yardstick for the
    // cleaned result below.
    CObjTriMesh raw;
    {
        CORVAExtMCGrid grid;
        grid.ScanConvertObject(&sphere, 0.3f);
        ASSERT_EQ(grid.MeshMarchingCubes(raw), 0);
    }
    CORVADualContour dc;
    CObjTriMesh result;
    ASSERT_EQ(dc.RemeshClosedMeshMC(sphere, 0.3f, result), 0);
    const int before = CountNeedlesAndCaps(raw);
    // Guards the next check: with few bad triangles to begin with, a drop to a fifth would prove
    // little.
    EXPECT_GT(before, 300);
    // At most a fifth may remain. With the counts given above, 5 * 68 = 340 is within 399.
    EXPECT_LE(5 * CountNeedlesAndCaps(result), before);
    EXPECT_EQ(CountFoldedEdges(result), 0);
    EXPECT_TRUE(ClosedManifoldOutward(result));
    // The clean-up may shift the volume by no more than a thousandth, so it cannot reach a low
    // count by eating into the shape.
    EXPECT_NEAR(SignedVolume(result), SignedVolume(raw), 0.001 * SignedVolume(raw));
}

// "Remove Degenerate Tris" at its defaults on clean marching-cubes spheres:
// its collapses once turned neighbours over (1 to 9 folded edges). It now
// refuses such collapses and folds nothing.
TEST(DualContourRemeshing, RemoveDegenerateTrisFoldsNoEdgeOfAMarchingCubesSphere)
{
    for (const float cell : {0.2f, 0.25f, 0.3f, 0.35f}) {
        SCOPED_TRACE(cell);
        CObjTriMesh sphere = Sphere(4.0f);
        CObjTriMesh raw;
        {
            CORVAExtMCGrid grid;
            grid.ScanConvertObject(&sphere, cell);
            ASSERT_EQ(grid.MeshMarchingCubes(raw), 0);
        }
        raw.ComputeBoundingBox();
        raw.UpdateNormals();
        // The input has no folded edge, so one found after the command must come from its
        // collapses.
        ASSERT_EQ(CountFoldedEdges(raw), 0);
        const int needles = CountNeedlesAndCaps(raw);

        orvena::platform::testing::TestServices services;
        CORVADoc doc;
        CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
        auto* scan = new CObjTriMesh(raw);
        doc.AddObject(nullptr, scan, 0);
        // Returning true accepts the dialog without touching a field, so the command runs with its
        // default parameters.
        services.ui.ExpectDialog(dlg::DoubleParamTemplate, [](orvena::platform::DialogModel&) { return true; });
        CORVAMeshFunc().RemoveDegenerateTrianglesCommand({scan});
        auto* cleaned = dynamic_cast<CObjTriMesh*>(doc.GetObjects().GetLast());
        ASSERT_NE(cleaned, nullptr);
        // The command adds its result at the end of the object list. If it had added nothing, the
        // last object would still be the scan, and the checks below would examine the input.
        ASSERT_NE(cleaned, scan);
        cleaned->UpdateNormals();
        EXPECT_EQ(CountFoldedEdges(*cleaned), 0);
        EXPECT_LE(3 * CountNeedlesAndCaps(*cleaned), needles);
        EXPECT_TRUE(ClosedManifoldOutward(*cleaned));
    }
}

TEST(DualContourBoolean, UnionAndDifferenceOfOverlappingSpheres)
{
    // The expected volume is a plain function pointer, so the lambda for the difference must stay
    // without captures to convert to it.
    struct Row {
        const char* what;
        int type;
        bool withDirection;
        double (*expected)(double r, double d);
    };
    const Row rows[] = {
        {"union", 1, false, TwoSphereUnionVolume},
        {"union along a direction", 1, true, TwoSphereUnionVolume},
        {"difference", 3, false, [](double r, double d) { return 4.0 / 3.0 * Pi * r * r * r - LensVolume(r, d); }},
    };
    const double r = 4.0;
    const double d = 3.0;
    for (const Row& row : rows) {
        LogCapture log;
        CObjTriMesh a = Sphere(float(r), 0.0f, 0.0f, 0.0f);
        CObjTriMesh b = Sphere(float(r), float(d), 0.0f, 0.0f);
        // The polyhedra fall short of the spheres by their own small margin.
        const double scale = SignedVolume(a) / (4.0 / 3.0 * Pi * r * r * r);
        CORVADualContour dc;
        dc.m_pMonitor = log.Monitor();
        CObjTriMesh result;
        const float direction[3] = {0.0f, 0.0f, 1.0f};
        // The direction is optional: null and +z have to give the same union within the tolerance.
        ASSERT_EQ(dc.BooleanOnGrid(a, b, row.withDirection ? direction : nullptr, result, row.type, 0.2f), 0)
            << row.what << "\n"
            << log.Text();
        EXPECT_TRUE(ClosedManifoldOutward(result)) << row.what;
        const double expected = row.expected(r, d) * scale;
        EXPECT_NEAR(SignedVolume(result), expected, 0.02 * expected) << row.what;
        EXPECT_TRUE(log.Contains("Boole: ")) << row.what;
    }
}

TEST(DualContourBoolean, ChosenCellSizeGivesTheSameUnion)
{
    CObjTriMesh a = Sphere(3.0f, 0.0f, 0.0f, 0.0f, 3);
    CObjTriMesh b = Sphere(3.0f, 0.0f, 2.0f, 0.0f, 3);
    CORVADualContour dc;
    CObjTriMesh chosen;
    // The negative cell lets the Boolean choose its own size, which is compared below with
    // GridBooleanCellSize for the same two meshes.
    ASSERT_EQ(dc.BooleanOnGrid(a, b, nullptr, chosen, 1, -1.0f), 0);
    EXPECT_TRUE(ClosedManifoldOutward(chosen));
    // The centres are 2 apart along y and 27 is the radius cubed. The exact union is 226.2 - 58.6
    // = 167.6, then scaled down to the polyhedra.
    const double expected = TwoSphereUnionVolume(3.0, 2.0) * SignedVolume(a) / (4.0 / 3.0 * Pi * 27.0);
    EXPECT_NEAR(SignedVolume(chosen), expected, 0.03 * expected);
    // The cell is a quarter of the two mean edges: about half an edge.
    const double cell = CORVADualContour::GridBooleanCellSize(a, b);
    EXPECT_NEAR(MeanEdgeLength(chosen), cell, 0.6 * cell);
}

// ---- commands ---------------------------------------------------------------------------------

class CursorView : public CORVAView {
public:
    // Keeps the cursor modes in call order, so a test can see both the change at the start of a
    // command and the return at its end.
    void SetCursorMode(int mode) override { modes.push_back(mode); }
    void Redraw() override {}
    std::vector<int> modes;
};

// Stands in for the application's views. It hands out a pointer to its own member, so the view
// lives exactly as long as the set, and hasView switches between having an active view and having
// none.
class RecordingViewSet : public CORVAViewSet {
public:
    void UpdateAllViews(int) override {}
    // Without an active view a grid union has no direction.
    CORVAView* GetActiveView() override { return hasView ? &view : nullptr; }
    void SetFrameTitle(const std::string& title) override { titles.push_back(title); }
    CursorView view;
    bool hasView = true;
    std::vector<std::string> titles;
};

class DualContourCommandTest : public ::testing::Test {
protected:
    DualContourCommandTest() { doc.SetViewSet(&views); }
    // The members die in reverse order, the views before the document. The document must therefore
    // let go of the view set here, while both still exist.
    ~DualContourCommandTest() override { doc.SetViewSet(nullptr); }

    // Moves the object to the heap and gives it to the document. The returned pointer serves later
    // as the object's identity, when a test asks whether undo brought back the very same object.
    template <class Object>
    Object* Add(Object object, const std::string& name, const std::string& status = "")
    {
        auto* added = new Object(std::move(object));
        added->SetName(name);
        added->SetStatus(status);
        doc.AddObject(nullptr, added, 0);
        return added;
    }
    std::vector<CORVAObject*> Objects() const
    {
        std::vector<CORVAObject*> all;
        for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
            all.push_back(o);
        return all;
    }
    void AnswerResolution(const char* caption, float proposed, float chosen, bool keep)
    {
        // The dialog opens after this function has returned, so the lambda copies its values. Only
        // the caption's pointer is copied, so the text behind it has to outlive the call, as a
        // string literal does.
        services().ui.ExpectDialog(dlg::SingleParamTemplate, [=](orvena::platform::DialogModel& m) {
            EXPECT_EQ(m.Title(), caption);
            EXPECT_EQ(m.Field(dlg::SingleParamValue).label, "Resolution:");
            // The unit is compared with its trailing spaces, so the padding is part of what the
            // dialog must show.
            EXPECT_EQ(m.GetText(dlg::SingleParamUnit), "mm           ");
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(dlg::SingleParamValue)), proposed);
            EXPECT_FALSE(m.Field(dlg::SingleParamKeepOldData).flag) << "starts cleared";
            m.Field(dlg::SingleParamValue).number = chosen;
            m.Field(dlg::SingleParamKeepOldData).flag = keep;
            return true;
        });
    }
    orvena::platform::testing::TestServices& services() { return log.services; }

    LogCapture log;
    CORVADoc doc;
    RecordingViewSet views;
    // Declared last, so it is made after the document it points to and is undone before that
    // document is destroyed.
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
};

TEST_F(DualContourCommandTest, RemeshingReportsTheOpenMeshAndStillRemeshesTheNextOne)
{
    // "KOD" set: the remeshing dialog still starts with the check cleared.
    CORVAApp* app = CORVAApp::GetCurrent();
    const int kod = app->m_Settings.m_nKOD;
    app->m_Settings.m_nKOD = 1;
    CObjTriMesh dome = MakeHemisphere(8, 12, 5.0f);
    // The dome is first in the selection, so its mean edge sets the proposal, 0.5 / 2 = 0.25,
    // although the dome itself is then refused.
    dome.m_fAverageEdgeLength = 0.5f;
    // The percent signs have to come out unchanged in the message below, which shows that the name
    // is treated as text and not as a format. The status appears in brackets after the name.
    CObjTriMesh* open = Add(std::move(dome), "Dome %s%n", "scan");
    CObjTriMesh* closed = Add(Sphere(5.0f), "Ball");
    closed->SetDisplayMode(dispWireframe);
    const double volume = SignedVolume(*closed);
    AnswerResolution("Remeshing", 0.25f, 0.3f, false);
    services().ui.ExpectMessage("Error remeshing mesh \"Dome %s%n (scan)\"");
    CORVADualContour dc;
    dc.m_pMonitor = log.Monitor();
    dc.OnRemeshing({open, closed});
    // Put back straight after the call, because a failing ASSERT further down would leave the test
    // before a later restore could run.
    app->m_Settings.m_nKOD = kod;
    EXPECT_TRUE(services().ui.Done());
    EXPECT_TRUE(log.Contains("Open mesh!\n"));

    const std::vector<CORVAObject*> after = Objects();
    // The open mesh stays where it was, and the result takes the place of the closed one, so the
    // count is unchanged.
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0], open);
    auto* result = dynamic_cast<CObjTriMesh*>(after[1]);
    ASSERT_NE(result, nullptr);
    EXPECT_NE(result, closed);
    EXPECT_EQ(result->GetName(), "Ball");
    EXPECT_EQ(result->GetStatus(), "Remeshed DMC");
    EXPECT_TRUE(ClosedManifoldOutward(*result));
    EXPECT_NEAR(SignedVolume(*result), volume, 0.01 * volume);
    // One change to mode 2 and one back to 0 for the whole selection, not a pair for each mesh,
    // and the failed first mesh does not cut the sequence short.
    EXPECT_EQ(views.view.modes, (std::vector<int>{2, 0}));
    EXPECT_EQ(services().status.Texts(0), (std::vector<std::string>{"Remeshing...", "Ready"}));
    EXPECT_EQ(services().status.WaitCursorDepth(), 0);

    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Remeshing");
    doc.m_Undo.Undo();
    // One undo takes the result out and brings back the original object, the same pointer, in its
    // old place.
    EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{open, closed}));
}

TEST_F(DualContourCommandTest, RemeshingKeepsTheSourceWhenToldAndCancelChangesNothing)
{
    CObjTriMesh* ball = Add(Sphere(3.0f, 0.0f, 0.0f, 0.0f, 3), "Ball");
    const float proposed = CORVADualContour::DefaultResolution({ball});
    // Returning false cancels the dialog. Nothing may then change: no object added, no cursor mode
    // set and no undo step recorded.
    services().ui.ExpectDialog(dlg::SingleParamTemplate, [](orvena::platform::DialogModel&) { return false; });
    CORVADualContour dc;
    dc.OnRemeshing({ball});
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{ball});
    EXPECT_TRUE(views.view.modes.empty());
    EXPECT_TRUE(doc.m_Undo.GetStepLabel().empty());

    AnswerResolution("Remeshing (MC)", proposed, 0.3f, true);
    dc.OnRemeshingMC({ball});
    EXPECT_TRUE(services().ui.Done());
    const std::vector<CORVAObject*> after = Objects();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0], ball);
    EXPECT_EQ(after[1]->GetStatus(), "Remeshed MC");
    EXPECT_TRUE(ClosedManifoldOutward(*dynamic_cast<CObjTriMesh*>(after[1])));
    // With the source kept, the step holds only an addition, so undo removes the result and leaves
    // the ball alone.
    doc.m_Undo.Undo();
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{ball});
}

TEST_F(DualContourCommandTest, TheDispatcherRunsRemeshingOnThePrimarySelection)
{
    orvena::volume::RegisterVolumeDispatch();
    ASSERT_TRUE(CORVADispatcher::IsRegistered(orvena::document::cmd::Remeshing));
    CObjTriMesh* ball = Add(Sphere(3.0f, 0.0f, 0.0f, 0.0f, 3), "Ball");
    AnswerResolution("Remeshing", CORVADualContour::DefaultResolution({ball}), 0.3f, false);
    doc.m_nCommandId = orvena::document::cmd::Remeshing;
    // The dispatcher takes both the command and its meshes from the document, so these two members
    // have to be set before Dispatch.
    doc.m_Selection1 = {ball};
    EXPECT_TRUE(CORVADispatcher::Dispatch(doc));
    EXPECT_TRUE(services().ui.Done());
    ASSERT_EQ(doc.GetObjects().GetCount(), 1);
    EXPECT_EQ(doc.GetObjects().GetFirst()->GetStatus(), "Remeshed DMC");
    // The registration belongs to the dispatcher and not to this fixture, so it would otherwise
    // remain for later tests.
    CORVADispatcher::Unregister(orvena::document::cmd::Remeshing);
}

TEST_F(DualContourCommandTest, GridBooleanAddsItsResultAndTakesTheSourcesOutUntilUndo)
{
    struct Row {
        const char* what;
        int type;
        bool hasView;
        bool keep;
        const char* caption;
        double expectedVolume;
    };
    const double r = 3.0;
    const double d = 2.0;
    const Row rows[] = {
        {"union along the view", 1, true, false, "Union", TwoSphereUnionVolume(r, d)},
        {"union without a view", 1, false, false, "Union", TwoSphereUnionVolume(r, d)},
        {"difference, sources kept", 3, true, true, "Difference", 4.0 / 3.0 * Pi * r * r * r - LensVolume(r, d)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The document is shared by the rows, so each starts by emptying it; the object counts
        // below rely on that.
        doc.m_Objects.DeleteAll();
        views.hasView = row.hasView;
        CObjTriMesh* a = Add(Sphere(float(r), 0.0f, 0.0f, 0.0f, 3), "First");
        CObjTriMesh* b = Add(Sphere(float(r), float(d), 0.0f, 0.0f, 3), "Second");
        a->SetDisplayMode(dispWireframe);
        const double scale = SignedVolume(*a) / (4.0 / 3.0 * Pi * r * r * r);
        // Capturing the row by reference is fine here, since the dialog is answered inside
        // OnGridBoolean, during the same pass of the loop.
        services().ui.ExpectDialog(dlg::KeepOldDataTemplate, [&row](orvena::platform::DialogModel& m) {
            EXPECT_EQ(m.Title(), row.caption);
            m.Field(dlg::KeepOldDataCheck).flag = row.keep;
            return true;
        });
        CORVADualContour dc;
        dc.OnGridBoolean(*a, *b, row.type);
        EXPECT_TRUE(services().ui.Done());
        const std::vector<CORVAObject*> after = Objects();
        // Two sources and the result when they are kept, otherwise the result alone. In both cases
        // it stands last, which is why back() finds it.
        ASSERT_EQ(after.size(), row.keep ? 3u : 1u);
        auto* result = dynamic_cast<CObjTriMesh*>(after.back());
        ASSERT_NE(result, nullptr);
        // Name and display mode come from the first operand, while the status is the operation's
        // caption.
        EXPECT_EQ(result->GetName(), "First");
        EXPECT_EQ(result->GetStatus(), row.caption);
        EXPECT_EQ(result->GetDisplayMode(), dispWireframe);
        EXPECT_TRUE(ClosedManifoldOutward(*result));
        EXPECT_NEAR(SignedVolume(*result), row.expectedVolume * scale, 0.03 * row.expectedVolume);
        EXPECT_EQ(services().status.Texts(0).back(), "Ready");
        EXPECT_EQ(doc.m_Undo.GetStepLabel(), row.caption);
        const std::vector<CORVAObject*> takenOut = row.keep ? std::vector<CORVAObject*>{}
                                                            : std::vector<CORVAObject*>{a, b};
        // The undo step lists the sources in operand order, and is empty when they were kept.
        EXPECT_EQ(doc.m_Undo.GetRemovedObjects(), takenOut);
        EXPECT_TRUE(views.titles.empty());
        doc.m_Undo.Undo();
        EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{a, b}));
    }
}

TEST_F(DualContourCommandTest, GridBooleanFailuresAndEmptyResults)
{
    struct Row {
        const char* what;
        int type;
        bool bOpen;
        bool flat;
        const char* message;   // null: no message
        bool titled;
    };
    // The message is the operation's caption followed by " failed!". Type 2 has no caption, which
    // leaves the leading blank. An empty union is not a failure: it shows no message, adds nothing
    // and sets the frame title instead.
    const Row rows[] = {
        {"intersection", 2, false, false, " failed!", false},
        {"difference of an open mesh", 3, true, false, "Difference failed!", false},
        {"empty union", 1, false, true, nullptr, true},
    };
    views.hasView = false;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        doc.m_Objects.DeleteAll();
        views.titles.clear();
        // Flat closed tetrahedra enclose nothing.
        CObjTriMesh first = MakeTetrahedron();
        CObjTriMesh second = row.bOpen ? MakeHemisphere(8, 12) : MakeTetrahedron();
        if (row.flat) {
            // Setting z to 0 moves vertices but leaves the triangles' connections alone, so the
            // mesh still passes as closed and the Boolean runs, only to find no volume.
            for (CORVAPt& p : first.m_vPoints)
                p.z = 0.0f;
            for (CORVAPt& p : second.m_vPoints)
                p.z = 0.0f;
        }
        CObjTriMesh* a = Add(std::move(first), "A");
        CObjTriMesh* b = Add(std::move(second), "B");
        services().ui.ExpectDialog(dlg::KeepOldDataTemplate, [](orvena::platform::DialogModel&) { return true; });
        if (row.message)
            services().ui.ExpectMessage(row.message);
        CORVADualContour dc;
        dc.OnGridBoolean(*a, *b, row.type);
        EXPECT_TRUE(services().ui.Done());
        // The dialog was accepted, yet both sources stay: they are taken out only once there is a
        // result to put in their place.
        EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{a, b})) << "nothing added, nothing taken out";
        EXPECT_EQ(views.titles,
                  row.titled ? std::vector<std::string>{"untitled - Orvena"} : std::vector<std::string>{});
    }
}

TEST_F(DualContourCommandTest, ModellingToolOpensOnlyOnClosedMeshesOfThreeTrianglesOrMore)
{
    std::vector<CObjTriMesh*> opened;
    // The opener is shared by the whole class, so the earlier one is kept and put back at the end.
    // This one refers to a local vector and must not remain installed after the test.
    auto previous = CORVADualContour::SetModellingToolOpener([&opened](CObjTriMesh& mesh) { opened.push_back(&mesh); });
    struct Row {
        const char* what;
        CObjTriMesh mesh;
        const char* message;
    };
    // The two-triangle mesh is open as well, but is reported for its size, so the count is checked
    // before the border.
    Row rows[] = {{"two triangles", TwoTriangles(), "Less than 3 triangles: aborted!"},
                  {"no triangles", CObjTriMesh(), "Less than 3 triangles: aborted!"},
                  {"open dome", MakeHemisphere(8, 12), "Bordered mesh: aborted!"},
                  {"tetrahedron", MakeTetrahedron(), nullptr}};
    CORVADualContour dc;
    for (Row& row : rows) {
        opened.clear();
        if (row.message)
            services().ui.ExpectMessage(row.message);
        dc.OpenModellingTool(row.mesh);
        EXPECT_TRUE(services().ui.Done()) << row.what;
        // Compares addresses: the tool must receive the caller's mesh and not a copy. This is also
        // why the loop runs over the rows by reference.
        EXPECT_EQ(opened, row.message ? std::vector<CObjTriMesh*>{} : std::vector<CObjTriMesh*>{&row.mesh}) << row.what;
    }
    // Without the tool the checks pass and nothing opens (the log says why).
    CORVADualContour::SetModellingToolOpener(nullptr);
    CObjTriMesh tetrahedron = MakeTetrahedron();
    dc.OpenModellingTool(tetrahedron);
    // Three of the four rows expect a message. The count staying at three shows that neither the
    // accepted tetrahedron nor the call without a tool added another.
    EXPECT_EQ(services().ui.Messages().size(), 3u);
    EXPECT_TRUE(services().ui.Done());
    CORVADualContour::SetModellingToolOpener(std::move(previous));
}

}   // namespace
