// The voxel milling operator: radius slots, path densification, the swept
// ball volume and the milled stock, thread-count independence, oriented
// tools and the failure paths.
#include "cam/CORVACAMMilling.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/LogCapture.h"
#include "support/MeshFingerprint.h"
#include "support/MeshShapes.h"

namespace {

using orvena::test::CheckMesh;
using orvena::test::SignedVolume;

constexpr double Pi = 3.14159265358979323846;

// Gives every point the same tag and normal. What the tag means depends on where the path goes: a
// radius in micrometres before DiscretizeRadii, an index into the tool grids after it.
CObjPtCloud PathOf(const std::vector<std::array<float, 3>>& points, int32_t tag, const float* normal = nullptr)
{
    CObjPtCloud path;
    for (const auto& p : points)
        path.m_vPoints.push_back(CORVAPt::At(p.data(), tag, normal));
    path.ComputeBoundingBox();
    return path;
}

// Points every `step` from a to b, both included.
CObjPtCloud Line(const std::array<float, 3>& a, const std::array<float, 3>& b, float step, int32_t tag)
{
    const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Rounding up keeps the real spacing at or below step; 11 mm at 0.05 gives 220 intervals and
    // 221 points. The two ends must differ, since n = 0 would divide zero by zero below.
    const int n = static_cast<int>(std::ceil(length / step));
    std::vector<std::array<float, 3>> points;
    for (int i = 0; i <= n; ++i) {
        const double u = static_cast<double>(i) / n;
        points.push_back({static_cast<float>(a[0] + u * d[0]), static_cast<float>(a[1] + u * d[1]),
                          static_cast<float>(a[2] + u * d[2])});
    }
    return PathOf(points, tag);
}

// Compares fingerprints instead of volumes or counts, so two runs that merely come out with the
// same size do not pass as equal on that ground.
bool SameGeometry(const CObjTriMesh& a, const CObjTriMesh& b)
{
    return orvena::test::MeshFingerprint::Of(a) == orvena::test::MeshFingerprint::Of(b);
}

TEST(CAMMillingRadii, SlotsOfAtLeastOneHundredthShareRadii)
{
    // Tags go in as micrometres and come out as slot numbers, with one radius in millimetres per
    // used slot. With 1000 to 1500 the slots are 0.01 wide: 1004 rounds down to 1.0 and 1006 up to
    // 1.01. With 0 to 9900 they are 0.1 wide, so 40 falls into the slot of 0. Slots are numbered
    // by first appearance, not by size, which is why 1500 before 500 gives 1500 the number 0.
    struct Case {
        const char* name;
        std::vector<int32_t> micrometres;
        std::vector<float> radii;
        std::vector<int32_t> tags;
    };
    const Case cases[] = {
        {"one radius gives one slot", {1000, 1000, 1000}, {1.0f}, {0, 0, 0}},
        {"closer than 0.01 share a slot", {1000, 1004, 1006, 1010, 1500}, {1.0f, 1.01f, 1.5f}, {0, 0, 1, 1, 2}},
        {"range below half a slot is one slot", {2000, 2004, 2001}, {2.0f}, {0, 0, 0}},
        {"a wide range takes 100 slots", {0, 9900, 5000, 40}, {0.0f, 9.9f, 5.0f}, {0, 1, 2, 0}},
        {"first point of a slot numbers it", {1500, 500, 1500, 500}, {1.5f, 0.5f}, {0, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CORVACAMMilling milling;
        for (const int32_t r : c.micrometres)
            milling.m_Path.m_vPoints.push_back(CORVAPt::At(std::array<float, 3>{0, 0, 0}.data(), r));
        // Works in place on m_Path: afterwards a tag no longer holds a radius but selects an entry
        // of m_vRadii.
        milling.DiscretizeRadii();
        ASSERT_EQ(milling.m_vRadii.size(), c.radii.size());
        for (size_t i = 0; i < c.radii.size(); ++i)
            EXPECT_NEAR(milling.m_vRadii[i], c.radii[i], 1e-4f) << i;
        std::vector<int32_t> tags;
        for (const CORVAPt& p : milling.m_Path.m_vPoints)
            tags.push_back(p.tag);
        EXPECT_EQ(tags, c.tags);
    }
}

TEST(CAMMillingRadii, NegativeRadiusChangesNothing)
{
    CORVACAMMilling milling;
    milling.m_vRadii = {7.0f};
    // The valid radius comes first, so its unchanged tag shows that no point is rewritten before
    // all of them have been checked.
    for (const int32_t r : {1000, -5})
        milling.m_Path.m_vPoints.push_back(CORVAPt::At(std::array<float, 3>{0, 0, 0}.data(), r));
    milling.DiscretizeRadii();
    EXPECT_EQ(milling.m_vRadii, std::vector<float>{7.0f});
    EXPECT_EQ(milling.m_Path.m_vPoints[0].tag, 1000);
    EXPECT_EQ(milling.m_Path.m_vPoints[1].tag, -5);
}

TEST(CAMMillingDensify, SegmentChoiceTakesTheFootInsideThenTheNearerThenTheEarlier)
{
    // g is the position of the foot point along a segment, inside it from 0 to 1, and d is how far
    // away the segment is. The result is 0 for the segment before and 1 for the one after. A foot
    // inside beats a smaller distance: with g 0.95 at 0.05 against g -0.1 at 0.01 the answer is 0.
    // Distance decides only when both feet are inside or both outside, and a tie goes to the
    // earlier segment.
    struct Case {
        const char* name;
        bool hasBefore;
        float gBefore, dBefore;
        bool hasAfter;
        float gAfter, dAfter;
        int expected;
    };
    const Case cases[] = {
        {"only before", true, 0.5f, 0.0f, false, 0.0f, 0.0f, 0},
        {"only after", false, 0.0f, 0.0f, true, 0.5f, 1.0f, 1},
        {"corner: both ends at distance 0, tie to the earlier", true, 1.0f, 0.0f, true, 0.0f, 0.0f, 0},
        {"both inside, after nearer", true, 0.9f, 0.04f, true, 0.2f, 0.01f, 1},
        {"both inside, before nearer", true, 0.9f, 0.01f, true, 0.2f, 0.04f, 0},
        {"both inside at equal distance", true, 0.7f, 0.02f, true, 0.3f, 0.02f, 0},
        {"after outside though nearer", true, 0.95f, 0.05f, true, -0.1f, 0.01f, 0},
        {"before outside though nearer", true, 1.2f, 0.01f, true, 0.4f, 0.05f, 1},
        {"neither inside, the nearer", true, 1.3f, 0.09f, true, -0.2f, 0.04f, 1},
        {"neither inside, tie to the earlier", true, 1.3f, 0.04f, true, -0.2f, 0.04f, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CORVACAMMilling::ChooseSegment(c.hasBefore, c.gBefore, c.dBefore, c.hasAfter, c.gAfter, c.dAfter),
                  c.expected)
            << c.name;
}

TEST(CAMMillingDensify, PointsEveryHundredthWithTagsAndNormalsOfTheirOwnSegment)
{
    // A -> B along x, B -> C along y; radii 1.0, 2.0 and 3.0 mm; normals x, x, y.
    CObjPtCloud path;
    const float nx[3] = {1, 0, 0}, ny[3] = {0, 1, 0};
    path.m_vPoints.push_back(CORVAPt::At(std::array<float, 3>{0, 0, 0}.data(), 1000, nx));
    path.m_vPoints.push_back(CORVAPt::At(std::array<float, 3>{1, 0, 0}.data(), 2000, nx));
    path.m_vPoints.push_back(CORVAPt::At(std::array<float, 3>{1, 1, 0}.data(), 3000, ny));
    CORVACAMMilling milling;
    ASSERT_EQ(milling.DensifyPath(path), 0);
    const auto& points = milling.m_Path.m_vPoints;
    // Two segments of 1 mm at 0.01 mm make 200 steps and 201 points; the tolerance of 2 leaves
    // room for rounding at the ends and the corner.
    ASSERT_NEAR(static_cast<double>(points.size()), 201.0, 2.0);
    for (const CORVAPt& p : points) {
        const bool onFirst = p.y < 1e-4f;
        // Expected tag from the point's own segment, whichever input point is nearer.
        const double expected = onFirst ? 1000.0 + 1000.0 * p.x : 2000.0 + 1000.0 * p.y;
        // Tags are interpolated along the segment: 1250 at x = 0.25 on the first, 2250 at y = 0.25
        // on the second. The tolerance covers about one micrometre, since tags are whole numbers.
        ASSERT_NEAR(p.tag, expected, 1.01) << p.x << ", " << p.y;
        if (onFirst) {
            ASSERT_NEAR(p.nx, 1.0f, 1e-5f);
        } else {
            // (1 - g) x + g y, normalised.
            const float g = p.y, len = std::sqrt((1 - g) * (1 - g) + g * g);
            ASSERT_NEAR(p.nx, (1 - g) / len, 1e-4f);
            ASSERT_NEAR(p.ny, g / len, 1e-4f);
        }
    }
    // An empty path is an error here, whereas SimulateBallTool reports success for one, as
    // EmptyPathSucceedsWithoutResult shows.
    EXPECT_EQ(milling.DensifyPath(CObjPtCloud()), -1);
}

// A noise-free cube of side 8 faced with 16 x 16 squares per side, and a
// ball of radius 1 whose centre runs along its top face through it.
struct GrooveFixture {
    CObjTriMesh stock = orvena::test::MakeNoisyCube(16, 8.0f, 0.0f);
    // The tag of 1000 is a radius of 1 mm, and the 1.5 mm of overrun at both ends takes the whole
    // ball out of the cube.
    CObjPtCloud path = Line({-1.5f, 4.05f, 8.0f}, {9.5f, 4.05f, 8.0f}, 0.05f, 1000);
};

TEST(CAMMillingBall, GrooveIsClosedWithTheAnalyticVolumeForAnyThreadCount)
{
    GrooveFixture f;
    CObjTriMesh results[2], volumes[2];
    const int threads[2] = {1, 16};
    for (int run = 0; run < 2; ++run) {
        CORVACAMMilling milling;
        // A fresh operator per run keeps the second run from reusing grids of the first, so the
        // thread count is the only difference between them.
        milling.m_nThreads = threads[run];
        ASSERT_EQ(milling.SimulateBallTool(f.stock, f.path, results[run], volumes[run]), 0);
        ASSERT_EQ(milling.m_vRadii, std::vector<float>{1.0f});
    }
    // Work split over threads must be put together in a fixed order; if points or triangles were
    // stored as threads finish, these comparisons could fail from run to run.
    EXPECT_TRUE(SameGeometry(volumes[0], volumes[1]));
    EXPECT_TRUE(SameGeometry(results[0], results[1]));

    const auto toolCheck = CheckMesh(volumes[0]);
    EXPECT_TRUE(toolCheck.closed && toolCheck.edgeManifold && toolCheck.oriented) << toolCheck.Describe();
    // The capsule swept by the ball: a cylinder of length 11 with two caps.
    const double capsule = Pi * 11.0 + 4.0 / 3.0 * Pi;
    // 34.56 for the cylinder and 4.19 for both caps make 38.75, so 3 % allows about 1.16.
    EXPECT_NEAR(SignedVolume(volumes[0]), capsule, 0.03 * capsule);

    const auto check = CheckMesh(results[0]);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
    // Half a cylinder of radius 1 through the cube's 8 mm.
    const double groove = Pi / 2.0 * 8.0;
    // The centre runs in the top face, so only the lower half of the ball cuts: 12.57, with about
    // 0.38 allowed.
    EXPECT_NEAR(SignedVolume(f.stock) - SignedVolume(results[0]), groove, 0.03 * groove);
}

TEST(CAMMillingBall, EmptyPathSucceedsWithoutResult)
{
    GrooveFixture f;
    CORVACAMMilling milling;
    CObjTriMesh result, volume;
    // A return of 0 therefore does not promise a mesh; a caller has to look at the triangle count
    // as well.
    EXPECT_EQ(milling.SimulateBallTool(f.stock, CObjPtCloud(), result, volume), 0);
    EXPECT_EQ(result.GetNumTriangles(), 0);
    EXPECT_EQ(volume.GetNumTriangles(), 0);
}

TEST(CAMMillingBall, ToolVolumeAwayFromTheStockFailsAllSevenTries)
{
    GrooveFixture f;
    CORVACAMMilling milling;
    CObjTriMesh result, volume;
    const CObjPtCloud away = Line({20, 20, 20}, {22, 20, 20}, 0.05f, 500);
    // The cube ends at 8 and the ball reaches down to 19.5, so the two surfaces never meet. The
    // return value has to be checked first, because volume is filled even though the call fails.
    EXPECT_EQ(milling.SimulateBallTool(f.stock, away, result, volume), -1);
    // The swept volume itself was built before the subtraction failed.
    EXPECT_GT(volume.GetNumTriangles(), 0);
}

TEST(CAMMillingBall, TagNamingNoToolFailsTheSweep)
{
    CORVACAMMilling milling;
    milling.m_vRadii = {0.5f};
    ASSERT_EQ(milling.CalculateBallTools(), 0);
    ASSERT_EQ(milling.m_vToolGrids.size(), 1u);
    CObjTriMesh volume;
    // The points have no normals, so the orientation step gives them tool 0, which is the one ball
    // grid here.
    EXPECT_EQ(milling.ComputeOrientedToolVolume(Line({0, 0, 0}, {1, 0, 0}, 0.05f, 0), volume), 0);
    EXPECT_GT(volume.GetNumTriangles(), 0);
    milling.m_Path = Line({0, 0, 0}, {1, 0, 0}, 0.05f, 3);
    // Tag 3 exceeds the only valid index, 0. ComputeWorkVolume is called directly because the
    // orientation step would replace the tag. The volume mesh still holds the earlier sweep, so
    // the return value alone reports the failure.
    EXPECT_EQ(milling.ComputeWorkVolume(nullptr, nullptr, volume, nullptr), -1);
}

TEST(CAMMillingBall, PathsWithoutAUsableWorkVolumeFail)
{
    const float nan = std::nanf("");
    struct Case {
        const char* name;
        std::array<float, 3> far;
    };
    const Case cases[] = {
        {"a NaN point", {nan, 0.0f, 0.0f}},
        {"a point beyond the node range", {0.0f, 3.0e6f, 0.0f}},
        {"an infinite point", {0.0f, 0.0f, std::numeric_limits<float>::infinity()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CORVACAMMilling milling;
        milling.m_vRadii = {0.5f};
        ASSERT_EQ(milling.CalculateBallTools(), 0);
        // m_Path is filled by hand, without densifying or discretizing, so the tag 0 already names
        // the tool. One unusable point at the end of a good path is enough to make the whole sweep
        // fail.
        milling.m_Path = Line({0, 0, 0}, {1, 0, 0}, 0.05f, 0);
        milling.m_Path.m_vPoints.push_back(CORVAPt::At(c.far.data(), 0));
        CObjTriMesh volume;
        EXPECT_EQ(milling.ComputeWorkVolume(nullptr, nullptr, volume, nullptr), -1);
    }
    // Ball tools need radii: without any there is no tool to sweep.
    CORVACAMMilling milling;
    CObjTriMesh volume;
    // A null tool mesh asks for ball tools, which are built from m_vRadii, and that list is empty
    // in a new operator.
    EXPECT_EQ(milling.ComputeToolVolume(nullptr, Line({0, 0, 0}, {1, 0, 0}, 0.05f, 500), volume), -1);
}

TEST(CAMMillingBall, RadiiChangingAlongThePathCoverTheLargestBall)
{
    // Two radii: 0.5 on the first half, 1.0 on the second.
    CObjPtCloud path = Line({0, 0, 0}, {4, 0, 0}, 0.05f, 500);
    for (CORVAPt& p : path.m_vPoints)
        if (p.x > 2.0f)
            p.tag = 1000;
    CORVACAMMilling milling;
    milling.m_Path = path;
    // The order matters: discretizing turns the tags 500 and 1000 into slots 0 and 1 and fills
    // m_vRadii, from which CalculateBallTools then builds one grid per slot.
    milling.DiscretizeRadii();
    ASSERT_EQ(milling.CalculateBallTools(), 0);
    ASSERT_EQ(milling.m_vToolGrids.size(), 2u);
    CObjTriMesh volume;
    ASSERT_EQ(milling.ComputeWorkVolume(nullptr, nullptr, volume, nullptr), 0);
    float b[6];
    volume.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    // The start is rounded by the small ball, 0 - 0.5, and the end by the large one, 4 + 1. The
    // greatest height is the large radius, so the work volume must be sized for the largest ball
    // and not for the first.
    EXPECT_NEAR(b[0], -0.5f, 0.1f);
    EXPECT_NEAR(b[1], 5.0f, 0.1f);
    EXPECT_NEAR(b[5], 1.0f, 0.1f);
    // Both cylinders, the small ball's end cap, the large ball whole at the
    // switch and at the end, less the small cylinder inside the large
    // ball's back half.
    const double cylinders = Pi * 0.25 * 2.0 + Pi * 1.0 * 2.0;
    const double caps = 2.0 / 3.0 * Pi * 0.125 + 4.0 / 3.0 * Pi;
    // The part of a cylinder of radius 0.5 that lies in half a ball of radius 1 is 2 pi / 3 * (1 -
    // 0.75^1.5) = 0.734. It would otherwise count twice, so the expected volume is 7.854 + 4.451 -
    // 0.734 = 11.57.
    const double overlap = 2.0 * Pi / 3.0 * (1.0 - std::pow(0.75, 1.5));
    const double expected = cylinders + caps - overlap;
    EXPECT_NEAR(SignedVolume(volume), expected, 0.03 * expected);
}

TEST(CAMMillingOriented, UnitAxesPickTheirOrientationAndOthersToolZero)
{
    CORVACAMMilling milling;
    milling.InitToolOrientations();
    ASSERT_EQ(milling.m_Orientations.GetNumPoints(), 162);
    // Looks up the index of the upright orientation instead of assuming one, so the test does not
    // depend on the order of the icosphere's points.
    const int32_t top = [&] {
        for (int32_t k = 0; k < milling.m_Orientations.GetNumPoints(); ++k)
            if (milling.m_Orientations.m_vPoints[static_cast<size_t>(k)].z > 0.9999f)
                return k;
        return -1;
    }();
    ASSERT_GE(top, 0);
    const float up[3] = {0, 0, 1}, longish[3] = {0, 0, 1.1f}, shortish[3] = {0, 0, 0.9f};
    // All points start with tag 77, so a 0 afterwards was written by the orientation step and is
    // not left over.
    milling.m_Path.m_vPoints = {CORVAPt::At(up, 77, up), CORVAPt::At(up, 77, longish), CORVAPt::At(up, 77, shortish),
                                CORVAPt::At(up, 77)};
    // The orientation step alone (no tools: the sweep then fails).
    CObjTriMesh volume;
    // Tags are assigned before the sweep looks for a tool, so they can be read from m_Path
    // although the call fails. A normal counts as an axis only near unit length; others fall back
    // to tool 0 and are not normalised.
    EXPECT_EQ(milling.ComputeOrientedToolVolume(milling.m_Path, volume), -1);
    const auto& p = milling.m_Path.m_vPoints;
    EXPECT_EQ(p[0].tag, top);
    EXPECT_EQ(p[1].tag, 0);   // squared length 1.21
    EXPECT_EQ(p[2].tag, 0);   // squared length 0.81
    EXPECT_EQ(p[3].tag, 0);   // no axis
}

}   // namespace

namespace {

// A one-triangle part whose corners carry the given source tags.
CObjTriMesh TaggedTriangle(int32_t a, int32_t b, int32_t c)
{
    CObjTriMesh part;
    const int32_t tags[3] = {a, b, c};
    for (int k = 0; k < 3; ++k) {
        // The comparisons yield 0 or 1 and place the corners at (0, 0), (1, 0) and (0, 1). With a
        // single triangle all three edges are open, the first running from tag a to tag b.
        const float p[3] = {static_cast<float>(k == 1), static_cast<float>(k == 2), 0.0f};
        part.m_vPoints.push_back(CORVAPt::At(p, tags[k]));
    }
    part.m_vTriangles.emplace_back(0, 1, 2);
    return part;
}

TEST(CAMMillingClassify, ToolPartsTakeTheirSideFromTheCutEdgeTheyShareWithAnOuterStockPart)
{
    // In a consistently oriented surface, neighbours run through a shared edge in opposite
    // directions. A tool part with 7 -> 5 therefore fits the outer stock part's 5 -> 7 and is
    // outer, flag 1, while one with 5 -> 7 is inner, flag 0. A flag of -1 means that no side was
    // found, and the whole call then returns -1.
    struct Case {
        const char* name;
        std::array<int32_t, 3> toolTags;   // the first open edge runs from the first to the second tag
        int result;
        int flag;
        const char* line;
    };
    const Case cases[] = {
        {"same order: inner", {5, 7, -1}, 0, 0, "Part2-0 (inner) connected to part 1-1 (outer)"},
        {"opposite order: outer", {7, 5, -1}, 0, 1, "Part2-0 (outer) connected to part 1-1 (outer)"},
        {"edge of the inner stock part only", {8, 9, -1}, -1, -1, "Part2-0 not connected to any outer parts 1!"},
        {"no curve tags on the cut edge", {-1, -1, 5}, -1, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orvena::test::LogCapture log;
        CORVACAMMilling milling;
        milling.m_pMonitor = log.Monitor();
        // Stock part 0 is inner (its edge 8 -> 9 does not count), part 1 outer with the edge 5 -> 7.
        milling.m_vPartsA.push_back(TaggedTriangle(8, 9, -1));
        // The flag is set on the element inside the vector, since that is the part
        // ClassifyToolParts reads. Marking this part as inner makes the 8 -> 9 case fail although
        // the edge itself matches.
        CORVAIntersection::SetOutsideFlag(milling.m_vPartsA.back(), 0);
        milling.m_vPartsA.push_back(TaggedTriangle(5, 7, -1));
        CORVAIntersection::SetOutsideFlag(milling.m_vPartsA.back(), 1);
        milling.m_vPartsB.push_back(TaggedTriangle(c.toolTags[0], c.toolTags[1], c.toolTags[2]));
        EXPECT_EQ(milling.ClassifyToolParts(), c.result);
        EXPECT_EQ(CORVAIntersection::GetOutsideFlag(milling.m_vPartsB[0]), c.flag);
        EXPECT_TRUE(log.Contains(c.line)) << log.Text();
    }
}

TEST(CAMMillingClassify, ClosedToolPartHasNoCutEdgeAndFails)
{
    CORVACAMMilling milling;
    milling.m_vPartsA.push_back(TaggedTriangle(1, 2, 3));
    CORVAIntersection::SetOutsideFlag(milling.m_vPartsA.back(), 1);
    // A tetrahedron has no open edge, so there is nothing to compare with the stock part, even
    // though that part is outer and its corners carry curve tags.
    milling.m_vPartsB.push_back(orvena::test::MakeTetrahedron());
    EXPECT_EQ(milling.ClassifyToolParts(), -1);
}

}   // namespace
