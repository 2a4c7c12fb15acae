// Eigenvalues and eigenvectors of small general real matrices, after the
// EISPACK routines balanc, elmhes, eltran, hqr2 and balbak (Wilkinson and
// Reinsch, Handbook for Automatic Computation, vol. II), with relative
// convergence tests at machine epsilon, at most 30 iterations per eigenvalue,
// and eigenvectors scaled so that their first largest component is +1.
// Matrices are arrays of row pointers, a[i][j] row i column j.

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "fitting/CFeatureCore.h"

namespace {

constexpr double Eps = 0x1p-52;
constexpr int IterationLimit = 30;
// Stored in cnt for the eigenvalue that failed; one above the limit, so it cannot be taken for a
// real iteration count.
constexpr int NotConverged = 31;
constexpr int NoBackSubstitution = 99;

// Magnitude of a with the sign of b, where zero counts as positive. The callers add the result to
// b, so both terms have the same sign and nothing cancels.
double SignOf(double a, double b) { return b >= 0.0 ? std::fabs(a) : -std::fabs(a); }

// Swapping columns j and m together with rows j and m is a similarity transform, so the
// eigenvalues stay. The ranges stop at row l and start at column k because the entries left out
// are already zero in both lines.
void ExchangeColumnsAndRows(int n, double** a, int j, int m, int k, int l)
{
    for (int i = 0; i <= l; ++i) {
        const double f = a[i][j];
        a[i][j] = a[i][m];
        a[i][m] = f;
    }
    for (int i = k; i < n; ++i) {
        const double f = a[j][i];
        a[j][i] = a[m][i];
        a[m][i] = f;
    }
}

}   // namespace

// Chains the steps: balance, reduce to Hessenberg form, QR iteration, then undo the balancing on
// the vectors and normalise them. The matrix a is destroyed, and z is written only when vectors is
// nonzero. For a complex pair in places j and j + 1, columns j and j + 1 of z hold the real and
// imaginary part of the vector for the eigenvalue with positive imaginary part. A size below 2 is
// answered with RadiusTooSmall.
int CFeatureCore::ComputeEigenSystem(int vectors, int n, double** a, double** z, double* wr, double* wi, int* cnt)
{
    if (n < 2)
        return RadiusTooSmall;
    // Small matrices (the 3 x 3 scatter matrices) keep their scale vector on
    // the stack.
    constexpr int SmallSize = 8;
    double small[SmallSize];
    std::vector<double> large;
    double* scale = small;
    if (n > SmallSize) {
        try {
            large.resize(static_cast<std::size_t>(n));
        } catch (const std::bad_alloc&) {
            return OutOfMemory;
        }
        scale = large.data();
    }
    int low = 0, high = 0;
    if (BalanceMatrix(n, a, scale, low, high, 2) != 0)
        return EigenFailed;
    // cnt first serves as the pivot record of the reduction. AccumulateHessenbergTransform has to
    // read it before HessenbergQR overwrites it with iteration counts.
    if (ReduceToHessenberg(n, low, high, a, cnt) != 0)
        return EigenFailed;
    if (vectors && AccumulateHessenbergTransform(n, low, high, a, cnt, z) != 0)
        return EigenFailed;
    if (HessenbergQR(vectors, n, low, high, a, wr, wi, z, cnt) != 0)
        return EigenFailed;
    if (vectors) {
        if (BalanceBack(n, low, high, scale, z) != 0)
            return EigenFailed;
        if (NormalizeEigenvectors(n, z, wi) != 0)
            return EigenFailed;
    }
    return Done;
}

