// The forms of the four scan-processing dialogs run through the Qt user
// interface with their Qt-free models, controls reached by control id and
// clicked as a user would.

#include "dialogs/CScanProcessingForms.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <functional>

#include "DialogsTestSupport.h"
#include "core/NumericLocale.h"
#include "platform/Services.h"
#include "platform_qt/QtUi.h"
#include "pointcloud/CSPAddScanNormalsDlg.h"
#include "pointcloud/CSPFilterCloudDlg.h"
#include "pointcloud/CSPFilterMeshDlg.h"
#include "pointcloud/CSPMergeScansDlg.h"

namespace {

using orvena::ui::ControlName;
namespace dlg = orvena::platform::dlg;

// Finds a control by the object name made from its id. The helpers below use the result without a
// null check, so they must be given ids that the form really has.
template <class W>
W* Find(QWidget* dialog, int id)
{
    return dialog->findChild<W*>(ControlName(id));
}

// Asking for a plain QWidget lets this work for a control of any type. Qt also reports a control
// as disabled when its parent is.
bool Enabled(QWidget* dialog, int id) { return Find<QWidget>(dialog, id)->isEnabled(); }
bool Checked(QWidget* dialog, int id) { return Find<QCheckBox>(dialog, id)->isChecked(); }
void Ok(QWidget* dialog) { Find<QAbstractButton>(dialog, orvena::ui::IDOK)->click(); }

// Gathers labels, group titles and check box captions, leaving out buttons and fields. The tests
// look for whole strings in it, so a trailing space, as in "Merge Radius: ", has to match too.
QStringList Texts(QWidget* dialog)
{
    QStringList texts;
    for (const QLabel* label : dialog->findChildren<QLabel*>())
        texts << label->text();
    for (const QGroupBox* group : dialog->findChildren<QGroupBox*>())
        texts << group->title();
    for (const QCheckBox* check : dialog->findChildren<QCheckBox*>())
        texts << check->text();
    return texts;
}

// The order of the members matters: services points at ui, so ui must be built first and destroyed
// last. The English locale fixes the decimal point, so that "0.5" and "0.09" are read the same on
// every machine.
struct ScanFormTest : ::testing::Test {
    ScanFormTest() { orvena::dialogs::RegisterScanProcessingForms(); }
    orvena::platform::QtUi ui;
    orvena::platform::ScopedServices services{orvena::platform::Services{&ui}};
    NumericLocale::Scope english{NumericLocale::English};
};

TEST_F(ScanFormTest, AddScanNormalsOffersMergingOnlyForMoreThanOneScan)
{
    // One and two scans are the two sides of the limit: with one there is nothing to merge, so the
    // box is off and locked; with two it starts on and can be changed.
    for (const int scans : {1, 2}) {
        CSPAddScanNormalsDlg d;
        d.m_nNumberOfScans = scans;
        bool seen = false;
        orvena::test::WhenFormOpens<orvena::dialogs::CSPAddScanNormalsForm>(
            [scans](QWidget* f) {
                EXPECT_EQ(f->windowTitle(), "Add Scan Normals");
                EXPECT_EQ(Checked(f, dlg::SPAddScanNormalsMergeScans), scans > 1);
                EXPECT_EQ(Enabled(f, dlg::SPAddScanNormalsMergeScans), scans > 1);
                EXPECT_EQ(Find<QLineEdit>(f, dlg::SPAddScanNormalsSampleRadius)->text(), "10");
                for (const char* text : {"Sample Radius:", "* avgPtDist", "Merge Scans:", "Keep old data"})
                    EXPECT_TRUE(Texts(f).contains(text)) << text;
                Find<QLineEdit>(f, dlg::SPAddScanNormalsSampleRadius)->setText("6");
                Ok(f);
            },
            &seen);
        ASSERT_TRUE(d.DoModal());
        EXPECT_TRUE(seen);
        // The box is not touched in the form, so its starting state comes back as 0 for one scan
        // and 1 for two, while the typed "6" replaces the radius of 10.
        EXPECT_EQ(d.m_nMergeScans, scans > 1 ? 1 : 0);
        EXPECT_FLOAT_EQ(d.m_fSampleRadius, 6.0f);
    }
}

TEST_F(ScanFormTest, MergeScansGivesRadiusMinusOneWhenCylindersAreNotAllowed)
{
    CSPMergeScansDlg d;
    d.m_bCylinderAllowed = 0;
    bool seen = false;
    orvena::test::WhenFormOpens<orvena::dialogs::CSPMergeScansForm>(
        [](QWidget* f) {
            EXPECT_EQ(f->windowTitle(), "Merge Scans");
            EXPECT_FALSE(Checked(f, dlg::SPMergeScansRemoveOverlaps));
            for (int id :
                 {dlg::SPMergeScansRemoveOverlaps, dlg::SPMergeScansMergeRadius, dlg::SPMergeScansCylinderLength})
                EXPECT_FALSE(Enabled(f, id)) << id;
            for (const char* text :
                 {"Remove Overlaps", "Enable Funktion:", "Merge Radius: ", "Cylinder Lenght:", "Keep Old Data"})
                EXPECT_TRUE(Texts(f).contains(text)) << text;
            // setText works on a disabled field, which a user could not type in. The 0.5 is there
            // to show that the result is -1 because the function is off, whatever the field holds.
            Find<QLineEdit>(f, dlg::SPMergeScansMergeRadius)->setText("0.5");
            Ok(f);
        },
        &seen);
    ASSERT_TRUE(d.DoModal());
    EXPECT_TRUE(seen);
    EXPECT_EQ(d.m_fMergeRadius, -1.0f);

    // Allowed: the box switches both fields, and its radius comes back.
    CSPMergeScansDlg allowed;
    // The flag is still true from the first dialog and has to be reset, or the second check would
    // pass even if no form opened.
    seen = false;
    orvena::test::WhenFormOpens<orvena::dialogs::CSPMergeScansForm>(
        [](QWidget* f) {
            EXPECT_TRUE(Checked(f, dlg::SPMergeScansRemoveOverlaps));
            // The box starts checked, so the first click switches the function off and locks both
            // fields, and the second unlocks them before the radius is typed.
            Find<QCheckBox>(f, dlg::SPMergeScansRemoveOverlaps)->click();
            EXPECT_FALSE(Enabled(f, dlg::SPMergeScansMergeRadius));
            EXPECT_FALSE(Enabled(f, dlg::SPMergeScansCylinderLength));
            Find<QCheckBox>(f, dlg::SPMergeScansRemoveOverlaps)->click();
            EXPECT_TRUE(Enabled(f, dlg::SPMergeScansMergeRadius));
            Find<QLineEdit>(f, dlg::SPMergeScansMergeRadius)->setText("0.09");
            Ok(f);
        },
        &seen);
    ASSERT_TRUE(allowed.DoModal());
    EXPECT_TRUE(seen);
    EXPECT_FLOAT_EQ(allowed.m_fMergeRadius, 0.09f);
}

TEST_F(ScanFormTest, FilterMeshKeepOnlyLargestDisablesThePartSize)
{
    CSPFilterMeshDlg d;
    // Set to 0 so that the part size starts enabled and the click below is seen to lock it.
    d.m_nKeepOnlyLargest = 0;
    bool seen = false;
    orvena::test::WhenFormOpens<orvena::dialogs::CSPFilterMeshForm>(
        [](QWidget* f) {
            EXPECT_EQ(f->windowTitle(), "Filter Mesh");
            EXPECT_TRUE(Enabled(f, dlg::SPFilterMeshMinPartSize));
            Find<QCheckBox>(f, dlg::SPFilterMeshKeepOnlyLargest)->click();
            EXPECT_FALSE(Enabled(f, dlg::SPFilterMeshMinPartSize));
            EXPECT_FALSE(Enabled(f, dlg::SPFilterMeshAngle));   // the spike filter starts off
            Find<QCheckBox>(f, dlg::SPFilterMeshSpike)->click();
            EXPECT_TRUE(Enabled(f, dlg::SPFilterMeshAngle));
            for (const char* text : {"Laplace Filter", "Spike Filter", "Remove Small Parts", "Min. Partsize:", "Tris",
                                     "Keep only largest:", "Angle:"})
                EXPECT_TRUE(Texts(f).contains(text)) << text;
            Ok(f);
        },
        &seen);
    ASSERT_TRUE(d.DoModal());
    EXPECT_TRUE(seen);
    // Keeping only the largest part is handed on as a limit of -1 in place of a triangle count.
    EXPECT_EQ(d.GetPartLimit(), -1);
    // The angle field was not edited, so this is its starting value of 65 degrees, converted to
    // radians: 65 * 0.017453292 is about 1.134.
    EXPECT_FLOAT_EQ(d.GetSpikeAngle(), 65.0f * 0.017453292f);
}

TEST_F(ScanFormTest, FilterCloudGroupsSwitchTheirFieldsAndCancelKeepsTheDefaults)
{
    CSPFilterCloudDlg d;
    bool seen = false;
    orvena::test::WhenFormOpens<orvena::dialogs::CSPFilterCloudForm>(
        [](QWidget* f) {
            EXPECT_EQ(f->windowTitle(), "Filter Cloud");
            EXPECT_FALSE(Enabled(f, dlg::SPFilterCloudSpaceRadius));
            EXPECT_TRUE(Enabled(f, dlg::SPFilterCloudMedianRadius));
            // The group's own box rules its fields: the radius is locked until the box is checked,
            // and the cylinder length is unlocked with it.
            Find<QCheckBox>(f, dlg::SPFilterCloudSpaceSampling)->click();
            EXPECT_TRUE(Enabled(f, dlg::SPFilterCloudSpaceRadius));
            EXPECT_TRUE(Enabled(f, dlg::SPFilterCloudSpaceCylinderLength));
            // The cylinder option starts checked, so this click clears it and locks the length
            // again, although the group itself stays on.
            Find<QCheckBox>(f, dlg::SPFilterCloudSpaceUseCylinder)->click();
            EXPECT_FALSE(Enabled(f, dlg::SPFilterCloudSpaceCylinderLength));
            for (const char* text : {"Remove Outliers", "Space Sampling", "Smoothing", "Median Sampling",
                                     "Grow Radius: ", "Number of Points:", "Use Cylinder:", "Max. Deviation:"})
                EXPECT_TRUE(Texts(f).contains(text)) << text;
            Find<QAbstractButton>(f, orvena::ui::IDCANCEL)->click();
        },
        &seen);
    EXPECT_FALSE(d.DoModal());
    EXPECT_TRUE(seen);
    // Both boxes were changed in the form before Cancel. The model still holds 0 and 1, so the
    // form writes nothing back unless it is accepted.
    EXPECT_EQ(d.m_nSpaceSampling, 0);
    EXPECT_EQ(d.m_nSpaceUseCylinder, 1);
}

}   // namespace
