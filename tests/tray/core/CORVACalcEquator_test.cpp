// The stump equator: the bulge test on hand-made profiles, the height band
// and the candidates of a slice, the slicing and analysis of the synthetic
// stump, the fallback section, the clipping of a cloud's lowest 3 mm, the
// pull of a line onto the mesh, the whole run on cloud and mesh, and "Calc
// Equator" through the dispatcher.

#include "tray/core/CORVACalcEquator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAString.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "objects/CObjLine.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "prepline/dialogs/CPLInlayDebugDlg.h"
#include "support/MonitorCapture.h"
#include "support/StumpShapes.h"
#include "support/ToolTestSupport.h"
#include "tray/core/EquatorCommands.h"

namespace {

using orvena::test::BulgeStumpShape;

constexpr float Pi = 3.14159265f;

// In the slice profiles built from these points, x is the distance from the axis and y the height.
// Tests that work in space set z on the returned point afterwards.
CORVAPt At(float x, float y)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = 0.0f;
    return p;
}

// The points go straight into m_vPoints, so the bounding box has to be brought up to date by hand
// before the cloud is passed on.
CObjPtCloud Polyline(const std::vector<CORVAPt>& points)
{
    CObjPtCloud cloud;
    cloud.m_vPoints = points;
    cloud.ComputeBoundingBox();
    return cloud;
}

// Signed area of the polyline's projection onto the x-y plane.
float SignedArea(const CObjPtCloud& line)
{
    // Shoelace sum, with the modulo closing the line from its last point back to its first. A
    // counter-clockwise line seen from +z gives a positive area: the square (0,0), (1,0), (1,1),
    // (0,1) adds 0 + 0.5 + 0.5 + 0 = 1. The sum does not depend on where the line lies, so a stump
    // away from the origin needs no shift first.
    double area = 0.0;
    const size_t n = line.m_vPoints.size();
    for (size_t i = 0; i < n; ++i) {
        const CORVAPt& a = line.m_vPoints[i];
        const CORVAPt& b = line.m_vPoints[(i + 1) % n];
        area += 0.5 * (static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y);
    }
    return static_cast<float>(area);
}

// Each profile has its candidate at index 1, and BulgeTest answers 2 for a bulge and 0 for none.
// The first five cases bracket the offset limit, the next three the chord's direction and the last
// two the reach along the line.
TEST(CORVACalcEquator, TheBulgeTestWantsADownwardChordWithinTenDegreesAndAnOutwardOffset)
{
    // Three points: the chord from P0 to P2 (length about 1) and P1 off it.
    struct Case {
        const char* what;
        std::vector<CORVAPt> points;
        int expected;
    };
    // Over a drop of 1 the chord's lower end moves sideways by the tangent, about 0.158 for 9
    // degrees and 0.194 for 11. The middle point sits 0.05 beyond the chord's midpoint, far above
    // the offset limit, so the angle alone decides these two cases.
    const float t9 = std::tan(9.0f * Pi / 180.0f), t11 = std::tan(11.0f * Pi / 180.0f);
    // The limits bracketed here fit 0.015 divided by the chord length: between 0.014 and 0.016 on
    // a chord of 1, and between 0.029 and 0.031 on a chord of 0.5. In the last two cases one
    // neighbour is about 1.0 away, so that side has no point within 0.6 to end the chord on.
    const std::vector<Case> cases = {
        {"outward by 0.016 on a chord of 1", {At(3, 1), At(3.016f, 0.5f), At(3, 0)}, 2},
        {"outward by 0.014 on a chord of 1", {At(3, 1), At(3.014f, 0.5f), At(3, 0)}, 0},
        {"inward", {At(3, 1), At(2.95f, 0.5f), At(3, 0)}, 0},
        {"a short chord needs more: 0.03 on 0.5", {At(3, 0.5f), At(3.029f, 0.25f), At(3, 0)}, 0},
        {"a short chord needs more: 0.031 on 0.5", {At(3, 0.5f), At(3.031f, 0.25f), At(3, 0)}, 2},
        {"chord 9 degrees off down", {At(3, 1), At(3.05f + 0.5f * t9, 0.5f), At(3 + t9, 0)}, 2},
        {"chord 11 degrees off down", {At(3, 1), At(3.05f + 0.5f * t11, 0.5f), At(3 + t11, 0)}, 0},
        {"a profile running upwards", {At(3, 0), At(3.05f, 0.5f), At(3, 1)}, 0},
        {"next point farther than 0.6", {At(3, 1), At(3.05f, 0.5f), At(3, -0.5f)}, 0},
        {"previous point farther than 0.6", {At(3, 1.5f), At(3.05f, 0.5f), At(3, 0)}, 0},
    };
    CORVACalcEquator equator;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(equator.BulgeTest(Polyline(c.points), 1), c.expected);
    }
    // The chord's ends are the last points within 0.6 of arc either way.
    std::vector<CORVAPt> column;
    // Points 0.11 apart, running downwards. Five steps make 0.55 and six 0.66, so a reach of 0.6
    // covers five: from index 10 to 15 or 5. From 17 and from 3 the line ends after three steps,
    // and the search stops at its last or first index.
    for (int i = 0; i <= 20; ++i)
        column.push_back(At(3, 2.0f - 0.11f * static_cast<float>(i)));
    const CObjPtCloud straight = Polyline(column);
    EXPECT_EQ(CORVACalcEquator::ArcIndexForward(straight, 10, 0.6f), 15);
    EXPECT_EQ(CORVACalcEquator::ArcIndexBackward(straight, 10, 0.6f), 5);
    EXPECT_EQ(CORVACalcEquator::ArcIndexForward(straight, 17, 0.6f), 20);
    EXPECT_EQ(CORVACalcEquator::ArcIndexBackward(straight, 3, 0.6f), 0);
    // The direction is right here, straight down, but the offset from the chord is zero, so a
    // plain wall must not count as a bulge.
    EXPECT_EQ(equator.BulgeTest(straight, 10), 0);
}

