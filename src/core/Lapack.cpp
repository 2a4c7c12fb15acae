#include "core/Lapack.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"

namespace orvena::lapack {

const int kErrorHandlerLinked = 1;

namespace {
std::atomic<int> g_illegalArguments{0};
}

int IllegalArgumentCount() { return g_illegalArguments.load(std::memory_order_relaxed); }

namespace {

// The routines of the driver's path for a 3 x 3 matrix in one precision, and
// the range of the largest entry for which the driver neither scales the
// matrix nor needs its workspace queries.
template <class T>
struct SquareSvdRoutines;

template <>
struct SquareSvdRoutines<float> {
    static constexpr float kSmallest = 1e-10f, kLargest = 1e10f;
    // Reference sgesvd does not come back from a matrix holding an infinity
    // or a NaN: such a matrix has no decomposition to give.
    static constexpr bool kNonFiniteFailsAtOnce = true;
    static void Gesvd(const int* n, float* a, float* s, float* u, float* vt, const int* ldvt, float* work,
                      const int* lwork, int* info)
    {
        sgesvd_("A", "N", n, n, a, n, s, u, n, vt, ldvt, work, lwork, info, 1, 1);
    }
    static void Gebd2(const int* n, float* a, float* d, float* e, float* tauq, float* taup, float* work, int* info)
    {
        sgebd2_(n, n, a, n, d, e, tauq, taup, work, info);
    }
    static void Org2r(const int* n, float* a, const float* tau, float* work, int* info)
    {
        sorg2r_(n, n, n, a, n, tau, work, info);
    }
    static void Bdsqr(const int* n, const int* zero, float* d, float* e, float* vt, const int* ldvt, float* u, float* c,
                      const int* ldc, float* work, int* info)
    {
        sbdsqr_("U", n, zero, n, zero, d, e, vt, ldvt, u, n, c, ldc, work, info, 1);
    }
};

template <>
struct SquareSvdRoutines<double> {
    static constexpr double kSmallest = 1e-130, kLargest = 1e130;
    // dgesvd itself answers a matrix holding a value that is not finite.
    static constexpr bool kNonFiniteFailsAtOnce = false;
    static void Gesvd(const int* n, double* a, double* s, double* u, double* vt, const int* ldvt, double* work,
                      const int* lwork, int* info)
    {
        dgesvd_("A", "N", n, n, a, n, s, u, n, vt, ldvt, work, lwork, info, 1, 1);
    }
    static void Gebd2(const int* n, double* a, double* d, double* e, double* tauq, double* taup, double* work,
                      int* info)
    {
        dgebd2_(n, n, a, n, d, e, tauq, taup, work, info);
    }
    static void Org2r(const int* n, double* a, const double* tau, double* work, int* info)
    {
        dorg2r_(n, n, n, a, n, tau, work, info);
    }
    static void Bdsqr(const int* n, const int* zero, double* d, double* e, double* vt, const int* ldvt, double* u,
                      double* c, const int* ldc, double* work, int* info)
    {
        dbdsqr_("U", n, zero, n, zero, d, e, vt, ldvt, u, n, c, ldc, work, info, 1);
    }
};

// Bidiagonal3 and BidiagonalQr3 below follow, step for step, the reference
// LAPACK 3.11 routines dgebd2, dorg2r and dbdsqr (with the BLAS and LAPACK
// helpers they call), whose licence asks that this notice stay with them:
//
// Copyright (c) 1992-2022 The University of Tennessee and The University of
//                         Tennessee Research Foundation. All rights reserved.
// Copyright (c) 2000-2022 The University of California Berkeley. All rights
//                         reserved.
// Copyright (c) 2006-2022 The University of Colorado Denver. All rights
//                         reserved.
//
// Redistribution and use in source and binary forms, with or without
// modification, are permitted provided that the following conditions are met:
// - Redistributions of source code must retain the above copyright notice,
//   this list of conditions and the following disclaimer.
// - Redistributions in binary form must reproduce the above copyright notice,
//   this list of conditions and the following disclaimer listed in this
//   license in the documentation and/or other materials provided with the
//   distribution.
// - Neither the name of the copyright holders nor the names of its
//   contributors may be used to endorse or promote products derived from this
//   software without specific prior written permission.
//
// THIS SOFTWARE IS PROVIDED BY THE COPYRIGHT HOLDERS AND CONTRIBUTORS "AS IS"
// AND ANY EXPRESS OR IMPLIED WARRANTIES, INCLUDING, BUT NOT LIMITED TO, THE
// IMPLIED WARRANTIES OF MERCHANTABILITY AND FITNESS FOR A PARTICULAR PURPOSE
// ARE DISCLAIMED. IN NO EVENT SHALL THE COPYRIGHT OWNER OR CONTRIBUTORS BE
// LIABLE FOR ANY DIRECT, INDIRECT, INCIDENTAL, SPECIAL, EXEMPLARY, OR
// CONSEQUENTIAL DAMAGES (INCLUDING, BUT NOT LIMITED TO, PROCUREMENT OF
// SUBSTITUTE GOODS OR SERVICES; LOSS OF USE, DATA, OR PROFITS; OR BUSINESS
// INTERRUPTION) HOWEVER CAUSED AND ON ANY THEORY OF LIABILITY, WHETHER IN
// CONTRACT, STRICT LIABILITY, OR TORT (INCLUDING NEGLIGENCE OR OTHERWISE)
// ARISING IN ANY WAY OUT OF THE USE OF THIS SOFTWARE, EVEN IF ADVISED OF THE
// POSSIBILITY OF SUCH DAMAGE.

// The reduction of a 3 x 3 double matrix to upper bidiagonal form and the
// generation of its left orthogonal factor, operation for operation as
// dgebd2 and dorg2r with reference BLAS (dnrm2, dlapy2, dlarfg, dlarf with
// its trailing-zero trims, dgemv, dger, dscal) on their common path: every
// norm taken over entries that are zero or within dnrm2's unscaled range
// [2^-511, 2^486], so that no rescaling is needed. Returns false, with A,
// U and the outputs in an unspecified state, when an entry falls outside
// that range; the caller then starts again from its copy through LAPACK.
class Bidiagonal3 {
public:
    static bool Reduce(double* A, double* d, double* e, double* tauq, double* taup)
    {
        for (int i = 0; i < 3; ++i) {
            // H(i) annihilates A(i+1:3, i).
            double* aii = &A[4 * i];
            if (!Reflector(3 - i, *aii, aii + 1, 1, tauq[i]))
                return false;
            d[i] = *aii;
            *aii = 1.0;
            if (i < 2)
                ApplyLeft(3 - i, 2 - i, aii, tauq[i], aii + 3);
            *aii = d[i];
            if (i < 2) {
                // G(i) annihilates A(i, i+2:3).
                double* right = &A[4 * i + 3];
                if (!Reflector(2 - i, *right, right + 3, 3, taup[i]))
                    return false;
                e[i] = *right;
                *right = 1.0;
                ApplyRight(2 - i, 2 - i, right, 3, taup[i], aii + 4);
                *right = e[i];
            } else {
                taup[i] = 0.0;
            }
        }
        return true;
    }

