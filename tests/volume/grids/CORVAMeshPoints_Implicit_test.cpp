// Implicit-surface meshing of unordered clouds: the node values and face
// test, the seed points, the tangent planes, whole runs on a sphere, a
// hemisphere and two far spheres, the runs that fail, Escape, and the
// command "Mesh Cloud" through the scripted user interface and the
// dispatcher.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/CCancelException.h"
#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "mesh/meshing/CORVAMeshPoints.h"
#include "mesh/meshing/CTriangulationMSTDlg.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "platform/DialogModel.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"
#include "volume/booleans/VolumeCommands.h"

namespace {

using orvena::test::CheckMesh;
using orvena::test::LogCapture;
using orvena::test::SignedVolume;
using Dlg = CTriangulationMSTDlg;

constexpr double Pi = 3.14159265358979323846;

// Points of a Fibonacci spiral on the sphere about c (all of it, or only
// the upper half z >= c.z), in spiral order.
void AddSpherePoints(CObjPtCloud& cloud, int count, float radius, float cx, float cy, float cz, bool upperHalf = false)
{
    // The golden angle, about 2.4 radians or 137.5 degrees. Turning by it from point to point
    // keeps neighbouring rings of the spiral from lining up, so the points cover the sphere almost
    // evenly.
    const double golden = Pi * (3.0 - std::sqrt(5.0));
    for (int n = 0; n < count; ++n) {
        // The half step keeps z off both poles and spreads the points evenly by area: a count of 4
        // gives 0.75, 0.25, -0.25 and -0.75. A count of 1 gives z = 0, a single point on the
        // equator. Since z falls with n, index order runs from top to bottom, which the tests on
        // seeds and tree roots build on.
        const double z = 1.0 - 2.0 * (n + 0.5) / count;
        // Points below the centre are skipped, not moved up, so the cloud ends up with about half
        // of count: 4000 gives 2000 points.
        if (upperHalf && z < 0.0)
            continue;
        const double r = std::sqrt(1.0 - z * z);
        const double a = golden * n;
        CORVAPt p;
        p.x = cx + radius * static_cast<float>(r * std::cos(a));
        p.y = cy + radius * static_cast<float>(r * std::sin(a));
        p.z = cz + radius * static_cast<float>(z);
        cloud.AddPoint(p);
    }
}

void Finish(CObjPtCloud& cloud)
{
    // The tests read both results straight from the cloud: the average distance scales the meshing
    // radii, and the box is compared with that of the tangent planes. Call this after the last
    // AddPoint.
    cloud.ComputeBoundingBox();
    cloud.ComputeAveragePointDistance();
}

// The pipeline with the command's factors of the average point distance.
void MeshWithDefaults(CObjPtCloud& cloud, CObjTriMesh& mesh, float smoothing = 0.5f)
{
    const float d = cloud.m_fAvgPointDistance;
    CORVAMeshPoints mesher;
    // The four lengths are plain floats, so a swap would compile unnoticed. Their order is graph
    // radius, plane radius, projection radius, cube size.
    mesher.MeshImplicitSurface(cloud, mesh, 2.8f * d, 3.5f * d, 3.0f * d, 1.2f * d, smoothing);
}

// Mean of n . (centroid - centre) / |centroid - centre| over the triangles.
double MeanOutwardCosine(const CObjTriMesh& mesh, float cx, float cy, float cz)
{
    // The result is 1 when the triangles all face straight away from the centre and -1 when they
    // all face it. An empty mesh gives 0 and so fails the lower bounds set by the tests.
    double sum = 0.0;
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        const CORVAPt& a = mesh.m_vPoints[static_cast<size_t>(t.i0)];
        const CORVAPt& b = mesh.m_vPoints[static_cast<size_t>(t.i1)];
        const CORVAPt& c = mesh.m_vPoints[static_cast<size_t>(t.i2)];
        const double gx = (a.x + b.x + c.x) / 3.0 - cx, gy = (a.y + b.y + c.y) / 3.0 - cy,
                     gz = (a.z + b.z + c.z) / 3.0 - cz;
        const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
        const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
        // The normal is the cross product of two edges, so its sign comes from the winding i0, i1,
        // i2 and not from normals stored in the points.
        const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        const double nl = std::sqrt(nx * nx + ny * ny + nz * nz), gl = std::sqrt(gx * gx + gy * gy + gz * gz);
        // A triangle without area, or one centred on the centre, adds nothing to the sum but still
        // counts in the divisor, so it pulls the mean toward 0.
        if (nl > 0.0 && gl > 0.0)
            sum += (nx * gx + ny * gy + nz * gz) / (nl * gl);
    }
    return mesh.m_vTriangles.empty() ? 0.0 : sum / static_cast<double>(mesh.m_vTriangles.size());
}

