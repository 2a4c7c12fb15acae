// Marching-cube meshing of range-scan clouds: closed surfaces from closed
// clouds, holes cut back while the outer border stays, the grid's edge slots
// naming the final vertices, fans at a single vertex, the failures, and the
// meshing command through the scripted user interface.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "document/CORVADispatcher.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/grids/CORVACloudGrid.h"
#include "platform/DialogModel.h"
#include "scanners/ScannerCommandTest.h"
#include "scanners/range/CQRXMeshing.h"
#include "scanners/range/CQRXMeshingDlg.h"
#include "scanners/range/CQRXTools.h"
#include "scanners/range/RangeMeshingCommands.h"
#include "support/MeshShapes.h"
#include "support/RangeScanner.h"
#include "volume/grids/CMCGrid.h"

namespace {

constexpr float Pi = 3.14159265f;

// Evenly spread points on a sphere (golden-angle spiral) with outward normals.
CObjPtCloud SphereCloud(int n, float radius, float cx = 0.0f, float cy = 0.0f, float cz = 0.0f)
{
    CObjPtCloud cloud;
    const float golden = Pi * (3.0f - std::sqrt(5.0f));
    for (int i = 0; i < n; ++i) {
        const float z = 1.0f - 2.0f * (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
        const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
        const float a = golden * static_cast<float>(i);
        CORVAPt p;
        p.nx = r * std::cos(a);
        p.ny = r * std::sin(a);
        p.nz = z;
        p.x = cx + radius * p.nx;
        p.y = cy + radius * p.ny;
        p.z = cz + radius * p.nz;
        cloud.AddPoint(p);
    }
    cloud.m_bHasNormals = true;
    cloud.ComputeBoundingBox();
    return cloud;
}

// A tilted square scan patch of side `side` (mm) with a round hole of radius
// `hole` at its centre, points every `spacing` mm, normals up.
CObjPtCloud HoledPatch(float side, float spacing, float hole)
{
    CObjPtCloud cloud;
    const int n = static_cast<int>(side / spacing);
    const float gx = 0.1f, gy = 0.05f;   // the slope of the plane
    const float len = std::sqrt(gx * gx + gy * gy + 1.0f);
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const float x = static_cast<float>(i) * spacing - 0.5f * side;
            const float y = static_cast<float>(j) * spacing - 0.5f * side;
            if (x * x + y * y < hole * hole)
                continue;
            CORVAPt p;
            p.x = x;
            p.y = y;
            p.z = 0.37f + gx * x + gy * y;
            p.nx = -gx / len;
            p.ny = -gy / len;
            p.nz = 1.0f / len;
            cloud.AddPoint(p);
        }
    cloud.m_bHasNormals = true;
    cloud.ComputeBoundingBox();
    return cloud;
}

struct MeshRun {
    int result = -1;
    CObjTriMesh mesh;
    std::unique_ptr<CMCGrid> grid;
};

MeshRun RunMesh(CObjPtCloud& cloud, float radiusFactor, float cubeFactor, float enlarge, bool withGrid = false,
                bool cleanLargest = false)
{
    MeshRun run;
    CQRXMeshing meshing;
    const float a = cloud.GetAveragePointDistance();
    run.result = meshing.Mesh(cloud, run.mesh, radiusFactor * a, cubeFactor * a, enlarge,
                              withGrid ? &run.grid : nullptr, cleanLargest);
    return run;
}

std::vector<std::unique_ptr<CObjPtCloud>> Loops(CObjTriMesh& mesh)
{
    std::vector<CObjPtCloud*> raw;
    CORVAMeshFunc func;
    func.GetMeshBoundaries(mesh, raw, -1);
    std::vector<std::unique_ptr<CObjPtCloud>> loops;
    for (CObjPtCloud* loop : raw)
        loops.emplace_back(loop);
    std::sort(loops.begin(), loops.end(),
              [](const auto& a, const auto& b) { return a->GetNumPoints() > b->GetNumPoints(); });
    return loops;
}

float LeastRadius(const CObjPtCloud& loop)
{
    float least = 1e30f;
    for (const CORVAPt& p : loop.m_vPoints)
        least = std::min(least, std::sqrt(p.x * p.x + p.y * p.y));
    return least;
}

struct Box {
    float v[6];
};
Box BoxOf(CObjPtCloud& loop)
{
    loop.ComputeBoundingBox();
    Box b;
    loop.GetBoundingBox(b.v[0], b.v[1], b.v[2], b.v[3], b.v[4], b.v[5]);
    return b;
}

TEST(CQRXMeshingTest, SphereCloudGivesOneClosedOutwardMeshOnTheSphere)
{
    const float radius = 4.0f;
    CObjPtCloud cloud = SphereCloud(3000, radius);
    MeshRun run = RunMesh(cloud, CQRXMeshing::DefaultProjectionRadiusFactor, CQRXMeshing::DefaultCubeSizeFactor, 0.5f);
    ASSERT_EQ(run.result, 0);
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(run.mesh);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.vertexManifold && check.oriented && check.indicesInRange)
        << check.Describe();
    EXPECT_EQ(check.unusedVertices, 0);
    const double volume = orvena::test::SignedVolume(run.mesh);
    const double sphere = 4.0 / 3.0 * Pi * radius * radius * radius;
    EXPECT_NEAR(volume, sphere, 0.03 * sphere);
    double sum = 0.0;
    for (const CORVAPt& p : run.mesh.m_vPoints)
        sum += std::fabs(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z) - radius);
    EXPECT_LT(sum / run.mesh.GetNumPoints(), 0.02);
    for (const CORVAMeshTri& t : run.mesh.m_vTriangles)
        ASSERT_EQ(t.tag, CQRXMeshing::KeptTriangleTag);
    // Nothing was removed, so every vertex is still the raw vertex of its index.
    for (int v = 0; v < run.mesh.GetNumPoints(); ++v)
        ASSERT_EQ(run.mesh.m_vPoints[static_cast<size_t>(v)].tag, v);
    ASSERT_NE(run.mesh.GetMeshEdges(), nullptr);
}

