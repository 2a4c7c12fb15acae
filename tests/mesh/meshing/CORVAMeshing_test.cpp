// Advancing-front meshing of point clouds: seeds, candidates, the
// empty-sphere test, parts, tags, and whole clouds meshed into valid meshes.

#include "mesh/meshing/CORVAMeshing.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVACloudGrid.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"
#include "support/PointSets.h"

namespace {

using orvena::test::CheckMesh;
using orvena::test::MakePt;

constexpr float kMaxAngle = 120.0f * std::numbers::pi_v<float> / 180.0f;

// n points spread evenly over the sphere of the given radius about centre
// (golden-angle spiral); with hemisphere only those with z >= centre z.
CObjPtCloud SphereCloud(int n, float radius, bool hemisphere = false, std::array<float, 3> centre = {0, 0, 0})
{
    CObjPtCloud cloud;
    const double golden = std::numbers::pi * (3.0 - std::sqrt(5.0));
    for (int i = 0; i < n; ++i) {
        const double z = 1.0 - 2.0 * (i + 0.5) / n;
        if (hemisphere && z < 0.0)
            continue;
        const double r = std::sqrt(1.0 - z * z);
        const double phi = golden * i;
        const float x = static_cast<float>(r * std::cos(phi)), y = static_cast<float>(r * std::sin(phi));
        cloud.AddPoint(MakePt(centre[0] + radius * x, centre[1] + radius * y,
                              centre[2] + radius * static_cast<float>(z), x, y, static_cast<float>(z)));
    }
    cloud.ComputeBoundingBox();
    return cloud;
}

struct Meshed {
    int result = 0;
    CObjTriMesh mesh;
};

Meshed Mesh(CObjPtCloud& cloud, int postprocess = 0, float radiusFactor = 4.0f)
{
    Meshed out;
    CORVAMeshing mesher;
    out.result = mesher.MeshCloud(cloud, radiusFactor * cloud.GetAveragePointDistance(), kMaxAngle, -1.0f, 0, out.mesh,
                                  postprocess, 1);
    return out;
}

void ExpectValid(const CObjTriMesh& mesh)
{
    const auto check = CheckMesh(mesh);
    EXPECT_TRUE(check.indicesInRange) << check.Describe();
    EXPECT_TRUE(check.noDegenerate) << check.Describe();
    EXPECT_TRUE(check.edgeManifold) << check.Describe();
    EXPECT_TRUE(check.vertexManifold) << check.Describe();
    EXPECT_TRUE(check.oriented) << check.Describe();
    EXPECT_EQ(check.unusedVertices, 0) << check.Describe();
}

TEST(CORVAMeshing, ThreePointsMakeOnePartThatIsDeleted)
{
    orvena::test::MonitorCapture log;
    CObjPtCloud cloud;
    for (const auto& p : {std::array<float, 3>{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})
        cloud.AddPoint(MakePt(p[0], p[1], p[2]));
    CObjTriMesh mesh;
    mesh = orvena::test::MakeTetrahedron();
    CORVAMeshing mesher;
    EXPECT_EQ(mesher.MeshCloud(cloud, 5.0f, kMaxAngle, -1.0f, 0, mesh, 0, 0), -1);
    EXPECT_EQ(mesh.GetNumTriangles(), 0);
    EXPECT_EQ(mesh.GetNumPoints(), 0);
    EXPECT_TRUE(log.Contains("Using normals: off\n"));
    EXPECT_TRUE(log.Contains("part 0: 1 tris\npart deleted\n")) << log.Text();
    EXPECT_FALSE(log.Contains("Cloud: ")) << log.Text();
    for (const CORVAPt& p : cloud.m_vPoints)
        EXPECT_EQ(p.tag, CORVAMeshing::TagUsedUp);
}

TEST(CORVAMeshing, SeedsWithoutNeighboursOrThirdPoint)
{
    // Rows: the cloud, and the tag every point ends with.
    const struct {
        const char* name;
        std::vector<std::array<float, 3>> points;
        int32_t tag;
    } rows[] = {
        // No other point within the search radius: used up, no part.
        {"isolated", {{0, 0, 0}, {50, 0, 0}}, CORVAMeshing::TagUsedUp},
        // A nearest neighbour but no third point: passed over, still free.
        {"pair", {{0, 0, 0}, {1, 0, 0}}, CORVAMeshing::TagFree},
        // Collinear: the third point leaves an angle of 180 degrees.
        {"collinear", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, CORVAMeshing::TagFree},
        {"empty", {}, 0},
    };
    for (const auto& row : rows) {
        orvena::test::MonitorCapture log;
        CObjPtCloud cloud;
        for (const auto& p : row.points)
            cloud.AddPoint(MakePt(p[0], p[1], p[2]));
        CObjTriMesh mesh;
        CORVAMeshing mesher;
        EXPECT_EQ(mesher.MeshCloud(cloud, 3.0f, kMaxAngle, -1.0f, 0, mesh, 1, 1), -1) << row.name;
        EXPECT_EQ(mesh.GetNumTriangles(), 0) << row.name;
        EXPECT_FALSE(log.Contains("part ")) << row.name;
        for (const CORVAPt& p : cloud.m_vPoints)
            EXPECT_EQ(p.tag, row.tag) << row.name;
    }
}

TEST(CORVAMeshing, BadParametersFailWithAnEmptyMesh)
{
    const float nan = std::nanf("");
    const struct {
        float radius, angle, relative;
    } rows[] = {{0.0f, kMaxAngle, -1.0f},     {-1.0f, kMaxAngle, -1.0f}, {nan, kMaxAngle, -1.0f},
                {INFINITY, kMaxAngle, -1.0f}, {3.0f, nan, -1.0f},        {3.0f, kMaxAngle, nan}};
    for (const auto& row : rows) {
        CObjPtCloud cloud = SphereCloud(200, 5.0f);
        CObjTriMesh mesh = orvena::test::MakeCube();
        CORVAMeshing mesher;
        EXPECT_EQ(mesher.MeshCloud(cloud, row.radius, row.angle, row.relative, 0, mesh, 0, 1), -1) << row.radius;
        EXPECT_EQ(mesh.GetNumTriangles(), 0);
        EXPECT_EQ(mesh.GetNumPoints(), 0);
        for (const CORVAPt& p : cloud.m_vPoints)
            EXPECT_EQ(p.tag, CORVAMeshing::TagFree);
    }
}

TEST(CORVAMeshing, HemisphereGivesOneValidPartWithItsTags)
{
    orvena::test::MonitorCapture log;
    CObjPtCloud cloud = SphereCloud(3000, 10.0f, true);
    CObjPtCloud original = cloud;
    Meshed m = Mesh(cloud);
    ASSERT_EQ(m.result, 0);
    ExpectValid(m.mesh);
    EXPECT_GT(m.mesh.GetNumTriangles(), 2 * cloud.GetNumPoints() * 9 / 10);
    EXPECT_TRUE(log.Contains("part 0: ")) << log.Text();
    EXPECT_FALSE(log.Contains("part 1: ")) << log.Text();
    // Without post-processing each vertex is tagged with its cloud point and
    // sits where it is; used points are -2, the others -1.
    std::vector<int> used(static_cast<size_t>(cloud.GetNumPoints()), 0);
    for (const CORVAPt& v : m.mesh.m_vPoints) {
        ASSERT_GE(v.tag, 0);
        ASSERT_LT(v.tag, cloud.GetNumPoints());
        const CORVAPt& p = original.m_vPoints[static_cast<size_t>(v.tag)];
        EXPECT_EQ(v.x, p.x);
        EXPECT_EQ(v.y, p.y);
        EXPECT_EQ(v.z, p.z);
        ++used[static_cast<size_t>(v.tag)];
    }
    for (int i = 0; i < cloud.GetNumPoints(); ++i) {
        const int32_t tag = cloud.m_vPoints[static_cast<size_t>(i)].tag;
        EXPECT_LE(used[static_cast<size_t>(i)], 1);
        EXPECT_EQ(tag, used[static_cast<size_t>(i)] ? CORVAMeshing::TagUsedUp : CORVAMeshing::TagFree) << i;
    }
    // The output's normals point away from the centre (up, on the cap).
    double up = 0.0;
    for (const CORVAMeshTri& t : m.mesh.m_vTriangles)
        up += t.nz;
    EXPECT_GT(up, 0.0);
}

TEST(CORVAMeshing, SphereIsMeshedAlmostClosedAndOutward)
{
    CObjPtCloud cloud = SphereCloud(4000, 10.0f);
    Meshed m = Mesh(cloud);
    ASSERT_EQ(m.result, 0);
    ExpectValid(m.mesh);
    const auto check = CheckMesh(m.mesh);
    EXPECT_LT(check.boundaryEdges, m.mesh.GetNumTriangles() / 100) << check.Describe();
    EXPECT_GE(m.mesh.GetNumPoints(), cloud.GetNumPoints() * 99 / 100);
    EXPECT_GT(orvena::test::SignedVolume(m.mesh), 0.0);

    // One cloud, one mesh, every run.
    CObjPtCloud again = SphereCloud(4000, 10.0f);
    Meshed n = Mesh(again);
    ASSERT_EQ(n.mesh.GetNumTriangles(), m.mesh.GetNumTriangles());
    for (int t = 0; t < m.mesh.GetNumTriangles(); ++t) {
        const CORVAMeshTri &a = m.mesh.m_vTriangles[static_cast<size_t>(t)],
                           &b = n.mesh.m_vTriangles[static_cast<size_t>(t)];
        ASSERT_TRUE(a.i0 == b.i0 && a.i1 == b.i1 && a.i2 == b.i2) << t;
    }
}

TEST(CORVAMeshing, AStaleBoundingBoxHidesNoPoint)
{
    // The cloud is moved after its box was computed: the grid still finds
    // every point, and the mesh is the one of the box kept up to date.
    CObjPtCloud fresh = SphereCloud(1500, 5.0f, true);
    CObjPtCloud moved = SphereCloud(1500, 5.0f, true);
    for (CObjPtCloud* cloud : {&fresh, &moved})
        for (CORVAPt& p : cloud->m_vPoints)
            p.x += 40.0f;
    fresh.ComputeBoundingBox();
    Meshed a = Mesh(fresh);
    Meshed b = Mesh(moved);
    ASSERT_EQ(a.result, 0);
    ASSERT_EQ(b.result, 0);
    EXPECT_EQ(b.mesh.GetNumTriangles(), a.mesh.GetNumTriangles());
    EXPECT_EQ(b.mesh.GetNumPoints(), fresh.GetNumPoints());
}

TEST(CORVAMeshing, PointsAtOnePositionMakeNoFlatTriangle)
{
    // A small fan in z = 0, once as it is and once with point 0 twice (the
    // copy right behind it). The copy spans no direction from its twin: the
    // seed at 0 does not take it as its nearest point, no candidate is taken
    // at an edge's own end, and the fan is meshed as without the copy.
    const std::vector<std::array<float, 3>> fan = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 0, 0}, {0, 2, 0}};
    std::vector<std::array<float, 3>> doubled = fan;
    doubled.insert(doubled.begin() + 1, fan[0]);
    int triangles[2] = {0, 0}, vertices[2] = {0, 0};
    for (int withCopy = 0; withCopy < 2; ++withCopy) {
        CObjPtCloud cloud;
        for (const auto& p : withCopy ? doubled : fan)
            cloud.AddPoint(MakePt(p[0], p[1], p[2]));
        CObjTriMesh mesh;
        CORVAMeshing mesher;
        ASSERT_EQ(mesher.MeshCloud(cloud, 2.5f, kMaxAngle, -1.0f, 0, mesh, 0, 1), 0) << withCopy;
        ExpectValid(mesh);
        triangles[withCopy] = mesh.GetNumTriangles();
        vertices[withCopy] = mesh.GetNumPoints();
    }
    EXPECT_EQ(triangles[1], triangles[0]);
    EXPECT_EQ(vertices[1], vertices[0]);
    EXPECT_GE(triangles[0], 4);
}

