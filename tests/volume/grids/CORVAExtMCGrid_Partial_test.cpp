// Difference, split and union: the part selection on meshes built to exact
// triangle and vertex counts, the partial volume behind a part, and the
// union of a tool against a reference volume checked node by node.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "core/CORVAMonitor.h"
#include "core/CORVAPt.h"
#include "objects/CORVAMeshTri.h"
#include "objects/CObjTriMesh.h"
#include "support/MonitorCapture.h"
#include "volume/VoxelShapes.h"
#include "volume/grids/CORVAExtMCGrid.h"

namespace {

using orvena::test::BoxSolid;
using orvena::test::CapsuleSolid;
using orvena::test::FillGridFromSolid;
using orvena::test::GridNodeState;
using orvena::test::ImplicitSolid;
using orvena::test::SphereSolid;

CORVAPt Point(double x, double y, double z, int32_t tag)
{
    CORVAPt p;
    p.x = static_cast<float>(x);
    p.y = static_cast<float>(y);
    p.z = static_cast<float>(z);
    p.tag = tag;
    return p;
}

// A closed zigzag band of n triangles on n vertices (n vertices round a
// circle, every other one raised by 1): triangle k joins vertices k, k + 1
// and k + 2 (mod n). Vertex tags 1000 + own index, to see them restored.
void AppendRing(CObjTriMesh& mesh, int n, double cx, double cz, double radius = 3.0)
{
    const auto base = static_cast<int32_t>(mesh.m_vPoints.size());
    for (int k = 0; k < n; ++k) {
        const double a = 2.0 * M_PI * k / n;
        mesh.m_vPoints.push_back(Point(cx + radius * std::cos(a), radius * std::sin(a), cz + (k % 2), 1000 + base + k));
    }
    for (int k = 0; k < n; ++k)
        mesh.m_vTriangles.emplace_back(base + k, base + (k + 1) % n, base + (k + 2) % n);
}

// An open zigzag strip of t triangles on t + 2 vertices.
void AppendStrip(CObjTriMesh& mesh, int t, double cz)
{
    const auto base = static_cast<int32_t>(mesh.m_vPoints.size());
    for (int k = 0; k < t + 2; ++k)
        mesh.m_vPoints.push_back(Point(0.5 * k, k % 2, cz, 1000 + base + k));
    for (int k = 0; k < t; ++k)
        mesh.m_vTriangles.emplace_back(base + k, base + k + 1, base + k + 2);
}

// A 5 x 5 grid of unit squares (50 triangles, 36 vertices) with one more
// triangle on a new vertex: 51 triangles on 37 vertices.
void AppendDenseSheet(CObjTriMesh& mesh, double cz)
{
    const auto base = static_cast<int32_t>(mesh.m_vPoints.size());
    for (int j = 0; j <= 5; ++j)
        for (int i = 0; i <= 5; ++i)
            mesh.m_vPoints.push_back(Point(i, j, cz, 1000 + base + j * 6 + i));
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i) {
            const int32_t a = base + j * 6 + i;
            mesh.m_vTriangles.emplace_back(a, a + 1, a + 7);
            mesh.m_vTriangles.emplace_back(a, a + 7, a + 6);
        }
    mesh.m_vPoints.push_back(Point(6, 0, cz, 1000 + base + 36));
    mesh.m_vTriangles.emplace_back(base + 5, base + 36, base + 11);
}

enum class Shape { Ring, Strip, DenseSheet };

struct PieceSpec {
    Shape shape;
    int size;      // triangles (ring, strip)
    double x, z;   // placement
    double radius = 3.0;
};

struct SelectCase {
    std::string name;
    std::vector<PieceSpec> pieces;
    std::array<float, 3> direction;
    unsigned expectedCount;
    int expectedPiece;   // index into pieces, -1: nothing selected
};

class SplitAndSelectPartTest : public ::testing::TestWithParam<SelectCase> {};

