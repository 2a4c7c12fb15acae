// The any-hit and the bounded ray queries against the first-hit query they
// must agree with.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "support/MeshShapes.h"
#include "support/SyntheticJaw.h"

namespace {

using namespace orvena::test;

bool FirstHitFound(const CORVAMeshGrid& grid, const float* start, const float* dir)
{
    int index = -1;
    float hit[3];
    grid.IntersectRay(start, dir, index, hit, nullptr);
    return index >= 0;
}

// expected: 1 hit, 0 miss, -1 where rounding decides (grazing a face or
// running along an edge), so that only the agreement is checked.
struct RayCase {
    const char* name;
    float start[3];
    float dir[3];
    int expected;
};

TEST(CORVAMeshGridAnyHit, AgreesWithFirstHitOnTheCube)
{
    const float s = 1.0f / std::sqrt(2.0f), r = 1.0f / std::sqrt(3.0f);
    const float w = 0.0002f;   // well inside the walk's backing off of 0.001 cells
    // The cube spans [0, 2]^3.
    const RayCase cases[] = {
        {"inside, up", {0.5f, 0.7f, 0.1f}, {0, 0, 1}, 1},
        {"starting on the bottom face", {0.5f, 0.7f, 0.0f}, {0, 0, 1}, 1},
        {"starting on the top face, leaving", {0.5f, 0.7f, 2.0f}, {0, 0, 1}, 1},
        {"just above the top face, leaving", {0.5f, 0.7f, 2.0f + 0.01f}, {0, 0, 1}, 0},
        {"from below into the box", {0.5f, 0.7f, -3.0f}, {0, 0, 1}, 1},
        {"pointing away from the box", {0.5f, 0.7f, -3.0f}, {0, 0, -1}, 0},
        {"beside the box", {5.0f, 0.7f, -3.0f}, {0, 0, 1}, 0},
        {"grazing the top face", {-1.0f, 1.0f, 2.0f}, {1, 0, 0}, -1},
        {"parallel just above the top face", {-1.0f, 1.0f, 2.0f + w}, {1, 0, 0}, 0},
        {"parallel just below the top face", {-1.0f, 1.0f, 2.0f - w}, {1, 0, 0}, 1},
        {"along an edge of the cube", {-1.0f, 0.0f, 0.0f}, {1, 0, 0}, -1},
        {"onto a face diagonal", {1.0f, 1.0f, 5.0f}, {0, 0, -1}, 1},
        {"onto a face edge", {1.0f, 0.0f, 5.0f}, {0, 0, -1}, 1},
        {"onto a corner", {2.0f, 2.0f, 5.0f}, {0, 0, -1}, 1},
        {"diagonally onto a corner", {3.0f, 3.0f, 3.0f}, {-r, -r, -r}, 1},
        {"diagonally past a corner", {3.0f, 3.0f, 3.0f}, {s, -s, 0.0f}, 0},
        {"zero direction", {1.0f, 1.0f, 1.0f}, {0, 0, 0}, 0},
    };
    CObjTriMesh cube = MakeCube(2.0f);
    for (const float cell : {0.5f, 4.0f}) {
        CORVAMeshGrid grid(&cube, cell);
        for (const RayCase& c : cases) {
            const bool first = FirstHitFound(grid, c.start, c.dir);
            EXPECT_EQ(grid.IntersectRayAny(c.start, c.dir), first) << c.name << ", cell " << cell;
            if (c.expected >= 0) {
                EXPECT_EQ(first, c.expected == 1) << c.name << ", cell " << cell;
            }
        }
    }
}

// Two cubes of 2 mm, [0, 2]^3 and 20 mm beyond it along x.
CObjTriMesh TwoCubesApart()
{
    CObjTriMesh pair = MakeCube(2.0f);
    CObjTriMesh far = MakeCube(2.0f);
    for (CORVAPt& p : far.m_vPoints)
        p.x += 22.0f;
    pair.AppendMesh(far);
    pair.UpdateNormals(false);
    pair.ComputeBoundingBox();
    return pair;
}

TEST(CORVAMeshGridAnyHit, CrossesEmptySpaceToADistantPart)
{
    // Two cubes 20 mm apart: the rays cross many empty blocks of cells
    // between them, where the walk may end early only when nothing is left
    // ahead.
    CObjTriMesh pair = TwoCubesApart();
    CORVAMeshGrid grid(&pair, 0.25f);
    const float aside = 0.3f;   // the tilt that misses the far cube
    const float n = std::sqrt(1.0f + aside * aside);
    const float tilted[3] = {1.0f / n, aside / n, 0.0f};
    const RayCase cases[] = {
        {"out of the near cube onto the far one", {2.5f, 1.0f, 1.0f}, {1, 0, 0}, 1},
        {"out of the far cube back onto the near one", {21.5f, 1.0f, 1.0f}, {-1, 0, 0}, 1},
        {"past the far cube", {2.5f, 1.0f, 1.0f}, {tilted[0], tilted[1], tilted[2]}, 0},
        {"between them, away from both", {12.0f, 1.0f, 1.0f}, {0, 0, 1}, 0},
    };
    for (const RayCase& c : cases) {
        const bool first = FirstHitFound(grid, c.start, c.dir);
        EXPECT_EQ(first, c.expected == 1) << c.name;
        EXPECT_EQ(grid.IntersectRayAny(c.start, c.dir), first) << c.name;
    }
}

TEST(CORVAMeshGridAnyHit, AcceptsTheCornerHitOfASteepTriangleBehindTheStart)
{
    // A steep wall below the ray start, its top corner on the ray, its
    // stored normal a little off the plane's (as a turned copy of a mesh
    // keeps them). The line then meets the stored plane just ahead of
    // the start, the hit snaps to the corner 0.05 behind it, and the
    // first-hit walk reports it: the any-hit query must say so too, though
    // the triangle's box lies wholly behind the start. A flat triangle
    // aside and above puts the start inside the grid.
    CObjTriMesh wall;
    const float corners[6][3] = {{0.1f, 1.0f, -0.9f}, {0.1f, -1.0f, -0.9f}, {0.0f, 0.0f, 0.1f},
                                 {3.0f, 0.0f, 2.0f},  {4.0f, 0.0f, 2.0f},   {3.0f, 1.0f, 2.0f}};
    wall.m_vPoints.resize(6);
    for (int k = 0; k < 6; ++k) {
        wall.m_vPoints[k].x = corners[k][0];
        wall.m_vPoints[k].y = corners[k][1];
        wall.m_vPoints[k].z = corners[k][2];
    }
    wall.m_vTriangles.emplace_back(0, 1, 2);
    wall.m_vTriangles.emplace_back(3, 4, 5);
    wall.ComputeTriangleNormals();
    CORVAMeshTri& tri = wall.m_vTriangles.front();
    // The plane's normal is (1, 0, 0.1) up to its length.
    tri.nx = 1.0f;
    tri.ny = 0.006f;
    tri.nz = 0.1f;
    wall.ComputeBoundingBox();
    CORVAMeshGrid grid(&wall, 0.5f);
    const float start[3] = {0.0f, 0.0f, 0.15f}, up[3] = {0.0f, 0.0f, 1.0f};
    int index = -1;
    float hit[3];
    const float distance = grid.IntersectRay(start, up, index, hit, nullptr);
    ASSERT_EQ(index, 0);
    EXPECT_NEAR(distance, 0.05f, 1e-6f);
    EXPECT_TRUE(grid.IntersectRayAny(start, up));
}

TEST(CORVAMeshGridAnyHit, AgreesWithFirstHitThroughAHoleAndOnCurvedShapes)
{
    CObjTriMesh open = MakeCubeWithHole(2.0f);
    CORVAMeshGrid openGrid(&open, 0.5f);
    const float up[3] = {0, 0, 1}, down[3] = {0, 0, -1};
    const float within[3] = {1.0f, 1.0f, 1.0f}, above[3] = {1.0f, 1.0f, 5.0f};
    EXPECT_FALSE(openGrid.IntersectRayAny(within, up)) << "out through the hole";
    EXPECT_FALSE(FirstHitFound(openGrid, within, up));
    EXPECT_TRUE(openGrid.IntersectRayAny(above, down)) << "in through the hole onto the bottom";

    // Rays from every vertex along its normal (out of the surface) and
    // against it (through the shape), and from just above each vertex.
    const CObjTriMesh shapes[] = {MakeNoisySphere(24, 40, 2.0f, 0.3f, 7u), MakeTorus(48, 16)};
    for (const CObjTriMesh& shape : shapes) {
        CObjTriMesh mesh = shape;
        mesh.UpdateNormals(false);
        mesh.ComputeBoundingBox();
        CORVAMeshGrid grid(&mesh, mesh.GetAverageEdgeLength());
        int hits = 0, misses = 0, differ = 0;
        for (const CORVAPt& p : mesh.m_vPoints) {
            const float n[3] = {p.nx, p.ny, p.nz}, back[3] = {-p.nx, -p.ny, -p.nz};
            const float lifted[3] = {p.x + 0.01f * p.nx, p.y + 0.01f * p.ny, p.z + 0.01f * p.nz};
            for (const float* dir : {n, back})
                for (const float* start : {&p.x, static_cast<const float*>(lifted)}) {
                    const bool first = FirstHitFound(grid, start, dir);
                    differ += grid.IntersectRayAny(start, dir) != first;
                    (first ? hits : misses)++;
                }
        }
        EXPECT_EQ(differ, 0);
        EXPECT_GT(hits, 100);
        EXPECT_GT(misses, 100);
    }
}

TEST(CORVAMeshGridAnyHit, AgreesWithFirstHitOnTheJawForEveryVertex)
{
    CObjTriMesh jaw = MakeSyntheticJaw(40000);
    jaw.ComputeBoundingBox();
    CORVAMeshGrid grid(&jaw, jaw.GetAverageEdgeLength());
    const float up[3] = {0, 0, 1};
    const float tilt = 1.0f / std::sqrt(1.0f + 0.09f + 0.04f);
    const float tilted[3] = {0.3f * tilt, -0.2f * tilt, tilt};
    int hits = 0, differ = 0;
    for (const CORVAPt& p : jaw.m_vPoints) {
        for (const float* dir : {up, tilted}) {
            const float lifted[3] = {p.x + 0.05f * dir[0], p.y + 0.05f * dir[1], p.z + 0.05f * dir[2]};
            for (const float* start : {&p.x, static_cast<const float*>(lifted)}) {
                const bool first = FirstHitFound(grid, start, dir);
                differ += grid.IntersectRayAny(start, dir) != first;
                hits += first;
            }
        }
    }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(hits, 1000);
    EXPECT_LT(hits, 4 * jaw.GetNumPoints() - 1000);
}

// Counts where the bounded query disagrees with the first-hit query on one
// ray: a hit within the reach must be the same hit, beyond it the same hit
// or none; `within` counts the rays whose first hit lies within the reach.
void CompareWithin(const CORVAMeshGrid& grid, const float* start, const float* dir, float reach, int& differ,
                   int& within)
{
    int first = -1, bounded = -1;
    float firstHit[3] = {0, 0, 0}, boundedHit[3] = {0, 0, 0};
    const float firstDistance = grid.IntersectRay(start, dir, first, firstHit, nullptr);
    const float boundedDistance = grid.IntersectRayWithin(start, dir, reach, bounded, boundedHit);
    const bool same = bounded == first && boundedDistance == firstDistance && boundedHit[0] == firstHit[0] &&
                      boundedHit[1] == firstHit[1] && boundedHit[2] == firstHit[2];
    if (first >= 0 && firstDistance <= reach) {
        ++within;
        differ += same ? 0 : 1;
    } else {
        differ += (same || (bounded < 0 && boundedDistance == -1.0f)) ? 0 : 1;
    }
}

TEST(CORVAMeshGridWithin, GivesTheFirstHitWithinItsReachAndNoneBeyond)
{
    // Two cubes 20 mm apart: from the near one's side the far one lies
    // beyond a reach of 5 mm, the near one within it.
    CObjTriMesh pair = TwoCubesApart();
    CORVAMeshGrid grid(&pair, 0.25f);
    const float toFar[3] = {1, 0, 0}, toNear[3] = {-1, 0, 0};
    const float between[3] = {12.0f, 1.0f, 1.0f}, inside[3] = {1.0f, 1.0f, 1.0f};
    int index = -1;
    float hit[3];
    EXPECT_EQ(grid.IntersectRayWithin(between, toFar, 5.0f, index, hit), -1.0f);
    EXPECT_EQ(index, -1) << "the far cube lies 10 mm ahead";
    EXPECT_NEAR(grid.IntersectRayWithin(between, toFar, 11.0f, index, hit), 10.0f, 1e-5f);
    EXPECT_GE(index, 12) << "a triangle of the far cube";
    EXPECT_NEAR(grid.IntersectRayWithin(inside, toNear, 1.5f, index, hit), 1.0f, 1e-5f);
    EXPECT_GE(index, 0);
    EXPECT_EQ(grid.IntersectRayWithin(inside, toNear, -1.0f, index, hit), -1.0f);
    EXPECT_EQ(index, -1) << "a negative reach";

    // Rays from every vertex of a noisy sphere, a torus and the jaw along and
    // against its normal, from the vertex and from just off it, at reaches
    // from below a cell to beyond the shape.
    const CObjTriMesh shapes[] = {MakeNoisySphere(24, 40, 2.0f, 0.3f, 7u), MakeTorus(48, 16), MakeSyntheticJaw(20000)};
    for (const CObjTriMesh& shape : shapes) {
        CObjTriMesh mesh = shape;
        mesh.UpdateNormals(false);
        mesh.ComputeBoundingBox();
        const float edge = mesh.GetAverageEdgeLength();
        CORVAMeshGrid shapeGrid(&mesh, 3.0f * edge);
        int differ = 0, within = 0, rays = 0;
        for (const CORVAPt& p : mesh.m_vPoints) {
            const float n[3] = {p.nx, p.ny, p.nz}, back[3] = {-p.nx, -p.ny, -p.nz};
            const float lifted[3] = {p.x + 0.01f * p.nx, p.y + 0.01f * p.ny, p.z + 0.01f * p.nz};
            for (const float* dir : {n, back})
                for (const float* start : {&p.x, static_cast<const float*>(lifted)})
                    for (const float reach : {0.5f * edge, 2.0f * edge, 10.0f * edge, 1000.0f}) {
                        CompareWithin(shapeGrid, start, dir, reach, differ, within);
                        ++rays;
                    }
        }
        EXPECT_EQ(differ, 0);
        EXPECT_GT(within, 100);
        EXPECT_LT(within, rays - 100);
    }
}

}   // namespace
