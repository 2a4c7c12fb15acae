#include "core/CMathFloatVector.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <emmintrin.h>

#if __has_include(<suitesparse/umfpack.h>)
#include <suitesparse/umfpack.h>
#else
#include <umfpack.h>
#endif

#include "core/CMathFloatMatrix.h"
#include "core/CMathFloatSpMatrix.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "core/Lapack.h"
#include "core/SmallSparseLU.h"

namespace {

// BLAS and LAPACK reject a leading dimension below 1 even for empty matrices.
int LeadingDim(int n) { return std::max(n, 1); }

size_t Count(int n) { return static_cast<size_t>(std::max(n, 0)); }

// The largest magnitude of `count` values, as LAPACK's slange('M') finds it
// (the largest does not depend on the order, so all threads may look);
// false when a value is NaN.
// Four lanes at a time (the magnitudes' largest is the same in any order;
// a NaN is only noted, as the caller gives up on it).
bool LargestMagnitude(const float* values, size_t count, float& largest, int threads)
{
    float top = 0.0f;
    bool nan = false;
    const long long n = static_cast<long long>(count), quads = n / 4;
#pragma omp parallel for reduction(max                                                                                 \
                                   : top) reduction(||                                                                 \
                                                    : nan) num_threads(threads) if (quads >= (1 << 15) && threads > 1) \
    schedule(static)
    for (long long piece = 0; piece < (quads + 1023) / 1024; ++piece) {
        const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        __m128 most = _mm_setzero_ps(), unordered = _mm_setzero_ps();
        const long long end = std::min(quads, (piece + 1) * 1024);
        for (long long q = piece * 1024; q < end; ++q) {
            const __m128 a = _mm_and_ps(_mm_loadu_ps(values + 4 * q), magnitude);
            unordered = _mm_or_ps(unordered, _mm_cmpunord_ps(a, a));
            most = _mm_max_ps(most, a);
        }
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, most);
        for (const float a : lanes)
            top = std::max(top, a);
        nan = nan || _mm_movemask_ps(unordered) != 0;
    }
    for (long long i = 4 * quads; i < n; ++i) {
        const float a = std::fabs(values[i]);
        nan = nan || a != a;
        top = std::max(top, a);
    }
    largest = top;
    return !nan;
}

}   // namespace

namespace {

// The reference snrm2 sums the squares of entries of magnitude 2^-63 to 2^52
// (and NaNs) in entry order without scaling; zeros add nothing to its other
// sums. A vector of such entries and zeros has the square root of that plain
// sum as its norm; any other vector (NaNs too, to be safe) goes to snrm2
// itself.
constexpr uint32_t kNrm2SmallBits = 0x20000000u;   // 2^-63
constexpr uint32_t kNrm2BigBits = 0x59800000u;     // 2^52

struct SquareSum {
    float sum = 0.0f;
    uint32_t scaled = 0;   // not 0 after an entry snrm2 would scale

    void Add(float x)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &x, sizeof bits);
        bits &= 0x7fffffffu;
        scaled |= static_cast<uint32_t>(bits - kNrm2SmallBits > kNrm2BigBits - kNrm2SmallBits) &
                  static_cast<uint32_t>(bits != 0);
        const float a = std::fabs(x);
        sum = sum + a * a;
    }
    // snrm2(count, x, 1) of the entries added, which are x[0 .. count).
    float Norm(int count, const float* x) const
    {
        if (count < 1)
            return 0.0f;
        if (!scaled)
            return std::sqrt(sum);
        const int one = 1;
        return snrm2_(&count, x, &one);
    }
};

// Entries of a column from which a pass over them is split among threads.
constexpr int kParallelColumnRows = 1 << 16;

// slarfg(rows, alpha, x, 1, tau) for rows >= 2, alpha at column[0] and x
// below it, given the squares of x summed; slarfg itself where it would
// rescale the column. True where x is still to be multiplied by scale (the
// caller does it as slarfg's sscal would); false where slarfg is done.
bool MakeReflector(int rows, float* column, const SquareSum& squares, float* tau, float& scale)
{
    const int count = rows - 1, one = 1;
    float* x = column + 1;
    const float xnorm = squares.Norm(count, x);
    if (xnorm == 0.0f) {
        *tau = 0.0f;
        return false;
    }
    float alpha = column[0];
    const float beta = -std::copysign(slapy2_(&alpha, &xnorm), alpha);
    const float safmin = slamch_("S", 1) / slamch_("E", 1);
    if (!(std::fabs(beta) >= safmin) || alpha == 0.0f) {
        slarfg_(&rows, column, x, &one, tau);
        return false;
    }
    *tau = (beta - alpha) / beta;
    scale = 1.0f / (alpha - beta);
    column[0] = beta;
    return true;
}

// Whether the reference slarf would touch the column c at all: not where
// the reflector is zero from lastv on or c is zero above lastv.
bool TouchedColumn(const float* c, int lastv)
{
    if (lastv < 1)
        return false;
    if (c[0] != 0.0f || c[lastv - 1] != 0.0f)
        return true;
    for (int k = 1; k < lastv - 1; ++k)
        if (c[k] != 0.0f)
            return true;
    return false;
}

