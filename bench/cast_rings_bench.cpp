// The ring detection of the cast model preparation (CVXCAM_Main::FindRings:
// edge classification, the half-edge structure of the region round the sharp
// edges, pairing, double curves, their completion and the rings) on the
// synthetic jaw of about 300 k triangles and, unless "--no-large", of 1.3 M.
// Beside it, FindRings on a half-edge structure of the whole mesh from the
// start (no region rounds: as FindRings ran before it worked on a region),
// timed in the same rounds.
//
// Fingerprints of what the detection finds (the sharp and paired half-edges
// by their end points, the double edges, the rings, the mesh's tags after
// it) on 16 threads and on one, and of the stages on the whole structure;
// and of the inner surfaces, their borders and directions that
// FindInsertionDirections grows from it, on 16 threads and on one. Equal
// fingerprints: the same results.
//
// Peer in the same run: CGAL's Polygon_mesh_processing::detect_sharp_edges
// at 30 degrees on a Surface_mesh of the same jaw (its build outside the
// time, as our mesh's adjacency is), the sharp-edge pass alone. Ours and the peer alternate A B A B A B
// ("--rounds R", 3 without it); per case the medians, the median of the
// per-round ratios and the counts; the ratios against the goal (our whole
// detection at most 1.0 x the peer) and the load average last. The program
// always exits 0. "profile N [T]": FindRings alone, N times on the large jaw
// on T threads (16 without it), for a profiler.
//
// Threads: the timed runs hold every mesh loop to 16 threads; with "--rule"
// OpenMP's team is 16 and the loops choose their threads by their own rule
// (their work, for some the idle processors), as in the program. The
// fingerprints are taken on one thread, under the rule and on the timed
// runs.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "CgalSupport.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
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
    int rings = 0;
    int sharpHalfEdges = 0;
    uint64_t fingerprint = 0;
};

// What a detection found and left: the sharp and paired half-edges in
// structure order by their ends' point indices, the double edges, the
// rings' points and the mesh's tags.
uint64_t Fingerprint(CVXCAM_Main& detector, const CObjTriMesh& mesh, const std::vector<CObjPtCloud*>& rings,
                     int& sharpHalfEdges)
{
    orvena::bench::MeshFingerprint print(orvena::bench::MeshFingerprint::AllPointValues);
    CORVAHalfEdgeStructure& he = detector.HalfEdges();
    sharpHalfEdges = 0;
    for (int i = 0; i < he.GetNumHalfEdges(); ++i) {
        const CHalfEdge* h = he.GetHalfEdge(i);
        const int32_t mark = CVXCAM_Main::Mark(h);
        if (mark != CVXCAM_Main::MarkSharp && mark != CVXCAM_Main::MarkPaired)
            continue;
        ++sharpHalfEdges;
        print.Mix(he.StartVertex(h)->tag, h->vertex->tag, mark);
    }
    for (const CVXCAM_Main::CDoubleEdge& e : detector.DoubleEdges())
        print.Mix(e.sideAStart->tag, e.sideAEnd->tag, e.sideBStart->tag, e.sideBEnd->tag, e.used);
    for (const CObjPtCloud* r : rings)
        print.Mix(r->GetNumPoints()).Add(r->m_vPoints);
    print.Add(mesh.m_vPoints);
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        print.Mix(t.tag);
    return print.Value();
}

Ours RunOurs(const CObjTriMesh& jaw, bool whole)
{
    // The mesh as the document holds it, with its adjacency, as the peer's
    // surface mesh is built outside its time.
    CObjTriMesh mesh = jaw;
    mesh.EnsureMeshEdges();
    CVXCAM_Main detector;
    std::vector<CObjPtCloud*> rings;
    const auto start = Clock::now();
    if (whole)
        detector.SetRegionRounds(0);
    detector.FindRings(mesh, rings);
    Ours run;
    run.seconds = Seconds(start);
    run.rings = static_cast<int>(rings.size());
    run.fingerprint = Fingerprint(detector, mesh, rings, run.sharpHalfEdges);
    for (CObjPtCloud* r : rings)
        delete r;
    return run;
}

