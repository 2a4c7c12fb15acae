#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "mesh/SmootherTestSupport.h"
#include "mesh/resolution/CORVASmoother.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/MeshObjectUtils.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"

namespace {

using orvena::test::LogCapture;
using orvena::test::Normals;
using orvena::test::Positions;
using orvena::test::SameBits;

class ThreadOverride {
public:
    explicit ThreadOverride(int threads) { orvena::objects::SetMeshLoopThreadOverride(threads); }
    ~ThreadOverride() { orvena::objects::SetMeshLoopThreadOverride(0); }
    ThreadOverride(const ThreadOverride&) = delete;
    ThreadOverride& operator=(const ThreadOverride&) = delete;
};

// Vertices on a border edge.
std::vector<bool> BorderVertices(CObjTriMesh& mesh)
{
    mesh.EnsureMeshEdges();
    std::vector<bool> border(mesh.m_vPoints.size(), false);
    for (int t = 0; t < mesh.GetNumTriangles(); ++t)
        for (int k = 0; k < 3; ++k)
            if (mesh.GetMeshEdges()->GetNeighbourIndex(t, k) < 0) {
                border[mesh.m_vTriangles[t].Corner(k)] = true;
                border[mesh.m_vTriangles[t].Corner((k + 1) % 3)] = true;
            }
    return border;
}

// Distance from p to triangle (a, b, c) in double precision, by the
// projection onto the plane when it falls inside, else the nearest edge.
double PointSegment(const double* p, const double* a, const double* b)
{
    double ab[3], ap[3];
    for (int k = 0; k < 3; ++k) {
        ab[k] = b[k] - a[k];
        ap[k] = p[k] - a[k];
    }
    const double len2 = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
    double t = len2 > 0.0 ? (ap[0] * ab[0] + ap[1] * ab[1] + ap[2] * ab[2]) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    double d2 = 0.0;
    for (int k = 0; k < 3; ++k)
        d2 += (ap[k] - t * ab[k]) * (ap[k] - t * ab[k]);
    return std::sqrt(d2);
}

double PointTriangle(const double* p, const double* a, const double* b, const double* c)
{
    double u[3], v[3], w[3], n[3];
    for (int k = 0; k < 3; ++k) {
        u[k] = b[k] - a[k];
        v[k] = c[k] - a[k];
        w[k] = p[k] - a[k];
    }
    n[0] = u[1] * v[2] - u[2] * v[1];
    n[1] = u[2] * v[0] - u[0] * v[2];
    n[2] = u[0] * v[1] - u[1] * v[0];
    const double nn = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
    if (nn > 0.0) {
        const double d = (w[0] * n[0] + w[1] * n[1] + w[2] * n[2]) / nn;
        double f[3];
        for (int k = 0; k < 3; ++k)
            f[k] = p[k] - d * n[k];
        // Barycentric test of the foot.
        const auto side = [&](const double* x, const double* y) {
            const double e[3] = {y[0] - x[0], y[1] - x[1], y[2] - x[2]};
            const double g[3] = {f[0] - x[0], f[1] - x[1], f[2] - x[2]};
            const double cr[3] = {e[1] * g[2] - e[2] * g[1], e[2] * g[0] - e[0] * g[2], e[0] * g[1] - e[1] * g[0]};
            return cr[0] * n[0] + cr[1] * n[1] + cr[2] * n[2];
        };
        if (side(a, b) >= 0.0 && side(b, c) >= 0.0 && side(c, a) >= 0.0)
            return std::fabs(d) * std::sqrt(nn);
    }
    return std::min({PointSegment(p, a, b), PointSegment(p, b, c), PointSegment(p, c, a)});
}

// Largest amount by which a vertex of `result` lies farther than `limit`
// from the triangles of `input` around the same vertex.
double WorstLimitExcess(CObjTriMesh& input, const CObjTriMesh& result, double limit)
{
    input.EnsureMeshEdges();
    const CORVAMeshEdges* edges = input.GetMeshEdges();
    double worst = -1.0;
    const auto at = [&](int v, double* out) {
        out[0] = input.m_vPoints[v].x;
        out[1] = input.m_vPoints[v].y;
        out[2] = input.m_vPoints[v].z;
    };
    for (int v = 0; v < result.GetNumPoints(); ++v) {
        const double p[3] = {result.m_vPoints[v].x, result.m_vPoints[v].y, result.m_vPoints[v].z};
        double best = 1e30;
        for (int32_t k = edges->m_vVertexOffsets[v]; k < edges->m_vVertexOffsets[v + 1]; ++k) {
            const CORVAMeshTri* t = edges->m_vVertexTriangles[k];
            double a[3], b[3], c[3];
            at(t->i0, a);
            at(t->i1, b);
            at(t->i2, c);
            best = std::min(best, PointTriangle(p, a, b, c));
        }
        worst = std::max(worst, best - limit);
    }
    return worst;
}

// The progress bar set to a value no run reports, so that the first value of
// the next run reaches the status; returns the number of calls so far.
int FreshProgress(LogCapture& log)
{
    CORVAApp::GetCurrent()->SetProgress(-7);
    return log.services.status.ProgressCalls();
}

void ExpectUnitNormals(const CObjTriMesh& mesh)
{
    for (const CORVAPt& p : mesh.m_vPoints)
        ASSERT_NEAR(p.nx * p.nx + p.ny * p.ny + p.nz * p.nz, 1.0f, 1e-4f);
}

// ---- SmoothMeshHCLimited -----------------------------------------------------------------

// One iteration checked against the formulas in double precision: the
// midpoint between p and the neighbour mean q, or the back-corrected step
// q - (0.5 b + 0.5 mean of the neighbours' b) where border vertices (which
// do not move) count with b = 0. The rim of the dome stays put.
TEST(CORVASmootherLimited, OneIterationFollowsTheStepFormulas)
{
    CObjTriMesh dome = orvena::test::MakeHemisphere(12, 24, 10.0f);
    orvena::test::AddNormalNoise(dome, 0.4f);
    const std::vector<bool> border = BorderVertices(dome);
    const int n = dome.GetNumPoints();
    std::vector<std::vector<CORVAPt*>> rings(n);
    for (int v = 0; v < n; ++v)
        dome.GetMeshEdges()->GetNeighbourVertices(v, rings[v]);
    std::vector<double> q(3 * n, 0.0), b(3 * n, 0.0);
    for (int v = 0; v < n; ++v) {
        if (border[v] || rings[v].empty())
            continue;
        for (const CORVAPt* r : rings[v]) {
            q[3 * v] += r->x / static_cast<double>(rings[v].size());
            q[3 * v + 1] += r->y / static_cast<double>(rings[v].size());
            q[3 * v + 2] += r->z / static_cast<double>(rings[v].size());
        }
        b[3 * v] = q[3 * v] - dome.m_vPoints[v].x;
        b[3 * v + 1] = q[3 * v + 1] - dome.m_vPoints[v].y;
        b[3 * v + 2] = q[3 * v + 2] - dome.m_vPoints[v].z;
    }
    for (int back : {0, 1}) {
        SCOPED_TRACE("back-correction " + std::to_string(back));
        CObjTriMesh in = dome, out;
        ASSERT_EQ(CORVASmoother().SmoothMeshHCLimited(in, out, 1, -1.0f, back), 0);
        EXPECT_TRUE(orvena::test::CheckMesh(out).oriented);
        ExpectUnitNormals(out);
        int moved = 0;
        for (int v = 0; v < n; ++v) {
            const CORVAPt& o = out.m_vPoints[v];
            const CORVAPt& p = dome.m_vPoints[v];
            if (border[v]) {
                EXPECT_TRUE(o.x == p.x && o.y == p.y && o.z == p.z) << "rim vertex " << v;
                continue;
            }
            double expect[3];
            for (int c = 0; c < 3; ++c) {
                if (back) {
                    double sb = 0.0;
                    for (const CORVAPt* r : rings[v])
                        sb += b[3 * (r - dome.m_vPoints.data()) + c];
                    expect[c] = q[3 * v + c] - (0.5 * b[3 * v + c] + 0.5 * sb / static_cast<double>(rings[v].size()));
                } else {
                    expect[c] = q[3 * v + c] - 0.5 * b[3 * v + c];
                }
            }
            EXPECT_NEAR(o.x, expect[0], 2e-5) << v;
            EXPECT_NEAR(o.y, expect[1], 2e-5) << v;
            EXPECT_NEAR(o.z, expect[2], 2e-5) << v;
            moved += orvena::test::Distance(o, p) > 1e-4f;
            EXPECT_EQ(o.tag, v);
        }
        EXPECT_GT(moved, n / 2);
    }
}

// With a limit every vertex ends within it of the input triangles around
// it, on the open dome (rim fixed) and on the closed sphere (every vertex
// moves), with and without back-correction; without the limit the same runs
// leave it far behind, and the result is the same mesh in place.
TEST(CORVASmootherLimited, LimitHoldsEveryVertexNearItsInputTriangles)
{
    struct Case {
        const char* name;
        CObjTriMesh mesh;
        bool closed;
    };
    CObjTriMesh dome = orvena::test::MakeHemisphere(16, 32, 10.0f);
    orvena::test::AddNormalNoise(dome, 0.5f);
    const std::vector<Case> cases = {{"dome", dome, false},
                                     {"sphere", orvena::test::MakeNoisySphere(20, 36, 10.0f, 0.5f), true}};
    const float limit = 0.05f;
    for (const Case& c : cases)
        for (int back : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + ", back-correction " + std::to_string(back));
            CObjTriMesh in = c.mesh, out, free;
            ASSERT_EQ(CORVASmoother().SmoothMeshHCLimited(in, out, 30, limit, back), 0);
            ASSERT_EQ(CORVASmoother().SmoothMeshHCLimited(in, free, 30, -1.0f, back), 0);
            EXPECT_LE(WorstLimitExcess(in, out, limit), 1e-5);
            EXPECT_GT(WorstLimitExcess(in, free, limit), 0.05);
            const orvena::test::MeshCheck check = orvena::test::CheckMesh(out);
            EXPECT_TRUE(check.oriented && check.edgeManifold) << check.Describe();
            EXPECT_EQ(check.closed, c.closed);
            ExpectUnitNormals(out);
            // Closed: no border, so every vertex moves.
            std::vector<bool> border = BorderVertices(in);
            for (int v = 0; v < in.GetNumPoints(); ++v)
                if (c.closed || !border[v]) {
                    EXPECT_GT(orvena::test::Distance(out.m_vPoints[v], in.m_vPoints[v]), 0.0f) << v;
                }
            // In place: the limit still measures against the input surface.
            CObjTriMesh same = c.mesh;
            ASSERT_EQ(CORVASmoother().SmoothMeshHCLimited(same, same, 30, limit, back), 0);
            EXPECT_TRUE(SameBits(Positions(same), Positions(out)));
        }
}

