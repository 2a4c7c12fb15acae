// The add hole tool: opening and start-up, the two value fields and the ratio
// keys, the hover pick of the footprint, the click that cuts a hole or adds a
// gingiva stop, the footprint overlay, OK, Cancel and the end.
#include "tray/wizard/CKerbixAddHoleDlg.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "core/CORVAApp.h"
#include "core/CORVAMathCore.h"
#include "core/CORVASettings.h"
#include "core/NumericLocale.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAWorkflowState.h"
#include "platform/Services.h"
#include "tray/core/CCastRetentionArea.h"
#include "tray/core/CORVAKerbixCore_TrayHelpers.h"
#include "tray/core/StepToolClose.h"
#include "tray/core/StepToolSupport.h"
#include "tray/core/TrayFlaws.h"

namespace {

// What a hole must not add to the tray round it, and how far round its
// channel the tray is inspected for it (the far side of a thin wall lies
// well inside).
constexpr TrayFlawChecks kHoleChecks = TrayCheck(TrayFlawKind::ThinMaterial) | TrayCheck(TrayFlawKind::Folds) |
                                       TrayCheck(TrayFlawKind::Crossings);
constexpr float kHoleCheckMargin = 2.0f;

constexpr int kReadyString = 201;
constexpr int kProcessingString = 204;
constexpr int kHelpDiameterString = 208;
constexpr int kHelpOperationString = 288;
constexpr int kHelpOtherElementsString = 294;
constexpr int kHelpFinishString = 356;
constexpr int kGuidanceString = 413;
constexpr int kAddHolesString = 415;
constexpr int kHoleFailureString = 416;
constexpr int kStopFailureString = 427;
constexpr int kHoleLeavesThinString = 61365;
constexpr int kHoleFoldsTrayString = 61366;
constexpr int kHelpRatioString = 436;
constexpr int kHelpFlipString = 437;
constexpr int kHelpDeleteStopString = 5372;

constexpr const char* kInitialTrayName = "InitialTray";
constexpr float kRingColour[3] = {0.0f, 0.6941f, 0.6353f};
constexpr float kLineWidth = 2.0f;

// Starting diameters without stored values.
constexpr float kHoleDiameter = 1.5f;
constexpr float kImplantHoleDiameter = 3.0f;
constexpr float kStopDiameter = 5.0f;

// Two decimals are also what comes back when the field is read again: a diameter of 1.234 is shown
// as 1.23, and leaving the field then sets 1.23.
std::string FormatField(float value) { return NumericLocale::Format("%3.2f", static_cast<double>(value)); }

// The remembered sizes are written at once, always with a decimal point.
void WriteTrayKey(const char* key, float value)
{
    orvena::platform::Profile().WriteString(CORVASettings::TraySection, key,
                                            NumericLocale::FormatIn(NumericLocale::English, "%.3f",
                                                                    static_cast<double>(value)));
}

// A stored starting diameter; a value that is no usable diameter (the
// settings hold 0 until they are read) gives the default.
float StoredDiameter(float stored, float fallback)
{
    return std::isfinite(stored) && stored > 0.0f ? stored : fallback;
}

// The outer diameter is carried as a multiple of the inner one: 3.0 inside and 4.5 outside give
// 1.5. If either value is unusable the ratio is 1, so a default inner diameter is not combined
// with a stray outer one.
float StoredRatio(float inner, float outer)
{
    if (!(std::isfinite(inner) && inner > 0.0f && std::isfinite(outer) && outer > 0.0f))
        return 1.0f;
    return outer / inner;
}

float Distance(const float* a, const float* b)
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

}   // namespace

CKerbixAddHoleDlg::CKerbixAddHoleDlg() : CORVABrushEngine(TemplateId, BrushGeneration::II)
{
    // The tool's brush starts adding material; the engine's own start is smoothing.
    m_nMode = ModeAdd;
    m_nIntensity = DefaultIntensity;
}

CKerbixAddHoleDlg::~CKerbixAddHoleDlg() = default;

CKerbixAddHoleDlg* CKerbixAddHoleDlg::Open(CInteractionDlg* owner, CObjTriMesh* target, CObjTriMesh* occluder,
                                           Mode mode)
{
    // OnInitDialog reads the target and both mode flags, so they are set before the tool is
    // opened. With neither flag set the tool cuts ordinary holes.
    auto* tool = new CKerbixAddHoleDlg;
    if (target)
        tool->SetObjectList({target});
    tool->m_pTarget = target;
    tool->m_pFixedModel = occluder;
    tool->m_bStopMode = mode == ModeGingivaStops;
    tool->m_bImplantMode = mode == ModeImplantHole;
    return OpenStepTool(tool, owner, tool->m_pEnded, TemplateId);
}

std::string CKerbixAddHoleDlg::Text(int id, const char* english) const { return GetText(id, english); }

// Decides whether the sizes of a hole are the user's to choose: the wheel, the ratio keys, the
// flip and the storing on OK all ask here. Without an application the answer is no.
bool CKerbixAddHoleDlg::IsUserDefined() const
{
    return m_pApp && m_nMaterialCode == m_pApp->m_nUserDefinedMaterialCode;
}

std::string CKerbixAddHoleDlg::GetFieldText(int id) const
{
    const CToolWindow* window = GetWindow();
    return window ? window->GetItemText(id) : std::string();
}

void CKerbixAddHoleDlg::SetField(int id, const std::string& text)
{
    if (CToolWindow* window = GetWindow())
        window->SetItemText(id, text);
}

void CKerbixAddHoleDlg::SetWizardField(int id, const std::string& text)
{
    // The wizard's window belongs to the tool that opened this one; without an owner or a window
    // the text is dropped.
    if (CToolWindow* wizard = parentTool ? parentTool->GetWindow() : nullptr)
        wizard->SetItemText(id, text);
}

