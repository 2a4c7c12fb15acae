#include "document/CRotateDlg.h"

#include <algorithm>

#include "core/CORVAQTrafo.h"
#include "core/NumericLocale.h"
#include "document/ToolSupport.h"
#include "document/TransformFields.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVAView.h"
#include "platform/DialogModel.h"
#include "platform/Services.h"
#include "pointcloud/CORVAPtCloudFunc.h"

using namespace orvena::document::tools;

namespace {

constexpr float kMaxAngle = 360.0f;

// The rotation by angleRad about the axis through the pivot as R (row by
// row) and t = pivot - R·pivot.
void RotationAboutAxis(int axis, float angleRad, const float pivot[3], float R[9], float t[3])
{
    double a[3] = {0.0, 0.0, 0.0};
    a[std::clamp(axis, 0, 2)] = 1.0;
    CORVAQTrafo trafo;
    trafo.SetRotationAboutAxis(pivot[0], pivot[1], pivot[2], a[0], a[1], a[2], angleRad);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            R[3 * r + c] = static_cast<float>(trafo.m_dR[r + 3 * c]);
    for (int r = 0; r < 3; ++r)
        t[r] = pivot[r] - (R[3 * r] * pivot[0] + R[3 * r + 1] * pivot[1] + R[3 * r + 2] * pivot[2]);
}

void RotateMesh(CObjTriMesh& source, CObjTriMesh& copy, int axis, float angleRad, const float pivot[3])
{
    float R[9], t[3];
    RotationAboutAxis(axis, angleRad, pivot, R, t);
    CORVAMeshFunc().TransformCopyParallel(source, copy, R, t);
}

void RotateCloud(CObjPtCloud& source, CObjPtCloud& copy, int axis, float angleRad, const float pivot[3])
{
    float R[9], t[3];
    RotationAboutAxis(axis, angleRad, pivot, R, t);
    CORVAPtCloudFunc().TransformCloud(source, copy, R, t);
    copy.m_bHasNormals = source.m_bHasNormals;
}

}   // namespace

CRotateDlg::CRotateDlg() : CInteractionDlg(IDD) {}

CRotateDlg::~CRotateDlg() = default;

void CRotateDlg::DoDataExchange(bool saveAndValidate)
{
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    if (saveAndValidate) {
        ReadNumberField(*w, IDC_ANGLE, m_fAngle);
        ReadNumberField(*w, IDC_POINT_X, m_fPointX);
        ReadNumberField(*w, IDC_POINT_Y, m_fPointY);
        ReadNumberField(*w, IDC_POINT_Z, m_fPointZ);
        m_nAxis = w->GetCheck(IDC_Z_AXIS) ? 2 : (w->GetCheck(IDC_Y_AXIS) ? 1 : 0);
        m_nPivot = w->GetCheck(IDC_CUSTOM_POINT) ? 2 : (w->GetCheck(IDC_CENTER_OF_GRAVITY) ? 1 : 0);
        m_nPreview = w->GetCheck(IDC_PREVIEW) ? 1 : 0;
        m_nKeepOldData = w->GetCheck(IDC_KEEP_OLD_DATA) ? 1 : 0;
        return;
    }
    w->SetItemText(IDC_ANGLE, ExchangeText(m_fAngle));
    w->SetItemText(IDC_POINT_X, ExchangeText(m_fPointX));
    w->SetItemText(IDC_POINT_Y, ExchangeText(m_fPointY));
    w->SetItemText(IDC_POINT_Z, ExchangeText(m_fPointZ));
    SelectAxis(IDC_X_AXIS + std::clamp(m_nAxis, 0, 2));
    SelectPivot(m_nPivot == 2 ? IDC_CUSTOM_POINT : (m_nPivot == 1 ? IDC_CENTER_OF_GRAVITY : IDC_ORIGIN));
    w->SetCheck(IDC_PREVIEW, m_nPreview);
    w->SetCheck(IDC_KEEP_OLD_DATA, m_nKeepOldData);
}

bool CRotateDlg::OnInitDialog()
{
    if (CToolWindow* w = GetWindow()) {
        w->SetSliderRange(IDC_SLIDER, 0, 100);
        w->SetSliderPos(IDC_SLIDER, 0);
    }
    DoDataExchange(false);
    EnablePointFields(m_nPivot == 2);
    CInteractionDlg::OnInitDialog();
    m_bCancelled = m_bNonNumeric = m_bOutOfRange = false;
    m_Preview.Start(objects);
    RedrawViews(m_pDoc);
    return true;
}

void CRotateDlg::SelectAxis(int id)
{
    if (CToolWindow* w = GetWindow())
        for (int r : {IDC_X_AXIS, IDC_Y_AXIS, IDC_Z_AXIS})
            w->SetCheck(r, r == id ? 1 : 0);
}

