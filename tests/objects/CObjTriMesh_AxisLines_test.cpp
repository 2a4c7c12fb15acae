// IntersectAxisLines against IntersectLine, line by line: the same points in
// the same order, bit for bit, on lines through vertices, along edges, in
// the planes of faces, on the grid's cell boundaries and just outside the
// mesh, on one thread and on several.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;

struct AxisLineCase {
    const char* name;
    CObjTriMesh (*make)();
    float gridCell;
    // Across coordinates of the lines, the same list on both axes across.
    std::vector<float> across;
    float along;   // the lines' start along their axis
};

// The across coordinates plus the grid's cell boundaries on either axis
// across (where the line walk runs between two columns of cells).
std::vector<float> WithCellBoundaries(const CORVAMeshGrid& grid, const std::vector<float>& across, int axis)
{
    std::vector<float> out = across;
    const float* bounds = grid.GetBounds();
    for (int k = 0; k <= grid.GetNumCells(axis); ++k)
        out.push_back(bounds[2 * axis] + static_cast<float>(k) * grid.GetCellSize());
    return out;
}

void ExpectSamePoint(const CORVAPt& want, const CORVAPt& got, const std::string& where)
{
    const auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
    EXPECT_EQ(bits(want.x), bits(got.x)) << where;
    EXPECT_EQ(bits(want.y), bits(got.y)) << where;
    EXPECT_EQ(bits(want.z), bits(got.z)) << where;
    EXPECT_EQ(bits(want.nx), bits(got.nx)) << where;
    EXPECT_EQ(bits(want.ny), bits(got.ny)) << where;
    EXPECT_EQ(bits(want.nz), bits(got.nz)) << where;
    EXPECT_EQ(want.tag, got.tag) << where;
}

CObjTriMesh Cube() { return MakeCube(2.0f); }
CObjTriMesh FlatGrid() { return MakeGrid(4, 3); }
CObjTriMesh Sphere() { return MakeSphere(12, 16, 1.0f); }
CObjTriMesh Icosphere() { return MakeIcosphere(3, 1.0f, 0.25f, -0.125f, 0.5f); }
CObjTriMesh NoisySphere() { return MakeNoisySphere(40, 60, 1.5f, 0.02f, 7u); }

std::vector<float> Lattice(float lo, float hi, int steps)
{
    std::vector<float> out;
    for (int k = 0; k <= steps; ++k)
        out.push_back(lo + (hi - lo) * static_cast<float>(k) / static_cast<float>(steps));
    return out;
}

TEST(CObjTriMeshAxisLines, GiveEveryLineTheCrossingsOfItsOwnLineQuery)
{
    const AxisLineCase cases[] = {
        // Faces in the lines' planes, lines along the edges and through the
        // corners and the faces' diagonals, lines just inside and outside.
        {"cube",
         Cube,
         1.0f,
         {-1.0f, -1e-4f, 0.0f, 1e-7f, 0.5f, 0.7f, 1.0f, 1.5f, 2.0f - 1e-7f, 2.0f, 2.0f + 1e-4f, 3.0f},
         -4.0f},
        // Lines in the plane of every triangle (along x and y at z = 0), and
        // across it through its vertices and edges.
        {"flat grid", FlatGrid, 0.75f, {-0.5f, 0.0f, 0.5f, 1.0f, 1.25f, 2.0f, 3.0f, 4.0f}, 0.0f},
        // Poles and ring vertices on the axes.
        {"sphere", Sphere, 0.3f, Lattice(-1.1f, 1.1f, 22), -2.0f},
        {"icosphere", Icosphere, 0.2f, Lattice(-1.0f, 1.5f, 40), 0.0f},
        {"noisy sphere", NoisySphere, 0.15f, Lattice(-1.6f, 1.6f, 64), -3.0f},
    };
    for (const AxisLineCase& c : cases) {
        CObjTriMesh mesh = c.make();
        mesh.ComputeBoundingBox();
        const CORVAMeshGrid* grid = mesh.GetMeshGrid(c.gridCell);
        ASSERT_NE(grid, nullptr) << c.name;
        int64_t total = 0;
        for (int axis = 0; axis < 3; ++axis) {
            const int a = (axis + 1) % 3, b = (axis + 2) % 3;
            const std::vector<float> acrossA = WithCellBoundaries(*grid, c.across, a);
            const std::vector<float> acrossB = WithCellBoundaries(*grid, c.across, b);
            std::vector<float> starts;
            for (const float u : acrossA)
                for (const float v : acrossB) {
                    float s[3];
                    s[axis] = c.along;
                    s[a] = u;
                    s[b] = v;
                    starts.insert(starts.end(), s, s + 3);
                }
            const auto lines = static_cast<int64_t>(starts.size() / 3);
            float D[3] = {0.0f, 0.0f, 0.0f};
            D[axis] = 1.0f;
            for (const int threads : {1, 4}) {
                std::vector<CORVAPt> points;
                std::vector<int64_t> first;
                mesh.IntersectAxisLines(axis, starts.data(), lines, threads, points, first);
                ASSERT_EQ(first.size(), static_cast<size_t>(lines) + 1) << c.name;
                int64_t crossings = 0;
                for (int64_t k = 0; k < lines; ++k) {
                    CObjPtCloud line;
                    mesh.IntersectLine(&starts[3 * static_cast<size_t>(k)], D, line);
                    const std::string where = std::string(c.name) + ", axis " + std::to_string(axis) + ", line " +
                                              std::to_string(k) + ", " + std::to_string(threads) + " threads";
                    ASSERT_EQ(first[static_cast<size_t>(k) + 1] - first[static_cast<size_t>(k)],
                              static_cast<int64_t>(line.m_vPoints.size()))
                        << where;
                    for (size_t i = 0; i < line.m_vPoints.size(); ++i)
                        ExpectSamePoint(line.m_vPoints[i],
                                        points[static_cast<size_t>(first[static_cast<size_t>(k)]) + i], where);
                    crossings += static_cast<int64_t>(line.m_vPoints.size());
                }
                EXPECT_EQ(first.back(), crossings) << c.name;
                total += crossings;
            }
        }
        EXPECT_GT(total, 0) << c.name;
    }
}

// Lines that miss the grid's box, and no lines at all.
TEST(CObjTriMeshAxisLines, LinesOutsideTheMeshAndNoLinesGiveNoCrossings)
{
    CObjTriMesh cube = MakeCube(1.0f);
    cube.ComputeBoundingBox();
    cube.GetMeshGrid(0.5f);
    const float starts[] = {5.0f, 5.0f, 0.0f, -3.0f, 0.5f, 0.0f, 0.5f, 0.5f, 0.0f};
    std::vector<CORVAPt> points;
    std::vector<int64_t> first;
    cube.IntersectAxisLines(2, starts, 3, 1, points, first);
    EXPECT_EQ(first, (std::vector<int64_t>{0, 0, 0, 2}));
    cube.IntersectAxisLines(2, starts, 0, 4, points, first);
    EXPECT_EQ(first, (std::vector<int64_t>{0}));
    EXPECT_TRUE(points.empty());
}

}   // namespace
