#include "scanners/outofcore/CWU_MatchingData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "mesh/meshing/CloudMeshingTestSupport.h"
#include "objects/CObjPtCloud.h"
#include "scanners/range/CQRXMatchingData.h"
#include "scanners/range/RangeMatchingClouds.h"
#include "support/PointSets.h"

namespace {

using orvena::test::BumpyPatch;

CORVAPt Point(float x, float y, float z, float nx, float ny, float nz)
{
    return orvena::test::MakePt(x, y, z, nx, ny, nz, 100);
}

CObjPtCloud CloudOf(std::vector<CORVAPt> points)
{
    CObjPtCloud cloud;
    cloud.m_vPoints = std::move(points);
    cloud.m_bHasNormals = 1;
    cloud.ComputeBoundingBox();
    return cloud;
}

TEST(CWU_MatchingData, SamplesShareOneCloudInListOrder)
{
    CObjPtCloud a = BumpyPatch(0, 0, 4, 0.25f), b = BumpyPatch(2, 0, 4, 0.25f), tiny = BumpyPatch(0, 0, 0.5f, 0.25f);
    CObjTriMesh mesh;
    CWU_MatchingData data;
    data.PrepareClouds({&a, &mesh, &tiny, &b}, 50, 5, 0);
    ASSERT_EQ(data.GetNumRecords(), 4);
    const CObjPtCloud& shared = data.GetSampleCloud();
    // The 3 × 3 patch gives all its 9 points; the mesh none.
    EXPECT_EQ(shared.GetNumPoints(), 50 + 9 + 50);
    EXPECT_EQ(data.GetRecord(0).m_pFirstSample, shared.m_vPoints.data());
    EXPECT_EQ(data.GetRecord(0).m_nSampleCount, 50);
    EXPECT_EQ(data.GetRecord(1).m_pFirstSample, nullptr);
    EXPECT_EQ(data.GetRecord(1).m_nSampleCount, 0);
    EXPECT_EQ(data.GetRecord(1).m_pCloud, nullptr);
    EXPECT_EQ(data.GetRecord(2).m_pFirstSample, shared.m_vPoints.data() + 50);
    EXPECT_EQ(data.GetRecord(2).m_nSampleCount, 9);
    EXPECT_EQ(data.GetRecord(3).m_pFirstSample, shared.m_vPoints.data() + 59);
    // The same sample as the range-scan matcher draws from the same cloud.
    CQRXMatchingData range;
    range.PrepareClouds({&a, &b}, 50, 5, 0);
    for (int k = 0; k < 50; ++k) {
        EXPECT_EQ(data.GetRecord(3).m_pFirstSample[k].x, range.GetRecord(1).m_pSample->m_vPoints[k].x) << k;
        EXPECT_EQ(data.GetRecord(3).m_pFirstSample[k].y, range.GetRecord(1).m_pSample->m_vPoints[k].y) << k;
    }
    // Identity transforms at the start.
    float T[48];
    data.GetTransforms(T);
    for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 12; ++k)
            EXPECT_EQ(T[12 * j + k], k % 4 == 0 && k < 9 ? 1.0f : 0.0f) << j << " " << k;
}

TEST(CWU_MatchingData, PairThresholdIsThreeTimesTheOverlapMinimum)
{
    struct Row {
        int overlap, threshold;
    };
    const Row rows[] = {{5, 15}, {0, 9}, {2, 9}, {40, 120}, {INT32_MAX, INT32_MAX}};
    CObjPtCloud a = BumpyPatch(0, 0, 4, 0.25f);
    for (const Row& row : rows) {
        CWU_MatchingData data;
        data.PrepareClouds({&a}, 1000, row.overlap, 0);
        EXPECT_EQ(data.GetPairThreshold(), row.threshold) << row.overlap;
    }
}

