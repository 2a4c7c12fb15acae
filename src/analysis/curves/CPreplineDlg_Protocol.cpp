// The curve tool as the views' interaction element: clicks, moves, buttons,
// keys, the wheel and the overlays drawn over the cached frame.
#include <GL/gl.h>

#include "analysis/curves/CPreplineDlg.h"
#include "core/CORVAApp.h"
#include "objects/document/CORVAView.h"
#include "platform/Services.h"

namespace {

constexpr double kPlaneDepth = 0.1;
constexpr float kOverlayLineWidth = 3.0f;
constexpr int kMarkerPixels = 6;

}   // namespace

// The mode is read from the check box at each call, so there is no second flag to keep in step; a
// SetItemCheck earlier in the same click already decides which branch that click takes.
bool CPreplineDlg::IsPathMode() const { return IsItemChecked(IdColored); }

// ---- clicks ------------------------------------------------------------------------------

void CPreplineDlg::OnClick(int x, int y, int flags)
{
    // Relies on the order of the state enumerators: everything up to and including
    // StateConstructed ignores input. The other mouse handlers repeat this test.
    if (m_nStrokeState <= StateConstructed)
        return;
    m_nLastX = x;
    m_nLastY = y;
    // The tray boundaries follow the wizard's "Ignore Color Marking" from the
    // first pick on; a model without a colour marking stays in plane mode.
    if ((m_nCurveType == 15 || m_nCurveType == 16) && !m_bStrokeStarted && parentTool) {
        const int ignore = parentTool->GetIgnoreColorMarking();
        // A negative answer leaves the check box alone. 0 switches path mode on and a positive
        // value switches it off, but just where colouring is enabled; the wizard's option is
        // locked in either case.
        if (ignore >= 0) {
            if (m_bColoredEnabled)
                SetItemCheck(IdColored, ignore == 0);
            parentTool->DisableIgnoreColorMarking();
        }
    }
    if (IsPathMode()) {
        PathClick(x, y, flags);
    } else if (flags & MouseKeyShift) {
        StepBack();
    } else {
        if (m_pView)
            m_pView->ClientToWorld(x, y, kPlaneDepth, m_fLastMousePoint);
        const bool taken = m_bFreehand ? FreehandPick(x, y) : CorrectionPick(x, y);
        // A refused pick leaves m_bStrokeStarted as it was and skips the redraw, yet the
        // notification at the end still goes out, as it does after a step back or a path click.
        if (taken) {
            if (m_ProjectedStroke.GetNumPoints() > 0 && m_bFollowRotationCenter && m_pView) {
                const CORVAPt& last = m_ProjectedStroke.m_vPoints.back();
                const float centre[3] = {last.x, last.y, last.z};
                m_pView->SetRotationCenter(centre);
            }
            m_bStrokeStarted = 1;
            RedrawView();
        }
    }
    NotifyCurveChanged(&m_ProjectedStroke);
}

void CPreplineDlg::OnLButtonDown(int x, int y, int flags)
{
    if (m_nStrokeState <= StateConstructed)
        return;
    // Taken before the call because OnEnd can end the tool. HasEnded is asked directly afterwards,
    // and once it says yes the handler must return without touching another member.
    const std::weak_ptr<char> token = LifeToken();
    // Whether it closes at the start is judged where the click lands, also
    // when no move reached the tool just before it.
    if (!IsPathMode() || m_nStrokeState == StatePathFreehand || m_nStrokeState == StatePathCorrection)
        m_bNearStart = NearStartAt(x, y);
    // Shift is excluded so that a step back still works with the cursor on the start marker. In
    // path states other than the two tested above, m_bNearStart keeps its earlier value.
    if (m_bNearStart && !(flags & MouseKeyShift)) {
        OnEnd(true);
        if (HasEnded(token, this))
            return;
    } else {
        OnClick(x, y, flags);
    }
    if (m_ControlPoints.AddSelectedControlPoint() >= 0)
        m_ControlPoints.BeginDrag();
}

void CPreplineDlg::OnLButtonUp(int x, int y, int flags)
{
    (void)flags;
    if (m_nStrokeState <= StateConstructed)
        return;
    // A result of 0 means a control point was really dragged, so the moved curve is committed as a
    // version. The commit may end the tool, hence the token; otherwise the mode's own button-up
    // still runs.
    if (m_ControlPoints.EndDrag() == 0) {
        const std::weak_ptr<char> token = LifeToken();
        CommitVersion();
        if (HasEnded(token, this))
            return;
    }
    if (IsPathMode())
        PathButtonUp(x, y);
    else
        PlaneButtonUp(x, y);
}

