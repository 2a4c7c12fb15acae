// The preparation-line correction tool: opening and detection, the buttons
// and the history, strokes and freehand drawing, alternatives, Accept and the
// overlay.
#include "prepline/dialogs/CPLInlayCorrectionDlg.h"

#include <GL/gl.h>

#include <utility>

#include "core/CORVAApp.h"
#include "core/CORVAString.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/Services.h"
#include "pointcloud/CORVAEditFunc.h"
#include "prepline/detection/CORVAPLSegmentation.h"

namespace {

// Window depth of the drawing plane.
constexpr double kPlaneDepth = 0.1;
constexpr float kWidthFactor = 2.0f;

constexpr uint32_t kWorkingColour = 0xC0C0C0;
constexpr uint32_t kCapColour = 0x0000FF;
constexpr uint32_t kLineColour = 0x00FFFF;
constexpr int kPolylineMode = 5;
constexpr float kLinePointSize = 3.0f;

// English fallback for the status line, used by Prompt as the default text for the same id. An
// unknown id gives an empty text.
const char* PromptText(int id)
{
    switch (id) {
    case CPLInlayCorrectionDlg::PromptPickView:
        return "LMB to pick, mouse to transform view, DoubleClick LMB to end";
    case CPLInlayCorrectionDlg::PromptPick:
        return "LMB to pick, DoubleClick LMB to end";
    case CPLInlayCorrectionDlg::PromptLine:
        return "Freehand, correct, accept or cancel prepline detection";
    case CPLInlayCorrectionDlg::PromptNoLine:
        return "Freehand or cancel prepline detection";
    default:
        return "";
    }
}

// Foot of point on the plane through planePoint with the normal direction.
void ProjectOnPlane(const float point[3], const float planePoint[3], const float direction[3], float out[3])
{
    // The direction need not have unit length, since the offset is divided by its squared length.
    // With direction (0,0,-2), a plane point at z = 1 and a point at z = 5, n2 is 4 and d is -8 /
    // 4 = -2, so z becomes 5 - 4 = 1. A zero direction leaves the point where it is.
    const float n2 = direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2];
    float d = 0.0f;
    if (n2 > 0.0f)
        d = ((point[0] - planePoint[0]) * direction[0] + (point[1] - planePoint[1]) * direction[1] +
             (point[2] - planePoint[2]) * direction[2]) /
            n2;
    for (int k = 0; k < 3; ++k)
        out[k] = point[k] - d * direction[k];
}

void PointOf(const CORVAPt& p, float out[3])
{
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}

void SetLineLook(CObjPtCloud& line)
{
    line.SetColor(kLineColour);
    line.SetDisplayMode(kPolylineMode);
    line.SetPointSize(kLinePointSize);
    line.m_cDrawFlags |= CObjPtCloud::drawClosed | CObjPtCloud::drawSpheres;
}

}   // namespace

// The reserve only saves reallocations; the stack may grow beyond 100 segments.
CPLInlayCorrectionDlg::CPLInlayCorrectionDlg() : CInteractionDlg(TemplateId) { m_SegmentStack.reserve(100); }

CPLInlayCorrectionDlg::~CPLInlayCorrectionDlg() = default;

// ---- small services ------------------------------------------------------------------------

CObjPtCloud* CPLInlayCorrectionDlg::TargetCloud() const
{
    // Null when there is no object or it is of another kind. DetectInitialLine and AcceptLine
    // choose their path by which of TargetCloud and TargetMesh is not null.
    if (!m_pObject || m_pObject->GetKind() != kindPtCloud)
        return nullptr;
    return dynamic_cast<CObjPtCloud*>(m_pObject);
}

CObjTriMesh* CPLInlayCorrectionDlg::TargetMesh() const
{
    if (!m_pObject || m_pObject->GetKind() != kindTriMesh)
        return nullptr;
    return dynamic_cast<CObjTriMesh*>(m_pObject);
}

std::string CPLInlayCorrectionDlg::TargetName() const { return m_pObject ? m_pObject->GetName() : std::string(); }

std::string CPLInlayCorrectionDlg::Text(int id, const char* english) const
{
    return m_pApp ? m_pApp->GetString(id, english) : std::string(english);
}

void CPLInlayCorrectionDlg::Prompt(int id)
{
    if (m_pApp)
        m_pApp->SetStatusText(Text(id, PromptText(id)), 1);
}

void CPLInlayCorrectionDlg::LinePrompt()
{
    // A missing line and an empty line count alike: both get the prompt that offers no correction.
    Prompt(m_pWorkingLine && m_pWorkingLine->GetNumPoints() > 0 ? PromptLine : PromptNoLine);
}

void CPLInlayCorrectionDlg::EnableItem(int id, bool enable)
{
    if (CToolWindow* window = GetWindow())
        window->EnableControl(id, enable);
}

bool CPLInlayCorrectionDlg::IsItemEnabled(int id) const
{
    const CToolWindow* window = GetWindow();
    return window && window->IsControlEnabled(id);
}

void CPLInlayCorrectionDlg::RedrawView()
{
    if (m_pView)
        m_pView->RedrawNow();
}

