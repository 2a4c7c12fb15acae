// The block-out brush: the brush following the cursor, strokes that mark
// the front-facing vertices under it, the brush radius on the wheel, the
// overlay, and OK turning the wax marks into triangle tags.
#include "tray/wizard/CKerbixMeshSelectionDlg.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/CORVAApp.h"
#include "core/CORVAMathCore.h"
#include "objects/DrawColours.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/Services.h"
#include "tray/core/StepToolSupport.h"

namespace {

constexpr int kHintString = 401;

constexpr float kSelectDisc[3] = {0.0f, 0.6941f, 0.6353f};
constexpr float kDeselectDisc[3] = {0.5f, 1.0f, 0.5f};
constexpr float kDiscAlpha = 0.33f;

// CastRay asks for the grid with the same average edge length as the cell size, and
// FloodFillFacingTriangles walks the edges requested here. Change the cell size in both places
// together.
void PrepareMesh(CObjTriMesh& mesh)
{
    mesh.ComputeBoundingBox();
    mesh.GetMeshGrid(mesh.GetAverageEdgeLength());
    mesh.EnsureMeshEdges();
}

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}   // namespace

// A tag of -1 means that a brush lies on no triangle. Starting there, a button press before the
// first mouse move paints nothing, because OnLButtonDown tests the wax brush's tag.
CKerbixMeshSelectionDlg::CKerbixMeshSelectionDlg() : CStepToolDlg(EmptyTemplate)
{
    m_WaxBrush.tag = -1;
    m_MaterialBrush.tag = -1;
}

// The timer's callback captures this object, so no timer may outlive it. PostNcDestroy stops it
// too; the second stop finds the id 0 and does nothing.
CKerbixMeshSelectionDlg::~CKerbixMeshSelectionDlg() { StopWheelTimer(); }

CKerbixMeshSelectionDlg* CKerbixMeshSelectionDlg::Open(CInteractionDlg* owner, CORVAObject* materialModel,
                                                       CORVAObject* waxModel)
{
    auto* tool = new CKerbixMeshSelectionDlg;
    // The order matters: OnInitDialog reads entry 0 as the material model and entry 1 as the wax
    // model.
    tool->SetObjectList({materialModel, waxModel});
    return OpenStepTool(tool, owner, tool->m_pEnded, EmptyTemplate);
}

void CKerbixMeshSelectionDlg::RedrawView()
{
    if (m_pView)
        m_pView->RedrawNow();
}

// ---- opening and the end -------------------------------------------------------------------

bool CKerbixMeshSelectionDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    m_fSelectRadius = SelectRadius;
    m_fDeselectRadius = DeselectRadius;
    // Both pointers end up null when fewer than two objects are listed, and either one does when
    // its object is not a triangle mesh.
    auto* material = objects.size() >= 2 ? dynamic_cast<CObjTriMesh*>(objects[0]) : nullptr;
    m_pWaxModel = objects.size() >= 2 ? dynamic_cast<CObjTriMesh*>(objects[1]) : nullptr;
    // Nothing to paint on: the end comes at once and is no acceptance. The
    // object may be gone after DestroyWindow, so nothing follows it.
    if (!material || !m_pWaxModel) {
        // Cleared before the window goes, so that PostNcDestroy does not change the visibility of
        // a wax model the tool never hid.
        m_pWaxModel = nullptr;
        DestroyWindow();
        return true;
    }
    m_bStarted = true;
    m_MaterialCopy = *material;
    // SetVertexDrawColor reads the object colour and the vertex colour flag from the copy, so both
    // are set here explicitly.
    m_MaterialCopy.SetColor(material->GetColor());
    m_MaterialCopy.m_bVertexColors = material->m_bVertexColors;
    PrepareMesh(m_MaterialCopy);
    PrepareMesh(*m_pWaxModel);
    // One mark per vertex, 0 for unmarked. The strokes index these arrays by vertex number without
    // a further check, so the vertex count of either mesh must not change while the tool runs.
    m_vMaterialMarks.assign(static_cast<size_t>(m_MaterialCopy.GetNumPoints()), 0);
    m_vWaxMarks.assign(static_cast<size_t>(m_pWaxModel->GetNumPoints()), 0);
    // Draw paints the wax model itself, with its marks, so the document's own drawing of it is
    // switched off until PostNcDestroy.
    m_pWaxModel->SetVisible(0);
    BuildUnitDisc();
    if (m_pApp)
        m_pApp->SetStatusText(Text(kHintString,
                                   "LMB to select, SHIFT/MMB + Wheel to alter diameter, ENTER to accept, ESC to abort"),
                              1);
    // From here on Draw and the mouse handlers act. They return early while the flag is set, so
    // the marks, the hidden model and the disc must be ready before this line.
    m_bInactive = false;
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
    return true;
}