// The height band is set by hand on a fresh CORVACalcEquator for each case, in place of the
// HeightRange call that precedes the analysis of real slices.
TEST(CORVACalcEquator, OnlyPointsAtLeastOneWithinTheSlicesHeightsAreTestedAndRunsGiveTheirCandidates)
{
    // A profile down a wall at x = 3 with a circular cap of radius 2 over
    // heights 4.5 .. 5.5 (0.064 high at 5): the points near 5 bulge.
    std::vector<CORVAPt> profile;
    // The profile runs from the top down, 10.0 to 0.0 in steps of 0.1, because the bulge test
    // rejects a profile that runs upwards. Height 5 is index 50.
    for (int i = 0; i <= 100; ++i) {
        const float y = 10.0f - 0.1f * static_cast<float>(i);
        const float d = y - 5.0f;
        // Subtracting sqrt(3.75), the circle's value at d = 0.5, makes the cap start at zero on
        // the wall without a step. At d = 0 it gives 2 - 1.936 = 0.064.
        const float cap = std::fabs(d) < 0.5f ? std::sqrt(4.0f - d * d) - std::sqrt(3.75f) : 0.0f;
        profile.push_back(At(3.0f + cap, y));
    }
    // One slice serves all four cases, so the size check on PointLabels also shows that
    // AnalyseSlice replaces the labels of the run before instead of adding to them.
    CORVAPLInlaySlice slice;
    slice.Polyline = std::make_unique<CObjPtCloud>(Polyline(profile));
    struct Case {
        float bottom, top;
        bool marked;
    };
    // The bulge lies at 5: marked with bottom + 1 <= 5 <= top - 1.
    for (const Case c :
         {Case{0.0f, 10.0f, true}, Case{3.5f, 6.5f, true}, Case{4.5f, 10.0f, false}, Case{0.0f, 5.5f, false}}) {
        SCOPED_TRACE(c.bottom);
        CORVACalcEquator equator;
        // The tested band is one unit narrower at each end: 0 to 10 leaves 1 to 9, and 3.5 to 6.5
        // leaves 4.5 to 5.5, both around the bulge at 5. For 4.5 to 10 it is 5.5 to 9, and for 0
        // to 5.5 it is 1 to 4.5, so the bulge's centre falls outside.
        equator.BottomHeight = c.bottom;
        equator.TopHeight = c.top;
        ASSERT_EQ(equator.AnalyseSlice(slice), 0);
        ASSERT_EQ(slice.PointLabels.size(), profile.size());
        ASSERT_EQ(slice.Candidates->GetNumPoints(), static_cast<int>(slice.CandidateKinds.size()));
        const int marked = static_cast<int>(std::count(slice.PointLabels.begin(), slice.PointLabels.end(), 2));
        if (!c.marked) {
            // Points exactly at the band's edge may still be tested.
            for (size_t j = 0; j < profile.size(); ++j)
                if (slice.PointLabels[j] == 2) {
                    EXPECT_GE(profile[j].y, c.bottom + 1.0f - 1e-4f);
                    EXPECT_LE(profile[j].y, c.top - 1.0f + 1e-4f);
                }
            continue;
        }
        // More than one marked point is needed for what follows, since a run of a single point
        // gives no middle of class 5.
        ASSERT_GT(marked, 1);
        // The run's middle comes first with class 5, at the bulge.
        EXPECT_EQ(slice.CandidateKinds.front(), 5);
        // The tolerance is smaller than the point spacing of 0.1, so the middle has to be the very
        // point at height 5.
        EXPECT_NEAR(slice.Candidates->m_vPoints.front().y, 5.0f, 0.06f);
        // The middle is an extra entry: its point appears again with class 2 among the run's own
        // points, which is why the class 2 entries alone match the number of marked points.
        EXPECT_EQ(static_cast<int>(std::count(slice.CandidateKinds.begin(), slice.CandidateKinds.end(), 2)), marked);
    }
    // Fewer than 3 points: no candidates.
    CORVAPLInlaySlice tiny;
    // Two points cannot form a chord around a third. The analysis must still succeed, allocate an
    // empty Candidates cloud and label both points, so that later steps can read the slice like
    // any other.
    tiny.Polyline = std::make_unique<CObjPtCloud>(Polyline({At(3, 1), At(3.1f, 0.5f)}));
    CORVACalcEquator equator;
    equator.TopHeight = 10.0f;
    ASSERT_EQ(equator.AnalyseSlice(tiny), 0);
    EXPECT_EQ(tiny.Candidates->GetNumPoints(), 0);
    EXPECT_EQ(tiny.PointLabels.size(), 2u);
}

