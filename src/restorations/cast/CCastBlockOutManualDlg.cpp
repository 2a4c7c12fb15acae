// The manual block-out tool: dialog, brush placement and drawing.
#include "restorations/cast/CCastBlockOutManualDlg.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "core/CORVAApp.h"
#include "core/NumericLocale.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/Services.h"

namespace {

constexpr int kCalculatingString = 200;
constexpr int kReadyString = 201;
constexpr int kTransformViewString = 207;
constexpr int kAlterDiameterString = 208;
constexpr int kManualBlockOutString = 287;
constexpr int kPerformOperationString = 288;
constexpr float kPi = 3.14159265358979f;
constexpr float kDiscColour[4] = {0.0f, 0.6941f, 0.6353f, 0.33f};

}   // namespace

CCastBlockOutManualDlg::CCastBlockOutManualDlg() : CInteractionDlg(TemplateId)
{
    pickMode = PickModeNone;
    // The tag holds the index of the triangle under the brush, and -1 means no brush is placed.
    // Drawing, clicking and hover handling all test it, so hiding the brush takes no more than
    // resetting this value and redrawing.
    m_BrushPoint.tag = -1;
}

CCastBlockOutManualDlg::~CCastBlockOutManualDlg() = default;

// Once OnOK has cleared the blocked model's pointer, the backup, a copy of the same model,
// supplies the length instead.
float CCastBlockOutManualDlg::EdgeLength()
{
    return m_pBlockedModel ? m_pBlockedModel->GetAverageEdgeLength() : m_Backup.GetAverageEdgeLength();
}

CORVAMeshGrid* CCastBlockOutManualDlg::PickingGrid()
{
    if (!m_pWorkingCopy)
        return nullptr;
    if (m_bLocalUpdates && m_pWorkingCopy->m_pMeshGrid)
        return m_pWorkingCopy->m_pMeshGrid.get();
    return m_pWorkingCopy->GetMeshGrid(m_pWorkingCopy->GetAverageEdgeLength());
}

// Both limits scale with the mesh: an average edge of 0.1 allows radii from 0.2 to 5.0.
float CCastBlockOutManualDlg::MinRadius() { return 2.0f * EdgeLength(); }

float CCastBlockOutManualDlg::MaxRadius() { return 50.0f * EdgeLength(); }

void CCastBlockOutManualDlg::ShowRadius()
{
    if (CToolWindow* window = GetWindow())
        window->SetItemText(IdRadius, NumericLocale::Format("%3.2f", static_cast<double>(m_fRadius)));
}

void CCastBlockOutManualDlg::SetBusy(bool on, int stringId, const char* fallback)
{
    if (m_pView)
        m_pView->SetCursorMode(on ? 2 : 0);
    if (m_pApp)
        m_pApp->SetStatusText(m_pApp->GetString(stringId, fallback), 0);
}

bool CCastBlockOutManualDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    orvena::platform::WaitCursor wait;
    // The default is taken as it is, without clamping, so on a coarse or very fine mesh it can lie
    // outside the limits until the wheel or the field changes it. ChangeRadius allows for that.
    m_fRadius = DefaultRadius;
    ShowRadius();
    if (m_pDoc && m_pBlockedModel) {
        // The step is opened before the working copy is added, so that undoing the step on cancel
        // takes the copy out again.
        m_pDoc->m_Undo.BeginStep(TableText(kManualBlockOutString, "Manual Block Out"));
        m_pWorkingCopy = new CObjTriMesh;
        m_pDoc->AddObject(m_pBlockedModel, m_pWorkingCopy, 1);
        *m_pWorkingCopy = *m_pBlockedModel;
        // This copy stays untouched by the brush. OnOK needs it as the reference surface when it
        // builds the final model.
        m_Backup = *m_pBlockedModel;
        // Room for the patches of many applications: the vectors then stay
        // where the adjacency and the grid saw them.
        const int triangles = m_pWorkingCopy->GetNumTriangles(), points = m_pWorkingCopy->GetNumPoints();
        m_pWorkingCopy->ReserveTrianglesAndPoints(triangles + triangles / 8 + 1024, points + points / 8 + 1024);
        m_pWorkingCopy->ComputeBoundingBox();
        m_pWorkingCopy->GetMeshGrid(m_pWorkingCopy->GetAverageEdgeLength());
        m_pWorkingCopy->EnsureMeshEdges();
        // The blocked model's cloud grid for the brush's tag take-over.
        CObjTriMesh none;
        TakeOverFromBlocked(none, 0);
        PrepareLocalUpdates();
    }
    BuildBrushOutline();
    m_BrushPoint.tag = -1;
    if (m_pApp)
        m_pApp->SetStatusText(m_pApp->GetString(kReadyString, "Ready"), 0);
    // State 0 means the tool is active. The mouse and wheel handlers and the brush drawing do
    // nothing in any other state, and it is set only after the copy and the outline are ready.
    m_nState = 0;
    keyHelp.clear();
    keyHelp.push_back(TableText(kTransformViewString, "Mouse: Transform view"));
    keyHelp.push_back(TableText(kAlterDiameterString, "SHIFT/MMB + Wheel: Alter diameter"));
    keyHelp.push_back(TableText(kPerformOperationString, "LMB: Perform operation"));
    if (m_pDoc)
        m_pDoc->UpdateAllViews(0);
    return true;
}