TEST_P(SplitAndSelectPartTest, KeepsLargePartsAndPicksTheHighestAlongTheDirection)
{
    const SelectCase& c = GetParam();
    CObjTriMesh mesh;
    std::vector<std::pair<int32_t, int32_t>> pieceVertices;   // first vertex, count
    std::vector<int> pieceTriangles;
    for (const PieceSpec& piece : c.pieces) {
        const auto firstVertex = static_cast<int32_t>(mesh.m_vPoints.size());
        const int firstTriangle = mesh.GetNumTriangles();
        if (piece.shape == Shape::Ring)
            AppendRing(mesh, piece.size, piece.x, piece.z, piece.radius);
        else if (piece.shape == Shape::Strip)
            AppendStrip(mesh, piece.size, piece.z);
        else
            AppendDenseSheet(mesh, piece.z);
        pieceVertices.emplace_back(firstVertex, static_cast<int32_t>(mesh.m_vPoints.size()) - firstVertex);
        pieceTriangles.push_back(mesh.GetNumTriangles() - firstTriangle);
    }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    const std::vector<CORVAPt> before = mesh.m_vPoints;

    CORVAExtMCGrid grid;
    CObjTriMesh selected;
    const unsigned count = grid.SplitAndSelectPart(mesh, c.direction.data(), selected);
    EXPECT_EQ(count, c.expectedCount);

    // The mesh gets its own tags back; the work list keeps them.
    ASSERT_EQ(mesh.m_vPoints.size(), before.size());
    ASSERT_EQ(grid.workList.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(mesh.m_vPoints[i].tag, before[i].tag) << i;
        EXPECT_EQ(grid.workList[i], before[i].tag) << i;
    }

    if (c.expectedPiece < 0) {
        EXPECT_EQ(selected.GetNumTriangles(), 0);
        return;
    }
    const auto [first, vertices] = pieceVertices[static_cast<size_t>(c.expectedPiece)];
    EXPECT_EQ(selected.GetNumTriangles(), pieceTriangles[static_cast<size_t>(c.expectedPiece)]);
    ASSERT_EQ(selected.GetNumPoints(), vertices);
    // The selected part's tags name the mesh's vertices it copies.
    for (const CORVAPt& p : selected.m_vPoints) {
        ASSERT_GE(p.tag, first);
        ASSERT_LT(p.tag, first + vertices);
        const CORVAPt& source = mesh.m_vPoints[static_cast<size_t>(p.tag)];
        EXPECT_EQ(p.x, source.x);
        EXPECT_EQ(p.y, source.y);
        EXPECT_EQ(p.z, source.z);
    }
}

const std::array<float, 3> kUp{0.0f, 0.0f, 1.0f};
const std::array<float, 3> kDown{0.0f, 0.0f, -1.0f};

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitAndSelectPartTest,
    ::testing::Values(
        SelectCase{"OneRingOf51", {{Shape::Ring, 51, 0, 0}}, kUp, 1, 0},
        SelectCase{"RingOf50IsACrumb", {{Shape::Ring, 50, 0, 0}}, kUp, 0, -1},
        SelectCase{"RingOf51AndCrumbOf50", {{Shape::Ring, 51, 0, 0}, {Shape::Ring, 50, 10, 0}}, kUp, 2, 0},
        SelectCase{"CrumbFirstThenRingOf51", {{Shape::Ring, 50, 10, 9}, {Shape::Ring, 51, 0, 0}}, kUp, 2, 1},
        SelectCase{"StripOf50TrianglesOn52Vertices", {{Shape::Strip, 50, 0, 0}}, kUp, 0, -1},
        SelectCase{"StripOf51TrianglesOn53Vertices", {{Shape::Strip, 51, 0, 0}}, kUp, 1, 0},
        SelectCase{"SheetOf51TrianglesOn37Vertices", {{Shape::DenseSheet, 0, 0, 0}}, kUp, 0, -1},
        SelectCase{"AllCrumbs",
                   {{Shape::Ring, 50, 0, 0}, {Shape::Strip, 50, 0, 5}, {Shape::DenseSheet, 0, 0, 10}},
                   kUp,
                   0,
                   -1},
        SelectCase{"HigherOfTwoUp", {{Shape::Ring, 60, 0, 0}, {Shape::Ring, 55, 10, 4}}, kUp, 2, 1},
        SelectCase{"HigherOfTwoDown", {{Shape::Ring, 60, 0, 0}, {Shape::Ring, 55, 10, 4}}, kDown, 2, 0},
        SelectCase{"DirectionNeedNotBeUnit",
                   {{Shape::Ring, 60, 0, 0}, {Shape::Ring, 55, 10, 4}},
                   {0.0f, 0.0f, 3.5f},
                   2,
                   1},
        SelectCase{"TieKeepsTheEarlierPart", {{Shape::Ring, 60, 0, 2}, {Shape::Ring, 55, 10, 2}}, kUp, 2, 0},
        SelectCase{"LowestPointDecidesNotTheHighest",
                   // Along x the first ring reaches higher, the second starts higher.
                   {{Shape::Ring, 60, 0, 0, 3.0}, {Shape::Ring, 55, 0, 5, 1.0}},
                   {1.0f, 0.0f, 0.0f},
                   2,
                   1},
        SelectCase{"TwoLargeAndCrumbsCountsTheLarge",
                   {{Shape::Ring, 50, 0, 20}, {Shape::Ring, 60, 0, 0}, {Shape::Ring, 51, 10, 3}},
                   kUp,
                   2,
                   2}),
    [](const ::testing::TestParamInfo<SelectCase>& info) { return info.param.name; });

