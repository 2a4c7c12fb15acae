// The interactive alignment tool on the synthetic jaw of about 1.3 M
// triangles, driven headless through its drag slots as the tests drive it,
// with a fixed camera over the jaw:
// - the opening (the copy that replaces the jaw), once;
// - a replayed stroke of turning and shifting events (trackball, Ctrl turns
//   about the view direction, moves in the screen plane and along the view
//   direction, and the drag ends): milliseconds per event, median, 95th
//   percentile and maximum (goal: every step within 50 ms);
// - the floor: one parallel pass that turns the copy's vertices, their
//   normals and the face normals by a fixed rotation, the least work a step
//   does, timed on the same mesh in the same run.
// The last line is the ratio of the step's median to the floor's.
//
// The program always exits 0.
//
// Usage: alignment_step_bench [--rounds R] [events per kind (default 40)]

#include <omp.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAQTrafo.h"
#include "objects/CObjTriMesh.h"
#include "registration/alignment/CAlignInteractiveDlg.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;
using Tool = CAlignInteractiveDlg;

void PrintEventStats(const char* label, const orvena::bench::EventStats& s, size_t events)
{
    std::printf("  %-28s %4zu events: median %7.2f ms, 95th percentile %7.2f ms, max %7.2f ms\n", label, events,
                s.median, s.p95, s.max);
}

constexpr int kWidth = 1200;
constexpr int kHeight = 900;
constexpr double kGoalMs = 50.0;

// The floor: R·p for every vertex and normal, R·n for every face normal.
double FloorPassMs(CObjTriMesh& mesh, const CORVAQTrafo& q)
{
    const double* R = q.m_dR;
    const auto nP = static_cast<long>(mesh.m_vPoints.size());
    const auto nT = static_cast<long>(mesh.m_vTriangles.size());
    const Clock::time_point start = Clock::now();
#pragma omp parallel
    {
#pragma omp for schedule(static)
        for (long i = 0; i < nP; ++i) {
            CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(i)];
            const double x = p.x, y = p.y, z = p.z, nx = p.nx, ny = p.ny, nz = p.nz;
            p.x = static_cast<float>(R[0] * x + R[3] * y + R[6] * z + q.m_dTx);
            p.y = static_cast<float>(R[1] * x + R[4] * y + R[7] * z + q.m_dTy);
            p.z = static_cast<float>(R[2] * x + R[5] * y + R[8] * z + q.m_dTz);
            p.nx = static_cast<float>(R[0] * nx + R[3] * ny + R[6] * nz);
            p.ny = static_cast<float>(R[1] * nx + R[4] * ny + R[7] * nz);
            p.nz = static_cast<float>(R[2] * nx + R[5] * ny + R[8] * nz);
        }
#pragma omp for schedule(static)
        for (long i = 0; i < nT; ++i) {
            CORVAMeshTri& t = mesh.m_vTriangles[static_cast<size_t>(i)];
            const double nx = t.nx, ny = t.ny, nz = t.nz;
            t.nx = static_cast<float>(R[0] * nx + R[3] * ny + R[6] * nz);
            t.ny = static_cast<float>(R[1] * nx + R[4] * ny + R[7] * nz);
            t.nz = static_cast<float>(R[2] * nx + R[5] * ny + R[8] * nz);
        }
    }
    return Seconds(start) * 1000.0;
}

struct Result {
    orvena::bench::EventStats steps, floor;
    size_t events = 0;
    double openSeconds = 0.0;
    double seconds = 0.0;   // the stroke's total, for BestOf
};

Result RunOnce(const CObjTriMesh& jaw, int perKind)
{
    Result result;
    orvena::test::ToolDocument td;
    td.app.m_Settings.m_fAlignFactor = 0.5f;
    float xMin, xMax, yMin, yMax, zMin, zMax;
    jaw.GetBoundingBox(xMin, xMax, yMin, yMax, zMin, zMax);
    td.views.Main().LookDownZ(0.5f * (xMin + xMax), 0.5f * (yMin + yMax), 0.6f * (xMax - xMin), kWidth, kHeight);
    td.views.Main().SetNavigationMode(2);
    auto* mesh = new CObjTriMesh;
    *mesh = jaw;
    td.doc.AddObject(nullptr, mesh, 0);

    Clock::time_point start = Clock::now();
    auto* tool = new Tool;
    tool->m_bHideOthers = 0;
    tool->SetObjectList({mesh});
    tool->m_bOrientateMode = 1;
    tool->Create(Tool::IDD);
    result.openSeconds = Seconds(start);

    std::vector<double> ms;
    const auto timed = [&](auto&& event) {
        const Clock::time_point t0 = Clock::now();
        event();
        ms.push_back(Seconds(t0) * 1000.0);
    };
    const Clock::time_point strokeStart = Clock::now();
    for (const int flags : {MouseKeyLeft, MouseKeyLeft | MouseKeyControl}) {
        tool->OnDragMove(600, 450, flags);
        for (int i = 1; i <= perKind; ++i)
            timed([&] { tool->OnDragMove(600 + 3 * i, 450 + 2 * i, flags); });
        timed([&] { tool->OnDragEnd(600 + 3 * perKind + 5, 450 + 2 * perKind); });
        tool->OnDrag2Move(600, 450, flags);
        for (int i = 1; i <= perKind; ++i)
            timed([&] { tool->OnDrag2Move(600 + 4 * i, 450 - i, flags); });
        timed([&] { tool->OnDrag2End(600 + 4 * perKind + 5, 450 - perKind); });
    }
    result.seconds = Seconds(strokeStart);
    result.events = ms.size();
    result.steps = orvena::bench::SummariseEvents(ms);

    CORVAQTrafo q;
    q.SetRotationAboutAxis(0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.01);
    std::vector<double> floor;
    CObjTriMesh& copy = *static_cast<CObjTriMesh*>(tool->GetCopies().at(0));
    for (int i = 0; i < perKind; ++i)
        floor.push_back(FloorPassMs(copy, q));
    result.floor = orvena::bench::SummariseEvents(floor);

    tool->OnKeyDown(Tool::KeyEscape, 1, 0);
    return result;
}

}   // namespace

int main(int argc, char** argv)
{
    const orvena::bench::BenchOptions options = orvena::bench::ParseBenchOptions(argc, argv);
    const int perKind = options.others.empty() ? 40 : std::max(1, std::atoi(options.others[0].c_str()));
    CObjTriMesh jaw = orvena::bench::MakeJaw(orvena::bench::kLargeJawTriangles);
    jaw.ComputeBoundingBox();
    std::printf("Interactive alignment on the jaw of %d triangles, %zu vertices, %d threads\n", jaw.GetNumTriangles(),
                jaw.m_vPoints.size(), omp_get_max_threads());
    const Result best = orvena::bench::BestOf(options.rounds, [&] { return RunOnce(jaw, perKind); });
    std::printf("  opening (copy of the jaw)    %.1f ms\n", best.openSeconds * 1000.0);
    PrintEventStats("steps", best.steps, best.events);
    PrintEventStats("floor pass", best.floor, static_cast<size_t>(perKind));
    std::printf("Step max %.2f ms (goal: within %.0f ms: %s)\n", best.steps.max, kGoalMs,
                best.steps.max <= kGoalMs ? "met" : "missed");
    std::printf("Step median / floor median: %.2f\n",
                best.floor.median > 0.0 ? best.steps.median / best.floor.median : 0.0);
    return 0;
}
