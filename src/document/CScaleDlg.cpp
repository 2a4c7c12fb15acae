/*
 * Carries the scaling panel's input from its controls to the preview copies and on to the
 * document. OnInitDialog fills the controls and starts the preview, after which OnCommand routes
 * clicks, text changes and focus losses to the handlers. UpdatePreview reads and checks the fields
 * and rebuilds the copies from the sources; its verdict stays in m_bNonNumeric and m_bNegative,
 * which OnOK tests before it commits. Draw shows the copies as the last successful update left
 * them. Once OnCancel has set m_bCancelled, UpdatePreview and Draw return at once.
 */
#include "document/CScaleDlg.h"

#include "core/NumericLocale.h"
#include "document/ToolSupport.h"
#include "document/TransformFields.h"
#include "objects/CORVAObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVAView.h"
#include "platform/DialogModel.h"
#include "platform/Services.h"

using namespace orvena::document::tools;

namespace {

// Index k means the same axis here, in kCenterIds and in m_nEcho, so the order X, Y, Z has to
// agree in all three.
constexpr int kFactorIds[3] = {CScaleDlg::IDC_FACTOR_X, CScaleDlg::IDC_FACTOR_Y, CScaleDlg::IDC_FACTOR_Z};
constexpr int kCenterIds[3] = {CScaleDlg::IDC_CENTER_X, CScaleDlg::IDC_CENTER_Y, CScaleDlg::IDC_CENTER_Z};

}   // namespace

CScaleDlg::CScaleDlg() : CInteractionDlg(IDD) {}

CScaleDlg::~CScaleDlg() = default;

void CScaleDlg::DoDataExchange(bool saveAndValidate)
{
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    float* factors[3] = {&m_fFactorX, &m_fFactorY, &m_fFactorZ};
    float* centre[3] = {&m_fCenterX, &m_fCenterY, &m_fCenterZ};
    if (saveAndValidate) {
        m_nUniform = w->GetCheck(IDC_UNIFORM) ? 1 : 0;
        m_nPreview = w->GetCheck(IDC_PREVIEW) ? 1 : 0;
        for (int k = 0; k < 3; ++k) {
            ReadNumberField(*w, kFactorIds[k], *factors[k]);
            ReadNumberField(*w, kCenterIds[k], *centre[k]);
        }
        // The radios are tested in turn and the custom point is what remains when the first three
        // are clear, so m_nCenter ends up between 0 and 3.
        m_nCenter = w->GetCheck(IDC_ORIGIN)              ? 0
                    : w->GetCheck(IDC_CENTER_OF_GRAVITY) ? 1
                    : w->GetCheck(IDC_MERGE_CENTER)      ? 2
                                                         : 3;
        return;
    }
    w->SetCheck(IDC_UNIFORM, m_nUniform);
    w->SetCheck(IDC_PREVIEW, m_nPreview);
    w->SetCheck(IDC_KEEP_OLD_DATA, m_nKeepOldData);
    for (int k = 0; k < 3; ++k) {
        w->SetItemText(kFactorIds[k], ExchangeText(*factors[k]));
        w->SetItemText(kCenterIds[k], ExchangeText(*centre[k]));
    }
    // The position in this array is the value of m_nCenter, numbered as in the reading branch
    // above. A value outside 0 to 3, such as 7, selects the origin.
    const int radios[4] = {IDC_ORIGIN, IDC_CENTER_OF_GRAVITY, IDC_MERGE_CENTER, IDC_CUSTOM_POINT};
    SelectCenter(radios[m_nCenter >= 0 && m_nCenter < 4 ? m_nCenter : 0]);
}

bool CScaleDlg::OnInitDialog()
{
    m_bCancelled = m_bNonNumeric = m_bNegative = false;
    m_nEcho[0] = m_nEcho[1] = m_nEcho[2] = 0;
    DoDataExchange(false);
    EnableCenterFields(m_nCenter == 3);
    CInteractionDlg::OnInitDialog();
    // The copies hold no points yet; the first successful UpdatePreview fills them from the
    // sources.
    m_Preview.Start(objects);
    ComputeMergeCenter();
    RedrawViews(m_pDoc);
    return true;
}

