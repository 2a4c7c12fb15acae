// Tool strokes with a local mesh update on a sphere grid meshed by dual
// marching cubes: after every stroke the work mesh, with its seam vertices
// joined, is exactly the mesh a full re-meshing of the grid gives, closed and
// manifold, and the grid's vertex table stays aligned with it.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/CORVAPt.h"
#include "objects/CORVAMeshTri.h"
#include "objects/CORVAObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"
#include "volume/VoxelShapes.h"
#include "volume/grids/CORVAExtMCGrid.h"

namespace {

using orvena::test::CapsuleSolid;
using orvena::test::CheckMesh;
using orvena::test::FillGridFromSolid;
using orvena::test::SphereSolid;

// ---- DeleteListedTriangles ---------------------------------------------------------------------

struct DeleteCase {
    std::string name;
    int triangles;
    std::vector<int32_t> listed;
    std::vector<int32_t> expected;   // first corners (= original indices) afterwards
    int expectedCount;
};

class DeleteListedTrianglesTest : public ::testing::TestWithParam<DeleteCase> {};

TEST_P(DeleteListedTrianglesTest, FillsGapsFromTheEnd)
{
    const DeleteCase& c = GetParam();
    CObjTriMesh mesh;
    for (int i = 0; i < c.triangles; ++i) {
        mesh.m_vTriangles.emplace_back(i, i + 1, i + 2);
        // Tags are the caller's: -1 on kept triangles must not delete them.
        mesh.m_vTriangles.back().tag = -1;
    }
    for (int i = 0; i < c.triangles + 2; ++i)
        mesh.m_vPoints.push_back(CORVAPt());
    EXPECT_EQ(CORVAExtMCGrid::DeleteListedTriangles(mesh, c.listed), c.expectedCount);
    std::vector<int32_t> firsts;
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        firsts.push_back(t.i0);
        EXPECT_EQ(t.tag, -1);
    }
    EXPECT_EQ(firsts, c.expected);
    EXPECT_EQ(mesh.GetNumPoints(), c.triangles + 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, DeleteListedTrianglesTest,
                         ::testing::Values(DeleteCase{"Nothing", 4, {}, {0, 1, 2, 3}, 0},
                                           DeleteCase{"MiddleGapsTakeTheLast", 6, {1, 2}, {0, 5, 4, 3}, 2},
                                           DeleteCase{"ListedTailIsDroppedFirst", 6, {1, 4}, {0, 5, 2, 3}, 2},
                                           DeleteCase{"FirstAndLast", 6, {0, 5}, {4, 1, 2, 3}, 2},
                                           DeleteCase{"WholeTail", 6, {2, 3, 4, 5}, {0, 1}, 4},
                                           DeleteCase{"All", 3, {0, 1, 2}, {}, 3},
                                           DeleteCase{"PastTheEndIgnored", 3, {1, 7}, {0, 2}, 1}),
                         [](const ::testing::TestParamInfo<DeleteCase>& info) { return info.param.name; });

// ---- strokes on a sphere ------------------------------------------------------------------------

constexpr float kCell = 0.5f;
constexpr double kRadius = 6.0;
// The top of the sphere lies at z = 6.3, in the cubes of z index 12.
const std::array<double, 3> kCentre{0.13, -0.21, 0.3};

using Key = std::tuple<float, float, float>;
using Triangle = std::array<Key, 3>;

Key KeyOf(const CORVAPt& p) { return {p.x, p.y, p.z}; }

// The triangles by their corner positions, each rotated to start at its
// smallest corner: equal sets mean equal meshes up to vertex numbering and
// triangle order.
std::multiset<Triangle> TriangleSet(const CObjTriMesh& mesh)
{
    std::multiset<Triangle> set;
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        Triangle tri{KeyOf(mesh.m_vPoints[static_cast<size_t>(t.i0)]), KeyOf(mesh.m_vPoints[static_cast<size_t>(t.i1)]),
                     KeyOf(mesh.m_vPoints[static_cast<size_t>(t.i2)])};
        std::rotate(tri.begin(), std::min_element(tri.begin(), tri.end()), tri.end());
        set.insert(tri);
    }
    return set;
}

// A copy of the work mesh with unreferenced vertices dropped and vertices at
// one position joined (the patches are appended without welding).
CObjTriMesh Joined(const CObjTriMesh& mesh)
{
    CObjTriMesh out;
    std::map<Key, int32_t> index;
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        int32_t c[3];
        for (int k = 0; k < 3; ++k) {
            const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(t.Corner(k))];
            const auto [it, added] = index.emplace(KeyOf(p), static_cast<int32_t>(out.m_vPoints.size()));
            if (added)
                out.m_vPoints.push_back(p);
            c[k] = it->second;
        }
        out.m_vTriangles.emplace_back(c[0], c[1], c[2]);
    }
    out.UpdateNormals(false);
    out.ComputeBoundingBox();
    return out;
}

