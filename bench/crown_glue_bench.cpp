// FindMutualIntersections of the glue tool on two neighbouring bridge units
// (copings of the generated bridge, about 50 k triangles each, overlapping
// 2 mm) against CGAL's PMP::do_intersect (first hit) and
// PMP::surface_intersection (all crossings), alternated A B A B A B in one
// process. Our runs include building B's grid; the peer's include its trees.

#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/crownbridge/CTovak_GlueTool.h"
#include "restorations/crownbridge/CTovak_Tools.h"
#include "support/BridgeCases.h"

#ifdef ORVENA_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/intersection.h>
#include <CGAL/Surface_mesh.h>

#include "CgalSupport.h"
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

// Appends nothing to a caller's cloud: the point cloud and the border that MeshStump fills are
// local and end here, so the mesh is the sole result.
void MeshCoping(const orvena::test::BridgeElement& element, CObjTriMesh& mesh)
{
    CObjPtCloud cloud, border;
    element.ToCloud(cloud);
    CTovak_Tools tools;
    tools.MeshStump(cloud, mesh, border);
}

}   // namespace

int main()
{
    orvena::bench::PrintLoad("at start");
    const orvena::test::BridgeSize size{256, 100, 24};
    // The first unit stands at offset 0 and the second at d, so this spacing alone decides how far
    // the two copings overlap.
    const float d = orvena::test::UnitSpacing(orvena::test::BridgeVariant::Overlapping);
    CObjTriMesh a, b;
    MeshCoping(orvena::test::MakeCoping(0.0f, size), a);
    MeshCoping(orvena::test::MakeCoping(d, size), b);
    std::printf("bridge units: %d and %d triangles\n", a.GetNumTriangles(), b.GetNumTriangles());
    // Needs its name: an unnamed temporary would be destroyed at the end of this statement, before
    // the timed runs.
    const ScopedLoggingOff quiet(GetMonitor());

    CTovak_GlueTool tool;
    int first = 0, all = 0;
    auto oursFirst = [&]() {
        // Dropped before the clock starts, so that each run builds B's grid again inside its timed
        // span. Without this, later runs could reuse the grid of an earlier one and would no
        // longer compare with a peer that builds its trees per call.
        b.DeleteMeshGrid();
        const auto t0 = Clock::now();
        first = tool.FindMutualIntersections(a, b, nullptr);
        return Seconds(t0);
    };
    auto oursAll = [&]() {
        b.DeleteMeshGrid();
        // A new cloud per run, so no points carry over between rounds. It is destroyed after the
        // return value is computed, which keeps its release out of the time.
        CObjPtCloud points;
        const auto t0 = Clock::now();
        all = tool.FindMutualIntersections(a, b, &points);
        return Seconds(t0);
    };
    std::vector<double> firstRatios, allRatios;
#ifdef ORVENA_HAVE_CGAL
    using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
    using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;
    // Converted once and outside the clock; the peer's times hold its queries and trees, not the
    // change of mesh format.
    const Mesh ca = orvena::bench::ToSurfaceMesh<Mesh>(a);
    const Mesh cb = orvena::bench::ToSurfaceMesh<Mesh>(b);
    bool peerHit = false;
    size_t peerPoints = 0;
    for (int round = 0; round < 3; ++round) {
        const double ours1 = oursFirst();
        auto t0 = Clock::now();
        peerHit = CGAL::Polygon_mesh_processing::do_intersect(ca, cb);
        const double peer1 = Seconds(t0);
        const double oursN = oursAll();
        // Declared inside the loop because back_inserter appends: a shared vector would add the
        // previous round's lines to this count.
        std::vector<std::vector<Kernel::Point_3>> polylines;
        t0 = Clock::now();
        CGAL::Polygon_mesh_processing::surface_intersection(ca, cb, std::back_inserter(polylines));
        const double peerN = Seconds(t0);
        // A closed polyline repeats its first point at its end, so a loop of 100 distinct points
        // counts as 101 here. The total shows the scale of the result and need not equal ours.
        peerPoints = 0;
        for (const auto& line : polylines)
            peerPoints += line.size();
        std::printf(
            "round %d: first hit ours %.4f s, do_intersect %.4f s; all points ours %.4f s (%d), "
            "surface_intersection %.4f s (%zu)\n",
            round, ours1, peer1, oursN, all, peerN, peerPoints);
        // Divided within a round, so both times come from neighbouring runs under similar load;
        // 0.5 means ours took half the peer's time.
        firstRatios.push_back(ours1 / peer1);
        allRatios.push_back(oursN / peerN);
    }
    std::printf("results: ours first hit %d, do_intersect %d; ours %d points, CGAL %zu polyline points\n", first,
                peerHit ? 1 : 0, all, peerPoints);
    std::printf("median ratio ours / do_intersect: %.2f (goal <= 0.5)\n", orvena::bench::Median(firstRatios));
    std::printf("median ratio ours / surface_intersection: %.2f (goal <= 0.5)\n", orvena::bench::Median(allRatios));
#else
    for (int round = 0; round < 3; ++round)
        std::printf("round %d: first hit %.4f s, all points %.4f s (%d)\n", round, oursFirst(), oursAll(), all);
    std::printf("CGAL not available: no peer\n");
#endif
    orvena::bench::PrintLoad("at end");
    return 0;
}