void CPLInlayCorrectionDlg::RedrawAllViews()
{
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
}

void CPLInlayCorrectionDlg::ShowMessage(const std::string& text) const { orvena::platform::Ui().Message(text); }

void CPLInlayCorrectionDlg::CaptureFrame()
{
    if (m_pView)
        m_pView->CaptureCachedFrame();
}

void CPLInlayCorrectionDlg::FreeFrame()
{
    if (m_pView)
        m_pView->FreeCachedFrame();
}

bool CPLInlayCorrectionDlg::RayAt(int x, int y, float origin[3], float direction[3]) const
{
    // The direction is filled before anything can fail, so a caller that ignores the result, such
    // as OnLButtonUp, still gets a usable one: (0,0,-1) without a view, else the reversed view
    // direction.
    direction[0] = 0.0f;
    direction[1] = 0.0f;
    direction[2] = -1.0f;
    if (!m_pView)
        return false;
    m_pView->MakeCurrent();
    m_pView->GetViewDirection(direction);
    for (int k = 0; k < 3; ++k)
        direction[k] = -direction[k];
    return m_pView->ClientToWorld(x, y, kPlaneDepth, origin);
}

bool CPLInlayCorrectionDlg::ComputeCurrentPoint(int x, int y)
{
    float origin[3];
    // The ray direction is written straight into the member and may change even on failure, while
    // the current point and ray origin change only together on success. Both are the cursor's
    // place on the drawing plane, not on the object.
    if (!RayAt(x, y, origin, m_fRayDirection))
        return false;
    for (int k = 0; k < 3; ++k) {
        m_fCurrentPoint[k] = origin[k];
        m_fRayOrigin[k] = origin[k];
    }
    return true;
}

void CPLInlayCorrectionDlg::ComputePickTolerance(int x, int y)
{
    float a[3], b[3];
    // Zero stays in force when either conversion fails.
    m_fPickTolerance = 0.0f;
    if (!m_pView || !m_pView->ClientToWorld(x, y, kPlaneDepth, a) ||
        !m_pView->ClientToWorld(x + PickTolerancePixels, y + PickTolerancePixels, kPlaneDepth, b))
        return;
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    // The tolerance is a squared distance. If the two plane points differ by 0.3 and 0.4 along two
    // axes, it is 0.09 + 0.16 = 0.25, not 0.5.
    m_fPickTolerance = dx * dx + dy * dy + dz * dz;
}

void CPLInlayCorrectionDlg::ProjectOntoRayPlane(const float point[3], int x, int y, float out[3]) const
{
    float origin[3], direction[3];
    // Without a ray there is no plane to project on, so the point is handed back unchanged and the
    // caller can go on.
    if (!RayAt(x, y, origin, direction)) {
        for (int k = 0; k < 3; ++k)
            out[k] = point[k];
        return;
    }
    ProjectOnPlane(point, origin, direction, out);
}

void CPLInlayCorrectionDlg::MoveCursorToWorld(const float point[3])
{
    if (!m_pView)
        return;
    int cx = 0, cy = 0;
    if (m_pView->GetOpenGL().WorldToClient(point[0], point[1], point[2], cx, cy))
        m_pView->MoveCursorTo(cx, cy);
}

// ---- opening, detection, history ----------------------------------------------------------

bool CPLInlayCorrectionDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    m_pObject = objects.empty() ? nullptr : objects.front();
    // The colour must be saved before the object is recoloured below, because PostNcDestroy puts
    // this value back.
    m_nSavedColour = m_pObject ? m_pObject->GetColor() : 0;
    EnableItem(IdAlternatives, false);
    const int result = DetectInitialLine();
    // Mode -1 runs no detection and still returns 0, so the result alone does not tell that a line
    // exists.
    const bool withLine = result == 0 && m_nMode != -1;
    EnableItem(IdFreehand, true);
    EnableItem(IdCorrect, withLine);
    EnableItem(IdAccept, withLine);
    Prompt(withLine ? PromptLine : PromptNoLine);
    if (m_pObject)
        m_pObject->SetColor(kWorkingColour);
    m_nState = StateLine;
    // The history holds just the first entry at this point, so there is nothing to step to in
    // either direction.
    EnableItem(IdStepBack, false);
    EnableItem(IdStepForward, false);
    RedrawAllViews();
    return true;
}

