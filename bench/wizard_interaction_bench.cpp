// The tray wizard as the views' element on the synthetic jaw of about 300 k
// triangles with two implant posts of diameter 4, driven headless through the
// tests' recording views with a fixed camera looking down on the jaw:
// - step 3: a replayed sweep of mouse moves over the two implant cylinders
//   (highlight under the mouse, FindElementAt) and back;
// - step 4: the contour handed back by the curve tool on the jaw as the work
//   model, then hover moves along it (control-point pick), a press on it and
//   a drag of the point with the left button down, and the release.
// Per event: milliseconds, median, 95th percentile and maximum (goal: at most
// 50 ms per event).
//
// Then the step-4 hover with its paint: a view of the document and the wizard
// in a 1000 x 800 headless GL context (display lists compiled), each event the
// hover move, the view's paint and glFinish, two ways alternated round by
// round (A B A B A B): full (every event renders the whole scene) and overlay
// (the view keeps its frame of the scene without the curves; the event paints
// the curves, the control-point markers and the rest over it, as the
// highlights and the editors' selection ask); every overlay round's last frame
// compared with a full render of the same state (colour and depth), the ratio
// overlay / full of each round's 95th percentiles, their median and the load
// last. Goal: an overlay event's 95th percentile <= 16 ms. The same for the
// drag of a control point with its paint (a press, 40 drag steps and the
// release per round; the press's render keeps the frame).
//
// The program always exits 0.
//
// Usage: wizard_interaction_bench

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "FrameCompare.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVAView.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "support/GLContext.h"
#include "support/ToolTestSupport.h"
#include "tray/TrayFixtures.h"
#include "tray/wizard/CKerbixWizardDlg.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr int kWidth = 1000;
constexpr int kHeight = 800;
constexpr double kEventGoalMs = 50.0;
constexpr double kPaintGoalMs = 16.0;
constexpr int kPaintRounds = 3;

// The curve tool as the wizard hears it end.
class CurveToolStub final : public CInteractionDlg {
public:
    CurveToolStub() : CInteractionDlg(EmptyTemplate) {}
    void EndAccepted(int code)
    {
        EndInteraction();
        parentTool->OnChildToolEnded(code, 1);
    }
};

CObjTriMesh* AddMesh(CORVADoc& doc, const CObjTriMesh& mesh, const char* name)
{
    auto* copy = new CObjTriMesh(mesh);
    doc.AddObject(nullptr, copy, 1);
    copy->SetName(name);
    return copy;
}

void Print(const char* what, const std::vector<double>& ms)
{
    const orvena::bench::EventStats s = orvena::bench::SummariseEvents(ms);
    std::printf("  %s: %zu events, median %.2f ms, 95th percentile %.2f ms, max %.2f ms (goal %.0f ms: %s)\n", what,
                ms.size(), s.median, s.p95, s.max, kEventGoalMs, s.max <= kEventGoalMs ? "met" : "missed");
}

}   // namespace

