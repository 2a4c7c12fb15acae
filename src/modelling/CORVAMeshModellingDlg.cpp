// The wax-layer modelling tool for casts and contact points: set-up, fields,
// radio buttons, OK, Cancel and the end of the tool.
#include "modelling/CORVAMeshModellingDlg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/CORVAApp.h"
#include "core/CORVASettings.h"
#include "core/CORVAString.h"
#include "core/NumericLocale.h"
#include "mesh/repair/CCastMeshHealing.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/Services.h"

namespace {

// String numbers handed to GetText or SetStatus, each together with an English text at the place
// of use.
constexpr int kReadyString = 201;
constexpr int kProcessingString = 204;
constexpr int kDepthLabelString = 205;
constexpr int kHelpViewString = 207;
constexpr int kHelpDiameterString = 208;
constexpr int kMmString = 218;
constexpr int kPercentString = 219;
constexpr int kIntensityLabelString = 220;
constexpr int kHelpOperationString = 288;
constexpr int kGuidanceString = 289;
constexpr int kFinalizeString = 293;
constexpr int kHelpCompanionsString = 294;
constexpr int kContactCaptionString = 369;
// Kept as text, because the contact distance goes from the field to the volume model as a string
// without being parsed here.
constexpr const char* kContactDistance = "0.2";

// "%f" and "%d" as the fields read them; an unreadable text gives -1. "nan"
// counts as unreadable: it would pass every bound unchanged.
float ReadFloat(const std::string& text)
{
    float value = 0.0f;
    return NumericLocale::ParseFloat(text, value) && !std::isnan(value) ? value : -1.0f;
}

int ReadInt(const std::string& text)
{
    int value = 0;
    // Reading stops at the first character that is no digit, so "12.7" gives 12 and "50%" gives
    // 50.
    return std::sscanf(text.c_str(), "%d", &value) == 1 ? value : -1;
}

std::string FormatMm(float value) { return StrPrintf("%3.2f", static_cast<double>(value)); }

}   // namespace

// The radius of -1 lasts only until OnInitDialog puts in the stored or the default one. The real
// template number is passed later, by OpenOnMesh.
CORVAMeshModellingDlg::CORVAMeshModellingDlg() : CORVAVolumeBrushTool(EmptyTemplate) { m_fRadius = -1.0f; }

CORVAMeshModellingDlg::~CORVAMeshModellingDlg() = default;

// Stores the address of the mesh, not a copy, and does so before Create, so the tool knows its
// object by the time the window is built.
CORVAMeshModellingDlg* CORVAMeshModellingDlg::OpenOnMesh(CObjTriMesh& mesh)
{
    auto* tool = new CORVAMeshModellingDlg;
    tool->m_pModelledObject = &mesh;
    tool->m_pFixedModel = nullptr;
    tool->Create(TemplateId);
    tool->ShowWindow();
    return tool;
}

void CORVAMeshModellingDlg::SetItemText(int id, const std::string& text)
{
    if (CToolWindow* window = GetWindow())
        window->SetItemText(id, text);
}

std::string CORVAMeshModellingDlg::GetItemText(int id) const
{
    const CToolWindow* window = GetWindow();
    return window ? window->GetItemText(id) : std::string();
}

void CORVAMeshModellingDlg::CheckRadio(int id)
{
    CToolWindow* window = GetWindow();
    if (!window)
        return;
    // Every button is written, not just the chosen one, so at most one stays checked; an id
    // outside the three clears them all.
    for (int radio : {IdAddMaterial, IdRemoveMaterial, IdSmoothing})
        window->SetCheck(radio, radio == id ? 1 : 0);
}

// ---- set-up --------------------------------------------------------------------------------

