// Parallel edge splitting (CORVARefineMesh::SplitLongEdgesParallel) on the
// 1.3 M-triangle synthetic jaw at half its mean edge length, on 1 thread and
// on 16, against CGAL's Polygon_mesh_processing::split_long_edges at the same
// limit (serial; bench-only peer). Also the 16-thread run on jaws of 10k to
// 300k triangles on 1, 2, 4 and 16 threads, which sets the grain below which
// the split stays serial.
//
// Usage: split_edges_bench [repeats]. The ratio CGAL time / ours (16
// threads) is printed last; the goal is at least 5.

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "mesh/resolution/CORVARefineMesh.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"

#ifdef ORVENA_HAVE_CGAL
#include <CGAL/Polygon_mesh_processing/remesh.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>

#include "CgalSupport.h"
#endif

using orvena::bench::Clock;
using orvena::bench::PeakMb;
using orvena::bench::Seconds;

namespace {

// Best of `repeats` runs on `threads` threads; the output's triangle count.
double TimeSplit(CObjTriMesh& jaw, float limit, int threads, int repeats, int& triangles, int& points)
{
    orvena::objects::SetMeshLoopThreadOverride(threads);
    double best = 1e30;
    for (int r = 0; r < repeats; ++r) {
        CObjTriMesh out;
        CORVARefineMesh refiner;
        const auto start = Clock::now();
        if (refiner.SplitLongEdgesParallel(jaw, out, limit, 0) != 0)
            std::printf("split failed\n");
        best = std::min(best, Seconds(start));
        triangles = out.GetNumTriangles();
        points = out.GetNumPoints();
    }
    orvena::objects::SetMeshLoopThreadOverride(0);
    return best;
}

}   // namespace

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    GetMonitor()->m_bLogging = false;

    std::printf("grain: 1, 2, 4 and 16 threads on smaller jaws\n");
    for (const int size : {2000, 5000, 10000, 30000, 100000, 300000}) {
        CObjTriMesh jaw = orvena::bench::MakeJaw(size);
        jaw.EnsureMeshEdges();
        const float limit = 0.5f * jaw.GetAverageEdgeLength();
        int tris = 0, pts = 0;
        const double one = TimeSplit(jaw, limit, 1, repeats, tris, pts);
        const double two = TimeSplit(jaw, limit, 2, repeats, tris, pts);
        const double four = TimeSplit(jaw, limit, 4, repeats, tris, pts);
        const double sixteen = TimeSplit(jaw, limit, 16, repeats, tris, pts);
        std::printf(
            "  %7d triangles -> %8d: 1 thread %8.4f s, 2 threads %8.4f s, 4 threads %8.4f s, 16 threads %8.4f s\n",
            jaw.GetNumTriangles(), tris, one, two, four, sixteen);
    }

    auto start = Clock::now();
    CObjTriMesh jaw = orvena::bench::MakeJaw(orvena::bench::kLargeJawTriangles);
    std::printf("synthetic jaw: %d triangles, %d vertices (made in %.2f s)\n", jaw.GetNumTriangles(),
                jaw.GetNumPoints(), Seconds(start));
    const float limit = 0.5f * jaw.GetAverageEdgeLength();
    // The adjacency is built once, as a caller that has it would hand it over.
    jaw.EnsureMeshEdges();

    int triangles = 0, points = 0;
    const double one = TimeSplit(jaw, limit, 1, repeats, triangles, points);
    std::printf("SplitLongEdgesParallel limit %.4f mm, 1 thread:   %d -> %d triangles, %d -> %d points  %8.4f s\n",
                limit, jaw.GetNumTriangles(), triangles, jaw.GetNumPoints(), points, one);
    const double sixteen = TimeSplit(jaw, limit, 16, repeats, triangles, points);
    std::printf(
        "SplitLongEdgesParallel limit %.4f mm, 16 threads: %d -> %d triangles  %8.4f s  (speed-up %.2f)  peak %.0f "
        "MB\n",
        limit, jaw.GetNumTriangles(), triangles, sixteen, one / sixteen, PeakMb());

#ifdef ORVENA_HAVE_CGAL
    using Kernel = CGAL::Simple_cartesian<double>;
    using SMesh = CGAL::Surface_mesh<Kernel::Point_3>;
    int refused = 0;
    const SMesh base = orvena::bench::ToSurfaceMesh<SMesh>(jaw, &refused);
    double peer = 1e30;
    long peerTriangles = 0;
    for (int r = 0; r < repeats; ++r) {
        SMesh mesh = base;
        start = Clock::now();
        CGAL::Polygon_mesh_processing::split_long_edges(edges(mesh), limit, mesh);
        peer = std::min(peer, Seconds(start));
        peerTriangles = static_cast<long>(mesh.number_of_faces());
    }
    std::printf("CGAL split_long_edges limit %.4f mm: %d -> %ld triangles (%d faces refused)  %8.4f s\n", limit,
                jaw.GetNumTriangles(), peerTriangles, refused, peer);
    std::printf("ratio CGAL / ours 1 thread: %.2f\n", peer / one);
    std::printf("ratio CGAL / ours 16 threads (goal >= 5): %.2f\n", peer / sixteen);
#else
    std::printf("CGAL not available: no peer run\n");
#endif
    return 0;
}
