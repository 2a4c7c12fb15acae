// The registration tools' panels opened by their commands, under Xvfb: the
// inspection panel's steps, Enter and Escape pressed in it acting on the
// picking without closing it; the best-fit panel's advanced part, the
// overlap auto-fill and a field that is no number refusing OK.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

#include <string>
#include <vector>

#include "DialogsTestSupport.h"
#include "dialogs/CToolPanel.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "objects/CObjPtCloud.h"
#include "platform/Services.h"
#include "platform_qt/DialogBase.h"
#include "registration/tools/CBestFitDlg.h"
#include "registration/tools/CInspectionMetaDlg.h"
#include "registration/tools/RegistrationToolCommands.h"

namespace {

using orvena::dialogs::CQtToolWindow;
using orvena::dialogs::CToolPanel;
using orvena::test::PanelDocument;
using orvena::ui::ControlName;
namespace cmd = orvena::document::cmd;

// Looks the control up by the object name made from its id. The result is null when the id is
// absent or the control is not a W.
template <class W>
W* Find(QWidget* panel, int id)
{
    return panel->findChild<W*>(ControlName(id));
}

// Places four points one unit apart along x, starting at the given x. Starts of 0, 10 and 20 give
// the ranges 0 to 3, 10 to 13 and 20 to 23, so the clouds do not overlap.
CObjPtCloud* AddCloud(CORVADoc& doc, float x, const char* name)
{
    auto* cloud = new CObjPtCloud;
    for (int i = 0; i < 4; ++i) {
        CORVAPt p;
        p.x = x + static_cast<float>(i);
        cloud->AddPoint(p);
    }
    cloud->ComputeBoundingBox();
    cloud->SetName(name);
    doc.AddObject(nullptr, cloud, 0);
    return cloud;
}

// Hands the key press straight to the widget and returns once it is handled, so the effect can be
// checked on the next line and the widget needs no keyboard focus.
void PressKey(QWidget* widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
}

class RegistrationPanelsTest : public ::testing::Test {
protected:
    void SetUp() override { orvena::registration::RegisterRegistrationTools(); }
    void TearDown() override
    {
        // The dispatcher's registrations are static and outlive the fixture, so the commands used
        // here are taken out again after each test.
        for (int id : {cmd::BestFitRegistration, cmd::SinglePickRegistration, cmd::Inspection})
            CORVADispatcher::Unregister(id);
    }
    // The dispatcher's second round, the nominals chosen.
    template <class Tool>
    Tool* Run(int command, const std::vector<CORVAObject*>& nominals, const std::vector<CORVAObject*>& measured)
    {
        // Mind the order: the measured objects are the first selection and the nominals the
        // second, the reverse of the parameters. Slot 2 tells the dispatcher that both are filled,
        // so it opens the tool. The cast gives null if another tool, or none, became current.
        tools.doc.m_Selection1 = measured;
        tools.doc.m_Selection2 = nominals;
        tools.doc.m_nCommandId = command;
        tools.doc.m_nSelectionSlot = 2;
        CORVADispatcher::Dispatch(tools.doc);
        return dynamic_cast<Tool*>(tools.views.Current());
    }
    static CToolPanel* PanelOf(CInteractionDlg* tool)
    {
        auto* window = dynamic_cast<CQtToolWindow*>(tool->GetWindow());
        return window ? window->Panel() : nullptr;
    }
    PanelDocument tools;
};

TEST_F(RegistrationPanelsTest, InspectionPanelKeysActOnThePickingOnly)
{
    using Tool = CInspectionMetaDlg;
    CObjPtCloud* nominal = AddCloud(tools.doc, 0.0f, "Nominal");
    CObjPtCloud* measured = AddCloud(tools.doc, 10.0f, "Measured");
    auto* tool = Run<Tool>(cmd::Inspection, {nominal}, {measured});
    ASSERT_NE(tool, nullptr);
    // QPointer turns null when the widget is deleted, so the later checks can tell a closed panel
    // from an open one without touching a dangling pointer.
    QPointer<CToolPanel> panel = PanelOf(tool);
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->windowTitle().toStdString(), "Inspection");
    auto* start = Find<QAbstractButton>(panel, Tool::IDC_PRE_REGISTRATION);
    auto* compare = Find<QAbstractButton>(panel, Tool::IDC_COMPARE);
    EXPECT_TRUE(compare->isEnabled());
    struct Step {
        int key;   // 0: click "Pre-Registration"
        int state;
    };
    // The keys are tried in both states. With no picking under way (state 0) Return, Enter and
    // Escape change nothing; after a click has started it (state 1), Escape or Return brings it
    // back to 0.
    for (const Step& s : {Step{Qt::Key_Return, 0}, Step{Qt::Key_Escape, 0}, Step{0, 1}, Step{Qt::Key_Escape, 0},
                          Step{0, 1}, Step{Qt::Key_Return, 0}, Step{Qt::Key_Enter, 0}}) {
        if (s.key == 0)
            start->click();
        else
            PressKey(panel, s.key);
        ASSERT_TRUE(panel) << s.key;
        EXPECT_TRUE(panel->isVisible()) << s.key;
        ASSERT_EQ(tools.views.Current(), tool) << s.key;
        EXPECT_EQ(tool->GetPickState(), s.state) << s.key;
        // Both buttons are locked while picking runs and must come back with state 0, whichever
        // key ended it.
        EXPECT_EQ(start->isEnabled(), s.state == 0) << s.key;
        EXPECT_EQ(compare->isEnabled(), s.state == 0) << s.key;
    }
    tool->DestroyWindow();
    EXPECT_EQ(tools.views.Current(), nullptr);
    // The ended tool is deleted from the event loop.
    orvena::test::Settle();
}

