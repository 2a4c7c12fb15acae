// Drawing of CObjPointCloud read back as pixels (world (i, j) at pixel
// (i, j)), and its point pick over the pointed-to positions.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "CloudPickCases.h"
#include "MeshDrawTestSupport.h"
#include "core/CORVAApp.h"
#include "objects/CObjPointCloud.h"
#include "platform/testing/TestDoubles.h"

namespace {

using orvena::platform::testing::TestServices;
using orvena::test::AnyLitNear;
using orvena::test::IsBlack;
using orvena::test::NearRgb;
using orvena::test::PixelRgb;
using orvena::test::Rgb;
using orvena::test::SetViewColour;

// Draws a cloud into the pixel view and reads the result back. The app settings start out neutral,
// and a test changes them after Prepare and before Redraw.
class PointCloudDraw : public orvena::test::PixelViewTest {
protected:
    void SetUp() override
    {
        PixelViewTest::SetUp();
        // The default size is added to the cloud's own point size, so 0 leaves the latter as it
        // is; a sampling of 1 draws each point.
        m_app.m_fDefaultPtSize = 0.0f;
        m_app.m_nDispSampling = 1;
    }
    // Call this after adding the points, since it computes the box from them. A test that wants
    // another box must set it afterwards.
    void Prepare(CObjPointCloud& cloud, int mode, float pointSize)
    {
        cloud.m_pApp = &m_app;
        cloud.m_nDisplayMode = mode;
        cloud.SetPointSize(pointSize);
        cloud.ComputeBoundingBox();
    }
    void Redraw(CObjPointCloud& cloud, int pass = 1, int label = 0)
    {
        ClearView();
        // Draw takes the current GL colour, so the colour a view would set has to be in place
        // before the call.
        SetViewColour(cloud.GetColor());
        cloud.Draw(pass, label);
    }
    bool Lit(int x, int y) const { return !IsBlack(PixelRgb(*m_gl, x, y)); }
    static float PointSize()
    {
        GLfloat v = 0;
        glGetFloatv(GL_POINT_SIZE, &v);
        return v;
    }

