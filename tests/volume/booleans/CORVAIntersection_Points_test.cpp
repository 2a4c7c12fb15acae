// Intersection points of two meshes: vertex correction, the crossings of
// every edge with the other mesh, corner hits, snapping, progress and the
// failure of the parallel loops.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "support/MeshShapes.h"
#include "volume/VolumeTestSupport.h"
#include "volume/booleans/CORVAIntersection.h"

namespace {

using orvena::test::LogCapture;
using orvena::test::MakeCube;
using orvena::test::MakeIcosphere;
using orvena::test::MakeMeshOf;
using orvena::test::ThreadOverride;
using orvena::test::Transformed;
using IP = CORVAIntersection::IntersectionPoint;

// A tetrahedron with its apex at (0.3, 0.6, apexZ) and its base at baseZ.
CObjTriMesh Tetrahedron(float apexZ, float baseZ)
{
    // The apex is vertex 0, which the tests rely on when they read m_vPoints[0]. The base is
    // listed as 1, 3, 2 so that it runs each shared edge against the direction of the side face
    // next to it, which keeps the winding consistent.
    return MakeMeshOf({{0.3f, 0.6f, apexZ}, {0.1f, 0.1f, baseZ}, {0.9f, 0.2f, baseZ}, {0.2f, 0.9f, baseZ}},
                      {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}});
}

// Counts occurrences of the text rather than whole lines. The search resumes one character after
// each hit, so two hits within one line count twice and overlapping hits count as well.
int CountLines(const std::string& text, const std::string& line)
{
    int n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++n;
    return n;
}

// One run on two meshes with its own log. The log is declared ahead of the intersection and is
// therefore destroyed after it, so the monitor pointer stays valid for the intersection's whole
// life.
struct Session {
    LogCapture log;
    CORVAIntersection intersection;
    CObjTriMesh result;
    Session(const CObjTriMesh& a, const CObjTriMesh& b)
    {
        // Attached before the meshes are handed over, so that anything reported from then on
        // reaches the log.
        intersection.m_pMonitor = log.Monitor();
        intersection.SetInputMeshes(a, b, result);
    }
};

// Removes the loop fault on every exit of a test.
struct FaultGuard {
    // The fault hook is static and shared by all intersections of the process. Left set after a
    // failed assertion, it would make later tests fail as well.
    ~FaultGuard() { CORVAIntersection::SetLoopFaultForTests(nullptr); }
};

// Runs the whole computation on each pair. Meshes that do not cross are a success with result 0,
// an empty point map and no curves, not an error.
TEST(IntersectionPoints, CasesGiveTheirPointsCurvesAndLogLines)
{
    struct Case {
        const char* name;
        CObjTriMesh a, b;
        int result;
        bool anyPoints;
        size_t curves;
        std::vector<std::string> lines;
    };
    const CObjTriMesh sphere = MakeIcosphere(3, 1.0f);
    std::vector<Case> cases;
    cases.push_back({"disjoint cubes",
                     MakeCube(),
                     Transformed(MakeCube(), 1.0f, 3, 0, 0),
                     0,
                     false,
                     0,
                     {"Mesh intersection: 0 intersection points, 0 edge, 0 vertex"}});
    // The small sphere reaches at most 0.6 from the origin, well within the faces of the unit
    // sphere, so the surfaces never meet although the bounding boxes overlap.
    cases.push_back({"nested spheres", sphere, MakeIcosphere(2, 0.5f, 0.1f, 0.0f, 0.0f), 0, false, 0, {}});
    cases.push_back({"crossing spheres",
                     sphere,
                     MakeIcosphere(3, 0.8f, 0.9f, 0.11f, 0.07f),
                     0,
                     true,
                     1,
                     {"0 vertex-triangle intersections", "Build curves: 1 curves"}});
    // The two small spheres sit at x = 1 and x = -1 with radius 0.5, so each straddles the unit
    // sphere by itself and gives a separate closed curve.
    CObjTriMesh twoSpheres = MakeIcosphere(2, 0.5f, 1.0f, 0.05f, 0.03f);
    twoSpheres.AppendMesh(MakeIcosphere(2, 0.5f, -1.0f, 0.07f, -0.02f));
    // Recomputed after the append so that the box spans both spheres.
    twoSpheres.ComputeBoundingBox();
    cases.push_back({"one sphere crossing two", sphere, twoSpheres, 0, true, 2, {"Build curves: 2 curves"}});
    // The apex lies exactly on the cube's face z = 1 and the base above it. The correction lifts
    // the apex off the face, so the one contact vanishes and no point is left.
    cases.push_back({"tetrahedron touching a face from outside",
                     MakeCube(),
                     Tetrahedron(1.0f, 1.5f),
                     0,
                     false,
                     0,
                     {"Corrected 1/4 vertices on triangles"}});

    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session run(c.a, c.b);
        EXPECT_EQ(run.intersection.ComputeIntersection(), c.result);
        EXPECT_EQ(!run.intersection.m_PointMap.empty(), c.anyPoints);
        EXPECT_EQ(run.intersection.m_vCurvesA.size(), c.curves);
        for (const std::string& line : c.lines)
            EXPECT_TRUE(run.log.Contains(line)) << line << "\n" << run.log.Text();
    }
}

