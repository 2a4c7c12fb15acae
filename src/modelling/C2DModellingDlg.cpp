// The 2D modelling dialog: set-up, the plane pick, sections, the right drag,
// the selection pick, trackbars, fields, history buttons, OK, Cancel and the
// overlay.
#include "modelling/C2DModellingDlg.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "core/CORVAApp.h"
#include "core/CORVAString.h"
#include "document/ToolSupport.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "modelling/ModellingDialogSupport.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAViewSet.h"
#include "objects/document/CToolWindow.h"

using namespace orvena::modelling;

namespace {

constexpr const char* kNoPlanePrompt = "LMB to move/rotate/zoom, then pick plane";
constexpr const char* kPlanePickPrompt = "LMB to pick, RMB to end, ESC to cancel";
constexpr const char* kDragPrompt = "2D Modelling, LMB to rotate, RMB to drag";
constexpr const char* kSelectPrompt = "LMB to rotate, RMB to pick point for selection";
constexpr const char* kAreaPrompt = "Use sliders to change area";
constexpr int kPolylineMode = 5;

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void ObjectRgb(uint32_t colour, float* rgb)
{
    // The object colour word holds red in its low byte.
    rgb[0] = static_cast<float>(colour & 0xFFu) / 255.0f;
    // Green and blue sit in the next two bytes: 0x00204080 gives red 128/255, green 64/255 and
    // blue 32/255, about 0.50, 0.25 and 0.13. The top byte is ignored.
    rgb[1] = static_cast<float>((colour >> 8) & 0xFFu) / 255.0f;
    rgb[2] = static_cast<float>((colour >> 16) & 0xFFu) / 255.0f;
}

// Draws the cloud's points as one open polyline in their stored order, so that order is the curve.
// The pushed attributes put lighting, colour and line width back for whatever is drawn next.
void DrawCloudStrip(const CObjPtCloud& cloud, const float* rgb, float width)
{
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT);
    glDisable(GL_LIGHTING);
    glLineWidth(width);
    glColor3fv(rgb);
    glBegin(GL_LINE_STRIP);
    for (const CORVAPt& p : cloud.m_vPoints)
        glVertex3f(p.x, p.y, p.z);
    glEnd();
    glPopAttrib();
}

}   // namespace

C2DModellingDlg::C2DModellingDlg() : CModellingDlgBase(TemplateId) { pickMode = PickModeNone; }

C2DModellingDlg::~C2DModellingDlg()
{
    DeleteSections(m_vBoundarySections);
    DeleteSections(m_vWorkingSections);
}

// ---- small helpers ---------------------------------------------------------------------------

void C2DModellingDlg::SetPrompt(const std::string& text) { orvena::document::tools::SetStatus(m_pApp, text, 1); }

void C2DModellingDlg::RepaintNow()
{
    if (m_pView)
        m_pView->RedrawNow();
}

// States above 3 hold a displacement that is not yet in the history. The commit changes the mesh,
// so the sections are cut again at once. The state itself is left alone: a caller must set it to 3
// or lower afterwards, or the next call would commit again.
void C2DModellingDlg::CommitIfPending()
{
    if (m_nState > 3) {
        m_Core.CommitStep();
        UpdateSections();
    }
}

// The section lists own their clouds. Clearing the list after the deletes makes a second call
// harmless, which PostNcDestroy followed by the destructor relies on.
void C2DModellingDlg::DeleteSections(std::vector<CObjPtCloud*>& sections)
{
    for (CObjPtCloud* cloud : sections)
        delete cloud;
    sections.clear();
}

// Gives the line of sight through a client pixel as a point and a direction. The direction is
// written before the point is converted, so on false it may already have changed and callers must
// test the result before using either.
bool C2DModellingDlg::ViewLine(int x, int y, float* point, float* direction)
{
    if (!m_pView)
        return false;
    m_pView->MakeCurrent();
    m_pView->GetViewDirection(direction);
    return m_pView->ClientToWorld(x, y, LineDepth, point);
}

// ---- set-up ----------------------------------------------------------------------------------

