// The add hole tool on the merged tray of the synthetic jaw of about 300 k
// triangles (the order with the defaults run through the tests' step
// driver), driven headless as the tests drive it, looking straight down
// onto the ridge:
// - a replayed hover stroke along the arch (the 18-ray footprint pick on
//   every mouse move): milliseconds per event, median, 95th percentile and
//   maximum (goal: at most 50 ms per event);
// - three hole cuts by click, each timed (goal: under 0.5 s);
// - a brush stroke of the surface brush along the arch (the vertices under
//   the footprint pushed out, one commit at the end), against a floor run in
//   the same process: one parallel pass over the tray's vertices per event
//   (the footprint's inside test alone); goal: within 3 times the floor;
// - the same stroke with the paint of a view (800 x 800 headless GL context),
//   full renders and part renders over the kept frame alternated, frames
//   compared: milliseconds per step, the paint included (goal: 16 ms).
//
// The program always exits 0.
//
// Usage: add_hole_bench [triangles (default 300000)]

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <vector>

#include "BenchSupport.h"
#include "FrameCompare.h"
#include "ToolBenchSupport.h"
#include "core/CORVAMonitor.h"
#include "objects/document/CORVAView.h"
#include "support/GLContext.h"
#include "support/ToolTestSupport.h"
#include "tray/TrayStepDriver.h"
#include "tray/wizard/CKerbixAddHoleDlg.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::PrintEventStats;
using orvena::bench::Seconds;
using orvena::bench::ToolOwner;
using Tool = CKerbixAddHoleDlg;

constexpr int kPixels = 800;
constexpr float kHalfView = 14.0f;
constexpr double kEventGoalMs = 50.0;
constexpr double kCutGoalSeconds = 0.5;
constexpr double kBrushFactorGoal = 3.0;
constexpr int kHoverEvents = 400;
constexpr int kBrushEvents = 120;

// The floor of a brush event: one parallel pass over the vertices with the
// footprint's cylinder test.
int FloorPass(const CObjTriMesh& mesh, const float* centre, float radius)
{
    const auto n = static_cast<int64_t>(mesh.m_vPoints.size());
    const CORVAPt* points = mesh.m_vPoints.data();
    const float r2 = radius * radius;
    int inside = 0;
#pragma omp parallel for reduction(+ : inside) schedule(static)
    for (int64_t i = 0; i < n; ++i) {
        const float dx = points[i].x - centre[0];
        const float dy = points[i].y - centre[1];
        inside += dx * dx + dy * dy < r2 ? 1 : 0;
    }
    return inside;
}

}   // namespace

