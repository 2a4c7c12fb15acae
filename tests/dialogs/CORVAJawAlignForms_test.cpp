// The forms of "Filter Scans" (template 426) and "Align Part" (template 427)
// run through the Qt user interface with the models of the jaw-alignment
// tools, their controls reached by control id.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

#include <string>
#include <vector>

#include "DialogsTestSupport.h"
#include "core/NumericLocale.h"
#include "dialogs/CORVAJawAlignFilterForm.h"
#include "dialogs/CORVAJawAlignPartRegiForm.h"
#include "platform/Services.h"
#include "platform_qt/DialogBase.h"
#include "platform_qt/QtUi.h"
#include "scanners/intraoral/CORVAJawAlignDialogs.h"

namespace {

using orvena::dialogs::CORVAJawAlignFilterForm;
using orvena::dialogs::CORVAJawAlignPartRegiForm;
using orvena::ui::ControlName;

// Qt controls carry no numeric id, so the lookup goes through the object name that ControlName
// makes from the id. findChild searches nested children too and gives null when the name is absent
// or belongs to a widget that is not a W, so a wrong type looks the same as a missing control.
template <class W>
W* Find(QWidget* dialog, int id)
{
    return dialog->findChild<W*>(ControlName(id));
}

// gtest builds a fresh fixture per test. The members are built in the order written, before the
// constructor body: services holds the address of ui, so ui has to stand above it, which also lets
// it outlive services on the way down.
struct JawAlignFormTest : ::testing::Test {
    JawAlignFormTest()
    {
        orvena::dialogs::RegisterJawAlignFilterForm();
        orvena::dialogs::RegisterJawAlignPartRegiForm();
    }
    orvena::platform::QtUi ui;
    orvena::platform::ScopedServices services{orvena::platform::Services{&ui}};
    // Pins the number format, so that "4.5" typed with a point reads as 4.5 whatever the machine's
    // locale is.
    NumericLocale::Scope english{NumericLocale::English};
};

// The presets and labels in their order top to bottom; a text that is no
// number keeps the form open with a message; the typed values come back.
TEST_F(JawAlignFormTest, FilterScansShowsThePresetsRefusesTextAndReturnsTheValues)
{
    using D = CORVAJawAlignFilterDlg;
    D dlg;
    // m_nKeepOldData is left alone here; the unchecked box expected below therefore rests on the
    // model's own default.
    dlg.m_nSmoothingMask = 3;
    dlg.m_fMeshingFactor = 6.0f;
    dlg.m_nMinSizeSplit = 1000;
    dlg.m_nSkip = 2;
    std::vector<std::string> messages;
    bool seen = false, stayedOpen = false;
    // The callback is set up before DoModal because that call comes back only after the form has
    // closed. The flag seen is checked afterwards, since expectations inside a callback that did
    // not run would pass unnoticed.
    orvena::test::WhenFormOpens<CORVAJawAlignFilterForm>(
        [&](CORVAJawAlignFilterForm* d) {
            EXPECT_EQ(d->windowTitle(), "Filter Scans");
            EXPECT_EQ(Find<QLineEdit>(d, D::IDC_SMOOTHING_MASK)->text(), "3");
            // A whole float shows without decimals: 6.0f gives "6", not "6.0".
            EXPECT_EQ(Find<QLineEdit>(d, D::IDC_MESHING_FACTOR)->text(), "6");
            EXPECT_EQ(Find<QLineEdit>(d, D::IDC_MIN_SIZE_SPLIT)->text(), "1000");
            EXPECT_EQ(Find<QLineEdit>(d, D::IDC_SKIP)->text(), "2");
            auto* keep = Find<QCheckBox>(d, D::IDC_KEEP_OLD_DATA);
            // An ASSERT inside the lambda leaves the lambda, not the test, which is why results
            // are also carried out in the captured variables.
            ASSERT_NE(keep, nullptr);
            EXPECT_FALSE(keep->isChecked());
            EXPECT_EQ(keep->text(), "Keep Old Data");
            QStringList labels;
            // The labels are matched by their text, not by control id, so their texts are gathered
            // first.
            for (const QLabel* label : d->findChildren<QLabel*>())
                labels << label->text();
            for (const char* text :
                 {"Smoothing Mask:", "Pixel", "Skip:", "Meshing Factor:", "Min Size Split:", "Triangles"})
                EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
            // Starting at -1 lets a first control at y = 0 pass. The comparison is strict, so two
            // controls on one row would fail as well as two in the wrong order.
            int previous = -1;
            for (int id : {D::IDC_SMOOTHING_MASK, D::IDC_SKIP, D::IDC_MESHING_FACTOR, D::IDC_MIN_SIZE_SPLIT,
                           D::IDC_KEEP_OLD_DATA}) {
                // mapTo gives the position relative to the form, which keeps the values comparable
                // even if a control sits in a nested container.
                const int y = d->FindControl(id)->mapTo(d, QPoint(0, 0)).y();
                EXPECT_GT(y, previous) << id;
                previous = y;
            }

            bool boxSeen = false;
            // Set up before the OK click, because the box opens within that click and holds it
            // until it is answered. When click() returns, boxSeen is already decided.
            orvena::test::WhenFormOpens<QMessageBox>(
                [&](QMessageBox* box) {
                    messages.push_back(box->text().toStdString());
                    box->button(QMessageBox::Ok)->click();
                },
                &boxSeen);
            Find<QLineEdit>(d, D::IDC_MESHING_FACTOR)->setText("fine");
            Find<QAbstractButton>(d, orvena::ui::IDOK)->click();
            EXPECT_TRUE(boxSeen);
            // Has to be read between the two OK clicks: the second one closes the form.
            stayedOpen = d->isVisible();
            // 4.5 has an exact float value, so the plain EXPECT_EQ against 4.5f further down needs
            // no tolerance.
            Find<QLineEdit>(d, D::IDC_MESHING_FACTOR)->setText("4.5");
            Find<QLineEdit>(d, D::IDC_SMOOTHING_MASK)->setText("2");
            Find<QLineEdit>(d, D::IDC_SKIP)->setText("1");
            Find<QLineEdit>(d, D::IDC_MIN_SIZE_SPLIT)->setText("250");
            keep->setChecked(true);
            Find<QAbstractButton>(d, orvena::ui::IDOK)->click();
        },
        &seen);
    ASSERT_TRUE(dlg.DoModal());
    EXPECT_TRUE(seen);
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(dlg.m_nSmoothingMask, 2);
    EXPECT_EQ(dlg.m_nSkip, 1);
    EXPECT_EQ(dlg.m_fMeshingFactor, 4.5f);
    EXPECT_EQ(dlg.m_nMinSizeSplit, 250);
    EXPECT_EQ(dlg.m_nKeepOldData, 1);

    // Cancel: the members stay.
    bool cancelled = false;
    // The same model is opened again and now holds the accepted values. Typing 9 over a skip of 1
    // and cancelling must leave the 1.
    orvena::test::WhenFormOpens<CORVAJawAlignFilterForm>(
        [](CORVAJawAlignFilterForm* d) {
            Find<QLineEdit>(d, CORVAJawAlignFilterDlg::IDC_SKIP)->setText("9");
            Find<QAbstractButton>(d, orvena::ui::IDCANCEL)->click();
        },
        &cancelled);
    EXPECT_FALSE(dlg.DoModal());
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(dlg.m_nSkip, 1);
}

// Both registration checks as preset, "Keep old data" off; the form opens
// with its right edge on the main window's and its top on the view's.
TEST_F(JawAlignFormTest, AlignPartShowsItsChecksAndDocksAtTheViewTop)
{
    using D = CORVAJawAlignPartRegiDlg;
    // The view sits at (10, 40) inside the main window, so its top differs from the main window's
    // top and the docking check can tell the two apart.
    QWidget main;
    main.setGeometry(100, 80, 900, 700);
    QWidget view(&main);
    view.setGeometry(10, 40, 600, 500);
    main.show();
    // The frame geometry and global positions compared below are meaningful only once the window
    // is really on screen.
    ASSERT_TRUE(orvena::test::WaitExposed(&main));
    // Both settings are static and refer to widgets on this test's stack, so they have to be
    // withdrawn before the test returns.
    orvena::ui::DialogBase::SetMainWindow(&main);
    orvena::ui::DialogBase::SetActiveViewLookup([&] { return &view; });

    D dlg;
    dlg.m_nPreRegistration = 1;
    dlg.m_nBestFitRegistration = 1;
    bool seen = false;
    orvena::test::WhenFormOpens<CORVAJawAlignPartRegiForm>(
        [&](CORVAJawAlignPartRegiForm* d) {
            EXPECT_EQ(d->windowTitle(), "Align Part");
            EXPECT_TRUE(Find<QCheckBox>(d, D::IDC_PRE_REGISTRATION)->isChecked());
            EXPECT_TRUE(Find<QCheckBox>(d, D::IDC_BEST_FIT_REGISTRATION)->isChecked());
            auto* keep = Find<QCheckBox>(d, D::IDC_KEEP_OLD_DATA);
            EXPECT_FALSE(keep->isChecked());
            EXPECT_EQ(keep->text(), "Keep old data");
            QStringList labels;
            for (const QLabel* label : d->findChildren<QLabel*>())
                labels << label->text();
            EXPECT_TRUE(labels.contains("Pre-Registration:"));
            EXPECT_TRUE(labels.contains("Best-Fit-Registration:"));
            // QRect::right() is left + width - 1. It stands on both sides, so the one pixel
            // cancels out and equal values mean flush edges.
            EXPECT_EQ(d->frameGeometry().right(), main.frameGeometry().right());
            EXPECT_EQ(d->frameGeometry().top(), view.mapToGlobal(QPoint(0, 0)).y());
            // Just one of the two registration boxes is cleared, so mixed-up fields would show:
            // the results must be 0 and 1.
            Find<QCheckBox>(d, D::IDC_PRE_REGISTRATION)->setChecked(false);
            keep->setChecked(true);
            Find<QAbstractButton>(d, orvena::ui::IDOK)->click();
        },
        &seen);
    // The result is kept and asserted after the two resets below. An ASSERT placed here would
    // return early on failure and leave DialogBase pointing at destroyed widgets.
    const bool accepted = dlg.DoModal();
    orvena::ui::DialogBase::SetActiveViewLookup(nullptr);
    orvena::ui::DialogBase::SetMainWindow(nullptr);
    ASSERT_TRUE(accepted);
    EXPECT_TRUE(seen);
    EXPECT_EQ(dlg.m_nPreRegistration, 0);
    EXPECT_EQ(dlg.m_nBestFitRegistration, 1);
    EXPECT_EQ(dlg.m_nKeepOldData, 1);
}

}   // namespace
