// The expose-undercuts tool: set-up, strokes, fields, OK and Cancel.

#include "restorations/cast/CCastExposeUCDlg.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/CCalcFitPlane.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/NumericLocale.h"
#include "objects/CObjSphere.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/Services.h"
#include "pointcloud/CORVAPtCloudFunc.h"

namespace {

constexpr int UndoString = 290;
constexpr int CalculatingString = 291;
constexpr int ReadyString = 201;
constexpr int FinalizingFailedString = 216;
constexpr int HelpViewString = 207;
constexpr int HelpDiameterString = 208;
constexpr int HelpOperationString = 288;
constexpr const char* ModelledStatus = "Modelled";
// M1 is drawn with style 5 while the tool runs and gets style 1 in OnOK once the final surface is
// in place.
constexpr uint8_t WorkingDrawStyle = 5;
constexpr uint8_t FinishedDrawStyle = 1;
// The raster word the block-out's finalisation reads as "blocked-out, to be reduced".
constexpr int32_t BlockedAttribute = 1;
constexpr int NavigationNothing = 1;
// Red, green, blue and alpha of the disc that marks the pick; the alpha of 0.33 lets the model
// show through.
constexpr float DiscColour[4] = {0.0f, 0.6941f, 0.6353f, 0.33f};
constexpr float Pi = 3.14159265358979f;

std::string FormatField(float value) { return NumericLocale::Format("%3.2f", static_cast<double>(value)); }

float Distance(const float* a, const float* b)
{
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}   // namespace

CCastExposeUCDlg::CCastExposeUCDlg() : CInteractionDlg(TemplateId) {}

CCastExposeUCDlg::~CCastExposeUCDlg() = default;

// Keeps plain pointers only. Must run before Create, because OnInitDialog returns false without
// building anything when either model is null.
void CCastExposeUCDlg::SetModels(CObjTriMesh* blocked, CObjTriMesh* work)
{
    m_pBlocked = blocked;
    m_pWorkModel = work;
    SetObjectList({blocked, work});
}

// The limits follow the cell of the cut volume, so they mean something only after OnInitDialog has
// voxelised. With a cell of 0.2183 the radius may run from 0.4366 to 10.915 mm.
float CCastExposeUCDlg::MinRadius() const { return MinRadiusCells * m_G1.cellSize; }

float CCastExposeUCDlg::MaxRadius() const { return MaxRadiusCells * m_G1.cellSize; }

// The text is kept in the member as well as in the control, so GetFieldText gives the same answer
// when the tool runs without a window.
void CCastExposeUCDlg::SetFieldText(int id, const std::string& text)
{
    (id == IdRadius ? m_strRadius : m_strDepth) = text;
    if (CToolWindow* window = GetWindow())
        window->SetItemText(id, text);
}

std::string CCastExposeUCDlg::GetFieldText(int id) const
{
    if (const CToolWindow* window = GetWindow())
        return window->GetItemText(id);
    return id == IdRadius ? m_strRadius : m_strDepth;
}

void CCastExposeUCDlg::ShowStatus(int id, const char* english, int pane)
{
    if (m_pApp)
        m_pApp->SetStatusText(m_pApp->GetString(id, english), pane);
}

void CCastExposeUCDlg::RedrawViews()
{
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
}

void CCastExposeUCDlg::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate)
        return;
    SetFieldText(IdRadius, FormatField(m_fRadius));
    SetFieldText(IdDepth, FormatField(m_fDepth));
}

