// The curve tool: set-up, versions, sideways offset, Accept, Cancel and the
// end of the tool.
#include "analysis/curves/CPreplineDlg.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "core/Hooks.h"
#include "core/NumericLocale.h"
#include "document/CORVAImportData.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAWorkflowState.h"
#include "platform/Services.h"
#include "pointcloud/CORVAPtCloudFunc.h"

namespace {

// Text ids go through GetText together with an English wording, which is what the user sees when
// no application object is attached.
constexpr int kProcessingString = 204;
constexpr int kReadyString = 201;
constexpr int kGuidanceString = 202;
constexpr const char* kGuidanceText = "Freehand, correct, accept or cancel contour definition";
constexpr int kGuidanceEmptyString = 528;
constexpr const char* kGuidanceEmptyText = "Freehand or cancel contour definition";
constexpr int kPickGuidanceString = 134;
constexpr const char* kPickGuidanceText = "LMB to pick, DoubleClick LMB to end";
// A stroke that may stay open (the bite rim's curve) ends with the right button.
constexpr int kOpenPickGuidanceString = 61241;
// The tray's contour: where to pick and how it closes.
constexpr int kContourPickGuidanceString = 61342;
constexpr const char* kContourPickGuidanceText =
    "LMB to pick along the pencil line, a click on the start dot closes the contour, ESC to abort";
constexpr int kTrayContourType = 15;
constexpr const char* kOpenPickGuidanceText = "LMB to pick, RMB to end the open curve";

// Points of the detected preparation lines, and their spacing (mm).
constexpr int kDetectionSlices = 200;
constexpr float kDetectedSpacing = 0.1f;
constexpr int kDetectedControlPoints = 10;

// Attributes of every curve Accept writes.
constexpr uint32_t kCurveColour = 0xFFFF;
constexpr uint32_t kCapColour = 0xFF;
constexpr int kPolylineMode = 5;
constexpr float kCurvePointSize = 3.0f;
// Display modes of the cast objects while the tool runs and afterwards.
constexpr int kTransparentMode = 11;
constexpr int kShadedMode = 12;

// One registry serves all dialogs. Hooks are stored under the mutex, and the dialog copies a hook
// out under the lock and calls it only after the lock is released.
struct Registry {
    std::mutex mutex;
    std::map<int, CPreplineDlg::FollowUpTool> followUps;
    CPreplineDlg::CastCutHook castCut;
};

// The registry is built on the first call, so a hook can be registered even during static
// initialisation, whatever the order in which source files are initialised.
Registry& GetRegistry()
{
    static Registry registry;
    return registry;
}

// Changes the closed bit only and keeps the other draw flags. ShowVersion later reads this bit
// back to learn whether a stored version was open, so it carries state and not just a look.
void MarkClosed(CObjPtCloud& curve, bool closed)
{
    if (closed)
        curve.m_cDrawFlags |= CObjPtCloud::drawClosed;
    else
        curve.m_cDrawFlags = static_cast<uint8_t>(curve.m_cDrawFlags & ~CObjPtCloud::drawClosed);
}

// The sphere flag is added with an OR after MarkClosed, so the closed state chosen there survives.
void SetNamedCurveLook(CObjPtCloud& curve, bool open)
{
    curve.SetColor(kCurveColour);
    curve.SetDisplayMode(kPolylineMode);
    curve.SetPointSize(kCurvePointSize);
    MarkClosed(curve, !open);
    curve.m_cDrawFlags |= CObjPtCloud::drawSpheres;
}

}   // namespace

// ---- registry ----------------------------------------------------------------------

const CurveTypeInfo* CPreplineDlg::FindCurveType(int type)
{
    for (const CurveTypeInfo& info : kCurveTypes)
        if (info.type == type)
            return &info;
    // An unknown type gives null, and callers treat that as a type with no special behaviour; OnOK
    // then falls back to the prep line split.
    return nullptr;
}

// Hands back the tool registered before, so a caller can put it back later. An empty function
// removes the entry, so the map never holds an empty tool.
CPreplineDlg::FollowUpTool CPreplineDlg::SetFollowUpTool(int type, FollowUpTool tool)
{
    std::lock_guard lock(GetRegistry().mutex);
    FollowUpTool previous;
    auto& map = GetRegistry().followUps;
    if (auto it = map.find(type); it != map.end()) {
        previous = std::move(it->second);
        map.erase(it);
    }
    if (tool)
        map[type] = std::move(tool);
    return previous;
}

CPreplineDlg::CastCutHook CPreplineDlg::SetCastCutHook(CastCutHook hook)
{
    std::lock_guard lock(GetRegistry().mutex);
    std::swap(hook, GetRegistry().castCut);
    // After the swap the parameter holds the former hook. Passing an empty hook therefore
    // uninstalls the current one and returns it.
    return hook;
}

// ---- construction --------------------------------------------------------------------

CPreplineDlg::CPreplineDlg() : CInteractionDlg(TemplateId)
{
    // The working curve exists from construction on, because the buttons and helpers dereference
    // it without a test. It becomes null only when its ownership is passed on or it is dropped.
    m_pWorkingCurve = std::make_unique<CObjPtCloud>();
    m_SegmentStarts.reserve(100);
}

CPreplineDlg::~CPreplineDlg() { StopWheelTimer(); }

