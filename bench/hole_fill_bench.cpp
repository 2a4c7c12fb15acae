// One hole of 1,108 border points in the bumpy sphere (1,310,720 triangles
// before the cut), closed by CORVAFillHole2::FillOneHole (best-weight
// triangulation, refinement, bi-Laplacian fairing), by the automatic filler
// CORVAFillHole::FillHoles and by CGAL's triangulate_refine_and_fair_hole on
// the same hole. Then the same hole pinched at one vertex: faces added, the
// reported result and whether the hole closed, for all three.
//
// Then the lab-sized case: holes of 120, 300 and 600 border edges, each cut
// alone into the 300 k synthetic jaw, closed by CORVAFillHole2::FindHoles and
// FillOneHole on all processors and on one, and by CGAL on the same hole; the
// faces added, the open edges left (the jaw's own open lower border stays) and
// how far the new vertices lie from the cut-away surface show that the
// answers compare; the fingerprints of the filled jaws show that one and all
// processors give the same mesh.
//
// The jaw holes run in rounds, ours on all processors and on one, then
// CGAL's, so that ours and the peer alternate; every round's ratios are
// printed, with their medians, the stages our best run logged and the load
// average before and after.
//
// Usage: hole_fill_bench [--no-sphere]. The median ratio our time / peer
// time (the worst of the jaw holes on all processors) and the load average
// are printed last. `hole_fill_bench repeat EDGES COUNT [CPUS]` fills the jaw
// hole of EDGES border edges COUNT times alone (for profiling and for
// alternating two builds): median and mean time, fingerprint, load; a
// negative CPUS runs on -CPUS processors with every mesh loop held to that
// many threads, whatever the load. `hole_fill_bench edgelength` times the
// jaw's edge-length sum in blocks against the plain float sum.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "BumpySphere.h"
#include "CgalSupport.h"
#include "JawHoles.h"
#include "core/CORVAMonitor.h"
#include "mesh/repair/CORVAFillHole.h"
#include "mesh/repair/CORVAFillHole2.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/OrderedFloatSum.h"

#ifdef ORVENA_HAVE_CGAL
#include <CGAL/Polygon_mesh_processing/triangulate_hole.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#endif

using orvena::bench::Clock;
using orvena::bench::PeakMb;
using orvena::bench::Seconds;

