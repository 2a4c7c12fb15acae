// The kernel's progress window: its caption and first text, the bar filled
// by 1000 steps in per cents of ten steps, and Escape reported at the step
// at which the platform sees it.

#include <gtest/gtest.h>

#include <string>

#include "core/CESCProgressBarDlg.h"
#include "platform/testing/TestDoubles.h"

namespace {

TEST(CESCProgressBarDlg, ThousandStepsFillTheBarAndEscapeIsReportedAtItsStep)
{
    orvena::platform::testing::TestServices services;
    auto* bar = new CESCProgressBarDlg;
    bar->SetTitle("Calculating curvature...");
    bar->Create();
    EXPECT_EQ(bar->GetCaption(), "Orvena: Calculating curvature...");
    EXPECT_EQ(bar->GetPercentText(), "0 %");
    const struct {
        int steps;   // in all, so far
        int bar;
        const char* text;
    } cases[] = {{9, 0, "0 %"}, {10, 1, "1 %"}, {255, 25, "25 %"}, {1000, 100, "100 %"}, {1010, 100, "101 %"}};
    for (const auto& c : cases) {
        while (bar->GetStepCount() < c.steps)
            EXPECT_EQ(bar->StepAndCheckEscape(), 0);
        EXPECT_EQ(bar->GetBarPosition(), c.bar) << c.steps;
        EXPECT_EQ(bar->GetPercentText(), c.text) << c.steps;
        EXPECT_EQ(bar->GetEscText(), "ESC");
    }
    EXPECT_EQ(services.status.Progress().back(), 1000);
    bar->DestroyWindow();
    EXPECT_EQ(services.status.Progress().back(), 0);

    // Escape at the platform's fourth progress call after Create: the fourth step.
    auto* second = new CESCProgressBarDlg;
    second->Create();
    services.status.EscapeAtCall(services.status.ProgressCalls() + 4);
    int escapedAt = 0;
    for (int step = 1; step <= 10 && !escapedAt; ++step)
        if (second->StepAndCheckEscape() == 1)
            escapedAt = step;
    EXPECT_EQ(escapedAt, 4);
    second->DestroyWindow();
}

}   // namespace
