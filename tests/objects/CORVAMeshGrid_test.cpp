#include "objects/grids/CORVAMeshGrid.h"
#include "objects/document/CORVAView.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/CORVAMonitor.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "platform/testing/TestDoubles.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;

// Deterministic numbers in [-range, range] (a small LCG, the same on every
// platform).
struct Random {
    uint32_t seed;
    float operator()(float range)
    {
        seed = seed * 1103515245u + 12345u;
        return (static_cast<float>((seed >> 8) & 0xFFFF) / 65535.0f * 2.0f - 1.0f) * range;
    }
    void Unit(float* d)
    {
        float len = 0.0f;
        do {
            d[0] = (*this)(1.0f);
            d[1] = (*this)(1.0f);
            d[2] = (*this)(1.0f);
            len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        } while (len < 0.1f || len > 1.0f);
        for (int a = 0; a < 3; ++a)
            d[a] /= len;
    }
};

const float* Pos(const CObjTriMesh& mesh, int v) { return &mesh.m_vPoints[v].x; }

float Dist(const float* a, const float* b)
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// A closed sphere of radius about 4 with every vertex moved radially by up to
// 10 %: irregular triangles of many sizes and directions.
CObjTriMesh MakeBumpySphere(uint32_t seed)
{
    CObjTriMesh mesh = MakeSphere(36, 50, 4.0f);
    Random random{seed};
    for (CORVAPt& p : mesh.m_vPoints) {
        const float f = 1.0f + random(0.1f);
        p.x *= f;
        p.y *= f;
        p.z *= f;
    }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

// Random triangles of up to about 1.2 mm in a 6 mm box, crossing each other.
CObjTriMesh MakeTriangleSoup(uint32_t seed, int count)
{
    CObjTriMesh mesh;
    Random random{seed};
    for (int t = 0; t < count; ++t) {
        const float centre[3] = {random(3.0f), random(3.0f), random(3.0f)};
        for (int k = 0; k < 3; ++k) {
            CORVAPt p;
            p.x = centre[0] + random(0.6f);
            p.y = centre[1] + random(0.6f);
            p.z = centre[2] + random(0.6f);
            mesh.m_vPoints.push_back(p);
        }
        mesh.m_vTriangles.emplace_back(3 * t, 3 * t + 1, 3 * t + 2);
    }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

// Nearest triangle over all triangles, first of equals; with a direction
// only those facing it.
struct Nearest {
    int index = -1;
    float d2 = 0.0f;
    int ties = 0;
};
Nearest BruteNearest(const CObjTriMesh& mesh, const float* p, const float* facing = nullptr)
{
    CORVAMathCore math;
    Nearest best;
    for (size_t i = 0; i < mesh.m_vTriangles.size(); ++i) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[i];
        if (facing && tri.nx * facing[0] + tri.ny * facing[1] + tri.nz * facing[2] < 0.0f)
            continue;
        float s, t;
        int code;
        const float d2 = math.SquaredDistancePointTriangle(p, Pos(mesh, tri.i0), Pos(mesh, tri.i1), Pos(mesh, tri.i2),
                                                           &s, &t, &code);
        if (best.index < 0 || d2 < best.d2) {
            best = {static_cast<int>(i), d2, 1};
        } else if (d2 == best.d2) {
            ++best.ties;
        }
    }
    return best;
}

// First crossing of the line (o, dir) at or ahead of o within maxParam,
// nearest to o.
struct Crossing {
    int index = -1;
    float point[3] = {0, 0, 0};
    float param = 0.0f;
    float secondParam = std::numeric_limits<float>::max();   // the next other crossing
};
Crossing BruteFirstCrossing(const CObjTriMesh& mesh, const float* o, const float* dir, float maxParam)
{
    CORVAMathCore math;
    Crossing best;
    for (size_t i = 0; i < mesh.m_vTriangles.size(); ++i) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[i];
        const float n[3] = {tri.nx, tri.ny, tri.nz};
        float point[3], t;
        int code;
        if (!math.IntersectLineTriangle(o, dir, Pos(mesh, tri.i0), Pos(mesh, tri.i1), Pos(mesh, tri.i2), n, point, &t,
                                        &code))
            continue;
        if (!(t >= 0.0f && t <= maxParam))
            continue;
        if (best.index < 0 || t < best.param) {
            best.secondParam = best.index < 0 ? best.secondParam : best.param;
            best.index = static_cast<int>(i);
            std::copy(point, point + 3, best.point);
            best.param = t;
        } else {
            best.secondParam = std::min(best.secondParam, t);
        }
    }
    return best;
}

std::multiset<int> BruteSegmentCrossings(const CObjTriMesh& mesh, const float* a, const float* b)
{
    CORVAMathCore math;
    std::multiset<int> result;
    for (size_t i = 0; i < mesh.m_vTriangles.size(); ++i) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[i];
        float point[3];
        int code;
        if (math.IntersectSegmentTriangleByVolumes(a, b, Pos(mesh, tri.i0), Pos(mesh, tri.i1), Pos(mesh, tri.i2), point,
                                                   &code))
            result.insert(static_cast<int>(i));
    }
    return result;
}

std::multiset<int> Indices(const CObjTriMesh& mesh, const std::vector<CORVAMeshTri*>& tris)
{
    std::multiset<int> result;
    for (const CORVAMeshTri* t : tris)
        result.insert(mesh.GetTriangleIndex(t));
    return result;
}

bool AllTagsZero(const CObjTriMesh& mesh)
{
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        if (t.tag != 0)
            return false;
    for (const CORVAPt& p : mesh.m_vPoints)
        if (p.tag != 0)
            return false;
    return true;
}

// Log lines of the program's monitor while it lives.
class MonitorCapture {
public:
    MonitorCapture()
    {
        GetMonitor()->CloseOutputWindow();
        GetMonitor()->OpenOutputWindow();
        m_window = services.ui.LastWindow();
    }
    ~MonitorCapture() { GetMonitor()->CloseOutputWindow(); }
    const std::string& Text() const { return m_window->text; }
    bool Contains(const std::string& s) const { return Text().find(s) != std::string::npos; }

    orvena::platform::testing::TestServices services;

private:
    orvena::platform::testing::ScriptedUi::Window* m_window = nullptr;
};

// ---- build -------------------------------------------------------------------------------

// Every triangle sits in exactly the cells of its bounding box whose cube it
// overlaps, each run ascends, and every cell is found through its hash chain.
TEST(CORVAMeshGrid, CellsHoldExactlyTheOverlappingTriangles)
{
    CORVAMathCore math;
    for (int shape = 0; shape < 2; ++shape) {
        CObjTriMesh mesh = shape == 0 ? MakeBumpySphere(11) : MakeTriangleSoup(5, 600);
        CORVAMeshGrid grid(&mesh, shape == 0 ? 0.6f : 0.2f);   // soup: boxes of hundreds of cells
        const float c = grid.GetCellSize();
        const float* b = grid.GetBounds();
        std::vector<std::set<int>> expected(mesh.m_vTriangles.size());
        std::vector<std::set<int>> actual(mesh.m_vTriangles.size());
        for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t) {
            const CORVAMeshTri& tri = mesh.m_vTriangles[t];
            // The cells of its bounding box (a cube beyond it may touch the
            // triangle by rounding; the build does not look there).
            int lo[3], hi[3];
            grid.GetTriangleCellRange(tri, lo, hi);
            for (int i = std::max(0, lo[0]); i <= std::min(hi[0], grid.GetNumCells(0) - 1); ++i)
                for (int j = std::max(0, lo[1]); j <= std::min(hi[1], grid.GetNumCells(1) - 1); ++j)
                    for (int k = std::max(0, lo[2]); k <= std::min(hi[2], grid.GetNumCells(2) - 1); ++k) {
                        const float corner[3] = {b[0] + i * c, b[2] + j * c, b[4] + k * c};
                        const float size[3] = {c, c, c};
                        if (math.TriangleBoxOverlap(corner, size, Pos(mesh, tri.i0), Pos(mesh, tri.i1),
                                                    Pos(mesh, tri.i2)))
                            expected[t].insert((i * 1000 + j) * 1000 + k);
                    }
        }
        int entries = 0;
        for (const CORVAMeshGrid::CGridCube& cube : grid.GetCubes()) {
            ASSERT_EQ(grid.FindCell(cube.i, cube.j, cube.k), &cube);
            ASSERT_GT(cube.count, 0);
            const int32_t* run = grid.GetTriangleIndices().data() + cube.first;
            EXPECT_TRUE(std::is_sorted(run, run + cube.count, std::less_equal<int32_t>()));
            for (int r = 0; r < cube.count; ++r)
                actual[run[r]].insert((cube.i * 1000 + cube.j) * 1000 + cube.k);
            entries += cube.count;
        }
        EXPECT_EQ(entries, static_cast<int>(grid.GetTriangleIndices().size()));
        for (size_t t = 0; t < expected.size(); ++t)
            ASSERT_EQ(actual[t], expected[t]) << "shape " << shape << " triangle " << t;
        EXPECT_EQ(grid.FindCell(-1, 0, 0), nullptr);
    }
}

TEST(CORVAMeshGrid, BuildIsTheSameForOneAndManyThreadsAndSerial)
{
    // Small triangles (a few cells each) and large ones.
    CObjTriMesh mesh = MakeBumpySphere(3);   // 3500 triangles: parallel from 1000 on
    mesh.AppendMesh(MakeTriangleSoup(5, 300));
    mesh.ComputeBoundingBox();
    std::vector<std::vector<int32_t>> layouts;
    auto layout = [](const CORVAMeshGrid& grid) {
        std::vector<int32_t> all;
        for (const auto& c : grid.GetCubes())
            all.insert(all.end(), {c.i, c.j, c.k, c.next, c.first, c.count});
        all.insert(all.end(), grid.GetTriangleIndices().begin(), grid.GetTriangleIndices().end());
        return all;
    };
    for (int threads : {1, 16}) {
        orvena::objects::SetMeshLoopThreadOverride(threads);
        CORVAMeshGrid grid(&mesh, 0.2f);
        layouts.push_back(layout(grid));
        grid.BuildSerial();
        layouts.push_back(layout(grid));
    }
    orvena::objects::SetMeshLoopThreadOverride(0);
    ASSERT_GT(layouts[0].size(), 1000u);
    // Some triangles' boxes span far more than 64 cells.
    CORVAMeshGrid grid(&mesh, 0.2f);
    int largest = 0;
    for (const CORVAMeshTri& tri : mesh.m_vTriangles) {
        int lo[3], hi[3];
        grid.GetTriangleCellRange(tri, lo, hi);
        largest = std::max(largest, (hi[0] - lo[0] + 1) * (hi[1] - lo[1] + 1) * (hi[2] - lo[2] + 1));
    }
    EXPECT_GT(largest, 100);
    for (size_t i = 1; i < layouts.size(); ++i)
        EXPECT_EQ(layouts[i], layouts[0]) << i;
}

TEST(CORVAMeshGrid, CellCountsAndCellSize)
{
    struct Case {
        float cellSize;
        float expectedCellSize;
        int nx, ny, nz;
    };
    // A 4 x 3 grid in z = 0: one cell across z (the flat axis of the mesh's
    // box is 0.02 mm thick, widened by 0.001 cell sizes).
    const Case cases[] = {
        {1.0f, 1.0f, 5, 4, 1}, {0.0f, 1.0f, 5, 4, 1},   {-2.0f, 1.0f, 5, 4, 1},
        {0.5f, 0.5f, 9, 7, 1}, {10.0f, 10.0f, 1, 1, 1},
    };
    CObjTriMesh mesh = MakeGrid(4, 3);
    for (const Case& c : cases) {
        CORVAMeshGrid grid(&mesh, c.cellSize);
        EXPECT_EQ(grid.GetCellSize(), c.expectedCellSize);
        EXPECT_EQ(grid.GetNumCells(0), c.nx) << c.cellSize;
        EXPECT_EQ(grid.GetNumCells(1), c.ny) << c.cellSize;
        EXPECT_EQ(grid.GetNumCells(2), c.nz) << c.cellSize;
        float box[6];
        mesh.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
        EXPECT_FLOAT_EQ(grid.GetBounds()[4], box[4] - 0.001f * c.expectedCellSize);
        EXPECT_FLOAT_EQ(grid.GetBounds()[1], box[1] + 0.001f * c.expectedCellSize);
    }
}

TEST(CORVAMeshGrid, BuildLogsAndReportsTrianglesOutsideTheBox)
{
    MonitorCapture log;
    CObjTriMesh mesh = MakeStrip(2);
    // A triangle appended after the box was computed lies in no cell.
    const int base = mesh.GetNumPoints();
    const float far[3][3] = {{20, 0, 5}, {21, 0, 5}, {20, 1, 5}};
    for (const auto& v : far) {
        CORVAPt p;
        p.x = v[0];
        p.y = v[1];
        p.z = v[2];
        mesh.m_vPoints.push_back(p);
    }
    mesh.m_vTriangles.emplace_back(base, base + 1, base + 2);
    CORVAMeshGrid grid(&mesh, 0.5f);
    EXPECT_TRUE(log.Contains("Grid insertion: 1 triangles not inserted !\n")) << log.Text();
    EXPECT_TRUE(log.Contains("Parallel grid (1 threads): ")) << log.Text();
    for (int32_t t : grid.GetTriangleIndices())
        EXPECT_LT(t, 4);
}

