// Slice profiles of the inlay detection: the trimming before the sample, the
// in-plane curvature, the candidate labels and their spreading.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "prepline/detection/CORVAPLDetectionInlay.h"

namespace {

CORVAPt At(float x, float y)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    return p;
}

// Points along x, `step` apart, from x0.
std::unique_ptr<CObjPtCloud> Line(int count, float x0, float step)
{
    auto cloud = std::make_unique<CObjPtCloud>();
    for (int i = 0; i < count; ++i)
        cloud->AddPoint(At(x0 + step * static_cast<float>(i), 0.0f));
    cloud->ComputeBoundingBox();
    return cloud;
}

TEST(InlayProfiles, CurvatureOnlyWhereTheProfileBendsAwayFromTheNormal)
{
    // Unit circles, sampled 0.01 apart in angle, through the origin at the
    // middle point: centre below (bending towards -y) and above.
    const auto arc = [](float centreY) {
        CObjPtCloud profile;
        for (int i = -60; i <= 60; ++i) {
            const float a = 0.01f * static_cast<float>(i);
            profile.AddPoint(At(std::sin(a), centreY < 0.0f ? std::cos(a) - 1.0f : 1.0f - std::cos(a)));
        }
        return profile;
    };
    CORVAPLDetectionInlay detector;
    CObjPtCloud down = arc(-1.0f);
    EXPECT_NEAR(detector.ProfileCurvatureAt(down, 60), 1.0f, 0.02f);
    // The point's normal is the bisector of its arms: towards the centre.
    EXPECT_NEAR(down.m_vPoints[60].ny, -1.0f, 1e-4f);
    CObjPtCloud up = arc(1.0f);
    EXPECT_EQ(detector.ProfileCurvatureAt(up, 60), -1.0f);
    auto straight = Line(50, 0.0f, 0.02f);
    EXPECT_EQ(detector.ProfileCurvatureAt(*straight, 25), -1.0f);
    // A point repeated at the start leaves the first inner point an arm of
    // no length: no value instead of a division by zero.
    CObjPtCloud repeated;
    repeated.AddPoint(At(0.0f, 0.0f));
    repeated.AddPoint(At(0.0f, 0.0f));
    repeated.AddPoint(At(0.2f, -0.1f));
    repeated.AddPoint(At(0.4f, -0.3f));
    EXPECT_EQ(detector.ProfileCurvatureAt(repeated, 1), -1.0f);
}

TEST(InlayProfiles, ArcIndicesStepPastTheArcLength)
{
    const auto line = Line(11, 0.0f, 0.1f);
    struct Row {
        int a;
        float arc;
        int forward, backward;
    };
    for (const Row r : {Row{5, 0.25f, 8, 2}, Row{5, 0.05f, 6, 4}, Row{5, 2.0f, 10, 0}, Row{0, 0.25f, 3, 0}}) {
        SCOPED_TRACE(r.a);
        EXPECT_EQ(CORVAPLDetectionInlay::IndexBeyondArcForward(*line, r.a, r.arc), r.forward);
        EXPECT_EQ(CORVAPLDetectionInlay::IndexBeyondArcBackward(*line, r.a, r.arc), r.backward);
    }
}

TEST(InlayProfiles, TrimKeepsOneMillimetreBeforeTheSample)
{
    CORVAPLDetectionInlay detector;
    struct Case {
        const char* name;
        float x0;
        int count, kept;
        float firstX;
    };
    // 0.12 apart: from -2.4 the point nearest the origin is 20; the sum first
    // exceeds 1.0 over the segment 11 -> 12, so the profile starts at 12.
    for (const Case c : {Case{"trimmed", -2.4f, 41, 29, -0.96f}, Case{"sample at the first point", 0.0f, 21, 21, 0.0f},
                         Case{"short arc before the sample", -0.6f, 21, 21, -0.6f}}) {
        SCOPED_TRACE(c.name);
        CORVAPLInlaySlice slice;
        slice.Polyline = Line(c.count, c.x0, 0.12f);
        slice.Polyline->m_fAvgPointDistance = 0.12f;
        detector.TrimSliceProfile(slice);
        ASSERT_EQ(slice.Polyline->GetNumPoints(), c.kept);
        EXPECT_NEAR(slice.Polyline->m_vPoints.front().x, c.firstX, 1e-5f);
        EXPECT_FLOAT_EQ(slice.Polyline->m_fAvgPointDistance, 0.12f);
    }
}