// The progress calls that reach the status bar while the tangent planes of
// (a copy of) the cloud are fitted, from a progress of 0. A run from 0
// makes as many before its neighbourhood graph's first call.
int TangentPlaneProgressCalls(orvena::platform::testing::RecordingStatus& status, const CObjPtCloud& cloud)
{
    // Working on a copy leaves the caller's cloud as it was. The distance is computed here because
    // a cloud from the command fixture's AddCloud has been given a bounding box only.
    CObjPtCloud copy;
    copy.AppendCloud(cloud);
    copy.ComputeBoundingBox();
    copy.ComputeAveragePointDistance();
    CORVAApp::GetCurrent()->SetProgress(0);
    // Read after the reset, so that a call made by SetProgress itself is not counted as one of the
    // plane fit's.
    const int before = status.ProgressCalls();
    CObjPtCloud planes;
    // The plane factor 3.5 and the smoothing 0.5 match the presets of the runs whose calls are
    // being predicted. If those change, change them here too, or Escape may strike in another
    // step.
    CORVAMeshPoints().CalcIsoSurface(copy, 3.5f * copy.m_fAvgPointDistance, planes, 0.5f);
    return status.ProgressCalls() - before;
}

// Escape at the first progress call of the neighbourhood graph of a run
// that starts now.
void EscapeInTheGraph(orvena::platform::testing::RecordingStatus& status, const CObjPtCloud& cloud)
{
    const int planeCalls = TangentPlaneProgressCalls(status, cloud);
    // The trial fit may have left the progress above 0. It is set back before the calls are
    // counted below, so the real run starts from the same state as the trial.
    CORVAApp::GetCurrent()->SetProgress(0);
    // The call number is absolute, counted from the start of the recording. With 7 calls so far
    // and 5 for the planes, Escape comes at call 13, the first one after the plane fit.
    status.EscapeAtCall(status.ProgressCalls() + planeCalls + 1);
}

// The parts come back as separate heap objects that belong to the caller, so they are deleted once
// counted.
int CountParts(CObjTriMesh& mesh)
{
    std::vector<CObjTriMesh*> parts;
    CORVAMeshFunc().SplitIntoParts(mesh, parts, 0);
    const int count = static_cast<int>(parts.size());
    for (CObjTriMesh* part : parts)
        delete part;
    return count;
}

TEST(ImplicitMeshing, NodeValuesNearZeroArePushedAwayFromIt)
{
    struct Row {
        float value;   // in cell sizes
        float stored;
    };
    // The limit is 0.005 cell sizes and the sign is kept, with exact zero going to the positive
    // side. For a cell of 0.25, the row -0.001 passes in -0.00025 and expects -0.00125. Values at
    // or beyond the limit come back unchanged.
    const Row rows[] = {{0.0f, 0.005f},    {-0.001f, -0.005f}, {0.005f, 0.005f}, {-0.005f, -0.005f},
                        {0.0049f, 0.005f}, {0.006f, 0.006f},   {-0.3f, -0.3f},   {2.0f, 2.0f}};
    // The second cell size shows that the limit grows and shrinks with the cell and is not a fixed
    // length.
    for (float cell : {1.0f, 0.25f}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << "cell " << cell << ", value " << row.value);
            EXPECT_FLOAT_EQ(CORVAMeshPoints::PushFromZero(row.value * cell, cell), row.stored * cell);
        }
    }
}

TEST(ImplicitMeshing, AFaceIsCrossedOnlyWithBothSignsAndASmallGap)
{
    struct Row {
        const char* what;
        float values[4];   // in cell sizes
        uint8_t valid[4];
        bool crossed;
    };
    // The gap runs from the smallest non-negative value to the largest negative one, not over the
    // whole spread: 0.1, 0.8, -0.2, -1.5 spans 2.3 cells but has a gap of 0.3. Against sqrt 3,
    // about 1.732, the pair 0.9 and -0.8 gives 1.7 and passes, while 0.9 and -0.85 gives 1.75 and
    // does not.
    const Row rows[] = {
        {"0.1 and -0.2", {0.1f, -0.2f, 0.1f, -0.2f}, {1, 1, 1, 1}, true},
        {"one change, small gap", {0.1f, 0.8f, -0.2f, -1.5f}, {1, 1, 1, 1}, true},
        {"+3 and -3", {3.0f, 3.0f, -3.0f, -3.0f}, {1, 1, 1, 1}, false},
        {"gap just below sqrt 3", {0.9f, 2.0f, -0.8f, -2.0f}, {1, 1, 1, 1}, true},
        {"gap just above sqrt 3", {0.9f, 2.0f, -0.85f, -2.0f}, {1, 1, 1, 1}, false},
        {"all positive", {0.1f, 0.2f, 0.3f, 0.4f}, {1, 1, 1, 1}, false},
        {"all negative", {-0.1f, -0.2f, -0.3f, -0.4f}, {1, 1, 1, 1}, false},
        {"a corner without value", {0.1f, -0.2f, 0.1f, -0.2f}, {1, 1, 0, 1}, false},
        {"zero counts as non-negative", {0.0f, -0.2f, -0.1f, -0.2f}, {1, 1, 1, 1}, true},
    };
    // Values and cell are scaled together, so the answers must stay the same. A limit that ignored
    // the cell size would fail at 0.5.
    for (float cell : {1.0f, 0.5f}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << row.what << ", cell " << cell);
            float values[4];
            for (int n = 0; n < 4; ++n)
                values[n] = row.values[n] * cell;
            EXPECT_EQ(CORVAMeshPoints::FaceCrossed(values, row.valid, cell), row.crossed);
        }
    }
}

