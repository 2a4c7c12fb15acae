#include "ct/meshing/CORVACTMeshing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "ct/meshing/CCTMeshBlock.h"
#include "objects/CObjTriMesh.h"
#include "support/CtFixtures.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"
#include "volume/grids/CMarchingCubes33.h"

namespace {

namespace fs = std::filesystem;
using orvena::test::CtVolumeSpec;

class CTMeshingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::path(::testing::TempDir()) /
                ("ctmesh_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::string name = m_dir.string();
        std::replace(name.begin(), name.end(), '/', '_');
        m_dir = fs::path(::testing::TempDir()) / fs::path(name).filename();
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    fs::path File(const std::string& name) const { return m_dir / name; }

    fs::path m_dir;
};

// The volume's first voxel, as the program places it.
std::array<float, 3> Origin(const CtVolumeSpec& spec)
{
    const auto p = orvena::test::CtVoxelPosition(spec, 0, 0, 0);
    return {float(p[0]), float(p[1]), float(p[2])};
}

// The refinement depth and one dark and one bright voxel for the local threshold.
void UseDepth(CORVACTMeshing& mesher, int depth)
{
    mesher.m_nSubvoxelDepth = depth;
    mesher.m_nDarkCount = mesher.m_nBrightCount = 1;
}

int Mesh(CORVACTMeshing& mesher, const fs::path& path, const CtVolumeSpec& spec, float threshold, CObjTriMesh& out)
{
    const auto o = Origin(spec);
    return mesher.MeshVolumeFile(path.string(), threshold, o[0], o[1], o[2], out);
}

// Index of every vertex of `a` in `b`: the vertex of b within tol, -1 when
// none is (a cell grid of b's vertices).
std::vector<int> MatchVertices(const CObjTriMesh& a, const CObjTriMesh& b, float tol)
{
    std::map<std::tuple<long, long, long>, std::vector<int>> cells;
    const auto cellOf = [&](const CORVAPt& p) {
        return std::make_tuple(long(std::floor(p.x / (4 * tol))), long(std::floor(p.y / (4 * tol))),
                               long(std::floor(p.z / (4 * tol))));
    };
    for (int i = 0; i < b.GetNumPoints(); ++i)
        cells[cellOf(b.m_vPoints[i])].push_back(i);
    std::vector<int> match(a.GetNumPoints(), -1);
    for (int i = 0; i < a.GetNumPoints(); ++i) {
        const CORVAPt& p = a.m_vPoints[i];
        const auto [cx, cy, cz] = cellOf(p);
        float best = tol * tol;
        for (long k = cz - 1; k <= cz + 1; ++k)
            for (long j = cy - 1; j <= cy + 1; ++j)
                for (long n = cx - 1; n <= cx + 1; ++n) {
                    auto it = cells.find({n, j, k});
                    if (it == cells.end())
                        continue;
                    for (int q : it->second) {
                        const CORVAPt& r = b.m_vPoints[q];
                        const float d2 = (r.x - p.x) * (r.x - p.x) + (r.y - p.y) * (r.y - p.y) +
                                         (r.z - p.z) * (r.z - p.z);
                        if (d2 <= best) {
                            best = d2;
                            match[i] = q;
                        }
                    }
                }
    }
    return match;
}

// The triangles as index triples of `b`'s vertices, each rotated to start at
// its smallest index (orientation kept), sorted.
std::vector<std::array<int, 3>> TrianglesIn(const CObjTriMesh& a, const std::vector<int>& match)
{
    std::vector<std::array<int, 3>> out;
    for (const CORVAMeshTri& t : a.m_vTriangles) {
        std::array<int, 3> c = {match[t.i0], match[t.i1], match[t.i2]};
        std::rotate(c.begin(), std::min_element(c.begin(), c.end()), c.end());
        out.push_back(c);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Same vertices (one to one, within tol) and the same triangles as sets.
::testing::AssertionResult SameMeshAsSets(const CObjTriMesh& a, const CObjTriMesh& b, float tol)
{
    if (a.GetNumPoints() != b.GetNumPoints() || a.GetNumTriangles() != b.GetNumTriangles())
        return ::testing::AssertionFailure()
               << a.GetNumPoints() << " points, " << a.GetNumTriangles() << " triangles against " << b.GetNumPoints()
               << ", " << b.GetNumTriangles();
    const std::vector<int> match = MatchVertices(a, b, tol);
    std::vector<int> sorted = match;
    std::sort(sorted.begin(), sorted.end());
    if (!sorted.empty() && sorted.front() < 0)
        return ::testing::AssertionFailure() << "a vertex has no counterpart";
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
        return ::testing::AssertionFailure() << "two vertices match one";
    std::vector<int> identity(b.GetNumPoints());
    for (int i = 0; i < b.GetNumPoints(); ++i)
        identity[i] = i;
    if (TrianglesIn(a, match) != TrianglesIn(b, identity))
        return ::testing::AssertionFailure() << "the triangles differ";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Identical(const CObjTriMesh& a, const CObjTriMesh& b)
{
    if (a.GetNumPoints() != b.GetNumPoints() || a.GetNumTriangles() != b.GetNumTriangles())
        return ::testing::AssertionFailure() << "sizes differ";
    for (int i = 0; i < a.GetNumPoints(); ++i) {
        const CORVAPt &p = a.m_vPoints[i], &q = b.m_vPoints[i];
        if (p.x != q.x || p.y != q.y || p.z != q.z)
            return ::testing::AssertionFailure() << "point " << i << " differs";
    }
    for (int i = 0; i < a.GetNumTriangles(); ++i) {
        const CORVAMeshTri &s = a.m_vTriangles[i], &t = b.m_vTriangles[i];
        if (s.i0 != t.i0 || s.i1 != t.i1 || s.i2 != t.i2)
            return ::testing::AssertionFailure() << "triangle " << i << " differs";
    }
    return ::testing::AssertionSuccess();
}

// A partial-volume sphere whose material brightens with z (0.55 at the
// bottom to 0.95 at the top) on a background of 0.15: a single global
// threshold would put the surface off the local edge.
bool WriteGradedSphere(const fs::path& path, const CtVolumeSpec& spec, double radiusMm)
{
    const std::vector<double> fraction = orvena::test::CtSphereValues(spec, radiusMm, 0.0, 1.0);
    return orvena::test::WriteRekVolume(path, spec, [&](int x, int y, int z) {
        const double inside = 0.55 + 0.4 * z / std::max(1, spec.slices - 1);
        return 0.15 + (inside - 0.15) * fraction[(size_t(z) * spec.height + y) * spec.width + x];
    });
}

// ---- block plan and local threshold -----------------------------------------------------

struct PlanCase {
    int slices, depth, blockCount;
    int expectedBlocks, perBlock;
};

TEST(CTMeshingPlan, RangesShareTheMarginAndCoverEverySliceOnce)
{
    const PlanCase cases[] = {
        {480, 0, 48, 48, 10}, {500, 0, 48, 48, 10}, {480, 2, 48, 48, 10}, {480, 3, 48, 1, 480}, {96, 1, 48, 1, 96},
        {144, 1, 48, 48, 3},  {96, 2, 48, 1, 96},   {47, 0, 48, 1, 47},   {2, 0, 48, 1, 2},     {480, 2, 1, 1, 480},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE("slices " + std::to_string(c.slices) + ", depth " + std::to_string(c.depth));
        CORVACTMeshing mesher;
        mesher.m_nSubvoxelDepth = c.depth;
        mesher.m_nBlockCount = c.blockCount;
        std::vector<CORVACTMeshing::SliceRange> read, mesh;
        ASSERT_EQ(mesher.PlanBlocks(16, c.slices, 100, read, mesh), c.expectedBlocks);
        ASSERT_EQ(read.size(), size_t(c.expectedBlocks));
        const int g = c.depth > 0 ? 2 * c.depth - 1 : 0;
        EXPECT_EQ(mesh.front().start, 0);
        EXPECT_EQ(mesh.back().end, c.slices);
        EXPECT_EQ(read.front().start, 0);
        EXPECT_EQ(read.back().end, c.slices);
        for (int i = 0; i + 1 < c.expectedBlocks; ++i) {
            EXPECT_EQ(mesh[i].end, (i + 1) * c.perBlock);
            // Neighbours share the plane mesh end - 1 and 2g + 1 read slices.
            EXPECT_EQ(mesh[i + 1].start, mesh[i].end - 1);
            EXPECT_EQ(read[i].end - read[i + 1].start, 2 * g + 1);
            EXPECT_EQ(read[i + 1].start, std::max(0, mesh[i + 1].start - g));
        }
    }
}

TEST(CTMeshingPlan, LocalThresholdIsTheMidRangeOfTheChosenMeans)
{
    struct Case {
        std::vector<uint16_t> values;
        int dark, bright;
        float expected;
    };
    const Case cases[] = {
        {{}, 1, 1, -1.0f},
        {{500, 100, 900, 300}, 1, 1, 500.0f},          // (100 + 900) / 2
        {{10, 20, 30, 40, 50, 60, 70}, 2, 3, 37.5f},   // (15 + 60) / 2
        {{10, 20, 30, 40, 50, 60, 70}, 9, 9, 40.0f},   // capped at (n - 1) / 2 = 3: (20 + 60) / 2
        {{10, 20, 30, 40, 50}, 0, 1, 25.0f},           // no dark values: (0 + 50) / 2
        {{40, 10, 30}, 1, 2, 25.0f},                   // smallest 10, mean of last 1 = 40
        {{7}, 3, 3, 0.0f},                             // (n - 1) / 2 = 0: both means 0
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> values = c.values;
        EXPECT_FLOAT_EQ(CORVACTMeshing::CCTMeshBlock::LocalThreshold(values, c.dark, c.bright), c.expected)
            << c.values.size() << " values, counts " << c.dark << ", " << c.bright;
    }
}

// Block points near the lower or upper plane take the nearest point of the
// mesh on that plane within 0.0015 x the slice distance; the others, and
// every point farther away, are appended.
TEST(CTMeshingMerge, BlockPointsWeldWithinTheSliceFraction)
{
    const float dz = 0.2f, c = CORVACTMeshing::WeldFactor * dz, upper = 3.0f;
    struct Case {
        float dx, dzOff;   // offset of the block's plane point from mesh point 0
        int partner;       // the mesh point it becomes, -1: appended
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0},      {0.5f * c, 0.0f, 0},  {0.0f, 0.9f * c, 0},  {0.0f, -0.9f * c, 0},
        {-0.7f * c, 0.0f, 3}, {1.5f * c, 0.0f, -1}, {0.0f, 1.2f * c, -1},
    };
    // The lower plane also at 0, where the search cells about it have
    // negative and positive numbers.
    for (const float lower : {1.0f, 0.0f})
        for (const Case& k : cases) {
            SCOPED_TRACE(std::to_string(lower) + ": " + std::to_string(k.dx / c) + " c, " +
                         std::to_string(k.dzOff / c) + " c");
            // The mesh: a triangle below the lower plane with two corners on it,
            // a point 1.2 c beside the first and one on the upper plane.
            CObjTriMesh total;
            const float mesh[][3] = {{0, 0, lower},
                                     {1, 0, lower},
                                     {0.5f, 0, lower - 0.5f},
                                     {-1.2f * c, 0, lower},
                                     {0, 0, upper}};
            for (const auto& p : mesh)
                total.m_vPoints.push_back(CORVAPt::At(p));
            total.m_vTriangles.emplace_back(0, 1, 2);
            // The block: a triangle above the lower plane on the same two corners,
            // the first moved by the case's offset.
            CObjTriMesh block;
            const float pts[][3] = {{k.dx, 0, lower + k.dzOff}, {1, 0, lower}, {0.5f, 0, lower + 0.5f}};
            for (const auto& p : pts)
                block.m_vPoints.push_back(CORVAPt::At(p));
            block.m_vTriangles.emplace_back(0, 2, 1);
            CORVACTMeshing mesher;
            mesher.MergeBlockMesh(total, block, lower, upper, dz);
            ASSERT_EQ(total.GetNumTriangles(), 2);
            const CORVAMeshTri& t = total.m_vTriangles[1];
            const bool appended = k.partner < 0;
            EXPECT_EQ(t.i0, appended ? 5 : k.partner);
            EXPECT_EQ(t.i1, appended ? 6 : 5);   // the interior point is appended
            EXPECT_EQ(t.i2, 1);                  // exactly on the plane
            EXPECT_EQ(total.GetNumPoints(), appended ? 7 : 6);
        }
}

// ---- the sphere ---------------------------------------------------------------------

struct SphereCase {
    int bytesPerValue;
    int depth;
};

class CTMeshingSphere : public CTMeshingTest, public ::testing::WithParamInterface<SphereCase> {};

TEST_P(CTMeshingSphere, IsClosedOutwardWithTheSphereVolume)
{
    const SphereCase c = GetParam();
    const CtVolumeSpec spec{64, 64, 96, c.bytesPerValue, 100.0f, 100.0f};
    const double radius = 2.0;
    const fs::path path = File("sphere.rek");
    ASSERT_TRUE(orvena::test::WriteRekSphere(path, spec, radius, 0.2, 0.8));

    CORVACTMeshing mesher;
    UseDepth(mesher, c.depth);
    CObjTriMesh mesh;
    ASSERT_EQ(Mesh(mesher, path, spec, 0.5f, mesh), 0);
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(mesh);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.vertexManifold && check.oriented && check.noDegenerate &&
                check.unusedVertices == 0)
        << check.Describe();
    const double expected = 4.0 / 3.0 * M_PI * radius * radius * radius;
    EXPECT_NEAR(orvena::test::SignedVolume(mesh), expected, 0.01 * expected);
    for (const CORVAPt& p : mesh.m_vPoints)
        ASSERT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), radius, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Depths, CTMeshingSphere,
                         ::testing::Values(SphereCase{2, 0}, SphereCase{1, 0}, SphereCase{2, 1}, SphereCase{1, 1}));

// With the material brightening along z the local threshold moves the
// surface onto the edge (the mid-range of each neighbourhood): the radius
// error of the plain threshold shrinks.
TEST_F(CTMeshingTest, LocalThresholdFollowsTheLocalEdge)
{
    const CtVolumeSpec spec{32, 32, 144, 2, 100.0f, 50.0f};
    const double radius = 1.4;
    const fs::path path = File("graded.rek");
    ASSERT_TRUE(WriteGradedSphere(path, spec, radius));
    auto rmsRadiusError = [&](int depth) {
        CORVACTMeshing mesher;
        UseDepth(mesher, depth);
        CObjTriMesh mesh;
        EXPECT_EQ(Mesh(mesher, path, spec, 0.4f, mesh), 0);
        EXPECT_TRUE(orvena::test::CheckMesh(mesh).closed);
        double sum = 0;
        for (const CORVAPt& p : mesh.m_vPoints) {
            const double e = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z) - radius;
            sum += e * e;
        }
        return std::sqrt(sum / std::max(1, mesh.GetNumPoints()));
    };
    const double plain = rmsRadiusError(0);
    const double refined = rmsRadiusError(2);
    EXPECT_GT(plain, 0.005);
    EXPECT_LT(refined, 0.5 * plain);
}

