#include "objects/document/CORVAInteractionElement.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "objects/CORVAObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/LoopGrain.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVAView.h"

namespace {

// The pick box in window pixels, one pixel wider each way than the 14 x 14
// box of the pick matrix, against rounding. Geometry whose window rectangle
// misses it is clipped away in the selection pass and can never be a hit, so
// leaving it out changes no record; on a scanned jaw it leaves out nearly
// every triangle.
struct PickBox {
    double x0, x1, y0, y1;
    bool Misses(double ax, double bx, double ay, double by) const { return bx < x0 || ax > x1 || by < y0 || ay > y1; }
};

// Window x and y of every point (orthographic or not: a point behind the
// eye gets NaN and is kept).
template <class Points>
void ProjectPoints(const Points& points, const double pm[16], const int viewport[4], std::vector<float>& xy)
{
    const int64_t n = static_cast<int64_t>(points.size());
    xy.resize(static_cast<size_t>(2 * n));
    const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(n), orvena::objects::LoopGrain::Transform);
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
    for (int64_t i = 0; i < n; ++i) {
        const auto& p = points[static_cast<size_t>(i)];
        const double cx = pm[0] * p.x + pm[4] * p.y + pm[8] * p.z + pm[12];
        const double cy = pm[1] * p.x + pm[5] * p.y + pm[9] * p.z + pm[13];
        const double w = pm[3] * p.x + pm[7] * p.y + pm[11] * p.z + pm[15];
        const bool usable = w > 0.0;
        xy[static_cast<size_t>(2 * i)] =
            usable ? static_cast<float>(viewport[0] + (cx / w + 1.0) * viewport[2] / 2.0) : std::nanf("");
        xy[static_cast<size_t>(2 * i + 1)] =
            usable ? static_cast<float>(viewport[1] + (cy / w + 1.0) * viewport[3] / 2.0) : std::nanf("");
    }
}

}  // namespace

CORVAInteractionElement::CORVAInteractionElement() = default;

CORVAInteractionElement::~CORVAInteractionElement() = default;

void CORVAInteractionElement::OnClick(int, int, int) {}
void CORVAInteractionElement::OnObjectPicked(CORVAObject*, int, int, const float*, int) {}
void CORVAInteractionElement::OnBeforePick(int, int, int) {}
void CORVAInteractionElement::Draw() {}
void CORVAInteractionElement::DrawLate() {}
void CORVAInteractionElement::OnMouseMove(int, int, int) {}
bool CORVAInteractionElement::OnMouseDrag(int, int, int) { return true; }
void CORVAInteractionElement::OnEnd(bool) {}
void CORVAInteractionElement::Close() {}
void CORVAInteractionElement::Cancel() {}
void CORVAInteractionElement::Reposition() {}
bool CORVAInteractionElement::GetExtent(float&, float&, float&, float&, float&, float&) { return false; }
void CORVAInteractionElement::OnLButtonUp(int, int, int) {}
void CORVAInteractionElement::OnLButtonDown(int, int, int) {}
void CORVAInteractionElement::OnRButtonUp(int, int, int) {}
void CORVAInteractionElement::OnRButtonDown(int, int, int) {}
void CORVAInteractionElement::OnMButtonUp(int, int, int) {}
void CORVAInteractionElement::OnMButtonDown(int, int, int) {}

void CORVAInteractionElement::OnKeyDown(int virtualKey, int, int)
{
    if (virtualKey == 27)
        Cancel();
}

void CORVAInteractionElement::OnKeyUp(int, int, int) {}
bool CORVAInteractionElement::OnMouseWheel(int, int, int, int) { return false; }
void CORVAInteractionElement::OnLButtonDblClk(int, int, int) {}
bool CORVAInteractionElement::CanClose(bool) { return true; }
int CORVAInteractionElement::OnMouseWheelModel(int) { return 0; }

void CORVAInteractionElement::SetObjectList(const std::vector<CORVAObject*>& list) { objects = list; }