// ---- grids --------------------------------------------------------------------------------------

constexpr float kCell = 0.5f;

CORVAExtMCGrid GridOf(const ImplicitSolid& solid)
{
    CORVAExtMCGrid grid;
    FillGridFromSolid(grid, solid, kCell);
    return grid;
}

// The voxels with their values, the crossing points each edge refers to,
// the order chain and the box: what a caller of the grid can see.
void ExpectSameGrid(const CORVAExtMCGrid& a, const CORVAExtMCGrid& b)
{
    ASSERT_EQ(a.GetNumVoxels(), b.GetNumVoxels());
    EXPECT_EQ(a.minX, b.minX);
    EXPECT_EQ(a.minY, b.minY);
    EXPECT_EQ(a.minZ, b.minZ);
    EXPECT_EQ(a.countX, b.countX);
    EXPECT_EQ(a.countY, b.countY);
    EXPECT_EQ(a.countZ, b.countZ);
    EXPECT_EQ(a.headX, b.headX);
    EXPECT_EQ(a.headY, b.headY);
    EXPECT_EQ(a.headZ, b.headZ);
    ASSERT_EQ(a.edgePoints.size(), b.edgePoints.size());
    for (size_t p = 0; p < a.voxels.size(); ++p) {
        const CExtMCVoxel& u = a.voxels[p];
        const CExtMCVoxel& v = b.voxels[p];
        ASSERT_TRUE(u.x == v.x && u.y == v.y && u.z == v.z) << p;
        EXPECT_EQ(u.ex, v.ex) << p;
        EXPECT_EQ(u.ey, v.ey) << p;
        EXPECT_EQ(u.ez, v.ez) << p;
        EXPECT_EQ(u.orderNext, v.orderNext) << p;
        for (int k = 0; k < 3; ++k) {
            const int32_t pa = a.edgePoints[3 * p + static_cast<size_t>(k)];
            const int32_t pb = b.edgePoints[3 * p + static_cast<size_t>(k)];
            ASSERT_EQ(pa < 0, pb < 0) << p << " axis " << k;
            if (pa < 0)
                continue;
            const CORVAPt& qa = a.normalCloud.m_vPoints[static_cast<size_t>(pa)];
            const CORVAPt& qb = b.normalCloud.m_vPoints[static_cast<size_t>(pb)];
            EXPECT_TRUE(qa.x == qb.x && qa.y == qb.y && qa.z == qb.z && qa.nx == qb.nx && qa.ny == qb.ny &&
                        qa.nz == qb.nz)
                << p << " axis " << k;
        }
    }
}

// Node states over a box of cells, compared with an expected solid; nodes
// within `margin` of either solid's surface are left out (the grids place
// surfaces to a cell).
struct StateMismatch {
    int checked = 0;
    int wrong = 0;
    std::string first;
};