bool C2DModellingDlg::OnInitDialog()
{
    m_pWorkingMesh = m_Core.PrepareData(m_pInputMesh, m_vBoundaries, m_fMaxMaterial);
    CInteractionDlg::OnInitDialog();
    if (m_pDoc && m_pDoc->GetViewSet()) {
        m_pDoc->GetViewSet()->SetModellingMode(1);
        // The dialog draws the working mesh itself, in DrawSteady and DrawOverlay, so its id is
        // handed to the view set as the hidden object. The id -1 stands for none, and
        // PostNcDestroy sets it again.
        m_pDoc->GetViewSet()->SetHiddenObject(m_pWorkingMesh ? m_pWorkingMesh->GetId() : -1);
    }
    // Both radii start at a tenth of the largest one: a maximum of 20 mm gives 2 mm each.
    m_fR1 = m_fR2 = m_fMaxRadius / 10.0f;
    m_fR2Max = m_fMaxRadius;
    m_nTransition = 90;
    if (CToolWindow* window = GetWindow())
        for (int id : {IdR1Slider, IdR2Slider, IdTransitionSlider})
            window->SetSliderRange(id, 0, TrackbarMax);
    SetText(IdR1Edit, FormatReal(m_fR1));
    SetText(IdR2Edit, FormatReal(m_fR2));
    SetText(IdTransitionEdit, FormatInteger(m_nTransition));
    SetSlider(IdR1Slider, PositionFromValue(m_fR1, m_fMaxRadius));
    SetSlider(IdR2Slider, PositionFromValue(m_fR2, m_fR2Max));
    // The transition slider runs against its value: position 0 belongs to the largest transition
    // and TrackbarMax to 0. The code that moves this slider has to apply the same reversal.
    SetSlider(IdTransitionSlider, TrackbarMax - m_nTransition);
    Enable({IdOk, IdSelectionGroup, IdTransitionGroup, IdR1Label, IdR2Label, IdR1Slider, IdR2Slider, IdTransitionSlider,
            IdR1Edit, IdR2Edit, IdTransitionEdit, IdHistoryBack, IdHistoryForward, IdSelect},
           false);
    // Without a working mesh the plane pick stays disabled, and as the other controls wait for a
    // plane, the tool then offers no editing.
    Enable({IdPickPlane}, m_pWorkingMesh != nullptr);
    // The state steers the whole dialog: 0 no plane yet, 1 plane cut, 2 between steps or waiting
    // for a selection pick, 3 point and area selected, 4 dragging with a preview, 5 drag released
    // with its step pending, -1 dialog destroyed. Many tests compare by order, so a new state must
    // fit into this sequence.
    m_nState = 0;
    SetPrompt(kNoPlanePrompt);
    RedrawAll();
    return true;
}

// ---- controls --------------------------------------------------------------------------------

void C2DModellingDlg::OnCommand(int id, int notifyCode)
{
    switch (id) {
    case IdTransitionEdit:
        if (notifyCode == NotifyKillFocus)
            OnKillFocusTransition();
        break;
    case IdR2Edit:
        if (notifyCode == NotifyKillFocus)
            OnKillFocusR2();
        break;
    case IdR1Edit:
        if (notifyCode == NotifyKillFocus)
            OnKillFocusR1();
        break;
    case IdR1Slider:
    case IdR2Slider:
    case IdTransitionSlider:
        if (notifyCode == NotifyScroll)
            OnVScroll(id);
        break;
    case IdPickPlane:
        OnPickPlane();
        break;
    case IdHistoryForward:
        OnHistoryForward();
        break;
    case IdHistoryBack:
        OnHistoryBack();
        break;
    case IdSelect:
        OnSelect();
        break;
    default:
        break;
    }
}

// Takes the typed value when the field loses the focus. The text is written back before the
// comparison, so rejected or clamped input is corrected on screen even when the value stays the
// same: 130 becomes 100, and the slider goes to TrackbarMax - 100.
void C2DModellingDlg::OnKillFocusTransition()
{
    int value = m_nTransition;
    ReadInteger(GetText(IdTransitionEdit), value);   // not a number: the value stays
    value = std::clamp(value, 0, 100);
    SetText(IdTransitionEdit, FormatInteger(value));
    if (value == m_nTransition)
        return;
    SetSlider(IdTransitionSlider, TrackbarMax - value);
    m_nTransition = value;
    // This acts only in state 5, where it applies the pending drag again with the new transition.
    // A released step can therefore still be adjusted until it is committed.
    UpdateModelling();
    // The transition changes only the area's colours and displacement.
    if (m_nState >= 3)
        RedrawStep();
    else
        RedrawAll();
}

void C2DModellingDlg::OnKillFocusR2()
{
    float value = m_fR2;
    ReadReal(GetText(IdR2Edit), value);
    // The inner max keeps the upper bound from falling below 0, since std::clamp is undefined when
    // its bounds are reversed.
    value = std::clamp(value, 0.0f, std::max(m_fR2Max, 0.0f));
    SetText(IdR2Edit, FormatReal(value));
    if (value == m_fR2)
        return;
    SetSlider(IdR2Slider, PositionFromValue(value, m_fR2Max));
    m_fR2 = value;
    // Before state 3 no area is shown, so the new radius is only stored; the next pick uses it.
    if (m_nState > 2)
        SelectArea();
    RedrawAll();
}

