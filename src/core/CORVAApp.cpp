/*
 * Runs the application-level services: current application lookup, status and progress output,
 * settings, the order folder, job file arguments and library loading. Work from other layers comes
 * in through replaceable handlers, which are copied under a mutex and called after its release.
 * Status and progress writes pass the reporting-thread test first, so parallel workers stay
 * silent. Progress stages nest: each maps its own 0 to 1000 onto part of the enclosing range, and
 * they share their state through the application object, so they must end in reverse order of
 * creation.
 */
#include "core/CORVAApp.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "core/CORVAMonitor.h"
#include "core/Hooks.h"
#include "platform/Services.h"

namespace {

std::atomic<CORVAApp*> g_current{nullptr};

// The mutex guards the three handlers; they are empty until a setter installs them.
struct Hooks {
    std::mutex mutex;
    CORVAApp::OrderIndexMaintenance orderIndex;
    CORVAApp::LibraryReader implants;
    CORVAApp::LibraryReader materials;
};

Hooks& GetHooks()
{
    static Hooks hooks;
    return hooks;
}

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string Trim(const std::string& s)
{
    const char* blanks = " \t\r\n\f\v";
    const size_t b = s.find_first_not_of(blanks);
    if (b == std::string::npos)
        return {};
    // For " r2 " the first and last kept positions are 1 and 2, giving length 2.
    return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

// The last-write date of a file in a long date form ("Tuesday, 03 March 2026").
std::string LongFileDate(const std::filesystem::path& file)
{
    std::error_code ec;
    const auto written = std::filesystem::last_write_time(file, ec);
    if (ec)
        return {};
    const auto system = std::chrono::file_clock::to_sys(written);
    const std::time_t t =
        std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::system_clock::duration>(system));
    std::tm local{};
    localtime_r(&t, &local);
    char text[128] = {};
    std::strftime(text, sizeof text, "%A, %d %B %Y", &local);
    return text;
}

}   // namespace

CORVAApp::CORVAApp() : m_strProgramFolder(orvena::platform::Env().ProgramFolder()) { LoadSettings(); }

CORVAApp::~CORVAApp()
{
    // Withdraws this object only if it is still the current one. The exchange overwrites its first
    // argument on failure, hence the local copy of `this`.
    CORVAApp* self = this;
    g_current.compare_exchange_strong(self, nullptr);
}

CORVAApp* CORVAApp::GetCurrent()
{
    if (CORVAApp* app = g_current.load())
        return app;
    // Built only when no application is set; its constructor loads the settings like that of any
    // other instance.
    static CORVAApp headless;
    return &headless;
}

void CORVAApp::SetCurrent(CORVAApp* app) { g_current.store(app); }

void CORVAApp::SetStatusText(const std::string& text, int pane)
{
    if (IsReportingThread())
        orvena::platform::Status().SetText(pane, text);
}

void CORVAApp::GetStatusText(std::string& text, int pane) { text = orvena::platform::Status().GetText(pane); }

namespace {
thread_local bool t_besideTask = false;
}

// The former flag is kept so that a nested object does not clear the mark of the outer one. Both
// ends must run on the same thread because the flag is thread_local.
CORVAApp::BesideTask::BesideTask() : m_bWas(t_besideTask) { t_besideTask = true; }

CORVAApp::BesideTask::~BesideTask() { t_besideTask = m_bWas; }

bool CORVAApp::IsReportingThread()
{
    if (t_besideTask)
        return false;
    // Only the thread that is thread 0 at every level reports: a task run
    // beside another one reaches this as thread 0 of its own loops' team.
    for (int level = omp_get_level(); level > 0; --level)
        if (omp_get_ancestor_thread_num(level) != 0)
            return false;
    // Outside parallel regions the level is 0 and the loop is skipped. Thread 0 of an inner team
    // started by outer thread 1 is rejected at level 1.
    return true;
}

