// Joining of border loops: which loops count, how bridges are chosen, and
// that the joined pieces of a split tube close into one oriented surface.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/crownbridge/CTovak_GlueTool.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"

namespace {

using orvena::test::CheckMesh;

CObjPtCloud* LoopOfSize(int n)
{
    auto* loop = new CObjPtCloud;
    for (int i = 0; i < n; ++i) {
        CORVAPt p;
        p.x = static_cast<float>(i);
        loop->AddPoint(p);
    }
    return loop;
}

TEST(GlueBorders, DropSmallLoopsKeepsLoopsAboveTwentyPointsInOrder)
{
    struct Row {
        std::vector<int> sizes, kept;
    };
    const Row rows[] = {
        {{18, 64, 64, 120, 70}, {64, 64, 120, 70}},
        {{20, 21}, {21}},
        {{5, 20, 3}, {}},
    };
    CTovak_GlueTool tool;
    for (const Row& row : rows) {
        std::vector<CObjPtCloud*> loops;
        for (int n : row.sizes)
            loops.push_back(LoopOfSize(n));
        tool.DropSmallLoops(loops);
        std::vector<int> sizes;
        for (CObjPtCloud* loop : loops) {
            sizes.push_back(loop->GetNumPoints());
            delete loop;
        }
        EXPECT_EQ(sizes, row.kept);
    }
}

TEST(GlueBorders, LoopsOfUnitedElementsArePairedWithTheNearestConnectorBorder)
{
    // Loops of n points placed at x = position: loop 0 is an element loop.
    auto loopAt = [](float x) {
        CObjPtCloud* loop = LoopOfSize(24);
        for (CORVAPt& p : loop->m_vPoints)
            p.x += x;
        return loop;
    };
    CTovak_GlueTool tool;
    {
        std::vector<CObjPtCloud*> loops = {loopAt(0), loopAt(100), loopAt(200)};
        const std::vector<CObjPtCloud*> was = loops;
        tool.OrderBorderLoops(loops);
        EXPECT_EQ(loops, (std::vector<CObjPtCloud*>{was[0], was[2], was[1]}));
        for (CObjPtCloud* loop : loops)
            delete loop;
    }
    {
        std::vector<CObjPtCloud*> loops = {loopAt(0), loopAt(50), loopAt(80), loopAt(10)};
        const std::vector<CObjPtCloud*> was = loops;
        tool.OrderBorderLoops(loops);
        // Exchanged 1 and 3 only: 10 lies nearer to loop 0 than 80.
        EXPECT_EQ(loops, (std::vector<CObjPtCloud*>{was[0], was[3], was[2], was[1]}));
        for (CObjPtCloud* loop : loops)
            delete loop;
    }
    {
        std::vector<CObjPtCloud*> loops = {loopAt(0), loopAt(50), loopAt(10), loopAt(80)};
        const std::vector<CObjPtCloud*> was = loops;
        tool.OrderBorderLoops(loops);
        // Exchanged 1 and 3 (80 and 50), then 1 and 2, since 10 lies nearer than 80.
        EXPECT_EQ(loops, (std::vector<CObjPtCloud*>{was[0], was[2], was[3], was[1]}));
        for (CObjPtCloud* loop : loops)
            delete loop;
    }
}

TEST(GlueBorders, NearestLoopPointTakesTheFirstOfEquallyNearPoints)
{
    CObjPtCloud loop;
    for (float x : {3.0f, -1.0f, 1.0f, 1.0f}) {
        CORVAPt p;
        p.x = x;
        loop.AddPoint(p);
    }
    CORVAPt origin;
    CTovak_GlueTool tool;
    int index = -5;
    EXPECT_FLOAT_EQ(tool.FindNearestLoopPoint(origin, loop, index), 1.0f);
    EXPECT_EQ(index, 1);
}

// Loop P: n points on a circle of radius 2 in z = 0; loop Q the same circle
// at height `gap`, running the other way when `against` (point j of Q above
// point -j of P). Every point of P gets a triangle of its own whose normal
// is the bridge triangle's, so no edge is refused for its fold.
struct FacingLoops {
    CObjTriMesh mesh;
    CObjPtCloud P, Q;

