// What the modelling tools' steps paint in a view of a headless GL context:
// the 3D tool's modelling pick and the 2D tool's press keep the view's frame
// of the mesh without the area; each wheel notch, drag step, release and
// transition change paints only the displaced area, the sections and the
// markers over it, pixel for pixel (colour and depth) what a full render of
// the same state gives; a radius step beyond the area's envelope renders
// only the part of the scene where the larger envelope's triangles lie; every
// other change of the area, the mesh or the state renders fully.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "modelling/C2DModellingDlg.h"
#include "modelling/C3DModellingDlg.h"
#include "modelling/ModellingDialogs.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVAView.h"
#include "support/GLContext.h"
#include "support/KeptFrameCheck.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using Tool = C3DModellingDlg;

constexpr int kPixels = 160;
constexpr float kMaxMaterial = 20.0f;   // one notch is 0.8 of material

class ModellingDraw : public ::testing::Test {
public:   // the change table's steps reach the fixture
    void SetUp() override
    {
        gl = std::make_unique<orvena::test::GLContext>(kPixels, kPixels);
        ASSERT_TRUE(gl->IsValid()) << gl->Error();
        glViewport(0, 0, kPixels, kPixels);
        td.app.m_bAxesTriad = 0;
        td.doc.SetViewSet(&views);
        // A wavy plate of 60 x 60 squares over 40 mm: seen from the side, a
        // raised area hides the plate behind it and a lowered one hides in it.
        auto mesh = std::make_unique<CObjTriMesh>(orvena::test::MakeSquareGrid(60, 40.0f));
        for (CORVAPt& p : mesh->m_vPoints)
            p.z = 1.5f * std::sin(p.x / 4.0f) * std::cos(p.y / 5.0f);
        mesh->UpdateNormals(false);
        mesh->ComputeBoundingBox();
        mesh->SetName("Jaw");
        mesh->SetColor(0x00C0D0E0u);
        input = mesh.get();
        td.doc.AddObject(nullptr, mesh.release(), 0);
        for (auto* v : {&paint, &reference}) {
            v->SetDocument(&td.doc);
            v->SetApplication(&td.app);
            v->GetOpenGL().Resize(kPixels, kPixels);
            v->OnUpdate(0);
            v->GetOpenGL().RotateFree(0, -60);   // from the side, looking along the plate
        }
        paint.SetKeepSceneFrame(true);
        views.painting = {&paint, &reference};
        views.Main().LookDownZ(0.0f, 0.0f, 20.0f, kPixels, kPixels);
        // The tools take this set's main view as theirs.
        record = std::make_unique<CORVAAfxObject::ScopedOverride>(&td.doc, &views.Main(), &td.app);
    }
    void Open3D()
    {
        orvena::modelling::Open3DModellingDialog(td.doc, *input, 10.0f, kMaxMaterial, {});
        tool = dynamic_cast<Tool*>(views.Current());
        ASSERT_NE(tool, nullptr);
        paint.SetInteractionElement(tool);
        reference.SetInteractionElement(tool);
    }
    void Open2D()
    {
        orvena::modelling::Open2DModellingDialog(td.doc, *input, 10.0f, kMaxMaterial, {});
        tool2 = dynamic_cast<C2DModellingDlg*>(views.Current());
        ASSERT_NE(tool2, nullptr);
        paint.SetInteractionElement(tool2);
        reference.SetInteractionElement(tool2);
    }
    void TearDown() override
    {
        if (tool)
            tool->OnCancel();
        if (tool2)
            tool2->OnCancel();
        paint.SetInteractionElement(nullptr);
        reference.SetInteractionElement(nullptr);
        record.reset();
        td.doc.SetViewSet(&td.views);
    }

