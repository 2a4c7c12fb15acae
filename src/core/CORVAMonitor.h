#pragma once
// The program's diagnostics service: log lines to "Logfile.txt" (created anew
// at every start), a mirror in the output window while it is open, and 10000
// stopwatch slots whose results are logged as "%s: %.3f sec.".
//
// The monitor holds its file (an advisory lock) while it is open: a program
// started beside one whose monitor holds "Logfile.txt" in the same folder
// logs to "Logfile-2.txt" (then "-3" and on, up to "-16"), so neither empties
// nor interleaves the other's log.
//
// Texts are written unchanged (callers end their lines with "\n"); the file
// has CR LF line ends, so each "\n" becomes "\r\n" on disk. Lines may come
// from OpenMP workers: each line is formatted into its own buffer and written
// whole under a lock; only the calling thread with OpenMP number 0 reaches the
// output window. Every line is on disk when the call returns, so the log of a
// run that crashes or is killed is complete up to its last line.

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/CORVABase.h"
#include "platform/Services.h"

// A monitor's logging switch, one for each thread: a thread switches its
// own logging on and off, so that tasks run beside each other (RunBeside)
// each log or keep quiet on their own. A thread starts with logging on, a
// task started on another thread's behalf (BesideThread) as that thread has
// it. A worker of a parallel loop (a thread of an OpenMP team other than
// the one that started it) logs while its own switch is on and no thread
// has logging off: the workers of a loop keep quiet when the thread that
// started the loop does. It reads and writes like an atomic<bool>: load,
// store, exchange and the conversions read or set this thread's own switch;
// LogsHere says whether this thread's lines are written now.
class CORVALoggingSwitch {
public:
    CORVALoggingSwitch();
    ~CORVALoggingSwitch();
    CORVALoggingSwitch(const CORVALoggingSwitch&) = delete;
    CORVALoggingSwitch& operator=(const CORVALoggingSwitch&) = delete;

    // This thread's own switch.
    bool load() const;
    void store(bool on);
    bool exchange(bool on);
    operator bool() const { return load(); }
    CORVALoggingSwitch& operator=(bool on)
    {
        store(on);
        return *this;
    }

    // Whether a line or a stopwatch of this thread is logged now: its own
    // switch, and for a worker of a parallel loop no thread's switch off.
    bool LogsHere() const;

    // What the switch shares with the threads that have it off.
    struct Quiet;

private:
    std::shared_ptr<Quiet> m_pQuiet;
};

// The logging switches a thread has off (of every monitor), for a thread
// started on its behalf to start with them off as well.
class CORVAThreadLogging {
public:
    // This thread's switches as they are now.
    static CORVAThreadLogging OfThisThread();
    // Switches this thread's logging off where the thread taken from had it
    // off; once only.
    void TakeOnThisThread();

    CORVAThreadLogging() = default;
    ~CORVAThreadLogging();
    CORVAThreadLogging(CORVAThreadLogging&& other) noexcept = default;
    CORVAThreadLogging& operator=(CORVAThreadLogging&& other) noexcept;
    CORVAThreadLogging(const CORVAThreadLogging&) = delete;
    CORVAThreadLogging& operator=(const CORVAThreadLogging&) = delete;

private:
    void Release();
    // Each one counted as a thread with logging off from the start.
    std::vector<std::shared_ptr<CORVALoggingSwitch::Quiet>> m_vOff;
};

class CORVAMonitor : public orvena::platform::IOutputWindowOwner {
public:
    static constexpr int TimerSlots = 10000;
    // LogFormat cuts its formatted text after this many characters.
    static constexpr int MaxFormattedLength = 999;

    // Creates the log file in the first folder of the list that can take it
    // (the first of its names there that no other monitor holds); with none,
    // the monitor works without a file.
    explicit CORVAMonitor(std::vector<std::filesystem::path> logFolders);
    ~CORVAMonitor() override;
    CORVAMonitor(const CORVAMonitor&) = delete;
    CORVAMonitor& operator=(const CORVAMonitor&) = delete;

    void Log(const std::string& text);
    int LogString(const char* text);
    void LogFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // While logging is off StartTimer hands out 0 and takes no slot.
    int StartTimer();
    double StopTimer(int slot, const std::string& label);
    double GetElapsedTime(int slot);

    // The stopwatch clock, in ticks of m_dFrequency.
    static int64_t ReadClock();
    // StopTimer for a stopwatch that keeps its own start (in ReadClock
    // ticks): logs "<label>: %.3f sec." and returns the seconds; 0 and no
    // line while logging is off, -1 without a counter.
    double StopClock(int64_t startTicks, const std::string& label);

    // Lines are written through at once; kept for callers that want to be
    // sure before a risky step.
    void FlushLog();

