// The forms of the surface fit requests ("Fitting Surface...", template 187,
// and "Fit Bezier Patch...", template 188) run through the Qt user interface,
// their edits reached by control id.

#include "dialogs/CFitSurfaceForms.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

#include "DialogsTestSupport.h"
#include "platform/FitSurfaceDialogs.h"
#include "platform/Services.h"
#include "platform_qt/QtUi.h"

namespace {

using orvena::test::WhenFormOpens;

using orvena::dialogs::CFitBezierForm;
using orvena::dialogs::CFitBSplineSurfForm;
using orvena::ui::ControlName;
namespace dlg = orvena::platform::dlg;

// Null when no line edit carries the id; the surface test asserts on this for its four ids before
// it reads them.
QLineEdit* Edit(QWidget* dialog, int id) { return dialog->findChild<QLineEdit*>(ControlName(id)); }
// Uses the lookup result directly, so the id must belong to a button of the form. The click is
// handled before the call returns.
void Click(QWidget* dialog, int id) { dialog->findChild<QAbstractButton*>(ControlName(id))->click(); }

// The label texts of the form, top to bottom.
std::vector<QString> Labels(QWidget* d)
{
    std::vector<QString> texts;
    // Searches all descendants, not just direct children, and leaves out labels without text, so
    // the result can be shorter than the number of labels.
    for (QLabel* label : d->findChildren<QLabel*>())
        if (!label->text().isEmpty())
            texts.push_back(label->text());
    return texts;
}

// ui is declared ahead of services because services is built from its address; the reverse order
// of destruction then takes the services away while ui still exists.
struct FitSurfaceFormsTest : ::testing::Test {
    FitSurfaceFormsTest() { orvena::dialogs::RegisterFitSurfaceForms(); }
    orvena::platform::QtUi ui;
    orvena::platform::ScopedServices services{orvena::platform::Services{&ui}};
};

TEST_F(FitSurfaceFormsTest, SurfaceFormShowsThePresetAndReturnsTheEntriesOnOkOnly)
{
    // Only the control point counts are set here. The degrees keep the defaults of the request,
    // which the form has to show as 3.
    orvena::platform::FitBSplineSurfRequest r;
    r.controlPointsU = 10;
    r.controlPointsV = 10;
    bool seen = false;
    WhenFormOpens<CFitBSplineSurfForm>(
        [](CFitBSplineSurfForm* d) {
            EXPECT_EQ(d->windowTitle(), "Fitting Surface...");
            const std::vector<QString> labels = Labels(d);
            // Searched by content, so the test does not depend on the order of the labels; the
            // text is printed when one is not found.
            for (const char* text :
                 {"Degree u:", "Degree v:", "Number of control points u:", "Number of control points v:"})
                EXPECT_NE(std::find(labels.begin(), labels.end(), QString(text)), labels.end()) << text;
            // Each typed value differs from the shown one, and the four typed values 2, 4, 8 and
            // 12 differ from each other, so a lost entry or a swap of u and v shows up in the
            // checks after OK.
            const struct {
                int id;
                const char* shown;
                const char* typed;
            } edits[] = {{dlg::FitBSplineSurfDegreeU, "3", "2"},
                         {dlg::FitBSplineSurfDegreeV, "3", "4"},
                         {dlg::FitBSplineSurfControlPointsU, "10", "8"},
                         {dlg::FitBSplineSurfControlPointsV, "10", "12"}};
            for (const auto& e : edits) {
                ASSERT_NE(Edit(d, e.id), nullptr) << e.id;
                EXPECT_EQ(Edit(d, e.id)->text(), e.shown) << e.id;
                Edit(d, e.id)->setText(e.typed);
            }
            Click(d, orvena::ui::IDOK);
        },
        &seen);
    // The form opens inside this call, which returns after the click in the callback. The request
    // is both the preset and the place for the answer.
    ASSERT_TRUE(orvena::platform::AskFitBSplineSurf(r));
    EXPECT_TRUE(seen);
    EXPECT_EQ(r.degreeU, 2u);
    EXPECT_EQ(r.degreeV, 4u);
    EXPECT_EQ(r.controlPointsU, 8u);
    EXPECT_EQ(r.controlPointsV, 12u);

    seen = false;
    WhenFormOpens<CFitBSplineSurfForm>(
        [](CFitBSplineSurfForm* d) {
            // The same request is used again, so the form now starts from the 8 that the first OK
            // stored and not from the initial 10.
            EXPECT_EQ(Edit(d, dlg::FitBSplineSurfControlPointsU)->text(), "8");
            Edit(d, dlg::FitBSplineSurfControlPointsU)->setText("30");
            Click(d, orvena::ui::IDCANCEL);
        },
        &seen);
    EXPECT_FALSE(orvena::platform::AskFitBSplineSurf(r));
    EXPECT_TRUE(seen);
    // Still 8: the 30 typed before Cancel is dropped.
    EXPECT_EQ(r.controlPointsU, 8u);
}

TEST_F(FitSurfaceFormsTest, BezierFormAsksForTheTwoDegrees)
{
    // Left as constructed, so the two 3s below are the default degrees of the request.
    orvena::platform::FitBezierRequest r;
    bool seen = false;
    WhenFormOpens<CFitBezierForm>(
        [](CFitBezierForm* d) {
            EXPECT_EQ(d->windowTitle(), "Fit Bezier Patch...");
            // The count covers the whole form: two degrees and no control point fields, unlike the
            // surface form.
            EXPECT_EQ(d->findChildren<QLineEdit*>().size(), 2);
            EXPECT_EQ(Edit(d, dlg::FitBezierDegreeU)->text(), "3");
            EXPECT_EQ(Edit(d, dlg::FitBezierDegreeV)->text(), "3");
            Edit(d, dlg::FitBezierDegreeU)->setText("1");
            Edit(d, dlg::FitBezierDegreeV)->setText("2");
            Click(d, orvena::ui::IDOK);
        },
        &seen);
    ASSERT_TRUE(orvena::platform::AskFitBezier(r));
    EXPECT_TRUE(seen);
    // 1 and 2 were typed into u and v; being different, they would reveal an exchange of the two.
    EXPECT_EQ(r.degreeU, 1u);
    EXPECT_EQ(r.degreeV, 2u);

    seen = false;
    WhenFormOpens<CFitBezierForm>(
        [](CFitBezierForm* d) {
            Edit(d, dlg::FitBezierDegreeV)->setText("5");
            Click(d, orvena::ui::IDCANCEL);
        },
        &seen);
    // The 5 typed for v is given up with the form, and v keeps the 2 of the first run.
    EXPECT_FALSE(orvena::platform::AskFitBezier(r));
    EXPECT_TRUE(seen);
    EXPECT_EQ(r.degreeV, 2u);
}

}   // namespace
