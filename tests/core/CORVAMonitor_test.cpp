#include "core/CORVAMonitor.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <barrier>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <semaphore>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/RunBeside.h"
#include "platform/testing/TestDoubles.h"

namespace {

using orvena::platform::testing::TestServices;

std::string ReadFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class MonitorTest : public ::testing::Test {
protected:
    TestServices services;
    std::filesystem::path folder = services.env.programFolder;
};

TEST_F(MonitorTest, WritesLinesWithTextModeLineEnds)
{
    CORVAMonitor m({folder});
    ASSERT_TRUE(m.IsLogFileOpen());
    EXPECT_EQ(m.GetLogFilePath(), folder / "Logfile.txt");
    m.Log("first\n");
    EXPECT_EQ(m.LogString("second\n"), 0);
    m.LogFormat("%d points, %.2f mm\n", 42, 0.5);
    m.Log("no newline");
    m.FlushLog();
    EXPECT_EQ(ReadFile(folder / "Logfile.txt"), "first\r\nsecond\r\n42 points, 0.50 mm\r\nno newline");
}

// A log must survive a crash: each line is on disk as soon as it is logged,
// from the user-interface thread and from workers alike, without FlushLog.
TEST_F(MonitorTest, EachLineIsOnDiskWhileTheMonitorRuns)
{
    CORVAMonitor m({folder});
    m.Log("started\n");
    EXPECT_EQ(ReadFile(folder / "Logfile.txt"), "started\r\n");
    m.LogFormat("%s: %d\n", "Mesh import", 12);
    EXPECT_EQ(ReadFile(folder / "Logfile.txt"), "started\r\nMesh import: 12\r\n");
    m.StopTimer(m.StartTimer(), "Step");
    EXPECT_NE(ReadFile(folder / "Logfile.txt").find("Step: "), std::string::npos);

#pragma omp parallel for num_threads(4)
    for (int i = 0; i < 64; ++i)
        m.LogFormat("worker line %d\n", i);
    const std::string text = ReadFile(folder / "Logfile.txt");
    for (int i = 0; i < 64; ++i)
        EXPECT_NE(text.find("worker line " + std::to_string(i) + "\r\n"), std::string::npos) << i;
}

TEST_F(MonitorTest, EachStartEmptiesTheLog)
{
    {
        CORVAMonitor first({folder});
        first.Log("run one\n");
    }
    CORVAMonitor second({folder});
    second.Log("run two\n");
    second.FlushLog();
    EXPECT_EQ(ReadFile(folder / "Logfile.txt"), "run two\r\n");
}

// A program's monitor started on `folders` into `monitor`: it holds the log
// file `expected`, and its first line, `line`, is then all that file holds
// (a start empties only the file it takes).
::testing::AssertionResult StartsHolding(std::unique_ptr<CORVAMonitor>& monitor,
                                         std::vector<std::filesystem::path> folders,
                                         const std::filesystem::path& expected, const std::string& line)
{
    monitor = std::make_unique<CORVAMonitor>(std::move(folders));
    if (!monitor->IsLogFileOpen())
        return ::testing::AssertionFailure() << "no log file, expected " << expected;
    if (monitor->GetLogFilePath() != expected)
        return ::testing::AssertionFailure() << "holds " << monitor->GetLogFilePath() << ", expected " << expected;
    monitor->Log(line + "\n");
    const std::string text = ReadFile(expected);
    if (text != line + "\r\n")
        return ::testing::AssertionFailure() << expected << " holds \"" << text << "\"";
    return ::testing::AssertionSuccess();
}

// Programs started side by side (here their monitors in one process: the
// advisory locks part them alike) each keep a whole log of their own: the
// first "Logfile.txt", the next ones "Logfile-2.txt" and on. A start empties
// only the file it takes, the lowest one no monitor holds.
TEST_F(MonitorTest, ProgramsSideBySideEachKeepTheirOwnLog)
{
    std::unique_ptr<CORVAMonitor> first, second, third, fourth, fifth;
    ASSERT_TRUE(StartsHolding(first, {folder}, folder / "Logfile.txt", "first 1"));
    ASSERT_TRUE(StartsHolding(second, {folder}, folder / "Logfile-2.txt", "second"));
    first->Log("first 2\n");
    ASSERT_TRUE(StartsHolding(third, {folder}, folder / "Logfile-3.txt", "third"));
    EXPECT_EQ(ReadFile(folder / "Logfile.txt"), "first 1\r\nfirst 2\r\n");
    EXPECT_EQ(ReadFile(folder / "Logfile-2.txt"), "second\r\n");
    EXPECT_EQ(ReadFile(folder / "Logfile-3.txt"), "third\r\n");
    second.reset();
    third.reset();

    ASSERT_TRUE(StartsHolding(fourth, {folder}, folder / "Logfile-2.txt", "fourth"));
    EXPECT_EQ(ReadFile(folder / "Logfile-3.txt"), "third\r\n");
    EXPECT_EQ(ReadFile(folder / "Logfile.txt"), "first 1\r\nfirst 2\r\n");

    // A file closed and reopened is held again; once the first program has
    // ended, the next start takes and empties "Logfile.txt".
    fourth->CloseLog();
    fourth->ReopenLog();
    EXPECT_EQ(fourth->GetLogFilePath(), folder / "Logfile-2.txt");
    first.reset();
    EXPECT_TRUE(StartsHolding(fifth, {folder}, folder / "Logfile.txt", "fifth"));
}

// With all sixteen names of a folder held, the next folder of the list
// serves.
TEST_F(MonitorTest, AFolderWhoseLogFilesAreAllHeldPassesToTheNext)
{
    std::vector<std::unique_ptr<CORVAMonitor>> running(16);
    for (int i = 0; i < 16; ++i) {
        const std::filesystem::path expected = folder / (i == 0 ? std::string("Logfile.txt")
                                                                : "Logfile-" + std::to_string(i + 1) + ".txt");
        ASSERT_TRUE(StartsHolding(running[i], {folder}, expected, "program " + std::to_string(i + 1))) << i;
    }
    std::unique_ptr<CORVAMonitor> next;
    EXPECT_TRUE(StartsHolding(next, {folder, services.env.userDataFolder}, services.env.userDataFolder / "Logfile.txt",
                              "next"));
    CORVAMonitor none({folder});
    EXPECT_FALSE(none.IsLogFileOpen());
}

TEST_F(MonitorTest, FallsBackToUserFolderThenToNoFile)
{
    // A regular file where the program folder should be: it cannot take a log.
    auto blocked = services.env.root / "blocked";
    std::ofstream(blocked) << "x";

    CORVAMonitor fallback({blocked, services.env.userDataFolder});
    ASSERT_TRUE(fallback.IsLogFileOpen());
    EXPECT_EQ(fallback.GetLogFilePath(), services.env.userDataFolder / "Logfile.txt");

    CORVAMonitor none({blocked});
    EXPECT_FALSE(none.IsLogFileOpen());
    none.Log("nowhere\n");   // must not fail
    none.OpenOutputWindow();
    none.Log("to the window\n");
    ASSERT_NE(services.ui.LastWindow(), nullptr);
    EXPECT_EQ(services.ui.LastWindow()->text, "to the window\n");
    none.CloseOutputWindow();
}

TEST_F(MonitorTest, LogFormatCutsAt999Characters)
{
    CORVAMonitor m({folder});
    std::string longText(1500, 'a');
    m.LogFormat("%s", longText.c_str());
    m.FlushLog();
    EXPECT_EQ(ReadFile(folder / "Logfile.txt"), std::string(999, 'a'));

    // Plain Log never cuts.
    m.CloseLog();
    m.ReopenLog();
    m.Log(longText);
    m.FlushLog();
    EXPECT_EQ(ReadFile(folder / "Logfile.txt").size(), 1500u);
}

TEST_F(MonitorTest, StopwatchSlotsAndWrapAround)
{
    CORVAMonitor m({folder});
    EXPECT_EQ(m.StartTimer(), 0);
    EXPECT_EQ(m.StartTimer(), 1);
    for (int i = 2; i < CORVAMonitor::TimerSlots; ++i)
        m.StartTimer();
    EXPECT_EQ(m.StartTimer(), 0);   // the 10001st
    m.FlushLog();
    EXPECT_EQ(ReadFile(folder / "Logfile.txt"), "Monitor out of timers, reset!!!\r\n");
    EXPECT_EQ(m.StartTimer(), 1);
}

TEST_F(MonitorTest, StopTimerLogsLabelAndSeconds)
{
    CORVAMonitor m({folder});
    int slot = m.StartTimer();
    double s = m.StopTimer(slot, "Smoothing");
    EXPECT_GE(s, 0.0);
    EXPECT_GE(m.GetElapsedTime(slot), s);   // the slot stays readable
    m.FlushLog();
    std::string log = ReadFile(folder / "Logfile.txt");
    EXPECT_TRUE(std::regex_match(log, std::regex(R"(Smoothing: \d+\.\d{3} sec\.\r\n)"))) << log;

    EXPECT_EQ(m.StopTimer(-1, "x"), -1.0);
    EXPECT_EQ(m.StopTimer(CORVAMonitor::TimerSlots, "x"), -1.0);
    EXPECT_EQ(m.GetElapsedTime(10000), -1.0);

    // Without a counter frequency a stopwatch reads -1 and logs it.
    m.m_dFrequency = 0.0;
    EXPECT_EQ(m.StopTimer(slot, "NoCounter"), -1.0);
    m.FlushLog();
    EXPECT_NE(ReadFile(folder / "Logfile.txt").find("NoCounter: -1.000 sec.\r\n"), std::string::npos);
}

TEST_F(MonitorTest, ScopedStopwatchLogsOnceWithItsLastLabel)
{
    CORVAMonitor m({folder});
    {
        ScopedStopwatch whole(&m, "Whole");
        {
            ScopedStopwatch part(&m, "Part");
            part.SetLabel("Part, 12 triangles");
        }
        EXPECT_GE(whole.Stop(), 0.0);
        EXPECT_EQ(whole.Stop(), -1.0);   // already logged
    }
    {
        ScopedStopwatch none(nullptr, "Nobody");   // no monitor: no effect
        EXPECT_EQ(none.Stop(), -1.0);
    }
    {
        ScopedLoggingOff quiet(&m);
        ScopedStopwatch silenced(&m, "Silenced");
    }
    {
        ScopedStopwatch failed(&m, "Failed");   // a failure path reports no time
        failed.Cancel();
        EXPECT_EQ(failed.Stop(), -1.0);
    }
    EXPECT_TRUE(m.m_bLogging);
    m.FlushLog();
    const std::string log = ReadFile(folder / "Logfile.txt");
    EXPECT_TRUE(
        std::regex_match(log, std::regex(R"(Part, 12 triangles: \d+\.\d{3} sec\.\r\nWhole: \d+\.\d{3} sec\.\r\n)")))
        << log;
}

// Two stages timed on two threads at once, the one beside started while the
// other thread had logging switched off around a call of its own (as the
// tasks of RunBeside do): each stage's clock reads its own time, not that of
// the run's first stopwatch.
TEST_F(MonitorTest, StagesTimedBesideEachOtherReadTheirOwnClocks)
{
    using Seconds = std::chrono::duration<double>;
    using Clock = std::chrono::steady_clock;
    // Starts a stage's stopwatch; the function returned stops it.
    using StageClock = std::function<std::function<double()>(CORVAMonitor&, const char*)>;
    const struct {
        const char* name;
        StageClock start;
    } rows[] = {
        {"slot",
         [](CORVAMonitor& m, const char* label) {
             const int slot = m.StartTimer();
             return std::function<double()>([&m, slot, label] { return m.StopTimer(slot, label); });
         }},
        {"scoped",
         [](CORVAMonitor& m, const char* label) {
             auto watch = std::make_shared<ScopedStopwatch>(&m, label);
             return std::function<double()>([watch] { return watch->Stop(); });
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::filesystem::path rowFolder = folder / row.name;
        CORVAMonitor m({rowFolder});
        m.StartTimer();   // the run's first stopwatch, never stopped
        std::this_thread::sleep_for(std::chrono::milliseconds(100));

        std::binary_semaphore loggingOff{0}, besideStarted{0}, loggingOn{0};
        double besideSeconds = -1.0, besideBound = -1.0;
        std::thread beside([&] {
            loggingOff.acquire();
            const Clock::time_point begin = Clock::now();
            std::function<double()> stop = row.start(m, "Beside");
            besideStarted.release();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            loggingOn.acquire();
            besideSeconds = stop();
            besideBound = Seconds(Clock::now() - begin).count();
        });
        const Clock::time_point begin = Clock::now();
        std::function<double()> stopMain = row.start(m, "Main");
        {
            ScopedLoggingOff quiet(&m);
            loggingOff.release();
            besideStarted.acquire();
        }
        loggingOn.release();
        beside.join();
        const double mainSeconds = stopMain();
        const double mainBound = Seconds(Clock::now() - begin).count();

        EXPECT_GE(besideSeconds, 0.020);
        EXPECT_LE(besideSeconds, besideBound);
        EXPECT_GE(mainSeconds, besideSeconds);
        EXPECT_LE(mainSeconds, mainBound);
        // The lines say what the stopwatches returned, three decimals each.
        m.FlushLog();
        const std::string log = ReadFile(rowFolder / "Logfile.txt");
        std::smatch found;
        ASSERT_TRUE(
            std::regex_match(log, found, std::regex(R"(Beside: (\d+\.\d{3}) sec\.\r\nMain: (\d+\.\d{3}) sec\.\r\n)")))
            << log;
        EXPECT_NEAR(std::atof(found[1].str().c_str()), besideSeconds, 0.0005);
        EXPECT_NEAR(std::atof(found[2].str().c_str()), mainSeconds, 0.0005);
    }
}

// Stopwatches nested in each other on a thread beside, both started while
// the other thread had logging off: each reads its own start.
TEST_F(MonitorTest, StopwatchesNestedBesideReadTheirOwnStarts)
{
    using Seconds = std::chrono::duration<double>;
    using Clock = std::chrono::steady_clock;
    CORVAMonitor m({folder});
    m.StartTimer();   // the run's first stopwatch, never stopped
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::binary_semaphore loggingOff{0}, started{0}, loggingOn{0};
    double outer = -1.0, inner = -1.0, outerBound = -1.0, innerBound = -1.0;
    std::thread beside([&] {
        loggingOff.acquire();
        const Clock::time_point begin = Clock::now();
        const int outerSlot = m.StartTimer();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const Clock::time_point innerBegin = Clock::now();
        const int innerSlot = m.StartTimer();
        started.release();
        loggingOn.acquire();
        inner = m.StopTimer(innerSlot, "Inner");
        innerBound = Seconds(Clock::now() - innerBegin).count();
        outer = m.StopTimer(outerSlot, "Outer");
        outerBound = Seconds(Clock::now() - begin).count();
    });
    {
        ScopedLoggingOff quiet(&m);
        loggingOff.release();
        started.acquire();
    }
    loggingOn.release();
    beside.join();
    EXPECT_GE(inner, 0.0);
    EXPECT_LE(inner, innerBound);
    EXPECT_GE(outer, inner + 0.010);
    EXPECT_LE(outer, outerBound);
}

// Lines "w0" to "w7" from the workers of a loop on four threads.
void LogFromALoop(CORVAMonitor& m)
{
#pragma omp parallel for num_threads(4) schedule(static)
    for (int i = 0; i < 8; ++i)
        m.LogFormat("w%d\n", i);
}

// The main thread and a thread beside it, each with its logging off or on
// (`quiet`), each log a line while both switches stand.
void LogBesideEachOther(CORVAMonitor& m, bool mainQuiet, bool besideQuiet)
{
    std::barrier switched(2), logged(2);
    const auto run = [&m, &switched, &logged](bool quiet, const char* line) {
        std::optional<ScopedLoggingOff> off;
        if (quiet)
            off.emplace(&m);
        switched.arrive_and_wait();
        m.Log(line);
        logged.arrive_and_wait();
    };
    std::thread beside([&] { run(besideQuiet, "beside\n"); });
    run(mainQuiet, "main\n");
    beside.join();
}

// Each thread logs or keeps quiet on its own switch: a thread beside one
// with logging off keeps its lines; the workers of a loop keep quiet with
// the thread that started it; a task started beside a thread starts with
// that thread's switch; a switch left by a thread that has ended keeps no
// other thread quiet.
TEST_F(MonitorTest, EachThreadLogsOnItsOwnSwitch)
{
    const std::vector<std::string> workers = {"w0", "w1", "w2", "w3", "w4", "w5", "w6", "w7"};
    std::vector<std::string> mainAndWorkers = workers;
    mainAndWorkers.push_back("main");
    const struct {
        const char* name;
        std::function<void(CORVAMonitor&)> run;
        std::vector<std::string> lines;
    } rows[] = {
        {"neighbour of a quiet thread", [](CORVAMonitor& m) { LogBesideEachOther(m, true, false); }, {"beside"}},
        {"quiet neighbour", [](CORVAMonitor& m) { LogBesideEachOther(m, false, true); }, {"main"}},
        {"both logging", [](CORVAMonitor& m) { LogBesideEachOther(m, false, false); }, {"beside", "main"}},
        {"both quiet", [](CORVAMonitor& m) { LogBesideEachOther(m, true, true); }, {}},
        {"loop of a quiet thread",
         [](CORVAMonitor& m) {
             ScopedLoggingOff off(&m);
             LogFromALoop(m);
         },
         {}},
        {"loop of a logging thread", LogFromALoop, workers},
        {"workers switching their own logging off and back",
         [](CORVAMonitor& m) {
#pragma omp parallel for num_threads(4) schedule(static)
             for (int i = 0; i < 8; ++i) {
                 ScopedLoggingOff off(&m);
                 m.Log("hidden\n");
             }
             LogFromALoop(m);
         },
         workers},
        {"task beside a quiet thread",
         [](CORVAMonitor& m) {
             {
                 ScopedLoggingOff off(&m);
                 orvena::core::BesideThread beside(&m, [&m] {
                     m.Log("beside\n");
                     LogFromALoop(m);
                 });
                 beside.Join();
                 m.Log("hidden\n");
             }
             m.Log("main\n");
             LogFromALoop(m);
         },
         mainAndWorkers},
        {"task beside a logging thread",
         [](CORVAMonitor& m) {
             orvena::core::BesideThread beside(&m, [&m] { m.Log("beside\n"); });
             beside.Join();
         },
         {"beside"}},
        {"thread switching on what only another thread switched off",
         [](CORVAMonitor& m) {
             ScopedLoggingOff off(&m);
             std::thread([&m] {
                 m.m_bLogging = true;
                 m.Log("beside\n");
             }).join();
             m.Log("hidden\n");
             LogFromALoop(m);
         },
         {"beside"}},
        {"thread ending with its logging off",
         [](CORVAMonitor& m) {
             std::thread([&m] { m.m_bLogging = false; }).join();
             m.Log("main\n");
             LogFromALoop(m);
         },
         mainAndWorkers},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::filesystem::path rowFolder = folder / row.name;
        std::vector<std::string> lines;
        {
            CORVAMonitor m({rowFolder});
            row.run(m);
            EXPECT_TRUE(m.m_bLogging);
        }
        std::istringstream in(ReadFile(rowFolder / "Logfile.txt"));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line.substr(0, line.size() - 1));
        std::sort(lines.begin(), lines.end());
        std::vector<std::string> expected = row.lines;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(lines, expected);
    }
}

TEST_F(MonitorTest, LoggingSwitchSilencesEverything)
{
    CORVAMonitor m({folder});
    m.m_bLogging = false;
    EXPECT_EQ(m.StartTimer(), 0);
    EXPECT_EQ(m.StartTimer(), 0);
    EXPECT_EQ(m.StopTimer(0, "Quiet"), 0.0);
    EXPECT_EQ(m.GetElapsedTime(0), 0.0);
    m.Log("a");
    m.LogFormat("%s", "b");
    m.m_bLogging = true;
    EXPECT_EQ(m.StartTimer(), 0);   // nothing was handed out while off
    m.FlushLog();
    EXPECT_EQ(ReadFile(folder / "Logfile.txt"), "");
}

// Kept lines reach neither the file nor the window, even from a monitor
// without either, come back whole in their order, and are handed over once.
TEST_F(MonitorTest, KeptLinesComeBackInOrderOnce)
{
    CORVAMonitor withFile({folder}), without({});
    for (CORVAMonitor* m : {&withFile, &without}) {
        m->KeepLines(true);
        m->Log("first\n");
        m->LogFormat("%d points\n", 12);
        m->StopTimer(m->StartTimer(), "Step");
        const std::vector<std::string> lines = m->TakeKeptLines();
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], "first\n");
        EXPECT_EQ(lines[1], "12 points\n");
        EXPECT_EQ(lines[2].rfind("Step: ", 0), 0u) << lines[2];
        EXPECT_TRUE(m->TakeKeptLines().empty());
        m->m_bLogging = false;
        m->Log("silenced\n");
        EXPECT_TRUE(m->TakeKeptLines().empty());
        m->m_bLogging = true;
        m->KeepLines(false);
    }
    withFile.Log("written\n");
    withFile.FlushLog();
    EXPECT_EQ(ReadFile(folder / "Logfile.txt"), "written\r\n");
}

