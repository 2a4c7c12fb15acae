// Intersection curves: edge-edge links, tracing, curves inside one triangle,
// storing once for each mesh, and the helpers around them.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "objects/CORVAMeshEdges.h"
#include "objects/document/CORVAView.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"
#include "volume/booleans/CORVAIntersection.h"

namespace {

using orvena::test::LogCapture;
using orvena::test::MakeCube;
using orvena::test::MakeIcosphere;
using orvena::test::MakeMeshOf;
using orvena::test::Transformed;
using Curve = CORVAIntersection::Curve;
using IP = CORVAIntersection::IntersectionPoint;

// Holds one run over a mesh pair together with what the run points to. Members are destroyed in
// reverse order, so log, declared first, outlives the intersection that keeps a pointer to its
// monitor.
struct Session {
    LogCapture log;
    CORVAIntersection intersection;
    CObjTriMesh result;
    Session(const CObjTriMesh& a, const CObjTriMesh& b)
    {
        // The monitor is set before the meshes, so whatever the setup logs already reaches this
        // session's log.
        intersection.m_pMonitor = log.Monitor();
        intersection.SetInputMeshes(a, b, result);
    }
    // The stages before the single-triangle curves.
    int TraceCurves()
    {
        CORVAIntersection& x = intersection;
        // The short-circuit keeps the stages in their required order and stops at the first one
        // that fails. Zero intersection points count as a failure too, since the caller needs a
        // curve to look at.
        if (x.CorrectVerticesOnTriangles() != 0 || x.ComputeIntersectionPoints() <= 0 || x.ResolveVertexHits() != 0 ||
            x.LinkEdgeEdgeIntersections() != 0)
            return -1;
        // The curves are still open here: StoreCurves has not run, so the first point is not
        // repeated at the end.
        return x.BuildCurves();
    }
};

// The triangles of mesh m that hold the point: the two of its edge when it
// lies on an edge of m, else the crossed triangle.
std::set<int32_t> TrianglesOf(CORVAIntersection& x, const IP& p, int m)
{
    std::set<int32_t> out;
    // A point is where an edge of edgeMesh meets a triangle of the other mesh, so on that other
    // mesh there is exactly one triangle to report.
    if (p.edgeMesh != m) {
        out.insert(p.triangle);
        return out;
    }
    // Both slots start at -1 and negative entries are skipped below, so an edge with one triangle
    // gives a set of one.
    int32_t ids[2] = {-1, -1};
    // The edge table must exist before GetMeshEdges is dereferenced on the next line.
    x.WorkMesh(m).EnsureMeshEdges();
    x.WorkMesh(m).GetMeshEdges()->GetEdgeTriangles(p.firstVertex, p.secondVertex, ids);
    // The ids number triangle corners, three to a triangle, so dividing by 3 gives the triangle:
    // ids 30, 31 and 32 all belong to triangle 10.
    for (int32_t id : ids)
        if (id >= 0)
            out.insert(id / 3);
    return out;
}

// True when the sets have a common member. An empty set shares nothing, so a point for which no
// triangle was found makes the chain check fail instead of slipping through.
bool Share(const std::set<int32_t>& a, const std::set<int32_t>& b)
{
    for (int32_t v : a)
        if (b.count(v))
            return true;
    return false;
}

// Two consecutive points of a curve bound a piece of it that lies in one
// triangle of A and one triangle of B; twins stand at one place.
void ExpectCurvesAreChainsOfTrianglePairs(CORVAIntersection& x, const std::vector<Curve>& curves)
{
    for (size_t k = 0; k < curves.size(); ++k) {
        const Curve& c = curves[k];
        for (size_t i = 0; i < c.size(); ++i) {
            const IP& p = x.m_vPoints[static_cast<size_t>(c[i])];
            // The modulo joins the last point to the first, so the closing piece is checked as
            // well. In a curve of 4 points, i = 3 is paired with point 0.
            const IP& q = x.m_vPoints[static_cast<size_t>(c[(i + 1) % c.size()])];
            // The link is held by one point of a twin pair, so both directions are tried. The step
            // between twins has no length, and there is no piece of curve to check.
            if (p.twin == c[(i + 1) % c.size()] || q.twin == c[i])
                continue;
            // The two points need a common triangle on both meshes. Sharing one on a single mesh
            // would still allow a curve that jumps across the other.
            for (int m = 0; m < 2; ++m)
                EXPECT_TRUE(Share(TrianglesOf(x, p, m), TrianglesOf(x, q, m)))
                    << "curve " << k << ", points " << i << " and " << i + 1 << ", mesh " << m;
        }
    }
}

TEST(IntersectionCurves, ClosedCasesGiveChainsThroughEveryPointOnce)
{
    // The expected curves count holds for both meshes after storing. The twins flag says whether
    // the case must produce edge-on-edge pairs, so a case that unexpectedly gains or loses them
    // fails.
    struct Case {
        const char* name;
        CObjTriMesh a, b;
        size_t curves;
        bool twins;
    };
    // The small spheres have radius 0.5 and stand about 2 apart, so they do not touch each other.
    // Each has its centre about 1 from that of the unit sphere, between 1 - 0.5 and 1 + 0.5, so
    // each cuts it in one loop, two in all.
    CObjTriMesh twoSpheres = MakeIcosphere(2, 0.5f, 1.0f, 0.05f, 0.03f);
    twoSpheres.AppendMesh(MakeIcosphere(2, 0.5f, -1.0f, 0.07f, -0.02f));
    twoSpheres.ComputeBoundingBox();
    std::vector<Case> cases;
    cases.push_back({"crossing spheres", MakeIcosphere(3, 1.0f), MakeIcosphere(3, 0.8f, 0.9f, 0.11f, 0.07f), 1, false});
    cases.push_back({"one sphere through two", MakeIcosphere(3, 1.0f), twoSpheres, 2, false});
    // B's corner at (0.45, 0.37, 0.29) lies inside A and the opposite one, 0.8 further along each
    // axis, lies outside, which gives one loop. Because 0.45 and 0.37 differ, the vertical edge at
    // that corner misses the diagonal of the top face.
    cases.push_back(
        {"generic crossing boxes", MakeCube(), Transformed(MakeCube(), 0.8f, 0.45f, 0.37f, 0.29f), 1, false});
    // B's vertical edge at x = y = 0.5 crosses A's top face on its diagonal.
    cases.push_back(
        {"boxes crossing edge on edge", MakeCube(), Transformed(MakeCube(), 1.0f, 0.5f, 0.5f, 0.25f), 1, true});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session run(c.a, c.b);
        CORVAIntersection& x = run.intersection;
        // ComputeIntersection leaves the curves open and in m_vCurvesA. The checks down to
        // StoreCurves depend on that, as a closing repeat would count a point twice.
        ASSERT_EQ(x.ComputeIntersection(), 0) << run.log.Text();
        ASSERT_EQ(x.m_vCurvesA.size(), c.curves);
        EXPECT_TRUE(run.log.Contains("Build curves: " + std::to_string(c.curves) + " curves"));
        // Every point the map still holds is on exactly one curve, once.
        std::multiset<int32_t> onCurves;
        // A multiset keeps duplicates, so a point visited twice shows. Equal sizes together with a
        // count of 1 for each index in the map mean that the curves and the map hold exactly the
        // same points.
        for (const Curve& curve : x.m_vCurvesA)
            onCurves.insert(curve.begin(), curve.end());
        EXPECT_EQ(onCurves.size(), x.m_PointMap.size());
        for (const auto& [key, index] : x.m_PointMap) {
            EXPECT_EQ(onCurves.count(index), 1u);
            EXPECT_EQ(x.m_vPoints[static_cast<size_t>(index)].footPointClass, CORVAIntersection::FOOT_PT_INNER);
        }
        ExpectCurvesAreChainsOfTrianglePairs(x, x.m_vCurvesA);
        int twins = 0;
        for (const Curve& curve : x.m_vCurvesA)
            for (size_t i = 0; i < curve.size(); ++i) {
                // Since the other point of a pair must have twin -1, checked below, a pair is
                // counted once, at the point that carries the link.
                const int32_t twin = x.m_vPoints[static_cast<size_t>(curve[i])].twin;
                if (twin < 0)
                    continue;
                ++twins;
                // A twin pair is passed as two consecutive points.
                const int32_t before = curve[(i + curve.size() - 1) % curve.size()];
                // Both neighbours wrap round, because a pair may straddle the start of the curve.
                // Adding the size before subtracting 1 keeps the unsigned index from underflowing:
                // for i = 0 and 8 points, (0 + 8 - 1) % 8 = 7.
                const int32_t after = curve[(i + 1) % curve.size()];
                EXPECT_TRUE(twin == before || twin == after);
                const IP& p = x.m_vPoints[static_cast<size_t>(curve[i])];
                const IP& q = x.m_vPoints[static_cast<size_t>(twin)];
                EXPECT_NE(p.edgeMesh, q.edgeMesh);
                // The comparison is exact on purpose: twins must have identical coordinates, not
                // merely close ones.
                EXPECT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z);
                EXPECT_EQ(q.twin, -1);
            }
        EXPECT_EQ(twins > 0, c.twins);

