// Level contours of the curve-aligned inlay detection: the height range of
// the candidates, the levels cut every 0.2 in it, the contour runs and their
// candidates on hand-made contours, the clockwise turn, the arc walks and the
// joining of a level's parts; then whole levels of a square wall (a sharp
// corner is a candidate) and of the cavity mesh.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "prepline/detection/CORVAPLDetectionInlay3.h"
#include "support/CavityShapes.h"

namespace {

constexpr float Pi = 3.14159265f;

CORVAPt Point(float x, float y, float z = 0.0f)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    return p;
}

// Signed area of the contour in the x-y plane (negative: clockwise).
float SignedArea(const CObjPtCloud& contour)
{
    // Shoelace sum: the modulo in the loop closes the contour by joining the last point to the
    // first, so callers must not repeat the first point at the end. The unit square walked
    // counter-clockwise gives +1, the reverse order -1. An empty contour never enters the loop and
    // gives 0.
    const std::vector<CORVAPt>& p = contour.m_vPoints;
    double area = 0.0;
    for (size_t i = 0; i < p.size(); ++i) {
        const CORVAPt& a = p[i];
        const CORVAPt& b = p[(i + 1) % p.size()];
        area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return static_cast<float>(0.5 * area);
}

// The wall of a square prism (half size `half`, centred at (cx, 0)) from
// z = 0 to 2, points `step` apart, normals outwards.
void AddSquareWall(CObjPtCloud& cloud, float half, float cx, float step)
{
    // Rounded rather than truncated: 2 * 1.5 / 0.05 may come out just below 60 in float, and a
    // cast would then drop a point from every side. With half 1.5 and step 0.05 this gives 60
    // points per side and, as the row loop includes both ends, 41 rows.
    const int perSide = static_cast<int>(std::lround(2.0f * half / step));
    const int rows = static_cast<int>(std::lround(2.0f / step));
    for (int r = 0; r <= rows; ++r) {
        // The 0.003 offset keeps the rows off the round heights the tests cut at: near 1.0 the
        // rows lie at 0.953 and 1.003.
        const float z = static_cast<float>(r) * step + 0.003f;
        for (int side = 0; side < 4; ++side) {
            for (int i = 0; i < perSide; ++i) {
                // Rows shifted against each other, as a scan's rows are.
                const float s = -half + (static_cast<float>(i) + 0.31f * static_cast<float>(r % 3)) * step;
                CORVAPt p;
                // The sides follow each other counter-clockwise seen from above. Each side leaves
                // out its far end, which belongs to the next side, so the corner points are not
                // doubled.
                switch (side) {
                case 0:
                    p = Point(s, -half, z), p.ny = -1.0f;
                    break;
                case 1:
                    p = Point(half, s, z), p.nx = 1.0f;
                    break;
                case 2:
                    p = Point(-s, half, z), p.ny = 1.0f;
                    break;
                default:
                    p = Point(-half, -s, z), p.nx = -1.0f;
                    break;
                }
                // The shift comes after the side is chosen, so the branches can work on a square
                // around the origin; the normals are not affected by it.
                p.x += cx;
                cloud.AddPoint(p);
            }
        }
    }
    cloud.ComputeBoundingBox();
}

// An empty height list still yields a cloud, just one without points. That differs from a default
// slice, whose candidate pointer is null, and the range test needs both forms.
CORVAPLInlaySlice CandidateSlice(const std::vector<float>& heights)
{
    CORVAPLInlaySlice slice;
    slice.Candidates = std::make_unique<CObjPtCloud>();
    for (float z : heights)
        slice.Candidates->AddPoint(Point(1.0f, 2.0f, z));
    return slice;
}

TEST(InlayLevels, CandidateHeightRangeOverAllCurveSlices)
{
    CORVAPLDetectionInlay3 detector;
    std::vector<CORVAPLInlaySlice> slices;
    slices.push_back(CandidateSlice({1.2f, 1.0f}));
    slices.emplace_back();   // no candidate cloud
    slices.push_back(CandidateSlice({}));
    slices.push_back(CandidateSlice({1.45f}));
    // -7 lies below every candidate height, so a minimum search that started from the caller's
    // value instead of the first candidate would be caught here.
    float lo = -7.0f, hi = -7.0f;
    ASSERT_EQ(detector.GetCandidateHeightRange(slices, lo, hi), 0);
    EXPECT_FLOAT_EQ(lo, 1.0f);
    EXPECT_FLOAT_EQ(hi, 1.45f);

    // Three slices without a cloud and one with an empty cloud: neither form counts as a
    // candidate. The call then has to fail and leave both outputs at the -7 set before it.
    std::vector<CORVAPLInlaySlice> none(3);
    none.push_back(CandidateSlice({}));
    lo = hi = -7.0f;
    EXPECT_EQ(detector.GetCandidateHeightRange(none, lo, hi), -1);
    EXPECT_EQ(lo, -7.0f);
    EXPECT_EQ(hi, -7.0f);
}

TEST(InlayLevels, LevelsEveryPointTwoFromTheLowestCandidate)
{
    CObjPtCloud wall;
    AddSquareWall(wall, 1.5f, 0.0f, 0.05f);
    // Derived from the cloud's own spacing, so the value handed to the cuts follows the density if
    // the wall's step is changed.
    const float w = 2.0f * wall.GetAveragePointDistance();
    struct Case {
        float lo, hi;
        std::vector<float> levels;
    };
    // Levels go up from lo in steps of 0.2 as long as they do not pass hi. From 1.0 to 1.45 the
    // next one, 1.6, is too high; a range of zero height still gives its one level; from 0.5 to
    // 0.69 the level 0.7 just misses.
    const std::vector<Case> cases = {
        {1.0f, 1.45f, {1.0f, 1.2f, 1.4f}},
        {1.3f, 1.3f, {1.3f}},
        {0.5f, 0.69f, {0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lo);
        CORVAPLDetectionInlay3 detector;
        std::vector<CORVAPLDetectionInlay3::LevelSection> sections;
        ASSERT_EQ(detector.CutCloudLevels(wall, sections, w, c.lo, c.hi), 0);
        ASSERT_EQ(sections.size(), c.levels.size());
        for (size_t i = 0; i < sections.size(); ++i) {
            // Level counts the 0.2 steps from the lowest candidate. It equals the position in the
            // vector here because the wall has points at every level asked for.
            EXPECT_EQ(sections[i].Level, static_cast<int>(i));
            ASSERT_GT(sections[i].Cloud->GetNumPoints(), 2);
            for (const CORVAPt& p : sections[i].Cloud->m_vPoints)
                EXPECT_NEAR(p.z, c.levels[i], 0.05f);
        }
    }
    // Levels above the wall cut nothing.
    CORVAPLDetectionInlay3 detector;
    std::vector<CORVAPLDetectionInlay3::LevelSection> sections;
    // The wall's top row is at 2.003, so the levels 5.0, 5.2 and 5.4 find no points. The combined
    // call further down must pass the same failure on.
    EXPECT_EQ(detector.CutCloudLevels(wall, sections, w, 5.0f, 5.5f), -1);
    EXPECT_TRUE(sections.empty());
    std::vector<CORVAPLInlaySlice> levels;
    EXPECT_EQ(detector.AddLevelSlicesCloud(wall, levels, w, 5.0f, 5.5f), -1);
}

// A contour of k points 0.1 apart along x with the given values.
CORVAPLInlaySlice Contour(const std::vector<float>& values)
{
    // The points lie on a straight line, so the values are not the real angles of this contour;
    // they are set directly to steer the run search. x is a tenth of the index, which lets the
    // test tell from a candidate's position which point was chosen.
    CORVAPLInlaySlice part;
    part.Polyline = std::make_unique<CObjPtCloud>();
    for (size_t i = 0; i < values.size(); ++i)
        part.Polyline->AddPoint(Point(0.1f * static_cast<float>(i), 0.0f));
    part.PointValues = values;
    return part;
}

TEST(InlayLevels, ContourRunsAndTheirCandidates)
{
    struct Case {
        const char* name;
        std::vector<float> values;
        std::vector<int> candidates;   // contour indices
        std::vector<int> labels;
    };
    // The values are angles in degrees, -1 for a flat point. 150 still opens a run while 170 does
    // not, yet 170 keeps alive a run that has wrapped over the start; 178 ends it. In the third
    // case the run 100, 90, 95 continues with 50, 40 and stops at 178, so its minimum is index 1.
    // In the fourth the wrap meets nothing but 170 and never ends, so neither a candidate nor
    // labels remain. In the last, 10 is too sharp to belong to a run and closes the one at 150.
    const std::vector<Case> cases = {
        {"all in the band: one run, one candidate",
         {100, 90, 80, 85, 120, 150, 140, 130},
         {2},
         {1, 1, 1, 1, 1, 1, 1, 1}},
        {"leading points in the band open no run",
         {50, 60, 170, 170, 170, 170, 170, 170},
         {},
         {0, 0, 0, 0, 0, 0, 0, 0}},
        {"a run at the end goes on over the start in the wider band",
         {50, 40, 178, 178, 178, 100, 90, 95},
         {1},
         {1, 1, 0, 0, 0, 1, 1, 1}},
        {"a run at the end whose wrap stays in the wider band gives nothing",
         {50, 40, 170, 170, 170, 100, 90, 95},
         {},
         {0, 0, 0, 0, 0, 0, 0, 0}},
        {"a run at the end with the first point outside ends at the last point",
         {178, 178, 178, 178, 178, 178, 100, 90},
         {7},
         {0, 0, 0, 0, 0, 0, 1, 1}},
        {"flat points and ties: the first of equal minima",
         {-1, -1, 80, 80, 120, -1, 150, 10},
         {2, 6},
         {0, 0, 1, 1, 1, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CORVAPLDetectionInlay3 detector;
        CORVAPLInlaySlice part = Contour(c.values);
        ASSERT_EQ(detector.FindContourCandidates(part), 0);
        ASSERT_TRUE(part.Candidates);
        ASSERT_EQ(part.Candidates->GetNumPoints(), static_cast<int>(c.candidates.size()));
        // CandidateKinds runs parallel to the candidate points, one entry for each.
        EXPECT_EQ(part.CandidateKinds, std::vector<int32_t>(c.candidates.size(), 7));
        for (size_t i = 0; i < c.candidates.size(); ++i)
            EXPECT_FLOAT_EQ(part.Candidates->m_vPoints[i].x, 0.1f * static_cast<float>(c.candidates[i]));
        EXPECT_EQ(part.PointLabels, std::vector<int32_t>(c.labels.begin(), c.labels.end()));
    }
    // Two points make no candidate cloud.
    CORVAPLDetectionInlay3 detector;
    // Too short a contour is not an error: the call returns 0 but leaves the candidate pointer
    // null. A longer contour without corners gets an empty cloud instead, so code that reads the
    // result has to allow for both.
    CORVAPLInlaySlice two = Contour({50, 60});
    EXPECT_EQ(detector.FindContourCandidates(two), 0);
    EXPECT_FALSE(two.Candidates);
}

TEST(InlayLevels, ContoursEndClockwise)
{
    const std::vector<CORVAPt> ccw = {Point(0, 0), Point(1, 0), Point(1, 1), Point(0, 1)};
    for (bool reversed : {false, true}) {
        CObjPtCloud contour;
        for (size_t i = 0; i < ccw.size(); ++i)
            contour.AddPoint(reversed ? ccw[ccw.size() - 1 - i] : ccw[i]);
        // Packs the first point's x and the second point's y into one number to notice a reversal.
        // The clockwise input starts (0, 1), (1, 1) and gives 10; turned round to (0, 0), (1, 0)
        // it would give 0.
        const float first = contour.m_vPoints[0].x + 10.0f * contour.m_vPoints[1].y;
        CORVAPLDetectionInlay3 detector;
        detector.OrientContourClockwise(contour);
        EXPECT_LT(SignedArea(contour), 0.0f);
        // A clockwise contour stays as it was.
        if (reversed) {
            EXPECT_FLOAT_EQ(contour.m_vPoints[0].x + 10.0f * contour.m_vPoints[1].y, first);
        }
    }
}

TEST(InlayLevels, ArcWalksAroundAClosedContour)
{
    // A regular 12-gon with sides of 0.1.
    CObjPtCloud contour;
    // A side spans 30 degrees, so its length is 2 * radius * sin(15 degrees). Solving for a side
    // of 0.1 gives a radius of about 0.193 and a perimeter of 1.2.
    const float radius = 0.05f / std::sin(Pi / 12.0f);
    for (int i = 0; i < 12; ++i)
        contour.AddPoint(Point(radius * std::cos(Pi * i / 6.0f), radius * std::sin(Pi * i / 6.0f)));
    struct Case {
        int j;
        float arc;
        int forward, backward;
    };
    // From index 0 with arc 0.25, the points at 0.1 and 0.2 are inside and the one at 0.3 is not,
    // hence 2 forward and 10 backward. The arcs avoid multiples of 0.1, where rounding would
    // decide. The start index itself is never the answer. An arc of 5.0 exceeds the perimeter of
    // 1.2, and then both directions give the index before the start, although a backward walk from
    // 0 would reach 1 last.
    const std::vector<Case> cases = {
        {0, 0.25f, 2, 10},                      // the point before the first one beyond the arc
        {0, 0.05f, 1, 11},                      // the first point beyond is the neighbour itself
        {5, 0.25f, 7, 3},  {0, 5.0f, 11, 11},   // the whole contour within the arc: the predecessor
        {3, 5.0f, 2, 2},
    };
    CORVAPLDetectionInlay3 detector;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.j << " " << c.arc);
        EXPECT_EQ(detector.LastIndexWithinArcForwardClosed(contour, c.j, c.arc), c.forward);
        EXPECT_EQ(detector.LastIndexWithinArcBackwardClosed(contour, c.j, c.arc), c.backward);
    }
}

TEST(InlayLevels, ContourAngleAtACorner)
{
    // Square of side 1 sampled every 0.1, clockwise or not; angle at (0, 0).
    for (bool clockwise : {true, false}) {
        // Built counter-clockwise from (0, 0), each side leaving its end to the next, so 40 points
        // without a duplicate.
        std::vector<CORVAPt> points;
        for (int i = 0; i < 10; ++i)
            points.push_back(Point(0.1f * i, 0.0f));
        for (int i = 0; i < 10; ++i)
            points.push_back(Point(1.0f, 0.1f * i));
        for (int i = 0; i < 10; ++i)
            points.push_back(Point(1.0f - 0.1f * i, 1.0f));
        for (int i = 0; i < 10; ++i)
            points.push_back(Point(0.0f, 1.0f - 0.1f * i));
        CObjPtCloud contour;
        // Both directions must have the corner at index 0, since that is the index tested.
        // Reversing the list alone would put it last, so it is added in front first.
        if (clockwise)
            contour.AddPoint(points[0]);
        for (size_t i = 0; i < points.size(); ++i)
            contour.AddPoint(clockwise ? points[points.size() - 1 - i] : points[i]);
        // The reversed loop ends with (0, 0) again. Left in, this copy would be a neighbour at
        // distance zero across the contour's closing edge.
        if (clockwise)
            contour.m_vPoints.pop_back();
        CORVAPLDetectionInlay3 detector;
        // The call also writes the normal into the contour point, so the contour is changed by
        // asking for the angle.
        const float angle = detector.ContourAngleAt(contour, 0);
        // The angle is measured on one fixed side of the walking direction. The same corner
        // therefore reads 90 on a clockwise contour and 270 on the reverse, which is why contours
        // have to be turned clockwise before their angles can be compared with a band.
        EXPECT_NEAR(angle, clockwise ? 90.0f : 270.0f, 0.01f);
        // The point's normal halves the corner, inside the square.
        EXPECT_NEAR(contour.m_vPoints[0].nx, std::sqrt(0.5f), 1e-4f);
        EXPECT_NEAR(contour.m_vPoints[0].ny, std::sqrt(0.5f), 1e-4f);
        EXPECT_EQ(contour.m_vPoints[0].nz, 0.0f);
    }
    float direction[3];
    // The heights differ by 7 on purpose: the length must come from x and y alone, sqrt(3 * 3 + 4
    // * 4) = 5, and the direction is (3, 4) divided by it. For coincident points just the length 0
    // is checked, not the direction.
    const float a[3] = {1, 1, 5}, b[3] = {4, 5, -2};
    CORVAPLDetectionInlay3 detector;
    EXPECT_FLOAT_EQ(detector.PlanarDirection(a, b, direction), 5.0f);
    EXPECT_FLOAT_EQ(direction[0], 0.6f);
    EXPECT_FLOAT_EQ(direction[1], 0.8f);
    EXPECT_FLOAT_EQ(detector.PlanarDirection(a, a, direction), 0.0f);
}

// The level number is stored as x, value and label, so that after joining it can be seen which
// part a point came from. A negative candidate count leaves the candidate pointer null, while 0
// makes an empty cloud.
CORVAPLInlaySlice Part(int level, int points, int candidates)
{
    CORVAPLInlaySlice part;
    part.Section = std::make_unique<CObjPtCloud>();
    part.Polyline = std::make_unique<CObjPtCloud>();
    for (int i = 0; i < points; ++i) {
        part.Section->AddPoint(Point(static_cast<float>(level), static_cast<float>(i)));
        part.Polyline->AddPoint(Point(static_cast<float>(level), static_cast<float>(i)));
        part.PointValues.push_back(static_cast<float>(level));
        part.PointLabels.push_back(level);
    }
    if (candidates >= 0) {
        part.Candidates = std::make_unique<CObjPtCloud>();
        for (int i = 0; i < candidates; ++i) {
            part.Candidates->AddPoint(Point(static_cast<float>(level), 0.0f));
            part.CandidateKinds.push_back(7);
        }
    }
    return part;
}

TEST(InlayLevels, PartsOfOneLevelJoinIntoOneLevelSlice)
{
    std::vector<CORVAPLInlaySlice> parts;
    parts.push_back(Part(0, 5, 1));
    parts.push_back(Part(0, 6, -1));
    parts.push_back(Part(1, 7, 2));
    parts.push_back(Part(3, 8, 0));
    CORVAPLDetectionInlay3 detector;
    // Filled with nine stale slices to show that the merge replaces its output instead of
    // appending to it.
    std::vector<CORVAPLInlaySlice> levels(9);
    // The second argument gives the level of each part. No part has level 2, and no empty slice is
    // made for it, so level 3 ends up at index 2: a position in the result is not a level number.
    detector.MergeLevelParts(parts, {0, 0, 1, 3}, levels);
    ASSERT_EQ(levels.size(), 3u);
    // Level 0 joins 5 + 6 points. Its second part has no candidate cloud, which must be skipped,
    // leaving the one candidate of the first.
    const int points[3] = {11, 7, 8}, candidates[3] = {1, 2, 0};
    for (size_t g = 0; g < 3; ++g) {
        const CORVAPLInlaySlice& level = levels[g];
        EXPECT_EQ(level.Section->GetNumPoints(), points[g]);
        EXPECT_EQ(level.Polyline->GetNumPoints(), points[g]);
        EXPECT_EQ(level.PointValues.size(), static_cast<size_t>(points[g]));
        EXPECT_EQ(level.PointLabels.size(), static_cast<size_t>(points[g]));
        EXPECT_EQ(level.Candidates->GetNumPoints(), candidates[g]);
        EXPECT_EQ(level.CandidateKinds.size(), static_cast<size_t>(candidates[g]));
        EXPECT_EQ(level.State, 0);
        for (float r : level.Rotation)
            EXPECT_EQ(r, 0.0f);
    }
    EXPECT_FLOAT_EQ(levels[2].Polyline->m_vPoints[0].x, 3.0f);

    std::vector<CORVAPLInlaySlice> none;
    // Without parts the result is one empty slice whose clouds exist, not an empty vector. The
    // three slices of the earlier call must be gone as well.
    detector.MergeLevelParts(none, {}, levels);
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(levels[0].Polyline->GetNumPoints(), 0);
    EXPECT_EQ(levels[0].Candidates->GetNumPoints(), 0);
}

// The section of a square (half size `half`, centre (cx, 0)) at height z,
// points `step` apart, visited in a scrambled order.
void AddSquareSection(CObjPtCloud& section, float half, float cx, float z, float step)
{
    // The scrambling below visits every point once only if the total, 4 * perSide, is not a
    // multiple of 37. The sizes used here give 240 and 160; a multiple of 37 would repeat some
    // points and lose others.
    const int perSide = static_cast<int>(std::lround(2.0f * half / step));
    std::vector<CORVAPt> points;
    for (int side = 0; side < 4; ++side)
        for (int i = 0; i < perSide; ++i) {
            // Unlike the wall's rows, these points are not shifted: i = 0 falls exactly on a
            // corner of the square, so the corners are sharp in the section.
            const float s = -half + static_cast<float>(i) * step;
            const CORVAPt corners[4] = {Point(s, -half, z), Point(half, s, z), Point(-s, half, z), Point(-half, -s, z)};
            CORVAPt p = corners[side];
            p.x += cx;
            points.push_back(p);
        }
    for (size_t i = 0; i < points.size(); ++i)
        section.AddPoint(points[(i * 37) % points.size()]);
    section.ComputeBoundingBox();
}

TEST(InlayLevels, SquareWallGivesItsCornersOnEveryLevel)
{
    // Two square walls: every level holds two clockwise contours with their
    // four corners each.
    CObjPtCloud walls;
    // The left square covers x from -3.5 to -0.5 and the right one 1.5 to 3.5. The checks below
    // rely on this and tell the squares apart by the sign of x, so neither may be moved across 0.
    AddSquareWall(walls, 1.5f, -2.0f, 0.05f);
    AddSquareWall(walls, 1.0f, 2.5f, 0.05f);
    ASSERT_GT(walls.GetAveragePointDistance(), 0.0f);
    std::vector<CORVAPLDetectionInlay3::LevelSection> sections;
    // The sections are built by hand instead of being cut from the walls, so that their points sit
    // exactly at heights 1.0, 1.2 and 1.4 and the corner positions are known.
    for (int i = 0; i < 3; ++i) {
        auto section = std::make_unique<CObjPtCloud>();
        AddSquareSection(*section, 1.5f, -2.0f, 1.0f + 0.2f * static_cast<float>(i), 0.05f);
        AddSquareSection(*section, 1.0f, 2.5f, 1.0f + 0.2f * static_cast<float>(i), 0.05f);
        sections.push_back({std::move(section), i});
    }
    ASSERT_NE(walls.GetCloudGrid(3.0f * walls.GetAveragePointDistance()), nullptr);
    CORVAPLDetectionInlay3 detector;
    std::vector<CORVAPLInlaySlice> levels;
    ASSERT_EQ(detector.AnalyzeCloudLevels(walls, sections, levels), 0);
    ASSERT_EQ(levels.size(), 3u);
    std::vector<CORVAPt> corners;
    for (float s : {-1.0f, 1.0f})
        for (float t : {-1.0f, 1.0f}) {
            corners.push_back(Point(-2.0f + 1.5f * s, 1.5f * t));
            corners.push_back(Point(2.5f + 1.0f * s, 1.0f * t));
        }
    for (size_t g = 0; g < levels.size(); ++g) {
        SCOPED_TRACE(g);
        const CORVAPLInlaySlice& level = levels[g];
        ASSERT_TRUE(level.Candidates);
        EXPECT_EQ(level.CandidateKinds, std::vector<int32_t>(level.Candidates->GetNumPoints(), 7));
        // Every corner is a candidate, except one that a contour starts in:
        // the points before the contour's first bend open no run.
        std::vector<CORVAPt> starts = {level.Polyline->m_vPoints.front()};
        for (size_t i = 1; i < level.Polyline->m_vPoints.size(); ++i)
            if ((level.Polyline->m_vPoints[i].x < 0.0f) != (level.Polyline->m_vPoints[i - 1].x < 0.0f))
                starts.push_back(level.Polyline->m_vPoints[i]);
        ASSERT_EQ(starts.size(), 2u);
        int found = 0;
        for (const CORVAPt& c : corners) {
            // Distance to the nearest candidate in the x-y plane; it stays huge when there is
            // none, so the corner counts as missed. A missed corner is accepted only within 0.35,
            // seven point steps, of a contour start.
            float best = 1e9f;
            for (const CORVAPt& p : level.Candidates->m_vPoints)
                best = std::min(best, std::hypot(p.x - c.x, p.y - c.y));
            bool startsHere = false;
            for (const CORVAPt& s : starts)
                startsHere = startsHere || std::hypot(s.x - c.x, s.y - c.y) < 0.35f;
            if (best < 0.1f)
                ++found;
            else
                EXPECT_TRUE(startsHere) << c.x << " " << c.y;
        }
        // The corners are at least 2 apart, so one candidate cannot serve two of them. Equal
        // counts thus mean exactly one candidate per found corner and none elsewhere.
        EXPECT_EQ(found, level.Candidates->GetNumPoints());
        // Eight corners less at most one lost at the start of each of the two contours.
        EXPECT_GE(found, 6);
        for (const CORVAPt& p : level.Candidates->m_vPoints)
            EXPECT_NEAR(p.z, 1.0f + 0.2f * static_cast<float>(g), 0.05f);
        ASSERT_EQ(level.PointValues.size(), static_cast<size_t>(level.Polyline->GetNumPoints()));
        // Both contours turn clockwise.
        for (bool leftSquare : {true, false}) {
            // The squares are measured separately because a wrong turn could hide in the sum:
            // areas of -9 and +4 would still add up to about -5.
            CObjPtCloud square;
            for (const CORVAPt& p : level.Polyline->m_vPoints)
                if ((p.x < 0.0f) == leftSquare)
                    square.AddPoint(p);
            EXPECT_LT(SignedArea(square), 0.0f);
        }
    }
}

TEST(InlayLevels, CavityMeshLevelsAreClockwiseContours)
{
    orvena::test::CavityShape shape;
    CObjTriMesh mesh = orvena::test::MakeCavityMesh(shape, 0.1f);
    mesh.ComputeBoundingBox();
    CORVAPLDetectionInlay3 detector;
    // The cloud is set on the detector rather than passed in. It is made from the same shape and
    // with the same 0.1 as the mesh, so the two describe one surface.
    detector.WorkCloud = orvena::test::MakeCavityCloud(shape, 0.1f);
    detector.WorkCloud.ComputeBoundingBox();
    std::vector<CORVAPLDetectionInlay3::LevelSection> sections;
    // From -1.0 to -0.3 the levels are -1.0, -0.8, -0.6 and -0.4, numbered 0 to 3; -0.2 would be
    // above the range.
    ASSERT_EQ(detector.CutMeshLevels(mesh, sections, -1.0f, -0.3f), 0);
    ASSERT_FALSE(sections.empty());
    // The number of sections is left open and just their level numbers are checked; the count of
    // four levels is required after the analysis.
    for (const auto& section : sections) {
        EXPECT_GE(section.Level, 0);
        EXPECT_LE(section.Level, 3);
    }
    std::vector<CORVAPLInlaySlice> levels;
    ASSERT_EQ(detector.AnalyzeMeshLevels(mesh, sections, levels), 0);
    ASSERT_EQ(levels.size(), 4u);
    for (size_t g = 0; g < levels.size(); ++g) {
        SCOPED_TRACE(g);
        const CORVAPLInlaySlice& level = levels[g];
        ASSERT_GT(level.Polyline->GetNumPoints(), 4);
        EXPECT_LT(SignedArea(*level.Polyline), 0.0f);
        // One value per contour point. The bound of 150 on them further down also rejects the -1
        // of a flat point, so it checks both that an angle exists and that it is blunt.
        ASSERT_EQ(level.PointValues.size(), static_cast<size_t>(level.Polyline->GetNumPoints()));
        // The walls are steep: every contour point has an angle, the rounded
        // outline no corner sharp enough for a candidate.
        for (float v : level.PointValues)
            EXPECT_GT(v, 150.0f);
        // The tolerance is far tighter than the 0.05 used for clouds, since a mesh is cut at the
        // level's height itself and not gathered from points near it.
        for (const CORVAPt& p : level.Polyline->m_vPoints)
            EXPECT_NEAR(p.z, -1.0f + 0.2f * static_cast<float>(g), 1e-3f);
    }
}

}   // namespace
