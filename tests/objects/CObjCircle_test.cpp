// Circle and ellipse objects.

#include "objects/CObjCircle.h"

#include <gtest/gtest.h>

#include <cmath>

#include "PrimitiveTestSupport.h"
#include "core/CORVAQTrafo.h"
#include "objects/CObjEllipse.h"
#include "objects/CObjPtCloud.h"

namespace {

using orvena::test::DocFixture;

constexpr float kPi = 3.1415927f;

TEST(CObjCircle, SamplesStartOnTheFirstFrameAxisAndRunCounterClockwise)
{
    CObjCircle c;
    EXPECT_EQ(c.GetKind(), 8);
    EXPECT_EQ(c.GetDisplayMode(), 5);
    EXPECT_EQ(c.GetId(), 0);
    c.SetNormal(0, 0, 1);
    c.SetRadius(2);
    CObjPtCloud cloud;
    // Eight samples are 45 degrees apart, so index 0 lies at (2, 0) and index 2, a quarter turn
    // on, at (0, 2).
    c.SampleToCloud(8, cloud);
    ASSERT_EQ(cloud.GetNumPoints(), 8);
    EXPECT_FLOAT_EQ(cloud.m_vPoints[0].x, 2.0f);
    EXPECT_EQ(cloud.m_vPoints[0].y, 0.0f);
    EXPECT_NEAR(cloud.m_vPoints[2].x, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(cloud.m_vPoints[2].y, 2.0f);
    EXPECT_EQ(cloud.m_vPoints[5].colour, CORVAPt::DefaultColour);
    // The cloud is appended to, not emptied.
    c.SampleToCloud(4, cloud);
    EXPECT_EQ(cloud.GetNumPoints(), 12);

    // Normal −z: the frame is the half turn about x, the samples run through −y.
    c.SetNormal(0, 0, -1);
    // A fresh cloud is needed because sampling appends: in the old one, index 0 would still be a
    // sample taken with normal +z.
    CObjPtCloud down;
    c.SampleToCloud(8, down);
    EXPECT_FLOAT_EQ(down.m_vPoints[0].x, 2.0f);
    // Sample 1 sits 45 degrees along, at y = -2·sin 45°, about -1.41.
    EXPECT_LT(down.m_vPoints[1].y, 0.0f);
}

TEST(CObjCircle, BoxIsFlatAndWidenedAndSamplesAreKept)
{
    CObjCircle c;
    c.SetNormal(0, 0, 1);
    c.SetRadius(2);
    // The box comes from a kept sample cloud that this call fills. With 10000 samples, indices 0,
    // 2500, 5000 and 7500 fall on the axis extremes, so the box reaches the full radius of 2. The
    // flat z extent is widened by 0.01 on either side.
    c.ComputeBoundingBox();
    float b[6];
    c.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    EXPECT_FLOAT_EQ(b[0], -2.0f);
    EXPECT_FLOAT_EQ(b[1], 2.0f);
    EXPECT_FLOAT_EQ(b[3], 2.0f);
    EXPECT_FLOAT_EQ(b[4], -0.01f);
    EXPECT_FLOAT_EQ(b[5], 0.01f);
    EXPECT_EQ(c.GetSampleCloud().GetNumPoints(), 10000);
    EXPECT_TRUE(c.GetSampleCloud().m_cDrawFlags & CObjPtCloud::drawClosed);
    EXPECT_EQ(c.GetSampleCloud().GetDisplayMode(), 5);
    // A radius set later does not reach the kept samples.
    c.SetRadius(5);
    // The second call finds the cloud already filled and reuses it, so the box still shows radius
    // 2 although the circle now has radius 5.
    c.ComputeBoundingBox();
    c.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    EXPECT_FLOAT_EQ(b[1], 2.0f);
}

TEST(CObjCircle, InfoAndCentre)
{
    CObjCircle c;
    c.SetCenter(1, -2, 3.5f);
    c.SetNormal(0, 1, 0);
    c.SetRadius(12.25f);
    std::string info;
    c.GetInfo(info);
    EXPECT_EQ(info,
              "Radius:   12.250\n"
              "Center:    1.000   -2.000    3.500\n"
              "Normal:    0.000    1.000    0.000\n");
    float centre[3];
    c.GetCenter(centre);
    EXPECT_EQ(centre[1], -2.0f);
}

// Unlike SetRadius, Transform must bring the kept samples and the box up to date, since the test
// reads the box straight afterwards with no ComputeBoundingBox in between.
TEST(CObjCircle, TransformMovesTheCircleAndRenewsItsSamples)
{
    CObjCircle c;
    c.SetNormal(0, 0, 1);
    c.SetRadius(1);
    c.ComputeBoundingBox();
    CORVAQTrafo t;
    // The first three numbers are a point on the axis, the next three its direction, the last the
    // angle in radians.
    t.SetRotationAboutAxis(0, 0, 0, 1, 0, 0, kPi / 2);   // +z turns to −y
    t.m_dTx = 5;
    c.Transform(t);
    float n[3];
    c.GetNormal(n[0], n[1], n[2]);
    EXPECT_NEAR(n[1], -1.0f, 1e-6f);
    float b[6];
    c.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    // Centre x is 5 and the radius 1, so x starts at 4. The circle now stands in the xz plane, so
    // z reaches 1 and y keeps just the widening of 2 · 0.01.
    EXPECT_NEAR(b[0], 4.0f, 1e-5f);
    EXPECT_NEAR(b[5], 1.0f, 1e-5f);
    EXPECT_NEAR(b[3] - b[2], 0.02f, 1e-5f);   // flat in y now
}

class CircleDoc : public DocFixture {};

TEST_F(CircleDoc, DuplicateHasItsOwnEmptySamples)
{
    auto* c = Add(new CObjCircle());
    c->SetNormal(0, 0, 1);
    c->SetRadius(3);
    c->ComputeBoundingBox();
    c->SetStatus("Fitted");
    ASSERT_EQ(c->Duplicate(), 0);
    auto* copy = dynamic_cast<CObjCircle*>(Last());
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, c);
    EXPECT_EQ(copy->GetRadius(), 3.0f);
    // The box is carried over but the samples are not, so a copy can have a valid box while its
    // sample cloud is still empty.
    EXPECT_EQ(copy->GetSampleCloud().GetNumPoints(), 0);
    EXPECT_EQ(copy->GetStatus(), "Fitted, copied");
    float b[6];
    copy->GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    EXPECT_FLOAT_EQ(b[1], 3.0f);
}

// ---- ellipse ------------------------------------------------------------------

TEST(CObjEllipse, DefaultsSamplesAndAxisEnds)
{
    CObjEllipse e(5);
    EXPECT_EQ(e.GetKind(), 9);
    EXPECT_EQ(e.GetDisplayMode(), 5);
    float n[3];
    e.GetNormal(n[0], n[1], n[2]);
    EXPECT_EQ(n[0], 1.0f);

    e.SetNormal(0, 0, 1);
    e.SetAxes(3, 1);
    // The angle turns the axes within the plane frame. A quarter turn takes the A end from (3, 0)
    // to (0, 3) and the B end from (0, 1) to (-1, 0).
    e.SetAngle(kPi / 2);
    CObjPtCloud cloud;
    e.SampleToCloud(4, cloud);
    // Sampling starts at the end of axis A, so sample 0 has to agree with GetAxisEndA below.
    EXPECT_NEAR(cloud.m_vPoints[0].x, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(cloud.m_vPoints[0].y, 3.0f);
    float a[3], b[3];
    e.GetAxisEndA(a);
    e.GetAxisEndB(b);
    EXPECT_FLOAT_EQ(a[1], 3.0f);
    EXPECT_FLOAT_EQ(b[0], -1.0f);
    EXPECT_NEAR(b[1], 0.0f, 1e-6f);
}

TEST(CObjEllipse, InfoBoxAndTransformOfTheAngle)
{
    CObjEllipse e(0);
    e.SetNormal(0, 0, 1);
    e.SetAxes(3, 1);
    e.SetAngle(0.5f);
    e.SetCenter(1, 2, 3);
    std::string info;
    e.GetInfo(info);
    // The ellipse prints its angle in radians, as stored; the box prints degrees.
    EXPECT_EQ(info,
              "Axis A:    3.000\n"
              "Axis B:    1.000\n"
              "Angle:    0.500\n"
              "Center:    1.000    2.000    3.000\n"
              "Normal:    0.000    0.000    1.000\n");
    e.ComputeBoundingBox();
    EXPECT_EQ(e.GetSampleCloud().GetNumPoints(), 1000);

    // A rigid transform must carry the axis end A along with it, whatever the
    // new plane frame looks like.
    float endA[3];
    // Read before the transform, because the ellipse changes in place. The angle is relative to a
    // frame that depends on the normal, so Transform has to adjust it as well as the centre and
    // normal; a stale angle would put the axis end elsewhere on the plane.
    e.GetAxisEndA(endA);
    CORVAQTrafo t;
    // The axis is oblique but of unit length (0.2304 + 0.36 + 0.4096 = 1), so the normal really
    // tilts and the frame changes.
    t.SetRotationAboutAxis(1, 2, 3, 0.48, 0.6, 0.64, 2.2);
    t.m_dTy -= 3;
    e.Transform(t);
    const double* R = t.m_dR;
    const double expected[3] = {R[0] * endA[0] + R[3] * endA[1] + R[6] * endA[2] + t.m_dTx,
                                R[1] * endA[0] + R[4] * endA[1] + R[7] * endA[2] + t.m_dTy,
                                R[2] * endA[0] + R[5] * endA[1] + R[8] * endA[2] + t.m_dTz};
    float moved[3];
    e.GetAxisEndA(moved);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(moved[k], expected[k], 1e-4) << k;
}

class EllipseDoc : public DocFixture {};

TEST_F(EllipseDoc, DuplicateCopiesFields)
{
    auto* e = Add(new CObjEllipse(0));
    e->SetAxes(4, 2);
    e->SetAngle(0.3f);
    e->SetStatus("Read");
    ASSERT_EQ(e->Duplicate(), 0);
    auto* copy = dynamic_cast<CObjEllipse*>(Last());
    ASSERT_NE(copy, nullptr);
    float a, b;
    copy->GetAxes(a, b);
    EXPECT_EQ(a, 4.0f);
    EXPECT_EQ(b, 2.0f);
    EXPECT_EQ(copy->GetAngle(), 0.3f);
    EXPECT_EQ(copy->GetStatus(), "Read, copied");
}

}   // namespace
