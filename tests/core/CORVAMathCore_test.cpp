/*
 * Checks the vector, angle, triangle, rotation, transform and small linear algebra methods of
 * CORVAMathCore against hand-worked values and against properties that must hold for random input.
 * The tests share one fixture that owns the object under test and a fixed-seed generator. The
 * random tests draw unit vectors or points, call the method, then test its result with IsRotation,
 * Apply or a reference worked out in place. Failure paths are probed by filling outputs with a
 * sentinel first, which shows whether a failing call wrote to them. Several tests build their
 * input with other methods of the same object, such as Normalize, so a break there can fail many
 * tests at once.
 */
#include "core/CORVAMathCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "support/TestSupport.h"

using orvena::test::Near3;

namespace {

// Rounded to float, this is about 8.7e-8 above the true pi. Tests that compare with it exactly
// rely on the methods returning this very value, and the double tests that need better accuracy
// use kPi.
constexpr float kPiF = 3.14159265358979323846f;
constexpr double kPi = 3.14159265358979323846;
// A whole number of this size is exact in float and double alike, so a sentinel stored in a double
// output still compares equal to this constant.
constexpr float kSentinel = -12345.0f;

// GoogleTest builds a new fixture object for every TEST_F, so the generator restarts from its seed
// in each test. An extra draw changes the later draws of the same test but not those of other
// tests.
class MathCoreTest : public ::testing::Test {
protected:
    CORVAMathCore m;
    // The engine's output is fixed by the standard, but the algorithms of the std distributions
    // are not, so another standard library may turn the same seed into different vectors.
    std::mt19937 rng{20240611u};

    // Three independent normal samples have no preferred direction, so the scaled vector is
    // uniform over the sphere, which uniform samples from a cube would not give. Normalize reports
    // a vector it cannot scale with a nonzero result, and the loop then draws again.
    void RandomUnit(float* v)
    {
        std::normal_distribution<float> g(0.0f, 1.0f);
        do {
            v[0] = g(rng);
            v[1] = g(rng);
            v[2] = g(rng);
        } while (m.Normalize(v[0], v[1], v[2]) != 0);
    }
    // Draws in double rather than widening a float vector, so the result is unit to double
    // precision and can be used with tolerances near 1e-12.
    void RandomUnitD(double* v)
    {
        std::normal_distribution<double> g(0.0, 1.0);
        do {
            v[0] = g(rng);
            v[1] = g(rng);
            v[2] = g(rng);
        } while (m.NormalizeDouble(v[0], v[1], v[2]) != 0);
    }
    void RandomPoint(float* p, float range = 10.0f)
    {
        std::uniform_real_distribution<float> u(-range, range);
        p[0] = u(rng);
        p[1] = u(rng);
        p[2] = u(rng);
    }
};

// Rows orthonormal and determinant +1.
template <typename T>
::testing::AssertionResult IsRotation(const T* R, double tol)
{
    // Summing in double keeps the rounding of the check itself well below the tolerance, even when
    // R holds floats. The dot product of row i with row j should be 1 on the diagonal and 0 off
    // it.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double dot = 0.0;
            for (int k = 0; k < 3; ++k)
                dot += double(R[3 * i + k]) * R[3 * j + k];
            if (std::fabs(dot - (i == j ? 1.0 : 0.0)) > tol)
                return ::testing::AssertionFailure() << "rows " << i << "," << j << " dot " << dot;
        }
    // Orthonormal rows alone also admit reflections: diag(1, 1, -1) passes the loop above but has
    // determinant -1.
    const double det = double(R[0]) * (double(R[4]) * R[8] - double(R[5]) * R[7]) -
                       double(R[1]) * (double(R[3]) * R[8] - double(R[5]) * R[6]) +
                       double(R[2]) * (double(R[3]) * R[7] - double(R[4]) * R[6]);
    if (std::fabs(det - 1.0) > tol)
        return ::testing::AssertionFailure() << "det " << det;
    return ::testing::AssertionSuccess();
}

// Multiplies a row-major matrix by a column vector. The out array must not be v, because out[0] is
// written before the second and third rows read v[0].
template <typename T>
void Apply(const T* R, const T* v, T* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = R[3 * i] * v[0] + R[3 * i + 1] * v[1] + R[3 * i + 2] * v[2];
}

// ---- vectors -------------------------------------------------------------------

TEST_F(MathCoreTest, NormalizeScalesToUnitOrZeroesAndFails)
{
    // The expected vector counts for failing rows too: a return of -1 comes with the vector set to
    // zero, not left as it was.
    struct Case {
        std::array<float, 3> in;
        int rc;
        std::array<float, 3> out;
    };
    // The row (3, 0, 4) has length 5 and so gives 0.6 and 0.8. In the last row the square is
    // 1e-60, far below the smallest positive float of about 1.4e-45.
    const Case cases[] = {
        {{0, 0, 0}, -1, {0, 0, 0}},
        {{3, 0, 4}, 0, {0.6f, 0, 0.8f}},
        {{0, -2, 0}, 0, {0, -1, 0}},
        {{1e-30f, 0, 0}, -1, {0, 0, 0}},   // the squared length underflows to zero
    };
    for (const Case& c : cases) {
        float v[3] = {c.in[0], c.in[1], c.in[2]};
        EXPECT_EQ(m.Normalize(v[0], v[1], v[2]), c.rc);
        EXPECT_TRUE(Near3(v, c.out.data(), 1e-7));
        double d[3] = {c.in[0], c.in[1], c.in[2]};
        // The tiny row holds for float alone. In double the square 1e-60 is an ordinary number, so
        // the vector has a usable length and the expected -1 would not apply.
        if (c.in[0] != 1e-30f) {
            EXPECT_EQ(m.NormalizeDouble(d[0], d[1], d[2]), c.rc);
            EXPECT_TRUE(Near3(d, c.out.data(), 1e-7));
        }
    }
}

TEST_F(MathCoreTest, CrossProductIsRightHandedAndMayOverwriteAnInput)
{
    float x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, z[3];
    m.CrossProduct(x, y, z);
    const float ez[3] = {0, 0, 1};
    EXPECT_TRUE(Near3(z, ez, 0.0));
    // The component z = y[0]·x[1] - y[1]·x[0] still needs the old x[0] = 1. Writing results
    // straight into the output would have put 0 there first and given z = 0 instead of -1.
    m.CrossProduct(y, x, x);   // out is the first input
    const float mz[3] = {0, 0, -1};
    EXPECT_TRUE(Near3(x, mz, 0.0));
    double a[3] = {1, 2, 3}, b[3] = {4, 5, 6}, c[3];
    m.CrossProductDouble(a, b, c);
    const double ec[3] = {-3, 6, -3};
    EXPECT_TRUE(Near3(c, ec, 0.0));
}

