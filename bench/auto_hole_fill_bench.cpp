// Automatic hole filling on the bumpy sphere (1,310,720 triangles) with 60
// holes of about 10 to 400 border points: CORVAFillHole::FillHoles closes all
// of them in one call (parallel patches), CGAL's
// triangulate_refine_and_fair_hole closes them one after another. Then one
// hole pinched at a vertex (two holes touching in one vertex): faces added,
// the reported result and whether the hole closed, for both.
//
// Then the lab-sized case: the 300 k synthetic jaw with holes of 120, 300 and
// 600 border edges, filled in one call up to a border length that leaves the
// jaw's own open lower border open, on all processors and on one; CGAL closes
// the same three holes one after another. Faces added, border edges left and
// the distance of the new vertices from the cut-away surface show that the
// answers compare; the fingerprints of the filled jaws that one and all
// processors give the same mesh.
//
// The jaw cases run in rounds, ours on all processors and on one, then
// CGAL's, so that ours and the peer alternate; every round's ratios are
// printed with their medians.
//
// Usage: auto_hole_fill_bench [--no-sphere]. The peer runs in the same
// process on the same holes; the last lines are the median ratio of our time
// on all processors to CGAL's total on the jaw and the load average before
// and after. `auto_hole_fill_bench repeat all|three COUNT [CPUS]` fills the
// jaw's holes (every hole, or the three cut ones) COUNT times without the
// peer (for profiling and for alternating two builds): median and mean time,
// fingerprint, load.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "BumpySphere.h"
#include "CgalSupport.h"
#include "JawHoles.h"
#include "core/CORVAMonitor.h"
#include "mesh/repair/CORVAFillHole.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

#ifdef ORVENA_HAVE_CGAL
#include <CGAL/Polygon_mesh_processing/triangulate_hole.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::PeakMb;
using orvena::bench::Seconds;

struct Dir {
    double x, y, z;
};

Dir Normalised(double x, double y, double z)
{
    const double l = std::sqrt(x * x + y * y + z * z);
    return {x / l, y / l, z / l};
}

double Angle(const Dir& a, const Dir& b) { return std::acos(std::clamp(a.x * b.x + a.y * b.y + a.z * b.z, -1.0, 1.0)); }

// The mesh without the flagged triangles (vertices kept: unused ones do no harm
// to either filler, and both see the same input).
CObjTriMesh WithoutTriangles(const CObjTriMesh& mesh, const std::vector<uint8_t>& drop)
{
    CObjTriMesh out;
    out.m_vPoints = mesh.m_vPoints;
    for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t)
        if (!drop[t])
            out.m_vTriangles.push_back(mesh.m_vTriangles[t]);
    out.UpdateNormals();
    out.ComputeBoundingBox();
    return out;
}

// 60 caps of angular radius chosen for 10 .. 400 border points (the border of
// a cap of radius r has about 2 pi r / h points, h the edge length), placed
// greedily, largest first, on a dense spiral of candidate centres so that no
// two come within 1 mm of each other.
std::vector<uint8_t> SixtyHoles(const CObjTriMesh& sphere, double radiusMm, double edgeMm)
{
    const int holes = 60, candidates = 4000;
    std::vector<Dir> spiral;
    for (int i = 0; i < candidates; ++i) {
        const double z = 1.0 - 2.0 * (i + 0.5) / candidates, r = std::sqrt(1.0 - z * z);
        const double phi = i * 2.399963229728653;
        spiral.push_back({r * std::cos(phi), r * std::sin(phi), z});
    }
    std::vector<Dir> centres;
    std::vector<double> radii;
    for (int k = holes - 1; k >= 0; --k) {
        const double points = 10.0 + 390.0 * k / (holes - 1);
        // A border along triangle edges zigzags: about 1.27 points per edge
        // length of the circle.
        const double angle = points * edgeMm / (2.0 * 3.141592653589793 * 1.27) / radiusMm;
        for (const Dir& c : spiral) {
            bool free = true;
            for (size_t j = 0; j < centres.size() && free; ++j)
                free = Angle(c, centres[j]) > angle + radii[j] + 1.0 / radiusMm;
            if (free) {
                centres.push_back(c);
                radii.push_back(angle);
                break;
            }
        }
    }
    std::vector<uint8_t> drop(sphere.m_vTriangles.size(), 0);
    for (size_t t = 0; t < sphere.m_vTriangles.size(); ++t) {
        float c[3];
        sphere.GetTriangleCenter(static_cast<int>(t), c);
        const Dir d = Normalised(c[0], c[1], c[2]);
        for (size_t j = 0; j < centres.size(); ++j)
            if (Angle(d, centres[j]) < radii[j]) {
                drop[t] = 1;
                break;
            }
    }
    return drop;
}

