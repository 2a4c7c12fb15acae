/*
 * Turns three numbers typed by the user into a preview polyline and, on OK, into a document
 * object. A field that loses the focus passes its number to OnKillFocus, which stores it and has
 * UpdateCurve build a new curve through CIOJawCurve. The preview is replaced only by a curve that
 * was built, so drawing and OK work from the last good one.
 */
#include "scanners/intraoral/CIOCreateCrvDlg.h"

#include <memory>

#include "core/CORVAMonitor.h"
#include "document/ToolSupport.h"
#include "document/TransformFields.h"
#include "objects/document/CORVADoc.h"
#include "scanners/intraoral/CIOJawCurve.h"

using namespace orvena::document::tools;

CIOCreateCrvDlg::CIOCreateCrvDlg() : CInteractionDlg(IDD) { pickMode = PickModeNone; }

CIOCreateCrvDlg::~CIOCreateCrvDlg() = default;

// The fields are filled from the members before the first curve is built, so text and preview
// agree from the start.
bool CIOCreateCrvDlg::OnInitDialog()
{
    if (CToolWindow* w = GetWindow())
        w->SetCaption(Caption);
    DoDataExchange(false);
    CInteractionDlg::OnInitDialog();
    m_Preview.SetPointSize(PreviewPointSize);
    m_Preview.SetDisplayMode(dispPolyline);
    UpdateCurve();
    RedrawViews(m_pDoc);
    return true;
}

void CIOCreateCrvDlg::DoDataExchange(bool saveAndValidate)
{
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    // The two arrays run in parallel: ids[k] is the field of values[k].
    const int ids[3] = {IDC_LINE_LENGTH, IDC_HALF_ANGLE, IDC_CIRCLE_RADIUS};
    float* values[3] = {&m_fLineLength, &m_fHalfAngle, &m_fCircleRadius};
    for (int k = 0; k < 3; ++k) {
        if (saveAndValidate)
            ReadNumberField(*w, ids[k], *values[k]);
        else
            w->SetItemText(ids[k], ExchangeText(*values[k]));
    }
}

void CIOCreateCrvDlg::OnCommand(int id, int notifyCode)
{
    if (notifyCode != NotifyKillFocus)
        return;
    if (id == IDC_LINE_LENGTH)
        OnKillFocusLineLength();
    else if (id == IDC_HALF_ANGLE)
        OnKillFocusHalfAngle();
    else if (id == IDC_CIRCLE_RADIUS)
        OnKillFocusCircleRadius();
}

void CIOCreateCrvDlg::OnKillFocusLineLength() { OnKillFocus(IDC_LINE_LENGTH, m_fLineLength); }

void CIOCreateCrvDlg::OnKillFocusHalfAngle() { OnKillFocus(IDC_HALF_ANGLE, m_fHalfAngle); }

void CIOCreateCrvDlg::OnKillFocusCircleRadius() { OnKillFocus(IDC_CIRCLE_RADIUS, m_fCircleRadius); }

// value refers to the member behind the field. It is assigned before the rebuild because
// UpdateCurve reads the members.
void CIOCreateCrvDlg::OnKillFocus(int id, float& value)
{
    CToolWindow* w = GetWindow();
    float typed = value;
    // Leaving a field without editing it, or retyping its value, keeps the
    // curve as it is.
    if (!w || !ReadNumberField(*w, id, typed) || typed == value)
        return;
    value = typed;
    UpdateCurve();
    RedrawViews(m_pDoc);
}

// Every refusal returns before the preview is touched.
bool CIOCreateCrvDlg::UpdateCurve()
{
    CIOJawCurve curve;
    curve.GetPolyline().SetDisplayMode(dispPolyline);
    GetMonitor()->LogFormat("Line length = %f, angle = %f\xC2\xB0, circle radius = %f\n", double(m_fLineLength),
                            double(m_fHalfAngle), double(m_fCircleRadius));
    GetMonitor()->FlushLog();
    // The curve starts on the first point of the first object; without one
    // there is nothing to anchor it and the preview stays empty.
    auto* anchorCloud = objects.empty() ? nullptr : dynamic_cast<CObjPtCloud*>(objects.front());
    if (!anchorCloud || anchorCloud->m_vPoints.empty())
        return false;
    const CORVAPt& first = anchorCloud->m_vPoints.front();
    const float anchor[3] = {first.x, first.y, first.z};
    // 90 deg itself is refused before the conversion, which could round it below pi/2.
    if (!(m_fHalfAngle < 90.0f) ||
        !curve.Create(anchor, m_fLineLength, m_fHalfAngle * DegreeToRadian, m_fCircleRadius, Step))
        return false;
    // Only the points are taken over, so the point size and display mode set in OnInitDialog stay;
    // the bounding box has to be recomputed because the points are replaced directly.
    m_Preview.Clear();
    m_Preview.m_vPoints = curve.GetPolyline().m_vPoints;
    m_Preview.ComputeBoundingBox();
    ++m_nBuilds;
    return true;
}

// Adds what the preview shows, which is the last curve that could be built, even if a field now
// holds a refused value such as 90 degrees.
void CIOCreateCrvDlg::OnOK()
{
    if (!m_Preview.m_vPoints.empty() && m_pDoc && !objects.empty()) {
        // The step is opened before the object is added, so that the addition falls into it.
        m_pDoc->m_Undo.BeginStep(UndoLabel);
        auto copy = std::make_unique<CObjPtCloud>();
        *copy = m_Preview;
        // release gives up the local ownership as the document receives the raw pointer.
        CObjPtCloud* cloud = copy.release();
        m_pDoc->AddObject(objects.front(), cloud, 1);
        cloud->SetPointSize(DefaultPointSize(m_pApp) + 1.0f);
        cloud->SetName(ResultName);
        cloud->SetStatus(StatusText);
        RedrawViews(m_pDoc);
    }
    CInteractionDlg::OnOK();
}

void CIOCreateCrvDlg::OnCancel() { CInteractionDlg::OnCancel(); }

void CIOCreateCrvDlg::Draw()
{
    if (!m_Preview.m_vPoints.empty())
        m_Preview.Draw(1, 0);
}

bool CIOCreateCrvDlg::GetExtent(float&, float&, float&, float&, float&, float&) { return false; }
