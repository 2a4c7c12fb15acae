// The material-thickness tool (CAnaMatThicknessDlg, command 33662) on closed
// shells standing in for merged trays: the bumpy sphere of radius 30 mm and
// inside it the bumpy sphere of radius 28 mm turned inwards, a wall of about
// 2 mm, 327,684 and 1,310,724 vertices (the ~300 k and 1.3 M trays).
//
// The thickness rays (one per vertex, from 0.005 mm inside along the inverted
// unit normal through the tray's triangle grid; 16 threads, static schedule)
// against CGAL 5.5's AABB tree answering the same rays with
// first_intersection in the same OpenMP loop. Both structures are built before
// the timing (the grid is cached on the tray, the tree built once; both
// builds are printed apart). The tables are compared entry by entry.
//
// Then, at 300 k in a headless EGL context, the tool's opening as the user
// meets it (the tray drawn before, so with its crease normals, but without a
// grid: grid, rays, tray hidden, first draw with glFinish), and a label update: a pointer move over the tray (pick, readout)
// with the frame drawn after it.
//
// Last lines: peak memory and the ratios (rays: goal <= 0.5 x CGAL).
//
//   material_thickness_bench [--rounds R] [--no-large]

#include <GL/gl.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include "BenchSupport.h"
#include "BumpySphere.h"
#include "analysis/inspection/CAnaMatThicknessDlg.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "support/GLContext.h"
#include "support/ToolTestSupport.h"

#include "CgalSupport.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr int kThreads = 16;

#ifdef ORVENA_HAVE_CGAL
using orvena::bench::aabb::Kernel;
using orvena::bench::aabb::Tree;
#endif

// The shell: outer bumpy sphere, inner one 2 mm smaller turned inwards.
CObjTriMesh* NewTray(int subdivisions)
{
    auto* tray = new CObjTriMesh(orvena::bench::MakeBumpySphere(subdivisions, 30.0));
    CObjTriMesh inner = orvena::bench::MakeBumpySphere(subdivisions, 28.0);
    orvena::objects::InvertOrientation(inner);
    tray->AppendMesh(inner);
    tray->UpdateNormals(false);
    tray->ComputeBoundingBox();
    tray->SetName("MergedTray");
    return tray;
}

// Thread CPU seconds: the single-thread rates count only this thread's time,
// which keeps other processes on a busy machine out of them.
double ThreadSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

struct Figures {
    double ours = 1e30, peer = 1e30;
    double oursSerial = 1e30, peerSerial = 1e30;
    int vertices = 0, disagree = 0;
};