    // Q from the reflectors below the diagonal of U and tau (dorg2r).
    static void Generate(double* U, const double* tau)
    {
        for (int i = 2; i >= 0; --i) {
            double* uii = &U[4 * i];
            if (i < 2) {
                *uii = 1.0;
                ApplyLeft(3 - i, 2 - i, uii, tau[i], uii + 3);
            }
            const double scale = -tau[i];
            for (int k = 1; k < 3 - i; ++k)
                uii[k] = scale * uii[k];
            *uii = 1.0 - tau[i];
            for (int l = 0; l < i; ++l)
                U[3 * i + l] = 0.0;
        }
    }

private:
    static constexpr double kSmallNorm = 0x1p-511, kBigNorm = 0x1p486;
    // dlamch('S') / dlamch('E').
    static constexpr double kSafeMinimum = 0x1p-1022 / 0x1p-53;

    // dlarfg on alpha and the n - 1 entries of x at stride inc.
    static bool Reflector(int n, double& alpha, double* x, int inc, double& tau)
    {
        if (n <= 1) {
            tau = 0.0;
            return true;
        }
        double sum = 0.0;
        for (int k = 0; k < n - 1; ++k) {
            const double ax = std::fabs(x[k * inc]);
            if (ax == 0.0)
                continue;
            if (!(ax >= kSmallNorm && ax <= kBigNorm))
                return false;
            sum = sum + ax * ax;
        }
        const double xnorm = std::sqrt(sum);
        if (xnorm == 0.0) {
            tau = 0.0;
            return true;
        }
        const double beta = -std::copysign(Hypot(alpha, xnorm), alpha);
        if (!(std::fabs(beta) >= kSafeMinimum))
            return false;
        tau = (beta - alpha) / beta;
        const double scale = 1.0 / (alpha - beta);
        for (int k = 0; k < n - 1; ++k)
            x[k * inc] = scale * x[k * inc];
        alpha = beta;
        return true;
    }

    // dlapy2 for finite arguments.
    static double Hypot(double x, double y)
    {
        const double xabs = std::fabs(x), yabs = std::fabs(y);
        const double w = std::max(xabs, yabs), z = std::min(xabs, yabs);
        if (z == 0.0)
            return w;
        const double q = z / w;
        return w * std::sqrt(1.0 + q * q);
    }

