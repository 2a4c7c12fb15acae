// The preparation check: the class shares of a stump with known areas, the
// angle of single vertices (shadow, facing, the ray's lift), the class
// bounds, the preparation-line distance, a mesh without border or area, the
// display it opens, and the sampling of the analysis.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "prepline/dialogs/CPrepCheckDlg.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"
#include "support/PrepCheckStump.h"
#include "support/ToolTestSupport.h"
#include "tray/core/CORVAUndercuts.h"

namespace {

using namespace orvena::test;

// Holds the mesh loops at a fixed thread count for one scope. Leaving the scope sets the override
// to 0, not to the value before it, so two of these must not be nested.
class ThreadOverride {
public:
    explicit ThreadOverride(int threads) { orvena::objects::SetMeshLoopThreadOverride(threads); }
    ~ThreadOverride() { orvena::objects::SetMeshLoopThreadOverride(0); }
    // Copying is barred because the copy's destructor would reset the override while the first
    // object is still in scope.
    ThreadOverride(const ThreadOverride&) = delete;
    ThreadOverride& operator=(const ThreadOverride&) = delete;
};

// Builds a vertex with its normal scaled to unit length. A zero normal is not divided, so the
// point then keeps the normal it was constructed with.
CORVAPt Vertex(float x, float y, float z, float nx = 0.0f, float ny = 0.0f, float nz = 1.0f)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (len > 0.0f) {
        p.nx = nx / len;
        p.ny = ny / len;
        p.nz = nz / len;
    }
    return p;
}

// A flat square in z = 0 of two triangles, normals up; corner 0 at the origin.
CObjTriMesh FlatSquare(float size)
{
    CObjTriMesh m;
    // The triangles share the diagonal from corner 0 to corner 2, so these two corners belong to
    // both triangles and corners 1 and 3 to one each. The class shares expected further down rest
    // on this.
    m.m_vPoints = {Vertex(0, 0, 0), Vertex(size, 0, 0), Vertex(size, size, 0), Vertex(0, size, 0)};
    m.m_vTriangles.emplace_back(0, 1, 2);
    m.m_vTriangles.emplace_back(0, 2, 3);
    return m;
}

TEST(PrepCheck, TheStumpsClassesMatchItsAreasOnOneAndSixteenThreads)
{
    CObjTriMesh stump = MakePrepCheckStump(160, 0.05f);
    const std::array<float, 6> expected = PrepCheckStumpClasses();
    std::vector<float> angles1, classes1;
    {
        // The override ends with this block, before the second run sets its own thread count.
        ThreadOverride one(1);
        CORVAUndercuts uc;
        ASSERT_EQ(uc.CheckPreparation(stump, CORVAUndercuts::PrepLineDistance, angles1, classes1), 0);
    }
    ASSERT_EQ(angles1.size(), stump.m_vPoints.size());
    ASSERT_EQ(classes1.size(), 6u);
    for (size_t k = 0; k < 6; ++k)
        EXPECT_NEAR(classes1[k], expected[k], 0.6f) << "class " << k;
    // Class 5 is part of class 4, so the shares add up to 100 plus class 5.
    float sum = 0.0f;
    for (size_t k = 0; k < 5; ++k)
        sum += classes1[k];
    // This bound is far tighter than the 0.6 allowed per class: the sampling of the stump may
    // shift area between classes, but no area may be lost or counted twice.
    EXPECT_NEAR(sum, 100.0f, 1e-3f);

    // Vertices well inside the bands: the flange in the open and under the
    // overhang, the overhang, the walls, the top.
    struct Probe {
        float r, z, low, high;
    };
    // Each range lies inside one class: -1 is class 0, about 4 degrees class 1, 12 class 2, 30
    // class 3 and 90 class 4. Equal bounds of -1 demand the exact undercut mark.
    const Probe probes[] = {
        {7.0f, 0.0f, 89.9f, 90.0f}, {4.75f, 0.0f, -1.0f, -1.0f}, {4.75f, 0.5f, -1.0f, -1.0f},
        {4.86f, 3.0f, 3.9f, 4.1f},  {4.4f, 6.5f, 11.9f, 12.1f},  {3.65f, 8.75f, 29.9f, 30.1f},
        {1.5f, 9.5f, 89.9f, 90.0f},
    };
    for (const Probe& probe : probes) {
        SCOPED_TRACE(::testing::Message() << "r " << probe.r << " z " << probe.z);
        int best = -1;
        float bestD = 1e9f;
        for (size_t i = 0; i < stump.m_vPoints.size(); ++i) {
            const CORVAPt& p = stump.m_vPoints[i];
            // The distance is measured in the (r, z) half-plane, so a vertex anywhere around the
            // axis can match. With the strict comparison below, the lowest index wins a tie.
            const float d = std::hypot(std::hypot(p.x, p.y) - probe.r, p.z - probe.z);
            if (d < bestD) {
                bestD = d;
                best = static_cast<int>(i);
            }
        }
        ASSERT_GE(best, 0);
        EXPECT_GE(angles1[static_cast<size_t>(best)], probe.low);
        EXPECT_LE(angles1[static_cast<size_t>(best)], probe.high);
    }

    std::vector<float> angles16, classes16;
    {
        ThreadOverride sixteen(16);
        CORVAUndercuts uc;
        ASSERT_EQ(uc.CheckPreparation(stump, CORVAUndercuts::PrepLineDistance, angles16, classes16), 0);
    }
    // Compared exactly, without a tolerance: the thread count must not change even the last bit,
    // for instance through a different order of summation.
    EXPECT_EQ(angles16, angles1);
    EXPECT_EQ(classes16, classes1);
}