// How the run ends, from the two log lines: a flat regular grid is still
// from the first iteration on; zero iterations only recompute the normals
// and set the tags; a noisy sphere converges before 1000 iterations; a dome
// given 3 runs all 3.
TEST(CORVASmootherLimited, StopsAtTheThresholdOrTheIterationCount)
{
    struct Case {
        const char* name;
        CObjTriMesh mesh;
        int iterations;
        std::string iterLine;   // empty: l below the count, checked apart
        std::string runLine;
    };
    CObjTriMesh dome = orvena::test::MakeHemisphere(10, 20, 5.0f);
    orvena::test::AddNormalNoise(dome, 0.3f);
    const std::vector<Case> cases = {
        {"flat grid", orvena::test::MakeGrid(10, 10), 50, "iter = 0/50\n", "Smoothing iterations: 1/50\n"},
        {"flat grid, one iteration", orvena::test::MakeGrid(10, 10), 1, "iter = 0/1\n", "Smoothing iterations: 1/1\n"},
        {"zero iterations", dome, 0, "iter = 0/0\n", "Smoothing iterations: 0/0\n"},
        {"three iterations", dome, 3, "iter = 3/3\n", "Smoothing iterations: 3/3\n"},
        // Converges after several hundred iterations.
        {"converging sphere", orvena::test::MakeNoisySphere(8, 12, 5.0f, 0.3f), 1000, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        CORVASmoother smoother;
        smoother.m_pMonitor = log.Monitor();
        CObjTriMesh in = c.mesh, out;
        for (CORVAPt& p : in.m_vPoints)
            p.nx = p.ny = p.nz = 0.0f;
        ASSERT_EQ(smoother.SmoothMeshHCLimited(in, out, c.iterations, 0.0f, 1), 0);
        EXPECT_TRUE(log.Contains("Smoothing Total: ")) << log.Text();
        ExpectUnitNormals(out);
        for (int v = 0; v < out.GetNumPoints(); ++v)
            ASSERT_EQ(out.m_vPoints[v].tag, v);
        EXPECT_EQ(out.m_fAverageEdgeLength, -1.0f);
        if (!c.iterLine.empty()) {
            EXPECT_TRUE(log.Contains(c.iterLine)) << log.Text();
            EXPECT_TRUE(log.Contains(c.runLine)) << log.Text();
        } else {
            const size_t at = log.Text().find("iter = ");
            ASSERT_NE(at, std::string::npos);
            const int l = std::stoi(log.Text().substr(at + 7));
            EXPECT_LT(l, 1000);
            EXPECT_GT(l, 64);
            EXPECT_TRUE(log.Contains("Smoothing iterations: " + std::to_string(l + 1) + "/1000\n")) << log.Text();
        }
        if (c.iterations == 0 || std::string(c.name).rfind("flat grid", 0) == 0) {
            EXPECT_TRUE(SameBits(Positions(out), Positions(c.mesh)));
        }
    }
}

// Each iteration depends on the positions before it alone: without a limit,
// and far from converging, 150 iterations are 100 and then 50 more, on one
// thread and on sixteen.
TEST(CORVASmootherLimited, LongRunsAreIterationsInTurn)
{
    const CObjTriMesh sphere = orvena::test::MakeNoisySphere(16, 24, 10.0f, 0.4f);
    for (int threads : {1, 16}) {
        ThreadOverride override(threads);
        LogCapture log;
        CORVASmoother smoother;
        smoother.m_pMonitor = log.Monitor();
        CObjTriMesh in = sphere, whole, first, second;
        ASSERT_EQ(smoother.SmoothMeshHCLimited(in, whole, 150, -1.0f, 0), 0);
        EXPECT_TRUE(log.Contains("iter = 150/150\n")) << log.Text();
        EXPECT_TRUE(log.Contains("Smoothing iterations: 150/150\n")) << log.Text();
        ASSERT_EQ(CORVASmoother().SmoothMeshHCLimited(in, first, 100, -1.0f, 0), 0);
        ASSERT_EQ(CORVASmoother().SmoothMeshHCLimited(first, second, 50, -1.0f, 0), 0);
        EXPECT_TRUE(SameBits(Positions(whole), Positions(second))) << threads << " threads";
    }
}

// One thread and sixteen give the same bits, with and without the limit
// and the back-correction.
TEST(CORVASmootherLimited, ResultDoesNotDependOnTheThreadCount)
{
    const CObjTriMesh sphere = orvena::test::MakeNoisySphere(40, 60, 10.0f, 0.4f);
    for (float limit : {-1.0f, 0.03f})
        for (int back : {0, 1}) {
            std::vector<float> positions[2], normals[2];
            const int threads[2] = {1, 16};
            for (int k = 0; k < 2; ++k) {
                ThreadOverride override(threads[k]);
                CObjTriMesh in = sphere, out;
                ASSERT_EQ(CORVASmoother().SmoothMeshHCLimited(in, out, 12, limit, back), 0);
                positions[k] = Positions(out);
                normals[k] = Normals(out.m_vPoints);
            }
            EXPECT_TRUE(SameBits(positions[0], positions[1])) << "limit " << limit << ", back " << back;
            EXPECT_TRUE(SameBits(normals[0], normals[1])) << "limit " << limit << ", back " << back;
        }
}

// Escape: in the preparation the output is an unsmoothed copy; in the
// iterations it keeps what was reached: nothing after Escape in the first
// phase, some vertices moved and others not after Escape late in the second,
// normals stale either way. Result -1 and the bar back at 0 every time.
TEST(CORVASmootherLimited, EscapeLeavesThePartlySmoothedOutput)
{
    const CObjTriMesh sphere = orvena::test::MakeNoisySphere(40, 75, 10.0f, 0.4f);   // 2927 vertices
    ThreadOverride override(1);
    LogCapture log;
    std::vector<int> values;
    {
        const int base = FreshProgress(log);
        CObjTriMesh in = sphere, out;
        ASSERT_EQ(CORVASmoother().SmoothMeshHCLimited(in, out, 2, 0.05f, 1), 0);
        const std::vector<int> all = log.services.status.Progress();
        values.assign(all.begin() + base, all.end());
    }
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.front(), 0);
    EXPECT_EQ(values.back(), 1000);
    // Iteration 0 covers 100 .. 550 of the bar, its first phase up to 325.
    int firstPhase = -1, lastOfSecond = -1;
    for (size_t k = 0; k < values.size(); ++k) {
        if (firstPhase < 0 && values[k] > 100 && values[k] <= 325)
            firstPhase = static_cast<int>(k);
        if (values[k] > 325 && values[k] <= 550)
            lastOfSecond = static_cast<int>(k);
    }
    ASSERT_GE(firstPhase, 0);
    ASSERT_GE(lastOfSecond, 0);
    ASSERT_GT(lastOfSecond, firstPhase);

    struct Case {
        const char* name;
        int call;   // 0-based among the run's progress calls
        bool someMoved;
    };
    for (const Case& c : {Case{"preparation", 0, false}, Case{"first phase", firstPhase, false},
                          Case{"second phase", lastOfSecond, true}}) {
        SCOPED_TRACE(c.name);
        const int base = FreshProgress(log);
        log.services.status.EscapeAtCall(base + c.call + 1);
        CObjTriMesh in = sphere, out;
        EXPECT_EQ(CORVASmoother().SmoothMeshHCLimited(in, out, 2, 0.05f, 1), -1);
        log.services.status.EscapeAtCall(0);
        EXPECT_EQ(log.services.status.Progress().back(), 0);
        EXPECT_TRUE(SameBits(Normals(out.m_vPoints), Normals(sphere.m_vPoints)));
        int moved = 0, still = 0;
        for (int v = 0; v < out.GetNumPoints(); ++v)
            (orvena::test::Distance(out.m_vPoints[v], sphere.m_vPoints[v]) > 0.0f ? moved : still) += 1;
        if (c.someMoved) {
            EXPECT_GT(moved, 0);
            EXPECT_GT(still, 0);
        } else {
            EXPECT_EQ(moved, 0);
        }
    }
}

