/*
 * Turns button clicks, timer ticks and keys into steps of one path object, then redraws the view
 * and reports progress in the status bar. Normal playing is driven by a timer through OnPlayTimer,
 * while the fast moves and goto loop inside their own handler and poll for events through
 * CheckStopClick. m_nState ties these together: it decides what a tick does, whether StopPlaying
 * acts and whether DrawOverlay draws. The path object is deleted when the window goes, which can
 * happen during a poll, so code that follows a poll must test m_pObject again.
 */
#include "cam/CCAMSimulationDlg.h"

#include <GL/gl.h>

#include <algorithm>

#include "cam/CAMTexts.h"
#include "cam/CCAMObj3AxMilling.h"
#include "cam/CCAMSimDialogs.h"
#include "cam/CORVACAMSimulation.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/NumericLocale.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/COpenGLFunc.h"
#include "platform/Services.h"

namespace {

orvena::platform::IStatus& Bar() { return orvena::platform::Status(); }

}   // namespace

const std::array<CCAMSimulationDlg::Button, 11>& CCAMSimulationDlg::Buttons()
{
    static const std::array<Button, 11> buttons = {{
        {IDC_INITIALIZE, 373, "Initialize"},
        {IDC_STOP, 379, "Stop"},
        {IDC_PLAY_BACKWARD, 376, "Play Backward"},
        {IDC_PLAY, 377, "Play"},
        {IDC_STEP_BACKWARD, 473, "Step Backward"},
        {IDC_SINGLE_STEP, 380, "Single Step"},
        {IDC_FAST_BACKWARD, 372, "Fast Backward"},
        {IDC_FAST_FORWARD, 374, "Fast Forward"},
        {IDC_GOTO, 381, "Goto"},
        {IDC_OPTIONS, 382, "Options"},
        {IDC_EXIT, 378, "Exit"},
    }};
    return buttons;
}

CCAMSimulationDlg::CCAMSimulationDlg(CCAMObj3AxMilling* object) : CInteractionDlg(IDD), m_pObject(object) {}

// Frees the object of a player that never reached PostNcDestroy. That method nulls m_pObject after
// its own delete, so the delete here then does nothing and the object is freed once.
CCAMSimulationDlg::~CCAMSimulationDlg()
{
    KillTimer();
    delete m_pObject;
}

void CCAMSimulationDlg::StartPlayer(CCAMObj3AxMilling* object)
{
    auto* player = new CCAMSimulationDlg(object);
    player->Create(IDD);
    player->ShowWindow(true);
}

void CCAMSimulationDlg::InstallPlayerStarter()
{
    CORVACAMSimulation::SetPlayerStarter(&CCAMSimulationDlg::StartPlayer);
}

// ---- dialog --------------------------------------------------------------------------------------

bool CCAMSimulationDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    // Read before the pane is changed below, because PostNcDestroy puts exactly these values back.
    const orvena::platform::IStatus::PaneLayout saved = Bar().GetProgressPaneLayout();
    m_bPaneSaved = true;
    m_bPaneWasText = saved.textPane;
    m_nPaneWidth = saved.width;
    Bar().SetProgressPaneLayout({true, StatusPaneWidth});
    ResetStatusTexts();
    if (m_pObject)
        m_pObject->SetDiagramFlags(m_nZHeightDiagram, m_nRemovalDiagram, m_nToolLoadDiagram);
    if (m_pDoc)
        m_pDoc->UpdateAllViews(0);
    if (CToolWindow* window = GetWindow()) {
        for (const Button& b : Buttons())
            window->SetItemToolTip(b.id, orvena::cam::CamText(b.id, b.toolTip));
        m_nWindowHeight = window->GetWindowHeight();
    }
    Reposition();
    return true;
}

void CCAMSimulationDlg::OnOK() {}

void CCAMSimulationDlg::OnCancel() {}

void CCAMSimulationDlg::Cancel() {}

