// The third wax-layer tool and its local remesher on the synthetic jaw of
// 500 k triangles.
//
// - Stroke steps: the tool driven headless (orthographic CPU camera over the
//   front of the arch, timers fired by hand), radius 3, depth 50; 200 ticks
//   in four strokes of 50 (add, remove, smoothing, add) with the cursor
//   moving 0.05 mm per tick across the ridge. Each tick (one step: pick,
//   weights, flood, modification, edge adaptation) is timed. Goal: 95th
//   percentile within the 10 ms of the stroke timer; steps per second printed.
// - AdaptEdgeLengths (0.1 to 0.35) on a region of about 20 k triangles
//   around the front of the arch, against CGAL's isotropic_remeshing with
//   target 0.2 and one iteration on the same faces of the same mesh, in the
//   same process. Goal: ours at most 0.25 x CGAL's time.
//
// The best of three runs for the remeshers. The program always exits 0.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <vector>

#include "BenchSupport.h"
#include "modelling/CORVAMeshModelling.h"
#include "modelling/CORVAMeshModellingIIIDlg.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "support/SyntheticJaw.h"
#include "support/ToolTestSupport.h"

#ifdef ORVENA_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/remesh.h>
#include <CGAL/Surface_mesh.h>

#include "CgalSupport.h"
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr int kJawTriangles = 500000;
constexpr float kCentreX = 0.0f;
constexpr float kCentreY = 32.4f;
constexpr float kHalfView = 10.0f;
constexpr int kPixels = 1000;
constexpr int kTicksPerStroke = 50;
constexpr double kStepGoalMs = 10.0;
constexpr int kRegionTriangles = 20000;
constexpr double kRemeshGoal = 0.25;

struct StepResult {
    orvena::bench::EventStats stats;
    size_t steps = 0;
    double totalMs = 0.0;
    int trianglesAfter = 0;
};

StepResult RunStrokeSteps(const CObjTriMesh& jaw)
{
    orvena::test::ToolDocument td;
    td.views.Main().LookDownZ(kCentreX, kCentreY, kHalfView, kPixels, kPixels);
    auto mesh = std::make_unique<CObjTriMesh>(jaw);
    CObjTriMesh* source = mesh.get();
    td.doc.AddObject(nullptr, mesh.release(), 0);
    source->SetName("WaxModel");
    auto* tool = new CORVAMeshModellingIIIDlg;
    tool->m_pSourceMesh = source;
    const Clock::time_point open = Clock::now();
    tool->Create(CORVAMeshModellingIIIDlg::TemplateId);
    std::printf("tool opened on %d triangles in %.1f ms\n", tool->m_pWorkingMesh->GetNumTriangles(),
                1000.0 * Seconds(open));
    tool->GetWindow()->SetItemText(CORVAMeshModellingIIIDlg::IdRadius, "3");
    tool->OnKillFocusRadius();
    tool->GetWindow()->SetItemText(CORVAMeshModellingIIIDlg::IdDepth, "50");
    tool->OnKillFocusDepth();
    const int modes[] = {CORVAMeshModellingIIIDlg::IdAddMaterial, CORVAMeshModellingIIIDlg::IdRemoveMaterial,
                         CORVAMeshModellingIIIDlg::IdSmoothing, CORVAMeshModellingIIIDlg::IdAddMaterial};
    std::vector<double> ms;
    StepResult result;
    for (int s = 0; s < 4; ++s) {
        for (int radio : {CORVAMeshModellingIIIDlg::IdAddMaterial, CORVAMeshModellingIIIDlg::IdRemoveMaterial,
                          CORVAMeshModellingIIIDlg::IdSmoothing})
            tool->GetWindow()->SetCheck(radio, radio == modes[s] ? 1 : 0);
        const float y = kCentreY - 1.5f + static_cast<float>(s);
        const float x0 = kCentreX - 0.025f * kTicksPerStroke;
        int px = 0, py = 0;
        td.views.views[0].GetOpenGL().WorldToClient(x0, y, 0.0f, px, py);
        tool->OnMouseMove(px, py, 0);
        tool->OnLButtonDown(px, py, MouseKeyLeft);
        for (int t = 0; t < kTicksPerStroke; ++t) {
            td.views.views[0].GetOpenGL().WorldToClient(x0 + 0.05f * static_cast<float>(t), y, 0.0f, px, py);
            tool->OnMouseMove(px, py, MouseKeyLeft);
            const int before = tool->m_nSteps;
            const Clock::time_point start = Clock::now();
            td.services.timers.FireAll();
            const double elapsed = 1000.0 * Seconds(start);
            if (tool->m_nSteps != before)
                ms.push_back(elapsed);
        }
        tool->OnLButtonUp(px, py, 0);
    }
    result.trianglesAfter = tool->m_pWorkingMesh->GetNumTriangles();
    tool->OnCancel();
    result.steps = ms.size();
    result.totalMs = std::accumulate(ms.begin(), ms.end(), 0.0);
    result.stats = orvena::bench::SummariseEvents(ms);
    return result;
}

