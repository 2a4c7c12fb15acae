// The block-out step of the tray wizard (CORVAKerbixCore::ComputeBlockOut:
// the undercut removal with its hull and remesher, the three level cuts, the
// tag transfer) on the family's partial upper jaw with an implant post (about
// 250 k triangles), after the insertion direction found for it. Prints the
// step's wall and CPU time of each round, the stopwatch stages the step logs
// ("<label>: %.3f sec."), and a fingerprint of the wax and material models (a
// hash of every vertex's position, normal, colour and tag and every
// triangle's corners, tag and normal): equal fingerprints are equal meshes, so a run on one
// processor ("1cpu") and one on all, or a run before and after a change, can
// be compared. With "family" the same fingerprints for every member of the
// small jaw family follow. Last the goal: the step under 2 s on 16 cores.
// There is no peer: no library blocks out a jaw.
//
// Arguments: rounds (3), "1cpu" to pin the process to one processor,
// "family" for the small jaws' fingerprints. The program always exits 0.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <omp.h>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/SyntheticJawFamily.h"
#include "tray/core/CORVAKerbixCore.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::PrintStages;
using orvena::bench::Seconds;

constexpr double kGoalSeconds = 2.0;

double CpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// The fingerprint of a model: every vertex value, every triangle's corners,
// tag and normal.
uint64_t Fingerprint(const CObjTriMesh& mesh)
{
    using orvena::bench::MeshFingerprint;
    return MeshFingerprint::Of(mesh, MeshFingerprint::AllPointValues | MeshFingerprint::TriangleTag |
                                         MeshFingerprint::TriangleNormal);
}

struct Direction {
    CObjTriMesh model;
    CObjPtCloud line;
    bool found = false;
};

Direction FindDirection(const CObjTriMesh& jaw)
{
    Direction d;
    CObjTriMesh scan = jaw;
    CORVAKerbixCore core;
    d.found = core.ComputeOptimalDirection(scan, d.model, d.line) == CORVAKerbixCore::Success;
    return d;
}

struct BlockOut {
    int result = -2;
    double wall = 0.0;
    double cpu = 0.0;
    uint64_t wax = 0;
    uint64_t material = 0;
    int waxTriangles = 0;
    int materialTriangles = 0;
    std::string log;
};

BlockOut RunBlockOut(const Direction& d)
{
    BlockOut b;
    CObjTriMesh model = d.model;
    CObjPtCloud line = d.line;
    CObjTriMesh material, wax;
    CORVAKerbixCore core;
    GetMonitor()->FlushLog();
    const std::uintmax_t from = orvena::bench::MonitorLogSize();
    const double cpu = CpuSeconds();
    const Clock::time_point start = Clock::now();
    b.result = core.ComputeBlockOut(model, line, material, wax);
    b.wall = Seconds(start);
    b.cpu = CpuSeconds() - cpu;
    GetMonitor()->FlushLog();
    b.log = orvena::bench::MonitorLogSince(from);
    b.wax = Fingerprint(wax);
    b.material = Fingerprint(material);
    b.waxTriangles = wax.GetNumTriangles();
    b.materialTriangles = material.GetNumTriangles();
    return b;
}

}   // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int rounds = 3;
    bool oneCpu = false;
    bool family = false;
    for (int a = 1; a < argc; ++a) {
        if (std::strcmp(argv[a], "1cpu") == 0)
            oneCpu = true;
        else if (std::strcmp(argv[a], "family") == 0)
            family = true;
        else if (std::atoi(argv[a]) > 0)
            rounds = std::atoi(argv[a]);
    }
    if (oneCpu) {
        orvena::bench::PinProcess(1);
        omp_set_num_threads(1);
    }
    GetMonitor()->m_bLogging = true;
    if (!GetMonitor()->IsLogFileOpen())
        std::printf("no log file: the stage times are not available\n");

    const orvena::test::SyntheticJawModel jaw = orvena::test::MakeJaw(orvena::test::LargePartialJaw(), 600);
    std::printf("Block-out on the partial jaw with a post: %d triangles, %d processors, %d rounds\n",
                jaw.mesh.GetNumTriangles(), omp_get_num_procs(), rounds);
    const Direction direction = FindDirection(jaw.mesh);
    double best = 1e30;
    int result = -2;
    if (direction.found) {
        for (int round = 0; round < rounds; ++round) {
            const BlockOut b = RunBlockOut(direction);
            std::printf("round %d: %8.3f s wall, %8.3f s CPU, result %d, wax %d and material %d triangles\n", round + 1,
                        b.wall, b.cpu, b.result, b.waxTriangles, b.materialTriangles);
            PrintStages(b.log);
            std::printf("    fingerprints wax %016llx material %016llx\n", static_cast<unsigned long long>(b.wax),
                        static_cast<unsigned long long>(b.material));
            best = std::min(best, b.wall);
            result = b.result;
        }
    } else {
        std::printf("no insertion direction: the block-out is not run\n");
    }

    if (family) {
        for (const orvena::test::JawFamilyMember& member : orvena::test::JawFamily()) {
            const orvena::test::SyntheticJawModel small = orvena::test::MakeJaw(member.spec, 600);
            const Direction d = FindDirection(small.mesh);
            if (!d.found) {
                std::printf("%-26s no insertion direction\n", member.name.c_str());
                continue;
            }
            const BlockOut b = RunBlockOut(d);
            std::printf("%-26s %7d triangles %7.3f s result %d  wax %016llx material %016llx\n", member.name.c_str(),
                        small.mesh.GetNumTriangles(), b.wall, b.result, static_cast<unsigned long long>(b.wax),
                        static_cast<unsigned long long>(b.material));
        }
    }
    std::printf("peak memory %.0f MB\n", orvena::bench::PeakMb());
    std::printf("goal (16 cores): block-out %.3f s of %.1f s (%s)\n", best, kGoalSeconds,
                result == 0 && best < kGoalSeconds ? "met" : "missed");
    return 0;
}
