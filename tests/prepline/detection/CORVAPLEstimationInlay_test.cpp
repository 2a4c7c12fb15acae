// The estimated inlay line: tangent candidates of a slice, the normal count
// of the line, and the estimation on the synthetic cavity, straight, tilted
// and seen along a downward axis.

#include "prepline/detection/CORVAPLEstimationInlay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "support/CavityShapes.h"
#include "support/LogCapture.h"

namespace {

using orvena::test::CavityShape;
using orvena::test::LogCapture;

CORVAPt At(float x, float y, float z = 0.0f)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    return p;
}

CObjPtCloud Cloud(const std::vector<CORVAPt>& points)
{
    CObjPtCloud cloud;
    for (const CORVAPt& p : points)
        cloud.AddPoint(p);
    cloud.ComputeBoundingBox();
    return cloud;
}

// Twice the signed area of the line's projection onto the xy plane.
float SignedArea(const CObjPtCloud& line)
{
    float area = 0.0f;
    const size_t n = line.m_vPoints.size();
    for (size_t i = 0; i < n; ++i) {
        const CORVAPt& a = line.m_vPoints[i];
        const CORVAPt& b = line.m_vPoints[(i + 1) % n];
        area += a.x * b.y - b.x * a.y;
    }
    return area;
}

TEST(InlayEstimation, TangentPointsFromTheAxisAtAHeight)
{
    struct Case {
        float height;
        int index;
    };
    // A point on the axis and one within 1 mm of it would win any slope;
    // they are ignored. (2, 1) and (4, 2) tie from height 0: the first wins.
    const std::vector<CORVAPt> points = {At(0.0f, 10.0f), At(0.9f, 5.0f), At(2.0f, 1.0f), At(4.0f, 2.0f),
                                         At(6.0f, 2.0f, 0.2f)};
    for (const Case c : {Case{0.0f, 2}, Case{3.0f, 4}, Case{1.0f, 3}}) {
        SCOPED_TRACE(c.height);
        CObjPtCloud cloud = Cloud(points);
        CORVAPLEstimationInlay estimation;
        ASSERT_EQ(estimation.TangentPoint(cloud, c.height), c.index);
        const CORVAPt& p = cloud.m_vPoints[static_cast<size_t>(c.index)];
        const float dy = p.y - c.height;
        const float length = std::sqrt(p.x * p.x + dy * dy + p.z * p.z);
        EXPECT_FLOAT_EQ(p.nx, dy / length);
        EXPECT_FLOAT_EQ(p.ny, -p.x / length);
        EXPECT_FLOAT_EQ(p.nz, p.z / length);
    }
    CObjPtCloud cloud = Cloud(points);
    CORVAPLEstimationInlay estimation;
    EXPECT_EQ(estimation.TangentPoint2x(cloud, 1.5f), 4);
    CObjPtCloud nearAxis = Cloud({At(0.0f, 1.0f), At(1.0f, 2.0f)});
    EXPECT_EQ(estimation.TangentPoint(nearAxis, 0.0f), -1);
    CObjPtCloud empty;
    EXPECT_EQ(estimation.TangentPoint(empty, 0.0f), -1);
}