void CCAMSimulationDlg::OnCommand(int id, int notifyCode)
{
    // One control can send several kinds of notification; without this test a command could run
    // for something other than a click.
    if (notifyCode != NotifyClicked)
        return;
    switch (id) {
    case IDC_INITIALIZE:
        OnInitialize();
        break;
    case IDC_STOP:
        OnStop();
        break;
    case IDC_PLAY_BACKWARD:
        OnPlayBackward();
        break;
    case IDC_PLAY:
        OnPlay();
        break;
    case IDC_STEP_BACKWARD:
        OnStepBackward();
        break;
    case IDC_SINGLE_STEP:
        OnSingleStep();
        break;
    case IDC_FAST_BACKWARD:
        OnFastBackward();
        break;
    case IDC_FAST_FORWARD:
        OnFastForward();
        break;
    case IDC_GOTO:
        OnGoto();
        break;
    case IDC_OPTIONS:
        OnOptions();
        break;
    case IDC_EXIT:
        OnExit();
        break;
    default:
        break;
    }
}

// Undoes what OnInitDialog set up and frees the job. The timer goes first so that no tick meets a
// deleted object, and m_pObject is nulled because a fast loop may still be on the stack:
// CheckStopClick tests it and ends that loop. Clearing m_bPaneSaved keeps the old pane layout from
// being restored twice.
void CCAMSimulationDlg::PostNcDestroy()
{
    KillTimer();
    m_nState = Stopped;
    ResetStatusTexts();
    if (m_bPaneSaved)
        Bar().SetProgressPaneLayout({m_bPaneWasText, m_nPaneWidth});
    m_bPaneSaved = false;
    if (m_pView)
        m_pView->ClearTemporaryObjects();
    delete m_pObject;
    m_pObject = nullptr;
    CInteractionDlg::PostNcDestroy();
}

// ---- element slots -------------------------------------------------------------------------------

void CCAMSimulationDlg::Draw() { DrawOverlay(); }

// Rectangles are in pixels with y counted from the bottom. In a 1000 by 1000 view the diagrams'
// area is 0 to 220 high (190 plus 30 for the titles), and the scale's area spans x 850 to 1000 and
// y 50 to 950. The list is empty during a fast forward, since DrawOverlay draws nothing then.
std::vector<PixelRect> CCAMSimulationDlg::GetTextAreas(int width, int height) const
{
    std::vector<PixelRect> areas;
    if (!m_pObject || m_nState == FastForwardRunning)
        return areas;
    // The diagrams fill the bottom fifth, their titles a line above it.
    if (m_pObject->m_nDiagramLayout != 0)
        areas.push_back({0, 0, width, height * 19 / 100 + 30});
    // The colour scale's labels left of its bar at the right edge.
    if (m_nColoring == 1)
        areas.push_back({width * 95 / 100 - 100, height / 20, width, height * 95 / 100});
    return areas;
}

void CCAMSimulationDlg::Reposition()
{
    if (CToolWindow* window = GetWindow())
        window->DockTopRight(m_pView);
}

// The stock box holds a minimum and maximum pair for each axis, in the order x, y, z. Without a
// job the six outputs are left untouched and false is returned.
bool CCAMSimulationDlg::GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax)
{
    if (!m_pObject)
        return false;
    const float* box = m_pObject->m_fStockBox;
    xMin = box[0];
    xMax = box[1];
    yMin = box[2];
    yMax = box[3];
    zMin = box[4];
    zMax = box[5];
    return true;
}

void CCAMSimulationDlg::OnKeyDown(int virtualKey, int, int)
{
    if (virtualKey == VirtualKeyEscape)
        Cancel();
    else
        OnKey(virtualKey);
}

