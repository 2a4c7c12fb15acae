// The fence cut tool through its command: presses add fence points, the
// rubber band follows the mouse, a double click or the view's end of the
// interaction cuts with the closed fence, Escape and fences of two points
// cut nothing; the overlay it draws.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "document/CCutFenceDlg.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "objects/CObjTriMesh.h"
#include "platform/DialogModel.h"
#include "pointcloud/CCutObjDlg.h"
#include "support/GLContext.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

namespace cmd = orvena::document::cmd;
using orvena::platform::DialogModel;

// A document with a closed 4 x 4 x 4 grid cube about the origin and a
// 100 x 100 view looking down -z at half a world unit per pixel (client
// (x, y) shows world ((x - 50) / 2, (50 - y) / 2)): the cube's front z = 2
// faces the viewer.
class CutFenceToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tools.views.Main().LookDownZ(0.0f, 0.0f, 25.0f, 100, 100);
        const std::vector<float> c = {-2.0f, -1.0f, 0.0f, 1.0f, 2.0f};
        cube = new CObjTriMesh(orvena::test::MakeGridBox(c, c, c));
        cube->UpdateNormals(false);
        cube->ComputeBoundingBox();
        tools.doc.AddObject(nullptr, cube, 0);
        cube->SetName("Model");
    }
    CCutFenceDlg* Open()
    {
        tools.doc.m_nCommandId = cmd::CutByFence;
        tools.doc.m_Selection1 = {cube};
        DispatchCommand(&tools.doc);
        return dynamic_cast<CCutFenceDlg*>(tools.views.Current());
    }
    void AnswerCut(int mode, int* asked = nullptr)
    {
        tools.services.ui.ExpectDialog(CCutObjDlg::IDD, [=](DialogModel& m) {
            CCutObjDlg d;
            d.ReadModel(m);
            d.m_nCutMode = mode;
            d.m_nKeepOldData = 0;
            m = d.MakeModel();
            if (asked)
                ++*asked;
            return true;
        });
    }
    std::vector<CORVAObject*> Objects() const
    {
        std::vector<CORVAObject*> list;
        for (CORVAObject* p = tools.doc.m_Objects.GetFirst(); p; p = p->GetNext())
            list.push_back(p);
        return list;
    }

    orvena::test::ToolDocument tools;
    CObjTriMesh* cube = nullptr;
};

}   // namespace

TEST_F(CutFenceToolTest, AFenceOverTheFrontRemovesTheVisiblePatchInOneUndoStep)
{
    CCutFenceDlg* tool = Open();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->objects, std::vector<CORVAObject*>{cube});
    EXPECT_EQ(tools.views.Main().GetInteractionMode(), 1);
    EXPECT_EQ(tools.services.status.GetText(1), "LMB to pick, DoubleClick LMB to end");

    // Moving before the first press changes nothing.
    tool->OnMouseMove(10, 10, 0);
    EXPECT_TRUE(tool->GetFence().m_vPoints.empty());
    EXPECT_EQ(tools.views.Main().immediateRedraws, 0);
    EXPECT_FALSE(tools.views.Main().cachedFrame);

    // World square [-1.5, 1.5]^2 round the front's inner 2 x 2 quads: three
    // presses, moves, and the double click's first press at the fourth corner.
    tool->OnLButtonDown(47, 53, MouseKeyLeft);
    EXPECT_TRUE(tools.views.Main().cachedFrame);
    EXPECT_FLOAT_EQ(tool->GetMousePosition()[0], -1.5f);
    EXPECT_FLOAT_EQ(tool->GetMousePosition()[1], -1.5f);
    tool->OnLButtonDown(53, 53, MouseKeyLeft);
    tool->OnLButtonDown(53, 47, MouseKeyLeft);
    tool->OnMouseMove(30, 30, 0);
    EXPECT_EQ(tools.views.Main().immediateRedraws, 1);
    EXPECT_FLOAT_EQ(tool->GetMousePosition()[0], -10.0f);
    EXPECT_FLOAT_EQ(tool->GetMousePosition()[1], 10.0f);
    tool->OnMouseMove(47, 47, 0);
    tool->OnLButtonDown(47, 47, MouseKeyLeft);
    ASSERT_EQ(tool->GetFence().m_vPoints.size(), 4u);
    for (const CORVAPt& p : tool->GetFence().m_vPoints) {
        EXPECT_EQ(p.tag, 0);
        EXPECT_EQ(p.nx, 0.0f);
    }

    int asked = 0;
    AnswerCut(CCutObjDlg::ModeInside, &asked);
    tool->OnLButtonDblClk(MouseKeyLeft, 48, 48);   // the tool is gone now
    ASSERT_TRUE(tools.services.ui.Done());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_EQ(tools.views.Main().GetInteractionMode(), 0);
    EXPECT_FALSE(tools.views.Main().cachedFrame);
    EXPECT_EQ(tools.services.status.GetText(0), "Ready");

    // The 8 front triangles inside the fence are gone, the back stays whole.
    const auto objects = Objects();
    ASSERT_EQ(objects.size(), 1u);
    auto* cut = dynamic_cast<CObjTriMesh*>(objects[0]);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->GetStatus(), "Cut");
    EXPECT_EQ(cut->GetNumTriangles(), cube->GetNumTriangles() - 8);
    int back = 0;
    for (const CORVAMeshTri& t : cut->m_vTriangles)
        back += cut->m_vPoints[static_cast<size_t>(t.i0)].z == -2.0f &&
                cut->m_vPoints[static_cast<size_t>(t.i1)].z == -2.0f &&
                cut->m_vPoints[static_cast<size_t>(t.i2)].z == -2.0f;
    EXPECT_EQ(back, 32) << "the hidden back stays whole";
    const auto check = orvena::test::CheckMesh(*cut);
    EXPECT_TRUE(check.edgeManifold && check.oriented && check.unusedVertices == 0) << check.Describe();
    EXPECT_EQ(check.boundaryEdges, 8);

    std::string label;
    tools.doc.m_Undo.GetLabel(label);
    EXPECT_EQ(label, "Cut");
    tools.doc.m_Undo.Undo();
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{cube});
}

