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

// dlarf("L", rows, cols, v, 1, tau, C, ldc): C -= tau v (v^T C), with
// dlarf's cuts (v after its last nonzero, C after its last column with a
// nonzero on v's rows) and dgemv's and dger's sums in their order: per
// column w = 0 + the sum of C_i v_i, and where w is not 0,
// C_i += v_i (-tau w).
void ReflectLeft(int rows, int cols, const double* v, double tau, double* C, int ldc)
{
    if (tau == 0.0)
        return;
    int lastv = rows;
    while (lastv > 0 && v[lastv - 1] == 0.0)
        --lastv;
    if (lastv == 0)
        return;
    const auto at = [&](int i, int j) -> double& { return C[i + static_cast<ptrdiff_t>(j) * ldc]; };
    int lastc = cols;
    for (bool zero = true; lastc > 0 && zero;) {
        for (int i = 0; i < lastv && zero; ++i)
            zero = at(i, lastc - 1) == 0.0;
        if (zero)
            --lastc;
    }
    double w[3];
    for (int j = 0; j < lastc; ++j) {
        double sum = 0.0;
        for (int i = 0; i < lastv; ++i)
            sum = sum + at(i, j) * v[i];
        w[j] = 0.0 + sum;
    }
    const double alpha = -tau;
    for (int j = 0; j < lastc; ++j) {
        if (w[j] == 0.0)
            continue;
        const double t = alpha * w[j];
        for (int i = 0; i < lastv; ++i)
            at(i, j) = at(i, j) + v[i] * t;
    }
}

// dlarf("R", rows, cols, v, incv, tau, C, ldc): C -= tau (C v) v^T, with
// dlarf's cuts (v after its last nonzero, C after its last row with a
// nonzero in v's columns) and dgemv's and dger's sums in their order:
// w_i = 0 + the sum over the columns of v_j C_ij, and per column where v_j
// is not 0, C_ij += w_i (-tau v_j).
void ReflectRight(int rows, int cols, const double* v, int incv, double tau, double* C, int ldc)
{
    if (tau == 0.0)
        return;
    const auto vj = [&](int j) { return v[static_cast<ptrdiff_t>(j) * incv]; };
    int lastv = cols;
    while (lastv > 0 && vj(lastv - 1) == 0.0)
        --lastv;
    if (lastv == 0)
        return;
    const auto at = [&](int i, int j) -> double& { return C[i + static_cast<ptrdiff_t>(j) * ldc]; };
    int lastc = rows;
    for (bool zero = true; lastc > 0 && zero;) {
        for (int j = 0; j < lastv && zero; ++j)
            zero = at(lastc - 1, j) == 0.0;
        if (zero)
            --lastc;
    }
    if (lastc == 0)
        return;
    double w[3] = {0.0, 0.0, 0.0};
    for (int j = 0; j < lastv; ++j) {
        const double t = 1.0 * vj(j);
        for (int i = 0; i < lastc; ++i)
            w[i] = w[i] + t * at(i, j);
    }
    const double alpha = -tau;
    for (int j = 0; j < lastv; ++j) {
        if (vj(j) == 0.0)
            continue;
        const double t = alpha * vj(j);
        for (int i = 0; i < lastc; ++i)
            at(i, j) = at(i, j) + w[i] * t;
    }
}

// dlarfg(n, alpha, x, incx, tau); tau 0 for n <= 1 as dlarfg gives it.
// Where alpha and x lie (but for zeros) from 1e-150 to 1e145, dlarfg's
// steps in its order: the norm of x as dnrm2 takes it in that range (the
// square root of the sum of squares), beta = -sign(dlapy2(alpha, norm),
// alpha) (the larger w times sqrt(1 + (smaller / w)^2)), tau = (beta -
// alpha) / beta, x scaled by 1 / (alpha - beta), alpha = beta; elsewhere
// dlarfg itself.
void MakeReflector(int n, double* alpha, double* x, int incx, double* tau)
{
    if (n <= 1) {
        *tau = 0.0;
        return;
    }
    const auto inRange = [](double v) {
        const double a = std::fabs(v);
        return a == 0.0 || (a >= 1e-150 && a <= 1e145);
    };
    bool plain = inRange(*alpha);
    double sum = 0.0;
    for (int i = 0; i < n - 1 && plain; ++i) {
        const double v = x[static_cast<ptrdiff_t>(i) * incx];
        plain = inRange(v);
        const double a = std::fabs(v);
        sum = sum + a * a;
    }
    if (!plain) {
        dlarfg_(&n, alpha, x, &incx, tau);
        return;
    }
    const double norm = std::sqrt(sum);
    if (norm == 0.0) {
        *tau = 0.0;
        return;
    }
    const double ax = std::fabs(*alpha);
    const double w = std::max(ax, norm), z = std::min(ax, norm);
    const double hypot = z == 0.0 ? w : w * std::sqrt(1.0 + (z / w) * (z / w));
    const double beta = -std::copysign(hypot, *alpha);
    *tau = (beta - *alpha) / beta;
    const double scale = 1.0 / (*alpha - beta);
    for (int i = 0; i < n - 1; ++i)
        x[static_cast<ptrdiff_t>(i) * incx] = scale * x[static_cast<ptrdiff_t>(i) * incx];
    *alpha = beta;
}

