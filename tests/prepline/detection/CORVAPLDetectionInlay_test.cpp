// The guide-curve inlay detection on the cavity block: along a guide curve
// inside the rim, and end to end from the base plane and the estimated line.

#include "prepline/detection/CORVAPLDetectionInlay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <omp.h>

#include "objects/CObjPtCloud.h"
#include "platform/testing/TestDoubles.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "support/CavityShapes.h"

namespace {

using orvena::test::CavityShape;

// The rim moved `inward` towards the cavity and `down`, with the downward
// normals of an estimated line.
CObjPtCloud GuideInsideRim(const CavityShape& shape, float inward, float down)
{
    // The rim is taken without the tilt because OutlineDistance works on x and y alone. The dip
    // stays in this copy; the tilt is put on at the end, to point and normal alike.
    CavityShape level = shape;
    level.tiltDegrees = 0.0f;
    CObjPtCloud guide;
    for (CORVAPt p : level.Rim(0.1f)) {
        const float e = 1e-3f;
        // Central differences of the outline distance give the outward direction. The division by
        // 2e is left out, since only the direction is used and dividing by the length below
        // removes any common factor.
        float gx = CavityShape::OutlineDistance(p.x + e, p.y) - CavityShape::OutlineDistance(p.x - e, p.y);
        float gy = CavityShape::OutlineDistance(p.x, p.y + e) - CavityShape::OutlineDistance(p.x, p.y - e);
        const float length = std::hypot(gx, gy);
        p.x -= inward * gx / length;
        p.y -= inward * gy / length;
        p.z -= down;
        p.nx = 0.0f;
        p.ny = 0.0f;
        p.nz = -1.0f;
        // The tilt comes from the shape passed in, as the levelled copy has an angle of 0. Moving
        // the point after tilting would make `inward` and `down` follow the world axes instead of
        // the block's.
        shape.Tilt(p.x, p.y, p.z);
        shape.TiltDirection(p.nx, p.ny, p.nz);
        guide.AddPoint(p);
    }
    guide.ComputeBoundingBox();
    return guide;
}

TEST(InlayDetectionAlongGuide, FindsTheRimOfTheCavity)
{
    struct Case {
        const char* name;
        CavityShape shape;
    };
    CavityShape tilted;
    tilted.tiltDegrees = 15.0f;
    CavityShape dipped;
    dipped.dipDepth = 0.8f;
    dipped.dipAngle = 1.5707964f;
    // The three shapes separate the effects: a plain rim, a rim whose plane is not horizontal, and
    // a rim whose height changes along the curve.
    for (const Case& c : {Case{"level", CavityShape{}}, Case{"tilted", tilted}, Case{"dipped rim", dipped}}) {
        SCOPED_TRACE(c.name);
        CObjPtCloud cloud = orvena::test::MakeCavityCloud(c.shape, 0.05f);
        cloud.ComputeBoundingBox();
        // 0.3 inwards and 0.3 down put the guide about 0.42 from the rim. That is well beyond the
        // 0.15 allowed for the result, so a line that merely repeated the guide would fail.
        CObjPtCloud guide = GuideInsideRim(c.shape, 0.3f, 0.3f);
        CORVAPLDetectionInlay detector;
        const float d = cloud.GetAveragePointDistance();
        ASSERT_EQ(detector.SliceAndAnalyze(cloud, guide, 200, 2.0f * d), 0);
        ASSERT_EQ(detector.Slices.size(), 200u);
        CObjPtCloud line;
        ASSERT_EQ(detector.TrackPrepLine(cloud, detector.Slices, line), 0);
        int kept = 0;
        // A deleted slice carries the tag -1 in its smoothed point. Counting the zeros gives the
        // number of points the line must have, one for each kept slice.
        for (const CORVAPLInlaySlice& s : detector.Slices)
            kept += s.SmoothPoint.tag == 0 ? 1 : 0;
        EXPECT_EQ(line.GetNumPoints(), kept);
        // The distance to the rim says nothing about slices that lost their point, so the count is
        // checked too: at most 9 of the 200 may be missing.
        EXPECT_GT(kept, 190);
        const std::vector<CORVAPt> rim = c.shape.Rim(0.05f);
        EXPECT_LT(CavityShape::MaxDistanceToLoop(line.m_vPoints, rim), 0.15f);
        // The section, profile and candidate clouds are back in the cloud's frame.
        const CORVAPLInlaySlice& s = detector.Slices[17];
        ASSERT_TRUE(s.Candidates && s.Candidates->GetNumPoints() > 0);
        // The limit is wider than for the line because the candidates also hold the maxima that
        // were not preferred. Coordinates left in the slice's own frame would lie around its
        // origin, not along the rim.
        EXPECT_LT(CavityShape::MaxDistanceToLoop(s.Candidates->m_vPoints, rim), 0.5f);
    }
}

}   // namespace

