#include "core/SparseRefinement.h"

namespace orvena::core {

double SparseResidual(int n, const int* rowStart, const int* columnIndex, const double* value, const double* b,
                      const double* x, int columns, double* r)
{
    double worst = 0.0;
    for (int s = 0; s < columns; ++s) {
        const size_t base = static_cast<size_t>(s) * static_cast<size_t>(n);
        for (int i = 0; i < n; ++i) {
            long double sum = b[base + static_cast<size_t>(i)];
            double size = std::fabs(b[base + static_cast<size_t>(i)]);
            for (int p = rowStart[i]; p < rowStart[i + 1]; ++p) {
                const long double term = static_cast<long double>(value[p]) *
                                         x[base + static_cast<size_t>(columnIndex[p])];
                sum -= term;
                size += std::fabs(static_cast<double>(term));
            }
            r[base + static_cast<size_t>(i)] = static_cast<double>(sum);
            if (sum != 0.0L) {
                const double error = size > 0.0 ? std::fabs(r[base + static_cast<size_t>(i)]) / size
                                                : std::numeric_limits<double>::infinity();
                worst = std::max(worst, std::isnan(error) ? std::numeric_limits<double>::infinity() : error);
            }
        }
    }
    return worst;
}

bool RoundRefinedSolution(const std::vector<double>& solution, float* x)
{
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
