// What views draw, read back from a headless GL context: the fixed front and
// top views, the label helper's box, markers, the cached frame and the report
// image.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/CORVAApp.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAFrontView.h"
#include "objects/document/CORVAInteractionElement.h"
#include "objects/document/CORVAView.h"
#include "support/GLContext.h"
#include "support/MeshShapes.h"

namespace {

using orvena::test::GLContext;

constexpr int kSize = 64;

// A box of the given edge lengths centred on the origin, red, shaded.
CObjTriMesh* NewBox(float x, float y, float z, uint32_t colour = 0x0000FFu)
{
    auto* mesh = new CObjTriMesh(orvena::test::MakeCube(1.0f));
    for (CORVAPt& p : mesh->m_vPoints) {
        p.x = (p.x - 0.5f) * x;
        p.y = (p.y - 0.5f) * y;
        p.z = (p.z - 0.5f) * z;
    }
    mesh->UpdateNormals(false);
    mesh->ComputeBoundingBox();
    mesh->SetColor(colour);
    mesh->SetDisplayMode(dispMeshDefault);
    return mesh;
}

struct Extent {
    int x0 = kSize, x1 = -1, y0 = kSize, y1 = -1;
    int Width() const { return x1 - x0 + 1; }
    int Height() const { return y1 - y0 + 1; }
};

bool Reddish(const std::array<uint8_t, 4>& p) { return p[0] > p[1] + 40 && p[0] > p[2] + 40; }

Extent RedExtent(const GLContext& gl)
{
    Extent e;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (Reddish(gl.ReadPixel(x, y))) {
                e.x0 = std::min(e.x0, x);
                e.x1 = std::max(e.x1, x);
                e.y0 = std::min(e.y0, y);
                e.y1 = std::max(e.y1, y);
            }
    return e;
}

class ViewDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_gl = std::make_unique<GLContext>(kSize, kSize);
        ASSERT_TRUE(m_gl->IsValid()) << m_gl->Error();
        glViewport(0, 0, kSize, kSize);
        app.m_bAxesTriad = 0;   // the triad's red X axis would count as the object
        app.m_Settings.m_nSplit = 1;
    }

    CORVAApp app;
    CORVADoc doc;
    std::unique_ptr<GLContext> m_gl;
};

TEST_F(ViewDraw, FrontAndTopViewsShowTheirSides)
{
    doc.AddObject(nullptr, NewBox(40.0f, 10.0f, 20.0f), 0);
    struct Row {
        const char* name;
        std::unique_ptr<CORVAFixedSideView> view;
        float ratio;   // width / height of the picture of the box
    };
    Row rows[] = {{"front: X across, Z up", std::make_unique<CORVAFrontView>(&doc, &app), 2.0f},
                  {"top: Y across, Z up", std::make_unique<CORVATopView>(&doc, &app), 0.5f}};
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.view->GetOpenGL().Resize(kSize, kSize);
        row.view->OnUpdate(0);
        row.view->OnDraw();
        const Extent e = RedExtent(*m_gl);
        ASSERT_GT(e.Width(), 0);
        EXPECT_NEAR(static_cast<float>(e.Width()) / static_cast<float>(e.Height()), row.ratio, 0.15f);
    }
}

TEST_F(ViewDraw, FixedSideViewsDrawNothingWithoutSplitAndFitAnEmptyDocumentTo50)
{
    CORVAFrontView view(&doc, &app);
    view.GetOpenGL().Resize(kSize, kSize);
    view.FitToDocument();
    EXPECT_NEAR(view.GetOpenGL().GetSceneRadius(), 100.0f * std::sqrt(3.0f), 1e-3f);
    float c[3];
    view.GetOpenGL().GetViewCenter(c);
    EXPECT_EQ(c[0], 0.0f);
    EXPECT_EQ(view.GetOpenGL().GetZoom(), 1.0f);

    app.m_Settings.m_nSplit = 0;
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    view.OnDraw();
    EXPECT_EQ(m_gl->ReadPixel(32, 32)[2], 255);   // the window keeps what it showed
    EXPECT_EQ(view.GetRenderCount(), 0u);
}

