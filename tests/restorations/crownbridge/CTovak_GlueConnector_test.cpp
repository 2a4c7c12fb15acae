// Connector construction between two elements: spheres of radius 3 about
// x = -5 and x = +5, and a connector along x whose ring 0 lies in the right
// sphere and whose last ring lies in the left one.

#include <gtest/gtest.h>

#include <string>

#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/crownbridge/CTovak_GlueTool.h"
#include "restorations/crownbridge/CTovak_Tools.h"
#include "support/CrownShapes.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"

namespace {

// The spheres face each other at x = -2 and x = 2, which leaves a gap of 4 mm. The connector is 8
// mm long and so has 4 mm to spare for reaching into both.
struct TwoUnits {
    CObjTriMesh left = orvena::test::MakeIcosphere(3, 3.0f, -5.0f, 0.0f, 0.0f);
    CObjTriMesh right = orvena::test::MakeIcosphere(3, 3.0f, 5.0f, 0.0f, 0.0f);
    CObjTriMesh connector;

    // folded: three meridians of the rings in the gap pushed through the
    // opposite wall, so that the tube intersects itself there.
    explicit TwoUnits(int meridians = 32, bool folded = false)
    {
        orvena::test::ConnectorShape shape;
        shape.length = 8.0f;
        CObjPtCloud cloud;
        orvena::test::MakeConnectorShape(cloud, meridians, 20, shape);
        // Rings 8 to 11 are the middle of the 20, so the ends inside the spheres keep their shape.
        // With folded false the condition fails at once and nothing is moved.
        for (int r = 8; folded && r <= 11; ++r) {
            for (int m = 0; m < 3; ++m) {
                CORVAPt& p = cloud.m_vPoints[static_cast<size_t>(r * meridians + m)];
                // Mirrors the point through the x axis and moves it 1.5 times as far out, which
                // takes it past the wall on the other side.
                p.y = -1.5f * p.y, p.z = -1.5f * p.z;
            }
        }
        // Meshing comes after the fold, so the mesh is built from the moved points.
        CTovak_Tools().MeshConnector(cloud, connector);
    }
};

// The volume check is needed besides the others: a mesh turned inside out as a whole is still
// closed and consistently oriented, but its signed volume is negative.
void ExpectClosedOutward(const CObjTriMesh& mesh)
{
    const auto check = orvena::test::CheckMesh(mesh);
    EXPECT_TRUE(check.closed && check.oriented && check.edgeManifold) << check.Describe();
    EXPECT_GT(orvena::test::SignedVolume(mesh), 0.0);
}

TEST(GlueConnector, CylinderConnectorSpansTheGapAlongTheAxis)
{
    TwoUnits units;
    CTovak_GlueTool tool;
    CObjTriMesh cylinder;
    ASSERT_EQ(tool.BuildCylinderConnectorMesh(units.connector, units.left, units.right, 7.0f, cylinder), 0);
    // 5002 points: a grid of 50 by 100 and two single points.
    EXPECT_EQ(cylinder.GetNumPoints(), 50 * 100 + 2);
    ExpectClosedOutward(cylinder);
    // Radius sqrt(7 / pi), about 1.4927 mm, across the gap from x = -2 to 2.
    float box[6];
    cylinder.ComputeBoundingBox();
    cylinder.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    // box[3] is the largest y, which equals the radius for a cylinder about the x axis. The
    // tolerance covers a round outline made of straight edges.
    EXPECT_NEAR(box[3], 1.4927f, 0.01f);
    // The ends have to pass the nearest sphere points at x = -2 and 2, or the cylinder would only
    // touch the units or stop short.
    EXPECT_LT(box[0], -2.0f);
    EXPECT_GT(box[1], 2.0f);

    // A copy with its triangles turned round, so that the surface faces inwards. The call must
    // reject such an element, as it must reject the area 0 below.
    CObjTriMesh facingAway = units.right;
    CORVAMeshFunc().InvertOrientation(facingAway);
    CObjTriMesh none;
    EXPECT_EQ(tool.BuildCylinderConnectorMesh(units.connector, units.left, facingAway, 7.0f, none), -1);
    EXPECT_EQ(tool.BuildCylinderConnectorMesh(units.connector, units.left, units.right, 0.0f, none), -1);
}

TEST(GlueConnector, EntryCurveConnectorIsAClosedCappedTube)
{
    // Twice the default number of meridians.
    TwoUnits units(64);
    CTovak_GlueTool tool;
    CObjTriMesh tube;
    ASSERT_EQ(tool.BuildConnectorFromEntryCurves(units.connector, units.left, units.right, tube), 0);
    // The grid word packs two counts: points per ring in the low 16 bits and the number of rings,
    // here 50, in the high ones.
    const int K = tube.m_nScanGridSize & 0xFFFF;
    EXPECT_EQ(tube.m_nScanGridSize >> 16, 50);
    EXPECT_GE(K, 50);
    // A lower bound only, since the caps may add points of their own to the 50 rings.
    EXPECT_GE(tube.GetNumPoints(), 50 * K);
    ExpectClosedOutward(tube);
}

TEST(GlueConnector, EntryCurveConnectorNeedsAnEndRingInAnElement)
{
    TwoUnits units;
    // Spheres of radius 1 at x = -40 and 40 are far out of reach of the 8 mm connector, so neither
    // of its end rings lies in an element.
    CObjTriMesh farLeft = orvena::test::MakeIcosphere(2, 1.0f, -40.0f, 0.0f, 0.0f);
    CObjTriMesh farRight = orvena::test::MakeIcosphere(2, 1.0f, 40.0f, 0.0f, 0.0f), result;
    CTovak_GlueTool tool;
    EXPECT_EQ(tool.BuildConnectorFromEntryCurves(units.connector, farLeft, farRight, result), -1);
    EXPECT_EQ(tool.LocalRemeshing(units.connector, farLeft, farRight, result), -1);
}

TEST(GlueConnector, LocalRemeshingJoinsBothElementsInEitherOrder)
{
    // Ring 0 of the connector always lies in the right sphere, so swapping the arguments checks
    // that the routine does not depend on which element is passed first.
    for (const bool swapped : {false, true}) {
        TwoUnits units;
        // Taken before the call, to show afterwards that the caller's mesh kept its triangles
        // although the joining cuts openings.
        const int leftTriangles = units.left.GetNumTriangles();
        orvena::test::MonitorCapture log;
        CTovak_GlueTool tool;
        CObjTriMesh result;
        ASSERT_EQ(swapped ? tool.LocalRemeshing(units.connector, units.right, units.left, result)
                          : tool.LocalRemeshing(units.connector, units.left, units.right, result),
                  0)
            << log.Text();
        EXPECT_TRUE(log.Contains("Local Remeshing: ")) << log.Text();
        ExpectClosedOutward(result);
        // The callers' elements are opened in copies.
        EXPECT_EQ(units.left.GetNumTriangles(), leftTriangles);
    }
}

TEST(GlueConnector, GlueConnectorJoinsTheConnectorBetweenItsTwoCurves)
{
    // The bridge so far holds both units; the connector meets it in two curves.
    TwoUnits units;
    // Both spheres go into one mesh without being joined. The tube passes through the wall of each
    // once, hence the two curves expected in the log.
    CObjTriMesh bridge = units.left;
    bridge.AppendMesh(units.right);
    // AppendMesh is followed by a new bounding box, so that the box covers the second sphere too.
    bridge.ComputeBoundingBox();
    orvena::test::MonitorCapture log;
    CTovak_GlueTool tool;
    CObjTriMesh result;
    ASSERT_EQ(tool.GlueConnector(bridge, &units.left, &units.right, units.connector, result), 0) << log.Text();
    EXPECT_TRUE(log.Contains("num curves = 2\n")) << log.Text();
    EXPECT_TRUE(log.Contains("Connecting elements: ")) << log.Text();
    ExpectClosedOutward(result);
}

TEST(GlueConnector, SelfIntersectingSegmentIsRejectedOnlyWhileTheCheckIsOn)
{
    // The same folded connector runs twice. With the check on the call fails with -1; with it off
    // the call succeeds and the reason is missing from the log.
    for (const uint8_t check : {1, 0}) {
        TwoUnits units(32, true);
        CObjTriMesh bridge = units.left;
        bridge.AppendMesh(units.right);
        bridge.ComputeBoundingBox();
        orvena::test::MonitorCapture log;
        CTovak_GlueTool tool;
        tool.m_bCheckSelfIntersection = check;
        CObjTriMesh result;
        EXPECT_EQ(tool.GlueConnector(bridge, &units.left, &units.right, units.connector, result), check ? -1 : 0)
            << log.Text();
        const size_t timer = log.Text().find("Connecting elements: ");
        const size_t reason = log.Text().find("Self-intersection in segmented connector!\n");
        ASSERT_NE(timer, std::string::npos) << log.Text();
        if (check) {
            ASSERT_NE(reason, std::string::npos) << log.Text();
            // The timer line is written even when the call fails, and it comes before the reason.
            EXPECT_LT(timer, reason);
        } else {
            EXPECT_EQ(reason, std::string::npos);
        }
    }
}

TEST(GlueConnector, GlueConnectorReportsWhyItFailed)
{
    TwoUnits units;
    // A sphere 30 mm off to the side, which the connector never meets, so there is no curve to
    // join along.
    CObjTriMesh apart = orvena::test::MakeIcosphere(2, 1.0f, 0.0f, 30.0f, 0.0f), result;
    orvena::test::MonitorCapture log;
    CTovak_GlueTool tool;
    // The neighbouring elements may be null; the failure must still be reported with -1, the timer
    // line and an error text.
    EXPECT_EQ(tool.GlueConnector(apart, nullptr, nullptr, units.connector, result), -1);
    EXPECT_TRUE(log.Contains("Connecting elements: ")) << log.Text();
    EXPECT_TRUE(log.Contains("Error")) << log.Text();
}

}   // namespace