StateMismatch CompareStates(const CORVAExtMCGrid& grid, const std::function<double(const std::array<double, 3>&)>& f,
                            std::array<int32_t, 3> lo, std::array<int32_t, 3> hi, double margin)
{
    StateMismatch m;
    for (int32_t i = lo[0]; i <= hi[0]; ++i)
        for (int32_t j = lo[1]; j <= hi[1]; ++j)
            for (int32_t k = lo[2]; k <= hi[2]; ++k) {
                const double value = f({i * kCell, j * kCell, k * kCell});
                if (std::fabs(value) < margin)
                    continue;
                ++m.checked;
                const int expected = value > 0.0 ? 1 : -1;
                if (GridNodeState(grid, i, j, k) != expected) {
                    if (m.wrong++ == 0)
                        m.first = std::to_string(i) + "," + std::to_string(j) + "," + std::to_string(k);
                }
            }
    return m;
}

TEST(DifferenceSplitUnionTest, EmptyReferenceIsAPlainUnion)
{
    const CORVAExtMCGrid volume = GridOf(SphereSolid({0, 0, 0}, 3.0));
    const CORVAExtMCGrid tool = GridOf(CapsuleSolid({2, 0, -1}, {2, 0, 4}, 1.2));
    const CORVAExtMCGrid reference;
    const float up[3] = {0, 0, 1};

    CORVAExtMCGrid expected(volume);
    ASSERT_EQ(expected.UniteGrid(0, 0, 0, tool), 0);
    CORVAExtMCGrid result(volume);
    EXPECT_EQ(result.DifferenceSplitUnion(0, 0, 0, reference, tool, up), 0);
    ExpectSameGrid(result, expected);
}

// A box slab as the reference (and the volume, as the Boolean on grids
// passes it) with tools through it.
struct UnionCase {
    std::string name;
    ImplicitSolid tool;
    std::array<float, 3> direction;
    // Expected volume afterwards: the slab united with this (null: the slab).
    std::function<double(const std::array<double, 3>&)> added;
    bool unchanged;
    // One piece: the whole tool is united, exactly as a plain union.
    bool wholeTool;
    // The split's count as logged.
    std::string splitLine;
};

class DifferenceSplitUnionCaseTest : public ::testing::TestWithParam<UnionCase> {};

// Off the grid planes, so that no face runs through nodes.
const ImplicitSolid kSlab = BoxSolid({0.13, 0.07, 0.11}, {4, 4, 1.02});

TEST_P(DifferenceSplitUnionCaseTest, AddsOnlyTheSelectedPiece)
{
    const UnionCase& c = GetParam();
    const CORVAExtMCGrid reference = GridOf(kSlab);
    const CORVAExtMCGrid tool = GridOf(c.tool);
    CORVAExtMCGrid volume(reference);

    orvena::test::MonitorCapture log;
    EXPECT_EQ(volume.DifferenceSplitUnion(0, 0, 0, reference, tool, c.direction.data()), 0);
    EXPECT_TRUE(log.Contains(c.splitLine)) << log.Text();
    if (c.unchanged) {
        ExpectSameGrid(volume, reference);
        return;
    }
    if (c.wholeTool) {
        CORVAExtMCGrid plain(reference);
        plain.UniteGrid(0, 0, 0, tool);
        ExpectSameGrid(volume, plain);
    }
    const auto slab = kSlab.f;
    const auto added = c.added;
    const auto expected = [&](const std::array<double, 3>& p) { return std::min(slab(p), added(p)); };
    const StateMismatch m = CompareStates(volume, expected, {volume.minX, volume.minY, volume.minZ},
                                          {volume.minX + volume.countX - 1, volume.minY + volume.countY - 1,
                                           volume.minZ + volume.countZ - 1},
                                          1.5 * kCell);
    EXPECT_GT(m.checked, 1000);
    EXPECT_EQ(m.wrong, 0) << "first at " << m.first;
}

// The part of a capsule above (or below) the slab, as a solid.
std::function<double(const std::array<double, 3>&)> CapAbove(const ImplicitSolid& capsule, double z)
{
    return [f = capsule.f, z](const std::array<double, 3>& p) { return std::max(f(p), z - p[2]); };
}

std::function<double(const std::array<double, 3>&)> CapBelow(const ImplicitSolid& capsule, double z)
{
    return [f = capsule.f, z](const std::array<double, 3>& p) { return std::max(f(p), p[2] - z); };
}