TEST_F(ViewDraw, MarkersAndTemporaryObjectsAppearAndGoOnClear)
{
    CORVAView view(&doc, &app);
    view.GetOpenGL().Resize(kSize, kSize);
    const float centre[3] = {0, 0, 0};
    view.GetOpenGL().SetCentreAndRadius(centre, centre, 40.0f, 1.0f);
    // A green point in the middle, a blue line along the bottom, a yellow
    // triangle at the upper right, a cyan temporary mesh at the lower left.
    view.AddMarkerPoint(centre, 6.0f, 2);
    const float a[3] = {-15, -15, 0}, b[3] = {15, -15, 0};
    view.AddMarkerLine(a, b, 3.0f, 1);
    const float t0[3] = {8, 8, 0}, t1[3] = {18, 8, 0}, t2[3] = {18, 18, 0};
    view.AddMarkerTriangle(t0, t1, t2, 3);
    std::unique_ptr<CObjTriMesh> patch(NewBox(8.0f, 8.0f, 1.0f));
    for (CORVAPt& p : patch->m_vPoints) {
        p.x -= 12.0f;
        p.y += 10.0f;
    }
    view.AddTemporaryMesh(*patch, dispWireframe, 12);
    view.OnDraw();

    auto at = [&](float x, float y) {
        int cx = 0, cy = 0;
        view.GetOpenGL().WorldToClient(x, y, 0, cx, cy);
        return m_gl->ReadPixel(cx, kSize - 1 - cy);
    };
    const auto green = at(0, 0);
    EXPECT_TRUE(green[1] > 200 && green[0] < 60) << int(green[0]) << " " << int(green[1]);
    const auto blue = at(0, -15);
    EXPECT_TRUE(blue[2] > 200 && blue[0] < 60) << int(blue[2]);
    const auto yellow = at(16, 11);
    EXPECT_TRUE(yellow[0] > 200 && yellow[1] > 200 && yellow[2] < 60);

    view.ClearTemporaryObjects();
    view.OnDraw();
    for (const auto& p : {at(0, 0), at(0, -15), at(16, 11)})
        EXPECT_TRUE(std::abs(int(p[0]) - int(p[2])) < 40 && std::abs(int(p[1]) - int(p[2])) < 40)
            << "background again: " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
}

TEST_F(ViewDraw, TheLabelBoxSpansElevenPixelsPerCharacter)
{
    CORVAView view(&doc, &app);
    view.GetOpenGL().Resize(kSize, kSize);
    const float c[3] = {0, 0, 0};
    view.GetOpenGL().SetCentreAndRadius(c, c, 64.0f, 1.0f);   // one world unit per pixel
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    view.GetOpenGL().ApplyCamera();
    int x = 0, y = 0;
    const float p[3] = {-40.0f, -31.0f, 0.0f};
    view.GetOpenGL().WorldToClient(p[0], p[1], p[2], x, y);
    // One character: a box from x + 47 to x + 64 and from y - 63 to y - 47.
    view.DrawLabel(p, "a");
    auto pixel = [&](int cx, int cy) { return m_gl->ReadPixel(cx, kSize - 1 - cy); };
    const auto inside = pixel(x + 60, y - 50);
    EXPECT_NEAR(inside[0], 230, 1);
    EXPECT_NEAR(inside[1], 230, 1);
    EXPECT_EQ(pixel(x + 67, y - 50)[0], 0);   // right of it
    EXPECT_EQ(pixel(x + 60, y - 44)[0], 0);   // below it
}

// A tool whose overlay is a white square in the middle.
class SquareTool : public CORVAInteractionElement {
public:
    void Draw() override
    {
        ++draws;
        glDisable(GL_LIGHTING);
        glColor3f(1, 1, 1);
        glBegin(GL_QUADS);
        glVertex3f(-3, -3, 0);
        glVertex3f(3, -3, 0);
        glVertex3f(3, 3, 0);
        glVertex3f(-3, 3, 0);
        glEnd();
    }
    int draws = 0;
};