TEST_F(MathCoreTest, PerpendicularVectorFollowsLargestComponentWithTiesToXThenY)
{
    struct Case {
        std::array<float, 3> v;
        std::array<float, 3> expected;
    };
    // Components are compared by magnitude. In the last row -4 is the smallest signed value, yet x
    // is chosen and gives (0, 4, 0); choosing y there would give a zero vector.
    const Case cases[] = {
        {{2, 1, 0}, {1, -2, 0}},   // x largest: (vy, -vx, 0)
        {{1, 1, 1}, {1, -1, 0}},   // three-way tie goes to x
        {{0, 3, 3}, {0, 3, -3}},   // y, z tie goes to y: (0, vz, -vy)
        {{1, 0, -5}, {5, 0, 1}},   // z largest: (-vz, 0, vx)
        {{-4, 0, 0}, {0, 4, 0}},
    };
    for (const Case& c : cases) {
        float out[3];
        ASSERT_EQ(m.ComputePerpendicularVector(c.v.data(), out), 0);
        // The table lists the perpendicular before scaling, so it is brought to unit length to
        // match the method's output: (1, -2, 0) becomes about (0.447, -0.894, 0).
        float e[3] = {c.expected[0], c.expected[1], c.expected[2]};
        m.Normalize(e[0], e[1], e[2]);
        EXPECT_TRUE(Near3(out, e, 1e-7));
        EXPECT_NEAR(out[0] * c.v[0] + out[1] * c.v[1] + out[2] * c.v[2], 0.0f, 1e-6f);
    }
    const float zero[3] = {0, 0, 0};
    // A zero vector has no perpendicular to choose. The call must fail and leave the output alone,
    // unlike Normalize, which writes zeros on failure.
    float out[3] = {kSentinel, kSentinel, kSentinel};
    EXPECT_EQ(m.ComputePerpendicularVector(zero, out), -1);
    EXPECT_EQ(out[0], kSentinel);
    EXPECT_EQ(out[2], kSentinel);
}

// ---- angles -------------------------------------------------------------------------

TEST_F(MathCoreTest, AngleBetweenVectorsBranchesAndPi)
{
    const float x[3] = {1, 0, 0}, mx[3] = {-1, 0, 0}, y[3] = {0, 1, 0}, d[3] = {0.8f, 0.6f, 0};
    // Dot 0.8: arc sine of the cross-product length.
    EXPECT_NEAR(m.AngleBetweenVectors(x, d), std::asin(0.6f), 1e-6f);
    // Antiparallel: exactly the single-precision pi.
    EXPECT_EQ(m.AngleBetweenVectors(x, mx), kPiF);
    EXPECT_EQ(m.AngleBetweenVectors(x, x), 0.0f);
    // Perpendicular vectors have a dot product of 0 and go through the arc cosine, hence the exact
    // comparison with acos(0) rather than with a rounded pi / 2.
    EXPECT_EQ(m.AngleBetweenVectors(x, y), std::acos(0.0f));
    const double xd[3] = {1, 0, 0}, mxd[3] = {-1, 0, 0}, dd[3] = {0.8, 0.6, 0};
    EXPECT_NEAR(m.AngleBetweenVectorsDouble(xd, dd), std::asin(0.6), 1e-12);
    // The double version also returns the single-precision pi for opposite vectors, about 8.7e-8
    // above the true value. Tests of double rotations allow for this.
    EXPECT_EQ(m.AngleBetweenVectorsDouble(xd, mxd), double(kPiF));
}

TEST_F(MathCoreTest, AngleBetweenVectorsMatchesReferenceOverAllBranches)
{
    for (int i = 0; i < 2000; ++i) {
        float a[3], b[3];
        RandomUnit(a);
        RandomUnit(b);
        // The dot product is formed in double and clamped, because two float unit vectors can give
        // a value slightly beyond 1 in magnitude, for which acos returns NaN.
        const double ref =
            std::acos(std::clamp(double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2], -1.0, 1.0));
        const float got = m.AngleBetweenVectors(a, b);
        ASSERT_GE(got, 0.0f);
        ASSERT_LE(got, kPiF);
        // Near 0 and pi the arc cosine magnifies an error in the dot product by 1 / sin(angle). At
        // an angle of 0.05 an error of 6e-8 already becomes about 1.2e-6, which is why the bound
        // is wider than float rounding.
        ASSERT_NEAR(got, ref, 2e-6) << i;
        const double ad[3] = {a[0], a[1], a[2]}, bd[3] = {b[0], b[1], b[2]};
        ASSERT_NEAR(m.AngleBetweenVectorsDouble(ad, bd), ref, 2e-6) << i;
    }
}

TEST_F(MathCoreTest, AngleAtVertex)
{
    // Seen from V the corners lie at (2, 0, 0), (0, 0, 4) and (-2, 0, 0), so P and Q are a quarter
    // turn apart and P and R are opposite. The unequal lengths also show that the differences are
    // scaled before the angle is taken.
    const float V[3] = {1, 1, 1}, P[3] = {3, 1, 1}, Q[3] = {1, 1, 5}, R[3] = {-1, 1, 1};
    EXPECT_NEAR(m.AngleAtVertex(P, V, Q), kPiF / 2, 1e-6f);
    EXPECT_EQ(m.AngleAtVertex(P, V, R), kPiF);
    // A zero difference stays zero: the dot is 0, so the arc cosine of 0.
    EXPECT_NEAR(m.AngleAtVertex(V, V, Q), kPiF / 2, 1e-6f);
}

TEST_F(MathCoreTest, MinAndMaxTriangleAngle)
{
    struct Case {
        std::array<float, 3> A, B, C;
        float minAngle, maxAngle;
    };
    // Height of an equilateral triangle with side 1, which puts the third corner at distance 1
    // from both others.
    const float h = std::sqrt(3.0f) / 2.0f;
    const Case cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {0.5f, h, 0}, kPiF / 3, kPiF / 3},                         // equilateral (ties)
        {{0, 0, 0}, {3, 0, 0}, {0, 4, 0}, std::atan(0.75f), kPiF / 2},                    // 3-4-5, right angle at A
        {{0, 0, 0}, {4, 0, 0}, {2, 1, 0}, std::atan(0.5f), kPiF - 2 * std::atan(0.5f)},   // obtuse at C
        {{1, 2, 3}, {1, 2, 3}, {4, 5, 6}, 0.0f, kPiF / 2},                                // A = B
        {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, 0.0f, kPiF / 2},                                // all equal
    };
    // In the 3-4-5 row the smallest angle is at C, with opposite side 3 and adjacent side 4, hence
    // atan(0.75). In the obtuse row both base angles are atan(1/2), about 0.464, which leaves
    // about 2.214 at C.
    for (const Case& c : cases) {
        EXPECT_NEAR(m.ComputeMinTriangleAngle(c.A.data(), c.B.data(), c.C.data()), c.minAngle, 2e-6f);
        // A minimum of 0 marks the rows with coinciding corners. Their largest angle is not
        // compared with a value; the call just has to return something other than NaN.
        if (c.minAngle > 0.0f)
            EXPECT_NEAR(m.ComputeMaxTriangleAngle(c.A.data(), c.B.data(), c.C.data()), c.maxAngle, 2e-6f);
        else
            EXPECT_FALSE(std::isnan(m.ComputeMaxTriangleAngle(c.A.data(), c.B.data(), c.C.data())));
    }
}

TEST_F(MathCoreTest, TriangleAnglesSumToPiAndFailOnCoincidingCorners)
{
    const float A[3] = {0, 0, 0}, B[3] = {3, 0, 0}, C[3] = {0, 4, 0};
    float a, b, c;
    ASSERT_EQ(m.ComputeTriangleAngles(A, B, C, &a, &b, &c), 0);
    // The outputs follow the corner order: a is at A between the two legs, b at B has opposite
    // side 4 and adjacent side 3, and c at C has these two swapped.
    EXPECT_NEAR(a, kPiF / 2, 1e-6f);
    EXPECT_NEAR(b, std::atan(4.0f / 3.0f), 1e-6f);
    EXPECT_NEAR(c, std::atan(0.75f), 1e-6f);
    const double Ad[3] = {0, 0, 0}, Bd[3] = {3, 0, 0}, Cd[3] = {0, 4, 0};
    double ad, bd, cd;
    ASSERT_EQ(m.ComputeTriangleAnglesDouble(Ad, Bd, Cd, &ad, &bd, &cd), 0);
    // This needs the double constant: a sum built on the single-precision pi would miss by about
    // 8.7e-8, far outside the tolerance.
    EXPECT_NEAR(ad + bd + cd, kPi, 1e-12);
    EXPECT_NEAR(bd, std::atan(4.0 / 3.0), 1e-12);

    // B = C (the documented failure) and A on B or C: -1, outputs unwritten.
    const float* bad[][3] = {{A, B, B}, {A, A, C}, {C, B, C}};
    for (auto& t : bad) {
        // Fresh sentinels for each row keep a write made by one failing case from carrying over
        // into the next.
        float x = kSentinel, y = kSentinel, z = kSentinel;
        EXPECT_EQ(m.ComputeTriangleAngles(t[0], t[1], t[2], &x, &y, &z), -1);
        EXPECT_EQ(x, kSentinel);
        EXPECT_EQ(z, kSentinel);
    }
}

