// The tray wizard's supporting operations: the saved control rectangles,
// Return on a value field, the control-point pick across the contour curves,
// the boundary curve drawn in segments, the occlusal plane's arrow, wheel
// move and tilt, the fold distance, the material code, the implant panel's
// defaults, and the base element meshes of the geometry package.
#include <GL/gl.h>

#include <cmath>
#include <filesystem>

#include "core/CORVAApp.h"
#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAQTrafo.h"
#include "core/CORVAString.h"
#include "core/NumericLocale.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAViewSet.h"
#include "platform/Services.h"
#include "tray/wizard/BoundaryCurveDrawing.h"
#include "tray/wizard/CKerbixWizardDlg.h"
#include "tray/wizard/CKerbixWizardLibrary.h"

namespace {

constexpr int kUserDefinedString = 454;
constexpr int kOpenString = 475;
constexpr int kClosedString = 476;
constexpr int kCylinderHeightString = 477;
constexpr int kCapHeightString = 478;
constexpr int kWheelTimerMs = 500;
constexpr float kPlaneOffsetBound = 30.0f;
constexpr float kPi = 3.1415927f;
// Palette indexes for the boundary segments, used in turn: the ninth segment has the colour of the
// first again.
constexpr int kSegmentPalette[8] = {3, 0, 1, 2, 11, 12, 6, 8};

// Implant panel controls.
constexpr int kChannelHeight = 1971;
constexpr int kChannelLabel = 1979;
constexpr int kChannelUnit = 1980;
constexpr int kPostDiameter = 1972;
constexpr int kCapHeight = 1970;
constexpr int kCapHeightLabel = 1982;
constexpr int kPostHeight = 1990;

CORVAPt BasePoint(float x, float y, float z)
{
    const float position[3] = {x, y, z};
    return CORVAPt::At(position);
}

// A ring of 100 points around the z axis.
void AddRing(CObjTriMesh& mesh, float radius, float z)
{
    for (int j = 0; j < 100; ++j) {
        const float angle = 2.0f * kPi * static_cast<float>(j) / 100.0f;
        mesh.m_vPoints.push_back(BasePoint(radius * std::cos(angle), radius * std::sin(angle), z));
    }
}

// The band between ring `ring` and the next, with triangles facing outward
// (cone) or up (disc).
void AddBand(CObjTriMesh& mesh, int ring)
{
    for (int j = 0; j < 100; ++j) {
        const int c = 100 * ring + j;
        // Wraps inside the ring: for ring 0 and j = 99, c is 99 and d is 0, giving the triangles
        // (99, 0, 100) and (99, 100, 199) that close the band.
        const int d = 100 * ring + (j + 1) % 100;
        mesh.m_vTriangles.emplace_back(c, d, d + 100);
        mesh.m_vTriangles.emplace_back(c, d + 100, c + 100);
    }
}

bool SaveBaseElement(CObjTriMesh& mesh, const std::string& folder, const char* name)
{
    // The builders only supply positions and triangles, so the box and the normals are worked out
    // before the mesh is written.
    mesh.ComputeBoundingBox();
    mesh.UpdateNormals();
    return mesh.SaveOIS((std::filesystem::path(folder) / name).string());
}

}   // namespace

// ---- saved control rectangles --------------------------------------------------------------

void CKerbixWizardDlg::SaveControlRectangles()
{
    for (size_t i = 0; i < kerbix_template::SavedRectangleIds.size(); ++i) {
        const KerbixRect rect = m_Controls.GetRect(kerbix_template::SavedRectangleIds[i]);
        // Entry i belongs to the id at place i of SavedRectangleIds; both are read by position, so
        // their order must match.
        m_SavedRects[i] = {rect.left, rect.top, rect.right, rect.bottom};
    }
}

void CKerbixWizardDlg::MoveControlToRect(int id, const KerbixRect& rect, bool repaint)
{
    m_Controls.Move(id, rect);
    if (repaint)
        m_Controls.Redraw(id);
}

// ---- Return on a value field ---------------------------------------------------------------

