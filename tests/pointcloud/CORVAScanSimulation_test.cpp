#include "pointcloud/CORVAScanSimulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "PtCloudTestSupport.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "pointcloud/CORVAPixelArray.h"
#include "support/MonitorCapture.h"
#include "support/SyntheticJaw.h"

using orvena::test::Pt;

namespace {

constexpr double kPi = 3.14159265358979;

// The camera of most cases: window centred at the origin in z = 0, rows
// along +x, columns up +y, looking down -z from z = f.
constexpr float kP[3] = {0.0f, 0.0f, 0.0f};
constexpr float kU[3] = {1.0f, 0.0f, 0.0f};
constexpr float kV[3] = {0.0f, 1.0f, 0.0f};

int Column(int32_t tag) { return static_cast<int>(static_cast<uint32_t>(tag) & 0xFFFFu); }
int Row(int32_t tag) { return static_cast<int>(static_cast<uint32_t>(tag) >> 16); }
int32_t Packed(int column, int row) { return static_cast<int32_t>((static_cast<uint32_t>(row) << 16) | column); }

CObjTriMesh MeshOf(const std::vector<std::array<float, 3>>& points, const std::vector<std::array<int, 3>>& triangles)
{
    CObjTriMesh mesh;
    for (const auto& p : points)
        mesh.AddVertex(Pt(p[0], p[1], p[2]));
    for (const auto& t : triangles)
        mesh.m_vTriangles.emplace_back(t[0], t[1], t[2]);
    mesh.UpdateNormals();
    mesh.ComputeBoundingBox();
    return mesh;
}

// A rectangle of 2·halfX x 2·halfY in nx x ny quads, facing +z, turned by
// `tiltDeg` about the y axis through (0, 0, z0): its normal becomes
// (sin tilt, 0, cos tilt).
CObjTriMesh TiltedPlane(float halfX, float halfY, int nx, int ny, float tiltDeg, float z0)
{
    const float a = static_cast<float>(tiltDeg * kPi / 180.0);
    std::vector<std::array<float, 3>> points;
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            const float s = -halfX + 2.0f * halfX * static_cast<float>(i) / static_cast<float>(nx);
            const float y = -halfY + 2.0f * halfY * static_cast<float>(j) / static_cast<float>(ny);
            points.push_back({s * std::cos(a), y, z0 - s * std::sin(a)});
        }
    std::vector<std::array<int, 3>> triangles;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const int v00 = j * (nx + 1) + i, v10 = v00 + 1, v01 = v00 + nx + 1, v11 = v01 + 1;
            triangles.push_back({v00, v10, v11});
            triangles.push_back({v00, v11, v01});
        }
    return MeshOf(points, triangles);
}

int Simulate(CORVAScanSimulation& sim, const CObjTriMesh& mesh, CObjPtCloud& cloud, const float* P = kP,
             const float* u = kU, const float* v = kV)
{
    CObjTriMesh copy(mesh);
    sim.SetMeshes({&copy});
    return sim.SimulateScan(P, u, v, cloud);
}

float MinConfidence(const CObjPtCloud& cloud)
{
    float c = 2.0f;
    for (const CORVAPt& p : cloud.m_vPoints)
        c = std::min(c, p.nx);
    return c;
}

class ScanSimulationTest : public ::testing::Test {
protected:
    void TearDown() override { orvena::objects::SetMeshLoopThreadOverride(0); }
    orvena::test::MonitorCapture log;
};

