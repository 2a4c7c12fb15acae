// The cast retention family's panels under Xvfb, found by their control ids:
// 506 (holes and stops) with its sizes, Finish shown in Cancel's place only
// in stop mode, a typed size reaching the tool and Cancel ending it; 601
// (beads) and 505 (offset) with their fields, OK and Cancel.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <cmath>
#include <memory>
#include <vector>

#include "DialogsTestSupport.h"
#include "dialogs/CToolPanel.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "platform_qt/DialogBase.h"
#include "support/MeshShapes.h"
#include "tray/core/CCastRetentionAreaTZDlg.h"
#include "tray/core/CCastRetentionBeadsDlg.h"
#include "tray/core/CCastRetentionOffsetDlg.h"

namespace {

using orvena::dialogs::CQtToolWindow;
using orvena::dialogs::CToolPanel;
using orvena::test::Find;
using orvena::test::FocusOut;
using orvena::test::PanelOf;
using orvena::ui::ControlName;

// Drives three interaction tools through their real panels: a test creates a tool, calls Create
// and ShowWindow, finds the widgets by control id and compares what they show with the tool's own
// members. The tests never delete a tool. After Cancel they wait for its life token to expire and
// for the QPointer to its panel to turn null, so nothing of one tool is left when the next one
// opens. The shared fixture supplies document, view and settings, and resets the remembered sizes
// so that the expected start texts do not depend on an earlier test.
class CastRetentionPanels : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The view has to be set up before a tool is opened on it; the settings and remembered
        // sizes below are likewise reset before Create, when the start texts are filled in.
        tools.view.LookDownZ(0.0f, 0.0f, 12.0f, 400, 400);
        tools.app.m_Settings.m_nStoreDimensions = 0;
        RememberedRetentionSizes() = CastRetentionMemory{};
    }
    orvena::test::PanelDocument tools;
};

TEST_F(CastRetentionPanels, HolesAndStopsPanelSwapsCancelForFinishInStopMode)
{
    // 41 coordinates from -10 to 10 in steps of 0.5, used for both x and y. The slab is thin, from
    // z = 0.9 to z = 1.0, and its upper face is where the contour runs later.
    std::vector<float> xy;
    for (int i = 0; i <= 40; ++i)
        xy.push_back(-10.0f + 0.5f * static_cast<float>(i));
    auto slab = std::make_unique<CObjTriMesh>(orvena::test::MakeGridBox(xy, xy, {0.9f, 1.0f}));
    slab->UpdateNormals(false);
    slab->ComputeBoundingBox();
    slab->m_nScanGridSize = slab->GetNumTriangles();
    // The raw pointer is taken before release() empties the unique_ptr; the id and name calls
    // below still need the mesh once the document has it.
    CObjTriMesh* offset = slab.get();
    // The slab is entered as a created object in an open undo step, as if an earlier step of the
    // work had made it. The end of the test expects Cancel to remove it together with the
    // retention area.
    tools.doc.m_Undo.BeginStep("Retention Area");
    tools.doc.AddObject(nullptr, slab.release(), 0);
    tools.doc.m_Undo.AddCreatedObjectId(offset->GetId());
    offset->SetName("RetentionOffsetIP");

    using Tool = CCastRetentionAreaTZDlg;
    auto* tool = new Tool;
    // The token does not keep the tool alive. It can be asked about the tool after Cancel, when
    // the raw pointer may no longer be used.
    const auto token = tool->LifeToken();
    tool->Create(Tool::TemplateId);
    tool->ShowWindow();
    QPointer<CToolPanel> panel = PanelOf(tool);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(orvena::test::WaitExposed(panel));
    EXPECT_EQ(panel->objectName(), "dlg_506");
    EXPECT_EQ(panel->windowTitle(), "Retention Area");
    for (const auto& [id, text] : {std::pair{Tool::IdXDiameter, "1.600"}, std::pair{Tool::IdYDiameter, "1.600"},
                                   std::pair{Tool::IdHoleDiameter, "2.800"}}) {
        auto* edit = Find<QLineEdit>(panel, id);
        ASSERT_NE(edit, nullptr) << id;
        EXPECT_EQ(edit->text(), text) << id;
    }
    // These checks stop the test on a missing button, because the lines below dereference the
    // result of Find without looking at it again.
    for (int id : {Tool::IdDefine, Tool::IdAddStops, Tool::IdOk, Tool::IdCancel, Tool::IdFinish})
        ASSERT_NE(Find<QPushButton>(panel, id), nullptr) << id;
    // Nothing can be accepted before a contour has been closed; the same button is checked again
    // after the curve calls.
    EXPECT_FALSE(Find<QPushButton>(panel, Tool::IdOk)->isEnabled());
    EXPECT_TRUE(Find<QPushButton>(panel, Tool::IdCancel)->isVisible());
    EXPECT_FALSE(Find<QPushButton>(panel, Tool::IdFinish)->isVisible());

    // A contour as the curve tool reports it.
    CObjPtCloud contour;
    const float n[3] = {0.0f, 0.0f, 1.0f};
    // 161 points from x = -8 to x = 8 at y = 0 and z = 1, on the slab's upper face with the normal
    // pointing up. The line stays 2 short of the slab's edge at both ends.
    for (int i = 0; i <= 160; ++i) {
        const float p[3] = {-8.0f + 0.1f * static_cast<float>(i), 0.0f, 1.0f};
        contour.AddPoint(CORVAPt::At(p, 0, n));
    }
    // The curve has to arrive before the close report: the tool is left with a contour to work on,
    // and OK becomes enabled.
    tool->OnCurveChanged(&contour);
    tool->OnCurveToolClosed(7, 1);
    EXPECT_TRUE(Find<QPushButton>(panel, Tool::IdOk)->isEnabled());
    auto* x = Find<QLineEdit>(panel, Tool::IdXDiameter);
    // setText alone does not count as finished input, so the focus loss is sent as well. The field
    // holds a diameter and the tool a radius: "2" becomes 1.0.
    x->setText("2");
    FocusOut(x);
    EXPECT_FLOAT_EQ(tool->m_fXRadius, 1.0f);

    // X held over the panel widens the rings with the wheel until it is released.
    {
        // The key events go to the edit field, where a user's focus would be, and still have to
        // reach the tool. Press and release are both needed, since the flag stays set between
        // them.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
        QCoreApplication::sendEvent(x, &press);
        EXPECT_EQ(tool->m_bXHeld, 1);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, "x");
        QCoreApplication::sendEvent(x, &release);
        EXPECT_EQ(tool->m_bXHeld, 0);
    }
    Find<QPushButton>(panel, Tool::IdAddStops)->click();
    EXPECT_EQ(tool->m_bStopMode, 1);
    EXPECT_FALSE(Find<QPushButton>(panel, Tool::IdCancel)->isVisible());
    EXPECT_TRUE(Find<QPushButton>(panel, Tool::IdFinish)->isVisible());
    // Stop mode locks the X diameter but leaves the Y diameter open for input.
    EXPECT_FALSE(Find<QLineEdit>(panel, Tool::IdXDiameter)->isEnabled());
    EXPECT_TRUE(Find<QLineEdit>(panel, Tool::IdYDiameter)->isEnabled());
    Find<QPushButton>(panel, Tool::IdFinish)->click();
    EXPECT_EQ(tool->m_bStopMode, 0);
    EXPECT_TRUE(Find<QPushButton>(panel, Tool::IdCancel)->isVisible());
    EXPECT_FALSE(Find<QPushButton>(panel, Tool::IdFinish)->isVisible());

    Find<QPushButton>(panel, Tool::IdCancel)->click();
    // The tool goes away while events are processed, so the test waits for the token instead of
    // checking it right after the click.
    EXPECT_TRUE(orvena::test::WaitFor([&] { return token.expired(); }));
    EXPECT_EQ(tools.doc.GetObjects().FindByName("RetentionArea"), nullptr);
    EXPECT_EQ(tools.doc.GetObjects().FindByName("RetentionOffsetIP"), nullptr);
    orvena::test::WaitFor([&] { return panel.isNull(); });
}

