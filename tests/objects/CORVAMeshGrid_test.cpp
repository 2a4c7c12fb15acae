#include "objects/CORVAMeshGrid.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;

float RandomCoordinate(uint32_t& seed, float range)
{
    seed = seed * 1103515245u + 12345u;
    return (static_cast<float>((seed >> 8) & 0xFFFF) / 65535.0f * 2.0f - 1.0f) * range;
}

TEST(CORVAMeshGrid, NearestTriangleMatchesExhaustiveSearchAndSignsInsideNegative)
{
    CObjTriMesh sphere = MakeSphere(20, 30, 4.0f);
    sphere.EnsureMeshEdges();
    CORVAMeshGrid* grid = sphere.GetMeshGrid(sphere.GetAverageEdgeLength());
    uint32_t seed = 7;
    for (int i = 0; i < 300; ++i) {
        const float p[3] = {RandomCoordinate(seed, 6), RandomCoordinate(seed, 6), RandomCoordinate(seed, 6)};
        float u, v, exhaustive;
        sphere.FindClosestTriangle(p, 0.0f, u, v, exhaustive);
        float s, t, distance;
        int location;
        const CORVAMeshTri* tri = grid->FindNearestTriangle(p, 20.0f, s, t, distance, location, true);
        ASSERT_NE(tri, nullptr);
        EXPECT_NEAR(std::fabs(distance), exhaustive, 1e-5) << i;
        const float r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        if (std::fabs(r - 4.0f) > 0.2f) {
            EXPECT_EQ(distance < 0.0f, r < 4.0f) << "point " << i << " at radius " << r;
        }
    }
}

TEST(CORVAMeshGrid, NearestTriangleLimitsAndEmptyGrids)
{
    CObjTriMesh strip = MakeStrip(4);
    CORVAMeshGrid* grid = strip.GetMeshGrid(1.0f);
    float s, t, d;
    int code;
    const float onSurface[3] = {1.25f, 0.5f, 0.0f};
    EXPECT_NE(grid->FindNearestTriangle(onSurface, 0.0f, s, t, d, code, false), nullptr);
    const float above[3] = {1.25f, 0.5f, 0.3f};
    EXPECT_EQ(grid->FindNearestTriangle(above, 0.0f, s, t, d, code, false), nullptr);
    EXPECT_NE(grid->FindNearestTriangle(above, 0.31f, s, t, d, code, false), nullptr);
    EXPECT_FLOAT_EQ(d, 0.3f);
    const float outside[3] = {-30.0f, 0.5f, 0.0f};   // far outside the grid
    EXPECT_NE(grid->FindNearestTriangle(outside, 1e30f, s, t, d, code, false), nullptr);
    EXPECT_FLOAT_EQ(d, 30.0f);

    // A flat mesh has one cell across its thin axis: the widened 4 x 1 box
    // gives 5 x 2 x 1 cells, all touched. An empty mesh has none.
    EXPECT_EQ(grid->GetNumCubes(), 10);
    CObjTriMesh empty;
    empty.ComputeBoundingBox();
    CORVAMeshGrid* none = empty.GetMeshGrid(1.0f);
    EXPECT_EQ(none->GetNumCubes(), 0);
    EXPECT_EQ(none->FindNearestTriangle(onSurface, 100.0f, s, t, d, code, false), nullptr);
    int index = 5;
    float hit[3];
    const float dir[3] = {0, 0, 1};
    none->IntersectRay(onSurface, dir, index, hit, nullptr);
    EXPECT_EQ(index, -1);
}

TEST(CORVAMeshGrid, GridIsTheSameForOneAndManyThreads)
{
    CObjTriMesh sphere = MakeSphere(30, 40, 2.0f);   // 2340 triangles
    std::vector<std::vector<float>> results;
    for (int threads : {1, 16}) {
        orvena::objects::SetMeshLoopThreadOverride(threads);
        CORVAMeshGrid* grid = sphere.BuildMeshGrid(0.3f);
        std::vector<float> r = {static_cast<float>(grid->GetNumCubes())};
        uint32_t seed = 3;
        for (int i = 0; i < 50; ++i) {
            const float p[3] = {RandomCoordinate(seed, 3), RandomCoordinate(seed, 3), RandomCoordinate(seed, 3)};
            float s, t, d;
            int code;
            const CORVAMeshTri* tri = grid->FindNearestTriangle(p, 10.0f, s, t, d, code, false);
            r.push_back(static_cast<float>(sphere.GetTriangleIndex(tri)));
            r.push_back(d);
        }
        results.push_back(r);
    }
    orvena::objects::SetMeshLoopThreadOverride(0);
    EXPECT_EQ(results[0], results[1]);
}

