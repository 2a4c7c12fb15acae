// Tool events that change only the overlay, painted by the view in a
// headless GL context of 1000 x 1000 pixels on the synthetic jaw of about
// 300 k triangles: the clipping-plane tool ("Unify Z-Level") open in a top
// view, each event a plate turn (left drag step) or a wheel step (plate
// scaled), the tool's handler, the view's paint (OnDraw) and glFinish timed
// together.
//
// Three ways of painting, alternated round by round in one run (A B C A B C ...):
//   full     every event renders the whole scene and keeps no frame (the
//            view without a kept frame, as before);
//   keeping  every event renders the whole scene and keeps its frame (a
//            scene change while the tool is open: the cost of keeping);
//   overlay  the event asks for an overlay paint only, as the tool does: the
//            view copies its kept frame of the scene back and draws the plate.
// After every overlay round the same state is rendered fully and compared
// pixel by pixel (colour and depth): "identical" or the count of differing
// values. Per mode the median and 95th percentile per event; per round the
// ratios overlay / full (95th percentiles) and keeping / full (medians),
// their medians, and the load average before and after come last. Goal: the
// overlay event's 95th percentile <= 16 ms (counted at a load below 4).
//
// Then a tool that moves a document object of its own (as the handle tool
// moves its element: a sphere of about 4,800 triangles over the jaw), each
// event a shift of the object, two ways alternated (A B A B ...): full (the
// view keeps no frame) and overlay (the frame of all but the moving object
// kept, the object and the overlay drawn over it); frames compared likewise.
// Arguments: rounds (3), events per round (80), jaw triangles (300000). The
// program always exits 0.

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchSupport.h"
#include "FrameCompare.h"
#include "modelling/CCreateModelClipDlg.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVAInteractionElement.h"
#include "objects/document/CORVAView.h"
#include "support/GLContext.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

constexpr int kPixels = 1000;
constexpr double kGoalMs = 16.0;

double Ms(orvena::bench::Clock::time_point since) { return 1000.0 * orvena::bench::Seconds(since); }

