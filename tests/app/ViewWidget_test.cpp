// The main window's views as a user sees them, read back from their frame
// buffers: what the camera puts where, the predefined views, picking by
// click, markers, a tool's cached frame, the frame kept during a long
// operation, fonts, the step bar's hover text, snapshot and printing.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPrinter>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "app/CToolTip2.h"
#include "app/GLFontTextDraw.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAInteractionElement.h"
#include "objects/document/CORVAWorkflowState.h"
#include "platform/Services.h"
#include "resources/CommandIds.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::cmd;
using orvena::test::StartApp;

// A binary STL of an axis-aligned box centred on the origin.
void WriteBoxStl(const std::filesystem::path& path, float x, float y, float z)
{
    // Corners 0 to 3 run round the bottom, and 4 to 7 lie above them in the same order.
    const float v[8][3] = {{-x / 2, -y / 2, -z / 2}, {x / 2, -y / 2, -z / 2}, {x / 2, y / 2, -z / 2},
                           {-x / 2, y / 2, -z / 2},  {-x / 2, -y / 2, z / 2}, {x / 2, -y / 2, z / 2},
                           {x / 2, y / 2, z / 2},    {-x / 2, y / 2, z / 2}};
    // Two triangles to a side, wound counter-clockwise seen from outside. {0, 2, 1}, for example,
    // faces down. Keep the winding when editing: with the zero normals written below, it alone
    // tells the outside.
    const int faces[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                              {2, 3, 7}, {2, 7, 6}, {1, 2, 6}, {1, 6, 5}, {3, 0, 4}, {3, 4, 7}};
    std::ofstream out(path, std::ios::binary);
    char header[80] = {};
    out.write(header, 80);
    // Numbers are written as they lie in memory, which gives the little-endian values binary STL
    // wants on a little-endian machine. The file comes to 80 + 4 + 12 * 50 = 684 bytes.
    const uint32_t count = 12;
    out.write(reinterpret_cast<const char*>(&count), 4);
    for (const auto& f : faces) {
        const float normal[3] = {0.0f, 0.0f, 0.0f};
        out.write(reinterpret_cast<const char*>(normal), 12);
        for (int k = 0; k < 3; ++k)
            out.write(reinterpret_cast<const char*>(v[f[k]]), 12);
        // A facet record ends with these two bytes even when they are zero; without them the
        // following records would be read shifted.
        const uint16_t attribute = 0;
        out.write(reinterpret_cast<const char*>(&attribute), 2);
    }
}

// A started program showing one box, with its main view at a known size.
class ViewWidget : public ::testing::Test {
protected:
    // Called first in a test body instead of from SetUp, because the box size differs by test. The
    // pointers below are null until it has run.
    void Start(float x, float y, float z)
    {
        orvena::test::ResetSettings();
        const auto stl = orvena::test::HomeFolder() / "box.stl";
        WriteBoxStl(stl, x, y, z);
        // The box goes in as a command-line argument, so the program loads it on its own start-up
        // path.
        running = StartApp({stl.string()});
        ASSERT_TRUE(running->started);
        frame = running->app->GetMainFrame();
        doc = running->app->GetDocument();
        frame->showNormal();
        frame->resize(640, 520);
        view = frame->GetMainView();
        // Showing and resizing take effect through events, so wait for a GL context and a usable
        // width before a picture is taken.
        ASSERT_TRUE(orvena::test::WaitFor([&] { return view->HasValidContext() && view->width() > 300; }));
        box = doc->GetObjects().GetFirst();
        ASSERT_NE(box, nullptr);
        doc->UpdateAllViews(0);
    }

    // RGB32 has no alpha of its own, so comparing two grabs compares colours alone.
    QImage Grab() { return view->grabFramebuffer().convertToFormat(QImage::Format_RGB32); }

    // The picture without the box: the background, triad and logo.
    QImage Background()
    {
        // Hides the box just for this grab and shows it again, so callers can take Background()
        // and Grab() in either order.
        box->SetVisible(0);
        const QImage image = Grab();
        box->SetVisible(1);
        return image;
    }

