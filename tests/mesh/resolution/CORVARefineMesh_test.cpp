#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/CORVAMathCore.h"
#include "mesh/resolution/CORVARefineMesh.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"
#include "support/SyntheticJaw.h"

namespace {

using namespace orvena::test;

using Edge = std::pair<int, int>;

std::set<Edge> Edges(const CObjTriMesh& mesh)
{
    std::set<Edge> edges;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k) {
            const int a = t.Corner(k), b = t.Corner((k + 1) % 3);
            edges.insert({std::min(a, b), std::max(a, b)});
        }
    return edges;
}

float MaxEdge(const CObjTriMesh& mesh)
{
    float longest = 0.0f;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k) {
            const CORVAPt& a = mesh.m_vPoints[t.Corner(k)];
            const CORVAPt& b = mesh.m_vPoints[t.Corner((k + 1) % 3)];
            longest = std::max(longest, std::hypot(a.x - b.x, a.y - b.y, a.z - b.z));
        }
    return longest;
}

void ExpectClosedValid(const CObjTriMesh& mesh)
{
    const MeshCheck check = CheckMesh(mesh);
    EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.closed && check.edgeManifold &&
                check.vertexManifold && check.oriented && check.unusedVertices == 0)
        << check.Describe();
}

bool SameGeometry(const CObjTriMesh& a, const CObjTriMesh& b)
{
    if (a.GetNumPoints() != b.GetNumPoints() || a.GetNumTriangles() != b.GetNumTriangles())
        return false;
    for (int i = 0; i < a.GetNumPoints(); ++i) {
        const CORVAPt &p = a.m_vPoints[i], &q = b.m_vPoints[i];
        if (p.x != q.x || p.y != q.y || p.z != q.z || p.nx != q.nx || p.ny != q.ny || p.nz != q.nz || p.tag != q.tag ||
            p.colour != q.colour)
            return false;
    }
    for (int i = 0; i < a.GetNumTriangles(); ++i) {
        const CORVAMeshTri &s = a.m_vTriangles[i], &t = b.m_vTriangles[i];
        if (s.i0 != t.i0 || s.i1 != t.i1 || s.i2 != t.i2 || s.nx != t.nx || s.ny != t.ny || s.nz != t.nz ||
            s.tag != t.tag)
            return false;
    }
    return true;
}

CObjTriMesh MakeTriangle(float cx, float cy)
{
    CObjTriMesh mesh;
    for (const auto& xy : {std::pair{0.0f, 0.0f}, std::pair{10.0f, 0.0f}, std::pair{cx, cy}}) {
        CORVAPt p;
        p.x = xy.first;
        p.y = xy.second;
        mesh.m_vPoints.push_back(p);
    }
    mesh.m_vTriangles.emplace_back(0, 1, 2);
    mesh.UpdateNormals();
    mesh.ComputeBoundingBox();
    return mesh;
}

// A flat quad 0 (0, 0), 1 (2, -0.5), 2 (4, 0), 3 (2, 0.5) with the long
// diagonal 0-2, which every flip criterion replaces by 1-3.
CObjTriMesh MakeLongDiagonalQuad()
{
    CObjTriMesh mesh;
    for (const auto& xy :
         {std::pair{0.0f, 0.0f}, std::pair{2.0f, -0.5f}, std::pair{4.0f, 0.0f}, std::pair{2.0f, 0.5f}}) {
        CORVAPt p;
        p.x = xy.first;
        p.y = xy.second;
        mesh.m_vPoints.push_back(p);
    }
    mesh.m_vTriangles.emplace_back(0, 1, 2);
    mesh.m_vTriangles.emplace_back(0, 2, 3);
    mesh.UpdateNormals();
    mesh.ComputeBoundingBox();
    return mesh;
}

struct RefineCase {
    const char* name;
    CObjTriMesh (*make)();
    float limit;
    int expectTriangles;   // -1: more than the input
    // Ten rounds of centroids make slivers whose float corners may coincide;
    // the topology must hold all the same.
    bool slivers = false;
};

class RefineToEdgeLengthCases : public ::testing::TestWithParam<RefineCase> {};

TEST_P(RefineToEdgeLengthCases, SplitsOnlyWhatTheRulesAllow)
{
    const RefineCase& c = GetParam();
    const CObjTriMesh in = c.make();
    CObjTriMesh out;
    CORVARefineMesh refiner;
    ASSERT_EQ(refiner.RefineToEdgeLength(in, out, c.limit, nullptr), 0);
    if (c.expectTriangles >= 0)
        EXPECT_EQ(out.GetNumTriangles(), c.expectTriangles);
    else
        EXPECT_GT(out.GetNumTriangles(), in.GetNumTriangles());
    const MeshCheck check = CheckMesh(out);
    EXPECT_TRUE(check.indicesInRange && (check.noDegenerate || c.slivers) && check.edgeManifold &&
                check.vertexManifold && check.oriented)
        << check.Describe();
    EXPECT_EQ(check.boundaryEdges, CheckMesh(in).boundaryEdges);
}