void CKerbixAddHoleDlg::WriteWizardDiameters()
{
    // Stops have a single diameter with a wizard field of its own, which the callers write
    // themselves.
    if (m_bStopMode)
        return;
    SetWizardField(IdWizardInnerDiameter, FormatField(m_fDiameter));
    SetWizardField(IdWizardOuterDiameter, FormatField(m_fDiameter * m_fRatio));
}

// On failure value keeps what the caller put in. The callers load it with the size in force first,
// so an unreadable text falls back to that size.
bool CKerbixAddHoleDlg::ParseField(const std::string& text, float& value)
{
    float parsed = 0.0f;
    // "nan" would pass the clamp unchanged.
    if (!NumericLocale::ParseFloat(text, parsed) || std::isnan(parsed))
        return false;
    value = parsed;
    return true;
}

// The ratio is left alone, so the outer diameter scales along: at ratio 2, going from 1.5 to 2 mm
// moves it from 3 to 4 mm. A caller that wants the outer diameter kept must correct the ratio
// itself.
void CKerbixAddHoleDlg::SetDiameter(float diameter)
{
    m_fDiameter = diameter;
    // The engine's pick and brush work with the radius.
    m_fRadius = 0.5f * diameter;
}

// ---- opening and the end -------------------------------------------------------------------

bool CKerbixAddHoleDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    PlaceInView();
    CObjTriMesh* initialTray = nullptr;
    if (m_bStopMode && m_pDoc)
        initialTray = dynamic_cast<CObjTriMesh*>(m_pDoc->GetObjects().FindByName(kInitialTrayName));
    // Nothing to work on: the end comes at once and is no acceptance. The
    // object may be gone after DestroyWindow, so nothing follows it.
    if (!m_pDoc || !m_pTarget || m_pTarget->GetNumTriangles() == 0 || (m_bStopMode && !initialTray)) {
        DestroyWindow();
        return true;
    }
    // Stays at -1 through the run; OnOK, or an end that keeps changes to the stops, turns it to 1.
    m_pDoc->m_nToolUndoState = -1;
    orvena::platform::WaitCursor wait;

    m_nMaterialCode = 0;
    NumericLocale::ParseInt(m_pDoc->m_Order.m_strMaterialCode, m_nMaterialCode);
    // Implant holes take the user-defined code whatever the order says, so that IsUserDefined
    // holds and their sizes can be altered and stored.
    if (m_bImplantMode && m_pApp)
        m_nMaterialCode = m_pApp->m_nUserDefinedMaterialCode;

    const CORVASettings* settings = m_pApp ? &m_pApp->m_Settings : nullptr;
    const bool stored = settings && settings->m_nStoreDimensions != 0;
    float d = kHoleDiameter;
    float q = 1.0f;
    // Stops take their own diameter whatever the material. For holes the material is asked first,
    // and stored sizes count only where it leaves the choice to the user.
    if (m_bStopMode) {
        d = stored ? StoredDiameter(settings->m_fAddStopsDiameter, kStopDiameter) : kStopDiameter;
    } else if (!IsUserDefined()) {
        // The material prescribes the diameter and the ratio stays 1; the wheel and the ratio keys
        // then leave both alone.
        d = m_pApp ? m_pApp->m_fLibraryMaterial[5] : kHoleDiameter;
    } else if (m_bImplantMode) {
        d = stored ? StoredDiameter(settings->m_fAddImplantHolesInnerDiameter, kImplantHoleDiameter)
                   : kImplantHoleDiameter;
        if (stored)
            q = StoredRatio(settings->m_fAddImplantHolesInnerDiameter, settings->m_fAddImplantHolesOuterDiameter);
    } else {
        d = stored ? StoredDiameter(settings->m_fAddHolesInnerDiameter, kHoleDiameter) : kHoleDiameter;
        if (stored)
            q = StoredRatio(settings->m_fAddHolesInnerDiameter, settings->m_fAddHolesOuterDiameter);
    }
    SetDiameter(d);
    m_fRatio = q;
    m_fOuterDiameter = d * q;
    m_nIntensity = DefaultIntensity;
    SetField(IdDiameter, FormatField(d));
    SetField(IdOuterDiameter, FormatField(d * q));

    if (!m_bStopMode) {
        const std::string label = Text(kAddHolesString, "Add Holes");
        // The step has to be open before the copy replaces the target, because cancelling this
        // step is what brings the target back.
        m_pDoc->BeginUndoStep(label);
        if (CToolWindow* window = GetWindow())
            window->SetCaption(label);
        auto* copy = new CObjTriMesh;
        *copy = *m_pTarget;
        // The copy takes the target's name, status and display; the target
        // waits in the undo step.
        m_pDoc->AddObject(m_pTarget, copy, 0);
        m_pResultMesh = copy;
        // Read after AddObject, since only then does the copy have the target's display mode. OnOK
        // puts it back on the copy.
        m_nSavedWorkingDisplayMode = copy->GetDisplayMode();
        copy->SetDisplayMode(WorkingDisplayMode);
        m_History[0] = *copy;
        m_nHistorySlot = 1;
        RefreshPickMesh();
    } else {
        // With the undo store cleared and a step of its own opened, the created ids tell
        // DeleteHoveredStop which stops belong to this run.
        m_pDoc->m_Undo.Clear();
        // Each stop goes into one step, so that Ctrl+Z takes the stops of the
        // tool's run away again.
        const char* stopsLabel = "Add Gingiva Stops";
        m_pDoc->BeginUndoStep(m_pApp ? m_pApp->TranslateText("CKerbixWizardDlg", stopsLabel) : stopsLabel);
        m_pInitialTray = initialTray;
        m_pResultMesh = m_pTarget;
        // Stops become objects of their own, so no copy is needed: the target itself is both work
        // model and pick mesh, and its box, grid and edges are prepared here.
        m_pPickMesh = m_pTarget;
        m_pTarget->ComputeBoundingBox();
        m_pTarget->GetMeshGrid(m_pTarget->GetAverageEdgeLength());
        m_pTarget->EnsureMeshEdges();
        // Put back in PostNcDestroy whether the tool is accepted or not.
        m_nSavedTrayDisplayMode = initialTray->GetDisplayMode();
        initialTray->SetDisplayMode(TrayDisplayMode);
        m_History[0] = *m_pTarget;
        m_nHistorySlot = 1;
    }
    // From here on there is something to take back. The early exit above leaves this false, so
    // PostNcDestroy then cancels no undo step and restores no display mode.
    m_bStarted = true;
    // One weight for each vertex of the work model; CutHoleAtHover sizes the list again after a
    // cut.
    m_vWeights.assign(static_cast<size_t>(m_pResultMesh->GetNumPoints()), 0.0f);
    SetStatus(kReadyString, "Ready");
    // The unit circle, the occluder's grid, the other elements hidden and
    // "MinWallThicknessDone" shown.
    InitialiseEngine();
    // The mouse, wheel and draw handlers act only while this is 0, so it is set once meshes,
    // weights and engine are ready. Both ways of ending set it to -1.
    m_nActive = 0;

    keyHelp.clear();
    if (!m_Companions.empty())
        keyHelp.push_back(Text(kHelpOtherElementsString, "ENTER: Toggle other elements"));
    keyHelp.push_back(Text(kHelpFinishString, "ESC to Finish"));
    if (!m_bStopMode) {
        keyHelp.push_back(Text(kHelpFlipString, "SPACE: Flip ratio"));
        keyHelp.push_back(Text(kHelpRatioString, "Page Up/Down: Alter ratio"));
    }
    if (m_bStopMode)
        keyHelp.push_back(Text(kHelpDeleteStopString, "DEL: Delete the stop under the cursor"));
    keyHelp.push_back(Text(kHelpDiameterString, "SHIFT/MMB + Wheel: Alter diameter"));
    keyHelp.push_back(Text(kHelpOperationString, "LMB: Perform operation"));
    SetStatus(kGuidanceString, "LMB to perform operation, SHIFT/MMB + Wheel to alter diameter, ESC to exit", 1);

    m_pDoc->UpdateAllViews(1);
    EnableItem(IdStepBack, false);
    EnableItem(IdStepForward, false);
    return true;
}

