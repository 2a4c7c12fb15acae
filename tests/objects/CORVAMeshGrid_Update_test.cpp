// The grid carried across an edit of its mesh against a grid built afresh.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;

// Every (cell, triangle) entry of the grid, in order.
std::vector<std::array<int32_t, 4>> EntriesOf(const CORVAMeshGrid& grid)
{
    std::vector<std::array<int32_t, 4>> out;
    const std::vector<int32_t>& runs = grid.GetTriangleIndices();
    for (const CORVAMeshGrid::CGridCube& cube : grid.GetCubes())
        for (int32_t e = cube.first; e < cube.first + cube.count; ++e)
            out.push_back({cube.i, cube.j, cube.k, runs[static_cast<size_t>(e)]});
    std::sort(out.begin(), out.end());
    return out;
}

struct EditCase {
    const char* name;
    float capDot;    // triangles whose centre's direction has a larger dot with (1, 1, 1) / sqrt(3) go (> 1: none)
    int inside;      // small triangles appended on a line through the empty inside
    bool intoHole;   // triangles appended where the cap was
};

// Removes the cap (the triangles behind the first removed one move down:
// all of them noted), appends the new triangles and updates the grid.
void Edit(CObjTriMesh& mesh, CORVAMeshGrid& grid, const EditCase& c)
{
    const float u = 1.0f / std::sqrt(3.0f);
    const size_t nT = mesh.m_vTriangles.size();
    std::vector<int32_t> newIndex(nT, -1), noted;
    std::vector<CORVAMeshTri> kept;
    for (size_t t = 0; t < nT; ++t) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[t];
        float centre[3];
        for (int a = 0; a < 3; ++a)
            centre[a] =
                ((&mesh.m_vPoints[tri.i0].x)[a] + (&mesh.m_vPoints[tri.i1].x)[a] + (&mesh.m_vPoints[tri.i2].x)[a]) /
                3.0f;
        const float length = std::sqrt(centre[0] * centre[0] + centre[1] * centre[1] + centre[2] * centre[2]);
        const bool removed = (centre[0] + centre[1] + centre[2]) * u > c.capDot * length;
        if (removed || kept.size() != t)
            noted.push_back(static_cast<int32_t>(t));
        if (!removed) {
            newIndex[t] = static_cast<int32_t>(kept.size());
            kept.push_back(tri);
        }
    }
    grid.NoteChangingTriangles(noted);
    mesh.m_vTriangles = kept;
    const size_t firstAppended = kept.size();
    auto append = [&mesh](float x, float y, float z, float size) {
        const int v = mesh.GetNumPoints();
        const float corners[3][3] = {{x, y, z}, {x + size, y, z}, {x, y + size, z + 0.5f * size}};
        for (const float* corner : corners) {
            CORVAPt p;
            p.x = corner[0];
            p.y = corner[1];
            p.z = corner[2];
            mesh.AddVertex(p);
        }
        mesh.m_vTriangles.emplace_back(v, v + 1, v + 2);
    };
    for (int k = 0; k < c.inside; ++k)
        append(-2.5f + 0.31f * k, -1.0f + 0.17f * k, 0.23f * k - 1.5f, 0.05f + 0.04f * (k % 3));
    if (c.intoHole)
        for (int k = 0; k < 6; ++k)
            append(2.1f + 0.1f * k, 2.2f - 0.05f * k, 2.0f + 0.07f * k, 0.3f);
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    ASSERT_TRUE(grid.UpdateAfterEdit(newIndex, firstAppended)) << c.name;
}

}   // namespace

// Cells that empty (a cap with whole blocks of cells), cells that appear in
// empty blocks of the inside and in blocks that hold cells, runs that only
// shrink or renumber: the cells, the occupancy tables and the answers are
// those of a grid built on the edited mesh.
TEST(CORVAMeshGridUpdate, EditedGridHasTheTablesAndAnswersOfAFreshBuild)
{
    const EditCase cases[] = {
        {"cap removed", 0.75f, 0, false},
        {"inside appended", 2.0f, 14, false},
        {"cap removed, inside and hole appended", 0.75f, 14, true},
        {"small cap removed, one inside", 0.97f, 1, false},
    };
    for (const EditCase& c : cases) {
        CObjTriMesh mesh = MakeNoisySphere(36, 50, 4.0f, 0.3f, 7u);
        CORVAMeshGrid grid(&mesh, 0.15f);
        const int cells[3] = {grid.GetNumCells(0), grid.GetNumCells(1), grid.GetNumCells(2)};
        const float low[3] = {grid.GetBounds()[0], grid.GetBounds()[2], grid.GetBounds()[4]};
        Edit(mesh, grid, c);
        // The layout stays, so the tables are mended rather than made again.
        for (int a = 0; a < 3; ++a) {
            ASSERT_EQ(grid.GetNumCells(a), cells[a]) << c.name;
            ASSERT_EQ(grid.GetBounds()[2 * a], low[a]) << c.name;
        }
        CORVAMeshGrid fresh(&mesh, 0.15f);
        EXPECT_EQ(EntriesOf(grid), EntriesOf(fresh)) << c.name;

        // Rays along the three axes and nearest triangles over the box,
        // through empty blocks and the changed ones.
        int differ = 0;
        for (int a = 0; a < 12; ++a)
            for (int b = 0; b < 12; ++b) {
                const float s = -4.6f + 9.2f * (a + 0.41f) / 12.0f, t = -4.6f + 9.2f * (b + 0.57f) / 12.0f;
                for (int axis = 0; axis < 3; ++axis) {
                    float start[3] = {s, t, s}, dir[3] = {0.0f, 0.0f, 0.0f};
                    start[axis] = -6.0f;
                    start[(axis + 1) % 3] = s;
                    start[(axis + 2) % 3] = t;
                    dir[axis] = 1.0f;
                    int t1 = -1, t2 = -1;
                    float p1[3] = {0, 0, 0}, p2[3] = {0, 0, 0};
                    grid.IntersectRay(start, dir, t1, p1, nullptr);
                    fresh.IntersectRay(start, dir, t2, p2, nullptr);
                    differ += t1 != t2 || p1[0] != p2[0] || p1[1] != p2[1] || p1[2] != p2[2] ? 1 : 0;
                }
                const float p[3] = {s, t, 0.37f * s - 0.21f * t};
                float s1, u1, d1, s2, u2, d2;
                int l1, l2;
                const CORVAMeshTri* n1 = grid.FindNearestTriangle(p, 8.0f, s1, u1, d1, l1, false);
                const CORVAMeshTri* n2 = fresh.FindNearestTriangle(p, 8.0f, s2, u2, d2, l2, false);
                differ += n1 == nullptr || n1 != n2 || d1 != d2 ? 1 : 0;
            }
        EXPECT_EQ(differ, 0) << c.name;
        EXPECT_TRUE(grid.OccupancyMatchesRebuild()) << c.name;
    }
}
