// The detection's curve runs on the synthetic stump: the line at the
// shoulder from mesh and cloud, the split into cap and jaw, the axis, the
// candidates and the re-tracking through a chosen one.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "prepline/detection/CORVAPLDetection.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"
#include "support/StumpShapes.h"

namespace {

using namespace orvena::test;

// The tests run the curve detection on a synthetic stump that stands away from the origin, then
// use the line for clipping, for the axis and for tracking again through another candidate. A run
// leaves its slices in the detector, and restoring slices, collecting candidates and retracking
// work on these, so they must follow a detection on the same object. Two tests need no detection:
// the normals get slices made by hand, and the split into parts gets a mesh of two separate
// pieces.
constexpr float CentreX = 12.5f, CentreY = -3.25f;

// With the axis off the origin, a line left in the axis frame would miss the shoulder by about 13
// units, so the distance checks also cover the way back to world coordinates.
StumpShape OffsetStump()
{
    StumpShape shape;
    shape.centreX = CentreX;
    shape.centreY = CentreY;
    return shape;
}

// Largest distance of a line point from the shoulder edge (radius 3.6 about
// the stump axis at height 3).
float LargestShoulderDistance(const CObjPtCloud& line)
{
    // Radius error and height error are combined: a point at radius 3.65 and height 3.05 is 0.07
    // off. An empty line gives 0, so it takes a separate check of the point count to notice one.
    float worst = 0.0f;
    for (const CORVAPt& p : line.m_vPoints) {
        const float r = std::hypot(p.x - CentreX, p.y - CentreY);
        worst = std::max(worst, std::hypot(r - StumpShape::ShoulderRadius, p.z - StumpShape::ShoulderHeight));
    }
    return worst;
}

TEST(PLDetectionRun, MeshAndCloudLinesLieAtTheShoulder)
{
    const StumpShape shape = OffsetStump();
    {
        CObjTriMesh stump = MakeStumpMesh(shape, 120, 0.06f);
        LogCapture log;
        CORVAPLDetection detector;
        detector.m_pMonitor = log.Monitor();
        CObjPtCloud line;
        ASSERT_EQ(detector.DetectPrepLineCurve(&stump, 200, line), 0) << log.Text();
        // The line has one point for each slice, and the detector keeps as many slices.
        EXPECT_EQ(line.GetNumPoints(), 200);
        EXPECT_LT(LargestShoulderDistance(line), 0.1f);
        EXPECT_TRUE(log.Contains("\n*** Original tracking ***\n\n"));
        EXPECT_FALSE(log.Contains("black colored"));
        EXPECT_EQ(detector.m_vSavedSlices.size(), 200u);
    }
    {
        CObjPtCloud stump = MakeStumpCloud(shape, 0.1f);
        // The band width passed below is twice this average spacing, so it must be known before
        // the detection.
        stump.ComputeAveragePointDistance();
        CORVAPLDetection detector;
        CObjPtCloud line;
        ASSERT_EQ(detector.DetectPrepLineCurveInCloud(stump, 80, 2.0f * stump.m_fAvgPointDistance, line), 0);
        EXPECT_EQ(line.GetNumPoints(), 80);
        EXPECT_LT(LargestShoulderDistance(line), 0.1f);
    }
    // Black tracking first tries the gap candidates, then the plain tracking.
    CObjTriMesh stump = MakeStumpMesh(shape, 120, 0.05f);
    LogCapture log;
    CORVAPLDetection detector;
    detector.m_pMonitor = log.Monitor();
    // Turns on the black tracking; the first run above leaves it off and must not log it.
    detector.m_bPartial = 1;
    CObjPtCloud line;
    ASSERT_EQ(detector.DetectPrepLineCurve(&stump, 80, line), 0);
    EXPECT_TRUE(log.Contains("\n*** New black colored tracking ***\n\n")) << log.Text();
    EXPECT_LT(LargestShoulderDistance(line), 0.1f);
}

TEST(PLDetectionRun, KeepRadiusSmoothsOnlyTheHeights)
{
    CObjTriMesh stump = MakeStumpMesh(OffsetStump(), 120, 0.05f);
    CORVAPLDetection detector;
    detector.SetParameters(80, 1.5f, 1.0f, 0.05f, true);
    CObjPtCloud line;
    ASSERT_EQ(detector.DetectPrepLineCurve(&stump, 80, line), 0);
    std::vector<CORVAPLSlice> slices;
    // Fetches the slices that the detection left in the detector, with both their tracked and
    // their smoothed points.
    detector.RestoreSlices(slices);
    ASSERT_EQ(slices.size(), 80u);
    for (const CORVAPLSlice& s : slices)
        EXPECT_EQ(s.SmoothedPoint.x, s.TrackedPoint.x);
}

TEST(PLDetectionRun, TrackedNormalsPointToTheAxisAtMostFortyDegreesDown)
{
    // The normal put in, then the one expected. All results have unit length and lie in the slice
    // plane.
    struct Case {
        float nx, ny;
        float ex, ey;
    };
    // 60 degrees below the horizontal, towards the axis; the third case expects it brought back to
    // 40 degrees, 0.698 in radians.
    const float down60[2] = {-std::cos(1.0471976f), -std::sin(1.0471976f)};
    const std::vector<Case> cases = {
        {0.85f, 0.0f, -1.0f, 0.0f},   // too short
        {-0.6f, 0.8f, -1.0f, 0.0f},   // upwards
        {down60[0], down60[1], -std::cos(0.69813174f), -std::sin(0.69813174f)},
        {0.8f, 0.6f, -0.8f, -0.6f},   // outwards: negated
    };
    std::vector<CORVAPLSlice> slices(cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        slices[i].TrackedPoint.nx = cases[i].nx;
        slices[i].TrackedPoint.ny = cases[i].ny;
        // Not zero at the start, so the check for 0 below shows that the limiting clears it.
        slices[i].TrackedPoint.nz = 0.5f;
    }
    CORVAPLDetection::LimitTrackedNormals(slices);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(slices[i].TrackedPoint.nx, cases[i].ex, 1e-6f);
        EXPECT_NEAR(slices[i].TrackedPoint.ny, cases[i].ey, 1e-6f);
        EXPECT_EQ(slices[i].TrackedPoint.nz, 0.0f);
    }
}

