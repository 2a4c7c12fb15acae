#include "core/SymmetricEigen3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "core/Lapack.h"

using orvena::core::NullVector3;
using orvena::core::SmallestEigenvector3;
using orvena::core::SymmetricEigenvalues3;

namespace {

// Scatter matrix of points spread with the given standard deviations along
// three random orthogonal axes: eigenvalues far apart, equal or zero.
void RandomScatter(std::mt19937& rng, const double spread[3], double A[3][3])
{
    std::normal_distribution<double> normal(0.0, 1.0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            A[i][j] = 0.0;
    double axes[3][3];
    for (auto& axis : axes)
        for (double& x : axis)
            x = normal(rng);
    // Gram-Schmidt to an orthonormal frame.
    for (int k = 0; k < 3; ++k) {
        for (int m = 0; m < k; ++m) {
            const double d = axes[k][0] * axes[m][0] + axes[k][1] * axes[m][1] + axes[k][2] * axes[m][2];
            for (int c = 0; c < 3; ++c)
                axes[k][c] -= d * axes[m][c];
        }
        const double len = std::sqrt(axes[k][0] * axes[k][0] + axes[k][1] * axes[k][1] + axes[k][2] * axes[k][2]);
        for (double& x : axes[k])
            x /= len;
    }
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                A[i][j] += spread[k] * spread[k] * axes[k][i] * axes[k][j];
}

void Reference(const double A[3][3], double w[3], double smallestVector[3])
{
    double a[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            a[3 * i + j] = A[i][j];
    const int n = 3, lwork = 64;
    int info = 0;
    double work[64];
    dsyev_("V", "L", &n, a, &n, w, work, &lwork, &info, 1, 1);
    ASSERT_EQ(info, 0);
    for (int i = 0; i < 3; ++i)
        smallestVector[i] = a[i];
}

}   // namespace

TEST(SymmetricEigen3, AgreesWithLapackOnScatterMatricesOfEveryShape)
{
    std::mt19937 rng(7);
    const double spreads[][3] = {
        {1.0, 2.0, 3.0},      // well apart
        {0.01, 1.0, 1.0},     // flat ring: smallest well apart, the other two equal
        {1e-4, 5.0, 40.0},    // nearly flat and elongated
        {1.0, 1.0, 1e-3},     // the largest repeated
        {1e3, 2e3, 3e3},      // large coordinates
        {1e-3, 2e-3, 3e-3},   // tiny ones
    };
    for (const auto& spread : spreads)
        for (int round = 0; round < 50; ++round) {
            double A[3][3];
            RandomScatter(rng, spread, A);
            double w[3] = {}, expected[3] = {};
            Reference(A, w, expected);
            double lo, mid, hi;
            ASSERT_TRUE(SymmetricEigenvalues3(A, lo, mid, hi));
            // A repeated eigenvalue costs the cubic's solution about half the
            // digits (the angle's cosine is then near +-1).
            const double scale = w[2];
            EXPECT_NEAR(lo, w[0], 1e-7 * scale);
            EXPECT_NEAR(mid, w[1], 1e-7 * scale);
            EXPECT_NEAR(hi, w[2], 1e-7 * scale);
            double v[3];
            SmallestEigenvector3(A, v);
            const double dot = v[0] * expected[0] + v[1] * expected[1] + v[2] * expected[2];
            EXPECT_NEAR(std::fabs(dot), 1.0, 1e-7) << spread[0] << " " << spread[1] << " " << spread[2];
        }
}

TEST(SymmetricEigen3, DegenerateMatricesGiveADefinedAnswer)
{
    double v[3];
    // Points on the line x = y: any unit vector across the line.
    const double line[3][3] = {{1, 1, 0}, {1, 1, 0}, {0, 0, 0}};
    SmallestEigenvector3(line, v);
    EXPECT_NEAR(v[0] + v[1], 0.0, 1e-12);
    EXPECT_NEAR(v[0] * v[0] + v[1] * v[1] + v[2] * v[2], 1.0, 1e-12);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double identity[3][3] = {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
    const double zero[3][3] = {};
    const double notANumber[3][3] = {{nan, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const double infinite[3][3] = {{inf, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const auto* A : {identity, zero, notANumber, infinite}) {
        SmallestEigenvector3(A, v);
        EXPECT_EQ(v[0], 0.0);
        EXPECT_EQ(v[1], 0.0);
        EXPECT_EQ(v[2], 1.0);
    }
    double lo, mid, hi;
    EXPECT_FALSE(SymmetricEigenvalues3(identity, lo, mid, hi));
    EXPECT_EQ(lo, 2.0);
    EXPECT_EQ(hi, 2.0);
    EXPECT_FALSE(SymmetricEigenvalues3(notANumber, lo, mid, hi));

    // A rank-1 matrix has no single null direction: refused, out untouched.
    const double rankOne[3][3] = {{1, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    double out[3] = {7, 7, 7};
    EXPECT_FALSE(NullVector3(rankOne, out, 1e-24));
    EXPECT_EQ(out[0], 7.0);
}