namespace {

TEST(InlayDetection, ClosedLineAlongTheRimFromTheBasePlaneAndTheEstimation)
{
    CavityShape tilted;
    tilted.tiltDegrees = 12.0f;
    CavityShape dipped;
    dipped.dipDepth = 0.5f;
    dipped.dipAngle = 1.5707964f;
    for (const CavityShape& shape : {CavityShape{}, tilted, dipped}) {
        // The trace number tells the shapes apart: 0 for the level rim, 12 for the tilted one and
        // 5 for the dipped one (10 * 0.5).
        SCOPED_TRACE(shape.tiltDegrees + 10.0f * shape.dipDepth);
        CObjPtCloud cloud = orvena::test::MakeCavityCloud(shape, 0.05f);
        cloud.ComputeBoundingBox();
        CORVAPLDetectionInlay detector;
        CObjPtCloud line;
        // No guide curve is passed here: the detector has to find the base plane and estimate the
        // line itself before it can slice.
        ASSERT_EQ(detector.DetectPrepLineCurveInCloud(cloud, 200, 2.0f * cloud.GetAveragePointDistance(), line), 0);
        EXPECT_EQ(detector.Slices.size(), 200u);
        EXPECT_GT(line.GetNumPoints(), 190);
        EXPECT_LT(CavityShape::MaxDistanceToLoop(line.m_vPoints, shape.Rim(0.05f)), 0.15f);
        // The dip's bottom and sides are typed; a level rim has none. (The
        // lower side of the tilted rim is a wide dip of its own.)
        int typed = 0;
        for (const CORVAPLInlaySlice& s : detector.Slices)
            typed += s.State != 0 ? 1 : 0;
        // The tilted shape is left out of both branches, as its typed slices are neither required
        // nor ruled out.
        if (shape.dipDepth > 0.0f) {
            EXPECT_GT(typed, 0);
        } else if (shape.tiltDegrees == 0.0f) {
            EXPECT_EQ(typed, 0);
        }
    }
}

TEST(InlayDetection, CloudWithoutABasePlaneGivesNoLine)
{
    // Points along one line: no plane fits them.
    CObjPtCloud bar;
    for (int i = 0; i < 400; ++i) {
        CORVAPt p;
        p.x = 0.02f * static_cast<float>(i);
        p.nz = 1.0f;
        bar.AddPoint(p);
    }
    bar.ComputeBoundingBox();
    CORVAPLDetectionInlay detector;
    CObjPtCloud line;
    // The failure must show in the return value and leave the line without points, so a caller
    // never gets a partial line.
    EXPECT_EQ(detector.DetectPrepLineCurveInCloud(bar, 200, 0.04f, line), -1);
    EXPECT_EQ(line.GetNumPoints(), 0);
}

}   // namespace

