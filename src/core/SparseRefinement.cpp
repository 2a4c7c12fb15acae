/*
 * Computes residuals and their worst backward error, and rounds a finished solution to float.
 * Sides are taken one after another; within a side the rows run either in one serial pass or as
 * blocks in OpenMP tasks. Both ways give the same result, since rows are independent and their
 * errors are merged by maximum.
 */
#include "core/SparseRefinement.h"

#include <omp.h>

namespace orvena::core {

namespace {

// Rows from which the residual of a system is taken in blocks, as tasks of
// the calling team (each row's sum is the same whatever thread takes it).
constexpr int kParallelResidualRows = 16384;
constexpr int kResidualBlockRows = 4096;

// Rows [first, last) of side `base`: their residuals and their largest
// backward error.
double ResidualRows(int first, int last, const int* rowStart, const int* columnIndex, const double* value,
                    const double* b, const double* x, double* r)
{
    double worst = 0.0;
    for (int i = first; i < last; ++i) {
        long double sum = b[i];
        double size = std::fabs(b[i]);
        for (int p = rowStart[i]; p < rowStart[i + 1]; ++p) {
            // One factor is widened before multiplying; a product formed in double would already
            // have lost the low bits that the residual is made of.
            const long double term = static_cast<long double>(value[p]) * x[columnIndex[p]];
            sum -= term;
            size += std::fabs(static_cast<double>(term));
        }
        r[i] = static_cast<double>(sum);
        // A residual of exactly zero skips the division, so an empty row with a zero right side
        // does not give 0 / 0. With b = 3 and terms 1 and 1, the residual is 1, size is 5 and the
        // error 0.2.
        if (sum != 0.0L) {
            const double error = size > 0.0 ? std::fabs(r[i]) / size : std::numeric_limits<double>::infinity();
            // std::max would keep the old worst when compared with a NaN, hiding it, so a NaN
            // becomes infinity first.
            worst = std::max(worst, std::isnan(error) ? std::numeric_limits<double>::infinity() : error);
        }
    }
    return worst;
}

}   // namespace

double SparseResidual(int n, const int* rowStart, const int* columnIndex, const double* value, const double* b,
                      const double* x, int columns, double* r)
{
    double worst = 0.0;
    for (int s = 0; s < columns; ++s) {
        const size_t base = static_cast<size_t>(s) * static_cast<size_t>(n);
        if (n < kParallelResidualRows || !omp_in_parallel()) {
            worst = std::max(worst, ResidualRows(0, n, rowStart, columnIndex, value, b + base, x + base, r + base));
            continue;
        }
        // Rounded up: 20000 rows make 5 blocks, the last holding 3616.
        const int blocks = (n + kResidualBlockRows - 1) / kResidualBlockRows;
        // One slot per block, so tasks never write the same element. It has to be shared, as tasks
        // would otherwise fill private copies, and it is read only after the taskloop has waited
        // for its tasks.
        std::vector<double> blockWorst(static_cast<size_t>(blocks), 0.0);
#pragma omp taskloop grainsize(1) shared(blockWorst)
        for (int k = 0; k < blocks; ++k)
            blockWorst[static_cast<size_t>(k)] = ResidualRows(k * kResidualBlockRows,
                                                              std::min(n, (k + 1) * kResidualBlockRows), rowStart,
                                                              columnIndex, value, b + base, x + base, r + base);
        for (double w : blockWorst)
            worst = std::max(worst, w);
    }
    return worst;
}

bool RoundRefinedSolution(const std::vector<double>& solution, float* x)
{
    // Rounding goes to a temporary so that a failure midway leaves x untouched. A finite double
    // such as 1e39 becomes infinite as a float and is refused too.
    std::vector<float> rounded(solution.size());
    for (size_t i = 0; i < solution.size(); ++i) {
        rounded[i] = static_cast<float>(solution[i]);
        if (!std::isfinite(rounded[i]))
            return false;
    }
    std::copy(rounded.begin(), rounded.end(), x);
    return true;
}

}   // namespace orvena::core
