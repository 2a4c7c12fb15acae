// The stabilizer tool: opening, picking and dragging the end points, the
// diameter, the bar, OK, Cancel and the end of the tool.
#include "restorations/cast/CCastAddStabilizerDlg.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/NumericLocale.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/ObjectParamRecord.h"
#include "objects/document/CORVAView.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "volume/booleans/CORVABoole.h"

namespace {

constexpr int kHelpViewString = 207;
constexpr int kHelpDiameterString = 208;
constexpr int kHelpPickString = 210;
constexpr int kHelpDragString = 217;
constexpr float kPickDepth = 0.1f;

// A NaN passes through unchanged, because both comparisons fail for it.
float Clamp(float value, float low, float high) { return value < low ? low : (value > high ? high : value); }

bool Finite(const CORVAPt& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

}   // namespace

CCastAddStabilizerDlg::CCastAddStabilizerDlg() : CCastElementTool(TemplateId) { pickMode = PickModeObjects; }

CCastAddStabilizerDlg::~CCastAddStabilizerDlg() = default;

// ---- opening ----------------------------------------------------------------------------

bool CCastAddStabilizerDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    if (GetElementToEdit()) {
        // InitEdit returns false before it has changed anything, so the refusal has nothing to
        // undo.
        if (!InitEdit()) {
            RefuseEditing();
            return true;
        }
    } else {
        InitNew();
    }
    UpdateViews();
    return true;
}

void CCastAddStabilizerDlg::InitNew()
{
    // OnOK remembers a diameter while the tool works with the radius, hence the half. The fallback
    // is 2 * 1.25 = 2.5 mm.
    m_fRadius = 0.5f * RememberedOr(RememberedCastDimensions().stabilizerDiameter, 2.0f * DefaultRadius);
    ShowDiameter(2);
    // There is nothing to confirm until OnObjectPicked has taken the second point and enables the
    // button.
    EnableItem(IdOk, false);
    PreparePickMesh(nullptr);
    keyHelp = {Text(kHelpViewString, "Mouse: Transform view"),
               Text(kHelpDiameterString, "SHIFT/MMB + Wheel: Alter diameter"),
               Text(kHelpPickString, "SHIFT + LMB: Pick Position")};
}

bool CCastAddStabilizerDlg::InitEdit()
{
    CORVAObject* edited = GetElementToEdit();
    float radius = 0.0f;
    CObjPtCloud points;
    // Read before anything changes: a refused element leaves the document,
    // the undo step and the tool's list as they were.
    if (!ElementToEditHasRecord(ObjectParamRecord::typeStabilizer) ||
        edited->m_ParamRecord.LoadStabilizer(radius, &points) < 0 || points.GetNumPoints() != 2)
        return false;
    // The finite test is needed beside the sign test, since a NaN is not <= 0 and would slip
    // through. The range from MinRadius to MaxRadius is not asked of a stored radius; the wheel
    // applies it at the next step.
    if (!std::isfinite(radius) || radius <= 0.0f || !Finite(points.m_vPoints[0]) || !Finite(points.m_vPoints[1]))
        return false;
    m_fRadius = radius;
    m_Points = points;
    ShowDiameter(2);
    // The edited element is left out of the pick mesh, so a dragged point lands on the model and
    // not on the bar's own surface.
    PreparePickMesh(edited);
    // BuildStabilizer does nothing while m_bCreated or m_pElement is unset, so the element has to
    // be added before it is called.
    AddElementInProgress(new CObjTriMesh, StabilizerString, "Stabilizer", ElementName, ElementTransparency);
    SetEditingHelp();
    BuildStabilizer();
    return true;
}

