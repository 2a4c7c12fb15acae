// Drawing a 2,000,000-triangle mesh in shaded mode into an offscreen EGL
// pbuffer: immediate mode (display lists off, so from vertex arrays), the
// first draw with the cache on (vertex arrays, nothing compiled), the idle
// work that compiles its lists chunk by chunk, and the display-list
// redraws; then one
// pick at the centre of the view through the selection buffer and through
// the CPU ray pick. The last line is the redraw speed-up (goal: at least 5).
// On a software renderer (Mesa llvmpipe) the rasteriser's per-triangle setup
// dominates both paths, so the culled-faces line shows what the list saves.

#include <GL/gl.h>
#include <GL/glu.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "objects/CObjTriMesh.h"
#include "support/GLContext.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
// 1000 x 1000 quads, two triangles each.
constexpr int kQuads = 1000;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// A wavy height field over [0, 100] x [0, 100] mm.
void BuildMesh(CObjTriMesh& mesh)
{
    const int n = kQuads + 1;
    mesh.ReserveTrianglesAndPoints(2 * kQuads * kQuads, n * n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            CORVAPt p;
            p.x = 0.1f * static_cast<float>(i);
            p.y = 0.1f * static_cast<float>(j);
            p.z = 2.0f * std::sin(0.2f * p.x) * std::cos(0.15f * p.y);
            mesh.AddVertex(p);
        }
    for (int j = 0; j < kQuads; ++j)
        for (int i = 0; i < kQuads; ++i) {
            const int a = j * n + i, b = a + 1, c = a + n + 1, d = a + n;
            mesh.m_vTriangles.emplace_back(a, b, c);
            mesh.m_vTriangles.emplace_back(a, c, d);
        }
    // Normals and crease normals before timing: the first frame measures drawing only.
    mesh.UpdateNormals(true);
    mesh.ComputeBoundingBox();
    mesh.SetDisplayMode(dispMeshDefault);
}

void SetupView()
{
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-5.0, 105.0, -5.0, 105.0, -100.0, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const GLfloat toViewer[4] = {0.3f, 0.3f, 1.0f, 0.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, toViewer);
    const GLfloat colour[4] = {0.8f, 0.8f, 0.75f, 1.0f};
    glColor4fv(colour);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, colour);
}

// One frame as a view draws it; returns its time in seconds.
double DrawFrame(CObjTriMesh& mesh)
{
    const auto start = Clock::now();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    mesh.Draw(1, 0);
    glFinish();
    return Seconds(start);
}

// The views' selection pick: 14 x 14 pixels around the point, the hit with
// the smallest minimum depth.
int SelectionPick(CObjTriMesh& mesh, int x, int y, unsigned& minDepth)
{
    static std::vector<GLuint> buffer(100000);
    glSelectBuffer(static_cast<GLsizei>(buffer.size()), buffer.data());
    glRenderMode(GL_SELECT);
    glInitNames();
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluPickMatrix(x, y, 14.0, 14.0, viewport);
    glOrtho(-5.0, 105.0, -5.0, 105.0, -100.0, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glPushName(static_cast<GLuint>(mesh.GetId()));
    glPushName(0);
    mesh.Draw(1, 0);
    glPopName();
    glPopName();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    const GLint hits = glRenderMode(GL_RENDER);
    int best = -1;
    const GLuint* record = buffer.data();
    for (GLint h = 0; h < hits; ++h) {
        if (best < 0 || record[1] < minDepth) {
            best = static_cast<int>(record[3]);
            minDepth = record[1];
        }
        record += 3 + record[0];
    }
    return best;
}

}   // namespace

