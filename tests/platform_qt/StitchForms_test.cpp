// The Qt forms of the stitching and normal-file dialogs (templates 410, 475
// and 183), driven through the Qt user interface by their control ids.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>

#include "QtTestSupport.h"
#include "platform/DialogModel.h"
#include "platform/StitchDialogs.h"
#include "platform_qt/QtUi.h"
#include "platform_qt/StitchForms.h"

namespace {

using namespace orvena::platform;
using orvena::test::Is;
using orvena::test::ModalScript;
using orvena::ui::ControlName;
using orvena::ui::IDCANCEL;
using orvena::ui::IDOK;

// The widget class is part of the search: an id that exists but belongs to another class gives
// null, just as an unknown id does. Callers use the result unchecked, so class and id must match.
template <class W>
W* Find(QWidget* dialog, int id)
{
    return dialog->findChild<W*>(ControlName(id));
}
void Click(QWidget* dialog, int id) { Find<QAbstractButton>(dialog, id)->click(); }

QStringList Labels(QWidget* dialog)
{
    QStringList texts;
    // findChildren searches the whole widget tree below the dialog, so labels inside nested group
    // boxes are found too.
    for (const QLabel* label : dialog->findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

DialogModel StitchModel()
{
    DialogModel m(dlg::StitchMeshesTemplate, "Stitch Meshes");
    m.AddFloat(dlg::StitchMeshesReinforcement, "Reinforcement:", 0.35);
    // The three radio buttons form one field, stored under the id of the first button. Its value
    // is the index into the list: 0 is Straight, 1 Crown Reinforced and 2 Inlay Reinforced, so
    // this model starts on the crown type.
    m.AddChoice(dlg::StitchMeshesStraight, "Connection Type:", {"Straight", "Crown Reinforced", "Inlay Reinforced"}, 1);
    m.AddBool(dlg::StitchMeshesFlip, "Flip Result", false);
    m.AddBool(dlg::StitchMeshesKeepOldData, "Keep old data", true);
    return m;
}

struct StitchFormsTest : ::testing::Test {
    // Must stay above services, which keeps a pointer to it and is destroyed first.
    QtUi ui;
    ScopedServices services{Services{&ui}};
};

TEST_F(StitchFormsTest, StitchMeshesShowsTheCommandsDefaultsAndReturnsTheChoice)
{
    DialogModel m = StitchModel();
    ModalScript script;
    script.Then(Is<CStitchMeshesForm>(), [&](QWidget* d) {
        EXPECT_EQ(d->windowTitle(), "Stitch Meshes");
        EXPECT_TRUE(Labels(d).contains("Reinforcement:"));
        EXPECT_TRUE(Labels(d).contains("mm"));
        EXPECT_EQ(Find<QLineEdit>(d, dlg::StitchMeshesReinforcement)->text(), "0.35");
        // Index 1 has to reach the second button and leave the first one clear.
        EXPECT_FALSE(Find<QRadioButton>(d, dlg::StitchMeshesStraight)->isChecked());
        EXPECT_TRUE(Find<QRadioButton>(d, dlg::StitchMeshesCrownReinforced)->isChecked());
        EXPECT_EQ(Find<QRadioButton>(d, dlg::StitchMeshesInlayReinforced)->text(), "Inlay Reinforced");
        EXPECT_FALSE(Find<QCheckBox>(d, dlg::StitchMeshesFlip)->isChecked());
        EXPECT_TRUE(Find<QCheckBox>(d, dlg::StitchMeshesKeepOldData)->isChecked());
        // Selecting a radio button clears the others of its group, so the choice moves from index
        // 1 to 2 with one click.
        Click(d, dlg::StitchMeshesInlayReinforced);
        // A click toggles the check box, here from false to true.
        Click(d, dlg::StitchMeshesFlip);
        Find<QLineEdit>(d, dlg::StitchMeshesReinforcement)->setText("0.5");
        Click(d, IDOK);
    });
    script.Start();
    ASSERT_TRUE(ui.RunDialog(m));
    // The choice is read under the id of the Straight button although another button was clicked,
    // since that id names the whole group.
    EXPECT_EQ(m.GetChoice(dlg::StitchMeshesStraight), 2);
    EXPECT_TRUE(m.GetBool(dlg::StitchMeshesFlip));
    EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(dlg::StitchMeshesReinforcement)), 0.5f);

    // Text that is no number keeps the form open; Cancel then changes nothing.
    DialogModel kept = StitchModel();
    ModalScript cancel;
    cancel
        .Then(Is<CStitchMeshesForm>(),
              [&](QWidget* d) {
                  // OK fails on this text and shows a message box, which the second step confirms.
                  // The third step then finds the same form open.
                  Find<QLineEdit>(d, dlg::StitchMeshesReinforcement)->setText("thick");
                  Click(d, IDOK);
              })
        .Then(Is<QMessageBox>(), [](QWidget* w) { static_cast<QMessageBox*>(w)->button(QMessageBox::Ok)->click(); })
        .Then(Is<CStitchMeshesForm>(), [&](QWidget* d) {
            EXPECT_TRUE(d->isVisible());
            // This click would make the choice 0. Cancel throws it away, so the model must still
            // answer 1, the index it was built with.
            Click(d, dlg::StitchMeshesStraight);
            Click(d, IDCANCEL);
        });
    cancel.Start();
    EXPECT_FALSE(ui.RunDialog(kept));
    EXPECT_EQ(kept.GetChoice(dlg::StitchMeshesStraight), 1);
}

TEST_F(StitchFormsTest, StitchPatchAndSurfRecExchangeTheirFields)
{
    // This form has four number fields and one check box. The test changes only the filter radius
    // and the check box.
    DialogModel patch(dlg::StitchPatchTemplate, "Stitch Patch");
    patch.AddFloat(dlg::StitchPatchOverlapRadius, "Overlap Radius:", 0.9);
    patch.AddFloat(dlg::StitchPatchSampleRadius, "Sample Radius:", -1.0);
    patch.AddFloat(dlg::StitchPatchFilterRadius, "Filter Radius:", -1.0);
    patch.AddFloat(dlg::StitchPatchMeshingRadius, "Meshing Radius:", 3.0);
    patch.AddBool(dlg::StitchPatchKeepOldData, "Keep old data", false);
    ModalScript script;
    script.Then(Is<CStitchPatchForm>(), [&](QWidget* d) {
        EXPECT_EQ(d->windowTitle(), "Stitch Patch");
        // The model holds no such text, so the form itself supplies this label.
        EXPECT_TRUE(Labels(d).contains("x Sample Radius"));
        // Whole numbers appear without a decimal part: -1.0 becomes "-1" and 3.0 becomes "3". The
        // negative radius is shown like any other value.
        EXPECT_EQ(Find<QLineEdit>(d, dlg::StitchPatchSampleRadius)->text(), "-1");
        EXPECT_EQ(Find<QLineEdit>(d, dlg::StitchPatchMeshingRadius)->text(), "3");
        Find<QLineEdit>(d, dlg::StitchPatchFilterRadius)->setText("0.25");
        Click(d, dlg::StitchPatchKeepOldData);
        Click(d, IDOK);
    });
    script.Start();
    ASSERT_TRUE(ui.RunDialog(patch));
    EXPECT_FLOAT_EQ(static_cast<float>(patch.GetFloat(dlg::StitchPatchFilterRadius)), 0.25f);
    EXPECT_TRUE(patch.GetBool(dlg::StitchPatchKeepOldData));

    DialogModel surf(dlg::SurfRecTemplate, "Mesh Points Using Normals");
    surf.AddFloat(dlg::SurfRecFitPlaneRadius, "FitPlane Radius:", 0.4);
    surf.AddFloat(dlg::SurfRecCubeSize, "CubeSize:", 0.12);
    surf.AddFloat(dlg::SurfRecCalcDistRadius, "CalcDist Radius:", 0.3);
    surf.AddBool(dlg::SurfRecKeepOldData, "Keep old data", true);
    ModalScript second;
    // Each ModalScript serves one dialog run, so the second form gets a new one.
    second.Then(Is<CSurfRecForm>(), [&](QWidget* d) {
        EXPECT_EQ(d->windowTitle(), "Mesh Points Using Normals");
        EXPECT_EQ(Find<QLineEdit>(d, dlg::SurfRecCubeSize)->text(), "0.12");
        EXPECT_TRUE(Find<QCheckBox>(d, dlg::SurfRecKeepOldData)->isChecked());
        Find<QLineEdit>(d, dlg::SurfRecCalcDistRadius)->setText("0.6");
        Click(d, IDOK);
    });
    second.Start();
    ASSERT_TRUE(ui.RunDialog(surf));
    // The comparison is made in float with a few units of rounding allowed, because 0.6 has no
    // exact binary form.
    EXPECT_FLOAT_EQ(static_cast<float>(surf.GetFloat(dlg::SurfRecCalcDistRadius)), 0.6f);
    // This field was never edited. It still passes through the form on OK, and 0.4 must come back
    // unchanged within float precision.
    EXPECT_FLOAT_EQ(static_cast<float>(surf.GetFloat(dlg::SurfRecFitPlaneRadius)), 0.4f);
}

}   // namespace