TEST_F(RegistrationPanelsTest, BestFitPanelExpandsFillsTheOverlapAndRefusesText)
{
    using Tool = CBestFitDlg;
    CObjPtCloud* nominal = AddCloud(tools.doc, 0.0f, "Nominal");
    CObjPtCloud* measured = AddCloud(tools.doc, 10.0f, "Measured");
    AddCloud(tools.doc, 20.0f, "Other");
    auto* tool = Run<Tool>(cmd::BestFitRegistration, {nominal}, {measured});
    ASSERT_NE(tool, nullptr);
    QPointer<CToolPanel> panel = PanelOf(tool);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->windowTitle().toStdString(), "Best-Fit Registration");
    auto* samples = Find<QLineEdit>(panel, Tool::IDC_SAMPLES);
    // The advanced fields start disabled, and the button that expands the panel also enables them.
    EXPECT_FALSE(samples->isEnabled());
    Find<QAbstractButton>(panel, Tool::IDC_MORE)->click();
    EXPECT_EQ(Find<QAbstractButton>(panel, Tool::IDC_MORE)->text().toStdString(), "<< Less");
    EXPECT_TRUE(samples->isEnabled());
    EXPECT_EQ(Find<QLineEdit>(panel, Tool::IDC_OVERLAP)->text().toStdString(), "15");
    // Typing a new sample count is enough to refill the overlap, here from 15 to 6. setText does
    // not signal the end of editing, so the fill cannot be waiting for the user to leave the
    // field.
    samples->setText("200");
    EXPECT_EQ(Find<QLineEdit>(panel, Tool::IDC_OVERLAP)->text().toStdString(), "6");
    Find<QLineEdit>(panel, Tool::IDC_FACTOR)->setText("five");
    // The message has to be announced before the click, because OK reads the fields and reports
    // the bad one while click is still running.
    tools.services.ui.ExpectMessage(orvena::platform::NotNumericMessage);
    Find<QAbstractButton>(panel, orvena::ui::IDOK)->click();
    EXPECT_TRUE(tools.services.ui.Done());
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(tools.views.Current(), tool);
    // The factor still reads "five" here: Cancel ends the tool without reading the fields, so no
    // second message is expected.
    Find<QAbstractButton>(panel, orvena::ui::IDCANCEL)->click();
    EXPECT_EQ(tools.views.Current(), nullptr);
    orvena::test::Settle();
}

}   // namespace