// Must run before OnInitDialog, which picks the caption, the start curve and the control states
// from the type. Open strokes are allowed only if the type is in the table and its entry says so.
void CPreplineDlg::SetCurveType(int type)
{
    m_nCurveType = type;
    const CurveTypeInfo* info = FindCurveType(type);
    m_bOpenAllowed = info && info->openAllowedByCaller ? 1 : 0;
}

bool CPreplineDlg::KeepsDirection() const
{
    const CurveTypeInfo* info = GetCurveTypeInfo();
    return info && info->keepsDirection;
}

bool CPreplineDlg::IsAcceptedAtStrokeEnd() const
{
    const CurveTypeInfo* info = GetCurveTypeInfo();
    return info && info->acceptsAtStrokeEnd;
}

// ---- small services ------------------------------------------------------------------

std::string CPreplineDlg::GetText(int id, const char* english) const
{
    return m_pApp ? m_pApp->GetString(id, english) : std::string(english);
}

void CPreplineDlg::ShowMessage(const std::string& text) const { orvena::platform::Ui().Message(text); }

// The pick guidance has three wordings. The tray contour is tested first, so it keeps its own text
// even when open strokes are allowed. An id without an English wording here falls back to an empty
// string.
void CPreplineDlg::SetGuidance(int stringId)
{
    if (!m_pApp)
        return;
    if (stringId == kPickGuidanceString && m_nCurveType == kTrayContourType) {
        m_pApp->SetStatusText(GetText(kContourPickGuidanceString, kContourPickGuidanceText), 1);
        return;
    }
    if (stringId == kPickGuidanceString && m_bOpenAllowed) {
        m_pApp->SetStatusText(GetText(kOpenPickGuidanceString, kOpenPickGuidanceText), 1);
        return;
    }
    const char* english = stringId == kGuidanceString        ? kGuidanceText
                          : stringId == kGuidanceEmptyString ? kGuidanceEmptyText
                          : stringId == kPickGuidanceString  ? kPickGuidanceText
                                                             : "";
    m_pApp->SetStatusText(GetText(stringId, english), 1);
}

void CPreplineDlg::EnableItem(int id, bool enable)
{
    if (CToolWindow* window = GetWindow())
        window->EnableControl(id, enable);
}

bool CPreplineDlg::IsItemEnabled(int id) const
{
    const CToolWindow* window = GetWindow();
    return window && window->IsControlEnabled(id);
}

void CPreplineDlg::SetItemCheck(int id, bool checked)
{
    if (CToolWindow* window = GetWindow())
        window->SetCheck(id, checked ? 1 : 0);
}

bool CPreplineDlg::IsItemChecked(int id) const
{
    const CToolWindow* window = GetWindow();
    return window && window->GetCheck(id) == 1;
}

void CPreplineDlg::RedrawView()
{
    if (m_pView)
        m_pView->Redraw();
}

void CPreplineDlg::RedrawViewOverlay()
{
    if (m_pView)
        m_pView->RedrawOverlay();
}

void CPreplineDlg::RedrawAllViews()
{
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
}

void CPreplineDlg::SetViewInteractionMode(int mode)
{
    if (m_pView)
        m_pView->SetInteractionMode(mode);
}

// Only types whose table entry asks for it report changes, and only while a parent tool is set.
// The curve may be empty, as it is right after OnFreehand.
void CPreplineDlg::NotifyCurveChanged(CObjPtCloud* curve)
{
    const CurveTypeInfo* info = GetCurveTypeInfo();
    if (info && info->reportsChanges && parentTool)
        parentTool->OnChildToolUpdate(curve, -1);
}

// Only enables controls and never disables the ones that need a curve: with an empty working
// curve, Correct, Offset and the slider keep the state they had.
void CPreplineDlg::EnterIdleState()
{
    const bool hasCurve = m_pWorkingCurve && m_pWorkingCurve->GetNumPoints() > 0;
    SetGuidance(hasCurve ? kGuidanceString : kGuidanceEmptyString);
    m_nStrokeState = StateIdle;
    EnableItem(IdFreehand, true);
    EnableItem(IdColored, m_bColoredEnabled != 0);
    if (hasCurve) {
        EnableItem(IdCorrect, true);
        EnableItem(IdOffset, true);
        EnableItem(IdSlider, true);
    }
}

// With tagLast the end point gets the number of starts as its tag: with 4 starts it is tagged 4,
// whatever tag it had before.
void CPreplineDlg::TagAtSegmentStarts(CObjPtCloud& curve, const std::vector<int32_t>& starts, bool tagLast)
{
    TagCurveAtIndices(curve, starts, false);
    if (tagLast && curve.GetNumPoints() > 0)
        curve.m_vPoints.back().tag = static_cast<int32_t>(starts.size());
}