// The hole of the patch grows by about the enlarge distance; the outer
// border stays where it was unless it is cleaned too.
TEST(CQRXMeshingTest, OpenScanHasItsInnerHoleEnlargedAndItsOuterBorderKept)
{
    CObjPtCloud cloud = HoledPatch(12.0f, 0.25f, 2.0f);
    const float enlarge = 0.8f;
    MeshRun plain = RunMesh(cloud, 2.5f, 1.2f, 0.0f);
    MeshRun enlarged = RunMesh(cloud, 2.5f, 1.2f, enlarge);
    MeshRun both = RunMesh(cloud, 2.5f, 1.2f, enlarge, false, true);
    ASSERT_EQ(plain.result, 0);
    ASSERT_EQ(enlarged.result, 0);
    ASSERT_EQ(both.result, 0);
    auto plainLoops = Loops(plain.mesh);
    auto enlargedLoops = Loops(enlarged.mesh);
    auto bothLoops = Loops(both.mesh);
    ASSERT_EQ(plainLoops.size(), 2u);
    ASSERT_EQ(enlargedLoops.size(), 2u);
    ASSERT_EQ(bothLoops.size(), 2u);

    const float cube = 1.2f * cloud.GetAveragePointDistance();
    const float plainHole = LeastRadius(*plainLoops[1]);
    EXPECT_GT(LeastRadius(*enlargedLoops[1]), plainHole + enlarge - cube);
    const Box outer = BoxOf(*plainLoops[0]);
    const Box kept = BoxOf(*enlargedLoops[0]);
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(kept.v[c], outer.v[c]) << c;
    const Box cut = BoxOf(*bothLoops[0]);
    EXPECT_GT(cut.v[0], outer.v[0] + enlarge - cube);
    EXPECT_LT(cut.v[1], outer.v[1] - enlarge + cube);
    EXPECT_LT(enlarged.mesh.GetNumTriangles(), plain.mesh.GetNumTriangles());
    EXPECT_LT(both.mesh.GetNumTriangles(), enlarged.mesh.GetNumTriangles());
}