TEST(InlayProfiles, ShortProfilesGetNoValuesAndNoCandidates)
{
    CORVAPLDetectionInlay detector;
    for (const int count : {0, 1, 2}) {
        SCOPED_TRACE(count);
        CORVAPLInlaySlice slice;
        slice.Polyline = Line(count, 0.0f, 0.1f);
        detector.ComputeProfileCurvatures(slice);
        EXPECT_EQ(slice.PointValues, std::vector<float>(static_cast<size_t>(count), -1.0f));
        EXPECT_EQ(detector.FindSliceCandidates(slice), 0);
        ASSERT_NE(slice.Candidates, nullptr);
        EXPECT_EQ(slice.Candidates->GetNumPoints(), 0);
        EXPECT_TRUE(slice.CandidateKinds.empty());
    }
}

// A straight profile 0.05 apart whose curvature values are given: -1
// everywhere but at the listed points.
CORVAPLInlaySlice Valued(const std::vector<std::pair<int, float>>& values, int state)
{
    CORVAPLInlaySlice slice;
    slice.Polyline = Line(30, 0.0f, 0.05f);
    slice.PointValues.assign(30, -1.0f);
    for (const auto& [k, v] : values)
        slice.PointValues[static_cast<size_t>(k)] = v;
    slice.State = state;
    return slice;
}

TEST(InlayProfiles, CandidateLabelsTable)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, float>> values;
        int state;
        std::vector<std::pair<int, int>> labels;   // every non-zero label
    };
    const std::vector<Case> cases = {
        {"no maximum of 0.3", {{5, 0.29f}, {6, 0.1f}}, 0, {}},
        {"later of equal maxima preferred", {{5, 0.5f}, {4, 0.1f}, {15, 0.5f}, {16, 0.1f}}, 0, {{5, 7}, {15, 9}}},
        {"dip: a weaker later maximum preferred", {{5, 1.0f}, {4, 0.1f}, {15, 0.6f}, {16, 0.1f}}, 1, {{5, 7}, {15, 9}}},
        {"dip: none above half, the strongest preferred",
         {{5, 1.0f}, {4, 0.1f}, {15, 0.4f}, {16, 0.1f}},
         2,
         {{5, 9}, {15, 7}}},
        {"plain slice: the strongest preferred", {{5, 1.0f}, {4, 0.1f}, {15, 0.6f}, {16, 0.1f}}, 0, {{5, 9}, {15, 7}}},
        // Neighbours within 0.3 above 0.8 of the preferred one become 7,
        // farther ones and weaker ones stay out.
        {"neighbours of the preferred",
         {{10, 1.0f}, {9, 0.9f}, {11, 0.85f}, {12, 0.5f}, {13, 0.82f}, {20, 0.95f}},
         0,
         {{9, 7}, {10, 9}, {11, 7}, {13, 7}}},
        // The neighbour walk of the 7 at 10 stops at the stronger 7 at 13:
        // point 14, close enough and above 0.8 of point 10, stays out.
        {"walk stops at a higher label",
         {{10, 0.5f}, {11, 0.2f}, {12, 0.2f}, {13, 1.0f}, {14, 0.45f}},
         0,
         {{10, 7}, {13, 9}}},
    };
    CORVAPLDetectionInlay detector;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CORVAPLInlaySlice slice = Valued(c.values, c.state);
        EXPECT_EQ(detector.FindSliceCandidates(slice), 0);
        std::vector<std::pair<int, int>> labels;
        for (size_t k = 0; k < slice.PointLabels.size(); ++k)
            if (slice.PointLabels[k] != 0)
                labels.emplace_back(static_cast<int>(k), slice.PointLabels[k]);
        EXPECT_EQ(labels, c.labels);
        ASSERT_EQ(slice.Candidates->GetNumPoints(), static_cast<int>(c.labels.size()));
        for (size_t j = 0; j < c.labels.size(); ++j) {
            EXPECT_EQ(slice.CandidateKinds[j], c.labels[j].second);
            EXPECT_FLOAT_EQ(slice.Candidates->m_vPoints[j].x, 0.05f * static_cast<float>(c.labels[j].first));
        }
    }
}

}   // namespace