// Spreads control points evenly by arc length, as tags on existing points; no point is added or
// moved. All old tags are reset to -1 first, so an untagged point always reads -1.
void CPreplineDlg::SetControlPointsByArcLength(CObjPtCloud& curve, bool closed)
{
    const int n = curve.GetNumPoints();
    for (CORVAPt& p : curve.m_vPoints)
        p.tag = -1;
    if (n == 0)
        return;
    CORVAPtCloudFunc func;
    const double length = func.GetPolylineLength(curve, closed);
    // The count is rounded down and one more interval is used, so the step stays below 10. A
    // length of 35 gives count 3 and step 8.75, with marks at 0, 8.75, 17.5 and 26.25.
    const int count = static_cast<int>(length / 10.0);
    const double step = length / (count + 1);
    // Point 1 gets tag 0 when its segment has a length: the first mark lies
    // at arc length 0, and "exceeds" is strict.
    int next = 0;
    double arc = 0.0;
    for (int k = 1; k < n && next <= count; ++k) {
        const CORVAPt& a = curve.m_vPoints[static_cast<size_t>(k - 1)];
        const CORVAPt& b = curve.m_vPoints[static_cast<size_t>(k)];
        const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
        arc += std::sqrt(dx * dx + dy * dy + dz * dz);
        // A point takes at most one mark. If a long segment passes several marks at once, the
        // remaining ones go to the points that follow.
        if (arc > next * step) {
            curve.m_vPoints[static_cast<size_t>(k)].tag = next;
            ++next;
        }
    }
    // The end of an open curve gets the next free number, replacing any tag it took in the loop.
    // In the example of length 35 with closely spaced points that is 4. A closed curve has no end
    // to mark.
    if (!closed && n > 1)
        curve.m_vPoints.back().tag = next;
}

// ---- set-up --------------------------------------------------------------------------

void CPreplineDlg::ApplyColoredStart()
{
    const CurveTypeInfo* info = GetCurveTypeInfo();
    if (!info)
        return;
    // The two by-target kinds enable the box only if the target has vertex colours and the
    // application does not ignore colours; they differ in whether the box then starts checked. The
    // other kinds do not look at the target.
    const bool byTarget = info->colored == CurveColoredStart::ByTargetChecked ||
                          info->colored == CurveColoredStart::ByTargetUnchecked;
    bool checked = false;
    bool enabled = false;
    if (byTarget) {
        const bool coloured = m_pTarget && m_pTarget->m_bVertexColors && !(m_pApp && m_pApp->m_bIgnoreColors);
        checked = coloured && info->colored == CurveColoredStart::ByTargetChecked;
        enabled = coloured;
    } else {
        checked = info->colored != CurveColoredStart::UncheckedDisabled;
        enabled = info->colored == CurveColoredStart::CheckedEnabled;
    }
    SetItemCheck(IdColored, checked);
    EnableItem(IdColored, enabled);
}

// Fills version 0, so m_Versions must already hold a curve. Types without a detector return 0 and
// leave it empty; otherwise the detector's result is returned, where non-zero means failure.
int CPreplineDlg::BuildStartCurve()
{
    CObjPtCloud& curve = *m_Versions.front();
    const CurveTypeInfo* info = GetCurveTypeInfo();
    if (!info || (info->start != CurveStartKind::StumpDetection && info->start != CurveStartKind::InlayDetection))
        return 0;
    orvena::platform::WaitCursor wait;
    CObjPtCloud scratch;
    int result = -1;
    if (info->start == CurveStartKind::StumpDetection) {
        m_StumpDetector.m_bPartial = m_bPartialDetection;
        result = m_StumpDetector.DetectPrepLineCurve(m_pTarget, kDetectionSlices, scratch);
    } else {
        result = m_InlayDetector.DetectPrepLineCurve(m_pTarget, kDetectionSlices, scratch);
    }
    const std::string targetName = m_pTarget ? m_pTarget->GetName() : std::string();
    if (result != 0) {
        ShowMessage(StrPrintf("Automatic prepline detection in %s failed", targetName.c_str()));
        // Whatever the detector wrote before failing is dropped, so a failed detection leaves an
        // empty start curve and not a fragment.
        scratch.Clear();
    }
    curve.Clear();
    if (scratch.GetNumPoints() > 1) {
        CORVAPtCloudFunc func;
        func.ResampleClosedPolylineBySpacing(scratch, curve, kDetectedSpacing, -1);
    }
    const int n = curve.GetNumPoints();
    for (CORVAPt& p : curve.m_vPoints)
        p.tag = -1;
    // The spacing is kept as a fraction and truncated only for each index, so rounding does not
    // add up. With 437 points it is 43.7, and the tags 0 to 9 land on points 0, 43, 87, 131, 174,
    // 218, 262, 305, 349 and 393.
    const double spacing = static_cast<double>(n) / kDetectedControlPoints;
    if (n > 1)
        curve.m_vPoints[0].tag = 0;
    for (int k = 1; k < kDetectedControlPoints; ++k) {
        const int index = static_cast<int>(k * spacing);
        // The last point is never tagged. With exactly 10 points, k = 9 gives index 9, which is
        // skipped.
        if (index < n - 1)
            curve.m_vPoints[static_cast<size_t>(index)].tag = k;
    }
    curve.ComputeBoundingBox();
    return result;
}

void CPreplineDlg::FindAntagonist()
{
    m_pAntagonist = m_pDoc ? m_pDoc->GetObjects().FindByName("Antagonist") : nullptr;
    if (!m_pAntagonist)
        return;
    if (auto* mesh = dynamic_cast<CObjTriMesh*>(m_pAntagonist)) {
        mesh->ComputeBoundingBox();
        mesh->GetMeshGrid(mesh->GetAverageEdgeLength());
    }
    // The tool may change how the antagonist is shown, so its transparency, display mode and
    // visibility are kept here for PostNcDestroy to put back.
    m_fAntagonistTransparency = m_pAntagonist->m_fTransparency;
    m_nAntagonistDisplayMode = m_pAntagonist->GetDisplayMode();
    m_nAntagonistVisible = m_pAntagonist->GetVisible();
}