TEST(CORVAMeshing, TwoFarClustersGiveTwoParts)
{
    orvena::test::MonitorCapture log;
    CObjPtCloud cloud = SphereCloud(1500, 5.0f, true);
    cloud.AppendCloud(SphereCloud(1500, 5.0f, true, {100.0f, 0.0f, 0.0f}));
    cloud.ComputeBoundingBox();
    Meshed m = Mesh(cloud);
    ASSERT_EQ(m.result, 0);
    ExpectValid(m.mesh);
    EXPECT_TRUE(log.Contains("part 0: ")) << log.Text();
    EXPECT_TRUE(log.Contains("part 1: ")) << log.Text();
    EXPECT_FALSE(log.Contains("part 2: ")) << log.Text();
    float xmin = 1e9f, xmax = -1e9f;
    for (const CORVAPt& v : m.mesh.m_vPoints) {
        xmin = std::min(xmin, v.x);
        xmax = std::max(xmax, v.x);
    }
    EXPECT_LT(xmin, 0.0f);
    EXPECT_GT(xmax, 100.0f);
}

TEST(CORVAMeshing, PostprocessingAndLoggingOfALoudRun)
{
    orvena::test::MonitorCapture log;
    CObjPtCloud cloud = SphereCloud(1000, 10.0f, true);
    CObjTriMesh mesh;
    CORVAMeshing mesher;
    ASSERT_EQ(mesher.MeshCloud(cloud, 4.0f * cloud.GetAveragePointDistance(), kMaxAngle, -1.0f, 0, mesh, 1, 0), 0);
    ExpectValid(mesh);
    EXPECT_TRUE(log.Contains("Building grid: ")) << log.Text();
    EXPECT_TRUE(log.Contains("Meshing: ")) << log.Text();
    EXPECT_TRUE(log.Contains("Cloud: 500 points, mesh: " + std::to_string(mesh.GetNumPoints()) + " points, " +
                             std::to_string(mesh.GetNumTriangles()) + " triangles\n"))
        << log.Text();
    EXPECT_NE(mesh.GetMeshEdges(), nullptr);
    EXPECT_EQ(mesher.m_nPointsAdded, 0);
    EXPECT_TRUE(mesher.m_Edges.EdgeRecords.empty());
}

