/*
 * Moves data from three number fields to the preview copies and, on OK, into the document. A focus
 * loss in a field makes UpdatePreview rebuild each copy from its source; OnOK runs the same update
 * once more and commits only if m_bNonNumeric stays clear. Draw merely shows the finished copies,
 * and m_bCancelled blocks both drawing and updating after OnCancel.
 */
#include "document/CTranslationDlg.h"

#include "core/CORVAApp.h"
#include "document/ToolSupport.h"
#include "document/TransformFields.h"
#include "objects/CORVAObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "platform/DialogModel.h"
#include "platform/Services.h"

using namespace orvena::document::tools;

namespace {

constexpr int kFieldIds[3] = {CTranslationDlg::IDC_X, CTranslationDlg::IDC_Y, CTranslationDlg::IDC_Z};

}   // namespace

CTranslationDlg::CTranslationDlg() : CInteractionDlg(IDD)
{
    // Only a setting of exactly 1 turns the flag on; without an application object it stays 0.
    m_nKeepOldData = m_pApp && m_pApp->m_Settings.m_nKOD == 1 ? 1 : 0;
}

CTranslationDlg::~CTranslationDlg() = default;

void CTranslationDlg::DoDataExchange(bool saveAndValidate)
{
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    float* values[3] = {&m_fX, &m_fY, &m_fZ};
    if (saveAndValidate) {
        for (int k = 0; k < 3; ++k)
            ReadNumberField(*w, kFieldIds[k], *values[k]);
        m_nPreview = w->GetCheck(IDC_PREVIEW) ? 1 : 0;
        m_nKeepOldData = w->GetCheck(IDC_KEEP_OLD_DATA) ? 1 : 0;
        return;
    }
    for (int k = 0; k < 3; ++k)
        w->SetItemText(kFieldIds[k], ExchangeText(*values[k]));
    w->SetCheck(IDC_PREVIEW, m_nPreview);
    w->SetCheck(IDC_KEEP_OLD_DATA, m_nKeepOldData);
}

bool CTranslationDlg::OnInitDialog()
{
    // Puts the member values into the fields first, so the controls are filled by the time the
    // copies exist and the views are redrawn.
    DoDataExchange(false);
    CInteractionDlg::OnInitDialog();
    m_Preview.Start(objects);
    RedrawViews(m_pDoc);
    return true;
}

void CTranslationDlg::RedrawIfPreviewing()
{
    if (m_nPreview)
        RedrawViews(m_pDoc);
}

void CTranslationDlg::OnCommand(int id, int notifyCode)
{
    switch (id) {
    case IDC_X:
    case IDC_Y:
    case IDC_Z:
        if (notifyCode == NotifyKillFocus) {
            // The copies are rebuilt even with the preview off; only the redraw depends on it.
            // Switching the preview on later then finds them up to date.
            UpdatePreview();
            RedrawIfPreviewing();
        }
        return;
    case IDC_PREVIEW:
        if (notifyCode == NotifyClicked)
            OnPreviewClicked();
        return;
    default:
        return;
    }
}

void CTranslationDlg::OnPreviewClicked()
{
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    m_nPreview = m_Preview.Switch(objects, m_nPreview, w->GetCheck(IDC_PREVIEW) ? 1 : 0);
    RedrawViews(m_pDoc);
}

void CTranslationDlg::UpdatePreview()
{
    if (m_bCancelled)
        return;
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    float t[3] = {0.0f, 0.0f, 0.0f};
    bool numeric = true;
    // Reading before && makes sure that all three fields are read, even when the first is not a
    // number.
    for (int k = 0; k < 3; ++k)
        numeric = ReadNumberField(*w, kFieldIds[k], t[k]) && numeric;
    // Leaves the stored vector and the copies at the last valid input; OnOK sees the flag and
    // refuses to commit.
    if (!numeric) {
        m_bNonNumeric = true;
        return;
    }
    m_bNonNumeric = false;
    m_fX = t[0], m_fY = t[1], m_fZ = t[2];
    for (size_t i = 0; i < objects.size(); ++i) {
        CORVAObject* copy = m_Preview.Copy(i);
        if (!copy)
            continue;
        CORVAObject* source = objects[i];
        // Copies exist only for meshes and clouds, so the other branch can only meet a cloud. Each
        // move starts from the source: typing 5 and then 7 shifts by 7, not by 12.
        if (source->GetKind() == kindTriMesh)
            TranslateMeshCopy(static_cast<CObjTriMesh&>(*source), static_cast<CObjTriMesh&>(*copy), t);
        else
            TranslateCloudCopy(static_cast<CObjPtCloud&>(*source), static_cast<CObjPtCloud&>(*copy), t);
    }
}

void CTranslationDlg::TranslateMeshCopy(CObjTriMesh& source, CObjTriMesh& copy, const float t[3])
{
    TranslateInto(source, copy, t);
}

void CTranslationDlg::TranslateCloudCopy(CObjPtCloud& source, CObjPtCloud& copy, const float t[3])
{
    TranslateInto(source, copy, t);
}

void CTranslationDlg::Draw()
{
    if (m_bCancelled)
        return;
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    m_nPreview = w->GetCheck(IDC_PREVIEW) ? 1 : 0;
    if (!m_nPreview)
        return;
    bool moved = false;
    for (int id : kFieldIds) {
        float v = 0.0f;
        // Unreadable text counts as no movement. The vector 0, 0, 3 draws the copies, while 0, 0,
        // 0 draws nothing.
        moved = moved || (ReadNumberField(*w, id, v) && v != 0.0f);
    }
    if (moved)
        m_Preview.Draw();
}

bool CTranslationDlg::GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax)
{
    return m_Preview.GetExtent(objects, xMin, xMax, yMin, yMax, zMin, zMax);
}

void CTranslationDlg::OnOK()
{
    // Takes in text from a field that still has the focus, which no focus loss has passed on yet.
    UpdatePreview();
    if (m_bNonNumeric) {
        orvena::platform::Ui().Message(orvena::platform::NotNumericMessage, orvena::platform::MsgButtons::Ok);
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

void CTranslationDlg::OnCancel()
{
    // Has to precede the redraw, since Draw tests it; the base call follows once the copies are
    // discarded.
    m_bCancelled = true;
    m_Preview.Discard(objects);
    RedrawViews(m_pDoc);
    CInteractionDlg::OnCancel();
}