void CKerbixAddHoleDlg::BuildUnitCircle()
{
    // The engine's brush template is the tool's unit circle; InitialiseEngine
    // builds it with the rest of the start-up, this builds it alone.
    m_BrushTemplate.Clear();
    m_BrushTemplate.AddPoint(CORVAPt());
    for (int i = 0; i < TemplatePoints - 1; ++i) {
        // Point 0 is the centre. With 51 template points the other 50 lie 360 / 50 = 7.2 degrees
        // apart, the last at 352.8 degrees; the first is not repeated, so whoever draws the circle
        // has to close it.
        const double a = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(TemplatePoints - 1);
        CORVAPt p;
        p.x = static_cast<float>(std::cos(a));
        p.y = static_cast<float>(std::sin(a));
        m_BrushTemplate.AddPoint(p);
    }
}

void CKerbixAddHoleDlg::CollectOtherElements()
{
    CollectCompanionObjects();
    ShowCompanionObjects(0);
    m_nCompanionCycle = 0;
}

void CKerbixAddHoleDlg::OnOK()
{
    // A second OK or Cancel after the window has gone must not store sizes, autosave or end the
    // tool again.
    if (IsWindowDestroyed())
        return;
    {
        orvena::platform::WaitCursor wait;
        if (m_pView)
            m_pView->SetCursorMode(2);
        SetStatus(kProcessingString, "Processing...");
        // The stops leave the work model as it was, and its display mode was
        // never changed.
        if (m_pResultMesh && !m_bStopMode) {
            m_pResultMesh->UpdateNormals(false);
            m_pResultMesh->SetDisplayMode(m_nSavedWorkingDisplayMode);
        }
        if (m_pView)
            m_pView->SetCursorMode(0);
        SetStatus(kReadyString, "Ready");
    }
    m_nActive = -1;
    // Set before DestroyWindow, because PostNcDestroy reads it to decide whether the undo step is
    // cancelled and what the owner is told.
    m_bAccepted = true;
    if (m_pDoc)
        m_pDoc->m_nToolUndoState = 1;
    // Sizes are remembered only with the user-defined material, so a diameter prescribed by
    // another material does not replace the user's own. Each of the three modes writes its own
    // keys, which keeps an implant hole's size out of the ordinary holes.
    if (m_pApp && m_pApp->m_Settings.m_nStoreDimensions == 1 && IsUserDefined()) {
        CORVASettings& s = m_pApp->m_Settings;
        const float outer = m_fDiameter * m_fRatio;
        if (m_bStopMode) {
            s.m_fAddStopsDiameter = m_fDiameter;
            WriteTrayKey("AddStopsDiameter", m_fDiameter);
        } else if (m_bImplantMode) {
            s.m_fAddImplantHolesInnerDiameter = m_fDiameter;
            s.m_fAddImplantHolesOuterDiameter = outer;
            WriteTrayKey("AddImplantHolesInnerDiameter", m_fDiameter);
            WriteTrayKey("AddImplantHolesOuterDiameter", outer);
        } else {
            s.m_fAddHolesInnerDiameter = m_fDiameter;
            s.m_fAddHolesOuterDiameter = outer;
            WriteTrayKey("AddHolesInnerDiameter", m_fDiameter);
            WriteTrayKey("AddHolesOuterDiameter", outer);
        }
        orvena::platform::Profile().Flush();
    }
    if (m_pDoc && m_pDoc->m_pWorkflowDlg)
        m_pDoc->m_pWorkflowDlg->AutosaveProgress(0);
    DestroyWindow();
}