void C2DModellingDlg::OnKillFocusR1()
{
    float value = m_fR1;
    ReadReal(GetText(IdR1Edit), value);
    value = std::clamp(value, 0.0f, std::max(m_fMaxRadius, 0.0f));
    SetText(IdR1Edit, FormatReal(value));
    if (value == m_fR1)
        return;
    SetSlider(IdR1Slider, PositionFromValue(value, m_fMaxRadius));
    m_fR1 = value;
    // SelectArea returns by itself while no section point is picked, so the radius is then stored
    // and nothing else happens.
    SelectArea();
    RedrawAll();
}

// The slider counterpart of the kill-focus handlers: the position is turned into a value and the
// edit field follows. Comparing first avoids rewriting the text, and for the transition and R1
// also the recomputation, when a scroll message brings no new value.
void C2DModellingDlg::OnVScroll(int sliderId)
{
    const int position = GetSlider(sliderId);
    if (sliderId == IdTransitionSlider) {
        const int value = TransitionFromPosition(position);
        if (value != m_nTransition) {
            m_nTransition = value;
            SetText(IdTransitionEdit, FormatInteger(value));
            UpdateModelling();
        }
    } else if (sliderId == IdR2Slider) {
        const float value = ValueFromPosition(position, m_fR2Max);
        if (value != m_fR2) {
            m_fR2 = value;
            SetText(IdR2Edit, FormatReal(value));
        }
        if (m_nState > 2)
            SelectArea();
    } else if (sliderId == IdR1Slider) {
        const float value = ValueFromPosition(position, m_fMaxRadius);
        if (value != m_fR1) {
            m_fR1 = value;
            SetText(IdR1Edit, FormatReal(value));
            SelectArea();
        }
    }
    // A transition change from state 3 on touches only the area, so the lighter step redraw is
    // enough. A new radius changes which triangles belong to the area and needs everything
    // redrawn.
    if (sliderId == IdTransitionSlider && m_nState >= 3)
        RedrawStep();
    else
        RedrawAll();
}

// ---- the plane -------------------------------------------------------------------------------

void C2DModellingDlg::OnPickPlane()
{
    // The order matters here. The pending step is committed while the state still shows it, then
    // the old interaction mode is ended, which runs FinishPlanePick with no points. Only after
    // that are the buttons disabled and the new pick marked as running; otherwise the nested
    // finish would enable the pick button again and end the new pick.
    if (!m_pWorkingMesh)
        return;
    CommitIfPending();
    if (m_nState > 0) {
        m_nState = 0;
        if (m_pView)
            m_pView->EndInteractionMode(true);   // FinishPlanePick on no points
    }
    Enable({IdOk, IdSelectionGroup, IdTransitionGroup, IdR1Label, IdR2Label, IdR1Slider, IdR2Slider, IdTransitionSlider,
            IdR1Edit, IdR2Edit, IdTransitionEdit, IdSelect, IdPickPlane},
           false);
    // The history buttons are locked during the pick. Their state is noted before the lock, so
    // FinishPlanePick can restore it whether or not a plane results.
    m_nBackWasDisabled = IsEnabled(IdHistoryBack) ? 0 : 1;
    m_nForwardWasDisabled = IsEnabled(IdHistoryForward) ? 0 : 1;
    Enable({IdHistoryBack, IdHistoryForward}, false);
    m_PlanePoints.m_vPoints.clear();
    m_bPickingPlane = true;
    pickMode = PickModeTool;
    if (m_pView)
        m_pView->SetInteractionMode(1);
    SetPrompt(kPlanePickPrompt);
}

void C2DModellingDlg::OnLButtonDown(int x, int y, int flags)
{
    if (m_bPickingPlane)
        AddPlanePoint(x, y, flags);
}

void C2DModellingDlg::OnRButtonDown(int, int, int)
{
    // The right button ends a running plane pick.
    if (m_bPickingPlane && m_pView)
        m_pView->EndInteractionMode(true);
}

// The first click stores one point. The second stores two, the same pixel at NearDepth and at
// LineDepth, and ends the pick. Three points thus mean a complete pick, and the plane holds the
// first point and the line of sight through the second pixel.
void C2DModellingDlg::AddPlanePoint(int x, int y, int)
{
    if (!m_bPickingPlane || !m_pView)
        return;
    // The frame is captured before the first point exists, so it holds no rubber band.
    // FinishPlanePick frees it.
    if (m_PlanePoints.m_vPoints.empty())
        m_pView->CaptureCachedFrame();
    bool finished = false;
    float world[3];
    m_pView->MakeCurrent();
    if (m_PlanePoints.m_vPoints.size() == 1) {
        // If this conversion fails, the pick still ends but with fewer than three points, which
        // FinishPlanePick treats as no plane.
        if (m_pView->ClientToWorld(x, y, NearDepth, world))
            m_PlanePoints.AddPoint(CORVAPt::At(world));
        finished = true;
    }
    if (m_pView->ClientToWorld(x, y, LineDepth, world)) {
        m_PlanePoints.AddPoint(CORVAPt::At(world));
        std::copy(world, world + 3, m_fRubberBand);
    }
    RepaintNow();
    if (finished && m_pView)
        m_pView->EndInteractionMode(true);   // FinishPlanePick
}