TEST(CORVAMeshGrid, StatisticsBlock)
{
    MonitorCapture log;
    CObjTriMesh mesh = MakeStrip(1);   // two triangles over the unit square
    CORVAMeshGrid grid(&mesh, 0.5f);   // 3 x 3 x 1 cells
    grid.PrintStatistics();
    // Both triangles' boxes span all nine cells.
    const std::string expected =
        "\nGrid statistics:\n"
        "  grid resolution: 0.44 * average side length\n"
        "  # tris: 2\n"
        "  max # collisions = 1\n"
        "  # virtual cubes: 3 x 3 x 1 = 9\n"
        "  # non-empty cubes: " +
        std::to_string(grid.GetNumCubes()) +
        " (without extra test: 9)\n"
        "  # inserted tris (multiple): " +
        std::to_string(grid.GetTriangleIndices().size()) + " (without extra test: 18)\n";
    EXPECT_NE(log.Text().find(expected), std::string::npos) << log.Text();
    char ratios[200];
    std::snprintf(ratios, sizeof ratios, "  # tris per cube: %f (without extra test: %f)\n\n",
                  static_cast<double>(grid.GetTriangleIndices().size()) / grid.GetNumCubes(), 2.0);
    EXPECT_TRUE(log.Contains(ratios)) << log.Text();
    EXPECT_FALSE(log.Contains("existing cubes"));
}

// ---- nearest triangle --------------------------------------------------------------------

TEST(CORVAMeshGrid, NearestTriangleMatchesExhaustiveSearch)
{
    for (int shape = 0; shape < 2; ++shape) {
        CObjTriMesh mesh = shape == 0 ? MakeBumpySphere(7) : MakeTriangleSoup(9, 800);
        mesh.EnsureMeshEdges();
        CORVAMeshGrid grid(&mesh, shape == 0 ? mesh.GetAverageEdgeLength() : 0.5f);
        Random random{17};
        for (int i = 0; i < 400; ++i) {
            // Inside, around and (every fourth) far outside the grid.
            const float range = i % 4 == 3 ? 30.0f : 6.0f;
            const float p[3] = {random(range), random(range), random(range)};
            const float maxDist = i % 2 ? 100.0f : 0.8f;
            const Nearest brute = BruteNearest(mesh, p);
            float s = -1, t = -1, distance = -1;
            int code = -1;
            const CORVAMeshTri* tri = grid.FindNearestTriangle(p, maxDist, s, t, distance, code, false);
            if (std::sqrt(brute.d2) > maxDist) {
                EXPECT_EQ(tri, nullptr) << i;
                continue;
            }
            ASSERT_NE(tri, nullptr) << "shape " << shape << " point " << i;
            EXPECT_EQ(distance, std::sqrt(brute.d2)) << i;
            if (brute.ties == 1) {
                EXPECT_EQ(mesh.GetTriangleIndex(tri), brute.index) << i;
            }
            // The outputs describe the foot on the returned triangle.
            const float* A = Pos(mesh, tri->i0);
            const float* B = Pos(mesh, tri->i1);
            const float* C = Pos(mesh, tri->i2);
            float foot[3];
            for (int a = 0; a < 3; ++a)
                foot[a] = A[a] + s * (B[a] - A[a]) + t * (C[a] - A[a]);
            // Squared, as computed: the distance of a point very near the
            // plane carries the rounding of its distance from the corners.
            const float scale = 1.0f + Dist(p, A) * Dist(p, A);
            EXPECT_NEAR(Dist(foot, p) * Dist(foot, p), distance * distance, 1e-5f * scale) << i;
            EXPECT_TRUE(code >= 0 && code <= 6);
        }
    }
}

// The nearest-triangle search as plainly stated: shells of cells around the
// point's cell, each shell's cells in the fixed face order, every existing
// cell tested against the best distance so far, ties kept by the first
// found. The grid's search must return the same triangle and foot.
struct PlainResult {
    const CORVAMeshTri* tri = nullptr;
    float s = 0, t = 0, d2 = 0;
    int code = 0;
};
PlainResult PlainShellSearch(const CORVAMeshGrid& grid, const CObjTriMesh& mesh, const float* p, float maxDist,
                             const float* facing = nullptr)
{
    CORVAMathCore math;
    const float c = grid.GetCellSize();
    const float* b = grid.GetBounds();
    int centre[3];
    for (int a = 0; a < 3; ++a)
        centre[a] = static_cast<int>(std::floor((p[a] - b[2 * a]) / c));
    const int h = static_cast<int>(std::min(std::ceil(maxDist / c), 1e6f));
    const float M = maxDist * maxDist;
    PlainResult best;
    auto visit = [&](int i, int j, int k) {
        const CORVAMeshGrid::CGridCube* cube = grid.FindCell(i, j, k);
        if (!cube)
            return;
        const int idx[3] = {i, j, k};
        float cubeD2 = 0.0f;
        for (int a = 0; a < 3; ++a) {
            const float lo = b[2 * a] + idx[a] * c, hi = lo + c;
            const float d = p[a] < lo ? lo - p[a] : (p[a] > hi ? p[a] - hi : 0.0f);
            cubeD2 += d * d;
        }
        if (M < cubeD2 || (best.tri && cubeD2 > best.d2))
            return;
        for (int r = 0; r < cube->count; ++r) {
            const CORVAMeshTri& tri = mesh.m_vTriangles[grid.GetTriangleIndices()[cube->first + r]];
            if (facing && tri.nx * facing[0] + tri.ny * facing[1] + tri.nz * facing[2] < 0.0f)
                continue;
            float s, t;
            int code;
            const float d2 = math.SquaredDistancePointTriangle(p, Pos(mesh, tri.i0), Pos(mesh, tri.i1),
                                                               Pos(mesh, tri.i2), &s, &t, &code);
            if (!best.tri || d2 < best.d2)
                best = {&tri, s, t, d2, code};
        }
    };
    const int n[3] = {grid.GetNumCells(0), grid.GetNumCells(1), grid.GetNumCells(2)};
    // Past the shell that covers the whole grid nothing new is visited.
    const int last = std::abs(centre[0]) + std::abs(centre[1]) + std::abs(centre[2]) + n[0] + n[1] + n[2];
    for (int r = 0; r <= h && r <= last; ++r) {
        if (best.tri && best.d2 < ((r - 1) * c) * ((r - 1) * c))
            break;
        const int x0 = std::max(0, centre[0] - r), x1 = std::min(n[0] - 1, centre[0] + r);
        const int y0 = std::max(0, centre[1] - r), y1 = std::min(n[1] - 1, centre[1] + r);
        const int z0 = std::max(0, centre[2] - r), z1 = std::min(n[2] - 1, centre[2] + r);
        if (x0 > x1 || y0 > y1 || z0 > z1)
            continue;
        for (int y = y0; y <= y1; ++y)
            for (int z = z0; z <= z1; ++z) {
                visit(x0, y, z);
                if (x1 > x0)
                    visit(x1, y, z);
            }
        for (int x = x0 + 1; x < x1; ++x)
            for (int z = z0; z <= z1; ++z) {
                visit(x, y0, z);
                if (y1 > y0)
                    visit(x, y1, z);
            }
        for (int x = x0 + 1; x < x1; ++x)
            for (int y = y0 + 1; y < y1; ++y) {
                visit(x, y, z0);
                if (z1 > z0)
                    visit(x, y, z1);
            }
    }
    if (best.tri && best.d2 > M)
        best.tri = nullptr;
    return best;
}

// A flat grid with every fifth triangle twice, so that equal triangles share
// cells: points over it have several triangles at exactly the same distance.
CObjTriMesh PlaneWithDoubledTriangles()
{
    CObjTriMesh plane = MakeGrid(12, 9);
    const size_t base = plane.m_vTriangles.size();
    for (size_t i = 0; i < base; i += 5)
        plane.m_vTriangles.push_back(plane.m_vTriangles[i]);
    plane.UpdateNormals(false);
    plane.ComputeBoundingBox();
    return plane;
}

// The i-th query point of the tie tests: over the plane on vertices, edge
// midpoints and cell-boundary lines, above, below, inside and far outside the
// grid; elsewhere anywhere in a 14 mm box about the origin.
void TiePoint(Random& random, bool overPlane, int i, const CORVAMeshGrid& grid, float cell, float* p)
{
    if (overPlane) {
        const float steps[4] = {0.0f, 0.5f, 0.25f, grid.GetBounds()[0] + 2 * cell};
        p[0] = std::round(random(8.0f)) + 4.0f + steps[i % 4];
        p[1] = std::round(random(7.0f)) + 3.0f + steps[(i / 4) % 3];
        p[2] = i % 7 == 0 ? 0.0f : random(i % 5 == 0 ? 40.0f : 3.0f);
    } else {
        p[0] = random(7.0f);
        p[1] = random(7.0f);
        p[2] = random(7.0f);
    }
}

// The search reach of the i-th query point: unlimited, 2 mm or 0.6 mm.
float TieReach(int i) { return i % 3 == 0 ? 1e30f : (i % 3 == 1 ? 2.0f : 0.6f); }

// Points over the vertices and edges of a flat grid have several triangles at
// exactly the same distance: the one the shell order meets first must win.
TEST(CORVAMeshGrid, NearestTriangleFollowsTheShellOrderOnTies)
{
    CObjTriMesh plane = PlaneWithDoubledTriangles();
    CObjTriMesh sphere = MakeBumpySphere(71);
    Random random{73};
    int ties = 0;
    for (int shape = 0; shape < 2; ++shape) {
        CObjTriMesh& mesh = shape == 0 ? plane : sphere;
        for (float cell : {0.37f, 1.0f, 2.5f}) {
            CORVAMeshGrid grid(&mesh, cell);
            for (int i = 0; i < 400; ++i) {
                float p[3];
                TiePoint(random, shape == 0, i, grid, cell, p);
                const float maxDist = TieReach(i);
                float dir[3];
                random.Unit(dir);
                for (int facing = 0; facing < 2; ++facing) {
                    const PlainResult plain = PlainShellSearch(grid, mesh, p, maxDist, facing ? dir : nullptr);
                    float s = -1, t = -1, d = -1;
                    int code = -1;
                    const CORVAMeshTri* tri = facing ? grid.FindNearestTriangleFacing(p, dir, maxDist, s, t, d, code,
                                                                                      false)
                                                     : grid.FindNearestTriangle(p, maxDist, s, t, d, code, false);
                    ASSERT_EQ(tri, plain.tri) << "shape " << shape << " cell " << cell << " point " << i;
                    if (!tri)
                        continue;
                    EXPECT_EQ(s, plain.s);
                    EXPECT_EQ(t, plain.t);
                    EXPECT_EQ(code, plain.code);
                    EXPECT_EQ(d, std::sqrt(plain.d2));
                    if (!facing && BruteNearest(mesh, p).ties > 1)
                        ++ties;
                }
            }
        }
    }
    EXPECT_GT(ties, 100) << "the cases must include exact ties";
}

// Told a hint, FindNearestTriangleOrTies either gives FindNearestTriangleNear's
// answer with no tie list, or, where triangles lie exactly as near as the
// nearest, lists every one of them (the one returned first) with its foot,
// the plain search's `plain` among them. Counts the two kinds of answers.
void ExpectNearestOrTies(const CORVAMeshGrid& grid, const CObjTriMesh& mesh, const float* p, float maxDist,
                         int32_t hint, const CORVAMeshTri* plain, int& listed, int& plainAnswers)
{
    CORVAMathCore math;
    float s = -1, t = -1, d = -1;
    int code = -1;
    std::vector<CORVAMeshGrid::NearestFoot> tied(1, {nullptr, 0.0f, 0.0f, 0});
    const CORVAMeshTri* tri = grid.FindNearestTriangleOrTies(p, maxDist, hint, s, t, d, code, true, tied);
    ASSERT_EQ(tri == nullptr, plain == nullptr);
    if (!tri || tied.empty()) {
        EXPECT_TRUE(tied.empty());
        float s1 = -1, t1 = -1, d1 = -1;
        int c1 = -1;
        EXPECT_EQ(tri, grid.FindNearestTriangleNear(p, maxDist, hint, s1, t1, d1, c1, true));
        if (tri) {
            EXPECT_EQ(s, s1);
            EXPECT_EQ(t, t1);
            EXPECT_EQ(code, c1);
            EXPECT_EQ(d, d1);
            ++plainAnswers;
        }
        return;
    }
    ++listed;
    EXPECT_EQ(tied[0].triangle, tri);
    EXPECT_EQ(tied[0].s, s);
    EXPECT_EQ(tied[0].t, t);
    EXPECT_EQ(tied[0].location, code);
    const Nearest brute = BruteNearest(mesh, p);
    EXPECT_EQ(std::fabs(d), std::sqrt(brute.d2));
    std::set<int> want, got;
    for (int32_t n = 0; n < mesh.GetNumTriangles(); ++n) {
        const CORVAMeshTri& other = mesh.m_vTriangles[static_cast<size_t>(n)];
        float ss, tt;
        int cc;
        if (math.SquaredDistancePointTriangle(p, Pos(mesh, other.i0), Pos(mesh, other.i1), Pos(mesh, other.i2), &ss,
                                              &tt, &cc) == brute.d2)
            want.insert(n);
    }
    for (const CORVAMeshGrid::NearestFoot& foot : tied) {
        got.insert(mesh.GetTriangleIndex(foot.triangle));
        float ss, tt;
        int cc;
        math.SquaredDistancePointTriangle(p, Pos(mesh, foot.triangle->i0), Pos(mesh, foot.triangle->i1),
                                          Pos(mesh, foot.triangle->i2), &ss, &tt, &cc);
        EXPECT_EQ(foot.s, ss);
        EXPECT_EQ(foot.t, tt);
        EXPECT_EQ(foot.location, cc);
    }
    EXPECT_EQ(got, want);
    EXPECT_TRUE(got.count(mesh.GetTriangleIndex(plain))) << "the plain search's triangle is listed";
}

