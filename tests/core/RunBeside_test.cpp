// The task beside the calling thread: its thread count, its failure, and
// that it has ended when Join or the destructor returns.

#include "core/RunBeside.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <atomic>
#include <stdexcept>

namespace {

using orvena::core::BesideThread;

TEST(BesideThread, RunsWithTheCallersThreadCountAndHasEndedAfterJoin)
{
    // The thread count is a setting of the calling thread and outlives the test, so the old value
    // is kept here and put back at the end. Without that, later tests in the same process would
    // run with 3.
    const int before = omp_get_max_threads();
    omp_set_num_threads(3);
    int seen = 0;
    bool reporting = true;
    {
        BesideThread side(nullptr, [&] {
            seen = omp_get_max_threads();
            reporting = CORVAApp::IsReportingThread();
        });
        // The task writes `seen` and `reporting` as plain variables, so they may be read only once
        // Join has returned.
        side.Join();
        EXPECT_EQ(seen, 3);
        EXPECT_FALSE(reporting);
    }
    omp_set_num_threads(before);
}

TEST(BesideThread, JoinRethrowsTheTasksFailureOnce)
{
    BesideThread side(nullptr, [] { throw std::runtime_error("beside"); });
    EXPECT_THROW(side.Join(), std::runtime_error);
    // The first Join already handed over the failure, so a second call finds nothing to throw.
    EXPECT_NO_THROW(side.Join());
}

TEST(BesideThread, TheDestructorWaitsForTheTaskWithoutRethrowing)
{
    // Declared outside the inner block because the task holds a reference to it until `side` is
    // destroyed.
    std::atomic<int> done{0};
    {
        BesideThread side(nullptr, [&] {
            for (int i = 0; i < 1000; ++i)
                done.fetch_add(1, std::memory_order_relaxed);
            throw std::runtime_error("left unread");
        });
    }
    EXPECT_EQ(done.load(), 1000);
}

TEST(RunOnTwoThreads, RethrowsTheMainTasksFailureFirst)
{
    bool besideRan = false;
    EXPECT_THROW(orvena::core::RunOnTwoThreads([] { throw std::logic_error("main"); },
                                               [&] {
                                                   besideRan = true;
                                                   throw std::runtime_error("beside");
                                               }),
                 std::logic_error);
    // Both tasks threw, yet the beside task still ran. Its own failure is dropped in favour of the
    // main one.
    EXPECT_TRUE(besideRan);
    EXPECT_THROW(orvena::core::RunOnTwoThreads([] {}, [] { throw std::runtime_error("beside"); }), std::runtime_error);
}

}   // namespace