TEST_F(MathCoreTest, DirectionToAnglesInDegrees)
{
    // The first angle is the turn from +z within the y-z plane, so (0, 1, 1) gives 45. The second
    // follows x with its sign reversed, so +x gives -90 and -x gives 90.
    struct Case {
        std::array<float, 3> v;
        float first, second;
    };
    // clang-format off
    const Case cases[] = {
        {{0, 0, 1}, 0.0f, -0.0f},
        {{0, 0, -1}, kPiF * 57.2957763671875f, -0.0f},
        {{0, 1, 0}, 90.0f, -0.0f},
        {{1, 0, 0}, 0.0f, -90.0f},            // no y-z part: first angle 0
        {{-1, 0, 0}, 0.0f, 90.0f},
        {{0, 0, 0}, 0.0f, 0.0f},              // zero direction: both 0, no NaN
        {{0, 1, 1}, 45.0f, -0.0f},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The sentinel is far outside the range of valid angles, so an output that was not written
        // fails the comparison.
        float first = kSentinel, second = kSentinel;
        m.DirectionToAngles(c.v.data(), &first, &second);
        EXPECT_NEAR(first, c.first, 1e-4f) << c.v[0] << " " << c.v[1] << " " << c.v[2];
        EXPECT_NEAR(second, c.second, 1e-4f) << c.v[0] << " " << c.v[1] << " " << c.v[2];
    }
    float first, second;
    const float up[3] = {0, 0, 1}, down[3] = {0, 0, -1};
    m.DirectionToAngles(up, &first, &second);
    EXPECT_EQ(first, 0.0f);
    // The table cannot check this: -0.0f and 0.0f compare equal, so the sign of the zero is
    // visible only through signbit.
    EXPECT_TRUE(std::signbit(second));
    m.DirectionToAngles(down, &first, &second);
    // Exact comparison: the angle must be the single-precision pi multiplied by the same float
    // factor, without a detour through double that could round differently.
    EXPECT_EQ(first, kPiF * 57.2957763671875f);
}

TEST_F(MathCoreTest, LimitAngleToVector)
{
    const float a[3] = {1, 0, 0}, b[3] = {0, 1, 0};
    float out[3];
    // The vectors are 90 degrees apart and the limit is 45, so the result lies halfway and would
    // look the same whether the limit counted from a or from b. The random loop below settles that
    // it counts from the second vector.
    ASSERT_EQ(m.LimitAngleToVector(a, b, kPiF / 4, out), 0);
    const float e[3] = {std::cos(kPiF / 4), std::sin(kPiF / 4), 0};
    EXPECT_TRUE(Near3(out, e, 1e-6));

    // Already within the maximum: -1 and out unwritten.
    float keep[3] = {kSentinel, kSentinel, kSentinel};
    // The angle here equals the maximum, since acos(0) and kPiF / 2 are the same float. Equality
    // therefore counts as being within the limit.
    EXPECT_EQ(m.LimitAngleToVector(a, b, kPiF / 2, keep), -1);
    EXPECT_EQ(keep[0], kSentinel);

    // Antiparallel: no plane to turn in, the result is -a.
    const float ma[3] = {-1, 0, 0};
    // Because the result is -a, it lies on the target itself, at angle 0 from it and not at the
    // requested 0.1.
    ASSERT_EQ(m.LimitAngleToVector(a, ma, 0.1f, out), 0);
    EXPECT_TRUE(Near3(out, ma, 0.0));

    for (int i = 0; i < 200; ++i) {
        float u[3], v[3];
        RandomUnit(u);
        RandomUnit(v);
        const float maxAngle = 0.2f;
        // Pairs within the limit return -1 and have nothing to check. The margin of 1e-3 also
        // drops pairs so close to the limit that rounding could decide which branch is taken.
        if (m.AngleBetweenVectors(u, v) <= maxAngle + 1e-3f)
            continue;
        ASSERT_EQ(m.LimitAngleToVector(u, v, maxAngle, out), 0);
        EXPECT_NEAR(std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]), 1.0f, 1e-5f);
        // The angle is measured between the result and v, so the method turns u towards v until
        // just maxAngle remains.
        EXPECT_NEAR(m.AngleBetweenVectors(out, v), maxAngle, 1e-4f);
    }
}

// ---- triangle measures -------------------------------------------------------------

TEST_F(MathCoreTest, TriangleNormalAndArea)
{
    const float A[3] = {0, 0, 0}, B[3] = {3, 0, 0}, C[3] = {0, 4, 0}, D[3] = {6, 0, 0};
    float n[3];
    ASSERT_EQ(m.ComputeTriangleNormal(A, B, C, n), 0);
    const float ez[3] = {0, 0, 1};
    EXPECT_TRUE(Near3(n, ez, 0.0));
    // The failing call still writes its output. Since n held (0, 0, 1) from the call before, the
    // zero found below must come from this one.
    EXPECT_EQ(m.ComputeTriangleNormal(A, B, D, n), -1);
    const float zero[3] = {0, 0, 0};
    EXPECT_TRUE(Near3(n, zero, 0.0));

    const double Ad[3] = {0, 0, 0}, Bd[3] = {0, 3, 0}, Cd[3] = {3, 0, 0}, Dd[3] = {0, 6, 0};
    double nd[3];
    // Here the edge vectors are (0, 3, 0) and (3, 0, 0), whose cross product is (0, 0, -9). The
    // order of the corners decides the side on which the normal points.
    m.ComputeTriangleNormalDouble(Ad, Bd, Cd, nd);
    const double emz[3] = {0, 0, -1};
    EXPECT_TRUE(Near3(nd, emz, 0.0));
    m.ComputeTriangleNormalDouble(Ad, Bd, Dd, nd);
    EXPECT_TRUE(Near3(nd, zero, 0.0));

    EXPECT_NEAR(m.ComputeTriangleArea(A, B, C), 6.0f, 1e-5f);
    // The sides are 3, 3 and 6, so the half perimeter is 6 and Heron's radicand is 6·3·3·0 = 0.
    // Rounding may push such a product below zero, where a plain square root would give NaN.
    const float area = m.ComputeTriangleArea(A, B, D);   // collinear: radicand <= 0
    EXPECT_FALSE(std::isnan(area));
    EXPECT_NEAR(area, 0.0f, 1e-3f);
    EXPECT_EQ(m.ComputeTriangleArea(A, A, A), 0.0f);
}

