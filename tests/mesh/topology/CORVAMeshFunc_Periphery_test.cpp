/*
 * These tests mesh cones, trace sharp edges and split an open box, judging each result by
 * countable facts such as triangles, boundary edges, volume and undo steps, not by stored meshes.
 * The geometric tests call CORVAMeshFunc directly and inspect what it returns. The command tests
 * use a fixture that puts a document and a view behind the application object, so the commands act
 * on that document and Undo can be checked on it. Expected dialogs have to be registered before
 * the command runs, since they are answered from inside the call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "mesh/MeshFuncTestSupport.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "mesh/topology/ConeMesher.h"
#include "objects/CObjCone.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/StandardDialogs.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;
namespace dlg = orvena::platform::dlg;

constexpr float Pi = 3.14159265f;

// ---- cone meshing ----------------------------------------------------------------------------

TEST(MeshPolylines, CirclesBandsSeamsAndCaps)
{
    const struct {
        const char* name;
        float startRadius, endRadius, length, spacing;
        bool close;
        // Circles sit one spacing apart along the axis, both ends included: length 4 at spacing
        // 0.5 gives 8 bands and so 9 circles, length 3 gives 6 bands and 7 circles.
        int circles;
        // Circumference over spacing, rounded: for radius 2 and spacing 0.5 that is 12.57 / 0.5 =
        // 25.13, so 25 points.
        int firstCirclePoints;
        // Counts the mantle without the caps: 8 bands between circles of 25 points give 50
        // triangles each, 400 in all. A negative value means the exact number is not checked, as
        // for the frustum, whose circles shrink from band to band.
        int surfaceTriangles;
        int boundaryEdges;   // of the open mantle
    } rows[] = {
        // 2π·1 rounds to 6, raised to 7; two circles of 7 give a band of 14.
        {"unit circle", 1.0f, 1.0f, 1.0f, 1.0f, false, 2, 7, 14, 14},
        // An apex ends the last band in one seam triangle.
        {"apex", 1.0f, 0.0f, 1.0f, 1.0f, false, 2, 7, 7, 7},
        {"closed cylinder", 2.0f, 2.0f, 4.0f, 0.5f, true, 9, 25, 8 * 50, 0},
        {"closed frustum", 2.0f, 1.0f, 3.0f, 0.5f, true, 7, 25, -1, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh capture for each row, so text logged by an earlier row cannot satisfy the
        // Contains checks below.
        LogCapture log;
        CORVAMeshFunc func;
        func.m_pMonitor = log.Monitor();
        const float start[3] = {1.0f, 2.0f, 3.0f};
        // The axis direction (0, 0.6, 0.8) has length 1, so the distance from start to end is
        // exactly row.length while the axis stays oblique to the coordinate axes.
        const float end[3] = {1.0f, 2.0f + row.length * 0.6f, 3.0f + row.length * 0.8f};
        CObjTriMesh out;
        ASSERT_EQ(func.MeshPolylines(start, row.startRadius, end, row.endRadius, row.spacing, row.close ? 1 : 0, out),
                  0);
        const MeshCheck check = CheckMesh(out);
        EXPECT_TRUE(check.indicesInRange && check.edgeManifold && check.oriented) << check.Describe();
        EXPECT_EQ(check.boundaryEdges, row.boundaryEdges) << check.Describe();
        if (row.surfaceTriangles >= 0) {
            const std::string line = std::to_string(row.circles) + " circles: " + std::to_string(row.surfaceTriangles) +
                                     " surface tris";
            EXPECT_TRUE(log.Contains(line)) << log.Text();
        } else {
            EXPECT_TRUE(log.Contains(std::to_string(row.circles) + " circles: ")) << log.Text();
        }
        // The first circle lies about the start point in the plane normal to the axis.
        int onFirst = 0;
        for (const CORVAPt& p : out.m_vPoints) {
            const float d[3] = {p.x - start[0], p.y - start[1], p.z - start[2]};
            // Splits the offset from the start point into its part along the unit axis and, by
            // Pythagoras, the distance from that axis. If rounding makes the root's argument
            // slightly negative for a point on the axis, the NaN fails the comparison below and
            // the point is not counted.
            const float along = (d[1] * 0.6f + d[2] * 0.8f);
            const float radial = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2] - along * along);
            if (std::fabs(along) < 1e-4f && std::fabs(radial - row.startRadius) < 1e-4f)
                ++onFirst;
        }
        EXPECT_EQ(onFirst, row.firstCirclePoints);
        if (row.close) {
            EXPECT_TRUE(check.closed && check.vertexManifold) << check.Describe();
            const float h = row.length, R = row.startRadius, r = row.endRadius;
            // Volume of a frustum, which is also right for the cylinder when R equals r. The mesh
            // is inscribed in the round body and so comes out smaller: a 25-sided polygon covers
            // about 99% of its circle and a 13-sided one about 96%, hence the 5% tolerance. The
            // sign of SignedVolume depends on the winding, so only its size is compared.
            const double volume = Pi * h / 3.0 * (R * R + R * r + r * r);
            EXPECT_NEAR(std::fabs(SignedVolume(out)), volume, 0.05 * volume);
        }
    }
    CObjTriMesh out;
    CORVAMeshFunc func;
    const float a[3] = {0, 0, 0}, b[3] = {0, 0, 1};
    // A spacing of zero is refused with -1, and the output mesh must stay without triangles.
    EXPECT_EQ(func.MeshPolylines(a, 1.0f, b, 1.0f, 0.0f, 1, out), -1);
    EXPECT_EQ(out.GetNumTriangles(), 0);
}

TEST(CObjCone, BuildMeshGivesAClosedConeOnceTheMesherIsInstalled)
{
    CObjCone cone(0);
    cone.SetBaseCenter(0.0f, 0.0f, 0.0f);
    cone.SetBaseRadius(3.0f);
    cone.SetTopCenter(0.0f, 0.0f, 5.0f);
    cone.SetTopRadius(1.5f);
    // The builder is shared by all cones, so the previous one is kept and put back at the end. The
    // test uses only EXPECT checks in between, because a failing ASSERT would return early and
    // leave the changed builder in place for later tests.
    const CObjCone::MeshBuilder before = CObjCone::SetMeshBuilder({});
    CObjTriMesh none;
    EXPECT_EQ(cone.BuildMesh(none, 0.5f, 1), -1);
    EXPECT_EQ(none.GetNumPoints(), 0) << "no mesher: the mesh stays empty";

    orvena::mesh::RegisterConeMesher();
    CObjTriMesh mesh;
    EXPECT_EQ(cone.BuildMesh(mesh, 0.5f, 1), 0);
    const MeshCheck check = CheckMesh(mesh);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.vertexManifold && check.oriented) << check.Describe();
    // With radii 3 and 1.5 and height 5 this is 5.236 * 15.75, about 82.5.
    const double volume = Pi * 5.0 / 3.0 * (9.0 + 4.5 + 2.25);
    EXPECT_NEAR(std::fabs(SignedVolume(mesh)), volume, 0.03 * volume);
    CObjCone::SetMeshBuilder(before);
}

// ---- sharp edges -------------------------------------------------------------------------------

// Consecutive curve points are cube corners one edge apart; together the
// curves visit every corner once.
TEST(FindSharpEdges, TracesTheCubeEdgesAtNinetyDegreesAndNoneAbove)
{
    // The faces of a cube meet at exactly 90 degrees, so the first value checks that the threshold
    // itself still counts as sharp, and 91 checks that nothing is found just above it.
    for (const float degrees : {90.0f, 45.0f, 91.0f}) {
        SCOPED_TRACE(degrees);
        CObjTriMesh cube = MakeCube(2.0f);
        CORVAMeshFunc func;
        std::vector<CObjPtCloud*> curves;
        // The angle is passed in radians; the factor is pi / 180.
        ASSERT_EQ(func.FindSharpEdges(cube, degrees * 0.017453292f, curves), 0);
        if (degrees > 90.0f) {
            EXPECT_TRUE(curves.empty());
            continue;
        }
        std::set<int> visited;
        for (const CObjPtCloud* curve : curves) {
            for (size_t i = 0; i < curve->m_vPoints.size(); ++i) {
                // A curve point carries the index of its mesh vertex in tag, which lets the test
                // follow the curve without comparing coordinates.
                const int v = curve->m_vPoints[i].tag;
                EXPECT_TRUE(visited.insert(v).second) << "vertex " << v << " twice";
                if (i > 0) {
                    const int u = curve->m_vPoints[i - 1].tag;
                    // Corners joined by a cube edge have indices that differ in a single bit.
                    // Corners 2 and 3 give 1, which is an edge, while 0 and 3 give 3, which is a
                    // face diagonal and fails.
                    const int diff = u ^ v;
                    EXPECT_TRUE(diff == 1 || diff == 2 || diff == 4) << u << "-" << v << " is no cube edge";
                }
            }
        }
        EXPECT_EQ(visited.size(), 8u);
        // The vertex indices belong in the curves' own points; the tags of the input mesh must
        // read zero after the call.
        for (const CORVAPt& p : cube.m_vPoints)
            EXPECT_EQ(p.tag, 0);
        // The caller owns the returned curves and has to free them. The 91 degree pass can skip
        // this because it got none.
        DeleteAll(curves);
    }
}

TEST(FindSharpEdges, RimsOfAClosedCylinderAreClosedCurves)
{
    // Mantle faces turn by 360° / 25 between neighbours, the caps meet the
    // mantle at a right angle: at 1 rad only the two rims are sharp.
    CObjTriMesh cylinder;
    CORVAMeshFunc func;
    const float a[3] = {0, 0, 0}, b[3] = {0, 0, 4};
    // Radius 2 at spacing 0.5 puts 25 points on each rim.
    ASSERT_EQ(func.MeshPolylines(a, 2.0f, b, 2.0f, 0.5f, 1, cylinder), 0);
    cylinder.UpdateNormals(false);
    std::vector<CObjPtCloud*> curves;
    // The threshold of 1 rad lies between the mantle's turn of 14.4 degrees, about 0.25 rad, and
    // the right angle at the caps, about 1.57 rad.
    ASSERT_EQ(func.FindSharpEdges(cylinder, 1.0f, curves), 0);
    ASSERT_EQ(curves.size(), 2u);
    for (const CObjPtCloud* c : curves) {
        // Exactly 25 points means the first one is not repeated at the end; that the curve closes
        // is told by the drawClosed flag alone.
        EXPECT_EQ(c->GetNumPoints(), 25);
        EXPECT_NE(c->m_cDrawFlags & CObjPtCloud::drawClosed, 0);
        for (const CORVAPt& p : c->m_vPoints)
            EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y), 2.0f, 1e-4f);
    }
    DeleteAll(curves);

    // The triangle refers to point 5 of a mesh with two points. The search must report -1 and hand
    // back no curves.
    CObjTriMesh broken = MeshFrom({{0, 0, 0}, {1, 0, 0}}, {{0, 1, 5}});
    EXPECT_EQ(func.FindSharpEdges(broken, 1.0f, curves), -1);
    EXPECT_TRUE(curves.empty());
}

class PeripheryCommandTest : public ::testing::Test {
protected:
    LogCapture log;
    CORVADoc doc;
    CORVAView view;
    // Holds pointers to doc and view, so it has to be declared after them: members are destroyed
    // in reverse order, and the override then ends while both still exist.
    CORVAAfxObject::ScopedOverride afx{&doc, &view, nullptr};
};

TEST_F(PeripheryCommandTest, SharpEdgesAddsOneRedPolylinePerCurveAndUndoTakesThemBack)
{
    auto* cube = new CObjTriMesh(MakeCube(2.0f));
    cube->SetName("Cube");
    doc.AddObject(nullptr, cube, 0);
    CORVAMeshFunc func;
    func.m_pMonitor = log.Monitor();
    // The callback plays the user: it checks the preset values, clears the check that keeps the
    // old data, and returns true to confirm.
    log.services.ui.ExpectDialog(dlg::SingleParamTemplate, [](orvena::platform::DialogModel& m) {
        EXPECT_EQ(m.Title(), "Sharp Edges");
        EXPECT_FLOAT_EQ(m.GetFloat(dlg::SingleParamValue), 90.0f);
        EXPECT_TRUE(m.GetBool(dlg::SingleParamKeepOldData));
        m.SetBool(dlg::SingleParamKeepOldData, false);
        return true;
    });
    func.SharpEdgesCommand({cube});
    EXPECT_TRUE(log.services.ui.Done());
    EXPECT_TRUE(log.Contains("SE: ")) << log.Text();
    // The cube is still read here after leaving the document, and Undo below must bring back this
    // very pointer, so the removed object has to stay alive rather than be copied.
    EXPECT_EQ(doc.GetObjects().FindById(cube->GetId()), nullptr) << "the cleared check takes the mesh out";
    // How many curves cover the cube depends on how the edges are traced, so only a minimum is
    // required.
    ASSERT_GE(doc.GetObjects().GetCount(), 1);
    int index = 0;
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext(), ++index) {
        auto* curve = dynamic_cast<CObjPtCloud*>(o);
        ASSERT_NE(curve, nullptr);
        EXPECT_EQ(curve->GetStatus(), "Edge " + std::to_string(index));
        // Red is the lowest byte of the colour value.
        EXPECT_EQ(curve->GetColor(), 0x0000FFu);
        EXPECT_EQ(curve->GetDisplayMode(), 5);
        EXPECT_EQ(curve->GetMosaicIndex(), curve->GetId());
    }
    EXPECT_EQ(log.services.status.Texts(0), (std::vector<std::string>{"Sharp edges...", "Ready"}));
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Sharp Edges");
    // A single Undo must both remove all curves and restore the cube, so the command has to record
    // them as one step.
    doc.m_Undo.Undo();
    ASSERT_EQ(doc.GetObjects().GetCount(), 1);
    EXPECT_EQ(doc.GetObjects().GetFirst(), cube);

    log.services.ui.ExpectDialog(dlg::SingleParamTemplate, [](orvena::platform::DialogModel&) { return false; });
    func.SharpEdgesCommand({cube});
    EXPECT_EQ(doc.GetObjects().GetCount(), 1) << "Cancel changes nothing";
}

// An open tray on a flange: the inner walls face the centre, the floor faces
// up; the flange stays and its long border edges are fanned.
CObjTriMesh MakeTrayOnFlange()
{
    // Points 0 to 3 are the floor corners, 4 to 7 the rim right above them and 8 to 11 the outer
    // flange corners. The winding sets the facing: 0, 4, 5 gives a normal along +y, towards the
    // middle of the tray.
    return MakeMeshOf({{0, 0, 0},
                       {10, 0, 0},
                       {10, 10, 0},
                       {0, 10, 0},   // floor
                       {0, 0, 5},
                       {10, 0, 5},
                       {10, 10, 5},
                       {0, 10, 5},   // rim
                       {-5, -5, 5},
                       {15, -5, 5},
                       {15, 15, 5},
                       {-5, 15, 5}},   // flange
                      {{0, 1, 2},
                       {0, 2, 3},   // floor, normal +z
                       {0, 4, 5},
                       {0, 5, 1},
                       {1, 5, 6},
                       {1, 6, 2},   // walls, inward
                       {2, 6, 7},
                       {2, 7, 3},
                       {3, 7, 4},
                       {3, 4, 0},
                       {4, 8, 9},
                       {4, 9, 5},
                       {5, 9, 10},
                       {5, 10, 6},   // flange, +z
                       {6, 10, 11},
                       {6, 11, 7},
                       {7, 11, 8},
                       {7, 8, 4}});
}

TEST_F(PeripheryCommandTest, SplitBoxSeparatesWallsAndFloorFromTheRest)
{
    CObjTriMesh tray = MakeTrayOnFlange();
    // Checks the fixture itself before the split: each normal has to point straight up or lie
    // level. A downward or slanted face yields 0 and stops the test.
    for (const CORVAMeshTri& t : tray.m_vTriangles)
        ASSERT_GE(t.nz > 0.99f ? 1 : (std::fabs(t.nz) < 0.01f ? 1 : 0), 1);
    auto* mesh = new CObjTriMesh(tray);
    mesh->SetName("Box");
    doc.AddObject(nullptr, mesh, 0);
    CORVAMeshFunc func;
    func.m_pMonitor = log.Monitor();
    func.SplitBoxCommand();
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Split Box");
    ASSERT_EQ(doc.GetObjects().GetCount(), 2);
    EXPECT_EQ(doc.GetObjects().FindById(mesh->GetId()), nullptr);
    // The first object holds the flange, the second the walls together with the floor: 8 wall and
    // 2 floor triangles make the 10 expected below.
    auto* inner = dynamic_cast<CObjTriMesh*>(doc.GetObjects().GetFirst());
    auto* walls = dynamic_cast<CObjTriMesh*>(doc.GetObjects().GetLast());
    ASSERT_TRUE(inner && walls);
    EXPECT_EQ(inner->GetColor(), 0x00FF00u);
    EXPECT_EQ(inner->GetMosaicIndex(), 2);
    EXPECT_EQ(walls->GetColor(), 0x0000FFu);
    EXPECT_EQ(walls->GetMosaicIndex(), 0);
    EXPECT_EQ(walls->GetNumTriangles(), 10);
    // Inner rim edges of 10 become 7 pieces, outer ones of 20 become 14.
    EXPECT_EQ(inner->GetNumTriangles(), 4 * 7 + 4 * 14);
    const MeshCheck check = CheckMesh(*inner);
    EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.oriented) << check.Describe();
    for (const CORVAMeshTri& t : inner->m_vTriangles)
        EXPECT_NEAR(t.nz, 1.0f, 1e-5f);

    doc.m_Undo.Undo();
    ASSERT_EQ(doc.GetObjects().GetCount(), 1);
    EXPECT_EQ(doc.GetObjects().GetFirst(), mesh);
}

TEST_F(PeripheryCommandTest, SplitBoxWithoutAMeshDoesNothing)
{
    doc.AddObject(nullptr, new CObjPtCloud(), 0);
    CORVAMeshFunc func;
    func.SplitBoxCommand();
    EXPECT_EQ(doc.GetObjects().GetCount(), 1);
    // With only a point cloud in the document the command must not open an undo step either.
    EXPECT_NE(doc.m_Undo.GetStepLabel(), "Split Box");
}

}   // namespace
