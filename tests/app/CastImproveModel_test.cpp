// The cast model improvement tool in the running program: panel 543 "Improve
// Model" by control id on a 10 mm cube named "WorkModel" (crown positions
// picked through the view, Enter and Escape in the panel, the close box),
// and the modal "Crown Extensions" form 604 by control id.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "ModalFormSupport.h"
#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "core/CORVAApp.h"
#include "dialogs/CCastCrownExtensionsForm.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/DialogModel.h"
#include "platform_qt/DialogBase.h"
#include "platform_qt/DialogRegistry.h"
#include "restorations/cast/CCastCrownExtensionsDlg.h"
#include "restorations/cast/CCastImproveModelDlg.h"

namespace {

using orvena::test::OpenPanel;
using orvena::ui::ControlName;
using Tool = CCastImproveModelDlg;
using Form = orvena::dialogs::CCastCrownExtensionsForm;
using D = CCastCrownExtensionsDlg;

// The tool's keys act on the press; the panel's filter sees presses only.
void Press(QWidget* target, Qt::Key key)
{
    // The event goes straight to the target whether or not it has the focus, and it is handled
    // before sendEvent returns, so it can live on the stack.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
}

// Gives each test an idle tool with its panel open on the renamed start cube. The cube gets its
// name before the tool is created. The panel is held by a QPointer, which turns null when the
// window is destroyed, while the tool is a plain pointer whose life is checked through the view.
struct ImproveModelInTheProgram : orvena::test::CubeProgram {
    void SetUp() override
    {
        StartOnCube(10.0f);
        cube = dynamic_cast<CObjTriMesh*>(doc->GetObjects().GetFirst());
        // A fatal failure in SetUp makes the framework skip the test body, though TearDown still
        // runs.
        ASSERT_NE(cube, nullptr);
        cube->SetName(Tool::WorkModelName);
        tool = new Tool;
        ASSERT_TRUE(tool->Create(Tool::TemplateId));
        tool->ShowWindow();
        panel = OpenPanel("dlg_543");
        ASSERT_TRUE(panel);
    }
    void TearDown() override
    {
        // Asks the view and not the pointer, because a test may already have closed the panel and
        // ended the tool. The base teardown follows last, since this check still needs the view.
        if (Current())
            tool->DestroyWindow();
        orvena::test::CubeProgram::TearDown();
    }
    Tool* Current() const { return dynamic_cast<Tool*>(view->GetInteractionElement()); }
    // The scripted service hands the next "Crown Extensions" model to the
    // program's own form.
    void ThroughForm()
    {
        // Called once before each opening of the form. The function runs later, inside the button
        // click that opens it.
        running->ui.ExpectDialog(D::IDD, [this](orvena::platform::DialogModel& m) {
            return orvena::ui::RunModelDialog(m, running->app->GetMainFrame());
        });
    }
    QAbstractButton* Button(int id) const { return panel->findChild<QAbstractButton*>(ControlName(id)); }
    // True only if all four buttons are in the expected state, so a mixed state fails for either
    // argument and false is not simply the opposite of true. The extensions button is left out
    // because it stays enabled during picking.
    bool PickingButtonsEnabled(bool expected) const
    {
        for (int id : {Tool::IdAddGingivaMask, Tool::IdCompletePrimaryCrown, Tool::IdCompleteAdjacentTeeth,
                       Tool::IdPickCompleteCrown})
            if (Button(id)->isEnabled() != expected)
                return false;
        return true;
    }

