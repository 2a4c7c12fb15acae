// The connector tool: opening and reopening, picking and dragging the two
// points, the area field and the wheel, the correction of the contact curves,
// the overlay, OK, Cancel and the end of the tool.
#include "restorations/cast/CCastConnectorDlg.h"

#include <GL/gl.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/NumericLocale.h"
#include "objects/ObjectParamRecord.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "volume/booleans/CORVABoole.h"

namespace {

// String numbers for the key help. Each is passed to Text together with the English wording.
constexpr int kHelpViewString = 207;
constexpr int kHelpPickString = 210;
constexpr int kHelpDragString = 217;
constexpr int kHelpAreaString = 370;
constexpr int kHelpControlPointsString = 373;
constexpr int kHelpTransitionString = 375;
constexpr int kHelpWidthString = 376;
constexpr int kHelpHeightString = 377;
constexpr double kPi = 3.14159265358979323846;

float Clamp(float value, float low, float high) { return value < low ? low : (value > high ? high : value); }

bool Finite(const CORVAPt& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Returned without the square root, so a limit compared with it is in squared units.
float SquaredDistance(const CORVAPt& p, const float q[3])
{
    const float dx = p.x - q[0], dy = p.y - q[1], dz = p.z - q[2];
    return dx * dx + dy * dy + dz * dz;
}

// Accepts both cases of a letter given as its capital: for 'X' (88) the codes 88 and 120 match.
bool IsLetter(int key, int upper) { return key == upper || key == upper + ('a' - 'A'); }

}   // namespace

CCastConnectorDlg::CCastConnectorDlg() : CCastElementTool(TemplateId) { pickMode = PickModeObjects; }

CCastConnectorDlg::~CCastConnectorDlg() = default;

// ---- opening ----------------------------------------------------------------------------

bool CCastConnectorDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    m_Clearance.LookUp(m_pDoc);
    // An element to edit is reopened from its record; otherwise the tool starts with no points.
    // When reopening fails, the tool refuses the edit and does not fall back to a new connector.
    if (GetElementToEdit()) {
        if (InitEdit() != 0) {
            RefuseEditing();
            return true;
        }
    } else {
        InitNew();
    }
    UpdateViews();
    return true;
}

// Splits the object list into the target, which is its last entry, and the crowns before it. It
// removes the target from the list, so a second call would take the last crown for the target.
void CCastConnectorDlg::PrepareList()
{
    m_Crowns.clear();
    if (objects.empty())
        return;
    // The mesh that OnOK subtracts from the connector.
    m_pTarget = dynamic_cast<CObjTriMesh*>(objects.back());
    objects.pop_back();
    // An object that is no mesh leaves a null entry, which keeps the indices in step with the
    // list. Code that walks the crowns has to skip nulls.
    for (CORVAObject* object : objects)
        m_Crowns.push_back(dynamic_cast<CObjTriMesh*>(object));
    const int count = static_cast<int>(m_Crowns.size());
    // Each iteration builds the grid of its own crown only.
#pragma omp parallel for schedule(static) num_threads(omp_get_num_procs())
    for (int i = 0; i < count; ++i) {
        CObjTriMesh* crown = m_Crowns[static_cast<size_t>(i)];
        if (!crown)
            continue;
        if (crown->GetNumTriangles() > 0) {
            crown->ComputeBoundingBox();
            // The cell size matches what InitEdit and PickObjects ask for later, so the grids are
            // prepared here, in parallel, before the first pick.
            crown->GetMeshGrid(crown->GetAverageEdgeLength());
        }
        // Set for the time the tool is open; PostNcDestroy takes it back.
        crown->m_bPickOnlyWhenVisible = 1;
        // The tag is the crown's index in m_Crowns, the same number a picked point carries in its
        // own tag.
        crown->SetObjectTag(i);
    }
}

// Starts a new connector with the remembered sizes and without points. OK and Adjust stay disabled
// until OnObjectPicked has built something from two points.
void CCastConnectorDlg::InitNew()
{
    const CastRememberedDimensions& remembered = RememberedCastDimensions();
    m_fA = RememberedOr(remembered.connectorA, DefaultA);
    m_fB = RememberedOr(remembered.connectorB, DefaultB);
    // Remembered values come from two separate fields: a pair that breaks
    // the limits together falls back to the defaults.
    if (m_fA < MinAxis || m_fA > MaxAxis || m_fB < MinAxis || m_fB > MaxAxis || !IsAspectRatioValid(m_fA, m_fB)) {
        m_fA = DefaultA;
        m_fB = DefaultB;
    }
    ShowArea();
    SetValid(false);
    ShowAdjustButtons(false);
    PrepareList();
    keyHelp = {Text(kHelpViewString, "Mouse: Transform view"), Text(kHelpAreaString, "SHIFT + Wheel: Alter area"),
               Text(kHelpPickString, "SHIFT + LMB: Pick Position")};
    m_Clearance.AppendToggleHelp(m_pApp, keyHelp);
}

