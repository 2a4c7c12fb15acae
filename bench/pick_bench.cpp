// Pick latency of the tools' combined pick on a 1,000,000-triangle synthetic
// jaw, rendered offscreen through an EGL pbuffer: the selection-buffer pass
// as the element runs it (triangles that cannot reach the 14-pixel pick box
// are left out before submission), against the peer in the same process,
// the same pass submitting every triangle under its names. Goal: a pick in
// under 100 ms. The last line is the speed-up over the full submission.

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "objects/CObjTriMesh.h"
#include "objects/document/CORVAInteractionElement.h"
#include "objects/document/CORVAView.h"
#include "support/GLContext.h"
#include "support/SyntheticJaw.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kTriangles = 1000000;
constexpr int kRuns = 5;

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// The peer: the same selection pass with every triangle submitted.
int FullSubmission(const CORVAView& view, const CObjTriMesh& mesh, int x, int y)
{
    std::vector<GLuint> buffer(CORVAInteractionElement::SelectionBufferSize);
    glSelectBuffer(static_cast<GLsizei>(buffer.size()), buffer.data());
    GLint viewport[4] = {0, 0, kWidth, kHeight};
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glRenderMode(GL_SELECT);
    glInitNames();
    glLoadIdentity();
    gluPickMatrix(x, kHeight - y, 14, 14, viewport);
    glMultMatrixd(view.GetProjectionMatrix());
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadMatrixd(view.GetModelviewMatrix());
    glPushName(0);
    for (int j = 0; j < mesh.GetNumTriangles(); ++j) {
        glPushName(static_cast<GLuint>(j));
        glBegin(GL_TRIANGLES);
        CORVAInteractionElement::EmitTriangle(mesh, j);
        glEnd();
        glPopName();
    }
    glPopName();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    return glRenderMode(GL_RENDER);
}

}   // namespace

int main()
{
    orvena::test::GLContext gl(kWidth, kHeight);
    if (!gl.IsValid()) {
        std::printf("no offscreen OpenGL context\n");
        return 1;
    }
    CObjTriMesh mesh = orvena::test::MakeSyntheticJaw(kTriangles);
    mesh.ComputeBoundingBox();
    float b[6];
    mesh.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    const double cx = 0.5 * (b[0] + b[1]), cy = 0.5 * (b[2] + b[3]), cz = 0.5 * (b[4] + b[5]);
    const double half = 0.6 * std::max(b[1] - b[0], b[3] - b[2]);
    // Orthographic, looking down -z at the jaw's middle.
    const double sx = 1.0 / half, sy = sx * kWidth / kHeight;
    const double depth = 2.0 * (b[5] - b[4]) + 10.0;
    const double projection[16] = {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, -1.0 / depth, 0, 0, 0, 0, 1};
    const double modelview[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -cx, -cy, -cz, 1};
    const int viewportSize[4] = {0, 0, kWidth, kHeight};
    CORVAView view;
    view.OnSize(kWidth, kHeight);
    view.SetCamera(modelview, projection, viewportSize);
    glViewport(0, 0, kWidth, kHeight);

    CORVAAfxObject::ScopedOverride record(nullptr, &view, nullptr);
    CORVAInteractionElement element;
    element.SetObjectList({&mesh});

    // Points along the arch: its middle and two places on the sides.
    const int points[3][2] = {{kWidth / 2, kHeight / 4}, {kWidth / 4, kHeight / 2}, {3 * kWidth / 4, kHeight / 2}};
    double best = 1e30, bestPeer = 1e30;
    int hits = 0, peerHits = 0;
    for (int run = 0; run < kRuns; ++run)
        for (const auto& p : points) {
            std::vector<SelectionHit> found;
            auto t = Clock::now();
            element.SelectHits(p[0], p[1], found);
            best = std::min(best, Milliseconds(t));
            hits = static_cast<int>(found.size());
            t = Clock::now();
            peerHits = FullSubmission(view, mesh, p[0], p[1]);
            bestPeer = std::min(bestPeer, Milliseconds(t));
        }
    int point = 0, triangle = 0;
    float hit[3];
    auto t = Clock::now();
    CORVAObject* picked = element.PickAtCursor(points[0][0], points[0][1], point, triangle, hit);
    const double combined = Milliseconds(t);

    std::printf("mesh: %d triangles\n", mesh.GetNumTriangles());
    std::printf("selection pass, culled submission: %.1f ms (%d hits at the last point)\n", best, hits);
    std::printf("selection pass, full submission (peer): %.1f ms (%d hits)\n", bestPeer, peerHits);
    std::printf("combined pick at the arch's middle: %.1f ms, %s\n", combined, picked ? "hit" : "no hit");
    std::printf("goal: a pick in under 100 ms: %s\n", combined < 100.0 ? "met" : "missed");
    std::printf("speed-up over the full submission: %.1fx\n", bestPeer / best);
    return 0;
}
