// The intraoral options: the dialog on the settings record (first opening,
// Defaults with Cancel and with OK, the folder), and the profile loader's
// defaults.

#include <gtest/gtest.h>

#include "core/CORVASettings.h"
#include "platform/DialogModel.h"
#include "platform/testing/TestDoubles.h"
#include "scanners/intraoral/CIOOptionsDlg.h"

namespace {

using D = CIOOptionsDlg;
using orvena::platform::DialogModel;

// Each handler given to ExpectDialog plays the user: it reads or edits the dialog's fields, and
// its return value stands for the button, true for OK and false for Cancel. The record here is
// freshly constructed and never loaded from the profile, so the dialog shows zeros instead of the
// loader's defaults.
TEST(IntraOralOptions, TheFirstOpeningShowsZerosAndAnEmptyFolder)
{
    orvena::platform::testing::TestServices services;
    CORVASettings settings;
    services.ui.ExpectDialog(D::IDD, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Options");
        EXPECT_EQ(m.GetFloat(D::IDC_MAX_SIDE_LENGTH), 0.0);
        EXPECT_EQ(m.GetInt(D::IDC_ITERATIONS), 0);
        EXPECT_EQ(m.GetFloat(D::IDC_SEARCH_RADIUS), 0.0);
        EXPECT_EQ(m.GetText(D::IDC_DIRECTORY), "");
        EXPECT_FALSE(m.GetBool(D::IDC_INVERT_NORMALS));
        return false;
    });
    EXPECT_FALSE(orvena::scanners::RunIntraOralOptions(settings.m_IntraOral));
    EXPECT_TRUE(services.ui.Done());
}

TEST(IntraOralOptions, DefaultsReachTheRecordOnlyThroughOkAndKeepTheFolder)
{
    orvena::platform::testing::TestServices services;
    CORVASettings::IntraOralSettings record;
    // Every value differs from what SetDefaults gives (0.4, 15, 5 and off), so a default that
    // slipped into the record despite Cancel would fail one of the comparisons below.
    record.m_fMeshMaxSideLen = 1.25f;
    record.m_fRegSeachRadFac = 7.0f;
    record.m_nSmoothIter = 2;
    record.m_strDataPath = "/scans";
    record.m_nInvNrv = 1;
    const CORVASettings::IntraOralSettings before = record;

    services.ui.ExpectDialog(D::IDD, [](DialogModel& m) {
        // 1.25 has an exact binary form, so the float member equals the double literal without a
        // tolerance.
        EXPECT_EQ(m.GetFloat(D::IDC_MAX_SIDE_LENGTH), 1.25);
        EXPECT_TRUE(m.GetBool(D::IDC_INVERT_NORMALS));
        D::SetDefaults(m);
        return false;   // Cancel
    });
    EXPECT_FALSE(orvena::scanners::RunIntraOralOptions(record));
    EXPECT_EQ(record.m_fMeshMaxSideLen, before.m_fMeshMaxSideLen);
    EXPECT_EQ(record.m_fRegSeachRadFac, before.m_fRegSeachRadFac);
    EXPECT_EQ(record.m_nSmoothIter, before.m_nSmoothIter);
    EXPECT_EQ(record.m_strDataPath, before.m_strDataPath);
    EXPECT_EQ(record.m_nInvNrv, before.m_nInvNrv);

    // The record still holds its starting values here, because the cancelled dialog changed only
    // its own fields. The same SetDefaults call now ends in OK.
    services.ui.ExpectDialog(D::IDD, [](DialogModel& m) {
        D::SetDefaults(m);
        EXPECT_EQ(m.GetText(D::IDC_DIRECTORY), "/scans");
        return true;
    });
    EXPECT_TRUE(orvena::scanners::RunIntraOralOptions(record));
    EXPECT_EQ(record.m_fMeshMaxSideLen, 0.4f);
    EXPECT_EQ(record.m_nSmoothIter, 5);
    EXPECT_EQ(record.m_fRegSeachRadFac, 15.0f);
    EXPECT_EQ(record.m_nInvNrv, 0);
    EXPECT_EQ(record.m_strDataPath, "/scans");

    // OK copies every field back, the folder as typed.
    services.ui.ExpectDialog(D::IDD, [](DialogModel& m) {
        // This third dialog opens on the defaults just stored, so the flag goes from 0 to 1 and
        // the iterations from 5 to -3.
        m.SetText(D::IDC_DIRECTORY, "/other");
        m.SetBool(D::IDC_INVERT_NORMALS, true);
        m.SetInt(D::IDC_ITERATIONS, -3);   // no range check
        return true;
    });
    EXPECT_TRUE(orvena::scanners::RunIntraOralOptions(record));
    EXPECT_EQ(record.m_strDataPath, "/other");
    EXPECT_EQ(record.m_nInvNrv, 1);
    EXPECT_EQ(record.m_nSmoothIter, -3);
    EXPECT_TRUE(services.ui.Done());
}