    // dlarf('Left') of H = I - tau v v^T (v contiguous, m entries) on the
    // m x n block C (leading dimension 3).
    static void ApplyLeft(int m, int n, const double* v, double tau, double* C)
    {
        if (tau == 0.0)
            return;
        int lastv = m;
        while (lastv > 0 && v[lastv - 1] == 0.0)
            --lastv;
        int lastc = LastNonzeroColumn(lastv, n, C);
        if (lastv == 0 || lastc == 0)
            return;
        double w[3];
        for (int j = 0; j < lastc; ++j) {
            double temp = 0.0;
            for (int r = 0; r < lastv; ++r)
                temp = temp + C[3 * j + r] * v[r];
            w[j] = 0.0 + temp;
        }
        const double alpha = -tau;
        for (int j = 0; j < lastc; ++j)
            if (w[j] != 0.0) {
                const double temp = alpha * w[j];
                for (int r = 0; r < lastv; ++r)
                    C[3 * j + r] = C[3 * j + r] + v[r] * temp;
            }
    }

    // dlarf('Right') of H = I - tau v v^T (n entries of v at stride inc) on
    // the m x n block C (leading dimension 3).
    static void ApplyRight(int m, int n, const double* v, int inc, double tau, double* C)
    {
        if (tau == 0.0)
            return;
        int lastv = n;
        while (lastv > 0 && v[(lastv - 1) * inc] == 0.0)
            --lastv;
        const int lastc = LastNonzeroRow(m, lastv, C);
        if (lastv == 0 || lastc == 0)
            return;
        double w[3] = {0.0, 0.0, 0.0};
        for (int j = 0; j < lastv; ++j) {
            const double vj = v[j * inc];
            if (vj != 0.0)
                for (int r = 0; r < lastc; ++r)
                    w[r] = w[r] + vj * C[3 * j + r];
        }
        const double alpha = -tau;
        for (int j = 0; j < lastv; ++j) {
            const double vj = v[j * inc];
            if (vj != 0.0) {
                const double temp = alpha * vj;
                for (int r = 0; r < lastc; ++r)
                    C[3 * j + r] = C[3 * j + r] + w[r] * temp;
            }
        }
    }

    static int LastNonzeroColumn(int m, int n, const double* C)
    {
        for (int j = n; j > 0; --j)
            for (int r = 0; r < m; ++r)
                if (C[3 * (j - 1) + r] != 0.0)
                    return j;
        return 0;
    }

    static int LastNonzeroRow(int m, int n, const double* C)
    {
        for (int r = m; r > 0; --r)
            for (int j = 0; j < n; ++j)
                if (C[3 * j + r - 1] != 0.0)
                    return r;
        return 0;
    }
};

// The left vectors of the bidiagonal QR iteration applied to the columns
// of a 3 x 3 U (dbdsqr's nru = 3, ncvt = ncc = 0): dlasr('R', 'V', ...) in
// the sweeps, drot on the columns of a 2 x 2 block, dswap in the sort.
class LeftVectors3 {
public:
    explicit LeftVectors3(double* Uc) : Uc_(Uc) {}

    // A 2 x 2 block's rotations on vectors m - 1 and m (one-based).
    void Block(int m, double /*cosr*/, double /*sinr*/, double cosl, double sinl)
    {
        double* left = &Uc_[(m - 2) * 3];
        double* right = left + 3;
        for (int i = 0; i < 3; ++i) {
            const double x = left[i], y = right[i];
            left[i] = cosl * x + sinl * y;
            right[i] = cosl * y - sinl * x;
        }
    }
    // A sweep's rotations on the `count` vectors from `first` (one-based),
    // `work` one-based as dbdsqr lays it out: forward the left rotations
    // from work(2n - 1), backward from work(1).
    void Sweep(bool forward, int first, int count, const double* work)
    {
        constexpr int n = 3, nm12 = 4, nm13 = 6;
        if (forward)
            for (int j = 1; j <= count - 1; ++j)
                RotatePair(first + j - 1, work[nm12 + j], work[nm13 + j]);
        else
            for (int j = count - 1; j >= 1; --j)
                RotatePair(first + j - 1, work[j], work[n - 1 + j]);
    }
    void Negate(int /*i*/) {}
    void Swap(int a, int b)
    {
        for (int k = 0; k < 3; ++k)
            std::swap(Uc_[(a - 1) * 3 + k], Uc_[(b - 1) * 3 + k]);
    }

private:
    // dlasr('R', 'V', ...)'s step on columns j and j + 1 (one-based).
    void RotatePair(int j, double ct, double st)
    {
        if (ct == 1.0 && st == 0.0)
            return;
        double* left = &Uc_[(j - 1) * 3];
        double* right = left + 3;
        for (int i = 0; i < 3; ++i) {
            const double temp = right[i];
            right[i] = ct * temp - st * left[i];
            left[i] = st * temp + ct * left[i];
        }
    }

    double* Uc_;
};

// The right vectors applied to the rows of a 3 x 3 VT (leading dimension
// ldvt) and the left ones to a column c of 3 (dbdsqr's ncvt = 3, nru = 0,
// ncc = 1): dlasr('L', 'V', ...) in the sweeps, drot on the rows of a
// 2 x 2 block, dscal by -1 for a negative value, dswap in the sort.
class RightVectorsAndColumn3 {
public:
    RightVectorsAndColumn3(double* VT, int ldvt, double* c) : VT_(VT), ldvt_(ldvt), c_(c) {}