    // The bounding rectangle of the pixels that differ. Both images must have the same size;
    // identical ones give an empty rectangle, which callers have to check before dividing by its
    // height.
    QRect Silhouette(const QImage& with, const QImage& without)
    {
        QRect r;
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x)
                if (with.pixel(x, y) != without.pixel(x, y))
                    r = r.united(QRect(x, y, 1, 1));
        return r;
    }

    std::unique_ptr<orvena::test::RunningApp> running;
    // Borrowed from the running program, which `running` owns; not to be deleted here.
    CMainFrame* frame = nullptr;
    CORVADoc* doc = nullptr;
    CORVAViewWidget* view = nullptr;
    CORVAObject* box = nullptr;
};

TEST_F(ViewWidget, TheMeshFromTheCommandLineCoversThePixelsTheCameraPutsItOn)
{
    Start(10.0f, 10.0f, 10.0f);
    // Zoomed out, so that points beyond the box's circumsphere stay in the window.
    view->GetOpenGL().SetZoom(2.0f, true);
    for (int turn = 0; turn < 3; ++turn) {
        SCOPED_TRACE(turn);
        // Taken anew for each turn, since the background picture includes the triad.
        const QImage background = Background();
        const QImage image = Grab();
        const COpenGLFunc& camera = view->GetOpenGL();
        // Points inside the box project inside its silhouette.
        for (float x : {-3.0f, 0.0f, 3.0f})
            for (float y : {-3.0f, 0.0f, 3.0f})
                for (float z : {-3.0f, 3.0f}) {
                    // The probes reach 3 from the centre and the box 5, so they stay inside from
                    // any direction. The pixel need only differ from the background; its shade
                    // depends on the turn.
                    int cx = 0, cy = 0;
                    ASSERT_TRUE(camera.WorldToClient(x, y, z, cx, cy));
                    EXPECT_NE(image.pixel(cx, cy), background.pixel(cx, cy)) << x << " " << y << " " << z;
                }
        // Points beyond the box's circumsphere, across and up the screen, do not.
        float r[3], u[3];
        camera.GetRightVector(r);
        camera.GetUpVector(u);
        // The circumsphere of a box with side 10 has radius 5 * sqrt(3), about 8.66, so a point 10
        // away along a screen axis is off the box at any turn.
        for (float s : {-10.0f, 10.0f})
            for (const float* d : {r, u}) {
                int cx = 0, cy = 0;
                ASSERT_TRUE(camera.WorldToClient(s * d[0], s * d[1], s * d[2], cx, cy));
                EXPECT_EQ(image.pixel(cx, cy), background.pixel(cx, cy)) << cx << " " << cy;
            }
        view->RotateFreeBy(37, 23);
    }
}

TEST_F(ViewWidget, EachPredefinedViewTurnsTheCameraAsSpecified)
{
    Start(40.0f, 10.0f, 20.0f);
    const float h = std::sqrt(2.0f) / 2.0f;
    // The expected right, up and toward-eye vectors, with the side ratio of the 40 x 10 x 20 box:
    // from the top 40 / 10 = 4, from the left 10 / 20 = 0.5, from the front 40 / 20 = 2.
    struct Row {
        int id;
        float r[3], u[3], e[3];
        float ratio;   // width / height of the box's picture; 0: not measured
    };
    const Row rows[] = {
        {ID_VIEW_TOP, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 4.0f},
        {ID_VIEW_BOTTOM, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}, 4.0f},
        {ID_VIEW_LEFT, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, 0.5f},
        {ID_VIEW_RIGHT, {0, -1, 0}, {0, 0, 1}, {-1, 0, 0}, 0.5f},
        {ID_VIEW_FRONT, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}, 2.0f},
        {ID_VIEW_BACK, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}, 2.0f},
        {ID_VIEW_ISOMETRIC, {-h, h, 0}, {-0.5f, -0.5f, h}, {0.5f, 0.5f, h}, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        view->RotateFreeBy(50, 20);   // from anywhere
        ASSERT_TRUE(frame->ExecuteCommand(row.id));
        float r[3], u[3], e[3];
        view->GetOrientation(r, u, e);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(r[k], row.r[k], 1e-6f);
            EXPECT_NEAR(u[k], row.u[k], 1e-6f);
            EXPECT_NEAR(e[k], row.e[k], 1e-6f);
        }
        if (row.ratio > 0.0f) {
            // The order in which the two arguments are evaluated is open in C++; Background()
            // leaves the box visible, so both orders give the same rectangle.
            const QRect s = Silhouette(Grab(), Background());
            ASSERT_FALSE(s.isEmpty());
            // Five percent leaves room for edges rounded to whole pixels: a ratio of 4 may come
            // out between 3.8 and 4.2.
            EXPECT_NEAR(static_cast<float>(s.width()) / static_cast<float>(s.height()), row.ratio, 0.05f * row.ratio);
        }
    }
    // While a tool owns the mouse the predefined views are disabled.
    view->SetInteractionMode(1);
    EXPECT_FALSE(frame->ExecuteCommand(ID_VIEW_TOP));
    // Free rotation stays available while the tool has the mouse, and once the mode ends the view
    // commands work again.
    EXPECT_TRUE(frame->ExecuteCommand(ID_ROTATE_FREE));
    view->EndInteractionMode(false);
    EXPECT_TRUE(frame->ExecuteCommand(ID_RESET_VIEW));
}

