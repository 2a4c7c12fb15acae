#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"
#include "support/OneProcessor.h"
#include "support/SyntheticJaw.h"
#include "tray/TrayFixtures.h"
#include "tray/core/CORVAUndercuts.h"

namespace {

using namespace orvena::test;

const float kUp[3] = {0.0f, 0.0f, 1.0f};

struct Analyser : CORVAUndercuts {
    explicit Analyser(LogCapture& log) { m_pMonitor = log.Monitor(); }
};

bool SameBits(const CObjTriMesh& a, const CObjTriMesh& b)
{
    if (a.GetNumPoints() != b.GetNumPoints() || a.GetNumTriangles() != b.GetNumTriangles())
        return false;
    for (int i = 0; i < a.GetNumPoints(); ++i) {
        const CORVAPt& p = a.m_vPoints[i];
        const CORVAPt& q = b.m_vPoints[i];
        if (std::memcmp(&p.x, &q.x, 6 * sizeof(float)) != 0)
            return false;
    }
    for (int t = 0; t < a.GetNumTriangles(); ++t) {
        const CORVAMeshTri& u = a.m_vTriangles[t];
        const CORVAMeshTri& v = b.m_vTriangles[t];
        if (u.i0 != v.i0 || u.i1 != v.i1 || u.i2 != v.i2)
            return false;
    }
    return true;
}

// The points of every boundary loop of the mesh.
std::vector<std::vector<CORVAPt>> BoundaryLoops(CObjTriMesh& mesh)
{
    CORVAMeshFunc meshFunc;
    std::vector<CObjPtCloud*> clouds;
    mesh.EnsureMeshEdges();
    meshFunc.GetMeshBoundaries(mesh, clouds, -1);
    std::vector<std::vector<CORVAPt>> loops;
    for (CObjPtCloud* cloud : clouds) {
        loops.push_back(cloud->m_vPoints);
        delete cloud;
    }
    return loops;
}

void Finish(CObjTriMesh& mesh)
{
    mesh.UpdateNormals();
    mesh.ComputeBoundingBox();
}

// Samples of the plane z = 0 over [x0, x1] x [y0, y1] every `step`, normals +z.
CObjPtCloud PlaneSamples(float x0, float x1, float y0, float y1, float step)
{
    CObjPtCloud cloud;
    for (float x = x0; x <= x1 + 1e-4f; x += step)
        for (float y = y0; y <= y1 + 1e-4f; y += step) {
            const float p[3] = {x, y, 0.0f};
            cloud.AddPoint(CORVAPt::At(p, 0, kUp));
        }
    cloud.ComputeBoundingBox();
    return cloud;
}

TEST(UndercutRemovalMarks, ShareIsTakenOfTheTrianglesNotTheVertices)
{
    LogCapture log;
    // 25 vertices and 32 triangles, all facing away from -z's opposite.
    CObjTriMesh grid = MakeGrid(4, 4);
    Finish(grid);
    const float down[3] = {0.0f, 0.0f, -1.0f};
    Analyser analyser(log);
    EXPECT_FLOAT_EQ(analyser.MarkUndercutTriangles(grid, down), 25.0f / 32.0f);
    for (const CORVAMeshTri& tri : grid.m_vTriangles)
        EXPECT_EQ(tri.tag, -1);
    for (const CORVAPt& p : grid.m_vPoints)
        EXPECT_EQ(p.tag, -1);
    EXPECT_TRUE(log.Contains("Undercut percentage: "));

    // Facing d and nothing above: every triangle and vertex 0.
    Analyser free(log);
    EXPECT_EQ(free.MarkUndercutTriangles(grid, kUp), 0.0f);
    for (const CORVAMeshTri& tri : grid.m_vTriangles)
        EXPECT_EQ(tri.tag, 0);
}

TEST(UndercutRemovalMarks, ShadowedVerticesUnderAnOverhangAreMinusTwo)
{
    LogCapture log;
    CObjTriMesh box = MakeBoxWithOverhang();
    Analyser analyser(log);
    const float share = analyser.MarkUndercutTriangles(box, kUp);
    EXPECT_GT(share, 0.0f);
    int shadowed = 0;
    for (const CORVAPt& p : box.m_vPoints) {
        // The wall x = 10 below the shelf faces +x and is hidden by it.
        if (std::fabs(p.x - 10.0f) < 1e-4f && p.z > 0.5f && p.z < 3.5f && p.y > 0.5f && p.y < 9.5f) {
            EXPECT_EQ(p.tag, -2) << p.x << " " << p.y << " " << p.z;
            ++shadowed;
        }
    }
    EXPECT_GT(shadowed, 0);
}

TEST(UndercutRemovalParts, PartsBelowTheMinimumAreRemovedAndTheOthersLabelled)
{
    LogCapture log;
    // A part of 4 triangles, then one of 6 whose second triangle (which
    // touches only the first across an edge) is already removed, leaving 5.
    CObjTriMesh mesh = MakeStrip(2);
    CObjTriMesh second = MakeStrip(3);
    for (CORVAPt& p : second.m_vPoints)
        p.y += 5.0f;
    mesh.AppendMesh(second);
    Finish(mesh);
    for (CORVAMeshTri& tri : mesh.m_vTriangles)
        tri.tag = 0;
    mesh.m_vTriangles[5].tag = -1;

    Analyser analyser(log);
    analyser.RemoveSmallKeptParts(mesh, 5);
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(mesh.m_vTriangles[t].tag, -1);
    for (int t : {4, 6, 7, 8, 9})
        EXPECT_EQ(mesh.m_vTriangles[t].tag, 1);
    EXPECT_EQ(mesh.m_vTriangles[5].tag, -1);
    EXPECT_TRUE(log.Contains("Deleted 4 tris\n"));
}

TEST(UndercutRemovalBorder, BorderPointsAreTheVerticesStartingBorderEdgesOnce)
{
    LogCapture log;
    CObjTriMesh grid = MakeGrid(3, 3);
    Finish(grid);
    for (CORVAPt& p : grid.m_vPoints)
        p.tag = 7;
    Analyser analyser(log);
    CObjPtCloud border;
    analyser.CollectBorderPoints(grid, border);
    ASSERT_EQ(border.GetNumPoints(), 12);
    for (const CORVAPt& p : border.m_vPoints) {
        const CORVAPt& v = grid.m_vPoints[p.tag];
        EXPECT_EQ(p.x, v.x);
        EXPECT_EQ(p.y, v.y);
        EXPECT_TRUE(v.x == 0.0f || v.x == 3.0f || v.y == 0.0f || v.y == 3.0f);
    }
    for (const CORVAPt& p : grid.m_vPoints)
        EXPECT_EQ(p.tag, 7);
}

TEST(UndercutRemovalSnap, RemovedBorderTrianglesWithin004OfTheHullAreKept)
{
    struct Case {
        const char* name;
        float height;
        int borderPoints;   // 0: the whole loop (10 points)
        bool kept;
        float largest;
    };
    const Case cases[] = {
        {"0.04 above the hull", 0.04f, 0, true, 0.04f},
        {"0.05 above the hull", 0.05f, 0, false, 0.05f},
        {"a border of 9 points", 0.04f, 9, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        CObjTriMesh strip = MakeGrid(4, 1);
        for (CORVAPt& p : strip.m_vPoints)
            p.z = c.height;
        Finish(strip);
        for (CORVAMeshTri& tri : strip.m_vTriangles)
            tri.tag = -1;
        CORVAMeshFunc meshFunc;
        CObjPtCloud border;
        ASSERT_EQ(meshFunc.GetLongestMeshBoundary(strip, border), 0);
        ASSERT_EQ(border.GetNumPoints(), 10);
        if (c.borderPoints > 0)
            border.m_vPoints.resize(static_cast<size_t>(c.borderPoints));
        CObjPtCloud hull = PlaneSamples(-1.0f, 5.0f, -1.0f, 2.0f, 0.25f);

        Analyser analyser(log);
        EXPECT_NEAR(analyser.SnapBorderTrianglesToHull(strip, hull, border), c.largest, 1e-6);
        for (const CORVAMeshTri& tri : strip.m_vTriangles)
            EXPECT_EQ(tri.tag, c.kept ? 0 : -1);
        for (const CORVAPt& p : strip.m_vPoints)
            EXPECT_NEAR(p.z, c.kept ? 0.0f : c.height, 1e-7);
    }
}

TEST(UndercutRemovalHull, SampleUnderTheSurfaceMovesToTheLowestRimPointAboveIt)
{
    LogCapture log;
    // A square whose rim at y = 0 rises as z = 1 + 0.2 x.
    CObjTriMesh kept;
    const float corners[4][3] = {{0, 0, 1.0f}, {2, 0, 1.4f}, {2, 2, 1.4f}, {0, 2, 1.0f}};
    for (const auto& c : corners)
        kept.AddVertex(CORVAPt::At(c));
    kept.m_vTriangles.emplace_back(0, 1, 2);
    kept.m_vTriangles.emplace_back(0, 2, 3);
    Finish(kept);

    // Under the surface at x = 1: the rim points within 0.3 in xy lie at
    // x in [0.7, 1.3]; those below the sample (x < 0.8) do not count.
    CObjPtCloud samples;
    const float under[3] = {1.0f, 0.05f, 1.16f};
    const float outside[3] = {3.0f, 0.05f, 1.16f};
    samples.AddPoint(CORVAPt::At(under, 0, kUp));
    samples.AddPoint(CORVAPt::At(outside, 0, kUp));
    samples.ComputeBoundingBox();

    Analyser analyser(log);
    analyser.CorrectHull(kept, samples, 0.3f);
    const CORVAPt& moved = samples.m_vPoints[0];
    EXPECT_GE(moved.x, 0.8f - 1e-4f);
    EXPECT_LE(moved.x, 0.8f + 0.075f + 1e-4f);
    EXPECT_NEAR(moved.y, 0.0f, 1e-5);
    EXPECT_EQ(moved.z, 1.16f);
    EXPECT_EQ(samples.m_vPoints[1].x, 3.0f);
    EXPECT_EQ(samples.m_vPoints[1].y, 0.05f);
}

// Appends the quad a, b, c, d (counter-clockwise seen from its front) to the
// mesh as two triangles.
void AddQuad(CObjTriMesh& mesh, const float (&a)[3], const float (&b)[3], const float (&c)[3], const float (&d)[3])
{
    const int32_t first = mesh.GetNumPoints();
    for (const float* p : {a, b, c, d})
        mesh.AddVertex(CORVAPt::At(p));
    mesh.m_vTriangles.emplace_back(first, first + 1, first + 2);
    mesh.m_vTriangles.emplace_back(first, first + 2, first + 3);
}

TEST(UndercutRemovalHull, SampleStandingOffASteepKeptWallMovesUnderTheRimAboveIt)
{
    LogCapture log;
    // A removed strip between z = 2 and z = 3 of a wall facing -y: below it
    // the kept wall leans out to y = -0.4 at z = 0, above it the kept wall
    // stands at y = 0.02 over x in [0, 2]; over x in [3, 5] a kept flange at
    // z = 5 reaches out to y = -0.3.
    CObjTriMesh kept;
    AddQuad(kept, {0, -0.4f, 0}, {5, -0.4f, 0}, {5, 0, 2}, {0, 0, 2});
    AddQuad(kept, {0, 0.02f, 3}, {2, 0.02f, 3}, {2, 0.02f, 5}, {0, 0.02f, 5});
    AddQuad(kept, {3, -0.3f, 5}, {5, -0.3f, 5}, {5, 2, 5}, {3, 2, 5});
    Finish(kept);

    struct Case {
        const char* what;
        float at[3];
        bool moves;
    };
    const Case cases[] = {
        // The wall below lies 0.08 inward 1.0 lower down: under the upper rim.
        {"standing off the wall below", {1.0f, -0.08f, 2.6f}, true},
        // On the wall below (within the spacing of it), and off every wall.
        {"on the wall below", {1.0f, -0.199f, 1.0f}, false},
        {"clear of the kept surface", {1.0f, -2.0f, 2.6f}, false},
        // Kept surface above it is CorrectHull's case.
        {"under the flange", {4.0f, -0.2f, 2.6f}, false},
    };
    CObjPtCloud samples;
    for (const Case& c : cases)
        samples.AddPoint(CORVAPt::At(c.at, 0, kUp));
    samples.ComputeBoundingBox();

    Analyser analyser(log);
    analyser.CorrectHullAboveKeptSurface(kept, samples, 0.3f);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const CORVAPt& p = samples.m_vPoints[i];
        SCOPED_TRACE(c.what);
        EXPECT_EQ(p.z, c.at[2]);
        if (c.moves) {
            // The upper wall's lowest rim points within 0.3 in xy.
            EXPECT_NEAR(p.y, 0.02f, 1e-5);
            EXPECT_NEAR(p.x, 1.0f, 0.3f);
        } else {
            EXPECT_EQ(p.x, c.at[0]);
            EXPECT_EQ(p.y, c.at[1]);
        }
    }
}

// The count of the mesh's vertices more than 1 above its lowest point along
// the unit d, not facing down, from which a line along d, started 0.05 off
// the surface along the vertex normal, meets the mesh: where something
// seated over the surface along d would catch.
int OverhangingVertices(CObjTriMesh& mesh, const float* d)
{
    float lowest = 1e30f;
    for (const CORVAPt& p : mesh.m_vPoints)
        lowest = std::min(lowest, p.x * d[0] + p.y * d[1] + p.z * d[2]);
    mesh.ComputeBoundingBox();
    const CORVAMeshGrid* grid = mesh.GetMeshGrid(mesh.GetAverageEdgeLength());
    int count = 0;
    for (const CORVAPt& p : mesh.m_vPoints) {
        if (p.x * d[0] + p.y * d[1] + p.z * d[2] < lowest + 1.0f || p.nx * d[0] + p.ny * d[1] + p.nz * d[2] < -0.5f)
            continue;
        const float start[3] = {p.x + 0.05f * p.nx, p.y + 0.05f * p.ny, p.z + 0.05f * p.nz};
        count += grid->IntersectRayAny(start, d) ? 1 : 0;
    }
    return count;
}

TEST(UndercutRemoval, TheEdentulousJawComesOutWithoutOverhangsAlongItsDirection)
{
    LogCapture log;
    // A strip of its steep front wall is shadowed by a few thousandths; the
    // hull's slope there lies off the wall, and without the correction of
    // the samples above kept surface the patch hung 0.05 to 0.08 over the
    // wall below it.
    CObjTriMesh jaw = MakeSyntheticJaw(20000, 1u, false);
    float d[3];
    Analyser search(log);
    ASSERT_EQ(search.FindOptimalDirection(jaw, 1.5f, 0, d), 0);
    CObjTriMesh result;
    float largest = 0.0f;
    Analyser removal(log);
    ASSERT_EQ(removal.RemoveUndercutsForDirection(jaw, d, 0.5f * jaw.GetAverageEdgeLength(), result, largest), 0);
    EXPECT_EQ(OverhangingVertices(result, d), 0);
}

TEST(UndercutRemoval, MushroomIsFilledOutToTheCapAndOpenOnlyAtThePlateRim)
{
    LogCapture log;
    const MushroomSize size;
    CObjTriMesh mushroom = MakeMushroom(size);
    const float spacing = 0.5f * mushroom.GetAverageEdgeLength();
    CObjTriMesh result;
    float largest = -1.0f;
    Analyser analyser(log);
    for (float bad : {0.0f, -0.1f, std::nanf("")}) {
        CObjTriMesh untouched;
        EXPECT_EQ(analyser.RemoveUndercuts(mushroom, kUp, bad, untouched, largest), -1);
        EXPECT_EQ(untouched.GetNumTriangles(), 0);
    }
    ASSERT_EQ(analyser.RemoveUndercuts(mushroom, kUp, spacing, result, largest), 0) << log.Text();
    EXPECT_GE(largest, 0.0f);
    ASSERT_GT(result.GetNumTriangles(), 0);

    // Open only at the plate's rim.
    const std::vector<std::vector<CORVAPt>> loops = BoundaryLoops(result);
    ASSERT_EQ(loops.size(), 1u);
    for (const CORVAPt& p : loops[0])
        EXPECT_NEAR(std::hypot(p.x, p.y), size.plateRadius, 0.05f);

    // At mid-stem height the surface lies at about r2, never near the stem.
    const float mid = 0.5f * size.stemHeight;
    int around = 0;
    for (const CORVAPt& p : result.m_vPoints) {
        if (std::fabs(p.z - mid) > 1.0f)
            continue;
        const float r = std::hypot(p.x, p.y);
        EXPECT_GT(r, size.r2 - 0.4f) << p.x << " " << p.y << " " << p.z;
        if (r < size.r2 + 0.4f)
            ++around;
    }
    EXPECT_GT(around, 0);

    // The cap's top, which faces d and is free, is kept as it was.
    const float top = size.stemHeight + size.capHeight;
    bool pole = false;
    for (const CORVAPt& p : result.m_vPoints)
        pole = pole || (std::fabs(p.x) < 1e-4f && std::fabs(p.y) < 1e-4f && std::fabs(p.z - top) < 1e-4f);
    EXPECT_TRUE(pole);
}

TEST(UndercutRemoval, DirectionAndBlockedOutModelDoNotDependOnTheProcessorCount)
{
    LogCapture log;
    const CObjTriMesh jaw = MakeTiltedDentateJaw();
    const CObjTriMesh mushroom = MakeMushroom();
    struct Run {
        std::array<float, 3> d{};
        CObjTriMesh result;
        float largest = 0.0f;
    };
    auto run = [&](Run& out) {
        CObjTriMesh model = jaw;
        Analyser search(log);
        ASSERT_EQ(search.FindOptimalDirection(model, 1.5f, 0, out.d.data()), 0);
        CObjTriMesh turned = mushroom;
        Analyser removal(log);
        ASSERT_EQ(removal.RemoveUndercuts(turned, kUp, 0.5f * turned.GetAverageEdgeLength(), out.result, out.largest),
                  0);
    };
    Run one;
    Run all;
    {
        OneProcessor pinned;
        ASSERT_EQ(omp_get_num_procs(), 1);
        run(one);
    }
    run(all);
    EXPECT_EQ(std::memcmp(one.d.data(), all.d.data(), sizeof one.d), 0);
    EXPECT_EQ(one.largest, all.largest);
    EXPECT_TRUE(SameBits(one.result, all.result));
}

TEST(UndercutRemoval, SimpleVariantNeedsABoundaryAndFillsTheMushroomToo)
{
    LogCapture log;
    CObjTriMesh sphere = MakeSphere(12, 24, 5.0f);
    Finish(sphere);
    CObjTriMesh result;
    float largest = -1.0f;
    Analyser closed(log);
    EXPECT_EQ(closed.RemoveUndercutsSimple(sphere, kUp, result, largest), -1);
    EXPECT_EQ(result.GetNumTriangles(), 0);

    const MushroomSize size;
    CObjTriMesh mushroom = MakeMushroom(size);
    Analyser analyser(log);
    ASSERT_EQ(analyser.RemoveUndercutsSimple(mushroom, kUp, result, largest), 0) << log.Text();
    EXPECT_EQ(analyser.m_fPitchFactor, 0.25f);
    ASSERT_GT(result.GetNumTriangles(), 0);
    const float mid = 0.5f * size.stemHeight;
    for (const CORVAPt& p : result.m_vPoints) {
        if (std::fabs(p.z - mid) < 1.0f) {
            EXPECT_GT(std::hypot(p.x, p.y), size.r2 - 0.4f) << p.x << " " << p.y << " " << p.z;
        }
    }
}

TEST(UndercutRemoval, AlongADirectionTheResultComesBackIntoTheModelsFrame)
{
    LogCapture log;
    // The mushroom tilted 10° about x: its axis becomes d.
    CObjTriMesh mushroom = MakeMushroom();
    const float angle = 10.0f * 0.01745329252f;
    const float c = std::cos(angle), s = std::sin(angle);
    for (CORVAPt& p : mushroom.m_vPoints) {
        const float y = p.y, z = p.z;
        p.y = c * y - s * z;
        p.z = s * y + c * z;
    }
    Finish(mushroom);
    const float d[3] = {0.0f, -s, c};
    const float spacing = 0.5f * mushroom.GetAverageEdgeLength();
    CObjTriMesh result;
    float largest = -1.0f;
    Analyser analyser(log);
    ASSERT_EQ(analyser.RemoveUndercutsForDirection(mushroom, d, spacing, result, largest), 0) << log.Text();
    EXPECT_TRUE(log.Contains("***Remove Undercuts using direction: "));

    // The open rim lies on the tilted plate, the plane through the origin
    // with normal d.
    const std::vector<std::vector<CORVAPt>> loops = BoundaryLoops(result);
    ASSERT_EQ(loops.size(), 1u);
    for (const CORVAPt& p : loops[0])
        EXPECT_NEAR(p.x * d[0] + p.y * d[1] + p.z * d[2], 0.0f, 0.05f);
}

}   // namespace