TEST_F(MathCoreTest, TriangleHeights)
{
    struct Case {
        std::array<float, 3> A, B, C;
        std::array<float, 3> h;
    };
    // In the first row twice the area is 12, and dividing by the opposite sides 5, 4 and 3 gives
    // 2.4, 3 and 4. Where two corners coincide their side has no length, so the third corner's
    // height is its distance to them, and the other two heights are 0.
    const Case cases[] = {
        {{0, 0, 0}, {3, 0, 0}, {0, 4, 0}, {2.4f, 3, 4}},
        {{0, 0, 0}, {2, 2, 0}, {2, 2, 0}, {std::sqrt(8.0f), 0, 0}},   // B = C
        {{0, 0, 0}, {0, 0, 5}, {0, 0, 0}, {0, 5, 0}},                 // A = C
        {{1, 1, 1}, {1, 1, 1}, {1, 4, 5}, {0, 0, 5}},                 // A = B
    };
    for (const Case& c : cases) {
        float h[3];
        m.ComputeTriangleHeights(c.A.data(), c.B.data(), c.C.data(), &h[0], &h[1], &h[2]);
        EXPECT_TRUE(Near3(h, c.h.data(), 1e-5));
    }
}

TEST_F(MathCoreTest, CircumcircleFixedCaseAndFailure)
{
    const float A[3] = {0, 0, 0}, B[3] = {2, 0, 0}, C[3] = {0, 2, 0};
    float centre[3], normal[3], r;
    // The right angle at A makes BC a diameter. The centre is therefore its midpoint (1, 1, 0),
    // and the radius is half of sqrt(8).
    ASSERT_EQ(m.ComputeCircumcircle(A, B, C, centre, normal, &r), 0);
    const float ec[3] = {1, 1, 0}, en[3] = {0, 0, 1};
    EXPECT_TRUE(Near3(centre, ec, 1e-6));
    EXPECT_TRUE(Near3(normal, en, 1e-7));
    EXPECT_NEAR(r, std::sqrt(2.0f), 1e-6f);

    const double Ad[3] = {0, 0, 0}, Bd[3] = {2, 0, 0}, Cd[3] = {0, 2, 0};
    double cd[3], nd[3], rd;
    ASSERT_EQ(m.ComputeCircumcircleDouble(Ad, Bd, Cd, cd, nd, &rd), 0);
    EXPECT_TRUE(Near3(cd, ec, 1e-12));
    EXPECT_TRUE(Near3(nd, en, 1e-12));
    EXPECT_EQ(rd, double(std::sqrt(2.0f)));   // the radius passes through single precision

    // Collinear: -1, the normal holds the zero cross product, the rest unwritten.
    const float D[3] = {4, 0, 0};
    float keep[3] = {kSentinel, kSentinel, kSentinel}, kr = kSentinel;
    // The array normal still holds (0, 0, 1) from the successful call, so finding zeros in it
    // afterwards proves that it was written before the call failed.
    EXPECT_EQ(m.ComputeCircumcircle(A, B, D, keep, normal, &kr), -1);
    const float zero[3] = {0, 0, 0};
    EXPECT_TRUE(Near3(normal, zero, 0.0));
    EXPECT_EQ(keep[0], kSentinel);
    EXPECT_EQ(kr, kSentinel);
    const double Dd[3] = {4, 0, 0};
    double keepd = kSentinel;
    EXPECT_EQ(m.ComputeCircumcircleDouble(Ad, Bd, Dd, cd, nd, &keepd), -1);
    EXPECT_EQ(keepd, kSentinel);
}

TEST_F(MathCoreTest, CircumcircleCentreIsEquidistantInThePlane)
{
    for (int i = 0; i < 200; ++i) {
        float A[3], B[3], C[3], centre[3], normal[3], r;
        RandomPoint(A);
        RandomPoint(B);
        RandomPoint(C);
        // In a thin triangle the circumcentre moves far away and small errors in the corners are
        // magnified, so triangles with an angle below 0.2 radians are left out.
        if (m.ComputeMinTriangleAngle(A, B, C) < 0.2f)
            continue;
        ASSERT_EQ(m.ComputeCircumcircle(A, B, C, centre, normal, &r), 0);
        for (const float* P : {A, B, C}) {
            const float d = std::sqrt((P[0] - centre[0]) * (P[0] - centre[0]) +
                                      (P[1] - centre[1]) * (P[1] - centre[1]) +
                                      (P[2] - centre[2]) * (P[2] - centre[2]));
            // The tolerance grows with the radius because float rounding is relative: at r = 20 it
            // is 0.0021, at a very small r about 1e-4.
            EXPECT_NEAR(d, r, 1e-4f * (1.0f + r));
        }
        // Equal distances alone hold for a whole line of points through the circumcentre along the
        // normal. This offset of the centre from the plane through A picks out the one in the
        // plane.
        const float off = (centre[0] - A[0]) * normal[0] + (centre[1] - A[1]) * normal[1] +
                          (centre[2] - A[2]) * normal[2];
        EXPECT_NEAR(off, 0.0f, 1e-4f);
    }
}

TEST_F(MathCoreTest, IncircleFixedCasesAndFailure)
{
    const float A[3] = {0, 0, 0}, B[3] = {3, 0, 0}, C[3] = {0, 4, 0};
    float centre[3], r;
    // In a right triangle the inradius is (3 + 4 - 5) / 2 = 1, and the centre lies that far from
    // both legs, at (1, 1, 0).
    ASSERT_EQ(m.ComputeIncircle(A, B, C, centre, &r, 1e-4f), 0);
    EXPECT_NEAR(r, 1.0f, 1e-6f);
    const float ec[3] = {1, 1, 0};
    EXPECT_TRUE(Near3(centre, ec, 1e-5));

    // A negative tolerance means 1e-4: corners 1e-5 apart fail, leaving the
    // centroid and a zero radius.
    const float B2[3] = {1e-5f, 0, 0}, C2[3] = {0, 1, 0};
    // After the successful call r holds about 1. Resetting it makes sure that the zero expected
    // below was written by the failing call.
    r = kSentinel;
    EXPECT_EQ(m.ComputeIncircle(A, B2, C2, centre, &r, -1.0f), -1);
    EXPECT_EQ(r, 0.0f);
    const float centroid[3] = {1e-5f / 3.0f, 1.0f / 3.0f, 0};
    EXPECT_TRUE(Near3(centre, centroid, 1e-7));

    // Collinear: every edge is long, the height of C is not.
    const float D[3] = {6, 0, 0};
    EXPECT_EQ(m.ComputeIncircle(A, B, D, centre, &r, 1e-4f), -1);
}

TEST_F(MathCoreTest, IncircleMatchesWeightedCornersIncludingObtuse)
{
    for (int i = 0; i < 200; ++i) {
        float A[3], B[3], C[3], centre[3], r;
        RandomPoint(A);
        RandomPoint(B);
        RandomPoint(C);
        if (m.ComputeMinTriangleAngle(A, B, C) < 0.1f)
            continue;
        ASSERT_EQ(m.ComputeIncircle(A, B, C, centre, &r, 1e-4f), 0);
        auto len = [](const float* p, const float* q) {
            return std::sqrt(double(p[0] - q[0]) * (p[0] - q[0]) + double(p[1] - q[1]) * (p[1] - q[1]) +
                             double(p[2] - q[2]) * (p[2] - q[2]));
        };
        // Each side is named after the corner opposite it, as the weights of the incentre require.
        // For the 3-4-5 triangle a = 5, b = 4, c = 3 and p = 12, so x = 4·3 / 12 = 1.
        const double a = len(B, C), b = len(C, A), c = len(A, B), p = a + b + c;
        double inc[3];
        for (int k = 0; k < 3; ++k)
            inc[k] = (a * A[k] + b * B[k] + c * C[k]) / p;
        const double s = p / 2;
        const double area = std::sqrt(s * (s - a) * (s - b) * (s - c));
        // The reference is the area divided by the half perimeter, with the area from Heron's
        // formula. For sides 3, 4 and 5 that is 6 / 6 = 1.
        EXPECT_NEAR(r, area / s, 1e-4 * (1 + r));
        EXPECT_TRUE(Near3(centre, inc, 2e-4 * (1 + p)));
    }
}

