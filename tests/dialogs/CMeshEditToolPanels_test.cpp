// The triangle editing tools on their panel (template 385) under Xvfb: the
// dispatcher shows it with its "&OK" button, which applies the tool's edit.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPointer>

#include "DialogsTestSupport.h"
#include "dialogs/CToolPanel.h"
#include "document/CEditDelTrisDlg.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "document/MeshEditToolCommands.h"
#include "objects/CObjTriMesh.h"
#include "platform_qt/DialogBase.h"
#include "support/MeshShapes.h"

namespace {

namespace cmd = orvena::document::cmd;
using orvena::dialogs::CQtToolWindow;
using orvena::dialogs::CToolPanel;

// Runs one triangle edit from command to result: the dispatcher opens the tool for the selected
// mesh, a simulated pick marks what to remove, and the panel's OK button applies it. The checks
// then follow the tool leaving the views, the panel being destroyed and the document holding the
// trimmed mesh.
TEST(MeshEditToolPanels, OkOnThePanelAppliesTheEdit)
{
    orvena::test::PanelDocument tools;
    // Has to come before Dispatch, which finds the tool through this registration.
    orvena::document::RegisterMeshEditToolDispatch();
    auto* mesh = new CObjTriMesh(orvena::test::MakeCube());
    tools.doc.AddObject(nullptr, mesh, 0);
    tools.doc.m_Selection1 = {mesh};
    tools.doc.m_nCommandId = cmd::DeleteTriangles;
    ASSERT_TRUE(CORVADispatcher::Dispatch(tools.doc));
    auto* tool = dynamic_cast<CEditDelTrisDlg*>(tools.views.Current());
    ASSERT_NE(tool, nullptr);
    auto* window = dynamic_cast<CQtToolWindow*>(tool->GetWindow());
    ASSERT_NE(window, nullptr);
    // A QPointer turns null when the panel is deleted, which lets the wait below detect its end
    // without touching a dead object.
    QPointer<CToolPanel> panel = window->Panel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    auto* ok = panel->findChild<QAbstractButton*>(orvena::ui::ControlName(orvena::ui::IDOK));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text().toStdString(), "&OK");
    EXPECT_EQ(panel->findChild<QAbstractButton*>(orvena::ui::ControlName(orvena::ui::IDCANCEL)), nullptr);

    tool->OnObjectPicked(mesh, -1, 0, nullptr, 0);
    ok->click();
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_TRUE(orvena::test::WaitFor([&] { return panel.isNull(); }));
    // The result is fetched from the document again, so the test does not rely on the old mesh
    // pointer surviving the edit.
    auto* result = dynamic_cast<CObjTriMesh*>(tools.doc.GetObjects().GetFirst());
    ASSERT_NE(result, nullptr);
    // A cube has 12 triangles, two for each face, and the single pick removes one.
    EXPECT_EQ(result->GetNumTriangles(), 11);
    EXPECT_EQ(result->GetStatus(), "Trimmed");
    // The dispatcher's registrations are not tied to this test's objects, so they are taken back
    // here to keep them from reaching other tests.
    for (int id : {cmd::AddTriangles, cmd::DeleteTriangles, cmd::InvertTriangles, cmd::CylinderCut})
        CORVADispatcher::Unregister(id);
}

}   // namespace
