// The per-point value display and the curvature colour map on the synthetic
// jaw, drawn into an offscreen EGL pbuffer:
// - the colours of 1.3 M vertices from their values (goal: at most 5 ms);
//   one NaN in every 997 values takes the colour before it;
// - a pick in each tool: the read-out and the redraw of its overlay (the
//   coloured jaw, the marker and the legend) on the 300 k-triangle jaw (goal:
//   at most 16 ms each); on a software rasteriser the jaw's triangles bound
//   it, as they bound the plain shaded draw;
// - the coloured redraw of the 300 k jaw against the view's plain shaded
//   draw of the same mesh in the same view (display lists compiled, as the
//   views draw it); the last line is that ratio (goal: at most 1.5).
// No packaged program draws a per-vertex value display, so the goals are
// absolute.

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "analysis/curves/CCurvaturePlotDlg.h"
#include "analysis/curves/CDisplayConfValDlg.h"
#include "objects/CObjTriMesh.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

bool CreateContext()
{
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay)
        return false;
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor) || !eglBindAPI(EGL_OPENGL_API))
        return false;
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE,
                                    EGL_PBUFFER_BIT,
                                    EGL_RENDERABLE_TYPE,
                                    EGL_OPENGL_BIT,
                                    EGL_RED_SIZE,
                                    8,
                                    EGL_GREEN_SIZE,
                                    8,
                                    EGL_BLUE_SIZE,
                                    8,
                                    EGL_DEPTH_SIZE,
                                    24,
                                    EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count < 1)
        return false;
    const EGLint contextAttribs[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                     EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT)
        return false;
    const EGLint surfaceAttribs[] = {EGL_WIDTH, kWidth, EGL_HEIGHT, kHeight, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttribs);
    return surface != EGL_NO_SURFACE && eglMakeCurrent(display, surface, surface, context);
}

// The jaw's box filling the view, lit from the viewer's side.
void SetupView(const CObjTriMesh& mesh)
{
    float b[6];
    mesh.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    const double pad = 0.05 * std::max(b[1] - b[0], b[3] - b[2]);
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(b[0] - pad, b[1] + pad, b[2] - pad, b[3] + pad, -1000.0, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const GLfloat toViewer[4] = {0.3f, 0.3f, 1.0f, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, toViewer);
    const GLfloat colour[4] = {0.8f, 0.8f, 0.75f, 1.0f};
    glColor4fv(colour);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, colour);
    glEnable(GL_DEPTH_TEST);
}

// The best of `frames` runs of f, with a finished frame each.
template <class F>
double BestFrame(int frames, F f)
{
    double best = 1e30;
    for (int k = 0; k < frames; ++k) {
        const auto start = Clock::now();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        f(k);
        glFinish();
        best = std::min(best, Seconds(start));
    }
    return best;
}

// Heights over the jaw's box, from -1 at the bottom to 2 at the top.
std::vector<float> HeightValues(const CObjTriMesh& mesh)
{
    float b[6];
    mesh.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    std::vector<float> values;
    values.reserve(mesh.m_vPoints.size());
    for (const CORVAPt& p : mesh.m_vPoints)
        values.push_back(-1.0f + 3.0f * (p.z - b[4]) / std::max(b[5] - b[4], 1e-6f));
    return values;
}

}   // namespace