TEST_F(MathCoreTest, PointFromBarycentric)
{
    const float A[3] = {1, 0, 0}, B[3] = {0, 2, 0}, C[3] = {0, 0, 4};
    float out[3];
    // The first weight belongs to B, the second to C, and A gets the remainder 1 - 0.25 - 0.5 =
    // 0.25. With one corner on each axis every component shows one weight: 0.25·1, 0.25·2 and
    // 0.5·4.
    m.PointFromBarycentric(A, B, C, 0.25f, 0.5f, out);
    const float e[3] = {0.25f, 0.5f, 2.0f};
    EXPECT_TRUE(Near3(out, e, 1e-7));
    m.PointFromBarycentric(A, B, C, 0.0f, 0.0f, out);
    EXPECT_TRUE(Near3(out, A, 0.0));
}

// ---- rotations and transforms -------------------------------------------------------

TEST_F(MathCoreTest, RotationBetweenVectorsFixedCases)
{
    const float z[3] = {0, 0, 1}, mz[3] = {0, 0, -1};
    float R[9];
    m.ComputeRotationBetweenVectors(z, z, R);
    const float I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(R[i], I[i]) << i;

    // Half turn about (-1, 0, 0): diag(1, -1, -1).
    m.ComputeRotationBetweenVectors(z, mz, R);
    const float H[9] = {1, 0, 0, 0, -1, 0, 0, 0, -1};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(R[i], H[i], 1e-6f) << i;

    // Row-major, acting on column vectors: x -> y is the quarter turn about z
    // with R(1, 0) = 1.
    const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    m.ComputeRotationBetweenVectors(x, y, R);
    // These two signs fix the convention. A transposed matrix would have them swapped and would
    // send x to -y.
    EXPECT_NEAR(R[3], 1.0f, 1e-6f);
    EXPECT_NEAR(R[1], -1.0f, 1e-6f);
}

TEST_F(MathCoreTest, RotationBetweenParallelVectorsIsARotationForEveryFallbackAxis)
{
    // The fallback axes (ay, -ax, 0), (0, az, -ay), (-az, 0, ax) are not unit
    // for these inputs; the result must still be a proper rotation.
    const float inputs[][3] = {{0.6f, 0.0f, 0.8f}, {0.0f, 0.6f, 0.8f}, {0.36f, 0.48f, 0.8f}, {1, 0, 0}};
    for (const auto& in : inputs) {
        float a[3] = {in[0], in[1], in[2]};
        m.Normalize(a[0], a[1], a[2]);
        const float ma[3] = {-a[0], -a[1], -a[2]};
        float R[9], Ra[3];
        for (int variant = 0; variant < 2; ++variant) {
            if (variant == 0)
                m.ComputeRotationBetweenVectors(a, ma, R);
            else
                m.ComputeRotationBetweenVectorsLoose(a, ma, R);
            // An axis used without scaling would fail here. With (-0.8, 0, 0) in the half-turn
            // formula 2uuᵀ - I, the first diagonal entry would be 2·0.64 - 1 = 0.28 instead of 1.
            EXPECT_TRUE(IsRotation(R, 1e-6));
            Apply(R, a, Ra);
            EXPECT_TRUE(Near3(Ra, ma, 1e-6));
        }
        // These vectors are widened from float, so most are unit only to about 1e-7. The rows can
        // still be orthonormal to 1e-12 only if the method brings its axis to unit length itself.
        const double ad[3] = {a[0], a[1], a[2]}, mad[3] = {-a[0], -a[1], -a[2]};
        double Rd[9], Rad[3];
        m.ComputeRotationBetweenVectorsDouble(ad, mad, Rd);
        EXPECT_TRUE(IsRotation(Rd, 1e-12));
        Apply(Rd, ad, Rad);
        // The bound is wider than for IsRotation because a half turn by the single-precision pi
        // overshoots by about 8.7e-8. Such an error moves the image of a but leaves the rows
        // orthonormal.
        EXPECT_TRUE(Near3(Rad, mad, 1e-7));
    }
}

TEST_F(MathCoreTest, RotationBetweenVectorsTurnsAIntoB)
{
    for (int i = 0; i < 500; ++i) {
        float a[3], b[3], R[9], Ra[3];
        RandomUnit(a);
        RandomUnit(b);
        m.ComputeRotationBetweenVectors(a, b, R);
        ASSERT_TRUE(IsRotation(R, 2e-6));
        Apply(R, a, Ra);
        ASSERT_TRUE(Near3(Ra, b, 2e-6));
        // For random pairs the loose version has to meet the same bounds as the strict one; the
        // two differ just where the vectors are nearly parallel.
        m.ComputeRotationBetweenVectorsLoose(a, b, R);
        ASSERT_TRUE(IsRotation(R, 2e-6));
        Apply(R, a, Ra);
        ASSERT_TRUE(Near3(Ra, b, 2e-6));

        double ad[3], bd[3], Rd[9], Rad[3];
        RandomUnitD(ad);
        RandomUnitD(bd);
        m.ComputeRotationBetweenVectorsDouble(ad, bd, Rd);
        ASSERT_TRUE(IsRotation(Rd, 1e-12));
        Apply(Rd, ad, Rad);
        // The angle's dot product passes through single precision.
        ASSERT_TRUE(Near3(Rad, bd, 1e-6));
    }
}

TEST_F(MathCoreTest, LooseRotationTreatsNearlyParallelAsParallel)
{
    // |a x b|² about 1e-10: parallel for the loose twin (1e-9), not for the
    // strict one (1e-30).
    float a[3] = {0, 0, 1}, b[3] = {1e-5f, 0, 1};
    m.Normalize(b[0], b[1], b[2]);
    float R[9], Rl[9];
    m.ComputeRotationBetweenVectors(a, b, R);
    m.ComputeRotationBetweenVectorsLoose(a, b, Rl);
    EXPECT_TRUE(IsRotation(R, 1e-6));
    EXPECT_TRUE(IsRotation(Rl, 1e-6));
    // The strict one turns about y (axis a x b) and maps a onto b.
    float Ra[3];
    Apply(R, a, Ra);
    EXPECT_TRUE(Near3(Ra, b, 1e-7));
    // The loose one turns by the same angle about the fallback axis (-1, 0, 0).
    Apply(Rl, a, Ra);
    // Turning +z about (-1, 0, 0) tips it towards +y, so the 1e-5 that b has in x turns up in y.
    // The loose result thus misses b by about 1.4e-5, the price of treating the pair as parallel.
    const float e[3] = {0, b[0], b[2]};
    EXPECT_TRUE(Near3(Ra, e, 1e-7));
}