TEST_F(ScanSimulationTest, DefaultsCastOneRayPerPixelOfTheWindowOntoAHeadOnPlane)
{
    CORVAScanSimulation sim;
    EXPECT_NEAR(sim.GetFocalDistance(), 286.36, 0.01);
    EXPECT_EQ(sim.GetNumRays(), 480000);

    CObjPtCloud cloud;
    ASSERT_EQ(Simulate(sim, TiltedPlane(20, 20, 4, 4, 0, -5), cloud), 0);
    ASSERT_EQ(cloud.GetNumPoints(), 480000);
    EXPECT_TRUE(
        std::regex_search(log.Text(), std::regex("480000 rays, 480000 hits, [0-9]+ threads, [0-9]+\\.[0-9]{2} sec\n")))
        << log.Text();
    // Every confidence is 1 - 2·deviation / pi, the deviation from head-on
    // being the ray's own angle to the axis (at most 2.5 degrees here).
    const double f = sim.GetFocalDistance();
    double worst = 0.0;
    for (const CORVAPt& p : cloud.m_vPoints) {
        const double toCamera[3] = {-p.x, -p.y, f - p.z};
        const double deviation = std::acos(
            toCamera[2] / std::sqrt(toCamera[0] * toCamera[0] + toCamera[1] * toCamera[1] + toCamera[2] * toCamera[2]));
        worst = std::max(worst, std::fabs(p.nx - (1.0 - 2.0 * deviation / kPi)));
        ASSERT_NEAR(p.z, -5.0f, 1e-4f);
    }
    EXPECT_LT(worst, 1e-4);
    EXPECT_GT(MinConfidence(cloud), 0.97f);
    // The centre-most pixel looks almost straight down.
    const CORVAPt& centre = cloud.m_vPoints[static_cast<size_t>(400 * 600 + 300)];
    EXPECT_GT(centre.nx, 0.999f);
}

TEST_F(ScanSimulationTest, TiltEmptiesThePixelsWhoseRaysMeetThePlaneMoreThan80DegreesFromHeadOn)
{
    // The rays fan out by up to 2 degrees across the width and 1.5 along the
    // height, so a tilt of 77 keeps every pixel, 83 none, 80 the half of the
    // window whose rays lean towards the normal.
    struct Case {
        float tiltDeg;
        bool all, none;
    };
    const Case cases[] = {{0, true, false},
                          {60, true, false},
                          {77, true, false},
                          {80, false, false},
                          {83, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tiltDeg);
        CORVAScanSimulation sim;
        sim.m_nXResolution = 80;
        sim.m_nYResolution = 60;
        sim.m_fMaxDepth = 1000.0f;
        CObjPtCloud cloud;
        const int result = Simulate(sim, TiltedPlane(200, 40, 8, 4, c.tiltDeg, -5), cloud);
        if (c.none) {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(cloud.GetNumPoints(), 0);
            continue;
        }
        ASSERT_EQ(result, 0);
        if (c.all) {
            EXPECT_EQ(cloud.GetNumPoints(), 80 * 60);
        } else {
            EXPECT_GT(cloud.GetNumPoints(), 0);
            EXPECT_LT(cloud.GetNumPoints(), 80 * 60);
            // The normal leans to +x, so the rays of the left columns
            // (leaning to -x) meet the plane more steeply.
            for (const CORVAPt& p : cloud.m_vPoints)
                EXPECT_LT(Column(p.tag), 40);
        }
        // No kept pixel is flatter than the hit angle of 100 degrees allows.
        EXPECT_GE(MinConfidence(cloud), (2.0f * 100.0f - 180.0f) / 180.0f - 1e-4f);
        const float expected = 1.0f - 2.0f * c.tiltDeg / 180.0f;
        EXPECT_NEAR(cloud.m_vPoints[cloud.m_vPoints.size() / 2].nx, expected, 0.03f);
    }
}

TEST_F(ScanSimulationTest, AHitExactlyAtTheMaximumDepthStaysAndOneBeyondIsDropped)
{
    // A 2 mm square fan whose centre vertex lies on the middle ray of a 3 x 3
    // window: only that ray hits, exactly at the vertex, so its depth from
    // the image plane is |z| to the bit. In front of the plane and behind it.
    struct Case {
        float z, maxDepth;
        int hits;
    };
    const Case cases[] = {{-20.0f, 20.0f, 1}, {-20.0f, 19.999f, 0}, {-20.01f, 20.0f, 0},
                          {20.0f, 20.0f, 1},  {20.01f, 20.0f, 0},   {-5.0f, 20.0f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "z " << c.z << " max depth " << c.maxDepth);
        const float z = c.z;
        const CObjTriMesh fan = MeshOf({{0, 0, z}, {-1, -1, z}, {1, -1, z}, {1, 1, z}, {-1, 1, z}},
                                       {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}});
        CORVAScanSimulation sim;
        sim.m_nXResolution = 3;
        sim.m_nYResolution = 3;
        sim.m_fMaxDepth = c.maxDepth;
        CObjPtCloud cloud;
        const int result = Simulate(sim, fan, cloud);
        ASSERT_EQ(cloud.GetNumPoints(), c.hits);
        EXPECT_EQ(result, c.hits ? 0 : -1);
        if (c.hits) {
            const CORVAPt& p = cloud.m_vPoints[0];
            EXPECT_EQ(p.tag, Packed(1, 1));
            EXPECT_EQ(p.z, z);
            // At the corner the vertex normal (0, 0, 1) decides: head-on.
            EXPECT_FLOAT_EQ(p.nx, 1.0f);
        }
    }
}

