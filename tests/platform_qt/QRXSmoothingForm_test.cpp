// The Qt form of "Smooth Cloud" (template 356), driven through the Qt user
// interface by its control ids with the model of CQRXSmoothingDlg.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>

#include "QtTestSupport.h"
#include "platform/CQRXSmoothingDlg.h"
#include "platform/DialogModel.h"
#include "platform_qt/CQRXSmoothingForm.h"
#include "platform_qt/QtUi.h"

namespace {

using namespace orvena::platform;
using orvena::test::Is;
using orvena::test::ModalScript;
using orvena::ui::ControlName;
using orvena::ui::IDCANCEL;
using orvena::ui::IDOK;
using Dlg = CQRXSmoothingDlg;

// The type is part of the search: a control with the right id but another class gives null, which
// the first test asserts against before using the pointers.
template <class W>
W* Find(QWidget* dialog, int id)
{
    return dialog->findChild<W*>(ControlName(id));
}

// ui comes first because services points to it for as long as the fixture lives.
struct QRXSmoothingFormTest : ::testing::Test {
    QtUi ui;
    ScopedServices services{Services{&ui}};
};

TEST_F(QRXSmoothingFormTest, ShowsThePresetsAndReturnsTheEditedValues)
{
    Dlg preset;
    preset.m_fSearchRadius = 3.5f;
    preset.m_nIterations = 20;
    preset.m_fLimit = 0.1f;
    preset.m_nKeepOldData = 1;
    // The form works on this model and not on preset, so preset keeps 3.5, 20 and 0.1 whatever is
    // typed.
    DialogModel m = preset.MakeModel();
    ModalScript script;
    script.Then(Is<CQRXSmoothingForm>(), [&](QWidget* d) {
        EXPECT_EQ(d->windowTitle(), "Smooth Cloud");
        auto* radius = Find<QLineEdit>(d, Dlg::IDC_SEARCH_RADIUS);
        auto* iterations = Find<QLineEdit>(d, Dlg::IDC_ITERATIONS);
        auto* limit = Find<QLineEdit>(d, Dlg::IDC_LIMIT);
        auto* keep = Find<QCheckBox>(d, Dlg::IDC_KEEP_OLD_DATA);
        ASSERT_TRUE(radius && iterations && limit && keep);
        EXPECT_EQ(radius->text(), "3.5");
        EXPECT_EQ(iterations->text(), "20");
        // 0.1f is slightly more than 0.1 when widened to double; the field must show the short
        // form and not those extra digits.
        EXPECT_EQ(limit->text(), "0.1");
        EXPECT_TRUE(keep->isChecked());
        radius->setText("2");
        iterations->setText("7");
        limit->setText("0.25");
        // The preset value 1 shows as checked, so a single click clears it and 0 is read back.
        keep->click();
        Find<QAbstractButton>(d, IDOK)->click();
    });
    script.Start();
    ASSERT_TRUE(ui.RunDialog(m));
    // A fresh object is filled from the model, so the values compared below cannot be left over
    // from preset.
    Dlg read;
    read.ReadModel(m);
    EXPECT_FLOAT_EQ(read.m_fSearchRadius, 2.0f);
    EXPECT_EQ(read.m_nIterations, 7);
    EXPECT_FLOAT_EQ(read.m_fLimit, 0.25f);
    EXPECT_EQ(read.m_nKeepOldData, 0);
}

TEST_F(QRXSmoothingFormTest, CancelLeavesTheModelAsItWas)
{
    Dlg preset;
    preset.m_fSearchRadius = 3.5f;
    preset.m_nIterations = 20;
    DialogModel m = preset.MakeModel();
    ModalScript script;
    script.Then(Is<CQRXSmoothingForm>(), [&](QWidget* d) {
        Find<QLineEdit>(d, Dlg::IDC_ITERATIONS)->setText("99");
        Find<QAbstractButton>(d, IDCANCEL)->click();
    });
    script.Start();
    EXPECT_FALSE(ui.RunDialog(m));
    // Read straight from the model by control id: 99 stood in the edit field when the dialog was
    // cancelled, and the model still has 20.
    EXPECT_EQ(m.GetInt(Dlg::IDC_ITERATIONS), 20);
}

}   // namespace