bool CCastExposeUCDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    // Leaves before any mesh is allocated or undo step begun, so m_bStepOpen stays 0 and
    // PostNcDestroy has nothing to undo.
    if (!m_pBlocked || !m_pWorkModel)
        return false;
    orvena::platform::WaitCursor wait;
    if (m_pView)
        m_pView->SetCursorMode(2);
    m_fRadius = StartRadius;
    m_fDepth = StartDepth;
    DoDataExchange(false);

    m_pModelled = new CObjTriMesh;
    m_pWork = new CObjTriMesh;
    if (m_pDoc) {
        // From here on A and B are held by the undo step while M1 and M2 take their places.
        // m_bStepOpen records that PostNcDestroy must cancel this step unless OK was accepted.
        m_pDoc->m_Undo.BeginStep(TableText(UndoString, Caption));
        m_bStepOpen = 1;
        m_pDoc->AddObject(m_pBlocked, m_pModelled, 0);
        m_pDoc->AddObject(m_pWorkModel, m_pWork, 0);
    }
    m_pWork->SetVisible(m_pWorkModel->GetVisible());
    m_pModelled->SetStatus(ModelledStatus);
    m_pModelled->m_cDrawFlags = WorkingDrawStyle;
    m_pModelled->m_nScanGridSize = BlockedAttribute;

    // The inputs get their own boxes back once both are voxelised, so that
    // Cancel leaves them exactly as they were.
    float a[6], b[6];
    m_pBlocked->GetBoundingBox(a[0], a[1], a[2], a[3], a[4], a[5]);
    m_pWorkModel->GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    // Until the first stroke ends, picks are made on A itself; RefreshPickMesh then switches to a
    // copy of the cut surface.
    m_pPickMesh = m_pBlocked;
    m_pBlocked->ComputeBoundingBox();
    m_pBlocked->BuildMeshGrid(m_pBlocked->GetAverageEdgeLength());
    ShowStatus(CalculatingString, "Calculating volume...", 0);

    // Both volumes on one box, so that their cells coincide.
    float ca[6], cb[6];
    m_pBlocked->GetBoundingBox(ca[0], ca[1], ca[2], ca[3], ca[4], ca[5]);
    m_pWorkModel->ComputeBoundingBox();
    m_pWorkModel->GetBoundingBox(cb[0], cb[1], cb[2], cb[3], cb[4], cb[5]);
    float common[6];
    // Union of the two tight boxes, stored as minimum and maximum per axis. If A spans -10 to 20
    // in x and B spans -12 to 18, the common range is -12 to 20. With differing boxes the cells of
    // the two grids would not line up, and the cut could not compare them cell by cell.
    for (int axis = 0; axis < 3; ++axis) {
        common[2 * axis] = std::min(ca[2 * axis], cb[2 * axis]);
        common[2 * axis + 1] = std::max(ca[2 * axis + 1], cb[2 * axis + 1]);
    }
    m_pBlocked->SetBoundingBox(common[0], common[1], common[2], common[3], common[4], common[5]);
    m_pWorkModel->SetBoundingBox(common[0], common[1], common[2], common[3], common[4], common[5]);

    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    // m_G1 receives A, the volume that strokes cut, and m_G3 receives B, the volume they must
    // spare. The boxes are restored only after this call, since the conversion works on the common
    // one.
    m_G1.ScanConvertBeside(m_pBlocked, m_G3, m_pWorkModel, CellSize);
    m_pBlocked->SetBoundingBox(a[0], a[1], a[2], a[3], a[4], a[5]);
    m_pWorkModel->SetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    m_G1.MeshDualMarchingCubes(*m_pModelled, true);
    m_G3.MeshDualMarchingCubes(*m_pWork, true);
    m_pModelled->m_bVertexColors = m_pBlocked->m_bVertexColors;
    m_pWork->m_bVertexColors = m_pWorkModel->m_bVertexColors;
    for (CObjTriMesh* mesh : {m_pModelled, m_pWork}) {
        mesh->ComputeBoundingBox();
        mesh->UpdateNormals();
    }
    if (m_pMonitor)
        m_pMonitor->StopTimer(timer, "ScanConversion + meshing vol + org");

    // Tags travel from B to M2 and from M2 to M1, so the order matters: M2 must carry its tags
    // before it becomes the reference of m_G1. The limit for the second transfer is much tighter,
    // 0.002 against 0.05.
    TransferTagsAndColours(*m_pWork, *m_pWorkModel);
    m_G1.referenceMesh = m_pWork;
    m_G1.TransferVertexTags(*m_pModelled, TagDistanceOntoModel);

    BuildUnitCircle();
    m_Pick.tag = -1;
    m_Stroke.tag = -1;
    ShowStatus(ReadyString, "Ready", 0);
    if (m_pView)
        m_pView->SetCursorMode(0);
    // Opens the tool for input. While the state is -1, moves, the wheel, drawing and OK all return
    // early, and a button press does nothing because only a move in state 0 can make a pick.
    m_nToolState = 0;

    keyHelp.clear();
    if (m_pApp) {
        keyHelp.push_back(m_pApp->GetString(HelpViewString, "Mouse: Transform view"));
        keyHelp.push_back(m_pApp->GetString(HelpDiameterString, "SHIFT/MMB + Wheel: Alter diameter"));
        keyHelp.push_back(m_pApp->GetString(HelpOperationString, "LMB: Perform operation"));
    }
    RedrawViews();
    return true;
}

