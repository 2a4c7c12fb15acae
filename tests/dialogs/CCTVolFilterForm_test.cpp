// The "Filter Volume" form through the Qt user interface with its model,
// controls reached by id.

#include "dialogs/CCTVolFilterForm.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>

#include "DialogsTestSupport.h"
#include "core/NumericLocale.h"
#include "ct/filters/CCTVolFilterDlg.h"
#include "platform/Services.h"
#include "platform_qt/DialogBase.h"
#include "platform_qt/QtUi.h"

namespace {

using orvena::ui::ControlName;

// Finds an edit field by the object name made from its control id; the result is null if the form
// has no such field.
QLineEdit* Edit(QWidget* dialog, int id) { return dialog->findChild<QLineEdit*>(ControlName(id)); }

// Declares ui ahead of the services that point to it, and holds the English number format for as
// long as the test runs.
struct CTVolFilterFormTest : ::testing::Test {
    CTVolFilterFormTest() { orvena::dialogs::RegisterCTVolFilterForm(); }
    orvena::platform::QtUi ui;
    orvena::platform::ScopedServices services{orvena::platform::Services{&ui}};
    NumericLocale::Scope english{NumericLocale::English};
};

TEST_F(CTVolFilterFormTest, ShowsThePresetsAndReturnsTheAnswers)
{
    using D = CCTVolFilterDlg;
    D dlg;
    // The six bounds all differ, so two fields wired to each other's member would show up as a
    // wrong number.
    dlg.m_nXFrom = 215;
    dlg.m_nXTo = 341;
    dlg.m_nYFrom = 193;
    dlg.m_nYTo = 308;
    dlg.m_nZFrom = 150;
    dlg.m_nZTo = 299;
    dlg.m_fThreshold = 37.5f;
    dlg.m_nNeighbors = 4;
    dlg.m_fMinVolume = 1.0f;
    bool seen = false;
    using Form = orvena::dialogs::CCTVolFilterForm;
    // Registered ahead of DoModal, which blocks until the handler clicks OK in the open form.
    orvena::test::WhenFormOpens<Form>(
        [&](Form* d) {
            EXPECT_EQ(d->windowTitle(), "Filter Volume");
            EXPECT_EQ(Edit(d, D::IDC_X_TO)->text(), "341");
            EXPECT_EQ(Edit(d, D::IDC_Z_FROM)->text(), "150");
            EXPECT_EQ(Edit(d, D::IDC_THRESHOLD)->text(), "37.5");
            EXPECT_EQ(Edit(d, D::IDC_NEIGHBORS)->text(), "4");
            // Edits three of the nine fields, one of them to zero, which must be accepted as a
            // lower bound. The others make the trip through their texts untouched.
            Edit(d, D::IDC_Y_FROM)->setText("0");
            Edit(d, D::IDC_NEIGHBORS)->setText("2");
            Edit(d, D::IDC_MIN_VOLUME)->setText("0.25");
            d->findChild<QAbstractButton*>(ControlName(orvena::ui::IDOK))->click();
        },
        &seen);
    ASSERT_TRUE(dlg.DoModal());
    EXPECT_TRUE(seen);
    EXPECT_EQ(dlg.m_nYFrom, 0);
    // The upper bound was not edited and must keep its 308 although the lower bound beside it
    // changed from 193 to 0.
    EXPECT_EQ(dlg.m_nYTo, 308);
    EXPECT_EQ(dlg.m_nNeighbors, 2);
    EXPECT_FLOAT_EQ(dlg.m_fMinVolume, 0.25f);
    // An unedited fraction has to survive the way from number to text and back.
    EXPECT_FLOAT_EQ(dlg.m_fThreshold, 37.5f);
}

}   // namespace
