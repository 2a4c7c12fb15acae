/*
 * Runs a cancellable loop against test doubles and checks that Escape leaves it by exception: the
 * status double is told at which progress call to see Escape, and ThrowIfCancelled turns that into
 * a CCancelException that the test catches.
 */
#include "core/CCancelException.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/CORVAApp.h"
#include "platform/testing/TestDoubles.h"

namespace {

using orvena::platform::testing::TestServices;

// A loop in the usual form: progress each step, Escape ends it by the exception.
int RunSteps(CORVAApp* app, int steps)
{
    int done = 0;
    for (int i = 0; i < steps; ++i) {
        // Progress is in thousandths, so 100 steps report 0, 10, 20 and so on; a throw here skips
        // the count below.
        ThrowIfCancelled(app, i * 1000 / steps);
        ++done;
    }
    return done;
}

TEST(CCancelException, EscapeThrowsAtTheCallThatSawIt)
{
    TestServices services;
    services.status.EscapeAtCall(3);
    CORVAApp app;
    int done = -1;
    try {
        done = RunSteps(&app, 100);
    } catch (const CCancelException& e) {
        EXPECT_STREQ(e.what(), "Cancelled by the user");
        done = -2;
    }
    EXPECT_EQ(done, -2);
    EXPECT_EQ(services.status.ProgressCalls(), 3);   // nothing reported after Escape
}

TEST(CCancelException, NoEscapeRunsToTheEndAndTheCurrentAppServesNull)
{
    TestServices services;
    EXPECT_EQ(RunSteps(nullptr, 10), 10);
    EXPECT_EQ(services.status.ProgressCalls(), 10);
}

TEST(CCancelException, IsNoRuntimeErrorSoErrorHandlersDoNotTakeItForAFault)
{
    TestServices services;
    services.status.EscapeAtCall(1);
    CORVAApp app;
    bool cancelled = false, failed = false;
    // The runtime_error handler stands first, so it would win if CCancelException derived from it.
    try {
        RunSteps(&app, 5);
    } catch (const std::runtime_error&) {
        failed = true;
    } catch (const CCancelException&) {
        cancelled = true;
    }
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(failed);
}

}   // namespace
