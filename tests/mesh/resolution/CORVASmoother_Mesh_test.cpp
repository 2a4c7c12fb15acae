#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "mesh/MeshFuncTestSupport.h"
#include "mesh/SmootherTestSupport.h"
#include "mesh/resolution/CORVASmoother.h"
#include "objects/MeshObjectUtils.h"
#include "support/MeshShapes.h"

namespace {

using orvena::test::Distance;
using orvena::test::MaxMove;
using orvena::test::MeshFrom;
using orvena::test::Positions;
using orvena::test::SameBits;

// A flat 8 × 8 grid whose interior vertices are shifted within the plane, so
// that every smoother has something to move.
CObjTriMesh JitteredFlatGrid()
{
    CObjTriMesh mesh = orvena::test::MakeGrid(8, 8);
    for (int j = 1; j < 8; ++j)
        for (int i = 1; i < 8; ++i) {
            CORVAPt& p = mesh.m_vPoints[j * 9 + i];
            p.x += 0.3f * std::sin(1.7f * static_cast<float>(i * 3 + j));
            p.y += 0.3f * std::cos(2.3f * static_cast<float>(i + 5 * j));
        }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

TEST(CORVASmootherMesh, LaplacianKeepsBorderAndRegularGridInterior)
{
    CObjTriMesh grid = orvena::test::MakeGrid(6, 6);
    CObjTriMesh jittered = JitteredFlatGrid();
    CORVASmoother smoother;
    CObjTriMesh out;
    smoother.SmoothMeshLaplacian(grid, out, 5);
    // A regular grid's interior vertex is the mean of its one-ring.
    EXPECT_LT(MaxMove(grid.m_vPoints, out.m_vPoints), 1e-5f);

    smoother.SmoothMeshLaplacian(jittered, out, 5);
    for (int v = 0; v < jittered.GetNumPoints(); ++v) {
        const int i = v % 9, j = v / 9;
        const bool border = i == 0 || j == 0 || i == 8 || j == 8;
        if (border) {
            EXPECT_EQ(out.m_vPoints[v].x, jittered.m_vPoints[v].x) << v;
            EXPECT_EQ(out.m_vPoints[v].y, jittered.m_vPoints[v].y) << v;
        }
    }
    EXPECT_GT(MaxMove(jittered.m_vPoints, out.m_vPoints), 0.05f);
}

TEST(CORVASmootherMesh, MovableListDecidesWhatMoves)
{
    CObjTriMesh grid = JitteredFlatGrid();
    CORVASmoother smoother;
    CObjTriMesh out;
    // Listed: border vertex 4 (on y = 0). Its one-ring is 3, 13, 5 and 14.
    std::vector<CORVAPt*> list = {&grid.m_vPoints[4]};
    smoother.SmoothMeshLaplacian(grid, out, 1, &list);
    float mean[2] = {0.0f, 0.0f};
    for (int n : {3, 13, 5, 14}) {
        mean[0] += grid.m_vPoints[n].x / 4.0f;
        mean[1] += grid.m_vPoints[n].y / 4.0f;
    }
    EXPECT_NEAR(out.m_vPoints[4].x, mean[0], 1e-5f);
    EXPECT_NEAR(out.m_vPoints[4].y, mean[1], 1e-5f);
    for (int v = 0; v < grid.GetNumPoints(); ++v) {
        if (v != 4) {
            EXPECT_EQ(Distance(out.m_vPoints[v], grid.m_vPoints[v]), 0.0f) << v;
        }
    }

    // An empty list moves nothing, and the output is still finished.
    std::vector<CORVAPt*> none;
    grid.ComputeAverageEdgeLength();
    smoother.SmoothMeshLaplacian(grid, out, 3, &none);
    EXPECT_TRUE(SameBits(Positions(grid), Positions(out)));
    EXPECT_EQ(out.m_fAverageEdgeLength, -1.0f);
    // Pointers that are no records of the input are ignored.
    CORVAPt stranger;
    std::vector<CORVAPt*> foreign = {&stranger, nullptr};
    smoother.SmoothMeshLaplacian(grid, out, 3, &foreign);
    EXPECT_TRUE(SameBits(Positions(grid), Positions(out)));
}

// A list naming exactly the vertices the unlisted rule frees (all but the
// border, in any order) moves them to the same bits: the listed passes visit
// only those vertices, yet read the others and this pass's lower corners as
// the pass over every vertex does.
TEST(CORVASmootherMesh, OnSurfaceListOfTheFreeVerticesMatchesTheBorderRule)
{
    struct Case {
        const char* name;
        CObjTriMesh mesh;
        std::vector<int> border;
    };
    std::vector<Case> cases;
    cases.push_back({"flat grid", JitteredFlatGrid(), {}});
    for (int v = 0; v < 81; ++v)
        if (v % 9 == 0 || v / 9 == 0 || v % 9 == 8 || v / 9 == 8)
            cases.back().border.push_back(v);
    cases.push_back({"closed sphere", orvena::test::MakeNoisySphere(10, 14, 5.0f, 0.3f), {}});
    for (Case& c : cases) {
        std::vector<CORVAPt*> list;
        const int n = c.mesh.GetNumPoints();
        // Backwards, and every vertex twice: neither order nor repeats count.
        for (int v = n - 1; v >= 0; --v)
            if (std::find(c.border.begin(), c.border.end(), v) == c.border.end())
                list.insert(list.end(), 2, &c.mesh.m_vPoints[static_cast<size_t>(v)]);
        CORVASmoother smoother;
        CObjTriMesh listed, unlisted;
        smoother.SmoothMeshOnSurface(c.mesh, listed, 4, &list);
        smoother.SmoothMeshOnSurface(c.mesh, unlisted, 4);
        EXPECT_TRUE(SameBits(Positions(listed), Positions(unlisted))) << c.name;
        EXPECT_GT(MaxMove(c.mesh.m_vPoints, listed.m_vPoints), 0.01f) << c.name;
    }
}

TEST(CORVASmootherMesh, NoPassesStillFinishesTheOutput)
{
    using Run = std::function<void(CORVASmoother&, CObjTriMesh&, CObjTriMesh&, int)>;
    const std::vector<std::pair<std::string, Run>> runs = {
        {"Laplacian", [](CORVASmoother& s, CObjTriMesh& i, CObjTriMesh& o, int n) { s.SmoothMeshLaplacian(i, o, n); }},
        {"OnSurface", [](CORVASmoother& s, CObjTriMesh& i, CObjTriMesh& o, int n) { s.SmoothMeshOnSurface(i, o, n); }},
    };
    for (const auto& [name, run] : runs)
        for (int passes : {0, -3}) {
            CObjTriMesh mesh = orvena::test::MakeNoisySphere(8, 12, 5.0f, 0.2f);
            mesh.ComputeAverageEdgeLength();
            mesh.ComputeMinEdgeLength();
            const std::vector<float> before = Positions(mesh);
            for (CORVAPt& p : mesh.m_vPoints)
                p.nx = p.ny = p.nz = 0.0f;
            CORVASmoother smoother;
            CObjTriMesh out;
            run(smoother, mesh, out, passes);
            EXPECT_TRUE(SameBits(before, Positions(out))) << name;
            EXPECT_EQ(out.m_fAverageEdgeLength, -1.0f) << name;
            EXPECT_EQ(out.m_fMinEdgeLength, -1.0f) << name;
            EXPECT_NEAR(std::hypot(out.m_vPoints[3].nx, out.m_vPoints[3].ny, out.m_vPoints[3].nz), 1.0f, 1e-5f) << name;
        }
}

TEST(CORVASmootherMesh, OnSurfaceKeepsTheShape)
{
    // On a sphere the vertices slide along its triangles: they stay near the
    // surface, unlike plain umbrella smoothing, which shrinks it.
    CObjTriMesh sphere = orvena::test::MakeNoisySphere(12, 16, 10.0f, 0.3f);
    CORVASmoother smoother;
    CObjTriMesh onSurface, laplace;
    smoother.SmoothMeshOnSurface(sphere, onSurface, 5);
    smoother.SmoothMeshLaplacian(sphere, laplace, 5);
    auto meanRadius = [](const CObjTriMesh& m) {
        double s = 0.0;
        for (const CORVAPt& p : m.m_vPoints)
            s += std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        return s / m.GetNumPoints();
    };
    EXPECT_GT(meanRadius(onSurface), 9.5);
    EXPECT_LT(meanRadius(laplace), meanRadius(onSurface));
    EXPECT_TRUE(orvena::test::CheckMesh(onSurface).closed);
}

// HC smoothing with a pass limit of 0 makes exactly one pass; with alpha 0 a
// pass depends only on the positions, so n one-pass runs chain to n passes.
CObjTriMesh ChainedHCPasses(const CObjTriMesh& mesh, int passes)
{
    CObjTriMesh m = mesh;
    CORVASmoother smoother;
    for (int i = 0; i < passes; ++i)
        smoother.SmoothMeshHC(m, m, 0);
    return m;
}

TEST(CORVASmootherMesh, HCPassLimitAndStop)
{
    const CObjTriMesh noisy = orvena::test::MakeNoisySphere(10, 14, 10.0f, 1.5f);
    CORVASmoother smoother;
    struct Case {
        int limit;
        int passes;
    };
    // Strong noise: the first passes move far more than 0.001 × the edge length.
    for (const Case& c : {Case{0, 1}, Case{1, 2}, Case{3, 4}}) {
        CObjTriMesh in = noisy, out;
        smoother.SmoothMeshHC(in, out, c.limit);
        EXPECT_TRUE(SameBits(Positions(out), Positions(ChainedHCPasses(noisy, c.passes)))) << c.limit;
        EXPECT_FALSE(SameBits(Positions(out), Positions(ChainedHCPasses(noisy, c.passes + 1)))) << c.limit;
    }

    // The stop: count by hand the passes until the mean displacement is at
    // most 0.001 × the input's average edge length; a high limit stops there.
    // A bumpy open grid settles within a few hundred passes.
    CObjTriMesh grid = orvena::test::MakeGrid(30, 30);
    orvena::test::AddNormalNoise(grid, 0.3f, 3u);
    CObjTriMesh in = grid;
    in.ComputeAverageEdgeLength();
    const double threshold = 0.001 * in.m_fAverageEdgeLength;
    CObjTriMesh m = grid;
    int passes = 0;
    for (;;) {
        CObjTriMesh next = ChainedHCPasses(m, 1);
        double sum = 0.0;
        for (int v = 0; v < m.GetNumPoints(); ++v)
            sum += Distance(m.m_vPoints[v], next.m_vPoints[v]);
        m = next;
        ++passes;
        if (sum / m.GetNumPoints() <= threshold || passes > 2000)
            break;
    }
    ASSERT_LT(passes, 2000);
    ASSERT_GT(passes, 2);
    CObjTriMesh out;
    smoother.SmoothMeshHC(in, out, 1000);
    EXPECT_LT(MaxMove(out.m_vPoints, m.m_vPoints), 1e-4f) << passes;
    EXPECT_GT(MaxMove(out.m_vPoints, ChainedHCPasses(grid, passes - 1).m_vPoints), 0.0f);
}

TEST(CORVASmootherMesh, HCIsolatedVertexStaysAndTagsHoldIndices)
{
    CObjTriMesh mesh = orvena::test::MakeNoisySphere(6, 8, 3.0f, 0.2f);
    CORVAPt lonely;
    lonely.x = 7.0f;
    lonely.y = -2.0f;
    lonely.z = 4.0f;
    lonely.tag = 99;
    mesh.m_vPoints.push_back(lonely);
    CORVASmoother smoother;
    CObjTriMesh out;
    smoother.SmoothMeshHC(mesh, out, 5);
    const CORVAPt& p = out.m_vPoints.back();
    EXPECT_EQ(p.x, 7.0f);
    EXPECT_EQ(p.y, -2.0f);
    EXPECT_EQ(p.z, 4.0f);
    for (int v = 0; v < out.GetNumPoints(); ++v) {
        EXPECT_EQ(out.m_vPoints[v].tag, v);
        EXPECT_TRUE(std::isfinite(out.m_vPoints[v].x));
    }
}

TEST(CORVASmootherMesh, NormalSmoothing)
{
    // All normals alike: unchanged.
    CObjTriMesh grid = orvena::test::MakeGrid(4, 4);
    CORVASmoother smoother;
    CObjTriMesh out;
    smoother.SmoothMeshNormals(grid, out, 1);
    EXPECT_LT(MaxMove(grid.m_vPoints, out.m_vPoints), 1e-7f);
    for (const CORVAPt& p : out.m_vPoints)
        EXPECT_NEAR(p.nz, 1.0f, 1e-6f);

    // Vertex 0 of one triangle: its two neighbours' normals cancel.
    CObjTriMesh tri = MeshFrom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {3, 3, 3}}, {{0, 1, 2}});
    tri.m_vPoints[1].nz = 1.0f;
    tri.m_vPoints[2].nz = -1.0f;
    tri.m_vPoints[3].nx = 1.0f;   // no neighbours: keeps its normal
    tri.m_vPoints[3].ny = tri.m_vPoints[3].nz = 0.0f;
    smoother.SmoothMeshNormals(tri, out, 1);
    EXPECT_EQ(out.m_vPoints[0].nx, 0.0f);
    EXPECT_EQ(out.m_vPoints[0].ny, 0.0f);
    EXPECT_EQ(out.m_vPoints[0].nz, 0.0f);
    EXPECT_EQ(out.m_vPoints[3].nx, 1.0f);
    // Positions and face normals stay as copied.
    EXPECT_TRUE(SameBits(Positions(tri), Positions(out)));
}

