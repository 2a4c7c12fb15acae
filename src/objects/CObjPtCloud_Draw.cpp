// Drawing and picking of CObjPtCloud: points, lit spheres and squares,
// polylines, tubes and arrows in the views' passes, and the point and
// polyline picks of a view's pick ray.
//
// GL state: every helper leaves the point size at "DefaultPtSize" + 1, the
// line width at 1, lighting and light 0 off and the depth test as it found
// it. The current colour is the view's (the object's colour or its mosaic
// colour); the points' own colours are not drawn.

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/CORVAApp.h"
#include "core/CORVAString.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/CloudPickRule.h"
#include "objects/PrimitiveObjectUtils.h"
#include "objects/document/CORVAView.h"

namespace {

constexpr float kPi = 3.1415927f;

const CORVAApp* AppOf(const CORVAObject& object) { return object.m_pApp ? object.m_pApp : CORVAApp::GetCurrent(); }

float DefaultPointSize(const CORVAObject& object)
{
    const CORVAApp* app = AppOf(object);
    return app ? app->m_fDefaultPtSize : 0.0f;
}

// "DispSampling"; a stride below 1 would never advance.
size_t DisplayStride(const CORVAObject& object)
{
    const CORVAApp* app = AppOf(object);
    return static_cast<size_t>(std::max(1, app ? app->m_nDispSampling : 1));
}

// World length of the object's point size (truncated to whole pixels) at the
// view. Without a view the camera of the current GL context stands in.
float PixelRadius(const CORVAObject& object)
{
    const float size = object.m_fPointSize;
    const int pixels = (size >= 0.0f && size < 1.0e6f) ? static_cast<int>(size) : 0;
    if (object.m_pView)
        return object.m_pView->PixelsToWorldLength(pixels);
    CORVAView camera;
    camera.CaptureCameraFromGL();
    return camera.PixelsToWorldLength(pixels);
}

// Lit geometry must hide itself where it overlaps: with the depth test off
// the depth buffer still holds what earlier drawing left in it.
void ClearDepthIfTestOff()
{
    if (!glIsEnabled(GL_DEPTH_TEST))
        glClear(GL_DEPTH_BUFFER_BIT);
}

// One quadric for all spheres and tubes: a GLU quadric is client-side state,
// not tied to a context. Drawing runs on the user-interface thread only.
GLUquadric* Quadric()
{
    static const std::unique_ptr<GLUquadric, void (*)(GLUquadric*)> quadric(gluNewQuadric(), gluDeleteQuadric);
    return quadric.get();
}

// The lighting bracket of DrawSphere and DrawTube.
class LitSolid {
public:
    explicit LitSolid(int lighting) : m_depthWasOn(glIsEnabled(GL_DEPTH_TEST) == GL_TRUE)
    {
        if (lighting == 1) {
            glEnable(GL_LIGHTING);
            glEnable(GL_LIGHT0);
            glEnable(GL_DEPTH_TEST);
        }
        glPushMatrix();
    }
    ~LitSolid()
    {
        glPopMatrix();
        glDisable(GL_LIGHT0);
        glDisable(GL_LIGHTING);
        if (m_depthWasOn)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
    }
    LitSolid(const LitSolid&) = delete;
    LitSolid& operator=(const LitSolid&) = delete;

private:
    bool m_depthWasOn;
};

}   // namespace

// ---- picking ----------------------------------------------------------------------

float CObjPtCloud::RayPointTest(const float* P, const float* S, const float* D, float tolerance2) const
{
    float e, along2;
    orvena::objects::RayFoot(P, S, D, e, along2);
    return e <= tolerance2 ? along2 : -1.0f;
}

float CObjPtCloud::Pick(const float* S, const float* D, float tolerance2, int* pnIndex, int* pnElement,
                        float* pHitPoint)
{
    if (m_vPoints.empty())
        return -1.0f;
    const CORVAPt* points = m_vPoints.data();
    return orvena::objects::PickNearestCloudPoint(
        m_vPoints.size(), [points](size_t i) { return &points[i].x; }, S, D, tolerance2, pnIndex, pnElement, pHitPoint);
}