// The disc has radius 1 and lies in the plane z = 0, so a change of radius or mode needs no
// rebuild: DrawBrushDisc scales it. The centre must be the first point, because the disc is drawn
// as a triangle fan.
void CKerbixMeshSelectionDlg::BuildUnitDisc()
{
    m_Disc.Clear();
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    m_Disc.AddPoint(CORVAPt::At(centre));
    for (int i = 0; i < DiscPoints; ++i) {
        // With 50 rim points the step is 7.2 degrees. Point 50 would fall on point 0 again, so it
        // is not stored; the drawing repeats the first rim point instead.
        const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(DiscPoints);
        const float p[3] = {std::cos(a), std::sin(a), 0.0f};
        m_Disc.AddPoint(CORVAPt::At(p));
    }
    m_Disc.SetColor(DiscColour);
    m_Disc.ComputeBoundingBox();
}

// The id 0 stands for no running timer. Resetting it makes repeated calls harmless.
void CKerbixMeshSelectionDlg::StopWheelTimer()
{
    if (m_nWheelTimer > 0)
        orvena::platform::Timers().StopTimer(m_nWheelTimer);
    m_nWheelTimer = 0;
}

// Every triangle of the wax model gets a new tag, so earlier tags do not survive an OK. The end
// counts as accepted only if at least one triangle has three marked corners: with no marks, or
// with marks on single vertices only, all tags become -1 and the owner hears 0.
void CKerbixMeshSelectionDlg::OnOK()
{
    if (m_pWaxModel) {
        const size_t nV = m_vWaxMarks.size();
        // A corner index outside the marks array counts as unmarked, so a triangle with a broken
        // index is tagged -1.
        const auto marked = [&](int32_t v) {
            return v >= 0 && static_cast<size_t>(v) < nV && m_vWaxMarks[static_cast<size_t>(v)] > 0;
        };
        for (CORVAMeshTri& tri : m_pWaxModel->m_vTriangles) {
            if (marked(tri.i0) && marked(tri.i1) && marked(tri.i2)) {
                tri.tag = 1;
                m_bAccepted = true;
            } else {
                tri.tag = -1;
            }
        }
    }
    DestroyWindow();
}

void CKerbixMeshSelectionDlg::OnCancel() { DestroyWindow(); }

// The common end of OK, cancel and a failed start. The tool goes inactive first, so that the
// redraw below no longer paints the marks, and the wax model is visible again before the views are
// updated.
void CKerbixMeshSelectionDlg::PostNcDestroy()
{
    m_bInactive = true;
    m_bPainting = false;
    StopWheelTimer();
    if (m_pWaxModel)
        m_pWaxModel->SetVisible(1);
    EndInteraction();
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
    // Handing back comes last because no member may be used after it. The owner gets the tool code
    // with 1 for accepted or 0 for not.
    HandBackStepTool(this, m_pEnded, ToolCode, m_bAccepted ? 1 : 0);
}

// ---- keys, commands, close -----------------------------------------------------------------

bool CKerbixMeshSelectionDlg::PreTranslateKey(int virtualKey)
{
    switch (virtualKey) {
    case KeyReturn:
        OnOK();
        return true;
    case KeyEscape:
        DestroyWindow();
        return true;
    case KeySpace:
        ToggleSelectionMode();
        return true;
    default:
        return false;
    }
}

