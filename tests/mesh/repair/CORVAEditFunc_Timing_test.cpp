// The developer timing runs: the same results on any thread count.

#include <gtest/gtest.h>

#include <omp.h>

#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "pointcloud/CORVAEditFunc.h"
#include "support/MeshShapes.h"

namespace {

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
    mesh.GetMeshGrid(mesh.GetAverageEdgeLength());
    CORVAEditFunc func;
    CObjPtCloud serial;
    double seconds = -1.0;
    ASSERT_EQ(func.CastRayGrid(mesh, 0, serial, seconds, 40), 0);
    EXPECT_GE(seconds, 0.0);
    // Every segment inside the sphere's outline crosses it twice.
    EXPECT_GT(serial.GetNumPoints(), 2 * 40 * 40 / 2);
    for (const CORVAPt& p : serial.m_vPoints)
        EXPECT_NEAR(p.x * p.x + p.y * p.y + p.z * p.z, 25.0f, 1.0f);
    for (int threads : {1, 3, omp_get_num_procs(), -2}) {
        CObjPtCloud parallel;
        ASSERT_EQ(func.CastRayGrid(mesh, threads, parallel, seconds, 40), 0) << threads;
        EXPECT_EQ(Coordinates(parallel), Coordinates(serial)) << threads;
    }
}

TEST(CastRayGrid, WithoutAGridNothingIsCast)
{
    CObjTriMesh mesh = orvena::test::MakeCube(2.0f);
    CObjPtCloud result;
    double seconds = 0.0;
    EXPECT_EQ(CORVAEditFunc().CastRayGrid(mesh, 0, result, seconds, 10), -1);
    mesh.ComputeBoundingBox();
    mesh.GetMeshGrid(1.0f);
    EXPECT_EQ(CORVAEditFunc().CastRayGrid(mesh, 0, result, seconds, 0), -1);
    EXPECT_EQ(result.GetNumPoints(), 0);
}

TEST(TimeMeshEdges, CopiesTheMeshWithItsAdjacency)
{
    const CObjTriMesh source = orvena::test::MakeTorus(24, 12);
    CObjTriMesh target = orvena::test::MakeCube();
    const int saved = omp_get_max_threads();
    EXPECT_EQ(CORVAEditFunc().TimeMeshEdges(source, target), 0);
    EXPECT_EQ(omp_get_max_threads(), omp_get_num_procs());
    omp_set_num_threads(saved);
    EXPECT_EQ(target.GetNumPoints(), source.GetNumPoints());
    EXPECT_EQ(target.GetNumTriangles(), source.GetNumTriangles());
    EXPECT_NE(target.GetMeshEdges(), nullptr);
}

}   // namespace
