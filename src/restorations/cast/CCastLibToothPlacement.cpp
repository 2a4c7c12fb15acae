/*
 * Supplies the vector, mouse and subtraction helpers for tools that place an element on a model,
 * and the base class that runs such a tool. OnInitDialog fills the lists and opens either a new
 * element or a stored one. AddPlacedElement then moves the tool from picking to placing, which is
 * what the drag functions wait for. Derived tools do the actual moving between StartDrag, DragStep
 * and EndDrag. Keys and mouse moves also feed the clearance display, which is undone when the
 * window goes.
 */
#include "restorations/cast/CCastLibToothPlacement.h"

#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMathCore.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAInteractionElement.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CToolWindow.h"
#include "restorations/cast/CCastAntagonistClearance.h"
#include "volume/booleans/CORVABoole.h"

namespace cast_placement {

// Without an application the factor is 0.5, which makes the 2 * factor used for turning equal to
// 1.
double AlignFactor(const CORVAApp* app) { return app ? static_cast<double>(app->m_Settings.m_fAlignFactor) : 0.5; }

bool ClientSize(const CORVAView* view, int& width, int& height)
{
    // Zeroed first, so a missing view yields defined sizes. Callers divide by them and must stop
    // on false.
    width = height = 0;
    if (!view)
        return false;
    view->GetClientSize(width, height);
    return width > 0 && height > 0;
}

bool Unproject(CORVAView* view, double x, double y, float world[3])
{
    if (!view)
        return false;
    view->MakeCurrent();
    // The same depth is used for each cursor position, so the difference of two results runs
    // parallel to the screen. ScreenAxisAcross and the shifting drag build on this.
    return view->ClientToWorld(x, y, CursorDepth, world) && std::isfinite(world[0]) && std::isfinite(world[1]) &&
           std::isfinite(world[2]);
}

bool MouseRay(CORVAView* view, int x, int y, float origin[3], float direction[3])
{
    if (!Unproject(view, x, y, origin))
        return false;
    float eye[3];
    view->GetViewDirection(eye);
    const float n = std::sqrt(eye[0] * eye[0] + eye[1] * eye[1] + eye[2] * eye[2]);
    // Written as a negation so that NaN fails as well as zero.
    if (!(n > 0.0f) || !std::isfinite(n))
        return false;
    // The view vector points towards the viewer, so the ray into the scene runs against it.
    for (int k = 0; k < 3; ++k)
        direction[k] = -eye[k] / n;
    return true;
}

// Finds the world axis that lies in the screen plane at right angles to a drag. The offset (dy,
// -dx) is perpendicular to (dx, dy), since dx * dy - dy * dx = 0; a sideways drag (10, 0)
// unprojects (0, -10) and yields an axis that is vertical on screen.
bool ScreenAxisAcross(CORVAView* view, const CORVAMathCore& math, int dx, int dy, float axis[3])
{
    float a[3], b[3];
    if (!Unproject(view, 0.0, 0.0, a) || !Unproject(view, dy, -dx, b))
        return false;
    for (int k = 0; k < 3; ++k)
        axis[k] = b[k] - a[k];
    // A negative result, as for two points that coincide, means there is no usable axis.
    return math.Normalize(axis[0], axis[1], axis[2]) >= 0;
}

void SetFromRowMajor(CORVAQTrafo& trafo, const float R[9], const float t[3])
{
    // SetFromMatrix takes the matrix column by column, so the row-major input is passed as 0, 3,
    // 6, then 1, 4, 7. Passing it in order would give the transpose, which is the inverse
    // rotation.
    trafo.SetFromMatrix(R[0], R[3], R[6], R[1], R[4], R[7], R[2], R[5], R[8], t[0], t[1], t[2]);
}

// Builds the rigid motion that takes srcPoint to dstPoint and the directions s1, s2, s3 to d1, d2,
// d3.
void FrameTransform(const CORVAMathCore& math, const float srcPoint[3], const float dstPoint[3], const float s1[3],
                    const float d1[3], const float s2[3], const float d2[3], const float s3[3], const float d3[3],
                    CORVAQTrafo& trafo)
{
    float R[9], t[3];
    math.ComputeTransformBetweenFrames(srcPoint, dstPoint, s1, d1, s2, d2, s3, d3, R, t);
    SetFromRowMajor(trafo, R, t);
}

void RotateVector(const CORVAQTrafo& trafo, float v[3])
{
    // The old components are saved because v is overwritten in place. The matrix is stored by
    // columns: (1, 0, 0) becomes m_dR[0], m_dR[1], m_dR[2].
    const double x = v[0], y = v[1], z = v[2];
    for (int r = 0; r < 3; ++r)
        v[r] = static_cast<float>(trafo.m_dR[r] * x + trafo.m_dR[r + 3] * y + trafo.m_dR[r + 6] * z);
}

void TransformPoint(const CORVAQTrafo& trafo, float p[3])
{
    // Rotation first, then translation. Directions go through RotateVector alone, since a shift
    // must not change them.
    RotateVector(trafo, p);
    p[0] = static_cast<float>(p[0] + trafo.m_dTx);
    p[1] = static_cast<float>(p[1] + trafo.m_dTy);
    p[2] = static_cast<float>(p[2] + trafo.m_dTz);
}

// The counterpart of RotateVector for a plain matrix stored by rows.
void RotateByMatrix(const float R[9], float v[3])
{
    const float x = v[0], y = v[1], z = v[2];
    for (int r = 0; r < 3; ++r)
        v[r] = R[3 * r] * x + R[3 * r + 1] * y + R[3 * r + 2] * z;
}

// Tries the subtraction first with the part of the model around the element, then with the whole
// model if that fails. Success needs a result with triangles; on failure the result is left empty.
int SubtractModelNear(CObjTriMesh& element, const CObjTriMesh& model, CObjTriMesh& result)
{
    element.ComputeBoundingBox();
    float lo[3], hi[3];
    element.GetBoundingBox(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
    for (int k = 0; k < 3; ++k) {
        lo[k] -= NearMargin;
        hi[k] += NearMargin;
    }
    CObjTriMesh near;
    // Maps a model vertex to its copy, -1 while it has none. Shared vertices are copied once, so
    // neighbouring triangles stay connected: (7, 8, 9) and (9, 8, 12) become (0, 1, 2) and (2, 1,
    // 3).
    std::vector<int32_t> index(model.m_vPoints.size(), -1);
    const auto take = [&](int32_t v) {
        int32_t& i = index[static_cast<size_t>(v)];
        if (i < 0) {
            i = near.GetNumPoints();
            near.m_vPoints.push_back(model.m_vPoints[static_cast<size_t>(v)]);
        }
        return i;
    };
    for (const CORVAMeshTri& t : model.m_vTriangles) {
        const CORVAPt* c[3] = {&model.m_vPoints[static_cast<size_t>(t.i0)], &model.m_vPoints[static_cast<size_t>(t.i1)],
                               &model.m_vPoints[static_cast<size_t>(t.i2)]};
        bool overlaps = true;
        for (int k = 0; k < 3 && overlaps; ++k) {
            const float a = (&c[0]->x)[k], b = (&c[1]->x)[k], d = (&c[2]->x)[k];
            // Compares the triangle's own box with the enlarged one, so a large triangle that
            // spans the region is kept even with no corner inside. Indexing from x relies on x, y
            // and z lying next to each other.
            overlaps = std::max({a, b, d}) >= lo[k] && std::min({a, b, d}) <= hi[k];
        }
        if (!overlaps)
            continue;
        // Starting from a copy keeps the triangle's other fields; the vertex indices alone are
        // replaced.
        CORVAMeshTri copy = t;
        copy.i0 = take(t.i0);
        copy.i1 = take(t.i1);
        copy.i2 = take(t.i2);
        near.m_vTriangles.push_back(copy);
    }
    CORVABoole boole;
    // Skipped when no triangle is near, and when all are, because the attempt with the whole model
    // would then do the same work.
    if (near.GetNumTriangles() > 0 && near.GetNumTriangles() < model.GetNumTriangles()) {
        near.ComputeBoundingBox();
        if (boole.Subtract(element, near, result) == 0 && result.GetNumTriangles() > 0)
            return 0;
    }
    // Drops whatever the first attempt left behind. The second one works on a copy, so the
    // caller's model is not touched.
    result.Clear();
    CObjTriMesh whole(model);
    if (boole.Subtract(element, whole, result) == 0 && result.GetNumTriangles() > 0)
        return 0;
    result.Clear();
    return -1;
}

void TakeCentre(CObjTriMesh& mesh, float centre[3])
{
    // Clearing the flag makes GetCenter compute the centre anew instead of returning a stored one.
    mesh.m_bCenterValid = 0;
    mesh.GetCenter(centre);
}

void DrawFrame(const float centre[3], const float a1[3], const float a2[3], const float a3[3], float halfLength)
{
    const float* axes[3] = {a1, a2, a3};
    // The line width has to be set outside glBegin and glEnd, and it goes back to the OpenGL
    // default of 1 at the end.
    glLineWidth(2.0f);
    glBegin(GL_LINES);
    for (int i = 0; i < 3; ++i) {
        // The first axis is red, the second green, the third blue. Each line runs through the
        // centre, so a half length of 10 draws 20 units.
        glColor3f(i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f);
        glVertex3f(centre[0] - halfLength * axes[i][0], centre[1] - halfLength * axes[i][1],
                   centre[2] - halfLength * axes[i][2]);
        glVertex3f(centre[0] + halfLength * axes[i][0], centre[1] + halfLength * axes[i][1],
                   centre[2] + halfLength * axes[i][2]);
    }
    glEnd();
    glLineWidth(1.0f);
}

void HandleToolKey(int virtualKey, CCastAntagonistClearance& clearance, CORVAInteractionElement& tool)
{
    if (virtualKey == KeyInfo || virtualKey == KeyInfoPad) {
        tool.ToggleInfo();
        return;
    }
    clearance.HandleKey(virtualKey, tool);
}

// Returns true for the keys it uses up, Enter and the info keys. Other keys return false, and
// HandleToolKey can pass them to the clearance.
bool PreTranslateToolKey(int virtualKey, CCastAntagonistClearance& clearance, CORVAInteractionElement& tool)
{
    if (virtualKey == CCastAntagonistClearance::KeyEnter) {
        clearance.HandleKey(virtualKey, tool);
        return true;
    }
    if (virtualKey == KeyInfo || virtualKey == KeyInfoPad) {
        tool.ToggleInfo();
        return true;
    }
    return false;
}

}   // namespace cast_placement

namespace cp = cast_placement;

CCastPlacedElementTool::CCastPlacedElementTool(int templateId, Texts texts)
    : CCastElementTool(templateId), m_Texts(std::move(texts))
{
    pickMode = PickModeObjects;
}

CCastPlacedElementTool::~CCastPlacedElementTool() = default;

bool CCastPlacedElementTool::OnInitDialog()
{
    CCastElementTool::OnInitDialog();
    // The lists are filled before the element is opened, because opening selects entries in them.
    if (CToolWindow* w = GetWindow())
        FillLists(*w);
    if (GetElementToEdit()) {
        if (!OpenForEditing()) {
            // A refused element ends the start here, without falling back to a new one.
            RefuseEditing();
            return true;
        }
    } else {
        OpenNew();
    }
    UpdateViews();
    return true;
}

void CCastPlacedElementTool::TakeModelAndLists(int library, int element)
{
    if (CToolWindow* w = GetWindow()) {
        w->SetCurrentItem(IdLibrary, library);
        w->SetCurrentItem(IdElementList, element);
    }
    // The first object is taken as the model. An empty list or an object that is not a triangle
    // mesh gives null, which derived tools must check.
    m_pModel = objects.empty() ? nullptr : dynamic_cast<CObjTriMesh*>(objects.front());
    m_Clearance.LookUp(m_pDoc);
}

void CCastPlacedElementTool::AwaitPick()
{
    EnableItem(IDOK, false);
    SetStatus(129, "LMB to pick, mouse to transform view, DoubleClick LMB to end", 1);
}

// Ends picking, registers a new element and switches the view to placing. With null geometry the
// element stays empty for the caller to fill; otherwise the caller's mesh gives up its content in
// the swap.
CObjTriMesh* CCastPlacedElementTool::AddPlacedElement(CObjTriMesh* geometry)
{
    if (m_pView)
        m_pView->EndInteractionMode(false);
    SetStatus(0, "", 1);
    auto* element = new CObjTriMesh;
    AddElementInProgress(element, m_Texts.labelId, m_Texts.name, m_Texts.name, InProgressTransparency);
    // Set after the element is registered; from here on StartDrag and DragStep accept mouse input.
    m_bPlaced = true;
    ShowPlacedHint();
    // Emptied first so that lines from an earlier stage do not remain.
    keyHelp.clear();
    for (const auto& [id, english] : m_Texts.help)
        keyHelp.push_back(Text(id, english));
    m_Clearance.AppendToggleHelp(m_pApp, keyHelp);
    if (m_pView)
        m_pView->SetInteractionMode(5);
    if (geometry) {
        element->SwapGeometry(*geometry);
        element->ComputeBoundingBox();
        element->UpdateNormals();
        TakeCentre();
    }
    return element;
}

void CCastPlacedElementTool::ShowPlacedHint()
{
    if (m_Clearance.IsOn())
        SetStatus(CCastAntagonistClearance::GuidanceString,
                  CCastAntagonistClearance::Text(m_pApp, CCastAntagonistClearance::GuidanceString).c_str(), 1);
    else
        SetStatus(m_Texts.placedHint.first, m_Texts.placedHint.second, 1);
}

void CCastPlacedElementTool::StartDrag(int state, int x, int y)
{
    if (!m_bPlaced)
        return;
    m_nDragState = state;
    m_nLastX = x;
    m_nLastY = y;
}

// True when a drag of this kind is running and the cursor has moved. A move in another state
// starts the drag at the present position and returns false, so the element does not jump by the
// distance from an old one.
bool CCastPlacedElementTool::DragStep(int state, int x, int y)
{
    if (!m_bPlaced)
        return false;
    if (m_nDragState != state) {
        StartDrag(state, x, y);
        return false;
    }
    return x != m_nLastX || y != m_nLastY;
}

void CCastPlacedElementTool::EndDrag(int stateA, int stateB)
{
    // The end of a drag of another kind is ignored, so releasing one button does not stop what the
    // other started.
    if (m_nDragState != stateA && m_nDragState != stateB)
        return;
    if (m_pElement) {
        // The box and centre are left alone during the drag steps and brought up to date once
        // here.
        m_pElement->ComputeBoundingBox();
        m_pElement->m_bCenterValid = 0;
    }
    m_nDragState = 0;
}

void CCastPlacedElementTool::TakeCentre()
{
    if (m_pElement)
        cp::TakeCentre(*m_pElement, m_fCentre);
}

double CCastPlacedElementTool::AlignFactor() const { return cp::AlignFactor(m_pApp); }

bool CCastPlacedElementTool::ClientSize(int& w, int& h) const { return cp::ClientSize(m_pView, w, h); }

bool CCastPlacedElementTool::Unproject(double x, double y, float world[3]) const
{
    return cp::Unproject(m_pView, x, y, world);
}

void CCastPlacedElementTool::FocusView()
{
    if (CToolWindow* w = GetWindow())
        w->FocusView();
}

int CCastPlacedElementTool::ClaimedDragButtons() const { return MouseKeyLeft | MouseKeyRight; }

void CCastPlacedElementTool::DrawLate() { m_Clearance.DrawReadout(PaintingView()); }

void CCastPlacedElementTool::OnMouseMove(int x, int y, int)
{
    if (!m_Clearance.IsOn() || !m_pElement)
        return;
    float origin[3], direction[3];
    // The readout is updated when the cursor yields a ray, and just the overlays are redrawn,
    // which spares a full repaint on each mouse move.
    if (cp::MouseRay(m_pView, x, y, origin, direction) && m_Clearance.UpdateReadout(*m_pElement, origin, direction) &&
        m_pDoc)
        m_pDoc->RedrawViewOverlays();
}

void CCastPlacedElementTool::OnKeyDown(int virtualKey, int, int) { cp::HandleToolKey(virtualKey, m_Clearance, *this); }

bool CCastPlacedElementTool::PreTranslateKey(int virtualKey)
{
    return cp::PreTranslateToolKey(virtualKey, m_Clearance, *this);
}

void CCastPlacedElementTool::ToggleAntagonist()
{
    // If the clearance does not toggle, hint and views stay as they are; otherwise the hint is
    // renewed because its text depends on IsOn.
    if (!m_bPlaced || !m_pElement || !m_Clearance.Toggle(m_pElement))
        return;
    ShowPlacedHint();
    UpdateViews();
}

void CCastPlacedElementTool::CycleAntagonistDisplay()
{
    if (m_Clearance.CycleAntagonistDisplay())
        UpdateViews();
}

void CCastPlacedElementTool::OnCommand(int id, int notifyCode)
{
    CToolWindow* w = GetWindow();
    if (id == IDOK)
        OnBnClickedOk();
    else if (id == IDCANCEL)
        OnBnClickedCancel();
    else if ((id == IdLibrary || id == IdElementList) && notifyCode == NotifySelChange && w)
        OnListChange(id, w->GetCurrentItem(id));
    else
        CCastElementTool::OnCommand(id, notifyCode);
}

void CCastPlacedElementTool::OnOK() { OnBnClickedOk(); }

void CCastPlacedElementTool::OnCancel() { OnBnClickedCancel(); }

void CCastPlacedElementTool::OnBnClickedCancel() { CancelElement(); }

// Closing takes the same path as the Cancel button, so the element in progress is dealt with
// however the tool is left.
void CCastPlacedElementTool::Close() { OnBnClickedCancel(); }

void CCastPlacedElementTool::Cancel() { OnBnClickedCancel(); }

void CCastPlacedElementTool::PostNcDestroy()
{
    // The antagonist is restored before the element tool is closed. Clearing m_bPlaced then makes
    // the drag functions ignore further input, and the base class finishes last.
    m_Clearance.RestoreAntagonist();
    CloseElementTool({});
    m_bPlaced = false;
    CCastElementTool::PostNcDestroy();
}