    void Block(int m, double cosr, double sinr, double cosl, double sinl)
    {
        for (int j = 0; j < 3; ++j) {
            double& x = At(m - 1, j);
            double& y = At(m, j);
            const double temp = cosr * x + sinr * y;
            y = cosr * y - sinr * x;
            x = temp;
        }
        const double temp = cosl * c_[m - 2] + sinl * c_[m - 1];
        c_[m - 1] = cosl * c_[m - 1] - sinl * c_[m - 2];
        c_[m - 2] = temp;
    }
    // Forward: the right rotations from work(1), the left ones from
    // work(2n - 1); backward the other way round.
    void Sweep(bool forward, int first, int count, const double* work)
    {
        constexpr int n = 3, nm12 = 4, nm13 = 6;
        const double* rightC = forward ? &work[1] : &work[nm12 + 1];
        const double* rightS = forward ? &work[n] : &work[nm13 + 1];
        const double* leftC = forward ? &work[nm12 + 1] : &work[1];
        const double* leftS = forward ? &work[nm13 + 1] : &work[n];
        if (forward) {
            for (int j = 1; j <= count - 1; ++j)
                RotateRows(first + j - 1, rightC[j - 1], rightS[j - 1]);
            for (int j = 1; j <= count - 1; ++j)
                RotateColumn(first + j - 1, leftC[j - 1], leftS[j - 1]);
        } else {
            for (int j = count - 1; j >= 1; --j)
                RotateRows(first + j - 1, rightC[j - 1], rightS[j - 1]);
            for (int j = count - 1; j >= 1; --j)
                RotateColumn(first + j - 1, leftC[j - 1], leftS[j - 1]);
        }
    }
    void Negate(int i)
    {
        for (int j = 0; j < 3; ++j)
            At(i, j) = -1.0 * At(i, j);
    }
    void Swap(int a, int b)
    {
        for (int j = 0; j < 3; ++j)
            std::swap(At(a, j), At(b, j));
        std::swap(c_[a - 1], c_[b - 1]);
    }

private:
    double& At(int i, int j) { return VT_[(i - 1) + static_cast<ptrdiff_t>(j) * ldvt_]; }

    // dlasr('L', 'V', ...)'s step on rows j and j + 1 (one-based).
    void RotateRows(int j, double ct, double st)
    {
        if (ct == 1.0 && st == 0.0)
            return;
        for (int k = 0; k < 3; ++k) {
            double& upper = At(j, k);
            double& lower = At(j + 1, k);
            const double temp = lower;
            lower = ct * temp - st * upper;
            upper = st * temp + ct * upper;
        }
    }
    void RotateColumn(int j, double ct, double st)
    {
        if (ct == 1.0 && st == 0.0)
            return;
        const double temp = c_[j];
        c_[j] = ct * temp - st * c_[j - 1];
        c_[j - 1] = st * temp + ct * c_[j - 1];
    }

