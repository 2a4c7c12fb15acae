// The out-of-core "Options" in the running program through the application's
// command 33214, its controls reached by control id: the thirteen settings
// zero until the dialog is confirmed, the check boxes derived from them with
// their edits disabled, a click on a check box enabling or disabling its
// edit, "Defaults", the range of "Borderfilter:" refused on OK with the
// window open, Cancel, and nothing written to the settings file.

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QSettings>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "AppTestSupport.h"
#include "ModalFormSupport.h"
#include "app/CMainFrame.h"
#include "app/CORVAQtApp.h"
#include "dialogs/CWU_OptionsForm.h"
#include "platform_qt/DialogBase.h"
#include "platform_qt/DialogRegistry.h"
#include "resources/CommandIds.h"
#include "resources/Strings.h"
#include "scanners/outofcore/CWU_OptionsDlg.h"

namespace {

using orvena::dialogs::CWU_OptionsForm;
using orvena::platform::DialogModel;
using orvena::ui::DialogBase;
using orvena::ui::IDCANCEL;
using orvena::ui::IDOK;
using orvena::ui::RangeText;
using Settings = CORVASettings::WUSettings;
using O = CWU_OptionsDlg;

using orvena::test::Click;
using orvena::test::Type;
using orvena::test::WhenOpen;

// Every limit on, every value away from 0 and from both sets of defaults.
Settings Filled()
{
    // Limits are switched off in two ways: m_fCylRad and m_nSplitLimit by the value -1, the two
    // cylinder ends by their m_nDoCyl flags at 0. With 8.5, 250 and both flags at 1, no check that
    // disables an edit starts out set.
    Settings s;
    s.m_fConfFilter = 0.45f;
    s.m_fCylBottom = 12.5f;
    s.m_fCylTop = 30.25f;
    s.m_fCylRad = 8.5f;
    s.m_fMergeRad = 0.07f;
    s.m_fMaxFillArea = 6.5f;
    s.m_nSmoothVal = 4;
    s.m_nBorderFilter = 7;
    s.m_nDoCylBottom = 1;
    s.m_nDoCylTop = 1;
    s.m_nQuadFilter = 1;
    s.m_nSplitLimit = 250;
    s.m_nSkipVal = 3;
    return s;
}

using IntRow = orvena::test::FieldRow<Settings, int>;
using FloatRow = orvena::test::FieldRow<Settings, float>;
// Each row holds a control id, its member, the text shown for the value in Filled(), the text
// typed over it and the number expected after OK. The columns depend on each other:
// m_nBorderFilter is 7 in Filled(), so "7" is shown, and "10000" is typed as the highest value OK
// still accepts.
const IntRow kInts[] = {
    {O::IDC_SKIP_VAL, &Settings::m_nSkipVal, "3", "5", 5},
    {O::IDC_BORDER_FILTER, &Settings::m_nBorderFilter, "7", "10000", 10000},
    {O::IDC_SPLIT_LIMIT, &Settings::m_nSplitLimit, "250", "40", 40},
    {O::IDC_SMOOTH_VAL, &Settings::m_nSmoothVal, "4", "6", 6},
};
// The shown texts also fix the number format: 0.07f has to appear as "0.07" and 30.25f as "30.25",
// without the extra digits of a float's exact value.
const FloatRow kFloats[] = {
    {O::IDC_CONF_FILTER, &Settings::m_fConfFilter, "0.45", "0.25", 0.25f},
    {O::IDC_CYL_RAD, &Settings::m_fCylRad, "8.5", "9.5", 9.5f},
    {O::IDC_CYL_BOTTOM, &Settings::m_fCylBottom, "12.5", "11", 11.0f},
    {O::IDC_CYL_TOP, &Settings::m_fCylTop, "30.25", "33", 33.0f},
    {O::IDC_MERGE_RAD, &Settings::m_fMergeRad, "0.07", "0.06", 0.06f},
    {O::IDC_MAX_FILL_AREA, &Settings::m_fMaxFillArea, "6.5", "7.5", 7.5f},
};

// Comparing bytes covers every member without listing them, so a new setting is included at once.
// It is stricter than comparing values: 0.0f and -0.0f differ, and padding bytes would count too,
// so Settings has to stay plain data.
void ExpectSame(const Settings& a, const Settings& b) { EXPECT_EQ(0, std::memcmp(&a, &b, sizeof(Settings))); }

struct OutOfCoreOptions : ::testing::Test {
    void SetUp() override
    {
        orvena::test::ResetSettings();
        running = orvena::test::StartApp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on with a
        // program that did not start.
        ASSERT_TRUE(running->started);
    }
    CORVAQtApp& App() { return *running->app; }
    orvena::platform::testing::ScriptedUi& Ui() { return running->ui; }
    // This is a reference into the running program's settings. Tests use it both to set the values
    // the dialog will copy in and to read what OK stored.
    Settings& WU() { return App().m_Settings.m_WU; }

