// Two costs of the cast element tools while the user works.
//
// Clearance: the antagonist clearance of an element of about 30 k vertices
// (the jaw turned upside down over the 300 k jaw, its crowns 0.2 mm into
// the lower ones) on 16 threads: ours (the tray core's kernel through the
// antagonist's triangle grid) against CGAL's AABB first_intersection and
// Embree 3's rtcIntersect1 answering the same rays in the same OpenMP loop
// (static schedule, the tilted rays only after a hit). All search structures
// are built before the timing. Ours and CGAL alternate, A B A B ...
//
// Finish line: the finish line tool on the 300 k jaw with a 60 mm line on the
// outer wall and smoothing 7, driven headless through the recording views:
// per-event times of a drag step's rebuild (the line kept, the values along
// it carried over) and of wheel notches over the line.
//
// Last the ratios: ours over CGAL's clearance (goal at most 0.5), our update
// over 16 ms (goal at most 1), the finish line's 95th percentiles over 16 ms
// (goal at most 1), and the load average.
//
//   cast_clearance_bench [--rounds R] [--cell F]   (F: the grid's cell in average edge lengths, 1)

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "RayPeers.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "restorations/cast/CCastFinishLineDlg.h"
#include "support/OpposingJaw.h"
#include "support/SyntheticJaw.h"
#include "support/ToolTestSupport.h"
#include "tray/core/AntagonistClearance.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;
using orvena::tray::kClearanceDirections;

constexpr int kThreads = 16;
constexpr int kElementTriangles = 60000;

// The clearance loop of a peer: the same rays in turn, the same tags.
template <class Peer>
void PeerTags(const Peer& peer, float lowestZ, const std::vector<CORVAPt>& points, std::vector<int32_t>& tags)
{
    const int n = static_cast<int>(points.size());
    const CORVAPt* p = points.data();
    int32_t* out = tags.data();
#pragma omp parallel for schedule(static) num_threads(kThreads)
    for (int v = 0; v < n; ++v) {
        const float o[3] = {p[v].x, p[v].y, p[v].z};
        int32_t tag = 0;
        float hit[3];
        int triangle = -1;
        if (o[2] >= lowestZ && peer.First(o, kClearanceDirections[0].data(), hit, triangle)) {
            const float d = std::sqrt((hit[0] - o[0]) * (hit[0] - o[0]) + (hit[1] - o[1]) * (hit[1] - o[1]) +
                                      (hit[2] - o[2]) * (hit[2] - o[2]));
            if (peer.First(o, kClearanceDirections[1].data(), hit, triangle) &&
                peer.First(o, kClearanceDirections[2].data(), hit, triangle))
                tag = static_cast<int32_t>(1000.0f * d);
        }
        out[v] = tag;
    }
}

int CountDiffering(const std::vector<int32_t>& a, const std::vector<int32_t>& b)
{
    int count = 0;
    for (size_t v = 0; v < a.size(); ++v)
        count += std::abs(a[v] - b[v]) > 1 + std::max(a[v], b[v]) / 1000;
    return count;
}

struct ClearanceFigures {
    double oursMs = 0.0, oursMaxMs = 0.0, cgalMs = 0.0, embreeMs = 0.0, ratio = 0.0;
};

