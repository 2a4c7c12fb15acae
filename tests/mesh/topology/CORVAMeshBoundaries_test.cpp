/*
 * Checks how CORVAMeshBoundaries turns the open edges of a triangle mesh into closed loops of
 * points. A table of small shapes gives the start vertices expected from the loop tracer and the
 * part tracer, and the parameterised tests run both tracers over it. The remaining tests cover
 * limits, numbering, logging, broken input, reused adjacency tables, thread counts and the
 * document command. Traced points carry an edge code in their tag, 3 * triangle + edge, which the
 * checks decode. The tracers append clouds that the caller owns, so the tests read them first and
 * then free them with DeleteAll.
 */
#include "mesh/topology/CORVAMeshBoundaries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "mesh/MeshFuncTestSupport.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "support/MeshShapes.h"

namespace {

using orvena::test::DeleteAll;
using orvena::test::EdgeStartVertices;
using orvena::test::LogCapture;
using orvena::test::MeshFrom;
using orvena::test::PointsOnTheirVertices;
using orvena::test::Tags;
using Loops = std::vector<std::vector<int>>;

// Two fans around vertex 0 whose first listed triangle is the middle one of
// the first fan, so that the lowest open edge lies inside a rim run.
CObjTriMesh BowTieMiddleFirst()
{
    // The swap puts triangle (0, 2, 3) at index 0. Its edges at vertex 0 are shared, so its one
    // open edge is 2-3 with code 1. The loop tracer therefore starts at vertex 2 and gives 2, 3,
    // 4, 0, 1, while the part tracer is still expected to start at vertex 0.
    CObjTriMesh mesh = orvena::test::MakeBowTieFan(3);
    std::swap(mesh.m_vTriangles[0], mesh.m_vTriangles[1]);
    mesh.UpdateNormals(false);
    return mesh;
}

CObjTriMesh SingleTriangle() { return MeshFrom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}); }

CObjTriMesh TwoTrianglesSharingAVertex()
{
    // The triangles have vertex 0 in common but no edge, so all six edges are open. The loop
    // tracer gives two loops of three, the part tracer one curve of six points that passes vertex
    // 0 twice.
    return MeshFrom({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {-1, 0, 0}, {-1, -1, 0}}, {{0, 1, 2}, {0, 3, 4}});
}

// One shape with the results expected from both tracers. The mesh comes from a function, so each
// test builds its own copy and no adjacency tables carry over from another test.
struct BoundaryCase {
    const char* name;
    std::function<CObjTriMesh()> make;
    Loops loops;    // GetBoundaryClouds, as start vertices in order
    Loops curves;   // GetPartBoundaries
};

// The order inside a loop matters, since the checks compare whole sequences: a different start
// edge or direction fails a row even when the rim is the same. The two lists differ just for the
// shapes with a singular vertex, where separate loops become one curve. Closed shapes expect empty
// lists.
const BoundaryCase BoundaryCases[] = {
    {"open strip", [] { return orvena::test::MakeStrip(2); }, {{0, 2, 4, 5, 3, 1}}, {{0, 2, 4, 5, 3, 1}}},
    // Outer rim counter-clockwise, inner rim clockwise seen from the normals (+z).
    {"annulus",
     [] { return orvena::test::MakeAnnulus(4); },
     {{1, 3, 5, 7}, {2, 0, 6, 4}},
     {{1, 3, 5, 7}, {2, 0, 6, 4}}},
    {"closed cube", [] { return orvena::test::MakeCube(); }, {}, {}},
    {"closed tetrahedron", [] { return orvena::test::MakeTetrahedron(); }, {}, {}},
    {"cube with hole", [] { return orvena::test::MakeCubeWithHole(); }, {{5, 4, 6, 7}}, {{5, 4, 6, 7}}},
    {"bow-tie vertex",
     [] { return orvena::test::MakeBowTieFan(3); },
     {{0, 1, 2, 3, 4}, {0, 5, 6, 7, 8}},
     {{0, 1, 2, 3, 4, 0, 5, 6, 7, 8}}},
    {"bow-tie traced from inside a run",
     BowTieMiddleFirst,
     {{2, 3, 4, 0, 1}, {0, 5, 6, 7, 8}},
     {{0, 1, 2, 3, 4, 0, 5, 6, 7, 8}}},
    {"single triangle", SingleTriangle, {{0, 1, 2}}, {{0, 1, 2}}},
    {"two triangles sharing a vertex", TwoTrianglesSharingAVertex, {{0, 1, 2}, {0, 3, 4}}, {{0, 1, 2, 0, 3, 4}}},
};