// A search told a hint (a triangle near the point) must give what the plain
// shell search gives, ties included: points on vertices, edges and cell
// boundaries of a flat grid with doubled triangles and over a bumpy sphere,
// hints that are the answer, a neighbour of it, a far triangle, beyond the
// reach, none or out of range, with and without the prepared run boxes and
// cylinders (and the plain search with them). Told to list ties, it lists
// every equally near triangle instead (ExpectNearestOrTies).
TEST(CORVAMeshGrid, NearestTriangleNearAHintIsThePlainSearchsOnTies)
{
    int listed = 0, plainAnswers = 0;
    CObjTriMesh plane = PlaneWithDoubledTriangles();
    CObjTriMesh sphere = MakeBumpySphere(71);
    Random random{79};
    int ties = 0, hinted = 0;
    for (int shape = 0; shape < 2; ++shape) {
        CObjTriMesh& mesh = shape == 0 ? plane : sphere;
        mesh.EnsureMeshEdges();
        const int32_t count = mesh.GetNumTriangles();
        for (float cell : {0.37f, 1.0f, 2.5f})
            for (int prepared = 0; prepared < 2; ++prepared) {
                CORVAMeshGrid grid(&mesh, cell);
                if (prepared)
                    grid.PrepareNearestSearch();
                for (int i = 0; i < 300; ++i) {
                    float p[3];
                    TiePoint(random, shape == 0, i, grid, cell, p);
                    const float maxDist = TieReach(i);
                    const PlainResult plain = PlainShellSearch(grid, mesh, p, maxDist);
                    {
                        // The search without a hint, passing over cells by
                        // their run's box and cylinder when prepared.
                        float s = -1, t = -1, d = -1;
                        int code = -1;
                        ASSERT_EQ(grid.FindNearestTriangle(p, maxDist, s, t, d, code, false), plain.tri)
                            << "shape " << shape << " cell " << cell << " point " << i;
                        if (plain.tri) {
                            EXPECT_EQ(s, plain.s);
                            EXPECT_EQ(t, plain.t);
                            EXPECT_EQ(code, plain.code);
                        }
                    }
                    // The answer itself, a triangle next to it (the next
                    // index), a random one, none and one out of range.
                    const int32_t answer = plain.tri ? mesh.GetTriangleIndex(plain.tri) : 0;
                    const int32_t hints[5] = {answer, (answer + 1) % count,
                                              static_cast<int32_t>(std::fabs(random(1.0f)) * (count - 1)), -1, count};
                    for (const int32_t hint : hints) {
                        float s = -1, t = -1, d = -1;
                        int code = -1;
                        const CORVAMeshTri* tri = grid.FindNearestTriangleNear(p, maxDist, hint, s, t, d, code, false);
                        ASSERT_EQ(tri, plain.tri)
                            << "shape " << shape << " cell " << cell << " point " << i << " hint " << hint;
                        ExpectNearestOrTies(grid, mesh, p, maxDist, hint, plain.tri, listed, plainAnswers);
                        if (!tri)
                            continue;
                        EXPECT_EQ(s, plain.s);
                        EXPECT_EQ(t, plain.t);
                        EXPECT_EQ(code, plain.code);
                        EXPECT_EQ(d, std::sqrt(plain.d2));
                        // Signed, as the plain search signs it.
                        float s2, t2, d2, dPlain;
                        int c2;
                        grid.FindNearestTriangleNear(p, maxDist, hint, s2, t2, d2, c2, true);
                        grid.FindNearestTriangle(p, maxDist, s2, t2, dPlain, c2, true);
                        EXPECT_EQ(d2, dPlain);
                        hinted += hint >= 0 && hint < count ? 1 : 0;
                    }
                    if (plain.tri && BruteNearest(mesh, p).ties > 1)
                        ++ties;
                }
            }
    }
    EXPECT_GT(ties, 100) << "the cases must include exact ties";
    EXPECT_GT(hinted, 1000);
    EXPECT_GT(listed, 100) << "ties must be listed";
    EXPECT_GT(plainAnswers, 1000);
}

// Two bumpy spheres 50 mm apart in a grid of 0.3 mm cells: most blocks of
// cells are empty. Far points must still find the shell order's triangle, and
// rays and segments crossing the empty space between the spheres the first
// crossing.
TEST(CORVAMeshGrid, FarPointsAndLinesThroughEmptySpace)
{
    CObjTriMesh mesh = MakeBumpySphere(41);
    CObjTriMesh other = MakeBumpySphere(43);
    const float shift[3] = {40.0f, 25.0f, -20.0f};
    for (CORVAPt& v : other.m_vPoints) {
        v.x += shift[0];
        v.y += shift[1];
        v.z += shift[2];
    }
    mesh.AppendMesh(other);
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    CORVAMeshGrid grid(&mesh, 0.3f);
    ASSERT_GT(static_cast<double>(grid.GetNumCells(0)) * grid.GetNumCells(1) * grid.GetNumCells(2),
              50.0 * grid.GetNumCubes());
    Random random{47};
    for (int i = 0; i < 300; ++i) {
        // Between and around the spheres, and (every third) far outside.
        const float range = i % 3 == 2 ? 120.0f : 30.0f;
        const float p[3] = {20.0f + random(range), 12.5f + random(range), -10.0f + random(range)};
        const float maxDist = i % 2 ? 1e30f : 15.0f;
        const PlainResult plain = PlainShellSearch(grid, mesh, p, maxDist);
        float s = -1, t = -1, d = -1;
        int code = -1;
        const CORVAMeshTri* tri = grid.FindNearestTriangle(p, maxDist, s, t, d, code, false);
        ASSERT_EQ(tri, plain.tri) << "point " << i;
        if (!tri)
            continue;
        EXPECT_EQ(s, plain.s) << i;
        EXPECT_EQ(t, plain.t) << i;
        EXPECT_EQ(code, plain.code) << i;
        EXPECT_EQ(d, std::sqrt(plain.d2)) << i;
        EXPECT_EQ(plain.d2, BruteNearest(mesh, p).d2) << i;
    }

    const float c = grid.GetCellSize();
    int far = 0;
    for (int i = 0; i < 300; ++i) {
        // From around one sphere towards the other, now and then off target.
        const bool fromFirst = i % 2 == 0;
        float start[3], dir[3];
        for (int a = 0; a < 3; ++a) {
            start[a] = random(6.0f) + (fromFirst ? 0.0f : shift[a]);
            dir[a] = (fromFirst ? shift[a] : -shift[a]) + random(i % 5 == 0 ? 30.0f : 4.0f);
        }
        const float length = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
        for (float& x : dir)
            x /= length;
        const float o[3] = {start[0] - 0.001f * c * dir[0], start[1] - 0.001f * c * dir[1],
                            start[2] - 0.001f * c * dir[2]};
        const Crossing brute = BruteFirstCrossing(mesh, o, dir, std::numeric_limits<float>::max());
        int index = -2, code = -1;
        float hit[3];
        const float d = grid.IntersectRay(start, dir, index, hit, &code);
        if (brute.index < 0) {
            EXPECT_EQ(index, -1) << "ray " << i;
        } else {
            ASSERT_GE(index, 0) << "ray " << i;
            EXPECT_NEAR(d, Dist(start, brute.point), 1e-4f * (1.0f + d)) << i;
            if (brute.secondParam - brute.param > 1e-4f) {
                EXPECT_EQ(index, brute.index) << i;
            }
            far += d > 20.0f ? 1 : 0;
        }
        // The segment to 70 mm along the ray: its first and all crossings.
        const float end[3] = {start[0] + 70.0f * dir[0], start[1] + 70.0f * dir[1], start[2] + 70.0f * dir[2]};
        int first = -2;
        float crossing[3];
        if (grid.IntersectSegmentFirst(start, end, first, crossing, nullptr) == 0) {
            ASSERT_GE(brute.index, 0) << i;
            EXPECT_NEAR(Dist(start, crossing), Dist(start, brute.point), 1e-3f) << i;
        }
        std::vector<CORVAMeshTri*> tris;
        std::vector<int32_t> locations;
        std::vector<float> points;
        grid.IntersectSegment(start, end, tris, locations, points);
        EXPECT_EQ(Indices(mesh, tris), BruteSegmentCrossings(mesh, start, end)) << i;
    }
    EXPECT_GT(far, 25) << "rays must cross the empty space to the other sphere";
}

TEST(CORVAMeshGrid, SignedDistanceIsNegativeInside)
{
    CObjTriMesh mesh = MakeBumpySphere(4);
    mesh.EnsureMeshEdges();
    CORVAMeshGrid grid(&mesh, 3.0f * mesh.GetAverageEdgeLength());
    Random random{23};
    int inside = 0, outside = 0;
    for (int i = 0; i < 300; ++i) {
        const float p[3] = {random(6), random(6), random(6)};
        const float r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        float s, t, d;
        int code;
        ASSERT_NE(grid.FindNearestTriangle(p, 50.0f, s, t, d, code, true), nullptr);
        // The surface lies between radii 3.6 and 4.4.
        if (r < 3.5f) {
            EXPECT_LT(d, 0.0f) << i;
            ++inside;
        } else if (r > 4.5f) {
            EXPECT_GT(d, 0.0f) << i;
            ++outside;
        }
    }
    EXPECT_GT(inside, 10);
    EXPECT_GT(outside, 10);
}