void CCAMSimulationDlg::OnKey(int key)
{
    if (!m_pObject)
        return;
    // Tab (code 9) toggles the path display: the sections are added to the view as temporary
    // clouds, and the next press clears the view's temporary objects again.
    if (key == 9) {
        if (m_pView) {
            if (m_bPathsShown)
                m_pView->ClearTemporaryObjects();
            else
                for (const CObjPtCloud* section : m_pObject->m_vSections)
                    m_pView->AddTemporaryCloud(*section, 2, 6, 0);
        }
        m_bPathsShown = m_bPathsShown ? 0 : 1;
        RedrawView();
    } else if (key == 'X') {
        // Cycles through the draw modes 0 to 4, so mode 4 is followed by 0.
        m_pObject->m_nDrawMode = (m_pObject->m_nDrawMode + 1) % 5;
        RedrawView();
    }
}

// ---- playing -------------------------------------------------------------------------------------

void CCAMSimulationDlg::StartTimer()
{
    // Any running timer is stopped first, so at most one drives the player and callers may switch
    // direction without stopping it themselves. An interval of 0 or less is raised to 1 ms.
    KillTimer();
    m_nTimerId = orvena::platform::Timers().StartTimer(std::max(m_nTiming, 1), [this] { OnPlayTimer(); });
}

// Can be called at any time: id 0 means no timer, and the id is reset so a second call does
// nothing.
void CCAMSimulationDlg::KillTimer()
{
    if (m_nTimerId != 0)
        orvena::platform::Timers().StopTimer(m_nTimerId);
    m_nTimerId = 0;
}

void CCAMSimulationDlg::RedrawView()
{
    if (m_pView)
        m_pView->Redraw();
}

void CCAMSimulationDlg::StopPlaying(bool ready)
{
    // Fast moves are not ended here; their handlers reset the state themselves once their loop is
    // left.
    if (m_nState != Playing && m_nState != PlayingBackward)
        return;
    m_nState = Stopped;
    KillTimer();
    if (ready)
        Bar().SetText(0, "Ready");
}

void CCAMSimulationDlg::ResetStatusTexts()
{
    Bar().SetText(0, "Ready");
    Bar().SetText(1, "");
    Bar().SetText(2, "");
}

void CCAMSimulationDlg::OnInitialize()
{
    StopPlaying(false);
    ResetStatusTexts();
    if (m_pObject)
        m_pObject->Reset();
    RedrawView();
}

// Ends timer-driven playing and brings the status texts up to date. In the other states it just
// redraws, as a fast loop learns of the Stop click through CheckStopClick. OnPlayTimer also calls
// this when the job runs out of points.
void CCAMSimulationDlg::OnStop()
{
    if (m_nState == Playing || m_nState == PlayingBackward) {
        m_nState = Stopped;
        KillTimer();
        if (m_pObject)
            m_pObject->UpdateStatus();
        RedrawView();
        Bar().SetText(0, "Ready");
    } else {
        RedrawView();
    }
}

void CCAMSimulationDlg::OnPlay()
{
    // Play is ignored while already playing forwards or during a fast move.
    if (!m_pObject || (m_nState != Stopped && m_nState != PlayingBackward))
        return;
    // On a change of direction the region gathered while running backwards is dropped before the
    // first forward step.
    if (m_nState == PlayingBackward) {
        KillTimer();
        m_pObject->ClearChangedRegion();
    }
    Bar().SetText(0, "Playing...");
    m_nState = Playing;
    m_pObject->m_nStepInterval = m_nStepSize;
    StartTimer();
}

// Starts reverse playing from any state. The object's buffer is filled before the first backward
// step, and the step interval must be set before that call. If reverse playing is already on, the
// timer and buffer stay as they are and just the status text is written again.
void CCAMSimulationDlg::OnPlayBackward()
{
    if (!m_pObject)
        return;
    if (m_nState != PlayingBackward) {
        const bool wasForward = m_nState == Playing || m_nState == FastBackwardRunning;
        m_nState = PlayingBackward;
        m_pObject->m_nStepInterval = m_nStepSize;
        m_pObject->FillBuffer();
        if (wasForward)
            m_pObject->ClearChangedRegion();
        Bar().SetText(0, "Reverse Playing...");
        // Set once more so that the backward ticks run with m_nStepSize, whatever FillBuffer left
        // in the field.
        m_pObject->m_nStepInterval = m_nStepSize;
        StartTimer();
        return;
    }
    Bar().SetText(0, "Reverse Playing...");
}