float CObjPtCloud::PickSegment(const float* A, const float* B, const float* S, const float* D, float tolerance2,
                               float* candidate) const
{
    float first[3], second[3];
    const int hits = m_pMathCore->IntersectSegmentCylinder(A, B, S, D, std::sqrt(tolerance2), first, second);
    if (hits == 2) {
        for (int k = 0; k < 3; ++k)
            candidate[k] = (first[k] + second[k]) / 2.0f;
    } else if (hits == 1) {
        // One wall crossing: one end lies inside the cylinder.
        const float dA = m_pMathCore->SquaredDistancePointLine(A, S, D);
        const float dB = m_pMathCore->SquaredDistancePointLine(B, S, D);
        const float* end = dA < dB ? A : B;
        std::copy(end, end + 3, candidate);
    } else {
        // No crossing; a segment wholly inside the cylinder is no hit either.
        return -1.0f;
    }
    return m_pMathCore->SquaredDistancePointLine(candidate, S, D);
}

float CObjPtCloud::PickPolyline(const float* S, const float* D, float tolerance2, int* pnIndex, int* pnElement,
                                float* pHitPoint)
{
    if (pnIndex)
        *pnIndex = -1;
    if (pnElement)
        *pnElement = -1;
    const size_t n = m_vPoints.size();
    if (n == 0)
        return -1.0f;
    const bool closed = (m_cDrawFlags & drawClosed) != 0 && n >= 2;
    float best = tolerance2;
    float hit[3];
    bool accepted = false;
    for (size_t i = 0; i < n; ++i) {
        const bool last = i + 1 == n;
        if (last && !closed)
            break;
        const CORVAPt& a = m_vPoints[i];
        const CORVAPt& b = m_vPoints[last ? 0 : i + 1];
        float candidate[3];
        const float d = PickSegment(&a.x, &b.x, S, D, tolerance2, candidate);
        // Strictly nearer: on equal distances the earlier segment keeps the pick.
        if (d >= 0.0f && d < best) {
            best = d;
            std::copy(candidate, candidate + 3, hit);
            if (pnIndex)
                *pnIndex = static_cast<int>(i);
            accepted = true;
        }
    }
    if (!accepted)
        return -1.0f;
    if (pHitPoint)
        std::copy(hit, hit + 3, pHitPoint);
    const float e[3] = {S[0] - hit[0], S[1] - hit[1], S[2] - hit[2]};
    return std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
}

// ---- drawing -------------------------------------------------------------------------

void CObjPtCloud::Draw(int pass, int label)
{
    if (label == 1) {
        if (!m_strLabelText.empty() && !m_vPoints.empty())
            DrawLabel(&m_vPoints[0].x);
        return;
    }
    if (m_vPoints.empty())
        return;
    switch (pass) {
    case 1:
        switch (m_nDisplayMode) {
        case dispPoints:
            DrawPoints(1);
            break;
        case dispPolyline:
            DrawPolyline();
            break;
        case dispShaded:
            DrawSplats();
            break;
        case dispPolylineWithPoints:
            DrawPolyline();
            DrawPoints(16);
            break;
        default:
            break;
        }
        if (m_cDrawFlags & drawNormals)
            DrawNormals();
        if (m_cDrawFlags & drawIndexNumbers)
            DrawPointNumbers();
        break;
    case 2:
        DrawBoundingBox();
        DrawPoints(2);
        break;
    case 7:
        DrawBoundingBox();
        break;
    default:
        break;
    }
}

void CObjPtCloud::DrawPoints(int code)
{
    const size_t stride = code == 2 ? 10u : DisplayStride(*this);
    const float factor = code == 16 ? 4.0f : 1.0f;
    const float basePointSize = DefaultPointSize(*this);
    glPointSize(basePointSize + m_fPointSize * factor);
    if (m_cDrawFlags & drawSpheres) {
        ClearDepthIfTestOff();
        DrawSpheres(code == 16 ? 2.0f : 1.0f, static_cast<int>(std::min<size_t>(stride, 0x7FFFFFFF)));
    } else {
        glBegin(GL_POINTS);
        for (size_t i = 0; i < m_vPoints.size(); i += stride)
            glVertex3f(m_vPoints[i].x, m_vPoints[i].y, m_vPoints[i].z);
        glEnd();
    }
    glPointSize(basePointSize + 1.0f);
}

