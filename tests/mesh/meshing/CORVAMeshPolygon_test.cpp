// Ear clipping of planar polygons and the GLU tessellation of contours with
// holes.

#include "mesh/meshing/CORVAMeshPolygon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "objects/CORVAMeshTri.h"
#include "objects/CObjTriMesh.h"
#include "pointcloud/CORVARandom.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"

namespace {

struct Pt2 {
    double x, y;
};
using Contour = std::vector<Pt2>;
using Triple = std::array<int, 3>;

// Tags select between two tie-breaking setups: zero for each point, or the point's own index so
// that no two tags match. The coordinates are narrowed to float here, so later exact comparisons
// are made against the cloud and not against the doubles of the contour. The bounding box is
// computed once the last point is in.
CObjPtCloud MakeCloud(const Contour& points, double z = 0.0, bool distinctTags = false)
{
    CObjPtCloud cloud;
    for (size_t i = 0; i < points.size(); ++i) {
        CORVAPt pt;
        pt.x = static_cast<float>(points[i].x);
        pt.y = static_cast<float>(points[i].y);
        pt.z = static_cast<float>(z);
        pt.tag = distinctTags ? static_cast<int32_t>(i) : 0;
        cloud.AddPoint(pt);
    }
    cloud.ComputeBoundingBox();
    return cloud;
}

// Works in x and y only and ignores z. The result is positive for counter-clockwise corners:
// (0,0), (1,0), (0,1) gives 0.5, and swapping two corners gives -0.5. Widening to double before
// subtracting keeps float rounding out of the differences.
double SignedArea(const CORVAPt& a, const CORVAPt& b, const CORVAPt& c)
{
    return 0.5 * ((static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
                  (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - a.x));
}

// The point is inside when it lies strictly on the inner side of each edge; s flips the signs so
// that clockwise triangles work too. A point on an edge does not count as covered. Neither does
// any point for a zero-area triangle, because the three partial areas sum to zero and cannot all
// be positive.
bool Covers(const CORVAPt& a, const CORVAPt& b, const CORVAPt& c, const Pt2& p)
{
    CORVAPt q;
    q.x = static_cast<float>(p.x);
    q.y = static_cast<float>(p.y);
    const double s = SignedArea(a, b, c) < 0.0 ? -1.0 : 1.0;
    return s * SignedArea(a, b, q) > 0.0 && s * SignedArea(b, c, q) > 0.0 && s * SignedArea(c, a, q) > 0.0;
}

enum class Mode { Ear, EarChecked, Glu };

struct Case {
    std::string name;
    Mode mode;
    std::vector<Contour> contours;
    bool givenNormal;   // (0, 0, 1); otherwise the fitted plane
    double z;           // plane of the ear-clipping polygons
    int result;
    std::vector<Triple> exact;    // when not empty: the triangles, in order
    // A value of -1 skips the count check.
    int triangles;                // expected count when result is 0
    // A negative value skips both the area check and the winding check.
    double area;                  // unsigned area the triangles cover
    int vertices;                 // mesh vertices (GLU adds crossings)
    std::vector<Pt2> uncovered;   // points no triangle may cover
};

const Contour Square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
// The sides (0,0)-(1,1) and (1,0)-(0,1) cross at (0.5, 0.5). The two lobes wind in opposite
// directions and their signed areas cancel to zero, so the outline has no winding of its own to
// compare triangles with.
const Contour BowTie = {{0, 0}, {1, 1}, {1, 0}, {0, 1}};
const Contour LShape = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};

// The middle index of an exact triple is the corner being clipped: {0,1,2}, {3,0,2} cuts corner 1
// first and then closes with what is left. The ring covers 9 - 1 = 8 although both contours run
// counter-clockwise, so the hole does not depend on opposite winding. The overlapping squares
// cover 4 + 4 - 2 * 1 = 6, the shared unit square being left out, and have 8 input points plus
// crossings at (2,1) and (1,2), making 10 vertices.
const std::vector<Case> Cases = {
    {"ThreePoints", Mode::Ear, {{{0, 0}, {1, 0}, {0, 1}}}, true, 0, 0, {{2, 0, 1}}, 1, 0.5, 3, {}},
    {"SquareTieGoesToSecondBest", Mode::Ear, {Square}, true, 0, 0, {{0, 1, 2}, {3, 0, 2}}, 2, 1, 4, {}},
    {"ClockwiseSquareSameTriples",
     Mode::Ear,
     {{{0, 0}, {0, 1}, {1, 1}, {1, 0}}},
     true,
     0,
     0,
     {{0, 1, 2}, {3, 0, 2}},
     2,
     1,
     4,
     {}},
    {"LShapeLeavesNotch", Mode::Ear, {LShape}, true, 0, 0, {}, 4, 3, 6, {{1.5, 1.5}, {1.2, 1.9}}},
    {"BowTieWithoutCheck", Mode::Ear, {BowTie}, false, 0, 0, {}, 2, -1, 4, {}},
    {"BowTieRejectedByCheck", Mode::EarChecked, {BowTie}, false, 0, -1, {}, 0, 0, 0, {}},
    {"TwoPoints", Mode::Ear, {{{0, 0}, {1, 0}}}, true, 0, -1, {}, 0, 0, 0, {}},
    {"GivenNormalAtZFive", Mode::Ear, {Square}, true, 5, 0, {{0, 1, 2}, {3, 0, 2}}, 2, 1, 4, {}},
    {"SquareRingThroughGlu",
     Mode::Glu,
     {{{0, 0}, {3, 0}, {3, 3}, {0, 3}}, {{1, 1}, {2, 1}, {2, 2}, {1, 2}}},
     false,
     0,
     0,
     {},
     8,
     8,
     8,
     {{1.5, 1.5}, {1.1, 1.9}}},
    {"CrossingContoursCombineVertices",
     Mode::Glu,
     {{{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {{1, 1}, {3, 1}, {3, 3}, {1, 3}}},
     false,
     0,
     0,
     {},
     -1,
     6,
     10,
     {{1.5, 1.5}}},
};

class PolygonCases : public ::testing::TestWithParam<Case> {};

TEST_P(PolygonCases, TrianglesCoverThePolygonAsTheCaseSays)
{
    const Case& c = GetParam();
    const float up[3] = {0.0f, 0.0f, 1.0f};
    orvena::test::MonitorCapture log;
    CObjTriMesh mesh;
    int result;
    std::vector<CObjPtCloud> clouds;
    for (const Contour& contour : c.contours)
        clouds.push_back(MakeCloud(contour, c.z));
    if (c.mode == Mode::Glu) {
        // Holds addresses of elements of clouds, so it is filled only after clouds has stopped
        // growing; a later push_back could reallocate and leave the pointers dangling.
        std::vector<const CObjPtCloud*> contours;
        for (const CObjPtCloud& cloud : clouds)
            contours.push_back(&cloud);
        result = CORVAMeshPolygonGLU().TessellateContours(contours, mesh);
    } else {
        CORVAMeshPolygon triangulator;
        triangulator.CheckSelfIntersection = c.mode == Mode::EarChecked ? 1 : 0;
        result = triangulator.TriangulatePolygon(clouds[0], mesh, c.givenNormal ? up : nullptr);
    }
    ASSERT_EQ(result, c.result);
    // A rejected polygon must leave the mesh empty. The self-intersection message is expected only
    // when the check was switched on, so TwoPoints has to fail without logging it.
    if (result != 0) {
        EXPECT_EQ(mesh.GetNumPoints(), 0);
        EXPECT_EQ(mesh.GetNumTriangles(), 0);
        EXPECT_EQ(log.Contains("Polygon has self-intersection!"), c.mode == Mode::EarChecked);
        return;
    }
    // Fatal on mismatch, because the loop below indexes the mesh by input point and relies on
    // there being at least that many vertices.
    ASSERT_EQ(mesh.GetNumPoints(), c.vertices);
    if (c.triangles >= 0) {
        ASSERT_EQ(mesh.GetNumTriangles(), c.triangles);
    }
    // Input points come first, unchanged.
    size_t k = 0;
    // k runs on across the clouds, so the second contour's points must follow directly after the
    // first's. After the loop it holds the total number of input points, which the GLU check
    // further down uses.
    for (const CObjPtCloud& cloud : clouds)
        for (const CORVAPt& p : cloud.m_vPoints) {
            EXPECT_EQ(mesh.m_vPoints[k].x, p.x);
            EXPECT_EQ(mesh.m_vPoints[k].y, p.y);
            EXPECT_EQ(mesh.m_vPoints[k].z, p.z);
            ++k;
        }
    if (!c.exact.empty()) {
        ASSERT_EQ(mesh.m_vTriangles.size(), c.exact.size());
        for (size_t t = 0; t < c.exact.size(); ++t) {
            const CORVAMeshTri& tri = mesh.m_vTriangles[t];
            EXPECT_EQ((Triple{tri.i0, tri.i1, tri.i2}), c.exact[t]) << "triangle " << t;
        }
    }
    double area = 0.0;
    double orientation = 0.0;
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        // Stops the test before an index beyond the last vertex is used to read m_vPoints.
        ASSERT_LT(std::max({t.i0, t.i1, t.i2}), mesh.GetNumPoints());
        const double a = SignedArea(mesh.m_vPoints[t.i0], mesh.m_vPoints[t.i1], mesh.m_vPoints[t.i2]);
        // Summing unsigned areas makes overlaps visible: a region covered twice is counted twice
        // and pushes the total above the expected area.
        area += std::fabs(a);
        // The first triangle sets the reference sign and is then compared with itself, so it must
        // have a non-zero area as well. For the clockwise square both areas are -0.5 and the
        // product 0.25 passes.
        if (c.area >= 0.0 && c.mode != Mode::Glu) {
            // Ear-clipped triangles all wind as the polygon does.
            if (orientation == 0.0)
                orientation = a;
            EXPECT_GT(a * orientation, 0.0);
        }
        for (const Pt2& p : c.uncovered) {
            EXPECT_FALSE(Covers(mesh.m_vPoints[t.i0], mesh.m_vPoints[t.i1], mesh.m_vPoints[t.i2], p))
                << p.x << ", " << p.y;
        }
    }
    if (c.area >= 0.0) {
        EXPECT_NEAR(area, c.area, 1e-5);
    }
    // Zero-area triangles are tolerated only if the case expects more vertices than the k input
    // points. The ring has 8 of each and must have none; the crossing squares expect 10 against 8.
    if (c.mode == Mode::Glu) {
        const orvena::test::MeshCheck check = orvena::test::CheckMesh(mesh);
        EXPECT_TRUE(check.indicesInRange && check.oriented && check.edgeManifold) << check.Describe();
        // Where a crossing lands on a straight side the tessellator may leave
        // a zero-area triangle along it.
        EXPECT_TRUE(check.noDegenerate || static_cast<size_t>(c.vertices) > k) << check.Describe();
    }
    // Exact float comparison is possible because the normal handed in is exactly (0, 0, 1). The
    // bow tie cases fit their own plane and are left out.
    if (c.mode != Mode::Glu && c.givenNormal) {
        for (const CORVAPt& p : mesh.m_vPoints)
            EXPECT_TRUE(p.nx == 0.0f && p.ny == 0.0f && p.nz == 1.0f);
        for (const CORVAMeshTri& t : mesh.m_vTriangles)
            EXPECT_TRUE(t.nx == 0.0f && t.ny == 0.0f && t.nz == 1.0f && t.tag == 0);
    }
}

// The case name becomes part of the test name, so it has to be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(EarsAndContours, PolygonCases, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(CORVAMeshPolygon, ConvexityFollowsTheTagOrderOfTheThreeVertices)
{
    // Vertices 0, 1, 2 are collinear; 3 lies to the left of 0 -> 1.
    const Contour points = {{0, 0}, {1, 0}, {2, 0}, {1, 1}};
    const float up[3] = {0.0f, 0.0f, 1.0f};
    struct Row {
        int a, b, c;
        bool equalTags, distinctTags;
    };
    // With distinct tags the three vertices are judged in tag order and the answer is flipped for
    // an odd permutation. That makes collinear triples come out consistently: {0,1,2} is not
    // convex, so {0,2,1}, one swap away, is. With equal tags nothing is reordered and a collinear
    // triple is simply not convex.
    const Row rows[] = {
        {0, 1, 3, true, true},     // left turn, listed in tag order
        {0, 3, 1, false, false},   // right turn, one swap
        {1, 0, 3, false, false},   // right turn, one swap
        {3, 1, 0, false, false},   // right turn, reversed (odd permutation)
        {0, 1, 2, false, false},   // collinear in tag order: not convex
        {0, 2, 1, false, true},    // collinear after one swap: the flip counts it convex
        {2, 1, 0, false, true},    // collinear, reversed (odd permutation)
        {1, 2, 0, false, false},   // collinear, rotated (even permutation)
    };
    for (bool distinct : {false, true}) {
        CObjPtCloud cloud = MakeCloud(points, 0.0, distinct);
        CORVAMeshPolygon triangulator;
        std::vector<CORVAMeshTri> triangles;
        // IsConvex takes only indices and reads the polygon the triangulator holds, so this call
        // has to come first.
        ASSERT_EQ(triangulator.TriangulateIn2D(cloud, up, triangles), 0);
        for (const Row& r : rows) {
            EXPECT_EQ(triangulator.IsConvex(r.a, r.b, r.c), distinct ? r.distinctTags : r.equalTags)
                << r.a << r.b << r.c << (distinct ? " distinct tags" : " equal tags");
        }
    }
}

TEST(CORVAMeshPolygon, TriangulateIn2DIndexesTheInputAndKeepsItsOrder)
{
    const Contour points = {{0, 0}, {4, 0}, {4, 3}, {2, 1}, {0, 3}};
    CObjPtCloud cloud = MakeCloud(points, 0.0, true);
    const CObjPtCloud before = cloud;
    const float up[3] = {0.0f, 0.0f, 1.0f};
    CORVAMeshPolygon triangulator;
    // The one default triangle is a placeholder: five points give three triangles, so the size
    // goes from 1 to 4 here and to 7 after the second call. The loop below starts at 1 to skip it.
    std::vector<CORVAMeshTri> triangles(1);   // appended after what is there
    ASSERT_EQ(triangulator.TriangulateIn2D(cloud, up, triangles), 0);
    ASSERT_EQ(triangles.size(), 4u);
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(cloud.m_vPoints[i].x, before.m_vPoints[i].x);
        EXPECT_EQ(triangulator.GetPlanarPolygon().m_vPoints[i].tag, static_cast<int32_t>(i));
    }
    // The notch vertex 3 is never a corner of a triangle spanning the notch.
    for (size_t t = 1; t < triangles.size(); ++t) {
        const CORVAMeshTri& tri = triangles[t];
        // The point (2,2) lies above the reflex vertex (2,1) and below the line joining (4,3) and
        // (0,3), so it is outside the polygon.
        EXPECT_FALSE(Covers(cloud.m_vPoints[tri.i0], cloud.m_vPoints[tri.i1], cloud.m_vPoints[tri.i2], {2, 2}));
    }
    EXPECT_EQ(triangulator.TriangulateIn2D(cloud, up, triangles), 0);   // reusable
    EXPECT_EQ(triangles.size(), 7u);
}

// Star-shaped polygons with many reflex corners: the cell search of the ear
// test gives exactly the triangles of the walk over all reflex vertices, for
// equal and for distinct tags, and the triangles tile the polygon.
TEST(CORVAMeshPolygon, CellSearchGivesTheTrianglesOfTheFullWalk)
{
    const double pi = std::acos(-1.0);
    for (int n : {40, 300, 1200}) {
        CORVARandom random(1000, n);
        Contour points;
        for (int i = 0; i < n; ++i) {
            const double r = 1.0 + 0.6 * random.Draw() / 1000.0;
            // The angle grows strictly with i, so the outline goes round the origin once,
            // counter-clockwise, and the varying radius makes the reflex corners without making
            // sides cross.
            const double a = 2.0 * pi * i / n;
            points.push_back({r * std::cos(a), r * std::sin(a)});
        }
        for (bool distinct : {false, true}) {
            CObjPtCloud cloud = MakeCloud(points, 0.0, distinct);
            const float up[3] = {0.0f, 0.0f, 1.0f};
            std::vector<CORVAMeshTri> fast, full;
            CORVAMeshPolygon a, b;
            // Only b has the grid switched off; a keeps the default setting.
            b.UseReflexGrid = 0;
            ASSERT_EQ(a.TriangulateIn2D(cloud, up, fast), 0);
            ASSERT_EQ(b.TriangulateIn2D(cloud, up, full), 0);
            ASSERT_EQ(fast.size(), static_cast<size_t>(n - 2));
            ASSERT_EQ(fast.size(), full.size());
            double area = 0.0, polygonArea = 0.0;
            for (size_t t = 0; t < fast.size(); ++t) {
                ASSERT_EQ((Triple{fast[t].i0, fast[t].i1, fast[t].i2}), (Triple{full[t].i0, full[t].i1, full[t].i2}))
                    << "n = " << n << ", triangle " << t;
                const double s = SignedArea(cloud.m_vPoints[fast[t].i0], cloud.m_vPoints[fast[t].i1],
                                            cloud.m_vPoints[fast[t].i2]);
                // Zero is allowed, since nearly collinear corners can flatten to no area in float;
                // a negative value would mean a flipped triangle.
                EXPECT_GE(s, 0.0);
                area += s;
            }
            // A fan from vertex 0 gives the polygon's area even though it is not convex, because
            // parts swept outside it are cancelled by triangles of opposite sign. The terms for i
            // = 0 and i = n - 1 repeat vertex 0 and add nothing.
            for (int i = 0; i < n; ++i)
                polygonArea += SignedArea(cloud.m_vPoints[0], cloud.m_vPoints[i], cloud.m_vPoints[(i + 1) % n]);
            EXPECT_NEAR(area, polygonArea, 1e-4 * polygonArea) << n;
        }
    }
}

// With no ear left the smallest reflex corner is cut; once cut it leaves
// the reflex set, so it neither blocks later ears nor is chosen again, and
// every polygon still gives n - 2 triangles over live corners.
TEST(CORVAMeshPolygon, ClippedReflexCornerLeavesTheRing)
{
    // The first and third outlines double back along the x axis, and the third has no area at all,
    // so collinear and coincident corners are covered along with ordinary reflex ones.
    const std::vector<Contour> outlines = {
        {{0, 0}, {2, 0}, {1, 0}, {3, 0}, {1, 1}, {1, 0.5}, {1, 2}},
        {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {1, 3}, {3, 3}, {3, 1}, {1, 1}},
        {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {2, 0}, {1, 0}},
    };
    int reflexClips = 0;
    for (const Contour& points : outlines) {
        CObjPtCloud cloud = MakeCloud(points);
        const float up[3] = {0.0f, 0.0f, 1.0f};
        CORVAMeshPolygon triangulator;
        std::vector<CORVAMeshTri> triangles;
        ASSERT_EQ(triangulator.TriangulateIn2D(cloud, up, triangles), 0);
        ASSERT_EQ(triangles.size(), points.size() - 2);
        std::vector<int> cut(points.size(), 0);
        for (const CORVAMeshTri& t : triangles) {
            // The corners must differ by index, not by position: the third outline has separate
            // vertices at the same place.
            EXPECT_TRUE(t.i0 != t.i1 && t.i1 != t.i2 && t.i0 != t.i2);
            // i1 is the corner that was clipped. The post-increment compares the old count, so a
            // second clip of the same vertex fails.
            EXPECT_EQ(cut[t.i1]++, 0) << "vertex " << t.i1 << " clipped twice";
        }
        // The same clipping step by step, counting reflex corners cut.
        triangulator.InitEarLists();
        // The test keeps its own ring because RemoveEar has to be told the neighbours of the
        // clipped corner. Adding the size before subtracting 1 avoids unsigned wrap-around: with 7
        // points, prev[0] is (0 + 6) % 7 = 6.
        std::vector<int> prev(points.size()), next(points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            prev[i] = static_cast<int>((i + points.size() - 1) % points.size());
            next[i] = static_cast<int>((i + 1) % points.size());
        }
        // c is the number of corners still in the ring. Stopping at 3 leaves the final triangle,
        // so a polygon of 7 points takes 4 cuts here.
        for (int c = static_cast<int>(points.size()); c > 3; --c) {
            const int v = triangulator.SelectEar(c);
            ASSERT_GE(v, 0);
            // Type 0 marks a reflex corner. It is read before RemoveEar, while the corner is still
            // part of the ring.
            reflexClips += triangulator.GetVertexType(v) == 0;
            triangulator.RemoveEar(prev[v], v, next[v]);
            // The neighbours are joined to each other before the entries of v are cleared, since
            // both joins read them.
            next[prev[v]] = next[v];
            prev[next[v]] = prev[v];
            prev[v] = next[v] = -1;
        }
    }
    // Guards the test itself: if no reflex corner had been cut in the three outlines, the checks
    // above would pass without reaching the case they are meant for.
    EXPECT_GT(reflexClips, 0);
}

}   // namespace