// The parallel passes give the same bits on 1 and 8 threads.
TEST(CORVASmootherMesh, SameResultOnOneAndEightThreads)
{
    const CObjTriMesh noisy = orvena::test::MakeNoisySphere(60, 80, 10.0f, 0.3f);
    ASSERT_GT(noisy.GetNumPoints(), 4000);
    using Run = std::function<void(CObjTriMesh&, CObjTriMesh&)>;
    const std::vector<std::pair<std::string, Run>> runs = {
        {"Laplacian", [](CObjTriMesh& i, CObjTriMesh& o) { CORVASmoother().SmoothMeshLaplacian(i, o, 4); }},
        {"HC", [](CObjTriMesh& i, CObjTriMesh& o) { CORVASmoother().SmoothMeshHC(i, o, 4); }},
        {"Normals", [](CObjTriMesh& i, CObjTriMesh& o) { CORVASmoother().SmoothMeshNormals(i, o, 4); }},
        {"General", [](CObjTriMesh& i,
                       CObjTriMesh& o) { CORVASmoother().SmoothMeshGeneral(i, o, 5.0f, 20, 0.5f, -1, 1, 1, 0, 1, 0); }},
        {"General median",
         [](CObjTriMesh& i, CObjTriMesh& o) {
             CORVASmoother().SmoothMeshGeneral(i, o, 1.0f, 3, -1, 0.5f, 0, 0, 1, 0, 0);
         }},
        {"VerticesParallel",
         [](CObjTriMesh& i, CObjTriMesh& o) {
             o = i;
             std::vector<int32_t> list;
             for (int v = 0; v < o.GetNumPoints(); v += 2)
                 list.push_back(v);
             CORVASmoother().SmoothVerticesParallel(o, list, 5, 0.7f);
         }},
    };
    for (const auto& [name, run] : runs) {
        std::vector<float> results[2];
        std::vector<float> normals[2];
        const int threads[2] = {1, 8};
        for (int k = 0; k < 2; ++k) {
            orvena::objects::SetMeshLoopThreadOverride(threads[k]);
            CObjTriMesh in = noisy, out;
            run(in, out);
            results[k] = Positions(out);
            normals[k] = orvena::test::Normals(out.m_vPoints);
        }
        orvena::objects::SetMeshLoopThreadOverride(0);
        EXPECT_TRUE(SameBits(results[0], results[1])) << name;
        EXPECT_TRUE(SameBits(normals[0], normals[1])) << name;
        EXPECT_FALSE(SameBits(results[0], Positions(noisy)) &&
                     SameBits(normals[0], orvena::test::Normals(noisy.m_vPoints)))
            << name;
    }
}

}   // namespace
