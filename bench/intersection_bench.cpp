// Intersection curves of two closed 300 k-triangle solids: the bumpy sphere
// of 30 mm and a copy of it turned by 20 degrees and moved 12 mm, so that the
// curve is long and wavy. Ours is CORVAIntersection::FindIntersectionCurves
// (vertex correction, crossings, links, tracing and storing, the work meshes
// copied in every round) on one thread and on all processors. The peer is
// CGAL's PMP::surface_intersection (exact predicates, inexact constructions)
// on Surface_mesh copies built beforehand.
//
// Usage: intersection_bench [rounds (default 3)]

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchSupport.h"
#include "BumpySphere.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/MeshObjectUtils.h"
#include "volume/booleans/CORVAIntersection.h"

#ifdef ORVENA_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/intersection.h>
#include <CGAL/Surface_mesh.h>

#include "CgalSupport.h"
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

struct Result {
    double seconds = 1e30;
    size_t curves = 0, points = 0;
    int status = 0;
};

Result RunOurs(const CObjTriMesh& a, const CObjTriMesh& b, int threads, int rounds)
{
    orvena::objects::SetMeshLoopThreadOverride(threads);
    Result best;
    for (int r = 0; r < rounds; ++r) {
        CORVAIntersection x;
        x.m_pMonitor->m_bLogging = false;
        std::vector<CObjPtCloud> clouds;
        const auto t0 = Clock::now();
        const int status = x.FindIntersectionCurves(a, b, clouds);
        const double t = Seconds(t0);
        x.m_pMonitor->m_bLogging = true;
        best.status = status;
        best.seconds = std::min(best.seconds, t);
        best.curves = clouds.size();
        best.points = 0;
        for (const CObjPtCloud& cloud : clouds)
            best.points += static_cast<size_t>(cloud.GetNumPoints());
    }
    orvena::objects::SetMeshLoopThreadOverride(0);
    return best;
}

}   // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const CObjTriMesh a = orvena::bench::MakeBumpySphere(7);
    const CObjTriMesh b = orvena::bench::TurnedAndMoved(a);
    const int all = omp_get_num_procs();
    std::printf("intersection curves of two closed solids, %d + %d triangles, best of %d\n", a.GetNumTriangles(),
                b.GetNumTriangles(), rounds);

    const Result one = RunOurs(a, b, 1, rounds);
    std::printf("ours, 1 thread:    %.3f s, status %d, %zu curves, %zu points\n", one.seconds, one.status, one.curves,
                one.points);
    const Result many = RunOurs(a, b, all, rounds);
    std::printf("ours, %2d threads:  %.3f s, status %d, %zu curves, %zu points\n", all, many.seconds, many.status,
                many.curves, many.points);
    std::printf("peak memory: %.0f MB\n", orvena::bench::PeakMb());

#ifdef ORVENA_HAVE_CGAL
    using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
    using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;
    const Mesh ca = orvena::bench::ToSurfaceMesh<Mesh>(a);
    const Mesh cb = orvena::bench::ToSurfaceMesh<Mesh>(b);
    double peer = 1e30;
    size_t peerCurves = 0, peerPoints = 0;
    for (int r = 0; r < rounds; ++r) {
        std::vector<std::vector<Kernel::Point_3>> polylines;
        const auto t0 = Clock::now();
        CGAL::Polygon_mesh_processing::surface_intersection(ca, cb, std::back_inserter(polylines));
        peer = std::min(peer, Seconds(t0));
        peerCurves = polylines.size();
        peerPoints = 0;
        for (const auto& line : polylines)
            peerPoints += line.size();
    }
    std::printf("CGAL surface_intersection (1 thread): %.3f s, %zu polylines, %zu points\n", peer, peerCurves,
                peerPoints);
    std::printf("peak memory: %.0f MB\n", orvena::bench::PeakMb());
    std::printf("ratio ours / CGAL: 1 thread %.2f, %d threads %.2f\n", one.seconds / peer, all, many.seconds / peer);
#else
    std::printf("CGAL not available: no peer\n");
#endif
    return 0;
}
