// The one-pass union of the glueing, CORVAGlueing::MergeAlongIntersection, of
// two closed 327 k-triangle solids: the bumpy sphere of 30 mm and a copy of it
// turned by 20 degrees and moved 12 mm (a long, wavy curve). Ours on one
// thread and on all processors; the peer is CGAL's
// PMP::corefine_and_compute_union (exact predicates, inexact constructions)
// on Surface_mesh copies made outside the timing. Both answers are checked:
// closedness and volume of ours, and self-intersecting face pairs of both
// after rounding to float, as a binary STL stores them. The goal is ours on
// all processors at most 0.5 x CGAL.
//
// Usage: glue_bench [rounds (default 2)]

#include <omp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "BumpySphere.h"
#include "core/CORVAMonitor.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/MeshObjectUtils.h"
#include "volume/booleans/CORVAGlueing.h"

#ifdef ORVENA_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Surface_mesh.h>

#include "CgalSupport.h"
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

// The time is the smallest over the rounds, but the mesh is that of the last round.
struct Result {
    // Larger than any real time, so the first round always replaces it.
    double seconds = 1e30;
    CObjTriMesh mesh;
};

// Builds a new glueing object and an empty result for each round, both outside the clock.
Result RunOurs(const CObjTriMesh& a, const CObjTriMesh& b, int threads, int rounds)
{
    orvena::objects::SetMeshLoopThreadOverride(threads);
    Result best;
    for (int r = 0; r < rounds; ++r) {
        CORVAGlueing glue;
        // The monitor is reached through a pointer and may outlive the glueing object, so its flag
        // is saved and put back after the timed call. Logging would otherwise add output to the
        // measured time.
        const bool logging = glue.m_pMonitor->m_bLogging;
        glue.m_pMonitor->m_bLogging = false;
        CObjTriMesh result;
        const auto t0 = Clock::now();
        glue.MergeAlongIntersection(result, a, b);
        const double t = Seconds(t0);
        glue.m_pMonitor->m_bLogging = logging;
        best.seconds = std::min(best.seconds, t);
        best.mesh = std::move(result);
    }
    // Replaces the thread count set above, so that it does not outlast these rounds.
    orvena::objects::SetMeshLoopThreadOverride(0);
    return best;
}

// Sums the signed volumes of the tetrahedra between the origin and each triangle. Parts outside
// the solid cancel only if the mesh is closed and evenly oriented; triangles that run
// counter-clockwise seen from outside give a positive total. The triangle (1,0,0), (0,1,0),
// (0,0,1) adds 1/6.
double Volume(const CObjTriMesh& mesh)
{
    double v = 0.0;
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(t.i0)];
        const CORVAPt& q = mesh.m_vPoints[static_cast<size_t>(t.i1)];
        const CORVAPt& r = mesh.m_vPoints[static_cast<size_t>(t.i2)];
        // Widened to double before multiplying, because large terms of opposite sign cancel and
        // float products would leave their rounding errors in the sum.
        v += (static_cast<double>(p.x) * (static_cast<double>(q.y) * r.z - static_cast<double>(q.z) * r.y) -
              static_cast<double>(p.y) * (static_cast<double>(q.x) * r.z - static_cast<double>(q.z) * r.x) +
              static_cast<double>(p.z) * (static_cast<double>(q.x) * r.y - static_cast<double>(q.y) * r.x)) /
             6.0;
    }
    return v;
}

// Takes the mesh by value, since rebuilding the edges changes the object and the caller's result
// is const. A negative neighbour marks a triangle side with nothing across it, so a closed mesh
// gives 0.
int OpenEdges(CObjTriMesh mesh)
{
    const CORVAMeshEdges* edges = mesh.RebuildMeshEdges();
    return static_cast<int>(
        std::count_if(edges->m_vNeighbours.begin(), edges->m_vNeighbours.end(), [](int32_t n) { return n < 0; }));
}

#ifdef ORVENA_HAVE_CGAL
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

// Works on its own copy, so the caller's mesh keeps its double coordinates; main still computes
// the peer's volume from them after this call.
size_t FloatSelfIntersections(Mesh mesh)
{
    // Only positions are rounded, the connectivity stays. Faces that just miss each other in
    // double can cross after this step, which is what the count is meant to show.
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
    // Text that is not a number becomes 0 in atoi and is raised to 1, so at least one round always
    // runs and the best times are real.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2;
    const CObjTriMesh a = orvena::bench::MakeBumpySphere(7);
    const CObjTriMesh b = orvena::bench::TurnedAndMoved(a);
    const int all = omp_get_num_procs();
    std::printf("MergeAlongIntersection of two closed solids, %d + %d triangles, best of %d\n", a.GetNumTriangles(),
                b.GetNumTriangles(), rounds);

    const Result one = RunOurs(a, b, 1, rounds);
    // Open edges, volume and self-intersections are checked on this result; the single-thread run
    // contributes only its time.
    const Result many = RunOurs(a, b, all, rounds);
    std::printf("ours 1 thread: %.3f s, %d threads: %.3f s, %d triangles, %d open edges, volume %.1f mm3\n",
                one.seconds, all, many.seconds, many.mesh.GetNumTriangles(), OpenEdges(many.mesh), Volume(many.mesh));
    // Printed before the peer starts, so that it reflects our part alone; the later figure covers
    // both, as a peak does not fall.
    std::printf("peak memory: %.0f MB\n", orvena::bench::PeakMb());

#ifdef ORVENA_HAVE_CGAL
    const Mesh ca = orvena::bench::ToSurfaceMesh<Mesh>(a);
    const Mesh cb = orvena::bench::ToSurfaceMesh<Mesh>(b);
    double peer = 1e30;
    size_t peerTriangles = 0, peerPairs = 0;
    double peerVolume = 0.0;
    for (int r = 0; r < rounds; ++r) {
        // Corefinement also cuts the intersection curve into its two input meshes, so each round
        // needs fresh copies, made before the clock starts.
        Mesh x = ca, y = cb, out;
        const auto t0 = Clock::now();
        // Returns false when the union cannot be bounded by a manifold surface. The time counts
        // even then, but the peer's triangles, pairs and volume stay 0.
        const bool ok = PMP::corefine_and_compute_union(x, y, out);
        peer = std::min(peer, Seconds(t0));
        // The input is the same in each round, so checking the first answer is enough.
        if (r == 0 && ok) {
            peerTriangles = out.number_of_faces();
            peerPairs = FloatSelfIntersections(out);
            peerVolume = CGAL::to_double(PMP::volume(out));
        }
    }
    int refused = 0;
    // The conversion reports through the pointer how many of our triangles it refused. Those are
    // absent from the intersection test, so their number is printed beside the pairs.
    const size_t ourPairs = FloatSelfIntersections(orvena::bench::ToSurfaceMesh<Mesh>(many.mesh, &refused));
    std::printf("CGAL 1 thread: %.3f s, %zu triangles, volume %.1f mm3\n", peer, peerTriangles, peerVolume);
    std::printf("self-intersecting pairs in float: ours %zu (%d triangles refused), CGAL %zu\n", ourPairs, refused,
                peerPairs);
    std::printf("peak memory: %.0f MB\n", orvena::bench::PeakMb());
    std::printf("ratio ours / CGAL: 1 thread %.2f, %d threads %.2f (goal <= 0.5 on %d threads)\n", one.seconds / peer,
                all, many.seconds / peer, all);
#else
    std::printf("CGAL not available: no peer\n");
#endif
    // The goal is only printed: neither a missed ratio nor open edges change the exit code.
    return 0;
}
