/*
 * Tests the claw rings that extend a connector into its neighbours, and the closing of a
 * connector's open ends. Two plates at known positions stand in for the neighbours, and straight
 * tubes along x serve as connectors, so the expected ring positions can be given as plain numbers.
 * RingX reduces a ring to its mean x for these checks. Further tests use generated copings,
 * provoke rejections while watching an already filled result mesh, and read back the diagnostic
 * ring files.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/crownbridge/CTovak_GlueTool.h"
#include "restorations/crownbridge/GlueTestSupport.h"
#include "support/CrownShapes.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"

namespace {

// Two square plates at x = -5 and x = +5 (normals pointing away from each
// other, out of the body they bound), 10 mm wide, in one mesh.
CObjTriMesh MakePlates()
{
    // Each plate has 11 by 11 vertices 1 mm apart, 121 in all, and 200 triangles. The plates share
    // no vertices.
    CObjTriMesh plates;
    const int n = 10;
    for (int side = 0; side < 2; ++side) {
        const float x = side == 0 ? -5.0f : 5.0f;
        // Index of the plate's first vertex: 0 for the first plate, 121 for the second.
        const int base = plates.GetNumPoints();
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= n; ++j) {
                CORVAPt p;
                p.x = x;
                p.y = -5.0f + static_cast<float>(i);
                p.z = -5.0f + static_cast<float>(j);
                plates.AddVertex(p);
            }
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                // Vertices are stored with z running fastest, so b is the neighbour of a in +y,
                // and adding 1 steps in +z.
                const int a = base + i * (n + 1) + j, b = a + n + 1;
                // (y, z) counter-clockwise gives +x.
                if (side == 1) {
                    plates.m_vTriangles.emplace_back(a, b, b + 1);
                    plates.m_vTriangles.emplace_back(a, b + 1, a + 1);
                } else {
                    // The reverse winding turns the normal to -x, away from the other plate.
                    plates.m_vTriangles.emplace_back(a, b + 1, b);
                    plates.m_vTriangles.emplace_back(a, a + 1, b + 1);
                }
            }
    }
    // Box, edges and normals depend on the vertices and triangles, so they come after both plates
    // are complete.
    plates.ComputeBoundingBox();
    plates.EnsureMeshEdges();
    plates.UpdateNormals();
    return plates;
}

// A straight round tube along x from x0 (ring 0) to x1 (last ring).
CObjTriMesh MakeTube(float x0, float x1, int M = 16, int P = 8)
{
    CObjPtCloud cloud;
    orvena::test::ConnectorShape shape;
    // Signed on purpose of direction: x0 = 6 and x1 = -6 give length 12 about centre 0, with ring
    // 0 at the x0 end. The claw tests rely on ring 0 being the +x end.
    shape.length = x0 - x1;
    shape.ry = shape.rz = 1.0f;
    shape.waist = 0.0f;
    shape.centre[0] = 0.5f * (x0 + x1);
    orvena::test::MakeConnectorShape(cloud, M, P, shape);
    CObjTriMesh tube;
    CTovak_Tools tools;
    tools.MeshConnector(cloud, tube);
    return tube;
}

// Points are stored ring by ring, M to a ring, so ring 2 with M = 16 covers points 32 to 47. The
// ring must exist, as the index is not checked.
float RingX(const CObjTriMesh& mesh, int ring, int M)
{
    float sum = 0.0f;
    for (int m = 0; m < M; ++m)
        sum += mesh.m_vPoints[ring * M + m].x;
    return sum / static_cast<float>(M);
}

TEST(GlueClaw, ClawRingsSinkJustBelowTheSurface)
{
    orvena::test::MonitorCapture log;
    CObjTriMesh plates = MakePlates();
    struct Case {
        const char* what;
        float end;         // both ends at +-end
        float clawDepth;   // claw ring at +-clawDepth
    };
    // The plates lie at 5. All rows fit one rule: the claw goes 0.1 below the surface or 0.01 past
    // the tube's end, whichever is deeper. An end at 6 or 4.95 gives 4.9; an end at 4.5 is already
    // deeper than that and gives 4.49.
    const std::vector<Case> cases = {
        {"ends 1 mm outside", 6.0f, 4.9f},
        {"ends 0.05 mm inside", 4.95f, 4.9f},
        {"ends 0.5 mm inside", 4.5f, 4.49f},
    };
    CTovak_GlueTool tool;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CObjTriMesh tube = MakeTube(c.end, -c.end);
        CObjTriMesh result;
        ASSERT_GE(tool.BuildClawRing(tube, plates, result), 0);
        const int M = 16, P = 8;
        EXPECT_EQ(CTovak_Tools::GetMeridianCount(result), M);
        // One ring is added at each end: 8 rings become 10, and 160 points in total.
        EXPECT_EQ(CTovak_Tools::GetRingCount(result), P + 2);
        ASSERT_EQ(result.GetNumPoints(), M * (P + 2));
        EXPECT_NEAR(RingX(result, 0, M), c.clawDepth, 1e-4f);
        EXPECT_NEAR(RingX(result, P + 1, M), -c.clawDepth, 1e-4f);
        // The tube's own rings stay, one ring further in.
        EXPECT_NEAR(RingX(result, 1, M), c.end, 1e-4f);
        // Claw points keep their place across the axis.
        EXPECT_NEAR(result.m_vPoints[3].y, tube.m_vPoints[3].y, 1e-5f);
    }
}

TEST(GlueClaw, GeneratedConnectorClawsIntoBothNeighbours)
{
    const orvena::test::BridgeSize size{32, 16, 24};
    const orvena::test::BridgeCase bridge = orvena::test::MakeThreeUnitBridge(orvena::test::BridgeVariant::Separated,
                                                                              size);
    CObjTriMesh coping0, coping1, connector, both;
    // Elements 1 and 3 are the two copings and element 5 is the first connector.
    orvena::test::MeshElement(bridge.elements[1], coping0);
    orvena::test::MeshElement(bridge.elements[3], coping1);
    orvena::test::MeshElement(bridge.elements[5], connector);
    // BuildClawRing takes a single mesh for both neighbours, so the copings are joined first. The
    // box and normals are then renewed for the joined mesh.
    both = coping0;
    both.AppendMesh(coping1);
    both.ComputeBoundingBox();
    both.UpdateNormals();
    CTovak_GlueTool tool;
    CObjTriMesh clawed;
    ASSERT_GE(tool.BuildClawRing(connector, both, clawed), 0);
    EXPECT_EQ(CTovak_Tools::GetRingCount(clawed), size.connectorRings + 2);
    // Each claw ring lies just inside the coping it reaches into: its
    // points are nearer the unit's axis than the surface there.
    const int M = size.M;
    const float d = orvena::test::UnitSpacing(orvena::test::BridgeVariant::Separated);
    // Ring 0 reaches into the unit whose axis is at x = d and the last ring into the one at x = 0.
    // Each must come within 4 mm of its axis.
    EXPECT_GT(RingX(clawed, 0, M), d - 4.0f);
    EXPECT_LT(RingX(clawed, size.connectorRings + 1, M), 4.0f);
}

TEST(GlueClaw, RejectionsLeaveTheResultUntouched)
{
    orvena::test::MonitorCapture log;
    CObjTriMesh plates = MakePlates();
    CTovak_GlueTool tool;
    // Filled beforehand with a small tube, so that a rejected call that cleared or overwrote it
    // would show in the point count.
    CObjTriMesh result = MakeTube(1.0f, -1.0f, 8, 2);
    const int before = result.GetNumPoints();

    // Ring 0 ends 3 mm outside its plate, the last ring only 1 mm, a distance accepted in the
    // first test. One end without a foot point is enough to reject the whole connector.
    CObjTriMesh farEnd = MakeTube(8.0f, -6.0f);
    EXPECT_EQ(tool.BuildClawRing(farEnd, plates, result), -1);
    EXPECT_TRUE(log.Contains("Adding claw ring failed: no foot point\n"));
    EXPECT_EQ(result.GetNumPoints(), before);

    CObjPtCloud cloud, border;
    orvena::test::MakeStumpShape(cloud, 16, 6);
    CObjTriMesh stump;
    CTovak_Tools tools;
    tools.MeshStump(cloud, stump, border);
    log.Clear();
    EXPECT_EQ(tool.BuildClawRing(stump, plates, result), -1);
    EXPECT_TRUE(log.Contains("Adding claw ring failed: wrong type\n"));
    // Both calls report the same text, so without clearing, the message of the first would satisfy
    // the check on the second.
    log.Clear();
    EXPECT_EQ(tool.CloseConnectorEnds(stump, result), -1);
    EXPECT_TRUE(log.Contains("Adding claw ring failed: wrong type\n"));
    EXPECT_EQ(result.GetNumPoints(), before);
}

TEST(GlueClaw, ClosingMakesAClosedLongerBody)
{
    CObjTriMesh tube = MakeTube(3.0f, -3.0f, 16, 8);
    // Measured on the open tube, because the length added by closing is a multiple of this value.
    const float edge = tube.GetAverageEdgeLength();
    CTovak_GlueTool tool;
    CObjTriMesh closed;
    ASSERT_GE(tool.CloseConnectorEnds(tube, closed), 0);
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(closed);
    EXPECT_TRUE(check.closed);
    EXPECT_TRUE(check.oriented);
    EXPECT_TRUE(check.noDegenerate);
    float xmin, xmax, ymin, ymax, zmin, zmax;
    closed.ComputeBoundingBox();
    closed.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    // Each end grows by two average edge lengths, which makes four in total on top of the tube's 6
    // mm.
    EXPECT_NEAR(xmax - xmin, 6.0f + 4.0f * edge, 1e-3f);
    // Flat caps: every point of the outermost rings lies in the end planes.
    for (const CORVAPt& p : closed.m_vPoints) {
        // Picks out the points added beyond the tube's ends at 3. They must all lie at the full
        // distance, with none in between.
        if (std::fabs(p.x) > 3.0f + 0.01f) {
            EXPECT_NEAR(std::fabs(p.x), 3.0f + 2.0f * edge, 1e-3f);
        }
    }
    // Outward: the closed body's normals at the caps point away from the middle.
    EXPECT_GT(closed.m_vPoints.front().nx, 0.9f);
    EXPECT_LT(closed.m_vPoints.back().nx, -0.9f);
}

TEST(GlueClaw, DiagnosticRingsGoIntoTheGivenFolder)
{
    orvena::test::GlueScratchFolder folder;
    CObjTriMesh plates = MakePlates();
    CObjTriMesh tube = MakeTube(6.0f, -6.0f);
    CTovak_GlueTool tool;
    ASSERT_EQ(tool.WriteClawRings(tube, plates, folder.Path().string()), 0);
    for (const char* name : {"ClawRing0.xyz", "ClawRing1.xyz"}) {
        std::ifstream file(folder.File(name));
        ASSERT_TRUE(file) << name;
        int lines = 0;
        float x = 0.0f, y = 0.0f, z = 0.0f;
        // Reading stops at the end of the file or at the first text that is no number, so a
        // heading line would lower the count below the 16 points of a ring.
        while (file >> x >> y >> z) {
            ++lines;
            // One ring lies at +4.9 and the other at -4.9, hence the absolute value; the tube's
            // ends at 6 are outside the plates as in the first claw case.
            EXPECT_NEAR(std::fabs(x), 4.9f, 1e-3f);
        }
        EXPECT_EQ(lines, 16) << name;
    }
}

}   // namespace