    // A modelling pick (Ctrl: an area pick) at the working mesh's vertex nearest to (x, y).
    void PickAt(float x, float y, int flags = MouseKeyLeft)
    {
        CObjTriMesh* working = tool->m_pWorkingMesh;
        int best = 0;
        float bestD = 1e30f;
        for (int t = 0; t < working->GetNumTriangles(); ++t) {
            const CORVAPt& a =
                working->m_vPoints[static_cast<size_t>(working->m_vTriangles[static_cast<size_t>(t)].i0)];
            const float d = std::hypot(a.x - x, a.y - y);
            if (d < bestD) {
                bestD = d;
                best = t;
            }
        }
        const CORVAPt& a = working->m_vPoints[static_cast<size_t>(working->m_vTriangles[static_cast<size_t>(best)].i0)];
        const float hit[3] = {a.x, a.y, a.z};
        tool->OnBeforePick(0, 0, flags);
        tool->OnObjectPicked(working, -1, best, hit, flags);
    }

    // The painting view's paint: whether it rendered fully, and its frame.
    std::pair<bool, orvena::test::GLFrame> Paint()
    {
        const uint64_t renders = paint.GetRenderCount();
        paint.OnDraw();
        return {paint.GetRenderCount() != renders, gl->ReadFrame()};
    }
    // A full render of the same state by a view that keeps no frame.
    orvena::test::GLFrame Reference()
    {
        reference.MarkSceneChanged();
        reference.OnDraw();
        return gl->ReadFrame();
    }
    // A paint over the kept frame, checked against a full render.
    void ExpectOverlayPaint(orvena::test::GLFrame& before)
    {
        orvena::test::ExpectOverlayPaintAsFullRender(paint, reference, *gl, before);
    }

    std::unique_ptr<orvena::test::GLContext> gl;
    orvena::test::ToolDocument td;
    orvena::test::PaintingViewSet views;
    CORVAView paint, reference;
    std::unique_ptr<CORVAAfxObject::ScopedOverride> record;
    CObjTriMesh* input = nullptr;
    Tool* tool = nullptr;
    C2DModellingDlg* tool2 = nullptr;
};

TEST_F(ModellingDraw, The3DToolsWheelNotchesPaintOverTheKeptFrameAsAFullRenderWould)
{
    Open3D();
    PickAt(2.0f, -3.0f);
    ASSERT_EQ(tool->m_nState, 3);
    auto [full, before] = Paint();
    EXPECT_TRUE(full);
    EXPECT_TRUE(paint.HasKeptSceneFrame()) << "the pick keeps the frame for the wheel";
    // Up beyond the plate's waves, then down through it into the plate.
    const int deltas[] = {120, 120, 240, 120, -240, -360, -360, -120, 120};
    const uint64_t overlays = paint.GetOverlayPaintCount();
    int notch = 0;
    for (const int delta : deltas) {
        SCOPED_TRACE(++notch);
        ASSERT_EQ(tool->OnMouseWheelModel(delta), 1);
        ExpectOverlayPaint(before);
    }
    EXPECT_EQ(paint.GetOverlayPaintCount(), overlays + std::size(deltas));
    EXPECT_NE(tool->m_fM, 0.0f);
    EXPECT_EQ(tool->m_nState, 4);
}