void CKerbixAddHoleDlg::OnCancel()
{
    if (IsWindowDestroyed())
        return;
    m_nActive = -1;
    // Nothing is undone here; PostNcDestroy does that when it finds the tool not accepted.
    m_bAccepted = false;
    DestroyWindow();
}

// Escape is no plain cancel: once a hole has been cut, or a stop added or deleted, it accepts the
// work. In an untouched run it cancels, and the undo step opened at the start is dropped.
void CKerbixAddHoleDlg::FinishByKey()
{
    if (m_bHoleCut)
        OnOK();
    else
        OnCancel();
}

// The common end after OK, Cancel and a start-up that found nothing to work on. The document is
// settled first, then the displays and the view, and the owner is told last.
void CKerbixAddHoleDlg::PostNcDestroy()
{
    m_nActive = -1;
    // The timer's callback holds a pointer to this object, so it has to be stopped before the
    // object can go.
    StopHoverTimer();
    if (m_bStarted && !m_bAccepted && m_pDoc) {
        // Hole modes: the earlier "MergedTray" comes back and the copy with
        // its holes goes. The stops stay: their step is kept for Ctrl+Z, and
        // only a step without a stop is dropped.
        if (m_bStopMode && m_bHoleCut)
            m_pDoc->m_nToolUndoState = 1;
        else
            m_pDoc->m_Undo.CancelStep();
        // The copy it pointed to goes with the cancelled step, so the pointer must not outlive it.
        if (!m_bStopMode)
            m_pResultMesh = nullptr;
    }
    // Unlike the cancelling above, this also happens after acceptance: the changed display was
    // only meant for the time of the run.
    if (m_bStarted && m_bStopMode && m_pInitialTray)
        m_pInitialTray->SetDisplayMode(m_nSavedTrayDisplayMode);
    HoverStop(nullptr);
    EndInteraction();
    if (m_bStarted)
        RestoreCompanionObjects();
    if (m_pView)
        m_pView->EndInteractionMode(true);
    SetStatus(kReadyString, "Ready");
    if (m_pApp)
        m_pApp->SetStatusText("", 1);
    // The owner hears 1 for accepted and 0 otherwise, and only now that undo step, display modes
    // and other elements are settled, so it finds the document in its final state.
    HandBackStepTool(this, m_pEnded, ToolCode, m_bAccepted ? 1 : 0);
}

void CKerbixAddHoleDlg::Reposition() { PlaceInView(); }

void CKerbixAddHoleDlg::PlaceInView()
{
    if (CToolWindow* window = GetWindow())
        if (m_pView)
            window->DockBottomLeft(m_pView, 2);
}

bool CKerbixAddHoleDlg::CanClose(bool closing) { return AskWorkflowToClose(m_pDoc, m_pApp, closing); }

// ---- commands, fields and keys -------------------------------------------------------------

void CKerbixAddHoleDlg::OnWizardMessage(int code, void* pointer)
{
    const auto* text = static_cast<const std::string*>(pointer);
    HandleToolCommand(code, text ? *text : std::string());
}

void CKerbixAddHoleDlg::HandleToolCommand(int code, const std::string& text)
{
    switch (code) {
    case CommandFinish:
        FinishByKey();
        break;
    case CommandDiameterText:
        // The wizard's text is put into the tool's own field and then treated as if that field had
        // lost the focus, so both ways of entry share the parsing, the limits and the echo to the
        // wizard.
        SetField(IdDiameter, text);
        OnKillFocusDiameter();
        break;
    case CommandOuterDiameterText:
        SetField(IdOuterDiameter, text);
        OnKillFocusOuterDiameter();
        break;
    default:
        break;
    }
}

void CKerbixAddHoleDlg::OnCommand(int id, int notifyCode)
{
    switch (id) {
    case IdDiameter:
        // Other notifications of the field are ignored, so a half-typed number is not clamped
        // under the user's hands.
        if (notifyCode == NotifyKillFocus)
            OnKillFocusDiameter();
        break;
    case IdOuterDiameter:
        if (notifyCode == NotifyKillFocus)
            OnKillFocusOuterDiameter();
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
        CInteractionDlg::OnCommand(id, notifyCode);
        break;
    }
}

void CKerbixAddHoleDlg::OnKillFocusDiameter()
{
    // A text that is no number keeps the diameter, which goes back into the field.
    float w = m_fDiameter;
    ParseField(GetFieldText(IdDiameter), w);
    w = std::clamp(w, MinDiameter, MaxDiameter);
    // Written back to both windows even if nothing changed, so that a rejected or clamped entry is
    // replaced by the value in force.
    const std::string text = FormatField(w);
    SetField(IdDiameter, text);
    SetWizardField(m_bStopMode ? IdWizardStopDiameter : IdWizardInnerDiameter, text);
    if (w != m_fDiameter) {
        // The outer diameter stays as it was.
        m_fRatio = m_fDiameter * m_fRatio / w;
        // Comes after the ratio, which still needs the old diameter. From 2 mm at ratio 1.5, an
        // entry of 2.5 gives 2 x 1.5 / 2.5 = 1.2, and the outer diameter remains 3 mm.
        SetDiameter(w);
        RedrawView();
    }
}