// Restores the tool from the element's record. Returns 0 when it is ready for editing, or -1 when
// the record is unusable or one of the points no longer lies near a crown.
int CCastConnectorDlg::InitEdit()
{
    CORVAObject* edited = GetElementToEdit();
    if (!ElementToEditHasRecord(ObjectParamRecord::typeConnector))
        return -1;
    float values[3] = {0.0f, 0.0f, 0.0f};
    CObjPtCloud points, c1, c2, middle, a1, a2;
    // The same order as the clouds OnOK stores. Changing one without the other would mix up the
    // curves.
    CObjPtCloud* const clouds[6] = {&points, &c1, &c2, &middle, &a1, &a2};
    // Owned by this function until AddElementInProgress takes it, so each return before that
    // deletes it.
    auto* mesh = new CObjTriMesh;
    // Read before anything changes: a refused element leaves the document,
    // the undo step and the list's objects as they were.
    const bool loaded = edited->m_ParamRecord.LoadConnector(values, clouds, mesh) == 0 && points.GetNumPoints() == 2 &&
                        Finite(points.m_vPoints[0]) && Finite(points.m_vPoints[1]) && std::isfinite(values[0]) &&
                        std::isfinite(values[1]) && std::isfinite(values[2]) && values[0] > 0.0f && values[1] > 0.0f;
    if (!loaded) {
        delete mesh;
        return -1;
    }
    m_fA = values[0];
    m_fB = values[1];
    m_fTransition = values[2];
    ShowArea();
    PrepareList();

    // The stored tags are indices into the crown list of the earlier session, so each point looks
    // for its crown again. The nearest crown within ReopenDistance wins: with distances 0.05 and
    // 0.02 the second is taken, and on a tie the first one stays.
    for (CORVAPt& p : points.m_vPoints) {
        const float q[3] = {p.x, p.y, p.z};
        int best = -1;
        float bestDistance = 0.0f;
        for (size_t i = 0; i < m_Crowns.size(); ++i) {
            CObjTriMesh* crown = m_Crowns[i];
            if (!crown || crown->GetNumTriangles() == 0)
                continue;
            CORVAMeshGrid* grid = crown->GetMeshGrid(crown->GetAverageEdgeLength());
            float s = 0.0f, t = 0.0f, distance = 0.0f;
            int location = 0;
            if (grid && grid->FindNearestTriangle(q, ReopenDistance, s, t, distance, location, false) &&
                (best < 0 || distance < bestDistance)) {
                best = static_cast<int>(i);
                bestDistance = distance;
            }
        }
        // Without its crown a point could not supply the surface that its contact curve lies on,
        // so the edit is refused.
        if (best < 0) {
            delete mesh;
            return -1;
        }
        p.tag = best;
    }
    // Points and curves are taken over only after both points have found a crown.
    m_Points = points;
    m_C1 = c1;
    m_C2 = c2;
    m_Middle = middle;
    m_A1 = a1;
    m_A2 = a2;
    // A contact curve without control points (a record written without
    // tags) gets the eight along its length again.
    for (CObjPtCloud* curve : {&m_C1, &m_C2})
        if (std::none_of(curve->m_vPoints.begin(), curve->m_vPoints.end(), [](const CORVAPt& p) { return p.tag >= 0; }))
            MarkControlPoints(*curve, ControlPointCount);
    if (m_pView)
        m_pView->EndInteractionMode(false);
    // The stored mesh is shown as it was saved. Nothing is rebuilt here, so contact curves
    // corrected by hand survive the reopening.
    AddElementInProgress(mesh, ConnectorString, ConnectorLabel, ElementName, ElementTransparency);
    SetBuiltHelp();
    m_bValid = true;
    EnableItem(IdOk, true);
    EnableItem(IdAdjust, true);
    ShowAdjustButtons(false);
    return 0;
}

void CCastConnectorDlg::SetBuiltHelp()
{
    keyHelp = {Text(kHelpViewString, "Mouse: Transform view"),
               Text(kHelpTransitionString, "CTRL + Wheel: Alter transition"),
               Text(kHelpWidthString, "X + Wheel: Alter width"),
               Text(kHelpHeightString, "Y + Wheel: Alter height"),
               Text(kHelpAreaString, "SHIFT + Wheel: Alter area"),
               Text(kHelpDragString, "LMB: Drag Points")};
    m_Clearance.AppendToggleHelp(m_pApp, keyHelp);
}

// Keeps the flag and the two buttons in step: without a valid connector there is nothing to accept
// or adjust.
void CCastConnectorDlg::SetValid(bool valid)
{
    m_bValid = valid;
    EnableItem(IdOk, valid);
    EnableItem(IdAdjust, valid);
}