TEST(IntersectionPoints, EveryPointLiesOnItsEdgeAndInItsTriangleInKeyOrder)
{
    Session run(MakeIcosphere(3, 1.0f), MakeIcosphere(3, 0.8f, 0.9f, 0.11f, 0.07f));
    CORVAIntersection& x = run.intersection;
    // The stages are called one by one here, and the correction comes first because it moves
    // vertices from which the points are then computed.
    ASSERT_EQ(x.CorrectVerticesOnTriangles(), 0);
    const int n = x.ComputeIntersectionPoints();
    // Without a minimum number of points the loop below could pass without checking much.
    ASSERT_GT(n, 20);
    ASSERT_EQ(static_cast<size_t>(n), x.m_PointMap.size());
    int expectedIndex = 0;
    for (const auto& [key, index] : x.m_PointMap) {
        // Points are numbered in key order.
        EXPECT_EQ(index, expectedIndex++);
        const IP& p = x.m_vPoints[static_cast<size_t>(index)];
        EXPECT_EQ(key.edgeMesh, p.edgeMesh);
        EXPECT_EQ(key.lowVertex, p.firstVertex);
        EXPECT_EQ(key.highVertex, p.secondVertex);
        EXPECT_LT(p.firstVertex, p.secondVertex);
        EXPECT_EQ(key.triangle, p.triangle);
        // edgeMesh is 0 for A and 1 for B, so 1 - edgeMesh names the mesh that owns the crossed
        // triangle.
        const CObjTriMesh& edgeMesh = x.WorkMesh(p.edgeMesh);
        const CObjTriMesh& other = x.WorkMesh(1 - p.edgeMesh);
        const CORVAPt& a = edgeMesh.m_vPoints[static_cast<size_t>(p.firstVertex)];
        const CORVAPt& b = edgeMesh.m_vPoints[static_cast<size_t>(p.secondVertex)];
        // On the segment a-b: collinear and between.
        const double ab[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
        const double ap[3] = {p.x - a.x, p.y - a.y, p.z - a.z};
        // The length of ab x ap divided by the length of ab is the distance of the point from the
        // line. With ab = (2, 0, 0) and ap = (1, 0.1, 0) the cross product is (0, 0, 0.2), and
        // sqrt(0.04 / 4) = 0.1.
        const double cross[3] = {ab[1] * ap[2] - ab[2] * ap[1], ab[2] * ap[0] - ab[0] * ap[2],
                                 ab[0] * ap[1] - ab[1] * ap[0]};
        const double len2 = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
        EXPECT_LT(std::sqrt((cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]) / len2), 1e-5);
        // The position along the edge, 0 at a and 1 at b; the small slack below allows for float
        // rounding.
        const double t = (ab[0] * ap[0] + ab[1] * ap[1] + ab[2] * ap[2]) / len2;
        EXPECT_GE(t, -1e-6);
        EXPECT_LE(t, 1 + 1e-6);
        // In the plane of the crossed triangle.
        const CORVAMeshTri& tri = other.m_vTriangles[static_cast<size_t>(p.triangle)];
        const CORVAPt& c = other.m_vPoints[static_cast<size_t>(tri.i0)];
        // The projection onto the stored normal is a distance only while that normal has unit
        // length.
        EXPECT_NEAR((p.x - c.x) * tri.nx + (p.y - c.y) * tri.ny + (p.z - c.z) * tri.nz, 0.0, 1e-5);
        EXPECT_EQ(p.footPointClass, CORVAIntersection::FOOT_PT_INNER);
    }
}

