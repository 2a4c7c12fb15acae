/*
 * Checks a cylinder given by two end centres, a radius and a list of covered angle ranges. Besides
 * the accessors, it tests how rims are sampled, how a range is cut into strip angles and how the
 * ranges survive a transform. The ranges are stored flat as start and end pairs, measured in a
 * frame derived from the axis direction, so moving the axis means rewriting the angles too.
 */
#include "objects/CObjCylinder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "PrimitiveTestSupport.h"
#include "core/CORVAQTrafo.h"
#include "objects/CObjPtCloud.h"
#include "objects/PrimitiveObjectUtils.h"

namespace {

using orvena::test::DocFixture;
using orvena::test::ExpectBox;
using orvena::test::QuarterTurnAboutZ;

TEST(CObjCylinder, AccessorsInfoAndBox)
{
    CObjCylinder c(3);
    EXPECT_EQ(c.GetKind(), 3);
    EXPECT_EQ(c.GetDisplayMode(), 13);
    c.SetBaseCenter(0, 0, 0);
    c.SetTopCenter(0, 0, 10);
    c.SetRadius(1);
    EXPECT_EQ(c.GetLength(), 10.0f);
    float d[3];
    c.GetUnitDirection(d[0], d[1], d[2]);
    EXPECT_EQ(d[2], 1.0f);
    std::string info;
    c.GetInfo(info);
    EXPECT_EQ(info,
              "Radius:    1.000\n"
              "Base center:    0.000    0.000    0.000\n"
              "Top center:    0.000    0.000   10.000\n"
              "Direction:    0.000    0.000    1.000\n");
    c.ComputeBoundingBox();
    ExpectBox(c, {-1, 1, -1, 1, 0, 10});
}

TEST(CObjCylinder, ZeroLengthKeepsTheRawDirection)
{
    CObjCylinder c(0);
    c.SetBaseCenter(1, 1, 1);
    c.SetTopCenter(1, 1, 1);
    float d[3];
    // Equal end centres give a zero vector, which is returned as it is; dividing by its length
    // would produce NaN.
    c.GetUnitDirection(d[0], d[1], d[2]);
    EXPECT_EQ(d[0], 0.0f);
    EXPECT_EQ(d[2], 0.0f);
    c.ComputeBoundingBox();   // no axis: the rims lie in a plane, nothing is NaN
    float b[6];
    c.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    for (float v : b)
        EXPECT_TRUE(std::isfinite(v));
}

TEST(CObjCylinder, SampleRimsAlternateBaseAndTop)
{
    CObjCylinder c(0);
    c.SetTopCenter(0, 0, 5);
    c.SetRadius(2);
    CObjPtCloud cloud;
    // Four steps give eight points, base at even and top at odd indices. Index 2 is therefore the
    // base point a quarter turn on, at y = 2.
    c.SampleRims(4, cloud);
    ASSERT_EQ(cloud.GetNumPoints(), 8);
    EXPECT_NEAR(cloud.m_vPoints[0].x, 2.0f, 1e-6f);   // θ = 0 along u = x for the +z axis
    EXPECT_EQ(cloud.m_vPoints[0].z, 0.0f);
    EXPECT_EQ(cloud.m_vPoints[1].z, 5.0f);
    EXPECT_NEAR(cloud.m_vPoints[2].y, 2.0f, 1e-6f);
    EXPECT_EQ(cloud.m_vPoints[3].colour, CORVAPt::DefaultColour);
}

TEST(CObjCylinder, RangeStripsRunInFiveDegreeStepsToTheEnd)
{
    const float step = 0.0872664675f;
    // (5, 1) runs through 2π to 1 + 2π.
    std::vector<float> a = CObjCylinder::RangeStripAngles(5.0f, 1.0f);
    // An end below the start means the range wraps, so 2π is added to the end: 5 runs to about
    // 7.283.
    ASSERT_GE(a.size(), 2u);
    EXPECT_EQ(a.front(), 5.0f);
    EXPECT_FLOAT_EQ(a.back(), 1.0f + 2.0f * 3.1415927f);
    // The last interval is left out because it is cut short at the end angle.
    for (size_t i = 1; i + 1 < a.size(); ++i)
        EXPECT_NEAR(a[i] - a[i - 1], step, 1e-5f);
    // The span of 2.283 holds 26.16 steps. That makes 27 intervals, the last one partial, and 28
    // angles.
    EXPECT_EQ(a.size(), static_cast<size_t>(std::ceil((1.0f + 2.0f * 3.1415927f - 5.0f) / step)) + 1);
    // (−1.2, −0.6) ends after the step that reaches −0.6 (within 0.001·0.6).
    std::vector<float> b = CObjCylinder::RangeStripAngles(-1.2f, -0.6f);
    EXPECT_GE(b.back(), -0.6f - 0.0006f);
    // Six steps from -1.2 reach about -0.676, still short of -0.6, so the seventh step is the one
    // that ends the strip.
    EXPECT_LT(b[b.size() - 2], -0.6f - 0.0006f);
    // Corrupt ranges neither loop nor explode.
    EXPECT_TRUE(CObjCylinder::RangeStripAngles(NAN, 1.0f).empty());
    // The result is capped at 1001 angles. At -1e30 adding a step leaves a float unchanged, so a
    // plain loop would never advance; the range up to 1e9 would need over ten billion steps.
    EXPECT_LE(CObjCylinder::RangeStripAngles(-1e30f, 1e30f).size(), 1001u);
    EXPECT_LE(CObjCylinder::RangeStripAngles(0.0f, 1e9f).size(), 1001u);
}

TEST(CObjCylinder, TransformKeepsTheCoveredSectorsOnTheSameMantle)
{
    CObjCylinder c(0);
    c.SetBaseCenter(1, 2, 3);
    c.SetTopCenter(3, 1, 7);
    c.SetRadius(2);
    const float theta = 0.7f;
    c.AppendValuePair(theta, theta + 1.0f);
    auto mantlePoint = [](const CObjCylinder& cyl, float angle, float* p) {
        float d[3];
        cyl.GetDirection(d[0], d[1], d[2]);
        float u[3], v[3], w[3];
        orvena::objects::GetFrameRows(d, u, v, w);
        // Range angles start on v and turn towards u, whereas the rim samples above start on u.
        // Mixing the two conventions would place a sector wrongly.
        for (int k = 0; k < 3; ++k)
            p[k] = cyl.m_fBaseCenter[k] + cyl.GetRadius() * (std::sin(angle) * u[k] + std::cos(angle) * v[k]);
    };
    float before[3];
    mantlePoint(c, theta, before);
    CORVAQTrafo t;
    t.SetRotationAboutAxis(0.5, -1, 2, 0.36, 0.48, 0.8, 1.1);
    t.m_dTx += 4;
    c.Transform(t);
    float expected[3] = {before[0], before[1], before[2]};
    orvena::objects::TransformPointByTrafo(t, expected);
    float after[3];
    // The start angle is read back after the transform, because the frame rebuilt from the new
    // axis may be turned about it. The new angle in the new frame must hit the moved point.
    mantlePoint(c, c.GetValuePairs()[0], after);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(after[k], expected[k], 1e-4f);
    // Start and end shift by the same amount, so the sector stays 1 radian wide.
    EXPECT_NEAR(c.GetValuePairs()[1] - c.GetValuePairs()[0], 1.0f, 1e-6f);
}

class CylinderDoc : public DocFixture {};

TEST_F(CylinderDoc, DuplicateCopiesTheRanges)
{
    auto* c = Add(new CObjCylinder(0));
    c->SetTopCenter(0, 0, 1);
    c->SetRadius(1);
    c->AppendValuePair(5.0f, 1.0f);
    c->SetStatus("Detected");
    ASSERT_EQ(c->Duplicate(), 0);
    auto* copy = dynamic_cast<CObjCylinder*>(Last());
    ASSERT_NE(copy, c);
    ASSERT_NE(copy, nullptr);
    // A wrapping range is copied as stored, with its end still below its start.
    EXPECT_EQ(copy->GetValuePairs(), (std::vector<float>{5.0f, 1.0f}));
    EXPECT_EQ(copy->GetStatus(), "Detected, copied");
    EXPECT_EQ(copy->GetDisplayMode(), 13);
}

}   // namespace
