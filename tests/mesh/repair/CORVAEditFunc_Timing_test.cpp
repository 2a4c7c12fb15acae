// The developer timing runs: the same results on any thread count.

#include <gtest/gtest.h>

#include <omp.h>

#include <array>
#include <cmath>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "pointcloud/CORVAEditFunc.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"
#include "support/OneProcessor.h"

namespace {

// Runs the timed ray casting, the timed edge building and the orientation check, and judges them
// by their results, since times differ from run to run. Coordinates flattens a cloud into one
// list, so that two results compare exactly, value by value and in order. Ray casting needs a mesh
// whose box and grid were made beforehand, in that order. The orientation check delivers its
// counts only as log text, which is read through a captured monitor.
std::vector<float> Coordinates(const CObjPtCloud& cloud)
{
    std::vector<float> out;
    for (const CORVAPt& p : cloud.m_vPoints) {
        out.push_back(p.x);
        out.push_back(p.y);
        out.push_back(p.z);
    }
    return out;
}

TEST(CastRayGrid, EveryThreadCountGivesTheSameCrossingsInGridOrder)
{
    CObjTriMesh mesh = orvena::test::MakeIcosphere(3, 5.0f);
    mesh.ComputeBoundingBox();
    // The returned grid is not needed here; the call is made so that the mesh has one when the
    // rays are cast.
    mesh.GetMeshGrid(mesh.GetAverageEdgeLength());
    CORVAEditFunc func;
    CObjPtCloud serial;
    // Starts below 0, so the check after the run shows that a time was really written.
    double seconds = -1.0;
    // The run with 0 threads is the reference for all others. A side of 40 gives 40 x 40 = 1600
    // segments.
    ASSERT_EQ(func.CastRayGrid(mesh, 0, serial, seconds, 40), 0);
    EXPECT_GE(seconds, 0.0);
    // Every segment inside the sphere's outline crosses it twice.
    EXPECT_GT(serial.GetNumPoints(), 2 * 40 * 40 / 2);
    // The squared distance from the centre may lie between 24 and 26, a radius of about 4.9 to
    // 5.1, because the flat triangles lie slightly inside the sphere.
    for (const CORVAPt& p : serial.m_vPoints)
        EXPECT_NEAR(p.x * p.x + p.y * p.y + p.z * p.z, 25.0f, 1.0f);
    // Covers one thread, an uneven share, as many threads as processors, and a negative count,
    // which must work as well.
    for (int threads : {1, 3, omp_get_num_procs(), -2}) {
        CObjPtCloud parallel;
        ASSERT_EQ(func.CastRayGrid(mesh, threads, parallel, seconds, 40), 0) << threads;
        // Exact equality holds only if the crossings are put together in grid order; adding them
        // as the threads finish would change the order from run to run.
        EXPECT_EQ(Coordinates(parallel), Coordinates(serial)) << threads;
    }
    // Pinned to one processor, as under taskset, eight threads take turns.
    const orvena::test::OneProcessor pinned;
    // The pin lasts until the end of the test, so this run has to come after those that need
    // several processors.
    CObjPtCloud onOne;
    ASSERT_EQ(func.CastRayGrid(mesh, 8, onOne, seconds, 40), 0);
    EXPECT_EQ(Coordinates(onOne), Coordinates(serial));
}

TEST(CastRayGrid, WithoutAGridNothingIsCast)
{
    CObjTriMesh mesh = orvena::test::MakeCube(2.0f);
    CObjPtCloud result;
    double seconds = 0.0;
    EXPECT_EQ(CORVAEditFunc().CastRayGrid(mesh, 0, result, seconds, 10), -1);
    // With box and grid made, the failure of the next call can only come from its side of 0.
    mesh.ComputeBoundingBox();
    mesh.GetMeshGrid(1.0f);
    EXPECT_EQ(CORVAEditFunc().CastRayGrid(mesh, 0, result, seconds, 0), -1);
    EXPECT_EQ(result.GetNumPoints(), 0);
}

TEST(TimeMeshEdges, CopiesTheMeshWithItsAdjacency)
{
    const CObjTriMesh source = orvena::test::MakeTorus(24, 12);
    // Starts as a cube, so the counts below show that its old content was replaced.
    CObjTriMesh target = orvena::test::MakeCube();
    // TimeMeshEdges leaves the OpenMP thread count at the number of processors, and that setting
    // outlives the call. It is saved and put back for later tests; the checks in between are
    // EXPECTs, which do not leave the test before that.
    const int saved = omp_get_max_threads();
    EXPECT_EQ(CORVAEditFunc().TimeMeshEdges(source, target), 0);
    EXPECT_EQ(omp_get_max_threads(), omp_get_num_procs());
    omp_set_num_threads(saved);
    EXPECT_EQ(target.GetNumPoints(), source.GetNumPoints());
    EXPECT_EQ(target.GetNumTriangles(), source.GetNumTriangles());
    EXPECT_NE(target.GetMeshEdges(), nullptr);
}

TEST(CheckOrientationSymmetry, CountsEdgesAndProductsWhoseTwoEvaluationsDisagree)
{
    const float nan = std::nanf("");
    // The edges a-b and c-d lie so nearly in one plane that the determinant
    // rounds to opposite signs in the two segment orders; the third corners
    // lie far off that plane.
    const std::array<float, 3> a{80.6759033f, 54.3190002f, 53.9177017f}, b{14.7359009f, -39.7279015f, -2.56402493f},
        c{-99.4259338f, 54.5478363f, -36.0760078f}, d{23.4289894f, -69.414032f, -5.63901329f};
    struct Case {
        const char* name;
        CObjTriMesh mesh;
        const char* edges;
        const char* products;
    };
    // Each triangle counts three edges and every edge is paired with every edge: the cube has 12 x
    // 3 = 36 edges and 36 x 36 = 1296 products. The rounding pair is counted once in each order,
    // hence 2. In the NaN triangle two of the three edges end at the bad corner.
    const Case cases[] = {
        {"cube", orvena::test::MakeCube(2.0f), "0 of 36 edges", "0 of 1296 products"},
        {"rounding",
         orvena::test::MakeMeshOf({a, b, {0.0f, 0.0f, 500.0f}, c, d, {0.0f, 0.0f, -500.0f}}, {{0, 1, 2}, {3, 4, 5}}),
         "0 of 6 edges", "2 of 36 products"},
        {"NaN corner", orvena::test::MakeMeshOf({{0, 0, 0}, {1, 0, 0}, {0, nan, 0}}, {{0, 1, 2}}), "2 of 3 edges",
         "0 of 9 products"},
        {"empty", CObjTriMesh(), "0 of 0 edges", "0 of 0 products"},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        orvena::test::LogCapture log;
        CORVAEditFunc func;
        // Has to be set before the check runs, as the counts go nowhere else.
        func.m_pMonitor = log.Monitor();
        // The result is -1 for every case, even for the cube without a disagreement, so it says
        // nothing about the counts.
        EXPECT_EQ(func.CheckOrientationSymmetry(t.mesh), -1);
        EXPECT_TRUE(log.Contains(std::string(t.edges) + " not antisymmetric!\n")) << log.Text();
        EXPECT_TRUE(log.Contains(std::string(t.products) + " not symmetric!\n")) << log.Text();
    }
}

}   // namespace
