#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"
#include "volume/booleans/CORVAIntersection.h"
#include "volume/booleans/CORVAIntersection_Retriangulate.h"

namespace {

using Point2 = std::array<double, 2>;
using Polygon2 = std::vector<Point2>;
using IPoint = CORVAIntersection::IntersectionPoint;
using orvena::test::LogCapture;

CORVAIntersection::PointKey KeyOf(const IPoint& p)
{
    return {p.edgeMesh, std::min(p.firstVertex, p.secondVertex), std::max(p.firstVertex, p.secondVertex), p.triangle};
}

int AddPoint(CORVAIntersection& in, const IPoint& p)
{
    in.m_vPoints.push_back(p);
    const int index = static_cast<int>(in.m_vPoints.size()) - 1;
    in.m_PointMap.emplace(KeyOf(p), index);
    return index;
}

IPoint MakePoint(double x, double y, double z, int edgeMesh, int v0, int v1, int triangle, int twin = -1)
{
    IPoint p;
    p.x = static_cast<float>(x);
    p.y = static_cast<float>(y);
    p.z = static_cast<float>(z);
    p.edgeMesh = static_cast<int8_t>(edgeMesh);
    p.firstVertex = std::min(v0, v1);
    p.secondVertex = std::max(v0, v1);
    p.triangle = triangle;
    p.twin = twin;
    return p;
}

// Barycentric inside test of (x, y) in triangle t of a mesh in z = 0.
bool InTriangle(const CObjTriMesh& mesh, int t, double x, double y)
{
    const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
    const CORVAPt& a = mesh.m_vPoints[static_cast<size_t>(tri.i0)];
    const CORVAPt& b = mesh.m_vPoints[static_cast<size_t>(tri.i1)];
    const CORVAPt& c = mesh.m_vPoints[static_cast<size_t>(tri.i2)];
    auto side = [](double ax, double ay, double bx, double by, double px, double py) {
        return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    };
    return side(a.x, a.y, b.x, b.y, x, y) > 0 && side(b.x, b.y, c.x, c.y, x, y) > 0 &&
           side(c.x, c.y, a.x, a.y, x, y) > 0;
}

int Locate(const CObjTriMesh& mesh, double x, double y)
{
    for (int t = 0; t < mesh.GetNumTriangles(); ++t)
        if (InTriangle(mesh, t, x, y))
            return t;
    return -1;
}

// The tables that the curve stages leave for a planar mesh A crossed by the
// closed polylines of a mesh B standing upright on it: each polyline vertex
// is a crossing of an edge of B with a triangle of A, each crossing of a
// polyline segment with an edge of A a crossing of that edge with a triangle
// of B. A polyline vertex exactly on an edge of A becomes a twin pair, or
// without `linkTwins` two unlinked points at one place, as an edge-edge
// crossing that rounding put inside both triangles. The curves of B stay
// empty, so only A is cut.
void BuildPlanarState(CORVAIntersection& in, const CObjTriMesh& meshA, const std::vector<Polygon2>& polygons,
                      bool linkTwins = true)
{
    in.m_WorkMeshA = meshA;
    CObjTriMesh& a = in.m_WorkMeshA;
    // A vertex of no triangle ahead of the curve vertices: the cut drops it
    // and renumbers the curve vertices.
    CORVAPt unused;
    unused.x = -1.0f;
    a.AddVertex(unused);
    std::set<std::pair<int, int>> edges;
    for (const CORVAMeshTri& t : a.m_vTriangles)
        for (int s = 0; s < 3; ++s)
            edges.emplace(std::min(t.Corner(s), t.Corner((s + 1) % 3)), std::max(t.Corner(s), t.Corner((s + 1) % 3)));
    int bBase = 0;
    for (const Polygon2& polygon : polygons) {
        const int n = static_cast<int>(polygon.size());
        CORVAIntersection::Curve curve;
        for (int i = 0; i < n; ++i) {
            const Point2 v = polygon[static_cast<size_t>(i)], w = polygon[static_cast<size_t>((i + 1) % n)];
            const int bTri = bBase + i;
            std::pair<int, int> on{-1, -1};
            std::vector<std::pair<double, std::pair<int, int>>> crossings;
            for (const auto& e : edges) {
                const CORVAPt& p = a.m_vPoints[static_cast<size_t>(e.first)];
                const CORVAPt& q = a.m_vPoints[static_cast<size_t>(e.second)];
                const double ex = q.x - p.x, ey = q.y - p.y;
                const double cross = ex * (v[1] - p.y) - ey * (v[0] - p.x);
                const double along = (ex * (v[0] - p.x) + ey * (v[1] - p.y)) / (ex * ex + ey * ey);
                if (cross == 0.0 && along > 0.0 && along < 1.0)
                    on = e;
                const double dx = w[0] - v[0], dy = w[1] - v[1];
                const double den = dx * ey - dy * ex;
                if (den == 0.0)
                    continue;
                const double t = ((p.x - v[0]) * ey - (p.y - v[1]) * ex) / den;
                const double u = ((p.x - v[0]) * dy - (p.y - v[1]) * dx) / den;
                if (t > 1e-9 && t < 1.0 - 1e-9 && u > 0.0 && u < 1.0)
                    crossings.push_back({t, e});
            }
            if (on.first >= 0) {
                const double nx = v[0] + 1e-4 * (w[0] - v[0]), ny = v[1] + 1e-4 * (w[1] - v[1]);
                const int q = AddPoint(in, MakePoint(v[0], v[1], 0, 1, bBase + i, bBase + i + 1, Locate(a, nx, ny)));
                const int p = AddPoint(in, MakePoint(v[0], v[1], 0, 0, on.first, on.second, bTri, linkTwins ? q : -1));
                curve.push_back(p);
                curve.push_back(q);
            } else {
                curve.push_back(
                    AddPoint(in, MakePoint(v[0], v[1], 0, 1, bBase + i, bBase + i + 1, Locate(a, v[0], v[1]))));
            }
            std::sort(crossings.begin(), crossings.end());
            for (const auto& c : crossings)
                curve.push_back(AddPoint(in, MakePoint(v[0] + c.first * (w[0] - v[0]), v[1] + c.first * (w[1] - v[1]),
                                                       0, 0, c.second.first, c.second.second, bTri)));
        }
        const auto start = std::find_if(curve.begin(), curve.end(),
                                        [&](int32_t k) { return in.m_vPoints[static_cast<size_t>(k)].edgeMesh == 0; });
        std::rotate(curve.begin(), start, curve.end());
        curve.push_back(curve.front());
        in.m_vCurvesA.push_back(curve);
        bBase += n + 1;
    }
    a.EnsureMeshEdges();
}

double SignedArea(const CObjTriMesh& mesh, const CORVAMeshTri& t)
{
    const CORVAPt& a = mesh.m_vPoints[static_cast<size_t>(t.i0)];
    const CORVAPt& b = mesh.m_vPoints[static_cast<size_t>(t.i1)];
    const CORVAPt& c = mesh.m_vPoints[static_cast<size_t>(t.i2)];
    return 0.5 * ((double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x));
}

bool InsidePolygon(const Polygon2& polygon, double x, double y)
{
    bool inside = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Point2& p = polygon[i];
        const Point2& q = polygon[j];
        if ((p[1] > y) != (q[1] > y) && x < (q[0] - p[0]) * (y - p[1]) / (q[1] - p[1]) + p[0])
            inside = !inside;
    }
    return inside;
}

