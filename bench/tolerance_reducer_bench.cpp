// The tolerance reducer with the tray seam smoothing's arguments (tolerance
// 1.0 mm, feature cosine 0, minimal quality 0.05, fixed boundary, 50 passes,
// maximum edge twice the mean edge, progress and logging off) on the bumpy
// sphere of 327,680 triangles, against the parallel decimation at the same
// tolerance and edge limit in the same run (and, for reference, meshoptimizer
// reducing to the triangle count our reduction reached, when it is
// installed). Prints times, triangle counts,
// the Hausdorff distance both ways (vertices to the other surface through its
// triangle grid) and the peak memory; the ratio our time / decimation time
// last. Goal: at most 2.

#include <omp.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#ifdef ORVENA_HAVE_MESHOPTIMIZER
#include <meshoptimizer.h>
#endif

#include "BenchSupport.h"
#include "BumpySphere.h"
#include "core/CORVAAfxObject.h"
#include "core/CORVAMonitor.h"
#include "mesh/resolution/CReduceSTLFunc.h"
#include "objects/CORVAMeshDecimation.h"
#include "objects/grids/CORVAMeshGrid.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::PeakMb;
using orvena::bench::Seconds;

// Largest distance of a vertex of `from` to the surface of `to`.
double OneSidedHausdorff(const CObjTriMesh& from, CObjTriMesh& to)
{
    to.ComputeBoundingBox();
    const CORVAMeshGrid* grid = to.GetMeshGrid(2.0f * to.GetAverageEdgeLength());
    double worst = 0.0;
    const int n = from.GetNumPoints();
#pragma omp parallel for schedule(static) reduction(max : worst)
    for (int i = 0; i < n; ++i) {
        const CORVAPt& p = from.m_vPoints[static_cast<size_t>(i)];
        const float point[3] = {p.x, p.y, p.z};
        float s = 0, t = 0, distance = 0;
        int location = 0;
        if (grid->FindNearestTriangle(point, 10.0f, s, t, distance, location, false))
            worst = std::max(worst, double(distance));
        else
            worst = std::max(worst, 10.0);
    }
    return worst;
}

struct Figures {
    int result = -1;
    double seconds = 0.0;
    int triangles = 0;
    double toInput = 0.0, fromInput = 0.0;
};

void Print(const char* name, const Figures& f, CObjTriMesh& input, CObjTriMesh& output)
{
    if (f.result != 0) {
        std::printf("%-34s failed with %d after %.3f s\n", name, f.result, f.seconds);
        return;
    }
    const double there = OneSidedHausdorff(output, input);
    const double back = OneSidedHausdorff(input, output);
    std::printf(
        "%-34s %8.3f s  %7d triangles  Hausdorff result->input %.4f mm, input->result %.4f mm  peak %.0f MB"
        "  fingerprint %016llx\n",
        name, f.seconds, output.GetNumTriangles(), there, back, PeakMb(),
        static_cast<unsigned long long>(orvena::bench::MeshFingerprint::Of(output)));
}

}   // namespace

int main()
{
    GetAfxObject();
    CORVAMonitor* monitor = GetMonitor();
    CObjTriMesh input = orvena::bench::MakeBumpySphere(7);
    const float tolerance = 1.0f;
    const float maxEdge = 2.0f * input.GetAverageEdgeLength();
    std::printf("bumpy sphere: %d triangles, %d vertices, mean edge %.4f mm, maximum edge %.4f mm, %d threads\n",
                input.GetNumTriangles(), input.GetNumPoints(), input.GetAverageEdgeLength(), maxEdge,
                omp_get_num_procs());

    const auto reduce = [&](int threads, CObjTriMesh& out) {
        const bool logging = monitor->m_bLogging;
        monitor->m_bLogging = false;
        CReduceSTLFunc reducer;
        reducer.m_nThreads = threads;
        reducer.m_bShowProgress = false;
        reducer.m_bLogging = false;
        Figures f;
        const auto start = Clock::now();
        f.result = reducer.ReduceMesh(input, out, tolerance, 0.0f, 0.05f, 1, 50, maxEdge);
        f.seconds = Seconds(start);
        monitor->m_bLogging = logging;
        return f;
    };
    const auto decimate = [&](int threads, CObjTriMesh& out) {
        const bool logging = monitor->m_bLogging;
        monitor->m_bLogging = false;
        CORVAMeshDecimation decimator;
        decimator.m_nThreads = threads;
        Figures f;
        const auto start = Clock::now();
        f.result = decimator.Decimate(input, tolerance, 1, 0, maxEdge, 0, out);
        f.seconds = Seconds(start);
        monitor->m_bLogging = logging;
        return f;
    };

    const int threads = omp_get_num_procs();
    CObjTriMesh ours1, ours, peer;
    const Figures single = reduce(1, ours1);
    Print("ReduceMesh, 1 thread", single, input, ours1);
    const Figures many = reduce(threads, ours);
    Print("ReduceMesh, all threads", many, input, ours);
    const Figures dec = decimate(threads, peer);
    Print("Decimate, all threads", dec, input, peer);

#ifdef ORVENA_HAVE_MESHOPTIMIZER
    if (many.result == 0) {
        std::vector<unsigned int> indices, simplified(3 * input.m_vTriangles.size());
        indices.reserve(3 * input.m_vTriangles.size());
        for (const CORVAMeshTri& t : input.m_vTriangles)
            indices.insert(indices.end(), {uint32_t(t.i0), uint32_t(t.i1), uint32_t(t.i2)});
        Figures f;
        const auto start = Clock::now();
        const size_t count = meshopt_simplify(simplified.data(), indices.data(), indices.size(), &input.m_vPoints[0].x,
                                              input.m_vPoints.size(), sizeof(CORVAPt),
                                              3 * static_cast<size_t>(ours.GetNumTriangles()), 1.0f, 0, nullptr);
        f.seconds = Seconds(start);
        f.result = 0;
        CObjTriMesh meshopt;
        meshopt.m_vPoints = input.m_vPoints;
        for (size_t i = 0; i + 2 < count; i += 3)
            meshopt.m_vTriangles.emplace_back(int32_t(simplified[i]), int32_t(simplified[i + 1]),
                                              int32_t(simplified[i + 2]));
        Print("meshopt_simplify, same count", f, input, meshopt);
    }
#endif

    if (many.result == 0 && dec.result == 0)
        std::printf("ratio ReduceMesh / Decimate time (all threads): %.2f (goal <= 2)\n", many.seconds / dec.seconds);
    else
        std::printf("ratio ReduceMesh / Decimate time (all threads): n/a (Decimate returned %d)\n", dec.result);
    return 0;
}
