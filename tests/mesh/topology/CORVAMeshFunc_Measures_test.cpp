#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/CORVAMonitor.h"
#include "mesh/MeshFuncTestSupport.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/MeshObjectUtils.h"
#include "platform/testing/TestDoubles.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"

namespace {

using orvena::test::MeshFrom;

struct MeasureCase {
    std::string name;
    std::function<CObjTriMesh()> make;
    float volume;
    float area;
    int euler;
};

CObjTriMesh InvertedCube()
{
    CObjTriMesh cube = orvena::test::MakeCube(10.0f);
    orvena::objects::InvertOrientation(cube);
    return cube;
}

// One triangle turned against its neighbours: the edges still count once each.
CObjTriMesh CubeWithOneTriangleFlipped()
{
    CObjTriMesh cube = orvena::test::MakeCube(10.0f);
    std::swap(cube.m_vTriangles[0].i1, cube.m_vTriangles[0].i2);
    return cube;
}

CObjTriMesh TriangleWithUnusedVertex() { return MeshFrom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}}, {{0, 1, 2}}); }

TEST(CORVAMeshFuncMeasures, VolumeAreaAndEulerCharacteristic)
{
    const float tetraArea = 1.5f + std::sqrt(3.0f) / 2.0f;
    const std::vector<MeasureCase> cases = {
        {"tetrahedron", orvena::test::MakeTetrahedron, 1.0f / 6.0f, tetraArea, 2},
        {"single triangle",
         [] {
             return MeshFrom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
         },
         0.0f, 0.5f, 1},
        {"unused vertex counts", TriangleWithUnusedVertex, -1.0f, 0.5f, 2},
        {"cube of edge 10", [] { return orvena::test::MakeCube(10.0f); }, 1000.0f, 600.0f, 2},
        {"cube of edge 10, inverted", InvertedCube, 1000.0f, 600.0f, 2},
        {"cube with an open top", [] { return orvena::test::MakeCubeWithHole(10.0f); }, -1.0f, 500.0f, 1},
        {"cube with one triangle flipped", CubeWithOneTriangleFlipped, -1.0f, 600.0f, 2},
        {"empty mesh", [] { return CObjTriMesh(); }, 0.0f, 0.0f, 0},
    };
    for (const MeasureCase& c : cases) {
        SCOPED_TRACE(c.name);
        CObjTriMesh mesh = c.make();
        CORVAMeshFunc func;
        if (c.volume >= 0.0f) {
            EXPECT_NEAR(func.ComputeVolume(mesh), c.volume, 1e-4f * std::max(1.0f, c.volume));
        }
        EXPECT_NEAR(func.ComputeSurfaceArea(mesh), c.area, 1e-4f * std::max(1.0f, c.area));
        EXPECT_EQ(func.ComputeEulerCharacteristic(mesh), c.euler);
    }
}

TEST(CORVAMeshFuncMeasures, ClosedVolumeDoesNotDependOnTheMeshPosition)
{
    // Far from the origin the tetrahedra about the vertex centroid still sum
    // to the cube's volume.
    CObjTriMesh cube = orvena::test::MakeCube(10.0f);
    for (CORVAPt& p : cube.m_vPoints) {
        p.x += 500.0f;
        p.y -= 300.0f;
        p.z += 80.0f;
    }
    EXPECT_NEAR(CORVAMeshFunc().ComputeVolume(cube), 1000.0f, 0.1f);
}

TEST(CORVAMeshFuncMeasures, CornerOutsideThePointsGivesZero)
{
    CObjTriMesh mesh = MeshFrom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    mesh.m_vTriangles.push_back(CORVAMeshTri(0, 1, 7));
    CORVAMeshFunc func;
    EXPECT_EQ(func.ComputeVolume(mesh), 0.0f);
    EXPECT_EQ(func.ComputeSurfaceArea(mesh), 0.0f);
    EXPECT_EQ(func.ComputeEulerCharacteristic(mesh), 0);
}

// ---- plane of a loop ------------------------------------------------------------------

