// Glueing of a connector to its crowns: the one-pass union, the curves the
// glue tool chooses from, the connector piece outside the crowns, the crown
// pieces it meets, the box plausibility test, the open-edge refusal and the
// orientation test.

#include "volume/booleans/CORVAGlueing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "support/MeshShapes.h"
#include "volume/booleans/GlueShapes.h"

namespace {

using namespace orvena::test;

constexpr double Pi = 3.14159265358979323846;

// The outcome of one glueing run. The status starts at -2, which differs from both codes the tests
// expect of GlueParts (0 and -1), so a status that was never assigned cannot pass for either.
struct Glued {
    int status = -2;
    CObjTriMesh result;
    CObjTriMesh connector;
    std::string log;
};

// Runs the two steps in the order they need: the intersection fills the curve list, then GlueParts
// refers to those curves by index on the same object. An index of -1 for j means that there is no
// second curve. The expectations here do not stop the function, so GlueParts still runs after a
// failed one and its log is still returned.
Glued Glue(const CObjTriMesh& crowns, const CObjTriMesh& connector, int i, int j, int expectedCurves)
{
    LogCapture log;
    CORVAGlueing glue;
    glue.m_pMonitor = log.Monitor();
    Glued out;
    std::vector<CObjPtCloud> curves;
    EXPECT_EQ(glue.IntersectAndGetCurves(crowns, connector, out.result, curves), 0) << log.Text();
    EXPECT_EQ(static_cast<int>(curves.size()), expectedCurves);
    out.status = glue.GlueParts(i, j, out.connector);
    out.log = log.Text();
    return out;
}

TEST(GlueingMerge, UnitesOverlappingSolidsInOnePass)
{
    struct Row {
        const char* what;
        CObjTriMesh a, b;
        double volume;
    };
    // The cubes overlap by 0.5 x 0.75 x 0.875 = 0.328, so the union of two unit volumes has to
    // come to about 1.672.
    const double lens = 0.5 * 0.75 * 0.875;
    const CObjTriMesh connector = ConnectorAlongX(1.0f, 3.5f, 0.5f);
    ASSERT_NEAR(SignedVolume(connector), PolygonArea(0.5, ConnectorSegments) * 2.5, 1e-4);
    // The crown ends at x = 2 and the connector at x = 3.5, so a length of 1.5 adds volume. The
    // area is that of the polygon with ConnectorSegments sides and not of the circle, because the
    // mesh is a prism.
    const double connectorOutside = PolygonArea(0.5, ConnectorSegments) * 1.5;
    Row rows[] = {
        {"two overlapping cubes", MakeCube(1.0f), MakeBox(0.5f, 0.25f, 0.125f, 1.5f, 1.25f, 1.125f), 2.0 - lens},
        {"a cube and a connector", CrownBox(0.0f), connector, 8.0 + connectorOutside},
        {"apart", MakeCube(1.0f), MakeBox(3.0f, 0.1f, 0.2f, 4.1f, 1.3f, 1.05f), 1.0 + 1.1 * 1.2 * 0.85},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.what);
        LogCapture log;
        CORVAGlueing glue;
        glue.m_pMonitor = log.Monitor();
        CObjTriMesh result;
        glue.MergeAlongIntersection(result, row.a, row.b);
        const MeshCheck check = CheckMesh(result);
        EXPECT_TRUE(check.closed && check.oriented && check.edgeManifold) << check.Describe() << log.Text();
        EXPECT_NEAR(SignedVolume(result), row.volume, 1e-3 * row.volume);
        // No check and no retry: the driver's lines never appear.
        EXPECT_FALSE(log.Contains("BoolIt"));
    }
}