TEST_F(ScanSimulationTest, EdgeHitsTakeTheMeanOfBothFaceNormalsAndABorderEdgeItsOwn)
{
    // A roof whose ridge runs along y under the middle column of a 3 x 3
    // window; its faces are tilted 30 degrees each way, so either face alone
    // gives the confidence (2·150 - 180) / 180 = 2/3 and their mean normal
    // (0, 0, 1) a head-on 1. Without the right face the ridge is a border.
    const float g = static_cast<float>(std::tan(30.0 * kPi / 180.0));
    const float zLow = -5.0f - 15.0f * g;
    const std::vector<std::array<float, 3>> points = {{-15, -12, zLow}, {0, -12, -5},    {0, 12, -5},
                                                      {-15, 12, zLow},  {15, -12, zLow}, {15, 12, zLow}};
    const std::vector<std::array<int, 3>> left = {{0, 1, 2}, {0, 2, 3}};
    std::vector<std::array<int, 3>> both = left;
    both.push_back({1, 4, 5});
    both.push_back({1, 5, 2});
    struct Case {
        const char* name;
        std::vector<std::array<int, 3>> triangles;
        int hits;
        float ridgeLow, ridgeHigh;
    };
    const Case cases[] = {{"both faces", both, 9, 0.98f, 1.0f}, {"left face only", left, 6, 0.63f, 0.70f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CORVAScanSimulation sim;
        sim.m_nXResolution = 3;
        sim.m_nYResolution = 3;
        CObjPtCloud cloud;
        ASSERT_EQ(Simulate(sim, MeshOf(points, c.triangles), cloud), 0);
        ASSERT_EQ(cloud.GetNumPoints(), c.hits);
        for (const CORVAPt& p : cloud.m_vPoints) {
            SCOPED_TRACE(testing::Message() << "column " << Column(p.tag) << " row " << Row(p.tag));
            if (Column(p.tag) == 1) {
                EXPECT_EQ(p.x, 0.0f);
                EXPECT_GE(p.nx, c.ridgeLow);
                EXPECT_LE(p.nx, c.ridgeHigh);
            } else {
                EXPECT_NEAR(p.nx, 2.0f / 3.0f, 0.03f);
            }
        }
    }
}

TEST_F(ScanSimulationTest, HitNormalsFollowTheLocationCodeOfTheHit)
{
    // On a closed tetrahedron every edge has a neighbour; the expected
    // normals come from the faces found by their shared corners.
    CObjTriMesh tetra = MeshOf({{0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {0, 0, 1}},
                               {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}});
    CORVAScanSimulation sim;
    sim.SetMeshes({&tetra});
    const CObjTriMesh& mesh = sim.GetMesh();
    const int triangle = 2;
    const CORVAMeshTri& tri = mesh.m_vTriangles[triangle];
    auto faceAcross = [&](int a, int b) {
        for (int t = 0; t < mesh.GetNumTriangles(); ++t)
            if (t != triangle && mesh.m_vTriangles[t].CornerSlot(a) >= 0 && mesh.m_vTriangles[t].CornerSlot(b) >= 0)
                return t;
        return -1;
    };
    for (int kind = 0; kind <= 7; ++kind) {
        SCOPED_TRACE(kind);
        float expected[3] = {9.0f, 9.0f, 9.0f};
        if (kind == 0) {
            expected[0] = tri.nx, expected[1] = tri.ny, expected[2] = tri.nz;
        } else if (kind <= 3) {
            const int other = faceAcross(tri.Corner(kind - 1), tri.Corner(kind % 3));
            ASSERT_GE(other, 0);
            const CORVAMeshTri& o = mesh.m_vTriangles[other];
            double s[3] = {double(tri.nx) + o.nx, double(tri.ny) + o.ny, double(tri.nz) + o.nz};
            const double l = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
            for (int a = 0; a < 3; ++a)
                expected[a] = static_cast<float>(s[a] / l);
        } else if (kind <= 6) {
            const CORVAPt& p = mesh.m_vPoints[tri.Corner(kind - 4)];
            expected[0] = p.nx, expected[1] = p.ny, expected[2] = p.nz;
        }
        float normal[3] = {9.0f, 9.0f, 9.0f};
        sim.GetHitNormal(triangle, kind, normal);
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(normal[a], expected[a], 1e-6f);
    }
}

TEST_F(ScanSimulationTest, TheScanCloudKnowsItsPixelsAndTheCameraFrame)
{
    // Camera on +x looking down -x at a plane x = -2: u = +y, v = +z, d = +x.
    const float P[3] = {5.0f, 1.0f, 2.0f};
    const float u[3] = {0.0f, 1.0f, 0.0f};
    const float v[3] = {0.0f, 0.0f, 1.0f};
    CObjTriMesh wall = MeshOf({{-2, -30, -30}, {-2, 30, -30}, {-2, 30, 30}, {-2, -30, 30}}, {{0, 1, 2}, {0, 2, 3}});
    for (const bool echo : {true, false}) {
        SCOPED_TRACE(echo);
        GetMonitor()->SetEcho(echo);
        CORVAScanSimulation sim;
        sim.m_nXResolution = 4;
        sim.m_nYResolution = 3;
        CObjPtCloud cloud;
        ASSERT_EQ(Simulate(sim, wall, cloud, P, u, v), 0);
        EXPECT_EQ(GetMonitor()->GetEcho(), echo);
        ASSERT_EQ(cloud.GetNumPoints(), 12);
        EXPECT_EQ(cloud.m_nScanGridSize, Packed(4, 3));
        EXPECT_EQ(cloud.m_bHasNormals, 0);
        // Column by column, rows top to bottom: y grows with the column, z
        // falls with the row.
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 3; ++j) {
                const CORVAPt& p = cloud.m_vPoints[static_cast<size_t>(i * 3 + j)];
                EXPECT_EQ(p.tag, Packed(i, j));
                EXPECT_EQ(p.colour, CORVAPt::DefaultColour);
                EXPECT_FLOAT_EQ(p.x, -2.0f);
                EXPECT_EQ(p.ny, 0.0f);
                EXPECT_EQ(p.nz, 0.0f);
                if (i > 0) {
                    EXPECT_GT(p.y, cloud.m_vPoints[static_cast<size_t>((i - 1) * 3 + j)].y);
                }
                if (j > 0) {
                    EXPECT_LT(p.z, cloud.m_vPoints[static_cast<size_t>(i * 3 + j - 1)].z);
                }
            }
        float rotation[9], translation[3];
        cloud.GetFrameRotation(rotation);
        cloud.GetFrameTranslation(translation);
        const float expectedRotation[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
        for (int k = 0; k < 9; ++k)
            EXPECT_EQ(rotation[k], expectedRotation[k]) << k;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(translation[k], P[k]) << k;
        float box[6];
        cloud.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
        EXPECT_LT(box[2], box[3]);
        EXPECT_LT(box[4], box[5]);
    }
    GetMonitor()->SetEcho(true);
}

TEST_F(ScanSimulationTest, ResolutionsOutsideTwoTo65535AreRefusedAndTheWholeRangeIsPacked)
{
    // The pixel steps divide by resolution - 1 and the raster packs columns
    // and rows into 16 bits. Rows from 32768 on make the packed tag
    // negative and must still be kept.
    struct Case {
        int nx, ny;
        int result;
    };
    const Case cases[] = {{1, 600, -1},   {0, 600, -1}, {-4, 600, -1}, {800, 1, -1}, {65536, 2, -1},
                          {2, 65536, -1}, {2, 2, 0},    {65535, 2, 0}, {2, 40000, 0}};
    const CObjTriMesh plane = TiltedPlane(20, 20, 4, 4, 0, -5);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nx << " x " << c.ny);
        CORVAScanSimulation sim;
        sim.m_nXResolution = c.nx;
        sim.m_nYResolution = c.ny;
        CObjPtCloud cloud;
        cloud.AddPoint(Pt(7, 7, 7));
        ASSERT_EQ(Simulate(sim, plane, cloud), c.result);
        if (c.result != 0) {
            EXPECT_EQ(cloud.GetNumPoints(), 1);
            EXPECT_EQ(cloud.m_nScanGridSize, -1);
            continue;
        }
        cloud.m_vPoints.erase(cloud.m_vPoints.begin());
        ASSERT_EQ(cloud.GetNumPoints(), c.nx * c.ny);
        EXPECT_EQ(cloud.m_nScanGridSize, Packed(c.nx, c.ny));
        const CORVAPt& last = cloud.m_vPoints.back();
        EXPECT_EQ(Column(last.tag), c.nx - 1);
        EXPECT_EQ(Row(last.tag), c.ny - 1);
        // The pixel array puts every point back on its own cell.
        CORVAPixelArray raster;
        ASSERT_TRUE(raster.BuildFromCloud(cloud, true));
        std::vector<CORVAPt*> row(static_cast<size_t>(c.nx));
        raster.GetRow(row, c.ny - 1);
        EXPECT_EQ(row[static_cast<size_t>(c.nx - 1)], &cloud.m_vPoints.back());
        EXPECT_EQ(row[0], &cloud.m_vPoints[static_cast<size_t>(c.ny - 1)]);
    }
}