// Builds a disc of radius 1 in the z = 0 plane: index 0 is the centre, and the rim starts at index
// 1 with (1, 0). DrawBrush relies on that order and scales the points itself, so a new radius
// needs no new outline.
void CCastBlockOutManualDlg::BuildBrushOutline()
{
    m_Outline.Clear();
    m_Outline.AddPoint(CORVAPt());
    for (int i = 0; i < OutlinePoints; ++i) {
        const float a = static_cast<float>(i) / static_cast<float>(OutlinePoints) * 2.0f * kPi;
        CORVAPt p;
        p.x = std::cos(a);
        p.y = std::sin(a);
        m_Outline.AddPoint(p);
    }
}

// Casts a ray from the cursor into the working copy and stores the hit point, its triangle and the
// direction to the eye as the brush. A miss hides the brush.
bool CCastBlockOutManualDlg::PlaceBrush(int x, int y, bool minStep)
{
    if (!m_pWorkingCopy || !m_pView)
        return false;
    float origin[3], toEye[3];
    bool hit = false;
    float point[3] = {0.0f, 0.0f, 0.0f};
    int triangle = -1;
    if (m_pView->ClientToWorld(x, y, PickDepth, origin)) {
        m_pView->GetViewDirection(toEye);
        // The view direction points towards the eye, so it is negated to shoot into the scene.
        const float ray[3] = {-toEye[0], -toEye[1], -toEye[2]};
        if (const CORVAMeshGrid* grid = PickingGrid()) {
            grid->IntersectRay(origin, ray, triangle, point, nullptr);
            hit = triangle >= 0;
        }
    }
    if (!hit) {
        // Redraws only when a visible brush disappears, not on every mouse move over empty space.
        if (m_BrushPoint.tag != -1) {
            m_BrushPoint.tag = -1;
            m_pView->Redraw();
        }
        return false;
    }
    // The distance is measured from the last accepted position, not from the last mouse event, so
    // slow movement still adds up. With an edge length of 0.2, a hit 0.15 away is skipped and the
    // next one at 0.3 places the brush.
    if (minStep && m_bLastPositionSet) {
        const float dx = point[0] - m_fLastPosition[0], dy = point[1] - m_fLastPosition[1],
                    dz = point[2] - m_fLastPosition[2];
        if (std::sqrt(dx * dx + dy * dy + dz * dz) < EdgeLength())
            return m_BrushPoint.tag != -1;
    }
    // The normal is the direction to the eye rather than the surface normal, so the disc faces the
    // viewer and matches the cylinder cut along the view line.
    m_BrushPoint = CORVAPt::At(point, triangle, toEye);
    std::copy(point, point + 3, m_fLastPosition);
    m_bLastPositionSet = true;
    m_pView->Redraw();
    return true;
}

