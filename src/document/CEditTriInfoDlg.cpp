/*
 * Shows the triangle under a click and reports its data. OnObjectPicked turns the picked element
 * index into three corner positions, a banner line and, for a mesh, measurements in the log. Draw
 * later works from these stored values and does not touch the picked object, so the overlay needs
 * no pointer that could go stale. The corners are reset at every pick before the object is
 * examined.
 */
#include "document/CEditTriInfoDlg.h"

#include <GL/gl.h>

#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "document/ToolSupport.h"
#include "objects/CORVAObject.h"
#include "objects/CObjTriMesh.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/CSTLDuplexTriangle.h"

using namespace orvena::document::tools;

namespace {

// 180 divided by pi: an angle of 1.5708 radians is logged as 90 degrees.
constexpr float kDegreesPerRadian = 57.295776f;

void SetCorner(float corner[3], float x, float y, float z)
{
    corner[0] = x;
    corner[1] = y;
    corner[2] = z;
}

}   // namespace

CEditTriInfoDlg::CEditTriInfoDlg() : CInteractionDlg(EmptyTemplate)
{
    pickMode = PickModeObjects;
    SetStatus(m_pApp, LoadString(m_pApp, PickHintString, PickHintText), 1);
    RedrawViews(m_pDoc);
}

void CEditTriInfoDlg::OnObjectPicked(CORVAObject* object, int, int elementIndex, const float point[3], int)
{
    // Stored before the checks below because Draw goes by this index alone: -1 switches the
    // overlay off, while an index that fails a later check still draws the hit point, with the
    // triangle shrunk onto it.
    triangleIndex = elementIndex;
    for (int k = 0; k < 3; ++k)
        hitPoint[k] = point[k];
    // Corners of an object that has none stay on the hit point, so that no
    // earlier triangle is drawn for this pick.
    for (auto& corner : corners)
        SetCorner(corner, point[0], point[1], point[2]);
    if (!object || elementIndex < 0)
        return;
    if (object->GetKind() == kindTriMesh) {
        const auto* mesh = static_cast<const CObjTriMesh*>(object);
        if (elementIndex >= mesh->GetNumTriangles())
            return;
        const CORVAMeshTri& t = mesh->m_vTriangles[static_cast<size_t>(elementIndex)];
        const int n = mesh->GetNumPoints();
        // All three vertex numbers are tested before a corner is written, so one bad number leaves
        // every corner on the hit point instead of a mixed triangle. With 100 points, 99 passes
        // and 100 is refused.
        if (t.i0 < 0 || t.i1 < 0 || t.i2 < 0 || t.i0 >= n || t.i1 >= n || t.i2 >= n)
            return;
        int k = 0;
        for (int32_t v : {t.i0, t.i1, t.i2}) {
            const CORVAPt& p = mesh->m_vPoints[static_cast<size_t>(v)];
            SetCorner(corners[k++], p.x, p.y, p.z);
        }
        bannerText = StrPrintf("triangle %d, vertices: %d  %d  %d", elementIndex, t.i0, t.i1, t.i2);
        const float area = m_pMathCore->ComputeTriangleArea(corners[0], corners[1], corners[2]);
        float hA = 0.0f, hB = 0.0f, hC = 0.0f;
        m_pMathCore->ComputeTriangleHeights(corners[0], corners[1], corners[2], &hA, &hB, &hC);
        // The corner being measured is the middle argument: 0, 1 and 2 in turn. For corners
        // (0,0,0), (1,0,0) and (0,1,0) the log shows 90, 45 and 45 degrees.
        const float angleA = m_pMathCore->AngleAtVertex(corners[1], corners[0], corners[2]) * kDegreesPerRadian;
        const float angleB = m_pMathCore->AngleAtVertex(corners[2], corners[1], corners[0]) * kDegreesPerRadian;
        const float angleC = m_pMathCore->AngleAtVertex(corners[0], corners[2], corners[1]) * kDegreesPerRadian;
        // Without a monitor only the log is left out; the banner text is already set.
        if (m_pMonitor) {
            m_pMonitor->Log(bannerText + "\n");
            m_pMonitor->LogFormat("area = %f, heights = %f, %f, %f\n", static_cast<double>(area),
                                  static_cast<double>(hA), static_cast<double>(hB), static_cast<double>(hC));
            m_pMonitor->LogFormat("Angles = %.2f°, %.2f°, %.2f°\n", static_cast<double>(angleA),
                                  static_cast<double>(angleB), static_cast<double>(angleC));
            m_pMonitor->LogFormat("Flag = %d\n", t.tag);
        }
    } else if (object->GetKind() == kindTriangCloud) {
        auto* cloud = static_cast<CObjTriangCloud*>(object);
        if (elementIndex >= cloud->GetNumTriangles())
            return;
        const CSTLDuplexTriangle* t = cloud->GetTriangle(elementIndex);
        if (!t)
            return;
        int k = 0;
        // k advances only for points that exist. If B is null, A fills corner 0, C fills corner 1,
        // and corner 2 stays on the hit point.
        for (const CSTLDuplexPoint* p : {t->GetPointA(), t->GetPointB(), t->GetPointC()})
            if (p)
                SetCorner(corners[k++], p->x, p->y, p->z);
        bannerText = StrPrintf("Cloud name: %s  Triangle Idx: %d", object->GetName().c_str(), elementIndex);
    }
}

void CEditTriInfoDlg::Draw()
{
    if (triangleIndex >= 0) {
        // The saved groups bring back the lighting switch and the point size at glPopAttrib.
        glPushAttrib(GL_ENABLE_BIT | GL_POINT_BIT);
        glDisable(GL_LIGHTING);
        glColor3f(1.0f, 0.0f, 0.0f);
        glBegin(GL_TRIANGLES);
        for (const auto& corner : corners)
            glVertex3fv(corner);
        glEnd();
        glColor3f(1.0f, 1.0f, 1.0f);
        glBegin(GL_LINE_LOOP);
        for (const auto& corner : corners)
            glVertex3fv(corner);
        glEnd();
        glColor3f(0.0f, 1.0f, 0.0f);
        glPointSize(DefaultPointSize(m_pApp) + 5.0f);
        glBegin(GL_POINTS);
        glVertex3fv(hitPoint);
        glEnd();
        glPointSize(DefaultPointSize(m_pApp) + 1.0f);
        glPopAttrib();
    }
    // Stands outside the test, so the banner does not depend on a triangle having been picked.
    DrawStatusBanner(bannerText);
}
