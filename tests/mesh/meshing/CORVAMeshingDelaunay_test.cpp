/*
 * Meshes generated planes and spheres and checks the result for topology, orientation and
 * independence from the thread count. Further cases take single stages apart: projection into the
 * tangent plane, local triangulation, filtering of stars, building and merging of triangles, and
 * removal of doubled edges. Generated clouds store each point's index in its tag, and mesh
 * vertices carry that tag along, which lets a test trace a vertex back to its source. The last
 * group drives the interactive command through scripted dialogs and a view that records cursor
 * modes, then looks at what is left in the document.
 */
#include "mesh/meshing/CORVAMeshingDelaunay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "mesh/MeshFuncTestSupport.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAViewSet.h"
#include "platform/StandardDialogs.h"
#include "pointcloud/CORVARandom.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;
namespace dlg = orvena::platform::dlg;

// Holds a thread count for the length of a scope. The destructor sets 0 rather than the previous
// value, so nesting two of these would lose the outer setting; it also runs when an ASSERT leaves
// the test early.
struct ThreadOverride {
    explicit ThreadOverride(int threads) { orvena::objects::SetMeshLoopThreadOverride(threads); }
    ~ThreadOverride() { orvena::objects::SetMeshLoopThreadOverride(0); }
};

CORVAPt Point(float x, float y, float z, float nx = 0.0f, float ny = 0.0f, float nz = 1.0f)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    p.nx = nx;
    p.ny = ny;
    p.nz = nz;
    return p;
}

// Completes a cloud once its last point is added. Points appended later would lack an index tag
// and lie outside the computed box.
void Finish(CObjPtCloud& cloud)
{
    // The tag equals the index, and both VertexSources and the projection test rely on that.
    for (size_t i = 0; i < cloud.m_vPoints.size(); ++i)
        cloud.m_vPoints[i].tag = static_cast<int32_t>(i);
    cloud.m_bHasNormals = 1;
    cloud.ComputeBoundingBox();
}

// A jittered nx x ny grid in the plane z = 0 with normals +z.
CObjPtCloud PlaneCloud(int nx, int ny, float spacing, int seed = 3)
{
    // Points are stored row by row, so the point in column i of row j has index j * nx + i. In an
    // exact grid the four corners of a cell lie on one circle and either diagonal would be
    // Delaunay; the jitter breaks such ties.
    CObjPtCloud cloud;
    CORVARandom random(1001, seed);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            // A draw of 0 shifts the point by -0.15 spacings and a draw of 1000 by +0.15. The two
            // draws are separate statements because the evaluation order of function arguments is
            // unspecified, which could swap x and y between compilers.
            const float jx = (static_cast<float>(random.Draw()) / 1000.0f - 0.5f) * 0.3f * spacing;
            const float jy = (static_cast<float>(random.Draw()) / 1000.0f - 0.5f) * 0.3f * spacing;
            cloud.AddPoint(Point(static_cast<float>(i) * spacing + jx, static_cast<float>(j) * spacing + jy, 0.0f));
        }
    Finish(cloud);
    return cloud;
}

// n points spread evenly over a sphere (golden-angle spiral), normals outwards.
CObjPtCloud SphereCloud(int n, float radius)
{
    CObjPtCloud cloud;
    const double golden = std::numbers::pi * (3.0 - std::sqrt(5.0));
    for (int i = 0; i < n; ++i) {
        // The half-step keeps the points off the poles, so r stays above zero.
        const double z = 1.0 - (2.0 * i + 1.0) / n;
        const double r = std::sqrt(1.0 - z * z);
        const double a = golden * i;
        // The unit vector serves twice: scaled by the radius it is the position, unscaled it is
        // the normal.
        const float ux = static_cast<float>(r * std::cos(a)), uy = static_cast<float>(r * std::sin(a));
        const float uz = static_cast<float>(z);
        cloud.AddPoint(Point(radius * ux, radius * uy, radius * uz, ux, uy, uz));
    }
    Finish(cloud);
    return cloud;
}

// Takes the cloud by non-const reference because the average is stored in the cloud and then read
// back.
float AverageDistance(CObjPtCloud& cloud)
{
    cloud.ComputeAveragePointDistance();
    return cloud.m_fAvgPointDistance;
}

