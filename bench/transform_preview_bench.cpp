// One preview update of each transform tool (rotation, scaling, translation)
// on the synthetic jaw of 1.3 M triangles, driven headless as the tests drive
// the tools: a new value typed into a field and the field left, which
// rebuilds the tool's private copy of the jaw from scratch. Beside each, a
// plain copy of the same arrays (points and triangles into vectors that
// already have their room), the least any rebuild of the copy must do.
//
// Prints milliseconds per update (best and median of the rounds) and the
// peak resident memory; the goal (every update <= 50 ms on 16 threads) and
// the ratios to the plain copy close the output. Always exits 0.
//
// Usage: transform_preview_bench [--rounds R] [threads (default 16)]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "document/CRotateDlg.h"
#include "document/CScaleDlg.h"
#include "document/CTranslationDlg.h"
#include "objects/CObjTriMesh.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr double kGoalMs = 50.0;

struct Timing {
    double bestMs = 0.0, medianMs = 0.0;
};

Timing Summarise(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms.front(), ms[ms.size() / 2]};
}

// Types each value in turn into the field and leaves it: one update each.
template <class Tool>
Timing TimeUpdates(CObjTriMesh* jaw, int field, const std::vector<std::string>& values, int prepareId = 0)
{
    auto* tool = new Tool;
    tool->SetObjectList({jaw});
    tool->Create(Tool::IDD);
    if (prepareId != 0) {
        tool->GetWindow()->SetCheck(prepareId, 1);
        tool->OnCommand(prepareId, NotifyClicked);
    }
    std::vector<double> ms;
    for (const std::string& value : values) {
        tool->GetWindow()->SetItemText(field, value);
        const auto start = Clock::now();
        tool->OnCommand(field, NotifyKillFocus);
        ms.push_back(1000.0 * Seconds(start));
    }
    tool->OnCancel();
    return Summarise(ms);
}

Timing TimePlainCopy(const CObjTriMesh& jaw, int rounds)
{
    std::vector<CORVAPt> points(jaw.m_vPoints.size());
    std::vector<CORVAMeshTri> triangles(jaw.m_vTriangles.size());
    std::vector<double> ms;
    for (int r = 0; r < rounds; ++r) {
        const auto start = Clock::now();
        std::copy(jaw.m_vPoints.begin(), jaw.m_vPoints.end(), points.begin());
        std::copy(jaw.m_vTriangles.begin(), jaw.m_vTriangles.end(), triangles.begin());
        ms.push_back(1000.0 * Seconds(start));
    }
    volatile float sink = points.back().x + static_cast<float>(triangles.back().i0);
    (void)sink;
    return Summarise(ms);
}

}   // namespace

int main(int argc, char** argv)
{
    const orvena::bench::BenchOptions options = orvena::bench::ParseBenchOptions(argc, argv);
    const int threads = options.others.empty() ? 16 : std::max(1, std::atoi(options.others[0].c_str()));
    const int rounds = std::max(3, 4 * options.rounds);
    orvena::bench::UseThreads(threads);

    orvena::test::ToolDocument tools;
    auto* jaw = new CObjTriMesh(orvena::bench::MakeJaw(orvena::bench::kLargeJawTriangles));
    tools.doc.AddObject(nullptr, jaw, 0);
    std::printf("transform preview on the synthetic jaw: %d triangles, %d vertices, %d threads, %d updates each\n",
                jaw->GetNumTriangles(), jaw->GetNumPoints(), threads, rounds);
    const double startMb = orvena::bench::PeakMb();

    std::vector<std::string> angles, factors, shifts;
    for (int r = 0; r < rounds; ++r) {
        angles.push_back(std::to_string(5 + 7 * r));
        factors.push_back(std::to_string(1.01 + 0.01 * r));
        shifts.push_back(std::to_string(0.5 + 0.25 * r));
    }
    const Timing copy = TimePlainCopy(*jaw, rounds);
    std::printf("plain copy of the arrays:   best %7.2f ms  median %7.2f ms\n", copy.bestMs, copy.medianMs);
    struct Row {
        const char* name;
        Timing timing;
        double peakMb;
    };
    std::vector<Row> rows;
    rows.push_back({"rotate (Z, own centre)",
                    TimeUpdates<CRotateDlg>(jaw, CRotateDlg::IDC_ANGLE, angles, CRotateDlg::IDC_CENTER_OF_GRAVITY),
                    orvena::bench::PeakMb()});
    rows.push_back({"scale (x, merge centre)",
                    TimeUpdates<CScaleDlg>(jaw, CScaleDlg::IDC_FACTOR_X, factors, CScaleDlg::IDC_MERGE_CENTER),
                    orvena::bench::PeakMb()});
    rows.push_back(
        {"translate (x)", TimeUpdates<CTranslationDlg>(jaw, CTranslationDlg::IDC_X, shifts), orvena::bench::PeakMb()});
    for (const Row& r : rows)
        std::printf("%-26s  best %7.2f ms  median %7.2f ms  peak %7.1f MB (jaw alone %7.1f MB)\n", r.name,
                    r.timing.bestMs, r.timing.medianMs, r.peakMb, startMb);

    bool met = true;
    for (const Row& r : rows)
        met = met && r.timing.medianMs <= kGoalMs;
    std::printf("goal: every update <= %.0f ms on 16 threads: %s\n", kGoalMs, met ? "met" : "NOT met");
    for (const Row& r : rows)
        std::printf("ratio %s / plain copy (median): %.2fx\n", r.name, r.timing.medianMs / copy.medianMs);
    return 0;
}
