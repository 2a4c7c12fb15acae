// The concave-area removal on the program's own offset surfaces, installed
// as the application installs them at start-up.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "mesh/topology/RegionOffset.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"
#include "volume/booleans/RegionOffsetRegistration.h"

namespace {

using namespace orvena::test;

constexpr float DomeRadius = 20.0f;
constexpr float DipRadius = 5.0f;
constexpr float DipDepth = 3.0f;

class RemoveConcaveAreasOnOffsets : public ::testing::Test {
protected:
    // RemoveConcaveAreas reaches the offset through an installed function, so it has to be
    // registered before each test. TearDown puts an empty function back, so the registration does
    // not carry over into other tests of the same process.
    void SetUp() override { orvena::volume::RegisterRegionOffset(); }
    void TearDown() override { orvena::mesh::SetRegionOffsetFunction({}); }
};

// Triangles whose centroid lies within `radius` of the z axis.
std::vector<CORVAMeshTri*> SelectAroundPole(CObjTriMesh& mesh, float radius)
{
    // The entries point into the mesh's own triangle vector. They hold only as long as that vector
    // neither grows nor is reallocated, so the mesh must stay unchanged until the selection has
    // been used.
    std::vector<CORVAMeshTri*> selection;
    for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t) {
        float c[3];
        mesh.GetTriangleCenter(static_cast<int>(t), c);
        if (c[0] * c[0] + c[1] * c[1] < radius * radius)
            selection.push_back(&mesh.m_vTriangles[t]);
    }
    return selection;
}

// Largest depth (mm) of the surface below the sphere of the dome within the
// dip's radius of the axis.
float DeepestBelowDome(const CObjTriMesh& mesh)
{
    // Starts at 0, so a surface on or above the sphere, or one without points near the axis, gives
    // 0. A point 17 mm from the origin counts as 20 - 17 = 3 mm deep. Points lower than z = 10 are
    // skipped.
    float deepest = 0.0f;
    for (const CORVAPt& p : mesh.m_vPoints) {
        if (p.x * p.x + p.y * p.y > DipRadius * DipRadius || p.z < 0.5f * DomeRadius)
            continue;
        deepest = std::max(deepest, DomeRadius - std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z));
    }
    return deepest;
}

TEST_F(RemoveConcaveAreasOnOffsets, ClosesASelectedDipIntoOneValidMesh)
{
    LogCapture log;
    CObjTriMesh dome = MakeDomeWithDip(80, 160, DomeRadius, DipRadius, DipDepth);
    // Checks the fixture first: without a dip of about 3 mm the later "less than 1.5 mm" would
    // prove nothing.
    ASSERT_NEAR(DeepestBelowDome(dome), DipDepth, 0.05f);
    const int rim = CheckMesh(dome).boundaryEdges;
    // The selection reaches 8 mm from the axis, 3 mm past the dip, so it takes in a ring of
    // undamaged dome.
    std::vector<CORVAMeshTri*> selection = SelectAroundPole(dome, DipRadius + 3.0f);
    CORVAMeshFunc func;
    func.m_pMonitor = log.Monitor();
    CObjTriMesh result;
    ASSERT_EQ(func.RemoveConcaveAreas(dome, selection, result), 0) << log.Text();

    const MeshCheck check = CheckMesh(result);
    EXPECT_TRUE(check.indicesInRange && check.edgeManifold && check.vertexManifold && check.oriented)
        << check.Describe();
    EXPECT_EQ(check.boundaryEdges, rim) << "only the dome's rim stays open";
    // One label entry means one connected surface, so a piece left over beside the dome would fail
    // here.
    std::vector<int32_t> parts;
    func.LabelParts(result, parts);
    EXPECT_EQ(parts.size(), 1u);
    EXPECT_LT(DeepestBelowDome(result), 0.5f * DipDepth) << "the dip is closed";
    // Counts points further than 12 mm from the axis, 4 mm outside the selection, that have left
    // the sphere by more than 0.001 mm.
    int moved = 0;
    for (const CORVAPt& p : result.m_vPoints)
        if (p.x * p.x + p.y * p.y > 12.0f * 12.0f &&
            std::fabs(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z) - DomeRadius) > 1e-3f)
            ++moved;
    EXPECT_EQ(moved, 0) << "away from the region the dome is untouched";
    EXPECT_TRUE(log.Contains("Region 1/1: ")) << log.Text();
    EXPECT_TRUE(log.Contains("Offset = 3.000000, res = ")) << log.Text();
    EXPECT_TRUE(log.Contains("Offset = -6.000000, res = ")) << log.Text();
    EXPECT_TRUE(log.Contains("Stitched ")) << log.Text();
    EXPECT_TRUE(log.Contains("Faired ")) << log.Text();
    EXPECT_TRUE(log.Contains("CWL: ")) << log.Text();
    EXPECT_EQ(log.services.status.Progress(), (std::vector<int>{50, 100, 399, 698, 997, 1000, 0}));
}

}   // namespace
