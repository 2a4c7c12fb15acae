/*
 * Checks a line segment held as two end points: direction, info text, sampling, box, transform and
 * duplication. The first ComputeBoundingBox fills a small drawing cloud with the end points, and
 * later calls reuse it. Moving an end point with a setter therefore leaves the drawing and box
 * behind, while Transform renews both.
 */
#include "objects/CObjLine.h"

#include <gtest/gtest.h>

#include "PrimitiveTestSupport.h"
#include "core/CORVAQTrafo.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"

namespace {

using orvena::test::DocFixture;

TEST(CObjLine, ConstructionDirectionAndInfo)
{
    CObjLine l(4);
    EXPECT_EQ(l.GetKind(), 5);
    EXPECT_EQ(l.GetDisplayMode(), 5);
    float x = 1, y = 1, z = 1;
    l.GetEndPoint(x, y, z);
    EXPECT_EQ(x, 0.0f);
    l.SetEndPoint(3, 4, 0);
    float d[3];
    // The return value is the length and the outputs are the unit vector: (3, 4, 0) gives 5 and
    // (0.6, 0.8, 0).
    EXPECT_EQ(l.GetDirection(d[0], d[1], d[2]), 5.0f);
    EXPECT_FLOAT_EQ(d[0], 0.6f);
    EXPECT_FLOAT_EQ(d[1], 0.8f);
    // The old text shows that GetInfo replaces the string rather than appending to it.
    std::string info = "old";
    l.GetInfo(info);
    EXPECT_EQ(info, "Line Point:    0.000    0.000    0.000\nLine Vector:    0.600    0.800    0.000\n");

    CObjLine degenerate(0);
    degenerate.SetStartPoint(1, 2, 3);
    degenerate.SetEndPoint(1, 2, 3);
    // With equal end points the length is 0 and the direction stays zero instead of becoming NaN.
    EXPECT_EQ(degenerate.GetDirection(d[0], d[1], d[2]), 0.0f);
    EXPECT_EQ(d[0], 0.0f);
    degenerate.GetInfo(info);
    EXPECT_EQ(info, "Line Point:    1.000    2.000    3.000\nLine Vector:    0.000    0.000    0.000\n");
}

TEST(CObjLine, SampleToCloud)
{
    CObjLine l(0);
    l.SetEndPoint(4, 0, 0);
    CObjPtCloud cloud;
    // This stray point must vanish: line sampling empties the cloud first, whereas circle sampling
    // appends.
    cloud.AddPoint(CORVAPt());
    l.SampleToCloud(5, cloud);
    ASSERT_EQ(cloud.GetNumPoints(), 5);
    for (int i = 0; i < 5; ++i) {
        // Both ends are included, so five samples over length 4 are 4 / (5 - 1) = 1 apart.
        EXPECT_EQ(cloud.m_vPoints[static_cast<size_t>(i)].x, static_cast<float>(i));
        EXPECT_EQ(cloud.m_vPoints[static_cast<size_t>(i)].colour, CORVAPt::DefaultColour);
    }
    float b[6];
    cloud.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    // The sampling call has also refreshed the cloud's box, since nothing else computes it here.
    EXPECT_EQ(b[1], 4.0f);
    l.SetStartPoint(1, 1, 1);
    // A single sample is the start point; the spacing formula would divide by zero here.
    l.SampleToCloud(1, cloud);
    ASSERT_EQ(cloud.GetNumPoints(), 1);
    EXPECT_EQ(cloud.m_vPoints[0].x, 1.0f);
    l.SampleToCloud(0, cloud);
    EXPECT_EQ(cloud.GetNumPoints(), 0);
    // Zero and negative counts leave the cloud empty.
    l.SampleToCloud(-3, cloud);
    EXPECT_EQ(cloud.GetNumPoints(), 0);
}

TEST(CObjLine, DrawingCloudAndBoxStayAtTheFirstPoints)
{
    CObjLine l(0);
    l.SetStartPoint(0, 0, 0);
    l.SetEndPoint(2, 0, 0);
    l.ComputeBoundingBox();
    EXPECT_EQ(l.GetDrawingCloud().GetNumPoints(), 2);
    l.SetEndPoint(10, 0, 0);
    l.ComputeBoundingBox();
    float b[6];
    l.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    EXPECT_EQ(b[1], 2.0f);
    EXPECT_FLOAT_EQ(b[2], -0.01f);
    float c[3];
    l.GetCenter(c);
    EXPECT_EQ(c[0], 5.0f);   // the centre is the midpoint of the current points
}

TEST(CObjLine, TransformMovesPointsAndRefillsTheDrawing)
{
    CObjLine l(0);
    l.SetEndPoint(2, 0, 0);
    l.ComputeBoundingBox();
    CORVAQTrafo t;
    // The first nine values are the rotation by columns, the last three the translation. The end
    // point (2, 0, 0) turns to (0, 2, 0) and rises to (0, 2, 5).
    t.SetFromMatrix(0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 5);   // quarter turn about z, then up 5
    l.Transform(t);
    float x, y, z;
    l.GetEndPoint(x, y, z);
    EXPECT_NEAR(x, 0.0f, 1e-6f);
    EXPECT_NEAR(y, 2.0f, 1e-6f);
    EXPECT_NEAR(z, 5.0f, 1e-6f);
    float b[6];
    l.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    EXPECT_NEAR(b[3], 2.0f, 1e-6f);
    EXPECT_EQ(l.GetDrawingCloud().GetNumPoints(), 2);
    EXPECT_NEAR(l.GetDrawingCloud().GetPoint(1)->y, 2.0f, 1e-6f);
}

class LineDoc : public DocFixture {};

TEST_F(LineDoc, DuplicateHasTheSamePointsAndItsOwnEmptyDrawing)
{
    auto* l = Add(new CObjLine(0));
    l->SetStartPoint(1, 2, 3);
    l->SetEndPoint(4, 5, 6);
    l->ComputeBoundingBox();
    l->SetStatus("Fitted");
    ASSERT_EQ(l->Duplicate(), 0);
    auto* copy = dynamic_cast<CObjLine*>(Last());
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, l);
    float x, y, z;
    copy->GetEndPoint(x, y, z);
    EXPECT_EQ(z, 6.0f);
    EXPECT_EQ(copy->GetStatus(), "Fitted, copied");
    EXPECT_EQ(copy->GetDrawingCloud().GetNumPoints(), 0);
    float b[6];
    copy->GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    // The copy starts with the box of the original, although its drawing cloud is still empty.
    EXPECT_EQ(b[5], 6.0f);
}

}   // namespace