TEST(CORVACalcEquator, ARunOfOnePointGivesOneCandidateAndARunOfFourItsMiddleFirst)
{
    // Each point's x equals its index, so the x values of the candidates tell directly which
    // points were taken.
    std::vector<CORVAPt> points;
    for (int i = 0; i < 9; ++i)
        points.push_back(At(static_cast<float>(i), 0.0f));
    CORVAPLInlaySlice slice;
    slice.Polyline = std::make_unique<CObjPtCloud>(Polyline(points));
    slice.Candidates = std::make_unique<CObjPtCloud>();
    // BuildCandidates is called without AnalyseSlice here, so the test supplies the empty
    // candidate cloud and the labels itself.
    slice.PointLabels.assign(9, 0);
    CORVACalcEquator equator;
    // Index 1 is a run of its own and gives one entry of class 2. Indices 3 to 6 form the second
    // run: its middle, (3 + 6) / 2 = 4 in whole numbers, comes first with class 5, then 3, 4, 5
    // and 6 follow with class 2.
    equator.BuildCandidates(slice, {0, 2, 0, 2, 2, 2, 2, 0, 0});
    const std::vector<int32_t> kinds = {2, 5, 2, 2, 2, 2};
    const std::vector<float> xs = {1, 4, 3, 4, 5, 6};
    EXPECT_EQ(slice.CandidateKinds, kinds);
    ASSERT_EQ(slice.Candidates->GetNumPoints(), 6);
    // The comparison is exact because candidates are points of the polyline itself, not
    // interpolated positions.
    for (size_t i = 0; i < xs.size(); ++i)
        EXPECT_EQ(slice.Candidates->m_vPoints[i].x, xs[i]);
    // The middle's class 5 belongs to the candidate list alone; the point labels keep their 2.
    EXPECT_EQ(slice.PointLabels, (std::vector<int32_t>{0, 2, 0, 2, 2, 2, 2, 0, 0}));
}

TEST(CORVACalcEquator, EverySliceOfTheStumpHasItsRunMiddleAtTheBulge)
{
    // The stump upright with its axis on z: the slicing and the analysis the
    // runs make, cloud and mesh, without the tracker.
    BulgeStumpShape shape;
    CObjPtCloud cloud = orvena::test::MakeBulgeStumpCloud(shape, 0.1f);
    CObjTriMesh mesh = orvena::test::MakeBulgeStumpMesh(shape, 200, 0.1f);
    for (const bool isMesh : {false, true}) {
        SCOPED_TRACE(isMesh ? "mesh" : "cloud");
        CORVACalcEquator equator;
        std::vector<CORVAPLInlaySlice> slices;
        CObjPtCloud work;
        if (isMesh) {
            ASSERT_EQ(equator.SliceMesh(mesh, equator.SliceCount, slices), 0);
            // HeightRange has to come before the analysis: it sets BottomHeight and TopHeight,
            // from which the band of tested points is formed.
            equator.HeightRange(slices);
            ASSERT_EQ(equator.AnalyseMeshSlices(mesh, slices), 0);
            EXPECT_NEAR(equator.BottomHeight, 0.0f, 1e-3f);
        } else {
            CORVACalcEquator::ClipByHeight(cloud, work);
            // The average distance is computed after clipping, on the points that are sliced, and
            // before the next line reads it: twice that distance is the width passed to
            // SliceCloud.
            work.ComputeAveragePointDistance();
            ASSERT_EQ(equator.SliceCloud(work, equator.SliceCount, 2.0f * work.m_fAvgPointDistance, slices), 0);
            equator.HeightRange(slices);
            ASSERT_EQ(equator.AnalyseCloudSlices(work, slices), 0);
            EXPECT_NEAR(equator.BottomHeight, 3.0f, 0.1f);
        }
        // Clipping moves the lower bound alone: about 0 for the mesh and 3 for the cloud, while
        // both keep the stump's full top height.
        EXPECT_NEAR(equator.TopHeight, BulgeStumpShape::TopHeight, 0.05f);
        ASSERT_EQ(slices.size(), 200u);
        for (size_t k = 0; k < slices.size(); ++k) {
            SCOPED_TRACE(k);
            const CORVAPLInlaySlice& slice = slices[k];
            ASSERT_TRUE(slice.Polyline && slice.Candidates);
            // Ordered from the top down.
            EXPECT_GT(slice.Polyline->m_vPoints.front().y, slice.Polyline->m_vPoints.back().y);
            // A run's middle at the bulge; the sampled cloud's profile is
            // rougher than the mesh's section.
            const float tolerance = isMesh ? 0.15f : 0.5f;
            // A rough profile may give more than one run, so at least one middle has to lie at the
            // bulge's height, while each middle must have the bulge's radius.
            int middles = 0;
            for (size_t c = 0; c < slice.CandidateKinds.size(); ++c) {
                if (slice.CandidateKinds[c] != 5)
                    continue;
                const CORVAPt& p = slice.Candidates->m_vPoints[c];
                middles += std::fabs(p.y - BulgeStumpShape::BulgeHeight) <= tolerance ? 1 : 0;
                EXPECT_NEAR(p.x, BulgeStumpShape::BulgeRadius, 0.05f);
            }
            EXPECT_GE(middles, 1);
            // No candidate off the bulge.
            for (const CORVAPt& p : slice.Candidates->m_vPoints)
                EXPECT_NEAR(p.y, BulgeStumpShape::BulgeHeight, 1.0f);
        }
    }
}

