#include "core/ScaledCholesky.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <limits>
#include <new>
#include <vector>

#include "core/SparseRefinement.h"

#if __has_include(<suitesparse/cholmod.h>)
#include <suitesparse/cholmod.h>
#else
#include <cholmod.h>
#endif

namespace orvena::core {

namespace {

// CHOLMOD's workspace for the length of one solve.
struct Common {
    cholmod_common common{};
    bool started = false;
    Common()
    {
        started = cholmod_start(&common) != 0;
        if (!started)
            return;
        common.print = 0;
        common.error_handler = nullptr;
        common.supernodal = CHOLMOD_SUPERNODAL;
        common.nmethods = 1;
        common.method[0].ordering = CHOLMOD_AMD;
        common.postorder = 1;
        common.quick_return_if_not_posdef = 1;
    }
    ~Common()
    {
        if (started)
            cholmod_finish(&common);
    }
    Common(const Common&) = delete;
    Common& operator=(const Common&) = delete;
};

template <typename T, int (*Free)(T**, cholmod_common*)>
struct Owned {
    T* object = nullptr;
    cholmod_common* common = nullptr;
    explicit Owned(cholmod_common* c) : common(c) {}
    ~Owned()
    {
        if (object)
            Free(&object, common);
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
};
using Sparse = Owned<cholmod_sparse, cholmod_free_sparse>;
using Factor = Owned<cholmod_factor, cholmod_free_factor>;
using Dense = Owned<cholmod_dense, cholmod_free_dense>;

// CHOLMOD's own parallel loops (scattering frontal blocks on up to four
// threads) cost more in waking threads than they save on these systems and
// would crowd a processor the caller holds alone: within this scope every
// parallel region it opens runs on the calling thread. The limit belongs to
// the calling task only.
class SerialRegions {
public:
    SerialRegions() : saved_(omp_get_max_active_levels()) { omp_set_max_active_levels(omp_get_active_level()); }
    ~SerialRegions() { omp_set_max_active_levels(saved_); }
    SerialRegions(const SerialRegions&) = delete;
    SerialRegions& operator=(const SerialRegions&) = delete;

private:
    int saved_;
};

// out = M⁻¹ (D in) through the factors.
bool SolveFactors(cholmod_factor* factor, cholmod_common* common, cholmod_dense* side, int n, const double* rowScale,
                  const double* in, double* out)
{
    double* values = static_cast<double*>(side->x);
    for (int i = 0; i < n; ++i)
        values[i] = rowScale[i] * in[i];
    Dense solved(common);
    {
        SerialRegions serial;
        solved.object = cholmod_solve(CHOLMOD_A, factor, side, common);
    }
    if (!solved.object)
        return false;
    const double* x = static_cast<const double*>(solved.object->x);
    std::copy(x, x + n, out);
    return true;
}

// One right side through the factors, refined against A: false when the
// solution's backward error stays above the accepted level or a value is
// not finite.
bool SolveSide(int n, const int* rowStart, const int* columnIndex, const double* value, const double* rowScale,
               cholmod_factor* factor, const float* b, float* x)
{
    Common c;
    if (!c.started)
        return false;
    Dense side(&c.common);
    side.object = cholmod_allocate_dense(static_cast<size_t>(n), 1, static_cast<size_t>(n), CHOLMOD_REAL, &c.common);
    if (!side.object)
        return false;
    const size_t count = static_cast<size_t>(n);
    std::vector<double> rhs(b, b + count), solution(count);
    const auto solveFactors = [&](const double* in, double* out) {
        return SolveFactors(factor, &c.common, side.object, n, rowScale, in, out);
    };
    return solveFactors(rhs.data(), solution.data()) &&
           RefineAgainstRows(n, rowStart, columnIndex, value, 1, rhs, solution, solveFactors) &&
           RoundRefinedSolution(solution, x);
}

bool Solve(int n, const int* rowStart, const int* columnIndex, const double* value, const double* rowScale,
           const float* b, int columns, float* x)
{
    if (n <= 0 || columns <= 0 || !rowStart || !columnIndex || !value || !rowScale || !b || !x || rowStart[0] != 0)
        return false;
    size_t lower = 0;
    for (int i = 0; i < n; ++i) {
        if (rowStart[i + 1] < rowStart[i] || !(rowScale[i] > 0.0) || !std::isfinite(rowScale[i]))
            return false;
        for (int p = rowStart[i]; p < rowStart[i + 1]; ++p) {
            if (columnIndex[p] < 0 || columnIndex[p] >= n || (p > rowStart[i] && columnIndex[p] <= columnIndex[p - 1]))
                return false;
            lower += columnIndex[p] <= i ? 1 : 0;
        }
    }
    Common c;
    if (!c.started)
        return false;
    Factor factor(&c.common);
    {
        // Row i's entries up to the diagonal, scaled, are column i of the
        // upper triangle that CHOLMOD reads (stype 1): the lower triangle of
        // D A taken as the symmetric matrix.
        Sparse matrix(&c.common);
        matrix.object = cholmod_allocate_sparse(static_cast<size_t>(n), static_cast<size_t>(n), lower, 1, 1, 1,
                                                CHOLMOD_REAL, &c.common);
        if (!matrix.object)
            return false;
        int* start = static_cast<int*>(matrix.object->p);
        int* rows = static_cast<int*>(matrix.object->i);
        double* values = static_cast<double*>(matrix.object->x);
        int at = 0;
        for (int i = 0; i < n; ++i) {
            start[i] = at;
            for (int p = rowStart[i]; p < rowStart[i + 1] && columnIndex[p] <= i; ++p) {
                rows[at] = columnIndex[p];
                values[at] = rowScale[i] * value[p];
                ++at;
            }
        }
        start[n] = at;
        SerialRegions serial;
        factor.object = cholmod_analyze(matrix.object, &c.common);
        if (!factor.object || c.common.status != CHOLMOD_OK)
            return false;
        if (!cholmod_factorize(matrix.object, factor.object, &c.common) || c.common.status != CHOLMOD_OK ||
            factor.object->minor < static_cast<size_t>(n))
            return false;
    }
    // The sides are solved and refined each on its own (the solves only
    // read the factors): as tasks of the caller's team inside a parallel
    // region, else on threads of their own; the same result either way.
    std::vector<float> solution(static_cast<size_t>(n) * static_cast<size_t>(columns));
    std::atomic<int> failed{0};
    auto side = [&](int s) {
        try {
            const size_t base = static_cast<size_t>(s) * static_cast<size_t>(n);
            if (!SolveSide(n, rowStart, columnIndex, value, rowScale, factor.object, b + base, solution.data() + base))
                ++failed;
        } catch (...) {
            ++failed;
        }
    };
    if (omp_in_parallel()) {
#pragma omp taskloop grainsize(1)
        for (int s = 0; s < columns; ++s)
            side(s);
    } else {
        // No more threads than the OpenMP setting allows (one thread: the
        // sides one after the other).
        const int threads = std::min(columns, omp_get_max_threads());
#pragma omp parallel for schedule(static, 1) num_threads(threads) if (threads > 1)
        for (int s = 0; s < columns; ++s)
            side(s);
    }
    if (failed.load() != 0)
        return false;
    std::copy(solution.begin(), solution.end(), x);
    return true;
}

}   // namespace

bool SolveScaledCholesky(int n, const int* rowStart, const int* columnIndex, const double* value,
                         const double* rowScale, const float* b, int columns, float* x)
{
    try {
        return Solve(n, rowStart, columnIndex, value, rowScale, b, columns, x);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}   // namespace orvena::core