void CPreplineDlg::OnLButtonDblClk(int keyFlags, int x, int y)
{
    (void)keyFlags;
    if (m_nStrokeState <= StateConstructed)
        return;
    m_nLastX = x;
    m_nLastY = y;
    // The first press of the double click took a pick already: both go.
    for (int k = 0; k < 2; ++k) {
        // The mode is asked again on each pass, so the second step back follows the check box even
        // if the first one changed it.
        if (IsPathMode())
            PathStepBack();
        else
            StepBack();
    }
}

void CPreplineDlg::OnRButtonDown(int x, int y, int flags)
{
    if (m_nStrokeState <= StateConstructed)
        return;
    // With open curves allowed and a stroke begun, the right button first takes the clicked
    // position as a normal click and then accepts the stroke, so the curve can end where the user
    // pressed. Without these conditions it merely hides the overlays while held.
    if (m_bOpenAllowed && m_bStrokeStarted) {
        const std::weak_ptr<char> token = LifeToken();
        OnClick(x, y, flags);
        if (HasEnded(token, this))
            return;
        AcceptStrokeAsOpenCurve();
        return;
    }
    m_bOverlaysHidden = 1;
    RedrawView();
}

void CPreplineDlg::OnRButtonUp(int x, int y, int flags)
{
    if (m_nStrokeState <= StateConstructed)
        return;
    // Cleared before OnMouseMove, which returns at once while the overlays are hidden and would
    // then miss the cursor's new position.
    m_bOverlaysHidden = 0;
    ReanchorPickList(x, y);
    OnMouseMove(x, y, flags);
    RedrawAllViews();
}

void CPreplineDlg::OnMButtonDown(int, int, int)
{
    if (m_nStrokeState <= StateConstructed)
        return;
    m_bOverlaysHidden = 1;
    RedrawView();
}

void CPreplineDlg::OnMButtonUp(int x, int y, int flags) { OnRButtonUp(x, y, flags); }

bool CPreplineDlg::IsTracking() { return m_bPickInProgress != 0; }

// ---- moves -----------------------------------------------------------------------------

void CPreplineDlg::OnMouseMove(int x, int y, int flags)
{
    if (m_nStrokeState <= StateConstructed || m_bOverlaysHidden)
        return;
    m_nLastX = x;
    m_nLastY = y;
    // A return of 0 means the move was used up by dragging a control point. Listeners get the
    // working curve and neither the stroke nor the hover code sees the move.
    if (m_ControlPoints.DragControlPoint(x, y, flags) == 0) {
        NotifyCurveChanged(m_pWorkingCurve.get());
        return;
    }
    // Hovering is left for the plain idle state: an active stroke, a held left or right button, or
    // the correction look sends the move to the handler of the current mode.
    if (m_nStrokeState != StateIdle || (flags & (MouseKeyLeft | MouseKeyRight)) || m_bCorrectionLook) {
        if (IsPathMode())
            PathMouseMove(x, y, flags);
        else
            PlaneMouseMove(x, y);
        return;
    }
    // Idle: the clearance label, or the hover selection of a control point.
    if (m_bClearanceMap)
        UpdateClearanceLabel(x, y);
    else
        m_ControlPoints.PickPoint(x, y, 1);
}

// ---- ending and cancelling -----------------------------------------------------------------

void CPreplineDlg::OnEnd(bool redraw)
{
    if (m_nStrokeState <= StateConstructed)
        return;
    if (IsPathMode()) {
        PathEnd(redraw);
        return;
    }
    // Ending without a single pick commits nothing; it just drops the correction look and returns
    // to idle.
    if (m_PickList.GetNumPoints() == 0) {
        m_bCorrectionLook = 0;
        EnterIdleState();
        return;
    }
    const int result = m_bFreehand ? FinishFreehandStroke() : FinishCorrectionStroke();
    // A stroke that could not be finished keeps going: the view is put back into interaction mode
    // and no version is committed.
    if (result != 0) {
        SetViewInteractionMode(1);
        return;
    }
    // With the map on the commit computes it anew (and the tool state stays 3).
    if (!m_bClearanceMap && m_pAntagonist && m_pApp)
        m_pApp->m_nSharedToolState = 2;
    CommitVersion();
}

void CPreplineDlg::Cancel() { CancelAction(); }

