// The feature-preserving normal filter, CORVAMeshSharpening::FilterMesh, with
// the tray construction's parameters (angle π, 200 normal passes, 100 vertex
// passes, no displacement limit) on the synthetic jaw of 300 k triangles and
// on the bumpy sphere of 1.3 M triangles, on 16 threads; also the offset
// code's call (50°, 10 and 5 passes), the tray call with the program's own
// thread rule (one thread per processor that other programs leave idle) and,
// on the jaw, one thread, to show the scaling and that the result does not
// change with the thread count. The load average is printed with the figures:
// forced threads on a busy machine wait for each other at every pass.
//
// Neither OpenMesh nor CGAL has this filter (thresholded normal filtering
// followed by the normal-driven vertex update), so there is no peer run: the
// program prints times, rates, a fingerprint of each result (its points,
// triangles and normals: equal before and after a change, and on every
// thread count) and the peak memory.
//
// Usage: mesh_filter_bench [repeats (default 3)]

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchSupport.h"
#include "BumpySphere.h"
#include "core/CORVAMonitor.h"
#include "mesh/resolution/CORVAMeshSharpening.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr float Pi = 3.14159265f;
constexpr float OffsetAngle = 0.87266463f;   // 50°

struct Run {
    double best = 1e30;
    CObjTriMesh result;
};

// Best of `repeats` runs of FilterMesh into a fresh result (the input copy is
// part of the call, as for the tray core).
Run TimeFilter(const CObjTriMesh& input, float angle, int normalPasses, int vertexPasses, int repeats)
{
    Run run;
    for (int r = 0; r < repeats; ++r) {
        CObjTriMesh result;
        CORVAMeshSharpening filter;
        filter.m_showProgress = false;
        const auto start = Clock::now();
        const int code = filter.FilterMesh(input, angle, normalPasses, vertexPasses, -1.0f, result);
        const double seconds = Seconds(start);
        if (code != 0)
            std::printf("  FilterMesh returned %d\n", code);
        if (seconds < run.best) {
            run.best = seconds;
            run.result = std::move(result);
        }
    }
    return run;
}

bool SameGeometry(const CObjTriMesh& a, const CObjTriMesh& b)
{
    if (a.m_vPoints.size() != b.m_vPoints.size() || a.m_vTriangles.size() != b.m_vTriangles.size())
        return false;
    for (size_t i = 0; i < a.m_vPoints.size(); ++i) {
        const CORVAPt& p = a.m_vPoints[i];
        const CORVAPt& q = b.m_vPoints[i];
        if (p.x != q.x || p.y != q.y || p.z != q.z)
            return false;
    }
    return true;
}

// Largest distance of a result vertex from its input vertex (mm); the
// vertices are found by colour word, which the bench sets to the index.
double MaxMove(const CObjTriMesh& input, const CObjTriMesh& result)
{
    double worst = 0.0;
    for (const CORVAPt& p : result.m_vPoints) {
        const CORVAPt& q = input.m_vPoints[p.colour];
        worst = std::max(worst, std::sqrt(double(p.x - q.x) * (p.x - q.x) + double(p.y - q.y) * (p.y - q.y) +
                                          double(p.z - q.z) * (p.z - q.z)));
    }
    return worst;
}

void Report(const char* label, const CObjTriMesh& input, const Run& run)
{
    const double nT = static_cast<double>(input.m_vTriangles.size());
    using orvena::bench::MeshFingerprint;
    const uint64_t fingerprint = MeshFingerprint::Of(run.result, MeshFingerprint::AllPointValues |
                                                                     MeshFingerprint::TriangleNormal |
                                                                     MeshFingerprint::TriangleTag);
    std::printf("  %-34s %8.4f s  %7.2f M tris/s  max move %.4f mm  fingerprint %016llx\n", label, run.best,
                nT / run.best * 1e-6, MaxMove(input, run.result), static_cast<unsigned long long>(fingerprint));
}

}   // namespace

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    GetMonitor()->m_bLogging = false;
    constexpr int Threads = 16;
    double jawTray = 0.0, sphereTray = 0.0;

    for (int which = 0; which < 2; ++which) {
        CObjTriMesh input = which == 0 ? orvena::bench::MakeJaw() : orvena::bench::MakeBumpySphere();
        for (size_t i = 0; i < input.m_vPoints.size(); ++i)
            input.m_vPoints[i].colour = static_cast<uint32_t>(i);
        std::printf("%s (%d tris, %d vertices)\n", which == 0 ? "synthetic jaw" : "bumpy sphere",
                    input.GetNumTriangles(), input.GetNumPoints());

        orvena::objects::SetMeshLoopThreadOverride(Threads);
        const Run tray = TimeFilter(input, Pi, 200, 100, repeats);
        Report("FilterMesh(pi, 200, 100), 16 thr", input, tray);
        (which == 0 ? jawTray : sphereTray) = tray.best;
        const Run offset = TimeFilter(input, OffsetAngle, 10, 5, repeats);
        Report("FilterMesh(50 deg, 10, 5), 16 thr", input, offset);

        orvena::objects::SetMeshLoopThreadOverride(0);
        const Run automatic = TimeFilter(input, Pi, 200, 100, repeats);
        Report("FilterMesh(pi, 200, 100), auto thr", input, automatic);
        if (which == 0) {
            orvena::objects::SetMeshLoopThreadOverride(1);
            const Run single = TimeFilter(input, Pi, 200, 100, 1);
            Report("FilterMesh(pi, 200, 100), 1 thr", input, single);
            std::printf("  1 and 16 threads: results %s; speed-up %.1f\n",
                        SameGeometry(single.result, tray.result) ? "identical" : "DIFFER", single.best / tray.best);
        }
        orvena::objects::SetMeshLoopThreadOverride(0);
    }
    std::printf("peak memory %.1f MB\n", orvena::bench::PeakMb());
    if (std::FILE* load = std::fopen("/proc/loadavg", "r")) {
        char line[128] = {};
        if (std::fgets(line, sizeof line, load))
            std::printf("load average at the end: %s", line);
        std::fclose(load);
    }
    std::printf(
        "goal: FilterMesh(pi, 200, 100, -1) on 300 k triangles, 16 threads <= 0.5 s: %.3f s (%s); "
        "1.3 M bumpy sphere %.3f s\n",
        jawTray, jawTray <= 0.5 ? "met" : "missed", sphereTray);
    std::printf("no peer: neither OpenMesh nor CGAL has this filter, so there is no ratio\n");
    return 0;
}
