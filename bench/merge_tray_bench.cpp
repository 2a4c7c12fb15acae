// The merged tray's two Booleans on a tray-sized closed shell of about
// 300 k triangles (the dome wall of the tray tests, 50 mm across, 2 mm
// thick): the union with a handle that crosses the wall (MergeTrayParts's
// final union) and the difference with an implant channel body
// (AddChannelCylinders's cut), each as the mesh Boolean alone (four tries)
// and as the whole core operation with its seam smoothing. The peer is
// CGAL's PMP::corefine_and_compute_union / _difference (exact predicates,
// inexact constructions) on Surface_mesh copies made outside the timing.
//
// Usage: merge_tray_bench [rounds (default 2)]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjTriMesh.h"
#include "tray/TrayFixtures.h"
#include "tray/core/CORVAKerbixCore.h"
#include "volume/booleans/CORVAIntersection.h"

#ifdef ORVENA_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Surface_mesh.h>

#include "CgalSupport.h"
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;
using namespace orvena::test;

// Holds the result of several rounds. Seconds starts at 1e30 so that the first measured round
// replaces it through std::min.
struct Timing {
    double seconds = 1e30;
    int status = 0;
    int triangles = 0;
};

// Runs the operation the given number of times and keeps the shortest time, while status and
// triangle count are those of the last round. Each round gets a new empty result mesh, made before
// the clock starts and destroyed after it was read, so neither cost is counted.
template <class Run>
Timing Best(int rounds, Run&& run)
{
    Timing best;
    for (int r = 0; r < rounds; ++r) {
        CObjTriMesh result;
        const auto t0 = Clock::now();
        best.status = run(result);
        best.seconds = std::min(best.seconds, Seconds(t0));
        best.triangles = result.GetNumTriangles();
    }
    return best;
}

}   // namespace