TEST_F(ModellingDraw, The3DToolsRadiusStepsInsideTheEnvelopePaintOverTheKeptFrameAsAFullRenderWould)
{
    Open3D();
    PickAt(2.0f, -3.0f, MouseKeyLeft | MouseKeyControl);
    ASSERT_EQ(tool->m_nState, 2);
    const float envelope = tool->m_fEnvelopeR;
    EXPECT_GT(envelope, tool->m_fR);
    auto [full, before] = Paint();
    EXPECT_TRUE(full);
    EXPECT_TRUE(paint.HasKeptSceneFrame()) << "the area pick keeps the frame for the wheel";
    // Which way the wheel grows the radius follows from the first step.
    const float r0 = tool->m_fR;
    ASSERT_EQ(tool->OnMouseWheelModel(120), 1);
    ASSERT_NE(tool->m_fR, r0);
    const int grow = tool->m_fR > r0 ? 120 : -120;
    ExpectOverlayPaint(before);
    const int steps[] = {1, 1, -1, -2, -1, 2};
    const uint64_t overlays = paint.GetOverlayPaintCount();
    int step = 0;
    for (const int notches : steps) {
        SCOPED_TRACE(++step);
        ASSERT_EQ(tool->OnMouseWheelModel(notches * grow), 1);
        ASSERT_LE(tool->m_fR, envelope);
        ExpectOverlayPaint(before);
    }
    EXPECT_EQ(paint.GetOverlayPaintCount(), overlays + std::size(steps));
    EXPECT_EQ(tool->m_fEnvelopeR, envelope);
    // Grown beyond the envelope, painted after every step: a larger envelope,
    // the scene rendered anew only where its new triangles lie, over the
    // kept frame; then steps over that frame again. Then, from a new area
    // pick with a small radius, beyond twice before one paint: both changes
    // in one part.
    const uint64_t parts = paint.GetPartRenderCount();
    for (const bool paintEachStep : {true, false}) {
        SCOPED_TRACE(paintEachStep ? "a paint after every step" : "one paint after two envelopes");
        if (!paintEachStep) {
            for (int i = 0; i < 200 && tool->m_fR > 1.0f; ++i)
                ASSERT_EQ(tool->OnMouseWheelModel(-grow), 1);
            ASSERT_LE(tool->m_fR, 1.0f);
            PickAt(2.0f, -3.0f, MouseKeyLeft | MouseKeyControl);
            bool rendered = false;
            std::tie(rendered, before) = Paint();
            EXPECT_TRUE(rendered);
        }
        for (int envelopes = 0; envelopes < (paintEachStep ? 1 : 2); ++envelopes) {
            const float old = tool->m_fEnvelopeR;
            for (int i = 0; i < 200 && tool->m_fR <= old; ++i) {
                ASSERT_EQ(tool->OnMouseWheelModel(grow), 1);
                if (paintEachStep)
                    ExpectOverlayPaint(before);
            }
            ASSERT_GT(tool->m_fR, old);
            EXPECT_GT(tool->m_fEnvelopeR, old);
        }
        if (!paintEachStep)
            ExpectOverlayPaint(before);
        ASSERT_EQ(tool->OnMouseWheelModel(-grow), 1);
        ExpectOverlayPaint(before);
    }
    EXPECT_EQ(paint.GetPartRenderCount(), parts + 2);
}