void CCastExposeUCDlg::TransferTagsAndColours(CObjTriMesh& target, CObjTriMesh& source)
{
    // An empty source offers no triangle to search, so the target's tags become 0 and its colours
    // stay as they are.
    if (source.GetNumTriangles() == 0) {
        for (CORVAPt& p : target.m_vPoints)
            p.tag = 0;
        return;
    }
    source.ComputeBoundingBox();
    const CORVAMeshGrid* grid = source.GetMeshGrid(3.0f * source.GetAverageEdgeLength());
    const bool colours = source.m_bVertexColors == 1;
    for (CORVAPt& p : target.m_vPoints) {
        const float q[3] = {p.x, p.y, p.z};
        float s = 0.0f, t = 0.0f, distance = 0.0f;
        int location = 0;
        const CORVAMeshTri* tri = grid->FindNearestTriangle(q, TagDistanceFromWork, s, t, distance, location, false);
        // A vertex farther than 0.05 from the source gets tag 0 and keeps its colour.
        if (!tri) {
            p.tag = 0;
            continue;
        }
        // Weights of the nearest point's triangle corners, in the order i0, i1, i2; they add up to
        // 1.
        const float w[3] = {1.0f - s - t, s, t};
        const CORVAPt* c[3] = {&source.m_vPoints[static_cast<size_t>(tri->i0)],
                               &source.m_vPoints[static_cast<size_t>(tri->i1)],
                               &source.m_vPoints[static_cast<size_t>(tri->i2)]};
        // The blended tag is cut off, not rounded: tags 4, 4 and 7 with weights 0.5, 0.25 and 0.25
        // give 4.75, stored as 4.
        p.tag = static_cast<int32_t>(w[0] * static_cast<float>(c[0]->tag) + w[1] * static_cast<float>(c[1]->tag) +
                                     w[2] * static_cast<float>(c[2]->tag));
        if (!colours)
            continue;
        uint32_t colour = 0;
        // Each 8-bit channel is blended on its own; bytes 200, 100 and 0 with weights 0.5, 0.25
        // and 0.25 give 125. The clamp stops a rounding overshoot from spilling into the
        // neighbouring channel. The top byte of the result is 0.
        for (int shift : {16, 8, 0}) {
            float byte = 0.0f;
            for (int k = 0; k < 3; ++k)
                byte += w[k] * static_cast<float>((c[k]->colour >> shift) & 0xFFu);
            colour |= (static_cast<uint32_t>(std::clamp(byte, 0.0f, 255.0f)) & 0xFFu) << shift;
        }
        p.colour = colour;
    }
}

void CCastExposeUCDlg::BuildUnitCircle()
{
    m_Disc.Clear();
    CORVAPt centre;
    m_Disc.AddPoint(centre);
    // Point 0 is the hub and points 1 to 50 form the rim, 7.2 degrees apart. The first rim point
    // is not repeated here; DrawToolDisc closes the fan with it.
    for (int i = 0; i < DiscPoints; ++i) {
        CORVAPt p;
        const float a = 2.0f * Pi * static_cast<float>(i) / DiscPoints;
        p.x = std::cos(a);
        p.y = std::sin(a);
        m_Disc.AddPoint(p);
    }
}

void CCastExposeUCDlg::BuildToolSphere()
{
    const float c = m_G1.cellSize;
    const float b = std::ceil(m_fRadius / c) * c + 0.5f * c;
    CObjSphere sphere(0);
    sphere.SetCenter(0.0f, 0.0f, 0.0f);
    sphere.SetRadius(m_fRadius);
    sphere.SetBoundingBox(-b, b, -b, b, -b, b);
    m_G2.ScanConvertObject(&sphere, c);
}

