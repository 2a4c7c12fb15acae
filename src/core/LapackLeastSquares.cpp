// LeastSquares3: dgelss's steps for an m x 3 system with one right-hand
// side, called one by one (see Lapack.h).

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/Lapack.h"

namespace orvena::lapack {

namespace {

// dgelss's machine constants: the relative precision, the safe minimum and
// the bounds it keeps the norms of A and b within.
struct Limits {
    double eps, sfmin, smallNumber, bigNumber;
};

const Limits& GelssLimits()
{
    static const Limits limits = [] {
        Limits l{};
        l.eps = dlamch_("P", 1);
        l.sfmin = dlamch_("S", 1);
        l.smallNumber = l.sfmin / l.eps;
        l.bigNumber = 1.0 / l.smallNumber;
        return l;
    }();
    return limits;
}

// The largest |entry| of the n values, false when one is NaN.
bool LargestMagnitude(const double* v, int n, double& largest)
{
    largest = 0.0;
    for (int i = 0; i < n; ++i) {
        if (std::isnan(v[i]))
            return false;
        largest = std::max(largest, std::fabs(v[i]));
    }
    return true;
}

// dorm2r("L", "T", rows, 1, 3, A, lda, tau, b, ...): the reflectors of A's
// first three columns applied to b one after the other, each as dlarf
// applies one to a single column: v from the diagonal down with a 1 in
// its place, cut after its last nonzero; nothing when tau is 0 or b is zero
// on v's rows; else y = 0 + the sum of b_r v_r in row order and, when y is
// not 0, b_r += v_r (-tau y).
void ApplyReflectorsToColumn(int rows, const double* A, int lda, const double* tau, double* b)
{
    for (int i = 0; i < 3; ++i) {
        if (tau[i] == 0.0)
            continue;
        const double* column = A + static_cast<ptrdiff_t>(i) * lda + i;
        double* c = b + i;
        const auto v = [&](int r) { return r == 0 ? 1.0 : column[r]; };
        int last = rows - i;
        while (last > 1 && column[last - 1] == 0.0)
            --last;
        bool nonzero = false;
        for (int r = 0; r < last && !nonzero; ++r)
            nonzero = c[r] != 0.0;
        if (!nonzero)
            continue;
        double sum = 0.0;
        for (int r = 0; r < last; ++r)
            sum = sum + c[r] * v(r);
        const double y = 0.0 + sum;
        if (y == 0.0)
            continue;
        const double t = -tau[i] * y;
        for (int r = 0; r < last; ++r)
            c[r] = c[r] + v(r) * t;
    }
}

}   // namespace

int LeastSquares3(int m, double* A, double* b, int ldb, double* s, double rcond, int& rank, double* work, int lwork)
{
    const int three = 3, one = 1;
    const Limits& limits = GelssLimits();
    double normA = 0.0, normB = 0.0;
    const bool direct = m >= 3 && ldb >= m && lwork >= 15 && LargestMagnitude(A, 3 * m, normA) &&
                        LargestMagnitude(b, m, normB) && normA >= limits.smallNumber && normA <= limits.bigNumber &&
                        !(normB > 0.0 && normB < limits.smallNumber) && normB <= limits.bigNumber;
    int info = 0;
    if (!direct) {
        dgelss_(&m, &three, &one, A, &m, b, &ldb, s, &rcond, &rank, work, &lwork, &info);
        return info;
    }
    const int lda = m;
    double scratch[16];
    // dgelss takes the QR factorisation first from m >= 4 rows on (its
    // threshold, 1.6 times the column count, truncated).
    if (m >= 4) {
        double tau[3];
        dgeqr2_(&m, &three, A, &lda, tau, scratch, &info);
        ApplyReflectorsToColumn(m, A, lda, tau, b);
        A[1] = A[2] = A[lda + 2] = 0.0;
    }
    double e[3], tauq[3], taup[3];
    dgebd2_(&three, &three, A, &lda, s, e, tauq, taup, scratch, &info);
    ApplyReflectorsToColumn(3, A, lda, tauq, b);
    // dorgbr("P") for k = n = 3: the reflectors one row down, the first row
    // and column of the unit matrix, then dorglq (dorgl2) on the 2 x 2 rest.
    A[0] = 1.0;
    A[1] = A[2] = 0.0;
    A[lda] = 0.0;
    A[2 * lda + 1] = A[2 * lda];
    A[2 * lda] = 0.0;
    const int two = 2;
    dorgl2_(&two, &two, &two, A + lda + 1, &lda, taup, scratch, &info);
    const int zero = 0;
    double unused[1];
    dbdsqr_("U", &three, &three, &zero, &one, s, e, A, &lda, unused, &one, b, &ldb, scratch, &info, 1);
    if (info != 0)
        return info;
    const double threshold = rcond < 0.0 ? std::max(limits.eps * s[0], limits.sfmin)
                                         : std::max(rcond * s[0], limits.sfmin);
    rank = 0;
    for (int i = 0; i < 3; ++i) {
        if (s[i] > threshold) {
            // drscl: the reciprocal, unless forming it could overflow.
            if (s[i] >= 1e-300 && s[i] <= 1e300)
                b[i] = (1.0 / s[i]) * b[i];
            else
                drscl_(&one, &s[i], &b[i], &one);
            ++rank;
        } else {
            b[i] = 0.0;
        }
    }
    // dgemv("T", 3, 3, 1, A, lda, b, 1, 0, y, 1), then y copied into b.
    double y[3];
    for (int j = 0; j < 3; ++j) {
        double sum = 0.0;
        for (int i = 0; i < 3; ++i)
            sum = sum + A[j * lda + i] * b[i];
        y[j] = 0.0 + sum;
    }
    std::copy(y, y + 3, b);
    return 0;
}

}   // namespace orvena::lapack