TEST(CORVAMeshing, EscapeDoesNotStopTheMeshing)
{
    CObjPtCloud reference = SphereCloud(1000, 10.0f, true);
    Meshed quiet = Mesh(reference);
    ASSERT_EQ(quiet.result, 0);

    orvena::test::MonitorCapture log;
    log.services.status.EscapeAtCall(2);
    CObjPtCloud cloud = SphereCloud(1000, 10.0f, true);
    CObjTriMesh mesh;
    CORVAMeshing mesher;
    ASSERT_EQ(mesher.MeshCloud(cloud, 4.0f * cloud.GetAveragePointDistance(), kMaxAngle, -1.0f, 0, mesh, 0, 0), 0);
    EXPECT_GT(log.services.status.Progress().size(), 2u);
    EXPECT_EQ(log.services.status.Progress().back(), 0);
    EXPECT_EQ(mesh.GetNumTriangles(), quiet.mesh.GetNumTriangles());
}

TEST(CORVAMeshing, AQuietRunTouchesNeitherProgressNorStatus)
{
    orvena::test::MonitorCapture log;
    CObjPtCloud cloud = SphereCloud(1000, 10.0f, true);
    CObjTriMesh mesh;
    CORVAMeshing mesher;
    ASSERT_EQ(mesher.MeshCloud(cloud, 4.0f * cloud.GetAveragePointDistance(), kMaxAngle, -1.0f, 0, mesh, 1, 1), 0);
    EXPECT_TRUE(log.services.status.Progress().empty());
    EXPECT_TRUE(log.services.status.Texts(0).empty());
    EXPECT_FALSE(log.Contains("Using normals")) << log.Text();
    EXPECT_FALSE(log.Contains("Cloud: ")) << log.Text();
    EXPECT_TRUE(log.Contains("Building grid: ")) << log.Text();
    EXPECT_TRUE(log.Contains("part 0: ")) << log.Text();
}

