#include "objects/document/CORVAInteractionElement.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "objects/CORVAObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVAView.h"

CORVAInteractionElement::CORVAInteractionElement() = default;

CORVAInteractionElement::~CORVAInteractionElement() = default;

void CORVAInteractionElement::OnClick(int, int, unsigned) {}
void CORVAInteractionElement::OnObjectPicked(CORVAObject*, int, int, const float*, unsigned) {}
void CORVAInteractionElement::OnBeforePick(int, int, unsigned) {}
void CORVAInteractionElement::Draw() {}
void CORVAInteractionElement::DrawLate() {}
void CORVAInteractionElement::OnMouseMove(int, int, unsigned) {}
bool CORVAInteractionElement::OnMouseDrag(int, int, unsigned) { return true; }
void CORVAInteractionElement::OnEnd(bool) {}
void CORVAInteractionElement::Close() {}
void CORVAInteractionElement::Cancel() {}
void CORVAInteractionElement::Reposition() {}
bool CORVAInteractionElement::GetExtent(float&, float&, float&, float&, float&, float&) { return false; }
void CORVAInteractionElement::OnLButtonUp(int, int, unsigned) {}
void CORVAInteractionElement::OnLButtonDown(int, int, unsigned) {}
void CORVAInteractionElement::OnRButtonUp(int, int, unsigned) {}
void CORVAInteractionElement::OnRButtonDown(int, int, unsigned) {}
void CORVAInteractionElement::OnMButtonUp(int, int, unsigned) {}
void CORVAInteractionElement::OnMButtonDown(int, int, unsigned) {}

void CORVAInteractionElement::OnKeyDown(unsigned key, unsigned, unsigned)
{
    if (key == 27)
        Cancel();
}

void CORVAInteractionElement::OnKeyUp(unsigned, unsigned, unsigned) {}
bool CORVAInteractionElement::OnMouseWheel(unsigned, uint16_t, int, int) { return false; }
void CORVAInteractionElement::OnLButtonDblClk(unsigned, int, int) {}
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

CORVAObject* CORVAInteractionElement::PickFromList(std::vector<CORVAObject*> list, int x, int y, int* pointIndex,
                                                   int* elementIndex, float hitPoint[3], float* distance)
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
        if (pointIndex)
            *pointIndex = point;
        if (elementIndex)
            *elementIndex = element;
        if (hitPoint)
            std::memcpy(hitPoint, hit, sizeof hit);
    }
    if (best && distance)
        *distance = bestDistance;
    return best;
}

CORVAObject* CORVAInteractionElement::PickObjectAt(int x, int y, int* pointIndex, int* elementIndex,
                                                   float hitPoint[3])
{
    return PickFromList(objects, x, y, pointIndex, elementIndex, hitPoint, nullptr);
}

void CORVAInteractionElement::PickAndNotify(int x, int y, unsigned flags)
{
    if (pickMode == PickModeTool) {
        OnClick(x, y, flags);
        return;
    }
    OnBeforePick(x, y, flags);
    int point = -1, element = -1;
    float hit[3] = {0.0f, 0.0f, 0.0f};
    if (CORVAObject* object = PickObjectAt(x, y, &point, &element, hit))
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
    for (size_t i = 0; i < objects.size(); ++i) {
        CORVAObject* object = objects[i];
        if (!object)
            continue;
        if (object->GetKind() == kindTriMesh) {
            const auto& mesh = static_cast<const CObjTriMesh&>(*object);
            glPushName(static_cast<GLuint>(i));
            for (size_t j = 0; j < mesh.m_vTriangles.size(); ++j) {
                const CORVAMeshTri& t = mesh.m_vTriangles[j];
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
            for (size_t j = 0; j < cloud.m_vPoints.size(); ++j) {
                const CORVAPt& p = cloud.m_vPoints[j];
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
    std::vector<GLuint> buffer(kSelectionBufferSize);
    glSelectBuffer(kSelectionBufferSize, buffer.data());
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
            hit.nearestDepth = static_cast<float>(buffer[at + 1]);
            hits.push_back(hit);
        }
        at += 3 + names;
    }
    std::stable_sort(hits.begin() + static_cast<std::ptrdiff_t>(first), hits.end(),
                     [](const SelectionHit& a, const SelectionHit& b) { return a.nearestDepth < b.nearestDepth; });
}