double PolygonArea(const Polygon2& polygon)
{
    double area = 0.0;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++)
        area += polygon[j][0] * polygon[i][1] - polygon[i][0] * polygon[j][1];
    return 0.5 * std::fabs(area);
}

Polygon2 Star(double cx, double cy, double outer, double inner, int spikes)
{
    Polygon2 star;
    for (int k = 0; k < 2 * spikes; ++k) {
        const double angle = 0.1 + M_PI * k / spikes;
        const double r = k % 2 ? inner : outer;
        star.push_back({cx + r * std::cos(angle), cy + r * std::sin(angle)});
    }
    return star;
}

struct PlanarCase {
    const char* name;
    int nx, ny;
    std::vector<Polygon2> polygons;
    bool linkTwins = true;
};

void PrintTo(const PlanarCase& c, std::ostream* os) { *os << c.name; }

std::vector<PlanarCase> PlanarCases()
{
    return {
        {"square over four cells", 3, 3, {{{0.3, 0.6}, {2.55, 0.35}, {2.6, 2.45}, {0.45, 2.7}}}},
        {"concave star", 4, 4, {Star(2.03, 1.98, 1.7, 0.55, 6)}},
        {"round curve on a fine grid", 6, 6, {Star(3.01, 2.97, 2.2, 2.2, 40)}},
        // The third corner pokes across the edge y = 1: the curve enters and
        // leaves the triangle above through that same edge.
        {"curve leaving through its entry edge", 2, 2, {{{0.3, 0.15}, {0.85, 0.3}, {0.55, 1.1}}}},
        // (1, 0.45) lies on the edge x = 1: an edge-edge crossing (twin pair).
        {"curve through a triangle edge", 2, 2, {{{0.35, 0.2}, {1.0, 0.45}, {1.6, 0.3}, {1.5, 1.6}, {0.4, 1.5}}}},
        {"curve through a triangle edge without twin",
         2,
         2,
         {{{0.35, 0.2}, {1.0, 0.45}, {1.6, 0.3}, {1.5, 1.6}, {0.4, 1.5}}},
         false},
        // Both curves cross both triangles of the first cell: three polygons
        // in each.
        {"two curves through one triangle",
         2,
         2,
         {{{0.2, 0.1}, {0.45, 0.25}, {0.3, 0.5}}, {{0.6, 0.5}, {0.85, 0.7}, {0.65, 0.8}}}},
        {"curve inside one triangle and its neighbour", 1, 1, {{{0.5, 0.2}, {0.8, 0.45}, {0.55, 0.7}, {0.3, 0.6}}}},
    };
}

