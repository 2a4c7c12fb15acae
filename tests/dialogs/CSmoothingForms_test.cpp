// The forms of "Smooth Laplace", the Gaussian smoothing and "Orthogonal
// Planes" run through the Qt user interface with the models of their
// dialogs, their controls reached by control id.

#include "dialogs/CSmoothingForms.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "DialogsTestSupport.h"
#include "core/NumericLocale.h"
#include "platform/Services.h"
#include "platform_qt/DialogBase.h"
#include "platform_qt/QtUi.h"
#include "pointcloud/CBuildBBoxPlanesDlg.h"
#include "pointcloud/CSmoothGaussDlg.h"
#include "pointcloud/CSmoothLaplaceDlg.h"

namespace {

using orvena::ui::ControlName;

// Looks through all descendants of the dialog for a child whose object name is made from the id
// and whose type is W. Both must match: the right id with the wrong widget type gives null, and
// the tests use the result unchecked.
template <class W>
W* Find(QWidget* dialog, int id)
{
    return dialog->findChild<W*>(ControlName(id));
}

// The members are built in the order they are declared, before the constructor's body runs: ui
// comes first because services keeps its address, and it is destroyed after services for the same
// reason.
struct SmoothingFormsTest : ::testing::Test {
    SmoothingFormsTest() { orvena::dialogs::RegisterSmoothingForms(); }
    orvena::platform::QtUi ui;
    orvena::platform::ScopedServices services{orvena::platform::Services{&ui}};
    // Fixes the number format, since the tests compare and type texts with a decimal point such as
    // "3.5".
    NumericLocale::Scope english{NumericLocale::English};
};

// A negative radius shows a disabled "0" and 0 comes back; a set radius is
// editable.
TEST_F(SmoothingFormsTest, LaplaceRadiusFieldFollowsThePreset)
{
    // A null typed text leaves the radius field alone, as the disabled field of the first row must
    // be. That row goes in as -1, shows "0" and comes back as 0, so the negative preset does not
    // survive OK.
    struct Row {
        float preset;
        bool enabled;
        const char* shown;
        const char* typed;
        float back;
    } rows[] = {{-1.0f, false, "0", nullptr, 0.0f}, {3.5f, true, "3.5", "2.25", 2.25f}};
    for (const Row& row : rows) {
        CSmoothLaplaceDlg dlg;
        dlg.m_fSearchRadius = row.preset;
        dlg.m_nIterations = 10;
        // Set when the callback has run; without it a form that never opened could pass unnoticed,
        // since the checks sit inside the callback.
        bool seen = false;
        using Form = orvena::dialogs::CSmoothLaplaceForm;
        // Has to be arranged before DoModal(), which returns only once the form has closed. The
        // callback works on the open form from within that call, and its click on OK ends it.
        orvena::test::WhenFormOpens<Form>(
            [&](Form* d) {
                EXPECT_EQ(d->windowTitle(), "Smooth Laplace");
                QLineEdit* radius = Find<QLineEdit>(d, CSmoothLaplaceDlg::IDC_SEARCH_RADIUS);
                EXPECT_EQ(radius->text(), row.shown);
                EXPECT_EQ(radius->isEnabled(), row.enabled);
                EXPECT_EQ(Find<QLineEdit>(d, CSmoothLaplaceDlg::IDC_ITERATIONS)->text(), "10");
                if (row.typed)
                    radius->setText(row.typed);
                Find<QLineEdit>(d, CSmoothLaplaceDlg::IDC_ITERATIONS)->setText("4");
                Find<QCheckBox>(d, CSmoothLaplaceDlg::IDC_KEEP_OLD_DATA)->setChecked(true);
                Find<QAbstractButton>(d, orvena::ui::IDOK)->click();
            },
            &seen);
        ASSERT_TRUE(dlg.DoModal());
        EXPECT_TRUE(seen);
        EXPECT_FLOAT_EQ(dlg.m_fSearchRadius, row.back);
        EXPECT_EQ(dlg.m_nIterations, 4);
        EXPECT_EQ(dlg.m_nKeepOldData, 1);
    }
}

TEST_F(SmoothingFormsTest, GaussValuesGoBothWaysAndCancelLeavesThem)
{
    CSmoothGaussDlg dlg;
    dlg.m_fSearchRadius = 3.5f;
    dlg.m_fPositiveScale = 0.33f;
    dlg.m_fNegativeScale = -0.34f;
    // The positive scale is not edited below, so its 0.33 shows that an untouched value comes
    // through the text field unchanged, while the negative scale and the iterations show that
    // edits arrive.
    dlg.m_nIterations = 20;
    using Form = orvena::dialogs::CSmoothGaussForm;
    bool seen = false;
    orvena::test::WhenFormOpens<Form>(
        [&](Form* d) {
            EXPECT_EQ(Find<QLineEdit>(d, CSmoothGaussDlg::IDC_POSITIVE_SCALE)->text(), "0.33");
            EXPECT_EQ(Find<QLineEdit>(d, CSmoothGaussDlg::IDC_NEGATIVE_SCALE)->text(), "-0.34");
            Find<QLineEdit>(d, CSmoothGaussDlg::IDC_NEGATIVE_SCALE)->setText("-0.5");
            Find<QLineEdit>(d, CSmoothGaussDlg::IDC_ITERATIONS)->setText("7");
            Find<QAbstractButton>(d, orvena::ui::IDOK)->click();
        },
        &seen);
    ASSERT_TRUE(dlg.DoModal());
    EXPECT_TRUE(seen);
    EXPECT_FLOAT_EQ(dlg.m_fNegativeScale, -0.5f);
    EXPECT_FLOAT_EQ(dlg.m_fPositiveScale, 0.33f);
    EXPECT_EQ(dlg.m_nIterations, 7);

    // Opens the form again on the same model, which now holds 7 iterations from the first round.
    // The typed 99 must be dropped by Cancel. A flag of its own is needed because seen is already
    // true.
    bool cancelSeen = false;
    orvena::test::WhenFormOpens<Form>(
        [&](Form* d) {
            Find<QLineEdit>(d, CSmoothGaussDlg::IDC_ITERATIONS)->setText("99");
            Find<QAbstractButton>(d, orvena::ui::IDCANCEL)->click();
        },
        &cancelSeen);
    EXPECT_FALSE(dlg.DoModal());
    EXPECT_TRUE(cancelSeen);
    EXPECT_EQ(dlg.m_nIterations, 7);
}

TEST_F(SmoothingFormsTest, OrthogonalPlanesShowTheBoundsAndReturnTheCounts)
{
    CBuildBBoxPlanesDlg dlg;
    // The bounds are ready-made texts: the labels show them as they are, with the leading spaces
    // that pad them.
    dlg.m_strMinX = "   0.000";
    dlg.m_strMaxZ = "  12.500";
    dlg.m_nXYPlanes = dlg.m_nXZPlanes = dlg.m_nYZPlanes = 2;
    using Form = orvena::dialogs::CBuildBBoxPlanesForm;
    bool seen = false;
    orvena::test::WhenFormOpens<Form>(
        [&](Form* d) {
            EXPECT_EQ(d->windowTitle(), "Orthogonal Planes");
            EXPECT_EQ(Find<QLabel>(d, CBuildBBoxPlanesDlg::IDC_MIN_X)->text(), "   0.000");
            EXPECT_EQ(Find<QLabel>(d, CBuildBBoxPlanesDlg::IDC_MAX_Z)->text(), "  12.500");
            EXPECT_EQ(Find<QLineEdit>(d, CBuildBBoxPlanesDlg::IDC_XZ_PLANES)->text(), "2");
            // Three different counts, so that two swapped fields would be noticed; 0 must be
            // accepted as a count too.
            Find<QLineEdit>(d, CBuildBBoxPlanesDlg::IDC_XY_PLANES)->setText("1");
            Find<QLineEdit>(d, CBuildBBoxPlanesDlg::IDC_XZ_PLANES)->setText("0");
            Find<QLineEdit>(d, CBuildBBoxPlanesDlg::IDC_YZ_PLANES)->setText("3");
            Find<QAbstractButton>(d, orvena::ui::IDOK)->click();
        },
        &seen);
    ASSERT_TRUE(dlg.DoModal());
    EXPECT_TRUE(seen);
    EXPECT_EQ(dlg.m_nXYPlanes, 1);
    EXPECT_EQ(dlg.m_nXZPlanes, 0);
    EXPECT_EQ(dlg.m_nYZPlanes, 3);
}

}   // namespace
