// The slicing tool (CAnaSliceObjDlg, template 339) on the synthetic jaw of
// 300 k triangles, as "Slice Objects" opens it: the plane through the jaw's
// centre across its long axis (normal x) and the proposed distance, the
// extent / 120, so about 120 slices. In a headless EGL context of 800 x 600
// over the jaw, one slider step is the slider's move (the section clouds of
// the new slice made current, the rotation centre their mean point) and the
// overlay drawn after it (the slice's clouds, the picks and the banner) with
// glFinish; the steps walk the slider from the first slice to the last and
// back. The tool's opening (the slicing and the first slice's frame) is
// printed apart.
//
// No packaged program draws these sections for a comparison, so the goal is
// absolute: a slider step within 16 ms (the ratio is printed last).
//
//   slice_tool_bench [--rounds R]

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "analysis/inspection/CAnaSliceObjDlg.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/GLContext.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr double kGoalMs = 16.0;

}   // namespace

int main(int argc, char** argv)
{
    const orvena::bench::BenchOptions options = orvena::bench::ParseBenchOptions(argc, argv);
    GetMonitor()->m_bLogging = false;
    orvena::test::GLContext gl(800, 600);
    if (!gl.IsValid() || !gl.MakeCurrent()) {
        std::printf("no headless GL context: %s\n", gl.Error().c_str());
        return 1;
    }
    orvena::test::ToolDocument tools;
    auto* jaw = new CObjTriMesh(orvena::bench::MakeJaw());
    tools.doc.AddObject(nullptr, jaw, 0);
    float b[6];
    jaw->GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    const float centre[3] = {(b[0] + b[1]) / 2, (b[2] + b[3]) / 2, (b[4] + b[5]) / 2};
    const float half = std::max(b[1] - b[0], b[3] - b[2]) / 2 * 1.1f;
    tools.views.Main().LookDownZ(centre[0], centre[1], half, 800, 600);

    CObjPlane plane(1);
    plane.SetCenter(centre[0], centre[1], centre[2]);
    plane.SetNormal(1.0f, 0.0f, 0.0f);
    SlicingToolRequest request;
    request.objects = {jaw};
    for (int k = 0; k < 3; ++k)
        request.point[k] = centre[k];
    request.normal[0] = 1.0f;
    request.normal[2] = 0.0f;
    request.onlyMeshes = true;
    request.sliceDistance = CORVASlicing().GetDefaultSliceDistance({jaw}, plane);
    request.factor = 1.0f;

    double openMs = 1e30;
    std::vector<double> steps;
    double firstStepMs = 0.0;
    int slowest = -1;
    int sliceCount = 0;
    size_t sectionPoints = 0;
    for (int r = 0; r < options.rounds; ++r) {
        const auto t0 = Clock::now();
        auto* tool = new CAnaSliceObjDlg;
        tool->SetRequest(request);
        tool->Create(CAnaSliceObjDlg::IDD);
        // The views' redraw of the opening draws the first slice.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        tool->Draw();
        glFinish();
        openMs = std::min(openMs, 1000.0 * Seconds(t0));
        sliceCount = tool->sliceCount;
        CToolWindow* w = tool->GetWindow();
        std::vector<int> positions;
        for (int p = 1; p <= sliceCount; ++p)
            positions.push_back(p);
        for (int p = sliceCount - 1; p >= 1; --p)
            positions.push_back(p);
        for (int p : positions) {
            const auto s0 = Clock::now();
            w->SetSliderPos(CAnaSliceObjDlg::IDC_SLIDER, p);
            tool->OnCommand(CAnaSliceObjDlg::IDC_SLIDER, NotifyScroll);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            tool->Draw();
            glFinish();
            steps.push_back(1000.0 * Seconds(s0));
            if (r == 0 && steps.size() == 1)
                firstStepMs = steps.back();
            if (slowest < 0 || steps.back() > steps[static_cast<size_t>(slowest)])
                slowest = static_cast<int>(steps.size()) - 1;
            if (r == 0)
                for (const CORVAObject* section : tool->CurrentSections())
                    sectionPoints += static_cast<const CObjPtCloud*>(section)->m_vPoints.size();
        }
        tool->OnCancel();
    }
    const orvena::bench::EventStats s = orvena::bench::SummariseEvents(steps);
    std::printf("Slicing tool on the %d-triangle jaw, best opening of %d rounds\n", jaw->GetNumTriangles(),
                options.rounds);
    std::printf("  opening (slicing into %d slices of %.4f mm): %.0f ms\n", sliceCount,
                static_cast<double>(request.sliceDistance), openMs);
    std::printf("  section points over one walk: %zu (%.0f per slice)\n", sectionPoints,
                static_cast<double>(sectionPoints) / std::max<size_t>(1, 2 * static_cast<size_t>(sliceCount) - 1));
    std::printf("  slider step with its frame, %zu steps: median %.2f ms, 95th percentile %.2f ms, max %.2f ms\n",
                steps.size(), s.median, s.p95, s.max);
    std::printf("  the first step %.2f ms; the slowest is step %d of %zu\n", firstStepMs, slowest, steps.size());
    std::printf("peak memory %.0f MB\n", orvena::bench::PeakMb());
    std::printf("slider step at 300 k: 95th percentile %.2f ms / %.0f ms = %.2f (max %.2f ms)\n", s.p95, kGoalMs,
                s.p95 / kGoalMs, s.max);
    return 0;
}