TEST_F(MonitorTest, OutputWindowShowsOnlyLinesWhileOpen)
{
    CORVAMonitor m({folder});
    m.Log("before\n");
    EXPECT_EQ(m.GetOutputWindow(), nullptr);
    m.OpenOutputWindow();
    auto* wnd = services.ui.LastWindow();
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(m.GetOutputWindow(), wnd);
    m.Log("while open\n");
    EXPECT_EQ(wnd->text, "while open\n");
    m.CloseOutputWindow();
    EXPECT_TRUE(wnd->destroyed);
    EXPECT_EQ(m.GetOutputWindow(), nullptr);
    m.Log("after\n");
    EXPECT_EQ(wnd->text, "while open\n");
    m.FlushLog();
    EXPECT_EQ(ReadFile(folder / "Logfile.txt"), "before\r\nwhile open\r\nafter\r\n");
}

TEST_F(MonitorTest, ReopenStartsANewLogAndEmptiesTheWindow)
{
    CORVAMonitor m({folder});
    m.OpenOutputWindow();
    auto* wnd = services.ui.LastWindow();
    ASSERT_NE(wnd, nullptr);
    m.StartTimer();
    m.StartTimer();
    m.Log("old run\n");
    m.CloseLog();
    EXPECT_FALSE(m.IsLogFileOpen());
    m.Log("window only\n");
    EXPECT_EQ(wnd->text, "old run\nwindow only\n");
    m.ReopenLog();
    ASSERT_TRUE(m.IsLogFileOpen());
    EXPECT_EQ(wnd->text, "");
    EXPECT_EQ(m.StartTimer(), 0);
    m.Log("new run\n");
    m.FlushLog();
    EXPECT_EQ(ReadFile(folder / "Logfile.txt"), "new run\r\n");
    EXPECT_EQ(wnd->text, "new run\n");
    m.CloseOutputWindow();

    // Where no file can be made, reopening still empties the window.
    auto blocked = services.env.root / "blocked";
    std::ofstream(blocked) << "x";
    CORVAMonitor none({blocked});
    none.OpenOutputWindow();
    auto* other = services.ui.LastWindow();
    none.Log("shown\n");
    none.ReopenLog();
    EXPECT_FALSE(none.IsLogFileOpen());
    EXPECT_TRUE(none.GetLogFilePath().empty());
    EXPECT_EQ(other->text, "");
    none.CloseOutputWindow();
}