TEST(CORVAMeshGrid, NearestTriangleLimitsTiesAndFacing)
{
    CObjTriMesh strip = MakeStrip(4);
    CORVAMeshGrid grid(&strip, 1.0f);
    float s, t, d;
    int code;
    // Maximum distance 0: only a triangle through the point itself.
    const float onSurface[3] = {1.25f, 0.5f, 0.0f};
    EXPECT_NE(grid.FindNearestTriangle(onSurface, 0.0f, s, t, d, code, false), nullptr);
    EXPECT_EQ(d, 0.0f);
    const float above[3] = {1.25f, 0.5f, 0.3f};
    EXPECT_EQ(grid.FindNearestTriangle(above, 0.0f, s, t, d, code, false), nullptr);
    EXPECT_EQ(grid.FindNearestTriangle(above, 0.29f, s, t, d, code, false), nullptr);
    EXPECT_NE(grid.FindNearestTriangle(above, 0.31f, s, t, d, code, false), nullptr);
    EXPECT_FLOAT_EQ(d, 0.3f);
    // Far outside the grid on every axis.
    const float outside[3] = {-30.0f, 40.0f, -50.0f};
    const CORVAMeshTri* far = grid.FindNearestTriangle(outside, 1e30f, s, t, d, code, false);
    ASSERT_NE(far, nullptr);
    EXPECT_FLOAT_EQ(d, std::sqrt(30.0f * 30.0f + 39.0f * 39.0f + 50.0f * 50.0f));
    EXPECT_EQ(code, 4 + far->CornerSlot(1));   // the corner (0, 1, 0)
    EXPECT_EQ(grid.FindNearestTriangle(outside, 60.0f, s, t, d, code, false), nullptr);
    const float nan[3] = {std::nanf(""), 0.0f, 0.0f};
    EXPECT_EQ(grid.FindNearestTriangle(onSurface, std::nanf(""), s, t, d, code, false), nullptr);
    EXPECT_EQ(grid.FindNearestTriangle(nan, 10.0f, s, t, d, code, false), nullptr);

    // Two copies of one triangle: the first in the run (lower index) wins.
    CObjTriMesh twins = MakeStrip(1);
    twins.m_vTriangles.push_back(twins.m_vTriangles[1]);
    twins.m_vTriangles.push_back(twins.m_vTriangles[1]);
    CORVAMeshGrid twinGrid(&twins, 0.5f);
    const float overSecond[3] = {0.2f, 0.8f, 0.5f};
    const CORVAMeshTri* first = twinGrid.FindNearestTriangle(overSecond, 2.0f, s, t, d, code, false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(twins.GetTriangleIndex(first), 1);

    // Facing: a face is tried only when its normal has a non-negative dot
    // product with the direction (the side faces' is 0 for up and down).
    CObjTriMesh cube = MakeCube(2.0f);
    CORVAMeshGrid cubeGrid(&cube, 0.5f);
    const float nearTop[3] = {1.0f, 0.9f, 1.8f};
    const float down[3] = {0, 0, -1}, up[3] = {0, 0, 1};
    const CORVAMeshTri* top = cubeGrid.FindNearestTriangleFacing(nearTop, up, 5.0f, s, t, d, code, false);
    ASSERT_NE(top, nullptr);
    EXPECT_FLOAT_EQ(top->nz, 1.0f);
    EXPECT_NEAR(d, 0.2f, 1e-6f);
    const CORVAMeshTri* side = cubeGrid.FindNearestTriangleFacing(nearTop, down, 5.0f, s, t, d, code, false);
    ASSERT_NE(side, nullptr);
    EXPECT_FLOAT_EQ(side->ny, -1.0f);
    EXPECT_NEAR(d, 0.9f, 1e-6f);
    EXPECT_EQ(cubeGrid.FindNearestTriangleFacing(nearTop, down, 0.5f, s, t, d, code, false), nullptr);

    // Facing against brute force on an irregular mesh.
    CObjTriMesh sphere = MakeBumpySphere(8);
    CORVAMeshGrid sphereGrid(&sphere, sphere.GetAverageEdgeLength());
    Random random{31};
    for (int i = 0; i < 150; ++i) {
        const float p[3] = {random(6), random(6), random(6)};
        float dir[3];
        random.Unit(dir);
        const Nearest brute = BruteNearest(sphere, p, dir);
        const CORVAMeshTri* tri = sphereGrid.FindNearestTriangleFacing(p, dir, 100.0f, s, t, d, code, false);
        ASSERT_NE(tri, nullptr);
        EXPECT_EQ(d, std::sqrt(brute.d2)) << i;
        EXPECT_GE(tri->nx * dir[0] + tri->ny * dir[1] + tri->nz * dir[2], 0.0f);
    }
}

TEST(CORVAMeshGrid, SideOfEdgeAndCornerFeet)
{
    // A roof: two triangles meeting at the ridge from (0,0,0) to (0,1,0) at a
    // sharp angle, normals n = (-0.8, 0, 0.6) and m = (0.8, 0, 0.6).
    CObjTriMesh roof;
    const float corners[4][3] = {{0, 0, 0}, {0, 1, 0}, {-0.6f, 0, -0.8f}, {0.6f, 0, -0.8f}};
    for (const auto& v : corners) {
        CORVAPt p;
        p.x = v[0];
        p.y = v[1];
        p.z = v[2];
        roof.m_vPoints.push_back(p);
    }
    roof.m_vTriangles.emplace_back(0, 1, 2);   // the ridge is its edge slot 0 (code 1)
    roof.m_vTriangles.emplace_back(0, 3, 1);
    roof.UpdateNormals(false);
    roof.ComputeBoundingBox();
    ASSERT_NEAR(roof.m_vTriangles[0].nx, -0.8f, 1e-6f);
    ASSERT_NEAR(roof.m_vTriangles[1].nx, 0.8f, 1e-6f);
    roof.EnsureMeshEdges();
    CORVAMeshGrid grid(&roof, 0.5f);
    const CORVAMeshTri* left = &roof.m_vTriangles[0];
    struct Case {
        float p[3];
        int ridgeSide;   // foot on the ridge
        int ownSide;     // foot inside the triangle: its own normal
    };
    // The foot is the ridge point (0, 0.5, 0): s = 0.5, t = 0 on the left
    // triangle. Where d.n and d.m disagree, d.(n + m) = 1.2 d.z decides.
    const Case cases[] = {
        {{0.0f, 0.5f, 1.0f}, 1, 1},      // above: both agree
        {{0.0f, 0.5f, -1.0f}, -1, -1},   // below: both agree
        {{-1.0f, 0.5f, -0.2f}, -1, 1},   // d.n > 0 > d.m
        {{-1.0f, 0.5f, 0.3f}, 1, 1},     // d.n > 0 > d.m
        {{1.0f, 0.5f, 0.9f}, 1, -1},     // d.m > 0 > d.n
        {{1.0f, 0.5f, -0.1f}, -1, -1},   // d.m > 0 > d.n
    };
    for (const Case& c : cases) {
        EXPECT_EQ(grid.GetSide(c.p, left, 0.5f, 0.0f, 1), c.ridgeSide) << c.p[0] << " " << c.p[2];
        EXPECT_EQ(grid.GetSide(c.p, left, 0.5f, 0.0f, 0), c.ownSide) << c.p[0] << " " << c.p[2];
        // Edge 1 -> 2 is a border: no neighbour, the own normal decides.
        EXPECT_EQ(grid.GetSide(c.p, left, 0.5f, 0.0f, 2), c.ownSide) << c.p[0] << " " << c.p[2];
    }

    // Cube corner (2, 2, 2): the angle-weighted normals of the corner's faces
    // decide, not the normal of the one triangle.
    CObjTriMesh cube = MakeCube(2.0f);
    cube.EnsureMeshEdges();
    CORVAMeshGrid cubeGrid(&cube, 0.5f);
    const float outsideCorner[3] = {2.1f, 2.1f, 1.99f}, insideCorner[3] = {1.9f, 1.9f, 1.99f};
    for (const CORVAMeshTri& tri : cube.m_vTriangles) {
        for (int k = 0; k < 3; ++k) {
            const CORVAPt& v = cube.m_vPoints[tri.Corner(k)];
            if (v.x != 2.0f || v.y != 2.0f || v.z != 2.0f)
                continue;
            const float s = k == 1 ? 1.0f : 0.0f, t = k == 2 ? 1.0f : 0.0f;
            EXPECT_EQ(cubeGrid.GetSide(outsideCorner, &tri, s, t, 4 + k), 1);
            EXPECT_EQ(cubeGrid.GetSide(insideCorner, &tri, s, t, 4 + k), -1);
        }
    }
    // Through the nearest-triangle search: the point beside the corner is
    // outside although it lies below the top face's plane.
    float s, t, d;
    int code;
    ASSERT_NE(cubeGrid.FindNearestTriangle(outsideCorner, 1.0f, s, t, d, code, true), nullptr);
    EXPECT_GT(d, 0.0f);
    EXPECT_GE(code, 1);
}

TEST(CORVAMeshGrid, NearestQueriesAreThreadSafe)
{
    CObjTriMesh mesh = MakeBumpySphere(5);
    mesh.EnsureMeshEdges();
    CORVAMeshGrid grid(&mesh, mesh.GetAverageEdgeLength());
    std::vector<float> points;
    Random random{41};
    for (int i = 0; i < 2000; ++i)
        points.push_back(random(6));
    const int n = static_cast<int>(points.size() / 3);
    std::vector<float> serial(n), parallel(n);
    for (int i = 0; i < n; ++i) {
        float s, t;
        int code;
        grid.FindNearestTriangle(&points[3 * i], 50.0f, s, t, serial[i], code, true);
    }
#pragma omp parallel for num_threads(16) schedule(dynamic, 7)
    for (int i = 0; i < n; ++i) {
        float s, t;
        int code;
        grid.FindNearestTriangle(&points[3 * i], 50.0f, s, t, parallel[i], code, true);
    }
    EXPECT_EQ(serial, parallel);
}

// ---- radius and plane queries -----------------------------------------------------------------

TEST(CORVAMeshGrid, RadiusQueriesMatchExhaustiveSearchAndRestoreTags)
{
    CObjTriMesh mesh = MakeBumpySphere(13);
    CORVAMeshGrid grid(&mesh, mesh.GetAverageEdgeLength());
    CORVAMathCore math;
    Random random{3};
    for (int i = 0; i < 60; ++i) {
        const float p[3] = {random(5), random(5), random(5)};
        const float r = 0.2f + std::fabs(random(1.5f));
        std::set<const CORVAPt*> vertices;
        for (const CORVAPt& v : mesh.m_vPoints) {
            const float q[3] = {v.x, v.y, v.z};
            if ((q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) + (q[2] - p[2]) * (q[2] - p[2]) <= r * r)
                vertices.insert(&v);
        }
        std::set<const CORVAMeshTri*> triangles;
        for (const CORVAMeshTri& tri : mesh.m_vTriangles) {
            float s, t;
            int code;
            if (math.SquaredDistancePointTriangle(p, Pos(mesh, tri.i0), Pos(mesh, tri.i1), Pos(mesh, tri.i2), &s, &t,
                                                  &code) <= r * r)
                triangles.insert(&tri);
        }
        std::vector<CORVAPt*> vOut(2, nullptr);   // entries before the call stay
        const int vCount = grid.GetVerticesInRadius(p[0], p[1], p[2], vOut, r);
        EXPECT_EQ(vCount, static_cast<int>(vOut.size()));
        EXPECT_EQ(std::set<const CORVAPt*>(vOut.begin() + 2, vOut.end()), vertices) << i;
        EXPECT_EQ(vOut.size() - 2, vertices.size()) << "each vertex once";

        std::vector<CORVAMeshTri*> tOut(1, nullptr);
        const int tCount = grid.GetTrianglesInRadius(p[0], p[1], p[2], tOut, r);
        EXPECT_EQ(tCount, static_cast<int>(tOut.size()) - 1);
        EXPECT_EQ(std::set<const CORVAMeshTri*>(tOut.begin() + 1, tOut.end()), triangles) << i;
        EXPECT_EQ(tOut.size() - 1, triangles.size()) << "each triangle once";
        ASSERT_TRUE(AllTagsZero(mesh));
    }

    // Marked elements are never reported and keep their marks.
    const float centre[3] = {0, 0, 4.0f};
    std::vector<CORVAPt*> all;
    grid.GetVerticesInRadius(centre[0], centre[1], centre[2], all, 1.0f);
    ASSERT_GT(all.size(), 3u);
    all[0]->tag = 7;
    std::vector<CORVAPt*> again;
    EXPECT_EQ(grid.GetVerticesInRadius(centre[0], centre[1], centre[2], again, 1.0f), static_cast<int>(all.size()) - 1);
    EXPECT_EQ(std::count(again.begin(), again.end(), all[0]), 0);
    EXPECT_EQ(all[0]->tag, 7);
    all[0]->tag = 0;
    std::vector<CORVAMeshTri*> tris;
    grid.GetTrianglesInRadius(centre[0], centre[1], centre[2], tris, 1.0f);
    ASSERT_GT(tris.size(), 3u);
    tris[1]->tag = -1;
    std::vector<CORVAMeshTri*> tris2;
    EXPECT_EQ(grid.GetTrianglesInRadius(centre[0], centre[1], centre[2], tris2, 1.0f),
              static_cast<int>(tris.size()) - 1);
    EXPECT_EQ(std::count(tris2.begin(), tris2.end(), tris[1]), 0);
    EXPECT_EQ(tris[1]->tag, -1);
    tris[1]->tag = 0;

    // A range wholly outside the grid holds nothing.
    std::vector<CORVAPt*> none;
    EXPECT_EQ(grid.GetVerticesInRadius(20.0f, 0.0f, 0.0f, none, 1.0f), 0);
    std::vector<CORVAMeshTri*> noTris;
    EXPECT_EQ(grid.GetTrianglesInRadius(0.0f, -20.0f, 0.0f, noTris, 1.0f), 0);
}

TEST(CORVAMeshGrid, PlaneCutMatchesExhaustiveSearch)
{
    CObjTriMesh mesh = MakeBumpySphere(21);
    // The query leaves triangle tags alone.
    for (CORVAMeshTri& tri : mesh.m_vTriangles)
        tri.tag = 5;
    CORVAMeshGrid grid(&mesh, mesh.GetAverageEdgeLength());
    Random random{8};
    for (int i = 0; i < 40; ++i) {
        float q[3] = {random(4), random(4), random(4)};
        float n[3];
        random.Unit(n);
        // Every fourth plane runs through a vertex, where corners lie exactly on it.
        if (i % 4 == 0) {
            const float* v = Pos(mesh, (i * 37) % mesh.GetNumPoints());
            q[0] = v[0], q[1] = v[1], q[2] = v[2];
        }
        std::set<const CORVAMeshTri*> expected;
        for (const CORVAMeshTri& tri : mesh.m_vTriangles) {
            int above = 0;
            for (int k = 0; k < 3; ++k) {
                const float* v = Pos(mesh, tri.Corner(k));
                above += (v[0] - q[0]) * n[0] + (v[1] - q[1]) * n[1] + (v[2] - q[2]) * n[2] > 0.0f;
            }
            if (above == 1 || above == 2)
                expected.insert(&tri);
        }
        std::vector<CORVAMeshTri*> out(3, nullptr);   // cleared first
        grid.GetTrianglesCutByPlane(q, n, out);
        EXPECT_EQ(std::set<const CORVAMeshTri*>(out.begin(), out.end()), expected) << i;
        EXPECT_EQ(out.size(), expected.size()) << "each triangle once";
        for (const CORVAMeshTri& tri : mesh.m_vTriangles)
            ASSERT_EQ(tri.tag, 5);
    }
    // A plane beside the mesh cuts nothing.
    const float beside[3] = {0, 0, 10}, up[3] = {0, 0, 1};
    std::vector<CORVAMeshTri*> out;
    grid.GetTrianglesCutByPlane(beside, up, out);
    EXPECT_TRUE(out.empty());
}

TEST(CORVAMeshGrid, EmptyMeshHasNoCellsAndFindsNothing)
{
    CObjTriMesh empty;
    empty.ComputeBoundingBox();
    CORVAMeshGrid grid(&empty, 1.0f);
    EXPECT_EQ(grid.GetNumCubes(), 0);
    const float p[3] = {0, 0, 0}, q[3] = {1, 1, 1}, dir[3] = {0, 0, 1};
    float s, t, d, hit[3];
    int code, index = 5;
    EXPECT_EQ(grid.FindNearestTriangle(p, 100.0f, s, t, d, code, false), nullptr);
    EXPECT_EQ(grid.FindNearestTriangleFacing(p, dir, 100.0f, s, t, d, code, false), nullptr);
    grid.IntersectRay(p, dir, index, hit, nullptr);
    EXPECT_EQ(index, -1);
    index = 5;
    EXPECT_EQ(grid.IntersectSegmentFirst(p, q, index, hit, nullptr), -1);
    EXPECT_EQ(index, -1);
    std::vector<CORVAMeshTri*> tris;
    std::vector<int32_t> codes;
    std::vector<float> points;
    grid.IntersectSegment(p, q, tris, codes, points);
    grid.IntersectSegmentParallel(p, q, tris, codes, points);
    grid.IntersectLineParallel(p, dir, tris, codes, points);
    grid.GetTrianglesCutByPlane(p, dir, tris);
    EXPECT_TRUE(tris.empty());
    std::vector<CORVAPt*> vertices;
    EXPECT_EQ(grid.GetVerticesInRadius(0, 0, 0, vertices, 5.0f), 0);
    EXPECT_EQ(grid.GetTrianglesInRadius(0, 0, 0, tris, 5.0f), 0);
}

// ---- rays ----------------------------------------------------------------------------------------

TEST(CORVAMeshGrid, RayMatchesExhaustiveSearch)
{
    for (int shape = 0; shape < 2; ++shape) {
        CObjTriMesh mesh = shape == 0 ? MakeBumpySphere(19) : MakeTriangleSoup(2, 800);
        CORVAMeshGrid grid(&mesh, shape == 0 ? mesh.GetAverageEdgeLength() : 0.4f);
        const float c = grid.GetCellSize();
        Random random{29};
        int hits = 0, misses = 0;
        for (int i = 0; i < 400; ++i) {
            const float range = i % 3 == 2 ? 12.0f : 4.5f;
            const float start[3] = {random(range), random(range), random(range)};
            float dir[3];
            random.Unit(dir);
            const float o[3] = {start[0] - 0.001f * c * dir[0], start[1] - 0.001f * c * dir[1],
                                start[2] - 0.001f * c * dir[2]};
            const Crossing brute = BruteFirstCrossing(mesh, o, dir, std::numeric_limits<float>::max());
            int index = -2, code = -1;
            float hit[3];
            const float d = grid.IntersectRay(start, dir, index, hit, &code);
            if (brute.index < 0) {
                EXPECT_EQ(index, -1) << "shape " << shape << " ray " << i;
                ++misses;
                continue;
            }
            ++hits;
            ASSERT_GE(index, 0) << "shape " << shape << " ray " << i;
            EXPECT_NEAR(d, Dist(start, brute.point), 1e-4f) << i;
            EXPECT_NEAR(Dist(hit, brute.point), 0.0f, 1e-4f) << i;
            if (brute.secondParam - brute.param > 1e-4f) {
                EXPECT_EQ(index, brute.index) << i;
            }
            EXPECT_TRUE(code >= 0 && code <= 6);
        }
        EXPECT_GT(hits, 60);
        EXPECT_GT(misses, 20);
    }
}

TEST(CORVAMeshGrid, RayStartAndMissCases)
{
    CObjTriMesh cube = MakeCube(2.0f);
    CORVAMeshGrid grid(&cube, 0.5f);
    int index = 0, code = -1;
    float hit[3];

    // Starting exactly on the bottom face: distance 0 (the walk starts behind).
    const float onBottom[3] = {0.5f, 0.7f, 0.0f}, up[3] = {0, 0, 1};
    EXPECT_NEAR(grid.IntersectRay(onBottom, up, index, hit, &code), 0.0f, 1e-6);
    ASSERT_GE(index, 0);
    EXPECT_NEAR(cube.m_vTriangles[index].nz, -1.0f, 1e-6);
    EXPECT_EQ(code, 0);

    const float inside[3] = {0.5f, 0.7f, 0.1f};
    EXPECT_NEAR(grid.IntersectRay(inside, up, index, hit, nullptr), 1.9f, 1e-5);
    EXPECT_NEAR(hit[2], 2.0f, 1e-6);
    EXPECT_NEAR(cube.m_vTriangles[index].nz, 1.0f, 1e-6);
    // In one cell holding both faces, the bottom just behind the start is the
    // nearer crossing; it must not hide the top ahead.
    CORVAMeshGrid coarse(&cube, 4.0f);
    ASSERT_EQ(coarse.GetNumCubes(), 1);
    EXPECT_NEAR(coarse.IntersectRay(inside, up, index, hit, nullptr), 1.9f, 1e-5);
    ASSERT_GE(index, 0);
    EXPECT_NEAR(cube.m_vTriangles[index].nz, 1.0f, 1e-6);
    const float inside2[3] = {0.5f, 0.7f, 1.9f}, end[3] = {0.5f, 0.7f, 0.05f};
    EXPECT_EQ(coarse.IntersectSegmentFirst(inside2, end, index, hit, nullptr), -1) << "the segment ends first";
    const float end2[3] = {0.5f, 0.7f, -0.05f};
    EXPECT_EQ(coarse.IntersectSegmentFirst(inside2, end2, index, hit, nullptr), 0);
    EXPECT_NEAR(cube.m_vTriangles[index].nz, -1.0f, 1e-6);

    // Pointing away from the box: -1 and index -1.
    const float below[3] = {0.5f, 0.7f, -3.0f}, down[3] = {0, 0, -1};
    EXPECT_EQ(grid.IntersectRay(below, down, index, hit, nullptr), -1.0f);
    EXPECT_EQ(index, -1);
    // Missing the box.
    const float beside[3] = {5.0f, 0.7f, -3.0f};
    EXPECT_EQ(grid.IntersectRay(beside, up, index, hit, nullptr), -1.0f);
    EXPECT_EQ(index, -1);
    // From below into the box: the bottom face 3 mm away.
    EXPECT_NEAR(grid.IntersectRay(below, up, index, hit, nullptr), 3.0f, 1e-5);
    EXPECT_GE(index, 0);

    // Through the box of an open mesh without touching a triangle: index -1,
    // and the box point where the walk began (start outside) or ended
    // (start inside).
    CObjTriMesh open = MakeCubeWithHole(2.0f);
    CORVAMeshGrid openGrid(&open, 0.5f);
    const float w = 0.001f * 0.5f;   // the widening of the box
    const float within[3] = {1.0f, 1.0f, 1.0f};
    EXPECT_NEAR(openGrid.IntersectRay(within, up, index, hit, nullptr), 1.0f + w, 1e-5f);
    EXPECT_EQ(index, -1);
    EXPECT_NEAR(hit[2], 2.0f + w, 1e-6f);   // the exit through the hole
    const float overWalls[3] = {-1.0f, 1.0f, 2.0f + w / 2}, east[3] = {1, 0, 0};
    EXPECT_NEAR(openGrid.IntersectRay(overWalls, east, index, hit, nullptr), 1.0f - w, 1e-5f);
    EXPECT_EQ(index, -1);
    EXPECT_NEAR(hit[0], -w, 1e-6f);   // the entry
    // Down through the hole onto the bottom.
    const float above[3] = {1.0f, 1.0f, 5.0f};
    EXPECT_NEAR(openGrid.IntersectRay(above, down, index, hit, nullptr), 5.0f, 1e-5f);
    EXPECT_GE(index, 0);
}

TEST(CORVAMeshGrid, RaysAlongCellBoundariesAndThroughVerticesAndEdges)
{
    CObjTriMesh plane = MakeGrid(6, 6);   // z = 0, unit squares
    CORVAMeshGrid grid(&plane, 1.0f);
    const float* b = grid.GetBounds();
    const float down[3] = {0, 0, -1};
    struct Case {
        float x, y;
        int minCode, maxCode;
    };
    const Case cases[] = {
        {b[0] + 3.0f, b[2] + 2.0f, 0, 6},   // exactly on a cell corner line
        {b[0] + 2.0f, 2.5f, 0, 6},          // in a cell boundary plane
        {3.0f, 2.0f, 4, 6},                 // through a vertex
        {3.5f, 2.0f, 1, 3},                 // through an edge (y = 2)
        {2.5f, 2.5f, 1, 3},                 // through the diagonal edge
        {2.7f, 2.2f, 0, 0},
    };
    for (const Case& c : cases) {
        const float start[3] = {c.x, c.y, 1.5f};
        int index = -1, code = -1;
        float hit[3];
        EXPECT_NEAR(grid.IntersectRay(start, down, index, hit, &code), 1.5f, 1e-6f) << c.x << " " << c.y;
        const Crossing brute = BruteFirstCrossing(plane, start, down, 10.0f);
        EXPECT_EQ(index, brute.index) << c.x << " " << c.y;
        EXPECT_GE(code, c.minCode);
        EXPECT_LE(code, c.maxCode);
    }
    // A slanted ray lying in a cell boundary plane y = const.
    const float start[3] = {0.3f, b[2] + 4.0f, 2.0f};
    const float slant[3] = {0.70710678f, 0.0f, -0.70710678f};
    int index = -1;
    float hit[3];
    EXPECT_NEAR(grid.IntersectRay(start, slant, index, hit, nullptr), 2.0f * std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(hit[0], 2.3f, 1e-5f);
    EXPECT_GE(index, 0);
}

TEST(CORVAMeshGrid, OlderRayWalkAgreesOnOrdinaryRays)
{
    CObjTriMesh mesh = MakeBumpySphere(33);
    CORVAMeshGrid grid(&mesh, mesh.GetAverageEdgeLength());
    Random random{37};
    int hits = 0;
    for (int i = 0; i < 200; ++i) {
        const float start[3] = {random(6), random(6), random(6)};
        float dir[3];
        random.Unit(dir);
        int a = -2, b = -2;
        float hitA[3], hitB[3];
        const float da = grid.IntersectRay(start, dir, a, hitA, nullptr);
        const float db = grid.IntersectRayOld(start, dir, b, hitB, nullptr);
        EXPECT_EQ(a, b) << i;
        if (a >= 0) {
            ++hits;
            EXPECT_NEAR(da, db, 1e-4f) << i;
        }
    }
    EXPECT_GT(hits, 30);
    // An axis-parallel ray has two components below 0.001 cell sizes.
    CObjTriMesh cube = MakeCube(2.0f);
    CORVAMeshGrid cubeGrid(&cube, 0.5f);
    const float inside[3] = {0.5f, 0.7f, 0.5f}, up[3] = {0, 0, 1}, away[3] = {0, 0, -1}, below[3] = {0.5f, 0.7f, -3};
    int index = -1;
    float hit[3];
    EXPECT_NEAR(cubeGrid.IntersectRayOld(inside, up, index, hit, nullptr), 1.5f, 1e-5f);
    EXPECT_GE(index, 0);
    EXPECT_EQ(cubeGrid.IntersectRayOld(below, away, index, hit, nullptr), -1.0f);
    EXPECT_EQ(index, -1);
}

TEST(CORVAMeshGrid, RayCellsOnBothSidesOfEveryCrossedPlane)
{
    CObjTriMesh plane = MakeGrid(6, 6);
    CORVAMeshGrid grid(&plane, 1.0f);
    std::set<const CORVAMeshGrid::CGridCube*> cells;
    const float start[3] = {2.5f, 3.5f, 4.0f}, down[3] = {0, 0, -1};
    grid.CollectRayCells(start, down, cells);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(*cells.begin(), grid.FindCell(2, 3, 0));
    // A slanted ray over the plane: only existing cells, each beside a plane
    // that the ray crosses; the cell of its hit is among them.
    const float from[3] = {0.2f, 0.3f, 0.5f};
    const float dir[3] = {0.6f, 0.48f, -0.64f};
    cells.clear();
    grid.CollectRayCells(from, dir, cells);
    int index = -1;
    float hit[3];
    ASSERT_GE(grid.IntersectRay(from, dir, index, hit, nullptr), 0.0f);
    int i, j, k;
    ASSERT_TRUE(grid.GetCellIndex(hit, i, j, k));
    EXPECT_EQ(cells.count(grid.FindCell(i, j, k)), 1u);
    EXPECT_EQ(cells.count(nullptr), 0u);
    std::set<const CORVAMeshGrid::CGridCube*> behind;
    const float back[3] = {-dir[0], -dir[1], -dir[2]};
    const float far[3] = {-3.0f, -3.0f, 9.0f};
    grid.CollectRayCells(far, back, behind);
    EXPECT_TRUE(behind.empty());
}

// ---- segments and lines ----------------------------------------------------------------------

TEST(CORVAMeshGrid, SegmentQueriesMatchExhaustiveSearch)
{
    for (int shape = 0; shape < 2; ++shape) {
        CObjTriMesh mesh = shape == 0 ? MakeBumpySphere(43) : MakeTriangleSoup(12, 700);
        CORVAMeshGrid grid(&mesh, shape == 0 ? mesh.GetAverageEdgeLength() : 0.4f);
        Random random{47};
        int crossings = 0;
        for (int i = 0; i < 300; ++i) {
            const float range = i % 3 == 2 ? 10.0f : 5.0f;
            const float a[3] = {random(range), random(range), random(range)};
            const float b[3] = {random(range), random(range), random(range)};
            const std::multiset<int> expected = BruteSegmentCrossings(mesh, a, b);
            crossings += static_cast<int>(expected.size());

            std::vector<CORVAMeshTri*> tris{nullptr};   // not cleared
            std::vector<int32_t> codes{-7};
            std::vector<float> points{1, 2, 3};
            grid.IntersectSegment(a, b, tris, codes, points);
            ASSERT_EQ(tris[0], nullptr);
            tris.erase(tris.begin());
            EXPECT_EQ(Indices(mesh, tris), expected) << "shape " << shape << " segment " << i;
            ASSERT_EQ(codes.size(), tris.size() + 1);
            ASSERT_EQ(points.size(), 3 * tris.size() + 3);
            ASSERT_TRUE(AllTagsZero(mesh));

            std::vector<CORVAMeshTri*> ptris;
            std::vector<int32_t> pcodes;
            std::vector<float> ppoints;
            grid.IntersectSegmentParallel(a, b, ptris, pcodes, ppoints);
            EXPECT_EQ(ptris, tris) << "same crossings in the same order";
            EXPECT_EQ(std::vector<int32_t>(codes.begin() + 1, codes.end()), pcodes);
            EXPECT_EQ(std::vector<float>(points.begin() + 3, points.end()), ppoints);

            // The first crossing: the nearest to a of the line crossings.
            const float L = Dist(a, b);
            const float u[3] = {(b[0] - a[0]) / L, (b[1] - a[1]) / L, (b[2] - a[2]) / L};
            const Crossing brute = BruteFirstCrossing(mesh, a, u, L);
            int index = -2, code = -1;
            float point[3];
            const int result = grid.IntersectSegmentFirst(a, b, index, point, &code);
            if (brute.index < 0) {
                EXPECT_EQ(result, -1) << i;
                EXPECT_EQ(index, -1);
            } else if (brute.param > 1e-4f && L - brute.param > 1e-4f) {
                ASSERT_EQ(result, 0) << "shape " << shape << " segment " << i;
                EXPECT_NEAR(Dist(point, brute.point), 0.0f, 1e-4f) << i;
                if (brute.secondParam - brute.param > 1e-4f) {
                    EXPECT_EQ(index, brute.index) << i;
                }
            }
        }
        EXPECT_GT(crossings, 100);
    }
}

TEST(CORVAMeshGrid, SegmentsEndingShortOfOrJustPastTheFarWall)
{
    // Segments from just inside a large sphere across its empty inside: the
    // walk passes many empty blocks of cells and may stop early once none is
    // left up to the segment's end. Ends halfway, 0.01 short of the far wall
    // and 0.01 past it must each agree with the exhaustive search.
    CObjTriMesh mesh = MakeSphere(60, 120, 10.0f);
    CORVAMeshGrid grid(&mesh, mesh.GetAverageEdgeLength());
    ASSERT_GT(grid.GetNumCells(0), 32) << "the inside must span whole empty blocks";
    Random random{71};
    int hits = 0;
    for (int i = 0; i < 400; ++i) {
        const int t = static_cast<int>(std::fabs(random(1.0f)) * (mesh.GetNumTriangles() - 1));
        float g[3];
        mesh.GetTriangleCenter(t, g);
        const CORVAMeshTri& tri = mesh.m_vTriangles[t];
        const float a[3] = {g[0] - 0.001f * tri.nx, g[1] - 0.001f * tri.ny, g[2] - 0.001f * tri.nz};
        const float target[3] = {random(6.0f), random(6.0f), random(6.0f)};
        float u[3] = {target[0] - a[0], target[1] - a[1], target[2] - a[2]};
        const float length = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        for (float& x : u)
            x /= length;
        const Crossing wall = BruteFirstCrossing(mesh, a, u, std::numeric_limits<float>::max());
        ASSERT_GE(wall.index, 0) << i;
        for (float L : {0.5f * wall.param, wall.param - 0.01f, wall.param + 0.01f}) {
            const float b[3] = {a[0] + L * u[0], a[1] + L * u[1], a[2] + L * u[2]};
            const float segmentLength = Dist(a, b);
            const float v[3] = {(b[0] - a[0]) / segmentLength, (b[1] - a[1]) / segmentLength,
                                (b[2] - a[2]) / segmentLength};
            const Crossing brute = BruteFirstCrossing(mesh, a, v, segmentLength);
            int index = -2;
            float point[3];
            const int result = grid.IntersectSegmentFirst(a, b, index, point, nullptr);
            if (brute.index < 0) {
                EXPECT_EQ(result, -1) << i << " length " << L;
                continue;
            }
            ASSERT_EQ(result, 0) << i << " length " << L;
            EXPECT_NEAR(Dist(point, brute.point), 0.0f, 1e-4f) << i;
            ++hits;
        }
    }
    EXPECT_GT(hits, 300);
}

TEST(CORVAMeshGrid, EdgeQueriesLeaveOutTheTrianglesRoundTheEnds)
{
    // Every edge of a soup whose triangles pass through each other, and of a
    // closed surface: the segment query's crossings without the triangles
    // that use an end of the edge, in the same order.
    for (int shape = 0; shape < 2; ++shape) {
        CObjTriMesh mesh = shape == 0 ? MakeBumpySphere(43) : MakeTriangleSoup(12, 700);
        CORVAMeshGrid grid(&mesh, shape == 0 ? mesh.GetAverageEdgeLength() : 0.4f);
        int kept = 0;
        for (const CORVAMeshTri& t : mesh.m_vTriangles) {
            for (int k = 0; k < 3; ++k) {
                const int a = t.Corner(k), b = t.Corner((k + 1) % 3);
                std::vector<CORVAMeshTri*> all, tris;
                std::vector<int32_t> allCodes, codes;
                std::vector<float> allPoints, points;
                grid.IntersectSegmentParallel(&mesh.m_vPoints[a].x, &mesh.m_vPoints[b].x, all, allCodes, allPoints);
                grid.IntersectEdgeParallel(a, b, tris, codes, points);
                std::vector<CORVAMeshTri*> expected;
                std::vector<int32_t> expectedCodes;
                std::vector<float> expectedPoints;
                for (size_t i = 0; i < all.size(); ++i) {
                    if (all[i]->CornerSlot(a) >= 0 || all[i]->CornerSlot(b) >= 0)
                        continue;
                    expected.push_back(all[i]);
                    expectedCodes.push_back(allCodes[i]);
                    expectedPoints.insert(expectedPoints.end(), &allPoints[3 * i], &allPoints[3 * i] + 3);
                }
                ASSERT_EQ(tris, expected);
                ASSERT_EQ(codes, expectedCodes);
                ASSERT_EQ(points, expectedPoints);
                kept += static_cast<int>(tris.size());
            }
        }
        if (shape == 0)
            EXPECT_EQ(kept, 0) << "a closed surface that does not cross itself";
        else
            EXPECT_GT(kept, 100);
    }
}

TEST(CORVAMeshGrid, SegmentEdgeCases)
{
    CObjTriMesh strip = MakeStrip(1);   // diagonal edge 0-3 shared
    CORVAMeshGrid grid(&strip, 0.25f);
    std::vector<CORVAMeshTri*> tris;
    std::vector<int32_t> codes;
    std::vector<float> points;
    // Through the shared edge: once for each triangle, with edge codes.
    const float a[3] = {0.5f, 0.5f, -1.0f}, b[3] = {0.5f, 0.5f, 1.0f};
    grid.IntersectSegment(a, b, tris, codes, points);
    ASSERT_EQ(tris.size(), 2u);
    EXPECT_NE(tris[0], tris[1]);
    for (int32_t c : codes)
        EXPECT_TRUE(c >= 1 && c <= 3);
    int index = -1, code = -1;
    float point[3];
    EXPECT_EQ(grid.IntersectSegmentFirst(a, b, index, point, &code), 0);
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(code >= 1 && code <= 3);

    struct Case {
        float from[3], to[3];
        const char* what;
    };
    const Case none[] = {
        {{0.5f, 0.5f, 1.0f}, {0.5f, 0.5f, 1.0f}, "zero length"},
        {{0.5f, 0.5f, -2.0f}, {0.5f, 0.5f, -1.0f}, "ends before the box"},
        {{0.5f, 0.5f, 1.0f}, {0.5f, 0.5f, 2.0f}, "points away from the box"},
        {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.1f}, "ends before the mesh"},
        {{3.0f, 0.5f, 0.5f}, {3.0f, 0.5f, -0.5f}, "beside the box"},
    };
    for (const Case& c : none) {
        tris.clear();
        grid.IntersectSegment(c.from, c.to, tris, codes, points);
        grid.IntersectSegmentParallel(c.from, c.to, tris, codes, points);
        EXPECT_TRUE(tris.empty()) << c.what;
        index = 3;
        EXPECT_EQ(grid.IntersectSegmentFirst(c.from, c.to, index, point, nullptr), -1) << c.what;
        EXPECT_EQ(index, -1) << c.what;
    }
    // From outside the box into it.
    const float outside[3] = {0.25f, 0.75f, 3.0f}, through[3] = {0.25f, 0.75f, -0.5f};
    EXPECT_EQ(grid.IntersectSegmentFirst(outside, through, index, point, &code), 0);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(code, 0);
    EXPECT_NEAR(point[2], 0.0f, 1e-6f);

    // A triangle already tagged 1 is skipped and keeps its tag.
    strip.m_vTriangles[0].tag = 1;
    tris.clear();
    grid.IntersectSegment(a, b, tris, codes, points);
    ASSERT_EQ(tris.size(), 1u);
    EXPECT_EQ(tris[0], &strip.m_vTriangles[1]);
    EXPECT_EQ(strip.m_vTriangles[0].tag, 1);
    EXPECT_EQ(strip.m_vTriangles[1].tag, 0);
}

TEST(CORVAMeshGrid, WholeLineCrossingsInBoxFaceOrder)
{
    CObjTriMesh cube = MakeCube(2.0f);
    CORVAMeshGrid grid(&cube, 0.5f);
    for (float sense : {1.0f, -1.0f}) {
        std::vector<CORVAMeshTri*> tris;
        std::vector<int32_t> codes;
        std::vector<float> points;
        const float p[3] = {0.7f, 0.4f, 0.9f}, dir[3] = {sense, 0.0f, 0.0f};
        grid.IntersectLineParallel(p, dir, tris, codes, points);
        ASSERT_EQ(tris.size(), 2u);
        // From the minimum x face to the maximum x face whatever the sense.
        EXPECT_NEAR(points[0], 0.0f, 1e-6f);
        EXPECT_NEAR(points[3], 2.0f, 1e-6f);
    }
    // Against brute force on the bumpy sphere.
    CObjTriMesh mesh = MakeBumpySphere(51);
    CORVAMeshGrid sphereGrid(&mesh, mesh.GetAverageEdgeLength());
    Random random{53};
    for (int i = 0; i < 100; ++i) {
        const float p[3] = {random(4), random(4), random(4)};
        float dir[3];
        random.Unit(dir);
        // The segment the query walks: between the crossings of the box
        // widened by 0.001893 mm (the same end points, so that crossings
        // through edges round alike).
        const float* g = sphereGrid.GetBounds();
        const float w = 0.001893f;
        float a[3], b[3];
        ASSERT_TRUE(CORVAMathCore().IntersectLineBox(p, dir, g[0] - w, g[1] + w, g[2] - w, g[3] + w, g[4] - w, g[5] + w,
                                                     a, b, nullptr, nullptr));
        std::vector<CORVAMeshTri*> tris;
        std::vector<int32_t> codes;
        std::vector<float> points;
        sphereGrid.IntersectLineParallel(p, dir, tris, codes, points);
        EXPECT_EQ(Indices(mesh, tris), BruteSegmentCrossings(mesh, a, b)) << i;
        EXPECT_EQ(tris.size() % 2, 0u) << "a closed surface is crossed an even number of times";
    }
    std::vector<CORVAMeshTri*> tris;
    std::vector<int32_t> codes;
    std::vector<float> points;
    const float away[3] = {10.0f, 10.0f, 0.0f}, dir[3] = {0, 0, 1};
    sphereGrid.IntersectLineParallel(away, dir, tris, codes, points);
    EXPECT_TRUE(tris.empty());
}

TEST(CORVAMeshGrid, ParallelSegmentQueriesGiveTheSerialResults)
{
    CObjTriMesh mesh = MakeBumpySphere(61);
    CORVAMeshGrid grid(&mesh, mesh.GetAverageEdgeLength());
    Random random{67};
    const int n = 400;
    std::vector<float> ends;
    for (int i = 0; i < 6 * n; ++i)
        ends.push_back(random(6));
    auto run = [&](int threads) {
        std::vector<std::vector<int>> found(n);
        std::vector<std::vector<float>> where(n);
        std::vector<int> firsts(n);
        bool failed = false;
#pragma omp parallel for num_threads(threads) schedule(dynamic, 3)
        for (int i = 0; i < n; ++i) {
            std::vector<CORVAMeshTri*> tris;
            std::vector<int32_t> codes;
            try {
                if (i % 2)
                    grid.IntersectSegmentParallel(&ends[6 * i], &ends[6 * i + 3], tris, codes, where[i]);
                else
                    grid.IntersectLineParallel(&ends[6 * i], &ends[6 * i + 3], tris, codes, where[i]);
            } catch (...) {
#pragma omp critical
                failed = true;
            }
            for (CORVAMeshTri* t : tris)
                found[i].push_back(mesh.GetTriangleIndex(t));
            float point[3];
            grid.IntersectSegmentFirst(&ends[6 * i], &ends[6 * i + 3], firsts[i], point, nullptr);
        }
        EXPECT_FALSE(failed);
        return std::make_tuple(found, where, firsts);
    };
    const auto serial = run(1);
    for (int threads : {16, 40}) {
        const auto parallel = run(threads);
        EXPECT_EQ(std::get<0>(serial), std::get<0>(parallel)) << threads;
        EXPECT_EQ(std::get<1>(serial), std::get<1>(parallel)) << threads;
        EXPECT_EQ(std::get<2>(serial), std::get<2>(parallel)) << threads;
    }
}

TEST(CORVAMeshGrid, ParallelQueriesServeTeamsLargerThan32Threads)
{
    // Every thread of a 40-thread team, thread numbers past the old fixed 32
    // slots included, gets the serial crossings, on repeated calls too.
    CObjTriMesh mesh = MakeBumpySphere(5);
    CORVAMeshGrid grid(&mesh, mesh.GetAverageEdgeLength());
    const float a[3] = {0.3f, -0.2f, -9.0f}, b[3] = {-0.1f, 0.4f, 9.0f}, dir[3] = {-0.4f, 0.6f, 18.0f};
    std::vector<CORVAMeshTri*> serialTris;
    std::vector<int32_t> serialCodes;
    std::vector<float> serialPoints;
    grid.IntersectSegment(a, b, serialTris, serialCodes, serialPoints);
    ASSERT_FALSE(serialTris.empty());
    const int team = 40;
    std::vector<int> agree(team, 0), ran(team, 0);
    int failed = 0;
#pragma omp parallel num_threads(team)
    {
        const int t = omp_get_thread_num();
        ran[t] = 1;
        for (int round = 0; round < 3; ++round) {
            std::vector<CORVAMeshTri*> tris, lineTris;
            std::vector<int32_t> codes, lineCodes;
            std::vector<float> points, linePoints;
            try {
                grid.IntersectSegmentParallel(a, b, tris, codes, points);
                grid.IntersectLineParallel(a, dir, lineTris, lineCodes, linePoints);
            } catch (...) {
#pragma omp atomic
                ++failed;
            }
            agree[t] += tris == serialTris && codes == serialCodes && points == serialPoints &&
                        lineTris.size() == serialTris.size();
        }
    }
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(ran, std::vector<int>(team, 1)) << "the run time gave a smaller team";
    EXPECT_EQ(agree, std::vector<int>(team, 3));
}

TEST(CORVAMeshGrid, CellHelpers)
{
    CObjTriMesh plane = MakeGrid(6, 4);
    CORVAMeshGrid grid(&plane, 1.0f);
    int lo[3], hi[3];
    const float centre[3] = {2.5f, 1.5f, 0.0f};
    ASSERT_TRUE(grid.GetCellRange(centre, 1.0f, lo, hi));
    EXPECT_EQ(lo[0], 1);
    EXPECT_EQ(hi[0], 3);
    EXPECT_EQ(lo[2], 0);
    EXPECT_EQ(hi[2], 0);
    const float corner[3] = {0.2f, 0.2f, 0.0f};
    ASSERT_TRUE(grid.GetCellRange(corner, 7.0f, lo, hi));
    EXPECT_EQ(lo[0], 0);
    EXPECT_EQ(hi[0], 6);   // clamped to nx - 1
    EXPECT_EQ(hi[1], 4);
    const float far[3] = {20.0f, 1.0f, 0.0f};
    EXPECT_FALSE(grid.GetCellRange(far, 1.0f, lo, hi));

    int i, j, k;
    EXPECT_TRUE(grid.GetCellIndex(centre, i, j, k));
    EXPECT_EQ(i, 2);
    EXPECT_EQ(j, 1);
    EXPECT_FALSE(grid.GetCellIndex(far, i, j, k));

    grid.GetTriangleCellRange(plane.m_vTriangles[0], lo, hi);   // (0,0)-(1,0)-(1,1)
    EXPECT_EQ(lo[0], 0);
    EXPECT_EQ(hi[0], 1);
    EXPECT_EQ(lo[2], 0);
    EXPECT_EQ(hi[2], 0);

    const float n[3] = {0, 0, 1}, origin[3] = {0, 0, 0}, up[3] = {0, 0, 0.5f}, onPlane[3] = {1, 1, 0},
                down[3] = {0, 0, -0.5f};
    EXPECT_EQ(CORVAMeshGrid::SideOfPlane(up, origin, n), 1);
    EXPECT_EQ(CORVAMeshGrid::SideOfPlane(onPlane, origin, n), 1);
    EXPECT_EQ(CORVAMeshGrid::SideOfPlane(down, origin, n), -1);
    EXPECT_EQ(CORVAMeshGrid::HashCell(1, 2, 3), 64 * (64 * 1 + 2) + 3);
    EXPECT_EQ(CORVAMeshGrid::HashCell(-65, 64, 130), 64 * (64 * 1 + 0) + 2);

    float edges[12][6];
    grid.GetCellEdges(1, 2, 0, edges);
    float length = 0.0f;
    for (const auto& e : edges) {
        length += Dist(e, e + 3);
        for (int a = 0; a < 6; ++a) {
            const float lower = grid.GetBounds()[2 * (a % 3)] + (a % 3 == 0 ? 1.0f : a % 3 == 1 ? 2.0f : 0.0f);
            EXPECT_TRUE(e[a] == lower || e[a] == lower + 1.0f);
        }
    }
    EXPECT_FLOAT_EQ(length, 12.0f);
}

// The stored boxes and plane bounds of PrepareNearestSearch only pass over
// triangles that could not have replaced the best one, so the searches give
// exactly the unprepared answers: checked against a second, unprepared grid
// on ties (points over the vertices and edges of a flat grid with repeated
// triangles), on slivers and needles, on a bumpy sphere and on a soup, near
// and far, with and without the facing filter, and on a grid without cell
// bits (its cells found through the hash table), near its surfaces only. A
// rebuild drops the boxes.
TEST(CORVAMeshGrid, PreparedNearestSearchGivesTheSameAnswers)
{
    struct Case {
        const char* name;
        CObjTriMesh mesh;
        float cellSize;
        bool nearOnly = false;
    };
    std::vector<Case> cases;
    {
        CObjTriMesh plane = MakeGrid(12, 9);
        const size_t base = plane.m_vTriangles.size();
        for (size_t i = 0; i < base; i += 5)
            plane.m_vTriangles.push_back(plane.m_vTriangles[i]);
        plane.UpdateNormals(false);
        plane.ComputeBoundingBox();
        cases.push_back({"plane with repeats", std::move(plane), 1.0f});
    }
    {
        // A fan of needles and slivers about one vertex, tilted: normals
        // that rounding turns, and distances the math core computes less
        // precisely.
        CObjTriMesh fan;
        CORVAPt centre;
        centre.x = 1.0f;
        centre.y = 2.0f;
        centre.z = 0.5f;
        fan.m_vPoints.push_back(centre);
        for (int n = 0; n < 40; ++n) {
            const float angle = 0.05f * static_cast<float>(n) + (n % 2 ? 1e-4f : 0.0f);
            const float length = n % 3 == 0 ? 3.0f : (n % 3 == 1 ? 0.02f : 1.0f);
            CORVAPt p;
            p.x = centre.x + length * std::cos(angle);
            p.y = centre.y + length * std::sin(angle);
            p.z = centre.z + 0.3f * p.x + 1e-5f * static_cast<float>(n);
            fan.m_vPoints.push_back(p);
        }
        for (int n = 1; n < 40; ++n)
            fan.m_vTriangles.emplace_back(0, n, n + 1);
        fan.m_vTriangles.emplace_back(1, 2, 3);
        fan.UpdateNormals(false);
        fan.ComputeBoundingBox();
        cases.push_back({"needles and slivers", std::move(fan), 0.2f});
    }
    {
        // Runs of more than one block of 64 entries: a patch of unit squares
        // in cells of 7 × 7 of them, flat on one side, where a point over a
        // vertex is equally near to all triangles round it, and gently waved
        // on the other.
        CObjTriMesh patch = MakeGrid(20, 14);
        for (CORVAPt& p : patch.m_vPoints)
            p.z = p.x > 10.0f ? 0.05f * std::sin(p.x + 0.7f * p.y) : 0.0f;
        patch.UpdateNormals(false);
        patch.ComputeBoundingBox();
        cases.push_back({"runs longer than a block", std::move(patch), 7.0f});
    }
    cases.push_back({"bumpy sphere", MakeBumpySphere(71), 0.37f});
    cases.push_back({"soup", MakeTriangleSoup(11, 300), 0.3f});
    {
        // Two bumpy spheres thousands of cells apart on every axis: too many
        // cells for one bit each.
        CObjTriMesh mesh = MakeBumpySphere(72);
        CObjTriMesh far = MakeBumpySphere(73);
        for (CORVAPt& p : far.m_vPoints) {
            p.x += 3000.0f;
            p.y += 3000.0f;
            p.z += 3000.0f;
        }
        mesh.AppendMesh(far);
        mesh.UpdateNormals(false);
        mesh.ComputeBoundingBox();
        cases.push_back({"without cell bits", std::move(mesh), 0.37f, true});
    }

    Random random{91};
    for (Case& c : cases) {
        CORVAMeshGrid plain(&c.mesh, c.cellSize);
        CORVAMeshGrid prepared(&c.mesh, c.cellSize);
        prepared.PrepareNearestSearch();
        EXPECT_GT(prepared.GetMemoryBytes(), plain.GetMemoryBytes()) << c.name;
        const float* b = plain.GetBounds();
        for (int i = 0; i < 600; ++i) {
            float p[3];
            if ((i % 2 == 0 || c.nearOnly) && c.mesh.GetNumPoints() > 0) {
                // Over a vertex or an edge midpoint, at a small height.
                const CORVAMeshTri& tri = c.mesh.m_vTriangles[static_cast<size_t>(i / 2) % c.mesh.m_vTriangles.size()];
                const float* A = Pos(c.mesh, tri.i0);
                const float* B = Pos(c.mesh, tri.Corner(1 + (i / 2) % 2));
                const float w = i % 4 == 0 ? 0.0f : 0.5f;
                for (int a = 0; a < 3; ++a)
                    p[a] = A[a] + w * (B[a] - A[a]);
                p[2] += i % 8 == 0 ? 0.0f : random(0.8f);
            } else {
                const float spread = i % 5 == 0 ? 3.0f : 1.2f;
                for (int a = 0; a < 3; ++a)
                    p[a] = 0.5f * (b[2 * a] + b[2 * a + 1]) + random(spread * (b[2 * a + 1] - b[2 * a]));
            }
            const float maxDist = i % 3 == 0 ? 1e30f : (i % 3 == 1 ? 2.0f : 0.3f);
            float dir[3];
            random.Unit(dir);
            for (int facing = 0; facing < 2; ++facing) {
                float s0 = -1, t0 = -1, d0 = -1, s1 = -2, t1 = -2, d1 = -2;
                int code0 = -1, code1 = -2;
                const bool sign = i % 2 == 1;
                const CORVAMeshTri* want = facing ? plain.FindNearestTriangleFacing(p, dir, maxDist, s0, t0, d0, code0,
                                                                                    sign)
                                                  : plain.FindNearestTriangle(p, maxDist, s0, t0, d0, code0, sign);
                const CORVAMeshTri* got = facing ? prepared.FindNearestTriangleFacing(p, dir, maxDist, s1, t1, d1,
                                                                                      code1, sign)
                                                 : prepared.FindNearestTriangle(p, maxDist, s1, t1, d1, code1, sign);
                ASSERT_EQ(got, want) << c.name << " point " << i << " facing " << facing;
                if (!want)
                    continue;
                EXPECT_EQ(s1, s0) << c.name << " " << i;
                EXPECT_EQ(t1, t0) << c.name << " " << i;
                EXPECT_EQ(d1, d0) << c.name << " " << i;
                EXPECT_EQ(code1, code0) << c.name << " " << i;
            }
        }
        // A rebuild replaces the runs; the stale boxes must go with them.
        prepared.Build();
        EXPECT_EQ(prepared.GetMemoryBytes(), plain.GetMemoryBytes()) << c.name;
    }
}

}   // namespace

