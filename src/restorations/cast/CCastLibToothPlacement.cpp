#include "restorations/cast/CCastLibToothPlacement.h"

#include <GL/gl.h>

#include <cmath>

#include "core/CORVAApp.h"
#include "core/CORVAMathCore.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVAInteractionElement.h"
#include "objects/document/CORVAView.h"
#include "restorations/cast/CCastAntagonistClearance.h"

namespace cast_placement {

double AlignFactor(const CORVAApp* app) { return app ? static_cast<double>(app->m_Settings.m_fAlignFactor) : 0.5; }

bool ClientSize(const CORVAView* view, int& width, int& height)
{
    width = height = 0;
    if (!view)
        return false;
    view->GetClientSize(width, height);
    return width > 0 && height > 0;
}

bool Unproject(CORVAView* view, double x, double y, float world[3])
{
    if (!view)
        return false;
    view->MakeCurrent();
    return view->ClientToWorld(x, y, CursorDepth, world) && std::isfinite(world[0]) && std::isfinite(world[1]) &&
           std::isfinite(world[2]);
}

bool MouseRay(CORVAView* view, int x, int y, float origin[3], float direction[3])
{
    if (!Unproject(view, x, y, origin))
        return false;
    float eye[3];
    view->GetViewDirection(eye);
    const float n = std::sqrt(eye[0] * eye[0] + eye[1] * eye[1] + eye[2] * eye[2]);
    if (!(n > 0.0f) || !std::isfinite(n))
        return false;
    for (int k = 0; k < 3; ++k)
        direction[k] = -eye[k] / n;
    return true;
}

bool ScreenAxisAcross(CORVAView* view, const CORVAMathCore& math, int dx, int dy, float axis[3])
{
    float a[3], b[3];
    if (!Unproject(view, 0.0, 0.0, a) || !Unproject(view, dy, -dx, b))
        return false;
    for (int k = 0; k < 3; ++k)
        axis[k] = b[k] - a[k];
    return math.Normalize(axis[0], axis[1], axis[2]) >= 0;
}

void SetFromRowMajor(CORVAQTrafo& trafo, const float R[9], const float t[3])
{
    trafo.SetFromMatrix(R[0], R[3], R[6], R[1], R[4], R[7], R[2], R[5], R[8], t[0], t[1], t[2]);
}

void FrameTransform(const CORVAMathCore& math, const float srcPoint[3], const float dstPoint[3], const float s1[3],
                    const float d1[3], const float s2[3], const float d2[3], const float s3[3], const float d3[3],
                    CORVAQTrafo& trafo)
{
    float R[9], t[3];
    math.ComputeTransformBetweenFrames(srcPoint, dstPoint, s1, d1, s2, d2, s3, d3, R, t);
    SetFromRowMajor(trafo, R, t);
}

void RotateVector(const CORVAQTrafo& trafo, float v[3])
{
    const double x = v[0], y = v[1], z = v[2];
    for (int r = 0; r < 3; ++r)
        v[r] = static_cast<float>(trafo.m_dR[r] * x + trafo.m_dR[r + 3] * y + trafo.m_dR[r + 6] * z);
}

void TransformPoint(const CORVAQTrafo& trafo, float p[3])
{
    RotateVector(trafo, p);
    p[0] = static_cast<float>(p[0] + trafo.m_dTx);
    p[1] = static_cast<float>(p[1] + trafo.m_dTy);
    p[2] = static_cast<float>(p[2] + trafo.m_dTz);
}

void RotateByMatrix(const float R[9], float v[3])
{
    const float x = v[0], y = v[1], z = v[2];
    for (int r = 0; r < 3; ++r)
        v[r] = R[3 * r] * x + R[3 * r + 1] * y + R[3 * r + 2] * z;
}

void TakeCentre(CObjTriMesh& mesh, float centre[3])
{
    mesh.m_bCenterValid = 0;
    mesh.GetCenter(centre);
}

void DrawFrame(const float centre[3], const float a1[3], const float a2[3], const float a3[3], float halfLength)
{
    const float* axes[3] = {a1, a2, a3};
    glLineWidth(2.0f);
    glBegin(GL_LINES);
    for (int i = 0; i < 3; ++i) {
        glColor3f(i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f);
        glVertex3f(centre[0] - halfLength * axes[i][0], centre[1] - halfLength * axes[i][1],
                   centre[2] - halfLength * axes[i][2]);
        glVertex3f(centre[0] + halfLength * axes[i][0], centre[1] + halfLength * axes[i][1],
                   centre[2] + halfLength * axes[i][2]);
    }
    glEnd();
    glLineWidth(1.0f);
}

void HandleToolKey(int virtualKey, CCastAntagonistClearance& clearance, CORVAInteractionElement& tool)
{
    if (virtualKey == KeyInfo || virtualKey == KeyInfoPad) {
        tool.ToggleInfo();
        return;
    }
    clearance.HandleKey(virtualKey, tool);
}

bool PreTranslateToolKey(int virtualKey, CCastAntagonistClearance& clearance, CORVAInteractionElement& tool)
{
    if (virtualKey == CCastAntagonistClearance::KeyEnter) {
        clearance.HandleKey(virtualKey, tool);
        return true;
    }
    if (virtualKey == KeyInfo || virtualKey == KeyInfoPad) {
        tool.ToggleInfo();
        return true;
    }
    return false;
}

}   // namespace cast_placement
