// The stump cloud's slice analysis on grids of the scan's spacing against
// grids of each section's own spacing, and the trackers on one and on many
// threads: the same profiles, candidates, lines, node numbers and log.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/MeshObjectUtils.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "prepline/detection/CORVAPLDetection.h"
#include "prepline/detection/CORVAPLTracking.h"
#include "prepline/detection/CORVAPLTracking2.h"
#include "support/LogCapture.h"
#include "support/StumpShapes.h"

namespace {

using namespace orvena::test;

// Every value of the points, bit for bit.
bool SamePoints(const CObjPtCloud* a, const CObjPtCloud* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    if (a->m_vPoints.size() != b->m_vPoints.size())
        return false;
    for (size_t i = 0; i < a->m_vPoints.size(); ++i) {
        const CORVAPt& p = a->m_vPoints[i];
        const CORVAPt& q = b->m_vPoints[i];
        if (std::memcmp(&p.x, &q.x, 6 * sizeof(float)) != 0 || p.tag != q.tag || p.colour != q.colour)
            return false;
    }
    return true;
}

bool SameCorvaPt(const CORVAPt& p, const CORVAPt& q)
{
    return std::memcmp(&p.x, &q.x, 6 * sizeof(float)) == 0 && p.tag == q.tag;
}

struct StumpSlices {
    CObjPtCloud work;
    std::vector<CORVAPLSlice> slices;
    float top = 0.0f;
    float bottom = 0.0f;
};

// The stump cloud (with a recess under the shoulder, so that some slices
// offer no corner there) moved into its axis frame and cut into 80 slices.
StumpSlices SliceStumpCloud(float step)
{
    StumpShape shape;
    shape.recessDepth = 0.3f;
    shape.recessFrom = 1.0f;
    shape.recessTo = 1.9f;
    CObjPtCloud cloud = MakeStumpCloud(shape, step);
    cloud.ComputeAveragePointDistance();
    const float band = 1.5f * cloud.m_fAvgPointDistance;
    StumpSlices out;
    CORVAPLDetection detector;
    float R[9], t[3];
    EXPECT_EQ(detector.ComputeCloudAxisFrame(cloud, band, R, t), 0);
    CORVAPtCloudFunc().TransformCloud(cloud, out.work, R, t);
    EXPECT_EQ(detector.SliceCloudRadially(out.work, 80, band, out.slices), 0);
    detector.GetHeightWindow(out.slices, out.top, out.bottom);
    return out;
}

class ScopedLoopThreads {
public:
    explicit ScopedLoopThreads(int threads) { orvena::objects::SetMeshLoopThreadOverride(threads); }
    ~ScopedLoopThreads() { orvena::objects::SetMeshLoopThreadOverride(0); }
    ScopedLoopThreads(const ScopedLoopThreads&) = delete;
    ScopedLoopThreads& operator=(const ScopedLoopThreads&) = delete;
};

TEST(PLDetectionSameResults, CloudSectionsOnTheScanSpacingGiveTheProfilesAndCandidatesOfTheirOwnSpacing)
{
    StumpSlices stump = SliceStumpCloud(0.07f);
    std::vector<CORVAPLSlice> own = stump.slices;
    std::vector<CORVAPLSlice> scan = stump.slices;
    // A band section holds almost coincident pairs: its own spacing is far
    // below the scan's somewhere.
    float smallest = stump.work.m_fAvgPointDistance;
    for (CORVAPLSlice& slice : own) {
        slice.SliceCloud->ComputeAveragePointDistance();
        smallest = std::min(smallest, slice.SliceCloud->m_fAvgPointDistance);
    }
    EXPECT_LT(smallest, 0.1f * stump.work.m_fAvgPointDistance);

    CORVAPLDetection detector;
    ASSERT_EQ(detector.AnalyzeCloudSlices(stump.work, own, stump.top, stump.bottom), 0);
    ASSERT_EQ(detector.AnalyzeCloudSlices(stump.work, scan, stump.top, stump.bottom), 0);
    size_t candidates = 0;
    for (size_t i = 0; i < scan.size(); ++i) {
        SCOPED_TRACE("slice " + std::to_string(i));
        EXPECT_EQ(scan[i].SliceCloud->m_fAvgPointDistance, stump.work.m_fAvgPointDistance);
        EXPECT_TRUE(SamePoints(own[i].ProfileCloud.get(), scan[i].ProfileCloud.get()));
        EXPECT_TRUE(SamePoints(own[i].CandidateCloud.get(), scan[i].CandidateCloud.get()));
        EXPECT_EQ(own[i].CandidateLabels, scan[i].CandidateLabels);
        EXPECT_EQ(own[i].ProfileLabels, scan[i].ProfileLabels);
        EXPECT_EQ(own[i].ProfileAngles, scan[i].ProfileAngles);
        EXPECT_EQ(own[i].ProfileMaxima, scan[i].ProfileMaxima);
        candidates += scan[i].CandidateLabels.size();
    }
    EXPECT_GT(candidates, 5 * scan.size());
}

TEST(PLDetectionSameResults, CloudSlicesAreAnalysedAlikeOnOneAndSixteenThreads)
{
    const StumpSlices stump = SliceStumpCloud(0.07f);
    std::vector<CORVAPLSlice> one = stump.slices;
    std::vector<CORVAPLSlice> many = stump.slices;
    CObjPtCloud work = stump.work;
    CORVAPLDetection detector;
    {
        ScopedLoopThreads scoped(1);
        ASSERT_EQ(detector.AnalyzeCloudSlices(work, one, stump.top, stump.bottom), 0);
    }
    {
        ScopedLoopThreads scoped(16);
        ASSERT_EQ(detector.AnalyzeCloudSlices(work, many, stump.top, stump.bottom), 0);
    }
    for (size_t i = 0; i < one.size(); ++i) {
        SCOPED_TRACE("slice " + std::to_string(i));
        EXPECT_TRUE(SamePoints(one[i].ProfileCloud.get(), many[i].ProfileCloud.get()));
        EXPECT_TRUE(SamePoints(one[i].CandidateCloud.get(), many[i].CandidateCloud.get()));
        EXPECT_EQ(one[i].CandidateLabels, many[i].CandidateLabels);
        EXPECT_EQ(one[i].ProfileLabels, many[i].ProfileLabels);
        EXPECT_EQ(one[i].ProfileAngles, many[i].ProfileAngles);
    }
    // A slice without a section ends the analysis there on many threads too:
    // the slices before it are analysed, the later ones are not.
    std::vector<CORVAPLSlice> gap = stump.slices;
    gap[50].SliceCloud.reset();
    ScopedLoopThreads scoped(16);
    EXPECT_EQ(detector.AnalyzeCloudSlices(work, gap, stump.top, stump.bottom), -1);
    EXPECT_TRUE(SamePoints(gap[49].CandidateCloud.get(), one[49].CandidateCloud.get()));
    EXPECT_EQ(gap[51].ProfileCloud, nullptr);
}

// One tracking of a copy of the slices at a thread count: 0 or -1, the
// tracked points, the candidates with their node numbers, and the log.
struct Tracked {
    int result = -1;
    std::vector<CORVAPLSlice> slices;
    std::string log;
};

Tracked TrackOnThreads(const StumpSlices& stump, int threads, int kind)
{
    ScopedLoopThreads scoped(threads);
    Tracked out;
    out.slices = stump.slices;
    LogCapture log;
    if (kind == 2) {
        CORVAPLTracking2 tracker;
        tracker.m_pMonitor = log.Monitor();
        out.result = tracker.TrackPrepLine(out.slices, stump.top, stump.bottom, -1);
    } else {
        CORVAPLTracking tracker;
        tracker.m_pMonitor = log.Monitor();
        out.result = tracker.TrackPrepLine(out.slices, stump.top, stump.bottom, kind == 1, -1);
    }
    out.log = log.Text();
    return out;
}

TEST(PLDetectionSameResults, TrackersGiveTheSameLinesNodesAndLogOnOneAndSixteenThreads)
{
    StumpSlices stump = SliceStumpCloud(0.07f);
    CORVAPLDetection detector;
    ASSERT_EQ(detector.AnalyzeCloudSlices(stump.work, stump.slices, stump.top, stump.bottom), 0);
    // Plain, gap candidates only (few candidates: bridges), two-pass.
    for (int kind : {0, 1, 2}) {
        SCOPED_TRACE("tracking " + std::to_string(kind));
        const Tracked one = TrackOnThreads(stump, 1, kind);
        const Tracked many = TrackOnThreads(stump, 16, kind);
        EXPECT_EQ(one.result, many.result);
        EXPECT_EQ(one.log, many.log);
        ASSERT_EQ(one.slices.size(), many.slices.size());
        for (size_t i = 0; i < one.slices.size(); ++i) {
            EXPECT_TRUE(SameCorvaPt(one.slices[i].TrackedPoint, many.slices[i].TrackedPoint)) << "slice " << i;
            EXPECT_TRUE(SamePoints(one.slices[i].CandidateCloud.get(), many.slices[i].CandidateCloud.get()))
                << "slice " << i;
        }
        if (kind == 0) {
            EXPECT_EQ(one.result, 0);
            EXPECT_NE(one.log.find("***Best PL starts at"), std::string::npos);
        }
    }
}

}   // namespace