void CCAMSimulationDlg::OnStepBackward()
{
    StopPlaying(true);
    if (!m_pObject)
        return;
    // Interval 1 makes this a single-point move; it is set before FillBuffer so the buffer is
    // built for that spacing. OnPlay and OnPlayBackward set the interval back to m_nStepSize.
    m_pObject->m_nStepInterval = 1;
    m_pObject->FillBuffer();
    m_pObject->StepBackOnePoint();
    RedrawView();
}

void CCAMSimulationDlg::OnSingleStep()
{
    StopPlaying(true);
    if (!m_pObject)
        return;
    m_pObject->m_nStepInterval = 1;
    m_pObject->AnimateStep();
    RedrawView();
}

void CCAMSimulationDlg::OnPlayTimer()
{
    // A tick that arrives while one is handled (a pump inside it) is one of
    // the queued ticks: dropped.
    if (m_bInTick)
        return;
    m_bInTick = true;
    // Starts as a failure, so a late tick in a state that does not play falls through to OnStop,
    // which then merely redraws.
    int result = -1;
    if (m_pObject && m_nState == Playing) {
        // One tick advances up to m_nStepSize points but redraws once. With the default of 10,
        // points 100 to 110 pass between two pictures. A negative result ends the tick early.
        for (int k = 0; k < m_nStepSize; ++k) {
            result = m_pObject->AnimateStep();
            m_pObject->UpdateSpeed();
            if (result < 0)
                break;
        }
    } else if (m_pObject && m_nState == PlayingBackward) {
        // Backwards there is one call per tick; the step size acts through the object's step
        // interval instead of a loop.
        result = m_pObject->StepBackOnePoint();
        Bar().SetText(0, "Reverse Playing...");
    }
    if (result < 0)
        OnStop();
    else
        RedrawView();
    m_bInTick = false;
}

// ---- fast moves ----------------------------------------------------------------------------------

bool CCAMSimulationDlg::CheckStopClick()
{
    const orvena::platform::IStatus::PumpResult pumped = Bar().PumpEventsWatchingClick(IDC_STOP);
    // Work the pump ran may have ended the player (the document closed):
    // the loop stops as on a click, and touches nothing of the job.
    if (IsWindowDestroyed() || !m_pObject)
        return true;
    if (pumped.clicked) {
        // Shows the button as pressed while the loop winds down. The fast-move handlers set it
        // back to 0 after they leave their loop.
        if (CToolWindow* window = GetWindow())
            window->SetCheck(IDC_STOP, 1);
        return true;
    }
    if (pumped.repaint) {
        if (m_pDoc)
            m_pDoc->UpdateAllViews(1);
        RedrawView();
    }
    return false;
}

// Rewinds until FastBackward returns non-zero, the goto target is reached or Stop is clicked.
// Unlike the fast forward, it redraws and updates the status after each step, so the rewind can be
// watched.
void CCAMSimulationDlg::OnFastBackward()
{
    StopPlaying(false);
    if (!m_pObject)
        return;
    Bar().SetText(0, "Fast Rewind...");
    m_nState = FastBackwardRunning;
    m_pObject->m_nStepInterval = FastStepInterval;
    const int watch = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    bool clicked = false;
    // The poll comes before each step, so a click or a closed player is noticed before the job is
    // touched again.
    while (!(clicked = CheckStopClick())) {
        const int result = m_pObject->FastBackward();
        RedrawView();
        m_pObject->UpdateStatus();
        if (result != 0 || m_pObject->m_nCurrentPoint == m_nGotoTarget)
            break;
    }
    m_nState = Stopped;
    m_nGotoTarget = -1;
    // The last poll may have ended the player, and PostNcDestroy has then already restored the
    // status bar and cleared the view.
    if (!m_pObject)
        return;
    RedrawView();
    Bar().SetText(0, "Ready");
    if (clicked)
        if (CToolWindow* window = GetWindow())
            window->SetCheck(IDC_STOP, 0);
    if (m_pMonitor && watch >= 0)
        m_pMonitor->StopTimer(watch, "fbwd");
}