// A picking tool that records what the view hands it.
class PickingTool : public CORVAInteractionElement {
public:
    void OnObjectPicked(CORVAObject* object, int, int element, const float hit[3], int) override
    {
        picked = object;
        triangle = element;
        hitZ = hit[2];
    }
    // Recorded apart from the pick, so a test can tell that the press reached the tool as well.
    void OnLButtonDown(int x, int, int) override { downX = x; }
    void Draw() override
    {
        // Counted before the early return, so calls are seen even when no square is wanted.
        ++draws;
        if (!drawSquare)
            return;
        // Without lighting the colour arrives as pure green, and without the depth test the square
        // covers whatever the scene drew there.
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        glColor3f(0.0f, 1.0f, 0.0f);
        glBegin(GL_QUADS);
        glVertex3f(squareX - 1, -1, 30);
        glVertex3f(squareX + 1, -1, 30);
        glVertex3f(squareX + 1, 1, 30);
        glVertex3f(squareX - 1, 1, 30);
        glEnd();
    }
    // Tests move the square between paints to tell a fresh overlay from an old one.
    float squareX = 0.0f;
    CORVAObject* picked = nullptr;
    int triangle = -1;
    float hitZ = 0.0f;
    int downX = -1;
    int draws = 0;
    bool drawSquare = false;
};

// sendEvent delivers directly, so the widget has handled press and release by the time this
// returns. The release reports no button held, as Qt does for a real one.
void Click(QWidget* w, QPoint p, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {})
{
    QMouseEvent press(QEvent::MouseButtonPress, p, w->mapToGlobal(p), button, button, mods);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), button, Qt::NoButton, mods);
    QCoreApplication::sendEvent(w, &release);
}

TEST_F(ViewWidget, AClickPicksTheNearerOfTwoMeshes)
{
    Start(10.0f, 10.0f, 2.0f);
    // A second box 8 mm nearer the eye, over the first one.
    auto* nearer = new CObjTriMesh(*static_cast<CObjTriMesh*>(box));
    // The first box ends at z = 1; moved up by 8, the copy spans 7 to 9.
    for (CORVAPt& p : nearer->m_vPoints)
        p.z += 8.0f;
    // The points were changed directly, so the box copied with the mesh no longer fits them.
    nearer->ComputeBoundingBox();
    doc->AddObject(nullptr, nearer, 0);
    doc->UpdateAllViews(0);

    PickingTool tool;
    tool.m_pView = view;
    tool.pickMode = PickModeObjects;
    // With the farther box first, a pick that simply took the first hit in the list would fail.
    tool.SetObjectList({box, nearer});   // the farther one first
    frame->SetInteractionElement(&tool);
    view->SetInteractionMode(2);
    int cx = 0, cy = 0;
    // The point (1, 1, 5) lies between the two boxes, so the click falls on both.
    view->GetOpenGL().WorldToClient(1.0f, 1.0f, 5.0f, cx, cy);
    Click(view, QPoint(cx, cy));
    EXPECT_EQ(tool.picked, nearer);
    // The hit is on the copy's upper face, 1 + 8 = 9.
    EXPECT_NEAR(tool.hitZ, 9.0f, 1e-3f);
    EXPECT_EQ(tool.downX, cx);   // then the left press
    // A click beside both picks nothing.
    tool.picked = nullptr;
    Click(view, QPoint(5, view->height() / 2));
    EXPECT_EQ(tool.picked, nullptr);

    // The selection pass agrees.
    std::vector<SelectionHit> hits;
    tool.SelectHits(cx, cy, hits);
    ASSERT_FALSE(hits.empty());
    // Position 1 is `nearer` in the list given to SetObjectList, so the selection pass puts the
    // nearest hit first.
    EXPECT_EQ(hits.front().objectPosition, 1);

    // The tool lives on this function's stack, so the mode is ended and the frame's pointer
    // cleared before it goes.
    view->EndInteractionMode(false);
    frame->SetInteractionElement(nullptr);
    EXPECT_EQ(view->GetInteractionElement(), nullptr);
}