int CPLInlayCorrectionDlg::DetectInitialLine()
{
    orvena::platform::WaitCursor wait;
    m_pWorkingLine = std::make_unique<CObjPtCloud>();
    CObjPtCloud& line = *m_pWorkingLine;
    CObjPtCloud* cloud = TargetCloud();
    CObjTriMesh* mesh = TargetMesh();
    // The cloud the cloud detections run on: the object, or a mesh's vertices.
    CObjPtCloud* detectionCloud = cloud;
    // Only mode 1 needs the vertex copy: for a mesh, modes 0 and 2 call detections that take the
    // mesh itself.
    if (!cloud && mesh && m_nMode == 1) {
        m_VertexCloud.Clear();
        CORVAEditFunc edit;
        edit.CopyMeshPointsToCloud(*mesh, m_VertexCloud);
        m_VertexCloud.ComputeBoundingBox();
        detectionCloud = &m_VertexCloud;
    }
    // The width follows the density of the points: an average distance of 0.05 gives 0.1. It stays
    // 0 without a cloud, where no call that takes a width is made.
    const float width = detectionCloud ? kWidthFactor * detectionCloud->GetAveragePointDistance() : 0.0f;
    int result = 0;
    switch (m_nMode) {
    case -1:
        break;
    case 0:
        m_StumpDetector.m_bPartial = m_bExtendedTracking;
        if (cloud)
            result = m_StumpDetector.DetectPrepLineCurveInCloud(*cloud, DetectionSlices, width, line);
        else if (mesh)
            result = m_StumpDetector.DetectPrepLineCurve(mesh, DetectionSlices, line);
        else
            result = -1;
        break;
    case 1:
        result = detectionCloud
                     ? m_InlayDetector.DetectPrepLineCurveInCloud(*detectionCloud, DetectionSlices, width, line)
                     : -1;
        break;
    case 2:
        if (cloud)
            result = m_CurveAlignedDetector.DetectPrepLineCurveInCloud(*cloud, DetectionSlices, width, line);
        else if (mesh)
            result = m_CurveAlignedDetector.DetectPrepLineCurve(mesh, DetectionSlices, line);
        else
            result = -1;
        break;
    default:
        result = -1;
        break;
    }
    if (result != 0) {
        ShowMessage(StrPrintf("Automatic prepline detection in %s failed", TargetName().c_str()));
        // A failed detection leaves an empty line, not a partial one. It still becomes history
        // entry 0, so later steps back can reach an empty line.
        line.Clear();
    }
    // Anything but a cloud or a mesh offers no surface to draw on.
    m_LineCorrector.AttachCloud(cloud || mesh ? m_pObject : nullptr, m_pWorkingLine.get());
    m_History.clear();
    // Moving the pointer keeps the cloud's address, so until the next call the address given to
    // the corrector is that of the history entry. LoadHistoryEntry then puts an editable copy in
    // its place and redirects the corrector to it.
    m_History.push_back(std::move(m_pWorkingLine));
    m_nHistoryIndex = 0;
    LoadHistoryEntry(0);
    // The alternatives come from the stump detector, which only mode 0 runs. The button is offered
    // even after a failed detection.
    if (m_nMode == 0)
        EnableItem(IdAlternatives, true);
    return result;
}

void CPLInlayCorrectionDlg::LoadHistoryEntry(int index)
{
    // Editing works on a copy, so the stored entry stays as it was committed. The old working line
    // is freed by the assignment, therefore the corrector's target has to be set again right after
    // it. The index must lie within the history.
    m_pWorkingLine = std::make_unique<CObjPtCloud>(*m_History[static_cast<size_t>(index)]);
    m_LineCorrector.m_pTargetCurve = m_pWorkingLine.get();
}

void CPLInlayCorrectionDlg::CommitWorkingLine()
{
    // Entries after the current one are dropped, since a new line ends the way forward. With four
    // entries and index 1, two remain, the new line becomes the third, and the index moves to 2.
    m_History.resize(static_cast<size_t>(m_nHistoryIndex + 1));
    // The working line must exist on entry. It is null from here until LoadHistoryEntry makes the
    // new copy, so nothing in between may use it.
    m_History.push_back(std::move(m_pWorkingLine));
    ++m_nHistoryIndex;
    LoadHistoryEntry(m_nHistoryIndex);
    LinePrompt();
    m_nState = StateLine;
    EnableItem(IdFreehand, true);
    // Correct and Accept are only switched on here; with an empty line they keep the state they
    // had.
    if (m_pWorkingLine->GetNumPoints() > 0) {
        EnableItem(IdCorrect, true);
        EnableItem(IdAccept, true);
    }
    EnableItem(IdStepBack, true);
    EnableItem(IdStepForward, false);
    RedrawAllViews();
}

// ---- buttons ------------------------------------------------------------------------------

void CPLInlayCorrectionDlg::OnCommand(int id, int notifyCode)
{
    if (notifyCode != NotifyClicked)
        return;
    switch (id) {
    case IdFreehand:
        OnFreehand();
        break;
    case IdCorrect:
        OnCorrect();
        break;
    case IdAlternatives:
        OnAlternatives();
        break;
    case IdStepBack:
        OnStepBack();
        break;
    case IdStepForward:
        OnStepForward();
        break;
    case IdAccept:
        OnOK();
        break;
    case IdCancel:
        OnCancel();
        break;
    default:
        break;
    }
}

bool CPLInlayCorrectionDlg::PreTranslateKey(int key)
{
    // Escape ends the running stroke or choice through Cancel and keeps the dialog open, unlike
    // the Cancel button, which closes it through OnCancel.
    if (key != VirtualKeyEscape)
        return false;
    Cancel();
    return true;
}