// ---- blocks, threads and plain marching cubes --------------------------------------------------

struct BlockCase {
    int depth;
    float tolerance;   // reduction
};

class CTMeshingBlocks : public CTMeshingTest, public ::testing::WithParamInterface<BlockCase> {};

// 48 blocks against one on the graded sphere: the margin gives every block
// the refined values of one pass, and the seams weld.
TEST_P(CTMeshingBlocks, FortyEightBlocksGiveTheMeshOfOne)
{
    const BlockCase c = GetParam();
    const CtVolumeSpec spec{32, 32, 336, 2, 100.0f, 10.0f};
    const fs::path path = File("graded.rek");
    ASSERT_TRUE(WriteGradedSphere(path, spec, 1.4));
    CObjTriMesh meshes[2];
    for (int k = 0; k < 2; ++k) {
        CORVACTMeshing mesher;
        UseDepth(mesher, c.depth);
        mesher.m_nBlockCount = k == 0 ? CORVACTMeshing::MaxBlocks : 1;
        std::vector<CORVACTMeshing::SliceRange> read, mesh;
        ASSERT_EQ(mesher.PlanBlocks(16, spec.slices, 0, read, mesh), k == 0 ? 48 : 1);
        ASSERT_EQ(Mesh(mesher, path, spec, 0.4f, meshes[k]), 0);
    }
    EXPECT_TRUE(orvena::test::CheckMesh(meshes[0]).closed) << orvena::test::CheckMesh(meshes[0]).Describe();
    EXPECT_TRUE(SameMeshAsSets(meshes[0], meshes[1], 2e-6f));
}