TEST(ImplicitMeshing, SeedsStartAtEvenlySpreadTangentPoints)
{
    struct Row {
        int32_t n;
        int j;
        int32_t index;
    };
    // The expected index is n * j / 21 rounded down: 1000 points and seed 19 give 904.76, so 904.
    // With few points several seeds share an index, as 1 point gives 0 for both seed 0 and seed
    // 19. No points gives -1.
    const Row rows[] = {{0, 0, -1},   {0, 19, -1}, {1, 0, 0},   {1, 19, 0},    {21, 0, 0},      {21, 7, 7},
                        {21, 19, 19}, {5, 19, 4},  {10, 19, 9}, {100, 20, 95}, {1000, 19, 904}, {20, 19, 18}};
    for (const Row& row : rows)
        EXPECT_EQ(CORVAMeshPoints::SeedTangentPoint(row.n, row.j), row.index) << row.n << " points, seed " << row.j;
}

TEST(ImplicitMeshing, TangentPointsMoveTowardTheirCentroidsBySmoothing)
{
    CObjPtCloud cloud;
    AddSpherePoints(cloud, 800, 4.0f, 1.0f, 2.0f, 3.0f);
    // An isolated point far off: no plane.
    CORVAPt lonely;
    lonely.x = 40.0f;
    cloud.AddPoint(lonely);
    Finish(cloud);
    const float d = cloud.m_fAvgPointDistance;
    // The factor blends between the point itself at 0 and the centroid of its neighbourhood at 1.
    // Both ends can be checked exactly or by brute force; 0.5 is checked through the inward shift
    // alone.
    for (float smoothing : {0.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE(testing::Message() << "smoothing " << smoothing);
        LogCapture log;
        CORVAMeshPoints mesher;
        mesher.m_pMonitor = log.Monitor();
        CObjPtCloud planes;
        mesher.CalcIsoSurface(cloud, 3.5f * d, planes, smoothing);
        // An assertion that ends the test, because the loop below indexes 800 planes.
        ASSERT_EQ(planes.GetNumPoints(), 800);
        EXPECT_TRUE(log.Contains("Number of points: 801\n"));
        EXPECT_TRUE(log.Contains("Invalid normals: 1\n"));
        EXPECT_EQ(planes.m_fAvgPointDistance, d);
        float box[6], planeBox[6];
        cloud.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
        planes.GetBoundingBox(planeBox[0], planeBox[1], planeBox[2], planeBox[3], planeBox[4], planeBox[5]);
        // The box has to match exactly, although the isolated point at x = 40 has no plane and
        // smoothing moves the others. It therefore describes the input cloud and not the tangent
        // points.
        for (int n = 0; n < 6; ++n)
            EXPECT_EQ(planeBox[n], box[n]);
        double maxShift = 0.0, minRadialCos = 1.0;
        // The isolated point was added last, so leaving it out does not shift the others: plane i
        // still belongs to cloud point i.
        for (int i = 0; i < 800; ++i) {
            const CORVAPt& p = cloud.m_vPoints[static_cast<size_t>(i)];
            const CORVAPt& t = planes.m_vPoints[static_cast<size_t>(i)];
            EXPECT_EQ(t.tag, 0);
            if (smoothing == 0.0f) {
                EXPECT_EQ(t.x, p.x);
                EXPECT_EQ(t.y, p.y);
                EXPECT_EQ(t.z, p.z);
            } else if (smoothing == 1.0f) {
                // On the mean of the points within the plane radius, found by brute force.
                const float r = 3.5f * d;
                double sum[3] = {0.0, 0.0, 0.0};
                int count = 0;
                for (const CORVAPt& q : cloud.m_vPoints) {
                    const float dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
                    // The point itself is at distance 0 and is included, so count is at least 1
                    // and the divisions below are defined.
                    if (dx * dx + dy * dy + dz * dz <= r * r) {
                        sum[0] += q.x;
                        sum[1] += q.y;
                        sum[2] += q.z;
                        ++count;
                    }
                }
                EXPECT_NEAR(t.x, sum[0] / count, 1e-4);
                EXPECT_NEAR(t.y, sum[1] / count, 1e-4);
                EXPECT_NEAR(t.z, sum[2] / count, 1e-4);
            }
            // The centroid of a cap lies inside the sphere, so the point moves in.
            const double r =
                std::sqrt((t.x - 1.0) * (t.x - 1.0) + (t.y - 2.0) * (t.y - 2.0) + (t.z - 3.0) * (t.z - 3.0));
            maxShift = std::max(maxShift, 4.0 - r);
            // The distance from p to the centre is 4, so dividing by it turns the dot product into
            // a cosine. The absolute value is taken below because a fitted plane has no preferred
            // side until the normals are oriented.
            const double radial = ((p.x - 1.0) * t.nx + (p.y - 2.0) * t.ny + (p.z - 3.0) * t.nz) / 4.0;
            minRadialCos = std::min(minRadialCos, std::fabs(radial));
            EXPECT_NEAR(t.nx * t.nx + t.ny * t.ny + t.nz * t.nz, 1.0, 1e-4);
        }
        // A cosine of 0.98 allows a tilt of about 11 degrees from the true sphere normal.
        EXPECT_GT(minRadialCos, 0.98);
        if (smoothing == 0.0f)
            EXPECT_LT(maxShift, 1e-5);
        else
            EXPECT_GT(maxShift, 0.01 * smoothing);
    }
}

TEST(ImplicitMeshing, ASphereBecomesOneClosedOutwardMesh)
{
    CObjPtCloud cloud;
    AddSpherePoints(cloud, 3000, 5.0f, 2.0f, -1.0f, 0.5f);
    Finish(cloud);
    LogCapture log;
    CObjTriMesh mesh;
    CORVAMeshPoints mesher;
    mesher.m_pMonitor = log.Monitor();
    const float d = cloud.m_fAvgPointDistance;
    mesher.MeshImplicitSurface(cloud, mesh, 2.8f * d, 3.5f * d, 3.0f * d, 1.2f * d, 0.5f);

    ASSERT_GT(mesh.GetNumTriangles(), 1000);
    // Closed, manifold and consistently oriented still leaves the mesh free to be inside out. The
    // signed volume and the outward cosine below settle that.
    const auto check = CheckMesh(mesh);
    EXPECT_TRUE(check.indicesInRange && check.closed && check.edgeManifold && check.vertexManifold && check.oriented)
        << check.Describe();
    EXPECT_EQ(check.unusedVertices, 0) << "cubes share the vertices on their common edges";
    EXPECT_EQ(CountParts(mesh), 1);
    const double volume = 4.0 / 3.0 * Pi * 125.0;
    // The exact volume is about 523.6, so the mesh may be off by about 26. A mesh wound inward
    // would give a negative volume and fail here too.
    EXPECT_NEAR(SignedVolume(mesh), volume, 0.05 * volume);
    EXPECT_GT(MeanOutwardCosine(mesh, 2.0f, -1.0f, 0.5f), 0.95);
    for (const CORVAPt& v : mesh.m_vPoints) {
        const double r = std::sqrt((v.x - 2.0) * (v.x - 2.0) + (v.y + 1.0) * (v.y + 1.0) + (v.z - 0.5) * (v.z - 0.5));
        EXPECT_NEAR(r, 5.0, 0.1);
        EXPECT_GE(v.tag, 0);
        EXPECT_LE(v.tag, 11);
    }
    EXPECT_TRUE(log.Contains("** Triangulation statistics **"));
    EXPECT_TRUE(log.Contains("Total Triangulation Time: "));
    EXPECT_TRUE(log.Contains("Number of points in original point cloud:   3000\n"));
    EXPECT_TRUE(log.Contains(
        "Number of triangles in resulting triang cloud: " + std::to_string(mesh.GetNumTriangles()) + "\n"));
    const std::vector<std::string> steps = {"Calculating iso-surfaces....", "Building riemannian graph....",
                                            "Building minimal spannning tree....", "Orientating normals....",
                                            "Running marching cube...."};
    const std::vector<std::string> texts = log.services.status.Texts(0);
    // Seven texts at least, so that taking the first five and the last but one stays within the
    // vector.
    ASSERT_GE(texts.size(), steps.size() + 2);
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 5), steps);
    EXPECT_EQ(texts[texts.size() - 2], "Calculating normals...");
    EXPECT_EQ(texts.back(), "Ready");
    EXPECT_NE(std::find_if(texts.begin(), texts.end(),
                           [](const std::string& t) { return t.rfind("Building Triangles: ", 0) == 0; }),
              texts.end());

    // One cloud, one mesh: the same on every run and for any thread count.
    for (int threads : {1, 16}) {
        // One thread and sixteen must give the same triangles in the same order, so work split
        // over threads has to be merged in an order that does not depend on timing.
        orvena::objects::SetMeshLoopThreadOverride(threads);
        CObjTriMesh again;
        MeshWithDefaults(cloud, again);
        // The override is shared state, and a failed ASSERT returns from the test at once. It is
        // therefore set back before the first comparison and not after the loop.
        orvena::objects::SetMeshLoopThreadOverride(0);
        ASSERT_EQ(again.GetNumPoints(), mesh.GetNumPoints());
        ASSERT_EQ(again.GetNumTriangles(), mesh.GetNumTriangles());
        for (int t = 0; t < mesh.GetNumTriangles(); ++t) {
            const CORVAMeshTri &a = mesh.m_vTriangles[static_cast<size_t>(t)],
                               &b = again.m_vTriangles[static_cast<size_t>(t)];
            ASSERT_TRUE(a.i0 == b.i0 && a.i1 == b.i1 && a.i2 == b.i2) << "triangle " << t;
        }
        for (int v = 0; v < mesh.GetNumPoints(); ++v)
            ASSERT_EQ(mesh.m_vPoints[static_cast<size_t>(v)].x, again.m_vPoints[static_cast<size_t>(v)].x);
    }
}

