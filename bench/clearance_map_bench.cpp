// The curve tool's clearance map (CPreplineDlg::TagClearance, 16 threads) on
// the synthetic jaw of 300 k and 1.3 M triangles, every vertex of the jaw a
// vertex of the map, against CGAL's AABB tree answering the same rays
// (first_intersection) in the same OpenMP loop (static schedule). The
// antagonist is the jaw offset along its normals: 0.5 mm into it where x < 0
// (covered), 1.5 mm out of it elsewhere. Both search structures are built
// before the timing; the vertices are put back between rounds outside it.
//
// Then the clearance label: the curve tool on the 300 k jaw with a 4 mm cast
// border and the map on, 400 mouse moves over the map through the views'
// protocol (headless recording views), per-event times.
// Peak memory, then last the ratios: ours over CGAL's (goal at most 0.5) and
// the label's 95th percentile over 16 ms (goal at most 1).
//
//   clearance_map_bench [--rounds R] [--no-large]

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "analysis/curves/CPreplineDlg.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "support/ToolTestSupport.h"

#include "CgalSupport.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr int kThreads = 16;
constexpr float kCentreY = 32.4f;
constexpr float kTiltA = 0.4472f;
constexpr float kTiltB = 0.8944f;

#ifdef ORVENA_HAVE_CGAL
using orvena::bench::aabb::Kernel;
using orvena::bench::aabb::Tree;
#endif

CObjTriMesh MakeAntagonist(const CObjTriMesh& jaw)
{
    CObjTriMesh antagonist(jaw);
    for (CORVAPt& p : antagonist.m_vPoints) {
        const float d = p.x < 0.0f ? -0.5f : 1.5f;
        p.x += d * p.nx;
        p.y += d * p.ny;
        p.z += d * p.nz;
    }
    antagonist.UpdateNormals();
    antagonist.ComputeBoundingBox();
    return antagonist;
}

struct Figures {
    double ours = 1e30, peer = 1e30;
    int covered = 0, measured = 0, notMet = 0, disagree = 0;
};

Figures RunMesh(int triangles, int rounds)
{
    Figures f;
    CObjTriMesh jaw = orvena::bench::MakeJaw(triangles);
    CObjTriMesh antagonist = MakeAntagonist(jaw);
    const int n = jaw.GetNumPoints();
    Clock::time_point t0 = Clock::now();
    const CORVAMeshGrid* grid = antagonist.GetMeshGrid(antagonist.GetAverageEdgeLength());
    const double gridBuild = Seconds(t0);

    CObjTriMesh map(jaw);
    orvena::objects::SetMeshLoopThreadOverride(kThreads);
    for (int r = 0; r < rounds; ++r) {
        map.m_vPoints = jaw.m_vPoints;
        t0 = Clock::now();
        CPreplineDlg::TagClearance(map, &antagonist);
        f.ours = std::min(f.ours, Seconds(t0));
    }
    orvena::objects::SetMeshLoopThreadOverride(0);
    for (const CORVAPt& p : map.m_vPoints) {
        f.covered += p.tag == CPreplineDlg::ClearanceCovered;
        f.notMet += p.tag == CPreplineDlg::ClearanceNotMet;
        f.measured += p.tag >= 0 && p.tag != CPreplineDlg::ClearanceNotMet;
    }

#ifdef ORVENA_HAVE_CGAL
    const std::vector<orvena::bench::aabb::Triangle> tris = orvena::bench::aabb::TriangleSoup(antagonist);
    t0 = Clock::now();
    Tree tree(tris.begin(), tris.end());
    tree.build();
    const double treeBuild = Seconds(t0);
    float xmin, xmax, ymin, ymax, zmin, zmax;
    antagonist.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);

    // The first hit's distance along the ray, or -1.
    auto cast = [&](const CORVAPt& p, const double* d) -> double {
        const Kernel::Point_3 ps(p.x, p.y, p.z);
        const auto hit = tree.first_intersection(Kernel::Ray_3(ps, Kernel::Vector_3(d[0], d[1], d[2])));
        if (!hit)
            return -1.0;
        if (const Kernel::Point_3* point = boost::get<Kernel::Point_3>(&hit->first))
            return std::sqrt(CGAL::squared_distance(ps, *point));
        const Kernel::Segment_3* seg = boost::get<Kernel::Segment_3>(&hit->first);
        return std::sqrt(
            std::min(CGAL::squared_distance(ps, seg->source()), CGAL::squared_distance(ps, seg->target())));
    };
    const double down[3] = {0.0, 0.0, -1.0};
    const double tiltY[3] = {0.0, kTiltA, -kTiltB};
    const double tiltX[3] = {kTiltA, 0.0, -kTiltB};
    std::vector<CORVAPt> peer;
    for (int r = 0; r < rounds; ++r) {
        peer = jaw.m_vPoints;
        CORVAPt* points = peer.data();
        t0 = Clock::now();
#pragma omp parallel for schedule(static) num_threads(kThreads)
        for (int v = 0; v < n; ++v) {
            CORVAPt& p = points[v];
            bool covered = false;
            if (p.z >= zmin)
                covered = cast(p, down) >= 0.0 && cast(p, tiltY) >= 0.0 && cast(p, tiltX) >= 0.0;
            if (covered) {
                p.tag = -1;
            } else {
                const double normal[3] = {p.nx, p.ny, p.nz};
                const double t = cast(p, normal);
                p.tag = t >= 0.0 ? static_cast<int32_t>(static_cast<float>(t) * 1000.0f) : 9999999;
            }
            p.x = static_cast<float>(static_cast<double>(p.x) + 0.05 * p.nx);
            p.y = static_cast<float>(static_cast<double>(p.y) + 0.05 * p.ny);
            p.z = static_cast<float>(static_cast<double>(p.z) + 0.05 * p.nz);
        }
        f.peer = std::min(f.peer, Seconds(t0));
    }
    // Float against double along rays of up to 45 mm: a difference of more
    // than 1 um plus 0.1 % of the distance counts. The few that remain are
    // rays through the antagonist's tear at x = 0 and along the jaw's open
    // lower edge, where the grid's walk and the tree part on hits at the
    // start or on a triangle's edge. (The antagonist's triangle normals are
    // recomputed after the offset: the grid's crossing test works on them.)
    for (int v = 0; v < n; ++v) {
        const int a = map.m_vPoints[v].tag, b = peer[v].tag;
        f.disagree += std::abs(a - b) > 1 + std::max(a, b) / 1000;
    }
    std::printf("%d triangles: grid build %.3f s (cell %.3f mm), CGAL tree build %.3f s (outside the timing)\n",
                jaw.GetNumTriangles(), gridBuild, grid->GetCellSize(), treeBuild);