TEST_F(ScanSimulationTest, NothingToScanOrNothingHitLeavesTheCloudAsItWas)
{
    struct Case {
        const char* name;
        std::vector<CObjTriMesh> meshes;
    };
    std::vector<Case> cases;
    cases.push_back({"no mesh", {}});
    cases.push_back({"mesh without triangles", {MeshOf({{0, 0, -5}, {1, 0, -5}}, {})}});
    // Facing away from the camera: every hit is a back face.
    cases.push_back({"back faces", {TiltedPlane(20, 20, 2, 2, 180, -5)}});
    cases.push_back({"beside the window", {TiltedPlane(2, 2, 1, 1, 0, -5)}});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "beside the window")
            for (CORVAPt& p : c.meshes[0].m_vPoints)
                p.x += 40.0f;
        std::vector<CObjTriMesh*> list;
        for (CObjTriMesh& m : c.meshes) {
            m.ComputeBoundingBox();
            list.push_back(&m);
        }
        CORVAScanSimulation sim;
        sim.m_nXResolution = 40;
        sim.m_nYResolution = 30;
        sim.SetMeshes(list);
        CObjPtCloud cloud;
        cloud.AddPoint(Pt(7, 7, 7));
        EXPECT_EQ(sim.SimulateScan(kP, kU, kV, cloud), -1);
        EXPECT_EQ(cloud.GetNumPoints(), 1);
        EXPECT_EQ(cloud.m_nScanGridSize, -1);
    }
}

