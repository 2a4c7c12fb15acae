// "RivIRO Einstellungen" in the running program through the application's
// command 33115, its controls reached by control id: the nine settings zero
// until the dialog is confirmed, copied in and all back on OK, untouched on
// Cancel, a text that is no number refused, and nothing written to the
// settings file.

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QSettings>

#include <functional>
#include <memory>
#include <string>

#include "AppTestSupport.h"
#include "ModalFormSupport.h"
#include "app/CMainFrame.h"
#include "app/CORVAQtApp.h"
#include "dialogs/CRivIROOptionsForm.h"
#include "platform_qt/DialogBase.h"
#include "platform_qt/DialogRegistry.h"
#include "resources/CommandIds.h"
#include "scanners/velkor/CRivIROOptionsDlg.h"

namespace {

using orvena::dialogs::CRivIROOptionsForm;
using orvena::platform::DialogModel;
using orvena::ui::DialogBase;
using orvena::ui::IDCANCEL;
using orvena::ui::IDOK;
using Settings = CORVASettings::RivIROSettings;
using O = CRivIROOptionsDlg;

using orvena::test::Click;
using orvena::test::Type;
using orvena::test::WhenOpen;

// The numeric fields, with what Filled() shows.
using IntRow = orvena::test::FieldRow<Settings, int>;
using FloatRow = orvena::test::FieldRow<Settings, float>;
// A row holds the control id, the member, the text shown for Filled(), the text typed, and the
// value expected after OK. The typed values all differ from the filled ones, so a field that OK
// fails to copy back is caught.
const IntRow kInts[] = {
    {O::IDC_WIDTH, &Settings::m_nWidth, "556", "600", 600},
    {O::IDC_HEIGHT, &Settings::m_nHeight, "678", "700", 700},
    {O::IDC_BFILTER, &Settings::m_nBFilter, "3", "-2", -2},
    {O::IDC_BWIDTH, &Settings::m_nBWidth, "80", "81", 81},
};
// "15" and "12" pin that a whole float shows without decimals, and "1e3" that exponent notation is
// read, here as 1000.
const FloatRow kFloats[] = {
    {O::IDC_RESOLUTION, &Settings::m_fResolution, "0.025", "0.05", 0.05f},
    {O::IDC_CYL_RAD, &Settings::m_fCylRad, "5.333", "5.5", 5.5f},
    {O::IDC_ROT_CYL_RAD, &Settings::m_fRotCylRad, "5.473", "1e3", 1000.0f},
    {O::IDC_DELTA_X, &Settings::m_fDeltaX, "15", "14.75", 14.75f},
    {O::IDC_DELTA_Y, &Settings::m_fDeltaY, "12", "12.5", 12.5f},
};

// Follows the struct's member order, not the tables': resolution, then height 678 before width
// 556. The shown texts in kInts catch a swap.
Settings Filled() { return {0.025f, 678, 556, 3, 80, 5.333f, 5.473f, 15.0f, 12.0f}; }

// Compares the nine settings through the two tables, so a new setting goes unchecked until it has
// a row. Floats are compared exactly because callers expect untouched copies.
void ExpectSame(const Settings& a, const Settings& b)
{
    for (const IntRow& r : kInts)
        EXPECT_EQ(a.*r.member, b.*r.member) << r.id;
    for (const FloatRow& r : kFloats)
        EXPECT_EQ(a.*r.member, b.*r.member) << r.id;
}

struct VelkorOptions : ::testing::Test {
    void SetUp() override
    {
        // The reset comes before the start, so that the program comes up on reset settings.
        orvena::test::ResetSettings();
        running = orvena::test::StartApp();
        ASSERT_TRUE(running->started);
    }
    CORVAQtApp& App() { return *running->app; }
    orvena::platform::testing::ScriptedUi& Ui() { return running->ui; }
    // The program's live record, not a copy: tests preset the dialog through it and read the
    // result from it.
    Settings& Velkor() { return App().m_Settings.m_RivIRO; }

    // Command 33115 with the form scripted by `act`.
    void RunOptions(std::function<void(CRivIROOptionsForm*)> act)
    {
        bool seen = false;
        // Armed before the command, because the dialog runs modally inside it. `act` has to close
        // the form itself, or the command does not return.
        WhenOpen<CRivIROOptionsForm>(std::move(act), &seen);
        // The model is handed on to the real window over the main frame, so the form's own
        // controls are tested.
        Ui().ExpectDialog(O::IDD,
                          [this](DialogModel& m) { return orvena::ui::RunModelDialog(m, App().GetMainFrame()); });
        ASSERT_TRUE(App().GetMainFrame()->ExecuteCommand(orvena::cmd::ID_RIVIRO_OPTIONS));
        // Expectations inside `act` count for nothing if it never ran; this catches a form that
        // did not open.
        EXPECT_TRUE(seen);
        EXPECT_TRUE(Ui().Done());
    }