TEST(CORVACalcEquator, TheFallbackIsTheSectionThreeAndAHalfBelowTheTopWithSliceCountPointsCounterClockwise)
{
    BulgeStumpShape shape;
    CObjPtCloud cloud = orvena::test::MakeBulgeStumpCloud(shape, 0.1f);
    CObjTriMesh mesh = orvena::test::MakeBulgeStumpMesh(shape, 160, 0.1f);
    // A count of 75 beside 200 shows that the section is resampled to SliceCount points and does
    // not keep however many the cut produced.
    for (const int count : {200, 75}) {
        for (const bool isMesh : {false, true}) {
            SCOPED_TRACE(isMesh ? "mesh" : "cloud");
            float x0, x1, y0, y1, z0, z1;
            if (isMesh)
                mesh.GetBoundingBox(x0, x1, y0, y1, z0, z1);
            else
                cloud.GetBoundingBox(x0, x1, y0, y1, z0, z1);
            // The height comes from each object's own bounding box, because a sampled cloud and a
            // mesh need not reach exactly the same top. The log check below compares it as text to
            // six decimals, so nearly the same height would not do.
            const float h = z1 - 3.5f;
            orvena::test::MonitorCapture log;
            CORVACalcEquator equator;
            equator.SliceCount = count;
            CObjPtCloud line;
            if (isMesh)
                ASSERT_EQ(equator.FallbackSectionOfMesh(mesh, line), 0);
            else
                ASSERT_EQ(equator.FallbackSectionOfCloud(cloud, 0.2f, line), 0);
            ASSERT_EQ(line.GetNumPoints(), count);
            EXPECT_GT(SignedArea(line), 0.0f);
            for (const CORVAPt& p : line.m_vPoints) {
                EXPECT_NEAR(p.z, h, 0.01f);
                // The expected radius is taken at height 5.5, which is where a section 3.5 below a
                // top of 9 lies.
                EXPECT_NEAR(std::hypot(p.x, p.y), shape.Radius(5.5f), 0.03f);
            }
            EXPECT_TRUE(log.Contains(StrPrintf("Fallback: Section at %f with %d points\n", h, count))) << log.Text();
        }
    }
    // Nothing at that height: no line.
    CObjPtCloud flat;
    // All points have z = 0, so the section is looked for at -3.5, where there is nothing to cut.
    for (int i = 0; i < 50; ++i)
        flat.m_vPoints.push_back(At(static_cast<float>(i) * 0.1f, 0.0f));
    flat.ComputeBoundingBox();
    CORVACalcEquator equator;
    CObjPtCloud line;
    EXPECT_EQ(equator.FallbackSectionOfCloud(flat, 0.2f, line), -1);
    EXPECT_EQ(line.GetNumPoints(), 0);
}