// Serves both the button and OnGoto, which sets m_nGotoTarget beforehand; -1 means run to the end
// of the job. The target is cleared afterwards so that the next fast move does not stop at an old
// point.
void CCAMSimulationDlg::OnFastForward()
{
    if (!m_pObject)
        return;
    if (m_nGotoTarget >= 0) {
        Bar().SetText(0, NumericLocale::Format("Goto command %d...", m_nGotoTarget));
    } else {
        Bar().SetText(0, "Fast Forward...");
    }
    // Called with false because true would replace the text just written with "Ready".
    StopPlaying(false);
    // The state is set before the redraw, as DrawOverlay skips the stock in this state. The
    // picture returns with the redraw after the loop, when the state is Stopped again.
    m_nState = FastForwardRunning;
    m_pObject->m_nStepInterval = FastStepInterval;
    RedrawView();
    const int watch = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    FastForwardLoop();
    m_nState = Stopped;
    m_nGotoTarget = -1;
    if (!m_pObject)
        return;
    m_pObject->ClearChangedRegion();
    Bar().SetText(0, "Ready");
    m_pObject->UpdateStatus();
    RedrawView();
    if (m_pMonitor && watch >= 0)
        m_pMonitor->StopTimer(watch, "ffwd");
}

void CCAMSimulationDlg::FastForwardLoop()
{
    if (CheckStopClick()) {
        if (CToolWindow* window = GetWindow())
            window->SetCheck(IDC_STOP, 0);
        return;
    }
    for (;;) {
        const int result = m_pObject->AnimateStep();
        m_pObject->UpdateSpeed();
        // The target is compared after each step, so the loop stops exactly on it. The player must
        // therefore start from a point before the target, which OnGoto arranges.
        if (result == -1 || m_pObject->m_nCurrentPoint == m_nGotoTarget)
            return;
        if (CheckStopClick()) {
            if (CToolWindow* window = GetWindow())
                window->SetCheck(IDC_STOP, 0);
            return;
        }
    }
}

// ---- dialogs and the end -------------------------------------------------------------------------

void CCAMSimulationDlg::OnGoto()
{
    StopPlaying(true);
    if (!m_pObject)
        return;
    CCAMSimGotoDlg dialog(m_pObject);
    if (!dialog.DoModal())
        return;
    const int b = dialog.m_nCommand;
    const int c = m_pObject->m_nCurrentPoint;
    // The current point needs no move, and a number outside 0 to m_nTotalPoints - 1 is no point of
    // the job.
    if (b == c || b < 0 || b >= m_pObject->m_nTotalPoints)
        return;
    // With the player at 5000, a goto to 6500 just plays on, since it is within 2000 points. A
    // goto to 8000 asks for a snapshot at 7000 and one to 4000 for a snapshot at 3000; the rest is
    // played. If no snapshot loads, a backward goto restarts the job from the beginning, while a
    // forward one plays on from the current point.
    if (b < c || b > c + GotoPlayOnLimit) {
        if (m_pObject->GotoSnapshot(std::max(0, b - 1000)) != 0 && b < c)
            m_pObject->Reset();
    }
    m_nGotoTarget = b;
    OnFastForward();
}

