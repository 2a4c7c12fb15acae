// The ring detection of the cast model preparation (CVXCAM_Main::FindRings:
// half-edge build, edge classification, pairing, double curves, their
// completion and the rings) on the synthetic jaw of about 300 k triangles
// and, unless "--no-large", of 1.3 M.
//
// Peer in the same run: CGAL's Polygon_mesh_processing::detect_sharp_edges
// at 30 degrees on a Surface_mesh of the same jaw (its build outside the
// time, as our mesh's adjacency is), the sharp-edge pass alone. Ours and the peer alternate A B A B A B
// ("--rounds R", 3 without it); per case the medians, the median of the
// per-round ratios and the counts; the ratios against the goal (our whole
// detection at most 1.0 x the peer) and the load average last. The program
// always exits 0.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "CgalSupport.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/cast/CVXCAM_Main.h"

#ifdef ORVENA_HAVE_CGAL
#include <CGAL/Polygon_mesh_processing/detect_features.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr double kGoal = 1.0;

struct Ours {
    double seconds = 0.0;
    double build = 0.0;   // the half-edge build alone, on a structure of its own
    int rings = 0;
    int sharpHalfEdges = 0;
};

Ours RunOurs(const CObjTriMesh& jaw)
{
    // The mesh as the document holds it, with its adjacency, as the peer's
    // surface mesh is built outside its time.
    CObjTriMesh mesh = jaw;
    mesh.EnsureMeshEdges();
    CVXCAM_Main detector;
    std::vector<CObjPtCloud*> rings;
    const auto start = Clock::now();
    detector.FindRings(mesh, rings);
    Ours run;
    run.seconds = Seconds(start);
    run.rings = static_cast<int>(rings.size());
    for (int i = 0; i < detector.HalfEdges().GetNumHalfEdges(); ++i) {
        const int mark = CVXCAM_Main::Mark(detector.HalfEdges().GetHalfEdge(i));
        run.sharpHalfEdges += mark == CVXCAM_Main::MarkSharp || mark == CVXCAM_Main::MarkPaired;
    }
    for (CObjPtCloud* r : rings)
        delete r;
    CORVAHalfEdgeStructure alone;
    const auto buildStart = Clock::now();
    alone.BuildFromMesh(mesh);
    run.build = Seconds(buildStart);
    return run;
}

#ifdef ORVENA_HAVE_CGAL
using Kernel = CGAL::Simple_cartesian<double>;
using SMesh = CGAL::Surface_mesh<Kernel::Point_3>;

struct Peer {
    double seconds = 0.0;
    int sharpEdges = 0;
};

Peer RunPeer(SMesh& sm)
{
    auto [map, created] = sm.add_property_map<SMesh::Edge_index, bool>("e:sharp_bench", false);
    for (SMesh::Edge_index e : sm.edges())
        map[e] = false;
    const auto start = Clock::now();
    CGAL::Polygon_mesh_processing::detect_sharp_edges(sm, 30.0, map);
    Peer run;
    run.seconds = Seconds(start);
    for (SMesh::Edge_index e : sm.edges())
        run.sharpEdges += map[e] ? 1 : 0;
    sm.remove_property_map(map);
    return run;
}
#endif

void RunCase(const char* name, int triangles, int rounds, std::vector<double>& ratios)
{
    const CObjTriMesh jaw = orvena::bench::MakeJaw(triangles);
    std::printf("%s: %d triangles, %d points\n", name, jaw.GetNumTriangles(), jaw.GetNumPoints());
#ifdef ORVENA_HAVE_CGAL
    int refused = 0;
    SMesh sm = orvena::bench::ToSurfaceMesh<SMesh>(jaw, &refused);
    if (refused)
        std::printf("  the surface mesh refused %d faces\n", refused);
#endif
    std::vector<double> ours, builds, peer, perRound;
    Ours lastOurs;
    int peerEdges = -1;
    for (int r = 0; r < rounds; ++r) {
        lastOurs = RunOurs(jaw);
        ours.push_back(lastOurs.seconds);
        builds.push_back(lastOurs.build);
#ifdef ORVENA_HAVE_CGAL
        const Peer p = RunPeer(sm);
        peer.push_back(p.seconds);
        peerEdges = p.sharpEdges;
        perRound.push_back(lastOurs.seconds / p.seconds);
#endif
    }
    std::printf("  FindRings: median %.3f s, %d rings, %d sharp half-edges\n", orvena::bench::Median(ours),
                lastOurs.rings, lastOurs.sharpHalfEdges);
    std::printf("    of which the half-edge build: median %.3f s\n", orvena::bench::Median(builds));
    if (!peer.empty()) {
        std::printf("  detect_sharp_edges (30 deg): median %.3f s, %d sharp edges\n", orvena::bench::Median(peer),
                    peerEdges);
        ratios.push_back(orvena::bench::Median(perRound));
    } else {
        ratios.push_back(-1.0);
    }
}

}   // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const orvena::bench::BenchOptions options = orvena::bench::ParseBenchOptions(argc, argv);
#ifndef ORVENA_HAVE_CGAL
    std::printf("CGAL not found: the peer is not measured\n");
#endif
    // The detection's log lines would dominate its time.
    GetMonitor()->m_bLogging = false;
    orvena::bench::UseThreads(16);
    std::vector<double> ratios;
    RunCase("Synthetic jaw", orvena::bench::kJawTriangles, options.rounds, ratios);
    if (options.large)
        RunCase("Large synthetic jaw", orvena::bench::kLargeJawTriangles, options.rounds, ratios);
    const char* names[] = {"300 k", "1.3 M"};
    for (size_t i = 0; i < ratios.size(); ++i)
        std::printf("%s: FindRings %.2fx detect_sharp_edges (goal <= %.1fx: %s)\n", names[i], ratios[i], kGoal,
                    ratios[i] >= 0.0 && ratios[i] <= kGoal ? "met" : "missed");
    orvena::bench::PrintLoad("at the end");
    return 0;
}
