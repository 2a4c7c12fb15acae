// The conversions between indexed clouds (kind 17) and record clouds (kind 1).

#include <gtest/gtest.h>

#include "core/CORVAPoint.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "pointcloud/CORVAEditFunc.h"

namespace {

TEST(ConvertPointCloudToPtCloud, CopiesPointsLookBoxAndAverageDistance)
{
    CObjPointCloud source(0, 1);
    const float xs[] = {0.0f, 1.0f, 3.0f, 6.0f};
    for (float x : xs)
        source.AddNewPoint(x, 2.0f * x, -1.0f);
    source.ComputeBoundingBox();
    source.SetColor(0x00123456u);
    source.SetMosaicIndex(4);
    source.SetPointSize(3.5f);
    source.SetDisplayMode(dispPolyline);
    source.SetVisible(0);
    // A negative value marks the distance as not yet computed. The conversion has to compute it,
    // and the checks below expect it in the source as well as in the target.
    ASSERT_LT(source.m_fAvgPointDistance, 0.0f);   // not computed yet

    CObjPtCloud target;
    // Values the conversion could not produce by chance: 99 has to be overwritten, while the flag
    // has to survive although the copied normals are zero.
    target.m_fAvgPointDistance = 99.0f;
    target.m_bHasNormals = 1;
    CORVAEditFunc edit;
    const float distance = edit.ConvertPointCloudToPtCloud(source, target);

    // The same value as a twin cloud computes for itself.
    CObjPointCloud twin(0, 1);
    for (float x : xs)
        twin.AddNewPoint(x, 2.0f * x, -1.0f);
    twin.ComputeBoundingBox();
    EXPECT_GT(distance, 0.0f);
    // Exact, because the twin holds the same points and has to run through the same arithmetic.
    EXPECT_EQ(distance, twin.GetAveragePointDistance());
    EXPECT_FLOAT_EQ(source.m_fAvgPointDistance, distance);
    EXPECT_FLOAT_EQ(target.m_fAvgPointDistance, distance);
    ASSERT_EQ(target.GetNumPoints(), 4);
    for (int i = 0; i < 4; ++i) {
        const CORVAPt& p = target.m_vPoints[static_cast<size_t>(i)];
        EXPECT_EQ(p.x, xs[i]);
        EXPECT_EQ(p.y, 2.0f * xs[i]);
        EXPECT_EQ(p.z, -1.0f);
        EXPECT_EQ(p.nx, 0.0f);
        EXPECT_EQ(p.ny, 0.0f);
        EXPECT_EQ(p.nz, 0.0f);
        EXPECT_EQ(p.colour, CORVAPt::DefaultColour);
        EXPECT_EQ(p.tag, 0);
    }
    EXPECT_EQ(target.GetColor(), 0x00123456u);
    EXPECT_EQ(target.GetMosaicIndex(), 4);
    EXPECT_FLOAT_EQ(target.GetPointSize(), 3.5f);
    EXPECT_EQ(target.GetDisplayMode(), dispPolyline);
    EXPECT_EQ(target.GetVisible(), 0);
    EXPECT_EQ(target.m_bHasNormals, 1);   // left as it was
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(target.m_fBBox[k], source.m_fBBox[k]) << k;
}

TEST(ConvertPointCloudToPtCloud, ASinglePointHasNoAverageDistance)
{
    CObjPointCloud source(0, 1);
    source.AddNewPoint(1.0f, 2.0f, 3.0f);
    source.ComputeBoundingBox();
    CObjPtCloud target;
    CORVAEditFunc edit;
    // One point has no neighbour to measure, so -1 is both returned and stored.
    EXPECT_EQ(edit.ConvertPointCloudToPtCloud(source, target), -1.0f);
    EXPECT_EQ(target.GetNumPoints(), 1);
    EXPECT_EQ(target.m_fAvgPointDistance, -1.0f);
}

TEST(ConvertPtCloudToPointCloud, CopiesPointsAndLookAndSetsTheBox)
{
    CObjPtCloud source;
    // The points are written straight into the vector and no box is computed for the source, so
    // the box checked at the end has to come from the points.
    source.m_vPoints = {CORVAPt(), CORVAPt(), CORVAPt()};
    for (int i = 0; i < 3; ++i) {
        source.m_vPoints[static_cast<size_t>(i)].x = float(i);
        source.m_vPoints[static_cast<size_t>(i)].z = -2.0f * float(i);
    }
    source.SetColor(0x00654321u);
    source.SetMosaicIndex(7);
    source.SetPointSize(2.5f);
    source.SetDisplayMode(dispPolyline);
    source.SetVisible(0);
    CObjPointCloud target(0, 1);
    target.AddNewPoint(9.0f, 9.0f, 9.0f);   // kept: the points are appended
    CORVAEditFunc().ConvertPtCloudToPointCloud(source, target);
    ASSERT_EQ(target.GetNumPoints(), 4);
    for (int i = 0; i < 3; ++i) {
        // Index 0 holds the point that was there before, so the copied points start at 1.
        EXPECT_EQ(target.GetPoint(i + 1)->x, float(i));
        EXPECT_EQ(target.GetPoint(i + 1)->z, -2.0f * float(i));
    }
    EXPECT_EQ(target.GetColor(), 0x00654321u);
    EXPECT_EQ(target.GetMosaicIndex(), 7);
    EXPECT_FLOAT_EQ(target.GetPointSize(), 2.5f);
    EXPECT_EQ(target.GetDisplayMode(), dispPolyline);
    // The source was hidden with 0, yet the target keeps its own 1. The opposite conversion above
    // does copy visibility.
    EXPECT_EQ(target.GetVisible(), 1) << "visibility is the caller's";
    float box[6];
    target.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    EXPECT_EQ(box[0], 0.0f);
    // The box spans old and new points together: the lower x of 0 comes from a copied point, the
    // upper 9 from the one kept, as the copied ones reach only x = 2.
    EXPECT_EQ(box[1], 9.0f);
}

}   // namespace
