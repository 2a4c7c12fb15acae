// The inlay detection on radial sections: slicing and frames, profile tops
// and slice types, the smoothing of the type runs around the circle, bend
// angles, corner runs and their corner points, and the whole analysis on the
// cavity block, straight, tilted and with a dipped rim.

#include "prepline/detection/CORVAPLDetectionInlay2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/MeshObjectUtils.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "support/CavityShapes.h"
#include "support/LogCapture.h"

namespace {

using namespace orvena::test;

CORVAPt At(float x, float y, float z = 0.0f)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    return p;
}

// A polyline through the corners, points `step` apart along each leg.
std::unique_ptr<CObjPtCloud> Polyline(const std::vector<CORVAPt>& corners, float step)
{
    auto cloud = std::make_unique<CObjPtCloud>();
    for (size_t i = 0; i + 1 < corners.size(); ++i) {
        const CORVAPt& a = corners[i];
        const CORVAPt& b = corners[i + 1];
        const float length = std::hypot(b.x - a.x, b.y - a.y);
        const int parts = std::max(1, static_cast<int>(std::lround(length / step)));
        for (int k = 0; k < parts; ++k) {
            const float t = static_cast<float>(k) / static_cast<float>(parts);
            cloud->AddPoint(At(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)));
        }
    }
    cloud->AddPoint(corners.back());
    cloud->ComputeBoundingBox();
    return cloud;
}

// A slice whose profile runs through the corners and whose section is a copy
// of the profile.
CORVAPLInlaySlice ProfileSlice(const std::vector<CORVAPt>& corners, float step = 0.05f)
{
    CORVAPLInlaySlice slice;
    slice.Polyline = Polyline(corners, step);
    slice.Section = std::make_unique<CObjPtCloud>(*slice.Polyline);
    slice.Section->ComputeBoundingBox();
    return slice;
}

std::vector<CORVAPLInlaySlice> TypedSlices(const std::vector<int>& types)
{
    std::vector<CORVAPLInlaySlice> slices(types.size());
    for (size_t i = 0; i < types.size(); ++i)
        slices[i].State = types[i];
    return slices;
}

