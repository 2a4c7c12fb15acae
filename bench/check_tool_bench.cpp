// The mesh check tool's overlay and the repair tool's toggled check, driven
// headless as the tool tests drive them (recording views, scripted platform
// services, a headless EGL context for the drawing).
//
// - Overlay: the 1.3 M-triangle jaw with every tenth triangle removed (about
//   130 k triangles gone, a few hundred thousand open edges to mark). The
//   tool analyses it once at opening (timed, printed); then 30 frames of its
//   overlay with every kind and "Show marks" on, each finished with glFinish,
//   the view zoomed a little between frames so that the marks are measured
//   anew. Median and maximum per frame.
// - Toggled check: the repair tool on the 300 k jaw; "Self-Intersections" is
//   unticked and ticked again five times, each ticking (the check run again,
//   the selection grown by three rings) timed; the self-intersections found
//   are printed.
//
// Milliseconds and peak memory; the goals close the output: a frame of the
// overlay at most 50 ms, a toggled check at most 50 ms. The program always
// exits 0.

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "document/meshtools/CCheckMeshDlg.h"
#include "document/meshtools/CRepairMeshDlg.h"
#include "objects/CObjTriMesh.h"
#include "support/GLContext.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr int kFrames = 30;
constexpr int kToggles = 5;
constexpr double kGoalMs = 50.0;
constexpr int kSelfIntersectionCheck = 5;

CObjTriMesh* JawWithoutEveryTenthTriangle(int triangles)
{
    CObjTriMesh jaw = orvena::bench::MakeJaw(triangles);
    auto* mesh = new CObjTriMesh;
    *mesh = jaw;
    std::vector<CORVAMeshTri> kept;
    kept.reserve(jaw.m_vTriangles.size());
    for (size_t t = 0; t < jaw.m_vTriangles.size(); ++t)
        if (t % 10 != 0)
            kept.push_back(jaw.m_vTriangles[t]);
    mesh->m_vTriangles = std::move(kept);
    mesh->UpdateNormals();
    mesh->ComputeBoundingBox();
    return mesh;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

}   // namespace

int main()
{
    orvena::test::GLContext gl(800, 600);
    if (!gl.IsValid() || !gl.MakeCurrent()) {
        std::printf("no headless GL context: %s\n", gl.Error().c_str());
        return 0;
    }
    double frameMedian = 0.0, toggleWorst = 0.0;
    {
        orvena::test::ToolDocument tools;
        CObjTriMesh* mesh = JawWithoutEveryTenthTriangle(1300000);
        tools.doc.AddObject(nullptr, mesh, 0);
        float box[6];
        mesh->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
        const float cx = (box[0] + box[1]) / 2, cy = (box[2] + box[3]) / 2;
        const float half = std::max(box[1] - box[0], box[3] - box[2]) / 2;
        tools.views.Main().LookDownZ(cx, cy, half, 800, 600);
        std::printf("check tool: jaw of %d triangles (every tenth of 1.3 M removed)\n", mesh->GetNumTriangles());

        const auto opened = Clock::now();
        auto* tool = new CCheckMeshDlg;
        tool->SetObjectList({mesh});
        tool->Create(CCheckMeshDlg::IDD);
        std::printf("  analysis at opening: %.0f ms\n", 1000.0 * Seconds(opened));
        std::printf("  findings: %d open edges, %d multi-neighbour edges, %d single-vertex points\n",
                    tool->GetFinding(CCheckMeshDlg::OpenEdges), tool->GetFinding(CCheckMeshDlg::MultiEdges),
                    tool->GetFinding(CCheckMeshDlg::SingleVertex));
        tool->OnCommand(CCheckMeshDlg::IDC_SHOW_MARKS, 0);
        std::vector<double> frames;
        for (int f = 0; f < kFrames; ++f) {
            tools.views.Main().LookDownZ(cx, cy, half * (1.0f - 0.01f * static_cast<float>(f)), 800, 600);
            const auto start = Clock::now();
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            tool->Draw();
            glFinish();
            frames.push_back(1000.0 * Seconds(start));
        }
        frameMedian = Median(frames);
        std::printf("  overlay per frame (%zu marks): median %.1f ms, max %.1f ms\n", tool->lastMarks.size() / 6,
                    frameMedian, *std::max_element(frames.begin(), frames.end()));
        tool->OnCancel();
    }
    {
        orvena::test::ToolDocument tools;
        auto* mesh = new CObjTriMesh(orvena::bench::MakeJaw(orvena::bench::kJawTriangles));
        tools.doc.AddObject(nullptr, mesh, 0);
        std::printf("repair tool: jaw of %d triangles\n", mesh->GetNumTriangles());
        const auto opened = Clock::now();
        auto* tool = new CRepairMeshDlg;
        tool->SetObjectList({mesh});
        tool->Create(CRepairMeshDlg::IDD);
        std::printf("  analysis at opening: %.0f ms\n", 1000.0 * Seconds(opened));
        CToolWindow* w = tool->GetWindow();
        const int id = CRepairMeshDlg::CheckIds[kSelfIntersectionCheck - 1];
        std::vector<double> toggles;
        for (int k = 0; k < kToggles; ++k) {
            w->SetCheck(id, 0);
            tool->OnCommand(id, 0);
            w->SetCheck(id, 1);
            const auto start = Clock::now();
            tool->OnCommand(id, 0);
            toggles.push_back(1000.0 * Seconds(start));
        }
        toggleWorst = *std::max_element(toggles.begin(), toggles.end());
        std::printf("  toggled self-intersection check: median %.1f ms, max %.1f ms; self-intersections: %s\n",
                    Median(toggles), toggleWorst,
                    w->GetItemText(CRepairMeshDlg::ResultIds[kSelfIntersectionCheck - 1]).c_str());
        tool->OnCancel();
    }
    std::printf("peak memory: %.0f MB\n", orvena::bench::PeakMb());
    std::printf("goal: overlay frame median %.1f ms / %.0f ms = %.2f\n", frameMedian, kGoalMs, frameMedian / kGoalMs);
    std::printf("goal: toggled check max %.1f ms / %.0f ms = %.2f\n", toggleWorst, kGoalMs, toggleWorst / kGoalMs);
    return 0;
}