// A hole of about `points` border points and, touching it only at one of
// its border vertices, a second region of triangles grown from that vertex:
// the border of the pair passes that vertex twice.
std::vector<uint8_t> PinchedHole(CObjTriMesh& sphere, double radiusMm, double edgeMm, int points)
{
    std::vector<uint8_t> drop(sphere.m_vTriangles.size(), 0);
    const Dir centre = Normalised(0.3, 0.2, 0.93);
    const double angle = points * edgeMm / (2.0 * 3.141592653589793) / radiusMm;
    std::vector<uint8_t> inA(sphere.m_vPoints.size(), 0);
    for (size_t t = 0; t < sphere.m_vTriangles.size(); ++t) {
        float c[3];
        sphere.GetTriangleCenter(static_cast<int>(t), c);
        if (Angle(Normalised(c[0], c[1], c[2]), centre) < angle) {
            drop[t] = 1;
            const CORVAMeshTri& tri = sphere.m_vTriangles[t];
            inA[static_cast<size_t>(tri.i0)] = inA[static_cast<size_t>(tri.i1)] = inA[static_cast<size_t>(tri.i2)] = 1;
        }
    }
    sphere.EnsureMeshEdges();
    const CORVAMeshEdges& edges = *sphere.GetMeshEdges();
    // The pinch vertex: a vertex of the hole with a triangle whose two other
    // corners lie outside the hole.
    for (size_t t = 0; t < sphere.m_vTriangles.size(); ++t) {
        const CORVAMeshTri& tri = sphere.m_vTriangles[t];
        const int c[3] = {tri.i0, tri.i1, tri.i2};
        int inside = 0, v = -1;
        for (int k : c)
            if (inA[static_cast<size_t>(k)]) {
                ++inside;
                v = k;
            }
        if (drop[t] || inside != 1)
            continue;
        // Grow the second region from this triangle over triangles with no
        // corner in the hole except v.
        std::vector<int> front{static_cast<int>(t)};
        std::vector<uint8_t> inB(sphere.m_vTriangles.size(), 0);
        inB[t] = 1;
        int grown = 1;
        while (!front.empty() && grown < 60) {
            const int f = front.back();
            front.pop_back();
            for (int s = 0; s < 3 && grown < 60; ++s) {
                const int n = edges.GetNeighbourIndex(f, s);
                if (n < 0 || inB[static_cast<size_t>(n)] || drop[static_cast<size_t>(n)])
                    continue;
                const CORVAMeshTri& nt = sphere.m_vTriangles[static_cast<size_t>(n)];
                bool ok = true;
                for (int k : {nt.i0, nt.i1, nt.i2})
                    ok = ok && (!inA[static_cast<size_t>(k)] || k == v);
                // Keep v's fan: only the starting triangle may touch it.
                ok = ok && nt.i0 != v && nt.i1 != v && nt.i2 != v;
                if (!ok)
                    continue;
                inB[static_cast<size_t>(n)] = 1;
                front.insert(front.begin(), n);
                ++grown;
            }
        }
        for (size_t k = 0; k < inB.size(); ++k)
            drop[k] = drop[k] || inB[k];
        break;
    }
    return drop;
}