void CPreplineDlg::CancelAction()
{
    if (m_nStrokeState <= StateConstructed)
        return;
    // In this setting a cancel closes the dialog through OnCancel, and the function returns
    // without resetting the stroke itself.
    if (IsAcceptedAtStrokeEnd()) {
        OnCancel();
        return;
    }
    m_bCorrectionLook = 0;
    // The stroke is dropped whole, so that a later click starts afresh.
    ResetWorkCurves();
    m_bStrokeStarted = 0;
    m_bNearStart = 0;
    m_bPickInProgress = 0;
    const bool hasCurve = m_pWorkingCurve->GetNumPoints() > 0;
    // Set before EndInteractionMode, which can call back into OnEnd; the callback then finds the
    // idle state and not a half-dropped stroke.
    m_nStrokeState = StateIdle;
    if (m_pView)
        m_pView->EndInteractionMode(true);
    // Guidance and buttons of the idle state (also when the view had no
    // interaction mode and so called no OnEnd).
    EnterIdleState();
    // Comes after EnterIdleState so that this setting is the last word: Accept stays available if
    // a working curve remains once the stroke is gone.
    EnableItem(IdAccept, hasCurve);
    NotifyCurveChanged(m_pWorkingCurve.get());
}

void CPreplineDlg::OnWizardMessage(int code, void*)
{
    if (code == -1)
        CancelAction();
}

bool CPreplineDlg::GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax)
{
    if (!m_pTarget)
        return false;
    m_pTarget->GetBoundingBox(xMin, xMax, yMin, yMax, zMin, zMax);
    return true;
}

// ---- keys and wheel ---------------------------------------------------------------------------

bool CPreplineDlg::PreTranslateKey(int virtualKey)
{
    switch (virtualKey) {
    case KeyEnter:
        CycleAntagonistDisplay();
        return true;
    case KeyClearanceUpper:
    case KeyClearanceLower:
        // Without an antagonist the key is reported as not handled, so that the caller may use it
        // otherwise.
        if (!m_pAntagonist)
            return false;
        ToggleAntagonist();
        return true;
    case KeyEscape:
        CancelAction();
        return true;
    case KeyDelete:
        DeleteSelectedControlPoint();
        return true;
    case KeyInfoUpper:
    case KeyInfoLower:
        ToggleInfo();
        return true;
    default:
        return false;
    }
}

void CPreplineDlg::OnKeyDown(int virtualKey, int, int)
{
    if (m_nStrokeState <= StateConstructed)
        return;
    // Control is held back from PreTranslateKey because the path code needs both its press and its
    // release, which OnKeyUp passes on.
    if (virtualKey == KeyControl)
        PathKeyDown(virtualKey);
    else
        PreTranslateKey(virtualKey);
}

void CPreplineDlg::OnKeyUp(int virtualKey, int, int)
{
    if (m_nStrokeState > StateConstructed && virtualKey == KeyControl)
        PathKeyUp(virtualKey);
}

bool CPreplineDlg::OnMouseWheel(int, int, int, int)
{
    if (m_nStrokeState <= StateConstructed)
        return false;
    if (!m_bOverlaysHidden) {
        m_bOverlaysHidden = 1;
        RedrawView();
    }
    // Each wheel step restarts the timer, so the overlays return WheelTimerMs after the last step
    // and don't flicker between steps. The redraw above is needed on the first step alone.
    StopWheelTimer();
    // The callback captures a bare this, so the timer must be stopped before the dialog goes away.
    m_nTimerId = orvena::platform::Timers().StartTimer(WheelTimerMs, [this] { OnWheelTimer(); });
    // The view zooms as usual.
    return false;
}

void CPreplineDlg::OnWheelTimer()
{
    // Stopped first, so that the timer fires once per wheel movement.
    StopWheelTimer();
    m_bOverlaysHidden = 0;
    RedrawAllViews();
}

void CPreplineDlg::DeleteSelectedControlPoint()
{
    m_ControlPoints.DeleteSelectedControlPoint();
    RedrawView();
}

void CPreplineDlg::ForwardMouseWheel(int keyFlags, int delta, int x, int y)
{
    if (m_pView)
        m_pView->OnMouseWheel(static_cast<unsigned>(keyFlags), delta, x, y);
}

// ---- overlays ------------------------------------------------------------------------------

