/*
 * Places a library retention on the model and keeps it cut to the chosen height. A pick sets the
 * anchor and axes; CutAndPlaceElement then clips the library copy, closes the cut and moves the
 * result into place. Sliding, the wheel and a new list choice repeat that rebuild, while turning
 * and tilting move the finished mesh through ApplyTransform. The axes must follow each of these
 * moves, because the next rebuild starts from them. OK subtracts the model and stores the whole
 * placement, so that the element can be reopened.
 */
#include "restorations/cast/CCastRetentionDlg.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/CORVAApp.h"
#include "core/CORVAMathCore.h"
#include "document/CCastIO.h"
#include "mesh/repair/CORVAFillHole2.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/ObjectParamRecord.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CToolWindow.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "restorations/cast/CCastFileTables.h"
#include "restorations/cast/CCastLibToothPlacement.h"

namespace cp = cast_placement;

namespace {

constexpr double kPi = std::numbers::pi;

const char* const kLibraryName = "Vexolan";

}   // namespace

CCastRetentionDlg::CCastRetentionDlg()
    : CCastPlacedElementTool(TemplateId, {LabelString,
                                          ElementName,
                                          {249, "Mouse to rotate / move / zoom retention, +SHIFT to transform view"},
                                          {{245, "SHIFT + Mouse: Rotate / move / zoom view"},
                                           {253, "CTRL+LMB: Tilt retention"},
                                           {248, "Mouse: Rotate / move / zoom retention"}}})
{
}

void CCastRetentionDlg::FillLists(CToolWindow& window)
{
    window.ResetContent(IdLibrary);
    window.AddItem(IdLibrary, kLibraryName, 0);
    window.ResetContent(IdRetention);
    for (int i = 0; i < RetentionElementCount; ++i)
        window.AddItem(IdRetention, RetentionItemNames[static_cast<size_t>(i)], i);
}

void CCastRetentionDlg::OnListChange(int id, int index)
{
    if (id == IdLibrary)
        OnCbnSelchangeLibrary(index);
    else
        OnCbnSelchangeRetention(index);
}

CCastRetentionDlg::~CCastRetentionDlg() = default;

// ---- opening ---------------------------------------------------------------------------------

void CCastRetentionDlg::PrepareModelGrid()
{
    if (m_pModel && m_pModel->GetNumTriangles() > 0)
        m_pModel->GetMeshGrid(m_pModel->GetAverageEdgeLength());
}

void CCastRetentionDlg::InitNewElement()
{
    m_nLibrary = 0;
    m_nElement = 0;
    TakeModelAndLists(m_nLibrary, m_nElement);
    PrepareModelGrid();
    AwaitPick();
}

bool CCastRetentionDlg::InitFromObject()
{
    CORVAObject* edited = GetElementToEdit();
    if (!ElementToEditHasRecord(ObjectParamRecord::typeRetention))
        return false;
    int32_t ints[2] = {0, 0};
    float height = DefaultHeight;
    float points[15];
    CObjTriMesh placed, library;
    if (edited->m_ParamRecord.LoadRetention(ints, height, points, &placed, &library) != 0 ||
        placed.GetNumTriangles() == 0)
        return false;
    m_nLibrary = 0;
    // The index later selects a file name, so a stored value outside the list is pulled back into
    // range.
    m_nElement = std::clamp(ints[1], 0, RetentionElementCount - 1);
    // The finite test must come before the clamp, since std::clamp passes a NaN through unchanged.
    m_fHeight = std::isfinite(height) ? std::clamp(height, MinHeight, MaxHeight) : DefaultHeight;
    // Five vectors of three floats: x axis, y axis, up, reference, anchor. OnBnClickedOk writes
    // the same layout, so both must change together.
    for (int k = 0; k < 3; ++k) {
        m_fX[k] = points[k];
        m_fY[k] = points[3 + k];
        m_fUp[k] = points[6 + k];
        m_fReference[k] = points[9 + k];
        m_fAnchor[k] = points[12 + k];
    }
    // The library mesh comes from the record, not from its file, so scaling done with the wheel
    // survives reopening.
    m_LibraryElement.SwapGeometry(library);
    m_LibraryElement.ComputeBoundingBox();
    TakeModelAndLists(m_nLibrary, m_nElement);
    PrepareModelGrid();
    // This is the shape from before the model was subtracted, so editing continues from the full
    // placed element.
    AddPlacedElement(&placed);
    return true;
}

