// Drawing and picking of CObjPointCloud: GL points or an open line strip
// over the pointed-to positions, and the same point pick as CObjPtCloud.
// Draw flags do not apply to this class. Null entries of the list are skipped.

#include <GL/gl.h>

#include <algorithm>

#include "core/CORVAApp.h"
#include "objects/CObjPointCloud.h"
#include "objects/CloudPickRule.h"

namespace {

// The object's own application comes first and the current one is the fallback; the result can
// still be null, which both callers handle.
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

}   // namespace

float CObjPointCloud::RayPointTest(const float* P, const float* S, const float* D, float tolerance2) const
{
    float e, along2;
    orvena::objects::RayFoot(P, S, D, e, along2);
    return e <= tolerance2 ? along2 : -1.0f;
}

float CObjPointCloud::Pick(const float* S, const float* D, float tolerance2, int* pnIndex, int* pnElement,
                           float* pHitPoint)
{
    if (m_vPoints.empty())
        return -1.0f;
    // The lambda maps an index to the address of the point's x, or to null for an empty entry, so
    // the pick routine shared with other clouds needs no knowledge of this list.
    CORVAPoint* const* points = m_vPoints.data();
    return orvena::objects::PickNearestCloudPoint(
        m_vPoints.size(), [points](size_t i) { return points[i] ? &points[i]->x : nullptr; }, S, D, tolerance2, pnIndex,
        pnElement, pHitPoint);
}

void CObjPointCloud::Draw(int pass, int)
{
    switch (pass) {
    case 1:
        if (m_nDisplayMode == dispPoints)
            DrawPoints(1);
        else if (m_nDisplayMode == dispPolyline)
            DrawPolyline();
        break;
    // This pass draws its thinned points in every display mode, also for a cloud shown as a
    // polyline.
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

void CObjPointCloud::DrawPoints(int code)
{
    const size_t stride = code == 2 ? 10u : DisplayStride(*this);
    const float basePointSize = DefaultPointSize(*this);
    glPointSize(basePointSize + m_fPointSize);
    glBegin(GL_POINTS);
    // The stride counts list entries, null ones included: 25 entries with stride 10 visit 0, 10
    // and 20.
    for (size_t i = 0; i < m_vPoints.size(); i += stride)
        if (const CORVAPoint* p = m_vPoints[i])
            glVertex3f(p->x, p->y, p->z);
    glEnd();
    // Point size is global GL state, so it is put back to the default plus 1 for whatever is drawn
    // next. It can only be changed outside glBegin and glEnd.
    glPointSize(basePointSize + 1.0f);
}

void CObjPointCloud::DrawPolyline()
{
    // The point size setting doubles as line width here and is reset to 1 at the end.
    glLineWidth(m_fPointSize);
    // A line strip with a single vertex draws nothing, hence the separate GL point.
    if (m_vPoints.size() == 1) {
        if (const CORVAPoint* p = m_vPoints[0]) {
            const float basePointSize = DefaultPointSize(*this);
            glPointSize(basePointSize + m_fPointSize + 3.0f);
            glBegin(GL_POINTS);
            glVertex3f(p->x, p->y, p->z);
            glEnd();
            glPointSize(basePointSize + 1.0f);
        }
    } else if (m_vPoints.size() >= 2) {
        // Skipping a null entry does not break the strip; its two neighbours are joined directly.
        glBegin(GL_LINE_STRIP);
        for (const CORVAPoint* p : m_vPoints)
            if (p)
                glVertex3f(p->x, p->y, p->z);
        glEnd();
    }
    glLineWidth(1.0f);
}