    double* VT_;
    int ldvt_;
    double* c_;
};

// The singular values of a 3 x 3 upper bidiagonal double matrix (d, e) and
// its vectors applied as `Vectors` takes them, operation for operation as
// dbdsqr('U', 3, ...) with its rotations (dlartg, dlas2, dlasv2, dlasr,
// drot, dscal, dswap): the implicit zero-shift and shifted QR sweeps, their
// direction, convergence tests, iteration limit, signs and the final sort.
// Entries must be finite. Returns dbdsqr's info.
class BidiagonalQr3 {
public:
    template <class Vectors>
    static int Run(double* dOut, double* eOut, Vectors vectors)
    {
        constexpr int n = 3, nm1 = 2, nm12 = 4, nm13 = 6, maxitr = 6;
        // One-based, as the routine counts.
        double d[4] = {0.0, dOut[0], dOut[1], dOut[2]};
        double e[3] = {0.0, eOut[0], eOut[1]};
        double work[9] = {};
        const double tol = Tolerance();
        double smax = 0.0;
        for (int i = 1; i <= n; ++i)
            smax = std::max(smax, std::fabs(d[i]));
        for (int i = 1; i <= n - 1; ++i)
            smax = std::max(smax, std::fabs(e[i]));
        double smin = 0.0;
        double sminoa = std::fabs(d[1]);
        if (sminoa != 0.0) {
            double mu = sminoa;
            for (int i = 2; i <= n; ++i) {
                mu = std::fabs(d[i]) * (mu / (mu + std::fabs(e[i - 1])));
                sminoa = std::min(sminoa, mu);
                if (sminoa == 0.0)
                    break;
            }
        }
        sminoa = sminoa / std::sqrt(static_cast<double>(n));
        const double thresh = std::max(tol * sminoa, maxitr * (n * (n * kUnderflow)));
        const int maxitdivn = maxitr * n;
        int iterdivn = 0, iter = -1, oldll = -1, oldm = -1, m = n, idir = 0;
        for (;;) {
            if (m <= 1)
                break;
            if (iter >= n) {
                iter -= n;
                ++iterdivn;
                if (iterdivn >= maxitdivn) {
                    int info = 0;
                    for (int i = 1; i <= n - 1; ++i)
                        info += e[i] != 0.0;
                    for (int i = 0; i < 3; ++i)
                        dOut[i] = d[i + 1];
                    eOut[0] = e[1];
                    eOut[1] = e[2];
                    return info;
                }
            }
            // The diagonal block to work on.
            smax = std::fabs(d[m]);
            int ll = 0;
            bool split = false;
            for (int lll = 1; lll <= m - 1; ++lll) {
                ll = m - lll;
                const double abss = std::fabs(d[ll]), abse = std::fabs(e[ll]);
                if (abse <= thresh) {
                    split = true;
                    break;
                }
                smax = std::max(std::max(smax, abss), abse);
            }
            if (split) {
                e[ll] = 0.0;
                if (ll == m - 1) {
                    --m;
                    continue;
                }
            } else {
                ll = 0;
            }
            ++ll;
            if (ll == m - 1) {
                // A 2 x 2 block.
                double sigmn, sigmx, sinr, cosr, sinl, cosl;
                TwoByTwo(d[m - 1], e[m - 1], d[m], sigmn, sigmx, sinr, cosr, sinl, cosl);
                d[m - 1] = sigmx;
                e[m - 1] = 0.0;
                d[m] = sigmn;
                vectors.Block(m, cosr, sinr, cosl, sinl);
                m -= 2;
                continue;
            }
            if (ll > oldm || m < oldll)
                idir = std::fabs(d[ll]) >= std::fabs(d[m]) ? 1 : 2;
            bool converged = false;
            if (idir == 1) {
                if (std::fabs(e[m - 1]) <= std::fabs(tol) * std::fabs(d[m])) {
                    e[m - 1] = 0.0;
                    continue;
                }
                double mu = std::fabs(d[ll]);
                smin = mu;
                for (int lll = ll; lll <= m - 1; ++lll) {
                    if (std::fabs(e[lll]) <= tol * mu) {
                        e[lll] = 0.0;
                        converged = true;
                        break;
                    }
                    mu = std::fabs(d[lll + 1]) * (mu / (mu + std::fabs(e[lll])));
                    smin = std::min(smin, mu);
                }
            } else {
                if (std::fabs(e[ll]) <= std::fabs(tol) * std::fabs(d[ll])) {
                    e[ll] = 0.0;
                    continue;
                }
                double mu = std::fabs(d[m]);
                smin = mu;
                for (int lll = m - 1; lll >= ll; --lll) {
                    if (std::fabs(e[lll]) <= tol * mu) {
                        e[lll] = 0.0;
                        converged = true;
                        break;
                    }
                    mu = std::fabs(d[lll]) * (mu / (mu + std::fabs(e[lll])));
                    smin = std::min(smin, mu);
                }
            }
            if (converged)
                continue;
            oldll = ll;
            oldm = m;
            // The shift, zero where it would cost relative accuracy.
            double shift = 0.0, r = 0.0;
            if (!(n * tol * (smin / smax) <= std::max(kEpsilon, 0.01 * tol))) {
                double sll;
                if (idir == 1) {
                    sll = std::fabs(d[ll]);
                    TwoByTwoValues(d[m - 1], e[m - 1], d[m], shift, r);
                } else {
                    sll = std::fabs(d[m]);
                    TwoByTwoValues(d[ll], e[ll], d[ll + 1], shift, r);
                }
                if (sll > 0.0) {
                    const double q = shift / sll;
                    if (q * q < kEpsilon)
                        shift = 0.0;
                }
            }
            iter = iter + m - ll;
            if (shift == 0.0) {
                double cs = 1.0, oldcs = 1.0, sn = 0.0, oldsn = 0.0;
                if (idir == 1) {
                    for (int i = ll; i <= m - 1; ++i) {
                        Rotation(d[i] * cs, e[i], cs, sn, r);
                        if (i > ll)
                            e[i - 1] = oldsn * r;
                        Rotation(oldcs * r, d[i + 1] * sn, oldcs, oldsn, d[i]);
                        work[i - ll + 1] = cs;
                        work[i - ll + 1 + nm1] = sn;
                        work[i - ll + 1 + nm12] = oldcs;
                        work[i - ll + 1 + nm13] = oldsn;
                    }
                    const double h = d[m] * cs;
                    d[m] = h * oldcs;
                    e[m - 1] = h * oldsn;
                    vectors.Sweep(true, ll, m - ll + 1, work);
                    if (std::fabs(e[m - 1]) <= thresh)
                        e[m - 1] = 0.0;
                } else {
                    for (int i = m; i >= ll + 1; --i) {
                        Rotation(d[i] * cs, e[i - 1], cs, sn, r);
                        if (i < m)
                            e[i] = oldsn * r;
                        Rotation(oldcs * r, d[i - 1] * sn, oldcs, oldsn, d[i]);
                        work[i - ll] = cs;
                        work[i - ll + nm1] = -sn;
                        work[i - ll + nm12] = oldcs;
                        work[i - ll + nm13] = -oldsn;
                    }
                    const double h = d[ll] * cs;
                    d[ll] = h * oldcs;
                    e[ll] = h * oldsn;
                    vectors.Sweep(false, ll, m - ll + 1, work);
                    if (std::fabs(e[ll]) <= thresh)
                        e[ll] = 0.0;
                }
            } else {
                double cosr, sinr, cosl, sinl;
                if (idir == 1) {
                    double f = (std::fabs(d[ll]) - shift) * (std::copysign(1.0, d[ll]) + shift / d[ll]);
                    double g = e[ll];
                    for (int i = ll; i <= m - 1; ++i) {
                        Rotation(f, g, cosr, sinr, r);
                        if (i > ll)
                            e[i - 1] = r;
                        f = cosr * d[i] + sinr * e[i];
                        e[i] = cosr * e[i] - sinr * d[i];
                        g = sinr * d[i + 1];
                        d[i + 1] = cosr * d[i + 1];
                        Rotation(f, g, cosl, sinl, r);
                        d[i] = r;
                        f = cosl * e[i] + sinl * d[i + 1];
                        d[i + 1] = cosl * d[i + 1] - sinl * e[i];
                        if (i < m - 1) {
                            g = sinl * e[i + 1];
                            e[i + 1] = cosl * e[i + 1];
                        }
                        work[i - ll + 1] = cosr;
                        work[i - ll + 1 + nm1] = sinr;
                        work[i - ll + 1 + nm12] = cosl;
                        work[i - ll + 1 + nm13] = sinl;
                    }
                    e[m - 1] = f;
                    vectors.Sweep(true, ll, m - ll + 1, work);
                    if (std::fabs(e[m - 1]) <= thresh)
                        e[m - 1] = 0.0;
                } else {
                    double f = (std::fabs(d[m]) - shift) * (std::copysign(1.0, d[m]) + shift / d[m]);
                    double g = e[m - 1];
                    for (int i = m; i >= ll + 1; --i) {
                        Rotation(f, g, cosr, sinr, r);
                        if (i < m)
                            e[i] = r;
                        f = cosr * d[i] + sinr * e[i - 1];
                        e[i - 1] = cosr * e[i - 1] - sinr * d[i];
                        g = sinr * d[i - 1];
                        d[i - 1] = cosr * d[i - 1];
                        Rotation(f, g, cosl, sinl, r);
                        d[i] = r;
                        f = cosl * e[i - 1] + sinl * d[i - 1];
                        d[i - 1] = cosl * d[i - 1] - sinl * e[i - 1];
                        if (i > ll + 1) {
                            g = sinl * e[i - 2];
                            e[i - 2] = cosl * e[i - 2];
                        }
                        work[i - ll] = cosr;
                        work[i - ll + nm1] = -sinr;
                        work[i - ll + nm12] = cosl;
                        work[i - ll + nm13] = -sinl;
                    }
                    e[ll] = f;
                    if (std::fabs(e[ll]) <= thresh)
                        e[ll] = 0.0;
                    vectors.Sweep(false, ll, m - ll + 1, work);
                }
            }
        }
        // Positive values (a zero keeps its sign), sorted into decreasing
        // order with their columns.
        for (int i = 1; i <= n; ++i)
            if (d[i] < 0.0) {
                d[i] = -d[i];
                vectors.Negate(i);
            }
        for (int i = 1; i <= n - 1; ++i) {
            int isub = 1;
            double least = d[1];
            for (int j = 2; j <= n + 1 - i; ++j)
                if (d[j] <= least) {
                    isub = j;
                    least = d[j];
                }
            if (isub != n + 1 - i) {
                d[isub] = d[n + 1 - i];
                d[n + 1 - i] = least;
                vectors.Swap(isub, n + 1 - i);
            }
        }
        for (int i = 0; i < 3; ++i)
            dOut[i] = d[i + 1];
        eOut[0] = e[1];
        eOut[1] = e[2];
        return 0;
    }

private:
    // dlamch('E') and dlamch('S').
    static constexpr double kEpsilon = 0x1p-53, kUnderflow = 0x1p-1022;
    static constexpr double kSafeMax = 0x1p1022;