// Permutes isolated eigenvalues out of the way and scales the remaining block low..high. Inside
// that block scale[i] is the scale factor; outside it is the index of the row that i was swapped
// with. BalanceBack relies on this split.
int CFeatureCore::BalanceMatrix(int n, double** a, double* scale, int& low, int& high, int radix)
{
    const double radix2 = static_cast<double>(radix) * radix;
    int k = 0;
    int l = n - 1;
    // Rows isolating an eigenvalue go to the bottom.
    bool found = true;
    // Each hit shrinks the block, which may isolate another row, so the search starts over. An
    // upper triangular matrix is used up this way and ends with low = high = 0.
    while (found && l >= 0) {
        found = false;
        for (int j = l; j >= 0; --j) {
            double r = 0.0;
            for (int i = 0; i <= l; ++i)
                if (i != j)
                    r += std::fabs(a[j][i]);
            if (r != 0.0)
                continue;
            scale[l] = j;
            if (j != l)
                ExchangeColumnsAndRows(n, a, j, l, k, l);
            // The last remaining row needs no column search and no scaling.
            if (l == 0) {
                // One row left: it is its own block, with scale factor 1.
                low = k;
                high = l;
                scale[0] = 1.0;
                return 0;
            }
            --l;
            found = true;
            break;
        }
    }
    // Columns isolating an eigenvalue go to the left.
    found = true;
    while (found) {
        found = false;
        for (int j = k; j <= l; ++j) {
            double c = 0.0;
            for (int i = k; i <= l; ++i)
                if (i != j)
                    c += std::fabs(a[i][j]);
            if (c != 0.0)
                continue;
            scale[k] = j;
            if (j != k)
                ExchangeColumnsAndRows(n, a, j, k, k, l);
            ++k;
            found = true;
            break;
        }
    }
    low = k;
    high = l;
    for (int i = k; i <= l; ++i)
        scale[i] = 1.0;
    // Scale rows and columns by powers of the radix until their norms are
    // close; a row or column without off-diagonal entries stays.
    bool changed = true;
    while (changed) {
        changed = false;
        for (int i = k; i <= l; ++i) {
            double c = 0.0, r = 0.0;
            for (int j = k; j <= l; ++j) {
                if (j == i)
                    continue;
                c += std::fabs(a[j][i]);
                r += std::fabs(a[i][j]);
            }
            // With c = 0 or an infinite sum the loops below would not end, since multiplying or
            // dividing by the radix does not change such a value.
            if (c == 0.0 || r == 0.0 || !std::isfinite(c) || !std::isfinite(r))
                continue;
            const double s = c + r;
            double f = 1.0;
            // c follows the column norm times f squared, so (c + r) / f is the sum of both norms
            // after scaling. With radix 2, c = 1 and r = 16: c goes to 4 and 16, f to 4, and the
            // new sum 32 / 4 = 8 replaces 17.
            while (c < r / radix) {
                c *= radix2;
                f *= radix;
            }
            while (c >= r * radix) {
                c /= radix2;
                f /= radix;
            }
            // Only a gain of more than 5 percent counts as a change, which keeps the sweeps from
            // going on for tiny improvements.
            if ((c + r) / f < 0.95 * s) {
                const double g = 1.0 / f;
                scale[i] *= f;
                changed = true;
                // Row times 1/f and column times f together form a similarity transform. The
                // ranges reach beyond low..high because the entries coupling the block to the
                // isolated rows and columns must be scaled too.
                for (int j = k; j < n; ++j)
                    a[i][j] *= g;
                for (int j = 0; j <= l; ++j)
                    a[j][i] *= f;
            }
        }
    }
    return 0;
}

// Eliminates the entries below the subdiagonal column by column, with row interchanges. The
// multipliers are stored in the places they clear and the interchanges in perm[low + 1 .. high -
// 1], from which AccumulateHessenbergTransform rebuilds the transform.
int CFeatureCore::ReduceToHessenberg(int n, int low, int high, double** a, int* perm)
{
    for (int m = low + 1; m <= high - 1; ++m) {
        double x = 0.0;
        int i = m;
        // The largest entry becomes the pivot, so no multiplier exceeds 1 in magnitude. With 2 and
        // 4 below the diagonal, 4 is moved up and the multiplier is 0.5.
        for (int j = m; j <= high; ++j)
            if (std::fabs(a[j][m - 1]) > std::fabs(x)) {
                x = a[j][m - 1];
                i = j;
            }
        perm[m] = i;
        if (i != m) {
            for (int j = m - 1; j < n; ++j) {
                const double y = a[i][j];
                a[i][j] = a[m][j];
                a[m][j] = y;
            }
            for (int j = 0; j <= high; ++j) {
                const double y = a[j][i];
                a[j][i] = a[j][m];
                a[j][m] = y;
            }
        }
        // The column has nothing to eliminate.
        if (x == 0.0)
            continue;
        for (i = m + 1; i <= high; ++i) {
            double y = a[i][m - 1];
            if (y == 0.0)
                continue;
            y /= x;
            a[i][m - 1] = y;
            // The row operation is followed by its inverse on the columns; without the second loop
            // the eigenvalues would change.
            for (int j = m; j < n; ++j)
                a[i][j] -= y * a[m][j];
            for (int j = 0; j <= high; ++j)
                a[j][m] += y * a[j][i];
        }
    }
    return 0;
}