void CKerbixMeshSelectionDlg::OnKeyDown(int virtualKey, int /*repeatCount*/, int /*keyFlags*/)
{
    PreTranslateKey(virtualKey);
}

// Cancel destroys the window directly, so the accepted flag stays false and no tag is written.
void CKerbixMeshSelectionDlg::HandleToolCommand(int code)
{
    if (code == CommandOk)
        OnOK();
    else if (code == CommandToggle)
        ToggleSelectionMode();
    else if (code == CommandCancel)
        DestroyWindow();
}

// The wizard's OnCancel sends -1 to the active view's tool, which is CommandCancel here: closing
// the wizard ends a running brush first.
void CKerbixMeshSelectionDlg::OnWizardMessage(int code, void* /*pointer*/) { HandleToolCommand(code); }

void CKerbixMeshSelectionDlg::ToggleSelectionMode()
{
    // The mode is used in two ways: it picks the radius and is itself the value written into the
    // marks, 1 or 0. New mode values would therefore change what OnOK counts as marked.
    m_nMode = m_nMode == ModeSelect ? ModeDeselect : ModeSelect;
    RedrawView();
}

// ---- the brush -----------------------------------------------------------------------------

int CKerbixMeshSelectionDlg::CastRay(CObjTriMesh& mesh, int x, int y, float hit[3], float eye[3])
{
    float start[3];
    if (!m_pView || mesh.GetNumTriangles() == 0 || !PickRay(x, y, start, eye))
        return -1;
    // PickRay gives the direction toward the viewer, while the ray has to run away from the viewer
    // into the scene.
    const float direction[3] = {-eye[0], -eye[1], -eye[2]};
    int triangle = -1;
    if (const CORVAMeshGrid* grid = mesh.GetMeshGrid(mesh.GetAverageEdgeLength()))
        grid->IntersectRay(start, direction, triangle, hit, nullptr);
    // Without a grid the index stays -1, and an index beyond the mesh is also reported as a miss.
    return triangle >= 0 && triangle < mesh.GetNumTriangles() ? triangle : -1;
}

int CKerbixMeshSelectionDlg::PickOnMesh(int x, int y, CObjTriMesh& mesh)
{
    float hit[3], eye[3];
    return CastRay(mesh, x, y, hit, eye);
}

void CKerbixMeshSelectionDlg::OnMouseMove(int x, int y, int /*flags*/)
{
    if (m_bInactive || !m_pWaxModel)
        return;
    float hit[3], eye[3];
    const int triangle = CastRay(*m_pWaxModel, x, y, hit, eye);
    // The first move off the wax model sets the tag to -1 and redraws, which removes the disc;
    // further moves off it return at once. The material brush may keep its old place, since
    // ApplyBrush tests only the wax brush.
    if (triangle < 0) {
        if (m_WaxBrush.tag == -1)
            return;
        m_WaxBrush.tag = -1;
    } else {
        if (m_bLastBrushSet) {
            const float d[3] = {hit[0] - m_fLastBrush[0], hit[1] - m_fLastBrush[1], hit[2] - m_fLastBrush[2]};
            // The distance is measured from the last accepted hit, not from the last mouse event,
            // so slow movement adds up. Two moves of 0.2 in a line: the first is ignored, the
            // second lies 0.4 away and moves the brush.
            if (std::sqrt(Dot(d, d)) < MinBrushMove)
                return;
        }
        std::copy(hit, hit + 3, m_fLastBrush);
        m_bLastBrushSet = true;
        // The brush normal is the direction to the viewer, not the surface normal. The disc
        // therefore faces the viewer and the brush cylinder runs along the line of sight.
        m_WaxBrush = CORVAPt::At(hit, triangle, eye);
        float materialHit[3], materialEye[3];
        const int materialTriangle = CastRay(m_MaterialCopy, x, y, materialHit, materialEye);
        if (materialTriangle < 0)
            m_MaterialBrush.tag = -1;
        else
            m_MaterialBrush = CORVAPt::At(materialHit, materialTriangle, materialEye);
    }
    // Runs after both brushes are updated, so the two meshes are marked for the same cursor
    // position. Off the wax model ApplyBrush returns without marking.
    if (m_bPainting)
        ApplyBrush();
    RedrawView();
}

