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

#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "MainWindowBench.h"
#include "document/CORVAExportData.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAInteractionElement.h"
#include "support/SyntheticJaw.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::FinishView;
using orvena::bench::PaintOnce;
using orvena::bench::PaintSeconds;
using orvena::bench::Seconds;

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
    orvena::bench::MainWindowSession session;
    if (!session.Start(argc, argv))
        return 1;
    CORVAQtApp& app = session.App();
    CMainFrame* frame = session.Frame();
    CORVAViewWidget* view = session.View();
    std::printf("renderer: %s, view %d x %d\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)), view->width(),
                view->height());
    CORVADoc* doc = app.GetDocument();

    // ---- open a 1 M-triangle STL and draw its first frame ----
    const std::string stl = session.Home() + "/jaw_1m.stl";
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
    FinishView(view);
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
