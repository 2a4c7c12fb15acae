// Dense, band and least-squares solves of CMathMatrix (reference LAPACK) and
// the hand-written GMRES.

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/CMathMatrix.h"
#include "core/CMathVector.h"
#include "core/Lapack.h"

namespace {

constexpr int kSolveOk = 0;
constexpr int kSolveFailed = -1;

// Rank decision of the orthogonal factorisation: columns whose estimated
// reciprocal condition falls below this are dropped.
constexpr double kLeastSquaresRcond = 1e-8;
// Singular values at or below this count as zero in SolveSVD.
constexpr double kSingularValueFloor = 1e-10;
// GMRES stops once the residual estimate |g_{j+1}| is at most this.
constexpr double kGmresTolerance = 1e-19;

// LAPACK can report success and still leave Inf or NaN after an overflow, so the solves test their
// results as well as info.
bool AllFinite(const double* values, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

int Fail(double* values, size_t count)
{
    std::fill_n(values, count, 0.0);
    return kSolveFailed;
}

int Fail(CMathVector* v) { return Fail(v->data, static_cast<size_t>(v->length)); }

int Fail(CMathMatrix* M) { return Fail(M->data, static_cast<size_t>(M->rows) * static_cast<size_t>(M->columns)); }

// Copies the first `count` elements (zero padded to `size`).
std::vector<double> PaddedCopy(const double* values, int count, int size)
{
    std::vector<double> copy(static_cast<size_t>(std::max(size, 1)), 0.0);
    std::copy_n(values, count, copy.begin());
    return copy;
}

}   // namespace

// Factors this matrix in place with row exchanges, then solves by substitution in b. Once dgetrf_
// has run the original elements are gone, on failure too, so a second call on the same matrix
// would factor the factors. A size mismatch returns earlier and leaves this matrix intact.
int CMathMatrix::SolveLinearSystem(CMathVector* b)
{
    const int n = b->length;
    if (n == 0)
        return kSolveOk;
    if (rows != n || columns != n)
        return Fail(b);
    std::vector<int> ipiv(n);
    const int one = 1;
    int info = 0;
    dgetrf_(&n, &n, data, &n, ipiv.data(), &info);
    // info > 0: an exactly zero pivot; the solve would divide by it.
    if (info != 0)
        return Fail(b);
    dgetrs_("N", &n, &one, data, &n, ipiv.data(), b->data, &n, &info, 1);
    if (info != 0 || !AllFinite(b->data, n))
        return Fail(b);
    return kSolveOk;
}

// One factorisation serves all columns of B; repeated SolveLinearSystem calls would need a fresh
// copy of the matrix each time. A non-finite value in a single column zeroes the whole of B.
int CMathMatrix::SolveLinearSystems(CMathMatrix* B)
{
    const int n = B->rows;
    const int nrhs = B->columns;
    if (n == 0 || nrhs == 0)
        return kSolveOk;
    if (rows != n || columns != n)
        return Fail(B);
    std::vector<int> ipiv(n);
    int info = 0;
    dgetrf_(&n, &n, data, &n, ipiv.data(), &info);
    if (info != 0)
        return Fail(B);
    dgetrs_("N", &n, &nrhs, data, &n, ipiv.data(), B->data, &n, &info, 1);
    if (info != 0 || !AllFinite(B->data, static_cast<size_t>(n) * nrhs))
        return Fail(B);
    return kSolveOk;
}

int CMathMatrix::SolveBand(CMathMatrix* B, int ku, int kl)
{
    const int n = columns;
    const int nrhs = B->columns;
    if (kl < 0 || ku < 0)
        return Fail(B);
    // The factorisation needs kl extra rows on top for the fill-in from row exchanges. For kl = 1
    // and ku = 2 that makes 5 rows, with the diagonal in row 3.
    const int ldab = 2 * kl + ku + 1;
    if (rows != ldab || B->rows != n)
        return Fail(B);
    if (n == 0 || nrhs == 0)
        return kSolveOk;
    std::vector<int> ipiv(n);
    int info = 0;
    dgbtrf_(&n, &n, &kl, &ku, data, &ldab, ipiv.data(), &info);
    if (info != 0)
        return Fail(B);
    const int ldb = B->rows;
    dgbtrs_("N", &ldb, &kl, &ku, &nrhs, data, &ldab, ipiv.data(), B->data, &ldb, &info, 1);
    if (info != 0 || !AllFinite(B->data, static_cast<size_t>(n) * nrhs))
        return Fail(B);
    return kSolveOk;
}

// Works on copies because dgelsx_ overwrites both the matrix and the right side. b is fully read
// before x is written, so the two may be the same vector.
int CMathMatrix::SolveLeastSquares(const CMathVector* b, CMathVector* x) const
{
    const int m = rows, n = columns;
    if (b->length < m || x->length < n)
        return Fail(x);
    if (m == 0 || n == 0) {
        // The minimum-norm solution of an empty system.
        std::fill_n(x->data, n, 0.0);
        return kSolveOk;
    }
    std::vector<double> a(data, data + static_cast<size_t>(m) * n);
    // Room for n solution values when the system is underdetermined.
    const int ldb = std::max(m, n);
    // dgelsx_ takes m values in and gives n back in the same array: for m = 2 and n = 5 it holds 5
    // values, the last 3 zero on entry.
    std::vector<double> rhs = PaddedCopy(b->data, m, ldb);
    // Zero marks a column as free to move during pivoting; dgelsx_ undoes the exchanges in the
    // solution itself.
    std::vector<int> jpvt(n, 0);
    const int nrhs = 1;
    const int minMN = std::min(m, n);
    // dgelsx_ is not told the size of its workspace, so it cannot detect one that is too short.
    // For m = 5 and n = 3 this gives max(12, 12, 7) = 12.
    std::vector<double> work(static_cast<size_t>(std::max({4 * n, minMN + 3 * n, 2 * minMN + nrhs})));
    int rank = 0, info = 0;
    dgelsx_(&m, &n, &nrhs, a.data(), &m, rhs.data(), &ldb, jpvt.data(), &kLeastSquaresRcond, &rank, work.data(), &info);
    if (info != 0 || !AllFinite(rhs.data(), n))
        return Fail(x);
    std::copy_n(rhs.begin(), n, x->data);
    return kSolveOk;
}

int CMathMatrix::SolveLeastSquaresMulti(const CMathMatrix* B, CMathMatrix* X) const
{
    const int m = rows, n = columns, r = B->columns;
    const int ldb = std::max(m, n);
    // Zeroed and already in the size X will take, so the early exits below can hand it over as it
    // is.
    CMathMatrix solved(ldb, r);
    if (B->rows != m) {
        X->Copy(&solved);
        return kSolveFailed;
    }
    if (m == 0 || n == 0 || r == 0) {
        X->Copy(&solved);
        return kSolveOk;
    }
    // The strides differ, so one block copy would not do: with m = 2 and ldb = 5, column 1 moves
    // from offset 2 to offset 5.
    for (int j = 0; j < r; ++j)
        std::copy_n(B->data + static_cast<size_t>(j) * m, m, solved.data + static_cast<size_t>(j) * ldb);
    std::vector<double> a(data, data + static_cast<size_t>(m) * n);
    std::vector<int> jpvt(n, 0);
    const int minMN = std::min(m, n);
    std::vector<double> work(static_cast<size_t>(std::max(3 * n + minMN, 2 * minMN + r)));
    int rank = 0, info = 0;
    dgelsx_(&m, &n, &r, a.data(), &m, solved.data, &ldb, jpvt.data(), &kLeastSquaresRcond, &rank, work.data(), &info);
    if (info != 0 || !AllFinite(solved.data, static_cast<size_t>(ldb) * r)) {
        Fail(&solved);
        X->Copy(&solved);
        return kSolveFailed;
    }
    X->Copy(&solved);
    return kSolveOk;
}

// Unlike the other least-squares solves, this passes data itself to LAPACK, so the matrix cannot
// be used for a second solve.
int CMathMatrix::SolveLeastSquaresSVD(const CMathVector* b, CMathVector* x)
{
    const int m = rows, n = columns;
    if (b->length < m || x->length < n)
        return Fail(x);
    if (m == 0 || n == 0) {
        std::fill_n(x->data, n, 0.0);
        return kSolveOk;
    }
    const int ldb = std::max(m, n);
    std::vector<double> rhs = PaddedCopy(b->data, m, ldb);
    const int minMN = std::min(m, n);
    std::vector<double> s(minMN);
    const int nrhs = 1;
    // rcond 0: only singular values below the underflow limit count as zero.
    const double rcond = 0.0;
    // dgelss_ rejects a workspace that is too short. For m = 5 and n = 3 this gives max(15 + 6, 9
    // + 6) = 21.
    const int lwork = std::max(3 * m + std::max(2 * n, m), 3 * minMN + std::max({2 * minMN, m, n, nrhs}));
    std::vector<double> work(lwork);
    int rank = 0, info = 0;
    dgelss_(&m, &n, &nrhs, data, &m, rhs.data(), &ldb, s.data(), &rcond, &rank, work.data(), &lwork, &info);
    if (info != 0 || !AllFinite(rhs.data(), n))
        return Fail(x);
    std::copy_n(rhs.begin(), n, x->data);
    return kSolveOk;
}

int CMathMatrix::SolveSVD(const CMathVector* b, CMathVector* x) const
{
    const int m = rows, n = columns;
    if (b->length < m || x->length < n)
        return Fail(x);
    if (m == 0 || n == 0) {
        std::fill_n(x->data, n, 0.0);
        return kSolveOk;
    }
    const int k = std::min(m, n);
    std::vector<double> a(data, data + static_cast<size_t>(m) * n);
    // "S" below asks for the thin factors: k columns of U and k rows of Vᵀ, hence the leading
    // dimension k for vt.
    std::vector<double> s(k), u(static_cast<size_t>(m) * k), vt(static_cast<size_t>(k) * n);
    const int lwork = std::max(3 * k + std::max(m, n), 5 * k);
    std::vector<double> work(lwork);
    int info = 0;
    dgesvd_("S", "S", &m, &n, a.data(), &m, s.data(), u.data(), &m, vt.data(), &k, work.data(), &lwork, &info, 1, 1);
    if (info != 0)
        return Fail(x);
    // x = V · diag(w) · Uᵀ · b
    std::vector<double> solution(n, 0.0);
    for (int l = 0; l < k; ++l) {
        // Skipping the direction stands for w = 0 and avoids dividing by a tiny value. The negated
        // test skips a NaN too. The limit is absolute, not relative to the largest singular value.
        if (!(s[l] > kSingularValueFloor))
            continue;
        double t = 0.0;
        for (int i = 0; i < m; ++i)
            t += u[i + static_cast<size_t>(l) * m] * b->data[i];
        t /= s[l];
        // Row l of Vᵀ is column l of V; its consecutive elements lie k apart.
        for (int j = 0; j < n; ++j)
            solution[j] += vt[l + static_cast<size_t>(j) * k] * t;
    }
    if (!AllFinite(solution.data(), n))
        return Fail(x);
    std::copy(solution.begin(), solution.end(), x->data);
    return kSolveOk;
}

// Each step extends an orthonormal basis v by one product with this matrix and rotates the new
// Hessenberg column to upper triangular form, so |g[j + 1]| gives the residual estimate without
// forming x. The triangular system is solved once, after the loop. Using up all n steps is not a
// failure: a finite result still returns kSolveOk.
int CMathMatrix::SolveGMRES(const CMathVector* b, CMathVector* x) const
{
    const int n = b->length;
    if (x->length < n || rows != n || columns != n)
        return Fail(x);
    double beta = std::sqrt(b->SquaredNorm());
    if (!std::isfinite(beta))
        return Fail(x);
    // Includes b = 0, where the division by beta below would give NaN.
    if (beta <= kGmresTolerance) {
        std::fill_n(x->data, n, 0.0);
        return kSolveOk;
    }

    // Krylov basis v_0 .. v_steps and the Hessenberg columns, grown per step.
    std::vector<std::vector<double>> v;
    std::vector<std::vector<double>> h;   // h[j][i] = h_{i,j}, i <= j + 1
    std::vector<double> g(n + 1, 0.0), c(n, 0.0), s(n, 0.0);
    v.emplace_back(b->data, b->data + n);
    for (double& value : v[0])
        value /= beta;
    g[0] = beta;

    int steps = 0;
    std::vector<double> w(n);
    for (int j = 0; j < n; ++j) {
        // The v.push_back further down may move the array and end this reference, so vj must not
        // be used after it.
        const std::vector<double>& vj = v[j];
        for (int i = 0; i < n; ++i)
            w[i] = 0.0;
        for (int col = 0; col < n; ++col) {
            const double* column = data + static_cast<size_t>(col) * n;
            const double factor = vj[col];
            for (int i = 0; i < n; ++i)
                w[i] += column[i] * factor;
        }
        // Classical Gram-Schmidt: every dot product with the same w.
        std::vector<double> hj(j + 2, 0.0);
        for (int i = 0; i <= j; ++i) {
            double dot = 0.0;
            for (int t = 0; t < n; ++t)
                dot += w[t] * v[i][t];
            hj[i] = dot;
        }
        for (int i = 0; i <= j; ++i)
            for (int t = 0; t < n; ++t)
                w[t] -= hj[i] * v[i][t];
        double norm = 0.0;
        for (int t = 0; t < n; ++t)
            norm += w[t] * w[t];
        norm = std::sqrt(norm);
        hj[j + 1] = norm;
        // A zero norm is the lucky breakdown: the rotation below makes the
        // residual estimate 0 and the loop stops before v_{j+1} is used.
        std::vector<double> next(n, 0.0);
        if (norm > 0.0)
            for (int t = 0; t < n; ++t)
                next[t] = w[t] / norm;
        v.push_back(std::move(next));

        // Earlier rotations are applied first and in their order, because the new column must pass
        // through the same transformations as g before its own rotation is chosen.
        for (int k = 0; k < j; ++k) {
            const double a0 = hj[k], a1 = hj[k + 1];
            hj[k] = c[k] * a0 - s[k] * a1;
            hj[k + 1] = s[k] * a0 + c[k] * a1;
        }
        const double r = std::sqrt(hj[j] * hj[j] + hj[j + 1] * hj[j + 1]);
        // r = 0: A maps the Krylov space onto a smaller one (singular A).
        if (!(r > 0.0) || !std::isfinite(r))
            return Fail(x);
        // The rotation turns (hj[j], hj[j + 1]) into (r, 0). For (3, 4): r = 5, c = 0.6, s = -0.8,
        // so the pair becomes 1.8 + 3.2 = 5 and -2.4 + 2.4 = 0, while g[j] = 10 becomes 6 and g[j
        // + 1] becomes -8.
        c[j] = hj[j] / r;
        s[j] = -hj[j + 1] / r;
        // Taken first, because the next line overwrites the g[j] it needs; hjj keeps the old hj[j]
        // for the same reason.
        g[j + 1] = s[j] * g[j];
        g[j] = c[j] * g[j];
        const double hjj = hj[j];
        hj[j] = c[j] * hjj - s[j] * hj[j + 1];
        hj[j + 1] = s[j] * hjj + c[j] * hj[j + 1];
        h.push_back(std::move(hj));
        steps = j + 1;
        if (std::fabs(g[j + 1]) <= kGmresTolerance)
            break;
    }

    std::vector<double> y(steps, 0.0);
    // Back substitution. h is stored by column, so h[k][i] is row i, column k. The divisors
    // h[i][i] are the r values of the steps, already checked to be positive.
    for (int i = steps - 1; i >= 0; --i) {
        double sum = g[i];
        for (int k = i + 1; k < steps; ++k)
            sum -= h[k][i] * y[k];
        y[i] = sum / h[i][i];
    }
    std::vector<double> solution(n, 0.0);
    for (int i = 0; i < steps; ++i)
        for (int t = 0; t < n; ++t)
            solution[t] += y[i] * v[i][t];
    if (!AllFinite(solution.data(), n))
        return Fail(x);
    std::copy(solution.begin(), solution.end(), x->data);
    return kSolveOk;
}