void CKerbixWizardDlg::CommitFocusedValueField()
{
    const int focus = m_Controls.GetFocus();
    switch (focus) {
    case 1862:
    case 1929:
    case 1863:
    case 1930:
    case 1878:
    case 1941:
    case 1950:
    case 1947:
    case 1953:
    case 1957:
    case 1884:
    case 1885:
    case 1900:
    case 1901:
    case 1902:
    case 1888:
    case 1889:
    case 1890:
    case 1931:
    case 1932:
    case 1933:
        OnKillFocusValueField(focus);
        break;
    default:
        break;
    }
}

// ---- control-point pick ----------------------------------------------------------------------

int CKerbixWizardDlg::PickContourControlPoint(int x, int y)
{
    // An editor that is detached or has no curve is neither picked nor cleared.
    const auto attached = [](const CORVAControlPointCorrection& editor) {
        return editor.m_cDetached == 0 && editor.m_pCurve != nullptr;
    };
    // The selection only moves the editors' markers: the picks and clears
    // below redraw nothing themselves, the views paint the overlay once.
    std::vector<int32_t> before;
    before.reserve(m_LocalCurveEditors.size() + 1);
    // Place 0 holds the main contour and place i + 1 local curve i; the comparison below uses the
    // same shift.
    before.push_back(m_ContourEditor.m_nSelected);
    for (const auto& editor : m_LocalCurveEditors)
        before.push_back(editor->m_nSelected);
    // Keeps the selection to one local curve at most: the others are cleared, or all of them when
    // the main contour was hit (null).
    const auto clearLocals = [&](const CORVAControlPointCorrection* keep) {
        for (const auto& editor : m_LocalCurveEditors)
            if (editor.get() != keep && attached(*editor))
                editor->ClearSelection(0);
    };
    const auto pick = [&]() -> int {
        if (attached(m_ContourEditor) && m_ContourEditor.PickPoint(x, y, 0) >= 0) {
            clearLocals(nullptr);
            return -1;
        }
        for (size_t i = 0; i < m_LocalCurveEditors.size(); ++i) {
            CORVAControlPointCorrection& editor = *m_LocalCurveEditors[i];
            if (!attached(editor) || editor.PickPoint(x, y, 0) < 0)
                continue;
            clearLocals(&editor);
            return static_cast<int>(i);
        }
        return NoCurveSelected;
    };
    const int selected = pick();
    bool changed = before[0] != m_ContourEditor.m_nSelected;
    for (size_t i = 0; i < m_LocalCurveEditors.size(); ++i)
        changed = changed || before[i + 1] != m_LocalCurveEditors[i]->m_nSelected;
    // Clicking the point that is already selected changes no index and so costs no repaint.
    if (changed && m_pDoc)
        m_pDoc->RedrawViewOverlays();
    return selected;
}

// ---- boundary curve in segments --------------------------------------------------------------

std::vector<CKerbixWizardDlg::BoundarySegment> CKerbixWizardDlg::PlanBoundarySegments(const CObjPtCloud& curve)
{
    std::vector<int> marked;
    for (size_t i = 0; i < curve.m_vPoints.size(); ++i)
        if (curve.m_vPoints[i].ny > 0.9f)
            marked.push_back(static_cast<int>(i));
    const int count = static_cast<int>(curve.m_vPoints.size());
    std::vector<BoundarySegment> segments;
    const size_t k = marked.size();
    for (size_t n = 0; n < k; ++n) {
        BoundarySegment segment;
        segment.first = marked[n];
        // The last mark wraps to the first. With a single mark, first and end are the same point.
        segment.end = marked[(n + 1) % k];
        segment.colour = CORVAView::GetPaletteColor(kSegmentPalette[n % 8]);
        // The label sits at the middle point of the run (wrapping at the end).
        const int run = (segment.end - segment.first + count) % count;
        segment.label = (segment.first + run / 2) % count;
        segment.text = NumericLocale::Format("%.2f", curve.m_vPoints[static_cast<size_t>(segment.label)].nx);
        segments.push_back(segment);
    }
    return segments;
}