// The vertices nearest to the front of the arch whose triangles number about kRegionTriangles.
std::vector<int32_t> FrontRegion(const CObjTriMesh& mesh)
{
    int32_t centre = 0;
    float best = 1e30f;
    for (size_t v = 0; v < mesh.m_vPoints.size(); ++v) {
        const CORVAPt& p = mesh.m_vPoints[v];
        const float d = (p.x - kCentreX) * (p.x - kCentreX) + (p.y - kCentreY) * (p.y - kCentreY) - p.z;
        if (d < best) {
            best = d;
            centre = static_cast<int32_t>(v);
        }
    }
    const CORVAPt c = mesh.m_vPoints[static_cast<size_t>(centre)];
    std::vector<int32_t> order(mesh.m_vPoints.size());
    std::iota(order.begin(), order.end(), 0);
    std::vector<float> d2(order.size());
    for (size_t v = 0; v < order.size(); ++v) {
        const CORVAPt& p = mesh.m_vPoints[v];
        d2[v] = (p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y) + (p.z - c.z) * (p.z - c.z);
    }
    std::sort(order.begin(), order.end(),
              [&d2](int32_t a, int32_t b) { return d2[a] < d2[b] || (d2[a] == d2[b] && a < b); });
    size_t k = kRegionTriangles / 2;
    std::vector<int32_t> list;
    for (int round = 0; round < 4; ++round) {
        list.assign(order.begin(), order.begin() + static_cast<long>(std::min(k, order.size())));
        std::vector<uint8_t> in(mesh.m_vPoints.size(), 0);
        for (int32_t v : list)
            in[static_cast<size_t>(v)] = 1;
        size_t triangles = 0;
        for (const CORVAMeshTri& t : mesh.m_vTriangles)
            triangles += in[t.i0] || in[t.i1] || in[t.i2];
        if (triangles == 0)
            break;
        k = static_cast<size_t>(static_cast<double>(k) * kRegionTriangles / static_cast<double>(triangles));
    }
    return list;
}

}   // namespace

int main()
{
    const CObjTriMesh jaw = orvena::test::MakeSyntheticJaw(kJawTriangles);
    CObjTriMesh measured = jaw;
    measured.ComputeAverageEdgeLength();
    // The machine may be shared: its load goes with the figures.
    double load[1] = {0.0};
    getloadavg(load, 1);
    std::printf("jaw: %d triangles, mean edge %.3f mm, %d threads, load average %.1f\n", jaw.GetNumTriangles(),
                static_cast<double>(measured.GetAverageEdgeLength()), omp_get_max_threads(), load[0]);

    const StepResult steps = RunStrokeSteps(jaw);

    // The remeshers on the same region of the same mesh.
    const std::vector<int32_t> list = FrontRegion(jaw);
    std::vector<uint8_t> in(jaw.m_vPoints.size(), 0);
    for (int32_t v : list)
        in[static_cast<size_t>(v)] = 1;
    std::vector<int> faces;
    for (size_t t = 0; t < jaw.m_vTriangles.size(); ++t) {
        const CORVAMeshTri& tri = jaw.m_vTriangles[t];
        if (in[tri.i0] || in[tri.i1] || in[tri.i2])
            faces.push_back(static_cast<int>(t));
    }
    // The pass alone is timed: the copy and the table are set-up.
    int oursAfter = 0;
    double oursPass = 1e30;
    for (int run = 0; run < 3; ++run) {
        CObjTriMesh mesh = jaw;
        CORVAMeshModelling remesher;
        remesher.BuildNeighbourTable(mesh);
        std::vector<int32_t> work = list;
        const Clock::time_point start = Clock::now();
        remesher.AdaptEdgeLengths(mesh, work, 0.1f, 0.35f);
        oursPass = std::min(oursPass, Seconds(start));
        oursAfter = mesh.GetNumTriangles() - jaw.GetNumTriangles();
    }
    std::printf(
        "\nstroke steps (radius 3, depth 50): %zu steps, median %.2f ms, p95 %.2f ms, max %.2f ms; "
        "%.0f steps/s; %d triangles after\n",
        steps.steps, steps.stats.median, steps.stats.p95, steps.stats.max,
        steps.totalMs > 0.0 ? 1000.0 * static_cast<double>(steps.steps) / steps.totalMs : 0.0, steps.trianglesAfter);
    std::printf("AdaptEdgeLengths on %zu region triangles (%zu vertices): %.2f ms, triangles %+d\n", faces.size(),
                list.size(), 1000.0 * oursPass, oursAfter);
#ifdef ORVENA_HAVE_CGAL
    using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
    using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;
    namespace PMP = CGAL::Polygon_mesh_processing;
    double cgal = 1e30;
    size_t cgalFaces = 0;
    for (int run = 0; run < 3; ++run) {
        SurfaceMesh sm = orvena::bench::ToSurfaceMesh<SurfaceMesh>(jaw);
        std::vector<SurfaceMesh::Face_index> patch;
        patch.reserve(faces.size());
        for (int f : faces)
            patch.push_back(SurfaceMesh::Face_index(static_cast<SurfaceMesh::size_type>(f)));
        const Clock::time_point start = Clock::now();
        PMP::isotropic_remeshing(patch, 0.2, sm, CGAL::parameters::number_of_iterations(1));
        cgal = std::min(cgal, Seconds(start));
        cgalFaces = sm.number_of_faces();
    }
    std::printf("CGAL isotropic_remeshing (target 0.2, 1 iteration) on the same faces: %.2f ms, faces %+ld\n",
                1000.0 * cgal, static_cast<long>(cgalFaces) - static_cast<long>(jaw.GetNumTriangles()));
#endif
    std::printf("\ngoal: stroke step p95 within %.0f ms: %s (%.2f ms)\n", kStepGoalMs,
                steps.stats.p95 <= kStepGoalMs ? "met" : "MISSED", steps.stats.p95);
#ifdef ORVENA_HAVE_CGAL
    const double ratio = oursPass / cgal;
    std::printf("goal: AdaptEdgeLengths at most %.2f x CGAL: %s\n", kRemeshGoal,
                ratio <= kRemeshGoal ? "met" : "MISSED");
    std::printf("ratio AdaptEdgeLengths / CGAL isotropic_remeshing: %.3f\n", ratio);
#else
    std::printf("CGAL not built in: no ratio\n");
#endif
    return 0;
}
