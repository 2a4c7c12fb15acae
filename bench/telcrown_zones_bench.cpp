// The telescopic crown's zone lines at the interaction rate: the stump of the
// tests at lab-scan density (edges about 0.1 mm; the preparation refined to
// 0.25), its zone lines from GenerateAreas (timed once), then the wizard's
// limit edits replayed: CCastTelCrown::RebuildLimitLine for the lateral limit
// (from the margin line) and the occlusal limit (from the occlusal line) at
// slider values across their ranges (goal: p95 at most 50 ms per edit).
//
// Peer: the distance-field zero line of the same library
// (CORVAMeshFunc::OffsetCurveOnMeshByDistance) from the same base line at the
// same distance on the same preparation. Ours and the peer alternate
// A B A B A B, one edit each ("--rounds R" edits, 40 without it); the p95
// of ours against the goal, the median of the per-edit ratios and the load
// average last. The program always exits 0.

#include <cmath>
#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/telescopic/CCastTelCrown.h"
#include "support/TelescopicStump.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr double kGoalP95Ms = 50.0;

struct Edit {
    bool lateral;
    float distance;
};

// Slider values across the ranges, the lateral ones from a fifth to the
// whole lateral height, the occlusal ones from -1 to 0.5, interleaved.
std::vector<Edit> Edits(int count, float lateralHeight)
{
    std::vector<Edit> edits;
    for (int i = 0; i < count; ++i) {
        const float t = static_cast<float>((i * 7) % count) / static_cast<float>(count > 1 ? count - 1 : 1);
        if (i % 2 == 0)
            edits.push_back({true, lateralHeight * (0.2f + 0.8f * t)});
        else
            edits.push_back({false, -1.0f + 1.5f * t});
    }
    return edits;
}

}   // namespace

int main(int argc, char** argv)
{
    const orvena::bench::BenchOptions options = orvena::bench::ParseBenchOptions(argc, argv);
    const int rounds = options.rounds > 3 ? options.rounds : 40;
    orvena::bench::PrintLoad("at start");

    const CObjTriMesh model = orvena::test::MakeTelescopicStump(orvena::test::TelescopicStump::RealisticSpacing);
    const CObjPtCloud margin = orvena::test::MakeTelescopicMarginLine();
    const Clock::time_point start = Clock::now();
    orvena::test::TelescopicAreas areas = orvena::test::RunGenerateAreas(model, margin);
    const double generate = Seconds(start);
    std::printf(
        "stump: %zu triangles; GenerateAreas %.3f s (result %d), preparation %zu triangles, lateral height "
        "%.3f\n",
        model.m_vTriangles.size(), generate, areas.result, areas.preparation.m_vTriangles.size(), areas.lateralHeight);
    if (areas.result != 0) {
        std::printf("GenerateAreas failed: no edits timed\n");
        orvena::bench::PrintLoad("at end");
        return 0;
    }

    CCastTelCrown crown;
    CORVAMeshFunc meshFunc;
    CObjPtCloud lateral = areas.lateralLine;
    CObjPtCloud occlusal = areas.occlusalLine;
    const CObjPtCloud firstOcclusal = areas.occlusalLine;
    std::vector<double> ours, peer, ratios;
    int failed = 0;
    int peerFailed = 0;
    for (const Edit& edit : Edits(rounds, areas.lateralHeight)) {
        const CObjPtCloud& base = edit.lateral ? areas.marginLine : firstOcclusal;
        CObjPtCloud& line = edit.lateral ? lateral : occlusal;
        Clock::time_point t0 = Clock::now();
        failed += crown.RebuildLimitLine(base, areas.preparation, edit.distance, line) != 0;
        const double a = 1000.0 * Seconds(t0);

        CObjPtCloud first, second;
        CObjPtCloud reversed = base;
        if (edit.distance > 0.0f)
            reversed.ReverseOrder();
        t0 = Clock::now();
        peerFailed += meshFunc.OffsetCurveOnMeshByDistance(reversed, 0, areas.preparation, std::fabs(edit.distance),
                                                           first, second, nullptr) != 0 ||
                      first.GetNumPoints() == 0;
        const double b = 1000.0 * Seconds(t0);
        ours.push_back(a);
        peer.push_back(b);
        ratios.push_back(b > 0.0 ? a / b : 0.0);
    }
    const orvena::bench::EventStats a = orvena::bench::SummariseEvents(ours);
    const orvena::bench::EventStats b = orvena::bench::SummariseEvents(peer);
    std::printf(
        "RebuildLimitLine (%zu edits, %d failed): median %.2f ms, p95 %.2f ms, max %.2f ms (goal p95 <= %.0f ms: "
        "%s)\n",
        ours.size(), failed, a.median, a.p95, a.max, kGoalP95Ms, a.p95 <= kGoalP95Ms ? "met" : "missed");
    std::printf("peer OffsetCurveOnMeshByDistance (%d failed): median %.2f ms, p95 %.2f ms, max %.2f ms\n", peerFailed,
                b.median, b.p95, b.max);
    std::printf("median ratio ours / peer: %.2f\n", orvena::bench::Median(ratios));
    orvena::bench::PrintLoad("at end");
    return 0;
}