TEST(IntersectionPoints, ABorderEdgeRunningDownwardIsIntersected)
{
    // Triangle 0, 1, 2 of A: its third edge runs from 2 down to 0 and has no
    // neighbour; B's triangle crosses that edge at (0, 1, 0).
    const CObjTriMesh a = MakeMeshOf({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {{0, 1, 2}});
    const CObjTriMesh b = MakeMeshOf({{-1, 1, -1}, {1, 1, -1}, {0, 1, 1}}, {{0, 1, 2}});
    Session run(a, b);
    // Each mesh contributes one point: A's edge 2-0 meets B's triangle at (0, 1, 0), and B's edge
    // 1-2 meets A's triangle at (0.5, 1, 0). The other edges miss.
    ASSERT_EQ(run.intersection.ComputeIntersectionPoints(), 2);
    // The key holds edge mesh, low vertex, high vertex and triangle. The edge is stored as 0, 2
    // even though the triangle runs it from 2 to 0.
    const auto it = run.intersection.m_PointMap.find({0, 0, 2, 0});
    ASSERT_NE(it, run.intersection.m_PointMap.end());
    const IP& p = run.intersection.m_vPoints[static_cast<size_t>(it->second)];
    EXPECT_NEAR(p.x, 0.0f, 1e-6f);
    EXPECT_NEAR(p.y, 1.0f, 1e-6f);
    EXPECT_NEAR(p.z, 0.0f, 1e-6f);
    EXPECT_TRUE(run.log.Contains("Mesh intersection: 1 intersection points, 0 edge, 0 vertex"));
}

TEST(VertexCorrection, VerticesOnOrNearAFaceArePushedToTheSideOfTheirNeighbours)
{
    struct Case {
        float apexZ, baseZ;
        int corrected;
        float expectedZ;
    };
    // The corrected height is measured from the face, not from the old position: an apex at
    // 1.00005 ends at 1.0002, not at 1.00025. The base, whose vertices are the apex's neighbours,
    // decides the side.
    const Case cases[] = {
        {1.0f, 1.5f, 1, 1.0002f},                                    // on the face, neighbours outside
        {1.0f, 0.5f, 1, 0.9998f},                                    // on the face, neighbours inside
        {1.00005f, 1.5f, 1, 1.0002f},                                // within 1e-4 of it
        {0.99995f, 0.5f, 1, 0.9998f}, {1.0003f, 1.5f, 0, 1.0003f},   // farther: stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "apex " << c.apexZ << ", base " << c.baseZ);
        Session run(MakeCube(), Tetrahedron(c.apexZ, c.baseZ));
        ASSERT_EQ(run.intersection.CorrectVerticesOnTriangles(), 0);
        const CORVAPt& apex = run.intersection.m_WorkMeshB.m_vPoints[0];
        EXPECT_NEAR(apex.z, c.expectedZ, 2e-6f);
        EXPECT_NEAR(apex.x, 0.3f, 1e-6f);
        EXPECT_NEAR(apex.y, 0.6f, 1e-6f);
        // Both meshes get a pass with a log line of its own: the cube's 8 vertices stay put, and
        // the tetrahedron's 4 include the apex.
        EXPECT_TRUE(run.log.Contains("Corrected 0/8 vertices on triangles"));
        EXPECT_TRUE(run.log.Contains("Corrected " + std::to_string(c.corrected) + "/4 vertices on triangles"));
        EXPECT_EQ(run.intersection.m_WorkMeshA.m_vPoints[7].z, 1.0f);
    }
}

TEST(VertexCorrection, AVertexOfAOnAFaceOfBMovesInThePassOfA)
{
    Session run(Tetrahedron(1.0f, 1.5f), MakeCube());
    ASSERT_EQ(run.intersection.CorrectVerticesOnTriangles(), 0);
    // The base is at 1.5, so the apex is the lowest vertex and its new height is also the lower z
    // bound of the box checked below.
    EXPECT_NEAR(run.intersection.m_WorkMeshA.m_vPoints[0].z, 1.0002f, 2e-6f);
    EXPECT_TRUE(run.log.Contains("Corrected 1/4 vertices on triangles"));
    EXPECT_TRUE(run.log.Contains("Corrected 0/8 vertices on triangles"));
    // The moved mesh's box follows the move.
    EXPECT_NEAR(run.intersection.m_WorkMeshA.m_fBBox[4], 1.0002f, 2e-6f);
}

TEST(CornerHits, OneShiftOfBResolvesThemOrTheStageFails)
{
    struct Case {
        const char* name;
        CObjTriMesh a, b;
        int result;
        // Two lines mean that the points were computed and counted again after the shift; one line
        // means that there was no shift or that no crossing survived it.
        int countLines;   // "vertex-triangle intersections" lines
        bool bShifted;
    };
    // A's edge (0,0,0)-(2,0,0) runs through a corner of B's triangle at (1,0,0).
    const CObjTriMesh a = MakeMeshOf({{0, 0, 0}, {2, 0, 0}, {1, 0, 2}}, {{0, 1, 2}});
    std::vector<Case> cases;
    // The shift takes d = 0.001893 off every coordinate of B. The corner drops just below A's
    // edge, which then passes through the inside of B's triangle.
    cases.push_back(
        {"removed by the shift", a, MakeMeshOf({{1, 0, 0}, {1, 1, 0.5f}, {1, -1, 0.5f}}, {{0, 1, 2}}), 0, 2, true});
    // After the shift B's corner (1.5, d, d) lies exactly on A's edge.
    const float d = 0.001893f;
    cases.push_back({"a second corner hit after the shift", a,
                     MakeMeshOf({{1, 0, 0}, {1.5f, d, d}, {1.2f, 1, -1}}, {{0, 1, 2}}), -1, 2, true});
    // B reaches no higher than z = 0 and A no lower. After the shift B lies wholly below A, so a
    // contact that existed is lost, and the stage reports failure instead of an empty result.
    cases.push_back(
        {"shift loses every crossing", a, MakeMeshOf({{1, 0, 0}, {1, 1, 0}, {1, 0, -1}}, {{0, 1, 2}}), -1, 1, true});
    cases.push_back(
        {"no corner hit", a, MakeMeshOf({{1, 0.1f, 0.3f}, {1, 1, 1}, {1, -1, 1}}, {{0, 1, 2}}), 0, 1, false});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session run(c.a, c.b);
        ASSERT_GT(run.intersection.ComputeIntersectionPoints(), 0);
        // Read before the call because the shift changes the work mesh in place.
        const float before = run.intersection.m_WorkMeshB.m_vPoints[0].x;
        EXPECT_EQ(run.intersection.ResolveVertexHits(), c.result);

        EXPECT_EQ(CountLines(run.log.Text(), "vertex-triangle intersections"), c.countLines) << run.log.Text();
        const float moved = before - run.intersection.m_WorkMeshB.m_vPoints[0].x;
        EXPECT_NEAR(moved, c.bShifted ? 0.001893f : 0.0f, 1e-6f);
        // After a success only inner and edge classes may remain; the corner classes are numbered
        // above FOOT_PT_EDGE31.
        if (c.result == 0) {
            for (const auto& [key, index] : run.intersection.m_PointMap)
                EXPECT_LE(run.intersection.m_vPoints[static_cast<size_t>(index)].footPointClass,
                          CORVAIntersection::FOOT_PT_EDGE31);
        }
    }
}