// 1 and 16 threads: the same points and triangles in the same order, also
// with the reduction of each block.
TEST_P(CTMeshingBlocks, OneAndSixteenThreadsGiveTheSameMesh)
{
    const BlockCase c = GetParam();
    const CtVolumeSpec spec{32, 32, 336, 2, 100.0f, 15.0f};
    const fs::path path = File("graded.rek");
    ASSERT_TRUE(WriteGradedSphere(path, spec, 1.4));
    CObjTriMesh meshes[2];
    for (int k = 0; k < 2; ++k) {
        CORVACTMeshing mesher;
        UseDepth(mesher, c.depth);
        mesher.m_fReductionTolerance = c.tolerance;
        mesher.m_nThreads = k == 0 ? 1 : 16;
        ASSERT_EQ(Mesh(mesher, path, spec, 0.4f, meshes[k]), 0);
    }
    ASSERT_GT(meshes[0].GetNumTriangles(), 1000);
    EXPECT_TRUE(orvena::test::CheckMesh(meshes[1]).closed) << orvena::test::CheckMesh(meshes[1]).Describe();
    EXPECT_TRUE(Identical(meshes[0], meshes[1]));
}

INSTANTIATE_TEST_SUITE_P(Cases, CTMeshingBlocks,
                         ::testing::Values(BlockCase{0, -1.0f}, BlockCase{2, -1.0f}, BlockCase{1, 0.02f}));

