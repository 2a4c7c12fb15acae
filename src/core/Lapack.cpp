#include "core/Lapack.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <string>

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
    Routines::Gebd2(&three, A, sigma, e, tauq, taup, work, &info);
    if (info != 0)
        return info;
    for (int col = 0; col < 3; ++col)
        for (int row = col; row < 3; ++row)
            U[3 * col + row] = A[3 * col + row];
    Routines::Org2r(&three, U, tauq, work, &info);
    if (info != 0)
        return info;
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
