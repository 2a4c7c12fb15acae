// The engrave tool on the merged tray of the synthetic jaw of about 300 k
// triangles (the order with the defaults run through the tests' step driver
// to the merged tray), driven headless as the tests drive it, looking
// straight down onto the front of the arch, the label "Muster":
// - the pick that lays the text onto the tray;
// - a replayed drag stroke (the text rebuilt at each new anchor), a turn
//   stroke and wheel notches up and down (each a rebuild at the new size);
//   each as milliseconds per event: median, 95th percentile and maximum
//   (goal: at most 50 ms per event);
// - the finish: the sunken lettering subtracted from the tray (goal: < 2 s).
//
// The program always exits 0.
//
// Usage: engrave_tool_bench [triangles (default 300000)]

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "ToolBenchSupport.h"
#include "core/CORVAMonitor.h"
#include "support/ToolTestSupport.h"
#include "tray/TrayStepDriver.h"
#include "tray/wizard/CKerbixEngraveDlg.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::PrintEventStats;
using orvena::bench::Seconds;
using orvena::bench::ToolOwner;
using Tool = CKerbixEngraveDlg;

constexpr int kPixels = 800;
constexpr float kHalfView = 20.0f;
constexpr double kEventGoalMs = 50.0;
constexpr double kFinishGoalSeconds = 2.0;
// Used by both the drag and the turn stroke, so each traces its full sine path in 200 moves.
constexpr int kDragEvents = 200;
// Even, so that half the notches go up and half down: 20 of +120, then 20 of -120, and the deltas
// sum to zero.
constexpr int kWheelEvents = 40;

}   // namespace