// Compares the delivered point clouds with the index lists kept in m_vCurvesA, then drops one
// curve and looks for leftovers of it in both the lists and the point map.
TEST(GlueingCurves, DeliversEveryTracedPointOnceAndKeepsTheChosenCurves)
{
    LogCapture log;
    CORVAGlueing glue;
    glue.m_pMonitor = log.Monitor();
    const CObjTriMesh crowns = TwoCrowns();
    const CObjTriMesh connector = ConnectorAlongX(1.05f, 4.95f, 0.5f);
    CObjTriMesh result;
    // The list starts with five entries, so a size of 2 afterwards shows that the call replaces
    // the content and does not append to it.
    std::vector<CObjPtCloud> curves(5);
    ASSERT_EQ(glue.IntersectAndGetCurves(crowns, connector, result, curves), 0) << log.Text();
    ASSERT_EQ(curves.size(), 2u);
    ASSERT_EQ(glue.m_vCurvesA.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
        ASSERT_EQ(curves[k].m_vPoints.size(), glue.m_vCurvesA[k].size());
        // One circle on the face x = 2 of the first crown, one on x = 4.
        const float x = curves[k].m_vPoints.front().x;
        for (const CORVAPt& p : curves[k].m_vPoints) {
            EXPECT_NEAR(p.x, x, 1e-3);
            // Only an upper bound: the connector's cross-section is a polygon, so points between
            // its corners lie closer to the axis than the radius of 0.5.
            EXPECT_LT(std::hypot(p.y - ConnectorY, p.z - ConnectorZ), 0.5 + 1e-3);
            // The face under the curve is perpendicular to x, so a face normal would give 1 or -1
            // here. The delivered points carry zero instead.
            EXPECT_EQ(p.nx, 0.0f);
        }
        EXPECT_TRUE(std::fabs(x - 2.0f) < 1e-3f || std::fabs(x - 4.0f) < 1e-3f) << x;
    }
    // A copy, because KeepCurves rearranges m_vCurvesA: the curve kept from index 1 moves to index
    // 0.
    const std::vector<int32_t> second = glue.m_vCurvesA[1];
    const size_t mapped = glue.m_PointMap.size();
    EXPECT_EQ(glue.KeepCurves(1, -1), 0);
    ASSERT_EQ(glue.m_vCurvesA.size(), 1u);
    EXPECT_EQ(glue.m_vCurvesA[0], second);
    EXPECT_LT(glue.m_PointMap.size(), mapped);
    // A smaller map alone would not show which entries went. Each index still in the map has to
    // belong to the kept curve.
    for (const auto& [key, index] : glue.m_PointMap)
        EXPECT_NE(std::find(second.begin(), second.end(), index), second.end()) << "a point of the dropped curve";
}

TEST(GlueingParts, ConnectorBetweenTwoCrownsAndThroughOne)
{
    const double r = 0.5;
    const double disc = PolygonArea(r, ConnectorSegments);
    struct Row {
        const char* what;
        CObjTriMesh crowns, connector;
        // Number of curves the intersection should find, then the indices of the curves to glue
        // along, with j = -1 when the connector leaves through a single curve.
        int curves, i, j;
        double volume;                    // of the glued result
        float connectorX0, connectorX1;   // the connector piece's extent along x
        int crownParts;
    };
    // Each crown has volume 8 and the connector counts only outside them. Between two crowns that
    // is x = 2 to 4, so 16 + 2 discs; through one crown it is x = 2 to 3.55, so 8 + 1.55 discs.
    // The connector ends at 1.05 and 4.95 lie inside a crown and must vanish from the result.
    Row rows[] = {
        {"between two crowns", TwoCrowns(), ConnectorAlongX(1.05f, 4.95f, 0.5f), 2, 0, 1, 16.0 + 2.0 * disc, 2.0f, 4.0f,
         2},
        {"through one crown", CrownBox(0.0f), ConnectorAlongX(1.05f, 3.55f, 0.5f), 1, 0, -1, 8.0 + 1.55 * disc, 2.0f,
         3.55f, 1},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.what);
        Glued glued = Glue(row.crowns, row.connector, row.i, row.j, row.curves);
        ASSERT_EQ(glued.status, 0) << glued.log;
        const MeshCheck check = CheckMesh(glued.result);
        EXPECT_TRUE(check.closed && check.oriented && check.edgeManifold) << check.Describe();
        EXPECT_NEAR(SignedVolume(glued.result), row.volume, 0.01 * row.volume);
        float box[6];
        // The box is computed before it is read. It comes back as minimum and maximum per axis, x
        // first, so box[0] and box[1] are the extent along x.
        glued.connector.ComputeBoundingBox();
        glued.connector.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
        EXPECT_NEAR(box[0], row.connectorX0, 1e-3);
        EXPECT_NEAR(box[1], row.connectorX1, 1e-3);
        // The connector piece is an open surface: it was cut off at the crown faces, and its
        // border is where the crown pieces join on.
        EXPECT_GT(CheckMesh(glued.connector).boundaryEdges, 0);
        // Each curve splits its crown into the outer surface and the disc covered by the
        // connector, and only the outer one is used. The log therefore reads 1/2 for one crown and
        // 2/4 for two.
        EXPECT_NE(glued.log.find(std::to_string(row.crownParts) + "/" + std::to_string(2 * row.crownParts) +
                                 " crown parts"),
                  std::string::npos)
            << glued.log;
        EXPECT_NE(glued.log.find("Connector part classification"), std::string::npos);
        EXPECT_NE(glued.log.find("old BBox: [0.00,"), std::string::npos);
    }
}