int main()
{
    std::printf("Building the jaw with two implant posts (%d triangles asked)...\n", orvena::bench::kJawTriangles);
    const Clock::time_point buildStart = Clock::now();
    orvena::test::JawWithImplantPosts jaw = orvena::test::MakeJawWithImplantPosts(orvena::bench::kJawTriangles);
    std::printf("  %d triangles in %.2f s\n", jaw.model.GetNumTriangles(), Seconds(buildStart));

    orvena::test::ToolDocument td;
    td.app.m_Settings.m_nAutoSave = 0;
    CObjTriMesh& model = jaw.model;
    model.ComputeBoundingBox();
    float lo[3], hi[3];
    model.GetBoundingBox(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
    const float centre[2] = {0.5f * (lo[0] + hi[0]), 0.5f * (lo[1] + hi[1])};
    const float half = 0.6f * std::max(hi[0] - lo[0], hi[1] - lo[1]);
    td.views.Main().LookDownZ(centre[0], centre[1], half, kWidth, kHeight);
    const auto toClient = [&](const float* w) {
        std::array<int, 2> p = {0, 0};
        td.views.Main().GetOpenGL().WorldToClient(w[0], w[1], w[2], p[0], p[1]);
        return p;
    };

    AddMesh(td.doc, model, "ImportedModel");
    AddMesh(td.doc, model, "MatModel");
    AddMesh(td.doc, model, "WaxModel");
    auto* direction = new CObjPtCloud;
    const float origin[3] = {0.0f, 0.0f, 0.0f}, up[3] = {0.0f, 0.0f, 1.0f};
    direction->AddPoint(CORVAPt::At(origin, 0, up));
    direction->AddPoint(CORVAPt::At(origin, 0, up));
    td.doc.AddObject(nullptr, direction, 1);
    direction->SetName("OptDir");
    for (int post = 0; post < 2; ++post) {
        CObjTriMesh cylinder = orvena::test::MakeImplantCylinder(jaw.posts[post], "ImpCyl");
        AddMesh(td.doc, cylinder, "ImpCyl")->SetColor(CKerbixWizardDlg::ElementColour);
    }

    auto* wizard = new CKerbixWizardDlg;
    wizard->m_nResumeStep = 3;
    wizard->Create(CKerbixWizardDlg::TemplateId);
    td.views.Main().LookDownZ(centre[0], centre[1], half, kWidth, kHeight);

    // Step 3: back and forth through both posts' pixels.
    std::printf("\nStep 3, highlight under the mouse:\n");
    std::vector<double> step3;
    const std::array<int, 2> a = toClient(jaw.posts[0].position.data());
    const std::array<int, 2> b = toClient(jaw.posts[1].position.data());
    for (int pass = 0; pass < 3; ++pass)
        for (int i = -50; i <= 150; ++i) {
            const int x = a[0] + (b[0] - a[0]) * i / 100;
            const int y = a[1] + (b[1] - a[1]) * i / 100;
            const Clock::time_point start = Clock::now();
            wizard->OnMouseMove(x, y, 0);
            step3.push_back(1000.0 * Seconds(start));
        }
    Print("moves", step3);

    // Step 4: a contour on the jaw, from rays down onto it along an ellipse
    // inside its footprint.
    CObjTriMesh* work = AddMesh(td.doc, model, "WorkModel");
    const float edge = work->GetAverageEdgeLength();
    CORVAMeshGrid* grid = work->GetMeshGrid(3.0f * edge);
    auto* contour = new CObjPtCloud;
    const float rx = 0.3f * (hi[0] - lo[0]), ry = 0.3f * (hi[1] - lo[1]);
    const float down[3] = {0.0f, 0.0f, -1.0f};
    for (int i = 0; i < 400; ++i) {
        const float t = 6.2831853f * static_cast<float>(i) / 400.0f;
        const float from[3] = {centre[0] + rx * std::cos(t), centre[1] + ry * std::sin(t), hi[2] + 1.0f};
        int triangle = -1;
        float hit[3];
        grid->IntersectRay(from, down, triangle, hit, nullptr);
        if (triangle >= 0)
            contour->AddPoint(CORVAPt::At(hit));
    }
    contour->ComputeBoundingBox();
    td.doc.AddObject(nullptr, contour, 1);
    contour->SetName("TrayBoundaryCurve");
    wizard->m_nStep = 4;
    td.app.m_bControlPoints = 1;
    {
        CurveToolStub tool;
        tool.parentTool = wizard;
        tool.EndAccepted(15);
    }
    std::printf("\nStep 4, contour of %zu points on the work model:\n", contour->m_vPoints.size());
    std::vector<double> hover, drag;
    const size_t n = contour->m_vPoints.size();
    for (size_t i = 0; i < n && n > 0; i += 2) {
        const std::array<int, 2> p = toClient(&contour->m_vPoints[i].x);
        const Clock::time_point start = Clock::now();
        wizard->OnMouseMove(p[0] + (i % 7 == 0 ? 15 : 0), p[1], 0);
        hover.push_back(1000.0 * Seconds(start));
    }
    Print("hover moves", hover);

    // The hover with its paint, full and over the kept frame.
    {
        orvena::test::GLContext gl(kWidth, kHeight);
        if (!gl.IsValid() || !gl.MakeCurrent()) {
            std::printf("\nno headless GL context: %s\n", gl.Error().c_str());
        } else {
            glViewport(0, 0, kWidth, kHeight);
            orvena::bench::PrintLoad("before the paints");
            orvena::test::PaintingViewSet views;
            CORVAView view(&td.doc, &td.app);
            view.GetOpenGL().Resize(kWidth, kHeight);
            view.OnUpdate(0);
            view.SetInteractionElement(wizard);
            views.painting = {&view};
            td.doc.SetViewSet(&views);
            view.OnDraw();
            while (view.DoPendingDrawWork(1.0)) {
            }
            size_t point = 0;
            const auto paintEvent = [&](bool overlay) {
                const std::array<int, 2> p = toClient(&contour->m_vPoints[point].x);
                point = (point + 3) % n;
                const Clock::time_point start = Clock::now();
                wizard->OnMouseMove(p[0] + (point % 7 == 0 ? 15 : 0), p[1], 0);
                if (!overlay)
                    view.MarkSceneChanged();
                view.OnDraw();
                glFinish();
                return 1000.0 * Seconds(start);
            };
            std::vector<double> paints[2], ratios;
            size_t differing = 0;
            const uint64_t rendersBefore = view.GetRenderCount();
            uint64_t overlayRenders = 0;
            for (int round = 0; round < kPaintRounds && n > 0; ++round) {
                orvena::bench::EventStats stats[2];
                for (int mode = 0; mode < 2; ++mode) {
                    view.SetKeepSceneFrame(mode == 1);
                    if (mode == 1) {   // the frame to paint over
                        view.MarkSceneChanged();
                        view.RedrawOverlay();
                        view.OnDraw();
                        glFinish();
                    }
                    const uint64_t renders = view.GetRenderCount();
                    std::vector<double> ms;
                    for (size_t i = 0; i < n / 3; ++i)
                        ms.push_back(paintEvent(mode == 1));
                    if (mode == 1)
                        overlayRenders += view.GetRenderCount() - renders;
                    stats[mode] = orvena::bench::SummariseEvents(ms);
                    paints[mode].insert(paints[mode].end(), ms.begin(), ms.end());
                    if (mode == 1) {
                        const orvena::bench::Frame overlaid = orvena::bench::ReadFrame(kWidth, kHeight);
                        view.MarkSceneChanged();
                        view.OnDraw();
                        glFinish();
                        differing += orvena::bench::Differences(overlaid, orvena::bench::ReadFrame(kWidth, kHeight));
                    }
                }
                ratios.push_back(stats[1].p95 / stats[0].p95);
                std::printf("  round %d: p95 full %.2f ms, overlay %.2f ms; overlay / full %.3f\n", round + 1,
                            stats[0].p95, stats[1].p95, ratios.back());
            }
            std::printf("\nStep 4, hover with the paint of a %d x %d view (%llu renders in all):\n", kWidth, kHeight,
                        static_cast<unsigned long long>(view.GetRenderCount() - rendersBefore));
            const char* names[2] = {"full render", "over the kept frame"};
            for (int mode = 0; mode < 2; ++mode) {
                const orvena::bench::EventStats e = orvena::bench::SummariseEvents(paints[mode]);
                std::printf("  %-20s median %6.2f ms, 95th percentile %6.2f ms, max %6.2f ms\n", names[mode], e.median,
                            e.p95, e.max);
            }
            std::printf("  overlay events that rendered the scene: %llu of %zu\n",
                        static_cast<unsigned long long>(overlayRenders), paints[1].size());
            if (differing == 0)
                std::printf("  overlay frames against full renders of the same state: identical\n");
            else
                std::printf("  overlay frames against full renders of the same state: %zu values DIFFER\n", differing);
            if (!paints[1].empty()) {
                const orvena::bench::EventStats overlay = orvena::bench::SummariseEvents(paints[1]);
                std::printf("goal: an overlay event's 95th percentile <= %.0f ms: %.2f ms (%s)\n", kPaintGoalMs,
                            overlay.p95, overlay.p95 <= kPaintGoalMs ? "met" : "MISSED");
                std::sort(ratios.begin(), ratios.end());
                std::printf("median ratio overlay / full (95th percentiles): %.3f\n", ratios[ratios.size() / 2]);
            }
            // The drag of a control point with its paint: a press on the
            // contour at a quarter of it, 40 drag steps and the release per
            // round, full and over the kept frame alternated.
            const std::array<int, 2> q = toClient(&contour->m_vPoints[n / 4].x);
            std::vector<double> drags[2], dragRatios;
            uint64_t dragRenders = 0, dragOverlays = 0;
            size_t dragDiffering = 0;
            for (int round = 0; round < kPaintRounds && n > 0; ++round) {
                orvena::bench::EventStats stats[2];
                for (int mode = 0; mode < 2; ++mode) {
                    view.SetKeepSceneFrame(mode == 1);
                    wizard->OnMouseMove(q[0], q[1], 0);
                    wizard->OnLButtonDown(q[0], q[1], MouseKeyLeft);
                    view.RedrawOverlay();   // the press's render keeps the frame
                    view.OnDraw();
                    glFinish();
                    const uint64_t renders = view.GetRenderCount(), overlays = view.GetOverlayPaintCount();
                    std::vector<double> ms;
                    for (int i = 1; i <= 40; ++i) {
                        const int d = (i <= 20 ? i : 40 - i) + round;
                        const Clock::time_point start = Clock::now();
                        wizard->OnMouseMove(q[0] + d / 2, q[1] + d / 3, MouseKeyLeft);
                        if (mode == 0)
                            view.MarkSceneChanged();
                        view.OnDraw();
                        glFinish();
                        ms.push_back(1000.0 * Seconds(start));
                    }
                    if (mode == 1) {
                        dragRenders += view.GetRenderCount() - renders;
                        dragOverlays += view.GetOverlayPaintCount() - overlays;
                        const orvena::bench::Frame overlaid = orvena::bench::ReadFrame(kWidth, kHeight);
                        view.MarkSceneChanged();
                        view.OnDraw();
                        glFinish();
                        dragDiffering += orvena::bench::Differences(overlaid,
                                                                    orvena::bench::ReadFrame(kWidth, kHeight));
                    }
                    wizard->OnLButtonUp(q[0], q[1], 0);
                    stats[mode] = orvena::bench::SummariseEvents(ms);
                    drags[mode].insert(drags[mode].end(), ms.begin(), ms.end());
                }
                dragRatios.push_back(stats[1].p95 / stats[0].p95);
                std::printf("  drag round %d: p95 full %.2f ms, overlay %.2f ms; overlay / full %.3f\n", round + 1,
                            stats[0].p95, stats[1].p95, dragRatios.back());
            }
            std::printf("\nStep 4, drag of a control point with the paint:\n");
            for (int mode = 0; mode < 2; ++mode) {
                const orvena::bench::EventStats e = orvena::bench::SummariseEvents(drags[mode]);
                std::printf("  %-20s median %6.2f ms, 95th percentile %6.2f ms, max %6.2f ms\n", names[mode], e.median,
                            e.p95, e.max);
            }
            std::printf("  drag steps painted over the kept frame: %llu of %zu; that rendered the scene: %llu\n",
                        static_cast<unsigned long long>(dragOverlays), drags[1].size(),
                        static_cast<unsigned long long>(dragRenders));
            if (dragDiffering == 0)
                std::printf("  dragged frames against full renders of the same state: identical\n");
            else
                std::printf("  dragged frames against full renders of the same state: %zu values DIFFER\n",
                            dragDiffering);
            if (!drags[1].empty()) {
                const orvena::bench::EventStats overlay = orvena::bench::SummariseEvents(drags[1]);
                std::printf("goal: a painted drag step's 95th percentile <= %.0f ms: %.2f ms (%s)\n", kPaintGoalMs,
                            overlay.p95, overlay.p95 <= kPaintGoalMs ? "met" : "MISSED");
                std::sort(dragRatios.begin(), dragRatios.end());
                std::printf("median ratio dragged overlay / full (95th percentiles): %.3f\n",
                            dragRatios[dragRatios.size() / 2]);
            }
            orvena::bench::PrintLoad("after the paints");
            view.SetInteractionElement(nullptr);
            td.doc.SetViewSet(&td.views);
        }
    }
    if (n > 0) {
        const std::array<int, 2> p = toClient(&contour->m_vPoints[n / 4].x);
        wizard->OnMouseMove(p[0], p[1], 0);
        Clock::time_point start = Clock::now();
        wizard->OnLButtonDown(p[0], p[1], MouseKeyLeft);
        drag.push_back(1000.0 * Seconds(start));
        for (int i = 1; i <= 120; ++i) {
            const int d = i <= 60 ? i : 120 - i;
            start = Clock::now();
            wizard->OnMouseMove(p[0] + d / 2, p[1] + d / 3, MouseKeyLeft);
            drag.push_back(1000.0 * Seconds(start));
        }
        start = Clock::now();
        wizard->OnLButtonUp(p[0], p[1], 0);
        drag.push_back(1000.0 * Seconds(start));
        std::printf("  selected curve %d\n", wizard->m_nSelectedCurve);
    }
    Print("press, drag and release", drag);

    wizard->m_bModified = false;
    wizard->DestroyWindow();
    return 0;
}
