/*
 * Checks the geometric queries of the glue tool on small meshes whose answers can be worked out by
 * hand: vertex layout, end rings inside a box, meridians spoilt by crossing triangles, the choice
 * among a meridian's hits, entry curves on two elements and crossings of two surfaces. The first
 * tests set vertices or tags directly, the later ones take meshes from the bridge and connector
 * generators. Vertices of a raster mesh are addressed as ring * M + meridian throughout. Log lines
 * are compared as text, so a capture that serves several calls is cleared in between.
 */
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/crownbridge/CTovak_GlueTool.h"
#include "restorations/crownbridge/GlueTestSupport.h"
#include "support/BridgeCases.h"
#include "support/CrownShapes.h"
#include "support/MonitorCapture.h"

namespace {

using orvena::test::BridgeSize;
using orvena::test::BridgeVariant;

// Returns V default points without triangles, stamped with a raster of M meridians and P rings. V
// is not derived from M * P, so a test can hand in counts that do not fit the raster. Callers that
// need coordinates overwrite them afterwards.
CObjTriMesh PointsOnly(int M, int P, int V)
{
    CObjTriMesh mesh;
    for (int i = 0; i < V; ++i)
        mesh.AddVertex(CORVAPt());
    CTovak_Tools::SetShapeRaster(mesh, M, P);
    return mesh;
}

TEST(GlueIntersect, LayoutClassesByVertexCount)
{
    CTovak_GlueTool tool;
    // With M = 8 and P = 5, 40 = 5 * 8 is a full raster (layout 2), 33 = 4 * 8 + 1 is four rings
    // and a single point (layout 0), and 26 = 3 * 8 + 2 is three rings and two single points
    // (layout 1). 30 and 0 fit none of these and give -1.
    const std::vector<std::pair<int, int>> cases = {{40, 2}, {33, 0}, {26, 1}, {30, -1}, {0, -1}};
    for (const auto& [vertices, layout] : cases) {
        const CObjTriMesh mesh = PointsOnly(8, 5, vertices);
        EXPECT_EQ(tool.GetShapeMeshLayout(mesh), layout) << vertices;
    }
}

TEST(GlueIntersect, EndRingInElementCountsPointsStrictlyInsideTheBox)
{
    orvena::test::MonitorCapture log;
    CObjTriMesh element;
    element.SetBoundingBox(0.0f, 10.0f, 0.0f, 10.0f, 0.0f, 10.0f);
    struct Case {
        int firstInside, lastInside, result;
    };
    // Equal counts go to the last ring: 3 and 3 give 1, while 8 against 7 gives 0. Two empty rings
    // give -1, so a tie at zero is not a win for the last ring.
    const std::vector<Case> cases = {{3, 3, 1}, {5, 2, 0}, {0, 0, -1}, {0, 4, 1}, {8, 7, 0}};
    CTovak_GlueTool tool;
    for (const Case& c : cases) {
        // Three rings of 8 vertices: ring 0 is 0 to 7, the last ring is 16 to 23. The middle ring
        // keeps its default coordinates, as the result and both logged counts concern the end
        // rings alone.
        CObjTriMesh connector = PointsOnly(8, 3, 24);
        for (int m = 0; m < 8; ++m) {
            // Outside points lie exactly on a face of the box, which counts as outside.
            CORVAPt& first = connector.m_vPoints[m];
            first.x = m < c.firstInside ? 5.0f : 10.0f;
            first.y = first.z = 5.0f;
            CORVAPt& last = connector.m_vPoints[16 + m];
            last.x = 5.0f;
            // The first ring leaves the box at its upper x face and the last ring at its lower y
            // face, so strictness is tried on a maximum and on a minimum side.
            last.y = m < c.lastInside ? 5.0f : 0.0f;
            last.z = 5.0f;
        }
        log.Clear();
        EXPECT_EQ(tool.FindEndRingInElement(element, connector), c.result);
        EXPECT_TRUE(log.Contains("points inside of first ring: " + std::to_string(c.firstInside) +
                                 ", of last ring: " + std::to_string(c.lastInside) + "\n"));
    }
}

TEST(GlueIntersect, ValidMeridiansAndTheirLogLine)
{
    orvena::test::MonitorCapture log;
    struct Case {
        const char* what;
        int piercing[3];   // vertices of the piercing triangle (their meridians become corrupt)
        // The result is M minus the length of the longest valid run, firstValid is where that run
        // starts and firstCorrupt is the meridian right after its end. With meridians 2 and 3
        // corrupt, the run 4...1 wraps past 7 and has 6 members: 8 - 6 = 2, firstCorrupt 2,
        // firstValid 4.
        int result, firstCorrupt, firstValid;
        const char* line;
    };
    // M = 8, P = 2: vertex 8 + m is ring 1 of meridian m; the pierced triangle
    // uses ring-1 vertices of meridians 5 to 7 or 1 to 3.
    const std::vector<Case> cases = {
        {"meridians 2 and 3", {2, 3, 11}, 2, 2, 4, "Valid meridians: 4...1, 6 of 8, 75.0%, min: 60.0%\n"},
        {"equal runs: the first at or after meridian 1 wins",
         {0, 4, 8},
         5,
         4,
         1,
         "Valid meridians: 1...3, 3 of 8, 37.5%, min: 60.0%\n"},
        {"a run from meridian 0 is counted as 8",
         {5, 7, 13},
         3,
         5,
         0,
         "Valid meridians: 8...4, 5 of 8, 62.5%, min: 60.0%\n"},
    };
    CTovak_GlueTool tool;
    // In the second case vertices 0, 4 and 8 spoil meridians 0 and 4, which leaves 1...3 and
    // 5...7, both of length 3, so the result is 8 - 3 = 5. In the third, 5, 7 and 13 spoil
    // meridians 5 and 7, and the run 0...4 beats the lone meridian 6.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Keeps the two triangles from sharing a vertex: {2, 3, 11} rules out 9 to 11 as the
        // pierced one, {5, 7, 13} rules out 13 to 15. The pierced triangle's own meridians stay
        // valid; in the first case 5 to 7 lie inside the valid run 4...1.
        const bool lowPierced = c.piercing[0] >= 4 || c.piercing[1] >= 4;
        const int pierced[3] = {lowPierced ? 9 : 13, lowPierced ? 10 : 14, lowPierced ? 11 : 15};
        const int piercing[3] = {c.piercing[0], c.piercing[1], c.piercing[2]};
        CObjTriMesh mesh = orvena::test::MakeCrossingMesh(8, 2, piercing, pierced);
        log.Clear();
        // No case expects 99, so a match below also proves that both outputs were written.
        int k = 99, g = 99;
        EXPECT_EQ(tool.FindValidMeridians(mesh, k, g), c.result);
        EXPECT_EQ(k, c.firstCorrupt);
        EXPECT_EQ(g, c.firstValid);
        EXPECT_TRUE(log.Contains(c.line)) << log.Text();
    }
}

