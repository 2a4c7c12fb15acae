// "Matching der Rotationsscans" through the program's own window: the mode
// preset shows as the checked radio button, a click on another hands that
// mode back on OK, and Cancel hands none.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

#include <functional>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "app/CORVAQtApp.h"
#include "dialogs/CRivIRORotMatchingForm.h"
#include "document/CORVADispatcher.h"
#include "platform_qt/DialogRegistry.h"
#include "scanners/velkor/CRivIRORotMatchingDlg.h"
#include "scanners/velkor/VelkorMatchingCommands.h"

namespace {

using D = CRivIRORotMatchingDlg;
using orvena::dialogs::CRivIRORotMatchingForm;

// Acts on the dialog's window once the model has opened it (modal loop).
void WhenFormOpen(const std::function<void(CRivIRORotMatchingForm*)>& act)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        if (auto* form = qobject_cast<CRivIRORotMatchingForm*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(form);
        }
    });
    timer->start();
}

void Click(CRivIRORotMatchingForm* form, int id) { form->Control<QAbstractButton>(id)->click(); }

TEST(VelkorRotMatchingDialog, PresetModeChoiceAndTheTwoAnswers)
{
    orvena::test::ResetSettings();
    auto running = orvena::test::StartApp();
    ASSERT_TRUE(running->started);
    // The start-up binds the command that opens the dialog.
    EXPECT_TRUE(CORVADispatcher::IsRegistered(orvena::scanners::cmd::VelkorRotaryMatching));
    CORVAQtApp& app = *running->app;
    auto& ui = running->ui;
    const auto throughWindow = [&app](orvena::platform::DialogModel& m) {
        return orvena::ui::RunModelDialog(m, app.GetMainFrame());
    };

    CRivIRORotMatchingDlg dlg;
    EXPECT_EQ(dlg.mode, -1);
    dlg.mode = 2;
    bool opened = false;
    WhenFormOpen([&](CRivIRORotMatchingForm* form) {
        opened = true;
        EXPECT_EQ(form->windowTitle(), "Matching der Rotationsscans");
        for (int k = 0; k < D::ModeCount; ++k) {
            EXPECT_EQ(form->GetItemText(D::IDC_MODE_FIRST + k), D::ModeLabels[k]) << k;
            EXPECT_EQ(form->GetCheck(D::IDC_MODE_FIRST + k), k == 2 ? 1 : 0) << k;
        }
        Click(form, D::IDC_MODE_FIRST + 3);
        EXPECT_EQ(form->GetCheck(D::IDC_MODE_FIRST + 2), 0);
        Click(form, orvena::ui::IDOK);
    });
    ui.ExpectDialog(D::IDD, throughWindow);
    ASSERT_TRUE(dlg.DoModal());
    EXPECT_TRUE(opened);
    EXPECT_TRUE(ui.Done());
    EXPECT_EQ(dlg.mode, 3);

    opened = false;
    WhenFormOpen([&](CRivIRORotMatchingForm* form) {
        opened = true;
        EXPECT_EQ(form->GetCheck(D::IDC_MODE_FIRST + 3), 1);
        Click(form, D::IDC_MODE_FIRST);
        Click(form, orvena::ui::IDCANCEL);
    });
    ui.ExpectDialog(D::IDD, throughWindow);
    EXPECT_FALSE(dlg.DoModal());
    EXPECT_TRUE(opened);
    EXPECT_EQ(dlg.mode, 3);
}

}   // namespace
