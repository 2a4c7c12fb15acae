// The profile analysis of the curve slices: tops and types, the grazing-cut
// check, the arc walks, the bend angles with their slope limits, the
// candidates of raised and flat profiles and their corners, and the whole
// stage on the cavity as cloud and mesh on one and on sixteen threads.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include <omp.h>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVACloudGrid.h"
#include "prepline/detection/CORVAPLDetectionInlay3.h"
#include "support/CavityShapes.h"

namespace {

using orvena::test::CavityShape;
using Detector = CORVAPLDetectionInlay3;

CORVAPt Point(float x, float y, float z = 0.0f)
{
    // The remaining members keep what the default constructor gives. With z left at 0 the point
    // lies in the section plane, where the profiles of a slice are drawn.
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    return p;
}

// The polyline through the corners, a point every `step` (the corners
// included).
std::unique_ptr<CObjPtCloud> Profile(const std::vector<std::pair<float, float>>& corners, float step = 0.05f)
{
    // Each segment adds its start corner and leaves its end to the next segment, so a corner
    // appears once and no arm of zero length arises. The last corner has no next segment and is
    // added after the loop.
    auto cloud = std::make_unique<CObjPtCloud>();
    for (size_t c = 0; c + 1 < corners.size(); ++c) {
        const auto [x0, y0] = corners[c];
        const auto [x1, y1] = corners[c + 1];
        // The count is rounded and at least 1, so the true spacing is the length divided by n, not
        // exactly `step`. From (1, 0) to (1.5, -0.75) the length 0.9014 over 0.05 is 18.03, which
        // gives 18 intervals of 0.0501.
        const int n = std::max(1, static_cast<int>(std::lround(std::hypot(x1 - x0, y1 - y0) / step)));
        for (int i = 0; i < n; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(n);
            // At i = 0 the parameter t is 0 and the point is the corner itself without rounding,
            // which lets IndexOf find the corners later.
            cloud->AddPoint(Point(x0 + t * (x1 - x0), y0 + t * (y1 - y0)));
        }
    }
    cloud->AddPoint(Point(corners.back().first, corners.back().second));
    cloud->ComputeBoundingBox();
    return cloud;
}

int IndexOf(const CObjPtCloud& cloud, float x, float y)
{
    // A linear search that returns the first hit, or -1 when no point matches. The tolerance of
    // 1e-4 is far below the usual spacing of 0.05, so a neighbour cannot be taken for the corner.
    for (int i = 0; i < cloud.GetNumPoints(); ++i) {
        const CORVAPt& p = cloud.m_vPoints[static_cast<size_t>(i)];
        if (std::fabs(p.x - x) < 1e-4f && std::fabs(p.y - y) < 1e-4f)
            return i;
    }
    return -1;
}

TEST(SectionProfiles, TopHeightTypesTheProfile)
{
    struct Row {
        std::vector<std::pair<float, float>> points;
        float top;
        int index;
        int type;
    };
    // The first two rows enclose the limit between the types: a top of 0.19 is still flat (2), one
    // of 0.2 is already raised (1). In the third row the height 3 at x = -0.5 is passed over and
    // 0.1 at index 2 wins.
    const std::vector<Row> rows = {
        {{{0.0f, 0.0f}, {0.5f, 0.19f}, {1.0f, 0.1f}}, 0.19f, 1, 2},
        {{{0.0f, 0.0f}, {0.5f, 0.2f}, {1.0f, 0.1f}}, 0.2f, 1, 1},
        // Points on the near side of the curve do not count.
        {{{-0.5f, 3.0f}, {0.0f, 0.05f}, {1.0f, 0.1f}}, 0.1f, 2, 2},
        // The first of equal heights.
        {{{0.0f, 0.0f}, {0.5f, 0.7f}, {0.6f, 0.7f}, {1.0f, 0.2f}}, 0.7f, 1, 1},
        // No point with x >= 0.
        {{{-1.0f, 1.0f}, {-0.5f, 2.0f}}, 0.0f, 0, 2},
    };
    Detector detector;
    for (size_t r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE(r);
        CORVAPLInlaySlice slice;
        slice.Polyline = std::make_unique<CObjPtCloud>();
        for (const auto& [x, y] : rows[r].points)
            slice.Polyline->AddPoint(Point(x, y));
        // Values that no row expects. In the last row no point qualifies, so the zeros there show
        // that the method resets both fields and does not just leave them alone.
        slice.StateIndex = 5;
        slice.StateValue = 9.0f;
        ASSERT_EQ(detector.FindProfileTop(slice), 0);
        EXPECT_FLOAT_EQ(slice.StateValue, rows[r].top);
        EXPECT_EQ(slice.StateIndex, rows[r].index);
        EXPECT_EQ(slice.State, rows[r].type);
    }
}

TEST(SectionProfiles, ArcWalksStopBeforeTheArcIsExceeded)
{
    // 0.9 over 0.1 gives nine intervals and ten points, with point i at x = 0.1 i, so the arc
    // between two indices is a tenth of their difference.
    const auto profile = Profile({{0.0f, 0.0f}, {0.9f, 0.0f}}, 0.1f);
    ASSERT_EQ(profile->GetNumPoints(), 10);
    struct Row {
        int j;
        float arc;
        int forward, backward;
    };
    // From index 5 an arc of 0.25 holds two steps (0.2) but not three (0.3), hence 7 and 3. An arc
    // of 0.05 is shorter than one step, yet the walk still gives the direct neighbours 6 and 4, so
    // an arm never shrinks to the point itself. Long arcs end at the first and last index, as 5.0
    // does with 9 and 0.
    for (const Row row : {Row{5, 0.25f, 7, 3}, Row{5, 0.05f, 6, 4}, Row{2, 5.0f, 9, 0}, Row{7, 0.35f, 9, 4}}) {
        SCOPED_TRACE(row.j);
        EXPECT_EQ(Detector::LastIndexWithinArcForward(*profile, row.j, row.arc), row.forward);
        EXPECT_EQ(Detector::LastIndexWithinArcBackward(*profile, row.j, row.arc), row.backward);
    }
}

TEST(SectionProfiles, BendAnglesWithTheirSlopeLimits)
{
    // A bend at (1, 1) between two straight arms, for each profile kind.
    struct Row {
        // Chooses between the two angle methods, whose slope limits differ. The incoming and
        // outgoing directions both run along the profile, so the back arm seen from the bend is
        // the negated incoming one.
        bool raised;
        float inDx, inDy, outDx, outDy;
        float angle;
    };
    // The angle is the one between the two arms, so a straight profile has 180. An incoming slope
    // of 0.6 followed by a level arm turns by 30.96 degrees and leaves 149.04; the flat profile's
    // drop of 1.5 turns by 56.31 and leaves 123.69.
    const float bendIn = 180.0f - std::atan(0.6f) * 57.295776f;
    const float flat = 180.0f - std::atan(1.5f) * 57.295776f;
    // A bend that fails a slope limit reports 180, the value of a straight profile, and so drops
    // out of the candidate bands. In the row that turns the other way the slopes 1 and 1.8 lie
    // 15.95 degrees apart: the arms enclose 164.05, and 344.05 is expected, which is above the
    // bands as well.
    const std::vector<Row> rows = {
        {true, 1.0f, 0.4f, 1.0f, 0.0f, 180.0f},   // back slope below 0.5
        {true, 1.0f, 0.6f, 1.0f, 0.0f, bendIn},   // convex bend
        {true, 1.0f, 0.6f, 1.0f, 2.1f, 180.0f},   // front slope above 2
        {true, 0.0f, 1.0f, 1.0f, 0.0f, 90.0f},    // vertical wall: the divisor 0.0001
        // Turning the other way: a + 180, not 360 - a.
        {true, 1.0f, 1.0f, 1.0f, 1.8f,
         180.0f + std::acos(-(1.0f + 1.8f) / (std::sqrt(2.0f) * std::hypot(1.0f, 1.8f))) * 57.295776f},
        {false, 1.0f, 0.0f, 1.0f, -1.5f, flat},      // a flat profile's corner
        {false, 1.0f, -2.1f, 1.0f, -1.5f, 180.0f},   // back slope below -2
        {false, 1.0f, 0.0f, 1.0f, -0.9f, 180.0f},    // front slope above -1
    };
    Detector detector;
    for (size_t r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE(r);
        const Row& row = rows[r];
        const float inLength = std::hypot(row.inDx, row.inDy), outLength = std::hypot(row.outDx, row.outDy);
        // Both arms are cut to length 1 around (1, 1), whatever the slope. A corner of the
        // polyline sits exactly at the bend, and the arms hold about twenty points each.
        auto profile = Profile({{1.0f - row.inDx / inLength, 1.0f - row.inDy / inLength},
                                {1.0f, 1.0f},
                                {1.0f + row.outDx / outLength, 1.0f + row.outDy / outLength}});
        const int j = IndexOf(*profile, 1.0f, 1.0f);
        // Guards against -1 from IndexOf and against the first point, which has no back arm.
        ASSERT_GT(j, 0);
        const float a = row.raised ? detector.RaisedProfileAngleAt(*profile, j)
                                   : detector.FlatProfileAngleAt(*profile, j);
        EXPECT_NEAR(a, row.angle, 0.05f);
        // The normal is compared just where a real bend was measured. A result of 180 can also
        // mean that a slope limit was missed, and the test claims nothing about the normal then.
        if (a < 180.0f - 1e-3f) {
            // The normal is the arms' mean direction.
            const CORVAPt& p = profile->m_vPoints[static_cast<size_t>(j)];
            // The sum of the two unit vectors that lead away from the bend halves the angle
            // between them. For an incoming slope of 0.6 and a level exit it is (0.143, -0.514),
            // normalised (0.267, -0.964), so the normal of a raised corner points down into the
            // material.
            float mx = -row.inDx / inLength + row.outDx / outLength, my = -row.inDy / inLength + row.outDy / outLength;
            const float ml = std::hypot(mx, my);
            EXPECT_NEAR(p.nx, mx / ml, 1e-3f);
            EXPECT_NEAR(p.ny, my / ml, 1e-3f);
            EXPECT_FLOAT_EQ(p.nz, 0.0f);
        }
    }
    // An arm of no length gives no bend (and no undefined angle).
    CObjPtCloud doubled;
    // The first two points coincide, so the back arm of point 1 has length 0 and normalising it
    // would divide by zero. The slope of the front arm, -2, would pass the limit of -1, so the 180
    // is owed to the empty arm.
    for (const auto& [x, y] : std::vector<std::pair<float, float>>{{0.0f, 0.0f}, {0.0f, 0.0f}, {1.0f, -2.0f}})
        doubled.AddPoint(Point(x, y));
    EXPECT_EQ(detector.FlatProfileAngleAt(doubled, 1), 180.0f);
    // Slopes of vectors that point backwards are measured with dx = 0.0001.
    float v[2] = {-1.0f, 1.0f};
    // The slope is 1 / 0.0001 = 10000, which is above 100; -1 is the answer for a slope past the
    // limit and 0 for one that is not. The helper also writes the replaced dx back, so a caller
    // must not expect its vector to be unchanged.
    EXPECT_EQ(Detector::IsSlopeAbove(v, 100.0f), -1);
    EXPECT_FLOAT_EQ(v[0], 0.0001f);
    float w[2] = {2.0f, 1.0f};
    // The slope is exactly 0.5. It is not below 0.5 but it is below 0.51, so the comparison is
    // strict and a slope equal to the limit passes.
    EXPECT_EQ(Detector::IsSlopeBelow(w, 0.5f), 0);
    EXPECT_EQ(Detector::IsSlopeBelow(w, 0.51f), -1);
}

TEST(SectionProfiles, RaisedProfileScansToTheFirstPointOutsideTheBandAfterTheTop)
{
    // Up at 45 degrees to the top (1, 1), flat to (2, 1), down steeply, then
    // a second convex bend further out at (3, 0.5) that gives nothing.
    CORVAPLInlaySlice slice;
    // The height 1 is first reached at (1, 1) and then held up to (2, 1). As the first of equal
    // heights counts, the top is the left corner and not some point on the plateau.
    slice.Polyline = Profile({{0.0f, 0.0f}, {1.0f, 1.0f}, {2.0f, 1.0f}, {2.5f, 0.0f}, {3.0f, 0.5f}, {4.0f, 0.5f}});
    Detector detector;
    // This call sets State and StateIndex. The angle step picks its slope limits by the type and
    // the scan needs the top's index, so the three calls must keep this order.
    detector.FindProfileTop(slice);
    ASSERT_EQ(slice.State, Detector::SliceRaised);
    const int corner = IndexOf(*slice.Polyline, 1.0f, 1.0f);
    ASSERT_EQ(slice.StateIndex, corner);
    detector.ComputeProfileAngles(slice);
    ASSERT_EQ(slice.PointValues.size(), static_cast<size_t>(slice.Polyline->GetNumPoints()));
    // The two ends lack one arm and carry -1. That is below the lower bound of 10, so an end point
    // cannot join a run.
    EXPECT_FLOAT_EQ(slice.PointValues.front(), -1.0f);
    EXPECT_FLOAT_EQ(slice.PointValues.back(), -1.0f);
    ASSERT_EQ(detector.FindSliceCandidates(slice), 0);
    ASSERT_TRUE(slice.Candidates);
    ASSERT_GE(slice.CandidateKinds.size(), 2u);
    // The kind 9 marks the corner itself and comes before the labelled points, whose kinds repeat
    // their labels.
    EXPECT_EQ(slice.CandidateKinds[0], 9);
    EXPECT_NEAR(slice.Candidates->m_vPoints[0].x, 1.0f, 1e-5f);
    EXPECT_NEAR(slice.Candidates->m_vPoints[0].y, 1.0f, 1e-5f);
    // Then the run's points with label 3, in index order, around the corner.
    std::vector<int> run;
    for (int i = 0; i < static_cast<int>(slice.PointLabels.size()); ++i)
        if (slice.PointLabels[static_cast<size_t>(i)] != 0)
            run.push_back(i);
    // One corner plus one entry for each labelled point. More would mean that the second bend had
    // opened a run of its own.
    ASSERT_EQ(slice.CandidateKinds.size(), run.size() + 1);
    for (size_t k = 0; k < run.size(); ++k) {
        EXPECT_EQ(slice.PointLabels[static_cast<size_t>(run[k])], 3);
        EXPECT_EQ(slice.CandidateKinds[k + 1], 3);
        EXPECT_EQ(run[k], run.front() + static_cast<int>(k)) << "one run";
        // A bend is noticed from nearby points too, because their arms reach across it. This
        // bounds how far the run may spread: four steps of about 0.05 on either side.
        EXPECT_LE(std::abs(run[k] - corner), 4) << "within the arms of the corner";
    }
    // The slope up to (3, 0.5) is 1 and the profile goes level after it, an angle of 135. Its
    // value alone would qualify, so the missing label comes from the scan having ended on the
    // plateau after the top.
    const int further = IndexOf(*slice.Polyline, 3.0f, 0.5f);
    EXPECT_GT(slice.PointValues[static_cast<size_t>(further)], 10.0f);
    EXPECT_LT(slice.PointValues[static_cast<size_t>(further)], 177.0f) << "in the band, but beyond the scan";
}

TEST(SectionProfiles, FlatProfileLabelsTheRunNearestTheEndFirst)
{
    // Two steps down: corners at (1, 0) and (2.5, -0.75).
    CORVAPLInlaySlice slice;
    slice.Polyline =
        Profile({{0.0f, 0.0f}, {1.0f, 0.0f}, {1.5f, -0.75f}, {2.5f, -0.75f}, {3.0f, -1.5f}, {4.0f, -1.5f}});
    // The corner of a flat profile is snapped to the section when there is one. Here the section
    // is a copy of the profile, so the snapped corners can be compared with the drawn ones; its
    // grid is built beforehand for that search.
    slice.Section = std::make_unique<CObjPtCloud>(*slice.Polyline);
    slice.Section->GetCloudGrid(0.15f);
    Detector detector;
    // No height exceeds 0, which is under the limit of 0.2, so the profile is typed flat.
    detector.FindProfileTop(slice);
    ASSERT_EQ(slice.State, Detector::SliceFlat);
    detector.ComputeProfileAngles(slice);
    ASSERT_EQ(detector.FindSliceCandidates(slice), 0);
    ASSERT_GE(slice.CandidateKinds.size(), 2u);
    // The run nearest the end gets kind 9 and the one before it kind 8. Both corners precede the
    // labelled points, so index 0 is the outer corner although it comes later along the profile.
    EXPECT_EQ(slice.CandidateKinds[0], 9);
    EXPECT_EQ(slice.CandidateKinds[1], 8);
    const CORVAPt& nearEnd = slice.Candidates->m_vPoints[0];
    const CORVAPt& other = slice.Candidates->m_vPoints[1];
    EXPECT_NEAR(nearEnd.x, 2.5f, 1e-4f);
    EXPECT_NEAR(nearEnd.y, -0.75f, 1e-4f);
    EXPECT_NEAR(other.x, 1.0f, 1e-4f);
    EXPECT_NEAR(other.y, 0.0f, 1e-4f);
    // The corner's normal halves the turn from the incoming to the outgoing arm.
    const float dx = 1.0f / std::sqrt(1.0f + 2.25f), dy = -1.5f / std::sqrt(1.0f + 2.25f);
    // The incoming direction is (1, 0) and the outgoing one (0.555, -0.832). Their difference
    // (-0.445, -0.832) has length 0.944, which gives the normal (-0.472, -0.882).
    const float ml = std::hypot(dx - 1.0f, dy);
    EXPECT_NEAR(nearEnd.nx, (dx - 1.0f) / ml, 1e-3f);
    EXPECT_NEAR(nearEnd.ny, dy / ml, 1e-3f);
    // Labels: 2 around the first corner, 3 around the second, in index order
    // after the two corners.
    const int first = IndexOf(*slice.Polyline, 1.0f, 0.0f), second = IndexOf(*slice.Polyline, 2.5f, -0.75f);
    EXPECT_EQ(slice.PointLabels[static_cast<size_t>(first)], 2);
    EXPECT_EQ(slice.PointLabels[static_cast<size_t>(second)], 3);
    int previous = -1;
    // Entries 0 and 1 are the two corners, so the labelled points start at 2. The counter moves on
    // with each labelled point and must end exactly at the size of the list, so nothing is left
    // over or missing.
    size_t c = 2;
    for (int i = 0; i < static_cast<int>(slice.PointLabels.size()); ++i) {
        const int label = slice.PointLabels[static_cast<size_t>(i)];
        if (label == 0)
            continue;
        // The corners have indices 20 and 58, so the border between the labels is 39. It lies in
        // the straight stretch between the bends, where points have no label.
        EXPECT_EQ(label, i < (first + second) / 2 ? 2 : 3) << i;
        ASSERT_LT(c, slice.CandidateKinds.size());
        EXPECT_EQ(slice.CandidateKinds[c++], label);
        EXPECT_GT(i, previous);
        previous = i;
    }
    EXPECT_EQ(c, slice.CandidateKinds.size());
}

TEST(SectionProfiles, RunCornerFallsBackToTheMiddlePoint)
{
    struct Row {
        std::vector<std::pair<float, float>> points;
        float x, y;   // the candidate
    };
    // The run is points 1 to 2 and its middle is (1 + 2) / 2 = 1 in integers. The incoming line is
    // y = 0 through points 0 and 1, the outgoing one passes points 2 and 3. In the last row that
    // line falls from (0.2, 0.5) with slope -1 and meets y = 0 at x = 0.7, which is 0.6 from (0.1,
    // 0) and accepted; slope -0.5 meets it at 1.2, which is 1.1 away and refused.
    const std::vector<Row> rows = {
        // Chords parallel: the run's middle point.
        {{{0.0f, 0.0f}, {0.1f, 0.0f}, {0.2f, 0.5f}, {0.3f, 0.5f}, {0.4f, 0.5f}, {0.5f, 0.5f}, {0.6f, 0.5f}},
         0.1f,
         0.0f},
        // Chord lines crossing 1.1 from the middle point.
        {{{0.0f, 0.0f}, {0.1f, 0.0f}, {0.2f, 0.5f}, {0.3f, 0.45f}, {0.4f, 0.5f}, {0.5f, 0.5f}, {0.6f, 0.5f}},
         0.1f,
         0.0f},
        // An incoming chord of no length: the middle point.
        {{{0.1f, 0.0f}, {0.1f, 0.0f}, {0.2f, 0.5f}, {0.3f, 0.4f}, {0.4f, 0.5f}, {0.5f, 0.5f}, {0.6f, 0.5f}},
         0.1f,
         0.0f},
        // Crossing 0.6 from it: the crossing, with no section to snap to.
        {{{0.0f, 0.0f}, {0.1f, 0.0f}, {0.2f, 0.5f}, {0.3f, 0.4f}, {0.4f, 0.5f}, {0.5f, 0.5f}, {0.6f, 0.5f}},
         0.7f,
         0.0f},
    };
    Detector detector;
    for (size_t r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE(r);
        CORVAPLInlaySlice slice;
        slice.Polyline = std::make_unique<CObjPtCloud>();
        // The height 0.25 tells the two outcomes apart. A copied middle point keeps it, while a
        // computed crossing has z = 0.
        for (const auto& [x, y] : rows[r].points)
            slice.Polyline->AddPoint(Point(x, y, 0.25f));
        slice.PointValues.assign(rows[r].points.size(), 90.0f);
        slice.PointLabels.assign(rows[r].points.size(), 0);
        slice.Candidates = std::make_unique<CObjPtCloud>();
        // The counter is passed by reference and sets the numbering: at 1 the corner gets kind 8
        // and its run label 2. It is raised for each run handled, so it must outlive a single
        // call.
        int counter = 1;
        detector.ComputeRunCorner(slice, 1, 2, counter);
        EXPECT_EQ(counter, 2);
        ASSERT_EQ(slice.Candidates->GetNumPoints(), 1);
        EXPECT_EQ(slice.CandidateKinds, std::vector<int32_t>{8});
        EXPECT_EQ(slice.PointLabels[1], 2);
        // The end index of the run is inclusive: point 2 is labelled and point 3 is not.
        EXPECT_EQ(slice.PointLabels[2], 2);
        EXPECT_EQ(slice.PointLabels[3], 0);
        const CORVAPt& c = slice.Candidates->m_vPoints[0];
        EXPECT_NEAR(c.x, rows[r].x, 1e-4f);
        EXPECT_NEAR(c.y, rows[r].y, 1e-4f);
        EXPECT_NEAR(c.z, r < 3 ? 0.25f : 0.0f, 1e-6f) << "the middle point itself, or the crossing in the plane";
    }
}

TEST(SectionProfiles, ShortAndStraightProfilesGiveNoCandidates)
{
    Detector detector;
    for (const int type : {1, 2}) {
        SCOPED_TRACE(type);
        CORVAPLInlaySlice two;
        // Exactly two points, the shortest profile with any length. Both are ends, so no angle can
        // be measured, yet the search still succeeds and hands back an empty cloud rather than a
        // null pointer.
        two.Polyline = Profile({{0.0f, 0.0f}, {0.05f, 0.0f}});
        two.State = type;
        detector.ComputeProfileAngles(two);
        EXPECT_EQ(two.PointValues, std::vector<float>(2, -1.0f));
        ASSERT_EQ(detector.FindSliceCandidates(two), 0);
        EXPECT_EQ(two.Candidates->GetNumPoints(), 0);

        CORVAPLInlaySlice straight;
        // The raised profile climbs with slope 1, which meets both slope limits, so its angle is
        // really measured as 180 and lies outside the band. The level one fails the front limit of
        // -1 and reports 180 for that reason.
        straight.Polyline = Profile({{0.0f, 0.0f}, {2.0f, type == 1 ? 2.0f : 0.0f}});
        straight.State = type;
        // With the top at the last point the raised scan cannot stop early and has to look at the
        // whole profile.
        straight.StateIndex = straight.Polyline->GetNumPoints() - 1;
        detector.ComputeProfileAngles(straight);
        ASSERT_EQ(detector.FindSliceCandidates(straight), 0);
        EXPECT_EQ(straight.Candidates->GetNumPoints(), 0);
    }
    CORVAPLInlaySlice invalid;
    invalid.Polyline = Profile({{0.0f, 0.0f}, {1.0f, 1.0f}, {2.0f, 1.0f}});
    // An invalid slice is answered with -1, unlike a valid one without a bend, which gives 0 and
    // an empty cloud.
    invalid.State = -1;
    EXPECT_EQ(detector.FindSliceCandidates(invalid), -1);
}

TEST(SectionProfiles, GrazingSectionsAreInvalid)
{
    // A plane through the origin whose normal leans `angle` from the station
    // tangent (1, 0, 0); the profile runs along its line of x = 0 in the
    // section plane.
    struct Row {
        float angle;
        int type;
    };
    Detector detector;
    // A surface whose normal is the tangent would lie in the section plane itself, so a small
    // angle means a grazing cut. The rows enclose the limit between 45 and 55 degrees, and a slice
    // that passes keeps its type.
    for (const Row row : {Row{45.0f, -1}, Row{55.0f, 2}, Row{89.0f, 2}}) {
        SCOPED_TRACE(row.angle);
        const float a = row.angle / 57.295776f;
        const float n[3] = {std::cos(a), 0.0f, std::sin(a)};
        CObjPtCloud plane;
        for (int i = -40; i <= 40; ++i)
            for (int j = -40; j <= 40; ++j) {
                // Points u (0, 1, 0) + v (-sin a, 0, cos a).
                const float u = 0.05f * static_cast<float>(i) + 0.013f, v = 0.05f * static_cast<float>(j) + 0.007f;
                plane.AddPoint(Point(-v * n[2], u, v * n[0]));
            }
        plane.ComputeBoundingBox();
        CORVAPLInlaySlice slice;
        const float p[3] = {0.0f, 0.0f, 0.0f};
        const float h[3] = {1.0f, 0.0f, 0.0f};
        const float up[3] = {0.0f, 0.0f, 1.0f};
        // The profile is given in the slice frame and the cloud in the base frame. The check needs
        // this rotation and translation to bring the two together, so the frame must be set first.
        Detector::SetSliceFrame(p, h, up, slice.Rotation, slice.Translation);
        slice.Polyline = Profile({{0.0f, 0.0f}, {1.0f, 0.0f}});
        slice.State = 2;
        ASSERT_EQ(detector.CheckSectionAngle(slice, plane), 0);
        EXPECT_EQ(slice.State, row.type);
    }
}

TEST(SectionProfiles, RaisedProfilesStopTheGrazingCheckBelowTheStationPastTheTop)
{
    // Station at the origin, tangent +x: local (x, y) lies at (0, -x, y).
    // Flat patches under the first two profile points, a wall facing the
    // tangent under the third.
    CObjPtCloud cloud;
    for (int i = -6; i <= 6; ++i)
        for (int j = -6; j <= 6; ++j) {
            const float u = 0.05f * static_cast<float>(i), v = 0.05f * static_cast<float>(j);
            cloud.AddPoint(Point(u, v, 0.5f));
            // The factor 0.8 narrows this patch to y from -0.54 to -0.06. It ends 0.16 short of
            // the wall, which begins at -0.7, so the two surfaces stay apart.
            cloud.AddPoint(Point(u, -0.3f + 0.8f * v, -0.1f));
            // This patch lies in the plane x = 0, which is the section plane. Its normal is along
            // the tangent, the extreme case of a grazing cut.
            cloud.AddPoint(Point(0.0f, -1.0f + u, -0.1f + v));
        }
    cloud.ComputeBoundingBox();
    struct Row {
        int type;
        int top;
        int result;
    };
    Detector detector;
    // With the top at index 0 the second point is past it and at y = -0.1 below the station, so
    // the check ends before the wall and the slice stays raised. With the top at index 2 the wall
    // is reached and the slice becomes invalid. A flat profile has no such early end.
    for (const Row row : {Row{1, 0, 1}, Row{1, 2, -1}, Row{2, 0, -1}}) {
        SCOPED_TRACE(row.top);
        CORVAPLInlaySlice slice;
        const float p[3] = {0.0f, 0.0f, 0.0f};
        const float h[3] = {1.0f, 0.0f, 0.0f};
        const float up[3] = {0.0f, 0.0f, 1.0f};
        Detector::SetSliceFrame(p, h, up, slice.Rotation, slice.Translation);
        slice.Polyline = std::make_unique<CObjPtCloud>();
        slice.Polyline->AddPoint(Point(0.0f, 0.5f));
        slice.Polyline->AddPoint(Point(0.3f, -0.1f));
        slice.Polyline->AddPoint(Point(1.0f, -0.1f));
        slice.State = row.type;
        slice.StateIndex = row.top;
        ASSERT_EQ(detector.CheckSectionAngle(slice, cloud), 0);
        EXPECT_EQ(slice.State, row.result);
    }
}

TEST(SectionProfiles, ThreadNormalEstimatesMatchTheCloudsOwn)
{
    CObjPtCloud cloud = orvena::test::MakeCavityCloud(CavityShape{}, 0.1f);
    const float d = cloud.GetAveragePointDistance();
    // The lookup below works on this grid directly instead of going through the cloud, so the grid
    // must exist before the first query and the cloud must outlive it.
    const CORVACloudGrid* grid = cloud.GetCloudGrid(3.0f * d);
    ASSERT_NE(grid, nullptr);
    // One object serves all 800 queries, with hits and misses mixed, so anything left over from an
    // earlier query would show up as a difference.
    Detector::NormalEstimate estimate;
    int found = 0, missing = 0;
    for (int i = 0; i < 400; ++i) {
        // Positions on and off the surface, some beyond the block.
        const float position[3] = {-6.0f + 0.03f * static_cast<float>(i), 2.0f - 0.011f * static_cast<float>(i),
                                   -1.6f + 0.004f * static_cast<float>(i)};
        // The cloud is spaced about 0.1. A radius of 0.05 often holds too few points for a normal,
        // while 0.5 holds many near the surface.
        for (const float radius : {0.05f, 0.5f}) {
            // Both outputs start from the same odd value, so the comparison also covers what a
            // failed estimate leaves in them. It is exact: the two ways must agree to the last
            // bit, not just closely.
            float a[3] = {9, 9, 9}, b[3] = {9, 9, 9};
            const int ra = cloud.EstimateNormalAtPosition(position, radius, a);
            const int rb = estimate.At(*grid, position, radius, b);
            ASSERT_EQ(ra, rb) << i;
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(a[k], b[k]) << i;
            (ra == 0 ? found : missing) += 1;
        }
    }
    // Enough of both outcomes are required; otherwise the loop could pass by comparing failures
    // alone.
    EXPECT_GT(found, 100);
    EXPECT_GT(missing, 100);
}

// The whole stage on the cavity along its floor border.
class CavityAnalysis : public ::testing::Test {
protected:
    CavityShape shape;

