// The tray wizard as the views' element on the synthetic jaw of about 300 k
// triangles with two implant posts of diameter 4, driven headless through the
// tests' recording views with a fixed camera looking down on the jaw:
// - step 3: a replayed sweep of mouse moves over the two implant cylinders
//   (highlight under the mouse, FindElementAt) and back;
// - step 4: the contour handed back by the curve tool on the jaw as the work
//   model, then hover moves along it (control-point pick), a press on it and
//   a drag of the point with the left button down, and the release.
// Per event: milliseconds, median, 95th percentile and maximum (goal: at most
// 50 ms per event).
//
// The program always exits 0.
//
// Usage: wizard_interaction_bench

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "objects/CObjPtCloud.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "support/ToolTestSupport.h"
#include "tray/TrayFixtures.h"
#include "tray/wizard/CKerbixWizardDlg.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr int kWidth = 1000;
constexpr int kHeight = 800;
constexpr double kEventGoalMs = 50.0;

// The curve tool as the wizard hears it end.
class CurveToolStub final : public CInteractionDlg {
public:
    CurveToolStub() : CInteractionDlg(EmptyTemplate) {}
    void EndAccepted(int code)
    {
        EndInteraction();
        parentTool->OnChildToolEnded(code, 1);
    }
};

CObjTriMesh* AddMesh(CORVADoc& doc, const CObjTriMesh& mesh, const char* name)
{
    auto* copy = new CObjTriMesh(mesh);
    doc.AddObject(nullptr, copy, 1);
    copy->SetName(name);
    return copy;
}

void Print(const char* what, const std::vector<double>& ms)
{
    const orvena::bench::EventStats s = orvena::bench::SummariseEvents(ms);
    std::printf("  %s: %zu events, median %.2f ms, 95th percentile %.2f ms, max %.2f ms (goal %.0f ms: %s)\n", what,
                ms.size(), s.median, s.p95, s.max, kEventGoalMs, s.max <= kEventGoalMs ? "met" : "missed");
}

}   // namespace