// Depth 0 is marching cubes of value / 255 - threshold over every cube of the
// file, a corner at the threshold counting as below: a noisy 8-bit field with
// many values equal to the threshold, 1 slice per block.
TEST_F(CTMeshingTest, DepthZeroIsPlainMarchingCubes)
{
    const CtVolumeSpec spec{14, 12, 60, 1, 200.0f, 150.0f};
    auto raw = [](int x, int y, int z) {
        const double f = 102 + 30 * std::sin(0.7 * x + 0.3 * z) * std::cos(0.5 * y - 0.2 * z) +
                         8 * std::sin(1.9 * x * y + z);
        return uint32_t(std::lround(std::clamp(f, 0.0, 255.0)));
    };
    const fs::path path = File("noise.rek");
    ASSERT_TRUE(orvena::test::WriteRekRaw(path, spec, raw));
    const float threshold = 0.4f;   // 102 of 255

    CORVACTMeshing mesher;
    CObjTriMesh mesh;
    ASSERT_EQ(Mesh(mesher, path, spec, threshold, mesh), 0);

    // The reference: every cube on its own, welded by position.
    const auto o = Origin(spec);
    const float px = spec.pixelSizeUm * 0.001f, dz = spec.sliceDistanceUm * 0.001f;
    CMarchingCubes33 cubes;
    cubes.SetCubeGeometry(px, px, dz, CORVAPoint(o[0], o[1], o[2]));
    const int corner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    CObjTriMesh soup;
    int equalCorners = 0;
    for (int z = 0; z + 1 < spec.slices; ++z)
        for (int y = 0; y + 1 < spec.height; ++y)
            for (int x = 0; x + 1 < spec.width; ++x) {
                float v[8];
                for (int k = 0; k < 8; ++k) {
                    const uint32_t r = raw(x + corner[k][0], y + corner[k][1], z + corner[k][2]);
                    equalCorners += r == 102;
                    v[k] = float(r) / 255.0f - threshold;
                    if (v[k] > 0 && v[k] < 0.003f)
                        v[k] = 0.003f;
                    else if (v[k] <= 0 && v[k] > -0.003f)
                        v[k] = -0.003f;
                }
                std::vector<CORVAPt> pts;
                std::vector<CORVAMeshTri> tris;
                cubes.TriangulateCubeAt(x, y, z, v, pts, tris);
                const int base = soup.GetNumPoints();
                soup.m_vPoints.insert(soup.m_vPoints.end(), pts.begin(), pts.end());
                for (const CORVAMeshTri& t : tris)
                    soup.m_vTriangles.emplace_back(base + t.i0, base + t.i1, base + t.i2);
            }
    ASSERT_GT(equalCorners, 100);
    // Weld the soup: copies of a vertex (within 1e-6 mm) become one.
    CObjTriMesh reference;
    std::vector<int> remap(soup.GetNumPoints());
    std::map<std::tuple<long, long, long>, std::vector<int>> cells;
    const float cell = 1e-5f;
    for (int i = 0; i < soup.GetNumPoints(); ++i) {
        const CORVAPt& p = soup.m_vPoints[i];
        const long cx = long(std::floor(p.x / cell)), cy = long(std::floor(p.y / cell)),
                   cz = long(std::floor(p.z / cell));
        int found = -1;
        for (long k = cz - 1; k <= cz + 1 && found < 0; ++k)
            for (long j = cy - 1; j <= cy + 1 && found < 0; ++j)
                for (long n = cx - 1; n <= cx + 1 && found < 0; ++n) {
                    auto it = cells.find({n, j, k});
                    if (it == cells.end())
                        continue;
                    for (int q : it->second) {
                        const CORVAPt& r = reference.m_vPoints[q];
                        if (std::fabs(r.x - p.x) < 1e-6f && std::fabs(r.y - p.y) < 1e-6f &&
                            std::fabs(r.z - p.z) < 1e-6f)
                            found = q;
                    }
                }
        if (found < 0) {
            found = reference.GetNumPoints();
            reference.m_vPoints.push_back(p);
            cells[{cx, cy, cz}].push_back(found);
        }
        remap[i] = found;
    }
    for (const CORVAMeshTri& t : soup.m_vTriangles)
        reference.m_vTriangles.emplace_back(remap[t.i0], remap[t.i1], remap[t.i2]);
    ASSERT_GT(reference.GetNumTriangles(), 500);
    EXPECT_TRUE(SameMeshAsSets(mesh, reference, 2e-6f));
}