// ---- picking and strokes ------------------------------------------------------------

void CCastExposeUCDlg::ProjectOnLocalPlane(const float* point, float* out)
{
    // The raw point is the fallback result, returned unchanged when there is no pick mesh or the
    // plane fit fails.
    for (int k = 0; k < 3; ++k)
        out[k] = point[k];
    if (!m_pPickMesh)
        return;
    // Vertices within 2.5 average edge lengths take part in the fit, so 0.5 mm for edges of 0.2
    // mm. Fitting a patch instead of using the hit triangle evens out single facets. The search
    // runs over all vertices, once per accepted pick.
    const float radius = PlaneFitEdges * m_pPickMesh->GetAverageEdgeLength();
    std::vector<CORVAPt*> near;
    for (CORVAPt& p : m_pPickMesh->m_vPoints) {
        const float q[3] = {p.x, p.y, p.z};
        if (Distance(q, point) <= radius)
            near.push_back(&p);
    }
    float centre[3], normal[3];
    if (CCalcFitPlane().FitPlaneToPointList(near, centre, normal) != 0)
        return;
    m_MathCore.ProjectPointOnPlane(point, centre, normal, out);
}

void CCastExposeUCDlg::SetPickFromHit(const float* hit, int triangle, const float* viewDirection)
{
    // The raw hit, not the projected position, is remembered, because HandleMove measures its
    // movement threshold between raw hits.
    for (int k = 0; k < 3; ++k)
        m_fLastHit[k] = hit[k];
    ProjectOnLocalPlane(hit, m_Pick.position);
    m_Pick.tag = triangle;
    // Despite its name, this field holds the direction towards the eye and not the surface normal.
    // The disc therefore faces the viewer, and the cut is lifted along the line of sight.
    for (int k = 0; k < 3; ++k)
        m_Pick.normal[k] = viewDirection[k];
}

bool CCastExposeUCDlg::CursorRay(int x, int y, float* origin, float* towardsEye)
{
    return PickRay(x, y, origin, towardsEye);
}

void CCastExposeUCDlg::OnMouseMove(int x, int y, int flags) { HandleMove(x, y, flags); }

void CCastExposeUCDlg::HandleMove(int x, int y, int flags)
{
    if (m_nToolState != 0)
        return;
    // A left or right button without SHIFT drops the pick, which hides the disc, and ends the
    // stroke segment chain. A drag that goes on afterwards starts from a new point.
    if (!(flags & MouseKeyShift) && (flags & (MouseKeyLeft | MouseKeyRight))) {
        m_Pick.tag = -1;
        m_Stroke.tag = -1;
        RedrawViews();
        return;
    }
    float origin[3], v[3];
    if (!m_pPickMesh || !CursorRay(x, y, origin, v))
        return;
    // CursorRay gives the direction towards the eye, so the ray into the scene is its opposite.
    const float down[3] = {-v[0], -v[1], -v[2]};
    m_pPickMesh->ComputeBoundingBox();
    const CORVAMeshGrid* grid = m_pPickMesh->GetMeshGrid(m_pPickMesh->GetAverageEdgeLength());
    int triangle = -1;
    float hit[3];
    if (grid)
        grid->IntersectRay(origin, down, triangle, hit, nullptr);
    // Off the model the pick and the stroke point are both dropped. The next hit then only records
    // a new start, so no cylinder is cut across the gap. Further misses return without redrawing.
    if (triangle < 0) {
        if (m_Pick.tag < 0)
            return;
        m_Pick.tag = -1;
        m_Stroke.tag = -1;
        RedrawViews();
        return;
    }
    // Skipped moves do not update m_fLastHit, so slow motion adds up: hits 0.2 and 0.4 mm away are
    // ignored and one at 0.6 mm is taken. The huge starting value lets the first hit through.
    if (Distance(hit, m_fLastHit) < MoveThreshold)
        return;
    SetPickFromHit(hit, triangle, v);
    // A result of 1 means the stroke has just been started and no material was removed, so there
    // is no redraw.
    if (m_bDragging && CutAtPickPoint() == 1)
        return;
    RedrawViews();
}