int CutAlongCurves(CORVAIntersection& in)
{
    in.InsertCurveVertices();
    if (in.CollectCutSegments() != 0)
        return -1;
    return in.RetriangulateCutTriangles();
}

class PlanarCutTest : public testing::TestWithParam<PlanarCase> {};

// The new triangles tile the old surface exactly, keep its orientation and
// normal, run along the curves and split into the inside and the outside of
// every curve without straddling one.
TEST_P(PlanarCutTest, TilesTheSurfaceAlongTheCurves)
{
    const PlanarCase& c = GetParam();
    const CObjTriMesh grid = orvena::test::MakeGrid(c.nx, c.ny);
    CORVAIntersection in;
    BuildPlanarState(in, grid, c.polygons, c.linkTwins);
    ASSERT_EQ(CutAlongCurves(in), 0);
    const CObjTriMesh& mesh = in.m_WorkMeshA;

    std::set<int32_t> curveVertices;
    for (const CORVAIntersection::Curve& curve : in.m_vCurvesA)
        for (const int32_t k : curve)
            curveVertices.insert(in.m_vPoints[static_cast<size_t>(k)].vertexInA);
    EXPECT_EQ(mesh.GetNumPoints(), grid.GetNumPoints() + static_cast<int>(curveVertices.size()));

    double total = 0.0;
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        const double area = SignedArea(mesh, t);
        EXPECT_GT(area, 1e-9) << "triangle (" << t.i0 << ", " << t.i1 << ", " << t.i2 << ") folded or flat";
        EXPECT_EQ(t.nz, 1.0f);
        EXPECT_EQ(t.tag, 0);
        total += area;
    }
    EXPECT_NEAR(total, c.nx * c.ny, 1e-5);
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(mesh);
    EXPECT_TRUE(check.edgeManifold && check.oriented && check.vertexManifold && check.noDegenerate &&
                check.unusedVertices == 0)
        << check.Describe();
    EXPECT_EQ(check.boundaryEdges, 2 * (c.nx + c.ny));

    std::set<std::pair<int32_t, int32_t>> edges;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        for (int s = 0; s < 3; ++s)
            edges.emplace(std::min(t.Corner(s), t.Corner((s + 1) % 3)), std::max(t.Corner(s), t.Corner((s + 1) % 3)));
    for (const CORVAIntersection::Curve& curve : in.m_vCurvesA)
        for (size_t i = 0; i + 1 < curve.size(); ++i) {
            const IPoint& p = in.m_vPoints[static_cast<size_t>(curve[i])];
            const IPoint& q = in.m_vPoints[static_cast<size_t>(curve[i + 1])];
            const CORVAPt& v = mesh.m_vPoints[static_cast<size_t>(p.vertexInA)];
            EXPECT_EQ(v.x, p.x);
            EXPECT_EQ(v.y, p.y);
            if (p.vertexInA != q.vertexInA) {
                EXPECT_TRUE(edges.count({std::min(p.vertexInA, q.vertexInA), std::max(p.vertexInA, q.vertexInA)}))
                    << "no edge from vertex " << p.vertexInA << " to " << q.vertexInA;
            }
        }

    for (const Polygon2& polygon : c.polygons) {
        double inside = 0.0;
        for (const CORVAMeshTri& t : mesh.m_vTriangles) {
            double g[2] = {0.0, 0.0};
            for (int k = 0; k < 3; ++k) {
                g[0] += mesh.m_vPoints[static_cast<size_t>(t.Corner(k))].x / 3.0;
                g[1] += mesh.m_vPoints[static_cast<size_t>(t.Corner(k))].y / 3.0;
            }
            if (InsidePolygon(polygon, g[0], g[1]))
                inside += SignedArea(mesh, t);
        }
        EXPECT_NEAR(inside, PolygonArea(polygon), 1e-5);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlanarCutTest, testing::ValuesIn(PlanarCases()),
                         [](const testing::TestParamInfo<PlanarCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// One thread and four give the same triangles in the same order.
TEST(IntersectionCut, ThreadCountDoesNotChangeTheCut)
{
    for (const PlanarCase& c : PlanarCases()) {
        std::vector<std::vector<int32_t>> corners;
        for (const int threads : {1, 4}) {
            orvena::objects::SetMeshLoopThreadOverride(threads);
            CORVAIntersection in;
            BuildPlanarState(in, orvena::test::MakeGrid(c.nx, c.ny), c.polygons, c.linkTwins);
            EXPECT_EQ(CutAlongCurves(in), 0) << c.name;
            std::vector<int32_t> list;
            for (const CORVAMeshTri& t : in.m_WorkMeshA.m_vTriangles)
                list.insert(list.end(), {t.i0, t.i1, t.i2});
            corners.push_back(list);
        }
        orvena::objects::SetMeshLoopThreadOverride(0);
        EXPECT_EQ(corners[0], corners[1]) << c.name;
    }
}

// The 2 x 2 grid: triangle 2 c + 0 = (a, a + 1, a + 4) and 2 c + 1 =
// (a, a + 4, a + 3) of cell c with lower-left vertex a.
TEST(IntersectionCut, FindCommonTriangleEdges)
{
    struct Row {
        int entry, exit;
        int result, entryAfter, exitAfter;
    };
    const Row rows[] = {
        {2, 2, 2, 2, 3},     // one inner edge twice: the exit names it from the other side
        {0, 0, 2, 0, 0},     // one border edge twice: nothing to turn
        {2, 3, 2, 2, 3},     // the same edge seen from both sides
        {0, 1, 1, 0, 1},     // one triangle
        {0, 3, 1, 0, 2},     // the exit's triangle lies across it
        {3, 1, 1, 2, 1},     // the entry's triangle lies across it
        {11, 3, 1, 1, 2},    // both edges border triangle 0
        {0, 22, 0, 0, 22},   // no common triangle
        {-1, 3, 0, -1, 3},   // an edge without triangle
    };
    for (const Row& row : rows) {
        CORVAIntersection in;
        in.m_WorkMeshA = orvena::test::MakeGrid(2, 2);
        int32_t entry = row.entry, exit = row.exit;
        EXPECT_EQ(in.FindCommonTriangleEdges(0, entry, exit), row.result) << row.entry << " " << row.exit;
        EXPECT_EQ(entry, row.entryAfter) << row.entry << " " << row.exit;
        EXPECT_EQ(exit, row.exitAfter) << row.entry << " " << row.exit;
    }
}

// Tables of a single triangle (0, 0), (4, 0), (0, 4) whose curve 0 holds the
// listed points (x, y, edge mesh, edge of A for points of mesh 0); vertex
// numbers follow the points from 3 on.
struct HandPoint {
    double x, y;
    int edgeMesh, v0, v1;
};

void BuildTriangleState(CORVAIntersection& in, const std::vector<HandPoint>& points)
{
    CObjTriMesh tri;
    for (const auto& p : {std::array<float, 2>{0, 0}, {4, 0}, {0, 4}}) {
        CORVAPt v;
        v.x = p[0];
        v.y = p[1];
        tri.AddVertex(v);
    }
    CORVAMeshTri t(0, 1, 2);
    t.nz = 1.0f;
    tri.m_vTriangles.push_back(t);
    in.m_WorkMeshA = tri;
    CORVAIntersection::Curve curve;
    for (size_t k = 0; k < points.size(); ++k) {
        IPoint p = MakePoint(points[k].x, points[k].y, 0, points[k].edgeMesh, points[k].v0, points[k].v1, 0);
        p.vertexInA = 3 + static_cast<int32_t>(k);
        curve.push_back(AddPoint(in, p));
        CORVAPt v;
        v.x = p.x;
        v.y = p.y;
        in.m_WorkMeshA.AddVertex(v);
    }
    in.m_vCurvesA.push_back(curve);
    in.m_WorkMeshA.EnsureMeshEdges();
}

std::vector<int32_t> Tags(const CObjPtCloud& cloud)
{
    std::vector<int32_t> tags;
    for (const CORVAPt& p : cloud.m_vPoints)
        tags.push_back(p.tag);
    return tags;
}

// Loops of the triangle (0, 0), (4, 0), (0, 4) cut by hand-made passages of
// curve 0, as vertex numbers: the corners 0, 1, 2 and the curve points from
// 3 on. Every loop runs in the triangle's corner order.
TEST(IntersectionCut, BuildTrianglePolygons)
{
    struct Row {
        const char* name;
        std::vector<HandPoint> curve;
        std::vector<CORVAIntersection::CutSegment> segments;
        std::vector<std::vector<int32_t>> loops;
        bool tie = false;   // two chains leave one point of an edge
    };
    const Row rows[] = {
        {"one passage cuts a corner off",
         {{2, 0, 0, 0, 1}, {1.5, 1.5, 1, 0, 0}, {2, 2, 0, 1, 2}},
         {{0, 0, 1, 0, 0, 2}},
         {{0, 3, 4, 5, 2}, {3, 1, 5, 4}}},
        {"leaving through the entry edge",
         {{1, 0, 0, 0, 1}, {2, 1, 1, 0, 0}, {3, 0, 0, 0, 1}},
         {{0, 0, 0, 0, 0, 2}},
         {{0, 3, 4, 5, 1, 2}, {3, 5, 4}}},
        // The curve touches the first edge at (2, 0) from inside: two chains
        // leave that point, and no loop shrinks to the point alone.
        {"curve touching an edge",
         {{0, 1, 0, 2, 0}, {1, 0.8, 1, 0, 0}, {2, 0, 0, 0, 1}, {2.5, 0.8, 1, 0, 0}, {2.5, 1.5, 0, 1, 2}},
         {{0, 2, 0, 0, 0, 2}, {0, 0, 1, 0, 2, 4}},
         {{0, 5, 4, 3}, {5, 1, 7, 6}, {7, 2, 3, 4, 5, 6}},
         true},
    };
    for (const Row& row : rows) {
        for (const int verbose : {0, 1}) {
            LogCapture log;
            CORVAIntersection in;
            in.m_pMonitor = log.Monitor();
            BuildTriangleState(in, row.curve);
            std::vector<CORVAIntersection::PolygonChain> chains;
            std::vector<CORVAPt> points;
            std::vector<CObjPtCloud> polygons(row.segments.size() + 1);
            ASSERT_EQ(in.BuildTrianglePolygons(row.segments, chains, points, polygons, verbose), 0) << row.name;
            std::vector<std::vector<int32_t>> loops;
            for (const CObjPtCloud& polygon : polygons)
                if (polygon.GetNumPoints() > 0)
                    loops.push_back(Tags(polygon));
            EXPECT_EQ(loops, row.loops) << row.name;
            const std::string count = "num curve segments = " + std::to_string(2 * row.segments.size());
            EXPECT_EQ(log.Contains(count), verbose == 1) << row.name;
            EXPECT_EQ(log.Contains("d = dMin!"), verbose == 1 && row.tie) << row.name;
        }
    }
}

// The loop body for one cut triangle of B: new triangles in B's list with the
// cut triangle's normal and tag 0, covering it, and the cut triangle marked
// for deletion; a loop that failed already does nothing.
TEST(IntersectionCut, RetriangulateCutTriangle)
{
    for (const int statusBefore : {0, -1}) {
        CORVAIntersection in;
        BuildTriangleState(in, {{2, 0, 0, 0, 1}, {1.5, 1.5, 1, 0, 0}, {2, 2, 0, 1, 2}});
        std::swap(in.m_WorkMeshA, in.m_WorkMeshB);
        std::swap(in.m_vCurvesA, in.m_vCurvesB);
        for (IPoint& p : in.m_vPoints)
            std::swap(p.vertexInA, p.vertexInB);
        in.m_vCutSegments = {{1, 0, 1, 0, 0, 2}};
        CORVAIntersection::RetriangulationScratch scratch;
        std::vector<CORVAMeshTri> newA, newB;
        int status = statusBefore;
        in.RetriangulateCutTriangle(0, 1, newA, newB, scratch, status);
        EXPECT_EQ(status, statusBefore);
        EXPECT_TRUE(newA.empty());
        if (statusBefore != 0) {
            EXPECT_TRUE(newB.empty());
            EXPECT_EQ(in.m_WorkMeshB.m_vTriangles[0].tag, 0);
            continue;
        }
        ASSERT_EQ(newB.size(), 5u);   // a pentagon and a quadrilateral
        double area = 0.0;
        for (const CORVAMeshTri& t : newB) {
            EXPECT_EQ(t.nz, 1.0f);
            EXPECT_EQ(t.tag, 0);
            area += SignedArea(in.m_WorkMeshB, t);
        }
        EXPECT_NEAR(area, 8.0, 1e-6);
        EXPECT_EQ(in.m_WorkMeshB.m_vTriangles[0].tag, -1);
    }
}

// Hand-made passages that no triangle can take: the cutting fails and says so
// through its result.
TEST(IntersectionCut, PassagesWithoutTriangleFail)
{
    struct Row {
        const char* name;
        std::vector<HandPoint> points;   // curve 0, closed by repeating its first point
    };
    // A 1 x 1 grid: triangles (0, 1, 3) and (0, 3, 2).
    const Row rows[] = {
        {"leaves through its entry edge without an inner point", {{0.3, 0, 0, 0, 1}, {0.6, 0, 0, 0, 1}}},
        {"inner point of a triangle on neither side", {{0.3, 0, 0, 0, 1}, {0.2, 0.7, 1, 0, 0}, {0.6, 0, 0, 0, 1}}},
    };
    for (const Row& row : rows) {
        CORVAIntersection in;
        in.m_WorkMeshA = orvena::test::MakeGrid(1, 1);
        CORVAIntersection::Curve curve;
        for (const HandPoint& h : row.points)
            curve.push_back(AddPoint(in, MakePoint(h.x, h.y, 0, h.edgeMesh, h.v0, h.v1, h.edgeMesh ? 1 : 0)));
        curve.push_back(curve.front());
        in.m_vCurvesA.push_back(curve);
        in.InsertCurveVertices();
        EXPECT_EQ(in.CollectCutSegments(), -1) << row.name;
    }
    // Two points on edges of A that share no triangle.
    CORVAIntersection in;
    in.m_WorkMeshA = orvena::test::MakeGrid(3, 1);
    const int p = AddPoint(in, MakePoint(0.5, 0, 0, 0, 0, 1, 0));
    const int q = AddPoint(in, MakePoint(2.5, 1, 0, 0, 6, 7, 0));
    in.m_vCurvesA.push_back({p, q, p});
    in.InsertCurveVertices();
    EXPECT_EQ(in.CollectCutSegments(), -1);
}

// A passage without an inner point that enters and leaves through one edge
// leaves a loop of one point, which no triangulation fills: the loop status
// turns the whole cutting into a failure and no triangle changes.
TEST(IntersectionCut, UnfillablePolygonFailsTheCutting)
{
    CORVAIntersection in;
    BuildTriangleState(in, {{1, 0, 0, 0, 1}, {3, 0, 0, 0, 1}});
    in.m_vCutSegments = {{0, 0, 0, 0, 0, 1}};
    const std::vector<CORVAMeshTri> before = in.m_WorkMeshA.m_vTriangles;
    EXPECT_EQ(in.RetriangulateCutTriangles(), -1);
    ASSERT_EQ(in.m_WorkMeshA.GetNumTriangles(), 1);
    EXPECT_EQ(in.m_WorkMeshA.m_vTriangles[0].i1, before[0].i1);
}

}   // namespace