int BorderEdges(const CObjTriMesh& mesh)
{
    CObjTriMesh copy(mesh);
    copy.RebuildMeshEdges();
    const CORVAMeshEdges& edges = *copy.GetMeshEdges();
    int open = 0;
    for (int t = 0; t < copy.GetNumTriangles(); ++t)
        for (int s = 0; s < 3; ++s)
            open += edges.GetNeighbourIndex(t, s) < 0 ? 1 : 0;
    return open;
}

struct OurRun {
    double seconds = 0.0;
    int result = 0;
    int holes = 0;
    int patched = 0;
    int addedFaces = 0;
    int borderEdges = 0;
    int minPoints = 0;
    int maxPoints = 0;
};

OurRun FillOurs(const CObjTriMesh& holed)
{
    OurRun run;
    CObjTriMesh out;
    CORVAFillHole filler;
    const auto start = Clock::now();
    run.result = filler.FillHoles(holed, out, 0, -1.0f, 0);
    run.seconds = Seconds(start);
    run.holes = filler.GetNumHoles();
    for (int i = 0; i < run.holes; ++i) {
        run.patched += filler.GetHolePatch(i) ? 1 : 0;
        const int n = filler.GetHoleBoundary(i)->GetNumPoints();
        run.minPoints = i == 0 ? n : std::min(run.minPoints, n);
        run.maxPoints = std::max(run.maxPoints, n);
    }
    run.addedFaces = out.GetNumTriangles() - holed.GetNumTriangles();
    run.borderEdges = BorderEdges(out);
    return run;
}

// ---- the lab-sized holes in the jaw ----------------------------------------------------------

// Holes of the jaw with a border of at most this length (mm) are filled: the
// three cut holes (about 30 to 150 mm), not the jaw's open lower border
// (about 350 mm). -1 fills every hole, the jaw's border too.
constexpr float kJawMaxBorderMm = 250.0f;

struct JawRun {
    double seconds = 0.0;
    int result = 0;
    int holes = 0;
    int patched = 0;
    int addedFaces = 0;
    int borderEdges = 0;
    uint64_t fingerprint = 0;
    orvena::bench::Deviation deviation;
};

// With a null `jaw` no deviation is measured.
JawRun FillJawOurs(const CObjTriMesh& holed, const CObjTriMesh* jaw, const std::vector<int>& cut, float maxBorderMm)
{
    JawRun run;
    CObjTriMesh out;
    CORVAFillHole filler;
    const auto start = Clock::now();
    run.result = filler.FillHoles(holed, out, 0, maxBorderMm, 0);
    run.seconds = Seconds(start);
    run.holes = filler.GetNumHoles();
    for (int i = 0; i < run.holes; ++i)
        run.patched += filler.GetHolePatch(i) ? 1 : 0;
    run.addedFaces = out.GetNumTriangles() - holed.GetNumTriangles();
    run.borderEdges = BorderEdges(out);
    run.fingerprint = orvena::bench::FilledJawFingerprint(out);
    if (jaw)
        run.deviation = orvena::bench::DeviationFromCut(*jaw, cut,
                                                        orvena::bench::AddedVertices(out, holed.GetNumPoints()));
    return run;
}

#ifdef ORVENA_HAVE_CGAL
using Kernel = CGAL::Simple_cartesian<double>;
using SMesh = CGAL::Surface_mesh<Kernel::Point_3>;

struct PeerRun {
    double seconds = 0.0;
    int holes = 0;
    int succeeded = 0;
    int addedFaces = 0;
    int borderHalfedges = 0;
    int skippedFaces = 0;
};

PeerRun FillPeer(const CObjTriMesh& mesh)
{
    PeerRun run;
    SMesh sm = orvena::bench::ToSurfaceMesh<SMesh>(mesh, &run.skippedFaces);
    const auto borders = orvena::bench::BorderCycles(sm);
    run.holes = static_cast<int>(borders.size());
    const int before = static_cast<int>(sm.number_of_faces());
    const auto start = Clock::now();
    for (const auto& [length, h] : borders) {
        std::vector<SMesh::Face_index> faces;
        std::vector<SMesh::Vertex_index> vertices;
        const auto result =
            CGAL::Polygon_mesh_processing::triangulate_refine_and_fair_hole(sm, h, std::back_inserter(faces),
                                                                            std::back_inserter(vertices));
        run.succeeded += std::get<0>(result) ? 1 : 0;
    }
    run.seconds = Seconds(start);
    run.addedFaces = static_cast<int>(sm.number_of_faces()) - before;
    for (SMesh::Halfedge_index h : sm.halfedges())
        run.borderHalfedges += sm.is_border(h) ? 1 : 0;
    return run;
}