TEST(GlueIntersect, ValidMeridiansOfCleanAndForeignMeshes)
{
    CTovak_GlueTool tool;
    CObjPtCloud cloud;
    orvena::test::MakeConnectorShape(cloud, 16, 6);
    CObjTriMesh connector;
    CTovak_Tools tools;
    ASSERT_GE(tools.MeshConnector(cloud, connector), 0);
    int k = 99, g = 99;
    // For a connector without corrupt meridians both indices are set to -1 and do not keep their
    // old values.
    EXPECT_EQ(tool.FindValidMeridians(connector, k, g), 0);
    EXPECT_EQ(k, -1);
    EXPECT_EQ(g, -1);

    orvena::test::MakeStumpShape(cloud, 16, 6);
    CObjTriMesh stump;
    CObjPtCloud border;
    ASSERT_GE(tools.MeshStump(cloud, stump, border), 0);
    // A stump mesh is refused with -1, and the first index keeps the 99 set here. A caller
    // therefore has to look at the return value before it uses the indices.
    k = g = 99;
    EXPECT_EQ(tool.FindValidMeridians(stump, k, g), -1);
    EXPECT_EQ(k, 99);

    // The generator's folded connector is caught.
    orvena::test::BridgeCase bridge = orvena::test::MakeThreeUnitBridge(BridgeVariant::Corrupt);
    // Element 5 is the bridge's first connector, the one this variant folds.
    CObjTriMesh folded;
    orvena::test::MeshElement(bridge.elements[5], folded);
    EXPECT_GT(tool.FindValidMeridians(folded, k, g), 0);
}