TEST(InlayRadialTypes, RunsAroundTheCircleAreLoggedAndLowRunsSmoothed)
{
    struct Case {
        const char* name;
        std::vector<int> types;
        std::vector<std::string> lines;
        std::vector<int> smoothed;
    };
    const Case cases[] = {
        // The last run joins the first: one run whose from lies after its to.
        {"1-2-1 joined",
         {1, 1, 2, 2, 2, 1, 1, 1},
         {"0: From 5 to 1 (num 5) type 1", "1: From 2 to 4 (num 3) type 2"},
         {1, 1, 1, 1, 1, 1, 1, 1}},
        {"1-2-1 beside -1",
         {1, 1, 2, 2, 1, 1, -1, -1},
         {"0: From 0 to 1 (num 2) type 1", "1: From 2 to 3 (num 2) type 2", "2: From 4 to 5 (num 2) type 1",
          "3: From 6 to 7 (num 2) type -1"},
         {1, 1, 1, 1, 1, 1, -1, -1}},
        {"1-2--1", {1, 1, 2, 2, -1, -1}, {"2: From 4 to 5 (num 2) type -1"}, {2, 2, 2, 2, -1, -1}},
        {"-1-2-1", {-1, -1, 2, 2, 1, 1}, {"0: From 0 to 1 (num 2) type -1"}, {-1, -1, 2, 2, 2, 2}},
        {"single run", {2, 2, 2, 2}, {"0: From 0 to 3 (num 4) type 2"}, {2, 2, 2, 2}},
        {"two runs", {-1, 2, 2, -1}, {"0: From 3 to 0 (num 2) type -1"}, {-1, 2, 2, -1}},
        // The neighbours' types are those the runs were built with: the high
        // run at slice 0 turns low for the run after it, and still counts as
        // high for the low run before it (which wraps onto it).
        {"types as built", {1, 2, -1, 1, 2}, {"4: From 4 to 4 (num 1) type 2"}, {2, 2, -1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        CORVAPLDetectionInlay2 detector;
        detector.m_pMonitor = log.Monitor();
        std::vector<CORVAPLInlaySlice> slices = TypedSlices(c.types);
        EXPECT_EQ(detector.SmoothSliceTypes(slices), 0);
        for (const std::string& line : c.lines)
            EXPECT_TRUE(log.Contains(line + "\n")) << line << "\n" << log.Text();
        std::vector<int> types;
        for (const CORVAPLInlaySlice& slice : slices)
            types.push_back(slice.State);
        EXPECT_EQ(types, c.smoothed);
    }
    std::vector<TypeRun> runs{{1, 2, 3, 4}};
    CORVAPLDetectionInlay2::BuildTypeRuns({}, runs);
    EXPECT_TRUE(runs.empty());
}

TEST(InlayRadialTypes, TheFirstHighestProfilePointTypesTheSlice)
{
    struct Case {
        std::vector<float> heights;
        int index;
        int type;
    };
    for (const Case& c : {Case{{0.5f, 1.25f, 1.25f, 0.2f}, 1, 1}, Case{{1.2499f, 0.0f}, 0, 2},
                          Case{{0.0f, 3.0f, 2.0f, 3.0f}, 1, 1}, Case{{}, 0, -1}}) {
        SCOPED_TRACE(c.heights.size());
        CORVAPLInlaySlice slice;
        slice.Polyline = std::make_unique<CObjPtCloud>();
        for (size_t i = 0; i < c.heights.size(); ++i)
            slice.Polyline->AddPoint(At(static_cast<float>(i), c.heights[i]));
        CORVAPLDetectionInlay2 detector;
        EXPECT_EQ(detector.FindProfileTop(slice), 0);
        EXPECT_EQ(slice.StateIndex, c.index);
        EXPECT_EQ(slice.State, c.type);
        if (!c.heights.empty()) {
            EXPECT_EQ(slice.StateValue, c.heights[static_cast<size_t>(c.index)]);
        }
    }
}

TEST(InlayRadialSlicing, CountsFramesAndTheHalvesOfEachPlane)
{
    CavityShape shape;
    CObjPtCloud cloud = MakeCavityCloud(shape, 0.25f);
    struct Case {
        int requested, made;
    };
    for (const Case c : {Case{7, 8}, Case{200, 200}}) {
        SCOPED_TRACE(c.requested);
        CORVAPLDetectionInlay2 detector;
        std::vector<CORVAPLInlaySlice> slices;
        ASSERT_EQ(detector.SliceRadially(cloud, c.requested, 0.25f, slices), 0);
        ASSERT_EQ(static_cast<int>(slices.size()), c.made);
        const int h = c.made / 2;
        for (int k = 0; k < h; ++k) {
            // 200 slices: planes 1.8 degrees apart.
            const float a = static_cast<float>(k) * 3.1415927f / static_cast<float>(h);
            const float expected[2][9] = {{std::cos(a), std::sin(a), 0, 0, 0, 1, std::sin(a), -std::cos(a), 0},
                                          {-std::cos(a), -std::sin(a), 0, 0, 0, 1, -std::sin(a), std::cos(a), 0}};
            for (int side = 0; side < 2; ++side) {
                const CORVAPLInlaySlice& slice = slices[static_cast<size_t>(k + side * h)];
                for (int e = 0; e < 9; ++e)
                    EXPECT_NEAR(slice.Rotation[e], expected[side][e], 1e-5f) << k << " " << side << " " << e;
                for (const float t : slice.Translation)
                    EXPECT_EQ(t, 0.0f);
                ASSERT_TRUE(slice.Section);
                EXPECT_GE(slice.Section->GetNumPoints(), 3);
                for (const CORVAPt& p : slice.Section->m_vPoints) {
                    EXPECT_GE(p.x, -1e-4f);
                    EXPECT_LE(std::fabs(p.z), 0.25f + 1e-4f);
                }
            }
        }
        float top = 0.0f, bottom = 0.0f, high = -1e30f, low = 1e30f;
        CORVAPLDetectionInlay2::GetSliceHeightRange(slices, top, bottom);
        for (const CORVAPLInlaySlice& slice : slices)
            for (const CORVAPt& p : slice.Section->m_vPoints) {
                high = std::max(high, p.y);
                low = std::min(low, p.y);
            }
        EXPECT_EQ(top, high);
        EXPECT_EQ(bottom, low);
        if (c.made == 200) {
            EXPECT_NEAR(std::atan2(slices[1].Rotation[1], slices[1].Rotation[0]) * 57.29578f, 1.8f, 1e-4f);
        }
    }
    for (const CORVAPt& p : cloud.m_vPoints)
        ASSERT_EQ(p.tag, 0);
}

TEST(InlayRadialSlicing, APointOnTheAxisGoesToTheForwardSliceAndAOneSidedCloudFails)
{
    // Pairs across y = 0 along x = -3 .. 3: the pair at x = 0 lies on the
    // axis and goes to slice 0.
    CObjPtCloud cloud;
    for (int x = -3; x <= 3; ++x)
        for (const float y : {-0.05f, 0.05f})
            cloud.AddPoint(At(static_cast<float>(x), y, 0.0f));
    cloud.ComputeBoundingBox();
    CORVAPLDetectionInlay2 detector;
    std::vector<CORVAPLInlaySlice> slices;
    ASSERT_EQ(detector.SliceRadially(cloud, 2, 0.1f, slices), 0);
    EXPECT_EQ(slices[0].Section->GetNumPoints(), 4);
    EXPECT_EQ(slices[1].Section->GetNumPoints(), 3);
    for (CORVAPt& p : cloud.m_vPoints)
        p.x = std::fabs(p.x) + 0.5f;
    cloud.ComputeBoundingBox();
    EXPECT_EQ(detector.SliceRadially(cloud, 2, 0.1f, slices), -1);
}

TEST(InlayRadialCorners, ArcIndexHelpersStopAtTheEnds)
{
    std::unique_ptr<CObjPtCloud> line = Polyline({At(0, 0), At(1, 0)}, 0.1f);   // 11 points
    struct Case {
        int index;
        float arc;
        int forward, backward;
    };
    for (const Case c : {Case{5, 0.25f, 7, 3}, Case{5, 0.01f, 6, 4}, Case{5, 100.0f, 10, 0}, Case{0, 0.25f, 2, 0},
                         Case{10, 0.25f, 10, 8}, Case{9, 0.01f, 10, 8}, Case{1, 0.01f, 2, 0}}) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(CORVAPLDetectionInlay2::LastIndexWithinArcForward(*line, c.index, c.arc), c.forward);
        EXPECT_EQ(CORVAPLDetectionInlay2::LastIndexWithinArcBackward(*line, c.index, c.arc), c.backward);
    }
}

TEST(InlayRadialCorners, AnglesOfStraightClockwiseAndCounterClockwiseBends)
{
    // Down a wall, then along a floor towards the axis: a clockwise bend of
    // 90 degrees seen from +z. The same corner run the other way round
    // bends counter-clockwise; a 60-degree fold counter-clockwise gives 240
    // (shifted by 180, where a mirror would give 300).
    struct Case {
        const char* name;
        std::vector<CORVAPt> corners;
        float angle;
    };
    const float c60 = 0.5f, s60 = 0.8660254f;
    const Case cases[] = {
        {"clockwise", {At(1, 1), At(1, 0), At(0, 0)}, 90.0f},
        {"counter-clockwise", {At(0, 0), At(1, 0), At(1, 1)}, 270.0f},
        {"fold of 120", {At(0, 0), At(1, 0), At(1 - c60, s60)}, 240.0f},
        {"straight", {At(2, 0), At(1, 0), At(0, 0)}, 360.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CORVAPLInlaySlice slice = ProfileSlice(c.corners, 0.05f);
        CORVAPLDetectionInlay2 detector;
        ASSERT_EQ(detector.ComputeProfileAngles(slice), 0);
        const int n = slice.Polyline->GetNumPoints();
        ASSERT_EQ(static_cast<int>(slice.PointValues.size()), n);
        EXPECT_EQ(slice.PointValues.front(), -1.0f);
        EXPECT_EQ(slice.PointValues.back(), -1.0f);
        EXPECT_NEAR(slice.PointValues[20], c.angle, 0.05f);
        // Straight stretches away from the bend.
        EXPECT_NEAR(slice.PointValues[10], 360.0f, 0.05f);
    }
    // The normal of a clockwise corner is the bisector of its chords.
    CORVAPLInlaySlice slice = ProfileSlice({At(1, 1), At(1, 0), At(0, 0)}, 0.05f);
    CORVAPLDetectionInlay2::ProfileAngleAt(*slice.Polyline, 20);
    const CORVAPt& p = slice.Polyline->m_vPoints[20];
    EXPECT_NEAR(p.nx, -std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(p.ny, std::sqrt(0.5f), 1e-5f);
    EXPECT_EQ(p.nz, 0.0f);
}

TEST(InlayRadialCorners, RunsOfSharpBendsGiveCornersFirstAndTheirPointsAfter)
{
    // Down, towards the axis, down again and towards the axis: clockwise
    // corners at (2, 2) and (1, 1), a counter-clockwise one between them.
    CORVAPLInlaySlice slice = ProfileSlice({At(2, 3), At(2, 2), At(1, 2), At(1, 1), At(0, 1)}, 0.05f);
    CORVAPLDetectionInlay2 detector;
    detector.ComputeProfileAngles(slice);
    ASSERT_EQ(detector.FindSliceCandidates(slice), 0);
    ASSERT_TRUE(slice.Candidates);
    ASSERT_GE(slice.CandidateKinds.size(), 4u);
    EXPECT_EQ(slice.CandidateKinds[0], 9);
    EXPECT_EQ(slice.CandidateKinds[1], 9);
    int runPoints = 0;
    for (size_t i = 2; i < slice.CandidateKinds.size(); ++i) {
        EXPECT_EQ(slice.CandidateKinds[i], 4);
        ++runPoints;
    }
    int labelled = 0;
    for (const int label : slice.PointLabels) {
        EXPECT_TRUE(label == 0 || label == 4);
        labelled += label == 4 ? 1 : 0;
    }
    EXPECT_EQ(labelled, runPoints);
    ASSERT_EQ(slice.Candidates->GetNumPoints(), static_cast<int>(slice.CandidateKinds.size()));
    // The corners lie on the section's corner points, in profile order.
    const CORVAPt& first = slice.Candidates->m_vPoints[0];
    const CORVAPt& second = slice.Candidates->m_vPoints[1];
    EXPECT_NEAR(first.x, 2.0f, 1e-5f);
    EXPECT_NEAR(first.y, 2.0f, 1e-5f);
    EXPECT_NEAR(second.x, 1.0f, 1e-5f);
    EXPECT_NEAR(second.y, 1.0f, 1e-5f);
    EXPECT_NEAR(first.nx, -std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(first.ny, std::sqrt(0.5f), 1e-4f);
    EXPECT_EQ(first.tag, 0);

    // A straight profile and one of two points give nothing.
    struct Plain {
        float step;
        int points;
    };
    for (const Plain c : {Plain{0.05f, 41}, Plain{2.0f, 2}}) {
        CORVAPLInlaySlice plain = ProfileSlice({At(2, 0), At(0, 0)}, c.step);
        ASSERT_EQ(plain.Polyline->GetNumPoints(), c.points);
        detector.ComputeProfileAngles(plain);
        detector.FindSliceCandidates(plain);
        EXPECT_TRUE(plain.CandidateKinds.empty());
        EXPECT_EQ(plain.Candidates->GetNumPoints(), 0);
        for (const float v : plain.PointValues)
            EXPECT_TRUE(v == -1.0f || std::fabs(v - 360.0f) < 0.01f) << v;
    }
}

TEST(InlayRadialCorners, BendsAreMarkedOnlyStrictlyBetweenTenAndOneHundredSeventyFiveDegrees)
{
    struct Case {
        float angle;
        bool marked;
    };
    for (const Case c : {Case{175.0f, false}, Case{174.9f, true}, Case{90.0f, true}, Case{10.1f, true},
                         Case{10.0f, false}, Case{200.0f, false}}) {
        SCOPED_TRACE(c.angle);
        CORVAPLInlaySlice slice = ProfileSlice({At(2, 0), At(0, 0)}, 0.05f);
        slice.PointValues.assign(41, 360.0f);
        slice.PointValues.front() = slice.PointValues.back() = -1.0f;
        slice.PointValues[20] = c.angle;
        CORVAPLDetectionInlay2 detector;
        detector.FindSliceCandidates(slice);
        if (c.marked) {
            EXPECT_EQ(slice.CandidateKinds, (std::vector<int32_t>{9, 4}));
            EXPECT_EQ(slice.PointLabels[20], 4);
            // A run of one point has its own point as corner.
            EXPECT_NEAR(slice.Candidates->m_vPoints[0].x, 1.0f, 1e-5f);
        } else {
            EXPECT_TRUE(slice.CandidateKinds.empty());
        }
    }
}

TEST(InlayRadialCorners, CornerPointsOfSpecialRuns)
{
    CORVAPLDetectionInlay2 detector;
    struct Case {
        const char* name;
        std::vector<CORVAPt> corners;
        int first, last;
        bool sectionAtCorner;
        CORVAPt expected;
    };
    // 11 points on each leg of a clockwise corner at (1, 0), 0.1 apart.
    const std::vector<CORVAPt> bend{At(1, 1), At(1, 0), At(0, 0)};
    const Case cases[] = {
        // The tangents meet at the corner, a section point.
        {"tangent corner", bend, 8, 12, true, At(1, 0)},
        // No section point within 1.0 of the crossing: the crossing itself.
        {"crossing without section point", bend, 8, 12, false, At(1, 0)},
        // Almost parallel tangents: the run's middle point.
        {"parallel tangents", {At(2, 0), At(1, 0), At(0, 0)}, 8, 12, true, At(1, 0)},
        // A run within the last four points: its middle point.
        {"run at the end", bend, 17, 20, true, At(0.2f, 0)},
        // A run whose crossing lies more than 1.0 from its middle: the middle.
        {"far crossing", {At(1, 3), At(1, 0), At(0, 0)}, 5, 32, true, At(1, 1.2f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CORVAPLInlaySlice slice = ProfileSlice(c.corners, 0.1f);
        slice.PointValues.assign(static_cast<size_t>(slice.Polyline->GetNumPoints()), -1.0f);
        if (!c.sectionAtCorner)
            for (CORVAPt& p : slice.Section->m_vPoints)
                p.z = 5.0f;
        CORVAPt corner;
        corner.tag = 3;
        detector.ComputeRunCorner(slice, c.first, c.last, corner);
        EXPECT_NEAR(corner.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(corner.y, c.expected.y, 1e-4f);
        EXPECT_EQ(corner.z, 0.0f);
        EXPECT_EQ(corner.tag, 0);
    }
}

// The cavity cloud moved so that the middle of its floor is the origin and
// the floor's normal +z, as the base plane gives it.
CObjPtCloud AlignedCavity(const CavityShape& shape, float step)
{
    CObjPtCloud cloud = MakeCavityCloud(shape, step);
    float point[3] = {0.0f, 0.0f, -CavityShape::Depth};
    float direction[3] = {0.0f, 0.0f, 1.0f};
    shape.Tilt(point[0], point[1], point[2]);
    shape.TiltDirection(direction[0], direction[1], direction[2]);
    CORVAPLDetectionInlay2 detector;
    float R[9], t[3];
    detector.ComputeBaseAlignment(point, direction, R, t);
    CORVAPtCloudFunc cloudFunc;
    CObjPtCloud aligned;
    cloudFunc.TransformCloud(cloud, aligned, R, t);
    aligned.ComputeBoundingBox();
    return aligned;
}

TEST(InlayRadialAnalysis, TheCavityGivesHighSlicesWithCornersAtTheFloorBorder)
{
    // Every profile runs from the block's edge over the rim, down the wall
    // and along the floor to the axis. Seen from +z the rim turns
    // counter-clockwise and the rounded floor border clockwise: the corners
    // lie where the walls meet the floor.
    struct Case {
        const char* name;
        float tilt;
    };
    for (const Case c : {Case{"straight", 0.0f}, Case{"tilted", 20.0f}}) {
        SCOPED_TRACE(c.name);
        CavityShape shape;
        shape.tiltDegrees = c.tilt;
        CObjPtCloud aligned = AlignedCavity(shape, 0.1f);
        LogCapture log;
        CORVAPLDetectionInlay2 detector;
        detector.m_pMonitor = log.Monitor();
        const float d = aligned.GetAveragePointDistance();
        std::vector<CORVAPLInlaySlice> slices;
        ASSERT_EQ(detector.SliceRadially(aligned, 100, 2.0f * d, slices), 0);
        ASSERT_EQ(detector.PreprocessAndAnalyzeSlices(aligned, slices), 0);
        EXPECT_TRUE(log.Contains("0: From 0 to 99 (num 100) type 1\n")) << log.Text();
        EXPECT_TRUE(log.Contains("Preprocessing slices")) << log.Text();
        EXPECT_TRUE(log.Contains("Analyzing slices")) << log.Text();
        // The floor border in the aligned frame: the untilted border lifted
        // by the depth.
        CavityShape flat;
        std::vector<CORVAPt> border = flat.FloorBorder(0.05f);
        for (CORVAPt& p : border)
            p.z += CavityShape::Depth;
        CORVAPtCloudFunc cloudFunc;
        for (size_t k = 0; k < slices.size(); ++k) {
            const CORVAPLInlaySlice& slice = slices[k];
            ASSERT_EQ(slice.State, 1) << k;
            EXPECT_NEAR(slice.StateValue, CavityShape::Depth, 0.05f) << k;
            ASSERT_TRUE(slice.Candidates) << k;
            ASSERT_FALSE(slice.CandidateKinds.empty()) << k;
            ASSERT_EQ(slice.CandidateKinds[0], 9) << k;
            ASSERT_EQ(slice.PointValues.size(), static_cast<size_t>(slice.Polyline->GetNumPoints()));
            ASSERT_EQ(slice.PointLabels.size(), slice.PointValues.size());
            // One corner lies at the floor border; none near the rim, 1.5 up.
            float nearest = 1e30f;
            for (size_t i = 0; i < slice.CandidateKinds.size(); ++i) {
                if (slice.CandidateKinds[i] != 9)
                    continue;
                const CORVAPt& local = slice.Candidates->m_vPoints[i];
                EXPECT_LT(local.y, 1.0f) << k;
                CORVAPt corner;
                cloudFunc.TransformPointInverse(local, corner, slice.Rotation, slice.Translation);
                nearest = std::min(nearest, CavityShape::MaxDistanceToLoop({corner}, border));
            }
            EXPECT_LT(nearest, 0.4f) << k;
            // The profile starts at its upper end.
            EXPECT_GE(slice.Polyline->m_vPoints.front().y, slice.Polyline->m_vPoints.back().y);
        }
    }
}

TEST(InlayRadialAnalysis, ADippedRimMakesALowRunThatTheHighRunsAroundItAbsorb)
{
    // A wide dip of 1 mm at the rim point along +x lowers the block's edge
    // there too: the slices around +x are low.
    CavityShape shape;
    shape.dipDepth = 1.0f;
    shape.dipWidth = 3.0f;
    shape.dipAngle = 0.0f;
    CObjPtCloud aligned = AlignedCavity(shape, 0.1f);
    LogCapture log;
    CORVAPLDetectionInlay2 detector;
    detector.m_pMonitor = log.Monitor();
    std::vector<CORVAPLInlaySlice> slices;
    ASSERT_EQ(detector.SliceRadially(aligned, 100, 2.0f * aligned.GetAveragePointDistance(), slices), 0);
    ASSERT_EQ(detector.PreprocessAndAnalyzeSlices(aligned, slices), 0);
    // The low run lies around slice 0 and wraps: logged as one run.
    EXPECT_TRUE(log.Contains(") type 2\n")) << log.Text();
    EXPECT_TRUE(log.Contains("1: From ")) << log.Text();
    EXPECT_LT(slices[0].StateValue, 1.25f);
    for (size_t k = 0; k < slices.size(); ++k)
        EXPECT_EQ(slices[k].State, 1) << k;
}

TEST(InlayRadialAnalysis, ASectionInAWallGrazesAndGetsNoCandidates)
{
    // A thin vertical slab across the plane at angle 0: the surface normal
    // there is the plane's own.
    CObjPtCloud cloud;
    for (int i = -40; i <= 40; ++i)
        for (int j = 0; j <= 10; ++j)
            for (const float y : {-0.02f, 0.02f}) {
                CORVAPt p = At(0.1f * static_cast<float>(i) + 0.013f, y, 0.1f * static_cast<float>(j));
                p.ny = y > 0.0f ? 1.0f : -1.0f;
                cloud.AddPoint(p);
            }
    cloud.ComputeBoundingBox();
    CORVAPLDetectionInlay2 detector;
    std::vector<CORVAPLInlaySlice> slices;
    ASSERT_EQ(detector.SliceRadially(cloud, 2, 0.05f, slices), 0);
    ASSERT_EQ(detector.PreprocessAndAnalyzeSlices(cloud, slices), 0);
    for (const CORVAPLInlaySlice& slice : slices) {
        EXPECT_EQ(slice.State, -1);
        EXPECT_TRUE(slice.PointValues.empty());
        EXPECT_FALSE(slice.Candidates);
    }
}

}   // namespace

namespace {

TEST(InlayRadialAnalysis, TheBasePlaneAlignsTheStraightAndTheTiltedCavity)
{
    // Aligned on the floor, every slice sees the rim 1.5 above the base
    // point whatever the tilt (20 degrees would move it by up to 1.7 over the
    // block), and its floor corner just above it.
    for (const float tilt : {0.0f, 20.0f}) {
        SCOPED_TRACE(tilt);
        CavityShape shape;
        shape.tiltDegrees = tilt;
        CObjPtCloud cloud = MakeCavityCloud(shape, 0.15f);
        const std::vector<CORVAPt> points = cloud.m_vPoints;
        CORVAPLDetectionInlay2 detector;
        CObjPtCloud aligned;
        std::vector<CORVAPLInlaySlice> slices;
        ASSERT_EQ(detector.AnalyzeCloud(cloud, 60, 2.0f * cloud.GetAveragePointDistance(), aligned, slices), 0);
        ASSERT_EQ(slices.size(), 60u);
        for (size_t k = 0; k < slices.size(); ++k) {
            EXPECT_EQ(slices[k].State, 1) << k;
            EXPECT_NEAR(slices[k].StateValue, CavityShape::Depth, 0.1f) << k;
            float lowest = 1e30f;
            for (size_t i = 0; i < slices[k].CandidateKinds.size(); ++i)
                if (slices[k].CandidateKinds[i] == 9)
                    lowest = std::min(lowest, slices[k].Candidates->m_vPoints[i].y);
            EXPECT_LT(std::fabs(lowest), 0.3f) << k;
        }
        // The source keeps its points.
        ASSERT_EQ(cloud.m_vPoints.size(), points.size());
        EXPECT_EQ(cloud.m_vPoints[100].z, points[100].z);
    }
    // Too few points for a base plane.
    CObjPtCloud pair;
    pair.AddPoint(At(0, 0));
    pair.AddPoint(At(1, 0));
    pair.ComputeBoundingBox();
    CORVAPLDetectionInlay2 detector;
    CObjPtCloud aligned;
    std::vector<CORVAPLInlaySlice> slices;
    EXPECT_EQ(detector.AnalyzeCloud(pair, 60, 0.1f, aligned, slices), -1);
}

}   // namespace

namespace {

bool SameCloud(const CObjPtCloud* a, const CObjPtCloud* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    if (a->m_vPoints.size() != b->m_vPoints.size())
        return false;
    for (size_t i = 0; i < a->m_vPoints.size(); ++i)
        if (std::memcmp(&a->m_vPoints[i].x, &b->m_vPoints[i].x, 6 * sizeof(float)) != 0 ||
            a->m_vPoints[i].tag != b->m_vPoints[i].tag)
            return false;
    return true;
}

TEST(InlayRadialAnalysis, OneThreadAndManyGiveTheSameSlices)
{
    CavityShape shape;
    shape.dipDepth = 1.0f;
    shape.dipWidth = 3.0f;
    shape.dipAngle = 1.0f;
    shape.tiltDegrees = 10.0f;
    std::vector<CORVAPLInlaySlice> runs[2];
    for (int r = 0; r < 2; ++r) {
        orvena::objects::SetMeshLoopThreadOverride(r == 0 ? 1 : 16);
        CObjPtCloud cloud = MakeCavityCloud(shape, 0.15f);
        CORVAPLDetectionInlay2 detector;
        CObjPtCloud aligned;
        const int result = detector.AnalyzeCloud(cloud, 80, 2.0f * cloud.GetAveragePointDistance(), aligned, runs[r]);
        orvena::objects::SetMeshLoopThreadOverride(0);
        ASSERT_EQ(result, 0);
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (size_t k = 0; k < runs[0].size(); ++k) {
        const CORVAPLInlaySlice& a = runs[0][k];
        const CORVAPLInlaySlice& b = runs[1][k];
        EXPECT_TRUE(SameCloud(a.Polyline.get(), b.Polyline.get())) << k;
        EXPECT_TRUE(SameCloud(a.Candidates.get(), b.Candidates.get())) << k;
        EXPECT_EQ(a.CandidateKinds, b.CandidateKinds) << k;
        EXPECT_EQ(a.PointLabels, b.PointLabels) << k;
        EXPECT_EQ(a.PointValues, b.PointValues) << k;
        EXPECT_EQ(a.State, b.State) << k;
        EXPECT_EQ(a.StateIndex, b.StateIndex) << k;
    }
}

}   // namespace