TEST(SnapPoints, InnerPointsNearAnEdgeMoveOntoTheNearestEdge)
{
    struct Row {
        float x, y;
        int8_t footClass;   // before
        int8_t expectedClass;
        float ex, ey;   // expected position
    };
    const float d = 1e-5f;
    // The third row is 2d / sqrt(2), about 1.4e-5, from its edge and still snaps, while 3e-5 does
    // not, so the limit lies between the two. Snapping is a projection: the row at (d, d) keeps
    // its x and only loses its y.
    const Row rows[] = {
        {0.5f, d, 0, 1, 0.5f, 0.0f},              // near edge 1-2 (y = 0)
        {0.5f, 3e-5f, 0, 0, 0.5f, 3e-5f},         // too far
        {0.5f - d, 0.5f - d, 0, 2, 0.5f, 0.5f},   // near edge 2-3 (x + y = 1)
        {d, 0.5f, 0, 3, 0.0f, 0.5f},              // near edge 3-1 (x = 0)
        {d, d, 0, 1, d, 0.0f},                    // equally near 1-2 and 3-1: the earlier edge
        {0.5f, d, 1, 1, 0.5f, d},                 // already on an edge: not examined
        {0.25f, 0.25f, 0, 0, 0.25f, 0.25f},       // well inside
    };
    CObjTriMesh a = MakeMeshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    Session run(a, a);
    CORVAIntersection& x = run.intersection;
    for (size_t i = 0; i < std::size(rows); ++i) {
        IP p;
        p.x = rows[i].x;
        p.y = rows[i].y;
        p.edgeMesh = 1;
        // Each row needs its own vertex pair, or its key would collide with another in the map.
        // The numbers go beyond the mesh's three vertices, so the test also relies on snapping not
        // looking them up.
        p.firstVertex = static_cast<int32_t>(i);
        p.secondVertex = static_cast<int32_t>(i) + 100;
        p.triangle = 0;
        p.footPointClass = rows[i].footClass;
        // The size is read before the push, so it is the index of the slot that the point is about
        // to take.
        x.m_PointMap[{1, p.firstVertex, p.secondVertex, 0}] = static_cast<int32_t>(x.m_vPoints.size());
        x.m_vPoints.push_back(p);
    }
    EXPECT_EQ(x.SnapPointsToTriangleEdges(), 4);
    // Six of the seven rows are examined, since the one already on an edge is left out, and four
    // of those six move.
    EXPECT_TRUE(run.log.Contains("Corrected 4 / 6 near intersection points")) << run.log.Text();
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(x.m_vPoints[i].footPointClass, rows[i].expectedClass);
        EXPECT_NEAR(x.m_vPoints[i].x, rows[i].ex, 1e-7f);
        EXPECT_NEAR(x.m_vPoints[i].y, rows[i].ey, 1e-7f);
    }
}