// One scan of the synthetic scanner's stump, prepared as the module prepares
// scans (border weights, raster normals) and moved onto the model: one open
// mesh on the model surface whose outer border the hole cleaning leaves.
TEST(CQRXMeshingTest, ScannerCloudMeshesOntoTheModelAndKeepsItsOuterBorder)
{
    orvena::test::RangeScannerSetup setup;
    setup.width = 128;
    setup.height = 96;
    orvena::test::RangeScanner scanner(setup);
    const orvena::test::RangeScan scan = scanner.Scan(90, 0);
    CQRXTools tools;
    CObjPtCloud raw = scan.cloud, weighted, cloud;
    ASSERT_EQ(tools.FilterCloudBorder(raw, weighted, 2), 0);
    ASSERT_EQ(tools.PrepareCloud(weighted, cloud), 0);
    const float* R = scan.truth.R;
    const float* T = scan.truth.T;
    for (CORVAPt& p : cloud.m_vPoints) {
        // Towards the scanner, which looks down the cloud's -z axis.
        const float s = p.nz < 0.0f ? -1.0f : 1.0f;
        const float x[3] = {p.x, p.y, p.z}, n[3] = {s * p.nx, s * p.ny, s * p.nz};
        p.x = R[0] * x[0] + R[1] * x[1] + R[2] * x[2] + T[0];
        p.y = R[3] * x[0] + R[4] * x[1] + R[5] * x[2] + T[1];
        p.z = R[6] * x[0] + R[7] * x[1] + R[8] * x[2] + T[2];
        p.nx = R[0] * n[0] + R[1] * n[1] + R[2] * n[2];
        p.ny = R[3] * n[0] + R[4] * n[1] + R[5] * n[2];
        p.nz = R[6] * n[0] + R[7] * n[1] + R[8] * n[2];
    }
    cloud.m_bHasNormals = 1;
    cloud.DeleteSearchGrids();
    cloud.m_fAvgPointDistance = -1.0f;
    cloud.ComputeBoundingBox();
    ASSERT_GT(cloud.GetNumPoints(), 500);

    MeshRun plain = RunMesh(cloud, 2.5f, 1.2f, 0.0f);
    MeshRun cleaned = RunMesh(cloud, 2.5f, 1.2f, 0.3f);
    ASSERT_EQ(plain.result, 0);
    ASSERT_EQ(cleaned.result, 0);
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(cleaned.mesh);
    EXPECT_TRUE(check.edgeManifold && check.vertexManifold && check.oriented) << check.Describe();
    EXPECT_FALSE(check.closed);
    auto plainLoops = Loops(plain.mesh);
    auto cleanedLoops = Loops(cleaned.mesh);
    ASSERT_FALSE(plainLoops.empty());
    ASSERT_FALSE(cleanedLoops.empty());
    const Box outer = BoxOf(*plainLoops[0]);
    const Box kept = BoxOf(*cleanedLoops[0]);
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(kept.v[c], outer.v[c]) << c;

    // On the model where the scan saw it: the mean distance to the model's
    // triangles of the vertices within a point spacing of the cloud (beyond
    // the scan's rim the surface runs on along the rim's tangent planes).
    const CObjTriMesh& model = scanner.Model();
    const CORVAMathCore math;
    const float spacing = cloud.GetAveragePointDistance();
    const CORVACloudGrid* search = cloud.GetCloudGrid(3.0f * spacing);
    double sum = 0.0;
    int counted = 0;
    // Every fifth vertex keeps the brute-force distance cheap.
    for (size_t i = 0; i < cleaned.mesh.m_vPoints.size(); i += 5) {
        const CORVAPt& v = cleaned.mesh.m_vPoints[i];
        if (!search->FindNearestPoint(v.x, v.y, v.z, spacing))
            continue;
        const float p[3] = {v.x, v.y, v.z};
        float best = 1e30f;
        for (const CORVAMeshTri& t : model.m_vTriangles) {
            const CORVAPt& a = model.m_vPoints[static_cast<size_t>(t.i0)];
            const CORVAPt& b = model.m_vPoints[static_cast<size_t>(t.i1)];
            const CORVAPt& c = model.m_vPoints[static_cast<size_t>(t.i2)];
            const float A[3] = {a.x, a.y, a.z}, B[3] = {b.x, b.y, b.z}, C[3] = {c.x, c.y, c.z};
            float u = 0.0f, w = 0.0f;
            int location = 0;
            best = std::min(best, math.SquaredDistancePointTriangle(p, A, B, C, &u, &w, &location));
        }
        sum += std::sqrt(best);
        ++counted;
    }
    ASSERT_GT(counted, cleaned.mesh.GetNumPoints() / 10);
    EXPECT_LT(sum / counted, 0.02);
}