// ---- single steps --------------------------------------------------------------

// A mesher set up on a cloud as MeshCloud sets itself up, every point free.
struct StepFixture {
    StepFixture(const std::vector<std::array<float, 3>>& positions, float radius)
    {
        for (const auto& p : positions)
            cloud.AddPoint(MakePt(p[0], p[1], p[2], 0.0f, 0.0f, 1.0f, CORVAMeshing::TagFree));
        cloud.ComputeBoundingBox();
        mesher.m_pCloud = &cloud;
        mesher.m_pMesh = &mesh;
        mesher.m_fSearchRadius = radius;
        mesher.m_fMaxAngle = kMaxAngle;
        mesher.m_Edges.Reset(&cloud, &mesh);
        mesher.SetGrid(cloud.GetCloudGrid(1.0f));
    }
    CObjPtCloud cloud;
    CObjTriMesh mesh;
    CORVAMeshing mesher;
};

const float kUp[3] = {0.0f, 0.0f, 1.0f};

TEST(CORVAMeshing, EmptySphereTestIsStrict)
{
    // Edge (-1, 0, 0) -> (1, 0, 0) under the normal +z opens towards +y; the
    // best point (0, 0.5, 0) has the circumcircle of centre (0, -0.75, 0)
    // and radius 1.25 (exact in floats). The fourth point sees the edge under
    // a smaller angle; it blocks only from strictly inside that sphere.
    const struct {
        float z;
        int32_t expected;
    } rows[] = {{0.99f, -1}, {1.0f, 2}, {1.01f, 2}};
    for (const auto& row : rows) {
        StepFixture f({{-1, 0, 0}, {1, 0, 0}, {0, 0.5f, 0}, {0, 0, row.z}}, 5.0f);
        EXPECT_EQ(f.mesher.FindCandidate(0, 1, kUp), row.expected) << row.z;
    }
    // A used-up point does not block.
    StepFixture f({{-1, 0, 0}, {1, 0, 0}, {0, 0.5f, 0}, {0, 0, 0.5f}}, 5.0f);
    f.cloud.m_vPoints[3].tag = CORVAMeshing::TagUsedUp;
    EXPECT_EQ(f.mesher.FindCandidate(0, 1, kUp), 2);
}