Figures RunRays(int subdivisions, int rounds)
{
    Figures f;
    orvena::test::ToolDocument tools;
    CObjTriMesh* tray = NewTray(subdivisions);
    tools.doc.AddObject(nullptr, tray, 0);
    f.vertices = tray->GetNumPoints();
    Clock::time_point t0 = Clock::now();
    const CORVAMeshGrid* grid = tray->GetMeshGrid(tray->GetAverageEdgeLength());
    const double gridBuild = Seconds(t0);

    orvena::objects::SetMeshLoopThreadOverride(kThreads);
    auto* tool = new CAnaMatThicknessDlg;
    tool->Create(CInteractionDlg::EmptyTemplate);
    for (int r = 0; r < rounds; ++r) {
        t0 = Clock::now();
        tool->ComputeThickness();
        f.ours = std::min(f.ours, Seconds(t0));
    }
    orvena::objects::SetMeshLoopThreadOverride(1);
    for (int r = 0; r < rounds; ++r) {
        const double c0 = ThreadSeconds();
        tool->ComputeThickness();
        f.oursSerial = std::min(f.oursSerial, ThreadSeconds() - c0);
    }
    orvena::objects::SetMeshLoopThreadOverride(0);
    const std::vector<float> table = tool->thickness;
    tool->OnCancel();
    double mean = 0.0;
    int walls = 0;
    for (float v : table)
        if (v != CAnaMatThicknessDlg::NoOppositeWall) {
            mean += v;
            ++walls;
        }

#ifdef ORVENA_HAVE_CGAL
    const int n = f.vertices;
    const std::vector<orvena::bench::aabb::Triangle> tris = orvena::bench::aabb::TriangleSoup(*tray);
    t0 = Clock::now();
    Tree tree(tris.begin(), tris.end());
    tree.build();
    const double treeBuild = Seconds(t0);

    // The same ray as the tool's: from 0.005 inside along the inverted unit normal.
    auto peerQuery = [&](int i) -> float {
        const CORVAPt& p = tray->m_vPoints[static_cast<size_t>(i)];
        const float length = std::sqrt(p.nx * p.nx + p.ny * p.ny + p.nz * p.nz);
        if (!(length > 1e-12f))
            return CAnaMatThicknessDlg::NoOppositeWall;
        const float d[3] = {-p.nx / length, -p.ny / length, -p.nz / length};
        const float s[3] = {p.x + 0.005f * d[0], p.y + 0.005f * d[1], p.z + 0.005f * d[2]};
        const Kernel::Point_3 ps(s[0], s[1], s[2]);
        const auto hit = tree.first_intersection(Kernel::Ray_3(ps, Kernel::Vector_3(d[0], d[1], d[2])));
        if (!hit)
            return CAnaMatThicknessDlg::NoOppositeWall;
        double d2;
        if (const Kernel::Point_3* point = boost::get<Kernel::Point_3>(&hit->first))
            d2 = CGAL::squared_distance(ps, *point);
        else {
            const Kernel::Segment_3* seg = boost::get<Kernel::Segment_3>(&hit->first);
            d2 = std::min(CGAL::squared_distance(ps, seg->source()), CGAL::squared_distance(ps, seg->target()));
        }
        return static_cast<float>(std::sqrt(d2)) + 0.005f;
    };
    std::vector<float> peerTable(static_cast<size_t>(n));
    for (int r = 0; r < rounds; ++r) {
        std::fill(peerTable.begin(), peerTable.end(), CAnaMatThicknessDlg::NoOppositeWall);
        t0 = Clock::now();
#pragma omp parallel for schedule(static) num_threads(kThreads)
        for (int i = 0; i < n; ++i)
            peerTable[static_cast<size_t>(i)] = peerQuery(i);
        f.peer = std::min(f.peer, Seconds(t0));
    }
    for (int r = 0; r < rounds; ++r) {
        float sink = 0.0f;
        const double c0 = ThreadSeconds();
        for (int i = 0; i < n; ++i)
            sink += peerQuery(i);
        f.peerSerial = std::min(f.peerSerial, ThreadSeconds() - c0);
        if (sink < 0.0f)
            std::printf("?");
    }
    for (int i = 0; i < n; ++i) {
        const float a = table[static_cast<size_t>(i)], b = peerTable[static_cast<size_t>(i)];
        if (std::fabs(a - b) > 1e-3f * std::max(1.0f, std::fabs(b)))
            ++f.disagree;
    }
    std::printf("%d vertices: grid build %.3f s (cell %.3f mm), CGAL tree build %.3f s (outside the timing)\n",
                f.vertices, gridBuild, grid->GetCellSize(), treeBuild);
#else
    std::printf("%d vertices: grid build %.3f s (outside the timing); CGAL not found\n", f.vertices, gridBuild);
#endif
    std::printf("  rays on %d threads: ours %.4f s (%.2f M rays/s), CGAL %.4f s (%.2f M rays/s)\n", kThreads, f.ours,
                f.vertices / f.ours / 1e6, f.peer, f.vertices / f.peer / 1e6);
    std::printf("  one thread (thread CPU time): ours %.3f s, CGAL %.3f s (%.2f x CGAL's time)\n", f.oursSerial,
                f.peerSerial, f.oursSerial / f.peerSerial);
    std::printf("  rays meeting a wall: %d of %d, mean thickness %.4f mm; tables differ in %d entries\n", walls,
                f.vertices, walls ? mean / walls : 0.0, f.disagree);
    return f;
}