// CleanBorders on its own: refusals leave the result alone, and however far
// the distance reaches, only the first 20 rings around a hole go.
TEST(CQRXMeshingTest, CleanBordersRefusesAndStopsAfterTwentyRings)
{
    CObjPtCloud cloud = HoledPatch(16.0f, 0.25f, 1.0f);
    MeshRun run = RunMesh(cloud, 2.5f, 1.2f, 0.0f);
    ASSERT_EQ(run.result, 0);
    CQRXMeshing meshing;
    CObjTriMesh untouched = orvena::test::MakeTetrahedron();
    for (float distance : {-1.0f, 0.0f}) {
        CObjTriMesh mesh = run.mesh;
        EXPECT_EQ(meshing.CleanBorders(mesh, distance, false, untouched), -1) << distance;
        EXPECT_EQ(untouched.GetNumTriangles(), 4);
    }
    CObjTriMesh mesh = run.mesh;
    CObjTriMesh cleaned;
    ASSERT_EQ(meshing.CleanBorders(mesh, 1000.0f, false, cleaned), 0);
    auto loops = Loops(cleaned);
    ASSERT_EQ(loops.size(), 2u);
    // 20 rings of triangles of about a cube each around the unit hole.
    const float cube = 1.2f * cloud.GetAveragePointDistance();
    const float hole = LeastRadius(*loops[1]);
    EXPECT_GT(hole, 1.0f + 5.0f * cube);
    EXPECT_LT(hole, 1.0f + 25.0f * cube);
    int deleted = 0;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        deleted += t.tag == CQRXMeshing::DeletedTriangleTag ? 1 : 0;
    EXPECT_EQ(deleted, run.mesh.GetNumTriangles() - cleaned.GetNumTriangles());
}

// The border distances are computed on several threads: the cleaned mesh
// is the same on one and on sixteen.
TEST(CQRXMeshingTest, CleanBordersGivesTheSameMeshOnOneAndSixteenThreads)
{
    CObjPtCloud cloud = HoledPatch(12.0f, 0.25f, 2.0f);
    MeshRun run = RunMesh(cloud, 2.5f, 1.2f, 0.0f);
    ASSERT_EQ(run.result, 0);
    const int saved = omp_get_max_threads();
    std::vector<CObjTriMesh> results;
    for (int threads : {1, 16}) {
        omp_set_num_threads(threads);
        CObjTriMesh mesh = run.mesh;
        CObjTriMesh cleaned;
        CQRXMeshing meshing;
        EXPECT_EQ(meshing.CleanBorders(mesh, 1.5f, true, cleaned), 0);
        results.push_back(std::move(cleaned));
    }
    omp_set_num_threads(saved);
    ASSERT_EQ(results[0].GetNumTriangles(), results[1].GetNumTriangles());
    EXPECT_LT(results[0].GetNumTriangles(), run.mesh.GetNumTriangles() - 1000);
    for (size_t t = 0; t < results[0].m_vTriangles.size(); ++t) {
        const CORVAMeshTri& a = results[0].m_vTriangles[t];
        const CORVAMeshTri& b = results[1].m_vTriangles[t];
        ASSERT_TRUE(a.i0 == b.i0 && a.i1 == b.i1 && a.i2 == b.i2) << t;
    }
}