// Adds up in double and divides once over all points, so an object weighs by its point count: one
// point at x = 0 and three at x = 4 give 12 / 4 = 3, not the 2 halfway between the two centres.
// Objects of other kinds are passed over; the list must hold no null entry.
void CScaleDlg::ComputeMergeCenter()
{
    double sum[3] = {0.0, 0.0, 0.0};
    size_t count = 0;
    for (const CORVAObject* object : objects) {
        const std::vector<CORVAPt>* points = nullptr;
        if (object->GetKind() == kindPtCloud)
            points = &static_cast<const CObjPtCloud*>(object)->m_vPoints;
        else if (object->GetKind() == kindTriMesh)
            points = &static_cast<const CObjTriMesh*>(object)->m_vPoints;
        if (!points)
            continue;
        for (const CORVAPt& p : *points) {
            sum[0] += p.x;
            sum[1] += p.y;
            sum[2] += p.z;
        }
        count += points->size();
    }
    for (int k = 0; k < 3; ++k)
        m_fMergeCenter[k] = count > 0 ? static_cast<float>(sum[k] / static_cast<double>(count)) : 0.0f;
}

// Sets the chosen radio and clears the other three in one pass, so at most one is on afterwards.
// UpdatePreview relies on this when it reads the mode back from the radios.
void CScaleDlg::SelectCenter(int id)
{
    if (CToolWindow* w = GetWindow())
        for (int r : {IDC_ORIGIN, IDC_CENTER_OF_GRAVITY, IDC_MERGE_CENTER, IDC_CUSTOM_POINT})
            w->SetCheck(r, r == id ? 1 : 0);
}

void CScaleDlg::EnableCenterFields(bool enable)
{
    if (CToolWindow* w = GetWindow())
        for (int id : {IDC_CENTER_X, IDC_CENTER_Y, IDC_CENTER_Z, IDC_PICK})
            w->EnableControl(id, enable);
}

void CScaleDlg::RedrawIfPreviewing()
{
    if (m_nPreview)
        RedrawViews(m_pDoc);
}

