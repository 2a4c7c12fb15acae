// Band meshing between two closed 2,000-point loops (an ellipse and a larger,
// lifted, slightly turned one, both with noise), as the tray core joins its
// curves: the 20 start pairs' pairings on 1 and on 16 threads. No packaged
// peer offers this operation, so the goal is absolute: 50 ms on 16 threads.
// The closed pairing holds one matrix of 2,001 x 2,001 entries per thread;
// it is also timed alone, without the band's edge tables and normals.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "mesh/meshing/CORVAMeshingStructured.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::PeakMb;
using orvena::bench::Seconds;

constexpr int kPoints = 2000;
constexpr int kRuns = 7;
constexpr double kGoalSeconds = 0.050;

CObjPtCloud Loop(float rx, float ry, float z, float turn, uint32_t seed)
{
    uint32_t state = seed;
    auto noise = [&state]() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
    };
    CObjPtCloud loop;
    for (int k = 0; k < kPoints; ++k) {
        const float t = turn + 6.2831853f * static_cast<float>(k) / static_cast<float>(kPoints);
        CORVAPt p;
        p.x = rx * std::cos(t) + 0.05f * noise();
        p.y = ry * std::sin(t) + 0.05f * noise();
        p.z = z + 0.2f * std::sin(3.0f * t) + 0.05f * noise();
        p.tag = k;
        loop.AddPoint(p);
    }
    return loop;
}

struct Run {
    double best = 1e9, median = 0.0;
    CObjTriMesh mesh;
};

// The closed pairing alone: the part that runs in parallel, without the
// edge tables and normals of the band, whose loops follow the mesh-loop
// thread rule.
Run TimePairing(CObjPtCloud& a, CObjPtCloud& b, int threads)
{
    orvena::objects::SetMeshLoopThreadOverride(threads);
    Run run;
    std::vector<double> times;
    for (int r = 0; r < kRuns; ++r) {
        CORVAMeshingStructured meshing;
        meshing.m_pMonitor = nullptr;
        std::vector<int32_t> path;
        const auto start = Clock::now();
        if (meshing.FindClosedCorrespondence(a, b, path) < 0.0f)
            std::printf("pairing failed\n");
        times.push_back(Seconds(start));
    }
    orvena::objects::SetMeshLoopThreadOverride(0);
    std::sort(times.begin(), times.end());
    run.best = times.front();
    run.median = times[times.size() / 2];
    return run;
}

Run Time(CObjPtCloud& a, CObjPtCloud& b, int threads)
{
    orvena::objects::SetMeshLoopThreadOverride(threads);
    Run run;
    std::vector<double> times;
    for (int r = 0; r < kRuns; ++r) {
        CObjTriMesh out;
        CORVAMeshingStructured meshing;
        meshing.m_pMonitor = nullptr;
        const auto start = Clock::now();
        if (meshing.MeshBetweenPolylines(a, b, out, 1, 0) != 0)
            std::printf("meshing failed\n");
        times.push_back(Seconds(start));
        run.mesh = out;
    }
    orvena::objects::SetMeshLoopThreadOverride(0);
    std::sort(times.begin(), times.end());
    run.best = times.front();
    run.median = times[times.size() / 2];
    return run;
}

bool SameBand(const CObjTriMesh& x, const CObjTriMesh& y)
{
    if (x.GetNumTriangles() != y.GetNumTriangles() || x.GetNumPoints() != y.GetNumPoints())
        return false;
    for (int t = 0; t < x.GetNumTriangles(); ++t) {
        const CORVAMeshTri &p = x.m_vTriangles[static_cast<size_t>(t)], &q = y.m_vTriangles[static_cast<size_t>(t)];
        if (p.i0 != q.i0 || p.i1 != q.i1 || p.i2 != q.i2)
            return false;
    }
    for (int v = 0; v < x.GetNumPoints(); ++v)
        if (x.m_vPoints[static_cast<size_t>(v)].tag != y.m_vPoints[static_cast<size_t>(v)].tag)
            return false;
    return true;
}

}   // namespace

int main()
{
    CObjPtCloud inner = Loop(20.0f, 14.0f, 0.0f, 0.0f, 7u);
    CObjPtCloud outer = Loop(23.0f, 17.0f, 2.0f, 0.3f, 11u);
    const double matrixMb = 8.0 * (kPoints + 1.0) * (kPoints + 1.0) / 1048576.0;
    std::printf("two closed loops of %d points; one matrix %.1f MB per thread\n", kPoints, matrixMb);
    std::printf("peak before: %.1f MB\n", PeakMb());

    const Run one = Time(inner, outer, 1);
    std::printf("1 thread:   best %.1f ms, median %.1f ms, %.1f M entries/s, peak %.1f MB\n", one.best * 1e3,
                one.median * 1e3, 20.0 * (kPoints + 1.0) * (kPoints + 1.0) / one.best / 1e6, PeakMb());
    const Run pairOne = TimePairing(inner, outer, 1);
    const Run many = Time(inner, outer, 16);
    std::printf("16 threads: best %.1f ms, median %.1f ms, %.1f M entries/s, peak %.1f MB\n", many.best * 1e3,
                many.median * 1e3, 20.0 * (kPoints + 1.0) * (kPoints + 1.0) / many.best / 1e6, PeakMb());
    const Run pairMany = TimePairing(inner, outer, 16);
    std::printf(
        "closed pairing alone: 1 thread best %.1f ms, median %.1f ms; 16 threads best %.1f ms, median %.1f ms\n",
        pairOne.best * 1e3, pairOne.median * 1e3, pairMany.best * 1e3, pairMany.median * 1e3);
    std::printf("band: %d vertices, %d triangles; same for 1 and 16 threads: %s\n", many.mesh.GetNumPoints(),
                many.mesh.GetNumTriangles(), SameBand(one.mesh, many.mesh) ? "yes" : "NO");
    std::printf("speed-up 16/1: %.2f\n", one.median / many.median);
    std::printf("ratio our median time (16 threads) / goal %.0f ms: %.2f\n", kGoalSeconds * 1e3,
                many.median / kGoalSeconds);
    return 0;
}
