// One planning run of the re-scan planner (CQRXReScan::CalcAngles: the holes
// of the fast mesh, their rough analysis and the visibility search of the
// first hole that finds a position) on eight scans of the synthetic jaw by
// the synthetic range scanner at its standard positions, prepared as the
// module prepares them and moved onto the model by their true poses. The
// fast mesh is built once by CQRXReScan::Start; the runs then plan on it.
//
// No packaged program plans scanner positions, so there is no peer: the runs
// alternate between all processors (A) and one (B), A B A B A B, each with
// its time, proposal and shot count; last the median of A against the goal
// of 50 ms, and the load.
//
//   rangescan_rescan_bench [raster width, default 600] [raster height, default 450] [rounds, default 5]

#include <omp.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "objects/CObjPtCloud.h"
#include "scanners/range/CQRXReScan.h"
#include "scanners/range/ReScanScans.h"

using orvena::bench::Clock;
using orvena::bench::Seconds;

namespace {

constexpr double GoalMs = 50.0;

struct Run {
    double ms = 0.0;
    int rc = 0, tilt = -1, rotation = -1, shots = 0;
};

Run PlanOnce(CQRXReScan& planner, int threads)
{
    orvena::bench::UseThreads(threads);
    Run run;
    const Clock::time_point start = Clock::now();
    run.rc = planner.CalcAngles(run.tilt, run.rotation);
    run.ms = 1000.0 * Seconds(start);
    run.shots = planner.GetShots();
    return run;
}

}   // namespace

int main(int argc, char** argv)
{
    const int width = argc > 1 ? std::atoi(argv[1]) : 600;
    const int height = argc > 2 ? std::atoi(argv[2]) : 450;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
    const int all = omp_get_num_procs();
    orvena::bench::PrintLoad("at start");

    orvena::test::RangeScannerSetup setup;
    setup.model = orvena::test::RangeModel::Jaw;
    setup.width = width;
    setup.height = height;
    const orvena::test::ReScanScans scanner(setup);
    std::vector<std::unique_ptr<CObjPtCloud>> owned;
    std::vector<CObjPtCloud*> scans;
    long long points = 0;
    for (const auto& [tilt, rotation] : orvena::test::RangeScanner::StandardPositions()) {
        owned.push_back(scanner.PreparedScan(tilt, rotation));
        scans.push_back(owned.back().get());
        points += owned.back()->GetNumPoints();
    }
    std::printf("8 scans of the jaw, raster %d x %d: %lld points\n", width, height, points);

    CQRXReScan planner;
    planner.m_nTiltMin = 10;
    planner.m_nTiltMax = 65;
    planner.m_nTiltDelta = 5;
    planner.m_nRotDelta = 5;
    planner.m_nHitAngle = 45;
    planner.m_fHoleMinSize = 10.0f;
    planner.m_fHoleMinHeight = 15.0f;
    orvena::bench::UseThreads(all);
    int tilt = -1, rotation = -1;
    const Clock::time_point started = Clock::now();
    const int rc = planner.Start(scans, tilt, rotation);
    std::printf("Start (fast mesh and first plan): %.3f s, rc %d, fast mesh %d triangles, proposal %d/%d, %d shots\n",
                Seconds(started), rc, planner.GetFastMesh().GetNumTriangles(), tilt, rotation, planner.GetShots());
    if (rc == CQRXReScan::MeshFailed) {
        std::printf("no fast mesh: nothing to plan\n");
        orvena::bench::PrintLoad("at end");
        return 1;
    }

    std::vector<double> allMs;
    bool same = true;
    Run first;
    for (int round = 0; round < rounds; ++round) {
        const Run a = PlanOnce(planner, all);
        const Run b = PlanOnce(planner, 1);
        if (round == 0)
            first = a;
        same = same && a.rc == first.rc && b.rc == first.rc && a.tilt == first.tilt && b.tilt == first.tilt &&
               a.rotation == first.rotation && b.rotation == first.rotation && a.shots == first.shots &&
               b.shots == first.shots;
        std::printf("round %d  A CalcAngles %2d threads %8.2f ms  rc %d  proposal %d/%d  %d shots\n", round, all, a.ms,
                    a.rc, a.tilt, a.rotation, a.shots);
        std::printf("round %d  B CalcAngles  1 thread  %8.2f ms  rc %d  proposal %d/%d  %d shots\n", round, b.ms, b.rc,
                    b.tilt, b.rotation, b.shots);
        allMs.push_back(a.ms);
        std::fflush(stdout);
    }
    orvena::bench::UseThreads(all);
    std::printf("same proposal and shots on 1 and %d threads: %s\n", all, same ? "yes" : "NO");
    std::printf("median CalcAngles on %d threads: %.2f ms, %d shots (goal < %.0f ms)\n", all,
                orvena::bench::Median(allMs), first.shots, GoalMs);
    orvena::bench::PrintLoad("at end");
    return 0;
}