struct Model {
    CORVAExtMCGrid grid;
    CObjTriMesh mesh;
    CORVAExtMCGrid scratch;
};

void MakeSphereModel(Model& m)
{
    FillGridFromSolid(m.grid, SphereSolid(kCentre, kRadius), kCell);
    ASSERT_EQ(m.grid.MeshDualMarchingCubes(m.mesh, false), 0);
    ASSERT_EQ(m.grid.vertexCubes.size(), 3 * m.mesh.m_vPoints.size());
}

// What a caller can check after any stroke: the table is aligned, and the
// joined work mesh is the full re-meshing of the grid. With `manifold` it
// must also be closed, edge- and vertex-manifold and oriented; without, it
// must be as closed and manifold as the full re-meshing (the mesher may fold
// where strokes leave a sharp crease, and leaves a hole where a stray node
// left a crossed edge without a crossing point).
void ExpectConsistent(const Model& m, const std::string& where, bool manifold = true)
{
    SCOPED_TRACE(where);
    ASSERT_EQ(m.grid.vertexCubes.size(), 3 * m.mesh.m_vPoints.size());
    const CObjTriMesh joined = Joined(m.mesh);
    CORVAExtMCGrid copy(m.grid);
    CObjTriMesh full;
    ASSERT_EQ(copy.MeshDualMarchingCubes(full, false), 0);
    EXPECT_TRUE(TriangleSet(joined) == TriangleSet(full))
        << joined.GetNumTriangles() << " vs " << full.GetNumTriangles() << " triangles";
    const orvena::test::MeshCheck check = CheckMesh(joined);
    if (manifold) {
        EXPECT_TRUE(check.closed && check.noDegenerate && check.edgeManifold && check.vertexManifold && check.oriented)
            << check.Describe();
    } else {
        const orvena::test::MeshCheck reference = CheckMesh(Joined(full));
        EXPECT_EQ(check.boundaryEdges, reference.boundaryEdges) << check.Describe();
        EXPECT_EQ(check.nonManifoldEdges, reference.nonManifoldEdges) << check.Describe();
        EXPECT_EQ(check.vertexManifold, reference.vertexManifold) << check.Describe();
    }
}

// A polyline of tool positions.
CObjPtCloud Curve(const std::vector<std::array<float, 3>>& points)
{
    CObjPtCloud curve;
    for (const auto& p : points) {
        CORVAPt q;
        q.x = p[0];
        q.y = p[1];
        q.z = p[2];
        curve.AddPoint(q);
    }
    return curve;
}

// Volume of a solid inside a box by midpoint sampling.
double SampledVolume(const std::function<bool(const std::array<double, 3>&)>& inside, std::array<double, 3> lo,
                     std::array<double, 3> hi, double step)
{
    double count = 0;
    for (double x = lo[0] + step / 2; x < hi[0]; x += step)
        for (double y = lo[1] + step / 2; y < hi[1]; y += step)
            for (double z = lo[2] + step / 2; z < hi[2]; z += step)
                if (inside({x, y, z}))
                    ++count;
    return count * step * step * step;
}

TEST(ToolStrokeTest, SubtractedCylinderKeepsTheMeshClosedAndRemovesTheCut)
{
    Model m;
    MakeSphereModel(m);
    const float before = orvena::objects::ComputeVolume(Joined(m.mesh));
    const int trianglesBefore = m.mesh.GetNumTriangles();
    const float p1[3] = {-2.03f, 0.47f, 6.52f}, p2[3] = {2.46f, -0.53f, 5.47f};
    const float radius = 1.47f;
    CORVAExtMCGrid none;
    int first = -1;
    orvena::test::MonitorCapture log;
    ASSERT_EQ(m.grid.SubtractCylinderAndUpdateMesh(none, p1, p2, radius, m.scratch, m.mesh, first), 0);
    ExpectConsistent(m, "after the cut");
    EXPECT_LT(first, trianglesBefore);
    for (const char* label : {"Scan conversion: ", "Deleted ", "Partial volume: ", "Normal cloud: ", "Meshing DMC: ",
                              "Mesh update: ", "Diff+Update total: "})
        EXPECT_TRUE(log.Contains(label)) << label;

    const auto sphere = SphereSolid(kCentre, kRadius);
    const auto tool = CapsuleSolid({p1[0], p1[1], p1[2]}, {p2[0], p2[1], p2[2]}, radius);
    const double cut = SampledVolume([&](const std::array<double, 3>& p) { return sphere.f(p) < 0 && tool.f(p) < 0; },
                                     tool.lo, tool.hi, 0.02);
    const float after = orvena::objects::ComputeVolume(Joined(m.mesh));
    ASSERT_GT(cut, 5.0);
    EXPECT_NEAR(before - after, cut, 0.1 * cut);
}