// The dot products c_g . v over the first lastv rows, each one sum in row
// order as sgemv takes it, G of them in one pass so that their sums overlap.
// With Scale, v[1 .. rows) is first multiplied by scale in the same pass
// (sscal's products), which needs lastv to be the same before and after.
template <int G, bool Scale>
void DotProducts(float* v, int rows, int lastv, float scale, float* const* c, float* dots)
{
    float d[G] = {};
    for (int k = 0; k < lastv; ++k) {
        if (Scale && k > 0)
            v[k] = scale * v[k];
        for (int g = 0; g < G; ++g) {
            const float p = c[g][k] * v[k];
            d[g] = d[g] + p;
        }
    }
    if (Scale)
        for (int k = std::max(1, lastv); k < rows; ++k)
            v[k] = scale * v[k];
    for (int g = 0; g < G; ++g)
        dots[g] = d[g];
}

constexpr int kDotGroup = 6;

template <int G>
void DotGroup(float* v, int rows, int lastv, const float* scale, float* const* c, float* dots)
{
    if (scale)
        DotProducts<G, true>(v, rows, lastv, *scale, c, dots);
    else
        DotProducts<G, false>(v, rows, lastv, 0.0f, c, dots);
}

using DotGroupPass = void (*)(float*, int, int, const float*, float* const*, float*);
constexpr DotGroupPass kDotGroups[kDotGroup] = {DotGroup<1>, DotGroup<2>, DotGroup<3>,
                                                DotGroup<4>, DotGroup<5>, DotGroup<6>};

// All count dot products, kDotGroup to a pass; scale (when not null) is
// applied in the first.
void DotProducts(float* v, int rows, int lastv, const float* scale, float* const* c, float* dots, int count)
{
    if (count == 0 && scale) {
        for (int k = 1; k < rows; ++k)
            v[k] = *scale * v[k];
        return;
    }
    for (int g = 0; g < count; g += kDotGroup) {
        const float* s = g == 0 ? scale : nullptr;
        kDotGroups[std::min(kDotGroup, count - g) - 1](v, rows, lastv, s, c + g, dots + g);
    }
}

// c[k] += v[k] factor for k < updated, the squares of c[1 ..) summed into
// below (when not null) and those of c[2 ..) into next.
void UpdateColumn(float* c, int rows, const float* v, int updated, float factor, SquareSum* below, SquareSum& next)
{
    const auto value = [&](int k) {
        if (k < updated)
            c[k] = c[k] + v[k] * factor;
        return c[k];
    };
    value(0);
    if (rows > 1 && below)
        below->Add(value(1));
    else if (rows > 1)
        value(1);
    const int split = std::min(std::max(2, updated), rows);
    if (below) {
        for (int k = 2; k < split; ++k) {
            const float x = c[k] + v[k] * factor;
            c[k] = x;
            below->Add(x);
            next.Add(x);
        }
        for (int k = split; k < rows; ++k) {
            below->Add(c[k]);
            next.Add(c[k]);
        }
    } else {
        for (int k = 2; k < split; ++k) {
            const float x = c[k] + v[k] * factor;
            c[k] = x;
            next.Add(x);
        }
        for (int k = split; k < rows; ++k)
            next.Add(c[k]);
    }
}

// The squares of G columns (the first at c, the others ld apart) summed
// from row 0 into all and from row 1 into tail, in one pass.
template <int G>
void ColumnSquares(const float* c, int rows, int ld, SquareSum* all, SquareSum* tail)
{
    SquareSum a[G], t[G];
    for (int g = 0; g < G; ++g)
        a[g].Add(c[g * static_cast<std::ptrdiff_t>(ld)]);
    for (int k = 1; k < rows; ++k)
        for (int g = 0; g < G; ++g) {
            const float x = c[g * static_cast<std::ptrdiff_t>(ld) + k];
            a[g].Add(x);
            t[g].Add(x);
        }
    for (int g = 0; g < G; ++g) {
        all[g] = a[g];
        tail[g] = t[g];
    }
}

constexpr int kSquareGroup = 3;
using SquareGroupPass = void (*)(const float*, int, int, SquareSum*, SquareSum*);
constexpr SquareGroupPass kSquareGroups[kSquareGroup] = {ColumnSquares<1>, ColumnSquares<2>, ColumnSquares<3>};

// Rows of a column updated as one piece of work.
constexpr int kUpdatePieceRows = 1 << 17;

}   // namespace