TEST_F(ViewDraw, ACachedFrameIsCopiedAndOnlyTheOverlayDrawnOverIt)
{
    doc.AddObject(nullptr, NewBox(30.0f, 30.0f, 2.0f), 0);
    CORVAView view(&doc, &app);
    view.GetOpenGL().Resize(kSize, kSize);
    view.OnUpdate(0);
    view.OnDraw();
    ASSERT_EQ(view.GetRenderCount(), 1u);
    ASSERT_TRUE(view.CaptureCachedFrame());
    EXPECT_EQ(view.GetCachedFrameWidth(), kSize);
    EXPECT_EQ(view.GetCachedFrame().size(), static_cast<size_t>((kSize * 3 + 3) / 4 * 4 * kSize));

    SquareTool tool;
    view.SetInteractionElement(&tool);
    // The document changes, but paints over the cached frame do not render it.
    doc.GetObjects().GetFirst()->SetVisible(0);
    view.OnDraw();
    EXPECT_EQ(view.GetRenderCount(), 1u);
    EXPECT_EQ(tool.draws, 1);
    EXPECT_TRUE(Reddish(m_gl->ReadPixel(16, 16)));   // the frozen box
    EXPECT_EQ(m_gl->ReadPixel(32, 32)[1], 255);      // the overlay over it
    EXPECT_EQ(tool.currentView, &view);

    // A resize renders once and captures again.
    view.OnSize(kSize, kSize);
    view.OnDraw();
    EXPECT_EQ(view.GetRenderCount(), 2u);
    EXPECT_TRUE(view.HasCachedFrame());
    view.OnDraw();
    EXPECT_EQ(view.GetRenderCount(), 2u);

    view.FreeCachedFrame();
    view.OnDraw();
    EXPECT_EQ(view.GetRenderCount(), 3u);
    EXPECT_FALSE(Reddish(m_gl->ReadPixel(16, 16)));
}

// A tool whose overlay is a half-transparent plate that cuts through the
// scene's boxes at height z (the depth test decides what shows), with an
// outline drawn in whatever colour the passes before it left.
class PlateTool : public CORVAInteractionElement {
public:
    void Draw() override
    {
        ++draws;
        glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(0.6f, 0.0f, 0.6f, 0.3f);
        glBegin(GL_QUADS);
        glVertex3f(x - 12.0f, -12.0f, z);
        glVertex3f(x + 12.0f, -12.0f, z);
        glVertex3f(x + 12.0f, 12.0f, z + 3.0f);
        glVertex3f(x - 12.0f, 12.0f, z + 3.0f);
        glEnd();
        glPopAttrib();
        glBegin(GL_LINE_LOOP);
        glVertex3f(x - 12.0f, -12.0f, z + 0.5f);
        glVertex3f(x + 12.0f, -12.0f, z + 0.5f);
        glVertex3f(x + 12.0f, 12.0f, z + 3.5f);
        glEnd();
    }
    CORVAObject* GetMovingObject() const override { return moving; }
    std::vector<CORVAObject*> GetMovingObjects() const override
    {
        return movingSet.empty() ? CORVAInteractionElement::GetMovingObjects() : movingSet;
    }
    float x = 0.0f, z = 0.0f;
    int draws = 0;
    CORVAObject* moving = nullptr;
    std::vector<CORVAObject*> movingSet;
};

// The scene of the kept-frame tests: two shaded boxes of different colours
// and heights, a transparent one, a marker point, the plate tool current.
class KeptFrame : public ViewDraw {
protected:
    void SetUp() override
    {
        ViewDraw::SetUp();
        doc.AddObject(nullptr, NewBox(20.0f, 30.0f, 6.0f), 0);
        CObjTriMesh* right = NewBox(14.0f, 14.0f, 10.0f, 0x00FF00u);
        for (CORVAPt& p : right->m_vPoints)
            p.x += 16.0f;
        right->ComputeBoundingBox();
        doc.AddObject(nullptr, right, 0);
        CObjTriMesh* glass = NewBox(10.0f, 10.0f, 12.0f, 0xFF0000u);
        for (CORVAPt& p : glass->m_vPoints)
            p.x -= 18.0f;
        glass->ComputeBoundingBox();
        glass->SetDisplayMode(dispTransparent);
        doc.AddObject(nullptr, glass, 0);
        // Enough triangles for the view's pixels that keeping the frame pays.
        auto* ball = new CObjTriMesh(orvena::test::MakeSphere(40, 60, 5.0f));
        for (CORVAPt& p : ball->m_vPoints)
            p.y -= 14.0f;
        ball->UpdateNormals(false);
        ball->ComputeBoundingBox();
        ball->SetColor(0xFFFF00u);
        ball->SetDisplayMode(dispMeshDefault);
        doc.AddObject(nullptr, ball, 0);
        view = std::make_unique<CORVAView>(&doc, &app);
        view->GetOpenGL().Resize(kSize, kSize);
        view->OnUpdate(0);
        view->GetOpenGL().RotateFree(7, 5);   // the boxes' sides show, and depth varies across them
        const float at[3] = {0.0f, 12.0f, 4.0f};
        view->AddMarkerPoint(at, 5.0f, 2);
        view->SetKeepSceneFrame(true);
        view->SetInteractionElement(&tool);
    }