bool CPreplineDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    // Lets PostNcDestroy write the saved rotation centre back to the view. A dialog that never
    // came this far has saved none.
    m_bInitialised = true;
    SetItemCheck(IdColored, true);

    const CurveTypeInfo* info = GetCurveTypeInfo();
    // The cast gives null when the first object is not a triangle mesh. Later code tests m_pTarget
    // before dereferencing it.
    if (!objects.empty())
        m_pTarget = dynamic_cast<CObjTriMesh*>(objects.front());
    ApplyColoredStart();
    if (CToolWindow* window = GetWindow(); window && info)
        window->SetCaption(info->captionId > 0 ? GetText(info->captionId, info->caption) : info->caption);
    if (m_nCurveType == 12 || m_nCurveType == 14)
        m_fPickThreshold = 0.1f;
    // Read after ApplyColoredStart and before any stroke disables the box. CommitVersion and
    // EnterIdleState restore the box from this value, so reading it later could lose the
    // permission for the rest of the session.
    m_bColoredEnabled = IsItemEnabled(IdColored) ? 1 : 0;

    if (m_pApp)
        m_pApp->SetStatusText(GetText(kProcessingString, "Processing..."), 0);
    m_Versions.clear();
    // Version 0 is the start curve and exists even when it is empty, so the version list always
    // has a first entry to step back to.
    m_Versions.push_back(std::make_unique<CObjPtCloud>());
    const int startResult = BuildStartCurve();
    // Start curves count as closed. Without this flag, stepping back to version 0 would treat it
    // as an open curve.
    MarkClosed(*m_Versions.front(), true);
    if (m_pApp)
        m_pApp->SetStatusText(GetText(kReadyString, "Ready"), 0);

    SetGuidance(kGuidanceString);
    if (startResult != 0) {
        const std::string targetName = m_pTarget ? m_pTarget->GetName() : std::string();
        ShowMessage(StrPrintf("Could not find prepline in object %s", targetName.c_str()));
        EnableItem(IdCorrect, false);
        SetGuidance(kGuidanceEmptyString);
    }
    // Types 0 and 2 select detection kinds 0 and 1, and type 1 keeps the value the member already
    // has. All other types get -1 and start with Freehand enabled and the controls that need a
    // curve disabled.
    if (m_nCurveType == 0) {
        m_nDetectionKind = 0;
    } else if (m_nCurveType == 2) {
        m_nDetectionKind = 1;
    } else if (m_nCurveType != 1) {
        m_nDetectionKind = -1;
        EnableItem(IdFreehand, true);
        EnableItem(IdCorrect, false);
        EnableItem(IdAccept, false);
        EnableItem(IdSlider, false);
        EnableItem(IdOffset, false);
        SetGuidance(kGuidanceEmptyString);
    }

    if (CToolWindow* window = GetWindow())
        window->SetSliderRange(IdSlider, 0, SliderMax);
    for (CObjPtCloud* work : {&m_ProjectedStroke, &m_LivePath, &m_RubberBand}) {
        work->SetDisplayMode(kPolylineMode);
        work->SetPointSize(kCurvePointSize);
        // The flags are assigned and not added to, which also clears the closed bit: strokes in
        // progress are drawn as open lines.
        work->m_cDrawFlags = CObjPtCloud::drawSpheres;
    }

    CObjPtCloud* startCurve = m_Versions.front().get();
    m_LineCorrector.Attach(startCurve, m_pTarget);
    if (m_pTarget) {
        m_SliderFunc.SetMesh(m_pTarget, m_fOffsetRange);
        m_PathFinder.Initialize(m_pTarget, CORVACalcAStar::costColour, 0);
    }
    m_ControlPoints.Attach(startCurve, m_pTarget, 1);

    m_nCurrentVersion = 0;
    // The user edits a copy, so version 0 stays as detected.
    m_pWorkingCurve = std::make_unique<CObjPtCloud>(*startCurve);
    // The corrector and the control points hold plain pointers to the curve. They must be
    // redirected whenever m_pWorkingCurve gets a new object; otherwise they would go on changing a
    // stored version.
    m_LineCorrector.m_pTargetCurve = m_pWorkingCurve.get();
    m_ControlPoints.SetCurve(m_pWorkingCurve.get(), 1);
    // Comes after the working curve has been made, because it also hands that curve to the slider
    // function.
    ResetOffset();
    EnableItem(IdStepBack, false);
    EnableItem(IdStepForward, false);
    m_nStrokeState = StateIdle;

    if (info && !info->leavesCastDisplay && m_pDoc)
        m_pDoc->SetCastObjectsDisplayMode(kTransparentMode);
    if (m_pView)
        m_pView->GetOpenGL().GetRotationCenter(m_fSavedRotationCenter);
    if (info && info->looksForAntagonist)
        FindAntagonist();

    if (m_pView)
        m_pView->StoreViewpoint();
    RedrawAllViews();
    // Comes last because OnFreehand overrides the guidance, stroke state and control states set
    // above.
    if (info && info->start == CurveStartKind::Freehand)
        OnFreehand();
    return true;
}

// ---- buttons ----------------------------------------------------------------------

void CPreplineDlg::OnCommand(int id, int notifyCode)
{
    switch (id) {
    case IdFreehand:
        OnFreehand();
        break;
    case IdCorrect:
        OnCorrect();
        break;
    case IdStepBack:
        OnStepBack();
        break;
    case IdStepForward:
        OnStepForward();
        break;
    case IdSlider:
        // The slider acts on scroll messages only, while the offset field acts when it loses the
        // focus, so a half-typed number is never applied.
        if (notifyCode == NotifyScroll && GetWindow())
            OnVScroll(GetWindow()->GetSliderPos(IdSlider));
        break;
    case IdOffset:
        if (notifyCode == NotifyKillFocus)
            OnOffsetKillFocus();
        break;
    case IdColored:
        // The drawing mode is read from the check box at every event.
        RedrawView();
        break;
    default:
        break;
    }
}

