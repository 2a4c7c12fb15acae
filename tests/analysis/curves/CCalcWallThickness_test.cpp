// Wall thickness of triangle clouds: the shared shells themselves, the shells
// of 1.5 mm and 2 mm walls in both computations, the no-hit markers, both against a brute-force ray cast
// on two nested noisy spheres (identical on 1 and 16 threads), what an empty
// object, a cancelled loop and other objects leave, and the grid diagnostics.

#include "analysis/curves/CCalcWallThickness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "objects/CObjPointCloud.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/CSTLDuplexTriangArray.h"
#include "objects/CSTLDuplexTriangle.h"
#include "objects/MeshObjectUtils.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"
#include "support/ThicknessShells.h"

namespace {

using orvena::test::MonitorCapture;

std::array<float, 3> Centroid(const CSTLDuplexTriangle* t)
{
    return {(t->pA->x + t->pB->x + t->pC->x) / 3.0f, (t->pA->y + t->pB->y + t->pC->y) / 3.0f,
            (t->pA->z + t->pB->z + t->pC->z) / 3.0f};
}

float Diagonal2(const CORVAObject& o)
{
    float b[6];
    o.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    return (b[1] - b[0]) * (b[1] - b[0]) + (b[3] - b[2]) * (b[3] - b[2]) + (b[5] - b[4]) * (b[5] - b[4]);
}

class ThreadOverride {
public:
    explicit ThreadOverride(int threads) { orvena::objects::SetMeshLoopThreadOverride(threads); }
    ~ThreadOverride() { orvena::objects::SetMeshLoopThreadOverride(0); }
};

// The fixture the thickness tests share: closed, oriented and manifold,
// with the sizes and volume of a hollow box, axis normals inside the faces,
// the mesh object named, the cloud welded on the mesh's vertices.
TEST(ThicknessShells, AreClosedOrientedHollowBoxes)
{
    for (const int cells : {1, 3}) {
        for (const float wall : {orvena::test::ShellThinWall, orvena::test::ShellThickWall}) {
            SCOPED_TRACE(std::to_string(wall) + " mm, " + std::to_string(cells) + " cells");
            const CObjTriMesh mesh = orvena::test::MakeThicknessShell(wall, cells);
            const orvena::test::MeshCheck check = orvena::test::CheckMesh(mesh);
            EXPECT_TRUE(check.closed && check.edgeManifold && check.vertexManifold && check.oriented &&
                        check.noDegenerate)
                << check.Describe();
            EXPECT_EQ(mesh.GetNumTriangles(), 24 * cells * cells);
            EXPECT_EQ(static_cast<int>(mesh.m_vPoints.size()), 2 * (6 * cells * cells + 2));
            const double outer = 20.0 * 16.0 * 10.0;
            const double inner = (20.0 - 2 * wall) * (16.0 - 2 * wall) * (10.0 - 2 * wall);
            EXPECT_NEAR(orvena::test::SignedVolume(mesh), outer - inner, 1e-2);
            // Only the vertices inside the faces, (cells - 1)² per face, have axis normals.
            int axisNormals = 0;
            for (const CORVAPt& p : mesh.m_vPoints)
                axisNormals += std::fabs(p.nx) == 1.0f || std::fabs(p.ny) == 1.0f || std::fabs(p.nz) == 1.0f;
            EXPECT_EQ(axisNormals, 2 * 6 * (cells - 1) * (cells - 1));

            std::unique_ptr<CObjTriMesh> tray(orvena::test::NewThicknessShellObject(wall, cells));
            EXPECT_EQ(tray->GetName(), "MergedTray");
            std::unique_ptr<CObjTriangCloud> cloud(orvena::test::NewThicknessShellCloud(wall, cells));
            EXPECT_EQ(cloud->GetNumTriangles(), mesh.GetNumTriangles());
            EXPECT_EQ(cloud->GetNumPoints(), static_cast<int>(mesh.m_vPoints.size()));
        }
    }
    const float top[3] = {10.0f, 8.0f, 10.0f}, up[3] = {0.0f, 0.0f, 1.0f};
    const float rim[3] = {1.0f, 8.0f, 10.0f}, cavityTop[3] = {10.0f, 8.0f, 8.5f}, down[3] = {0.0f, 0.0f, -1.0f};
    EXPECT_TRUE(orvena::test::ShellRayCrossesOneWall(1.5f, top, up));
    EXPECT_FALSE(orvena::test::ShellRayCrossesOneWall(1.5f, rim, up));
    EXPECT_TRUE(orvena::test::ShellRayCrossesOneWall(1.5f, cavityTop, down));
    const float slanted[3] = {0.0f, 0.6f, 0.8f};
    EXPECT_FALSE(orvena::test::ShellRayCrossesOneWall(1.5f, top, slanted));
}

// The shell's triangles in both computations: the live one reads (wall -
// 0.001)², the older one (wall - 0.01)², wherever the ray crosses one wall;
// coarse shells give that for every triangle.
TEST(CCalcWallThickness, ShellWallsReadTheirThicknessInBothComputations)
{
    struct Case {
        float wall;
        int cells;
    };
    for (const Case c : {Case{orvena::test::ShellThinWall, 1}, Case{orvena::test::ShellThickWall, 1},
                         Case{orvena::test::ShellThinWall, 4}, Case{orvena::test::ShellThickWall, 3}}) {
        SCOPED_TRACE(std::to_string(c.wall) + " mm, " + std::to_string(c.cells) + " cells");
        MonitorCapture capture;
        std::unique_ptr<CObjTriangCloud> shell(orvena::test::NewThicknessShellCloud(c.wall, c.cells));
        CCalcWallThickness live, older;
        ASSERT_EQ(live.Calculate(shell.get(), 100.0f), 0);
        ASSERT_EQ(older.CalculateByRays(shell.get(), 30.0f * 30.0f), 0);
        ASSERT_EQ(live.GetValueCount(), shell->GetNumTriangles());
        ASSERT_EQ(older.GetValueCount(), shell->GetNumTriangles());
        int across = 0;
        for (int i = 0; i < shell->GetNumTriangles(); ++i) {
            const CSTLDuplexTriangle* t = shell->GetTriangle(i);
            const std::array<float, 3> g = Centroid(t);
            const float n[3] = {t->nx, t->ny, t->nz};
            if (!orvena::test::ShellRayCrossesOneWall(c.wall, g.data(), n))
                continue;
            ++across;
            EXPECT_NEAR(live.GetValues()[i], (c.wall - 0.001f) * (c.wall - 0.001f), 1e-4f) << i;
            EXPECT_NEAR(older.GetValues()[i], (c.wall - 0.01f) * (c.wall - 0.01f), 1e-4f) << i;
        }
        if (c.cells == 1) {
            EXPECT_EQ(across, shell->GetNumTriangles());
            EXPECT_NEAR(std::sqrt(live.GetMinValue()), c.wall, 0.002f);
            EXPECT_NEAR(std::sqrt(live.GetMaxValue()), c.wall, 0.002f);
        } else {
            EXPECT_GT(across, shell->GetNumTriangles() / 3);
            EXPECT_NEAR(std::sqrt(live.GetMinValue()), c.wall, 0.002f);
        }
        EXPECT_EQ(capture.services.status.Texts(0).back(), "Ready");
        EXPECT_EQ(capture.services.status.Progress().back(), 0);
        EXPECT_EQ(capture.services.status.WaitCursorDepth(), 0);
        const std::vector<std::string> texts = capture.services.status.Texts(0);
        EXPECT_NE(std::find(texts.begin(), texts.end(), "Calculating wall-thickness...."), texts.end());
        EXPECT_TRUE(capture.Contains("Filling distance table: "));
    }
}

// Without an opposite wall: the live computation keeps the diagonal + 1, the
// older one the squared diagonal; so does the older one on the shell when its
// reach is shorter than the wall.
TEST(CCalcWallThickness, NoHitMarkers)
{
    MonitorCapture capture;
    CObjTriMesh grid = orvena::test::MakeGrid(4, 3);
    std::unique_ptr<CObjTriangCloud> sheet(orvena::test::NewTriangCloudFromMesh(grid));
    std::unique_ptr<CObjTriangCloud> shell(orvena::test::NewThicknessShellCloud(orvena::test::ShellThickWall));
    struct Case {
        const char* what;
        CObjTriangCloud* cloud;
        bool live;
        float reach2;
    };
    const Case cases[] = {
        {"sheet, live", sheet.get(), true, 0.0f},
        {"sheet, older", sheet.get(), false, 100.0f},
        {"shell, older, short reach", shell.get(), false, 1.9f * 1.9f},
        {"shell, older, no reach", shell.get(), false, 0.0f},
    };
    bool echo = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The loops switch the echo to the output window off and restore it.
        echo = !echo;
        GetMonitor()->SetEcho(echo);
        CCalcWallThickness calc;
        ASSERT_EQ(c.live ? calc.Calculate(c.cloud, c.reach2) : calc.CalculateByRays(c.cloud, c.reach2), 0);
        EXPECT_EQ(GetMonitor()->GetEcho(), echo);
        GetMonitor()->SetEcho(true);
        const float d2 = Diagonal2(*c.cloud);
        const float marker = c.live ? std::sqrt(d2) + 1.0f : d2;
        ASSERT_EQ(calc.GetValueCount(), c.cloud->GetNumTriangles());
        for (const float v : calc.GetValues())
            EXPECT_FLOAT_EQ(v, marker);
        EXPECT_FLOAT_EQ(calc.GetMinValue(), marker);
        EXPECT_FLOAT_EQ(calc.GetMaxValue(), marker);
    }
}

