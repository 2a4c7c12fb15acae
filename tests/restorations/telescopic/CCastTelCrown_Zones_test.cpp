// The telescopic stump and the zone lines on it: the cut at the margin line,
// the occlusal line, the lateral height and the traced limit lines.

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/telescopic/CCastTelCrown.h"
#include "support/MeshFingerprint.h"
#include "support/MeshShapes.h"
#include "support/TelescopicStump.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::MakeTelescopicMarginLine;
using orvena::test::MakeTelescopicStump;
using orvena::test::TelescopicAreas;
using orvena::test::TelescopicStump;

// The stump stands upright around the Z axis, so the distance from that axis is the radius to
// compare with the wall's.
float RadiusOf(const CORVAPt& p) { return std::hypot(p.x, p.y); }

// The zone lines of the fast stump, computed once for the tests that only read them.
const TelescopicAreas& FastAreas()
{
    // Built on the first call and then shared by the whole test program, so a test that hands a
    // part of it to the crown's methods works on its own copy. A failed run is stored like a good
    // one, which is why tests check areas.result before they rely on the lines and meshes.
    static const TelescopicAreas areas = orvena::test::MakeTelescopicAreas();
    return areas;
}

// Largest distance of the line's points from the stump's wall at their height.
float LargestWallGap(const CObjPtCloud& line)
{
    // Starting from zero means that an empty line reports no gap and passes any upper bound. A
    // test that relies on this value therefore also needs a check that the line has points.
    float gap = 0.0f;
    for (const CORVAPt& p : line.m_vPoints)
        gap = std::max(gap, std::fabs(RadiusOf(p) - TelescopicStump::WallRadius(p.z)));
    return gap;
}

// A tag of zero or more is a section mark, and a negative tag means an ordinary point. The indices
// come back in ascending order, so the first entry tells whether the line starts on a mark.
std::vector<int> MarkedPoints(const CObjPtCloud& line)
{
    std::vector<int> marked;
    for (int i = 0; i < line.GetNumPoints(); ++i)
        if (line.m_vPoints[static_cast<size_t>(i)].tag >= 0)
            marked.push_back(i);
    return marked;
}

// Exact comparison without tolerance, in order: the same loop started at another point counts as
// different. The four-iterator form of std::equal also returns false when the counts differ.
// Normals and colours are not compared.
bool SamePoints(const CObjPtCloud& a, const CObjPtCloud& b)
{
    return std::equal(a.m_vPoints.begin(), a.m_vPoints.end(), b.m_vPoints.begin(), b.m_vPoints.end(),
                      [](const CORVAPt& p, const CORVAPt& q) {
                          return p.x == q.x && p.y == q.y && p.z == q.z && p.tag == q.tag;
                      });
}

TEST(TelescopicStumpTest, BothDensitiesAreOneOrientedSheetOpenAtTheBlockBottom)
{
    // The two counts bracket the number of triangles for a spacing. They are wide enough for small
    // changes in the meshing, but show when the fast stump becomes heavy or the realistic one
    // coarse.
    struct Case {
        float spacing;
        int fewest;
        int most;
    };
    for (const Case c :
         {Case{TelescopicStump::FastSpacing, 3000, 9000}, Case{TelescopicStump::RealisticSpacing, 60000, 120000}}) {
        SCOPED_TRACE(c.spacing);
        const CObjTriMesh stump = MakeTelescopicStump(c.spacing);
        const orvena::test::MeshCheck check = orvena::test::CheckMesh(stump);
        // The closed flag is deliberately not among these conditions, because the sheet has a rim;
        // the boundary edges are checked separately below.
        EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.edgeManifold && check.vertexManifold &&
                    check.oriented)
            << check.Describe();
        EXPECT_EQ(check.unusedVertices, 0);
        // Only the bottom rim of the block is open: it lies at the block's
        // depth on its square.
        EXPECT_GT(check.boundaryEdges, 0);
        const int triangles = static_cast<int>(stump.m_vTriangles.size());
        EXPECT_GE(triangles, c.fewest);
        EXPECT_LE(triangles, c.most);
        float xmin, xmax, ymin, ymax, zmin, zmax;
        stump.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
        EXPECT_FLOAT_EQ(xmin, -TelescopicStump::BlockHalf);
        EXPECT_FLOAT_EQ(ymax, TelescopicStump::BlockHalf);
        EXPECT_FLOAT_EQ(zmin, -TelescopicStump::BlockDepth);
        EXPECT_FLOAT_EQ(zmax, TelescopicStump::TopHeight);
        // Facing out of the model: the volume closed over the bottom (a lid
        // at the block depth adds nothing to the signed volume about z =
        // -depth) is positive.
        EXPECT_GT(orvena::test::SignedVolume(stump), 0.0);
    }
}

