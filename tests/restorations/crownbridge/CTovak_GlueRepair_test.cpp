/*
 * Damages connector meshes in known ways and checks that the glue tool's repairs restore them
 * while leaving sound meshes alone. Points are stored ring by ring, so point r * M + m is meridian
 * m of ring r, and the tests use this to aim the damage and to predict the repaired positions.
 * Crossings are planted by joining chosen point indices, and a fold by displacing meridians of a
 * tube. The limits at which a repair refuses its input are tested from both sides.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/crownbridge/CTovak_GlueTool.h"
#include "restorations/crownbridge/GlueTestSupport.h"
#include "support/CrownShapes.h"
#include "support/MeshFingerprint.h"
#include "support/MonitorCapture.h"

namespace {

CObjTriMesh MakeConnector(int M, int P)
{
    CObjPtCloud cloud;
    orvena::test::ConnectorShape shape;
    // The length grows with the ring count, which keeps the ring spacing nearly the same for short
    // and long connectors.
    shape.length = 0.25f * static_cast<float>(P);
    orvena::test::MakeConnectorShape(cloud, M, P, shape);
    CObjTriMesh mesh;
    CTovak_Tools tools;
    tools.MeshConnector(cloud, mesh);
    return mesh;
}

// Positions and corners alike.
bool SamePositions(const CObjTriMesh& a, const CObjTriMesh& b)
{
    return orvena::test::MeshFingerprint(0).Add(a).Value() == orvena::test::MeshFingerprint(0).Add(b).Value();
}

TEST(GlueRepair, CleanConnectorsComeBackUnchanged)
{
    CObjTriMesh connector = MakeConnector(24, 12);
    CTovak_GlueTool tool;
    CObjTriMesh interpolated, refilled;
    // A mesh with nothing to repair is still a success and must be written to the result.
    EXPECT_EQ(tool.InterpolateCorruptMeridians(connector, 0, interpolated), 0);
    EXPECT_TRUE(SamePositions(interpolated, connector));
    EXPECT_EQ(tool.RefillConnectorMesh(connector, 7.0f, refilled), 0);
    EXPECT_TRUE(SamePositions(refilled, connector));
}

TEST(GlueRepair, CorruptMeridiansInterpolatedAcrossTheWrap)
{
    // M = 64: the piercing triangle joins meridians 62 and 2 (ring 0) and 62
    // (ring 1), so the longest valid run is 3..61 and the corrupt run 62..2.
    const int M = 64, P = 2;
    struct Case {
        const char* what;
        int widening;
        int first, count, left, right;
    };
    // The corrupt run 62, 63, 0, 1, 2 has five meridians between the valid neighbours 61 and 3. A
    // widening of 2 adds two on each side, giving 60 to 4, nine meridians between 59 and 5.
    const std::vector<Case> cases = {
        {"no widening", 0, 62, 5, 61, 3},
        {"widening 2", 2, 60, 9, 59, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CObjTriMesh mesh = orvena::test::MakeCrossingMesh(M, P, {62, 2, 64 + 62}, {64 + 20, 64 + 21, 64 + 22});
        CTovak_GlueTool tool;
        CObjTriMesh result;
        ASSERT_EQ(tool.InterpolateCorruptMeridians(mesh, c.widening, result), 0);
        // Five corrupt meridians between two valid ones make six equal steps.
        const int span = c.count + 1;
        for (int r = 0; r < P; ++r)
            for (int m = 0; m < M; ++m) {
                // The distance from the left neighbour is counted round the wrap. For m = 0 and
                // left = 61 it is (-61 + 64) % 64 = 3, so u = 3 / 6 = 0.5. Adding M is needed
                // because the C++ remainder of a negative number is not positive.
                const int step = ((m - c.left) % M + M) % M;
                const CORVAPt& got = result.m_vPoints[r * M + m];
                // Step 0 is the left neighbour and step span the right one; these and all
                // meridians outside the run must keep their exact input value.
                if (step == 0 || step >= span) {
                    EXPECT_EQ(got.x, mesh.m_vPoints[r * M + m].x) << r << " " << m;
                    continue;
                }
                const float u = static_cast<float>(step) / static_cast<float>(span);
                const CORVAPt& a = mesh.m_vPoints[r * M + c.left];
                const CORVAPt& b = mesh.m_vPoints[r * M + c.right];
                EXPECT_NEAR(got.x, (1.0f - u) * a.x + u * b.x, 1e-5f) << r << " " << m;
                EXPECT_NEAR(got.y, (1.0f - u) * a.y + u * b.y, 1e-5f) << r << " " << m;
                EXPECT_NEAR(got.z, (1.0f - u) * a.z + u * b.z, 1e-5f) << r << " " << m;
            }
    }
}

TEST(GlueRepair, TooManyCorruptMeridiansAreRejected)
{
    // Corrupt meridians 0 and b leave the run b+1..63: 64 - b - 1 valid.
    struct Case {
        int b;
        int result;
    };
    // The valid runs are 34, 38 and 39 meridians long, so the limit for 64 meridians lies between
    // 38 and 39. The other run, 1 to b - 1, is shorter in each case and does not decide.
    const std::vector<Case> cases = {{29, -1}, {25, -1}, {24, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.b);
        CObjTriMesh mesh = orvena::test::MakeCrossingMesh(64, 2, {0, c.b, 64}, {64 + 40, 64 + 41, 64 + 42});
        CTovak_GlueTool tool;
        CObjTriMesh result;
        EXPECT_EQ(tool.InterpolateCorruptMeridians(mesh, 0, result), c.result);
        // The result has the full point count even when the mesh is rejected.
        EXPECT_EQ(result.GetNumPoints(), mesh.GetNumPoints());
    }
}

TEST(GlueRepair, EndRingsNeedTwentyOneRings)
{
    orvena::test::MonitorCapture log;
    struct Case {
        int rings;
        int result;
        int ringsAfter;
    };
    // Ten rings go at each end and one new ring is put back, so P rings become P - 18: 21 gives 3
    // and 40 gives 22. With 20 rings no inner ring would be left.
    const std::vector<Case> cases = {{20, -1, 0}, {21, 0, 3}, {40, 0, 22}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rings);
        CObjTriMesh connector = MakeConnector(32, c.rings);
        CTovak_GlueTool tool;
        CObjTriMesh result;
        EXPECT_EQ(tool.RemeshConnectorEnds(connector, result), c.result);
        if (c.result != 0)
            continue;
        EXPECT_EQ(CTovak_Tools::GetRingCount(result), c.ringsAfter);
        EXPECT_EQ(CTovak_Tools::GetMeridianCount(result), 32);
        // The loops below index the points directly, so a wrong count has to stop the test here.
        ASSERT_EQ(result.GetNumPoints(), 32 * c.ringsAfter);
        // The inner rings are the connector's rings 10 to P - 11.
        for (int i = 32; i < 32 * (c.ringsAfter - 1); ++i)
            EXPECT_EQ(result.m_vPoints[i].x, connector.m_vPoints[i + 9 * 32].x);
        // The new end rings lie on the smoothed end rings of the tube.
        const float endX = connector.m_vPoints[0].x;
        for (int m = 0; m < 32; ++m)
            EXPECT_NEAR(result.m_vPoints[m].x, endX, 0.05f);
    }
}

TEST(GlueRepair, RefillRemovesAFold)
{
    orvena::test::MonitorCapture log;
    orvena::test::BridgeElement element;
    {
        const float from[3] = {3.0f, 0.0f, 0.0f}, to[3] = {-3.0f, 0.0f, 0.0f};
        element = orvena::test::MakeConnectorTube(from, to, 1.3f, 32, 24);
        orvena::test::FoldConnectorMeridians(element, 4, 4);
    }
    CObjTriMesh folded;
    orvena::test::MeshElement(element, folded);
    CTovak_GlueTool tool;
    int k = 0, g = 0;
    // The fold must be detected first, or the later checks for zero would prove nothing.
    ASSERT_GT(tool.FindValidMeridians(folded, k, g), 0);
    CObjTriMesh interpolated;
    ASSERT_EQ(tool.InterpolateCorruptMeridians(folded, 0, interpolated), 0);
    EXPECT_EQ(tool.FindValidMeridians(interpolated, k, g), 0);
    CObjTriMesh refilled;
    const int result = tool.RefillConnectorMesh(folded, 7.0f, refilled);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(tool.FindValidMeridians(refilled, k, g), 0);
    // Smoothing alone moved the fold apart: no triangle was cut.
    EXPECT_EQ(refilled.GetNumTriangles(), folded.GetNumTriangles());
    // The mesh must differ from its input, which excludes a plain copy being returned as a
    // success.
    EXPECT_FALSE(SamePositions(refilled, folded));
}

}   // namespace