void C2DModellingDlg::TrackPlanePoint(int x, int y, int)
{
    if (!m_bPickingPlane || m_PlanePoints.m_vPoints.empty() || !m_pView)
        return;
    float world[3];
    m_pView->MakeCurrent();
    if (m_pView->ClientToWorld(x, y, LineDepth, world))
        std::copy(world, world + 3, m_fRubberBand);
    RepaintNow();
}

// Ends a plane pick in every case: after two clicks, after the right button, and when OnPickPlane
// closes an earlier mode. A complete pick that cuts the working mesh leads to state 1; anything
// else falls through to the reset at the end, with the state unchanged.
void C2DModellingDlg::FinishPlanePick(bool)
{
    // The view's mode also ends when the tool goes: nothing to finish then.
    if (m_nState < 0)
        return;
    // Only a running pick has noted the state of the history buttons. When an earlier mode is
    // being closed, the flags are out of date and must not be applied.
    if (m_bPickingPlane) {
        m_bPickingPlane = false;
        Enable({IdHistoryBack}, m_nBackWasDisabled == 0);
        Enable({IdHistoryForward}, m_nForwardWasDisabled == 0);
    }
    if (m_pView)
        m_pView->FreeCachedFrame();
    const std::vector<CORVAPt>& p = m_PlanePoints.m_vPoints;
    if (p.size() >= 3) {
        const float a[3] = {p[0].x - p[1].x, p[0].y - p[1].y, p[0].z - p[1].z};
        const float b[3] = {p[2].x - p[1].x, p[2].y - p[1].y, p[2].z - p[1].z};
        // The cross product of the two edges that meet at p[1]. For p[1] = (0,0,0), p[2] =
        // (0,0,-1) and p[0] = (1,0,-1), a is (1,0,-1), b is (0,0,-1) and the normal is (0,1,0): a
        // horizontal stroke seen along z cuts across y.
        float n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        const float length = std::sqrt(Dot(n, n));
        // Copied out because p refers to the very vector that is cleared next.
        const float point[3] = {p[1].x, p[1].y, p[1].z};
        m_PlanePoints.m_vPoints.clear();
        // Two clicks on one spot give no plane.
        if (length > 0.0f) {
            for (int k = 0; k < 3; ++k) {
                m_fPlaneNormal[k] = n[k] / length;
                m_fPlanePoint[k] = point[k];
            }
            if (CutWithPlane() == 0) {
                pickMode = PickModeObjects;
                if (m_pView)
                    m_pView->SetInteractionMode(4);
                m_bNotDragging = true;
                SetPrompt(kDragPrompt);
                Enable({IdPickPlane, IdSelect}, true);
                m_nState = 1;
                RedrawAll();
                return;
            }
        }
    }
    m_PlanePoints.m_vPoints.clear();
    pickMode = PickModeNone;
    Enable({IdPickPlane}, m_pWorkingMesh != nullptr);
    SetPrompt(kNoPlanePrompt);
    RedrawAll();
}

// Cuts one mesh with the current plane and appends the pieces to a list, which then owns them.
// They take the mesh's colour, which DrawOverlay reads back for the boundary sections; the working
// sections are drawn in its own colours.
void C2DModellingDlg::CutMesh(CObjTriMesh& mesh, std::vector<CObjPtCloud*>& into)
{
    std::vector<CObjPtCloud*> pieces;
    CORVAMeshFunc func;
    func.IntersectWithPlane(mesh, m_fPlanePoint, m_fPlaneNormal, pieces, true);
    for (CObjPtCloud* piece : pieces) {
        if (!piece)
            continue;
        piece->SetColor(mesh.GetColor());
        piece->SetDisplayMode(kPolylineMode);
        piece->SetPointSize(2.0f);
        into.push_back(piece);
    }
}

// Replaces both section sets and returns 0, or -1 when the plane misses the working mesh. The old
// sections are gone by then, so a failed cut leaves no working curve from the previous plane.
int C2DModellingDlg::CutWithPlane()
{
    DeleteSections(m_vBoundarySections);
    DeleteSections(m_vWorkingSections);
    for (CObjTriMesh* boundary : m_vBoundaries)
        if (boundary)
            CutMesh(*boundary, m_vBoundarySections);
    if (m_pWorkingMesh)
        CutMesh(*m_pWorkingMesh, m_vWorkingSections);
    if (m_vWorkingSections.empty())
        return -1;
    // The codes must be taken straight after the cut: once an area is selected, DrawOverlay reads
    // the same tags as an inside mark, with 0 meaning inside.
    CollectSectionCodes();
    m_Core.SetSectionPlane(m_fPlaneNormal, &m_vWorkingSections);
    return 0;
}