void CObjPtCloud::DrawSpheres(float factor, int stride)
{
    const float radius = factor * PixelRadius(*this);
    const size_t step = static_cast<size_t>(std::max(1, stride));
    for (size_t i = 0; i < m_vPoints.size(); i += step)
        DrawSphere(&m_vPoints[i].x, radius, 1);
}

void CObjPtCloud::DrawPolyline()
{
    glLineWidth(m_fPointSize);
    const size_t n = m_vPoints.size();
    if (n == 1) {
        const float basePointSize = DefaultPointSize(*this);
        glPointSize(basePointSize + m_fPointSize + 3.0f);
        glBegin(GL_POINTS);
        glVertex3f(m_vPoints[0].x, m_vPoints[0].y, m_vPoints[0].z);
        glEnd();
        glPointSize(basePointSize + 1.0f);
    } else if (n >= 2) {
        if (m_cDrawFlags & drawSpheres) {
            DrawTubes();
        } else if ((m_cDrawFlags & drawArrow) && n == 2) {
            DrawArrows(false);
        } else if ((m_cDrawFlags & drawDoubleArrow) && n == 2) {
            DrawArrows(true);
        } else {
            glBegin(GL_LINE_STRIP);
            for (const CORVAPt& p : m_vPoints)
                glVertex3f(p.x, p.y, p.z);
            if (m_cDrawFlags & drawClosed)
                glVertex3f(m_vPoints[0].x, m_vPoints[0].y, m_vPoints[0].z);
            glEnd();
        }
    }
    glLineWidth(1.0f);
}

void CObjPtCloud::DrawTubes()
{
    const size_t n = m_vPoints.size();
    if (n < 2)
        return;
    ClearDepthIfTestOff();
    const float r = PixelRadius(*this);
    const bool closed = (m_cDrawFlags & drawClosed) != 0;
    // Joint spheres round off the bends; the open ends stay flat.
    for (size_t i = 1; i + 1 < n; ++i)
        DrawSphere(&m_vPoints[i].x, r, 1);
    if (closed) {
        DrawSphere(&m_vPoints[0].x, r, 1);
        DrawSphere(&m_vPoints[n - 1].x, r, 1);
    }
    for (size_t i = 0; i + 1 < n; ++i)
        DrawTube(&m_vPoints[i].x, &m_vPoints[i + 1].x, r, 1);
    if (closed)
        DrawTube(&m_vPoints[n - 1].x, &m_vPoints[0].x, r, 1);
}

void CObjPtCloud::DrawArrows(bool doubleArrow)
{
    if (m_vPoints.size() != 2)
        return;
    ClearDepthIfTestOff();
    const float r = PixelRadius(*this);
    const CORVAPt& p0 = m_vPoints[0];
    const CORVAPt& p1 = m_vPoints[1];
    // The first point's normal is the arrow axis; the heads are 4r long
    // either side of their point.
    const float h[3] = {4.0f * r * p0.nx, 4.0f * r * p0.ny, 4.0f * r * p0.nz};
    if (!doubleArrow)
        DrawSphere(&p1.x, r, 1);
    DrawTube(&p0.x, &p1.x, r, 1);
    const float base0[3] = {p0.x + h[0], p0.y + h[1], p0.z + h[2]};
    const float tip0[3] = {p0.x - h[0], p0.y - h[1], p0.z - h[2]};
    DrawArrowHead(base0, tip0, 4.0f * r);
    if (doubleArrow) {
        const float base1[3] = {p1.x - h[0], p1.y - h[1], p1.z - h[2]};
        const float tip1[3] = {p1.x + h[0], p1.y + h[1], p1.z + h[2]};
        DrawArrowHead(base1, tip1, 4.0f * r);
    }
}