TEST(TelescopicStumpTest, MarginLineRunsOnTheWallAboveTheShoulderEitherWayRound)
{
    for (const bool clockwise : {false, true}) {
        const CObjPtCloud line = MakeTelescopicMarginLine(0.2f, clockwise);
        ASSERT_GT(line.GetNumPoints(), 100);
        EXPECT_LT(LargestWallGap(line), 1e-5f);
        double area = 0.0;
        const size_t n = line.m_vPoints.size();
        for (size_t i = 0; i < n; ++i) {
            const CORVAPt& p = line.m_vPoints[i];
            const CORVAPt& q = line.m_vPoints[(i + 1) % n];
            // Shoelace formula: each edge adds half the cross product of its ends, and the modulo
            // joins the last point to the first. The step from (1, 0) to (0, 1) adds 0.5 * (1 * 1
            // - 0 * 0) = 0.5, so a counter-clockwise loop seen from +Z sums to a positive area and
            // a clockwise one to a negative.
            area += 0.5 * (static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y);
        }
        EXPECT_EQ(area < 0.0, clockwise);
    }
}

TEST(GenerateAreasTest, CutsAtTheMarginAndLaysBothZoneLinesOnThePreparation)
{
    const TelescopicAreas& areas = FastAreas();
    // Stops here on failure, since the lines and meshes checked below are complete only after a
    // successful run.
    ASSERT_EQ(areas.result, 0);
    const float marginZ = TelescopicStump::ShoulderHeight + TelescopicStump::MarginLift;

    // The margin line is its projection: on the model's edges, at its height.
    ASSERT_GT(areas.marginLine.GetNumPoints(), 50);
    for (const CORVAPt& p : areas.marginLine.m_vPoints)
        EXPECT_NEAR(p.z, marginZ, 0.02f);
    EXPECT_LT(LargestWallGap(areas.marginLine), 0.02f);

    // The preparation is the stump above the margin, refined to 0.25; the
    // base body is the rest, closed.
    ASSERT_FALSE(areas.preparation.m_vTriangles.empty());
    // The small allowance covers vertices on the cut itself, which lie on the projected margin
    // line and may sit slightly below its nominal height.
    for (const CORVAPt& p : areas.preparation.m_vPoints)
        EXPECT_GT(p.z, marginZ - 0.02f);
    const orvena::test::MeshCheck prep = orvena::test::CheckMesh(areas.preparation);
    EXPECT_TRUE(prep.edgeManifold && prep.oriented) << prep.Describe();
    EXPECT_EQ(orvena::test::CountFoldedEdges(areas.preparation), 0);
    const orvena::test::MeshCheck base = orvena::test::CheckMesh(areas.baseBody);
    // Unlike the preparation, the base body must also be closed. That makes the signed volume
    // below meaningful, and its positive sign shows that the triangles face outwards.
    EXPECT_TRUE(base.closed && base.edgeManifold && base.oriented) << base.Describe();
    EXPECT_GT(orvena::test::SignedVolume(areas.baseBody), 0.0);

    // The occlusal tags of the preparation part stay.
    std::set<int> tags;
    for (const CORVAMeshTri& tri : areas.preparation.m_vTriangles)
        tags.insert(tri.tag);
    // Comparing the whole set demands two things at once: both tags occur, so the preparation has
    // an occlusal and a remaining part, and no third value has slipped in during the cut or the
    // refinement.
    EXPECT_EQ(tags, (std::set<int>{-1, 0}));

    // The occlusal line runs where the rounding turns 60 degrees from +Z:
    // 30 degrees up the rounding's circle.
    const float roundingCentreZ = TelescopicStump::TopHeight - TelescopicStump::EdgeRounding;
    // Where the surface normal leans 60 degrees from +Z, its vertical part is cos 60 = 0.5, so the
    // point lies half a rounding radius above the circle's centre. With a radius of 1 that would
    // be 0.5 above it.
    const float occlusalZ = roundingCentreZ + 0.5f * TelescopicStump::EdgeRounding;
    ASSERT_GT(areas.occlusalLine.GetNumPoints(), 20);
    for (const CORVAPt& p : areas.occlusalLine.m_vPoints)
        EXPECT_NEAR(p.z, occlusalZ, 0.15f);
    EXPECT_LT(LargestWallGap(areas.occlusalLine), 0.05f);

    // The lateral height is half the mid-height difference, and the lateral
    // line lies that far up the wall from the margin, measured along it.
    float xmin, xmax, ymin, ymax, zmin, zmax;
    areas.occlusalLine.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    // Has to be taken before the next GetBoundingBox call, which overwrites the same six variables
    // with the margin line's box.
    const float occlusalMid = 0.5f * (zmin + zmax);
    areas.marginLine.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    const float marginMid = 0.5f * (zmin + zmax);
    // Two separate checks: the first ties the height closely to the lines actually produced, the
    // second, with a looser bound, ties it to the ideal shape of the stump. Lines that were both
    // misplaced could pass the first alone.
    EXPECT_FLOAT_EQ(areas.lateralHeight, 0.5f * (occlusalMid - marginMid));
    EXPECT_NEAR(areas.lateralHeight, 0.5f * (occlusalZ - marginZ), 0.1f);
    const float rise = TelescopicStump::TopHeight - TelescopicStump::ShoulderHeight;
    const float slope = std::hypot(rise, TelescopicStump::FootRadius - TelescopicStump::TopRadius);
    // The lateral height is a length along the sloping wall, so only the share rise / slope of it
    // is gained in Z. With a rise of 4 and a radius change of 3, slope is 5 and a length of 1
    // climbs 0.8.
    const float lateralZ = marginMid + areas.lateralHeight * rise / slope;
    ASSERT_GT(areas.lateralLine.GetNumPoints(), 20);
    for (const CORVAPt& p : areas.lateralLine.m_vPoints)
        EXPECT_NEAR(p.z, lateralZ, 0.05f);
    EXPECT_LT(LargestWallGap(areas.lateralLine), 0.02f);

    // Ten sections on all three lines.
    for (const CObjPtCloud* line : {&areas.marginLine, &areas.occlusalLine, &areas.lateralLine}) {
        // The mark at position k in the list must carry tag k, so the sections are numbered 0 to 9
        // along the line, without gaps or repeats, beginning at its first point. The count is
        // asserted first because front() on an empty vector is undefined.
        const std::vector<int> marked = MarkedPoints(*line);
        ASSERT_EQ(marked.size(), 10u);
        EXPECT_EQ(marked.front(), 0);
        for (size_t k = 0; k < marked.size(); ++k)
            EXPECT_EQ(line->m_vPoints[static_cast<size_t>(marked[k])].tag, static_cast<int>(k));
    }
    // The lateral line starts where the margin line starts.
    const CORVAPt& m0 = areas.marginLine.m_vPoints.front();
    const CORVAPt& l0 = areas.lateralLine.m_vPoints.front();
    // Comparing angles about the Z axis leaves out radius and height, which differ between the two
    // lines anyway. The bound of 0.15 radians is about 8.6 degrees.
    EXPECT_LT(std::fabs(std::atan2(m0.y, m0.x) - std::atan2(l0.y, l0.x)), 0.15f);
}