TEST(PLDetectionRun, TheLineSplitsTheStumpIntoCapAndJawEitherWayRound)
{
    CObjTriMesh stump = MakeStumpMesh(OffsetStump(), 120, 0.05f);
    CORVAPLDetection detector;
    CObjPtCloud line;
    ASSERT_EQ(detector.DetectPrepLineCurve(&stump, 80, line), 0);
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "clockwise" : "counter-clockwise");
        // A fresh copy for each pass, so that the reversal does not carry over; the detected line
        // itself runs counter-clockwise and needs no change.
        CObjPtCloud curve = line;
        if (reversed)
            curve.ReverseOrder();
        LogCapture log;
        detector.m_pMonitor = log.Monitor();
        CObjTriMesh cap, jaw;
        CObjPtCloud projected;
        ASSERT_EQ(detector.ClipMeshAtPrepLine(&stump, curve, cap, jaw, projected), 0);
        EXPECT_TRUE(log.Contains(reversed ? "Orientation of PL changed\n" : "Orientation of PL unchanged\n"));
        ASSERT_GT(cap.GetNumTriangles(), 0);
        ASSERT_GT(jaw.GetNumTriangles(), 0);
        // The pieces are new meshes, so their boxes are computed before they are read.
        cap.ComputeBoundingBox();
        jaw.ComputeBoundingBox();
        float xmin, xmax, ymin, ymax, zmin, zmax;
        cap.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
        // The cap reaches from the shoulder to the top and the jaw from the base to the shoulder,
        // for either direction of the line. A swap of the two pieces would fail here.
        EXPECT_NEAR(zmin, StumpShape::ShoulderHeight, 0.15f);
        EXPECT_NEAR(zmax, StumpShape::TopHeight, 0.01f);
        jaw.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
        EXPECT_NEAR(zmin, 0.0f, 1e-4f);
        EXPECT_NEAR(zmax, StumpShape::ShoulderHeight, 0.15f);
        const MeshCheck check = CheckMesh(cap);
        EXPECT_TRUE(check.edgeManifold && check.oriented) << check.Describe();
    }
    CObjTriMesh cap, jaw;
    // Two points enclose no area, so the clipping refuses such a line, as it does a null mesh.
    CObjPtCloud projected, two;
    two.AddPoint(line.m_vPoints[0]);
    two.AddPoint(line.m_vPoints[1]);
    EXPECT_EQ(detector.ClipMeshAtPrepLine(&stump, two, cap, jaw, projected), -1);
    EXPECT_EQ(detector.ClipMeshAtPrepLine(nullptr, line, cap, jaw, projected), -1);
}