void CPreplineDlg::DrawCurve(CObjPtCloud& curve, float r, float g, float b, bool closed)
{
    if (curve.GetNumPoints() == 0)
        return;
    glColor3f(r, g, b);
    glLineWidth(kOverlayLineWidth);
    // Two points are drawn as an open strip even when closed is asked for, since a loop would just
    // draw the same segment twice.
    glBegin(closed && curve.GetNumPoints() > 2 ? GL_LINE_LOOP : GL_LINE_STRIP);
    for (const CORVAPt& p : curve.m_vPoints)
        glVertex3f(p.x, p.y, p.z);
    glEnd();
    // A strip with one vertex shows nothing, so a lone first pick is drawn as a dot of 6 pixels,
    // twice the line width.
    if (curve.GetNumPoints() == 1) {
        glPointSize(kOverlayLineWidth * 2.0f);
        glBegin(GL_POINTS);
        glVertex3f(curve.m_vPoints[0].x, curve.m_vPoints[0].y, curve.m_vPoints[0].z);
        glEnd();
    }
    glLineWidth(1.0f);
}

void CPreplineDlg::DrawMarker(const float centre[3], bool nearStart)
{
    CORVAView* view = PaintingView();
    if (!view)
        return;
    if (nearStart)
        glColor3f(0.0f, 1.0f, 0.1f);
    else
        glColor3f(0.0f, 0.1f, 1.0f);
    // The pixel size is converted with the view being painted, so the marker keeps its size on the
    // screen at any zoom.
    view->DrawSphere(centre, view->PixelsToWorldLength(kMarkerPixels), true);
}

void CPreplineDlg::DrawPlaneOverlays()
{
    const bool closed = !m_bOpenCurve;
    // In the correction look the blue part of 0.75 turns the yellow working curve pale, setting it
    // apart from the stroke drawn over it.
    const auto drawWorking = [&] { DrawCurve(*m_pWorkingCurve, 1.0f, 1.0f, m_bCorrectionLook ? 0.75f : 0.0f, closed); };
    const auto drawStroke = [&] { DrawCurve(m_ProjectedStroke, 1.0f, 1.0f, 0.0f, false); };
    const auto drawRubberBand = [&] {
        // Both the hide flag and a band of fewer than two points suppress the band together with
        // its red dots, which mark the points tagged 1.
        if (m_bOverlaysHidden || m_RubberBand.GetNumPoints() < 2)
            return;
        DrawCurve(m_RubberBand, 1.0f, 0.5f, 0.0f, false);
        glColor3f(1.0f, 0.0f, 0.0f);
        glPointSize(5.0f);
        glBegin(GL_POINTS);
        for (const CORVAPt& p : m_RubberBand.m_vPoints)
            if (p.tag == 1)
                glVertex3f(p.x, p.y, p.z);
        glEnd();
        glPointSize(1.0f);
    };
    const auto drawMarker = [&] {
        if (m_bStrokeStarted)
            DrawMarker(m_fStartMarker, m_bNearStart != 0);
    };
    switch (m_nStrokeState) {
    case StateIdle:
        drawWorking();
        if (!m_bCorrectionLook)
            m_ControlPoints.DrawControlPoints();
        break;
    case StateCorrectionArmed:
        drawWorking();
        drawStroke();
        drawRubberBand();
        break;
    case StateFinished:
        drawWorking();
        // Drawn directly and not through drawRubberBand: here the band appears in the stroke's
        // yellow, without dots, and also while the overlays are hidden.
        DrawCurve(m_RubberBand, 1.0f, 1.0f, 0.0f, false);
        break;
    case StateFreehandArmed:
        drawStroke();
        drawMarker();
        drawRubberBand();
        break;
    case StateFreehandPick:
        drawStroke();
        drawMarker();
        break;
    case StateCorrectionPick:
        drawWorking();
        drawStroke();
        break;
    default:
        break;
    }
}

void CPreplineDlg::Draw()
{
    if (m_nStrokeState <= StateConstructed || !m_pWorkingCurve)
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_LIGHTING_BIT);
    glDisable(GL_LIGHTING);
    // Set before GL_COLOR_MATERIAL is enabled; enabling first would let the current colour
    // overwrite the material under the previous setting.
    glColorMaterial(GL_FRONT, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    if (m_bClearanceMap) {
        // The inner push keeps whatever the mesh drawing does to lighting, colour and enables from
        // reaching the lines drawn after it.
        glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LIGHTING_BIT);
        DrawClearanceMesh();
        glPopAttrib();
    }
    switch (m_nStrokeState) {
    case StatePathFreehand:
    case StatePathFreehandPick:
    case StatePathClosed:
    case StatePathCorrection:
    case StatePathCorrectionPick:
        DrawPathOverlays();
        break;
    default:
        DrawPlaneOverlays();
        break;
    }
    glPopAttrib();
}
