// Turning the active view to look along an object's axis or a direction.

#include <cmath>

#include "objects/CObjCircle.h"
#include "objects/CObjCone.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjEllipse.h"
#include "objects/CObjLine.h"
#include "objects/CObjPlane.h"
#include "objects/document/CORVAView.h"
#include "pointcloud/CORVAEditFunc.h"

namespace {

bool Finite3(const float v[3]) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

}   // namespace

void CORVAEditFunc::OnAlignView(CORVAObject& object)
{
    float v[3] = {0.0f, 0.0f, 0.0f};
    float a[3], b[3];
    switch (object.GetKind()) {
    case kindCylinder:
        if (auto* cylinder = dynamic_cast<CObjCylinder*>(&object)) {
            cylinder->GetBaseCenter(a[0], a[1], a[2]);
            cylinder->GetTopCenter(b[0], b[1], b[2]);
            v[0] = b[0] - a[0], v[1] = b[1] - a[1], v[2] = b[2] - a[2];
        }
        break;
    case kindCone:
        if (auto* cone = dynamic_cast<CObjCone*>(&object)) {
            cone->GetBaseCenter(a[0], a[1], a[2]);
            cone->GetTopCenter(b[0], b[1], b[2]);
            v[0] = b[0] - a[0], v[1] = b[1] - a[1], v[2] = b[2] - a[2];
        }
        break;
    case kindPlane:
        if (auto* plane = dynamic_cast<CObjPlane*>(&object))
            plane->GetNormal(v[0], v[1], v[2]);
        break;
    case kindCircle:
        if (auto* circle = dynamic_cast<CObjCircle*>(&object))
            circle->GetNormal(v[0], v[1], v[2]);
        break;
    case kindEllipse:
        if (auto* ellipse = dynamic_cast<CObjEllipse*>(&object))
            ellipse->GetNormal(v[0], v[1], v[2]);
        break;
    case kindLine:
        if (auto* line = dynamic_cast<CObjLine*>(&object)) {
            line->GetStartPoint(a[0], a[1], a[2]);
            line->GetEndPoint(b[0], b[1], b[2]);
            v[0] = b[0] - a[0], v[1] = b[1] - a[1], v[2] = b[2] - a[2];
        }
        break;
    default:
        break;
    }
    if (!Finite3(v) || m_pMathCore->Normalize(v[0], v[1], v[2]) != 0)
        return;
    AlignViewToDirection(v);
}

void CORVAEditFunc::AlignViewToDirection(const float direction[3])
{
    if (!m_pView || !Finite3(direction))
        return;
    // The rotation below takes unit vectors; a longer or shorter toward-eye
    // vector would also move the orthographic eye out of its depth range.
    float d[3] = {direction[0], direction[1], direction[2]};
    // A length whose square overflows normalises to zero.
    if (m_pMathCore->Normalize(d[0], d[1], d[2]) != 0 || !(d[0] * d[0] + d[1] * d[1] + d[2] * d[2] > 0.5f))
        return;
    float e[3], r[3], u[3];
    const COpenGLFunc& camera = m_pView->GetOpenGL();
    camera.GetViewDirection(e);
    camera.GetRightVector(r);
    camera.GetUpVector(u);
    if (m_pMathCore->Normalize(e[0], e[1], e[2]) != 0)
        return;
    // Exactly opposite vectors turn by pi about an axis perpendicular to e,
    // which lies in the screen plane: a half turn, no division by zero.
    float R[9];
    m_pMathCore->ComputeRotationBetweenVectors(e, d, R);
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    float rr[3], uu[3];
    m_pMathCore->TransformPoint(r, rr, R, zero);
    m_pMathCore->TransformPoint(u, uu, R, zero);
    m_pView->SetViewAxes(rr, uu, d);
}
