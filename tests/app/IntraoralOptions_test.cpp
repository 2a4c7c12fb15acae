// The intraoral "Options" through the application's handler of 33281 and
// the dialog's window: zeros on the first opening, a text that is no number
// refused on its field, "Defaults" that leaves the folder, OK and Cancel.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <functional>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "app/CORVAQtApp.h"
#include "dialogs/CIOOptionsForm.h"
#include "platform_qt/DialogRegistry.h"
#include "resources/CommandIds.h"
#include "scanners/intraoral/CIOOptionsDlg.h"

namespace {

using D = CIOOptionsDlg;
using orvena::dialogs::CIOOptionsForm;

// Acts on the dialog's window once the command has opened it (modal loop).
void WhenFormOpen(const std::function<void(CIOOptionsForm*)>& act)
{
    // The command blocks inside the dialog's modal loop, so the test cannot touch the window after
    // the call. This timer ticks within that loop instead, and so has to be started before the
    // command runs.
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        if (auto* form = qobject_cast<CIOOptionsForm*>(QApplication::activeModalWidget())) {
            // Stopped before acting: a click in act may run an event loop of its own, and another
            // tick there would call act a second time. deleteLater is used because the timer is
            // still emitting its signal here.
            timer->stop();
            timer->deleteLater();
            act(form);
        }
    });
    timer->start();
}

void SetText(CIOOptionsForm* form, int id, const char* text) { form->Control<QLineEdit>(id)->setText(text); }
void Click(CIOOptionsForm* form, int id) { form->Control<QAbstractButton>(id)->click(); }

TEST(IntraoralOptions, TheHandlerOf33281EditsTheRecordThroughTheWindow)
{
    // Comes before the start so that the first opening finds an empty record, which the zeros
    // checked below rely on.
    orvena::test::ResetSettings();
    auto running = orvena::test::StartApp();
    ASSERT_TRUE(running->started);
    CORVAQtApp& app = *running->app;
    auto& ui = running->ui;
    // The scripted service hands the model to the program's own window.
    const auto throughWindow = [&app](orvena::platform::DialogModel& m) {
        return orvena::ui::RunModelDialog(m, app.GetMainFrame());
    };

    // The checks in the callback are skipped silently if no window appears; this flag turns that
    // into a failure.
    bool opened = false;
    WhenFormOpen([&](CIOOptionsForm* form) {
        opened = true;
        EXPECT_EQ(form->windowTitle(), "Options");
        EXPECT_EQ(form->GetItemText(D::IDC_MAX_SIDE_LENGTH), "0");
        EXPECT_EQ(form->GetItemText(D::IDC_ITERATIONS), "0");
        EXPECT_EQ(form->GetItemText(D::IDC_SEARCH_RADIUS), "0");
        EXPECT_EQ(form->GetItemText(D::IDC_DIRECTORY), "");
        EXPECT_EQ(form->GetCheck(D::IDC_INVERT_NORMALS), 0);

        // Typed before the refused OK, so that the later check can tell that "Defaults" keeps a
        // folder already entered.
        SetText(form, D::IDC_DIRECTORY, "/scans");
        SetText(form, D::IDC_SEARCH_RADIUS, "wide");
        // Has to be announced before the click, since the message comes up while click() is still
        // running.
        ui.ExpectMessage("Please enter only numeric values!");
        Click(form, orvena::ui::IDOK);
        EXPECT_TRUE(ui.Done());
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->focusWidget(), form->FindControl(D::IDC_SEARCH_RADIUS));

        // Set to 1 first, so that the 0 after "Defaults" is a real change and not the initial
        // state.
        form->SetCheck(D::IDC_INVERT_NORMALS, 1);
        Click(form, D::IDC_DEFAULTS);
        EXPECT_EQ(form->GetItemText(D::IDC_MAX_SIDE_LENGTH), "0.4");
        EXPECT_EQ(form->GetItemText(D::IDC_ITERATIONS), "5");
        EXPECT_EQ(form->GetItemText(D::IDC_SEARCH_RADIUS), "15");
        EXPECT_EQ(form->GetCheck(D::IDC_INVERT_NORMALS), 0);
        EXPECT_EQ(form->GetItemText(D::IDC_DIRECTORY), "/scans");
        // This OK goes through because "Defaults" has replaced "wide" with 15.
        Click(form, orvena::ui::IDOK);
    });
    ui.ExpectDialog(D::IDD, throughWindow);
    ASSERT_TRUE(app.GetMainFrame()->ExecuteCommand(orvena::cmd::ID_INTRAORAL_OPTIONS));
    EXPECT_TRUE(opened);
    EXPECT_TRUE(ui.Done());
    const CORVASettings::IntraOralSettings& r = app.m_Settings.m_IntraOral;
    EXPECT_FLOAT_EQ(r.m_fMeshMaxSideLen, 0.4f);
    EXPECT_EQ(r.m_nSmoothIter, 5);
    EXPECT_FLOAT_EQ(r.m_fRegSeachRadFac, 15.0f);
    EXPECT_EQ(r.m_strDataPath, "/scans");
    EXPECT_EQ(r.m_nInvNrv, 0);

    // "Defaults" and Cancel: the record stays.
    app.m_Settings.m_IntraOral.m_fMeshMaxSideLen = 0.9f;
    // Both values differ from the defaults: had Cancel let them through, 0.9 would read 0.4 and 1
    // would read 0.
    app.m_Settings.m_IntraOral.m_nInvNrv = 1;
    opened = false;
    WhenFormOpen([&](CIOOptionsForm* form) {
        opened = true;
        EXPECT_EQ(form->GetItemText(D::IDC_MAX_SIDE_LENGTH), "0.9");
        EXPECT_EQ(form->GetCheck(D::IDC_INVERT_NORMALS), 1);
        Click(form, D::IDC_DEFAULTS);
        Click(form, orvena::ui::IDCANCEL);
    });
    ui.ExpectDialog(D::IDD, throughWindow);
    ASSERT_TRUE(app.GetMainFrame()->ExecuteCommand(orvena::cmd::ID_INTRAORAL_OPTIONS));
    EXPECT_TRUE(opened);
    EXPECT_FLOAT_EQ(app.m_Settings.m_IntraOral.m_fMeshMaxSideLen, 0.9f);
    EXPECT_EQ(app.m_Settings.m_IntraOral.m_nInvNrv, 1);
    // Still the folder stored by the first pass's OK.
    EXPECT_EQ(app.m_Settings.m_IntraOral.m_strDataPath, "/scans");
}

}   // namespace