        // Storing rewrites m_vCurvesA and fills m_vCurvesB, so the checks on open curves have to
        // come before it.
        ASSERT_EQ(x.StoreCurves(), 0);
        EXPECT_TRUE(run.log.Contains("Store curves: success!"));
        ASSERT_EQ(x.m_vCurvesB.size(), c.curves);
        for (size_t k = 0; k < c.curves; ++k)
            for (int m = 0; m < 2; ++m) {
                const Curve& stored = m == 0 ? x.m_vCurvesA[k] : x.m_vCurvesB[k];
                ASSERT_GE(stored.size(), 3u);
                EXPECT_EQ(stored.front(), stored.back());
                // The number of distinct points: the last entry repeats the first, which makes n -
                // 1 the point before the start when going round the loop.
                const size_t n = stored.size() - 1;
                // Starts on an edge of its mesh, after a point on the other's.
                EXPECT_EQ(x.m_vPoints[static_cast<size_t>(stored[0])].edgeMesh, m);
                EXPECT_EQ(x.m_vPoints[static_cast<size_t>(stored[n - 1])].edgeMesh, 1 - m);
            }
    }
}

TEST(IntersectionCurves, EdgeOnEdgeCrossingLeavesOnePointWithATwin)
{
    // B's vertical edge at x = y = 0.5 crosses A's top face at its centre,
    // which lies on the face's diagonal.
    Session run(MakeCube(), Transformed(MakeCube(), 1.0f, 0.5f, 0.5f, 0.25f));
    CORVAIntersection& x = run.intersection;
    ASSERT_EQ(x.CorrectVerticesOnTriangles(), 0);
    ASSERT_GT(x.ComputeIntersectionPoints(), 0);
    ASSERT_EQ(x.ResolveVertexHits(), 0);
    // Classes 1 to 3 mark hits on an edge of the crossed triangle. Some must exist before linking,
    // or the checks after it would prove nothing.
    int edgeClass = 0;
    for (const auto& [key, index] : x.m_PointMap) {
        const int cls = x.m_vPoints[static_cast<size_t>(index)].footPointClass;
        edgeClass += cls >= 1 && cls <= 3;
    }
    ASSERT_GT(edgeClass, 0);
    const size_t before = x.m_PointMap.size();
    ASSERT_EQ(x.LinkEdgeEdgeIntersections(), 0);
    EXPECT_TRUE(run.log.Contains(" edge-edge intersections"));
    // Linking takes entries out of the map, and those that stay must all be of the inner class, so
    // no edge hit is left for the tracing to meet.
    EXPECT_LT(x.m_PointMap.size(), before);
    for (const auto& [key, index] : x.m_PointMap)
        EXPECT_EQ(x.m_vPoints[static_cast<size_t>(index)].footPointClass, CORVAIntersection::FOOT_PT_INNER);
}

