// General real eigen-solver after the EISPACK routines balanc, elmhes, eltran,
// hqr2 and balbak (Wilkinson and Reinsch, Handbook for Automatic Computation
// II), 0-based, radix-2 balancing; the eigenvector fits of lines and planes
// built on it; and GMRES.
#include <cmath>
#include <new>
#include <vector>

#include "fitting/CRegMathCore.h"
#include "objects/CObjPointCloud.h"

namespace {

// Double-precision machine epsilon, 2^-52. The QR iteration and the back substitution use it
// relative to the size of nearby elements or of the whole matrix, while Hypot compares it directly
// with its arguments.
constexpr double kEps = 2.220446049250313e-16;

// Row-pointer view of a fixed 3 × 3 block on the stack.
struct Work3 {
    // Value-initialised, so a fresh block is the zero matrix.
    double a[3][3] = {};
    // The rows point into this object's own array, which gives the double** form the solver
    // methods take. A copied Work3 would keep pointers into the source object, so pass it by
    // reference, as the helpers below do.
    double* rows[3] = {a[0], a[1], a[2]};
};

}   // namespace

// Returns 1 and leaves re and im untouched for a zero divisor, otherwise 0. The operands come in
// by value, so re and im may be the same variables as the dividend; NormalizeEigenvectors relies
// on this to divide in place.
int CRegMathCore::ComplexDivide(double ar, double ai, double br, double bi, double& re, double& im) const
{
    if (br == 0.0 && bi == 0.0)
        return 1;
    // Dividing through by the larger part of the divisor keeps |q| <= 1, so no squares of br or bi
    // are formed that could overflow. For (1 + 2i) / (3 + 4i) the second branch runs: q = 0.75, d
    // = 6.25, re = 2.75 / 6.25 = 0.44 and im = 0.5 / 6.25 = 0.08.
    if (std::fabs(br) > std::fabs(bi)) {
        const double q = bi / br;
        const double d = br + q * bi;
        re = (ar + q * ai) / d;
        im = (ai - q * ar) / d;
    } else {
        const double q = br / bi;
        const double d = bi + q * br;
        re = (q * ar + ai) / d;
        im = (q * ai - ar) / d;
    }
    return 0;
}

double CRegMathCore::Hypot(double a, double b) const
{
    a = std::fabs(a);
    b = std::fabs(b);
    if (a < kEps && b < kEps)
        return 0.0;
    const double big = a > b ? a : b;
    const double small = a > b ? b : a;
    if (small < kEps)
        return big;
    const double ratio = small / big;
    return big * std::sqrt(1.0 + ratio * ratio);
}

// Sums r rᵀ about the origin, so the caller has to centre the points first to get the spread about
// the centroid. The upper triangle is accumulated and then mirrored, which makes S exactly
// symmetric. The trace is handed back both through the parameter and as the result.
double CRegMathCore::ComputeScatterMatrix(int n, double& trace, double* const* points, double** S) const
{
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k)
            S[j][k] = 0.0;
    for (int i = 0; i < n; ++i) {
        const double* r = points[i];
        for (int j = 0; j < 3; ++j)
            for (int k = j; k < 3; ++k)
                S[j][k] += r[j] * r[k];
    }
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < j; ++k)
            S[j][k] = S[k][j];
    trace = S[0][0] + S[1][1] + S[2][2];
    return trace;
}

// Replaces S in place by trace(S) I - S. The eigenvectors stay the same while the order of the
// eigenvalues is reversed: a cloud along x with S = diag(10, 0, 0) becomes diag(0, 10, 10), whose
// smallest eigenvalue belongs to the x axis. The diagonal is saved first because each new entry
// needs two old ones.
void CRegMathCore::ScatterToInertia(double** S) const
{
    const double s00 = S[0][0], s11 = S[1][1], s22 = S[2][2];
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k)
            if (j != k)
                S[j][k] = -S[j][k];
    S[0][0] = s11 + s22;
    S[1][1] = s00 + s22;
    S[2][2] = s00 + s11;
}