TEST(GlueIntersect, MeridianHitSelection)
{
    // Meridian 0's hits (tags 9, 4, 2) against first tags of 3 everywhere else:
    // the median of the 21-meridian window stays 3 though meridian 0 occurs
    // three times in it; 4 and 2 are equally near, the earlier wins.
    std::vector<std::vector<CORVAPt>> hits(8);
    for (int m = 0; m < 8; ++m) {
        CORVAPt p;
        p.x = static_cast<float>(m);
        p.tag = 3;
        hits[m].push_back(p);
    }
    hits[0].front().tag = 9;
    CORVAPt p4, p2;
    p4.tag = 4;
    p2.tag = 2;
    hits[0].push_back(p4);
    hits[0].push_back(p2);
    CTovak_GlueTool tool;
    CObjPtCloud median, first;
    // The last argument picks the rule: 0 takes the hit whose tag is nearest to the median of the
    // neighbouring first tags, 1 takes a meridian's first hit whatever its tag. Either way the
    // cloud gets one point per meridian.
    EXPECT_EQ(tool.SelectMeridianHits(hits, median, 0), 0);
    EXPECT_EQ(tool.SelectMeridianHits(hits, first, 1), 0);
    ASSERT_EQ(median.GetNumPoints(), 8);
    ASSERT_EQ(first.GetNumPoints(), 8);
    // Tag 9 is 6 away from the median 3, tags 4 and 2 are both 1 away, so 4 is taken as the
    // earlier one. The first-hit rule gives 9.
    EXPECT_EQ(median.m_vPoints[0].tag, 4);
    EXPECT_EQ(first.m_vPoints[0].tag, 9);
    // Majority of late first hits moves the median: tags 9 on six meridians.
    for (int m = 1; m < 7; ++m)
        hits[m].front().tag = 9;
    // Meridian 0 already starts with 9, so just meridian 7 still has 3. It falls into the window
    // of 21 three times, against eighteen nines, and the median becomes 9. Meridian 0's hit with
    // tag 9 is then an exact match.
    CObjPtCloud shifted;
    tool.SelectMeridianHits(hits, shifted, 0);
    EXPECT_EQ(shifted.m_vPoints[0].tag, 9);
}

// Provides two copings, the pontic and the connector between the copings from a separated bridge,
// prepared for entry curve searches. The triangles of the three elements carry a known tag, so a
// test can tell whether a call has left the tags as it found them.
class GlueEntryCurvesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const orvena::test::BridgeCase bridge = orvena::test::MakeThreeUnitBridge(BridgeVariant::Separated, size);
        // The bridge lists cement and coping of unit 0, cement and coping of unit 1, the pontic
        // and then the connectors, hence these indices.
        orvena::test::MeshElement(bridge.elements[1], coping0);
        orvena::test::MeshElement(bridge.elements[3], coping1);
        orvena::test::MeshElement(bridge.elements[4], pontic);
        orvena::test::MeshElement(bridge.elements[5], connector);
        for (CObjTriMesh* element : {&coping0, &coping1, &pontic}) {
            element->GetMeshGrid(0.5f * element->GetAverageEdgeLength());
            element->EnsureMeshEdges();
            // Tags are set last, so nothing that the grid or the edge table does with them can
            // disturb the mark.
            for (CORVAMeshTri& tri : element->m_vTriangles)
                tri.tag = 7;
        }
    }
    static bool TagsAre7(const CObjTriMesh& mesh)
    {
        for (const CORVAMeshTri& tri : mesh.m_vTriangles)
            if (tri.tag != 7)
                return false;
        return true;
    }

    orvena::test::MonitorCapture log;
    BridgeSize size{32, 16, 24};
    CObjTriMesh coping0, coping1, pontic, connector;
    CTovak_GlueTool tool;
};

