/*
 * Runs a one-way sequence held in m_nStep: a pick on the measured side, a pick on the nominal
 * side, the matching, then the end of the tool. TakePick turns a raw hit into a position and a
 * normal, OnObjectPicked moves the step on, and Draw reads the step to choose status text and
 * markers. Because the hints are set from Draw, a redraw has to follow a change of step. The tool
 * closes whether the matching succeeds or fails.
 */
#include "registration/tools/CRegSinglePickDlg.h"

#include <GL/gl.h>

#include <string>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/NumericLocale.h"
#include "objects/CORVAObject.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/Services.h"
#include "registration/matching/CORVARegiMatching.h"
#include "registration/tools/PickNormals.h"

namespace {

constexpr const char* kMeasuredHint = "SHIFT + LMB to pick on measured objects, mouse to transform view, ESC to abort";
constexpr const char* kNominalHint = "SHIFT + LMB to pick on nominal objects, mouse to transform view, ESC to abort";

}   // namespace

CRegSinglePickDlg::CRegSinglePickDlg() : CInteractionDlg(EmptyTemplate) { pickMode = PickModeObjects; }

CRegSinglePickDlg::~CRegSinglePickDlg() = default;

void CRegSinglePickDlg::GetPickedPoint(const CObjPointCloud& cloud, int index, float& x, float& y, float& z)
{
    cloud.GetPoint(index)->GetCoords(x, y, z);
}

// Returns the caller's buffer once a view has filled it and null otherwise, so the result can go
// straight to the estimators, which leave the normal unturned on null.
const float* CRegSinglePickDlg::ViewDirection(float direction[3]) const
{
    const CORVAView* view = currentView ? currentView : m_pView;
    if (!view)
        return nullptr;
    view->GetViewDirection(direction);
    return direction;
}

int CRegSinglePickDlg::EstimatePointCloudPickNormal(CObjPointCloud& cloud, const float position[3],
                                                    float normal[3]) const
{
    float d[3];
    return orvena::registration::EstimateIndexedCloudPickNormal(cloud, position, ViewDirection(d), normal);
}

int CRegSinglePickDlg::EstimateCloudPickNormal(CObjPtCloud& cloud, const float position[3], float normal[3]) const
{
    float d[3];
    return orvena::registration::EstimateCloudPickNormal(cloud, position, ViewDirection(d), normal);
}

int CRegSinglePickDlg::EstimateMeshPickNormal(CObjTriMesh& mesh, int triangle, const float position[3],
                                              float normal[3]) const
{
    float d[3];
    return orvena::registration::EstimateMeshPickNormal(mesh, triangle, position, ViewDirection(d), normal);
}

// Collects the normal in the local n and writes point and normal once the pick is known to be
// usable, so an ignored pick leaves the stored values as they were.
bool CRegSinglePickDlg::TakePick(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                                 const char* side, float point[3], float normal[3])
{
    if (!object)
        return false;
    float n[3];
    switch (object->GetKind()) {
    case kindPointCloud: {
        auto* cloud = static_cast<CObjPointCloud*>(object);
        // GetPickedPoint dereferences the point without a check, so the index is tested here: with
        // 100 points, 0 to 99 pass.
        if (pointIndex < 0 || pointIndex >= cloud->GetNumPoints())
            return false;
        float p[3];
        GetPickedPoint(*cloud, pointIndex, p[0], p[1], p[2]);
        if (m_pMonitor)
            m_pMonitor->Log(NumericLocale::Format("%s pick, point index: %d\n", side, pointIndex));
        // The normal is estimated at the cloud's own point p, whereas the other two kinds use the
        // hit position.
        if (EstimatePointCloudPickNormal(*cloud, p, n) != 0)
            return false;
        for (int k = 0; k < 3; ++k)
            point[k] = p[k];
        break;
    }
    case kindPtCloud: {
        auto* cloud = static_cast<CObjPtCloud*>(object);
        if (m_pMonitor)
            m_pMonitor->Log(NumericLocale::Format("%s pick, point index: %d\n", side, pointIndex));
        if (EstimateCloudPickNormal(*cloud, hitPoint, n) != 0)
            return false;
        for (int k = 0; k < 3; ++k)
            point[k] = hitPoint[k];
        break;
    }
    case kindTriMesh:
        // The triangle comes from elementIndex; pointIndex serves the log line alone. The estimate
        // fills n in every case, so its result is not tested.
        EstimateMeshPickNormal(*static_cast<CObjTriMesh*>(object), elementIndex, hitPoint, n);
        if (m_pMonitor)
            m_pMonitor->Log(NumericLocale::Format("%s pick, vertex index: %d\n", side, pointIndex));
        for (int k = 0; k < 3; ++k)
            point[k] = hitPoint[k];
        break;
    default:
        return false;
    }
    for (int k = 0; k < 3; ++k)
        normal[k] = n[k];
    return true;
}

