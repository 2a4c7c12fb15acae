// Cutting the connector between its entry rings, clipping element surfaces
// along curves, and the failure paths of the local remeshing.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/crownbridge/CTovak_GlueTool.h"
#include "restorations/crownbridge/CTovak_Tools.h"
#include "support/CrownShapes.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"
#include "volume/booleans/CORVAGlueing.h"

namespace {

// The tag defaults to 0 because only RingTags needs it; the curves built for the nearness and
// clipping tests carry positions alone.
CORVAPt At(float x, float y, float z, int32_t tag = 0)
{
    CORVAPt p;
    p.x = x, p.y = y, p.z = z;
    p.tag = tag;
    return p;
}

CObjTriMesh MakeConnector(int M, int P, float dx = 0.0f)
{
    orvena::test::ConnectorShape shape;
    shape.centre[0] = dx;
    CObjPtCloud cloud;
    orvena::test::MakeConnectorShape(cloud, M, P, shape);
    CObjTriMesh connector;
    CTovak_Tools().MeshConnector(cloud, connector);
    return connector;
}

// All points sit at the origin because this test steers the cut by tags alone: point m stands for
// meridian m and its tag is the ring at which that meridian enters the element.
CObjPtCloud RingTags(const std::vector<int>& tags)
{
    CObjPtCloud curve;
    for (int tag : tags)
        curve.AddPoint(At(0, 0, 0, tag));
    return curve;
}

TEST(GlueRemesh, CutFollowsTheDeeperEntryRingOfEachMeridianPair)
{
    const int M = 4, P = 6;
    struct Row {
        std::vector<int> tA, tB;
        std::vector<int> firstKept;   // per meridian: first strip kept near the first element
        std::vector<int> lastKept;    // per meridian: last strip kept near the last element
    };
    // Strip column m lies between meridians m and m + 1, wrapping at the end, and the deeper entry
    // of the two decides. In the first row the tags 2, 3, 2, 2 give the maxima 3, 3, 2, 2. In the
    // second row the far tags 3, 3, 5, 5 give the minima 3, 3, 5, 3, and the last kept strip is
    // one less: 2, 2, 4, 2. The tags of 7 lie beyond the last ring, so all strips up to 4 stay at
    // that end.
    const Row rows[] = {
        {{2, 3, 2, 2}, {7, 7, 7, 7}, {3, 3, 2, 2}, {4, 4, 4, 4}},
        {{0, 0, 0, 0}, {3, 3, 5, 5}, {0, 0, 0, 0}, {2, 2, 4, 2}},
    };
    for (const Row& row : rows) {
        CObjTriMesh connector = MakeConnector(M, P), piece;
        CTovak_GlueTool tool;
        // The cut leaves its decision in the connector's own triangle tags, so the connector is
        // built anew for each row.
        ASSERT_EQ(tool.CutConnectorBetweenCurves(connector, RingTags(row.tA), RingTags(row.tB), piece), 0);
        int kept = 0;
        for (int r = 0; r < P - 1; ++r) {
            for (int m = 0; m < M; ++m) {
                const bool keep = r >= row.firstKept[static_cast<size_t>(m)] &&
                                  r <= row.lastKept[static_cast<size_t>(m)];
                // Triangles are stored strip by strip, two per quad, so strip 2 at meridian 1 with
                // M = 4 starts at triangle 2 * (2 * 4 + 1) = 18.
                const size_t t = 2 * static_cast<size_t>(r * M + m);
                EXPECT_EQ(connector.m_vTriangles[t].tag, keep ? 0 : -1) << "strip " << r << " meridian " << m;
                EXPECT_EQ(connector.m_vTriangles[t + 1].tag, keep ? 0 : -1);
                kept += keep ? 2 : 0;
            }
        }
        // The first row keeps 2 + 2 + 3 + 3 = 10 quads, hence 20 triangles, and the second 3 + 3 +
        // 5 + 3 = 14 quads, hence 28.
        EXPECT_EQ(piece.GetNumTriangles(), kept);
    }
}

TEST(GlueRemesh, CutRefusesCurvesThatDoNotFitTheConnector)
{
    CObjTriMesh connector = MakeConnector(4, 6), piece;
    // A curve needs one point per meridian. The first has two for four meridians, while the second
    // fits, so the refusal comes from the first alone.
    EXPECT_EQ(CTovak_GlueTool().CutConnectorBetweenCurves(connector, RingTags({1, 1}), RingTags({4, 4, 4, 4}), piece),
              -1);
}

TEST(GlueRemesh, NearnessIsStrictlyInsideTheDeletionRadius)
{
    CObjTriMesh strip = orvena::test::MakeStrip(1);
    CTovak_GlueTool tool;
    // The radius is passed squared. The point at -0.2 then yields the very same float product as
    // its squared distance, so the boundary case tests the strict comparison without rounding
    // noise.
    const float r2 = 0.2f * 0.2f;
    for (const auto& [x, near] : {std::pair{-0.19f, true}, std::pair{-0.2f, false}, std::pair{-0.5f, false}}) {
        CObjPtCloud curve;
        curve.AddPoint(At(x, 0.0f, 0.0f));
        EXPECT_EQ(tool.IsTriangleNearCurve(strip, strip.m_vTriangles[0], r2, curve), near) << x;
    }
}

TEST(GlueRemesh, GrowthRunsOnlyThroughEdgeNeighbours)
{
    // A strip of ten unit squares; the curve touches both of its ends, the
    // seed lies at the first: the last squares stay though they are near.
    CObjTriMesh strip = orvena::test::MakeStrip(10);
    CObjPtCloud curve;
    curve.AddPoint(At(0.0f, 0.0f, 0.0f));
    curve.AddPoint(At(10.0f, 0.5f, 0.0f));
    for (CORVAMeshTri& t : strip.m_vTriangles)
        t.tag = 0;
    // The seed is marked as deleted by the caller before the growth starts, and it is therefore
    // included in the count below.
    strip.m_vTriangles[0].tag = -1;
    // The seeds are pointers into the triangle vector, so nothing may be added to the strip while
    // they are in use.
    std::vector<CORVAMeshTri*> seeds = {&strip.m_vTriangles[0]};
    CTovak_GlueTool tool;
    const float r2 = 0.6f * 0.6f;
    tool.GrowClipRegion(strip, seeds, r2, curve);
    // The seed list doubles as the work list and is drained when no further neighbour qualifies.
    EXPECT_TRUE(seeds.empty());
    int deleted = 0;
    for (const CORVAMeshTri& t : strip.m_vTriangles) {
        float centre[3];
        strip.GetTriangleCenter(strip.GetTriangleIndex(&t), centre);
        if (t.tag == -1) {
            ++deleted;
            EXPECT_LT(centre[0], 1.0f);
        }
        if (centre[0] > 9.0f) {
            // This shows that the far squares were spared for lack of a connected path and not
            // because they lie outside the radius.
            EXPECT_TRUE(tool.IsTriangleNearCurve(strip, t, r2, curve));
        }
    }
    // One of these is the seed itself, so at least two means that the growth reached a neighbour.
    EXPECT_GE(deleted, 2);
}

// An ellipsoid of semi-axes 9, 3, 3 about x = cx.
CObjTriMesh MakeLongBody(float cx)
{
    CObjTriMesh body = orvena::test::MakeIcosphere(4, 3.0f);
    for (CORVAPt& p : body.m_vPoints)
        p.x = 3.0f * p.x + cx;
    // Stretching along x changes the normal directions as well as the extent, so both are derived
    // again from the moved points.
    body.UpdateNormals();
    body.ComputeBoundingBox();
    return body;
}

// A circle of radius 0.8 on the top of the ellipsoid about x = cx, around x = x0.
CObjPtCloud TopCircle(float cx, float x0)
{
    CObjPtCloud circle;
    for (int i = 0; i < 40; ++i) {
        const double a = 2.0 * M_PI * i / 40.0;
        const float x = x0 + 0.8f * static_cast<float>(std::cos(a)), y = 0.8f * static_cast<float>(std::sin(a));
        // The height solves the ellipsoid equation for z. The circles used here reach at most 6.8
        // from the body's centre along x, so u stays below 0.76 and v below 0.27, and the root's
        // argument remains positive.
        const float u = (x - cx) / 9.0f, v = y / 3.0f;
        circle.AddPoint(At(x, y, 3.0f * std::sqrt(1.0f - u * u - v * v)));
    }
    return circle;
}

int CountLoops(CObjTriMesh& mesh)
{
    std::vector<CObjPtCloud*> loops;
    CORVAMeshFunc().GetMeshBoundaries(mesh, loops, -1);
    const int n = static_cast<int>(loops.size());
    // The boundary loops are allocated for the caller, who has to delete them.
    for (CObjPtCloud* loop : loops)
        delete loop;
    return n;
}

int CountParts(CObjTriMesh& mesh)
{
    std::vector<int32_t> counts;
    CORVAMeshFunc().LabelParts(mesh, counts);
    return static_cast<int>(counts.size());
}

TEST(GlueRemesh, ClipAlongCurveOpensTheSurfaceAndLogsItsCounts)
{
    CObjTriMesh body = MakeLongBody(0.0f), clipped;
    const int before = body.GetNumTriangles();
    // The capture must exist before the clip runs, since the counts checked below are read from
    // the log text.
    orvena::test::MonitorCapture log;
    CTovak_GlueTool tool;
    ASSERT_EQ(tool.ClipAlongCurve(body, TopCircle(0.0f, 0.0f), clipped, 1.0f, 0.2f), 0);
    EXPECT_LT(clipped.GetNumTriangles(), before - 20);
    EXPECT_EQ(CountParts(clipped), 1);
    // One part with one loop means that the cap is gone and the body has a single hole where the
    // circle ran.
    EXPECT_EQ(CountLoops(clipped), 1);
    int points = -1, seeds = -1, deleted = -1;
    const size_t at = log.Text().find("ClipPoints: ");
    ASSERT_NE(at, std::string::npos) << log.Text();
    // All three numbers must be read, so a changed wording or order of the two log lines fails
    // here instead of leaving a -1 for the checks below.
    ASSERT_EQ(std::sscanf(log.Text().c_str() + at, "ClipPoints: %d, Initial ClipTriangles: %d\nDeleted %d tris",
                          &points, &seeds, &deleted),
              3);
    EXPECT_GT(points, 0);
    EXPECT_GT(seeds, 0);
    // Several curve points can fall on the same triangle, which counts as a seed once.
    EXPECT_LE(seeds, points);
    // The cap inside the circle goes as a small part afterwards.
    EXPECT_GT(deleted, 0);
    // The logged number leaves out the cap, so it can only be a lower bound for the total loss.
    EXPECT_LE(deleted, before - clipped.GetNumTriangles());
}

TEST(GlueRemesh, TwoCurveClipKeepsTheBodyOrBothBodies)
{
    CTovak_GlueTool tool;
    {
        // One body cut twice: the body and two caps; the body spans the box.
        CObjTriMesh united = MakeLongBody(0.0f), clipped;
        ASSERT_EQ(tool.ClipAlongTwoCurves(united, TopCircle(0.0f, -3.0f), TopCircle(0.0f, 3.0f), clipped, 1.0f, 0.2f),
                  0);
        EXPECT_EQ(CountParts(clipped), 1);
        // The surviving body has one hole per curve.
        EXPECT_EQ(CountLoops(clipped), 2);
    }
    {
        // Two separate bodies, each cut once: four parts, both bodies stay.
        CObjTriMesh left = MakeLongBody(-12.0f), right = MakeLongBody(12.0f), both = left, clipped;
        both.AppendMesh(right);
        // The copy starts with the left body's box, x from -21 to -3. The parts are judged against
        // the box, so it must cover both bodies, up to x = 21.
        both.ComputeBoundingBox();
        ASSERT_EQ(tool.ClipAlongTwoCurves(both, TopCircle(-12.0f, -6.0f), TopCircle(12.0f, 6.0f), clipped, 1.0f, 0.2f),
                  0);
        EXPECT_EQ(CountParts(clipped), 2);
        EXPECT_EQ(CountLoops(clipped), 2);
    }
    {
        // The same curve twice leaves two parts only.
        CObjTriMesh united = MakeLongBody(0.0f), clipped;
        // Cutting the same place again yields no second cap, so there is a body and one cap where
        // at least three parts are needed.
        EXPECT_EQ(tool.ClipAlongTwoCurves(united, TopCircle(0.0f, 0.0f), TopCircle(0.0f, 0.0f), clipped, 1.0f, 0.2f),
                  -1);
    }
}

TEST(GlueRemesh, LocalRemeshingOfThreePartsFailsAndKeepsTheBridge)
{
    CObjTriMesh bridge = orvena::test::MakeIcosphere(2, 1.0f, -4.0f, 0.0f, 0.0f);
    bridge.AppendMesh(orvena::test::MakeIcosphere(2, 1.0f, 0.0f, 0.0f, 0.0f));
    bridge.AppendMesh(orvena::test::MakeIcosphere(2, 1.0f, 4.0f, 0.0f, 0.0f));
    bridge.ComputeBoundingBox();
    const int triangles = bridge.GetNumTriangles();
    CObjTriMesh connector = MakeConnector(16, 12);
    orvena::test::MonitorCapture log;
    EXPECT_EQ(CTovak_GlueTool().LocalRemeshingOfParts(bridge, connector), -1);
    EXPECT_TRUE(log.Contains("Local Remeshing FAILED\n")) << log.Text();
    // The call has no separate result argument, so the bridge itself must be checked for being
    // left alone after the failure.
    EXPECT_EQ(bridge.GetNumTriangles(), triangles);
}

TEST(GlueRemesh, UnitedRemeshingFailsWhenNoElementHoldsAConnectorEnd)
{
    CObjTriMesh e1 = orvena::test::MakeIcosphere(2, 3.0f, -5.0f, 0.0f, 0.0f);
    CObjTriMesh e2 = orvena::test::MakeIcosphere(2, 3.0f, 5.0f, 0.0f, 0.0f);
    CObjTriMesh united = e1;
    united.AppendMesh(e2);
    // The spheres end at x = 8 and the connector is centred at x = 40, so neither of its ends can
    // lie in an element.
    CObjTriMesh far = MakeConnector(16, 12, 40.0f), result;
    orvena::test::MonitorCapture log;
    EXPECT_EQ(CTovak_GlueTool().LocalRemeshingUnited(united, far, e1, e2, result), -1);
    // The absence of both messages pins down the stage: the call gives up before it reports on
    // meridians or on the remeshing itself.
    EXPECT_FALSE(log.Contains("No intersection of meridian")) << log.Text();
    EXPECT_FALSE(log.Contains("Local Remeshing:")) << log.Text();
}

}   // namespace

