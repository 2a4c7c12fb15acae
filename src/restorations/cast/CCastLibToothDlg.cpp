/*
 * Runs an interactive tool that places a ready-made tooth mesh on a model and turns it into a
 * finished cast element. A session starts from a pick or from a stored record; both lead to
 * AddPlacedElement and a tooth described by its centre and three frame axes. Mouse drags build
 * m_Trafo, and ApplyTransform moves the mesh and the frame together, so the two must not be
 * changed separately. The wheel stretches the mesh inside that frame. OK works on copies, and the
 * tooth as placed goes into the record, so it can be reopened and edited again.
 */
#include "restorations/cast/CCastLibToothDlg.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMathCore.h"
#include "core/NumericLocale.h"
#include "document/CCastIO.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjTriMesh.h"
#include "objects/ObjectParamRecord.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CToolWindow.h"
#include "restorations/cast/CCastFileTables.h"
#include "restorations/cast/CCastLibToothPlacement.h"
#include "volume/booleans/CORVAOffsetParallel.h"

namespace cp = cast_placement;

namespace {

constexpr double kPi = std::numbers::pi;

const char* const kLibraryName = "ORLA DENTIFORM\xC2\xAE";

// The float thickness travels in the record's fourth int, bit for bit.
int32_t FloatBits(float value)
{
    // Copying the bytes avoids a numeric conversion: 0.5f becomes 1056964608 (0x3F000000), where a
    // cast would give 0.
    int32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The inverse of FloatBits. Any bit pattern is accepted, NaN and infinity included, so
// InitFromObject checks the value before using it.
float BitsFloat(int32_t bits)
{
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}   // namespace

CCastLibToothDlg::CCastLibToothDlg()
    : CCastPlacedElementTool(TemplateId, {LabelString,
                                          ElementName,
                                          {197, "Mouse to rotate / move / zoom tooth, +SHIFT to transform view"},
                                          {{245, "SHIFT + Mouse: Rotate / move / zoom view"},
                                           {246, "Mouse: Rotate / move / zoom tooth"}}})
{
}

CCastLibToothDlg::~CCastLibToothDlg() = default;

float& CCastLibToothDlg::RememberedThickness()
{
    // A function-local static is shared by all instances of the tool and outlives each of them;
    // OnBnClickedOk writes it through the returned reference.
    static float thickness = 0.0f;
    return thickness;
}

// ---- opening ---------------------------------------------------------------------------------

void CCastLibToothDlg::FillLists(CToolWindow& window)
{
    window.ResetContent(IdLibrary);
    window.AddItem(IdLibrary, kLibraryName, 0);
    // The label is the tooth's number, but the value passed with it is the index i, the same index
    // that m_nTooth holds and LibToothFileName takes.
    window.ResetContent(IdTooth);
    for (int i = 0; i < LibToothCount; ++i)
        window.AddItem(IdTooth, std::to_string(LibToothNumber(i)), i);
}

void CCastLibToothDlg::InitNewTooth()
{
    m_nLibrary = 0;
    m_nTooth = 0;
    m_fThickness = RememberedOr(RememberedThickness(), DefaultThickness);
    ShowThickness();
    SetAxis(AxisFree);
    TakeModelAndLists(m_nLibrary, m_nTooth);
    AwaitPick();
}

// Loads and checks the whole record before it changes a member, so a refusal leaves the tool's
// state as it was. OnInitDialog then refuses the editing.
bool CCastLibToothDlg::InitFromObject()
{
    CORVAObject* edited = GetElementToEdit();
    if (!ElementToEditHasRecord(ObjectParamRecord::typeLibTooth))
        return false;
    // Layout shared with OnBnClickedOk: library, tooth index, solid flag, thickness bits. The nine
    // floats are the X, Y and Z axes one after the other.
    int32_t ints[4] = {0, 0, 0, 0};
    float axes[9];
    CObjTriMesh placed;
    if (edited->m_ParamRecord.LoadLibTooth(ints, axes, &placed) != 0 || placed.GetNumTriangles() == 0)
        return false;
    const float thickness = BitsFloat(ints[3]);
    m_nLibrary = 0;   // the only library
    // An index outside the table is pulled to its nearest end, so -1 becomes 0 and the file name
    // lookup stays in range.
    m_nTooth = std::clamp(ints[1], 0, LibToothCount - 1);
    m_bSolid = ints[2] == 1;
    m_fThickness = std::isfinite(thickness) ? thickness : DefaultThickness;
    for (int k = 0; k < 3; ++k) {
        m_fX[k] = axes[k];
        m_fY[k] = axes[3 + k];
        m_fZ[k] = axes[6 + k];
    }
    ShowThickness();
    if (CToolWindow* w = GetWindow())
        w->SetCheck(IdSolid, m_bSolid ? 1 : 0);
    // A solid tooth has no inner wall, so the thickness has no effect and its field is disabled.
    EnableItem(IdThickness, !m_bSolid);
    SetAxis(AxisFree);
    TakeModelAndLists(m_nLibrary, m_nTooth);
    // The stored mesh is used as it is, not loaded again by tooth index, so earlier stretching
    // survives. Its geometry is swapped into the new element, and `placed` must not be used as the
    // tooth afterwards.
    AddPlacedElement(&placed);
    return true;
}

// ---- placing ---------------------------------------------------------------------------------

void CCastLibToothDlg::OnObjectPicked(CORVAObject*, int, int, const float hitPoint[3], int)
{
    // The first valid pick places the tooth; later picks are ignored because m_bPlaced is then
    // set.
    if (m_bPlaced || !hitPoint)
        return;
    for (int k = 0; k < 3; ++k) {
        m_fAnchor[k] = hitPoint[k];
        m_fX[k] = k == 0 ? 1.0f : 0.0f;
        m_fY[k] = k == 1 ? 1.0f : 0.0f;
        m_fZ[k] = k == 2 ? 1.0f : 0.0f;
    }
    // Must come before LoadAndPlaceTooth, which returns at once while m_bPlaced is false or no
    // element exists.
    AddPlacedElement(nullptr);
    LoadAndPlaceTooth(true);
    EnableItem(IDOK, true);
}

// Replaces the tooth's geometry with a freshly loaded mesh. Stretching done so far is lost with
// the old mesh, while the turned frame is kept and applied to the new one.
void CCastLibToothDlg::LoadAndPlaceTooth(bool firstPlacement)
{
    CObjTriMesh* tooth = m_pElement;
    if (!m_bPlaced || !tooth)
        return;
    CObjTriMesh loaded;
    try {
        CCastIO io;
        if (io.LoadBuiltInGeometry(LibToothFileName(m_nTooth), loaded) != 0 || loaded.GetNumTriangles() == 0)
            loaded.Clear();
    } catch (...) {
        // An exception is treated like an error code: the mesh is emptied, and the check below
        // handles both.
        loaded.Clear();
    }
    // A missing entry leaves the tooth empty until a later load succeeds.
    if (loaded.GetNumTriangles() == 0) {
        tooth->Clear();
        UpdateViews();
        return;
    }
    tooth->SwapGeometry(loaded);
    tooth->ComputeBoundingBox();
    tooth->UpdateNormals();
    float source[3];
    cp::TakeCentre(*tooth, source);
    // The source point decides what lands on the anchor. With a lowest z of -4 it is z = -1, so
    // the tooth reaches 3 below the picked point. Later loads map centre to centre.
    if (firstPlacement)
        source[2] = tooth->m_fBBox[4] + PlacementLift;
    const float ex[3] = {1.0f, 0.0f, 0.0f}, ey[3] = {0.0f, 1.0f, 0.0f}, ez[3] = {0.0f, 0.0f, 1.0f};
    cp::FrameTransform(*m_pMathCore, source, firstPlacement ? m_fAnchor : m_fCentre, ex, m_fX, ey, m_fY, ez, m_fZ,
                       m_Trafo);
    tooth->Transform(m_Trafo);
    // The box and the search grid still describe the mesh before the move, so they are renewed
    // before the clearance is computed from it.
    tooth->ComputeBoundingBox();
    tooth->DeleteMeshGrid();
    m_Clearance.Update(tooth);
    // On a first placement the anchor is not the tooth's centre, so the centre is read back from
    // the moved mesh.
    TakeCentre();
    UpdateViews();
}

// Applies m_Trafo to the mesh and to the matching half of the frame. A rotation runs through
// m_fCentre and leaves it fixed, so the axes alone turn; a shift leaves the axes and moves the
// centre. The flag must therefore match how m_Trafo was built. The bounding box waits for EndDrag.
void CCastLibToothDlg::ApplyTransform(bool rotation)
{
    CObjTriMesh* tooth = m_pElement;
    if (!tooth)
        return;
    tooth->Transform(m_Trafo);
    if (rotation) {
        cp::RotateVector(m_Trafo, m_fX);
        cp::RotateVector(m_Trafo, m_fY);
        cp::RotateVector(m_Trafo, m_fZ);
    } else {
        cp::TransformPoint(m_Trafo, m_fCentre);
    }
    tooth->DeleteMeshGrid();
    m_Clearance.Update(tooth);
}

// ---- turning ---------------------------------------------------------------------------------

void CCastLibToothDlg::RotateFree(int dx, int dy)
{
    int w = 0, h = 0;
    float axis[3];
    // A zero move has no direction to turn across, and ClientSize ensures that the division below
    // is not by zero.
    if (!ClientSize(w, h) || (dx == 0 && dy == 0) || !cp::ScreenAxisAcross(m_pView, *m_pMathCore, dx, dy, axis))
        return;
    // The drag length is measured against the shorter side of the view. With a factor of 0.5, 300
    // pixels in an 800 by 600 view give 2 * 0.5 * pi * 300 / 600, a quarter turn.
    const double angle = 2.0 * AlignFactor() * kPi *
                         std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy) / std::min(w, h);
    m_Trafo.SetRotationAboutAxis(m_fCentre[0], m_fCentre[1], m_fCentre[2], axis[0], axis[1], axis[2], angle);
    ApplyTransform(true);
    UpdateViews();
}

// Reduces a two-dimensional drag to one angle about a frame axis. Which mouse direction counts,
// and with which sign, depends on how the axis lies on the screen.
void CCastLibToothDlg::RotateAboutAxis(Axis axis, int dx, int dy)
{
    int w = 0, h = 0;
    if (!ClientSize(w, h) || axis == AxisFree)
        return;
    const float* A = axis == AxisX ? m_fX : axis == AxisY ? m_fY : m_fZ;
    float R[3], U[3], V[3];
    const COpenGLFunc& gl = m_pView->GetOpenGL();
    gl.GetRightVector(R);
    gl.GetUpVector(U);
    gl.GetViewDirection(V);
    // Before the align factor, a drag over the full width or height is half a turn: dx = 400 in a
    // width of 800 gives e = -pi/2.
    const double e = -dx * kPi / w;
    const double d = dy * kPi / h;
    const double c = m_pMathCore->AngleBetweenVectors(V, A);
    double angle = 0.0;
    // Between 45 and 135 degrees from the view direction the axis lies mainly across the screen,
    // and the drag component across it does the turning.
    if (c > kPi / 4 && c < 3 * kPi / 4) {
        double g = m_pMathCore->AngleBetweenVectors(R, A);
        const bool left = g > kPi / 2;
        // Folding the angle to at most 90 degrees compares the axis as a line. At 160 degrees from
        // the right vector g becomes 20 and `left` flips the sign, so opposite axes respond alike
        // on screen.
        if (left)
            g = kPi - g;
        double u = m_pMathCore->AngleBetweenVectors(U, A);
        const bool down = u > kPi / 2;
        if (down)
            u = kPi - u;
        if (u > g)
            angle = left ? -d : d;
        else
            angle = down ? e : -e;
    } else {
        // Here the axis points mainly towards or away from the viewer, so the drag acts like
        // turning a wheel around the projected centre. The larger component wins, and its sign
        // depends on the side of the centre the cursor was on.
        int cx = 0, cy = 0;
        gl.WorldToClient(m_fCentre[0], m_fCentre[1], m_fCentre[2], cx, cy);
        if (std::fabs(d) > std::fabs(e))
            angle = m_nLastX > cx ? -d : d;
        else
            angle = m_nLastY > cy ? -e : e;
        // Seen from its other end, an axis turns the opposite way on screen.
        if (V[0] * A[0] + V[1] * A[1] + V[2] * A[2] < 0.0f)
            angle = -angle;
    }
    m_Trafo.SetRotationAboutAxis(m_fCentre[0], m_fCentre[1], m_fCentre[2], A[0], A[1], A[2],
                                 2.0 * AlignFactor() * angle);
    ApplyTransform(true);
    UpdateViews();
}

// A press in the view starts the drag there, so that the first move turns
// already; without it the first move only starts it.
void CCastLibToothDlg::OnDragBegin(int x, int y) { StartDrag(2, x, y); }

void CCastLibToothDlg::OnDragMove(int x, int y, int)
{
    if (!DragStep(2, x, y))
        return;
    const int dx = x - m_nLastX, dy = y - m_nLastY;
    if (m_eAxis == AxisFree)
        RotateFree(dx, dy);
    else
        RotateAboutAxis(m_eAxis, dx, dy);
    // Stored after the turn, because RotateAboutAxis compares the previous cursor position with
    // the projected centre.
    m_nLastX = x;
    m_nLastY = y;
}

void CCastLibToothDlg::OnDragEnd(int, int) { EndDrag(2, 2); }

// ---- shifting --------------------------------------------------------------------------------

void CCastLibToothDlg::OnDrag2Begin(int x, int y)
{
    // If the point cannot be unprojected, no drag starts here, and the first move tries again.
    if (Unproject(x, y, m_fLastDragPoint))
        StartDrag(1, x, y);
}

void CCastLibToothDlg::OnDrag2Move(int x, int y, int)
{
    // The first move without a running shift sets the world start point, and DragStep then starts
    // the drag without moving the tooth.
    if (m_nDragState != 1 && !Unproject(x, y, m_fLastDragPoint))
        return;
    if (!DragStep(1, x, y))
        return;
    float P[3];
    // Leaving before the last position is updated lets the next successful move cover this step
    // too.
    if (!Unproject(x, y, P))
        return;
    m_nLastX = x;
    m_nLastY = y;
    // Scales the shift as well: at 0.5 the tooth follows at half the cursor's distance.
    const double f = AlignFactor();
    double t[3];
    if (m_eAxis == AxisFree) {
        for (int k = 0; k < 3; ++k)
            t[k] = (static_cast<double>(P[k]) - m_fLastDragPoint[k]) * f;
    } else {
        const float* A = m_eAxis == AxisX ? m_fX : m_eAxis == AxisY ? m_fY : m_fZ;
        float s = 0.0f, foot[3];
        // Keeps the part of the movement that runs along the checked axis; movement across it is
        // dropped.
        m_pMathCore->ProjectPointOnLine(P, m_fLastDragPoint, A, &s, foot);
        for (int k = 0; k < 3; ++k)
            t[k] = static_cast<double>(s) * A[k] * f;
    }
    m_Trafo.SetFromMatrix(1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, t[0], t[1], t[2]);
    ApplyTransform(false);
    UpdateViews();
    for (int k = 0; k < 3; ++k)
        m_fLastDragPoint[k] = P[k];
}

void CCastLibToothDlg::OnDrag2End(int, int) { EndDrag(1, 1); }

// ---- stretching ------------------------------------------------------------------------------

bool CCastLibToothDlg::OnMouseWheel(int keyFlags, int delta, int, int)
{
    // With a button or Shift held the wheel is left unhandled.
    if (!m_bPlaced || !m_pElement || (keyFlags & (MouseKeyLeft | MouseKeyRight | MouseKeyShift)) != 0)
        return false;
    // The cast restores the sign when the delta arrives as an unsigned 16-bit value: 65416 becomes
    // -120 and gives 0.975, while 120 gives 1.025.
    const float k = static_cast<float>(static_cast<int16_t>(delta)) / 4800.0f + 1.0f;
    ScaleTooth(m_eAxis, k);
    m_pElement->DeleteMeshGrid();
    m_Clearance.Update(m_pElement);
    UpdateViews();
    return true;
}

void CCastLibToothDlg::ScaleTooth(Axis axis, float factor)
{
    CObjTriMesh* tooth = m_pElement;
    if (!tooth)
        return;
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float ex[3] = {1.0f, 0.0f, 0.0f}, ey[3] = {0.0f, 1.0f, 0.0f}, ez[3] = {0.0f, 0.0f, 1.0f};
    CORVAQTrafo toWorld;
    // Brings the centre to the origin and the tooth's axes onto the coordinate axes, so that
    // scaling x, y or z stretches along the tooth's own axes and leaves m_fCentre fixed.
    // TransformInverse takes the mesh back.
    cp::FrameTransform(*m_pMathCore, m_fCentre, origin, m_fX, ex, m_fY, ey, m_fZ, ez, toWorld);
    tooth->Transform(toWorld);
    for (CORVAPt& p : tooth->m_vPoints) {
        if (axis == AxisFree || axis == AxisX)
            p.x *= factor;
        if (axis == AxisFree || axis == AxisY)
            p.y *= factor;
        if (axis == AxisFree || axis == AxisZ)
            p.z *= factor;
    }
    tooth->TransformInverse(toWorld);
    tooth->ComputeBoundingBox();
    tooth->m_bCenterValid = 0;
}

// ---- display ---------------------------------------------------------------------------------

void CCastLibToothDlg::Draw()
{
    if (m_bPlaced)
        cp::DrawFrame(m_fCentre, m_fX, m_fY, m_fZ, FrameHalfLength);
}

// ---- panel -----------------------------------------------------------------------------------

void CCastLibToothDlg::OnCommand(int id, int notifyCode)
{
    if (id == IdSolid) {
        OnBnClickedSolid();
    } else if (id >= IdAxisX && id <= IdAxisFree) {
        // A button that reports being unchecked is skipped. The ids are consecutive in enum order,
        // so 1035 - 1033 = 2 is AxisZ.
        CToolWindow* w = GetWindow();
        if (!w || w->GetCheck(id) == 1)
            SetAxis(static_cast<Axis>(id - IdAxisX));
    } else {
        CCastPlacedElementTool::OnCommand(id, notifyCode);
    }
}

void CCastLibToothDlg::OnListChange(int id, int index)
{
    if (id == IdLibrary)
        OnCbnSelchangeLibrary(index);
    else
        OnCbnSelchangeTooth(index);
}

void CCastLibToothDlg::SetAxis(Axis axis)
{
    m_eAxis = axis;
    if (CToolWindow* w = GetWindow())
        for (int k = 0; k < 4; ++k)
            w->SetCheck(IdAxisX + k, k == static_cast<int>(axis) ? 1 : 0);
}

void CCastLibToothDlg::OnCbnSelchangeLibrary(int index)
{
    // One library: the entry does not depend on it.
    if (index >= 0 && index != m_nLibrary) {
        m_nLibrary = index;
        LoadAndPlaceTooth(false);
    }
    FocusView();
}

void CCastLibToothDlg::OnCbnSelchangeTooth(int index)
{
    // Choosing the current tooth again does not reload it, so its stretching stays. Before the
    // pick the index is just stored, and the pick then loads that tooth.
    if (index >= 0 && index < LibToothCount && index != m_nTooth) {
        m_nTooth = index;
        LoadAndPlaceTooth(false);
    }
    FocusView();
}

void CCastLibToothDlg::OnBnClickedSolid()
{
    CToolWindow* w = GetWindow();
    // Without a window there is no check box to read, so the call toggles the flag.
    m_bSolid = w ? w->GetCheck(IdSolid) == 1 : !m_bSolid;
    EnableItem(IdThickness, !m_bSolid);
}

float CCastLibToothDlg::ReadThickness()
{
    float value = 0.0f;
    const std::string text = GetItemText(IdThickness);
    // Text that does not parse, or parses to a value that is not finite, leaves m_fThickness as it
    // was.
    if (GetWindow() && NumericLocale::ParseFloat(text, value) && std::isfinite(value))
        m_fThickness = value;
    return m_fThickness;
}

void CCastLibToothDlg::ShowThickness()
{
    // The shown text is what ReadThickness reads back on OK, so an untouched 0.12345 is used as
    // 0.123.
    SetItemText(IdThickness, NumericLocale::Format("%.3f", static_cast<double>(m_fThickness)));
}

// ---- OK and Cancel ---------------------------------------------------------------------------

void CCastLibToothDlg::OnBnClickedOk()
{
    CObjTriMesh* tooth = m_pElement;
    if (!m_bPlaced || !tooth || tooth->GetNumTriangles() == 0 || !m_pModel)
        return;
    // Copied before finishing, so the record gets the tooth without inner wall or subtraction, and
    // reopening can build it anew.
    const CObjTriMesh placed(*tooth);
    const float thickness = ReadThickness();
    CObjTriMesh result;
    int built = -1;
    {
        // Ends before the commit, which destroys the tool.
        FinalizingScope scope(*this);
        built = BuildFinishedTooth(*tooth, *m_pModel, m_bSolid, thickness, result);
    }
    if (built != 0) {
        ReportFinalizingFailed();
        return;
    }
    // Remembered after a successful build; a failed one leaves the earlier value.
    RememberedThickness() = thickness;
    const int32_t ints[4] = {m_nLibrary, m_nTooth, m_bSolid ? 1 : 0, FloatBits(thickness)};
    float axes[9];
    for (int k = 0; k < 3; ++k) {
        axes[k] = m_fX[k];
        axes[3 + k] = m_fY[k];
        axes[6 + k] = m_fZ[k];
    }
    m_Clearance.SwitchOff(tooth);
    tooth->m_cDrawFlags = 0;
    // The lambda refers to locals of this function, which stay valid during the call even though
    // the tool goes. No member may be used after it.
    CommitElement(result, [&](ObjectParamRecord& record) { record.StoreLibTooth(ints, axes, &placed); });
}

int CCastLibToothDlg::BuildFinishedTooth(const CObjTriMesh& tooth, CObjTriMesh& model, bool solid, float thickness,
                                         CObjTriMesh& result)
{
    // The hollow tooth is built on a copy, so that a failure leaves the
    // tooth as placed and a second OK does not hollow it twice.
    CObjTriMesh work(tooth);
    if (!solid) {
        CObjTriMesh inner;
        // One distance for each vertex; the minus sign moves the surface inwards by the wall
        // thickness.
        const std::vector<float> offsets(static_cast<size_t>(work.GetNumPoints()), -thickness);
        CORVAOffsetParallel offset;
        // An offset that leaves no triangles counts as a failure, so no tooth without its cavity
        // is passed off as hollow.
        if (offset.OffsetMesh(work, inner, work.GetAverageEdgeLength(), offsets, -1.0f, 1.0f, 1, 1) != 0 ||
            inner.GetNumTriangles() == 0)
            return -1;
        // The inner wall bounds a cavity, so its triangles must face the opposite way to the outer
        // surface before the two are joined.
        CORVAMeshFunc().InvertOrientation(inner);
        work.AppendMesh(inner);
        work.ComputeBoundingBox();
    }
    return cp::SubtractModelNear(work, model, result);
}