// The inner surfaces, their borders and directions grown from the rings.
uint64_t SurfaceFingerprint(const CObjTriMesh& jaw, int& surfaceCount)
{
    CObjTriMesh mesh = jaw;
    CVXCAM_Main detector;
    std::vector<CObjTriMesh*> surfaces;
    std::vector<CObjPtCloud*> borders;
    std::vector<float> directions;
    float centre[3] = {0.0f, 0.0f, 0.0f};
    const int result = detector.FindInsertionDirections(mesh, surfaces, borders, 0, directions, centre);
    orvena::bench::MeshFingerprint print(orvena::bench::MeshFingerprint::AllPointValues |
                                         orvena::bench::MeshFingerprint::TriangleTag |
                                         orvena::bench::MeshFingerprint::TriangleNormal);
    print.Mix(result);
    for (CObjTriMesh* s : surfaces) {
        print.Add(*s);
        delete s;
    }
    for (CObjPtCloud* b : borders) {
        print.Add(b->m_vPoints);
        delete b;
    }
    for (float d : directions)
        print.Mix(d);
    surfaceCount = static_cast<int>(surfaces.size());
    return print.Value();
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

// The timed runs' threads: OpenMP's team of 16, every mesh loop forced to
// 16 unless the loops' own rule is asked for.
bool g_rule = false;
void UseTimedThreads(bool rule)
{
    orvena::bench::UseThreads(16);
    if (rule)
        orvena::objects::SetMeshLoopThreadOverride(0);
}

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
    std::vector<double> ours, wholes, peer, perRound, perRoundWhole;
    Ours lastOurs, lastWhole;
    int peerEdges = -1;
    for (int r = 0; r < rounds; ++r) {
        lastOurs = RunOurs(jaw, false);
        ours.push_back(lastOurs.seconds);
        lastWhole = RunOurs(jaw, true);
        wholes.push_back(lastWhole.seconds);
        perRoundWhole.push_back(lastOurs.seconds / lastWhole.seconds);
#ifdef ORVENA_HAVE_CGAL
        const Peer p = RunPeer(sm);
        peer.push_back(p.seconds);
        peerEdges = p.sharpEdges;
        perRound.push_back(lastOurs.seconds / p.seconds);
#endif
    }
    std::printf("  FindRings: median %.4f s, %d rings, %d sharp half-edges\n", orvena::bench::Median(ours),
                lastOurs.rings, lastOurs.sharpHalfEdges);
    std::printf(
        "  the stages on the whole structure: median %.4f s, %d rings, %d sharp half-edges; "
        "FindRings / whole: median %.3f\n",
        orvena::bench::Median(wholes), lastWhole.rings, lastWhole.sharpHalfEdges, orvena::bench::Median(perRoundWhole));
    orvena::bench::UseThreads(1);
    const Ours one = RunOurs(jaw, false);
    int surfacesOne = 0;
    const uint64_t surfaceOne = SurfaceFingerprint(jaw, surfacesOne);
    UseTimedThreads(!g_rule);
    const Ours other = RunOurs(jaw, false);
    UseTimedThreads(g_rule);
    int surfaces = 0;
    const uint64_t surface = SurfaceFingerprint(jaw, surfaces);
    std::printf(
        "  fingerprints: FindRings %016llx (16 threads) %016llx (%s) %016llx (1 thread), whole structure "
        "%016llx; inner surfaces %d %016llx (16 threads) %d %016llx (1 thread)\n",
        static_cast<unsigned long long>(lastOurs.fingerprint), static_cast<unsigned long long>(other.fingerprint),
        g_rule ? "16 forced" : "16 by the rule", static_cast<unsigned long long>(one.fingerprint),
        static_cast<unsigned long long>(lastWhole.fingerprint), surfaces, static_cast<unsigned long long>(surface),
        surfacesOne, static_cast<unsigned long long>(surfaceOne));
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
    orvena::bench::BenchOptions options = orvena::bench::ParseBenchOptions(argc, argv);
#ifndef ORVENA_HAVE_CGAL
    std::printf("CGAL not found: the peer is not measured\n");
#endif
    // The detection's log lines would dominate its time.
    GetMonitor()->m_bLogging = false;
    g_rule = std::find(options.others.begin(), options.others.end(), "--rule") != options.others.end();
    if (g_rule)
        options.others.erase(std::find(options.others.begin(), options.others.end(), "--rule"));
    std::printf("timed runs: OpenMP team of 16, mesh loops %s\n", g_rule ? "by their own rule" : "forced to 16");
    UseTimedThreads(g_rule);
    // "profile N [T]": FindRings alone N times on the large jaw on T threads
    // (16 without it), for a profiler.
    if (options.others.size() >= 2 && options.others[0] == "profile") {
        const CObjTriMesh jaw = orvena::bench::MakeJaw(orvena::bench::kLargeJawTriangles);
        if (options.others.size() >= 3) {
            orvena::bench::UseThreads(std::max(1, std::atoi(options.others[2].c_str())));
            if (g_rule && std::atoi(options.others[2].c_str()) != 1)
                orvena::objects::SetMeshLoopThreadOverride(0);
        }
        std::vector<double> times;
        for (int i = 0; i < std::max(1, std::atoi(options.others[1].c_str())); ++i)
            times.push_back(RunOurs(jaw, false).seconds);
        std::printf("FindRings on the large jaw: median %.4f s over %zu runs\n", orvena::bench::Median(times),
                    times.size());
        orvena::bench::PrintLoad("at the end");
        return 0;
    }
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
