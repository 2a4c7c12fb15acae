// The meshing pipeline: its smoothing levels, the splitting into parts with
// the limits it keeps, and the stages of a run with what they log.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mesh/meshing/CORVAMeshing.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"
#include "support/PointSets.h"

namespace {

using orvena::test::CheckMesh;
using orvena::test::LogCapture;
using orvena::test::SignedVolume;

// ---- smoothing levels --------------------------------------------------------------------

TEST(CORVAMeshingPipeline, SmoothingLevelsOneToThreeHaveTheirPresetsAndOthersNone)
{
    struct Row {
        int level;
        bool smooths;
        float radiusFactor;
        int iterations;
        float moveLimit;
    };
    const Row rows[] = {{1, true, 3.5f, 3, 0.05f},  {2, true, 3.5f, 10, 0.1f}, {3, true, 5.0f, 20, 0.2f},
                        {0, false, 0.0f, 0, 0.0f},  {4, false, 0.0f, 0, 0.0f}, {-1, false, 0.0f, 0, 0.0f},
                        {100, false, 0.0f, 0, 0.0f}};
    for (const Row& row : rows) {
        CORVAMeshing::SmoothingPreset preset{9.0f, 9, 9.0f};
        EXPECT_EQ(CORVAMeshing::GetSmoothingPreset(row.level, preset), row.smooths) << row.level;
        if (!row.smooths) {
            EXPECT_EQ(preset.iterations, 9) << "left untouched at " << row.level;
            continue;
        }
        EXPECT_EQ(preset.radiusFactor, row.radiusFactor) << row.level;
        EXPECT_EQ(preset.iterations, row.iterations) << row.level;
        EXPECT_EQ(preset.moveLimit, row.moveLimit) << row.level;
    }
}

// ---- splitting into parts ----------------------------------------------------------------

CObjTriMesh Moved(CObjTriMesh mesh, float dx)
{
    for (CORVAPt& p : mesh.m_vPoints)
        p.x += dx;
    mesh.UpdateNormals();
    mesh.ComputeBoundingBox();
    return mesh;
}

// Four closed parts apart from one another: a sphere of 42 points, two
// cubes of 8 and a tetrahedron of 4 (62 points).
CObjTriMesh FourParts()
{
    CObjTriMesh mesh = orvena::test::MakeSphere(6, 8, 1.0f);
    mesh.AppendMesh(Moved(orvena::test::MakeCube(), 5.0f));
    mesh.AppendMesh(Moved(orvena::test::MakeTetrahedron(), 10.0f));
    mesh.AppendMesh(Moved(orvena::test::MakeCube(), 15.0f));
    mesh.ComputeBoundingBox();
    return mesh;
}

TEST(CORVAMeshingPipeline, SplitPartsKeepsPartsOfAtLeastFivePointsAndTheLimit)
{
    struct Row {
        int limit;
        int points;    // left in the mesh
        int deleted;   // parts dropped
    };
    const Row rows[] = {{0, 58, 1},    // the least size stays 5: the tetrahedron goes
                        {3, 58, 1},    // below 5 as well
                        {5, 58, 1},    //
                        {8, 58, 1},    // the cubes have exactly 8 and stay
                        {9, 42, 3},    // only the sphere is large enough
                        {-1, 42, 3},   // the largest part
                        {-5, 42, 3},   // any negative limit
                        {100, 0, 4},   // nothing is large enough
                        {42, 42, 3},   //
                        {43, 0, 4}};   //
    for (const Row& row : rows) {
        LogCapture log;
        CORVAMeshing meshing;
        meshing.m_pMonitor = log.Monitor();
        CObjTriMesh mesh = FourParts();
        meshing.SplitParts(mesh, row.limit);
        EXPECT_EQ(mesh.GetNumPoints(), row.points) << "limit " << row.limit;
        EXPECT_TRUE(log.Contains("Splitting: deleted " + std::to_string(row.deleted) + " parts\n"))
            << "limit " << row.limit << ": " << log.Text();
        if (mesh.GetNumPoints() == 0)
            continue;
        const orvena::test::MeshCheck check = CheckMesh(mesh);
        EXPECT_TRUE(check.closed && check.oriented && check.indicesInRange && check.unusedVertices == 0)
            << "limit " << row.limit << ": " << check.Describe();
    }
}

TEST(CORVAMeshingPipeline, SplitPartsBelowZeroKeepsEveryPartAsLargeAsTheLargest)
{
    CObjTriMesh mesh = orvena::test::MakeCube();
    mesh.AppendMesh(Moved(orvena::test::MakeTetrahedron(), 4.0f));
    mesh.AppendMesh(Moved(orvena::test::MakeCube(), 8.0f));
    CORVAMeshing meshing;
    meshing.SplitParts(mesh, -1);
    EXPECT_EQ(mesh.GetNumPoints(), 16);
    EXPECT_EQ(mesh.GetNumTriangles(), 24);
    // The parts keep their order: the first cube first.
    EXPECT_LT(mesh.m_vPoints.front().x, 2.0f);
    EXPECT_GT(mesh.m_vPoints.back().x, 7.0f);
}

TEST(CORVAMeshingPipeline, SplitPartsOfOnePartLogsNoCount)
{
    LogCapture log;
    CORVAMeshing meshing;
    meshing.m_pMonitor = log.Monitor();
    CObjTriMesh mesh = orvena::test::MakeSphere(6, 8, 1.0f);
    meshing.SplitParts(mesh, 1000);
    EXPECT_EQ(mesh.GetNumPoints(), 0) << "a part below the limit goes even when it is the only one";
    mesh = orvena::test::MakeSphere(6, 8, 1.0f);
    meshing.SplitParts(mesh, 3);
    EXPECT_EQ(mesh.GetNumPoints(), 42);
    EXPECT_FALSE(log.Contains("Splitting")) << log.Text();
}

// Parts that face inwards are turned outwards by ray shooting, unless the
// meshing takes the cloud's normals.
TEST(CORVAMeshingPipeline, SplitPartsTurnsInwardPartsOutUnlessNormalsAreUsed)
{
    for (const uint8_t useNormals : {uint8_t{0}, uint8_t{1}}) {
        CObjTriMesh inverted = orvena::test::MakeSphere(8, 12, 2.0f);
        ASSERT_EQ(CORVAMeshFunc().InvertOrientation(inverted), 0);
        CObjTriMesh mesh = orvena::test::MakeCube();
        mesh.AppendMesh(Moved(inverted, 6.0f));
        CORVAMeshing meshing;
        meshing.m_bUseNormals = useNormals;
        meshing.SplitParts(mesh, 3);
        ASSERT_EQ(mesh.GetNumPoints(), 8 + 2 + 7 * 12);
        const orvena::test::MeshCheck check = CheckMesh(mesh);
        EXPECT_TRUE(check.closed && check.oriented) << check.Describe();
        const double cube = 1.0;
        const double volume = SignedVolume(mesh);
        if (useNormals == 0)
            EXPECT_GT(volume, cube) << "both parts face outwards";
        else
            EXPECT_LT(volume, 0.0) << "the sphere still faces inwards";
    }
}

// ---- the stages of a run -----------------------------------------------------------------

TEST(CORVAMeshingPipeline, AnEmptyCloudFailsAfterSamplingAndLeavesTheMesh)
{
    for (const float sampleRadius : {-1.0f, 0.5f}) {
        LogCapture log;
        CORVAMeshing meshing;
        meshing.m_pMonitor = log.Monitor();
        CObjPtCloud cloud;
        CObjTriMesh mesh;
        EXPECT_EQ(meshing.MeshCloudMeta(cloud, mesh, sampleRadius, 1, 0.005f, 7.0f, 1000), -1);
        EXPECT_EQ(mesh.GetNumPoints(), 0);
        EXPECT_TRUE(log.Contains("Input cloud: 0 points\n"));
        EXPECT_EQ(log.Contains("No Sampling\n"), sampleRadius < 0.0f);
        EXPECT_FALSE(log.Contains("Smooth")) << log.Text();
        EXPECT_FALSE(log.Contains("Complete meshing")) << log.Text();
    }
}

}   // namespace
