// Seam smoothing after mesh Booleans: the region around the seam cut out,
// reduced, smoothed and sewn back, or the mesh left as it was.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"
#include "tray/core/CORVAKerbixCore.h"
#include "volume/booleans/CORVAIntersection.h"

namespace {

using namespace orvena::test;

// The tests unite two grid boxes, collect the seam points of the union, and run the smoothing or
// its reduction steps on copies of it. The fixture's mesh is never altered by a test, so it serves
// as the reference for triangle count, volume and exact geometry. A return of 0 goes with a
// changed but still closed solid, and -1 with geometry left exactly as it was.
std::vector<float> Steps(float from, float to, float step)
{
    std::vector<float> values;
    // The slack absorbs rounding that builds up in x; without it the last value, such as 1.2 when
    // stepping from -1.3 by 0.5, could be dropped and the box end short.
    for (float x = from; x <= to + 1e-4f; x += step)
        values.push_back(x);
    return values;
}

// Floats are compared exactly and in index order, so a mesh merely renumbered counts as different.
// Tags, normals and colours are not looked at.
bool SameGeometry(const CObjTriMesh& a, const CObjTriMesh& b)
{
    if (a.m_vPoints.size() != b.m_vPoints.size() || a.m_vTriangles.size() != b.m_vTriangles.size())
        return false;
    for (size_t i = 0; i < a.m_vPoints.size(); ++i)
        if (a.m_vPoints[i].x != b.m_vPoints[i].x || a.m_vPoints[i].y != b.m_vPoints[i].y ||
            a.m_vPoints[i].z != b.m_vPoints[i].z)
            return false;
    for (size_t i = 0; i < a.m_vTriangles.size(); ++i)
        if (a.m_vTriangles[i].i0 != b.m_vTriangles[i].i0 || a.m_vTriangles[i].i1 != b.m_vTriangles[i].i1 ||
            a.m_vTriangles[i].i2 != b.m_vTriangles[i].i2)
            return false;
    return true;
}

class KerbixSeamsTest : public ::testing::Test {
protected:
    // A slab with a post standing in it, united: a seam runs around the post.
    KerbixSeamsTest()
    {
        CObjTriMesh slab = MakeGridBox(Steps(-6, 6, 0.5f), Steps(-6, 6, 0.5f), Steps(0, 2, 0.5f));
        // The post starts at z = 1.1, sunk 0.9 into the slab. Its offsets keep its grid planes off
        // the slab's multiples of 0.5, so no faces of the two coincide.
        CObjTriMesh post = MakeGridBox(Steps(-1.3f, 1.2f, 0.5f), Steps(-1.2f, 1.3f, 0.5f), Steps(1.1f, 6.1f, 0.5f));
        // EXPECT rather than ASSERT, because a fatal assertion returns and cannot be used in a
        // constructor.
        EXPECT_EQ(CORVAKerbixCore::MeshBoolean(CORVAIntersection::ModeUnion, slab, post, united, -1, 100), 0);
        CORVAKerbixCore::CollectSeamPoints(united, seam);
    }

    MonitorCapture log;
    CORVAKerbixCore core;
    CObjTriMesh united;
    CObjPtCloud seam;
};

TEST_F(KerbixSeamsTest, TheSeamRegionIsReplacedByAReducedPatchAndTheSolidStaysClosed)
{
    ASSERT_GT(seam.GetNumPoints(), 8);
    for (const bool logging : {true, false}) {
        SCOPED_TRACE(logging);
        CObjTriMesh mesh = united;
        GetMonitor()->m_bLogging = logging;
        log.Clear();
        ASSERT_EQ(core.SmoothIntersections(mesh, seam), 0);
        EXPECT_EQ(GetMonitor()->m_bLogging, logging);
        // Both messages are expected in the pass with m_bLogging off as well.
        EXPECT_TRUE(log.Contains("Reducing intersection area, ")) << log.Text();
        EXPECT_TRUE(log.Contains(" tris: "));
        const MeshCheck check = CheckMesh(mesh);
        EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
        EXPECT_LT(mesh.GetNumTriangles(), united.GetNumTriangles());
        // Rounded along the seam, the post's foot loses a little.
        EXPECT_NEAR(SignedVolume(mesh), SignedVolume(united), 0.05 * SignedVolume(united));
    }
    GetMonitor()->m_bLogging = true;
}

TEST_F(KerbixSeamsTest, WithoutASeamVertexOrWithAMultiEdgeTheGeometryStays)
{
    // Seam points 0.02 away from every vertex mark nothing.
    CObjPtCloud away = seam;
    for (CORVAPt& p : away.m_vPoints)
        p.z += 0.02f;
    CObjTriMesh mesh = united;
    EXPECT_EQ(core.SmoothIntersections(mesh, away), -1);
    EXPECT_TRUE(SameGeometry(mesh, united));
    CObjPtCloud none;
    EXPECT_EQ(core.SmoothIntersections(mesh, none), -1);
    EXPECT_TRUE(SameGeometry(mesh, united));

    // The region of a vertex on an edge of three triangles has that edge.
    CObjTriMesh fins = MakeThreeTrianglesOnOneEdge();
    for (CORVAPt& p : fins.m_vPoints)
        p.tag = -1;
    // Tag 0 already counts as marked; only negative tags mean outside the seam, as in the tag test
    // of the on-surface case.
    fins.m_vPoints[0].tag = 0;
    const CObjTriMesh before = fins;
    EXPECT_EQ(core.ReduceIntersectionArea(fins), -1);
    EXPECT_TRUE(SameGeometry(fins, before));
}

TEST_F(KerbixSeamsTest, TheOnSurfaceVariantKeepsTheShapeCloser)
{
    CObjTriMesh coarse = united;
    CObjTriMesh fine = united;
    for (CObjTriMesh* mesh : {&coarse, &fine})
        for (CORVAPt& p : mesh->m_vPoints)
            p.tag = p.tag >= 0 ? 1 : -1;
    ASSERT_EQ(core.ReduceIntersectionArea(coarse), 0);
    ASSERT_EQ(core.ReduceIntersectionAreaOnSurface(fine), 0);
    for (const CObjTriMesh* mesh : {&coarse, &fine}) {
        const MeshCheck check = CheckMesh(*mesh);
        EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
    }
    const double volume = SignedVolume(united);
    // Strict comparisons: two variants giving the same patch would fail here.
    EXPECT_LT(std::abs(SignedVolume(fine) - volume), std::abs(SignedVolume(coarse) - volume));
    EXPECT_GT(fine.GetNumTriangles(), coarse.GetNumTriangles());
}

}   // namespace