namespace {

TEST(InlayDetectionAlongGuide, OneAndManyThreadsGiveTheSameCandidates)
{
    const CavityShape shape;
    std::vector<std::vector<CORVAPt>> candidates[2];
    std::vector<std::vector<int32_t>> kinds[2];
    const int saved = omp_get_max_threads();
    for (int run = 0; run < 2; ++run) {
        // The setting holds for the parallel regions that follow, so it is made before the cloud
        // is built. Cloud, guide and detector are new in each run and carry nothing over from the
        // other.
        omp_set_num_threads(run == 0 ? 1 : 4);
        CObjPtCloud cloud = orvena::test::MakeCavityCloud(shape, 0.05f);
        cloud.ComputeBoundingBox();
        CObjPtCloud guide = GuideInsideRim(shape, 0.3f, 0.3f);
        CORVAPLDetectionInlay detector;
        ASSERT_EQ(detector.SliceAndAnalyze(cloud, guide, 200, 2.0f * cloud.GetAveragePointDistance()), 0);
        for (const CORVAPLInlaySlice& s : detector.Slices) {
            candidates[run].push_back(s.Candidates->m_vPoints);
            kinds[run].push_back(s.CandidateKinds);
        }
    }
    // The thread count belongs to the process, not to this test; without this the tests that run
    // later would inherit four threads.
    omp_set_num_threads(saved);
    ASSERT_EQ(candidates[0].size(), candidates[1].size());
    EXPECT_EQ(kinds[0], kinds[1]);
    for (size_t i = 0; i < candidates[0].size(); ++i) {
        ASSERT_EQ(candidates[0][i].size(), candidates[1][i].size()) << i;
        for (size_t k = 0; k < candidates[0][i].size(); ++k) {
            // The coordinates are compared exactly, without a tolerance: a slice's result may not
            // depend on which thread worked on it or in what order.
            EXPECT_EQ(candidates[0][i][k].x, candidates[1][i][k].x);
            EXPECT_EQ(candidates[0][i][k].y, candidates[1][i][k].y);
            EXPECT_EQ(candidates[0][i][k].z, candidates[1][i][k].z);
        }
    }
}

}   // namespace

namespace {

TEST(InlayDetectionAlongGuide, SectionsAreThePlaneSectionsAtTheSamples)
{
    const CavityShape shape;
    CObjPtCloud cloud = orvena::test::MakeCavityCloud(shape, 0.05f);
    cloud.ComputeBoundingBox();
    const float w = 2.0f * cloud.GetAveragePointDistance();
    CObjPtCloud guide = GuideInsideRim(shape, 0.3f, 0.3f);
    // The copy is taken before slicing because resampling may append a closing point to the curve
    // it is given. Both resamplings thus start from the same points and give the same samples.
    CObjPtCloud copy = guide;
    CORVAPLDetectionInlay detector;
    // Records of an earlier run lend nothing: neither their count nor their types.
    detector.Slices.resize(250);
    for (CORVAPLInlaySlice& s : detector.Slices)
        s.State = CORVAPLDetectionInlay::SliceDipBottom;
    // The detector's own records serve as the output, so the call has to shrink the 250 old ones
    // to 200 and reset their states.
    ASSERT_EQ(detector.SliceAlongGuideCurve(cloud, guide, 200, w, detector.Slices), 0);
    ASSERT_EQ(detector.Slices.size(), 200u);
    for (const CORVAPLInlaySlice& s : detector.Slices)
        EXPECT_EQ(s.State, CORVAPLDetectionInlay::SlicePlain);
    CObjPtCloud samples, tangents;
    ASSERT_EQ(detector.ResampleGuideCurve(cloud, copy, 200, samples, tangents), 0);
    CORVAPtCloudFunc cloudFunc;
    // Every seventh slice is enough: 29 of the 200, from 0 to 196, spread around the whole ring.
    for (int i = 0; i < 200; i += 7) {
        SCOPED_TRACE(i);
        const CORVAPt& s = samples.m_vPoints[static_cast<size_t>(i)];
        const CORVAPt& t = tangents.m_vPoints[static_cast<size_t>(i)];
        // The section plane passes through the sample and has the curve's tangent as its normal,
        // so it cuts across the guide curve.
        const float point[3] = {s.x, s.y, s.z}, normal[3] = {t.x, t.y, t.z};
        CObjPtCloud expected;
        cloudFunc.ComputePlaneSection(cloud, expected, point, normal, w, 2.5f);
        const CORVAPLInlaySlice& slice = detector.Slices[static_cast<size_t>(i)];
        CObjPtCloud back;
        // Sections are stored in the slice's local frame and have to be taken back before
        // comparing. Points are matched by index, so their order must agree too; 1e-4 leaves room
        // for the rounding of the two transforms.
        cloudFunc.TransformCloudInverse(*slice.Section, back, slice.Rotation, slice.Translation);
        ASSERT_EQ(back.GetNumPoints(), expected.GetNumPoints());
        for (int k = 0; k < back.GetNumPoints(); ++k) {
            EXPECT_NEAR(back.m_vPoints[static_cast<size_t>(k)].x, expected.m_vPoints[static_cast<size_t>(k)].x, 1e-4f);
            EXPECT_NEAR(back.m_vPoints[static_cast<size_t>(k)].y, expected.m_vPoints[static_cast<size_t>(k)].y, 1e-4f);
            EXPECT_NEAR(back.m_vPoints[static_cast<size_t>(k)].z, expected.m_vPoints[static_cast<size_t>(k)].z, 1e-4f);
        }
    }
    // The cloud is shared by all slices, so any marks set in its tags while cutting must be
    // cleared again by the end.
    for (const CORVAPt& p : cloud.m_vPoints)
        ASSERT_EQ(p.tag, 0);
}

}   // namespace