// A cut carries the reference mesh's vertex tags onto the new vertices that
// lie on it; vertices of the cut surface, far from it, get -1. Without a
// reference mesh they keep the mesher's edge bits.
TEST(ToolStrokeTest, CutTakesTagsFromTheReferenceMesh)
{
    for (const bool withReference : {true, false}) {
        SCOPED_TRACE(withReference ? "with reference" : "without reference");
        Model m;
        MakeSphereModel(m);
        CObjTriMesh reference(m.mesh);
        for (CORVAPt& p : reference.m_vPoints)
            p.tag = 7;
        reference.ComputeBoundingBox();
        if (withReference)
            m.grid.referenceMesh = &reference;
        const auto oldPoints = static_cast<int32_t>(m.mesh.m_vPoints.size());
        const float p1[3] = {-2.03f, 0.47f, 6.52f}, p2[3] = {2.46f, -0.53f, 5.47f};
        CORVAExtMCGrid none;
        int first = -1;
        ASSERT_EQ(m.grid.SubtractCylinderAndUpdateMesh(none, p1, p2, 1.47f, m.scratch, m.mesh, first), 0);
        int onReference = 0, cut = 0, other = 0;
        for (size_t t = static_cast<size_t>(first); t < m.mesh.m_vTriangles.size(); ++t)
            for (int k = 0; k < 3; ++k) {
                const int32_t v = m.mesh.m_vTriangles[t].Corner(k);
                ASSERT_GE(v, oldPoints);
                const int32_t tag = m.mesh.m_vPoints[static_cast<size_t>(v)].tag;
                // Weights summing to a hair under 1 truncate 7 to 6.
                (tag == 7 || tag == 6 ? onReference : tag == -1 ? cut : other)++;
            }
        if (withReference) {
            EXPECT_GT(onReference, 0);
            EXPECT_GT(cut, 0);
            EXPECT_EQ(other, 0);
        } else {
            EXPECT_EQ(cut, 0);
            EXPECT_GT(other, 0);
        }
    }
}

// A sequence of strokes: the table stays aligned, the first new triangle is
// the count left after deletion, and nothing depends on the thread count.
struct StrokeResult {
    std::vector<CORVAMeshTri> triangles;
    std::vector<CORVAPt> points;
    std::vector<int32_t> cubes;
};

StrokeResult RunStrokes(int threads, bool check)
{
    orvena::objects::SetMeshLoopThreadOverride(threads);
    Model m;
    MakeSphereModel(m);
    CORVAExtMCGrid reference(m.grid);
    const float up[3] = {0.0f, 0.0f, 1.0f};
    CORVAExtMCGrid none;
    struct Stroke {
        bool add;
        std::array<float, 3> p1, p2;
        float radius;
    };
    const std::vector<Stroke> strokes = {
        {false, {-2.03f, 0.47f, 6.52f}, {2.46f, -0.53f, 5.47f}, 1.47f},
        {true, {5.52f, 0.03f, 2.04f}, {6.47f, 1.06f, 1.02f}, 1.23f},
        {false, {0.04f, -6.17f, -1.03f}, {0.52f, -5.78f, 1.46f}, 1.02f},
        {true, {-1.03f, 0.02f, 6.04f}, {0.97f, 0.06f, 6.22f}, 1.04f},
        {false, {4.03f, 4.02f, 0.04f}, {4.46f, 3.53f, 0.52f}, 1.97f},
    };
    for (size_t s = 0; s < strokes.size(); ++s) {
        const Stroke& st = strokes[s];
        const int before = m.mesh.GetNumTriangles();
        int first = -1;
        const int result = st.add ? m.grid.ApplyToolAndUpdateMesh(reference, st.p1.data(), st.p2.data(), st.radius,
                                                                  m.scratch, up, m.mesh, first)
                                  : m.grid.SubtractCylinderAndUpdateMesh(none, st.p1.data(), st.p2.data(), st.radius,
                                                                         m.scratch, m.mesh, first);
        EXPECT_EQ(result, 0);
        EXPECT_LE(first, before);
        EXPECT_GT(m.mesh.GetNumTriangles(), first);
        if (check)
            ExpectConsistent(m, "stroke " + std::to_string(s), false);
    }
    orvena::objects::SetMeshLoopThreadOverride(0);
    return {m.mesh.m_vTriangles, m.mesh.m_vPoints, m.grid.vertexCubes};
}

