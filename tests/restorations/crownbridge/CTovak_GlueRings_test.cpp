// Gap crossings between two elements and the rings spanned across the gap:
// two spheres of radius 3 about x = -5 and x = +5, a gap from x = -2 to 2.

#include <gtest/gtest.h>

#include <cmath>

#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/crownbridge/CTovak_GlueTool.h"
#include "support/MeshShapes.h"

namespace {

const float AlongX[3] = {1.0f, 0.0f, 0.0f};

// Element 1 at x = -5, element 2 at x = +5 in one mesh, element 1's
// triangle count in the raster word; element 2 inverted on request.
CObjTriMesh MakePair(bool invertSecond = false)
{
    CObjTriMesh first = orvena::test::MakeIcosphere(3, 3.0f, -5.0f, 0.0f, 0.0f);
    CObjTriMesh second = orvena::test::MakeIcosphere(3, 3.0f, 5.0f, 0.0f, 0.0f);
    CORVAMeshFunc meshFunc;
    if (invertSecond)
        meshFunc.InvertOrientation(second);
    CObjTriMesh pair;
    meshFunc.MergeMeshes({&first, &second}, pair);
    pair.m_nScanGridSize = first.GetNumTriangles();
    for (CORVAMeshTri& t : pair.m_vTriangles)
        t.tag = 0;
    pair.ComputeBoundingBox();
    pair.GetMeshGrid(0.5f * pair.GetAverageEdgeLength());
    return pair;
}

CORVAPt At(float x, float y, float z)
{
    CORVAPt p;
    p.x = x, p.y = y, p.z = z;
    return p;
}

TEST(GlueRings, GapCrossingIsTheFirstPairLeavingOneElementAndEnteringTheOther)
{
    CObjTriMesh pair = MakePair(), inverted = MakePair(true);
    CTovak_GlueTool tool;
    struct Row {
        CObjTriMesh* mesh;
        float start[3], direction[3];
        int result;
        float firstX, secondX;
    };
    const Row rows[] = {
        {&pair, {0.0f, 0.013f, 0.021f}, {1.0f, 0.0f, 0.0f}, 0, -2.0f, 2.0f},
        {&pair, {0.0f, 0.013f, 0.021f}, {-1.0f, 0.0f, 0.0f}, 0, 2.0f, -2.0f},
        // Through one element only, and through none.
        {&pair, {-5.0f, 0.0f, 0.017f}, {0.0f, 1.0f, 0.0f}, -1, 0.0f, 0.0f},
        {&pair, {0.0f, 9.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, -1, 0.0f, 0.0f},
        // Normals facing the same way along the line.
        {&inverted, {0.0f, 0.013f, 0.021f}, {1.0f, 0.0f, 0.0f}, -1, 0.0f, 0.0f},
    };
    for (const Row& row : rows) {
        float a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
        ASSERT_EQ(tool.FindGapCrossing(*row.mesh, row.start, row.direction, a, b), row.result);
        if (row.result == 0) {
            EXPECT_NEAR(a[0], row.firstX, 0.05f);
            EXPECT_NEAR(b[0], row.secondX, 0.05f);
        }
    }
}

TEST(GlueRings, GapPairsNeedAtLeastHalfOfTheStartPoints)
{
    CObjTriMesh pair = MakePair();
    CTovak_GlueTool tool;
    for (const int hitting : {49, 50}) {
        CObjPtCloud starts, pairs;
        for (int i = 0; i < 100; ++i) {
            const double a = 2.0 * M_PI * i / 100.0;
            const float r = i < hitting ? 1.0f : 20.0f;
            starts.AddPoint(At(0.0f, r * static_cast<float>(std::cos(a)), r * static_cast<float>(std::sin(a))));
        }
        EXPECT_EQ(tool.GetGapPairs(pair, starts, AlongX, pairs), hitting == 50 ? 0 : -1);
        ASSERT_EQ(pairs.GetNumPoints(), 2 * hitting);
        // Each pair point lies 0.1 inside its element.
        EXPECT_LT(pairs.m_vPoints[0].x, -2.0f);
        EXPECT_GT(pairs.m_vPoints[1].x, 2.0f);
        // The spheres' surfaces at distance 1 from the axis lie at
        // x = +-(5 - sqrt(8)); each point 0.1 beyond.
        const float gap = pairs.m_vPoints[1].x - pairs.m_vPoints[0].x;
        EXPECT_NEAR(gap, 2.0f * (5.0f - std::sqrt(8.0f)) + 0.2f, 0.05f);
    }
}

TEST(GlueRings, CylinderBetweenTheGapPointsIsAClosedOutwardPontic)
{
    CObjTriMesh pair = MakePair();
    CTovak_GlueTool tool;
    const float start[3] = {0.0f, 0.013f, 0.021f};
    float p[3], q[3];
    ASSERT_EQ(tool.FindGapCrossing(pair, start, AlongX, p, q), 0);
    CObjTriMesh cylinder;
    float score = -1.0f;
    ASSERT_EQ(tool.BuildCylinderBetweenPoints(p, q, pair, 1.0f, cylinder, score), 0);
    EXPECT_EQ(score, 1.0f);
    // 100 gap pairs: 100 meridians, 52 rings, both end rings collapsed.
    EXPECT_EQ(cylinder.m_nScanGridSize, 100 + (52 << 16));
    EXPECT_EQ(cylinder.GetNumPoints(), 50 * 100 + 2);
    const auto check = orvena::test::CheckMesh(cylinder);
    EXPECT_TRUE(check.closed && check.oriented && check.edgeManifold) << check.Describe();
    EXPECT_GT(orvena::test::SignedVolume(cylinder), 0.0);
    EXPECT_TRUE(tool.IsTopNormalUp(cylinder));
}

TEST(GlueRings, OutlineRaysFindTheCurvesWithinOneMillimetre)
{
    CObjTriMesh pair = MakePair();
    CTovak_GlueTool tool;
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    for (const float lift : {0.9f, 1.1f}) {
        // The curves lie off the rays' plane by `lift` along the axis.
        CObjPtCloud curve;
        for (int i = 0; i < 64; ++i) {
            const double a = 2.0 * M_PI * (i + 0.5) / 64.0;
            curve.AddPoint(At(lift, 2.5f * static_cast<float>(std::cos(a)), 2.5f * static_cast<float>(std::sin(a))));
        }
        CObjPtCloud pairs;
        const int result = tool.GetOutlinePairsFromCurves(centre, AlongX, pair, curve, curve, pairs);
        if (lift < 1.0f) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(pairs.GetNumPoints(), 200);
        } else {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(pairs.GetNumPoints(), 0);
        }
    }
}

TEST(GlueRings, TopNormalTellsTheOrientation)
{
    CObjTriMesh sphere = orvena::test::MakeIcosphere(2, 1.0f);
    CTovak_GlueTool tool;
    EXPECT_TRUE(tool.IsTopNormalUp(sphere));
    CORVAMeshFunc().InvertOrientation(sphere);
    EXPECT_FALSE(tool.IsTopNormalUp(sphere));
}

}   // namespace
