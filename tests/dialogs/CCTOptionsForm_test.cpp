// "CT-Options" through the Qt user interface with its model, controls
// reached by id.

#include "dialogs/CCTOptionsForm.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>

#include <string>

#include "DialogsTestSupport.h"
#include "core/NumericLocale.h"
#include "platform/CCTOptionsDlg.h"
#include "platform/Services.h"
#include "platform_qt/DialogBase.h"
#include "platform_qt/QtUi.h"

namespace {

using orvena::ui::ControlName;

// The lookup needs both the object name made from the id and the type W to match, and gives null
// otherwise.
template <class W>
W* Find(QWidget* dialog, int id)
{
    return dialog->findChild<W*>(ControlName(id));
}

// The services keep the address of ui, so ui must stay declared above them. The English scope
// makes "37.5" and "1.25" read and print with a point.
struct CTOptionsFormTest : ::testing::Test {
    CTOptionsFormTest() { orvena::dialogs::RegisterCTOptionsForm(); }
    orvena::platform::QtUi ui;
    orvena::platform::ScopedServices services{orvena::platform::Services{&ui}};
    NumericLocale::Scope english{NumericLocale::English};
};

TEST_F(CTOptionsFormTest, ShowsThePresetsRefusesANeighbourhoodAbove100AndReturnsTheAnswers)
{
    using D = CCTOptionsDlg;
    D dlg;
    // Both 37.5 and 1.25 are exact in binary, so their texts show no rounding digits.
    dlg.m_fThreshold = 37.5f;
    dlg.m_nNeighborhood = 2;
    dlg.m_fCalibrationFactor = 1.25f;
    bool seen = false, boxSeen = false;
    bool openAfterRefusal = false;
    using Form = orvena::dialogs::CCTOptionsForm;
    orvena::test::WhenFormOpens<Form>(
        [&](Form* d) {
            EXPECT_EQ(d->windowTitle(), "CT-Options");
            ASSERT_NE(d->findChild<QGroupBox*>(), nullptr);
            EXPECT_EQ(d->findChild<QGroupBox*>()->title(), "Subvoxeling");
            EXPECT_EQ(Find<QLineEdit>(d, D::IDC_THRESHOLD)->text(), "37.5");
            EXPECT_EQ(Find<QLineEdit>(d, D::IDC_NEIGHBORHOOD)->text(), "2");
            EXPECT_EQ(Find<QLineEdit>(d, D::IDC_CALIBRATION)->text(), "1.25");
            // The refusal opens a modal box inside the click on OK, which would wait forever
            // without a handler that was registered earlier.
            orvena::test::WhenFormOpens<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); },
                                                     &boxSeen);
            // 101 is the first whole number above the limit of 100, so it tests the boundary
            // itself.
            Find<QLineEdit>(d, D::IDC_NEIGHBORHOOD)->setText("101");
            Find<QAbstractButton>(d, orvena::ui::IDOK)->click();
            // Taken between the two clicks on OK, as the form is closed by the time DoModal
            // returns.
            openAfterRefusal = d->isVisible();
            // All three fields get new values after the refusal, which shows that a refused OK
            // does not keep the form from taking later answers.
            Find<QLineEdit>(d, D::IDC_THRESHOLD)->setText("60");
            Find<QLineEdit>(d, D::IDC_NEIGHBORHOOD)->setText("4");
            Find<QLineEdit>(d, D::IDC_CALIBRATION)->setText("0.9");
            Find<QAbstractButton>(d, orvena::ui::IDOK)->click();
        },
        &seen);
    ASSERT_TRUE(dlg.DoModal());
    EXPECT_TRUE(seen);
    EXPECT_TRUE(boxSeen);
    EXPECT_TRUE(openAfterRefusal);
    // Values such as 0.9 have no exact float form, hence the comparison with a small tolerance;
    // the neighborhood is an integer and must match exactly.
    EXPECT_FLOAT_EQ(dlg.m_fThreshold, 60.0f);
    EXPECT_EQ(dlg.m_nNeighborhood, 4);
    EXPECT_FLOAT_EQ(dlg.m_fCalibrationFactor, 0.9f);
}

}   // namespace