// The log is declared before the tracer, which keeps a pointer to the log's monitor. Members are
// destroyed in reverse order, so the monitor outlives the tracer that points to it.
class BoundaryShapes : public ::testing::TestWithParam<BoundaryCase> {
protected:
    void SetUp() override { boundaries.m_pMonitor = log.Monitor(); }
    LogCapture log;
    CORVAMeshBoundaries boundaries;
};

// Needs a mesh that has already been through a tracing call, because the tag check reads its
// adjacency tables. The clouds must have come from a call on an empty vector, since their numbers
// are expected to start at 0.
void ExpectLoops(const CObjTriMesh& mesh, const std::vector<CObjPtCloud*>& clouds, const Loops& expected)
{
    // Stops before expected[i] could be read out of range. A failed ASSERT returns from this
    // helper only, so the calling test still goes on to DeleteAll.
    ASSERT_EQ(clouds.size(), expected.size());
    for (size_t i = 0; i < clouds.size(); ++i) {
        SCOPED_TRACE("loop " + std::to_string(i));
        EXPECT_EQ(EdgeStartVertices(mesh, *clouds[i]), expected[i]);
        EXPECT_TRUE(PointsOnTheirVertices(mesh, *clouds[i]));
        EXPECT_EQ(clouds[i]->GetStatus(), "Boundary " + std::to_string(i));
        float box[6];
        // The box holds minimum and maximum per axis, x in 0 and 1, y in 2 and 3. Testing a point
        // against it shows that the tracer brought the box up to date with the points.
        clouds[i]->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
        const CORVAPt& p = clouds[i]->m_vPoints.front();
        EXPECT_TRUE(p.x >= box[0] && p.x <= box[1] && p.y >= box[2] && p.y <= box[3]);
        // Every tag names an open edge of the mesh.
        for (int code : Tags(*clouds[i]))
            EXPECT_EQ(mesh.GetMeshEdges()->GetNeighbour(code / 3, code % 3), nullptr) << "edge " << code;
    }
}

// Loops that touch at a singular vertex stay apart, one for each fan. The limit of -1 turns off
// the length check, and the return value is the number of loops added.
TEST_P(BoundaryShapes, LoopsFollowEachFan)
{
    CObjTriMesh mesh = GetParam().make();
    std::vector<CObjPtCloud*> clouds;
    EXPECT_EQ(boundaries.GetBoundaryClouds(mesh, clouds, -1), static_cast<int>(GetParam().loops.size()));
    ExpectLoops(mesh, clouds, GetParam().loops);
    DeleteAll(clouds);
}

// Runs that end at the same singular vertex are joined, so the bow tie gives one curve of ten
// points, 0, 1, 2, 3, 4, 0, 5, 6, 7, 8, in place of two loops of five.
TEST_P(BoundaryShapes, PartCurvesJoinAtSingularVertices)
{
    CObjTriMesh mesh = GetParam().make();
    std::vector<CObjPtCloud*> clouds;
    EXPECT_EQ(boundaries.GetPartBoundaries(mesh, clouds), static_cast<int>(GetParam().curves.size()));
    ExpectLoops(mesh, clouds, GetParam().curves);
    DeleteAll(clouds);
}