// Every edge slot the grid keeps names a vertex of the final mesh that lies
// on that grid edge, and every final vertex is named exactly once.
TEST(CQRXMeshingTest, RemappedEdgeSlotsNameTheVertexOnTheirGridEdge)
{
    CObjPtCloud cloud = HoledPatch(8.0f, 0.25f, 1.5f);
    MeshRun run = RunMesh(cloud, 2.5f, 1.2f, 0.6f, true);
    ASSERT_EQ(run.result, 0);
    ASSERT_TRUE(run.grid);
    const CMCGrid& grid = *run.grid;
    const float c = grid.GetCellSize();
    const float tolerance = 1e-4f * c + 1e-5f;
    std::vector<int> named(static_cast<size_t>(run.mesh.GetNumPoints()), 0);
    int cleared = 0;
    for (int32_t n = 0; n < run.grid->GetCellCount(); ++n) {
        const CMCGridCell& cell = *run.grid->GetCell(n);
        CORVAPoint node;
        grid.GetNodePosition(cell.i, cell.j, cell.k, node);
        const int32_t slots[3] = {cell.xEdgeVertex, cell.yEdgeVertex, cell.zEdgeVertex};
        for (int axis = 0; axis < 3; ++axis) {
            if (slots[axis] < 0) {
                continue;
            }
            ASSERT_LT(slots[axis], run.mesh.GetNumPoints());
            ++named[static_cast<size_t>(slots[axis])];
            const CORVAPt& v = run.mesh.m_vPoints[static_cast<size_t>(slots[axis])];
            const float d[3] = {v.x - node.x, v.y - node.y, v.z - node.z};
            for (int a = 0; a < 3; ++a) {
                if (a == axis) {
                    EXPECT_GE(d[a], -tolerance);
                    EXPECT_LE(d[a], c + tolerance);
                } else {
                    EXPECT_NEAR(d[a], 0.0f, tolerance);
                }
            }
        }
        cleared += (cell.xEdgeVertex == -1) + (cell.yEdgeVertex == -1) + (cell.zEdgeVertex == -1);
    }
    for (size_t v = 0; v < named.size(); ++v)
        ASSERT_EQ(named[v], 1) << v;
    EXPECT_GT(cleared, 0);
}

// Fans around one vertex: the bigger survives, equal ones keep the first,
// a manifold fan is left alone; survivors carry -2, points keep their tags.
TEST(CQRXMeshingTest, PiecesTouchingInOneVertexLoseTheSmallerFan)
{
    struct Row {
        int first, second;
        int kept;         // triangles left
        bool firstKept;   // the fan at x > 0 survives
    };
    for (const Row& row : {Row{3, 5, 5, false}, Row{5, 3, 5, true}, Row{4, 4, 4, true}}) {
        SCOPED_TRACE(std::to_string(row.first) + " / " + std::to_string(row.second));
        CObjTriMesh mesh;
        CORVAPt centre;
        mesh.AddVertex(centre);
        for (int fan = 0; fan < 2; ++fan) {
            const int count = fan == 0 ? row.first : row.second;
            const float side = fan == 0 ? 1.0f : -1.0f;
            const int32_t base = mesh.GetNumPoints();
            for (int s = 0; s <= count; ++s) {
                const float a = (static_cast<float>(s) / static_cast<float>(count) - 0.5f) * 2.0f;
                CORVAPt p;
                p.x = side * std::cos(a);
                p.y = side * std::sin(a);
                mesh.AddVertex(p);
            }
            for (int s = 0; s < count; ++s) {
                CORVAMeshTri t;
                t.i0 = 0;
                t.i1 = base + s;
                t.i2 = base + s + 1;
                mesh.m_vTriangles.push_back(t);
            }
        }
        for (size_t v = 0; v < mesh.m_vPoints.size(); ++v)
            mesh.m_vPoints[v].tag = static_cast<int32_t>(100 + v);
        CQRXMeshing meshing;
        CObjTriMesh result;
        ASSERT_EQ(meshing.ClearSingleVertexConnections(mesh, result), 0);
        EXPECT_EQ(result.GetNumTriangles(), row.kept);
        EXPECT_EQ(result.GetNumPoints(), row.kept + 2);
        for (const CORVAMeshTri& t : result.m_vTriangles)
            EXPECT_EQ(t.tag, CQRXMeshing::KeptTriangleTag);
        for (const CORVAPt& p : result.m_vPoints) {
            EXPECT_GE(p.tag, 100);
            if (p.tag != 100) {
                EXPECT_EQ(p.x > 0.0f, row.firstKept);
            }
        }
    }
    CObjTriMesh grid = orvena::test::MakeGrid(3, 3);
    CQRXMeshing meshing;
    CObjTriMesh result;
    ASSERT_EQ(meshing.ClearSingleVertexConnections(grid, result), 0);
    EXPECT_EQ(result.GetNumTriangles(), 18);
}