    static CObjPtCloud FloorCurve(const CavityShape& shape)
    {
        CObjPtCloud curve;
        for (CORVAPt p : shape.FloorBorder(0.05f)) {
            // Each curve point carries a normal straight down, on a copy of the shape's point. The
            // slicing takes its stations and their frames from this curve.
            p.nz = -1.0f;
            curve.AddPoint(p);
        }
        return curve;
    }

    // Every label-9 candidate of a raised slice near the rim.
    void ExpectCandidatesOnTheRim(const std::vector<CORVAPLInlaySlice>& slices) const
    {
        // The distance is measured to sampled points of the rim. At a spacing of 0.02 the sampling
        // adds about 0.01 at most, little against the bound of 0.15.
        const std::vector<CORVAPt> rim = shape.Rim(0.02f);
        int raised = 0;
        for (size_t i = 0; i < slices.size(); ++i) {
            SCOPED_TRACE(i);
            const CORVAPLInlaySlice& slice = slices[i];
            EXPECT_EQ(slice.State, 1) << "the wall rises 1.5 over the floor";
            EXPECT_NEAR(slice.StateValue, CavityShape::Depth, 0.05f);
            if (slice.State != 1)
                continue;
            ++raised;
            ASSERT_TRUE(slice.Candidates);
            // The candidate points and their kinds are parallel lists, and the loop below reads
            // the kinds with the index of a point.
            ASSERT_EQ(slice.Candidates->GetNumPoints(), static_cast<int>(slice.CandidateKinds.size()));
            std::vector<CORVAPt> best;
            for (int k = 0; k < slice.Candidates->GetNumPoints(); ++k)
                if (slice.CandidateKinds[static_cast<size_t>(k)] == 9)
                    best.push_back(slice.Candidates->m_vPoints[static_cast<size_t>(k)]);
            // A raised profile can hold several corners of kind 9, one for each run up to the top.
            // On this cavity exactly one is expected, at the edge of the wall.
            ASSERT_EQ(best.size(), 1u);
            EXPECT_LT(CavityShape::MaxDistanceToLoop(best, rim), 0.15f) << "in the base frame, at the rim";
        }
        EXPECT_EQ(raised, static_cast<int>(slices.size()));
    }
};

TEST_F(CavityAnalysis, CloudSlicesFindTheRim)
{
    CObjPtCloud cloud = orvena::test::MakeCavityCloud(shape, 0.05f);
    CObjPtCloud curve = FloorCurve(shape);
    Detector detector;
    std::vector<CORVAPLInlaySlice> slices;
    // The width handed over is twice the cloud's own point spacing, so it follows the density of
    // the cloud and is not a fixed length.
    ASSERT_EQ(detector.SliceCloudAlongCurve(cloud, curve, 200, 2.0f * cloud.GetAveragePointDistance(), slices), 0);
    // Starts with three stale entries. The single run expected below shows that the stage replaces
    // the list and does not append to it.
    std::vector<LinkedTypeRun> runs(3);
    ASSERT_EQ(detector.AnalyzeCloudSlices(cloud, slices, runs), 0);
    ExpectCandidatesOnTheRim(slices);
    ASSERT_EQ(runs.size(), 1u);
    // Neighbouring slices of equal type are joined, and as all 200 are raised they form one run.
    EXPECT_EQ(runs[0].count, 200);
    for (const CORVAPLInlaySlice& slice : slices) {
        ASSERT_TRUE(slice.Polyline);
        // Profiles start near the station and stay in the slice frame.
        const CORVAPt& start = slice.Polyline->m_vPoints.front();
        // The origin of the slice frame is the station, so the plain length of (x, y) is the
        // distance from it. The candidates, in contrast, have been moved to the base frame, so the
        // two clouds of a slice must not be mixed.
        EXPECT_LT(std::hypot(start.x, start.y), 1.1f);
        // The stage leaves no search grid behind on the clouds of a slice. Code that runs later
        // and needs one has to build it again.
        EXPECT_EQ(slice.Polyline->GetCachedCloudGrid(), nullptr);
        EXPECT_EQ(slice.Section->GetCachedCloudGrid(), nullptr);
    }
}

TEST_F(CavityAnalysis, MeshSlicesFindTheRim)
{
    CObjTriMesh mesh = orvena::test::MakeCavityMesh(shape, 0.05f);
    CObjPtCloud curve = FloorCurve(shape);
    Detector detector;
    std::vector<CORVAPLInlaySlice> slices;
    ASSERT_EQ(detector.SliceMeshAlongCurve(mesh, curve, 200, slices), 0);
    std::vector<LinkedTypeRun> runs;
    ASSERT_EQ(detector.AnalyzeMeshSlices(mesh, slices, runs), 0);
    ExpectCandidatesOnTheRim(slices);
    // The mesh is passed in by the caller and its points must come back with their tags at 0; a
    // mark left by the analysis would be seen here.
    for (const CORVAPt& p : mesh.m_vPoints)
        ASSERT_EQ(p.tag, 0);
}

TEST_F(CavityAnalysis, OneAndSixteenThreadsGiveTheSameCandidates)
{
    std::vector<std::vector<CORVAPt>> candidates[2];
    std::vector<std::vector<int32_t>> kinds[2];
    std::vector<int> types[2];
    // The thread count is global to the process, so it is kept and put back for the tests that
    // follow.
    const int saved = omp_get_max_threads();
    for (int run = 0; run < 2; ++run) {
        omp_set_num_threads(run == 0 ? 1 : 16);
        orvena::objects::SetMeshLoopThreadOverride(run == 0 ? 1 : 16);
        // The cloud, curve and detector are made anew for each run, after the thread count is set.
        // Nothing cached in the first run can reach the second.
        CObjPtCloud cloud = orvena::test::MakeCavityCloud(shape, 0.05f);
        CObjPtCloud curve = FloorCurve(shape);
        Detector detector;
        std::vector<CORVAPLInlaySlice> slices;
        ASSERT_EQ(detector.SliceCloudAlongCurve(cloud, curve, 200, 2.0f * cloud.GetAveragePointDistance(), slices), 0);
        std::vector<LinkedTypeRun> runs;
        ASSERT_EQ(detector.AnalyzeCloudSlices(cloud, slices, runs), 0);
        for (const CORVAPLInlaySlice& s : slices) {
            // A slice without a candidate cloud is stored as an empty list, so both runs have one
            // entry per slice and can be compared by index.
            candidates[run].push_back(s.Candidates ? s.Candidates->m_vPoints : std::vector<CORVAPt>{});
            kinds[run].push_back(s.CandidateKinds);
            types[run].push_back(s.State);
        }
    }
    orvena::objects::SetMeshLoopThreadOverride(0);
    omp_set_num_threads(saved);
    EXPECT_EQ(types[0], types[1]);
    EXPECT_EQ(kinds[0], kinds[1]);
    ASSERT_EQ(candidates[0].size(), candidates[1].size());
    for (size_t i = 0; i < candidates[0].size(); ++i) {
        ASSERT_EQ(candidates[0][i].size(), candidates[1][i].size()) << i;
        for (size_t j = 0; j < candidates[0][i].size(); ++j) {
            // Exact equality on purpose. A sum or a choice that depended on the order in which
            // threads finish would differ in the last digits and fail here.
            EXPECT_EQ(candidates[0][i][j].x, candidates[1][i][j].x);
            EXPECT_EQ(candidates[0][i][j].y, candidates[1][i][j].y);
            EXPECT_EQ(candidates[0][i][j].z, candidates[1][i][j].z);
        }
    }
}

}   // namespace