struct MeshRun {
    int32_t status = 0;
    CObjTriMesh mesh;
};

// The factor counts average point distances, so 4 means the same neighbourhood size for a coarse
// and a fine cloud. Both the averaging and the meshing work on the caller's cloud, not on a copy.
MeshRun Mesh(CObjPtCloud& cloud, float factor, CORVAMonitor* monitor = nullptr)
{
    MeshRun run;
    CORVAMeshingDelaunay meshing;
    meshing.m_pMonitor = monitor;
    run.status = meshing.MeshCloudDelaunay(cloud, factor * AverageDistance(cloud), run.mesh);
    return run;
}

std::vector<std::array<int32_t, 3>> Corners(const CObjTriMesh& mesh)
{
    std::vector<std::array<int32_t, 3>> out;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        out.push_back({t.i0, t.i1, t.i2});
    return out;
}

// Gives the cloud index of each mesh vertex, in vertex order. It holds only for clouds that went
// through Finish.
std::vector<int32_t> VertexSources(const CObjTriMesh& mesh)
{
    std::vector<int32_t> out;
    for (const CORVAPt& p : mesh.m_vPoints)
        out.push_back(p.tag);
    return out;
}

// ---- whole runs -------------------------------------------------------------------------

TEST(MeshCloudDelaunay, PlaneGivesAnOrientedManifoldAlongTheNormals)
{
    CObjPtCloud cloud = PlaneCloud(16, 16, 0.5f);
    LogCapture log;
    MeshRun run = Mesh(cloud, 4.0f, log.Monitor());
    ASSERT_EQ(run.status, 0);
    const MeshCheck check = CheckMesh(run.mesh);
    EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.edgeManifold && check.vertexManifold &&
                check.oriented)
        << check.Describe();
    EXPECT_EQ(check.unusedVertices, 0);
    float area = 0.0f;
    for (const CORVAMeshTri& t : run.mesh.m_vTriangles) {
        EXPECT_GT(t.nz, 0.99f);
        // Merged triangles carry their first corner as tag; the removal of doubled edges sets it
        // back to 0, so a finished mesh must show zeros.
        EXPECT_EQ(t.tag, 0);
        const CORVAPt& a = run.mesh.m_vPoints[t.i0];
        const CORVAPt& b = run.mesh.m_vPoints[t.i1];
        const CORVAPt& c = run.mesh.m_vPoints[t.i2];
        // Half the cross product in the plane; fabs keeps a flipped triangle from cancelling the
        // area of others. The sum must exceed 0.9 * 56.25, about 50.6.
        area += 0.5f * std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
    }
    // Only a thin rim may stay open: the grid spans 7.5 x 7.5 mm.
    EXPECT_GT(area, 0.9f * 7.5f * 7.5f);
    // Vertices are cloud copies numbered in order of first use.
    int32_t nextVertex = 0;
    // A corner may name a vertex seen before or exactly the next new one. After (0, 1, 2)
    // nextVertex is 3, so (0, 2, 3) passes and raises it to 4, while a corner of 5 at that point
    // would fail.
    for (const CORVAMeshTri& t : run.mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k) {
            ASSERT_LE(t.Corner(k), nextVertex);
            if (t.Corner(k) == nextVertex)
                ++nextVertex;
        }
    for (const CORVAPt& v : run.mesh.m_vPoints) {
        const CORVAPt& source = cloud.m_vPoints[static_cast<size_t>(v.tag)];
        EXPECT_TRUE(v.x == source.x && v.y == source.y && v.nz == source.nz && v.colour == source.colour);
    }
    EXPECT_TRUE(log.Contains("total outgoing: "));
    EXPECT_TRUE(log.Contains("Multi-Edges: deleted "));
    EXPECT_TRUE(log.Contains("Meshing total: "));
}

