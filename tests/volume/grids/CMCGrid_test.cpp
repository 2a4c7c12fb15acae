/*
 * Checks the sparse node grid: how a box becomes node counts, how records are added and found by
 * node index, and how points are mapped to nodes and edges. Records hang in chains of hash
 * buckets, and the bulk setting is compared with adding one by one, before and after the hash
 * grows. The sphere test runs the whole path: node records are made and given values, each cube is
 * triangulated alone, and its vertices are joined through the edge fields of the owning nodes.
 * That path needs the corner records to exist before a vertex is shared.
 */
#include "volume/grids/CMCGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "objects/CObjTriMesh.h"
#include "objects/document/CORVAView.h"
#include "support/MeshShapes.h"
#include "volume/grids/CMarchingCubes33.h"

namespace {

TEST(CMCGrid, BoxGivesNodeCountsByCeilingWithTwoAtLeast)
{
    struct Row {
        float extent;
        int nodes;
    };
    // Zero or negative extents, exactly one cell, a little over one, ten cells.
    const Row rows[] = {{0.0f, 2}, {-3.0f, 2}, {0.5f, 2}, {0.5f * 1.01f, 3}, {5.0f, 11}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.extent);
        CMCGrid grid(CORVAPoint(1, 2, 3), CORVAPoint(1 + r.extent, 2 + 2 * r.extent, 3), 0.5f);
        EXPECT_EQ(grid.GetNodeCount(0), r.nodes);
        EXPECT_EQ(grid.GetNodeCount(2), 2);
    }
    CMCGrid grid(CORVAPoint(0, 0, 0), CORVAPoint(1, 1, 1), 0.5f);
    grid.FindOrAddCell(1, 1, 1);
    // Reset drops the records along with the old box. Node (1, 1, 1) also lies inside the new grid
    // of 4 x 2 x 2 nodes, so the null result below comes from the missing record and not from the
    // range check.
    grid.Reset(CORVAPoint(-1, -1, -1), CORVAPoint(2, 0, 0), 1.0f);
    EXPECT_EQ(grid.GetCellCount(), 0);
    EXPECT_EQ(grid.FindCell(1, 1, 1), nullptr);
    EXPECT_EQ(grid.GetNodeCount(0), 4);
    CORVAPoint p;
    // The position is plain origin plus index times cell size, with no range check: j = 2 and k =
    // 3 lie past the two nodes of those axes and still give -1 + 2 = 1 and -1 + 3 = 2.
    grid.GetNodePosition(1, 2, 3, p);
    EXPECT_FLOAT_EQ(p.x, 0.0f);
    EXPECT_FLOAT_EQ(p.y, 1.0f);
    EXPECT_FLOAT_EQ(p.z, 2.0f);
}

