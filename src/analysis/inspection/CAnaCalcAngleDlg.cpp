/*
 * Collects up to three picked points and reports the angle at the second one. OnObjectPicked
 * appends to points and writes readout, and Draw shows both, so these two members carry the state
 * from click to paint. The finished triple stays on view until the next pick, which clears it
 * before adding its own point.
 */
#include "analysis/inspection/CAnaCalcAngleDlg.h"

#include <GL/gl.h>

#include "core/CORVAMathCore.h"
#include "core/CORVAString.h"
#include "document/ToolSupport.h"
#include "objects/CORVAObject.h"

namespace tools = orvena::document::tools;

namespace {

constexpr float kDegreesPerRadian = 180.0f / 3.1415927f;

void DashedLine(const std::vector<float>& points)
{
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(1, 0x0F0F);
    glLineWidth(2.0f);
    glColor3f(0.0f, 1.0f, 1.0f);
    glBegin(GL_LINE_STRIP);
    // Steps by whole points: with two points, six floats, i takes 0 and 3.
    for (size_t i = 0; i + 2 < points.size(); i += 3)
        glVertex3fv(&points[i]);
    glEnd();
    glLineWidth(1.0f);
    glDisable(GL_LINE_STIPPLE);
}

void RedPoint(const float* p, float size)
{
    glColor3f(1.0f, 0.0f, 0.0f);
    glPointSize(size);
    glBegin(GL_POINTS);
    glVertex3fv(p);
    glEnd();
}

}   // namespace

CAnaCalcAngleDlg::CAnaCalcAngleDlg() : CInteractionDlg(EmptyTemplate)
{
    pickMode = PickModeObjects;
    tools::SetStatus(m_pApp, tools::LoadString(m_pApp, tools::PickHintString, tools::PickHintText), 1);
    tools::RedrawViews(m_pDoc);
}

void CAnaCalcAngleDlg::OnObjectPicked(CORVAObject* object, int, int, const float p[3], int)
{
    if (!object)
        return;
    // Clearing before the insert keeps the vector at nine floats or fewer.
    if (points.size() >= 9)
        points.clear();
    points.insert(points.end(), p, p + 3);
    if (points.size() < 9) {
        readout = StrPrintf("Cloud name: %s,  X: %f  Y: %f  Z: %f", object->GetName().c_str(),
                            static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2]));
        return;
    }
    float u[3], v[3];
    // Both vectors start at the middle point. P1 (1,0,0), P2 (0,0,0) and P3 (0,1,0) give u =
    // (1,0,0) and v = (0,1,0), an angle of 90 degrees.
    for (int k = 0; k < 3; ++k) {
        u[k] = points[k] - points[3 + k];
        v[k] = points[6 + k] - points[3 + k];
    }
    // Normalize changes the vectors in place, and a nonzero result is taken as two coinciding
    // points. The triple is kept, so Draw still shows it.
    if (m_pMathCore->Normalize(u[0], u[1], u[2]) != 0 || m_pMathCore->Normalize(v[0], v[1], v[2]) != 0) {
        readout = CoincidentText;
        return;
    }
    const float angle = m_pMathCore->AngleBetweenVectors(u, v) * kDegreesPerRadian;
    readout = StrPrintf("Angle between lines: %.5f", static_cast<double>(angle));
}

void CAnaCalcAngleDlg::Draw()
{
    const size_t count = points.size() / 3;
    if (count > 0) {
        const float base = tools::DefaultPointSize(m_pApp);
        glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_CURRENT_BIT);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        if (count >= 2)
            DashedLine(points);
        // The points follow the line so that they lie on top of it, the depth test being off. The
        // middle one is 2 pixels larger, to mark the vertex of the angle.
        RedPoint(&points[0], base + 3.0f);
        if (count >= 2)
            RedPoint(&points[3], base + 5.0f);
        if (count == 3)
            RedPoint(&points[6], base + 3.0f);
        glPopAttrib();
    }
    DrawStatusBanner(readout);
}