    // Colour and depth of the whole view.
    std::pair<std::vector<uint8_t>, std::vector<uint32_t>> Frame() const
    {
        std::vector<uint8_t> colour(static_cast<size_t>(kSize * kSize * 4));
        std::vector<uint32_t> depth(static_cast<size_t>(kSize * kSize));
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, colour.data());
        glReadPixels(0, 0, kSize, kSize, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, depth.data());
        return {colour, depth};
    }

    // A full render of the scene as it is now (the frame kept anew).
    std::pair<std::vector<uint8_t>, std::vector<uint32_t>> FullFrame()
    {
        const uint64_t renders = view->GetRenderCount();
        view->MarkSceneChanged();
        view->RedrawOverlay();
        view->OnDraw();
        EXPECT_EQ(view->GetRenderCount(), renders + 1);
        return Frame();
    }

    // An overlay event: it paints over the kept frame without rendering the
    // scene, with the colour and depth of a full render. Gives what it painted.
    std::pair<std::vector<uint8_t>, std::vector<uint32_t>> ExpectOverlayPaintOfTheFullRender()
    {
        const uint64_t renders = view->GetRenderCount();
        view->RedrawOverlay();
        view->OnDraw();
        EXPECT_EQ(view->GetRenderCount(), renders) << "the scene was rendered again";
        const auto overlaid = Frame();
        const auto full = FullFrame();
        EXPECT_TRUE(overlaid.first == full.first) << "colour differs";
        EXPECT_TRUE(overlaid.second == full.second) << "depth differs";
        return overlaid;
    }

    // The first overlay event after a scene change: a full render that keeps its frame.
    void FirstOverlayEvent()
    {
        const uint64_t renders = view->GetRenderCount();
        view->RedrawOverlay();
        view->OnDraw();
        EXPECT_EQ(view->GetRenderCount(), renders + 1);
        EXPECT_TRUE(view->HasKeptSceneFrame());
    }

    PlateTool tool;
    std::unique_ptr<CORVAView> view;
};

TEST_F(KeptFrame, TheColourKeptInAFramebufferOrInClientMemoryPaintsTheFullRender)
{
    // The headless context has framebuffer objects: the colour goes into one
    // by default, and through client memory where the view is told so.
    for (const bool clientMemory : {false, true}) {
        SCOPED_TRACE(clientMemory ? "client memory" : "framebuffer");
        view->SetKeepFrameInClientMemory(clientMemory);
        FirstOverlayEvent();
        EXPECT_EQ(view->IsKeptFrameInBuffers(), !clientMemory);
        for (const float x : {-5.0f, 7.0f}) {
            tool.x = x;
            view->RedrawOverlay();
            view->OnDraw();
            const auto overlaid = Frame();
            const auto full = FullFrame();
            EXPECT_TRUE(overlaid.first == full.first) << "colour differs";
            EXPECT_TRUE(overlaid.second == full.second) << "depth differs";
        }
        view->MarkSceneChanged();
    }
    EXPECT_EQ(view->GetOverlayPaintCount(), 4u);
    // With its buffer deleted the view renders fully and makes a new one.
    view->SetKeepFrameInClientMemory(false);
    FirstOverlayEvent();
    view->DeleteKeptFrameBuffers();
    EXPECT_FALSE(view->HasKeptSceneFrame());
    const uint64_t renders = view->GetRenderCount();
    view->RedrawOverlay();
    view->OnDraw();
    EXPECT_EQ(view->GetRenderCount(), renders + 1);
    EXPECT_TRUE(view->IsKeptFrameInBuffers());
    // Forgotten (a new context), the names are made anew and the frame is exact again.
    view->ForgetKeptFrameBuffers();
    EXPECT_FALSE(view->HasKeptSceneFrame());
    FirstOverlayEvent();
    EXPECT_TRUE(view->IsKeptFrameInBuffers());
    tool.x = 2.0f;
    view->RedrawOverlay();
    view->OnDraw();
    const auto overlaid = Frame();
    const auto full = FullFrame();
    EXPECT_TRUE(overlaid.first == full.first);
    EXPECT_TRUE(overlaid.second == full.second);
}

