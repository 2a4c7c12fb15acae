// Drawing and picking of CObjPointCloud. Interim bodies: the points as GL
// points in pass 1 (every "DispSampling"-th point) and the bounding box in
// pass 7; the pick finds nothing yet. The full drawing (polyline mode, pass 2)
// and the point pick replace these.

#include <GL/gl.h>

#include <algorithm>

#include "core/CORVAApp.h"
#include "objects/CObjPointCloud.h"

float CObjPointCloud::Pick(const float*, const float*, float, int*, int*, float*) { return -1.0f; }

void CObjPointCloud::Draw(int pass, int)
{
    if (pass == 1) {
        const CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
        const float basePointSize = app ? app->m_fDefaultPtSize : 0.0f;
        const size_t stride = static_cast<size_t>(std::max(1, app ? app->m_nDispSampling : 1));
        glPointSize(basePointSize + m_fPointSize);
        glBegin(GL_POINTS);
        for (size_t i = 0; i < m_vPoints.size(); i += stride)
            if (const CORVAPoint* p = m_vPoints[i])
                glVertex3f(p->x, p->y, p->z);
        glEnd();
        glPointSize(basePointSize + 1.0f);
    } else if (pass == 7) {
        DrawBoundingBox();
    }
}