TEST(CORVACalcEquator, ACloudLosesItsLowestThreeMillimetresAndAMeshNothing)
{
    // A stump whose wall over a wedge of angles reaches only 3 mm high (and
    // whose scan has a hole at the top): the clipped cloud leaves the wedge's
    // slices empty, the mesh is sliced whole.
    BulgeStumpShape shape;
    CObjPtCloud cloud = orvena::test::MakeBulgeStumpCloud(shape, 0.1f);
    // Above 2.9 the wall is removed between 0.2 and 0.8 radians, about 19 of 200 slice directions.
    // The disc of radius 0.6 goes too, since points near the axis lie close to the plane of every
    // slice and would keep the wedge's slices from being empty.
    const auto inWedge = [](const CORVAPt& p) {
        const float a = std::atan2(p.y, p.x);
        return p.z > 2.9f && ((a > 0.2f && a < 0.8f) || std::hypot(p.x, p.y) < 0.6f);
    };
    std::erase_if(cloud.m_vPoints, inWedge);
    cloud.ComputeBoundingBox();
    CObjPtCloud clipped;
    CORVACalcEquator::ClipByHeight(cloud, clipped);
    for (const CORVAPt& p : clipped.m_vPoints)
        EXPECT_GE(p.z, 3.0f);
    // The stump starts at height 0, so the cut lies at z = 3. Matching counts prove that the
    // points on or above it are all kept, beyond the check that none lies below.
    size_t kept = 0;
    for (const CORVAPt& p : cloud.m_vPoints)
        kept += p.z >= 3.0f ? 1 : 0;
    EXPECT_EQ(static_cast<size_t>(clipped.GetNumPoints()), kept);
    {
        // In the stump's own frame: the whole cloud slices, the clipped one
        // loses the wedge's slices.
        CORVACalcEquator equator;
        std::vector<CORVAPLInlaySlice> slices;
        cloud.ComputeAveragePointDistance();
        // Both calls use this same width, so a different outcome can come from the clipped points
        // alone and not from a thinner or thicker slab.
        const float w = 2.0f * cloud.m_fAvgPointDistance;
        EXPECT_EQ(equator.SliceCloud(cloud, equator.SliceCount, w, slices), 0);
        clipped.ComputeAveragePointDistance();
        // The wedge's wall ends at 2.9 and the cut is at 3.0, so nothing is left in those
        // directions, and slicing reports failure instead of returning a ring with gaps.
        EXPECT_EQ(equator.SliceCloud(clipped, equator.SliceCount, w, slices), -1);
    }
    CObjTriMesh mesh = orvena::test::MakeBulgeStumpMesh(shape, 160, 0.1f);
    std::vector<CORVAMeshTri> kept3;
    // A triangle is judged by its first vertex, and vertices stay in the mesh even when no
    // triangle uses them any more. The wedge keeps its wall up to about 3.2, so every slice still
    // meets a surface when the mesh is sliced from the bottom.
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        const CORVAPt& a = mesh.m_vPoints[static_cast<size_t>(t.i0)];
        if (!(inWedge(a) && a.z > 3.2f))
            kept3.push_back(t);
    }
    mesh.m_vTriangles = kept3;
    mesh.ComputeBoundingBox();
    CORVACalcEquator equator;
    std::vector<CORVAPLInlaySlice> slices;
    EXPECT_EQ(equator.SliceMesh(mesh, equator.SliceCount, slices), 0);
}

TEST(CORVACalcEquator, AFailedAxisSearchFailsTheRunAndTheCommandNamesTheObject)
{
    // A stray point high above the stump leaves all 20 axis sections empty:
    // there is no frame to slice in, so there is no equator either, although
    // the stump itself would give one about +z.
    orvena::test::ToolDocument tools;
    BulgeStumpShape shape;
    auto* cloud = new CObjPtCloud(orvena::test::MakeBulgeStumpCloud(shape, 0.1f));
    CORVAPt stray = At(0.0f, 0.0f);
    stray.z = 40.0f;
    cloud->m_vPoints.push_back(stray);
    cloud->ComputeBoundingBox();
    cloud->SetName("Stray");
    tools.doc.AddObject(nullptr, cloud, 0);
    CORVACalcEquator equator;
    CObjPtCloud line;
    // The direction starts as +z, the stump's true axis, and the run must fail all the same: a
    // preset direction does not stand in for a failed search.
    float point[3] = {0.0f, 0.0f, 0.0f}, direction[3] = {0.0f, 0.0f, 1.0f};
    EXPECT_EQ(equator.CalcEquatorOfCloud(*cloud, line, point, direction, 0), -1);
    EXPECT_EQ(line.GetNumPoints(), 0);
    tools.services.ui.ExpectMessage("Could not find equator in object Stray");
    // The direct call above ran without a document. CalcEquator works on document objects, so it
    // is given one first; after the failure the count stays at 1, which means that no axis was
    // added either.
    equator.m_pDoc = &tools.doc;
    equator.CalcEquator({cloud}, 0);
    EXPECT_TRUE(tools.services.ui.Done());
    EXPECT_EQ(tools.doc.GetObjects().GetCount(), 1);
    CObjTriMesh empty;
    EXPECT_EQ(equator.CalcEquatorOfMesh(empty, line, point, direction, 0), -1);
}

