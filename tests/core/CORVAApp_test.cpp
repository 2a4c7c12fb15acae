#include "core/CORVAApp.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "platform/testing/TestDoubles.h"

namespace {

using orvena::platform::testing::TestServices;

TEST(CORVAAppStatus, LoopReportsEachPerMilleOnceAndResets)
{
    TestServices services;
    CORVAApp app;
    app.SetStatusText("Processing...", 0);
    for (int i = 0; i < 10; ++i) {
        EXPECT_FALSE(app.SetProgress(i * 1000 / 10));
        EXPECT_FALSE(app.SetProgress(i * 1000 / 10));   // same value: no call through
    }
    app.SetProgress(0);
    app.SetStatusText("Ready", 0);
    EXPECT_EQ(services.status.Progress(), (std::vector<int>{0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 0}));
    EXPECT_EQ(services.status.Texts(0), (std::vector<std::string>{"Processing...", "Ready"}));

    // The last value survives the operation: a second reset does nothing.
    app.SetProgress(0);
    EXPECT_EQ(services.status.ProgressCalls(), 11);
}

TEST(CORVAAppStatus, EscapeIsReportedAtTheCallThatSawIt)
{
    TestServices services;
    services.status.EscapeAtCall(3);
    CORVAApp app;
    int stoppedAt = -1;
    for (int i = 0; i < 100; ++i)
        if (app.SetProgress(i * 1000 / 100)) {
            stoppedAt = i;
            break;
        }
    EXPECT_EQ(stoppedAt, 2);
}

// Stages of one operation share the bar: each sub-operation runs 0..1000 and
// resets to 0, and the bar still goes once from the start to the end.
TEST(CORVAAppStatus, StagesMoveTheBarOnceOverTheOperationAndNeverBack)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> stages;   // each stage's share, one after the other
        std::vector<int> reported;                 // what each stage's operation reports
        std::vector<int> expected;                 // what the bar shows
    };
    const Case cases[] = {
        {"two stages, each a loop that resets", {{0, 400}, {400, 1000}}, {0, 500, 1000, 0}, {0, 200, 400, 700, 1000}},
        {"an operation that reports its end first fills its share at once and stays there",
         {{0, 800}, {800, 1000}},
         {1000, 0, 500},
         {800, 1000}},
        {"one stage over the whole bar passes the values through", {{0, 1000}}, {100, 50, 900}, {100, 900}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestServices services;
        CORVAApp app;
        {
            CORVAApp::ProgressStage whole(&app, 0, 1000);
            for (const auto& [from, to] : c.stages) {
                CORVAApp::ProgressStage stage(&app, from, to);
                for (int value : c.reported)
                    EXPECT_FALSE(app.SetProgress(value));
            }
        }
        // The bar's own value: repeated values reach the service once.
        std::vector<int> shown;
        for (int v : services.status.Progress())
            if (shown.empty() || shown.back() != v)
                shown.push_back(v);
        EXPECT_EQ(shown, c.expected);
        // After the operation the reset draws, whatever was reported last.
        app.SetProgress(0);
        EXPECT_EQ(services.status.Progress().back(), 0);
    }
}

TEST(CORVAAppStatus, NestedStagesMapIntoTheirParentsShare)
{
    TestServices services;
    CORVAApp app;
    {
        CORVAApp::ProgressStage step(&app, 0, 1000);
        CORVAApp::ProgressStage half(&app, 500, 1000);
        CORVAApp::ProgressStage quarter(&app, 0, 500);
        app.SetProgress(1000);
    }
    EXPECT_EQ(services.status.Progress(), (std::vector<int>{750}));
}

// Escape seen by an operation that ignores it still stops the next one that
// checks, within the same outermost stage; the next operation starts afresh.
TEST(CORVAAppStatus, EscapeInsideAStageAnswersEveryLaterCallUntilTheStageCloses)
{
    TestServices services;
    services.status.EscapeAtCall(2);
    CORVAApp app;
    {
        CORVAApp::ProgressStage step(&app, 0, 1000);
        EXPECT_FALSE(app.SetProgress(100));
        EXPECT_FALSE(app.IsCancelRequested());
        EXPECT_TRUE(app.SetProgress(200));   // ignored by its operation
        EXPECT_TRUE(app.IsCancelRequested());
        EXPECT_TRUE(app.SetProgress(200));   // same value: still cancelled
        EXPECT_TRUE(app.SetProgress(300));
        EXPECT_EQ(services.status.ProgressCalls(), 2) << "no pump after the Escape";
    }
    EXPECT_FALSE(app.IsCancelRequested());
    EXPECT_FALSE(app.SetProgress(300));
    EXPECT_EQ(services.status.ProgressCalls(), 3);
}

// The outermost stage starts an operation on the status (inner ones do
// not), and the operation's first call reaches the status even when it
// repeats the value the bar shows, so that the status can pump for it.
TEST(CORVAAppStatus, TheOutermostStageStartsAnOperationWhoseFirstCallReachesTheStatus)
{
    TestServices services;
    CORVAApp app;
    app.SetProgress(0);
    ASSERT_EQ(services.status.ProgressCalls(), 1);
    {
        CORVAApp::ProgressStage step(&app, 0, 1000);
        EXPECT_EQ(services.status.OperationStarts(), (std::vector<int>{1}));
        CORVAApp::ProgressStage inner(&app, 0, 500);
        EXPECT_EQ(services.status.OperationStarts().size(), 1u);
        EXPECT_FALSE(app.SetProgress(0));
        EXPECT_FALSE(app.SetProgress(0));   // a repeat inside the operation: no call through
    }
    EXPECT_EQ(services.status.Progress(), (std::vector<int>{0, 0}));
    {
        CORVAApp::ProgressStage next(&app, 0, 1000);
        EXPECT_EQ(services.status.OperationStarts(), (std::vector<int>{1, 2}));
        EXPECT_FALSE(app.SetProgress(0));
    }
    EXPECT_EQ(services.status.ProgressCalls(), 3);
}

