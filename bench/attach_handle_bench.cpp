// The attach handle tool on the initial tray of the synthetic jaw of about
// 300 k triangles (the order with the defaults run through the tests' step
// driver to the attachments step), driven headless as the tests drive it,
// looking straight down onto the front of the arch, with a handle of about
// 1.9 k vertices from a built-in geometry package written for the run:
// - a replayed hover stroke over the placed handle and its rings (the ray
//   tests against tray, work model, element, rings and axes on every move);
// - a drag stroke of the centre handle (the element slides on each move);
// - a turn stroke on the ring of axis 1;
//   each as milliseconds per event: median, 95th percentile and maximum
//   (goal: at most 50 ms per event);
// - the handle's finish: the trim at the tray's offset surface (goal: < 2 s).
//
// The program always exits 0.
//
// Usage: attach_handle_bench [triangles (default 300000)]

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
#include "tray/ElementPackages.h"
#include "tray/TrayStepDriver.h"
#include "tray/wizard/CKerbixAttachHandleDlg.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::PrintEventStats;
using orvena::bench::Seconds;
using orvena::bench::ToolOwner;
using Tool = CKerbixAttachHandleDlg;

constexpr int kPixels = 800;
constexpr float kHalfView = 20.0f;
constexpr double kEventGoalMs = 50.0;
constexpr double kFinishGoalSeconds = 2.0;
constexpr int kHoverEvents = 400;
constexpr int kDragEvents = 200;
// The pin of the element table.
constexpr int kPin = 7;

CObjTriMesh* Copy(CORVADoc& doc, const CObjTriMesh* mesh, const char* name)
{
    if (!mesh)
        return nullptr;
    auto* copy = new CObjTriMesh(*mesh);
    doc.AddObject(nullptr, copy, 0);
    copy->SetName(name);
    return copy;
}

}   // namespace

