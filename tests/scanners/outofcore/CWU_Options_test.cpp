// The out-of-core options: the profile defaults of the section "WU" beside
// the different texts of "Defaults", the check boxes derived from the
// settings on opening and turned back into them on OK, the enable rule, the
// range of "Borderfilter:", and Cancel.

#include <gtest/gtest.h>

#include <cstring>

#include "core/CORVASettings.h"
#include "platform/DialogModel.h"
#include "platform/testing/TestDoubles.h"
#include "scanners/outofcore/CWU_OptionsDlg.h"

namespace {

using D = CWU_OptionsDlg;
using orvena::platform::DialogModel;
using orvena::platform::testing::TestServices;
using WU = CORVASettings::WUSettings;

// Every setting away from 0 and from both sets of defaults; every limit on.
WU Filled()
{
    WU s;
    s.m_nBorderFilter = 7;
    s.m_fConfFilter = 0.45f;
    s.m_nDoCylBottom = 1;
    s.m_fCylBottom = 12.5f;
    s.m_nDoCylTop = 1;
    s.m_fCylTop = 30.25f;
    s.m_fCylRad = 8.5f;
    s.m_fMergeRad = 0.07f;
    s.m_nSmoothVal = 4;
    s.m_nQuadFilter = 1;
    s.m_nSplitLimit = 250;
    s.m_nSkipVal = 3;
    s.m_fMaxFillArea = 6.5f;
    return s;
}

// Compares the raw bytes, so a new setting is covered without a change here. This relies on the
// struct being plain data whose bytes are all set.
void ExpectSame(const WU& a, const WU& b) { EXPECT_EQ(0, std::memcmp(&a, &b, sizeof(WU))); }

bool Enabled(const DialogModel& m, int id) { return m.Field(id).enabled; }

TEST(CWU_Options, TheProfileDefaultsAreTheTableAndDifferFromTheDefaultsButton)
{
    TestServices services;
    CORVASettings settings;
    // Before loading, the settings are value-initialised; the profile defaults arrive only with
    // the call below.
    ExpectSame(settings.m_WU, WU{});
    settings.LoadWUSettings();
    // A reference, so the checks after the dialog read the updated settings through the same name.
    const WU& s = settings.m_WU;
    EXPECT_EQ(s.m_nBorderFilter, 0);
    EXPECT_FLOAT_EQ(s.m_fConfFilter, 0.3f);
    EXPECT_EQ(s.m_nDoCylBottom, 1);
    EXPECT_FLOAT_EQ(s.m_fCylBottom, 14.0f);
    EXPECT_EQ(s.m_nDoCylTop, 1);
    EXPECT_FLOAT_EQ(s.m_fCylTop, 35.0f);
    // -1 stands for no radius limit, just as -1 in the split limit stands for keeping the largest
    // part.
    EXPECT_FLOAT_EQ(s.m_fCylRad, -1.0f);
    EXPECT_FLOAT_EQ(s.m_fMergeRad, 0.05f);
    EXPECT_EQ(s.m_nSmoothVal, 2);
    EXPECT_EQ(s.m_nQuadFilter, 1);
    EXPECT_EQ(s.m_nSplitLimit, -1);
    EXPECT_EQ(s.m_nSkipVal, 1);
    EXPECT_FLOAT_EQ(s.m_fMaxFillArea, 5.0f);

    // The new value must reach the profile as text with six decimals. It also differs from the
    // default, so the 0.05 expected after "Defaults" shows that the button resets it.
    settings.m_WU.m_fMergeRad = 0.125f;
    settings.SaveWUSettings();
    EXPECT_EQ(services.profile.GetString("WU", "MergeRad", ""), "0.125000");
    EXPECT_EQ(services.profile.GetInt("WU", "SplitLimit", 0), -1);

    // "Defaults" then OK, from the profile defaults: a split limit of 1000
    // with "Keep Largest" and "Use Quadrics" cleared.
    services.ui.ExpectDialog(D::IDD, [](DialogModel& m) {
        D::OnDefaults(m);
        return true;
    });
    ASSERT_TRUE(orvena::scanners::RunWUOptions(settings.m_WU));
    // The two values in which the button departs from the profile defaults; the remaining checks
    // show that the others agree.
    EXPECT_EQ(s.m_nSplitLimit, 1000);
    EXPECT_EQ(s.m_nQuadFilter, 0);
    EXPECT_FLOAT_EQ(s.m_fCylRad, -1.0f);
    EXPECT_EQ(s.m_nDoCylBottom, 1);
    EXPECT_EQ(s.m_nDoCylTop, 1);
    EXPECT_FLOAT_EQ(s.m_fConfFilter, 0.3f);
    EXPECT_FLOAT_EQ(s.m_fCylBottom, 14.0f);
    EXPECT_FLOAT_EQ(s.m_fCylTop, 35.0f);
    EXPECT_FLOAT_EQ(s.m_fMergeRad, 0.05f);
    EXPECT_EQ(s.m_nSmoothVal, 2);
    EXPECT_EQ(s.m_nSkipVal, 1);
    EXPECT_EQ(s.m_nBorderFilter, 0);
    EXPECT_FLOAT_EQ(s.m_fMaxFillArea, 5.0f);
    EXPECT_TRUE(services.ui.Done());
}

// The check boxes on opening, and the edits they disable, for each way the
// settings can switch a limit off.
TEST(CWU_Options, OpeningDerivesTheChecksAndDisablesTheirEdits)
{
    struct Row {
        const char* what;
        // A plain function pointer is enough, since the lambdas capture nothing. Each one switches
        // off a single setting of the filled set.
        void (*change)(WU&);
        int check;
        int edit;   // 0: the check has no edit
    } rows[] = {
        {"no radius limit", [](WU& s) { s.m_fCylRad = -1.0f; }, D::IDC_IGNORE_RADIUS, D::IDC_CYL_RAD},
        {"no bottom limit", [](WU& s) { s.m_nDoCylBottom = 0; }, D::IDC_IGNORE_BOTTOM, D::IDC_CYL_BOTTOM},
        {"no top limit", [](WU& s) { s.m_nDoCylTop = 0; }, D::IDC_IGNORE_TOP, D::IDC_CYL_TOP},
        {"largest parts", [](WU& s) { s.m_nSplitLimit = -1; }, D::IDC_KEEP_LARGEST, D::IDC_SPLIT_LIMIT},
        {"short chain", [](WU& s) { s.m_nQuadFilter = 0; }, D::IDC_USE_QUADRICS, 0},
    };
    for (const Row& r : rows) {
        TestServices services;
        WU s = Filled();
        r.change(s);
        const WU before = s;
        // The script runs while the dialog is open, so its checks see the form as derived from the
        // settings, before any edit.
        services.ui.ExpectDialog(D::IDD, [&](DialogModel& m) {
            EXPECT_EQ(m.Title(), "Options");
            for (int id : D::Checks) {
                // "Use Quadrics" shows the flag itself; the others show its absence.
                const bool expected = id == D::IDC_USE_QUADRICS ? id != r.check : id == r.check;
                EXPECT_EQ(m.GetBool(id), expected) << r.what << " " << id;
            }
            // Only the edit that belongs to the changed setting may be disabled. The 0 of the last
            // row equals no edit, so there all of them must be enabled.
            for (const D::EnablePair& p : D::EnablePairs)
                EXPECT_EQ(Enabled(m, p.editId), p.editId != r.edit) << r.what << " " << p.editId;
            EXPECT_TRUE(Enabled(m, D::IDC_BORDER_FILTER)) << r.what;
            // Refuses the dialog, so opening it and deriving the checks may not alter the
            // settings.
            return false;
        });
        EXPECT_FALSE(orvena::scanners::RunWUOptions(s));
        ExpectSame(s, before);
        EXPECT_TRUE(services.ui.Done()) << r.what;
    }
}

TEST(CWU_Options, OkTurnsTheChecksIntoFlagsWhateverTheDisabledEditsHold)
{
    TestServices services;
    WU s = Filled();
    services.ui.ExpectDialog(D::IDD, [](DialogModel& m) {
        // Each edit gets a usable number although its check switches it off, to see which of them
        // survive OK.
        m.SetBool(D::IDC_KEEP_LARGEST, true);
        m.SetInt(D::IDC_SPLIT_LIMIT, 4321);
        m.SetBool(D::IDC_IGNORE_RADIUS, true);
        m.SetFloat(D::IDC_CYL_RAD, 9.75);
        m.SetBool(D::IDC_IGNORE_BOTTOM, true);
        m.SetFloat(D::IDC_CYL_BOTTOM, 3.5);
        m.SetBool(D::IDC_IGNORE_TOP, true);
        m.SetFloat(D::IDC_CYL_TOP, 41.5);
        m.SetBool(D::IDC_USE_QUADRICS, false);
        // Brings the enabled states in line with the boxes just set; the loop below reads them.
        D::UpdateControls(m);
        for (const D::EnablePair& p : D::EnablePairs)
            EXPECT_FALSE(Enabled(m, p.editId)) << p.editId;
        m.SetFloat(D::IDC_CONF_FILTER, 0.8);
        m.SetFloat(D::IDC_MERGE_RAD, 0.09);
        m.SetInt(D::IDC_SMOOTH_VAL, 9);
        m.SetInt(D::IDC_SKIP_VAL, 2);
        m.SetFloat(D::IDC_MAX_FILL_AREA, 12.0);
        m.SetInt(D::IDC_BORDER_FILTER, 10000);
        return true;
    });
    ASSERT_TRUE(orvena::scanners::RunWUOptions(s));
    // The typed 4321 and 9.75 are dropped: these two settings have no separate flag, so -1 in the
    // value itself has to say that the limit is off.
    EXPECT_EQ(s.m_nSplitLimit, -1);
    EXPECT_FLOAT_EQ(s.m_fCylRad, -1.0f);
    EXPECT_EQ(s.m_nDoCylBottom, 0);
    EXPECT_EQ(s.m_nDoCylTop, 0);
    // The bottom and top keep what was entered: only their flags switch them off.
    EXPECT_FLOAT_EQ(s.m_fCylBottom, 3.5f);
    EXPECT_FLOAT_EQ(s.m_fCylTop, 41.5f);
    EXPECT_EQ(s.m_nQuadFilter, 0);
    EXPECT_FLOAT_EQ(s.m_fConfFilter, 0.8f);
    EXPECT_FLOAT_EQ(s.m_fMergeRad, 0.09f);
    EXPECT_EQ(s.m_nSmoothVal, 9);
    EXPECT_EQ(s.m_nSkipVal, 2);
    EXPECT_FLOAT_EQ(s.m_fMaxFillArea, 12.0f);
    EXPECT_EQ(s.m_nBorderFilter, 10000);

    // With the checks cleared the edits are taken as entered.
    services.ui.ExpectDialog(D::IDD, [](DialogModel& m) {
        for (int id : {D::IDC_KEEP_LARGEST, D::IDC_IGNORE_RADIUS, D::IDC_IGNORE_BOTTOM, D::IDC_IGNORE_TOP})
            m.SetBool(id, false);
        m.SetBool(D::IDC_USE_QUADRICS, true);
        // 0 is an ordinary entry for the split limit and the radius, and must not be taken for the
        // -1 that switches them off.
        m.SetInt(D::IDC_SPLIT_LIMIT, 0);
        m.SetFloat(D::IDC_CYL_RAD, 0.0);
        D::UpdateControls(m);
        for (const D::EnablePair& p : D::EnablePairs)
            EXPECT_TRUE(Enabled(m, p.editId)) << p.editId;
        return true;
    });
    ASSERT_TRUE(orvena::scanners::RunWUOptions(s));
    EXPECT_EQ(s.m_nSplitLimit, 0);
    EXPECT_FLOAT_EQ(s.m_fCylRad, 0.0f);
    // The flags follow the boxes back to 1, although no bottom or top value was typed in this run.
    EXPECT_EQ(s.m_nDoCylBottom, 1);
    EXPECT_EQ(s.m_nDoCylTop, 1);
    EXPECT_EQ(s.m_nQuadFilter, 1);
    EXPECT_TRUE(services.ui.Done());
}

// A Borderfilter outside 0..10000 is refused (the form stays open; a
// scripted answer changes nothing), its bounds are taken; Cancel after
// "Defaults" changes nothing either.
TEST(CWU_Options, BorderfilterOutsideItsRangeAndCancelChangeNothing)
{
    TestServices services;
    const WU before = Filled();
    // One step beyond each end of the range.
    for (int refused : {-1, 10001}) {
        // A fresh copy per pass, so that one case cannot influence the next.
        WU s = before;
        services.ui.ExpectDialog(D::IDD, [refused](DialogModel& m) {
            const auto& f = m.Field(D::IDC_BORDER_FILTER);
            EXPECT_TRUE(f.hasRange);
            EXPECT_EQ(f.minimum, 0.0);
            EXPECT_EQ(f.maximum, 10000.0);
            m.SetInt(D::IDC_BORDER_FILTER, refused);
            // A valid edit beside the refused one: it must be lost too, because the form is taken
            // as a whole or not at all.
            m.SetInt(D::IDC_SMOOTH_VAL, 8);
            return true;
        });
        EXPECT_FALSE(orvena::scanners::RunWUOptions(s)) << refused;
        ExpectSame(s, before);
    }
    // The ends of the range themselves belong to it.
    for (int taken : {0, 10000}) {
        WU s = before;
        services.ui.ExpectDialog(D::IDD, [taken](DialogModel& m) {
            m.SetInt(D::IDC_BORDER_FILTER, taken);
            return true;
        });
        EXPECT_TRUE(orvena::scanners::RunWUOptions(s)) << taken;
        EXPECT_EQ(s.m_nBorderFilter, taken);
    }
    WU s = before;
    services.ui.ExpectDialog(D::IDD, [](DialogModel& m) {
        // "Defaults" changes the form alone. It ticks "Ignore Radius", which disables the radius
        // edit, and clears "Keep Largest", which leaves the split limit open for editing.
        D::OnDefaults(m);
        EXPECT_TRUE(m.GetBool(D::IDC_IGNORE_RADIUS));
        EXPECT_FALSE(Enabled(m, D::IDC_CYL_RAD));
        EXPECT_TRUE(Enabled(m, D::IDC_SPLIT_LIMIT));
        return false;
    });
    // The settings are written on OK and not by the button, so cancelling here leaves them byte
    // for byte as they were.
    EXPECT_FALSE(orvena::scanners::RunWUOptions(s));
    ExpectSame(s, before);
    EXPECT_TRUE(services.ui.Done());
}

}   // namespace