// Every refusal returns the same -1, so the log line is what tells the steps apart. The
// intersection itself still succeeds in each row, as Glue expects it to return 0.
TEST(GlueingParts, RefusalsNameTheirStep)
{
    struct Row {
        const char* what;
        CObjTriMesh crowns, connector;
        int curves, i, j;
        const char* line;
    };
    // The crowns' box reaches 0.05 and 0.2 mm beyond the crown the connector
    // meets through a small separate element of A.
    CObjTriMesh within = CrownBox(0.0f);
    // The crown reaches y = 2 and the extra element starts at 2.01, so the two do not touch and
    // the element is not part of what the connector meets. With its top at 2.2 the glued box falls
    // 0.2 short and is refused; with 2.05 it falls 0.05 short and passes.
    CObjTriMesh beyond = CrownBox(0.0f);
    AppendMesh(within, MakeBox(0.2f, 2.01f, 0.2f, 0.4f, 2.05f, 0.4f));
    AppendMesh(beyond, MakeBox(0.2f, 2.01f, 0.2f, 0.4f, 2.2f, 0.4f));
    CObjTriMesh open = WithoutBottom(CrownBox(0.0f));
    // Glueing only curve 0 of two crowns leaves the second crown out, which shrinks the box. In
    // the last two rows the indices are at fault: 1 is given twice, and 2 lies past the valid
    // range of 0 to 1.
    Row rows[] = {
        {"one of two crowns", TwoCrowns(), ConnectorAlongX(1.05f, 4.95f, 0.5f), 2, 0, -1,
         "Error: new bbox to small (plausibility test)!\n"},
        {"0.2 mm short of the box", beyond, ConnectorAlongX(1.05f, 3.55f, 0.5f), 1, 0, -1,
         "Error: new bbox to small (plausibility test)!\n"},
        {"a hole in the crown", open, ConnectorAlongX(1.05f, 3.55f, 0.5f), 1, 0, -1, "Found open edge!\n"},
        {"the same curve twice", TwoCrowns(), ConnectorAlongX(1.05f, 4.95f, 0.5f), 2, 1, 1, "Glue parts: no curves"},
        {"no such curve", TwoCrowns(), ConnectorAlongX(1.05f, 4.95f, 0.5f), 2, 2, -1, "Glue parts: no curves"},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Glued glued = Glue(row.crowns, row.connector, row.i, row.j, row.curves);
        EXPECT_EQ(glued.status, -1);
        EXPECT_NE(glued.log.find(row.line), std::string::npos) << glued.log;
    }
    // The counterpart to the refused row with the 0.2 element: the plausibility test has to
    // tolerate a small difference between the old and the new box.
    const Glued passes = Glue(within, ConnectorAlongX(1.05f, 3.55f, 0.5f), 0, -1, 1);
    EXPECT_EQ(passes.status, 0) << passes.log;
}

// A single triangle whose corners carry the given tags.
CObjTriMesh TaggedTriangle(int32_t t0, int32_t t1, int32_t t2, float x = 0.0f)
{
    // The border runs along the corners in order, t0 to t1 to t2 and back, so the order of the
    // tags sets the direction of each border edge. The offset x keeps the pieces apart, as they
    // are meant to match by tag and not by position.
    CObjTriMesh mesh = MakeMeshOf({{x, 0.0f, 0.0f}, {x + 1.0f, 0.0f, 0.0f}, {x, 1.0f, 0.0f}}, {{0, 1, 2}});
    mesh.m_vPoints[0].tag = t0;
    mesh.m_vPoints[1].tag = t1;
    mesh.m_vPoints[2].tag = t2;
    return mesh;
}