void CCastConnectorDlg::ShowAdjustButtons(bool adjusting)
{
    // Adjust and Finish take turns. The area field is locked during adjusting, because a new area
    // would rebuild the connector and could replace the curves being dragged.
    if (CToolWindow* window = GetWindow()) {
        window->ShowControl(IdAdjust, !adjusting);
        window->ShowControl(IdFinish, adjusting);
        window->EnableControl(IdArea, !adjusting);
    }
}

void CCastConnectorDlg::ShowArea()
{
    // The area of an ellipse with m_fA and m_fB as half axes: 1.0 and 2.0 show 6.28.
    SetItemText(IdArea, NumericLocale::Format("%.2f", kPi * static_cast<double>(m_fA) * static_cast<double>(m_fB)));
}

// Gives the crown a picked point lies on through the index in the point's tag. The result is null
// for a missing point, an index outside the list or a null entry, so callers check it.
CObjTriMesh* CCastConnectorDlg::CrownOfPoint(int k) const
{
    if (k < 0 || k >= m_Points.GetNumPoints())
        return nullptr;
    const int index = m_Points.m_vPoints[static_cast<size_t>(k)].tag;
    if (index < 0 || index >= static_cast<int>(m_Crowns.size()))
        return nullptr;
    return m_Crowns[static_cast<size_t>(index)];
}

bool CCastConnectorDlg::IsCrownVisible(const CObjTriMesh* crown) const { return crown && crown->m_nVisible != 0; }

// ---- the picked points ------------------------------------------------------------------

void CCastConnectorDlg::OnObjectPicked(CORVAObject* object, int /*pointIndex*/, int /*elementIndex*/,
                                       const float hitPoint[3], int /*flags*/)
{
    // Once two points are set or an element exists, further picks are ignored; from then on points
    // are moved by dragging.
    if (m_Points.GetNumPoints() >= 2 || m_bCreated || IsWindowDestroyed() || !object)
        return;
    const auto it = std::find(m_Crowns.begin(), m_Crowns.end(), object);
    if (it == m_Crowns.end())
        return;
    // The tag records the crown by its position in the list, as CrownOfPoint expects.
    m_Points.AddPoint(CORVAPt::At(hitPoint, static_cast<int32_t>(it - m_Crowns.begin())));
    if (m_Points.GetNumPoints() == 2) {
        // The second point ends the picking and starts the element.
        if (m_pView)
            m_pView->EndInteractionMode(false);
        AddElementInProgress(new CObjTriMesh, ConnectorString, ConnectorLabel, ElementName, ElementTransparency);
        if (m_pElement) {
            const CORVAPt& p = m_Points.m_vPoints[0];
            const CORVAPt& q = m_Points.m_vPoints[1];
            // The element is still empty, so the box around the two points gives it an extent
            // until the first build.
            m_pElement->SetBoundingBox(std::min(p.x, q.x), std::max(p.x, q.x), std::min(p.y, q.y), std::max(p.y, q.y),
                                       std::min(p.z, q.z), std::max(p.z, q.z));
        }
        SetBuiltHelp();
        // If the first build fails, the element stays but is marked invalid. Dragging a point or
        // turning the wheel can then lead to sizes and places that work.
        SetValid(RebuildConnector() == 0);
        m_Clearance.Update(m_pElement);
    }
    if (m_pView)
        m_pView->Redraw();
}

// Finds the nearest visible crown under the cursor. On a miss listIndex is -1 and hit is not
// written; tolerance comes from the cursor ray and serves the hover test in OnMouseMove.
bool CCastConnectorDlg::PickObjects(int x, int y, float hit[3], int& listIndex, float& tolerance)
{
    listIndex = -1;
    float start[3], dir[3];
    if (!CursorRay(x, y, start, dir, tolerance))
        return false;
    float best = -1.0f;
    for (size_t i = 0; i < m_Crowns.size(); ++i) {
        CObjTriMesh* crown = m_Crowns[i];
        if (!IsCrownVisible(crown) || crown->GetNumTriangles() == 0)
            continue;
        CORVAMeshGrid* grid = crown->GetMeshGrid(crown->GetAverageEdgeLength());
        if (!grid)
            continue;
        int triangle = -1;
        float point[3];
        const float distance = grid->IntersectRay(start, dir, triangle, point, nullptr);
        if (triangle < 0 || distance < 0.0f)
            continue;
        // A negative best means no hit so far. With hits at 40 and then 25, the second replaces
        // the first, so the front surface wins whatever the order of the list.
        if (best < 0.0f || distance < best) {
            best = distance;
            listIndex = static_cast<int>(i);
            hit[0] = point[0];
            hit[1] = point[1];
            hit[2] = point[2];
        }
    }
    return listIndex >= 0;
}