TEST_F(ViewWidget, MarkersAndTemporaryObjectsAppearInTheReadBackAndGoOnClear)
{
    Start(10.0f, 10.0f, 10.0f);
    // Zoomed out so that markers 11 from the centre, clear of the box's 8.66 radius, still fall in
    // the window.
    view->GetOpenGL().SetZoom(2.0f, true);
    const QImage before = Grab();
    const COpenGLFunc& camera = view->GetOpenGL();
    float r[3], u[3];
    camera.GetRightVector(r);
    camera.GetUpVector(u);
    // Gives the world point s to the right and t up on the screen, so the markers sit beside the
    // box whatever way the camera looks.
    auto beside = [&](float s, float t, float p[3]) {
        for (int k = 0; k < 3; ++k)
            p[k] = s * r[k] + t * u[k];
    };
    float point[3], a[3], b[3];
    beside(-11.0f, 0.0f, point);
    view->AddMarkerPoint(point, 8.0f, 2);   // green
    beside(11.0f, -6.0f, a);
    beside(11.0f, 6.0f, b);
    view->AddMarkerLine(a, b, 3.0f, 1);   // blue
    CObjTriMesh copy(*static_cast<CObjTriMesh*>(box));
    // Shrinks the copy to a side of 3 and moves it 9 up the screen, away from the box. The loop
    // over k treats x, y and z as three floats in a row, which CORVAPt's layout has to keep.
    for (CORVAPt& p : copy.m_vPoints) {
        p.x = p.x * 0.3f + 0.0f * r[0];
        p.y = p.y * 0.3f;
        p.z = p.z * 0.3f;
        for (int k = 0; k < 3; ++k)
            (&p.x)[k] += 9.0f * u[k];
    }
    copy.ComputeBoundingBox();
    view->AddTemporaryMesh(copy, dispMeshDefault, 0);   // red
    view->update();
    const QImage with = Grab();

    // Reads the pixel a world point projects to, with the camera the picture was drawn with.
    auto pixelAt = [&](const QImage& image, const float p[3]) {
        int cx = 0, cy = 0;
        camera.WorldToClient(p[0], p[1], p[2], cx, cy);
        return image.pixel(cx, cy);
    };
    const QRgb green = pixelAt(with, point);
    EXPECT_TRUE(qGreen(green) > 200 && qRed(green) < 60) << std::hex << green;
    float mid[3];
    // The middle of the line from -6 to 6, away from its ends.
    beside(11.0f, 0.0f, mid);
    const QRgb blue = pixelAt(with, mid);
    EXPECT_TRUE(qBlue(blue) > 200 && qRed(blue) < 60) << std::hex << blue;
    float top[3];
    beside(0.0f, 9.0f, top);
    const QRgb red = pixelAt(with, top);
    // A mesh is shaded, so red is judged against green and not by an absolute level.
    EXPECT_TRUE(qRed(red) > qGreen(red) + 60) << std::hex << red;

    view->ClearTemporaryObjects();
    view->update();
    // The whole picture must match, so a remnant of a marker anywhere would show.
    EXPECT_EQ(Grab(), before);
}