    orvena::platform::IOutputWindow* GetOutputWindow() const { return m_pOutputWnd; }
    void OpenOutputWindow();
    void CloseOutputWindow() override;

    // Closes the log file; lines then reach only the output window.
    void CloseLog();
    // Creates the log file anew when it is closed: the stopwatch numbering
    // restarts when the file opens, and the output window is emptied either
    // way.
    void ReopenLog();

    bool IsLogFileOpen() const { return m_bFileOpen; }
    // The file the log goes to (empty while none is open).
    const std::filesystem::path& GetLogFilePath() const { return m_logPath; }

    // Whether lines also reach the output window (they reach the file either
    // way). Parallel loops switch it off so that only the file gets their
    // workers' lines; ScopedEchoOff restores it.
    bool GetEcho() const;
    void SetEcho(bool echo);

    // While on, every line is kept in memory in place of the file and the
    // output window: the monitor of a worker whose lines its caller writes
    // later, in an order of its own. TakeKeptLines hands them over in the
    // order they came and empties the list.
    void KeepLines(bool keep);
    std::vector<std::string> TakeKeptLines();

    // Master switch of all logging and timing, one for each thread (see
    // CORVALoggingSwitch). Callers save it, clear it around noisy calls and
    // restore it.
    CORVALoggingSwitch m_bLogging;

    // Ticks per second of the stopwatch clock; 0 means "no counter", which
    // makes every stopwatch read -1.
    double m_dFrequency = 0.0;

private:
    bool OpenFile();
    void WriteLine(const char* text, size_t length);
    double SecondsSince(int64_t startTicks) const;

    mutable std::mutex m_mutex;
    std::FILE* m_pFile = nullptr;
    orvena::platform::IOutputWindow* m_pOutputWnd = nullptr;
    std::vector<int64_t> m_nTimers;
    bool m_bFileOpen = false;
    int m_nNextTimer = 0;
    bool m_bEcho = true;
    bool m_bKeepLines = false;
    std::vector<std::string> m_vKeptLines;
    std::vector<std::filesystem::path> m_logFolders;
    std::filesystem::path m_logPath;
};

// The single monitor, created on the first call: its log file goes to the
// program folder when that is writable, else to the user's data folder.
CORVAMonitor* GetMonitor();

// Times the scope it lives in: on leaving it, logs "<label>: %.3f sec."
// through the monitor as StopTimer does. The start is its own, not a slot
// that another stopwatch may share: stages timed on threads beside each
// other each read their own time. A null monitor times nothing, so callers
// need no check of their own.
class ScopedStopwatch {
public:
    ScopedStopwatch(CORVAMonitor* monitor, std::string label);
    ~ScopedStopwatch();
    ScopedStopwatch(const ScopedStopwatch&) = delete;
    ScopedStopwatch& operator=(const ScopedStopwatch&) = delete;

    // The label logged at the end (a count known only later, say).
    void SetLabel(std::string label) { m_label = std::move(label); }
    // Logs now instead of at the end of the scope and returns the seconds
    // (-1 without a monitor or a counter); later calls do nothing.
    double Stop();
    // Logs nothing at all (a failure path that reports no time).
    void Cancel() { m_pMonitor = nullptr; }

private:
    CORVAMonitor* m_pMonitor;
    std::string m_label;
    int64_t m_nStart = 0;
};

// Switches the monitor's logging off for its lifetime and restores the
// previous setting; a null monitor is left alone.
class ScopedLoggingOff {
public:
    explicit ScopedLoggingOff(CORVAMonitor* monitor);
    ~ScopedLoggingOff();
    ScopedLoggingOff(const ScopedLoggingOff&) = delete;
    ScopedLoggingOff& operator=(const ScopedLoggingOff&) = delete;

private:
    CORVAMonitor* m_pMonitor;
    bool m_bPrevious = false;
};

// Switches the monitor's echo to the output window off for its lifetime and
// restores the previous setting on every exit; a null monitor is left alone.
class ScopedEchoOff {
public:
    explicit ScopedEchoOff(CORVAMonitor* monitor);
    ~ScopedEchoOff();
    ScopedEchoOff(const ScopedEchoOff&) = delete;
    ScopedEchoOff& operator=(const ScopedEchoOff&) = delete;

private:
    CORVAMonitor* m_pMonitor;
    bool m_bPrevious = true;
};

// Memory checkpoint hook: every operation takes a label and does nothing.
class CORVAMemory : public CORVABase {
public:
    explicit CORVAMemory(const std::string& label);
    ~CORVAMemory() override;
    void ReportUsage(const std::string& label);
    void Checkpoint(const std::string& label);
    // A byte array of the given length, or null when it cannot be had.
    char* AllocateBytes(size_t length);
};