// Clears only what belongs to the stroke in progress. The working curve and the versions are
// untouched, so it can run both before a stroke and after a commit.
void CPreplineDlg::ResetWorkCurves()
{
    m_nCorrectionStart = -1;
    m_PickList.Clear();
    m_RubberBand.Clear();
    m_ProjectedStroke.Clear();
    m_LivePath.Clear();
    m_SegmentStarts.clear();
    m_PathSegmentStarts.clear();
    m_StartTriangles.clear();
    m_bNearStart = 0;
}

// Unlike OnFreehand this keeps the working curve and its control points, since the new stroke
// replaces part of them. The correction look stays on until CommitVersion switches it off.
void CPreplineDlg::OnCorrect()
{
    m_bFreehand = 0;
    if (m_pView)
        m_pView->TakeFocus();
    pickMode = PickModeTool;
    ResetWorkCurves();
    m_bCorrectionLook = 1;
    RedrawView();
    SetViewInteractionMode(1);
    SetGuidance(kPickGuidanceString);
    // Accept is not in this list and keeps its state, because the working curve is still there
    // during a correction.
    for (int id : {IdFreehand, IdCorrect, IdStepBack, IdStepForward, IdOffset, IdSlider, IdColored})
        EnableItem(id, false);
}

// Starts a new curve from nothing. The previous curve is not lost: it remains in m_Versions, and
// the step buttons, disabled here, can reach it again after the next commit.
void CPreplineDlg::OnFreehand()
{
    m_bFreehand = 1;
    m_bStrokeStarted = 0;
    if (m_pView)
        m_pView->TakeFocus();
    // Cleared in place and not replaced, so the pointers held by the corrector and the control
    // points stay valid.
    m_pWorkingCurve->Clear();
    // The control points and the selection belong to the points just cleared and must go with
    // them.
    m_ControlPoints.m_ControlPoints.Clear();
    m_ControlPoints.ClearSelection();
    m_ClearanceMesh.Clear();
    m_strLabel.clear();
    RedrawView();
    pickMode = PickModeTool;
    ResetWorkCurves();
    m_nStrokeState = StateFreehandArmed;
    SetViewInteractionMode(4);
    SetGuidance(kPickGuidanceString);
    for (int id : {IdFreehand, IdCorrect, IdStepBack, IdStepForward, IdSlider, IdOffset, IdAccept, IdColored})
        EnableItem(id, false);
    NotifyCurveChanged(m_pWorkingCurve.get());
}

// ---- versions -------------------------------------------------------------------------

void CPreplineDlg::CommitVersion()
{
    if (IsAcceptedAtStrokeEnd()) {
        // The tool ends here: nothing of it may be touched afterwards.
        OnOK();
        return;
    }
    // Committing after stepping back drops the versions ahead. With versions 0 to 4 and version 2
    // shown, 3 and 4 are destroyed and the new curve becomes version 3.
    if (m_nCurrentVersion + 1 < static_cast<int>(m_Versions.size()))
        m_Versions.resize(static_cast<size_t>(m_nCurrentVersion + 1));
    // The working curve itself becomes the stored version, so m_pWorkingCurve is null until the
    // copy below is made. The helpers still point at the stored object until they are redirected,
    // so nothing may edit through them in between.
    m_Versions.push_back(std::move(m_pWorkingCurve));
    // Records open or closed in the version itself, where ShowVersion finds it again.
    MarkClosed(*m_Versions.back(), m_bOpenCurve == 0);
    m_nCurrentVersion = static_cast<int32_t>(m_Versions.size()) - 1;
    m_pWorkingCurve = std::make_unique<CObjPtCloud>(*m_Versions.back());
    m_LineCorrector.m_pTargetCurve = m_pWorkingCurve.get();
    m_ControlPoints.SetCurve(m_pWorkingCurve.get(), 1);
    m_bCorrectionLook = 0;
    // The stroke is done: a later click starts afresh.
    ResetWorkCurves();

    const bool hasCurve = m_pWorkingCurve->GetNumPoints() > 0;
    SetGuidance(hasCurve ? kGuidanceString : kGuidanceEmptyString);
    m_nStrokeState = StateIdle;
    EnableItem(IdFreehand, true);
    EnableItem(IdColored, m_bColoredEnabled != 0);
    for (int id : {IdCorrect, IdAccept, IdOffset, IdSlider})
        EnableItem(id, hasCurve);
    // Version 0 always exists, so a version just added has at least one before it; it is also the
    // newest, so there is nothing to step forward to.
    EnableItem(IdStepBack, true);
    EnableItem(IdStepForward, false);
    ResetOffset();
    RecomputeClearanceMap();
    NotifyCurveChanged(m_pWorkingCurve.get());
    RedrawAllViews();
}

