#include "core/CORVAMonitor.h"

#include <fcntl.h>
#include <omp.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <new>
#include <system_error>
#include <utility>

#include "core/CORVAApp.h"
#include "core/CORVAString.h"

struct CORVALoggingSwitch::Quiet {
    // Threads whose switch is off.
    std::atomic<int> threads{0};
    // False once the switch is gone: a thread's entry for it is dropped.
    std::atomic<bool> live{true};
};

namespace {

// The switches this thread has off, each counted once in its Quiet.
struct ThreadQuiet {
    std::vector<std::shared_ptr<CORVALoggingSwitch::Quiet>> off;
    ~ThreadQuiet()
    {
        for (const auto& q : off)
            q->threads.fetch_sub(1, std::memory_order_acq_rel);
    }
    bool Has(const CORVALoggingSwitch::Quiet* q) const
    {
        for (const auto& o : off)
            if (o.get() == q)
                return true;
        return false;
    }
    // Adds `q`, counted already; one already there gives its count back.
    void Add(std::shared_ptr<CORVALoggingSwitch::Quiet> q)
    {
        if (Has(q.get())) {
            q->threads.fetch_sub(1, std::memory_order_acq_rel);
            return;
        }
        // Entries of switches gone (monitors a thread made and dropped with
        // logging off) go first, so that the list stays short.
        for (size_t i = off.size(); i-- > 0;) {
            if (!off[i]->live.load(std::memory_order_relaxed)) {
                off[i]->threads.fetch_sub(1, std::memory_order_acq_rel);
                off.erase(off.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        off.push_back(std::move(q));
    }
};
// The calling thread's list: set only on a thread that switches a logging
// switch off (to its own list, below); the workers of a loop that only ask
// whether they log read null and make no list.
constinit thread_local ThreadQuiet* t_quiet = nullptr;

// The calling thread's own list, made on its first call; it gives its
// counts back when the thread ends.
ThreadQuiet& OwnQuiet()
{
    struct Own {
        ThreadQuiet list;
        Own() { t_quiet = &list; }
        ~Own() { t_quiet = nullptr; }
    };
    thread_local Own own;
    return own.list;
}

// Whether the calling thread has `q` off.
bool HasOff(const CORVALoggingSwitch::Quiet* q) { return t_quiet && t_quiet->Has(q); }

// Log files a folder offers to programs running side by side: "Logfile.txt",
// then "Logfile-2.txt" and on.
constexpr int LogFilesPerFolder = 16;

std::filesystem::path LogFileName(int number)
{
    return number == 1 ? std::filesystem::path("Logfile.txt")
                       : std::filesystem::path("Logfile-" + std::to_string(number) + ".txt");
}

// The log file at `path`, emptied and held by an advisory lock for as long
// as it stays open; null where it cannot be opened, with `held` set where
// another monitor (of this program or another one) holds it. The file is
// emptied only once held, so the holder's log stays whole. Where the file
// system takes no locks, the file serves unlocked, as it would alone.
std::FILE* OpenHeldLogFile(const std::filesystem::path& path, bool& held)
{
    held = false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    int locked;
    while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (locked != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        held = true;
        return nullptr;
    }
    std::FILE* f = ::ftruncate(fd, 0) == 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!f)
        ::close(fd);
    return f;
}

// Whether this thread is a worker of an OpenMP team: at some level of the
// teams it is in, its number is not 0. The thread that started the
// outermost team is thread 0 at every level.
bool IsLoopWorker()
{
    const int level = omp_get_level();
    for (int l = 1; l <= level; ++l)
        if (omp_get_ancestor_thread_num(l) != 0)
            return true;
    return false;
}

}   // namespace

CORVAMonitor::CORVAMonitor(std::vector<std::filesystem::path> logFolders)
    : m_nTimers(TimerSlots, 0), m_logFolders(std::move(logFolders))
{
    OpenFile();
    m_bEcho = true;
    m_dFrequency = static_cast<double>(std::chrono::steady_clock::period::den) /
                   static_cast<double>(std::chrono::steady_clock::period::num);
}

CORVAMonitor::~CORVAMonitor()
{
    std::lock_guard lock(m_mutex);
    if (m_bFileOpen && m_pFile)
        std::fclose(m_pFile);
    m_pFile = nullptr;
    m_bFileOpen = false;
}

bool CORVAMonitor::OpenFile()
{
    for (const auto& folder : m_logFolders) {
        if (folder.empty())
            continue;
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        // An existing file is emptied: the log holds the current run only.
        // One that another program's monitor holds is left to it, and the
        // next name serves.
        for (int number = 1; number <= LogFilesPerFolder && !m_bFileOpen; ++number) {
            const std::filesystem::path path = folder / LogFileName(number);
            bool held = false;
            std::FILE* f = OpenHeldLogFile(path, held);
            if (!f && !held)
                break;
            if (!f)
                continue;
            m_pFile = f;
            m_logPath = path;
            m_nNextTimer = 0;
            m_bFileOpen = true;
        }
        if (m_bFileOpen)
            break;
    }
    // No folder takes the file: the monitor works without one.
    if (!m_bFileOpen)
        m_logPath.clear();
    // A new log starts with an empty window, whether or not the file opened.
    if (m_pOutputWnd)
        m_pOutputWnd->ClearText();
    return m_bFileOpen;
}

int64_t CORVAMonitor::ReadClock() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

void CORVAMonitor::WriteLine(const char* text, size_t length)
{
    std::lock_guard lock(m_mutex);
    if (m_bKeepLines) {
        m_vKeptLines.emplace_back(text, length);
        return;
    }
    if (m_pOutputWnd && m_bEcho && omp_get_thread_num() == 0)
        m_pOutputWnd->AppendText(std::string(text, length));
    if (m_bFileOpen && m_pFile) {
        // Text-mode line ends, written in one call so that the line stays whole.
        std::string out;
        out.reserve(length + 8);
        for (size_t i = 0; i < length; ++i) {
            if (text[i] == '\n')
                out.push_back('\r');
            out.push_back(text[i]);
        }
        std::fwrite(out.data(), 1, out.size(), m_pFile);
        // The log has to survive a crash or a kill: each line reaches the
        // file at once rather than when the buffer fills or at exit.
        std::fflush(m_pFile);
    }
}

void CORVAMonitor::Log(const std::string& text)
{
    if (!m_bLogging.LogsHere())
        return;
    WriteLine(text.data(), text.size());
}

int CORVAMonitor::LogString(const char* text)
{
    if (!m_bLogging.LogsHere() || !text)
        return 0;
    WriteLine(text, std::strlen(text));
    return 0;
}

void CORVAMonitor::LogFormat(const char* format, ...)
{
    if (!m_bLogging.LogsHere() || !format)
        return;
    {
        std::lock_guard lock(m_mutex);
        if (!m_pOutputWnd && !m_bFileOpen && !m_bKeepLines)
            return;
    }
    char buffer[MaxFormattedLength + 1];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0)
        return;
    size_t length = static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n) : MaxFormattedLength;
    WriteLine(buffer, length);
}