TEST(PLDetectionRun, AxisOfAnUprightStumpAndTheFifteenDegreeLimit)
{
    CObjTriMesh stump = MakeStumpMesh(OffsetStump(), 96, 0.1f);
    CORVAPLDetection detector;
    CObjPtCloud line;
    ASSERT_EQ(detector.DetectPrepLineCurve(&stump, 40, line), 0);
    // Tilt starts at -1, outside the tolerance around 0, so the check fails if the call does not
    // write it.
    float point[3], direction[3], tilt = -1, a1 = 0, a2 = 0;
    ASSERT_EQ(detector.FindAxis(stump, line, point, direction, tilt, a1, a2), 0);
    EXPECT_NEAR(point[0], CentreX, 0.01f);
    EXPECT_NEAR(point[1], CentreY, 0.01f);
    EXPECT_NEAR(direction[2], 1.0f, 1e-4f);
    EXPECT_NEAR(tilt, 0.0f, 0.5f);

    // Sheared by 0.5 per unit of height: about 27 degrees, limited to 15.
    CObjTriMesh sheared = stump;
    // atan(0.5) is 26.6 degrees. The points are moved directly, which leaves the bounding box
    // behind, so it is computed again below.
    for (CORVAPt& p : sheared.m_vPoints)
        p.x += 0.5f * p.z;
    sheared.ComputeBoundingBox();
    ASSERT_EQ(detector.FindAxis(sheared, line, point, direction, tilt, a1, a2), 0);
    EXPECT_NEAR(tilt, 15.0f, 0.01f);
    // The limit has to hold for the direction too, not just for the reported angle: its z must be
    // cos 15, about 0.966.
    EXPECT_NEAR(std::acos(direction[2]) * 57.29578f, 15.0f, 0.01f);

    CObjPtCloud notAStump;
    CORVAObject& object = notAStump;
    object.SetKind(7);
    EXPECT_EQ(detector.FindAxis(object, line, point, direction, tilt, a1, a2), -1);
}

