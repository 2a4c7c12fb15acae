// SquareSvd3 against sgesvd itself: the same singular values, left vectors
// and info, bit for bit.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "core/Lapack.h"

namespace {

// sgesvd("A", "N") with a workspace of 100, as the detectors called it.
int ReferenceSvd(float* A, float* U, float* sigma)
{
    const int three = 3, one = 1, lwork = 100;
    int info = 0;
    float vt[1], work[100];
    sgesvd_("A", "N", &three, &three, A, &three, sigma, U, &three, vt, &one, work, &lwork, &info, 1, 1);
    return info;
}

void ExpectSameAsSgesvd(const float* M, const char* what, int draw)
{
    float A[9], B[9], U1[9], U2[9], s1[3], s2[3];
    std::copy(M, M + 9, A);
    std::copy(M, M + 9, B);
    std::fill(U1, U1 + 9, 0.0f);
    std::fill(U2, U2 + 9, 0.0f);
    std::fill(s1, s1 + 3, 0.0f);
    std::fill(s2, s2 + 3, 0.0f);
    const int info1 = ReferenceSvd(A, U1, s1);
    const int info2 = orvena::lapack::SquareSvd3(B, U2, s2);
    ASSERT_EQ(info1, info2) << what << " " << draw;
    EXPECT_EQ(std::memcmp(s1, s2, sizeof s1), 0) << what << " " << draw;
    EXPECT_EQ(std::memcmp(U1, U2, sizeof U1), 0) << what << " " << draw;
}

// The double routine against dgesvd("A", "N") with a workspace of 100.
void ExpectSameAsDgesvd(const double* M, int draw)
{
    double A[9], B[9], U1[9] = {}, U2[9] = {}, s1[3] = {}, s2[3] = {}, vt[1], work[100];
    std::copy(M, M + 9, A);
    std::copy(M, M + 9, B);
    const int three = 3, one = 1, lwork = 100;
    int info1 = 0;
    dgesvd_("A", "N", &three, &three, A, &three, s1, U1, &three, vt, &one, work, &lwork, &info1, 1, 1);
    const int info2 = orvena::lapack::SquareSvd3(B, U2, s2);
    ASSERT_EQ(info1, info2) << draw;
    EXPECT_EQ(std::memcmp(s1, s2, sizeof s1), 0) << draw;
    EXPECT_EQ(std::memcmp(U1, U2, sizeof U1), 0) << draw;
}

// Symmetric scatter sums of points (flat, line-like, isotropic, exactly
// singular) and general matrices, at every scale from 1e-18 to 1e18, which
// covers both of sgesvd's scaling branches and the direct path's bounds.
TEST(LapackSquareSvdTest, GivesTheBitsOfSgesvdAtEveryScale)
{
    std::mt19937 random(11);
    std::normal_distribution<float> gauss;
    int compared = 0;
    for (int scaleExp = -18; scaleExp <= 18; ++scaleExp)
        for (int shape = 0; shape < 6; ++shape)
            for (int draw = 0; draw < 25; ++draw) {
                const float scale = std::pow(10.0f, static_cast<float>(scaleExp));
                float M[9] = {};
                if (shape == 5) {   // general, not symmetric
                    for (float& v : M)
                        v = scale * gauss(random);
                } else {
                    for (int k = 0; k < 10; ++k) {
                        float p[3] = {gauss(random), gauss(random), gauss(random)};
                        if (shape == 1)
                            p[2] *= 0.001f;
                        if (shape == 2)
                            p[1] = p[2] = 0.0f;
                        if (shape == 3)
                            p[2] = 0.0f;
                        for (int r = 0; r < 3; ++r)
                            for (int c = 0; c < 3; ++c)
                                M[r + 3 * c] += std::sqrt(scale) * p[r] * std::sqrt(scale) * p[c];
                    }
                    if (shape == 4)
                        std::fill(M, M + 9, 0.0f), M[0] = M[4] = M[8] = scale;
                }
                ExpectSameAsSgesvd(M, "scale", scaleExp * 100 + shape);
                ++compared;
            }
    EXPECT_EQ(compared, 37 * 6 * 25);
}

// The entries at the direct path's bounds, the zero matrix and the extremes
// of single precision.
TEST(LapackSquareSvdTest, GivesTheBitsOfSgesvdAtTheEdges)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float edges[] = {0.0f,
                           1e-10f,
                           std::nextafter(1e-10f, 0.0f),
                           1e10f,
                           std::nextafter(1e10f, inf),
                           std::numeric_limits<float>::denorm_min(),
                           std::numeric_limits<float>::max()};
    int draw = 0;
    for (float e : edges) {
        float M[9] = {e, 0.5f * e, 0, 0.5f * e, e, 0, 0, 0, 0.25f * e};
        ExpectSameAsSgesvd(M, "edge", draw++);
    }
}