int CORVAMonitor::StartTimer()
{
    if (!m_bLogging.LogsHere())
        return 0;
    bool wrapped = false;
    int slot;
    {
        std::lock_guard lock(m_mutex);
        if (m_nNextTimer >= TimerSlots) {
            m_nNextTimer = 0;
            wrapped = true;
        }
        slot = m_nNextTimer++;
        m_nTimers[slot] = ReadClock();
    }
    if (wrapped)
        LogString("Monitor out of timers, reset!!!\n");
    return slot;
}

double CORVAMonitor::SecondsSince(int64_t startTicks) const
{
    if (m_dFrequency == 0.0)
        return -1.0;
    return static_cast<double>(ReadClock() - startTicks) / m_dFrequency;
}

double CORVAMonitor::GetElapsedTime(int slot)
{
    if (!m_bLogging.LogsHere())
        return 0.0;
    if (slot < 0 || slot >= TimerSlots || m_dFrequency == 0.0)
        return -1.0;
    int64_t start;
    {
        std::lock_guard lock(m_mutex);
        start = m_nTimers[slot];
    }
    return SecondsSince(start);
}

double CORVAMonitor::StopTimer(int slot, const std::string& label)
{
    if (!m_bLogging.LogsHere())
        return 0.0;
    if (slot < 0 || slot >= TimerSlots)
        return -1.0;
    double seconds = GetElapsedTime(slot);
    Log(StrPrintf("%s: %.3f sec.\n", label.c_str(), seconds));
    return seconds;
}