namespace {

TEST(GlueRemesh, UnitedRemeshingOfTwoTouchingElementsClosesTheSurface)
{
    // Two overlapping spheres united, a thin connector over their waist
    // whose ends dip into both.
    CObjTriMesh e1 = orvena::test::MakeIcosphere(4, 3.0f, -2.8f, 0.0f, 0.0f);
    CObjTriMesh e2 = orvena::test::MakeIcosphere(4, 3.0f, 2.8f, 0.0f, 0.0f);
    CObjTriMesh united;
    // The remeshing takes the united surface along with the two separate elements, so e1 and e2
    // are kept for the call below.
    CORVAGlueing().MergeAlongIntersection(united, e1, e2);
    united.ComputeBoundingBox();
    orvena::test::ConnectorShape shape;
    shape.length = 5.6f;
    shape.ry = 0.6f;
    shape.rz = 0.6f;
    shape.waist = 0.0f;
    // The spheres overlap by 0.4 and meet in a circle of radius sqrt(9 - 7.84), about 1.08, well
    // below the connector's axis at z = 2.3. At x = +-2.8 the connector's ends reach up to z =
    // 2.9, just inside the spheres' tops at z = 3.
    shape.centre[2] = 2.3f;
    CObjPtCloud cloud;
    orvena::test::MakeConnectorShape(cloud, 32, 40, shape);
    CObjTriMesh connector, result;
    CTovak_Tools().MeshConnector(cloud, connector);
    orvena::test::MonitorCapture log;
    ASSERT_EQ(CTovak_GlueTool().LocalRemeshingUnited(united, connector, e1, e2, result), 0) << log.Text();
    EXPECT_TRUE(log.Contains("Local Remeshing: ")) << log.Text();
    const auto check = orvena::test::CheckMesh(result);
    EXPECT_TRUE(check.closed && check.oriented && check.edgeManifold) << check.Describe();
    // A closed and consistently oriented mesh could still be inside out; the positive volume rules
    // that out.
    EXPECT_GT(orvena::test::SignedVolume(result), 0.0);
}

}   // namespace