bool CKerbixMeshSelectionDlg::OnMouseDrag(int /*x*/, int /*y*/, int flags)
{
    // False only when the middle button is held within the wheel window, which ends one second
    // after the last radius change.
    return !((flags & MouseKeyMiddle) && m_bWheelWindow);
}

void CKerbixMeshSelectionDlg::OnLButtonDown(int /*x*/, int /*y*/, int /*flags*/)
{
    // The painting test keeps a second press from saving the stroke's own navigation mode 1 over
    // the mode to be restored.
    if (m_bInactive || m_WaxBrush.tag == -1 || m_bPainting)
        return;
    m_bPainting = true;
    if (m_pView) {
        m_nSavedNavigationMode = m_pView->GetNavigationMode();
        m_pView->SetNavigationMode(1);
    }
    // A click without any movement also paints.
    ApplyBrush();
    RedrawView();
}

void CKerbixMeshSelectionDlg::OnLButtonUp(int x, int y, int flags)
{
    if (m_bPainting) {
        if (m_pView)
            m_pView->SetNavigationMode(m_nSavedNavigationMode);
        // Cleared before the move is handled, so the release still updates the brush position but
        // adds no marks.
        m_bPainting = false;
    }
    OnMouseMove(x, y, flags);
}

bool CKerbixMeshSelectionDlg::OnMouseWheel(int keyFlags, int delta, int /*x*/, int /*y*/)
{
    if (m_bInactive)
        return false;
    // Shift or the middle button is needed only to open the wheel window. While it is open,
    // further notches change the radius without either of them.
    if (!(keyFlags & (MouseKeyShift | MouseKeyMiddle)) && !m_bWheelWindow)
        return false;
    // The notch is consumed without effect, so the radius stays constant during a stroke.
    if (m_bPainting)
        return true;
    // Only the low 16 bits count, read as a signed number: a delta of 65416 becomes -120 and
    // shrinks the radius by 0.2.
    ChangeBrushRadius(static_cast<float>(static_cast<int16_t>(delta)) / WheelUnitsPerMm);
    m_bWheelWindow = true;
    // The running timer is stopped before a new one starts. Each notch thus restarts the full
    // second, and one id is enough to stop whatever is running.
    StopWheelTimer();
    m_nWheelTimer = orvena::platform::Timers().StartTimer(WheelWindowMs, [this] { OnTimer(); });
    return true;
}

void CKerbixMeshSelectionDlg::OnTimer()
{
    StopWheelTimer();
    m_bWheelWindow = false;
}

void CKerbixMeshSelectionDlg::ChangeBrushRadius(float step)
{
    float& r = CurrentRadius();
    if ((r < MinRadius && step < 0.0f) || (r > MaxRadius && step > 0.0f))
        return;
    // Only the radius of the current mode changes. From 14.9, a step of 0.2 ends at 15, not at
    // 15.1.
    r = std::clamp(r + step, MinRadius, MaxRadius);
    RedrawView();
}

// ---- strokes -------------------------------------------------------------------------------

void CKerbixMeshSelectionDlg::ApplyBrush()
{
    if (m_WaxBrush.tag == -1)
        return;
    ApplyBrushUnchecked();
}

void CKerbixMeshSelectionDlg::ApplyBrushUnchecked()
{
    if (!m_pWaxModel)
        return;
    // The selection runs separately for each mesh, with that mesh's own brush and seed triangle. A
    // material brush with tag -1 yields an empty list, so a stroke may mark wax alone.
    for (const int32_t v : SelectUnderBrush(*m_pWaxModel, m_WaxBrush))
        m_vWaxMarks[static_cast<size_t>(v)] = m_nMode;
    for (const int32_t v : SelectUnderBrush(m_MaterialCopy, m_MaterialBrush))
        m_vMaterialMarks[static_cast<size_t>(v)] = m_nMode;
}