namespace {

TEST(CORVAMeshGridDisplay, DrawCellAddsTheTwelveEdgesToTheView)
{
    CObjTriMesh mesh = orvena::test::MakeCube(2.0f);
    mesh.ComputeBoundingBox();
    CORVAView view;
    CORVAMeshGrid grid(&mesh, 1.0f);
    grid.m_pView = &view;
    grid.DrawCell(0, 0, 0);
    ASSERT_EQ(view.GetMarkerLines().size(), 12u);
    float edges[12][6];
    grid.GetCellEdges(0, 0, 0, edges);
    for (int e = 0; e < 12; ++e) {
        EXPECT_EQ(view.GetMarkerLines()[e].lineWidth, 1.0f);
        EXPECT_EQ(view.GetMarkerLines()[e].colour, CORVAView::GetPaletteColor(7));
        EXPECT_EQ(view.GetMarkerLines()[e].ends[0], edges[e][0]);
        EXPECT_EQ(view.GetMarkerLines()[e].ends[5], edges[e][5]);
    }
}

}   // namespace

// The one-thread build (through the cell bits), the many-thread build (per
// thread hash tables) and BuildSerial give the same cells, chains, runs and
// search aids, so every query answers alike: checked on meshes with
// triangles outside the box, a vertex that is not finite, triangles spanning
// hundreds of cells, and a mesh below the size where the build goes parallel.
TEST(CORVAMeshGrid, BuildPathsGiveTheSameGridAndAnswers)
{
    struct Case {
        const char* name;
        CObjTriMesh mesh;
        float cellSize;
        int leastCubes = 100;
    };
    std::vector<Case> cases;
    {
        CObjTriMesh mesh = MakeBumpySphere(7);
        mesh.AppendMesh(MakeTriangleSoup(9, 200));
        mesh.ComputeBoundingBox();
        cases.push_back({"sphere and soup", std::move(mesh), 0.15f});
    }
    {
        // Appended after the box: outside it, in no cell. One corner not
        // finite: no cell either.
        CObjTriMesh mesh = MakeBumpySphere(8);
        const int base = mesh.GetNumPoints();
        const float extra[4][3] = {{20, 0, 5}, {21, 0, 5}, {20, 1, 5}, {std::nanf(""), 0, 0}};
        for (const auto& v : extra) {
            CORVAPt p;
            p.x = v[0];
            p.y = v[1];
            p.z = v[2];
            mesh.m_vPoints.push_back(p);
        }
        mesh.m_vTriangles.emplace_back(base, base + 1, base + 2);
        mesh.m_vTriangles.emplace_back(0, 1, base + 3);
        cases.push_back({"outside and not finite", std::move(mesh), 0.4f});
    }
    cases.push_back({"small soup", MakeTriangleSoup(4, 150), 0.3f});
    {
        // Two soups thousands of cells apart on every axis: too many cells
        // for one bit each, the build without cell bits.
        CObjTriMesh mesh = MakeTriangleSoup(4, 150);
        CObjTriMesh far = MakeTriangleSoup(5, 120);
        for (CORVAPt& p : far.m_vPoints) {
            p.x += 4000.0f;
            p.y += 4000.0f;
            p.z += 4000.0f;
        }
        mesh.AppendMesh(far);
        mesh.ComputeBoundingBox();
        cases.push_back({"far apart", std::move(mesh), 0.3f});
    }
    {
        // Large enough that the many-thread build sums the run starts in
        // blocks and grows its vectors on all threads.
        CObjTriMesh mesh = MakeSphere(200, 300, 4.0f);
        mesh.ComputeBoundingBox();
        cases.push_back({"large sphere", std::move(mesh), 0.04f, 65536});
    }

    auto layout = [](const CORVAMeshGrid& grid) {
        std::vector<int32_t> all;
        for (const auto& c : grid.GetCubes())
            all.insert(all.end(), {c.i, c.j, c.k, c.next, c.first, c.count});
        all.insert(all.end(), grid.GetTriangleIndices().begin(), grid.GetTriangleIndices().end());
        const int64_t cells = int64_t(grid.GetNumCells(0)) * grid.GetNumCells(1) * grid.GetNumCells(2);
        auto find = [&](int i, int j, int k) {
            const CORVAMeshGrid::CGridCube* cube = grid.FindCell(i, j, k);
            all.push_back(cube ? static_cast<int32_t>(cube - grid.GetCubes().data()) : -1);
        };
        if (cells <= 1000000) {
            for (int i = 0; i < grid.GetNumCells(0); ++i)
                for (int j = 0; j < grid.GetNumCells(1); ++j)
                    for (int k = 0; k < grid.GetNumCells(2); ++k)
                        find(i, j, k);
        } else {
            for (const auto& c : grid.GetCubes()) {
                find(c.i, c.j, c.k);
                find(c.i + 1, c.j, c.k);
            }
        }
        return all;
    };
    // Nearest triangles and first ray hits from scattered points.
    auto answers = [](const CORVAMeshGrid& grid) {
        std::vector<float> all;
        Random random{77};
        for (int q = 0; q < 300; ++q) {
            const float p[3] = {random(6.0f), random(6.0f), random(6.0f)};
            float s = 0, t = 0, d = 0;
            int code = 0;
            const CORVAMeshTri* tri = grid.FindNearestTriangle(p, 2.0f, s, t, d, code, false);
            all.insert(all.end(), {tri ? static_cast<float>(tri - grid.GetMesh()->m_vTriangles.data()) : -1.0f, s, t, d,
                                   static_cast<float>(code)});
            float dir[3];
            random.Unit(dir);
            int index = -1;
            float hit[3] = {0, 0, 0};
            const float dist = grid.IntersectRay(p, dir, index, hit, &code);
            all.insert(all.end(), {dist, static_cast<float>(index), hit[0], hit[1], hit[2]});
        }
        return all;
    };
    for (Case& c : cases) {
        std::vector<std::vector<int32_t>> layouts;
        std::vector<std::vector<float>> results;
        for (int threads : {1, 3, 16}) {
            orvena::objects::SetMeshLoopThreadOverride(threads);
            CORVAMeshGrid grid(&c.mesh, c.cellSize);
            layouts.push_back(layout(grid));
            results.push_back(answers(grid));
        }
        orvena::objects::SetMeshLoopThreadOverride(0);
        CORVAMeshGrid grid(&c.mesh, c.cellSize);
        grid.BuildSerial();
        layouts.push_back(layout(grid));
        results.push_back(answers(grid));
        ASSERT_GT(grid.GetNumCubes(), c.leastCubes) << c.name;
        for (size_t i = 1; i < layouts.size(); ++i) {
            EXPECT_EQ(layouts[i], layouts[0]) << c.name << " build " << i;
            // Bitwise: NaN-free answers, so == is exact.
            EXPECT_EQ(results[i], results[0]) << c.name << " build " << i;
        }
    }
}