// First permutes rows and columns so that isolated eigenvalues lie outside low … high, then scales
// the remaining block until its row and column norms are close. Inside low … high, scale holds
// factors; outside it holds the exchanged index. BackTransformEigenvectors needs the same low,
// high and scale to undo both.
int CRegMathCore::BalanceMatrix(int n, double** A, double* scale, int& low, int& high, int radix) const
{
    const double rad = radix;
    const double rad2 = rad * rad;
    int k = 0;
    int l = n - 1;

    // Exchange of rows and columns j and m within the current bounds.
    auto exchange = [&](int j, int m) {
        // The partner index is recorded even when no exchange is needed, since the back
        // transformation reads scale at each isolated position.
        scale[m] = j;
        if (j == m)
            return;
        // Columns are swapped down to row l and rows from column k on. The entries left out are
        // zero in both lines, because the earlier isolation steps found them so.
        for (int i = 0; i <= l; ++i) {
            const double f = A[i][j];
            A[i][j] = A[i][m];
            A[i][m] = f;
        }
        for (int i = k; i < n; ++i) {
            const double f = A[j][i];
            A[j][i] = A[m][i];
            A[m][i] = f;
        }
    };

    // Rows isolating an eigenvalue go to the bottom.
    bool found = true;
    // Each success shrinks the active block by one row and restarts the search, because removing a
    // row and column can isolate another one. The column search below works the same way from the
    // left.
    while (found && l >= 0) {
        found = false;
        for (int j = l; j >= 0; --j) {
            bool isolated = true;
            for (int i = 0; i <= l; ++i)
                if (i != j && A[j][i] != 0.0) {
                    isolated = false;
                    break;
                }
            if (isolated) {
                exchange(j, l);
                if (l == 0) {
                    // A single active row: its factor is 1 (the exchange
                    // above wrote its own index, 0).
                    scale[0] = 1.0;
                    low = 0;
                    high = 0;
                    return 0;
                }
                --l;
                found = true;
                break;
            }
        }
    }
    // Columns isolating an eigenvalue go to the left.
    found = true;
    while (found) {
        found = false;
        for (int j = k; j <= l; ++j) {
            bool isolated = true;
            for (int i = k; i <= l; ++i)
                if (i != j && A[i][j] != 0.0) {
                    isolated = false;
                    break;
                }
            if (isolated) {
                exchange(j, k);
                ++k;
                found = true;
                break;
            }
        }
    }

    for (int i = k; i <= l; ++i)
        scale[i] = 1.0;
    bool changed = true;
    while (changed) {
        changed = false;
        for (int i = k; i <= l; ++i) {
            double c = 0.0;
            double r = 0.0;
            for (int j = k; j <= l; ++j) {
                if (j == i)
                    continue;
                c += std::fabs(A[j][i]);
                r += std::fabs(A[i][j]);
            }
            // A zero row or column norm offers no finite ratio to balance, and the loops below
            // could not end with c equal to 0.
            if (c == 0.0 || r == 0.0)
                continue;
            const double s = c + r;
            // Finds the power of the radix that brings the column norm c near the row norm r; c
            // takes the square of the factor because the column grows while the row shrinks. With
            // radix 2, c = 1 and r = 64 the loop runs three times, giving f = 8 and c = 64.
            double g = r / rad;
            double f = 1.0;
            while (c < g) {
                f *= rad;
                c *= rad2;
            }
            g = r * rad;
            while (c >= g) {
                f /= rad;
                c /= rad2;
            }
            // (c + r) / f is the norm sum after scaling. In the example it is 128 / 8 = 16 against
            // 0.95 * 65 = 61.75, so the scaling is applied. Demanding a gain of at least 5 percent
            // lets the outer loop come to an end.
            if ((c + r) / f < 0.95 * s) {
                const double inv = 1.0 / f;
                scale[i] *= f;
                changed = true;
                // Row times 1/f and column times f form a similarity transformation, so the
                // eigenvalues are kept. With radix 2 the factors are powers of two and, short of
                // underflow or overflow, add no rounding error.
                for (int j = k; j < n; ++j)
                    A[i][j] *= inv;
                for (int j = 0; j <= l; ++j)
                    A[j][i] *= f;
            }
        }
    }
    low = k;
    high = l;
    return 0;
}

// Gaussian elimination by similarity: for each column m - 1 the largest entry from row m down is
// brought to the subdiagonal and the entries below it are eliminated. The multipliers stay in A in
// the eliminated places and the exchanges in pivots, and AccumulateHessenbergTransforms rebuilds
// the transformation from these two.
int CRegMathCore::ReduceToHessenberg(int n, int low, int high, double** A, int* pivots) const
{
    for (int m = low + 1; m <= high - 1; ++m) {
        const int mm1 = m - 1;
        double x = 0.0;
        int i = m;
        // Taking the largest magnitude as pivot bounds the multipliers below by 1, which limits
        // the growth of rounding errors.
        for (int j = m; j <= high; ++j)
            if (std::fabs(A[j][mm1]) > std::fabs(x)) {
                x = A[j][mm1];
                i = j;
            }
        pivots[m] = i;
        if (i != m) {
            for (int j = mm1; j < n; ++j) {
                const double y = A[i][j];
                A[i][j] = A[m][j];
                A[m][j] = y;
            }
            for (int j = 0; j <= high; ++j) {
                const double y = A[j][i];
                A[j][i] = A[j][m];
                A[j][m] = y;
            }
        }
        // A zero pivot means the column is already zero from the subdiagonal down, so there is
        // nothing to eliminate or to divide by.
        if (x == 0.0)
            continue;
        for (int r = m + 1; r <= high; ++r) {
            double y = A[r][mm1];
            if (y == 0.0)
                continue;
            y /= x;
            // The slot would be zero after the elimination and is reused to keep the multiplier.
            // Code that reads A as a Hessenberg matrix must therefore ignore what lies below the
            // subdiagonal.
            A[r][mm1] = y;
            for (int j = m; j < n; ++j)
                A[r][j] -= y * A[m][j];
            // The inverse operation on the columns completes the similarity; the row step alone
            // would change the eigenvalues.
            for (int j = 0; j <= high; ++j)
                A[j][m] += y * A[j][r];
        }
    }
    return 0;
}