TEST(CWU_MatchingData, APairOfExactlyTheOverlapMinimumIsProjectedAgain)
{
    // Five probe points over the target's plane: a full pass stores the
    // pair with 15 coordinates, which reaches the threshold, so the next
    // incremental pass projects it again. The range-scan rule (30 % of the
    // sample size) would drop it.
    std::vector<CORVAPt> plane;
    for (int i = 0; i <= 20; ++i)
        for (int j = 0; j <= 20; ++j)
            plane.push_back(Point(0.25f * i, 0.25f * j, 0.0f, 0.0f, 0.0f, 1.0f));
    CObjPtCloud target = CloudOf(plane);
    std::vector<CORVAPt> five;
    for (int k = 0; k < 5; ++k)
        five.push_back(Point(1.0f + 0.5f * k, 2.0f, 0.1f, 0.0f, 0.0f, 1.0f));
    CObjPtCloud probe = CloudOf(five);
    CWU_MatchingData data;
    data.PrepareClouds({&target, &probe}, 200, 5, 0);
    data.SetSearchRadii(10.0f);
    EXPECT_EQ(data.ComputeProjections(0), 5u);
    ASSERT_NE(data.GetProjection(1, 0), nullptr);
    EXPECT_EQ(data.GetPairFlag(1, 0), 1);
    EXPECT_EQ(data.ComputeProjections(1), 5u);
    EXPECT_NE(data.GetProjection(1, 0), nullptr);

    CQRXMatchingData range;
    range.PrepareClouds({&target, &probe}, 200, 5, 0);
    range.SetSearchRadii(10.0f);
    range.ComputeProjections(0);
    EXPECT_EQ(range.GetPairFlag(1, 0), 0);
}

TEST(CWU_MatchingData, NearestPointMustHaveACompatibleNormal)
{
    const float s70 = std::sin(70.0f * static_cast<float>(M_PI) / 180.0f);
    const float c70 = std::cos(70.0f * static_cast<float>(M_PI) / 180.0f);
    // The nearest point's normal is turned by 70° from +z, the next one's
    // not at all.
    CObjPtCloud target = CloudOf({Point(0, 0, 0, s70, 0, c70), Point(0.5f, 0, 0, 0, 0, 1), Point(1.5f, 0, 0, 0, 0, 1)});
    CWU_MatchingData data;
    data.PrepareClouds({&target}, 10, 3, 0);
    const float q[3] = {0.1f, 0.0f, 0.1f};
    struct Row {
        const char* what;
        float direction[3];
        float limit2;
        bool found;
        float footX;
    };
    const float c59 = std::cos(59.0f * static_cast<float>(M_PI) / 180.0f);
    const float s59 = std::sin(59.0f * static_cast<float>(M_PI) / 180.0f);
    const Row rows[] = {
        {"70° off: the next point's plane", {0, 0, 1}, 1.0f, true, 0.1f},
        {"the next point too far from its foot", {0, 0, 1}, 0.3f * 0.3f, false, 0},
        {"59° off the turned normal: the nearest", {s70 * c59 - c70 * s59, 0, c70 * c59 + s70 * s59}, 1.0f, true, -1},
        {"no point passes", {0, 0, -1}, 100.0f, false, 0},
    };
    for (const Row& row : rows) {
        float foot[3];
        ASSERT_EQ(data.FindFootPoint(0, q, row.direction, 2.0f, row.limit2, foot), row.found) << row.what;
        if (row.found && row.footX >= 0) {
            EXPECT_NEAR(foot[0], row.footX, 1e-6f) << row.what;
            EXPECT_NEAR(foot[2], 0.0f, 1e-6f) << row.what;
        } else if (row.found) {
            // On the turned point's tangent plane.
            EXPECT_NEAR(foot[0] * s70 + foot[2] * c70, 0.0f, 1e-6f) << row.what;
        }
    }
}