TEST(MeshCloudDelaunay, SphereGivesAClosedOutwardMesh)
{
    CObjPtCloud cloud = SphereCloud(3000, 10.0f);
    MeshRun run = Mesh(cloud, 4.0f);
    ASSERT_EQ(run.status, 0);
    const MeshCheck check = CheckMesh(run.mesh);
    EXPECT_TRUE(check.noDegenerate && check.edgeManifold && check.vertexManifold && check.oriented) << check.Describe();
    EXPECT_LT(check.boundaryEdges, 30) << check.Describe();
    // By Euler's formula a closed sphere mesh with V vertices has 2V - 4 triangles, here 5996. The
    // bound of 5960 leaves room for a few small holes.
    EXPECT_GT(run.mesh.GetNumTriangles(), 2 * 3000 - 40);
    for (const CORVAMeshTri& t : run.mesh.m_vTriangles) {
        const CORVAPt& a = run.mesh.m_vPoints[t.i0];
        // The sphere is centred on the origin, so a vertex position is also an outward direction,
        // and a positive dot product means that the triangle faces outwards.
        EXPECT_GT(t.nx * a.x + t.ny * a.y + t.nz * a.z, 0.0f);
    }
}

TEST(MeshCloudDelaunay, SameMeshForEveryThreadCount)
{
    CObjPtCloud base = SphereCloud(4000, 10.0f);
    std::vector<std::array<int32_t, 3>> reference;
    std::vector<int32_t> referenceVertices;
    for (int threads : {1, 2, 5, 16, 0}) {
        ThreadOverride override(threads);
        // Each run starts from a fresh copy, so nothing an earlier run stored in its cloud can
        // influence the next.
        CObjPtCloud cloud = base;
        MeshRun run = Mesh(cloud, 4.0f);
        ASSERT_EQ(run.status, 0);
        // The first pass, with one thread, sets the reference. It must not be empty, or the
        // following pass would replace it instead of being compared.
        if (reference.empty()) {
            reference = Corners(run.mesh);
            referenceVertices = VertexSources(run.mesh);
            ASSERT_FALSE(reference.empty());
            continue;
        }
        EXPECT_EQ(Corners(run.mesh), reference) << threads << " threads";
        EXPECT_EQ(VertexSources(run.mesh), referenceVertices) << threads << " threads";
    }
}

TEST(MeshCloudDelaunay, StarsLandInAnyOrderButTrianglesFollowThePoints)
{
    CObjPtCloud cloud = SphereCloud(3000, 10.0f);
    const float radius = 4.0f * AverageDistance(cloud);
    // Two meshers keep the single-threaded and the eight-threaded stars side by side.
    CORVAMeshingDelaunay one, many;
    {
        ThreadOverride override(1);
        ASSERT_EQ(one.TriangulateLocally(cloud, radius), 0);
    }
    ThreadOverride override(8);
    ASSERT_EQ(many.TriangulateLocally(cloud, radius), 0);
    ASSERT_EQ(one.Stars.Count, many.Stars.Count);
    for (int p = 0; p < cloud.GetNumPoints(); ++p) {
        // Start may differ between the two, as the blocks can land in a different order. The
        // comparison therefore goes through each table's own Start and looks at the content only.
        const auto* a = one.Stars.Neighbours.data() + one.Stars.Start[p];
        const auto* b = many.Stars.Neighbours.data() + many.Stars.Start[p];
        ASSERT_TRUE(std::equal(a, a + one.Stars.Count[p] + 1, b)) << "star of " << p;   // with the repeat
    }
    // Order matters: stars are filtered before triangles are built from them, and MergeTriangles
    // joins the lists that BuildTriangles left for the threads.
    many.Stars.FilterStars(cloud, many);
    ASSERT_EQ(many.BuildTriangles(cloud), 0);
    // The override of 8 is still in force, so there is one list per thread.
    EXPECT_EQ(many.ThreadTriangles.size(), 8u);
    CObjTriMesh mesh;
    many.MergeTriangles(mesh);
    ASSERT_GT(mesh.GetNumTriangles(), 0);
    for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[t];
        // At this stage the corners are still cloud indices. Tags that never decrease show that
        // the merge restored point order, whichever thread built the triangles.
        EXPECT_EQ(tri.tag, tri.i0);   // emitted by its first corner
        if (t > 0) {
            ASSERT_LE(mesh.m_vTriangles[t - 1].tag, tri.tag);
        }
    }
}