#else
    std::printf("%d triangles: grid build %.3f s (outside the timing); CGAL not found\n", jaw.GetNumTriangles(),
                gridBuild);
#endif
    std::printf(
        "  map of %d vertices on %d threads: ours %.4f s (%.2f M vertices/s), CGAL %.4f s (%.2f M vertices/s)\n", n,
        kThreads, f.ours, n / f.ours / 1e6, f.peer, n / f.peer / 1e6);
    std::printf("  covered %d, measured %d, not met %d; tags differ by more than 1 um + 0.1 %% at %d vertices\n",
                f.covered, f.measured, f.notMet, f.disagree);
    return f;
}

// The clearance label's mouse moves on the 300 k jaw: per-event milliseconds.
orvena::bench::EventStats RunLabel(int& events)
{
    orvena::test::ToolDocument td;
    auto* jaw = new CObjTriMesh(orvena::bench::MakeJaw(orvena::bench::kJawTriangles));
    jaw->SetName("WorkModel");
    td.doc.AddObject(nullptr, jaw, 0);
    auto* antagonist = new CObjTriMesh(MakeAntagonist(*jaw));
    antagonist->SetName("Antagonist");
    td.doc.AddObject(nullptr, antagonist, 0);
    auto& view = td.views.Main();
    view.LookDownZ(0.0f, kCentreY, 10.0f, 800, 800);
    auto* tool = new CPreplineDlg;
    const auto token = tool->LifeToken();
    tool->SetCurveType(3);
    tool->SetObjectList({jaw});
    tool->Create(CPreplineDlg::TemplateId);
    const auto pixel = [&](float x, float y) {
        int px = 0, py = 0;
        view.GetOpenGL().WorldToClient(x, y, 0.0f, px, py);
        return std::pair<int, int>(px, py);
    };
    tool->OnCommand(CPreplineDlg::IdFreehand, NotifyClicked);
    for (int a = 0; a <= 330; a += 30) {
        const float r = static_cast<float>(a) * 3.14159265f / 180.0f;
        const auto [x, y] = pixel(4.0f * std::cos(r), kCentreY + 4.0f * std::sin(r));
        tool->OnMouseMove(x, y, 0);
        tool->OnLButtonDown(x, y, MouseKeyLeft);
        tool->OnLButtonUp(x, y, 0);
    }
    view.EndInteractionMode(true);
    tool->PreTranslateKey('A');
    std::printf("label: map of %d triangles inside the 4 mm border\n", tool->m_ClearanceMesh.GetNumTriangles());
    std::vector<double> ms;
    for (int k = 0; k < 400; ++k) {
        const float a = static_cast<float>(k) * 0.05f;
        const float radius = 3.5f * static_cast<float>(k % 100) / 100.0f;
        const auto [x, y] = pixel(radius * std::cos(a), kCentreY + radius * std::sin(a));
        const Clock::time_point t0 = Clock::now();
        tool->OnMouseMove(x, y, 0);
        ms.push_back(1000.0 * Seconds(t0));
    }
    events = static_cast<int>(ms.size());
    if (!token.expired())
        tool->OnCancel();
    return orvena::bench::SummariseEvents(ms);
}

}   // namespace

int main(int argc, char** argv)
{
    const orvena::bench::BenchOptions options = orvena::bench::ParseBenchOptions(argc, argv);
    GetMonitor()->m_bLogging = false;
    std::printf("Clearance map against CGAL's AABB tree, best of %d rounds\n", options.rounds);
    const Figures small = RunMesh(orvena::bench::kJawTriangles, options.rounds);
    Figures large;
    if (options.large)
        large = RunMesh(orvena::bench::kLargeJawTriangles, options.rounds);
    int events = 0;
    const orvena::bench::EventStats label = RunLabel(events);
    std::printf("  clearance label (300 k) %d events: median %.3f ms, 95th percentile %.3f ms, max %.3f ms\n", events,
                label.median, label.p95, label.max);
    std::printf("peak memory %.0f MB\n", orvena::bench::PeakMb());
    if (options.large)
        std::printf("ratio 1.3 M: ours / CGAL %.2f (goal 0.5)\n", large.ours / large.peer);
    std::printf("ratio label 95th percentile / 16 ms %.4f (goal 1.0)\n", label.p95 / 16.0);
    std::printf("ratio 300 k: ours / CGAL %.2f (goal 0.5)\n", small.ours / small.peer);
    return 0;
}
