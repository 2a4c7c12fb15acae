// The older wax-layer tool's material step against the cast tool's, both on
// the same lab-size synthetic jaw (300 k triangles) in one run, driven headless
// as the tests drive them: client-pixel events through an orthographic CPU
// camera looking down -z at the front of the arch.
//
// Per tool: the volume built at cell 0.1187 (timed as the opening), then for
// "Add Material" and "Remove Material" six strokes of 20 moves 0.7 mm apart
// across the ridge at the default radius 1.5 and depth 0.5; every move is one
// material step (the older tool: spheres stamped every 0.15 mm along the move;
// the cast tool: one cylinder), each timed.
//
// Milliseconds, median, 95th percentile and maximum; the ratio of the older
// tool's median step to the cast tool's is printed last. The program always
// exits 0.

#include <cstdio>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "modelling/CORVAMeshModellingDlg.h"
#include "modelling/CORVAMeshModellingDlgOld.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "support/SyntheticJaw.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr float kCentreX = 0.0f;
constexpr float kCentreY = 32.4f;
constexpr float kHalfView = 10.0f;
constexpr int kPixels = 1000;
constexpr int kStrokes = 6;
constexpr int kMoves = 20;
constexpr float kStepMm = 0.7f;

struct Run {
    double openMs = 0.0;
    orvena::bench::EventStats steps;
    size_t count = 0;
    double stamps = 0.0;
};

// Strokes over the arch's front; `setMode` switches the tool's mode, `stamps`
// reads the stamps of the step just made (0 for a tool without them).
template <class T, class SetMode, class Stamps>
Run Drive(orvena::test::ToolDocument& td, T* tool, SetMode setMode, Stamps stamps)
{
    Run run;
    std::vector<double> ms;
    double stampSum = 0.0;
    for (int mode : {CORVABrushEngine::ModeAdd, CORVABrushEngine::ModeRemove}) {
        setMode(mode);
        for (int s = 0; s < kStrokes; ++s) {
            const float y = kCentreY - 5.0f + 2.0f * static_cast<float>(s);
            const float x0 = kCentreX - 7.0f;
            int px = 0, py = 0;
            td.views.views[0].GetOpenGL().WorldToClient(x0, y, 0.0f, px, py);
            tool->OnMouseMove(px, py, MouseKeyShift);
            tool->OnLButtonDown(px, py, MouseKeyLeft | MouseKeyShift);
            for (int m = 1; m <= kMoves; ++m) {
                td.views.views[0].GetOpenGL().WorldToClient(x0 + kStepMm * static_cast<float>(m), y, 0.0f, px, py);
                const Clock::time_point t = Clock::now();
                tool->OnMouseMove(px, py, MouseKeyLeft | MouseKeyShift);
                ms.push_back(1000.0 * Seconds(t));
                stampSum += stamps();
            }
            tool->OnLButtonUp(px, py, MouseKeyShift);
        }
    }
    run.count = ms.size();
    run.stamps = ms.empty() ? 0.0 : stampSum / static_cast<double>(ms.size());
    run.steps = orvena::bench::SummariseEvents(ms);
    return run;
}

CObjTriMesh* AddJaw(orvena::test::ToolDocument& td)
{
    td.views.Main().LookDownZ(kCentreX, kCentreY, kHalfView, kPixels, kPixels);
    auto jaw = std::make_unique<CObjTriMesh>(orvena::test::MakeSyntheticJaw(orvena::bench::kJawTriangles));
    CObjTriMesh* mesh = jaw.get();
    td.doc.AddObject(nullptr, jaw.release(), 0);
    mesh->SetName("Cast");
    return mesh;
}

Run RunOlder()
{
    orvena::test::ToolDocument td;
    CObjTriMesh* jaw = AddJaw(td);
    auto* tool = new CORVAMeshModellingDlgOld;
    tool->m_pModelledObject = jaw;
    const Clock::time_point open = Clock::now();
    tool->Create(CORVAMeshModellingDlgOld::TemplateId);
    const double openMs = 1000.0 * Seconds(open);
    Run run = Drive(
        td, tool, [tool](int mode) { tool->OnCommand(mode == CORVABrushEngine::ModeAdd ? 1033 : 1034, 0); },
        [tool] { return static_cast<double>(tool->m_ToolPositions.GetNumPoints()); });
    run.openMs = openMs;
    tool->OnCancel();
    return run;
}

Run RunCast()
{
    orvena::test::ToolDocument td;
    CObjTriMesh* jaw = AddJaw(td);
    auto* tool = new CORVAMeshModellingDlg;
    tool->m_pModelledObject = jaw;
    const Clock::time_point open = Clock::now();
    tool->Create(CORVAMeshModellingDlg::TemplateId);
    const double openMs = 1000.0 * Seconds(open);
    Run run = Drive(
        td, tool, [tool](int mode) { tool->OnCommand(mode == CORVABrushEngine::ModeAdd ? 1033 : 1034, 0); },
        [] { return 1.0; });
    run.openMs = openMs;
    tool->OnCancel();
    return run;
}

void Print(const char* label, const Run& r)
{
    std::printf("%-26s %8zu %8.2f %8.2f %8.2f %8.1f %10.0f\n", label, r.count, r.steps.median, r.steps.p95, r.steps.max,
                r.stamps, r.openMs);
}

}   // namespace

int main()
{
    const Run older = RunOlder();
    const Run cast = RunCast();
    std::printf("\n%-26s %8s %8s %8s %8s %8s %10s\n", "material step (r 1.5)", "steps", "med ms", "p95 ms", "max ms",
                "stamps", "open ms");
    Print("older tool (sphere stamps)", older);
    Print("cast tool (cylinders)", cast);
    std::printf("\nolder tool: one material step takes %.2f ms (median), %.2f ms at the 95th percentile\n",
                older.steps.median, older.steps.p95);
    std::printf("ratio older / cast (median step): %.2f\n",
                cast.steps.median > 0.0 ? older.steps.median / cast.steps.median : 0.0);
    return 0;
}
