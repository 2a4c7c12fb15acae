// The insertion-direction search and the undercut removal on the synthetic
// jaw of a lab scan (about 300 k triangles, tilted 12°): FindOptimalDirection
// at the tray's sample resolution of 1.5 mm, then RemoveUndercuts of the jaw
// turned so that the found direction is +z, at half its mean edge. Each runs
// on 1 CPU and on all (the process pinned as taskset would), printing the
// stopwatch stages the operations log, the rays they cast per second and the
// peak memory. The direction and the removal's size must agree on both runs.
// The stages and counts are read back from the monitor's log file, so run no
// other benchmark from the same folder at the same time.
//
//   insertion_direction_bench [--triangles N]

#include <omp.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BenchSupport.h"
#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjTriMesh.h"
#include "tray/core/CORVAUndercuts.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::PrintStages;

// The integer after `key` in the log (its first occurrence), -1 without one.
long NumberAfter(const std::string& log, const char* key)
{
    const size_t at = log.find(key);
    return at == std::string::npos ? -1 : std::strtol(log.c_str() + at + std::strlen(key), nullptr, 10);
}

struct Result {
    float d[3] = {0.0f, 0.0f, 0.0f};
    double directionSeconds = 0.0;
    double removalSeconds = 0.0;
    int resultTriangles = 0;
};

Result Run(const CObjTriMesh& jaw, int cpus)
{
    orvena::bench::PinProcess(cpus);
    Result r;
    std::printf("%s (%d OpenMP processors)\n", cpus == 1 ? "1 CPU" : "all CPUs", omp_get_num_procs());

    const auto logStart = orvena::bench::MonitorLogSize();
    CObjTriMesh model = jaw;
    CORVAUndercuts search;
    const Clock::time_point t0 = Clock::now();
    const int found = search.FindOptimalDirection(model, 1.5f, 0, r.d);
    r.directionSeconds = orvena::bench::Seconds(t0);
    const std::string searchLog = orvena::bench::MonitorLogSince(logStart);
    const long samples = NumberAfter(searchLog, "Sample: ");
    const long raw = NumberAfter(searchLog, "Direction checked: ");
    const size_t slash = searchLog.find("Direction checked: ");
    const long fine = slash == std::string::npos ? -1 : NumberAfter(searchLog.substr(slash), " / ");
    const double rays = static_cast<double>(samples) * static_cast<double>(raw + fine);
    std::printf(
        "  FindOptimalDirection(1.5 mm): %d, d = (%.5f, %.5f, %.5f), %.3f s, %ld samples x %ld directions, "
        "%.3g rays/s (at most one a sample), peak %.0f MB\n",
        found, static_cast<double>(r.d[0]), static_cast<double>(r.d[1]), static_cast<double>(r.d[2]),
        r.directionSeconds, samples, raw + fine, rays / r.directionSeconds, orvena::bench::PeakMb());
    PrintStages(searchLog);

    // The removal works on the model turned so that d is +z.
    CORVAMathCore math;
    const float z[3] = {0.0f, 0.0f, 1.0f};
    float centre[3];
    model.GetCenter(centre);
    float R[9];
    float t[3];
    math.ComputeAlignmentTransform(centre, centre, r.d, z, R, t, false);
    CObjTriMesh turned;
    CORVAMeshFunc meshFunc;
    meshFunc.TransformCopyParallel(model, turned, R, t);
    const auto removalStart = orvena::bench::MonitorLogSize();
    CORVAUndercuts removal;
    CObjTriMesh wax;
    float largest = 0.0f;
    const float spacing = 0.5f * turned.GetAverageEdgeLength();
    const int vertices = turned.GetNumPoints();
    const Clock::time_point t1 = Clock::now();
    const int removed = removal.RemoveUndercuts(turned, z, spacing, wax, largest);
    r.removalSeconds = orvena::bench::Seconds(t1);
    r.resultTriangles = wax.GetNumTriangles();
    std::printf(
        "  RemoveUndercuts(%.3f mm): %d, %d triangles out, max. distance at the border %.4f, %.3f s, "
        "%.3g vertices/s, peak %.0f MB\n",
        static_cast<double>(spacing), removed, r.resultTriangles, static_cast<double>(largest), r.removalSeconds,
        vertices / r.removalSeconds, orvena::bench::PeakMb());
    PrintStages(orvena::bench::MonitorLogSince(removalStart));
    return r;
}

}   // namespace

int main(int argc, char** argv)
{
    int triangles = orvena::bench::kJawTriangles;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--triangles") == 0)
            triangles = std::atoi(argv[i + 1]);
    GetMonitor()->m_bLogging = true;
    const CObjTriMesh jaw = orvena::bench::MakeJaw(triangles);
    std::printf("synthetic jaw: %d triangles, %d vertices, mean edge %.3f mm\n", jaw.GetNumTriangles(),
                jaw.GetNumPoints(), static_cast<double>(CObjTriMesh(jaw).GetAverageEdgeLength()));

    const Result one = Run(jaw, 1);
    const Result all = Run(jaw, 0);
    const bool same = std::memcmp(one.d, all.d, sizeof one.d) == 0 && one.resultTriangles == all.resultTriangles;
    std::printf("same direction and wax size on 1 and all CPUs: %s\n", same ? "yes" : "NO");
    std::printf("speed-up on all CPUs: direction %.2fx, removal %.2fx, both together %.3f s\n",
                one.directionSeconds / all.directionSeconds, one.removalSeconds / all.removalSeconds,
                all.directionSeconds + all.removalSeconds);
    return same ? 0 : 1;
}
