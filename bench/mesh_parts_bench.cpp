// Connected parts of the lab-size jaw with 500 loose fragments (about 300 k
// and 1.3 M triangles): GetConnectedParts and RemoveOutlierParts(-1) against
// CGAL's connected_components and keep_largest_connected_components on a
// Surface_mesh. Only the operations are timed: neither the Surface_mesh build
// nor, on our side, the adjacency tables, which both structures hold before
// the call (our figures with the adjacency build are printed too). Every
// figure is the best of several runs; the ratios our time / CGAL's close the
// output.

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "CgalSupport.h"
#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "mesh/topology/MeshParts.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"

#if ORVENA_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/connected_components.h>
#include <CGAL/Surface_mesh.h>
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr int kFragments = 500;
// Number of timed runs behind each figure.
constexpr int kRuns = 7;

// Best of kRuns: prepare() runs untimed before each timed run().
double Best(const std::function<void()>& prepare, const std::function<void()>& run)
{
    double best = 1e30;
    // prepare() comes before a run and not after it, so the outcome of the last run is still there
    // when Best returns. Measure reads its part and triangle counts from it.
    for (int i = 0; i < kRuns; ++i) {
        prepare();
        const auto start = Clock::now();
        run();
        best = std::min(best, Seconds(start));
    }
    return best;
}

// Times are in seconds. The peer fields stay 0 in a build without CGAL.
struct Figures {
    double parts = 0.0;            // GetConnectedParts, adjacency present
    double partsWithEdges = 0.0;   // GetConnectedParts including the adjacency build
    double outliers = 0.0;         // RemoveOutlierParts(-1) in place, adjacency present
    double outliersWithEdges = 0.0;
    double peerParts = 0.0;
    double peerOutliers = 0.0;
    size_t partCount = 0, peerPartCount = 0;
    int kept = 0, peerKept = 0;
    int threads = 1;
    double parts16 = 0.0, outliers16 = 0.0;   // 16 threads forced
};

#if ORVENA_HAVE_CGAL
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

#endif

Figures Measure(const CObjTriMesh& jaw)
{
    Figures f;
    // Asked before any override is set, so it gives the number the loop rule chooses by itself.
    f.threads = orvena::mesh::PartLoopThreads(jaw.m_vTriangles.size());
    CORVAMeshFunc func;
    // A copy to build and delete adjacency on, as the caller's jaw is const.
    CObjTriMesh work = jaw;
    std::vector<CObjTriMesh*> parts;
    // GetConnectedParts hands over its parts as raw pointers that belong to this function. They
    // must be deleted before the list is used again, or the meshes of the run before would leak.
    auto dropParts = [&parts]() {
        for (CObjTriMesh* p : parts)
            delete p;
        parts.clear();
    };

    // Freeing the old parts and building the adjacency both happen in the untimed step, which
    // leaves the search and the making of the part meshes in the figure.
    f.parts = Best(
        [&]() {
            dropParts();
            work.EnsureMeshEdges();
        },
        [&]() { func.GetConnectedParts(work, parts); });
    // Read before the next Best call, whose first prepare step empties the list.
    f.partCount = parts.size();
    // Deleting the adjacency before each run makes the timed call build it anew.
    f.partsWithEdges = Best(
        [&]() {
            dropParts();
            work.DeleteMeshEdges();
        },
        [&]() { func.GetConnectedParts(work, parts); });
    dropParts();

    CObjTriMesh scratch;
    // The removal works in place, so scratch is filled from the jaw again for each run; otherwise
    // the second run would find the loose parts already gone.
    f.outliers = Best(
        [&]() {
            scratch = jaw;
            scratch.EnsureMeshEdges();
        },
        [&]() { func.RemoveOutlierParts(scratch, scratch, -1); });
    f.kept = scratch.GetNumTriangles();
    // The prepare step leaves out EnsureMeshEdges, the one difference from the measurement above.
    f.outliersWithEdges = Best([&]() { scratch = jaw; }, [&]() { func.RemoveOutlierParts(scratch, scratch, -1); });

    // The same two measurements with adjacency present, now with the thread count forced to 16
    // whatever the loop rule says.
    orvena::objects::SetMeshLoopThreadOverride(16);
    f.parts16 = Best(
        [&]() {
            dropParts();
            work.EnsureMeshEdges();
        },
        [&]() { func.GetConnectedParts(work, parts); });
    dropParts();
    f.outliers16 = Best(
        [&]() {
            scratch = jaw;
            scratch.EnsureMeshEdges();
        },
        [&]() { func.RemoveOutlierParts(scratch, scratch, -1); });
    // Must be lifted before returning: the next Measure call asks PartLoopThreads first and should
    // get the rule's own answer.
    orvena::objects::SetMeshLoopThreadOverride(0);

#if ORVENA_HAVE_CGAL
    // Built once and not timed, as the counterpart of our adjacency tables.
    SurfaceMesh sm = orvena::bench::ToSurfaceMesh<SurfaceMesh>(jaw);
    // One component number per face. add_property_map returns the map together with a flag that
    // tells whether it was new, and just the map is needed.
    auto fcc = sm.add_property_map<SurfaceMesh::Face_index, std::size_t>("f:cc", 0).first;
    // No preparation is needed, since each run simply overwrites the numbers in the map and leaves
    // the mesh alone.
    f.peerParts = Best([]() {}, [&]() { f.peerPartCount = PMP::connected_components(sm, fcc); });
    SurfaceMesh copy;
    // Faces are removed in place, so each run gets a fresh copy, made outside the timing as for
    // scratch.
    f.peerOutliers = Best([&]() { copy = sm; }, [&]() { PMP::keep_largest_connected_components(copy, 1); });
    // Counts the faces not marked as removed, so it can be compared with f.kept.
    f.peerKept = static_cast<int>(copy.number_of_faces());
#endif
    return f;
}

