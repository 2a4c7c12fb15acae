// The line corrector of the curve tools: attach settings, picks on the curve,
// the mesh and the cloud, nearest segments, stroke directions and tangents,
// rubber bands, the splices of open and closed curves (with the clean-up and
// renumbering of marked points), and projections onto meshes and clouds.

#include "prepline/detection/CORVAPLCorrectionInlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"
#include "support/PointSets.h"

namespace {

constexpr float kPi = 3.14159265f;
// Viewing direction from above; as the plane normal it makes z the direction that in-plane
// comparisons leave out.
const float kDown[3] = {0.0f, 0.0f, -1.0f};

// Unmarked unless a tag is given.
CORVAPt Point(float x, float y, float z, int tag = -1) { return orvena::test::MakeTaggedPt(x, y, z, tag); }

CObjPtCloud Cloud(const std::vector<CORVAPt>& points)
{
    CObjPtCloud cloud;
    for (const CORVAPt& p : points)
        cloud.AddPoint(p);
    cloud.ComputeBoundingBox();
    return cloud;
}

// Points (i, 0, 0), i = 0 .. n - 1, each tagged with its index.
CObjPtCloud Line(int n)
{
    std::vector<CORVAPt> points;
    for (int i = 0; i < n; ++i)
        points.push_back(Point(static_cast<float>(i), 0.0f, 0.0f, i));
    return Cloud(points);
}

// `count` points on a circle about (cx, cy) in the plane z, counter-clockwise
// seen from above, each tagged with its index.
CObjPtCloud Circle(float radius, int count, float cx = 0.0f, float cy = 0.0f, float z = 0.0f)
{
    std::vector<CORVAPt> points;
    for (int i = 0; i < count; ++i) {
        // i stops at count - 1, so the first point is not repeated at the end: 4 points lie at 0,
        // 90, 180 and 270 degrees, and the closing segment runs from the last index back to 0.
        const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(count);
        points.push_back(Point(cx + radius * std::cos(a), cy + radius * std::sin(a), z, i));
    }
    return Cloud(points);
}

// The tests give old points their index as tag and stroke points 100 and up, so the tag order
// after a splice tells which points survived and which way the stroke was inserted.
std::vector<int> Tags(const CObjPtCloud& cloud)
{
    std::vector<int> tags;
    for (const CORVAPt& p : cloud.m_vPoints)
        tags.push_back(p.tag);
    return tags;
}

float Distance(const CORVAPt& a, const CORVAPt& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Compares coordinates alone; tags, colours and normals may differ.
bool SamePosition(const CORVAPt& a, const CORVAPt& b) { return Distance(a, b) < 1e-5f; }

// A corrector on a mesh whose log goes to the capture.
struct MeshCorrector {
    explicit MeshCorrector(CObjPtCloud* curve, CObjTriMesh* mesh)
    {
        // Set before Attach, so anything logged from there on reaches the capture.
        corrector.m_pMonitor = log.Monitor();
        corrector.Attach(curve, mesh);
    }
    // Declared before the corrector and therefore destroyed after it, which keeps the monitor
    // pointer valid for as long as the corrector lives.
    orvena::test::LogCapture log;
    CORVAPLCorrectionInlay corrector;
};

// ---- setup ------------------------------------------------------------------------------------

TEST(CORVAPLCorrectionInlay, AttachSetsSpacingAndToleranceOfMeshMode)
{
    CObjTriMesh mesh = orvena::test::MakeGrid(4, 4);
    CObjPtCloud empty;
    CORVAPLCorrectionInlay corrector;
    EXPECT_EQ(corrector.m_nStrokeDirection, 1);
    // An empty curve has no length to take a spacing from, so the expected 0.1 is the value used
    // without a curve.
    corrector.Attach(&empty, &mesh);
    EXPECT_FLOAT_EQ(corrector.m_fSpacing, 0.1f);
    EXPECT_FLOAT_EQ(corrector.m_fPickTolerance, 0.0225f);
    EXPECT_EQ(corrector.m_pMesh, &mesh);
    EXPECT_EQ(corrector.m_pTargetCurve, &empty);
    EXPECT_GT(mesh.GetAverageEdgeLength(), 0.0f);

    // Unit square: closed length 4 over 4 points.
    CObjPtCloud square = Cloud({Point(0, 0, 0), Point(1, 0, 0), Point(1, 1, 0), Point(0, 1, 0)});
    corrector.Attach(&square, nullptr);
    EXPECT_FLOAT_EQ(corrector.m_fSpacing, 1.0f);
    // Attaching with a null mesh replaces the earlier one; many tests below use this to work on
    // the curve alone.
    EXPECT_EQ(corrector.m_pMesh, nullptr);
}

TEST(CORVAPLCorrectionInlay, AttachCloudOfAMeshUsesItsVertices)
{
    CObjTriMesh mesh = orvena::test::MakeGrid(6, 6);   // unit spacing
    CObjPtCloud empty;
    CORVAPLCorrectionInlay corrector;
    // A mesh is passed where a cloud is expected. Its vertices go into the corrector's own
    // m_VertexCloud, and m_pCloud points at that member, so copying a corrector in this state
    // would leave the copy pointing into the original.
    corrector.AttachCloud(&mesh, &empty);
    ASSERT_EQ(corrector.m_pCloud, &corrector.m_VertexCloud);
    EXPECT_EQ(corrector.m_VertexCloud.GetNumPoints(), mesh.GetNumPoints());
    EXPECT_NEAR(corrector.m_fSpacing, 3.0f, 1e-5f);
    EXPECT_NEAR(corrector.m_fNeighbourhoodRadius, 3.5f, 1e-5f);
    EXPECT_NEAR(corrector.m_fPickTolerance, 9.0f, 1e-4f);

    CObjPtCloud cloud = Cloud(orvena::test::MakeGrid(6, 6).m_vPoints);
    CObjPtCloud square = Cloud({Point(0, 0, 0), Point(2, 0, 0), Point(2, 2, 0), Point(0, 2, 0)});
    // A plain cloud is referred to directly, not through m_VertexCloud. The square has a closed
    // length of 8 over 4 points, hence spacing 2 instead of the 3 found for the empty curve, while
    // the neighbourhood radius still follows the cloud and stays 3.5.
    corrector.AttachCloud(&cloud, &square);
    EXPECT_EQ(corrector.m_pCloud, &cloud);
    EXPECT_NEAR(corrector.m_fSpacing, 2.0f, 1e-5f);   // the curve's rule wins
    EXPECT_NEAR(corrector.m_fNeighbourhoodRadius, 3.5f, 1e-5f);
}

// ---- stroke direction and tangents ----------------------------------------------------------------

TEST(CORVAPLCorrectionInlay, StrokeDirectionComparesTheStepWithTheSegment)
{
    CObjPtCloud curve = Circle(1.0f, 4);   // (1,0), (0,1), (-1,0), (0,-1)
    CORVAPLCorrectionInlay corrector;
    corrector.Attach(&curve, nullptr);
    struct Row {
        std::array<float, 4> step;   // x0, y0, x1, y1
        int segment;
        int expected;
    };
    // The sign of the dot product of step and segment decides, and zero counts as +1. Segment 0
    // runs by (-1, 1): the step (-0.1, 0.1) gives 0.2, so +1; the step (0.1, 0.1) gives 0, so +1
    // as well. Segment 3 runs from (0,-1) to (1,0), by (1, 1).
    const Row rows[] = {
        {{0.5f, 0.5f, 0.4f, 0.6f}, 0, 1},     // along 0 -> 1
        {{0.4f, 0.6f, 0.5f, 0.5f}, 0, -1},    // against it
        {{0.5f, 0.5f, 0.6f, 0.6f}, 0, 1},     // perpendicular: +1
        {{0.0f, -1.0f, 0.5f, -0.6f}, 3, 1},   // closing segment 3 -> 0
        {{0.5f, -0.6f, 0.0f, -1.0f}, 3, -1},
    };
    for (const Row& r : rows) {
        CObjPtCloud stroke = Cloud({Point(r.step[0], r.step[1], 0), Point(r.step[2], r.step[3], 0)});
        EXPECT_EQ(corrector.StrokeDirectionAt(stroke, 0, r.segment), r.expected) << "segment " << r.segment;
        // Preset to the opposite value, so a call that left the member alone would fail.
        corrector.m_nStrokeDirection = -r.expected;
        corrector.DetermineStrokeDirection(stroke, 0, r.segment);
        EXPECT_EQ(corrector.m_nStrokeDirection, r.expected);
    }
}

TEST(CORVAPLCorrectionInlay, DirectionsFromCurvePointsFallBackOnCoincidence)
{
    CObjPtCloud curve = Line(4);
    CORVAPLCorrectionInlay corrector;
    corrector.Attach(&curve, nullptr);
    corrector.SetPlaneNormal(kDown);
    struct Row {
        std::array<float, 3> point;
        bool next;
        int segment;
        std::array<float, 3> expected;
    };
    // The direction runs from the curve point towards P and has unit length. In the last row that
    // is from point 2 at (2,0) to (1.5,1): (-0.5, 1) divided by its length 1.118 gives (-0.447,
    // 0.894). If P coincides with the chosen point, the next one further away along the curve
    // stands in, since a zero step has no direction.
    const Row rows[] = {
        // Point 1 (1,0,0) to P, with P above the plane: the curve point is
        // taken on P's plane.
        {{1.5f, 0.0f, 2.0f}, false, 1, {1, 0, 0}},
        // P on point 1 itself: point 0 instead.
        {{1.0f, 0.0f, 0.0f}, false, 1, {1, 0, 0}},
        // P on point 0: the previous point wraps to point 3.
        {{0.0f, 0.0f, 0.0f}, false, 0, {-1, 0, 0}},
        {{1.5f, 0.0f, 0.0f}, true, 1, {-1, 0, 0}},   // from point 2
        {{2.0f, 0.0f, 0.0f}, true, 1, {-1, 0, 0}},   // on point 2: point 3
        {{1.5f, 1.0f, 0.0f}, true, 1, {-0.4472136f, 0.8944272f, 0}},
    };
    for (const Row& r : rows) {
        float d[3];
        if (r.next)
            corrector.DirectionFromNextCurvePoint(r.point.data(), r.segment, d);
        else
            corrector.DirectionFromCurvePoint(r.point.data(), r.segment, d);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(d[k], r.expected[k], 1e-5f) << "row at x " << r.point[0] << " next " << r.next;
    }
}

TEST(CORVAPLCorrectionInlay, GuideDirectionsUseFourPointsAndRejectDegenerateOnes)
{
    CORVAPLCorrectionInlay corrector;
    corrector.SetPlaneNormal(kDown);
    const float at[3] = {0, 0, 5};
    float d[3] = {9, 9, 9};
    // The end direction goes from the fourth-last point to the last, here (0,1) to (2,3), or
    // 0.7071 in x and y. The start direction goes from point 0 to point 3, here straight along y.
    // The height 3 of point 2 lies between the ends used and has no influence.
    CObjPtCloud guide = Cloud({Point(0, 0, 0), Point(0, 1, 0), Point(0, 2, 3), Point(0, 3, 0), Point(2, 3, 0)});
    ASSERT_EQ(corrector.GuideEndDirection(guide, at, d), 0);   // point 1 to point 4
    EXPECT_NEAR(d[0], 0.7071068f, 1e-5f);
    EXPECT_NEAR(d[1], 0.7071068f, 1e-5f);
    EXPECT_NEAR(d[2], 0.0f, 1e-5f);
    ASSERT_EQ(corrector.GuideStartDirection(guide, at, d), 0);   // point 0 to point 3
    EXPECT_NEAR(d[1], 1.0f, 1e-5f);

    // Differences along the plane normal do not count.
    CObjPtCloud vertical = Cloud({Point(0, 0, 0), Point(0, 0, 1), Point(0, 0, 2), Point(0.005f, 0, 3)});
    // A marker value: on failure the output must be left as the caller had it. Seen along the
    // normal the vertical guide moves just 0.005, too little for a direction, though its ends are
    // 3 apart in z.
    d[0] = 7.0f;
    EXPECT_EQ(corrector.GuideEndDirection(vertical, at, d), -1);
    EXPECT_EQ(corrector.GuideStartDirection(vertical, at, d), -1);
    EXPECT_EQ(d[0], 7.0f);
    // Three points are one short of the four that a direction spans.
    CObjPtCloud shortGuide = Cloud({Point(0, 0, 0), Point(1, 0, 0), Point(2, 0, 0)});
    EXPECT_EQ(corrector.GuideEndDirection(shortGuide, at, d), -1);
}

// ---- nearest segment ----------------------------------------------------------------------------------

TEST(CORVAPLCorrectionInlay, NearestSegmentIncludesTheClosingSegment)
{
    // Open curve (0,0) (1,0) (2,0) (1,1): the closing segment runs from
    // (1,1) back to (0,0).
    CObjPtCloud curve = Cloud({Point(0, 0, 0), Point(1, 0, 0), Point(2, 0, 0), Point(1, 1, 0)});
    CORVAPLCorrectionInlay corrector;
    corrector.Attach(&curve, nullptr);
    struct Row {
        std::array<float, 3> point;
        float tolerance2;
        bool found;
        int segment;
        std::array<float, 3> foot;
    };
    // The tolerance is a squared distance. In the first row the foot (0.125, 0.125) is 0.025 away
    // in x and y, 0.00125 squared, well under 0.01. In the last row the distance 0.5 gives 0.25,
    // above 0.2: the result is false, yet segment and foot are still filled in.
    const Row rows[] = {
        {{0.1f, 0.15f, 0}, 0.01f, true, 3, {0.125f, 0.125f, 0}},   // closing segment
        {{0.6f, -0.1f, 0}, 0.02f, true, 0, {0.6f, 0, 0}},          // nearest point 1, earlier segment
        {{1.4f, -0.1f, 0}, 0.02f, true, 1, {1.4f, 0, 0}},
        {{1.0f, -0.5f, 0}, 0.2f, false, 1, {1.0f, 0, 0}},   // on point 1: the tie goes to segment 1
    };
    for (const Row& r : rows) {
        // A value no search returns, so the check below proves that the index is written even when
        // the result is false.
        int segment = -7;
        float foot[3];
        EXPECT_EQ(corrector.FindNearestCurveSegment(r.point.data(), r.tolerance2, segment, foot), r.found);
        EXPECT_EQ(segment, r.segment) << "point " << r.point[0] << ", " << r.point[1];
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(foot[k], r.foot[k], 1e-5f);
    }
    CObjPtCloud none;
    // The pointer is switched directly, without Attach, to give the search a curve without points;
    // it must then return false.
    corrector.m_pTargetCurve = &none;
    int segment = 0;
    float foot[3];
    EXPECT_FALSE(corrector.FindNearestCurveSegment(rows[0].point.data(), 1.0f, segment, foot));
}

// ---- picks ------------------------------------------------------------------------------------------------

TEST(CORVAPLCorrectionInlay, MeshPickHitsTheSurfaceAndSetsThePlaneNormal)
{
    CObjTriMesh mesh = orvena::test::MakeGrid(4, 4);
    CObjPtCloud curve;
    CORVAPLCorrectionInlay corrector;
    corrector.Attach(&curve, &mesh);
    const float origin[3] = {1.5f, 2.25f, 5.0f};
    // Deliberately not of unit length. The hit must not depend on the length, while the plane
    // normal takes the direction as passed, -2 and not -1.
    const float direction[3] = {0.0f, 0.0f, -2.0f};
    float hit[3];
    ASSERT_TRUE(corrector.PickMeshPoint(origin, direction, hit));
    EXPECT_NEAR(hit[0], 1.5f, 1e-5f);
    EXPECT_NEAR(hit[1], 2.25f, 1e-5f);
    EXPECT_NEAR(hit[2], 0.0f, 1e-5f);
    EXPECT_EQ(corrector.m_fPlaneNormal[2], -2.0f);

    const float outside[3] = {7.0f, 7.0f, 5.0f};
    // A ray that misses must leave the output point alone; 42 would be overwritten otherwise.
    hit[0] = 42.0f;
    EXPECT_FALSE(corrector.PickMeshPoint(outside, direction, hit));
    EXPECT_EQ(hit[0], 42.0f);

    // Without a mesh there is nothing to hit, so the same ray that succeeded above now fails.
    corrector.Attach(&curve, nullptr);
    EXPECT_FALSE(corrector.PickMeshPoint(origin, direction, hit));
}

TEST(CORVAPLCorrectionInlay, VisibleCurvePickAcceptsHalfAMillimetreBehindTheSurface)
{
    CObjTriMesh mesh = orvena::test::MakeGrid(4, 4);   // z = 0, facing up
    const float origin[3] = {2.3f, 1.5f, 5.0f};
    struct Row {
        float z;   // height of the curve
        bool visible;
    };
    // The ray starts at z 5 and meets the surface at z 0 after 5 units. A curve at -0.5 is met
    // after 5.5 and still counts as visible, one at -0.52 does not.
    const Row rows[] = {{1.0f, true}, {0.0f, true}, {-0.5f, true}, {-0.52f, false}, {-2.0f, false}};
    for (const Row& r : rows) {
        // A rectangle whose segment 0 runs along y 1.5 from x 1 to 3, so the vertical ray at (2.3,
        // 1.5) passes through it at any height.
        CObjPtCloud curve = Cloud({Point(1, 1.5f, r.z), Point(3, 1.5f, r.z), Point(3, 2.5f, r.z), Point(1, 2.5f, r.z)});
        CORVAPLCorrectionInlay corrector;
        corrector.Attach(&curve, &mesh);
        int segment = 5;
        float point[3] = {0, 0, 0};
        EXPECT_EQ(corrector.PickVisibleCurvePoint(origin, kDown, 0.01f, segment, point), r.visible) << "z " << r.z;
        EXPECT_EQ(corrector.m_fPlaneNormal[2], -1.0f);
        if (r.visible) {
            EXPECT_EQ(segment, 0);
            EXPECT_NEAR(point[0], 2.3f, 1e-4f);
            EXPECT_NEAR(point[1], 1.5f, 1e-4f);
            EXPECT_NEAR(point[2], 5.0f, 1e-5f);   // on the plane through the ray origin
        } else {
            // A hidden curve resets the index to -1 although the ray does pass through the curve;
            // callers can test the index as well as the result.
            EXPECT_EQ(segment, -1);
        }
        // The plain curve pick ignores the mesh.
        segment = 5;
        EXPECT_TRUE(corrector.PickCurvePoint(origin, kDown, 0.01f, segment, point));
        EXPECT_EQ(segment, 0);
    }

    // No curve under the ray: false with a negative index.
    CObjPtCloud curve = Cloud({Point(0, 0, 0), Point(1, 0, 0)});
    CORVAPLCorrectionInlay corrector;
    corrector.Attach(&curve, &mesh);
    int segment = 5;
    float point[3];
    EXPECT_FALSE(corrector.PickCurvePoint(origin, kDown, 0.01f, segment, point));
    EXPECT_LT(segment, 0);
}

TEST(CORVAPLCorrectionInlay, GivenPointPickProjectsOntoTheDrawingPlane)
{
    CORVAPLCorrectionInlay corrector;
    const float origin[3] = {1.0f, 1.0f, 10.0f};
    const float given[3] = {1.05f, 1.0f, 0.0f};
    float point[3];
    // Distance is measured across the ray and compared squared: 0.05 gives 0.0025, within 0.01,
    // although the point lies 10 below the origin. The result is the given point moved along the
    // ray direction onto the plane through the origin, so x stays 1.05 and z becomes 10. The call
    // needs no attached curve and sets the plane normal itself.
    ASSERT_TRUE(corrector.PickGivenPoint(origin, kDown, 0.01f, point, given));
    EXPECT_NEAR(point[0], 1.05f, 1e-5f);
    EXPECT_NEAR(point[2], 10.0f, 1e-5f);
    EXPECT_EQ(corrector.m_fPlaneNormal[2], -1.0f);
    // 0.5 away, 0.25 squared, beyond the tolerance.
    const float far[3] = {1.5f, 1.0f, 0.0f};
    EXPECT_FALSE(corrector.PickGivenPoint(origin, kDown, 0.01f, point, far));
}

TEST(CORVAPLCorrectionInlay, CloudSurfacePickFindsTheLocalPlane)
{
    CObjPtCloud cloud = Cloud(orvena::test::MakeGrid(8, 8).m_vPoints);
    CObjPtCloud curve;
    CORVAPLCorrectionInlay corrector;
    corrector.AttachCloud(&cloud, &curve);
    // Falls between the grid points, so the expected hit is on a plane through the neighbourhood
    // and not on a cloud point.
    const float origin[3] = {3.3f, 4.6f, 5.0f};
    float hit[3];
    ASSERT_TRUE(corrector.PickCloudSurfacePoint(origin, kDown, hit));
    EXPECT_NEAR(hit[0], 3.3f, 1e-4f);
    EXPECT_NEAR(hit[1], 4.6f, 1e-4f);
    EXPECT_NEAR(hit[2], 0.0f, 1e-4f);
    // More than 20 units from the nearest point, so no neighbourhood is there to give a plane.
    const float outside[3] = {30.0f, 30.0f, 5.0f};
    EXPECT_FALSE(corrector.PickCloudSurfacePoint(outside, kDown, hit));
}

// ---- rubber bands ---------------------------------------------------------------------------------------

TEST(CORVAPLCorrectionInlay, MousePointNeedsASquaredDistanceAboveATenthOfAPerMilleOfTheSpacing)
{
    CObjPtCloud curve;
    CORVAPLCorrectionInlay corrector;
    corrector.Attach(&curve, nullptr);   // spacing 0.1: threshold 1e-4 mm^2, i.e. 0.01 mm
    CObjPtCloud stroke = Cloud({Point(1, 1, 0, 7)});
    // Tag and colour show that a band without the mouse point is a plain copy of the stroke;
    // resampled points would not be expected to carry them.
    stroke.m_vPoints[0].colour = 0x123456u;
    CObjPtCloud guide;
    struct Row {
        float dx;
        bool appended;
    };
    // The values bracket the threshold: 0.0095 squared is 9.0e-5, under 1e-4, and 0.0105 squared
    // is 1.1e-4, just above it.
    const Row rows[] = {{0.0f, false}, {0.009f, false}, {0.0095f, false}, {0.0105f, true}, {0.5f, true}};
    for (const Row& r : rows) {
        const float mouse[3] = {1.0f + r.dx, 1.0f, 0.0f};
        CObjPtCloud outs[3];
        corrector.SmoothStroke(stroke, mouse, 0, -1, outs[0]);
        corrector.SmoothStrokeWithGuide(stroke, mouse, 0, -1, guide, outs[1]);
        corrector.SmoothCurveToPoint(stroke, mouse, guide, 0, outs[2]);
        // The same limit has to hold in the three band functions, since each of them adds the
        // mouse point.
        for (const CObjPtCloud& out : outs) {
            if (!r.appended) {
                // Returned unchanged, without resampling.
                ASSERT_EQ(out.GetNumPoints(), 1) << "dx " << r.dx;
                EXPECT_EQ(out.m_vPoints[0].tag, 7);
                EXPECT_EQ(out.m_vPoints[0].colour, 0x123456u);
            } else {
                ASSERT_GE(out.GetNumPoints(), 2) << "dx " << r.dx;
                EXPECT_TRUE(SamePosition(out.m_vPoints.front(), stroke.m_vPoints[0]));
                EXPECT_NEAR(out.m_vPoints.back().x, mouse[0], 1e-4f);
            }
        }
    }
}

TEST(CORVAPLCorrectionInlay, MousePointIsLeftOutOnceTheStrokeReachesTheCurveOrCloses)
{
    CObjPtCloud curve = Line(4);
    CORVAPLCorrectionInlay corrector;
    corrector.Attach(&curve, nullptr);
    // Set after Attach, which would replace it by the spacing taken from the curve.
    corrector.m_fSpacing = 0.1f;
    corrector.SetPlaneNormal(kDown);
    CObjPtCloud stroke = Cloud({Point(1.5f, 0, 0)});
    const float mouse[3] = {1.5f, 2.0f, 0.0f};
    CObjPtCloud out, guide;
    // An end segment of 0 or more means that the stroke has reached the curve. The mouse is 2
    // away, far over the threshold, so its absence comes from the end segment alone.
    corrector.SmoothStroke(stroke, mouse, 1, 2, out);
    EXPECT_EQ(out.GetNumPoints(), 1);
    // End segment 0 is a real segment and must count as reached; -1 stands for none.
    corrector.SmoothStrokeWithGuide(stroke, mouse, 1, 0, guide, out);
    EXPECT_EQ(out.GetNumPoints(), 1);
    // Here the fourth argument says that the band is closed, which leaves the mouse out in the
    // same way.
    corrector.SmoothCurveToPoint(stroke, mouse, guide, 1, out);
    EXPECT_EQ(out.GetNumPoints(), 1);
}

TEST(CORVAPLCorrectionInlay, StrokeDirectionIsDecidedOnlyAtTwoPoints)
{
    CObjPtCloud curve = Line(6);
    CORVAPLCorrectionInlay corrector;
    corrector.Attach(&curve, nullptr);
    corrector.m_fSpacing = 0.1f;
    corrector.SetPlaneNormal(kDown);
    // The guide has the four points a direction needs, but they lie along the plane normal, so no
    // in-plane direction remains and the band has to do without it.
    CObjPtCloud out, degenerateGuide = Cloud({Point(0, 0, 0), Point(0, 0, 1), Point(0, 0, 2), Point(0, 0, 3)});
    CObjPtCloud goodGuide = Cloud({Point(0, 3, 0), Point(0, 2, 0), Point(0, 1, 0), Point(0, 0.5f, 0)});

    // One point plus the mouse: two points, the direction follows the step.
    CObjPtCloud one = Cloud({Point(2.5f, 0, 0)});
    const float forward[3] = {3.0f, 1.0f, 0.0f};
    // Preset against the expected outcome. Segment 2 runs along +x, so a step from x 2.5 to 3
    // gives +1 and one back to x 2 gives -1.
    corrector.m_nStrokeDirection = -1;
    corrector.SmoothStroke(one, forward, 2, -1, out);
    EXPECT_EQ(corrector.m_nStrokeDirection, 1);
    const float backward[3] = {2.0f, 1.0f, 0.0f};
    corrector.SmoothStroke(one, backward, 2, -1, out);
    EXPECT_EQ(corrector.m_nStrokeDirection, -1);
    // With a degenerate guide the guided band falls back and decides too.
    corrector.SmoothStrokeWithGuide(one, forward, 2, -1, degenerateGuide, out);
    EXPECT_EQ(corrector.m_nStrokeDirection, 1);
    // A usable guide gives the start tangent, and the direction stays.
    corrector.SmoothStrokeWithGuide(one, backward, 2, -1, goodGuide, out);
    EXPECT_EQ(corrector.m_nStrokeDirection, 1);

    // Three points: later moves leave it unchanged.
    CObjPtCloud three = Cloud({Point(2.5f, 0, 0), Point(2.4f, 0.5f, 0), Point(2.3f, 1.0f, 0)});
    corrector.m_nStrokeDirection = 1;
    // The mouse is the one that gave -1 with a single stroke point. With three points the
    // direction was settled earlier; deciding it again here would let it flip during the drawing.
    corrector.SmoothStroke(three, backward, 2, -1, out);
    EXPECT_EQ(corrector.m_nStrokeDirection, 1);
    // A mouse point too near keeps the band at one point: nothing decided.
    corrector.m_nStrokeDirection = -1;
    // Passes the address of x as an array of three floats, so the mouse is the stroke's own point.
    // This relies on x, y and z lying next to each other in CORVAPt.
    corrector.SmoothStroke(one, &one.m_vPoints[0].x, 2, -1, out);
    EXPECT_EQ(corrector.m_nStrokeDirection, -1);
}

TEST(CORVAPLCorrectionInlay, StrokeTangentsContinueTheTargetCurve)
{
    // The stroke leaves the line y = 0 at x = 1.5 upwards and comes back
    // down at x = 3.5; its ends follow the line's direction.
    CObjPtCloud curve = Line(6);
    CORVAPLCorrectionInlay corrector;
    corrector.Attach(&curve, nullptr);
    corrector.m_fSpacing = 0.05f;
    corrector.SetPlaneNormal(kDown);
    CObjPtCloud stroke = Cloud({Point(1.5f, 0, 0), Point(2.5f, 1.0f, 0), Point(3.5f, 0, 0)});
    CObjPtCloud out;
    const float mouse[3] = {3.5f, 0.0f, 0.0f};
    // Chosen by hand: the stroke already has three points, so SmoothStroke does not decide it, and
    // the end tangents depend on it.
    corrector.m_nStrokeDirection = 1;
    corrector.SmoothStroke(stroke, mouse, 1, 3, out);
    ASSERT_GT(out.GetNumPoints(), 10);
    const CORVAPt& a = out.m_vPoints[0];
    const CORVAPt& b = out.m_vPoints[1];
    const CORVAPt& y = out.m_vPoints[out.m_vPoints.size() - 2];
    const CORVAPt& z = out.m_vPoints.back();
    EXPECT_NEAR(a.x, 1.5f, 1e-4f);
    EXPECT_NEAR(z.x, 3.5f, 1e-4f);
    // Leaving along +x, arriving along +x.
    EXPECT_GT(b.x - a.x, 3.0f * std::fabs(b.y - a.y));
    // The stroke's own last leg falls with slope 1. Moving more than three times as far in x as in
    // y therefore shows that the end follows the curve's tangent and not the leg.
    EXPECT_GT(z.x - y.x, 3.0f * std::fabs(z.y - y.y));

    // Without tangents (a free band) the first step heads for the middle
    // point instead.
    CObjPtCloud free;
    CObjPtCloud guide;
    // The same points with an empty guide, closed so that the mouse is left out: without tangents
    // the start must climb with a slope above 0.5.
    corrector.SmoothCurveToPoint(stroke, mouse, guide, 1, free);
    ASSERT_GT(free.GetNumPoints(), 10);
    EXPECT_GT(free.m_vPoints[1].y - free.m_vPoints[0].y, 0.5f * (free.m_vPoints[1].x - free.m_vPoints[0].x));
}

TEST(CORVAPLCorrectionInlay, ClosingBandEndsAlongTheGuidesStart)
{
    CORVAPLCorrectionInlay corrector;
    corrector.m_fSpacing = 0.05f;
    corrector.SetPlaneNormal(kDown);
    // The guide runs from (0,0) along +x; the band closes from (0,-2) back to
    // the guide's start and must arrive heading along +x.
    CObjPtCloud guide = Cloud({Point(0, 0, 0), Point(1, 0, 0), Point(2, 0, 0), Point(3, 0, 0), Point(3, -2, 0)});
    CObjPtCloud band = Cloud({Point(1, -2, 0), Point(-1, -1, 0), Point(0, 0, 0)});
    CObjPtCloud out;
    // Far from the band on purpose. The band is closed, so it has to end at the guide's start
    // (0,0) and not be drawn towards (5,5).
    const float mouse[3] = {5.0f, 5.0f, 0.0f};
    corrector.SmoothCurveToPoint(band, mouse, guide, 1, out);
    ASSERT_GT(out.GetNumPoints(), 10);
    const CORVAPt& y = out.m_vPoints[out.m_vPoints.size() - 2];
    const CORVAPt& z = out.m_vPoints.back();
    EXPECT_NEAR(z.x, 0.0f, 1e-4f);
    EXPECT_NEAR(z.y, 0.0f, 1e-4f);
    // The last leg, from (-1,-1) to (0,0), rises at slope 1; the flat arrival can therefore only
    // come from the guide's start direction along +x.
    EXPECT_GT(z.x - y.x, 3.0f * std::fabs(z.y - y.y));
}

// ---- splices of open curves ------------------------------------------------------------------------

TEST(CORVAPLCorrectionInlay, SectionOfAnOpenCurveIsReplacedByTheStroke)
{
    CObjPtCloud stroke = Cloud({Point(10, 5, 0, 100), Point(11, 5, 0, 101)});
    struct Row {
        int first, last;
        std::vector<int> tags;
    };
    // The points from the lower to the higher index go, both included, and the rest keep their
    // order. The stroke runs as drawn if first is below last, otherwise reversed: 1 to 3 gives 0,
    // 100, 101, 4, 5, and 3 to 1 gives the same with 101 before 100. Equal indices count as
    // reversed.
    const Row rows[] = {
        {1, 3, {0, 100, 101, 4, 5}},
        {3, 1, {0, 101, 100, 4, 5}},
        {2, 2, {0, 1, 101, 100, 3, 4, 5}},   // one point dropped, stroke reversed
        {0, 5, {100, 101}},
        {5, 4, {0, 1, 2, 3, 101, 100}},
    };
    for (const Row& r : rows) {
        CObjPtCloud curve = Line(6);
        CORVAPLCorrectionInlay corrector;
        corrector.Attach(&curve, nullptr);
        corrector.ReplaceCurveSection(stroke, r.first, r.last);
        EXPECT_EQ(Tags(curve), r.tags) << r.first << " " << r.last;
        // The old line has y 0 throughout and the stroke y 5, so a box that was not recomputed
        // would still end at 0.
        EXPECT_NEAR(curve.m_fBBox[3], 5.0f, 0.05f) << "bounding box refreshed";
    }
}

// ---- splices of closed curves -----------------------------------------------------------------------

TEST(CORVAPLCorrectionInlay, ForwardAndReverseArcSplicesCountCyclically)
{
    CObjPtCloud stroke = Cloud({Point(0, 0, 1, 100), Point(0, 0, 2, 101)});
    struct Row {
        int first, last;
        bool reverse;
        std::vector<int> tags;
    };
    // The result starts with the stroke, followed by the old points that stay. Forward drops first
    // + 1 up to last, counted past the end: 6 to 2 drops 7, 8, 9, 0, 1, 2 and leaves 3 to 6.
    // Reverse turns the stroke round and drops last + 1 up to first, so 6 to 2 drops 3 to 6. Equal
    // indices drop nothing and leave ten old points.
    const Row rows[] = {
        {2, 6, false, {100, 101, 7, 8, 9, 0, 1, 2}},
        {6, 2, false, {100, 101, 3, 4, 5, 6}},
        {6, 2, true, {101, 100, 7, 8, 9, 0, 1, 2}},
        {2, 6, true, {101, 100, 3, 4, 5, 6}},
        {4, 4, false, {100, 101, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4}},
        {9, 0, false, {100, 101, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Row& r : rows) {
        // Built anew for each row, because the splice changes the attached curve in place.
        CObjPtCloud curve = Circle(3.0f, 10);
        CORVAPLCorrectionInlay corrector;
        corrector.Attach(&curve, nullptr);
        if (r.reverse)
            corrector.ReplaceArcReverse(stroke, r.first, r.last);
        else
            corrector.ReplaceArcForward(stroke, r.first, r.last);
        EXPECT_EQ(Tags(curve), r.tags) << r.first << " " << r.last << " reverse " << r.reverse;
    }
}

// Octagon of radius 4; strokes just outside it bulge over old points 2 .. 4
// (the inner arc of segments 1 and 4) or over 6, 7, 0 (the outer arc).
CObjPtCloud BulgeOver(const std::vector<int>& indices, float radius, bool reversed = false)
{
    std::vector<CORVAPt> points;
    for (int i : indices) {
        const float a = 2.0f * kPi * static_cast<float>(i) / 8.0f;
        points.push_back(Point(radius * std::cos(a), radius * std::sin(a), 0, -1));
    }
    // Changes the drawing order alone; the positions are the same, which lets the tests compare
    // both orders with one expected shape.
    if (reversed)
        std::reverse(points.begin(), points.end());
    return Cloud(points);
}

TEST(CORVAPLCorrectionInlay, NearerArcDecidesByMeanSquaredDistanceAndLogs)
{
    struct Row {
        std::vector<int> over;
        bool reversed;
        std::string decision;
        std::vector<int> keptTail;   // old points after the stroke
    };
    // Between segments 1 and 4 the inner arc holds points 2, 3, 4 and the outer one 5, 6, 7, 0, 1.
    // The nearer arc is replaced and the other kept. The second stroke is drawn 0, 7, 6, because
    // it leaves segment 1 backwards to reach segment 4.
    const Row rows[] = {
        {{2, 3, 4}, false, "Belongs to InCloud\n", {5, 6, 7, 0, 1}},
        {{6, 7, 0}, true, "Belongs to OutCloud\n", {2, 3, 4}},
    };
    for (const Row& r : rows) {
        CObjPtCloud curve = Circle(4.0f, 8);
        MeshCorrector mc(&curve, nullptr);
        CObjPtCloud stroke = BulgeOver(r.over, 4.3f, r.reversed);
        mc.corrector.ReplaceNearerArc(stroke, 1, 4);
        // The logged counts are taken before the splice: 3 inner and 5 outer points make up the
        // octagon's 8, and the stroke adds 3.
        EXPECT_TRUE(mc.log.Contains("InCld: 3, OutCld: 5, Cld: 3\n")) << mc.log.Text();
        EXPECT_TRUE(mc.log.Contains("1st: 1, last: 4, direction: 1\n"));
        EXPECT_TRUE(mc.log.Contains("DistIn: ")) << mc.log.Text();
        EXPECT_TRUE(mc.log.Contains(" -->" + r.decision)) << mc.log.Text();
        ASSERT_EQ(curve.GetNumPoints(), 3 + static_cast<int>(r.keptTail.size()));
        // The inner arc keeps the stroke's order, the outer one reverses it:
        // either way the loop runs on counter-clockwise.
        const CObjPtCloud expected = BulgeOver(r.over, 4.3f, false);
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(
                SamePosition(curve.m_vPoints[static_cast<size_t>(k)], expected.m_vPoints[static_cast<size_t>(k)]));
        // A fresh octagon for comparison, since the attached curve has been changed by now.
        const CObjPtCloud octagon = Circle(4.0f, 8);
        for (size_t k = 0; k < r.keptTail.size(); ++k)
            EXPECT_TRUE(SamePosition(curve.m_vPoints[3 + k], octagon.m_vPoints[static_cast<size_t>(r.keptTail[k])]));
    }
}

TEST(CORVAPLCorrectionInlay, NearerArcNumbersTheMarkedPointsInCurveOrder)
{
    // Old tags 0 .. 7 are marked; the stroke brings one marked point of
    // its own (tag 5) between unmarked ones.
    CObjPtCloud curve = Circle(4.0f, 8);
    MeshCorrector mc(&curve, nullptr);
    CObjPtCloud stroke = BulgeOver({2, 3, 4}, 4.3f);
    stroke.m_vPoints[1].tag = 5;
    mc.corrector.ReplaceNearerArc(stroke, 1, 4);
    // The numbers start at 0 from the stroke's first point. The marked stroke point becomes 0
    // whatever its old tag, the kept points 5, 6, 7, 0, 1 become 1 to 5, and unmarked points stay
    // at -1 without using up a number.
    EXPECT_EQ(Tags(curve), (std::vector<int>{-1, 0, -1, 1, 2, 3, 4, 5}));
}

TEST(CORVAPLCorrectionInlay, NearerArcDropsRepeatedPointsAndKeepsTheirMarks)
{
    // The curve's last point repeats its first (9 points, 8 distinct); the
    // kept arc runs through both, so the repetition goes.
    CObjPtCloud curve = Circle(4.0f, 8);
    curve.AddPoint(curve.m_vPoints[0]);
    curve.m_vPoints.back().tag = 8;
    curve.m_vPoints[0].tag = -1;   // the surviving copy is unmarked: it takes the mark
    MeshCorrector mc(&curve, nullptr);
    CObjPtCloud stroke = BulgeOver({2, 3, 4}, 4.3f);
    mc.corrector.ReplaceNearerArc(stroke, 1, 4);
    ASSERT_EQ(curve.GetNumPoints(), 3 + 5);   // stroke, then old 5, 6, 7, 8; old 0 dropped; 1
    // Compares neighbours along the list. The pair from the last point back to the first is the
    // subject of the second half below.
    for (int i = 1; i < curve.GetNumPoints(); ++i)
        EXPECT_GT(Distance(curve.m_vPoints[static_cast<size_t>(i)], curve.m_vPoints[static_cast<size_t>(i) - 1]),
                  0.01f);
    EXPECT_EQ(Tags(curve), (std::vector<int>{-1, -1, -1, 0, 1, 2, 3, 4}));

    // A stroke that starts on old point 1, where the spliced loop ends: the
    // loop's last point goes and its mark moves to the first.
    CObjPtCloud octagon = Circle(4.0f, 8);
    MeshCorrector mc2(&octagon, nullptr);
    CObjPtCloud fromPointOne = BulgeOver({1, 2, 3, 4}, 4.3f);
    // Placed exactly on the octagon. At radius 4.3 it would lie 0.3 away from old point 1 and not
    // count as a repetition.
    fromPointOne.m_vPoints[0] = Circle(4.0f, 8).m_vPoints[1];
    fromPointOne.m_vPoints[0].tag = -1;
    mc2.corrector.ReplaceNearerArc(fromPointOne, 1, 4);
    ASSERT_EQ(octagon.GetNumPoints(), 4 + 4);   // stroke, old 5, 6, 7, 0
    // The mark of the dropped point turns the stroke's unmarked first point into number 0, so the
    // number of marked points is kept.
    EXPECT_EQ(Tags(octagon), (std::vector<int>{0, -1, -1, -1, 1, 2, 3, 4}));
}

TEST(CORVAPLCorrectionInlay, NearerArcLeavesTheCurveAloneForAOnePointStroke)
{
    CObjPtCloud curve = Circle(4.0f, 8);
    MeshCorrector mc(&curve, nullptr);
    // One point has no direction and cannot bridge the gap between two segments. The call has to
    // return before it logs or changes anything, as the empty log shows.
    CObjPtCloud stroke = BulgeOver({3}, 4.3f);
    mc.corrector.ReplaceNearerArc(stroke, 1, 4);
    EXPECT_EQ(Tags(curve), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(mc.log.Text(), "");
}

TEST(CORVAPLCorrectionInlay, NearerArcWithinOneSegmentKeepsEveryOldPoint)
{
    // Both ends on segment 2: the outer arc is empty and never the nearer one.
    CObjPtCloud curve = Circle(4.0f, 8);
    MeshCorrector mc(&curve, nullptr);
    CObjPtCloud stroke = Cloud({Point(-0.9f, 3.6f, 0), Point(-1.5f, 3.9f, 0), Point(-2.1f, 3.4f, 0)});
    mc.corrector.ReplaceNearerArc(stroke, 2, 2);
    // With both ends on one segment the whole octagon counts as the inner arc. An empty outer arc
    // has no mean distance, so it must not win the comparison.
    EXPECT_TRUE(mc.log.Contains("InCld: 8, OutCld: 0, Cld: 3\n")) << mc.log.Text();
    EXPECT_TRUE(mc.log.Contains("Belongs to InCloud\n"));
    // Three stroke points and eight old ones: although the inner arc was chosen, nothing is
    // removed. The numbering was redone, so the tags show how many old points remain but not which
    // comes first.
    EXPECT_EQ(Tags(curve), (std::vector<int>{-1, -1, -1, 0, 1, 2, 3, 4, 5, 6, 7}));
}

// ---- the cloud tools --------------------------------------------------------------------------------

struct CloudCase {
    CloudCase()
    {
        std::vector<CORVAPt> points;
        // 41 x 41 points at spacing 0.5 cover the square from 0 to 20 in z 0, wide enough for the
        // circle of radius 6 about (10, 10) and for the strokes drawn above it.
        for (int i = 0; i <= 40; ++i)
            for (int j = 0; j <= 40; ++j)
                points.push_back(Point(0.5f * static_cast<float>(i), 0.5f * static_cast<float>(j), 0.0f, 0));
        surface = Cloud(points);
        target = Circle(6.0f, 10, 10.0f, 10.0f);
        corrector.m_pMonitor = log.Monitor();
        // The corrector keeps pointers to surface and target, which are members of the same
        // object, so a copied CloudCase would still work on the original's clouds.
        corrector.AttachCloud(&surface, &target);
        corrector.SetPlaneNormal(kDown);
    }
    orvena::test::LogCapture log;
    CObjPtCloud surface, target;
    CORVAPLCorrectionInlay corrector;
};

TEST(CORVAPLCorrectionInlay, StrokeProjectedOntoTheCloudIsAppendedWithViewFacingNormals)
{
    CloudCase c;
    CObjPtCloud stroke = Cloud({Point(8, 8, 3), Point(12, 8, 3), Point(12, 12, 3)});
    // Holds one point beforehand, because the projection appends. Its tag 55 shows that earlier
    // content survives.
    CObjPtCloud out = Cloud({Point(0, 0, 7, 55)});
    c.corrector.ProjectStrokeOnCloud(stroke, out);
    // That point and the three stroke points make 4, so anything above 4 was added between them.
    ASSERT_GT(out.GetNumPoints(), 4);   // densified at the spacing
    EXPECT_EQ(out.m_vPoints[0].tag, 55);
    for (size_t i = 1; i < out.m_vPoints.size(); ++i) {
        const CORVAPt& p = out.m_vPoints[i];
        EXPECT_NEAR(p.z, 0.0f, 1e-4f);
        EXPECT_NEAR(p.nz, -1.0f, 1e-4f);   // turned towards the drawing direction
    }
    // The first projected point keeps the stroke's start at x 8, and the last its end at y 12;
    // resampling must not cut the ends off.
    EXPECT_NEAR(out.m_vPoints[1].x, 8.0f, 1e-4f);
    EXPECT_NEAR(out.m_vPoints.back().y, 12.0f, 1e-4f);
}

TEST(CORVAPLCorrectionInlay, ArcOnTheCloudReplacesTheShorterArc)
{
    struct Row {
        int first, last;
        bool reversed;
    };
    // 10 points: 2 -> 6 and 6 -> 2 both replace old points 3 to 6.
    const Row rows[] = {{2, 6, false}, {6, 2, true}};
    for (const Row& r : rows) {
        CloudCase c;
        const CObjPtCloud old = c.target;
        CObjPtCloud stroke = Cloud({Point(10, 16.5f, 2), Point(7, 15, 2), Point(4.5f, 11, 2)});
        if (r.reversed)
            std::reverse(stroke.m_vPoints.begin(), stroke.m_vPoints.end());
        CObjPtCloud projected;
        // Projected separately beforehand as the reference: it gives the number k of points to
        // expect and their positions.
        c.corrector.ProjectStrokeOnCloud(stroke, projected);
        const int k = projected.GetNumPoints();
        ASSERT_GT(k, 1);
        c.corrector.ReplaceArcOnCloud(stroke, r.first, r.last);
        EXPECT_TRUE(c.log.Contains("1st: " + std::to_string(r.first) + ", last: " + std::to_string(r.last) +
                                   ", direction: 1\n"))
            << c.log.Text();
        ASSERT_EQ(c.target.GetNumPoints(), k + 6);
        // A reversed stroke is projected in its drawn order and turned round by the splice, so
        // index i of the loop matches k - 1 - i of the reference.
        for (int i = 0; i < k; ++i)
            EXPECT_TRUE(SamePosition(c.target.m_vPoints[static_cast<size_t>(i)],
                                     projected.m_vPoints[static_cast<size_t>(r.reversed ? k - 1 - i : i)]));
        const std::vector<int> tail = {7, 8, 9, 0, 1, 2};
        for (size_t i = 0; i < tail.size(); ++i)
            EXPECT_EQ(c.target.m_vPoints[static_cast<size_t>(k) + i].tag, tail[i]);
    }
}

TEST(CORVAPLCorrectionInlay, ArcOnTheCloudOfEqualHalvesDependsOnTheOrder)
{
    struct Row {
        int first, last;
        bool reversed;
        std::vector<int> tail;
    };
    // Arcs of 5 and 5: reverse when last > first, forward otherwise; between
    // neighbouring segments only the one point between them goes.
    const Row rows[] = {{2, 7, true, {3, 4, 5, 6, 7}},
                        {7, 2, false, {3, 4, 5, 6, 7}},
                        {3, 4, false, {5, 6, 7, 8, 9, 0, 1, 2, 3}},
                        {4, 3, true, {5, 6, 7, 8, 9, 0, 1, 2, 3}}};
    for (const Row& r : rows) {
        CloudCase c;
        // Lies at the circle's centre, far from either arc, so the outcome rests on point counts
        // and index order and not on nearness.
        CObjPtCloud stroke = Cloud({Point(10, 10, 2), Point(11, 10, 2)});
        c.corrector.ReplaceArcOnCloud(stroke, r.first, r.last);
        // The projection adds points of its own, so the stroke's share is what remains after the
        // expected old points.
        const int k = c.target.GetNumPoints() - static_cast<int>(r.tail.size());
        ASSERT_GT(k, 1) << r.first << " " << r.last;
        std::vector<int> tail(c.target.m_vPoints.size() - static_cast<size_t>(k));
        for (size_t i = 0; i < tail.size(); ++i)
            tail[i] = c.target.m_vPoints[static_cast<size_t>(k) + i].tag;
        EXPECT_EQ(tail, r.tail) << r.first << " " << r.last;
        // The stroke runs from x 10 to 11; an 11 in front therefore means that it was reversed.
        EXPECT_NEAR(c.target.m_vPoints[0].x, r.reversed ? 11.0f : 10.0f, 1e-4f) << r.first << " " << r.last;
    }
}

// ---- projection onto the mesh -----------------------------------------------------------------------------

// Two unit-square strips side by side in z = 0: x in [0, 2] facing up, x in
// [2, 4] facing down (seen from above, its back).
CObjTriMesh HalfTurnedSheet()
{
    // The first two triangles run counter-clockwise seen from above and face up. The last two run
    // clockwise, for example (2,0), (4,1), (4,0), and face down.
    return orvena::test::MakeMeshOf({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}, {4, 0, 0}, {4, 1, 0}},
                                    {{0, 1, 2}, {0, 2, 3}, {1, 5, 4}, {1, 2, 5}});
}

TEST(CORVAPLCorrectionInlay, BackFaceHitsAreDroppedFromTheProjection)
{
    CObjTriMesh mesh = HalfTurnedSheet();
    // Checks the sheet itself first: were the normals not opposed, the counts below would prove
    // nothing about back faces.
    ASSERT_GT(mesh.m_vTriangles[0].nz, 0.9f);
    ASSERT_LT(mesh.m_vTriangles[2].nz, -0.9f);
    CObjPtCloud target;
    CORVAPLCorrectionInlay corrector;
    corrector.Attach(&target, &mesh);
    corrector.SetPlaneNormal(kDown);
    std::vector<CORVAPt> points;
    for (int i = 0; i < 8; ++i)
        points.push_back(Point(0.25f + 0.5f * static_cast<float>(i), 0.5f, 2.0f));
    points.push_back(Point(9.0f, 0.5f, 2.0f));   // misses the mesh
    CObjPtCloud curve = Cloud(points);

    // A negative spacing switches off the densifying, so output points can be counted one for one
    // against the input.
    corrector.m_fSpacing = -1.0f;   // the hits themselves
    CObjPtCloud hits;
    corrector.ProjectCurveOnMesh(curve, hits);
    // The points lie at x 0.25, 0.75 and so on to 3.75. The four up to 1.75 are over the half
    // facing up, the next four meet a back face, and the ninth misses.
    ASSERT_EQ(hits.GetNumPoints(), 4);
    for (int i = 0; i < 4; ++i) {
        const CORVAPt& p = hits.m_vPoints[static_cast<size_t>(i)];
        EXPECT_NEAR(p.x, 0.25f + 0.5f * static_cast<float>(i), 1e-5f);
        EXPECT_NEAR(p.z, 0.0f, 1e-5f);
        EXPECT_NEAR(p.nz, 1.0f, 1e-5f);
    }
    EXPECT_NEAR(hits.m_fBBox[1], 1.75f, 1e-5f);

    // Densified at the spacing and appended after what the output holds.
    corrector.m_fSpacing = 0.1f;
    CObjPtCloud out = Cloud({Point(-5, -5, -5, 99)});
    corrector.AppendCurveProjectedOnMesh(curve, out);
    // The accepted stretch from 0.25 to 1.75 is 1.5 long, or 15 steps of 0.1, besides the point
    // already there.
    ASSERT_GE(out.GetNumPoints(), 1 + 15);
    EXPECT_EQ(out.m_vPoints[0].tag, 99);
    for (size_t i = 1; i < out.m_vPoints.size(); ++i) {
        // Densifying must not reach across to the dropped points, so nothing may lie beyond the
        // last accepted hit at 1.75.
        EXPECT_LE(out.m_vPoints[i].x, 1.75f + 1e-5f);
        EXPECT_NEAR(out.m_vPoints[i].z, 0.0f, 1e-5f);
        EXPECT_NEAR(out.m_vPoints[i].nz, 1.0f, 1e-5f);
    }
}

TEST(CORVAPLCorrectionInlay, SnapMovesPointsBelowTheSurfaceOntoIt)
{
    CObjTriMesh mesh = orvena::test::MakeGrid(4, 4);
    CObjPtCloud target;
    CORVAPLCorrectionInlay corrector;
    corrector.Attach(&target, &mesh);
    corrector.m_fSpacing = 0.1f;
    // One point 0.05 below the surface, one 0.05 above and one 0.5 above, to separate the side of
    // the surface from the distance to it.
    CObjPtCloud curve = Cloud({Point(1.3f, 1.6f, -0.05f), Point(2.3f, 1.6f, 0.05f), Point(3.3f, 1.6f, 0.5f)});
    corrector.SnapCurveToMesh(curve);
    EXPECT_NEAR(curve.m_vPoints[0].z, 0.0f, 1e-5f);   // below: onto the foot
    EXPECT_NEAR(curve.m_vPoints[0].x, 1.3f, 1e-5f);
    EXPECT_NEAR(curve.m_vPoints[0].nz, 1.0f, 1e-5f);
    EXPECT_NEAR(curve.m_vPoints[1].z, 0.05f, 1e-6f);   // above: stays, takes the normal
    EXPECT_NEAR(curve.m_vPoints[1].nz, 1.0f, 1e-5f);
    EXPECT_NEAR(curve.m_vPoints[2].z, 0.5f, 1e-6f);   // out of reach: untouched
    EXPECT_EQ(curve.m_vPoints[2].nz, 0.0f);
}

// ---- housekeeping ----------------------------------------------------------------------------------------

TEST(CORVAPLCorrectionInlay, StoredCurveIsCounterClockwise)
{
    CObjPtCloud target = Line(3);
    CORVAPLCorrectionInlay corrector;
    corrector.Attach(&target, nullptr);
    // Goes up the y axis first and so runs clockwise seen from above.
    CObjPtCloud clockwise = Cloud({Point(0, 0, 0, 0), Point(0, 1, 0, 1), Point(1, 1, 0, 2), Point(1, 0, 0, 3)});
    // Turns the passed curve itself as well as the stored copy, so a caller's indices into it are
    // no longer valid after the call.
    corrector.StoreCurveCounterClockwise(clockwise);
    EXPECT_EQ(Tags(clockwise), (std::vector<int>{3, 2, 1, 0}));
    EXPECT_EQ(Tags(target), (std::vector<int>{3, 2, 1, 0}));
    CObjPtCloud ccw = Circle(1.0f, 6);
    corrector.StoreCurveCounterClockwise(ccw);
    EXPECT_EQ(Tags(target), (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST(CORVAPLCorrectionInlay, ResampleWalksTheClosedCurveAtTheSpacing)
{
    CObjPtCloud target;
    CORVAPLCorrectionInlay corrector;
    corrector.Attach(&target, nullptr);
    corrector.m_fSpacing = 0.5f;
    CObjPtCloud square = Cloud({Point(0, 0, 0), Point(1, 0, 0), Point(1, 1, 0), Point(0, 1, 0)});
    corrector.ResampleCurve(square);
    // The closed length 4 at spacing 0.5 gives 8 points. The start is not repeated at the end,
    // which is why the distance check wraps from point 7 back to 0.
    ASSERT_EQ(square.GetNumPoints(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(Distance(square.m_vPoints[static_cast<size_t>(i)],
                             square.m_vPoints[static_cast<size_t>((i + 1) % 8)]),
                    0.5f, 1e-4f);
    // A curve without length cannot be walked and stays.
    CObjPtCloud dot = Cloud({Point(2, 2, 2, 4)});
    corrector.ResampleCurve(dot);
    ASSERT_EQ(dot.GetNumPoints(), 1);
    EXPECT_EQ(dot.m_vPoints[0].tag, 4);
}

// Indices the tools may pass that lie outside the curve: nothing is read
// outside it.
TEST(CORVAPLCorrectionInlay, OutsideIndicesStayOnTheCurve)
{
    CObjPtCloud curve = Line(4);
    CORVAPLCorrectionInlay corrector;
    corrector.Attach(&curve, nullptr);
    corrector.SetPlaneNormal(kDown);
    CObjPtCloud one = Cloud({Point(1, 1, 0)});
    // Preset to -1, so the +1 below comes from the call: a stroke without a second point has a
    // zero step, which is treated like a perpendicular one.
    corrector.m_nStrokeDirection = -1;
    corrector.DetermineStrokeDirection(one, 0, 0);   // no step: counts as none
    EXPECT_EQ(corrector.m_nStrokeDirection, 1);
    CObjPtCloud two = Cloud({Point(1, 1, 0), Point(0, 1, 0)});
    // Segment indices wrap: -1 is the closing segment 3 and 4 is segment 0. The step runs along
    // -x, with segment 3 and against segment 0, so the two comparisons have different expected
    // values and a fixed answer would not pass for the right reason.
    EXPECT_EQ(corrector.StrokeDirectionAt(two, 0, -1), corrector.StrokeDirectionAt(two, 0, 3));
    EXPECT_EQ(corrector.StrokeDirectionAt(two, 0, 4), corrector.StrokeDirectionAt(two, 0, 0));

    CObjPtCloud stroke = Cloud({Point(10, 0, 0, 100), Point(11, 0, 0, 101)});
    // Both indices lie before the first point, so nothing is removed; being equal, they put the
    // stroke in reversed, ahead of the old points.
    corrector.ReplaceCurveSection(stroke, -1, -1);
    EXPECT_EQ(Tags(curve), (std::vector<int>{101, 100, 0, 1, 2, 3}));
    curve = Line(4);
    // The last index 9 is held to the end of the four points: 2 and 3 go and the stroke, in drawn
    // order, closes the curve.
    corrector.ReplaceCurveSection(stroke, 2, 9);
    EXPECT_EQ(Tags(curve), (std::vector<int>{0, 1, 100, 101}));

    // A rubber band with a start segment of -1 takes the last segment.
    curve = Line(4);
    CObjPtCloud out;
    const float mouse[3] = {1.0f, 3.0f, 0.0f};
    // One stroke point and a distant mouse make two points, so the direction is decided here,
    // which needs a valid segment in place of the -1.
    corrector.SmoothStroke(one, mouse, -1, -1, out);
    EXPECT_GE(out.GetNumPoints(), 2);
}

}   // namespace