TEST_F(MathCoreTest, HalfTurnBetweenVectors)
{
    for (int i = 0; i < 100; ++i) {
        float a[3], b[3], M[9], Ma[3];
        RandomUnit(a);
        RandomUnit(b);
        m.ComputeHalfTurnBetweenVectors(a, b, M);
        EXPECT_TRUE(IsRotation(M, 1e-5));
        // A half turn is its own inverse, and the inverse of a rotation is its transpose, so the
        // matrix must be symmetric. Exact equality holds when mirrored entries come from the same
        // products.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(M[3 * r + c], M[3 * c + r]);
        Apply(M, a, Ma);
        const float dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
        // The half turn maps the line of a onto the line of b, and the sign of the dot product
        // selects the end. Its axis lies along a + b or a - b, whose squared length is then 2 +
        // 2|a·b|, at least 2, so the bisector cannot vanish.
        const float e[3] = {dot > 0 ? b[0] : -b[0], dot > 0 ? b[1] : -b[1], dot > 0 ? b[2] : -b[2]};
        EXPECT_TRUE(Near3(Ma, e, 1e-5));
    }
    // a = -b with a·b <= 0: h = unit(2a), a maps onto itself (= -b).
    const float x[3] = {1, 0, 0}, mx[3] = {-1, 0, 0};
    float M[9];
    m.ComputeHalfTurnBetweenVectors(x, mx, M);
    const float D[9] = {1, 0, 0, 0, -1, 0, 0, 0, -1};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(M[i], D[i]);
}

TEST_F(MathCoreTest, RotationAboutAxisThroughPoint)
{
    const float P[3] = {1, 0, 0}, axis[3] = {0, 0, 1};
    float R[9], t[3], out[3];
    m.ComputeRotationAboutAxis(P, axis, kPiF / 2, R, t);
    EXPECT_TRUE(IsRotation(R, 1e-6));
    const float q[3] = {2, 0, 5};
    // Relative to P the point is (1, 0, 5). The quarter turn makes it (0, 1, 5), and adding P back
    // gives (1, 1, 5). Here t is P - R·P = (1, -1, 0), so the result does not depend on P being
    // the origin.
    m.TransformPoint(q, out, R, t);
    const float e[3] = {1, 1, 5};
    EXPECT_TRUE(Near3(out, e, 1e-6));
    m.TransformPoint(P, out, R, t);   // the axis point stays put
    EXPECT_TRUE(Near3(out, P, 1e-6));
}

TEST_F(MathCoreTest, AlignmentTransform)
{
    const float p[3] = {1, 2, 3}, q[3] = {0, 0, 0}, a[3] = {0, 1, 0};
    float R[9], t[3];
    for (bool loose : {false, true}) {
        // With equal directions the rotation must be exactly the identity in both modes, which
        // leaves t = q - p = (-1, -2, -3).
        m.ComputeAlignmentTransform(p, q, a, a, R, t, loose);
        const float I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(R[i], I[i]);
        const float et[3] = {-1, -2, -3};
        EXPECT_TRUE(Near3(t, et, 0.0));
    }
    for (int i = 0; i < 100; ++i) {
        float pp[3], qq[3], aa[3], bb[3], out[3], dir[3];
        RandomPoint(pp);
        RandomPoint(qq);
        RandomUnit(aa);
        RandomUnit(bb);
        // The parity of i selects the mode, so the strict and the loose path each get half of the
        // random cases.
        m.ComputeAlignmentTransform(pp, qq, aa, bb, R, t, i % 2 == 0);
        m.TransformPoint(pp, out, R, t);
        EXPECT_TRUE(Near3(out, qq, 1e-5));
        // Directions are turned but not shifted, hence Apply without t instead of TransformPoint.
        Apply(R, aa, dir);
        EXPECT_TRUE(Near3(dir, bb, 2e-6));

        double pd[3] = {pp[0], pp[1], pp[2]}, qd[3] = {qq[0], qq[1], qq[2]}, ad[3], bd[3], Rd[9], td[3], od[3];
        RandomUnitD(ad);
        RandomUnitD(bd);
        m.ComputeAlignmentTransformDouble(pd, qd, ad, bd, Rd, td);
        m.TransformPointDouble(pd, od, Rd, td);
        // This can be as tight as 1e-12 although the rotation angle carries single-precision
        // error: t is q - R·p for the R actually built, so p lands on q whatever the angle. The
        // direction has no such correction.
        EXPECT_TRUE(Near3(od, qd, 1e-12));
    }
}

TEST_F(MathCoreTest, TransformsBetweenFramesAndPairs)
{
    for (int i = 0; i < 100; ++i) {
        // A random rotation Q and translation; source frame -> Q·frame.
        float u[3], v[3], Q[9], s1[3], s2[3], s3[3], d1[3], d2[3], d3[3], srcP[3], dstP[3];
        RandomUnit(u);
        RandomUnit(v);
        m.ComputeRotationBetweenVectors(u, v, Q);
        RandomUnit(s1);
        // Taking s2 perpendicular to s1 and s3 as their cross product gives a right-handed
        // orthonormal source frame. Its image under Q fixes the rotation completely, so the
        // methods must give back Q itself.
        m.ComputePerpendicularVector(s1, s2);
        m.CrossProduct(s1, s2, s3);
        Apply(Q, s1, d1);
        Apply(Q, s2, d2);
        Apply(Q, s3, d3);
        RandomPoint(srcP);
        RandomPoint(dstP);

        float R[9], t[3], out[3];
        m.ComputeTransformBetweenFrames(srcP, dstP, s1, d1, s2, d2, s3, d3, R, t);
        for (int k = 0; k < 9; ++k)
            ASSERT_NEAR(R[k], Q[k], 1e-5f);
        m.TransformPoint(srcP, out, R, t);
        ASSERT_TRUE(Near3(out, dstP, 1e-4));

        // Two axis pairs are enough, because the third axis of a right-handed frame is the cross
        // product of the first two.
        m.ComputeTransformBetweenAxisPairs(srcP, dstP, s1, d1, s2, d2, R, t);
        for (int k = 0; k < 9; ++k)
            ASSERT_NEAR(R[k], Q[k], 1e-5f);

        // Vector pairs need not be orthogonal or unit.
        float sa[3], sb[3], da[3], db[3];
        RandomPoint(sa, 1.0f);
        RandomPoint(sb, 1.0f);
        // The scaled copies serve just to measure the angle. The method receives sa and sb as
        // drawn, with their own lengths.
        float ua[3] = {sa[0], sa[1], sa[2]}, ub[3] = {sb[0], sb[1], sb[2]};
        m.Normalize(ua[0], ua[1], ua[2]);
        m.Normalize(ub[0], ub[1], ub[2]);
        const float ang = m.AngleBetweenVectors(ua, ub);
        // Nearly parallel or opposite pairs leave the plane of the two vectors poorly defined.
        // This skips the rest of the iteration, so checks that should run for every random case
        // have to stand above it.
        if (ang < 0.2f || ang > kPiF - 0.2f)
            continue;
        Apply(Q, sa, da);
        Apply(Q, sb, db);
        ASSERT_EQ(m.ComputeTransformBetweenVectorPairs(srcP, dstP, sa, da, sb, db, R, t), 0);
        for (int k = 0; k < 9; ++k)
            ASSERT_NEAR(R[k], Q[k], 1e-5f);
        m.TransformPoint(srcP, out, R, t);
        ASSERT_TRUE(Near3(out, dstP, 1e-4));
    }

    // Parallel source vectors have no pair normal: -1, outputs unwritten.
    const float P0[3] = {0, 0, 0}, a[3] = {1, 0, 0}, b[3] = {2, 0, 0}, c[3] = {0, 1, 0};
    float R[9], t[3];
    std::fill(R, R + 9, kSentinel);
    std::fill(t, t + 3, kSentinel);
    // Just the source pair is parallel here; the destination pair a and c is perpendicular. The
    // failure therefore comes from the source side.
    EXPECT_EQ(m.ComputeTransformBetweenVectorPairs(P0, P0, a, a, b, c, R, t), -1);
    EXPECT_EQ(R[0], kSentinel);
    EXPECT_EQ(t[0], kSentinel);
    // Opposite source vectors: the bisector vanishes.
    const float ma[3] = {-1, 0, 0};
    // The sentinels need no refill, since the call before has just been shown to leave both arrays
    // alone.
    EXPECT_EQ(m.ComputeTransformBetweenVectorPairs(P0, P0, a, a, ma, c, R, t), -1);
    EXPECT_EQ(R[0], kSentinel);
}