    FacingLoops(int n, bool against, const std::vector<float>& lift)
    {
        auto at = [&](int i, float z, float r) {
            const double a = 2.0 * M_PI * i / n;
            CORVAPt p;
            p.x = r * static_cast<float>(std::cos(a));
            p.y = r * static_cast<float>(std::sin(a));
            p.z = z;
            return p;
        };
        for (int i = 0; i < n; ++i) {
            P.AddPoint(at(i, 0.0f, 2.0f));
            Q.AddPoint(at(against ? (n - i) % n : i, 1.0f - lift[static_cast<size_t>(i)], 2.0f));
        }
        for (int i = 0; i < n; ++i) {
            // Triangle (a', a, q) whose corner 1 is a.
            mesh.AddVertex(P.m_vPoints[static_cast<size_t>((i + 1) % n)]);
            mesh.AddVertex(P.m_vPoints[static_cast<size_t>(i)]);
            CORVAPt q = P.m_vPoints[static_cast<size_t>(i)];
            q.z = 1.0f;
            mesh.AddVertex(q);
            mesh.m_vTriangles.emplace_back(3 * i, 3 * i + 1, 3 * i + 2);
            P.m_vPoints[static_cast<size_t>(i)].tag = 3 * i + 1;
        }
    }
};

TEST(GlueBorders, SecondBridgeIsSoughtInTheHalfOppositeTheFirst)
{
    // With 40 points and the first bridge at edge 2, the second comes from
    // edges 12 to 31: edge 35 lies closer than edge 20 but outside.
    const int n = 40;
    std::vector<float> lift(static_cast<size_t>(n), 0.0f);
    // Q's point above P's point i is Q[(n - i) % n]; lift it toward P.
    auto liftAbove = [&](int i, float by) { lift[static_cast<size_t>((n - i) % n)] = by; };
    liftAbove(2, 0.5f), liftAbove(3, 0.5f);
    liftAbove(35, 0.4f), liftAbove(36, 0.4f);
    liftAbove(20, 0.3f), liftAbove(21, 0.3f);
    FacingLoops loops(n, true, lift);
    CTovak_GlueTool tool;
    std::vector<CORVAPt*> bridge;
    ASSERT_EQ(tool.FindLoopBridges(loops.mesh, loops.P, loops.Q, bridge), 0);
    ASSERT_EQ(bridge.size(), 12u);
    EXPECT_EQ(bridge[0], &loops.P.m_vPoints[2]);
    EXPECT_EQ(bridge[3], &loops.P.m_vPoints[3]);
    EXPECT_EQ(bridge[6], &loops.P.m_vPoints[20]);
    EXPECT_EQ(bridge[1], &loops.Q.m_vPoints[static_cast<size_t>(n - 2)]);
}

TEST(GlueBorders, LoopsRunningTheSameWayGiveNoBridge)
{
    FacingLoops loops(32, false, std::vector<float>(32, 0.0f));
    CTovak_GlueTool tool;
    std::vector<CORVAPt*> bridge;
    EXPECT_EQ(tool.FindLoopBridges(loops.mesh, loops.P, loops.Q, bridge), -1);
    EXPECT_TRUE(bridge.empty());
}

CObjTriMesh Moved(CObjTriMesh mesh, float dz, bool mirror)
{
    for (CORVAPt& p : mesh.m_vPoints)
        p.z = (mirror ? -p.z : p.z) + dz;
    if (mirror)
        CORVAMeshFunc().InvertOrientation(mesh);
    mesh.UpdateNormals();
    mesh.ComputeBoundingBox();
    return mesh;
}

// A dome below, a tube, and a dome above, each 0.5 apart: four loops of 32
// points that close into one capsule.
struct SplitCapsule {
    CObjTriMesh below = Moved(orvena::test::MakeHemisphere(16, 32, 2.0f), 0.0f, true);
    CObjTriMesh tube = Moved(orvena::test::MakeTube(2.0f, 5.0f, 10, 32), 0.5f, false);
    CObjTriMesh above = Moved(orvena::test::MakeHemisphere(16, 32, 2.0f), 6.0f, false);
};

TEST(GlueBorders, JoinedPiecesCloseIntoOneOrientedSurface)
{
    SplitCapsule capsule;
    orvena::test::MonitorCapture log;
    CTovak_GlueTool tool;
    CObjTriMesh result;
    ASSERT_EQ(tool.JoinAndCloseBorders(capsule.below, &capsule.above, capsule.tube, result), 0);
    EXPECT_TRUE(log.Contains("4 borders, result 0\n")) << log.Text();
    const auto check = CheckMesh(result);
    EXPECT_TRUE(check.closed && check.oriented && check.edgeManifold) << check.Describe();
    EXPECT_GT(orvena::test::SignedVolume(result), 0.0);
}

TEST(GlueBorders, FewerThanTwoLoopsFailWithTheReportLineEvenWhileMuted)
{
    CObjTriMesh dome = orvena::test::MakeHemisphere(16, 32, 2.0f), none;
    orvena::test::MonitorCapture log;
    CTovak_GlueTool tool;
    CObjTriMesh result;
    {
        ScopedLoggingOff quiet(GetMonitor());
        EXPECT_EQ(tool.JoinAndCloseBorders(dome, nullptr, none, result), -1);
        EXPECT_FALSE(GetMonitor()->m_bLogging);
    }
    EXPECT_TRUE(log.Contains("1 borders, result -1\n")) << log.Text();
}

}   // namespace