INSTANTIATE_TEST_SUITE_P(
    Refine, RefineToEdgeLengthCases,
    ::testing::Values(RefineCase{"Empty", [] { return CObjTriMesh(); }, 1.0f, 0},
                      // Legs exactly at the limit do not count: one long edge per triangle.
                      RefineCase{"EdgesAtLimitAreNotLong", [] { return MakeGrid(1, 1); }, 1.0f, 2},
                      RefineCase{"SquareBelowLimitSplits", [] { return MakeGrid(1, 1); }, 0.99f, -1},
                      // All three edges long, but the third corner lies 1 from a border edge of length 10.
                      RefineCase{"FlatBorderTriangleStays", [] { return MakeTriangle(5.0f, 1.0f); }, 1.0f, 1},
                      RefineCase{"TallBorderTriangleSplits", [] { return MakeTriangle(5.0f, 6.0f); }, 1.0f, -1},
                      // Every round splits every triangle of a closed mesh when the limit
                      // is tiny; the tenth round is the last.
                      RefineCase{"TinyLimitStopsAfterTenRounds", [] { return MakeTetrahedron(); }, 1e-30f, 4 * 59049,
                                 true}),
    [](const ::testing::TestParamInfo<RefineCase>& info) { return std::string(info.param.name); });

struct ClosedCase {
    const char* name;
    CObjTriMesh (*make)();
    float limit;
};

class RefineClosedCases : public ::testing::TestWithParam<ClosedCase> {};

TEST_P(RefineClosedCases, StaysClosedKeepsInputPointsAndShortensEdges)
{
    const ClosedCase& c = GetParam();
    CObjTriMesh in = c.make();
    for (int i = 0; i < in.GetNumPoints(); ++i)
        in.m_vPoints[i].tag = 7 + i;
    CObjTriMesh out;
    CORVARefineMesh refiner;
    ASSERT_EQ(refiner.RefineToEdgeLength(in, out, c.limit, nullptr), 0);
    ExpectClosedValid(out);
    // Genus kept: V - E + F unchanged.
    const auto euler = [](const CObjTriMesh& m) {
        return m.GetNumPoints() - static_cast<int>(Edges(m).size()) + m.GetNumTriangles();
    };
    EXPECT_EQ(euler(out), euler(in));
    EXPECT_GT(out.GetNumTriangles(), in.GetNumTriangles());
    EXPECT_LT(MaxEdge(out), MaxEdge(in));
    for (int i = 0; i < in.GetNumPoints(); ++i) {
        const CORVAPt &p = in.m_vPoints[i], &q = out.m_vPoints[i];
        EXPECT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z && p.nx == q.nx && p.tag == q.tag) << i;
    }
    for (int i = in.GetNumPoints(); i < out.GetNumPoints(); ++i) {
        EXPECT_EQ(out.m_vPoints[i].tag, -1);
        EXPECT_EQ(out.m_vPoints[i].colour, CORVARefineMesh::SplitPointColour);
    }
    for (const CORVAMeshTri& t : out.m_vTriangles)
        EXPECT_NEAR(std::hypot(t.nx, t.ny, t.nz), 1.0f, 1e-4f);
    EXPECT_EQ(out.GetMeshEdges(), nullptr);
    EXPECT_FLOAT_EQ(out.m_fAverageEdgeLength, -1.0f);
}

INSTANTIATE_TEST_SUITE_P(Refine, RefineClosedCases,
                         ::testing::Values(ClosedCase{"Cube", [] { return MakeCube(4.0f); }, 0.7f},
                                           ClosedCase{"Sphere", [] { return MakeSphere(6, 8, 5.0f); }, 0.5f},
                                           ClosedCase{"Icosphere", [] { return MakeIcosphere(1, 3.0f); }, 0.4f}),
                         [](const ::testing::TestParamInfo<ClosedCase>& info) { return std::string(info.param.name); });

TEST(RefineToEdgeLength, LimitThatIsNotPositiveFailsWithACopy)
{
    for (const float limit : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        const CObjTriMesh in = MakeSphere(4, 6, 2.0f);
        CObjTriMesh out = MakeCube();
        CORVARefineMesh refiner;
        EXPECT_EQ(refiner.RefineToEdgeLength(in, out, limit, nullptr), -1) << limit;
        EXPECT_TRUE(SameGeometry(in, out)) << limit;
    }
}

TEST(RefineToEdgeLength, InPlaceMatchesFreshOutputAndDropsTablesAndGrid)
{
    const CObjTriMesh source = MakeSphere(5, 7, 4.0f);
    CObjTriMesh fresh;
    CORVARefineMesh first;
    ASSERT_EQ(first.RefineToEdgeLength(source, fresh, 0.6f, nullptr), 0);

    CObjTriMesh mesh = source;
    mesh.EnsureMeshEdges();
    ASSERT_NE(mesh.GetMeshGrid(1.0f), nullptr);
    CORVARefineMesh second;
    ASSERT_EQ(second.RefineToEdgeLength(mesh, mesh, 0.6f, nullptr), 0);
    EXPECT_TRUE(SameGeometry(mesh, fresh));
    EXPECT_EQ(mesh.GetMeshEdges(), nullptr);
    EXPECT_EQ(mesh.m_pMeshGrid, nullptr);
    ExpectClosedValid(mesh);
}