// Runs both variants on the same mesh. The result is 0 when a boundary was found and -1 when there
// is none, so it is a status and not the index of the loop.
TEST_P(BoundaryShapes, LongestLoopIsTheFirstWithMostPoints)
{
    CObjTriMesh mesh = GetParam().make();
    for (const bool parts : {false, true}) {
        const Loops& expected = parts ? GetParam().curves : GetParam().loops;
        CObjPtCloud out;
        // The marker shows what happens to points already in the output: it must survive when no
        // boundary exists, and it must be gone when one is found, as the output then holds just
        // the traced loop.
        CORVAPt marker;
        marker.x = 42.0f;
        out.m_vPoints.push_back(marker);
        const int result = parts ? boundaries.GetLongestPartBoundary(mesh, out)
                                 : boundaries.GetLongestBoundary(mesh, out);
        if (expected.empty()) {
            EXPECT_EQ(result, -1);
            ASSERT_EQ(out.GetNumPoints(), 1);   // untouched
            EXPECT_EQ(out.m_vPoints[0].x, 42.0f);
            continue;
        }
        // The strict comparison keeps the earlier loop on a tie. For the annulus both rims have 4
        // points, so best stays 0 and the outer rim 1, 3, 5, 7 is expected.
        size_t best = 0;
        for (size_t i = 1; i < expected.size(); ++i)
            if (expected[i].size() > expected[best].size())
                best = i;
        EXPECT_EQ(result, 0);
        EXPECT_EQ(EdgeStartVertices(mesh, out), expected[best]) << (parts ? "part boundaries" : "loops");
    }
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them to be
// unique. "bow-tie vertex" becomes "bow_tie_vertex", so two case names that differ only in
// punctuation would clash.
INSTANTIATE_TEST_SUITE_P(Shapes, BoundaryShapes, ::testing::ValuesIn(BoundaryCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

// Fixture for the tests that take no shape parameter. GoogleTest builds a new one for each test,
// so log text from one test can't satisfy a check in another.
class MeshBoundariesTest : public ::testing::Test {
protected:
    void SetUp() override { boundaries.m_pMonitor = log.Monitor(); }
    LogCapture log;
    CORVAMeshBoundaries boundaries;
};

// Pins down the edge codes themselves: in triangle 0, edges 0, 1 and 2 have the codes 0, 1 and 2.
// Both tracers must agree on them.
TEST_F(MeshBoundariesTest, SingleTriangleLoopCarriesItsEdgeCodes)
{
    CObjTriMesh mesh = SingleTriangle();
    std::vector<CObjPtCloud*> clouds;
    boundaries.GetBoundaryClouds(mesh, clouds, -1);
    ASSERT_EQ(clouds.size(), 1u);
    EXPECT_EQ(Tags(*clouds[0]), (std::vector<int>{0, 1, 2}));
    DeleteAll(clouds);

    boundaries.GetPartBoundaries(mesh, clouds);
    ASSERT_EQ(clouds.size(), 1u);
    EXPECT_EQ(Tags(*clouds[0]), (std::vector<int>{0, 1, 2}));
    DeleteAll(clouds);
}

// The return value counts the new loops, 2, and not the size of the vector. The status number is
// the position in the vector, so the first new loop is "Boundary 1" behind the caller's own cloud
// at 0.
TEST_F(MeshBoundariesTest, AppendsAfterTheCallersCloudsAndNumbersOn)
{
    CObjTriMesh mesh = orvena::test::MakeAnnulus(5);
    std::vector<CObjPtCloud*> clouds{new CObjPtCloud()};
    EXPECT_EQ(boundaries.GetBoundaryClouds(mesh, clouds, -1), 2);
    ASSERT_EQ(clouds.size(), 3u);
    EXPECT_EQ(clouds[1]->GetStatus(), "Boundary 1");
    EXPECT_EQ(clouds[2]->GetStatus(), "Boundary 2");
    DeleteAll(clouds);
}

TEST_F(MeshBoundariesTest, MaxPointsRejectsLongerLoops)
{
    // A triangle, a quad and a pentagon, apart from each other: rims of 3, 4
    // and 5 edges.
    CObjTriMesh mesh = MeshFrom({{0, 0, 0},
                                 {1, 0, 0},
                                 {0, 1, 0},   // triangle
                                 {5, 0, 0},
                                 {6, 0, 0},
                                 {6, 1, 0},
                                 {5, 1, 0},   // quad
                                 {10, 0, 0},
                                 {11, 0, 0},
                                 {11.5f, 1, 0},
                                 {10.5f, 2, 0},
                                 {9.5f, 1, 0}},   // pentagon
                                {{0, 1, 2}, {3, 4, 5}, {3, 5, 6}, {7, 8, 9}, {7, 9, 10}, {7, 10, 11}});
    // The limit is inclusive: 4 keeps the triangle and the quad and drops the pentagon. Both -1
    // and 0 mean no limit, and 2 leaves nothing because the shortest rim has 3 edges.
    const struct {
        int maxPoints;
        std::vector<size_t> sizes;
    } rows[] = {{-1, {3, 4, 5}}, {0, {3, 4, 5}}, {4, {3, 4}}, {3, {3}}, {2, {}}};
    for (const auto& row : rows) {
        std::vector<CObjPtCloud*> clouds;
        boundaries.GetBoundaryClouds(mesh, clouds, row.maxPoints);
        std::vector<size_t> sizes;
        for (const CObjPtCloud* c : clouds)
            sizes.push_back(c->m_vPoints.size());
        EXPECT_EQ(sizes, row.sizes) << "maxPoints " << row.maxPoints;
        for (size_t i = 0; i < clouds.size(); ++i)
            EXPECT_EQ(clouds[i]->GetStatus(), "Boundary " + std::to_string(i));
        DeleteAll(clouds);
    }
}

TEST_F(MeshBoundariesTest, TheOnlyHoleOfAClosedMeshIsTracedAtAVertexOfHighValence)
{
    // One triangle taken from round a pole of twelve: from the hole's first
    // edge the walk passes ten triangles of the pole before the next open
    // edge, far more than the mesh has open edges.
    CObjTriMesh sphere = orvena::test::MakeSphere(4, 12);
    // Takes the first, a middle and the last triangle round the pole, so the gap lies at different
    // places in the triangle order.
    for (const int removed : {0, 5, 11}) {
        SCOPED_TRACE(removed);
        CObjTriMesh mesh = sphere;
        // Erasing shifts the indices of the later triangles, so this is done on a copy. The full
        // sphere stays as it was and still supplies the corners of the removed triangle below.
        mesh.m_vTriangles.erase(mesh.m_vTriangles.begin() + removed);
        std::vector<CObjPtCloud*> clouds;
        EXPECT_EQ(boundaries.GetBoundaryClouds(mesh, clouds, -1), 1);
        ASSERT_EQ(clouds.size(), 1u);
        // Both sides are sorted because the start depends on which triangle is gone, and the
        // neighbours run along the hole's edges in the opposite direction to the removed triangle.
        std::vector<int> vertices = EdgeStartVertices(mesh, *clouds[0]);
        std::sort(vertices.begin(), vertices.end());
        const CORVAMeshTri& gone = sphere.m_vTriangles[removed];
        std::vector<int> expected{gone.i0, gone.i1, gone.i2};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(vertices, expected);
        DeleteAll(clouds);
    }
}

// Tracing switches the monitor's logging off for the messages about single loops. The summary
// lines must still appear, and the flag must be on again afterwards, or later calls with the same
// monitor would stay silent.
TEST_F(MeshBoundariesTest, LogsBorderEdgesAndMutesTheLoops)
{
    CObjTriMesh closed = orvena::test::MakeCube();
    std::vector<CObjPtCloud*> clouds;
    boundaries.GetBoundaryClouds(closed, clouds, -1);
    EXPECT_TRUE(clouds.empty());
    EXPECT_TRUE(log.Contains("MB: 0 border edges\n")) << log.Text();

    // Without this, lines left from the cube could satisfy the checks for the strip. Three squares
    // in a row have a rim of 2 * 3 + 2 = 8 edges.
    log.Clear();
    CObjTriMesh strip = orvena::test::MakeStrip(3);
    boundaries.GetBoundaryClouds(strip, clouds, -1);
    EXPECT_TRUE(log.Contains("MB: 8 border edges\n")) << log.Text();
    EXPECT_TRUE(log.Contains("MB: 0.")) << log.Text();   // the stopwatch line
    EXPECT_FALSE(log.Contains("Valid boundary")) << log.Text();
    EXPECT_TRUE(log.Monitor()->m_bLogging);
    DeleteAll(clouds);
}

// The texts are matched literally, including the spelling "Singularitites", so a change to a log
// line has to be made here too. The two fans give two parts that meet at vertex 0 and close into
// one curve.
TEST_F(MeshBoundariesTest, PartBoundariesLogTheirStages)
{
    CObjTriMesh mesh = orvena::test::MakeBowTieFan(3);
    std::vector<CObjPtCloud*> clouds;
    boundaries.GetPartBoundaries(mesh, clouds);
    for (const char* line :
         {"Edges: ", "Singularitites: ", "Border: ", "Tracking: ", "Connecting: ", "Part boundaries total: ",
          "#singularities: 9\n", "Connected 2 part(s) to 1 curve(s), deleted: 0\n"})
        EXPECT_TRUE(log.Contains(line)) << line << "\n" << log.Text();
    EXPECT_FALSE(log.Contains("Added closed curve")) << log.Text();
    EXPECT_TRUE(log.Monitor()->m_bLogging);
    DeleteAll(clouds);
}

// An empty mesh is not a failure: the counting calls return 0, whereas a corner out of range gives
// -1. The two calls for the longest boundary return -1 here, as they do for a closed mesh.
TEST_F(MeshBoundariesTest, MeshWithoutTrianglesGivesNothing)
{
    CObjTriMesh mesh;
    std::vector<CObjPtCloud*> clouds;
    EXPECT_EQ(boundaries.GetPartBoundaries(mesh, clouds), 0);
    EXPECT_EQ(boundaries.GetBoundaryClouds(mesh, clouds, -1), 0);
    EXPECT_TRUE(clouds.empty());
    CObjPtCloud out;
    EXPECT_EQ(boundaries.GetLongestBoundary(mesh, out), -1);
    EXPECT_EQ(boundaries.GetLongestPartBoundary(mesh, out), -1);
    EXPECT_EQ(boundaries.GetBoundaryVertices(mesh, out, nullptr), 0);
}

// Here the tags are vertex indices and not edge codes. The order 5, 4, 7, 6 differs from the
// traced rim 5, 4, 6, 7, so the result is a set of points and can't be drawn as an outline.
TEST_F(MeshBoundariesTest, BoundaryVerticesOfAHole)
{
    CObjTriMesh mesh = orvena::test::MakeCubeWithHole();
    CObjPtCloud out;
    std::vector<bool> flags{true, true};   // resized and cleared by the call
    EXPECT_EQ(boundaries.GetBoundaryVertices(mesh, out, &flags), 4);
    EXPECT_EQ(Tags(out), (std::vector<int>{5, 4, 7, 6}));
    for (const CORVAPt& p : out.m_vPoints) {
        EXPECT_EQ(p.x, mesh.m_vPoints[p.tag].x);
        EXPECT_EQ(p.z, 1.0f);
    }
    // The flags have one entry for each of the mesh's eight points, whatever size the vector had
    // before. The hole's rim is made of vertices 4 to 7.
    EXPECT_EQ(flags, (std::vector<bool>{false, false, false, false, true, true, true, true}));

    // Appends to what the cloud holds and counts it all.
    CObjTriMesh strip = orvena::test::MakeStrip(1);
    // One square has 4 vertices, all on its rim, so 4 old and 4 new points make 8. The strip lies
    // at z = 0 and the hole at z = 1, so the z range from 0 to 1 shows that the box covers both.
    EXPECT_EQ(boundaries.GetBoundaryVertices(strip, out, nullptr), 8);
    float box[6];
    out.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    EXPECT_EQ(box[4], 0.0f);
    EXPECT_EQ(box[5], 1.0f);
}

// Separates two kinds of bad input. A corner index outside the points must fail each call with -1,
// while bad topology with valid indices may give any count, as long as the clouds returned are
// well formed.
TEST_F(MeshBoundariesTest, BrokenMeshesFailWithoutCrashing)
{
    const struct {
        const char* name;
        CObjTriMesh mesh;
        bool invalid;   // corner outside the points: every call fails
    } rows[] = {
        {"corner past the end", MeshFrom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 5}}), true},
        {"negative corner", MeshFrom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, -1, 2}}), true},
        {"repeated corner", MeshFrom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {1, 1, 3}, {2, 1, 3}}),
         false},
        {"all corners equal", MeshFrom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {1, 1, 1}}), false},
        {"three triangles on one edge",
         MeshFrom({{0, 0, 0}, {1, 0, 0}, {0.5f, 1, 0}, {0.5f, -1, 0}, {0.5f, 0, 1}}, {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}}),
         false},
        {"flipped neighbour", MeshFrom({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}, {0, 3, 2}}),
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows are const and the calls build tables inside the mesh, so they work on a copy.
        CObjTriMesh mesh = row.mesh;
        std::vector<CObjPtCloud*> clouds;
        const int loops = boundaries.GetBoundaryClouds(mesh, clouds, -1);
        // Appends to the same vector as the call before, so the checks below cover the clouds of
        // both tracers.
        const int curves = boundaries.GetPartBoundaries(mesh, clouds);
        CObjPtCloud out;
        const int longest = boundaries.GetLongestBoundary(mesh, out);
        const int longestPart = boundaries.GetLongestPartBoundary(mesh, out);
        const int vertices = boundaries.GetBoundaryVertices(mesh, out, nullptr);
        if (row.invalid) {
            EXPECT_EQ(loops, -1);
            EXPECT_EQ(curves, -1);
            EXPECT_EQ(longest, -1);
            EXPECT_EQ(longestPart, -1);
            EXPECT_EQ(vertices, -1);
            // A failed build must not leave tables behind that a later call could take for valid
            // ones.
            EXPECT_EQ(mesh.GetMeshEdges(), nullptr);
        }
        for (const CObjPtCloud* c : clouds) {
            EXPECT_GE(c->GetNumPoints(), 3);
            // A mesh of n triangles has the codes 0 to 3 * n - 1. A code outside that range would
            // send callers to a triangle that doesn't exist.
            for (int code : Tags(*c)) {
                EXPECT_GE(code, 0);
                EXPECT_LT(code, 3 * mesh.GetNumTriangles());
            }
        }
        DeleteAll(clouds);
    }
}

