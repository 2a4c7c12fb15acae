/*
 * Measures the distance between two picked objects and marks it in the views. OnObjectPicked keeps
 * the newest object in secondObject and, on the second pick of a pair, calls MeasureDistance. That
 * method chooses a formula by the two kinds and either fills closestPoint1 and closestPoint2 or
 * returns a negative code. Draw reads pickCount, the stored distance and the two points on each
 * repaint, so the sign of the distance decides whether the points are used.
 */
#include "document/CObjDistanceMeasureDlg.h"

#include <GL/gl.h>

#include <cmath>

#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "document/ToolSupport.h"
#include "objects/CORVAObject.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjLine.h"
#include "objects/CObjSphere.h"
#include "objects/document/CORVAViewSet.h"

using namespace orvena::document::tools;

namespace {

bool IsAxisKind(int kind) { return kind == kindCylinder || kind == kindLine; }

// A cylinder's axis from base to top centre, a line from start to end.
void SegmentOf(CORVAObject& object, float a[3], float b[3])
{
    if (object.GetKind() == kindCylinder) {
        auto& c = static_cast<CObjCylinder&>(object);
        c.GetBaseCenter(a[0], a[1], a[2]);
        c.GetTopCenter(b[0], b[1], b[2]);
    } else {
        // Anything but a cylinder is cast to a line without a check, so callers test IsAxisKind
        // first.
        auto& l = static_cast<CObjLine&>(object);
        l.GetStartPoint(a[0], a[1], a[2]);
        l.GetEndPoint(b[0], b[1], b[2]);
    }
}

}   // namespace

CObjDistanceMeasureDlg::CObjDistanceMeasureDlg() : CInteractionDlg(EmptyTemplate)
{
    pickMode = PickModeObjects;
    pickCount = 0;
    SetStatus(m_pApp, LoadString(m_pApp, PickHintString, PickHintText), 1);
    RedrawViews(m_pDoc);
}

float CObjDistanceMeasureDlg::MeasureDistance(CORVAObject& first, CORVAObject& second)
{
    if (m_pMonitor) {
        m_pMonitor->Log("*** Distance between objects\n");
        for (CORVAObject* o : {&first, &second}) {
            std::string info;
            o->GetInfo(info);
            m_pMonitor->LogFormat(o == &first ? "*Object1: %s\n" : "*Object2: %s\n", o->GetName().c_str());
            m_pMonitor->Log(info);
        }
    }
    float distance = -2.0f;
    const int k1 = first.GetKind(), k2 = second.GetKind();
    if (k1 == kindSphere && k2 == kindSphere) {
        // The radii do not enter: centres at (0, 0, 0) and (3, 4, 0) give 5 whatever the size of
        // the spheres.
        static_cast<CObjSphere&>(first).GetCenter(closestPoint1[0], closestPoint1[1], closestPoint1[2]);
        static_cast<CObjSphere&>(second).GetCenter(closestPoint2[0], closestPoint2[1], closestPoint2[2]);
        const float dx = closestPoint1[0] - closestPoint2[0], dy = closestPoint1[1] - closestPoint2[1],
                    dz = closestPoint1[2] - closestPoint2[2];
        distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    } else if ((k1 == kindSphere && IsAxisKind(k2)) || (IsAxisKind(k1) && k2 == kindSphere)) {
        // Whichever object was picked first, closestPoint1 gets the sphere's centre and
        // closestPoint2 the point on the segment. A centre at (0, 3, 0) and a line from (-5, 0, 0)
        // to (5, 0, 0) give a squared distance of 9, so the result is 3 and the second point is
        // (0, 0, 0).
        CObjSphere& sphere = static_cast<CObjSphere&>(k1 == kindSphere ? first : second);
        CORVAObject& other = k1 == kindSphere ? second : first;
        sphere.GetCenter(closestPoint1[0], closestPoint1[1], closestPoint1[2]);
        float a[3], b[3], t = 0.0f;
        SegmentOf(other, a, b);
        distance = static_cast<float>(
            std::sqrt(m_pMathCore->SquaredDistancePointSegment(closestPoint1, a, b, &t, closestPoint2)));
    } else if (IsAxisKind(k1) && IsAxisKind(k2)) {
        distance = -1.0f;
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("The distance is: %.5f\n\n", static_cast<double>(distance));
    return distance;
}

void CObjDistanceMeasureDlg::OnObjectPicked(CORVAObject* object, int, int, const float*, int)
{
    if (!object)
        return;
    // An odd count means one object is waiting for its partner. Over successive picks pickCount
    // runs 0, 1, 2, 1, 2, so a third pick opens a new pair.
    if (pickCount % 2 == 1) {
        firstObject = secondObject;
        secondObject = object;
        pickCount = 2;
        m_fDistance = MeasureDistance(*firstObject, *secondObject);
        bannerText = StrPrintf("Points distance: %.5f", static_cast<double>(m_fDistance));
    } else {
        secondObject = object;
        pickCount = 1;
        bannerText = StrPrintf("Object name: %s", object->GetName().c_str());
    }
}

void CObjDistanceMeasureDlg::Draw()
{
    if (pickCount == 0)
        bannerText.clear();
    if (pickCount >= 1 && secondObject)
        secondObject->Draw(7, 0);
    // firstObject keeps the previous pair's object while a new pair is begun; it belongs to the
    // current pair only at a count of 2.
    if (pickCount == 2 && firstObject)
        firstObject->Draw(7, 0);
    // A pair that was not measured has no closest points to show.
    if (pickCount == 2 && m_fDistance >= 0.0f) {
        // The saved groups cover the enable flags, line style, point size and colour changed
        // below, so glPopAttrib hands the view its state back.
        glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_CURRENT_BIT);
        // Without the depth test the line shows through the objects, and the points, drawn after
        // it, stay on top of its ends.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glEnable(GL_LINE_STIPPLE);
        glLineStipple(1, 0x0F0F);
        glLineWidth(2.0f);
        glColor3f(0.0f, 1.0f, 1.0f);
        glBegin(GL_LINES);
        glVertex3fv(closestPoint1);
        glVertex3fv(closestPoint2);
        glEnd();
        glDisable(GL_LINE_STIPPLE);
        glColor3f(1.0f, 0.0f, 0.0f);
        glPointSize(DefaultPointSize(m_pApp) + 3.0f);
        glBegin(GL_POINTS);
        glVertex3fv(closestPoint1);
        glVertex3fv(closestPoint2);
        glEnd();
        glPopAttrib();
    }
    DrawStatusBanner(bannerText);
}

void CObjDistanceMeasureDlg::PostNcDestroy()
{
    pickCount = 0;
    if (m_pDoc && m_pDoc->GetViewSet())
        m_pDoc->GetViewSet()->ClearSelectedObjects();
    CInteractionDlg::PostNcDestroy();
}
