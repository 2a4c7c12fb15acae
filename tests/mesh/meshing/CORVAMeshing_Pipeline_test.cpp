// The meshing pipeline: its smoothing levels, the splitting into parts with
// the limits it keeps, and the stages of a run with what they log.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "CloudMeshingTestSupport.h"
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
using orvena::test::SphereSamples;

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

float MaxX(const CObjTriMesh& mesh)
{
    float x = -1e30f;
    for (const CORVAPt& p : mesh.m_vPoints)
        x = std::max(x, p.x);
    return x;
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

struct PipelineRun {
    int result = 0;
    CObjTriMesh mesh;
    std::string log;
};

PipelineRun MeshMeta(CObjPtCloud& cloud, float sampleFactor, int smoothing, float tolerance, float maxHole,
                     int splitLimit)
{
    LogCapture log;
    CORVAMeshing meshing;
    meshing.m_pMonitor = log.Monitor();
    PipelineRun run;
    const float sampleRadius = sampleFactor < 0.0f ? -1.0f : sampleFactor * cloud.GetAveragePointDistance();
    run.result = meshing.MeshCloudMeta(cloud, run.mesh, sampleRadius, smoothing, tolerance, maxHole, splitLimit);
    run.log = log.Text();
    return run;
}

bool Has(const PipelineRun& run, const std::string& text) { return run.log.find(text) != std::string::npos; }

// Without sampling, smoothing and reduction the cloud itself is meshed: its
// points stay where they are, every stage but those three is timed, holes
// are closed and the mesh faces outwards. The input cloud keeps its points
// and tags.
TEST(CORVAMeshingPipeline, WithoutSamplingSmoothingAndReductionTheCloudItselfIsMeshedClosed)
{
    CObjPtCloud cloud = SphereSamples(3000, 10.0f);
    for (CORVAPt& p : cloud.m_vPoints)
        p.tag = 5;
    const PipelineRun run = MeshMeta(cloud, -1.0f, 0, -1.0f, 7.0f, -1);
    ASSERT_EQ(run.result, 0) << run.log;
    for (const char* line :
         {"Input cloud: 3000 points\n", "No Sampling\n", "No Smoothing\n",
          "Meshing: ", "Clear single vertex connections: ", "Splitting: ", "No Reducing\n", "\nComplete meshing: "})
        EXPECT_TRUE(Has(run, line)) << line << " in\n" << run.log;
    for (const char* absent : {"Sampling: ", "Smoothing: ", "Splitting: deleted"})
        EXPECT_FALSE(Has(run, absent)) << absent;
    const orvena::test::MeshCheck check = CheckMesh(run.mesh);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.vertexManifold && check.oriented && check.noDegenerate &&
                check.unusedVertices == 0)
        << check.Describe();
    EXPECT_GT(SignedVolume(run.mesh), 0.0);
    ASSERT_NE(run.mesh.GetMeshEdges(), nullptr) << "the edge tables are built";
    EXPECT_LE(run.mesh.GetNumPoints(), 3000 + 3000 / 10);
    ASSERT_EQ(cloud.GetNumPoints(), 3000);
    for (const CORVAPt& p : cloud.m_vPoints)
        ASSERT_EQ(p.tag, 5);
    // Every cloud point is a vertex, unmoved.
    int onSphere = 0;
    for (const CORVAPt& p : run.mesh.m_vPoints)
        onSphere += std::abs(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z) - 10.0f) < 1e-4f ? 1 : 0;
    EXPECT_GE(onSphere, 3000 * 99 / 100);
}