int main(int argc, char** argv)
{
    const int triangles = argc > 1 ? std::max(1000, std::atoi(argv[1])) : orvena::bench::kJawTriangles;
    CORVAMonitor* monitor = GetMonitor();
    const bool logging = monitor ? monitor->m_bLogging.load() : false;
    if (monitor)
        monitor->m_bLogging = false;

    std::unique_ptr<CObjTriMesh> merged;
    std::unique_ptr<CObjTriMesh> noGo;
    {
        std::printf("Running the order to the merged tray (%d triangles asked)...\n", triangles);
        const auto start = Clock::now();
        orvena::platform::testing::TestServices services;
        orvena::test::TrayOrderOptions options;
        options.triangles = triangles;
        orvena::test::TrayOrder order(options);
        if (!order.RunTo(8) || !order.Find<CObjTriMesh>("MergedTray")) {
            std::printf("the order did not reach the merged tray\n");
            return 0;
        }
        merged = std::make_unique<CObjTriMesh>(*order.Find<CObjTriMesh>("MergedTray"));
        if (auto* found = order.Find<CObjTriMesh>("BeadingNoGo"))
            noGo = std::make_unique<CObjTriMesh>(*found);
        std::printf("  merged tray of %d triangles in %.1f s\n", merged->GetNumTriangles(), Seconds(start));
    }

    orvena::test::ToolDocument td;
    td.app.m_nUserDefinedMaterialCode = 300;
    td.doc.m_Order.m_strMaterialCode = "300";
    auto* tray = new CObjTriMesh(*merged);
    td.doc.AddObject(nullptr, tray, 0);
    tray->SetName("MergedTray");
    if (noGo) {
        auto* copy = new CObjTriMesh(*noGo);
        td.doc.AddObject(nullptr, copy, 0);
        copy->SetName("BeadingNoGo");
    }
    auto* owner = new ToolOwner;
    owner->Create(CInteractionDlg::EmptyTemplate);

    const std::array<float, 3> front = orvena::test::JawArchPoint(0.5 * M_PI, 22.0);
    td.views.Main().LookDownZ(front[0], front[1], kHalfView, kPixels, kPixels);
    const auto openStart = Clock::now();
    Tool* tool = Tool::Open(owner, tray, nullptr, Tool::ModeHoles);
    if (!tool) {
        std::printf("the tool did not open\n");
        return 0;
    }
    std::printf("Opening the tool (the working copy, its pick copy with grid and adjacency): %.1f ms\n",
                1000.0 * Seconds(openStart));

    // The arch across the view, as client pixels.
    const auto pixelOnArch = [&](double phi, int& x, int& y) {
        const std::array<float, 3> p = orvena::test::JawArchPoint(phi, 22.0);
        td.views.Main().GetOpenGL().WorldToClient(p[0], p[1], p[2], x, y);
    };

    std::printf("\nHover stroke along the arch, per event:\n");
    std::vector<double> hover;
    int shown = 0;
    // The pixels where a footprint showed: the cuts go to three of them.
    std::vector<std::array<int, 2>> onTray;
    for (int i = 0; i < kHoverEvents; ++i) {
        int x = 0, y = 0;
        pixelOnArch(0.5 * M_PI + 0.4 * std::sin(2.0 * M_PI * i / kHoverEvents), x, y);
        const auto t0 = Clock::now();
        tool->OnMouseMove(x, y, 0);
        hover.push_back(1000.0 * Seconds(t0));
        if (tool->m_BrushPoint.tag >= 0) {
            ++shown;
            onTray.push_back({x, y});
        }
    }
    const orvena::bench::EventStats hoverStats = orvena::bench::SummariseEvents(hover);
    PrintEventStats("footprint pick", hoverStats, hover.size());
    std::printf("  footprint shown on %d of %d events\n", shown, kHoverEvents);

    std::printf("\nHole cuts by click:\n");
    double slowestCut = 0.0;
    for (const double at : {0.2, 0.5, 0.8}) {
        if (onTray.empty())
            break;
        const std::array<int, 2> pixel = onTray[static_cast<size_t>(at * static_cast<double>(onTray.size() - 1))];
        const int x = pixel[0], y = pixel[1];
        // Off the tray first, so that the hover is taken afresh.
        tool->OnMouseMove(0, 0, 0);
        tool->OnMouseMove(x, y, 0);
        if (tool->m_BrushPoint.tag < 0) {
            std::printf("  no footprint at pixel (%d, %d)\n", x, y);
            continue;
        }
        const int before = tool->GetWorkingMesh()->GetNumTriangles();
        const auto t0 = Clock::now();
        tool->OnLButtonDown(x, y, MouseKeyLeft);
        const double seconds = Seconds(t0);
        slowestCut = std::max(slowestCut, seconds);
        std::printf("  cut at pixel (%d, %d): %.3f s (%d -> %d triangles)\n", x, y, seconds, before,
                    tool->GetWorkingMesh()->GetNumTriangles());
    }

    std::printf("\nBrush stroke along the arch (add material), per event, against the floor:\n");
    std::vector<double> brush, floor;
    tool->OnAddMaterial();
    tool->m_bStroke = true;
    int floorInside = 0;
    for (int i = 0; i < kBrushEvents; ++i) {
        int x = 0, y = 0;
        pixelOnArch(0.45 * M_PI + 0.1 * M_PI * i / kBrushEvents, x, y);
        const auto t0 = Clock::now();
        tool->OnMouseMove(x, y, 0);
        brush.push_back(1000.0 * Seconds(t0));
        const float centre[3] = {tool->m_BrushPoint.x, tool->m_BrushPoint.y, tool->m_BrushPoint.z};
        const auto f0 = Clock::now();
        floorInside += FloorPass(*tool->GetWorkingMesh(), centre, 0.5f * tool->GetDiameter());
        floor.push_back(1000.0 * Seconds(f0));
    }
    tool->m_bStroke = false;
    const auto commitStart = Clock::now();
    tool->CommitBrushStroke();
    const double commitMs = 1000.0 * Seconds(commitStart);
    const orvena::bench::EventStats brushStats = orvena::bench::SummariseEvents(brush);
    const orvena::bench::EventStats floorStats = orvena::bench::SummariseEvents(floor);
    PrintEventStats("brush step", brushStats, brush.size());
    PrintEventStats("floor (one vertex pass)", floorStats, floor.size());
    const double brushTotal = std::accumulate(brush.begin(), brush.end(), 0.0) + commitMs;
    const double floorTotal = std::accumulate(floor.begin(), floor.end(), 0.0);
    std::printf("  stroke commit %.1f ms; whole stroke %.1f ms, floor %.1f ms (%d vertices inside over its passes)\n",
                commitMs, brushTotal, floorTotal, floorInside);

    // The same stroke with the paint of a view of the document and the tool
    // (800 x 800 headless GL context, display lists compiled), two ways
    // alternated round by round (A B A B A B): full (the view keeps no frame:
    // every step renders the whole scene) and part (the view keeps its frame,
    // each step renders anew only the part where it changed the tray); every
    // part round's last frame compared with a full render of the same state.
    {
        orvena::test::GLContext gl(kPixels, kPixels);
        if (!gl.IsValid() || !gl.MakeCurrent()) {
            std::printf("\nno headless GL context: %s\n", gl.Error().c_str());
        } else {
            glViewport(0, 0, kPixels, kPixels);
            orvena::test::PaintingViewSet views;
            CORVAView view(&td.doc, &td.app);
            view.GetOpenGL().Resize(kPixels, kPixels);
            view.OnUpdate(0);
            view.SetInteractionElement(tool);
            views.painting = {&view};
            td.doc.SetViewSet(&views);
            view.OnDraw();
            while (view.DoPendingDrawWork(1.0)) {
            }
            int64_t shown = 0;
            for (const CORVAObject* o = td.doc.GetObjects().GetFirst(); o; o = o->GetNext())
                if (o->GetKind() == kindTriMesh && o->GetVisible() == 1)
                    shown += static_cast<const CObjTriMesh*>(o)->GetNumTriangles();
            constexpr int kRounds = 3, kSteps = 20;
            std::vector<double> painted[2], ratios, partSteps;
            size_t differing = 0;
            uint64_t partRenders = 0, rendered = 0;
            int step = 0;
            tool->m_bStroke = true;
            for (int round = 0; round < kRounds; ++round) {
                orvena::bench::EventStats stats[2];
                for (int mode = 0; mode < 2; ++mode) {
                    view.SetKeepSceneFrame(mode == 1);
                    view.RedrawOverlay();   // the frame to paint over
                    view.OnDraw();
                    glFinish();
                    const uint64_t renders = view.GetRenderCount(), parts = view.GetPartRenderCount();
                    std::vector<double> ms;
                    for (int i = 0; i < kSteps; ++i, ++step) {
                        int x = 0, y = 0;
                        pixelOnArch(0.55 * M_PI - 0.1 * M_PI * step / (2 * kRounds * kSteps), x, y);
                        const uint64_t before = view.GetPartRenderCount();
                        const auto t0 = Clock::now();
                        tool->OnMouseMove(x, y, 0);
                        if (mode == 0)
                            view.MarkSceneChanged();
                        view.OnDraw();
                        glFinish();
                        ms.push_back(1000.0 * Seconds(t0));
                        if (view.GetPartRenderCount() != before)
                            partSteps.push_back(ms.back());
                    }
                    if (mode == 1) {
                        rendered += view.GetRenderCount() - renders;
                        partRenders += view.GetPartRenderCount() - parts;
                        const orvena::bench::Frame last = orvena::bench::ReadFrame(kPixels, kPixels);
                        view.MarkSceneChanged();
                        view.OnDraw();
                        glFinish();
                        differing += orvena::bench::Differences(last, orvena::bench::ReadFrame(kPixels, kPixels));
                    }
                    stats[mode] = orvena::bench::SummariseEvents(ms);
                    painted[mode].insert(painted[mode].end(), ms.begin(), ms.end());
                }
                ratios.push_back(stats[1].p95 / stats[0].p95);
                std::printf("  painted round %d: p95 full %.2f ms, part %.2f ms; part / full %.3f\n", round + 1,
                            stats[0].p95, stats[1].p95, ratios.back());
            }
            tool->m_bStroke = false;
            tool->CommitBrushStroke();
            std::printf("\nBrush stroke with the paint of a %d x %d view (%lld triangles shown):\n", kPixels, kPixels,
                        static_cast<long long>(shown));
            PrintEventStats("step, full render", orvena::bench::SummariseEvents(painted[0]), painted[0].size());
            PrintEventStats("step, part over the frame", orvena::bench::SummariseEvents(painted[1]), painted[1].size());
            std::printf("  part steps that rendered the changed part: %llu, the whole scene: %llu (of %zu)\n",
                        static_cast<unsigned long long>(partRenders), static_cast<unsigned long long>(rendered),
                        painted[1].size());
            if (!partSteps.empty())
                PrintEventStats("of which the part renders", orvena::bench::SummariseEvents(partSteps),
                                partSteps.size());
            if (differing == 0)
                std::printf("  part frames against full renders of the same state: identical\n");
            else
                std::printf("  part frames against full renders of the same state: %zu values DIFFER\n", differing);
            std::sort(ratios.begin(), ratios.end());
            const orvena::bench::EventStats part = orvena::bench::SummariseEvents(painted[1]);
            std::printf(
                "goal: a painted step's 95th percentile <= 16 ms: %.2f ms (%s); median ratio part / full "
                "(95th percentiles) %.3f\n",
                part.p95, part.p95 <= 16.0 ? "met" : "MISSED", ratios[ratios.size() / 2]);
            orvena::bench::PrintLoad("after the paints");
            view.SetInteractionElement(nullptr);
            td.doc.SetViewSet(&td.views);
        }
    }

    tool->OnCancel();
    owner->DestroyWindow();
    if (monitor)
        monitor->m_bLogging = logging;

    const double factor = floorTotal > 0.0 ? brushTotal / floorTotal : 0.0;
    std::printf(
        "\nGoals: every hover event at most %.0f ms (max %.2f ms: %s); a cut under %.1f s (slowest %.3f s: %s);"
        " the brush stroke within %.0f x the floor (%.2f x: %s)\n",
        kEventGoalMs, hoverStats.max, hoverStats.max <= kEventGoalMs ? "met" : "missed", kCutGoalSeconds, slowestCut,
        slowestCut < kCutGoalSeconds ? "met" : "missed", kBrushFactorGoal, factor,
        factor <= kBrushFactorGoal ? "met" : "missed");
    return 0;
}
