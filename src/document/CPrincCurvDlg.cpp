#include "document/CPrincCurvDlg.h"

#include <GL/gl.h>

#include <mutex>

#include "core/CORVAPoint.h"
#include "core/CORVAString.h"
#include "core/NumericLocale.h"
#include "document/ToolSupport.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/document/CORVAView.h"

using namespace orvena::document::tools;

namespace {

std::mutex g_curvatureMutex;
CPrincCurvDlg::CurvatureFunction g_curvature;

// The factor when the field holds no number.
constexpr float kDefaultFactor = 3.5f;

}   // namespace

CPrincCurvDlg::CurvatureFunction CPrincCurvDlg::SetCurvatureFunction(CurvatureFunction function)
{
    std::lock_guard lock(g_curvatureMutex);
    std::swap(function, g_curvature);
    return function;
}

CPrincCurvDlg::CPrincCurvDlg() : CInteractionDlg(IDD), neighbourhood(std::make_unique<CObjPointCloud>(0, 1))
{
    pickMode = PickModeObjects;
}

CPrincCurvDlg::~CPrincCurvDlg() = default;

bool CPrincCurvDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    if (CToolWindow* w = GetWindow())
        w->SetItemText(IDC_SEARCH_FACTOR, DefaultSearchFactor);
    return true;
}

float CPrincCurvDlg::ReadSearchFactor() const
{
    float factor = kDefaultFactor;
    if (const CToolWindow* w = GetWindow())
        NumericLocale::ParseFloat(w->GetItemText(IDC_SEARCH_FACTOR), factor);
    return factor;
}

void CPrincCurvDlg::OnObjectPicked(CORVAObject* object, int pointIndex, int, const float*, int)
{
    const float factor = ReadSearchFactor();
    pickedIndex = pointIndex;
    m_bPicked = true;
    succeeded = false;
    if (!object)
        return;
    float averageDistance = -1.0f;
    if (object->GetKind() == kindTriangCloud) {
        auto* cloud = static_cast<CObjTriangCloud*>(object);
        if (pointIndex < 0 || pointIndex >= cloud->GetNumPoints())
            return;
        const CSTLDuplexPoint* p = cloud->GetPoint(pointIndex);
        pickedPoint[0] = p->x;
        pickedPoint[1] = p->y;
        pickedPoint[2] = p->z;
        averageDistance = cloud->GetAveragePointDistance();
    } else if (object->GetKind() == kindPointCloud) {
        auto* cloud = static_cast<CObjPointCloud*>(object);
        if (pointIndex < 0 || pointIndex >= cloud->GetNumPoints())
            return;
        const CORVAPoint* p = cloud->GetPoint(pointIndex);
        p->GetCoords(pickedPoint[0], pickedPoint[1], pickedPoint[2]);
        averageDistance = cloud->GetAveragePointDistance();
    } else {
        return;
    }
    CurvatureFunction compute;
    {
        std::lock_guard lock(g_curvatureMutex);
        compute = g_curvature;
    }
    if (!compute)
        return;
    float values[3] = {0.0f, 0.0f, 0.0f};
    float directions[9] = {};
    // A fresh cloud: an emptied one would keep the points it owns.
    neighbourhood = std::make_unique<CObjPointCloud>(0, 1);
    if (compute(*object, pointIndex, averageDistance * factor, *neighbourhood, values, directions) != 0)
        return;
    succeeded = true;
    kmax = values[0];
    kmin = values[1];
    kavg = values[2];
    for (int k = 0; k < 3; ++k) {
        direction1[k] = directions[k];
        direction2[k] = directions[3 + k];
        direction3[k] = directions[6 + k];
    }
}

void CPrincCurvDlg::Draw()
{
    if (!neighbourhood)
        return;
    if (!m_bPicked) {
        SetStatus(m_pApp, "LMB to move/rotate/zoom and RMB to pick", 0);
        return;
    }
    if (!succeeded) {
        SetStatus(m_pApp, StrPrintf("Idx: %d, curvature calculation failed", pickedIndex), 0);
        return;
    }
    SetStatus(m_pApp,
              StrPrintf("Idx: %d, kmin = %f, kmax = %f, kavg = %f", pickedIndex, static_cast<double>(kmin),
                        static_cast<double>(kmax), static_cast<double>(kavg)),
              0);
    const float base = DefaultPointSize(m_pApp);
    glPushAttrib(GL_ENABLE_BIT | GL_POINT_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glColor3f(0.0f, 1.0f, 0.0f);
    glPointSize(base + 5.0f);
    glBegin(GL_POINTS);
    glVertex3fv(pickedPoint);
    glEnd();
    neighbourhood->SetPointSize(base + 2.0f);
    neighbourhood->SetColor(255);
    neighbourhood->Draw(1, 0);
    float radius = 1.0f, zoom = 1.0f;
    if (CORVAView* view = currentView ? currentView : m_pView)
        view->GetViewParameters(radius, zoom);
    const float length = radius / 15.0f * zoom;
    glDisable(GL_LIGHTING);
    glColor3f(0.0f, 1.0f, 0.0f);
    glBegin(GL_LINES);
    for (const float* d : {direction1, direction2, direction3}) {
        glVertex3fv(pickedPoint);
        glVertex3f(pickedPoint[0] + length * d[0], pickedPoint[1] + length * d[1], pickedPoint[2] + length * d[2]);
    }
    glEnd();
    glPopAttrib();
}

void CPrincCurvDlg::PostNcDestroy()
{
    neighbourhood.reset();
    CInteractionDlg::PostNcDestroy();
}
