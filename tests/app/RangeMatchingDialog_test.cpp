// "Match Scans" through the program's own window: it opens collapsed at the
// top right with only the factor editable, "More >>" shows the advanced
// fields and "<< Less" hides them again, values out of range keep it open on
// their field, and OK hands the four values back while Cancel hands none.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <functional>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "app/CORVAQtApp.h"
#include "dialogs/CQRXMatchingForm.h"
#include "document/CORVADispatcher.h"
#include "platform_qt/DialogRegistry.h"
#include "scanners/range/CQRXMatchingDlg.h"
#include "scanners/range/RangeMatchingCommands.h"

namespace {

using D = CQRXMatchingDlg;
using orvena::dialogs::CQRXMatchingForm;

// Acts on the dialog's window once the model has opened it (modal loop).
void WhenFormOpen(const std::function<void(CQRXMatchingForm*)>& act)
{
    // DoModal blocks its caller until the window closes, so the acting code has to be armed
    // beforehand. The timer keeps firing inside the dialog's own event loop and looks for the form
    // every 10 ms; callers therefore call this first and DoModal afterwards.
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        // The cast gives null while no modal window is up or another kind is active, and the
        // polling then simply goes on.
        if (auto* form = qobject_cast<CQRXMatchingForm*>(QApplication::activeModalWidget())) {
            // Stopped before act runs, because act can process events itself and a second timeout
            // would run it twice. The deletion is deferred since this code runs from the timer's
            // own signal, and the captured act has to outlive the call.
            timer->stop();
            timer->deleteLater();
            act(form);
        }
    });
    timer->start();
}

void SetText(CQRXMatchingForm* form, int id, const char* text) { form->Control<QLineEdit>(id)->setText(text); }
void Click(CQRXMatchingForm* form, int id) { form->Control<QAbstractButton>(id)->click(); }

// Not the opposite of AdvancedHidden: with some controls shown and others hidden, both return
// false. A test for either state therefore also catches a half-switched form. Visibility counts as
// true only while the form itself is on screen.
bool AdvancedShown(CQRXMatchingForm* form)
{
    bool all = true;
    for (int id : D::AdvancedControls)
        all = all && form->FindControl(id)->isEnabled() && form->FindControl(id)->isVisible();
    return all;
}

bool AdvancedHidden(CQRXMatchingForm* form)
{
    bool none = true;
    for (int id : D::AdvancedControls)
        none = none && !form->FindControl(id)->isEnabled() && !form->FindControl(id)->isVisible();
    return none;
}