// Copies the version into the existing working curve, so the stored one stays unchanged. An offset
// applied since the last commit lives only in the working curve and is overwritten. The index must
// be valid; both step handlers check it first.
void CPreplineDlg::ShowVersion(int version)
{
    m_nCurrentVersion = version;
    *m_pWorkingCurve = *m_Versions[static_cast<size_t>(version)];
    // Each version keeps whether it was open, so that a version ended by a
    // right click is corrected and accepted as an open curve again.
    m_bOpenCurve = (m_Versions[static_cast<size_t>(version)]->m_cDrawFlags & CObjPtCloud::drawClosed) ? 0 : 1;
    // The closed state is set before SetCurve, which follows, so that the control points take the
    // curve with the state of the version shown.
    m_ControlPoints.m_cClosed = m_bOpenCurve ? 0 : 1;
    m_LineCorrector.m_pTargetCurve = m_pWorkingCurve.get();
    m_ControlPoints.SetCurve(m_pWorkingCurve.get(), 1);
    ResetOffset();
    EnableItem(IdStepBack, version > 0);
    EnableItem(IdStepForward, version + 1 < static_cast<int>(m_Versions.size()));
    const bool hasCurve = m_pWorkingCurve->GetNumPoints() > 0;
    for (int id : {IdAccept, IdCorrect, IdOffset, IdSlider})
        EnableItem(id, hasCurve);
    RecomputeClearanceMap();
    NotifyCurveChanged(m_pWorkingCurve.get());
    if (CToolWindow* window = GetWindow())
        window->FocusView();
    if (m_pView)
        m_pView->TakeFocus();
    RedrawAllViews();
}

void CPreplineDlg::OnStepBack()
{
    if (m_nCurrentVersion > 0)
        ShowVersion(m_nCurrentVersion - 1);
}

void CPreplineDlg::OnStepForward()
{
    if (m_nCurrentVersion + 1 < static_cast<int>(m_Versions.size()))
        ShowVersion(m_nCurrentVersion + 1);
}

// ---- offset ---------------------------------------------------------------------------

int CPreplineDlg::SliderPositionFromOffset(float offset, float range)
{
    // The slider runs downwards: an offset of +range is position 0, zero is the middle and -range
    // is SliderMax. With range 1 and offset 0.5, three quarters of SliderMax are subtracted,
    // leaving one quarter. The range must not be zero, as it is the divisor.
    const int position = SliderMax - static_cast<int>((range + offset) * SliderMax / (2.0f * range));
    return std::clamp(position, 0, SliderMax);
}

float CPreplineDlg::OffsetFromSliderPosition(int position, float range)
{
    // The inverse mapping: a quarter of SliderMax with range 1 gives 2 * 0.75 - 1 = 0.5. Because
    // the other direction truncates to whole positions, an offset sent there and back can change
    // slightly.
    const float offset = 2.0f * range * static_cast<float>(SliderMax - position) / SliderMax - range;
    return std::clamp(offset, -range, range);
}

void CPreplineDlg::ShowOffsetText(float offset)
{
    if (CToolWindow* window = GetWindow())
        window->SetItemText(IdOffset, NumericLocale::Format("%.3f", static_cast<double>(offset)));
}

// Makes the present working curve the zero position. It has to run whenever the curve is replaced,
// so that later offsets are measured from the new curve.
void CPreplineDlg::ResetOffset()
{
    m_fOffset = 0.0f;
    ShowOffsetText(0.0f);
    if (CToolWindow* window = GetWindow())
        window->SetSliderPos(IdSlider, SliderPositionFromOffset(0.0f, m_fOffsetRange));
    // With fewer than two points the slider function keeps the curve it had before. ApplyOffset
    // therefore compares its curve with the working curve before moving anything.
    if (m_pWorkingCurve && m_pWorkingCurve->GetNumPoints() > 1 && m_pTarget)
        m_SliderFunc.SetCurve(m_pWorkingCurve.get(), m_bOpenCurve ? 0 : 1);
}

// The offset is the total distance from the zero curve and not the change since the last call.
// When it comes from the slider, the slider is not set again, as rounding could shift it under the
// user's hand.
void CPreplineDlg::ApplyOffset(float offset, bool fromSlider)
{
    m_fOffset = offset;
    ShowOffsetText(offset);
    if (!fromSlider)
        if (CToolWindow* window = GetWindow())
            window->SetSliderPos(IdSlider, SliderPositionFromOffset(offset, m_fOffsetRange));
    // The slider function rewrites the curve it was last given; only the
    // working curve of this version may be moved.
    if (m_SliderFunc.m_pTargetCurve == m_pWorkingCurve.get() && m_pWorkingCurve->GetNumPoints() > 1)
        m_SliderFunc.Move(offset);
    // The points have moved, so the control points are taken from the curve again before the
    // clearance map and the parent tool see it.
    m_ControlPoints.SetCurve(m_pWorkingCurve.get(), 1);
    RecomputeClearanceMap();
    NotifyCurveChanged(m_pWorkingCurve.get());
    RedrawAllViews();
}

void CPreplineDlg::OnVScroll(int position)
{
    const float offset = OffsetFromSliderPosition(position, m_fOffsetRange);
    // Repeated scroll messages at the same position stop here, which spares the clearance map and
    // the redraw.
    if (offset != m_fOffset)
        ApplyOffset(offset, true);
}

void CPreplineDlg::OnOffsetKillFocus()
{
    CToolWindow* window = GetWindow();
    if (!window)
        return;
    float value = 0.0f;
    const bool read = NumericLocale::ParseFloat(window->GetItemText(IdOffset), value);
    // Text that is not a number, infinities, NaN and values beyond the range are all refused; the
    // limits themselves are allowed. The field then shows the offset still in force, and the curve
    // is not touched.
    if (!read || !std::isfinite(value) || std::fabs(value) > m_fOffsetRange) {
        ShowMessage(NumericLocale::Format(orvena::platform::RangeMessageFormat, static_cast<double>(-m_fOffsetRange),
                                          static_cast<double>(m_fOffsetRange)));
        ShowOffsetText(m_fOffset);
        return;
    }
    if (value != m_fOffset)
        ApplyOffset(value, false);
}