TEST(InlayEstimation, SliceCandidatesTakeTheirClassesFromTheHeightOfTheLowTangent)
{
    struct Case {
        const char* what;
        std::vector<CORVAPt> section;
        float top;
        // Expected candidates (section indices) with classes 7 and 9.
        int primary, secondary;
    };
    const std::vector<Case> cases = {
        // A cavity profile: the rim (index 1) is the tangent from height 0
        // and lies above 1, so the far top (index 2), the tangent from 2 top,
        // is the primary one.
        {"rim high", {At(1.5f, 0.0f), At(2.5f, 1.5f), At(4.0f, 1.5f), At(2.3f, 0.8f)}, 1.5f, 2, 1},
        // A low tangent point (exactly 1 is not above 1) is the primary one.
        {"rim at 1", {At(1.5f, 0.0f), At(2.5f, 1.0f), At(4.0f, 1.0f)}, 1.0f, 1, 2},
        // One point beyond the axis's 1 mm gives both tangents.
        {"one point", {At(0.5f, 0.0f), At(3.0f, 2.0f)}, 2.0f, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CORVAPLInlaySlice slice;
        slice.Section = std::make_unique<CObjPtCloud>(Cloud(c.section));
        slice.CandidateKinds = {4, 4};
        CORVAPLEstimationInlay estimation;
        ASSERT_EQ(estimation.AnalyseSlice(slice, c.top), 0);
        ASSERT_TRUE(slice.Candidates);
        ASSERT_EQ(slice.Candidates->GetNumPoints(), 2);
        EXPECT_EQ(slice.CandidateKinds, (std::vector<int32_t>{7, 9}));
        EXPECT_EQ(slice.Candidates->m_vPoints[0].x, c.section[static_cast<size_t>(c.primary)].x);
        EXPECT_EQ(slice.Candidates->m_vPoints[1].x, c.section[static_cast<size_t>(c.secondary)].x);
        std::vector<int32_t> labels(c.section.size(), 0);
        labels[static_cast<size_t>(c.primary)] = 7;
        labels[static_cast<size_t>(c.secondary)] = 9;
        EXPECT_EQ(slice.PointLabels, labels);
    }
    // Nothing beyond 1 mm of the axis: no candidates, all labels 0.
    CORVAPLInlaySlice slice;
    slice.Section = std::make_unique<CObjPtCloud>(Cloud({At(0.5f, 0.0f), At(0.8f, 1.0f)}));
    CORVAPLEstimationInlay estimation;
    ASSERT_EQ(estimation.AnalyseSlice(slice, 1.0f), 0);
    ASSERT_TRUE(slice.Candidates);
    EXPECT_EQ(slice.Candidates->GetNumPoints(), 0);
    EXPECT_TRUE(slice.CandidateKinds.empty());
    EXPECT_EQ(slice.PointLabels, (std::vector<int32_t>{0, 0}));
}

TEST(InlayEstimation, ShortNormalsAreReplacedAndNotCounted)
{
    CObjPtCloud line;
    for (const float n : {1.0f, 0.7f, 0.0f}) {
        CORVAPt p = At(1.0f, 0.0f);
        p.nz = n;
        line.AddPoint(p);
    }
    // A squared length of exactly 0.5 counts.
    CORVAPt half = At(0.0f, 1.0f);
    half.nx = 0.5f;
    half.ny = 0.5f;
    line.AddPoint(half);
    LogCapture log;
    CORVAPLEstimationInlay estimation;
    estimation.m_pMonitor = log.Monitor();
    estimation.LogNormalCount(line);
    EXPECT_TRUE(log.Contains("2 of 4 nrv of estimated PL available\n")) << log.Text();
    EXPECT_EQ(line.m_vPoints[0].nz, 1.0f);
    for (const size_t i : {1u, 2u}) {
        EXPECT_EQ(line.m_vPoints[i].nx, 0.0f);
        EXPECT_EQ(line.m_vPoints[i].ny, 0.0f);
        EXPECT_EQ(line.m_vPoints[i].nz, -1.0f);
    }
    EXPECT_EQ(line.m_vPoints[3].nx, 0.5f);
}

struct CavityEstimation : ::testing::Test {
    // The estimation's band: twice the average point distance.
    static constexpr float Step = 0.05f;
    static constexpr float Band = 2.0f * Step;
};

TEST_F(CavityEstimation, ClosedLineAlongTheRimStraightAndTilted)
{
    struct Case {
        float tilt;
    };
    for (const Case c : {Case{0.0f}, Case{20.0f}}) {
        SCOPED_TRACE(c.tilt);
        CavityShape shape;
        shape.tiltDegrees = c.tilt;
        CObjPtCloud cloud = orvena::test::MakeCavityCloud(shape, Step);
        float point[3] = {0.0f, 0.0f, -CavityShape::Depth};
        float direction[3] = {0.0f, 0.0f, 1.0f};
        shape.Tilt(point[0], point[1], point[2]);
        shape.TiltDirection(direction[0], direction[1], direction[2]);
        LogCapture log;
        CORVAPLEstimationInlay estimation;
        estimation.m_pMonitor = log.Monitor();
        CObjPtCloud line;
        ASSERT_EQ(estimation.EstimateInlayLine(cloud, point, direction, Band, line, 0), 0) << log.Text();
        ASSERT_EQ(line.GetNumPoints(), 200);
        EXPECT_LT(CavityShape::MaxDistanceToLoop(line.m_vPoints, shape.Rim(0.02f)), 0.1f);
        // Counter-clockwise about the axis, like the slices.
        EXPECT_GT(SignedArea(line), 0.0f);
        EXPECT_TRUE(log.Contains("of 200 nrv of estimated PL available")) << log.Text();
        EXPECT_TRUE(log.Contains("Tracking slices")) << log.Text();
        for (const CORVAPt& p : cloud.m_vPoints)
            ASSERT_NE(p.tag, -12345) << "the input's points are untouched";
    }
}

TEST_F(CavityEstimation, ADownwardAxisIsTurnedUpAndTheSlicesRunTheOtherWay)
{
    // The cavity turned over (a half turn about x) opens towards -z.
    CavityShape shape;
    CObjPtCloud cloud = orvena::test::MakeCavityCloud(shape, Step);
    for (CORVAPt& p : cloud.m_vPoints) {
        p.y = -p.y;
        p.z = -p.z;
        p.ny = -p.ny;
        p.nz = -p.nz;
    }
    cloud.ComputeBoundingBox();
    std::vector<CORVAPt> rim = shape.Rim(0.02f);
    for (CORVAPt& p : rim) {
        p.y = -p.y;
        p.z = -p.z;
    }
    const float point[3] = {0.0f, 0.0f, CavityShape::Depth};
    const float direction[3] = {0.0f, 0.0f, -1.0f};
    CORVAPLEstimationInlay estimation;
    CObjPtCloud line;
    ASSERT_EQ(estimation.EstimateInlayLine(cloud, point, direction, Band, line, 0), 0);
    ASSERT_EQ(line.GetNumPoints(), 200);
    EXPECT_LT(CavityShape::MaxDistanceToLoop(line.m_vPoints, rim), 0.1f);
    EXPECT_LT(SignedArea(line), 0.0f) << "clockwise seen from the cloud's +z";
}

TEST_F(CavityEstimation, AnOddSliceCountIsMadeEven)
{
    CavityShape shape;
    CObjPtCloud cloud = orvena::test::MakeCavityCloud(shape, Step);
    const float point[3] = {0.0f, 0.0f, -CavityShape::Depth};
    const float direction[3] = {0.0f, 0.0f, 2.0f};
    CORVAPLEstimationInlay estimation;
    estimation.SliceCount = 7;
    CObjPtCloud line;
    ASSERT_EQ(estimation.EstimateInlayLine(cloud, point, direction, Band, line, 0), 0);
    ASSERT_EQ(line.GetNumPoints(), 8);
    // Eight points 45 degrees apart on the rim's height.
    for (const CORVAPt& p : line.m_vPoints)
        EXPECT_NEAR(p.z, 0.0f, 0.1f);
}

TEST_F(CavityEstimation, FailuresLeaveTheOutputAsItWas)
{
    CavityShape shape;
    CObjPtCloud cavity = orvena::test::MakeCavityCloud(shape, Step);
    // A disc within 1 mm of the axis: sliced, but no slice has a tangent.
    CObjPtCloud disc;
    for (int r = 1; r <= 9; ++r)
        for (int k = 0; k < 90; ++k) {
            const float a = 3.1415927f * static_cast<float>(k) / 45.0f;
            disc.AddPoint(At(0.1f * static_cast<float>(r) * std::cos(a), 0.1f * static_cast<float>(r) * std::sin(a)));
        }
    disc.ComputeBoundingBox();
    CObjPtCloud few = Cloud({At(1.0f, 0.0f), At(2.0f, 0.0f), At(3.0f, 0.0f)});
    struct Case {
        const char* what;
        CObjPtCloud* cloud;
        float direction[3];
    };
    for (const Case& c :
         {Case{"no tangent", &disc, {0.0f, 0.0f, 1.0f}}, Case{"too few points", &few, {0.0f, 0.0f, 1.0f}},
          Case{"zero direction", &cavity, {0.0f, 0.0f, 0.0f}}}) {
        SCOPED_TRACE(c.what);
        const float point[3] = {0.0f, 0.0f, -CavityShape::Depth};
        CObjPtCloud line = Cloud({At(9.0f, 9.0f)});
        CORVAPLEstimationInlay estimation;
        EXPECT_EQ(estimation.EstimateInlayLine(*c.cloud, point, c.direction, Band, line, 0), -1);
        ASSERT_EQ(line.GetNumPoints(), 1);
        EXPECT_EQ(line.m_vPoints[0].x, 9.0f);
    }
}

}   // namespace