bool CORVAApp::SetProgress(int value)
{
    // Other threads get false even after a cancel, so this result tells a worker nothing about it.
    if (!IsReportingThread())
        return false;
    // A cancel stays in force until the outermost stage ends, without asking the status again.
    if (m_nStageDepth > 0 && m_bCancelRequested)
        return true;
    if (value == m_nLastProgress)
        return false;
    m_nLastProgress = value;
    if (m_nStageDepth == 0)
        return orvena::platform::Status().SetProgress(value);
    // In a stage from 200 to 600 the value 500 shows as 200 + 500 * 400 / 1000 = 400.
    const int clamped = std::clamp(value, 0, 1000);
    const int shown = m_nStageFrom +
                      static_cast<int>(static_cast<int64_t>(clamped) * (m_nStageTo - m_nStageFrom) / 1000);
    // A later value of 100 would map to 240; the floor holds the bar at 400 so that it does not
    // run backwards.
    m_nStageFloor = std::max(m_nStageFloor, shown);
    m_nStageShown = m_nStageFloor;
    if (orvena::platform::Status().SetProgress(m_nStageFloor))
        m_bCancelRequested = true;
    return m_bCancelRequested;
}

CORVAApp::ProgressStage::ProgressStage(CORVAApp* app, int fromPermille, int toPermille)
    : m_pApp(app ? app : CORVAApp::GetCurrent()), m_nOuterFrom(m_pApp->m_nStageFrom), m_nOuterTo(m_pApp->m_nStageTo)
{
    CORVAApp& a = *m_pApp;
    const int from = std::clamp(fromPermille, 0, 1000);
    // A reversed pair collapses to an empty range at `from`, so the stage cannot get a negative
    // width.
    const int to = std::clamp(toPermille, from, 1000);
    const int span = a.m_nStageTo - a.m_nStageFrom;
    if (a.m_nStageDepth == 0) {
        a.m_nStageFloor = 0;
        a.m_bCancelRequested = false;
        // The operation's first call must reach the status (which owes it a
        // pump), even when it repeats the value the bar shows.
        a.m_nProgressBeforeStages = a.m_nLastProgress;
        a.m_nLastProgress = -1;
        orvena::platform::Status().BeginOperation();
    }
    a.m_nStageFrom = a.m_nStageFrom + from * span / 1000;
    // Measured from the saved start because m_nStageFrom has just moved. Inside 200 to 600, a
    // stage from 500 to 1000 becomes 400 to 600.
    a.m_nStageTo = m_nOuterFrom + to * span / 1000;
    a.m_nStageFloor = std::max(a.m_nStageFloor, a.m_nStageFrom);
    ++a.m_nStageDepth;
}

CORVAApp::ProgressStage::~ProgressStage()
{
    CORVAApp& a = *m_pApp;
    --a.m_nStageDepth;
    // The stage is done: the enclosing one goes on from its end.
    a.m_nStageFloor = std::max(a.m_nStageFloor, a.m_nStageTo);
    // The stage's own end had to be read for the floor before the outer range is restored.
    a.m_nStageFrom = m_nOuterFrom;
    a.m_nStageTo = m_nOuterTo;
    if (a.m_nStageDepth == 0) {
        a.m_nStageFloor = 0;
        a.m_bCancelRequested = false;
        // The bar holds the last value shown inside the stages, whatever
        // their operations reported last, or the one it had before them.
        a.m_nLastProgress = a.m_nStageShown >= 0 ? a.m_nStageShown : a.m_nProgressBeforeStages;
        a.m_nStageShown = -1;
    }
}

// ---- settings -------------------------------------------------------------------------

void CORVAApp::MigrateOldSettings()
{
    // Folder errors are ignored, and the settings key below is handled either way.
    if (!m_strCommonDocumentsFolder.empty()) {
        const std::filesystem::path common(m_strCommonDocumentsFolder);
        const std::filesystem::path oldFolder = common / "KerbixCustomData";
        const std::filesystem::path newFolder = common / "OccluraCustomData";
        std::error_code ec;
        // A rename onto an existing folder would replace or merge it; the
        // folder of the current generation is kept instead.
        if (std::filesystem::is_directory(oldFolder, ec) && !std::filesystem::exists(newFolder, ec) && !ec)
            std::filesystem::rename(oldFolder, newFolder, ec);
    }

    orvena::platform::IProfile& profile = orvena::platform::Profile();
    constexpr const char* oldKey = "Kerbix";
    constexpr const char* newKey = "OccluraQuenta";
    if (!profile.OpenApplicationKey(oldKey))
        return;
    // A key that already exists under the new name wins, and then the old key is left in place
    // too.
    bool existed = false;
    if (!profile.CreateApplicationKey(newKey, existed) || existed)
        return;
    if (!profile.CopyApplicationKey(oldKey, newKey))
        return;
    // Deleted last, so a failed copy cannot lose the old settings.
    profile.DeleteApplicationKey(oldKey);
}