CObjPtCloud LoopFrom(std::initializer_list<orvena::test::V3> points)
{
    CObjPtCloud loop;
    for (const orvena::test::V3& v : points) {
        CORVAPt p;
        p.x = v.x;
        p.y = v.y;
        p.z = v.z;
        loop.m_vPoints.push_back(p);
    }
    loop.ComputeBoundingBox();
    return loop;
}

TEST(CORVAMeshFuncMeasures, LoopPlaneNormalSeesTheLoopClockwise)
{
    struct LoopCase {
        std::string name;
        CObjPtCloud loop;
        int result;
        float normal[3];
        float centre[3];
    };
    // A square about (1, 2, 3) in a plane parallel to z = 0, counter-clockwise
    // seen from +z, then the same square run the other way; a tilted
    // hexagon; and loops that give no plane or no sense of turning.
    std::vector<LoopCase> cases;
    cases.push_back(
        {"counter-clockwise square", LoopFrom({{2, 2, 3}, {1, 3, 3}, {0, 2, 3}, {1, 1, 3}}), 0, {0, 0, -1}, {1, 2, 3}});
    cases.push_back(
        {"clockwise square", LoopFrom({{1, 1, 3}, {0, 2, 3}, {1, 3, 3}, {2, 2, 3}}), 0, {0, 0, 1}, {1, 2, 3}});
    cases.push_back({"counter-clockwise in the x = 5 plane seen from +x",
                     LoopFrom({{5, 1, 0}, {5, 0, 1}, {5, -1, 0}, {5, 0, -1}, {5, 0.5f, -0.8f}}),
                     0,
                     {-1, 0, 0},
                     {5, 0.1f, -0.16f}});
    cases.push_back({"two points", LoopFrom({{0, 0, 0}, {1, 0, 0}}), -1, {}, {}});
    cases.push_back({"no points", LoopFrom({}), -1, {}, {}});
    for (LoopCase& c : cases) {
        SCOPED_TRACE(c.name);
        float centre[3] = {-7, -7, -7}, normal[3] = {-7, -7, -7};
        CORVAMeshFunc func;
        const CObjTriMesh mesh;
        ASSERT_EQ(func.FitPlaneToLoop(mesh, c.loop, centre, normal), c.result);
        if (c.result != 0) {
            EXPECT_EQ(normal[0], -7.0f);
            continue;
        }
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(normal[a], c.normal[a], 1e-5f);
            EXPECT_NEAR(centre[a], c.centre[a], 1e-5f);
        }
    }
}

