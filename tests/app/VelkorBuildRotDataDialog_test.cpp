// "Build Rotationscan Data" (template 343) in the running program, its
// controls reached by control id: the texts, the preset camera movement, the
// drifts drawn from the range when it opens, the answers taken on OK and
// left on Cancel. And the raster dialog "Messung..." (334) of the single
// scan import, shown by the generic model window.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "app/CORVAQtApp.h"
#include "dialogs/CRivIROBuildRotDataForm.h"
#include "platform_qt/DialogBase.h"
#include "platform_qt/DialogRegistry.h"
#include "scanners/velkor/CRivIROBuildRotDataDlg.h"
#include "scanners/velkor/CRivIROScanning.h"

namespace {

using orvena::dialogs::CRivIROBuildRotDataForm;
using orvena::platform::DialogModel;
using orvena::ui::DialogBase;
using orvena::ui::IDCANCEL;
using orvena::ui::IDOK;
using D = CRivIROBuildRotDataDlg;

// A new program is started for every test, so no dialog, timer or setting carries over from the
// one before.
struct VelkorBuildRotDataDialog : ::testing::Test {
    // A fatal failure here makes gtest skip the test body, so the tests can use running without
    // checking it.
    void SetUp() override
    {
        orvena::test::ResetSettings();
        running = orvena::test::StartApp();
        ASSERT_TRUE(running->started);
    }

    // Runs the dialog through the program's window with `act` on the form.
    template <class Dialog, class Form = CRivIROBuildRotDataForm, class Act>
    bool Run(Dialog& dialog, Act act)
    {
        // DoModal blocks until the dialog closes, so the form has to be played from inside its
        // event loop. A timer looks for it every 10 ms, and this flag tells whether it was found.
        bool seen = false;
        auto* timer = new QTimer(qApp);
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, act, &seen] {
            // A modal widget of another type, or none yet, gives null, and the timer tries again
            // at the next tick. It is stopped before act runs, so act is not started a second time
            // while it handles events.
            if (auto* form = qobject_cast<Form*>(QApplication::activeModalWidget())) {
                timer->stop();
                timer->deleteLater();
                seen = true;
                act(form);
            }
        });
        timer->start();
        // Instead of a scripted answer, the expected dialog gets the program's real window, and
        // what that window returns becomes the result of DoModal.
        running->ui.ExpectDialog(Dialog::IDD, [this](DialogModel& m) {
            return orvena::ui::RunModelDialog(m, running->app->GetMainFrame());
        });
        const bool ok = dialog.DoModal();
        // Without this check a form that did not appear would leave all the expectations inside
        // act unrun and the test green.
        EXPECT_TRUE(seen);
        EXPECT_TRUE(running->ui.Done());
        return ok;
    }
    // A missing field reads as "(none)", so the comparison fails with a clear text instead of
    // following a null pointer.
    static std::string Text(const DialogBase* form, int id)
    {
        const auto* edit = form->Control<QLineEdit>(id);
        return edit ? edit->text().toStdString() : "(none)";
    }
    // The ASSERT leaves this helper, not the test: after a missing field the caller carries on
    // with its next step.
    static void Type(DialogBase* form, int id, const char* text)
    {
        auto* edit = form->Control<QLineEdit>(id);
        ASSERT_NE(edit, nullptr) << id;
        edit->setText(text);
    }
    static void Click(DialogBase* form, int id)
    {
        auto* button = form->Control<QAbstractButton>(id);
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }

    std::unique_ptr<orvena::test::RunningApp> running;
};