// Moves the held point to the crown under the cursor and rebuilds. When the cursor is over no
// crown, the point stays where it was.
void CCastConnectorDlg::DragHoveredPoint(int x, int y)
{
    if (!IsPointDragging() || m_nHoveredPoint < 0 || m_nHoveredPoint >= m_Points.GetNumPoints() || !m_pElement)
        return;
    float hit[3], tolerance = 0.0f;
    int index = -1;
    if (!PickObjects(x, y, hit, index, tolerance))
        return;
    CORVAPt& p = m_Points.m_vPoints[static_cast<size_t>(m_nHoveredPoint)];
    // The rebuild writes into the element and the curves even when it does not succeed, so their
    // state is copied beforehand.
    const CORVAPt kept = p;
    const CObjTriMesh keptMesh = *m_pElement;
    const CObjPtCloud keptC1 = m_C1, keptC2 = m_C2, keptMiddle = m_Middle;
    p.x = hit[0];
    p.y = hit[1];
    p.z = hit[2];
    // The point may have moved to another crown, and its tag has to follow.
    p.tag = index;
    if (RebuildConnector() != 0) {
        // From a valid connector, a failed step is undone completely and the drag rests at the
        // last place that could be built. From an invalid one, the point keeps its new place, so
        // that the user can move on until a build succeeds.
        if (m_bValid) {
            m_Points.m_vPoints[static_cast<size_t>(m_nHoveredPoint)] = kept;
            *m_pElement = keptMesh;
            m_C1 = keptC1;
            m_C2 = keptC2;
            m_Middle = keptMiddle;
        }
    } else if (!m_bValid) {
        SetValid(true);
    }
    m_Clearance.Update(m_pElement);
    if (m_pView)
        m_pView->Redraw();
}

void CCastConnectorDlg::OnMouseMove(int x, int y, int flags)
{
    // Until both points exist there is nothing to drag or hover over, and picking arrives through
    // OnObjectPicked.
    if (m_bClosing || m_Points.GetNumPoints() != 2)
        return;
    float origin[3], dir[3], readoutTolerance = 0.0f;
    if (m_Clearance.IsOn() && m_pElement && CursorRay(x, y, origin, dir, readoutTolerance) &&
        m_Clearance.UpdateReadout(*m_pElement, origin, dir))
        m_pView->Redraw();
    const bool buttons = (flags & (MouseKeyLeft | MouseKeyRight)) != 0;
    // While adjusting, only the control points of the contact curves react; the two picked points
    // are left alone.
    if (m_bAdjusting) {
        CObjPtCloud* curves[2] = {&m_C1, &m_C2};
        for (int e = 0; e < 2; ++e) {
            CORVAControlPointCorrection& editor = GetEditor(e);
            // Anything but 0 means this editor moved nothing, so its curve needs no new loft.
            if (editor.m_nSelected < 0 || editor.DragControlPoint(x, y, flags) != 0)
                continue;
            // The pairing is crossed: the first contact curve lies on the crown of point 1, the
            // second on the crown of point 0. OnAdjust, ReloftFromAdjusted and DrawOverlay use the
            // same pairing.
            CObjTriMesh* crown = CrownOfPoint(e == 0 ? 1 : 0);
            // Dragging can lift the curve off the crown. The reprojected copy goes into m_A1 or
            // m_A2, and the loft runs between those two.
            if (crown)
                ReprojectContactCurve(*curves[e], *crown, e == 0 ? m_A1 : m_A2);
            if (m_pElement) {
                m_pElement->Clear();
                LoftConnector(m_A1, m_A2, m_Middle, *m_pElement);
                m_Clearance.Update(m_pElement);
            }
        }
        // With a button down the selection stays, or a drag would lose its point as the cursor
        // moves.
        if (buttons)
            return;
        m_nSelection1 = -1;
        m_nSelection2 = -1;
        if (IsCrownVisible(CrownOfPoint(1)))
            m_nSelection1 = m_Editor1.PickPoint(x, y, 1);
        // The second editor is asked only when the first found nothing, so at most one of the two
        // has a hovered point.
        if (m_nSelection1 < 0 && IsCrownVisible(CrownOfPoint(0)))
            m_nSelection2 = m_Editor2.PickPoint(x, y, 1);
        // The editors keep selections of their own. Clearing the other one makes sure that a click
        // or the delete key reaches a single curve.
        if (m_nSelection1 >= 0)
            m_Editor2.ClearSelection();
        else
            m_Editor1.ClearSelection();
        return;
    }
    DragHoveredPoint(x, y);
    // The hovered point is not looked up again during a drag, so passing near the other point does
    // not switch to it.
    if (buttons)
        return;
    int hovered = -1;
    float hit[3], tolerance = 0.0f;
    int index = -1;
    // If both points lie within the tolerance, the later one, index 1, is taken.
    if (PickObjects(x, y, hit, index, tolerance))
        for (int i = 0; i < 2; ++i)
            if (SquaredDistance(m_Points.m_vPoints[static_cast<size_t>(i)], hit) < tolerance)
                hovered = i;
    if (hovered != m_nHoveredPoint) {
        m_nHoveredPoint = hovered;
        if (m_pView)
            m_pView->Redraw();
    }
}

