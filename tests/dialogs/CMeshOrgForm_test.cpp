// The form of "Mesh Cloud" (template 371) run through the Qt user interface
// with the model of CMeshOrgDlg, its controls reached by control id.

#include "dialogs/CMeshOrgForm.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <functional>

#include "DialogsTestSupport.h"
#include "core/NumericLocale.h"
#include "mesh/meshing/CMeshOrgDlg.h"
#include "platform/Services.h"
#include "platform_qt/DialogRegistry.h"
#include "platform_qt/QtUi.h"

namespace {

using orvena::dialogs::CMeshOrgForm;
using orvena::ui::ControlName;
namespace dlg = orvena::platform::dlg;

// Each test fills a CMeshOrgDlg model, queues a callback for the moment the form is open, and then
// calls DoModal. The queueing has to come first, because DoModal returns after the callback has
// closed the form with OK or Cancel. The callback compares the widgets with the presets and types
// new values; the code after DoModal reads the model's fields. The seen flag shows that the
// callback ran, as its expectations would otherwise be skipped without a failure.
template <class W>
W* Find(QWidget* dialog, int id)
{
    return dialog->findChild<W*>(ControlName(id));
}

void WhenFormOpens(std::function<void(CMeshOrgForm*)> act, bool* seen)
{
    orvena::test::WhenFormOpens<CMeshOrgForm>(std::move(act), seen);
}

// The services hold the address of ui, so ui is declared before them and is destroyed after them.
// The English numeric locale makes "2.5" use a point as its decimal sign whatever the machine's
// settings are.
struct MeshOrgFormTest : ::testing::Test {
    MeshOrgFormTest() { orvena::dialogs::RegisterMeshOrgForm(); }
    orvena::platform::QtUi ui;
    orvena::platform::ScopedServices services{orvena::platform::Services{&ui}};
    NumericLocale::Scope english{NumericLocale::English};
};

TEST_F(MeshOrgFormTest, ShowsThePresetsWithTheirUnitsAndReturnsTheAnswers)
{
    CMeshOrgDlg dlg;
    dlg.m_strCaption = "Find Border";
    dlg.m_fSearchRadius = 4.0f;
    dlg.m_fMaxAngle = 120.0f;
    // A negative value means off, as the form's own label "* edgelen (<0 = off)" says, and it must
    // be shown as it is.
    dlg.m_fRelativeRadius = -1.0f;
    dlg.m_nPostProcessing = 1;
    bool seen = false;
    WhenFormOpens(
        [](CMeshOrgForm* d) {
            EXPECT_EQ(d->windowTitle(), "Find Border");
            EXPECT_EQ(Find<QLineEdit>(d, dlg::MeshOrgSearchRadius)->text(), "4");
            EXPECT_EQ(Find<QLineEdit>(d, dlg::MeshOrgMaxAngle)->text(), "120");
            EXPECT_EQ(Find<QLineEdit>(d, dlg::MeshOrgRelativeRadius)->text(), "-1");
            EXPECT_TRUE(Find<QCheckBox>(d, dlg::MeshOrgPostProcessing)->isChecked());
            EXPECT_EQ(Find<QCheckBox>(d, dlg::MeshOrgPostProcessing)->text(), "CheckPP");
            EXPECT_FALSE(Find<QCheckBox>(d, dlg::MeshOrgLimitedRadius)->isChecked());
            EXPECT_FALSE(Find<QCheckBox>(d, dlg::MeshOrgKeepOldData)->isChecked());
            QStringList labels;
            // The labels are gathered without regard to their order or parent, so the check asks
            // for presence and tolerates further labels.
            for (const QLabel* label : d->findChildren<QLabel*>())
                labels << label->text();
            for (const char* text : {"Search Radius:", "* avg. Pointdistance", "Max. Angle:", "\u00b0",
                                     "Relative Radius:", "* edgelen (<0 = off)", "Limited Radius:", "Postprocessing:"})
                EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
            Find<QLineEdit>(d, dlg::MeshOrgSearchRadius)->setText("2.5");
            Find<QLineEdit>(d, dlg::MeshOrgMaxAngle)->setText("90");
            Find<QCheckBox>(d, dlg::MeshOrgKeepOldData)->setChecked(true);
            Find<QCheckBox>(d, dlg::MeshOrgLimitedRadius)->setChecked(true);
            // The click ends the form, so the edits have to be made before it.
            Find<QAbstractButton>(d, orvena::ui::IDOK)->click();
        },
        &seen);
    ASSERT_TRUE(dlg.DoModal());
    EXPECT_TRUE(seen);
    EXPECT_FLOAT_EQ(dlg.m_fSearchRadius, 2.5f);
    EXPECT_FLOAT_EQ(dlg.m_fMaxAngle, 90.0f);
    // This field was not edited, so it shows that OK brings an untouched preset back unchanged.
    EXPECT_FLOAT_EQ(dlg.m_fRelativeRadius, -1.0f);
    EXPECT_EQ(dlg.m_nKeepOldData, 1);
    EXPECT_EQ(dlg.m_nLimitedRadius, 1);
    EXPECT_EQ(dlg.m_nPostProcessing, 1);
}

TEST_F(MeshOrgFormTest, WithoutCaptionItIsMeshCloudAndCancelReturnsNothing)
{
    CMeshOrgDlg dlg;
    dlg.m_fSearchRadius = 4.0f;
    bool seen = false;
    WhenFormOpens(
        [](CMeshOrgForm* d) {
            EXPECT_EQ(d->windowTitle(), "Mesh Cloud");
            Find<QLineEdit>(d, dlg::MeshOrgSearchRadius)->setText("7");
            Find<QAbstractButton>(d, orvena::ui::IDCANCEL)->click();
        },
        &seen);
    EXPECT_FALSE(dlg.DoModal());
    EXPECT_TRUE(seen);
    // The typed 7 is dropped on Cancel. An exact comparison is right here, since the field must
    // still hold the 4 assigned above.
    EXPECT_EQ(dlg.m_fSearchRadius, 4.0f);
}

}   // namespace
