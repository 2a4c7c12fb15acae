#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "core/CORVAMonitor.h"
#include "core/NumericLocale.h"
#include "document/CCastIO.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"
#include "platform/testing/TestDoubles.h"
#include "platform_qt/COutputWndDlg.h"
#include "platform_qt/DialogBase.h"
#include "pointcloud/CORVAPixelArray.h"
#include "resources/CommandIds.h"
#include "support/EventWait.h"

namespace {

using namespace orvena::cmd;
using orvena::platform::MsgResult;
using orvena::platform::testing::ScriptedUi;
using orvena::test::StartApp;

TEST(Startup, TheExitWritesEverySettingAndASecondStartReadsThem)
{
    orvena::test::ResetSettings();
    const auto stl = orvena::test::HomeFolder() / "first.stl";
    orvena::test::WriteCubeStl(stl, 2.0f);
    {
        auto running = StartApp({stl.string()});
        ASSERT_TRUE(running->started);
        CMainFrame* frame = running->app->GetMainFrame();
        // A first start: every value from its default; the order folder is made.
        EXPECT_EQ(running->app->m_Settings.m_nRegVersionCtr, -1);
        const std::filesystem::path orders = orvena::test::HomeFolder() / "data" / "Norwick" / "Lumidra_base_Orders";
        EXPECT_EQ(running->app->m_Settings.m_strArchivePath, orders.string());
        EXPECT_TRUE(std::filesystem::is_directory(orders));
        EXPECT_EQ(std::filesystem::status(orders).permissions() & std::filesystem::perms::others_all,
                  std::filesystem::perms::none);
        ASSERT_TRUE(frame->ExecuteCommand(ID_SPLIT));
        ASSERT_TRUE(frame->ExecuteCommand(ID_HIDDEN_LINE));
        running->app->m_Settings.m_fReflection = 0.45f;
        running->app->m_fDefaultPtSize = 2.0f;
        frame->ToolBar()->hide();
        // An autosave file of this run goes at a normal exit.
        ASSERT_EQ(CCastIO().SaveAutosave(), CCastIO::Ok);
        running->Stop();
        EXPECT_FALSE(std::filesystem::exists(orders / "autosave.tmp"));
    }
    QSettings ini(orvena::test::SettingsFile(), QSettings::IniFormat);
    const char* keys[] = {"Startmaxwnd", "DataPath",     "SelectFrame",   "KOD",           "Reduce",     "Reload",
                          "STLVMode",    "MosaicOn",     "ForceObjSel",   "DefaultPtSize", "Inverse",    "Modern",
                          "Split",       "DispSampling", "RealTranspa",   "HiddenLine",    "Reflection", "AlignFactor",
                          "ArchivePath", "JobCounter",   "RegVersionCtr", "Language",      "ImportPath", "ExportPath"};
    for (const char* key : keys)
        EXPECT_TRUE(ini.contains(QStringLiteral("Settings/") + key)) << key;
    EXPECT_EQ(ini.value("Settings/RegVersionCtr").toInt(), 1);
    EXPECT_EQ(ini.value("Settings/Split").toInt(), 1);
    EXPECT_EQ(ini.value("Settings/HiddenLine").toInt(), 0);
    EXPECT_EQ(ini.value("Settings/DefaultPtSize").toInt(), 2);
    EXPECT_EQ(ini.value("Settings/Reflection").toString(), "0.450000");
    EXPECT_EQ(ini.value("Settings/DataPath").toString().toStdString(), stl.parent_path().string());
    EXPECT_EQ(ini.value("TRAYCONST/DefFoldDistance").toString(), "20.000000");
    EXPECT_EQ(ini.value("TRAYCONST/BeadingOuterThickness").toString(), "-1.000000");
    EXPECT_EQ(ini.value("Recent File List/File1").toString().toStdString(), stl.string());
    EXPECT_TRUE(ini.contains("ToolBars/State"));
    EXPECT_FALSE(ini.childGroups().contains("Passwords"));   // never written back

    auto second = StartApp();
    ASSERT_TRUE(second->started);
    EXPECT_EQ(second->app->m_Settings.m_nRegVersionCtr, 1);
    EXPECT_EQ(second->app->m_Settings.m_nHiddenLine, 0);
    EXPECT_FLOAT_EQ(second->app->m_Settings.m_fReflection, 0.45f);
    EXPECT_EQ(second->app->m_fDefaultPtSize, 2.0f);
    EXPECT_TRUE(second->app->GetMainFrame()->AreSideViewsShown());   // Split 1
    EXPECT_FALSE(second->app->GetMainFrame()->ToolBar()->isVisibleTo(second->app->GetMainFrame()));
    ASSERT_EQ(second->app->GetRecentFiles().size(), 1u);
    CMainFrame* frame = second->app->GetMainFrame();
    emit frame->FileMenu()->aboutToShow();
    EXPECT_EQ(frame->FindAction(ID_FILE_MRU_FILE1)->text().toStdString(), "&1 " + stl.string());
    EXPECT_TRUE(frame->FindAction(ID_FILE_MRU_FILE1)->isEnabled());
    second->Stop();

    // An autosave file found at start that nobody could restore is kept.
    const auto autosave = std::filesystem::path(ini.value("Settings/ArchivePath").toString().toStdString()) /
                          "autosave.tmp";
    std::ofstream(autosave) << "left from a crash";
    auto third = StartApp();
    ASSERT_TRUE(third->started);
    EXPECT_FALSE(third->app->GetMainFrame()->IsRecoveryTimerActive());
    third->Stop();
    EXPECT_TRUE(std::filesystem::exists(autosave));
    std::filesystem::remove(autosave);
}

// The recovery question as the frame's timer asks it.
std::string RecoveryPrompt(const std::filesystem::path& autosave)
{
    const auto written = std::filesystem::last_write_time(autosave);
    const std::time_t t = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(written)));
    std::tm local{};
    localtime_r(&t, &local);
    char when[64] = {};
    std::strftime(when, sizeof when, ", created on %x, %X", &local);
    return std::string("Autosave file dectected") + when + ".\nDo you want to load this file?";
}