// Into an empty mesh the blocks are welded together at once; onto a mesh
// that holds a point already they are welded one after another. Both give
// the same points (every value, tags too) and triangles, past the point
// that was there: on the graded sphere in 48 blocks, also with each block
// reduced, and on a noise field of one slice per block.
TEST_F(CTMeshingTest, TheBlocksWeldAsOneAfterAnother)
{
    struct Case {
        CtVolumeSpec spec;
        float tolerance;
    };
    const Case cases[] = {{{32, 32, 336, 2, 100.0f, 10.0f}, -1.0f},
                          {{32, 32, 336, 2, 100.0f, 10.0f}, 0.02f},
                          {{14, 12, 60, 1, 200.0f, 150.0f}, -1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec.slices);
        const fs::path path = File("volume.rek");
        if (c.spec.bytesPerValue == 2) {
            ASSERT_TRUE(WriteGradedSphere(path, c.spec, 1.4));
        } else {
            ASSERT_TRUE(orvena::test::WriteRekRaw(path, c.spec, [](int x, int y, int z) {
                const double f = 102 + 30 * std::sin(0.7 * x + 0.3 * z) * std::cos(0.5 * y - 0.2 * z);
                return uint32_t(std::lround(std::clamp(f, 0.0, 255.0)));
            }));
        }
        CObjTriMesh meshes[2];
        CORVAPt far;
        far.x = far.y = far.z = -1000.0f;
        meshes[1].m_vPoints.push_back(far);
        for (CObjTriMesh& mesh : meshes) {
            CORVACTMeshing mesher;
            mesher.m_fReductionTolerance = c.tolerance;
            ASSERT_EQ(Mesh(mesher, path, c.spec, 0.4f, mesh), 0);
        }
        const CObjTriMesh &together = meshes[0], &serial = meshes[1];
        ASSERT_GT(together.GetNumTriangles(), 500);
        ASSERT_EQ(together.GetNumPoints() + 1, serial.GetNumPoints());
        ASSERT_EQ(together.GetNumTriangles(), serial.GetNumTriangles());
        int untagged = 0;
        for (int i = 0; i < together.GetNumPoints(); ++i) {
            const CORVAPt &p = together.m_vPoints[i], &q = serial.m_vPoints[i + 1];
            ASSERT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z && p.nx == q.nx && p.ny == q.ny && p.nz == q.nz &&
                        p.colour == q.colour)
                << "point " << i;
            ASSERT_EQ(p.tag, q.tag < 0 ? q.tag : q.tag - 1) << "point " << i;
            untagged += p.tag < 0;
        }
        EXPECT_GT(untagged, 0);
        for (int i = 0; i < together.GetNumTriangles(); ++i) {
            const CORVAMeshTri &s = together.m_vTriangles[i], &t = serial.m_vTriangles[i];
            ASSERT_TRUE(s.i0 + 1 == t.i0 && s.i1 + 1 == t.i1 && s.i2 + 1 == t.i2 && s.nx == t.nx && s.ny == t.ny &&
                        s.nz == t.nz && s.tag == t.tag)
                << "triangle " << i;
        }
    }
}

