// The transition-curve angle tool's live curve on a crown of 300 meridians
// x 100 rings (the analytic crown of the tests): one slider event is the
// tool's whole handler (field, finder, curve, views told), replayed as a
// sweep of both sliders for a front and a molar tooth.
//
// The floor beside it is the finder alone on the same angles into a cloud
// of its own: what an event cannot do without. Events alternate ours and
// the floor (A B A B ...), each timed alone.
//
// Last lines: the 95th percentile of an event against its goal (50 ms), the
// median ratio ours / floor, and the load.
//
//   crown_angle_bench [--rounds R]   (R sweeps, 3 without it)

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "restorations/crownbridge/CTovak_AngleDlg.h"
#include "restorations/crownbridge/CTovak_FindRedArea.h"
#include "restorations/crownbridge/CTovak_Tools.h"
#include "support/CrownShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr double kGoalMs = 50.0;

struct Event {
    int slider;
    int position;
};

// Vertical 60..180 and back, then horizontal 0..90 and back, in steps of 3.
std::vector<Event> Sweep()
{
    std::vector<Event> events;
    for (int v = 60; v <= 180; v += 3)
        events.push_back({CTovak_AngleDlg::IDC_VERTICAL_SLIDER, v});
    for (int v = 177; v >= 110; v -= 3)
        events.push_back({CTovak_AngleDlg::IDC_VERTICAL_SLIDER, v});
    for (int h = 0; h <= 90; h += 3)
        events.push_back({CTovak_AngleDlg::IDC_HORIZONTAL_SLIDER, h});
    for (int h = 87; h >= 30; h -= 3)
        events.push_back({CTovak_AngleDlg::IDC_HORIZONTAL_SLIDER, h});
    return events;
}

}   // namespace

int main(int argc, char** argv)
{
    const orvena::bench::BenchOptions options = orvena::bench::ParseBenchOptions(argc, argv);
    const int sweeps = options.rounds;
    CORVAMonitor* monitor = GetMonitor();
    if (monitor)
        monitor->m_bLogging = false;

    orvena::test::ToolDocument td;
    CObjPtCloud cloud;
    orvena::test::MakeStumpShape(cloud, 300, 100);
    auto* shape = new CObjTriMesh;
    CObjPtCloud border;
    CTovak_Tools tools;
    if (tools.MeshShape(cloud, *shape, border) != 0) {
        std::fprintf(stderr, "meshing failed\n");
        return 1;
    }
    td.doc.AddObject(nullptr, shape, 0);
    shape->SetName("Crown");
    std::printf("crown: %d vertices, %d triangles\n", shape->GetNumPoints(), shape->GetNumTriangles());

    const float buccal[3] = {0, -1, 0}, occlusal[3] = {0, 0, 1};
    const std::vector<Event> sweep = Sweep();
    std::vector<double> ours, floor, ratios;
    for (int toothType : {0, 1}) {
        std::vector<double> oursType, floorType;
        int withCurve = 0;
        auto* tool = new CTovak_AngleDlg(toothType, shape, nullptr, buccal, occlusal, 0.3f, 110, 30);
        tool->Create(CTovak_AngleDlg::IDD);
        int vertical = tool->GetVerticalAngle(), horizontal = tool->GetHorizontalAngle();
        for (int round = 0; round < sweeps; ++round) {
            for (const Event& e : sweep) {
                tool->GetWindow()->SetSliderPos(e.slider, e.position);
                const auto start = Clock::now();
                tool->OnCommand(e.slider, NotifyScroll);
                const double a = 1000.0 * Seconds(start);
                withCurve += tool->GetCurve().GetNumPoints() > 0 ? 1 : 0;
                (e.slider == CTovak_AngleDlg::IDC_VERTICAL_SLIDER ? vertical : horizontal) = e.position;

                CObjPtCloud curve;
                CTovak_FindRedArea finder;
                const auto floorStart = Clock::now();
                if (toothType != 0)
                    finder.FindReductionAreaMolar(*shape, buccal, occlusal, static_cast<float>(horizontal),
                                                  static_cast<float>(vertical), curve);
                else
                    finder.FindReductionAreaFront(*shape, buccal, occlusal, static_cast<float>(horizontal),
                                                  static_cast<float>(vertical), curve);
                const double b = 1000.0 * Seconds(floorStart);
                oursType.push_back(a);
                floorType.push_back(b);
                if (b > 0.0)
                    ratios.push_back(a / b);
            }
        }
        const orvena::bench::EventStats s = orvena::bench::SummariseEvents(oursType);
        const orvena::bench::EventStats f = orvena::bench::SummariseEvents(floorType);
        std::printf(
            "%s: %zu events (%lld curve updates, %d with a curve), ours median %.2f ms p95 %.2f ms max %.2f ms; "
            "finder alone median %.2f ms p95 %.2f ms\n",
            toothType ? "molar" : "front", oursType.size(), static_cast<long long>(tool->GetCurveUpdateCount()),
            withCurve, s.median, s.p95, s.max, f.median, f.p95);
        ours.insert(ours.end(), oursType.begin(), oursType.end());
        floor.insert(floor.end(), floorType.begin(), floorType.end());
        tool->OnCancel();
    }
    const orvena::bench::EventStats all = orvena::bench::SummariseEvents(ours);
    std::printf("curve update p95: %.2f ms (goal <= %.0f ms) %s\n", all.p95, kGoalMs,
                all.p95 <= kGoalMs ? "met" : "MISSED");
    std::printf("median ratio ours / finder alone: %.3f\n", orvena::bench::Median(ratios));
    std::printf("load average: %.2f\n", orvena::bench::LoadAverage());
    return 0;
}