TEST(ImplicitMeshing, TheMeshFacesOutwardWhicheverSideTheTreeRootPicks)
{
    // The orientation along the spanning tree starts from the root's plane,
    // whose side is arbitrary: in one of these point orders the tangent
    // planes come out facing inward and the mesh must be turned.
    struct Row {
        const char* what;
        bool reversed;
        int rotate;   // points moved from the front to the back
    };
    const Row rows[] = {{"spiral order", false, 0},
                        {"reversed", true, 0},
                        {"rotated by 1", false, 1},
                        {"rotated by 2", false, 2},
                        {"reversed, rotated by 1", true, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CObjPtCloud spiral;
        AddSpherePoints(spiral, 2000, 4.0f, 0.0f, 0.0f, 0.0f);
        std::vector<CORVAPt> points = spiral.m_vPoints;
        // Reversing comes before rotating. For the last row the spiral indices 0 to 1999 become
        // 1999 to 0 and then 1998, 1997, down to 0, with 1999 at the back.
        if (row.reversed)
            std::reverse(points.begin(), points.end());
        std::rotate(points.begin(), points.begin() + row.rotate, points.end());
        CObjPtCloud cloud;
        for (const CORVAPt& p : points)
            cloud.AddPoint(p);
        Finish(cloud);
        LogCapture log;
        CObjTriMesh mesh;
        MeshWithDefaults(cloud, mesh);
        ASSERT_TRUE(CheckMesh(mesh).closed);
        // The mesh was just found closed, so the sign of its volume tells which way it faces. The
        // cosine then confirms this triangle by triangle.
        EXPECT_GT(SignedVolume(mesh), 0.0);
        EXPECT_GT(MeanOutwardCosine(mesh, 0.0f, 0.0f, 0.0f), 0.95);
    }
}

TEST(ImplicitMeshing, AHemisphereGivesAnOpenOutwardMesh)
{
    CObjPtCloud cloud;
    AddSpherePoints(cloud, 4000, 5.0f, 0.0f, 0.0f, 0.0f, true);
    Finish(cloud);
    LogCapture log;
    CObjTriMesh mesh;
    MeshWithDefaults(cloud, mesh);
    ASSERT_GT(mesh.GetNumTriangles(), 500);
    // The same checks as for the full sphere, except that closed must now be false. A signed
    // volume would mean nothing for an open surface, so facing is judged by the cosine alone.
    const auto check = CheckMesh(mesh);
    EXPECT_TRUE(check.indicesInRange && check.edgeManifold && check.vertexManifold && check.oriented)
        << check.Describe();
    EXPECT_FALSE(check.closed);
    EXPECT_GT(check.boundaryEdges, 0);
    EXPECT_EQ(CountParts(mesh), 1);
    EXPECT_GT(MeanOutwardCosine(mesh, 0.0f, 0.0f, 0.0f), 0.9);
    // The surface reaches no farther below the rim than the projection radius.
    const float limit = -3.0f * cloud.m_fAvgPointDistance - 1.2f * cloud.m_fAvgPointDistance;
    // The limit is 4.2 average distances below the rim: 3.0 for the projection radius and 1.2 for
    // one more cube. The lowest cloud point is just above z = 0.
    for (const CORVAPt& v : mesh.m_vPoints)
        EXPECT_GT(v.z, limit);
}

TEST(ImplicitMeshing, OnlyPartsReachedFromASeedAreMeshed)
{
    // A large sphere and a small one of the same density. Last, the small
    // one holds the last 8 % of the points, beyond the last seed (at 19/21
    // of the tangent points); first, the first two seeds fall on it.
    struct Row {
        const char* what;
        bool smallFirst;
        int parts;
    };
    const Row rows[] = {{"small sphere last", false, 1}, {"small sphere first", true, 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CObjPtCloud large, small;
        AddSpherePoints(large, 3000, 5.0f, 0.0f, 0.0f, 0.0f);
        // Points per squared radius match: 3000 / 25 and 270 / 2.25 are both 120. One average
        // distance therefore suits both spheres. Their surfaces are 23.5 apart, far beyond the
        // meshing radii.
        AddSpherePoints(small, 270, 1.5f, 30.0f, 0.0f, 0.0f);
        CObjPtCloud cloud;
        // If all 3270 points get a plane, the last seed is 3270 * 19 / 21 = 2958, still on the
        // large sphere when that comes first. With the small one first, seeds 0 and 1 fall on
        // points 0 and 155, below 270, and seed 2 on 311 is already on the large one.
        cloud.AppendCloud(row.smallFirst ? small : large);
        cloud.AppendCloud(row.smallFirst ? large : small);
        ASSERT_EQ(cloud.GetNumPoints(), 3270);
        Finish(cloud);
        LogCapture log;
        CObjTriMesh mesh;
        MeshWithDefaults(cloud, mesh);
        ASSERT_GT(mesh.GetNumTriangles(), 0);
        EXPECT_TRUE(CheckMesh(mesh).closed) << CheckMesh(mesh).Describe();
        EXPECT_EQ(CountParts(mesh), row.parts);
        float box[6];
        mesh.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
        // The large sphere ends at x = 5 and the small one spans 28.5 to 31.5, so a largest x
        // above 25 shows that the small one was meshed.
        EXPECT_EQ(box[1] > 25.0f, row.parts == 2);
    }
}

TEST(ImplicitMeshing, RunsThatCannotWorkLeaveTheMeshEmpty)
{
    struct Row {
        const char* what;
        int points;         // Fibonacci sphere points (0, 1 or 2 give those clouds)
        float cubeFactor;   // times the average distance
        float projectionFactor;
    };
    const float nan = std::nanf("");
    // The first three rows fail because of the cloud, with the usual factors. The others have
    // points enough and fail because of a single parameter.
    const Row rows[] = {
        {"empty cloud", 0, 1.2f, 3.0f},
        {"an isolated point", 1, 1.2f, 3.0f},
        {"two points", 2, 1.2f, 3.0f},
        {"cube size 0", 500, 0.0f, 3.0f},
        {"negative cube size", 500, -1.0f, 3.0f},
        {"projection radius not a number", 500, 1.2f, nan},
        {"no node within the projection radius", 500, 1.2f, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CObjPtCloud cloud;
        AddSpherePoints(cloud, row.points, 3.0f, 0.0f, 0.0f, 0.0f);
        Finish(cloud);
        // Fewer than two points have no distance between them. Using 1 keeps the radii and the
        // cube size positive, so these runs fail for want of points and not because of a zero
        // cube.
        const float d = row.points >= 2 ? cloud.m_fAvgPointDistance : 1.0f;
        LogCapture log;
        CObjTriMesh mesh;
        CORVAMeshPoints mesher;
        mesher.MeshImplicitSurface(cloud, mesh, 2.8f * d, 3.5f * d, row.projectionFactor * d, row.cubeFactor * d, 0.5f);
        EXPECT_EQ(mesh.GetNumTriangles(), 0);
        EXPECT_EQ(mesh.GetNumPoints(), 0);
        EXPECT_EQ(cloud.GetNumPoints(), row.points);
        // A failed run must still put the status text back, just like a successful one.
        EXPECT_EQ(log.services.status.Texts(0).back(), "Ready");
    }
}

TEST(ImplicitMeshing, EscapeInTheGraphEndsTheRunWithAnEmptyMesh)
{
    // Enough points for the tangent planes to move the progress bar too.
    CObjPtCloud cloud;
    AddSpherePoints(cloud, 10000, 5.0f, 0.0f, 0.0f, 0.0f);
    Finish(cloud);
    LogCapture log;
    // Without calls from the plane fit, the first call of the graph would also be the first of the
    // run, and the test could not tell in which step Escape struck.
    ASSERT_GT(TangentPlaneProgressCalls(log.services.status, cloud), 1);
    EscapeInTheGraph(log.services.status, cloud);
    // The trial fits above wrote texts of their own, so the comparison below starts behind them.
    const size_t textsBefore = log.services.status.Texts(0).size();
    CObjTriMesh mesh;
    // At this level the cancel leaves the mesher as an exception. The command catches it for each
    // cloud, as the Escape test of the command shows.
    EXPECT_THROW(MeshWithDefaults(cloud, mesh), CCancelException);
    EXPECT_EQ(mesh.GetNumTriangles(), 0);
    EXPECT_EQ(log.services.status.Progress().back(), 0);
    const std::vector<std::string> texts = log.services.status.Texts(0);
    EXPECT_EQ(std::vector<std::string>(texts.begin() + static_cast<std::ptrdiff_t>(textsBefore), texts.end()),
              (std::vector<std::string>{"Calculating iso-surfaces....", "Building riemannian graph....", "Ready"}));
    // The next run is whole again.
    log.services.status.EscapeAtCall(0);
    MeshWithDefaults(cloud, mesh);
    EXPECT_TRUE(CheckMesh(mesh).closed);
}

// ---- the command ----------------------------------------------------------------------------

class MeshCloudCommandTest : public ::testing::Test {
protected:
    CObjPtCloud* AddCloud(int points, float radius, const std::string& name)
    {
        auto* cloud = new CObjPtCloud;
        AddSpherePoints(*cloud, points, radius, 0.0f, 0.0f, 0.0f);
        cloud->ComputeBoundingBox();
        cloud->SetName(name);
        // The document takes over the cloud, and the fixture never deletes it. The returned
        // pointer is for comparing and for passing to the command.
        doc.AddObject(nullptr, cloud, 0);
        return cloud;
    }
    std::vector<CORVAObject*> Objects() const
    {
        // The list is walked in document order and yields the pointers themselves, so a comparison
        // checks position and identity, not just content.
        std::vector<CORVAObject*> all;
        for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
            all.push_back(o);
        return all;
    }
    // Checks the presets and answers with the given smoothing and keep check.
    void Answer(bool ok, float smoothing = 0.5f, bool keep = false)
    {
        // The answer runs later, when the command opens the dialog. It captures by value because
        // the parameters of Answer are gone by then.
        log.services.ui.ExpectDialog(Dlg::IDD, [=](orvena::platform::DialogModel& m) {
            EXPECT_EQ(m.Title(), "Mesh Unstructured Points");
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(Dlg::IDC_RIEMANN_RADIUS)), 2.8f);
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(Dlg::IDC_PLANE_RADIUS)), 3.5f);
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(Dlg::IDC_CUBE_SIZE)), 1.2f);
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(Dlg::IDC_PROJECTION_RADIUS)), 3.0f);
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(Dlg::IDC_SMOOTHING_FACTOR)), 0.5f);
            EXPECT_FALSE(m.GetBool(Dlg::IDC_KEEP_OLD_DATA));
            // The fields are written even when the answer is Cancel, so a cancelled dialog also
            // shows that changed values are ignored.
            m.SetFloat(Dlg::IDC_SMOOTHING_FACTOR, smoothing);
            m.SetBool(Dlg::IDC_KEEP_OLD_DATA, keep);
            return ok;
        });
    }

    LogCapture log;
    // Declared before the override, which holds its address. Members are destroyed in reverse
    // order, so the override ends first, then the document goes, and the log last.
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
};

