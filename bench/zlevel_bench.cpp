// Z-level unification (CORVACreateModelNew::UnifyZLevel) on the synthetic jaw
// of about 300 k triangles, in the three modes: -1 (open, flattened border),
// 0 (flat bottom cap) and 1 (hollow base of wall thickness 0.5 mm).
//
// The level is 0.3 mm below the jaw's lowest point, as the tray's block-out
// takes it, so the flattening band pulls the whole ragged lower edge down to
// the plane. Each mode runs on a fresh copy, best of a few rounds; the stage
// times are the call's own stopwatches ("Z-Level ...: %.3f sec.") read back
// from the monitor's log of the best round. There is no peer: no library
// offers this operation. The goals (16 cores: mode 0 under 0.5 s, mode 1
// under 2 s) come last. Arguments: rounds (3), and a mode to run alone. The
// program always exits 0.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <omp.h>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "modelling/CORVACreateModelNew.h"
#include "objects/CObjTriMesh.h"

namespace {

constexpr float kThicknessMm = 0.5f;
constexpr double kGoalMode0Seconds = 0.5;
constexpr double kGoalMode1Seconds = 2.0;

struct Run {
    double seconds = 1e30;
    int result = -2;
    int triangles = 0;
    std::string log;
};

Run RunMode(const CObjTriMesh& jaw, int mode, float level, int rounds)
{
    Run best;
    for (int round = 0; round < rounds; ++round) {
        CObjTriMesh model = jaw;
        CObjTriMesh levelObject;
        CORVAPt point;
        point.z = level;
        levelObject.AddVertex(point);
        CORVACreateModelNew creator;
        orvena::bench::LoggedCall run =
            orvena::bench::TimeLogged([&] { return creator.UnifyZLevel(model, mode, kThicknessMm, 0, levelObject); });
        if (run.seconds < best.seconds) {
            best.seconds = run.seconds;
            best.result = run.result;
            best.triangles = model.GetNumTriangles();
            best.log = std::move(run.log);
        }
    }
    return best;
}

// The stage lines of the call, in the order they were logged.
void PrintStages(const std::string& log)
{
    for (const std::string& line : orvena::bench::LogLines(log))
        if (line.rfind("Z-Level ", 0) == 0)
            std::printf("    %s\n", line.c_str());
}

}   // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    // A second argument runs that mode alone (for profiling).
    const bool oneMode = argc > 2;
    const int onlyMode = oneMode ? std::atoi(argv[2]) : 0;
    const CObjTriMesh jaw = orvena::bench::MakeJaw();
    float xmin, xmax, ymin, ymax, zmin, zmax;
    jaw.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    const float level = zmin - 0.3f;
    std::printf(
        "Z-level unification of the synthetic jaw: %d triangles, level %.3f mm (0.3 below its lowest "
        "point); %d threads; best of %d rounds\n",
        jaw.GetNumTriangles(), level, omp_get_max_threads(), rounds);

    GetMonitor()->m_bLogging = true;
    if (!GetMonitor()->IsLogFileOpen())
        std::printf("no log file: the stage times are not available\n");

    double mode0 = 0.0, mode1 = 0.0;
    for (int mode : {-1, 0, 1}) {
        if (oneMode && mode != onlyMode)
            continue;
        const Run run = RunMode(jaw, mode, level, rounds);
        std::printf("mode %2d: %8.3f s, result %d, %d triangles\n", mode, run.seconds, run.result, run.triangles);
        PrintStages(run.log);
        if (mode == 0)
            mode0 = run.seconds;
        if (mode == 1)
            mode1 = run.seconds;
    }
    std::printf("goals (16 cores): mode 0 %.3f s of %.1f s (%s), mode 1 %.3f s of %.1f s (%s)\n", mode0,
                kGoalMode0Seconds, mode0 < kGoalMode0Seconds ? "met" : "missed", mode1, kGoalMode1Seconds,
                mode1 < kGoalMode1Seconds ? "met" : "missed");
    return 0;
}
