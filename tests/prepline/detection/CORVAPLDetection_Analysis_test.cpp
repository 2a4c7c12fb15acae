// Profiles, bend angles and candidate points of stump slices.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "prepline/detection/CORVAPLDetection.h"
#include "support/StumpShapes.h"

namespace {

using namespace orvena::test;

// The tests build slices from short point lists and pass them to one step of the detector at a
// time: the bend angles, the candidate marks, the corner of a run, the gaps. The last test runs
// the whole path on a mesh and on a cloud, from the axis frame over the slicing to the candidates.
// The candidate search reads the angles and maxima stored in the slice, so a test either computes
// them first or fills both arrays by hand.
CORVAPt At(float x, float y, float z = 0.0f, int32_t tag = 0)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    p.tag = tag;
    return p;
}

// A slice whose section and profile are the given points (slice frame).
CORVAPLSlice SliceOf(const std::vector<std::pair<float, float>>& xy, bool sectionToo = true)
{
    // Passing false for sectionToo leaves the section an empty cloud rather than a null one, so a
    // test can add its own section points.
    CORVAPLSlice slice;
    slice.ProfileCloud = std::make_unique<CObjPtCloud>();
    slice.SliceCloud = std::make_unique<CObjPtCloud>();
    for (const auto& [x, y] : xy) {
        slice.ProfileCloud->AddPoint(At(x, y));
        if (sectionToo)
            slice.SliceCloud->AddPoint(At(x, y));
    }
    // The box covers the points added so far; a test that adds section points later has to compute
    // it again.
    slice.SliceCloud->ComputeBoundingBox();
    return slice;
}

// Cuts each segment into n = ceil(length / step) equal parts and emits their start points, so the
// spacing is at most step. From (2, 6) to (2, 3) with 0.25 that gives 12 points. Two equal corners
// in a row give n = 0 and add nothing. There must be at least one corner, and step must be
// positive.
std::vector<std::pair<float, float>> Densified(const std::vector<std::pair<float, float>>& corners, float step)
{
    std::vector<std::pair<float, float>> out;
    for (size_t i = 0; i + 1 < corners.size(); ++i) {
        const auto [x0, y0] = corners[i];
        const auto [x1, y1] = corners[i + 1];
        const int n = static_cast<int>(std::ceil(std::hypot(x1 - x0, y1 - y0) / step));
        for (int k = 0; k < n; ++k)
            out.emplace_back(x0 + (x1 - x0) * static_cast<float>(k) / static_cast<float>(n),
                             y0 + (y1 - y0) * static_cast<float>(k) / static_cast<float>(n));
    }
    // The loop leaves out the end of each segment, because the next one starts with it; the last
    // corner has no next segment and is added here.
    out.push_back(corners.back());
    return out;
}