// ---- edge cases ---------------------------------------------------------------------------

TEST(MeshCloudDelaunay, RefusesACloudWithoutNormals)
{
    CObjPtCloud cloud = PlaneCloud(6, 6, 1.0f);
    cloud.m_bHasNormals = 0;
    LogCapture log;
    CORVAMeshingDelaunay meshing;
    meshing.m_pMonitor = log.Monitor();
    CObjTriMesh mesh;
    EXPECT_EQ(meshing.MeshCloudDelaunay(cloud, 4.0f, mesh), -1);
    EXPECT_EQ(mesh.GetNumTriangles(), 0);
    EXPECT_EQ(mesh.GetNumPoints(), 0);
    EXPECT_TRUE(log.Contains("No normals!"));
    // The missing normals must be noticed before a search grid is built and cached in the cloud.
    EXPECT_EQ(cloud.GetCachedCloudGrid(), nullptr);   // no work done
}

// With draws from 0 to 1000, grid neighbours stay at least 0.7 apart, so a radius of 0.4 finds
// none. That is a valid result with status 0, unlike the -1 for missing normals.
TEST(MeshCloudDelaunay, RadiusBelowTheSpacingGivesAnEmptyMesh)
{
    CObjPtCloud cloud = PlaneCloud(8, 8, 1.0f);
    CORVAMeshingDelaunay meshing;
    CObjTriMesh mesh;
    EXPECT_EQ(meshing.MeshCloudDelaunay(cloud, 0.4f, mesh), 0);
    EXPECT_EQ(mesh.GetNumTriangles(), 0);
    EXPECT_EQ(mesh.GetNumPoints(), 0);
}

// The search list holds the centre itself too, and it has to be dropped along with the coincident
// point and the one straight above. Of six points, 2, 3 and 4 remain.
TEST(MeshCloudDelaunay, ProjectionLeavesOutCoincidentPointsAndPutsTheNearestOnX)
{
    CObjPtCloud cloud;
    cloud.AddPoint(Point(0, 0, 0, 0, 0, 1));   // the centre
    cloud.AddPoint(Point(0.001f, 0, 0));       // coincident (distance² 1e-6)
    cloud.AddPoint(Point(0, 2, 0.1f));         // farther
    cloud.AddPoint(Point(-1, -1, 0));          // 1.41 away
    cloud.AddPoint(Point(0.6f, 0.6f, 0));      // nearest (0.85 away)
    cloud.AddPoint(Point(0, 0, 1.5f));         // straight above: no direction in the plane
    Finish(cloud);
    std::vector<CORVAPt*> all;
    cloud.GetPointPointers(all);
    CORVAMeshingDelaunay meshing;
    std::vector<CORVAPt> records;
    ASSERT_TRUE(meshing.ProjectNeighbourhood(cloud, 0, all, records));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].tag, 4);
    // The x axis of the local frame points at the nearest remaining neighbour, so its record is
    // (0.8485, 0), its distance being the root of 0.36 + 0.36.
    EXPECT_NEAR(records[0].x, std::sqrt(0.72f), 1e-5f);
    EXPECT_NEAR(records[0].y, 0.0f, 1e-6f);
    std::set<int32_t> tags;
    for (const CORVAPt& r : records) {
        tags.insert(r.tag);
        EXPECT_EQ(r.z, 0.0f);
    }
    EXPECT_EQ(tags, (std::set<int32_t>{2, 3, 4}));
    // (0, 2) lies 45 degrees counter-clockwise of (0.6, 0.6) about +z.
    for (const CORVAPt& r : records)
        if (r.tag == 2) {
            // Point 2 lies 0.1 above the plane, yet its record has length 2, the distance within
            // the plane. The spatial distance, root of 4.01, would give 1.4160 instead of 1.4142
            // and miss the tolerance.
            EXPECT_NEAR(r.x, std::sqrt(2.0f), 1e-5f);
            EXPECT_NEAR(r.y, std::sqrt(2.0f), 1e-5f);
        }
    // Without a normal there is no tangent frame.
    cloud.m_vPoints[0].nz = 0.0f;
    EXPECT_FALSE(meshing.ProjectNeighbourhood(cloud, 0, all, records));
}