TEST(RangeMatchingDialog, CollapsedFormRangesAndTheTwoAnswers)
{
    orvena::test::ResetSettings();
    auto running = orvena::test::StartApp();
    ASSERT_TRUE(running->started);
    // The start-up binds the command that opens the dialog.
    EXPECT_TRUE(CORVADispatcher::IsRegistered(orvena::scanners::cmd::MatchRangeScans));
    CORVAQtApp& app = *running->app;
    auto& ui = running->ui;
    // Passes the model to the real window code instead of a scripted answer, so the clicks below
    // go through the same path as a user's.
    const auto throughWindow = [&app](orvena::platform::DialogModel& m) {
        return orvena::ui::RunModelDialog(m, app.GetMainFrame());
    };

    CQRXMatchingDlg dlg;
    dlg.m_fSearchRadius = 5.0f;
    dlg.m_nSampleSize = 300;
    dlg.m_nOverlap = 5;
    dlg.m_nPrecision = 6;
    bool opened = false;
    WhenFormOpen([&](CQRXMatchingForm* form) {
        opened = true;
        EXPECT_EQ(form->windowTitle(), "Match Scans");
        EXPECT_FALSE(form->IsExpanded());
        EXPECT_EQ(form->GetItemText(D::IDC_MORE), "More >>");
        EXPECT_TRUE(AdvancedHidden(form));
        EXPECT_TRUE(form->FindControl(D::IDC_SEARCH_RADIUS)->isEnabled());
        EXPECT_LT(form->CollapsedHeight(), form->FullHeight());
        // Taken while collapsed, to prove below that expanding changes the height alone.
        const int width = form->width();
        EXPECT_EQ(form->GetItemText(D::IDC_SEARCH_RADIUS), "5");
        EXPECT_EQ(form->GetItemText(D::IDC_SAMPLE_SIZE), "300");

        Click(form, D::IDC_MORE);
        EXPECT_TRUE(form->IsExpanded());
        EXPECT_EQ(form->GetItemText(D::IDC_MORE), "<< Less");
        EXPECT_TRUE(AdvancedShown(form));
        EXPECT_GE(form->height(), form->FullHeight());
        EXPECT_EQ(form->width(), width);
        // A full round trip, closed and then opened again. The form stays expanded for the rows
        // below, since a hidden or disabled field could not take the focus they check.
        Click(form, D::IDC_MORE);
        EXPECT_FALSE(form->IsExpanded());
        EXPECT_TRUE(AdvancedHidden(form));
        Click(form, D::IDC_MORE);

        struct Row {
            int id;
            const char* text;
            double minimum, maximum;
        };
        // Each text lies just beyond one bound of its field, for instance 100.5 against 0 to 100,
        // or -1 against 0 to 1000000.
        const Row refused[] = {{D::IDC_SEARCH_RADIUS, "100.5", 0, 100},
                               {D::IDC_SAMPLE_SIZE, "1000001", 0, 1000000},
                               {D::IDC_OVERLAP, "-1", 0, 1000000},
                               {D::IDC_PRECISION, "10001", 0, 10000}};
        for (const Row& row : refused) {
            SetText(form, row.id, row.text);
            // The expected message has to be set before the click, because click() runs the
            // handler of OK before it returns.
            ui.ExpectMessage(orvena::ui::RangeText(row.minimum, row.maximum));
            Click(form, orvena::ui::IDOK);
            EXPECT_TRUE(ui.Done()) << row.id;
            EXPECT_TRUE(form->isVisible());
            EXPECT_EQ(form->focusWidget(), form->FindControl(row.id));
            // 100 lies within all four ranges, so the next row's refusal can come only from its
            // own field.
            SetText(form, row.id, "100");
        }
        SetText(form, D::IDC_SEARCH_RADIUS, "2.5");
        // The largest sample size and, on the next line, the smallest overlap: both bounds belong
        // to the accepted range.
        SetText(form, D::IDC_SAMPLE_SIZE, "1000000");
        SetText(form, D::IDC_OVERLAP, "0");
        SetText(form, D::IDC_PRECISION, "3");
        Click(form, orvena::ui::IDOK);
    });
    // Scripted before DoModal, which asks for the dialog by this template id.
    ui.ExpectDialog(D::IDD, throughWindow);
    ASSERT_TRUE(dlg.DoModal());
    // Without this flag a form that never opened would skip the checks in the callback unnoticed.
    EXPECT_TRUE(opened);
    EXPECT_TRUE(ui.Done());
    EXPECT_FLOAT_EQ(dlg.m_fSearchRadius, 2.5f);
    EXPECT_EQ(dlg.m_nSampleSize, 1000000);
    EXPECT_EQ(dlg.m_nOverlap, 0);
    EXPECT_EQ(dlg.m_nPrecision, 3);

    opened = false;
    WhenFormOpen([&](CQRXMatchingForm* form) {
        opened = true;
        SetText(form, D::IDC_SEARCH_RADIUS, "7");
        Click(form, orvena::ui::IDCANCEL);
    });
    ui.ExpectDialog(D::IDD, throughWindow);
    EXPECT_FALSE(dlg.DoModal());
    EXPECT_TRUE(opened);
    // The typed 7 is dropped and 2.5 from the earlier OK remains.
    EXPECT_FLOAT_EQ(dlg.m_fSearchRadius, 2.5f);
}

}   // namespace