TEST(CMCGrid, RecordsAreAddedOnceAndFoundAcrossSharedBuckets)
{
    CMCGrid grid(CORVAPoint(0, 0, 0), 200, 200, 200, 1.0f);
    CMCGridCell* a = grid.FindOrAddCell(3, 4, 5);
    ASSERT_NE(a, nullptr);
    // A new record starts with no successor in its chain, no edge vertex (-1), value 0 and weight
    // -1. Code that reads a record before filling it relies on these.
    EXPECT_EQ(a->next, -1);
    EXPECT_EQ(a->value, 0.0f);
    EXPECT_EQ(a->xEdgeVertex, -1);
    EXPECT_EQ(a->weight, -1.0f);
    EXPECT_EQ(a->state, 0);
    a->value = 7.0f;
    EXPECT_EQ(grid.FindOrAddCell(3, 4, 5)->value, 7.0f);
    EXPECT_EQ(grid.GetCellCount(), 1);

    // 64 and 128 apart along each axis: one bucket, one chain.
    grid.FindOrAddCell(67, 4, 5)->value = 8.0f;
    // Node (131, 68, 5) is (3 + 128, 4 + 64, 5), so it falls into the bucket of (3, 4, 5). A
    // lookup must therefore compare all three indices along the chain.
    grid.FindOrAddCell(131, 68, 5)->value = 9.0f;
    grid.FindOrAddCell(3, 4, 69)->value = 10.0f;
    EXPECT_EQ(grid.GetCellCount(), 4);
    EXPECT_EQ(grid.FindCell(3, 4, 5)->value, 7.0f);
    EXPECT_EQ(grid.FindCell(67, 4, 5)->value, 8.0f);
    EXPECT_EQ(grid.FindCell(131, 68, 5)->value, 9.0f);
    EXPECT_EQ(grid.FindCell(3, 4, 69)->value, 10.0f);
    // This node shares the bucket but has no record, so the walk has to reach the end of the chain
    // and return null.
    EXPECT_EQ(grid.FindCell(131, 4, 5), nullptr);
    // The index of a record is its place in the order of adding, so the third one added has index
    // 2.
    EXPECT_EQ(grid.GetCellIndex(grid.FindCell(131, 68, 5)), 2);
    EXPECT_EQ(grid.GetCell(3)->k, 69);

    // Positions stay while the list grows past its reserved room.
    for (int i = 0; i < 150; ++i)
        for (int j = 0; j < 20; ++j)
            grid.FindOrAddCell(i, j, 7)->value = static_cast<float>(i * 100 + j);
    // The loop adds 150 x 20 = 3000 new records; at k = 7 none of them meets the four earlier ones
    // at k = 5 and k = 69.
    EXPECT_EQ(grid.GetCellCount(), 4 + 3000);
    EXPECT_EQ(grid.FindCell(149, 19, 7)->value, 14919.0f);
    EXPECT_EQ(grid.FindCell(67, 4, 5)->value, 8.0f);

    EXPECT_EQ(grid.GetCell(-1), nullptr);
    EXPECT_EQ(grid.GetCell(grid.GetCellCount()), nullptr);
    // Valid indices run from 0 to count - 1, so 200 is already outside. Adding there returns null
    // just as finding does, and a caller must test for it.
    for (const auto& n : {std::array<int, 3>{-1, 0, 0}, {200, 0, 0}, {0, 200, 0}, {0, 0, -5}}) {
        EXPECT_EQ(grid.FindOrAddCell(n[0], n[1], n[2]), nullptr);
        EXPECT_EQ(grid.FindCell(n[0], n[1], n[2]), nullptr);
    }
}

TEST(CMCGrid, PointLookups)
{
    CMCGrid grid(CORVAPoint(0, 0, 0), CORVAPoint(4, 4, 4), 1.0f);   // 5 nodes per axis
    int32_t i, j, k, axis;
    // The grid has no records here, so the returned 0 means "inside" and is not the index of a
    // record. A point exactly on the last node, x = 4, still counts as inside.
    EXPECT_EQ(grid.GetCellIndexOfPoint(CORVAPoint(4, 1.5f, 0.2f), i, j, k), 0);
    EXPECT_EQ(i, 4);
    EXPECT_EQ(j, 1);
    EXPECT_EQ(grid.GetCellIndexOfPoint(CORVAPoint(5, 1, 1), i, j, k), -1);
    // The indices are written even when the result is -1, so a caller must look at the result
    // before using them.
    EXPECT_EQ(i, 5);
    EXPECT_EQ(grid.GetCellIndexOfPoint(CORVAPoint(-0.5f, 1, 1), i, j, k), -1);
    // -0.5 is rounded down to -1. Cutting off the fraction would give 0 and take the point for an
    // inside one.
    EXPECT_EQ(i, -1);

    struct Row {
        CORVAPoint p;
        int i, j, k, axis;
    };
    const Row rows[] = {
        {CORVAPoint(2, 3, 1), 2, 3, 1, 2},         // on a node: every deviation 0, z
        {CORVAPoint(2.4f, 3, 1), 2, 3, 1, 0},      // x edge from the node below
        {CORVAPoint(2.6f, 3, 1), 2, 3, 1, 0},      // rounded up to 3, then back to the smaller end
        {CORVAPoint(1, 1.7f, 1.1f), 1, 1, 1, 1},   // y deviation largest
        {CORVAPoint(1, 1.2f, 1.2f), 1, 1, 1, 2},   // a tie goes to z
        {CORVAPoint(1, 1, 6.0f), 1, 1, 5, 2},      // beyond the last node: the count itself
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.p.x << " " << r.p.y << " " << r.p.z);
        // Unlike the lookup above, this one reports no failure for a point outside: z = 6 just
        // gives k = 5, one past the last node, so the caller has to check the range itself.
        grid.FindNearestEdge(r.p, i, j, k, axis);
        EXPECT_EQ(i, r.i);
        EXPECT_EQ(j, r.j);
        EXPECT_EQ(k, r.k);
        EXPECT_EQ(axis, r.axis);
    }
}