TEST(CORVAMeshFuncMeasures, LoopOnALineGivesNoSense)
{
    // Collinear points: the plane fit may pick any plane through the line,
    // but the triangles of the loop have no area, so no sense of turning.
    CObjPtCloud loop = LoopFrom({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    float centre[3], normal[3];
    EXPECT_EQ(CORVAMeshFunc().FitPlaneToLoop(CObjTriMesh(), loop, centre, normal), -1);
}

// ---- normal clouds --------------------------------------------------------------------

TEST(CORVAMeshFuncMeasures, NormalCloudOnTheUnitSphere)
{
    CObjTriMesh cube = orvena::test::MakeCube(3.0f);
    CObjPtCloud cloud;
    CORVAMeshFunc().GetNormalCloud(cube, cloud, -1.0f);
    ASSERT_EQ(cloud.m_vPoints.size(), cube.m_vTriangles.size());
    for (size_t t = 0; t < cloud.m_vPoints.size(); ++t) {
        EXPECT_EQ(cloud.m_vPoints[t].x, cube.m_vTriangles[t].nx);
        EXPECT_EQ(cloud.m_vPoints[t].y, cube.m_vTriangles[t].ny);
        EXPECT_EQ(cloud.m_vPoints[t].z, cube.m_vTriangles[t].nz);
    }
}

TEST(CORVAMeshFuncMeasures, NormalCloudFitsEveryTrianglesOwnRegion)
{
    // A flat grid: every triangle's region is planar, so every triangle adds
    // a point at its centroid with the normal +z (the triangles' side), the
    // last as well as the first; the region of each is searched anew.
    CObjTriMesh grid = orvena::test::MakeGrid(6, 5);
    for (CORVAPt& p : grid.m_vPoints)
        p.z = 4.0f;
    grid.UpdateNormals(false);
    CObjPtCloud cloud;
    CORVAMeshFunc().GetNormalCloud(grid, cloud, 1.6f);
    ASSERT_EQ(cloud.m_vPoints.size(), grid.m_vTriangles.size());
    for (size_t t = 0; t < cloud.m_vPoints.size(); ++t) {
        SCOPED_TRACE(t);
        float g[3];
        grid.GetTriangleCenter(static_cast<int>(t), g);
        const CORVAPt& p = cloud.m_vPoints[t];
        EXPECT_NEAR(p.x, g[0], 1e-5f);
        EXPECT_NEAR(p.y, g[1], 1e-5f);
        EXPECT_NEAR(p.z, 4.0f, 1e-5f);
        EXPECT_NEAR(p.nz, 1.0f, 1e-5f);
    }
    for (const CORVAMeshTri& t : grid.m_vTriangles)
        EXPECT_EQ(t.tag, 1);
    for (const CORVAPt& p : grid.m_vPoints)
        EXPECT_EQ(p.tag, 1);

    // Turned upside down, the fitted normals follow the triangles to -z; a
    // radius that reaches no corner leaves too few points to fit.
    orvena::objects::InvertOrientation(grid);
    CObjPtCloud down;
    CORVAMeshFunc().GetNormalCloud(grid, down, 1.6f);
    ASSERT_EQ(down.m_vPoints.size(), grid.m_vTriangles.size());
    EXPECT_NEAR(down.m_vPoints.back().nz, -1.0f, 1e-5f);
    CObjPtCloud none;
    CORVAMeshFunc().GetNormalCloud(grid, none, 0.1f);
    EXPECT_TRUE(none.m_vPoints.empty());
}

// ---- thickness table ------------------------------------------------------------------

// The unit cube stretched to size x by y by z, normals outward.
CObjTriMesh Box(float x, float y, float z)
{
    CObjTriMesh box = orvena::test::MakeCube(1.0f);
    for (CORVAPt& p : box.m_vPoints) {
        p.x *= x;
        p.y *= y;
        p.z *= z;
    }
    box.UpdateNormals(false);
    box.ComputeBoundingBox();
    return box;
}

TEST(CORVAMeshFuncThickness, TableHoldsSquaredWallDistances)
{
    // Box 10 x 6 x 2 with the limit 8: the walls across z and y are 2 and 6
    // away from 0.001 inside the surface; those across x lie beyond the limit.
    CObjTriMesh box = Box(10.0f, 6.0f, 2.0f);
    std::vector<float> table;
    CORVAMeshFunc func;
    ASSERT_EQ(func.ComputeTriangleThickness(box, 8.0f, table), 0);
    ASSERT_EQ(table.size(), box.m_vTriangles.size());
    for (size_t t = 0; t < table.size(); ++t) {
        const CORVAMeshTri& tri = box.m_vTriangles[t];
        SCOPED_TRACE(t);
        if (std::fabs(tri.nz) > 0.5f)
            EXPECT_NEAR(table[t], 1.999f * 1.999f, 1e-4f);
        else if (std::fabs(tri.ny) > 0.5f)
            EXPECT_NEAR(table[t], 5.999f * 5.999f, 1e-3f);
        else
            EXPECT_EQ(table[t], 9.0f);
    }

    // A flat plate has no opposite wall: every entry is the unsquared limit + 1.
    CObjTriMesh plate = orvena::test::MakeGrid(30, 40);
    ASSERT_EQ(func.ComputeTriangleThickness(plate, 3.0f, table), 0);
    ASSERT_EQ(table.size(), plate.m_vTriangles.size());
    EXPECT_EQ(std::count(table.begin(), table.end(), 4.0f), static_cast<long>(table.size()));

    // Nothing to measure, and a corner outside the points.
    CObjTriMesh empty;
    EXPECT_EQ(func.ComputeTriangleThickness(empty, 3.0f, table), 0);
    EXPECT_TRUE(table.empty());
    CObjTriMesh broken = Box(1.0f, 1.0f, 1.0f);
    broken.m_vTriangles[3].i2 = 99;
    EXPECT_EQ(func.ComputeTriangleThickness(broken, 3.0f, table), CORVAMeshFunc::ThicknessFailed);
    EXPECT_EQ(std::count(table.begin(), table.end(), 4.0f), 12);
}

TEST(CORVAMeshFuncThickness, SameTableOnOneAndSixteenThreads)
{
    // A sphere of radius 5: every segment of length 12 meets the far side.
    CObjTriMesh sphere = orvena::test::MakeSphere(48, 96, 5.0f);
    ASSERT_GT(sphere.GetNumTriangles(), CObjTriMesh::ParallelThreshold);
    std::vector<float> one, sixteen;
    CORVAMeshFunc func;
    orvena::objects::SetMeshLoopThreadOverride(1);
    EXPECT_EQ(func.ComputeTriangleThickness(sphere, 12.0f, one), 0);
    orvena::objects::SetMeshLoopThreadOverride(16);
    EXPECT_EQ(func.ComputeTriangleThickness(sphere, 12.0f, sixteen), 0);
    orvena::objects::SetMeshLoopThreadOverride(0);
    EXPECT_EQ(one, sixteen);
    for (float d2 : one) {
        EXPECT_LE(d2, 100.0f);
        EXPECT_GT(d2, 1.0f);
    }
}

TEST(CORVAMeshFuncThickness, EscapeStopsTheLoopAndRestoresTheEcho)
{
    CObjTriMesh sphere = orvena::test::MakeSphere(48, 96, 5.0f);
    CORVAMonitor* monitor = GetMonitor();
    for (int threads : {1, 16}) {
        for (bool echo : {true, false}) {
            SCOPED_TRACE(std::to_string(threads) + (echo ? " threads, echo on" : " threads, echo off"));
            orvena::test::MonitorCapture capture;
            monitor->SetEcho(echo);
            capture.services.status.EscapeAtCall(3);
            orvena::objects::SetMeshLoopThreadOverride(threads);
            std::vector<float> table;
            CORVAMeshFunc func;
            EXPECT_EQ(func.ComputeTriangleThickness(sphere, 12.0f, table), CORVAMeshFunc::ThicknessCancelled);
            orvena::objects::SetMeshLoopThreadOverride(0);
            EXPECT_EQ(monitor->GetEcho(), echo);
            EXPECT_EQ(capture.services.status.ProgressCalls(), 3);
            // Thread 0 stopped within its share of the triangles, so at
            // least most of that share still holds limit + 1.
            EXPECT_GT(std::count(table.begin(), table.end(), 13.0f), static_cast<long>(table.size() / 32));
            monitor->SetEcho(true);
            EXPECT_FALSE(capture.Contains("Filling distance table"));
        }
    }
    orvena::test::MonitorCapture capture;
    std::vector<float> table;
    orvena::objects::SetMeshLoopThreadOverride(1);
    EXPECT_EQ(CORVAMeshFunc().ComputeTriangleThickness(sphere, 12.0f, table), 0);
    orvena::objects::SetMeshLoopThreadOverride(0);
    EXPECT_TRUE(capture.Contains("Filling distance table: "));
    EXPECT_EQ(capture.services.status.Progress().back(), 1000);
    EXPECT_TRUE(monitor->GetEcho());
}

// A progress bar that fails, as a broken display would.
class ThrowingStatus final : public orvena::platform::IStatus {
public:
    void SetText(int, const std::string&) override {}
    std::string GetText(int) const override { return {}; }
    bool SetProgress(int) override { throw std::runtime_error("display gone"); }
    void BeginOperation() override {}
    void PushWaitCursor() override {}
    void PopWaitCursor() override {}
};

TEST(CORVAMeshFuncThickness, AnotherExceptionFailsTheLoop)
{
    CObjTriMesh sphere = orvena::test::MakeSphere(48, 96, 5.0f);
    ThrowingStatus status;
    orvena::platform::Services services;
    services.status = &status;
    orvena::platform::ScopedServices scoped(services);
    CORVAMonitor* monitor = GetMonitor();
    monitor->SetEcho(true);
    std::vector<float> table;
    EXPECT_EQ(CORVAMeshFunc().ComputeTriangleThickness(sphere, 12.0f, table), CORVAMeshFunc::ThicknessFailed);
    EXPECT_TRUE(monitor->GetEcho());
}

}   // namespace