void CCastAddStabilizerDlg::PreparePickMesh(const CORVAObject* skip)
{
    // With an empty list m_pTarget stays null and the pick mesh empty: PickModel then finds
    // nothing.
    if (objects.empty())
        return;
    // The cast gives null when the last object is no triangle mesh; OnOK then reports a failure
    // instead of cutting.
    m_pTarget = dynamic_cast<CObjTriMesh*>(objects.back());
    objects.pop_back();
    std::vector<CObjTriMesh*> meshes;
    for (CORVAObject* object : objects)
        if (auto* mesh = dynamic_cast<CObjTriMesh*>(object); mesh && object != skip)
            meshes.push_back(mesh);
    m_PickMesh.Clear();
    if (!meshes.empty())
        CORVAMeshFunc().MergeMeshes(meshes, m_PickMesh);
    // The list now points at a member of this tool, so its entry is valid only as long as the tool
    // exists.
    objects.assign(1, &m_PickMesh);
    if (m_PickMesh.GetNumTriangles() > 0) {
        m_PickMesh.ComputeBoundingBox();
        // PickModel asks for the grid with this same argument; keep the two calls alike.
        m_PickMesh.GetMeshGrid(m_PickMesh.GetAverageEdgeLength());
    }
}

// Replaces the pick line of the help by the drag line, once both end points exist.
void CCastAddStabilizerDlg::SetEditingHelp()
{
    keyHelp = {Text(kHelpViewString, "Mouse: Transform view"),
               Text(kHelpDiameterString, "SHIFT/MMB + Wheel: Alter diameter"),
               Text(kHelpDragString, "LMB: Drag Points")};
}

// ---- the end points ---------------------------------------------------------------------

void CCastAddStabilizerDlg::OnObjectPicked(CORVAObject* /*object*/, int /*pointIndex*/, int /*elementIndex*/,
                                           const float hitPoint[3], int /*flags*/)
{
    // Picking ends with the second point: a third click adds nothing.
    if (m_Points.GetNumPoints() >= 2 || m_bCreated || IsWindowDestroyed())
        return;
    // The first point only needs a redraw, which lets DrawOverlay show its sphere. The second ends
    // the picking, creates the element, builds the bar and enables OK, in that order.
    CORVAPt point;
    point.x = hitPoint[0];
    point.y = hitPoint[1];
    point.z = hitPoint[2];
    m_Points.AddPoint(point);
    if (m_Points.GetNumPoints() < 2) {
        if (m_pView)
            m_pView->Redraw();
        return;
    }
    if (m_pView)
        m_pView->EndInteractionMode(false);
    AddElementInProgress(new CObjTriMesh, StabilizerString, "Stabilizer", ElementName, ElementTransparency);
    SetEditingHelp();
    BuildStabilizer();
    EnableItem(IdOk, true);
}

int CCastAddStabilizerDlg::BuildStabilizerRod(const CObjPtCloud& points, float radius, CObjTriMesh& mesh)
{
    // On a wrong number of points the mesh is left untouched; it is cleared only further down.
    if (points.GetNumPoints() != 2)
        return -1;
    const CORVAPt& a = points.m_vPoints[0];
    const CORVAPt& b = points.m_vPoints[1];
    float d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Two picks on one spot give no direction: the bar is the sphere there.
    if (length > 0.0f)
        for (float& c : d)
            c /= length;
    // With points at (0, 0, 0) and (10, 0, 0) the direction is (1, 0, 0), and the ends passed on
    // are (-1, 0, 0) and (11, 0, 0). With coinciding points the direction stays zero and both ends
    // are the picked point.
    const float first[3] = {a.x - Overhang * d[0], a.y - Overhang * d[1], a.z - Overhang * d[2]};
    const float second[3] = {b.x + Overhang * d[0], b.y + Overhang * d[1], b.z + Overhang * d[2]};
    mesh.Clear();
    return CORVAMeshFunc().CreateRoundedRod(first, second, radius, mesh) < 0 ? -1 : 0;
}

void CCastAddStabilizerDlg::BuildStabilizer()
{
    // The radius may change before the second point is picked; it is then only stored and used
    // once the element exists.
    if (!m_bCreated || !m_pElement)
        return;
    BuildStabilizerRod(m_Points, m_fRadius, *m_pElement);
    // The element has new triangles, so a grid and a bounding box from the previous shape no
    // longer fit it.
    m_pElement->DeleteMeshGrid();
    m_pElement->ComputeBoundingBox();
    if (m_pView)
        m_pView->RedrawNow();
}