// On more than one thread the relaxation passes take the flip tests made
// when each pass starts wherever the two triangles are unchanged since: the
// result must be the one of the passes that test every edge as they reach
// it (one thread), on closed and open, flat and curved meshes, and with a
// reference mesh whose edges the flips avoid.
TEST(RefineToEdgeLength, SameResultOnOneAndManyThreads)
{
    struct Case {
        const char* name;
        CObjTriMesh source;
        float limit;
        bool withReference;
    };
    CObjTriMesh wavy = MakeGrid(6, 4);
    for (CORVAPt& p : wavy.m_vPoints) {
        p.x *= 3.0f;
        p.y *= 2.0f;
        p.z = 0.8f * std::sin(p.x) * std::cos(0.7f * p.y);
    }
    wavy.UpdateNormals(false);
    wavy.ComputeBoundingBox();
    CObjTriMesh band = MakeAnnulus(40, 10.0f, 13.0f);
    const std::vector<Case> cases = {
        {"icosphere", MakeIcosphere(2, 5.0f), 0.3f, false},
        {"wavy open grid", wavy, 0.15f, false},
        {"flat band", band, 0.12f, false},
        {"icosphere with reference", MakeIcosphere(1, 5.0f), 0.4f, true},
    };
    for (const Case& c : cases) {
        CObjTriMesh results[3];
        const int threads[3] = {1, 3, 8};
        for (int k = 0; k < 3; ++k) {
            CObjTriMesh reference = c.source;
            CORVARefineMesh refiner;
            orvena::objects::SetMeshLoopThreadOverride(threads[k]);
            EXPECT_EQ(refiner.RefineToEdgeLength(c.source, results[k], c.limit, c.withReference ? &reference : nullptr),
                      0)
                << c.name;
            orvena::objects::SetMeshLoopThreadOverride(0);
        }
        EXPECT_GT(results[0].GetNumTriangles(), 20 * c.source.GetNumTriangles()) << c.name;
        EXPECT_TRUE(SameGeometry(results[0], results[1])) << c.name;
        EXPECT_TRUE(SameGeometry(results[0], results[2])) << c.name;
    }
}

TEST(RefineToEdgeLength, EstimateIsBoundedForTinyLimits)
{
    EXPECT_EQ(CORVARefineMesh::EstimateTriangleCount(0.0, 1.0, 10), 0);
    EXPECT_EQ(CORVARefineMesh::EstimateTriangleCount(std::nan(""), 1.0, 10), 0);
    EXPECT_EQ(CORVARefineMesh::EstimateTriangleCount(1e6, 1e-30, 2), 2 * 59049);
    EXPECT_EQ(CORVARefineMesh::EstimateTriangleCount(1e6, 1e-30, 1000000), 1 << 24);
    EXPECT_EQ(CORVARefineMesh::EstimateTriangleCount(1e6, 0.0, 1000000), 1 << 24);
    EXPECT_EQ(CORVARefineMesh::EstimateTriangleCount(std::sqrt(3.0) / 6.0 * 100.0, 1.0, 1000), 100);
}

// A refinement whose last round splits nothing has looked at every triangle
// after the flips of the round before: no triangle is left that the split
// rule takes (two edges over the limit and, where an edge lies on the
// border, the third corner at least half that edge's length from its line).
// The bands and surfaces go through several rounds of splits and flips
// first, so that triangles kept in one round change in the next.
TEST(RefineToEdgeLength, LastRoundLeavesNothingToSplit)
{
    struct Case {
        const char* name;
        CObjTriMesh mesh;
        float limit;
    };
    const Case cases[] = {
        {"Annulus", MakeAnnulus(24, 1.0f, 3.0f), 0.3f},
        {"ThinAnnulus", MakeAnnulus(60, 2.0f, 2.4f), 0.12f},
        {"WavyGrid", MakeWavyGrid(6, 3, 1.5f, 0.4f), 0.6f},
        {"NoisySphere", MakeNoisySphere(8, 12, 4.0f, 0.3f), 0.7f},
    };
    const CORVAMathCore math;
    for (const Case& c : cases) {
        LogCapture log;
        CORVARefineMesh refiner;
        refiner.m_pMonitor = log.Monitor();
        CObjTriMesh out;
        ASSERT_EQ(refiner.RefineToEdgeLength(c.mesh, out, c.limit, nullptr), 0) << c.name;
        ASSERT_TRUE(log.Contains("Subdivision: Added 0 tris")) << c.name << "\n" << log.Text();
        EXPECT_GT(out.GetNumTriangles(), 8 * c.mesh.GetNumTriangles()) << c.name;
        std::map<Edge, int> uses;
        for (const CORVAMeshTri& t : out.m_vTriangles)
            for (int k = 0; k < 3; ++k) {
                const int a = t.Corner(k), b = t.Corner((k + 1) % 3);
                ++uses[{std::min(a, b), std::max(a, b)}];
            }
        const float limit2 = c.limit * c.limit;
        int splittable = 0;
        for (const CORVAMeshTri& t : out.m_vTriangles) {
            const float* P[3];
            for (int k = 0; k < 3; ++k)
                P[k] = &out.m_vPoints[static_cast<size_t>(t.Corner(k))].x;
            const auto length2 = [&](int k) {
                const float dx = P[k][0] - P[(k + 1) % 3][0], dy = P[k][1] - P[(k + 1) % 3][1],
                            dz = P[k][2] - P[(k + 1) % 3][2];
                return dx * dx + dy * dy + dz * dz;
            };
            int longEdges = 0;
            for (int k = 0; k < 3; ++k)
                longEdges += length2(k) > limit2 ? 1 : 0;
            if (longEdges < 2)
                continue;
            bool flat = false;
            for (int k = 0; k < 3; ++k) {
                const int a = t.Corner(k), b = t.Corner((k + 1) % 3);
                if (uses[{std::min(a, b), std::max(a, b)}] != 1)
                    continue;
                float s = 0.0f, foot[3];
                const float D = math.ProjectPointOnLineThroughPoints(P[(k + 2) % 3], P[k], P[(k + 1) % 3], &s, foot);
                flat = flat || 0.5f * std::sqrt(length2(k)) > D;
            }
            splittable += flat ? 0 : 1;
        }
        EXPECT_EQ(splittable, 0) << c.name;
    }
}