// A block's first records are its active cubes in slice, row, column order:
// the cubes whose eight values are neither all above nor all below the
// threshold in grey-value units (a value equal to it counts as neither). 8-
// and 16-bit values, thresholds on a grey value, between two, at the ends of
// the range and beyond them.
TEST(CTMeshingBlock, TheActiveCubesAreThoseThatCrossOrTouchTheThreshold)
{
    struct Case {
        int bytesPerValue;
        float threshold;
    };
    const Case cases[] = {{1, 0.4f},  {1, 0.5f}, {1, 0.0f}, {1, 1.0f}, {1, 1.5f},
                          {1, -0.2f}, {2, 0.5f}, {2, 0.0f}, {2, 1.0f}, {2, 0.123456f}};
    const int W = 13, H = 9, S = 7;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bytesPerValue << " bytes, threshold " << c.threshold);
        const float M = c.bytesPerValue == 1 ? 255.0f : 65535.0f;
        CORVACTMeshing::CCTMeshBlock block;
        ASSERT_EQ(block.m_Volume.Allocate(W, H, S, c.bytesPerValue), 0);
        block.m_Volume.m_nLoadedSlices = S;
        block.m_nMeshStart = 0;
        block.m_nMeshEnd = S;
        block.m_fThreshold = c.threshold;
        uint16_t* data = block.m_Volume.Data();
        // Patches of 3 x 3 x 3 voxels of one value: the grey value nearest
        // the threshold, one below or one above it, and a few at the ends.
        const double nearest = std::round(M * c.threshold);
        for (int z = 0; z < S; ++z)
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const int patch = x / 3 + 2 * (y / 3) + 5 * (z / 3);
                    const double v = patch % 7 == 6 ? 0.0 : patch % 11 == 10 ? M : nearest + patch % 3 - 1;
                    data[(z * H + y) * W + x] = static_cast<uint16_t>(std::clamp(v, 0.0, double(M)));
                }
        const float T = M * c.threshold;
        std::vector<std::array<int, 3>> expected;
        for (int z = 0; z + 1 < S; ++z)
            for (int y = 0; y + 1 < H; ++y)
                for (int x = 0; x + 1 < W; ++x) {
                    bool allAbove = true, allBelow = true;
                    for (int k = 0; k < 8; ++k) {
                        const float v = data[((z + (k >> 2)) * H + y + ((k >> 1) & 1)) * W + x + (k & 1)];
                        allAbove = allAbove && v > T;
                        allBelow = allBelow && v < T;
                    }
                    if (!allAbove && !allBelow)
                        expected.push_back({x, y, z});
                }
        CObjTriMesh mesh;
        block.Triangulate(0, 1.0f, 1, 1, mesh);
        ASSERT_GE(block.m_vVoxels.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            const auto& r = block.m_vVoxels[i];
            ASSERT_EQ((std::array<int, 3>{r.x, r.y, r.z}), expected[i]) << "record " << i;
        }
        // The records after them are corners of active cubes only.
        for (size_t i = expected.size(); i < block.m_vVoxels.size(); ++i) {
            const auto& r = block.m_vVoxels[i];
            EXPECT_FALSE(std::binary_search(expected.begin(), expected.end(), std::array<int, 3>{r.x, r.y, r.z},
                                            [](const auto& a, const auto& b) {
                                                return std::tie(a[2], a[1], a[0]) < std::tie(b[2], b[1], b[0]);
                                            }))
                << "record " << i;
        }
    }
}