// ---- placing ---------------------------------------------------------------------------------

void CCastRetentionDlg::OnObjectPicked(CORVAObject* object, int, int elementIndex, const float hitPoint[3], int)
{
    auto* mesh = dynamic_cast<CObjTriMesh*>(object);
    // Only the first valid pick places the element; later moves go through dragging.
    if (m_bPlaced || !hitPoint || !mesh || elementIndex < 0 || elementIndex >= mesh->GetNumTriangles())
        return;
    const CORVAMeshTri& tri = mesh->m_vTriangles[static_cast<size_t>(elementIndex)];
    float normal[3] = {tri.nx, tri.ny, tri.nz};
    if (m_pMathCore->Normalize(normal[0], normal[1], normal[2]) < 0)
        return;
    for (int k = 0; k < 3; ++k) {
        m_fAnchor[k] = hitPoint[k];
        // m_fUp can be tilted afterwards, while m_fReference keeps the surface normal that the
        // tilt limit is measured against.
        m_fUp[k] = m_fReference[k] = normal[k];
    }
    const float z[3] = {0.0f, 0.0f, 1.0f};
    float R[9];
    // The rotation that takes z to the surface normal is applied to x and y as well, so the three
    // axes stay perpendicular to each other.
    m_pMathCore->ComputeRotationBetweenVectors(z, m_fUp, R);
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    CORVAQTrafo turn;
    cp::SetFromRowMajor(turn, R, zero);
    for (int k = 0; k < 3; ++k) {
        m_fX[k] = k == 0 ? 1.0f : 0.0f;
        m_fY[k] = k == 1 ? 1.0f : 0.0f;
    }
    cp::RotateVector(turn, m_fX);
    cp::RotateVector(turn, m_fY);
    m_fHeight = DefaultHeight;
    // CutAndPlaceElement returns at once without a placed element, so the element has to be added
    // first.
    AddPlacedElement(nullptr);
    CutAndPlaceElement(true);
    EnableItem(IDOK, true);
}

// Rebuilds the shown element from m_LibraryElement. With `reload` the file is read again, which
// drops any wheel scaling; without it the scaled copy is used as it is.
void CCastRetentionDlg::CutAndPlaceElement(bool reload)
{
    CObjTriMesh* element = m_pElement;
    if (!m_bPlaced || !element)
        return;
    if (reload) {
        // Loading goes into a local mesh, so a failed or empty file, or an exception, leaves the
        // current library copy and the shown element untouched.
        CObjTriMesh loaded;
        try {
            CCastIO io;
            if (io.LoadBuiltInGeometry(RetentionFileName(m_nElement), loaded) != 0 || loaded.GetNumTriangles() == 0)
                return;
        } catch (...) {
            return;
        }
        m_LibraryElement.Clear();
        m_LibraryElement.SwapGeometry(loaded);
        m_LibraryElement.ComputeBoundingBox();
    }
    if (m_LibraryElement.GetNumTriangles() == 0)
        return;
    element->Clear();
    const float* box = m_LibraryElement.m_fBBox;
    // The cut height is measured down from the library's top, box[5]: with the top at 5.0 and a
    // height of 2.0 the plane lies at 3.0 - Embedding. Once placed, the top is m_fHeight above the
    // anchor and the flat bottom is offset from the anchor by Embedding.
    const float planePoint[3] = {(box[0] + box[1]) / 2, (box[2] + box[3]) / 2, box[5] - m_fHeight - Embedding};
    const float planeNormal[3] = {0.0f, 0.0f, 1.0f};
    CObjTriMesh cut;
    CORVAMeshFunc meshFunc;
    // After a failed cut the shown element stays empty; OnBnClickedOk refuses an element without
    // triangles, so it cannot be committed.
    if (meshFunc.ClipWithPlane(m_LibraryElement, planePoint, planeNormal, cut) != 0 || cut.GetNumTriangles() == 0) {
        UpdateViews();
        return;
    }
    // Taken before filling, so indices from this value on belong to points the filler added; the
    // points of the clipped mesh itself stay unchanged.
    const size_t rimPoints = cut.m_vPoints.size();
    CORVAFillHole2 filler;
    const int holes = filler.FindHoles(cut);
    for (int i = 0; i < holes; ++i)
        filler.FillOneHole(i, 0, 1);
    // The holes lie in the cut plane: the filler's faired inner points are
    // laid back into it, so that the bottom stays a flat cut.
    for (size_t i = rimPoints; i < cut.m_vPoints.size(); ++i)
        cut.m_vPoints[i].z = planePoint[2];
    cut.ComputeBoundingBox();
    cut.UpdateNormals();
    element->SwapGeometry(cut);
    element->ComputeBoundingBox();
    float source[3];
    cp::TakeCentre(*element, source);
    // The point being placed is the middle in x and y but the top in z. It lands m_fHeight above
    // the anchor along m_fUp: anchor (0, 0, 4), up (0, 0, 1) and height 2 give (0, 0, 6).
    source[2] = element->m_fBBox[5];
    float target[3];
    for (int k = 0; k < 3; ++k)
        target[k] = m_fAnchor[k] + m_fHeight * m_fUp[k];
    const float ex[3] = {1.0f, 0.0f, 0.0f}, ey[3] = {0.0f, 1.0f, 0.0f}, ez[3] = {0.0f, 0.0f, 1.0f};
    cp::FrameTransform(*m_pMathCore, source, target, ex, m_fX, ey, m_fY, ez, m_fUp, m_Trafo);
    element->Transform(m_Trafo);
    element->ComputeBoundingBox();
    // A grid built for the old geometry would give wrong distances, so it is dropped before the
    // clearance is updated.
    element->DeleteMeshGrid();
    m_Clearance.Update(element);
    TakeCentre();
    UpdateViews();
}