    CObjTriMesh* cube = nullptr;
    Tool* tool = nullptr;
    QPointer<QWidget> panel;
};

TEST_F(ImproveModelInTheProgram, PanelPicksCrownPositionsThroughTheViewAndKeepsItsKeys)
{
    EXPECT_EQ(panel->windowTitle(), "Improve Model");
    const struct {
        int id;
        const char* text;
    } buttons[] = {{Tool::IdPickCompleteCrown, "Pick Complete Crown"},
                   {Tool::IdCompletePrimaryCrown, "Complete Primary Crown"},
                   {Tool::IdCompleteAdjacentTeeth, "Complete Adjacent Teeth"},
                   {Tool::IdAddGingivaMask, "Add Gingiva Mask"},
                   {Tool::IdSetCrownExtensions, "Set Crown Extensions"}};
    for (const auto& b : buttons) {
        QAbstractButton* button = Button(b.id);
        // Checked for null here, before its text and state are read.
        ASSERT_NE(button, nullptr) << b.id;
        EXPECT_EQ(button->text().toStdString(), b.text);
        EXPECT_TRUE(button->isEnabled());
    }

    // Escape and Enter of the idle tool, also on a button: the panel stays,
    // no button is pressed, nothing happens.
    for (QWidget* target :
         {static_cast<QWidget*>(panel.data()), static_cast<QWidget*>(Button(Tool::IdPickCompleteCrown))})
        for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter})
            Press(target, key);
    // Lets pending events run, so that a closing set off by one of the keys would show in the
    // checks that follow.
    orvena::test::Settle(20);
    ASSERT_EQ(Current(), tool);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(tool->GetState(), Tool::StateIdle);

    Button(Tool::IdPickCompleteCrown)->click();
    ASSERT_EQ(tool->GetState(), Tool::StatePickCrowns);
    // Picking locks the button that started it along with the other three.
    EXPECT_TRUE(PickingButtonsEnabled(false));
    EXPECT_TRUE(Button(Tool::IdSetCrownExtensions)->isEnabled());
    // The view is in mode 2 while positions are picked and back in 0 after the pass is left.
    EXPECT_EQ(view->GetInteractionMode(), 2);
    // A click on the cube's top, seen from above, is a crown position.
    const QPoint centre(view->width() / 2, view->height() / 2);
    // Press and release at the same point make a click and not a drag. The release reports no held
    // button, since the left one has just gone up.
    orvena::test::SendMouse(view, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    orvena::test::SendMouse(view, QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(tool->GetCrownPicks().GetNumPoints(), 1);
    // The top face lies at half the 10 mm edge, 10 / 2 = 5. A hit on the underside would give -5.
    EXPECT_NEAR(tool->GetCrownPicks().m_vPoints[0].z, 5.0f, 0.01f);
    orvena::test::Settle(20);
    orvena::test::ShootScreen("cast-improve-model-crown-position", panel);

    // Return closes the pass and keeps its picks: they become a point cloud in the document,
    // present but hidden.
    Press(panel, Qt::Key_Return);
    EXPECT_EQ(tool->GetState(), Tool::StateIdle);
    EXPECT_TRUE(PickingButtonsEnabled(true));
    auto* positions = dynamic_cast<CObjPtCloud*>(doc->GetObjects().FindByName(Tool::CrownPositionsName));
    ASSERT_NE(positions, nullptr);
    EXPECT_EQ(positions->GetNumPoints(), 1);
    EXPECT_EQ(positions->GetVisible(), 0);

    // Escape leaves a second pass; the panel stays.
    Button(Tool::IdPickCompleteCrown)->click();
    ASSERT_EQ(tool->GetState(), Tool::StatePickCrowns);
    // Sent to the button that is disabled at this moment, so Escape has to work from there too.
    Press(Button(Tool::IdPickCompleteCrown), Qt::Key_Escape);
    orvena::test::Settle(20);
    EXPECT_EQ(tool->GetState(), Tool::StateIdle);
    EXPECT_EQ(Current(), tool);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(view->GetInteractionMode(), 0);

    // The close box ends the tool.
    panel->close();
    // Waits because the tool may leave the view only with later events. Once it has, TearDown
    // finds no current tool and does not destroy it twice.
    EXPECT_TRUE(orvena::test::WaitFor([&] { return Current() == nullptr; }));
}

TEST_F(ImproveModelInTheProgram, CrownExtensionsFormTransfersBothFieldsOnOkOnly)
{
    CORVAApp* app = CORVAApp::GetCurrent();
    ASSERT_NE(app, nullptr);
    // Both values have to start at zero, because the first case expects the form to show 0.000 in
    // each field.
    EXPECT_EQ(app->m_fCrownExtensionDiameter, 0.0f);
    EXPECT_EQ(app->m_fCrownExtensionAngle, 0.0f);

    // OK takes both fields as typed (no range check), Cancel takes nothing.
    struct Case {
        const char* shownDiameter;
        const char* shownAngle;
        const char* typedDiameter;
        const char* typedAngle;
        int button;
        float diameter, angle;
    };
    // The order matters, as the second case builds on the first. OK stores 7.5 and -45, which the
    // form then shows as 7.500 and -45.000. The 3 and 10 typed there are dropped by Cancel, so the
    // expected values stay 7.5 and -45.
    const Case cases[] = {{"0.000", "0.000", "7.5", "-45", orvena::ui::IDOK, 7.5f, -45.0f},
                          {"7.500", "-45.000", "3", "10", orvena::ui::IDCANCEL, 7.5f, -45.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        bool seen = false;
        // Has to be in place before the click: the form is modal, so click returns only after this
        // handler has pressed OK or Cancel.
        orvena::test::WhenOpen<Form>(
            [&c](Form* form) {
                EXPECT_EQ(form->windowTitle(), "Crown Extensions");
                EXPECT_EQ(form->Control<QLineEdit>(D::IDC_DIAMETER)->text(), c.shownDiameter);
                EXPECT_EQ(form->Control<QLineEdit>(D::IDC_ANGLE)->text(), c.shownAngle);
                EXPECT_EQ(form->Control<QLabel>(D::IDC_ANGLE_LABEL)->text(), "Angle:");
                EXPECT_EQ(form->Control<QLabel>(D::IDC_ANGLE_UNIT)->text(), QString::fromUtf8("°"));
                orvena::test::Type(form, D::IDC_DIAMETER, c.typedDiameter);
                orvena::test::Type(form, D::IDC_ANGLE, c.typedAngle);
                orvena::test::Click(form, c.button);
            },
            &seen);
        ThroughForm();
        Button(Tool::IdSetCrownExtensions)->click();
        // Without this a form that never opened would leave the handler's checks unrun and
        // unnoticed.
        EXPECT_TRUE(seen);
        EXPECT_FLOAT_EQ(app->m_fCrownExtensionDiameter, c.diameter);
        EXPECT_FLOAT_EQ(app->m_fCrownExtensionAngle, c.angle);
    }
}

}   // namespace