// Common start of both drawing tools: it drops everything left from the last stroke and lets mouse
// presses through to OnClick. It leaves m_nState alone, so OnCorrect keeps showing the working
// line until the first click has hit it.
void CPLInlayCorrectionDlg::BeginStroke()
{
    pickMode = PickModeTool;
    // -1 stands for "no segment picked yet"; AddCorrectionPoint sets the start and OnEnd sets the
    // end.
    m_nStrokeStart = -1;
    m_nStrokeEnd = -1;
    m_Stroke.Clear();
    m_Preview.Clear();
    m_FreehandLine.Clear();
    m_SegmentStack.clear();
    if (m_pView)
        m_pView->SetInteractionMode(1);
    m_bDrawing = true;
    Prompt(PromptPick);
    // History steps would replace the working line under the running stroke, so they stay off
    // until the stroke has ended.
    EnableItem(IdFreehand, false);
    EnableItem(IdCorrect, false);
    EnableItem(IdStepBack, false);
    EnableItem(IdStepForward, false);
}

void CPLInlayCorrectionDlg::OnCorrect()
{
    m_bFreehand = 0;
    if (CToolWindow* window = GetWindow())
        window->FocusView();
    BeginStroke();
}

void CPLInlayCorrectionDlg::OnFreehand()
{
    m_bFreehand = 1;
    if (CToolWindow* window = GetWindow())
        window->FocusView();
    // Only the working copy is emptied; the history entry it was loaded from keeps its line.
    if (m_pWorkingLine)
        m_pWorkingLine->Clear();
    RedrawAllViews();
    m_nState = StateFreehand;
    BeginStroke();
    // With the working line emptied there is nothing to accept until CommitWorkingLine has stored
    // a new one.
    EnableItem(IdAccept, false);
}

void CPLInlayCorrectionDlg::OnAlternatives()
{
    // The candidates are emptied before the mode is tested, so the other modes leave none behind.
    m_Candidates.Clear();
    if (m_nMode != 0)
        return;
    m_StumpDetector.CollectCandidatePoints(m_Candidates);
    EnableItem(IdFreehand, false);
    EnableItem(IdCorrect, false);
    EnableItem(IdAccept, false);
    EnableItem(IdAlternatives, false);
    if (m_pWorkingLine)
        m_pWorkingLine->Clear();
    if (CToolWindow* window = GetWindow())
        window->FocusView();
    m_nState = StateAlternatives;
    m_Candidates.m_cDrawFlags |= CObjPtCloud::drawSpheres;
    m_Candidates.SetPointSize(kLinePointSize);
    m_Candidates.ComputeBoundingBox();
    RedrawAllViews();
    pickMode = PickModeObjects;
    // The candidate cloud is the only object offered for picking, so the point index that
    // OnObjectPicked receives refers to it and leads to the tag of the chosen candidate.
    SetObjectList({&m_Candidates});
    if (m_pView)
        m_pView->SetInteractionMode(2);
    Prompt(PromptPickView);
}

void CPLInlayCorrectionDlg::OnStepBack()
{
    if (m_nHistoryIndex <= 0)
        return;
    --m_nHistoryIndex;
    // The working line is replaced by a copy of the earlier entry; the entries after it remain for
    // OnStepForward until the next commit cuts them off.
    LoadHistoryEntry(m_nHistoryIndex);
    if (m_nHistoryIndex == 0)
        EnableItem(IdStepBack, false);
    EnableItem(IdStepForward, true);
    // An entry can be empty, for example the first one after a failed detection, so both buttons
    // follow the loaded line on every step.
    const bool withLine = m_pWorkingLine->GetNumPoints() > 0;
    EnableItem(IdAccept, withLine);
    EnableItem(IdCorrect, withLine);
    RedrawAllViews();
}

void CPLInlayCorrectionDlg::OnStepForward()
{
    // The last valid index is the size less one: with three entries, index 2 stops here.
    if (m_nHistoryIndex + 1 >= GetHistorySize())
        return;
    ++m_nHistoryIndex;
    LoadHistoryEntry(m_nHistoryIndex);
    if (m_nHistoryIndex == GetHistorySize() - 1)
        EnableItem(IdStepForward, false);
    EnableItem(IdStepBack, true);
    const bool withLine = m_pWorkingLine->GetNumPoints() > 0;
    EnableItem(IdAccept, withLine);
    EnableItem(IdCorrect, withLine);
    RedrawAllViews();
}

// ---- strokes ------------------------------------------------------------------------------

void CPLInlayCorrectionDlg::OnLButtonDown(int x, int y, int flags)
{
    // Presses count only between BeginStroke and OnEnd.
    if (m_bDrawing)
        OnClick(x, y, flags);
}

void CPLInlayCorrectionDlg::OnClick(int x, int y, int flags)
{
    // A click with Ctrl takes back the last freehand segment. During a correction the segment
    // stack is empty, so it does nothing there.
    if (flags & MouseKeyControl) {
        StepBackFreehandSegment(x, y);
        return;
    }
    if (!ComputeCurrentPoint(x, y))
        return;
    // The tolerance is measured at each click because the same number of pixels covers a different
    // distance at another zoom.
    ComputePickTolerance(x, y);
    const int result = m_bFreehand ? AddFreehandPoint() : AddCorrectionPoint();
    if (result == 0)
        RedrawView();
}

