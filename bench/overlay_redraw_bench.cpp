// Tool events that change only the overlay, painted by the view in a
// headless GL context of 1000 x 1000 pixels on the synthetic jaw of about
// 300 k triangles: the clipping-plane tool ("Unify Z-Level") open in a top
// view, each event a plate turn (left drag step) or a wheel step (plate
// scaled), the tool's handler, the view's paint (OnDraw) and glFinish timed
// together.
//
// Two ways of painting, alternated round by round in one run (A B A B A B):
//   full     every event renders the whole scene, as a redraw of the view
//            does (the scene marked changed after the handler);
//   overlay  the event asks for an overlay paint only, as the tool does: the
//            view copies its kept frame of the scene back and draws the plate.
// After every overlay round the same state is rendered fully and compared
// pixel by pixel (colour and depth): "identical" or the count of differing
// values. Per mode the median and 95th percentile per event; per round pair
// the ratio overlay / full of the 95th percentiles, their median, and the
// load average before and after come last. Goal: the overlay event's 95th
// percentile <= 16 ms (counted at a load below 4).
// Arguments: rounds (3), events per round (80). The program always exits 0.

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchSupport.h"
#include "modelling/CCreateModelClipDlg.h"
#include "objects/CObjTriMesh.h"
#include "support/GLContext.h"
#include "support/ToolTestSupport.h"

namespace {

constexpr int kPixels = 1000;
constexpr double kGoalMs = 16.0;

double Ms(orvena::bench::Clock::time_point since) { return 1000.0 * orvena::bench::Seconds(since); }

void PrintLoad(const char* when)
{
    double load[3] = {0.0, 0.0, 0.0};
    if (getloadavg(load, 3) < 0)
        load[0] = load[1] = load[2] = -1.0;
    std::printf("load average %s: %.2f %.2f %.2f\n", when, load[0], load[1], load[2]);
}

struct Frame {
    std::vector<uint32_t> colour;
    std::vector<float> depth;
};

Frame ReadFrame()
{
    Frame f;
    f.colour.resize(static_cast<size_t>(kPixels) * kPixels);
    f.depth.resize(f.colour.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, kPixels, kPixels, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV, f.colour.data());
    glReadPixels(0, 0, kPixels, kPixels, GL_DEPTH_COMPONENT, GL_FLOAT, f.depth.data());
    return f;
}

size_t Differences(const Frame& a, const Frame& b)
{
    size_t n = 0;
    for (size_t i = 0; i < a.colour.size(); ++i)
        n += (a.colour[i] != b.colour[i]) + (a.depth[i] != b.depth[i]);
    return n;
}

}   // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int events = argc > 2 ? std::max(10, std::atoi(argv[2])) : 80;
    orvena::test::GLContext gl(kPixels, kPixels);
    if (!gl.IsValid() || !gl.MakeCurrent()) {
        std::printf("no headless GL context: %s\n", gl.Error().c_str());
        return 0;
    }
    glViewport(0, 0, kPixels, kPixels);
    PrintLoad("before");

    orvena::test::ToolDocument td;
    auto* model = new CObjTriMesh(orvena::test::MakeSyntheticJaw(orvena::bench::kJawTriangles));
    model->UpdateNormals(false);
    model->ComputeBoundingBox();
    model->SetName("Jaw");
    td.doc.AddObject(nullptr, model, 1);
    orvena::test::RecordingView& view = td.views.Main();
    view.GetOpenGL().Resize(kPixels, kPixels);
    view.OnUpdate(0);
    view.SetKeepSceneFrame(true);
    auto* tool = new CCreateModelClipDlg;
    tool->SetObjectList({model});
    tool->Create(CCreateModelClipDlg::TemplateId);
    std::printf("clip tool over the view: jaw of %d triangles, %d x %d pixels, %d rounds of %d events\n",
                model->GetNumTriangles(), kPixels, kPixels, rounds, events);
    view.MarkSceneChanged();
    view.OnDraw();
    glFinish();

    // One event: a turn step, every fourth a wheel step.
    int step = 0;
    auto event = [&](bool full) {
        const auto t0 = orvena::bench::Clock::now();
        if (step % 4 == 3) {
            tool->OnMouseWheel(0, (step / 4) % 2 ? 120 : -120, kPixels / 2, kPixels / 2);
        } else {
            tool->OnDragMove(kPixels / 2 + 1 + step % 40, kPixels / 2, 0);
        }
        ++step;
        if (full)
            view.MarkSceneChanged();
        view.OnDraw();
        glFinish();
        return Ms(t0);
    };

    std::vector<double> all[2], ratios;
    size_t differing = 0;
    tool->OnDragBegin(kPixels / 2, kPixels / 2);
    for (int round = 0; round < rounds; ++round) {
        double p95[2] = {0.0, 0.0};
        for (int mode = 0; mode < 2; ++mode) {   // 0 full, 1 overlay
            std::vector<double> ms;
            for (int i = 0; i < events; ++i)
                ms.push_back(event(mode == 0));
            p95[mode] = orvena::bench::SummariseEvents(ms).p95;
            all[mode].insert(all[mode].end(), ms.begin(), ms.end());
            if (mode == 1) {
                const Frame overlaid = ReadFrame();
                view.MarkSceneChanged();
                view.OnDraw();
                glFinish();
                differing += Differences(overlaid, ReadFrame());
            }
        }
        ratios.push_back(p95[1] / p95[0]);
        std::printf("  round %d: full p95 %.2f ms, overlay p95 %.2f ms, ratio %.3f\n", round + 1, p95[0], p95[1],
                    ratios.back());
    }
    tool->OnDragEnd(kPixels / 2, kPixels / 2);
    const uint64_t overlayPaints = view.GetOverlayPaintCount();
    tool->OnBnClickedCancel();

    const orvena::bench::EventStats full = orvena::bench::SummariseEvents(all[0]);
    const orvena::bench::EventStats overlay = orvena::bench::SummariseEvents(all[1]);
    std::printf("  full render per event:   median %.2f ms, 95th percentile %.2f ms, max %.2f ms\n", full.median,
                full.p95, full.max);
    std::printf("  overlay paint per event: median %.2f ms, 95th percentile %.2f ms, max %.2f ms (%llu paints)\n",
                overlay.median, overlay.p95, overlay.max, static_cast<unsigned long long>(overlayPaints));
    if (differing == 0)
        std::printf("  overlay frames against full renders of the same state: identical\n");
    else
        std::printf("  overlay frames against full renders of the same state: %zu values DIFFER\n", differing);
    std::printf("goal: an overlay event's 95th percentile <= %.0f ms: %.2f ms (%s)\n", kGoalMs, overlay.p95,
                overlay.p95 <= kGoalMs ? "met" : "MISSED");
    std::sort(ratios.begin(), ratios.end());
    std::printf("median ratio overlay / full (95th percentiles): %.3f\n", ratios[ratios.size() / 2]);
    PrintLoad("after");
    return 0;
}