void CKerbixWizardDlg::DrawBoundarySegments(CObjPtCloud& curve)
{
    CORVAView* view = PaintingView();
    if (!view)
        return;
    // Set before the enable: enabling first would let the current colour overwrite the material
    // under the former mode. Afterwards glColor calls set the diffuse material of front faces.
    glColorMaterial(GL_FRONT, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    if (!glIsEnabled(GL_DEPTH_TEST))
        glClear(GL_DEPTH_BUFFER_BIT);
    // Seven pixels turned into world length, so the markers keep about the same size on screen at
    // each zoom.
    const float markerRadius = view->PixelsToWorldLength(7);
    const std::vector<BoundarySegment> segments = PlanBoundarySegments(curve);
    if (segments.empty()) {
        DrawClosedCurveChain(*view, curve);
    } else {
        for (const BoundarySegment& segment : segments)
            DrawCurveRun(*this, *view, curve, segment.first, segment.end, segment.colour);
        glColor3f(0.0f, 0.1f, 1.0f);
        // A second pass after the runs, because the runs use their own colours. Every mark is the
        // first point of exactly one segment, so each gets one sphere.
        for (const BoundarySegment& segment : segments) {
            const CORVAPt& p = curve.m_vPoints[static_cast<size_t>(segment.first)];
            const float centre[3] = {p.x, p.y, p.z};
            view->DrawSphere(centre, markerRadius, true);
        }
    }
    glDisable(GL_COLOR_MATERIAL);
}

// ---- occlusal plane ------------------------------------------------------------------------

int CKerbixWizardDlg::HitOcclusalPlaneHandle(CObjPtCloud& arrow, int x, int y)
{
    CORVAView* view = m_pView;
    if (!arrow.GetVisible() || !view || arrow.m_vPoints.size() < 2)
        return -1;
    float direction[3];
    view->GetViewDirection(direction);
    for (float& c : direction)
        c = -c;
    float p0[3], p1[3];
    if (!view->ClientToWorldAtDepth(x, y, 0.1, p0) || !view->ClientToWorldAtDepth(x + 10, y + 10, 0.1, p1))
        return -1;
    // World length of a step of 10 pixels right and 10 down, about 14 pixels on screen. The grab
    // zone thus follows the zoom instead of the size of the arrow.
    const float radius = std::sqrt((p1[0] - p0[0]) * (p1[0] - p0[0]) + (p1[1] - p0[1]) * (p1[1] - p0[1]) +
                                   (p1[2] - p0[2]) * (p1[2] - p0[2]));
    const CORVAPt& a = arrow.m_vPoints[1];
    const CORVAPt& b = arrow.m_vPoints[0];
    const float c0[3] = {a.x, a.y, a.z};
    const float c1[3] = {b.x, b.y, b.z};
    float first[3], second[3];
    return CORVAMathCore().IntersectLineFiniteCylinder(p0, direction, c0, c1, radius, first, second) > 0 ? 1 : -1;
}

bool CKerbixWizardDlg::OnMouseWheel(int, int delta, int, int)
{
    // Takes the wheel only in step 4 and over the arrow. Once a move has begun, it goes on even if
    // the arrow slides away from under the cursor, until m_bWheelMoving is dropped. False leaves
    // the event to others.
    if (m_nStep != 4 || (m_nPlaneHover != 1 && !m_bWheelMoving))
        return false;
    // The cast recovers the sign of a 16-bit delta handed over in a wider int: 65416 becomes -120.
    // One usual notch of 120 moves the plane by 0.1.
    MoveOcclusalPlane(static_cast<float>(static_cast<int16_t>(delta)) / 1200.0f);
    return true;
}

void CKerbixWizardDlg::MoveOcclusalPlane(float offset)
{
    CORVADataStructure* objects = m_pDoc ? &m_pDoc->GetObjects() : nullptr;
    auto* arrow = objects ? dynamic_cast<CObjPtCloud*>(objects->FindByName("OccPlaneDir")) : nullptr;
    auto* plane = objects ? dynamic_cast<CObjTriMesh*>(objects->FindByName("OccPlane")) : nullptr;
    if (arrow && plane && arrow->m_vPoints.size() >= 2 && !plane->m_vTriangles.empty()) {
        // The total offset is stored in the normal of the arrow's second point, so it travels with
        // the arrow object rather than with this dialog. TransformOcclusalPlane has to preserve
        // it.
        float& accumulated = arrow->m_vPoints[1].nx;
        // Tests the offset reached so far, not the one to come: from 29.95 a step of 0.1 still
        // goes through to 30.05, and the next one up is refused. Moving back is always possible
        // from beyond the bound.
        const bool beyond = (offset > 0.0f && accumulated > kPlaneOffsetBound) ||
                            (offset < 0.0f && accumulated < -kPlaneOffsetBound);
        if (!beyond) {
            float normal[3];
            plane->ComputeTriangleNormalAt(0, normal);
            // Added before the transform, which reads this field, moves the arrow and writes the
            // same number back.
            accumulated += offset;
            CORVAQTrafo move;
            move.m_dTx = static_cast<double>(normal[0]) * offset;
            move.m_dTy = static_cast<double>(normal[1]) * offset;
            move.m_dTz = static_cast<double>(normal[2]) * offset;
            TransformOcclusalPlane(move);
            // The plane and its arrow alone moved: the views paint them over their kept frames.
            m_pDoc->RedrawViewOverlays();
        }
    }
    // Reached even if the plane did not move, for instance at the bound, so the wheel stays with
    // the plane there. Each event restarts the wait, so the timer fires only after 500 ms without
    // a wheel turn.
    m_bWheelMoving = true;
    if (m_nWheelTimer != 0)
        orvena::platform::Timers().StopTimer(m_nWheelTimer);
    // The platform numbers its timers itself; the id it gives is the wheel
    // timer's, which OnTimer expects.
    m_nWheelTimer = orvena::platform::Timers().StartTimer(kWheelTimerMs, [this] { OnTimer(m_nWheelTimer); });
}

// Moves plane and arrow together, or neither if one is missing, so they can't drift apart. Both
// the wheel move and the tilt come through here. It does not repaint; each caller picks its own
// way of refreshing the views.
void CKerbixWizardDlg::TransformOcclusalPlane(const CORVAQTrafo& transform)
{
    if (!m_pDoc)
        return;
    CORVADataStructure& objects = m_pDoc->GetObjects();
    auto* arrow = dynamic_cast<CObjPtCloud*>(objects.FindByName("OccPlaneDir"));
    auto* plane = dynamic_cast<CObjTriMesh*>(objects.FindByName("OccPlane"));
    if (!arrow || !plane)
        return;
    // The arrow's second normal carries the plane's offset, not a direction.
    float kept[3] = {0.0f, 0.0f, 0.0f};
    // Transforming the points would turn the normals as well, and a tilt would then mix the stored
    // offset into the other two components. Hence all three are saved and put back.
    if (arrow->m_vPoints.size() >= 2) {
        const CORVAPt& p = arrow->m_vPoints[1];
        kept[0] = p.nx;
        kept[1] = p.ny;
        kept[2] = p.nz;
    }
    arrow->Transform(transform);
    plane->Transform(transform);
    if (arrow->m_vPoints.size() >= 2) {
        CORVAPt& p = arrow->m_vPoints[1];
        p.nx = kept[0];
        p.ny = kept[1];
        p.nz = kept[2];
    }
    m_bModified = true;
    // A grid built for the former vertex positions no longer fits the moved plane.
    plane->DeleteMeshGrid();
}

// Turns the plane about an axis that lies in the plane and stands across the drag, with
// m_PlaneCentre staying in place. Since the axis has no part along the normal, dragging tilts the
// plane but does not spin it in itself.
void CKerbixWizardDlg::TiltOcclusalPlane(int dx, int dy, const float normal[3])
{
    CORVAView* view = m_pView;
    if (!view)
        return;
    const int* viewport = view->GetOpenGL().GetViewport();
    const int size = std::min(viewport[2], viewport[3]);
    if (size <= 0)
        return;
    // The angle grows with the length of the drag: a drag across the shorter side of the viewport
    // gives pi, half a turn, before the align factor. With a shorter side of 800 pixels and a
    // factor of 1, 200 pixels turn the plane by 45 degrees.
    const float angle = std::sqrt(static_cast<float>(dx * dx + dy * dy)) * kPi / static_cast<float>(size) *
                        App()->m_Settings.m_fAlignFactor;
    float p0[3], p1[3];
    // (dy, -dx) is the drag turned by a right angle on screen; the line from p0 to p1 is that
    // direction in world space.
    if (!view->ClientToWorldAtDepth(0, 0, 0.1, p0) || !view->ClientToWorldAtDepth(dy, -dx, 0.1, p1))
        return;
    float foot[3];
    CORVAMathCore math;
    // Drops the part of the direction along the normal, which leaves the axis inside the plane.
    // The rotation below needs it at unit length.
    math.ProjectPointOnPlane(p1, p0, normal, foot);
    float axis[3] = {foot[0] - p0[0], foot[1] - p0[1], foot[2] - p0[2]};
    math.Normalize(axis[0], axis[1], axis[2]);
    const double x = axis[0], y = axis[1], z = axis[2];
    const double c = std::cos(static_cast<double>(angle));
    const double s = std::sin(static_cast<double>(angle));
    const double t = 1.0 - c;
    // Rotation about the unit axis, stored column by column. Element (row, column) is therefore
    // r[row + 3 * column], as the translation loop reads it.
    const double r[9] = {t * x * x + c,     t * x * y + s * z, t * x * z - s * y,   // first column
                         t * x * y - s * z, t * y * y + c,     t * y * z + s * x,   // second column
                         t * x * z + s * y, t * y * z - s * x, t * z * z + c};
    const double c0[3] = {m_PlaneCentre[0], m_PlaneCentre[1], m_PlaneCentre[2]};
    double translation[3];
    for (int row = 0; row < 3; ++row)
        translation[row] = c0[row] - (r[row] * c0[0] + r[row + 3] * c0[1] + r[row + 6] * c0[2]);
    CORVAQTrafo rotation;
    rotation.SetFromMatrix(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], translation[0], translation[1],
                           translation[2]);
    TransformOcclusalPlane(rotation);
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
}

