// The preparation-line correction tool on the tests' inlay cavity at about
// 1 M points, driven headless as the tool tests drive it: client-pixel events
// through an orthographic CPU camera that looks down onto the opening.
//
// - Opening: the guide-curve inlay detection (mode 1) and the tool's set-up.
// - Correction strokes: twelve strokes around the rim, each from a click on
//   the line out 0.4 mm beside it and back onto the line; the pointer moves
//   in 0.02 mm steps between the clicks (each move timed: the rubber band),
//   and the double click that ends the stroke is timed as the committed
//   stroke (the pick, the splice onto the cloud and the new version).
// - Freehand: a loop of 24 picks around the opening, every move between
//   them and every pick timed.
//
// Milliseconds, median and 95th percentile. The goals close the output: a
// mouse move's 95th percentile under 16 ms, a committed stroke under 50 ms
// (ratios to the goals, last lines). The program always exits 0.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "prepline/dialogs/CPLInlayCorrectionDlg.h"
#include "support/CavityShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::PeakMb;
using orvena::bench::Seconds;
using orvena::test::CavityShape;
using Tool = CPLInlayCorrectionDlg;

constexpr float kCloudStep = 0.0089f;
constexpr double kMoveGoalMs = 16.0;
constexpr double kStrokeGoalMs = 50.0;
constexpr float kPi = 3.14159265f;

// "  <label> <n> events: median ..., 95th percentile ..., max ... ms".
void PrintEventStats(const char* label, const orvena::bench::EventStats& s, size_t events)
{
    std::printf("  %-28s %4zu events: median %7.3f ms, 95th percentile %7.3f ms, max %7.3f ms\n", label, events,
                s.median, s.p95, s.max);
}

double Ms(Clock::time_point since) { return 1000.0 * Seconds(since); }

struct Pixel {
    int x, y;
};

}   // namespace

