// Wheel notches of the 3D modelling tool on the 500 k-triangle synthetic jaw
// in a headless GL context of 1000 x 1000 pixels, driven as the tests drive
// it: the tool opened with maxima of 100 x the average edge length (R a
// tenth of that), a modelling pick near the top of the ridge, then notches up
// and down. A notch is the tool's wheel handler (material trackbar,
// displacement of the area with its limits), the paint of a view that shows
// the document and the tool as the main window's view does, and glFinish.
//
// Two ways of painting, alternated round by round in one run (A B A B ...):
//   full     the view keeps no frame: every notch renders the whole scene
//            (as every notch did before the tool drew its steady part);
//   partial  the view keeps its frame as the program's views do: the pick's
//            render keeps the mesh without the area, and each notch paints
//            the displaced area and the markers over it.
// Each round starts with a modelling pick (the step before committed) and
// its paint, timed apart. After every partial round the last frame is
// compared with a full render of the same state by a view that keeps no
// frame (colour and depth): "identical" or the count of differing values;
// the hash of the last partial frame is printed. Per way the median and
// 95th percentile per notch; per round the ratio partial / full (95th
// percentiles), their median, and the load average before and after come
// last. Goal: a notch's 95th percentile <= 33 ms (counted at a load below 4).
// The peer line: the mesh's own drawing (its Draw, as every paint without the
// tool) over the same viewport.
// With "radius" as the fourth argument each pick is an area pick (Ctrl) and
// the notches step the radius: the steps inside the area's envelope (twice
// the radius at the pick) paint over the frame of the mesh without it, a
// step beyond it makes a larger one and renders the scene anew only where the
// triangles that entered it lie on the screen (timed apart as well).
// Arguments: rounds (3), notches per round (24), jaw triangles (500000),
// "radius" (off). The program always exits 0.

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "FrameCompare.h"
#include "modelling/C3DModellingDlg.h"
#include "modelling/ModellingDialogs.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "support/GLContext.h"
#include "support/SyntheticJaw.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr int kPixels = 1000;
constexpr double kGoalMs = 33.0;