// Turns seconds into milliseconds and rates: 300,000 triangles in 0.003 s print as 3.00 ms and
// 100.0 M tri/s.
void Print(const char* name, const CObjTriMesh& jaw, const Figures& f)
{
    const double n = jaw.GetNumTriangles();
    std::printf("%s: %d triangles, %d points; %d threads by the loop rule\n", name, jaw.GetNumTriangles(),
                jaw.GetNumPoints(), f.threads);
    std::printf("  GetConnectedParts        %8.2f ms  %6.1f M tri/s  (%zu parts; with adjacency build %.2f ms)\n",
                1e3 * f.parts, n / f.parts / 1e6, f.partCount, 1e3 * f.partsWithEdges);
    std::printf("  RemoveOutlierParts(-1)   %8.2f ms  %6.1f M tri/s  (%d kept; with adjacency build %.2f ms)\n",
                1e3 * f.outliers, n / f.outliers / 1e6, f.kept, 1e3 * f.outliersWithEdges);
    std::printf("  16 threads forced: GetConnectedParts %.2f ms, RemoveOutlierParts(-1) %.2f ms\n", 1e3 * f.parts16,
                1e3 * f.outliers16);
#if ORVENA_HAVE_CGAL
    std::printf("  CGAL connected_components %7.2f ms  %6.1f M tri/s  (%zu parts; Surface_mesh built beforehand)\n",
                1e3 * f.peerParts, n / f.peerParts / 1e6, f.peerPartCount);
    std::printf("  CGAL keep_largest         %7.2f ms  %6.1f M tri/s  (%d kept; mesh copied beforehand)\n",
                1e3 * f.peerOutliers, n / f.peerOutliers / 1e6, f.peerKept);
#endif
}

// The machine's load when the run starts: the loop rule gives the part loops
// only the processors other programs leave idle.
void PrintLoad()
{
    // Where the file does not exist the line is left out and the bench goes on. The first number
    // in it is the one-minute average.
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        double one = 0.0;
        if (std::fscanf(f, "%lf", &one) == 1)
            std::printf("Load average at start: %.1f\n", one);
        std::fclose(f);
    }
}

}   // namespace

int main()
{
    // Comes first, so that the load is read before the bench adds its own work to it.
    PrintLoad();
    GetMonitor()->m_bLogging = false;
    const CObjTriMesh jaw = orvena::bench::MakeJawWithFragments(orvena::bench::kJawTriangles, kFragments);
    const Figures small = Measure(jaw);
    Print("Jaw 300 k + 500 fragments", jaw, small);
    const CObjTriMesh large = orvena::bench::MakeJawWithFragments(orvena::bench::kLargeJawTriangles, kFragments);
    const Figures big = Measure(large);
    Print("Jaw 1.3 M + 500 fragments", large, big);
    std::printf("Peak memory: %.0f MB\n", orvena::bench::PeakMb());
#if ORVENA_HAVE_CGAL
    std::printf("Ratio our time / CGAL's (goal <= 0.5; adjacency and Surface_mesh both built beforehand):\n");
    // The pairs hold references, so the figures are not copied. A ratio of 0.40 means our call
    // takes 40 % of CGAL's time.
    for (const auto& [name, f] : {std::pair<const char*, const Figures&>{"300 k", small}, {"1.3 M", big}})
        std::printf("  %s: GetConnectedParts %.2f (16 threads %.2f), RemoveOutlierParts %.2f (16 threads %.2f)\n", name,
                    f.parts / f.peerParts, f.parts16 / f.peerParts, f.outliers / f.peerOutliers,
                    f.outliers16 / f.peerOutliers);
#else
    std::printf("CGAL not found: no peer figures\n");
#endif
    return 0;
}