// Records set in one go are linked as adding them one by one links them:
// the same chains (next fields), found alike, and a record added afterwards
// joins the chain's end. Many records share each bucket (nodes 64 apart).
TEST(CMCGrid, SetCellsLinksTheChainsAsAddingOneByOne)
{
    const CORVAPoint origin(0, 0, 0);
    std::vector<CMCGridCell> cells;
    for (int n = 0; n < 5000; ++n) {
        CMCGridCell cell;
        // The formulas stay inside the 300 x 140 x 200 nodes: j is at most 69 + 64 = 133 and k at
        // most 4999 / 30 = 166. The added 64 on odd n spreads nodes over the same buckets.
        cell.i = (n * 37) % 300;
        cell.j = (n * 11) % 70 + 64 * (n % 2);
        cell.k = n / 30;
        cell.value = static_cast<float>(n);
        cell.state = n % 3;
        cells.push_back(cell);
    }
    CMCGrid oneByOne(origin, 300, 140, 200, 1.0f);
    std::vector<CMCGridCell> unique;
    for (const CMCGridCell& cell : cells) {
        const int32_t before = oneByOne.GetCellCount();
        CMCGridCell* added = oneByOne.FindOrAddCell(cell.i, cell.j, cell.k);
        ASSERT_NE(added, nullptr);
        // An unchanged count means the node already had a record. Such an entry is left out, so
        // the bulk setting gets each node once and in the order of adding.
        if (oneByOne.GetCellCount() == before)
            continue;
        added->value = cell.value;
        added->state = cell.state;
        // The copy is taken from the input and not from the grid's record, so its next field is
        // still the default and SetCells has to build every link itself.
        unique.push_back(cell);
    }
    ASSERT_GT(unique.size(), 4000u);
    for (const int threads : {1, 3, 16}) {
        CMCGrid grid(origin, 300, 140, 200, 1.0f);
        grid.FindOrAddCell(1, 1, 1);   // replaced, not kept
        // A copy is handed over because the list is needed again for the other thread counts and
        // for the last record below.
        grid.SetCells(std::vector<CMCGridCell>(unique), threads);
        ASSERT_EQ(grid.GetCellCount(), oneByOne.GetCellCount()) << threads;
        for (int32_t c = 0; c < grid.GetCellCount(); ++c) {
            const CMCGridCell* a = grid.GetCell(c);
            const CMCGridCell* b = oneByOne.GetCell(c);
            // Comparing the next fields and not just the values shows that the chains do not
            // depend on the number of threads.
            EXPECT_TRUE(a->i == b->i && a->j == b->j && a->k == b->k && a->next == b->next && a->value == b->value &&
                        a->state == b->state)
                << threads << " threads, record " << c;
            // Comparing the pointers proves that the lookup ends at this very record.
            EXPECT_EQ(grid.FindCell(a->i, a->j, a->k), a);
        }
        EXPECT_EQ(grid.FindCell(1, 1, 1), nullptr);
        const CMCGridCell& last = unique.back();
        // The last record is n = 4999 at node (163, 103, 166). 64 further along i is 227, still
        // inside the 300 nodes and in the same bucket, so the new record must join a chain that
        // the bulk setting built.
        CMCGridCell* added = grid.FindOrAddCell(last.i + 64, last.j, last.k);
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(grid.GetCellIndex(added), grid.GetCellCount() - 1);
        EXPECT_EQ(grid.FindCell(last.i, last.j, last.k)->value, last.value);
    }
}