TEST_F(KeptFrame, TheToolsMovingObjectIsDrawnOverTheFrameOfTheRest)
{
    // The first box moves: the frame keeps the rest, each move paints it over.
    auto* box = static_cast<CObjTriMesh*>(doc.GetObjects().GetFirst());
    tool.moving = box;
    FirstOverlayEvent();
    for (const float dx : {2.0f, -5.0f}) {
        SCOPED_TRACE(dx);
        for (CORVAPt& p : box->m_vPoints)
            p.x += dx;
        box->ComputeBoundingBox();
        ExpectOverlayPaintOfTheFullRender();
    }
    EXPECT_EQ(view->GetOverlayPaintCount(), 2u);
    // Made transparent, it takes its place among the transparent objects: the
    // frame is made anew, with it left out again once it is opaque.
    for (const int mode : {static_cast<int>(dispTransparent), static_cast<int>(dispMeshDefault)}) {
        SCOPED_TRACE(mode);
        box->SetDisplayMode(mode);
        const uint64_t renders = view->GetRenderCount();
        view->RedrawOverlay();
        view->OnDraw();
        EXPECT_EQ(view->GetRenderCount(), renders + 1);
        for (CORVAPt& p : box->m_vPoints)
            p.x += 1.0f;
        box->ComputeBoundingBox();
        view->RedrawOverlay();
        view->OnDraw();
        const auto overlaid = Frame();
        EXPECT_TRUE(overlaid.first == FullFrame().first);
    }
    // An object the document does not hold is not drawn.
    CObjTriMesh stray = orvena::test::MakeSphere(10, 12, 3.0f);
    stray.UpdateNormals(false);
    stray.ComputeBoundingBox();
    tool.moving = &stray;
    const auto without = FullFrame();
    tool.moving = nullptr;
    EXPECT_TRUE(without.first == FullFrame().first);
}

TEST_F(KeptFrame, AHighlightPassingBetweenTheToolsMovingObjectsPaintsOverTheFrameOfTheRest)
{
    // The two boxes and the transparent one, named out of document order (the
    // ball stays in the frame): a highlight recolours two of them at a step.
    CORVAObject* box = doc.GetObjects().GetFirst();
    CORVAObject* right = box->GetNext();
    CORVAObject* glass = right->GetNext();
    CORVAObject* ball = glass->GetNext();
    tool.movingSet = {glass, right, box};
    FirstOverlayEvent();
    struct Step {
        const char* name;
        CORVAObject* from;
        CORVAObject* to;
    };
    const Step steps[] = {
        {"onto the box", nullptr, box},
        {"box to the right one", box, right},
        {"right one to glass", right, glass},
        {"glass to box", glass, box},
        {"off", box, nullptr},
    };
    std::map<CORVAObject*, uint32_t> own;
    for (CORVAObject* o : tool.movingSet)
        own[o] = o->GetColor();
    uint64_t overlays = view->GetOverlayPaintCount();
    auto before = Frame();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.from)
            step.from->SetColor(own[step.from]);
        if (step.to)
            step.to->SetColor(0x3E9EFFu);
        const uint64_t renders = view->GetRenderCount();
        view->RedrawOverlay();
        view->OnDraw();
        EXPECT_EQ(view->GetRenderCount(), renders) << "the scene was rendered again";
        EXPECT_EQ(view->GetOverlayPaintCount(), ++overlays);
        const auto overlaid = Frame();
        EXPECT_FALSE(overlaid.first == before.first) << "the highlight shows nothing";
        const auto full = FullFrame();
        EXPECT_TRUE(overlaid.first == full.first) << "colour differs";
        EXPECT_TRUE(overlaid.second == full.second) << "depth differs";
        before = overlaid;
    }
    // A colour change of an object outside the set, and a change of the set, render fully.
    const auto recolour = [&](const std::function<void()>& change) {
        change();
        const uint64_t renders = view->GetRenderCount();
        view->RedrawOverlay();
        view->OnDraw();
        EXPECT_EQ(view->GetRenderCount(), renders + 1);
        const auto drawn = Frame();
        EXPECT_TRUE(drawn.first == FullFrame().first);
    };
    recolour([&] { ball->SetColor(0xFF00FFu); });
    recolour([&] { tool.movingSet = {right, glass}; });
    recolour([&] { box->SetColor(0x3E9EFFu); });
}