void CCastBlockOutManualDlg::OnMouseMove(int x, int y, int flags)
{
    if (m_nState != 0)
        return;
    // With Shift held, a drag falls through to PlaceBrush and the brush keeps following the mouse.
    if ((flags & (MouseKeyLeft | MouseKeyRight)) != 0 && (flags & MouseKeyShift) == 0) {
        // The user navigates the view.
        m_BrushPoint.tag = -1;
        if (m_pView)
            m_pView->Redraw();
        return;
    }
    PlaceBrush(x, y, true);
}

void CCastBlockOutManualDlg::OnLButtonDown(int x, int y, int flags)
{
    if (m_nState != 0 || m_BrushPoint.tag == -1 || (flags & MouseKeyShift) == 0)
        return;
    {
        orvena::platform::WaitCursor wait;
        SetBusy(true, kCalculatingString, "Calculating...");
        ApplyBrush();
        SetBusy(false, kReadyString, "Ready");
    }
    // The brush's triangle must refer to the changed mesh.
    PlaceBrush(x, y, false);
}

void CCastBlockOutManualDlg::ChangeRadius(float step)
{
    const float low = MinRadius(), high = MaxRadius();
    // Stops a step that leads further out when the radius is already outside the limits. With a
    // radius of 2.5 and a lower limit of 4, turning the wheel down would otherwise make clamp
    // raise the radius to 4; turning it up still brings it to 4.
    if ((m_fRadius < low && step < 0.0f) || (m_fRadius > high && step > 0.0f))
        return;
    m_fRadius = std::clamp(m_fRadius + step, low, high);
    ShowRadius();
    if (m_pView)
        m_pView->Redraw();
}

bool CCastBlockOutManualDlg::OnWheel(int keyFlags, int delta)
{
    if ((keyFlags & MouseKeyShift) == 0 || m_nState != 0)
        return false;
    // The cast to 16 bits restores the sign when the delta arrives as an unsigned word: 65416
    // becomes -120, which gives a step of -0.1 mm.
    ChangeRadius(static_cast<float>(static_cast<int16_t>(delta)) / WheelDivisor);
    return true;
}

float CCastBlockOutManualDlg::ReadRadiusText(const std::string& text)
{
    float value = 0.0f;
    // Text that is no number keeps the radius the brush has.
    if (!NumericLocale::ParseFloat(text, value) || !std::isfinite(value))
        value = m_fRadius;
    // The finite test above matters because clamp would pass a NaN straight through. The fallback
    // radius is clamped too.
    return std::clamp(value, MinRadius(), MaxRadius());
}

void CCastBlockOutManualDlg::OnKillFocusRadius()
{
    CToolWindow* window = GetWindow();
    if (!window)
        return;
    const float value = ReadRadiusText(window->GetItemText(IdRadius));
    const float shown = m_fRadius;
    m_fRadius = value;
    // The field is rewritten even when the radius is unchanged, so rejected or out-of-range text
    // is replaced by the value in force.
    ShowRadius();
    if (value != shown && m_pView)
        m_pView->Redraw();
}

void CCastBlockOutManualDlg::OnKeyDown(int virtualKey, int repeatCount, int keyFlags)
{
    if (virtualKey == KeyI || virtualKey == 'i') {
        ToggleInfo();
        return;
    }
    CInteractionDlg::OnKeyDown(virtualKey, repeatCount, keyFlags);
}

bool CCastBlockOutManualDlg::PreTranslateKey(int virtualKey)
{
    if (virtualKey != KeyI && virtualKey != 'i')
        return false;
    ToggleInfo();
    return true;
}

void CCastBlockOutManualDlg::OnCommand(int id, int notifyCode)
{
    // The text is read when the field loses focus, not at each keystroke, so a half-typed number
    // is not clamped under the user's hands.
    if (id == IdRadius && notifyCode == NotifyKillFocus) {
        OnKillFocusRadius();
        return;
    }
    if (notifyCode != NotifyClicked)
        return;
    if (id == IdOk)
        OnOK();
    else if (id == IdCancel)
        OnCancel();
}

// The disc is drawn in whichever view is painting, the help lines only in the tool's own view.
void CCastBlockOutManualDlg::DrawOverlay()
{
    if (m_nState == 0 && m_BrushPoint.tag != -1)
        DrawBrush();
    if (infoFlag == 1 && PaintingView() == m_pView)
        DrawInfo();
}