double CORVAMonitor::StopClock(int64_t startTicks, const std::string& label)
{
    if (!m_bLogging.LogsHere())
        return 0.0;
    const double seconds = SecondsSince(startTicks);
    Log(StrPrintf("%s: %.3f sec.\n", label.c_str(), seconds));
    return seconds;
}

void CORVAMonitor::FlushLog()
{
    std::lock_guard lock(m_mutex);
    if (m_bFileOpen && m_pFile)
        std::fflush(m_pFile);
}

void CORVAMonitor::OpenOutputWindow()
{
    std::lock_guard lock(m_mutex);
    if (m_pOutputWnd)
        return;
    m_pOutputWnd = orvena::platform::Ui().OpenOutputWindow(this);
}

void CORVAMonitor::CloseOutputWindow()
{
    orvena::platform::IOutputWindow* wnd;
    {
        std::lock_guard lock(m_mutex);
        wnd = m_pOutputWnd;
        m_pOutputWnd = nullptr;
    }
    if (wnd)
        wnd->Destroy();
}

void CORVAMonitor::CloseLog()
{
    std::lock_guard lock(m_mutex);
    if (m_bFileOpen && m_pFile)
        std::fclose(m_pFile);
    m_pFile = nullptr;
    m_bFileOpen = false;
}

void CORVAMonitor::ReopenLog()
{
    std::lock_guard lock(m_mutex);
    if (m_bFileOpen)
        return;
    OpenFile();
}

CORVAMonitor* GetMonitor()
{
    static CORVAMonitor monitor([] {
        CORVAApp* app = CORVAApp::GetCurrent();
        std::vector<std::filesystem::path> folders;
        if (app)
            folders.push_back(app->GetProgramFolder());
        folders.push_back(orvena::platform::Env().UserDataFolder());
        return folders;
    }());
    return &monitor;
}

CORVAMemory::CORVAMemory(const std::string&) {}
CORVAMemory::~CORVAMemory() {}
void CORVAMemory::ReportUsage(const std::string&) {}
void CORVAMemory::Checkpoint(const std::string&) {}

char* CORVAMemory::AllocateBytes(size_t length) { return new (std::nothrow) char[length]; }

ScopedStopwatch::ScopedStopwatch(CORVAMonitor* monitor, std::string label)
    : m_pMonitor(monitor), m_label(std::move(label))
{
    if (!m_pMonitor)
        return;
    // A slot is taken as by every stopwatch, so that the slots' numbering
    // and their wrap-around line stay as they are; the time is read from
    // the stopwatch's own start. While logging is off no slot is handed out.
    if (m_pMonitor->m_bLogging.LogsHere())
        m_pMonitor->StartTimer();
    m_nStart = CORVAMonitor::ReadClock();
}

ScopedStopwatch::~ScopedStopwatch() { Stop(); }

double ScopedStopwatch::Stop()
{
    if (!m_pMonitor)
        return -1.0;
    const double seconds = m_pMonitor->StopClock(m_nStart, m_label);
    m_pMonitor = nullptr;
    return seconds;
}

void CORVAMonitor::KeepLines(bool keep)
{
    std::lock_guard lock(m_mutex);
    m_bKeepLines = keep;
}

std::vector<std::string> CORVAMonitor::TakeKeptLines()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_vKeptLines, {});
}

bool CORVAMonitor::GetEcho() const
{
    std::lock_guard lock(m_mutex);
    return m_bEcho;
}