TEST(Startup, AnAutosaveFileLeftBehindIsOfferedOnceAfterTheStart)
{
    orvena::test::ResetSettings();
    const auto orders = orvena::test::HomeFolder() / "recovery-orders";
    std::filesystem::create_directories(orders);
    orvena::test::PresetSetting("Settings/ArchivePath", QString::fromStdString(orders.string()));
    const auto autosave = orders / "autosave.tmp";
    std::vector<std::filesystem::path> restored;
    int result = -1;
    CORVAQtApp::SetAutosaveRestorer([&](const std::filesystem::path& p) {
        restored.push_back(p);
        return result;
    });
    struct Case {
        MsgResult answer;
        int restoreResult;
        bool keptAfterExit;
    };
    const Case cases[] = {{MsgResult::No, 0, false}, {MsgResult::Yes, -1, true}, {MsgResult::Yes, 0, false}};
    for (const Case& c : cases) {
        std::ofstream(autosave) << "order";
        restored.clear();
        result = c.restoreResult;
        ScriptedUi ui;
        ui.ExpectMessage(RecoveryPrompt(autosave), c.answer);
        if (c.restoreResult < 0)
            ui.ExpectMessage("Error loading data!");
        auto running = StartApp({}, &ui);
        ASSERT_TRUE(running->started);
        EXPECT_TRUE(running->app->GetMainFrame()->IsRecoveryTimerActive());
        ASSERT_TRUE(orvena::test::WaitFor([&] { return ui.Done(); }));
        EXPECT_EQ(restored.size(), c.answer == MsgResult::Yes ? 1u : 0u);
        EXPECT_EQ(std::filesystem::exists(autosave), c.answer == MsgResult::Yes);
        orvena::test::Settle(600);   // asked once only
        running->Stop();
        EXPECT_EQ(std::filesystem::exists(autosave), c.keptAfterExit);
    }
    CORVAQtApp::SetAutosaveRestorer({});
    std::filesystem::remove(autosave);
}