void CKerbixAddHoleDlg::OnKillFocusOuterDiameter()
{
    float w = m_fDiameter * m_fRatio;
    ParseField(GetFieldText(IdOuterDiameter), w);
    w = std::clamp(w, MinDiameter, MaxDiameter);
    const std::string text = FormatField(w);
    SetField(IdOuterDiameter, text);
    if (!m_bStopMode)
        SetWizardField(IdWizardOuterDiameter, text);
    // Here the inner diameter stays and the ratio takes up the change: 2 mm inside with 3 mm
    // entered outside gives 1.5. The second test guards the division.
    if (w != m_fDiameter * m_fRatio && m_fDiameter > 0.0f) {
        m_fRatio = w / m_fDiameter;
        RedrawView();
    }
}

void CKerbixAddHoleDlg::AlterDiameter(float step)
{
    // The start-up does not clamp, so the diameter can lie outside the limits. A step leading
    // further out is then ignored; otherwise the clamp below would move the diameter against the
    // direction of the wheel.
    if ((m_fDiameter < MinDiameter && step < 0.0f) || (m_fDiameter > MaxDiameter && step > 0.0f))
        return;
    // The ratio is kept, so the outer diameter changes in proportion, whereas an entry in the
    // diameter field holds it fixed.
    SetDiameter(std::clamp(m_fDiameter + step, MinDiameter, MaxDiameter));
    SetField(IdDiameter, FormatField(m_fDiameter));
    SetField(IdOuterDiameter, FormatField(m_fDiameter * m_fRatio));
    if (m_bStopMode)
        SetWizardField(IdWizardStopDiameter, FormatField(m_fDiameter));
    else
        WriteWizardDiameters();
    RedrawView();
}

void CKerbixAddHoleDlg::IncreaseRatio()
{
    // For holes in a material that is not user-defined the ratio is fixed, and the key merely
    // rewrites the wizard's fields and redraws.
    if (m_bStopMode || IsUserDefined()) {
        m_fRatio += RatioStep;
        // The slack keeps 4.98 + 0.05 in float from stopping short of 5.
        if (m_fRatio > MaxRatio + 0.01f)
            m_fRatio = MaxRatio;
    }
    WriteWizardDiameters();
    RedrawView();
}

void CKerbixAddHoleDlg::DecreaseRatio()
{
    if (m_bStopMode || IsUserDefined()) {
        m_fRatio -= RatioStep;
        // A ratio less than 0.02 above the minimum counts as having reached it, so that rounding
        // in repeated subtraction leaves no value just off the limit.
        if (m_fRatio < MinRatio + 0.02f)
            m_fRatio = MinRatio;
    }
    WriteWizardDiameters();
    RedrawView();
}

void CKerbixAddHoleDlg::FlipRatio()
{
    if (!m_bStopMode && IsUserDefined() && m_fRatio > 0.0f) {
        // Inner and outer diameter change places: 1.5 mm at ratio 2 becomes 3 mm at ratio 0.5, so
        // the outer one is now 1.5 mm. The diameter goes first because it needs the ratio before
        // it is inverted.
        SetDiameter(m_fDiameter * m_fRatio);
        m_fRatio = 1.0f / m_fRatio;
    }
    WriteWizardDiameters();
    RedrawView();
}

void CKerbixAddHoleDlg::ToggleOtherElements() { CycleCompanionObjects(); }

void CKerbixAddHoleDlg::ShowOtherElements(int state) { ShowCompanionObjects(state); }

void CKerbixAddHoleDlg::RestoreOtherElements() { RestoreCompanionObjects(); }

bool CKerbixAddHoleDlg::PreTranslateKey(int virtualKey)
{
    switch (virtualKey) {
    case KeyReturn:
        // Return does not accept in this tool; finishing is left to Escape.
        ToggleOtherElements();
        return true;
    case KeyEscape:
        FinishByKey();
        return true;
    case KeyDelete:
        // Reports the key as unused in the hole modes and when no stop lies under the cursor.
        return m_bStopMode && DeleteHoveredStop();
    case KeySpace:
        FlipRatio();
        return true;
    case KeyPageUp:
        IncreaseRatio();
        return true;
    case KeyPageDown:
        DecreaseRatio();
        return true;
    case KeyInfoUpper:
    case KeyInfoLower:
        ToggleInfo();
        return true;
    default:
        return false;
    }
}

// ---- wheel ---------------------------------------------------------------------------------

bool CKerbixAddHoleDlg::OnMouseWheel(int keyFlags, int delta, int /*x*/, int /*y*/)
{
    if (m_nActive != 0)
        return false;
    // Within the short window after a turn that altered the diameter, further turns count even
    // with Shift and the middle button released. Otherwise the turn is reported as not handled.
    if (!(keyFlags & (MouseKeyShift | MouseKeyMiddle)) && !m_bHover)
        return false;
    // The turn is swallowed during a stroke, so the brush keeps its size until the stroke ends.
    if (m_bStroke)
        return true;
    if (!m_bStopMode && !IsUserDefined())
        return false;
    // The cast restores the sign when the delta arrives as an unsigned 16-bit word: 65416 becomes
    // -120, a step down, where the plain number would be a huge step up.
    AlterDiameter(static_cast<float>(static_cast<int16_t>(delta)) / WheelUnitsPerMm);
    StartWheelWindow();
    return true;
}

void CKerbixAddHoleDlg::StartWheelWindow()
{
    // Stopping the running timer first makes each turn start the full window again; the old timer
    // would close it too early.
    StopHoverTimer();
    m_bHover = 1;
    // The callback reads the id when it fires, after StartTimer has returned it, so OnTimer
    // compares against the timer then in force.
    m_nHoverTimerId = orvena::platform::Timers().StartTimer(WheelWindowMs, [this] { OnTimer(m_nHoverTimerId); });
}

void CKerbixAddHoleDlg::OnTimer(int timerId)
{
    if (timerId != 0 && timerId == m_nHoverTimerId) {
        StopHoverTimer();
        m_bHover = 0;
    }
}