// A tool whose events move one document object.
class MovingObjectTool : public CORVAInteractionElement {
public:
    CORVAObject* GetMovingObject() const override { return object; }
    CObjTriMesh* object = nullptr;
};

}   // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int events = argc > 2 ? std::max(10, std::atoi(argv[2])) : 80;
    const int triangles = argc > 3 ? std::max(1000, std::atoi(argv[3])) : orvena::bench::kJawTriangles;
    orvena::test::GLContext gl(kPixels, kPixels);
    if (!gl.IsValid() || !gl.MakeCurrent()) {
        std::printf("no headless GL context: %s\n", gl.Error().c_str());
        return 0;
    }
    glViewport(0, 0, kPixels, kPixels);
    orvena::bench::PrintLoad("before");

    orvena::test::ToolDocument td;
    auto* model = new CObjTriMesh(orvena::test::MakeSyntheticJaw(triangles));
    model->UpdateNormals(false);
    model->ComputeBoundingBox();
    model->SetName("Jaw");
    td.doc.AddObject(nullptr, model, 1);
    // The tool takes its events from the recording view; the view that paints
    // shows the document and the tool as the main window's view does.
    td.views.Main().GetOpenGL().Resize(kPixels, kPixels);
    td.views.Main().OnUpdate(0);
    auto* tool = new CCreateModelClipDlg;
    tool->SetObjectList({model});
    tool->Create(CCreateModelClipDlg::TemplateId);
    CORVAView view(&td.doc, nullptr);
    view.GetOpenGL().Resize(kPixels, kPixels);
    view.OnUpdate(0);
    view.SetInteractionElement(tool);
    view.SetKeepSceneFrame(true);
    // The work the view does after a mesh's first frame while the user is idle
    // (display lists), as in the running program.
    view.OnDraw();
    while (view.DoPendingDrawWork(1.0)) {
    }
    std::printf("clip tool over the view: jaw of %d triangles, %d x %d pixels, %d rounds of %d events\n",
                model->GetNumTriangles(), kPixels, kPixels, rounds, events);
    view.MarkSceneChanged();
    view.OnDraw();
    glFinish();

    // One event: a turn step, every fourth a wheel step.
    int step = 0;
    // mode 0: the scene changed; 1: the scene changed and an overlay paint
    // is asked for (the frame is kept); 2: an overlay paint alone.
    auto event = [&](int mode) {
        const auto t0 = orvena::bench::Clock::now();
        if (step % 4 == 3) {
            tool->OnMouseWheel(0, (step / 4) % 2 ? 120 : -120, kPixels / 2, kPixels / 2);
        } else {
            tool->OnDragMove(kPixels / 2 + 1 + step % 40, kPixels / 2, 0);
        }
        ++step;
        if (mode != 2)
            view.MarkSceneChanged();
        if (mode != 0)
            view.RedrawOverlay();   // what the main window does for the tool's overlay redraw
        view.OnDraw();
        glFinish();
        return Ms(t0);
    };

    const char* names[3] = {"full render, no frame kept", "full render, frame kept", "overlay paint"};
    std::vector<double> all[3], overlayRatios, keepingRatios;
    size_t differing = 0;
    tool->OnDragBegin(kPixels / 2, kPixels / 2);
    for (int round = 0; round < rounds; ++round) {
        orvena::bench::EventStats stats[3];
        for (int mode = 0; mode < 3; ++mode) {
            view.SetKeepSceneFrame(mode != 0);
            if (mode == 2) {   // the frame to paint over
                view.RedrawOverlay();
                view.OnDraw();
                glFinish();
            }
            std::vector<double> ms;
            for (int i = 0; i < events; ++i)
                ms.push_back(event(mode));
            stats[mode] = orvena::bench::SummariseEvents(ms);
            all[mode].insert(all[mode].end(), ms.begin(), ms.end());
            if (mode == 2) {
                const orvena::bench::Frame overlaid = orvena::bench::ReadFrame(kPixels, kPixels);
                view.MarkSceneChanged();
                view.OnDraw();
                glFinish();
                differing += orvena::bench::Differences(overlaid, orvena::bench::ReadFrame(kPixels, kPixels));
            }
        }
        overlayRatios.push_back(stats[2].p95 / stats[0].p95);
        keepingRatios.push_back(stats[1].median / stats[0].median);
        std::printf(
            "  round %d: p95 full %.2f ms, keeping %.2f ms, overlay %.2f ms; overlay / full %.3f, keeping / "
            "full (medians) %.3f\n",
            round + 1, stats[0].p95, stats[1].p95, stats[2].p95, overlayRatios.back(), keepingRatios.back());
    }
    tool->OnDragEnd(kPixels / 2, kPixels / 2);
    const uint64_t overlayPaints = view.GetOverlayPaintCount();
    view.SetInteractionElement(nullptr);
    tool->OnBnClickedCancel();

    for (int mode = 0; mode < 3; ++mode) {
        const orvena::bench::EventStats e = orvena::bench::SummariseEvents(all[mode]);
        std::printf("  %-27s median %6.2f ms, 95th percentile %6.2f ms, max %6.2f ms\n", names[mode], e.median, e.p95,
                    e.max);
    }
    std::printf("  overlay paints over the kept frame: %llu of %d\n", static_cast<unsigned long long>(overlayPaints),
                rounds * events);
    if (differing == 0)
        std::printf("  overlay frames against full renders of the same state: identical\n");
    else
        std::printf("  overlay frames against full renders of the same state: %zu values DIFFER\n", differing);
    const orvena::bench::EventStats overlay = orvena::bench::SummariseEvents(all[2]);
    std::printf("goal: an overlay event's 95th percentile <= %.0f ms: %.2f ms (%s)\n", kGoalMs, overlay.p95,
                overlay.p95 <= kGoalMs ? "met" : "MISSED");
    std::sort(keepingRatios.begin(), keepingRatios.end());
    std::printf("median ratio keeping / full (medians): %.3f\n", keepingRatios[keepingRatios.size() / 2]);
    std::sort(overlayRatios.begin(), overlayRatios.end());
    std::printf("median ratio overlay / full (95th percentiles): %.3f\n", overlayRatios[overlayRatios.size() / 2]);

    // The moving object: events shift it by 0.05 mm and back.
    auto* ball = new CObjTriMesh(orvena::test::MakeSphere(40, 60, 3.0f));
    {
        float x0 = 0, x1 = 0, y0 = 0, y1 = 0, z0 = 0, z1 = 0;
        model->GetBoundingBox(x0, x1, y0, y1, z0, z1);
        for (CORVAPt& p : ball->m_vPoints) {
            p.x += 0.5f * (x0 + x1);
            p.y += 0.5f * (y0 + y1);
            p.z += z1;
        }
    }
    ball->UpdateNormals(false);
    ball->ComputeBoundingBox();
    ball->SetColor(0xFFFF00u);
    td.doc.AddObject(nullptr, ball, 0);
    MovingObjectTool mover;
    mover.object = ball;
    view.SetInteractionElement(&mover);
    std::printf("a tool's moving object of %d triangles over the jaw\n", ball->GetNumTriangles());
    int shift = 0;
    auto moveEvent = [&](bool overlay) {
        const auto t0 = orvena::bench::Clock::now();
        const float dx = (shift++ % 2) ? -0.05f : 0.05f;
        for (CORVAPt& p : ball->m_vPoints)
            p.x += dx;
        ball->ComputeBoundingBox();
        if (overlay)
            view.RedrawOverlay();
        else
            view.MarkSceneChanged();
        view.OnDraw();
        glFinish();
        return Ms(t0);
    };
    std::vector<double> moveAll[2], moveRatios;
    size_t moveDiffering = 0;
    for (int round = 0; round < rounds; ++round) {
        orvena::bench::EventStats stats[2];
        for (int mode = 0; mode < 2; ++mode) {
            view.SetKeepSceneFrame(mode == 1);
            if (mode == 1) {
                view.RedrawOverlay();
                view.OnDraw();
                glFinish();
            }
            std::vector<double> ms;
            for (int i = 0; i < events; ++i)
                ms.push_back(moveEvent(mode == 1));
            stats[mode] = orvena::bench::SummariseEvents(ms);
            moveAll[mode].insert(moveAll[mode].end(), ms.begin(), ms.end());
            if (mode == 1) {
                const orvena::bench::Frame overlaid = orvena::bench::ReadFrame(kPixels, kPixels);
                view.MarkSceneChanged();
                view.OnDraw();
                glFinish();
                moveDiffering += orvena::bench::Differences(overlaid, orvena::bench::ReadFrame(kPixels, kPixels));
            }
        }
        moveRatios.push_back(stats[1].p95 / stats[0].p95);
        std::printf("  round %d: p95 full %.2f ms, overlay %.2f ms; overlay / full %.3f\n", round + 1, stats[0].p95,
                    stats[1].p95, moveRatios.back());
    }
    const uint64_t movePaints = view.GetOverlayPaintCount() - overlayPaints;
    view.SetInteractionElement(nullptr);
    const char* moveNames[2] = {"moved, full render", "moved, over the kept frame"};
    for (int mode = 0; mode < 2; ++mode) {
        const orvena::bench::EventStats e = orvena::bench::SummariseEvents(moveAll[mode]);
        std::printf("  %-27s median %6.2f ms, 95th percentile %6.2f ms, max %6.2f ms\n", moveNames[mode], e.median,
                    e.p95, e.max);
    }
    std::printf("  moves painted over the kept frame: %llu of %d\n", static_cast<unsigned long long>(movePaints),
                rounds * events);
    if (moveDiffering == 0)
        std::printf("  moved frames against full renders of the same state: identical\n");
    else
        std::printf("  moved frames against full renders of the same state: %zu values DIFFER\n", moveDiffering);
    const orvena::bench::EventStats moved = orvena::bench::SummariseEvents(moveAll[1]);
    std::printf("goal: a move's 95th percentile <= %.0f ms: %.2f ms (%s)\n", kGoalMs, moved.p95,
                moved.p95 <= kGoalMs ? "met" : "MISSED");
    std::sort(moveRatios.begin(), moveRatios.end());
    std::printf("median ratio moved overlay / full (95th percentiles): %.3f\n", moveRatios[moveRatios.size() / 2]);
    orvena::bench::PrintLoad("after");
    return 0;
}