// Both tools are opened on a document without a mesh. Each block has its own scope and waits for
// its tool and panel to go before the next tool is created.
TEST_F(CastRetentionPanels, BeadsAndOffsetPanelsHoldTheirFieldOkAndCancel)
{
    {
        using Tool = CCastRetentionOffsetDlg;
        auto* tool = new Tool;
        const auto token = tool->LifeToken();
        tool->Create(Tool::TemplateId);
        tool->ShowWindow();
        QPointer<CToolPanel> panel = PanelOf(tool);
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->objectName(), "dlg_505");
        EXPECT_EQ(panel->windowTitle(), "Retention Offset");
        auto* field = Find<QLineEdit>(panel, Tool::IdOffset);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text(), "0.500");
        ASSERT_NE(Find<QPushButton>(panel, Tool::IdOk), nullptr);
        Find<QPushButton>(panel, Tool::IdCancel)->click();
        EXPECT_TRUE(orvena::test::WaitFor([&] { return token.expired(); }));
        orvena::test::WaitFor([&] { return panel.isNull(); });
    }
    {
        using Tool = CCastRetentionBeadsDlg;
        auto* tool = new Tool;
        const auto token = tool->LifeToken();
        // No model and no area curve: the message, OK disabled, Cancel still closes.
        tools.services.ui.ExpectMessage("Error adding retentions beads!");
        // The expected message is announced before the tool is opened, because opening it without
        // a model is what brings the message up.
        tool->Create(Tool::TemplateId);
        tool->ShowWindow();
        QPointer<CToolPanel> panel = PanelOf(tool);
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->objectName(), "dlg_601");
        EXPECT_EQ(panel->windowTitle(), "Retention Beads");
        auto* field = Find<QLineEdit>(panel, Tool::IdDiameter);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text(), "0.400");
        EXPECT_FALSE(Find<QPushButton>(panel, Tool::IdOk)->isEnabled());
        Find<QPushButton>(panel, Tool::IdCancel)->click();
        EXPECT_TRUE(orvena::test::WaitFor([&] { return token.expired(); }));
        orvena::test::WaitFor([&] { return panel.isNull(); });
    }
}

}   // namespace