TEST_F(ScanSimulationTest, SeveralMeshesAreScannedAsOneSceneAndTheNearestHitWins)
{
    // A small plate in front of a large one: the plate hides what lies behind it.
    CObjTriMesh back = TiltedPlane(20, 20, 4, 4, 0, -10);
    CObjTriMesh front = TiltedPlane(3, 3, 1, 1, 0, -2);
    CORVAScanSimulation sim;
    sim.m_nXResolution = 41;
    sim.m_nYResolution = 31;
    sim.SetMeshes({&back, &front});
    EXPECT_EQ(sim.GetMesh().GetNumTriangles(), back.GetNumTriangles() + front.GetNumTriangles());
    CObjPtCloud cloud;
    ASSERT_EQ(sim.SimulateScan(kP, kU, kV, cloud), 0);
    ASSERT_EQ(cloud.GetNumPoints(), 41 * 31);
    int inFront = 0;
    for (const CORVAPt& p : cloud.m_vPoints) {
        const bool shadowed = std::fabs(p.x) < 2.9f && std::fabs(p.y) < 2.9f;
        EXPECT_EQ(p.z, shadowed ? -2.0f : -10.0f) << p.x << " " << p.y;
        inFront += p.z == -2.0f;
    }
    EXPECT_GT(inFront, 0);
}

