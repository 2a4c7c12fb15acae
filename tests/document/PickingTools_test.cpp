// The picking tools pick: the picking test panel reports what lies under the
// cursor in its four modes, the triangle information tool reports and logs
// the clicked triangle, the rotation point tool sets the view's rotation
// centre, and the principal curvature tool shows what its computer finds.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/CORVAString.h"
#include "document/CEditTriInfoDlg.h"
#include "document/COGLPickDlg.h"
#include "document/CPrincCurvDlg.h"
#include "document/CSetRotationPointDlg.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/CObjTriangCloud.h"
#include "support/GLContext.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::GLContext;
using orvena::test::ToolDocument;

// A square mesh over [x0, x0 + size]² at height z.
CObjTriMesh* NewSquare(float x0, float size, float z)
{
    auto* mesh = new CObjTriMesh(orvena::test::MakeGrid(4, 4));
    for (CORVAPt& p : mesh->m_vPoints) {
        p.x = x0 + p.x * size / 4.0f;
        p.y = x0 + p.y * size / 4.0f;
        p.z = z;
    }
    mesh->ComputeBoundingBox();
    return mesh;
}

// A 100 x 100 main view at one world unit per pixel (client (x, y) shows
// world (x - 50, 50 - y)) with a current GL context, a mesh over [-20, 20]²
// and a cloud with one point at (30, 30).
class PickingToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.IsValid()) << gl.Error();
        ASSERT_TRUE(gl.MakeCurrent());
        tools.views.Main().LookDownZ(0.0f, 0.0f, 50.0f, 100, 100);
        mesh = NewSquare(-20.0f, 40.0f, 0.0f);
        tools.doc.AddObject(nullptr, mesh, 0);
        cloud = new CObjPtCloud;
        CORVAPt p;
        p.x = p.y = 30.0f;
        cloud->m_vPoints.push_back(p);
        cloud->ComputeBoundingBox();
        tools.doc.AddObject(nullptr, cloud, 0);
    }
    std::string Status() const { return tools.services.status.GetText(0); }

    GLContext gl{100, 100};
    ToolDocument tools;
    CObjTriMesh* mesh = nullptr;
    CObjPtCloud* cloud = nullptr;
};

TEST_F(PickingToolTest, ThePickingPanelReportsWhatLiesUnderTheCursorWhileTheMouseMoves)
{
    auto* tool = new COGLPickDlg;
    tool->SetObjectList({mesh, cloud});
    tool->Create(COGLPickDlg::IDD);
    EXPECT_EQ(tool->mode, 4);
    EXPECT_EQ(tool->GetWindow()->GetCheck(COGLPickDlg::IDC_ELEMENTS_BY_MOVE), 1);
    EXPECT_EQ(tools.views.Main().GetInteractionMode(), 0) << "the panel leaves the view navigating";

    // Mode 4: every move reports the element.
    tool->OnMouseMove(60, 40, 0);
    ASSERT_EQ(tool->hoverObject, mesh);
    const int first = tool->hoverIndex;
    EXPECT_EQ(Status(), StrPrintf("Triangle %d in Mesh %d ", first, mesh->GetId()));
    tool->OnMouseMove(40, 60, 0);
    EXPECT_NE(tool->hoverIndex, first);
    EXPECT_EQ(Status(), StrPrintf("Triangle %d in Mesh %d ", tool->hoverIndex, mesh->GetId()));
    tool->OnMouseMove(80, 20, 0);
    EXPECT_EQ(tool->hoverObject, cloud);
    EXPECT_EQ(Status(), StrPrintf("Point 0 in Cloud %d ", cloud->GetId()));

    // Nothing under the cursor; then a drag with a button held clears the hover.
    const int updates = tools.views.updates;
    tool->OnMouseMove(10, 90, 0);
    EXPECT_EQ(Status(), "nothing hit");
    EXPECT_EQ(tool->hoverIndex, -1);
    EXPECT_GT(tools.views.updates, updates);
    tool->OnMouseMove(60, 40, 0);
    tool->OnMouseMove(61, 41, MouseKeyLeft);
    EXPECT_EQ(tool->hoverObject, nullptr);
    EXPECT_EQ(Status(), "");

    // Mode 1: objects only, reported once while the cursor stays on one.
    tool->OnCommand(COGLPickDlg::IDC_OBJECTS_BY_MOVE, NotifyClicked);
    EXPECT_TRUE(tool->objectsOnly);
    tool->OnMouseMove(60, 40, 0);
    EXPECT_EQ(Status(), StrPrintf("Mesh %d ", mesh->GetId()));
    tools.services.status.SetText(0, "unchanged");
    tool->OnMouseMove(40, 60, 0);
    EXPECT_EQ(Status(), "unchanged");
    tool->OnMouseMove(80, 20, 0);
    EXPECT_EQ(Status(), StrPrintf("Cloud %d ", cloud->GetId()));

    // Mode 2: moves do nothing, a double click picks.
    tool->OnCommand(COGLPickDlg::IDC_ELEMENTS_BY_DBLCLK, NotifyClicked);
    tools.services.status.SetText(0, "");
    tool->OnMouseMove(60, 40, 0);
    EXPECT_EQ(Status(), "");
    tool->OnLButtonDblClk(MouseKeyLeft, 60, 40);
    EXPECT_EQ(Status(), StrPrintf("Triangle %d in Mesh %d ", tool->hoverIndex, mesh->GetId()));
    tool->OnCancel();
}