struct ToolFigures {
    double openMs = 0.0, moveMs = 0.0, frameMs = 0.0;
};

ToolFigures RunTool(int rounds)
{
    ToolFigures f;
    orvena::test::GLContext gl(800, 600);
    if (!gl.IsValid() || !gl.MakeCurrent()) {
        std::printf("no headless GL context: %s\n", gl.Error().c_str());
        return f;
    }
    double open = 1e30, move = 1e30, frame = 1e30, gridMs = 1e30, raysMs = 1e30;
    for (int r = 0; r < rounds; ++r) {
        orvena::test::ToolDocument tools;
        CObjTriMesh* tray = NewTray(7);
        tools.doc.AddObject(nullptr, tray, 0);
        tools.views.Main().LookDownZ(0.0f, 0.0f, 32.0f, 800, 600);
        // The views' idle work has built the crease normals of the tray shown
        // before the tool opens; its grid is left to the tool.
        tray->ComputeCreaseNormals();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFinish();
        const auto opened = Clock::now();
        auto* tool = new CAnaMatThicknessDlg;
        tool->Create(CInteractionDlg::EmptyTemplate);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        tool->Draw();
        glFinish();
        open = std::min(open, 1000.0 * Seconds(opened));
        // Its parts: the grid, the rays, the first draw (arrays built).
        {
            tray->DeleteMeshGrid();
            auto t0 = Clock::now();
            tray->GetMeshGrid(tray->GetAverageEdgeLength());
            gridMs = std::min(gridMs, 1000.0 * Seconds(t0));
            t0 = Clock::now();
            tool->ComputeThickness();
            raysMs = std::min(raysMs, 1000.0 * Seconds(t0));
        }

        // Pointer moves over the tray, each with its frame.
        for (int k = 0; k < 20; ++k) {
            const int x = 300 + 10 * k, y = 300 - 5 * k;
            auto t0 = Clock::now();
            tool->OnMouseMove(x, y, 0);
            move = std::min(move, 1000.0 * Seconds(t0));
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            tool->Draw();
            glFinish();
            frame = std::min(frame, 1000.0 * Seconds(t0));
            if (tool->readout.empty())
                std::printf("  no readout at (%d, %d)\n", x, y);
        }
        tool->OnCancel();
    }
    f.openMs = open;
    f.moveMs = move;
    f.frameMs = frame;
    std::printf("tool at 300 k (the machine's thread count): opening with rays and first draw %.0f ms (goal 200)\n",
                f.openMs);
    std::printf("  of which the tray's grid %.0f ms and the rays %.0f ms\n", gridMs, raysMs);
    std::printf("  label update: pointer move %.2f ms, with its frame %.1f ms (goal 16)\n", f.moveMs, f.frameMs);
    return f;
}

}   // namespace

int main(int argc, char** argv)
{
    const orvena::bench::BenchOptions options = orvena::bench::ParseBenchOptions(argc, argv);
    const int rounds = options.rounds;
    GetMonitor()->m_bLogging = false;
    std::printf("Material thickness rays against CGAL's AABB tree, best of %d rounds\n", rounds);
    const Figures small = RunRays(7, rounds);
    Figures large;
    if (options.large)
        large = RunRays(8, rounds);
    const ToolFigures tool = RunTool(rounds);
    std::printf("peak memory %.0f MB\n", orvena::bench::PeakMb());
    if (options.large) {
        std::printf("1.3 M tray, one thread: ours / CGAL = %.2f\n", large.oursSerial / large.peerSerial);
        std::printf("1.3 M tray, rays on %d threads: ours / CGAL = %.2f (goal <= 0.5)\n", kThreads,
                    large.ours / large.peer);
    }
    std::printf("opening at 300 k: %.0f ms / 200 ms = %.2f; label update with frame %.1f ms / 16 ms = %.2f\n",
                tool.openMs, tool.openMs / 200.0, tool.frameMs, tool.frameMs / 16.0);
    std::printf("300 k tray, rays on %d threads: ours / CGAL = %.2f (goal <= 0.5)\n", kThreads,
                small.ours / small.peer);
    return 0;
}
