// The form of "Slice Objects" through the Qt user interface with the model of
// its dialog, its controls reached by control id: the values shown and taken,
// the factor's field and labels disabled for meshes only, a text that is not
// a number refused, and Cancel.

#include "dialogs/CAnaSliceObjParamForm.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

#include <string>
#include <vector>

#include "DialogsTestSupport.h"
#include "core/NumericLocale.h"
#include "mesh/dialogs/CAnaSliceObjParamDlg.h"
#include "platform/Services.h"
#include "platform_qt/DialogBase.h"
#include "platform_qt/QtUi.h"

namespace {

using orvena::ui::ControlName;
using Dlg = CAnaSliceObjParamDlg;
using Form = orvena::dialogs::CAnaSliceObjParamForm;

// Finds a child by the object name made from its control id. The result is null when no child has
// both that name and type W; asking for QWidget accepts a control of any kind.
template <class W>
W* Find(QWidget* dialog, int id)
{
    return dialog->findChild<W*>(ControlName(id));
}

// The order of the members matters: the services hold the address of ui, so ui is built before
// them and destroyed after them. The English scope fixes the decimal point that texts such as
// "0.25" rely on.
struct AnaSliceObjParamFormTest : ::testing::Test {
    AnaSliceObjParamFormTest() { orvena::dialogs::RegisterAnaSliceObjParamForm(); }
    orvena::platform::QtUi ui;
    orvena::platform::ScopedServices services{orvena::platform::Services{&ui}};
    NumericLocale::Scope english{NumericLocale::English};
};

TEST_F(AnaSliceObjParamFormTest, ShowsBothValuesAndDisablesTheFactorForMeshesOnly)
{
    // Runs the same dialog in both modes, with a fresh model each time so that no answer carries
    // over to the next pass.
    for (bool onlyMeshes : {true, false}) {
        SCOPED_TRACE(onlyMeshes);
        Dlg dlg;
        dlg.m_fSliceDistance = 0.25f;
        dlg.m_fNeighborhood = 1.0f;
        dlg.m_bOnlyMeshes = onlyMeshes;
        bool seen = false;
        // The handler has to be in place before DoModal, which does not return until the form
        // closes. It then works on the open form and ends it with OK.
        orvena::test::WhenFormOpens<Form>(
            [&](Form* d) {
                EXPECT_EQ(d->windowTitle(), "Slice Objects");
                EXPECT_EQ(Find<QLineEdit>(d, Dlg::IDC_SLICE_DISTANCE)->text(), "0.25");
                EXPECT_EQ(Find<QLineEdit>(d, Dlg::IDC_NEIGHBORHOOD)->text(), "1");
                EXPECT_TRUE(Find<QLineEdit>(d, Dlg::IDC_SLICE_DISTANCE)->isEnabled());
                EXPECT_EQ(Find<QLabel>(d, Dlg::IDC_NEIGHBORHOOD_LABEL)->text(), "Neighborhood:");
                EXPECT_EQ(Find<QLabel>(d, Dlg::IDC_NEIGHBORHOOD_UNIT)->text(), "* avg Pointdistance");
                // The field and both of its labels switch together, while the slice distance stays
                // enabled in either mode.
                for (int id : {Dlg::IDC_NEIGHBORHOOD, Dlg::IDC_NEIGHBORHOOD_LABEL, Dlg::IDC_NEIGHBORHOOD_UNIT})
                    EXPECT_EQ(Find<QWidget>(d, id)->isEnabled(), !onlyMeshes) << id;
                QStringList labels;
                // These labels are looked up by their text among all the labels of the form, not
                // by a control id.
                for (const QLabel* label : d->findChildren<QLabel*>())
                    labels << label->text();
                EXPECT_TRUE(labels.contains("Slice distance:"));
                EXPECT_TRUE(labels.contains("mm"));
                Find<QLineEdit>(d, Dlg::IDC_SLICE_DISTANCE)->setText("0.4");
                // With meshes only the field is disabled and left alone, so the factor must come
                // back as the 1.0 it went in with.
                if (!onlyMeshes)
                    Find<QLineEdit>(d, Dlg::IDC_NEIGHBORHOOD)->setText("2.5");
                Find<QAbstractButton>(d, orvena::ui::IDOK)->click();
            },
            &seen);
        EXPECT_TRUE(dlg.DoModal());
        // Without this flag the checks inside the handler could be skipped unnoticed, because they
        // run only if the form opens.
        EXPECT_TRUE(seen);
        EXPECT_FLOAT_EQ(dlg.m_fSliceDistance, 0.4f);
        EXPECT_FLOAT_EQ(dlg.m_fNeighborhood, onlyMeshes ? 1.0f : 2.5f);
    }
}

// The first OK meets "two" in the factor's field and brings up a message box; the second OK, after
// the text is corrected to "2", closes the form.
TEST_F(AnaSliceObjParamFormTest, TextThatIsNotANumberIsRefusedAndTheDialogStaysOpen)
{
    Dlg dlg;
    dlg.m_fSliceDistance = 0.3f;
    dlg.m_fNeighborhood = 1.0f;
    bool seen = false;
    std::vector<std::string> messages;
    bool stayedOpen = false;
    orvena::test::WhenFormOpens<Form>(
        [&](Form* d) {
            bool boxSeen = false;
            // Registered before the click on OK, because the box is modal and opens inside that
            // click. The click returns only once this inner handler has closed the box, so the
            // local boxSeen outlives its use.
            orvena::test::WhenFormOpens<QMessageBox>(
                [&](QMessageBox* box) {
                    messages.push_back(box->text().toStdString());
                    box->button(QMessageBox::Ok)->click();
                },
                &boxSeen);
            Find<QLineEdit>(d, Dlg::IDC_NEIGHBORHOOD)->setText("two");
            Find<QAbstractButton>(d, orvena::ui::IDOK)->click();
            EXPECT_TRUE(boxSeen);
            // Read here, between the two clicks, since after DoModal the form is closed in any
            // case.
            stayedOpen = d->isVisible();
            Find<QLineEdit>(d, Dlg::IDC_NEIGHBORHOOD)->setText("2");
            Find<QAbstractButton>(d, orvena::ui::IDOK)->click();
        },
        &seen);
    EXPECT_TRUE(dlg.DoModal());
    EXPECT_TRUE(seen);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(messages, std::vector<std::string>{"Please enter only numeric values!"});
    EXPECT_FLOAT_EQ(dlg.m_fNeighborhood, 2.0f);
    // The distance was not edited, so a refused OK followed by an accepted one must hand it back
    // unchanged.
    EXPECT_FLOAT_EQ(dlg.m_fSliceDistance, 0.3f);
}

TEST_F(AnaSliceObjParamFormTest, CancelLeavesTheMembers)
{
    Dlg dlg;
    dlg.m_fSliceDistance = 0.3f;
    dlg.m_fNeighborhood = 1.0f;
    bool seen = false;
    orvena::test::WhenFormOpens<Form>(
        [&](Form* d) {
            // The text is a valid number, so the unchanged members below come from Cancel and not
            // from a refused input. It also shows that typing alone writes nothing to the model.
            Find<QLineEdit>(d, Dlg::IDC_SLICE_DISTANCE)->setText("9");
            Find<QAbstractButton>(d, orvena::ui::IDCANCEL)->click();
        },
        &seen);
    EXPECT_FALSE(dlg.DoModal());
    EXPECT_TRUE(seen);
    EXPECT_FLOAT_EQ(dlg.m_fSliceDistance, 0.3f);
    EXPECT_FLOAT_EQ(dlg.m_fNeighborhood, 1.0f);
}

}   // namespace