TEST_F(CutFenceToolTest, ADoubleClickAloneOrEscapeCutsNothing)
{
    // A double click as the only input: two points, no cut, no question.
    CCutFenceDlg* tool = Open();
    ASSERT_NE(tool, nullptr);
    tool->OnLButtonDown(50, 50, MouseKeyLeft);
    tool->OnLButtonDblClk(MouseKeyLeft, 50, 50);
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_EQ(tools.views.Main().GetInteractionMode(), 0);
    EXPECT_EQ(tools.services.status.GetText(0), "Ready");

    // Escape while drawing.
    tool = Open();
    ASSERT_NE(tool, nullptr);
    for (const auto& [x, y] : {std::pair{10, 10}, {90, 10}, {90, 90}})
        tool->OnLButtonDown(x, y, MouseKeyLeft);
    tool->OnKeyDown(VirtualKeyEscape, 1, 0);
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_EQ(tools.views.Main().GetInteractionMode(), 0);
    EXPECT_FALSE(tools.views.Main().cachedFrame);
    EXPECT_EQ(tools.services.status.GetText(0), "Ready");

    EXPECT_TRUE(tools.services.ui.Done());
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{cube});
    std::string label;
    tools.doc.m_Undo.GetLabel(label);
    EXPECT_NE(label, "Cut");
}

TEST_F(CutFenceToolTest, TheViewEndingItsInteractionCutsWithManyPoints)
{
    CCutFenceDlg* tool = Open();
    ASSERT_NE(tool, nullptr);
    // 150 presses round a circle outside the cube's silhouette, then the
    // view leaves its interaction mode: the fence holds them all and cuts
    // (mode 0 with the whole cube inside: nothing is added, the source stays).
    for (int i = 0; i < 150; ++i) {
        const double a = 2.0 * 3.14159265358979 * i / 150.0;
        tool->OnLButtonDown(50 + static_cast<int>(40.0 * std::cos(a)), 50 + static_cast<int>(40.0 * std::sin(a)),
                            MouseKeyLeft);
    }
    EXPECT_EQ(tool->GetFence().m_vPoints.size(), 150u);
    int asked = 0;
    AnswerCut(CCutObjDlg::ModeInside, &asked);
    tools.views.Main().EndInteractionMode(true);
    ASSERT_TRUE(tools.services.ui.Done());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{cube});
}

TEST(CutFenceToolDraw, TheOverlayIsAClosedCyanPolygonWithRedPoints)
{
    orvena::test::GLContext gl(100, 100);
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    ASSERT_TRUE(gl.MakeCurrent());
    orvena::test::ToolDocument tools;
    tools.views.Main().LookDownZ(0.0f, 0.0f, 50.0f, 100, 100);
    auto* tool = new CCutFenceDlg;
    tool->Create(CInteractionDlg::EmptyTemplate);
    gl.SetupOrtho(-50.0, 50.0, -50.0, 50.0);
    tool->Draw();
    EXPECT_EQ(gl.ReadPixel(50, 50)[0], 0) << "nothing before the first press";

    // Presses at world (-30, -30) and (30, -30); the mouse at (30, 30).
    tool->OnLButtonDown(20, 80, MouseKeyLeft);
    tool->OnLButtonDown(80, 80, MouseKeyLeft);
    tool->OnMouseMove(80, 20, 0);
    // Window pixel centres at world (x - 50, y - 50).
    gl.SetupOrtho(-50.5, 49.5, -50.5, 49.5);
    tool->Draw();
    glFinish();
    const auto red = gl.ReadPixel(20, 20);
    EXPECT_EQ(red[0], 255);
    EXPECT_EQ(red[1], 0);
    EXPECT_EQ(red[2], 0);
    for (const auto& [x, y] : {std::pair{50, 20}, {80, 50}, {50, 50}}) {
        // The bottom edge, the rubber band, and the closing edge back to the first point.
        SCOPED_TRACE(::testing::Message() << x << ", " << y);
        const auto cyan = gl.ReadPixel(x, y);
        EXPECT_EQ(cyan[0], 0);
        EXPECT_EQ(cyan[1], 255);
        EXPECT_EQ(cyan[2], 255);
    }
    tool->OnCancel();
}