int main()
{
    // Colours of 1.3 M vertices: the heights of the large jaw's vertices, twice.
    CObjTriMesh large = orvena::bench::MakeJaw(orvena::bench::kLargeJawTriangles);
    large.ComputeBoundingBox();
    std::vector<float> largeValues = HeightValues(large);
    largeValues.insert(largeValues.end(), largeValues.begin(), largeValues.end());
    for (size_t i = 0; i < largeValues.size(); i += 997)
        largeValues[i] = std::nanf("");
    const CDisplayConfValDlg::Range range = CDisplayConfValDlg::ComputeRange(largeValues);
    std::vector<float> rgb;
    const double colours = orvena::bench::BestSeconds(10, [&] {
        CDisplayConfValDlg::ComputeColours(largeValues, range, true, largeValues.size(), rgb);
    });
    std::printf("colours of %zu vertices (%d threads): %.2f ms (goal <= 5 ms)\n", largeValues.size(),
                omp_get_max_threads(), 1e3 * colours);

    if (!CreateContext()) {
        std::printf("no headless OpenGL context (EGL surfaceless); nothing drawn\n");
        return 0;
    }
    std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    CObjTriMesh jaw = orvena::bench::MakeJaw(orvena::bench::kJawTriangles);
    jaw.SetId(1);
    jaw.SetName("Jaw");
    jaw.UpdateNormals(true);
    jaw.ComputeBoundingBox();
    jaw.SetDisplayMode(dispMeshDefault);
    std::printf("jaw: %d points, %d triangles\n", jaw.GetNumPoints(), jaw.GetNumTriangles());
    SetupView(jaw);

    // The view's plain shaded draw, lists compiled.
    jaw.SetDisplayListCaching(true);
    jaw.Draw(1, 0);
    while (jaw.HasPendingDrawWork())
        jaw.DoPendingDrawWork(0.04);
    glFinish();
    const double plain = BestFrame(10, [&](int) { jaw.Draw(1, 0); });

    auto* display = new CDisplayConfValDlg;
    display->SetObjectList({&jaw});
    display->Title = "Curvature Plot";
    display->SetValues(HeightValues(jaw));
    display->Create(CDisplayConfValDlg::IDD);
    const double coloured = BestFrame(10, [&](int) { display->Draw(); });
    const float hit[3] = {0.0f, 0.0f, 0.0f};
    const double displayPick = BestFrame(10, [&](int k) {
        display->OnObjectPicked(&jaw, (k * 7919) % jaw.GetNumPoints(), -1, hit, 0);
        display->Draw();
    });
    const auto readStart = Clock::now();
    for (int k = 0; k < 1000; ++k)
        display->OnObjectPicked(&jaw, (k * 7919) % jaw.GetNumPoints(), -1, hit, 0);
    const double readOut = Seconds(readStart) / 1000.0;
    std::printf("value display: pick and overlay redraw %.2f ms (goal <= 16 ms), read-out alone %.4f ms\n",
                1e3 * displayPick, 1e3 * readOut);
    // The same without lighting ("Shading" off).
    display->GetWindow()->SetCheck(CDisplayConfValDlg::IDC_SHADING, 0);
    display->OnCommand(CDisplayConfValDlg::IDC_SHADING, NotifyClicked);
    const double unlit = BestFrame(10, [&](int) { display->Draw(); });
    std::printf("value display without shading: redraw %.2f ms\n", 1e3 * unlit);
    display->OnOK();

    std::vector<CSectionCurvature> records(static_cast<size_t>(jaw.GetNumPoints()));
    const std::vector<float> heights = HeightValues(jaw);
    for (size_t i = 0; i < records.size(); ++i) {
        const float c = heights[i];
        records[i] = {c,
                      c >= 0 ? 2 * c : -1.0f,
                      c >= 0 ? 1.0f : 2 * c,
                      c >= 0 ? c / 2 : -1.0f,
                      c >= 0 ? 1.0f : c / 2,
                      static_cast<uint8_t>(i % 50 != 0)};
    }
    auto* plot = new CCurvaturePlotDlg;
    plot->SetObjectList({&jaw});
    plot->SetCurvatures(records);
    plot->Create(CCurvaturePlotDlg::IDD);
    const double plotPick = BestFrame(10, [&](int k) {
        plot->OnObjectPicked(&jaw, (k * 7919) % jaw.GetNumPoints(), -1, hit, 0);
        plot->Draw();
    });
    std::printf("curvature plot: pick and overlay redraw %.2f ms (goal <= 16 ms)\n", 1e3 * plotPick);
    plot->OnCancel();

    std::printf("plain shaded draw %.2f ms, coloured redraw %.2f ms\n", 1e3 * plain, 1e3 * coloured);
    std::printf("coloured redraw / plain shaded draw: %.2f (goal <= 1.5)\n", coloured / plain);
    return 0;
}
