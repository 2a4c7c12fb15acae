/*
 * Drives the Options dialog through the menu command and compares three places after each step:
 * the dialog's controls, the settings in memory and the settings file. ExecuteCommand does not
 * return until the modal dialog closes, so the steps inside it are handed over beforehand as a
 * function that a timer calls once the dialog is up. Settings are reset and preset before the
 * program starts, because it reads them at that point. One test calls the database copy directly,
 * with no dialog shown, to check how it treats links.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "app/COptionDlg.h"
#include "resources/CommandIds.h"

namespace {

using orvena::test::StartApp;

// Acts on the Options dialog once the command has opened it (modal loop).
void WhenOptionsOpen(const std::function<void(COptionDlg*)>& act)
{
    // Has to be called before ExecuteCommand, which blocks until the dialog closes. The timer
    // keeps its own copy of the action, so a temporary function can be passed; what that function
    // captures by reference must still outlive the dialog.
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        // The cast stays null until the active modal window is the Options dialog, so earlier
        // ticks do nothing.
        if (auto* dlg = qobject_cast<COptionDlg*>(QApplication::activeModalWidget())) {
            // Stopped before the action runs: message boxes or nested event loops in it could
            // otherwise let the timer fire again and start the action twice. The timer is in its
            // own signal here, hence deleteLater instead of delete.
            timer->stop();
            timer->deleteLater();
            act(dlg);
        }
    });
    timer->start();
}

// Reads the raw bytes, so files can be compared exactly. A file that cannot be opened gives an
// empty string.
std::string ReadFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void SetText(COptionDlg* dlg, int id, const char* text) { dlg->Control<QLineEdit>(id)->setText(text); }
// The click runs its handlers before it returns, so results can be checked on the next line. On a
// disabled button it does nothing.
void Click(COptionDlg* dlg, int id) { dlg->Control<QAbstractButton>(id)->click(); }

// Opens the dialog three times in one run: a refused OK followed by an accepted one, a dimension
// reset with Cancel, and a move to a new order folder. Each round builds on the settings the one
// before left.
TEST(OptionDlg, ShowsTheSettingsAndStoresTheChangesAtOnce)
{
    namespace fs = std::filesystem;
    // Comes first, since a reset after the presets would wipe them.
    orvena::test::ResetSettings();
    const fs::path oldOrders = orvena::test::HomeFolder() / "orders-old";
    const fs::path clash = orvena::test::HomeFolder() / "orders-clash";
    fs::create_directories(oldOrders);
    fs::create_directories(clash);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // program starts.
    std::ofstream(oldOrders / "1700000000.kxo") << "old archive";
    std::ofstream(oldOrders / "Index.tlb") << "index";
    // Same name as the old archive but other content, so an overwrite would show.
    std::ofstream(clash / "1700000000.kxo") << "other archive";
    orvena::test::PresetSetting("Settings/ArchivePath", QString::fromStdString(oldOrders.string()));
    // The hook belongs to the application class and not to this run, so it stays set until it is
    // cleared at the end of the test.
    CORVAQtApp::SetBrowseFolderHook([](std::string& path, const std::string& title) {
        EXPECT_EQ(title, "Select import folder:");
        path = "/data/import";
        return true;
    });

    auto running = StartApp();
    ASSERT_TRUE(running->started);
    CORVAQtApp& app = *running->app;
    auto& ui = running->ui;
    // Shows that the steps in the dialog ran at all; without it a dialog that never opened would
    // pass unnoticed.
    bool opened = false;
    WhenOptionsOpen([&](COptionDlg* dlg) {
        opened = true;
        EXPECT_EQ(dlg->windowTitle(), "Options");
        EXPECT_EQ(dlg->GetItemText(COptionDlg::IDC_REFLECTION), "0.3");
        EXPECT_EQ(dlg->GetItemText(COptionDlg::IDC_TRANSITION), "2.50");
        EXPECT_EQ(dlg->GetItemText(COptionDlg::IDC_FOLD_DISTANCE), "20.00");
        EXPECT_EQ(dlg->GetItemText(COptionDlg::IDC_IMPORT_REDUCTION), "0.010");
        EXPECT_EQ(dlg->GetItemText(COptionDlg::IDC_CURRENT_FOLDER), oldOrders.string());
        EXPECT_FALSE(dlg->FindControl(COptionDlg::IDC_CURRENT_FOLDER)->isEnabled());
        // With outer beading off, its thickness field is disabled; ticking the box further down
        // enables it.
        EXPECT_EQ(dlg->GetCheck(COptionDlg::IDC_OUTER_BEADING), 0);
        EXPECT_FALSE(dlg->FindControl(COptionDlg::IDC_BEADING_THICKNESS)->isEnabled());
        EXPECT_EQ(dlg->Control<QComboBox>(COptionDlg::IDC_LANGUAGE)->currentIndex(), 0);
        EXPECT_EQ(dlg->GetCheck(COptionDlg::IDC_AUTOSAVE), 1);

        // An unparsable length keeps the dialog open, and nothing is taken yet.
        dlg->SetCheck(COptionDlg::IDC_REDUCE, 1);
        SetText(dlg, COptionDlg::IDC_REFLECTION, "0.5");
        SetText(dlg, COptionDlg::IDC_TRANSITION, "3.25");
        // Reflection and transition are valid here and only the fold distance is not. The settings
        // still read 0.3 and 2.5 after OK, so the fields are checked before any value is taken
        // over.
        SetText(dlg, COptionDlg::IDC_FOLD_DISTANCE, "abc");
        ui.ExpectMessage("Invalid parameters!");
        Click(dlg, orvena::ui::IDOK);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_FLOAT_EQ(app.m_Settings.m_fTrayTransDist, 2.5f);
        EXPECT_FLOAT_EQ(app.m_Settings.m_fReflection, 0.3f);
        EXPECT_EQ(app.m_Settings.m_nReduce, 0);

        SetText(dlg, COptionDlg::IDC_FOLD_DISTANCE, "15");
        Click(dlg, COptionDlg::IDC_OUTER_BEADING);
        EXPECT_TRUE(dlg->FindControl(COptionDlg::IDC_BEADING_THICKNESS)->isEnabled());
        // Ticking the box fills in a thickness of 2.50, which is stored below although the test
        // never types it.
        EXPECT_EQ(dlg->GetItemText(COptionDlg::IDC_BEADING_THICKNESS), "2.50");
        Click(dlg, COptionDlg::IDC_BROWSE_IMPORT);
        EXPECT_EQ(dlg->GetItemText(COptionDlg::IDC_IMPORT_FOLDER), "/data/import");
        dlg->Control<QComboBox>(COptionDlg::IDC_LANGUAGE)->setCurrentIndex(1);
        // A new folder that already holds an archive of the same name: nothing
        // is overwritten, and the order folder stays where the orders are.
        SetText(dlg, COptionDlg::IDC_NEW_FOLDER, clash.string().c_str());
        dlg->SetCheck(COptionDlg::IDC_COPY_DATABASE, 1);
        // Two messages from one OK, the copy error and then the language notice: a failed copy
        // does not stop the other changes or keep the dialog open.
        ui.ExpectMessage("Error copying database!");
        ui.ExpectMessage("Language will be changed after restart of application.");
        Click(dlg, orvena::ui::IDOK);
    });
    ASSERT_TRUE(app.GetMainFrame()->ExecuteCommand(orvena::cmd::ID_OPTIONS));
    EXPECT_TRUE(opened);
    EXPECT_TRUE(ui.Done());
    // The archive in the new folder keeps its content, and the index is not copied either,
    // although its name was free.
    EXPECT_EQ(ReadFile(clash / "1700000000.kxo"), "other archive");
    EXPECT_FALSE(fs::exists(clash / "Index.tlb"));

    const CORVASettings& s = app.m_Settings;
    EXPECT_EQ(s.m_nReduce, 1);
    EXPECT_FLOAT_EQ(s.m_fReflection, 0.5f);
    EXPECT_EQ(s.m_nLanguage, 1);
    // Stays at the old folder because the copy failed.
    EXPECT_EQ(s.m_strArchivePath, oldOrders.string());
    EXPECT_EQ(s.m_strImportPath, "/data/import");
    EXPECT_FLOAT_EQ(s.m_fDefFoldDistance, 15.0f);
    EXPECT_FLOAT_EQ(s.m_fBeadingOuterThickness, 2.5f);
    {
        // Stored at once, before any exit.
        QSettings ini(orvena::test::SettingsFile(), QSettings::IniFormat);
        EXPECT_EQ(ini.value("Settings/Reduce").toInt(), 1);
        // Numbers are stored as text with six decimals, so 0.5 reads back as 0.500000.
        EXPECT_EQ(ini.value("Settings/Reflection").toString(), "0.500000");
        EXPECT_EQ(ini.value("Settings/Language").toInt(), 1);
        EXPECT_EQ(ini.value("Settings/ImportPath").toString(), "/data/import");
        EXPECT_EQ(ini.value("TRAYCONST/TrayTransDist").toString(), "3.250000");
        EXPECT_EQ(ini.value("TRAYCONST/DefFoldDistance").toString(), "15.000000");
        EXPECT_EQ(ini.value("TRAYCONST/BeadingOuterThickness").toString(), "2.500000");
    }

    // Reset Dimensions stores the tray defaults at once; Cancel keeps them.
    const fs::path fresh = orvena::test::HomeFolder() / "orders-new";
    // Values unlike the defaults, so the reset has something to change: 9 goes back to 2 and notch
    // type 3 to 0.
    app.m_Settings.m_fDefThickness = 9.0f;
    app.m_Settings.m_nBiteRimNotchType = 3;
    WhenOptionsOpen([&](COptionDlg* dlg) {
        ui.ExpectMessage("Dimensions resetted!");
        Click(dlg, COptionDlg::IDC_RESET_DIMENSIONS);
        // Cancel drops what was typed in the dialog but does not take back the reset, which was
        // stored when its button was clicked.
        Click(dlg, orvena::ui::IDCANCEL);
    });
    ASSERT_TRUE(app.GetMainFrame()->ExecuteCommand(orvena::cmd::ID_OPTIONS));
    EXPECT_FLOAT_EQ(app.m_Settings.m_fDefThickness, 2.0f);
    EXPECT_EQ(app.m_Settings.m_nBiteRimNotchType, 0);
    EXPECT_FLOAT_EQ(app.m_Settings.m_fDefFoldDistance, 15.0f);   // not a tool dimension
    // Read from the file through a fresh QSettings, so the value must have been written and not
    // just changed in memory.
    EXPECT_EQ(QSettings(orvena::test::SettingsFile(), QSettings::IniFormat).value("TRAYCONST/DefThickness").toString(),
              "2.000000");

    // A new, empty folder with Copy Database: every archive and the index move along.
    WhenOptionsOpen([&](COptionDlg* dlg) {
        // The test never creates this folder itself; it only names it.
        SetText(dlg, COptionDlg::IDC_NEW_FOLDER, fresh.string().c_str());
        dlg->SetCheck(COptionDlg::IDC_COPY_DATABASE, 1);
        Click(dlg, COptionDlg::IDC_OUTER_BEADING);   // cleared: no outer beading
        EXPECT_EQ(dlg->GetItemText(COptionDlg::IDC_BEADING_THICKNESS), "");
        Click(dlg, orvena::ui::IDOK);
    });
    ASSERT_TRUE(app.GetMainFrame()->ExecuteCommand(orvena::cmd::ID_OPTIONS));
    EXPECT_TRUE(ui.Done());
    // This time the copy succeeds, so the order folder follows to the new place.
    EXPECT_EQ(app.m_Settings.m_strArchivePath, fresh.string());
    EXPECT_EQ(ReadFile(fresh / "1700000000.kxo"), "old archive");
    EXPECT_EQ(ReadFile(fresh / "Index.tlb"), "index");
    // -1 is stored for no outer beading, the state with the box cleared and the field empty.
    EXPECT_FLOAT_EQ(app.m_Settings.m_fBeadingOuterThickness, -1.0f);
    // An empty hook ends the scripted folder choice for tests that run later in the same process.
    CORVAQtApp::SetBrowseFolderHook({});
}

// Copy Database reads the order folder's files at their names: an archive
// or an index reached through a link to a file elsewhere fails the copy
// like an unreadable one, and nothing of the link's target is copied.
TEST(OptionDlg, CopyDatabaseRefusesFilesReachedThroughALink)
{
    namespace fs = std::filesystem;
    orvena::test::ResetSettings();
    auto running = StartApp();
    ASSERT_TRUE(running->started);
    const fs::path home = orvena::test::HomeFolder();
    const fs::path from = home / "orders-linked", outside = home / "orders-linked-elsewhere";
    // One round with a linked archive beside an ordinary one, one with a linked index beside an
    // ordinary archive.
    for (const char* name : {"1700000001.kxo", "Index.tlb"}) {
        SCOPED_TRACE(name);
        for (const fs::path& folder : {from, outside, home / "orders-linked-copy"}) {
            // Emptied for each round, so that nothing copied in the first can be mistaken for a
            // result of the second.
            fs::remove_all(folder);
            fs::create_directories(folder);
        }
        std::ofstream(from / "1700000000.kxo") << "archive";
        std::ofstream(from / "Index.tlb") << "index";
        // Clears the name for the link. In the first round there is no such file yet, and remove
        // then just returns false.
        fs::remove(from / name);
        std::ofstream(outside / name) << "someone's file";
        fs::create_symlink(outside / name, from / name);
        // The dialog is built but not shown; the copy needs only the two folder names.
        COptionDlg dlg(running->app.get());
        running->ui.ExpectMessage("Error copying database!");
        EXPECT_FALSE(dlg.CopyDatabase(from.string(), (home / "orders-linked-copy").string()));
        EXPECT_TRUE(running->ui.Done());
        // symlink_status looks at the name itself and does not follow a link, so a link copied as
        // a link would be caught as well as a copied file.
        EXPECT_FALSE(fs::exists(fs::symlink_status(home / "orders-linked-copy" / name)));
        EXPECT_EQ(ReadFile(outside / name), "someone's file");
    }
}

// Each number field takes only what the program can work with; a refused OK
// says why, puts the focus on the field and changes nothing at all.
TEST(OptionDlg, RefusesNumbersOutsideTheirRangesAndChangesNothing)
{
    namespace fs = std::filesystem;
    orvena::test::ResetSettings();
    auto running = StartApp();
    ASSERT_TRUE(running->started);
    CORVAQtApp& app = *running->app;
    auto& ui = running->ui;
    const fs::path newFolder = orvena::test::HomeFolder() / "orders-refused";
    // A copy, not a reference, so it keeps the values from before the dialog.
    const CORVASettings before = app.m_Settings;
    const std::string ini = ReadFile(orvena::test::SettingsFile().toStdString());

    struct Case {
        int field;
        const char* text;
        const char* message;
    };
    // Text that is no number gets a message that depends on the field, while a number out of range
    // gets the range. "nan" counts as a number and is refused by the range; an empty thickness is
    // refused while outer beading is on.
    const Case cases[] = {
        {COptionDlg::IDC_REFLECTION, "shiny", "Please enter only numeric values!"},
        {COptionDlg::IDC_REFLECTION, "1.5", "Please enter a number between 0.000 and 1.000"},
        {COptionDlg::IDC_REFLECTION, "-0.1", "Please enter a number between 0.000 and 1.000"},
        {COptionDlg::IDC_TRANSITION, "-1", "Please enter a number between 0.050 and 10.000"},
        {COptionDlg::IDC_TRANSITION, "0", "Please enter a number between 0.050 and 10.000"},
        {COptionDlg::IDC_TRANSITION, "wide", "Invalid parameters!"},
        {COptionDlg::IDC_FOLD_DISTANCE, "-20", "Please enter a number between 0.000 and 100.000"},
        {COptionDlg::IDC_BEADING_THICKNESS, "-0.5", "Please enter a number between 0.000 and 10.000"},
        {COptionDlg::IDC_BEADING_THICKNESS, "", "Invalid parameters!"},
        {COptionDlg::IDC_IMPORT_REDUCTION, "2", "Please enter a number between 0.000 and 1.000"},
        {COptionDlg::IDC_IMPORT_REDUCTION, "nan", "Please enter a number between 0.000 and 1.000"},
    };
    bool opened = false;
    WhenOptionsOpen([&](COptionDlg* dlg) {
        opened = true;
        Click(dlg, COptionDlg::IDC_OUTER_BEADING);   // a thickness field to fill
        // Valid changes waiting beside each bad number. If a refused OK applied part of the
        // dialog, the checks at the end would see them.
        dlg->SetCheck(COptionDlg::IDC_REDUCE, 1);
        dlg->Control<QComboBox>(COptionDlg::IDC_LANGUAGE)->setCurrentIndex(1);
        SetText(dlg, COptionDlg::IDC_NEW_FOLDER, newFolder.string().c_str());
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.field << " '" << c.text << "'");
            // The good text is put back after each case, so there is one bad field at a time and
            // the message can be tied to it.
            const std::string kept = dlg->GetItemText(c.field);
            SetText(dlg, c.field, c.text);
            ui.ExpectMessage(c.message);
            Click(dlg, orvena::ui::IDOK);
            EXPECT_TRUE(ui.Done());
            EXPECT_TRUE(dlg->isVisible());
            // Asks the dialog for its own focus widget, which holds even when the window is not
            // the active one.
            EXPECT_EQ(dlg->focusWidget(), dlg->FindControl(c.field));   // focus within the dialog
            SetText(dlg, c.field, kept.c_str());
        }
        Click(dlg, orvena::ui::IDCANCEL);
    });
    ASSERT_TRUE(app.GetMainFrame()->ExecuteCommand(orvena::cmd::ID_OPTIONS));
    EXPECT_TRUE(opened);
    EXPECT_TRUE(ui.Done());
    // A refused OK must not create the new order folder either.
    EXPECT_FALSE(fs::exists(newFolder));
    EXPECT_EQ(app.m_Settings.m_nReduce, before.m_nReduce);
    EXPECT_EQ(app.m_Settings.m_nLanguage, before.m_nLanguage);
    EXPECT_FLOAT_EQ(app.m_Settings.m_fReflection, before.m_fReflection);
    EXPECT_FLOAT_EQ(app.m_Settings.m_fTrayTransDist, before.m_fTrayTransDist);
    EXPECT_FLOAT_EQ(app.m_Settings.m_fBeadingOuterThickness, before.m_fBeadingOuterThickness);
    // Compares the whole file, so a change to any stored setting would show, not just to the
    // fields checked above.
    EXPECT_EQ(ReadFile(orvena::test::SettingsFile().toStdString()), ini);

    // The bounds themselves are taken.
    WhenOptionsOpen([&](COptionDlg* dlg) {
        // Upper bounds for reflection and import reduction, lower bounds for transition and fold
        // distance. The beading box is off in this new dialog, since the last one was cancelled.
        SetText(dlg, COptionDlg::IDC_REFLECTION, "1");
        SetText(dlg, COptionDlg::IDC_TRANSITION, "0.05");
        SetText(dlg, COptionDlg::IDC_FOLD_DISTANCE, "0");
        SetText(dlg, COptionDlg::IDC_IMPORT_REDUCTION, "1");
        Click(dlg, orvena::ui::IDOK);
    });
    ASSERT_TRUE(app.GetMainFrame()->ExecuteCommand(orvena::cmd::ID_OPTIONS));
    EXPECT_TRUE(ui.Done());
    EXPECT_FLOAT_EQ(app.m_Settings.m_fReflection, 1.0f);
    EXPECT_FLOAT_EQ(app.m_Settings.m_fTrayTransDist, 0.05f);
    EXPECT_FLOAT_EQ(app.m_Settings.m_fDefFoldDistance, 0.0f);
    EXPECT_FLOAT_EQ(app.m_Settings.m_fDefImpRedTol, 1.0f);
}

}   // namespace