void CKerbixMeshSelectionDlg::ApplyBrushAndRedraw()
{
    ApplyBrush();
    RedrawView();
}

// Three stages: flag the vertices inside the brush cylinder, flood from the seed triangle over
// connected facing triangles, then collect their corners that face the viewer. The flood keeps
// surfaces that lie within the cylinder but are not connected there from being marked.
std::vector<int32_t> CKerbixMeshSelectionDlg::SelectUnderBrush(CObjTriMesh& mesh, const CORVAPt& brush)
{
    std::vector<int32_t> selected;
    const int nT = mesh.GetNumTriangles();
    if (brush.tag < 0 || brush.tag >= nT)
        return selected;
    const float position[3] = {brush.x, brush.y, brush.z};
    const float normal[3] = {brush.nx, brush.ny, brush.nz};
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float up[3] = {0.0f, 0.0f, 1.0f};
    float R[9], t[3];
    // Moves the brush point to the origin and turns its normal onto the z axis, so the cylinder
    // test below needs only x, y and z.
    m_pMathCore->ComputeAlignmentTransform(position, origin, normal, up, R, t, false);
    const float r = m_nMode == ModeSelect ? m_fSelectRadius : m_fDeselectRadius;
    const float r2 = r * r;

    // The frame test reads every vertex once; the triangles' test waits for
    // the flood, which meets only those near the brush.
    const size_t nV = mesh.m_vPoints.size();
    const CORVAPt* points = mesh.m_vPoints.data();
    // One byte per vertex, not vector<bool>: that type packs flags into shared bits, and threads
    // writing neighbouring vertices would collide.
    std::vector<int8_t> insideVertex(nV, 0);
    const auto count = static_cast<int64_t>(nV);
#pragma omp parallel for schedule(static)
    for (int64_t i = 0; i < count; ++i) {
        const CORVAPt& p = points[i];
        const float x = R[0] * p.x + R[1] * p.y + R[2] * p.z + t[0];
        const float y = R[3] * p.x + R[4] * p.y + R[5] * p.z + t[1];
        const float z = R[6] * p.x + R[7] * p.y + R[8] * p.z + t[2];
        // The cylinder reaches r to either side along z; its rim is excluded, its end planes are
        // included. With r = 7, a point at x 3, y 4 gives 25 < 49 and is inside, unless z lies
        // beyond 7 either way.
        insideVertex[static_cast<size_t>(i)] = x * x + y * y < r2 && std::fabs(z) <= r ? 1 : 0;
    }
    std::vector<int8_t> visited;
    std::vector<int32_t> stack{brush.tag};
    // The flood must run before the loop below, because it accepts only the flag 1 and that loop
    // turns flags into 2.
    const std::vector<int32_t> reached = FloodFillFacingTriangles(mesh, normal, stack, visited, insideVertex);

    // The brush normal stands in when there is no view.
    float eye[3] = {normal[0], normal[1], normal[2]};
    if (m_pView)
        m_pView->GetViewDirection(eye);
    // Only the flooded triangles are read: the region under the brush.
    for (const int32_t k : reached) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(k)];
        for (const int32_t v : {tri.i0, tri.i1, tri.i2})
            // The inside flag becomes 2 once taken, so each vertex is listed once.
            if (v >= 0 && static_cast<size_t>(v) < nV && insideVertex[static_cast<size_t>(v)] != 2 &&
                Dot(&points[v].nx, eye) >= 0.0f) {
                insideVertex[static_cast<size_t>(v)] = 2;
                selected.push_back(v);
            }
    }
    // The flood delivers the vertices in the order it meets them; the callers are promised
    // ascending numbers.
    std::sort(selected.begin(), selected.end());
    return selected;
}