TEST_F(MeshCloudCommandTest, CancelChangesNothingAndOkReplacesEveryCloudByItsMeshUntilUndo)
{
    CObjPtCloud* ball = AddCloud(3000, 5.0f, "Ball");
    // Too few points for a tangent plane: the run fails and adds an empty mesh.
    CObjPtCloud* pair = AddCloud(2, 1.0f, "Pair");
    Answer(false);
    CORVAMeshPoints().OnMeshCloudImplicit({ball, pair});
    EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{ball, pair}));
    EXPECT_TRUE(doc.m_Undo.GetStepLabel().empty());

    Answer(true);
    // One dialog answer serves both clouds: the command asks once and then meshes them one after
    // the other.
    CORVAMeshPoints().OnMeshCloudImplicit({ball, pair});
    EXPECT_TRUE(log.services.ui.Done()) << "no message for the failed cloud";
    // Depth 0 at the end with a maximum above 0 means that the wait cursor was shown and then
    // fully released, although one of the runs failed.
    EXPECT_EQ(log.services.status.WaitCursorDepth(), 0);
    EXPECT_GT(log.services.status.MaxWaitCursorDepth(), 0);
    const std::vector<CORVAObject*> after = Objects();
    // Each mesh takes the place of its cloud, so the order of the objects stays as it was.
    ASSERT_EQ(after.size(), 2u);
    auto* meshed = dynamic_cast<CObjTriMesh*>(after[0]);
    auto* empty = dynamic_cast<CObjTriMesh*>(after[1]);
    ASSERT_NE(meshed, nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(meshed->GetName(), "Ball");
    EXPECT_EQ(meshed->GetStatus(), "Meshed");
    EXPECT_EQ(meshed->GetDisplayMode(), 12);
    EXPECT_TRUE(CheckMesh(*meshed).closed);
    EXPECT_GT(SignedVolume(*meshed), 0.0);
    EXPECT_EQ(empty->GetName(), "Pair");
    EXPECT_EQ(empty->GetStatus(), "Meshed");
    EXPECT_EQ(empty->GetNumTriangles(), 0);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Mesh");
    EXPECT_EQ(log.services.status.Texts(0).back(), "Ready");

    doc.m_Undo.Undo();
    // A single undo brings back both clouds as the same objects. The replaced clouds must
    // therefore stay alive as long as the undo step can restore them.
    EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{ball, pair}));
}