void orvena::lapack::ColumnPivotedQr(int m, int n, float* A, int* jpvt, float* tau, float* work, float* b,
                                     int threadLimit)
{
    const int mn = std::min(m, n), one = 1;
    auto column = [&](int j) { return A + Count(j) * Count(m); };
    float* norms = work;          // the updated norms (sgeqpf's work(1 .. n))
    float* measured = work + n;   // the last measured ones (work(n + 1 .. 2n))
    // No more threads than columns (b one of them): the update is bound by
    // memory long before that, and each thread more is one more every step
    // must wait for where other programs keep the processors busy.
    const int threads = std::clamp(threadLimit > 0 ? threadLimit : omp_get_max_threads(), 1, n + 1);
    // Per column, where known: the squares of its entries below the coming
    // step's diagonal row, which that step's reflector needs if the column
    // becomes its pivot.
    std::vector<SquareSum> next(Count(n));
    std::vector<char> known(Count(n), 0);
    for (int j = 0; j < n; ++j)
        jpvt[j] = j + 1;
    // Each column's squares from row 0 (its norm) and from row 1 (the first
    // reflector's, should it be the pivot); a column to a thread, or on one
    // thread up to three columns to a pass, so that their sums overlap.
    const int stride = threads > 1 ? 1 : kSquareGroup;
#pragma omp parallel for schedule(static, 1) num_threads(std::min(threads, n)) if (n > 1 && threads > 1)
    for (int first = 0; first < n; first += stride) {
        const int count = std::min(stride, n - first);
        SquareSum all[kSquareGroup], tail[kSquareGroup];
        kSquareGroups[count - 1](column(first), m, m, all, tail);
        for (int g = 0; g < count; ++g) {
            const int j = first + g;
            norms[j] = all[g].Norm(m, column(j));
            measured[j] = norms[j];
            next[Count(j)] = tail[g];
            known[Count(j)] = 1;
        }
    }
    const float tol3z = std::sqrt(slamch_("E", 1));
    // Rows of a column swap worth a thread.
    constexpr int kSwapRows = 1 << 16;
    // Column n is b.
    const int last = b ? n : n - 1;
    std::vector<float> factors(Count(n + 1));
    std::vector<float*> touched(Count(n + 1));
    std::vector<int> touchedIndex(Count(n + 1));
    std::vector<char> remeasure(Count(n + 1)), summed(Count(n + 1));
    // A piece of work of the update: a column whose squares are summed as it
    // is updated, or rows [first, end) of one that is only updated.
    struct Piece {
        int j, first, end;
    };
    std::vector<Piece> pieces;
    int pvt = isamax_(&n, norms, &one) - 1;
    for (int i = 0; i < mn; ++i) {
        if (pvt != i) {
            // A swap of two columns is the swap of their pieces (what sswap
            // does, entry for entry, in the library's plain loops).
            const int parts = std::max(1, std::min({threads, n + 1, m / kSwapRows}));
#pragma omp parallel for schedule(static) num_threads(parts) if (parts > 1)
            for (int part = 0; part < parts; ++part) {
                const int first = static_cast<int>(static_cast<long long>(m) * part / parts);
                const int count = static_cast<int>(static_cast<long long>(m) * (part + 1) / parts) - first;
                std::swap_ranges(column(pvt) + first, column(pvt) + first + count, column(i) + first);
            }
            std::swap(jpvt[pvt], jpvt[i]);
            norms[pvt] = norms[i];
            measured[pvt] = measured[i];
            std::swap(next[Count(pvt)], next[Count(i)]);
            std::swap(known[Count(pvt)], known[Count(i)]);
        }
        float* v = column(i) + i;
        const int rows = m - i;
        // sscal's products wait for the dot products' pass where the zero
        // tail of x stays the same through them: no entry below 2^-63 (none
        // snrm2 would scale) and a scale of 2^-80 or more, so no product of
        // a nonzero entry rounds to 0.
        float scale = 0.0f;
        bool pending = false;
        if (rows > 1) {
            SquareSum squares;
            if (known[Count(i)]) {
                squares = next[Count(i)];
            } else {
                for (int k = 1; k < rows; ++k)
                    squares.Add(v[k]);
            }
            pending = MakeReflector(rows, v, squares, &tau[i], scale);
            if (pending && (squares.scaled || !(std::fabs(scale) >= 0x1p-80f))) {
                const int count = rows - 1;
                const int parts = std::max(1, std::min(threads, count / kParallelColumnRows));
#pragma omp parallel for schedule(static) num_threads(parts) if (parts > 1)
                for (int k = 1; k < rows; ++k)
                    v[k] = scale * v[k];
                pending = false;
            }
        } else {
            slarfg_(&one, v, v, &one, &tau[i]);
        }
        const float vii = v[0];
        v[0] = 1.0f;
        int lastv = tau[i] != 0.0f ? rows : 0;
        while (lastv > 0 && v[lastv - 1] == 0.0f)
            --lastv;
        const auto at = [&](int j) { return (j < n ? column(j) : b) + i; };
        // slarf: each touched column's dot product with the reflector, then
        // c += v ((-tau) w) where w is not 0. The sums take one thread, all
        // of them in one pass.
        int count = 0;
        for (int j = i + 1; j <= last; ++j) {
            factors[Count(j)] = 0.0f;
            if (TouchedColumn(at(j), lastv)) {
                touched[Count(count)] = at(j);
                touchedIndex[Count(count)] = j;
                ++count;
            }
        }
        std::vector<float> dots(Count(count));
        // Two sums to a thread where there are threads to spare: one thread
        // alone waits on memory more than on its sums. Then the reflector is
        // scaled first, by all of them.
        const int groups = std::min(threads, (count + 1) / 2);
        if (groups <= 1) {
            DotProducts(v, rows, lastv, pending ? &scale : nullptr, touched.data(), dots.data(), count);
        } else {
#pragma omp parallel num_threads(groups)
            {
                if (pending) {
#pragma omp for schedule(static)
                    for (int k = 1; k < rows; ++k)
                        v[k] = scale * v[k];
                }
#pragma omp for schedule(static, 1)
                for (int g = 0; g < groups; ++g) {
                    const int first = count * g / groups, end = count * (g + 1) / groups;
                    DotProducts(v, rows, lastv, nullptr, touched.data() + first, dots.data() + first, end - first);
                }
            }
        }
        for (int t = 0; t < count; ++t) {
            const float w = 0.0f + dots[Count(t)];
            if (w != 0.0f)
                factors[Count(touchedIndex[Count(t)])] = -tau[i] * w;
        }
        // The norms follow from each column's new entry in row i, unless
        // cancellation asks to measure them anew after the update; then the
        // next pivot is known before the update unless a norm is measured.
        bool anyRemeasured = false;
        for (int j = i + 1; j < n; ++j) {
            remeasure[Count(j)] = 0;
            if (norms[j] == 0.0f)
                continue;
            const float* c = at(j);
            const float top = factors[Count(j)] != 0.0f ? c[0] + v[0] * factors[Count(j)] : c[0];
            float temp = std::fabs(top) / norms[j];
            temp = std::max(0.0f, (1.0f + temp) * (1.0f - temp));
            const float ratio = norms[j] / measured[j];
            const float temp2 = temp * (ratio * ratio);
            if (temp2 <= tol3z) {
                remeasure[Count(j)] = 1;
                anyRemeasured = true;
            } else {
                norms[j] = norms[j] * std::sqrt(temp);
            }
        }
        const int after = n - i - 1;
        const int predicted = anyRemeasured || after < 1 ? -1 : i + isamax_(&after, &norms[i + 1], &one);
        pieces.clear();
        for (int j = i + 1; j <= last; ++j) {
            summed[Count(j)] = j < n && (remeasure[Count(j)] || j == predicted) ? 1 : 0;
            if (summed[Count(j)])
                pieces.push_back({j, 0, rows});
        }
        for (int j = i + 1; j <= last; ++j)
            if (!summed[Count(j)] && factors[Count(j)] != 0.0f)
                for (int first = 0; first < lastv; first += kUpdatePieceRows)
                    pieces.push_back({j, first, std::min(lastv, first + kUpdatePieceRows)});
        const int work = static_cast<int>(pieces.size());
#pragma omp parallel for schedule(dynamic, 1) num_threads(std::max(1, std::min(threads, work))) if (work > 1)
        for (int p = 0; p < work; ++p) {
            const Piece& piece = pieces[Count(p)];
            float* c = at(piece.j);
            const float factor = factors[Count(piece.j)];
            if (summed[Count(piece.j)]) {
                SquareSum below, following;
                const bool again = remeasure[Count(piece.j)] != 0;
                UpdateColumn(c, rows, v, factor != 0.0f ? lastv : 0, factor, again ? &below : nullptr, following);
                if (again) {
                    norms[piece.j] = below.Norm(rows - 1, c + 1);
                    measured[piece.j] = norms[piece.j];
                }
                next[Count(piece.j)] = following;
            } else {
                for (int k = piece.first; k < piece.end; ++k)
                    c[k] = c[k] + v[k] * factor;
            }
        }
        for (int j = i + 1; j < n; ++j)
            known[Count(j)] = summed[Count(j)];
        v[0] = vii;
        if (i + 1 < mn)
            pvt = predicted >= 0 ? predicted : i + isamax_(&after, &norms[i + 1], &one);
    }
}

