// The flawed places of a step's result in the view: the view turns to one
// place after the other and marks it over everything else.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/CORVAApp.h"
#include "core/CORVAString.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAViewSet.h"
#include "tray/wizard/CKerbixWizardDlg.h"

namespace {

constexpr int kFlawPlaceString = 61231;
// The field around a place, in mm either side of it; a view already closer
// stays as close.
constexpr float kPlaceField = 25.0f;
// The marker: a yellow dot with a red ring, the other places as red dots.
constexpr float kMarkerSize = 15.0f;
constexpr float kRingSize = 21.0f;
constexpr float kOtherSize = 7.0f;

float Length(const float v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// v minus its part along the unit vector n, made unit; false when nothing is left.
bool Across(const float v[3], const float n[3], float out[3])
{
    const float along = v[0] * n[0] + v[1] * n[1] + v[2] * n[2];
    for (int i = 0; i < 3; ++i)
        out[i] = v[i] - along * n[i];
    const float length = Length(out);
    if (!(length > 1e-4f))
        return false;
    for (int i = 0; i < 3; ++i)
        out[i] /= length;
    return true;
}

}   // namespace

CObjPtCloud* CKerbixWizardDlg::ShownFlawPlaces() const
{
    if (!m_pDoc)
        return nullptr;
    const char* name = nullptr;
    if (m_nStep == 4 || m_nStep == 5)
        name = "WorkModelFlaws";
    else if (m_nStep == 6)
        name = "InitialTrayFlaws";
    else if (m_nStep >= 7)
        name = "MergedTrayFlaws";
    if (!name)
        return nullptr;
    auto* places = dynamic_cast<CObjPtCloud*>(m_pDoc->GetObjects().FindByName(name));
    return places && !places->m_vPoints.empty() ? places : nullptr;
}

void CKerbixWizardDlg::ShowNextFlawPlace()
{
    CObjPtCloud* places = ShownFlawPlaces();
    if (!places) {
        m_nFlawPlace = -1;
        return;
    }
    const int count = static_cast<int>(places->m_vPoints.size());
    m_nFlawPlace = m_nFlawPlace < 0 || m_nFlawPlace + 1 >= count ? 0 : m_nFlawPlace + 1;
    const CORVAPt& p = places->m_vPoints[static_cast<size_t>(m_nFlawPlace)];
    const float at[3] = {p.x, p.y, p.z};
    CORVAApp* app = App();
    app->SetStatusText(StrPrintf(app->GetString(kFlawPlaceString, "Flawed place %d of %d").c_str(), m_nFlawPlace + 1,
                                 count),
                       0);
    CORVAView* view = m_pDoc->GetViewSet() ? m_pDoc->GetViewSet()->GetActiveView() : nullptr;
    if (!view)
        return;
    COpenGLFunc& camera = view->GetOpenGL();
    // Looking at the place from outside its result: from the centre of the
    // result's box through the place. A place at the centre keeps the direction.
    float toward[3], up[3], right[3];
    camera.GetViewDirection(toward);
    camera.GetUpVector(up);
    std::string result = places->GetName();
    result.resize(result.size() - std::string("Flaws").size());
    if (CORVAObject* object = m_pDoc->GetObjects().FindByName(result)) {
        float box[6];
        object->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
        float out[3] = {at[0] - 0.5f * (box[0] + box[1]), at[1] - 0.5f * (box[2] + box[3]),
                        at[2] - 0.5f * (box[4] + box[5])};
        const float length = Length(out);
        if (std::isfinite(length) && length > 1e-3f)
            for (int i = 0; i < 3; ++i)
                toward[i] = out[i] / length;
    }
    float upAcross[3];
    if (!Across(up, toward, upAcross)) {
        float other[3];
        camera.GetRightVector(other);
        if (!Across(other, toward, upAcross))
            return;
    }
    right[0] = upAcross[1] * toward[2] - upAcross[2] * toward[1];
    right[1] = upAcross[2] * toward[0] - upAcross[0] * toward[2];
    right[2] = upAcross[0] * toward[1] - upAcross[1] * toward[0];
    view->SetViewAxes(right, upAcross, toward);
    float sceneRadius = 0.0f, zoom = 0.0f;
    view->GetViewParameters(sceneRadius, zoom);
    view->ZoomToRegion(at, at, std::min(kPlaceField, sceneRadius * zoom));
    view->Redraw();
}

void CKerbixWizardDlg::DrawFlawMarkers()
{
    if (m_nFlawPlace < 0)
        return;
    CObjPtCloud* places = ShownFlawPlaces();
    if (!places)
        return;
    const size_t marked = static_cast<size_t>(m_nFlawPlace) % places->m_vPoints.size();
    glPushAttrib(GL_ENABLE_BIT | GL_POINT_BIT | GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_POINT_SMOOTH);
    const auto dot = [](const CORVAPt& p, float size, GLubyte r, GLubyte g, GLubyte b) {
        glPointSize(size);
        glColor3ub(r, g, b);
        glBegin(GL_POINTS);
        glVertex3f(p.x, p.y, p.z);
        glEnd();
    };
    for (size_t i = 0; i < places->m_vPoints.size(); ++i)
        if (i != marked)
            dot(places->m_vPoints[i], kOtherSize, 255, 32, 32);
    dot(places->m_vPoints[marked], kRingSize, 255, 32, 32);
    dot(places->m_vPoints[marked], kMarkerSize, 255, 255, 0);
    glPopAttrib();
}
