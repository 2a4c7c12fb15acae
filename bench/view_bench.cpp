// The main window's view as the user drives it, run under Xvfb on Mesa's
// llvmpipe (xvfb-run -a -s "-screen 0 1280x1024x24" ./build/bench/view_bench):
// - the time from "open file" to the first frame of a 1,000,000-triangle STL
//   (goal: 1.5 s), and the selection-buffer pick on that mesh (goal: 100 ms);
// - frames per second turning a 2,000,000-triangle synthetic jaw: full
//   renders, reduced renders (Reduce on, during a drag), and overlay-only
//   paints over a tool's cached frame, all measured in this run. The last
//   line is the overlay paint's speed-up over the full render (goal: 10).
// Each paint is a synchronous repaint of the widget, composition included.

#include <GL/gl.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/CMainFrame.h"
#include "app/CORVAQtApp.h"
#include "app/CORVAViewWidget.h"
#include "app/Startup.h"
#include "document/CORVAExportData.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAInteractionElement.h"
#include "support/SyntheticJaw.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

void Finish(CORVAViewWidget* view)
{
    view->MakeCurrent();
    glFinish();
}

// One frame as the program gets it: a paint request, then the event loop
// until the view has painted (Qt composes the window from the view's frame
// buffer and may hold a paint back until the previous frame is on screen).
bool PaintOnce(CORVAViewWidget* view)
{
    const int paintsBefore = view->GetPaintCount();
    view->update();
    const auto start = Clock::now();
    while (view->GetPaintCount() == paintsBefore && Seconds(start) < 10.0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return view->GetPaintCount() != paintsBefore;
}

// Seconds per frame, after `warmup` frames that are not counted.
double PaintSeconds(CORVAViewWidget* view, int frames, int warmup, const std::function<void(int)>& step)
{
    for (int i = 0; i < warmup; ++i) {
        step(i);
        PaintOnce(view);
    }
    Finish(view);
    const auto start = Clock::now();
    for (int i = 0; i < frames; ++i) {
        step(i);
        PaintOnce(view);
    }
    Finish(view);
    return Seconds(start) / frames;
}

// A rubber band as tools draw it over their cached frame.
class RubberBand : public CORVAInteractionElement {
public:
    void Draw() override
    {
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        glColor3f(1.0f, 1.0f, 0.0f);
        glBegin(GL_LINE_LOOP);
        glVertex3f(-10.0f + shift, -10.0f, 0.0f);
        glVertex3f(10.0f + shift, -10.0f, 0.0f);
        glVertex3f(10.0f + shift, 10.0f, 0.0f);
        glVertex3f(-10.0f + shift, 10.0f, 0.0f);
        glEnd();
    }
    float shift = 0.0f;
};

}   // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir home;
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        ::setenv(v, (home.path().toStdString() + "/" + v).c_str(), 1);
    orvena::app::ConfigureOpenGL();
    QApplication qt(argc, argv);
    std::setlocale(LC_NUMERIC, "C");

    // English, so that no message about the German catalogue waits for an answer.
    QSettings(QSettings::IniFormat, QSettings::UserScope, "Norwick", "Lumidra base").setValue("Settings/Language", 0);
    CORVAQtApp app;
    app.SetShowSplash(false);
    if (!app.InitInstance({})) {
        std::printf("the program did not start (no display?); nothing measured\n");
        return 1;
    }
    CMainFrame* frame = app.GetMainFrame();
    frame->showNormal();
    frame->resize(1024, 800);
    // Paints reach the screen only once the window is exposed.
    for (int i = 0; i < 300 && !(frame->windowHandle() && frame->windowHandle()->isExposed()); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
    CORVAViewWidget* view = frame->GetMainView();
    PaintOnce(view);
    if (!view->HasValidContext()) {
        std::printf("no OpenGL context for the view; nothing measured\n");
        return 1;
    }
    view->MakeCurrent();
    std::printf("renderer: %s, view %d x %d\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)), view->width(),
                view->height());
    CORVADoc* doc = app.GetDocument();

    // ---- open a 1 M-triangle STL and draw its first frame ----
    const std::string stl = home.path().toStdString() + "/jaw_1m.stl";
    {
        CObjTriMesh jaw = orvena::test::MakeSyntheticJaw(1000000);
        CORVAExportData exporter;
        if (exporter.WriteBinarySTL(stl, jaw) != 0) {
            std::printf("could not write %s\n", stl.c_str());
            return 1;
        }
    }
    const auto open = Clock::now();
    if (!app.LoadFileByName(stl)) {
        std::printf("could not open %s\n", stl.c_str());
        return 1;
    }
    const double loaded = Seconds(open);
    if (!PaintOnce(view))
        std::printf("the view did not paint; the figures below are not paints\n");
    Finish(view);
    const double firstFrame = Seconds(open);
    auto* jaw1m = static_cast<CObjTriMesh*>(doc->GetObjects().GetFirst());
    std::printf("open to first frame, %d triangles: %.3f s (reading %.3f s, drawing %.3f s; goal 1.5 s)\n",
                jaw1m->GetNumTriangles(), firstFrame, loaded, firstFrame - loaded);

    // ---- pick on it ----
    {
        CORVAInteractionElement picker;
        picker.m_pView = view;
        picker.SetObjectList({jaw1m});
        // Aim at a vertex of the mesh, so that the pick box is on it.
        const CORVAPt& p = jaw1m->m_vPoints[jaw1m->m_vPoints.size() / 3];
        int x = 0, y = 0;
        view->GetOpenGL().WorldToClient(p.x, p.y, p.z, x, y);
        std::vector<SelectionHit> hits;
        picker.SelectHits(x, y, hits);   // warm-up
        const int runs = 5;
        const auto start = Clock::now();
        for (int i = 0; i < runs; ++i) {
            hits.clear();
            picker.SelectHits(x, y, hits);
        }
        const double select = Seconds(start) / runs;
        int point = -1, element = -1;
        float hit[3];
        const auto rayStart = Clock::now();
        CORVAObject* rayHit = picker.PickObjectAt(x, y, point, element, hit);
        const double ray = Seconds(rayStart);
        std::printf("selection-buffer pick: %.1f ms (%zu hits; goal 100 ms); ray pick %.1f ms (%s)\n", 1e3 * select,
                    hits.size(), 1e3 * ray, rayHit ? "hit" : "miss");
    }

    // ---- turn a 2 M-triangle jaw ----
    doc->OnClearAll();
    doc->AddObject(nullptr, new CObjTriMesh(orvena::test::MakeSyntheticJaw(2000000)), 0);
    doc->UpdateAllViews(0);
    const int n =
        doc->GetObjects().GetFirst() ? static_cast<CObjTriMesh*>(doc->GetObjects().GetFirst())->GetNumTriangles() : 0;
    auto turn = [&](int) { view->GetOpenGL().RotateFree(6, 2); };
    app.m_Settings.m_nReduce = 0;
    const double full = PaintSeconds(view, 10, 3, turn);
    std::printf("turning %d triangles, full render: %8.1f ms/frame %7.2f fps\n", n, 1e3 * full, 1.0 / full);

    // Reduce on: a right drag draws the reduced pass.
    app.m_Settings.m_nReduce = 1;
    view->OnRButtonDown(200, 200, CORVAView::MK_RBUTTON);
    int x = 200;
    const double reduced = PaintSeconds(view, 30, 3, [&](int) {
        x += 4;
        view->OnMouseMove(x, 200, CORVAView::MK_RBUTTON);
    });
    view->OnRButtonUp(x, 200, 0);
    std::printf("turning with Reduce, during the drag: %8.1f ms/frame %7.2f fps\n", 1e3 * reduced, 1.0 / reduced);
    app.m_Settings.m_nReduce = 0;

    // A tool's rubber band over the cached frame, against full renders of the same view.
    RubberBand band;
    frame->SetInteractionElement(&band);
    view->repaint();
    const double fullWithTool = PaintSeconds(view, 10, 2, [&](int i) { band.shift = static_cast<float>(i % 20); });
    view->CaptureCachedFrame();
    const double overlay = PaintSeconds(view, 60, 5, [&](int i) { band.shift = static_cast<float>(i % 20); });
    view->FreeCachedFrame();
    frame->SetInteractionElement(nullptr);
    std::printf("rubber band, full render:        %8.2f ms/frame %7.2f fps\n", 1e3 * fullWithTool, 1.0 / fullWithTool);
    std::printf("rubber band over cached frame:   %8.2f ms/frame %7.2f fps\n", 1e3 * overlay, 1.0 / overlay);
    std::printf("overlay-only paint vs full render: %.1fx faster (goal >= 10)\n", fullWithTool / overlay);
    app.ExitInstance();
    return 0;
}