void CORVAInteractionElement::GetPickRay(int x, int y, float origin[3], float direction[3], float& tolerance2)
{
    origin[0] = origin[1] = origin[2] = 0.0f;
    direction[0] = direction[1] = 0.0f;
    direction[2] = 1.0f;
    tolerance2 = 0.0f;
    if (!m_pView)
        return;
    m_pView->MakeCurrent();
    const COpenGLFunc& gl = m_pView->GetOpenGL();
    gl.GetViewDirection(direction);
    float o7[3];
    if (!gl.ClientToWorld(x, y, 0.1, origin) || !gl.ClientToWorld(x + 7, y + 7, 0.1, o7))
        return;
    // The world size of a 7-pixel step in both directions.
    const float d[3] = {origin[0] - o7[0], origin[1] - o7[1], origin[2] - o7[2]};
    tolerance2 = std::max(0.0f, d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

CORVAObject* CORVAInteractionElement::PickFromList(std::vector<CORVAObject*> list, int x, int y, int& pointIndex,
                                                   int& elementIndex, float hitPoint[3], float& distance)
{
    float origin[3], direction[3], tolerance2 = 0.0f;
    GetPickRay(x, y, origin, direction, tolerance2);
    CORVAObject* best = nullptr;
    float bestDistance = 0.0f;
    for (CORVAObject* object : list) {
        if (!object)
            continue;
        int point = -1, element = -1;
        float hit[3] = {0.0f, 0.0f, 0.0f};
        const float d = object->PickChecked(origin, direction, tolerance2, &point, &element, hit);
        // The first hit stands; a later one replaces it only when strictly nearer.
        if (d < 0.0f || (best && !(d < bestDistance)))
            continue;
        best = object;
        bestDistance = d;
        pointIndex = point;
        elementIndex = element;
        if (hitPoint)
            std::memcpy(hitPoint, hit, sizeof hit);
    }
    if (best)
        distance = bestDistance;
    return best;
}

CORVAObject* CORVAInteractionElement::PickObjectAt(int x, int y, int& pointIndex, int& elementIndex,
                                                   float hitPoint[3])
{
    float distance = 0.0f;
    return PickFromList(objects, x, y, pointIndex, elementIndex, hitPoint, distance);
}

void CORVAInteractionElement::PickAndNotify(int x, int y, int flags)
{
    if (pickMode == PickModeTool) {
        OnClick(x, y, flags);
        return;
    }
    OnBeforePick(x, y, flags);
    int point = -1, element = -1;
    float hit[3] = {0.0f, 0.0f, 0.0f};
    if (CORVAObject* object = PickObjectAt(x, y, point, element, hit))
        OnObjectPicked(object, point, element, hit, flags);
}

void CORVAInteractionElement::DrawSelectionNames(int x, int y)
{
    if (!m_pView)
        return;
    const COpenGLFunc& gl = m_pView->GetOpenGL();
    // Quad axes: the view's right and up vectors, each 7 pixels long in the world.
    float right[3], up[3], a[3], b[3], c[3];
    gl.GetRightVector(right);
    gl.GetUpVector(up);
    float wx = 0.0f, wy = 0.0f;
    if (gl.ClientToWorld(x, y, 0.1, a) && gl.ClientToWorld(x + 7, y, 0.1, b) && gl.ClientToWorld(x, y + 7, 0.1, c)) {
        wx = std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) + (b[2] - a[2]) * (b[2] - a[2]));
        wy = std::sqrt((c[0] - a[0]) * (c[0] - a[0]) + (c[1] - a[1]) * (c[1] - a[1]) + (c[2] - a[2]) * (c[2] - a[2]));
    }
    for (float& v : right)
        v *= wx;
    for (float& v : up)
        v *= wy;

    double pm[16];
    {
        const double* p = gl.GetProjection();
        const double* m = gl.GetModelview();
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) {
                double sum = 0.0;
                for (int k = 0; k < 4; ++k)
                    sum += p[k * 4 + r] * m[c * 4 + k];
                pm[c * 4 + r] = sum;
            }
    }
    const int* viewport = gl.GetViewport();
    const double wyCentre = static_cast<double>(viewport[3]) - y;
    const PickBox box{x - 8.0, x + 8.0, wyCentre - 8.0, wyCentre + 8.0};
    std::vector<float> xy;
    // NaN (a point behind the eye) compares false and keeps its triangle.
    auto missesBox = [&](float ax, float bx, float ay, float by) { return box.Misses(ax, bx, ay, by); };

    for (size_t i = 0; i < objects.size(); ++i) {
        CORVAObject* object = objects[i];
        if (!object)
            continue;
        if (object->GetKind() == kindTriMesh) {
            const auto& mesh = static_cast<const CObjTriMesh&>(*object);
            glPushName(static_cast<GLuint>(i));
            ProjectPoints(mesh.m_vPoints, pm, viewport, xy);
            for (size_t j = 0; j < mesh.m_vTriangles.size(); ++j) {
                const CORVAMeshTri& t = mesh.m_vTriangles[j];
                const float* a = &xy[2 * static_cast<size_t>(t.i0)];
                const float* b = &xy[2 * static_cast<size_t>(t.i1)];
                const float* c = &xy[2 * static_cast<size_t>(t.i2)];
                if (missesBox(std::min({a[0], b[0], c[0]}), std::max({a[0], b[0], c[0]}), std::min({a[1], b[1], c[1]}),
                              std::max({a[1], b[1], c[1]})))
                    continue;
                glPushName(static_cast<GLuint>(j));
                glBegin(GL_TRIANGLES);
                glNormal3f(t.nx, t.ny, t.nz);
                glVertex3fv(&mesh.m_vPoints[static_cast<size_t>(t.i0)].x);
                glVertex3fv(&mesh.m_vPoints[static_cast<size_t>(t.i1)].x);
                glVertex3fv(&mesh.m_vPoints[static_cast<size_t>(t.i2)].x);
                glEnd();
                glPopName();
            }
            glPopName();
        } else if (object->GetKind() == kindPtCloud) {
            const auto& cloud = static_cast<const CObjPtCloud&>(*object);
            glPushName(static_cast<GLuint>(i));
            ProjectPoints(cloud.m_vPoints, pm, viewport, xy);
            for (size_t j = 0; j < cloud.m_vPoints.size(); ++j) {
                const CORVAPt& p = cloud.m_vPoints[j];
                // The quad reaches 7 pixels (and a little) around the point.
                const float px = xy[2 * j], py = xy[2 * j + 1];
                if (missesBox(px - 8.0f, px + 8.0f, py - 8.0f, py + 8.0f))
                    continue;
                glPushName(static_cast<GLuint>(j));
                glBegin(GL_QUADS);
                glVertex3f(p.x + right[0] + up[0], p.y + right[1] + up[1], p.z + right[2] + up[2]);
                glVertex3f(p.x + right[0] - up[0], p.y + right[1] - up[1], p.z + right[2] - up[2]);
                glVertex3f(p.x - right[0] - up[0], p.y - right[1] - up[1], p.z - right[2] - up[2]);
                glVertex3f(p.x - right[0] + up[0], p.y - right[1] + up[1], p.z - right[2] + up[2]);
                glEnd();
                glPopName();
            }
            glPopName();
        }
    }
}