int CPLInlayCorrectionDlg::AddCorrectionPoint()
{
    float point[3] = {m_fCurrentPoint[0], m_fCurrentPoint[1], m_fCurrentPoint[2]};
    // The first click has to hit the working line, and the pick replaces the plane point with the
    // hit. Later clicks take the point on the drawing plane as it is. A miss returns -1 with the
    // stroke still empty, so the next click is a first click again.
    if (m_Stroke.GetNumPoints() == 0) {
        int segment = -1;
        if (!m_pWorkingLine || m_pWorkingLine->GetNumPoints() < 2 ||
            !m_LineCorrector.PickCurvePoint(m_fRayOrigin, m_fRayDirection, m_fPickTolerance, segment, point))
            return -1;
        // The frame is captured while the state still shows the working line. In StateCorrecting,
        // Draw paints only the preview, so the line behind it has to come from this picture.
        CaptureFrame();
        m_nStrokeStart = segment;
    }
    m_Stroke.AddPoint(CORVAPt::At(point));
    m_LineCorrector.SmoothStroke(m_Stroke, m_fCurrentPoint, m_nStrokeStart, m_nStrokeEnd, m_Preview);
    m_nState = StateCorrecting;
    return 0;
}

int CPLInlayCorrectionDlg::AddFreehandPoint()
{
    float hit[3];
    if (!m_LineCorrector.m_pCloud || !m_LineCorrector.PickCloudSurfacePoint(m_fRayOrigin, m_fRayDirection, hit))
        return -1;
    float p[3];
    // The stroke lives on the drawing plane while the finished line lies on the surface, so the
    // hit is projected on the plane here and the smoothed preview is projected back on the cloud
    // below.
    ProjectOnPlane(hit, m_fRayOrigin, m_fRayDirection, p);
    if (m_Stroke.GetNumPoints() == 0) {
        // The first hit is kept on the surface itself: FinishFreehandLine closes the ring there,
        // and it serves as the line's end while no segment exists.
        for (int k = 0; k < 3; ++k)
            m_fFreehandStart[k] = hit[k];
        CaptureFrame();
        m_Stroke.AddPoint(CORVAPt::At(p));
        return 0;
    }
    m_Stroke.AddPoint(CORVAPt::At(p));
    // The count is stored before the segment is added, so a step back knows where to cut. The
    // second click stores 0; if the line then has 12 points, the third click stores 12.
    m_SegmentStack.push_back(m_FreehandLine.GetNumPoints());
    m_LineCorrector.SmoothCurveToPoint(m_Stroke, m_fCurrentPoint, m_FreehandLine, 0, m_Preview);
    m_LineCorrector.ProjectStrokeOnCloud(m_Preview, m_FreehandLine);
    m_Preview.Clear();
    m_Stroke.Clear();
    // The next segment starts where this one ended, which keeps the line connected.
    m_Stroke.AddPoint(CORVAPt::At(p));
    m_bSegmentCommitted = 1;
    m_nState = StateFreehandSegment;
    // The captured picture lacks the new segment, so it is dropped. The redraw in
    // StateFreehandSegment paints the whole freehand line, and releasing the button captures it
    // anew.
    FreeFrame();
    return 0;
}

void CPLInlayCorrectionDlg::OnLButtonUp(int x, int y, int)
{
    m_bSegmentCommitted = 0;
    if (m_nState != StateFreehandSegment)
        return;
    // The capture must come before the state changes: StateFreehandSegment still draws the
    // freehand line, while StateFreehand draws only the preview on top of the picture.
    CaptureFrame();
    m_nState = StateFreehand;
    // The next segment continues from the last point projected on the surface, or from the start
    // point if the line has none. If no ray can be found, that point is used without projection.
    float last[3] = {m_fFreehandStart[0], m_fFreehandStart[1], m_fFreehandStart[2]};
    if (m_FreehandLine.GetNumPoints() > 0)
        PointOf(m_FreehandLine.m_vPoints.back(), last);
    float origin[3], direction[3];
    float lp[3] = {last[0], last[1], last[2]};
    if (RayAt(x, y, origin, direction))
        ProjectOnPlane(last, origin, direction, lp);
    m_Preview.Clear();
    m_Stroke.Clear();
    m_Stroke.AddPoint(CORVAPt::At(lp));
    // The projected end can lie beside the place clicked, so the cursor is put on it and the next
    // segment starts under the cursor.
    MoveCursorToWorld(lp);
    m_LineCorrector.SetPlaneNormal(direction);
    RedrawView();
}