// One flat square facing up at the origin with a second one above corner 0
// at the given height (0: none); the angle of corner 0.
float CornerAngle(float plateHeight, const float normal[3])
{
    CObjTriMesh m = FlatSquare(4.0f);
    // Corner 0 moves to (0.3, 0.6), strictly inside one triangle of the plate, which covers 0 to 1
    // in x and y with its diagonal along x = y. A vertical ray from there meets neither an edge
    // nor a corner of the plate.
    m.m_vPoints[0] = Vertex(0.3f, 0.6f, 0.0f, normal[0], normal[1], normal[2]);
    m.m_vPoints[1] = Vertex(4.0f, 0.0f, 0.0f);
    if (plateHeight > 0.0f) {
        // Taken before the plate's points are appended, so that its triangles index the new
        // vertices, which start at 4.
        const int b = m.GetNumPoints();
        for (const CORVAPt& p : {Vertex(0, 0, plateHeight), Vertex(1, 0, plateHeight), Vertex(1, 1, plateHeight),
                                 Vertex(0, 1, plateHeight)})
            m.m_vPoints.push_back(p);
        m.m_vTriangles.emplace_back(b, b + 1, b + 2);
        m.m_vTriangles.emplace_back(b, b + 2, b + 3);
    }
    CORVAUndercuts uc;
    std::vector<float> angles, classes;
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this function
    // returns a float.
    EXPECT_EQ(uc.CheckPreparation(m, 1.5f, angles, classes), 0);
    // No case expects -99, so a missing result shows up as a failed comparison instead of a read
    // past the end.
    return angles.empty() ? -99.0f : angles[0];
}