// Cuts the working mesh again with the unchanged plane, after a commit or a history step has
// altered it. The boundary meshes are not cut again.
void C2DModellingDlg::UpdateSections()
{
    DeleteSections(m_vWorkingSections);
    if (m_pWorkingMesh)
        CutMesh(*m_pWorkingMesh, m_vWorkingSections);
    CollectSectionCodes();
    m_Core.SetSectionPlane(m_fPlaneNormal, &m_vWorkingSections);
}

// Flattens the tags of all working sections into one list, section after section. PickSectionPoint
// counts its offset in the same order, so the two must change together.
void C2DModellingDlg::CollectSectionCodes()
{
    m_vSectionCodes.clear();
    for (const CObjPtCloud* cloud : m_vWorkingSections)
        for (const CORVAPt& p : cloud->m_vPoints)
            m_vSectionCodes.push_back(p.tag);
}

// ---- picking and dragging --------------------------------------------------------------------

void C2DModellingDlg::PickSectionPoint(int x, int y)
{
    // Reset first, so that each early return below leaves -1, which callers read as nothing
    // picked.
    m_nStartCode = -1;
    float P[3], D[3];
    if (!ViewLine(x, y, P, D))
        return;
    float best = std::numeric_limits<float>::infinity();
    int curve = -1, number = -1, before = 0, bestOffset = 0;
    for (size_t c = 0; c < m_vWorkingSections.size(); ++c) {
        const std::vector<CORVAPt>& points = m_vWorkingSections[c]->m_vPoints;
        for (size_t i = 0; i < points.size(); ++i) {
            const float d = m_MathCore.SquaredDistancePointLine(&points[i].x, P, D);
            if (d < best) {   // on equal distances the earlier point stays
                best = d;
                curve = static_cast<int>(c);
                number = static_cast<int>(i);
                bestOffset = before;
            }
        }
        before += static_cast<int>(points.size());
    }
    if (curve < 0)
        return;
    m_nPickedCurve = curve;
    m_nPickedPointNumber = number;
    const CORVAPt& picked = m_vWorkingSections[static_cast<size_t>(curve)]->m_vPoints[static_cast<size_t>(number)];
    m_fPickedPoint[0] = picked.x;
    m_fPickedPoint[1] = picked.y;
    m_fPickedPoint[2] = picked.z;
    // The index into the flat code list is the number of points in the earlier sections plus the
    // number within this one: point 2 of the second section, behind a first one of 10 points, has
    // index 12.
    const size_t code = static_cast<size_t>(bestOffset + number);
    m_nStartCode = code < m_vSectionCodes.size() ? m_vSectionCodes[code] : -1;
}

void C2DModellingDlg::SelectArea()
{
    if (m_nStartCode == -1)
        return;
    m_Core.SelectSectionPoints(m_fR1, m_fR2, m_nPickedCurve, m_nPickedPointNumber, m_fPickedPoint);
    m_Core.SelectMeshArea(m_fR1, m_fR2, m_nStartCode, m_fPickedPoint);
}

// Moves the drag target to where the line of sight meets the section plane, then limits its
// distance from the picked point. Without a usable line the previous target stays.
void C2DModellingDlg::ComputeDragTarget(int x, int y)
{
    float P[3], D[3];
    if (!ViewLine(x, y, P, D))
        return;
    const float nd = Dot(m_fPlaneNormal, D);
    // A line of sight parallel to the plane never meets it, so the last target is kept instead of
    // dividing by zero. Otherwise P - D * s lies in the plane, because s is the distance of P
    // along the normal divided by that of D.
    if (nd != 0.0f) {
        const float d[3] = {P[0] - m_fPlanePoint[0], P[1] - m_fPlanePoint[1], P[2] - m_fPlanePoint[2]};
        const float s = Dot(d, m_fPlaneNormal) / nd;
        for (int k = 0; k < 3; ++k)
            m_fDragTarget[k] = P[k] - D[k] * s;
    }
    float V[3] = {m_fDragTarget[0] - m_fPickedPoint[0], m_fDragTarget[1] - m_fPickedPoint[1],
                  m_fDragTarget[2] - m_fPickedPoint[2]};
    const float length = std::sqrt(Dot(V, V));
    // No movement means there is no direction to limit, and the division by the length below would
    // fail.
    if (!(length > 0.0f))
        return;
    float direction[3] = {V[0], V[1], V[2]};
    float L = m_fMaxMaterial;
    m_Core.GetBoundaryDistance(m_fPickedPoint, direction, L);
    // A target beyond the limit is pulled back along the same direction: an offset of (6,8,0) has
    // length 10, and with L = 5 it becomes (3,4,0).
    if (length > L)
        for (int k = 0; k < 3; ++k)
            m_fDragTarget[k] = m_fPickedPoint[k] + L * V[k] / length;
}