TEST_F(ViewWidget, AToolsCachedFrameFreezesTheDocumentAndCarriesTheOverlay)
{
    Start(10.0f, 10.0f, 10.0f);
    PickingTool tool;
    tool.drawSquare = true;
    frame->SetInteractionElement(&tool);
    const QImage withBox = Grab();
    ASSERT_TRUE(view->CaptureCachedFrame());
    const uint64_t renders = view->GetRenderCount();
    box->SetVisible(0);   // not seen while the frame is cached
    const QImage cached = Grab();
    // The grab was served from the cached frame: the scene was not rendered again although the box
    // is now hidden.
    EXPECT_EQ(view->GetRenderCount(), renders);
    const int w = cached.width(), h = cached.height();
    // A pixel 40 to the right of the centre is on the box but beside the tool's square, so it
    // shows the frozen scene; the centre pixel shows the overlay.
    EXPECT_EQ(cached.pixel(w / 2 + 40, h / 2), withBox.pixel(w / 2 + 40, h / 2));
    EXPECT_EQ(qGreen(cached.pixel(w / 2, h / 2)), 255);   // the tool's square over it
    // At least once for the full picture and once over the cached frame.
    EXPECT_GE(tool.draws, 2);

    // A snapshot shows the cached frame with the overlay, as on screen.
    view->OnSnapScreen();
    const QImage snap = QApplication::clipboard()->image();
    ASSERT_EQ(snap.size(), cached.size());
    EXPECT_EQ(snap.convertToFormat(QImage::Format_RGB32).pixel(w / 2 + 40, h / 2), cached.pixel(w / 2 + 40, h / 2));

    view->FreeCachedFrame();
    const QImage live = Grab();
    EXPECT_GT(view->GetRenderCount(), renders);
    // With the cache freed, the box hidden above is gone at last. This also proves that the probed
    // pixel did lie on the box.
    EXPECT_NE(live.pixel(w / 2 + 40, h / 2), withBox.pixel(w / 2 + 40, h / 2));
    frame->SetInteractionElement(nullptr);
}

TEST_F(ViewWidget, AnOverlayEventPaintsOverTheKeptFrameAsAFullRenderWould)
{
    Start(10.0f, 10.0f, 10.0f);
    // A ball of enough triangles for the view's pixels that keeping the frame pays.
    auto* ball = new CObjTriMesh(orvena::test::MakeSphere(300, 400, 4.0f));
    for (CORVAPt& p : ball->m_vPoints)
        p.x += 9.0f;
    ball->UpdateNormals(false);
    ball->ComputeBoundingBox();
    doc->AddObject(nullptr, ball, 0);
    doc->UpdateAllViews(0);
    PickingTool tool;
    tool.drawSquare = true;
    frame->SetInteractionElement(&tool);
    Grab();
    EXPECT_FALSE(view->HasKeptSceneFrame());   // no overlay event asked for it
    // Full renders and overlay paints are counted apart; the checks below tell from these two
    // counts which way a frame was made.
    const uint64_t renders = view->GetRenderCount(), overlays = view->GetOverlayPaintCount();
    tool.squareX = 3.0f;
    doc->RedrawViewOverlays();
    Grab();
    // The first overlay event still costs a full render, the one whose result is kept.
    EXPECT_EQ(view->GetRenderCount(), renders + 1);
    ASSERT_TRUE(view->HasKeptSceneFrame());
    EXPECT_TRUE(view->IsKeptFrameInBuffers()) << "the widget's context copies the colour between framebuffers";
    tool.squareX = 5.0f;
    doc->RedrawViewOverlays();
    const QImage overlaid = Grab();
    // The second event draws the moved square over the kept frame: the render count stays and the
    // overlay count goes up by one.
    EXPECT_EQ(view->GetRenderCount(), renders + 1);
    EXPECT_EQ(view->GetOverlayPaintCount(), overlays + 1);
    view->Redraw();
    const QImage full = Grab();
    EXPECT_EQ(view->GetRenderCount(), renders + 2);
    // Compared pixel for pixel: a trace of the square's old place at 3 would make the two differ.
    EXPECT_TRUE(overlaid == full);

    // A change of the document after it renders the new scene.
    box->SetColor(0x00FF00u);
    tool.squareX = -3.0f;
    doc->RedrawViewOverlays();
    const QImage recoloured = Grab();
    // The recoloured box makes the kept frame stale, so this overlay event falls back to a full
    // render and the overlay count stays where it was.
    EXPECT_EQ(view->GetRenderCount(), renders + 3);
    EXPECT_EQ(view->GetOverlayPaintCount(), overlays + 1);
    EXPECT_FALSE(recoloured == full);
    view->Redraw();
    // A forced render with the square in the same place confirms that no old colour was left.
    EXPECT_TRUE(recoloured == Grab());
    frame->SetInteractionElement(nullptr);
}