// Escape on a full team: every thread stops, none waits for the others'
// chunks, and the result is -1 with stale normals, wherever Escape falls.
TEST(CORVASmootherLimited, EscapeStopsAFullTeam)
{
    // About 66,000 vertices: 65 chunks per phase, so thread 0 reports many
    // times in every phase. Calls 1 to 100 are the preparation's.
    const CObjTriMesh sphere = orvena::test::MakeNoisySphere(200, 330, 10.0f, 0.4f);
    ThreadOverride override(16);
    LogCapture log;
    for (int call : {1, 60, 102, 104}) {
        SCOPED_TRACE("Escape at progress call " + std::to_string(call));
        const int base = FreshProgress(log);
        log.services.status.EscapeAtCall(base + call);
        CObjTriMesh in = sphere, out;
        CORVASmoother smoother;
        smoother.m_pMonitor = log.Monitor();
        EXPECT_EQ(smoother.SmoothMeshHCLimited(in, out, 5, 0.05f, 1), -1);
        log.services.status.EscapeAtCall(0);
        // The preparation stops where it is; the iterations put the bar at 0.
        EXPECT_EQ(log.services.status.Progress().back(), call <= 100 ? call - 1 : 0);
        EXPECT_TRUE(SameBits(Normals(out.m_vPoints), Normals(sphere.m_vPoints)));
    }
    EXPECT_FALSE(log.Contains("Smoothing iterations: "));
}