ClearanceFigures RunClearance(const CObjTriMesh& jaw, int rounds, float cellFactor)
{
    ClearanceFigures f;
    CObjTriMesh antagonist(jaw);
    antagonist.ComputeBoundingBox();
    Clock::time_point t0 = Clock::now();
    const CORVAMeshGrid* grid = antagonist.GetMeshGrid(cellFactor * antagonist.GetAverageEdgeLength());
    const double gridBuild = Seconds(t0);
    float xmin, xmax, ymin, ymax, zmin, zmax;
    antagonist.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    const CObjTriMesh element = orvena::test::MakeOpposingJaw(antagonist, kElementTriangles);
    const int n = element.GetNumPoints();
    std::vector<int32_t> ours(static_cast<size_t>(n)), cgal(static_cast<size_t>(n), 0), embree(ours.size(), 0);
    std::printf("clearance: element of %d vertices over the %d-triangle jaw; grid build %.3f s (cell %.3f mm)\n", n,
                antagonist.GetNumTriangles(), gridBuild, grid->GetCellSize());
#ifdef ORVENA_HAVE_CGAL
    t0 = Clock::now();
    const orvena::bench::CgalRays cgalRays(antagonist);
    std::printf("  CGAL AABB tree build %.3f s (outside the timing)\n", Seconds(t0));
#endif
#ifdef ORVENA_HAVE_EMBREE
    t0 = Clock::now();
    const orvena::bench::EmbreeRays embreeRays(antagonist);
    std::printf("  Embree 3 scene build %.3f s (outside the timing)\n", Seconds(t0));
#endif
    std::vector<double> oursMs, cgalMs, embreeMs, ratios;
    for (int r = 0; r < rounds; ++r) {
        t0 = Clock::now();
        orvena::tray::ComputeClearanceTags(grid, zmin, kClearanceDirections, element.m_vPoints, ours, kThreads);
        oursMs.push_back(1000.0 * Seconds(t0));
#ifdef ORVENA_HAVE_CGAL
        t0 = Clock::now();
        PeerTags(cgalRays, zmin, element.m_vPoints, cgal);
        cgalMs.push_back(1000.0 * Seconds(t0));
        ratios.push_back(oursMs.back() / cgalMs.back());
#endif
#ifdef ORVENA_HAVE_EMBREE
        t0 = Clock::now();
        PeerTags(embreeRays, zmin, element.m_vPoints, embree);
        embreeMs.push_back(1000.0 * Seconds(t0));
#endif
    }
    {
        // One thread, for the loop's scaling.
        t0 = Clock::now();
        orvena::tray::ComputeClearanceTags(grid, zmin, kClearanceDirections, element.m_vPoints, ours, 1);
        std::printf("  ours on 1 thread: %.3f ms\n", 1000.0 * Seconds(t0));
    }
    f.oursMs = orvena::bench::Median(oursMs);
    f.oursMaxMs = *std::max_element(oursMs.begin(), oursMs.end());
    int covered = 0;
    for (int32_t t : ours)
        covered += t > 0;
    std::printf("  ours on %d threads: median %.3f ms, max %.3f ms per update; %d of %d vertices covered\n", kThreads,
                f.oursMs, f.oursMaxMs, covered, n);
    if (!cgalMs.empty()) {
        f.cgalMs = orvena::bench::Median(cgalMs);
        f.ratio = orvena::bench::Median(ratios);
        std::printf("  CGAL first_intersection: median %.3f ms; tags apart by more than 1 um + 0.1 %%: %d\n", f.cgalMs,
                    CountDiffering(ours, cgal));
    } else {
        std::printf("  CGAL not found\n");
    }
    if (!embreeMs.empty()) {
        f.embreeMs = orvena::bench::Median(embreeMs);
        std::printf("  Embree rtcIntersect1: median %.3f ms; tags apart by more than 1 um + 0.1 %%: %d\n", f.embreeMs,
                    CountDiffering(ours, embree));
    } else {
        std::printf("  Embree 3 not found\n");
    }
    return f;
}

// About 60 mm of the jaw's outer wall, normals out of the model.
CObjPtCloud MakeWallLine()
{
    const CObjPtCloud contour = orvena::test::MakeJawContour(2400);
    CObjPtCloud line;
    double length = 0.0;
    for (size_t i = 0; i < contour.m_vPoints.size() && length < 60.0; ++i) {
        CORVAPt p = contour.m_vPoints[i];
        p.nx = -p.nx;
        p.ny = -p.ny;
        p.nz = -p.nz;
        p.tag = 0;
        if (!line.m_vPoints.empty()) {
            const CORVAPt& q = line.m_vPoints.back();
            length += std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
        }
        line.AddPoint(p);
    }
    line.ComputeBoundingBox();
    return line;
}