// The centre is the origin, and b is tested against the circle through the origin, a and c. For a
// = (1, 0) and c = (0, 1) that circle has its centre at (0.5, 0.5) and radius 0.707, so b = (0.5,
// 0.5) is inside and (2, 2), 2.12 away, is outside. With a and c opposite each other no such
// circle exists and b is kept.
TEST(MeshCloudDelaunay, DelaunayNeighbourTest)
{
    struct Case {
        const char* name;
        float ax, ay, bx, by, cx, cy;
        bool expected;
    };
    const Case cases[] = {
        {"inside the circumcircle", 1, 0, 0.5f, 0.5f, 0, 1, true},
        {"outside the circumcircle", 1, 0, 2, 2, 0, 1, false},
        {"parallel bisectors", 1, 0, 0, 1, -1, 0, true},
        {"neighbour at the centre (NaN)", 0, 0, 1, 1, 0, 1, false},
    };
    CORVAMeshingDelaunay meshing;
    for (const Case& c : cases)
        EXPECT_EQ(meshing.IsDelaunayNeighbour(Point(c.ax, c.ay, 0), Point(c.bx, c.by, 0), Point(c.cx, c.cy, 0)),
                  c.expected)
            << c.name;
}

TEST(MeshCloudDelaunay, RimPointsHaveNoStarButBecomeVertices)
{
    CObjPtCloud cloud = PlaneCloud(10, 10, 1.0f);
    CORVAMeshingDelaunay meshing;
    ASSERT_EQ(meshing.TriangulateLocally(cloud, 3.0f), 0);
    // Indices of the four grid corners, such as 90 = 9 * 10 + 0. The neighbours of a corner cover
    // only about a quarter turn, so no closed fan runs around it.
    const int corners[] = {0, 9, 90, 99};
    for (int c : corners)
        EXPECT_EQ(meshing.Stars.Count[c], 0) << c;
    // Index 55 is column 5 of row 5, well inside the grid.
    EXPECT_GT(meshing.Stars.Count[55], 2);
    CObjTriMesh mesh;
    ASSERT_EQ(meshing.MeshCloudDelaunay(cloud, 3.0f, mesh), 0);
    const std::vector<int32_t> sources = VertexSources(mesh);
    // The corners still become vertices, because triangles from the stars of their neighbours
    // reach them.
    const std::set<int32_t> used(sources.begin(), sources.end());
    for (int c : corners)
        EXPECT_TRUE(used.count(c)) << c;
}

// Stars written by hand: point 0 at the origin, 1..3 around it.
struct HandStars {
    CObjPtCloud cloud;
    CORVAMeshingDelaunay meshing;

    explicit HandStars(std::vector<CORVAPt> points)
    {
        for (const CORVAPt& p : points)
            cloud.AddPoint(p);
        Finish(cloud);
        meshing.Stars.Reset(cloud.GetNumPoints());
    }
    // The star must not be empty, as front() on an empty vector is undefined. The block goes to
    // the end of the flat array, followed by the repeat, which Count leaves out.
    void SetStar(int point, std::vector<int32_t> star)
    {
        meshing.Stars.Start[point] = static_cast<int32_t>(meshing.Stars.Neighbours.size());
        meshing.Stars.Count[point] = static_cast<int32_t>(star.size());
        meshing.Stars.Neighbours.insert(meshing.Stars.Neighbours.end(), star.begin(), star.end());
        meshing.Stars.Neighbours.push_back(star.front());
    }
    // Returns the Count entries without the repeat; filtered entries show up as -1.
    std::vector<int32_t> Star(int point) const
    {
        const auto* first = meshing.Stars.Neighbours.data() + meshing.Stars.Start[point];
        return {first, first + meshing.Stars.Count[point]};
    }
    // Builds from the stars as they stand, without filtering them first. The corners returned are
    // cloud indices, since merging does not renumber.
    std::vector<std::array<int32_t, 3>> Triangles()
    {
        EXPECT_EQ(meshing.BuildTriangles(cloud), 0);
        CObjTriMesh mesh;
        meshing.MergeTriangles(mesh);
        return Corners(mesh);
    }
};