// Starts a drag at the nearest section point, or serves the selection pick while that is armed.
// The commit must come before the pick, because it deletes and rebuilds the sections that are
// searched.
void C2DModellingDlg::BeginDrag(int x, int y, int)
{
    if (m_nState < 1 || !m_pWorkingMesh)
        return;
    if (m_bSelectionArmed) {
        PickSelectionPoint(x, y);
        return;
    }
    CommitIfPending();
    PickSectionPoint(x, y);
    if (m_nStartCode == -1) {
        // No section point to take: the press does nothing (a step committed
        // just now leaves the tool between steps).
        m_bNotDragging = true;
        if (m_nState > 3)
            m_nState = 2;
        RedrawAll();
        return;
    }
    // Starting the target at the picked point makes the displacement zero until the mouse moves,
    // and gives ComputeDragTarget a valid point to keep if it finds none.
    std::copy(m_fPickedPoint, m_fPickedPoint + 3, m_fDragTarget);
    m_nPressX = x;
    m_nPressY = y;
    m_bNotDragging = false;
    SelectArea();
    m_nState = 3;
    // The drag follows: its steps paint over the frame kept now.
    RedrawAll(true);
}

// Previews the displacement at each mouse move. Nothing is committed here; moves that report the
// press position are ignored, so a plain click never becomes a step.
void C2DModellingDlg::Drag(int x, int y)
{
    if (m_bNotDragging || (x == m_nPressX && y == m_nPressY))
        return;
    const bool step = m_nState >= 3;
    ComputeDragTarget(x, y);
    const float V[3] = {m_fDragTarget[0] - m_fPickedPoint[0], m_fDragTarget[1] - m_fPickedPoint[1],
                        m_fDragTarget[2] - m_fPickedPoint[2]};
    if (m_nStartCode != -1) {
        m_Core.DisplaceSectionPoints(V, m_nTransition);
        m_Core.PreviewDisplacement(V, m_nTransition);
    }
    m_nState = 4;
    SetPrompt(StrPrintf("Moving %.5f / %.5f / %.5f", static_cast<double>(V[0]), static_cast<double>(V[1]),
                        static_cast<double>(V[2])));
    if (step)
        RedrawStep();
    else
        RedrawAll();
}

// Turns the drag into a pending step if the button is released away from the press position, and
// otherwise drops the preview.
void C2DModellingDlg::EndDrag(int x, int y)
{
    if (m_bNotDragging)
        return;
    const bool step = m_nState >= 3;
    ComputeDragTarget(x, y);
    const float V[3] = {m_fDragTarget[0] - m_fPickedPoint[0], m_fDragTarget[1] - m_fPickedPoint[1],
                        m_fDragTarget[2] - m_fPickedPoint[2]};
    if (x != m_nPressX || y != m_nPressY) {
        m_Core.ComputeBoundaries(V);
        // The state has to be 5 before the next call, since UpdateModelling returns in any other
        // state.
        m_nState = 5;
        UpdateModelling();
        Enable({IdTransitionGroup, IdTransitionSlider, IdTransitionEdit, IdOk, IdHistoryBack}, true);
        Enable({IdHistoryForward}, false);
        SetPrompt(kDragPrompt);
    } else {
        Enable({IdTransitionGroup, IdTransitionSlider, IdTransitionEdit}, false);
        // Back where it started: the preview is no step.
        if (m_nState == 4)
            m_nState = 3;
    }
    // After a drag the radii are locked, as a change would select a new area under the
    // displacement just made. A new selection pick enables them again.
    Enable({IdSelectionGroup, IdR1Slider, IdR2Slider, IdR1Edit, IdR2Edit, IdR1Label, IdR2Label}, false);
    if (step && m_nState >= 3)
        RedrawStep();
    else
        RedrawAll();
}

// Applies the pending displacement to the section points and the mesh area. The vector is derived
// again from the stored target, so a transition change can repeat the step without the mouse.
void C2DModellingDlg::UpdateModelling()
{
    if (m_nState != 5 || m_nStartCode == -1)
        return;
    const float V[3] = {m_fDragTarget[0] - m_fPickedPoint[0], m_fDragTarget[1] - m_fPickedPoint[1],
                        m_fDragTarget[2] - m_fPickedPoint[2]};
    m_Core.DisplaceSectionPoints(V, m_nTransition);
    m_Core.DisplaceArea(V, m_nTransition);
}