TEST_F(GlueEntryCurvesTest, EveryMeridianEntersBothElements)
{
    // Connector 0 has its ring 0 in unit 1 and its last ring in unit 0.
    for (uint8_t firstHit : {uint8_t{0}, uint8_t{1}}) {
        // Without the cast a uint8_t would be streamed as a character, not as a number.
        SCOPED_TRACE(static_cast<int>(firstHit));
        CObjPtCloud onFirst, onLast;
        ASSERT_EQ(tool.FindEntryCurves(coping1, coping0, connector, onFirst, onLast, 0.01f, firstHit), 0);
        ASSERT_EQ(onFirst.GetNumPoints(), size.M);
        ASSERT_EQ(onLast.GetNumPoints(), size.M);
        const int M = size.M, P = size.connectorRings;
        for (int m = 0; m < M; ++m) {
            // A forward hit tagged j lies on the step from ring j to ring j + 1
            // (or within the tolerance of ring j + 1); a backward hit tagged j on
            // the step from ring j to ring j - 1.
            const CORVAPt& f = onLast.m_vPoints[m];
            // Tags serve as ring indices below, so their range is asserted before any vertex is
            // read: 0 to P - 2 going forward, because ring j + 1 is read too, and 1 to P - 1 going
            // backward, because ring j - 1 is.
            ASSERT_GE(f.tag, 0);
            ASSERT_LT(f.tag, P - 1);
            const CORVAPt& a = connector.m_vPoints[f.tag * M + m];
            const CORVAPt& b = connector.m_vPoints[(f.tag + 1) * M + m];
            // The slack of 0.02 is twice the tolerance of 0.01 passed to the call. Taking min and
            // max keeps the check independent of direction; this connector runs towards smaller x,
            // from unit 1 to unit 0.
            EXPECT_GE(f.x, std::min(a.x, b.x) - 0.02f);
            EXPECT_LE(f.x, std::max(a.x, b.x) + 0.02f);
            EXPECT_LT(f.x, 4.0f);   // on unit 0, around x = 0
            const CORVAPt& r = onFirst.m_vPoints[m];
            ASSERT_GE(r.tag, 1);
            ASSERT_LT(r.tag, P);
            const CORVAPt& c = connector.m_vPoints[r.tag * M + m];
            const CORVAPt& d = connector.m_vPoints[(r.tag - 1) * M + m];
            EXPECT_GE(r.x, std::min(c.x, d.x) - 0.02f);
            EXPECT_LE(r.x, std::max(c.x, d.x) + 0.02f);
            EXPECT_GT(r.x, 5.5f);   // on unit 1, around x = 9.5
        }
        EXPECT_TRUE(TagsAre7(coping0));
        EXPECT_TRUE(TagsAre7(coping1));
    }
}

TEST_F(GlueEntryCurvesTest, AMeridianThatMissesFailsAndRestoresTags)
{
    CObjPtCloud onFirst, onLast;
    // The pontic takes the place of a coping, and the connector does not reach it. The number in
    // the message runs against the argument order: as second argument the pontic is reported as
    // element1, as first argument as element2.
    EXPECT_EQ(tool.FindEntryCurves(coping1, pontic, connector, onFirst, onLast, 0.01f, 1), -1);
    EXPECT_TRUE(log.Contains("No intersection of meridian with element1!\n"));
    // One missing curve leaves both clouds empty, although coping1 can be hit, so a caller never
    // sees half a result here.
    EXPECT_EQ(onFirst.GetNumPoints() + onLast.GetNumPoints(), 0);
    log.Clear();
    EXPECT_EQ(tool.FindEntryCurves(pontic, coping0, connector, onFirst, onLast, 0.01f, 1), -1);
    EXPECT_TRUE(log.Contains("No intersection of meridian with element2!\n"));
    EXPECT_TRUE(TagsAre7(coping0));
    EXPECT_TRUE(TagsAre7(coping1));
    EXPECT_TRUE(TagsAre7(pontic));
}