int main()
{
    orvena::test::GLContext gl(kWidth, kHeight);
    if (!gl.IsValid()) {
        std::printf("no headless OpenGL context (EGL surfaceless); nothing measured\n");
        return 0;
    }
    std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    CObjTriMesh mesh;
    mesh.SetId(1);
    const auto built = Clock::now();
    BuildMesh(mesh);
    std::printf("mesh: %d points, %d triangles (built with normals and creases in %.2f s)\n", mesh.GetNumPoints(),
                mesh.GetNumTriangles(), Seconds(built));
    SetupView();

    constexpr int kFrames = 5;
    mesh.SetDisplayListCaching(false);
    double immediate = 0.0;
    for (int f = 0; f < kFrames; ++f)
        immediate += DrawFrame(mesh);
    immediate /= kFrames;
    std::printf("display lists off (vertex arrays): %7.1f ms/frame  %6.2f fps\n", 1e3 * immediate, 1.0 / immediate);

    mesh.SetDisplayListCaching(true);
    const double first = DrawFrame(mesh);
    const auto compileStart = Clock::now();
    int steps = 0;
    while (mesh.HasPendingDrawWork()) {
        mesh.DoPendingDrawWork(0.04);
        ++steps;
    }
    glFinish();
    const double compile = Seconds(compileStart);
    double redraw = 0.0;
    for (int f = 0; f < kFrames; ++f)
        redraw += DrawFrame(mesh);
    redraw /= kFrames;
    std::printf("first draw (vertex arrays):      %8.1f ms\n", 1e3 * first);
    std::printf("idle work compiling the lists:   %8.1f ms in %d steps\n", 1e3 * compile, steps);
    std::printf("display-list redraw:             %8.1f ms/frame  %6.2f fps\n", 1e3 * redraw, 1.0 / redraw);

    // The same frames with every face culled: what remains is the cost of
    // handing the geometry to GL and transforming it, without the
    // rasteriser's per-triangle setup (single-threaded in software renderers).
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT_AND_BACK);
    mesh.SetDisplayListCaching(false);
    double culledImmediate = 0.0;
    for (int f = 0; f < kFrames; ++f)
        culledImmediate += DrawFrame(mesh);
    culledImmediate /= kFrames;
    mesh.SetDisplayListCaching(true);
    double culledList = 0.0;
    for (int f = 0; f < kFrames; ++f)
        culledList += DrawFrame(mesh);
    culledList /= kFrames;
    glDisable(GL_CULL_FACE);
    std::printf("all faces culled: lists off %.1f ms/frame, display list %.1f ms/frame (%.1fx)\n",
                1e3 * culledImmediate, 1e3 * culledList, culledImmediate / culledList);

    // Pick the point under the view centre.
    const int px = kWidth / 2, py = kHeight / 2;
    unsigned minDepth = 0;
    auto start = Clock::now();
    const int selected = SelectionPick(mesh, px, py, minDepth);
    const double selectionTime = Seconds(start);
    const float S[3] = {-5.0f + 110.0f * (static_cast<float>(px) + 0.5f) / kWidth,
                        -5.0f + 110.0f * (static_cast<float>(py) + 0.5f) / kHeight, 99.0f};
    const float D[3] = {0.0f, 0.0f, 1.0f};
    int vertex = -1, triangle = -1;
    float hit[3] = {0.0f, 0.0f, 0.0f};
    start = Clock::now();
    const float t = mesh.PickChecked(S, D, 0.01f, &vertex, &triangle, hit);
    const double rayTime = Seconds(start);
    std::printf("selection-buffer pick: %8.1f ms  (object %d, min depth %u)\n", 1e3 * selectionTime, selected,
                minDepth);
    std::printf("CPU ray pick:          %8.1f ms  (t %.3f, triangle %d, vertex %d, at %.3f %.3f %.3f)\n", 1e3 * rayTime,
                static_cast<double>(t), triangle, vertex, static_cast<double>(hit[0]), static_cast<double>(hit[1]),
                static_cast<double>(hit[2]));

    std::printf("display-list redraw vs first draw: %.1fx faster (goal >= 5)\n", first / redraw);
    return 0;
}