// A corner outside the point vector: -1 with a plain copy, no crash, from
// each of the smoothers that report a result.
TEST(CORVASmootherLimited, InvalidCornersFailWithACopy)
{
    CObjTriMesh bad = orvena::test::MakeGrid(3, 3);
    bad.m_vTriangles[2].i1 = 99;
    std::vector<CORVAPt*> all;
    for (CORVAPt& p : bad.m_vPoints)
        all.push_back(&p);
    using Run = std::function<int(CObjTriMesh&, CObjTriMesh&)>;
    const std::vector<std::pair<const char*, Run>> runs = {
        {"HCLimited",
         [](CObjTriMesh& i, CObjTriMesh& o) { return CORVASmoother().SmoothMeshHCLimited(i, o, 5, 0.1f, 1); }},
        {"VerticesHCOutward",
         [&all](CObjTriMesh& i, CObjTriMesh& o) { return CORVASmoother().SmoothVerticesHCOutward(i, o, 5, all); }},
        {"OutwardOnly", [](CObjTriMesh& i, CObjTriMesh& o) { return CORVASmoother().SmoothMeshOutwardOnly(i, o, 5); }},
    };
    for (const auto& [name, run] : runs) {
        CObjTriMesh out;
        EXPECT_EQ(run(bad, out), -1) << name;
        EXPECT_TRUE(SameBits(Positions(out), Positions(bad))) << name;
        EXPECT_EQ(out.GetNumTriangles(), bad.GetNumTriangles()) << name;
    }
}