TEST_F(ModellingDraw, EveryChangeOfThe3DToolsAreaMeshOrStateRendersAnew)
{
    Open3D();
    PickAt(2.0f, -3.0f);
    Paint();
    struct Change {
        const char* name;
        std::function<void(ModellingDraw&)> apply;
    };
    const Change changes[] = {
        // The step is committed and the mesh moved; a new area elsewhere.
        {"the next modelling pick", [](ModellingDraw& f) { f.PickAt(-6.0f, 5.0f); }},
        {"an area pick, then its radius by the wheel beyond the area's envelope before the paint",
         [](ModellingDraw& f) {
             f.PickAt(4.0f, 4.0f, MouseKeyLeft | MouseKeyControl);
             const float envelope = f.tool->m_fEnvelopeR, r0 = f.tool->m_fR;
             ASSERT_EQ(f.tool->OnMouseWheelModel(240), 1);
             const int grow = f.tool->m_fR > r0 ? 240 : -240;
             for (int i = 0; i < 100 && f.tool->m_fR <= envelope; ++i)
                 ASSERT_EQ(f.tool->OnMouseWheelModel(grow), 1);
             ASSERT_GT(f.tool->m_fR, envelope);
         }},
        {"the history back", [](ModellingDraw& f) { f.tool->OnCommand(Tool::IdHistoryBack, NotifyClicked); }},
        {"Select", [](ModellingDraw& f) { f.tool->OnCommand(Tool::IdSelect, NotifyClicked); }},
        // Without a redraw request of its own: the view sees the area is another.
        {"the area chosen anew, only the overlay redrawn",
         [](ModellingDraw& f) {
             f.tool->m_Core.SelectMeshArea(2.0f * f.tool->m_fR, f.tool->m_nPickedTriangle, f.tool->m_fPickedPoint);
             f.paint.RedrawOverlay();
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        ASSERT_EQ(tool->OnMouseWheelModel(240), 1);   // a step, painted over the kept frame
        ASSERT_EQ(tool->m_nState, 4);
        auto [rendered, before] = Paint();
        ASSERT_FALSE(rendered);
        change.apply(*this);
        auto [renderedAfter, after] = Paint();
        EXPECT_TRUE(renderedAfter) << "the kept frame was reused";
        EXPECT_FALSE(after.colour == before.colour) << "the change shows nothing";
        EXPECT_TRUE(after == Reference()) << "the picture differs from a full render";
        // Back to a modelling step for the next change.
        for (int i = 0; i < 2 && tool->m_nState != 3 && tool->m_nState != 4; ++i) {   // armed: an area first
            PickAt(0.0f, 0.0f);
            Paint();
        }
    }
}

TEST_F(ModellingDraw, The2DToolsDragStepsPaintOverTheKeptFrameAsAFullRenderWould)
{
    Open2D();
    // An upright plane through y = 0, picked from above.
    auto client = [this](float x, float y, float z) {
        int px = 0, py = 0;
        views.Main().GetOpenGL().WorldToClient(x, y, z, px, py);
        return std::pair<int, int>{px, py};
    };
    tool2->OnCommand(C2DModellingDlg::IdPickPlane, NotifyClicked);
    for (const float x : {-5.0f, 5.0f}) {
        const auto [px, py] = client(x, 0.0f, 0.0f);
        views.Main().OnLButtonDown(px, py, CORVAView::MK_LBUTTON);
        views.Main().OnLButtonUp(px, py, 0);
    }
    ASSERT_EQ(tool2->m_nState, 1);
    // The main view looks along +y onto the plane; the press on the section at x = 0.
    const double s = 1.0 / 20.0;
    const double projection[16] = {s, 0, 0, 0, 0, s, 0, 0, 0, 0, -0.01, 0, 0, 0, 0, 1};
    const double modelview[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    const int viewport[4] = {0, 0, kPixels, kPixels};
    views.Main().SetCamera(modelview, projection, viewport);
    const unsigned right = CORVAView::MK_RBUTTON;
    auto [px, py] = client(0.0f, 0.0f, 0.0f);
    views.Main().OnRButtonDown(px, py, right);
    ASSERT_EQ(tool2->m_nState, 3);
    auto [full, before] = Paint();
    EXPECT_TRUE(full);
    EXPECT_TRUE(paint.HasKeptSceneFrame()) << "the press keeps the frame for the drag";

    struct Step {
        const char* name;
        std::function<void()> apply;
        int state;
    };
    const Step steps[] = {
        {"up 1 mm",
         [&] {
             std::tie(px, py) = client(0.0f, 0.0f, 1.0f);
             views.Main().OnMouseMove(px, py, right);
         },
         4},
        {"up 3 mm",
         [&] {
             std::tie(px, py) = client(0.5f, 0.0f, 3.0f);
             views.Main().OnMouseMove(px, py, right);
         },
         4},
        {"down 2 mm",
         [&] {
             std::tie(px, py) = client(0.0f, 0.0f, -2.0f);
             views.Main().OnMouseMove(px, py, right);
         },
         4},
        {"released 1 mm down",
         [&] {
             std::tie(px, py) = client(0.0f, 0.0f, -1.0f);
             views.Main().OnRButtonUp(px, py, 0);
         },
         5},
        {"the transition",
         [&] {
             tool2->GetWindow()->SetSliderPos(C2DModellingDlg::IdTransitionSlider, 60);
             tool2->OnCommand(C2DModellingDlg::IdTransitionSlider, NotifyScroll);
         },
         5},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.apply();
        ASSERT_EQ(tool2->m_nState, step.state);
        ExpectOverlayPaint(before);
    }

    // The next press commits the step: the mesh moved, the frame is drawn anew.
    std::tie(px, py) = client(4.0f, 0.0f, 0.0f);
    views.Main().OnRButtonDown(px, py, right);
    auto [rendered, frame] = Paint();
    EXPECT_TRUE(rendered) << "the kept frame was reused";
    EXPECT_TRUE(frame == Reference());
    views.Main().OnRButtonUp(px, py, 0);
}

}   // namespace
