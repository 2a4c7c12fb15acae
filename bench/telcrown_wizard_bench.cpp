// The telescopic crown wizard at the user's pace, on the stump of the tests
// at lab-scan density (edges about 0.1 mm) in a headless document:
//   Next of the inner surface page (the inner crown, its cap and the area
//   limit line, added to the document): goal 1 s;
//   a slider rebuild (the lateral limit slider moved on the first page: the
//   zone line traced again and handed to its editor): goal p95 50 ms.
//
// Peer: the same construction calls on the same inputs without the wizard
// (CCastTelCrown::BuildInnerCrown and BuildLimitLine; RebuildLimitLine),
// so the ratio is what the wizard adds around them. Ours and the peer
// alternate A B A B A B ("--rounds R" Next rounds, at least 6; 8 x R
// slider moves); p95 against the goals, the median of the per-round ratios
// and the load average last. The program always exits 0.

#include <algorithm>
#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/telescopic/CCastTelCrownWizardDlg.h"
#include "support/TelescopicStump.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;
using Wizard = CCastTelCrownWizardDlg;

constexpr double kNextGoalMs = 1000.0;
constexpr double kSliderGoalMs = 50.0;

void PrintStats(const char* what, std::vector<double> ms, double goal)
{
    const orvena::bench::EventStats s = orvena::bench::SummariseEvents(std::move(ms));
    if (goal > 0.0)
        std::printf("%s: median %.2f ms, p95 %.2f ms, max %.2f ms (goal p95 <= %.0f ms: %s)\n", what, s.median, s.p95,
                    s.max, goal, s.p95 <= goal ? "met" : "missed");
    else
        std::printf("%s: median %.2f ms, p95 %.2f ms, max %.2f ms\n", what, s.median, s.p95, s.max);
}

}   // namespace

int main(int argc, char** argv)
{
    const orvena::bench::BenchOptions options = orvena::bench::ParseBenchOptions(argc, argv);
    const int rounds = std::max(options.rounds, 6);
    orvena::bench::PrintLoad("at start");

    orvena::test::ToolDocument td;
    td.app.m_Settings.m_nStoreDimensions = 0;
    auto* model = new CObjTriMesh(orvena::test::MakeTelescopicStump(orvena::test::TelescopicStump::RealisticSpacing));
    td.doc.AddObject(nullptr, model, 0);
    model->SetName("FixedModel");
    auto* margin = new CObjPtCloud(orvena::test::MakeTelescopicMarginLine());
    td.doc.AddObject(nullptr, margin, 0);
    margin->SetName("TelCrownPL");

    auto* wizard = new Wizard;
    const std::weak_ptr<char> alive = wizard->LifeToken();
    Clock::time_point start = Clock::now();
    wizard->Create(Wizard::TemplateId);
    const double opening = Seconds(start);
    if (alive.expired() || !wizard->zonesValid) {
        std::printf("the wizard did not open on the stump: nothing timed\n");
        orvena::bench::PrintLoad("at end");
        return 0;
    }
    std::printf("stump: %zu triangles, preparation %zu triangles; opening (areas and zone lines) %.3f s\n",
                model->m_vTriangles.size(), wizard->preparationPart.m_vTriangles.size(), opening);

    // ---- Next of step 0 ----
    const float lateral = wizard->ReadEdit(Wizard::IdSpacingLateral);
    const float transitional = wizard->ReadEdit(Wizard::IdSpacingTransitional);
    const float occlusal = wizard->ReadEdit(Wizard::IdSpacingOcclusal);
    const float additional = wizard->ReadEdit(Wizard::IdSpacingAdditional);
    const float height = wizard->ReadEdit(Wizard::IdInnerAreaHeight);
    CCastTelCrown peerCrown;
    std::vector<double> ours, peer, ratios;
    int failed = 0;
    for (int round = 0; round < rounds; ++round) {
        wizard->DiscardFromLevel(0);
        start = Clock::now();
        wizard->OnNext();
        const double a = 1000.0 * Seconds(start);
        failed += wizard->step != 1;
        wizard->OnBack();

        CObjTriMesh inner, cap;
        CObjPtCloud limit;
        start = Clock::now();
        if (peerCrown.BuildInnerCrown(wizard->preparationPart, *wizard->zoneLine1, *wizard->zoneLine2, lateral,
                                      transitional, occlusal, additional, inner, cap) == 0)
            peerCrown.BuildLimitLine(inner, *wizard->marginLine, height, limit);
        const double b = 1000.0 * Seconds(start);
        ours.push_back(a);
        peer.push_back(b);
        ratios.push_back(b > 0.0 ? a / b : 0.0);
    }
    std::printf("Next of the inner surface page: %d rounds, %d failed\n", rounds, failed);
    PrintStats("  wizard OnNext", ours, kNextGoalMs);
    PrintStats("  peer construction calls", peer, 0.0);
    const double nextRatio = orvena::bench::Median(ratios);

    // ---- slider rebuilds on step 0 ----
    wizard->DiscardFromLevel(0);
    ours.clear();
    peer.clear();
    ratios.clear();
    CObjPtCloud peerLine = *wizard->zoneLine2;
    const int moves = 8 * rounds;
    for (int i = 0; i < moves; ++i) {
        // Positions across the slider, never the same twice in a row.
        const int position = 3 + (i * 11) % 25;
        wizard->GetWindow()->SetSliderPos(Wizard::IdLateralLimitSlider, position);
        start = Clock::now();
        wizard->OnHScroll(Wizard::IdLateralLimitSlider);
        const double a = 1000.0 * Seconds(start);

        const float value = Wizard::RatioFromSlider(position, wizard->lateralMax);
        start = Clock::now();
        peerCrown.RebuildLimitLine(*wizard->marginLine, wizard->preparationPart, value, peerLine);
        const double b = 1000.0 * Seconds(start);
        ours.push_back(a);
        peer.push_back(b);
        ratios.push_back(b > 0.0 ? a / b : 0.0);
    }
    std::printf("lateral limit slider: %d moves\n", moves);
    PrintStats("  wizard OnHScroll", ours, kSliderGoalMs);
    PrintStats("  peer RebuildLimitLine", peer, 0.0);
    const double sliderRatio = orvena::bench::Median(ratios);

    wizard->DestroyWindow();
    std::printf("median ratio ours / peer: Next %.2f, slider %.2f\n", nextRatio, sliderRatio);
    orvena::bench::PrintLoad("at end");
    return 0;
}