// ---- SmoothVerticesHCOutward ---------------------------------------------------------------

// Only the listed vertices move, a listed rim vertex too, and none of them
// ever against its input normal; the unconstrained HC step on the same dome
// does sink vertices. The bar runs back to 0. An empty list gives a copy with
// new normals.
TEST(CORVASmootherLimited, OutwardHCMovesOnlyListedVerticesAndNeverInwards)
{
    CObjTriMesh dome = orvena::test::MakeHemisphere(16, 32, 10.0f);
    orvena::test::AddNormalNoise(dome, 0.5f);
    const std::vector<bool> border = BorderVertices(dome);
    std::vector<CORVAPt*> list;
    std::vector<bool> listed(dome.m_vPoints.size(), false);
    for (int v = 0; v < dome.GetNumPoints(); ++v)
        if (v % 3 != 0 || border[v]) {
            list.push_back(&dome.m_vPoints[v]);
            listed[v] = true;
        }
    LogCapture log;
    const int base = FreshProgress(log);
    CORVASmoother smoother;
    smoother.m_pMonitor = log.Monitor();
    CObjTriMesh out;
    ASSERT_EQ(smoother.SmoothVerticesHCOutward(dome, out, 20, list), 0);
    EXPECT_EQ(log.services.status.Progress().back(), 0);
    EXPECT_GT(log.services.status.ProgressCalls() - base, 100);
    EXPECT_TRUE(log.Contains("Smoothing iterations: "));
    EXPECT_TRUE(orvena::test::CheckMesh(out).oriented);
    ExpectUnitNormals(out);
    CObjTriMesh free;
    ASSERT_EQ(CORVASmoother().SmoothMeshHCLimited(dome, free, 20, -1.0f, 1), 0);
    float leastFree = 0.0f, leastOurs = 0.0f;
    int movedRim = 0;
    for (int v = 0; v < dome.GetNumPoints(); ++v) {
        const CORVAPt& p = dome.m_vPoints[v];
        const auto along = [&p](const CORVAPt& o) {
            return (o.x - p.x) * p.nx + (o.y - p.y) * p.ny + (o.z - p.z) * p.nz;
        };
        if (!listed[v]) {
            EXPECT_TRUE(out.m_vPoints[v].x == p.x && out.m_vPoints[v].y == p.y && out.m_vPoints[v].z == p.z) << v;
            continue;
        }
        movedRim += border[v] && orvena::test::Distance(out.m_vPoints[v], p) > 1e-4f;
        leastOurs = std::min(leastOurs, along(out.m_vPoints[v]));
        leastFree = std::min(leastFree, along(free.m_vPoints[v]));
    }
    EXPECT_GT(movedRim, 0);
    EXPECT_GE(leastOurs, -1e-5f);
    EXPECT_LT(leastFree, -0.05f);

    CObjTriMesh copy = dome;
    for (CORVAPt& p : copy.m_vPoints)
        p.nx = p.ny = p.nz = 0.0f;
    CObjTriMesh empty;
    ASSERT_EQ(CORVASmoother().SmoothVerticesHCOutward(copy, empty, 20, {}), 0);
    EXPECT_TRUE(SameBits(Positions(empty), Positions(dome)));
    ExpectUnitNormals(empty);
}