void CORVAApp::LoadSettings()
{
    m_Settings.Load();
    m_fDefaultPtSize = static_cast<float>(m_Settings.m_nDefaultPtSize);
    m_nDispSampling = std::max(1, m_Settings.m_nDispSampling);
    m_nSTLVMode = m_Settings.m_nSTLVMode;
    m_nRealTranspa = m_Settings.m_nRealTranspa;
}

void CORVAApp::SaveSettings()
{
    m_Settings.m_nDefaultPtSize = static_cast<int>(m_fDefaultPtSize);
    m_Settings.m_nDispSampling = std::max(1, m_nDispSampling);
    m_Settings.SaveAtExit();
}

std::filesystem::path CORVAApp::GetAutosavePath() const
{
    return std::filesystem::path(m_Settings.m_strArchivePath) / "autosave.tmp";
}

void CORVAApp::OpenTrayWizard(const WizardStart&) { orvena::hooks::ReportNotInstalled("Wizard opener"); }

std::string CORVAApp::GetString(int, const char* englishText) const { return englishText ? englishText : ""; }

std::string CORVAApp::TranslateText(const char*, const char* englishText) const
{
    return englishText ? englishText : "";
}

// ---- order folder -----------------------------------------------------------------------

bool CORVAApp::BrowseForFolder(std::string&, const std::string&) { return false; }

void CORVAApp::SetOrderIndexMaintenance(OrderIndexMaintenance maintenance)
{
    std::lock_guard lock(GetHooks().mutex);
    GetHooks().orderIndex = std::move(maintenance);
}

bool CORVAApp::CheckDatabaseFolder()
{
    if (!m_Settings.m_strArchivePath.empty()) {
        OrderIndexMaintenance maintenance;
        {
            // The lock covers only the copy; holding it during the call would deadlock a handler
            // that installs another.
            std::lock_guard lock(GetHooks().mutex);
            maintenance = GetHooks().orderIndex;
        }
        if (maintenance)
            maintenance(m_Settings.m_strArchivePath);
        else
            orvena::hooks::ReportNotInstalled("Order index maintenance");
        return true;
    }
    std::string folder;
    if (BrowseForFolder(folder, GetString(170, "Select database folder:")) && !folder.empty()) {
        m_Settings.m_strArchivePath = folder;
        return true;
    }
    orvena::platform::Ui().Message(
        GetString(171, "You did not select a database folder! The application won't run correctly!"));
    return false;
}

// ---- command line -------------------------------------------------------------------------

int CORVAApp::ParseJobFile(std::string& fileName, bool& newDocument)
{
    // 0 lets the caller go on and -1 refuses the argument. The four extensions accepted first
    // leave fileName and newDocument as they were.
    if (fileName.empty())
        return 0;
    const size_t dot = fileName.find_last_of('.');
    // "scan.STL " yields "stl"; a name without a dot yields an empty extension and is refused.
    const std::string extension = dot == std::string::npos ? std::string() : Lower(Trim(fileName.substr(dot + 1)));
    if (extension == "stl" || extension == "ply" || extension == "obj" || extension == "ovw")
        return 0;
    if (extension != "r2")
        return -1;
    // A job file that cannot be read at all is refused rather than handed on
    // as an order without any data.
    if (!ReadJobFile(fileName, m_JobRecord))
        return -1;
    // The order now lives in m_JobRecord, so the name is cleared and the caller is told to start a
    // new document.
    fileName.clear();
    newDocument = true;
    m_nFirstIdle = -1;
    return 0;
}