// Builds Z, the product of the elimination steps, from the multipliers left in A and the pivots.
// It has to run after ReduceToHessenberg and before HessenbergQR, which overwrites parts of A.
int CRegMathCore::AccumulateHessenbergTransforms(int n, int low, int high, double* const* A, const int* pivots,
                                                 double** Z) const
{
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j)
            Z[i][j] = 0.0;
        Z[i][i] = 1.0;
    }
    // The steps are taken from the last to the first, so row mp of Z is still a unit row when its
    // turn comes and the product can be formed in place.
    for (int mp = high - 1; mp >= low + 1; --mp) {
        for (int i = mp + 1; i <= high; ++i)
            Z[i][mp] = A[i][mp - 1];
        const int i = pivots[mp];
        if (i == mp)
            continue;
        // Exchanges rows mp and i. As row mp was a unit row, its old content need not be saved:
        // row i simply becomes zero with a 1 in column mp.
        for (int j = mp; j <= high; ++j) {
            Z[mp][j] = Z[i][j];
            Z[i][j] = 0.0;
        }
        Z[i][mp] = 1.0;
    }
    return 0;
}

// Finds the roots from the bottom up. en is the last row of the active block; each pass of the
// inner loop either splits off one root or a pair at the bottom or performs one double-shift
// sweep. H ends as a quasi-triangular matrix, which the back substitution needs, and Z collects
// the rotations and reflections. Returns 0, the row at which the iteration gave up, or
// kQRBackSubstitutionFailed.
int CRegMathCore::HessenbergQR(int wantVectors, int n, int low, int high, double** H, double* wr, double* wi,
                               double** Z, int* counts) const
{
    // Roots isolated by the balancing.
    for (int i = 0; i < n; ++i) {
        if (i >= low && i <= high)
            continue;
        wr[i] = H[i][i];
        wi[i] = 0.0;
        counts[i] = 0;
    }

    int en = high;
    // Total of the exceptional shifts subtracted from the active diagonal. It is added back when a
    // root is split off, so it must survive from one root to the next.
    double t = 0.0;
    double p = 0.0, q = 0.0, r = 0.0, s = 0.0, w = 0.0, x = 0.0, y = 0.0, zz = 0.0;
    while (en >= low) {
        int its = 0;
        const int na = en - 1;
        const int enm2 = na - 1;
        for (;;) {
            // A small subdiagonal element splits the matrix.
            int l = en;
            // Searches upwards for a subdiagonal element that is negligible against its two
            // diagonal neighbours. Rows l … en then form a block of their own; if none is found, l
            // stops at low.
            for (; l > low; --l)
                if (std::fabs(H[l][l - 1]) <= kEps * (std::fabs(H[l - 1][l - 1]) + std::fabs(H[l][l])))
                    break;
            x = H[en][en];
            if (l == en) {
                // One root.
                H[en][en] = x + t;
                wr[en] = H[en][en];
                wi[en] = 0.0;
                counts[en] = its;
                en = na;
                break;
            }
            y = H[na][na];
            w = H[en][na] * H[na][en];
            if (l == na) {
                // Two roots.
                p = (y - x) / 2.0;
                // With mu = lambda - x the 2 × 2 block gives mu² - 2 p mu - w = 0, and q is its
                // discriminant: a negative q means a complex pair.
                q = p * p + w;
                zz = std::sqrt(std::fabs(q));
                H[en][en] = x + t;
                x = H[en][en];
                H[na][na] = y + t;
                if (q >= 0.0) {
                    // Adding the square root with the sign of p avoids cancellation, and the
                    // second root follows from the product of the roots, -w. For the block [[2,
                    // 1], [1, 2]]: p = 0, w = 1, zz = 1, so the roots are 2 + 1 = 3 and 2 - 1 = 1.
                    zz = p + (p >= 0.0 ? zz : -zz);
                    wr[na] = x + zz;
                    wr[en] = wr[na];
                    if (zz != 0.0)
                        wr[en] = x - w / zz;
                    wi[na] = 0.0;
                    wi[en] = 0.0;
                    // p and q become the sine and cosine of the rotation that makes the block
                    // triangular. It is applied to the full rows and columns of H, not just to the
                    // block, because the eigenvectors are later solved from the whole upper
                    // triangle.
                    x = H[en][na];
                    s = std::fabs(x) + std::fabs(zz);
                    p = x / s;
                    q = zz / s;
                    r = std::sqrt(p * p + q * q);
                    p /= r;
                    q /= r;
                    for (int j = na; j < n; ++j) {
                        zz = H[na][j];
                        H[na][j] = q * zz + p * H[en][j];
                        H[en][j] = q * H[en][j] - p * zz;
                    }
                    for (int i = 0; i <= en; ++i) {
                        zz = H[i][na];
                        H[i][na] = q * zz + p * H[i][en];
                        H[i][en] = q * H[i][en] - p * zz;
                    }
                    if (wantVectors)
                        for (int i = low; i <= high; ++i) {
                            zz = Z[i][na];
                            Z[i][na] = q * zz + p * Z[i][en];
                            Z[i][en] = q * Z[i][en] - p * zz;
                        }
                } else {
                    wr[na] = x + p;
                    wr[en] = x + p;
                    // The root with the positive imaginary part comes first. The back substitution
                    // and NormalizeEigenvectors rely on this order to recognise the two columns of
                    // a pair.
                    wi[na] = zz;
                    wi[en] = -zz;
                }
                counts[na] = its;
                counts[en] = -its;
                en = enm2;
                break;
            }
            // At this point l <= en - 2, so en is at least 2 and the returned value cannot be
            // mistaken for success. Roots below row en were already found and stay in wr and wi.
            if (its == kMaxQRIterations) {
                counts[en] = kMaxQRIterations + 1;
                return en;
            }
            if (its == 10 || its == 20) {
                // Exceptional shift.
                t += x;
                for (int i = low; i <= en; ++i)
                    H[i][i] -= x;
                s = std::fabs(H[en][na]) + std::fabs(H[na][enm2]);
                x = 0.75 * s;
                y = x;
                w = -0.4375 * s * s;
            }
            ++its;
            // Two consecutive small subdiagonal elements.
            int m = enm2;
            // Looks for the lowest row m at which the sweep may start. p, q and r are the first
            // column of the doubly shifted matrix, formed from the sum and product of the shifts,
            // so complex shifts need no complex arithmetic.
            for (; m >= l; --m) {
                zz = H[m][m];
                r = x - zz;
                s = y - zz;
                p = (r * s - w) / H[m + 1][m] + H[m][m + 1];
                q = H[m + 1][m + 1] - zz - r - s;
                r = H[m + 2][m + 1];
                s = std::fabs(p) + std::fabs(q) + std::fabs(r);
                p /= s;
                q /= s;
                r /= s;
                if (m == l)
                    break;
                if (std::fabs(H[m][m - 1]) * (std::fabs(q) + std::fabs(r)) <=
                    kEps * std::fabs(p) * (std::fabs(H[m - 1][m - 1]) + std::fabs(zz) + std::fabs(H[m + 1][m + 1])))
                    break;
            }
            // Clears the two diagonals below the subdiagonal, where elimination multipliers or
            // remains of earlier sweeps may stand. The sweep reads these places as part of its
            // bulge and would go wrong on stale values.
            for (int i = m + 2; i <= en; ++i) {
                H[i][i - 2] = 0.0;
                if (i != m + 2)
                    H[i][i - 3] = 0.0;
            }
            // Double QR step on rows l … en and columns m … en.
            for (int k = m; k <= na; ++k) {
                const bool notLast = k != na;
                if (k != m) {
                    p = H[k][k - 1];
                    q = H[k + 1][k - 1];
                    r = notLast ? H[k + 2][k - 1] : 0.0;
                    x = std::fabs(p) + std::fabs(q) + std::fabs(r);
                    // The column is already zero here, so no reflection is needed and dividing by
                    // x would fail.
                    if (x == 0.0)
                        continue;
                    p /= x;
                    q /= x;
                    r /= x;
                }
                // Builds the reflection that clears the two entries below the subdiagonal, or the
                // one entry in the last step. Giving s the sign of p keeps p + s free of
                // cancellation.
                s = std::sqrt(p * p + q * q + r * r);
                if (p < 0.0)
                    s = -s;
                if (k != m)
                    H[k][k - 1] = -s * x;
                else if (l != m)
                    H[k][k - 1] = -H[k][k - 1];
                p += s;
                x = p / s;
                y = q / s;
                zz = r / s;
                q /= p;
                r /= p;
                // Below row k + 3 the affected columns are zero. Upwards the column updates go to
                // row 0 and the row updates run to column n - 1, beyond the active block, so that
                // H stays the complete triangle for the vectors.
                const int jmax = en < k + 3 ? en : k + 3;
                if (!notLast) {
                    for (int j = k; j < n; ++j) {
                        p = H[k][j] + q * H[k + 1][j];
                        H[k][j] -= p * x;
                        H[k + 1][j] -= p * y;
                    }
                    for (int i = 0; i <= jmax; ++i) {
                        p = x * H[i][k] + y * H[i][k + 1];
                        H[i][k] -= p;
                        H[i][k + 1] -= p * q;
                    }
                    if (wantVectors)
                        for (int i = low; i <= high; ++i) {
                            p = x * Z[i][k] + y * Z[i][k + 1];
                            Z[i][k] -= p;
                            Z[i][k + 1] -= p * q;
                        }
                } else {
                    for (int j = k; j < n; ++j) {
                        p = H[k][j] + q * H[k + 1][j] + r * H[k + 2][j];
                        H[k][j] -= p * x;
                        H[k + 1][j] -= p * y;
                        H[k + 2][j] -= p * zz;
                    }
                    for (int i = 0; i <= jmax; ++i) {
                        p = x * H[i][k] + y * H[i][k + 1] + zz * H[i][k + 2];
                        H[i][k] -= p;
                        H[i][k + 1] -= p * q;
                        H[i][k + 2] -= p * r;
                    }
                    if (wantVectors)
                        for (int i = low; i <= high; ++i) {
                            p = x * Z[i][k] + y * Z[i][k + 1] + zz * Z[i][k + 2];
                            Z[i][k] -= p;
                            Z[i][k + 1] -= p * q;
                            Z[i][k + 2] -= p * r;
                        }
                }
            }
        }
    }
    if (wantVectors && BackSubstituteEigenvectors(n, low, high, H, wr, wi, Z) != 0)
        return kQRBackSubstitutionFailed;
    return 0;
}