void CORVAInteractionElement::SelectHits(int x, int y, std::vector<SelectionHit>& hits)
{
    if (!m_pView || !m_pView->MakeCurrent())
        return;
    COpenGLFunc& gl = m_pView->GetOpenGL();
    // On the heap: 400 KB would strain the stack of the user-interface thread.
    std::vector<GLuint> buffer(SelectionBufferSize);
    glSelectBuffer(SelectionBufferSize, buffer.data());
    // The camera is applied again rather than trusting what the last paint left.
    GLint savedViewport[4];
    glGetIntegerv(GL_VIEWPORT, savedViewport);
    GLint viewport[4];
    std::memcpy(viewport, gl.GetViewport(), sizeof viewport);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glRenderMode(GL_SELECT);
    glInitNames();
    glLoadIdentity();
    gluPickMatrix(x, viewport[3] - y, 14.0, 14.0, viewport);
    gl.ApplyProjection();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadMatrixd(gl.GetModelview());
    DrawSelectionNames(x, y);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glFlush();
    const GLint count = glRenderMode(GL_RENDER);
    glViewport(savedViewport[0], savedViewport[1], savedViewport[2], savedViewport[3]);
    // A negative count: the buffer overflowed, and partial records would be
    // wrong ones; the pass reports nothing.
    if (count <= 0)
        return;
    const size_t first = hits.size();
    size_t at = 0;
    for (GLint h = 0; h < count && at + 3 <= buffer.size(); ++h) {
        const GLuint names = buffer[at];
        if (at + 3 + names > buffer.size())
            break;
        if (names >= 2) {
            SelectionHit hit;
            hit.objectPosition = static_cast<int32_t>(buffer[at + 3]);
            hit.elementIndex = static_cast<int32_t>(buffer[at + 4]);
            hit.depth = static_cast<float>(buffer[at + 1]);
            hits.push_back(hit);
        }
        at += 3 + names;
    }
    std::stable_sort(hits.begin() + static_cast<std::ptrdiff_t>(first), hits.end(),
                     [](const SelectionHit& a, const SelectionHit& b) { return a.depth < b.depth; });
}