// Moves the mesh, axes and centre by m_Trafo together. The anchor and reference stay: a tilt turns
// about the anchor, and the reference belongs to the surface, not to the element.
void CCastRetentionDlg::ApplyTransform()
{
    CObjTriMesh* element = m_pElement;
    if (!element)
        return;
    element->Transform(m_Trafo);
    cp::RotateVector(m_Trafo, m_fX);
    cp::RotateVector(m_Trafo, m_fY);
    cp::RotateVector(m_Trafo, m_fUp);
    cp::TransformPoint(m_Trafo, m_fCentre);
    element->DeleteMeshGrid();
    m_Clearance.Update(element);
}

// ---- turning and tilting ---------------------------------------------------------------------

void CCastRetentionDlg::OnDragBegin(int x, int y) { StartDrag(DragPending, x, y); }

void CCastRetentionDlg::OnDragMove(int x, int y, int flags)
{
    // State 2 turns the element about its up axis, state 3 tilts it.
    const int state = (flags & MouseKeyControl) != 0 ? 3 : 2;
    // Ctrl at the drag's first event chooses tilting; it holds until the release.
    if (m_nDragState == DragPending)
        m_nDragState = state;
    if (!DragStep(m_nDragState == 2 || m_nDragState == 3 ? m_nDragState : state, x, y))
        return;
    int w = 0, h = 0;
    if (m_nDragState == 2 && ClientSize(w, h)) {
        // A drag over the full window height or width is half a turn: 200 pixels in a height of
        // 800 give 45 degrees before AlignFactor. The larger of the two movements decides, so a
        // diagonal drag does not add both.
        const double a = (y - m_nLastY) * kPi / h;
        const double b = (m_nLastX - x) * kPi / w;
        const double angle = AlignFactor() * (std::fabs(a) > std::fabs(b) ? a : b);
        m_Trafo.SetRotationAboutAxis(m_fCentre[0], m_fCentre[1], m_fCentre[2], m_fUp[0], m_fUp[1], m_fUp[2], angle);
        ApplyTransform();
        UpdateViews();
    } else if (m_nDragState == 3) {
        TiltElement(x - m_nLastX, y - m_nLastY);
    }
    m_nLastX = x;
    m_nLastY = y;
}