void CCastExposeUCDlg::OnLButtonDown(int, int, int flags)
{
    // A stroke needs a pick from an earlier move. The test of m_bDragging also keeps a second
    // press from saving the already disabled navigation mode as the one to restore.
    if (m_Pick.tag < 0 || !(flags & MouseKeyShift) || m_bDragging)
        return;
    m_bDragging = 1;
    if (m_pView) {
        m_nSavedNavigation = m_pView->GetNavigationMode();
        m_pView->SetNavigationMode(NavigationNothing);
    }
    StartStroke();
}

void CCastExposeUCDlg::OnLButtonUp(int x, int y, int flags)
{
    if (!m_bDragging) {
        HandleMove(x, y, flags);
        return;
    }
    m_bDragging = 0;
    if (m_pView)
        m_pView->SetNavigationMode(m_nSavedNavigation);
    // Must come before the move below, so that the new pick lies on the surface just cut.
    RefreshPickMesh();
    HandleMove(x, y, flags);
}

void CCastExposeUCDlg::StartStroke()
{
    // Forgets the previous stroke's end, so the press only records a starting point; the first
    // material goes with the next accepted move.
    m_Stroke.tag = -1;
    CutAtPickPoint();
}

void CCastExposeUCDlg::RefreshPickMesh()
{
    if (!m_pModelled)
        return;
    m_pModelled->ComputeBoundingBox();
    // Picking uses a copy, so the surface under the cursor stays fixed while a stroke cuts M1.
    // Passing twice over a spot within one stroke therefore does not dig deeper; the next stroke
    // starts from the new surface.
    m_PickCopy = *m_pModelled;
    m_PickCopy.ComputeBoundingBox();
    m_PickCopy.BuildMeshGrid(m_PickCopy.GetAverageEdgeLength());
    m_pPickMesh = &m_PickCopy;
}

int CCastExposeUCDlg::CutAtPickPoint()
{
    if (m_Pick.tag < 0)
        return 0;
    return CutStrokeSegment(m_Pick.position, m_Pick.normal);
}

int CCastExposeUCDlg::CutStrokeSegment(const float* point, const float* direction)
{
    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    // The cylinder's axis lies above the picked point by radius minus depth. With radius 2.5 and
    // depth 0.5 it is lifted 2.0 mm towards the eye, and the cylinder reaches 0.5 mm below the
    // point.
    const float lift = m_fRadius - m_fDepth;
    const float q[3] = {point[0] + lift * direction[0], point[1] + lift * direction[1], point[2] + lift * direction[2]};
    if (m_Stroke.tag < 0) {
        for (int k = 0; k < 3; ++k)
            m_Stroke.position[k] = q[k];
        m_Stroke.tag = 0;
        return 1;
    }
    if (!m_pModelled)
        return -1;
    int firstNew = 0;
    // m_G3 is passed as the volume to spare. On failure the stroke point is not advanced, so the
    // next segment starts again from the last point that was cut successfully.
    if (m_G1.SubtractCylinderAndUpdateMesh(m_G3, m_Stroke.position, q, m_fRadius, m_G4, *m_pModelled, firstNew) != 0) {
        if (m_pMonitor)
            m_pMonitor->Log("Volumetric difference failed!\n");
        return -1;
    }
    for (int k = 0; k < 3; ++k)
        m_Stroke.position[k] = q[k];
    m_Stroke.tag = 0;
    if (m_pMonitor) {
        m_pMonitor->StopTimer(timer, "MODELLING");
        m_pMonitor->Log("\n");
    }
    return 0;
}

// ---- radius and depth -------------------------------------------------------------------

void CCastExposeUCDlg::ChangeRadius(float step)
{
    const float lo = MinRadius(), hi = MaxRadius();
    // Once beyond a limit, only steps leading back are accepted; otherwise the clamp below holds
    // the radius within the range.
    if ((m_fRadius < lo && step < 0.0f) || (m_fRadius > hi && step > 0.0f))
        return;
    m_fRadius = std::clamp(m_fRadius + step, lo, hi);
    SetFieldText(IdRadius, FormatField(m_fRadius));
    SetFieldText(IdDepth, FormatField(m_fRadius / 5.0f));
    RedrawViews();
}