TEST_F(VelkorBuildRotDataDialog, RangeZeroShowsZeroDriftsAndOkTakesWhatIsTyped)
{
    CRivIROBuildRotDataDlg dialog;
    dialog.cameraMovement = 5.0f;
    dialog.zDrift[3] = 77;   // replaced by the draw when the window opens
    const bool ok = Run(dialog, [](CRivIROBuildRotDataForm* form) {
        EXPECT_EQ(form->windowTitle(), "Build Rotationscan Data");
        EXPECT_EQ(Text(form, D::IDC_CAMERA_MOVEMENT), "5");
        for (const int id : D::IDC_Z_DRIFT)
            EXPECT_EQ(Text(form, id), "0") << id;
        // The labels are collected by their text and not by id, so their order in the form does
        // not matter.
        QStringList labels;
        for (const QLabel* label : form->findChildren<QLabel*>())
            labels << label->text();
        // The last text is the micro sign as its two UTF-8 bytes followed by "m", which is why the
        // texts are decoded with fromUtf8.
        for (const char* text : {"Camera Movement:", "Z-Drift for Scan 1:", "Z-Drift for Scan 8:", "mm", "\xC2\xB5m"})
            EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
        orvena::test::ShootScreen("VelkorBuildRotData", nullptr);
        Type(form, D::IDC_CAMERA_MOVEMENT, "2.5");
        // The ids of the drift fields run on from scan 1: 1349 is the third and 1354 the eighth,
        // which puts -30 at index 2 and 12 at index 7 of zDrift.
        Type(form, 1349, "-30");
        Type(form, 1354, "12");
        Click(form, IDOK);
    });
    ASSERT_TRUE(ok);
    EXPECT_FLOAT_EQ(dialog.cameraMovement, 2.5f);
    const int expected[8] = {0, 0, -30, 0, 0, 0, 0, 12};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(dialog.zDrift[k], expected[k]) << k;
}

TEST_F(VelkorBuildRotDataDialog, RangeTenFillsDriftsFromMinusFourToFiveAndCancelLeavesTheMembers)
{
    CRivIROBuildRotDataDlg dialog;
    dialog.cameraMovement = 1.0f;
    // A range of 10 stands for ten whole numbers around zero, -4 to 5. The draw is random, so the
    // test checks the limits and not the values.
    dialog.randomRange = 10;
    const bool ok = Run(dialog, [](CRivIROBuildRotDataForm* form) {
        for (const int id : D::IDC_Z_DRIFT) {
            const int v = std::stoi(Text(form, id));
            EXPECT_GE(v, -4) << id;
            EXPECT_LE(v, 5) << id;
        }
        // Typed to differ from the 1 set above: if Cancel took over the fields, the member would
        // show 9.
        Type(form, D::IDC_CAMERA_MOVEMENT, "9");
        Click(form, IDCANCEL);
    });
    EXPECT_FALSE(ok);
    EXPECT_FLOAT_EQ(dialog.cameraMovement, 1.0f);
    // The drawn drifts stood in the fields while the form was open, but they reach the members
    // through OK and not by opening the dialog.
    for (const int v : dialog.zDrift)
        EXPECT_EQ(v, 0);
}

// This dialog has no form class of its own, so Run looks for the common base DialogBase. That
// would match other dialogs too, so the title is checked first.
TEST_F(VelkorBuildRotDataDialog, RasterDialogOfTheSingleImport)
{
    CRivIROScanningDlg dialog;
    const bool ok = Run<CRivIROScanningDlg, DialogBase>(dialog, [](DialogBase* form) {
        EXPECT_EQ(form->windowTitle(), "Messung...");
        EXPECT_EQ(Text(form, CRivIROScanningDlg::IDC_X_RASTER), "0");
        EXPECT_EQ(Text(form, CRivIROScanningDlg::IDC_Y_RASTER), "0");
        Type(form, CRivIROScanningDlg::IDC_X_RASTER, "3");
        Type(form, CRivIROScanningDlg::IDC_Y_RASTER, "2");
        Click(form, IDOK);
    });
    ASSERT_TRUE(ok);
    EXPECT_EQ(dialog.xRaster, 3);
    EXPECT_EQ(dialog.yRaster, 2);
}

}   // namespace