// Builds in z the product of the elimination steps, so that the QR iteration can go on multiplying
// into it. a and perm must be just as ReduceToHessenberg left them.
int CFeatureCore::AccumulateHessenbergTransform(int n, int low, int high, double** a, const int* perm, double** z)
{
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            z[i][j] = i == j ? 1.0 : 0.0;
    // Going backwards, row mp is still a row of the identity when its step is reached. The
    // interchange can therefore move row i up and write the unit row in its place, without a full
    // swap.
    for (int mp = high - 1; mp >= low + 1; --mp) {
        for (int i = mp + 1; i <= high; ++i)
            z[i][mp] = a[i][mp - 1];
        const int i = perm[mp];
        if (i == mp)
            continue;
        for (int j = mp; j <= high; ++j) {
            z[mp][j] = z[i][j];
            z[i][j] = 0.0;
        }
        z[i][mp] = 1.0;
    }
    return 0;
}

// Reduces the Hessenberg matrix to quasi-triangular form by double-shift QR steps and reads the
// eigenvalues off from the bottom up. Returns 0 on success, the index of the eigenvalue that did
// not converge, or NoBackSubstitution. Iteration works on low..high; the eigenvalues outside are
// already on the diagonal.
int CFeatureCore::HessenbergQR(int vectors, int n, int low, int high, double** h, double* wr, double* wi, double** z,
                               int* cnt)
{
    for (int i = 0; i < n; ++i)
        if (i < low || i > high) {
            wr[i] = h[i][i];
            wi[i] = 0.0;
            cnt[i] = 0;
        }
    int en = high;
    // Sum of the exceptional shifts taken off the diagonal so far; it is added back whenever an
    // eigenvalue is read.
    double t = 0.0;
    while (en >= low) {
        int iter = 0;
        const int na = en - 1;
        const int enm2 = na - 1;
        for (;;) {
            // A small subdiagonal element splits the matrix.
            int l = low;
            // Searches upwards from en for a subdiagonal entry negligible beside its two diagonal
            // neighbours. The active block is then l..en: l = en yields one eigenvalue, l = en - 1
            // a pair, anything else another iteration.
            for (int ll = en; ll > low; --ll) {
                const double s = std::fabs(h[ll - 1][ll - 1]) + std::fabs(h[ll][ll]);
                if (std::fabs(h[ll][ll - 1]) <= Eps * s) {
                    l = ll;
                    break;
                }
            }
            double x = h[en][en];
            if (l == en) {
                h[en][en] = x + t;
                wr[en] = h[en][en];
                wi[en] = 0.0;
                cnt[en] = iter;
                en = na;
                break;
            }
            double y = h[na][na];
            double w = h[en][na] * h[na][en];
            // The trailing 2 x 2 block has split off. Its eigenvalues follow from p, half the
            // difference of the diagonal entries, and the discriminant q; a negative q means a
            // conjugate pair.
            if (l == na) {
                double p = (y - x) / 2.0;
                double q = p * p + w;
                double zz = std::sqrt(std::fabs(q));
                h[en][en] = x + t;
                x = h[en][en];
                h[na][na] = y + t;
                cnt[en] = -iter;
                cnt[na] = iter;
                if (q >= 0.0) {
                    // Adding the root with the sign of p avoids cancellation, and the second root
                    // comes from the product w. The block with rows (2, 1) and (1, 2) has p = 0, w
                    // = 1, zz = 1 and the eigenvalues 3 and 2 - 1 / 1 = 1.
                    zz = p + SignOf(zz, p);
                    wr[na] = x + zz;
                    wr[en] = wr[na];
                    if (zz != 0.0)
                        wr[en] = x - w / zz;
                    wi[na] = wi[en] = 0.0;
                    // A rotation clears h[en][na], since the back substitution expects a real pair
                    // in triangular form. It is applied to whole rows and columns of h and to z.
                    if (vectors) {
                        x = h[en][na];
                        const double s = std::fabs(x) + std::fabs(zz);
                        p = x / s;
                        q = zz / s;
                        const double r = std::sqrt(p * p + q * q);
                        p /= r;
                        q /= r;
                        for (int j = na; j < n; ++j) {
                            zz = h[na][j];
                            h[na][j] = q * zz + p * h[en][j];
                            h[en][j] = q * h[en][j] - p * zz;
                        }
                        for (int i = 0; i <= en; ++i) {
                            zz = h[i][na];
                            h[i][na] = q * zz + p * h[i][en];
                            h[i][en] = q * h[i][en] - p * zz;
                        }
                        for (int i = low; i <= high; ++i) {
                            zz = z[i][na];
                            z[i][na] = q * zz + p * z[i][en];
                            z[i][en] = q * z[i][en] - p * zz;
                        }
                    }
                } else {
                    // The positive imaginary part comes first. The later steps recognise the two
                    // places of a pair by this order.
                    wr[na] = wr[en] = x + p;
                    wi[na] = zz;
                    wi[en] = -zz;
                }
                en = enm2;
                break;
            }
            // The active block has at least three rows here, so en is at least 2 and the return
            // value cannot be mistaken for success.
            if (iter == IterationLimit) {
                cnt[en] = NotConverged;
                return en;
            }
            // After 10 and 20 iterations without a split the usual shift is replaced by one built
            // from the subdiagonal, to break a cycle. x is taken off the active diagonal and
            // remembered in t.
            if (iter != 0 && iter % 10 == 0) {
                // Exceptional shift.
                t += x;
                for (int i = low; i <= en; ++i)
                    h[i][i] -= x;
                const double s = std::fabs(h[en][na]) + std::fabs(h[na][enm2]);
                x = y = 0.75 * s;
                w = -0.4375 * s * s;
            }
            ++iter;
            // Two consecutive small subdiagonal elements.
            int m = enm2;
            double p = 0.0, q = 0.0, r = 0.0;
            // p, q, r are the scaled start of the first column of the doubly shifted matrix. Using
            // sum and product of the two shifts keeps the arithmetic real even for complex shifts.
            // The step may begin at m > l where two successive subdiagonal entries are small
            // enough together.
            for (; m >= l; --m) {
                const double zz = h[m][m];
                r = x - zz;
                const double s0 = y - zz;
                p = (r * s0 - w) / h[m + 1][m] + h[m][m + 1];
                q = h[m + 1][m + 1] - zz - r - s0;
                r = h[m + 2][m + 1];
                const double s = std::fabs(p) + std::fabs(q) + std::fabs(r);
                p /= s;
                q /= s;
                r /= s;
                if (m == l)
                    break;
                const double lhs = std::fabs(h[m][m - 1]) * (std::fabs(q) + std::fabs(r));
                const double rhs = Eps * std::fabs(p) *
                                   (std::fabs(h[m - 1][m - 1]) + std::fabs(zz) + std::fabs(h[m + 1][m + 1]));
                if (lhs <= rhs)
                    break;
            }
            // These places still hold multipliers of the reduction or remains of earlier steps.
            // The sweep reads them as part of the bulge, so they must be zero.
            for (int i = m + 2; i <= en; ++i) {
                h[i][i - 2] = 0.0;
                if (i != m + 2)
                    h[i][i - 3] = 0.0;
            }
            // The double QR step on rows l .. en and columns m .. en.
            for (int k = m; k <= na; ++k) {
                const bool notLast = k != na;
                if (k != m) {
                    p = h[k][k - 1];
                    q = h[k + 1][k - 1];
                    r = notLast ? h[k + 2][k - 1] : 0.0;
                    x = std::fabs(p) + std::fabs(q) + std::fabs(r);
                    // Nothing to clear in this column; dividing by x would fail.
                    if (x == 0.0)
                        continue;
                    p /= x;
                    q /= x;
                    r /= x;
                }
                // Given the sign of p so that p += s cannot cancel.
                const double s = SignOf(std::sqrt(p * p + q * q + r * r), p);
                if (k != m)
                    h[k][k - 1] = -s * x;
                else if (l != m)
                    h[k][k - 1] = -h[k][k - 1];
                p += s;
                x = p / s;
                y = q / s;
                const double zz = r / s;
                q /= p;
                r /= p;
                // The bulge reaches no lower than row k + 3, so the column update can stop there.
                // Rows are updated out to column n - 1 and columns from row 0, because the vectors
                // need the full triangular matrix and not just the active block.
                const int jmax = std::min(en, k + 3);
                if (!notLast) {
                    for (int j = k; j < n; ++j) {
                        const double pp = h[k][j] + q * h[k + 1][j];
                        h[k][j] -= pp * x;
                        h[k + 1][j] -= pp * y;
                    }
                    for (int i = 0; i <= jmax; ++i) {
                        const double pp = x * h[i][k] + y * h[i][k + 1];
                        h[i][k] -= pp;
                        h[i][k + 1] -= pp * q;
                    }
                    if (vectors)
                        for (int i = low; i <= high; ++i) {
                            const double pp = x * z[i][k] + y * z[i][k + 1];
                            z[i][k] -= pp;
                            z[i][k + 1] -= pp * q;
                        }
                } else {
                    for (int j = k; j < n; ++j) {
                        const double pp = h[k][j] + q * h[k + 1][j] + r * h[k + 2][j];
                        h[k][j] -= pp * x;
                        h[k + 1][j] -= pp * y;
                        h[k + 2][j] -= pp * zz;
                    }
                    for (int i = 0; i <= jmax; ++i) {
                        const double pp = x * h[i][k] + y * h[i][k + 1] + zz * h[i][k + 2];
                        h[i][k] -= pp;
                        h[i][k + 1] -= pp * q;
                        h[i][k + 2] -= pp * r;
                    }
                    if (vectors)
                        for (int i = low; i <= high; ++i) {
                            const double pp = x * z[i][k] + y * z[i][k + 1] + zz * z[i][k + 2];
                            z[i][k] -= pp;
                            z[i][k + 1] -= pp * q;
                            z[i][k + 2] -= pp * r;
                        }
                }
            }
        }
    }
    if (vectors && HessenbergEigenvectors(n, low, high, h, wr, wi, z) != 0)
        return NoBackSubstitution;
    return 0;
}

