// Union, intersection and difference of two closed 300 k-triangle solids: the
// bumpy sphere of 30 mm and a copy of it turned by 20 degrees and moved 12 mm,
// so that the curve is long and wavy. Ours is CORVABoole (ten tries) on one
// thread and on all processors; the peer is CGAL's
// PMP::corefine_and_compute_union / _intersection / _difference (exact
// predicates, inexact constructions) on Surface_mesh copies made outside the
// timing. Both results are rounded to float, as a binary STL stores them, and
// counted for self-intersecting face pairs.
//
// Then the bumpy sphere united with a capped cylinder of 4 mm diameter
// standing on its top (four tries, as the tray construction runs it).
//
// Usage: boole_bench [rounds (default 2)]

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "BenchSupport.h"
#include "BumpySphere.h"
#include "core/CORVAMonitor.h"
#include "objects/MeshObjectUtils.h"
#include "volume/booleans/CORVABoole.h"

#ifdef ORVENA_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Surface_mesh.h>

#include "CgalSupport.h"
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

const char* const OperationNames[3] = {"union", "intersection", "difference"};

// Closed cylinder of the given radius about the z axis through (cx, cy),
// from z0 to z1, with `segments` sides, `rings` bands and fan caps.
CObjTriMesh MakeCappedCylinder(float cx, float cy, float radius, float z0, float z1, int segments, int rings)
{
    CObjTriMesh mesh;
    auto add = [&mesh](double x, double y, double z) {
        CORVAPt p;
        p.x = static_cast<float>(x);
        p.y = static_cast<float>(y);
        p.z = static_cast<float>(z);
        mesh.AddVertex(p);
    };
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const double a = 2.0 * 3.14159265358979 * (s + 0.5 * (r % 2)) / segments;
            add(cx + radius * std::cos(a), cy + radius * std::sin(a), z0 + (z1 - z0) * r / rings);
        }
    const int bottom = mesh.GetNumPoints();
    add(cx, cy, z0);
    add(cx, cy, z1);
    auto at = [segments](int r, int s) { return r * segments + (s % segments); };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            mesh.m_vTriangles.emplace_back(at(r, s), at(r, s + 1), at(r + 1, s + (r % 2)));
            mesh.m_vTriangles.emplace_back(at(r, s + 1), at(r + 1, s + 1 + (r % 2)), at(r + 1, s + (r % 2)));
        }
    for (int s = 0; s < segments; ++s) {
        mesh.m_vTriangles.emplace_back(bottom, at(0, s + 1), at(0, s));
        mesh.m_vTriangles.emplace_back(bottom + 1, at(rings, s), at(rings, s + 1));
    }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

struct Result {
    double seconds = 1e30;
    int status = 0;
    int triangles = 0;
    CObjTriMesh mesh;
};

Result RunOurs(CObjTriMesh& a, CObjTriMesh& b, int operation, int threads, int rounds, int tries = CORVABoole::MaxTries)
{
    orvena::objects::SetMeshLoopThreadOverride(threads);
    Result best;
    for (int r = 0; r < rounds; ++r) {
        CORVABoole boole;
        boole.m_nTries = tries;
        const bool logging = boole.m_pMonitor->m_bLogging;
        boole.m_pMonitor->m_bLogging = false;
        CObjTriMesh result;
        const auto t0 = Clock::now();
        int status = -1;
        if (operation == 0)
            status = boole.Unite(a, b, result);
        else if (operation == 1)
            status = boole.Intersect(a, b, result);
        else
            status = boole.Subtract(a, b, result);
        const double t = Seconds(t0);
        boole.m_pMonitor->m_bLogging = logging;
        best.status = status;
        best.seconds = std::min(best.seconds, t);
        best.triangles = result.GetNumTriangles();
        best.mesh = std::move(result);
    }
    orvena::objects::SetMeshLoopThreadOverride(0);
    return best;
}

#ifdef ORVENA_HAVE_CGAL
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

// Self-intersecting face pairs of a mesh whose coordinates are rounded to
// float first, as a binary STL holds them.
size_t FloatSelfIntersections(Mesh mesh)
{
    for (Mesh::Vertex_index v : mesh.vertices()) {
        const Kernel::Point_3 p = mesh.point(v);
        mesh.point(v) = Kernel::Point_3(static_cast<float>(p.x()), static_cast<float>(p.y()),
                                        static_cast<float>(p.z()));
    }
    std::vector<std::pair<Mesh::Face_index, Mesh::Face_index>> pairs;
    PMP::self_intersections(mesh, std::back_inserter(pairs));
    return pairs.size();
}
#endif

}   // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2;
    CObjTriMesh a = orvena::bench::MakeBumpySphere(7);
    CObjTriMesh b = orvena::bench::TurnedAndMoved(a);
    const int all = omp_get_num_procs();
    std::printf("Booleans of two closed solids, %d + %d triangles, best of %d\n", a.GetNumTriangles(),
                b.GetNumTriangles(), rounds);

    Result one[3], many[3];
    for (int op = 0; op < 3; ++op) {
        one[op] = RunOurs(a, b, op, 1, rounds);
        many[op] = RunOurs(a, b, op, all, rounds);
        std::printf("ours %-12s 1 thread: %.3f s, %2d threads: %.3f s, status %d/%d, %d triangles\n",
                    OperationNames[op], one[op].seconds, all, many[op].seconds, one[op].status, many[op].status,
                    many[op].triangles);
    }
    std::printf("peak memory: %.0f MB\n", orvena::bench::PeakMb());