TEST_F(PickingToolTest, InStopModeAMoveOfTwoPixelsOrLessBetweenTicksPicksOnce)
{
    auto* tool = new COGLPickDlg;
    tool->SetObjectList({mesh, cloud});
    tool->Create(COGLPickDlg::IDD);
    tool->OnCommand(COGLPickDlg::IDC_ELEMENTS_BY_STOP, NotifyClicked);
    ASSERT_EQ(tools.services.timers.Running(), 1);
    EXPECT_EQ(tool->mode, 3);

    // Still moving: the first tick only notes where the mouse is.
    tool->OnMouseMove(60, 40, 0);
    tool->OnMouseMove(66, 40, 0);
    tools.services.timers.FireAll();
    EXPECT_EQ(tool->hoverObject, nullptr);
    EXPECT_TRUE(tool->moved);
    // Stopped: the next tick picks at the stored position.
    tool->OnMouseMove(67, 41, 0);
    tools.services.timers.FireAll();
    EXPECT_EQ(tool->hoverObject, mesh);
    EXPECT_FALSE(tool->moved);
    // No new move: further ticks pick nothing more.
    tools.services.status.SetText(0, "");
    tools.services.timers.FireAll();
    EXPECT_EQ(Status(), "");

    // Another mode stops the timer; so does Cancel.
    tool->OnCommand(COGLPickDlg::IDC_ELEMENTS_BY_MOVE, NotifyClicked);
    EXPECT_EQ(tools.services.timers.Running(), 0);
    tool->OnCommand(COGLPickDlg::IDC_ELEMENTS_BY_STOP, NotifyClicked);
    EXPECT_EQ(tools.services.timers.Running(), 1);
    tool->OnCancel();
    EXPECT_EQ(tools.services.timers.Running(), 0);
    EXPECT_EQ(tools.views.Current(), nullptr);
}

TEST_F(PickingToolTest, TheRotationPointToolWaitsForAHitAndEndsWithIt)
{
    auto* tool = new CSetRotationPointDlg;
    tool->SetObjectList({mesh});
    tool->Create(CInteractionDlg::EmptyTemplate);
    EXPECT_EQ(tools.views.Main().GetInteractionMode(), 2);
    // Empty space: nothing happens.
    tool->PickAndNotify(10, 90, MouseKeyLeft);
    EXPECT_EQ(tools.views.Current(), tool);
    EXPECT_EQ(tools.views.Main().rotationCentreSets, 0);
    // On the mesh: world (10, 10) on its plane z = 0.
    tool->PickAndNotify(60, 40, MouseKeyLeft);
    ASSERT_EQ(tools.views.Main().rotationCentreSets, 1);
    EXPECT_NEAR(tools.views.Main().rotationCentre[0], 10.0f, 1e-3f);
    EXPECT_NEAR(tools.views.Main().rotationCentre[1], 10.0f, 1e-3f);
    EXPECT_NEAR(tools.views.Main().rotationCentre[2], 0.0f, 1e-3f);
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_EQ(tools.views.Main().GetInteractionMode(), 0);
}