TEST(CWU_MatchingData, IncrementsComposeOnTheLeftAboutTheCentre)
{
    CObjPtCloud a = BumpyPatch(0, 0, 4, 0.25f), b = a;
    CWU_MatchingData data;
    data.PrepareClouds({&a, &b}, 40, 3, 0);
    data.SetSearchRadii(5.0f);
    data.ComputeProjections(0);
    ASSERT_EQ(data.BuildParts(), 1);
    const CORVAPt before = data.GetRecord(1).m_pFirstSample[7];
    CMathFloatVector first(6), second(6);
    first.data[0] = 0.1f;   // tx, then α = 0.3
    first.data[3] = 0.3f;
    second.data[2] = -0.2f;   // tz, then γ = 0.5
    second.data[5] = 0.5f;
    data.ApplyPartParameters(0, first);
    data.ApplyPartParameters(0, second);

    // Expected: the second increment after the first, each turning about the
    // centre: p ↦ R2 (R1 (p − c) + c + t1 − c) + c + t2.
    const float* c = data.GetCenter();
    auto rx = [](double a, const double* v, double* o) {
        o[0] = v[0];
        o[1] = std::cos(a) * v[1] - std::sin(a) * v[2];
        o[2] = std::sin(a) * v[1] + std::cos(a) * v[2];
    };
    auto rz = [](double a, const double* v, double* o) {
        o[0] = std::cos(a) * v[0] - std::sin(a) * v[1];
        o[1] = std::sin(a) * v[0] + std::cos(a) * v[1];
        o[2] = v[2];
    };
    auto expected = [&](const double* p, double* out) {
        double d[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]}, e[3], f[3];
        rx(0.3, d, e);
        e[0] += 0.1;
        rz(0.5, e, f);
        f[2] += -0.2;
        for (int k = 0; k < 3; ++k)
            out[k] = f[k] + c[k];
    };
    const double p[3] = {before.x, before.y, before.z};
    double want[3];
    expected(p, want);
    const CORVAPt& after = data.GetRecord(1).m_pFirstSample[7];
    EXPECT_NEAR(after.x, want[0], 1e-5);
    EXPECT_NEAR(after.y, want[1], 1e-5);
    EXPECT_NEAR(after.z, want[2], 1e-5);
    // The normal turned with it.
    const double n[3] = {before.nx, before.ny, before.nz};
    double n1[3], n2[3];
    rx(0.3, n, n1);
    rz(0.5, n1, n2);
    EXPECT_NEAR(after.nx, n2[0], 1e-6);
    EXPECT_NEAR(after.ny, n2[1], 1e-6);
    EXPECT_NEAR(after.nz, n2[2], 1e-6);

    // The record's quaternion: qz(0.5) ⊗ qx(0.3), still a unit quaternion.
    const CORVAQTrafo& T = data.GetRecord(1).m_Trafo;
    const double cx = std::cos(0.15), sx = std::sin(0.15), cz = std::cos(0.25), sz = std::sin(0.25);
    EXPECT_NEAR(T.m_dQw, cz * cx, 1e-7);
    EXPECT_NEAR(T.m_dQx, cz * sx, 1e-7);
    EXPECT_NEAR(T.m_dQy, sz * sx, 1e-7);
    EXPECT_NEAR(T.m_dQz, sz * cx, 1e-7);
    // The 12 floats move the input point where the sample went.
    float twelve[24];
    data.GetTransforms(twelve);
    const float* R = twelve + 12;
    for (int r = 0; r < 3; ++r) {
        const double m = R[r] * p[0] + R[3 + r] * p[1] + R[6 + r] * p[2] + R[9 + r];
        EXPECT_NEAR(m, want[r], 1e-5) << r;
    }
    // The fixed member kept the identity.
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(twelve[k], k % 4 == 0 && k < 9 ? 1.0f : 0.0f) << k;
}

TEST(CWU_MatchingData, ATurnedMemberStillFindsItsPartnerByNormal)
{
    // Two copies of a sphere: after a quarter turn about the centre the
    // member's sample still lies on the sphere, and its normals have turned
    // with it, so the normal test keeps finding the partner.
    CObjPtCloud a = orvena::test::SphereSamples(6000, 5.0f, true), b = a;
    CWU_MatchingData data;
    data.PrepareClouds({&a, &b}, 200, 5, 0);
    data.SetSearchRadii(3.0f);
    EXPECT_GT(data.ComputeProjections(0), 190u);
    ASSERT_EQ(data.BuildParts(), 1);
    CMathFloatVector turn(6);
    turn.data[5] = static_cast<float>(M_PI / 2);
    data.ApplyPartParameters(0, turn);
    data.ComputeProjections(0);
    const auto* projection = data.GetProjection(1, 0);
    ASSERT_NE(projection, nullptr);
    EXPECT_GT(projection->GetNumPoints(), 190);
}

}   // namespace