void CCastBlockOutManualDlg::DrawBrush()
{
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float up[3] = {0.0f, 0.0f, 1.0f};
    const float position[3] = {m_BrushPoint.x, m_BrushPoint.y, m_BrushPoint.z};
    const float normal[3] = {m_BrushPoint.nx, m_BrushPoint.ny, m_BrushPoint.nz};
    float R[9], t[3];
    // Moves the outline's origin to the brush point and turns its z axis onto the brush normal.
    m_pMathCore->ComputeAlignmentTransform(origin, position, up, normal, R, t, false);
    // These groups cover the depth test and mask, the blend function and the enable flags changed
    // below, so glPopAttrib gives the view back its own settings.
    glPushAttrib(GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(kDiscColour[0], kDiscColour[1], kDiscColour[2], kDiscColour[3]);
    glBegin(GL_TRIANGLE_FAN);
    glNormal3f(normal[0], normal[1], normal[2]);
    const auto& points = m_Outline.m_vPoints;
    // The loop runs one past the end to close the fan: 51 stored points give 52 vertices, the last
    // one taken from index 1. The second condition keeps an empty outline from being indexed.
    for (size_t i = 0; i <= points.size() && !points.empty(); ++i) {
        // The centre, the circle points and the first circle point again.
        const CORVAPt& p = points[i == points.size() ? 1 : i];
        const float local[3] = {p.x * m_fRadius, p.y * m_fRadius, 0.0f};
        float world[3];
        m_pMathCore->TransformPoint(local, world, R, t);
        glVertex3f(world[0], world[1], world[2]);
    }
    glEnd();
    glDepthMask(GL_TRUE);
    glPopAttrib();
}

void CCastBlockOutManualDlg::OnOK()
{
    if (IsWindowDestroyed())
        return;
    {
        orvena::platform::WaitCursor wait;
        SetBusy(true, kCalculatingString, "Calculating...");
        if (m_pWorkingCopy) {
            // The final model's tests take a grid at the average edge length.
            m_pWorkingCopy->DeleteMeshGrid();
            CObjTriMesh final;
            // Any other result leaves the brushed mesh as it stands, and the commit below still
            // goes ahead with it.
            if (BuildFinalModel(m_Backup, *m_pWorkingCopy, final) == 0) {
                *m_pWorkingCopy = final;
                m_pWorkingCopy->ComputeBoundingBox();
            }
        }
        SetBusy(false, kReadyString, "Ready");
        if (m_pApp)
            m_pApp->SetProgress(0);
    }
    if (m_pDoc && m_pBlockedModel && m_pWorkingCopy) {
        // The working copy, still named "BlockedModel", takes its place.
        if (CORVAObject* removed = m_pDoc->GetObjects().RemoveById(m_pBlockedModel->GetId()))
            m_pDoc->m_Undo.AddRemovedObject(removed);
        m_pBlockedModel = nullptr;
        m_pDoc->m_bChanged = 1;
        m_pDoc->OnToolCommitted();
    }
    // Must be set before the window is destroyed, because PostNcDestroy reads it to decide between
    // keeping and undoing the step.
    m_bCommitted = true;
    DestroyWindow();
}

void CCastBlockOutManualDlg::OnCancel()
{
    if (IsWindowDestroyed())
        return;
    // The rollback itself is left to PostNcDestroy, so a window closed without OK by another route
    // is undone the same way.
    m_bCommitted = false;
    DestroyWindow();
}

void CCastBlockOutManualDlg::PostNcDestroy()
{
    // Leaving state 0 first makes the input handlers and the brush drawing inert during the
    // teardown.
    m_nState = -1;
    if (!m_bCommitted && m_pDoc) {
        m_pDoc->m_Undo.Undo();
        m_pDoc->m_Undo.Clear();
        // The undo has taken the copy out of the document, so the pointer must not be used
        // afterwards.
        m_pWorkingCopy = nullptr;
    }
    if (m_pView)
        m_pView->EndInteractionMode(true);
    if (m_pApp)
        m_pApp->SetStatusText(m_pApp->GetString(kReadyString, "Ready"), 0);
    CInteractionDlg::PostNcDestroy();
}