TEST_F(KeptFrame, AnOverlayPaintOverTheKeptFrameIsPixelIdenticalToAFullRender)
{
    // A paint that no overlay event asked for keeps nothing.
    view->OnDraw();
    ASSERT_EQ(view->GetRenderCount(), 1u);
    EXPECT_FALSE(view->HasKeptSceneFrame());
    FirstOverlayEvent();
    for (const float x : {-6.0f, 3.0f, 9.0f}) {
        SCOPED_TRACE(x);
        tool.x = x;
        tool.z = x / 3.0f;
        ExpectOverlayPaintOfTheFullRender();
    }
    EXPECT_EQ(view->GetOverlayPaintCount(), 3u);
    EXPECT_EQ(tool.draws, 8);   // two renders, three overlay paints, three full renders

    // Without a tool no frame is kept; nor in a view that keeps none, nor
    // where the scene has fewer than one triangle for every 50 pixels.
    view->SetInteractionElement(nullptr);
    view->RedrawOverlay();
    view->OnDraw();
    EXPECT_FALSE(view->HasKeptSceneFrame());
    CORVAView plain(&doc, &app);
    plain.GetOpenGL().Resize(kSize, kSize);
    plain.SetInteractionElement(&tool);
    plain.RedrawOverlay();
    plain.OnDraw();
    EXPECT_FALSE(plain.HasKeptSceneFrame());
    view->SetInteractionElement(&tool);
    doc.GetObjects().GetLast()->SetVisible(0);   // the ball
    view->RedrawOverlay();
    view->OnDraw();
    EXPECT_FALSE(view->HasKeptSceneFrame());
}