// Point i of the quad stands for reference vertex i through a corner code of
// a reference that has the short diagonal 1-3.
TEST(RefineToEdgeLength, FlipsNeverCreateAnEdgeOfTheReference)
{
    CObjTriMesh reference = MakeLongDiagonalQuad();
    reference.m_vTriangles = {CORVAMeshTri(0, 1, 3), CORVAMeshTri(1, 2, 3)};
    reference.UpdateNormals();
    const int codes[4] = {0, 1, 4, 2};

    struct Case {
        int criterion;
        bool withReference;
        bool expectShortDiagonal;
    };
    for (const Case c : {Case{0, false, true}, Case{1, false, true}, Case{0, true, false}, Case{1, true, false}}) {
        CObjTriMesh in = MakeLongDiagonalQuad();
        for (int i = 0; i < 4; ++i)
            in.m_vPoints[i].tag = codes[i];
        CORVARefineMesh refiner;
        CObjTriMesh scratch;
        // A limit above every edge splits nothing and leaves the reference set for the relaxation.
        ASSERT_EQ(refiner.RefineToEdgeLength(in, scratch, 100.0f, c.withReference ? &reference : nullptr), 0);
        EXPECT_EQ(scratch.GetNumTriangles(), 2);
        CObjTriMesh out;
        EXPECT_EQ(refiner.RelaxEdges(in, out, c.criterion), 0);
        EXPECT_EQ(Edges(out).count({1, 3}) == 1, c.expectShortDiagonal) << c.criterion << " " << c.withReference;
        EXPECT_EQ(Edges(out).count({0, 2}) == 1, !c.expectShortDiagonal) << c.criterion << " " << c.withReference;
        const MeshCheck check = CheckMesh(out);
        EXPECT_TRUE(check.oriented && check.edgeManifold) << check.Describe();
    }
}

TEST(RefineToEdgeLength, RefinementWithReferenceAddsNoReferenceEdge)
{
    CObjTriMesh reference = MakeSphere(4, 6, 3.0f);
    reference.EnsureMeshEdges();
    CObjTriMesh in = reference;
    for (int t = 0; t < in.GetNumTriangles(); ++t)
        for (int k = 0; k < 3; ++k)
            in.m_vPoints[in.m_vTriangles[t].Corner(k)].tag = 3 * t + k;
    const std::set<Edge> before = Edges(reference);
    CObjTriMesh out;
    CORVARefineMesh refiner;
    ASSERT_EQ(refiner.RefineToEdgeLength(in, out, 0.8f, &reference), 0);
    ExpectClosedValid(out);
    for (const Edge& e : Edges(out)) {
        if (e.first >= in.GetNumPoints() || e.second >= in.GetNumPoints())
            continue;
        EXPECT_EQ(before.count(e), 1u) << e.first << "-" << e.second;
    }
}

struct RelaxCase {
    const char* name;
    CObjTriMesh (*make)();
    int criterion;
    bool expectUnchanged;
};

class RelaxEdgesCases : public ::testing::TestWithParam<RelaxCase> {};

