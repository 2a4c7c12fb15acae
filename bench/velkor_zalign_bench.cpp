// The height alignments and the rotary matching of Velkor scans on simulated
// scans of the scanner's full raster (678 x 556 cells at 0.025 mm, 369,600
// cells each) of one bumpy surface:
// - ZAlignment's work (CRivIROZAlign::Align) on 9 tiles of a 3 x 3 raster,
//   each with its own camera move;
// - RotZAlignment's work (CRivIRORotZAlign::Align) on 8 rotary scans 45°
//   apart with one common camera move;
// - MatchRotaryScans' work in mode 1 (CRivIROMatching::ComputeMatchingMatrices:
//   the pre-alignment, then the free matching).
// Each run works on fresh copies of the scans (their search grids are built
// inside the run, as in the program) and prints its stage times: preparing
// (spacing and grids), projections, parts and the solve.
//
// No packaged program aligns scans along a camera move, and none matches
// under the rotary table's constraints (the free matching underneath is
// measured against Open3D elsewhere): the runs alternate between all
// processors (A) and one (B), A B A B A B; last the medians of A against the
// goals (1 s for each alignment), and the load.
//
//   velkor_zalign_bench [rounds, default 3]

#include <omp.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "pointcloud/VelkorCalibration.h"
#include "scanners/velkor/CRivIROMatching.h"
#include "scanners/velkor/CRivIRORotScanning.h"
#include "scanners/velkor/CRivIRORotZAlign.h"
#include "scanners/velkor/CRivIRORotZAlignData.h"
#include "scanners/velkor/CRivIROScanning.h"
#include "scanners/velkor/CRivIROZAlign.h"
#include "scanners/velkor/CRivIROZAlignData.h"
#include "support/VelkorSimulator.h"

using orvena::bench::Clock;
using orvena::bench::Seconds;
using orvena::test::VelkorSimulator;
using orvena::test::VelkorSimulatorSetup;
using orvena::test::VelkorSurface;