TEST_F(KeptFrame, EverySceneChangeAfterAnOverlayEventDrawsTheNewScene)
{
    struct Change {
        const char* name;
        std::function<void(CORVAView&, CORVADoc&, CORVAApp&)> apply;
    };
    const Change changes[] = {
        {"camera turned", [](CORVAView& v, CORVADoc&, CORVAApp&) { v.GetOpenGL().RotateFree(9, -4); }},
        {"camera panned", [](CORVAView& v, CORVADoc&, CORVAApp&) { v.GetOpenGL().Pan(5, 3); }},
        {"object hidden", [](CORVAView&, CORVADoc& d, CORVAApp&) { d.GetObjects().GetFirst()->SetVisible(0); }},
        {"colour", [](CORVAView&, CORVADoc& d, CORVAApp&) { d.GetObjects().GetFirst()->SetColor(0xFF00FFu); }},
        {"display mode",
         [](CORVAView&, CORVADoc& d, CORVAApp&) { d.GetObjects().GetFirst()->SetDisplayMode(dispTransparent); }},
        {"selection",
         [](CORVAView& v, CORVADoc& d, CORVAApp&) {
             v.SetSelectedObjectIds({static_cast<uint32_t>(d.GetObjects().GetFirst()->GetId())});
         }},
        {"hidden object",
         [](CORVAView& v, CORVADoc& d, CORVAApp&) { v.SetHiddenObject(d.GetObjects().GetFirst()->GetId()); }},
        {"background setting", [](CORVAView&, CORVADoc&, CORVAApp& a) { a.m_Settings.m_nInverse = 1; }},
        {"resize",   // as the window does it: viewport and client size together
         [](CORVAView& v, CORVADoc&, CORVAApp&) {
             glViewport(0, 0, kSize - 8, kSize);
             v.OnSize(kSize - 8, kSize);
         }},
        // A mesh changed in place: only the redraw that follows says so.
        {"mesh edited, then Redraw",
         [](CORVAView& v, CORVADoc& d, CORVAApp&) {
             auto* mesh = static_cast<CObjTriMesh*>(d.GetObjects().GetFirst());
             for (CORVAPt& p : mesh->m_vPoints)
                 p.y *= 0.5f;
             mesh->UpdateNormals(false);
             mesh->ComputeBoundingBox();
             v.Redraw();
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        view.reset();
        doc.OnClearAll();
        app.m_Settings.m_nInverse = 0;
        SetUp();
        FirstOverlayEvent();
        tool.x = 4.0f;
        view->RedrawOverlay();
        view->OnDraw();
        ASSERT_EQ(view->GetOverlayPaintCount(), 1u);
        const auto before = Frame();

        change.apply(*view, doc, app);
        view->RedrawOverlay();   // the tool's own event after it: not a scene change
        const uint64_t renders = view->GetRenderCount();
        view->OnDraw();
        EXPECT_EQ(view->GetRenderCount(), renders + 1) << "the frame was reused";
        EXPECT_EQ(view->GetOverlayPaintCount(), 1u);
        const auto after = Frame();
        EXPECT_FALSE(after.first == before.first) << "the change shows nothing";
        const auto full = FullFrame();
        EXPECT_TRUE(after.first == full.first);
        EXPECT_TRUE(after.second == full.second);

        // The next overlay event paints over the new scene's frame.
        tool.x = -4.0f;
        view->RedrawOverlay();
        view->OnDraw();
        EXPECT_EQ(view->GetOverlayPaintCount(), 2u);
        const auto overlaid = Frame();
        EXPECT_TRUE(overlaid.first == FullFrame().first);
    }
}

// The plate tool with a steady part: a cyan slab across the scene that only
// a full redraw changes (under its key).
class SteadyPlateTool : public PlateTool {
public:
    void DrawSteady() override
    {
        ++steadyDraws;
        glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
        glDisable(GL_LIGHTING);
        glColor3f(0.0f, 0.8f, 0.8f);
        glBegin(GL_QUADS);
        glVertex3f(-20.0f, slabY - 2.0f, 1.0f);
        glVertex3f(20.0f, slabY - 2.0f, 5.0f);
        glVertex3f(20.0f, slabY + 2.0f, 5.0f);
        glVertex3f(-20.0f, slabY + 2.0f, 1.0f);
        glEnd();
        glPopAttrib();
    }
    uint64_t GetSteadyDrawKey() const override { return key; }
    int64_t GetSteadyDrawTriangles() const override { return triangles; }
    float slabY = 4.0f;
    uint64_t key = 1;
    int64_t triangles = 0;
    int steadyDraws = 0;
};

TEST_F(KeptFrame, TheToolsSteadyPartIsKeptWithTheSceneAndItsKeyDrawsItAnew)
{
    SteadyPlateTool steady;
    steady.triangles = 100000;   // enough for the view's pixels without the ball
    doc.GetObjects().GetLast()->SetVisible(0);
    view->SetInteractionElement(&steady);
    FirstOverlayEvent();
    EXPECT_EQ(steady.steadyDraws, 1);
    for (const float x : {-5.0f, 6.0f}) {
        SCOPED_TRACE(x);
        steady.x = x;
        const uint64_t renders = view->GetRenderCount();
        view->RedrawOverlay();
        view->OnDraw();
        EXPECT_EQ(view->GetRenderCount(), renders);
        const int steadyDraws = steady.steadyDraws;
        const auto overlaid = Frame();
        const auto full = FullFrame();
        EXPECT_EQ(steady.steadyDraws, steadyDraws + 1);
        EXPECT_TRUE(overlaid.first == full.first) << "colour differs";
        EXPECT_TRUE(overlaid.second == full.second) << "depth differs";
    }
    EXPECT_EQ(steady.steadyDraws, 3) << "the overlay paints drew the steady part";

    // The steady part moved under a new key: the next overlay event draws it anew.
    const auto before = Frame();
    steady.slabY = -6.0f;
    ++steady.key;
    const uint64_t renders = view->GetRenderCount();
    view->RedrawOverlay();
    view->OnDraw();
    EXPECT_EQ(view->GetRenderCount(), renders + 1) << "the frame was reused";
    const auto after = Frame();
    EXPECT_FALSE(after.first == before.first);
    EXPECT_TRUE(after.first == FullFrame().first);

    // Too few steady triangles for the view's pixels: no frame is kept.
    steady.triangles = 10;
    view->MarkSceneChanged();
    view->RedrawOverlay();
    view->OnDraw();
    EXPECT_FALSE(view->HasKeptSceneFrame());

    // The report image and the fixed side views draw it too.
    const int draws = steady.steadyDraws;
    view->RenderForReport();
    EXPECT_EQ(steady.steadyDraws, draws + 1);
    CORVAFrontView front(&doc, &app);
    front.GetOpenGL().Resize(kSize, kSize);
    front.SetInteractionElement(&steady);
    front.OnDraw();
    EXPECT_EQ(steady.steadyDraws, draws + 2);
    view->SetInteractionElement(&tool);
}

TEST_F(ViewDraw, DuringALongOperationPaintsRenderNothing)
{
    doc.AddObject(nullptr, NewBox(30.0f, 30.0f, 2.0f), 0);
    CORVAView view(&doc, &app);
    view.GetOpenGL().Resize(kSize, kSize);
    view.OnUpdate(0);
    view.OnDraw();
    CORVAView::BeginLongOperation();
    doc.GetObjects().GetFirst()->SetVisible(0);   // half way through
    view.OnDraw();
    EXPECT_EQ(view.GetRenderCount(), 1u);
    EXPECT_TRUE(Reddish(m_gl->ReadPixel(32, 32)));
    CORVAView::EndLongOperation();
    EXPECT_FALSE(CORVAView::IsLongOperationRunning());
    view.OnDraw();
    EXPECT_EQ(view.GetRenderCount(), 2u);
    EXPECT_FALSE(Reddish(m_gl->ReadPixel(32, 32)));
}

TEST_F(ViewDraw, ReportImageDrawsTheDocumentWithoutMarkers)
{
    doc.AddObject(nullptr, NewBox(30.0f, 30.0f, 2.0f), 0);
    CORVAView view(&doc, &app);
    view.GetOpenGL().Resize(kSize, kSize);
    view.OnUpdate(0);
    const float p[3] = {0, 0, 5};
    view.AddMarkerPoint(p, 10.0f, 2);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(view.GetOpenGL().GetProjection());
    view.RenderForReport();
    EXPECT_TRUE(Reddish(m_gl->ReadPixel(32, 32)));   // no green marker point
    const auto corner = m_gl->ReadPixel(1, 1);
    EXPECT_EQ(corner[0], 255);   // not cleared: the caller's white stays
}

}   // namespace

namespace {

class PickTool : public CORVAInteractionElement {};

// Picks under a view whose camera looks down -z at a 64-pixel window.
class ViewPick : public ViewDraw {
protected:
    void SetUp() override
    {
        ViewDraw::SetUp();
        if (IsSkipped())
            return;
        view = std::make_unique<CORVAView>(&doc, &app);
        view->GetOpenGL().Resize(kSize, kSize);
        const float c[3] = {0, 0, 0};
        view->GetOpenGL().SetCentreAndRadius(c, c, 64.0f, 1.0f);
        tool.m_pView = view.get();
    }
    std::unique_ptr<CORVAView> view;
    PickTool tool;
};

TEST_F(ViewPick, TheSelectionPassAndTheRayPickFindTheNearerOfTwoMeshes)
{
    std::unique_ptr<CObjTriMesh> far(NewBox(20, 20, 2)), near(NewBox(20, 20, 2));
    for (CORVAPt& p : far->m_vPoints)
        p.z -= 10.0f;
    far->ComputeBoundingBox();
    for (CORVAPt& p : near->m_vPoints)
        p.z += 10.0f;
    near->ComputeBoundingBox();
    // The far one first in the list, so list order cannot decide.
    tool.SetObjectList({far.get(), near.get()});
    std::vector<SelectionHit> hits;
    tool.SelectHits(32, 32, hits);
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front().objectPosition, 1);
    for (size_t i = 1; i < hits.size(); ++i)
        EXPECT_LE(hits[i - 1].depth, hits[i].depth);

    int point = -1, element = -1;
    float hit[3];
    EXPECT_EQ(tool.PickObjectAt(32, 32, point, element, hit), near.get());
    EXPECT_NEAR(hit[2], 11.0f, 1e-3f);
    // Beside both boxes nothing is hit.
    hits.clear();
    tool.SelectHits(2, 2, hits);
    EXPECT_TRUE(hits.empty());
    EXPECT_EQ(tool.PickObjectAt(2, 2, point, element, hit), nullptr);
}

TEST_F(ViewPick, ASelectionBufferOverflowGivesNoHitsRatherThanSomeOfThem)
{
    // 25,000 points under the cursor need 125,000 values: more than the buffer holds.
    CObjPtCloud cloud;
    CORVAPt p;
    for (int i = 0; i < 25000; ++i)
        cloud.m_vPoints.push_back(p);
    tool.SetObjectList({&cloud});
    std::vector<SelectionHit> hits;
    tool.SelectHits(32, 32, hits);
    EXPECT_TRUE(hits.empty());
    // A few hundred fit.
    cloud.m_vPoints.resize(300);
    tool.SelectHits(32, 32, hits);
    EXPECT_EQ(hits.size(), 300u);
}

}   // namespace
