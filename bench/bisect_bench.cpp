// Longest-edge bisection (CORVARefineMesh::BisectLongEdges) of the synthetic
// jaw from 50,000 to about 1,000,000 triangles, by vertex count and by the
// edge length that count reached, against CGAL's
// Polygon_mesh_processing::split_long_edges at the length that gives about
// as many triangles (bench-only peer, serial like ours).
//
// Usage: bisect_bench [repeats]. Prints seconds, triangles and peak memory;
// the ratio ours (length mode) / CGAL is printed last; the goal is at most 0.5.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "mesh/resolution/CORVARefineMesh.h"
#include "objects/CObjTriMesh.h"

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

constexpr int InputTriangles = 50000;
constexpr int TargetTriangles = 1000000;

float LongestEdge(const CObjTriMesh& mesh)
{
    float longest = 0.0f;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k) {
            const CORVAPt& a = mesh.m_vPoints[t.Corner(k)];
            const CORVAPt& b = mesh.m_vPoints[t.Corner((k + 1) % 3)];
            longest = std::max(longest, std::hypot(a.x - b.x, a.y - b.y, a.z - b.z));
        }
    return longest;
}

// Best of `repeats` runs; the last output stays in `out`.
double TimeBisect(CObjTriMesh& jaw, CObjTriMesh& out, float limit, int vertexCount, int repeats)
{
    double best = 1e30;
    for (int r = 0; r < repeats; ++r) {
        out = CObjTriMesh();
        CORVARefineMesh refiner;
        const auto start = Clock::now();
        if (refiner.BisectLongEdges(jaw, out, limit, vertexCount) != 0)
            std::printf("bisection failed\n");
        best = std::min(best, Seconds(start));
    }
    return best;
}

}   // namespace

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    GetMonitor()->m_bLogging = false;

    CObjTriMesh jaw = orvena::bench::MakeJaw(InputTriangles);
    jaw.EnsureMeshEdges();
    std::printf("synthetic jaw: %d triangles, %d vertices, longest edge %.4f mm\n", jaw.GetNumTriangles(),
                jaw.GetNumPoints(), LongestEdge(jaw));

    // An inner bisection adds two triangles and one vertex.
    const int vertexCount = jaw.GetNumPoints() + (TargetTriangles - jaw.GetNumTriangles()) / 2;
    CObjTriMesh byCount;
    const double countSeconds = TimeBisect(jaw, byCount, 0.0f, vertexCount, repeats);
    const float limit = LongestEdge(byCount);
    std::printf("BisectLongEdges to %d vertices: %d -> %d triangles, longest edge %.4f mm  %8.4f s  peak %.0f MB\n",
                vertexCount, jaw.GetNumTriangles(), byCount.GetNumTriangles(), limit, countSeconds, PeakMb());

    CObjTriMesh byLength;
    const double lengthSeconds = TimeBisect(jaw, byLength, limit, -1, repeats);
    std::printf("BisectLongEdges to %.4f mm:      %d -> %d triangles  %8.4f s  peak %.0f MB\n", limit,
                jaw.GetNumTriangles(), byLength.GetNumTriangles(), lengthSeconds, PeakMb());

    // One more run with the stage stopwatches in the log.
    {
        GetMonitor()->m_bLogging = true;
        CObjTriMesh staged;
        const orvena::bench::LoggedCall run = orvena::bench::TimeLogged([&] {
            CORVARefineMesh refiner;
            return refiner.BisectLongEdges(jaw, staged, limit, -1);
        });
        GetMonitor()->m_bLogging = false;
        std::printf("  stages: queue %.3f s, bisection %.3f s, mesh and normals %.3f s\n",
                    orvena::bench::LogSeconds(run.log, "Ini edges + queue"),
                    orvena::bench::LogSeconds(run.log, "Bisection"),
                    orvena::bench::LogSeconds(run.log, "Filling mesh and normals"));
    }

#ifdef ORVENA_HAVE_CGAL
    using Kernel = CGAL::Simple_cartesian<double>;
    using SMesh = CGAL::Surface_mesh<Kernel::Point_3>;
    int refused = 0;
    const SMesh base = orvena::bench::ToSurfaceMesh<SMesh>(jaw, &refused);
    // CGAL splits an edge into equal pieces no longer than the limit, so
    // at our limit it ends with fewer triangles: its limit is lowered until
    // its output is within 3 % of ours.
    const auto runPeer = [&base](double peerLimit, long& faces) {
        SMesh mesh = base;
        const auto start = Clock::now();
        CGAL::Polygon_mesh_processing::split_long_edges(edges(mesh), peerLimit, mesh);
        const double seconds = Seconds(start);
        faces = static_cast<long>(mesh.number_of_faces());
        return seconds;
    };
    double peerLimit = limit;
    long peerTriangles = 0;
    double peer = runPeer(peerLimit, peerTriangles);
    std::printf("CGAL split_long_edges to %.4f mm: %d -> %ld triangles  %8.4f s\n", peerLimit, jaw.GetNumTriangles(),
                peerTriangles, peer);
    for (int step = 0; step < 4; ++step) {
        const double ratio = static_cast<double>(peerTriangles) / byLength.GetNumTriangles();
        if (std::abs(ratio - 1.0) < 0.03)
            break;
        peerLimit *= std::sqrt(ratio);
        peer = runPeer(peerLimit, peerTriangles);
    }
    for (int r = 1; r < repeats; ++r) {
        long faces = 0;
        peer = std::min(peer, runPeer(peerLimit, faces));
    }
    std::printf("CGAL split_long_edges to %.4f mm: %d -> %ld triangles (%d faces refused)  %8.4f s  peak %.0f MB\n",
                peerLimit, jaw.GetNumTriangles(), peerTriangles, refused, peer, PeakMb());
    std::printf("ratio ours by count / CGAL: %.2f\n", countSeconds / peer);
    std::printf("ratio ours by length / CGAL (goal <= 0.5): %.2f\n", lengthSeconds / peer);
#else
    std::printf("CGAL not available: no peer run\n");
#endif
    return 0;
}