// Workers of a parallel loop log at once: every line arrives whole, and only
// OpenMP thread 0 reaches the window.
TEST_F(MonitorTest, ParallelLinesNeverInterleave)
{
    CORVAMonitor m({folder});
    m.OpenOutputWindow();
    constexpr int kLines = 4000;
#pragma omp parallel for num_threads(8) schedule(dynamic, 7)
    for (int i = 0; i < kLines; ++i) {
        if (i % 2)
            m.LogFormat("line %06d from thread %02d %s\n", i, omp_get_thread_num(), "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx");
        else
            m.Log("line " + std::to_string(1000000 + i).substr(1) + " from thread " +
                  (omp_get_thread_num() < 10 ? "0" : "") + std::to_string(omp_get_thread_num()) +
                  " xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n");
    }
    m.FlushLog();
    std::istringstream in(ReadFile(folder / "Logfile.txt"));
    std::string line;
    int count = 0;
    const std::regex pattern(R"(line \d{6} from thread \d{2} x{30}\r)");
    while (std::getline(in, line)) {
        ++count;
        EXPECT_TRUE(std::regex_match(line, pattern)) << line;
    }
    EXPECT_EQ(count, kLines);

    std::istringstream win(services.ui.LastWindow()->text);
    while (std::getline(win, line))
        EXPECT_NE(line.find("from thread 00"), std::string::npos) << line;
    m.CloseOutputWindow();
}

TEST(GetMonitor, SingleInstance)
{
    EXPECT_EQ(GetMonitor(), GetMonitor());
    CORVAMemory mem("start");
    mem.ReportUsage("after matching");
    char* bytes = mem.AllocateBytes(16);
    EXPECT_NE(bytes, nullptr);
    delete[] bytes;
}

}   // namespace