// A grid filed only round a few centres answers as the whole grid wherever
// its contract says so: rays from a centre hit first within the reach,
// nearest searches that Covers answers for; rays hit farther give no
// triangle nearer than the reach. The same grid on one and many threads.
TEST(CORVAMeshGrid, RegionGridAnswersAsTheWholeGridNearItsCentres)
{
    struct Case {
        const char* name;
        CObjTriMesh mesh;
        float cellSize, reach;
    };
    std::vector<Case> cases;
    {
        CObjTriMesh mesh = MakeBumpySphere(11);
        mesh.AppendMesh(MakeTriangleSoup(12, 300));
        mesh.ComputeBoundingBox();
        cases.push_back({"sphere and soup, short reach", std::move(mesh), 0.3f, 0.8f});
    }
    {
        CObjTriMesh mesh = MakeBumpySphere(13);
        mesh.ComputeBoundingBox();
        cases.push_back({"sphere, long reach", std::move(mesh), 0.25f, 2.5f});
    }
    for (Case& c : cases) {
        // The centres: a ring round the sphere's equator (a border loop),
        // a little off the surface.
        std::vector<float> centres;
        for (int i = 0; i < 90; ++i) {
            const float a = 6.2831853f * static_cast<float>(i) / 90.0f;
            centres.insert(centres.end(), {4.3f * std::cos(a), 4.3f * std::sin(a), 0.2f * std::sin(3.0f * a)});
        }
        const CORVAMeshGrid whole(&c.mesh, c.cellSize);
        std::vector<std::vector<int32_t>> runs;
        for (int threads : {1, 16}) {
            orvena::objects::SetMeshLoopThreadOverride(threads);
            const CORVAMeshGrid region(&c.mesh, c.cellSize, centres, c.reach);
            orvena::objects::SetMeshLoopThreadOverride(0);
            ASSERT_LT(region.GetTriangleIndices().size(), whole.GetTriangleIndices().size()) << c.name;
            std::vector<int32_t> filed;
            for (const auto& cube : region.GetCubes())
                filed.insert(filed.end(), region.GetTriangleIndices().begin() + cube.first,
                             region.GetTriangleIndices().begin() + cube.first + cube.count);
            runs.push_back(filed);

            Random random{31};
            int near = 0, far = 0, covered = 0;
            for (size_t p = 0; p < centres.size(); p += 3) {
                const float* start = &centres[p];
                for (int r = 0; r < 8; ++r) {
                    float dir[3];
                    random.Unit(dir);
                    int wholeIndex = -1, regionIndex = -1;
                    float wholeHit[3] = {0, 0, 0}, regionHit[3] = {0, 0, 0};
                    const float wholeDistance = whole.IntersectRay(start, dir, wholeIndex, wholeHit, nullptr);
                    const float regionDistance = region.IntersectRay(start, dir, regionIndex, regionHit, nullptr);
                    if (wholeIndex >= 0 && wholeDistance <= c.reach) {
                        ++near;
                        EXPECT_EQ(regionIndex, wholeIndex) << c.name << " centre " << p / 3 << " ray " << r;
                        EXPECT_EQ(regionDistance, wholeDistance) << c.name << " centre " << p / 3 << " ray " << r;
                        EXPECT_EQ(std::vector<float>(regionHit, regionHit + 3),
                                  std::vector<float>(wholeHit, wholeHit + 3));
                    } else if (regionIndex >= 0) {
                        ++far;
                        EXPECT_GT(Dist(regionHit, start), c.reach) << c.name << " centre " << p / 3 << " ray " << r;
                    }
                }
                // Nearest searches round the centre, as far as the region
                // answers for them.
                for (int q = 0; q < 6; ++q) {
                    const float point[3] = {start[0] + random(c.reach), start[1] + random(c.reach),
                                            start[2] + random(c.reach)};
                    const float radius = 0.5f * c.cellSize + std::fabs(random(c.cellSize));
                    if (!region.Covers(point, radius))
                        continue;
                    ++covered;
                    float s[2] = {0, 0}, t[2] = {0, 0}, d[2] = {0, 0};
                    int code[2] = {0, 0};
                    const CORVAMeshTri* a = whole.FindNearestTriangle(point, radius, s[0], t[0], d[0], code[0], false);
                    const CORVAMeshTri* b = region.FindNearestTriangle(point, radius, s[1], t[1], d[1], code[1], false);
                    EXPECT_EQ(a, b) << c.name << " centre " << p / 3 << " search " << q;
                    if (a && b) {
                        EXPECT_EQ(s[0], s[1]);
                        EXPECT_EQ(t[0], t[1]);
                        EXPECT_EQ(d[0], d[1]);
                        EXPECT_EQ(code[0], code[1]);
                    }
                }
            }
            EXPECT_GT(near, 20) << c.name;
            EXPECT_GT(covered, 60) << c.name;
            // The sphere's poles lie far from every centre: the region does
            // not answer for them; the whole grid answers everywhere.
            const float pole[3] = {0.0f, 0.0f, 4.0f};
            EXPECT_FALSE(region.Covers(pole, c.cellSize)) << c.name;
            EXPECT_TRUE(whole.Covers(pole, c.cellSize)) << c.name;
            (void)far;
        }
        EXPECT_EQ(runs[1], runs[0]) << c.name;
    }
}