void CCastRetentionDlg::TiltElement(int dx, int dy)
{
    int w = 0, h = 0;
    float across[3];
    // Without movement there is no drag direction to derive an axis from.
    if (!ClientSize(w, h) || (dx == 0 && dy == 0) || !cp::ScreenAxisAcross(m_pView, *m_pMathCore, dx, dy, across))
        return;
    // The drag length is measured against the shorter window side: dx 30 and dy 40 make 50 pixels,
    // which on a side of 500 is 18 degrees before AlignFactor.
    const double angle = AlignFactor() * kPi * std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy) /
                         std::min(w, h);
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    float axis[3];
    // Projecting the axis into the plane across the reference normal makes the element lean
    // instead of spin. If nothing is left after projection, the step is skipped.
    m_pMathCore->ProjectPointOnPlane(across, origin, m_fReference, axis);
    if (m_pMathCore->Normalize(axis[0], axis[1], axis[2]) < 0)
        return;
    CORVAQTrafo step;
    step.SetRotationAboutAxis(m_fAnchor[0], m_fAnchor[1], m_fAnchor[2], axis[0], axis[1], axis[2], angle);
    // The step is tried on a copy of the up axis. One that would pass MaxTilt is dropped whole,
    // before m_Trafo, the mesh or the axes change.
    float up[3] = {m_fUp[0], m_fUp[1], m_fUp[2]};
    cp::RotateVector(step, up);
    if (m_pMathCore->AngleBetweenVectors(up, m_fReference) > MaxTilt)
        return;
    m_Trafo = step;
    ApplyTransform();
    UpdateViews();
}

void CCastRetentionDlg::OnDragEnd(int, int)
{
    // A press released without a move is still pending; it is cleared here so that it does not
    // count as a finished turn or tilt.
    if (m_nDragState == DragPending)
        m_nDragState = 0;
    EndDrag(2, 3);
}
// ---- sliding ---------------------------------------------------------------------------------

void CCastRetentionDlg::OnDrag2Begin(int x, int y) { StartDrag(1, x, y); }

void CCastRetentionDlg::OnDrag2Move(int x, int y, int)
{
    if (!DragStep(1, x, y))
        return;
    m_nLastX = x;
    m_nLastY = y;
    float origin[3], direction[3];
    if (!m_pModel || !cp::MouseRay(m_pView, x, y, origin, direction))
        return;
    CORVAMeshGrid* grid = m_pModel->GetMeshGrid(m_pModel->GetAverageEdgeLength());
    if (!grid)
        return;
    int triangle = -1;
    float hit[3];
    grid->IntersectRay(origin, direction, triangle, hit, nullptr);
    // With the pointer off the model the element stays at its last surface point.
    if (triangle < 0 || triangle >= m_pModel->GetNumTriangles())
        return;
    const CORVAMeshTri& tri = m_pModel->m_vTriangles[static_cast<size_t>(triangle)];
    float normal[3] = {tri.nx, tri.ny, tri.nz};
    if (m_pMathCore->Normalize(normal[0], normal[1], normal[2]) < 0)
        return;
    MoveToSurfacePoint(hit, normal);
}

// The axes turn from the current up to the new normal, so a turn about the up axis carries over to
// the new place. A tilt does not, because up and reference both become the normal.
void CCastRetentionDlg::MoveToSurfacePoint(const float point[3], const float normal[3])
{
    float R[9];
    m_pMathCore->ComputeRotationBetweenVectors(m_fUp, normal, R);
    cp::RotateByMatrix(R, m_fX);
    cp::RotateByMatrix(R, m_fY);
    for (int k = 0; k < 3; ++k) {
        m_fUp[k] = m_fReference[k] = normal[k];
        m_fAnchor[k] = point[k];
    }
    CutAndPlaceElement(false);
}

void CCastRetentionDlg::OnDrag2End(int, int)
{
    if (m_nDragState == 1)
        m_nDragState = 0;
}

// ---- wheel -----------------------------------------------------------------------------------