void CPLInlayCorrectionDlg::StepBackFreehandSegment(int x, int y)
{
    if (m_SegmentStack.empty())
        return;
    // The end of the segment to be removed is remembered before the cut, because the preview and
    // the cursor return to it below.
    float removedEnd[3] = {m_fFreehandStart[0], m_fFreehandStart[1], m_fFreehandStart[2]};
    if (m_FreehandLine.GetNumPoints() > 0)
        PointOf(m_FreehandLine.m_vPoints.back(), removedEnd);
    const int count = m_SegmentStack.back();
    m_SegmentStack.pop_back();
    // With 30 points and a stack of 0 and 12, the line is cut to 12 points and the stack keeps 0.
    // The preview then runs from the twelfth point to the former thirtieth.
    if (m_FreehandLine.GetNumPoints() > count)
        m_FreehandLine.m_vPoints.resize(static_cast<size_t>(count));
    float last[3] = {m_fFreehandStart[0], m_fFreehandStart[1], m_fFreehandStart[2]};
    if (m_FreehandLine.GetNumPoints() > 0)
        PointOf(m_FreehandLine.m_vPoints.back(), last);
    float lp[3], l0p[3];
    ProjectOntoRayPlane(last, x, y, lp);
    ProjectOntoRayPlane(removedEnd, x, y, l0p);
    m_Preview.Clear();
    m_Stroke.Clear();
    m_Stroke.AddPoint(CORVAPt::At(lp));
    // Two passes are needed: the first draws the shortened line without the old picture and
    // captures it, the second draws only the preview over it. Capturing later would burn the
    // preview into the background.
    m_nState = StateFreehandSegment;
    FreeFrame();
    RedrawView();
    CaptureFrame();
    m_nState = StateFreehand;
    MoveCursorToWorld(l0p);
    m_LineCorrector.SmoothCurveToPoint(m_Stroke, l0p, m_FreehandLine, 0, m_Preview);
    RedrawView();
}

void CPLInlayCorrectionDlg::OnMouseMove(int x, int y, int)
{
    // The comparison relies on the numbering of the states, so a new state has to be placed with
    // care. The preview also needs a first stroke point to start from.
    if (m_nState < StateCorrecting || m_Stroke.GetNumPoints() == 0)
        return;
    if (!ComputeCurrentPoint(x, y))
        return;
    if (m_bFreehand)
        m_LineCorrector.SmoothCurveToPoint(m_Stroke, m_fCurrentPoint, m_FreehandLine, 0, m_Preview);
    else
        m_LineCorrector.SmoothStroke(m_Stroke, m_fCurrentPoint, m_nStrokeStart, m_nStrokeEnd, m_Preview);
    RedrawView();
}

void CPLInlayCorrectionDlg::OnLButtonDblClk(int, int, int)
{
    if (!m_bDrawing)
        return;
    // If the view is in an interaction mode, that mode is ended there; OnEnd is called directly
    // just when there is no mode to end. OnObjectPicked and Cancel use the same pair.
    if (m_pView && m_pView->GetInteractionMode() != 0)
        m_pView->EndInteractionMode(true);
    else
        OnEnd(true);
}

void CPLInlayCorrectionDlg::OnEnd(bool)
{
    m_bDrawing = false;
    // Resumes drawing when the closing point misses its target. The stroke is kept, so the user
    // can go on from the same place.
    const auto drawOn = [this] {
        m_bDrawing = true;
        if (m_pView)
            m_pView->SetInteractionMode(1);
    };
    // In the alternatives state no stroke is finished: the working line goes straight to the
    // commit at the end.
    if (m_nState != StateAlternatives) {
        if (m_Stroke.GetNumPoints() == 0) {
            // An empty stroke means nothing was drawn or Cancel removed it, so the dialog returns
            // to its idle state without a new history entry.
            LinePrompt();
            m_nState = StateLine;
            EnableItem(IdFreehand, true);
            if (m_pWorkingLine && m_pWorkingLine->GetNumPoints() > 0)
                EnableItem(IdCorrect, true);
            return;
        }
        if (m_bFreehand) {
            if (FinishFreehandLine() < 0) {
                drawOn();
                return;
            }
        } else {
            int segment = -1;
            float hit[3];
            // The double click itself computes no ray; this uses the one from the last click or
            // mouse move. A correction must end on the working line as it began, as the arc
            // between the two picked segments is replaced.
            if (!m_LineCorrector.PickCurvePoint(m_fRayOrigin, m_fRayDirection, m_fPickTolerance, segment, hit)) {
                drawOn();
                return;
            }
            FreeFrame();
            m_Stroke.AddPoint(CORVAPt::At(hit));
            m_nStrokeEnd = segment;
            m_LineCorrector.SmoothStroke(m_Stroke, m_fCurrentPoint, m_nStrokeStart, m_nStrokeEnd, m_Preview);
            m_nState = StateComputed;
            // The redraw precedes the replacement, so it shows the old line together with the
            // computed stroke.
            RedrawView();
            m_LineCorrector.ReplaceArcOnCloud(m_Preview, m_nStrokeStart, m_nStrokeEnd);
        }
    }
    CommitWorkingLine();
}

int CPLInlayCorrectionDlg::FinishFreehandLine()
{
    float hit[3];
    // The ring can close only near the first surface hit. A miss returns -1 before anything has
    // changed, so OnEnd can let the drawing go on.
    if (!m_LineCorrector.PickGivenPoint(m_fRayOrigin, m_fRayDirection, m_fPickTolerance, hit, m_fFreehandStart))
        return -1;
    m_Stroke.AddPoint(CORVAPt::At(hit));
    // The flag is 1 only for this closing segment; the open segments and previews pass 0.
    m_LineCorrector.SmoothCurveToPoint(m_Stroke, m_fCurrentPoint, m_FreehandLine, 1, m_Preview);
    m_LineCorrector.ProjectStrokeOnCloud(m_Preview, m_FreehandLine);
    FreeFrame();
    m_FreehandLine.ComputeBoundingBox();
    m_nState = StateComputed;
    RedrawView();
    // The corrector's target is the working line, which is how the finished ring gets to the
    // commit that follows in OnEnd.
    m_LineCorrector.StoreCurveCounterClockwise(m_FreehandLine);
    m_SegmentStack.clear();
    return 0;
}

