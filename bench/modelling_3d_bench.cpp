// One wheel notch of the 3D modelling tool on the 500 k-triangle synthetic
// jaw, driven headless as the tests drive it: the tool opened with maxima of
// 100 x the average edge length (R a tenth of that), a modelling pick on top
// of the ridge, then notches up and down. A notch is the tool's wheel
// handler (material trackbar, displacement of the area with its limits) and
// the overlay drawn into a headless GL context, finished with glFinish.
//
// The peer in the same run: the view's own drawing of the same mesh (its
// Draw, as every paint without the tool), over the same viewport.
//
// Goal: a notch under 50 ms (median). The ratio notch / plain drawing is
// printed last. The program always exits 0.

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "modelling/C3DModellingDlg.h"
#include "modelling/ModellingDialogs.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "support/GLContext.h"
#include "support/SyntheticJaw.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr int kTriangles = 500000;
constexpr int kPixels = 1000;
constexpr int kNotches = 24;
constexpr double kGoalMs = 50.0;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

}   // namespace

int main()
{
    orvena::test::GLContext gl(kPixels, kPixels);
    if (!gl.IsValid() || !gl.MakeCurrent()) {
        std::printf("no headless GL context: %s\n", gl.Error().c_str());
        return 0;
    }
    orvena::test::ToolDocument td;
    auto* jaw = new CObjTriMesh(orvena::test::MakeSyntheticJaw(kTriangles));
    jaw->UpdateNormals(false);
    jaw->ComputeBoundingBox();
    jaw->SetName("Jaw");
    td.doc.AddObject(nullptr, jaw, 0);
    float box[6];
    jaw->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    const float cx = (box[0] + box[1]) / 2, cy = (box[2] + box[3]) / 2;
    const float half = std::max(box[1] - box[0], box[3] - box[2]) / 2;
    td.views.Main().LookDownZ(cx, cy, half, kPixels, kPixels);
    gl.SetupOrtho(cx - half, cx + half, cy - half, cy + half);
    glEnable(GL_LIGHT0);

    const float maxima = 100.0f * jaw->GetAverageEdgeLength();
    std::printf("3D modelling: jaw of %d triangles, %d vertices; maxima %.2f mm, R %.2f mm\n", jaw->GetNumTriangles(),
                jaw->GetNumPoints(), maxima, maxima / 10.0f);

    // The peer: the mesh's own drawing.
    std::vector<double> plain;
    for (int i = 0; i < 8; ++i) {
        const auto start = Clock::now();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        jaw->Draw(1, 0);
        glFinish();
        plain.push_back(1000.0 * Seconds(start));
    }

    const auto opening = Clock::now();
    orvena::modelling::Open3DModellingDialog(td.doc, *jaw, maxima, maxima, {});
    auto* tool = dynamic_cast<C3DModellingDlg*>(td.views.Current());
    if (!tool) {
        std::printf("the tool did not open\n");
        return 0;
    }
    const double openMs = 1000.0 * Seconds(opening);
    // The pick: the highest triangle of the working mesh (on top of the ridge).
    CObjTriMesh* working = tool->m_pWorkingMesh;
    int triangle = 0;
    float best = -1e30f, hit[3] = {0.0f, 0.0f, 0.0f};
    for (int t = 0; t < working->GetNumTriangles(); ++t) {
        const CORVAMeshTri& tri = working->m_vTriangles[static_cast<size_t>(t)];
        const CORVAPt& a = working->m_vPoints[static_cast<size_t>(tri.i0)];
        const CORVAPt& b = working->m_vPoints[static_cast<size_t>(tri.i1)];
        const CORVAPt& c = working->m_vPoints[static_cast<size_t>(tri.i2)];
        const float z = (a.z + b.z + c.z) / 3.0f;
        if (z > best) {
            best = z;
            triangle = t;
            hit[0] = (a.x + b.x + c.x) / 3.0f;
            hit[1] = (a.y + b.y + c.y) / 3.0f;
            hit[2] = z;
        }
    }
    const auto picking = Clock::now();
    tool->OnBeforePick(0, 0, MouseKeyLeft);
    tool->OnObjectPicked(working, -1, triangle, hit, MouseKeyLeft);
    const double pickMs = 1000.0 * Seconds(picking);

    std::vector<double> notches, handler;
    for (int n = 0; n < kNotches; ++n) {
        const int delta = (n / 6) % 2 == 0 ? 120 : -120;   // six up, six down, ...
        const auto start = Clock::now();
        tool->OnMouseWheelModel(delta);
        handler.push_back(1000.0 * Seconds(start));
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        tool->Draw();
        glFinish();
        notches.push_back(1000.0 * Seconds(start));
    }
    std::printf("  area: %zu vertices, %zu triangles; opening %.0f ms, pick %.0f ms\n",
                tool->m_Core.m_vAreaVertices.size(), tool->m_Core.m_vAreaTriangles.size(), openMs, pickMs);
    tool->OnCancel();

    const double notchMs = Median(notches), plainMs = Median(plain);
    std::printf("  wheel notch (displacement and overlay): median %.1f ms, max %.1f ms over %d notches\n", notchMs,
                *std::max_element(notches.begin(), notches.end()), kNotches);
    std::printf("  of which the wheel handler: median %.1f ms\n", Median(handler));
    std::printf("  the mesh's own drawing (peer): median %.1f ms\n", plainMs);
    std::printf("goal: a notch under %.0f ms: %s (%.1f ms)\n", kGoalMs, notchMs < kGoalMs ? "met" : "MISSED", notchMs);
    std::printf("ratio wheel notch / plain drawing: %.2f\n", plainMs > 0.0 ? notchMs / plainMs : 0.0);
    return 0;
}