TEST_F(ViewWidget, WhileALongOperationRunsTheViewsKeepTheirLastFrame)
{
    Start(10.0f, 10.0f, 10.0f);
    const QImage background = Background();
    const QImage withBox = Grab();
    // A precondition: if the box did not show, the comparisons below would prove nothing.
    ASSERT_NE(withBox, background);
    const uint64_t renders = view->GetRenderCount();
    {
        // The busy state lasts as long as this object, so the closing brace is what lets the views
        // draw again.
        orvena::platform::WaitCursor busy;   // what long operations show
        box->SetVisible(0);
        EXPECT_EQ(Grab(), withBox);
        EXPECT_EQ(view->GetRenderCount(), renders);
        // Not even an explicit update with its events processed may replace the kept frame.
        doc->UpdateAllViews(0);
        QCoreApplication::processEvents();
        EXPECT_EQ(Grab(), withBox);
    }
    // Afterwards the views draw the document as it is.
    EXPECT_TRUE(orvena::test::WaitFor([&] { return view->GetRenderCount() > renders; }));
    EXPECT_EQ(Grab(), background);
}

TEST_F(ViewWidget, NavigationByMouseAndWheelThroughTheWidget)
{
    Start(10.0f, 10.0f, 10.0f);
    // `button` is the one that changed and `buttons` those held, so a move passes no button for
    // the first and the dragging one for the second.
    auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, p, view->mapToGlobal(p), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &e);
    };
    float r0[3], u0[3], e0[3], c0[3];
    view->GetOrientation(r0, u0, e0);
    view->GetViewCenter(c0);
    // A left drag belongs to tools: nothing moves.
    send(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, {160, 130}, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {160, 130}, Qt::LeftButton, Qt::NoButton);
    float r[3], u[3], e[3], c[3];
    view->GetOrientation(r, u, e);
    EXPECT_EQ(r[0], r0[0]);
    // A right drag turns.
    send(QEvent::MouseButtonPress, {100, 100}, Qt::RightButton, Qt::RightButton);
    send(QEvent::MouseMove, {160, 100}, Qt::NoButton, Qt::RightButton);
    send(QEvent::MouseButtonRelease, {160, 100}, Qt::RightButton, Qt::NoButton);
    view->GetOrientation(r, u, e);
    EXPECT_LT(r[0], 0.95f);
    // A middle drag pans.
    send(QEvent::MouseButtonPress, {100, 100}, Qt::MiddleButton, Qt::MiddleButton);
    send(QEvent::MouseMove, {100, 150}, Qt::NoButton, Qt::MiddleButton);
    send(QEvent::MouseButtonRelease, {100, 150}, Qt::MiddleButton, Qt::NoButton);
    view->GetViewCenter(c);
    EXPECT_NE(c[2] + c[1] + c[0], c0[2] + c0[1] + c0[0]);
    // A wheel notch magnifies by 1.06.
    const float zoom = view->GetZoom();
    // An angle of 120 is one notch of a common wheel.
    QWheelEvent wheel(QPointF(100, 100), view->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view, &wheel);
    // A smaller zoom value shows less of the scene, so magnifying divides: 2.0 would become about
    // 1.887.
    EXPECT_NEAR(view->GetZoom(), zoom / 1.06f, 1e-6f);
}