void CPLInlayCorrectionDlg::OnObjectPicked(CORVAObject* object, int pointIndex, int, const float*, int)
{
    if (m_nState != StateAlternatives || !object || object->GetKind() != kindPtCloud)
        return;
    auto* cloud = dynamic_cast<CObjPtCloud*>(object);
    if (!cloud || pointIndex < 0 || pointIndex >= cloud->GetNumPoints())
        return;
    // The tag carries both numbers: the slice comes from the division, the point from the low 16
    // bits. A tag of 0x30005, for instance, gives point 5. Point numbers above 65535 would not
    // fit.
    const int tag = cloud->m_vPoints[static_cast<size_t>(pointIndex)].tag;
    const int slice = tag / CandidateTagSlice;
    const int point = tag & 0xFFFF;
    // The result counts as failed unless the retracking runs and returns 0. The choice ends after
    // one pick in either case.
    int result = -1;
    if (m_nMode == 0 && m_pWorkingLine)
        result = m_StumpDetector.RetrackWithAlternative(slice, point, *m_pWorkingLine);
    if (result != 0)
        ShowMessage(StrPrintf("Alternative prepline detection in %s failed", TargetName().c_str()));
    EnableItem(IdAlternatives, true);
    if (m_pView && m_pView->GetInteractionMode() != 0)
        m_pView->EndInteractionMode(true);
    else
        OnEnd(true);
}

void CPLInlayCorrectionDlg::Cancel()
{
    if (m_nState == StateAlternatives) {
        EnableItem(IdAlternatives, true);
    } else if (m_Stroke.GetNumPoints() > 0) {
        FreeFrame();
        // Emptying the stroke makes OnEnd take its early return, so a cancelled stroke is not
        // committed.
        m_Stroke.Clear();
    }
    LinePrompt();
    if (m_nState > StateLine) {
        // The state is changed before the mode ends; in StateAlternatives OnEnd would commit the
        // emptied working line.
        m_nState = StateLine;
        if (m_pView && m_pView->GetInteractionMode() != 0)
            m_pView->EndInteractionMode(true);
        else
            OnEnd(true);
    }
}

// ---- Accept, Cancel, end ------------------------------------------------------------------

int CPLInlayCorrectionDlg::AcceptLine()
{
    if (!m_pWorkingLine)
        m_pWorkingLine = std::make_unique<CObjPtCloud>();
    // The line is resampled before the object is divided, so the division and the line stored in
    // the document use the same points.
    m_LineCorrector.ResampleCurve(*m_pWorkingLine);
    if (m_pDoc)
        m_pDoc->BeginUndoStep("Detect Prepline");
    orvena::platform::WaitCursor wait;
    CObjPtCloud* cloud = TargetCloud();
    CObjTriMesh* mesh = TargetMesh();
    std::unique_ptr<CORVAObject> cap, jaw;
    auto newLine = std::make_unique<CObjPtCloud>();
    // The value stays -1 for an object that is neither cloud nor mesh, which leads to the failure
    // branch below.
    int result = -1;
    if (cloud) {
        auto capCloud = std::make_unique<CObjPtCloud>();
        auto jawCloud = std::make_unique<CObjPtCloud>();
        CORVAPLSegmentation segmentation;
        result = segmentation.SegmentObject(*cloud, *m_pWorkingLine, *capCloud, *jawCloud);
        cap = std::move(capCloud);
        jaw = std::move(jawCloud);
    } else if (mesh) {
        auto capMesh = std::make_unique<CObjTriMesh>();
        auto jawMesh = std::make_unique<CObjTriMesh>();
        CORVAPLDetection detector;
        // Only the mesh path fills newLine, with the curve of the actual cut; for a cloud it stays
        // empty and is not added.
        result = detector.ClipMeshAtPrepLine(mesh, *m_pWorkingLine, *capMesh, *jawMesh, *newLine);
        cap = std::move(capMesh);
        jaw = std::move(jawMesh);
    }
    // Up to here the parts belong to the smart pointers, so a failure frees them and leaves the
    // object in the document.
    if (result < 0 || !m_pDoc || !m_pObject) {
        ShowMessage(StrPrintf("Could not segment object %s", TargetName().c_str()));
        m_pWorkingLine.reset();
        return -1;
    }
    // Ownership leaves the smart pointer here; the plain pointer is kept to set status and look
    // after the object has been added.
    CORVAObject* jawPart = jaw.release();
    m_pDoc->AddObject(m_pObject, jawPart, 1);
    jawPart->SetStatus("Jaw");
    jawPart->SetVisible(m_pObject->GetVisible());
    CORVAObject* capPart = cap.release();
    m_pDoc->AddObject(m_pObject, capPart, 1);
    capPart->SetStatus("Cap");
    capPart->SetColor(kCapColour);
    CObjPtCloud* line = m_pWorkingLine.release();
    m_pDoc->AddObject(m_pObject, line, 1);
    line->SetStatus("Prepline");
    SetLineLook(*line);
    if (mesh) {
        // For a mesh the drawn line is hidden, as the line of the actual cut is added next and
        // shown in its place.
        line->SetVisible(0);
        CObjPtCloud* cut = newLine.release();
        m_pDoc->AddObject(m_pObject, cut, 1);
        cut->SetStatus("New Prepline");
        SetLineLook(*cut);
    }
    // The original object moves to the undo list instead of being deleted. PostNcDestroy still
    // writes its colour through m_pObject, so it has to outlive this dialog.
    if (CORVAObject* removed = m_pDoc->GetObjects().RemoveById(m_pObject->GetId()))
        m_pDoc->m_Undo.AddRemovedObject(removed);
    if (m_pApp)
        m_pApp->SetProgress(0);
    return 0;
}