TEST_F(ScanSimulationTest, OneAndSixteenThreadsGiveTheSameScan)
{
    CObjTriMesh jaw = orvena::test::MakeSyntheticJaw(20000);
    float box[6];
    jaw.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    const float P[3] = {(box[0] + box[1]) / 2, (box[2] + box[3]) / 2, box[5]};
    std::vector<CObjPtCloud> clouds(2);
    const int threads[2] = {1, 16};
    for (int k = 0; k < 2; ++k) {
        orvena::objects::SetMeshLoopThreadOverride(threads[k]);
        CORVAScanSimulation sim;
        sim.m_nXResolution = 160;
        sim.m_nYResolution = 120;
        sim.m_fWidth = box[1] - box[0];
        sim.m_fHeight = box[3] - box[2];
        ASSERT_EQ(Simulate(sim, jaw, clouds[static_cast<size_t>(k)], P), 0);
    }
    EXPECT_TRUE(log.Contains(" threads, ")) << log.Text();
    ASSERT_GT(clouds[0].GetNumPoints(), 1000);
    ASSERT_EQ(clouds[0].GetNumPoints(), clouds[1].GetNumPoints());
    for (size_t i = 0; i < clouds[0].m_vPoints.size(); ++i) {
        const CORVAPt& a = clouds[0].m_vPoints[i];
        const CORVAPt& b = clouds[1].m_vPoints[i];
        ASSERT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z && a.nx == b.nx && a.tag == b.tag) << i;
    }
    // Confidences of a surface seen from above spread over the whole range.
    EXPECT_LT(MinConfidence(clouds[0]), 0.5f);
}

TEST_F(ScanSimulationTest, ConfidenceValuesGoToTheInstalledDisplayCloudByCloud)
{
    CObjPtCloud simulated, ordinary;
    for (float c : {0.25f, 1.0f, 0.5f}) {
        CORVAPt p = Pt(0, 0, 0);
        p.nx = c;
        simulated.AddPoint(p);
    }
    CORVAPt q = Pt(1, 1, 1);
    q.nx = -0.6f, q.ny = 0.8f;
    ordinary.AddPoint(q);

    std::vector<CORVAObject*> shownObjects;
    std::string shownTitle;
    std::vector<float> shownValues;
    int calls = 0;
    CORVAScanSimulation::ConfidenceDisplay previous = CORVAScanSimulation::SetConfidenceDisplay(
        [&](const std::vector<CORVAObject*>& objects, const std::string& title, const std::vector<float>& values) {
            ++calls;
            shownObjects = objects;
            shownTitle = title;
            shownValues = values;
        });
    CORVAScanSimulation sim;
    sim.DisplayConfidenceValues({&ordinary, &simulated});
    CORVAScanSimulation::SetConfidenceDisplay(previous);

    EXPECT_EQ(calls, 1);
    EXPECT_EQ(shownTitle, "Display Confidence Values");
    ASSERT_EQ(shownObjects.size(), 2u);
    EXPECT_EQ(shownObjects[0], &ordinary);
    EXPECT_EQ(shownObjects[1], &simulated);
    EXPECT_EQ(shownValues, (std::vector<float>{-0.6f, 0.25f, 1.0f, 0.5f}));

    // Without a display nothing opens, and the log says why.
    sim.DisplayConfidenceValues({&simulated});
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(log.Contains("Confidence display: not installed\n")) << log.Text();
}

}   // namespace