    // Members are built in this order and destroyed in reverse, so the services exist for the
    // whole life of m_app.
    TestServices m_services;
    CORVAApp m_app;
};

TEST_F(PointCloudDraw, PointsWithStrideAndDefaultSizeInTheViewColour)
{
    CObjPointCloud cloud(0, 1);
    for (int i = 0; i < 10; ++i)
        cloud.AddNewPoint(4.0f + 6.0f * static_cast<float>(i), 20, 0);
    Prepare(cloud, dispPoints, 1.0f);
    cloud.SetColor(0x000000FFu);   // red in bits 0-7
    m_app.m_nDispSampling = 3;
    m_app.m_fDefaultPtSize = 2.0f;
    Redraw(cloud);
    // Stride 3 leaves points 0, 3, 6 and 9, at x = 4, 22, 40 and 58. With 6 pixels between
    // neighbours, a 3-pixel point cannot light the next position.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(Lit(4 + 6 * i, 20), i % 3 == 0) << "point " << i;
    EXPECT_TRUE(NearRgb(PixelRgb(*m_gl, 4, 20), Rgb{255, 0, 0}));
    EXPECT_TRUE(Lit(5, 20));   // size 2 + 1
    EXPECT_FLOAT_EQ(PointSize(), 3.0f);

    // The label argument is ignored: the label pass draws as the normal pass.
    cloud.m_strLabelText = "Cloud";
    Redraw(cloud, 1, 1);
    EXPECT_TRUE(Lit(4, 20));

    // Pass 2: every 10th point whatever "DispSampling" says, after the box.
    CObjPointCloud many(0, 1);
    for (int i = 0; i < 20; ++i)
        many.AddNewPoint(2.0f + 3.0f * static_cast<float>(i), 30, 0);
    Prepare(many, dispPoints, 1.0f);
    // Pass 2 also draws the box. The one from Prepare hugs the row y = 30 and would light the
    // pixels of skipped points; this one has its edges outside the view.
    many.SetBoundingBox(-20, 90, -20, 90, -20, 20);
    m_app.m_nDispSampling = 1;
    m_app.m_fDefaultPtSize = 0.0f;
    // Points 0 and 10 remain, at x = 2 and x = 32.
    Redraw(many, 2);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(Lit(2 + 3 * i, 30), i % 10 == 0) << "point " << i;
    Redraw(many, 3);
    EXPECT_FALSE(Lit(2, 30));
}

TEST_F(PointCloudDraw, DrawFlagsDoNotApply)
{
    CObjPointCloud cloud(0, 1);
    cloud.AddNewPoint(16, 16, 0);
    Prepare(cloud, dispPoints, 3.0f);
    cloud.m_cDrawFlags = 4 | 8 | 1;   // spheres, normals, numbers: not for this class
    Redraw(cloud);
    EXPECT_TRUE(Lit(16, 16));
    EXPECT_FALSE(Lit(18, 16));   // a 3-pixel point, not a sphere

    CObjPointCloud triangle(0, 1);
    triangle.AddNewPoint(8, 8, 0);
    triangle.AddNewPoint(56, 8, 0);
    triangle.AddNewPoint(32, 56, 0);
    Prepare(triangle, dispPolyline, 1.0f);
    triangle.m_cDrawFlags = 2;   // closed: not for this class
    Redraw(triangle);
    // The three probes are the edge midpoints: (32, 8) and (44, 32) lie on the open line, (20, 32)
    // on the closing edge that must stay dark.
    EXPECT_TRUE(AnyLitNear(*m_gl, 32, 8));
    EXPECT_TRUE(AnyLitNear(*m_gl, 44, 32));
    EXPECT_FALSE(AnyLitNear(*m_gl, 20, 32));
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_FLOAT_EQ(width, 1.0f);
}

TEST_F(PointCloudDraw, OnePointPolylineIsEnlarged)
{
    CObjPointCloud one(0, 1);
    one.AddNewPoint(32, 32, 0);
    Prepare(one, dispPolyline, 2.0f);
    // The plain sum 1 + 2 = 3 would end one pixel from the centre, so light two pixels out proves
    // the enlargement. Afterwards GL is back at the cloud's own size of 2.
    m_app.m_fDefaultPtSize = 1.0f;
    Redraw(one);
    EXPECT_TRUE(Lit(34, 32));
    EXPECT_TRUE(Lit(30, 32));
    EXPECT_FALSE(Lit(37, 32));
    EXPECT_FLOAT_EQ(PointSize(), 2.0f);
}

class PointCloudPick : public ::testing::TestWithParam<orvena::test::CloudPickCase> {};

// Same rows as the value cloud; a null entry in front of the points shifts
// the indices by one and is never picked.
TEST_P(PointCloudPick, NearestPointInTheDepthWindow)
{
    const auto& c = GetParam();
    for (bool leadingNull : {false, true}) {
        CObjPointCloud cloud(0, 1);
        if (leadingNull)
            cloud.m_vPoints.push_back(nullptr);
        for (const auto& p : c.points)
            cloud.AddNewPoint(p[0], p[1], p[2]);
        // Values that no row expects, so an output that a hit fails to write is noticed.
        int index = 99, element = 99;
        float hit[3] = {7, 7, 7};
        const float d = cloud.Pick(c.S, c.D, c.tolerance2, &index, &element, hit);
        if (c.expectedIndex < 0) {
            EXPECT_EQ(d, -1.0f);
            // Not a return: the variant with the leading null still has to run.
            continue;
        }
        // The tolerance is relative for distances above 1 and absolute below.
        EXPECT_NEAR(d, c.expectedDistance, 1e-5f * std::max(1.0f, c.expectedDistance));
        EXPECT_EQ(index, c.expectedIndex + (leadingNull ? 1 : 0));
        EXPECT_EQ(element, -1);
        // Compared exactly, because the hit is the stored point itself and not its foot on the
        // ray.
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(hit[k], c.points[static_cast<size_t>(c.expectedIndex)][static_cast<size_t>(k)]);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, PointCloudPick, ::testing::ValuesIn(orvena::test::CloudPickCases()),
                         [](const auto& info) { return info.param.name; });

TEST(PointCloudPickTest, RayPointTestAndBorrowedPoints)
{
    CObjPointCloud owner(0, 1);
    owner.AddNewPoint(0.3f, 0, 5);
    const float P[3] = {0.3f, 0, 5}, S[3] = {0, 0, 10}, D[3] = {0, 0, -1};
    // P lies 0.3 beside the ray, 0.09 squared: inside tolerance 0.25, outside 0.04. The result is
    // the squared distance from S to the foot (0, 0, 5), so 25, whereas Pick returns the plain
    // distance 5.
    EXPECT_FLOAT_EQ(owner.RayPointTest(P, S, D, 0.25f), 25.0f);
    EXPECT_EQ(owner.RayPointTest(P, S, D, 0.04f), -1.0f);

    // A borrowing cloud picks the positions it points to.
    CObjPointCloud view(0, 0);
    view.AddPoint(owner.GetPoint(0));
    int index = -5;
    EXPECT_FLOAT_EQ(view.Pick(S, D, 0.25f, &index, nullptr, nullptr), 5.0f);
    EXPECT_EQ(index, 0);
    // Moving the owner's point moves it for the borrower too: 2 squared is 4, beyond 0.25, so the
    // pick now misses.
    owner.GetPoint(0)->x = 2.0f;
    EXPECT_EQ(view.Pick(S, D, 0.25f, nullptr, nullptr, nullptr), -1.0f);
}

}   // namespace