// Past twice the 64^3 buckets the grid takes a larger hash: every record is
// still found at its place, none is added twice, and the chains that the
// bulk setting links are the ones adding one by one leaves.
TEST(CMCGrid, RecordsPastTheHashGrowthAreFoundOnceAndLinkedAlike)
{
    const CORVAPoint origin(0, 0, 0);
    constexpr int32_t n[3] = {100, 100, 55};   // 550000 nodes, beyond 2 x 262144
    CMCGrid oneByOne(origin, n[0], n[1], n[2], 1.0f);
    std::vector<CMCGridCell> cells;
    for (int32_t k = 0; k < n[2]; ++k)
        for (int32_t j = 0; j < n[1]; ++j)
            for (int32_t i = 0; i < n[0]; ++i) {
                CMCGridCell* added = oneByOne.FindOrAddCell(i, j, k);
                ASSERT_NE(added, nullptr);
                added->value = static_cast<float>(i + 1000 * j + 1000000 * k);
                // Copied at the moment of adding, before later records or the larger hash change
                // the links, so the next field in the copy need not be the final one.
                cells.push_back(*added);
            }
    ASSERT_EQ(oneByOne.GetCellCount(), n[0] * n[1] * n[2]);
    // Takes every 997th record as a sample. FindOrAddCell must return the existing one, which the
    // unchanged count after the loop confirms.
    for (int32_t c = 0; c < oneByOne.GetCellCount(); c += 997) {
        const CMCGridCell* cell = oneByOne.GetCell(c);
        EXPECT_EQ(oneByOne.FindCell(cell->i, cell->j, cell->k), cell);
        EXPECT_EQ(oneByOne.GetCellIndex(oneByOne.FindOrAddCell(cell->i, cell->j, cell->k)), c);
    }
    EXPECT_EQ(oneByOne.GetCellCount(), n[0] * n[1] * n[2]);
    EXPECT_EQ(oneByOne.FindCell(n[0], 0, 0), nullptr);

    for (const int threads : {1, 16}) {
        CMCGrid grid(origin, n[0], n[1], n[2], 1.0f);
        grid.SetCells(std::vector<CMCGridCell>(cells), threads);
        ASSERT_EQ(grid.GetCellCount(), oneByOne.GetCellCount());
        // Mismatches are counted, so a broken chain gives one message and not up to 550000.
        int mismatches = 0;
        for (int32_t c = 0; c < grid.GetCellCount(); ++c) {
            const CMCGridCell* a = grid.GetCell(c);
            if (a->next != oneByOne.GetCell(c)->next || grid.FindCell(a->i, a->j, a->k) != a)
                ++mismatches;
        }
        EXPECT_EQ(mismatches, 0) << threads << " threads";
    }
}

TEST(CMCGrid, EdgeVerticesAreSharedThroughTheirOwnerNode)
{
    CMCGrid grid(CORVAPoint(0, 0, 0), 10, 10, 10, 1.0f);
    // The owner's record has to be there first, because ShareEdgeVertex never creates one.
    grid.FindOrAddCell(3, 2, 2);
    // Edge 1 of cube (2, 2, 2) and edge 3 of cube (3, 2, 2): the y edge of node (3, 2, 2).
    EXPECT_EQ(grid.ShareEdgeVertex(2, 2, 2, 1, 40), 40);
    // The caller offers 41 and gets 40 back: the first index stored for an edge wins, and a
    // different result tells the caller not to add its vertex.
    EXPECT_EQ(grid.ShareEdgeVertex(3, 2, 2, 3, 41), 40);
    EXPECT_EQ(grid.FindCell(3, 2, 2)->yEdgeVertex, 40);
    // Edge 10 of cube (2, 1, 2) is the z edge of node (3, 2, 2).
    EXPECT_EQ(grid.ShareEdgeVertex(2, 1, 2, 10, 42), 42);
    // Edge 8 starts at the same node as edge 3 but runs along z. Each axis has its own field, so
    // 42 comes back and not the 40 of the y edge.
    EXPECT_EQ(grid.ShareEdgeVertex(3, 2, 2, 8, 43), 42);
    // No owner record: a fresh index every time, nothing stored.
    EXPECT_EQ(grid.ShareEdgeVertex(5, 5, 5, 0, 44), 44);
    EXPECT_EQ(grid.ShareEdgeVertex(5, 5, 5, 0, 45), 45);
    EXPECT_EQ(grid.FindCell(5, 5, 5), nullptr);
    // A centre vertex (tag -1) is never shared.
    EXPECT_EQ(grid.ShareEdgeVertex(3, 2, 2, -1, 46), 46);
    EXPECT_EQ(grid.ShareEdgeVertex(3, 2, 2, 12, 47), 47);
}