const ImplicitSolid kThrough = CapsuleSolid({0.3, 0.2, -4}, {0.3, 0.2, 4}, 1.6);
// Pokes out below the slab by 0.19 (a crumb of a few triangles) and above by
// several cells.
const ImplicitSolid kShallowBelow = CapsuleSolid({0.3, 0.2, -0.1}, {0.3, 0.2, 4}, 1.0);
const ImplicitSolid kInside = SphereSolid({0.2, 0.1, 0.0}, 0.55);
const ImplicitSolid kOneSide = SphereSolid({1.1, 0.3, 1.8}, 1.7);

INSTANTIATE_TEST_SUITE_P(
    Cases, DifferenceSplitUnionCaseTest,
    ::testing::Values(
        UnionCase{"ToolInsideAddsNothing", kInside, {0, 0, 1}, nullptr, true, false, "Split into 0 parts"},
        UnionCase{"OnePieceUnitesTheWholeTool", kOneSide, {0, 0, 1}, kOneSide.f, false, true, "Split into 1 parts"},
        UnionCase{"TwoPiecesUpAddsTheTopCap",
                  kThrough,
                  {0, 0, 1},
                  CapAbove(kThrough, 1.13),
                  false,
                  false,
                  "Split into 2 parts"},
        UnionCase{"TwoPiecesDownAddsTheBottomCap",
                  kThrough,
                  {0, 0, -1},
                  CapBelow(kThrough, -0.91),
                  false,
                  false,
                  "Split into 2 parts"},
        // The crumb is counted by the split, so only the large piece's partial volume is united.
        UnionCase{"CrumbBelowIsLeftOut",
                  kShallowBelow,
                  {0, 0, -1},
                  CapAbove(kShallowBelow, 1.13),
                  false,
                  false,
                  "Split into 2 parts"}),
    [](const ::testing::TestParamInfo<UnionCase>& info) { return info.param.name; });

// The crumb under the slab holds nodes inside the tool: a plain union would
// take them in, the selected piece leaves them outside.
TEST(DifferenceSplitUnionTest, CrumbNodesStayOutside)
{
    const CORVAExtMCGrid reference = GridOf(kSlab);
    const CORVAExtMCGrid tool = GridOf(kShallowBelow);
    CORVAExtMCGrid volume(reference);
    CORVAExtMCGrid plain(reference);
    plain.UniteGrid(0, 0, 0, tool);
    const float down[3] = {0, 0, -1};
    ASSERT_EQ(volume.DifferenceSplitUnion(0, 0, 0, reference, tool, down), 0);
    int crumbNodes = 0;
    for (int32_t i = -4; i <= 4; ++i)
        for (int32_t j = -4; j <= 4; ++j)
            for (int32_t k = -4; k <= -1; ++k) {
                const std::array<double, 3> p{i * kCell, j * kCell, k * kCell};
                if (kShallowBelow.f(p) >= 0.0 || kSlab.f(p) <= 0.0)
                    continue;
                ++crumbNodes;
                EXPECT_EQ(GridNodeState(plain, i, j, k), -1) << i << "," << j << "," << k;
                EXPECT_EQ(GridNodeState(volume, i, j, k), 1) << i << "," << j << "," << k;
            }
    EXPECT_GT(crumbNodes, 0);
}

TEST(DifferenceSplitUnionTest, LogsItsStepsForTwoPieces)
{
    const CORVAExtMCGrid reference = GridOf(kSlab);
    const CORVAExtMCGrid tool = GridOf(kThrough);
    CORVAExtMCGrid volume(reference);
    const float up[3] = {0, 0, 1};
    orvena::test::MonitorCapture log;
    ASSERT_EQ(volume.DifferenceSplitUnion(0, 0, 0, reference, tool, up), 0);
    for (const char* label : {"Difference T-V: ", "Meshing T-V: ", "Split into 2 parts: ", "Partial volume: ",
                              "Union total preprocessing: "})
        EXPECT_TRUE(log.Contains(label)) << label << "\n" << log.Text();
    // The sub-steps' own lines stay out of the log.
    EXPECT_FALSE(log.Contains("Changed: ")) << log.Text();
}

