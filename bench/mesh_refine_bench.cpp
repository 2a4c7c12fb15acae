// Refinement to an edge length on the bumpy sphere, from about 80,000 to
// about 1,000,000 triangles, against CGAL's Polygon_mesh_processing::refine
// with the density factor whose output size comes closest to ours.
//
// Usage: mesh_refine_bench [repeats]. The ratio our time / peer time is
// printed last.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "BenchSupport.h"
#include "BumpySphere.h"
#include "core/CORVAMonitor.h"
#include "mesh/resolution/CORVARefineMesh.h"
#include "objects/CObjTriMesh.h"

#ifdef ORVENA_HAVE_CGAL
#include <CGAL/Polygon_mesh_processing/refine.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#endif

using orvena::bench::Clock;
using orvena::bench::PeakMb;
using orvena::bench::Seconds;

// Times RefineToEdgeLength on one constant sphere, then uses its triangle count as the target for
// picking a CGAL density factor, so both sides produce output of similar size. The search over
// factors is untimed; the chosen factor is then run again under the clock. Each side reports its
// fastest round, and the two best times form the final ratio. Without CGAL only our own figures
// are printed.
int main(int argc, char** argv)
{
    // Text that is not a number makes atoi return 0, which is raised to 1, so the loops below run
    // at least once and replace their 1e30 start values.
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    GetMonitor()->m_bLogging = false;
    auto start = Clock::now();
    const CObjTriMesh sphere = orvena::bench::MakeBumpySphere(6);
    std::printf("bumpy sphere: %d triangles, %d vertices (made in %.2f s)\n", sphere.GetNumTriangles(),
                sphere.GetNumPoints(), Seconds(start));
    const float limit = 0.25f;

    double ours = 1e30;
    int ourTriangles = 0;
    for (int r = 0; r < repeats; ++r) {
        CObjTriMesh out;
        CORVARefineMesh refiner;
        start = Clock::now();
        refiner.RefineToEdgeLength(sphere, out, limit, nullptr);
        ours = std::min(ours, Seconds(start));
        ourTriangles = out.GetNumTriangles();
    }
    // Throughput counts the triangles added, not the output size: 80,000 -> 1,000,000 in 0.5 s
    // gives 1.84 M triangles/s.
    std::printf("RefineToEdgeLength limit %.2f mm: %d -> %d triangles  %8.4f s  %.2f M triangles/s  peak %.0f MB\n",
                limit, sphere.GetNumTriangles(), ourTriangles, ours,
                (ourTriangles - sphere.GetNumTriangles()) / ours / 1e6, PeakMb());

#ifdef ORVENA_HAVE_CGAL
    using Kernel = CGAL::Simple_cartesian<double>;
    using SMesh = CGAL::Surface_mesh<Kernel::Point_3>;
    SMesh base;
    std::vector<SMesh::Vertex_index> vid;
    // Vertices are added in m_vPoints order, so vid can be indexed directly by a triangle's i0, i1
    // and i2.
    for (const CORVAPt& p : sphere.m_vPoints)
        vid.push_back(base.add_vertex(Kernel::Point_3(p.x, p.y, p.z)));
    for (const CORVAMeshTri& t : sphere.m_vTriangles)
        base.add_face(vid[t.i0], vid[t.i1], vid[t.i2]);

    // Find the density factor whose result is nearest our triangle count.
    double bestFactor = 1.0;
    // Negative means no candidate yet, as a real difference is never below zero.
    long bestDiff = -1;
    // Four steps double the factor, so at most 25 values are tried.
    for (double factor = 1.0; factor <= 64.0; factor *= std::pow(2.0, 0.25)) {
        SMesh mesh = base;
        std::vector<SMesh::Face_index> nf;
        std::vector<SMesh::Vertex_index> nv;
        CGAL::Polygon_mesh_processing::refine(mesh, faces(mesh), std::back_inserter(nf), std::back_inserter(nv),
                                              CGAL::parameters::density_control_factor(factor));
        const long diff = std::labs(static_cast<long>(mesh.number_of_faces()) - ourTriangles);
        if (bestDiff < 0 || diff < bestDiff) {
            bestDiff = diff;
            bestFactor = factor;
        }
        // Stops at the first overshoot, after it has been compared. With a target of 1,000,000,
        // counts of 900,000 and then 1,050,000 select the second factor.
        if (static_cast<long>(mesh.number_of_faces()) > ourTriangles)
            break;
    }
    double peer = 1e30;
    long peerTriangles = 0;
    for (int r = 0; r < repeats; ++r) {
        // refine changes its mesh in place, so each round needs an unrefined copy, made before the
        // clock starts.
        SMesh mesh = base;
        std::vector<SMesh::Face_index> nf;
        std::vector<SMesh::Vertex_index> nv;
        start = Clock::now();
        CGAL::Polygon_mesh_processing::refine(mesh, faces(mesh), std::back_inserter(nf), std::back_inserter(nv),
                                              CGAL::parameters::density_control_factor(bestFactor));
        peer = std::min(peer, Seconds(start));
        peerTriangles = static_cast<long>(mesh.number_of_faces());
    }
    std::printf("CGAL refine density %.3f: %d -> %ld triangles  %8.4f s  %.2f M triangles/s  peak %.0f MB\n",
                bestFactor, sphere.GetNumTriangles(), peerTriangles, peer,
                (peerTriangles - sphere.GetNumTriangles()) / peer / 1e6, PeakMb());
    std::printf("ratio ours / CGAL refine (goal <= 0.5): %.3f\n", ours / peer);
#else
    std::printf("CGAL not available: no peer run\n");
#endif
    return 0;
}