    std::unique_ptr<orvena::test::RunningApp> running;
};

TEST_F(VelkorOptions, CopiesTheNineSettingsInAndAllBackOnOkWithoutWritingThem)
{
    // The start-up reads no Velkor settings.
    ExpectSame(Velkor(), Settings{});
    Velkor() = Filled();
    RunOptions([&](CRivIROOptionsForm* form) {
        EXPECT_EQ(form->windowTitle(), "RivIRO Einstellungen");
        for (const IntRow& r : kInts)
            EXPECT_EQ(form->GetItemText(r.id), r.shown) << r.id;
        for (const FloatRow& r : kFloats)
            EXPECT_EQ(form->GetItemText(r.id), r.shown) << r.id;
        QStringList texts;
        for (const QLabel* label : form->findChildren<QLabel*>())
            texts << label->text();
        for (const QGroupBox* group : form->findChildren<QGroupBox*>())
            texts << group->title();
        // contains() compares whole strings, so the blank at the end of the third text is part of
        // the expected title.
        for (const char* text :
             {"Scandaten", "Zylinderradien", "F\u00fchrungslinien ",
              "Aufl\u00f6sung:", "Breite (Spalten):", "H\u00f6he (Zeilen):", "Randfilter:", "\u00dcberlappung:",
              "XY-Kalibration:", "Rot-Kalibration:", "Abstand in X:", "Abstand in Y:", "mm", "Pixel"})
            EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << text;
        orvena::test::ShootScreen("VelkorOptions", nullptr);
        for (const IntRow& r : kInts)
            Type(form, r.id, r.typed);
        for (const FloatRow& r : kFloats)
            Type(form, r.id, r.typed);
        Click(form, IDOK);
    });
    for (const IntRow& r : kInts)
        EXPECT_EQ(Velkor().*r.member, r.read) << r.id;
    // These values went through text, so a few units in the last place are allowed, unlike in
    // ExpectSame.
    for (const FloatRow& r : kFloats)
        EXPECT_FLOAT_EQ(Velkor().*r.member, r.read) << r.id;

    // Stopped before the file is read, so that anything written on shutdown would be found too.
    running->Stop();
    QSettings ini(orvena::test::SettingsFile(), QSettings::IniFormat);
    EXPECT_FALSE(ini.childGroups().contains("RivIRO"));
}

TEST_F(VelkorOptions, CancelAndATextThatIsNoNumberChangeNothing)
{
    for (const Settings& before : {Settings{}, Filled()}) {
        Velkor() = before;
        RunOptions([&](CRivIROOptionsForm* form) {
            // A height of 0 marks the pass with empty settings, where floats must show a plain "0"
            // as well.
            if (before.m_nHeight == 0) {
                for (const IntRow& r : kInts)
                    EXPECT_EQ(form->GetItemText(r.id), "0") << r.id;
                for (const FloatRow& r : kFloats)
                    EXPECT_EQ(form->GetItemText(r.id), "0") << r.id;
            }
            // Typing before Cancel makes the comparison below meaningful: the form now holds
            // values that must be dropped.
            for (const IntRow& r : kInts)
                Type(form, r.id, r.typed);
            Click(form, IDCANCEL);
        });
        ExpectSame(Velkor(), before);
    }
    // No number: the window stays open on the field; Cancel then leaves all.
    Velkor() = Filled();
    RunOptions([&](CRivIROOptionsForm* form) {
        Type(form, O::IDC_DELTA_X, "15");
        Type(form, O::IDC_HEIGHT, "viele");
        // Announced before the click, since the message comes up while OK is being handled.
        Ui().ExpectMessage(orvena::ui::NotNumericText());
        Click(form, IDOK);
        EXPECT_TRUE(form->isVisible());
        // Focus has to land on the field with the bad text, not on the valid one typed before it.
        EXPECT_EQ(form->focusWidget(), form->FindControl(O::IDC_HEIGHT));
        Click(form, IDCANCEL);
    });
    ExpectSame(Velkor(), Filled());
}

}   // namespace