TEST(CORVASmootherLimited, OutwardHCDoesNotDependOnTheThreadCountAndStopsOnEscape)
{
    CObjTriMesh sphere = orvena::test::MakeNoisySphere(40, 60, 10.0f, 0.4f);
    std::vector<CORVAPt*> list;
    for (int v = 0; v < sphere.GetNumPoints(); v += 2)
        list.push_back(&sphere.m_vPoints[v]);
    std::vector<float> positions[2];
    const int threads[2] = {1, 16};
    for (int k = 0; k < 2; ++k) {
        ThreadOverride override(threads[k]);
        CObjTriMesh out;
        ASSERT_EQ(CORVASmoother().SmoothVerticesHCOutward(sphere, out, 10, list), 0);
        positions[k] = Positions(out);
    }
    EXPECT_TRUE(SameBits(positions[0], positions[1]));
    EXPECT_FALSE(SameBits(positions[0], Positions(sphere)));

    LogCapture log;
    const int base = FreshProgress(log);
    log.services.status.EscapeAtCall(base + 105);
    CObjTriMesh out;
    EXPECT_EQ(CORVASmoother().SmoothVerticesHCOutward(sphere, out, 10, list), -1);
    EXPECT_EQ(log.services.status.Progress().back(), 0);
}

// ---- SmoothMeshOutwardOnly -----------------------------------------------------------------

// The centre of a fan over a flat hexagon: in a pit it moves up to the mean
// of its ring; on a crest it only slides in its tangent plane (here: stays);
// with its input normal turned down the pit counts as a crest in every
// iteration. Listed rim vertices move, an empty list moves nothing, and no
// iterations give a copy with recomputed normals.
TEST(CORVASmootherOutward, PitsFillAndCrestsOnlySlide)
{
    struct Case {
        const char* name;
        float height;
        bool flipNormal;
        float expectZ;
    };
    for (const Case& c : {Case{"pit", -0.5f, false, 0.0f}, Case{"crest", 0.5f, false, 0.5f},
                          Case{"pit seen from below", -0.5f, true, -0.5f}}) {
        SCOPED_TRACE(c.name);
        CObjTriMesh fan = orvena::test::MakeVertexFan(6, 1.0f, c.height);
        ASSERT_GT(fan.m_vPoints[0].nz, 0.9f);
        if (c.flipNormal) {
            fan.m_vPoints[0].nx = -fan.m_vPoints[0].nx;
            fan.m_vPoints[0].ny = -fan.m_vPoints[0].ny;
            fan.m_vPoints[0].nz = -fan.m_vPoints[0].nz;
        }
        CObjTriMesh out;
        EXPECT_EQ(CORVASmoother().SmoothMeshOutwardOnly(fan, out, 5), 0);
        EXPECT_NEAR(out.m_vPoints[0].x, 0.0f, 1e-6f);
        EXPECT_NEAR(out.m_vPoints[0].y, 0.0f, 1e-6f);
        EXPECT_NEAR(out.m_vPoints[0].z, c.expectZ, 1e-6f);
        for (int v = 1; v < fan.GetNumPoints(); ++v)
            EXPECT_TRUE(SameBits(Positions(std::vector<CORVAPt>{out.m_vPoints[v]}),
                                 Positions(std::vector<CORVAPt>{fan.m_vPoints[v]})));
        EXPECT_TRUE(orvena::test::CheckMesh(out).oriented);
    }

    CObjTriMesh dome = orvena::test::MakeHemisphere(12, 24, 10.0f);
    orvena::test::AddNormalNoise(dome, 0.4f);
    const std::vector<bool> border = BorderVertices(dome);
    std::vector<CORVAPt*> rim;
    for (int v = 0; v < dome.GetNumPoints(); ++v)
        if (border[v])
            rim.push_back(&dome.m_vPoints[v]);
    CObjTriMesh out;
    ASSERT_EQ(CORVASmoother().SmoothMeshOutwardOnly(dome, out, 3, &rim), 0);
    int movedRim = 0;
    for (int v = 0; v < dome.GetNumPoints(); ++v) {
        const float d = orvena::test::Distance(out.m_vPoints[v], dome.m_vPoints[v]);
        if (border[v])
            movedRim += d > 1e-4f;
        else
            EXPECT_EQ(d, 0.0f) << v;
    }
    EXPECT_GT(movedRim, 0);

    const std::vector<CORVAPt*> none;
    CObjTriMesh zeroed = dome;
    for (CORVAPt& p : zeroed.m_vPoints)
        p.nx = p.ny = p.nz = 0.0f;
    for (int iterations : {0, -2, 4}) {
        CObjTriMesh copy;
        ASSERT_EQ(CORVASmoother().SmoothMeshOutwardOnly(zeroed, copy, iterations, iterations > 0 ? &none : nullptr), 0);
        EXPECT_TRUE(SameBits(Positions(copy), Positions(dome))) << iterations;
        ExpectUnitNormals(copy);
        EXPECT_EQ(copy.m_fAverageEdgeLength, -1.0f);
    }
}