TEST(DifferenceSplitUnionTest, FailedMeshingOfTheDifferenceLeavesTheVolume)
{
    const CORVAExtMCGrid reference = GridOf(kSlab);
    const CORVAExtMCGrid tool = GridOf(kThrough);
    CORVAExtMCGrid volume(reference);
    const float up[3] = {0, 0, 1};
    CORVAExtMCGrid::SetMesherForTests([](CORVAExtMCGrid&, CObjTriMesh&, bool) { return -1; });
    const int result = volume.DifferenceSplitUnion(0, 0, 0, reference, tool, up);
    CORVAExtMCGrid::SetMesherForTests({});
    EXPECT_EQ(result, -1);
    ExpectSameGrid(volume, reference);
}

TEST(BuildPartialVolumeTest, HoldsTheCrossedEdgesOfThePartInOrder)
{
    const CORVAExtMCGrid reference = GridOf(kSlab);
    CORVAExtMCGrid difference = GridOf(kThrough);
    difference.SubtractGrid(0, 0, 0, reference);
    CObjTriMesh mesh;
    ASSERT_EQ(difference.MeshDualMarchingCubes(mesh, false), 0);
    CORVAExtMCGrid selector;
    CObjTriMesh part;
    const float up[3] = {0, 0, 1};
    ASSERT_EQ(selector.SplitAndSelectPart(mesh, up, part), 2u);

    CORVAExtMCGrid partial;
    partial.BuildPartialVolume(difference, mesh, part);
    EXPECT_EQ(partial.cellSize, difference.cellSize);
    EXPECT_EQ(partial.minX, difference.minX);
    EXPECT_EQ(partial.countZ, difference.countZ);
    ASSERT_GT(partial.GetNumVoxels(), 0);
    ASSERT_EQ(partial.edgePoints.size(), 3 * partial.voxels.size());

    // Every voxel is one of the difference's, on the top cap's side, and
    // every recorded crossing is the difference's crossing on that edge.
    for (size_t p = 0; p < partial.voxels.size(); ++p) {
        const CExtMCVoxel& v = partial.voxels[p];
        const CExtMCVoxel* d = difference.FindVoxel(v.x, v.y, v.z);
        ASSERT_NE(d, nullptr);
        EXPECT_GT(v.z * kCell, 0.5);
        for (int a = 0; a < 3; ++a) {
            const int32_t point = partial.edgePoints[3 * p + static_cast<size_t>(a)];
            if (point < 0)
                continue;
            const CORVAPt& q = partial.normalCloud.m_vPoints[static_cast<size_t>(point)];
            EXPECT_EQ(q.tag, static_cast<int32_t>(3 * p) + a);
            const int32_t dp =
                difference.edgePoints[3 * static_cast<size_t>(d - difference.voxels.data()) + static_cast<size_t>(a)];
            ASSERT_GE(dp, 0);
            const CORVAPt& r = difference.normalCloud.m_vPoints[static_cast<size_t>(dp)];
            EXPECT_TRUE(q.x == r.x && q.y == r.y && q.z == r.z);
            const float value = a == 0 ? v.ex : (a == 1 ? v.ey : v.ez);
            const float dValue = a == 0 ? d->ex : (a == 1 ? d->ey : d->ez);
            EXPECT_EQ(value, dValue);
        }
        // One side per voxel.
        EXPECT_EQ(v.ex > 0, v.ey > 0);
        EXPECT_EQ(v.ex > 0, v.ez > 0);
    }

    // The order chain visits every voxel once, ascending, from the head.
    const CExtMCVoxel* v = partial.FindVoxel(partial.headX, partial.headY, partial.headZ);
    ASSERT_NE(v, nullptr);
    int visited = 1;
    while (v->orderNext >= 0) {
        const CExtMCVoxel* next = partial.GetVoxel(v->orderNext);
        ASSERT_NE(next, nullptr);
        EXPECT_LT(std::make_tuple(v->x, v->y, v->z), std::make_tuple(next->x, next->y, next->z));
        v = next;
        ++visited;
        ASSERT_LE(visited, partial.GetNumVoxels());
    }
    EXPECT_EQ(visited, partial.GetNumVoxels());
}

}   // namespace