int main()
{
    std::printf("Building the jaw with two implant posts (%d triangles asked)...\n", orvena::bench::kJawTriangles);
    const Clock::time_point buildStart = Clock::now();
    orvena::test::JawWithImplantPosts jaw = orvena::test::MakeJawWithImplantPosts(orvena::bench::kJawTriangles);
    std::printf("  %d triangles in %.2f s\n", jaw.model.GetNumTriangles(), Seconds(buildStart));

    orvena::test::ToolDocument td;
    td.app.m_Settings.m_nAutoSave = 0;
    CObjTriMesh& model = jaw.model;
    model.ComputeBoundingBox();
    float lo[3], hi[3];
    model.GetBoundingBox(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
    const float centre[2] = {0.5f * (lo[0] + hi[0]), 0.5f * (lo[1] + hi[1])};
    const float half = 0.6f * std::max(hi[0] - lo[0], hi[1] - lo[1]);
    td.views.Main().LookDownZ(centre[0], centre[1], half, kWidth, kHeight);
    const auto toClient = [&](const float* w) {
        std::array<int, 2> p = {0, 0};
        td.views.Main().GetOpenGL().WorldToClient(w[0], w[1], w[2], p[0], p[1]);
        return p;
    };

    AddMesh(td.doc, model, "ImportedModel");
    AddMesh(td.doc, model, "MatModel");
    AddMesh(td.doc, model, "WaxModel");
    auto* direction = new CObjPtCloud;
    const float origin[3] = {0.0f, 0.0f, 0.0f}, up[3] = {0.0f, 0.0f, 1.0f};
    direction->AddPoint(CORVAPt::At(origin, 0, up));
    direction->AddPoint(CORVAPt::At(origin, 0, up));
    td.doc.AddObject(nullptr, direction, 1);
    direction->SetName("OptDir");
    for (int post = 0; post < 2; ++post) {
        CObjTriMesh cylinder = orvena::test::MakeImplantCylinder(jaw.posts[post], "ImpCyl");
        AddMesh(td.doc, cylinder, "ImpCyl")->SetColor(CKerbixWizardDlg::ElementColour);
    }

    auto* wizard = new CKerbixWizardDlg;
    wizard->m_nResumeStep = 3;
    wizard->Create(CKerbixWizardDlg::TemplateId);
    td.views.Main().LookDownZ(centre[0], centre[1], half, kWidth, kHeight);

    // Step 3: back and forth through both posts' pixels.
    std::printf("\nStep 3, highlight under the mouse:\n");
    std::vector<double> step3;
    const std::array<int, 2> a = toClient(jaw.posts[0].position.data());
    const std::array<int, 2> b = toClient(jaw.posts[1].position.data());
    for (int pass = 0; pass < 3; ++pass)
        for (int i = -50; i <= 150; ++i) {
            const int x = a[0] + (b[0] - a[0]) * i / 100;
            const int y = a[1] + (b[1] - a[1]) * i / 100;
            const Clock::time_point start = Clock::now();
            wizard->OnMouseMove(x, y, 0);
            step3.push_back(1000.0 * Seconds(start));
        }
    Print("moves", step3);

    // Step 4: a contour on the jaw, from rays down onto it along an ellipse
    // inside its footprint.
    CObjTriMesh* work = AddMesh(td.doc, model, "WorkModel");
    const float edge = work->GetAverageEdgeLength();
    CORVAMeshGrid* grid = work->GetMeshGrid(3.0f * edge);
    auto* contour = new CObjPtCloud;
    const float rx = 0.3f * (hi[0] - lo[0]), ry = 0.3f * (hi[1] - lo[1]);
    const float down[3] = {0.0f, 0.0f, -1.0f};
    for (int i = 0; i < 400; ++i) {
        const float t = 6.2831853f * static_cast<float>(i) / 400.0f;
        const float from[3] = {centre[0] + rx * std::cos(t), centre[1] + ry * std::sin(t), hi[2] + 1.0f};
        int triangle = -1;
        float hit[3];
        grid->IntersectRay(from, down, triangle, hit, nullptr);
        if (triangle >= 0)
            contour->AddPoint(CORVAPt::At(hit));
    }
    contour->ComputeBoundingBox();
    td.doc.AddObject(nullptr, contour, 1);
    contour->SetName("TrayBoundaryCurve");
    wizard->m_nStep = 4;
    td.app.m_bControlPoints = 1;
    {
        CurveToolStub tool;
        tool.parentTool = wizard;
        tool.EndAccepted(15);
    }
    std::printf("\nStep 4, contour of %zu points on the work model:\n", contour->m_vPoints.size());
    std::vector<double> hover, drag;
    const size_t n = contour->m_vPoints.size();
    for (size_t i = 0; i < n && n > 0; i += 2) {
        const std::array<int, 2> p = toClient(&contour->m_vPoints[i].x);
        const Clock::time_point start = Clock::now();
        wizard->OnMouseMove(p[0] + (i % 7 == 0 ? 15 : 0), p[1], 0);
        hover.push_back(1000.0 * Seconds(start));
    }
    Print("hover moves", hover);
    if (n > 0) {
        const std::array<int, 2> p = toClient(&contour->m_vPoints[n / 4].x);
        wizard->OnMouseMove(p[0], p[1], 0);
        Clock::time_point start = Clock::now();
        wizard->OnLButtonDown(p[0], p[1], MouseKeyLeft);
        drag.push_back(1000.0 * Seconds(start));
        for (int i = 1; i <= 120; ++i) {
            const int d = i <= 60 ? i : 120 - i;
            start = Clock::now();
            wizard->OnMouseMove(p[0] + d / 2, p[1] + d / 3, MouseKeyLeft);
            drag.push_back(1000.0 * Seconds(start));
        }
        start = Clock::now();
        wizard->OnLButtonUp(p[0], p[1], 0);
        drag.push_back(1000.0 * Seconds(start));
        std::printf("  selected curve %d\n", wizard->m_nSelectedCurve);
    }
    Print("press, drag and release", drag);

    wizard->m_bModified = false;
    wizard->DestroyWindow();
    return 0;
}