// The vectors are assigned directly, so the mesh still holds tables for 2 triangles when it has 4.
// Tracing from those would miss the second square, while the expected rim has all six vertices.
// Here the number of triangles changes, unlike in the later test that alters a single corner after
// the build.
TEST_F(MeshBoundariesTest, StaleAdjacencyIsRebuiltNotRead)
{
    // Triangles added behind the adjacency's back: a second strip square.
    CObjTriMesh mesh = orvena::test::MakeStrip(1);
    mesh.EnsureMeshEdges();
    const CObjTriMesh longer = orvena::test::MakeStrip(2);
    mesh.m_vPoints = longer.m_vPoints;
    mesh.m_vTriangles = longer.m_vTriangles;
    std::vector<CObjPtCloud*> clouds;
    EXPECT_EQ(boundaries.GetBoundaryClouds(mesh, clouds, -1), 1);
    ASSERT_EQ(clouds.size(), 1u);
    EXPECT_EQ(EdgeStartVertices(mesh, *clouds[0]), (std::vector<int>{0, 2, 4, 5, 3, 1}));
    DeleteAll(clouds);
}

// Square holes in a grid, two of them touching at one corner (a singular vertex).
CObjTriMesh GridWithHoles()
{
    CObjTriMesh mesh = orvena::test::MakeGrid(40, 40);
    // The first rule removes 8 * 8 = 64 single squares, with i and j at 1, 6, ... 36, none of them
    // on the outer rim. Squares (7, 8) and (8, 9) share just the grid point (8, 9), which makes
    // that point singular.
    auto removed = [](int i, int j) { return (i % 5 == 1 && j % 5 == 1) || (i == 7 && j == 8) || (i == 8 && j == 9); };
    std::vector<CORVAMeshTri> kept;
    for (int j = 0; j < 40; ++j)
        for (int i = 0; i < 40; ++i)
            if (!removed(i, j)) {
                // Square (i, j) owns two consecutive triangles from 2 * (j * 40 + i), so (7, 8)
                // owns 654 and 655. Both are dropped together, otherwise the hole would be a
                // triangle.
                kept.push_back(mesh.m_vTriangles[2 * (j * 40 + i)]);
                kept.push_back(mesh.m_vTriangles[2 * (j * 40 + i) + 1]);
            }
    mesh.m_vTriangles = kept;
    // The triangle indices have moved, so tables for the full grid would no longer fit.
    mesh.DeleteMeshEdges();
    return mesh;
}