namespace {

constexpr int kBorderPoints = 1108;

// Removes the triangles nearest a direction, one by one, until the border of
// the removed disc has kBorderPoints edges; the disc grows by one triangle at a
// time, so the edge count passes through every value on its way.
CObjTriMesh CutHole(const CObjTriMesh& sphere, std::vector<int>& removed)
{
    CObjTriMesh mesh(sphere);
    mesh.EnsureMeshEdges();
    const CORVAMeshEdges& edges = *mesh.GetMeshEdges();
    const float dir[3] = {0.48f, -0.6f, 0.64f};
    std::vector<std::pair<float, int>> order;
    order.reserve(mesh.m_vTriangles.size());
    for (int t = 0; t < mesh.GetNumTriangles(); ++t) {
        float c[3];
        mesh.GetTriangleCenter(t, c);
        const float len = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        order.push_back({-(c[0] * dir[0] + c[1] * dir[1] + c[2] * dir[2]) / len, t});
    }
    std::sort(order.begin(), order.end());
    std::vector<uint8_t> gone(mesh.m_vTriangles.size(), 0);
    int border = 0;
    for (const auto& [key, t] : order) {
        for (int s = 0; s < 3; ++s) {
            const int32_t n = edges.GetNeighbourIndex(t, s);
            border += n >= 0 && gone[static_cast<size_t>(n)] ? -1 : 1;
        }
        gone[static_cast<size_t>(t)] = 1;
        removed.push_back(t);
        if (border == kBorderPoints)
            break;
    }
    for (int t : removed)
        mesh.m_vTriangles[static_cast<size_t>(t)].tag = -1;
    mesh.PurgeDeletedTriangles();
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

// Removes one more triangle at a border vertex whose other two corners are
// off the border: the new gap touches the hole only at that vertex.
void PinchHole(CObjTriMesh& mesh)
{
    std::set<std::pair<int32_t, int32_t>> directed;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k)
            directed.insert({t.Corner(k), t.Corner((k + 1) % 3)});
    std::vector<uint8_t> onBorder(mesh.m_vPoints.size(), 0);
    for (const auto& [a, b] : directed)
        if (directed.count({b, a}) == 0)
            onBorder[static_cast<size_t>(a)] = onBorder[static_cast<size_t>(b)] = 1;
    for (CORVAMeshTri& t : mesh.m_vTriangles) {
        const int on = onBorder[static_cast<size_t>(t.i0)] + onBorder[static_cast<size_t>(t.i1)] +
                       onBorder[static_cast<size_t>(t.i2)];
        if (on == 1) {
            t.tag = -1;
            break;
        }
    }
    mesh.PurgeDeletedTriangles();
    mesh.UpdateNormals(false);
}

struct OurRun {
    double seconds = 0.0;
    int result = -1;
    int addedFaces = 0;
    int openEdges = 0;
    int borderPoints = 0;
};

OurRun FillOurs(CObjTriMesh& mesh)
{
    OurRun run;
    const int before = mesh.GetNumTriangles();
    const auto start = Clock::now();
    CORVAFillHole2 filler;
    const int holes = filler.FindHoles(mesh);
    // The largest loop is the cut (the pinch's gap, if any, joins it).
    run.borderPoints = holes > 0 ? filler.GetBoundary(holes - 1)->GetNumPoints() : 0;
    run.result = filler.FillLastHole(1);
    run.seconds = Seconds(start);
    run.addedFaces = mesh.GetNumTriangles() - before;
    run.openEdges = orvena::bench::CountOpenEdges(mesh);
    return run;
}

// The same hole through the automatic filler (every hole, by area, no limit).
OurRun FillAutomatic(const CObjTriMesh& mesh)
{
    OurRun run;
    const auto start = Clock::now();
    CObjTriMesh filled;
    CORVAFillHole filler;
    run.result = filler.FillHoles(mesh, filled, 1, -1.0f, 0);
    run.seconds = Seconds(start);
    run.addedFaces = filled.GetNumTriangles() - mesh.GetNumTriangles();
    run.openEdges = orvena::bench::CountOpenEdges(filled);
    return run;
}

// ---- the lab-sized holes in the jaw ----------------------------------------------------------

struct JawRun {
    double seconds = 0.0;
    int result = -1;
    int addedFaces = 0;
    int openEdges = 0;
    uint64_t fingerprint = 0;
    orvena::bench::Deviation deviation;
    // What the fill logged (nothing while the monitor does not log).
    std::string log;
};

// FindHoles and FillOneHole (no point limit, merging) on the hole whose
// border has `borderEdges` points. The edge tables are built before the
// clock starts, as CGAL's halfedge structure is built before its clock.
// Without `check` only the time and the fingerprint are taken.
JawRun FillJawOurs(const CObjTriMesh& holed, const CObjTriMesh& jaw, const std::vector<int>& cut, int borderEdges,
                   bool check = true)
{
    JawRun run;
    CObjTriMesh mesh(holed);
    mesh.EnsureMeshEdges();
    const int before = mesh.GetNumTriangles(), points = mesh.GetNumPoints();
    const orvena::bench::LoggedCall call = orvena::bench::TimeLogged([&] {
        CORVAFillHole2 filler;
        // The cut jaw's normals are those UpdateNormals gives.
        filler.MeshNormalsCurrent = 1;
        const int holes = filler.FindHoles(mesh);
        int index = -1;
        for (int i = 0; i < holes && index < 0; ++i)
            if (filler.GetBoundary(i)->GetNumPoints() == borderEdges)
                index = i;
        return filler.FillOneHole(index, -1, 1);
    });
    run.result = call.result;
    run.seconds = call.seconds;
    run.log = call.log;
    run.addedFaces = mesh.GetNumTriangles() - before;
    run.fingerprint = orvena::bench::FilledJawFingerprint(mesh);
    if (!check)
        return run;
    run.openEdges = orvena::bench::CountOpenEdges(mesh);
    run.deviation = orvena::bench::DeviationFromCut(jaw, cut, orvena::bench::AddedVertices(mesh, points));
    return run;
}

#ifdef ORVENA_HAVE_CGAL
using Kernel = CGAL::Simple_cartesian<double>;
using SMesh = CGAL::Surface_mesh<Kernel::Point_3>;

struct PeerRun {
    double seconds = 0.0;
    bool success = false;
    int addedFaces = 0;
    int borderHalfedges = 0;
    int skippedFaces = 0;
};

PeerRun FillPeer(const CObjTriMesh& mesh)
{
    PeerRun run;
    SMesh sm = orvena::bench::ToSurfaceMesh<SMesh>(mesh, &run.skippedFaces);
    // The longest border cycle is the hole.
    SMesh::Halfedge_index best;
    int bestLength = 0;
    for (const auto& [length, h] : orvena::bench::BorderCycles(sm))
        if (length > bestLength) {
            bestLength = length;
            best = h;
        }
    const int before = static_cast<int>(sm.number_of_faces());
    std::vector<SMesh::Face_index> faces;
    std::vector<SMesh::Vertex_index> vertices;
    const auto start = Clock::now();
    const auto result = CGAL::Polygon_mesh_processing::triangulate_refine_and_fair_hole(sm, best,
                                                                                        std::back_inserter(faces),
                                                                                        std::back_inserter(vertices));
    run.seconds = Seconds(start);
    run.success = std::get<0>(result);
    run.addedFaces = static_cast<int>(sm.number_of_faces()) - before;
    for (SMesh::Halfedge_index h : sm.halfedges())
        run.borderHalfedges += sm.is_border(h) ? 1 : 0;
    return run;
}

// CGAL on the border cycle of `borderEdges` halfedges (the jaw's own border
// is longer).
JawRun FillJawPeer(const CObjTriMesh& holed, const CObjTriMesh& jaw, const std::vector<int>& cut, int borderEdges)
{
    JawRun run;
    SMesh sm = orvena::bench::ToSurfaceMesh<SMesh>(holed);
    SMesh::Halfedge_index hole;
    for (const auto& [length, h] : orvena::bench::BorderCycles(sm))
        if (length == borderEdges)
            hole = h;
    const int before = static_cast<int>(sm.number_of_faces());
    std::vector<SMesh::Face_index> faces;
    std::vector<SMesh::Vertex_index> vertices;
    const auto start = Clock::now();
    const auto result = CGAL::Polygon_mesh_processing::triangulate_refine_and_fair_hole(sm, hole,
                                                                                        std::back_inserter(faces),
                                                                                        std::back_inserter(vertices));
    run.seconds = Seconds(start);
    run.result = std::get<0>(result) ? 0 : -1;
    run.addedFaces = static_cast<int>(sm.number_of_faces()) - before;
    for (SMesh::Halfedge_index h : sm.halfedges())
        run.openEdges += sm.is_border(h) ? 1 : 0;
    std::vector<std::array<double, 3>> added;
    for (SMesh::Vertex_index v : vertices) {
        const auto& p = sm.point(v);
        added.push_back({p.x(), p.y(), p.z()});
    }
    run.deviation = orvena::bench::DeviationFromCut(jaw, cut, added);
    return run;
}
#endif

void RunSphereCases();
int RunJawCases();
int RepeatJawHole(int borderEdges, int count, int cpus);
int EdgeLengthRounds();

}   // namespace