TEST(IntersectionCurves, FailuresOfTheTracingAreLoggedAndReturned)
{
    // All texts in lines must appear in the log, in any order; the return value is -1 for both
    // cases.
    struct Case {
        const char* name;
        CObjTriMesh a, b;
        std::vector<std::string> lines;
    };
    // In the first case the plate spans y from 0.2 to 0.8 and crosses the cube's face at x = 1.
    // The cut ends at the plate's two borders there, so it can never close into a loop.
    std::vector<Case> cases;
    // A square plate whose border lies inside the cube.
    cases.push_back({"open mesh with its border inside",
                     MakeCube(),
                     MakeMeshOf({{0.3f, 0.2f, 0.5f}, {1.5f, 0.2f, 0.5f}, {1.5f, 0.8f, 0.55f}, {0.3f, 0.8f, 0.55f}},
                                {{0, 1, 2}, {0, 2, 3}}),
                     {"Bordered Mesh!"}});
    // Where the curve only touches an edge of one mesh while it crosses an
    // edge of the other (at (0.5, 1, 0.5) and its like), the linked pair
    // stands for a passage that does not happen; the tracing stops, and the
    // Boolean operations try again with B shifted.
    cases.push_back({"edge touching an edge",
                     MakeCube(),
                     Transformed(MakeCube(), 1.0f, 0.5f, 0.5f, 0.5f),
                     {"Finding edge of M2 intersecting M1 in nbTri1 failed!", "cloud = 1, point = "}});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session run(c.a, c.b);
        // A failed trace is reported by the return value and the log together. Callers see -1,
        // while the log tells which step gave up.
        EXPECT_EQ(run.intersection.ComputeIntersection(), -1);
        for (const std::string& line : c.lines)
            EXPECT_TRUE(run.log.Contains(line)) << line << "\n" << run.log.Text();
    }
}

