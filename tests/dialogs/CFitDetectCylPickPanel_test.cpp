// The picking detection tool opened by its commands, under Xvfb: each
// command's mode and title on the panel, the panel's Undo and OK buttons
// following the pending detections, and OK adding them to the document.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>

#include <string>

#include "DialogsTestSupport.h"
#include "dialogs/CToolPanel.h"
#include "document/CORVADispatcher.h"
#include "fitting/CFitDetectCylPickDlg.h"
#include "objects/CObjTriMesh.h"
#include "platform_qt/DialogBase.h"
#include "support/MeshShapes.h"

namespace {

using orvena::dialogs::CQtToolWindow;
using orvena::dialogs::CToolPanel;
using orvena::test::PanelDocument;
using orvena::ui::ControlName;
using Tool = CFitDetectCylPickDlg;
using orvena::test::Find;

// Starts the tool the way a command does, with the mesh selected, the command id set and the
// dispatcher called, and then works on the panel that belongs to it. One test goes through the
// commands and compares mode, title and preset radius. The other feeds picks straight into the
// tool and follows the pending detections through Undo, a refused entry and OK. The mesh and the
// document are shared within a test, so a tool has to be closed before the next command is run.
class PickPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mesh = new CObjTriMesh(orvena::test::MakeGrid(20, 20));
        mesh->ComputeBoundingBox();
        tools.doc.AddObject(nullptr, mesh, 0);
    }
    // Sets the selection again on each run, so that a command does not depend on what the previous
    // tool left there. The result is null when the current tool is of another class.
    Tool* Run(int command)
    {
        tools.doc.m_Selection1 = {mesh};
        tools.doc.m_nCommandId = command;
        EXPECT_TRUE(CORVADispatcher::Dispatch(tools.doc));
        return dynamic_cast<Tool*>(tools.views.Current());
    }
    // Yields null when the tool has no window or one of another class, and the callers assert on
    // that.
    static CToolPanel* PanelOf(Tool* tool)
    {
        auto* window = dynamic_cast<CQtToolWindow*>(tool->GetWindow());
        return window ? window->Panel() : nullptr;
    }
    PanelDocument tools;
    CObjTriMesh* mesh = nullptr;
};

TEST_F(PickPanelTest, EachCommandOpensItsMode)
{
    struct Case {
        int command;
        int mode;
        const char* title;
        const char* initial;
    };
    // The same tool class serves the three commands, and the initial radius is preset differently
    // for each mode: 6, 4 and 7.
    for (const Case& c : {Case{32964, Tool::ModeCylinder, "Detect Cylinder Using Picked Point", "6.00"},
                          Case{33101, Tool::ModePlane, "Detect Plane Using Picked Point", "4.00"},
                          Case{33103, Tool::ModeSphere, "Detect Sphere Using Picked Point", "7.00"}}) {
        // Adds the command id to the failure messages, so that a failing round of the loop can be
        // told apart.
        SCOPED_TRACE(c.command);
        Tool* tool = Run(c.command);
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->GetMode(), c.mode);
        EXPECT_EQ(tool->GetObjectList(), std::vector<CORVAObject*>{mesh});
        QPointer<CToolPanel> panel = PanelOf(tool);
        ASSERT_TRUE(panel);
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(panel->windowTitle().toStdString(), c.title);
        EXPECT_EQ(Find<QLineEdit>(panel, Tool::IDC_INITIAL_RADIUS)->text().toStdString(), c.initial);
        // Nothing has been detected yet, so there is nothing to accept or to undo.
        EXPECT_FALSE(Find<QAbstractButton>(panel, orvena::ui::IDOK)->isEnabled());
        EXPECT_FALSE(Find<QAbstractButton>(panel, Tool::IDC_UNDO)->isEnabled());
        // Ends the tool within the round, so the next command starts with no current tool.
        Find<QAbstractButton>(panel, orvena::ui::IDCANCEL)->click();
        EXPECT_EQ(tools.views.Current(), nullptr);
        EXPECT_TRUE(orvena::test::WaitFor([&] { return panel.isNull(); }));
    }
}

TEST_F(PickPanelTest, UndoAndOkFollowThePendingDetections)
{
    Tool* tool = Run(33101);
    ASSERT_NE(tool, nullptr);
    QPointer<CToolPanel> panel = PanelOf(tool);
    ASSERT_TRUE(panel);
    auto* ok = Find<QAbstractButton>(panel, orvena::ui::IDOK);
    auto* undo = Find<QAbstractButton>(panel, Tool::IDC_UNDO);
    const float hit[3] = {10, 10, 0};
    // A grid of 20 cells has 21 points per row, so 10 * 21 + 10 = 220 is the index of the point in
    // column 10 of row 10, which matches the hit at (10, 10, 0).
    tool->OnObjectPicked(mesh, 10 * 21 + 10, -1, hit, 0);
    EXPECT_TRUE(ok->isEnabled() && undo->isEnabled());
    undo->click();
    // One undo takes back the single pending detection, and with the list empty both buttons go
    // off again.
    EXPECT_EQ(tool->GetNumPending(), 0u);
    EXPECT_FALSE(ok->isEnabled() || undo->isEnabled());

    // A field typed by the user is what the next pick reads.
    Find<QLineEdit>(panel, Tool::IDC_MAX_ANGLE)->setText(QStringLiteral("many"));
    // The message has to be announced to the scripted user interface before the pick that raises
    // it. Done() then confirms that it was shown.
    tools.services.ui.ExpectMessage("Please enter only numeric values!");
    tool->OnObjectPicked(mesh, 10 * 21 + 10, -1, hit, 0);
    EXPECT_TRUE(tools.services.ui.Done());
    // The same pick that succeeded above now adds nothing, because the angle field cannot be read
    // as a number.
    EXPECT_EQ(tool->GetNumPending(), 0u);
    Find<QLineEdit>(panel, Tool::IDC_MAX_ANGLE)->setText(QStringLiteral("10"));
    tool->OnObjectPicked(mesh, 10 * 21 + 10, -1, hit, 0);
    ASSERT_EQ(tool->GetNumPending(), 1u);
    ok->click();
    EXPECT_EQ(tools.views.Current(), nullptr);
    // The mesh was the last object in the list, so the results follow it directly: first the
    // plane, then the cloud of its region.
    CORVAObject* plane = mesh->GetNext();
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->GetKind(), kindPlane);
    // The number is 1 although an earlier detection was undone, so a detection that was taken back
    // does not use up a number.
    EXPECT_EQ(plane->GetStatus(), "Detected plane 1");
    ASSERT_NE(plane->GetNext(), nullptr);
    EXPECT_EQ(plane->GetNext()->GetStatus(), "Region Cloud 1");
    EXPECT_TRUE(orvena::test::WaitFor([&] { return panel.isNull(); }));
}

}   // namespace