TEST(Startup, TheStartInstallsTheGridIndexAssignmentAndTheExitRemovesIt)
{
    // A profile scan delivered without raster positions: zigzag profiles side by side.
    CObjPtCloud scan;
    for (int c = 0; c < 6; ++c) {
        for (int j = 0; j < 5; ++j) {
            CORVAPt p;
            p.x = 0.5f * c;
            p.y = 0.5f * j;
            p.z = 0.5f * (j % 2);
            scan.AddPoint(p);
        }
    }
    scan.ComputeBoundingBox();
    {
        auto running = StartApp();
        ASSERT_TRUE(running->started);
        CORVAPixelArray array;
        ASSERT_TRUE(array.BuildFromCloud(scan, false));
        EXPECT_EQ(array.GetWidth(), 6);
        EXPECT_EQ(array.GetHeight(), 5);
    }
    CORVAPixelArray after;
    EXPECT_FALSE(after.BuildFromCloud(scan, false));
}

TEST(Startup, TheLanguageCatalogueIsLoadedFromTheProgramFolderOnly)
{
    // A fresh profile means Language 1: the German catalogue beside the program.
    orvena::test::ResetSettings();
    {
        auto running = StartApp({}, nullptr, false);
        ASSERT_TRUE(running->started);
        EXPECT_TRUE(running->app->IsGermanLoaded());
        EXPECT_EQ(NumericLocale::Get(), NumericLocale::German);
        CMainFrame* frame = running->app->GetMainFrame();
        EXPECT_EQ(frame->menuBar()->actions().at(0)->text(), "&Datei");
        EXPECT_EQ(frame->FindAction(ID_OPTIONS)->text(), "Optionen...");
        EXPECT_EQ(frame->ToolBar()->windowTitle(), "Symbolleiste");
        EXPECT_EQ(frame->windowTitle(), "Unbenannt - Lumidra base");
    }
    EXPECT_EQ(NumericLocale::Get(), NumericLocale::English);

    // Without the catalogue: message 254, English, and Language 0 from then on.
    orvena::test::ResetSettings();
    ScriptedUi ui;
    ui.ExpectMessage("Selected language extension not found.\nUsing English as default.");
    {
        auto running = std::make_unique<orvena::test::RunningApp>();
        running->app = std::make_unique<CORVAQtApp>();
        running->app->SetShowSplash(false);
        running->app->SetUiOverride(&ui);
        running->app->SetProgramFolder(orvena::test::HomeFolder() / "no-catalogue");
        running->started = running->app->InitInstance({});
        ASSERT_TRUE(running->started);
        EXPECT_FALSE(running->app->IsGermanLoaded());
        EXPECT_EQ(running->app->m_Settings.m_nLanguage, 0);
        EXPECT_EQ(running->app->GetMainFrame()->menuBar()->actions().at(0)->text(), "&File");
    }
    EXPECT_TRUE(ui.Done());
    EXPECT_EQ(QSettings(orvena::test::SettingsFile(), QSettings::IniFormat).value("Settings/Language").toInt(), 0);
}