// Solves for the eigenvectors of the quasi-triangular H and multiplies them by Z. The vectors
// overwrite H column by column: a real root uses column en, a complex pair has its real part in
// column en - 1 and its imaginary part in column en.
int CRegMathCore::BackSubstituteEigenvectors(int n, int low, int high, double** H, const double* wr, const double* wi,
                                             double** Z) const
{
    double norm = 0.0;
    for (int i = 0; i < n; ++i)
        for (int j = i > 0 ? i - 1 : 0; j < n; ++j)
            norm += std::fabs(H[i][j]);
    // A zero matrix ends here with an error even though its roots are known. This is how a cloud
    // of coinciding points makes the eigenvector fits below leave their outputs untouched.
    if (norm == 0.0)
        return 1;

    double r = 0.0, s = 0.0, t = 0.0, w = 0.0, x = 0.0, y = 0.0, zz = 0.0, ra = 0.0, sa = 0.0;
    // Going from the last column to the first keeps the columns of H that the remaining vectors
    // still need.
    for (int en = n - 1; en >= 0; --en) {
        const double p = wr[en];
        const double q = wi[en];
        const int na = en - 1;
        if (q == 0.0) {
            // Real vector.
            int m = en;
            H[en][en] = 1.0;
            for (int i = en - 1; i >= 0; --i) {
                w = H[i][i] - p;
                r = 0.0;
                for (int j = m; j <= en; ++j)
                    r += H[i][j] * H[j][en];
                // Row i is the lower row of a 2 × 2 block. Its coefficients are kept in zz and s,
                // and both unknowns are solved together when the loop reaches the upper row, i -
                // 1.
                if (wi[i] < 0.0) {
                    zz = w;
                    s = r;
                    continue;
                }
                m = i;
                if (wi[i] == 0.0) {
                    t = w;
                    // A repeated root makes the divisor zero. A tiny value relative to the norm
                    // takes its place, so the solution stays defined instead of dividing by zero.
                    if (t == 0.0)
                        t = kEps * norm;
                    H[i][en] = -r / t;
                } else {
                    x = H[i][i + 1];
                    y = H[i + 1][i];
                    const double qq = (wr[i] - p) * (wr[i] - p) + wi[i] * wi[i];
                    // Cramer's rule for the first unknown of the 2 × 2 block. The second unknown
                    // then comes from whichever equation has the larger coefficient, x or zz.
                    t = (x * s - zz * r) / qq;
                    H[i][en] = t;
                    if (std::fabs(x) > std::fabs(zz))
                        H[i + 1][en] = (-r - w * t) / x;
                    else
                        H[i + 1][en] = (-s - y * t) / zz;
                }
            }
        } else if (q < 0.0) {
            // Complex vector of the pair (na, en); last component imaginary.
            int m = na;
            // Starts the vector from its last component, fixed at 0 + 1i by the two assignments
            // below. The larger off-diagonal element is used as the divisor. The positive member
            // of a pair has no branch of its own, since this one fills both columns.
            if (std::fabs(H[en][na]) > std::fabs(H[na][en])) {
                H[na][na] = q / H[en][na];
                H[na][en] = -(H[en][en] - p) / H[en][na];
            } else {
                ComplexDivide(0.0, -H[na][en], H[na][na] - p, q, H[na][na], H[na][en]);
            }
            H[en][na] = 0.0;
            H[en][en] = 1.0;
            for (int i = na - 1; i >= 0; --i) {
                w = H[i][i] - p;
                ra = 0.0;
                sa = 0.0;
                for (int j = m; j <= en; ++j) {
                    ra += H[i][j] * H[j][na];
                    sa += H[i][j] * H[j][en];
                }
                if (wi[i] < 0.0) {
                    zz = w;
                    r = ra;
                    s = sa;
                    continue;
                }
                m = i;
                if (wi[i] == 0.0) {
                    ComplexDivide(-ra, -sa, w, q, H[i][na], H[i][en]);
                } else {
                    x = H[i][i + 1];
                    y = H[i + 1][i];
                    double vr = (wr[i] - p) * (wr[i] - p) + wi[i] * wi[i] - q * q;
                    const double vi = (wr[i] - p) * 2.0 * q;
                    // The complex counterpart of the replacement for a zero divisor in the real
                    // case. ComplexDivide would otherwise refuse and leave the two components
                    // unset.
                    if (vr == 0.0 && vi == 0.0)
                        vr = kEps * norm * (std::fabs(w) + std::fabs(q) + std::fabs(x) + std::fabs(y) + std::fabs(zz));
                    ComplexDivide(x * r - zz * ra + q * sa, x * s - zz * sa - q * ra, vr, vi, H[i][na], H[i][en]);
                    if (std::fabs(x) > std::fabs(zz) + std::fabs(q)) {
                        H[i + 1][na] = (-ra - w * H[i][na] + q * H[i][en]) / x;
                        H[i + 1][en] = (-sa - w * H[i][en] - q * H[i][na]) / x;
                    } else {
                        ComplexDivide(-r - y * H[i][na], -s - y * H[i][en], zz, q, H[i + 1][na], H[i + 1][en]);
                    }
                }
            }
        }
    }
    // Vectors of isolated roots.
    for (int i = 0; i < n; ++i) {
        if (i >= low && i <= high)
            continue;
        // Z was accumulated for rows low … high alone. Outside that range the transformation is
        // the identity, so the solved components are copied as they are.
        for (int j = i; j < n; ++j)
            Z[i][j] = H[i][j];
    }
    // Back to the vectors of the balanced full matrix.
    for (int j = n - 1; j >= low; --j) {
        const int m = j < high ? j : high;
        for (int i = low; i <= high; ++i) {
            double sum = 0.0;
            for (int k = low; k <= m; ++k)
                sum += Z[i][k] * H[k][j];
            Z[i][j] = sum;
        }
    }
    return 0;
}

