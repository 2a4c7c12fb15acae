// Region re-meshing over samples at the size of the tray construction's
// undercut removal: the 300 k-triangle jaw with 20 patches cut out, 50,000
// samples on the cut-out surface, the jaw's own open border fixed. Reports
// seconds, new triangles, the rate and peak memory, on one thread and on all
// processors (only the projection of the samples runs in parallel), and last
// the rate against the goal of 100,000 new triangles per second.
//
// No library in the same run re-meshes a region over given samples with a
// fixed rim, so the goal stands in for a peer.

#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "mesh/meshing/CORVAMeshingUC.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/MeshObjectUtils.h"

namespace {

constexpr int kPatches = 20;
constexpr int kSamples = 50000;
constexpr double kGoalRate = 100000.0;

struct Input {
    CObjTriMesh region;
    CObjPtCloud samples;
    CObjPtCloud border;
};

Input MakeInput()
{
    Input in;
    CObjTriMesh jaw = orvena::bench::MakeJaw();
    const int n = jaw.GetNumTriangles();
    // The jaw's own open border stays fixed.
    jaw.EnsureMeshEdges();
    const CORVAMeshEdges* edges = jaw.GetMeshEdges();
    std::vector<uint8_t> onBorder(jaw.m_vPoints.size(), 0);
    for (int t = 0; t < n; ++t)
        for (int k = 0; k < 3; ++k)
            if (edges->GetNeighbourIndex(t, k) < 0) {
                onBorder[jaw.m_vTriangles[t].Corner(k)] = 1;
                onBorder[jaw.m_vTriangles[t].Corner((k + 1) % 3)] = 1;
            }
    for (size_t v = 0; v < onBorder.size(); ++v)
        if (onBorder[v])
            in.border.AddPoint(jaw.m_vPoints[v]);

    // Patches of about 2,500 triangles (16 edge lengths in radius) about
    // evenly spread triangles; triangles at the jaw's own border stay.
    const float L = jaw.GetAverageEdgeLength();
    const float patchRadius = 16.0f * L;
    std::vector<std::array<float, 3>> centres;
    for (int p = 0; p < kPatches; ++p) {
        int t = static_cast<int>((static_cast<int64_t>(n) * (2 * p + 1)) / (2 * kPatches));
        float c[3];
        jaw.GetTriangleCenter(t, c);
        centres.push_back({c[0], c[1], c[2]});
    }
    std::vector<int> removed;
    for (int t = 0; t < n; ++t) {
        float c[3];
        jaw.GetTriangleCenter(t, c);
        bool cut = false;
        for (const auto& q : centres) {
            const float d[3] = {c[0] - q[0], c[1] - q[1], c[2] - q[2]};
            cut = cut || d[0] * d[0] + d[1] * d[1] + d[2] * d[2] < patchRadius * patchRadius;
        }
        if (cut) {
            const CORVAMeshTri& tri = jaw.m_vTriangles[t];
            bool border = onBorder[tri.i0] || onBorder[tri.i1] || onBorder[tri.i2];
            if (!border)
                removed.push_back(t);
        }
    }
    // Samples on the removed triangles, one each in turn at a fixed random
    // place, until there are kSamples.
    uint32_t state = 4711u;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f;
    };
    for (int i = 0; i < kSamples; ++i) {
        const CORVAMeshTri& tri = jaw.m_vTriangles[removed[static_cast<size_t>(i) % removed.size()]];
        float u = next(), v = next();
        if (u + v > 1.0f) {
            u = 1.0f - u;
            v = 1.0f - v;
        }
        const CORVAPt& A = jaw.m_vPoints[tri.i0];
        const CORVAPt& B = jaw.m_vPoints[tri.i1];
        const CORVAPt& C = jaw.m_vPoints[tri.i2];
        CORVAPt p;
        p.x = A.x + u * (B.x - A.x) + v * (C.x - A.x);
        p.y = A.y + u * (B.y - A.y) + v * (C.y - A.y);
        p.z = A.z + u * (B.z - A.z) + v * (C.z - A.z);
        p.nx = tri.nx;
        p.ny = tri.ny;
        p.nz = tri.nz;
        in.samples.AddPoint(p);
    }
    for (int t : removed)
        jaw.m_vTriangles[t].tag = -1;
    for (CORVAMeshTri& tri : jaw.m_vTriangles)
        if (tri.tag != -1)
            tri.tag = 0;
    jaw.CopyWithoutDeletedTriangles(in.region);
    in.region.UpdateNormals(false);
    in.region.ComputeBoundingBox();
    in.samples.ComputeBoundingBox();
    in.border.ComputeBoundingBox();
    std::printf("region: %d triangles (%zu removed in %d patches), %d samples, %d border points\n",
                in.region.GetNumTriangles(), removed.size(), kPatches, in.samples.GetNumPoints(),
                in.border.GetNumPoints());
    return in;
}

double RunOnce(Input& in, int threads, int& added)
{
    orvena::objects::SetMeshLoopThreadOverride(threads);
    CObjTriMesh out;
    CORVAMeshingUC remesher;
    const float radius = 3.0f * in.samples.GetAveragePointDistance();
    const auto start = orvena::bench::Clock::now();
    remesher.RemeshFromSamples(in.region, in.samples, in.border, radius, CORVAMeshingUC::DefaultMaxAngle, out);
    const double seconds = orvena::bench::Seconds(start);
    orvena::objects::SetMeshLoopThreadOverride(0);
    added = out.GetNumTriangles() - in.region.GetNumTriangles();
    return seconds;
}

}   // namespace

int main()
{
    GetMonitor()->SetEcho(std::getenv("REMESH_LOG") != nullptr);
    Input in = MakeInput();
    double best = 0.0;
    for (int threads : {1, omp_get_num_procs()}) {
        int added = 0;
        RunOnce(in, threads, added);   // warm-up
        const double seconds = RunOnce(in, threads, added);
        const double rate = added / seconds;
        best = std::max(best, rate);
        std::printf("%2d threads: %.3f s, %d new triangles, %.0f triangles/s, peak %.0f MB\n", threads, seconds, added,
                    rate, orvena::bench::PeakMb());
    }
    std::printf("rate / goal (%.0f triangles/s): %.2f\n", kGoalRate, best / kGoalRate);
    return 0;
}