// Finds the eigenvectors of the quasi-triangular matrix by back substitution, writes them over the
// upper part of h and multiplies them by z. Going from the last column to the first matters: a
// vector needs only columns up to its own, so finished columns may be overwritten.
int CFeatureCore::HessenbergEigenvectors(int n, int low, int high, double** h, double* wr, double* wi, double** z)
{
    double norm = 0.0;
    for (int i = 0; i < n; ++i)
        for (int j = std::max(i - 1, 0); j < n; ++j)
            norm += std::fabs(h[i][j]);
    // A zero matrix leaves no scale for the pivot replacement. It is reported as a failure, which
    // ComputeEigenSystem passes on as EigenFailed when vectors are wanted.
    if (norm == 0.0)
        return 1;
    for (int en = n - 1; en >= 0; --en) {
        const double p = wr[en];
        const double q = wi[en];
        const int na = en - 1;
        // The first place of a complex pair; its vector was computed at the second place, where wi
        // is negative.
        if (q > 0.0)
            continue;
        if (q == 0.0) {
            // Real vector.
            int m = en;
            // The last component is set to 1 and the rest solved upwards. For the rows (1, 2) and
            // (0, 3) with p = 3: w = -2, r = 2, so the first component is -2 / -2 = 1 and the
            // vector (1, 1).
            h[en][en] = 1.0;
            double zz = 0.0, s = 0.0;
            for (int i = na; i >= 0; --i) {
                const double w = h[i][i] - p;
                double r = 0.0;
                for (int j = m; j <= en; ++j)
                    r += h[i][j] * h[j][en];
                // Lower row of a 2 x 2 diagonal block: its values are kept and both unknowns
                // solved together at the row above.
                if (wi[i] < 0.0) {
                    zz = w;
                    s = r;
                    continue;
                }
                m = i;
                if (wi[i] == 0.0) {
                    // A repeated eigenvalue makes the pivot zero; a tiny one relative to the norm
                    // takes its place so that the division remains possible.
                    const double tt = w != 0.0 ? w : Eps * norm;
                    h[i][en] = -r / tt;
                } else {
                    const double x = h[i][i + 1];
                    const double y = h[i + 1][i];
                    const double qq = (wr[i] - p) * (wr[i] - p) + wi[i] * wi[i];
                    const double tt = (x * s - zz * r) / qq;
                    h[i][en] = tt;
                    // Either row of the block gives the second unknown; the one with the larger
                    // divisor is used.
                    h[i + 1][en] = std::fabs(x) > std::fabs(zz) ? (-r - w * tt) / x : (-s - y * tt) / zz;
                }
                // Overflow control.
                const double tt = std::fabs(h[i][en]);
                // True once tt is so large, around 1e8, that 1 / tt is lost in the rounding. The
                // components found so far are then scaled down together, which keeps their
                // direction.
                if (tt != 0.0 && tt + 1.0 / tt <= tt)
                    for (int j = i; j <= en; ++j)
                        h[j][en] /= tt;
            }
            continue;
        }
        // Complex vector of the pair na, en: the last component first.
        int m = na;
        // The last component is fixed as i, real part 0 and imaginary part 1, and the one above it
        // is found with the larger divisor. For the rows (0, -1) and (1, 0), p = 0 and q = -1 give
        // -1, so the vector is (-1, i), which belongs to the eigenvalue +i.
        if (std::fabs(h[en][na]) > std::fabs(h[na][en])) {
            h[na][na] = q / h[en][na];
            h[na][en] = -(h[en][en] - p) / h[en][na];
        } else {
            ComplexDivide(0.0, -h[na][en], h[na][na] - p, q, h[na][na], h[na][en]);
        }
        h[en][na] = 0.0;
        h[en][en] = 1.0;
        double zz = 0.0, r = 0.0, s = 0.0;
        for (int i = na - 1; i >= 0; --i) {
            const double w = h[i][i] - p;
            double ra = 0.0, sa = 0.0;
            for (int j = m; j <= en; ++j) {
                ra += h[i][j] * h[j][na];
                sa += h[i][j] * h[j][en];
            }
            if (wi[i] < 0.0) {
                zz = w;
                r = ra;
                s = sa;
                continue;
            }
            m = i;
            if (wi[i] == 0.0) {
                ComplexDivide(-ra, -sa, w, q, h[i][na], h[i][en]);
            } else {
                const double x = h[i][i + 1];
                const double y = h[i + 1][i];
                // vr and vi form the complex determinant of the 2 x 2 system of this block. If
                // both vanish, a small value scaled by the norm replaces them, as ComplexDivide
                // would leave its outputs unset.
                double vr = (wr[i] - p) * (wr[i] - p) + wi[i] * wi[i] - q * q;
                const double vi = (wr[i] - p) * 2.0 * q;
                if (vr == 0.0 && vi == 0.0)
                    vr = Eps * norm * (std::fabs(w) + std::fabs(q) + std::fabs(x) + std::fabs(y) + std::fabs(zz));
                ComplexDivide(x * r - zz * ra + q * sa, x * s - zz * sa - q * ra, vr, vi, h[i][na], h[i][en]);
                if (std::fabs(x) > std::fabs(zz) + std::fabs(q)) {
                    h[i + 1][na] = (-ra - w * h[i][na] + q * h[i][en]) / x;
                    h[i + 1][en] = (-sa - w * h[i][en] - q * h[i][na]) / x;
                } else {
                    ComplexDivide(-r - y * h[i][na], -s - y * h[i][en], zz, q, h[i + 1][na], h[i + 1][en]);
                }
            }
            const double tt = std::max(std::fabs(h[i][na]), std::fabs(h[i][en]));
            if (tt != 0.0 && tt + 1.0 / tt <= tt)
                for (int j = i; j <= en; ++j) {
                    h[j][na] /= tt;
                    h[j][en] /= tt;
                }
        }
    }
    // Rows of the eigenvalues the balancing isolated, their diagonal too: the
    // overflow control may have scaled it.
    for (int i = 0; i < n; ++i)
        if (i < low || i > high)
            for (int j = i; j < n; ++j)
                z[i][j] = h[i][j];
    // Back-transformed to the eigenvectors of the balanced input matrix.
    for (int j = n - 1; j >= low; --j) {
        const int m = std::min(j, high);
        for (int i = low; i <= high; ++i) {
            double zz = 0.0;
            for (int k = low; k <= m; ++k)
                zz += z[i][k] * h[k][j];
            z[i][j] = zz;
        }
    }
    return 0;
}