TEST(CORVACalcEquator, TheTrackIsSmoothedAlongTheRingAndComesBackInTheAxisFrame)
{
    BulgeStumpShape shape;
    CObjPtCloud cloud = orvena::test::MakeBulgeStumpCloud(shape, 0.2f);
    cloud.ComputeAveragePointDistance();
    CORVACalcEquator equator;
    std::vector<CORVAPLInlaySlice> slices;
    ASSERT_EQ(equator.SliceCloud(cloud, 200, 2.0f * cloud.m_fAvgPointDistance, slices), 0);
    for (size_t k = 0; k < slices.size(); ++k) {
        // The radius alternates between 4.1 and 4.0 around the ring, so its smoothed value should
        // settle near 4.05.
        CORVAPt p = At(4.0f + (k % 2 == 0 ? 0.1f : 0.0f), 5.0f);
        p.nx = 1.0f;
        slices[k].TrackPoint = p;
    }
    // Three neighbouring spikes are gone after the median of 7.
    for (const size_t k : {40u, 41u, 42u})
        slices[k].TrackPoint.y = 7.0f;
    CObjPtCloud line;
    // A window of seven slices holds at most three of the raised heights, so its median stays at
    // 5; a fourth neighbouring spike would tip it. CollectTrack then turns each slice point back
    // by its angle: slice 50, at 90 degrees, goes from (4.05, 5) to about (0, 4.05, 5).
    ASSERT_EQ(equator.CollectTrack(slices, line), 0);
    ASSERT_EQ(line.GetNumPoints(), 200);
    for (int k = 0; k < 200; ++k) {
        SCOPED_TRACE(k);
        const CORVAPt& p = line.m_vPoints[static_cast<size_t>(k)];
        const float angle = 2.0f * Pi * static_cast<float>(k) / 200.0f;
        EXPECT_NEAR(p.z, 5.0f, 1e-4f);
        // The tolerance of 0.03 shuts out both raw radii, 4.0 and 4.1, so an unsmoothed track
        // would fail here.
        EXPECT_NEAR(std::hypot(p.x, p.y), 4.05f, 0.03f);
        // atan2 answers between -Pi and Pi, so the slice angle is folded into the same range:
        // slice 150, at 270 degrees, is compared as -90.
        EXPECT_NEAR(std::atan2(p.y, p.x), std::remainder(angle, 2.0f * Pi), 1e-3f);
        // The normal points outward in the slice's direction.
        EXPECT_NEAR(p.nx, std::cos(angle), 1e-3f);
    }
    // Keeping the radius keeps every slice's own x.
    equator.SmoothTrack(slices, true);
    // With the flag set, x must match the tracked value bit for bit, and z stays 0 because the
    // smoothed point is still in its slice's plane.
    for (const CORVAPLInlaySlice& slice : slices) {
        EXPECT_EQ(slice.SmoothPoint.x, slice.TrackPoint.x);
        EXPECT_EQ(slice.SmoothPoint.z, 0.0f);
    }
}

TEST(CORVACalcEquator, ProjectingOntoTheCloudMovesNearPointsOntoTheLocalPlaneAndLeavesFarOnes)
{
    BulgeStumpShape shape;
    CObjPtCloud cloud = orvena::test::MakeBulgeStumpCloud(shape, 0.1f);
    // The two points lie 0.3 and 1.5 outside the surface at this height, one within the
    // projection's reach and one beyond it.
    const float r = shape.Radius(5.0f);
    CObjPtCloud line;
    CORVAPt near = At(0.0f, r + 0.3f);
    near.z = 5.0f;
    CORVAPt far = At(r + 1.5f, 0.0f);
    far.z = 5.0f;
    line.AddPoint(near);
    line.AddPoint(far);
    CORVACalcEquator equator;
    equator.ProjectLineOntoCloud(cloud, line);
    EXPECT_NEAR(std::hypot(line.m_vPoints[0].x, line.m_vPoints[0].y), r, 0.01f);
    EXPECT_NEAR(line.m_vPoints[0].z, 5.0f, 0.05f);
    // Exact equality shows that the far point was left untouched and not moved a little way
    // towards the cloud.
    EXPECT_EQ(line.m_vPoints[1].x, r + 1.5f);
}

TEST(CORVACalcEquator, ProjectingOntoTheMeshPullsNearPointsOntoTheSurfaceAndLeavesFarOnes)
{
    BulgeStumpShape shape;
    CObjTriMesh mesh = orvena::test::MakeBulgeStumpMesh(shape, 160, 0.1f);
    CObjPtCloud line;
    const float r = shape.Radius(5.0f);
    line.AddPoint(At(r + 0.3f, 0.0f));   // 0.3 outside at height 0 of the line's own frame
    line.m_vPoints[0].z = 5.0f;
    // At 2.0 from the surface this point is out of reach and must come back unchanged.
    CORVAPt far = At(0.0f, r + 2.0f);
    far.z = 5.0f;
    line.AddPoint(far);
    CORVACalcEquator equator;
    equator.ProjectLineOntoMesh(mesh, line);
    EXPECT_NEAR(std::hypot(line.m_vPoints[0].x, line.m_vPoints[0].y), r, 0.01f);
    EXPECT_NEAR(line.m_vPoints[0].z, 5.0f, 0.05f);
    EXPECT_EQ(line.m_vPoints[1].y, r + 2.0f);
}