// Playing is stopped before the dialog opens, so a new step size and timing take effect at the
// next start. Cancelling changes no setting.
void CCAMSimulationDlg::OnOptions()
{
    StopPlaying(true);
    CCAMSimOptionsDlg dialog;
    dialog.m_nStepSize = m_nStepSize;
    dialog.m_nTiming = m_nTiming;
    dialog.m_nColoring = m_nColoring;
    dialog.m_nCutterWireframe = m_nCutterWireframe;
    dialog.m_nZHeight = m_nZHeightDiagram;
    dialog.m_nRemoval = m_nRemovalDiagram;
    dialog.m_nToolLoad = m_nToolLoadDiagram;
    if (!dialog.DoModal())
        return;
    if (dialog.m_nStepSize != m_nStepSize && m_pObject) {
        // The buffered snapshots are spaced by the old step size.
        m_pObject->m_vBuffer.clear();
        m_pObject->m_nBufferIndex = -1;
    }
    m_nStepSize = dialog.m_nStepSize;
    m_nTiming = dialog.m_nTiming;
    m_nColoring = dialog.m_nColoring;
    m_nCutterWireframe = dialog.m_nCutterWireframe;
    m_nZHeightDiagram = dialog.m_nZHeight;
    m_nRemovalDiagram = dialog.m_nRemoval;
    m_nToolLoadDiagram = dialog.m_nToolLoad;
    if (m_pObject)
        m_pObject->SetDiagramFlags(m_nZHeightDiagram, m_nRemovalDiagram, m_nToolLoadDiagram);
    RedrawView();
}

// The milled mesh must be made before DestroyWindow, because destroying the window deletes the
// path object. The inner block ends the wait cursor before the window goes.
void CCAMSimulationDlg::OnExit()
{
    StopPlaying(false);
    {
        orvena::platform::WaitCursor wait;
        if (m_pObject && m_pObject->CreateMilledMesh() && m_pDoc)
            m_pDoc->UpdateAllViews(1);
    }
    DestroyWindow();
}

// ---- drawing -------------------------------------------------------------------------------------

void CCAMSimulationDlg::DrawOverlay()
{
    if (m_nState == FastForwardRunning || !m_pObject)
        return;
    m_pObject->Draw(m_nColoring, m_nCutterWireframe);
    if (m_nColoring == 1)
        DrawColorScale();
}

void CCAMSimulationDlg::DrawColorScale()
{
    if (!m_pObject)
        return;
    int width = 1, height = 1;
    if (m_pView)
        m_pView->GetClientSize(width, height);
    // Keeps the division by the width below valid for a view without a size, or when there is no
    // view.
    width = std::max(width, 1);
    height = std::max(height, 1);
    const CCAMOverlayProjection projection(10.0, 10.0, 10.0);
    // The view is 10 units wide here. The bar runs from y 1 to 9 and blends from red through
    // yellow at 5 to green.
    glBegin(GL_QUAD_STRIP);
    glColor3f(1.0f, 0.0f, 0.0f);
    glVertex2f(9.5f, 1.0f);
    glVertex2f(9.75f, 1.0f);
    glColor3f(1.0f, 1.0f, 0.0f);
    glVertex2f(9.5f, 5.0f);
    glVertex2f(9.75f, 5.0f);
    glColor3f(0.0f, 1.0f, 0.0f);
    glVertex2f(9.5f, 9.0f);
    glVertex2f(9.75f, 9.0f);
    glEnd();
    CCAMDataDiagram::SetTextColour(m_pApp);
    // Width of one pixel in overlay units, needed because the text is measured in pixels: 0.01 in
    // a view 1000 pixels wide.
    const float pixel = 10.0f / static_cast<float>(width);
    const float zMin = m_pObject->m_fStockBox[4];
    const float zMax = m_pObject->m_fStockBox[5];
    // Nine labels at equal height steps, from the stock's lowest Z at k = 0 to its highest at k =
    // 8. A stock from 0 to 40 gives 0, 5, 10 and so on.
    for (int k = 0; k <= 8; ++k) {
        const std::string text =
            NumericLocale::Format("%.4f", static_cast<double>(zMin + static_cast<float>(k) * (zMax - zMin) / 8.0f));
        const float chars = static_cast<float>(text.size() * 8);
        // Right-aligns the label with an 8 pixel gap to the bar, counting 8 pixels per character.
        // "12.5000" takes 56 pixels, so at a width of 1000 it starts at 9.5 - 0.08 - 0.56 = 8.86.
        glRasterPos2f(9.5f - 8.0f * pixel - chars * pixel, 0.95f + static_cast<float>(k));
        if (m_pView)
            m_pView->GetTextDraw()->DrawString(text, 0);
    }
}