TEST_F(MathCoreTest, PlaneAlignTransformTakesPlaneToZ0WithNormalUp)
{
    // The fixed normals cover both directions of each coordinate axis, including -z, where a full
    // half turn is needed, and tilted ones such as (0, 0.6, -0.8) that random draws would hardly
    // hit exactly.
    std::vector<std::array<double, 3>> normals = {{0, 0, 1},  {0, 0, -1},       {1, 0, 0},     {-1, 0, 0},    {0, 1, 0},
                                                  {0, -1, 0}, {0.3, 0, -0.954}, {0.6, 0.8, 0}, {0, 0.6, -0.8}};
    for (int i = 0; i < 200; ++i) {
        double n[3];
        RandomUnitD(n);
        normals.push_back({n[0], n[1], n[2]});
    }
    for (const auto& nv : normals) {
        double N[3] = {nv[0], nv[1], nv[2]};
        // Needed because the rounded entries of the list are not all unit: (0.3, 0, -0.954) has a
        // squared length of 1.000116, far outside what a tolerance of 1e-12 allows.
        m.NormalizeDouble(N[0], N[1], N[2]);
        const double P[3] = {1.5, -2.0, 0.25};
        double R[9], t[3], out[3];
        m.ComputePlaneAlignTransformDouble(P, N, R, t);
        ASSERT_TRUE(IsRotation(R, 1e-12)) << N[0] << " " << N[1] << " " << N[2];
        double RN[3];
        Apply(R, N, RN);
        const double ez[3] = {0, 0, 1};
        // Unlike the double rotation between two vectors, this one has to reach its target to
        // 1e-12, so no step may pass through single precision.
        ASSERT_TRUE(Near3(RN, ez, 1e-12)) << N[0] << " " << N[1] << " " << N[2];
        m.TransformPointDouble(P, out, R, t);
        const double zero[3] = {0, 0, 0};
        ASSERT_TRUE(Near3(out, zero, 1e-12));
        // Any point of the plane lands on z = 0.
        double w[3], inPlane[3];
        RandomUnitD(w);
        // Removing the part of w along N leaves a vector in the plane. Three times that vector
        // added to P gives another point of the plane, off the point that is mapped to the origin.
        const double wn = w[0] * N[0] + w[1] * N[1] + w[2] * N[2];
        for (int k = 0; k < 3; ++k)
            inPlane[k] = P[k] + 3.0 * (w[k] - wn * N[k]);
        m.TransformPointDouble(inPlane, out, R, t);
        // Only the height is fixed; where the point lands within z = 0 depends on how the rotation
        // turns about the normal.
        ASSERT_NEAR(out[2], 0.0, 1e-12);
    }
    // Normal already +z: the identity.
    const double P[3] = {1, 2, 3}, N[3] = {0, 0, 1};
    double R[9], t[3];
    m.ComputePlaneAlignTransformDouble(P, N, R, t);
    const double I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(R[i], I[i]);
    const double et[3] = {-1, -2, -3};
    EXPECT_TRUE(Near3(t, et, 0.0));
}