TEST(CORVACalcEquator, TheSyntheticStumpsEquatorRunsAlongItsBulgeOnCloudAndMesh)
{
    // The fallback section would lie 3.5 below the top, 0.5 above the bulge.
    struct Case {
        float cx, cy;
    };
    for (const Case c : {Case{6.0f, -2.5f}}) {
        BulgeStumpShape shape;
        // The stump stands away from the origin, so the line passes the radius check below only if
        // it has been moved back from the axis frame into the object's own coordinates.
        shape.centreX = c.cx;
        shape.centreY = c.cy;
        CObjPtCloud cloud = orvena::test::MakeBulgeStumpCloud(shape, 0.1f);
        CObjTriMesh mesh = orvena::test::MakeBulgeStumpMesh(shape, 160, 0.1f);
        for (const bool isMesh : {false, true}) {
            SCOPED_TRACE(isMesh ? "mesh" : "cloud");
            orvena::test::MonitorCapture log;
            CORVACalcEquator equator;
            CObjPtCloud line;
            float point[3], direction[3];
            const int rc = isMesh ? equator.CalcEquatorOfMesh(mesh, line, point, direction, 0)
                                  : equator.CalcEquatorOfCloud(cloud, line, point, direction, 0);
            ASSERT_EQ(rc, 0);
            // The fallback would also give a closed line of 200 points, so the log is checked to
            // show that the tracker found this one. The height check agrees: 0.5 above the bulge
            // is outside its tolerance of 0.2.
            EXPECT_FALSE(log.Contains("Fallback:"));
            EXPECT_TRUE(log.Contains("***Best equator starts at "));
            // The axis must lie within one degree of +z and point upwards, since a reversed axis
            // would give a negative value.
            EXPECT_GT(direction[2], std::cos(Pi / 180.0f));
            ASSERT_EQ(line.GetNumPoints(), 200);
            for (const CORVAPt& p : line.m_vPoints) {
                EXPECT_NEAR(p.z, BulgeStumpShape::BulgeHeight, 0.2f);
                EXPECT_NEAR(std::hypot(p.x - c.cx, p.y - c.cy), shape.Radius(p.z), 0.05f);
            }
            // Around the axis counter-clockwise, one point per slice.
            EXPECT_GT(SignedArea(line), 0.0f);
        }
    }
}

// The stumps of the command tests: a cloud and a mesh side by side with a
// plane between them in the selection.
struct CommandScene {
    explicit CommandScene(orvena::test::ToolDocument& tools)
    {
        left.centreX = -8.0f;
        right.centreX = 8.0f;
        right.centreY = 2.0f;
        cloud = new CObjPtCloud(orvena::test::MakeBulgeStumpCloud(left, 0.1f));
        cloud->SetName("Left");
        plane = new CObjPlane(0);
        plane->SetName("Plane");
        mesh = new CObjTriMesh(orvena::test::MakeBulgeStumpMesh(right, 160, 0.1f));
        mesh->SetName("Right");
        tools.doc.AddObject(nullptr, cloud, 0);
        tools.doc.AddObject(nullptr, plane, 0);
        tools.doc.AddObject(nullptr, mesh, 0);
        // The plane stands between the stumps so that its failure has to be passed over for the
        // mesh to be handled. The selection order also fixes the order of the results.
        tools.doc.m_Selection1 = {cloud, plane, mesh};
        orvena::tray::RegisterEquatorCommands();
    }
    // The dispatcher's registrations are static and would outlive the test, so the scene takes
    // back what its constructor registered.
    ~CommandScene()
    {
        CORVADispatcher::Unregister(orvena::document::cmd::CalcEquator);
        CORVADispatcher::Unregister(orvena::document::cmd::CalcEquatorDebug);
    }
    BulgeStumpShape left, right;
    CObjPtCloud* cloud;
    CObjPlane* plane;
    CObjTriMesh* mesh;
};

