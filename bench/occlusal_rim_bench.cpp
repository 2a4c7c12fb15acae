// The occlusal rim tool's geometry on the initial tray of the synthetic jaw
// (300 k triangles by default), the rim an arch over the ridge 1.5 mm above
// an occlusal plane 8 mm over the ridge top:
// - preview rebuilds as the fields, the wheel and the control-point drags
//   cause them (a width step, an occlusal-distance step with the curve moved
//   onto the new rim plane): median, 95th percentile and maximum ms;
// - OK's stages: the final solid with cone notches every 10 mm, the
//   remeshing, smoothing and reduction (BuildRimSolid) and the trim at the
//   tray, with their total.
//
// The goal closes the output: a preview rebuild in at most 5 ms, OK in under
// 3 s. The program always exits 0.
//
// Usage: occlusal_rim_bench [jaw triangles (default 300000)] [rebuilds (default 200)]

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchSupport.h"
#include "core/Vec3.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "platform/testing/TestDoubles.h"
#include "support/ToolTestSupport.h"
#include "tray/TrayStepDriver.h"
#include "tray/core/CORVAKerbixCore.h"
#include "tray/wizard/CKerbixBiteRimDlg.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;
using Tool = CKerbixBiteRimDlg;

constexpr double kPreviewGoalMs = 5.0;
constexpr double kOkGoalSeconds = 3.0;
constexpr double kPlaneHeight = 30.0;

void Report(const char* what, const std::vector<double>& ms)
{
    const orvena::bench::EventStats s = orvena::bench::SummariseEvents(ms);
    std::printf("%-34s median %.3f ms, 95th %.3f ms, max %.3f ms (%zu events)\n", what, s.median, s.p95, s.max,
                ms.size());
}

}   // namespace

int main(int argc, char** argv)
{
    const int triangles = argc > 1 ? std::max(1000, std::atoi(argv[1])) : orvena::bench::kJawTriangles;
    const int rebuilds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;

    CObjTriMesh tray, noGoArea;
    bool withNoGo = false;
    {
        orvena::platform::testing::TestServices services;
        orvena::test::TrayOrderOptions options;
        options.triangles = triangles;
        orvena::test::TrayOrder order(options);
        const auto t0 = Clock::now();
        if (!order.RunTo(7) || !order.Find<CObjTriMesh>("InitialTray")) {
            std::printf("the order did not reach the initial tray\n");
            return 0;
        }
        tray = *order.Find<CObjTriMesh>("InitialTray");
        if (auto* noGo = order.Find<CObjTriMesh>("NoGoArea")) {
            noGoArea = *noGo;
            withNoGo = true;
        }
        std::printf("jaw %d triangles: initial tray %d triangles after %.1f s\n", triangles, tray.GetNumTriangles(),
                    Seconds(t0));
    }
    CObjTriMesh* noGo = withNoGo ? &noGoArea : nullptr;

    orvena::test::ToolDocument td;
    tray.ComputeBoundingBox();
    tray.GetMeshGrid(tray.GetAverageEdgeLength());
    const std::array<float, 3> origin = orvena::test::JawArchPoint(0.0, 0.0);
    const std::array<float, 3> up = orvena::test::JawArchPoint(0.0, 1.0);
    const float normal[3] = {up[0] - origin[0], up[1] - origin[1], up[2] - origin[2]};
    const std::array<float, 3> planePoint = orvena::test::JawArchPoint(0.0, kPlaneHeight);
    CObjPtCloud curve;
    for (int i = 0; i < 150; ++i) {
        const std::array<float, 3> p = orvena::test::JawArchPoint(-1.1 + 2.2 * i / 149.0, kPlaneHeight);
        curve.AddPoint(CORVAPt::At(p.data()));
    }
    curve.ComputeBoundingBox();

    auto* tool = new Tool;
    tool->Create(Tool::Template);
    tool->GetWindow()->SetCheck(Tool::IdLeftDecrease, 1);
    tool->GetWindow()->SetCheck(Tool::IdRightDecrease, 1);
    tool->GetWindow()->AddItem(Tool::IdNotchType, "Cone", 0);
    tool->GetWindow()->SetCurrentItem(Tool::IdNotchType, Tool::NotchCone);
    tool->m_pBaseMesh = &tray;
    tool->m_pRimCurve = &curve;
    orvena::core::Copy3(normal, tool->m_fOcclusalNormal);
    orvena::core::Copy3(planePoint.data(), tool->m_fOcclusalPlanePoint);
    tool->m_fOcclusalDistance = 1.5f;
    tool->m_fNotchDistance = 10.0f;
    tool->MoveCurveToRimPlane();
    tool->FindBasePoint();
    tool->InitRim();

    std::vector<double> widths, distances;
    for (int i = 0; i < rebuilds; ++i) {
        auto start = Clock::now();
        tool->m_fFrontWidth = i % 2 == 0 ? 5.1f : 5.0f;
        tool->RebuildRim();
        widths.push_back(1000.0 * Seconds(start));
        start = Clock::now();
        tool->m_fOcclusalDistance = i % 2 == 0 ? 1.6f : 1.5f;
        tool->MoveCurveToRimPlane();
        tool->RebuildRim();
        distances.push_back(1000.0 * Seconds(start));
    }
    Report("preview on a width step:", widths);
    Report("preview on a distance step:", distances);

    auto start = Clock::now();
    tool->m_RimMesh.Clear();
    tool->BuildRimOutline(true);
    tool->BuildRimMesh(true);
    const double solidSeconds = Seconds(start);
    start = Clock::now();
    const int notched = tool->CutNotches();
    const double notchSeconds = Seconds(start);
    std::printf("final solid %.3f s, %d notches cut in %.3f s (%s)\n", solidSeconds, tool->m_NotchList.GetNumPoints(),
                notchSeconds, notched == 0 ? "done" : "failed");

    CObjTriMesh element;
    start = Clock::now();
    const int built = tool->BuildRimSolid(element);
    const double buildSeconds = Seconds(start);
    std::printf("solid with notches, remeshed, smoothed and reduced: %.3f s (%s, %d triangles)\n", buildSeconds,
                built == 0 ? "done" : "failed", element.GetNumTriangles());
    start = Clock::now();
    CORVAKerbixCore core;
    const int trimmed = built == 0 ? core.TrimElementAtTray(tray, element, noGo, 1) : -1;
    const double trimSeconds = Seconds(start);
    std::printf("trim at the tray: %.3f s (%s)\n", trimSeconds, trimmed == 0 ? "done" : "failed");
    const double total = buildSeconds + trimSeconds;
    std::printf("OK in total: %.3f s\n", total);
    tool->DestroyWindow();

    std::printf("goal: a preview rebuild in at most %.0f ms: %s; OK under %.0f s: %s\n", kPreviewGoalMs,
                orvena::bench::SummariseEvents(widths).median <= kPreviewGoalMs ? "met" : "missed", kOkGoalSeconds,
                total < kOkGoalSeconds ? "met" : "missed");
    return 0;
}