// CGAL on every border cycle but the longest (the jaw's own border), or on
// every one without a `jaw` (and then no deviation).
JawRun FillJawPeer(const CObjTriMesh& holed, const CObjTriMesh* jaw, const std::vector<int>& cut)
{
    JawRun run;
    SMesh sm = orvena::bench::ToSurfaceMesh<SMesh>(holed);
    std::vector<std::pair<int, SMesh::Halfedge_index>> borders = orvena::bench::BorderCycles(sm);
    std::sort(borders.begin(), borders.end());
    if (jaw && !borders.empty())
        borders.pop_back();
    run.holes = static_cast<int>(borders.size());
    const int before = static_cast<int>(sm.number_of_faces());
    std::vector<SMesh::Vertex_index> vertices;
    const auto start = Clock::now();
    for (const auto& [length, h] : borders) {
        std::vector<SMesh::Face_index> faces;
        const auto result =
            CGAL::Polygon_mesh_processing::triangulate_refine_and_fair_hole(sm, h, std::back_inserter(faces),
                                                                            std::back_inserter(vertices));
        run.patched += std::get<0>(result) ? 1 : 0;
    }
    run.seconds = Seconds(start);
    run.addedFaces = static_cast<int>(sm.number_of_faces()) - before;
    for (SMesh::Halfedge_index h : sm.halfedges())
        run.borderEdges += sm.is_border(h) ? 1 : 0;
    std::vector<std::array<double, 3>> added;
    for (SMesh::Vertex_index v : vertices) {
        const auto& p = sm.point(v);
        added.push_back({p.x(), p.y(), p.z()});
    }
    if (jaw)
        run.deviation = orvena::bench::DeviationFromCut(*jaw, cut, added);
    return run;
}
#endif

void RunSphereCases();
int RunJawCases();
int RepeatJawFills(bool everyHole, int count, int cpus);

}   // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::string(argv[1]) == "repeat") {
        const std::string which = argc >= 3 ? argv[2] : "";
        if (argc < 4 || (which != "all" && which != "three")) {
            std::printf("usage: auto_hole_fill_bench repeat all|three COUNT [CPUS]\n");
            return 2;
        }
        return RepeatJawFills(which == "all", std::atoi(argv[3]), argc >= 5 ? std::atoi(argv[4]) : 16);
    }
    const bool sphereCases = !(argc > 1 && std::string(argv[1]) == "--no-sphere");
    if (sphereCases)
        RunSphereCases();
    return RunJawCases();
}