bool CCastExposeUCDlg::OnMouseWheel(int keyFlags, int delta, int, int)
{
    if (!(keyFlags & MouseKeyShift) || m_nToolState != 0)
        return false;
    // The wheel is consumed during a drag, so the radius stays the same for the whole stroke.
    if (m_bDragging)
        return true;
    // The cast to 16 bits recovers the sign when the delta arrives as an unsigned word: 65416
    // becomes -120. A usual notch of 120 changes the radius by 0.1 mm.
    ChangeRadius(static_cast<float>(static_cast<int16_t>(delta)) / WheelDivisor);
    return true;
}

void CCastExposeUCDlg::OnDialogMouseWheel(int keyFlags, int delta, int x, int y)
{
    if (m_pView)
        m_pView->OnMouseWheel(static_cast<unsigned>(keyFlags), delta, x, y);
}

void CCastExposeUCDlg::OnKillFocusRadius()
{
    float value = m_fRadius;
    // Text that is not a number leaves the radius as it was.
    if (!NumericLocale::ParseFloat(GetFieldText(IdRadius), value) || !std::isfinite(value))
        value = m_fRadius;
    // Typing 0.1 with a cell of 0.2183 gives a radius of 0.4366. The field is rewritten in every
    // case, so rejected or clamped text does not stay visible.
    value = std::clamp(value, MinRadius(), MaxRadius());
    SetFieldText(IdRadius, FormatField(value));
    if (value != m_fRadius) {
        m_fRadius = value;
        RedrawViews();
    }
}

void CCastExposeUCDlg::OnKillFocusDepth()
{
    float value = m_fDepth;
    if (!NumericLocale::ParseFloat(GetFieldText(IdDepth), value) || !std::isfinite(value))
        value = m_fDepth;
    SetFieldText(IdDepth, FormatField(value));
    m_fDepth = value;
}

void CCastExposeUCDlg::OnCommand(int id, int notifyCode)
{
    // Losing the focus is the moment the two fields are read; such notifications are not passed to
    // the base, whichever control sent them.
    if (notifyCode == NotifyKillFocus) {
        if (id == IdRadius)
            OnKillFocusRadius();
        else if (id == IdDepth)
            OnKillFocusDepth();
        return;
    }
    CInteractionDlg::OnCommand(id, notifyCode);
}

// ---- keys, drawing -------------------------------------------------------------------------

bool CCastExposeUCDlg::PreTranslateKey(int virtualKey)
{
    if (virtualKey == KeyInfoUpper || virtualKey == KeyInfoLower)
        ToggleInfo();
    return false;
}

void CCastExposeUCDlg::OnKeyDown(int virtualKey, int repeatCount, int keyFlags)
{
    if (virtualKey == KeyInfoUpper || virtualKey == KeyInfoLower) {
        ToggleInfo();
        return;
    }
    CInteractionDlg::OnKeyDown(virtualKey, repeatCount, keyFlags);
}

void CCastExposeUCDlg::Draw()
{
    if (m_nToolState == 0 && m_Pick.tag >= 0)
        DrawToolDisc();
}

