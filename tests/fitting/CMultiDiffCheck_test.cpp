#include "fitting/CMultiDiffCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct StopCase {
    const char* name;
    int window;
    float limit;
    std::vector<float> values;
    int stopIndex;   // index of the value that answers stop; -1 never
};

int FirstStop(const StopCase& c)
{
    CMultiDiffCheck check;
    check.Init(c.window, c.limit, false);
    for (size_t i = 0; i < c.values.size(); ++i)
        if (check.Check(c.values[i]) == 0)
            return static_cast<int>(i);
    return -1;
}

}   // namespace

TEST(CMultiDiffCheck, StopsWhereTheDecreaseEnds)
{
    const StopCase cases[] = {
        {"practically zero stops at once", 3, 1e-6f, {5.0f, 9e-7f}, 1},
        {"negative zero-ish value stops too", 3, 1e-6f, {-5e-7f}, 0},
        {"a steady decrease never stops", 3, 1e-6f, {8, 4, 2, 1, 0.5f, 0.25f}, -1},
        {"a constant error stops after a window of quotients", 3, 1e-6f, {1, 1, 1, 1, 1}, 3},
        {"a rise counts as no decrease", 3, 1e-6f, {1, 2, 3, 4}, 3},
        {"a real decrease resets the count", 3, 1e-6f, {1, 1, 1, 0.5f, 0.5f, 0.5f, 0.5f}, 6},
        {"window one stops at the first flat quotient", 1, 1e-6f, {2, 2}, 1},
        {"the limit is relative to the current value", 2, 0.1f, {1.05f, 1.0f, 0.96f}, 2},
    };
    for (const StopCase& c : cases)
        EXPECT_EQ(FirstStop(c), c.stopIndex) << c.name;
}

TEST(CMultiDiffCheck, InitForgetsEarlierValues)
{
    CMultiDiffCheck check;
    check.Init(2, 1e-6f, false);
    EXPECT_EQ(check.Check(1.0f), -1);
    EXPECT_EQ(check.Check(1.0f), -1);
    check.Init(2, 1e-6f, false);
    // No previous value after Init: the first value forms no quotient.
    EXPECT_EQ(check.Check(1.0f), -1);
    EXPECT_EQ(check.Check(1.0f), -1);
    EXPECT_EQ(check.Check(1.0f), 0);
}

TEST(CMultiDiffCheck, DocumentedRuns)
{
    const StopCase cases[] = {
        {"window 2: two tiny decreases stop on the third value", 2, 1e-4f, {1.0f, 0.99995f, 0.99994f}, 2},
        {"window 2: halving never stops on the counter", 2, 1e-4f, {1.0f, 0.5f, 0.25f, 0.125f, 0.0625f}, -1},
        {"a practically zero first value stops at once", 2, 1e-4f, {5e-7f}, 0},
        {"a quotient that is not a number resets the count", 2, 1e-4f, {1.0f, 1.0f, NAN, 1.0f, 1.0f}, -1},
    };
    for (const StopCase& c : cases)
        EXPECT_EQ(FirstStop(c), c.stopIndex) << c.name;
}

TEST(CMultiDiffCheck, WithoutInitNeverStopsNorStores)
{
    CMultiDiffCheck check;
    // Even a zero value and a long constant run go on without a window.
    for (float v : {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f})
        EXPECT_EQ(check.Check(v), -1);
    check.AddValue(1.0f);
    // Nothing was kept: after Init the first value forms no quotient.
    check.Init(1, 1e-6f, false);
    EXPECT_EQ(check.Check(1.0f), -1);
    EXPECT_EQ(check.Check(1.0f), 0);
}

TEST(CMultiDiffCheck, StopThroughTheCounterStartsANewRun)
{
    CMultiDiffCheck check;
    check.Init(2, 1e-4f, false);
    EXPECT_EQ(check.Check(1.0f), -1);
    EXPECT_EQ(check.Check(1.0f), -1);
    EXPECT_EQ(check.Check(1.0f), 0);
    // Window and counter are empty again: a full new run is needed.
    EXPECT_EQ(check.Check(1.0f), -1);
    EXPECT_EQ(check.Check(1.0f), -1);
    EXPECT_EQ(check.Check(1.0f), 0);
}

TEST(CMultiDiffCheck, StopOnZeroKeepsTheRun)
{
    CMultiDiffCheck check;
    check.Init(2, 1e-4f, false);
    EXPECT_EQ(check.Check(1.0f), -1);
    EXPECT_EQ(check.Check(1.0f), -1);
    EXPECT_EQ(check.Check(0.0f), 0);
    // The one small quotient so far is still counted.
    EXPECT_EQ(check.Check(1.0f), 0);
}

TEST(CMultiDiffCheck, AddValueFeedsTheWindowWithoutATest)
{
    CMultiDiffCheck check;
    check.Init(1, 1e-4f, false);
    check.AddValue(2.0f);
    check.AddValue(0.0f);   // no stop test: only stored
    check.AddValue(2.0f);
    // The newest stored value is the previous one of the next quotient.
    EXPECT_EQ(check.Check(2.0f), 0);
}