// Picks the centre of the area without starting a drag. On a miss the selection stays armed, so
// the next press tries again; on a hit it is disarmed and the radius controls open.
void C2DModellingDlg::PickSelectionPoint(int x, int y)
{
    CommitIfPending();
    PickSectionPoint(x, y);
    m_nPressX = x;
    m_nPressY = y;
    // Makes Drag and EndDrag ignore the moves and the release that belong to this press.
    m_bNotDragging = true;
    if (m_nStartCode == -1) {
        if (m_nState > 3)
            m_nState = 2;
        RedrawAll();
        return;
    }
    SelectArea();
    m_nState = 3;
    Enable({IdSelectionGroup, IdR1Slider, IdR2Slider, IdR1Edit, IdR2Edit, IdR1Label, IdR2Label}, true);
    Enable({IdTransitionGroup, IdTransitionSlider, IdTransitionEdit}, false);
    m_bSelectionArmed = false;
    Enable({IdSelect}, true);
    SetPrompt(kAreaPrompt);
    RedrawAll();
}

// ---- buttons ---------------------------------------------------------------------------------

void C2DModellingDlg::OnSelect()
{
    m_bSelectionArmed = true;
    Enable({IdSelect, IdTransitionGroup, IdTransitionSlider, IdTransitionEdit}, false);
    // Must run before the state is set to 2, because it recognises a pending step by the state.
    CommitIfPending();
    m_nState = 2;
    SetPrompt(kSelectPrompt);
    RedrawAll();
}

// Commits a pending step first, so the step back starts from it, and cuts new sections because the
// mesh has changed. State 2 then hides the area, whose selection belonged to the mesh before the
// step.
void C2DModellingDlg::OnHistoryBack()
{
    CommitIfPending();
    const int more = m_Core.StepBack();
    UpdateSections();
    Enable({IdSelectionGroup, IdTransitionGroup, IdR1Slider, IdR2Slider, IdTransitionSlider, IdR1Edit, IdR2Edit,
            IdTransitionEdit, IdR1Label, IdR2Label},
           false);
    // StepBack returns 1 while further steps can be taken back; with any other result the button
    // is disabled.
    Enable({IdHistoryBack}, more == 1);
    Enable({IdHistoryForward}, true);
    m_nState = 2;
    RedrawAll();
}

void C2DModellingDlg::OnHistoryForward()
{
    // "--->" commits nothing; a step still pending is dropped with the state it was made on.
    m_Core.m_bPending = false;
    const int more = m_Core.StepForward();
    UpdateSections();
    Enable({IdSelectionGroup, IdTransitionGroup, IdR1Slider, IdR2Slider, IdTransitionSlider, IdR1Edit, IdR2Edit,
            IdTransitionEdit, IdR1Label, IdR2Label},
           false);
    Enable({IdHistoryForward}, more == 1);
    Enable({IdHistoryBack}, true);
    m_nState = 2;
    RedrawAll();
}

void C2DModellingDlg::OnOK()
{
    // Without a working mesh there is no result to finish, and the window just closes. A step
    // still in state 5 is not committed here but left to FinishModelling as it stands.
    if (m_pWorkingMesh)
        m_Core.FinishModelling();
    DestroyWindow();
}

void C2DModellingDlg::OnCancel()
{
    if (m_pWorkingMesh)
        m_Core.CancelModelling();
    DestroyWindow();
}

void C2DModellingDlg::PostNcDestroy()
{
    // State -1 comes first, so that a late FinishPlanePick or draw call during the teardown
    // returns at once.
    m_nState = -1;
    m_bPickingPlane = false;
    m_pWorkingMesh = nullptr;
    if (m_pDoc && m_pDoc->GetViewSet()) {
        m_pDoc->GetViewSet()->SetModellingMode(0);
        m_pDoc->GetViewSet()->SetHiddenObject(-1);
    }
    // The core was given the address of the section list, so it gets null before the clouds in
    // that list are deleted.
    m_Core.SetSectionPlane(m_fPlaneNormal, nullptr);
    DeleteSections(m_vBoundarySections);
    DeleteSections(m_vWorkingSections);
    RedrawAll();
    CInteractionDlg::PostNcDestroy();
}

// ---- overlay ---------------------------------------------------------------------------------

void C2DModellingDlg::DrawSteady()
{
    if (!m_pWorkingMesh || m_nState < 0)
        return;
    if (m_nState <= 2)
        DrawWorkingMesh(m_Core);
    else
        DrawAreaMeshRest(m_Core);
}