// Turns eigenvectors of the balanced matrix into those of the input matrix. The factors in
// low..high are undone first, as the scaling was the last step of BalanceMatrix.
int CFeatureCore::BalanceBack(int n, int low, int high, const double* scale, double** z)
{
    for (int i = low; i <= high; ++i) {
        const double s = scale[i];
        for (int j = 0; j < n; ++j)
            z[i][j] *= s;
    }
    auto exchange = [&](int i) {
        const int k = static_cast<int>(scale[i]);
        if (k == i || k < 0 || k >= n)
            return;
        for (int j = 0; j < n; ++j) {
            const double s = z[i][j];
            z[i][j] = z[k][j];
            z[k][j] = s;
        }
    };
    // The swaps are undone in the reverse order of their making: the column swaps, made last, from
    // low - 1 down to 0, then the row swaps from high + 1 up. Another order would mix up
    // components when swaps overlap.
    for (int i = low - 1; i >= 0; --i)
        exchange(i);
    for (int i = high + 1; i < n; ++i)
        exchange(i);
    return 0;
}

// Divides each vector by its component of largest magnitude, the first one if several are equal.
// The column (2, -4, 1) becomes (-0.5, 1, -0.25). A zero column is left as it is.
int CFeatureCore::NormalizeEigenvectors(int n, double** z, const double* wi)
{
    for (int j = 0; j < n; ++j) {
        if (wi[j] == 0.0 || j + 1 >= n) {
            int best = 0;
            for (int i = 1; i < n; ++i)
                if (std::fabs(z[i][j]) > std::fabs(z[best][j]))
                    best = i;
            const double d = z[best][j];
            if (d != 0.0)
                for (int i = 0; i < n; ++i)
                    z[i][j] /= d;
            continue;
        }
        int best = 0;
        double largest = ComplexAbs(z[0][j], z[0][j + 1]);
        for (int i = 1; i < n; ++i) {
            const double v = ComplexAbs(z[i][j], z[i][j + 1]);
            if (v > largest) {
                largest = v;
                best = i;
            }
        }
        // Copied before the loop, because the division overwrites row best as well. That component
        // becomes 1 + 0i, which fixes the phase of the vector as well as its length.
        const double c = z[best][j], d = z[best][j + 1];
        if (c != 0.0 || d != 0.0)
            for (int i = 0; i < n; ++i)
                ComplexDivide(z[i][j], z[i][j + 1], c, d, z[i][j], z[i][j + 1]);
        // The pair takes two columns, so the imaginary one is skipped.
        ++j;
    }
    return 0;
}