int main(int argc, char** argv)
{
    const int triangles = argc > 1 ? std::max(1000, std::atoi(argv[1])) : orvena::bench::kJawTriangles;
    CORVAMonitor* monitor = GetMonitor();
    const bool logging = monitor ? monitor->m_bLogging.load() : false;
    if (monitor)
        monitor->m_bLogging = false;

    std::unique_ptr<CObjTriMesh> tray, work, noGo;
    std::unique_ptr<CObjPtCloud> direction;
    {
        std::printf("Running the order to the attachments step (%d triangles asked)...\n", triangles);
        const auto start = Clock::now();
        orvena::platform::testing::TestServices services;
        orvena::test::TrayOrderOptions options;
        options.triangles = triangles;
        orvena::test::TrayOrder order(options);
        if (!order.RunTo(7) || !order.Find<CObjTriMesh>("InitialTray") || !order.Find<CObjPtCloud>("OptDir")) {
            std::printf("the order did not reach the initial tray\n");
            return 0;
        }
        tray = std::make_unique<CObjTriMesh>(*order.Find<CObjTriMesh>("InitialTray"));
        direction = std::make_unique<CObjPtCloud>(*order.Find<CObjPtCloud>("OptDir"));
        if (auto* found = order.Find<CObjTriMesh>("WorkModel"))
            work = std::make_unique<CObjTriMesh>(*found);
        if (auto* found = order.Find<CObjTriMesh>("NoGoArea"))
            noGo = std::make_unique<CObjTriMesh>(*found);
        std::printf("  initial tray of %d triangles in %.1f s\n", tray->GetNumTriangles(), Seconds(start));
    }

    orvena::test::ToolDocument td;
    CORVAApp::SetCurrent(&td.app);
    td.app.SetProgramFolder(td.services.env.programFolder);
    td.app.m_strCommonDocumentsFolder = td.services.env.commonDocumentsFolder.string();
    td.app.m_Settings.m_fDefHandlePenetration = 0.5f;
    td.app.m_Settings.m_fDefFoldDistance = 20.0f;
    const CObjTriMesh handle = orvena::test::MakeHandleElement();
    orvena::test::WritePackage(td.app.GetProgramFolder() / "SurfData.bin",
                               {{"Holder2.ois", orvena::test::OisBytes(handle)}},
                               td.app.m_Settings.GetPasswords().m_strSurfData);
    CObjTriMesh* base = Copy(td.doc, tray.get(), "InitialTray");
    Copy(td.doc, work.get(), "WorkModel");
    Copy(td.doc, noGo.get(), "NoGoArea");
    auto* dir = new CObjPtCloud(*direction);
    td.doc.AddObject(nullptr, dir, 0);
    dir->SetName("OptDir");
    // The vestibular fold 12 mm down the front of the arch.
    const std::array<float, 3> fold = orvena::test::JawArchPoint(0.5 * M_PI, -12.0);
    auto* foldPoint = new CObjPtCloud;
    foldPoint->AddPoint(CORVAPt::At(fold.data()));
    td.doc.AddObject(nullptr, foldPoint, 0);
    foldPoint->SetName("FoldPoint");

    auto* owner = new ToolOwner;
    owner->Create(CInteractionDlg::EmptyTemplate);
    const std::array<float, 3> front = orvena::test::JawArchPoint(0.5 * M_PI, 22.0);
    td.views.Main().LookDownZ(front[0], front[1], kHalfView, kPixels, kPixels);
    Tool* tool = Tool::Open(owner, Tool::ModeAttachment, base);
    if (!tool) {
        std::printf("the tool did not open\n");
        return 0;
    }
    tool->HandleToolCommand(Tool::CommandSelectBase + kPin);
    std::array<float, 3> hit{};
    int triangle = -1;
    if (!orvena::test::FirstLineHit(*base, {front[0], front[1], front[2] + 40.0f}, {0.0f, 0.0f, -1.0f}, hit,
                                    &triangle)) {
        std::printf("no tray under the front of the arch\n");
        return 0;
    }
    const auto pickStart = Clock::now();
    tool->OnObjectPicked(base, -1, triangle, hit.data(), MouseKeyLeft);
    std::printf("First placement of the pin (%d vertices): %.1f ms\n", tool->GetElement()->GetNumPoints(),
                1000.0 * Seconds(pickStart));

    // Client pixels of origin + a·axis 1 + b·axis 2.
    const auto pixel = [&](float a, float b, int& x, int& y) {
        const float* o = tool->GetOrigin();
        const float* u = tool->GetAxis(0);
        const float* v = tool->GetAxis(1);
        td.views.Main().GetOpenGL().WorldToClient(o[0] + a * u[0] + b * v[0], o[1] + a * u[1] + b * v[1],
                                                  o[2] + a * u[2] + b * v[2], x, y);
    };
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

    std::printf("\nHover stroke over the handle and its rings, per event:\n");
    const std::vector<double> hover = replay(kHoverEvents, 0, [&](int i, int& x, int& y) {
        const double t = 2.0 * M_PI * i / kHoverEvents;
        pixel(static_cast<float>(12.0 * std::cos(t) * std::cos(3.0 * t)),
              static_cast<float>(12.0 * std::sin(t) * std::cos(3.0 * t)), x, y);
    });
    const orvena::bench::EventStats hoverStats = orvena::bench::SummariseEvents(hover);
    PrintEventStats("hover test", hoverStats, hover.size());

    std::printf("\nDrag of the centre handle, per event:\n");
    int x0 = 0, y0 = 0;
    pixel(0.0f, 0.0f, x0, y0);
    tool->OnMouseMove(x0, y0, 0);
    tool->OnLButtonDown(x0, y0, MouseKeyLeft);
    const std::vector<double> drag = replay(kDragEvents, MouseKeyLeft, [&](int i, int& x, int& y) {
        x = x0 + static_cast<int>(std::lround(40.0 * std::sin(2.0 * M_PI * i / kDragEvents)));
        y = y0 + i % 7;
    });
    tool->OnLButtonUp(x0, y0 + (kDragEvents - 1) % 7, 0);
    const orvena::bench::EventStats dragStats = orvena::bench::SummariseEvents(drag);
    PrintEventStats("drag step", dragStats, drag.size());

    std::printf("\nTurn on the ring of axis 1, per event:\n");
    pixel(7.0f, 0.0f, x0, y0);
    tool->OnMouseMove(x0, y0, 0);
    const int hoverCode = tool->GetHoverCode();
    tool->OnRButtonDown(x0, y0, MouseKeyRight);
    const std::vector<double> turn = replay(kDragEvents, MouseKeyRight, [&](int i, int& x, int& y) {
        x = x0 + i % 5;
        y = y0 + static_cast<int>(std::lround(30.0 * std::sin(2.0 * M_PI * i / kDragEvents)));
    });
    tool->OnRButtonUp(x0, y0, 0);
    const orvena::bench::EventStats turnStats = orvena::bench::SummariseEvents(turn);
    PrintEventStats(hoverCode == Tool::HoverAxis1 ? "turn step" : "turn step (not on the ring)", turnStats,
                    turn.size());

    float distance = 0.0f;
    if (tool->MeasureFoldDistance(distance))
        std::printf("\nFold vertex %.2f mm above the fold plane\n", static_cast<double>(distance));
    const auto finishStart = Clock::now();
    const int result = tool->Finish();
    const double finishSeconds = Seconds(finishStart);
    std::printf("Finish (trim at the tray): %.3f s, %s\n", finishSeconds, result == 0 ? "merged" : "failed");
    if (result != 0)
        tool->HandleToolCommand(Tool::CommandCancel);
    owner->DestroyWindow();
    CORVAApp::SetCurrent(nullptr);
    if (monitor)
        monitor->m_bLogging = logging;

    const double slowest = std::max({hoverStats.max, dragStats.max, turnStats.max});
    std::printf(
        "\nGoals: every hover, drag and turn event at most %.0f ms (max %.2f ms: %s); the finish under %.0f s"
        " (%.3f s: %s)\n",
        kEventGoalMs, slowest, slowest <= kEventGoalMs ? "met" : "missed", kFinishGoalSeconds, finishSeconds,
        result == 0 && finishSeconds < kFinishGoalSeconds ? "met" : "missed");
    return 0;
}