TEST_P(RelaxEdgesCases, FlipsByCriterion)
{
    const RelaxCase& c = GetParam();
    const CObjTriMesh in = c.make();
    CObjTriMesh out;
    CORVARefineMesh refiner;
    EXPECT_EQ(refiner.RelaxEdges(in, out, c.criterion), 0);
    EXPECT_EQ(refiner.m_nFlipCriterion, c.criterion);
    EXPECT_EQ(SameGeometry(in, out), c.expectUnchanged);
    const MeshCheck check = CheckMesh(out);
    EXPECT_TRUE(check.oriented && check.edgeManifold && check.vertexManifold) << check.Describe();
    EXPECT_EQ(out.GetMeshEdges(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Relax, RelaxEdgesCases,
                         ::testing::Values(RelaxCase{"LongDiagonalCircumcircle", MakeLongDiagonalQuad, 0, false},
                                           RelaxCase{"LongDiagonalMinimumAngle", MakeLongDiagonalQuad, 1, false},
                                           RelaxCase{"UnknownCriterionRefusesAll", MakeLongDiagonalQuad, 2, true},
                                           // Both diagonals of a square give 45 degrees: equal is no gain.
                                           RelaxCase{"SquareMinimumAngleEqual", [] { return MakeGrid(1, 1); }, 1, true},
                                           RelaxCase{"TetrahedronHasNoFreeFlip", [] { return MakeTetrahedron(); }, 0,
                                                     true}),
                         [](const ::testing::TestParamInfo<RelaxCase>& info) { return std::string(info.param.name); });

// A flat n x n grid of unit cells whose points are shifted by up to 0.4 in x
// and y (a fixed hash of the index) and whose cells are cut along the
// diagonal that gives the worse triangles, so that flips run across the
// grid in cascades and a triangle kept in one pass has to flip in a later
// one after its neighbours did.
CObjTriMesh MakeBadlyCutJitteredGrid(int n)
{
    CObjTriMesh mesh;
    const auto shift = [](uint32_t i, uint32_t salt) {
        uint32_t h = (i + 1u) * 2654435761u ^ salt;
        h ^= h >> 15;
        h *= 2246822519u;
        h ^= h >> 13;
        return 0.8f * (static_cast<float>(h % 1000u) / 999.0f - 0.5f);
    };
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const uint32_t index = static_cast<uint32_t>(j * (n + 1) + i);
            const bool inside = i > 0 && j > 0 && i < n && j < n;
            CORVAPt p;
            p.x = static_cast<float>(i) + (inside ? shift(index, 0x9e37u) : 0.0f);
            p.y = static_cast<float>(j) + (inside ? shift(index, 0x7f4au) : 0.0f);
            mesh.m_vPoints.push_back(p);
        }
    const auto at = [&](int i, int j) { return j * (n + 1) + i; };
    const auto length2 = [&](int a, int b) {
        const CORVAPt &p = mesh.m_vPoints[a], &q = mesh.m_vPoints[b];
        return (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y);
    };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            if (length2(a, c) >= length2(b, d)) {
                mesh.m_vTriangles.emplace_back(a, b, c);
                mesh.m_vTriangles.emplace_back(a, c, d);
            } else {
                mesh.m_vTriangles.emplace_back(a, b, d);
                mesh.m_vTriangles.emplace_back(b, c, d);
            }
        }
    mesh.UpdateNormals();
    mesh.ComputeBoundingBox();
    return mesh;
}

// The relaxation skips triangles it has tested before and that have not
// changed since; one that it skips while a neighbour changed would keep an
// edge the criterion flips, and a second relaxation would find it.
TEST(RelaxEdges, RelaxedMeshHasNothingLeftToFlip)
{
    struct Case {
        const char* name;
        CObjTriMesh (*make)();
        int criterion;
    };
    const Case cases[] = {
        {"JitteredGridCircumcircle", [] { return MakeBadlyCutJitteredGrid(24); }, CORVARefineMesh::Circumcircle},
        {"JitteredGridMinimumAngle", [] { return MakeBadlyCutJitteredGrid(24); }, CORVARefineMesh::MinimumAngle},
        {"FineJitteredGridCircumcircle", [] { return MakeBadlyCutJitteredGrid(60); }, CORVARefineMesh::Circumcircle},
    };
    for (const Case& c : cases) {
        const CObjTriMesh in = c.make();
        CObjTriMesh once, twice;
        CORVARefineMesh first, second;
        ASSERT_EQ(first.RelaxEdges(in, once, c.criterion), 0) << c.name;
        EXPECT_FALSE(SameGeometry(in, once)) << c.name << ": the fixture has edges to flip";
        ASSERT_EQ(second.RelaxEdges(once, twice, c.criterion), 0) << c.name;
        EXPECT_TRUE(SameGeometry(once, twice)) << c.name;
        const MeshCheck check = CheckMesh(once);
        EXPECT_TRUE(check.oriented && check.edgeManifold && check.vertexManifold) << c.name << check.Describe();
    }
}

TEST(RelaxEdges, CriterionCarriesOverToLaterRefinement)
{
    CORVARefineMesh refiner;
    EXPECT_EQ(refiner.m_nFlipCriterion, 0);
    CObjTriMesh out;
    refiner.RelaxEdges(MakeGrid(1, 1), out, 1);
    refiner.RefineToEdgeLength(MakeSphere(4, 6, 2.0f), out, 0.7f, nullptr);
    EXPECT_EQ(refiner.m_nFlipCriterion, 1);
    ExpectClosedValid(out);
}

// ---- parallel edge splitting ----

struct ThreadOverride {
    explicit ThreadOverride(int threads) { orvena::objects::SetMeshLoopThreadOverride(threads); }
    ~ThreadOverride() { orvena::objects::SetMeshLoopThreadOverride(0); }
};