// Qt's own texts (standard buttons, key names) come in German with the
// program's catalogue, and the program's texts agree with them.
TEST(Startup, TheGermanInterfaceShowsQtsOwnTextsInGermanToo)
{
    orvena::test::ResetSettings();
    {
        auto running = StartApp({}, nullptr, false);
        ASSERT_TRUE(running->started);
        ASSERT_TRUE(running->app->IsGermanLoaded());
        EXPECT_TRUE(running->app->IsQtCatalogueLoaded());
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Abbrechen");

        // The key names in the menu are the ones Qt gives the accelerators.
        CMainFrame* frame = running->app->GetMainFrame();
        auto keysOf = [frame](int id) { return frame->FindAction(id)->text().section(QLatin1Char('\t'), 1); };
        auto native = [](const char* keys) {
            return QKeySequence(QString::fromLatin1(keys)).toString(QKeySequence::NativeText);
        };
        EXPECT_EQ(keysOf(ID_CLEAR_ALL_OBJECTS), native("Shift+Del"));
        EXPECT_EQ(keysOf(ID_CLEAR_ALL_OBJECTS), "Umschalt+Entf");
        EXPECT_EQ(keysOf(ID_OBJECT_INFO), native("Ctrl+I"));
        // Undo with no step: the word alone, no dangling colon.
        emit frame->menuBar()->actions().at(1)->menu()->aboutToShow();
        EXPECT_EQ(frame->FindAction(ID_EDIT_UNDO)->text(), "Rückgängig \tStrg+Z");
        EXPECT_EQ(keysOf(ID_EDIT_UNDO), native("Ctrl+Z"));

        // The dialog kit's buttons and messages, and the output window's caption.
        orvena::ui::DialogBase dialog(131);
        dialog.AddOkCancel();
        EXPECT_EQ(dialog.Control<QPushButton>(orvena::ui::IDCANCEL)->text(), "Abbrechen");
        EXPECT_EQ(dialog.Control<QPushButton>(orvena::ui::IDOK)->text(), "OK");
        EXPECT_EQ(orvena::ui::RangeText(0.05, 10.0), "Bitte eine Zahl zwischen 0,050 und 10,000 eingeben");
        EXPECT_EQ(orvena::ui::NotNumericText(), "Bitte nur Zahlen eingeben!");
        EXPECT_EQ(COutputWndDlg().windowTitle(), "Orvena Ausgabefenster");

        // Status texts the geometry code sets in English show in German; what
        // was set stays readable as set.
        const auto labels = frame->statusBar()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_FALSE(labels.isEmpty());
        running->app->SetStatusText("Ready", 0);
        EXPECT_EQ(labels[0]->text(), "Bereit");
        EXPECT_EQ(orvena::platform::Status().GetText(0), "Ready");
        running->app->SetStatusText("Cannot open /x.stl", 0);
        EXPECT_EQ(labels[0]->text(), "Cannot open /x.stl");
    }
    // English again once the German program has ended.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
    EXPECT_EQ(COutputWndDlg().windowTitle(), "Orvena Output Window");
    EXPECT_EQ(orvena::ui::RangeText(0.05, 10.0), "Please enter a number between 0.050 and 10.000");
}

TEST(Startup, TheCommandLineFileDecidesWhatTheStartOpens)
{
    orvena::test::ResetSettings();
    {
        // An unknown kind of file: message 488 and an empty start.
        ScriptedUi ui;
        ui.ExpectMessage("Error analysing command line!");
        auto running = StartApp({"notes.txt"}, &ui);
        ASSERT_TRUE(running->started);
        EXPECT_EQ(running->app->GetDocument()->GetObjects().GetCount(), 0);
        EXPECT_TRUE(ui.Done());
    }
    {
        // A mesh file that does not exist: the start fails after telling why,
        // and the log keeps the reason.
        ScriptedUi ui;
        const std::string missing = (orvena::test::HomeFolder() / "missing.stl").string();
        ui.ExpectMessage("Unable to load " + missing + "!\n" + missing + " does not exist");
        auto running = StartApp({missing}, &ui);
        EXPECT_FALSE(running->started);
        EXPECT_TRUE(ui.Done());
        std::ifstream log(GetMonitor()->GetLogFilePath(), std::ios::binary);
        const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        EXPECT_NE(logged.find("Import failed: " + missing + " does not exist\r\n"), std::string::npos);
    }
    {
        // A job file: read, then the first idle prepares the order (first scan only).
        const auto job = orvena::test::HomeFolder() / "job.r2";
        std::ofstream(job) << "[AuftragInfos]\nAuftragsnummer=17\nPatient=Roe\n[STL-Files]\nPfad_1=/scans/a.stl\n"
                              "Pfad_2=/scans/b.stl\nTyp_2=3\n";
        ScriptedUi ui;
        auto running = StartApp({job.string()}, &ui);
        ASSERT_TRUE(running->started);
        CORVAQtApp& app = *running->app;
        ASSERT_TRUE(orvena::test::WaitFor([&] { return app.m_nFirstIdle == 0; }));
        EXPECT_EQ(app.m_JobRecord.m_strOrderNumber, "17");
        EXPECT_EQ(app.m_JobRecord.m_ScanPaths, (std::vector<std::string>{"/scans/a.stl"}));
        EXPECT_EQ(app.m_JobRecord.m_ScanTypes, (std::vector<int>{1}));
        EXPECT_EQ(app.m_JobRecord.m_strJobFolder, "/scans/");
        EXPECT_EQ(app.GetDocument()->GetObjects().GetCount(), 0);
        // The hand-over runs once, on the flag set by the start, and empties the order.
        app.GetDocument()->m_Order.m_strPatient = "stale";
        app.GetDocument()->m_bChanged = 1;
        app.OnIdle(0);
        EXPECT_EQ(app.GetDocument()->m_Order.m_strPatient, "stale");
        app.m_nFirstIdle = 1;
        app.OnIdle(0);
        EXPECT_EQ(app.m_nFirstIdle, 0);
        EXPECT_EQ(app.GetDocument()->m_Order.m_strPatient, "");
        EXPECT_EQ(app.GetDocument()->m_bChanged, 0);
        EXPECT_TRUE(ui.Done());
    }
}