TEST(ToolStrokeTest, SequenceOfStrokesKeepsTheTableAlignedAndTheMeshWhole) { RunStrokes(0, true); }

TEST(ToolStrokeTest, SameResultOnOneAndManyThreads)
{
    const StrokeResult one = RunStrokes(1, false);
    const StrokeResult many = RunStrokes(8, false);
    ASSERT_EQ(one.triangles.size(), many.triangles.size());
    for (size_t i = 0; i < one.triangles.size(); ++i) {
        const CORVAMeshTri& a = one.triangles[i];
        const CORVAMeshTri& b = many.triangles[i];
        ASSERT_TRUE(a.i0 == b.i0 && a.i1 == b.i1 && a.i2 == b.i2) << i;
    }
    ASSERT_EQ(one.points.size(), many.points.size());
    for (size_t i = 0; i < one.points.size(); ++i)
        ASSERT_TRUE(one.points[i].x == many.points[i].x && one.points[i].y == many.points[i].y &&
                    one.points[i].z == many.points[i].z)
            << i;
    EXPECT_EQ(one.cubes, many.cubes);
}

// The first new triangle is the count left after deletion: the triangles
// before it are old ones less exactly those from cubes of the inner region,
// and the triangles from it on use only the appended vertices.
TEST(ToolStrokeTest, FirstNewTriangleFollowsTheDeletion)
{
    Model m;
    MakeSphereModel(m);
    const std::vector<CORVAMeshTri> before = m.mesh.m_vTriangles;
    const std::vector<int32_t> cubes = m.grid.vertexCubes;
    const auto oldPoints = static_cast<int32_t>(m.mesh.m_vPoints.size());
    CORVAExtMCGrid none;
    const float p1[3] = {0.03f, 0.02f, 6.33f}, p2[3] = {0.52f, 0.46f, 6.04f};
    int first = -1;
    ASSERT_EQ(m.grid.SubtractCylinderAndUpdateMesh(none, p1, p2, 1.02f, m.scratch, m.mesh, first), 0);

    // The scratch grid's box is the region box.
    const int32_t lo[3] = {m.scratch.minX, m.scratch.minY, m.scratch.minZ};
    const int32_t hi[3] = {m.scratch.minX + m.scratch.countX - 1, m.scratch.minY + m.scratch.countY - 1,
                           m.scratch.minZ + m.scratch.countZ - 1};
    const auto inner = [&](const CORVAMeshTri& t) {
        for (int k = 0; k < 3; ++k)
            for (int a = 0; a < 3; ++a) {
                const int32_t c = cubes[3 * static_cast<size_t>(t.Corner(k)) + static_cast<size_t>(a)];
                if (c < lo[a] + 1 || c > hi[a] - 2)
                    return false;
            }
        return true;
    };
    using Corners = std::tuple<int32_t, int32_t, int32_t>;
    std::multiset<Corners> expectedKept;
    int deleted = 0;
    for (const CORVAMeshTri& t : before) {
        if (inner(t))
            ++deleted;
        else
            expectedKept.insert({t.i0, t.i1, t.i2});
    }
    ASSERT_GT(deleted, 0);
    EXPECT_EQ(first, static_cast<int>(before.size()) - deleted);
    std::multiset<Corners> kept;
    for (int i = 0; i < first; ++i) {
        const CORVAMeshTri& t = m.mesh.m_vTriangles[static_cast<size_t>(i)];
        kept.insert({t.i0, t.i1, t.i2});
    }
    EXPECT_TRUE(kept == expectedKept);
    for (size_t i = static_cast<size_t>(first); i < m.mesh.m_vTriangles.size(); ++i) {
        const CORVAMeshTri& t = m.mesh.m_vTriangles[i];
        EXPECT_GE(std::min({t.i0, t.i1, t.i2}), oldPoints) << i;
    }
    ExpectConsistent(m, "after one stroke");
}