namespace {

void RunSphereCases()
{
    CObjTriMesh sphere = orvena::bench::MakeBumpySphere();
    sphere.ComputeAverageEdgeLength();
    const double edge = sphere.GetAverageEdgeLength();
    const std::vector<uint8_t> drop = SixtyHoles(sphere, orvena::bench::kBumpySphereRadiusMm, edge);
    const CObjTriMesh holed = WithoutTriangles(sphere, drop);
    CObjTriMesh pinchSource(sphere);
    const CObjTriMesh pinched =
        WithoutTriangles(sphere, PinchedHole(pinchSource, orvena::bench::kBumpySphereRadiusMm, edge, 100));
    std::printf("bumpy sphere %d triangles, average edge %.3f mm; holed %d triangles, %d border edges\n",
                sphere.GetNumTriangles(), edge, holed.GetNumTriangles(), BorderEdges(holed));

    const OurRun our = FillOurs(holed);
    const double ourPeak = PeakMb();
    std::printf("holes of %d to %d border points\n", our.minPoints, our.maxPoints);
    std::printf(
        "CORVAFillHole::FillHoles: result %d, %d/%d holes patched, %d faces added, %d border edges left  "
        "%8.3f s  (peak %.0f MB)\n",
        our.result, our.patched, our.holes, our.addedFaces, our.borderEdges, our.seconds, ourPeak);
    const OurRun ourPinched = FillOurs(pinched);
    std::printf(
        "pinched, ours: result %d, %d/%d holes reported filled, %d faces added, %d border edges left, "
        "hole %s  %8.3f s\n",
        ourPinched.result, ourPinched.patched, ourPinched.holes, ourPinched.addedFaces, ourPinched.borderEdges,
        ourPinched.borderEdges == 0 ? "closed" : "open", ourPinched.seconds);
#ifdef ORVENA_HAVE_CGAL
    const PeerRun peer = FillPeer(holed);
    std::printf(
        "CGAL triangulate_refine_and_fair_hole: %d/%d succeeded, %d faces added, %d border halfedges left  "
        "%8.3f s  (peak %.0f MB)\n",
        peer.succeeded, peer.holes, peer.addedFaces, peer.borderHalfedges, peer.seconds, PeakMb());
    const PeerRun peerPinched = FillPeer(pinched);
    std::printf("pinched, CGAL: %d faces not representable, %d/%d reported success, %d faces added, hole %s  %8.3f s\n",
                peerPinched.skippedFaces, peerPinched.succeeded, peerPinched.holes, peerPinched.addedFaces,
                peerPinched.borderHalfedges == 0 ? "closed" : "open", peerPinched.seconds);
    std::printf("ratio FillHoles / CGAL time: %.3f (goal <= 0.25)\n", our.seconds / peer.seconds);
#else
    std::printf("CGAL not available: no ratio\n");
#endif
}

// Our fill on all processors and on one, then CGAL's; true when both thread
// counts gave the same mesh. `measured` false: the jaw's own border is filled
// too, and the deviation from the cut-away surface means nothing.
bool RunJawCase(const char* title, const CObjTriMesh& jaw, const CObjTriMesh& holed, const std::vector<int>& cut,
                float maxBorderMm, bool measured, double& ratio)
{
    std::printf("%s\n", title);
    // Round after round: ours on all processors and on one, then the peer.
    // The best run of each is reported, its fingerprint compared with every
    // other run's.
    JawRun ours[2];
    const int* threads = orvena::bench::kJawHoleThreads;
    bool same = true;
    std::vector<double> ratios[2], speedups;
    for (int round = 0; round < orvena::bench::kJawHoleRounds; ++round) {
        JawRun run[2];
        for (int k = 0; k < 2; ++k) {
            orvena::bench::UseJawHoleThreads(threads[k]);
            run[k] = FillJawOurs(holed, measured ? &jaw : nullptr, cut, maxBorderMm);
            if (round == 0 || run[k].seconds < ours[k].seconds)
                ours[k] = run[k];
            same = same && run[k].fingerprint == run[0].fingerprint && run[k].fingerprint == ours[0].fingerprint;
        }
        orvena::bench::UseJawHoleThreads(16);
        speedups.push_back(run[1].seconds / run[0].seconds);
#ifdef ORVENA_HAVE_CGAL
        const JawRun peer = FillJawPeer(holed, measured ? &jaw : nullptr, cut);
        for (int k = 0; k < 2; ++k)
            ratios[k].push_back(run[k].seconds / peer.seconds);
        std::printf(
            "  round %d: FillHoles %8.3f s on 16 threads, %8.3f s on 1; CGAL %8.3f s (%d/%d succeeded, %d faces "
            "added, %d border halfedges left, deviation mean %.3f max %.3f mm); ratio %.3f on 16, %.3f on 1\n",
            round + 1, run[0].seconds, run[1].seconds, peer.seconds, peer.patched, peer.holes, peer.addedFaces,
            peer.borderEdges, peer.deviation.mean, peer.deviation.max, ratios[0].back(), ratios[1].back());
#else
        std::printf("  round %d: FillHoles %8.3f s on 16 threads, %8.3f s on 1\n", round + 1, run[0].seconds,
                    run[1].seconds);
#endif
    }
    for (int k = 0; k < 2; ++k) {
        const JawRun& r = ours[k];
        std::printf(
            "  CORVAFillHole::FillHoles %2d threads, best: result %d, %d/%d holes patched, %d faces added, %d "
            "border edges left, deviation mean %.3f max %.3f mm  %8.3f s  fingerprint %016llx\n",
            threads[k], r.result, r.patched, r.holes, r.addedFaces, r.borderEdges, r.deviation.mean, r.deviation.max,
            r.seconds, static_cast<unsigned long long>(r.fingerprint));
    }
    std::printf("  1 and 16 threads give %s meshes; 16 threads median %.2fx as fast as one\n",
                same ? "the same" : "DIFFERENT", orvena::bench::Median(speedups));
#ifdef ORVENA_HAVE_CGAL
    ratio = orvena::bench::Median(ratios[0]);
    std::printf("  median ratio FillHoles / CGAL time: %.3f on 16 threads, %.3f on 1\n", ratio,
                orvena::bench::Median(ratios[1]));
#else
    ratio = 0.0;
#endif
    return same;
}

int RunJawCases()
{
    const CObjTriMesh jaw = orvena::bench::MakeJaw();
    std::vector<std::vector<int>> removed;
    const CObjTriMesh holed = orvena::bench::CutJawHoles(jaw, orvena::bench::JawHoleSites(), removed);
    const std::vector<int> cut = orvena::bench::AllCutTriangles(removed);
    std::printf(
        "\njaw %d triangles; holes of 120, 300 and 600 border edges cut (%zu triangles), %d border edges "
        "with the jaw's own\n",
        jaw.GetNumTriangles(), cut.size(), BorderEdges(holed));
    double all = 0.0, three = 0.0;
    const double loadBefore = orvena::bench::LoadAverage();
    bool same = RunJawCase("every hole, the jaw's own open border (1,666 edges) too:", jaw, holed, cut, -1.0f, false,
                           all);
    same = RunJawCase("the three cut holes (border up to 250 mm):", jaw, holed, cut, kJawMaxBorderMm, true, three) &&
           same;
#ifdef ORVENA_HAVE_CGAL
    std::printf("median ratio jaw FillHoles / CGAL time on 16 threads: every hole %.3f, the three cut holes %.3f\n",
                all, three);
#else
    std::printf("CGAL not available: no ratio\n");
#endif
    std::printf("load average: %.2f before, %.2f after\n", loadBefore, orvena::bench::LoadAverage());
    return same ? 0 : 1;
}

// The jaw's holes filled COUNT times by one FillHoles call each (every hole,
// the jaw's own border too, or the three cut ones), without the peer: for
// profiling and for alternating two builds. Median and mean time,
// fingerprint, load.
int RepeatJawFills(bool everyHole, int count, int cpus)
{
    if (count < 1) {
        std::printf("no count\n");
        return 2;
    }
    const CObjTriMesh jaw = orvena::bench::MakeJaw();
    std::vector<std::vector<int>> removed;
    const CObjTriMesh holed = orvena::bench::CutJawHoles(jaw, orvena::bench::JawHoleSites(), removed);
    const std::vector<int> cut = orvena::bench::AllCutTriangles(removed);
    orvena::bench::UseJawHoleThreads(cpus);
    const double loadBefore = orvena::bench::LoadAverage();
    const orvena::bench::RepeatedRuns runs = orvena::bench::RepeatRuns(count, [&] {
        return FillJawOurs(holed, nullptr, cut, everyHole ? -1.0f : kJawMaxBorderMm);
    });
    std::printf("%d fills of %s on %d cpus: median %.4f s, mean %.4f s, fingerprint %016llx%s\n", count,
                everyHole ? "every hole" : "the three cut holes", cpus, orvena::bench::Median(runs.times), runs.Mean(),
                static_cast<unsigned long long>(runs.fingerprint), runs.same ? "" : " (RUNS DIFFER)");
    std::printf("load average: %.2f before, %.2f after\n", loadBefore, orvena::bench::LoadAverage());
    return runs.same ? 0 : 1;
}

}   // namespace