// No vertex of a noisy sphere sinks below its input surface along its input
// normal; one thread and sixteen agree, and in place equals a separate output.
TEST(CORVASmootherOutward, NothingSinksOnASphere)
{
    const CObjTriMesh sphere = orvena::test::MakeNoisySphere(40, 60, 10.0f, 0.4f);
    std::vector<float> positions[2];
    const int threads[2] = {1, 16};
    for (int k = 0; k < 2; ++k) {
        ThreadOverride override(threads[k]);
        CObjTriMesh in = sphere, out;
        ASSERT_EQ(CORVASmoother().SmoothMeshOutwardOnly(in, out, 10), 0);
        positions[k] = Positions(out);
        const orvena::test::MeshCheck check = orvena::test::CheckMesh(out);
        EXPECT_TRUE(check.closed && check.oriented) << check.Describe();
    }
    EXPECT_TRUE(SameBits(positions[0], positions[1]));
    CObjTriMesh same = sphere;
    CORVASmoother().SmoothMeshOutwardOnly(same, same, 10);
    EXPECT_TRUE(SameBits(Positions(same), positions[0]));
    float least = 0.0f, most = 0.0f;
    for (int v = 0; v < sphere.GetNumPoints(); ++v) {
        const CORVAPt& p = sphere.m_vPoints[v];
        const float along = (same.m_vPoints[v].x - p.x) * p.nx + (same.m_vPoints[v].y - p.y) * p.ny +
                            (same.m_vPoints[v].z - p.z) * p.nz;
        least = std::min(least, along);
        most = std::max(most, along);
    }
    EXPECT_GE(least, -1e-5f);
    EXPECT_GT(most, 0.05f);
}

}   // namespace