// False only with the middle button down inside the wheel window, where that button belongs to
// altering the diameter.
bool CKerbixAddHoleDlg::OnMouseDrag(int /*x*/, int /*y*/, int flags) { return !((flags & MouseKeyMiddle) && m_bHover); }

// ---- hover and click -----------------------------------------------------------------------

int CKerbixAddHoleDlg::PickFootprint(int x, int y, const float rayDirection[3], float result[3])
{
    // The engine picks with the radius, so it is brought into line with the diameter right before
    // the pick.
    m_fRadius = 0.5f * m_fDiameter;
    return PickBrushPosition(x, y, rayDirection, result);
}

// Returns an index into records, or -1 if there are none, and sets m_bTriangleAxis with it: 1 when
// the centre itself is taken on an even surface, 0 when the nearest hit of a choice stands in. An
// empty list leaves the flag as it was.
int CKerbixAddHoleDlg::SelectFootprintCandidate(const std::vector<BrushSample>& records)
{
    if (records.empty())
        return -1;
    // The nearest record from `from` on; the earliest of equal depths.
    const auto nearest = [&records](size_t from) {
        size_t best = from;
        for (size_t i = from + 1; i < records.size(); ++i)
            if (records[i].depth < records[best].depth)
                best = i;
        return static_cast<int>(best);
    };
    // The first record is not the centre sample, so the centre ray hit nothing, as over an
    // existing hole or beside an edge. The nearest of the hits that remain is used.
    if (records[0].sample != 0) {
        m_bTriangleAxis = 0;
        return nearest(0);
    }
    // A step counts between any two successive records, the centre and the
    // first circle sample too; the hole then goes to the nearest circle record.
    if (records.size() > 1 && HasSampleJump(records)) {
        m_bTriangleAxis = 0;
        // Starting at 1 leaves the centre out. With depths of 40 at the centre and 12, 11 and 30
        // on the circle, index 2 is chosen.
        return nearest(1);
    }
    m_bTriangleAxis = 1;
    return 0;
}

int CKerbixAddHoleDlg::ChooseBrushSample(const std::vector<BrushSample>& samples)
{
    return SelectFootprintCandidate(samples);
}

void CKerbixAddHoleDlg::OnMouseMove(int x, int y, int flags)
{
    if (m_nActive != 0 || !m_pView || !m_pPickMesh)
        return;
    // The user is turning the view.
    if (!(flags & MouseKeyShift) && (flags & (MouseKeyLeft | MouseKeyRight))) {
        // A tag of -1 means that there is no place: Draw leaves the footprint out and a click cuts
        // nothing.
        m_BrushPoint.tag = -1;
        RedrawBrush();
        return;
    }
    float v[3];
    m_pView->GetViewDirection(v);
    // The pick ray runs opposite to the view direction, which is also the course a hole or stop
    // takes from the picked point.
    const float r[3] = {-v[0], -v[1], -v[2]};
    if (m_bStopMode)
        HoverStop(FindStopAt(x, y, r));
    float candidate[3];
    int triangle = -1;
    if (m_nMode == ModeSmooth)
        triangle = PickMeshPoint(x, y, r, candidate);
    else if (m_nMode == ModeOccluder)
        triangle = PickOccluderPoint(x, y, r, candidate);
    else
        triangle = PickFootprint(x, y, r, candidate);
    if (triangle < 0) {
        // No footprint was shown before, so there is nothing to redraw.
        if (m_BrushPoint.tag == -1)
            return;
        m_BrushPoint.tag = -1;
        RedrawBrush();
        return;
    }
    // Measured from the last accepted point and not from the last event, so slow movements add up
    // until they count.
    if (Distance(candidate, m_fLastPick) < MinHoverMove)
        return;
    std::copy_n(candidate, 3, m_fLastPick);
    // The view direction is stored as the point's normal in place of the surface's own. The
    // footprint therefore faces the viewer, and the hole runs along the line of sight however the
    // wall slopes.
    m_BrushPoint = CORVAPt::At(candidate, triangle, v);
    if (m_bStroke && ApplyBrush() == 1)
        return;
    // A stroke of the brush changed the tray; a hover only moved the footprint.
    if (m_bStroke)
        RedrawStrokeStep();
    else
        RedrawBrush();
}

void CKerbixAddHoleDlg::OnLButtonDown(int x, int y, int /*flags*/)
{
    // The click acts where it lands: a click that came while the last cut
    // ran (its pointer moves dropped meanwhile) finds the brush still at
    // the last place, inside the hole just cut.
    if (m_nActive == 0 && m_pResultMesh)
        OnMouseMove(x, y, 0);
    // Tested after the pick above, which may have found no surface; a click beside the tray then
    // does nothing.
    if (m_nActive != 0 || m_BrushPoint.tag == -1 || !m_pResultMesh)
        return;
    {
        orvena::platform::WaitCursor wait;
        if (m_pView)
            m_pView->SetCursorMode(2);
        SetStatus(kProcessingString, "Processing...");
        if (m_bStopMode)
            AddGingivaStop();
        else
            CutHoleAtHover();
        if (m_pView)
            m_pView->SetCursorMode(0);
        SetStatus(kReadyString, "Ready");
        if (m_pApp)
            m_pApp->SetProgress(0);
    }
    if (m_pView)
        m_pView->ReleaseMouseCapture();
    // Picks again at the same pixel, because the surface under the cursor has just changed and the
    // old point may lie in the new hole.
    OnMouseMove(x, y, 0);
}

void CKerbixAddHoleDlg::OnLButtonUp(int /*x*/, int /*y*/, int /*flags*/) {}

