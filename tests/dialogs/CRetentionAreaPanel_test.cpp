// The retention area tool's panels (templates 112 and 653) under Xvfb, found
// by their control ids: hidden as the curve tool opens them, the starting
// values the tool writes, a typed value and Cancel reaching the tool, the
// tool's keys kept from the buttons, and OK putting the area on the tray.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "DialogsTestSupport.h"
#include "dialogs/CToolPanel.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "platform_qt/DialogBase.h"
#include "support/MeshShapes.h"
#include "tray/core/CCastRetentionAreaDlg.h"
#include "tray/core/CRetentionAreaHost.h"

namespace {

using orvena::dialogs::CQtToolWindow;
using orvena::dialogs::CToolPanel;
using orvena::ui::ControlName;
using Tool = CCastRetentionAreaDlg;
using orvena::test::Find;

// Plays the parent tool and the host at once. It records the end reports and the texts sent to the
// parent's panel, which is what the tests compare; the other host calls do nothing.
class Wizard : public CInteractionDlg, public CRetentionAreaHost {
public:
    Wizard() : CInteractionDlg(EmptyTemplate) {}
    void OnChildToolEnded(int code, int result) override { ended.push_back({code, result}); }
    void ShowRetentionAreaPanel(CCastRetentionAreaDlg&) override {}
    void ShowHoleAreaPanel(CCastRetentionAreaDlg&) override {}
    void SetPanelText(int id, const std::string& text) override { texts.push_back({id, text}); }
    void EnablePanelControl(int, bool) override {}
    std::vector<std::pair<int, int>> ended;
    std::vector<std::pair<int, std::string>> texts;
};

// The parameter is the tool's mode, so each test runs once for the retention area and once for the
// hole area, with the panel that belongs to it.
class RetentionAreaPanel : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        std::vector<float> xs, ys;
        // 41 grid lines from -10 to 10 in steps of 0.5 (i = 0 gives -10, i = 40 gives 10). With z
        // from -2 to 0 they make a closed plate whose top face lies at z = 0.
        for (int i = 0; i <= 40; ++i) {
            xs.push_back(-10.0f + 0.5f * static_cast<float>(i));
            ys.push_back(-10.0f + 0.5f * static_cast<float>(i));
        }
        auto plate = std::make_unique<CObjTriMesh>(orvena::test::MakeGridBox(xs, ys, {-2.0f, 0.0f}));
        plate->UpdateNormals(false);
        plate->ComputeBoundingBox();
        // The plain pointer is taken before release hands the plate to the document; after that
        // the unique_ptr is empty.
        tray = plate.get();
        tools.doc.AddObject(nullptr, plate.release(), 0);
        tray->SetName("MergedTray");
        auto curve = std::make_unique<CObjPtCloud>();
        // A circle of radius 4, well inside the plate, with a point every 4 degrees. The last one
        // sits at 356 degrees, so the first point is not repeated at the end.
        for (int i = 0; i < 90; ++i) {
            const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / 90.0f;
            CORVAPt p;
            p.x = 4.0f * std::cos(a);
            p.y = 4.0f * std::sin(a);
            p.nz = 1.0f;
            curve->AddPoint(p);
        }
        curve->ComputeBoundingBox();
        CObjPtCloud* boundary = curve.get();
        tools.doc.AddObject(nullptr, curve.release(), 0);
        // The tool is handed just the tray. Both tests look for the curve under this name
        // afterwards, to see that it is gone whether the tool was cancelled or accepted.
        boundary->SetName("TrayAreaBoundaryCurve");
        tools.view.LookDownZ(0.0f, 0.0f, 12.0f, 400, 400);
        tools.app.m_nUserDefinedMaterialCode = 300;
        tools.doc.m_Order.m_strMaterialCode = "300";
        tools.app.m_Settings.m_nStoreDimensions = 0;
        tool = new Tool;
        tool->SetObjectList({tray});
        tool->parentTool = &wizard;
        // Parent and mode are set before Create, and the template is chosen from the same mode, so
        // the tool and its panel agree on which fields exist.
        tool->m_nMode = GetParam();
        tool->Create(Tool::TemplateFor(GetParam()));
        tools.view.SetInteractionElement(tool);
        auto* window = dynamic_cast<CQtToolWindow*>(tool->GetWindow());
        ASSERT_NE(window, nullptr);
        panel = window->Panel();
        ASSERT_TRUE(panel);
    }
    void TearDown() override
    {
        // An empty record means the tool is still running and has to be cancelled here. One that
        // has reported its end must not be called again.
        if (wizard.ended.empty())
            tool->OnPanelCommand(Tool::PanelCancel, "");
        tools.view.SetInteractionElement(nullptr);
        // The panel is deleted from the event loop, so the loop is run until the QPointer clears,
        // while the document and views still exist.
        orvena::test::WaitFor([&] { return panel.isNull(); });
    }
    // A missing field gives a marker text, so the comparison fails with a readable message and no
    // null pointer is followed.
    QString Text(int id) const
    {
        auto* edit = Find<QLineEdit>(panel, id);
        return edit ? edit->text() : QString("<missing>");
    }

    orvena::test::PanelDocument tools;
    Wizard wizard;
    CObjTriMesh* tray = nullptr;
    Tool* tool = nullptr;
    QPointer<CToolPanel> panel;
};