// Sets the thread count for a scope, and the destructor also runs when a failed ASSERT leaves the
// test early. It sets 0 and not the earlier value, so overrides must not be nested.
struct ThreadOverride {
    explicit ThreadOverride(int n) { orvena::objects::SetMeshLoopThreadOverride(n); }
    ~ThreadOverride() { orvena::objects::SetMeshLoopThreadOverride(0); }
};

TEST_F(MeshBoundariesTest, SameCurvesForOneAndSixteenThreads)
{
    std::vector<std::vector<int>> results[2];
    const int threads[2] = {1, 16};
    for (int r = 0; r < 2; ++r) {
        // Has to be a named variable, as a temporary would reset the count at the end of the
        // statement. The mesh is built after it, so its tables are also made under this thread
        // count.
        ThreadOverride override(threads[r]);
        CObjTriMesh mesh = GridWithHoles();
        std::vector<CObjPtCloud*> clouds;
        boundaries.GetPartBoundaries(mesh, clouds);
        for (const CObjPtCloud* c : clouds)
            results[r].push_back(Tags(*c));
        DeleteAll(clouds);
    }
    // 64 separate square holes, the two touching ones and the outer rim.
    // Around the shared corner each hole's run continues in its own fan with
    // the other hole's run, so the part tracer keeps the holes apart ...
    ASSERT_EQ(results[0].size(), 67u);
    // Compares the order of the curves and of the codes within them, so the output may not depend
    // on which thread finishes first.
    EXPECT_EQ(results[0], results[1]);
    size_t squares = 0;
    for (const auto& tags : results[0])
        squares += tags.size() == 4 ? 1 : 0;
    EXPECT_EQ(squares, 66u);

    // ... while the loop tracer follows the fan through the corner into one
    // loop of 8, with the same loops and edge codes on any thread count (the
    // open edges are gathered in blocks of triangles).
    std::vector<std::vector<int>> loopTags[3];
    const int loopThreads[3] = {1, 3, 16};
    for (int r = 0; r < 3; ++r) {
        ThreadOverride override(loopThreads[r]);
        CObjTriMesh mesh = GridWithHoles();
        std::vector<CObjPtCloud*> loops;
        boundaries.GetBoundaryClouds(mesh, loops, -1);
        // At point (8, 9) the kept squares (7, 9) and (8, 8) are two separate fans, and each has
        // one open edge from either hole. Following a fan thus leads from one hole into the other,
        // giving 4 + 4 = 8 edges. With 64 single holes and the outer rim that makes 66 loops.
        ASSERT_EQ(loops.size(), 66u) << loopThreads[r] << " threads";
        size_t eight = 0;
        for (const CObjPtCloud* loop : loops) {
            eight += loop->m_vPoints.size() == 8 ? 1 : 0;
            loopTags[r].push_back(Tags(*loop));
        }
        EXPECT_EQ(eight, 1u) << loopThreads[r] << " threads";
        DeleteAll(loops);
    }
    EXPECT_EQ(loopTags[0], loopTags[1]);
    EXPECT_EQ(loopTags[0], loopTags[2]);
}

