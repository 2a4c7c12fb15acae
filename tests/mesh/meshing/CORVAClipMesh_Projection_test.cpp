/*
 * Exercises CORVAClipMesh as a whole and step by step: ProjectPolylineOntoMesh lays a curve on a
 * mesh and returns a chain of points on triangle edges. The steps called directly range from
 * finding and clearing foot points, over extending open curves to the border and joining foot
 * points by plane sections, to cutting out repeated passes and checking the chain. Tags carry the
 * results: a point's tag is 3 * triangle + slot, while triangle tags are overwritten with visit
 * counts. Before a step is called directly, the tests build the mesh edges, and for the searches
 * the mesh grid too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "mesh/meshing/CORVAClipMesh.h"
#include "mesh/meshing/EdgePathFinder.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/EdgeChainChecks.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;

constexpr float Pi = 3.14159265f;

// The normal doubles as the ray direction, and its default of zero means no direction. The default
// tag 0 is itself a valid identifier, slot 0 of triangle 0, and not a mark for a missing location.
CORVAPt Point(float x, float y, float z, float nx = 0.0f, float ny = 0.0f, float nz = 0.0f, int32_t tag = 0)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    p.nx = nx;
    p.ny = ny;
    p.nz = nz;
    p.tag = tag;
    return p;
}

// n points on the circle of latitude `polar` (from +z) of a sphere of the
// radius, counter-clockwise seen from +z unless clockwise; normals point to
// the centre (the direction a ray search sends them).
CObjPtCloud LatitudeCircle(float radius, float polar, int n, bool clockwise)
{
    CObjPtCloud curve;
    for (int i = 0; i < n; ++i) {
        float a = 2.0f * Pi * static_cast<float>(i) / static_cast<float>(n);
        if (clockwise)
            a = -a;
        const float x = std::sin(polar) * std::cos(a), y = std::sin(polar) * std::sin(a), z = std::cos(polar);
        curve.AddPoint(Point(radius * x, radius * y, radius * z, -x, -y, -z));
    }
    curve.ComputeBoundingBox();
    return curve;
}

float SignedAreaXY(const CObjPtCloud& loop)
{
    // Shoelace sum over the loop, the last point joined to the first: positive when it turns
    // counter-clockwise seen from +z. The unit square (0,0), (1,0), (1,1), (0,1) gives +1,
    // reversed -1; an empty loop gives 0. The sum is kept in double because its products largely
    // cancel.
    double area = 0.0;
    const size_t n = loop.m_vPoints.size();
    for (size_t i = 0; i < n; ++i) {
        const CORVAPt& a = loop.m_vPoints[i];
        const CORVAPt& b = loop.m_vPoints[(i + 1) % n];
        area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return static_cast<float>(area / 2.0);
}

// The edge identifier of the edge joining vertices a and b, seen from the
// triangle that runs from a to b.
int32_t EdgeTag(const CObjTriMesh& mesh, int32_t a, int32_t b)
{
    // An inner edge has two identifiers, one for each adjoining triangle, and the direction
    // chooses between them: a to b finds one, b to a the other. A border edge is found in one
    // direction only; the opposite one gives -1.
    for (int t = 0; t < mesh.GetNumTriangles(); ++t)
        for (int k = 0; k < 3; ++k)
            if (mesh.m_vTriangles[t].Corner(k) == a && mesh.m_vTriangles[t].Corner((k + 1) % 3) == b)
                return 3 * t + k;
    return -1;
}

// Projections run without an edge path finder here; the analysis tests
// project with the real one.
class ProjectionWithoutPathFinder : public ::testing::Test {
protected:
    // The factory slot outlives a single test, so the empty factory is swapped in here and the
    // former one is kept for the destructor to put back.
    ProjectionWithoutPathFinder() : previous(orvena::mesh::SetEdgePathFinderFactory({})) {}
    ~ProjectionWithoutPathFinder() override { orvena::mesh::SetEdgePathFinderFactory(std::move(previous)); }
    orvena::mesh::EdgePathFinderFactory previous;
};

// ---- whole projections ---------------------------------------------------------------------

TEST_F(ProjectionWithoutPathFinder, ContoursAroundAHemisphereBecomeClosedEdgeChainsInCurveOrder)
{
    struct Case {
        bool clockwise;
        float searchRadius;   // < 0: rays along the normals
    };
    for (const Case c : {Case{false, 1.0f}, Case{true, 1.0f}, Case{false, -1.0f}, Case{true, -1.0f}}) {
        SCOPED_TRACE(testing::Message() << "clockwise " << c.clockwise << " radius " << c.searchRadius);
        CObjTriMesh dome = MakeHemisphere(40, 64, 10.0f);
        // The preset 777 lies above the visit counts expected later, so a triangle whose tag was
        // never rewritten stands out.
        for (CORVAMeshTri& tri : dome.m_vTriangles)
            tri.tag = 777;
        // The curve runs 0.3 outside the dome of radius 10, at 45 degrees from the pole, so a
        // search radius of 1 reaches the surface; with a negative radius the inward normals lead
        // the rays to it.
        const CObjPtCloud curve = LatitudeCircle(10.3f, Pi / 4.0f, 60, c.clockwise);
        CORVAClipMesh clip;
        LogCapture log;
        clip.m_pMonitor = log.Monitor();
        CObjPtCloud out;
        ASSERT_EQ(clip.ProjectPolylineOntoMesh(curve, true, dome, out, c.searchRadius), 0) << log.Text();
        ASSERT_GT(out.GetNumPoints(), 60);
        ExpectEdgeChain(dome, out, true);
        // Same turning sense as the curve.
        EXPECT_EQ(SignedAreaXY(out) > 0.0f, !c.clockwise);
        // Edge points lie on flat facets and so slightly inside the sphere; 0.05 covers that sag.
        for (const CORVAPt& p : out.m_vPoints) {
            EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 10.0f, 0.05f);
            EXPECT_EQ(p.colour, CORVAPt::DefaultColour);
        }
        // The triangle tags end as the visit counts of the chain (before the
        // triple visits were cut out): none is left as it was.
        std::vector<int> counts(static_cast<size_t>(dome.GetNumTriangles()), 0);
        for (const CORVAPt& p : out.m_vPoints) {
            // Each point adds a visit to the triangle named in its tag and to the one across that
            // edge. The chain runs far from the rim, so the neighbour is used as an index without
            // a test for -1.
            ++counts[static_cast<size_t>(p.tag / 3)];
            const int across = dome.GetMeshEdges()->GetNeighbourIndex(p.tag / 3, p.tag % 3);
            ++counts[static_cast<size_t>(across)];
        }
        for (int t = 0; t < dome.GetNumTriangles(); ++t)
            ASSERT_GE(dome.m_vTriangles[static_cast<size_t>(t)].tag, counts[static_cast<size_t>(t)]) << t;
        for (int t = 0; t < dome.GetNumTriangles(); ++t)
            ASSERT_LT(dome.m_vTriangles[static_cast<size_t>(t)].tag, 777) << t;
        EXPECT_TRUE(log.Contains("#points = 60, #foot points = 60\n")) << log.Text();
        EXPECT_TRUE(log.Contains("Check polyline: 0 holes, returned 0\n")) << log.Text();
        EXPECT_TRUE(log.Contains("Projecting polyline: ")) << log.Text();
    }
}

TEST_F(ProjectionWithoutPathFinder, FailsWithoutEnoughCurvePointsFootPointsOrEdgePoints)
{
    CObjTriMesh grid = MakeGrid(10, 10);
    struct Case {
        const char* what;
        std::vector<CORVAPt> points;
        bool closed;
        float radius;
    };
    // Two foot points are the least a projection needs. In the second case the mesh is 3 away and
    // the radius only 1; in the third both points fall into the same triangle of cell (5, 5),
    // which leaves one foot point.
    const std::vector<Case> cases = {
        {"one point", {Point(5.2f, 5.4f, 0.1f)}, true, 1.0f},
        {"out of reach", {Point(2.2f, 2.4f, 3.0f), Point(7.2f, 7.4f, 3.0f)}, true, 1.0f},
        {"one foot point", {Point(5.2f, 5.4f, 0.1f), Point(5.3f, 5.45f, 0.1f)}, true, 1.0f},
        {"rays from behind", {Point(2.2f, 2.4f, -1.0f, 0, 0, 1), Point(7.2f, 7.4f, -1.0f, 0, 0, 1)}, true, -1.0f},
        {"zero directions", {Point(2.2f, 2.4f, 1.0f), Point(7.2f, 7.4f, 1.0f)}, true, -1.0f},
        // Neighbouring triangles: one edge point, open.
        {"two edge points", {Point(5.2f, 5.6f, 0.0f), Point(5.6f, 5.2f, 0.0f)}, false, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CObjPtCloud curve;
        for (const CORVAPt& p : c.points)
            curve.AddPoint(p);
        CObjPtCloud out;
        CORVAClipMesh clip;
        EXPECT_EQ(clip.ProjectPolylineOntoMesh(curve, c.closed, grid, out, c.radius), -1);
    }
    // A triangle with a corner outside the point list fails the projection
    // before anything is read.
    CObjTriMesh broken = grid;
    // The 10 by 10 grid has 121 points, so this corner index is 124.
    broken.m_vTriangles[57].i1 = broken.GetNumPoints() + 3;
    CObjPtCloud curve = CObjPtCloud();
    curve.AddPoint(Point(2.2f, 2.6f, 0.1f));
    curve.AddPoint(Point(7.6f, 7.3f, 0.1f));
    curve.AddPoint(Point(7.7f, 2.3f, 0.1f));
    CObjPtCloud none;
    EXPECT_EQ(CORVAClipMesh().ProjectPolylineOntoMesh(curve, true, broken, none, 1.0f), -1);
    EXPECT_EQ(none.GetNumPoints(), 0);

    // Radius 0 still selects by distance: points above the mesh find no
    // foot point, where any negative radius sends rays along their normals.
    CObjPtCloud above;
    above.AddPoint(Point(2.2f, 2.6f, 0.5f, 0, 0, -1));
    above.AddPoint(Point(7.6f, 7.3f, 0.5f, 0, 0, -1));
    above.AddPoint(Point(7.7f, 2.3f, 0.5f, 0, 0, -1));
    // The points hover 0.5 above the grid: 0.6 reaches them, 0 does not. Only the sign selects
    // rays, so -0.001 works like -1.
    for (const auto& [radius, expected] : {std::pair{0.0f, -1}, {-1.0f, 0}, {-0.001f, 0}, {0.6f, 0}}) {
        SCOPED_TRACE(radius);
        CObjPtCloud out;
        CORVAClipMesh clip;
        LogCapture log;
        clip.m_pMonitor = log.Monitor();
        ASSERT_EQ(clip.ProjectPolylineOntoMesh(above, true, grid, out, radius), expected) << log.Text();
        if (expected == 0)
            ExpectEdgeChain(grid, out, true);
    }
}

// A segment that no plane section joins and no path finder can fill is left
// out: the projection still succeeds and the check logs the gap.
TEST_F(ProjectionWithoutPathFinder, ASegmentAcrossAHoleStaysAGapWithoutPathFinder)
{
    CObjTriMesh holed = MakeGridWithHole(20, 20, 6, 6, 8, 8);
    // A closed triangle whose third side runs diagonally across the hole,
    // and a thin rectangle below the hole.
    CObjPtCloud curve;
    for (const auto& xy : {std::pair{3.3f, 3.4f}, {16.6f, 3.2f}, {16.7f, 16.6f}})
        curve.AddPoint(Point(xy.first, xy.second, 0.2f, 0, 0, -1));
    CObjPtCloud straight;
    for (const auto& xy : {std::pair{3.3f, 3.4f}, {16.6f, 3.2f}, {16.7f, 4.6f}, {3.2f, 4.7f}})
        straight.AddPoint(Point(xy.first, xy.second, 0.2f, 0, 0, -1));
    LogCapture log;
    CORVAClipMesh clip;
    clip.m_pMonitor = log.Monitor();
    CObjPtCloud out;
    // The gap shows only as the check's -1 in the log, while the projection itself returns 0. The
    // holes in that log line are the check's own count, not the hole in the mesh.
    ASSERT_EQ(clip.ProjectPolylineOntoMesh(curve, true, holed, out, 1.0f), 0);
    EXPECT_TRUE(log.Contains("Check polyline: 0 holes, returned -1\n")) << log.Text();
    // The segments that cross no hole are whole.
    CObjPtCloud whole;
    ASSERT_EQ(clip.ProjectPolylineOntoMesh(straight, true, holed, whole, 1.0f), 0);
    ExpectEdgeChain(holed, whole, true);
}

// A finder installed in the slot fills the gap; points it gives that name no
// edge of the mesh are not taken over.
TEST_F(ProjectionWithoutPathFinder, TheInstalledFinderIsAskedOnceAndForeignTagsAreDropped)
{
    // The factory hands the finder over to its caller, so the counts are written through pointers
    // to variables of the test.
    struct StandIn : orvena::mesh::IEdgePathFinder {
        int* prepared;
        int* searches;
        int32_t foreign;
        void Initialize(CObjTriMesh&, int nodesPerEdge, bool) override
        {
            EXPECT_EQ(nodesPerEdge, 3);
            ++*prepared;
        }
        // Reports success with four points, none of which has a usable tag: -1 at both ends, -7,
        // and foreign, which lies past the last valid identifier.
        int FindPath(int, const float* from, int, const float* to, CObjPtCloud& curve) override
        {
            ++*searches;
            curve.AddPoint(Point(from[0], from[1], from[2], 0, 0, 0, -1));
            curve.AddPoint(Point(10, 10, 0, 0, 0, 0, foreign));
            curve.AddPoint(Point(10, 10, 0, 0, 0, 0, -7));
            curve.AddPoint(Point(to[0], to[1], to[2], 0, 0, 0, -1));
            return 0;
        }
        void ResetSearch() override {}
    };
    CObjTriMesh holed = MakeGridWithHole(20, 20, 6, 6, 8, 8);
    int prepared = 0, searches = 0;
    // The lambda refers to local variables of the test; the fixture's destructor takes it out of
    // the slot when the test ends.
    orvena::mesh::SetEdgePathFinderFactory([&] {
        auto finder = std::make_unique<StandIn>();
        finder->prepared = &prepared;
        finder->searches = &searches;
        finder->foreign = 3 * holed.GetNumTriangles() + 1;
        return finder;
    });
    CObjPtCloud curve;
    // Two sides across the hole.
    for (const auto& xy : {std::pair{3.3f, 3.4f}, {16.6f, 16.4f}, {16.5f, 3.3f}, {3.4f, 16.6f}})
        curve.AddPoint(Point(xy.first, xy.second, 0.2f, 0, 0, -1));
    CORVAClipMesh clip;
    CObjPtCloud out;
    ASSERT_EQ(clip.ProjectPolylineOntoMesh(curve, false, holed, out, 1.0f), 0);
    // The curve is open, so it has three sides: the first and third cross the hole, the second
    // runs beside it. That makes two searches, but one preparation for the whole projection.
    EXPECT_EQ(prepared, 1);
    EXPECT_EQ(searches, 2);
    for (const CORVAPt& p : out.m_vPoints)
        ASSERT_LT(p.tag, 3 * holed.GetNumTriangles());
}

// ---- foot points ----------------------------------------------------------------------------

TEST(ClipMeshFootPoints, ByRadiusOnePerTriangleInsetTowardTheCentroid)
{
    CObjTriMesh grid = MakeGrid(10, 10);
    grid.EnsureMeshEdges();
    grid.GetMeshGrid(3.0f * grid.GetAverageEdgeLength());
    struct Case {
        const char* what;
        std::vector<CORVAPt> points;
        float radius;
        int expected;   // foot points
    };
    // With radius 0.2 the two points 0.3 above the grid are lost and a single one remains, which
    // is too few, hence -1. Repeats count once per triangle even when they are not neighbours in
    // the curve: the fourth case visits three triangles and returns to the first, giving 3 foot
    // points from 4 curve points.
    const std::vector<Case> cases = {
        {"three apart", {Point(1.2f, 1.6f, 0.3f), Point(4.2f, 4.6f, 0.3f), Point(8.2f, 1.6f, 0.3f)}, 1.0f, 3},
        {"radius too small", {Point(1.2f, 1.6f, 0.3f), Point(4.2f, 4.6f, 0.3f), Point(8.2f, 1.6f, 0.1f)}, 0.2f, -1},
        {"same triangle twice", {Point(1.2f, 1.6f, 0.3f), Point(1.25f, 1.65f, 0.3f), Point(8.2f, 1.6f, 0.3f)}, 1.0f, 2},
        {"back to an earlier triangle",
         {Point(1.2f, 1.6f, 0.3f), Point(5.2f, 5.6f, 0.3f), Point(8.2f, 1.6f, 0.3f), Point(1.25f, 1.65f, 0.3f)},
         1.0f,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CObjPtCloud curve, foot;
        for (const CORVAPt& p : c.points)
            curve.AddPoint(p);
        CORVAClipMesh clip;
        const int result = clip.FindFootPointsInRadius(curve, grid, foot, c.radius);
        if (c.expected < 0) {
            EXPECT_EQ(result, -1);
            continue;
        }
        ASSERT_EQ(result, 0);
        ASSERT_EQ(foot.GetNumPoints(), c.expected);
        std::set<int> triangles;
        for (const CORVAPt& p : foot.m_vPoints) {
            EXPECT_EQ(p.tag % 3, 0);
            EXPECT_TRUE(triangles.insert(p.tag / 3).second);
            EXPECT_NEAR(p.z, 0.0f, 1e-6f);
            // The curve points carry no normals, so this 1 comes from the triangle.
            EXPECT_NEAR(p.nz, 1.0f, 1e-6f);
            // 0.001 from the curve point's foot, toward the centroid.
            float centre[3];
            grid.GetTriangleCenter(p.tag / 3, centre);
            // The matching curve point is recognised by a distance below 0.01. In the cases with
            // repeats the two close points are 0.07 apart, so the foot point of one cannot be
            // taken for that of the other.
            const CORVAPt* source = nullptr;
            for (const CORVAPt& q : curve.m_vPoints)
                if (std::hypot(q.x - p.x, q.y - p.y) < 0.01f && !source)
                    source = &q;
            ASSERT_NE(source, nullptr);
            EXPECT_NEAR(std::hypot(source->x - p.x, source->y - p.y), 0.001f, 1e-5f);
            EXPECT_LT(std::hypot(centre[0] - p.x, centre[1] - p.y),
                      std::hypot(centre[0] - source->x, centre[1] - source->y));
        }
    }
}

TEST(ClipMeshFootPoints, ByRaysOnlyOnTrianglesFacingTheRay)
{
    CObjTriMesh dome = MakeHemisphere(20, 32, 10.0f);
    dome.EnsureMeshEdges();
    dome.GetMeshGrid(3.0f * dome.GetAverageEdgeLength());
    struct Case {
        const char* what;
        CORVAPt point;
        bool found;
    };
    const Case cases[] = {
        {"from above, down", Point(1.0f, 2.0f, 30.0f, 0, 0, -1), true},
        {"inside, down", Point(1.0f, 2.0f, 5.0f, 0, 0, -1), true},      // the ray starts at the box
        {"from below, up", Point(1.0f, 2.0f, -5.0f, 0, 0, 1), false},   // meets the inside
        {"sideways, toward the dome", Point(30.0f, 0.5f, 4.0f, -1, 0, 0), true},
        {"beside the dome, down", Point(30.0f, 0.5f, 4.0f, 0, 0, -1), false},
        {"no direction", Point(1.0f, 2.0f, 30.0f), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CObjPtCloud curve, foot;
        curve.AddPoint(c.point);
        // Two foot points are the least the search accepts. With this one certain, the result
        // depends on the case's own point alone, which was added first and is read back from index
        // 0.
        curve.AddPoint(Point(-3.0f, -3.0f, 30.0f, 0, 0, -1));   // always found
        CORVAClipMesh clip;
        const int result = clip.FindFootPointsAlongDirection(curve, dome, foot);
        ASSERT_EQ(result, c.found ? 0 : -1);
        if (!c.found)
            continue;
        const CORVAPt& hit = foot.m_vPoints[0];
        EXPECT_NEAR(std::sqrt(hit.x * hit.x + hit.y * hit.y + hit.z * hit.z), 10.0f, 0.2f);
        // The hit itself, on the ray, with the ray's direction as its normal.
        const float along[3] = {hit.x - c.point.x, hit.y - c.point.y, hit.z - c.point.z};
        // A cross product of zero between the ray direction and the way from start to hit means
        // that the hit lies on the ray's line.
        const float cross[3] = {along[1] * c.point.nz - along[2] * c.point.ny,
                                along[2] * c.point.nx - along[0] * c.point.nz,
                                along[0] * c.point.ny - along[1] * c.point.nx};
        EXPECT_LT(std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]), 1e-3f);
        EXPECT_FLOAT_EQ(hit.nx, c.point.nx);
        EXPECT_FLOAT_EQ(hit.nz, c.point.nz);
        EXPECT_EQ(hit.tag % 3, 0);
    }
}

TEST(ClipMeshFootPoints, ClearingKeepsTheFirstPointOfEveryTriangle)
{
    CObjPtCloud raw, kept;
    // These are triangles 5, 5, 7, none, 5, 9, 7 in turn: the repeats and the negative tag go,
    // which makes 4 deleted out of 7, and the kept points stay in their order.
    for (const int32_t tag : {15, 15, 21, -3, 16 - 1, 27, 21})
        raw.AddPoint(Point(static_cast<float>(tag), 0, 0, 0, 0, 0, tag));
    LogCapture log;
    CORVAClipMesh clip;
    clip.m_pMonitor = log.Monitor();
    clip.ClearFootPoints(raw, kept);
    std::vector<int32_t> tags;
    for (const CORVAPt& p : kept.m_vPoints)
        tags.push_back(p.tag);
    EXPECT_EQ(tags, (std::vector<int32_t>{15, 21, 27}));
    EXPECT_TRUE(log.Contains("Clear foot points: Deleted 4 from 7 points\n")) << log.Text();
}

// ---- open curves from border to border -----------------------------------------------------

TEST(ClipMeshBorderExtension, EndsGoToTheNearestBorderEdgeWithinItsMiddle)
{
    CObjTriMesh strip = MakeGrid(10, 4);
    strip.EnsureMeshEdges();
    strip.GetMeshGrid(3.0f * strip.GetAverageEdgeLength());
    const CORVAMeshEdges& edges = *strip.GetMeshEdges();
    struct Case {
        const char* what;
        CORVAPt first, last;
        float firstX, lastX;   // expected x of the border points; NAN: failure
    };
    // The first end is 0.3 from the border x = 0, the last one 0.4 from x = 10. In the second case
    // the end at y = 2.5 is 1.5 away from the nearest border, y = 4, and in the third it hangs 3
    // above the strip; both exceed the radius of 1.
    const Case cases[] = {
        {"across", Point(0.3f, 1.5f, 0.1f), Point(9.6f, 2.5f, 0.1f), 0.0f, 10.0f},
        {"end inside", Point(0.3f, 1.5f, 0.1f), Point(5.5f, 2.5f, 0.1f), NAN, NAN},
        {"end out of reach", Point(0.3f, 1.5f, 0.1f), Point(9.6f, 2.5f, 3.0f), NAN, NAN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CObjPtCloud curve, foot;
        curve.AddPoint(c.first);
        curve.AddPoint(Point(5.2f, 2.4f, 0.1f));
        curve.AddPoint(c.last);
        // The foot points between the ends already exist when the extension runs. It puts one
        // border point before and one after them, so this one, in triangle 10, moves to index 1.
        foot.AddPoint(Point(5.2f, 2.4f, 0.0f, 0, 0, 1, 3 * 10));
        CORVAClipMesh clip;
        const int result = clip.ExtendToMeshBorder(curve, strip, 1.0f, foot);
        if (std::isnan(c.firstX)) {
            EXPECT_EQ(result, -1);
            continue;
        }
        ASSERT_EQ(result, 0);
        ASSERT_EQ(foot.GetNumPoints(), 3);
        EXPECT_EQ(foot.m_vPoints[1].tag, 30);
        for (const int i : {0, 2}) {
            const CORVAPt& p = foot.m_vPoints[static_cast<size_t>(i)];
            EXPECT_EQ(edges.GetNeighbourIndex(p.tag / 3, p.tag % 3), -1);
            EXPECT_FLOAT_EQ(p.x, i == 0 ? c.firstX : c.lastX);
            // Kept within 10 % .. 90 % of the unit border edge.
            const float y = p.y - std::floor(p.y);
            EXPECT_GE(y, 0.1f - 1e-5f);
            EXPECT_LE(y, 0.9f + 1e-5f);
        }
        EXPECT_NEAR(foot.m_vPoints[0].y, 1.5f, 1e-5f);
    }
    // A lone triangle has three border edges: no border point.
    CObjTriMesh lone = MakeGrid(1, 1);
    lone.m_vTriangles.pop_back();
    // Whatever was derived from the two-triangle cell is dropped before edges and grid are built
    // for the one triangle that is left.
    lone.DeleteMeshEdges();
    lone.DeleteMeshGrid();
    lone.ComputeBoundingBox();
    lone.EnsureMeshEdges();
    lone.GetMeshGrid(3.0f * lone.GetAverageEdgeLength());
    CObjPtCloud curve, foot;
    curve.AddPoint(Point(0.6f, 0.2f, 0.0f));
    curve.AddPoint(Point(0.7f, 0.1f, 0.0f));
    EXPECT_EQ(CORVAClipMesh().ExtendToMeshBorder(curve, lone, 1.0f, foot), -1);
}

// ---- joining two foot points -------------------------------------------------------------

TEST_F(ProjectionWithoutPathFinder, NeighbouringFootPointsGiveTheirSharedEdgePoint)
{
    CObjTriMesh grid = MakeGrid(6, 6);
    grid.EnsureMeshEdges();
    // Cell (2, 2): its two triangles share the diagonal from vertex 16 to 24.
    const int32_t tag = EdgeTag(grid, 16, 24);
    ASSERT_GE(tag, 0);
    // The tag names the edge as seen from a; b is the triangle across it. Foot points at the two
    // centroids then have just this one edge between them.
    const int a = tag / 3;
    const int b = grid.GetMeshEdges()->GetNeighbourIndex(a, tag % 3);
    float ca[3], cb[3];
    grid.GetTriangleCenter(a, ca);
    grid.GetTriangleCenter(b, cb);
    const CORVAPt A = Point(ca[0], ca[1], 0, 0, 0, 1, 3 * a);
    const CORVAPt B = Point(cb[0], cb[1], 0, 0, 0, 1, 3 * b);
    CORVAClipMesh clip;
    CObjPtCloud path;
    ASSERT_EQ(clip.FindPathBetweenFootPoints(A, B, grid, path), 0);
    ASSERT_EQ(path.GetNumPoints(), 1);
    EXPECT_EQ(path.m_vPoints[0].tag, tag);
    EXPECT_EQ(path.m_vPoints[0].nx + path.m_vPoints[0].ny + path.m_vPoints[0].nz, 0.0f);

    // The single edge point counts only while the planes cross the first
    // triangle at 30° to 150°: foot normals along the section tilt the planes
    // toward the surface until they graze it.
    for (const auto& [tilt, kept] : {std::pair{0.0f, true}, {0.5f, true}, {1.4f, false}}) {
        SCOPED_TRACE(tilt);
        // The direction leans by tilt from straight down along the shared diagonal, at right
        // angles to the way from A to B. The plane through A, B and this direction meets the
        // triangle at 90 degrees less the tilt: 0.5 rad leaves about 61 degrees and the point is
        // kept, 1.4 rad leaves about 10 and it is not.
        const float r[3] = {std::sin(tilt) * std::sqrt(0.5f), std::sin(tilt) * std::sqrt(0.5f), -std::cos(tilt)};
        CORVAPt a = A, b = B;
        for (CORVAPt* p : {&a, &b}) {
            p->nx = r[0];
            p->ny = r[1];
            p->nz = r[2];
        }
        CObjPtCloud tilted;
        // Dropping the point is no failure: the call returns 0 with an empty path.
        ASSERT_EQ(CORVAClipMesh().FindPathBetweenFootPoints(a, b, grid, tilted), 0);
        EXPECT_EQ(tilted.GetNumPoints(), kept ? 1 : 0);
    }

    // Normals that cancel, or two foot points at one place: no plane.
    CObjPtCloud none;
    CORVAPt flipped = B;
    flipped.nz = -1.0f;
    EXPECT_EQ(clip.FindPathBetweenFootPoints(A, flipped, grid, none), -1);
    EXPECT_EQ(clip.FindPathBetweenFootPoints(A, A, grid, none), -1);
    EXPECT_EQ(none.GetNumPoints(), 0);
}

TEST(ClipMeshPlaneWalk, WalksStopAtTheBorderTheStartAndTheLengthLimit)
{
    CObjTriMesh grid = MakeGrid(8, 8);
    grid.EnsureMeshEdges();
    // Puts a point on the grid and packs its triangle into the tag as 3 * index, the form foot
    // points have.
    const auto footIn = [&](float x, float y) {
        float foot[3];
        grid.GetMeshGrid(3.0f * grid.GetAverageEdgeLength());
        const float p[3] = {x, y, 0.0f};
        const CORVAMeshTri* tri = grid.FindClosestPoint(p, 1.0f, foot);
        return Point(foot[0], foot[1], foot[2], 0, 0, 1, 3 * grid.GetTriangleIndex(tri));
    };
    struct Case {
        const char* what;
        CORVAPt A, B;
        float normal[3];
        float expectedLength;   // < 0: the walk fails
    };
    const float s2 = std::sqrt(0.5f);
    // The plane goes through A at right angles to the normal. In the second case it stays at y =
    // 1.6 while B lies at y = 4.6, so the walk does not enter B's triangle.
    const Case cases[] = {
        // Along y = 1.6 from x = 1.2 to x = 6.2: it enters B's triangle after 5 cells, less the rest.
        {"straight", footIn(1.2f, 1.6f), footIn(6.3f, 1.6f), {0.0f, 1.0f, 0.0f}, -2.0f},
        // A plane that misses B runs into the border.
        {"misses the target", footIn(1.2f, 1.6f), footIn(6.3f, 4.6f), {0.0f, 1.0f, 0.0f}, -1.0f},
        // Tilted plane through both, fine.
        {"diagonal", footIn(1.3f, 1.6f), footIn(5.3f, 5.6f), {s2, -s2, 0.0f}, -2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CORVAClipMesh clip;
        CObjPtCloud out;
        const float length = clip.WalkPlaneSection(grid, c.A, c.B, c.normal, out);
        // -1 marks a walk that has to fail and leave the output empty. The rows with -2 have to
        // succeed, and their length is worked out from the points below.
        if (c.expectedLength == -1.0f) {
            EXPECT_EQ(length, -1.0f);
            EXPECT_EQ(out.GetNumPoints(), 0);
            continue;
        }
        ASSERT_GT(length, 0.0f);
        ASSERT_GT(out.GetNumPoints(), 2);
        ExpectEdgeChain(grid, out, false);
        // The walk starts in A's triangle and ends entering B's.
        EXPECT_EQ(out.m_vPoints.front().tag / 3, c.A.tag / 3);
        // The last edge must belong to B's triangle. B's tag is slot 0 of that triangle, and the
        // function gives back a triangle index, not a tag.
        int32_t last = out.m_vPoints.back().tag;
        int32_t target = c.B.tag;
        EXPECT_EQ(CORVAClipMesh::FindCommonTriangle(grid, last, target), c.B.tag / 3);
        // Its length: from A over the points.
        float walked = std::hypot(out.m_vPoints[0].x - c.A.x, out.m_vPoints[0].y - c.A.y);
        for (size_t i = 1; i < out.m_vPoints.size(); ++i)
            walked += std::hypot(out.m_vPoints[i].x - out.m_vPoints[i - 1].x,
                                 out.m_vPoints[i].y - out.m_vPoints[i - 1].y);
        EXPECT_NEAR(length, walked, 1e-4f);
        // The length ends at the last edge and leaves out the rest of the way to B, so it stays
        // below the straight distance.
        EXPECT_LT(length, std::hypot(c.B.x - c.A.x, c.B.y - c.A.y) + 1e-4f);
    }
}

// ---- visits counted in the triangle tags ---------------------------------------------------

TEST(ClipMeshTripleVisits, DetoursThroughOneTriangleAreCutOut)
{
    CObjTriMesh grid = MakeGrid(10, 10);
    grid.EnsureMeshEdges();
    const CORVAMeshEdges& edges = *grid.GetMeshEdges();
    const int T = 2 * (5 * 10 + 5);   // a triangle in the middle
    // Far edge points that touch nothing near T, one per far triangle.
    const auto far = [](int i) { return 3 * (2 * (1 * 10 + i)); };
    // T's slot k seen from the neighbour across it.
    const auto across = [&](int k) {
        // The same edge has a second identifier in the neighbour's numbering; the slot whose own
        // neighbour is T yields it. T lies in the middle of the grid and has a neighbour on each
        // side, so the search succeeds.
        const int n = edges.GetNeighbourIndex(T, k);
        for (int s = 0; s < 3; ++s)
            if (edges.GetNeighbourIndex(n, s) == T)
                return 3 * n + s;
        return -1;
    };
    struct Case {
        const char* what;
        std::vector<int32_t> tags;
        std::vector<int> removed;
    };
    // An edge of T counts as a visit from either side, and two visits make one ordinary pass. With
    // a third, a stretch is cut. First case: visits at 1, 3 and 5, so 2 to 4 go. Second: 5 is the
    // same edge as 1, entry and exit coincide, and they go too. Third: the short way from 10 to 1
    // leads over the end of the chain, so 11 and 0 are cut.
    const std::vector<Case> cases = {
        {"twice through, entry and exit on different edges",
         {far(0), 3 * T + 0, far(1), 3 * T + 1, far(2), 3 * T + 2, far(3), far(4), far(5), far(6), far(7), far(8)},
         {2, 3, 4}},
        {"entry and exit on the same edge",
         {far(0), 3 * T + 0, far(1), 3 * T + 1, far(2), across(0), far(3), far(4), far(5), far(6), far(7), far(8)},
         {1, 2, 3, 4, 5}},
        {"a stretch across the end of the chain",
         {3 * T + 0, across(1), far(0), far(1), far(2), far(3), far(4), far(5), far(6), far(7), 3 * T + 2, far(8)},
         {11, 0}},
        {"one pass", {far(0), 3 * T + 0, far(1), far(2), 3 * T + 1, far(3)}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CObjPtCloud chain, out;
        for (const int32_t tag : c.tags)
            chain.AddPoint(Point(0, 0, 0, 0, 0, 0, tag));
        // Each triangle tag must be rewritten, including those of triangles the chain does not
        // touch; a 99 left anywhere fails below.
        for (CORVAMeshTri& tri : grid.m_vTriangles)
            tri.tag = 99;
        LogCapture log;
        CORVAClipMesh clip;
        clip.m_pMonitor = log.Monitor();
        clip.RemoveTripleIntersections(chain, grid, out);
        std::vector<int> removed;
        // Cut points are marked with -1 in the input chain itself while the survivors go to out,
        // so the chain tells which indices went.
        for (int i = 0; i < chain.GetNumPoints(); ++i)
            if (chain.m_vPoints[static_cast<size_t>(i)].tag == -1)
                removed.push_back(i);
        // The cases list indices in the order of the cut, such as 11 before 0, while the collected
        // ones ascend.
        std::vector<int> expected = c.removed;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(removed, expected);
        EXPECT_EQ(out.GetNumPoints(), static_cast<int>(c.tags.size() - c.removed.size()));
        for (const CORVAMeshTri& tri : grid.m_vTriangles)
            ASSERT_NE(tri.tag, 99);
        const std::string line = "num section Points: " + std::to_string(c.tags.size()) +
                                 ", deleted triple isect points: " + std::to_string(c.removed.size()) + ", remaining";
        EXPECT_TRUE(log.Contains(line)) << log.Text();
        EXPECT_EQ(log.Contains("Triple tri "), !c.removed.empty());
    }
}

TEST(ClipMeshCheckPolyline, CountsBorderPairsAndRejectsGaps)
{
    // Three cells in a row, bottom vertices 0 .. 3, top 4 .. 7; each cell's
    // diagonal runs from its lower left to its upper right corner.
    CObjTriMesh grid = MakeGrid(3, 1);
    grid.EnsureMeshEdges();
    const int32_t d0 = EdgeTag(grid, 0, 5);
    const int32_t v1 = EdgeTag(grid, 1, 5);
    const int32_t d1 = EdgeTag(grid, 1, 6);
    const int32_t bottom = EdgeTag(grid, 1, 2);
    ASSERT_TRUE(d0 >= 0 && v1 >= 0 && d1 >= 0 && bottom >= 0);
    struct Case {
        const char* what;
        std::vector<int32_t> tags;
        int result, holes;
    };
    // d0 and d1 belong to cells 0 and 1 and share no triangle, which makes the gap. v1 and bottom
    // share none either, but they meet at vertex 1 with bottom on the border, and that chain is
    // accepted.
    const std::vector<Case> cases = {
        {"empty", {}, 0, 0},
        {"on a border edge", {v1, bottom, d1}, 0, 3},
        {"gap", {d0, d1, d0}, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CObjPtCloud chain;
        for (const int32_t tag : c.tags)
            chain.AddPoint(Point(0, 0, 0, 0, 0, 0, tag));
        // -5 cannot be a count, so each case, the empty and the failing one included, shows that
        // holes is written.
        int holes = -5;
        EXPECT_EQ(CORVAClipMesh().CheckPolyline(chain, grid, holes), c.result);
        EXPECT_EQ(holes, c.holes);
    }
}

}   // namespace
