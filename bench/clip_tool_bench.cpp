// The clipping-plane tool ("Unify Z-Level", 33462) on the synthetic jaw of
// about 300 k triangles, driven headless with the test support's recording
// views and scripted services: 200 plate moves in a side view (right drag),
// 200 turns (left drag) and 40 wheel steps in a top view, each event timed,
// then OK in mode 0 ("Milling", plate 3 mm above the lowest point), best of
// a few rounds. Every event is timed twice: the tool's handler alone, and the
// handler with the frame that follows it (the jaw's own drawing and the
// tool's plate, into a headless GL context, finished with glFinish). No
// packaged program offers this tool: there is no peer; the jaw's plain
// drawing is printed beside. The goals (16 cores: every plate event under
// 16 ms, OK under 1 s) come last.
// Arguments: rounds (3). The program always exits 0.

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "modelling/CCreateModelClipDlg.h"
#include "objects/CObjTriMesh.h"
#include "support/GLContext.h"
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

// The frame after an event: the jaw as the view draws it and the tool's plate.
void DrawFrame(const orvena::test::GLContext* gl, CObjTriMesh& model, CCreateModelClipDlg& tool)
{
    if (!gl)
        return;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    model.Draw(1, 0);
    tool.Draw();
    glFinish();
}

}   // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const CObjTriMesh jaw = orvena::test::MakeSyntheticJaw(orvena::bench::kJawTriangles);
    std::printf("clip tool on the synthetic jaw: %d triangles, %d rounds\n", jaw.GetNumTriangles(), rounds);

    orvena::test::GLContext context(kPixels, kPixels);
    const orvena::test::GLContext* gl = context.IsValid() && context.MakeCurrent() ? &context : nullptr;
    if (gl) {
        context.SetupOrtho(-kHalfView, kHalfView, -kHalfView, kHalfView);
        glEnable(GL_LIGHT0);
    } else {
        std::printf("no headless GL context (%s): events are timed without their frames\n", context.Error().c_str());
    }

    std::vector<double> moves, turns, wheels, framed, plain;
    double bestOk = 1e30;
    int result = -1;
    for (int round = 0; round < rounds; ++round) {
        orvena::test::ToolDocument td;
        auto* model = new CObjTriMesh(jaw);
        model->UpdateNormals(false);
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
            DrawFrame(gl, *model, *tool);
            framed.push_back(Ms(t0));
        }
        tool->OnDrag2End(400, 400);

        view.LookDownZ(0.0f, 0.0f, kHalfView, kPixels, kPixels);
        tool->OnDragBegin(400, 400);
        for (int i = 1; i <= 200; ++i) {
            const auto t0 = orvena::bench::Clock::now();
            tool->OnDragMove(400 + i, 400, 0);
            turns.push_back(Ms(t0));
            DrawFrame(gl, *model, *tool);
            framed.push_back(Ms(t0));
        }
        tool->OnDragEnd(600, 400);
        for (int i = 0; i < 40; ++i) {
            const auto t0 = orvena::bench::Clock::now();
            tool->OnMouseWheel(0, i % 2 ? 120 : -120, 400, 400);
            wheels.push_back(Ms(t0));
            DrawFrame(gl, *model, *tool);
            framed.push_back(Ms(t0));
        }

        if (gl)
            for (int i = 0; i < 20; ++i) {
                const auto t0 = orvena::bench::Clock::now();
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                model->Draw(1, 0);
                glFinish();
                plain.push_back(Ms(t0));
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
    const orvena::bench::EventStats f = orvena::bench::SummariseEvents(framed);
    const orvena::bench::EventStats p = orvena::bench::SummariseEvents(plain);
    if (gl) {
        PrintEventStats("event and its frame", f, framed.size());
        PrintEventStats("the jaw's plain drawing", p, plain.size());
    }
    std::printf("  OK, mode 0 (Milling): %.3f s, %s\n", bestOk, result == 0 ? "\"ModelJaw\" added" : "FAILED");
    const double worst = std::max({m.max, t.max, wh.max});
    std::printf("goal: every plate event <= %.0f ms: handler worst %.2f ms (%s)", kGoalEventMs, worst,
                worst <= kGoalEventMs ? "met" : "missed");
    if (gl)
        std::printf(", with its frame median %.2f ms, 95th percentile %.2f ms (%s)", f.median, f.p95,
                    f.p95 <= kGoalEventMs ? "met" : "missed");
    std::printf("; OK <= %.1f s: %.3f s (%s)\n", kGoalOkSeconds, bestOk, bestOk <= kGoalOkSeconds ? "met" : "missed");
    if (gl && p.median > 0.0)
        std::printf("ratio event with frame / plain drawing (median): %.2f\n", f.median / p.median);
    return 0;
}
