// CQRXFillHoles::FillHolesUpToSize on a meshed range scan of about 500 k
// triangles with 20 holes of 1 to 9 mm² (the holed-scan fixture of the
// range-scan tests at lab size: a dome of 30 mm radius on a 28 mm wall,
// sampled every 0.2 mm and meshed with the hole-filling tools' factors),
// against CGAL 5.5's triangulate_refine_and_fair_hole on the same holes of
// the same mesh.
//
// Ours: the patches of all holes below 10 mm² (every hole but the base),
// welded onto the scan (the merge flag set), as the automatic tool needs
// them. CGAL: each of the same 20 border cycles triangulated, refined and
// faired in place. Neither side's hole search is timed.
//
// First each hole alone (time, patch points and triangles for both), then
// the whole run in rounds A B A B A B (ours, CGAL; ours also without the
// welding, for information); every round's ratio is printed, then whether
// one thread gives the same mesh, and the median ratio our time / CGAL's
// time and the load average come last. Goal: at most 0.5.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "CgalSupport.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "scanners/range/CQRXFillHoles.h"
#include "scanners/range/HoledScan.h"
#include "support/MeshShapes.h"
#include "volume/grids/CMCGrid.h"

#ifdef ORVENA_HAVE_CGAL
#include <CGAL/Polygon_mesh_processing/triangulate_hole.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#endif

using orvena::bench::Clock;
using orvena::bench::Seconds;