// Tables built before the call are read as they are, their triangles'
// corners checked by the scan for open edges: the same loops as from tables
// built by the call, and a corner moved out of range after the build fails
// the call with no loop, on any thread count.
TEST_F(MeshBoundariesTest, TablesBuiltBeforeGiveTheSameLoopsAndACornerOutOfRangeFails)
{
    // The reference comes from a mesh without tables, so the call has to build them itself. The
    // rows below build them beforehand and must give the same codes in the same order.
    std::vector<std::vector<int>> reference;
    {
        CObjTriMesh mesh = GridWithHoles();
        std::vector<CObjPtCloud*> loops;
        ASSERT_EQ(boundaries.GetBoundaryClouds(mesh, loops, -1), 66);
        for (const CObjPtCloud* loop : loops)
            reference.push_back(Tags(*loop));
        DeleteAll(loops);
    }
    // The grid has 41 * 41 = 1681 points, so 1681 is the first index past the end. Zero can serve
    // as the mark for "no change" because no row needs it as a corner.
    const struct {
        const char* name;
        int32_t corner;   // the new i1 of the last triangle; 0 keeps the mesh
    } rows[] = {{"unchanged", 0}, {"corner past the end", 41 * 41}, {"negative corner", -1}};
    for (const auto& row : rows)
        for (const int threads : {1, 3, 16}) {
            SCOPED_TRACE(std::string(row.name) + ", " + std::to_string(threads) + " threads");
            ThreadOverride override(threads);
            CObjTriMesh mesh = GridWithHoles();
            // Must come before the corner is changed: the tables are then complete, and the bad
            // index is left for the scan to find. In the other order the build itself would meet
            // it.
            ASSERT_NE(orvena::mesh::EnsureAdjacency(mesh), nullptr);
            if (row.corner != 0)
                mesh.m_vTriangles.back().i1 = row.corner;
            std::vector<CObjPtCloud*> loops;
            const int found = boundaries.GetBoundaryClouds(mesh, loops, -1);
            std::vector<std::vector<int>> tags;
            for (const CObjPtCloud* loop : loops)
                tags.push_back(Tags(*loop));
            // The tags are copied out first, so the clouds can be freed before the checks.
            DeleteAll(loops);
            if (row.corner != 0) {
                EXPECT_EQ(found, -1);
                EXPECT_TRUE(tags.empty());
            } else {
                EXPECT_EQ(found, 66);
                EXPECT_EQ(tags, reference);
            }
        }
}