// A lone point whose radius reaches one face of nodes but no whole cube:
// the seed is found, no triangle is made, and the run fails. Without a
// point in reach there is no seed at all.
TEST(CQRXMeshingTest, SeedsWithoutTrianglesAndCloudsWithoutSeedsFail)
{
    CObjPtCloud lone;
    CORVAPt p;
    p.x = 2.0f;
    p.y = -1.0f;
    p.z = 3.0f;
    p.nz = 1.0f;
    lone.AddPoint(p);
    lone.m_bHasNormals = true;
    lone.ComputeBoundingBox();
    CQRXMeshing meshing;
    CObjTriMesh result;
    EXPECT_EQ(meshing.Mesh(lone, result, 1.15f, 1.0f, 0.0f, nullptr, false), -1);
    EXPECT_EQ(result.GetNumTriangles(), 0);
    EXPECT_EQ(meshing.GetGrid(), nullptr);
    // The same growth once more on its own: a seed, and nothing to triangulate.
    CObjTriMesh raw;
    meshing.GrowMarchingCubes(raw, 1.0f, 1.15f);
    ASSERT_NE(meshing.GetGrid(), nullptr);
    EXPECT_EQ(raw.GetNumTriangles(), 0);
    int queued = 0;
    for (int32_t n = 0; n < meshing.GetGrid()->GetCellCount(); ++n)
        queued += meshing.GetGrid()->GetCell(n)->state == 1 ? 1 : 0;
    EXPECT_EQ(queued, 1);

    for (float radius : {0.2f, 2.0f}) {
        CObjPtCloud empty;
        empty.m_bHasNormals = true;
        CObjPtCloud& cloud = radius < 1.0f ? lone : empty;
        CQRXMeshing other;
        CObjTriMesh none;
        EXPECT_EQ(other.Mesh(cloud, none, radius, 1.0f, 0.0f, nullptr, false), -1) << radius;
        EXPECT_EQ(other.GetGrid(), nullptr);
    }
}

// The growth is a depth-first walk: the last queued cube is emitted next.
// On a flat patch whose sampled points all sit in one cube, that cube is
// the first seed and the cube below it in x the second (the first is then
// already queued); the walk starts at the second and follows the face it
// tested last, +y, cube after cube.
TEST(CQRXMeshingTest, GrowthFollowsTheLastQueuedCubeFirst)
{
    CObjPtCloud patch;
    for (int j = 0; j <= 32; ++j)
        for (int i = 0; i <= 32; ++i) {
            CORVAPt p;
            p.x = static_cast<float>(i) * 0.25f - 4.0f;
            p.y = static_cast<float>(j) * 0.25f - 4.0f;
            p.z = 0.37f;
            p.nz = 1.0f;
            patch.AddPoint(p);
        }
    // The seed samples are the points trunc(n / 21 x s): all at the centre.
    const int n = 21 * 60;
    patch.m_vPoints.resize(static_cast<size_t>(n), patch.m_vPoints.back());
    CORVAPt centre;
    centre.x = 0.1f;
    centre.y = 0.1f;
    centre.z = 0.37f;
    centre.nz = 1.0f;
    for (int s = 0; s < 20; ++s)
        patch.m_vPoints[static_cast<size_t>(60 * s)] = centre;
    patch.m_bHasNormals = 1;
    patch.ComputeBoundingBox();

    CQRXMeshing meshing;
    CObjTriMesh result, raw;
    ASSERT_EQ(meshing.Mesh(patch, result, 0.6f, 0.3f, 0.0f, nullptr, false), 0);
    meshing.GrowMarchingCubes(raw, 0.3f, 0.6f);
    const CMCGrid* grid = meshing.GetGrid();
    ASSERT_NE(grid, nullptr);
    int queued = 0;
    for (int32_t c = 0; c < meshing.GetGrid()->GetCellCount(); ++c)
        queued += meshing.GetGrid()->GetCell(c)->state;
    int32_t i0, j0, k0;
    ASSERT_EQ(grid->GetCellIndexOfPoint(CORVAPoint(centre.x, centre.y, centre.z), i0, j0, k0), 0);
    std::vector<std::array<int32_t, 3>> cubes;
    for (const CORVAMeshTri& t : raw.m_vTriangles) {
        const CORVAPt& a = raw.m_vPoints[static_cast<size_t>(t.i0)];
        const CORVAPt& b = raw.m_vPoints[static_cast<size_t>(t.i1)];
        const CORVAPt& c = raw.m_vPoints[static_cast<size_t>(t.i2)];
        const CORVAPoint g((a.x + b.x + c.x) / 3.0f, (a.y + b.y + c.y) / 3.0f, (a.z + b.z + c.z) / 3.0f);
        std::array<int32_t, 3> cube{};
        ASSERT_EQ(grid->GetCellIndexOfPoint(g, cube[0], cube[1], cube[2]), 0);
        if (cubes.empty() || cubes.back() != cube)
            cubes.push_back(cube);
        if (cubes.size() > 6)
            break;
    }
    ASSERT_GE(cubes.size(), 6u);
    for (int m = 0; m < 6; ++m) {
        const std::array<int32_t, 3> expected{i0 - 1, j0 + m, k0};
        EXPECT_EQ(cubes[static_cast<size_t>(m)], expected) << m;
    }
    EXPECT_GT(queued, 100);
}

