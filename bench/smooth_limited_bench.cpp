// SmoothMeshHCLimited (20 iterations, back-correction, limit 0.05 mm) on the
// shared bumpy sphere (1,310,720 triangles, radius 30 mm ± 4 %) against
// OpenMesh's JacobiLaplaceSmootherT with 20 iterations (uniform weights, C0,
// tangential and normal, no local error check) in the same run. Our time is
// the whole call (copy, adjacency, one-rings, iterations and normals) on all
// processors, and by the program's load policy beside it; the
// peer's is its smooth() after initialize(), with its half-edges built
// beforehand. Also ours on one thread (results compared bit for bit).
//
// Prints the best-of-repeats seconds, the Hausdorff distance of each result
// to the input (symmetric, between the vertex sets, through a point grid),
// the peak resident memory, and last the ratio of our time to the peer's
// (goal <= 0.33).
//
// Multi-threaded times depend on what else runs: the load average at the
// start is printed first.
//
// Usage: smooth_limited_bench [repeats (default 3)]

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchSupport.h"
#include "BumpySphere.h"
#include "OpenMeshSupport.h"
#include "core/CORVAMonitor.h"
#include "mesh/resolution/CORVASmoother.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVACloudGrid.h"

#ifdef ORVENA_HAVE_OPENMESH
#include <OpenMesh/Tools/Smoother/JacobiLaplaceSmootherT.hh>
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr int kIterations = 20;
constexpr float kLimitMm = 0.05f;

// Largest distance from a point of `from` to the nearest point of `to`.
double DirectedDistance(const std::vector<float>& from, const std::vector<float>& to)
{
    CObjPtCloud cloud;
    cloud.m_vPoints.resize(to.size() / 3);
    for (size_t i = 0; i < cloud.m_vPoints.size(); ++i) {
        cloud.m_vPoints[i].x = to[3 * i];
        cloud.m_vPoints[i].y = to[3 * i + 1];
        cloud.m_vPoints[i].z = to[3 * i + 2];
    }
    cloud.ComputeBoundingBox();
    const float cell = 3.0f * cloud.GetAveragePointDistance();
    const CORVACloudGrid* grid = cloud.GetCloudGrid(cell);
    const long n = static_cast<long>(from.size() / 3);
    double worst = 0.0;
#pragma omp parallel for schedule(static) reduction(max : worst)
    for (long i = 0; i < n; ++i) {
        const float* p = from.data() + 3 * i;
        float radius = cell;
        const CORVAPt* q = nullptr;
        while (!(q = grid->FindNearestPoint(p[0], p[1], p[2], radius)))
            radius *= 2.0f;
        const double d = std::sqrt(double(q->x - p[0]) * (q->x - p[0]) + double(q->y - p[1]) * (q->y - p[1]) +
                                   double(q->z - p[2]) * (q->z - p[2]));
        worst = std::max(worst, d);
    }
    return worst;
}

double Hausdorff(const std::vector<float>& a, const std::vector<float>& b)
{
    return std::max(DirectedDistance(a, b), DirectedDistance(b, a));
}

std::vector<float> Positions(const CObjTriMesh& mesh)
{
    std::vector<float> out;
    out.reserve(3 * mesh.m_vPoints.size());
    for (const CORVAPt& p : mesh.m_vPoints)
        out.insert(out.end(), {p.x, p.y, p.z});
    return out;
}

#ifdef ORVENA_HAVE_OPENMESH
using orvena::bench::OMesh;
using orvena::bench::ToOpenMesh;
#endif

}   // namespace

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    GetMonitor()->m_bLogging = false;

    double load[3] = {0.0, 0.0, 0.0};
    if (getloadavg(load, 3) > 0)
        std::printf("load average at start: %.2f (1 min), %.2f (5 min)\n", load[0], load[1]);
    auto start = Clock::now();
    const CObjTriMesh sphere = orvena::bench::MakeBumpySphere();
    std::printf("bumpy sphere: %d triangles, %d vertices (made in %.2f s), %d processors\n", sphere.GetNumTriangles(),
                sphere.GetNumPoints(), Seconds(start), omp_get_num_procs());
    const std::vector<float> input = Positions(sphere);

    // On all processors (forced, so that the load of the machine does not
    // thin the team), then by the program's load policy.
    const int processors = omp_get_num_procs();
    double ours = 1e30, policy = 1e30;
    std::vector<float> result;
    for (int forced : {processors, 0}) {
        orvena::objects::SetMeshLoopThreadOverride(forced);
        for (int r = 0; r < repeats; ++r) {
            CObjTriMesh in = sphere, out;
            CORVASmoother smoother;
            start = Clock::now();
            const int rc = smoother.SmoothMeshHCLimited(in, out, kIterations, kLimitMm, 1);
            double& best = forced > 0 ? ours : policy;
            best = std::min(best, Seconds(start));
            if (rc != 0)
                std::printf("  SmoothMeshHCLimited returned %d\n", rc);
            if (result.empty())
                result = Positions(out);
        }
    }
    orvena::objects::SetMeshLoopThreadOverride(0);
    std::printf("SmoothMeshHCLimited, %d iterations, HC, limit %.2f mm, %d threads  %8.4f s\n", kIterations,
                static_cast<double>(kLimitMm), processors, ours);
    std::printf("SmoothMeshHCLimited, threads by load policy                 %8.4f s\n", policy);
    {
        orvena::objects::SetMeshLoopThreadOverride(1);
        CObjTriMesh in = sphere, out;
        start = Clock::now();
        CORVASmoother().SmoothMeshHCLimited(in, out, kIterations, kLimitMm, 1);
        const double single = Seconds(start);
        orvena::objects::SetMeshLoopThreadOverride(0);
        std::printf("SmoothMeshHCLimited, 1 thread                              %8.4f s  results %s\n", single,
                    Positions(out) == result ? "identical" : "DIFFER");
    }
    std::printf("  Hausdorff distance to the input (vertex sets)            %8.4f mm\n", Hausdorff(result, input));

    double peer = 0.0;
#ifdef ORVENA_HAVE_OPENMESH
    peer = 1e30;
    std::vector<float> peerResult;
    for (int r = 0; r < repeats; ++r) {
        OMesh om = ToOpenMesh(sphere);
        OpenMesh::Smoother::JacobiLaplaceSmootherT<OMesh> smoother(om);
        smoother.initialize(OpenMesh::Smoother::JacobiLaplaceSmootherT<OMesh>::Tangential_and_Normal,
                            OpenMesh::Smoother::JacobiLaplaceSmootherT<OMesh>::C0);
        smoother.disable_local_error_check();
        start = Clock::now();
        smoother.smooth(kIterations);
        peer = std::min(peer, Seconds(start));
        if (r == 0) {
            for (const OMesh::VertexHandle v : om.vertices()) {
                const OMesh::Point& p = om.point(v);
                peerResult.insert(peerResult.end(), {p[0], p[1], p[2]});
            }
        }
    }
    std::printf("OpenMesh JacobiLaplaceSmootherT, %d iterations            %8.4f s\n", kIterations, peer);
    std::printf("  Hausdorff distance to the input (vertex sets)            %8.4f mm\n", Hausdorff(peerResult, input));
#else
    std::printf("OpenMesh not found: no peer\n");
#endif

    std::printf("peak memory %.1f MB\n", orvena::bench::PeakMb());
    if (peer > 0.0)
        std::printf("ratio our time / OpenMesh time: %.3f (goal <= 0.33)\n", ours / peer);
    else
        std::printf("our time %.3f s (no peer)\n", ours);
    return 0;
}