    // Command 33214 with the form scripted by `act`.
    void RunOptions(std::function<void(CWU_OptionsForm*)> act)
    {
        // The script has to be registered before the command runs, because ExecuteCommand does not
        // return until the modal form closes. For the same reason `act` must end with a click on
        // OK or Cancel.
        bool seen = false;
        WhenOpen<CWU_OptionsForm>(std::move(act), &seen);
        // The expected dialog is answered by running the real form on the main window instead of
        // returning a fixed result, so the clicks and typed texts go through the actual controls.
        Ui().ExpectDialog(O::IDD,
                          [this](DialogModel& m) { return orvena::ui::RunModelDialog(m, App().GetMainFrame()); });
        ASSERT_TRUE(App().GetMainFrame()->ExecuteCommand(orvena::cmd::ID_WU_OPTIONS));
        // The checks on the form sit inside `act`. Without this flag a form that never opened
        // would skip them all and the test could still pass.
        EXPECT_TRUE(seen);
        EXPECT_TRUE(Ui().Done());
    }
    static bool Enabled(CWU_OptionsForm* form, int id) { return form->FindControl(id)->isEnabled(); }

    std::unique_ptr<orvena::test::RunningApp> running;
};

TEST_F(OutOfCoreOptions, CopiesTheSettingsInAndBackOnOkWithoutWritingThem)
{
    EXPECT_EQ(orvena::resources::CommandStatusTip(orvena::cmd::ID_WU_OPTIONS), "Changes options");
    EXPECT_EQ(orvena::resources::CommandToolTip(orvena::cmd::ID_WU_OPTIONS), "Options");
    // The start-up reads no out-of-core settings.
    ExpectSame(WU(), Settings{});
    WU() = Filled();
    RunOptions([&](CWU_OptionsForm* form) {
        EXPECT_EQ(form->windowTitle(), "Options");
        for (const IntRow& r : kInts)
            EXPECT_EQ(form->GetItemText(r.id), r.shown) << r.id;
        for (const FloatRow& r : kFloats)
            EXPECT_EQ(form->GetItemText(r.id), r.shown) << r.id;
        // The "ignore" and "keep" checks are the inverse of a limit being on, so with all limits
        // on they are clear. Only "Use Quadrics" follows its setting directly, and m_nQuadFilter
        // is 1.
        for (int id : O::Checks)
            EXPECT_EQ(form->GetCheck(id), id == O::IDC_USE_QUADRICS ? 1 : 0) << id;
        for (const O::EnablePair& p : O::EnablePairs)
            EXPECT_TRUE(Enabled(form, p.editId)) << p.editId;
        // Label texts and group titles go into one list, so the check below proves that a text is
        // present, not where it stands or which kind of widget carries it.
        QStringList texts;
        for (const QLabel* label : form->findChildren<QLabel*>())
            texts << label->text();
        for (const QGroupBox* group : form->findChildren<QGroupBox*>())
            texts << group->title();
        for (const char* text : {"Scan Preprocessing", "Cloud Generation", "Hole Filling", "Confidence-Filter:",
                                 "(0...1)", "Radius Scancylinder:", "Bottom Scancylinder:", "Top Scancylinder:",
                                 "Skip Value:", "Merge Radius:", "Borderfilter:", "Split Limit:", "Points",
                                 "Smoothing:", "0: none ... 10: max", "Max. Holesize:", "mm\u00b2", "mm", "Pixel"})
            EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << text;
        orvena::test::ShootScreen("OutOfCoreOptions", nullptr);

        for (const IntRow& r : kInts)
            Type(form, r.id, r.typed);
        for (const FloatRow& r : kFloats)
            Type(form, r.id, r.typed);
        // The box starts set, so one click clears it and m_nQuadFilter goes from 1 to 0.
        Click(form, O::IDC_USE_QUADRICS);
        Click(form, IDOK);
    });
    for (const IntRow& r : kInts)
        EXPECT_EQ(WU().*r.member, r.read) << r.id;
    for (const FloatRow& r : kFloats)
        EXPECT_FLOAT_EQ(WU().*r.member, r.read) << r.id;
    EXPECT_EQ(WU().m_nQuadFilter, 0);
    EXPECT_EQ(WU().m_nDoCylBottom, 1);
    EXPECT_EQ(WU().m_nDoCylTop, 1);

    // The program is stopped before the file is opened, so that anything it saves on shutdown
    // would be seen as well.
    running->Stop();
    QSettings ini(orvena::test::SettingsFile(), QSettings::IniFormat);
    EXPECT_FALSE(ini.childGroups().contains("WU"));
}

// A limit switched off shows its check set and its edit disabled; clicks
// switch the edits; with the checks set OK stores the "off" values whatever
// the disabled edits hold.
TEST_F(OutOfCoreOptions, ChecksDisableTheirEditsAndOkStoresTheOffValues)
{
    WU() = Filled();
    // The radius has no flag of its own, so -1 replaces its value. The top keeps its 30.25 in
    // m_fCylTop while m_nDoCylTop is 0.
    WU().m_fCylRad = -1.0f;
    WU().m_nDoCylTop = 0;
    RunOptions([&](CWU_OptionsForm* form) {
        EXPECT_EQ(form->GetCheck(O::IDC_IGNORE_RADIUS), 1);
        EXPECT_EQ(form->GetCheck(O::IDC_IGNORE_TOP), 1);
        EXPECT_EQ(form->GetCheck(O::IDC_IGNORE_BOTTOM), 0);
        EXPECT_FALSE(Enabled(form, O::IDC_CYL_RAD));
        EXPECT_FALSE(Enabled(form, O::IDC_CYL_TOP));
        EXPECT_TRUE(Enabled(form, O::IDC_CYL_BOTTOM));
        EXPECT_TRUE(Enabled(form, O::IDC_SPLIT_LIMIT));

        // This check starts set, so the click clears it and enables the edit. The next two checks
        // start clear, and a click on them disables their edits.
        Click(form, O::IDC_IGNORE_TOP);
        EXPECT_TRUE(Enabled(form, O::IDC_CYL_TOP));
        Click(form, O::IDC_IGNORE_BOTTOM);
        EXPECT_FALSE(Enabled(form, O::IDC_CYL_BOTTOM));
        Click(form, O::IDC_KEEP_LARGEST);
        EXPECT_FALSE(Enabled(form, O::IDC_SPLIT_LIMIT));
        // "Use Quadrics" disables nothing.
        Click(form, O::IDC_USE_QUADRICS);
        EXPECT_TRUE(Enabled(form, O::IDC_BORDER_FILTER));
        // The radius check is still set, so "4.5" is dropped and -1 is stored. The top was
        // switched on again above, so "31" is stored as 31.
        Type(form, O::IDC_CYL_RAD, "4.5");
        Type(form, O::IDC_CYL_TOP, "31");
        Click(form, IDOK);
    });
    EXPECT_FLOAT_EQ(WU().m_fCylRad, -1.0f);
    EXPECT_EQ(WU().m_nSplitLimit, -1);
    EXPECT_EQ(WU().m_nDoCylBottom, 0);
    EXPECT_EQ(WU().m_nDoCylTop, 1);
    EXPECT_FLOAT_EQ(WU().m_fCylTop, 31.0f);
    EXPECT_EQ(WU().m_nQuadFilter, 0);
}

// "Defaults" writes its texts (split limit 1000, not the profile's -1) and
// the check boxes; only OK takes them over.
TEST_F(OutOfCoreOptions, DefaultsChangeOnlyTheControlsUntilOk)
{
    struct Default {
        int id;
        const char* text;
    } defaults[] = {
        {O::IDC_BORDER_FILTER, "0"}, {O::IDC_CONF_FILTER, "0.3"},  {O::IDC_CYL_BOTTOM, "14"},
        {O::IDC_CYL_RAD, "-1"},      {O::IDC_CYL_TOP, "35"},       {O::IDC_MERGE_RAD, "0.05"},
        {O::IDC_SMOOTH_VAL, "2"},    {O::IDC_SPLIT_LIMIT, "1000"}, {O::IDC_SKIP_VAL, "1"},
        {O::IDC_MAX_FILL_AREA, "5"},
    };
    // Cancel and OK run from the same starting values, which are set anew in each pass so that
    // neither depends on the other.
    for (bool ok : {false, true}) {
        WU() = Filled();
        // These two values open the form with "keep largest" and "ignore bottom" set and their
        // edits disabled. "Defaults" therefore has to clear both checks and enable both edits;
        // starting from plain Filled(), the checks on those edits would prove nothing.
        WU().m_nSplitLimit = -1;
        WU().m_nDoCylBottom = 0;
        RunOptions([&](CWU_OptionsForm* form) {
            Click(form, O::IDC_DEFAULTS);
            for (const Default& d : defaults)
                EXPECT_EQ(form->GetItemText(d.id), d.text) << d.id;
            // Only the radius check stays set, in line with the default text "-1". "Use Quadrics"
            // was set by Filled(), so "Defaults" has to clear it.
            for (int id : O::Checks)
                EXPECT_EQ(form->GetCheck(id), id == O::IDC_IGNORE_RADIUS ? 1 : 0) << id;
            EXPECT_FALSE(Enabled(form, O::IDC_CYL_RAD));
            EXPECT_TRUE(Enabled(form, O::IDC_SPLIT_LIMIT));
            EXPECT_TRUE(Enabled(form, O::IDC_CYL_BOTTOM));
            Click(form, ok ? IDOK : IDCANCEL);
        });
        if (!ok) {
            // The expected values are the ones set before the dialog, including the two changed
            // members, so a default leaking through on Cancel shows up in any field.
            Settings expected = Filled();
            expected.m_nSplitLimit = -1;
            expected.m_nDoCylBottom = 0;
            ExpectSame(WU(), expected);
            continue;
        }
        EXPECT_EQ(WU().m_nSplitLimit, 1000);
        EXPECT_EQ(WU().m_nQuadFilter, 0);
        EXPECT_FLOAT_EQ(WU().m_fCylRad, -1.0f);
        EXPECT_EQ(WU().m_nDoCylBottom, 1);
        EXPECT_EQ(WU().m_nDoCylTop, 1);
        EXPECT_FLOAT_EQ(WU().m_fCylBottom, 14.0f);
        EXPECT_FLOAT_EQ(WU().m_fCylTop, 35.0f);
        EXPECT_FLOAT_EQ(WU().m_fConfFilter, 0.3f);
        EXPECT_FLOAT_EQ(WU().m_fMergeRad, 0.05f);
        EXPECT_EQ(WU().m_nSmoothVal, 2);
        EXPECT_EQ(WU().m_nSkipVal, 1);
        EXPECT_EQ(WU().m_nBorderFilter, 0);
        EXPECT_FLOAT_EQ(WU().m_fMaxFillArea, 5.0f);
    }
}

// A Borderfilter outside 0..10000 keeps the window open on its field with the
// range message; Cancel then leaves every setting.
TEST_F(OutOfCoreOptions, BorderfilterOutsideItsRangeKeepsTheWindowOpen)
{
    WU() = Filled();
    RunOptions([&](CWU_OptionsForm* form) {
        // The two values lie one step outside each end of the range, 10000 + 1 and 0 - 1.
        for (const char* refused : {"10001", "-1"}) {
            Type(form, O::IDC_BORDER_FILTER, refused);
            // The message has to be announced before the click, since it comes up while OK is
            // being handled. Done() is checked within the loop so that each value must raise its
            // own message.
            Ui().ExpectMessage(RangeText(0, 10000));
            Click(form, IDOK);
            EXPECT_TRUE(Ui().Done()) << refused;
            EXPECT_TRUE(form->isVisible()) << refused;
            EXPECT_EQ(form->focusWidget(), form->FindControl(O::IDC_BORDER_FILTER)) << refused;
        }
        // A second, valid change is pending when Cancel is clicked. The comparison at the end thus
        // shows that neither the refused OKs nor Cancel stored anything: the smoothing value stays
        // 4, not 9.
        Type(form, O::IDC_SMOOTH_VAL, "9");
        Click(form, IDCANCEL);
    });
    ExpectSame(WU(), Filled());
}

}   // namespace
