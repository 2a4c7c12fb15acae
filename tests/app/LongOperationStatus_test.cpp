// The main window's status wrapper hands every call on to the status it
// wraps, the start of an operation included (without it, an Escape queued
// before a short step was never seen), and asks the views to paint once the
// last long operation has ended.

#include "app/LongOperationStatus.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/CORVAApp.h"
#include "objects/document/CORVAView.h"
#include "platform/testing/TestDoubles.h"

namespace {

using orvena::app::LongOperationStatus;
using orvena::platform::testing::RecordingStatus;

TEST(LongOperationStatus, HandsEveryCallOnAndEndsWithTheLastOperation)
{
    RecordingStatus inner;
    int ends = 0;
    LongOperationStatus status(&inner, [&ends] { ++ends; });
    status.SetText(0, "Processing...");
    status.PushWaitCursor();
    status.BeginOperation();
    inner.EscapeAtCall(2);
    EXPECT_FALSE(status.SetProgress(100));
    EXPECT_TRUE(status.SetProgress(200));
    EXPECT_TRUE(CORVAView::IsLongOperationRunning());
    EXPECT_EQ(ends, 0) << "ended while the wait cursor is up";
    status.PopWaitCursor();
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(CORVAView::IsLongOperationRunning());

    EXPECT_EQ(inner.Texts(0), (std::vector<std::string>{"Processing..."}));
    EXPECT_EQ(status.GetText(0), "Processing...");
    EXPECT_EQ(inner.OperationStarts(), (std::vector<int>{0}));
    EXPECT_EQ(inner.Progress(), (std::vector<int>{100, 200}));
    EXPECT_EQ(inner.MaxWaitCursorDepth(), 1);
    EXPECT_EQ(inner.WaitCursorDepth(), 0);
}

// A task run beside the reporting thread puts up and takes off a wait cursor
// of its own while the reporting thread holds one: neither reaches the
// wrapped status nor ends the reporting thread's long operation.
TEST(LongOperationStatus, DropsWaitCursorsOfATaskBesideTheReportingThread)
{
    RecordingStatus inner;
    int ends = 0;
    LongOperationStatus status(&inner, [&ends] { ++ends; });
    status.PushWaitCursor();
    std::thread beside([&status] {
        CORVAApp::BesideTask quiet;
        status.PushWaitCursor();
        status.PopWaitCursor();
        status.PopWaitCursor();
    });
    beside.join();
    EXPECT_EQ(ends, 0) << "the beside task ended the reporting thread's operation";
    EXPECT_TRUE(CORVAView::IsLongOperationRunning());
    EXPECT_EQ(inner.MaxWaitCursorDepth(), 1);
    EXPECT_EQ(inner.WaitCursorDepth(), 1);
    status.PopWaitCursor();
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(CORVAView::IsLongOperationRunning());
    EXPECT_EQ(inner.WaitCursorDepth(), 0);
}

}   // namespace