// Reference sgesvd did not return (in 120 s) from a matrix holding an
// infinity or a NaN, as a scatter of points with a coordinate that is not
// finite would be: such a matrix now fails at once, with NaN for U and sigma.
TEST(LapackSquareSvdTest, AMatrixHoldingAValueThatIsNotFiniteFailsAtOnce)
{
    for (const float bad : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()}) {
        float M[9] = {1.0f, 0.5f, 0.0f, 0.5f, 1.0f, 0.0f, 0.0f, 0.0f, bad};
        float U[9] = {}, sigma[3] = {};
        EXPECT_NE(orvena::lapack::SquareSvd3(M, U, sigma), 0);
        EXPECT_TRUE(std::all_of(U, U + 9, [](float u) { return std::isnan(u); }));
        EXPECT_TRUE(std::all_of(sigma, sigma + 3, [](float v) { return std::isnan(v); }));
    }
}

// The double routine against dgesvd("A", "N") itself, bit for bit in the
// singular values, the left vectors and info: scatter sums and general
// matrices from 1e-160 to 1e160 (both sides of the direct path's bounds and
// of dgesvd's scaling), the bounds themselves, the zero matrix, the
// extremes of double precision and matrices holding a value that is not
// finite.
TEST(LapackSquareSvdTest, GivesTheBitsOfDgesvdForDoubleMatrices)
{
    std::mt19937 random(23);
    std::normal_distribution<double> gauss;
    int draw = 0;
    for (int scaleExp = -160; scaleExp <= 160; scaleExp += 10)
        for (int shape = 0; shape < 4; ++shape)
            for (int k = 0; k < 20; ++k) {
                const double scale = std::pow(10.0, static_cast<double>(scaleExp));
                double M[9] = {};
                if (shape == 3) {   // general, not symmetric
                    for (double& v : M)
                        v = scale * gauss(random);
                } else {
                    for (int q = 0; q < 12; ++q) {
                        double p[3] = {gauss(random), gauss(random), gauss(random)};
                        if (shape == 1)
                            p[2] *= 1e-4;   // nearly flat
                        if (shape == 2)
                            p[2] = 0.0;   // exactly flat: a zero singular value
                        for (int r = 0; r < 3; ++r)
                            for (int c = 0; c < 3; ++c)
                                M[r + 3 * c] += scale * p[r] * p[c];
                    }
                }
                ExpectSameAsDgesvd(M, draw++);
            }
    const double inf = std::numeric_limits<double>::infinity();
    const double edges[] = {0.0,
                            1e-130,
                            std::nextafter(1e-130, 0.0),
                            1e130,
                            std::nextafter(1e130, inf),
                            std::numeric_limits<double>::denorm_min(),
                            std::numeric_limits<double>::max(),
                            inf,
                            std::numeric_limits<double>::quiet_NaN()};
    for (const double e : edges) {
        const double M[9] = {e, 0.5 * e, 0, 0.5 * e, e, 0, 0, 0, 0.25 * e};
        ExpectSameAsDgesvd(M, draw++);
    }
}