bool CORVAMeshModellingDlg::OnInitDialog()
{
    m_strUndoLabel = GetText(kFinalizeString, "Finalize Basis");
    // The remembered values are taken as a set of three or not at all; a remembered radius of 0 or
    // less counts as nothing remembered.
    const bool stored = m_pApp && m_pApp->m_Settings.m_nStoreDimensions == 1 && m_pApp->m_fWaxToolRadius > 0.0f;
    if (stored) {
        m_fRadius = m_pApp->m_fWaxToolRadius;
        m_fDepth = m_pApp->m_fWaxToolDepth;
        // The cast cuts off the fraction, so the 0.1 keeps a float just below a whole number from
        // losing a step: 49.95 becomes 50, while 49.5 still becomes 49.
        m_nIntensity = static_cast<int32_t>(m_pApp->m_fWaxToolIntensity + 0.1f);
    } else {
        m_fRadius = DefaultRadius;
        m_fDepth = DefaultDepth;
        m_nIntensity = DefaultIntensity;
    }
    CORVAVolumeBrushTool::OnInitDialog();
    CToolWindow* window = GetWindow();
    SetItemText(IdRadiusField, FormatMm(m_fRadius));
    SetItemText(IdDepthField, FormatMm(m_fDepth));
    SetItemText(IdContactField, kContactDistance);
    if (window) {
        // The thickness mode belongs to the older tool.
        window->ShowControl(IdThickness, false);
        if (m_bContactMode) {
            window->SetCaption(GetText(kContactCaptionString, "Contact Points"));
        } else {
            // The row goes; the layout moves what lies below it up by the
            // row's height and shrinks the window by as much.
            window->EnableControl(IdContactField, false);
            for (int id : {IdContactLabel, IdContactField, IdContactUnit})
                window->ShowControl(id, false);
        }
    }
    // Without a result mesh or document the dialog still opens with its fields filled, but no
    // radio button is checked and the display mode is left alone.
    if (!m_pResultMesh || !m_pDoc)
        return true;
    // OnOK puts this mode back once the volume model has finished.
    m_nSavedDisplayMode = m_pResultMesh->GetDisplayMode();
    m_pResultMesh->SetDisplayMode(ShadedMode);

    keyHelp.clear();
    if (!m_Companions.empty())
        keyHelp.push_back(GetText(kHelpCompanionsString, "ENTER: Toggle other elements"));
    keyHelp.push_back(GetText(kHelpViewString, "Mouse: Transform view"));
    keyHelp.push_back(GetText(kHelpDiameterString, "SHIFT/MMB + Wheel: Alter diameter"));
    keyHelp.push_back(GetText(kHelpOperationString, "LMB: Perform operation"));
    SetStatus(kGuidanceString, "LMB to perform operation, SHIFT/MMB + Wheel to alter diameter", 1);

    m_pDoc->UpdateAllViews(1);
    EnableItem(IdStepBack, false);
    EnableItem(IdStepForward, false);
    // CheckRadio sets only the marks; the labels, the depth field and the brush mode come from the
    // OnAddMaterial call that follows.
    CheckRadio(IdAddMaterial);
    OnAddMaterial();
    return true;
}

void CORVAMeshModellingDlg::OnCommand(int id, int notifyCode)
{
    // The two number fields are taken over when they lose the focus, so a half-typed value is
    // never clamped. The contact field has no case here, as OnOK reads it directly.
    switch (id) {
    case IdRadiusField:
        if (notifyCode == NotifyKillFocus)
            OnKillFocusRadius();
        break;
    case IdDepthField:
        if (notifyCode == NotifyKillFocus)
            OnKillFocusDepth();
        break;
    case IdAddMaterial:
        OnAddMaterial();
        break;
    case IdRemoveMaterial:
        OnRemoveMaterial();
        break;
    case IdSmoothing:
        OnSmoothing();
        break;
    case IdStepBack:
        OnStepBack();
        break;
    case IdStepForward:
        OnStepForward();
        break;
    default:
        break;
    }
}

// ---- fields and radio buttons --------------------------------------------------------------

void CORVAMeshModellingDlg::OnKillFocusRadius()
{
    const float cell = m_VolumeModel.CellSize;
    // The radius stays between one and fifty cells. With a cell of 0.1, an entry of 9 becomes 5.00
    // and an unreadable one, read as -1, becomes 0.10. The cell size must not be negative, since
    // std::clamp needs ordered bounds.
    const float value = std::clamp(ReadFloat(GetItemText(IdRadiusField)), cell, 50.0f * cell);
    // Written back even when the radius is unchanged, so that a rejected or clamped entry does not
    // stay visible.
    SetItemText(IdRadiusField, FormatMm(value));
    if (value != m_fRadius) {
        m_fRadius = value;
        RedrawView();
    }
}