// The node values: signed distances to the nearest point's tangent plane,
// kept at least 0.005 cube sizes away from 0 (0 itself counts positive);
// faces are crossed only with all corners valid, both signs and a jump of
// at most sqrt(3) cubes.
TEST(CQRXMeshingTest, NodeValuesAreClampedAndFacesNeedASmallSignChange)
{
    CObjPtCloud cloud = HoledPatch(4.0f, 0.25f, 0.0f);
    CQRXMeshing meshing;
    CObjTriMesh result;
    std::unique_ptr<CMCGrid> grid;
    ASSERT_EQ(meshing.Mesh(cloud, result, 1.0f, 0.5f, 0.0f, &grid, false), 0);
    // Continue on a fresh growth so that the mesher holds the grid.
    CObjTriMesh raw;
    meshing.GrowMarchingCubes(raw, 0.5f, 1.0f);
    ASSERT_NE(meshing.GetGrid(), nullptr);
    const float c = 0.5f, least = 0.005f * c;
    const CORVAPt& q = cloud.m_vPoints[cloud.m_vPoints.size() / 2];
    struct Row {
        float offset;   // along the point's normal, mm
        float value;
    };
    for (const Row& row :
         {Row{0.0f, least}, Row{0.3f * least, least}, Row{-0.3f * least, -least}, Row{0.2f, 0.2f}, Row{-0.2f, -0.2f}}) {
        float value = 0.0f;
        const CORVAPoint at(q.x + row.offset * q.nx, q.y + row.offset * q.ny, q.z + row.offset * q.nz);
        ASSERT_EQ(meshing.GetSignedDistance(at, value), 0) << row.offset;
        EXPECT_NEAR(value, row.value, 1e-6f) << row.offset;
    }
    float value = 0.0f;
    EXPECT_EQ(meshing.GetSignedDistance(CORVAPoint(q.x, q.y, q.z + 5.0f), value), -1);

    const float s3 = std::sqrt(3.0f) * c;
    struct FaceRow {
        float v[4];
        bool valid[4];
        bool crossed;
    };
    const FaceRow faces[] = {
        {{0.1f, 0.2f, 0.1f, 0.3f}, {true, true, true, true}, false},
        {{-0.1f, -0.2f, -0.1f, -0.3f}, {true, true, true, true}, false},
        {{0.1f, -0.2f, 0.1f, 0.3f}, {true, true, true, true}, true},
        {{0.1f, -0.2f, 0.1f, 0.3f}, {true, false, true, true}, false},
        {{0.5f * s3, -0.5f * s3, 0.9f * s3, 2.0f}, {true, true, true, true}, true},
        {{0.6f * s3, -0.5f * s3, 0.9f * s3, 2.0f}, {true, true, true, true}, false},
        {{0.0f, 0.0f, 0.0f, 0.0f}, {true, true, true, true}, false},
    };
    for (const FaceRow& row : faces)
        EXPECT_EQ(meshing.FaceHasCrossing(row.v, row.valid), row.crossed) << row.v[0] << " " << row.v[1];
}

// ---- command 33168 ----------------------------------------------------------------------

namespace cmd = orvena::scanners::cmd;
using orvena::platform::DialogModel;