// Computes (a + ib) / (c + id), dividing through by the larger part of the divisor so that c and d
// are never squared. (1 + 2i) / (3 + 4i) takes e = 0.75 and f = 6.25 and gives 0.44 + 0.08i. A
// zero divisor returns 1 and leaves re and im untouched. The operands come by value, so the
// outputs may be the very elements they were read from.
int CFeatureCore::ComplexDivide(double a, double b, double c, double d, double& re, double& im)
{
    if (c == 0.0 && d == 0.0)
        return 1;
    double e, f;
    if (std::fabs(c) > std::fabs(d)) {
        e = d / c;
        f = c + d * e;
        const double r = (a + b * e) / f, i = (b - a * e) / f;
        re = r;
        im = i;
    } else {
        e = c / d;
        f = d + c * e;
        const double r = (a * e + b) / f, i = (b * e - a) / f;
        re = r;
        im = i;
    }
    return 0;
}

// Modulus without squaring large values: the bigger part is factored out, so 3 and 4 give 4 *
// sqrt(1 + 0.5625) = 5. Parts below Eps count as zero, an absolute limit that does not depend on
// the scale of the vector.
double CFeatureCore::ComplexAbs(double a, double b)
{
    a = std::fabs(a);
    b = std::fabs(b);
    if (a < Eps && b < Eps)
        return 0.0;
    if (b > a) {
        const double t = a;
        a = b;
        b = t;
    }
    if (b < Eps)
        return a;
    return a * std::sqrt(1.0 + (b / a) * (b / a));
}
