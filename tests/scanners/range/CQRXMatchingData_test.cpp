#include "scanners/range/CQRXMatchingData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "RangeMatchingClouds.h"
#include "objects/CObjPtCloud.h"
#include "support/MonitorCapture.h"

namespace {

using orvena::test::BumpyPatch;

// Points on the x axis at spacing 1 with normals +z: the average point
// distance is exactly 1, so the foot limit is exactly 2 mm. The box (and so
// the search grid) reaches 5 mm to both sides of the line.
CObjPtCloud LineCloud(int count)
{
    CObjPtCloud cloud;
    for (int i = 0; i < count; ++i) {
        CORVAPt p;
        p.x = static_cast<float>(i);
        p.nz = 1.0f;
        cloud.AddPoint(p);
    }
    cloud.m_bHasNormals = 1;
    cloud.SetBoundingBox(0.0f, static_cast<float>(count - 1), -5.0f, 5.0f, -5.0f, 5.0f);
    return cloud;
}

// `near` points just above the line cloud's first points and the rest far
// away, so that exactly `near` of them find a foot point.
CObjPtCloud ProbeCloud(int near, int far)
{
    CObjPtCloud cloud;
    for (int i = 0; i < near + far; ++i) {
        CORVAPt p;
        p.x = i < near ? static_cast<float>(i) + 0.25f : 500.0f + static_cast<float>(i);
        p.z = 0.1f;
        p.nz = 1.0f;
        cloud.AddPoint(p);
    }
    cloud.ComputeBoundingBox();
    return cloud;
}

TEST(CQRXMatchingData, OneCloudHasNoProjectionsAndNoParts)
{
    CObjPtCloud cloud = BumpyPatch(0, 0, 5, 0.25f);
    CQRXMatchingData data;
    data.PrepareClouds({&cloud}, 100, 5, 0);
    data.SetSearchRadii(5.0f);
    EXPECT_EQ(data.ComputeProjections(0), 0u);
    EXPECT_EQ(data.BuildParts(), 0);
    float T[12];
    data.GetTransforms(T);
    const float identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(T[k], identity[k]);
}

TEST(CQRXMatchingData, PreparesRecordsCentreRadiiAndThreshold)
{
    CObjPtCloud a = BumpyPatch(0, 0, 4, 0.25f), b = BumpyPatch(2, 0, 4, 0.5f);
    CObjPtCloud empty;
    CQRXMatchingData data;
    data.PrepareClouds({&a, &empty, &b}, 301, -7, 0);
    EXPECT_EQ(data.GetOverlapMinimum(), 3);
    EXPECT_EQ(data.GetPairThreshold(), 90);   // int(30 × 301 / 100)
    ASSERT_EQ(data.GetNumRecords(), 3);
    EXPECT_EQ(data.GetRecord(0).m_pSample->GetNumPoints(), 289);   // the whole 17 × 17 cloud
    EXPECT_EQ(data.GetRecord(1).m_pSample->GetNumPoints(), 0);
    const float spacing0 = data.GetRecord(0).m_fAvgPtDist, spacing2 = data.GetRecord(2).m_fAvgPtDist;
    EXPECT_GT(spacing2, 1.5f * spacing0);
    EXPECT_EQ(data.GetRecord(1).m_fAvgPtDist, -1.0f);
    data.SetSearchRadii(3.0f);
    // A radius is always a multiple of the target's spacing.
    EXPECT_FLOAT_EQ(data.GetSearchRadius(0, 2), 3.0f * spacing2);
    EXPECT_FLOAT_EQ(data.GetSearchRadius(2, 0), 3.0f * spacing0);
    // The empty cloud's box counts in the centre like the others'.
    float box[2][6];
    a.GetBoundingBox(box[0][0], box[0][1], box[0][2], box[0][3], box[0][4], box[0][5]);
    b.GetBoundingBox(box[1][0], box[1][1], box[1][2], box[1][3], box[1][4], box[1][5]);
    float e[6];
    empty.GetBoundingBox(e[0], e[1], e[2], e[3], e[4], e[5]);
    const float cx = ((box[0][0] + box[0][1]) / 2 + (e[0] + e[1]) / 2 + (box[1][0] + box[1][1]) / 2) / 3;
    EXPECT_FLOAT_EQ(data.GetCenter()[0], cx);
    // Nothing projects onto or from a cloud without points.
    data.ComputeProjections(0);
    EXPECT_EQ(data.GetProjection(1, 0), nullptr);
    EXPECT_EQ(data.GetProjection(2, 1), nullptr);
    EXPECT_NE(data.GetProjection(2, 0), nullptr);
}

TEST(CQRXMatchingData, OverlapMinimumBelowThreeActsAsThree)
{
    struct Row {
        int overlap, near;
        bool stored;
    };
    const Row rows[] = {{0, 2, false}, {1, 2, false}, {2, 2, false}, {0, 3, true},
                        {2, 3, true},  {3, 3, true},  {4, 3, false}};
    for (const Row& row : rows) {
        CObjPtCloud target = LineCloud(8);
        CObjPtCloud probe = ProbeCloud(row.near, 6);
        CQRXMatchingData data;
        data.PrepareClouds({&target, &probe}, 1000, row.overlap, 0);
        data.SetSearchRadii(2.0f);
        data.ComputeProjections(0);
        const auto* e = data.GetProjection(1, 0);
        EXPECT_EQ(e != nullptr, row.stored) << row.overlap << " " << row.near;
        EXPECT_EQ(data.BuildParts(), row.stored ? 1 : 0);
        if (e) {
            EXPECT_EQ(e->GetNumPoints(), row.near);
        }
    }
}

TEST(CQRXMatchingData, FootPointFartherThanTwiceTheSpacingIsNotUsed)
{
    CObjPtCloud target = LineCloud(5);
    CObjPtCloud probe;
    // Above point (2, 0, 0), off the line by 1.9, 2.0 (the limit: kept) and 2.1.
    for (float y : {1.9f, 2.0f, 2.1f}) {
        CORVAPt p;
        p.x = 2.0f;
        p.y = y;
        p.z = 0.3f;
        probe.AddPoint(p);
    }
    probe.ComputeBoundingBox();
    CQRXMatchingData data;
    data.PrepareClouds({&target, &probe}, 1000, 0, 0);
    data.SetSearchRadii(5.0f);
    std::vector<float> foot, sample;
    EXPECT_FALSE(data.ProjectCloudOnto(1, 0, foot, sample));   // two points, below the minimum
    ASSERT_EQ(foot.size(), 6u);
    // The sample's order is random: the feet of y = 1.9 and y = 2.0, each on
    // the line's tangent plane below its sample point.
    std::vector<float> ys;
    for (size_t k = 0; k < 2; ++k) {
        EXPECT_FLOAT_EQ(foot[3 * k], 2.0f);
        EXPECT_FLOAT_EQ(foot[3 * k + 1], sample[3 * k + 1]);
        EXPECT_FLOAT_EQ(foot[3 * k + 2], 0.0f);
        EXPECT_FLOAT_EQ(sample[3 * k + 2], 0.3f);
        ys.push_back(foot[3 * k + 1]);
    }
    std::sort(ys.begin(), ys.end());
    EXPECT_EQ(ys, (std::vector<float>{1.9f, 2.0f}));

    const float q[3] = {2.0f, 2.1f, 0.3f};
    float f[3];
    EXPECT_FALSE(data.FindFootPoint(0, q, 5.0f, 4.0f, f));
    EXPECT_TRUE(data.FindFootPoint(0, q, 5.0f, 4.5f, f));
    // Outside the search radius nothing is found at all.
    EXPECT_FALSE(data.FindFootPoint(0, q, 2.0f, 100.0f, f));
}

TEST(CQRXMatchingData, PartsByFloodFill)
{
    // Clouds 0 and 2 overlap, 1 lies apart; then 3 and 4 overlap far from both.
    CObjPtCloud c0 = BumpyPatch(0, 0, 4, 0.25f), c1 = BumpyPatch(200, 0, 4, 0.25f);
    CObjPtCloud c2 = BumpyPatch(2, 0, 4, 0.25f, 0.125f);
    CObjPtCloud c3 = BumpyPatch(100, 0, 4, 0.25f), c4 = BumpyPatch(102, 1, 4, 0.25f, 0.125f);
    {
        CQRXMatchingData data;
        data.PrepareClouds({&c0, &c1, &c2}, 200, 5, 0);
        data.SetSearchRadii(5.0f);
        EXPECT_GT(data.ComputeProjections(0), 0u);
        ASSERT_EQ(data.BuildParts(), 1);
        EXPECT_EQ(data.GetPart(0).m_vMembers, (std::vector<int32_t>{0, 2}));
        EXPECT_EQ(data.GetRecord(1).m_nPart, -1);
        EXPECT_EQ(data.GetRecord(2).m_nPart, 1);
        const auto& matrix = data.GetPart(0).m_PairMatrix;
        ASSERT_EQ(matrix.GetRowLength(), 2);
        ASSERT_NE(matrix.Get(1, 0), nullptr);
        EXPECT_EQ(matrix.Get(0, 1), nullptr);
        // Centred copies: foot points first, sample points second.
        const auto* projection = data.GetProjection(2, 0);
        ASSERT_NE(projection, nullptr);
        const auto* element = matrix.Get(1, 0);
        ASSERT_EQ(element->m_First.length, static_cast<int>(projection->m_vFoot.size()));
        EXPECT_FLOAT_EQ(element->m_First.data[1], projection->m_vFoot[1] - data.GetCenter()[1]);
        EXPECT_FLOAT_EQ(element->m_Second.data[2], projection->m_vSample[2] - data.GetCenter()[2]);
    }
    {
        CQRXMatchingData data;
        data.PrepareClouds({&c0, &c3, &c2, &c4}, 200, 5, 0);
        data.SetSearchRadii(5.0f);
        data.ComputeProjections(0);
        ASSERT_EQ(data.BuildParts(), 2);
        EXPECT_EQ(data.GetPart(0).m_vMembers, (std::vector<int32_t>{0, 2}));
        EXPECT_EQ(data.GetPart(1).m_vMembers, (std::vector<int32_t>{1, 3}));
        EXPECT_EQ(data.GetRecord(3).m_nPart, 1);
    }
}

TEST(CQRXMatchingData, WeakPairsAreNotProjectedAgain)
{
    // Cloud 1 overlaps cloud 0 in a narrow strip: above the overlap minimum,
    // below 30 % of the sample.
    CObjPtCloud c0 = BumpyPatch(0, 0, 4, 0.25f), c1 = BumpyPatch(3.8f, 0, 4, 0.25f, 0.125f);
    CObjPtCloud c2 = BumpyPatch(1, 0, 4, 0.25f, 0.125f);
    CQRXMatchingData data;
    data.PrepareClouds({&c0, &c1, &c2}, 1000, 3, 0);
    data.SetSearchRadii(1.0f);
    data.ComputeProjections(0);
    ASSERT_NE(data.GetProjection(1, 0), nullptr);
    ASSERT_NE(data.GetProjection(2, 0), nullptr);
    EXPECT_EQ(data.GetPairFlag(1, 0), 0);
    EXPECT_EQ(data.GetPairFlag(2, 0), 1);
    data.ComputeProjections(1);
    EXPECT_EQ(data.GetProjection(1, 0), nullptr);
    EXPECT_NE(data.GetProjection(2, 0), nullptr);
    // A full pass takes it again.
    data.ComputeProjections(0);
    EXPECT_NE(data.GetProjection(1, 0), nullptr);
}

TEST(CQRXMatchingData, ParametersMoveSamplesAndTransformsAboutTheCentre)
{
    CObjPtCloud c0 = BumpyPatch(0, 0, 4, 0.25f), c1 = BumpyPatch(1, 0, 4, 0.25f, 0.125f);
    CQRXMatchingData data;
    data.PrepareClouds({&c0, &c1}, 50, 3, 0);
    data.SetSearchRadii(5.0f);
    data.ComputeProjections(0);
    ASSERT_EQ(data.BuildParts(), 1);
    const CORVAPt before = data.GetRecord(1).m_pSample->m_vPoints[0];
    CMathFloatVector theta(6);
    const float step[6] = {0.5f, -0.25f, 1.0f, 0.0f, 0.0f, static_cast<float>(M_PI / 2)};
    std::copy(step, step + 6, theta.data);
    data.ApplyPartParameters(0, theta);
    data.ApplyPartParameters(0, theta);

    float T[24];
    data.GetTransforms(T);
    const float* c = data.GetCenter();
    // Twice a quarter turn about z through the centre: a half turn, column by
    // column (-1, 0, 0), (0, -1, 0), (0, 0, 1); the shifts add up turned.
    const float R[9] = {-1, 0, 0, 0, -1, 0, 0, 0, 1};
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(T[12 + k], R[k], 1e-6f) << k;
    // p -> M p + s + c - M c, twice: with s = (0.5, -0.25, 1) and M a quarter
    // turn, t = M (s + c - M c) + s + c - M c.
    const float s1[3] = {0.5f + c[0] + c[1], -0.25f + c[1] - c[0], 1.0f};
    const float expected[3] = {-s1[1] + s1[0], s1[0] + s1[1], 2.0f};
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(T[21 + k], expected[k], 1e-4f) << k;
    // The fixed first member keeps the identity.
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(T[k], k % 4 == 0 && k < 9 ? 1.0f : 0.0f);
    // The sample moved with the transform; its normals did not.
    const CORVAPt& after = data.GetRecord(1).m_pSample->m_vPoints[0];
    EXPECT_NEAR(after.x, -before.x + T[21], 1e-4f);
    EXPECT_NEAR(after.y, -before.y + T[22], 1e-4f);
    EXPECT_NEAR(after.z, before.z + T[23], 1e-4f);
    EXPECT_EQ(after.nx, before.nx);
}

TEST(CQRXMatchingData, DumpsNumberPartsFromZeroAndCloudsFromOne)
{
    orvena::test::MonitorCapture log;
    CObjPtCloud c0 = BumpyPatch(0, 0, 4, 0.25f), c1 = BumpyPatch(100, 0, 4, 0.25f);
    CObjPtCloud c2 = BumpyPatch(0.5f, 0.5f, 3, 0.25f, 0.125f);
    CQRXMatchingData data;
    data.PrepareClouds({&c0, &c1, &c2}, 10, 3, 0);
    data.SetSearchRadii(5.0f);
    data.ComputeProjections(0);
    data.BuildParts();
    log.Clear();
    data.DumpProjections();
    data.DumpParts();
    EXPECT_EQ(log.Text(),
              "\nProjections:\nOnto 1: 3 (10 Pts) \nOnto 2: \nOnto 3: \n"
              "\nParts:\nPart 0: 1 3 \n\nMatrix:\nXXX\t30\t\nXXX\tXXX\t\n\n");
}

}   // namespace