struct FinishLineFigures {
    orvena::bench::EventStats drag, wheel;
};

FinishLineFigures RunFinishLine(const CObjTriMesh& jaw)
{
    FinishLineFigures f;
    orvena::test::ToolDocument td;
    auto* model = new CObjTriMesh(jaw);
    model->SetName("WorkModel");
    td.doc.AddObject(nullptr, model, 0);
    auto* tool = new CCastFinishingEdgeDlg;
    tool->SetObjectList({model});
    tool->Create(CCastFinishingEdgeDlg::TemplateId);
    CObjPtCloud line = MakeWallLine();
    tool->smoothingLevel = CCastFinishingEdgeDlg::MaxSmoothingLevel;
    tool->OnCurveChanged(&line, -1);
    // As after the curve tool's acceptance: the line under the editor.
    tool->lineDefined = true;
    std::printf("finish line: %d line points, ridge of %d triangles on the %d-triangle jaw, smoothing %d\n",
                line.GetNumPoints(), tool->finishLine->GetNumTriangles(), model->GetNumTriangles(),
                tool->smoothingLevel);
    std::vector<double> drag, wheel;
    for (int k = 0; k < 60; ++k) {
        // A drag step moves one line point 0.01 mm along the wall and rebuilds.
        tool->contourLine.m_vPoints[static_cast<size_t>(10 + k)].z += 0.01f;
        Clock::time_point t0 = Clock::now();
        tool->OnCurveChanged(nullptr, 0);
        drag.push_back(1000.0 * Seconds(t0));
    }
    tool->adjustMode = CCastFinishingEdgeDlg::AdjustTotalSize;
    for (int k = 0; k < 120; ++k) {
        tool->hoverIndex = 20 + (k * 7) % (line.GetNumPoints() - 40);
        Clock::time_point t0 = Clock::now();
        tool->OnMouseWheel(0, k % 2 ? -120 : 120, 0, 0);
        wheel.push_back(1000.0 * Seconds(t0));
    }
    f.drag = orvena::bench::SummariseEvents(drag);
    f.wheel = orvena::bench::SummariseEvents(wheel);
    std::printf("  drag step rebuild: median %.2f ms, p95 %.2f ms, max %.2f ms (%zu steps)\n", f.drag.median,
                f.drag.p95, f.drag.max, drag.size());
    std::printf("  wheel notch: median %.2f ms, p95 %.2f ms, max %.2f ms (%zu notches)\n", f.wheel.median, f.wheel.p95,
                f.wheel.max, wheel.size());
    tool->OnCancelButton();
    return f;
}

}   // namespace

int main(int argc, char** argv)
{
    int rounds = 7;
    float cellFactor = 1.0f;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--cell") == 0)
            cellFactor = static_cast<float>(std::atof(argv[i + 1]));
    }
    orvena::bench::PrintLoad("at start");
    const CObjTriMesh jaw = orvena::bench::MakeJaw(orvena::bench::kJawTriangles);
    const ClearanceFigures c = RunClearance(jaw, rounds, cellFactor);
    const FinishLineFigures fl = RunFinishLine(jaw);
    std::printf("peak memory %.0f MB\n", orvena::bench::PeakMb());
    std::printf("ratios (goal <= 1 unless said):\n");
    if (c.ratio > 0.0)
        std::printf("  clearance ours / CGAL (median of %d pairs): %.3f (goal <= 0.5)\n", rounds, c.ratio);
    if (c.embreeMs > 0.0)
        std::printf("  clearance ours / Embree: %.3f (for information)\n", c.oursMs / c.embreeMs);
    std::printf("  clearance update max / 16 ms: %.3f\n", c.oursMaxMs / 16.0);
    std::printf("  finish line drag step p95 / 16 ms: %.3f\n", fl.drag.p95 / 16.0);
    std::printf("  finish line wheel notch p95 / 16 ms: %.3f\n", fl.wheel.p95 / 16.0);
    orvena::bench::PrintLoad("at end");
    return 0;
}