int main(int argc, char** argv)
{
    // atoi gives 0 for text that is no number, and max lifts 0 and negative values to 1. With at
    // least one round, the 1e30 start value cannot reach the printed times or ratios.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2;
    CORVAKerbixCore core;
    CORVAMonitor* monitor = core.m_pMonitor;
    // The monitor may be null. Its logging state is kept here, to be put back after the last run,
    // and logging is then switched off for the timed calls.
    const bool logging = monitor ? monitor->m_bLogging.load() : false;
    if (monitor)
        monitor->m_bLogging = false;

    DomeShellSize size;
    size.radius = 25.0f;
    size.height = 12.0f;
    size.dipX = 8.0f;
    size.dipRadius = 5.0f;
    // Rings times segments sets the size of the test: 200 x 380 cells of two triangles on an inner
    // and an outer face would make 304,000.
    size.rings = 200;
    size.segments = 380;
    CObjTriMesh tray = MakeDomeShellWithDip(size);
    CObjTriMesh handle = MakeShellHandle(size, false, 6.0f, 12.0f, 0.2f);

    ImplantPlacement implant;
    // The height is read from the dome at the same x and y as the position. Change both pairs
    // together, or the implant no longer sits 3 mm below the inner surface at its own place.
    implant.position = {-10.0f, 4.0f, DomeShellInnerHeight(size, -10.0f, 4.0f) - 3.0f};
    implant.diameter = 3.0f;
    implant.length = 10.0f;
    CObjTriMesh channel = MakeImplantCylinder(implant, "ChannelCyl");
    CObjTriMesh body;
    // Built once, before the clock runs: the plain difference, ours and CGAL's, cuts with this
    // finished body, while AddChannelCylinders is handed the channel cylinder instead.
    if (core.BuildChannelCylinder(tray, channel, body) != 0) {
        std::printf("the channel body could not be built\n");
        return 1;
    }
    std::printf("tray %d triangles, handle %d, channel body %d; best of %d\n", tray.GetNumTriangles(),
                handle.GetNumTriangles(), body.GetNumTriangles(), rounds);

    const Timing unionOurs = Best(rounds, [&](CObjTriMesh& out) {
        return CORVAKerbixCore::MeshBoolean(CORVAIntersection::ModeUnion, tray, handle, out, -1, 100);
    });
    const Timing mergeOurs = Best(rounds, [&](CObjTriMesh& out) {
        std::vector<CORVAObject*> attachments = {&handle};
        return core.MergeTrayParts(nullptr, tray, attachments, out);
    });
    const Timing cutOurs = Best(rounds, [&](CObjTriMesh& out) {
        return CORVAKerbixCore::MeshBoolean(CORVAIntersection::ModeAMinusB, tray, body, out, -1, 100);
    });
    const Timing channelOurs = Best(rounds, [&](CObjTriMesh& out) {
        // AddChannelCylinders changes the mesh it is given, so every round starts from a fresh
        // copy of the uncut tray. That copy is part of the measured time.
        out = tray;
        std::vector<CORVAObject*> channels = {&channel};
        return core.AddChannelCylinders(out, channels);
    });
    std::printf("ours union with the handle:      %.3f s, status %d, %d triangles\n", unionOurs.seconds,
                unionOurs.status, unionOurs.triangles);
    std::printf("ours MergeTrayParts (smoothed):  %.3f s, status %d, %d triangles\n", mergeOurs.seconds,
                mergeOurs.status, mergeOurs.triangles);
    std::printf("ours difference with the body:   %.3f s, status %d, %d triangles\n", cutOurs.seconds, cutOurs.status,
                cutOurs.triangles);
    std::printf("ours AddChannelCylinders:        %.3f s, status %d, %d triangles\n", channelOurs.seconds,
                channelOurs.status, channelOurs.triangles);
    // Printed before the first CGAL run, so this peak owes nothing to the peer's meshes.
    std::printf("peak memory: %.0f MB\n", orvena::bench::PeakMb());

#ifdef ORVENA_HAVE_CGAL
    using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
    using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;
    namespace PMP = CGAL::Polygon_mesh_processing;
    // Has its own loop instead of using Best because corefinement also refines its two input
    // meshes. Both must be converted anew in every round, and the conversion has to stay ahead of
    // the clock.
    const auto peer = [&](const CObjTriMesh& b, bool unite) {
        Timing best;
        for (int r = 0; r < rounds; ++r) {
            Mesh first = orvena::bench::ToSurfaceMesh<Mesh>(tray);
            Mesh second = orvena::bench::ToSurfaceMesh<Mesh>(b);
            Mesh out;
            const auto t0 = Clock::now();
            const bool ok = unite ? PMP::corefine_and_compute_union(first, second, out)
                                  : PMP::corefine_and_compute_difference(first, second, out);
            best.seconds = std::min(best.seconds, Seconds(t0));
            // CGAL reports success as a bool; it is mapped to 0 or -1 so that the prints below can
            // test for 0 as success.
            best.status = ok ? 0 : -1;
            best.triangles = static_cast<int>(out.number_of_faces());
        }
        return best;
    };
    const Timing unionPeer = peer(handle, true);
    const Timing cutPeer = peer(body, false);
    std::printf("CGAL union with the handle:      %.3f s, %s, %d triangles\n", unionPeer.seconds,
                unionPeer.status == 0 ? "ok" : "failed", unionPeer.triangles);
    std::printf("CGAL difference with the body:   %.3f s, %s, %d triangles\n", cutPeer.seconds,
                cutPeer.status == 0 ? "ok" : "failed", cutPeer.triangles);
    std::printf("peak memory: %.0f MB\n", orvena::bench::PeakMb());
    // CGAL's time is the numerator, so values above 1 mean ours is faster: 1.2 s against 0.4 s
    // prints 3.00. The smoothed whole operations have no counterpart here and stay out of the
    // ratio.
    std::printf("ratio CGAL / ours (Boolean alone): union %.2f, difference %.2f\n",
                unionPeer.seconds / unionOurs.seconds, cutPeer.seconds / cutOurs.seconds);
#else
    std::printf("CGAL not available: no peer\n");
#endif
    if (monitor)
        monitor->m_bLogging = logging;
    return 0;
}