bool CCastAddStabilizerDlg::PickModel(int x, int y, float hit[3], float& tolerance)
{
    if (!m_pView || m_PickMesh.GetNumTriangles() == 0)
        return false;
    float start[3], corner[3], towardEye[3];
    if (!m_pView->ClientToWorld(x, y, kPickDepth, start) ||
        !m_pView->ClientToWorld(x + PickPixels, y + PickPixels, kPickDepth, corner))
        return false;
    // The tolerance stays a squared length, which saves the root, and must be compared with
    // squared distances. Where a pixel measures 0.05 mm, the offset is 0.5 mm both ways and the
    // tolerance 0.5, a reach of about 0.7 mm.
    tolerance = 0.0f;
    for (int k = 0; k < 3; ++k)
        tolerance += (corner[k] - start[k]) * (corner[k] - start[k]);
    m_pView->GetViewDirection(towardEye);
    // The ray runs away from the eye into the scene, so the view's direction is reversed.
    const float dir[3] = {-towardEye[0], -towardEye[1], -towardEye[2]};
    int triangle = -1;
    float point[3];
    m_PickMesh.GetMeshGrid(m_PickMesh.GetAverageEdgeLength())->IntersectRay(start, dir, triangle, point, nullptr);
    if (triangle < 0 || triangle >= m_PickMesh.GetNumTriangles())
        return false;
    // Only a triangle that faces the viewer counts.
    const CORVAMeshTri& t = m_PickMesh.m_vTriangles[static_cast<size_t>(triangle)];
    const CORVAPt& p0 = m_PickMesh.m_vPoints[static_cast<size_t>(t.i0)];
    const CORVAPt& p1 = m_PickMesh.m_vPoints[static_cast<size_t>(t.i1)];
    const CORVAPt& p2 = m_PickMesh.m_vPoints[static_cast<size_t>(t.i2)];
    const float u[3] = {p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
    const float v[3] = {p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
    // The normal follows the order of the corners. For (0, 0, 0), (1, 0, 0), (0, 1, 0) it is (0,
    // 0, 1); a ray along (0, 0, -1) gives -1 and is accepted, while the opposite corner order
    // gives +1 and is refused. An edge-on triangle gives 0 and passes.
    const float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    if (dir[0] * n[0] + dir[1] * n[1] + dir[2] * n[2] > 0.0f)
        return false;
    // hit is written only on success, whereas the tolerance may already be set when the method
    // returns false.
    for (int k = 0; k < 3; ++k)
        hit[k] = point[k];
    return true;
}

// Works in two stages: a running drag first moves its point to the model under the mouse, then,
// with no button held, the point under the mouse is looked up. OnLButtonDown relies on this
// lookup, as it takes the hovered point and does no picking itself.
void CCastAddStabilizerDlg::OnMouseMove(int x, int y, int flags)
{
    float hit[3], tolerance = 0.0f;
    // When the mouse leaves the model PickModel fails, and the point stays at its last place on
    // the surface.
    if (m_bDragging && m_nHoveredPoint >= 0 && m_nHoveredPoint < m_Points.GetNumPoints() &&
        PickModel(x, y, hit, tolerance)) {
        CORVAPt& p = m_Points.m_vPoints[static_cast<size_t>(m_nHoveredPoint)];
        p.x = hit[0];
        p.y = hit[1];
        p.z = hit[2];
        BuildStabilizer();
    }
    // A held button keeps the point the drag started on.
    if (m_Points.GetNumPoints() != 2 || (flags & (MouseKeyLeft | MouseKeyRight)) != 0)
        return;
    // Stays -1 when the mouse is off the model, which drops the highlight.
    int hovered = -1;
    if (PickModel(x, y, hit, tolerance))
        for (int i = 0; i < 2; ++i) {
            const CORVAPt& p = m_Points.m_vPoints[static_cast<size_t>(i)];
            const float dx = p.x - hit[0], dy = p.y - hit[1], dz = p.z - hit[2];
            // Both sides are squared lengths. If both points are in reach, the second one wins, as
            // the loop does not stop at the first.
            if (dx * dx + dy * dy + dz * dz < tolerance)
                hovered = i;
        }
    if (hovered != m_nHoveredPoint) {
        m_nHoveredPoint = hovered;
        if (m_pView)
            m_pView->Redraw();
    }
}

void CCastAddStabilizerDlg::OnLButtonDown(int /*x*/, int /*y*/, int /*flags*/)
{
    // The test for a running drag also protects the saved mode: a second press would otherwise
    // store NavNothing, and the release would leave the view locked.
    if (m_nHoveredPoint < 0 || m_bDragging || !m_pView)
        return;
    m_bDragging = true;
    m_nSavedNavigation = m_pView->GetNavigationMode();
    // The view must not turn while the point follows the mouse.
    m_pView->SetNavigationMode(CORVAView::NavNothing);
}

void CCastAddStabilizerDlg::OnLButtonUp(int /*x*/, int /*y*/, int /*flags*/)
{
    if (!m_bDragging)
        return;
    // The hovered point is kept; the next mouse move without a button looks it up again.
    m_bDragging = false;
    if (m_pView)
        m_pView->SetNavigationMode(m_nSavedNavigation);
}

// ---- the diameter -----------------------------------------------------------------------

void CCastAddStabilizerDlg::ShowDiameter(int decimals)
{
    const double diameter = 2.0 * static_cast<double>(m_fRadius);
    SetItemText(IdDiameter,
                decimals == 3 ? NumericLocale::Format("%.3f", diameter) : NumericLocale::Format("%.2f", diameter));
}

void CCastAddStabilizerDlg::SetRadius(float radius)
{
    // Leaving the field without a change of value must not rebuild the bar, so the comparison is
    // exact.
    if (radius == m_fRadius)
        return;
    m_fRadius = radius;
    BuildStabilizer();
}

bool CCastAddStabilizerDlg::OnMouseWheel(int keyFlags, int delta, int /*x*/, int /*y*/)
{
    return OnWheel(keyFlags, delta);
}

bool CCastAddStabilizerDlg::OnWheel(int keyFlags, int delta)
{
    if ((keyFlags & MouseKeyShift) == 0)
        return false;
    // The cast restores the sign of a 16-bit delta: 65416 becomes -120, and -120 / 2400 takes 0.05
    // mm off the radius, 0.1 mm off the diameter.
    const float step = static_cast<float>(static_cast<int16_t>(delta)) / WheelDivisor;
    const float radius = Clamp(m_fRadius + step, MinRadius, MaxRadius);
    // At a limit nothing is rebuilt, yet the event still counts as handled, so the view does not
    // zoom instead.
    if (radius != m_fRadius) {
        m_fRadius = radius;
        ShowDiameter(2);
        BuildStabilizer();
    }
    return true;
}

void CCastAddStabilizerDlg::OnKillFocusDiameter()
{
    float diameter = 0.0f;
    // The finite test is needed because a NaN would pass both range comparisons below.
    const bool number = NumericLocale::ParseFloat(GetItemText(IdDiameter), diameter) && std::isfinite(diameter);
    const float radius = 0.5f * diameter;
    // The limits apply to the radius, so diameters from 1 to 10 mm are accepted. Typing 12 gives
    // radius 6 and is refused: the field returns to the current diameter and the bar stays as it
    // is.
    if (!number || radius < MinRadius || radius > MaxRadius) {
        ShowDiameter(3);
        return;
    }
    SetRadius(radius);
}

// ---- keys, drawing ----------------------------------------------------------------------

void CCastAddStabilizerDlg::OnKeyDown(int virtualKey, int repeatCount, int keyFlags)
{
    if (virtualKey == KeyI || virtualKey == 'i') {
        ToggleInfo();
        return;
    }
    CCastElementTool::OnKeyDown(virtualKey, repeatCount, keyFlags);
}

bool CCastAddStabilizerDlg::PreTranslateKey(int virtualKey)
{
    if (virtualKey != KeyI && virtualKey != 'i')
        return false;
    ToggleInfo();
    return true;
}

void CCastAddStabilizerDlg::DrawOverlay()
{
    // The painting view need not be the tool's own: the help lines appear only in m_pView, the
    // points in whichever view is painting.
    CORVAView* view = PaintingView();
    if (infoFlag && view == m_pView)
        DrawInfo();
    if (!view || m_Points.GetNumPoints() == 0)
        return;
    // Saves the enable flags, the current colour and the lighting state, so that glPopAttrib
    // undoes the changes below. The early return stands before it to keep push and pop paired.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LIGHTING_BIT);
    glEnable(GL_COLOR_MATERIAL);
    // Lets glColor3f set the diffuse material, so the colours also show under lighting.
    glColorMaterial(GL_FRONT, GL_DIFFUSE);
    if (m_Points.GetNumPoints() == 2) {
        const CORVAPt& a = m_Points.m_vPoints[0];
        const CORVAPt& b = m_Points.m_vPoints[1];
        glColor3f(1.0f, 0.8f, 0.2f);
        glBegin(GL_LINES);
        glVertex3f(a.x, a.y, a.z);
        glVertex3f(b.x, b.y, b.z);
        glEnd();
    }
    // Computed for the painting view, so the spheres keep their size on the screen at any zoom.
    const float radius = view->PixelsToWorldLength(PointPixels);
    for (int i = 0; i < m_Points.GetNumPoints(); ++i) {
        const CORVAPt& p = m_Points.m_vPoints[static_cast<size_t>(i)];
        if (i == m_nHoveredPoint)
            glColor3f(0.0f, 1.0f, 0.1f);
        else
            glColor3f(0.0f, 0.1f, 1.0f);
        const float centre[3] = {p.x, p.y, p.z};
        view->DrawSphere(centre, radius, true);
    }
    glPopAttrib();
}

// ---- OK, Cancel, end --------------------------------------------------------------------

void CCastAddStabilizerDlg::OnCommand(int id, int notifyCode)
{
    // Handled before the filter below, which lets only clicks through and would drop the loss of
    // focus.
    if (id == IdDiameter && notifyCode == NotifyKillFocus) {
        OnKillFocusDiameter();
        return;
    }
    if (notifyCode != NotifyClicked)
        return;
    if (id == IdOk)
        OnOK();
    else if (id == IdCancel)
        OnCancel();
}

void CCastAddStabilizerDlg::OnOK()
{
    if (IsWindowDestroyed() || !m_bCreated || !m_pElement)
        return;
    CObjTriMesh result;
    int status = -1;
    {
        // The scope closes before the result is judged, so the failure report and the commit run
        // after its destructor.
        FinalizingScope finalizing(*this);
        if (m_pTarget) {
            CORVABoole boole;
            status = boole.Subtract(*m_pElement, *m_pTarget, result);
        }
    }
    // Without a target the status is still -1. An empty result also counts as failure, for example
    // when the bar lies wholly inside the target. Nothing has been remembered or committed at this
    // point.
    if (status != 0 || result.GetNumTriangles() == 0) {
        ReportFinalizingFailed();
        return;
    }
    RememberedCastDimensions().stabilizerDiameter = 2.0f * m_fRadius;
    // PostNcDestroy clears m_Points, so the record is filled from local copies that do not depend
    // on when the tool is torn down.
    const float radius = m_fRadius;
    const CObjPtCloud points = m_Points;
    CommitElement(result, [radius, &points](ObjectParamRecord& record) { record.StoreStabilizer(radius, points); });
}

void CCastAddStabilizerDlg::OnCancel()
{
    if (IsWindowDestroyed())
        return;
    CancelElement();
}

void CCastAddStabilizerDlg::PostNcDestroy()
{
    // Closing during a drag skips OnLButtonUp, so the navigation mode is restored here; otherwise
    // the view would stay in NavNothing.
    if (m_bDragging && m_pView)
        m_pView->SetNavigationMode(m_nSavedNavigation);
    m_bDragging = false;
    CloseElementTool({});
    // Resets the state after closing: BuildStabilizer then returns at once, and without points
    // DrawOverlay draws no bar line or spheres.
    m_bCreated = false;
    infoFlag = 0;
    m_Points.Clear();
    CInteractionDlg::PostNcDestroy();
}
