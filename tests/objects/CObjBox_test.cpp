/*
 * Checks an oriented box through its corners, info text, rigid transform and duplication. Corner
 * positions are the main probe: a test sets angles, lengths and centre, then compares GetCorner
 * with coordinates worked out by hand or with the same transform applied to corners read earlier.
 * The bounding box is cached state, so it is read after ComputeBoundingBox or from a copy made
 * after that call.
 */
#include "objects/CObjBox.h"

#include <gtest/gtest.h>

#include <cmath>

#include "PrimitiveTestSupport.h"
#include "core/CORVAQTrafo.h"

namespace {

using orvena::test::DocFixture;

constexpr float kPi = 3.1415927f;

TEST(CObjBox, DefaultBoxCornersBoxAndInfo)
{
    CObjBox b(1);
    EXPECT_EQ(b.GetKind(), 12);
    EXPECT_EQ(b.GetDisplayMode(), 6);
    float x = 9, y = 9, z = 9;
    // The index bits choose the signs of the half lengths: 4 for x, 2 for y, 1 for z. Index 5 is
    // binary 101, so lengths 1, 2, 3 give (+0.5, -1, +1.5).
    b.GetCorner(5, x, y, z);
    EXPECT_EQ(x, 0.5f);
    EXPECT_EQ(y, -1.0f);
    EXPECT_EQ(z, 1.5f);
    b.GetCorner(0, x, y, z);
    EXPECT_EQ(x, -0.5f);
    EXPECT_EQ(z, -1.5f);
    // An index outside 0..7 changes nothing.
    x = y = z = 42;
    b.GetCorner(8, x, y, z);
    b.GetCorner(-1, x, y, z);
    EXPECT_EQ(x, 42.0f);
    EXPECT_EQ(y, 42.0f);
    EXPECT_EQ(z, 42.0f);

    b.ComputeBoundingBox();
    float bb[6];
    b.GetBoundingBox(bb[0], bb[1], bb[2], bb[3], bb[4], bb[5]);
    EXPECT_EQ(std::vector<float>(bb, bb + 6), (std::vector<float>{-0.5f, 0.5f, -1, 1, -1.5f, 1.5f}));

    std::string info;
    b.GetInfo(info);
    EXPECT_EQ(info,
              "Center:    0.000    0.000    0.000\n"
              "Angle:    0.000    0.000    0.000\n"
              "Length:    1.000    2.000    3.000\n");
}

TEST(CObjBox, RotationOrderIsZThenYThenX)
{
    CObjBox b(0);
    b.SetAngles(0, 0, kPi / 2);
    float x, y, z;
    // Corner 7 is local (0.5, 1, 1.5). A quarter turn about z maps (x, y) to (-y, x), which gives
    // (-1, 0.5, 1.5).
    b.GetCorner(7, x, y, z);
    EXPECT_NEAR(x, -1.0f, 1e-6f);
    EXPECT_NEAR(y, 0.5f, 1e-6f);
    EXPECT_NEAR(z, 1.5f, 1e-6f);
    // The local x axis maps to the first column of Rz(γ)·Ry(β)·Rx(α), which
    // does not depend on α.
    b.SetAngles(0.3f, -0.4f, 1.1f);
    // Zero y and z lengths put corner 4 exactly on the local x axis, so the result is the centre
    // plus one matrix column, (cg·cb, sg·cb, -sb).
    b.SetLengths(2, 0, 0);
    b.SetCenter(1, 2, 3);
    b.GetCorner(4, x, y, z);   // local (+1, 0, 0)
    const float cb = std::cos(-0.4f), sb = std::sin(-0.4f), cg = std::cos(1.1f), sg = std::sin(1.1f);
    EXPECT_NEAR(x, 1 + cg * cb, 1e-6f);
    EXPECT_NEAR(y, 2 + sg * cb, 1e-6f);
    EXPECT_NEAR(z, 3 - sb, 1e-6f);
}

TEST(CObjBox, InfoReportsAnglesInDegrees)
{
    CObjBox b(0);
    b.SetAngles(kPi / 2, 0, -kPi / 4);
    b.SetCenter(1.25f, 0, -3);
    std::string info;
    b.GetInfo(info);
    EXPECT_EQ(info,
              "Center:    1.250    0.000   -3.000\n"
              "Angle:   90.000    0.000  -45.000\n"
              "Length:    1.000    2.000    3.000\n");
}

TEST(CObjBox, TransformMovesTheCornersRigidly)
{
    CObjBox b(0);
    b.SetAngles(0.3f, -0.4f, 1.1f);
    b.SetLengths(1, 2, 3);
    b.SetCenter(1, 2, 3);
    CORVAQTrafo t;
    t.SetRotationAboutAxis(0, 1, 0, 0.6, 0, 0.8, 0.9);
    // Added to, not assigned: a rotation about an axis off the origin already carries its own
    // translation.
    t.m_dTz += 2;
    float before[8][3];
    for (int i = 0; i < 8; ++i)
        b.GetCorner(i, before[i][0], before[i][1], before[i][2]);
    b.Transform(t);
    // The matrix is stored by columns, so elements 0, 3 and 6 form the first row. Comparing corner
    // by corner also proves that the numbering survives the transform.
    const double* R = t.m_dR;
    for (int i = 0; i < 8; ++i) {
        const float* p = before[i];
        const double e[3] = {R[0] * p[0] + R[3] * p[1] + R[6] * p[2] + t.m_dTx,
                             R[1] * p[0] + R[4] * p[1] + R[7] * p[2] + t.m_dTy,
                             R[2] * p[0] + R[5] * p[1] + R[8] * p[2] + t.m_dTz};
        float q[3];
        b.GetCorner(i, q[0], q[1], q[2]);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(q[k], e[k], 1e-4) << "corner " << i;
    }
    float c[3];
    b.GetCenter(c);
    EXPECT_NEAR(c[0], b.m_fBoxCenter[0], 0.0f);
}

class BoxDoc : public DocFixture {};

TEST_F(BoxDoc, DuplicateIsCalledCopied)
{
    auto* b = Add(new CObjBox(0));
    b->SetLengths(4, 5, 6);
    b->SetStatus("Enclosing box");
    b->ComputeBoundingBox();
    ASSERT_EQ(b->Duplicate(), 0);
    auto* copy = dynamic_cast<CObjBox*>(Last());
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, b);
    // The box replaces its status, while the circle, line, plane, cone and cylinder append ",
    // copied" to theirs.
    EXPECT_EQ(copy->GetStatus(), "Copied");
    EXPECT_EQ(copy->m_fLengths[2], 6.0f);
    float bb[6];
    copy->GetBoundingBox(bb[0], bb[1], bb[2], bb[3], bb[4], bb[5]);
    // The copy has a usable box without its own ComputeBoundingBox call: half of length 6 is 3.
    EXPECT_EQ(bb[5], 3.0f);
}

}   // namespace