// ---- libraries -------------------------------------------------------------------------------

void CORVAApp::SetLibraryReaders(LibraryReader implants, LibraryReader materials)
{
    std::lock_guard lock(GetHooks().mutex);
    GetHooks().implants = std::move(implants);
    GetHooks().materials = std::move(materials);
}

void CORVAApp::LoadLibrary(const char* fileName, const char* localFormat, const char* sharedFormat, LibraryTable& table,
                           std::filesystem::path& chosen, const LibraryReader& reader, const char* readerName)
{
    // Cleared first so that an early return leaves no data from a previous load.
    table.Clear();
    chosen.clear();
    std::error_code ec;
    const std::filesystem::path local = m_strProgramFolder / fileName;
    const bool haveLocal = std::filesystem::is_regular_file(local, ec);
    if (haveLocal) {
        chosen = local;
        if (m_pMonitor)
            m_pMonitor->LogFormat(localFormat, LongFileDate(local).c_str());
    }
    if (!m_strCommonDocumentsFolder.empty()) {
        const std::filesystem::path shared = std::filesystem::path(m_strCommonDocumentsFolder) / "OccluraLibraries" /
                                             fileName;
        if (std::filesystem::is_regular_file(shared, ec)) {
            if (m_pMonitor)
                m_pMonitor->LogFormat(sharedFormat, LongFileDate(shared).c_str());
            // Separate error codes keep a failure of the first query from being hidden by success
            // of the second.
            std::error_code e1, e2;
            const auto localTime = haveLocal ? std::filesystem::last_write_time(local, e1)
                                             : std::filesystem::file_time_type::min();
            const auto sharedTime = std::filesystem::last_write_time(shared, e2);
            // The shared copy wins only if strictly newer or alone; equal or unreadable times keep
            // the local one.
            if (!haveLocal || (!e1 && !e2 && localTime < sharedTime))
                chosen = shared;
        }
    }
    if (chosen.empty())
        return;
    // Without a reader the table stays empty, while `chosen` still names the file that was picked.
    if (!reader) {
        orvena::hooks::ReportNotInstalled(readerName);
        return;
    }
    if (reader(chosen, table))
        return;
    // A package that cannot be read is not used: the table stays empty, or
    // the program folder's copy stands in for a damaged shared one.
    table.Clear();
    if (m_pMonitor)
        m_pMonitor->LogFormat("Library %s cannot be read\n", chosen.string().c_str());
    // Only a shared copy has something to fall back on; after a second failure table and path are
    // both empty.
    if (haveLocal && chosen != local) {
        chosen = local;
        if (!reader(chosen, table)) {
            table.Clear();
            chosen.clear();
        }
    } else {
        chosen.clear();
    }
}

void CORVAApp::LoadImplantLibrary()
{
    LibraryReader reader;
    {
        std::lock_guard lock(GetHooks().mutex);
        reader = GetHooks().implants;
    }
    LoadLibrary("Implants.bin", "LocalImpLib: %s\n", "ExtImpLib: %s\n", m_ImplantTable, m_implantLibraryPath, reader,
                "Implant library reader");
}

void CORVAApp::LoadMaterialLibrary()
{
    LibraryReader reader;
    {
        std::lock_guard lock(GetHooks().mutex);
        reader = GetHooks().materials;
    }
    LoadLibrary("Materials.bin", "LocalMatLib: %s\n", "ExtMatLib: %s\n", m_MaterialTable, m_materialLibraryPath, reader,
                "Material library reader");
}

// The application must outlive this object, since the destructor writes through the stored
// pointer.
ScopedStatusText::ScopedStatusText(CORVAApp* app, const std::string& text) : m_pApp(app ? app : CORVAApp::GetCurrent())
{
    Set(text);
}

// Writes a fixed text rather than the former one, so an inner object's end also replaces the text
// of an outer one still alive.
ScopedStatusText::~ScopedStatusText() { m_pApp->SetStatusText("Ready", 0); }

void ScopedStatusText::Set(const std::string& text) { m_pApp->SetStatusText(text, 0); }
