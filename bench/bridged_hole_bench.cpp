// One hole of 2,000 border points in a bumpy bowl (819,200 triangles before
// the cut), crossed by three bridges that split it into four parts of
// about 500 points, closed by CORVAFillHole2::FillBridgedHole; the peer is
// CGAL's triangulate_hole on the same unbridged loop, with its default
// search (Delaunay-restricted first) and with the exhaustive search. Our
// unbridged TriangulateBorder on the loop is printed beside them.
//
// Then the patch file: the bridged patch refined to about 200,000 triangles,
// written by SavePatchFile and read back with its validation by
// LoadPatchFile (best of five each).
//
// FillBridgedHole and CGAL's default search run alternately, A B A B A B
// (five rounds, a new filler each round): every round's ratio, their median
// and the load average last. The fingerprints of the bridged and of the
// unbridged patch (points with their normals and tags, triangles with their
// normals) compare runs on one thread and on sixteen, before and after a
// change.
//
// Usage: bridged_hole_bench [--no-exhaustive]. The ratios (ours / CGAL's
// default; save and load against their 50 ms goal) are printed last.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "BenchSupport.h"
#include "CgalSupport.h"
#include "JawHoles.h"
#include "core/CORVAMonitor.h"
#include "mesh/repair/CORVAFillHole2.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

#ifdef ORVENA_HAVE_CGAL
#include <CGAL/Polygon_mesh_processing/triangulate_hole.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#endif

using orvena::bench::Clock;
using orvena::bench::MeshFingerprint;
using orvena::bench::PeakMb;
using orvena::bench::Seconds;