void CCastConnectorDlg::OnLButtonDown(int /*x*/, int /*y*/, int /*flags*/)
{
    if (m_bClosing || m_Points.GetNumPoints() != 2)
        return;
    if (m_bAdjusting) {
        // The mouse move leaves a selection in one editor at most, so checking the first one and
        // falling back to the second finds it.
        CORVAControlPointCorrection& editor = m_Editor1.m_nSelected >= 0 ? m_Editor1 : m_Editor2;
        if (editor.m_nSelected >= 0 && editor.AddSelectedControlPoint() >= 0)
            editor.BeginDrag();
        return;
    }
    if (m_nHoveredPoint >= 0 && !IsPointDragging())
        BeginPointDrag();
}

void CCastConnectorDlg::OnLButtonUp(int /*x*/, int /*y*/, int /*flags*/)
{
    if (m_bClosing || m_Points.GetNumPoints() != 2)
        return;
    if (m_bAdjusting) {
        // Both editors are asked; only the one that was dragging reports 0 and has its curve
        // lofted again.
        for (int e = 0; e < 2; ++e)
            if (GetEditor(e).EndDrag() == 0)
                ReloftFromAdjusted(e);
        return;
    }
    if (IsPointDragging())
        EndPointDrag();
}

// Settles a finished drag: the editor gets the changed curve anew, the curve is projected onto its
// crown, and the band is lofted with the middle curve unchanged.
void CCastConnectorDlg::ReloftFromAdjusted(int e)
{
    CObjPtCloud& curve = e == 0 ? m_C1 : m_C2;
    GetEditor(e).SetCurve(&curve, 1);
    if (CObjTriMesh* crown = CrownOfPoint(e == 0 ? 1 : 0))
        ReprojectContactCurve(curve, *crown, e == 0 ? m_A1 : m_A2);
    if (m_pElement) {
        m_pElement->Clear();
        LoftConnector(m_A1, m_A2, m_Middle, *m_pElement);
        m_Clearance.Update(m_pElement);
    }
    if (m_pView)
        m_pView->Redraw();
}

// ---- adjusting the contact curves -------------------------------------------------------

void CCastConnectorDlg::OnAdjust()
{
    if (!m_bValid || m_bAdjusting || m_bClosing)
        return;
    m_bAdjusting = true;
    ShowAdjustButtons(true);
    // Editor 1 works on the crown of point 1, editor 2 on that of point 0.
    if (CObjTriMesh* crown = CrownOfPoint(1)) {
        m_Editor1.Attach(&m_C1, crown, 1);
        m_Editor1.SetCurve(&m_C1, 1);
    }
    if (CObjTriMesh* crown = CrownOfPoint(0)) {
        m_Editor2.Attach(&m_C2, crown, 1);
        m_Editor2.SetCurve(&m_C2, 1);
    }
    // Both adjusted curves start as copies of the contact curves, so that dragging only one of
    // them still leaves the loft a usable second end.
    m_A1 = m_C1;
    m_A2 = m_C2;
    // The wheel is refused while adjusting, so the help leaves out its lines.
    keyHelp = {Text(kHelpViewString, "Mouse: Transform view"),
               Text(kHelpControlPointsString, "LMB: Drag control points")};
    if (m_pView)
        m_pView->Redraw();
}

// Ends the adjusting but keeps the element as lofted from the dragged curves; nothing is rebuilt
// here.
void CCastConnectorDlg::OnFinish()
{
    if (!m_bAdjusting)
        return;
    m_bAdjusting = false;
    m_nSelection1 = -1;
    m_nSelection2 = -1;
    m_Editor1.ClearSelection();
    m_Editor2.ClearSelection();
    ShowAdjustButtons(false);
    SetBuiltHelp();
    if (m_pView)
        m_pView->Redraw();
}

void CCastConnectorDlg::DeleteControlPoints()
{
    if (!m_bAdjusting)
        return;
    m_Editor1.DeleteSelectedControlPoint();
    m_Editor2.DeleteSelectedControlPoint();
    if (m_pView)
        m_pView->Redraw();
}

// ---- the dimensions ---------------------------------------------------------------------