// Matrices whose reflections meet exact zeros (a zero column, row or
// off-diagonal, diagonal and block-diagonal forms, axis-aligned scatter) and
// entries far apart in magnitude (one below the norms' unscaled range beside
// ordinary ones, one beside the largest ordinary value): each against
// dgesvd bit for bit, with every sign pattern of its entries.
TEST(LapackSquareSvdTest, GivesTheBitsOfDgesvdWithZerosAndMixedMagnitudes)
{
    const double tiny = 1e-160, small = 0x1p-511, big = 1e125;
    const double table[][9] = {
        {1, 0, 0, 0, 2, 0, 0, 0, 3},           // diagonal, increasing
        {3, 0, 0, 0, 2, 0, 0, 0, 1},           // diagonal, decreasing
        {0, 0, 0, 0, 0, 0, 0, 0, 5},           // one entry
        {0, 0, 0, 0, 1, 0, 0, 0, 0},           // one entry in the middle
        {1, 0.5, 0, 0.5, 1, 0, 0, 0, 0},       // block with a zero column
        {2, 0, 0, 0, 1, 0.5, 0, 0.5, 1},       // block below
        {1, 1, 1, 1, 1, 1, 1, 1, 1},           // rank one
        {1, 0, 1, 0, 0, 0, 1, 0, 1},           // zero middle row and column
        {0, 1, 0, 1, 0, 0, 0, 0, 0},           // zero diagonal
        {1, 2, 3, 0, 0, 0, 4, 5, 6},           // general with a zero column
        {1, 0, 0, 2, 0, 0, 3, 0, 0},           // one nonzero row
        {1, tiny, 0, tiny, 1, 0, 0, 0, 1},     // off-diagonal below the range
        {1, small, 0, small, 1, 0, 0, 0, 1},   // at the range's lower end
        {big, 1, 0, 1, 1, 0, 0, 0, big},       // far apart, in range
        {1, 1e-140, 1e-145, 1e-140, 1, 1e-150, 1e-145, 1e-150, 1},
        // Nearly singular at the smallest direct scale: rotations of
        // entries below the square root of the underflow threshold.
        {tiny, 0, 0, 1e-130, 1e-130, 0, 0, 1e-130, 1e-130},
        {1e-130, 0, 0, 1e-130, tiny, 0, 0, 1e-130, 1e-130},
        {1e-130, 0, 0, 1e-130, 1e-130, 0, 0, 1e-130, tiny},
        {1e-130, 1e-130, 0, 1e-130, 1e-130, 0, 0, 0, 1e-130},
    };
    int draw = 0;
    for (const auto& entries : table)
        for (int signs = 0; signs < 8; ++signs) {
            double M[9];
            for (int k = 0; k < 9; ++k)
                M[k] = (signs >> (k % 3) & 1) && k != 4 ? -entries[k] : entries[k];
            ExpectSameAsDgesvd(M, draw++);
        }
}

// Graded matrices (rows or columns growing or shrinking by up to 1e8 each,
// so that the sweeps run from either end, with and without a shift), nearly
// repeated and nearly zero singular values and integer matrices with ties:
// against dgesvd bit for bit.
TEST(LapackSquareSvdTest, GivesTheBitsOfDgesvdForGradedAndClusteredMatrices)
{
    std::mt19937 random(41);
    std::normal_distribution<double> gauss;
    std::uniform_int_distribution<int> small(-2, 2);
    const double grades[] = {1e-8, 1e-4, 1e-1, 1.0, 10.0, 1e4, 1e8};
    int draw = 0;
    for (int kind = 0; kind < 5; ++kind)
        for (const double grade : grades)
            for (int k = 0; k < 40; ++k) {
                double M[9];
                for (int c = 0; c < 3; ++c)
                    for (int r = 0; r < 3; ++r) {
                        double v = gauss(random);
                        if (kind == 0)   // graded rows
                            v *= std::pow(grade, r);
                        if (kind == 1)   // graded columns
                            v *= std::pow(grade, c);
                        if (kind == 2)   // near the identity times a scale
                            v = (r == c ? grade : 0.0) + 1e-9 * grade * v;
                        if (kind == 3)   // small integers: ties and exact zeros
                            v = small(random) * grade;
                        if (kind == 4)   // nearly rank one
                            v = grade * (1.0 + r) * (2.0 - c) + 1e-12 * v;
                        M[r + 3 * c] = v;
                    }
                ExpectSameAsDgesvd(M, draw++);
            }
}

}   // namespace