    static double Tolerance()
    {
        static const double tolmul = std::max(10.0, std::min(100.0, std::pow(kEpsilon, -0.125)));
        return tolmul * kEpsilon;
    }

    // dlartg.
    static void Rotation(double f, double g, double& c, double& s, double& r)
    {
        static const double rtmin = std::sqrt(kUnderflow), rtmax = std::sqrt(kSafeMax / 2);
        const double f1 = std::fabs(f), g1 = std::fabs(g);
        if (g == 0.0) {
            c = 1.0;
            s = 0.0;
            r = f;
        } else if (f == 0.0) {
            c = 0.0;
            s = std::copysign(1.0, g);
            r = g1;
        } else if (f1 > rtmin && f1 < rtmax && g1 > rtmin && g1 < rtmax) {
            const double dd = std::sqrt(f * f + g * g);
            c = f1 / dd;
            r = std::copysign(dd, f);
            s = g / r;
        } else {
            const double uu = std::min(kSafeMax, std::max(std::max(kUnderflow, f1), g1));
            const double fs = f / uu, gs = g / uu;
            const double dd = std::sqrt(fs * fs + gs * gs);
            c = std::fabs(fs) / dd;
            r = std::copysign(dd, f);
            s = gs / r;
            r = r * uu;
        }
    }