namespace {

constexpr double GoalSeconds = 1.0;

struct Stages {
    double prepare = 0, projections = 0, parts = 0, solve = 0, total = 0;
    float result = 0;
};

struct Scans {
    std::vector<CObjPtCloud> clouds;
    // Fresh copies without search grids, and pointers to them.
    std::vector<CObjPtCloud> copies;
    std::vector<CObjPtCloud*> Fresh()
    {
        copies = clouds;
        std::vector<CObjPtCloud*> pointers;
        for (CObjPtCloud& c : copies)
            pointers.push_back(&c);
        return pointers;
    }
};

// Align's steps one by one, timed: Prepare, BuildProjections (through
// `project`), BuildParts, then `solve` (parts) for the result.
template <class Data, class Project, class Solve>
Stages TimedRun(Scans& scans, const float* direction, Project project, Solve solve)
{
    std::vector<CObjPtCloud*> clouds = scans.Fresh();
    Stages s;
    const Clock::time_point start = Clock::now();
    Data data;
    data.m_cLog = 0;
    data.Prepare(clouds, 100, 3.5f, direction);
    s.prepare = Seconds(start);
    Clock::time_point at = Clock::now();
    project(data);
    s.projections = Seconds(at);
    at = Clock::now();
    const int32_t parts = data.BuildParts();
    s.parts = Seconds(at);
    at = Clock::now();
    s.result = solve(data, parts);
    s.solve = Seconds(at);
    s.total = Seconds(start);
    return s;
}

Stages TiledRun(Scans& tiles, const float* direction)
{
    return TimedRun<CRivIROZAlignData>(
        tiles, direction, [](CRivIROZAlignData& data) { data.BuildProjections(); },
        [direction](CRivIROZAlignData& data, int32_t parts) {
            CRivIROZAlign align;
            align.m_cLog = 0;
            std::copy(direction, direction + 3, align.m_fDirection);
            float mean = 0;
            align.SolveAllParts(data, mean, parts);
            std::vector<float> values(static_cast<size_t>(data.GetNumRecords()));
            data.GetValues(values.data());
            return values.back();
        });
}

Stages RotaryRun(Scans& scans, const float* direction)
{
    std::vector<float> heights;
    return TimedRun<CRivIRORotZAlignData>(
        scans, direction, [&heights](CRivIRORotZAlignData& data) { data.BuildProjections(heights); },
        [&heights](CRivIRORotZAlignData& data, int32_t) {
            CRivIRORotZAlign align;
            align.SetTrimmedMeanHeight(data, heights);
            return data.GetFirstValue();
        });
}

struct MatchTimes {
    double preAlignment = 0, matching = 0, total = 0;
    int rc = 0;
};

MatchTimes MatchRun(Scans& scans)
{
    MatchTimes m;
    std::vector<float> records(16 * scans.clouds.size());
    {
        std::vector<CObjPtCloud*> clouds = scans.Fresh();
        CRivIROMatching matching;
        const Clock::time_point start = Clock::now();
        m.rc = matching.ComputeMatchingMatrices(clouds, CRivIROMatching::PreAlignOnly, 1, records.data());
        m.preAlignment = Seconds(start);
    }
    std::vector<CObjPtCloud*> clouds = scans.Fresh();
    CRivIROMatching matching;
    const Clock::time_point start = Clock::now();
    m.rc |= matching.ComputeMatchingMatrices(clouds, CRivIROMatching::MatchFree, 1, records.data());
    m.total = Seconds(start);
    m.matching = m.total - m.preAlignment;
    return m;
}

void PrintStages(const char* what, char label, int threads, const Stages& s)
{
    std::printf(
        "%-14s %c %2d threads: prepare %.3f s, projections %.3f s, parts %.3f s, solve %.3f s, total %.3f s "
        "(result %.5f)\n",
        what, label, threads, s.prepare, s.projections, s.parts, s.solve, s.total, static_cast<double>(s.result));
}

}   // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int all = omp_get_num_procs();
    orvena::bench::PrintLoad("at start");
    ScopedLoggingOff quiet(GetMonitor());

    VelkorSimulatorSetup setup;
    setup.height = 678;
    setup.width = 556;
    setup.resolution = 0.025f;
    setup.bWidth = 80;
    orvena::test::VelkorTruthOptions options;
    options.rotDir[0] = 0.3f;
    options.rotDir[1] = -0.2f;
    const VelkorSimulator sim(VelkorSimulator::MakeTruth(setup, options), setup);
    GetVelkorCalibration() = sim.Truth();
    const VelkorCalibrationData& truth = sim.Truth();

    // 3 x 3 tiles of a surface centred on the middle tile, each with its own
    // camera move.
    const Clock::time_point rendering = Clock::now();
    VelkorSurface tileSurface;
    tileSurface.t[0] = truth.XTrans[0] - truth.YTrans[0];
    tileSurface.t[1] = truth.XTrans[1] - truth.YTrans[1];
    Scans tiles;
    CRivIROScanning raster;
    for (int b = 0; b < 3; ++b)
        for (int a = 0; a < 3; ++a) {
            tiles.clouds.emplace_back();
            CObjPtCloud& tile = tiles.clouds.back();
            const float move = 0.01f * static_cast<float>((3 * b + a) % 5) - 0.02f;
            sim.ToCloud(sim.TileOfSurface(tileSurface, a, b, move), tile, true);
            raster.TransformCloudAtRaster(tile, a, b);
            tile.m_nScanGridSize = CRivIROScanning::ScanCode(a, b);
        }
    // Eight rotary scans of a surface on the rotation axis, one common move.
    VelkorSurface rotarySurface = tileSurface;
    for (int k = 0; k < 3; ++k)
        rotarySurface.t[k] = truth.RotOrigin[k] + 10.0f * truth.RotMatrix[3 * k + 2];
    Scans rotary;
    for (int i = 0; i < 8; ++i) {
        rotary.clouds.emplace_back();
        sim.ToCloud(sim.RotaryOfSurface(rotarySurface, 45 * i, 0.2f), rotary.clouds.back(), true);
        rotary.clouds.back().m_nScanGridSize = 45 * i;
    }
    std::printf("scans: %zu tiles of %d points, %zu rotary scans of %d points (rendered in %.1f s)\n",
                tiles.clouds.size(), tiles.clouds[0].GetNumPoints(), rotary.clouds.size(),
                rotary.clouds[0].GetNumPoints(), Seconds(rendering));

    float v[3];
    CRivIRORotScanning turn;
    turn.CameraMoveDirection(v);
    std::vector<double> tiledA, rotaryA, preA, matchA;
    for (int round = 0; round < rounds; ++round)
        for (const int threads : {all, 1}) {
            const char label = threads == all ? 'A' : 'B';
            orvena::bench::UseThreads(threads);
            const Stages t = TiledRun(tiles, truth.CamTrans);
            PrintStages("ZAlignment", label, threads, t);
            const Stages r = RotaryRun(rotary, v);
            PrintStages("RotZAlignment", label, threads, r);
            const MatchTimes m = MatchRun(rotary);
            std::printf("%-14s %c %2d threads: pre-alignment %.3f s, matching %.3f s, total %.3f s (rc %d)\n",
                        "MatchRotary 1", label, threads, m.preAlignment, m.matching, m.total, m.rc);
            if (threads == all) {
                tiledA.push_back(t.total);
                rotaryA.push_back(r.total);
                preA.push_back(m.preAlignment);
                matchA.push_back(m.matching);
            }
        }
    orvena::bench::UseThreads(all);
    const double tiled = orvena::bench::Median(tiledA), rot = orvena::bench::Median(rotaryA);
    std::printf("MatchRotaryScans mode 1 (A, median): pre-alignment %.3f s, matching %.3f s\n",
                orvena::bench::Median(preA), orvena::bench::Median(matchA));
    std::printf("ZAlignment of 9 tiles (A, median): %.3f s = %.2f x the goal of %.1f s\n", tiled, tiled / GoalSeconds,
                GoalSeconds);
    std::printf("RotZAlignment of 8 scans (A, median): %.3f s = %.2f x the goal of %.1f s\n", rot, rot / GoalSeconds,
                GoalSeconds);
    orvena::bench::PrintLoad("at end");
    return 0;
}