namespace {

constexpr int kHoles = 20;
constexpr float kAreaLimit = 10.0f;
constexpr int kRounds = 3;

std::unique_ptr<orvena::test::HoledScan> MakeScan()
{
    orvena::test::HoledScanSetup setup;
    setup.radius = 30.0f;
    setup.wallHeight = 28.0f;
    setup.spacing = 0.2f;
    for (int h = 0; h < kHoles; ++h)
        setup.holeAreas.push_back(1.0f + 8.0f * static_cast<float>(h) / static_cast<float>(kHoles - 1));
    return orvena::test::MakeHoledScan(setup);
}

struct OurRun {
    double seconds = 0.0;
    double patchSeconds = 0.0;
    int toFill = 0, filled = 0;
    int triangles = 0, borderEdges = 0;
    uint64_t fingerprint = 0;
};

OurRun RunOurs(const orvena::test::HoledScan& scan)
{
    CObjTriMesh mesh = scan.mesh;
    CMCGrid grid = *scan.grid;
    mesh.EnsureMeshEdges();
    CQRXFillHoles fill;
    fill.FindBoundaries(mesh);
    OurRun run;
    std::vector<int32_t> positions;
    const auto start = Clock::now();
    fill.FillHolesUpToSize(mesh, grid, kAreaLimit, run.toFill, run.filled, positions, true);
    run.seconds = Seconds(start);
    // The patches alone, without welding them on.
    {
        CObjTriMesh again = scan.mesh;
        CMCGrid againGrid = *scan.grid;
        CQRXFillHoles patchesOnly;
        patchesOnly.FindBoundaries(again);
        int toFill = 0, filled = 0;
        std::vector<int32_t> filledPositions;
        const auto patchStart = Clock::now();
        patchesOnly.FillHolesUpToSize(again, againGrid, kAreaLimit, toFill, filled, filledPositions, false);
        run.patchSeconds = Seconds(patchStart);
    }
    run.triangles = mesh.GetNumTriangles();
    run.borderEdges = orvena::test::CheckMesh(mesh).boundaryEdges;
    run.fingerprint = orvena::test::MeshFingerprint(orvena::test::MeshFingerprint::AllPointValues |
                                                    orvena::test::MeshFingerprint::TriangleTag)
                          .Add(mesh)
                          .Value();
    return run;
}

#ifdef ORVENA_HAVE_CGAL
using SMesh = CGAL::Surface_mesh<CGAL::Simple_cartesian<double>::Point_3>;

struct PeerRun {
    double seconds = 0.0;
    int closed = 0;
    std::vector<double> holeSeconds;
    std::vector<int> addedFaces, addedVertices;
};

// The border cycles of the holes: every cycle but the longest (the base).
std::vector<SMesh::Halfedge_index> HoleCycles(const SMesh& sm)
{
    auto cycles = orvena::bench::BorderCycles(sm);
    std::sort(cycles.begin(), cycles.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<SMesh::Halfedge_index> holes;
    for (size_t c = 0; c + 1 < cycles.size(); ++c)
        holes.push_back(cycles[c].second);
    return holes;
}

PeerRun RunPeer(const CObjTriMesh& mesh)
{
    SMesh sm = orvena::bench::ToSurfaceMesh<SMesh>(mesh);
    const std::vector<SMesh::Halfedge_index> holes = HoleCycles(sm);
    PeerRun run;
    for (SMesh::Halfedge_index h : holes) {
        std::vector<SMesh::Face_index> faces;
        std::vector<SMesh::Vertex_index> vertices;
        const auto start = Clock::now();
        const auto result =
            CGAL::Polygon_mesh_processing::triangulate_refine_and_fair_hole(sm, h, std::back_inserter(faces),
                                                                            std::back_inserter(vertices));
        const double s = Seconds(start);
        run.seconds += s;
        run.holeSeconds.push_back(s);
        run.addedFaces.push_back(static_cast<int>(faces.size()));
        run.addedVertices.push_back(static_cast<int>(vertices.size()));
        run.closed += std::get<0>(result) ? 1 : 0;
    }
    return run;
}
#endif

}   // namespace

int main()
{
    orvena::bench::PrintLoad("before");
    const auto makeStart = Clock::now();
    const std::unique_ptr<orvena::test::HoledScan> scan = MakeScan();
    std::printf("scan: %d points, %d triangles, cube %.3f mm, made in %.2f s\n", scan->cloud.GetNumPoints(),
                scan->mesh.GetNumTriangles(), scan->cubeSize, Seconds(makeStart));

    // Each hole alone.
    {
        CObjTriMesh mesh = scan->mesh;
        CMCGrid grid = *scan->grid;
        mesh.EnsureMeshEdges();
        CQRXFillHoles fill;
        const int holes = fill.FindBoundaries(mesh);
        std::printf("%d border loops (the last is the base)\n", holes);
#ifdef ORVENA_HAVE_CGAL
        const PeerRun peer = RunPeer(scan->mesh);
#endif
        std::printf("hole  area mm2  rim  ours ms  points  triangles");
#ifdef ORVENA_HAVE_CGAL
        std::printf("   CGAL ms  points  faces");
#endif
        std::printf("\n");
        for (int h = 0; h + 1 < holes; ++h) {
            const float area = fill.GetHoleArea(h);
            const int rim = fill.GetBoundary(h)->GetNumPoints();
            const auto start = Clock::now();
            const int result = fill.FillHole(mesh, grid, h, false);
            const double ms = 1e3 * Seconds(start);
            const CObjTriMesh* patch = fill.GetPatch(h);
            std::printf("%4d  %7.2f  %4d  %7.2f  %6d  %9d", h, area, rim, ms, result == 0 ? patch->GetNumPoints() : 0,
                        result == 0 ? patch->GetNumTriangles() : 0);
#ifdef ORVENA_HAVE_CGAL
            // The peer's cycles come sorted by length, ours by area: the
            // rows match where the orders agree.
            if (static_cast<size_t>(h) < peer.holeSeconds.size())
                std::printf("   %7.2f  %6d  %5d", 1e3 * peer.holeSeconds[static_cast<size_t>(h)],
                            peer.addedVertices[static_cast<size_t>(h)], peer.addedFaces[static_cast<size_t>(h)]);
#endif
            std::printf("%s\n", result == 0 ? "" : "  (not filled)");
        }
    }

    // The whole run, alternating.
    std::vector<double> ratios;
    uint64_t fingerprint = 0;
    for (int round = 0; round < kRounds; ++round) {
        const OurRun ours = RunOurs(*scan);
        if (round == 0)
            fingerprint = ours.fingerprint;
        std::printf(
            "round %d: ours %.1f ms (patches alone %.1f ms; %d of %d holes filled, %d triangles, %d border "
            "edges left%s)",
            round, 1e3 * ours.seconds, 1e3 * ours.patchSeconds, ours.filled, ours.toFill, ours.triangles,
            ours.borderEdges, ours.fingerprint == fingerprint ? "" : ", OTHER MESH");
#ifdef ORVENA_HAVE_CGAL
        const PeerRun peer = RunPeer(scan->mesh);
        std::printf(", CGAL %.1f ms (%d closed), ratio %.3f\n", 1e3 * peer.seconds, peer.closed,
                    ours.seconds / peer.seconds);
        ratios.push_back(ours.seconds / peer.seconds);
#else
        std::printf("\n");
#endif
    }
    // One processor gives the same mesh.
    orvena::objects::SetMeshLoopThreadOverride(1);
    const OurRun single = RunOurs(*scan);
    orvena::objects::SetMeshLoopThreadOverride(0);
    std::printf("one thread: %.1f ms, %s mesh\n", 1e3 * single.seconds,
                single.fingerprint == fingerprint ? "the same" : "ANOTHER");
    if (!ratios.empty())
        std::printf("median ratio ours / CGAL triangulate_refine_and_fair_hole: %.3f (goal <= 0.5)\n",
                    orvena::bench::Median(ratios));
    orvena::bench::PrintLoad("after");
    return 0;
}