namespace {

constexpr int kBorderPoints = 2000;
constexpr double kGoalMs = 50.0;

// A bumpy bowl over a square of kCells x kCells cells of 0.1 mm, two
// triangles per cell, facing +z: curved everywhere, so that the patch has a
// surface to follow (the bumpy sphere's equator is shorter than the hole).
constexpr int kCells = 640;

CObjTriMesh MakeBumpyBowl()
{
    CObjTriMesh mesh;
    const int n = kCells + 1;
    mesh.ReserveTrianglesAndPoints(2 * kCells * kCells, n * n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            CORVAPt p;
            p.x = 0.1f * static_cast<float>(i);
            p.y = 0.1f * static_cast<float>(j);
            const float dx = p.x - 32.0f, dy = p.y - 32.0f;
            p.z = (dx * dx + dy * dy) / 200.0f + 0.5f * std::sin(p.x / 3.0f) * std::cos(p.y / 4.0f);
            mesh.AddVertex(p);
        }
    for (int j = 0; j < kCells; ++j)
        for (int i = 0; i < kCells; ++i) {
            const int a = j * n + i, b = a + 1, c = a + n + 1, d = a + n;
            mesh.m_vTriangles.emplace_back(a, b, c);
            mesh.m_vTriangles.emplace_back(a, c, d);
        }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

// Removes the triangles nearest the bowl's centre, one by one, until the
// border of the removed disc has kBorderPoints edges or, where a step jumps
// over that count, the first count above it.
CObjTriMesh CutHole(const CObjTriMesh& bowl)
{
    CObjTriMesh mesh(bowl);
    mesh.EnsureMeshEdges();
    const CORVAMeshEdges& edges = *mesh.GetMeshEdges();
    std::vector<std::pair<float, int>> order;
    order.reserve(mesh.m_vTriangles.size());
    for (int t = 0; t < mesh.GetNumTriangles(); ++t) {
        float c[3];
        mesh.GetTriangleCenter(t, c);
        // A slightly oval hole, so that the border is not one circle.
        const float dx = c[0] - 32.0f, dy = 1.2f * (c[1] - 32.0f);
        order.push_back({dx * dx + dy * dy, t});
    }
    std::sort(order.begin(), order.end());
    std::vector<uint8_t> gone(mesh.m_vTriangles.size(), 0);
    std::vector<int> removed;
    int border = 0;
    for (const auto& [key, t] : order) {
        for (int s = 0; s < 3; ++s) {
            const int32_t n = edges.GetNeighbourIndex(t, s);
            border += n >= 0 && gone[static_cast<size_t>(n)] ? -1 : 1;
        }
        gone[static_cast<size_t>(t)] = 1;
        removed.push_back(t);
        if (border >= kBorderPoints)
            break;
    }
    for (int t : removed)
        mesh.m_vTriangles[static_cast<size_t>(t)].tag = -1;
    mesh.PurgeDeletedTriangles();
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

// The hole's loop: of the two loops (the hole and the bowl's rim of 2,560
// edges), the one nearest kBorderPoints in length.
int Misfit(int length) { return std::abs(length - kBorderPoints); }

std::unique_ptr<CObjPtCloud> HoleLoop(CObjTriMesh& mesh)
{
    mesh.EnsureMeshEdges();
    std::vector<CObjPtCloud*> loops;
    CORVAMeshFunc().GetMeshBoundaries(mesh, loops, 0);
    std::unique_ptr<CObjPtCloud> best;
    for (CObjPtCloud* loop : loops) {
        if (!best || Misfit(loop->GetNumPoints()) < Misfit(best->GetNumPoints()))
            best.reset(loop);
        else
            delete loop;
    }
    return best;
}

// Three bridges picked across the loop, i to n - i: parallel chords that
// leave four parts of about n / 4 points each.
int AddThreeBridges(CORVAFillHole2& filler, CObjPtCloud& loop)
{
    const int n = loop.GetNumPoints();
    int refused = 0;
    for (int k = 1; k <= 3; ++k) {
        const int first = k * n / 8, second = n - k * n / 8;
        CORVAPt* a = &loop.m_vPoints[static_cast<size_t>(second)];
        CORVAPt* b = &loop.m_vPoints[static_cast<size_t>(first)];
        if (filler.CheckBridge(a, b) != 0)
            ++refused;
        filler.AddBridge(a, b);
    }
    return refused;
}

int OpenEdgesAfterMerge(CORVAFillHole2& filler, const CObjTriMesh& mesh)
{
    CObjTriMesh target(mesh);
    if (filler.MergePatchInto(target) != 0)
        return -1;
    return orvena::bench::CountOpenEdges(target);
}

#ifdef ORVENA_HAVE_CGAL
using Kernel = CGAL::Simple_cartesian<double>;
using SMesh = CGAL::Surface_mesh<Kernel::Point_3>;

struct PeerRun {
    double seconds = 0.0;
    size_t faces = 0;
};

PeerRun RunCgal(const CObjTriMesh& holed, bool delaunay)
{
    SMesh sm = orvena::bench::ToSurfaceMesh<SMesh>(holed);
    SMesh::Halfedge_index hole;
    int best = -1;
    for (const auto& [length, h] : orvena::bench::BorderCycles(sm))
        if (best < 0 || Misfit(length) < Misfit(best)) {
            best = length;
            hole = h;
        }
    std::vector<SMesh::Face_index> faces;
    const auto start = Clock::now();
    CGAL::Polygon_mesh_processing::triangulate_hole(sm, hole, std::back_inserter(faces),
                                                    CGAL::parameters::use_delaunay_triangulation(delaunay)
                                                        .use_2d_constrained_delaunay_triangulation(false));
    PeerRun run;
    run.seconds = Seconds(start);
    run.faces = faces.size();
    return run;
}
#endif

}   // namespace

int main(int argc, char** argv)
{
    bool exhaustive = true;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--no-exhaustive") == 0)
            exhaustive = false;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    GetMonitor()->m_bLogging = false;
    orvena::bench::PrintLoad("before");

    auto start = Clock::now();
    const CObjTriMesh bowl = MakeBumpyBowl();
    CObjTriMesh holed = CutHole(bowl);
    std::unique_ptr<CObjPtCloud> loop = HoleLoop(holed);
    if (!loop) {
        std::printf("no hole cut: %d of %d triangles left, %d open edges\n", holed.GetNumTriangles(),
                    bowl.GetNumTriangles(), orvena::bench::CountOpenEdges(holed));
        return 1;
    }
    std::printf("bumpy bowl %d triangles, holed %d, hole of %d border points (%.2f s to build)\n",
                bowl.GetNumTriangles(), holed.GetNumTriangles(), loop->GetNumPoints(), Seconds(start));

    // Ours, bridged, alternated with CGAL's default search.
    constexpr int kRounds = 5;
    constexpr unsigned kPatchFields = MeshFingerprint::AllPointValues | MeshFingerprint::TriangleNormal;
    CORVAFillHole2 filler;
    std::vector<double> bridgedTimes, peerTimes, ratios;
    int refused = 0, result = 0, bridgedFaces = 0;
    uint64_t bridgedPrint = 0;
    for (int round = 0; round < kRounds; ++round) {
        CORVAFillHole2 trial;
        CORVAFillHole2& run = round + 1 == kRounds ? filler : trial;
        run.SetMesh(loop.get(), &holed);
        refused = AddThreeBridges(run, *loop);
        start = Clock::now();
        result = run.FillBridgedHole();
        const double ms = 1000.0 * Seconds(start);
        bridgedTimes.push_back(ms);
        bridgedFaces = run.GetPatch() ? run.GetPatch()->GetNumTriangles() : 0;
        const uint64_t print = run.GetPatch() ? MeshFingerprint(kPatchFields).Add(*run.GetPatch()).Value() : 0;
        if (round > 0 && print != bridgedPrint)
            std::printf("round %d: the bridged patch differs from the round before\n", round + 1);
        bridgedPrint = print;
        std::printf("round %d: FillBridgedHole %.1f ms", round + 1, ms);
#ifdef ORVENA_HAVE_CGAL
        const double peer = 1000.0 * RunCgal(holed, true).seconds;
        peerTimes.push_back(peer);
        ratios.push_back(ms / peer);
        std::printf(", CGAL default %.1f ms, ratio %.2f", peer, ms / peer);
#endif
        std::printf("\n");
    }
    const double bridgedMs = orvena::bench::Median(bridgedTimes);
    std::printf(
        "FillBridgedHole, 3 bridges (%d refused by CheckBridge): median %.1f ms, result %d, %d faces, "
        "open edges after merge %d, peak %.0f MB, fingerprint %016llx\n",
        refused, bridgedMs, result, bridgedFaces, OpenEdgesAfterMerge(filler, holed), PeakMb(),
        static_cast<unsigned long long>(bridgedPrint));

    // Ours, unbridged, for comparison.
    {
        CORVAFillHole2 plain;
        start = Clock::now();
        const int r = plain.TriangulateBorder(loop.get(), &holed);
        const double ms = 1000.0 * Seconds(start);
        std::printf("TriangulateBorder, no bridge: %.1f ms, result %d, %d faces, fingerprint %016llx\n", ms, r,
                    plain.GetPatch() ? plain.GetPatch()->GetNumTriangles() : 0,
                    static_cast<unsigned long long>(
                        plain.GetPatch() ? MeshFingerprint(kPatchFields).Add(*plain.GetPatch()).Value() : 0));
    }

    double peerMs = -1.0;
#ifdef ORVENA_HAVE_CGAL
    peerMs = orvena::bench::Median(peerTimes);
    std::printf("CGAL triangulate_hole, default search: median %.1f ms, peak %.0f MB\n", peerMs, PeakMb());
    if (exhaustive) {
        const PeerRun full = RunCgal(holed, false);
        std::printf("CGAL triangulate_hole, exhaustive search: %.1f ms, %zu faces, peak %.0f MB\n",
                    1000.0 * full.seconds, full.faces, PeakMb());
    }
#else
    (void)exhaustive;
    std::printf("CGAL not built in: no peer\n");
#endif

    // The patch file of a refined patch of about 200,000 triangles.
    CObjTriMesh& patch = *filler.GetPatch();
    (void)patch;
    float refine = 2.0f;
    for (int attempt = 0; attempt < 4; ++attempt) {
        CORVAFillHole2 trial;
        trial.SetMesh(loop.get(), &holed);
        AddThreeBridges(trial, *loop);
        trial.FillBridgedHole();
        trial.RefinePatch(refine);
        const int t = trial.GetPatch()->GetNumTriangles();
        if (t >= 190000 && t <= 230000)
            break;
        refine *= std::sqrt(static_cast<float>(t) / 200000.0f);
    }
    start = Clock::now();
    filler.RefinePatch(refine);
    std::printf("RefinePatch(%.3f): %d triangles, %d points (%.2f s)\n", refine, filler.GetPatch()->GetNumTriangles(),
                filler.GetPatch()->GetNumPoints(), Seconds(start));

    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("bridged_hole_bench_" + std::to_string(getpid()) + ".pat");
    double saveMs = 1e30, loadMs = 1e30;
    int saveResult = 0, loadResult = 0, stage = 0;
    for (int round = 0; round < 5; ++round) {
        start = Clock::now();
        saveResult |= filler.SavePatchFile(file, 3);
        saveMs = std::min(saveMs, 1000.0 * Seconds(start));
        CORVAFillHole2 reader;
        reader.SetMesh(loop.get(), &holed);
        holed.EnsureMeshEdges();
        start = Clock::now();
        loadResult |= reader.LoadPatchFile(file, stage);
        loadMs = std::min(loadMs, 1000.0 * Seconds(start));
    }
    std::printf("SavePatchFile: %.1f ms (result %d, %.1f MB file)\n", saveMs, saveResult,
                static_cast<double>(std::filesystem::file_size(file)) / 1048576.0);
    std::printf("LoadPatchFile with validation: %.1f ms (result %d, stage %d), peak %.0f MB\n", loadMs, loadResult,
                stage, PeakMb());
    std::filesystem::remove(file);

    if (peerMs > 0.0)
        std::printf("ratio FillBridgedHole / CGAL default: median of %d rounds %.2f (goal <= 1.0)\n", kRounds,
                    orvena::bench::Median(ratios));
    std::printf("ratio SavePatchFile / %.0f ms: %.2f (goal <= 1.0)\n", kGoalMs, saveMs / kGoalMs);
    std::printf("ratio LoadPatchFile / %.0f ms: %.2f (goal <= 1.0)\n", kGoalMs, loadMs / kGoalMs);
    orvena::bench::PrintLoad("after");
    return 0;
}