    // dlas2: the singular values of [f g; 0 h].
    static void TwoByTwoValues(double f, double g, double h, double& ssmin, double& ssmax)
    {
        const double fa = std::fabs(f), ga = std::fabs(g), ha = std::fabs(h);
        const double fhmn = std::min(fa, ha), fhmx = std::max(fa, ha);
        if (fhmn == 0.0) {
            ssmin = 0.0;
            if (fhmx == 0.0) {
                ssmax = ga;
            } else {
                const double q = std::min(fhmx, ga) / std::max(fhmx, ga);
                ssmax = std::max(fhmx, ga) * std::sqrt(1.0 + q * q);
            }
        } else if (ga < fhmx) {
            const double as = 1.0 + fhmn / fhmx, at = (fhmx - fhmn) / fhmx, q = ga / fhmx, au = q * q;
            const double c = 2.0 / (std::sqrt(as * as + au) + std::sqrt(at * at + au));
            ssmin = fhmn * c;
            ssmax = fhmx / c;
        } else {
            const double au = fhmx / ga;
            if (au == 0.0) {
                ssmin = (fhmn * fhmx) / ga;
                ssmax = ga;
            } else {
                const double as = 1.0 + fhmn / fhmx, at = (fhmx - fhmn) / fhmx;
                const double p = as * au, q = at * au;
                const double c = 1.0 / (std::sqrt(1.0 + p * p) + std::sqrt(1.0 + q * q));
                ssmin = (fhmn * c) * au;
                ssmin = ssmin + ssmin;
                ssmax = ga / (c + c);
            }
        }
    }