TEST(PrepCheck, AVertexIsAnUndercutWhenItFacesDownOrLiesUnderTheMesh)
{
    const float up[3] = {0.0f, 0.0f, 1.0f};
    const float sideways[3] = {1.0f, 0.0f, 0.0f};
    const float slightlyDown[3] = {1.0f, 0.0f, -0.01f};
    const float tilted[3] = {0.0f, std::sin(0.5f), std::cos(0.5f)};
    struct Case {
        const char* what;
        float plate;
        const float* normal;
        float angle;
    };
    const Case cases[] = {
        {"facing up, free", 0.0f, up, 90.0f},
        {"perpendicular to +z is no undercut", 0.0f, sideways, 0.0f},
        {"just beyond 90 degrees", 0.0f, slightlyDown, -1.0f},
        {"tilted by 0.5 rad", 0.0f, tilted, 90.0f - 0.5f * 57.295776f},
        {"under a plate 1 mm up, facing up", 1.0f, up, -1.0f},
        {"plate 0.06 above: the ray from 0.05 hits it", 0.06f, up, -1.0f},
        {"plate 0.04 above: the ray starts over it", 0.04f, up, 90.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(CornerAngle(c.plate, c.normal), c.angle, 1e-3f);
    }
}

// A square of two triangles with the given angles at its corners and itself
// as the border loop.
TEST(PrepCheck, EachCornerGivesAThirdOfItsTrianglesAreaToItsClassWithTheBoundsToTheHigherClass)
{
    CObjTriMesh m = FlatSquare(3.0f);   // two triangles of area 4.5 each
    // Every corner is a border point, at distance 0 from the loop, so class 5 must equal class 4
    // in each case.
    CObjPtCloud border;
    for (const CORVAPt& p : m.m_vPoints)
        border.AddPoint(p);
    CORVAUndercuts uc;
    struct Case {
        std::vector<float> angles;
        std::vector<float> classes;
    };
    const float s = 100.0f / 6.0f;   // a third of one triangle of two
    // Corners 0 and 2 weigh 2s, corners 1 and 3 weigh s. In the first row 8 lands in class 2 (2s),
    // 16 in class 3 (s), 45 in class 4 (2s) and -1 in class 0 (s). The second row stays just below
    // each bound, and its 0 joins 7.99 in class 1, giving 3s. The third shows that undercuts on
    // the border never reach class 5.
    const Case cases[] = {
        {{8.0f, 16.0f, 45.0f, -1.0f}, {s, 0.0f, 2 * s, s, 2 * s, 2 * s}},
        {{7.99f, 15.99f, 44.99f, 0.0f}, {0.0f, 3 * s, s, 2 * s, 0.0f, 0.0f}},
        {{-1.0f, -1.0f, -1.0f, -1.0f}, {100.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.angles[0]);
        std::vector<float> classes = {5.0f, 5.0f};   // stale entries count for nothing
        uc.ComputePreparationClasses(m, c.angles, border, 1.5f, classes);
        ASSERT_EQ(classes.size(), 6u);
        for (size_t k = 0; k < 6; ++k)
            EXPECT_NEAR(classes[k], c.classes[k], 1e-3f) << "class " << k;
    }
}

TEST(PrepCheck, ClassFiveNeedsTheCornerItselfCloserThanTheLineDistanceToTheClosedBorder)
{
    // A triangle with one corner at a given distance from the border loop, a
    // square whose closing segment runs along x = 0; the other corners lie
    // farther off.
    CObjPtCloud border;
    // The segment along x = 0 exists only when the last point is joined to the first. The tested
    // corner at y = 5 is at least 5 from every border point and from the other sides, so neither
    // an open loop nor a distance to points alone would find it near.
    for (const CORVAPt& p : {Vertex(0, 10, 0), Vertex(-10, 10, 0), Vertex(-10, 0, 0), Vertex(0, 0, 0)})
        border.AddPoint(p);
    CORVAUndercuts uc;
    struct Case {
        float distance;
        bool near;
    };
    const Case cases[] = {{1.49f, true}, {1.51f, false}, {0.0f, true}, {2.5f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        CObjTriMesh m;
        // The other two corners are at least 3 from the border, beyond 1.5 in every case. Only
        // corner 0 can enter class 5, and it brings a third of the area, 33.3.
        m.m_vPoints = {Vertex(c.distance, 5, 0), Vertex(c.distance + 3, 5, 0), Vertex(c.distance + 3, 8, 0)};
        m.m_vTriangles.emplace_back(0, 1, 2);
        std::vector<float> classes;
        uc.ComputePreparationClasses(m, {90.0f, 90.0f, 90.0f}, border, 1.5f, classes);
        EXPECT_NEAR(classes[4], 100.0f, 1e-3f);
        EXPECT_NEAR(classes[5], c.near ? 100.0f / 3.0f : 0.0f, 1e-3f);
    }
}

TEST(PrepCheck, AMeshWithoutBorderGivesMinusOneAndNoDisplay)
{
    ToolDocument tools;
    auto* sphere = new CObjTriMesh(MakeSphere(8, 12, 3.0f));
    tools.doc.AddObject(nullptr, sphere, 0);
    CORVAUndercuts uc;
    // Filled beforehand to show that a failed check leaves both output vectors as they were.
    std::vector<float> angles = {7.0f}, classes = {1.0f, 2.0f};
    EXPECT_EQ(uc.CheckPreparation(*sphere, 1.5f, angles, classes), -1);
    EXPECT_EQ(angles, std::vector<float>({7.0f}));
    EXPECT_EQ(classes, std::vector<float>({1.0f, 2.0f}));
    CObjTriMesh empty;
    EXPECT_EQ(uc.CheckPreparation(empty, 1.5f, angles, classes), -1);

    uc.OnPrepCheck({sphere});
    EXPECT_EQ(tools.views.Current(), nullptr);
    uc.OnPrepCheck({});
    EXPECT_EQ(tools.views.Current(), nullptr);
    // A selection that holds an object but no mesh must open nothing either.
    CObjPtCloud cloud;
    uc.OnPrepCheck({&cloud});
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_EQ(sphere->GetVisible(), 1);
}

TEST(PrepCheck, AMeshWithoutAreaGivesZeroShares)
{
    CObjTriMesh m;
    // Three points on one line: the triangle has a border but no area, so the check succeeds while
    // the total to divide by is zero. The exact comparison with zeros below would also fail on
    // NaN.
    m.m_vPoints = {Vertex(0, 0, 0), Vertex(1, 0, 0), Vertex(2, 0, 0)};
    m.m_vTriangles.emplace_back(0, 1, 2);
    CORVAUndercuts uc;
    std::vector<float> angles, classes;
    ASSERT_EQ(uc.CheckPreparation(m, 1.5f, angles, classes), 0);
    EXPECT_EQ(angles.size(), 3u);
    EXPECT_EQ(classes, std::vector<float>(6, 0.0f));
}

TEST(PrepCheck, OnPrepCheckOpensTheDisplayWithTheSelectionAnglesAndShares)
{
    ToolDocument tools;
    auto* stump = new CObjTriMesh(MakePrepCheckStump(48, 0.2f));
    stump->SetName("Stump");
    tools.doc.AddObject(nullptr, stump, 0);
    const std::vector<CORVAPt> before = stump->m_vPoints;
    std::vector<float> angles, classes;
    {
        // The reference values come from a copy, so the display's run starts from a stump that no
        // earlier check has worked on.
        CObjTriMesh copy(*stump);
        CORVAUndercuts uc;
        ASSERT_EQ(uc.CheckPreparation(copy, 1.5f, angles, classes), 0);
    }
    CORVAUndercuts uc;
    uc.OnPrepCheck({stump});
    // The cast gives null both when no view is open and when the open one is of another type, so
    // the assertion below covers both.
    auto* dlg = dynamic_cast<CPrepCheckDlg*>(tools.views.Current());
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->GetObjectList(), std::vector<CORVAObject*>({stump}));
    EXPECT_EQ(dlg->GetAngles(), angles);
    EXPECT_EQ(dlg->GetClassPercentages(), classes);
    EXPECT_TRUE(dlg->IsActive());
    // The stump is hidden while the display is open, and Escape must make it visible again.
    EXPECT_EQ(stump->GetVisible(), 0);
    dlg->OnKeyDown(VirtualKeyEscape, 1, 0);
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_EQ(stump->GetVisible(), 1);
    ASSERT_EQ(stump->m_vPoints.size(), before.size());
    EXPECT_EQ(stump->m_vPoints[5].z, before[5].z);
}

TEST(PrepCheck, SampleMeshForAnalysisSamplesTheSurfaceAndLogsTheCounts)
{
    LogCapture log;
    CObjTriMesh stump = MakePrepCheckStump(48, 0.2f);
    CORVAUndercuts uc;
    uc.m_pMonitor = log.Monitor();
    CObjPtCloud samples;
    // A leftover point far above the stump. Sampling has to empty the cloud first, or this point
    // would break the height limit below.
    samples.AddPoint(Vertex(100, 100, 100));
    uc.SampleMeshForAnalysis(stump, samples, 0.5f);
    ASSERT_GT(samples.GetNumPoints(), 100);
    // Sampling leaves its search grid attached to the mesh.
    EXPECT_NE(stump.m_pMeshGrid, nullptr);
    for (const CORVAPt& p : samples.m_vPoints)
        ASSERT_LT(p.z, 10.0f) << "the stale point is gone";
    EXPECT_TRUE(log.Contains("Sample: " + std::to_string(samples.GetNumPoints()) + " out of " +
                             std::to_string(stump.GetNumPoints()) + " points\n"));
}

}   // namespace
