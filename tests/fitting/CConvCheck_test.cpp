/*
 * Feeds short series of floats to CConvCheck and compares the answer of each Check call: 0 to
 * stop, -1 to go on. FirstStop turns a table row into one Init and a series of Check calls, so a
 * further rule can be tried by adding a row. Two tests keep one object over several runs, since
 * its state lasts from call to call until a stop or another Init. The last test compares the
 * monitor text of CConvCheck and CMultiDiffCheck with logging off and on.
 */
#include "fitting/CConvCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fitting/CMultiDiffCheck.h"
#include "support/MonitorCapture.h"

namespace {

struct ConvCase {
    const char* name;
    int minIter, maxIter, inRow;
    float tolerance;
    bool absolute;
    std::vector<float> values;
    int stopIndex;   // index of the value that answers stop; -1 never
};

int FirstStop(const ConvCase& c)
{
    // A fresh object for each row, so no reference or count carries over from the row before.
    CConvCheck check;
    check.Init(c.minIter, c.maxIter, c.inRow, c.tolerance, false, c.absolute);
    for (size_t i = 0; i < c.values.size(); ++i)
        if (check.Check(c.values[i]) == 0)
            return static_cast<int>(i);
    return -1;
}

std::vector<float> Steps(float start, float step, int n)
{
    std::vector<float> v;
    for (int i = 0; i < n; ++i)
        v.push_back(start + step * static_cast<float>(i));
    return v;
}

}   // namespace

TEST(CConvCheck, StopsOnARunOfSmallChangesOrTheMaximum)
{
    // In the creeping row the differences from the reference 1 are 0.008, 0.016 and then 0.024,
    // which is above 0.02 and ends the run after two small ones. Five in a row do not occur, so
    // the maximum of 20 stops it at index 19.
    const ConvCase cases[] = {
        {"defaults, a constant value: 5 small changes after the first", 0, 10, 5, 0.02f, false, Steps(3, 0, 12), 5},
        {"defaults, decreasing by 0.05: stops at the maximum", 0, 10, 5, 0.02f, false, Steps(3, -0.05f, 12), 9},
        {"signed: a value that grows by any amount is small", 0, 10, 2, 0.02f, false, {1, 5, 9}, 2},
        {"absolute: growth at the tolerance is large", 0, 10, 2, 0.02f, true, {1, 1.5f, 2, 2.5f, 3}, -1},
        {"absolute: growth below the tolerance is small", 0, 10, 2, 0.02f, true, {1, 1.01f, 1.015f}, 2},
        {"the minimum holds the stop back", 6, 10, 2, 0.02f, false, Steps(1, 0, 10), 6},
        {"the reference stays: creeping changes add up to large ones", 0, 20, 5, 0.02f, false, Steps(1, -0.008f, 20),
         19},
        {"a difference that is not a number is large", 0, 10, 2, 0.02f, false, {1, 1, NAN, 1, 1}, -1},
    };
    for (const ConvCase& c : cases)
        EXPECT_EQ(FirstStop(c), c.stopIndex) << c.name;
}

TEST(CConvCheck, ResetsItselfAfterAStop)
{
    CConvCheck check;
    // Five small changes do not fit into three values, so only the maximum can cause the stop
    // here.
    check.Init(0, 3, 5, 0.02f, false, false);
    EXPECT_EQ(check.Check(10.0f), -1);
    EXPECT_EQ(check.Check(5.0f), -1);
    EXPECT_EQ(check.Check(1.0f), 0);   // maximum reached
    // A new run: the first value only becomes the reference, and the
    // iteration counter starts again.
    EXPECT_EQ(check.Check(100.0f), -1);
    EXPECT_EQ(check.Check(50.0f), -1);
    EXPECT_EQ(check.Check(1.0f), 0);
}

TEST(CConvCheck, InitStartsAfresh)
{
    CConvCheck check;
    check.Init(0, 10, 2, 0.02f, false, false);
    EXPECT_EQ(check.Check(1.0f), -1);
    EXPECT_EQ(check.Check(1.0f), -1);
    check.Init(0, 10, 2, 0.02f, false, false);
    EXPECT_EQ(check.Check(1.0f), -1);   // a first value again
    EXPECT_EQ(check.Check(1.0f), -1);
    EXPECT_EQ(check.Check(1.0f), 0);
}

TEST(ConvergenceChecks, LogTheirDifferencesOnlyWhenAsked)
{
    orvena::test::MonitorCapture capture;
    for (bool log : {false, true}) {
        capture.Clear();
        CConvCheck conv;
        conv.Init(0, 10, 5, 0.02f, log, false);
        conv.Check(2.0f);
        conv.Check(1.5f);
        EXPECT_EQ(capture.Text(), log ? "Diff: 0.500000\n" : "") << log;

        // Without this the text would still hold the Diff line that the logged CConvCheck wrote
        // above.
        capture.Clear();
        CMultiDiffCheck multi;
        multi.Init(2, 1e-4f, log);
        multi.Check(2.0f);
        multi.Check(1.0f);
        multi.Check(0.0f);
        EXPECT_EQ(capture.Text(), log ? "Diffquot: 1.000000\nStopped due to val < limit = 1.00e-06\n" : "") << log;
    }
}