TEST(GenerateAreasTest, RealisticDensityGivesTheSameZones)
{
    const TelescopicAreas fine = orvena::test::MakeTelescopicAreas(TelescopicStump::RealisticSpacing);
    ASSERT_EQ(fine.result, 0);
    EXPECT_GT(fine.preparation.m_vTriangles.size(), 15000u);
    EXPECT_NEAR(fine.lateralHeight, FastAreas().lateralHeight, 0.05f);
    // The bound is tighter than the 0.02 used for the fast stump, because smaller facets follow
    // the round wall more closely.
    EXPECT_LT(LargestWallGap(fine.lateralLine), 0.01f);
    EXPECT_EQ(MarkedPoints(fine.lateralLine).size(), 10u);
}

TEST(GenerateAreasTest, ClockwiseMarginLineEnclosesTheSamePreparation)
{
    const TelescopicAreas& ccw = FastAreas();
    const TelescopicAreas cw = orvena::test::RunGenerateAreas(MakeTelescopicStump(),
                                                              MakeTelescopicMarginLine(0.2f, true));
    ASSERT_EQ(cw.result, 0);
    // The boxes are compared instead of the vertices: a line running the other way may give
    // different triangles along the cut, while the enclosed region has to stay the same.
    float a[6], b[6];
    ccw.preparation.GetBoundingBox(a[0], a[1], a[2], a[3], a[4], a[5]);
    cw.preparation.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(a[k], b[k], 0.02f) << k;
    EXPECT_NEAR(cw.lateralHeight, ccw.lateralHeight, 0.02f);
}