TEST(TriangleInfo, ReportsAndLogsTheClickedTriangle)
{
    ToolDocument tools;
    tools.CaptureLog();
    CObjTriMesh mesh;
    for (auto [x, y] : {std::pair{0.0f, 0.0f}, {3.0f, 0.0f}, {0.0f, 4.0f}}) {
        CORVAPt p;
        p.x = x;
        p.y = y;
        mesh.AddVertex(p);
    }
    mesh.m_vTriangles.emplace_back(0, 1, 2);
    mesh.m_vTriangles[0].tag = 9;
    auto* tool = new CEditTriInfoDlg;
    EXPECT_EQ(tool->pickMode, PickModeObjects);
    tool->Create(CInteractionDlg::EmptyTemplate);
    EXPECT_EQ(tools.views.Main().GetInteractionMode(), 2);
    const float hit[3] = {1.0f, 1.0f, 0.0f};
    tool->OnObjectPicked(&mesh, 0, 0, hit, MouseKeyLeft);
    EXPECT_EQ(tool->triangleIndex, 0);
    EXPECT_EQ(tool->bannerText, "triangle 0, vertices: 0  1  2");
    EXPECT_FLOAT_EQ(tool->corners[1][0], 3.0f);
    const std::string log = tools.LogText();
    EXPECT_NE(log.find("triangle 0, vertices: 0  1  2\n"), std::string::npos) << log;
    EXPECT_NE(log.find("area = 6.000000, heights = 2.400000, 3.000000, 4.000000\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Angles = 90.00°, 53.13°, 36.87°\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Flag = 9\n"), std::string::npos) << log;

    // A point of a cloud: element index -1, nothing but the banner to draw.
    CObjPtCloud cloud;
    tool->OnObjectPicked(&cloud, 0, -1, hit, MouseKeyLeft);
    EXPECT_EQ(tool->triangleIndex, -1);
    tool->OnKeyDown(VirtualKeyEscape, 1, 0);
    EXPECT_EQ(tools.views.Current(), nullptr);
}

TEST(PrincipalCurvature, ShowsTheComputedCurvaturesOrThatTheComputationFailed)
{
    GLContext gl(64, 64);
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    ASSERT_TRUE(gl.MakeCurrent());
    ToolDocument tools;
    CObjPointCloud cloud(1, 1);
    for (int i = 0; i < 5; ++i)
        cloud.AddNewPoint(static_cast<float>(i), 0.0f, 0.0f);
    const float hit[3] = {2.0f, 0.0f, 0.0f};

    auto* tool = new CPrincCurvDlg;
    tool->Create(CPrincCurvDlg::IDD);
    EXPECT_EQ(tool->GetWindow()->GetItemText(CPrincCurvDlg::IDC_SEARCH_FACTOR), "3.5");
    tool->Draw();
    EXPECT_EQ(tools.services.status.GetText(0), "LMB to move/rotate/zoom and RMB to pick");
    // Without a curvature computer every computation fails.
    tool->OnObjectPicked(&cloud, 2, -1, hit, MouseKeyLeft);
    tool->Draw();
    EXPECT_EQ(tools.services.status.GetText(0), "Idx: 2, curvature calculation failed");

    float radius = 0.0f;
    const auto previous = CPrincCurvDlg::SetCurvatureFunction(
        [&](CORVAObject&, int index, float r, CObjPointCloud& neighbourhood, float values[3], float directions[9]) {
            radius = r;
            neighbourhood.AddNewPoint(1.0f, 0.0f, 0.0f);
            values[0] = 0.5f;
            values[1] = -0.25f;
            values[2] = 0.125f;
            for (int k = 0; k < 9; ++k)
                directions[k] = k % 4 == 0 ? 1.0f : 0.0f;
            return index == 3 ? -1 : 0;
        });
    tool->GetWindow()->SetItemText(CPrincCurvDlg::IDC_SEARCH_FACTOR, "2");
    tool->OnObjectPicked(&cloud, 2, -1, hit, MouseKeyLeft);
    EXPECT_TRUE(tool->succeeded);
    EXPECT_FLOAT_EQ(radius, cloud.GetAveragePointDistance() * 2.0f);
    tool->Draw();
    EXPECT_EQ(tools.services.status.GetText(0), "Idx: 2, kmin = -0.250000, kmax = 0.500000, kavg = 0.125000");
    EXPECT_EQ(tool->neighbourhood->GetNumPoints(), 1);
    // A field without a number: the factor of the start.
    tool->GetWindow()->SetItemText(CPrincCurvDlg::IDC_SEARCH_FACTOR, "wide");
    tool->OnObjectPicked(&cloud, 2, -1, hit, MouseKeyLeft);
    EXPECT_FLOAT_EQ(radius, cloud.GetAveragePointDistance() * 3.5f);
    // A failed computation and an object of another kind both fail.
    tool->OnObjectPicked(&cloud, 3, -1, hit, MouseKeyLeft);
    EXPECT_FALSE(tool->succeeded);
    CObjTriMesh mesh;
    tool->OnObjectPicked(&mesh, 0, 0, hit, MouseKeyLeft);
    tool->Draw();
    EXPECT_EQ(tools.services.status.GetText(0), "Idx: 0, curvature calculation failed");
    CPrincCurvDlg::SetCurvatureFunction(previous);
    tool->OnCancel();
}

}   // namespace