void CCastConnectorDlg::RebuildAfterChange(float oldA, float oldB, float oldTransition, bool showArea)
{
    // Callers set the new sizes first and pass the old ones in. The copies are made before the
    // rebuild because it overwrites the element and the curves.
    const CObjTriMesh keptMesh = m_pElement ? *m_pElement : CObjTriMesh();
    const CObjPtCloud keptC1 = m_C1, keptC2 = m_C2, keptMiddle = m_Middle;
    if (RebuildConnector() == 0) {
        if (!m_bValid)
            SetValid(true);
        if (showArea)
            ShowArea();
    } else if (m_bValid) {
        // A change that cannot be built is taken back as a whole, so sizes, curves and mesh still
        // belong together.
        m_fA = oldA;
        m_fB = oldB;
        m_fTransition = oldTransition;
        if (m_pElement)
            *m_pElement = keptMesh;
        m_C1 = keptC1;
        m_C2 = keptC2;
        m_Middle = keptMiddle;
        // Shown even when the caller asked for no update: the typed text no longer fits the
        // restored sizes.
        ShowArea();
    } else if (showArea) {
        // There was no valid connector to return to, so the new sizes stay and the next step can
        // go on from them.
        ShowArea();
    }
    m_Clearance.Update(m_pElement);
    if (m_pView)
        m_pView->Redraw();
}

void CCastConnectorDlg::OnKillFocusArea()
{
    if (IsWindowDestroyed())
        return;
    float area = 0.0f;
    const bool number = NumericLocale::ParseFloat(GetItemText(IdArea), area) && std::isfinite(area) && area > 0.0f;
    // Both axes grow by the same factor, so their ratio stays and needs no new check. With axes 1
    // and 2, typing 25.13 gives a factor of about 2 and axes of about 2 and 4, which are then held
    // against the limits.
    const double f = number ? std::sqrt(static_cast<double>(area) / (kPi * m_fA * m_fB)) : 0.0;
    const float a = static_cast<float>(m_fA * f), b = static_cast<float>(m_fB * f);
    // Text that is no positive number, or an area that drives an axis out of range, is replaced by
    // the current area.
    if (!number || a < MinAxis || a > MaxAxis || b < MinAxis || b > MaxAxis) {
        ShowArea();
        return;
    }
    if (a == m_fA && b == m_fB)
        return;
    const float oldA = m_fA, oldB = m_fB;
    m_fA = a;
    m_fB = b;
    // Before the second point is picked there is no element; the sizes are kept for the first
    // build.
    if (!m_bCreated)
        return;
    // The field keeps the typed text on success.
    RebuildAfterChange(oldA, oldB, m_fTransition, false);
}

bool CCastConnectorDlg::OnMouseWheel(int keyFlags, int delta, int /*x*/, int /*y*/) { return OnWheel(keyFlags, delta); }

bool CCastConnectorDlg::OnWheel(int keyFlags, int delta)
{
    const bool shift = (keyFlags & MouseKeyShift) != 0;
    const bool control = (keyFlags & MouseKeyControl) != 0;
    // Without a modifier or a held X or Y the wheel is not meant for this tool, and false says so.
    if (!shift && !control && !m_bXHeld && !m_bYHeld)
        return false;
    if (m_bAdjusting || !m_bCreated || !m_pElement)
        return false;
    // Read as a signed 16-bit value, so turning the wheel back shrinks the size.
    const float step = static_cast<float>(static_cast<int16_t>(delta)) / WheelDivisor;
    const float oldA = m_fA, oldB = m_fB, oldTransition = m_fTransition;
    bool taken = false;
    // Shift goes before X, and X before Y; only one of these branches runs for each turn of the
    // wheel.
    if (shift) {
        const float a = Clamp(m_fA + step, MinAxis, MaxAxis);
        const float b = Clamp(m_fB + step, MinAxis, MaxAxis);
        // Both axes have to move. If one already sits at its limit, the step is dropped, since
        // growing only the other would change the shape and not just the area.
        if (a != m_fA && b != m_fB && IsAspectRatioValid(a, b)) {
            m_fA = a;
            m_fB = b;
            taken = true;
        }
    } else if (m_bXHeld) {
        const float a = Clamp(m_fA + step, MinAxis, MaxAxis);
        if (a != m_fA && IsAspectRatioValid(a, m_fB)) {
            m_fA = a;
            taken = true;
        }
    } else if (m_bYHeld) {
        const float b = Clamp(m_fB + step, MinAxis, MaxAxis);
        if (b != m_fB && IsAspectRatioValid(m_fA, b)) {
            m_fB = b;
            taken = true;
        }
    }
    // Stands apart from the branches above, so control can change the transition in the same turn
    // as shift, X or Y changes the axes.
    if (control) {
        const float t = Clamp(m_fTransition + step, MinTransition, MaxTransition);
        if (t != m_fTransition) {
            m_fTransition = t;
            taken = true;
        }
    }
    // One rebuild covers all changes of this turn, and a failed one restores the three old values
    // together.
    if (taken)
        RebuildAfterChange(oldA, oldB, oldTransition, true);
    // True even when a limit blocked the step, so the turn counts as used.
    return true;
}