int main(int argc, char** argv)
{
    GetMonitor()->m_bLogging = false;
    if (argc >= 2 && std::string(argv[1]) == "edgelength")
        return EdgeLengthRounds();
    if (argc >= 4 && std::string(argv[1]) == "repeat")
        return RepeatJawHole(std::atoi(argv[2]), std::atoi(argv[3]), argc >= 5 ? std::atoi(argv[4]) : 16);
    const bool sphereCases = !(argc > 1 && std::string(argv[1]) == "--no-sphere");
    if (sphereCases)
        RunSphereCases();
    return RunJawCases();
}

namespace {

void RunSphereCases()
{
    auto start = Clock::now();
    const CObjTriMesh sphere = orvena::bench::MakeBumpySphere();
    std::vector<int> removed;
    const CObjTriMesh holed = CutHole(sphere, removed);
    std::printf("bumpy sphere: %d triangles; hole of %zu triangles cut, %d triangles left (%.2f s)\n",
                sphere.GetNumTriangles(), removed.size(), holed.GetNumTriangles(), Seconds(start));

    CObjTriMesh ours(holed);
    const OurRun our = FillOurs(ours);
    const double ourPeak = PeakMb();
    std::printf("FillOneHole: border %d points, result %d, %d faces added, %d open edges left  %8.3f s  peak %.0f MB\n",
                our.borderPoints, our.result, our.addedFaces, our.openEdges, our.seconds, ourPeak);

    const OurRun automatic = FillAutomatic(holed);
    std::printf("CORVAFillHole::FillHoles: result %d, %d faces added, %d open edges left  %8.3f s  peak %.0f MB\n",
                automatic.result, automatic.addedFaces, automatic.openEdges, automatic.seconds, PeakMb());

    CObjTriMesh pinched(holed);
    PinchHole(pinched);
    CObjTriMesh oursPinched(pinched);
    const OurRun ourPinch = FillOurs(oursPinched);
    std::printf("pinched, FillOneHole: border %d points, result %d (%s), %d faces added, hole %s  %8.3f s\n",
                ourPinch.borderPoints, ourPinch.result, ourPinch.result == 0 ? "filled" : "not filled",
                ourPinch.addedFaces, ourPinch.openEdges == 0 ? "closed" : "open", ourPinch.seconds);
    if (ourPinch.result == 0 && ourPinch.openEdges != 0)
        std::printf("pinched, FillOneHole: REPORTED SUCCESS ON AN OPEN HOLE\n");
    const OurRun automaticPinch = FillAutomatic(pinched);
    std::printf("pinched, CORVAFillHole::FillHoles: result %d, %d faces added, hole %s  %8.3f s\n",
                automaticPinch.result, automaticPinch.addedFaces, automaticPinch.openEdges == 0 ? "closed" : "open",
                automaticPinch.seconds);

#ifdef ORVENA_HAVE_CGAL
    const PeerRun peer = FillPeer(holed);
    std::printf(
        "CGAL triangulate_refine_and_fair_hole: success %d, %d faces added, %d border halfedges left  %8.3f s  "
        "peak %.0f MB\n",
        peer.success ? 1 : 0, peer.addedFaces, peer.borderHalfedges, peer.seconds, PeakMb());
    const PeerRun peerPinch = FillPeer(pinched);
    std::printf("pinched, CGAL: %d faces not representable, success %d, %d faces added, hole %s  %8.3f s\n",
                peerPinch.skippedFaces, peerPinch.success ? 1 : 0, peerPinch.addedFaces,
                peerPinch.borderHalfedges == 0 ? "closed" : "open", peerPinch.seconds);
    std::printf("ratio CORVAFillHole::FillHoles / CGAL time: %.3f\n", automatic.seconds / peer.seconds);
    std::printf("ratio FillOneHole / CGAL time: %.3f\n", our.seconds / peer.seconds);
#else
    std::printf("CGAL not available: no ratio\n");
#endif
}

int RunJawCases()
{
    const CObjTriMesh jaw = orvena::bench::MakeJaw();
    std::printf("\njaw: %d triangles\n", jaw.GetNumTriangles());
    double worst = 0.0;
    bool same = true;
    const double loadBefore = orvena::bench::LoadAverage();
    for (const orvena::bench::JawHoleSite& site : orvena::bench::JawHoleSites()) {
        std::vector<std::vector<int>> removed;
        const CObjTriMesh holed = orvena::bench::CutJawHoles(jaw, {site}, removed);
        std::printf("hole of %d border edges (%zu triangles cut); the jaw's own border has %d open edges\n",
                    site.borderEdges, removed[0].size(), orvena::bench::CountOpenEdges(jaw));
        // Round after round: ours on all processors and on one, then the peer.
        // The best run of each is reported, its fingerprint compared with
        // every other run's.
        const int* threads = orvena::bench::kJawHoleThreads;
        JawRun ours[2];
        std::vector<double> ratios[2];
        for (int round = 0; round < orvena::bench::kJawHoleRounds; ++round) {
            JawRun run[2];
            for (int k = 0; k < 2; ++k) {
                orvena::bench::UseJawHoleThreads(threads[k]);
                run[k] = FillJawOurs(holed, jaw, removed[0], site.borderEdges);
                if (round == 0 || run[k].seconds < ours[k].seconds)
                    ours[k] = run[k];
                same = same && run[k].fingerprint == run[0].fingerprint && run[k].fingerprint == ours[0].fingerprint;
            }
            orvena::bench::UseJawHoleThreads(16);
#ifdef ORVENA_HAVE_CGAL
            const JawRun peer = FillJawPeer(holed, jaw, removed[0], site.borderEdges);
            for (int k = 0; k < 2; ++k)
                ratios[k].push_back(run[k].seconds / peer.seconds);
            std::printf(
                "  round %d: FillOneHole %8.4f s on 16 threads, %8.4f s on 1; CGAL %8.4f s (success %d, %d faces "
                "added, %d border halfedges left, deviation mean %.3f max %.3f mm); ratio %.3f on 16, %.3f on 1\n",
                round + 1, run[0].seconds, run[1].seconds, peer.seconds, peer.result == 0 ? 1 : 0, peer.addedFaces,
                peer.openEdges, peer.deviation.mean, peer.deviation.max, ratios[0].back(), ratios[1].back());
#else
            std::printf("  round %d: FillOneHole %8.4f s on 16 threads, %8.4f s on 1\n", round + 1, run[0].seconds,
                        run[1].seconds);
#endif
        }
        for (int k = 0; k < 2; ++k) {
            const JawRun& r = ours[k];
            std::printf(
                "  FillOneHole %2d threads, best: result %d, %d faces added, %d open edges left, deviation mean "
                "%.3f max %.3f mm  %8.4f s  fingerprint %016llx\n",
                threads[k], r.result, r.addedFaces, r.openEdges, r.deviation.mean, r.deviation.max, r.seconds,
                static_cast<unsigned long long>(r.fingerprint));
        }
        // One more run with the stage stopwatches in the log, outside the
        // figures.
        GetMonitor()->m_bLogging = true;
        const JawRun staged = FillJawOurs(holed, jaw, removed[0], site.borderEdges);
        GetMonitor()->m_bLogging = false;
        std::printf("  stages of one more run on 16 threads, logging (%.4f s):\n", staged.seconds);
        orvena::bench::PrintStages(staged.log);
#ifdef ORVENA_HAVE_CGAL
        const double median16 = orvena::bench::Median(ratios[0]), median1 = orvena::bench::Median(ratios[1]);
        std::printf("  median ratio FillOneHole / CGAL time, %d edges: %.3f on 16 threads, %.3f on 1\n",
                    site.borderEdges, median16, median1);
        worst = std::max(worst, median16);
#endif
    }
    std::printf("jaw holes: 1 and 16 threads give %s meshes\n", same ? "the same" : "DIFFERENT");
#ifdef ORVENA_HAVE_CGAL
    std::printf("median ratio FillOneHole / CGAL time, worst jaw hole, 16 threads: %.3f (goal <= 1)\n", worst);
#else
    std::printf("CGAL not available: no ratio\n");
#endif
    std::printf("load average: %.2f before, %.2f after\n", loadBefore, orvena::bench::LoadAverage());
    return same ? 0 : 1;
}

int RepeatJawHole(int borderEdges, int count, int cpus)
{
    const CObjTriMesh jaw = orvena::bench::MakeJaw();
    std::vector<orvena::bench::JawHoleSite> sites;
    for (const orvena::bench::JawHoleSite& site : orvena::bench::JawHoleSites())
        if (site.borderEdges == borderEdges)
            sites.push_back(site);
    if (sites.empty() || count < 1) {
        std::printf("no jaw hole of %d border edges (120, 300 or 600), or no count\n", borderEdges);
        return 2;
    }
    std::vector<std::vector<int>> removed;
    const CObjTriMesh holed = orvena::bench::CutJawHoles(jaw, sites, removed);
    orvena::bench::UseJawHoleThreads(std::abs(cpus));
    if (cpus < 0)
        orvena::objects::SetMeshLoopThreadOverride(-cpus);
    const double loadBefore = orvena::bench::LoadAverage();
    const orvena::bench::RepeatedRuns runs =
        orvena::bench::RepeatRuns(count, [&] { return FillJawOurs(holed, jaw, removed[0], borderEdges, false); });
    std::printf("%d fills of the %d-edge hole on %d cpus: median %.5f s, mean %.5f s, fingerprint %016llx%s\n", count,
                borderEdges, cpus, orvena::bench::Median(runs.times), runs.Mean(),
                static_cast<unsigned long long>(runs.fingerprint), runs.same ? "" : " (RUNS DIFFER)");
    std::printf("load average: %.2f before, %.2f after\n", loadBefore, orvena::bench::LoadAverage());
    return runs.same ? 0 : 1;
}

// The refinement's edge length of the jaw: its 900 k lengths added up in
// blocks (SumInOrder) against the plain left-to-right float sum, alternated
// in rounds, and the whole CObjTriMesh::ComputeAverageEdgeLength on one and
// on all processors; the sums must be the same bits.
int EdgeLengthRounds()
{
    CObjTriMesh jaw = orvena::bench::MakeJaw();
    std::vector<float> lengths;
    for (const CORVAMeshTri& tri : jaw.m_vTriangles)
        for (int k = 0; k < 3; ++k) {
            const CORVAPt& a = jaw.m_vPoints[static_cast<size_t>(tri.Corner(k))];
            const CORVAPt& b = jaw.m_vPoints[static_cast<size_t>(tri.Corner((k + 1) % 3))];
            const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
            lengths.push_back(std::sqrt(dx * dx + dy * dy + dz * dz));
        }
    const double loadBefore = orvena::bench::LoadAverage();
    constexpr int Rounds = 7, Repeats = 20;
    std::vector<double> ratios;
    bool same = true;
    for (int r = 0; r < Rounds; ++r) {
        std::vector<double> blocks, plain;
        for (int k = 0; k < Repeats; ++k) {
            auto start = Clock::now();
            const float ours = orvena::objects::SumInOrder(lengths.data(), lengths.size());
            blocks.push_back(Seconds(start));
            start = Clock::now();
            float sum = 0.0f;
            for (float v : lengths)
                sum += v;
            plain.push_back(Seconds(start));
            same = same && std::memcmp(&ours, &sum, sizeof sum) == 0;
        }
        const double ratio = orvena::bench::Median(blocks) / orvena::bench::Median(plain);
        ratios.push_back(ratio);
        std::printf("  round %d: block sum %.3f ms, plain sum %.3f ms, ratio %.3f\n", r + 1,
                    1e3 * orvena::bench::Median(blocks), 1e3 * orvena::bench::Median(plain), ratio);
    }
    for (int threads : {1, 16}) {
        orvena::objects::SetMeshLoopThreadOverride(threads);
        std::vector<double> times;
        float length = 0.0f;
        for (int k = 0; k < Repeats; ++k) {
            const auto start = Clock::now();
            jaw.ComputeAverageEdgeLength();
            times.push_back(Seconds(start));
            length = jaw.GetAverageEdgeLength();
        }
        orvena::objects::SetMeshLoopThreadOverride(0);
        uint32_t bits;
        std::memcpy(&bits, &length, sizeof bits);
        std::printf("ComputeAverageEdgeLength on %d threads: median %.3f ms, length %.9g (bits %08x)\n", threads,
                    1e3 * orvena::bench::Median(times), length, bits);
    }
    std::printf("block sum %s the plain sum\n", same ? "gives the same bits as" : "DIFFERS FROM");
    std::printf("median ratio block sum / plain sum: %.3f\n", orvena::bench::Median(ratios));
    std::printf("load average: %.2f before, %.2f after\n", loadBefore, orvena::bench::LoadAverage());
    return same ? 0 : 1;
}

}   // namespace