void CORVAMonitor::SetEcho(bool echo)
{
    std::lock_guard lock(m_mutex);
    m_bEcho = echo;
}

ScopedEchoOff::ScopedEchoOff(CORVAMonitor* monitor) : m_pMonitor(monitor)
{
    if (m_pMonitor) {
        m_bPrevious = m_pMonitor->GetEcho();
        m_pMonitor->SetEcho(false);
    }
}

ScopedEchoOff::~ScopedEchoOff()
{
    if (m_pMonitor)
        m_pMonitor->SetEcho(m_bPrevious);
}

ScopedLoggingOff::ScopedLoggingOff(CORVAMonitor* monitor) : m_pMonitor(monitor)
{
    if (m_pMonitor) {
        m_bPrevious = m_pMonitor->m_bLogging;
        m_pMonitor->m_bLogging = false;
    }
}

ScopedLoggingOff::~ScopedLoggingOff()
{
    if (m_pMonitor)
        m_pMonitor->m_bLogging = m_bPrevious;
}

CORVALoggingSwitch::CORVALoggingSwitch() : m_pQuiet(std::make_shared<Quiet>()) {}

CORVALoggingSwitch::~CORVALoggingSwitch() { m_pQuiet->live.store(false, std::memory_order_relaxed); }

bool CORVALoggingSwitch::load() const
{
    if (m_pQuiet->threads.load(std::memory_order_acquire) == 0)
        return true;
    return !HasOff(m_pQuiet.get());
}

bool CORVALoggingSwitch::LogsHere() const
{
    // No thread has it off: the usual case, one read.
    if (m_pQuiet->threads.load(std::memory_order_acquire) == 0)
        return true;
    return !HasOff(m_pQuiet.get()) && !IsLoopWorker();
}

void CORVALoggingSwitch::store(bool on)
{
    if (on) {
        // A thread without a list has nothing off.
        if (!t_quiet)
            return;
        std::vector<std::shared_ptr<Quiet>>& off = t_quiet->off;
        for (size_t i = 0; i < off.size(); ++i)
            if (off[i] == m_pQuiet) {
                off.erase(off.begin() + static_cast<std::ptrdiff_t>(i));
                m_pQuiet->threads.fetch_sub(1, std::memory_order_acq_rel);
                return;
            }
        return;
    }
    ThreadQuiet& quiet = OwnQuiet();
    if (quiet.Has(m_pQuiet.get()))
        return;
    m_pQuiet->threads.fetch_add(1, std::memory_order_acq_rel);
    quiet.Add(m_pQuiet);
}

bool CORVALoggingSwitch::exchange(bool on)
{
    const bool was = load();
    store(on);
    return was;
}

CORVAThreadLogging CORVAThreadLogging::OfThisThread()
{
    CORVAThreadLogging logging;
    if (!t_quiet)
        return logging;
    for (const auto& q : t_quiet->off) {
        if (!q->live.load(std::memory_order_relaxed))
            continue;
        q->threads.fetch_add(1, std::memory_order_acq_rel);
        logging.m_vOff.push_back(q);
    }
    return logging;
}

void CORVAThreadLogging::TakeOnThisThread()
{
    if (m_vOff.empty())
        return;
    ThreadQuiet& quiet = OwnQuiet();
    for (std::shared_ptr<CORVALoggingSwitch::Quiet>& q : m_vOff)
        quiet.Add(std::move(q));
    m_vOff.clear();
}

void CORVAThreadLogging::Release()
{
    for (const auto& q : m_vOff)
        q->threads.fetch_sub(1, std::memory_order_acq_rel);
    m_vOff.clear();
}

CORVAThreadLogging::~CORVAThreadLogging() { Release(); }

CORVAThreadLogging& CORVAThreadLogging::operator=(CORVAThreadLogging&& other) noexcept
{
    if (this != &other) {
        Release();
        m_vOff = std::move(other.m_vOff);
        other.m_vOff.clear();
    }
    return *this;
}
