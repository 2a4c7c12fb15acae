// Local edge thinning and the beading on the synthetic jaw (300 k triangles
// by default):
// - the alter border tool on the order's contour at the design step: a
//   replayed sequence of opening, two picks, flips and OK, as many times as
//   asked; median, 95th percentile and maximum ms per event;
// - the alter beading tool on the merged tray: the opening (the smoothing of
//   the border copy) and OK (tag packing and the core's beading and repair),
//   in seconds.
//
// The goal closes the output: every event of the thinning in at most 50 ms.
// The program always exits 0.
//
// Usage: edge_thinning_bench [jaw triangles (default 300000)] [sequences (default 200)]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "platform/testing/TestDoubles.h"
#include "support/ToolTestSupport.h"
#include "tray/TrayStepDriver.h"
#include "tray/wizard/CKerbixAlterBeadingDlg.h"
#include "tray/wizard/CKerbixAlterBorderDlg.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr double kEventGoalMs = 50.0;

void Report(const char* what, const std::vector<double>& ms)
{
    const orvena::bench::EventStats s = orvena::bench::SummariseEvents(ms);
    std::printf("%-22s median %.3f ms, 95th %.3f ms, max %.3f ms (%zu events)\n", what, s.median, s.p95, s.max,
                ms.size());
}

double Ms(Clock::time_point since) { return 1000.0 * Seconds(since); }

void PickPoint(CInteractionDlg& tool, CObjPtCloud& curve, int index)
{
    const CORVAPt& p = curve.m_vPoints[static_cast<size_t>(index)];
    const float at[3] = {p.x, p.y, p.z};
    tool.OnObjectPicked(&curve, index, -1, at, 0);
}

}   // namespace

int main(int argc, char** argv)
{
    const int triangles = argc > 1 ? std::max(1000, std::atoi(argv[1])) : orvena::bench::kJawTriangles;
    const int sequences = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;

    orvena::platform::testing::TestServices services;
    orvena::test::TrayOrderOptions options;
    options.triangles = triangles;
    orvena::test::TrayOrder order(options);
    auto t0 = Clock::now();
    if (!order.RunTo(6) || !order.Find<CObjPtCloud>("TrayBoundaryCurve")) {
        std::printf("the order did not reach the design step\n");
        return 0;
    }
    CObjPtCloud& contour = *order.Find<CObjPtCloud>("TrayBoundaryCurve");
    const int n = contour.GetNumPoints();
    std::printf("jaw %d triangles: design step after %.1f s, contour of %d points\n", triangles, Seconds(t0), n);

    orvena::test::TestViewSet views;
    order.Doc().SetViewSet(&views);
    std::vector<double> opens, picks, flips, oks;
    {
        CORVAAfxObject::ScopedOverride record(&order.Doc(), &views.views[0], CORVAApp::GetCurrent());
        const std::string thickness = "0.8";
        for (int i = 0; i < sequences; ++i) {
            auto start = Clock::now();
            CKerbixAlterBorderDlg* tool = CKerbixAlterBorderDlg::Open(nullptr);
            opens.push_back(Ms(start));
            if (!tool)
                break;
            // Sections of a quarter of the curve, walking around it.
            const int a = (i * 7) % n;
            for (const int index : {a, (a + n / 4) % n}) {
                start = Clock::now();
                PickPoint(*tool, contour, index);
                picks.push_back(Ms(start));
            }
            for (int f = 0; f < 3; ++f) {
                start = Clock::now();
                tool->OnKeyDown(CKerbixAlterBorderDlg::KeySpace, 1, 0);
                flips.push_back(Ms(start));
            }
            start = Clock::now();
            tool->OnWizardMessage(CKerbixAlterBorderDlg::CommandOk, const_cast<std::string*>(&thickness));
            oks.push_back(Ms(start));
        }
    }
    Report("thinning: open", opens);
    Report("thinning: pick", picks);
    Report("thinning: flip", flips);
    Report("thinning: OK", oks);
    std::vector<double> all = opens;
    for (const auto* events : {&picks, &flips, &oks})
        all.insert(all.end(), events->begin(), events->end());

    // Back to the general edge thickness before the tray is built.
    const float general = order.Driver().edgeThickness;
    for (CORVAPt& p : contour.m_vPoints) {
        p.nx = general;
        p.ny = 0.0f;
    }
    t0 = Clock::now();
    if (!order.RunTo(8) || !order.Find<CObjTriMesh>("MergedTray")) {
        std::printf("the order did not reach the merged tray\n");
    } else {
        std::printf("merged tray %d triangles after %.1f s\n", order.Find<CObjTriMesh>("MergedTray")->GetNumTriangles(),
                    Seconds(t0));
        CORVAAfxObject::ScopedOverride record(&order.Doc(), &views.views[0], CORVAApp::GetCurrent());
        auto start = Clock::now();
        CKerbixAlterBeadingDlg* tool = CKerbixAlterBeadingDlg::Open(nullptr);
        std::printf("beading: open (border copy smoothed) %.3f s\n", Seconds(start));
        if (tool) {
            CObjPtCloud& edited = const_cast<CObjPtCloud&>(tool->GetEditedCurve());
            const int m = edited.GetNumPoints();
            tool->GetWindow()->SetItemText(CKerbixAlterBeadingDlg::IdLocalThickness, "2");
            PickPoint(*tool, edited, m / 8);
            PickPoint(*tool, edited, m / 4);
            tool->GetWindow()->SetCheck(CKerbixAlterBeadingDlg::IdInside, 0);
            tool->GetWindow()->SetCheck(CKerbixAlterBeadingDlg::IdBoth, 1);
            start = Clock::now();
            const int result = tool->ApplyBeading();
            std::printf("beading: OK on both borders %.3f s (%s)\n", Seconds(start), result == 0 ? "done" : "failed");
            if (result != 0)
                tool->DestroyWindow();
        }
    }
    order.Doc().SetViewSet(nullptr);

    const double worst = orvena::bench::SummariseEvents(all).max;
    std::printf("goal: every thinning event in at most %.0f ms (worst %.3f ms): %s\n", kEventGoalMs, worst,
                worst <= kEventGoalMs ? "met" : "missed");
    return 0;
}