TEST(ProfileAngles, TurnsOfAStepProfileAndAStraightOne)
{
    CORVAPLDetection detector;
    CORVAPLSlice step = SliceOf({{2, 5}, {2, 4}, {2, 3}, {3, 3}, {3, 2}, {3, 1}});
    // Starts at a value that neither call may leave, so the 0 and the 1 below must both have been
    // written by the calls.
    int outermost = -1;
    // Downwards, then outwards: 270 and no mark; outwards, then down: 90.
    EXPECT_FLOAT_EQ(detector.ProfileAngleAt(*step.ProfileCloud, 2, outermost), 270.0f);
    EXPECT_EQ(outermost, 0);
    EXPECT_FLOAT_EQ(detector.ProfileAngleAt(*step.ProfileCloud, 3, outermost), 90.0f);
    EXPECT_EQ(outermost, 1);
    // The normal is read from the cloud after the call at point 3. Its neighbours lie at (2, 3)
    // and (3, 2), in the directions (-1, 0) and (0, -1); halfway between them is (-0.707, -0.707),
    // to the axis and down.
    const CORVAPt& n = step.ProfileCloud->m_vPoints[3];
    EXPECT_NEAR(n.nx, -std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(n.ny, -std::sqrt(0.5f), 1e-6f);

    ASSERT_EQ(detector.ComputeProfileAngles(step, 10.0f, -10.0f), 0);
    ASSERT_EQ(detector.FindSliceCandidates(step), 0);
    // The outer corner's run is a run of every level; it holds an outermost
    // point, so its corners are 6, 8 and 13; then the labelled points in
    // profile order: the straight outermost ones (1) and the run member (4).
    EXPECT_EQ(step.CandidateLabels, (std::vector<int>{6, 8, CORVAPLDetection::LabelForced, 1, 4, 1}));
    // 90 degrees passes all three angle levels, hence member label 4; the inner corner at 270
    // stays unmarked.
    EXPECT_EQ(step.ProfileLabels[3], 4);
    EXPECT_EQ(step.ProfileLabels[2], 0);

    CORVAPLSlice straight = SliceOf({{1, 5}, {1, 4}, {1, 3}, {1, 2}});
    // A straight profile may come out as 180 or as 360. Either will do, as long as no point gets a
    // bend label, which start at 2.
    const float a = detector.ProfileAngleAt(*straight.ProfileCloud, 1, outermost);
    EXPECT_TRUE(a == 180.0f || a == 360.0f) << a;
    ASSERT_EQ(detector.ComputeProfileAngles(straight, 10.0f, -10.0f), 0);
    ASSERT_EQ(detector.FindSliceCandidates(straight), 0);
    for (int label : straight.CandidateLabels)
        EXPECT_LT(label, 2);

    // Points outside the height window keep -1 and two points get nothing.
    CORVAPLSlice windowed = SliceOf({{2, 5}, {2, 4}, {2, 3}, {3, 3}, {3, 2}, {3, 1}});
    // The window is given top first: from 3.5 down to 2.5 it holds just the two points at height
    // 3.
    ASSERT_EQ(detector.ComputeProfileAngles(windowed, 3.5f, 2.5f), 0);
    EXPECT_EQ(windowed.ProfileAngles, (std::vector<float>{-1, -1, 270, 90, -1, -1}));
    // With two points, neither has a neighbour on both sides, so there is no angle to measure.
    CORVAPLSlice two = SliceOf({{2, 5}, {2, 4}});
    ASSERT_EQ(detector.ComputeProfileAngles(two, 10.0f, -10.0f), 0);
    EXPECT_EQ(two.ProfileAngles, (std::vector<float>{-1, -1}));
}

TEST(SliceCandidates, MarksByAngleAndTheLabelsOfTheirRuns)
{
    // The angles sit on both sides of the limits: 175 gives no mark and 174 the first level, 170
    // is still the first, 160 the second and 159 the third. Angles of 10 and below are not marked
    // at all.
    struct Case {
        float angle;
        int memberLabel;   // 0: no mark
    };
    for (const Case c : {Case{175.0f, 0}, Case{174.0f, 2}, Case{170.0f, 2}, Case{160.0f, 3}, Case{159.0f, 4},
                         Case{10.0f, 0}, Case{0.5f, 0}}) {
        SCOPED_TRACE(c.angle);
        CORVAPLSlice slice = SliceOf({{0, 9}, {0, 8}, {0, 7}, {0, 6}, {0, 5}, {0, 4}, {0, 3}, {0, 2}, {0, 1}});
        // The angles are set by hand and do not follow from the straight points; -1 means no
        // angle. Maxima of 0 keep the corner labels at 5, 7 and 9 instead of the ones for runs
        // with an outermost point.
        slice.ProfileAngles.assign(9, -1.0f);
        slice.ProfileMaxima.assign(9, 0);
        slice.ProfileAngles[2] = c.angle;
        CORVAPLDetection detector;
        ASSERT_EQ(detector.FindSliceCandidates(slice), 0);
        EXPECT_EQ(slice.ProfileLabels[2], c.memberLabel);
        // A member label is one more than the levels reached, and each level adds one corner. For
        // 159 the label is 4, so the candidates are 5, 7, 9 and 4; for 160 they are 5, 7 and 3.
        const int corners = c.memberLabel == 0 ? 0 : c.memberLabel - 1;
        EXPECT_EQ(static_cast<int>(slice.CandidateLabels.size()), corners + (c.memberLabel > 0 ? 1 : 0));
        if (c.memberLabel > 0) {
            // Corners of every level it reached (5, 7, 9 in that order), then the member.
            for (int k = 0; k < corners; ++k)
                EXPECT_EQ(slice.CandidateLabels[static_cast<size_t>(k)], 5 + 2 * k);
            EXPECT_EQ(slice.CandidateLabels.back(), c.memberLabel);
        }
    }
}

TEST(SliceCandidates, RunCornersNearTheEndFallBackToTheMiddlePoint)
{
    // A run within the last three points: no line after it.
    CORVAPLSlice late = SliceOf({{0, 9}, {0, 8}, {0, 7}, {0, 6}, {0, 5}, {1, 5}, {1, 4}, {1, 3}});
    late.ProfileAngles.assign(8, -1.0f);
    late.ProfileMaxima.assign(8, 0);
    late.ProfileAngles[5] = late.ProfileAngles[6] = 90.0f;
    CORVAPLDetection detector;
    CORVAPt corner;
    // The middle of the run 5 to 6 is index 5 in whole numbers, the point (1, 5). No maximum is
    // set in the run, so the tag is 0.
    detector.ComputeRunCorner(late, 5, 6, corner);
    EXPECT_EQ(corner.x, 1.0f);
    EXPECT_EQ(corner.y, 5.0f);
    EXPECT_EQ(corner.tag, 0);

    // An earlier run takes the two lines round it: their crossing at the
    // corner (2, 3), snapped to the section point there.
    CORVAPLSlice early = SliceOf(Densified({{2, 6}, {2, 3}, {5, 3}, {5, 0}}, 0.25f));
    const int n = early.ProfileCloud->GetNumPoints();
    early.ProfileAngles.assign(static_cast<size_t>(n), -1.0f);
    early.ProfileMaxima.assign(static_cast<size_t>(n), 0);
    // The exact comparison below works because Densified emits each corner unchanged at k = 0;
    // here the corner is point 12.
    int at = 0;
    for (int i = 0; i < n; ++i)
        if (early.ProfileCloud->m_vPoints[static_cast<size_t>(i)].x == 2.0f &&
            early.ProfileCloud->m_vPoints[static_cast<size_t>(i)].y == 3.0f)
            at = i;
    // One outermost point inside the run is enough to give the corner tag 1.
    early.ProfileMaxima[static_cast<size_t>(at)] = 1;
    detector.ComputeRunCorner(early, at - 1, at + 1, corner);
    EXPECT_NEAR(corner.x, 2.0f, 1e-5f);
    EXPECT_NEAR(corner.y, 3.0f, 1e-5f);
    EXPECT_EQ(corner.tag, 1);
}

TEST(SliceCandidates, GapsOfMoreThanOneAndTheLowestSectionPointNearThem)
{
    struct Case {
        float gap;
        bool candidate;
    };
    // The limit itself is not a gap: a distance of 1 gives no candidate, 1.01 gives one.
    for (const Case c : {Case{1.0f, false}, Case{1.01f, true}}) {
        SCOPED_TRACE(c.gap);
        CORVAPLSlice slice = SliceOf({{3, 5}, {3, 4}, {3, 4 - c.gap}});
        // A lower section point within 0.25 of the point before the gap.
        slice.SliceCloud->AddPoint(At(3.1f, 3.85f));
        // The added point at x = 3.1 lies outside the box that SliceOf computed, where every x is
        // 3.
        slice.SliceCloud->ComputeBoundingBox();
        CORVAPLDetection detector;
        ASSERT_EQ(detector.AddGapCandidates(slice), 0);
        ASSERT_EQ(slice.CandidateLabels.size(), c.candidate ? 1u : 0u);
        if (c.candidate) {
            EXPECT_EQ(slice.CandidateLabels[0], CORVAPLDetection::LabelGap);
            EXPECT_FLOAT_EQ(slice.CandidateCloud->m_vPoints[0].x, 3.1f);
            EXPECT_FLOAT_EQ(slice.CandidateCloud->m_vPoints[0].y, 3.85f);
            // A gap has no bend to take a normal from; the candidate's points to the axis and 45
            // degrees down.
            EXPECT_NEAR(slice.CandidateCloud->m_vPoints[0].nx, -std::sqrt(0.5f), 1e-6f);
        }
    }
    // Only a higher section point near it: the profile point itself.
    CORVAPLSlice slice = SliceOf({{3, 5}, {3, 4}, {3, 2}}, false);
    slice.SliceCloud->AddPoint(At(3.1f, 4.1f));
    slice.SliceCloud->ComputeBoundingBox();
    CORVAPLDetection detector;
    ASSERT_EQ(detector.AddGapCandidates(slice), 0);
    ASSERT_EQ(slice.CandidateLabels.size(), 1u);
    EXPECT_FLOAT_EQ(slice.CandidateCloud->m_vPoints[0].y, 4.0f);
}

// The whole analysis finds the shoulder's outer edge in every slice, on the
// mesh (with a border candidate at the bottom end) and on the cloud.
TEST(SliceAnalysis, EverySliceOfTheStumpHasACornerAtTheShoulder)
{
    StumpShape shape;
    for (const bool mesh : {true, false}) {
        SCOPED_TRACE(mesh ? "mesh" : "cloud");
        CORVAPLDetection detector;
        std::vector<CORVAPLSlice> slices;
        CObjTriMesh stumpMesh = mesh ? MakeStumpMesh(shape, 120, 0.05f) : CObjTriMesh();
        CObjPtCloud stumpCloud = mesh ? CObjPtCloud() : MakeStumpCloud(shape, 0.07f);
        float R[9], t[3];
        if (mesh) {
            ASSERT_EQ(detector.ComputeMeshAxisFrame(stumpMesh, R, t), 0);
            CObjTriMesh work;
            detector.TransformMeshNearAxis(stumpMesh, work, R, t);
            ASSERT_EQ(detector.SliceMeshRadially(work, 40, slices), 0);
            float top, bottom;
            detector.GetHeightWindow(slices, top, bottom);
            ASSERT_EQ(detector.AnalyzeMeshSlices(work, slices, top, bottom), 0);
        } else {
            // The band width below is a multiple of this spacing, so it has to be computed first.
            stumpCloud.ComputeAveragePointDistance();
            const float w = 1.5f * stumpCloud.m_fAvgPointDistance;
            ASSERT_EQ(detector.ComputeCloudAxisFrame(stumpCloud, w, R, t), 0);
            CObjPtCloud work;
            detector.TransformCloudNearAxis(stumpCloud, work, R, t);
            ASSERT_EQ(detector.SliceCloudRadially(work, 40, w, slices), 0);
            float top, bottom;
            detector.GetHeightWindow(slices, top, bottom);
            ASSERT_EQ(detector.AnalyzeCloudSlices(work, slices, top, bottom), 0);
        }
        // Slices hold radius as x and height as y in the axis frame. The stump is upright, so its
        // heights change just by the shift t[2].
        const float shoulderY = StumpShape::ShoulderHeight + t[2];
        for (size_t s = 0; s < slices.size(); ++s) {
            const CORVAPLSlice& slice = slices[s];
            ASSERT_TRUE(slice.CandidateCloud);
            // The profile runs from the top down.
            EXPECT_GT(slice.ProfileCloud->m_vPoints.front().y, slice.ProfileCloud->m_vPoints.back().y);
            // Stays huge when a slice has no corner candidate, so such a slice fails the check
            // below.
            float best = 1e9f;
            for (size_t k = 0; k < slice.CandidateLabels.size(); ++k) {
                const int label = slice.CandidateLabels[k];
                // Keeps the corner labels, 5 to 9 and the forced 13; the profile points with
                // labels 1 to 4 do not count as a find.
                if (label < 5 || (label > 9 && label != 13))
                    continue;
                const CORVAPt& c = slice.CandidateCloud->m_vPoints[k];
                best = std::min(best, std::hypot(c.x - StumpShape::ShoulderRadius, c.y - shoulderY));
            }
            EXPECT_LT(best, 0.1f) << "slice " << s;
            if (mesh) {
                // BorderCandidates holds indices into the candidate arrays; the size is asserted
                // before entry 0 is read.
                ASSERT_EQ(slice.BorderCandidates.size(), 1u) << s;
                EXPECT_EQ(slice.CandidateLabels[static_cast<size_t>(slice.BorderCandidates[0])], 5);
            }
        }
    }
}

}   // namespace