TEST(GlueIntersect, MutualIntersectionsOfCrossingTubes)
{
    orvena::test::MonitorCapture log;
    CObjPtCloud cloud;
    orvena::test::ConnectorShape along;
    along.waist = 0.0f;
    along.length = 10.0f;
    orvena::test::MakeConnectorShape(cloud, 24, 20, along);
    CTovak_Tools tools;
    CObjTriMesh A, B, far;
    tools.MeshConnector(cloud, A);
    along.tilt = 0.0f;
    along.centre[1] = 0.3f;
    along.ry = along.rz = 1.2f;
    orvena::test::MakeConnectorShape(cloud, 24, 20, along);
    // B: the same kind of tube turned about z by a right angle.
    for (CORVAPt& p : cloud.m_vPoints) {
        const float x = p.x;
        // A turn and not a mirror image: (x, y) becomes (-y, x), which keeps the orientation of
        // the triangles. The offset of 0.3 in y ends up at x = -0.3. The old x is saved first
        // because p.x is overwritten before p.y needs it.
        p.x = -p.y;
        p.y = x;
    }
    // The points were moved after the shape was made, so the box is renewed before the cloud is
    // meshed.
    cloud.ComputeBoundingBox();
    tools.MeshConnector(cloud, B);
    for (CORVAPt& p : cloud.m_vPoints)
        p.z += 20.0f;
    cloud.ComputeBoundingBox();
    tools.MeshConnector(cloud, far);

    CTovak_GlueTool tool;
    CObjPtCloud points;
    const int count = tool.FindMutualIntersections(A, B, &points);
    EXPECT_EQ(count, points.GetNumPoints());
    // Every crossing of an edge of A (each inner edge once) with a triangle
    // of B, counted over all pairs.
    int expected = 0;
    CORVAMathCore math;
    for (const CORVAMeshTri& tri : A.m_vTriangles)
        for (int k = 0; k < 3; ++k) {
            const int f = tri.Corner(k), g = tri.Corner((k + 1) % 3);
            int slot = 0;
            // An inner edge is met from both of its triangles, in opposite directions, and is
            // counted where f < g. A border edge has no neighbour and is met once, so it must
            // count whatever its direction.
            if (f > g && A.GetEdgeNeighbour(&tri, k, slot))
                continue;
            for (const CORVAMeshTri& other : B.m_vTriangles) {
                const float n[3] = {other.nx, other.ny, other.nz};
                float hit[3], w[3];
                expected += math.IntersectSegmentTriangleBarycentric(&A.m_vPoints[f].x, &A.m_vPoints[g].x,
                                                                     &B.m_vPoints[other.i0].x, &B.m_vPoints[other.i1].x,
                                                                     &B.m_vPoints[other.i2].x, n, hit, w)
                                ? 1
                                : 0;
            }
        }
    // Without this, two tubes that miss each other would pass the comparison as 0 == 0. The
    // reference count runs edges of A against triangles of B; edges of B through triangles of A
    // are not part of it.
    EXPECT_GT(expected, 0);
    EXPECT_EQ(count, expected);
    EXPECT_TRUE(log.Contains("Intersection"));
    log.Clear();
    // Without a cloud the answer is yes or no: 1 however many crossings there are, with a log line
    // of its own.
    EXPECT_EQ(tool.FindMutualIntersections(A, B, nullptr), 1);
    EXPECT_TRUE(log.Contains("Found intersection"));
    EXPECT_EQ(tool.FindMutualIntersections(A, far, nullptr), 0);
    CObjPtCloud none;
    EXPECT_EQ(tool.FindMutualIntersections(A, far, &none), 0);
    EXPECT_EQ(none.GetNumPoints(), 0);
}