void CRotateDlg::SelectPivot(int id)
{
    if (CToolWindow* w = GetWindow())
        for (int r : {IDC_ORIGIN, IDC_CENTER_OF_GRAVITY, IDC_CUSTOM_POINT})
            w->SetCheck(r, r == id ? 1 : 0);
}

void CRotateDlg::EnablePointFields(bool enable)
{
    if (CToolWindow* w = GetWindow())
        for (int id : {IDC_POINT_X, IDC_POINT_Y, IDC_POINT_Z, IDC_PICK})
            w->EnableControl(id, enable);
}

void CRotateDlg::RedrawIfPreviewing()
{
    if (m_nPreview)
        RedrawViews(m_pDoc);
}

void CRotateDlg::OnCommand(int id, int notifyCode)
{
    switch (id) {
    case IDC_X_AXIS:
    case IDC_Y_AXIS:
    case IDC_Z_AXIS:
        if (notifyCode != NotifyClicked)
            return;
        SelectAxis(id);
        UpdatePreview();
        RedrawIfPreviewing();
        return;
    case IDC_ORIGIN:
    case IDC_CENTER_OF_GRAVITY:
    case IDC_CUSTOM_POINT:
        if (notifyCode != NotifyClicked)
            return;
        SelectPivot(id);
        EnablePointFields(id == IDC_CUSTOM_POINT);
        UpdatePreview();
        RedrawIfPreviewing();
        return;
    case IDC_ANGLE:
        if (notifyCode == NotifyKillFocus)
            OnAngleKillFocus();
        return;
    case IDC_POINT_X:
    case IDC_POINT_Y:
    case IDC_POINT_Z:
        if (notifyCode == NotifyKillFocus) {
            UpdatePreview();
            RedrawIfPreviewing();
        }
        return;
    case IDC_SLIDER:
        if (notifyCode == NotifyScroll)
            OnSliderScroll();
        return;
    case IDC_PICK:
        if (notifyCode == NotifyClicked)
            OnPick();
        return;
    case IDC_PREVIEW:
        if (notifyCode == NotifyClicked)
            OnPreviewClicked();
        return;
    default:
        return;
    }
}

int CRotateDlg::ValueToSliderPos(float value, float minimum, float maximum)
{
    const float position = (value - minimum) * 100.0f / (maximum - minimum);
    if (!(position >= 0.0f))
        return 0;
    return std::min(static_cast<int>(position), 100);
}

float CRotateDlg::SliderPosToValue(int position, float minimum, float maximum)
{
    const float value = (maximum - minimum) * static_cast<float>(position) / 100.0f + minimum;
    return std::clamp(value, minimum, maximum);
}

void CRotateDlg::OnSliderScroll()
{
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    const float angle = SliderPosToValue(w->GetSliderPos(IDC_SLIDER), 0.0f, kMaxAngle);
    w->SetItemText(IDC_ANGLE, NumericLocale::Format("%.1f", static_cast<double>(angle)));
    UpdatePreview();
    RedrawIfPreviewing();
}

void CRotateDlg::OnAngleKillFocus()
{
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    float angle = 0.0f;
    if (!ReadNumberField(*w, IDC_ANGLE, angle) || angle < 0.0f || angle > kMaxAngle) {
        m_bOutOfRange = true;
        return;
    }
    w->SetSliderPos(IDC_SLIDER, ValueToSliderPos(angle, 0.0f, kMaxAngle));
    m_bOutOfRange = false;
    UpdatePreview();
    RedrawIfPreviewing();
}

void CRotateDlg::OnPreviewClicked()
{
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    m_nPreview = m_Preview.Switch(objects, m_nPreview, w->GetCheck(IDC_PREVIEW) ? 1 : 0);
    RedrawViews(m_pDoc);
}

void CRotateDlg::OnPick()
{
    pickMode = PickModeObjects;
    if (m_pView)
        m_pView->SetInteractionMode(2);
}

void CRotateDlg::OnObjectPicked(CORVAObject*, int, int, const float hitPoint[3], int)
{
    if (CToolWindow* w = GetWindow()) {
        const int ids[3] = {IDC_POINT_X, IDC_POINT_Y, IDC_POINT_Z};
        for (int k = 0; k < 3; ++k)
            w->SetItemText(ids[k], NumericLocale::Format("%f", static_cast<double>(hitPoint[k])));
    }
    if (m_pView)
        m_pView->EndInteractionMode(true);
    UpdatePreview();
    RedrawIfPreviewing();
}