TEST(GlueingParts, CrownPiecesMustRunTheConnectorBorderBackOnceOrTwice)
{
    struct Row {
        int matching;   // pieces of A with the edge from tag 1 to tag 0
        int status;
    };
    const Row rows[] = {{0, -1}, {1, 0}, {2, 0}, {3, -1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.matching);
        LogCapture log;
        CORVAGlueing glue;
        glue.m_pMonitor = log.Monitor();
        // Only the edge from tag 0 to tag 1 joins two curve vertices. The third corner has tag -1,
        // which rules out the other two edges.
        CObjTriMesh connector = TaggedTriangle(0, 1, -1);
        glue.m_vPartsA.clear();
        // A piece running the edge the same way does not count.
        glue.m_vPartsA.push_back(TaggedTriangle(0, 1, -1, 3.0f));
        for (int k = 0; k < row.matching; ++k)
            glue.m_vPartsA.push_back(TaggedTriangle(1, 0, -1, 5.0f + 2.0f * k));
        std::vector<CObjTriMesh*> parts{&connector};
        EXPECT_EQ(glue.FindCrownParts(parts), row.status);
        // The matching pieces are appended behind the connector even when their number is refused:
        // with three matches the list holds four entries and the status is -1.
        EXPECT_EQ(parts.size(), static_cast<size_t>(1 + row.matching));
        EXPECT_TRUE(
            log.Contains(std::to_string(row.matching) + "/" + std::to_string(row.matching + 1) + " crown parts\n"))
            << log.Text();
    }
    // A connector without a border edge between curve vertices has no crowns.
    CORVAGlueing glue;
    // Only one corner has a curve tag, so none of the three edges has a curve vertex at both ends.
    CObjTriMesh untagged = TaggedTriangle(-1, 0, -1);
    std::vector<CObjTriMesh*> parts{&untagged};
    EXPECT_EQ(glue.FindCrownParts(parts), -1);
}

TEST(GlueingParts, ConnectorPieceWithMostBorderOutsideWinsFirstOnTies)
{
    // Work mesh A: a cube; pieces of B: discs (border triangles all round)
    // inside or outside it.
    const auto disc = [](float x) {
        CObjTriMesh mesh = MakeDisc(2, 8, 0.2f);
        for (CORVAPt& p : mesh.m_vPoints) {
            p.x += x;
            // Off the cube's face diagonals, which a ray would cross twice.
            p.y += 0.537f;
            p.z += 0.511f;
        }
        // The points were moved directly, so a box computed before that would still describe the
        // old position.
        mesh.ComputeBoundingBox();
        return mesh;
    };
    struct Row {
        const char* what;
        std::vector<float> pieces;   // x of each disc: 0.5 inside the cube, 3 outside
        size_t chosen;
    };
    const Row rows[] = {
        {"outside after inside", {0.5f, 3.0f}, 1},
        {"two outside: the first", {3.0f, 3.5f}, 0},
        {"all inside: the first", {0.5f, 0.6f}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        LogCapture log;
        CORVAGlueing glue;
        glue.m_pMonitor = log.Monitor();
        glue.m_WorkMeshA = MakeCube(1.0f);
        glue.m_WorkMeshB = MakeCube(1.0f);
        for (float x : row.pieces)
            glue.m_vPartsB.push_back(disc(x));
        std::vector<CObjTriMesh*> parts;
        EXPECT_EQ(glue.SelectConnectorPart(parts), 0);
        ASSERT_EQ(parts.size(), 1u);
        // The chosen piece is returned as a pointer into m_vPartsB and not as a copy, so it
        // becomes invalid if that vector reallocates.
        EXPECT_EQ(parts[0], &glue.m_vPartsB[row.chosen]);
        EXPECT_TRUE(log.Contains("Connector part 1: ")) << log.Text();
    }
    // Without any pieces the call still returns 0, so a caller has to look at the list and not at
    // the status to learn that nothing was chosen.
    CORVAGlueing none;
    std::vector<CObjTriMesh*> parts;
    EXPECT_EQ(none.SelectConnectorPart(parts), 0);
    EXPECT_TRUE(parts.empty());
}

TEST(GlueingOrientation, OneTurnedTriangleAtACurveVertexFails)
{
    for (const bool turned : {false, true}) {
        SCOPED_TRACE(turned);
        LogCapture log;
        CORVAGlueing glue;
        glue.m_pMonitor = log.Monitor();
        CObjTriMesh cube = MakeCube(1.0f);
        for (CORVAPt& p : cube.m_vPoints)
            p.tag = -1;
        // Tags the first corner of triangle 0. The swap below exchanges only the other two
        // corners, so the turned triangle still touches the curve vertex, while its edges now run
        // the same way as those of its neighbours.
        cube.m_vPoints[cube.m_vTriangles[0].i0].tag = 7;
        if (turned)
            std::swap(cube.m_vTriangles[0].i1, cube.m_vTriangles[0].i2);
        glue.m_pResult = &cube;
        EXPECT_EQ(glue.TriangleOrientationTest(), turned ? -1 : 0);
        EXPECT_EQ(log.Contains("Triangle orientation test: failed!\n"), turned);
    }
}

}   // namespace
