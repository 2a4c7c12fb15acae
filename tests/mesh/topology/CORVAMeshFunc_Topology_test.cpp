/*
 * Tests the mesh topology helpers of CORVAMeshFunc on small hand-built meshes whose results can be
 * worked out by hand. The tests work at the level of indices, tags and pointers, because the
 * helpers pass their state that way: a triangle's tag says whether it may still be visited, a
 * vector of triangle pointers serves as a work stack, and a point's tag can carry an edge code.
 * The section tests share a fixture with one signed value per vertex and prepared edges, while the
 * other tests build their own data. Failure cases check the outputs as well as the return value,
 * since callers may go on using them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAPoint.h"
#include "core/CORVAString.h"
#include "mesh/MeshFuncTestSupport.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "support/MeshShapes.h"
#include "support/TestSupport.h"

namespace {

using orvena::test::DeleteAll;
using orvena::test::LogCapture;
using orvena::test::MeshFrom;
using orvena::test::Near3;

// Sets position and tag only; the normal and colour keep the defaults of CORVAPt, so a test that
// needs them must set them afterwards.
CORVAPt Pt(float x, float y, float z = 0.0f, int tag = 0)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    p.tag = tag;
    return p;
}

// The cloud comes from new and belongs to the caller. The tests put it into a vector, because
// JoinPolylines takes clouds out of that vector, and release what is left with DeleteAll.
CObjPtCloud* Polyline(std::initializer_list<CORVAPt> points)
{
    auto* cloud = new CObjPtCloud();
    cloud->m_vPoints.assign(points);
    return cloud;
}

// Lists the x values in stored order. The joined polylines lie on the x axis, so this one
// coordinate shows both which points survived and in which direction they run.
std::vector<float> Xs(const CObjPtCloud& cloud)
{
    std::vector<float> out;
    for (const CORVAPt& p : cloud.m_vPoints)
        out.push_back(p.x);
    return out;
}

// Plane x = 1.5 through a row of three unit squares (MakeGrid(3, 1)): vertex
// (i, j) has index 4j + i; square i holds triangles 2i = (a, b, c) and
// 2i + 1 = (a, c, d). The plane crosses triangles 2 and 3.
class SectionSteps : public ::testing::Test {
protected:
    // The step looks up neighbours through the mesh edges and enters only triangles that carry the
    // crossed tag, so both must be ready before a test runs.
    SectionSteps() : mesh(orvena::test::MakeGrid(3, 1))
    {
        // One signed distance per vertex, in vertex order: each row of vertices gets -1.5, -0.5,
        // 0.5, 1.5. The sign changes only between the second and third column, and these numbers
        // are exact in binary, which is why the tests can compare points with tolerance 0.
        for (const CORVAPt& p : mesh.m_vPoints)
            values.push_back(p.x - 1.5f);
        // The other triangles get 0 explicitly, so that 2 and 3 are the only ones a trace can
        // enter.
        for (CORVAMeshTri& t : mesh.m_vTriangles)
            t.tag = 0;
        mesh.m_vTriangles[2].tag = mesh.m_vTriangles[3].tag = CORVAMeshFunc::SectionCrossedTag;
        mesh.EnsureMeshEdges();
    }
    CObjTriMesh mesh;
    // Must stay as long as m_vPoints: a step with a shorter vector is refused.
    std::vector<float> values;
    CORVAMeshFunc func;
};

// Slot k is the edge from corner k to the next corner, wrapping after 2. Vertices 6 and 1 have the
// values 0.5 and -0.5, so the crossing is the middle of the edge from (2, 1) to (1, 0), which is
// (1.5, 0.5).
TEST_F(SectionSteps, StepCrossesIntoTheNextTaggedTriangle)
{
    float point[3];
    int slot = -1;
    // Triangle 2 = (1, 2, 6): slot 0 is crossed but lies on the border; slot
    // 2 (6 -> 1) leads into triangle 3.
    CORVAMeshTri* next = func.StepSectionToNeighbour(mesh, &mesh.m_vTriangles[2], values, point, slot);
    ASSERT_EQ(next, &mesh.m_vTriangles[3]);
    EXPECT_EQ(slot, 2);
    const float expected[3] = {1.5f, 0.5f, 0.0f};
    EXPECT_TRUE(Near3(point, expected, 0.0));
    // Entering a triangle clears its tag, so a trace cannot enter it twice and has to end.
    EXPECT_EQ(next->tag, 0);

    // Triangle 3's only tagged neighbour is gone: the trace ends at the border.
    mesh.m_vTriangles[2].tag = 0;
    EXPECT_EQ(func.StepSectionToNeighbour(mesh, next, values, point, slot), nullptr);
}

// Covers a value vector one entry short, a triangle that is not an element of the mesh's own
// vector though its indices are valid, and a null triangle.
TEST_F(SectionSteps, StepRejectsWhatDoesNotFitTheMesh)
{
    float point[3];
    int slot = -1;
    std::vector<float> tooShort(values.begin(), values.end() - 1);
    EXPECT_EQ(func.StepSectionToNeighbour(mesh, &mesh.m_vTriangles[2], tooShort, point, slot), nullptr);
    CORVAMeshTri foreign(0, 1, 2);
    EXPECT_EQ(func.StepSectionToNeighbour(mesh, &foreign, values, point, slot), nullptr);
    EXPECT_EQ(func.StepSectionToNeighbour(mesh, nullptr, values, point, slot), nullptr);
    // A refused step writes no slot and leaves the neighbour's tag set, so a later valid step
    // could still enter triangle 3.
    EXPECT_EQ(slot, -1);
    EXPECT_EQ(mesh.m_vTriangles[3].tag, CORVAMeshFunc::SectionCrossedTag);
}

// A section segment enters a triangle through one crossed edge and ends at the other. The end is
// found by distance from a reference point, so passing the entry point yields the exit point.
TEST_F(SectionSteps, EndPointIsTheFartherCrossing)
{
    // The order within the pair matters only for ties. With the reference at y = 0.75 both
    // crossings of triangle 3 are 0.25 away and the second, slot 1, wins; in triangle 2 the pair
    // is (2, 0), so a tie gives slot 0 and not the higher number.
    const struct {
        int triangle;
        float reference[3];
        float point[3];
        int slot;
    } rows[] = {
        // Triangle 3 = (1, 6, 5), pair (0, 1): crossings (1.5, 0.5) and (1.5, 1).
        {3, {1.5f, 0.5f, 0}, {1.5f, 1.0f, 0}, 1},
        {3, {1.5f, 1.0f, 0}, {1.5f, 0.5f, 0}, 0},
        {3, {1.5f, 0.75f, 0}, {1.5f, 1.0f, 0}, 1},   // tie: the pair's second
        // Triangle 2 = (1, 2, 6), pair (2, 0): crossings (1.5, 0.5) and (1.5, 0).
        {2, {1.5f, 0.25f, 0}, {1.5f, 0.0f, 0}, 0},   // tie: the pair's second is slot 0
        {2, {1.5f, 0.0f, 0}, {1.5f, 0.5f, 0}, 2},
    };
    for (const auto& row : rows) {
        float point[3];
        int slot = -1;
        EXPECT_EQ(func.GetSectionEndPoint(mesh, &mesh.m_vTriangles[row.triangle], values, row.reference, point, slot),
                  0);
        EXPECT_TRUE(Near3(point, row.point, 0.0)) << "triangle " << row.triangle;
        EXPECT_EQ(slot, row.slot) << "triangle " << row.triangle;
    }
    // Triangle 0 lies wholly on the negative side, triangle 4 on the positive.
    for (int t : {0, 4}) {
        // The values 7 and 9 are markers: a triangle without a crossing must return -1 without
        // writing to point or slot.
        float point[3] = {7, 7, 7};
        int slot = 9;
        const float reference[3] = {0, 0, 0};
        EXPECT_EQ(func.GetSectionEndPoint(mesh, &mesh.m_vTriangles[t], values, reference, point, slot), -1);
        EXPECT_EQ(slot, 9);
        EXPECT_EQ(point[0], 7.0f);
    }
}

// An edge counts as crossed only when its ends have different signs. With zero taken as positive,
// a mesh lying wholly in the plane has no crossing at all, not even in triangles 2 and 3, which
// still carry the crossed tag.
TEST_F(SectionSteps, ZeroValuesCountAsPositive)
{
    std::vector<float> zeros(mesh.m_vPoints.size(), 0.0f);
    float point[3];
    int slot = -1;
    const float reference[3] = {0, 0, 0};
    for (CORVAMeshTri& t : mesh.m_vTriangles) {
        EXPECT_EQ(func.GetSectionEndPoint(mesh, &t, zeros, reference, point, slot), -1);
        EXPECT_EQ(func.StepSectionToNeighbour(mesh, &t, zeros, point, slot), nullptr);
    }
}

// The crossing lies at the fraction |a| / (|a| + |b|) of the way from p to q. For 1 and -3 that is
// 1/4, which gives (0.5, 0, 1). The returned number matches the size of the first value, 1 here
// and 3 with the values swapped, and is not the fraction.
TEST(InterpolateZeroCrossing, SplitsTheEdgeByTheValues)
{
    CORVAMeshFunc func;
    const float p[3] = {0, 0, 0}, q[3] = {2, 0, 4};
    float out[3];
    EXPECT_EQ(func.InterpolateZeroCrossing(p, q, 1.0f, -3.0f, out), 1.0f);
    const float quarter[3] = {0.5f, 0, 1};
    EXPECT_TRUE(Near3(out, quarter, 0.0));
    EXPECT_EQ(func.InterpolateZeroCrossing(p, q, -3.0f, 1.0f, out), 3.0f);
    // Both values zero: the first point, not a division by zero.
    EXPECT_EQ(func.InterpolateZeroCrossing(p, q, 0.0f, 0.0f, out), 0.0f);
    EXPECT_TRUE(Near3(out, p, 0.0));
}

// An edge code is 3 * triangle + slot, so 8 is triangle 2, slot 2 and 10 is triangle 3, slot 1.
// The direction is judged from the first two points and the triangle they share, and the whole
// polyline is reversed if it runs the wrong way.
TEST_F(SectionSteps, OrientationFollowsPlaneNormalCrossTriangleNormal)
{
    // First point on edge code 8 (triangle 2, slot 2), second on code 10
    // (triangle 3, slot 1): the segment runs through triangle 3 along +y.
    auto section = [] {
        // The third point's tag, -5, is no edge code and does not prevent the reversal. It marks
        // the far end, so the tag at the front tells whether the order was turned round.
        CObjPtCloud cloud;
        cloud.m_vPoints = {Pt(1.5f, 0.5f, 0, 8), Pt(1.5f, 1.0f, 0, 10), Pt(1.5f, 2.0f, 0, -5)};
        return cloud;
    };
    const float plusX[3] = {1, 0, 0}, minusX[3] = {-1, 0, 0};
    CObjPtCloud cloud = section();
    func.OrientSectionPolyline(mesh, cloud, plusX);   // (+x) · (+z × +y) < 0
    EXPECT_EQ(cloud.m_vPoints.front().tag, -5);
    cloud = section();
    // The opposite plane normal changes the sign of the product, so the same points already run
    // the right way.
    func.OrientSectionPolyline(mesh, cloud, minusX);
    EXPECT_EQ(cloud.m_vPoints.front().tag, 8);

    // Left alone: one point; first two points in triangles that share no edge;
    // a tag that is not an edge code.
    const std::vector<std::vector<CORVAPt>> unchanged = {
        {Pt(0, 0, 0, 8)},
        {Pt(0, 0, 0, 0), Pt(3, 1, 0, 16)},
        {Pt(0, 0, 0, 8), Pt(1, 0, 0, 18)},
        {Pt(0, 0, 0, -1), Pt(1, 0, 0, 10)},
    };
    // In codes: 0 is triangle 0 and 16 is triangle 5, at opposite ends of the row; 18 would be
    // triangle 6, one past the last; -1 is negative. None of these gives a shared triangle to take
    // a direction from, so the order must stay.
    for (const auto& points : unchanged) {
        CObjPtCloud c;
        c.m_vPoints = points;
        func.OrientSectionPolyline(mesh, c, plusX);
        EXPECT_EQ(c.m_vPoints.front().tag, points.front().tag);
    }
}

// ---- polylines ----------------------------------------------------------------------------

TEST(JoinPolylines, OneCloudStaysAsItIs)
{
    CORVAMeshFunc func;
    CObjPtCloud* only = Polyline({Pt(0, 0), Pt(1, 0)});
    std::vector<CObjPtCloud*> clouds{only};
    // A negative limit means that no gap is too wide. With a single cloud there is nothing to
    // join, and the very same object must remain in the vector, not a copy.
    func.JoinPolylines(clouds, -1.0f);
    ASSERT_EQ(clouds.size(), 1u);
    EXPECT_EQ(clouds[0], only);
    EXPECT_EQ(Xs(*only), (std::vector<float>{0, 1}));
    DeleteAll(clouds);
}

// Joining may reverse a polyline or put the second before the first, so that the two nearest ends
// become neighbours. In the last row the second keeps its order and the first is appended
// backwards: 3, 1.1, then 1, 0.
TEST(JoinPolylines, JoinsAtTheNearestEnds)
{
    const struct {
        const char* name;
        std::vector<CORVAPt> first, second;
        std::vector<float> joined;
    } rows[] = {
        {"starts meet: first reversed, then second",
         {Pt(0, 0), Pt(-1, 0), Pt(-2, 0)},
         {Pt(0.1f, 0), Pt(1, 0)},
         {-2, -1, 0, 0.1f, 1}},
        {"first starts where second ends", {Pt(5, 0), Pt(6, 0)}, {Pt(0, 0), Pt(4.9f, 0)}, {0, 4.9f, 5, 6}},
        {"ends meet", {Pt(0, 0), Pt(1, 0)}, {Pt(3, 0), Pt(1.1f, 0)}, {3, 1.1f, 1, 0}},
    };
    CORVAMeshFunc func;
    for (const auto& row : rows) {
        std::vector<CObjPtCloud*> clouds{new CObjPtCloud(), new CObjPtCloud()};
        clouds[0]->m_vPoints = row.first;
        clouds[1]->m_vPoints = row.second;
        func.JoinPolylines(clouds, -1.0f);
        ASSERT_EQ(clouds.size(), 1u) << row.name;
        EXPECT_EQ(Xs(*clouds[0]), row.joined) << row.name;
        DeleteAll(clouds);
    }
}

// Besides the position, the tag, normal and colour must survive a join.
TEST(JoinPolylines, CopiesWholePointsAndJoinsEverythingWithoutLimit)
{
    CORVAMeshFunc func;
    CORVAPt tagged = Pt(10, 0, 0, 77);
    tagged.nx = 1.0f;
    tagged.colour = 0x123456;
    std::vector<CObjPtCloud*> clouds{Polyline({Pt(0, 0), Pt(1, 0)}), Polyline({Pt(50, 0), tagged}),
                                     Polyline({Pt(100, 0), Pt(101, 0)})};
    // A limit of 0 also means no limit: the gaps here are 9, between x = 1 and x = 10, and 50,
    // between x = 50 and x = 100, yet all six points end up in one cloud.
    func.JoinPolylines(clouds, 0.0f);
    ASSERT_EQ(clouds.size(), 1u);
    ASSERT_EQ(clouds[0]->m_vPoints.size(), 6u);
    // The marked point is looked up by its tag, so this test does not depend on which way round
    // the polylines were joined.
    const auto it = std::find_if(clouds[0]->m_vPoints.begin(), clouds[0]->m_vPoints.end(),
                                 [](const CORVAPt& p) { return p.tag == 77; });
    ASSERT_NE(it, clouds[0]->m_vPoints.end());
    EXPECT_EQ(it->nx, 1.0f);
    EXPECT_EQ(it->colour, 0x123456u);
    DeleteAll(clouds);
}

// The nearest ends are 9 apart and the limit is 1, so nothing may be joined. The vector still
// shrinks to one cloud, which means that the shorter polylines are dropped rather than left as
// separate entries.
TEST(JoinPolylines, GapsBeyondTheLimitKeepTheLongestPolyline)
{
    CORVAMeshFunc func;
    std::vector<CObjPtCloud*> clouds{Polyline({Pt(0, 0), Pt(1, 0)}),
                                     Polyline({Pt(10, 0), Pt(11, 0), Pt(12, 0), Pt(13, 0), Pt(14, 0)}),
                                     Polyline({Pt(30, 0), Pt(31, 0), Pt(32, 0)})};
    func.JoinPolylines(clouds, 1.0f);
    ASSERT_EQ(clouds.size(), 1u);
    EXPECT_EQ(Xs(*clouds[0]), (std::vector<float>{10, 11, 12, 13, 14}));
    DeleteAll(clouds);

    // On a tie the second of the nearest pair survives: the nearest ends are
    // the start of (5, 6) and the end of (0, 1), so (0, 1) is that pair's
    // second in either order of the vector.
    clouds = {Polyline({Pt(0, 0), Pt(1, 0)}), Polyline({Pt(5, 0), Pt(6, 0)})};
    func.JoinPolylines(clouds, 1.0f);
    ASSERT_EQ(clouds.size(), 1u);
    EXPECT_EQ(Xs(*clouds[0]), (std::vector<float>{0, 1}));
    DeleteAll(clouds);
    clouds = {Polyline({Pt(5, 0), Pt(6, 0)}), Polyline({Pt(0, 0), Pt(1, 0)})};
    func.JoinPolylines(clouds, 1.0f);
    ASSERT_EQ(clouds.size(), 1u);
    EXPECT_EQ(Xs(*clouds[0]), (std::vector<float>{0, 1}));
    DeleteAll(clouds);
}

// Empty and null entries are removed before ends are compared. The two real polylines meet at x =
// 1, and both copies of that point stay, so joining does not merge coinciding ends.
TEST(JoinPolylines, EmptyCloudsHaveNoEndsToJoin)
{
    CORVAMeshFunc func;
    std::vector<CObjPtCloud*> clouds{new CObjPtCloud(), Polyline({Pt(0, 0), Pt(1, 0)}), nullptr, new CObjPtCloud(),
                                     Polyline({Pt(1, 0), Pt(2, 0)})};
    func.JoinPolylines(clouds, -1.0f);
    ASSERT_EQ(clouds.size(), 1u);
    EXPECT_EQ(Xs(*clouds[0]), (std::vector<float>{0, 1, 1, 2}));
    DeleteAll(clouds);

    // With nothing but empty clouds one of them is kept, so a vector that held clouds does not
    // come back empty.
    clouds = {new CObjPtCloud(), new CObjPtCloud()};
    func.JoinPolylines(clouds, -1.0f);
    ASSERT_EQ(clouds.size(), 1u);
    EXPECT_TRUE(clouds[0]->m_vPoints.empty());
    DeleteAll(clouds);

    // DeleteAll must have emptied the vector by now, otherwise this call would read deleted
    // clouds. No clouds in, no clouds out.
    func.JoinPolylines(clouds, -1.0f);
    EXPECT_TRUE(clouds.empty());
}

// The old tag, 5 in the first cloud, is overwritten. A lone point is both start and end and gets
// 1, and empty or null entries are passed over.
TEST(MarkPolylineEnds, EndsOneInnerPointsMinusOne)
{
    CORVAMeshFunc func;
    std::vector<CObjPtCloud*> clouds{Polyline({Pt(0, 0, 0, 5)}), Polyline({Pt(0, 0), Pt(1, 0)}),
                                     Polyline({Pt(0, 0), Pt(1, 0), Pt(2, 0), Pt(3, 0)}), new CObjPtCloud(), nullptr};
    func.MarkPolylineEnds(clouds);
    EXPECT_EQ(orvena::test::Tags(*clouds[0]), (std::vector<int>{1}));
    EXPECT_EQ(orvena::test::Tags(*clouds[1]), (std::vector<int>{1, 1}));
    EXPECT_EQ(orvena::test::Tags(*clouds[2]), (std::vector<int>{1, -1, -1, 1}));
    DeleteAll(clouds);
}

// One corner within the radius is enough to keep a triangle. Vertices 0, 1 and 4 are at distance
// 0, 1 and 1 from the origin, so triangles 0 to 3 stay, while 4 and 5 use only vertices 2, 3, 6
// and 7 and go.
TEST(KeepTrianglesNearPoint, KeepsTrianglesWithACornerInside)
{
    CObjTriMesh mesh = orvena::test::MakeGrid(3, 1);
    CORVAMeshFunc func;
    std::vector<CORVAMeshTri*> list;
    for (CORVAMeshTri& t : mesh.m_vTriangles)
        list.push_back(&t);
    // Its corners 0 and 1 lie inside the radius, so distance would keep it; it must go because it
    // is not one of the mesh's own triangles.
    CORVAMeshTri foreign(0, 1, 2);
    list.push_back(&foreign);
    // The tags start at a value that is neither result, so the check below proves that each vertex
    // was written: 2 for inside, 1 for outside.
    for (CORVAPt& p : mesh.m_vPoints)
        p.tag = 9;
    const float origin[3] = {0, 0, 0};
    func.KeepTrianglesNearPoint(mesh, list, origin, 1.0f);   // the radius itself counts as inside

    std::set<int> kept;
    for (CORVAMeshTri* t : list)
        kept.insert(mesh.GetTriangleIndex(t));
    EXPECT_EQ(kept, (std::set<int>{0, 1, 2, 3}));
    const std::vector<int> expectedTags = {2, 2, 1, 1, 2, 1, 1, 1};   // vertices (0,0) (1,0) (0,1) within
    for (size_t v = 0; v < expectedTags.size(); ++v)
        EXPECT_EQ(mesh.m_vPoints[v].tag, expectedTags[v]) << "vertex " << v;
}

// ---- connected parts ---------------------------------------------------------------------------

TEST(LabelEdgeConnectedPart, LabelsOnlyTheEdgeConnectedTriangles)
{
    // Triangles 0 and 1 form one fan, 2 and 3 the other, touching it only at vertex 0, and the
    // appended strip adds 4 and 5 as a separate piece.
    CObjTriMesh mesh = orvena::test::MakeBowTieFan(2);
    CObjTriMesh strip = orvena::test::MakeStrip(1);
    mesh.AppendMesh(strip);
    CORVAMeshFunc func;
    // The value -1 means not labelled yet. The labelling spreads only into such triangles, so it
    // has to be set before the first call.
    for (CORVAMeshTri& t : mesh.m_vTriangles)
        t.tag = -1;
    // The seed vector is the work stack of the search and is used up by it, so it must be filled
    // again before each call.
    std::vector<CORVAMeshTri*> seeds{&mesh.m_vTriangles[1]};
    EXPECT_EQ(func.LabelEdgeConnectedPart(mesh, 3, seeds), 0);
    EXPECT_TRUE(seeds.empty());
    std::vector<int> tags;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        tags.push_back(t.tag);
    EXPECT_EQ(tags, (std::vector<int>{3, 3, -1, -1, -1, -1}));

    seeds = {&mesh.m_vTriangles[5]};
    // Label 0 is valid too. It reaches triangle 4 from 5, and the second fan is still unlabelled
    // afterwards.
    EXPECT_EQ(func.LabelEdgeConnectedPart(mesh, 0, seeds), 0);
    EXPECT_EQ(mesh.m_vTriangles[4].tag, 0);
    EXPECT_EQ(mesh.m_vTriangles[2].tag, -1);

    // The "not labelled" value would never end.
    seeds = {&mesh.m_vTriangles[2]};
    EXPECT_EQ(func.LabelEdgeConnectedPart(mesh, -1, seeds), -1);
    EXPECT_TRUE(seeds.empty());
}

// Splits the same bow tie with both kinds of connection: by vertices it is one part of 4 triangles
// and 7 points, by edges two parts of 2 triangles and 4 points each, with the shared vertex copied
// into both.
TEST(CopyConnectedPart, VertexPartsJoinAtABowTieEdgePartsDoNot)
{
    CORVAMeshFunc func;
    for (const bool acrossVertices : {true, false}) {
        SCOPED_TRACE(acrossVertices ? "vertex-connected" : "edge-connected");
        CObjTriMesh mesh = orvena::test::MakeBowTieFan(2);   // fans (0,1,2) (0,2,3) and (0,4,5) (0,5,6)
        // The tag travels with the copied point, so 100 + index leads from a point of the part
        // back to its source vertex.
        for (size_t v = 0; v < mesh.m_vPoints.size(); ++v)
            mesh.m_vPoints[v].tag = 100 + static_cast<int>(v);
        // Tag 1 means still to be copied, and copying sets it to 0. The loop below relies on this
        // to skip triangles that an earlier part has already taken.
        for (CORVAMeshTri& t : mesh.m_vTriangles)
            t.tag = 1;
        std::vector<CObjTriMesh> parts;
        for (CORVAMeshTri& seed : mesh.m_vTriangles) {
            if (seed.tag != 1)
                continue;
            // The caller has to clear the seed's tag before putting it on the stack; the search
            // would otherwise find the seed again as a neighbour of its neighbours.
            seed.tag = 0;
            std::vector<CORVAMeshTri*> stack{&seed};
            CObjTriMesh part;
            const int result = acrossVertices ? func.CopyVertexConnectedPart(mesh, part, stack)
                                              : func.CopyEdgeConnectedPart(mesh, part, stack);
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(stack.empty());
            parts.push_back(part);
        }
        ASSERT_EQ(parts.size(), acrossVertices ? 1u : 2u);
        const CObjTriMesh& first = parts[0];
        EXPECT_EQ(first.GetNumTriangles(), acrossVertices ? 4 : 2);
        EXPECT_EQ(first.GetNumPoints(), acrossVertices ? 7 : 4);
        // The seed comes first; its corners are numbered 0, 1, 2.
        EXPECT_EQ(first.m_vTriangles[0].i0, 0);
        EXPECT_EQ(first.m_vTriangles[0].i1, 1);
        EXPECT_EQ(first.m_vTriangles[0].i2, 2);
        // Position and tag are taken over, but normals are left at zero and the colour at its
        // default, so a caller that needs them must compute or set them for the part.
        for (const CORVAPt& p : first.m_vPoints) {
            const CORVAPt& source = mesh.m_vPoints[p.tag - 100];
            EXPECT_EQ(p.x, source.x);
            EXPECT_EQ(p.y, source.y);
            EXPECT_EQ(p.nz, 0.0f);
            EXPECT_EQ(p.colour, CORVAPt::DefaultColour);
        }
        for (const CORVAMeshTri& t : first.m_vTriangles) {
            EXPECT_EQ(t.tag, 0);
            EXPECT_EQ(t.nz, 0.0f);
        }
        EXPECT_EQ(first.GetMeshEdges(), nullptr);
        for (const CORVAMeshTri& t : mesh.m_vTriangles)
            EXPECT_EQ(t.tag, 0);
    }
}

// The stack points into mesh.m_vTriangles, and adding triangles to that same vector could move its
// elements and leave the pointers dangling. The call fails with the stack emptied and the mesh
// unchanged.
TEST(CopyConnectedPart, RefusesToCopyAMeshIntoItself)
{
    CORVAMeshFunc func;
    CObjTriMesh mesh = orvena::test::MakeStrip(1);
    std::vector<CORVAMeshTri*> stack{&mesh.m_vTriangles[0]};
    EXPECT_EQ(func.CopyEdgeConnectedPart(mesh, mesh, stack), -1);
    EXPECT_TRUE(stack.empty());
    EXPECT_EQ(mesh.GetNumTriangles(), 2);
}

// The corners 4, 5, 3, 2 are met in this order and become 0, 1, 2, 3, so the second triangle (2,
// 4, 3) turns into (3, 0, 2). A point takes the tag of the first triangle that uses it: 4 and 3
// keep 7 although the triangle tagged 9 uses them too.
TEST(CompactPointsFromSource, NumbersPointsInOrderOfUse)
{
    CORVAMeshFunc func;
    const CObjTriMesh source = orvena::test::MakeStrip(2);
    CObjTriMesh part;
    part.m_vTriangles = {CORVAMeshTri(4, 5, 3), CORVAMeshTri(2, 4, 3)};
    part.m_vTriangles[0].tag = 7;
    part.m_vTriangles[1].tag = 9;
    ASSERT_EQ(func.CompactPointsFromSource(source, part), 0);
    ASSERT_EQ(part.GetNumPoints(), 4);
    const int from[4] = {4, 5, 3, 2};
    const int tags[4] = {7, 7, 7, 9};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(part.m_vPoints[i].x, source.m_vPoints[from[i]].x);
        EXPECT_EQ(part.m_vPoints[i].y, source.m_vPoints[from[i]].y);
        EXPECT_EQ(part.m_vPoints[i].tag, tags[i]);
        EXPECT_EQ(part.m_vPoints[i].nz, 0.0f);
    }
    EXPECT_EQ(part.m_vTriangles[1].i0, 3);
    EXPECT_EQ(part.m_vTriangles[1].i1, 0);
    EXPECT_EQ(part.m_vTriangles[1].i2, 2);

    // In place: a mesh that lost triangles keeps only the points still used.
    CObjTriMesh mesh = orvena::test::MakeStrip(2);
    // The two triangles that remain use four of the six points, and source and part are the same
    // object, so the points must be read before they are replaced.
    mesh.m_vTriangles.erase(mesh.m_vTriangles.begin(), mesh.m_vTriangles.begin() + 2);
    ASSERT_EQ(func.CompactPointsFromSource(mesh, mesh), 0);
    EXPECT_EQ(mesh.GetNumPoints(), 4);
    EXPECT_EQ(mesh.m_vPoints[0].x, 1.0f);

    // An index outside the source fails and changes nothing.
    CObjTriMesh broken;
    broken.m_vTriangles = {CORVAMeshTri(0, 1, 6)};
    EXPECT_EQ(func.CompactPointsFromSource(source, broken), -1);
    EXPECT_EQ(broken.m_vTriangles[0].i2, 6);
    EXPECT_EQ(broken.GetNumPoints(), 0);
}

// ---- predicates --------------------------------------------------------------------------

TEST(IsRedundantTrianglePair, SameIndicesOrSameDistinctPositions)
{
    // 3, 4, 5 lie where 0, 1, 2 lie.
    CObjTriMesh mesh = MeshFrom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 2, 0}}, {});
    // clang-format off
    const struct {
        CORVAMeshTri a, b;
        bool redundant;
    } rows[] = {
        {{0, 1, 2}, {2, 0, 1}, true},
        {{0, 1, 2}, {3, 4, 5}, true},
        {{0, 1, 2}, {3, 4, 6}, false},
        {{0, 3, 1}, {0, 1, 2}, false},   // two corners at one position
        {{0, 3, 1}, {1, 0, 3}, true},    // ... unless the indices are the same
        {{0, 0, 1}, {0, 1, 2}, false},
        {{0, 1, 2}, {0, 1, 9}, false},   // corner outside the points
    };
    // clang-format on
    CORVAMeshFunc func;
    // Each row prints its indices on failure, because the table has no names.
    for (const auto& row : rows)
        EXPECT_EQ(func.IsRedundantTrianglePair(mesh, &row.a, &row.b), row.redundant)
            << row.a.i0 << row.a.i1 << row.a.i2 << " / " << row.b.i0 << row.b.i1 << row.b.i2;
    EXPECT_FALSE(func.IsRedundantTrianglePair(mesh, nullptr, &rows[0].b));
    EXPECT_TRUE(func.IsSamePosition(mesh.m_vPoints[0], mesh.m_vPoints[3]));
    EXPECT_FALSE(func.IsSamePosition(mesh.m_vPoints[0], mesh.m_vPoints[1]));
}

// The triangle tag is the index of the cloud that receives the point. The tags are swapped against
// the triangle order, so using the triangle index by mistake would fill the wrong cloud.
TEST(AssignPointsToPartClouds, PointsGoToTheNearestPatchWithinTheDistance)
{
    LogCapture log;
    CObjTriMesh mesh = MeshFrom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}},
                                {{0, 1, 2}, {3, 4, 5}});
    mesh.m_vTriangles[0].tag = 1;
    mesh.m_vTriangles[1].tag = 0;
    CORVAApp app;   // a fresh progress state
    CORVAMeshFunc func;
    func.m_pApp = &app;
    std::vector<CORVAPoint*> points;
    CORVAPoint near0(0.2f, 0.2f, 0.1f), near1(5.2f, 0.2f, -0.1f), far(3, 3, 3), alsoNear1(5.1f, 0.1f, 0.0f);
    points = {&near0, &near1, &far, &alsoNear1};
    CObjPointCloud part0(0, 1), part1(0, 1);
    std::vector<CObjPointCloud*> parts{&part0, &part1};

    // The search for the nearest triangle needs the mesh grid, which the caller has to build
    // first. Without it the call returns -1 and, as the progress list below shows, reports no
    // progress.
    EXPECT_EQ(func.AssignPointsToPartClouds(mesh, points, 0.5f, parts), -1);   // no grid yet
    mesh.BuildMeshGrid(1.0f);
    // Three of the four points lie within 0.5 of a triangle; the point at (3, 3, 3) is farther
    // away and goes nowhere.
    EXPECT_EQ(func.AssignPointsToPartClouds(mesh, points, 0.5f, parts), 3);
    ASSERT_EQ(part1.GetNumPoints(), 1);
    ASSERT_EQ(part0.GetNumPoints(), 2);
    EXPECT_EQ(part1.GetPoint(0)->z, 0.1f);
    EXPECT_EQ(part0.GetPoint(1)->x, 5.1f);
    // Progress runs in thousandths, 1000 * i / 4 before each of the four points, and is set back
    // to 0 at the end.
    EXPECT_EQ(log.services.status.Progress(), (std::vector<int>{0, 250, 500, 750, 0}));

    // A tag without a cloud is skipped.
    std::vector<CObjPointCloud*> onlyFirst{&part0};
    // Only tag 0 has a cloud now, so the point near triangle 0, whose tag is 1, is neither stored
    // nor counted.
    EXPECT_EQ(func.AssignPointsToPartClouds(mesh, points, 0.5f, onlyFirst), 2);
}

TEST(RebuildMeshGridAndLog, BuildsTheGridAtTheCellSizeAndLogsItsStatistics)
{
    LogCapture log;
    CORVAMeshFunc func;
    func.m_pMonitor = log.Monitor();
    CObjTriMesh mesh = orvena::test::MakeSphere(6, 8);
    EXPECT_EQ(func.RebuildMeshGridAndLog(mesh, 0.25f), 0);
    ASSERT_NE(mesh.m_pMeshGrid, nullptr);
    EXPECT_FLOAT_EQ(mesh.m_pMeshGrid->GetCellSize(), 0.25f);
    EXPECT_TRUE(log.Contains("Grid statistics:")) << log.Text();
    EXPECT_TRUE(log.Contains(StrPrintf("  # tris: %d", mesh.GetNumTriangles()))) << log.Text();
    // Corner 3 does not exist in a mesh with one point: the call must fail and leave no grid
    // behind.
    CObjTriMesh broken = MeshFrom({{0, 0, 0}}, {{0, 0, 3}});
    EXPECT_EQ(func.RebuildMeshGridAndLog(broken, 0.25f), -1);
    EXPECT_EQ(broken.m_pMeshGrid, nullptr);
}

}   // namespace