TEST_F(MathCoreTest, ConcatenateTransformAppliesFirstThenSecond)
{
    float R1[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, t1[3] = {1, 0, 0};
    const float R2[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1}, t2[3] = {0, 0, 0};   // pi/2 about z
    // The result replaces R1 and t1. The first transform moves the origin to (1, 0, 0) and the
    // second turns that to (0, 1, 0); the opposite order would have left the shift at (1, 0, 0).
    m.ConcatenateTransform(R1, t1, R2, t2);
    const float et[3] = {0, 1, 0};
    EXPECT_TRUE(Near3(t1, et, 0.0));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(R1[i], R2[i]);

    for (int i = 0; i < 50; ++i) {
        float a[3], b[3], Ra[9], Rb[9], ta[3], tb[3], p[3];
        RandomUnit(a);
        RandomUnit(b);
        m.ComputeRotationBetweenVectors(a, b, Ra);
        RandomUnit(a);
        RandomUnit(b);
        m.ComputeRotationBetweenVectors(a, b, Rb);
        RandomPoint(ta);
        RandomPoint(tb);
        RandomPoint(p);
        float step[3], twoSteps[3], R[9], t[3], once[3];
        m.TransformPoint(p, step, Ra, ta);
        m.TransformPoint(step, twoSteps, Rb, tb);
        // The combined transform is Rb·Ra with the shift Rb·ta + tb. It goes into separate arrays
        // because the call below overwrites Rb and tb and is then compared with this result.
        m.ConcatenateTransformTo(Ra, ta, Rb, tb, R, t);
        m.TransformPoint(p, once, R, t);
        EXPECT_TRUE(Near3(once, twoSteps, 1e-4));
        // Outputs may be the second transform's own arrays.
        m.ConcatenateTransformTo(Ra, ta, Rb, tb, Rb, tb);
        // Exact equality is meant: reusing the arrays must not change a single operation. An entry
        // of Rb overwritten too early would feed into later sums.
        for (int k = 0; k < 9; ++k)
            EXPECT_EQ(Rb[k], R[k]);
        EXPECT_TRUE(Near3(tb, t, 0.0));
    }
}

TEST_F(MathCoreTest, TransformPointRoundTripsInPlace)
{
    for (int i = 0; i < 100; ++i) {
        float a[3], b[3], R[9], t[3], p[3], q[3];
        RandomUnit(a);
        RandomUnit(b);
        m.ComputeRotationBetweenVectors(a, b, R);
        RandomPoint(t);
        RandomPoint(p);
        // The copy keeps p as the reference, since both calls work in place on q. Each needs all
        // three old components for every new one, so none may be overwritten before it is read.
        std::copy(p, p + 3, q);
        m.TransformPoint(q, q, R, t);
        m.InverseTransformPoint(q, q, R, t);
        // The inverse is Rᵀ·(q - t). Being orthonormal, R can be undone by its transpose, without
        // a general matrix inverse.
        EXPECT_TRUE(Near3(q, p, 1e-5));

        double ad[3], bd[3], Rd[9], td[3] = {t[0], t[1], t[2]}, pd[3] = {p[0], p[1], p[2]}, qd[3];
        RandomUnitD(ad);
        RandomUnitD(bd);
        m.ComputeRotationBetweenVectorsDouble(ad, bd, Rd);
        std::copy(pd, pd + 3, qd);
        m.TransformPointDouble(qd, qd, Rd, td);
        m.InverseTransformPointDouble(qd, qd, Rd, td);
        EXPECT_TRUE(Near3(qd, pd, 1e-12));
    }
}

TEST_F(MathCoreTest, ExtractRotationAxisAngle)
{
    // Known axis, angle and axis point: the shift of a point on the axis is 0.
    const float P[3] = {1, 2, 3};
    float axis0[3] = {1, 2, 2};
    m.Normalize(axis0[0], axis0[1], axis0[2]);
    // The angles lie strictly between 0 and pi, where axis and angle are unique. Outside that
    // range the same matrix can be described by the opposite axis and another angle.
    for (float angle : {0.3f, 1.0f, 2.5f}) {
        float R[9], t[3], axis[3], got, shift[3];
        m.ComputeRotationAboutAxis(P, axis0, angle, R, t);
        m.ExtractRotationAxisAngle(R, t, P, axis, &got, shift);
        EXPECT_NEAR(got, angle, 1e-5f);
        EXPECT_TRUE(Near3(axis, axis0, 1e-5));
        const float zero[3] = {0, 0, 0};
        EXPECT_TRUE(Near3(shift, zero, 1e-5));
    }
    // Shift of a point off the axis: (R·C + t) - C.
    {
        const float ez[3] = {0, 0, 1}, O[3] = {0, 0, 0}, C[3] = {1, 0, 0};
        float R[9], t[3], axis[3], got, shift[3];
        m.ComputeRotationAboutAxis(O, ez, kPiF / 2, R, t);
        // A shift along the axis turns the rotation into a screw motion. The point (1, 0, 0) goes
        // to (0, 1, 0) and then up to (0, 1, 5), so its shift is (-1, 1, 5), while axis and angle
        // stay as they were.
        t[2] = 5.0f;
        m.ExtractRotationAxisAngle(R, t, C, axis, &got, shift);
        const float es[3] = {-1, 1, 5};
        EXPECT_TRUE(Near3(shift, es, 1e-6));
        EXPECT_TRUE(Near3(axis, ez, 1e-6));
    }
    // Identity: angle 0 and a zero axis, no NaN.
    {
        const float I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, t[3] = {1, 2, 3}, C[3] = {0, 0, 0};
        float axis[3] = {kSentinel, kSentinel, kSentinel}, got = kSentinel, shift[3];
        m.ExtractRotationAxisAngle(I, t, C, axis, &got, shift);
        EXPECT_EQ(got, 0.0f);
        const float zero[3] = {0, 0, 0};
        EXPECT_TRUE(Near3(axis, zero, 0.0));
        // With C at the origin and no rotation, the shift of C is the translation itself.
        EXPECT_TRUE(Near3(shift, t, 0.0));
    }
    // A trace rounded just above 3 still gives angle 0, not NaN.
    {
        const float R[9] = {1.0000001f, 0, 0, 0, 1.0000001f, 0, 0, 0, 1.0000001f}, t[3] = {0, 0, 0};
        float axis[3], got, shift[3];
        // The cosine of the angle is (trace - 1) / 2, here a little above 1, where an unclamped
        // acos would return NaN.
        m.ExtractRotationAxisAngle(R, t, t, axis, &got, shift);
        EXPECT_EQ(got, 0.0f);
        EXPECT_FALSE(std::isnan(axis[0]));
    }
    // Half turns: a unit axis from the symmetric part.
    for (const auto& ax : {std::array<float, 3>{0, 0, 1}, std::array<float, 3>{0.6f, 0.8f, 0},
                           std::array<float, 3>{1.0f / 3, 2.0f / 3, 2.0f / 3}}) {
        const float O[3] = {0, 0, 0};
        float R[9], t[3], axis[3], got, shift[3];
        // At pi the matrix equals its transpose, so the differences of mirrored entries, which
        // normally give the axis, vanish together with the sine of the angle.
        m.ComputeRotationAboutAxis(O, ax.data(), kPiF, R, t);
        m.ExtractRotationAxisAngle(R, t, O, axis, &got, shift);
        // The tolerance is loose because the arc cosine is very steep near -1: an error of 1e-7 in
        // the cosine moves the angle by about sqrt(2e-7), or 4.5e-4.
        EXPECT_NEAR(got, kPiF, 1e-3f);
        // Half turns about u and -u are the same rotation, so either axis is a right answer and
        // the expected one is flipped to match.
        const float sign = axis[0] * ax[0] + axis[1] * ax[1] + axis[2] * ax[2] < 0 ? -1.0f : 1.0f;
        const float e[3] = {sign * ax[0], sign * ax[1], sign * ax[2]};
        EXPECT_TRUE(Near3(axis, e, 1e-5));
    }
}

// ---- small linear algebra -----------------------------------------------------------

TEST_F(MathCoreTest, Determinants)
{
    EXPECT_EQ(m.Determinant3x3(1, 0, 0, 0, 1, 0, 0, 0, 1), 1.0f);
    EXPECT_EQ(m.Determinant3x3(2, 0, 0, 0, 3, 0, 0, 0, 4), 24.0f);
    EXPECT_EQ(m.Determinant3x3(0, 1, 0, 1, 0, 0, 0, 0, 1), -1.0f);
    // The middle row is the mean of the other two, so the rows are dependent and the determinant
    // is 0.
    EXPECT_EQ(m.Determinant3x3(1, 2, 3, 4, 5, 6, 7, 8, 9), 0.0f);
    // Expanded along the first row: 2·(0·5 + 1·4) + 3·(2·5 + 1·1) + 1·(2·4 - 0·1) = 8 + 33 + 8 =
    // 49. The mixed signs make a wrong cofactor sign show.
    EXPECT_EQ(m.Determinant3x3(2, -3, 1, 2, 0, -1, 1, 4, 5), 49.0f);

    // Rows (a, 1), (b, 1), (c, 1), (d, 1) of the unit tetrahedron.
    const float a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0}, d[3] = {0, 0, 1};
    EXPECT_EQ(m.OrientationDeterminant4(a, b, c, d), -1.0f);
    // Swapping two corners swaps two rows of the determinant and so flips its sign.
    EXPECT_EQ(m.OrientationDeterminant4(b, a, c, d), 1.0f);
    const float e[3] = {1, 1, 0};   // coplanar with a, b, c
    EXPECT_EQ(m.OrientationDeterminant4(a, b, c, e), 0.0f);
    // It is -6 times the signed volume (b - a)·((c - a) x (d - a)) / 6.
    for (int i = 0; i < 50; ++i) {
        float p[4][3];
        for (auto& q : p)
            RandomPoint(q, 2.0f);
        double u[3], v[3], w[3];
        for (int k = 0; k < 3; ++k) {
            u[k] = p[1][k] - p[0][k];
            v[k] = p[2][k] - p[0][k];
            w[k] = p[3][k] - p[0][k];
        }
        // Six times the signed volume, worked out from the edges that leave p[0]. For the unit
        // tetrahedron above it is 1, which matches the -1 expected there.
        const double triple = u[0] * (v[1] * w[2] - v[2] * w[1]) - u[1] * (v[0] * w[2] - v[2] * w[0]) +
                              u[2] * (v[0] * w[1] - v[1] * w[0]);
        EXPECT_NEAR(m.OrientationDeterminant4(p[0], p[1], p[2], p[3]), -triple, 1e-4);
    }
}

TEST_F(MathCoreTest, Solve2x2Double)
{
    double x = kSentinel, y = kSentinel;
    // The equations are 2x + y = 5 and x + 3y = 10 with determinant 5, solved by x = 1 and y = 3.
    ASSERT_EQ(m.Solve2x2Double(2, 1, 1, 3, 5, 10, &x, &y), 0);
    EXPECT_DOUBLE_EQ(x, 1.0);
    EXPECT_DOUBLE_EQ(y, 3.0);
    x = y = kSentinel;
    // The determinant is 1·4 - 2·2 = 0, and the two equations contradict each other, so there is
    // no solution to write and both outputs must keep their old values.
    EXPECT_EQ(m.Solve2x2Double(1, 2, 2, 4, 1, 1, &x, &y), -1);
    EXPECT_EQ(x, kSentinel);
    EXPECT_EQ(y, kSentinel);
}

}   // namespace
