#include "core/SmallSparseLU.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <new>
#include <vector>

#include "core/SparseRefinement.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if __has_include(<suitesparse/amd.h>)
#include <suitesparse/amd.h>
#else
#include <amd.h>
#endif

namespace orvena::core {

namespace {

// A pivot this small against the largest entry of its row and column is
// taken as a sign of (near) singularity or of a matrix that needs pivoting.
constexpr double kSmallestPivot = 1e-10;

struct Factors {
    int n = 0;
    std::vector<int> order;      // order[k]: the unknown (index in A) eliminated k-th
    std::vector<int> start;      // list of pivot i: entries start[i] .. start[i + 1] - 1
    std::vector<int> index;      // the later pivot r of each entry
    std::vector<double> pairs;   // L(r, i) and U(i, r) of each entry, side by side
    std::vector<double> diagonal;
};

// The factorisation of P A Pᵀ = L U in the order AMD gives for A + Aᵀ; false
// when a pivot is zero or not finite.
bool Factorise(int n, const int* rowStart, const int* columnIndex, const double* value, Factors& f,
               SmallSparseFigures* figures)
{
    f.n = n;
    f.order.assign(static_cast<size_t>(n), 0);
    double control[AMD_CONTROL], info[AMD_INFO];
    amd_defaults(control);
    const int status = amd_order(n, rowStart, columnIndex, f.order.data(), control, info);
    if (status != AMD_OK && status != AMD_OK_BUT_JUMBLED)
        return false;
    std::vector<int> inverse(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        inverse[static_cast<size_t>(f.order[static_cast<size_t>(k)])] = k;

    // The entries of the permuted matrix beside the diagonal, filed under
    // the later of their two pivots k with the earlier one i: B(k, i) goes to
    // the row side, B(i, k) to the column side.
    const size_t entries = static_cast<size_t>(rowStart[n]);
    std::vector<int> seedStart(static_cast<size_t>(n) + 1, 0);
    std::vector<double> diagonal(static_cast<size_t>(n), 0.0);
    // The largest entry of each pivot's row and column.
    std::vector<double> size(static_cast<size_t>(n), 0.0);
    for (int row = 0; row < n; ++row) {
        const int k = inverse[static_cast<size_t>(row)];
        for (int p = rowStart[row]; p < rowStart[row + 1]; ++p) {
            const int j = inverse[static_cast<size_t>(columnIndex[p])];
            if (j != k)
                ++seedStart[static_cast<size_t>(std::max(j, k)) + 1];
        }
    }
    for (int k = 0; k < n; ++k)
        seedStart[static_cast<size_t>(k) + 1] += seedStart[static_cast<size_t>(k)];
    std::vector<int> seed(static_cast<size_t>(seedStart[static_cast<size_t>(n)]));
    std::vector<double> seedRow(seed.size()), seedColumn(seed.size());
    {
        std::vector<int> fill(seedStart.begin(), seedStart.end() - 1);
        for (int row = 0; row < n; ++row) {
            const int k = inverse[static_cast<size_t>(row)];
            for (int p = rowStart[row]; p < rowStart[row + 1]; ++p) {
                const int j = inverse[static_cast<size_t>(columnIndex[p])];
                size[static_cast<size_t>(k)] = std::max(size[static_cast<size_t>(k)], std::fabs(value[p]));
                size[static_cast<size_t>(j)] = std::max(size[static_cast<size_t>(j)], std::fabs(value[p]));
                if (j == k) {
                    diagonal[static_cast<size_t>(k)] += value[p];
                    continue;
                }
                const int later = std::max(j, k);
                const size_t at = static_cast<size_t>(fill[static_cast<size_t>(later)]++);
                seed[at] = std::min(j, k);
                // B(k, j): with j < k a row entry of pivot k, else a column
                // entry of pivot j.
                seedRow[at] = j < k ? value[p] : 0.0;
                seedColumn[at] = j < k ? 0.0 : value[p];
            }
        }
    }

    // Elimination tree of the pattern, then each pivot's row pattern (its
    // reach in the tree) in an order where every pivot comes before its
    // ancestors.
    std::vector<int> parent(static_cast<size_t>(n), -1), ancestor(static_cast<size_t>(n), -1);
    for (int k = 0; k < n; ++k)
        for (int p = seedStart[static_cast<size_t>(k)]; p < seedStart[static_cast<size_t>(k) + 1]; ++p)
            for (int i = seed[static_cast<size_t>(p)]; i != -1 && i < k;) {
                const int next = ancestor[static_cast<size_t>(i)];
                ancestor[static_cast<size_t>(i)] = k;
                if (next == -1)
                    parent[static_cast<size_t>(i)] = k;
                i = next;
            }
    std::vector<int> mark(static_cast<size_t>(n), -1), stack(static_cast<size_t>(n)), patternStart;
    std::vector<int> pattern, counts(static_cast<size_t>(n) + 1, 0);
    patternStart.reserve(static_cast<size_t>(n) + 1);
    pattern.reserve(entries * 2);
    std::vector<int> reach(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        patternStart.push_back(static_cast<int>(pattern.size()));
        int top = n;
        mark[static_cast<size_t>(k)] = k;
        for (int p = seedStart[static_cast<size_t>(k)]; p < seedStart[static_cast<size_t>(k) + 1]; ++p) {
            int length = 0;
            for (int i = seed[static_cast<size_t>(p)]; mark[static_cast<size_t>(i)] != k;
                 i = parent[static_cast<size_t>(i)]) {
                stack[static_cast<size_t>(length++)] = i;
                mark[static_cast<size_t>(i)] = k;
            }
            while (length > 0)
                reach[static_cast<size_t>(--top)] = stack[static_cast<size_t>(--length)];
        }
        for (int t = top; t < n; ++t) {
            pattern.push_back(reach[static_cast<size_t>(t)]);
            ++counts[static_cast<size_t>(reach[static_cast<size_t>(t)]) + 1];
        }
    }
    patternStart.push_back(static_cast<int>(pattern.size()));

    f.start.assign(static_cast<size_t>(n) + 1, 0);
    for (int i = 0; i < n; ++i)
        f.start[static_cast<size_t>(i) + 1] = f.start[static_cast<size_t>(i)] + counts[static_cast<size_t>(i) + 1];
    f.index.resize(pattern.size());
    f.pairs.resize(2 * pattern.size());
    f.diagonal.assign(static_cast<size_t>(n), 0.0);
    std::vector<int> filled(f.start.begin(), f.start.end() - 1);

    // Row k of L and column k of U: B(k, 0:k) U⁻¹ and L⁻¹ B(0:k, k) on the
    // pattern, each pivot i's list adding its multiples to the later ones.
    // side[2 r] gathers column k of U at pivot r, side[2 r + 1] row k of L;
    // an entry's pair of factors updates both at once.
    std::vector<double> side(2 * static_cast<size_t>(n), 0.0);
    double flops = 0.0;
    for (int k = 0; k < n; ++k) {
        for (int p = seedStart[static_cast<size_t>(k)]; p < seedStart[static_cast<size_t>(k) + 1]; ++p) {
            const size_t i = static_cast<size_t>(seed[static_cast<size_t>(p)]);
            side[2 * i] += seedColumn[static_cast<size_t>(p)];
            side[2 * i + 1] += seedRow[static_cast<size_t>(p)];
        }
        double d = diagonal[static_cast<size_t>(k)];
        for (int t = patternStart[static_cast<size_t>(k)]; t < patternStart[static_cast<size_t>(k) + 1]; ++t) {
            const size_t i = static_cast<size_t>(pattern[static_cast<size_t>(t)]);
            const double u = side[2 * i];
            const double l = side[2 * i + 1] / f.diagonal[i];
            side[2 * i] = 0.0;
            side[2 * i + 1] = 0.0;
            const int end = filled[i];
            const double* pair = f.pairs.data();
#if defined(__SSE2__)
            const __m128d multiplier = _mm_set_pd(l, u);
            for (int q = f.start[i]; q < end; ++q) {
                double* target = side.data() + 2 * static_cast<size_t>(f.index[static_cast<size_t>(q)]);
                const __m128d product = _mm_mul_pd(_mm_loadu_pd(pair + 2 * static_cast<size_t>(q)), multiplier);
                _mm_storeu_pd(target, _mm_sub_pd(_mm_loadu_pd(target), product));
            }
#else
            for (int q = f.start[i]; q < end; ++q) {
                const size_t r = static_cast<size_t>(f.index[static_cast<size_t>(q)]);
                side[2 * r] -= pair[2 * static_cast<size_t>(q)] * u;
                side[2 * r + 1] -= pair[2 * static_cast<size_t>(q) + 1] * l;
            }
#endif
            flops += 4.0 * (end - f.start[i]) + 3.0;
            d -= l * u;
            const size_t at = static_cast<size_t>(filled[i]++);
            f.index[at] = k;
            f.pairs[2 * at] = l;
            f.pairs[2 * at + 1] = u;
        }
        if (!(std::fabs(d) > kSmallestPivot * size[static_cast<size_t>(k)]) || !std::isfinite(d))
            return false;
        f.diagonal[static_cast<size_t>(k)] = d;
    }
    if (figures) {
        figures->factorEntries = 2.0 * static_cast<double>(pattern.size()) + n;
        figures->flops = flops;
    }
    return true;
}

// x = A⁻¹ b for `columns` sides of n values each, through the factors; work
// holds n · columns values.
void SolveFactors(const Factors& f, const double* b, int columns, double* x, std::vector<double>& work)
{
    const int n = f.n;
    const size_t c = static_cast<size_t>(columns);
    work.resize(static_cast<size_t>(n) * c);
    double* z = work.data();
    for (int k = 0; k < n; ++k)
        for (size_t s = 0; s < c; ++s)
            z[static_cast<size_t>(k) * c + s] =
                b[s * static_cast<size_t>(n) + static_cast<size_t>(f.order[static_cast<size_t>(k)])];
    for (int i = 0; i < n; ++i) {
        const double* zi = z + static_cast<size_t>(i) * c;
        for (int q = f.start[static_cast<size_t>(i)]; q < f.start[static_cast<size_t>(i) + 1]; ++q) {
            double* zr = z + static_cast<size_t>(f.index[static_cast<size_t>(q)]) * c;
            const double l = f.pairs[2 * static_cast<size_t>(q)];
            for (size_t s = 0; s < c; ++s)
                zr[s] -= l * zi[s];
        }
    }
    for (int i = n - 1; i >= 0; --i) {
        double* zi = z + static_cast<size_t>(i) * c;
        for (int q = f.start[static_cast<size_t>(i)]; q < f.start[static_cast<size_t>(i) + 1]; ++q) {
            const double* zr = z + static_cast<size_t>(f.index[static_cast<size_t>(q)]) * c;
            const double u = f.pairs[2 * static_cast<size_t>(q) + 1];
            for (size_t s = 0; s < c; ++s)
                zi[s] -= u * zr[s];
        }
        const double d = f.diagonal[static_cast<size_t>(i)];
        for (size_t s = 0; s < c; ++s)
            zi[s] /= d;
    }
    for (int k = 0; k < n; ++k)
        for (size_t s = 0; s < c; ++s)
            x[s * static_cast<size_t>(n) + static_cast<size_t>(f.order[static_cast<size_t>(k)])] =
                z[static_cast<size_t>(k) * c + s];
}

bool Solve(int n, const int* rowStart, const int* columnIndex, const double* value, const float* b, int columns,
           float* x, SmallSparseFigures* figures)
{
    if (n <= 0 || columns <= 0 || !rowStart || !columnIndex || !value || !b || !x || rowStart[0] != 0)
        return false;
    for (int i = 0; i < n; ++i) {
        if (rowStart[i + 1] < rowStart[i])
            return false;
        for (int p = rowStart[i]; p < rowStart[i + 1]; ++p)
            if (columnIndex[p] < 0 || columnIndex[p] >= n)
                return false;
    }
    Factors f;
    if (!Factorise(n, rowStart, columnIndex, value, f, figures))
        return false;
    const size_t total = static_cast<size_t>(n) * static_cast<size_t>(columns);
    std::vector<double> rhs(b, b + total), solution(total), work;
    SolveFactors(f, rhs.data(), columns, solution.data(), work);
    const auto solveFactors = [&](const double* in, double* out) {
        SolveFactors(f, in, columns, out, work);
        return true;
    };
    return RefineAgainstRows(n, rowStart, columnIndex, value, columns, rhs, solution, solveFactors) &&
           RoundRefinedSolution(solution, x);
}

}   // namespace

bool SolveSmallSparse(int n, const int* rowStart, const int* columnIndex, const double* value, const float* b,
                      int columns, float* x, SmallSparseFigures* figures)
{
    try {
        return Solve(n, rowStart, columnIndex, value, b, columns, x, figures);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}   // namespace orvena::core