void CRegSinglePickDlg::OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                                       int flags)
{
    (void)flags;
    if (m_nStep == StepMeasured) {
        if (!TakePick(object, pointIndex, elementIndex, hitPoint, "Measured", m_MeasuredPoint, m_MeasuredNormal))
            return;
        m_nStep = StepNominal;
        SetObjectList(m_Nominals);
        RedrawAll();
        // Leaving here keeps the same hit from being taken as the nominal pick too, now that the
        // step has moved on.
        return;
    }
    if (m_nStep != StepNominal)
        return;
    if (!TakePick(object, pointIndex, elementIndex, hitPoint, "Nominal", m_NominalPoint, m_NominalNormal))
        return;
    // Set before the matching, so that further picks are ignored and a redraw shows the processing
    // text with both points.
    m_nStep = StepRunning;
    RedrawAll();
    int result = 0;
    {
        // The inner block ends the wait cursor before the message box can open.
        orvena::platform::WaitCursor wait;
        result = RunStoredPicksWithoutRedraw();
    }
    if (result != 0)
        orvena::platform::Ui().Message(kFailedMessage, orvena::platform::MsgButtons::Ok);
    else
        RedrawAll();
    // Destroys the window; the tool is gone after this call.
    CInteractionDlg::OnCancel();
}

// Folds any nonzero matcher result into -1. Nominal arguments precede measured ones for the lists,
// the points and the normals alike.
int CRegSinglePickDlg::RunStoredPicksWithoutRedraw()
{
    CORVARegiMatching matcher;
    return matcher.PreRegisterSinglePick(m_Nominals, m_Measured, m_NominalPoint, m_MeasuredPoint, m_NominalNormal,
                                         m_MeasuredNormal) == 0
               ? 0
               : -1;
}

// Runs the matching without closing the tool or showing a message. It does not look at m_nStep, so
// the caller must see to it that both picks are stored; until then their points and normals are
// zero.
int CRegSinglePickDlg::RunStoredPicks()
{
    orvena::platform::WaitCursor wait;
    const int result = RunStoredPicksWithoutRedraw();
    RedrawAll();
    return result;
}

void CRegSinglePickDlg::RedrawAll()
{
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
}

void CRegSinglePickDlg::Draw()
{
    if (m_nStep == StepMeasured) {
        if (m_pApp)
            m_pApp->SetStatusText(m_pApp->GetString(kMeasuredHintString, kMeasuredHint), 1);
        return;
    }
    if (m_nStep == StepNominal) {
        if (m_pApp)
            m_pApp->SetStatusText(m_pApp->GetString(kNominalHintString, kNominalHint), 1);
    } else if (m_nStep == StepRunning) {
        if (m_pApp)
            m_pApp->SetStatusText("Processing ...", 0);
    } else {
        return;
    }
    // Reached in the nominal and running steps, when the measured point is already stored. The
    // size is set before glBegin because OpenGL does not accept glPointSize between glBegin and
    // glEnd.
    const float size = static_cast<float>((m_pApp ? m_pApp->m_Settings.m_nDefaultPtSize : 0) + 3);
    glPointSize(size);
    glBegin(GL_POINTS);
    glColor3f(1.0f, 0.0f, 0.0f);
    glVertex3fv(m_MeasuredPoint);
    if (m_nStep == StepRunning) {
        glColor3f(0.0f, 0.7f, 0.0f);
        glVertex3fv(m_NominalPoint);
    }
    glEnd();
}

void CRegSinglePickDlg::PostNcDestroy()
{
    // Set before the base call, after which the object may no longer exist. In this step Draw and
    // OnObjectPicked do nothing.
    m_nStep = StepGone;
    CInteractionDlg::PostNcDestroy();
}
