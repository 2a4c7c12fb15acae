// The inlay slice record and the estimated line's radial slicing, track
// smoothing and collection.

#include "prepline/detection/CORVAPLEstimationInlay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "support/LogCapture.h"
#include "support/StumpShapes.h"

namespace {

using namespace orvena::test;

CORVAPt At(float x, float y, float z)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    return p;
}

TEST(InlaySlicing, CountsAnglesAndFramesOfTheSlices)
{
    CObjPtCloud stump = MakeStumpCloud(StumpShape{}, 0.2f);
    struct Case {
        int requested, made;
    };
    for (const Case c : {Case{7, 8}, Case{200, 200}, Case{0, 0}}) {
        SCOPED_TRACE(c.requested);
        CORVAPLEstimationInlay estimation;
        std::vector<CORVAPLInlaySlice> slices(3);
        ASSERT_EQ(estimation.SliceCloud(stump, c.requested, 0.3f, slices), 0);
        ASSERT_EQ(static_cast<int>(slices.size()), c.made);
        for (int k = 0; k < c.made; ++k) {
            const CORVAPLInlaySlice& slice = slices[static_cast<size_t>(k)];
            const float a = 2.0f * 3.1415927f * static_cast<float>(k) / static_cast<float>(c.made);
            EXPECT_NEAR(slice.Rotation[0], std::cos(a), 1e-5f) << k;
            EXPECT_NEAR(slice.Rotation[1], std::sin(a), 1e-5f) << k;
            EXPECT_EQ(slice.Rotation[5], 1.0f);
            ASSERT_TRUE(slice.Section);
            for (const CORVAPt& p : slice.Section->m_vPoints)
                EXPECT_GE(p.x, -1e-4f);
            EXPECT_FALSE(slice.Polyline);
            EXPECT_EQ(slice.State, 0);
        }
    }
    for (const CORVAPt& p : stump.m_vPoints)
        ASSERT_EQ(p.tag, 0);
}

TEST(InlaySlicing, PointsOnTheAxisLineGoToTheFirstHalfAndAOneSidedPlaneFails)
{
    // Pairs across y = 0 at x = -3 .. 3: the crossings at x = 0 go to slice 0.
    CObjPtCloud cloud;
    for (int x = -3; x <= 3; ++x)
        for (int z = 0; z < 3; ++z)
            for (const float y : {-0.05f, 0.05f})
                cloud.AddPoint(At(static_cast<float>(x), y, static_cast<float>(z)));
    cloud.ComputeBoundingBox();
    LogCapture log;
    CORVAPLEstimationInlay estimation;
    estimation.m_pMonitor = log.Monitor();
    std::vector<CORVAPLInlaySlice> slices;
    ASSERT_EQ(estimation.SliceCloud(cloud, 2, 0.1f, slices), 0);
    EXPECT_EQ(slices[0].Section->GetNumPoints(), 12);
    EXPECT_EQ(slices[1].Section->GetNumPoints(), 9);
    // Slice 1 looks along -x: its local x is the distance from the axis.
    for (const CORVAPt& p : slices[1].Section->m_vPoints)
        EXPECT_GT(p.x, 0.0f);
    EXPECT_TRUE(log.Contains("Slicing cloud")) << log.Text();

    // With four planes the second (along y) finds no points on either side
    // of x = 0 in its band: the slicing fails there, the first plane's
    // slices keep their sections and the later ones have none.
    ASSERT_EQ(estimation.SliceCloud(cloud, 8, 0.1f, slices), -1);
    ASSERT_EQ(slices.size(), 8u);
    EXPECT_TRUE(slices[0].Section && slices[4].Section);
    EXPECT_FALSE(slices[1].Section || slices[5].Section || slices[2].Section);
}

TEST(InlaySlicing, CopiesAreDeepAndAMoveTakesTheCloudsAlong)
{
    CORVAPLInlaySlice slice;
    slice.Section = std::make_unique<CObjPtCloud>();
    slice.Section->AddPoint(At(1, 2, 3));
    slice.Candidates = std::make_unique<CObjPtCloud>();
    slice.CandidateKinds = {7};
    slice.State = 2;
    const CORVAPLInlaySlice copy(slice);
    ASSERT_TRUE(copy.Section);
    EXPECT_NE(copy.Section.get(), slice.Section.get());
    EXPECT_EQ(copy.Section->m_vPoints[0].y, 2.0f);
    EXPECT_NE(copy.Candidates.get(), slice.Candidates.get());
    EXPECT_EQ(copy.CandidateKinds, std::vector<int32_t>{7});
    EXPECT_EQ(copy.State, 2);
    const CObjPtCloud* section = slice.Section.get();
    std::vector<CORVAPLInlaySlice> slices;
    slices.push_back(std::move(slice));
    slices.resize(40);   // relocates the first record
    EXPECT_EQ(slices[0].Section.get(), section);
    EXPECT_FALSE(slices[1].Section);
}

TEST(InlaySlicing, SmoothedTrackComesBackInTheAxisFrameAndKeepRadiusKeepsTheDistance)
{
    CObjPtCloud stump = MakeStumpCloud(StumpShape{}, 0.2f);
    CORVAPLEstimationInlay estimation;
    std::vector<CORVAPLInlaySlice> slices;
    ASSERT_EQ(estimation.SliceCloud(stump, 40, 0.3f, slices), 0);
    // A tracked ring of radius 3 with a waving height and a radius spike.
    for (size_t k = 0; k < slices.size(); ++k) {
        slices[k].TrackPoint = At(k == 5 ? 3.5f : 3.0f, 2.0f + 0.01f * static_cast<float>(k % 2), 0.2f);
        slices[k].TrackPoint.nx = -1.0f;
    }
    CObjPtCloud line;
    ASSERT_EQ(estimation.CollectTrack(slices, line), 0);
    ASSERT_EQ(line.GetNumPoints(), 40);
    for (size_t k = 0; k < slices.size(); ++k) {
        EXPECT_EQ(slices[k].SmoothPoint.z, 0.0f);
        // The median takes the spike out; the point lies on the ring.
        EXPECT_NEAR(std::hypot(line.m_vPoints[k].x, line.m_vPoints[k].y), 3.0f, 1e-4f) << k;
    }
    estimation.SmoothTrack(slices, true);
    EXPECT_EQ(slices[5].SmoothPoint.x, 3.5f);
}

}   // namespace