void CRotateDlg::UpdatePreview()
{
    if (m_bCancelled)
        return;
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    float angle = 0.0f, point[3] = {0.0f, 0.0f, 0.0f};
    bool numeric = ReadNumberField(*w, IDC_ANGLE, angle);
    numeric = ReadNumberField(*w, IDC_POINT_X, point[0]) && numeric;
    numeric = ReadNumberField(*w, IDC_POINT_Y, point[1]) && numeric;
    numeric = ReadNumberField(*w, IDC_POINT_Z, point[2]) && numeric;
    int axis = 0;
    if (w->GetCheck(IDC_X_AXIS))
        axis = 0;
    if (w->GetCheck(IDC_Y_AXIS))
        axis = 1;
    if (w->GetCheck(IDC_Z_AXIS))
        axis = 2;
    if (!numeric) {
        m_bNonNumeric = true;
        return;
    }
    m_bNonNumeric = false;
    if (m_bOutOfRange)
        return;

    m_fAngle = angle;
    m_fPointX = point[0], m_fPointY = point[1], m_fPointZ = point[2];
    m_nAxis = axis;
    m_nPivot = w->GetCheck(IDC_ORIGIN) ? 0 : (w->GetCheck(IDC_CENTER_OF_GRAVITY) ? 1 : 2);
    const float angleRad = static_cast<float>(static_cast<double>(angle) * 3.14159265 / 180.0);
    for (size_t i = 0; i < objects.size(); ++i) {
        CORVAObject* copy = m_Preview.Copy(i);
        if (!copy)
            continue;
        CORVAObject* source = objects[i];
        if (source->GetKind() == kindTriMesh) {
            auto& from = static_cast<CObjTriMesh&>(*source);
            auto& into = static_cast<CObjTriMesh&>(*copy);
            if (m_nPivot == 0)
                RotateMeshAboutOrigin(from, into, axis, angleRad);
            else if (m_nPivot == 1)
                RotateMeshAboutCenter(from, into, axis, angleRad);
            else
                RotateMeshAboutPoint(from, into, axis, angleRad, point);
        } else {
            auto& from = static_cast<CObjPtCloud&>(*source);
            auto& into = static_cast<CObjPtCloud&>(*copy);
            if (m_nPivot == 0)
                RotateCloudAboutOrigin(from, into, axis, angleRad);
            else if (m_nPivot == 1)
                RotateCloudAboutCenter(from, into, axis, angleRad);
            else
                RotateCloudAboutPoint(from, into, axis, angleRad, point);
        }
    }
}

void CRotateDlg::RotateMeshAboutCenter(CObjTriMesh& source, CObjTriMesh& copy, int axis, float angleRad)
{
    float centre[3];
    source.GetCenter(centre);
    RotateMesh(source, copy, axis, angleRad, centre);
}

void CRotateDlg::RotateCloudAboutCenter(CObjPtCloud& source, CObjPtCloud& copy, int axis, float angleRad)
{
    float centre[3];
    source.GetCenter(centre);
    RotateCloud(source, copy, axis, angleRad, centre);
}

void CRotateDlg::RotateMeshAboutPoint(CObjTriMesh& source, CObjTriMesh& copy, int axis, float angleRad,
                                      const float pivot[3])
{
    RotateMesh(source, copy, axis, angleRad, pivot);
}

void CRotateDlg::RotateCloudAboutPoint(CObjPtCloud& source, CObjPtCloud& copy, int axis, float angleRad,
                                       const float pivot[3])
{
    RotateCloud(source, copy, axis, angleRad, pivot);
}

void CRotateDlg::RotateMeshAboutOrigin(CObjTriMesh& source, CObjTriMesh& copy, int axis, float angleRad)
{
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    RotateMesh(source, copy, axis, angleRad, origin);
}

void CRotateDlg::RotateCloudAboutOrigin(CObjPtCloud& source, CObjPtCloud& copy, int axis, float angleRad)
{
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    RotateCloud(source, copy, axis, angleRad, origin);
}

void CRotateDlg::Draw()
{
    if (m_bCancelled)
        return;
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    m_nPreview = w->GetCheck(IDC_PREVIEW) ? 1 : 0;
    float angle = 0.0f;
    if (!m_nPreview || !ReadNumberField(*w, IDC_ANGLE, angle) || angle == 0.0f || angle == kMaxAngle)
        return;
    m_Preview.Draw();
}

bool CRotateDlg::GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax)
{
    return m_Preview.GetExtent(objects, xMin, xMax, yMin, yMax, zMin, zMax);
}

void CRotateDlg::OnOK()
{
    UpdatePreview();
    if (m_bNonNumeric) {
        orvena::platform::Ui().Message(orvena::platform::NotNumericMessage, orvena::platform::MsgButtons::Ok);
        return;
    }
    if (m_bOutOfRange) {
        orvena::platform::Ui().Message(RangeMessage, orvena::platform::MsgButtons::Ok);
        return;
    }
    if (CToolWindow* w = GetWindow())
        m_nKeepOldData = w->GetCheck(IDC_KEEP_OLD_DATA) ? 1 : 0;
    if (m_pDoc) {
        m_Preview.Commit(*m_pDoc, objects, UndoLabel, StatusText, m_nKeepOldData);
        m_pDoc->UpdateAllViews(0);
    }
    CInteractionDlg::OnOK();
}

void CRotateDlg::OnCancel()
{
    m_bCancelled = true;
    m_Preview.Discard(objects);
    RedrawViews(m_pDoc);
    CInteractionDlg::OnCancel();
}