// The command's presets on a noisy scan: sampled, smoothed, meshed, closed
// and reduced into one outward mesh with fewer points than the cloud.
TEST(CORVAMeshingPipeline, TheCommandsPresetsGiveOneClosedOutwardMesh)
{
    CObjPtCloud cloud = SphereSamples(6000, 10.0f, false, 0.02f);
    const PipelineRun run = MeshMeta(cloud, 1.0f, 1, 0.005f, 7.0f, 1000);
    ASSERT_EQ(run.result, 0) << run.log;
    for (const char* line : {"Sampled cloud: ", "Sampling: ", "Smoothed cloud: ", "Smoothing: ", "Meshing: ",
                             "Splitting: ", "\nComplete meshing: "})
        EXPECT_TRUE(Has(run, line)) << line << " in\n" << run.log;
    EXPECT_FALSE(Has(run, "No Reducing"));
    const orvena::test::MeshCheck check = CheckMesh(run.mesh);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented && check.indicesInRange) << check.Describe();
    EXPECT_GT(SignedVolume(run.mesh), 0.0);
    EXPECT_LT(run.mesh.GetNumPoints(), cloud.GetNumPoints());
    EXPECT_GT(run.mesh.GetNumPoints(), 100);
}

// Smoothing levels outside 1 to 3 mesh the sampled cloud unsmoothed: the
// same mesh as level 0.
TEST(CORVAMeshingPipeline, SmoothingFourMeshesAsNone)
{
    CObjPtCloud cloud = SphereSamples(2000, 10.0f, false, 0.02f);
    const PipelineRun none = MeshMeta(cloud, -1.0f, 0, -1.0f, 7.0f, 1000);
    const PipelineRun four = MeshMeta(cloud, -1.0f, 4, -1.0f, 7.0f, 1000);
    ASSERT_EQ(none.result, 0);
    ASSERT_EQ(four.result, 0);
    EXPECT_TRUE(Has(four, "No Smoothing\n"));
    ASSERT_EQ(four.mesh.GetNumTriangles(), none.mesh.GetNumTriangles());
    for (int i = 0; i < four.mesh.GetNumPoints(); ++i)
        ASSERT_EQ(four.mesh.m_vPoints[static_cast<size_t>(i)].x, none.mesh.m_vPoints[static_cast<size_t>(i)].x) << i;
}

// Two far clusters: a split limit below 0 keeps the larger only; a limit
// that no part reaches leaves nothing and the run fails with the output
// untouched.
TEST(CORVAMeshingPipeline, SplitLimitsOnTwoFarClusters)
{
    CObjPtCloud cloud = SphereSamples(2000, 10.0f);
    CObjPtCloud small = SphereSamples(500, 5.0f, false, 0.0f, {100.0f, 0.0f, 0.0f});
    cloud.AppendCloud(small);
    const PipelineRun largest = MeshMeta(cloud, -1.0f, 0, -1.0f, 7.0f, -1);
    ASSERT_EQ(largest.result, 0);
    EXPECT_TRUE(Has(largest, "Splitting: deleted 1 parts\n")) << largest.log;
    EXPECT_LT(MaxX(largest.mesh), 50.0f);
    const PipelineRun both = MeshMeta(cloud, -1.0f, 0, -1.0f, 7.0f, 3);
    ASSERT_EQ(both.result, 0);
    EXPECT_TRUE(Has(both, "Splitting: deleted 0 parts\n")) << both.log;
    EXPECT_GT(MaxX(both.mesh), 50.0f);
    const PipelineRun none = MeshMeta(cloud, -1.0f, 0, -1.0f, 7.0f, 100000);
    EXPECT_EQ(none.result, -1);
    EXPECT_EQ(none.mesh.GetNumPoints(), 0);
    EXPECT_FALSE(Has(none, "Complete meshing"));
}

// A cloud the mesher cannot mesh fails the run at that stage; nothing is
// logged for the failure.
TEST(CORVAMeshingPipeline, ACloudThatCannotBeMeshedFailsAtTheMeshing)
{
    CObjPtCloud cloud = orvena::test::LonelyPoint();
    const PipelineRun run = MeshMeta(cloud, -1.0f, 0, 0.005f, 7.0f, 1000);
    EXPECT_EQ(run.result, -1);
    EXPECT_EQ(run.mesh.GetNumPoints(), 0);
    EXPECT_FALSE(Has(run, "Clear single vertex connections")) << run.log;
    EXPECT_FALSE(Has(run, "Complete meshing"));
}

}   // namespace