bool CCastRetentionDlg::OnMouseWheel(int keyFlags, int delta, int, int)
{
    // Returning false leaves the event to the caller when nothing is placed or when a button or
    // Shift is down.
    if (!m_bPlaced || !m_pElement || (keyFlags & (MouseKeyLeft | MouseKeyRight | MouseKeyShift)) != 0)
        return false;
    // The cast restores the sign when the delta arrives as an unsigned 16-bit word: 65416 becomes
    // -120.
    const int notch = static_cast<int16_t>(delta);
    if ((keyFlags & MouseKeyControl) != 0) {
        // A usual notch of 120 changes the height by 0.2, held within MinHeight and MaxHeight.
        m_fHeight = std::clamp(m_fHeight + static_cast<float>(notch) / 600.0f, MinHeight, MaxHeight);
        CutAndPlaceElement(false);
    } else {
        // A notch of 120 scales by 1.025 and one of -120 by 0.975, so one up and one down leave
        // 0.999375, not exactly 1. The library copy is scaled and then cut again, so the height
        // above the anchor stays as set.
        ScaleElement(static_cast<float>(notch) / 4800.0f + 1.0f);
        CutAndPlaceElement(false);
    }
    m_pElement->DeleteMeshGrid();
    m_Clearance.Update(m_pElement);
    UpdateViews();
    return true;
}

void CCastRetentionDlg::ScaleElement(float factor)
{
    float c[3];
    cp::TakeCentre(m_LibraryElement, c);
    for (CORVAPt& p : m_LibraryElement.m_vPoints) {
        p.x = c[0] + factor * (p.x - c[0]);
        p.y = c[1] + factor * (p.y - c[1]);
        p.z = c[2] + factor * (p.z - c[2]);
    }
    // The box, the centre and the grid all describe the old points. The next cut takes its plane
    // from the box, so it must be current by then.
    m_LibraryElement.ComputeBoundingBox();
    m_LibraryElement.m_bCenterValid = 0;
    m_LibraryElement.DeleteMeshGrid();
}

// ---- display ---------------------------------------------------------------------------------

void CCastRetentionDlg::Draw()
{
    if (m_bPlaced)
        cp::DrawFrame(m_fCentre, m_fX, m_fY, m_fUp, FrameHalfLength);
}

// ---- panel -----------------------------------------------------------------------------------

void CCastRetentionDlg::OnCbnSelchangeLibrary(int index)
{
    // Choosing the entry that is already active does not reload, so the wheel scaling is kept.
    if (index >= 0 && index != m_nLibrary) {
        m_nLibrary = index;
        CutAndPlaceElement(true);
    }
    FocusView();
}

void CCastRetentionDlg::OnCbnSelchangeRetention(int index)
{
    if (index >= 0 && index < RetentionElementCount && index != m_nElement) {
        m_nElement = index;
        CutAndPlaceElement(true);
    }
    FocusView();
}

// ---- OK and Cancel ---------------------------------------------------------------------------

void CCastRetentionDlg::OnBnClickedOk()
{
    CObjTriMesh* element = m_pElement;
    if (!m_bPlaced || !element || element->GetNumTriangles() == 0 || !m_pModel)
        return;
    // Copied before the subtraction: the record keeps the full placed shape, while the document
    // receives the subtracted result.
    const CObjTriMesh placed(*element);
    CObjTriMesh result;
    int built = -1;
    {
        // Ends before the commit, which destroys the tool.
        FinalizingScope scope(*this);
        // The subtraction works on its own copy, so after a failure the shown element is intact
        // and can be adjusted for another try.
        CObjTriMesh work(*element);
        built = cp::SubtractModelNear(work, *m_pModel, result);
    }
    if (built != 0) {
        ReportFinalizingFailed();
        return;
    }
    const int32_t ints[2] = {m_nLibrary, m_nElement};
    float points[15];
    // Same order as InitFromObject reads: x axis, y axis, up, reference, anchor.
    for (int k = 0; k < 3; ++k) {
        points[k] = m_fX[k];
        points[3 + k] = m_fY[k];
        points[6 + k] = m_fUp[k];
        points[9 + k] = m_fReference[k];
        points[12 + k] = m_fAnchor[k];
    }
    const float height = m_fHeight;
    m_Clearance.SwitchOff(element);
    element->m_cDrawFlags = 0;
    // The callback uses locals by reference and m_LibraryElement through the tool, which the
    // commit destroys, so it must not be kept beyond this call.
    CommitElement(result, [&](ObjectParamRecord& record) {
        record.StoreRetention(ints, height, points, &placed, &m_LibraryElement);
    });
}