TEST(PLDetectionRun, CandidatesComeBackInWorldCoordinatesAndAChosenOneIsTrackedThrough)
{
    CObjTriMesh stump = MakeStumpMesh(OffsetStump(), 120, 0.05f);
    LogCapture log;
    CORVAPLDetection detector;
    detector.m_pMonitor = log.Monitor();
    CObjPtCloud line;
    ASSERT_EQ(detector.DetectPrepLineCurve(&stump, 80, line), 0);
    CObjPtCloud candidates;
    detector.CollectCandidatePoints(candidates);
    ASSERT_GT(candidates.GetNumPoints(), 80);
    // Every candidate lies on the stump, and its tag names its slice and index.
    for (const CORVAPt& c : candidates.m_vPoints) {
        // The tag is slice * 65536 + index: candidate 3 of slice 10 has 655363, which splits back
        // into 10 and 3. The index counts within the slice's own candidate arrays, not within the
        // collected cloud.
        const int slice = c.tag / 65536, index = c.tag % 65536;
        ASSERT_LT(slice, 80);
        const CORVAPLSlice& saved = detector.m_vSavedSlices[static_cast<size_t>(slice)];
        const int label = saved.CandidateLabels[static_cast<size_t>(index)];
        EXPECT_TRUE((label >= 5 && label <= 9) || label == 13) << label;
        EXPECT_LT(std::hypot(c.x - CentreX, c.y - CentreY), 4.6f);
    }

    // The nearest other corner candidate of slice 10: the new line runs
    // through it (its point there within the smoothing of it).
    const CORVAPLSlice& slice10 = detector.m_vSavedSlices[10];
    // Looks for the candidate nearest to the tracked point. One within 0.01 counts as the tracked
    // point itself and is skipped, since choosing it would leave the line where it was.
    int chosen = -1;
    float nearest = 1e9f;
    for (size_t k = 0; k < slice10.CandidateLabels.size(); ++k) {
        const CORVAPt& c = slice10.CandidateCloud->m_vPoints[k];
        const float d = std::hypot(c.x - slice10.TrackedPoint.x, c.y - slice10.TrackedPoint.y);
        if (slice10.CandidateLabels[k] >= 5 && d > 0.01f && d < nearest) {
            nearest = d;
            chosen = static_cast<int>(k);
        }
    }
    ASSERT_GE(chosen, 0);
    // Points into the candidates cloud, which must stay unchanged until the last use below.
    const CORVAPt* world = nullptr;
    for (const CORVAPt& c : candidates.m_vPoints)
        if (c.tag == 10 * 65536 + chosen)
            world = &c;
    ASSERT_NE(world, nullptr);
    CObjPtCloud retracked;
    ASSERT_EQ(detector.RetrackWithAlternative(10, chosen, retracked), 0) << log.Text();
    EXPECT_TRUE(log.Contains("Alternative: Point " + std::to_string(chosen) + " in slice 10\n"));
    ASSERT_EQ(retracked.GetNumPoints(), 80);
    const CORVAPt& through = retracked.m_vPoints[10];
    // Smoothing pulls the point off the candidate, so the tolerance grows with the distance moved:
    // 0.18 for a candidate 0.3 away, and 0.1 for any up to about 0.17. A line that stayed at the
    // old point would be too far off.
    EXPECT_LT(std::hypot(std::hypot(through.x - world->x, through.y - world->y), through.z - world->z),
              std::max(0.1f, 0.6f * nearest));
    // The slice keeps only the chosen candidate, for good: index 1 is gone.
    CObjPtCloud again;
    // The chosen candidate is now index 0 of its slice, so tags collected before the first
    // retracking no longer fit slice 10.
    detector.RetrackWithAlternative(10, 0, again);
    EXPECT_EQ(detector.m_vSavedSlices[10].CandidateLabels, (std::vector<int>{CORVAPLDetection::LabelForced}));
    EXPECT_EQ(detector.RetrackWithAlternative(10, 1, again), -1);
    // Slices run from 0 to 79; 80 and -1 lie just outside on either side.
    EXPECT_EQ(detector.RetrackWithAlternative(80, 0, again), -1);
    EXPECT_EQ(detector.RetrackWithAlternative(-1, 0, again), -1);
}

TEST(PLDetectionRun, SplitOffLargestPartKeepsTheBiggerPieceAndMergesTheRest)
{
    CObjTriMesh pieces = MakeSphere(8, 12);
    const int sphereTriangles = pieces.GetNumTriangles();
    const CObjTriMesh small = MakeTetrahedron();
    // Read before the tetrahedron's points are appended; afterwards the count would include them
    // and the indices below would be wrong.
    const int32_t offset = pieces.GetNumPoints();
    for (CORVAPt p : small.m_vPoints) {
        // Moves the tetrahedron clear of the sphere, so that the mesh has two parts that do not
        // touch.
        p.x += 10.0f;
        pieces.m_vPoints.push_back(p);
    }
    for (const CORVAMeshTri& t : small.m_vTriangles)
        pieces.m_vTriangles.emplace_back(t.i0 + offset, t.i1 + offset, t.i2 + offset);
    CORVAPLDetection detector;
    CObjTriMesh target;
    ASSERT_EQ(detector.SplitOffLargestPart(target, pieces), 0);
    EXPECT_EQ(target.GetNumTriangles(), sphereTriangles);
    // The input mesh is changed: it keeps what is left over, here the tetrahedron's 4 triangles.
    EXPECT_EQ(pieces.GetNumTriangles(), 4);
    CObjTriMesh empty;
    EXPECT_EQ(detector.SplitOffLargestPart(target, empty), -1);
}

}   // namespace