CORVAPt OnCircle(float degrees)
{
    const float a = degrees * std::numbers::pi_v<float> / 180.0f;
    return Point(std::cos(a), std::sin(a), 0);
}

TEST(MeshCloudDelaunay, FilteredEntriesStayAsMinusOneAndBlockTheirTriangles)
{
    HandStars s({Point(0, 0, 0), OnCircle(0), OnCircle(100), OnCircle(220)});
    s.SetStar(0, {1, 2, 3});
    s.SetStar(1, {2, 3, 2});   // has a star without 0: not mutual
    LogCapture log;
    // Set before FilterStars, which reports its count of dropped entries through this monitor.
    s.meshing.m_pMonitor = log.Monitor();
    s.meshing.Stars.FilterStars(s.cloud, s.meshing);
    // 1 is dropped because it has a star that lacks 0. Points 2 and 3 have no stars at all, which
    // is no objection, so they stay. The slot is overwritten rather than removed, so Count remains
    // 3.
    EXPECT_EQ(s.Star(0), (std::vector<int32_t>{-1, 2, 3}));
    EXPECT_EQ(s.meshing.Stars.Neighbours[3], 1);   // the repeat is storage only
    EXPECT_TRUE(log.Contains("non-mutual: 1"));
    s.SetStar(1, {3});
    s.meshing.Stars.Count[1] = 0;   // point 1 has no star any more
    // Only (0, 2, 3) is left of 0's fan; the pairs across the -1 give nothing.
    EXPECT_EQ(s.Triangles(), (std::vector<std::array<int32_t, 3>>{{0, 2, 3}}));
}

// With neighbour 2 at 169 degrees the fan angles are 169, 96 and 95, and all three triangles are
// built. At 171 they are 171, 94 and 95, and the first triangle is left out.
TEST(MeshCloudDelaunay, NeedleLimitIs170Degrees)
{
    struct Case {
        float angle;   // at point 0 between neighbours 1 and 2
        size_t triangles;
    };
    for (const Case c : {Case{169.0f, 3u}, Case{171.0f, 2u}}) {
        // Neighbours 1..3 have no stars, so every fan triangle is agreed on.
        HandStars s({Point(0, 0, 0), OnCircle(0), OnCircle(c.angle), OnCircle(265)});
        s.SetStar(0, {1, 2, 3});
        const auto triangles = s.Triangles();
        EXPECT_EQ(triangles.size(), c.triangles) << c.angle;
        if (c.triangles == 2u) {
            EXPECT_EQ(triangles.front(), (std::array<int32_t, 3>{0, 2, 3}));
        }
    }
}

// The fan of 1 is (1, 2, 0), (1, 0, 3) and (1, 3, 2). The first two contain 0, which has the lower
// index and a star of its own, so 1 adds just the third. Points 2 and 3 have no stars and leave it
// to 1.
TEST(MeshCloudDelaunay, TrianglesAreEmittedOnceByTheirLowestStar)
{
    // Point 1's star holds (1, 2, 0) and (1, 0, 3) too: point 0 emits those.
    HandStars s({Point(0, 0, 0), Point(1, 0, 0), Point(0, 1, 0), Point(-1, -1, 0), Point(2, 2, 0)});
    s.SetStar(0, {1, 2, 3});
    s.SetStar(1, {2, 0, 3});
    EXPECT_EQ(s.Triangles(), (std::vector<std::array<int32_t, 3>>{{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}}));
}

