#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/CMathFloatSpMatrix.h"
#include "core/CMathFloatVector.h"
#include "mesh/SmootherTestSupport.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/resolution/SmootherSupport.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/MeshObjectUtils.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"

namespace {

using orvena::test::Distance;
using orvena::test::LogCapture;
using orvena::test::Positions;
using orvena::test::SameBits;

// Umbrella operator U(v) = mean of the one-ring - v.
void Umbrella(CObjTriMesh& mesh, const std::vector<double>& pos, int v, double* out)
{
    std::vector<CORVAPt*> ring;
    mesh.GetMeshEdges()->GetNeighbourVertices(v, ring);
    for (int c = 0; c < 3; ++c) {
        double s = 0.0;
        for (CORVAPt* q : ring)
            s += pos[3 * (q - mesh.m_vPoints.data()) + c];
        out[c] = s / static_cast<double>(ring.size()) - pos[3 * v + c];
    }
}

// |U(U(v))| of the listed vertices: the faired position makes it zero.
double MaxBiLaplacian(CObjTriMesh& mesh, const std::vector<int32_t>& list)
{
    mesh.EnsureMeshEdges();
    std::vector<double> pos;
    for (const CORVAPt& p : mesh.m_vPoints)
        pos.insert(pos.end(), {p.x, p.y, p.z});
    std::vector<double> u(pos.size());
    for (int v = 0; v < mesh.GetNumPoints(); ++v)
        Umbrella(mesh, pos, v, &u[3 * v]);
    double worst = 0.0;
    for (int v : list) {
        double uu[3];
        Umbrella(mesh, u, v, uu);
        worst = std::max(worst, std::sqrt(uu[0] * uu[0] + uu[1] * uu[1] + uu[2] * uu[2]));
    }
    return worst;
}

// A bumped sphere and a patch of listed vertices around its north pole.
CObjTriMesh BumpedSphere(std::vector<int32_t>& patch)
{
    CObjTriMesh mesh = orvena::test::MakeNoisySphere(16, 24, 10.0f, 0.8f);
    patch.clear();
    for (int v = 0; v < mesh.GetNumPoints(); ++v)
        if (mesh.m_vPoints[v].z > 6.0f)
            patch.push_back(v);
    return mesh;
}

TEST(CORVASmootherFairing, FairedPatchSolvesTheBiLaplacian)
{
    std::vector<int32_t> patch;
    CObjTriMesh mesh = BumpedSphere(patch);
    ASSERT_GT(patch.size(), 20u);
    const double before = MaxBiLaplacian(mesh, patch);
    const std::vector<CORVAPt> original = mesh.m_vPoints;
    CORVASmoother smoother;
    EXPECT_EQ(smoother.FairVertices(mesh, patch, 1.0f), 0);
    EXPECT_LT(MaxBiLaplacian(mesh, patch), 1e-3 * before);
    // Unlisted vertices stay; listed normals are recomputed (unit).
    std::vector<bool> listed(mesh.m_vPoints.size());
    for (int v : patch)
        listed[v] = true;
    for (int v = 0; v < mesh.GetNumPoints(); ++v) {
        if (!listed[v]) {
            EXPECT_EQ(Distance(mesh.m_vPoints[v], original[v]), 0.0f);
        }
    }
    for (int v : patch)
        EXPECT_NEAR(std::hypot(mesh.m_vPoints[v].nx, mesh.m_vPoints[v].ny, mesh.m_vPoints[v].nz), 1.0f, 1e-5f);
}

// The fairing system assembled row by row into the map matrix and solved
// with the solver's own ordering: the straightforward form of FairVertices,
// positions of the listed vertices (each once) in listing order.
std::vector<float> FairedByMapMatrix(CObjTriMesh mesh, const std::vector<int32_t>& patch)
{
    mesh.EnsureMeshEdges();
    const CORVAMeshEdges& edges = *mesh.GetMeshEdges();
    std::vector<int> index(mesh.m_vPoints.size(), -1);
    std::vector<int32_t> unknowns;
    for (int32_t v : patch)
        if (index[v] < 0) {
            index[v] = static_cast<int>(unknowns.size());
            unknowns.push_back(v);
        }
    const int m = static_cast<int>(unknowns.size());
    float centre[3];
    mesh.GetCenter(centre);
    CMathFloatSpMatrix A(m);
    CMathFloatVector b(3 * m), x(3 * m);
    const auto& pts = mesh.m_vPoints;
    auto fixed = [&](int k, int32_t q, float w) {
        b.data[k] -= (pts[q].x - centre[0]) * w;
        b.data[m + k] -= (pts[q].y - centre[1]) * w;
        b.data[2 * m + k] -= (pts[q].z - centre[2]) * w;
    };
    for (int k = 0; k < m; ++k) {
        std::vector<int32_t> ring;
        const int d = orvena::mesh::smoothing::AppendOneRing(edges, unknowns[k], ring);
        A.rows[k][k] += static_cast<float>(d);
        for (int32_t n : ring)
            index[n] >= 0 ? void(A.rows[k][index[n]] += -2.0f) : fixed(k, n, -2.0f);
        for (int32_t n : ring) {
            std::vector<int32_t> ring2;
            const float w = 1.0f / static_cast<float>(orvena::mesh::smoothing::AppendOneRing(edges, n, ring2));
            for (int32_t q : ring2)
                index[q] >= 0 ? void(A.rows[k][index[q]] += w) : fixed(k, q, w);
        }
    }
    EXPECT_EQ(x.SolveSparseColumns(&A, &b, m, 3, true), 0);
    std::vector<float> out;
    for (int k = 0; k < m; ++k)
        out.insert(out.end(), {centre[0] + x.data[k], centre[1] + x.data[m + k], centre[2] + x.data[2 * m + k]});
    return out;
}

TEST(CORVASmootherFairing, MatchesTheMapMatrixSolve)
{
    // Small patches (ordered as one part) and large ones (dissected, the
    // three sides solved side by side), one vertex listed twice.
    for (int rings : {16, 90}) {
        CObjTriMesh mesh = orvena::test::MakeNoisySphere(rings, rings + 8, 10.0f, 0.8f);
        mesh.EnsureMeshEdges();
        std::vector<int32_t> patch;
        for (int v = 0; v < mesh.GetNumPoints(); ++v)
            if (mesh.m_vPoints[v].z > (rings == 16 ? 6.0f : -2.0f))
                patch.push_back(v);
        patch.push_back(patch.front());
        const std::vector<float> expected = FairedByMapMatrix(mesh, patch);
        ASSERT_EQ(expected.size(), 3 * (patch.size() - 1));
        EXPECT_EQ(CORVASmoother().FairVertices(mesh, patch, 1.0f), 0);
        double worst = 0.0;
        for (size_t k = 0; k + 1 < patch.size(); ++k) {
            const CORVAPt& p = mesh.m_vPoints[patch[k]];
            worst =
                std::max({worst, std::fabs(double(p.x) - expected[3 * k]), std::fabs(double(p.y) - expected[3 * k + 1]),
                          std::fabs(double(p.z) - expected[3 * k + 2])});
        }
        // A few units in the last place of coordinates near 10.
        EXPECT_LT(worst, 1e-5) << rings << " rings, " << patch.size() - 1 << " unknowns";
    }
}

TEST(CORVASmootherFairing, SameBitsForAnyThreadCount)
{
    // A patch of a few thousand unknowns, assembled in blocks of rows: one
    // thread, and three (blocks of unequal length).
    CObjTriMesh mesh = orvena::test::MakeNoisySphere(60, 68, 10.0f, 0.8f);
    mesh.EnsureMeshEdges();
    std::vector<int32_t> patch;
    for (int v = 0; v < mesh.GetNumPoints(); ++v)
        if (mesh.m_vPoints[v].z > 0.0f)
            patch.push_back(v);
    ASSERT_GT(patch.size(), 1000u);
    std::vector<std::vector<float>> results;
    for (int threads : {1, 3}) {
        CObjTriMesh copy = mesh;
        copy.EnsureMeshEdges();
        orvena::objects::SetMeshLoopThreadOverride(threads);
        EXPECT_EQ(CORVASmoother().FairVertices(copy, patch, 1.0f), 0);
        orvena::objects::SetMeshLoopThreadOverride(0);
        results.push_back(Positions(copy));
    }
    EXPECT_TRUE(SameBits(results[0], results[1]));
    EXPECT_FALSE(SameBits(results[0], Positions(mesh)));
}

TEST(CORVASmootherFairing, FactorBlendsTowardsTheSolution)
{
    std::vector<int32_t> patch;
    CObjTriMesh faired = BumpedSphere(patch);
    CORVASmoother().FairVertices(faired, patch, 1.0f);
    for (float factor : {0.0f, 0.25f, 1.0f}) {
        CObjTriMesh mesh = BumpedSphere(patch);
        const std::vector<CORVAPt> original = mesh.m_vPoints;
        CORVASmoother().FairVertices(mesh, patch, factor);
        for (int v : patch) {
            const CORVAPt& p = mesh.m_vPoints[v];
            const CORVAPt& o = original[v];
            const CORVAPt& f = faired.m_vPoints[v];
            EXPECT_NEAR(p.x, o.x + factor * (f.x - o.x), 1e-4f) << factor;
            EXPECT_NEAR(p.z, o.z + factor * (f.z - o.z), 1e-4f) << factor;
        }
    }
}

TEST(CORVASmootherFairing, EdgeCases)
{
    // A raised vertex in a flat grid is faired back into the plane.
    CObjTriMesh spike = orvena::test::MakeSpikeGrid(10, 3.0f);
    const int centre = 5 * 11 + 5;
    CORVASmoother smoother;
    smoother.FairVertices(spike, {centre}, 1.0f);
    EXPECT_NEAR(spike.m_vPoints[centre].z, 0.0f, 1e-5f);

    // An empty list moves nothing.
    CObjTriMesh mesh = orvena::test::MakeNoisySphere(8, 10, 5.0f, 0.3f);
    const std::vector<float> before = Positions(mesh);
    smoother.FairVertices(mesh, {}, 1.0f);
    smoother.SmoothVerticesParallel(mesh, {}, 5, 1.0f);
    EXPECT_TRUE(SameBits(before, Positions(mesh)));

    // A vertex listed twice counts once; a listed vertex of no triangle and
    // indices outside the mesh are held fixed.
    std::vector<int32_t> patch;
    CObjTriMesh once = BumpedSphere(patch);
    CObjTriMesh twice = once;
    CORVAPt lonely;
    lonely.x = 50.0f;
    twice.m_vPoints.push_back(lonely);
    std::vector<int32_t> doubled = patch;
    doubled.insert(doubled.end(), patch.begin(), patch.begin() + 5);
    doubled.push_back(twice.GetNumPoints() - 1);
    doubled.push_back(-3);
    doubled.push_back(1 << 30);
    CORVASmoother().FairVertices(once, patch, 1.0f);
    CORVASmoother().FairVertices(twice, doubled, 1.0f);
    for (size_t v = 0; v < once.m_vPoints.size(); ++v)
        EXPECT_NEAR(Distance(once.m_vPoints[v], twice.m_vPoints[v]), 0.0f, 1e-4f);
    EXPECT_EQ(twice.m_vPoints.back().x, 50.0f);
}

TEST(CORVASmootherFairing, FailedSolveLeavesTheMeshAndLogs)
{
    // A fixed neighbour that is not a number makes the solution not finite.
    LogCapture log;
    CObjTriMesh spike = orvena::test::MakeSpikeGrid(6, 2.0f);
    spike.m_vPoints[0].x = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> before = Positions(spike);
    CORVASmoother smoother;
    smoother.m_pMonitor = log.Monitor();
    EXPECT_EQ(smoother.FairVertices(spike, {1, 7, 8}, 1.0f), 0);
    EXPECT_TRUE(log.Contains("Pardiso aborted!\n"));
    EXPECT_TRUE(SameBits(before, Positions(spike)));

    // Every vertex of a closed mesh listed: nothing holds the patch, the
    // system is singular.
    log.Clear();
    CObjTriMesh sphere = orvena::test::MakeNoisySphere(6, 8, 4.0f, 0.3f);
    const std::vector<float> sphereBefore = Positions(sphere);
    std::vector<int32_t> all;
    for (int v = 0; v < sphere.GetNumPoints(); ++v)
        all.push_back(v);
    EXPECT_EQ(smoother.FairVertices(sphere, all, 1.0f), 0);
    EXPECT_TRUE(log.Contains("Pardiso aborted!\n"));
    EXPECT_TRUE(SameBits(sphereBefore, Positions(sphere)));
}

TEST(CORVASmootherFairing, ThreeRightSidesMatchTheInterleavedSystem)
{
    // The interleaved 3m system of the fairing solved as one, against the
    // m system with three right sides.
    const int m = 4;
    CMathFloatSpMatrix small(m), big(3 * m);
    CMathFloatVector bSmall(3 * m), bBig(3 * m), xSmall(3 * m), xBig(3 * m);
    for (int i = 0; i < m; ++i) {
        small.rows[i][i] = 2.5f;
        if (i + 1 < m)
            small.rows[i][i + 1] = -0.5f;
        if (i > 0)
            small.rows[i][i - 1] = -0.75f;
        for (int c = 0; c < 3; ++c) {
            bSmall.data[c * m + i] = static_cast<float>(i + 1) * static_cast<float>(c + 2);
            bBig.data[3 * i + c] = bSmall.data[c * m + i];
        }
    }
    for (int i = 0; i < m; ++i)
        for (const auto& [j, v] : small.rows[i])
            for (int c = 0; c < 3; ++c)
                big.rows[3 * i + c][3 * j + c] = v;
    ASSERT_EQ(xSmall.SolveSparseColumns(&small, &bSmall, m, 3, true), 0);
    ASSERT_EQ(xBig.SolveSparse(&big, &bBig, true), 0);
    for (int i = 0; i < m; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(xSmall.data[c * m + i], xBig.data[3 * i + c], 1e-6f);
    // Too short a right side fails and leaves the solution alone.
    CMathFloatVector shortB(m), keep(3 * m);
    keep.data[0] = 7.0f;
    EXPECT_EQ(keep.SolveSparseColumns(&small, &shortB, m, 3, true), -1);
    EXPECT_EQ(keep.data[0], 7.0f);
}

TEST(CORVASmootherFairing, ParallelSmoothingOfListedVertices)
{
    CObjTriMesh mesh = orvena::test::MakeSpikeGrid(10, 3.0f);
    const int centre = 5 * 11 + 5;
    const std::vector<CORVAPt> original = mesh.m_vPoints;
    CORVASmoother smoother;
    // No iterations: nothing moves.
    EXPECT_EQ(smoother.SmoothVerticesParallel(mesh, {centre}, 0, 1.0f), 0);
    EXPECT_EQ(mesh.m_vPoints[centre].z, 3.0f);
    // One umbrella step of the spike alone: the mean of its flat ring; half way with 0.5.
    EXPECT_EQ(smoother.SmoothVerticesParallel(mesh, {centre}, 1, 0.5f), 0);
    EXPECT_FLOAT_EQ(mesh.m_vPoints[centre].z, 1.5f);
    EXPECT_FLOAT_EQ(mesh.m_vPoints[centre].x, original[centre].x);
    // Jacobi: two listed neighbours read each other's previous positions.
    CObjTriMesh two = orvena::test::MakeSpikeGrid(10, 3.0f);
    two.m_vPoints[centre + 1].z = 3.0f;
    smoother.SmoothVerticesParallel(two, {centre, centre + 1}, 1, 1.0f);
    EXPECT_FLOAT_EQ(two.m_vPoints[centre].z, 3.0f / 6.0f);
    EXPECT_FLOAT_EQ(two.m_vPoints[centre + 1].z, 3.0f / 6.0f);
}

}   // namespace
