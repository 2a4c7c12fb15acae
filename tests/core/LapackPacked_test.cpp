// The packed Cholesky routines of the reference LAPACK as declared in
// core/Lapack.h (lower triangle, column by column).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/Lapack.h"
#include "platform/testing/TestDoubles.h"

namespace {

// One symmetric 3 x 3 matrix with the expected outcome. The rcond bounds count only when
// factorInfo is 0, as the other cases stop after the factorization.
struct PackedCase {
    std::string name;
    float packed[6];   // a11, a21, a31, a22, a32, a33
    int factorInfo;    // spptrf
    float rcondMin, rcondMax;
};

// Column sums of magnitudes of the symmetric matrix, largest.
float OneNorm(const float* p)
{
    // Each off-diagonal entry is stored once but belongs to two columns, so p[1], p[2] and p[4]
    // enter two sums each. The well conditioned case gives 6.5, 8 and 4.5, hence a norm of 8.
    const float c0 = std::abs(p[0]) + std::abs(p[1]) + std::abs(p[2]);
    const float c1 = std::abs(p[1]) + std::abs(p[3]) + std::abs(p[4]);
    const float c2 = std::abs(p[2]) + std::abs(p[4]) + std::abs(p[5]);
    return std::max(c0, std::max(c1, c2));
}

TEST(LapackPacked, FactorEstimateAndSolve)
{
    // In the indefinite case the second pivot is 1 - 2 * 2 = -3, so info is 2, the order of the
    // first leading minor that is not positive.
    const PackedCase cases[] = {
        {"well conditioned", {4.0f, 2.0f, 0.5f, 5.0f, 1.0f, 3.0f}, 0, 0.05f, 1.0f},
        {"identity", {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f}, 0, 1.0f, 1.0f},
        {"nearly singular", {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1e-8f}, 0, 1e-9f, 1e-7f},
        {"indefinite at order 2", {1.0f, 2.0f, 0.0f, 1.0f, 0.0f, 1.0f}, 2, 0.0f, 0.0f},
        {"zero first pivot", {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f}, 1, 0.0f, 0.0f},
    };
    const int n = 3, one = 1;
    for (const PackedCase& c : cases) {
        SCOPED_TRACE(c.name);
        float ap[6];
        std::copy(c.packed, c.packed + 6, ap);
        // The norm has to be taken now: spptrf overwrites ap with the factor, and sppcon needs the
        // norm of the original matrix.
        const float anorm = OneNorm(ap);
        int info = -99;
        spptrf_("L", &n, ap, &info, 1);
        EXPECT_EQ(info, c.factorInfo);
        // Without a complete factor there is nothing to estimate or solve with.
        if (info != 0)
            continue;
        float rcond = -1.0f, work[9];
        int iwork[3];
        sppcon_("L", &n, ap, &anorm, &rcond, work, iwork, &info, 1);
        EXPECT_EQ(info, 0);
        EXPECT_GE(rcond, c.rcondMin);
        EXPECT_LE(rcond, c.rcondMax);

        // b = A x for x = (1, -2, 3); the solve gives x back.
        const float* a = c.packed;
        const float x[3] = {1.0f, -2.0f, 3.0f};
        // Built from the untouched c.packed, because ap holds the factor by now. The well
        // conditioned case gives b = (1.5, -5, 7.5), which spptrs then overwrites with the
        // solution.
        float b[3] = {a[0] * x[0] + a[1] * x[1] + a[2] * x[2], a[1] * x[0] + a[3] * x[1] + a[4] * x[2],
                      a[2] * x[0] + a[4] * x[1] + a[5] * x[2]};
        spptrs_("L", &n, &one, ap, b, &n, &info, 1);
        EXPECT_EQ(info, 0);
        // The tolerance widens as rcond falls: 1e-4 for the identity, and at most 1 once rcond is
        // 1e-4 or less, as in the nearly singular case.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(b[k], x[k], 1e-4f / std::max(rcond, 1e-4f)) << "component " << k;
    }
}

// Argument errors reach the program's handler and come back as info = -k.
TEST(LapackPacked, IllegalArgumentsComeBackAsNegativeInfo)
{
    orvena::platform::testing::TestServices services;
    // The counter runs on across calls, so only the increase of four, one for each bad call below,
    // is checked.
    const int before = orvena::lapack::IllegalArgumentCount();
    const int n = 3, minusOne = -1;
    float ap[6] = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f};
    float b[3] = {1.0f, 2.0f, 3.0f};
    int info = 0;
    spptrf_("X", &n, ap, &info, 1);
    EXPECT_EQ(info, -1);
    spptrf_("L", &minusOne, ap, &info, 1);
    EXPECT_EQ(info, -2);
    const float anorm = -1.0f;
    float rcond = 0.0f, work[9];
    int iwork[3];
    sppcon_("L", &n, ap, &anorm, &rcond, work, iwork, &info, 1);
    // Info names the position of the bad argument: the negative norm is the fourth of sppcon, and
    // the negative number of right-hand sides the third of spptrs.
    EXPECT_EQ(info, -4);
    spptrs_("L", &n, &minusOne, ap, b, &n, &info, 1);
    EXPECT_EQ(info, -3);
    EXPECT_EQ(orvena::lapack::IllegalArgumentCount(), before + 4);
    // The arguments are checked before any solving, so the right-hand side is unchanged.
    EXPECT_EQ(b[0], 1.0f);
}

}   // namespace