// Signed area of triangle t seen along n.
double SignedArea(const CObjTriMesh& mesh, const CORVAMeshTri& t, const float* n)
{
    const CORVAPt &a = mesh.m_vPoints[t.i0], &b = mesh.m_vPoints[t.i1], &c = mesh.m_vPoints[t.i2];
    const double u[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, v[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
    const double x[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    return 0.5 * (x[0] * n[0] + x[1] * n[1] + x[2] * n[2]);
}

// For every edge of the output: the new points lie on the edge of the input
// triangle they came from, so each output edge between points on one input
// edge is one piece of it. Longest such piece.
float LongestPieceOnInputEdges(const CObjTriMesh& in, const CObjTriMesh& out)
{
    float longest = 0.0f;
    const auto onSegment = [](const CORVAPt& p, const CORVAPt& a, const CORVAPt& b) {
        const double ab[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, ap[3] = {p.x - a.x, p.y - a.y, p.z - a.z};
        const double l2 = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
        const double s = (ab[0] * ap[0] + ab[1] * ap[1] + ab[2] * ap[2]) / l2;
        const double d[3] = {ap[0] - s * ab[0], ap[1] - s * ab[1], ap[2] - s * ab[2]};
        return s >= -1e-5 && s <= 1 + 1e-5 && d[0] * d[0] + d[1] * d[1] + d[2] * d[2] < 1e-10 * (1 + l2);
    };
    for (const CORVAMeshTri& t : in.m_vTriangles)
        for (int k = 0; k < 3; ++k) {
            const CORVAPt &a = in.m_vPoints[t.Corner(k)], &b = in.m_vPoints[t.Corner((k + 1) % 3)];
            for (const CORVAMeshTri& o : out.m_vTriangles)
                for (int j = 0; j < 3; ++j) {
                    const CORVAPt &p = out.m_vPoints[o.Corner(j)], &q = out.m_vPoints[o.Corner((j + 1) % 3)];
                    if (onSegment(p, a, b) && onSegment(q, a, b))
                        longest = std::max(longest, std::hypot(p.x - q.x, p.y - q.y, p.z - q.z));
                }
        }
    return longest;
}

CObjTriMesh Triangle(float bx, float by, float cx, float cy)
{
    return MakeMeshOf({{0.0f, 0.0f, 0.0f}, {bx, by, 0.0f}, {cx, cy, 0.0f}}, {{0, 1, 2}});
}

struct SplitCase {
    const char* name;
    CObjTriMesh (*make)();
    float limit;
    uint8_t border;
    int points;      // output points
    int triangles;   // output triangles
    int stretched;   // in the log line
    int boundaryEdges;
};

class SplitLongEdgesParallelCases : public ::testing::TestWithParam<SplitCase> {};

// Counts, the log line, the kept input points, the new points' records, the
// area covered and the orientation of every new triangle.
TEST_P(SplitLongEdgesParallelCases, SplitsAsTheRulesSay)
{
    const SplitCase& c = GetParam();
    CObjTriMesh in = c.make();
    for (int i = 0; i < in.GetNumPoints(); ++i)
        in.m_vPoints[i].tag = 40 + i;
    LogCapture log;
    CORVARefineMesh refiner;
    refiner.m_pMonitor = log.Monitor();
    CObjTriMesh out;
    ASSERT_EQ(refiner.SplitLongEdgesParallel(in, out, c.limit, c.border), 0);
    EXPECT_EQ(out.GetNumPoints(), c.points);
    EXPECT_EQ(out.GetNumTriangles(), c.triangles);
    const std::string line = "Refine " + std::to_string(in.GetNumPoints()) + " -> " + std::to_string(c.points) +
                             " points, " + std::to_string(in.GetNumTriangles()) + " -> " + std::to_string(c.triangles) +
                             " tris, " + std::to_string(c.stretched) + " stretched tris: ";
    EXPECT_TRUE(log.Contains(line)) << log.Text();
    EXPECT_TRUE(log.Monitor()->m_bLogging);

    for (int i = 0; i < in.GetNumPoints(); ++i) {
        const CORVAPt &p = in.m_vPoints[i], &q = out.m_vPoints[i];
        EXPECT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z && p.nx == q.nx && p.tag == q.tag) << i;
    }
    for (int i = in.GetNumPoints(); i < out.GetNumPoints(); ++i) {
        EXPECT_EQ(out.m_vPoints[i].tag, 0);
        EXPECT_EQ(out.m_vPoints[i].colour, CORVARefineMesh::SplitPointColour);
        EXPECT_FLOAT_EQ(out.m_vPoints[i].nz, 1.0f);
    }
    const float n[3] = {0.0f, 0.0f, 1.0f};
    double areaIn = 0.0, areaOut = 0.0;
    for (const CORVAMeshTri& t : in.m_vTriangles)
        areaIn += SignedArea(in, t, n);
    for (const CORVAMeshTri& t : out.m_vTriangles) {
        const double a = SignedArea(out, t, n);
        areaOut += a;
        // The widened shape is an affine image of the real one: no
        // triangle comes back inverted.
        EXPECT_GT(a, 0.0);
        EXPECT_EQ(t.tag, 0);
        EXPECT_EQ(t.nz, 1.0f);
    }
    EXPECT_NEAR(areaOut, areaIn, 1e-5 * areaIn);
    const MeshCheck check = CheckMesh(out);
    EXPECT_TRUE(check.indicesInRange && check.edgeManifold && check.oriented && check.unusedVertices == 0)
        << check.Describe();
    EXPECT_EQ(check.boundaryEdges, c.boundaryEdges);
    if (c.border == 0) {
        EXPECT_LE(LongestPieceOnInputEdges(in, out), c.limit * 1.00001f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Split, SplitLongEdgesParallelCases,
    ::testing::Values(
        // Legs exactly at the limit get no point; the diagonal gets one.
        SplitCase{"EdgeAtLimitGetsNoPoint", [] { return Triangle(1, 0, 0, 1); }, 1.0f, 0, 4, 2, 0, 4},
        // 3, 4 and 5 times the limit: 2, 3 and 4 new points.
        SplitCase{"ExactMultiplesOfTheLimit", [] { return Triangle(4, 0, 0, 3); }, 1.0f, 0, 12, 10, 0, 12},
        // All edges short: no new point, but counted as stretched.
        SplitCase{"ShortTriangleStaysOne", [] { return Triangle(1, 0, 0, 1); }, 2.0f, 0, 3, 1, 1, 3},
        SplitCase{"BorderEdgesSplit", [] { return MakeGrid(1, 1); }, 0.8f, 0, 9, 8, 0, 8},
        // Only the diagonal is split; both triangles are cut anew.
        SplitCase{"BorderFlagKeepsBorderEdges", [] { return MakeGrid(1, 1); }, 0.8f, 1, 5, 4, 0, 4},
        // 13 inner edges of a 3 x 2 grid, one point each.
        SplitCase{"BorderFlagOnAGrid", [] { return MakeGrid(3, 2); }, 0.8f, 1, 25, 38, 0, 10},
        // One short edge of 0.5 and two of 5.006 (6 pieces each).
        SplitCase{"OneShortEdgeIsStretched", [] { return Triangle(0.5f, 0, 0.25f, 5); }, 1.0f, 0, 13, 11, 1, 13},
        // Legs of 0.5 short, hypotenuse 0.707 in two pieces.
        SplitCase{"TwoShortEdgesAreStretched", [] { return Triangle(0.5f, 0, 0, 0.5f); }, 0.6f, 0, 4, 2, 1, 4}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

TEST(SplitLongEdgesParallel, TriangleWithoutNewPointsKeepsItsCornersAndNormal)
{
    CObjTriMesh in = MakeMeshOf({{0, 0, 0}, {1, 0, 0.5f}, {0, 1, 0.25f}}, {{0, 1, 2}});
    in.m_vTriangles[0].tag = 9;
    CObjTriMesh out;
    CORVARefineMesh refiner;
    ASSERT_EQ(refiner.SplitLongEdgesParallel(in, out, 5.0f, 0), 0);
    ASSERT_EQ(out.GetNumTriangles(), 1);
    const CORVAMeshTri &a = in.m_vTriangles[0], &b = out.m_vTriangles[0];
    EXPECT_TRUE(a.i0 == b.i0 && a.i1 == b.i1 && a.i2 == b.i2);
    EXPECT_TRUE(a.nx == b.nx && a.ny == b.ny && a.nz == b.nz);
    EXPECT_EQ(b.tag, 0);
}

TEST(SplitLongEdgesParallel, ClosedMeshesStayClosedWithSharedPoints)
{
    for (CObjTriMesh in : {MakeSphere(6, 8, 5.0f), MakeCube(3.0f), MakeTorus(12, 6)}) {
        CObjTriMesh out;
        CORVARefineMesh refiner;
        ASSERT_EQ(refiner.SplitLongEdgesParallel(in, out, 0.4f, 1), 0);
        const MeshCheck check = CheckMesh(out);
        EXPECT_TRUE(check.indicesInRange && check.closed && check.edgeManifold && check.vertexManifold &&
                    check.oriented && check.unusedVertices == 0)
            << check.Describe();
        EXPECT_NEAR(SignedVolume(out), SignedVolume(in), 1e-4 * SignedVolume(in));
        EXPECT_LE(LongestPieceOnInputEdges(in, out), 0.400004f);
        float box[6], inBox[6];
        out.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
        in.GetBoundingBox(inBox[0], inBox[1], inBox[2], inBox[3], inBox[4], inBox[5]);
        EXPECT_TRUE(std::equal(box, box + 6, inBox));
        EXPECT_EQ(out.m_fAverageEdgeLength, -1.0f);
    }
}

TEST(SplitLongEdgesParallel, SameMeshForOneAndSixteenThreads)
{
    CObjTriMesh jaw = MakeSyntheticJaw(30000);
    const float limit = 0.5f * jaw.GetAverageEdgeLength();
    CObjTriMesh one, sixteen;
    CORVARefineMesh refiner;
    {
        ThreadOverride threads(1);
        ASSERT_EQ(refiner.SplitLongEdgesParallel(jaw, one, limit, 0), 0);
    }
    {
        ThreadOverride threads(16);
        ASSERT_EQ(refiner.SplitLongEdgesParallel(jaw, sixteen, limit, 0), 0);
    }
    EXPECT_GT(one.GetNumTriangles(), 3 * jaw.GetNumTriangles());
    EXPECT_TRUE(SameGeometry(one, sixteen));
    const MeshCheck check = CheckMesh(sixteen);
    EXPECT_TRUE(check.indicesInRange && check.edgeManifold && check.oriented && check.unusedVertices == 0)
        << check.Describe();
    EXPECT_GT(check.boundaryEdges, CheckMesh(jaw).boundaryEdges);
}

TEST(SplitLongEdgesParallel, LimitThatIsNotPositiveFailsAndLeavesTheOutput)
{
    CObjTriMesh in = MakeCube(2.0f);
    for (const float limit : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        CObjTriMesh out = MakeTetrahedron();
        CORVARefineMesh refiner;
        EXPECT_EQ(refiner.SplitLongEdgesParallel(in, out, limit, 0), -1);
        EXPECT_EQ(out.GetNumTriangles(), 4);
        EXPECT_EQ(out.GetNumPoints(), 4);
    }
}

// A limit so small that the pieces could not be indexed, a corner that is
// not a number or one outside the points: refused, output untouched.
TEST(SplitLongEdgesParallel, PiecesBeyondTheIndexRangeFail)
{
    CObjTriMesh in = MakeCube(2.0f);
    CObjTriMesh out = MakeTetrahedron();
    CORVARefineMesh refiner;
    EXPECT_EQ(refiner.SplitLongEdgesParallel(in, out, 1e-9f, 0), -1);
    EXPECT_EQ(out.GetNumTriangles(), 4);
    // A corner that is not a number gives no piece count either.
    in.m_vPoints[3].x = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(refiner.SplitLongEdgesParallel(in, out, 0.5f, 0), -1);
    EXPECT_EQ(out.GetNumTriangles(), 4);
    // Nor a corner outside the points.
    CObjTriMesh broken = MakeCube(2.0f);
    broken.m_vTriangles[5].i1 = 8;
    EXPECT_EQ(refiner.SplitLongEdgesParallel(broken, out, 0.5f, 0), -1);
    EXPECT_EQ(out.GetNumTriangles(), 4);
}

// Neighbours that run the same way along an edge, or a third triangle on one
// edge, must not share (or leave unset) the points of that edge.
TEST(SplitLongEdgesParallel, InconsistentNeighboursKeepValidIndices)
{
    for (CObjTriMesh in : {MakeSphereFlipped300Against100(), MakeThreeTrianglesOnOneEdge()}) {
        CObjTriMesh out;
        CORVARefineMesh refiner;
        ASSERT_EQ(refiner.SplitLongEdgesParallel(in, out, 0.1f, 0), 0);
        const MeshCheck check = CheckMesh(out);
        EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.unusedVertices == 0) << check.Describe();
        EXPECT_LE(LongestPieceOnInputEdges(in, out), 0.100001f);
    }
}

TEST(SplitLongEdgesParallel, InPlace)
{
    CObjTriMesh in = MakeSphere(4, 6, 2.0f);
    CObjTriMesh copy = in, expected;
    CORVARefineMesh refiner;
    ASSERT_EQ(refiner.SplitLongEdgesParallel(copy, expected, 0.3f, 0), 0);
    ASSERT_EQ(refiner.SplitLongEdgesParallel(in, in, 0.3f, 0), 0);
    EXPECT_TRUE(SameGeometry(in, expected));
}

// The widened short edge: length `limit` about its midpoint, perpendicular
// to the line from the midpoint to the third corner.
TEST(RegularizeStretchedTriangle, WidensOneShortEdgeAndReplacesTwo)
{
    CORVARefineMesh refiner;
    struct Row {
        std::array<float, 9> corners;
        float limit;
        int result;
    };
    const Row rows[] = {
        {{0, 0, 0, 2, 0, 0, 0, 2, 0}, 2.0f, CORVARefineMesh::NotStretched},
        {{0, 0, 0, 0.5f, 0, 0, 0.25f, 5, 0}, 1.0f, CORVARefineMesh::OneShortEdge},   // AB
        {{0.25f, 5, 0, 0, 0, 0, 0.5f, 0, 0}, 1.0f, CORVARefineMesh::OneShortEdge},   // BC
        {{0.5f, 0, 0, 0.25f, 5, 0, 0, 0, 0}, 1.0f, CORVARefineMesh::OneShortEdge},   // CA
        {{0, 0, 0, 0.5f, 0, 0, 0, 0.5f, 0}, 0.6f, CORVARefineMesh::TwoShortEdges},
        {{0, 0, 0, 0.1f, 0, 0, 0, 0.1f, 0}, 1.0f, CORVARefineMesh::TwoShortEdges},
    };
    for (const Row& row : rows) {
        std::array<float, 9> p = row.corners;
        EXPECT_EQ(refiner.RegularizeStretchedTriangle(&p[0], &p[3], &p[6], row.limit), row.result);
        if (row.result == CORVARefineMesh::NotStretched) {
            EXPECT_EQ(p, row.corners);
        } else if (row.result == CORVARefineMesh::TwoShortEdges) {
            EXPECT_EQ(p, (std::array<float, 9>{0, 0, 0, 2, 0, 0, 1, 2, 0}));
        } else {
            // The short edge is the one of two corners at y = 0 (0 and 0.5).
            int a = -1, b = -1, r = -1;
            for (int k = 0; k < 3; ++k)
                (row.corners[3 * k + 1] == 5 ? r : (a < 0 ? a : b)) = k;
            const float M[3] = {0.25f, 0.0f, 0.0f};
            const float* P = &p[3 * a];
            const float* Q = &p[3 * b];
            EXPECT_NEAR(std::hypot(P[0] - Q[0], P[1] - Q[1], P[2] - Q[2]), row.limit, 1e-6f);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR((P[i] + Q[i]) / 2, M[i], 1e-6f);
            const float RM[3] = {p[3 * r] - M[0], p[3 * r + 1] - M[1], p[3 * r + 2] - M[2]};
            EXPECT_NEAR((P[0] - Q[0]) * RM[0] + (P[1] - Q[1]) * RM[1] + (P[2] - Q[2]) * RM[2], 0.0f, 1e-5f);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(p[3 * r + i], row.corners[3 * r + i]);
        }
    }
}

}   // namespace