TEST(IntraOralOptions, TheRecordStartsAtZeroAndAnEmptyProfileLoadsTheDefaults)
{
    // The services also hold the profile that the settings load from and save to. It starts empty,
    // so the first load finds no entry and takes the default for each member.
    orvena::platform::testing::TestServices services;
    CORVASettings settings;
    EXPECT_EQ(settings.m_IntraOral.m_fMeshMaxSideLen, 0.0f);
    EXPECT_EQ(settings.m_IntraOral.m_nSmoothIter, 0);
    EXPECT_EQ(settings.m_IntraOral.m_strDataPath, "");
    settings.LoadIntraOralSettings();
    EXPECT_EQ(settings.m_IntraOral.m_fMeshMaxSideLen, 0.4f);
    EXPECT_EQ(settings.m_IntraOral.m_nSmoothIter, 5);
    EXPECT_EQ(settings.m_IntraOral.m_fRegSeachRadFac, 15.0f);
    EXPECT_EQ(settings.m_IntraOral.m_strDataPath, "C:");
    EXPECT_EQ(settings.m_IntraOral.m_nInvNrv, 0);

    // A text that does not parse leaves the member as it was.
    services.profile.WriteString("IntraOral", "MeshMaxSideLen", "wide");
    // A valid entry beside the unreadable one shows that the failed parse does not stop the rest
    // of the load.
    services.profile.WriteString("IntraOral", "SmoothIter", "7");
    // 2.5 is neither the initial 0 nor the default 0.4, so finding it after the load proves the
    // member was left alone. A missing entry behaves differently: it yields the default.
    settings.m_IntraOral.m_fMeshMaxSideLen = 2.5f;
    settings.LoadIntraOralSettings();
    EXPECT_EQ(settings.m_IntraOral.m_fMeshMaxSideLen, 2.5f);
    EXPECT_EQ(settings.m_IntraOral.m_nSmoothIter, 7);

    settings.m_IntraOral.m_nInvNrv = 1;
    settings.SaveIntraOralSettings();
    // Floats are stored as text with six decimals, so 2.5 becomes "2.500000" and replaces the
    // unreadable "wide". The fallbacks passed to the getters differ from the expected values, so
    // an entry that was not written fails the test.
    EXPECT_EQ(services.profile.GetString("IntraOral", "MeshMaxSideLen", ""), "2.500000");
    EXPECT_EQ(services.profile.GetString("IntraOral", "RegSeachRadFac", ""), "15.000000");
    EXPECT_EQ(services.profile.GetString("IntraOral", "SmoothIter", ""), "7");
    EXPECT_EQ(services.profile.GetString("IntraOral", "DataPath", ""), "C:");
    EXPECT_EQ(services.profile.GetInt("IntraOral", "InvNrv", 0), 1);
}

}   // namespace
