/*
 * Lets the user pick objects one after another and shows the angle between the two of each pair.
 * Picks arrive in OnObjectPicked, which keeps the count and both object pointers; every second
 * pick runs MeasureAngle, and Draw highlights the current picks and shows the banner text.
 * Cylinders, planes, lines and cones have a direction to compare, other kinds do not.
 */
#include "document/CObjAngleDlg.h"

#include <GL/gl.h>

#include <cmath>

#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "document/ToolSupport.h"
#include "objects/CORVAObject.h"
#include "objects/CObjCone.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjLine.h"
#include "objects/CObjPlane.h"
#include "objects/document/CORVAViewSet.h"

using namespace orvena::document::tools;

namespace {

// Converts radians to degrees: 1.5708 becomes about 90.
constexpr float kDegreesPerRadian = 57.295776f;

// The object's axis, normal or direction; false for other kinds (zero vector).
bool DirectionOf(CORVAObject& object, float d[3])
{
    d[0] = d[1] = d[2] = 0.0f;
    switch (object.GetKind()) {
    case kindCylinder:
        static_cast<CObjCylinder&>(object).GetDirection(d[0], d[1], d[2]);
        return true;
    case kindPlane:
        static_cast<CObjPlane&>(object).GetNormal(d[0], d[1], d[2]);
        return true;
    case kindLine:
        static_cast<CObjLine&>(object).GetDirection(d[0], d[1], d[2]);
        return true;
    case kindCone:
        static_cast<CObjCone&>(object).GetAxis(d[0], d[1], d[2]);
        return true;
    default:
        return false;
    }
}

bool Normalise(float d[3])
{
    const float l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Written as a negated comparison so that a NaN length is rejected along with zero. On false
    // the vector is left unchanged.
    if (!(l > 0.0f))
        return false;
    for (int k = 0; k < 3; ++k)
        d[k] /= l;
    return true;
}

}   // namespace

CObjAngleDlg::CObjAngleDlg() : CInteractionDlg(EmptyTemplate)
{
    pickMode = PickModeObjects;
    pickCount = 0;
    SetStatus(m_pApp, LoadString(m_pApp, PickHintString, PickHintText), 1);
    RedrawViews(m_pDoc);
}

// Returns the angle in degrees, or -1 if either object has no direction or one of zero length. The
// monitor only receives the log; without it the result is the same.
float CObjAngleDlg::MeasureAngle(CORVAObject& first, CORVAObject& second)
{
    if (m_pMonitor) {
        m_pMonitor->Log("*** Angle between objects\n");
        for (CORVAObject* o : {&first, &second}) {
            std::string info;
            o->GetInfo(info);
            m_pMonitor->LogFormat(o == &first ? "*Object1: %s\n" : "*Object2: %s\n", o->GetName().c_str());
            m_pMonitor->Log(info);
        }
    }
    float a[3], b[3];
    // Both directions are fetched before any test, because the log below prints both even when one
    // kind is unsupported and its vector is zero.
    const bool hasA = DirectionOf(first, a);
    const bool hasB = DirectionOf(second, b);
    if (m_pMonitor) {
        m_pMonitor->LogFormat("dir = %f, %f, %f\n", static_cast<double>(a[0]), static_cast<double>(a[1]),
                              static_cast<double>(a[2]));
        m_pMonitor->LogFormat("dir = %f, %f, %f\n", static_cast<double>(b[0]), static_cast<double>(b[1]),
                              static_cast<double>(b[2]));
        // Logged before normalising, so this is the raw dot product, not the cosine: (0, 0, 2) and
        // (0, 0, 3) give 6.
        m_pMonitor->LogFormat("sp = %f\n", static_cast<double>(a[0] * b[0] + a[1] * b[1] + a[2] * b[2]));
    }
    // Cylinder and cone axes come unscaled; the angle wants unit vectors.
    float angle = -1.0f;
    if (hasA && hasB && Normalise(a) && Normalise(b))
        angle = m_pMathCore->AngleBetweenVectors(a, b) * kDegreesPerRadian;
    if (m_pMonitor)
        m_pMonitor->LogFormat("The angle is: %.2f°\n\n", static_cast<double>(angle));
    return angle;
}

void CObjAngleDlg::OnObjectPicked(CORVAObject* object, int, int, const float*, int)
{
    if (!object)
        return;
    // The newest pick is always held in secondObject. An odd count means one pick is waiting, so
    // it moves to firstObject and the pair is complete. A third pick finds the count at 2 and
    // starts a new pair with count 1.
    if (pickCount % 2 == 1) {
        firstObject = secondObject;
        secondObject = object;
        pickCount = 2;
        const float angle = MeasureAngle(*firstObject, *secondObject);
        // The bracketed value is the supplementary angle, since the sign of an axis or normal can
        // be arbitrary: 30.00° is shown with 150.00°.
        bannerText = StrPrintf("Angle: %.2f° (%.2f°)", static_cast<double>(angle), 180.0 - angle);
    } else {
        secondObject = object;
        pickCount = 1;
        bannerText = StrPrintf("Object name: %s", object->GetName().c_str());
    }
}

void CObjAngleDlg::Draw()
{
    if (pickCount == 0)
        bannerText.clear();
    // With one pick only secondObject is current; firstObject may still point to an object of the
    // previous pair, so it is drawn only at a count of 2.
    if (pickCount >= 1 && secondObject)
        secondObject->Draw(7, 0);
    if (pickCount == 2 && firstObject)
        firstObject->Draw(7, 0);
    DrawStatusBanner(bannerText);
}

void CObjAngleDlg::PostNcDestroy()
{
    // A zero count makes Draw skip both stored object pointers and clear the banner.
    pickCount = 0;
    if (m_pDoc && m_pDoc->GetViewSet())
        m_pDoc->GetViewSet()->ClearSelectedObjects();
    CInteractionDlg::PostNcDestroy();
}