TEST(GenerateAreasTest, FailureAfterTheCutLeavesTheProjectedMarginLine)
{
    // An open tube: every triangle the line encloses is steep, so there is
    // no occlusal part and the occlusal line fails after the cut.
    CObjTriMesh tube;
    // 25 rows of 64 vertices, 0.25 apart, give a tube 6 high with vertex index row * Around + i.
    // The modulo further down closes the seam: in row 0, i = 63 connects to vertex 0, not to 64,
    // which belongs to the next row.
    constexpr int Around = 64;
    constexpr int Rows = 25;
    for (int row = 0; row < Rows; ++row)
        for (int i = 0; i < Around; ++i) {
            const float angle = 2.0f * 3.14159265f * static_cast<float>(i) / Around;
            CORVAPt p;
            p.x = 3.0f * std::cos(angle);
            p.y = 3.0f * std::sin(angle);
            p.z = 0.25f * static_cast<float>(row);
            tube.m_vPoints.push_back(p);
        }
    for (int row = 0; row + 1 < Rows; ++row)
        for (int i = 0; i < Around; ++i) {
            const int a = row * Around + i;
            const int b = row * Around + (i + 1) % Around;
            // The order a, next one round, then the one above it makes the normals point away from
            // the axis, as on the stump. Swapping two indices would turn the tube inside out.
            tube.m_vTriangles.emplace_back(a, b, b + Around);
            tube.m_vTriangles.emplace_back(a, b + Around, a + Around);
        }
    tube.UpdateNormals(false);
    tube.ComputeBoundingBox();
    CObjPtCloud margin;
    for (int i = 0; i < 100; ++i) {
        const float angle = 2.0f * 3.14159265f * static_cast<float>(i) / 100.0f;
        CORVAPt p;
        p.x = 3.0f * std::cos(angle);
        p.y = 3.0f * std::sin(angle);
        // Between the rows at 2.0 and 2.25, so the cut has to split triangles and cannot run along
        // existing vertices.
        p.z = 2.1f;
        margin.AddPoint(p);
    }
    margin.ComputeBoundingBox();

    const TelescopicAreas areas = orvena::test::RunGenerateAreas(tube, margin);
    // The failure code does not mean untouched outputs: the margin line, the preparation and the
    // base body already hold the results of the cut, and just the occlusal line is empty.
    EXPECT_EQ(areas.result, -1);
    EXPECT_FALSE(SamePoints(areas.marginLine, margin));
    EXPECT_GT(areas.marginLine.GetNumPoints(), 50);
    for (const CORVAPt& p : areas.marginLine.m_vPoints)
        EXPECT_NEAR(p.z, 2.1f, 0.01f);
    EXPECT_FALSE(areas.preparation.m_vTriangles.empty());
    EXPECT_FALSE(areas.baseBody.m_vTriangles.empty());
    EXPECT_TRUE(areas.occlusalLine.m_vPoints.empty());
}