TEST_F(MeshCloudCommandTest, KeepOldDataKeepsTheCloudAndTheSmoothingFactorIsHeldToItsRange)
{
    CObjPtCloud* ball = AddCloud(2000, 4.0f, "Ball");
    // A model answered outside the range counts as Cancel.
    Answer(true, 1.5f, true);
    CORVAMeshPoints().OnMeshCloudImplicit({ball});
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{ball});
    EXPECT_TRUE(doc.m_Undo.GetStepLabel().empty());

    // The upper end 1.0 itself is accepted, unlike 1.5 above.
    Answer(true, 1.0f, true);
    CORVAMeshPoints().OnMeshCloudImplicit({ball});
    const std::vector<CORVAObject*> after = Objects();
    ASSERT_EQ(after.size(), 2u);
    // With the old data kept, the mesh comes after its cloud, and undo then has just the mesh to
    // remove.
    EXPECT_EQ(after[0], ball);
    auto* mesh = dynamic_cast<CObjTriMesh*>(after[1]);
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(CheckMesh(*mesh).closed);
    doc.m_Undo.Undo();
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{ball});
}

TEST_F(MeshCloudCommandTest, EscapeLeavesThatCloudAndMeshesTheNextOne)
{
    CObjPtCloud* first = AddCloud(3000, 5.0f, "First");
    CObjPtCloud* second = AddCloud(1500, 3.0f, "Second");
    // Armed right before the command, because the call number counts from the present state. It
    // falls in the run of the first cloud, so the second one is past it and completes.
    EscapeInTheGraph(log.services.status, *first);
    Answer(true);
    CORVAMeshPoints().OnMeshCloudImplicit({first, second});
    EXPECT_TRUE(log.services.ui.Done());
    const std::vector<CORVAObject*> after = Objects();
    ASSERT_EQ(after.size(), 2u);
    // The cancelled cloud stays in its place and gets no empty mesh, unlike a cloud whose run
    // fails without Escape.
    EXPECT_EQ(after[0], first);
    auto* mesh = dynamic_cast<CObjTriMesh*>(after[1]);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetName(), "Second");
    EXPECT_TRUE(CheckMesh(*mesh).closed);
    doc.m_Undo.Undo();
    EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{first, second}));
}

TEST_F(MeshCloudCommandTest, TheDispatcherRunsMeshCloudOnThePrimarySelection)
{
    orvena::volume::RegisterVolumeDispatch();
    ASSERT_TRUE(CORVADispatcher::IsRegistered(orvena::document::cmd::MeshCloudImplicit));
    CObjPtCloud* ball = AddCloud(1500, 3.0f, "Ball");
    Answer(true);
    // The dispatcher takes both the command and its input from the document, so id and selection
    // must be set before Dispatch.
    doc.m_nCommandId = orvena::document::cmd::MeshCloudImplicit;
    doc.m_Selection1 = {ball};
    EXPECT_TRUE(CORVADispatcher::Dispatch(doc));
    EXPECT_TRUE(log.services.ui.Done());
    ASSERT_EQ(doc.GetObjects().GetCount(), 1);
    EXPECT_EQ(doc.GetObjects().GetFirst()->GetStatus(), "Meshed");
    // The registry is reached through static functions and outlives this fixture, so the entries
    // are taken out again to keep later tests independent of this one.
    CORVADispatcher::Unregister(orvena::document::cmd::MeshCloudImplicit);
    CORVADispatcher::Unregister(orvena::document::cmd::Remeshing);
}

}   // namespace