// Runs the command on a mixed selection in a document. The point cloud must be skipped, the cube
// adds nothing, and the open meshes get their boundaries as new objects.
TEST_F(MeshBoundariesTest, CommandAddsClosedColouredCurvesPerMesh)
{
    CORVADoc doc;
    CORVAView view;
    orvena::platform::testing::RecordingStatus& status = log.services.status;
    // Declared after the document and the view, so it is destroyed first and the override never
    // refers to objects that are gone.
    CORVAAfxObject::ScopedOverride scope(&doc, &view, nullptr);

    auto* bowTie = new CObjTriMesh(orvena::test::MakeBowTieFan(2));
    bowTie->SetName("Bow tie");
    auto* cube = new CObjTriMesh(orvena::test::MakeCube());
    auto* annulus = new CObjTriMesh(orvena::test::MakeAnnulus(6));
    annulus->SetName("Ring");
    auto* cloud = new CObjPtCloud();
    cloud->m_vPoints.resize(3);
    for (CORVAObject* o : std::initializer_list<CORVAObject*>{bowTie, cube, annulus, cloud})
        doc.AddObject(nullptr, o, 1);

    CORVAMeshBoundaries command;
    command.m_pMonitor = log.Monitor();
    command.GetMeshBoundariesCommand({bowTie, cloud, cube, annulus});

    std::vector<CObjPtCloud*> added;
    // Leaves out the cloud added by the test itself, so what remains was created by the command.
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
        if (o != cloud && o->GetKind() == kindPtCloud)
            added.push_back(static_cast<CObjPtCloud*>(o));
    ASSERT_EQ(added.size(), 3u);   // one for the bow tie, two for the ring
    // The bow tie with two triangles in each fan has two rims of 4 edges. A single entry of 8
    // points shows that the command uses the joined part curves. Numbers and colours start again
    // at 0 for each mesh, so the ring has 0 and 1.
    const struct {
        const char* name;
        const char* status;
        size_t points;
        int colour;
    } expected[] = {{"Bow tie", "Boundary 0", 8, 0}, {"Ring", "Boundary 0", 6, 0}, {"Ring", "Boundary 1", 6, 1}};
    for (size_t i = 0; i < added.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(added[i]->GetName(), expected[i].name);
        EXPECT_EQ(added[i]->GetStatus(), expected[i].status);
        EXPECT_EQ(added[i]->m_vPoints.size(), expected[i].points);
        EXPECT_EQ(added[i]->GetDisplayMode(), dispPolyline);
        EXPECT_TRUE(added[i]->m_cDrawFlags & CObjPtCloud::drawClosed);
        EXPECT_EQ(added[i]->GetPointSize(), 4.0f);
        EXPECT_EQ(added[i]->GetColor(), CORVAView::GetPaletteColor(expected[i].colour));
        EXPECT_EQ(added[i]->GetMosaicIndex(), added[i]->GetId());
    }
    // The meshes stay in the document.
    EXPECT_EQ(doc.GetObjects().FindById(bowTie->GetId()), bowTie);
    EXPECT_EQ(doc.GetObjects().FindById(annulus->GetId()), annulus);

    EXPECT_TRUE(log.Contains("MB: 1 boundaries\n")) << log.Text();
    EXPECT_TRUE(log.Contains("MB: 0 boundaries\n")) << log.Text();
    EXPECT_TRUE(log.Contains("MB: 2 boundaries\n")) << log.Text();
    EXPECT_TRUE(log.Contains("Adding boundaries: ")) << log.Text();
    EXPECT_EQ(status.Texts(0), (std::vector<std::string>{"Mesh boundaries...", "Ready"}));
    // The wait cursor must be released again, and a greatest depth of 1 means it is set once for
    // the whole command and not nested for each mesh.
    EXPECT_EQ(status.WaitCursorDepth(), 0);
    EXPECT_EQ(status.MaxWaitCursorDepth(), 1);
}

}   // namespace