TEST(CORVAAppStatus, ScopedStatusTextEndsOnReadyAlsoOnAnEarlyExit)
{
    TestServices services;
    CORVAApp app;
    auto run = [&](bool fail) {
        ScopedStatusText status(&app, "Removing small parts...");
        if (fail)
            throw std::runtime_error("stop");
        status.Set("Smoothing...");
    };
    run(false);
    EXPECT_THROW(run(true), std::runtime_error);
    EXPECT_EQ(services.status.Texts(0), (std::vector<std::string>{"Removing small parts...", "Smoothing...", "Ready",
                                                                  "Removing small parts...", "Ready"}));
}

// Pane 1 carries the tools' guidance: a hint set there reaches the bar, and
// the empty text a tool sends when it ends clears it.
TEST(CORVAAppStatus, EachPaneKeepsItsOwnText)
{
    TestServices services;
    CORVAApp app;
    app.SetStatusText("Main", 0);
    app.SetStatusText("Mouse hint", 1);
    app.SetStatusText("3 of 7", 2);
    EXPECT_EQ(services.status.Texts(1), (std::vector<std::string>{"Mouse hint"}));
    std::string text;
    for (const auto& [pane, expected] : {std::pair{0, "Main"}, std::pair{1, "Mouse hint"}, std::pair{2, "3 of 7"}}) {
        app.GetStatusText(text, pane);
        EXPECT_EQ(text, expected) << pane;
    }
    app.SetStatusText("", 1);
    app.GetStatusText(text, 1);
    EXPECT_EQ(text, "");
    app.GetStatusText(text, 0);
    EXPECT_EQ(text, "Main");
}

// Inside a parallel region only thread 0 may touch the status bar.
TEST(CORVAAppStatus, WorkersDoNotPumpMessages)
{
    TestServices services;
    CORVAApp app;
    std::atomic<int> workerCalls{0};
#pragma omp parallel num_threads(4)
    {
        if (omp_get_thread_num() != 0) {
            app.SetProgress(500 + omp_get_thread_num());
            ++workerCalls;
        }
    }
    EXPECT_EQ(services.status.ProgressCalls(), 0);
}

// A task run beside the main one has teams of its own for its loops; their
// thread 0 is not the main thread and must not reach the bar either, while
// the main thread's own loops still report.
TEST(CORVAAppStatus, TeamsOfASecondTaskDoNotPumpMessages)
{
    TestServices services;
    CORVAApp app;
    const int levels = omp_get_max_active_levels();
    omp_set_max_active_levels(2);
    std::atomic<int> besideMasters{0};
#pragma omp parallel num_threads(2)
    {
        const int task = omp_get_thread_num();
#pragma omp parallel num_threads(2)
        {
            if (omp_get_thread_num() == 0) {
                if (task == 1) {
                    EXPECT_FALSE(app.SetProgress(700));
                    ++besideMasters;
                }
            }
        }
#pragma omp barrier
        if (task == 0) {
#pragma omp parallel num_threads(2)
            {
                if (omp_get_thread_num() == 0)
                    app.SetProgress(300);
            }
        }
    }
    omp_set_max_active_levels(levels);
    EXPECT_EQ(besideMasters.load(), 1);
    EXPECT_EQ(services.status.Progress(), (std::vector<int>{300}));
}

// A task run beside the main one on a thread of its own reports neither
// progress nor status, from itself or its loops, and leaves the bar's state
// alone: the main thread's next value still reaches the bar.
TEST(CORVAAppStatus, ABesideTaskThreadReportsNothing)
{
    TestServices services;
    CORVAApp app;
    app.SetStatusText("Spacer...", 0);
    EXPECT_FALSE(app.SetProgress(100));
    std::thread side([&] {
        CORVAApp::BesideTask quiet;
        EXPECT_FALSE(CORVAApp::IsReportingThread());
        EXPECT_FALSE(app.SetProgress(600));
        app.SetStatusText("Initialization...", 0);
        std::atomic<int> reporting{0};
#pragma omp parallel num_threads(2)
        {
            if (CORVAApp::IsReportingThread())
                ++reporting;
            app.SetProgress(700 + omp_get_thread_num());
        }
        EXPECT_EQ(reporting.load(), 0);
    });
    side.join();
    EXPECT_TRUE(CORVAApp::IsReportingThread());
    EXPECT_FALSE(app.SetProgress(100));   // the value the bar shows: no call through
    EXPECT_FALSE(app.SetProgress(200));
    EXPECT_EQ(services.status.Progress(), (std::vector<int>{100, 200}));
    EXPECT_EQ(services.status.Texts(0), (std::vector<std::string>{"Spacer..."}));
}

TEST(CORVAApp, CurrentApplicationAndProgramFolder)
{
    CORVAApp* headless = CORVAApp::GetCurrent();
    ASSERT_NE(headless, nullptr);
    {
        CORVAApp mine;
        mine.SetProgramFolder("/opt/orvena");
        CORVAApp::SetCurrent(&mine);
        EXPECT_EQ(CORVAApp::GetCurrent(), &mine);
        EXPECT_EQ(CORVAApp::GetCurrent()->GetProgramFolder(), "/opt/orvena");
    }
    // A destroyed application no longer answers as the current one.
    EXPECT_EQ(CORVAApp::GetCurrent(), headless);
}

}   // namespace