TEST(CORVAMeshing, CandidateRows)
{
    // Edge (0, 0, 0) -> (3, 0, 0), normal +z: candidates lie at y >= 0.
    const struct {
        const char* name;
        std::vector<std::array<float, 3>> points;
        float searchRadius, relative;
        int32_t limit;
        int32_t usedUp;   // point tagged -2 first, -1 none
        int32_t expected;
    } rows[] = {
        // Within 2 x 3 mm of the midpoint, beyond a 4 mm search radius.
        {"relative, limited", {{0, 0, 0}, {3, 0, 0}, {1.5f, 5, 0}}, 4.0f, 2.0f, 1, -1, -1},
        {"relative, unlimited", {{0, 0, 0}, {3, 0, 0}, {1.5f, 5, 0}}, 4.0f, 2.0f, 0, -1, 2},
        {"relative within the radius", {{0, 0, 0}, {3, 0, 0}, {1.5f, 5, 0}}, 10.0f, 2.0f, 1, -1, 2},
        {"relative too short", {{0, 0, 0}, {3, 0, 0}, {1.5f, 6.5f, 0}}, 10.0f, 2.0f, 1, -1, -1},
        {"search radius", {{0, 0, 0}, {3, 0, 0}, {1.5f, 5, 0}}, 4.0f, -1.0f, 0, -1, -1},
        // Behind the edge.
        {"behind", {{0, 0, 0}, {3, 0, 0}, {1.5f, -1, 0}}, 4.0f, -1.0f, 0, -1, -1},
        // A base angle above 120 degrees.
        {"base angle", {{0, 0, 0}, {3, 0, 0}, {-1.0f, 0.3f, 0}}, 4.0f, -1.0f, 0, -1, -1},
        // The best point is used up: no triangle, though point 3 would fit.
        {"best used up", {{0, 0, 0}, {3, 0, 0}, {1.5f, 1, 0}, {1.5f, 2, 0}}, 4.0f, -1.0f, 0, 2, -1},
        {"best free", {{0, 0, 0}, {3, 0, 0}, {1.5f, 1, 0}, {1.5f, 2, 0}}, 4.0f, -1.0f, 0, -1, 2},
        // Collinear with the edge: the circumcircle is degenerate.
        {"degenerate", {{0, 0, 0}, {3, 0, 0}, {1.5f, 0, 0}}, 4.0f, -1.0f, 0, -1, -1},
    };
    for (const auto& row : rows) {
        StepFixture f(row.points, row.searchRadius);
        f.mesher.m_fRelativeRadius = row.relative;
        f.mesher.m_nLimitRadius = row.limit;
        if (row.usedUp >= 0)
            f.cloud.m_vPoints[static_cast<size_t>(row.usedUp)].tag = CORVAMeshing::TagUsedUp;
        EXPECT_EQ(f.mesher.FindCandidate(0, 1, kUp), row.expected) << row.name;
    }
}

