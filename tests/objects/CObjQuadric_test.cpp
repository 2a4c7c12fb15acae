// Quadric patch object and its calculator.

#include "objects/CObjQuadric.h"

#include <gtest/gtest.h>

#include <cmath>

#include "PrimitiveTestSupport.h"
#include "objects/CCalcFitQuadric.h"
#include "objects/CObjPointCloud.h"

namespace {

using orvena::test::DocFixture;

// c0 = c2 = 1 over a 10 x 4 patch at the origin, axis +z.
void MakeBowl(CObjQuadric& q)
{
    q.m_fCoefficients[0] = 1;
    q.m_fCoefficients[2] = 1;
    q.m_fSize[0] = 10;
    q.m_fSize[1] = 4;
}

TEST(CObjQuadric, BowlDistanceAndLineIntersection)
{
    CObjQuadric q(0);
    EXPECT_EQ(q.GetKind(), 13);
    EXPECT_EQ(q.GetDisplayMode(), 6);
    MakeBowl(q);
    const float p[3] = {1, 1, 5};
    EXPECT_EQ(q.GetSquaredDistance(p), 9.0f);

    const float S[3] = {0, 0, 4}, D[3] = {1, 0, 0};
    float hit[3] = {0, 0, 0};
    EXPECT_EQ(q.IntersectLine(S, D, hit), 4.0f);
    EXPECT_EQ(hit[0], -2.0f);
    EXPECT_EQ(hit[2], 4.0f);
    EXPECT_EQ(q.IntersectLine(S, D, nullptr), 4.0f);

    const float below[3] = {0, 0, -1};
    float untouched[3] = {7, 7, 7};
    EXPECT_EQ(q.IntersectLine(below, D, untouched), -1.0f);
    EXPECT_EQ(untouched[0], 7.0f);
}

TEST(CObjQuadric, LinearCasesDoNotDivideByZero)
{
    CObjQuadric q(0);
    MakeBowl(q);
    // Along the axis the equation is linear: one crossing at h(u, v).
    const float S[3] = {1, -1, 10}, down[3] = {0, 0, -1};
    float hit[3];
    EXPECT_FLOAT_EQ(q.IntersectLine(S, down, hit), 64.0f);
    EXPECT_FLOAT_EQ(hit[2], 2.0f);
    // A flat patch (all coefficients 0) and a line in its plane: no crossing.
    CObjQuadric flat(0);
    flat.m_fSize[0] = flat.m_fSize[1] = 4;
    const float inPlane[3] = {-1, 0, 0}, along[3] = {1, 0, 0};
    EXPECT_EQ(flat.IntersectLine(inPlane, along, hit), -1.0f);
    const float above[3] = {0, 0, 1};
    EXPECT_EQ(flat.IntersectLine(above, along, hit), -1.0f);
    // ... while a line across it hits.
    const float slanted[3] = {0.6f, 0, -0.8f};
    EXPECT_NEAR(flat.IntersectLine(above, slanted, hit), 1.5625f, 1e-5f);
    EXPECT_NEAR(hit[0], 0.75f, 1e-6f);
}

TEST(CObjQuadric, PatchFrameFollowsTheAxis)
{
    CObjQuadric q(0);
    MakeBowl(q);
    const float axis[3] = {1, 0, 0};
    std::copy(axis, axis + 3, q.m_fAxis);
    q.m_fOrigin[1] = 5;
    // A point 3 mm up the axis above the origin: w = 3, h(0, 0) = 0.
    const float p[3] = {3, 5, 0};
    EXPECT_NEAR(q.GetSquaredDistance(p), 9.0f, 1e-5f);
}

TEST(CObjQuadric, GridCounts)
{
    struct Case {
        float width, length;
        int nu, nv;
    } cases[] = {
        {10, 4, 50, 20},   {10, 0.3f, 50, 2}, {4, 10, 20, 50}, {7, 7, 50, 50},
        {10, 0.5f, 50, 3}, {0, 0, 0, 0},      {10, 0, 50, 2},
    };
    for (const Case& c : cases) {
        CObjQuadric q(0);
        q.m_fSize[0] = c.width;
        q.m_fSize[1] = c.length;
        int nu = -1, nv = -1;
        q.GetGridSize(nu, nv);
        EXPECT_EQ(nu, c.nu) << c.width << " x " << c.length;
        EXPECT_EQ(nv, c.nv) << c.width << " x " << c.length;
    }
}

TEST(CObjQuadric, BoundingBoxOfTheSampledPatchAndInfo)
{
    CObjQuadric q(0);
    MakeBowl(q);
    q.ComputeBoundingBox();
    float b[6];
    q.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    EXPECT_FLOAT_EQ(b[0], -5.0f);
    EXPECT_FLOAT_EQ(b[1], 5.0f);
    EXPECT_FLOAT_EQ(b[2], -2.0f);
    EXPECT_FLOAT_EQ(b[3], 2.0f);
    EXPECT_FLOAT_EQ(b[5], 29.0f);
    EXPECT_GE(b[4], 0.0f);
    std::string info;
    q.GetInfo(info);
    EXPECT_EQ(info,
              "Origin:    0.000    0.000    0.000\n"
              "Axis:    0.000    0.000    1.000\n"
              "Width:   10.000\n"
              "Length:    4.000\n"
              "Coefficients:    1.000    0.000    1.000    0.000    0.000\n");
    float c[3] = {9, 9, 9};
    q.GetCenter(c);
    EXPECT_EQ(c[0], 0.0f);
}

TEST(CCalcFitQuadric, HeightAndSamplesWorkOnTheBoundFields)
{
    float origin[3] = {1, 2, 3}, axis[3] = {0, 0, -1}, size[2] = {2, 4}, c[5] = {1, 2, 3, 4, 5};
    CCalcFitQuadric calc(origin, axis, size, c);
    EXPECT_FLOAT_EQ(calc.GetHeight(1, 2), 1 + 4 + 12 + 4 + 10);
    c[4] = 0;   // bound by address: the change is seen
    EXPECT_FLOAT_EQ(calc.GetHeight(1, 2), 21.0f);
    CObjPointCloud cloud(0, 1);
    calc.SampleToObject(3, 2, &cloud);
    ASSERT_EQ(cloud.GetNumPoints(), 6);
    // i outer, j inner; the frame of −z is the half turn about x (v and w
    // flip sign).
    const CORVAPoint* p = cloud.GetPoint(0);   // u = −1, v = −2
    const float h = calc.GetHeight(-1, -2);
    EXPECT_FLOAT_EQ(p->x, 1 - 1);
    EXPECT_FLOAT_EQ(p->y, 2 + 2);
    EXPECT_FLOAT_EQ(p->z, 3 - h);
    EXPECT_FLOAT_EQ(cloud.GetPoint(1)->y, 2 - 2);   // u = −1, v = +2
    EXPECT_FLOAT_EQ(cloud.GetPoint(2)->x, 1);       // u = 0
    // A single row does not divide by zero.
    calc.SampleToObject(1, 1, &cloud);
    ASSERT_EQ(cloud.GetNumPoints(), 1);
    EXPECT_FLOAT_EQ(cloud.GetPoint(0)->x, 1.0f);
}

class QuadricDoc : public DocFixture {};

TEST_F(QuadricDoc, DuplicateIsCalledCopied)
{
    auto* q = Add(new CObjQuadric(0));
    MakeBowl(*q);
    q->ComputeBoundingBox();
    q->SetStatus("Fitted");
    ASSERT_EQ(q->Duplicate(), 0);
    auto* copy = dynamic_cast<CObjQuadric*>(Last());
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, q);
    EXPECT_EQ(copy->GetStatus(), "Copied");
    EXPECT_EQ(copy->m_fSize[0], 10.0f);
    EXPECT_EQ(copy->m_fCoefficients[2], 1.0f);
    float b[6];
    copy->GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    EXPECT_FLOAT_EQ(b[5], 29.0f);
}

}   // namespace