int main(int argc, char** argv)
{
    // Text that is no number gives 0 from atoi and is raised to 1000, as is any smaller count.
    const int triangles = argc > 1 ? std::max(1000, std::atoi(argv[1])) : orvena::bench::kJawTriangles;
    CORVAMonitor* monitor = GetMonitor();
    const bool logging = monitor ? monitor->m_bLogging.load() : false;
    if (monitor)
        monitor->m_bLogging = false;

    // Declared outside the block because the tray has to outlive the order, which is destroyed
    // with its document at the closing brace.
    std::unique_ptr<CObjTriMesh> merged;
    {
        std::printf("Running the order to the merged tray (%d triangles asked)...\n", triangles);
        const auto start = Clock::now();
        // Comes before the order, so it is destroyed after it.
        orvena::platform::testing::TestServices services;
        orvena::test::TrayOrderOptions options;
        options.triangles = triangles;
        orvena::test::TrayOrder order(options);
        if (!order.RunTo(8) || !order.Find<CObjTriMesh>("MergedTray")) {
            std::printf("the order did not reach the merged tray\n");
            return 0;
        }
        merged = std::make_unique<CObjTriMesh>(*order.Find<CObjTriMesh>("MergedTray"));
        std::printf("  merged tray of %d triangles in %.1f s\n", merged->GetNumTriangles(), Seconds(start));
    }

    orvena::test::ToolDocument td;
    td.doc.m_Order.m_strPatient = "Muster";
    // The raw pointer is kept after the document gets the object: the ray, the pick and the check
    // after the finish all refer to this very object.
    auto* tray = new CObjTriMesh(*merged);
    td.doc.AddObject(nullptr, tray, 0);
    tray->SetName("MergedTray");
    const std::array<float, 3> front = orvena::test::JawArchPoint(0.5 * M_PI, 22.0);
    td.views.Main().LookDownZ(front[0], front[1], kHalfView, kPixels, kPixels);

    auto* owner = new ToolOwner;
    owner->Create(CInteractionDlg::EmptyTemplate);
    Tool* tool = Tool::Open(owner);
    if (!tool) {
        std::printf("the tool did not open\n");
        return 0;
    }
    // A ray from 40 above the arch point straight down finds the surface point and the triangle
    // index that the pick needs.
    std::array<float, 3> hit{};
    int triangle = -1;
    if (!orvena::test::FirstLineHit(*tray, {front[0], front[1], front[2] + 40.0f}, {0.0f, 0.0f, -1.0f}, hit,
                                    &triangle)) {
        std::printf("no tray under the front of the arch\n");
        tool->HandleToolCommand(Tool::CommandCancel, "");
        return 0;
    }
    const auto pickStart = Clock::now();
    // The point index is -1 because the pick names a triangle; the hit supplies the position on
    // it.
    tool->OnObjectPicked(tray, -1, triangle, hit.data(), MouseKeyLeft);
    std::printf("Pick: text solid of %d triangles laid on the tray in %.1f ms%s\n",
                tool->GetTextSolid().GetNumTriangles(), 1000.0 * Seconds(pickStart),
                tool->IsPlaced() ? "" : " (not placed)");
    if (!tool->IsPlaced()) {
        tool->HandleToolCommand(Tool::CommandCancel, "");
        return 0;
    }

    // The strokes are offsets in pixels from x0, y0, so the picked point is first projected into
    // the view.
    int x0 = 0, y0 = 0;
    td.views.Main().GetOpenGL().WorldToClient(hit[0], hit[1], hit[2], x0, y0);
    // The mouse handlers get pixels only, so the view those pixels belong to is set before the
    // first event.
    tool->currentView = &td.views.Main();
    // Runs one stroke and returns a time for each move. The position is worked out before the
    // clock starts, so only the tool's own handling is measured.
    const auto replay = [&](int events, int flags, const auto& at) {
        std::vector<double> ms;
        for (int i = 0; i < events; ++i) {
            int x = 0, y = 0;
            at(i, x, y);
            const auto t0 = Clock::now();
            tool->OnMouseMove(x, y, flags);
            ms.push_back(1000.0 * Seconds(t0));
        }
        return ms;
    };

    std::printf("\nDrag of the text over the tray, per event:\n");
    tool->OnMouseMove(x0, y0, 0);
    tool->OnLButtonDown(x0, y0, MouseKeyLeft);
    // A figure of eight around the press point: event 25 lies at (+28, +20) pixels, event 50 at
    // (+40, 0), event 100 back at the start. Event 0 repeats the press position.
    const std::vector<double> drag = replay(kDragEvents, MouseKeyLeft, [&](int i, int& x, int& y) {
        x = x0 + static_cast<int>(std::lround(40.0 * std::sin(2.0 * M_PI * i / kDragEvents)));
        y = y0 + static_cast<int>(std::lround(20.0 * std::sin(4.0 * M_PI * i / kDragEvents)));
    });
    tool->OnLButtonUp(x0, y0, 0);
    const orvena::bench::EventStats dragStats = orvena::bench::SummariseEvents(drag);
    PrintEventStats("drag step", dragStats, drag.size());

    std::printf("\nTurn about the normal, per event:\n");
    // The drag has moved the text, so the pixel is projected again from the current anchor; the
    // turn and the wheel both use the new x0, y0.
    const float* anchor = tool->GetAnchor();
    td.views.Main().GetOpenGL().WorldToClient(anchor[0], anchor[1], anchor[2], x0, y0);
    tool->OnMouseMove(x0, y0, 0);
    tool->OnRButtonDown(x0, y0, MouseKeyRight);
    const std::vector<double> turn = replay(kDragEvents, MouseKeyRight, [&](int i, int& x, int& y) {
        x = x0 + static_cast<int>(std::lround(30.0 * std::sin(2.0 * M_PI * i / kDragEvents)));
        // The row cycles through 0, 1, 2, so two successive events never share a pixel, even near
        // event 50 where the rounded sine stands still.
        y = y0 + i % 3;
    });
    tool->OnRButtonUp(x0, y0, 0);
    const orvena::bench::EventStats turnStats = orvena::bench::SummariseEvents(turn);
    PrintEventStats("turn step", turnStats, turn.size());

    std::printf("\nWheel notches up and down over the text, per event:\n");
    tool->OnMouseMove(x0, y0, 0);
    std::vector<double> wheel;
    for (int i = 0; i < kWheelEvents; ++i) {
        const auto t0 = Clock::now();
        tool->OnMouseWheel(0, i < kWheelEvents / 2 ? 120 : -120, x0, y0);
        wheel.push_back(1000.0 * Seconds(t0));
    }
    const orvena::bench::EventStats wheelStats = orvena::bench::SummariseEvents(wheel);
    PrintEventStats(tool->IsHovering() ? "wheel notch" : "wheel notch (not hovering)", wheelStats, wheel.size());

    // Read before OK, since the tool is used again afterwards only if the finish failed.
    const int solidTriangles = tool->GetTextSolid().GetNumTriangles();
    const auto finishStart = Clock::now();
    tool->HandleToolCommand(Tool::CommandOk, "");
    const double finishSeconds = Seconds(finishStart);
    // Success is judged by identity: while the name still finds the object added above, the tray
    // has not been replaced.
    const bool finished = td.doc.GetObjects().FindByName("MergedTray") != tray;
    std::printf("\nFinish (tray minus a text solid of %d triangles): %.3f s, %s\n", solidTriangles, finishSeconds,
                finished ? "engraved" : "failed");
    if (!finished)
        tool->HandleToolCommand(Tool::CommandCancel, "");
    owner->DestroyWindow();
    if (monitor)
        monitor->m_bLogging = logging;

    // The maxima count, not the medians: with 439 events at 10 ms and a single one at 51 ms the
    // goal is missed.
    const double slowest = std::max({dragStats.max, turnStats.max, wheelStats.max});
    // The event limit is inclusive, the finish limit is not: 50 ms meets the goal, 2 s does not. A
    // failed finish counts as missed however quick it was.
    std::printf(
        "\nGoals: every drag, turn and wheel event at most %.0f ms (max %.2f ms: %s); the finish under %.0f s"
        " (%.3f s: %s)\n",
        kEventGoalMs, slowest, slowest <= kEventGoalMs ? "met" : "missed", kFinishGoalSeconds, finishSeconds,
        finished && finishSeconds < kFinishGoalSeconds ? "met" : "missed");
    return 0;
}