// ---- keys -------------------------------------------------------------------------------

bool CCastConnectorDlg::PreTranslateKey(int virtualKey)
{
    // Only remembers that the key is down; OnWheel reads the flag and PreTranslateKeyUp clears it.
    if (IsLetter(virtualKey, KeyX)) {
        m_bXHeld = true;
        return true;
    }
    if (IsLetter(virtualKey, KeyY)) {
        m_bYHeld = true;
        return true;
    }
    if (virtualKey == KeyDelete) {
        DeleteControlPoints();
        return true;
    }
    return CCastElementTool::PreTranslateKey(virtualKey);
}

bool CCastConnectorDlg::PreTranslateKeyUp(int virtualKey)
{
    if (IsLetter(virtualKey, KeyX)) {
        m_bXHeld = false;
        return true;
    }
    if (IsLetter(virtualKey, KeyY)) {
        m_bYHeld = false;
        return true;
    }
    return false;
}

void CCastConnectorDlg::OnKeyDown(int virtualKey, int repeatCount, int keyFlags)
{
    // The tool's own keys come first, then those of the clearance; the base class sees a key only
    // when neither used it.
    if (PreTranslateKey(virtualKey) || m_Clearance.HandleKey(virtualKey, *this))
        return;
    CCastElementTool::OnKeyDown(virtualKey, repeatCount, keyFlags);
}

void CCastConnectorDlg::OnKeyUp(int virtualKey, int repeatCount, int keyFlags)
{
    if (!PreTranslateKeyUp(virtualKey))
        CCastElementTool::OnKeyUp(virtualKey, repeatCount, keyFlags);
}

void CCastConnectorDlg::ToggleAntagonist()
{
    if (m_bClosing)
        return;
    // Switching on needs a built element with triangles to measure. Switching off is possible
    // without one, so the display cannot get stuck.
    CObjTriMesh* element = m_bCreated && m_pElement && m_pElement->GetNumTriangles() > 0 ? m_pElement : nullptr;
    if (!m_Clearance.IsOn() && !element)
        return;
    if (m_Clearance.Toggle(m_Clearance.IsOn() ? m_pElement : element) && m_pView)
        m_pView->Redraw();
}

// ---- drawing ----------------------------------------------------------------------------

void CCastConnectorDlg::DrawContactCurve(const CObjPtCloud& curve)
{
    if (curve.GetNumPoints() == 0)
        return;
    glColor3f(1.0f, 1.0f, 0.0f);
    glPointSize(3.0f);
    // Lighting is off so that the yellow appears as given, independent of normals. It is switched
    // on again below, and the caller's saved attributes restore whatever was set before.
    glDisable(GL_LIGHTING);
    // A contact curve is closed, so the loop joins its last point to the first.
    glBegin(GL_LINE_LOOP);
    for (const CORVAPt& p : curve.m_vPoints)
        glVertex3f(p.x, p.y, p.z);
    glEnd();
    glBegin(GL_POINTS);
    for (const CORVAPt& p : curve.m_vPoints)
        glVertex3f(p.x, p.y, p.z);
    glEnd();
    glEnable(GL_LIGHTING);
}

void CCastConnectorDlg::DrawOverlay()
{
    if (m_bClosing)
        return;
    CORVAView* view = PaintingView();
    // The info text belongs to the tool's own view; the geometry below is drawn in each view that
    // paints.
    if (infoFlag && view == m_pView)
        DrawInfo();
    if (!view || m_Points.GetNumPoints() == 0)
        return;
    // Covers the enable flags, colour, lighting and point size changed below. Both ways out after
    // this line have to pop it.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LIGHTING_BIT | GL_POINT_BIT);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT, GL_DIFFUSE);
    // While adjusting, only the contact curves and their control points are drawn, each only when
    // its crown is visible, which matches what the mouse can pick.
    if (m_bAdjusting) {
        if (IsCrownVisible(CrownOfPoint(1))) {
            DrawContactCurve(m_C1);
            m_Editor1.DrawControlPoints();
        }
        if (IsCrownVisible(CrownOfPoint(0))) {
            DrawContactCurve(m_C2);
            m_Editor2.DrawControlPoints();
        }
        glPopAttrib();
        return;
    }
    if (m_Points.GetNumPoints() == 2) {
        const CORVAPt& p = m_Points.m_vPoints[0];
        const CORVAPt& q = m_Points.m_vPoints[1];
        const float a[3] = {p.x, p.y, p.z}, b[3] = {q.x, q.y, q.z};
        static constexpr float kValidLine[3] = {1.0f, 0.8f, 0.2f};
        static constexpr float kInvalidLine[3] = {1.0f, 0.5f, 0.2f};
        DrawSegment(a, b, m_bValid ? kValidLine : kInvalidLine);
    }
    // By validity (row) and hover (column).
    static constexpr float kPointColours[2][2][3] = {{{1.0f, 0.1f, 0.0f}, {1.0f, 0.25f, 1.0f}},
                                                     {{0.0f, 0.1f, 1.0f}, {0.0f, 1.0f, 0.1f}}};
    for (int i = 0; i < m_Points.GetNumPoints(); ++i) {
        // The point of a hidden crown is not drawn.
        if (!IsCrownVisible(CrownOfPoint(i)))
            continue;
        const CORVAPt& p = m_Points.m_vPoints[static_cast<size_t>(i)];
        const float centre[3] = {p.x, p.y, p.z};
        DrawPointSphere(centre, kPointColours[m_bValid ? 1 : 0][i == m_nHoveredPoint ? 1 : 0]);
    }
    glPopAttrib();
}

