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
        T original[9];
        std::copy(A, A + 9, original);
        reduced = Bidiagonal3::Reduce(A, sigma, e, tauq, taup);
        if (reduced) {
            for (int col = 0; col < 3; ++col)
                for (int row = col; row < 3; ++row)
                    U[3 * col + row] = A[3 * col + row];
            Bidiagonal3::Generate(U, tauq);
        } else {
            std::copy(original, original + 9, A);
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
    Routines::Bdsqr(&three, &zero, sigma, e, vt, &one, U, c, &one, work, &info);
    return info;
}

}   // namespace

int SquareSvd3(float* A, float* U, float* sigma) { return SquareSvd3Of(A, U, sigma); }

int SquareSvd3(double* A, double* U, double* sigma) { return SquareSvd3Of(A, U, sigma); }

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