// Draws the perpendicular from the first fold point to the occlusal plane, with its two ends as
// points and its length as text. It draws nothing if an object is missing or the plane has no
// triangle to take a normal from.
void CKerbixWizardDlg::DrawFoldDistance()
{
    if (!m_pDoc)
        return;
    CORVADataStructure& objects = m_pDoc->GetObjects();
    auto* fold = dynamic_cast<CObjPtCloud*>(objects.FindByName("FoldPoint"));
    auto* plane = dynamic_cast<CObjTriMesh*>(objects.FindByName("OccPlane"));
    if (!fold || !plane || fold->m_vPoints.empty() || plane->m_vPoints.empty() || plane->m_vTriangles.empty())
        return;
    float n[3];
    plane->ComputeTriangleNormalAt(0, n);
    // Any vertex would do as origin, since together with the normal it only fixes the plane.
    const CORVAPt& q = plane->m_vPoints[0];
    const float origin[3] = {q.x, q.y, q.z};
    const CORVAPt& f = fold->m_vPoints[0];
    const float point[3] = {f.x, f.y, f.z};
    float foot[3];
    CORVAMathCore().ProjectPointOnPlane(point, origin, n, foot);
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(1, 0x0F0F);
    glLineWidth(2.0f);
    glColor3f(0.0f, 1.0f, 1.0f);
    glBegin(GL_LINES);
    glVertex3fv(point);
    glVertex3fv(foot);
    glEnd();
    glDisable(GL_LINE_STIPPLE);
    glLineWidth(1.0f);
    glPointSize(App()->m_fDefaultPtSize + 3.0f);
    glColor3f(1.0f, 0.0f, 0.0f);
    glBegin(GL_POINTS);
    glVertex3fv(point);
    glVertex3fv(foot);
    glEnd();
    glColor3f(0.0f, 1.0f, 1.0f);
    // The raster position takes over the colour current at this call, so the text colour has to be
    // set first. The label stands 2 units from the foot against the normal, clear of the end
    // point.
    glRasterPos3f(foot[0] - 2.0f * n[0], foot[1] - 2.0f * n[1], foot[2] - 2.0f * n[2]);
    // A length without sign: points on either side of the plane at the same distance show the same
    // number.
    const float distance = std::sqrt((point[0] - foot[0]) * (point[0] - foot[0]) +
                                     (point[1] - foot[1]) * (point[1] - foot[1]) +
                                     (point[2] - foot[2]) * (point[2] - foot[2]));
    DrawText(NumericLocale::Format("%.2f", distance), 1);
}