TEST(CORVACalcEquator, CalcEquatorAddsAxisAndEquatorPerStumpNamesThePlaneAndUndoesInOneStep)
{
    orvena::test::ToolDocument tools;
    CommandScene scene(tools);
    tools.services.ui.ExpectMessage("Could not find equator in object Plane");
    tools.doc.m_nCommandId = orvena::document::cmd::CalcEquator;
    DispatchCommand(&tools.doc);
    EXPECT_TRUE(tools.services.ui.Done());
    // The three selected objects and two new ones for each stump; the plane adds none.
    ASSERT_EQ(tools.doc.GetObjects().GetCount(), 7);
    std::vector<CORVAObject*> added;
    for (CORVAObject* o = tools.doc.GetObjects().GetFirst(); o; o = o->GetNext())
        if (o != scene.cloud && o != scene.plane && o != scene.mesh)
            added.push_back(o);
    ASSERT_EQ(added.size(), 4u);
    const BulgeStumpShape* shapes[2] = {&scene.left, &scene.right};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        // Results come in pairs in selection order, the axis at 2k and its equator at 2k + 1, with
        // k = 0 for the cloud and 1 for the mesh.
        auto* axis = dynamic_cast<CObjLine*>(added[static_cast<size_t>(2 * k)]);
        auto* equator = dynamic_cast<CObjPtCloud*>(added[static_cast<size_t>(2 * k + 1)]);
        ASSERT_NE(axis, nullptr);
        ASSERT_NE(equator, nullptr);
        EXPECT_EQ(axis->GetStatus(), "Axis");
        // In hexadecimal this colour is 0x80FF80.
        EXPECT_EQ(axis->GetColor(), 8454016u);
        EXPECT_EQ(axis->GetPointSize(), 2.0f);
        float s[3], e[3];
        axis->GetStartPoint(s[0], s[1], s[2]);
        axis->GetEndPoint(e[0], e[1], e[2]);
        EXPECT_NEAR(std::hypot(e[0] - s[0], e[1] - s[1], e[2] - s[2]), 30.0f, 1e-3f);
        EXPECT_NEAR(s[0], shapes[k]->centreX, 0.1f);
        EXPECT_NEAR(e[0], shapes[k]->centreX, 0.1f);
        EXPECT_EQ(equator->GetStatus(), "Equator");
        EXPECT_EQ(equator->GetColor(), 0x0000FFu);
        EXPECT_EQ(equator->GetDisplayMode(), 5);
        EXPECT_EQ(equator->GetPointSize(), 2.0f);
        // Both bits, 2 and 4, have to be set; the mask leaves the other flags open.
        EXPECT_EQ(equator->m_cDrawFlags & 6, 6);
        ASSERT_GE(equator->GetNumPoints(), 100);
        // Tracked along the bulge, on the surface.
        for (const CORVAPt& p : equator->m_vPoints) {
            EXPECT_NEAR(p.z, BulgeStumpShape::BulgeHeight, 0.2f);
            EXPECT_NEAR(std::hypot(p.x - shapes[k]->centreX, p.y - shapes[k]->centreY), shapes[k]->Radius(p.z), 0.05f);
        }
    }
    std::string label;
    // The four new objects share one undo entry, so the single Undo below has to bring the count
    // from 7 back to 3.
    ASSERT_EQ(tools.doc.m_Undo.GetLabel(label), 1);
    EXPECT_EQ(label, "Calc Equator");
    tools.doc.m_Undo.Undo();
    EXPECT_EQ(tools.doc.GetObjects().GetCount(), 3);
}

// The tool views of the document, remembering every tool that took them.
struct ViewerLog : orvena::test::TestViewSet {
    // The base class still does its work first. A null element, which means that no tool holds the
    // views, is not recorded, so the list keeps the tools in the order they opened. The pointers
    // are not owned here.
    void SetInteractionElement(CORVAInteractionElement* element) override
    {
        orvena::test::TestViewSet::SetInteractionElement(element);
        if (element)
            taken.push_back(element);
    }
    std::vector<CORVAInteractionElement*> taken;
};

TEST(CORVACalcEquator, TheViewerCommandAddsNothingAndOpensOneViewerPerStump)
{
    orvena::test::ToolDocument tools;
    ViewerLog viewers;
    // The log has to be in place before the command runs, or the viewers would register with the
    // document's usual views and leave the list empty.
    tools.doc.SetViewSet(&viewers);
    CommandScene scene(tools);
    tools.services.ui.ExpectMessage("Could not find equator in object Plane");
    tools.doc.m_nCommandId = orvena::document::cmd::CalcEquatorDebug;
    DispatchCommand(&tools.doc);
    EXPECT_TRUE(tools.services.ui.Done());
    // Each viewer's own update as it opens, then the case's: the call leaves
    // the switch.
    EXPECT_EQ(viewers.updates, 3);
    EXPECT_EQ(tools.doc.GetObjects().GetCount(), 3);
    ASSERT_EQ(viewers.taken.size(), 2u);
    for (CORVAInteractionElement* element : viewers.taken) {
        auto* viewer = dynamic_cast<CPLInlayDebugDlg*>(element);
        ASSERT_NE(viewer, nullptr);
        EXPECT_EQ(viewer->GetVariant(), 3);
        EXPECT_EQ(viewer->GetSlices().size(), 200u);
        EXPECT_GE(viewer->GetFinalLine().GetNumPoints(), 200);
        EXPECT_GT(viewer->GetObjectCloud().GetNumPoints(), 0);
    }
    // Closed in the order a user would close them, the last one first.
    for (auto it = viewers.taken.rbegin(); it != viewers.taken.rend(); ++it)
        dynamic_cast<CPLInlayDebugDlg*>(*it)->OnCancel();
    // With both viewers closed, no tool may be left holding the views.
    EXPECT_EQ(viewers.Current(), nullptr);
    // Every object is shown again.
    for (CORVAObject* o = tools.doc.GetObjects().GetFirst(); o; o = o->GetNext())
        EXPECT_NE(o->GetVisible(), 0);
    std::string label;
    // The value -1 means that there is no undo entry: the viewers changed nothing that would have
    // to be taken back.
    EXPECT_EQ(tools.doc.m_Undo.GetLabel(label), -1);
    // The log is a local declared after the document's owner and is destroyed before it, so the
    // document gets its own views back and does not keep a pointer to a dead object.
    tools.doc.SetViewSet(&tools.views);
}

}   // namespace