TEST_P(RetentionAreaPanel, StaysHiddenWithTheStartingValuesAndPassesEntriesKeysAndCancelToTheTool)
{
    const bool holeArea = GetParam() == Tool::ModeHoleArea;
    EXPECT_EQ(panel->objectName(), holeArea ? "dlg_653" : "dlg_112");
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->windowTitle(), holeArea ? "Hole Area" : "Retention Area");
    EXPECT_EQ(Text(Tool::IdDiameter), holeArea ? "1.500" : "2.000");
    EXPECT_EQ(Text(Tool::IdDistance), "1.000");
    // The panels differ in their third field: the hole area has an outer diameter, the retention
    // area a height. The next check makes sure that the other one is absent.
    EXPECT_EQ(Text(holeArea ? Tool::IdOuterDiameter : Tool::IdHeight), holeArea ? "1.500" : "2.500");
    EXPECT_EQ(Find<QLineEdit>(panel, holeArea ? Tool::IdHeight : Tool::IdOuterDiameter), nullptr);
    ASSERT_NE(Find<QPushButton>(panel, Tool::IdOk), nullptr);
    ASSERT_NE(Find<QPushButton>(panel, Tool::IdCancel), nullptr);

    tool->ShowWindow();
    ASSERT_TRUE(orvena::test::WaitExposed(panel));
    auto* diameter = Find<QLineEdit>(panel, Tool::IdDiameter);
    diameter->setText("3");
    // setText alone does not count as finished editing, so a focus loss is sent by hand. The typed
    // "3" then reaches the tool as 3.0 and the host as "3.000".
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(diameter, &out);
    EXPECT_FLOAT_EQ(tool->m_fDiameter, 3.0f);
    // The parent's panel has its own control ids for the diameter, one for each mode, separate
    // from the tool's id for the same value.
    const int panelDiameter = holeArea ? CRetentionAreaHost::IdHoleInnerDiameter
                                       : CRetentionAreaHost::IdRetentionDiameter;
    ASSERT_FALSE(wizard.texts.empty());
    EXPECT_EQ(wizard.texts.back(), std::make_pair(panelDiameter, std::string("3.000")));

    // Escape and Space are the tool's: neither closes it.
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Space}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(diameter, &press);
    }
    // An end reported late would still arrive during this wait, so the empty record checked next
    // means the keys really did not close the tool.
    orvena::test::Settle();
    EXPECT_TRUE(wizard.ended.empty());

    Find<QPushButton>(panel, Tool::IdCancel)->click();
    EXPECT_TRUE(orvena::test::WaitFor([&] { return !wizard.ended.empty(); }));
    // The code reported to the parent is the mode plus 10. The result is 1 after Cancel as well as
    // after OK, so it does not tell the two apart.
    EXPECT_EQ(wizard.ended, (std::vector<std::pair<int, int>>{{GetParam() + 10, 1}}));
    // Comparing the pointer, not just the name, shows that Cancel left the very same tray object
    // in the document.
    EXPECT_EQ(tools.doc.GetObjects().FindByName("MergedTray"), tray);
    EXPECT_EQ(tools.doc.GetObjects().FindByName("TrayAreaBoundaryCurve"), nullptr);
}

TEST_P(RetentionAreaPanel, OkPutsTheAreaOnTheTrayInOneUndoStep)
{
    // Measured before OK, because accepting takes this mesh out of the document and puts a new one
    // in under the same name.
    const double volume = orvena::test::SignedVolume(*tray);
    CObjTriMesh* before = tray;
    tool->ShowWindow();
    ASSERT_TRUE(orvena::test::WaitExposed(panel));
    Find<QPushButton>(panel, Tool::IdOk)->click();
    EXPECT_TRUE(orvena::test::WaitFor([&] { return !wizard.ended.empty(); }));
    EXPECT_EQ(wizard.ended, (std::vector<std::pair<int, int>>{{GetParam() + 10, 1}}));
    EXPECT_EQ(tools.doc.m_Undo.GetStepLabel(), GetParam() == Tool::ModeHoleArea ? "Hole Area" : "Retention Area");
    // The old tray must be the sole object listed as removed; the boundary curve disappears too
    // but is not part of the undo step.
    EXPECT_EQ(tools.doc.m_Undo.GetRemovedObjects(), std::vector<CORVAObject*>{before});
    auto* result = dynamic_cast<CObjTriMesh*>(tools.doc.GetObjects().FindByName("MergedTray"));
    ASSERT_NE(result, nullptr);
    ASSERT_NE(result, before);
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(*result);
    // A signed volume means something only for a closed surface, so this check backs the
    // comparison that follows: a hole takes material away, a retention area adds some.
    EXPECT_TRUE(check.closed && check.edgeManifold) << check.Describe();
    if (GetParam() == Tool::ModeHoleArea)
        EXPECT_LT(orvena::test::SignedVolume(*result), volume);
    else
        EXPECT_GT(orvena::test::SignedVolume(*result), volume);
    EXPECT_EQ(tools.doc.GetObjects().FindByName("TrayAreaBoundaryCurve"), nullptr);
}

// The mode also names each case, so a failure reads HoleArea or RetentionArea in place of a bare
// index. GoogleTest accepts only letters, digits and underscores there, and the names must differ.
INSTANTIATE_TEST_SUITE_P(Modes, RetentionAreaPanel, ::testing::Values(Tool::ModeRetentionArea, Tool::ModeHoleArea),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == Tool::ModeHoleArea ? "HoleArea" : "RetentionArea");
                         });

}   // namespace