void CKerbixWizardDlg::DrawFoldDistanceNoDepth()
{
    // Saves the depth state including whether the test is on, so the caller gets back its own
    // setting and not simply an enabled test.
    glPushAttrib(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    DrawFoldDistance();
    glPopAttrib();
}

// ---- material code ---------------------------------------------------------------------------

int CKerbixWizardDlg::GetMaterialCode()
{
    const CToolWindow* window = GetWindow();
    if (!window)
        return 0;
    // A list without a selection counts as its first entry, so the code
    // always names an entry the lists can show.
    const int code = std::max(0, window->GetCurrentItem(IdIndication)) * 100;
    if (code == App()->m_nUserDefinedMaterialCode)
        return code;
    return code + std::max(0, window->GetCurrentItem(IdMaterial));
}

void CKerbixWizardDlg::SplitMaterialCode(int code, int& indication, int& material) const
{
    // Reverse of GetMaterialCode: 205 gives 2 and 5.
    indication = code / 100;
    material = code % 100;
    // Leaves before the library check, which would refuse this code: its indication is one past
    // the last library entry.
    if (code == App()->m_nUserDefinedMaterialCode)
        return;
    const KerbixMaterialLibrary library(App()->m_MaterialTable);
    // A code the present library doesn't cover falls back to the first entry of both lists. This
    // includes negative ones: -5 gives indication 0 and material -5, and so 0 and 0.
    if (indication < 0 || indication >= library.IndicationCount() || material < 0 ||
        material >= library.MaterialCount(indication)) {
        indication = 0;
        material = 0;
    }
}

std::string CKerbixWizardDlg::UserDefinedEntry() const
{
    return "* " + App()->GetString(kUserDefinedString, "User-defined") + " *";
}

void CKerbixWizardDlg::FillIndicationCombo()
{
    CORVAApp* app = App();
    m_nLastIndication = -1;
    CToolWindow* window = GetWindow();
    if (!window)
        return;
    window->ResetContent(IdIndication);
    const KerbixMaterialLibrary library(app->m_MaterialTable);
    for (int i = 0; i < library.IndicationCount(); ++i)
        window->AddItem(IdIndication, library.Name(i), i);
    // The user-defined entry goes behind the library's, and its code follows from its place: with
    // 12 indications it is entry 12 and has code 1200. The code therefore changes with the size of
    // the library and must be read from the app, not assumed.
    const int last = window->AddItem(IdIndication, UserDefinedEntry(), library.IndicationCount());
    app->m_nUserDefinedMaterialCode = last * 100;
}

// ---- implant panel defaults ------------------------------------------------------------------

void CKerbixWizardDlg::SetImplantPanelDefaults(int materialCode)
{
    CORVAApp* app = App();
    // Forgets all four selections, so that OnSelChangeImplantSystem at the end takes entry 0 as
    // new and fills the lists below it.
    m_nImplantSystem = m_nImplantType = m_nTrayKind = m_nImplantLength = -1;
    m_nPanelMaterialCode = materialCode;
    CToolWindow* window = GetWindow();
    if (!window)
        return;
    const auto number = [](float value) { return NumericLocale::Format("%.2f", value); };
    // A user-defined material needs no library choice: the three library lists are emptied and
    // disabled, only the tray kind stays selectable, and diameter and height start at 6.00 and
    // 10.00.
    if (materialCode == app->m_nUserDefinedMaterialCode) {
        for (const int id : {IdImplantSystem, IdImplantType, IdImplantLength}) {
            window->ResetContent(id);
            window->EnableControl(id, false);
        }
        window->ResetContent(IdTrayKind);
        // No library entries behind these two.
        window->AddItem(IdTrayKind, app->GetString(kOpenString, "Open"), -1);
        window->AddItem(IdTrayKind, app->GetString(kClosedString, "Closed"), -1);
        window->SetCurrentItem(IdTrayKind, 0);
        window->SetItemText(kChannelHeight, "");
        for (const int id : {kChannelHeight, kChannelLabel, kChannelUnit})
            window->EnableControl(id, false);
        m_fPostDiameter = 6.0f;
        window->SetItemText(kPostDiameter, number(m_fPostDiameter));
        m_fCapHeight = 10.0f;
        window->SetItemText(kCapHeight, number(m_fCapHeight));
        // The field now holds a number, so the mark is taken off; GetControlBackground would
        // otherwise go on colouring it.
        m_bCapHeightInvalid = false;
        window->SetItemText(kCapHeightLabel, app->GetString(kCylinderHeightString, "Cylinder Height") + ":");
        return;
    }
    for (const int id : {IdImplantSystem, IdImplantType, IdImplantLength, kChannelHeight, kChannelLabel, kChannelUnit})
        window->EnableControl(id, true);
    window->SetItemText(kCapHeightLabel, app->GetString(kCapHeightString, "Cap Height") + ":");
    window->SetItemText(kCapHeight, "");
    // The cap height starts empty and marked, so the user has to enter it, while the other values
    // have defaults.
    m_bCapHeightInvalid = true;
    m_fChannelHeight = 2.0f;
    // Only a start value: the chain begun below empties the field again if the first tray kind is
    // not an open one.
    window->SetItemText(kChannelHeight, number(m_fChannelHeight));
    m_fPostHeight = 10.0f;
    window->SetItemText(kPostHeight, number(m_fPostHeight));
    window->ResetContent(IdImplantSystem);
    const KerbixImplantLibrary library(app->m_ImplantTable);
    for (int i = 0; i < library.SystemCount(); ++i)
        window->AddItem(IdImplantSystem, library.Name(i), i);
    // Added after the library systems and remembered by its index, which the list handlers compare
    // with the selection. Its data is -1 because no library entry stands behind it.
    m_nUserDefinedSystem = window->AddItem(IdImplantSystem, UserDefinedEntry(), -1);
    window->SetCurrentItem(IdImplantSystem, 0);
    OnSelChangeImplantSystem();
}

// choice holds the indexes for system, type, tray kind and length; the last three count within
// their parent, not within the whole library. A negative system means user-defined and is replaced
// in the caller's array by the list index of that entry.
void CKerbixWizardDlg::LogImplantChoice(int32_t choice[4])
{
    CORVAMonitor* monitor = GetMonitor();
    if (choice[0] < 0) {
        choice[0] = m_nUserDefinedSystem;
        monitor->Log("User-defined\n");
        return;
    }
    const KerbixImplantLibrary library(App()->m_ImplantTable);
    if (choice[0] >= library.SystemCount())
        return;
    monitor->Log(library.Name(choice[0]));
    int entry = choice[0];
    for (int level = 1; level < 4; ++level) {
        int first = 0;
        int count = 0;
        // An index outside the parent's children ends the log at the level before it.
        if (!library.Children(entry, first, count) || choice[level] < 0 || choice[level] >= count)
            return;
        // Turns the index within the parent into one for the whole library: with children starting
        // at 12, choice 3 is entry 15, whose own children are looked up next.
        entry = first + choice[level];
        monitor->Log(" + " + library.Name(entry) + (level == 3 ? "\n" : ""));
    }
}

void CKerbixWizardDlg::NotifyToolValuesChanged()
{
    CORVAInteractionElement* running = RunningElement();
    // Code 2 without text tells the tool to fetch the panel values anew. Some forwarded fields,
    // such as 1888 and 1900, send the same code with a text. The wizard can itself be the running
    // element, so it is left out here.
    if (running && running != this)
        running->OnWizardMessage(2, nullptr);
}

bool CKerbixWizardDlg::GetControlBackground(int id, uint32_t& colour) const
{
    // False leaves colour untouched and the field in its normal look.
    if (id != kCapHeight || !m_bCapHeightInvalid)
        return false;
    colour = InvalidFieldBackground;
    return true;
}

// Looked up afresh at each use, since the active view and its element can change between calls.
// Null if there is no document, view set or active view, so every caller has to test it.
CORVAInteractionElement* CKerbixWizardDlg::RunningElement() const
{
    if (!m_pDoc || !m_pDoc->GetViewSet())
        return nullptr;
    CORVAView* view = m_pDoc->GetViewSet()->GetActiveView();
    return view ? view->GetInteractionElement() : nullptr;
}

void CKerbixWizardDlg::SendToTool(int code, const std::string* text)
{
    if (CORVAInteractionElement* running = RunningElement())
        running->OnWizardMessage(code, const_cast<std::string*>(text));
}

// ---- base element meshes ---------------------------------------------------------------------

bool CKerbixWizardDlg::BuildBaseConeMesh(const std::string& folder)
{
    CObjTriMesh mesh;
    float radius = 1.0f;
    // 50 rings, 0.1 apart and each 0.01 narrower: from radius 1.0 at z = 0 to about 0.51 at z =
    // 4.9. The 49 bands between them form the side; both ends stay open.
    for (int i = 0; i < 50; ++i) {
        AddRing(mesh, radius, 0.1f * static_cast<float>(i));
        radius -= 0.01f;
    }
    for (int i = 0; i < 49; ++i)
        AddBand(mesh, i);
    return SaveBaseElement(mesh, folder, "BaseCone.ois");
}

bool CKerbixWizardDlg::BuildBaseDiscMesh(const std::string& folder)
{
    CObjTriMesh mesh;
    // From the outside in, all at z = 0. The order matters: AddBand joins each ring to the next,
    // and with the smaller ring second its triangles face up.
    for (const float radius : {1.0f, 0.75f, 0.5f, 0.25f})
        AddRing(mesh, radius, 0.0f);
    // The centre comes after the four rings and so has index 400, which the fan below uses.
    mesh.m_vPoints.push_back(BasePoint(0.0f, 0.0f, 0.0f));
    for (int ring = 0; ring < 3; ++ring)
        AddBand(mesh, ring);
    for (int j = 0; j < 100; ++j)
        mesh.m_vTriangles.emplace_back(300 + (j + 1) % 100, 400, 300 + j);
    return SaveBaseElement(mesh, folder, "BaseDisc.ois");
}

bool CKerbixWizardDlg::BuildBaseCubeMesh(const std::string& folder)
{
    CObjTriMesh mesh;
    // Corners 0 to 3 go around the bottom, and 4 to 7 repeat them in the same order on top, so
    // corner i + 4 stands above corner i. The box measures 10 by 10 and reaches from z = -5 to 6,
    // so it is 11 high.
    const float corners[8][3] = {{-5, -5, -5}, {-5, 5, -5}, {5, 5, -5}, {5, -5, -5},
                                 {-5, -5, 6},  {-5, 5, 6},  {5, 5, 6},  {5, -5, 6}};
    for (const auto& c : corners)
        mesh.m_vPoints.push_back(BasePoint(c[0], c[1], c[2]));
    // Two triangles per side: bottom, top, then the sides at -x, -y, +x and +y. All are wound to
    // face outward; swapping two indexes would turn that triangle's normal inward.
    const int triangles[12][3] = {{0, 1, 2}, {0, 2, 3}, {5, 4, 6}, {6, 4, 7}, {0, 4, 5}, {0, 5, 1},
                                  {3, 7, 4}, {3, 4, 0}, {2, 6, 7}, {2, 7, 3}, {1, 5, 6}, {1, 6, 2}};
    for (const auto& t : triangles)
        mesh.m_vTriangles.emplace_back(t[0], t[1], t[2]);
    return SaveBaseElement(mesh, folder, "BaseCube.ois");
}