void CCastExposeUCDlg::DrawToolDisc()
{
    // Scales a copy, so m_Disc stays a unit circle for the next radius.
    CObjPtCloud scaled(m_Disc);
    const float scale = DiscScale * m_fRadius;
    for (CORVAPt& p : scaled.m_vPoints) {
        p.x *= scale;
        p.y *= scale;
    }
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float minusZ[3] = {0.0f, 0.0f, -1.0f};
    float R[9], t[3];
    // Turns the disc, which lies in the xy plane, so that its -Z axis follows the pick's
    // direction, and moves its hub to the picked point.
    m_MathCore.ComputeAlignmentTransform(origin, m_Pick.position, minusZ, m_Pick.normal, R, t, false);
    CObjPtCloud placed;
    CORVAPtCloudFunc().TransformCloud(scaled, placed, R, t);
    if (placed.GetNumPoints() < 2)
        return;
    // Depth test, depth writing and blending are remembered here and put back after drawing, so
    // that later drawing finds them as before.
    GLboolean depthTest = GL_FALSE, depthWrite = GL_FALSE, blend = GL_FALSE;
    glGetBooleanv(GL_DEPTH_TEST, &depthTest);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    glGetBooleanv(GL_BLEND, &blend);
    // Without the depth test the disc stays visible where the model's surface would cover parts of
    // it.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(DiscColour[0], DiscColour[1], DiscColour[2], DiscColour[3]);
    glBegin(GL_TRIANGLE_FAN);
    glNormal3f(m_Pick.normal[0], m_Pick.normal[1], m_Pick.normal[2]);
    for (const CORVAPt& p : placed.m_vPoints)
        glVertex3f(p.x, p.y, p.z);
    // Repeats the first rim point to close the fan; the check for at least two points above
    // guarantees that it exists.
    glVertex3f(placed.m_vPoints[1].x, placed.m_vPoints[1].y, placed.m_vPoints[1].z);
    glEnd();
    if (!blend)
        glDisable(GL_BLEND);
    glDepthMask(depthWrite);
    if (depthTest)
        glEnable(GL_DEPTH_TEST);
}

// ---- ending ---------------------------------------------------------------------------------

void CCastExposeUCDlg::OnOK()
{
    if (m_nToolState != 0 || !m_pModelled)
        return;
    orvena::platform::WaitCursor wait;
    if (m_pView)
        m_pView->SetCursorMode(2);
    if (m_pApp)
        m_pApp->SetStatusText("Processing...", 0);
    // The whole volume once more; a failed meshing commits nothing and
    // leaves the tool open with the surface of the last stroke.
    CObjTriMesh finished;
    const int meshed = CORVAExtMCGrid::MeshForToolUpdate(m_G1, finished, true);
    if (m_pView)
        m_pView->SetCursorMode(0);
    // A mesh without triangles counts as a failure too. Since meshing went into a local object, M1
    // is still intact and the user can go on cutting.
    if (meshed != 0 || finished.GetNumTriangles() == 0) {
        ShowStatus(ReadyString, "Ready", 0);
        orvena::platform::Ui().Message(TableText(FinalizingFailedString, "Finalizing failed!"));
        return;
    }
    // The old surface ends up in the local mesh and goes with it. The new vertices need their box,
    // normals and tags worked out again, as done in the lines below.
    m_pModelled->SwapGeometry(finished);
    m_pModelled->ComputeBoundingBox();
    m_pModelled->UpdateNormals();
    m_G1.referenceMesh = m_pWork;
    m_G1.TransferVertexTags(*m_pModelled, TagDistanceOntoModel);
    m_pModelled->m_cDrawFlags = FinishedDrawStyle;
    if (m_pDoc) {
        m_pDoc->m_bChanged = 1;
        m_pDoc->OnToolCommitted();
    }
    // Must be set before DestroyWindow, because PostNcDestroy reads it to decide whether the undo
    // step is kept or cancelled.
    m_bOK = 1;
    DestroyWindow();
}

void CCastExposeUCDlg::OnCancel()
{
    m_bOK = 0;
    DestroyWindow();
}

void CCastExposeUCDlg::Close() { OnCancel(); }

void CCastExposeUCDlg::Cancel() { OnCancel(); }

void CCastExposeUCDlg::PostNcDestroy()
{
    m_nToolState = -1;
    // The grid lets go of M2 before the undo step, which replaces M2 by B, is cancelled.
    m_G1.referenceMesh = nullptr;
    // After OK the step stays in place, so the change can be undone later. The m_bStepOpen test
    // keeps a tool that never began a step from cancelling one that is not its own.
    if (!m_bOK && m_pDoc && m_bStepOpen)
        m_pDoc->m_Undo.CancelStep();
    m_bStepOpen = 0;
    EndInteraction();
    RedrawViews();
    // Must stay last: the tool deletes itself when its window goes, so its members may not be used
    // after this call.
    CInteractionDlg::PostNcDestroy();
}