void CScaleDlg::OnCommand(int id, int notifyCode)
{
    switch (id) {
    case IDC_CUSTOM_POINT:
    case IDC_ORIGIN:
    case IDC_CENTER_OF_GRAVITY:
    case IDC_MERGE_CENTER:
        if (notifyCode != NotifyClicked)
            return;
        SelectCenter(id);
        EnableCenterFields(id == IDC_CUSTOM_POINT);
        // Runs even while the preview is off, because OnPreviewClicked does not rebuild the copies
        // when it is switched on.
        UpdatePreview();
        RedrawIfPreviewing();
        return;
    case IDC_FACTOR_X:
    case IDC_FACTOR_Y:
    case IDC_FACTOR_Z:
        if (notifyCode == NotifyEditChange)
            OnFactorTextChanged(id == IDC_FACTOR_X ? 0 : (id == IDC_FACTOR_Y ? 1 : 2));
        // Factor fields share the focus test below with the centre fields. A text change alone
        // fails that test, so half-typed numbers never reach the copies from here.
        [[fallthrough]];
    case IDC_CENTER_X:
    case IDC_CENTER_Y:
    case IDC_CENTER_Z:
        if (notifyCode == NotifyKillFocus) {
            UpdatePreview();
            RedrawIfPreviewing();
        }
        return;
    case IDC_UNIFORM:
        if (notifyCode == NotifyClicked)
            OnUniformClicked();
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

void CScaleDlg::OnFactorTextChanged(int field)
{
    CToolWindow* w = GetWindow();
    if (!w || field < 0 || field > 2)
        return;
    // The other two fields, wrapping round: field 1 gives a = 2 and b = 0.
    const int a = (field + 1) % 3, b = (field + 2) % 3;
    // A nonzero counter in one of the other fields means that field is handing out its text just
    // now. This call must then not copy back, or the fields would keep calling each other.
    if (w->GetCheck(IDC_UNIFORM) && m_nEcho[a] == 0 && m_nEcho[b] == 0) {
        // Must be set before the other texts are touched, so that the calls made for them find it.
        // Each of those calls takes one off in the loop at the end.
        m_nEcho[field] = 2;
        const std::string text = w->GetItemText(kFactorIds[field]);
        // Setting a field's text notifies its change at once, as typing does:
        // those echoes run here and use up this field's counter.
        w->SetItemText(kFactorIds[a], text);
        OnFactorTextChanged(a);
        w->SetItemText(kFactorIds[b], text);
        OnFactorTextChanged(b);
    }
    for (int other : {a, b})
        if (m_nEcho[other] > 0)
            --m_nEcho[other];
}

void CScaleDlg::OnUniformClicked()
{
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    m_nUniform = w->GetCheck(IDC_UNIFORM) ? 1 : 0;
    if (m_nUniform) {
        // The X field leads: factors 2, 3, 4 become 2, 2, 2. Its counter is raised here by hand,
        // since no text change of X started this copying, and the calls for fields 1 and 2 count
        // it down.
        const std::string text = w->GetItemText(IDC_FACTOR_X);
        m_nEcho[0] = 2;
        w->SetItemText(IDC_FACTOR_Y, text);
        OnFactorTextChanged(1);
        w->SetItemText(IDC_FACTOR_Z, text);
        OnFactorTextChanged(2);
    }
    UpdatePreview();
    RedrawIfPreviewing();
}

void CScaleDlg::OnPreviewClicked()
{
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    m_nPreview = m_Preview.Switch(objects, m_nPreview, w->GetCheck(IDC_PREVIEW) ? 1 : 0);
    RedrawViews(m_pDoc);
}

void CScaleDlg::OnPick()
{
    // Picking needs both the pick mode of this tool and the interaction mode of the view;
    // OnObjectPicked ends the latter after the first hit.
    pickMode = PickModeObjects;
    if (m_pView)
        m_pView->SetInteractionMode(2);
}

void CScaleDlg::OnObjectPicked(CORVAObject*, int, int, const float hitPoint[3], int)
{
    // The hit point goes through the text fields, because UpdatePreview reads the centre from
    // there. The fields must therefore be written before it runs, and "%f" keeps six decimals of
    // each coordinate.
    if (CToolWindow* w = GetWindow())
        for (int k = 0; k < 3; ++k)
            w->SetItemText(kCenterIds[k], NumericLocale::Format("%f", static_cast<double>(hitPoint[k])));
    if (m_pView)
        m_pView->EndInteractionMode(true);
    UpdatePreview();
    RedrawIfPreviewing();
}

void CScaleDlg::UpdatePreview()
{
    if (m_bCancelled)
        return;
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    float s[3] = {1.0f, 1.0f, 1.0f}, q[3] = {0.0f, 0.0f, 0.0f};
    bool numeric = true;
    for (int k = 0; k < 3; ++k) {
        // The read stands to the left of && so that each field is read even after an earlier one
        // has failed.
        numeric = ReadNumberField(*w, kFactorIds[k], s[k]) && numeric;
        numeric = ReadNumberField(*w, kCenterIds[k], q[k]) && numeric;
    }
    if (!numeric) {
        m_bNonNumeric = true;
        return;
    }
    m_bNonNumeric = false;
    // Zero is accepted; only values below it are refused. Both early returns leave the exchanged
    // values and the copies as the last valid input made them.
    if (s[0] < 0.0f || s[1] < 0.0f || s[2] < 0.0f) {
        m_bNegative = true;
        return;
    }
    m_bNegative = false;
    m_fFactorX = s[0], m_fFactorY = s[1], m_fFactorZ = s[2];
    m_fCenterX = q[0], m_fCenterY = q[1], m_fCenterZ = q[2];

    const bool origin = w->GetCheck(IDC_ORIGIN) != 0;
    const bool ownCentre = !origin && w->GetCheck(IDC_CENTER_OF_GRAVITY) != 0;
    const bool merge = !origin && !ownCentre && w->GetCheck(IDC_MERGE_CENTER) != 0;
    m_nCenter = origin ? 0 : (ownCentre ? 1 : (merge ? 2 : 3));
    // Only the last branch for each kind uses the pivot: the merge centre in that mode, otherwise
    // the typed or picked point.
    const float* pivot = merge ? m_fMergeCenter : q;
    for (size_t i = 0; i < objects.size(); ++i) {
        // Index i pairs a copy with its source. Only clouds and meshes have a copy, so after the
        // null test anything that is not a mesh can be cast to a cloud.
        CORVAObject* copy = m_Preview.Copy(i);
        if (!copy)
            continue;
        CORVAObject* source = objects[i];
        if (source->GetKind() == kindTriMesh) {
            auto& from = static_cast<CObjTriMesh&>(*source);
            auto& into = static_cast<CObjTriMesh&>(*copy);
            if (origin)
                ScaleMeshAboutOrigin(from, into, s);
            else if (ownCentre)
                ScaleMeshAboutCenter(from, into, s);
            else
                ScaleMeshAboutPoint(from, into, s, pivot);
        } else {
            auto& from = static_cast<CObjPtCloud&>(*source);
            auto& into = static_cast<CObjPtCloud&>(*copy);
            if (origin)
                ScaleCloudAboutOrigin(from, into, s);
            else if (ownCentre)
                ScaleCloudAboutCenter(from, into, s);
            else
                ScaleCloudAboutPoint(from, into, s, pivot);
        }
    }
}

void CScaleDlg::ScaleMeshAboutOrigin(CObjTriMesh& source, CObjTriMesh& copy, const float s[3])
{
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    ScaleInto(source, copy, s, origin);
}

void CScaleDlg::ScaleCloudAboutOrigin(CObjPtCloud& source, CObjPtCloud& copy, const float s[3])
{
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    ScaleInto(source, copy, s, origin);
}

void CScaleDlg::ScaleMeshAboutCenter(CObjTriMesh& source, CObjTriMesh& copy, const float s[3])
{
    float centre[3];
    // The centre comes from the source, not from the copy, so repeated updates start from the same
    // place and do not add up.
    source.GetCenter(centre);
    ScaleInto(source, copy, s, centre);
}

void CScaleDlg::ScaleCloudAboutCenter(CObjPtCloud& source, CObjPtCloud& copy, const float s[3])
{
    float centre[3];
    source.GetCenter(centre);
    ScaleInto(source, copy, s, centre);
}

void CScaleDlg::ScaleMeshAboutPoint(CObjTriMesh& source, CObjTriMesh& copy, const float s[3], const float q[3])
{
    ScaleInto(source, copy, s, q);
}

void CScaleDlg::ScaleCloudAboutPoint(CObjPtCloud& source, CObjPtCloud& copy, const float s[3], const float q[3])
{
    ScaleInto(source, copy, s, q);
}

void CScaleDlg::Draw()
{
    if (m_bCancelled)
        return;
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    // The box is read again on each call, so drawing follows the control even if no click has been
    // handled yet.
    m_nPreview = w->GetCheck(IDC_PREVIEW) ? 1 : 0;
    if (!m_nPreview)
        return;
    bool changed = false;
    for (int id : kFactorIds) {
        float f = 1.0f;
        // Text that is not a number counts as unchanged. Factors 1, 1, 2 draw the copies; 1, 1, 1
        // draw nothing.
        changed = changed || (ReadNumberField(*w, id, f) && f != 1.0f);
    }
    if (changed)
        m_Preview.Draw();
}

bool CScaleDlg::GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax)
{
    return m_Preview.GetExtent(objects, xMin, xMax, yMin, yMax, zMin, zMax);
}

void CScaleDlg::OnOK()
{
    // The field being edited may not have lost the focus yet, so its text is taken in here before
    // the checks.
    UpdatePreview();
    // This test comes first because UpdatePreview stops at unreadable text without renewing
    // m_bNegative. With "abc" and "-1" typed, only the message about numbers appears. Either
    // message leaves the panel open and the document untouched.
    if (m_bNonNumeric) {
        orvena::platform::Ui().Message(orvena::platform::NotNumericMessage, orvena::platform::MsgButtons::Ok);
        return;
    }
    if (m_bNegative) {
        orvena::platform::Ui().Message(NegativeMessage, orvena::platform::MsgButtons::Ok);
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

void CScaleDlg::OnCancel()
{
    // Set first, so that a redraw caused by the lines below no longer draws the copies. The base
    // call comes last, after the work that still needs this object's members.
    m_bCancelled = true;
    m_Preview.Discard(objects);
    RedrawViews(m_pDoc);
    CInteractionDlg::OnCancel();
}