TEST(Startup, RecentFilesAreGreyedWhileAToolRunsAndDroppedWhenInvalid)
{
    orvena::test::ResetSettings();
    ScriptedUi ui;
    auto running = StartApp({}, &ui);
    ASSERT_TRUE(running->started);
    CMainFrame* frame = running->app->GetMainFrame();
    const auto cube = orvena::test::HomeFolder() / "recent.stl";
    orvena::test::WriteCubeStl(cube, 3.0f);
    running->app->AddRecentFile("/nowhere/gone.stl");
    running->app->AddRecentFile(cube.string());
    emit frame->FileMenu()->aboutToShow();
    QAction* first = frame->FindAction(ID_FILE_MRU_FILE1);
    QAction* second = frame->FindAction(ID_FILE_MRU_FILE1 + 1);
    EXPECT_TRUE(first->isEnabled() && second->isEnabled());

    running->app->GetDocument()->m_nBusy = 1;
    frame->UpdateAllActions();
    EXPECT_FALSE(first->isEnabled());
    EXPECT_FALSE(second->isEnabled());
    EXPECT_TRUE(frame->FindAction(ID_APP_EXIT)->isEnabled());
    second->setEnabled(true);   // stale: the command asks again and does not run
    second->trigger();
    EXPECT_EQ(running->app->GetRecentFiles().size(), 2u);
    running->app->GetDocument()->m_nBusy = 0;
    frame->UpdateAllActions();

    first->trigger();   // a mesh: loaded, the views fitted
    EXPECT_EQ(running->app->GetDocument()->GetObjects().GetCount(), 1);
    ui.ExpectMessage("MRU-File /nowhere/gone.stl no longer valid!\nCannot open /nowhere/gone.stl");
    frame->UpdateAllActions();
    second->trigger();
    EXPECT_TRUE(ui.Done());
    EXPECT_EQ(running->app->GetRecentFiles(), (std::vector<std::string>{cube.string()}));
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whether the log of a program started by a test holds the line (in the
// program folder when that is writable, else the state folder).
bool ProgramLogHas(const std::string& line)
{
    if (ReadFile(orvena::test::ProgramBuildFolder() / "Logfile.txt").find(line) != std::string::npos)
        return true;
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(orvena::test::HomeFolder() / "state", ec))
        if (e.path().filename() == "Logfile.txt" && ReadFile(e.path()).find(line) != std::string::npos)
            return true;
    return false;
}

// The programs these tests start share the build's program folder: each start
// empties the "Logfile.txt" no other program holds, and a program started
// while another runs logs to "Logfile-2.txt" instead, where ProgramLogHas
// does not look. Held for as long as a test's program runs, this lock keeps
// those tests one after the other, whichever test processes run side by
// side, so that each test's program logs to "Logfile.txt".
class StartedProgramLock {
public:
    StartedProgramLock()
        : m_fd(::open((orvena::test::ProgramBuildFolder() / ".started-program.lock").c_str(),
                      O_RDWR | O_CREAT | O_CLOEXEC, 0644))
    {
        while (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~StartedProgramLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    StartedProgramLock(const StartedProgramLock&) = delete;
    StartedProgramLock& operator=(const StartedProgramLock&) = delete;
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd;
};

// Waits until the started program has logged the line; false when it ended
// first or never did within the tests' patience.
bool WaitForProgramLog(QProcess& process, const std::string& line)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < orvena::test::kPatienceMs) {
        if (ProgramLogHas(line))
            return true;
        if (process.waitForFinished(50))
            return ProgramLogHas(line);
    }
    return false;
}

// SIGTERM while the start-up waits in a message box ends the program too (Qt
// ignores a plain quit before its main loop runs).
TEST(Startup, ATerminationSignalDuringAStartupMessageEndsTheProgram)
{
    const QString program = QString::fromStdString((orvena::test::ProgramBuildFolder() / "orvena").string());
    ASSERT_TRUE(QFileInfo::exists(program)) << program.toStdString();
    orvena::test::ResetSettings();
    orvena::test::PresetSetting(QStringLiteral("Settings/Language"), 0);
    const StartedProgramLock lock;
    ASSERT_TRUE(lock.Held());
    QProcess process;
    const auto missing = orvena::test::HomeFolder() / "not-there.stl";
    process.start(program, {QString::fromStdString(missing.string())});
    ASSERT_TRUE(process.waitForStarted(orvena::test::kPatienceMs));
    // Logged just before "Unable to load ...!", which then waits for the user.
    ASSERT_TRUE(WaitForProgramLog(process, "Import failed: " + missing.string()));
    EXPECT_EQ(process.state(), QProcess::Running);
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(orvena::test::kPatienceMs));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);   // the start-up failed: the file is not there
}