std::vector<int32_t> CKerbixMeshSelectionDlg::FloodFillFacingTriangles(CObjTriMesh& mesh, const float facing[3],
                                                                       std::vector<int32_t>& stack,
                                                                       std::vector<int8_t>& visited,
                                                                       const std::vector<int8_t>& inside)
{
    const size_t nT = mesh.m_vTriangles.size();
    // -1 means not reached, 1 reached. The caller's array is resized, so its earlier content does
    // not matter.
    visited.assign(nT, -1);
    std::vector<int32_t> reached;
    mesh.EnsureMeshEdges();
    // A triangle is inside when its three corners are; only the neighbours
    // the flood meets are tested.
    const auto isInside = [&](int32_t v) {
        return v >= 0 && static_cast<size_t>(v) < inside.size() && inside[static_cast<size_t>(v)] == 1;
    };
    while (!stack.empty()) {
        const int32_t index = stack.back();
        stack.pop_back();
        // A triangle can be pushed by several neighbours before it is popped, so the visited test
        // is repeated here and it enters the result once.
        if (index < 0 || static_cast<size_t>(index) >= nT || visited[static_cast<size_t>(index)] == 1)
            continue;
        visited[static_cast<size_t>(index)] = 1;
        reached.push_back(index);
        const CORVAMeshTri* tri = &mesh.m_vTriangles[static_cast<size_t>(index)];
        for (int k = 0; k < 3; ++k) {
            int slot = 0;
            const CORVAMeshTri* next = mesh.GetEdgeNeighbour(tri, k, slot);
            // A border edge has no neighbour.
            if (!next)
                continue;
            const int n = mesh.GetTriangleIndex(next);
            if (n < 0 || static_cast<size_t>(n) >= nT || visited[static_cast<size_t>(n)] != -1 ||
                !(isInside(next->i0) && isInside(next->i1) && isInside(next->i2)))
                continue;
            // Triangles seen exactly edge-on give 0 and still pass.
            if (Dot(&next->nx, facing) < 0.0f)
                continue;
            stack.push_back(n);
        }
    }
    return reached;
}

// ---- drawing -------------------------------------------------------------------------------

void CKerbixMeshSelectionDlg::SetVertexDrawColor(const CObjTriMesh& mesh, int vertex, int32_t mark, float rgb[3]) const
{
    if (mark != 0) {
        rgb[0] = 1.0f;
        rgb[1] = 0.0f;
        rgb[2] = 0.0f;
        return;
    }
    const bool ownColours = mesh.m_bVertexColors && !(m_pApp && m_pApp->m_bIgnoreColors);
    if (ownColours && vertex >= 0 && static_cast<size_t>(vertex) < mesh.m_vPoints.size()) {
        orvena::objects::PointColourToRgb(mesh.m_vPoints[static_cast<size_t>(vertex)].colour, rgb);
        return;
    }
    orvena::objects::ObjectColourToRgb(mesh.GetColor(), rgb);
}