// Undoes BalanceMatrix on the vectors: first the scaling of rows low … high, then the row
// exchanges. Z must hold the vectors of the balanced matrix, one per column.
int CRegMathCore::BackTransformEigenvectors(int n, int low, int high, const double* scale, double** Z) const
{
    for (int i = low; i <= high; ++i) {
        const double s = scale[i];
        for (int j = 0; j < n; ++j)
            Z[i][j] *= s;
    }
    auto swapRow = [&](int i) {
        const int k = static_cast<int>(scale[i]);
        if (k == i)
            return;
        for (int j = 0; j < n; ++j) {
            const double f = Z[i][j];
            Z[i][j] = Z[k][j];
            Z[k][j] = f;
        }
    };
    // The exchanges are reversed in the opposite order to their making. Balancing moved rows to
    // the bottom from n - 1 upwards and then columns to the left from 0 on, so here low - 1 down
    // to 0 comes first, followed by high + 1 up to n - 1.
    for (int i = low - 1; i >= 0; --i)
        swapRow(i);
    for (int i = high + 1; i < n; ++i)
        swapRow(i);
    return 0;
}

// Scales each vector so that its component of largest magnitude becomes 1, which also fixes the
// sign. A real column (-4, 2, 1) turns into (1, -0.5, -0.25). The vectors do not have unit length
// afterwards.
int CRegMathCore::NormalizeEigenvectors(int n, double** Z, const double* wi) const
{
    for (int j = 0; j < n; ++j) {
        if (wi[j] == 0.0) {
            double big = 0.0;
            int at = 0;
            for (int i = 0; i < n; ++i)
                if (std::fabs(Z[i][j]) > big) {
                    big = std::fabs(Z[i][j]);
                    at = i;
                }
            const double value = Z[at][j];
            if (value != 0.0) {
                for (int i = 0; i < n; ++i)
                    Z[i][j] /= value;
                // Sets the component exactly; a column of zeros is left alone by the test above.
                Z[at][j] = 1.0;
            }
            continue;
        }
        if (j + 1 >= n)
            break;
        double big = 0.0;
        int at = 0;
        for (int i = 0; i < n; ++i) {
            const double modulus = Hypot(Z[i][j], Z[i][j + 1]);
            if (modulus > big) {
                big = modulus;
                at = i;
            }
        }
        if (big != 0.0) {
            // The divisor is copied because row at is itself overwritten during the loop.
            const double br = Z[at][j];
            const double bi = Z[at][j + 1];
            for (int i = 0; i < n; ++i)
                ComplexDivide(Z[i][j], Z[i][j + 1], br, bi, Z[i][j], Z[i][j + 1]);
        }
        // A complex pair takes two columns, so the second one is skipped.
        ++j;
    }
    return 0;
}

