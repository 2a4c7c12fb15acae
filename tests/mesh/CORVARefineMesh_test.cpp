/*
 * Checks the two operations of CORVARefineMesh, splitting edges longer than a limit and flipping
 * edges by a criterion. Since the exact triangulation is hard to state beforehand, most tests
 * judge the output by its topology, its edge set or a comparison with a second run. The refiner
 * keeps state between calls: RelaxEdges stores the flip criterion, and RefineToEdgeLength leaves
 * its reference mesh behind for a later relaxation, so the order of calls on one object matters.
 * Point tags tie the input points to corners of that reference.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "mesh/CORVARefineMesh.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;

using Edge = std::pair<int, int>;

// The smaller index goes first, so an edge shared by two triangles with opposite runs is stored
// once. On a closed mesh the set therefore has 3/2 as many entries as there are triangles.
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

// Adds to the topology checks that no vertex is left unused, which would also falsify the Euler
// count V - E + F below.
void ExpectClosedValid(const CObjTriMesh& mesh)
{
    const MeshCheck check = CheckMesh(mesh);
    EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.closed && check.edgeManifold &&
                check.vertexManifold && check.oriented && check.unusedVertices == 0)
        << check.Describe();
}

// Floats are compared exactly, because the callers expect identical results and not similar ones.
// Edge tables, the grid and cached lengths are not compared; a NaN coordinate makes even a mesh
// and its own copy differ.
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

// The base runs from (0, 0) to (10, 0), so cy is the distance of the third corner from that edge.
// All three edges are border edges.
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
    // Each triangle has a smallest angle of about 14 degrees, atan(0.5 / 2). Across the short
    // diagonal 1-3 the smallest angle is about 28 degrees, and the two angles facing 0-2 add up to
    // more than 180 degrees, so both the angle and the circumcircle criterion favour the flip.
    mesh.m_vTriangles.emplace_back(0, 1, 2);
    mesh.m_vTriangles.emplace_back(0, 2, 3);
    mesh.UpdateNormals();
    mesh.ComputeBoundingBox();
    return mesh;
}

// The shape is given as a plain function pointer, so the lambdas in the tables may not capture
// anything; each test builds its own mesh from it.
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
    // An unchanged number of border edges shows that refinement adds points inside the surface and
    // does not divide the border.
    EXPECT_EQ(check.boundaryEdges, CheckMesh(in).boundaryEdges);
}

// In the unit square the legs are 1 and the diagonal 1.41. At limit 1 each triangle has one long
// edge and stays; at 0.99 all three are long and each third corner lies 1 from its border edge, so
// they split. A split at the centroid makes three triangles of one, so ten rounds turn 4 into 4 *
// 3^10 = 4 * 59049.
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
    // Distinct tags from 7 upwards cannot be mistaken for the -1 that marks a new point, and they
    // show whether an input point kept its place.
    for (int i = 0; i < in.GetNumPoints(); ++i)
        in.m_vPoints[i].tag = 7 + i;
    CObjTriMesh out;
    CORVARefineMesh refiner;
    ASSERT_EQ(refiner.RefineToEdgeLength(in, out, c.limit, nullptr), 0);
    ExpectClosedValid(out);
    // Genus kept: V - E + F unchanged.
    const auto euler = [](const CObjTriMesh& m) {
        // Putting a point into a triangle adds 1 vertex, 3 edges and 2 triangles, and 1 - 3 + 2 =
        // 0. An edge flip changes none of the three counts, so any difference here means a hole, a
        // lost triangle or a joined part.
        return m.GetNumPoints() - static_cast<int>(Edges(m).size()) + m.GetNumTriangles();
    };
    EXPECT_EQ(euler(out), euler(in));
    EXPECT_GT(out.GetNumTriangles(), in.GetNumTriangles());
    EXPECT_LT(MaxEdge(out), MaxEdge(in));
    // Input points keep their index and new ones are appended behind them. Callers can therefore
    // go on using old point numbers in the refined mesh.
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
    // Data derived from the old triangles must not survive: the edge tables are gone and the
    // average edge length is back at -1.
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
    // NaN is in the list because it fails every comparison: a guard written as limit <= 0 would
    // let it through, while one that asks for limit > 0 stops it.
    for (const float limit : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        const CObjTriMesh in = MakeSphere(4, 6, 2.0f);
        // The output starts as a cube, so contents left over from before the call would show.
        // Despite the -1 the caller receives a usable copy of the input.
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
    // Tables and grid are built first so that the checks after the call have something to lose.
    // With input and output the same object, reading from points already overwritten would make
    // the result differ from the fresh one.
    mesh.EnsureMeshEdges();
    ASSERT_NE(mesh.GetMeshGrid(1.0f), nullptr);
    CORVARefineMesh second;
    ASSERT_EQ(second.RefineToEdgeLength(mesh, mesh, 0.6f, nullptr), 0);
    EXPECT_TRUE(SameGeometry(mesh, fresh));
    EXPECT_EQ(mesh.GetMeshEdges(), nullptr);
    EXPECT_EQ(mesh.m_pMeshGrid, nullptr);
    ExpectClosedValid(mesh);
}

TEST(RefineToEdgeLength, SameResultOnOneAndManyThreads)
{
    const CObjTriMesh source = MakeIcosphere(2, 5.0f);
    CObjTriMesh one, many;
    CORVARefineMesh refiner;
    orvena::objects::SetMeshLoopThreadOverride(1);
    refiner.RefineToEdgeLength(source, one, 0.3f, nullptr);
    orvena::objects::SetMeshLoopThreadOverride(8);
    refiner.RefineToEdgeLength(source, many, 0.3f, nullptr);
    // The override outlives the test, so it is set back before the comparison and later tests do
    // not inherit eight threads.
    orvena::objects::SetMeshLoopThreadOverride(0);
    EXPECT_TRUE(SameGeometry(one, many));
}

TEST(RefineToEdgeLength, EstimateIsBoundedForTinyLimits)
{
    EXPECT_EQ(CORVARefineMesh::EstimateTriangleCount(0.0, 1.0, 10), 0);
    EXPECT_EQ(CORVARefineMesh::EstimateTriangleCount(std::nan(""), 1.0, 10), 0);
    // The bound is what ten rounds can produce: 2 input triangles give at most 2 * 3^10 = 118098.
    EXPECT_EQ(CORVARefineMesh::EstimateTriangleCount(1e6, 1e-30, 2), 2 * 59049);
    // A million triangles times 59049 is about 5.9e10, more than an int holds, so the estimate
    // ends at 2^24 = 16777216. A limit of 0 takes the same cap instead of dividing by zero.
    EXPECT_EQ(CORVARefineMesh::EstimateTriangleCount(1e6, 1e-30, 1000000), 1 << 24);
    EXPECT_EQ(CORVARefineMesh::EstimateTriangleCount(1e6, 0.0, 1000000), 1 << 24);
    // At limit 1 a triangle accounts for sqrt(3) / 6, about 0.289, of the first argument, so 28.9
    // gives 100, well below both bounds.
    EXPECT_EQ(CORVARefineMesh::EstimateTriangleCount(std::sqrt(3.0) / 6.0 * 100.0, 1.0, 1000), 100);
}

// Point i of the quad stands for reference vertex i through a corner code of
// a reference that has the short diagonal 1-3.
TEST(RefineToEdgeLength, FlipsNeverCreateAnEdgeOfTheReference)
{
    CObjTriMesh reference = MakeLongDiagonalQuad();
    reference.m_vTriangles = {CORVAMeshTri(0, 1, 3), CORVAMeshTri(1, 2, 3)};
    reference.UpdateNormals();
    // A code is 3 * triangle + corner in the reference. Code 4 is triangle 1, corner 1, which is
    // vertex 2 of (1, 2, 3); code 2 is triangle 0, corner 2, which is vertex 3 of (0, 1, 3). The
    // four codes thus stand for the vertices 0, 1, 2, 3.
    const int codes[4] = {0, 1, 4, 2};

    struct Case {
        int criterion;
        bool withReference;
        bool expectShortDiagonal;
    };
    // Both criteria want the short diagonal 1-3. The reference already has an edge between these
    // vertices, so with it the flip is refused and the long diagonal stays.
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
        // The relaxation takes no reference of its own and uses the one the refiner kept from the
        // call above. It starts again from the tagged input, not from the scratch result.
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
    // A vertex shared by several triangles ends up with the code of the last one visited. Any of
    // them would do, as they all lead back to the same vertex.
    for (int t = 0; t < in.GetNumTriangles(); ++t)
        for (int k = 0; k < 3; ++k)
            in.m_vPoints[in.m_vTriangles[t].Corner(k)].tag = 3 * t + k;
    const std::set<Edge> before = Edges(reference);
    CObjTriMesh out;
    CORVARefineMesh refiner;
    ASSERT_EQ(refiner.RefineToEdgeLength(in, out, 0.8f, &reference), 0);
    ExpectClosedValid(out);
    // An edge that ends in a new point cannot belong to the reference. Between two input points an
    // edge may only be one that was there before, since a flip to a new pair is barred or would
    // show up here.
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

// Flips may change which vertices are joined but not the topology. An unchanged case must match
// exactly, normals and tags included.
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

// Accepting an equal angle would let the square's diagonal flip back and forth. In a tetrahedron
// every pair of corners is already joined, so any flip would add an edge that exists, and the mesh
// has to stay as it is.
INSTANTIATE_TEST_SUITE_P(Relax, RelaxEdgesCases,
                         ::testing::Values(RelaxCase{"LongDiagonalCircumcircle", MakeLongDiagonalQuad, 0, false},
                                           RelaxCase{"LongDiagonalMinimumAngle", MakeLongDiagonalQuad, 1, false},
                                           RelaxCase{"UnknownCriterionRefusesAll", MakeLongDiagonalQuad, 2, true},
                                           // Both diagonals of a square give 45 degrees: equal is no gain.
                                           RelaxCase{"SquareMinimumAngleEqual", [] { return MakeGrid(1, 1); }, 1, true},
                                           RelaxCase{"TetrahedronHasNoFreeFlip", [] { return MakeTetrahedron(); }, 0,
                                                     true}),
                         [](const ::testing::TestParamInfo<RelaxCase>& info) { return std::string(info.param.name); });

TEST(RelaxEdges, CriterionCarriesOverToLaterRefinement)
{
    CORVARefineMesh refiner;
    EXPECT_EQ(refiner.m_nFlipCriterion, 0);
    CObjTriMesh out;
    // The criterion stays with the refiner after the call, so the following refinement flips by
    // criterion 1 although it has no parameter for it. A caller who wants the default again needs
    // a fresh refiner.
    refiner.RelaxEdges(MakeGrid(1, 1), out, 1);
    refiner.RefineToEdgeLength(MakeSphere(4, 6, 2.0f), out, 0.7f, nullptr);
    EXPECT_EQ(refiner.m_nFlipCriterion, 1);
    ExpectClosedValid(out);
}

}   // namespace