void CObjPtCloud::DrawArrowHead(const float* base, const float* tip, float radius)
{
    const float axis[3] = {tip[0] - base[0], tip[1] - base[1], tip[2] - base[2]};
    const float L = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    // Base and tip in one place give no direction to turn the cone into.
    if (!(L > 0.0f) || !std::isfinite(L))
        return;

    // Cone on +z: base centre, tip, and 25 rim vertices counter-clockwise;
    // both fans face outwards.
    CObjTriMesh cone;
    cone.SetDisplayListCaching(false);
    cone.m_vPoints.reserve(27);
    cone.m_vTriangles.reserve(50);
    CORVAPt v;
    cone.AddVertex(v);
    v.z = L;
    cone.AddVertex(v);
    v.z = 0.0f;
    for (int i = 0; i < 25; ++i) {
        const float angle = 2.0f * kPi * static_cast<float>(i) / 25.0f;
        v.x = radius * std::cos(angle);
        v.y = radius * std::sin(angle);
        cone.AddVertex(v);
    }
    for (int e = 2; e <= 26; ++e) {
        const int next = (e - 1) % 25 + 2;
        cone.m_vTriangles.emplace_back(0, next, e);
        cone.m_vTriangles.emplace_back(1, e, next);
    }

    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float zAxis[3] = {0.0f, 0.0f, 1.0f};
    const float direction[3] = {axis[0] / L, axis[1] / L, axis[2] / L};
    float R[9], t[3];
    m_pMathCore->ComputeAlignmentTransform(origin, base, zAxis, direction, R, t, false);
    for (CORVAPt& p : cone.m_vPoints)
        m_pMathCore->TransformPoint(&p.x, &p.x, R, t);
    cone.ComputeBoundingBox();
    cone.UpdateNormals(false);
    cone.SetDisplayMode(dispMeshDefault);
    cone.Draw(1, 0);
}

void CObjPtCloud::DrawSplats()
{
    const float A = GetAveragePointDistance();
    // Below two points there is no spacing to size the squares by.
    if (A < 0.0f)
        return;
    const float h = 1.5f * A;
    const GLboolean depthWasOn = glIsEnabled(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_DEPTH_TEST);
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float zAxis[3] = {0.0f, 0.0f, 1.0f};
    const float corners[4][3] = {{-h, -h, 0.0f}, {h, -h, 0.0f}, {h, h, 0.0f}, {-h, h, 0.0f}};
    glBegin(GL_TRIANGLES);
    for (const CORVAPt& p : m_vPoints) {
        float R[9], t[3];
        m_pMathCore->ComputeAlignmentTransform(origin, &p.x, zAxis, &p.nx, R, t, false);
        float c[4][3];
        for (int k = 0; k < 4; ++k)
            m_pMathCore->TransformPoint(corners[k], c[k], R, t);
        glNormal3f(p.nx, p.ny, p.nz);
        glVertex3fv(c[0]);
        glVertex3fv(c[2]);
        glVertex3fv(c[3]);
        glVertex3fv(c[0]);
        glVertex3fv(c[1]);
        glVertex3fv(c[2]);
    }
    glEnd();
    glDisable(GL_LIGHT0);
    glDisable(GL_LIGHTING);
    if (!depthWasOn)
        glDisable(GL_DEPTH_TEST);
}

void CObjPtCloud::DrawNormals()
{
    const float A = GetAveragePointDistance();
    // Below two points the spacing that scales the segments is unknown.
    if (A < 0.0f)
        return;
    const float length = 5.0f * A;
    glLineWidth(m_fPointSize);
    glColor3f(0.0f, 1.0f, 1.0f);
    glBegin(GL_LINES);
    for (const CORVAPt& p : m_vPoints) {
        glVertex3f(p.x, p.y, p.z);
        glVertex3f(p.x + length * p.nx, p.y + length * p.ny, p.z + length * p.nz);
    }
    glEnd();
    glLineWidth(1.0f);
}

void CObjPtCloud::DrawPointNumbers()
{
    const size_t stride = DisplayStride(*this);
    glColor3f(0.0f, 0.5f, 0.25f);
    for (size_t i = 0; i < m_vPoints.size(); i += stride) {
        glRasterPos3f(m_vPoints[i].x, m_vPoints[i].y, m_vPoints[i].z);
        DrawText(StrPrintf("%d", static_cast<int>(i)), 1);
    }
}

void CObjPtCloud::DrawSphere(const float* centre, float radius, int lighting)
{
    const LitSolid bracket(lighting);
    glTranslatef(centre[0], centre[1], centre[2]);
    gluSphere(Quadric(), radius, 8, 8);
}

void CObjPtCloud::DrawTube(const float* start, const float* end, float radius, int lighting)
{
    const LitSolid bracket(lighting);
    // Also turns tubes that run along −z the right way, where the rotation
    // axis (−dy, dx, 0) vanishes.
    const float length = orvena::objects::PlaceAlongAxis(start, end);
    gluCylinder(Quadric(), radius, radius, length, 8, 1);
}
