#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/LogCapture.h"
#include "support/MeshShapes.h"
#include "tray/core/CORVAUndercuts.h"

namespace {

using namespace orvena::test;

struct Analyser : CORVAUndercuts {
    explicit Analyser(LogCapture& log) { m_pMonitor = log.Monitor(); }
};

// One vertical triangle in the plane y = 0 with corners (0, 0, 0), (1, 0, 0)
// and (0, 0, 1), plus a flat triangle far away at z = 100 sharing nothing.
// The wall mean is (1/3, 0, 1/3): corner 1 lies 2/3 from it in xy, corners 0
// and 2 lie 1/3 from it.
CObjTriMesh MakeWall(float storedNz)
{
    CObjTriMesh mesh;
    const float corners[6][3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {50, 50, 100}, {51, 50, 100}, {50, 51, 100}};
    for (const auto& c : corners)
        mesh.AddVertex(CORVAPt::At(c));
    mesh.m_vTriangles.emplace_back(0, 1, 2);
    mesh.m_vTriangles.emplace_back(3, 4, 5);
    mesh.UpdateNormals();
    mesh.m_vTriangles[0].nz = storedNz;
    mesh.ComputeBoundingBox();
    return mesh;
}

TEST(CORVAUndercutsSmoothing, WallVerticesMoveTowardTheirMeanByAtMostHalfAPitch)
{
    // Pitch 5/6: corner 1's mean lies 0.8 pitch away (it moves 0.5 pitch in
    // xy, z scaled alike); corners 0 and 2 lie 0.4 pitch away (onto the mean).
    const float x = 5.0f / 6.0f;
    const float third = 1.0f / 3.0f;
    const float scale = 0.5f * x / (2.0f / 3.0f);
    struct Case {
        const char* name;
        float nz;
        int kept;
        bool wall;
        bool moves[3];
    };
    const Case cases[] = {
        {"vertical", 0.0f, -1, true, {true, true, true}},
        {"|nz| = 0.05 is a wall", -0.05f, -1, true, {true, true, true}},
        {"|nz| above 0.05 is not", 0.0501f, -1, false, {false, false, false}},
        {"kept-vertex count 2: vertex 1 moves, 2 does not", 0.0f, 2, true, {true, true, false}},
        {"kept-vertex count 0: nothing moves", 0.0f, 0, true, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        Analyser analyser(log);
        analyser.m_nKeptVertices = c.kept;
        CObjTriMesh input = MakeWall(c.nz);
        const CObjTriMesh before = input;
        CObjTriMesh output;
        ASSERT_EQ(analyser.Smooth25D(input, x, output), 0);
        EXPECT_TRUE(log.Contains("Smoothing 25D: ")) << log.Text();
        // The input keeps its geometry; its tags mark the wall vertices.
        for (int v = 0; v < 6; ++v) {
            EXPECT_EQ(input.m_vPoints[v].x, before.m_vPoints[v].x);
            EXPECT_EQ(input.m_vPoints[v].tag, (c.wall && v < 3) ? 1 : 0);
        }
        const float expected[3][3] = {{third, 0.0f, third},
                                      {1.0f - (2.0f / 3.0f) * scale, 0.0f, third * scale},
                                      {third, 0.0f, third}};
        for (int v = 0; v < 3; ++v) {
            const CORVAPt& p = output.m_vPoints[v];
            const CORVAPt& o = before.m_vPoints[v];
            if (c.moves[v]) {
                EXPECT_NEAR(p.x, expected[v][0], 1e-5f) << v;
                EXPECT_NEAR(p.y, expected[v][1], 1e-5f) << v;
                EXPECT_NEAR(p.z, expected[v][2], 1e-5f) << v;
            } else {
                EXPECT_EQ(p.x, o.x) << v;
                EXPECT_EQ(p.z, o.z) << v;
            }
        }
        for (int v = 3; v < 6; ++v)
            EXPECT_EQ(output.m_vPoints[v].z, 100.0f);
    }
}

TEST(CORVAUndercutsSmoothing, SharedWallVerticesCountOnceAndTheResultStaysValid)
{
    // A closed cube of unit size: 8 vertices on its 8 wall triangles, each
    // entered once. At pitch 0.3 every vertex sees all 8 (within 1.5 in xy,
    // 4.5 in z), whose mean is the centre, 0.707 away in xy: every vertex
    // moves 0.15 toward the axis and its z by the same factor toward 0.5.
    LogCapture log;
    Analyser analyser(log);
    CObjTriMesh cube = MakeCube(1.0f);
    CObjTriMesh output;
    const float pitch = 0.3f;
    ASSERT_EQ(analyser.Smooth25D(cube, pitch, output), 0);
    const float dz = 0.5f * 0.5f * pitch / std::sqrt(0.5f);
    for (const CORVAPt& p : output.m_vPoints) {
        EXPECT_NEAR(std::hypot(p.x - 0.5f, p.y - 0.5f), std::sqrt(0.5f) - 0.5f * pitch, 1e-5f);
        EXPECT_NEAR(std::fabs(p.z - 0.5f), 0.5f - dz, 1e-5f);
    }
    const MeshCheck check = CheckMesh(output);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented && check.noDegenerate) << check.Describe();
}

TEST(CORVAUndercutsSmoothing, NormalConstrainedSmoothingStaysOnItsSegment)
{
    // A noisy flat patch with normals along +z: points move only along z and
    // never farther than the largest displacement.
    LogCapture log;
    Analyser analyser(log);
    CObjPtCloud input;
    for (int j = 0; j < 20; ++j) {
        for (int i = 0; i < 20; ++i) {
            const float z = ((i * 7 + j * 13) % 5 == 0) ? 0.4f : 0.0f;
            const float p[3] = {static_cast<float>(i), static_cast<float>(j), z};
            const float n[3] = {0.0f, 0.0f, 1.0f};
            input.AddPoint(CORVAPt::At(p, 0, n));
        }
    }
    input.ComputeBoundingBox();
    CObjPtCloud output;
    const float largest = 0.1f;
    ASSERT_EQ(analyser.SmoothCloudNormalConstrained(input, output, 1.5f, 3, largest), 0);
    ASSERT_EQ(output.GetNumPoints(), input.GetNumPoints());
    bool moved = false;
    for (int i = 0; i < input.GetNumPoints(); ++i) {
        const CORVAPt &a = input.m_vPoints[i], &b = output.m_vPoints[i];
        EXPECT_FLOAT_EQ(b.x, a.x);
        EXPECT_FLOAT_EQ(b.y, a.y);
        EXPECT_LE(std::fabs(b.z - a.z), largest + 1e-6f);
        moved = moved || b.z != a.z;
    }
    EXPECT_TRUE(moved);
    EXPECT_EQ(output.m_fAvgPointDistance, -1.0f);
}

TEST(CORVAUndercutsSmoothing, HullsOfTheAnalysedMeshAtTheFactorPitch)
{
    // A plate of 1 mm squares (mean edge about 1.14): the hulls are built at
    // half the mean edge along the analyser's ray direction, the border band
    // at a fifth of that along the rim.
    LogCapture log;
    Analyser analyser(log);
    CObjTriMesh plate = MakeGrid(6, 6);
    plate.ComputeBoundingBox();
    analyser.m_pMesh = &plate;
    analyser.m_fRayDirection[2] = -1.0f;
    CObjPtCloud border;
    ASSERT_EQ(analyser.GetLongestBorder(plate, border), 0);
    CObjTriMesh rimmed, band;
    ASSERT_EQ(analyser.BuildRimmedHull(rimmed, &border), 0);
    ASSERT_EQ(analyser.BuildBorderHull(band, &border), 0);
    EXPECT_GT(rimmed.GetNumTriangles(), 0);
    EXPECT_GT(band.GetNumTriangles(), 0);
    CObjPtCloud samples;
    ASSERT_EQ(analyser.SampleBorderHull(samples, &border), 0);
    EXPECT_GT(samples.GetNumPoints(), 0);
    EXPECT_TRUE(log.Contains("Sampling: ")) << log.Text();
    // The samples meshed by the cloud mesher: a valid mesh of sample points;
    // a missing border fails and leaves the output as it was.
    CObjTriMesh meshed;
    ASSERT_EQ(analyser.MeshBorderHullSamples(meshed, &border), 0);
    EXPECT_GT(meshed.GetNumTriangles(), 0);
    EXPECT_LE(meshed.GetNumPoints(), samples.GetNumPoints());
    const auto check = CheckMesh(meshed);
    EXPECT_TRUE(check.edgeManifold && check.vertexManifold && check.oriented && check.noDegenerate) << check.Describe();
    const int triangles = meshed.GetNumTriangles();
    EXPECT_EQ(analyser.BuildRimmedHull(meshed, nullptr), -1);
    EXPECT_EQ(meshed.GetNumTriangles(), triangles);
}

}   // namespace
