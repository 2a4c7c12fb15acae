/*
 * Drives timer-based jobs by hand: the timer ticks only when a test calls FireAll, and a tick runs
 * Step or, with Escape down, Abort. Start marks the document busy, and the end message or an abort
 * clears it. Jobs are created with new and deleted through OnEndJob or DestroyWindow, so their
 * counts go to a Journal that outlives them.
 */
#include "core/CORVAThreadCtrlWnd.h"

#include <gtest/gtest.h>

#include <map>

#include "core/CORVAApp.h"
#include "core/CORVADocumentHooks.h"
#include "platform/testing/TestDoubles.h"

namespace {

using orvena::platform::testing::TestServices;

struct Journal {
    int steps = 0, aborts = 0, finishes = 0, destroyed = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

class CountingJob : public CORVAThreadCtrlWnd {
public:
    explicit CountingJob(Journal& j) : m_journal(j) {}
    ~CountingJob() override { ++m_journal.destroyed; }

protected:
    int Step() override { return ++m_journal.steps; }
    int Abort() override { return ++m_journal.aborts; }
    intptr_t Finish(uintptr_t w, intptr_t l) override
    {
        ++m_journal.finishes;
        m_journal.wParam = w;
        m_journal.lParam = l;
        // An arbitrary number that OnEndJob must hand back unchanged.
        return 77;
    }

private:
    Journal& m_journal;
};

class ThreadCtrlWndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CORVADocumentHooks::Get().setBusy = [this](CORVADoc* d, int b) { busy[d] = b; };
    }
    // The hook captures this fixture, so it must be cleared before the fixture is destroyed.
    void TearDown() override { CORVADocumentHooks::Get().setBusy = nullptr; }

    TestServices services;
    // Not a real object, only an identity to compare and use as a map key. It must stay declared
    // before afx, whose initializer reads it.
    CORVADoc* doc = reinterpret_cast<CORVADoc*>(0x4242);
    CORVAAfxObject::ScopedOverride afx{doc, nullptr, nullptr};
    std::map<CORVADoc*, int> busy;
};

TEST_F(ThreadCtrlWndTest, StepsUntilEndMessage)
{
    Journal j;
    auto* job = new CountingJob(j);
    ASSERT_EQ(job->Start(), 0);
    EXPECT_EQ(busy[doc], 1);
    services.timers.FireAll();
    services.timers.FireAll();
    EXPECT_EQ(j.steps, 2);

    EXPECT_EQ(job->OnEndJob(5, -9), 77);   // the job is gone after this
    EXPECT_EQ(j.finishes, 1);
    EXPECT_EQ(j.wParam, 5u);
    EXPECT_EQ(j.lParam, -9);
    EXPECT_EQ(j.destroyed, 1);
    EXPECT_EQ(busy[doc], 0);
    EXPECT_EQ(services.timers.Running(), 0);
    EXPECT_EQ(services.status.GetText(0), "Ready");
}

TEST_F(ThreadCtrlWndTest, EscapeAbortsAndStopsTheTimer)
{
    Journal j;
    auto* job = new CountingJob(j);
    ASSERT_EQ(job->Start(), 0);
    services.timers.FireAll();
    services.env.keysDown = {27};
    services.timers.FireAll();
    EXPECT_EQ(j.steps, 1);
    EXPECT_EQ(j.aborts, 1);
    EXPECT_FALSE(job->IsRunning());
    EXPECT_EQ(busy[doc], 0);
    EXPECT_EQ(services.timers.FireAll(), 0);
    // An abort stops the job but does not delete it.
    job->DestroyWindow();
    EXPECT_EQ(j.destroyed, 1);
}

TEST_F(ThreadCtrlWndTest, StartFailsWithoutTimer)
{
    services.timers.refuse = true;
    Journal j;
    auto* job = new CountingJob(j);
    EXPECT_EQ(job->Start(), -1);
    // Uses empty() because busy[doc] would itself insert an entry.
    EXPECT_TRUE(busy.empty());
    job->DestroyWindow();
}

}   // namespace