double Ms(Clock::time_point since) { return 1000.0 * Seconds(since); }

}   // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int notches = argc > 2 ? std::max(6, std::atoi(argv[2])) : 24;
    const int triangles = argc > 3 ? std::max(1000, std::atoi(argv[3])) : 500000;
    const bool radius = argc > 4 && std::string(argv[4]) == "radius";
    orvena::test::GLContext gl(kPixels, kPixels);
    if (!gl.IsValid() || !gl.MakeCurrent()) {
        std::printf("no headless GL context: %s\n", gl.Error().c_str());
        return 0;
    }
    glViewport(0, 0, kPixels, kPixels);
    orvena::bench::PrintLoad("before");

    orvena::test::ToolDocument td;
    orvena::test::PaintingViewSet views;
    td.doc.SetViewSet(&views);
    auto* jaw = new CObjTriMesh(orvena::test::MakeSyntheticJaw(triangles));
    jaw->UpdateNormals(false);
    jaw->ComputeBoundingBox();
    jaw->SetName("Jaw");
    td.doc.AddObject(nullptr, jaw, 0);
    float box[6];
    jaw->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    const float cx = (box[0] + box[1]) / 2, cy = (box[2] + box[3]) / 2;
    const float half = std::max(box[1] - box[0], box[3] - box[2]) / 2;
    td.views.Main().LookDownZ(cx, cy, half, kPixels, kPixels);
    views.Main().LookDownZ(cx, cy, half, kPixels, kPixels);
    // The painting view and the reference that keeps no frame, turned a
    // little so that the raised area hides some of the jaw behind it.
    CORVAView view(&td.doc, &td.app), reference(&td.doc, &td.app);
    for (CORVAView* v : {&view, &reference}) {
        v->GetOpenGL().Resize(kPixels, kPixels);
        v->OnUpdate(0);
        v->GetOpenGL().RotateFree(0, -200);
    }
    views.painting = {&view, &reference};

    const float maxima = 100.0f * jaw->GetAverageEdgeLength();
    std::printf(
        "3D modelling: jaw of %d triangles, %d vertices; maxima %.2f mm, R %.2f mm; %d x %d pixels, %d rounds "
        "of %d notches%s\n",
        jaw->GetNumTriangles(), jaw->GetNumPoints(), maxima, maxima / 10.0f, kPixels, kPixels, rounds, notches,
        radius ? ", area picks and radius notches" : "");

    // The peer: the mesh's own drawing.
    gl.SetupOrtho(cx - half, cx + half, cy - half, cy + half);
    glEnable(GL_LIGHT0);
    std::vector<double> plain;
    for (int i = 0; i < 8; ++i) {
        const auto start = Clock::now();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        jaw->Draw(1, 0);
        glFinish();
        plain.push_back(Ms(start));
    }

    const auto opening = Clock::now();
    orvena::modelling::Open3DModellingDialog(td.doc, *jaw, maxima, maxima, {});
    auto* tool = dynamic_cast<C3DModellingDlg*>(views.Current());
    if (!tool) {
        std::printf("the tool did not open\n");
        return 0;
    }
    const double openMs = Ms(opening);
    view.SetInteractionElement(tool);
    reference.SetInteractionElement(tool);
    // The picks: the highest triangles of the working mesh (on top of the
    // ridge), a different one each round.
    CObjTriMesh* working = tool->m_pWorkingMesh;
    std::vector<std::pair<float, int>> high;
    for (int t = 0; t < working->GetNumTriangles(); ++t) {
        const CORVAMeshTri& tri = working->m_vTriangles[static_cast<size_t>(t)];
        high.push_back({working->m_vPoints[static_cast<size_t>(tri.i0)].z, t});
    }
    std::sort(high.begin(), high.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    auto pick = [&](int round) {
        const int triangle = high[static_cast<size_t>(round * 997) % std::min<size_t>(high.size(), 20000)].second;
        const CORVAMeshTri& tri = working->m_vTriangles[static_cast<size_t>(triangle)];
        float hit[3] = {0.0f, 0.0f, 0.0f};
        for (int corner : {tri.i0, tri.i1, tri.i2}) {
            const CORVAPt& p = working->m_vPoints[static_cast<size_t>(corner)];
            hit[0] += p.x / 3.0f;
            hit[1] += p.y / 3.0f;
            hit[2] += p.z / 3.0f;
        }
        const int flags = radius ? MouseKeyLeft | MouseKeyControl : MouseKeyLeft;
        tool->OnBeforePick(0, 0, flags);
        tool->OnObjectPicked(working, -1, triangle, hit, flags);
    };

    const char* names[2] = {"full", "partial"};
    std::vector<double> all[2], picks[2], handler, ratios, partNotches;
    uint64_t lastHash = 0;
    size_t differing = 0, renderedNotches = 0;
    int pickCount = 0;
    for (int round = 0; round < rounds; ++round) {
        orvena::bench::EventStats stats[2];
        for (int mode = 0; mode < 2; ++mode) {
            view.SetKeepSceneFrame(mode == 1);
            auto start = Clock::now();
            pick(pickCount++);
            view.OnDraw();
            glFinish();
            picks[mode].push_back(Ms(start));
            std::vector<double> ms;
            for (int n = 0; n < notches; ++n) {
                const int delta = (n / 6) % 2 == 0 ? 120 : -120;   // six up, six down, ...
                const uint64_t renders = view.GetRenderCount(), parts = view.GetPartRenderCount();
                start = Clock::now();
                tool->OnMouseWheelModel(delta);
                if (mode == 1)
                    handler.push_back(Ms(start));
                view.OnDraw();
                glFinish();
                ms.push_back(Ms(start));
                if (mode == 1 && view.GetRenderCount() != renders)
                    ++renderedNotches;
                if (mode == 1 && view.GetPartRenderCount() != parts)
                    partNotches.push_back(ms.back());
            }
            stats[mode] = orvena::bench::SummariseEvents(ms);
            all[mode].insert(all[mode].end(), ms.begin(), ms.end());
            if (mode == 1) {
                const orvena::bench::Frame last = orvena::bench::ReadFrame(kPixels, kPixels);
                lastHash = orvena::bench::Hash(last);
                reference.MarkSceneChanged();
                reference.OnDraw();
                glFinish();
                const orvena::bench::Frame full = orvena::bench::ReadFrame(kPixels, kPixels);
                differing += orvena::bench::Differences(last, full);
            }
        }
        ratios.push_back(stats[1].p95 / stats[0].p95);
        std::printf("  round %d: p95 full %.2f ms, partial %.2f ms; partial / full %.3f\n", round + 1, stats[0].p95,
                    stats[1].p95, ratios.back());
    }
    std::printf("  area: %zu vertices, %zu triangles; opening %.0f ms\n", tool->m_Core.m_vAreaVertices.size(),
                tool->m_Core.m_vAreaTriangles.size(), openMs);
    view.SetInteractionElement(nullptr);
    reference.SetInteractionElement(nullptr);
    tool->OnCancel();
    td.doc.SetViewSet(&td.views);

    for (int mode = 0; mode < 2; ++mode) {
        const orvena::bench::EventStats e = orvena::bench::SummariseEvents(all[mode]);
        std::printf(
            "  notch, %-8s median %6.2f ms, 95th percentile %6.2f ms, max %6.2f ms; the pick with its frame "
            "median %6.2f ms\n",
            names[mode], e.median, e.p95, e.max, orvena::bench::Median(picks[mode]));
    }
    std::printf("  of which the wheel handler: median %.2f ms\n", orvena::bench::Median(handler));
    std::printf("  partial notches that rendered the whole scene: %zu of %d\n", renderedNotches, rounds * notches);
    if (!partNotches.empty()) {
        const orvena::bench::EventStats e = orvena::bench::SummariseEvents(partNotches);
        std::printf("  partial notches that rendered the changed part anew: %zu, median %.2f ms, max %.2f ms\n",
                    partNotches.size(), e.median, e.max);
    }
    std::printf("  the mesh's own drawing (peer): median %.1f ms\n", orvena::bench::Median(plain));
    if (differing == 0)
        std::printf("  partial frames against full renders of the same state: identical (last frame %016llx)\n",
                    static_cast<unsigned long long>(lastHash));
    else
        std::printf("  partial frames against full renders of the same state: %zu values DIFFER\n", differing);
    const orvena::bench::EventStats partial = orvena::bench::SummariseEvents(all[1]);
    std::printf("goal: a notch's 95th percentile <= %.0f ms: %.2f ms (%s)\n", kGoalMs, partial.p95,
                partial.p95 <= kGoalMs ? "met" : "MISSED");
    std::printf("median ratio partial / full (95th percentiles): %.3f\n", orvena::bench::Median(ratios));
    orvena::bench::PrintLoad("after");
    return 0;
}