TEST(ToolStrokeTest, ToolTouchingNoMaterialReplacesTheBoxWithTheSame)
{
    Model m;
    MakeSphereModel(m);
    const CORVAExtMCGrid gridBefore(m.grid);
    const std::multiset<Triangle> trianglesBefore = TriangleSet(Joined(m.mesh));
    const int pointsBefore = m.mesh.GetNumPoints();
    const int countBefore = m.mesh.GetNumTriangles();
    CORVAExtMCGrid none;
    // Its lowest point at z = 6.6: its voxels start at the node above the
    // sphere's top (z = 6.5), while its box reaches down into the top cubes.
    const float p1[3] = {0.13f, -0.21f, 7.6f}, p2[3] = {0.63f, -0.21f, 7.6f};
    int first = -1;
    ASSERT_EQ(m.grid.SubtractCylinderAndUpdateMesh(none, p1, p2, 1.0f, m.scratch, m.mesh, first), 0);
    ASSERT_EQ(m.grid.GetNumVoxels(), gridBefore.GetNumVoxels());
    for (size_t p = 0; p < gridBefore.voxels.size(); ++p) {
        EXPECT_EQ(m.grid.voxels[p].ex, gridBefore.voxels[p].ex);
        EXPECT_EQ(m.grid.voxels[p].ey, gridBefore.voxels[p].ey);
        EXPECT_EQ(m.grid.voxels[p].ez, gridBefore.voxels[p].ez);
    }
    EXPECT_EQ(m.grid.edgePoints, gridBefore.edgePoints);
    EXPECT_LT(first, countBefore);
    EXPECT_EQ(m.mesh.GetNumTriangles(), countBefore);
    EXPECT_EQ(m.mesh.GetNumPoints(), pointsBefore + static_cast<int>(m.scratch.vertexCubes.size() / 3));
    EXPECT_TRUE(TriangleSet(Joined(m.mesh)) == trianglesBefore);
    ExpectConsistent(m, "after the empty stroke");
}

TEST(ToolStrokeTest, ToolInsideTheReferenceAddsNothingButRemeshes)
{
    Model m;
    MakeSphereModel(m);
    const CORVAExtMCGrid reference(m.grid);
    const std::multiset<Triangle> trianglesBefore = TriangleSet(Joined(m.mesh));
    const int countBefore = m.mesh.GetNumTriangles();
    const int pointsBefore = m.mesh.GetNumPoints();
    // Up to z = 5.6 under the top at 6.3: every node of the tool's grid lies
    // inside the sphere, while its box reaches the top cubes.
    const float p1[3] = {0.03f, -0.21f, 4.4f}, p2[3] = {0.23f, -0.21f, 4.4f};
    const float up[3] = {0, 0, 1};
    int first = -1;
    ASSERT_EQ(m.grid.ApplyToolAndUpdateMesh(reference, p1, p2, 1.2f, m.scratch, up, m.mesh, first), 0);
    ASSERT_EQ(m.grid.GetNumVoxels(), reference.GetNumVoxels());
    for (size_t p = 0; p < reference.voxels.size(); ++p)
        EXPECT_EQ(m.grid.voxels[p].ex, reference.voxels[p].ex);
    EXPECT_LT(first, countBefore);
    EXPECT_EQ(m.mesh.GetNumTriangles(), countBefore);
    EXPECT_GT(m.mesh.GetNumPoints(), pointsBefore);
    EXPECT_TRUE(TriangleSet(Joined(m.mesh)) == trianglesBefore);
    ExpectConsistent(m, "after the inner stroke");
}

// Re-meshing a box of an unchanged grid swaps its triangles for equal ones,
// whatever part of the surface the box cuts.
struct RemeshBoxCase {
    std::string name;
    std::array<int32_t, 6> box;
};

class RemeshUnchangedTest : public ::testing::TestWithParam<RemeshBoxCase> {};