TEST(CORVAMeshing, CachedCandidateIsOnlyCheckedAgain)
{
    StepFixture f({{0, 0, 0}, {3, 0, 0}, {1.5f, 1, 0}, {1.5f, 2, 0}}, 4.0f);
    uint8_t inserted = 0;
    // A cached candidate is returned without a search, even a worse one.
    f.mesher.m_Edges.FindOrAddEdge(0, 1, 3, ~0, 0, inserted);
    EXPECT_EQ(f.mesher.FindCandidate(0, 1, kUp), 3);
    f.mesher.m_Edges.EdgeRecords[0].opposite = CORVAMeshing::NoCandidate;
    EXPECT_EQ(f.mesher.FindCandidate(0, 1, kUp), -1);
    // Not searched yet: searched now.
    f.mesher.m_Edges.EdgeRecords[0].opposite = CORVAMeshing::NotSearched;
    EXPECT_EQ(f.mesher.FindCandidate(0, 1, kUp), 2);
    // No longer usable: used up, or an inner edge 1 -> 3 exists.
    f.mesher.m_Edges.EdgeRecords[0].opposite = 3;
    f.cloud.m_vPoints[3].tag = CORVAMeshing::TagUsedUp;
    EXPECT_EQ(f.mesher.FindCandidate(0, 1, kUp), -1);
    f.cloud.m_vPoints[3].tag = CORVAMeshing::TagFree;
    f.mesher.m_Edges.FindOrAddEdge(1, 3, -2, 5, 180, inserted);
    EXPECT_EQ(f.mesher.FindCandidate(0, 1, kUp), -1);
}

TEST(CORVAMeshing, SeedTriangleRows)
{
    // p0 = 0; nearest p1 = 1; the third point with the widest angle is 2.
    const std::vector<std::array<float, 3>> points = {{0, 0, 0}, {1, 0, 0}, {0.5f, 1.0f, 0}, {0.5f, 2.0f, 0}};
    {
        StepFixture f(points, 3.0f);
        int32_t tri[3], h[3];
        ASSERT_TRUE(f.mesher.SeedTriangle(0, tri, h));
        EXPECT_EQ((std::array<int32_t, 3>{tri[0], tri[1], tri[2]}), (std::array<int32_t, 3>{0, 1, 2}));
    }
    {
        // With normals on, the third point's normal against the triangle's
        // turns the seed over: (p0, p2, p1).
        StepFixture f(points, 3.0f);
        f.cloud.m_vPoints[2].nz = -1.0f;
        f.mesher.m_bUseNormals = 1;
        f.mesher.m_fNormalThreshold = 0.5f;
        int32_t tri[3], h[3];
        ASSERT_TRUE(f.mesher.SeedTriangle(0, tri, h));
        EXPECT_EQ((std::array<int32_t, 3>{tri[0], tri[1], tri[2]}), (std::array<int32_t, 3>{0, 2, 1}));
    }
    {
        // A used-up nearest point is passed over: p1 = 2, and the only
        // third point left (3) makes an angle above 120 degrees at p1, so
        // there is no seed and p0 stays free.
        StepFixture f(points, 3.0f);
        f.cloud.m_vPoints[1].tag = CORVAMeshing::TagUsedUp;
        int32_t tri[3], h[3];
        EXPECT_FALSE(f.mesher.SeedTriangle(0, tri, h));
        EXPECT_EQ(f.cloud.m_vPoints[0].tag, CORVAMeshing::TagFree);
    }
}

}   // namespace