// Runs balancing, reduction, accumulation, QR iteration, back transformation and normalisation in
// this order. A is destroyed. Column j of Z belongs to root j in wr and wi, and Z is not touched
// when wantVectors is 0. An error code is the base of the failing stage plus that stage's own
// code.
int CRegMathCore::SolveEigenproblem(int wantVectors, int n, double** A, double** Z, double* wr, double* wi,
                                    int* work) const
{
    if (n < 2)
        return kEigenTooSmall;
    // Up to 16 rows the scale factors live on the stack, so the 3 × 3 fits allocate nothing here.
    double local[16];
    std::vector<double> heap;
    double* scale = local;
    if (n > 16) {
        try {
            heap.resize(static_cast<size_t>(n));
        } catch (const std::bad_alloc&) {
            return kEigenNoMemory;
        }
        scale = heap.data();
    }
    int low = 0, high = 0;
    int code = BalanceMatrix(n, A, scale, low, high, 2);
    if (code != 0)
        return kEigenBalanceBase + code;
    code = ReduceToHessenberg(n, low, high, A, work);
    if (code != 0)
        return kEigenReduceBase + code;
    if (wantVectors) {
        code = AccumulateHessenbergTransforms(n, low, high, A, work, Z);
        if (code != 0)
            return kEigenAccumulateBase + code;
    }
    // work held the pivots up to this call and is now overwritten with the iteration counts, which
    // is why the accumulation has to come before.
    code = HessenbergQR(wantVectors, n, low, high, A, wr, wi, Z, work);
    if (code != 0)
        return kEigenQRBase + code;
    if (wantVectors) {
        code = BackTransformEigenvectors(n, low, high, scale, Z);
        if (code != 0)
            return kEigenBackTransformBase + code;
        code = NormalizeEigenvectors(n, Z, wi);
        if (code != 0)
            return kEigenNormalizeBase + code;
    }
    return kEigenOk;
}

// ---- fits by eigenvectors of the 3 × 3 scatter or inertia matrix -------------

