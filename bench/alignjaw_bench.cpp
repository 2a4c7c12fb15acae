// "Align Jaw" with the pair report (command 33430,
// CORVAJawAlignFunc::AlignJawByBestPair) on the large buccal raster of the
// tests' fixture: the buccal view of the synthetic jaw with crowns, 2,000 ×
// 1,500 cells, and a second buccal view of the same jaw on a slightly smaller
// raster moved by a known motion as the additional scan.
//
// Prints per round the whole command, the pairs tried and the time per
// tried pair, with the shares of the pair placements (five pre-registrations
// and part best fits per pair) and of the whole-scan best-fit refinements;
// then the pre-registrations' own share, timed apart on the same parts and
// start points (they are a part of the placements), and what is left for the
// segmentation, the partner counts and the displays; the pose error; last
// the load average. The segmentation keeps at most six parts per view. No peer: nothing else aligns scans pair by pair of parts.
//
// Usage: alignjaw_bench [--rounds R (default 3)]

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAAfxObject.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "scanners/intraoral/CORVAAlignPartsEvalDlg.h"
#include "scanners/intraoral/CORVAJawAlignFunc.h"
#include "scanners/intraoral/CORVAJawAlignTools.h"
#include "scanners/intraoral/CORVAScanTransform.h"
#include "support/BuccalScans.h"
#include "support/IntraoralScans.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Seconds of the five pre-registrations of every pair, as the placements run them.
double PreRegistrationSeconds(CORVAJawAlignFunc& func, CObjTriMesh& additional, CObjTriMesh& buccal)
{
    std::vector<CObjPtCloud*> partsA, partsB;
    func.SegmentIntoParts(additional, partsA);
    func.SegmentIntoParts(buccal, partsB);
    CORVAJawAlignTools tools;
    double seconds = 0.0;
    for (CObjPtCloud* a : partsA) {
        float cross[3], direction[3], normal[3];
        if (tools.GetPartAxes(*a, cross, direction, normal) != 0)
            continue;
        a->ComputeCenter();
        const float* c = a->m_fCenter;
        const float offsets[5][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {0, 0}};
        for (CObjPtCloud* b : partsB)
            for (const auto& o : offsets) {
                const float start[3] = {c[0] + o[0] * cross[0] + o[1] * direction[0],
                                        c[1] + o[0] * cross[1] + o[1] * direction[1],
                                        c[2] + o[0] * cross[2] + o[1] * direction[2]};
                float R[9], t[3];
                const Clock::time_point begin = Clock::now();
                tools.PreRegisterPart(*a, start, *b, R, t);
                seconds += Seconds(begin);
            }
    }
    for (CObjPtCloud* p : partsA)
        delete p;
    for (CObjPtCloud* p : partsB)
        delete p;
    return seconds;
}

}   // namespace

int main(int argc, char** argv)
{
    orvena::bench::BenchOptions options = orvena::bench::ParseBenchOptions(argc, argv);
    bool roundsGiven = false;
    for (int a = 1; a < argc; ++a)
        roundsGiven = roundsGiven || std::string(argv[a]) == "--rounds";
    if (!roundsGiven)
        options.rounds = 3;
    GetMonitor()->m_bLogging = false;
    orvena::bench::PrintLoad("at start");

    const orvena::test::BuccalScanSize size = orvena::test::BenchBuccalScans;
    const Clock::time_point built = Clock::now();
    const CObjTriMesh buccalView = orvena::test::MakeBuccalView(size.jawTriangles, size.width, size.height);
    const CObjTriMesh inPlace = orvena::test::MakeBuccalView(size.jawTriangles, size.width * 15 / 16,
                                                             size.height * 15 / 16);
    CObjTriMesh additionalView = inPlace;
    float centre[3];
    orvena::test::ScanCentre(additionalView, centre);
    orvena::test::MoveScan(additionalView, orvena::test::MakeRandomMotion(3u, 15.0f, 5.0f, centre));
    std::printf("buccal view %d x %d: %d points; additional view %d points (built in %.1f s)\n", size.width,
                size.height, buccalView.GetNumPoints(), additionalView.GetNumPoints(), Seconds(built));

    std::vector<double> totals, perPair, placementShares, refinementShares;
    int pairs = 0;
    float poseError = -1.0f;
    for (int round = 0; round < options.rounds; ++round) {
        CORVADoc doc;
        CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
        auto* buccal = new CObjTriMesh(buccalView);
        doc.AddObject(nullptr, buccal, 0);
        auto* additional = new CObjTriMesh(additionalView);
        doc.AddObject(nullptr, additional, 0);

        CORVAJawAlignFunc func;
        const Clock::time_point start = Clock::now();
        func.AlignJawByBestPair({additional}, {buccal});
        const double total = Seconds(start);
        const CORVAJawAlignFunc::MatchStageTimes& times = func.m_MatchTimes;
        pairs = times.pairs;
        totals.push_back(total);
        perPair.push_back(pairs > 0 ? times.total / pairs : 0.0);
        placementShares.push_back(times.total > 0.0 ? times.placement / times.total : 0.0);
        refinementShares.push_back(times.total > 0.0 ? times.refinement / times.total : 0.0);
        std::printf(
            "round %d: command %.2f s, pairing run %.2f s, %d pairs, %.3f s per pair; placements %.0f %%, "
            "whole-scan refinements %.0f %%\n",
            round, total, times.total, pairs, perPair.back(), 100.0 * placementShares.back(),
            100.0 * refinementShares.back());

        std::vector<CORVAObject*> aligned;
        doc.GetObjects().CollectByStatus("Aligned", aligned);
        if (aligned.size() == 1) {
            const auto& copy = static_cast<CObjTriMesh*>(aligned[0])->m_vPoints;
            float worst = 0.0f;
            for (size_t k = 0; k < copy.size() && k < inPlace.m_vPoints.size(); ++k)
                worst = std::max(worst,
                                 std::hypot(copy[k].x - inPlace.m_vPoints[k].x, copy[k].y - inPlace.m_vPoints[k].y,
                                            copy[k].z - inPlace.m_vPoints[k].z));
            poseError = worst;
        }
        while (!CORVAAlignPartsEvalDlg::OpenReports().empty())
            CORVAAlignPartsEvalDlg::OpenReports().front()->OnCancel();
    }

    CORVAJawAlignFunc func;
    CObjTriMesh a = additionalView, b = buccalView;
    const double preRegistration = PreRegistrationSeconds(func, a, b);
    const double medianRun = Median(perPair) * pairs;
    std::printf(
        "median: command %.2f s, %.3f s per tried pair (%d pairs); placements %.0f %% (of which "
        "pre-registration %.1f %%), whole-scan refinements %.0f %%; best fits (part and whole scan) %.0f %%; the rest "
        "(segmentation, "
        "partner counts, displays) %.0f %%\n",
        Median(totals), Median(perPair), pairs, 100.0 * Median(placementShares),
        medianRun > 0.0 ? 100.0 * preRegistration / medianRun : 0.0, 100.0 * Median(refinementShares),
        medianRun > 0.0
            ? 100.0 * (Median(placementShares) + Median(refinementShares)) - 100.0 * preRegistration / medianRun
            : 0.0,
        100.0 * (1.0 - Median(placementShares) - Median(refinementShares)));
    std::printf("pose error of the aligned copy: %.4f mm (goal 0.05 mm)\n", static_cast<double>(poseError));
    orvena::bench::PrintLoad("at end");
    return 0;
}