void CKerbixMeshSelectionDlg::DrawMeshWithSelection(CObjTriMesh& mesh, const std::vector<int32_t>& marks)
{
    if (!mesh.m_bCreaseNormalsValid)
        mesh.ComputeCreaseNormals();
    // The tracked property is chosen before tracking is enabled; otherwise the current colour
    // would first overwrite the material property tracked until then.
    glColorMaterial(GL_FRONT, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glPushAttrib(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    const size_t nV = mesh.m_vPoints.size();
    const std::vector<int32_t>& creaseTris = mesh.m_vCreaseTriangles;
    const std::vector<int32_t>& creaseCorners = mesh.m_vCreaseCorners;
    const std::vector<float>& creaseNormals = mesh.m_vCreaseNormals;
    size_t crease = 0;
    glBegin(GL_TRIANGLES);
    for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[t];
        // A single cursor runs along the crease list beside the triangles, which works only while
        // the list is in ascending triangle order. An entry out of order would be missed and its
        // triangle drawn with vertex normals.
        while (crease < creaseTris.size() && static_cast<size_t>(creaseTris[crease]) < t)
            ++crease;
        const bool hasCrease = crease < creaseTris.size() && static_cast<size_t>(creaseTris[crease]) == t &&
                               3 * crease + 2 < creaseCorners.size();
        const int32_t corners[3] = {tri.i0, tri.i1, tri.i2};
        // A negative index turns into a huge value in the cast, so one comparison catches both
        // ends of the range.
        if (!(static_cast<size_t>(corners[0]) < nV && static_cast<size_t>(corners[1]) < nV &&
              static_cast<size_t>(corners[2]) < nV))
            continue;
        for (int k = 0; k < 3; ++k) {
            const auto v = static_cast<size_t>(corners[k]);
            const CORVAPt& p = mesh.m_vPoints[v];
            float rgb[3];
            SetVertexDrawColor(mesh, corners[k], v < marks.size() ? marks[v] : 0, rgb);
            glColor3fv(rgb);
            // Each crease entry owns three corner slots: entry 2 uses slots 6 to 8. A slot holds
            // the number of a normal, where 4 means floats 12 to 14; a negative one falls back to
            // the vertex normal.
            const int32_t triple = hasCrease ? creaseCorners[3 * crease + static_cast<size_t>(k)] : -1;
            if (triple >= 0 && 3 * static_cast<size_t>(triple) + 2 < creaseNormals.size())
                glNormal3fv(&creaseNormals[3 * static_cast<size_t>(triple)]);
            else
                glNormal3f(p.nx, p.ny, p.nz);
            glVertex3f(p.x, p.y, p.z);
        }
    }
    glEnd();
    glPopAttrib();
    // The pushed attributes cover the depth state only, so lighting is switched off by hand.
    // DrawBrushDisc relies on that, since its colour would not show directly under lighting.
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    glDisable(GL_COLOR_MATERIAL);
}

void CKerbixMeshSelectionDlg::DrawBrushDisc()
{
    const float r = m_nMode == ModeSelect ? m_fSelectRadius : m_fDeselectRadius;
    const float position[3] = {m_WaxBrush.x, m_WaxBrush.y, m_WaxBrush.z};
    const float normal[3] = {m_WaxBrush.nx, m_WaxBrush.ny, m_WaxBrush.nz};
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float down[3] = {0.0f, 0.0f, -1.0f};
    float R[9], t[3];
    // The reverse of the mapping in SelectUnderBrush: from the disc's own frame out to the brush
    // point, with the disc's plane perpendicular to the brush normal.
    m_pMathCore->ComputeAlignmentTransform(origin, position, down, normal, R, t, false);
    std::vector<float> points;
    points.reserve(3 * m_Disc.m_vPoints.size());
    for (const CORVAPt& p : m_Disc.m_vPoints) {
        const float local[3] = {r * p.x, r * p.y, p.z};
        float world[3];
        m_pMathCore->TransformPoint(local, world, R, t);
        points.insert(points.end(), world, world + 3);
    }
    glPushAttrib(GL_DEPTH_BUFFER_BIT);
    // Without the depth test the disc stays visible where the surface bulges in front of it, and
    // without depth writes it does not hide what is drawn later.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    const float* rgb = m_nMode == ModeSelect ? kSelectDisc : kDeselectDisc;
    glColor4f(rgb[0], rgb[1], rgb[2], kDiscAlpha);
    glBegin(GL_TRIANGLE_FAN);
    glNormal3fv(normal);
    for (size_t i = 0; i + 2 < points.size(); i += 3)
        glVertex3fv(&points[i]);
    // Repeats the first rim point, which follows the centre's three floats, to close the fan.
    if (points.size() >= 6)
        glVertex3fv(&points[3]);
    glEnd();
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glPopAttrib();
}

void CKerbixMeshSelectionDlg::Draw()
{
    if (m_bInactive || !m_pWaxModel)
        return;
    DrawMeshWithSelection(m_MaterialCopy, m_vMaterialMarks);
    DrawMeshWithSelection(*m_pWaxModel, m_vWaxMarks);
    // The disc comes last, because blending mixes it with the colours already drawn.
    if (m_WaxBrush.tag != -1)
        DrawBrushDisc();
    if (PaintingView() == m_pView && infoFlag)
        DrawInfo();
}
