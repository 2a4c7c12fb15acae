// Drawing and picking of CObjPtCloud. Interim bodies: the points as GL points
// in pass 1 (every "DispSampling"-th point) and the bounding box in pass 7;
// the picks find nothing yet. The full drawing (polylines, tubes, arrows,
// splats, labels, normals, numbers) and the point and polyline picks replace
// these.

#include <GL/gl.h>

#include <algorithm>

#include "core/CORVAApp.h"
#include "objects/CObjPtCloud.h"

float CObjPtCloud::Pick(const float*, const float*, float, int*, int*, float*) { return -1.0f; }

float CObjPtCloud::PickPolyline(const float*, const float*, float, int* pnIndex, int* pnElement, float*)
{
    if (pnIndex)
        *pnIndex = -1;
    if (pnElement)
        *pnElement = -1;
    return -1.0f;
}

void CObjPtCloud::Draw(int pass, int label)
{
    if (label == 1 || m_vPoints.empty())
        return;
    if (pass == 1) {
        const CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
        const float basePointSize = app ? app->m_fDefaultPtSize : 0.0f;
        const size_t stride = static_cast<size_t>(std::max(1, app ? app->m_nDispSampling : 1));
        glPointSize(basePointSize + m_fPointSize);
        glBegin(GL_POINTS);
        for (size_t i = 0; i < m_vPoints.size(); i += stride)
            glVertex3f(m_vPoints[i].x, m_vPoints[i].y, m_vPoints[i].z);
        glEnd();
        glPointSize(basePointSize + 1.0f);
    } else if (pass == 7) {
        DrawBoundingBox();
    }
}