// A directed edge may belong to one triangle only. In the first case triangle 1 loses 0->1 to
// triangle 0. Triangle 2 shares 1->3 with triangle 1, but stays because a deleted triangle holds
// no edges. For the same reason the third triangle on 3->4 is reported against triangle 0 and not
// against triangle 1.
TEST(MeshCloudDelaunay, DuplicateDirectedEdges)
{
    struct Case {
        const char* name;
        std::vector<std::array<int32_t, 3>> in;
        int32_t deleted;
        std::vector<std::array<int32_t, 3>> out;
        const char* logLine;
    };
    const Case cases[] = {
        {"the later triangle loses",
         {{0, 1, 2}, {0, 1, 3}, {2, 1, 3}},
         1,
         {{0, 1, 2}, {2, 1, 3}},
         "collision: tri 1 with tri 0 at edge (0,1)"},
        {"opposite edges are no collision", {{0, 1, 2}, {2, 1, 0}}, 0, {{0, 1, 2}, {2, 1, 0}}, nullptr},
        {"claims end with their vertex", {{0, 5, 6}, {1, 5, 7}}, 0, {{0, 5, 6}, {1, 5, 7}}, nullptr},
        {"three on one edge", {{3, 4, 0}, {3, 4, 1}, {3, 4, 2}}, 2, {{3, 4, 0}}, "collision: tri 2 with tri 0"},
    };
    // Nine points cover the highest corner index used in the cases, 7.
    CObjPtCloud cloud = PlaneCloud(3, 3, 1.0f);
    for (const Case& c : cases) {
        LogCapture log;
        CORVAMeshingDelaunay meshing;
        meshing.m_pMonitor = log.Monitor();
        CObjTriMesh mesh;
        for (const auto& t : c.in) {
            mesh.m_vTriangles.emplace_back(t[0], t[1], t[2]);
            // An arbitrary non-zero tag, so the check for 0 below proves that the tags of
            // surviving triangles are reset.
            mesh.m_vTriangles.back().tag = 9;
        }
        EXPECT_EQ(meshing.RemoveDuplicateDirectedEdges(cloud, mesh), c.deleted) << c.name;
        EXPECT_EQ(Corners(mesh), c.out) << c.name;
        for (const CORVAMeshTri& t : mesh.m_vTriangles)
            EXPECT_EQ(t.tag, 0) << c.name;
        if (c.logLine) {
            EXPECT_TRUE(log.Contains(c.logLine)) << c.name << "\n" << log.Text();
        }
        EXPECT_TRUE(log.Contains("Multi-Edges: deleted " + std::to_string(c.deleted) + "/" +
                                 std::to_string(c.in.size()) + " triangles"))
            << c.name;
    }
}

// ---- the command ------------------------------------------------------------------------------

class CursorView : public CORVAView {
public:
    void SetCursorMode(int mode) override { modes.push_back(mode); }
    void Redraw() override {}
    std::vector<int> modes;
};

class OneViewSet : public CORVAViewSet {
public:
    void UpdateAllViews(int) override {}
    CORVAView* GetActiveView() override { return &view; }
    CursorView view;
};

// Members are destroyed in reverse order: the override goes first, then doc, then views and
// services. The test destructor body runs before any of that and detaches the view set from the
// document.
class MeshingCommandTest : public ::testing::Test {
protected:
    MeshingCommandTest() { doc.SetViewSet(&views); }
    ~MeshingCommandTest() override { doc.SetViewSet(nullptr); }

    CObjPtCloud* AddCloud(CObjPtCloud cloud)
    {
        // The document gets a heap copy, so the caller's cloud is not touched by the command.
        auto* object = new CObjPtCloud(cloud);
        object->SetName("Scan");
        doc.AddObject(nullptr, object, 0);
        return object;
    }
    void Answer(float factor)
    {
        // Queues the reply before the command runs. The factor is captured by value because the
        // handler is called after Answer has returned. Returning true accepts the dialog.
        services.ui.ExpectDialog(dlg::SingleParamTemplate, [factor](orvena::platform::DialogModel& m) {
            EXPECT_EQ(m.Title(), "Meshing");
            // The dialog must offer 4 as its default before the test overwrites it.
            EXPECT_EQ(m.GetFloat(dlg::SingleParamValue), 4.0);
            m.Field(dlg::SingleParamValue).number = factor;
            return true;
        });
    }

    orvena::platform::testing::TestServices services;
    OneViewSet views;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
};