// The work mesh is cut in place and judged afterwards. Returns 0 for a hole that stays, and -1
// without a place, after a failed cut or when the result was put back.
int CKerbixAddHoleDlg::CutHoleAtHover()
{
    if (m_BrushPoint.tag == -1 || !m_pResultMesh)
        return -1;
    const float n[3] = {m_BrushPoint.nx, m_BrushPoint.ny, m_BrushPoint.nz};
    // The start is lifted off the surface toward the viewer and the direction points back in. For
    // a normal of (0, 0, 1) it lies HoleStartOffset above the picked point and the channel runs
    // along (0, 0, -1).
    const float start[3] = {m_BrushPoint.x + HoleStartOffset * n[0], m_BrushPoint.y + HoleStartOffset * n[1],
                            m_BrushPoint.z + HoleStartOffset * n[2]};
    const float direction[3] = {-n[0], -n[1], -n[2]};
    CCastRetentionArea area;
    // A hole along the view that grazes a steep wall (or nicks the wall
    // beyond) can leave a knife edge there: the tray as it was is kept to
    // compare and, if so, to stay.
    CObjTriMesh uncut = *m_pResultMesh;
    CObjTriMesh channel;
    // Takes radii, not diameters: 1.5 mm at ratio 2 passes 0.75 and 1.5. The channel comes back so
    // that the check below knows where to look.
    if (area.CutHoles(*m_pResultMesh, start, direction, 0.5f * m_fDiameter, 0.5f * m_fDiameter * m_fRatio, &channel) <
        0) {
        orvena::platform::Ui().Message(Text(kHoleFailureString, "Error adding hole!"));
        return -1;
    }
    bool flawed = false;
    {
        orvena::platform::WaitCursor wait;
        flawed = ReportFlawsAdded(uncut, *m_pResultMesh, channel);
    }
    if (flawed) {
        // The uncut geometry goes back by a swap, and the flawed one leaves with the local mesh.
        // Pick mesh and weights still fit, since they are brought up to date only for a cut that
        // stays.
        m_pResultMesh->SwapGeometry(uncut);
        RedrawView();
        return -1;
    }
    // Hovering picks on this mesh, so without the refresh the next pick could land on wall that
    // has been cut away.
    RefreshPickMesh();
    // The brush weights follow the cut mesh's vertices.
    m_vWeights.assign(static_cast<size_t>(m_pResultMesh->GetNumPoints()), 0.0f);
    m_bHoleCut = true;
    RedrawView();
    return 0;
}

bool CKerbixAddHoleDlg::ReportFlawsAdded(const CObjTriMesh& uncut, const CObjTriMesh& cut,
                                         const CObjTriMesh& channel) const
{
    // Tray before and after the cut are compared near the channel, so flaws the tray already had
    // do not speak against the hole. True tells the caller to put the old tray back.
    double thinnest = 0.0;
    const std::vector<TrayFlawKind> added = kerbix_tray::FlawsAddedNear(uncut, cut, channel, kHoleCheckMargin,
                                                                        kHoleChecks, &thinnest);
    if (added.empty())
        return false;
    // One message is shown even if several kinds were added. Thin material goes first, being the
    // one with a measured thickness to report.
    if (std::find(added.begin(), added.end(), TrayFlawKind::ThinMaterial) != added.end()) {
        orvena::platform::Ui().Message(NumericLocale::Format(
            Text(kHoleLeavesThinString,
                 "The hole would leave the tray thinner than 0.45 mm here (the thinnest %.2f mm). Look straight onto "
                 "the wall where the hole is to go, or place it elsewhere.")
                .c_str(),
            thinnest));
    } else {
        orvena::platform::Ui().Message(Text(kHoleFoldsTrayString,
                                            "The hole would fold the tray's surface or make it cross itself here. "
                                            "Look straight onto the wall where the hole is to go, or place it "
                                            "elsewhere."));
    }
    return true;
}

int CKerbixAddHoleDlg::AddGingivaStop()
{
    auto* tray = dynamic_cast<CObjTriMesh*>(m_pInitialTray);
    if (m_BrushPoint.tag == -1 || !m_pResultMesh || !tray || !m_pDoc)
        return -1;
    const float n[3] = {m_BrushPoint.nx, m_BrushPoint.ny, m_BrushPoint.nz};
    const float start[3] = {m_BrushPoint.x + StopStartOffset * n[0], m_BrushPoint.y + StopStartOffset * n[1],
                            m_BrushPoint.z + StopStartOffset * n[2]};
    const float direction[3] = {-n[0], -n[1], -n[2]};
    // Owned here until the document takes it over, so the failure return below frees it. After
    // release() it must not be deleted in this method.
    auto stop = std::make_unique<CObjTriMesh>();
    CCastRetentionArea area;
    // An empty result would be an "Attachment" without a body.
    if (area.CutHolePattern(*m_pResultMesh, *tray, start, direction, 0.5f * m_fDiameter, *stop) < 0 ||
        stop->GetNumTriangles() == 0) {
        orvena::platform::Ui().Message(Text(kStopFailureString, "Error adding gingiva stop!"));
        return -1;
    }
    CObjTriMesh* added = stop.release();
    m_pDoc->AddObject(nullptr, added, 0);
    // Entered in the step opened at the start: undo finds the stop by this id, and
    // DeleteHoveredStop tells by it that the stop is of this run.
    m_pDoc->m_Undo.AddCreatedObjectId(added->GetId());
    // FindStopAt recognises a stop by exactly this name together with the status below, so the
    // three places have to change together.
    added->SetName("Attachment");
    added->SetStatus("GingivaStop");
    added->SetColor(StopColour);
    added->SetDisplayMode(StopDisplayMode);
    // Finishing after a stop accepts, so that the stop diameter is kept.
    m_bHoleCut = true;
    RedrawView();
    return 0;
}

