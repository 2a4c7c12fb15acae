#pragma once
// Refinement of a sparse system's solution against its rows, shared by the
// direct solvers whose factors stand for the system only nearly (rounded, or
// of a scaled form): residuals summed in extended precision, so each step
// brings the solution closer to the exact one, until the corrections reach
// the last bits of the double solution.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace orvena::core {

// Below this backward error the refinement stops (the rounding level); above
// the acceptance limit after the last step the factors are not trusted.
inline constexpr double kRefinementRoundingLevel = 2.0 * std::numeric_limits<double>::epsilon();
// A correction below this fraction of the largest value only moves the
// last bits of the values.
inline constexpr double kRefinementSettled = 4.0 * std::numeric_limits<double>::epsilon();
inline constexpr double kRefinementAcceptedError = 1e-14;
inline constexpr int kMaxRefinements = 4;

// r = b - A x for `columns` sides of n values each (stored one after
// another), A in compressed rows, and the largest componentwise backward
// error |r_i| / (|A| |x| + |b|)_i over all sides (infinite where it is not
// a number).
double SparseResidual(int n, const int* rowStart, const int* columnIndex, const double* value, const double* b,
                      const double* x, int columns, double* r);

// Refines `solution` of A x = rhs in place: solveFactors(in, out) applies
// the factors to `columns` sides (false when they fail). The steps go on
// while a correction still moves the values by more than their last bits,
// and stop where one makes the backward error clearly larger (taken back).
// Returns false when the factors fail or the backward error stays above the
// accepted level.
template <class SolveFactors>
bool RefineAgainstRows(int n, const int* rowStart, const int* columnIndex, const double* value, int columns,
                       const std::vector<double>& rhs, std::vector<double>& solution, SolveFactors&& solveFactors)
{
    const size_t total = solution.size();
    std::vector<double> residual(total), correction(total);
    double error = SparseResidual(n, rowStart, columnIndex, value, rhs.data(), solution.data(), columns,
                                  residual.data());
    for (int step = 0; step < kMaxRefinements && error > 0.0; ++step) {
        if (!solveFactors(residual.data(), correction.data()))
            return false;
        double largest = 0.0, largestMove = 0.0;
        for (size_t i = 0; i < total; ++i) {
            const double next = solution[i] + correction[i];
            largest = std::max(largest, std::fabs(next));
            largestMove = std::max(largestMove, std::fabs(correction[i]));
            correction[i] = next;
        }
        const bool moved = largestMove > kRefinementSettled * largest;
        const double before = error;
        const double after = SparseResidual(n, rowStart, columnIndex, value, rhs.data(), correction.data(), columns,
                                            residual.data());
        if (after > 2.0 * before && after > kRefinementRoundingLevel)
            break;
        solution.swap(correction);
        error = after;
        if (!moved)
            break;
    }
    return error <= kRefinementAcceptedError;
}

// The refined solution rounded to float into x; false, x unchanged, when a
// value is not finite.
bool RoundRefinedSolution(const std::vector<double>& solution, float* x);

}   // namespace orvena::core