TEST_F(ViewWidget, FontsAreDisplayListsThatAllThreeViewsShare)
{
    Start(10.0f, 10.0f, 10.0f);
    // The split shows the other views, whose contexts may come up later than the command returns;
    // hence the wait.
    ASSERT_TRUE(frame->ExecuteCommand(ID_SPLIT));
    for (CORVAViewWidget* v : frame->GetViews())
        ASSERT_TRUE(orvena::test::WaitFor([&] { return v->HasValidContext(); }));
    for (CORVAViewWidget* v : frame->GetViews()) {
        // glIsList asks the current context, so each view's own has to be made current before the
        // lists are looked up.
        ASSERT_TRUE(v->MakeCurrent());
        EXPECT_TRUE(GLFontTextDraw::FontsExist()) << v->objectName().toStdString();
        // Character 255 has a list of its own (an empty one), so no mesh's
        // display list can take its number and be drawn for it.
        for (int font = 0; font < 3; ++font)
            EXPECT_TRUE(glIsList(COpenGLTextDraw::ListBase(font) + 255));
        v->doneCurrent();
    }
    // The label pass writes the object's label text.
    box->m_strLabelText = "box";
    // Taken after the label text is set, so the difference below is due to the command and not to
    // the text.
    const QImage without = Grab();
    ASSERT_TRUE(frame->ExecuteCommand(ID_LABEL));
    const QImage labelled = Grab();
    EXPECT_NE(without, labelled);
}

class Wizard : public CORVAWorkflowState {
public:
    int GetCurrentStep() const override { return step; }
    int step = 2;
};