TEST(IntersectionCurves, EmptyTablesLogZeroCountsAndStoreNothing)
{
    // B is moved 5 along x, far from the unit cube, and no points are computed. Each stage
    // therefore meets empty tables and must report success with a count of zero, not an error.
    Session run(MakeCube(), Transformed(MakeCube(), 1.0f, 5, 0, 0));
    CORVAIntersection& x = run.intersection;
    EXPECT_EQ(x.LinkEdgeEdgeIntersections(), 0);
    EXPECT_EQ(x.BuildCurves(), 0);
    EXPECT_EQ(x.ResolveSingleTriangleCurves(), 0);
    EXPECT_EQ(x.StoreCurves(), 0);
    for (const char* line : {"0 edge-edge intersections", "Build curves: 0 curves",
                             "0/0 single triangle intersection curves", "Store curves: success!"})
        EXPECT_TRUE(run.log.Contains(line)) << line;
    EXPECT_TRUE(x.m_vCurvesA.empty());
    EXPECT_TRUE(x.m_vCurvesB.empty());
}

TEST(StoreCurves, EachMeshGetsTheCurveFromItsFirstChangeClosedByARepeat)
{
    // StoreCurves is driven here with hand-made points in which nothing but edgeMesh is set, so
    // the expected order follows from the mesh pattern alone.
    struct Case {
        const char* name;
        std::vector<std::vector<int>> meshes;   // edge mesh of each point, per curve
        int result;
        std::vector<Curve> a, b;   // expected, in point numbers
        const char* line;
    };
    // A mesh's curve starts at the first point, searching from number 1 and trying 0 last, that
    // lies on its edge and follows one on the other mesh's. For 0, 0, 1, 1, 0, 1 that is point 4
    // for A and point 2 for B. For 0, 0, 1, 1 A finds its change at the wrap, from 3 to 0. Without
    // a change there is no start, and storing fails.
    const Case cases[] = {
        {"alternating", {{0, 1, 0, 1}}, 0, {{2, 3, 0, 1, 2}}, {{1, 2, 3, 0, 1}}, "Store curves: success!"},
        {"runs of two", {{0, 0, 1, 1, 0, 1}}, 0, {{4, 5, 0, 1, 2, 3, 4}}, {{2, 3, 4, 5, 0, 1, 2}}, nullptr},
        {"one run on each mesh", {{0, 0, 1, 1}}, 0, {{0, 1, 2, 3, 0}}, {{2, 3, 0, 1, 2}}, nullptr},
        {"starting on B", {{1, 0, 0, 1}}, 0, {{1, 2, 3, 0, 1}}, {{3, 0, 1, 2, 3}}, nullptr},
        {"one point", {{0}}, -1, {}, {}, "Building curve 0/1: search for first change failed"},
        {"one mesh only", {{0, 1, 0, 1}, {1, 1, 1}}, -1, {}, {}, "Building curve 1/2: search for first change failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session run(MakeCube(), MakeCube());
        CORVAIntersection& x = run.intersection;
        // Maps the point numbers of the case table to real indices in m_vPoints, so the expected
        // lists can count from 0 in each curve.
        std::vector<std::vector<int32_t>> numbers;
        for (const auto& meshes : c.meshes) {
            Curve curve;
            for (int m : meshes) {
                IP p;
                p.edgeMesh = static_cast<int8_t>(m);
                // The index is the table size before the push, so it must be taken before the
                // point is added.
                curve.push_back(static_cast<int32_t>(x.m_vPoints.size()));
                x.m_vPoints.push_back(p);
            }
            numbers.push_back(curve);
            x.m_vCurvesA.push_back(curve);
        }
        EXPECT_EQ(x.StoreCurves(), c.result);
        if (c.line) {
            EXPECT_TRUE(run.log.Contains(c.line)) << run.log.Text();
        }
        // After a failure the contents of the curve tables are not checked; the result and the log
        // line are all that is expected.
        if (c.result != 0)
            continue;
        ASSERT_EQ(x.m_vCurvesA.size(), c.a.size());
        for (size_t k = 0; k < c.a.size(); ++k) {
            Curve a, b;
            for (int32_t i : c.a[k])
                a.push_back(numbers[k][static_cast<size_t>(i)]);
            for (int32_t i : c.b[k])
                b.push_back(numbers[k][static_cast<size_t>(i)]);
            EXPECT_EQ(x.m_vCurvesA[k], a);
            EXPECT_EQ(x.m_vCurvesB[k], b);
        }
    }
}

TEST(SingleTriangleCurves, ASplitTriangleGivesACurveOnBothMeshes)
{
    // A 10 mm box; a 1 mm box pierces its top face inside one triangle.
    const CObjTriMesh big = Transformed(MakeCube(), 10.0f, -5, -5, -5);
    // The small box covers x 1 to 2, y -3 to -2 and z 4.5 to 5.5, so it pierces the top face at z
    // = 5. There y stays below x, which keeps the whole loop on one side of the diagonal.
    const CObjTriMesh small = Transformed(MakeCube(), 1.0f, 1.0f, -3.0f, 4.5f);
    Session run(big, small);
    CORVAIntersection& x = run.intersection;
    ASSERT_EQ(run.TraceCurves(), 0);
    ASSERT_EQ(x.m_vCurvesA.size(), 1u);
    int mesh = -1, triangle = -1;
    // All points of this loop lie on edges of the small box, so the curve never crosses an edge of
    // the big one. The mesh reported is the one whose triangle contains the loop.
    ASSERT_TRUE(x.IsSingleTriangleCurve(x.m_vCurvesA[0], mesh, triangle));
    EXPECT_EQ(mesh, 0);
    EXPECT_EQ(triangle, 10);   // first triangle of the top face, where y < x

    // Its listing and log lines.
    const size_t vertices = x.m_WorkMeshA.m_vPoints.size();
    {
        // Resolving splits the triangle and changes the meshes and curves, so it runs on a copy.
        // The original stays unsplit for the steps further down.
        CORVAIntersection copy;
        copy.m_pMonitor = run.log.Monitor();
        CObjTriMesh result;
        // The work meshes serve as inputs, so the triangle and vertex numbers in the copied points
        // and curves still fit them.
        copy.SetInputMeshes(x.m_WorkMeshA, x.m_WorkMeshB, result);
        copy.m_PointMap = x.m_PointMap;
        copy.m_vPoints = x.m_vPoints;
        copy.m_vCurvesA = x.m_vCurvesA;
        // The log is shared with the session; clearing it makes sure the lines found come from
        // this call.
        run.log.Clear();
        EXPECT_EQ(copy.ResolveSingleTriangleCurves(), 0);
        for (const char* line : {"1/1 single triangle intersection curves", "Curves in mesh 0, triangle 10:", "  0"})
            EXPECT_TRUE(run.log.Contains(line)) << line << "\n" << run.log.Text();
    }

    // Without a split the curve cannot be stored.
    CORVAIntersection failing;
    // No meshes are set: the points and curves are enough for StoreCurves to fail, as every point
    // is on an edge of mesh 1 and there is no change to start from.
    failing.m_pMonitor = run.log.Monitor();
    failing.m_vPoints = x.m_vPoints;
    failing.m_vCurvesA = x.m_vCurvesA;
    EXPECT_EQ(failing.StoreCurves(), -1);

    // The interior point splits the triangle; the crossings are recomputed.
    std::vector<CObjPtCloud> clouds(2);
    CORVAPt centre;
    // The centre of the pierced square, x 1 to 2 and y -3 to -2, in the plane of the top face.
    centre.x = 1.5f;
    centre.y = -2.5f;
    centre.z = 5.0f;
    // The tag carries the number of the triangle that the point splits.
    centre.tag = 10;
    clouds[0].AddPoint(centre);
    ASSERT_EQ(x.RecomputeSubdividedCrossings(clouds), 0);
    EXPECT_EQ(x.m_WorkMeshA.m_vPoints.size(), vertices + 1);
    // One of the 12 triangles is replaced by three around the new point: 12 - 1 + 3 = 14.
    EXPECT_EQ(x.m_WorkMeshA.m_vTriangles.size(), 14u);
    ASSERT_EQ(x.m_vCurvesA.size(), 1u);
    // The new edges run from inside the loop to the triangle's corners and must cross it. That
    // puts points on edges of A into the curve, which gives StoreCurves the change it lacked
    // before.
    bool onA = false, onB = false;
    for (int32_t i : x.m_vCurvesA[0]) {
        onA |= x.m_vPoints[static_cast<size_t>(i)].edgeMesh == 0;
        onB |= x.m_vPoints[static_cast<size_t>(i)].edgeMesh == 1;
    }
    EXPECT_TRUE(onA && onB);
    ExpectCurvesAreChainsOfTrianglePairs(x, x.m_vCurvesA);
    // The split must leave no marks behind in the triangle tags.
    for (const CORVAMeshTri& tri : x.m_WorkMeshA.m_vTriangles)
        EXPECT_EQ(tri.tag, 0);
    EXPECT_EQ(x.StoreCurves(), 0);
}

TEST(CurveHelpers, OrientedEdgeIdFollowsTheCornerOrderOfTheLowerTriangle)
{
    struct Case {
        int32_t p, q;
        int id;
        int32_t expectedP, expectedQ;
    };
    // Cube triangle 0 is (0, 2, 3), triangle 1 (0, 3, 1).
    const Case cases[] = {
        {0, 2, 0, 0, 2}, {2, 0, 0, 0, 2}, {3, 0, 2, 3, 0}, {0, 3, 2, 3, 0}, {0, 7, -1, 0, 7},
    };
    Session run(MakeCube(), MakeCube());
    for (const Case& c : cases) {
        // The call takes both numbers by reference and may swap them, so it gets copies.
        int32_t p = c.p, q = c.q;
        EXPECT_EQ(run.intersection.GetOrientedEdgeId(0, p, q), c.id) << c.p << "-" << c.q;
        EXPECT_EQ(p, c.expectedP);
        EXPECT_EQ(q, c.expectedQ);
    }
}

// Point-in-polygon by crossings in the xy plane.
bool InsidePolygon(const std::vector<std::array<float, 2>>& poly, float x, float y)
{
    bool inside = false;
    // j trails i and starts at the last vertex, so the closing side is included. An edge counts
    // when its ends lie on different sides of y, which leaves out horizontal edges and with them a
    // division by zero. In the unit square, (0.5, 0.5) has just the side x = 1 to its right: one
    // flip, inside.
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
        if ((poly[i][1] > y) != (poly[j][1] > y) &&
            x < (poly[j][0] - poly[i][0]) * (y - poly[i][1]) / (poly[j][1] - poly[i][1]) + poly[i][0])
            inside = !inside;
    return inside;
}

TEST(CurveHelpers, SubdivisionPointsLieInsideTheirLoops)
{
    // Loops drawn in the triangle (0,0,0), (10,0,0), (0,10,0).
    auto ring = [](float cx, float cy, float r, int n) {
        std::vector<std::array<float, 2>> out;
        // The angle stops one step short of a full turn, so the ring is open like a freshly traced
        // curve.
        for (int i = 0; i < n; ++i) {
            const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
            out.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
        }
        return out;
    };
    struct Case {
        const char* name;
        std::vector<std::vector<std::array<float, 2>>> loops;
        int points;   // subdivision points for all loops
    };
    // A point inside the inner of two nested rings is also inside the outer one, so a single point
    // serves both. Separate rings need one each.
    const Case cases[] = {
        {"small ring in the middle", {ring(3, 3, 0.5f, 8)}, 1},
        {"ring near the first corner", {ring(0.8f, 0.7f, 0.3f, 12)}, 1},
        {"ring near the far edge", {ring(4.5f, 4.5f, 0.4f, 10)}, 1},
        {"two separate rings", {ring(2, 2, 0.5f, 8), ring(6, 2, 0.5f, 8)}, 2},
        {"nested rings share one point", {ring(3, 3, 1.0f, 12), ring(3, 3, 0.3f, 8)}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Mesh A is just the one triangle in which the loops are drawn. B is there because a
        // session takes two meshes; its shape plays no part in the loops.
        Session run(MakeMeshOf({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {{0, 1, 2}}), MakeCube());
        CORVAIntersection& x = run.intersection;
        std::vector<int> indices;
        for (const auto& loop : c.loops) {
            Curve curve;
            for (const auto& q : loop) {
                IP p;
                p.x = q[0];
                p.y = q[1];
                // The points lie on edges of mesh 1, as they do for a loop that stays inside a
                // triangle of mesh 0.
                p.edgeMesh = 1;
                curve.push_back(static_cast<int32_t>(x.m_vPoints.size()));
                x.m_vPoints.push_back(p);
            }
            indices.push_back(static_cast<int>(x.m_vCurvesA.size()));
            x.m_vCurvesA.push_back(curve);
        }
        CObjPtCloud cloud;
        x.ComputeSubdivisionPoints(indices, 0, 0, cloud);
        ASSERT_EQ(cloud.GetNumPoints(), c.points);
        EXPECT_TRUE(run.log.Contains("Tri 0: " + std::to_string(c.loops.size()) + " curves, calculated " +
                                     std::to_string(c.points) + " subdivision points"));
        for (const CORVAPt& p : cloud.m_vPoints) {
            // The tag must be the triangle's number, here 0, since the split finds its triangle by
            // it.
            EXPECT_EQ(p.tag, 0);
            EXPECT_NEAR(p.z, 0.0f, 1e-5f);
        }
        // Every loop holds a point.
        for (const auto& loop : c.loops) {
            // The count alone would accept two points in one ring and none in the other, so each
            // loop is tested for a point of its own.
            bool held = false;
            for (const CORVAPt& p : cloud.m_vPoints)
                held |= InsidePolygon(loop, p.x, p.y);
            EXPECT_TRUE(held);
        }
    }
}

TEST(CurveHelpers, SubdivisionCheckAcceptsPointsTheLoopSurrounds)
{
    struct Case {
        float x, y;
        int expected;
    };
    // Ring of radius 0.5 about (2, 2) in the triangle (0,0,0), (10,0,0), (0,10,0);
    // the lines from (8, 1) to the corners all pass the ring by.
    const Case cases[] = {{2, 2, 0}, {2.2f, 1.8f, 0}, {8, 1, -1}};
    Session run(MakeMeshOf({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {{0, 1, 2}}), MakeCube());
    CORVAIntersection& x = run.intersection;
    Curve curve;
    for (int i = 0; i < 8; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / 8.0f;
        IP p;
        p.x = 2 + 0.5f * std::cos(a);
        p.y = 2 + 0.5f * std::sin(a);
        curve.push_back(static_cast<int32_t>(x.m_vPoints.size()));
        x.m_vPoints.push_back(p);
    }
    const float c0[3] = {0, 0, 0}, c1[3] = {10, 0, 0}, c2[3] = {0, 10, 0};
    for (const Case& c : cases) {
        const float point[3] = {c.x, c.y, 0.0f};
        EXPECT_EQ(x.CheckSubdivisionPoint(curve, c0, c1, c2, point), c.expected) << c.x << ", " << c.y;
    }
}

TEST(FindIntersectionCurves, CurvesComeBackAsCloudsWithoutTheirClosingRepeat)
{
    struct Case {
        const char* name;
        CObjTriMesh a, b;
        int result;
        size_t clouds;
    };
    CObjTriMesh twoSpheres = MakeIcosphere(2, 0.5f, 1.0f, 0.05f, 0.03f);
    twoSpheres.AppendMesh(MakeIcosphere(2, 0.5f, -1.0f, 0.07f, -0.02f));
    twoSpheres.ComputeBoundingBox();
    std::vector<Case> cases;
    cases.push_back({"crossing spheres", MakeIcosphere(3, 1.0f), MakeIcosphere(3, 0.8f, 0.9f, 0.11f, 0.07f), 0, 1});
    cases.push_back({"one sphere through two", MakeIcosphere(3, 1.0f), twoSpheres, 0, 2});
    // Without a crossing there is no curve; a failure leaves the clouds as
    // they were.
    cases.push_back({"apart", MakeCube(), Transformed(MakeCube(), 1.0f, 3, 0, 0), 0, 0});
    cases.push_back({"open mesh with its border inside", MakeCube(),
                     MakeMeshOf({{0.3f, 0.2f, 0.5f}, {1.5f, 0.2f, 0.5f}, {1.5f, 0.8f, 0.55f}}, {{0, 1, 2}}), -1, 7});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        CORVAIntersection x;
        x.m_pMonitor = log.Monitor();
        // Seven clouds match none of the curve counts, so a resized list can be told from one left
        // alone after a failure.
        std::vector<CObjPtCloud> clouds(7);
        EXPECT_EQ(x.FindIntersectionCurves(c.a, c.b, clouds), c.result);
        // This entry point is given no result mesh, and none may remain set after the call.
        EXPECT_EQ(x.m_pResult, nullptr);
        ASSERT_EQ(clouds.size(), c.clouds);
        if (c.result != 0 || c.clouds == 0)
            continue;
        EXPECT_TRUE(log.Contains(std::to_string(c.clouds) + " intersection curves"));
        for (size_t k = 0; k < c.clouds; ++k) {
            const Curve& curve = x.m_vCurvesA[k];
            // The stored curve ends with a repeat of its first point, which the cloud leaves out:
            // 13 entries would give 12 points.
            ASSERT_EQ(static_cast<size_t>(clouds[k].GetNumPoints()), curve.size() - 1);
            for (size_t i = 0; i + 1 < curve.size(); ++i) {
                const IP& p = x.m_vPoints[static_cast<size_t>(curve[i])];
                const CORVAPt& q = clouds[k].m_vPoints[i];
                EXPECT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z);
                EXPECT_EQ(q.nx, 0.0f);
                EXPECT_EQ(q.colour, CORVAPt::DefaultColour);
            }
            // The curve lies on the unit sphere's surface (within its facets).
            float xmin, xmax, ymin, ymax, zmin, zmax;
            clouds[k].GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
            EXPECT_LT(xmin, xmax);
            EXPECT_LE(xmax, 1.0f);
        }
    }
}

TEST(IntersectionCurves, DropLowestCurveModeWithOneCurveReturnsOne)
{
    Session run(MakeIcosphere(3, 1.0f), MakeIcosphere(3, 0.8f, 0.9f, 0.11f, 0.07f));
    // The mode must be set before the computation. A result of 1 is distinct from both success, 0,
    // and failure, -1, and the curve itself is kept.
    run.intersection.m_bDropLowestCurve = 1;
    EXPECT_EQ(run.intersection.ComputeIntersection(), 1);
    EXPECT_EQ(run.intersection.m_vCurvesA.size(), 1u);
    // Without any crossing the flag changes nothing.
    Session apart(MakeCube(), Transformed(MakeCube(), 1.0f, 3, 0, 0));
    apart.intersection.m_bDropLowestCurve = 1;
    EXPECT_EQ(apart.intersection.ComputeIntersection(), 0);
}

// Records the drawing calls instead of showing anything, so a test can compare them afterwards.
class MarkerView : public CORVAView {
public:
    void AddMarkerPoint(const float position[3], float pointSize, int paletteIndex) override
    {
        // The palette index is stored as a float to share one array with the coordinates; small
        // whole numbers survive this exactly.
        points.push_back({position[0], position[1], position[2], pointSize, static_cast<float>(paletteIndex)});
    }
    void AddMarkerLine(const float start[3], const float end[3], float lineWidth, int paletteIndex) override
    {
        // Of both ends only x is kept, which is enough for a polyline whose points differ in x
        // alone.
        lines.push_back({start[0], end[0], lineWidth, static_cast<float>(paletteIndex)});
    }
    void Redraw() override {}
    std::vector<std::array<float, 5>> points;
    std::vector<std::array<float, 4>> lines;
};

TEST(CurveHelpers, ClosedPolylineDrawsEveryPointAndTheClosingLine)
{
    std::vector<CORVAPt> polyline(3);
    for (int i = 0; i < 3; ++i)
        polyline[static_cast<size_t>(i)].x = static_cast<float>(i);
    MarkerView view;
    CORVAIntersection x;
    x.DrawClosedPolyline(&view, polyline, 4);
    // A null view must be accepted and draw nothing; the counts below still come from the first
    // call alone.
    x.DrawClosedPolyline(nullptr, polyline, 4);
    ASSERT_EQ(view.points.size(), 3u);
    ASSERT_EQ(view.lines.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(view.points[static_cast<size_t>(i)][0], static_cast<float>(i));
        EXPECT_EQ(view.points[static_cast<size_t>(i)][3], 5.0f);
        EXPECT_EQ(view.points[static_cast<size_t>(i)][4], 4.0f);
        EXPECT_EQ(view.lines[static_cast<size_t>(i)][0], static_cast<float>(i));
        // The lines join 0 to 1, 1 to 2 and, through the modulo, 2 back to 0, so three points give
        // three lines and not two.
        EXPECT_EQ(view.lines[static_cast<size_t>(i)][1], static_cast<float>((i + 1) % 3));
        EXPECT_EQ(view.lines[static_cast<size_t>(i)][2], 2.0f);
    }
}

}   // namespace