namespace {

TEST(ProximalBoxAnalysis, RidgeSlicesAreFlatWithTheirCornerOnTheRidge)
{
    CavityShape shape;
    shape.proximalBox = true;
    CObjPtCloud cloud = orvena::test::MakeCavityCloud(shape, 0.05f);
    CObjPtCloud curve;
    for (CORVAPt p : shape.FloorBorder(0.05f)) {
        p.nz = -1.0f;
        curve.AddPoint(p);
    }
    Detector detector;
    std::vector<CORVAPLInlaySlice> slices;
    ASSERT_EQ(detector.SliceCloudAlongCurve(cloud, curve, 200, 2.0f * cloud.GetAveragePointDistance(), slices), 0);
    std::vector<LinkedTypeRun> runs;
    ASSERT_EQ(detector.AnalyzeCloudSlices(cloud, slices, runs), 0);
    const std::vector<CORVAPt> rim = shape.Rim(0.02f);
    // Half the length of the ridge in y: the slot's half width less the wall on that side.
    const float ridgeHalf = CavityShape::SlotHalfY - CavityShape::WallWidth;
    int ridge = 0, occlusal = 0;
    for (size_t i = 0; i < slices.size(); ++i) {
        SCOPED_TRACE(i);
        const CORVAPLInlaySlice& slice = slices[i];
        const float* R = slice.Rotation;
        const float* t = slice.Translation;
        // A slice frame maps p to R p + t and has the station at its origin, so the station in the
        // base frame is the negative transposed R times t. R is stored by rows, hence the strides
        // of three: entries 0, 3 and 6 form its first column.
        const float sx = -(R[0] * t[0] + R[3] * t[1] + R[6] * t[2]);
        const float sy = -(R[1] * t[0] + R[4] * t[1] + R[7] * t[2]);
        std::vector<CORVAPt> best;
        if (slice.Candidates)
            for (int k = 0; k < slice.Candidates->GetNumPoints(); ++k)
                if (slice.CandidateKinds[static_cast<size_t>(k)] == 9)
                    best.push_back(slice.Candidates->m_vPoints[static_cast<size_t>(k)]);
        // The margin of 0.1 leaves out stations near the ends of the ridge, where the walls begin.
        // Stations with sx of 1 or more that are not on the ridge belong to neither group and are
        // not checked.
        if (std::fabs(sx - CavityShape::RidgeX) < 0.01f && std::fabs(sy) < ridgeHalf - 0.1f) {
            // Across the ridge the floor falls off the outer side.
            ++ridge;
            EXPECT_EQ(slice.State, 2);
            ASSERT_EQ(best.size(), 1u);
            EXPECT_LT(CavityShape::MaxDistanceToLoop(best, rim), 0.15f);
            EXPECT_NEAR(best[0].x, CavityShape::RidgeX, 0.15f);
        } else if (sx < 1.0f) {
            ++occlusal;
            EXPECT_EQ(slice.State, 1);
            ASSERT_EQ(best.size(), 1u);
            EXPECT_LT(CavityShape::MaxDistanceToLoop(best, rim), 0.15f);
        }
    }
    // Lower bounds for both groups, since the checks inside the loop would pass unseen if no
    // station fell into one.
    EXPECT_GT(ridge, 5);
    EXPECT_GT(occlusal, 50);
}

}   // namespace