TEST_P(RemeshUnchangedTest, GivesTheSameSurface)
{
    Model m;
    MakeSphereModel(m);
    const std::multiset<Triangle> before = TriangleSet(m.mesh);
    const int count = m.mesh.GetNumTriangles();
    int first = -1;
    ASSERT_EQ(m.grid.UpdateMeshLocally(m.scratch, GetParam().box.data(), m.mesh, first, false), 0);
    EXPECT_LT(first, count);
    EXPECT_EQ(m.mesh.GetNumTriangles(), count);
    EXPECT_TRUE(TriangleSet(m.mesh) == before);
    ExpectConsistent(m, GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Cases, RemeshUnchangedTest,
                         ::testing::Values(RemeshBoxCase{"Top", {-5, -5, 8, 5, 5, 16}},
                                           RemeshBoxCase{"Side", {9, -3, -3, 16, 4, 4}},
                                           RemeshBoxCase{"Corner", {3, 3, 3, 16, 16, 16}},
                                           RemeshBoxCase{"Slab", {-20, -20, -1, 20, 20, 2}},
                                           RemeshBoxCase{"Everything", {-20, -20, -20, 20, 20, 20}}),
                         [](const ::testing::TestParamInfo<RemeshBoxCase>& info) { return info.param.name; });

// A crossing point that the grid no longer refers to (a Boolean dropped or
// replaced it) stays in the normal cloud; the re-meshing must not use it.
TEST(RemeshUnchangedTest, IgnoresCrossingsNoEdgeRefersTo)
{
    Model m;
    MakeSphereModel(m);
    const std::multiset<Triangle> before = TriangleSet(m.mesh);
    // A stale copy of a crossing on the top, moved along its edge, after the
    // referenced one in the cloud.
    int32_t stale = -1;
    for (size_t p = 0; p < m.grid.voxels.size(); ++p) {
        const CExtMCVoxel& v = m.grid.voxels[p];
        if (v.x == 0 && v.y == 0 && v.z > 0 && m.grid.edgePoints[3 * p + 2] >= 0)
            stale = m.grid.edgePoints[3 * p + 2];
    }
    ASSERT_GE(stale, 0);
    CORVAPt moved = m.grid.normalCloud.m_vPoints[static_cast<size_t>(stale)];
    moved.z += 0.1f;
    moved.nx = 0.6f;
    moved.nz = 0.8f;
    m.grid.normalCloud.AddPoint(moved);
    const int32_t box[6] = {-5, -5, 6, 5, 5, 16};
    int first = -1;
    ASSERT_EQ(m.grid.UpdateMeshLocally(m.scratch, box, m.mesh, first, false), 0);
    EXPECT_TRUE(TriangleSet(m.mesh) == before);
}

// A tool grid with a stray inside node at its box's edge (as a scan
// conversion may leave one): the Boolean changes cubes at the edge of the
// region, and the update widens the region to take them in.
TEST(CurveStrokeTest, ChangesAtTheEdgeOfTheToolBoxAreTakenIn)
{
    Model m;
    MakeSphereModel(m);
    CORVAExtMCGrid tool;
    FillGridFromSolid(tool, SphereSolid({0, 0, 0}, 1.2), kCell);
    const int32_t stray[3] = {tool.minX + 1, 0, -1};
    ASSERT_EQ(tool.FindVoxel(stray[0], stray[1], stray[2]), nullptr);
    CExtMCVoxel* previous = tool.FindPreviousVoxel(stray[0], stray[1], stray[2]);
    const int32_t next = previous ? previous->orderNext : tool.voxels.empty() ? -1 : 0;
    const int32_t previousPosition = previous ? static_cast<int32_t>(previous - tool.voxels.data()) : -1;
    bool added = false;
    CExtMCVoxel* v = tool.FindOrAddVoxel(stray[0], stray[1], stray[2], added);
    v->ex = v->ey = v->ez = -kCell;
    v->orderNext = next;
    const auto position = static_cast<int32_t>(tool.voxels.size()) - 1;
    if (previousPosition >= 0) {
        tool.voxels[static_cast<size_t>(previousPosition)].orderNext = position;
    } else {
        tool.headX = stray[0];
        tool.headY = stray[1];
        tool.headZ = stray[2];
    }
    tool.edgePoints.insert(tool.edgePoints.end(), 3, -1);

    // The stray node lands inside the sphere, next to its surface.
    const CObjPtCloud curve = Curve({{0.13f, -0.21f, 6.0f}});
    const CExtMCVoxel* target = m.grid.FindVoxel(stray[0], stray[1], stray[2] + 12);
    ASSERT_NE(target, nullptr);
    ASSERT_LT(target->ex, 0.0f);
    CORVAExtMCGrid none;
    ASSERT_EQ(m.grid.SubtractAlongCurveAndUpdateMesh(tool, curve, none, m.scratch, m.mesh), 0);
    ASSERT_GT(m.grid.FindVoxel(stray[0], stray[1], stray[2] + 12)->ex, 0.0f);
    ExpectConsistent(m, "after the stray node", false);
}

// Region boxes of three cells or fewer on an axis have no inner region.
struct NarrowBoxCase {
    std::string name;
    std::array<int32_t, 6> box;
};

class NarrowRegionTest : public ::testing::TestWithParam<NarrowBoxCase> {};

TEST_P(NarrowRegionTest, DeletesAndAppendsNoTriangle)
{
    Model m;
    MakeSphereModel(m);
    const std::vector<CORVAMeshTri> before = m.mesh.m_vTriangles;
    const int pointsBefore = m.mesh.GetNumPoints();
    int first = -1;
    ASSERT_EQ(m.grid.UpdateMeshLocally(m.scratch, GetParam().box.data(), m.mesh, first, false), 0);
    EXPECT_EQ(first, static_cast<int>(before.size()));
    ASSERT_EQ(m.mesh.m_vTriangles.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        ASSERT_TRUE(m.mesh.m_vTriangles[i].i0 == before[i].i0 && m.mesh.m_vTriangles[i].i2 == before[i].i2);
    // The patch's vertices are still appended, with their cubes.
    EXPECT_GE(m.mesh.GetNumPoints(), pointsBefore);
    EXPECT_EQ(m.grid.vertexCubes.size(), 3 * m.mesh.m_vPoints.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, NarrowRegionTest,
                         ::testing::Values(NarrowBoxCase{"ThreeCellsInX", {0, -4, 8, 2, 4, 14}},
                                           NarrowBoxCase{"ThreeCellsInY", {-4, 0, 8, 4, 2, 14}},
                                           NarrowBoxCase{"ThreeCellsInZ", {-4, -4, 11, 4, 4, 13}},
                                           NarrowBoxCase{"OneCell", {0, 0, 12, 0, 0, 12}}),
                         [](const ::testing::TestParamInfo<NarrowBoxCase>& info) { return info.param.name; });

// A failed meshing of the partial volume leaves the work mesh and the
// vertex table whole; only the grid holds the stroke.
TEST(ToolStrokeTest, FailedMeshingLeavesTheWorkMeshWhole)
{
    Model m;
    MakeSphereModel(m);
    const std::vector<CORVAMeshTri> triangles = m.mesh.m_vTriangles;
    const std::vector<CORVAPt> points = m.mesh.m_vPoints;
    const std::vector<int32_t> cubes = m.grid.vertexCubes;
    CORVAExtMCGrid none;
    const float p1[3] = {-2.03f, 0.47f, 6.52f}, p2[3] = {2.46f, -0.53f, 5.47f};
    int first = -1;
    orvena::test::MonitorCapture log;
    CORVAExtMCGrid::SetMesherForTests([](CORVAExtMCGrid& grid, CObjTriMesh& mesh, bool subdivide) {
        // Leaves half-built output behind, as a failing mesher may.
        grid.MeshDualMarchingCubes(mesh, subdivide);
        return -1;
    });
    const int result = m.grid.SubtractCylinderAndUpdateMesh(none, p1, p2, 1.47f, m.scratch, m.mesh, first);
    CORVAExtMCGrid::SetMesherForTests({});
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(log.Contains("Meshing partial volume failed!\n"));
    EXPECT_EQ(first, static_cast<int>(triangles.size()));
    ASSERT_EQ(m.mesh.m_vTriangles.size(), triangles.size());
    for (size_t i = 0; i < triangles.size(); ++i)
        ASSERT_TRUE(m.mesh.m_vTriangles[i].i0 == triangles[i].i0 && m.mesh.m_vTriangles[i].i1 == triangles[i].i1 &&
                    m.mesh.m_vTriangles[i].i2 == triangles[i].i2)
            << i;
    EXPECT_EQ(m.mesh.m_vPoints.size(), points.size());
    EXPECT_EQ(m.grid.vertexCubes, cubes);

    // The next stroke's update, over the same box, catches the mesh up with the grid.
    const int32_t box[6] = {m.scratch.minX,
                            m.scratch.minY,
                            m.scratch.minZ,
                            m.scratch.minX + m.scratch.countX - 1,
                            m.scratch.minY + m.scratch.countY - 1,
                            m.scratch.minZ + m.scratch.countZ - 1};
    ASSERT_EQ(m.grid.UpdateMeshLocally(m.scratch, box, m.mesh, first, false), 0);
    ExpectConsistent(m, "after the repeated update");
}

TEST(ToolStrokeTest, FailedDifferenceLeavesGridAndMesh)
{
    Model m;
    MakeSphereModel(m);
    const CORVAExtMCGrid reference(m.grid);
    const size_t triangles = m.mesh.m_vTriangles.size();
    const float p1[3] = {5.52f, 0.03f, 2.04f}, p2[3] = {6.47f, 1.06f, 1.02f};
    const float up[3] = {0, 0, 1};
    int first = -1;
    CORVAExtMCGrid::SetMesherForTests([](CORVAExtMCGrid&, CObjTriMesh&, bool) { return -1; });
    const int result = m.grid.ApplyToolAndUpdateMesh(reference, p1, p2, 1.2f, m.scratch, up, m.mesh, first);
    CORVAExtMCGrid::SetMesherForTests({});
    EXPECT_EQ(result, -1);
    EXPECT_EQ(m.mesh.m_vTriangles.size(), triangles);
    EXPECT_EQ(first, static_cast<int>(triangles));
    ASSERT_EQ(m.grid.GetNumVoxels(), reference.GetNumVoxels());
    for (size_t p = 0; p < reference.voxels.size(); ++p)
        EXPECT_EQ(m.grid.voxels[p].ex, reference.voxels[p].ex);
}

TEST(ToolStrokeTest, MeshNotDescribedByTheTableIsRefused)
{
    Model m;
    MakeSphereModel(m);
    m.mesh.m_vPoints.push_back(CORVAPt());
    const CORVAExtMCGrid gridBefore(m.grid);
    const size_t triangles = m.mesh.m_vTriangles.size();
    CORVAExtMCGrid none;
    const float p1[3] = {-2.03f, 0.47f, 6.52f}, p2[3] = {2.46f, -0.53f, 5.47f};
    int first = -1;
    EXPECT_EQ(m.grid.SubtractCylinderAndUpdateMesh(none, p1, p2, 1.47f, m.scratch, m.mesh, first), -1);
    EXPECT_EQ(m.mesh.m_vTriangles.size(), triangles);
    ASSERT_EQ(m.grid.GetNumVoxels(), gridBefore.GetNumVoxels());
    for (size_t p = 0; p < gridBefore.voxels.size(); ++p)
        EXPECT_EQ(m.grid.voxels[p].ex, gridBefore.voxels[p].ex);
}

// ---- curve-swept strokes and smoothing ---------------------------------------------------------------

TEST(CurveStrokeTest, SubtractAndUniteAlongACurveKeepTheMeshWhole)
{
    Model m;
    MakeSphereModel(m);
    const CORVAExtMCGrid reference(m.grid);
    CORVAExtMCGrid tool;
    FillGridFromSolid(tool, SphereSolid({0, 0, 0}, 1.2), kCell);
    const CObjPtCloud cut = Curve({{-1.5f, 0.0f, 6.0f}, {-0.5f, 0.2f, 6.1f}, {0.5f, 0.4f, 6.0f}});
    CORVAExtMCGrid none;
    const float volumeBefore = orvena::objects::ComputeVolume(Joined(m.mesh));
    ASSERT_EQ(m.grid.SubtractAlongCurveAndUpdateMesh(tool, cut, none, m.scratch, m.mesh), 0);
    ExpectConsistent(m, "after the swept cut");
    const float volumeCut = orvena::objects::ComputeVolume(Joined(m.mesh));
    EXPECT_LT(volumeCut, volumeBefore - 1.0f);

    const CObjPtCloud bump = Curve({{5.8f, -1.0f, 0.0f}, {5.9f, 0.0f, 0.5f}, {5.8f, 1.0f, 1.0f}});
    const float outward[3] = {1, 0, 0};
    orvena::test::MonitorCapture log;
    ASSERT_EQ(m.grid.UniteAlongCurveAndUpdateMesh(reference, tool, bump, m.scratch, outward, m.mesh), 0);
    ExpectConsistent(m, "after the swept bump");
    EXPECT_GT(orvena::objects::ComputeVolume(Joined(m.mesh)), volumeCut + 1.0f);
    EXPECT_TRUE(log.Contains("3 points, avgDist = ")) << log.Text();
    EXPECT_TRUE(log.Contains("Deleted ")) << log.Text();
}

TEST(CurveStrokeTest, SmoothingAlongACurveAddsAHiddenObjectPerPointAndKeepsTheTable)
{
    Model m;
    MakeSphereModel(m);
    CORVADoc doc;
    m.grid.m_pDoc = &doc;
    const int objectsBefore = doc.GetObjects().GetCount();
    const CObjPtCloud curve = Curve({{0.13f, -0.21f, 6.07f}, {1.0f, -0.21f, 5.9f}});
    ASSERT_EQ(m.grid.SmoothAlongCurveAndUpdateMesh(curve, 1.0f, m.scratch, m.mesh), 0);
    EXPECT_EQ(m.grid.vertexCubes.size(), 3 * m.mesh.m_vPoints.size());
    ASSERT_EQ(doc.GetObjects().GetCount(), objectsBefore + 2);
    int index = 0;
    for (CORVAObject* object = doc.GetObjects().GetFirst(); object; object = object->GetNext(), ++index) {
        if (index < objectsBefore)
            continue;
        EXPECT_EQ(object->GetKind(), 2);
        EXPECT_EQ(object->GetDisplayMode(), 14);
        EXPECT_EQ(object->GetVisible(), 0);
    }
}

TEST(CurveStrokeTest, SmoothRegionRefusesAnInvertedBox)
{
    Model m;
    MakeSphereModel(m);
    const int voxels = m.grid.GetNumVoxels();
    EXPECT_EQ(m.grid.SmoothRegion(2, 1, 0, 4, 0, 4, 1.0f, m.scratch), -1);
    EXPECT_EQ(m.grid.GetNumVoxels(), voxels);
}

}   // namespace