// dorm2r("L", "T", rows, 1, 3, A, lda, tau, b, ...): each reflector of A's
// first three columns onto b in turn, its diagonal entry 1 meanwhile.
void ApplyReflectorsToColumn(int rows, double* A, int lda, const double* tau, double* b)
{
    for (int i = 0; i < 3; ++i) {
        double* diagonal = A + static_cast<ptrdiff_t>(i) * lda + i;
        const double kept = *diagonal;
        *diagonal = 1.0;
        ReflectLeft(rows - i, 1, diagonal, tau[i], b + i, rows);
        *diagonal = kept;
    }
}

// dgeqr2(rows, 3, A, lda, tau, ...): per column the reflector of its part
// from the diagonal down, applied to the columns after it.
void FactorQr(int rows, double* A, int lda, double* tau)
{
    for (int i = 0; i < 3; ++i) {
        double* diagonal = A + static_cast<ptrdiff_t>(i) * lda + i;
        MakeReflector(rows - i, diagonal, A + static_cast<ptrdiff_t>(i) * lda + std::min(i + 1, rows - 1), 1, &tau[i]);
        if (i < 2) {
            const double kept = *diagonal;
            *diagonal = 1.0;
            ReflectLeft(rows - i, 2 - i, diagonal, tau[i], diagonal + lda, lda);
            *diagonal = kept;
        }
    }
}

// dgebd2(3, 3, A, lda, d, e, tauq, taup, ...): the upper bidiagonal form,
// a reflector from the left per column and one from the right per row
// but the last, each applied to the rest as dgebd2 orders them.
void Bidiagonalise3(double* A, int lda, double* d, double* e, double* tauq, double* taup)
{
    const auto at = [&](int i, int j) { return A + i + static_cast<ptrdiff_t>(j) * lda; };
    for (int i = 0; i < 3; ++i) {
        MakeReflector(3 - i, at(i, i), at(std::min(i + 1, 2), i), 1, &tauq[i]);
        d[i] = *at(i, i);
        *at(i, i) = 1.0;
        if (i < 2)
            ReflectLeft(3 - i, 2 - i, at(i, i), tauq[i], at(i, i + 1), lda);
        *at(i, i) = d[i];
        if (i < 2) {
            MakeReflector(2 - i, at(i, i + 1), at(i, std::min(i + 2, 2)), lda, &taup[i]);
            e[i] = *at(i, i + 1);
            *at(i, i + 1) = 1.0;
            ReflectRight(2 - i, 2 - i, at(i, i + 1), lda, taup[i], at(i + 1, i + 1), lda);
            *at(i, i + 1) = e[i];
        } else {
            taup[i] = 0.0;
        }
    }
}

// dorgbr("P", 3, 3, 3, A, lda, taup, ...): the right reflectors one row
// down, the first row and column of the unit matrix, then dorgl2 on the
// 2 x 2 rest (from its last row up: the reflector from the right on the
// rows below, the row scaled by -tau, its diagonal 1 - tau, zeros before).
void FormRightFactor3(double* A, int lda, const double* taup)
{
    A[0] = 1.0;
    A[1] = A[2] = 0.0;
    A[lda] = 0.0;
    A[2 * lda + 1] = A[2 * lda];
    A[2 * lda] = 0.0;
    double* B = A + lda + 1;
    const auto at = [&](int i, int j) -> double& { return B[i + static_cast<ptrdiff_t>(j) * lda]; };
    at(1, 1) = 1.0 - taup[1];
    at(1, 0) = 0.0;
    at(0, 0) = 1.0;
    ReflectRight(1, 2, &at(0, 0), lda, taup[0], &at(1, 0), lda);
    at(0, 1) = -taup[0] * at(0, 1);
    at(0, 0) = 1.0 - taup[0];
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
    // dgelss takes the QR factorisation first from m >= 4 rows on (its
    // threshold, 1.6 times the column count, truncated).
    if (m >= 4) {
        double tau[3];
        FactorQr(m, A, lda, tau);
        ApplyReflectorsToColumn(m, A, lda, tau, b);
        A[1] = A[2] = A[lda + 2] = 0.0;
    }
    double e[3], tauq[3], taup[3];
    Bidiagonalise3(A, lda, s, e, tauq, taup);
    ApplyReflectorsToColumn(3, A, lda, tauq, b);
    FormRightFactor3(A, lda, taup);
    info = BidiagonalSvd3(s, e, A, lda, b);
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