// The recovery question left without an answer, by the end of the program
// (SIGTERM, as at logout) or by its window, keeps the autosave file.
TEST(Startup, ARecoveryQuestionLeftWithoutAnAnswerKeepsTheAutosave)
{
    const QString program = QString::fromStdString((orvena::test::ProgramBuildFolder() / "orvena").string());
    ASSERT_TRUE(QFileInfo::exists(program)) << program.toStdString();
    orvena::test::ResetSettings();
    const auto orders = orvena::test::HomeFolder() / "unanswered-orders";
    std::filesystem::create_directories(orders);
    orvena::test::PresetSetting("Settings/ArchivePath", QString::fromStdString(orders.string()));
    orvena::test::PresetSetting(QStringLiteral("Settings/Language"), 0);
    const auto autosave = orders / "autosave.tmp";
    std::ofstream(autosave) << "unsaved work";
    // The log tells when the question is on the screen.
    const std::string askedLine = autosave.string() + "; asking whether to load it";

    const StartedProgramLock lock;
    ASSERT_TRUE(lock.Held());
    QProcess process;
    process.start(program, {});
    ASSERT_TRUE(process.waitForStarted(orvena::test::kPatienceMs));
    ASSERT_TRUE(WaitForProgramLog(process, askedLine));
    process.waitForFinished(300);   // the box on the screen
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(orvena::test::kPatienceMs));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(ReadFile(autosave), "unsaved work");

    // In this process, with the real boxes: the question's window closed.
    int restores = 0;
    CORVAQtApp::SetAutosaveRestorer([&](const std::filesystem::path&) { return ++restores, 0; });
    bool closed = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            closed = true;
            box->close();
        }
    });
    closer.start(50);
    {
        auto running = StartApp({}, nullptr, true, true);
        ASSERT_TRUE(running->started);
        ASSERT_TRUE(orvena::test::WaitFor([&] { return closed; }));
        orvena::test::Settle(300);
        EXPECT_EQ(restores, 0);
        EXPECT_EQ(ReadFile(autosave), "unsaved work");
        running->Stop();
    }
    EXPECT_EQ(ReadFile(autosave), "unsaved work");
    CORVAQtApp::SetAutosaveRestorer({});
    std::filesystem::remove(autosave);
}