namespace {

TEST(SectionProfiles, RunScansOverGivenAngles)
{
    // Angles set by hand on a straight profile (a corner falls back to the
    // run's middle point): the bands, where a scan stops, which run is
    // nearest the end.
    struct Row {
        int type;
        std::vector<float> values;
        int top;
        std::vector<int32_t> labels;
        // Candidates as (profile index, label).
        std::vector<std::pair<int, int32_t>> candidates;
    };
    // In the first row the run 1 to 3 ends at index 4, which is past the top 2, so index 5 is not
    // reached. With the top at 6 the same value only closes the run, and 5 starts a second one
    // with its own 9. A raised corner is the point of smallest angle, as {20, 30, 20} gives index
    // 0; a flat one is the run's middle, as 1 to 2 gives index 1 although the angle at 2 is
    // smaller.
    const std::vector<Row> rows = {
        // Raised: the scan stops at the first point outside the band at or after the top.
        {1, {-1, 50, 40, 60, 180, 30, 180, -1}, 2, {0, 3, 3, 3, 0, 0, 0, 0}, {{2, 9}, {1, 3}, {2, 3}, {3, 3}}},
        {1,
         {-1, 50, 40, 60, 180, 30, 180, -1},
         6,
         {0, 3, 3, 3, 0, 3, 0, 0},
         {{2, 9}, {5, 9}, {1, 3}, {2, 3}, {3, 3}, {5, 3}}},
        // The band (10, 177) is open at both ends.
        {1, {10, 10.01f, 176.9f, 177, -1}, 4, {0, 3, 3, 0, 0}, {{1, 9}, {1, 3}, {2, 3}}},
        // Nothing before a top at the start.
        {1, {180, 20, 30}, 0, {0, 0, 0}, {}},
        // A run still open at the end; the first of equal angles.
        {1, {20, 30, 20}, 0, {3, 3, 3}, {{0, 9}, {0, 3}, {1, 3}, {2, 3}}},
        // Flat: scanned from the end, the run nearest the end first.
        {2, {-1, 50, 40, 180, 30, 20, -1}, 0, {0, 2, 2, 0, 3, 3, 0}, {{4, 9}, {1, 8}, {1, 2}, {2, 2}, {4, 3}, {5, 3}}},
        // The band (10, 175).
        {2, {176, 174.9f, 174.9f, 175}, 0, {0, 3, 3, 0}, {{1, 9}, {1, 3}, {2, 3}}},
        // A run still open at the start.
        {2, {30, 40, 180}, 0, {3, 3, 0}, {{0, 9}, {0, 3}, {1, 3}}},
    };
    Detector detector;
    for (size_t r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE(r);
        const Row& row = rows[r];
        CORVAPLInlaySlice slice;
        slice.Polyline = std::make_unique<CObjPtCloud>();
        for (size_t i = 0; i < row.values.size(); ++i)
            slice.Polyline->AddPoint(Point(0.1f * static_cast<float>(i), 0.0f));
        slice.State = row.type;
        slice.StateIndex = row.top;
        slice.PointValues = row.values;
        // The labels start at 7, which no run uses. The zeros expected outside the runs show that
        // the search clears old labels first.
        slice.PointLabels.assign(row.values.size(), 7);
        ASSERT_EQ(detector.FindSliceCandidates(slice), 0);
        EXPECT_EQ(slice.PointLabels, row.labels);
        ASSERT_EQ(slice.Candidates->GetNumPoints(), static_cast<int>(row.candidates.size()));
        for (size_t c = 0; c < row.candidates.size(); ++c) {
            EXPECT_NEAR(slice.Candidates->m_vPoints[c].x, 0.1f * static_cast<float>(row.candidates[c].first), 1e-6f)
                << c;
            EXPECT_EQ(slice.CandidateKinds[c], row.candidates[c].second) << c;
        }
    }
}

}   // namespace