TEST(GenerateAreasTest, OneAndSixteenThreadsGiveTheSameAreas)
{
    const CObjTriMesh model = MakeTelescopicStump();
    const CObjPtCloud margin = MakeTelescopicMarginLine();
    auto run = [&](int threads) {
        // The thread count is a setting that outlasts this call, so it is saved and put back;
        // otherwise later tests would run with 1 or 16 threads.
        const int saved = omp_get_max_threads();
        omp_set_num_threads(threads);
        TelescopicAreas areas = orvena::test::RunGenerateAreas(model, margin);
        omp_set_num_threads(saved);
        return areas;
    };
    const TelescopicAreas one = run(1);
    const TelescopicAreas sixteen = run(16);
    ASSERT_EQ(one.result, 0);
    EXPECT_EQ(sixteen.result, 0);
    // Equality is meant strictly here and below, without tolerance. A result that depended on the
    // order in which threads finish, such as a floating-point sum, could fail this test.
    EXPECT_EQ(orvena::test::MeshFingerprint::Of(one.preparation),
              orvena::test::MeshFingerprint::Of(sixteen.preparation));
    EXPECT_EQ(orvena::test::MeshFingerprint::Of(one.baseBody), orvena::test::MeshFingerprint::Of(sixteen.baseBody));
    EXPECT_TRUE(SamePoints(one.marginLine, sixteen.marginLine));
    EXPECT_TRUE(SamePoints(one.occlusalLine, sixteen.occlusalLine));
    EXPECT_TRUE(SamePoints(one.lateralLine, sixteen.lateralLine));
    EXPECT_EQ(one.lateralHeight, sixteen.lateralHeight);
}

TEST(GenerateAreasTest, LeavesTheViewBusyAndTheWaitCursorEndedOnEveryPath)
{
    // A margin line far from the model fails the cut; the stump's succeeds.
    CObjPtCloud far = MakeTelescopicMarginLine();
    for (CORVAPt& p : far.m_vPoints)
        p.z += 40.0f;
    far.ComputeBoundingBox();
    struct Case {
        const char* what;
        CObjPtCloud margin;
        int result;
    };
    for (const Case& c : {Case{"cut", MakeTelescopicMarginLine(), 0}, Case{"no cut", far, -1}}) {
        SCOPED_TRACE(c.what);
        // Not passed to the crown, yet its views and services record what GenerateAreas does to
        // the cursor, so it has to exist before the call. A fresh one for each case keeps the
        // depth counts apart.
        orvena::test::ToolDocument td;
        CCastTelCrown crown;
        CObjTriMesh model = MakeTelescopicStump();
        // GenerateAreas replaces the margin line by its projection, so it gets a copy and the case
        // stays as it was.
        CObjPtCloud margin(c.margin);
        CObjTriMesh preparation, base;
        CObjPtCloud occlusal, lateral;
        float height = -1.0f;
        EXPECT_EQ(crown.GenerateAreas(model, margin, preparation, base, occlusal, lateral, height), c.result);
        EXPECT_EQ(td.views.Main().cursorMode, 2);
        // A greatest depth of 1 shows that the wait cursor was begun and never nested; the depth
        // of 0 afterwards shows that it was ended, on the failing path too.
        EXPECT_EQ(td.services.status.MaxWaitCursorDepth(), 1);
        EXPECT_EQ(td.services.status.WaitCursorDepth(), 0);
    }
}

TEST(LimitLineTest, TinyDistanceCopiesTheLineAndTheLimitLineMarksIt)
{
    const TelescopicAreas& areas = FastAreas();
    ASSERT_EQ(areas.result, 0);
    CCastTelCrown crown;
    CObjTriMesh preparation(areas.preparation);
    // Both signs are tried, so the shortcut has to go by the size of the distance and not treat
    // each negative value as tiny.
    for (const float distance : {0.0f, 0.0009f, -0.0009f}) {
        SCOPED_TRACE(distance);
        CObjPtCloud copy;
        ASSERT_EQ(crown.OffsetLineOnMesh(preparation, areas.lateralLine, distance, copy), 0);
        EXPECT_TRUE(SamePoints(copy, areas.lateralLine));

        // The limit line starts at the base line's start: the same points,
        // turned and marked afresh.
        CObjPtCloud limit;
        ASSERT_EQ(crown.BuildLimitLine(preparation, areas.marginLine, distance, limit), 0);
        // Counts are compared instead of points, because turning the loop to a new start changes
        // the order and fresh marks change the tags, either of which SamePoints would report as a
        // difference.
        EXPECT_EQ(limit.GetNumPoints(), areas.marginLine.GetNumPoints());
        EXPECT_EQ(MarkedPoints(limit).size(), 10u);
    }
}