TEST(CORVAMeshGrid, RayQueries)
{
    CObjTriMesh cube = MakeCube(2.0f);
    CORVAMeshGrid* grid = cube.GetMeshGrid(0.5f);
    int index = 0, code = -1;
    float hit[3];

    // Starting exactly on the bottom face: distance 0 (the walk starts behind).
    const float onBottom[3] = {0.5f, 0.7f, 0.0f}, up[3] = {0, 0, 1};
    EXPECT_NEAR(grid->IntersectRay(onBottom, up, index, hit, &code), 0.0f, 1e-6);
    ASSERT_GE(index, 0);
    EXPECT_NEAR(cube.m_vTriangles[index].nz, -1.0f, 1e-6);
    EXPECT_EQ(code, 0);

    const float inside[3] = {0.5f, 0.7f, 0.5f};
    EXPECT_NEAR(grid->IntersectRay(inside, up, index, hit, nullptr), 1.5f, 1e-5);
    EXPECT_NEAR(hit[2], 2.0f, 1e-6);

    // Pointing away from the box: -1 and index -1.
    const float below[3] = {0.5f, 0.7f, -3.0f}, down[3] = {0, 0, -1};
    EXPECT_EQ(grid->IntersectRay(below, down, index, hit, nullptr), -1.0f);
    EXPECT_EQ(index, -1);
    // From below into the box: hits the bottom face 3 mm away.
    EXPECT_NEAR(grid->IntersectRay(below, up, index, hit, nullptr), 3.0f, 1e-5);
    EXPECT_GE(index, 0);

    // Through the box of an open strip without touching a triangle: index -1
    // and the distance to where the walk ended.
    CObjTriMesh strip = MakeStrip(2);
    strip.m_vPoints[1].z = 1.0f;   // give the box some height
    strip.UpdateNormals();
    strip.ComputeBoundingBox();
    CORVAMeshGrid* stripGrid = strip.GetMeshGrid(0.5f);
    const float beside[3] = {1.0f, 0.5f, 0.9f}, along[3] = {1, 0, 0};
    const float d = stripGrid->IntersectRay(beside, along, index, hit, nullptr);
    EXPECT_EQ(index, -1);
    EXPECT_GE(d, 0.0f);
}

TEST(CORVAMeshGrid, SegmentCrossingsThroughASharedEdgeAndTheThreadLimit)
{
    CObjTriMesh strip = MakeStrip(1);   // diagonal edge 0-3 shared
    CORVAMeshGrid* grid = strip.GetMeshGrid(0.25f);
    std::vector<CORVAMeshTri*> tris;
    std::vector<int32_t> codes;
    std::vector<float> points;
    const float a[3] = {0.5f, 0.5f, -1.0f}, b[3] = {0.5f, 0.5f, 1.0f};
    grid->IntersectSegmentParallel(a, b, tris, codes, points);
    ASSERT_EQ(tris.size(), 2u) << "one crossing per triangle";
    EXPECT_NE(tris[0], tris[1]);
    for (int32_t c : codes)
        EXPECT_TRUE(c >= 1 && c <= 3);

    tris.clear();
    grid->IntersectSegmentParallel(a, a, tris, codes, points);
    EXPECT_TRUE(tris.empty()) << "zero length";
    const float short1[3] = {0.5f, 0.5f, -2.0f}, short2[3] = {0.5f, 0.5f, -1.0f};
    grid->IntersectSegmentParallel(short1, short2, tris, codes, points);
    EXPECT_TRUE(tris.empty()) << "ends before the box";

    bool thrown = false;
    int team = 0;
#pragma omp parallel num_threads(33)
    {
        if (omp_get_thread_num() == 0)
            team = omp_get_num_threads();
        if (omp_get_thread_num() == 32) {
            std::vector<CORVAMeshTri*> t;
            std::vector<int32_t> c;
            std::vector<float> p;
            try {
                grid->IntersectSegmentParallel(a, b, t, c, p);
            } catch (const std::runtime_error& e) {
                thrown = std::string(e.what()) == "Error in mesh grid!!";
            }
        }
    }
    if (team < 33)
        GTEST_SKIP() << "the OpenMP run time gave only " << team << " threads";
    EXPECT_TRUE(thrown);
}

}   // namespace