namespace {

// ---- SmoothMeshBorder ------------------------------------------------------------------------

// Largest distance of the rim vertices of a disc from the circle of their
// mean radius.
float RimRoughness(const CObjTriMesh& mesh, const std::vector<bool>& rim)
{
    double sum = 0.0;
    int count = 0;
    for (size_t v = 0; v < rim.size(); ++v)
        if (rim[v]) {
            sum += std::hypot(mesh.m_vPoints[v].x, mesh.m_vPoints[v].y);
            ++count;
        }
    const double mean = sum / count;
    double worst = 0.0;
    for (size_t v = 0; v < rim.size(); ++v)
        if (rim[v])
            worst = std::max(worst, std::fabs(std::hypot(mesh.m_vPoints[v].x, mesh.m_vPoints[v].y) - mean));
    return static_cast<float>(worst);
}

// A disc whose rim zigzags in and out by 0.2 mm: a step of 0.3 mm smooths
// the rim; a tiny step finds no smoothed point within 3 steps, so every rim
// vertex stays where the collapse left it (no short edges here: where it
// was). Interior vertices never move; the normals stay as they were.
TEST(CORVASmootherBorder, RimIsSmoothedWithinTheStep)
{
    CObjTriMesh disc = orvena::test::MakeDisc(6, 48, 10.0f);
    const std::vector<bool> rim = BorderVertices(disc);
    int k = 0;
    for (size_t v = 0; v < rim.size(); ++v)
        if (rim[v]) {
            // In and out, and unevenly spaced along the rim.
            const bool out = k++ % 2 == 0;
            const float f = out ? 1.02f : 0.98f;
            const float turn = out ? 0.02f : -0.01f;
            const float x = disc.m_vPoints[v].x, y = disc.m_vPoints[v].y;
            disc.m_vPoints[v].x = f * (x * std::cos(turn) - y * std::sin(turn));
            disc.m_vPoints[v].y = f * (x * std::sin(turn) + y * std::cos(turn));
        }
    disc.UpdateNormals(false);
    const float before = RimRoughness(disc, rim);
    ASSERT_GT(before, 0.15f);

    struct Case {
        const char* name;
        float step;
        bool smoother;
    };
    for (const Case& c : {Case{"step 0.3", 0.3f, true}, Case{"tiny step", 1e-5f, false}}) {
        SCOPED_TRACE(c.name);
        CObjTriMesh in = disc, out;
        ASSERT_EQ(CORVASmoother().SmoothMeshBorder(in, 0.01f, c.step, out), 0);
        ASSERT_EQ(out.GetNumPoints(), disc.GetNumPoints());
        const orvena::test::MeshCheck check = orvena::test::CheckMesh(out);
        EXPECT_TRUE(check.oriented && check.vertexManifold) << check.Describe();
        EXPECT_TRUE(SameBits(Normals(out.m_vPoints), Normals(disc.m_vPoints)));
        EXPECT_EQ(out.m_fAverageEdgeLength, -1.0f);
        for (size_t v = 0; v < rim.size(); ++v)
            if (!rim[v]) {
                EXPECT_EQ(orvena::test::Distance(out.m_vPoints[v], disc.m_vPoints[v]), 0.0f) << v;
            }
        if (c.smoother) {
            EXPECT_LT(RimRoughness(out, rim), 0.5f * before);
            EXPECT_LE(orvena::test::MaxMove(out.m_vPoints, disc.m_vPoints), 3.0f * c.step + 0.1f);
        } else {
            int moved = 0;
            for (size_t v = 0; v < rim.size(); ++v) {
                const float d = orvena::test::Distance(out.m_vPoints[v], disc.m_vPoints[v]);
                EXPECT_LE(d, 3.0f * c.step) << v;
                moved += d > 0.0f;
            }
            // Only rim vertices that a resampled point met move (by at most
            // the step); the others find nothing within 3 steps and stay.
            EXPECT_LT(moved, static_cast<int>(std::count(rim.begin(), rim.end(), true)));
        }
    }
    // A length that is not a number makes the collapse fail.
    CObjTriMesh untouched = orvena::test::MakeTetrahedron();
    EXPECT_EQ(CORVASmoother().SmoothMeshBorder(disc, std::nanf(""), 0.3f, untouched), -1);
    EXPECT_EQ(untouched.GetNumPoints(), 4);
    // A closed mesh has no border to smooth.
    CObjTriMesh sphere = orvena::test::MakeIcosphere(2, 5.0f), closed;
    ASSERT_EQ(CORVASmoother().SmoothMeshBorder(sphere, 0.01f, 0.3f, closed), 0);
    EXPECT_TRUE(SameBits(Positions(closed), Positions(sphere)));
}

// ---- ProjectOntoIncidentTriangles and CheckVertexAngles ------------------------------------

TEST(CORVASmootherBorder, ProjectionReadsLowerCornersFromTheSecondArray)
{
    CObjTriMesh grid = orvena::test::MakeGrid(4, 4);
    grid.EnsureMeshEdges();
    const std::vector<float> first = Positions(grid);
    std::vector<float> raised = first;
    for (size_t i = 2; i < raised.size(); i += 3)
        raised[i] += 1.0f;
    CORVASmoother smoother;
    // Vertex 0: every other corner has a higher index, so only the first
    // array counts and a point above the vertex drops onto it.
    float p[3] = {0.2f, 0.1f, 3.0f};
    ASSERT_EQ(smoother.ProjectOntoIncidentTriangles(grid, 0, p, first.data(), raised.data()), 0);
    EXPECT_NEAR(p[0], 0.2f, 1e-6f);
    EXPECT_NEAR(p[1], 0.1f, 1e-6f);
    EXPECT_NEAR(p[2], 0.0f, 1e-6f);
    // The last vertex: its neighbours come from the raised array.
    const int last = grid.GetNumPoints() - 1;
    float q[3] = {3.5f, 3.5f, 3.0f};
    ASSERT_EQ(smoother.ProjectOntoIncidentTriangles(grid, last, q, first.data(), raised.data()), 0);
    EXPECT_GT(q[2], 0.4f);
    // A vertex that no triangle uses keeps the point.
    grid.m_vPoints.push_back(grid.m_vPoints[0]);
    grid.EnsureMeshEdges();
    std::vector<float> more = Positions(grid);
    float r[3] = {1.0f, 2.0f, 3.0f};
    EXPECT_EQ(smoother.ProjectOntoIncidentTriangles(grid, grid.GetNumPoints() - 1, r, more.data(), more.data()), -1);
    EXPECT_EQ(r[0], 1.0f);
    EXPECT_EQ(r[2], 3.0f);
}

// The angle test alone: CheckVertexMove refuses exactly what the fold check
// or the angle test refuses, and over the plane around a vertex there are
// moves that squeeze an angle below 0.1 rad and moves that fold the fan
// over while every angle stays open.
TEST(CORVASmootherBorder, VertexAnglesLeaveTheFoldCheckOut)
{
    CObjTriMesh grid = orvena::test::MakeGrid(4, 4);
    grid.EnsureMeshEdges();
    const std::vector<float> pos = Positions(grid);
    const int a = 2 * 5 + 2;   // interior vertex (2, 2)
    CORVASmoother smoother;
    const float stay[3] = {2.0f, 2.0f, 0.0f};
    EXPECT_EQ(smoother.CheckVertexAngles(grid, a, stay, pos.data(), pos.data()), 0);
    int squeezed = 0, foldedOnly = 0;
    for (int i = -25; i <= 25; ++i)
        for (int j = -25; j <= 25; ++j) {
            const float cand[3] = {2.0f + 0.1f * i, 2.0f + 0.1f * j, 0.05f * (i % 3)};
            const int folds = smoother.CheckEdgeFolds(grid, a, cand, pos.data(), pos.data());
            const int angles = smoother.CheckVertexAngles(grid, a, cand, pos.data(), pos.data());
            ASSERT_EQ(smoother.CheckVertexMove(grid, a, cand, pos.data(), pos.data()),
                      folds != 0 || angles != 0 ? -1 : 0)
                << i << ", " << j;
            squeezed += angles != 0;
            foldedOnly += folds != 0 && angles == 0;
        }
    EXPECT_GT(squeezed, 0);
    EXPECT_GT(foldedOnly, 0);
    EXPECT_EQ(smoother.CheckVertexAngles(grid, -1, stay, pos.data(), pos.data()), -1);
}

}   // namespace
