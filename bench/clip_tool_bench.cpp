// The clipping-plane tool ("Unify Z-Level", 33462) on the synthetic jaw of
// about 300 k triangles, driven headless with the test support's recording
// views and scripted services: 200 plate moves in a side view (right drag),
// 200 turns (left drag) and 40 wheel steps in a top view, each event timed,
// then OK in mode 0 ("Milling", plate 3 mm above the lowest point), best of
// a few rounds. No packaged program offers this tool: there is no peer. The
// goals (16 cores: every plate event under 16 ms, OK under 1 s) come last.
// Arguments: rounds (3). The program always exits 0.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "modelling/CCreateModelClipDlg.h"
#include "objects/CObjTriMesh.h"
#include "support/ToolTestSupport.h"

namespace {

constexpr double kGoalEventMs = 16.0;
constexpr double kGoalOkSeconds = 1.0;
constexpr int kPixels = 800;
constexpr float kHalfView = 60.0f;

void LookFromSide(orvena::test::RecordingView& view)
{
    const double s = 1.0 / kHalfView;
    const double projection[16] = {s, 0, 0, 0, 0, s, 0, 0, 0, 0, -0.01, 0, 0, 0, 0, 1};
    const double modelview[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    const int viewport[4] = {0, 0, kPixels, kPixels};
    view.SetCamera(modelview, projection, viewport);
}

void PrintEventStats(const char* label, const orvena::bench::EventStats& s, size_t events)
{
    std::printf("  %-28s %4zu events: median %7.2f ms, 95th percentile %7.2f ms, max %7.2f ms\n", label, events,
                s.median, s.p95, s.max);
}

double Ms(orvena::bench::Clock::time_point since) { return 1000.0 * orvena::bench::Seconds(since); }

}   // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const CObjTriMesh jaw = orvena::test::MakeSyntheticJaw(orvena::bench::kJawTriangles);
    std::printf("clip tool on the synthetic jaw: %d triangles, %d rounds\n", jaw.GetNumTriangles(), rounds);

    std::vector<double> moves, turns, wheels;
    double bestOk = 1e30;
    int result = -1;
    for (int round = 0; round < rounds; ++round) {
        orvena::test::ToolDocument td;
        auto* model = new CObjTriMesh(jaw);
        td.doc.AddObject(nullptr, model, 1);
        model->SetName("Jaw");
        auto* tool = new CCreateModelClipDlg;
        tool->SetObjectList({model});
        tool->Create(CCreateModelClipDlg::TemplateId);
        orvena::test::RecordingView& view = td.views.Main();

        LookFromSide(view);
        tool->OnDrag2Begin(400, 400);
        for (int i = 1; i <= 200; ++i) {
            const auto t0 = orvena::bench::Clock::now();
            tool->OnDrag2Move(400, 400 - (i % 50), 0);
            moves.push_back(Ms(t0));
        }
        tool->OnDrag2End(400, 400);

        view.LookDownZ(0.0f, 0.0f, kHalfView, kPixels, kPixels);
        tool->OnDragBegin(400, 400);
        for (int i = 1; i <= 200; ++i) {
            const auto t0 = orvena::bench::Clock::now();
            tool->OnDragMove(400 + i, 400, 0);
            turns.push_back(Ms(t0));
        }
        tool->OnDragEnd(600, 400);
        for (int i = 0; i < 40; ++i) {
            const auto t0 = orvena::bench::Clock::now();
            tool->OnMouseWheel(0, i % 2 ? 120 : -120, 400, 400);
            wheels.push_back(Ms(t0));
        }

        // The plate 3 mm above the jaw's lowest point, then OK in mode 0.
        tool->m_bSideView = 1;
        const float from[3] = {0.0f, 0.0f, tool->m_PlaneMesh.m_vPoints.front().z};
        const float to[3] = {0.0f, 0.0f, tool->m_fLowerLimit + 13.0f};
        tool->MovePlane(from, to);
        CToolWindow& w = *tool->GetWindow();
        w.SetCheck(CCreateModelClipDlg::IdNone, 0);
        w.SetCheck(CCreateModelClipDlg::IdMilling, 1);
        const auto t0 = orvena::bench::Clock::now();
        tool->OnBnClickedOk();
        const double ok = orvena::bench::Seconds(t0);
        std::vector<CORVAObject*> results;
        td.doc.GetObjects().CollectByStatus("ModelJaw", results);
        result = results.empty() ? -1 : 0;
        if (!tool->IsWindowDestroyed())
            tool->OnBnClickedCancel();
        bestOk = std::min(bestOk, ok);
    }

    const orvena::bench::EventStats m = orvena::bench::SummariseEvents(moves);
    const orvena::bench::EventStats t = orvena::bench::SummariseEvents(turns);
    const orvena::bench::EventStats wh = orvena::bench::SummariseEvents(wheels);
    PrintEventStats("plate move (side view)", m, moves.size());
    PrintEventStats("plate turn (top view)", t, turns.size());
    PrintEventStats("wheel step (top view)", wh, wheels.size());
    std::printf("  OK, mode 0 (Milling): %.3f s, %s\n", bestOk, result == 0 ? "\"ModelJaw\" added" : "FAILED");
    const double worst = std::max({m.max, t.max, wh.max});
    std::printf("goal: every plate event <= %.0f ms: worst %.2f ms (%s); OK <= %.1f s: %.3f s (%s)\n", kGoalEventMs,
                worst, worst <= kGoalEventMs ? "met" : "missed", kGoalOkSeconds, bestOk,
                bestOk <= kGoalOkSeconds ? "met" : "missed");
    return 0;
}