// The users' pattern: node values on demand, each cube triangulated alone,
// its vertices joined through the grid. A sphere comes out closed and whole.
TEST(CMCGrid, CubesTriangulatedOneByOneJoinIntoAClosedSurface)
{
    const float radius = 2.3f;
    // 6 / 0.25 gives 24 cells and 25 nodes per axis. The sphere of radius 2.3 stays clear of the
    // box, so the border nodes are negative and the surface can close.
    CMCGrid grid(CORVAPoint(-3, -3, -3), CORVAPoint(3, 3, 3), 0.25f);
    CMarchingCubes33 mc;
    // TriangulateCube gets just the corner position, so the cube size must equal the cell size or
    // the cubes would not meet.
    mc.SetCubeSize(grid.GetCellSize());
    CObjTriMesh mesh;
    std::vector<CORVAPt> points;
    std::vector<CORVAMeshTri> triangles;
    const int n = grid.GetNodeCount(0);
    for (int k = 0; k + 1 < n; ++k)
        for (int j = 0; j + 1 < n; ++j)
            for (int i = 0; i + 1 < n; ++i) {
                float values[8];
                const int offset[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                          {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
                for (int c = 0; c < 8; ++c) {
                    // Making the records of all eight corners here also ensures that the owner of
                    // every cube edge exists when the vertices are shared below. Without it the
                    // vertices would be doubled and the surface would stay open.
                    CMCGridCell* cell = grid.FindOrAddCell(i + offset[c][0], j + offset[c][1], k + offset[c][2]);
                    CORVAPoint p;
                    grid.GetNodePosition(cell->i, cell->j, cell->k, p);
                    cell->value = radius - std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
                    values[c] = cell->value;
                }
                CORVAPoint corner;
                grid.GetNodePosition(i, j, k, corner);
                // Triangle indices count from the start of this cube's point list, so both lists
                // are emptied for each cube.
                points.clear();
                triangles.clear();
                mc.TriangulateCube(corner, values, points, triangles);
                std::vector<int32_t> index(points.size());
                for (size_t p = 0; p < points.size(); ++p) {
                    // The offered index is the place the vertex would take in the mesh. If it
                    // comes back, the vertex is new and is appended there; a smaller one belongs
                    // to a neighbour cube's vertex, and the point is dropped.
                    const int32_t count = mesh.GetNumPoints();
                    index[p] = grid.ShareEdgeVertex(i, j, k, points[p].tag, count);
                    if (index[p] == count)
                        mesh.m_vPoints.push_back(points[p]);
                }
                for (const CORVAMeshTri& t : triangles)
                    mesh.m_vTriangles.emplace_back(index[t.i0], index[t.i1], index[t.i2]);
            }
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(mesh);
    EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.closed && check.edgeManifold &&
                check.vertexManifold && check.oriented && check.unusedVertices == 0)
        << check.Describe();
    double volume = 0.0;
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        const CORVAPt &a = mesh.m_vPoints[t.i0], &b = mesh.m_vPoints[t.i1], &c = mesh.m_vPoints[t.i2];
        // Signed volume of the tetrahedron from the origin to the triangle. Over a closed mesh the
        // sum is the enclosed volume, negative when the triangles face inward, hence the minus
        // sign in the check.
        volume += (a.x * (b.y * c.z - b.z * c.y) + a.y * (b.z * c.x - b.x * c.z) + a.z * (b.x * c.y - b.y * c.x)) / 6.0;
    }
    // Triangles face the positive inside; the volume is within 2 % of the ball's.
    const double ball = 4.0 / 3.0 * M_PI * radius * radius * radius;
    EXPECT_NEAR(-volume, ball, 0.02 * ball);
}

TEST(CMCGrid, DrawCellAddsTheCubeEdgesAsMarkerLines)
{
    CORVAView view;
    CMCGrid grid(CORVAPoint(1, 1, 1), 4, 4, 4, 0.5f);
    grid.m_pView = &view;
    // The cube's low corner is 1 + 0.5 x (1, 0, 2) = (1.5, 1, 2) and its high corner (2, 1.5,
    // 2.5). The bounds below test this, and the length of 6 tests twelve edges of 0.5.
    grid.DrawCell(1, 0, 2);
    ASSERT_EQ(view.GetMarkerLines().size(), 12u);
    double length = 0.0;
    for (const auto& line : view.GetMarkerLines()) {
        EXPECT_EQ(line.lineWidth, 1.0f);
        EXPECT_EQ(line.colour, CORVAView::GetPaletteColor(7));
        const auto& e = line.ends;
        length +=
            std::sqrt((e[3] - e[0]) * (e[3] - e[0]) + (e[4] - e[1]) * (e[4] - e[1]) + (e[5] - e[2]) * (e[5] - e[2]));
        EXPECT_GE(e[0], 1.5f);
        EXPECT_LE(e[3], 2.0f);
        EXPECT_GE(e[2], 2.0f);
    }
    EXPECT_NEAR(length, 12 * 0.5, 1e-5);
    grid.m_pView = nullptr;
    // Without a view the call has to return quietly; getting past it is the whole check.
    grid.DrawCell(0, 0, 0);
}

}   // namespace