TEST(LimitLineTest, RebuildKeepsTheOldLineWhenTheTraceFails)
{
    const TelescopicAreas& areas = FastAreas();
    ASSERT_EQ(areas.result, 0);
    struct Case {
        float distance;
        bool traced;
    };
    // Outside the margin there is no surface; 30 across is past the top.
    for (const Case c : {Case{1.0f, true}, Case{-0.5f, false}, Case{30.0f, false}}) {
        SCOPED_TRACE(c.distance);
        CCastTelCrown crown;
        CObjTriMesh preparation(areas.preparation);
        // Filled with a known line beforehand, so that a failed trace can be told from one that
        // cleared or partly overwrote its output.
        CObjPtCloud line(areas.lateralLine);
        const int result = crown.RebuildLimitLine(areas.marginLine, preparation, c.distance, line);
        EXPECT_EQ(result == 0, c.traced);
        if (c.traced) {
            const float rise = TelescopicStump::TopHeight - TelescopicStump::ShoulderHeight;
            const float slope = std::hypot(rise, TelescopicStump::FootRadius - TelescopicStump::TopRadius);
            for (const CORVAPt& p : line.m_vPoints)
                EXPECT_NEAR(p.z, areas.marginLine.m_vPoints.front().z + c.distance * rise / slope, 0.05f);
            EXPECT_EQ(MarkedPoints(line).size(), 10u);
        } else {
            EXPECT_TRUE(SamePoints(line, areas.lateralLine));
        }
        // The traces leave the preparation's occlusal tags as they were.
        for (size_t t = 0; t < preparation.m_vTriangles.size(); ++t)
            ASSERT_EQ(preparation.m_vTriangles[t].tag, areas.preparation.m_vTriangles[t].tag);
    }
}

TEST(LimitLineTest, OcclusalOffsetRisesToTheTopWhenPositiveAndSinksDownTheWallWhenNegative)
{
    // The occlusal line is the rim of the occlusal part, counter-clockwise
    // seen from +Z like the margin line: the same sign rule holds.
    const TelescopicAreas& areas = FastAreas();
    ASSERT_EQ(areas.result, 0);
    float xmin, xmax, ymin, ymax, zmin, zmax;
    areas.occlusalLine.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    const float occlusalMid = 0.5f * (zmin + zmax);
    // A quarter of width plus depth is the mean radius of a round line: 8 by 8 gives 0.25 * 16 =
    // 4.
    const float occlusalRadius = 0.25f * (xmax - xmin + ymax - ymin);
    for (const float distance : {0.4f, -0.6f}) {
        SCOPED_TRACE(distance);
        CCastTelCrown crown;
        CObjTriMesh preparation(areas.preparation);
        CObjPtCloud line;
        ASSERT_EQ(crown.RebuildLimitLine(areas.occlusalLine, preparation, distance, line), 0);
        line.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
        const float mid = 0.5f * (zmin + zmax);
        const float radius = 0.25f * (xmax - xmin + ymax - ymin);
        // Both height and radius are checked, since a line going the wrong way would miss on both.
        // Towards the top the line rises and tightens; down the wall it sinks and widens.
        if (distance > 0.0f) {
            EXPECT_GT(mid, occlusalMid + 0.05f);
            EXPECT_LT(radius, occlusalRadius - 0.2f);
        } else {
            EXPECT_LT(mid, occlusalMid - 0.3f);
            EXPECT_GT(radius, occlusalRadius);
        }
    }
}

}   // namespace