TEST(IntersectionProgress, ValueFollowsTheRangeAndIsOffBelowZero)
{
    struct Case {
        int start, end;
        float fraction;
        int expected;
    };
    // The value is ten times the position in the range: 60 + 0.3 * 20 = 66 gives 660. As a float
    // 0.51 is slightly below 0.51, so truncating the exact product would give 509 instead of 510.
    const Case cases[] = {
        {-1, 100, 0.3f, -1}, {60, 80, 0.3f, 660}, {0, 100, 0.51f, 510}, {0, 100, 0.86f, 860}, {20, 20, 0.77f, 200},
    };
    for (const Case& c : cases) {
        CORVAIntersection x;
        x.m_nProgressStart = c.start;
        x.m_nProgressEnd = c.end;
        EXPECT_EQ(x.ProgressValue(c.fraction), c.expected) << c.start << " " << c.end << " " << c.fraction;
    }
}

TEST(IntersectionLoops, AnExceptionInAnyLoopFailsTheIntersectionWithItsText)
{
    FaultGuard guard;
    // The order matches the loop numbers 0 to 3 that are passed to the fault hook.
    const char* names[] = {"correction of A", "correction of B", "edges of A", "edges of B"};
    for (int loop = 0; loop < 4; ++loop) {
        SCOPED_TRACE(names[loop]);
        // The loop number is captured by value because the hook outlives this statement. It throws
        // at index 3 of the chosen loop only, so the loops before it run normally.
        CORVAIntersection::SetLoopFaultForTests([loop](int l, int index) {
            if (l == loop && index == 3)
                throw std::runtime_error("Error in mesh grid!!");
        });
        Session run(MakeIcosphere(2, 1.0f), MakeIcosphere(2, 0.8f, 0.9f, 0.11f, 0.07f));
        EXPECT_EQ(run.intersection.ComputeIntersection(), -1);
        EXPECT_TRUE(run.log.Contains("Error in mesh grid!!")) << run.log.Text();
        EXPECT_TRUE(run.intersection.m_vCurvesA.empty());
    }
    // The same meshes succeed once the hook is gone, which shows that the failures came from the
    // fault and left nothing behind in static state.
    CORVAIntersection::SetLoopFaultForTests(nullptr);
    Session run(MakeIcosphere(2, 1.0f), MakeIcosphere(2, 0.8f, 0.9f, 0.11f, 0.07f));
    EXPECT_EQ(run.intersection.ComputeIntersection(), 0);
}

TEST(IntersectionLoops, PointsAndCurvesDoNotDependOnTheThreadCount)
{
    const CObjTriMesh a = MakeIcosphere(4, 1.0f);
    const CObjTriMesh b = MakeIcosphere(4, 0.7f, 0.8f, 0.21f, -0.13f);
    std::vector<IP> points[2];
    std::vector<CORVAIntersection::Curve> curves[2];
    const int threads[2] = {1, 16};
    for (int i = 0; i < 2; ++i) {
        ThreadOverride override(threads[i]);
        Session run(a, b);
        ASSERT_EQ(run.intersection.ComputeIntersection(), 0);
        // Copied out because the session ends with the iteration.
        points[i] = run.intersection.m_vPoints;
        curves[i] = run.intersection.m_vCurvesA;
    }
    // Must hold before the loop below indexes both lists with one counter.
    ASSERT_EQ(points[0].size(), points[1].size());
    ASSERT_GT(points[0].size(), 50u);
    for (size_t k = 0; k < points[0].size(); ++k) {
        const IP& p = points[0][k];
        const IP& q = points[1][k];
        // Coordinates are compared exactly, without tolerance: another thread count may change
        // neither the order of the points nor a single bit of rounding.
        EXPECT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z && p.edgeMesh == q.edgeMesh &&
                    p.firstVertex == q.firstVertex && p.secondVertex == q.secondVertex && p.triangle == q.triangle &&
                    p.footPointClass == q.footPointClass && p.twin == q.twin)
            << "point " << k;
    }
    EXPECT_EQ(curves[0], curves[1]);
}

}   // namespace
