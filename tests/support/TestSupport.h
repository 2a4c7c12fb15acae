#pragma once
// Small helpers shared by the test programs.

#include <gtest/gtest.h>

#include <cmath>

namespace orvena::test {

// Compares three consecutive values with an absolute tolerance.
template <typename A, typename B>
::testing::AssertionResult Near3(const A* actual, const B* expected, double tolerance)
{
    for (int i = 0; i < 3; ++i) {
        double d = std::fabs(static_cast<double>(actual[i]) - static_cast<double>(expected[i]));
        if (!(d <= tolerance))
            return ::testing::AssertionFailure()
                   << "component " << i << ": got (" << actual[0] << ", " << actual[1] << ", " << actual[2]
                   << "), expected (" << expected[0] << ", " << expected[1] << ", " << expected[2] << ")";
    }
    return ::testing::AssertionSuccess();
}

}   // namespace orvena::test