    // dlasv2: the singular value decomposition of [f g; 0 h].
    static void TwoByTwo(double f, double g, double h, double& ssmin, double& ssmax, double& snr, double& csr,
                         double& snl, double& csl)
    {
        double ft = f, fa = std::fabs(ft), ht = h, ha = std::fabs(h);
        int pmax = 1;
        const bool swap = ha > fa;
        if (swap) {
            pmax = 3;
            std::swap(ft, ht);
            std::swap(fa, ha);
        }
        const double gt = g, ga = std::fabs(gt);
        double clt, crt, slt, srt;
        if (ga == 0.0) {
            ssmin = ha;
            ssmax = fa;
            clt = 1.0;
            crt = 1.0;
            slt = 0.0;
            srt = 0.0;
        } else {
            bool gasmal = true;
            if (ga > fa) {
                pmax = 2;
                if (fa / ga < kEpsilon) {
                    gasmal = false;
                    ssmax = ga;
                    ssmin = ha > 1.0 ? fa / (ga / ha) : (fa / ga) * ha;
                    clt = 1.0;
                    slt = ht / gt;
                    srt = 1.0;
                    crt = ft / gt;
                }
            }
            if (gasmal) {
                const double dd = fa - ha;
                double l = dd == fa ? 1.0 : dd / fa;
                const double mq = gt / ft;
                double t = 2.0 - l;
                const double mm = mq * mq, tt = t * t;
                const double s = std::sqrt(tt + mm);
                const double r = l == 0.0 ? std::fabs(mq) : std::sqrt(l * l + mm);
                const double a = 0.5 * (s + r);
                ssmin = ha / a;
                ssmax = fa * a;
                if (mm == 0.0) {
                    if (l == 0.0)
                        t = std::copysign(2.0, ft) * std::copysign(1.0, gt);
                    else
                        t = gt / std::copysign(dd, ft) + mq / t;
                } else {
                    t = (mq / (s + t) + mq / (r + l)) * (1.0 + a);
                }
                l = std::sqrt(t * t + 4.0);
                crt = 2.0 / l;
                srt = t / l;
                clt = (crt + srt * mq) / a;
                slt = (ht / ft) * srt / a;
            }
        }
        if (swap) {
            csl = srt;
            snl = crt;
            csr = slt;
            snr = clt;
        } else {
            csl = clt;
            snl = slt;
            csr = crt;
            snr = srt;
        }
        double tsign = 1.0;
        if (pmax == 1)
            tsign = std::copysign(1.0, csr) * std::copysign(1.0, csl) * std::copysign(1.0, f);
        if (pmax == 2)
            tsign = std::copysign(1.0, snr) * std::copysign(1.0, csl) * std::copysign(1.0, g);
        if (pmax == 3)
            tsign = std::copysign(1.0, snr) * std::copysign(1.0, snl) * std::copysign(1.0, h);
        ssmax = std::copysign(ssmax, tsign);
        ssmin = std::copysign(ssmin, tsign * std::copysign(1.0, f) * std::copysign(1.0, h));
    }
};

template <class T>
int SquareSvd3Of(T* A, T* U, T* sigma)
{
    using Routines = SquareSvdRoutines<T>;
    const int three = 3, zero = 0, one = 1, lwork = 100;
    int info = 0;
    T largest = 0;
    bool finite = true;
    for (int i = 0; i < 9; ++i) {
        finite = finite && std::isfinite(A[i]);
        largest = std::max(largest, std::fabs(A[i]));
    }
    if (!finite && Routines::kNonFiniteFailsAtOnce) {
        std::fill(U, U + 9, std::numeric_limits<T>::quiet_NaN());
        std::fill(sigma, sigma + 3, std::numeric_limits<T>::quiet_NaN());
        return 1;
    }
    // The right vectors are not asked for: vt is never referenced.
    T work[100], vt[1];
    if (!finite || !(largest >= Routines::kSmallest && largest <= Routines::kLargest)) {
        Routines::Gesvd(&three, A, sigma, U, vt, &one, work, &lwork, &info);
        return info;
    }
    // The driver's work layout: e, tauq, taup, then the workspace proper. The
    // block sizes of the bidiagonal reduction and of the QR generation (32)
    // exceed 3, so both run their unblocked forms on the whole matrix.
    T e[3], tauq[3], taup[3], c[1];
    bool reduced = false;
    if constexpr (std::is_same_v<T, double>) {
        T given[9];
        std::copy(A, A + 9, given);
        reduced = Bidiagonal3::Reduce(A, sigma, e, tauq, taup);
        if (reduced) {
            for (int col = 0; col < 3; ++col)
                for (int row = col; row < 3; ++row)
                    U[3 * col + row] = A[3 * col + row];
            Bidiagonal3::Generate(U, tauq);
        } else {
            std::copy(given, given + 9, A);
        }
    }
    if (!reduced) {
        Routines::Gebd2(&three, A, sigma, e, tauq, taup, work, &info);
        if (info != 0)
            return info;
        for (int col = 0; col < 3; ++col)
            for (int row = col; row < 3; ++row)
                U[3 * col + row] = A[3 * col + row];
        Routines::Org2r(&three, U, tauq, work, &info);
        if (info != 0)
            return info;
    }
    if constexpr (std::is_same_v<T, double>)
        return BidiagonalQr3::Run(sigma, e, LeftVectors3(U));
    Routines::Bdsqr(&three, &zero, sigma, e, vt, &one, U, c, &one, work, &info);
    return info;
}

}   // namespace

int SquareSvd3(float* A, float* U, float* sigma) { return SquareSvd3Of(A, U, sigma); }

int SquareSvd3(double* A, double* U, double* sigma) { return SquareSvd3Of(A, U, sigma); }

int BidiagonalSvd3(double* d, double* e, double* VT, int ldvt, double* c)
{
    bool finite = true;
    for (int i = 0; i < 3; ++i)
        finite = finite && std::isfinite(d[i]) && (i == 2 || std::isfinite(e[i]));
    if (!finite) {
        std::fill(d, d + 3, std::numeric_limits<double>::quiet_NaN());
        return 1;
    }
    if (ldvt < 3) {
        const int three = 3, zero = 0, one = 1;
        double work[12], unused[1];
        int info = 0;
        dbdsqr_("U", &three, &three, &zero, &one, d, e, VT, &ldvt, unused, &one, c, &three, work, &info, 1);
        return info;
    }
    return BidiagonalQr3::Run(d, e, RightVectorsAndColumn3(VT, ldvt, c));
}

}   // namespace orvena::lapack

// Overrides the reference XERBLA, which prints and then executes STOP (the
// process would end with status 0 in the middle of an operation). Returning
// lets the routine hand info = -argument back to its caller, which treats it
// as a failure. May be called from several OpenMP threads at once.
extern "C" void xerbla_(const char* name, const int* argument, std::size_t nameLen)
{
    orvena::lapack::g_illegalArguments.fetch_add(1, std::memory_order_relaxed);
    std::string routine = name ? std::string(name, nameLen) : std::string();
    while (!routine.empty() && (routine.back() == ' ' || routine.back() == '\0'))
        routine.pop_back();
    int number = argument ? *argument : 0;
    if (CORVAMonitor* monitor = GetMonitor())
        monitor->Log(
            StrPrintf("** On entry to %s parameter number %d had an illegal value\n", routine.c_str(), number));
}
