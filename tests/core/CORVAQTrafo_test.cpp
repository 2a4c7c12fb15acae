/*
 * Checks a rigid transform held as a unit quaternion, a 3x3 rotation stored column by column, and
 * a translation, all read straight from public members. Transforms are built with SetFromMatrix,
 * SetRotationAboutAxis, Compose or CopyFrom, then compared with known numbers or used to move
 * points. Apply and ExpectOrthonormal supply the arithmetic the tests share.
 */
#include "core/CORVAQTrafo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

// Computes R * p + T from the raw members. out must not be the same array as p, since out[0] is
// written while p[0] is still needed for the next two rows.
void Apply(const CORVAQTrafo& t, const double p[3], double out[3])
{
    const double* R = t.m_dR;
    // Storage is by column, so the first row of the matrix sits at indices 0, 3 and 6.
    out[0] = R[0] * p[0] + R[3] * p[1] + R[6] * p[2] + t.m_dTx;
    out[1] = R[1] * p[0] + R[4] * p[1] + R[7] * p[2] + t.m_dTy;
    out[2] = R[2] * p[0] + R[5] * p[1] + R[8] * p[2] + t.m_dTz;
}

void ExpectOrthonormal(const CORVAQTrafo& t)
{
    const double* R = t.m_dR;
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
            double dot = R[3 * a] * R[3 * b] + R[3 * a + 1] * R[3 * b + 1] + R[3 * a + 2] * R[3 * b + 2];
            EXPECT_NEAR(dot, a == b ? 1.0 : 0.0, 1e-12) << "columns " << a << ", " << b;
        }
    // Orthonormal columns alone would also admit a mirror, whose determinant is -1; requiring +1
    // leaves only proper rotations.
    double det = R[0] * (R[4] * R[8] - R[7] * R[5]) - R[3] * (R[1] * R[8] - R[7] * R[2]) +
                 R[6] * (R[1] * R[5] - R[4] * R[2]);
    EXPECT_NEAR(det, 1.0, 1e-12);
}

TEST(CORVAQTrafo, NewTransformIsIdentity)
{
    CORVAQTrafo t;
    EXPECT_EQ(t.m_dQw, 1.0);
    EXPECT_EQ(t.m_dQx, 0.0);
    double p[3] = {1.5, -2.0, 7.0}, q[3];
    Apply(t, p, q);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(q[i], p[i]);
}

// The candidate with the largest value picks the branch; ties go to the
// earlier component.
TEST(CORVAQTrafo, SetFromMatrixBranches)
{
    struct Case {
        const char* name;
        double m[9];   // column by column
        double q[4];
    };
    // Half of pi/2 is pi/4, whose cosine and sine are both sqrt(0.5), hence equal w and x.
    const double h = std::sqrt(0.5);
    const Case cases[] = {
        {"identity", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 0, 0, 0}},
        {"pi about x", {1, 0, 0, 0, -1, 0, 0, 0, -1}, {0, 1, 0, 0}},
        {"pi about y", {-1, 0, 0, 0, 1, 0, 0, 0, -1}, {0, 0, 1, 0}},
        {"pi about z", {-1, 0, 0, 0, -1, 0, 0, 0, 1}, {0, 0, 0, 1}},
        // pi/2 about x: candidates for w and x are both 2, the w case wins.
        {"half pi about x", {1, 0, 0, 0, 0, 1, 0, -1, 0}, {h, h, 0, 0}},
    };
    for (const auto& c : cases) {
        CORVAQTrafo t;
        t.SetFromMatrix(c.m[0], c.m[1], c.m[2], c.m[3], c.m[4], c.m[5], c.m[6], c.m[7], c.m[8], 1, 2, 3);
        EXPECT_NEAR(t.m_dQw, c.q[0], 1e-12) << c.name;
        EXPECT_NEAR(t.m_dQx, c.q[1], 1e-12) << c.name;
        EXPECT_NEAR(t.m_dQy, c.q[2], 1e-12) << c.name;
        EXPECT_NEAR(t.m_dQz, c.q[3], 1e-12) << c.name;
        // Also pins the element order: for the half turn's quarter case, -1 belongs at index 7,
        // and a transposed matrix would have it at 5.
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(t.m_dR[i], c.m[i], 1e-12) << c.name << " element " << i;
        EXPECT_EQ(t.m_dTx, 1.0);
        EXPECT_EQ(t.m_dTz, 3.0);
    }
}