class RangeMeshingCommandTest : public orvena::test::ScannerCommandTest {
protected:
    RangeMeshingCommandTest()
        : saved(CORVAApp::GetCurrent()->m_Settings.m_QRX), savedKod(CORVAApp::GetCurrent()->m_Settings.m_nKOD)
    {
        orvena::scanners::RegisterRangeMeshingCommands();
    }
    ~RangeMeshingCommandTest() override
    {
        CORVADispatcher::Unregister(cmd::RangeScanMeshing);
        CORVAApp::GetCurrent()->m_Settings.m_QRX = saved;
        CORVAApp::GetCurrent()->m_Settings.m_nKOD = savedKod;
    }
    std::string UndoLabel() const
    {
        std::string label;
        return doc.m_Undo.GetLabel(label) == -1 ? std::string("<none>") : label;
    }

    const CORVASettings::QRXSettings saved;
    const int savedKod;
};

TEST_F(RangeMeshingCommandTest, MeshesTheCloudsUndoesAndCancels)
{
    CORVAApp::GetCurrent()->m_Settings.m_QRX.m_fEnlargeHoles = 0.5f;
    CObjPtCloud* sphere = Add(SphereCloud(1500, 3.0f), "Sphere");
    // Without normals every node lies on the same side: nothing to follow.
    CObjPtCloud flat = HoledPatch(3.0f, 0.25f, 0.0f);
    for (CORVAPt& q : flat.m_vPoints)
        q.nx = q.ny = q.nz = 0.0f;
    CObjPtCloud* bad = Add(std::move(flat), "Flat");

    // Cancel: nothing changes and no undo step begins.
    for (int kod : {0, 1}) {
        CORVAApp::GetCurrent()->m_Settings.m_nKOD = kod;
        bool shown = false;
        log.services.ui.ExpectDialog(CQRXMeshingDlg::IDD, [&](DialogModel& m) {
            shown = true;
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CQRXMeshingDlg::IDC_CUBE_SIZE)), 1.2f);
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CQRXMeshingDlg::IDC_PROJECTION_RADIUS)), 2.5f);
            EXPECT_EQ(m.GetBool(CQRXMeshingDlg::IDC_KEEP_OLD_DATA), kod == 1);
            return false;
        });
        Run(cmd::RangeScanMeshing, {sphere, bad});
        EXPECT_TRUE(shown);
        EXPECT_TRUE(log.services.ui.Done());
        EXPECT_EQ(Count(), 2);
        EXPECT_EQ(UndoLabel(), "<none>");
    }

    // OK: the sphere becomes a mesh, the cloud without normals fails by name.
    CORVAApp::GetCurrent()->m_Settings.m_nKOD = 0;
    log.services.ui.ExpectDialog(CQRXMeshingDlg::IDD, [](DialogModel&) { return true; });
    log.services.ui.ExpectMessage("Error meshing Object Flat");
    Run(cmd::RangeScanMeshing, {sphere, bad});
    EXPECT_TRUE(log.services.ui.Done());
    const std::vector<CORVAObject*> meshed = WithStatus("Meshed");
    ASSERT_EQ(meshed.size(), 1u);
    auto* mesh = dynamic_cast<CObjTriMesh*>(meshed[0]);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetName(), "Sphere");
    EXPECT_EQ(mesh->GetDisplayMode(), 12);
    EXPECT_TRUE(orvena::test::CheckMesh(*mesh).closed);
    EXPECT_EQ(Count(), 2);   // the mesh and the flat cloud; the sphere cloud went into the undo step
    EXPECT_EQ(UndoLabel(), "Meshing");
    EXPECT_TRUE(log.Contains("Total Triangulation Time")) << log.Text();
    EXPECT_TRUE(log.Contains("Meshing: ")) << log.Text();

    doc.m_Undo.Undo();
    EXPECT_TRUE(WithStatus("Meshed").empty());
    EXPECT_EQ(Count(), 2);
    bool sphereBack = false;
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
        sphereBack = sphereBack || o == sphere;
    EXPECT_TRUE(sphereBack);

    // "Keep old data" leaves the cloud beside its mesh.
    log.services.ui.ExpectDialog(CQRXMeshingDlg::IDD, [](DialogModel& m) {
        m.SetBool(CQRXMeshingDlg::IDC_KEEP_OLD_DATA, true);
        return true;
    });
    Run(cmd::RangeScanMeshing, {sphere});
    EXPECT_TRUE(log.services.ui.Done());
    EXPECT_EQ(WithStatus("Meshed").size(), 1u);
    EXPECT_EQ(Count(), 3);
}

}   // namespace