// Two nested noisy spheres (radii 5 and 3.4, the inner one facing the cavity).
CObjTriMesh NestedSpheres()
{
    CObjTriMesh mesh = orvena::test::MakeNoisySphere(9, 14, 5.0f, 0.25f, 3u);
    CObjTriMesh inner = orvena::test::MakeNoisySphere(8, 12, 3.4f, 0.25f, 7u);
    orvena::objects::InvertOrientation(inner);
    mesh.AppendMesh(inner);
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

using Vec = std::array<double, 3>;

Vec Sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double DotV(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec CrossV(const Vec& a, const Vec& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec Corner(const CSTLDuplexPoint* p) { return {p->x, p->y, p->z}; }

// Every triangle of the cloud against the segment from the centroid `from`
// times the unit normal back to `to` times it: the squared distance from the
// start to the nearest crossing, -1 without one (Moeller-Trumbore, double).
double BruteForce(const CObjTriangCloud& cloud, int index, double from, double to)
{
    const CSTLDuplexTriangle* t = cloud.GetTriangle(index);
    const Vec A = Corner(t->pA), B = Corner(t->pB), C = Corner(t->pC);
    Vec n = CrossV(Sub(B, A), Sub(C, A));
    const double len = std::sqrt(DotV(n, n));
    for (double& v : n)
        v /= len;
    const std::array<float, 3> gf = Centroid(t);
    const Vec g = {gf[0], gf[1], gf[2]};
    const Vec S = {g[0] - from * n[0], g[1] - from * n[1], g[2] - from * n[2]};
    const Vec D = {-(to - from) * n[0], -(to - from) * n[1], -(to - from) * n[2]};
    double best = -1.0;
    for (int k = 0; k < cloud.GetNumTriangles(); ++k) {
        const CSTLDuplexTriangle* u = cloud.GetTriangle(k);
        const Vec P = Corner(u->pA), Q = Corner(u->pB), R = Corner(u->pC);
        const Vec e1 = Sub(Q, P), e2 = Sub(R, P);
        const Vec h = CrossV(D, e2);
        const double det = DotV(e1, h);
        if (std::fabs(det) < 1e-12)
            continue;
        const Vec s = Sub(S, P);
        const double a = DotV(s, h) / det;
        const Vec q = CrossV(s, e1);
        const double b = DotV(D, q) / det;
        const double s1 = DotV(e2, q) / det;
        if (a < 0.0 || b < 0.0 || a + b > 1.0 || s1 < 0.0 || s1 > 1.0)
            continue;
        if (best < 0.0 || s1 < best)
            best = s1;
    }
    return best < 0.0 ? -1.0 : best * best * (to - from) * (to - from);
}

TEST(CCalcWallThickness, BothComputationsMatchABruteForceRayCastOnOneAndSixteenThreads)
{
    MonitorCapture capture;
    const CObjTriMesh mesh = NestedSpheres();
    std::unique_ptr<CObjTriangCloud> cloud(orvena::test::NewTriangCloudFromMesh(mesh));
    const int n = cloud->GetNumTriangles();
    const float d2 = Diagonal2(*cloud);
    const float L = std::sqrt(d2);

    struct Run {
        std::vector<float> live, older, shortReach;
    };
    auto run = [&](int threads) {
        ThreadOverride override(threads);
        Run r;
        CCalcWallThickness live, older, shortReach;
        EXPECT_EQ(live.Calculate(cloud.get(), 0.0f), 0);
        EXPECT_EQ(older.CalculateByRays(cloud.get(), 100.0f), 0);
        EXPECT_EQ(shortReach.CalculateByRays(cloud.get(), 1.6f * 1.6f), 0);
        r.live = live.GetValues();
        r.older = older.GetValues();
        r.shortReach = shortReach.GetValues();
        EXPECT_EQ(live.GetMinValue(), *std::min_element(r.live.begin(), r.live.end()));
        EXPECT_EQ(live.GetMaxValue(), *std::max_element(r.live.begin(), r.live.end()));
        EXPECT_EQ(older.GetMinValue(), *std::min_element(r.older.begin(), r.older.end()));
        EXPECT_EQ(older.GetMaxValue(), *std::max_element(r.older.begin(), r.older.end()));
        return r;
    };
    const Run one = run(1);
    const Run sixteen = run(16);
    EXPECT_EQ(one.live, sixteen.live);
    EXPECT_EQ(one.older, sixteen.older);
    EXPECT_EQ(one.shortReach, sixteen.shortReach);

    CCalcWallThickness probe;
    probe.CalculateByRays(cloud.get(), 100.0f);
    const double epsilon = probe.GetEpsilon();
    ASSERT_GT(epsilon, 0.0);
    int hits = 0, shortMisses = 0;
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        const double liveHit = BruteForce(*cloud, i, 0.001, L);
        const double liveExpected = liveHit < 0.001 ? L + 1.0 : liveHit;
        EXPECT_NEAR(one.live[i], liveExpected, 1e-3 * std::max(1.0, liveExpected));
        const double olderHit = BruteForce(*cloud, i, 0.01, 10.0);
        const double olderExpected = olderHit < epsilon ? d2 : olderHit;
        EXPECT_NEAR(one.older[i], olderExpected, 1e-3 * std::max(1.0, olderExpected));
        const double shortHit = BruteForce(*cloud, i, 0.01, 1.6);
        const double shortExpected = shortHit < epsilon ? d2 : shortHit;
        EXPECT_NEAR(one.shortReach[i], shortExpected, 1e-3 * std::max(1.0, shortExpected));
        hits += liveHit >= 0.001 ? 1 : 0;
        shortMisses += shortHit < epsilon ? 1 : 0;
    }
    // Every ray meets the other sphere; the short reach misses some walls.
    EXPECT_EQ(hits, n);
    EXPECT_GT(shortMisses, n / 10);
    EXPECT_LT(shortMisses, n);
}

// No triangles, no triangle cloud, Escape: the table of the last computation,
// its minimum and maximum stay; a cancelled loop leaves its table but keeps
// minimum and maximum, and says so.
TEST(CCalcWallThickness, EmptyObjectsAndEscapeKeepTheFormerResult)
{
    MonitorCapture capture;
    std::unique_ptr<CObjTriangCloud> shell(orvena::test::NewThicknessShellCloud(orvena::test::ShellThinWall, 2));
    CCalcWallThickness calc;
    ASSERT_EQ(calc.Calculate(shell.get(), 0.0f), 0);
    const std::vector<float> before = calc.GetValues();
    const float lo = calc.GetMinValue(), hi = calc.GetMaxValue();

    CObjTriangCloud empty(0, true);
    CObjPointCloud points(0, 1);
    points.AddNewPoint(1.0f, 2.0f, 3.0f);
    for (CORVAObject* o :
         {static_cast<CORVAObject*>(&empty), static_cast<CORVAObject*>(&points), static_cast<CORVAObject*>(nullptr)}) {
        EXPECT_EQ(calc.Calculate(o, 0.0f), CCalcWallThickness::Failed);
        EXPECT_EQ(calc.CalculateByRays(o, 100.0f), CCalcWallThickness::Failed);
        EXPECT_EQ(calc.TestGridShooting(dynamic_cast<CObjTriangCloud*>(o), 5.0f), CCalcWallThickness::Failed);
        EXPECT_EQ(calc.GetValues(), before);
        EXPECT_EQ(calc.GetMinValue(), lo);
        EXPECT_EQ(calc.GetMaxValue(), hi);
    }

    // A bigger shell (6144 triangles) so that the loop reports progress often.
    std::unique_ptr<CObjTriangCloud> fine(orvena::test::NewThicknessShellCloud(orvena::test::ShellThickWall, 16));
    for (const int threads : {1, 16}) {
        SCOPED_TRACE(threads);
        MonitorCapture escape;
        escape.services.status.EscapeAtCall(2);
        ThreadOverride override(threads);
        EXPECT_EQ(calc.Calculate(fine.get(), 0.0f), CCalcWallThickness::Cancelled);
        EXPECT_EQ(calc.GetValueCount(), fine->GetNumTriangles());
        EXPECT_EQ(calc.GetMinValue(), lo);
        EXPECT_EQ(calc.GetMaxValue(), hi);
        EXPECT_EQ(escape.services.status.Progress().back(), 0);
        EXPECT_EQ(escape.services.status.WaitCursorDepth(), 0);
        const std::vector<std::string> texts = escape.services.status.Texts(0);
        EXPECT_TRUE(std::find(texts.begin(), texts.end(), "Ready") == texts.end());
    }
}

// The ray test of the diagnostics on the triangle (0,0,0), (1,0,0), (0,1,0)
// with normal +z: crossings behind the start (against d) or within epsilon
// of it count; the written-out cell test agrees.
TEST(CCalcWallThickness, RayHitsTriangleAndTheDirectCellTest)
{
    CSTLDuplexPoint a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    CSTLDuplexTriangle t(&a, &b, &c);
    t.SetNormal(0.0f, 0.0f, 1.0f);
    CSTLDuplexTriangArray cell;
    cell.Add(&t);
    CCalcWallThickness calc;
    calc.SetEpsilon(1e-4f);
    struct Case {
        std::array<float, 3> p, d;
        int result;
        const char* what;
    };
    const Case cases[] = {
        {{0.2f, 0.2f, 1.0f}, {0, 0, 1}, 1, "inside, behind the start"},
        {{0.2f, 0.2f, 1.0f}, {0, 0, 2}, 1, "a longer direction"},
        {{0.2f, 0.2f, -1.0f}, {0, 0, 1}, -1, "ahead of the start"},
        {{0.2f, 0.2f, 0.00005f}, {0, 0, -1}, 1, "ahead within epsilon"},
        {{0.8f, 0.8f, 1.0f}, {0, 0, 1}, -1, "beyond the long edge"},
        {{-0.1f, 0.5f, 1.0f}, {0, 0, 1}, -1, "left of the y axis"},
        {{0.5f, 0.0f, 1.0f}, {0, 0, 1}, 1, "on an edge"},
        {{0.0f, 0.0f, 1.0f}, {0, 0, 1}, 1, "on a corner"},
        {{0.2f, 0.2f, 1.0f}, {1, 0, 0}, -1, "parallel to the plane"},
        {{-0.2f, 0.2f, 1.0f}, {-0.5f, 0, 1}, 1, "slanted"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        float x[3] = {9, 9, 9}, y[3] = {8, 8, 8};
        EXPECT_EQ(calc.RayHitsTriangle(&t, k.p.data(), k.d.data(), x), k.result);
        CSTLDuplexTriangle* direct = CCalcWallThickness::FindHitInCellDirect(cell, nullptr, k.p.data(), k.d.data(),
                                                                             1e-4f, y);
        EXPECT_EQ(calc.FindHitInCell(cell, nullptr, k.p.data(), k.d.data(), x) == &t, k.result == 1);
        EXPECT_EQ(direct == &t, k.result == 1);
        EXPECT_EQ(CCalcWallThickness::FindHitInCellDirect(cell, &t, k.p.data(), k.d.data(), 1e-4f, y), nullptr);
        if (k.result == 1) {
            EXPECT_NEAR(x[2], 0.0f, 1e-6f);
            for (int i = 0; i < 3; ++i)
                EXPECT_FLOAT_EQ(x[i], y[i]);
        }
    }
    const float x[3] = {0.5f, 0.5f, 0.0f}, e[3] = {0.0f, 1.0f, 0.0f}, P[3] = {0, 0, 0}, Q[3] = {0, 1, 0};
    EXPECT_EQ(calc.TestEdgeSide(x, e, P, Q), 1);
    const float outside[3] = {0.5f, 1.5f, 0.0f};
    EXPECT_EQ(calc.TestEdgeSide(outside, e, P, Q), -1);
}

// The diagnostics on the 2 mm shell of 4 x 4 cells a face: the grid's
// statistics and the first ray's walk in the log; -1 for the first triangle
// (in the outer face x = 0, beside the bottom wall, its neighbours too far to
// smooth its normal), 0 for the triangle of the face x = 20 that its ray
// meets within 25 mm, limit + 1 elsewhere; a 5 mm ray meets nothing. The grid
// is gone afterwards.
TEST(CCalcWallThickness, GridShootingLogsTheGridAndMarksTheFirstRaysHit)
{
    const float wall = orvena::test::ShellThickWall;
    std::unique_ptr<CObjTriangCloud> shell(orvena::test::NewThicknessShellCloud(wall, 4));
    const int n = shell->GetNumTriangles();
    ASSERT_EQ(n, 24 * 16);
    {
        MonitorCapture capture;
        CCalcWallThickness calc;
        ASSERT_EQ(calc.TestGridShooting(shell.get(), 25.0f), 0);
        EXPECT_EQ(shell->GetCachedTriangleGrid(), nullptr);
        for (const char* line :
             {"\n*** START GRIDPARAMS ***\n", "Number of empty Boxes: ", "Number of full Boxes: ",
              "Number of Triangles in Object: 384\n", "Number of Triangles in Boxes: ",
              "Max Number of Triangles in one Box: ", "Avg. Number of Triangles in Boxes (all boxes): ",
              "Avg. Number of Triangles in Boxes (just full boxes): ", "*** END GRIDPARAMS ***\n",
              "\n*** TRIANGLE INFORMATION ***\n", "Box 0 contains ", "\n*** START SHOOTING ***\n",
              "384 Beams through 0 grid-boxes, length ", "*** END SHOOTING ***\n", "Build Grid: "})
            EXPECT_TRUE(capture.Contains(line)) << line;
        EXPECT_FALSE(capture.Contains("*** END TRIANGLE INFORMATION ***"));
        const std::vector<float>& v = calc.GetValues();
        ASSERT_EQ(v.size(), static_cast<size_t>(n));
        EXPECT_EQ(v[0], -1.0f);
        const auto zero = std::find(v.begin(), v.end(), 0.0f);
        ASSERT_NE(zero, v.end());
        const CSTLDuplexTriangle* hit = shell->GetTriangle(static_cast<int>(zero - v.begin()));
        for (const CSTLDuplexPoint* p : {hit->pA, hit->pB, hit->pC})
            EXPECT_FLOAT_EQ(p->x, orvena::test::ShellSize[0]);
        EXPECT_EQ(std::count(v.begin(), v.end(), 26.0f), n - 2);
    }
    MonitorCapture capture;
    CCalcWallThickness calc;
    ASSERT_EQ(calc.TestGridShooting(shell.get(), 5.0f), 0);
    EXPECT_TRUE(capture.Contains("*** END TRIANGLE INFORMATION ***\n"));
    EXPECT_EQ(calc.GetValues()[0], -1.0f);
    EXPECT_EQ(std::count(calc.GetValues().begin(), calc.GetValues().end(), 6.0f), n - 1);

    // On the coarse shell the first triangle's nearest centres are those of
    // the cavity face across (normal +x): its smoothed normal turns with
    // them, and its ray leaves the part.
    std::unique_ptr<CObjTriangCloud> coarse(orvena::test::NewThicknessShellCloud(wall));
    CCalcWallThickness smoothed;
    capture.Clear();
    ASSERT_EQ(smoothed.TestGridShooting(coarse.get(), 25.0f), 0);
    EXPECT_GT(smoothed.GetCollected(), 0);
    EXPECT_TRUE(capture.Contains("*** END TRIANGLE INFORMATION ***\n"));
    EXPECT_EQ(std::count(smoothed.GetValues().begin(), smoothed.GetValues().end(), 26.0f), 23);
}

}   // namespace
