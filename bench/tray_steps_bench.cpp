// Steps 2, 3 and 4 of the tray wizard on the synthetic jaw of about 300 k
// triangles: the insertion direction with the undercut depths
// (CORVAKerbixCore::ComputeOptimalDirection: FindOptimalDirection at 1.5 mm,
// then ShowUndercuts), the block-out into the wax and material models
// (CORVAKerbixCore::ComputeBlockOut: RemoveUndercuts, the level cuts, the tag
// transfer) and the work model merged from both (CORVAKerbixCore::
// MergeWorkModel: scan conversion, dual marching cubes, the full heal, the
// decimation). Prints each step's wall time, the stopwatch stages the steps
// log ("<label>: %.3f sec."), the ray count of the direction search per
// second, a fingerprint of each result (a hash of every vertex's position,
// normal, colour and tag and every triangle's corners: equal fingerprints are
// equal meshes, so a run at one thread and one at sixteen, or a run before
// and after a change, can be compared), the peak memory, and last the goals:
// steps 2 and 3 under 2.5 s, step 4 under 2 s on 16 cores.
// There is no peer: no library offers these steps.
//
// Arguments: rounds (1), triangles (300000), and "1cpu" to pin the process
// to one processor. The program always exits 0.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include <omp.h>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "tray/core/CORVAKerbixCore.h"

namespace {

constexpr double kGoalSeconds = 2.5;
constexpr double kWorkModelGoalSeconds = 2.0;
// Raw and fine grid of the direction search: 361 + at most 81 directions.
constexpr int kSearchDirections = 361 + 81;

struct Step {
    double seconds = 1e30;
    int result = -2;
    std::string log;
};

template <typename Call>
Step RunStep(int rounds, Call call)
{
    Step best;
    for (int round = 0; round < rounds; ++round) {
        orvena::bench::LoggedCall run = orvena::bench::TimeLogged(call);
        if (run.seconds < best.seconds) {
            best.seconds = run.seconds;
            best.result = run.result;
            best.log = std::move(run.log);
        }
    }
    return best;
}

// The stopwatch lines of a step, in the order they were logged, and the
// sample count of the direction search ("Sample: %d out of %d points").
void PrintStages(const std::string& log, int* samples)
{
    for (const std::string& line : orvena::bench::LogLines(log)) {
        if (line.find(" sec.") != std::string::npos)
            std::printf("    %s\n", line.c_str());
        int n = 0, total = 0;
        if (samples && std::sscanf(line.c_str(), "Sample: %d out of %d points", &n, &total) == 2)
            *samples = n;
    }
}

void PrintFingerprint(const char* name, const CObjTriMesh& mesh)
{
    std::printf("    %-13s %7d vertices %7d triangles  fingerprint %016llx\n", name, mesh.GetNumPoints(),
                mesh.GetNumTriangles(), static_cast<unsigned long long>(orvena::bench::MeshFingerprint::Of(mesh)));
}

}   // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    const int triangles = argc > 2 ? std::max(1000, std::atoi(argv[2])) : orvena::bench::kJawTriangles;
    const bool oneCpu = argc > 3 && std::strcmp(argv[3], "1cpu") == 0;
    if (oneCpu) {
        orvena::bench::PinProcess(1);
        omp_set_num_threads(1);
    }
    const CObjTriMesh jaw = orvena::bench::MakeJaw(triangles);
    std::printf("Tray steps 2 and 3 on the synthetic jaw: %d triangles, %d processors, best of %d rounds\n",
                jaw.GetNumTriangles(), oneCpu ? 1 : omp_get_num_procs(), rounds);
    GetMonitor()->m_bLogging = true;
    if (!GetMonitor()->IsLogFileOpen())
        std::printf("no log file: the stage times are not available\n");

    CObjTriMesh directionModel;
    CObjPtCloud direction;
    const Step step2 = RunStep(rounds, [&]() {
        CObjTriMesh model = jaw;
        directionModel.Clear();
        direction.Clear();
        CORVAKerbixCore core;
        return core.ComputeOptimalDirection(model, directionModel, direction);
    });
    int samples = 0;
    std::printf("step 2, insertion direction: %8.3f s, result %d\n", step2.seconds, step2.result);
    PrintStages(step2.log, &samples);
    if (direction.GetNumPoints() > 0) {
        const CORVAPt& d = direction.m_vPoints.front();
        std::printf("    direction %.5f / %.5f / %.5f\n", d.nx, d.ny, d.nz);
    }
    if (samples > 0)
        std::printf("    direction search: %d samples, up to %.1f M rays per second\n", samples,
                    samples * static_cast<double>(kSearchDirections) / step2.seconds / 1e6);

    if (step2.result == 0)
        PrintFingerprint("OptDirModel", directionModel);

    Step step3;
    CObjTriMesh material, wax;
    if (step2.result == 0) {
        step3 = RunStep(rounds, [&]() {
            CObjTriMesh model = directionModel;
            CObjPtCloud line = direction;
            material.Clear();
            wax.Clear();
            CORVAKerbixCore core;
            return core.ComputeBlockOut(model, line, material, wax);
        });
        std::printf("step 3, block-out: %8.3f s, result %d, wax %d and material %d triangles\n", step3.seconds,
                    step3.result, wax.GetNumTriangles(), material.GetNumTriangles());
        PrintStages(step3.log, nullptr);
        if (step3.result == 0) {
            PrintFingerprint("WaxModel", wax);
            PrintFingerprint("MatModel", material);
        }
    } else {
        std::printf("step 3, block-out: not run (no direction)\n");
    }

    Step step4;
    CObjTriMesh work;
    if (step2.result == 0 && step3.result == 0) {
        step4 = RunStep(rounds, [&]() {
            CObjTriMesh materialCopy = material;
            CObjTriMesh waxCopy = wax;
            work.Clear();
            CORVAKerbixCore core;
            return core.MergeWorkModel(materialCopy, waxCopy, work);
        });
        std::printf("step 4, work model: %8.3f s, result %d, %d triangles\n", step4.seconds, step4.result,
                    work.GetNumTriangles());
        PrintStages(step4.log, nullptr);
        if (step4.result == 0)
            PrintFingerprint("WorkModel", work);
    } else {
        std::printf("step 4, work model: not run (no block-out)\n");
    }
    std::printf("peak memory %.0f MB\n", orvena::bench::PeakMb());
    const double total = step2.seconds + (step2.result == 0 ? step3.seconds : 0.0);
    std::printf("goal (16 cores): steps 2 and 3 %.3f s of %.1f s (%s)\n", total, kGoalSeconds,
                step2.result == 0 && step3.result == 0 && total < kGoalSeconds ? "met" : "missed");
    std::printf("goal (16 cores): step 4 %.3f s of %.1f s (%s)\n", step4.seconds, kWorkModelGoalSeconds,
                step4.result == 0 && step4.seconds < kWorkModelGoalSeconds ? "met" : "missed");
    return 0;
}