CObjTriMesh* CKerbixAddHoleDlg::FindStopAt(int x, int y, const float direction[3])
{
    if (!m_pDoc)
        return nullptr;
    std::vector<CORVAObject*> attachments;
    m_pDoc->GetObjects().CollectByName("Attachment", attachments);
    CObjTriMesh* nearest = nullptr;
    float nearestDistance = 0.0f;
    for (CORVAObject* object : attachments) {
        auto* stop = dynamic_cast<CObjTriMesh*>(object);
        // Skips other attachments and stops without a usable edge length. The negated comparison
        // also catches a length that is not a number.
        if (!stop || stop->GetStatus() != "GingivaStop" || !(stop->GetAverageEdgeLength() > 0.0f))
            continue;
        float hit[3], distance = 0.0f;
        // Of several stops on the ray the front one wins: after a hit at 12, one at 8 replaces it.
        // The ray is tested against stops alone, so one hidden behind the tray is found too.
        if (CastRay(*stop, x, y, direction, hit, &distance) >= 0 && (!nearest || distance < nearestDistance)) {
            nearest = stop;
            nearestDistance = distance;
        }
    }
    return nearest;
}

void CKerbixAddHoleDlg::HoverStop(CObjTriMesh* stop)
{
    if (stop == m_pHoveredStop)
        return;
    m_pHoveredStop = stop;
    RedrawBrush();   // the tool draws the hovered stop itself
}

bool CKerbixAddHoleDlg::DeleteHoveredStop()
{
    CObjTriMesh* stop = m_pHoveredStop;
    if (!stop || !m_pDoc)
        return false;
    // Cleared before the stop goes, because Draw dereferences this pointer.
    m_pHoveredStop = nullptr;
    const int id = stop->GetId();
    const std::vector<int>& created = m_pDoc->m_Undo.GetCreatedIds();
    // A stop of this run is simply deleted, as it did not exist before the step. An older one is
    // taken out of the document and handed to the undo step, so that undoing can bring it back.
    if (std::find(created.begin(), created.end(), id) != created.end()) {
        m_pDoc->GetObjects().DeleteById(id);
    } else if (CORVAObject* removed = m_pDoc->GetObjects().RemoveById(id)) {
        m_pDoc->m_Undo.AddRemovedObject(removed);
    }
    // Finishing now accepts, as after a stop added.
    m_bHoleCut = true;
    m_pDoc->UpdateAllViews(1);
    return true;
}

// ---- the footprint -------------------------------------------------------------------------

void CKerbixAddHoleDlg::Draw()
{
    if (m_nActive != 0)
        return;
    if (m_pHoveredStop)
        DrawHoveredStop();
    if (m_BrushPoint.tag != -1)
        DrawFootprint();
    // The information is drawn only in the tool's own view, while the stop and the footprint above
    // appear in whichever view is painting.
    if (PaintingView() == m_pView && infoFlag)
        DrawInfo();
}

void CKerbixAddHoleDlg::DrawHoveredStop()
{
    const CObjTriMesh& stop = *m_pHoveredStop;
    // Seen through the tray and the model, as the footprint is.
    glPushAttrib(GL_DEPTH_BUFFER_BIT | GL_ENABLE_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // With depth writing off, the translucent triangles leave the depth buffer as the scene filled
    // it.
    glDepthMask(GL_FALSE);
    glColor4fv(HoveredStopRgba);
    glBegin(GL_TRIANGLES);
    for (const CORVAMeshTri& tri : stop.m_vTriangles)
        for (const int32_t i : {tri.i0, tri.i1, tri.i2}) {
            const CORVAPt& p = stop.m_vPoints[static_cast<size_t>(i)];
            glVertex3f(p.x, p.y, p.z);
        }
    glEnd();
    glDepthMask(GL_TRUE);
    // Brings back the depth state and the enable switches. Colour and blend function are not in
    // the saved groups and stay as set here.
    glPopAttrib();
}

void CKerbixAddHoleDlg::DrawFootprint()
{
    m_fRadius = 0.5f * m_fDiameter;
    DrawBrushDisc();
    // A stop has one diameter, so the disc alone shows its size.
    if (m_bStopMode)
        return;
    const float position[3] = {m_BrushPoint.x, m_BrushPoint.y, m_BrushPoint.z};
    const float normal[3] = {m_BrushPoint.nx, m_BrushPoint.ny, m_BrushPoint.nz};
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float down[3] = {0.0f, 0.0f, -1.0f};
    float R[9], t[3];
    // Takes the origin to the picked point and -z to the stored normal, so the unit circle, which
    // lies in the xy plane, ends up square to the line of sight.
    m_pMathCore->ComputeAlignmentTransform(origin, position, down, normal, R, t, false);
    // The radius of the outer diameter: 1.5 mm at ratio 2 gives 1.5. With a ratio below 1 the ring
    // lies inside the disc.
    const float ring = 0.5f * m_fDiameter * m_fRatio;
    glPushAttrib(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glColor4f(kRingColour[0], kRingColour[1], kRingColour[2], 1.0f);
    glLineWidth(kLineWidth);
    glBegin(GL_LINE_STRIP);
    for (int i = 1; i <= TemplatePoints; ++i) {
        // Circle points 1 to 50 and the first again.
        const CORVAPt& p = m_BrushTemplate.m_vPoints[static_cast<size_t>(i == TemplatePoints ? 1 : i)];
        const float local[3] = {ring * p.x, ring * p.y, 0.0f};
        float world[3];
        m_pMathCore->TransformPoint(local, world, R, t);
        glVertex3fv(world);
    }
    glEnd();
    glLineWidth(1.0f);
    glDepthMask(GL_TRUE);
    // Switched off by hand, because the group pushed above holds only the depth state.
    glDisable(GL_BLEND);
    glPopAttrib();
}