namespace {

// Rows from which the QR steps run column by column on several threads.
constexpr int kColumnQrRows = 1 << 15;

// sgelsx for one right-hand side of m >= n rows, step by step with the same
// LAPACK routines, where it would neither scale A or b nor meet a zero or a
// NaN in A or b: its two scans for the largest magnitude, one thread's pass
// over every element, then run on up to `threads` threads. The solution in
// b[0 .. n); false (A and b untouched) where sgelsx itself must run.
bool LeastSquaresSteps(int m, int n, float* A, float* b, float rcond, std::vector<int>& jpvt, std::vector<float>& work,
                       int threads)
{
    if (m < n || n < 1 || work.size() < 4 * Count(n))
        return false;
    const float smallest = slamch_("S", 1) / slamch_("P", 1), biggest = 1.0f / smallest;
    float anrm = 0.0f, bnrm = 0.0f;
    if (!LargestMagnitude(A, Count(m) * Count(n), anrm, threads) || !LargestMagnitude(b, Count(m), bnrm, threads))
        return false;
    if (!(anrm >= smallest && anrm <= biggest) || (bnrm > 0.0f && bnrm < smallest) || bnrm > biggest)
        return false;
    const int mn = n, nrhs = 1;
    int info = 0;
    // 1-based views as in LAPACK: w(i), a(i, j), x(i).
    auto w = [&](int i) -> float& { return work[Count(i - 1)]; };
    auto a = [&](int i, int j) -> float& { return A[Count(i - 1) + Count(j - 1) * Count(m)]; };
    auto x = [&](int i) -> float& { return b[Count(i - 1)]; };
    // Q^T b comes with the factorisation when it runs column by column.
    const bool columns = m >= kColumnQrRows &&
                         std::all_of(jpvt.begin(), jpvt.begin() + n, [](int j) { return j == 0; });
    if (columns) {
        orvena::lapack::ColumnPivotedQr(m, n, A, jpvt.data(), &w(1), &w(mn + 1), b, threads);
    } else {
        sgeqpf_(&m, &n, A, &m, jpvt.data(), &w(1), &w(mn + 1), &info);
        if (info != 0)
            return false;
    }
    const int ismin = mn + 1, ismax = 2 * mn + 1, jobMin = 2, jobMax = 1;
    w(ismin) = 1.0f;
    w(ismax) = 1.0f;
    float smax = std::fabs(a(1, 1)), smin = smax;
    int rank = 0;
    if (std::fabs(a(1, 1)) == 0.0f) {
        std::fill_n(b, Count(m), 0.0f);
        return true;
    }
    rank = 1;
    while (rank < mn) {
        const int i = rank + 1;
        float sminpr = 0.0f, s1 = 0.0f, c1 = 0.0f, smaxpr = 0.0f, s2 = 0.0f, c2 = 0.0f;
        slaic1_(&jobMin, &rank, &w(ismin), &smin, &a(1, i), &a(i, i), &sminpr, &s1, &c1);
        slaic1_(&jobMax, &rank, &w(ismax), &smax, &a(1, i), &a(i, i), &smaxpr, &s2, &c2);
        if (!(smaxpr * rcond <= sminpr))
            break;
        for (int k = 1; k <= rank; ++k) {
            w(ismin + k - 1) = s1 * w(ismin + k - 1);
            w(ismax + k - 1) = s2 * w(ismax + k - 1);
        }
        w(ismin + rank) = c1;
        w(ismax + rank) = c2;
        smin = sminpr;
        smax = smaxpr;
        ++rank;
    }
    if (rank < n)
        stzrqf_(&rank, &n, A, &m, &w(mn + 1), &info);
    if (!columns)
        sorm2r_("L", "T", &m, &nrhs, &mn, A, &m, &w(1), b, &m, &w(2 * mn + 1), &info, 1, 1);
    const float one = 1.0f;
    strsm_("L", "U", "N", "N", &rank, &nrhs, &one, A, &m, b, &m, 1, 1, 1, 1);
    for (int i = rank + 1; i <= n; ++i)
        x(i) = 0.0f;
    if (rank < n)
        for (int i = 1; i <= rank; ++i) {
            // Row i and rows rank + 1 .. n: the reflector of row i of R.
            const int rows = n - rank + 1;
            slatzm_("L", &rows, &nrhs, &a(i, rank + 1), &m, &w(mn + i), &x(i), &x(rank + 1), &m, &w(2 * mn + 1), 1);
        }
    // Back to the columns' order: x(jpvt(k)) is the k-th solved value.
    std::vector<float> solved(b, b + n);
    for (int k = 1; k <= n; ++k)
        x(jpvt[Count(k - 1)]) = solved[Count(k - 1)];
    return true;
}

bool Overlaps(const float* a, size_t na, const float* b, size_t nb)
{
    if (!a || !b || na == 0 || nb == 0)
        return false;
    return a < b + nb && b < a + na;
}

bool AllFinite(const float* v, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

// y (incy 1) = alpha · op(A) · x + beta · y through SGEMV.
void Gemv(const char* trans, const CMathFloatMatrix* A, float alpha, const float* x, float beta, float* y)
{
    int m = A->rows;
    int n = A->columns;
    int lda = LeadingDim(m);
    int one = 1;
    sgemv_(trans, &m, &n, &alpha, A->data, &lda, x, &one, &beta, y, &one, 1);
}

// Below this many unknowns the right sides are solved one after another.
constexpr int kParallelSolveSize = 2000;
// Up to this many unknowns (and without a given order) SolveSmallSparse
// factors the matrix.
constexpr int kSmallSystemSize = 4000;

// Owns UMFPACK's symbolic and numeric objects for the length of one solve.
struct UmfpackObjects {
    void* symbolic = nullptr;
    void* numeric = nullptr;
    ~UmfpackObjects()
    {
        if (numeric)
            umfpack_di_free_numeric(&numeric);
        if (symbolic)
            umfpack_di_free_symbolic(&symbolic);
    }
};

}   // namespace

CMathFloatVector::CMathFloatVector(int length)
    : CORVABase(), data(new float[Count(length)]()), length(std::max(length, 0))
{
}

CMathFloatVector::CMathFloatVector(const CMathFloatVector& other)
    : CORVABase(other), data(new float[Count(other.length)]), length(other.length)
{
    std::copy_n(other.data, Count(length), data);
}

CMathFloatVector& CMathFloatVector::operator=(const CMathFloatVector& other)
{
    if (this == &other)
        return *this;
    CORVABase::operator=(other);
    float* copy = new float[Count(other.length)];
    std::copy_n(other.data, Count(other.length), copy);
    delete[] data;
    data = copy;
    length = other.length;
    return *this;
}

CMathFloatVector::~CMathFloatVector() { delete[] data; }

void CMathFloatVector::Copy(const CMathFloatVector* v)
{
    if (v == this)
        return;
    std::copy_n(v->data, Count(v->length), data);
}

void CMathFloatVector::GetSubVector(CMathFloatVector* w, int start) const
{
    std::copy_n(data + start, Count(w->length), w->data);
}

void CMathFloatVector::SetSubVector(const CMathFloatVector* v, int start)
{
    std::copy_n(v->data, Count(v->length), data + start);
}

void CMathFloatVector::AddSubVector(const CMathFloatVector* v, int start)
{
    for (int i = 0; i < v->length; ++i)
        data[start + i] += v->data[i];
}

void CMathFloatVector::SetZero() { std::fill_n(data, Count(length), 0.0f); }

void CMathFloatVector::Negate()
{
    for (int i = 0; i < length; ++i)
        data[i] = -data[i];
}

float CMathFloatVector::SquaredNorm() const
{
    float sum = 0.0f;
    for (int i = 0; i < length; ++i)
        sum += data[i] * data[i];
    return sum;
}

void CMathFloatVector::Multiply(const CMathFloatMatrix* A, const CMathFloatVector* x, float s)
{
    // SGEMV must not read x while it writes this: work on a copy of x then.
    size_t m = Count(A->rows);
    std::vector<float> xCopy;
    const float* px = x->data;
    if (Overlaps(data, m, x->data, Count(A->columns))) {
        xCopy.assign(x->data, x->data + Count(A->columns));
        px = xCopy.data();
    }
    Gemv("N", A, s, px, 0.0f, data);
}

void CMathFloatVector::MultiplyTransposed(const CMathFloatMatrix* A, const CMathFloatVector* x, float s)
{
    size_t n = Count(A->columns);
    std::vector<float> xCopy;
    const float* px = x->data;
    if (Overlaps(data, n, x->data, Count(A->rows))) {
        xCopy.assign(x->data, x->data + Count(A->rows));
        px = xCopy.data();
    }
    Gemv("T", A, s, px, 0.0f, data);
}

void CMathFloatVector::MultiplyAdd(const CMathFloatMatrix* A, const CMathFloatVector* x, CMathFloatVector* y)
{
    std::vector<float> xCopy;
    const float* px = x->data;
    if (Overlaps(y->data, Count(A->rows), x->data, Count(A->columns))) {
        xCopy.assign(x->data, x->data + Count(A->columns));
        px = xCopy.data();
    }
    Gemv("N", A, 1.0f, px, 1.0f, y->data);
    if (y != this)
        std::copy_n(y->data, Count(std::min(y->length, length)), data);
}

void CMathFloatVector::SolveLinearSystem(CMathFloatMatrix* A, CMathFloatVector* b)
{
    int n = b->length;
    // An empty system, or a matrix too small to hold n × n elements, fails
    // like a singular one instead of reading past the array.
    if (n <= 0 || static_cast<long long>(A->rows) * A->columns < static_cast<long long>(n) * n) {
        SetZero();
        return;
    }
    int info = 0;
    std::vector<int> ipiv(Count(n));
    sgetrf_(&n, &n, A->data, &n, ipiv.data(), &info);
    if (info == 0) {
        int nrhs = 1;
        sgetrs_("N", &n, &nrhs, A->data, &n, ipiv.data(), b->data, &n, &info, 1);
    }
    // A pivot that is tiny but not zero passes LU and can overflow the solve.
    if (info != 0 || !AllFinite(b->data, n)) {
        SetZero();
        return;
    }
    std::copy_n(b->data, Count(std::min(b->length, length)), data);
}

void CMathFloatVector::SolveLeastSquares(CMathFloatMatrix* A, CMathFloatVector* b, int threads)
{
    int m = A->rows;
    int n = A->columns;
    if (m <= 0 || n <= 0 || b->length < m) {
        SetZero();
        return;
    }
    int nrhs = 1;
    // Single precision on purpose: LAPACK decides the effective rank with it.
    const float rcond = 1e-8f;
    int rank = 0;
    int info = 0;
    std::vector<int> jpvt(Count(n), 0);
    std::vector<float> work(4 * Count(n));
    if (!LeastSquaresSteps(m, n, A->data, b->data, rcond, jpvt, work,
                           std::max(1, threads > 0 ? threads : omp_get_max_threads())))
        sgelsx_(&m, &n, &nrhs, A->data, &m, b->data, &m, jpvt.data(), &rcond, &rank, work.data(), &info);
    if (info != 0 || !AllFinite(b->data, n)) {
        SetZero();
        return;
    }
    std::copy_n(b->data, Count(std::min(n, length)), data);
}

void CMathFloatVector::SolveLeastSquaresSVD(CMathFloatMatrix* A, CMathFloatVector* b)
{
    int m = A->rows;
    int n = A->columns;
    int minMN = std::min(m, n);
    int maxMN = std::max(m, n);
    if (m <= 0 || n <= 0) {
        // The minimum-norm solution of an empty system.
        std::fill_n(data, Count(std::min(n, length)), 0.0f);
        return;
    }
    if (b->length < maxMN) {
        SetZero();
        return;
    }
    int nrhs = 1;
    int lda = std::max(1, m);
    int ldb = std::max(1, maxMN);
    const float rcond = -1.0f;
    int rank = 0;
    int info = 0;
    int lwork = 3 * minMN + std::max({2 * minMN, maxMN, 1});
    std::vector<float> s(Count(minMN));
    std::vector<float> work(Count(lwork));
    sgelss_(&m, &n, &nrhs, A->data, &lda, b->data, &ldb, s.data(), &rcond, &rank, work.data(), &lwork, &info);
    // info > 0: the SVD did not converge and b holds no solution.
    if (info != 0 || !AllFinite(b->data, n)) {
        SetZero();
        return;
    }
    std::copy_n(b->data, Count(std::min(n, length)), data);
}

// Sparse direct solve through UMFPACK. The rows are compressed once (0-based,
// ascending columns) and handed to UMFPACK as compressed columns, i.e. as Aᵀ;
// solving the transposed system (UMFPACK_At) then gives A x = b without a
// transpose copy. Factorisation and solve run in double precision.
int CMathFloatVector::SolveSparse(const CMathFloatSpMatrix* A, const CMathFloatVector* b, bool quiet)
{
    const int n = b ? b->length : 0;
    return SolveSparseColumns(A, b, n, 1, quiet);
}

int CMathFloatVector::SolveSparseColumns(const CMathFloatSpMatrix* A, const CMathFloatVector* b, int n, int columns,
                                         bool quiet)
{
    if (!A || !b || n <= 0 || columns <= 0 || A->rows.size() < static_cast<size_t>(n))
        return -1;
    const size_t total = Count(n) * Count(columns);
    if (static_cast<size_t>(b->length) < total || static_cast<size_t>(length) < total)
        return -1;

    size_t entries = 0;
    for (int i = 0; i < n; ++i)
        entries += A->rows[i].size();
    if (entries > static_cast<size_t>(INT_MAX))
        return -1;

    std::vector<int> rowStart(Count(n) + 1);
    std::vector<int> columnIndex;
    std::vector<double> value;
    columnIndex.reserve(entries);
    value.reserve(entries);
    for (int i = 0; i < n; ++i) {
        rowStart[i] = static_cast<int>(columnIndex.size());
        for (const auto& [column, v] : A->rows[i]) {
            if (column < 0 || column >= n)
                return -1;
            columnIndex.push_back(column);
            value.push_back(static_cast<double>(v));
        }
    }
    rowStart[n] = static_cast<int>(columnIndex.size());

    return SolveSparseRows(n, rowStart.data(), columnIndex.data(), value.data(), nullptr, b, columns, quiet);
}

int CMathFloatVector::SolveSparseRows(int n, const int* rowStart, const int* columnIndex, const double* value,
                                      const int* order, const CMathFloatVector* b, int columns, bool quiet)
{
    if (!rowStart || !columnIndex || !value || !b || n <= 0 || columns <= 0)
        return -1;
    const size_t total = Count(n) * Count(columns);
    if (static_cast<size_t>(b->length) < total || static_cast<size_t>(length) < total)
        return -1;

    CORVAMonitor* monitor = quiet ? nullptr : m_pMonitor;
    // Small systems in the solver's own order: diagonal pivots along the
    // elimination tree, refined to the rounding level; UMFPACK's pivoting LU
    // where a pivot fails or the refined error stays high.
    if (!order && n <= kSmallSystemSize) {
        orvena::core::SmallSparseFigures figures;
        std::vector<float> small(total);
        if (orvena::core::SolveSmallSparse(n, rowStart, columnIndex, value, b->data, columns, small.data(), &figures)) {
            if (monitor) {
                monitor->Log("\nReordering completed ... ");
                monitor->Log(
                    StrPrintf("\nNumber of nonzeros in factors = %d", static_cast<int>(figures.factorEntries)));
                monitor->Log(StrPrintf("\nNumber of factorization MFLOPS = %d", static_cast<int>(figures.flops / 1e6)));
                monitor->Log("\nFactorization completed ... ");
                monitor->Log("\nSolve completed ... \n");
            }
            std::copy(small.begin(), small.end(), data);
            return 0;
        }
    }

    double control[UMFPACK_CONTROL];
    double info[UMFPACK_INFO];
    umfpack_di_defaults(control);
    // Approximate minimum degree ordering: on the fairing systems this solver
    // sees it orders about fifteen times faster than nested dissection and
    // factors nearly as well. Two refinement steps; row scaling is UMFPACK's
    // default.
    control[UMFPACK_ORDERING] = UMFPACK_ORDERING_AMD;
    control[UMFPACK_IRSTEP] = 2;

    UmfpackObjects objects;
    int status;
    if (order) {
        // The caller's order for a matrix of symmetric pattern: kept as the
        // elimination order, pivots taken from the diagonal where they can.
        control[UMFPACK_ORDERING] = UMFPACK_ORDERING_GIVEN;
        control[UMFPACK_STRATEGY] = UMFPACK_STRATEGY_SYMMETRIC;
        status = umfpack_di_qsymbolic(n, n, rowStart, columnIndex, value, order, &objects.symbolic, control, info);
    } else {
        status = umfpack_di_symbolic(n, n, rowStart, columnIndex, value, &objects.symbolic, control, info);
    }
    if (status != UMFPACK_OK && status != UMFPACK_ERROR_invalid_matrix) {
        // Let UMFPACK choose its own ordering when AMD fails.
        if (objects.symbolic)
            umfpack_di_free_symbolic(&objects.symbolic);
        control[UMFPACK_ORDERING] = UMFPACK_ORDERING_BEST;
        control[UMFPACK_STRATEGY] = UMFPACK_STRATEGY_AUTO;
        status = umfpack_di_symbolic(n, n, rowStart, columnIndex, value, &objects.symbolic, control, info);
    }
    if (status != UMFPACK_OK)
        return -1;

    if (monitor) {
        monitor->Log("\nReordering completed ... ");
        double factorEntries = info[UMFPACK_LNZ_ESTIMATE] + info[UMFPACK_UNZ_ESTIMATE];
        monitor->Log(StrPrintf("\nNumber of nonzeros in factors = %d", static_cast<int>(factorEntries)));
        monitor->Log(
            StrPrintf("\nNumber of factorization MFLOPS = %d", static_cast<int>(info[UMFPACK_FLOPS_ESTIMATE] / 1e6)));
    }

    // Any warning counts as failure: a singular matrix (UMFPACK has no pivot
    // perturbation) would otherwise come back as Inf/NaN.
    status = umfpack_di_numeric(rowStart, columnIndex, value, objects.symbolic, &objects.numeric, control, info);
    if (status != UMFPACK_OK)
        return -1;
    if (monitor)
        monitor->Log("\nFactorization completed ... ");

    // The factors serve every right side; each is solved and refined on its
    // own, in its own workspace (the solve only reads the factors), so the
    // sides may run side by side with the same result as one after another.
    std::vector<float> solution(total);
    std::atomic<int> failed{0};
    const bool parallel = columns > 1 && n >= kParallelSolveSize;
    auto solveColumn = [&](int c) {
        try {
            std::vector<double> rhs(Count(n)), x(Count(n), 0.0), work(5 * Count(n));
            std::vector<int> pattern(Count(n));
            const float* bc = b->data + Count(n) * Count(c);
            std::copy(bc, bc + n, rhs.begin());
            if (umfpack_di_wsolve(UMFPACK_At, rowStart, columnIndex, value, x.data(), rhs.data(), objects.numeric,
                                  control, nullptr, pattern.data(), work.data()) != UMFPACK_OK) {
                ++failed;
                return;
            }
            float* out = solution.data() + Count(n) * Count(c);
            for (int i = 0; i < n; ++i) {
                out[i] = static_cast<float>(x[i]);
                if (!std::isfinite(out[i])) {
                    ++failed;
                    break;
                }
            }
        } catch (...) {
            ++failed;
        }
    };
    // Called inside a parallel region (one task of many), the sides are
    // tasks of that region's team; elsewhere each has a thread of its own.
    if (parallel && omp_in_parallel()) {
#pragma omp taskloop grainsize(1)
        for (int c = 0; c < columns; ++c)
            solveColumn(c);
    } else {
#pragma omp parallel for schedule(static, 1) num_threads(columns) if (parallel)
        for (int c = 0; c < columns; ++c)
            solveColumn(c);
    }
    if (failed.load() != 0)
        return -1;
    if (monitor)
        monitor->Log("\nSolve completed ... \n");

    std::copy(solution.begin(), solution.end(), data);
    return 0;
}

void CMathFloatVector::Dump(const std::string& name) const
{
    if (!m_pMonitor)
        return;
    m_pMonitor->Log(StrPrintf("\nElements of Vector %s:\n", name.c_str()));
    for (int i = 0; i < length; ++i)
        m_pMonitor->Log(StrPrintf("%d: %8.8f\n", i, static_cast<double>(data[i])));
}