void CPLInlayCorrectionDlg::OnOK()
{
    if (IsWindowDestroyed())
        return;
    // The result is not used: the dialog closes even when the segmentation failed, after
    // AcceptLine has shown its message.
    AcceptLine();
    DestroyWindow();
}

void CPLInlayCorrectionDlg::OnCancel()
{
    if (IsWindowDestroyed())
        return;
    m_pWorkingLine.reset();
    DestroyWindow();
}

void CPLInlayCorrectionDlg::PostNcDestroy()
{
    m_History.clear();
    // The closed state and the restored colour must both be set before the redraw, so the views
    // show the object in its own colour and no overlay.
    m_nState = StateClosed;
    if (m_pObject)
        m_pObject->SetColor(m_nSavedColour);
    RedrawAllViews();
    CInteractionDlg::PostNcDestroy();
}

// ---- overlay ------------------------------------------------------------------------------

void CPLInlayCorrectionDlg::SetLook(CObjPtCloud& cloud, int flags) const
{
    cloud.SetDisplayMode(kPolylineMode);
    cloud.SetPointSize(kLinePointSize);
    // Only the closed and sphere bits are replaced, the others keep their value. Passing 0
    // switches both off, as Draw does for the computed stroke.
    cloud.m_cDrawFlags =
        static_cast<uint8_t>((cloud.m_cDrawFlags & ~(CObjPtCloud::drawClosed | CObjPtCloud::drawSpheres)) | flags);
}

void CPLInlayCorrectionDlg::DrawCloud(CObjPtCloud& cloud, float r, float g, float b)
{
    glColor3f(r, g, b);
    cloud.Draw(1, 0);
}

void CPLInlayCorrectionDlg::DrawWorkingLine()
{
    if (!m_pWorkingLine)
        return;
    SetLook(*m_pWorkingLine, CObjPtCloud::drawClosed | CObjPtCloud::drawSpheres);
    DrawCloud(*m_pWorkingLine, 1.0f, 1.0f, 0.0f);
}

void CPLInlayCorrectionDlg::DrawStrokePreview()
{
    if (m_Preview.GetNumPoints() < 2)
        return;
    if (!glIsEnabled(GL_DEPTH_TEST))
        glClear(GL_DEPTH_BUFFER_BIT);
    SetLook(m_Preview, CObjPtCloud::drawSpheres);
    DrawCloud(m_Preview, 1.0f, 0.5f, 0.0f);
    glColor3f(1.0f, 0.0f, 0.0f);
    glPointSize(5.0f);
    glBegin(GL_POINTS);
    // Points with tag 1 are drawn once more as larger red dots on top of the orange preview.
    for (const CORVAPt& p : m_Preview.m_vPoints)
        if (p.tag == 1)
            glVertex3f(p.x, p.y, p.z);
    glEnd();
    // The point size is OpenGL state and would otherwise carry over to whatever is drawn next.
    glPointSize(1.0f);
}

void CPLInlayCorrectionDlg::Draw()
{
    if (m_nState == StateClosed)
        return;
    // The material mode is chosen before it is enabled; the other way round, the current colour
    // would briefly go into whatever material property was set before.
    glColorMaterial(GL_FRONT, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    switch (m_nState) {
    case StateLine:
        DrawWorkingLine();
        break;
    case StateCorrecting:
    case StateFreehand:
        // Just the moving preview is painted in these two states; the lines behind it come from
        // the captured frame.
        DrawStrokePreview();
        break;
    case StateComputed:
        DrawWorkingLine();
        SetLook(m_Preview, 0);
        DrawCloud(m_Preview, 0.7f, 0.0f, 0.3f);
        break;
    case StateFreehandSegment:
        SetLook(m_FreehandLine, CObjPtCloud::drawSpheres);
        DrawCloud(m_FreehandLine, 1.0f, 1.0f, 0.0f);
        DrawStrokePreview();
        break;
    case StateAlternatives:
        DrawCloud(m_Candidates, 1.0f, 0.1f, 0.3f);
        break;
    default:
        break;
    }
    // Left enabled, later glColor calls would go on changing the material of other objects.
    glDisable(GL_COLOR_MATERIAL);
}