int main()
{
    GetMonitor()->m_bLogging = false;
    orvena::test::ToolDocument td;
    td.views.Main().LookDownZ(0.0f, 0.0f, 4.0f, 800, 800);
    const auto toClient = [&](float x, float y) {
        Pixel p{0, 0};
        td.views.views[0].GetOpenGL().WorldToClient(x, y, 0.0f, p.x, p.y);
        return p;
    };

    Clock::time_point start = Clock::now();
    auto* cloud = new CObjPtCloud(orvena::test::MakeCavityCloud(CavityShape{}, kCloudStep));
    cloud->SetName("Cavity");
    cloud->ComputeBoundingBox();
    td.doc.AddObject(nullptr, cloud, 0);
    std::printf("cavity cloud: %d points, made in %.2f s\n", cloud->GetNumPoints(), Seconds(start));

    start = Clock::now();
    auto* tool = new Tool;
    tool->m_nMode = 1;
    tool->SetObjectList({cloud});
    tool->Create(Tool::TemplateId);
    std::printf("opening (detection, mode 1): %.3f s, line of %d points\n", Seconds(start),
                tool->GetWorkingLine()->GetNumPoints());
    if (tool->GetWorkingLine()->GetNumPoints() < 10) {
        std::printf("no line detected: nothing to correct\n");
        tool->OnCancel();
        return 0;
    }

    std::vector<double> moves, strokes, clicks;
    int committed = 0;
    long long previewPoints = 0;
    for (int s = 0; s < 12; ++s) {
        // Along the rim's long sides and short sides, both ways.
        const bool longSide = s % 2 == 0;
        const float sign = (s / 2) % 2 == 0 ? 1.0f : -1.0f;
        const float along = -0.8f + 0.15f * static_cast<float>(s / 4);
        const auto rimPoint = [&](float t, float out) {
            return longSide ? toClient(sign * (CavityShape::HalfX + out), t)
                            : toClient(t, sign * (CavityShape::HalfY + out));
        };
        tool->OnCommand(Tool::IdCorrect, NotifyClicked);
        const Pixel a = rimPoint(along, 0.0f);
        tool->OnMouseMove(a.x, a.y, 0);
        Clock::time_point t = Clock::now();
        tool->OnLButtonDown(a.x, a.y, MouseKeyLeft);
        clicks.push_back(Ms(t));
        tool->OnLButtonUp(a.x, a.y, 0);
        const float middle = along + 0.8f;
        for (float u = along; u <= middle; u += 0.02f) {
            const float out = 0.4f * (u - along) / 0.8f;
            const Pixel m = rimPoint(u, out);
            t = Clock::now();
            tool->OnMouseMove(m.x, m.y, 0);
            moves.push_back(Ms(t));
            previewPoints += tool->GetPreview().GetNumPoints();
        }
        const Pixel b = rimPoint(middle, 0.4f);
        t = Clock::now();
        tool->OnLButtonDown(b.x, b.y, MouseKeyLeft);
        clicks.push_back(Ms(t));
        tool->OnLButtonUp(b.x, b.y, 0);
        const float end = middle + 0.8f;
        for (float u = middle; u <= end; u += 0.02f) {
            const Pixel m = rimPoint(u, 0.4f * (end - u) / 0.8f);
            t = Clock::now();
            tool->OnMouseMove(m.x, m.y, 0);
            moves.push_back(Ms(t));
            previewPoints += tool->GetPreview().GetNumPoints();
        }
        const Pixel e = rimPoint(end, 0.0f);
        tool->OnMouseMove(e.x, e.y, 0);
        tool->OnLButtonDown(e.x, e.y, MouseKeyLeft);
        tool->OnLButtonUp(e.x, e.y, 0);
        const int before = tool->GetHistorySize();
        t = Clock::now();
        tool->OnLButtonDblClk(MouseKeyLeft, e.x, e.y);
        strokes.push_back(Ms(t));
        committed += tool->GetHistorySize() > before ? 1 : 0;
        if (tool->GetState() != Tool::StateLine)
            tool->OnKeyDown(VirtualKeyEscape, 1, 0);
    }

    std::vector<double> freehandMoves, freehandPicks;
    tool->OnCommand(Tool::IdFreehand, NotifyClicked);
    for (int k = 0; k <= 24; ++k) {
        const float a0 = 2.0f * kPi * static_cast<float>(k) / 24.0f;
        const Pixel p = toClient(3.4f * std::cos(a0), 3.4f * std::sin(a0));
        Clock::time_point t = Clock::now();
        tool->OnLButtonDown(p.x, p.y, MouseKeyLeft);
        tool->OnLButtonUp(p.x, p.y, 0);
        freehandPicks.push_back(Ms(t));
        for (int j = 1; j < 10 && k < 24; ++j) {
            const float a1 = a0 + 2.0f * kPi * static_cast<float>(j) / 240.0f;
            const Pixel m = toClient(3.4f * std::cos(a1), 3.4f * std::sin(a1));
            t = Clock::now();
            tool->OnMouseMove(m.x, m.y, 0);
            freehandMoves.push_back(Ms(t));
        }
    }
    const Pixel first = toClient(3.4f, 0.0f);
    Clock::time_point t = Clock::now();
    tool->OnLButtonDblClk(MouseKeyLeft, first.x, first.y);
    const double closing = Ms(t);
    const int freehandPoints = tool->GetWorkingLine()->GetNumPoints();
    tool->OnCancel();

    const orvena::bench::EventStats moveStats = orvena::bench::SummariseEvents(moves);
    const orvena::bench::EventStats strokeStats = orvena::bench::SummariseEvents(strokes);
    std::printf("correction strokes: %d of %zu committed, rubber bands of %.1f points on average\n", committed,
                strokes.size(), moves.empty() ? 0.0 : static_cast<double>(previewPoints) / moves.size());
    PrintEventStats("correction moves", moveStats, moves.size());
    PrintEventStats("correction clicks", orvena::bench::SummariseEvents(clicks), clicks.size());
    PrintEventStats("committed strokes", strokeStats, strokes.size());
    const orvena::bench::EventStats freehandStats = orvena::bench::SummariseEvents(freehandMoves);
    PrintEventStats("freehand moves", freehandStats, freehandMoves.size());
    PrintEventStats("freehand picks", orvena::bench::SummariseEvents(freehandPicks), freehandPicks.size());
    std::printf("  freehand closing: %.2f ms, line of %d points\n", closing, freehandPoints);
    std::printf("peak memory: %.0f MB\n", PeakMb());
    const double moveP95 = std::max(moveStats.p95, freehandStats.p95);
    std::printf("mouse move 95th percentile: %.3f ms, goal %.0f ms: ratio %.3f\n", moveP95, kMoveGoalMs,
                moveP95 / kMoveGoalMs);
    std::printf("committed stroke (max): %.3f ms, goal %.0f ms: ratio %.3f\n", strokeStats.max, kStrokeGoalMs,
                strokeStats.max / kStrokeGoalMs);
    return 0;
}
