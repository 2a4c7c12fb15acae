// The Qt form of "Delaunay" (template 476), driven through the Qt user
// interface by its control ids with the model its command builds.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>

#include "QtTestSupport.h"
#include "platform/DelaunayDialog.h"
#include "platform/DialogModel.h"
#include "platform_qt/CDelaunayForm.h"
#include "platform_qt/QtUi.h"

namespace {

using namespace orvena::platform;
using orvena::test::Is;
using orvena::test::ModalScript;
using orvena::ui::ControlName;
using orvena::ui::IDCANCEL;
using orvena::ui::IDOK;

// Searches the whole widget tree, so the radio buttons inside the group box are found too. The
// result is null when the name is absent or the widget is not a W.
template <class W>
W* Find(QWidget* dialog, int id)
{
    return dialog->findChild<W*>(ControlName(id));
}

// Both radio buttons share one choice entry, stored under the id of the first; method is the index
// into its two labels, 0 or 1.
DialogModel Model(int method, bool keep)
{
    DialogModel m(dlg::DelaunayTemplate, "Delaunay");
    m.AddChoice(dlg::DelaunayMaxMinAngle, "Method:", {"MaxMin Angle (Delaunay)", "MinMax Angle"}, method);
    m.AddBool(dlg::DelaunayKeepOldData, "Keep old data", keep);
    return m;
}

// The order of the members matters: services holds a pointer to ui, so ui must be built before it
// and destroyed after it.
struct DelaunayFormTest : ::testing::Test {
    QtUi ui;
    ScopedServices services{Services{&ui}};
};

TEST_F(DelaunayFormTest, ShowsTheMethodAsTwoRadioButtonsAndReturnsTheChoice)
{
    struct Case {
        int method;
        bool keep;
        int clickMethod;   // control id clicked, 0 for none
        bool clickKeep;
        int wantMethod;
        bool wantKeep;
    };
    // The rows cover OK with nothing touched, a change from 0 to 1 with the box turned on, and the
    // way back. In the last row keep starts true, so clicking it gives false.
    const Case cases[] = {
        {0, false, 0, false, 0, false},
        {0, false, dlg::DelaunayMinMaxAngle, true, 1, true},
        {1, true, dlg::DelaunayMaxMinAngle, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method * 10 + c.clickMethod);
        DialogModel m = Model(c.method, c.keep);
        ModalScript script;
        script.Then(Is<CDelaunayForm>(), [&](QWidget* d) {
            EXPECT_EQ(d->windowTitle(), "Delaunay");
            auto* maxMin = Find<QRadioButton>(d, dlg::DelaunayMaxMinAngle);
            auto* minMax = Find<QRadioButton>(d, dlg::DelaunayMinMaxAngle);
            auto* keep = Find<QCheckBox>(d, dlg::DelaunayKeepOldData);
            ASSERT_TRUE(maxMin && minMax && keep);
            EXPECT_EQ(maxMin->text(), "MaxMin Angle (Delaunay)");
            EXPECT_EQ(minMax->text(), "MinMax Angle");
            // The title is read from the direct parent, so the radio button must sit immediately
            // inside the group box.
            EXPECT_EQ(qobject_cast<QGroupBox*>(maxMin->parentWidget())->title(), "Method:");
            EXPECT_EQ(keep->text(), "Keep old data");
            EXPECT_EQ(maxMin->isChecked(), c.method == 0);
            EXPECT_EQ(minMax->isChecked(), c.method == 1);
            EXPECT_EQ(keep->isChecked(), c.keep);
            EXPECT_EQ(Find<QAbstractButton>(d, IDCANCEL)->text(), "Abbrechen");
            if (c.clickMethod)
                Find<QAbstractButton>(d, c.clickMethod)->click();
            if (c.clickKeep)
                keep->click();
            Find<QAbstractButton>(d, IDOK)->click();
        });
        // The script has to be started before RunDialog, which returns only after the dialog has
        // been closed by the script's own click.
        script.Start();
        ASSERT_TRUE(ui.RunDialog(m));
        // The choice is read by the first button's id even when the second was clicked: row two
        // clicks the MinMax button and reads 1 here.
        EXPECT_EQ(m.GetChoice(dlg::DelaunayMaxMinAngle), c.wantMethod);
        EXPECT_EQ(m.GetBool(dlg::DelaunayKeepOldData), c.wantKeep);
    }
}

TEST_F(DelaunayFormTest, AbbrechenLeavesTheModelAsItWas)
{
    DialogModel m = Model(0, false);
    ModalScript script;
    script.Then(Is<CDelaunayForm>(), [&](QWidget* d) {
        // Both controls are changed before the cancel, so an unchanged model shows that edits stay
        // in the widgets until OK.
        Find<QAbstractButton>(d, dlg::DelaunayMinMaxAngle)->click();
        Find<QAbstractButton>(d, dlg::DelaunayKeepOldData)->click();
        Find<QAbstractButton>(d, IDCANCEL)->click();
    });
    script.Start();
    EXPECT_FALSE(ui.RunDialog(m));
    EXPECT_EQ(m.GetChoice(dlg::DelaunayMaxMinAngle), 0);
    EXPECT_FALSE(m.GetBool(dlg::DelaunayKeepOldData));
}

}   // namespace