TEST(Startup, TheStartRemovesTheTemporaryFilesOfKilledSavesFromTheOrderFolder)
{
    orvena::test::ResetSettings();
    const auto orders = orvena::test::HomeFolder() / "killed-orders";
    const auto outside = orvena::test::HomeFolder() / "killed-orders-elsewhere";
    for (const auto& folder : {orders, outside}) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    orvena::test::PresetSetting("Settings/ArchivePath", QString::fromStdString(orders.string()));
    // Left by killed saves: an hour ago, and just now (a copy killed while
    // this one starts).
    const auto stale = orders / ".1700000000.kxo.0123abcd.tmp";
    const auto recent = orders / ".autosave.tmp.89abcdef.tmp";
    // A save of a second copy under way: it holds the lock on its file.
    const auto held = orders / ".Index.tlb.fedcba98.tmp";
    const auto foreign = orders / ".draft.txt.0123abcd.tmp";
    const auto target = outside / "someone's file";
    const auto link = orders / ".1700000001.kxo.00000001.tmp";
    for (const auto& p : {stale, recent, held, foreign, target})
        std::ofstream(p) << "left by a killed save";
    std::filesystem::last_write_time(stale, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    std::filesystem::create_symlink(target, link);
    const int holder = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    auto running = StartApp();
    ASSERT_TRUE(running->started);
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_FALSE(std::filesystem::exists(recent));
    EXPECT_TRUE(std::filesystem::exists(held));
    EXPECT_TRUE(std::filesystem::exists(foreign));
    EXPECT_EQ(std::filesystem::symlink_status(link).type(), std::filesystem::file_type::symlink);
    EXPECT_EQ(ReadFile(target), "left by a killed save");
    // The log names what went.
    std::ifstream log(GetMonitor()->GetLogFilePath(), std::ios::binary);
    const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(logged.find(".1700000000.kxo.0123abcd.tmp (21 bytes) removed"), std::string::npos) << logged;
    EXPECT_NE(logged.find(".autosave.tmp.89abcdef.tmp (21 bytes) removed"), std::string::npos) << logged;
    EXPECT_NE(logged.find("2 temporary files of unfinished saves removed"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("fedcba98"), std::string::npos) << logged;
    ::close(holder);
}

TEST(Startup, WithoutADisplayTheProgramSaysSoAndEnds)
{
    const QString program = QString::fromStdString((orvena::test::ProgramBuildFolder() / "orvena").string());
    ASSERT_TRUE(QFileInfo::exists(program)) << program.toStdString();
    const StartedProgramLock lock;
    ASSERT_TRUE(lock.Held());
    struct Case {
        const char* platform;
        const char* display;
        const char* message;
    };
    const Case cases[] = {
        {nullptr, nullptr, "No display available"},
        {"wayland", nullptr, "No display available"},
        {"offscreen", ":0", "QT_QPA_PLATFORM=offscreen"},
        {"xcb", ":4093", "Cannot connect to the X11 display \":4093\""},
    };
    for (const Case& c : cases) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        if (c.platform)
            env.insert("QT_QPA_PLATFORM", c.platform);
        if (c.display)
            env.insert("DISPLAY", c.display);
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(program, {});
        ASSERT_TRUE(process.waitForFinished(orvena::test::kPatienceMs));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 2);
        EXPECT_TRUE(process.readAllStandardError().contains(c.message)) << c.message;
    }
}

}   // namespace