TEST_F(ViewWidget, TheStepBarAndItsHoverTextOnlyWhileAWizardIsRegistered)
{
    Start(10.0f, 10.0f, 10.0f);
    // Wide enough for the nine icons left of the logo.
    frame->resize(1200, 600);
    ASSERT_TRUE(orvena::test::WaitFor([&] { return view->width() > 1000; }));
    const QImage without = Grab();
    Wizard wizard;
    // The document keeps a plain pointer to this local, so it is cleared again before the test
    // ends.
    doc->m_pWorkflowDlg = &wizard;
    const QImage with = Grab();
    // The nine icons sit 40 pixels above the bottom.
    const int h = with.height();
    bool differs = false;
    // Scans the row 30 pixels above the icons' lower edge and stops at the first difference, which
    // avoids depending on where the icons start.
    for (int x = 0; x < with.width() && !differs; ++x)
        differs = with.pixel(x, h - 70) != without.pixel(x, h - 70);
    EXPECT_TRUE(differs);

    // Read after a grab with the wizard registered, since painting the bar is what sets the
    // positions.
    const std::vector<int>& x = view->GetOpenGL().GetStepPositions();
    auto move = [&](int px, int py) {
        QMouseEvent e(QEvent::MouseMove, QPoint(px, py), view->mapToGlobal(QPoint(px, py)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(view, &e);
    };
    move(x[3] + 20, h - 60);
    CToolTip2* tip = view->ToolTip();
    EXPECT_TRUE(tip->IsShown());
    EXPECT_EQ(tip->Text(), "Block Out");
    const QPoint anchor = tip->Anchor();
    // Ten pixels on and two up is still the same icon; a tooltip that followed the mouse would
    // change its anchor.
    move(x[3] + 30, h - 62);   // the same step: the tooltip stays where it is
    EXPECT_EQ(tip->Anchor(), anchor);
    move(x[4] + 20, h - 60);
    EXPECT_EQ(tip->Text(), "Contour");
    move(x[4] + 20, h / 2);
    EXPECT_FALSE(tip->IsShown());

    doc->m_pWorkflowDlg = nullptr;
    // The same place that showed a text before gives none now, even though positions from the last
    // bar may still be stored.
    move(x[3] + 20, h - 60);
    EXPECT_FALSE(tip->IsShown());
    EXPECT_EQ(Grab(), without);
}

TEST(ViewPrinting, PlacementFillsThePageHeightOrWidthAndCentres)
{
    struct Row {
        int a, b, w, h;
        QRect expected;
    };
    // The smaller scale decides. For the first row 3000 / 400 = 7.5 and 1000 / 200 = 5, so the
    // picture is 2000 x 1000 with (3000 - 2000) / 2 = 500 left on either side. The second scales
    // by 2.5 and leaves 1250 above and below.
    const Row rows[] = {
        {3000, 1000, 400, 200, QRect(500, 0, 2000, 1000)},   // wider page: full height, centred across
        {1000, 3000, 400, 200, QRect(0, 1250, 1000, 500)},   // narrower page: full width, centred down
        {800, 400, 400, 200, QRect(0, 0, 800, 400)},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CORVAViewWidget::PrintPlacement(row.a, row.b, row.w, row.h), row.expected);
    // An empty view has no side ratio; the answer is a null rectangle.
    EXPECT_TRUE(CORVAViewWidget::PrintPlacement(100, 100, 0, 10).isNull());
}

TEST_F(ViewWidget, PrintingToAPdfFilePlacesTheViewImageOnAWhiteBackground)
{
    Start(10.0f, 10.0f, 10.0f);
    CStorableVP before, after;
    view->GetViewpoint(before);
    const QImage screen = Grab();
    const QImage printed = view->RenderPrintImage();
    ASSERT_EQ(printed.size(), screen.size());
    // A pixel near the left edge at half height shows plain background. The mask drops the alpha
    // byte.
    EXPECT_EQ(printed.pixel(3, printed.height() / 2) & 0xFFFFFF, 0xFFFFFFu);   // white, not the screen's
    EXPECT_NE(screen.pixel(3, screen.height() / 2) & 0xFFFFFF, 0xFFFFFFu);
    // The white background must not come from switching the user's own setting and leaving it
    // switched.
    EXPECT_EQ(running->app->m_Settings.m_nInverse, 0);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("view.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setPageOrientation(QPageLayout::Landscape);
    ASSERT_TRUE(view->PrintView(printer));
    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // One image of the view's size on the page.
    EXPECT_TRUE(bytes.contains("/Subtype /Image"));
    // The sizes are searched for in the raw bytes, as PDF keeps an image's dictionary readable
    // beside its compressed data.
    EXPECT_TRUE(bytes.contains(QByteArray("/Width ") + QByteArray::number(screen.width())));
    EXPECT_TRUE(bytes.contains(QByteArray("/Height ") + QByteArray::number(screen.height())));

    view->GetViewpoint(after);
    // Seventeen floats: five vectors of three, the zoom and the scene radius. This relies on them
    // lying in a row from m_fRight on; a member added between them has to be counted here.
    EXPECT_EQ(std::memcmp(&before.m_fRight, &after.m_fRight, sizeof(float) * 17), 0);
    EXPECT_EQ(Grab(), screen);
}

}   // namespace

namespace {

// The customizing dialog's logo replaces the built-in one under any case of
// its name, and the built-in one comes back when it is deleted.
TEST_F(ViewWidget, TheCustomLogoReplacesTheBuiltInOneUntilItIsDeleted)
{
    Start(10.0f, 10.0f, 10.0f);
    // A copy, not a reference: loading below replaces the logo the view holds.
    const COpenGLImage builtIn = view->GetOpenGL().GetLogo();
    ASSERT_FALSE(builtIn.IsEmpty());
    const std::filesystem::path folder = std::filesystem::path(running->app->m_strCommonDocumentsFolder) /
                                         "OccluraCustomData";
    std::filesystem::create_directories(folder);
    // An unusual size, so that the custom logo can be told from the built-in one by width and
    // height.
    QImage logo(37, 11, QImage::Format_RGB32);
    logo.fill(qRgb(200, 10, 10));
    // The format is named because the file's suffix does not tell Qt which one to write.
    ASSERT_TRUE(logo.save(QString::fromStdString((folder / "Logo.KXL").string()), "BMP"));

    view->LoadLogoBitmap();
    EXPECT_EQ(view->GetOpenGL().GetLogo().width, 37);
    EXPECT_EQ(view->GetOpenGL().GetLogo().height, 11);

    // Deleting the file changes nothing by itself; the next load finds it gone and goes back to
    // the built-in logo.
    std::filesystem::remove(folder / "Logo.KXL");
    view->LoadLogoBitmap();
    EXPECT_EQ(view->GetOpenGL().GetLogo().width, builtIn.width);
    EXPECT_EQ(view->GetOpenGL().GetLogo().height, builtIn.height);
}

}   // namespace
