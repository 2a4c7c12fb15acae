// The interactive editing tools in the running program, as a technician
// meets them: "Rotate" (32927) docks its panel over the view and previews a
// turned copy while the slider moves, OK commits one undo step "Rotating"
// and Edit/Undo brings the mesh back; "Check Mesh" (33372) marks the open
// edges of a holed cube on top of it and gives the mesh its own display mode
// back when its window closes.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QSlider>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "dialogs/CToolPanel.h"
#include "document/CORVADispatcher.h"
#include "document/CRotateDlg.h"
#include "document/meshtools/CCheckMeshDlg.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform_qt/DialogBase.h"
#include "resources/CommandIds.h"
#include "support/MeshShapes.h"

namespace {

bool InDocument(CORVADoc* doc, const CORVAObject* object)
{
    for (CORVAObject* o = doc->GetObjects().GetFirst(); o; o = o->GetNext())
        if (o == object)
            return true;
    return false;
}

class InteractiveTools : public ::testing::Test {
protected:
    void SetUp() override
    {
        orvena::test::ResetSettings();
        running = orvena::test::StartApp({}, nullptr, true, true);
        ASSERT_TRUE(running->started);
        doc = running->app->GetDocument();
        frame = running->app->GetMainFrame();
        frame->resize(1000, 700);
        mesh = new CObjTriMesh(orvena::test::MakeCubeWithHole(10.0f));
        mesh->SetName("Cube");
        mesh->ComputeBoundingBox();
        doc->AddObject(nullptr, mesh, 1);
        doc->UpdateAllViews(0);
        orvena::test::Settle(50);
    }

    // Runs the command on the cube and returns the tool now in the main view.
    CInteractionDlg* Open(int command)
    {
        doc->m_Selection1 = {mesh};
        doc->m_nCommandId = command;
        DispatchCommand(doc);
        orvena::test::Settle(50);
        return dynamic_cast<CInteractionDlg*>(static_cast<CORVAView*>(frame->GetMainView())->GetInteractionElement());
    }
    static QWidget* PanelOf(CInteractionDlg* tool)
    {
        auto* window = tool ? dynamic_cast<orvena::dialogs::CQtToolWindow*>(tool->GetWindow()) : nullptr;
        return window ? window->Panel() : nullptr;
    }
    template <class W>
    static W* Find(QWidget* panel, int id)
    {
        return panel->findChild<W*>(orvena::ui::ControlName(id));
    }

    std::unique_ptr<orvena::test::RunningApp> running;
    CORVADoc* doc = nullptr;
    CMainFrame* frame = nullptr;
    CObjTriMesh* mesh = nullptr;
};

TEST_F(InteractiveTools, RotatePreviewsATurnedCopyAndOkCommitsOneUndoStep)
{
    auto* tool = dynamic_cast<CRotateDlg*>(Open(32927));
    ASSERT_NE(tool, nullptr);
    QWidget* panel = PanelOf(tool);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    Find<QSlider>(panel, CRotateDlg::IDC_SLIDER)->setValue(10);
    EXPECT_EQ(Find<QLineEdit>(panel, CRotateDlg::IDC_ANGLE)->text().toStdString(), "36.0");
    orvena::test::Settle(80);
    orvena::test::ShootScreen("rotate-preview", frame);

    Find<QAbstractButton>(panel, orvena::ui::IDOK)->click();
    orvena::test::Settle(50);
    EXPECT_EQ(doc->m_Undo.GetStepLabel(), "Rotating");
    EXPECT_FALSE(InDocument(doc, mesh)) << "the turned copy takes the cube's place";
    ASSERT_EQ(doc->GetObjects().GetCount(), 1);
    auto* turned = dynamic_cast<CObjTriMesh*>(doc->GetObjects().GetFirst());
    ASSERT_NE(turned, nullptr);
    EXPECT_EQ(turned->GetNumTriangles(), mesh->GetNumTriangles());
    orvena::test::ShootScreen("rotate-result", frame);

    ASSERT_TRUE(frame->ExecuteCommand(orvena::cmd::ID_EDIT_UNDO));
    orvena::test::Settle();
    EXPECT_TRUE(InDocument(doc, mesh));
    EXPECT_EQ(doc->GetObjects().GetCount(), 1);
}

TEST_F(InteractiveTools, CheckMeshMarksTheHoleAndGivesTheDisplayModeBack)
{
    const int ownMode = mesh->GetDisplayMode();
    auto* tool = dynamic_cast<CCheckMeshDlg*>(Open(33372));
    ASSERT_NE(tool, nullptr);
    QWidget* panel = PanelOf(tool);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(mesh->GetDisplayMode(), CCheckMeshDlg::CheckDisplayMode);
    orvena::test::Settle(80);
    orvena::test::ShootScreen("check-mesh", frame);

    tool->OnCancel();
    orvena::test::Settle(50);
    EXPECT_EQ(mesh->GetDisplayMode(), ownMode);
    EXPECT_TRUE(InDocument(doc, mesh));
    EXPECT_EQ(doc->GetObjects().GetCount(), 1);
}

}   // namespace