TEST(GlueIntersect, BridgeVariantsTouchOrNot)
{
    // The generator's neighbouring copings: touching and overlapping ones
    // meet, separated ones stay apart, and the overlap grows with the variant.
    const BridgeSize size{48, 20, 24};
    struct Case {
        BridgeVariant variant;
        bool meet;
    };
    // The corrupt variant folds a connector, which is not meshed here; its copings stay apart like
    // the separated ones.
    const std::vector<Case> cases = {{BridgeVariant::Touching, true},
                                     {BridgeVariant::Overlapping, true},
                                     {BridgeVariant::Separated, false},
                                     {BridgeVariant::Corrupt, false}};
    CTovak_GlueTool tool;
    std::vector<int> counts;
    for (const Case& c : cases) {
        const orvena::test::BridgeCase bridge = orvena::test::MakeThreeUnitBridge(c.variant, size);
        CObjTriMesh cement0, coping0, cement1, coping1, pontic;
        orvena::test::MeshElement(bridge.elements[0], cement0);
        orvena::test::MeshElement(bridge.elements[1], coping0);
        orvena::test::MeshElement(bridge.elements[2], cement1);
        orvena::test::MeshElement(bridge.elements[3], coping1);
        orvena::test::MeshElement(bridge.elements[4], pontic);
        CObjPtCloud points;
        EXPECT_EQ(tool.FindMutualIntersections(coping0, coping1, &points) > 0, c.meet);
        // Stored in the order of the cases, so counts[0] belongs to touching and counts[1] to
        // overlapping copings in the comparison after the loop.
        counts.push_back(points.GetNumPoints());
        // No outer surface reaches into a neighbour's cavity.
        EXPECT_EQ(tool.FindMutualIntersections(coping0, cement1, nullptr), 0);
        EXPECT_EQ(tool.FindMutualIntersections(cement0, coping1, nullptr), 0);
        EXPECT_EQ(tool.FindMutualIntersections(cement1, pontic, nullptr), 0);
        EXPECT_EQ(tool.FindMutualIntersections(pontic, cement1, nullptr), 0);
    }
    EXPECT_LT(counts[0], counts[1]);
}

TEST(GlueIntersect, MutualIntersectionsAlikeOnAnyThreadCount)
{
    const BridgeSize size{64, 30, 24};
    const float d = orvena::test::UnitSpacing(BridgeVariant::Overlapping);
    CObjTriMesh a, b;
    orvena::test::MeshElement(orvena::test::MakeCoping(0.0f, size), a);
    orvena::test::MeshElement(orvena::test::MakeCoping(d, size), b);
    CTovak_GlueTool tool;
    // omp_set_num_threads has an effect beyond this test, so the old value is kept and put back.
    // The loop uses EXPECT, which does not return on failure, and the first ASSERT stands after
    // the restore, so a failed check cannot skip it.
    const int saved = omp_get_max_threads();
    std::vector<CObjPtCloud> clouds(2);
    const int threads[2] = {1, 16};
    for (int i = 0; i < 2; ++i) {
        omp_set_num_threads(threads[i]);
        EXPECT_GT(tool.FindMutualIntersections(a, b, &clouds[i]), 0);
        // The answer stays exactly 1 on 16 threads and is not a sum over the threads that found
        // something.
        EXPECT_EQ(tool.FindMutualIntersections(a, b, nullptr), 1);
    }
    omp_set_num_threads(saved);
    ASSERT_EQ(clouds[0].GetNumPoints(), clouds[1].GetNumPoints());
    for (int i = 0; i < clouds[0].GetNumPoints(); ++i) {
        // Exact equality index by index: the points must also come in the same order, whichever
        // thread found them.
        EXPECT_EQ(clouds[0].m_vPoints[i].x, clouds[1].m_vPoints[i].x);
        EXPECT_EQ(clouds[0].m_vPoints[i].y, clouds[1].m_vPoints[i].y);
        EXPECT_EQ(clouds[0].m_vPoints[i].z, clouds[1].m_vPoints[i].z);
    }
}

}   // namespace