namespace {

// Centroid and scatter matrix of the cloud; false for an empty cloud.
bool CloudScatter(const CRegMathCore& core, const CObjPointCloud& cloud, double centroid[3], Work3& S)
{
    const int n = cloud.GetNumPoints();
    std::vector<double> coords(static_cast<size_t>(n) * 3);
    std::vector<double*> rows(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        float x, y, z;
        cloud.GetPoint(i)->GetCoords(x, y, z);
        double* r = &coords[static_cast<size_t>(i) * 3];
        r[0] = x;
        r[1] = y;
        r[2] = z;
        rows[static_cast<size_t>(i)] = r;
    }
    // The centroid is written even for an empty cloud, where it is the origin; the callers discard
    // it because of the false result.
    core.ComputeCentroid(n, rows.data(), centroid);
    if (n <= 0)
        return false;
    // Input and output rows are the same, so the coordinates are centred in place.
    core.CenterPoints(n, rows.data(), centroid, rows.data());
    double trace = 0.0;
    core.ComputeScatterMatrix(n, trace, rows.data(), S.rows);
    return true;
}

// Unit eigenvector of the smallest real eigenvalue of M (destroyed), sign
// rule of NormalizeEigenvectors; false when the solver fails.
bool SmallestEigenvector(const CRegMathCore& core, Work3& M, double out[3])
{
    Work3 Z;
    double wr[3], wi[3];
    int work[3];
    if (core.SolveEigenproblem(1, 3, M.rows, Z.rows, wr, wi, work) != 0)
        return false;
    // Ties keep the lower index because the comparisons are strict. For wr = {3, 1, 2} k becomes 1
    // and stays there. The imaginary parts are not looked at, as the matrices passed in are
    // symmetric.
    int k = wr[0] > wr[1] ? 1 : 0;
    if (wr[k] > wr[2])
        k = 2;
    double v[3] = {Z.a[0][k], Z.a[1][k], Z.a[2][k]};
    // The solver returns the largest component as 1, so the length still has to be brought to 1.
    core.Normalize(v);
    for (int i = 0; i < 3; ++i)
        out[i] = v[i];
    return true;
}

}   // namespace

// Sums into a local array, so centre may share storage with a point. With n <= 0 the result is the
// origin rather than a division by zero.
void CRegMathCore::ComputeCentroid(int n, double* const* points, double centre[3]) const
{
    double c[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k)
            c[k] += points[i][k];
    for (int k = 0; k < 3; ++k)
        centre[k] = n > 0 ? c[k] / n : 0.0;
}

void CRegMathCore::CenterPoints(int n, double* const* points, const double centre[3], double** out) const
{
    // The copy allows centre to lie inside the rows being written.
    const double c[3] = {centre[0], centre[1], centre[2]};
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k)
            out[i][k] = points[i][k] - c[k];
}

// The direction of largest spread is taken as the smallest eigenvector of the inertia matrix.
// There is no return code: on an empty cloud or a solver failure both outputs keep the caller's
// values, so callers preset them and test afterwards.
void CRegMathCore::FitLineToPoints(const CObjPointCloud& cloud, double centroid[3], double direction[3]) const
{
    double c[3];
    Work3 S;
    if (!CloudScatter(*this, cloud, c, S))
        return;
    ScatterToInertia(S.rows);
    double d[3];
    if (!SmallestEigenvector(*this, S, d))
        return;
    for (int k = 0; k < 3; ++k) {
        centroid[k] = c[k];
        direction[k] = d[k];
    }
}

// Uses the scatter matrix itself, whose smallest eigenvector is the direction of least spread.
// Failure shows in the same way as in FitLineToPoints, by unchanged outputs.
void CRegMathCore::FitPlaneByEigenvectors(const CObjPointCloud& cloud, double centroid[3], double normal[3]) const
{
    double c[3];
    Work3 S;
    if (!CloudScatter(*this, cloud, c, S))
        return;
    double nrm[3];
    if (!SmallestEigenvector(*this, S, nrm))
        return;
    for (int k = 0; k < 3; ++k) {
        centroid[k] = c[k];
        normal[k] = nrm[k];
    }
}

// The same plane fit for a list of points, with a return code. The vector is taken by value, so
// clearing it below does not affect the caller's list.
int CRegMathCore::FitPlaneToPointSet(std::vector<CORVAPoint*> points, double centroid[3], double normal[3]) const
{
    const int n = static_cast<int>(points.size());
    std::vector<double> coords(static_cast<size_t>(n) * 3);
    std::vector<double*> rows(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        float x, y, z;
        points[static_cast<size_t>(i)]->GetCoords(x, y, z);
        double* r = &coords[static_cast<size_t>(i) * 3];
        r[0] = x;
        r[1] = y;
        r[2] = z;
        rows[static_cast<size_t>(i)] = r;
    }
    points.clear();
    if (n <= 0)
        return kFitBadInput;
    double c[3];
    ComputeCentroid(n, rows.data(), c);
    CenterPoints(n, rows.data(), c, rows.data());
    Work3 S;
    double trace = 0.0;
    ComputeScatterMatrix(n, trace, rows.data(), S.rows);
    double nrm[3];
    if (!SmallestEigenvector(*this, S, nrm))
        return kFitBadInput;
    for (int k = 0; k < 3; ++k) {
        centroid[k] = c[k];
        normal[k] = nrm[k];
    }
    return kFitOk;
}