void CORVAMeshModellingDlg::OnKillFocusDepth()
{
    // One field serves two values: a whole percentage while smoothing, a depth in mm otherwise.
    // The current mode decides which member receives the text.
    if (m_nMode == ModeSmooth) {
        // An entry of 150 becomes 100, and an unreadable one, read as -1, becomes 0.
        const int value = std::clamp(ReadInt(GetItemText(IdDepthField)), 0, 100);
        SetItemText(IdDepthField, StrPrintf("%d", value));
        m_nIntensity = value;
        return;
    }
    const float value = ReadFloat(GetItemText(IdDepthField));
    SetItemText(IdDepthField, FormatMm(value));
    m_fDepth = value;
}

void CORVAMeshModellingDlg::SetMaterialMode(int mode)
{
    // Depth and intensity live in separate members, so going from adding to smoothing and back
    // shows the earlier depth again. The field is refilled from the member, which drops any text
    // not yet taken over.
    if (mode == ModeSmooth) {
        SetItemText(IdValueLabel, GetText(kIntensityLabelString, "Intensity:"));
        SetItemText(IdUnitLabel, GetText(kPercentString, "%"));
        SetItemText(IdDepthField, StrPrintf("%d", m_nIntensity));
    } else {
        SetItemText(IdValueLabel, GetText(kDepthLabelString, "Depth:"));
        SetItemText(IdUnitLabel, GetText(kMmString, "mm"));
        SetItemText(IdDepthField, FormatMm(m_fDepth));
    }
    // With no mesh to brush on, the mode is still recorded, because OnKillFocusDepth depends on
    // it.
    if (m_pResultMesh)
        SetBrushMode(mode);
    else
        m_nMode = mode;
}

void CORVAMeshModellingDlg::OnAddMaterial() { SetMaterialMode(ModeAdd); }
void CORVAMeshModellingDlg::OnRemoveMaterial() { SetMaterialMode(ModeRemove); }
void CORVAMeshModellingDlg::OnSmoothing() { SetMaterialMode(ModeSmooth); }

// ---- OK, Cancel and the end ----------------------------------------------------------------

void CORVAMeshModellingDlg::OnOK()
{
    if (IsWindowDestroyed())
        return;
    {
        // The enclosing block ends the wait cursor's life before the window is destroyed.
        orvena::platform::WaitCursor wait;
        if (m_pView)
            m_pView->SetCursorMode(2);
        SetStatus(kProcessingString, "Processing...");
        if (m_pApp) {
            // Remembered on OK only, and whatever the store setting says; that setting is checked
            // when the next dialog reads them.
            m_pApp->m_fWaxToolRadius = m_fRadius;
            m_pApp->m_fWaxToolDepth = m_fDepth;
            m_pApp->m_fWaxToolIntensity = static_cast<float>(m_nIntensity);
        }
        if (m_pResultMesh) {
            // The contact mode and distance must be in the volume model before Finish runs.
            m_VolumeModel.m_bContactMode = m_bContactMode != 0;
            m_VolumeModel.m_strContactDistance = GetItemText(IdContactField);
            m_VolumeModel.Finish();
            m_pResultMesh->UpdateNormals(false);
            m_pResultMesh->SetDisplayMode(m_nSavedDisplayMode);
            CCastMeshHealing healing;
            healing.HealMesh(*m_pResultMesh, 1, 0, CORVAWaxVolumeModel::HealingSmallParts);
        }
        if (m_pView)
            m_pView->SetCursorMode(0);
        SetStatus(kReadyString, "Ready");
    }
    // The outcome is recorded before DestroyWindow, so code running during the teardown can
    // already read it.
    m_bAccepted = 1;
    m_nActive = -1;
    // Comes after the healing, so the reduced mesh is built from the healed triangles.
    if (m_pResultMesh)
        m_pResultMesh->BuildReducedMesh(ReducedMeshTolerance);
    if (m_pDoc && m_pResultMesh) {
        m_pDoc->m_bChanged = 1;
        m_pDoc->OnToolCommitted();
    }
    DestroyWindow();
}

void CORVAMeshModellingDlg::OnCancel()
{
    if (IsWindowDestroyed())
        return;
    // Nothing is finished, remembered in the application or marked as changed in the document on
    // this path.
    m_nActive = -1;
    m_bAccepted = 0;
    DestroyWindow();
}

void CORVAMeshModellingDlg::PostNcDestroy()
{
    // Reached after OK and Cancel alike, so the view's interaction mode is ended here once for
    // both. The base call stays last, and no member is touched after it.
    if (m_pView)
        m_pView->EndInteractionMode(true);
    CORVAVolumeBrushTool::PostNcDestroy();
}