#ifdef ORVENA_HAVE_CGAL
    const Mesh ca = orvena::bench::ToSurfaceMesh<Mesh>(a);
    const Mesh cb = orvena::bench::ToSurfaceMesh<Mesh>(b);
    double peer[3] = {1e30, 1e30, 1e30};
    size_t peerTriangles[3] = {0, 0, 0};
    size_t peerPairs[3] = {0, 0, 0};
    for (int op = 0; op < 3; ++op) {
        for (int r = 0; r < rounds; ++r) {
            Mesh x = ca, y = cb, out;
            const auto t0 = Clock::now();
            bool ok = false;
            if (op == 0)
                ok = PMP::corefine_and_compute_union(x, y, out);
            else if (op == 1)
                ok = PMP::corefine_and_compute_intersection(x, y, out);
            else
                ok = PMP::corefine_and_compute_difference(x, y, out);
            peer[op] = std::min(peer[op], Seconds(t0));
            peerTriangles[op] = ok ? out.number_of_faces() : 0;
            if (r == 0)
                peerPairs[op] = ok ? FloatSelfIntersections(out) : 0;
        }
        size_t ourPairs = 0;
        if (many[op].status == 0) {
            int refused = 0;
            const Mesh ours = orvena::bench::ToSurfaceMesh<Mesh>(many[op].mesh, &refused);
            ourPairs = FloatSelfIntersections(ours);
            if (refused)
                std::printf("  (%d of our %s triangles refused by the surface mesh)\n", refused, OperationNames[op]);
        }
        std::printf(
            "CGAL %-12s 1 thread: %.3f s, %zu triangles; self-intersecting pairs in float: ours %zu, CGAL %zu\n",
            OperationNames[op], peer[op], peerTriangles[op], ourPairs, peerPairs[op]);
    }
    std::printf("peak memory: %.0f MB\n", orvena::bench::PeakMb());
#else
    std::printf("CGAL not available: no peer\n");
#endif

    // The tray's case: a shell united with a channel cylinder, four tries.
    CObjTriMesh cylinder = MakeCappedCylinder(1.3f, -0.7f, 2.0f, 20.0f, 45.0f, 96, 40);
    const Result cylOne = RunOurs(a, cylinder, 0, 1, rounds, 4);
    const Result cylMany = RunOurs(a, cylinder, 0, all, rounds, 4);
    std::printf(
        "ours union with a 4 mm cylinder (%d triangles), tries 4: 1 thread %.3f s, %d threads %.3f s, "
        "status %d/%d, %d triangles\n",
        cylinder.GetNumTriangles(), cylOne.seconds, all, cylMany.seconds, cylOne.status, cylMany.status,
        cylMany.triangles);
#ifdef ORVENA_HAVE_CGAL
    double cylPeer = 1e30;
    size_t cylPairs = 0;
    {
        const Mesh cc = orvena::bench::ToSurfaceMesh<Mesh>(cylinder);
        for (int r = 0; r < rounds; ++r) {
            Mesh x = ca, y = cc, out;
            const auto t0 = Clock::now();
            PMP::corefine_and_compute_union(x, y, out);
            cylPeer = std::min(cylPeer, Seconds(t0));
        }
        if (cylMany.status == 0)
            cylPairs = FloatSelfIntersections(orvena::bench::ToSurfaceMesh<Mesh>(cylMany.mesh));
    }
    std::printf("CGAL union with the cylinder, 1 thread: %.3f s; self-intersecting pairs in float: ours %zu\n", cylPeer,
                cylPairs);
    std::printf(
        "ratio ours / CGAL: union 1 thread %.2f, %d threads %.2f; intersection 1 thread %.2f, %d threads "
        "%.2f; difference 1 thread %.2f, %d threads %.2f; cylinder union 1 thread %.2f, %d threads %.2f\n",
        one[0].seconds / peer[0], all, many[0].seconds / peer[0], one[1].seconds / peer[1], all,
        many[1].seconds / peer[1], one[2].seconds / peer[2], all, many[2].seconds / peer[2], cylOne.seconds / cylPeer,
        all, cylMany.seconds / cylPeer);
#endif
    return 0;
}