namespace {

TEST(InlayDetectionAlongGuide, GuideCurveWithoutSectionsFails)
{
    // A guide curve above the block: its planes (z = const above the top)
    // leave no section.
    CObjPtCloud cloud = orvena::test::MakeCavityCloud(CavityShape{}, 0.05f);
    cloud.ComputeBoundingBox();
    CObjPtCloud guide;
    // Both points lie on the z axis, so the tangents are vertical and the planes horizontal, at
    // heights from 5 to 6.
    for (const float z : {5.0f, 6.0f}) {
        CORVAPt p;
        p.z = z;
        p.nz = -1.0f;
        guide.AddPoint(p);
    }
    CORVAPLDetectionInlay detector;
    EXPECT_EQ(detector.SliceAndAnalyze(cloud, guide, 20, 0.1f), -1);
    // The records exist even after the failure, one for each sample, but without a section. Code
    // that reads them has to expect a null pointer there.
    ASSERT_EQ(detector.Slices.size(), 20u);
    for (const CORVAPLInlaySlice& s : detector.Slices)
        EXPECT_EQ(s.Section, nullptr);
    for (const CORVAPt& p : cloud.m_vPoints)
        ASSERT_EQ(p.tag, 0);
}

}   // namespace

namespace {

// The analysis of 200 slices on one thread and on four: the bar runs up to
// 1000 over the slices and is reset; an Escape pressed during the analysis is
// not acted on, the run goes to its end.
TEST(InlayDetectionAlongGuide, AnalysisProgressRunsToTheEndAndEscapeDoesNotStopIt)
{
    const CavityShape shape;
    const int saved = omp_get_max_threads();
    for (const int threads : {1, 4}) {
        for (const bool escape : {false, true}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, escape " << escape);
            omp_set_num_threads(threads);
            orvena::platform::testing::TestServices services;
            CObjPtCloud cloud = orvena::test::MakeCavityCloud(shape, 0.05f);
            cloud.ComputeBoundingBox();
            CObjPtCloud guide = GuideInsideRim(shape, 0.3f, 0.3f);
            CORVAPLDetectionInlay detector;
            // Slicing is done on its own first, so that the progress recorded afterwards belongs
            // to the analysis alone.
            ASSERT_EQ(detector.SliceAlongGuideCurve(cloud, guide, 200, 2.0f * cloud.GetAveragePointDistance(),
                                                    detector.Slices),
                      0);
            const size_t before = services.status.Progress().size();
            if (escape)
                services.status.EscapeAtCall(services.status.ProgressCalls() + 3);
            EXPECT_EQ(detector.AnalyzeSlices(cloud, detector.Slices), 0);
            const std::vector<int> all = services.status.Progress();
            const std::vector<int> progress(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
            // The checks below read the entry before the last one, so a minimum length is asserted
            // first.
            ASSERT_GE(progress.size(), 3u);
            EXPECT_EQ(progress.back(), 0);
            EXPECT_EQ(services.status.Texts(0).back(), "Ready");
            // The last entry is the reset to 0 and is left out, since it would break the rising
            // order. Equal neighbours are allowed.
            for (size_t i = 1; i + 1 < progress.size(); ++i)
                EXPECT_GE(progress[i], progress[i - 1]) << i;
            EXPECT_EQ(progress[progress.size() - 2], 1000);
            // Thread 0 alone reports 199 steps below the end; with four
            // threads it reports after each of its own 52 slices.
            EXPECT_GE(progress.size(), threads == 1 ? 200u : 50u);
            // A profile in every slice, with Escape pressed or not, shows that the analysis
            // skipped none of them; the return value alone would not.
            for (const CORVAPLInlaySlice& slice : detector.Slices)
                EXPECT_NE(slice.Polyline, nullptr);
        }
    }
    omp_set_num_threads(saved);
}

}   // namespace
