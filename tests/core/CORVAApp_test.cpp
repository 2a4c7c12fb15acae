#include "core/CORVAApp.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <atomic>
#include <stdexcept>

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