// ---- import -------------------------------------------------------------------------

int CPreplineDlg::ImportPolyline()
{
    orvena::platform::FileDialogRequest request;
    request.title = "Import Polyline";
    request.filters = {{"Polylines(*.xyz)", "*.xyz"}, {"All Files (*.*)", "*.*"}};
    request.pathMustExist = true;
    std::vector<std::filesystem::path> paths;
    if (!orvena::platform::Ui().OpenFiles(request, paths) || paths.empty())
        return -1;
    // Read into a scratch cloud, so that a file that cannot be read leaves
    // the curve as it was.
    CObjPtCloud read;
    CORVAImportData importer;
    // A negative result or a file without points counts as failure, and the scratch cloud is
    // simply dropped.
    if (importer.ReadCloudWithNormals(paths.front().string(), read) < 0 || read.GetNumPoints() == 0)
        return -1;
    m_pWorkingCurve->Clear();
    m_pWorkingCurve->AppendCloud(read);
    m_pWorkingCurve->ComputeBoundingBox();
    // An imported line is accepted at once, with no chance to correct it. OnOK ends the tool, so
    // no member may be used after it.
    OnOK();
    return 0;
}

// ---- Accept, Cancel, end -------------------------------------------------------------------

void CPreplineDlg::AcceptNamedCurve(const CurveTypeInfo& info)
{
    // Ownership leaves the dialog here. It passes to the document, or without a document the curve
    // is deleted at the end of the method.
    CObjPtCloud* curve = m_pWorkingCurve.release();
    if (m_pDoc) {
        m_pDoc->AddObject(nullptr, curve, 0);
    }
    curve->SetName(info.name);
    curve->SetStatus("Defined");
    SetNamedCurveLook(*curve, m_bOpenCurve != 0);
    if (!m_pDoc)
        delete curve;
}

void CPreplineDlg::AcceptFreeCurve()
{
    // Without a document the curve stays with the dialog and is freed along with it.
    if (!m_pDoc)
        return;
    m_pDoc->BeginUndoStep("Draw Curve");
    CObjPtCloud* curve = m_pWorkingCurve.release();
    m_pDoc->AddObject(m_pTarget, curve, 1);
    curve->SetStatus("Curve");
    SetNamedCurveLook(*curve, m_bOpenCurve != 0);
}

void CPreplineDlg::AcceptPrepLineSplit()
{
    if (m_pDoc)
        m_pDoc->BeginUndoStep("Detect Prepline");
    // The line is resampled before the cut, so the mesh is cut along the same points that are
    // later stored as the prep line.
    m_LineCorrector.ResampleCurve(*m_pWorkingCurve);
    // All three results are held by smart pointers until the cut has succeeded; on failure they
    // are freed and the document gets no new object.
    auto cap = std::make_unique<CObjTriMesh>();
    auto jaw = std::make_unique<CObjTriMesh>();
    auto newLine = std::make_unique<CObjPtCloud>();
    int result = -1;
    {
        orvena::platform::WaitCursor wait;
        result = m_StumpDetector.ClipMeshAtPrepLine(m_pTarget, *m_pWorkingCurve, *cap, *jaw, *newLine);
    }
    if (result < 0 || !m_pTarget || !m_pDoc) {
        const std::string targetName = m_pTarget ? m_pTarget->GetName() : std::string();
        ShowMessage(StrPrintf("Could not segment object %s", targetName.c_str()));
        m_pWorkingCurve.reset();
        return;
    }
    // Read while the target is still in the document, so that jaw and cap look like the mesh they
    // replace.
    const int targetMode = m_pTarget->GetDisplayMode();
    CObjTriMesh* jawMesh = jaw.release();
    m_pDoc->AddObject(m_pTarget, jawMesh, 1);
    jawMesh->SetStatus("Jaw");
    jawMesh->SetDisplayMode(targetMode);
    CObjTriMesh* capMesh = cap.release();
    m_pDoc->AddObject(m_pTarget, capMesh, 1);
    capMesh->SetStatus("Cap");
    capMesh->SetColor(kCapColour);
    capMesh->SetDisplayMode(targetMode);
    CObjPtCloud* line = m_pWorkingCurve.release();
    m_pDoc->AddObject(m_pTarget, line, 1);
    line->SetStatus("Prepline");
    SetNamedCurveLook(*line, false);
    line->SetVisible(0);
    CObjPtCloud* cutLine = newLine.release();
    m_pDoc->AddObject(m_pTarget, cutLine, 1);
    cutLine->SetStatus("New Prepline");
    SetNamedCurveLook(*cutLine, false);
    // The target goes last, because the new objects are added with it as an argument. The removed
    // object is handed to the undo list and not deleted here.
    if (CORVAObject* removed = m_pDoc->GetObjects().RemoveById(m_pTarget->GetId()))
        m_pDoc->m_Undo.AddRemovedObject(removed);
    // The target is no longer in the document, so the clean-up and the follow-up tool must not
    // find it through this dialog.
    m_pTarget = nullptr;
    if (m_pApp)
        m_pApp->SetProgress(0);
}

