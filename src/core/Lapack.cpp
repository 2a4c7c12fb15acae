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

int SquareSvd3(float* A, float* U, float* sigma)
{
    const int three = 3, lwork = 100;
    int info = 0;
    float largest = 0.0f;
    bool finite = true;
    for (int i = 0; i < 9; ++i) {
        finite = finite && std::isfinite(A[i]);
        largest = std::max(largest, std::fabs(A[i]));
    }
    // Reference sgesvd does not come back from a matrix holding an infinity
    // or a NaN: such a matrix has no decomposition to give.
    if (!finite) {
        std::fill(U, U + 9, std::numeric_limits<float>::quiet_NaN());
        std::fill(sigma, sigma + 3, std::numeric_limits<float>::quiet_NaN());
        return 1;
    }
    if (!(largest >= 1e-10f && largest <= 1e10f)) {
        float vt[9], work[100];
        sgesvd_("A", "N", &three, &three, A, &three, sigma, U, &three, vt, &three, work, &lwork, &info, 1, 1);
        return info;
    }
    // sgesvd's work layout: e, tauq, taup, then the workspace proper. The
    // block sizes of sgebrd and sorgqr (32) exceed 3, so both run their
    // unblocked forms on the whole matrix.
    const int zero = 0, one = 1;
    float e[3], tauq[3], taup[3], work[100], vt[1], c[1];
    sgebd2_(&three, &three, A, &three, sigma, e, tauq, taup, work, &info);
    if (info != 0)
        return info;
    for (int col = 0; col < 3; ++col)
        for (int row = col; row < 3; ++row)
            U[3 * col + row] = A[3 * col + row];
    sorg2r_(&three, &three, &three, U, &three, tauq, work, &info);
    if (info != 0)
        return info;
    sbdsqr_("U", &three, &zero, &three, &zero, sigma, e, vt, &three, U, &three, c, &one, work, &info, 1);
    return info;
}

int SquareSvd3(double* A, double* U, double* sigma)
{
    const int three = 3, one = 1, lwork = 100;
    int info = 0;
    double largest = 0.0;
    bool finite = true;
    for (int i = 0; i < 9; ++i) {
        finite = finite && std::isfinite(A[i]);
        largest = std::max(largest, std::fabs(A[i]));
    }
    double work[100], vt[1];
    if (!finite || !(largest >= 1e-130 && largest <= 1e130)) {
        dgesvd_("A", "N", &three, &three, A, &three, sigma, U, &three, vt, &one, work, &lwork, &info, 1, 1);
        return info;
    }
    // dgesvd's steps for a 3 x 3 matrix it does not scale, as in the float
    // routine above.
    const int zero = 0;
    double e[3], tauq[3], taup[3], c[1];
    dgebd2_(&three, &three, A, &three, sigma, e, tauq, taup, work, &info);
    if (info != 0)
        return info;
    for (int col = 0; col < 3; ++col)
        for (int row = col; row < 3; ++row)
            U[3 * col + row] = A[3 * col + row];
    dorg2r_(&three, &three, &three, U, &three, tauq, work, &info);
    if (info != 0)
        return info;
    dbdsqr_("U", &three, &zero, &three, &zero, sigma, e, vt, &one, U, &three, c, &one, work, &info, 1);
    return info;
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