uint64_t C2DModellingDlg::GetSteadyDrawKey() const
{
    // What DrawSteady draws follows from these; the mesh's own changes
    // (steps committed, the history) come with full redraws.
    uint32_t radii[2] = {0, 0};
    // The bit patterns of the radii are used, so even the smallest change of a radius gives
    // different key parts.
    std::memcpy(&radii[0], &m_fR1, sizeof(radii[0]));
    std::memcpy(&radii[1], &m_fR2, sizeof(radii[1]));
    // The states are grouped by what is drawn: 0 to 2 show the whole mesh, 3 to 5 the rest around
    // the area. A drag passing through 3, 4 and 5 thus keeps its key, while a new point, radius or
    // area size changes it.
    return SteadyKey({reinterpret_cast<uintptr_t>(m_pWorkingMesh),
                      static_cast<uint64_t>(m_nState < 0    ? 0
                                            : m_nState <= 2 ? 1
                                                            : 2),
                      static_cast<uint64_t>(static_cast<int64_t>(m_nStartCode)), radii[0], radii[1],
                      m_Core.m_vAreaTriangles.size()});
}

// Matches what DrawSteady draws: of 1000 triangles with 150 in the area, 1000 count up to state 2
// and 850 from state 3 on.
int64_t C2DModellingDlg::GetSteadyDrawTriangles() const
{
    if (!m_pWorkingMesh || m_nState < 0)
        return 0;
    const int64_t all = m_pWorkingMesh->GetNumTriangles();
    return m_nState <= 2 ? all : all - static_cast<int64_t>(m_Core.m_vAreaTriangles.size());
}

void C2DModellingDlg::DrawOverlay()
{
    if (!m_pWorkingMesh || m_nState < 0)
        return;
    const float pointSize = orvena::document::tools::DefaultPointSize(m_pApp);
    float base[4];
    m_Core.GetBaseColor(base);
    const float green[3] = {0.2f, 1.0f, 0.2f};
    const auto boundarySections = [this] {
        for (const CObjPtCloud* cloud : m_vBoundarySections) {
            float rgb[3];
            ObjectRgb(cloud->GetColor(), rgb);
            DrawCloudStrip(*cloud, rgb, cloud->GetPointSize());
        }
    };
    if (m_nState == 0) {
        const std::vector<CORVAPt>& p = m_PlanePoints.m_vPoints;
        if (!p.empty()) {
            const float cyan[3] = {0.0f, 1.0f, 1.0f};
            const float red[3] = {1.0f, 0.0f, 0.0f};
            // After the second click the line ends at its LineDepth point, p[2]; p[1] is the near
            // point of the same pixel. Until then it follows the mouse through the rubber band.
            const float* end = p.size() >= 3 ? &p[2].x : m_fRubberBand;
            DrawLine(&p[0].x, end, cyan, pointSize + 1.0f);
            DrawPoint(&p[0].x, red, pointSize + 3.0f);
            DrawPoint(end, red, pointSize + 3.0f);
        }
        return;
    }
    if (m_nState == 1 || m_nState == 2) {
        boundarySections();
        for (const CObjPtCloud* cloud : m_vWorkingSections)
            DrawCloudStrip(*cloud, green, cloud->GetPointSize());
        return;
    }
    // From state 4 on there is a displacement to show; in state 3 the area is only coloured.
    const bool displaced = m_nState >= 4;
    const auto colour = [this](int vertex, float* rgba) { m_Core.GetWeightColor(vertex, m_nTransition, rgba); };
    DrawAreaMeshArea(m_Core, colour, displaced);
    boundarySections();
    // The working sections, inside points green (displaced while dragging).
    size_t inside = 0;
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT);
    glDisable(GL_LIGHTING);
    for (const CObjPtCloud* cloud : m_vWorkingSections) {
        glLineWidth(cloud->GetPointSize());
        glBegin(GL_LINE_STRIP);
        for (const CORVAPt& p : cloud->m_vPoints) {
            const float* at = &p.x;
            if (p.tag == 0) {
                // The counter runs over the inside points of all sections, not per section: if the
                // first has 4 of them, the second starts at entry 4. The displaced list must keep
                // this order, and a point without an entry is drawn at its original place.
                if (displaced && inside < m_Core.m_vDisplacedSectionPoints.size())
                    at = &m_Core.m_vDisplacedSectionPoints[inside].x;
                ++inside;
                glColor4f(green[0], green[1], green[2], 1.0f);
            } else {
                glColor4fv(base);
            }
            glVertex3fv(at);
        }
        glEnd();
    }
    glPopAttrib();
    const float orange[3] = {1.0f, 0.5f, 0.0f};
    // Before any displacement a single marker shows the picked point. Afterwards a line joins the
    // darker start marker to the current target.
    if (!displaced) {
        DrawPoint(m_fPickedPoint, orange, pointSize + 5.0f);
        return;
    }
    const float cyan[3] = {0.0f, 1.0f, 1.0f};
    const float darkOrange[3] = {0.5f, 0.25f, 0.0f};
    DrawLine(m_fPickedPoint, m_fDragTarget, cyan, pointSize + 1.0f);
    DrawPoint(m_fPickedPoint, darkOrange, pointSize + 5.0f);
    DrawPoint(m_fDragTarget, orange, pointSize + 5.0f);
}