// ---- GMRES -------------------------------------------------------------------

int CRegMathCore::SolveGMRES(int n, double* const* A, const double* b, double* x) const
{
    // Solves A x = b from the start x = 0, building one orthonormal basis vector per step for at
    // most n steps without restart. For A = [2] and b = [4]: beta = 4, h[0] = 2, the remainder is
    // 0, g[0] stays 4, y = 4 / 2 and x = 2.
    if (n < 1)
        return 1;
    for (int i = 0; i < n; ++i)
        x[i] = 0.0;
    double beta = 0.0;
    for (int i = 0; i < n; ++i)
        beta += b[i] * b[i];
    beta = std::sqrt(beta);
    // The tolerance is absolute. A right-hand side of norm 1e-6 or less is answered with x = 0 and
    // success.
    if (beta <= 1e-6)
        return 0;

    const size_t N = static_cast<size_t>(n);
    std::vector<double> V((N + 1) * N);    // basis vectors, one per row
    std::vector<double> Hc((N + 1) * N);   // Hessenberg columns, column k at k * (n + 1)
    std::vector<double> cs(N), sn(N), g(N + 1, 0.0), w(N);
    for (size_t i = 0; i < N; ++i)
        V[i] = b[i] / beta;
    g[0] = beta;
    int steps = 0;
    for (int k = 0; k < n; ++k) {
        const double* v = &V[static_cast<size_t>(k) * N];
        for (size_t i = 0; i < N; ++i) {
            double sum = 0.0;
            for (size_t j = 0; j < N; ++j)
                sum += A[i][j] * v[j];
            w[i] = sum;
        }
        double* h = &Hc[static_cast<size_t>(k) * (N + 1)];
        // Classical Gram-Schmidt: every coefficient from A·v before any
        // subtraction.
        for (int j = 0; j <= k; ++j) {
            const double* vj = &V[static_cast<size_t>(j) * N];
            double sum = 0.0;
            for (size_t i = 0; i < N; ++i)
                sum += w[i] * vj[i];
            h[j] = sum;
        }
        for (int j = 0; j <= k; ++j) {
            const double* vj = &V[static_cast<size_t>(j) * N];
            for (size_t i = 0; i < N; ++i)
                w[i] -= h[j] * vj[i];
        }
        double wn = 0.0;
        for (size_t i = 0; i < N; ++i)
            wn += w[i] * w[i];
        wn = std::sqrt(wn);
        h[k + 1] = wn;
        if (wn != 0.0) {
            double* vn = &V[static_cast<size_t>(k + 1) * N];
            for (size_t i = 0; i < N; ++i)
                vn[i] = w[i] / wn;
        }
        // Brings the new column up to date with the rotations of the earlier steps before its own
        // rotation is computed.
        for (int j = 0; j < k; ++j) {
            const double a = h[j], c = h[j + 1];
            h[j] = cs[static_cast<size_t>(j)] * a + sn[static_cast<size_t>(j)] * c;
            h[j + 1] = -sn[static_cast<size_t>(j)] * a + cs[static_cast<size_t>(j)] * c;
        }
        const double rho = std::sqrt(h[k] * h[k] + h[k + 1] * h[k + 1]);
        // A zero column would give a zero on the diagonal. Leaving before steps is raised keeps it
        // out of the triangular solve.
        if (rho == 0.0)
            break;
        cs[static_cast<size_t>(k)] = h[k] / rho;
        sn[static_cast<size_t>(k)] = h[k + 1] / rho;
        h[k] = rho;
        h[k + 1] = 0.0;
        // The magnitude of g[k + 1] is the residual norm after this step, so the stop test needs
        // no product with A. The line must precede the next one, which changes g[k].
        g[static_cast<size_t>(k) + 1] = -sn[static_cast<size_t>(k)] * g[static_cast<size_t>(k)];
        g[static_cast<size_t>(k)] *= cs[static_cast<size_t>(k)];
        steps = k + 1;
        // wn == 0 means that the basis cannot be extended, and the next step would read a basis
        // vector that was not set.
        if (std::fabs(g[static_cast<size_t>(k) + 1]) <= 1e-6 || wn == 0.0)
            break;
    }
    // y from the triangular system, x = V y.
    std::vector<double> yv(static_cast<size_t>(steps));
    for (int i = steps - 1; i >= 0; --i) {
        double sum = g[static_cast<size_t>(i)];
        for (int j = i + 1; j < steps; ++j)
            sum -= Hc[static_cast<size_t>(j) * (N + 1) + static_cast<size_t>(i)] * yv[static_cast<size_t>(j)];
        yv[static_cast<size_t>(i)] = sum / Hc[static_cast<size_t>(i) * (N + 1) + static_cast<size_t>(i)];
    }
    for (int j = 0; j < steps; ++j) {
        const double* vj = &V[static_cast<size_t>(j) * N];
        for (size_t i = 0; i < N; ++i)
            x[i] += yv[static_cast<size_t>(j)] * vj[i];
    }
    // A non-finite component turns the whole result into zeros with code 1, so callers do not add
    // NaN to their parameters.
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(x[i])) {
            for (int k = 0; k < n; ++k)
                x[k] = 0.0;
            return 1;
        }
    return 0;
}