TEST(CORVAQTrafo, ScaledMatrixYieldsUnitQuaternion)
{
    CORVAQTrafo ref;
    ref.SetRotationAboutAxis(0, 0, 0, 0, 0.6, 0.8, 0.7);
    CORVAQTrafo t;
    const double* m = ref.m_dR;
    // A uniform factor of 2 must drop out of both the quaternion and the stored matrix.
    t.SetFromMatrix(2 * m[0], 2 * m[1], 2 * m[2], 2 * m[3], 2 * m[4], 2 * m[5], 2 * m[6], 2 * m[7], 2 * m[8], 0, 0, 0);
    double len = std::sqrt(t.m_dQw * t.m_dQw + t.m_dQx * t.m_dQx + t.m_dQy * t.m_dQy + t.m_dQz * t.m_dQz);
    EXPECT_NEAR(len, 1.0, 1e-12);
    ExpectOrthonormal(t);
}

TEST(CORVAQTrafo, RotationAboutAxisThroughPoint)
{
    CORVAQTrafo zero;
    zero.SetRotationAboutAxis(3, 4, 5, 0, 0, 1, 0.0);
    EXPECT_NEAR(zero.m_dQw, 1.0, 1e-15);
    EXPECT_NEAR(zero.m_dTx, 0.0, 1e-15);
    EXPECT_NEAR(zero.m_dTy, 0.0, 1e-15);

    CORVAQTrafo t;
    t.SetRotationAboutAxis(1, 0, 0, 0, 0, 1, kPi / 2);
    // The point lies one unit along +x from the axis at (1, 0), so a quarter turn puts it one unit
    // along +y, at (1, 1, 0).
    double p[3] = {2, 0, 0}, q[3];
    Apply(t, p, q);
    EXPECT_NEAR(q[0], 1.0, 1e-12);
    EXPECT_NEAR(q[1], 1.0, 1e-12);
    EXPECT_NEAR(q[2], 0.0, 1e-12);
    double fixed[3] = {1, 0, 7};   // any point of the axis line stays put
    Apply(t, fixed, q);
    EXPECT_NEAR(q[0], 1.0, 1e-12);
    EXPECT_NEAR(q[1], 0.0, 1e-12);
    EXPECT_NEAR(q[2], 7.0, 1e-12);
    ExpectOrthonormal(t);
}

TEST(CORVAQTrafo, ComposeAppliesOtherFirst)
{
    CORVAQTrafo a, b, id;
    a.SetRotationAboutAxis(1, 2, 3, 0, 0, 1, 0.9);
    b.SetRotationAboutAxis(-1, 0, 4, 0.6, 0, 0.8, -1.3);
    const double p[3] = {0.3, -2.5, 1.75};

    // Different axes and base points make the order matter: swapping a and b would move p
    // elsewhere.
    double bp[3], abp[3], composed[3];
    Apply(b, p, bp);
    Apply(a, bp, abp);
    Apply(a.Compose(b), p, composed);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(composed[i], abp[i], 1e-12);

    for (const CORVAQTrafo& c : {a.Compose(id), id.Compose(a)}) {
        EXPECT_NEAR(c.m_dQw, a.m_dQw, 1e-15);
        EXPECT_NEAR(c.m_dQz, a.m_dQz, 1e-15);
        EXPECT_NEAR(c.m_dTx, a.m_dTx, 1e-15);
        EXPECT_NEAR(c.m_dTy, a.m_dTy, 1e-15);
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(c.m_dR[i], a.m_dR[i], 1e-15);
    }
}

TEST(CORVAQTrafo, CopyFromKeepsOwnMathCore)
{
    CORVAQTrafo a;
    a.SetRotationAboutAxis(0, 0, 0, 1, 0, 0, 0.4);
    a.m_dTy = 9;
    CORVAQTrafo b;
    b.CopyFrom(a);
    EXPECT_EQ(b.m_dQx, a.m_dQx);
    EXPECT_EQ(b.m_dTy, 9.0);
    // The pointer must refer to the copy's own member; a plain memberwise copy would leave it
    // pointing into a. m_pMonitor, in contrast, is shared between copies.
    EXPECT_EQ(b.m_pMathCore, &b.m_MathCore);
    CORVAQTrafo c(a);
    EXPECT_EQ(c.m_pMathCore, &c.m_MathCore);
    EXPECT_EQ(c.m_pMonitor, a.m_pMonitor);
}

}   // namespace