// ---- files and failures ----------------------------------------------------------------

TEST_F(CTMeshingTest, BadFilesFailAndTwoSlicesMesh)
{
    orvena::test::MonitorCapture log;
    auto disc = [](int x, int y, int) { return (x - 8) * (x - 8) + (y - 8) * (y - 8) < 25 ? 0.9 : 0.1; };
    struct Case {
        const char* name;
        CtVolumeSpec spec;
        int truncateBy;   // bytes cut off the end
        int expected;
        const char* logLine;
    };
    const Case cases[] = {
        {"two.rek", {16, 16, 2, 2}, 0, 0, "Processing header succeeded"},
        {"two8.rek", {16, 16, 2, 1}, 0, 0, "Processing header succeeded"},
        {"one.rek", {16, 16, 1, 2}, 0, -1, "NumSlices=1"},
        {"short.rek", {16, 16, 4, 2}, 1, -1, "Invalid file size!"},
        {"bits24.rek", {16, 16, 4, 2, 100.0f, 100.0f, 24}, 0, -1, "Bytes per value=3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        const fs::path path = File(c.name);
        ASSERT_TRUE(orvena::test::WriteRekVolume(path, c.spec, disc));
        if (c.truncateBy)
            fs::resize_file(path, fs::file_size(path) - c.truncateBy);
        CORVACTMeshing mesher;
        CObjTriMesh mesh;
        EXPECT_EQ(Mesh(mesher, path, c.spec, 0.5f, mesh), c.expected);
        EXPECT_TRUE(log.Contains(c.logLine)) << log.Text();
        if (c.expected == 0) {
            // A tube through both slices, open at its ends.
            EXPECT_GT(mesh.GetNumTriangles(), 0);
            EXPECT_FALSE(orvena::test::CheckMesh(mesh).closed);
        }
    }
    log.Clear();
    CORVACTMeshing mesher;
    CObjTriMesh mesh;
    EXPECT_EQ(mesher.MeshVolumeFile(File("missing.rek").string(), 0.5f, 0, 0, 0, mesh), -1);
    EXPECT_TRUE(log.Contains("Opening file failed!")) << log.Text();
}

// A block that reports a cancellation or fails with an error stops the run;
// the driver raises them after the loop, for the command to catch.
class FailingReduction : public CORVACTMeshing {
public:
    explicit FailingReduction(bool cancel) : m_bCancel(cancel) {}

protected:
    bool ReduceBlockMesh(const CObjTriMesh& block, CObjTriMesh& reduced) override
    {
        if (block.m_vPoints.front().z < 0.0f)
            return CORVACTMeshing::ReduceBlockMesh(block, reduced);
        if (!m_bCancel)
            throw std::runtime_error("reduction broke");
        return false;
    }
    bool m_bCancel;
};

TEST_F(CTMeshingTest, CancelledAndFailedBlocksRaiseAfterTheLoop)
{
    const CtVolumeSpec spec{32, 32, 96, 2, 100.0f, 100.0f};
    const fs::path path = File("sphere.rek");
    ASSERT_TRUE(orvena::test::WriteRekSphere(path, spec, 1.2, 0.2, 0.8));
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancel" : "error");
        FailingReduction mesher(cancel);
        mesher.m_fReductionTolerance = 0.01f;
        CObjTriMesh mesh;
        if (cancel)
            EXPECT_THROW(Mesh(mesher, path, spec, 0.5f, mesh), CORVACTMeshing::CCancelCalculationException);
        else
            EXPECT_THROW(Mesh(mesher, path, spec, 0.5f, mesh), CORVACTMeshing::CMeshingError);
    }
    // Without the failing blocks the reduced sphere is whole.
    CORVACTMeshing mesher;
    mesher.m_fReductionTolerance = 0.01f;
    CObjTriMesh reduced, plain;
    ASSERT_EQ(Mesh(mesher, path, spec, 0.5f, reduced), 0);
    CORVACTMeshing plainMesher;
    ASSERT_EQ(Mesh(plainMesher, path, spec, 0.5f, plain), 0);
    EXPECT_LT(reduced.GetNumTriangles(), plain.GetNumTriangles());
    EXPECT_TRUE(orvena::test::CheckMesh(reduced).closed) << orvena::test::CheckMesh(reduced).Describe();
}

}   // namespace
