/*
 * Checks how the application object loads and saves its settings, sorts command-line files, finds
 * its database folder and libraries, and moves settings from an older generation. Each test builds
 * a TestServices first, because the application reads the in-memory profile while it is
 * constructed. Tests then change the profile, or files below the test environment's folders, and
 * look at the application's fields or the profile afterwards. Hooks for order index maintenance
 * and library reading are set on the class and outlive any one application, so the tests that
 * install them clear them again.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "core/CORVAApp.h"
#include "platform/testing/TestDoubles.h"

namespace {

using orvena::platform::MsgResult;
using orvena::platform::testing::TestServices;
using MemoryProfileKeys = orvena::platform::testing::MemoryProfile::KeyValues;

TEST(CORVAAppSettings, DisplayFieldsComeFromTheSettingsRecord)
{
    TestServices services;
    {
        // With nothing stored, the fields show their defaults. The block ends this application
        // before the profile is filled, and the next one starts from the stored values.
        CORVAApp app;
        EXPECT_EQ(app.m_fDefaultPtSize, 0.0f);
        EXPECT_EQ(app.m_nDispSampling, 1);
        EXPECT_EQ(app.m_nSTLVMode, 0);
        EXPECT_EQ(app.m_nRealTranspa, 1);
        EXPECT_FALSE(app.m_bIgnoreColors);
        EXPECT_FALSE(app.m_bIgnoreTextures);
        EXPECT_EQ(app.m_bGrid, 0);
        EXPECT_EQ(app.m_bAxesTriad, 1);
        EXPECT_EQ(app.m_Settings.m_nLanguage, 1);
    }
    services.profile.WriteInt("Settings", "DefaultPtSize", 3);
    services.profile.WriteInt("Settings", "DispSampling", 4);
    services.profile.WriteInt("Settings", "STLVMode", 1);      // not read: 0 at start
    services.profile.WriteInt("Settings", "RealTranspa", 0);   // not read: 1 at start
    CORVAApp app;
    // The stored integer 3 appears twice: as a float in the live display field and unchanged in
    // the settings record.
    EXPECT_EQ(app.m_fDefaultPtSize, 3.0f);
    EXPECT_EQ(app.m_Settings.m_nDefaultPtSize, 3);
    EXPECT_EQ(app.m_nDispSampling, 4);
    EXPECT_EQ(app.m_nSTLVMode, 0);
    EXPECT_EQ(app.m_nRealTranspa, 1);
    // Sampling below 1 is not accepted: both 0 and -3 load as 1. LoadSettings can be called again
    // on a running application.
    for (int stored : {0, -3}) {
        services.profile.WriteInt("Settings", "DispSampling", stored);
        app.LoadSettings();
        EXPECT_EQ(app.m_nDispSampling, 1) << stored;
    }
}

TEST(CORVAAppSettings, TheExitWritesTheWholeRecordOnceWithTheLiveDisplayValues)
{
    TestServices services;
    CORVAApp app;
    // Only the live fields are changed, not their copies in the record, so the save has to carry
    // them over before it writes.
    app.m_fDefaultPtSize = 5.0f;
    app.m_nDispSampling = 3;
    app.m_nRealTranspa = 0;   // a run-time switch; the store always gets 1
    app.m_Settings.m_fReflection = 0.7f;
    // The count is taken after construction, so that only flushes made by the save can raise it.
    const int flushesBefore = services.profile.flushes;
    app.SaveSettings();
    // The fallback -1 differs from each expected value, so a key that was not written fails the
    // check. The live 5.0 is stored as the integer 5.
    EXPECT_EQ(services.profile.GetInt("Settings", "DefaultPtSize", -1), 5);
    EXPECT_EQ(services.profile.GetInt("Settings", "DispSampling", -1), 3);
    EXPECT_EQ(services.profile.GetInt("Settings", "RealTranspa", -1), 1);
    // Fractions are stored as text with six decimals, so the second start below compares with
    // float tolerance.
    EXPECT_EQ(services.profile.GetString("Settings", "Reflection", ""), "0.700000");
    EXPECT_EQ(services.profile.GetInt("Settings", "RegVersionCtr", -1), 1);
    EXPECT_TRUE(services.profile.Has("TRAYCONST", "AutoSave"));
    EXPECT_GT(services.profile.flushes, flushesBefore);
    // A second start reads what the first one wrote.
    CORVAApp second;
    EXPECT_EQ(second.m_fDefaultPtSize, 5.0f);
    EXPECT_FLOAT_EQ(second.m_Settings.m_fReflection, 0.7f);
    EXPECT_EQ(second.m_Settings.m_nRegVersionCtr, 1);
}

TEST(CORVAAppCommandLine, ClassifiesTheFileByItsExtension)
{
    TestServices services;
    struct Case {
        const char* name;
        int result;
        bool keptName;
    };
    // Extensions match in any letter case and with a trailing blank, and an empty name is accepted
    // too. A job file that does not exist gives -1 like an unknown extension.
    const Case cases[] = {
        {"", 0, true},           {"model.stl", 0, true},   {"Model.STL", 0, true}, {"scan.ply", 0, true},
        {"scan.obj ", 0, true},  {"work.ovw", 0, true},    {"old.ovs", -1, true},  {"noextension", -1, true},
        {"notes.txt", -1, true}, {"missing.r2", -1, true},
    };
    for (const Case& c : cases) {
        // A new application for each case keeps the first-idle mark of one from reaching the next.
        CORVAApp app;
        std::string name = c.name;
        bool newDocument = false;
        EXPECT_EQ(app.ParseJobFile(name, newDocument), c.result) << c.name;
        // In all these cases the name comes back unchanged, in contrast to a job file that was
        // read, which empties it.
        EXPECT_EQ(name, c.name) << c.name;
        EXPECT_FALSE(newDocument) << c.name;
        EXPECT_EQ(app.m_nFirstIdle, 0) << c.name;
    }
}

TEST(CORVAAppCommandLine, AJobFileFillsTheJobRecordAndMarksTheFirstIdle)
{
    TestServices services;
    // The upper-case extension shows that job files too are recognized in any letter case.
    const auto job = services.env.root / "order.R2";
    // The temporary stream closes at the end of this statement, so the whole text is on disk
    // before it is parsed. Pfad_2 has no matching Typ_2 on purpose: its type must fall back to 1.
    std::ofstream(job) << "[AuftragInfos]\r\nAuftragsnummer=4711\r\nPatient=Doe\r\nTechniker=Kim\r\n"
                          "[STL-Files]\r\nPfad_1=C:\\scans\\upper.stl\r\nTyp_1=2\r\nPfad_2=C:\\scans\\lower.stl\r\n"
                          "Pfad_3=C:\\scans\\bite.stl\r\nTyp_3=5\r\n";
    CORVAApp app;
    std::string name = job.string();
    bool newDocument = false;
    ASSERT_EQ(app.ParseJobFile(name, newDocument), 0);
    // A job file is consumed: its name is cleared and a new document is requested, while -1 in the
    // first-idle field marks that the job is pending.
    EXPECT_TRUE(name.empty());
    EXPECT_TRUE(newDocument);
    EXPECT_EQ(app.m_nFirstIdle, -1);
    EXPECT_EQ(app.m_JobRecord.m_strOrderNumber, "4711");
    EXPECT_EQ(app.m_JobRecord.m_strPatient, "Doe");
    ASSERT_EQ(app.m_JobRecord.m_ScanPaths.size(), 3u);
    // The types stay aligned with the paths by index: 2 as given, 1 for the missing entry, 5 as
    // given.
    EXPECT_EQ(app.m_JobRecord.m_ScanTypes, (std::vector<int>{2, 1, 5}));
    // The job folder is the directory part of the scan paths, with its trailing backslash.
    EXPECT_EQ(app.m_JobRecord.m_strJobFolder, "C:\\scans\\");
}

TEST(CORVAAppDatabaseFolder, AskedForOnlyWhenNoneIsSet)
{
    TestServices services;
    // Stands in for the folder dialog. An empty answer acts like a cancelled dialog and leaves the
    // path alone; asked and title record how it was called.
    struct Browser : CORVAApp {
        std::string answer;
        int asked = 0;
        std::string title;
        bool BrowseForFolder(std::string& path, const std::string& t) override
        {
            ++asked;
            title = t;
            if (answer.empty())
                return false;
            path = answer;
            return true;
        }
    };
    std::vector<std::string> maintained;
    // The hook refers to the local list, so it must be cleared before this test returns; otherwise
    // a later call would write to a destroyed vector.
    CORVAApp::SetOrderIndexMaintenance([&](const std::string& folder) { maintained.push_back(folder); });

    Browser set;
    set.m_Settings.m_strArchivePath = "/orders";
    EXPECT_TRUE(set.CheckDatabaseFolder());
    // A folder that is already set is used without asking, and it is handed to the maintenance
    // hook once.
    EXPECT_EQ(set.asked, 0);
    EXPECT_EQ(maintained, (std::vector<std::string>{"/orders"}));

    Browser chosen;
    chosen.m_Settings.m_strArchivePath.clear();
    chosen.answer = "/new/orders";
    EXPECT_TRUE(chosen.CheckDatabaseFolder());
    EXPECT_EQ(chosen.title, "Select database folder:");
    EXPECT_EQ(chosen.m_Settings.m_strArchivePath, "/new/orders");
    EXPECT_EQ(maintained.size(), 1u);   // a newly chosen folder is not maintained

    Browser refused;
    refused.m_Settings.m_strArchivePath.clear();
    // The message must be announced before the call that shows it; Done then confirms that it
    // appeared.
    services.ui.ExpectMessage("You did not select a database folder! The application won't run correctly!");
    EXPECT_FALSE(refused.CheckDatabaseFolder());
    // After a refusal the setting stays empty.
    EXPECT_TRUE(refused.m_Settings.m_strArchivePath.empty());
    EXPECT_TRUE(services.ui.Done());
    CORVAApp::SetOrderIndexMaintenance({});
}

TEST(CORVAAppLibraries, TheNewerSharedLibraryWinsAndMissingFilesLeaveTheTablesEmpty)
{
    TestServices services;
    namespace fs = std::filesystem;
    std::vector<fs::path> read;
    // The first reader serves the implant library and the second the material library. Their
    // counts, 7 and 3, tell which one ran, and both log the file they were given.
    CORVAApp::SetLibraryReaders(
        [&](const fs::path& file, LibraryTable& table) {
            read.push_back(file);
            table.m_nCount = 7;
            return true;
        },
        [&](const fs::path& file, LibraryTable& table) {
            read.push_back(file);
            table.m_nCount = 3;
            return true;
        });
    CORVAApp app;
    app.m_strProgramFolder = services.env.programFolder;
    app.m_strCommonDocumentsFolder = services.env.commonDocumentsFolder.string();
    // The stale count shows that loading clears the table even when there is no file to read.
    app.m_ImplantTable.m_nCount = 99;
    app.LoadImplantLibrary();
    EXPECT_EQ(app.m_ImplantTable.m_nCount, 0);   // emptied, nothing to read
    EXPECT_TRUE(read.empty());

    const fs::path local = services.env.programFolder / "Implants.bin";
    const fs::path shared = services.env.commonDocumentsFolder / "OccluraLibraries" / "Implants.bin";
    fs::create_directories(shared.parent_path());
    std::ofstream(local) << "local";
    std::ofstream(shared) << "shared";
    // The two files are written almost at once, so their times are set explicitly to make the
    // order certain. The shared file is one hour old and the local one two, so the shared one is
    // chosen first.
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(local, now - std::chrono::hours(2));
    fs::last_write_time(shared, now - std::chrono::hours(1));
    app.LoadImplantLibrary();
    EXPECT_EQ(app.GetImplantLibraryPath(), shared);
    EXPECT_EQ(app.m_ImplantTable.m_nCount, 7);
    // Now the local file is the newer one, and the next load has to switch back to it.
    fs::last_write_time(local, now);
    app.LoadImplantLibrary();
    EXPECT_EQ(app.GetImplantLibraryPath(), local);

    // With only the local file present there is no time to compare, and it is used as it is.
    std::ofstream(services.env.programFolder / "Materials.bin") << "m";
    app.LoadMaterialLibrary();
    EXPECT_EQ(app.GetMaterialLibraryPath(), services.env.programFolder / "Materials.bin");
    EXPECT_EQ(app.m_MaterialTable.m_nCount, 3);
    // Both readers refer to variables of this test and have to be removed before it ends.
    CORVAApp::SetLibraryReaders({}, {});
}

TEST(CORVAAppMigration, TheOldKeyMovesIntoANewKeyAndTheOldFolderIsRenamed)
{
    TestServices services;
    CORVAApp app;
    app.m_strCommonDocumentsFolder = services.env.commonDocumentsFolder.string();
    const auto common = services.env.commonDocumentsFolder;
    std::filesystem::create_directories(common / "KerbixCustomData");
    // The file inside the old folder shows that the rename carries the contents along.
    std::ofstream(common / "KerbixCustomData" / "Logo.kxl") << "logo";
    // Each stored value is keyed by its section and name. The old language value "0" differs from
    // the 1 written to the program's own key below, so a mix-up of the two would show.
    services.profile.applications["Kerbix"] = {{{"Settings", "Language"}, "0"}, {{"TRAYCONST", "DefSpacer"}, "0.5"}};
    services.profile.WriteInt("Settings", "Language", 1);

    app.MigrateOldSettings();
    EXPECT_FALSE(std::filesystem::exists(common / "KerbixCustomData"));
    EXPECT_TRUE(std::filesystem::exists(common / "OccluraCustomData" / "Logo.kxl"));
    // The old key goes away once its values have moved.
    EXPECT_EQ(services.profile.applications.count("Kerbix"), 0u);
    const auto& moved = services.profile.applications.at("OccluraQuenta");
    // Exactly the two old values arrive; nothing is added on the way.
    EXPECT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved.at({"TRAYCONST", "DefSpacer"}), "0.5");
    // The program's own key is not touched.
    EXPECT_EQ(services.profile.GetInt("Settings", "Language", -1), 1);
}

TEST(CORVAAppMigration, StopsAtTheFirstFailingStepAndKeepsTheKeys)
{
    const MemoryProfileKeys old = {{{"Settings", "Language"}, "0"}};
    // An existing new key: neither key changes.
    {
        TestServices services;
        services.profile.applications["Kerbix"] = old;
        services.profile.applications["OccluraQuenta"] = {{{"Settings", "Split"}, "1"}};
        CORVAApp().MigrateOldSettings();
        EXPECT_EQ(services.profile.applications.at("Kerbix"), old);
        // The single entry that was there stays alone, so old values are not merged into an
        // existing key.
        EXPECT_EQ(services.profile.applications.at("OccluraQuenta").size(), 1u);
    }
    // No old key: no new key either.
    {
        TestServices services;
        CORVAApp().MigrateOldSettings();
        EXPECT_TRUE(services.profile.applications.empty());
    }
    // An old key that does not open, or a new key that cannot be made.
    for (const bool unreadable : {true, false}) {
        // Each pass makes one step fail: first the old key cannot be opened, then the new one
        // cannot be created. In both the old values stay complete and no new key is left behind.
        TestServices services;
        services.profile.applications["Kerbix"] = old;
        (unreadable ? services.profile.unreadable : services.profile.uncreatable)
            .insert(unreadable ? "Kerbix" : "OccluraQuenta");
        CORVAApp().MigrateOldSettings();
        EXPECT_EQ(services.profile.applications.at("Kerbix"), old) << unreadable;
        EXPECT_EQ(services.profile.applications.count("OccluraQuenta"), 0u) << unreadable;
    }
    // A custom-data folder of the current generation is never replaced.
    {
        TestServices services;
        CORVAApp app;
        app.m_strCommonDocumentsFolder = services.env.commonDocumentsFolder.string();
        const auto common = services.env.commonDocumentsFolder;
        std::filesystem::create_directories(common / "KerbixCustomData");
        std::filesystem::create_directories(common / "OccluraCustomData");
        // With folders of both generations present, the rename must not happen. Both then still
        // exist, and the current one keeps its file.
        std::ofstream(common / "OccluraCustomData" / "Logo.kxl") << "new";
        app.MigrateOldSettings();
        EXPECT_TRUE(std::filesystem::exists(common / "KerbixCustomData"));
        EXPECT_TRUE(std::filesystem::exists(common / "OccluraCustomData" / "Logo.kxl"));
    }
}

}   // namespace