void CCastConnectorDlg::DrawLate()
{
    if (!m_bClosing)
        m_Clearance.DrawReadout(PaintingView());
}

// ---- OK, Cancel, end --------------------------------------------------------------------

void CCastConnectorDlg::OnCommand(int id, int notifyCode)
{
    // The typed area is applied when the field loses the focus, not at each keystroke.
    if (id == IdArea && notifyCode == NotifyKillFocus)
        OnKillFocusArea();
    else if (id == IdAdjust && notifyCode == NotifyClicked)
        OnAdjust();
    else if (id == IdFinish && notifyCode == NotifyClicked)
        OnFinish();
    else
        CCastElementTool::OnCommand(id, notifyCode);
}

// Closes the band, cuts the target out of it and commits the result. If a step fails, the tool
// stays open with its element unchanged.
void CCastConnectorDlg::OnOK()
{
    if (IsWindowDestroyed() || !m_bCreated || !m_pElement || !m_bValid)
        return;
    // The open band as it is now goes into the record; the ends are closed
    // on a copy, so that a failed OK leaves the tool's element untouched.
    const CObjTriMesh beforeFinishing = *m_pElement;
    // Makes the mouse and drawing handlers return at once while the finishing runs.
    m_bClosing = true;
    CObjTriMesh closed = *m_pElement;
    CObjTriMesh result;
    int status = -1;
    {
        FinalizingScope finalizing(*this);
        // The loft is a band with open ends; filling them gives the Boolean a closed body. A
        // missing target or a failed filling leaves the status at -1.
        if (m_pTarget && FillAllHoles(closed)) {
            CORVABoole boole;
            status = boole.Subtract(closed, *m_pTarget, result);
        }
    }
    // An empty result also counts as a failure: the connector then lies wholly inside the target.
    if (status != 0 || result.GetNumTriangles() == 0) {
        ReportFinalizingFailed();
        // The tool stays open and goes on taking the points, the field and
        // the wheel.
        m_bClosing = false;
        if (m_pView)
            m_pView->Redraw();
        return;
    }
    // Sizes are remembered only after a successful finish, for InitNew to start from next time.
    RememberedCastDimensions().connectorA = m_fA;
    RememberedCastDimensions().connectorB = m_fB;
    const float values[3] = {m_fA, m_fB, m_fTransition};
    const CObjPtCloud* const clouds[6] = {&m_Points, &m_C1, &m_C2, &m_Middle, &m_A1, &m_A2};
    // The record gets the open band, not the finished mesh, so that InitEdit can show and reshape
    // it again.
    CommitElement(result, [&values, &clouds, &beforeFinishing](ObjectParamRecord& record) {
        record.StoreConnector(values, clouds, &beforeFinishing);
    });
}

void CCastConnectorDlg::OnCancel()
{
    if (IsWindowDestroyed())
        return;
    // Set before the cancelling starts, so that handlers called meanwhile do nothing.
    m_bClosing = true;
    CancelElement();
}

void CCastConnectorDlg::PostNcDestroy()
{
    m_bClosing = true;
    // Takes back the picking restriction that PrepareList put on the crowns; null entries are
    // skipped.
    for (CObjTriMesh* crown : m_Crowns)
        if (crown)
            crown->m_bPickOnlyWhenVisible = 0;
    // The clearance is wound up before the tool closes, because switching it off still uses the
    // element.
    if (m_Clearance.IsOn())
        m_Clearance.SwitchOff(m_pElement);
    m_Clearance.RestoreAntagonist();
    CloseElementTool({});
    m_bCreated = false;
    // The base class comes last, after this tool's own state has been cleared away.
    CCastElementTool::PostNcDestroy();
}