void CPreplineDlg::OnOK()
{
    // Makes a second call harmless once the window has gone; by then the working curve may already
    // have been handed over.
    if (IsWindowDestroyed())
        return;
    const CurveTypeInfo* info = GetCurveTypeInfo();
    // A type missing from the table is accepted as a prep line split. The named-curve branch can
    // therefore dereference info, since that kind can only come from a table entry.
    const CurveAcceptKind kind = info ? info->accept : CurveAcceptKind::PrepLineSplit;
    switch (kind) {
    case CurveAcceptKind::NamedCurve:
        AcceptNamedCurve(*info);
        break;
    case CurveAcceptKind::FreeCurve:
        AcceptFreeCurve();
        break;
    case CurveAcceptKind::CastCut:
    case CurveAcceptKind::CastReduction: {
        if (kind == CurveAcceptKind::CastReduction)
            ShowWindow(false);
        // The hook is copied under the lock and called outside it. The mutex is not recursive, so
        // a hook that registered another one while the lock was held would block itself.
        CastCutHook hook;
        {
            std::lock_guard lock(GetRegistry().mutex);
            hook = GetRegistry().castCut;
        }
        if (hook)
            hook(m_nCurveType, m_pTarget, *m_pWorkingCurve);
        else
            orvena::hooks::ReportNotInstalled("Cast cut");
        break;
    }
    case CurveAcceptKind::PrepLineSplit:
        AcceptPrepLineSplit();
        break;
    }
    // Must be set before DestroyWindow, because PostNcDestroy uses it to choose between restoring
    // the cast display and opening the follow-up tool.
    m_bAccepted = 1;
    DestroyWindow();
}

void CPreplineDlg::RestoreCastViews()
{
    if (!m_pDoc)
        return;
    for (CORVAObject* p = m_pDoc->GetObjects().GetFirst(); p; p = p->GetNext()) {
        const bool castObject = p->GetStatus() == "CastConst" || p->GetName() == "RetentionOffset";
        // The status ConeSegmented is tested first, so such an object is hidden even if its name
        // is on the list. The others change only if they were invisible; those already visible
        // keep their display mode.
        if (p->GetStatus() == "ConeSegmented") {
            p->SetVisible(0);
        } else if ((p->GetName() == "FixedModel" || castObject) && !p->GetVisible()) {
            p->SetVisible(1);
            p->SetDisplayMode(kShadedMode);
        }
    }
}

void CPreplineDlg::OnCancel()
{
    if (IsWindowDestroyed())
        return;
    if (m_nCurveType == 10)
        RestoreCastViews();
    DestroyWindow();
}

void CPreplineDlg::OpenFollowUpTool()
{
    FollowUpTool tool;
    {
        std::lock_guard lock(GetRegistry().mutex);
        if (auto it = GetRegistry().followUps.find(m_nCurveType); it != GetRegistry().followUps.end())
            tool = it->second;
    }
    if (!tool)
        return;
    const CurveTypeInfo* info = GetCurveTypeInfo();
    // If the follow-up tool takes over the caller, parentTool is cleared and PostNcDestroy does
    // not report this tool's end to it.
    if (tool(*this) && info && info->handsCallerOn)
        parentTool = nullptr;
}

// May be called any number of times: the id is set to 0 after stopping, and 0 means no timer. Both
// PostNcDestroy and the destructor rely on this.
void CPreplineDlg::StopWheelTimer()
{
    if (m_nTimerId != 0) {
        orvena::platform::Timers().StopTimer(m_nTimerId);
        m_nTimerId = 0;
    }
}

void CPreplineDlg::PostNcDestroy()
{
    StopWheelTimer();
    m_Versions.clear();
    if (m_pAntagonist) {
        m_pAntagonist->SetVisible(m_nAntagonistVisible);
        m_pAntagonist->m_fTransparency = m_fAntagonistTransparency;
        m_pAntagonist->SetDisplayMode(m_nAntagonistDisplayMode);
    }
    if (m_pApp)
        m_pApp->m_nSharedToolState = 0;
    EndInteraction();
    // Puts back the centre saved in OnInitDialog, so the view turns as it did before the tool.
    if (m_pView && m_bInitialised)
        m_pView->SetRotationCenter(m_fSavedRotationCenter);
    m_nStrokeState = StateEnding;
    if (m_nCurveType != 7) {
        // The cast objects return to shaded only after a cancel, and not for types 5 and 6. After
        // Accept their display is left as it is. Type 7 skips the redraw as well.
        if (!m_bAccepted && m_nCurveType != 5 && m_nCurveType != 6 && m_pDoc)
            m_pDoc->SetCastObjectsDisplayMode(kShadedMode);
        RedrawAllViews();
    }
    // Runs before the parent is told, because the follow-up tool may clear parentTool and so take
    // over the caller.
    if (m_bAccepted)
        OpenFollowUpTool();
    if (parentTool)
        parentTool->OnChildToolEnded(m_nCurveType, m_bAccepted);
    CInteractionDlg::PostNcDestroy();
}

// ---- close question ---------------------------------------------------------------------

bool CPreplineDlg::CanClose(bool closing)
{
    // An open workflow dialog decides for itself whether closing is allowed. Without one, closing
    // is refused for as long as this tool is running.
    if (m_pDoc && m_pDoc->m_pWorkflowDlg)
        return m_pDoc->m_pWorkflowDlg->CanClose(closing);
    ShowMessage("Please abort the current operartion before exiting the application!");
    return false;
}