TEST_F(MeshingCommandTest, MeshesEachCloudInOneUndoStep)
{
    CObjPtCloud* cloud = AddCloud(PlaneCloud(10, 10, 1.0f));
    Answer(4.0f);
    CORVAMeshingDelaunay().OnMeshCloudDelaunay({cloud});
    EXPECT_TRUE(services.ui.Done());
    ASSERT_EQ(doc.GetObjects().GetCount(), 1);   // the cloud is replaced
    auto* mesh = dynamic_cast<CObjTriMesh*>(doc.GetObjects().GetFirst());
    ASSERT_NE(mesh, nullptr);
    // A complete 10 x 10 grid has 9 * 9 * 2 = 162 triangles; the limit allows for gaps along the
    // rim.
    EXPECT_GT(mesh->GetNumTriangles(), 100);
    EXPECT_EQ(mesh->GetStatus(), "Meshed");
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Meshing");
    EXPECT_EQ(services.status.Texts(0), (std::vector<std::string>{"Meshing...", "Ready"}));
    // Mode 2 is set for the work and 0 at the end, with nothing in between.
    EXPECT_EQ(views.view.modes, (std::vector<int>{2, 0}));
    EXPECT_EQ(services.status.WaitCursorDepth(), 0);
    EXPECT_TRUE(services.ui.Messages().empty());
}

// In every case one object is left, so the count alone cannot tell a kept cloud from a mesh that
// replaced it; the cast to CObjTriMesh does.
TEST_F(MeshingCommandTest, Outcomes)
{
    struct Case {
        const char* name;
        bool normals;
        float factor;
        int escapeAtCall;
        int objectsAfter;   // the cloud stays unless a mesh replaces it
        bool failedMessage;
    };
    const Case cases[] = {
        {"no normals", false, 4.0f, 0, 1, true},
        {"radius below the spacing: empty mesh added", true, 0.3f, 0, 1, false},
        {"Escape: no mesh, no message", true, 4.0f, 1, 1, false},
    };
    for (const Case& c : cases) {
        doc.GetObjects().DeleteAll();
        // Messages pile up across the cases, so only those after this mark belong to the current
        // one.
        const size_t messagesBefore = services.ui.Messages().size();
        CObjPtCloud source = PlaneCloud(10, 10, 1.0f);
        source.m_bHasNormals = c.normals ? 1 : 0;
        CObjPtCloud* cloud = AddCloud(source);
        if (c.escapeAtCall > 0)
            services.status.EscapeAtCall(services.status.ProgressCalls() + c.escapeAtCall);
        Answer(c.factor);
        if (c.failedMessage)
            services.ui.ExpectMessage("Meshing failed!");
        CORVAMeshingDelaunay().OnMeshCloudDelaunay({cloud});
        // Clears the pending Escape so that it cannot stop a later case.
        services.status.EscapeAtCall(0);
        EXPECT_TRUE(services.ui.Done()) << c.name;
        ASSERT_EQ(doc.GetObjects().GetCount(), c.objectsAfter) << c.name;
        auto* mesh = dynamic_cast<CObjTriMesh*>(doc.GetObjects().GetFirst());
        if (c.normals && c.escapeAtCall == 0) {
            ASSERT_NE(mesh, nullptr) << c.name;
            EXPECT_EQ(mesh->GetNumTriangles(), 0) << c.name;
        } else {
            EXPECT_EQ(mesh, nullptr) << c.name;
        }
        const std::vector<std::string> messages(services.ui.Messages().begin() + static_cast<long>(messagesBefore),
                                                services.ui.Messages().end());
        EXPECT_EQ(messages, c.failedMessage ? std::vector<std::string>{"Meshing failed!"} : std::vector<std::string>{})
            << c.name;
        // The cursor returns to mode 0 after a failure and after Escape too, not just after
        // success.
        EXPECT_EQ(views.view.modes.back(), 0) << c.name;
    }
}

TEST_F(MeshingCommandTest, CancelChangesNothing)
{
    CObjPtCloud* cloud = AddCloud(PlaneCloud(5, 5, 1.0f));
    // Returning false cancels the dialog. The empty mode list then shows that the command ended
    // before it touched the cursor.
    services.ui.ExpectDialog(dlg::SingleParamTemplate, [](orvena::platform::DialogModel&) { return false; });
    CORVAMeshingDelaunay().OnMeshCloudDelaunay({cloud});
    EXPECT_EQ(doc.GetObjects().GetCount(), 1);
    EXPECT_TRUE(views.view.modes.empty());
}

}   // namespace
