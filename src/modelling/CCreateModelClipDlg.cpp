// The clipping-plane tool: plate outline and mesh, the drags, the wheel, the
// keys, OK and closing, and the plate overlay.
#include "modelling/CCreateModelClipDlg.h"

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <string>

#include "core/CORVAApp.h"
#include "core/NumericLocale.h"
#include "document/ToolSupport.h"
#include "mesh/meshing/CORVAMeshPolygon.h"
#include "mesh/resolution/CORVARefineMesh.h"
#include "modelling/CORVACreateModelNew.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CToolWindow.h"
#include "objects/document/ObjectCommand.h"
#include "platform/DialogModel.h"
#include "platform/Services.h"

namespace {

constexpr float kPi = 3.1415927f;
// Each id is handed to LoadString with its English text below. Draw uses the ENTER variant when
// the tool runs without selected objects.
constexpr int kHintWithEnter = 132;
constexpr int kHintWithoutEnter = 133;
constexpr const char* kHintWithEnterText =
    "LMB to rotate base, RMB to move base, mouse wheel to zoom base, +SHIFT to "
    "transform view, ENTER to confirm, ESC to abort";
constexpr const char* kHintWithoutEnterText =
    "LMB to rotate base, RMB to move base, mouse wheel to zoom base, +SHIFT to transform view, ESC to abort";
constexpr const char* kUnifyError = "Error unifying Z-Level!";
constexpr const char* kResultStatus = "ModelJaw";
constexpr int kResultDisplayMode = 12;

// Points of the outline the plate's shape is drawn through; the back edge
// (99 -> 0 -> 25) is straight, the rest a smooth curve through them.
struct Anchor {
    // Position of the anchor in the ring of OutlinePoints. Indices must rise through the table,
    // because the difference between neighbours is the number of points generated for that
    // segment.
    int index;
    float x, y;
};
constexpr std::array<Anchor, 10> kAnchors{{{0, -25.056f, -28.375f},
                                           {25, 30.898f, -28.884f},
                                           {33, 39.196f, -14.678f},
                                           {40, 32.667f, -0.443f},
                                           {50, 22.736f, 19.596f},
                                           {61, 0.711f, 28.952f},
                                           {70, -18.344f, 23.345f},
                                           {80, -30.181f, 4.693f},
                                           {90, -39.274f, -15.638f},
                                           {99, -27.294f, -28.399f}}};

// Expands the anchors into the full outline. Each segment writes its points from its own anchor up
// to, but not including, the next one, so neighbouring segments meet without a gap or a double
// point.
struct OutlineTable {
    float points[CCreateModelClipDlg::OutlinePoints][2];
    OutlineTable()
    {
        const int n = static_cast<int>(kAnchors.size());
        for (int a = 0; a < n; ++a) {
            const Anchor& p1 = kAnchors[a];
            const Anchor& p2 = kAnchors[(a + 1) % n];
            // The outer two neighbours shape the tangents at p1 and p2. The modulo closes the
            // ring, so the first and last anchors find neighbours too.
            const Anchor& p0 = kAnchors[(a + n - 1) % n];
            const Anchor& p3 = kAnchors[(a + 2) % n];
            // Adding OutlinePoints before the modulo handles the wrap: with 100 points, the
            // segment from 99 to 0 gets (0 - 99 + 100) % 100 = 1 point.
            const int span = (p2.index - p1.index + CCreateModelClipDlg::OutlinePoints) %
                             CCreateModelClipDlg::OutlinePoints;
            // The segment is named by its start, so 99 and 0 select the two pieces of the back
            // edge.
            const bool straight = p1.index == 99 || p1.index == 0;
            // Evaluates the segment for t from 0 at p1 to 1 at p2.
            auto at = [&](float t, float* out) {
                if (straight) {
                    out[0] = p1.x + (p2.x - p1.x) * t;
                    out[1] = p1.y + (p2.y - p1.y) * t;
                    return;
                }
                // Uniform Catmull-Rom segment from p1 to p2.
                const float t2 = t * t, t3 = t2 * t;
                // At t = 0 this gives v1 and at t = 1 it gives v2, so the curve passes through the
                // anchors. The slope at v1 is half of v2 - v0, which the preceding curved segment
                // shares, so the two join smoothly.
                auto blend = [&](float v0, float v1, float v2, float v3) {
                    return 0.5f * (2.0f * v1 + (-v0 + v2) * t + (2.0f * v0 - 5.0f * v1 + 4.0f * v2 - v3) * t2 +
                                   (-v0 + 3.0f * v1 - 3.0f * v2 + v3) * t3);
                };
                out[0] = blend(p0.x, p1.x, p2.x, p3.x);
                out[1] = blend(p0.y, p1.y, p2.y, p3.y);
            };
            // The points of a segment lie at equal arc lengths along it.
            constexpr int kSamples = 256;
            // Running arc length at each sample, starting from the zero of the initialiser; it
            // turns a distance along the segment back into a parameter.
            std::array<float, kSamples + 1> length{};
            float previous[2];
            at(0.0f, previous);
            for (int k = 1; k <= kSamples; ++k) {
                float q[2];
                at(static_cast<float>(k) / kSamples, q);
                length[k] = length[k - 1] + std::hypot(q[0] - previous[0], q[1] - previous[1]);
                previous[0] = q[0];
                previous[1] = q[1];
            }
            // Not reset for each point: the targets rise with k, so one pass over the samples
            // serves the whole segment.
            int sample = 0;
            for (int k = 0; k < span; ++k) {
                // For k = 0 the target is 0 and the anchor itself comes out. On the back edge from
                // 0 to 25, k = 5 is a fifth of the way and gives about (-13.865, -28.477).
                const float target = length[kSamples] * static_cast<float>(k) / static_cast<float>(span);
                // As k stays below span, the target does not exceed the total length, so the
                // search ends with sample + 1 still inside the array.
                while (sample < kSamples && length[sample + 1] < target)
                    ++sample;
                const float piece = length[sample + 1] - length[sample];
                // Interpolates within the sample interval; an interval of length 0 would divide by
                // zero and uses its start instead.
                const float f = piece > 0.0f ? (target - length[sample]) / piece : 0.0f;
                float* out = points[(p1.index + k) % CCreateModelClipDlg::OutlinePoints];
                at((static_cast<float>(sample) + f) / kSamples, out);
            }
        }
    }
};

}   // namespace

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. Returning an array reference keeps the size in the type, which the range loops in
// BuildPlaneMesh need.
const float (&CCreateModelClipDlg::Outline())[OutlinePoints][2]
{
    static const OutlineTable table;
    return table.points;
}

CCreateModelClipDlg::CCreateModelClipDlg() : CInteractionDlg(EmptyTemplate)
{
    if (m_pView)
        m_pView->SetInteractionMode(InteractionMode);
}

CCreateModelClipDlg::~CCreateModelClipDlg() = default;

// Prepares the run without selected objects: the tool takes ownership of the jaw model and holds
// the settings that the dialog would otherwise supply. Must come before OnInitDialog, which reads
// the mesh and the plane height to build the plate.
void CCreateModelClipDlg::SetModelCreation(CORVAObject* jaw, std::unique_ptr<CObjTriMesh> jawModel, float lower,
                                           float upper, float start, int mode, float thickness, int keepOldData)
{
    m_pSourceObject = jaw;
    m_pTargetMesh = std::move(jawModel);
    m_fLowerLimit = lower;
    m_fUpperLimit = upper;
    m_fPlaneHeight = start;
    m_nMode = mode;
    m_fThickness = thickness;
    m_nKeepOldData = keepOldData;
}

bool CCreateModelClipDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    if (m_pView)
        m_pView->SetInteractionMode(InteractionMode);
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0, zmin = 0, zmax = 0;
    // With a selected object, limits and starting height come from its bounding box and replace
    // stored values. For z from 4 to 30 the plate starts at 4 and may travel from -6 to 30.
    if (!objects.empty() && objects.front()) {
        objects.front()->ComputeBoundingBox();
        objects.front()->GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
        m_fPlaneHeight = zmin;
        m_fLowerLimit = zmin - 10.0f;
        m_fUpperLimit = zmax;
        if (CToolWindow* w = GetWindow()) {
            w->SetCheck(IdNone, 1);
            w->SetCheck(IdMilling, 0);
            w->SetCheck(IdRP, 0);
            w->SetItemText(IdThickness, "0.5");
            w->SetCheck(IdKeepOldData, orvena::document::KeepOldDataPreset(*this) == 1 ? 1 : 0);
            w->SetCheck(IdApplyBase, 0);
        }
    } else if (m_pTargetMesh) {
        // Here the box only centres the plate in x and y; height and limits stay as
        // SetModelCreation set them.
        m_pTargetMesh->ComputeBoundingBox();
        m_pTargetMesh->GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    }
    // Comes after the height has been settled, since BuildPlaneMesh places the outline at
    // m_fPlaneHeight.
    BuildPlaneMesh(xmin, xmax, ymin, ymax);
    UpdateSideView();
    if (!objects.empty() && m_pView)
        m_pView->RedrawNow();
    return true;
}

// ---- the plate ---------------------------------------------------------------------------------

void CCreateModelClipDlg::BuildPlaneMesh(float xmin, float xmax, float ymin, float ymax)
{
    // Moves the outline so that the middle of its box lies over the middle of the given box. The
    // plate is not fitted to the model's size; that is left to the wheel.
    const auto& outline = Outline();
    float oxmin = outline[0][0], oxmax = oxmin, oymin = outline[0][1], oymax = oymin;
    for (const auto& p : outline) {
        oxmin = std::min(oxmin, p[0]);
        oxmax = std::max(oxmax, p[0]);
        oymin = std::min(oymin, p[1]);
        oymax = std::max(oymax, p[1]);
    }
    const float sx = (xmin + xmax) / 2.0f - (oxmin + oxmax) / 2.0f;
    const float sy = (ymin + ymax) / 2.0f - (oymin + oymax) / 2.0f;
    CObjPtCloud polygon;
    for (const auto& p : outline) {
        const float position[3] = {p[0] + sx, p[1] + sy, m_fPlaneHeight};
        polygon.m_vPoints.push_back(CORVAPt::At(position));
    }
    polygon.ComputeBoundingBox();
    // This centre is the pivot for RotatePlane and ScalePlane; MovePlane shifts it along with the
    // plate.
    polygon.GetCenter(m_fPlaneCenter);

    const float normal[3] = {0.0f, 0.0f, 1.0f};
    CObjTriMesh triangulated;
    CORVAMeshPolygon triangulator;
    // Emptied first, so a failed triangulation leaves no old plate behind. MovePlane and Draw test
    // for the empty mesh.
    m_PlaneMesh = CObjTriMesh();
    if (triangulator.TriangulatePolygon(polygon, triangulated, normal) != 0)
        return;
    CORVARefineMesh refiner;
    // Refines to half the average edge length of the first triangulation, so the target follows
    // the size of the outline's triangles.
    refiner.RefineToEdgeLength(triangulated, m_PlaneMesh, 0.5f * triangulated.GetAverageEdgeLength(), nullptr);
    // Puts all vertices, including those added by refinement, at exactly one height. MovePlane
    // relies on this when it takes the first vertex as the height of the whole plate.
    for (CORVAPt& p : m_PlaneMesh.m_vPoints)
        p.z = m_fPlaneHeight;
    m_PlaneMesh.ComputeBoundingBox();
}

// The plate counts as seen from the side when the z part of the view direction is below
// SideViewLimit. This selects between turning, shifting and scaling in the plane and moving in
// height. Without a view the flag keeps its last value.
void CCreateModelClipDlg::UpdateSideView()
{
    if (!m_pView)
        return;
    float direction[3] = {0.0f, 0.0f, 1.0f};
    m_pView->GetViewDirection(direction);
    m_bSideView = std::fabs(direction[2]) < SideViewLimit ? 1 : 0;
}

// Refreshes the bounding box of the mesh; the pivot m_fPlaneCenter is not touched.
void CCreateModelClipDlg::RecomputeCenter() { m_PlaneMesh.ComputeBoundingBox(); }

// Turns the plate about the vertical axis through its pivot. Does nothing in the side view, where
// a drag has no meaning as a turn in the plane.
void CCreateModelClipDlg::RotatePlane(int dx, int dy)
{
    if (m_bSideView || !m_pView)
        return;
    int width = 0, height = 0;
    m_pView->GetClientSize(width, height);
    // The size is a divisor below, so an empty client area has to be refused.
    if (width <= 0 || height <= 0)
        return;
    const float a = static_cast<float>(dy) * kPi / static_cast<float>(height);
    const float b = -static_cast<float>(dx) * kPi / static_cast<float>(width);
    // Only the stronger direction counts, and a drag across the full window is half a turn. In an
    // 800 by 600 window, dx = 40 gives -9 degrees and dy = 10 gives 3, so the plate turns by -9.
    const float angle = std::fabs(a) > std::fabs(b) ? a : b;
    const float c = std::cos(angle), s = std::sin(angle);
    for (CORVAPt& p : m_PlaneMesh.m_vPoints) {
        // Both offsets are taken before p.x is overwritten; using the new p.x for p.y would
        // distort the plate.
        const float x = p.x - m_fPlaneCenter[0], y = p.y - m_fPlaneCenter[1];
        p.x = m_fPlaneCenter[0] + c * x - s * y;
        p.y = m_fPlaneCenter[1] + s * x + c * y;
    }
    m_PlaneMesh.ComputeBoundingBox();
    orvena::document::tools::RedrawOverlays(m_pDoc);
}

// Shifts the plate by the difference of two world points: in height alone when seen from the side,
// otherwise in x and y alone, so that a drag from above cannot change the clipping height.
void CCreateModelClipDlg::MovePlane(const float from[3], const float to[3])
{
    if (m_PlaneMesh.m_vPoints.empty())
        return;
    const float z = m_PlaneMesh.m_vPoints.front().z;
    float dx = 0.0f, dy = 0.0f, dz = 0.0f;
    if (m_bSideView) {
        dz = to[2] - from[2];
        // The step is shortened, not refused, so the plate comes to rest on the limit. At z = 4
        // with a lower limit of -6, a step of -15 becomes -10.
        if (z + dz < m_fLowerLimit)
            dz = m_fLowerLimit - z;
        if (z + dz > m_fUpperLimit)
            dz = m_fUpperLimit - z;
    } else {
        dx = to[0] - from[0];
        dy = to[1] - from[1];
    }
    for (CORVAPt& p : m_PlaneMesh.m_vPoints) {
        p.x += dx;
        p.y += dy;
        p.z += dz;
    }
    // The pivot has to follow, or the next turn or scaling would swing the plate around its old
    // place.
    m_fPlaneCenter[0] += dx;
    m_fPlaneCenter[1] += dy;
    m_fPlaneCenter[2] += dz;
    m_PlaneMesh.ComputeBoundingBox();
    orvena::document::tools::RedrawOverlays(m_pDoc);
}

void CCreateModelClipDlg::ScalePlane(float factor)
{
    // The test comes before the step: the step that crosses a limit is
    // still taken, every later one is refused.
    if (m_fScale > 2.0f || m_fScale < 0.5f)
        return;
    m_fScale *= factor;
    for (CORVAPt& p : m_PlaneMesh.m_vPoints) {
        p.x = m_fPlaneCenter[0] + (p.x - m_fPlaneCenter[0]) * factor;
        p.y = m_fPlaneCenter[1] + (p.y - m_fPlaneCenter[1]) * factor;
        // The plate is flat and its pivot lies at the same height, so this difference is 0 and
        // scaling leaves the height alone.
        p.z = m_fPlaneCenter[2] + (p.z - m_fPlaneCenter[2]) * factor;
    }
    m_PlaneMesh.ComputeBoundingBox();
    orvena::document::tools::RedrawOverlays(m_pDoc);
}

// ---- drags, wheel, keys ------------------------------------------------------------------------

bool CCreateModelClipDlg::Unproject(int x, int y, float world[3])
{
    // Returns false without a view. UnprojectDepth is the same for each call, so differences
    // between two results are comparable during a drag.
    return m_pView && m_pView->ClientToWorldAtDepth(x, y, UnprojectDepth, world);
}

void CCreateModelClipDlg::OnDragBegin(int x, int y)
{
    UpdateSideView();
    m_nDragState = DragRotating;
    m_nLastX = x;
    m_nLastY = y;
}

void CCreateModelClipDlg::OnDragMove(int x, int y, int)
{
    // A move without a matching begin, or during the other kind of drag, starts a rotation from
    // this position; the plate does not jump by the distance from an old one.
    if (m_nDragState != DragRotating) {
        OnDragBegin(x, y);
        return;
    }
    if (x != m_nLastX || y != m_nLastY)
        RotatePlane(x - m_nLastX, y - m_nLastY);
    m_nLastX = x;
    m_nLastY = y;
}

void CCreateModelClipDlg::OnDragEnd(int x, int y) { EndRotate(x, y); }

void CCreateModelClipDlg::EndRotate(int x, int y)
{
    if (m_nDragState != DragRotating)
        return;
    // Applies what the pointer travelled after the last move event, so the plate ends where the
    // button was released.
    if (x != m_nLastX || y != m_nLastY)
        RotatePlane(x - m_nLastX, y - m_nLastY);
    RecomputeCenter();
    m_nDragState = DragNone;
}

void CCreateModelClipDlg::OnDrag2Begin(int x, int y)
{
    UpdateSideView();
    m_nDragState = DragMoving;
    if (!Unproject(x, y, m_fLastWorld))
        m_fLastWorld[0] = m_fLastWorld[1] = m_fLastWorld[2] = 0.0f;
    m_nLastX = x;
    m_nLastY = y;
}

void CCreateModelClipDlg::OnDrag2Move(int x, int y, int)
{
    // Same rule as in OnDragMove, for the moving drag.
    if (m_nDragState != DragMoving) {
        OnDrag2Begin(x, y);
        return;
    }
    if (x == m_nLastX && y == m_nLastY)
        return;
    m_nLastX = x;
    m_nLastY = y;
    float w[3];
    // m_fLastWorld stays unchanged on failure, so the next successful move also covers the
    // distance missed here.
    if (!Unproject(x, y, w))
        return;
    MovePlane(m_fLastWorld, w);
    for (int k = 0; k < 3; ++k)
        m_fLastWorld[k] = w[k];
}

void CCreateModelClipDlg::OnDrag2End(int x, int y) { EndMove(x, y); }

// Mirrors EndRotate: takes up the remaining travel, then ends the drag. A release while no moving
// drag is active is ignored.
void CCreateModelClipDlg::EndMove(int x, int y)
{
    if (m_nDragState != DragMoving)
        return;
    float w[3];
    if ((x != m_nLastX || y != m_nLastY) && Unproject(x, y, w))
        MovePlane(m_fLastWorld, w);
    RecomputeCenter();
    m_nDragState = DragNone;
}

bool CCreateModelClipDlg::OnMouseWheel(int keyFlags, int delta, int, int)
{
    // False leaves the event unhandled, which keeps Shift and wheel free for transforming the
    // view.
    if (keyFlags & MouseKeyShift)
        return false;
    UpdateSideView();
    // The cast restores the sign of a delta passed as an unsigned 16-bit word. A notch of 120
    // scales by about 1.033; 65416 becomes -120 and scales by about 0.967. In the side view the
    // wheel is consumed without effect.
    if (!m_bSideView)
        ScalePlane(1.0f + static_cast<float>(static_cast<int16_t>(delta)) / 3600.0f);
    return true;
}

// Enter takes the same path as the OK button. Escape closes through PostNcDestroy, with the same
// result as Cancel.
void CCreateModelClipDlg::OnKeyDown(int virtualKey, int, int)
{
    if (virtualKey == KeyEnter)
        OnBnClickedOk();
    else if (virtualKey == VirtualKeyEscape)
        DestroyWindow();
}

// ---- OK, Cancel, closing -----------------------------------------------------------------------

void CCreateModelClipDlg::OnBnClickedOk()
{
    // Keeps a repeated Enter or click from creating a second result once the window is gone.
    if (IsWindowDestroyed())
        return;
    auto& ui = orvena::platform::Ui();
    if (!objects.empty()) {
        CToolWindow* w = GetWindow();
        // The tool works on the first selected object, and only if it is a triangle mesh;
        // otherwise OK does nothing and the dialog stays open.
        CObjTriMesh* model = dynamic_cast<CObjTriMesh*>(objects.front());
        if (!w || !model)
            return;
        float thickness = 0.0f;
        if (!NumericLocale::ParseFloat(w->GetItemText(IdThickness), thickness)) {
            ui.Message(orvena::platform::NotNumericMessage, orvena::platform::MsgButtons::Ok);
            return;
        }
        // The tests run in order and a later one wins: None or no check gives -1, Milling 0 and RP
        // 1.
        int mode = -1;
        if (w->GetCheck(IdNone) == 1)
            mode = -1;
        if (w->GetCheck(IdMilling) == 1)
            mode = 0;
        if (w->GetCheck(IdRP) == 1)
            mode = 1;
        m_nMode = mode;
        m_fThickness = thickness;
        m_nKeepOldData = w->GetCheck(IdKeepOldData) == 1 ? 1 : 0;
        m_nBase = w->GetCheck(IdApplyBase) == 1 ? 1 : 0;
        // Works on a copy, so a failed run leaves the selected model as it was and the user can
        // adjust the plate and try again.
        auto result = std::make_unique<CObjTriMesh>(*model);
        orvena::document::tools::SetStatus(m_pApp, "Creating Model...", 0);
        CORVACreateModelNew unifier;
        const int rc = unifier.UnifyZLevel(*result, m_nMode, m_fThickness, m_nBase, m_PlaneMesh);
        // Reset before the result is tested, so the "Creating Model..." text does not remain
        // behind the error message.
        orvena::document::tools::SetStatus(m_pApp, "Ready", 0);
        if (rc != CORVACreateModelNew::Success) {
            ui.Message(kUnifyError, orvena::platform::MsgButtons::Ok);
            return;
        }
        if (m_pDoc) {
            m_pDoc->BeginUndoStep("Unify Z-Level");
            // Ownership leaves the unique_ptr here; the pointer is still used below to set display
            // mode and status. Without a document nothing is released and the copy is freed on
            // return.
            CObjTriMesh* raw = result.release();
            m_pDoc->AddObject(model, raw, m_nKeepOldData);
            raw->SetDisplayMode(kResultDisplayMode);
            raw->SetStatus(kResultStatus);
            m_pDoc->UpdateAllViews(0);
        }
        m_bDone = 1;
        DestroyWindow();
        return;
    }
    if (!m_pTargetMesh)
        return;
    // The jaw model is unified as a copy and taken over only on success, so
    // a failure leaves it as the model creation built it.
    auto result = std::make_unique<CObjTriMesh>(*m_pTargetMesh);
    orvena::document::tools::SetStatus(m_pApp, "Creating Model...", 0);
    CORVACreateModelNew unifier;
    // Mode and thickness are those of SetModelCreation, and the base option is fixed at 0, as
    // there are no dialog controls to read in this run.
    const int rc = unifier.UnifyZLevel(*result, m_nMode, m_fThickness, 0, m_PlaneMesh);
    orvena::document::tools::SetStatus(m_pApp, "Ready", 0);
    if (rc != CORVACreateModelNew::Success) {
        ui.Message(kUnifyError, orvena::platform::MsgButtons::Ok);
        return;
    }
    m_pTargetMesh = std::move(result);
    AddJawModel();
    // Set before the window closes, because PostNcDestroy reads it to decide whether the jaw model
    // still has to be added.
    m_bDone = 1;
    DestroyWindow();
}

void CCreateModelClipDlg::OnBnClickedCancel() { DestroyWindow(); }

// Hands the jaw model to the document. The release leaves m_pTargetMesh null, so a second call
// returns at once and the model cannot be added twice.
void CCreateModelClipDlg::AddJawModel()
{
    if (!m_pTargetMesh || !m_pDoc)
        return;
    CObjTriMesh* raw = m_pTargetMesh.release();
    m_pDoc->AddObject(m_pSourceObject, raw, m_nKeepOldData);
    raw->SetDisplayMode(kResultDisplayMode);
    raw->SetStatus(kResultStatus);
    m_pDoc->UpdateAllViews(0);
}

void CCreateModelClipDlg::PostNcDestroy()
{
    // Leaving without OK in the run without selected objects still delivers the jaw model, just
    // without the unified level; the result of the model creation is not lost.
    if (objects.empty() && !m_bDone)
        AddJawModel();
    // Ends the interaction mode that the constructor and OnInitDialog set on the view.
    if (m_pView)
        m_pView->EndInteractionMode(true);
    CInteractionDlg::PostNcDestroy();
}

// ---- the overlay -------------------------------------------------------------------------------

void CCreateModelClipDlg::Draw()
{
    orvena::document::tools::SetStatus(m_pApp,
                                       objects.empty() ? orvena::document::tools::LoadString(m_pApp, kHintWithEnter,
                                                                                             kHintWithEnterText)
                                                       : orvena::document::tools::LoadString(m_pApp, kHintWithoutEnter,
                                                                                             kHintWithoutEnterText),
                                       1);
    if (m_PlaneMesh.m_vPoints.empty())
        return;
    // The view may have been turned since the last drag, so the flag is renewed before it chooses
    // the colour.
    UpdateSideView();
    // Saves the state groups changed below, including the lighting group for the material
    // settings, so the overlay does not leak into objects drawn later.
    glPushAttrib(GL_DEPTH_BUFFER_BIT | GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LIGHTING_BIT | GL_POINT_BIT | GL_LINE_BIT |
                 GL_COLOR_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    // The tracked parameter is chosen before tracking is enabled; otherwise the current colour
    // would first be written into whatever parameter was selected before.
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The colour tells the user what a drag will do: orange for moving in height, purple for
    // turning and shifting in the plane.
    if (m_bSideView)
        glColor4f(1.0f, 0.5f, 0.0f, 0.3f);
    else
        glColor4f(0.6666f, 0.0f, 0.6666f, 0.3f);
    glBegin(GL_TRIANGLES);
    for (const CORVAMeshTri& t : m_PlaneMesh.m_vTriangles)
        for (int k = 0; k < 3; ++k) {
            const CORVAPt& p = m_PlaneMesh.m_vPoints[t.Corner(k)];
            // One upward normal serves all corners, because the drags and the wheel keep the plate
            // horizontal.
            glNormal3f(0.0f, 0.0f, 1.0f);
            glVertex3f(p.x, p.y, p.z);
        }
    glEnd();
    glDisable(GL_BLEND);
    glDisable(GL_COLOR_MATERIAL);
    const float back[4] = {0.3f, 0.3f, 0.3f, 1.0f};
    glMaterialfv(GL_BACK, GL_DIFFUSE, back);
    glPointSize(3.0f + orvena::document::tools::DefaultPointSize(m_pApp));
    glBegin(GL_LINE_LOOP);
    // The border is drawn through the leading vertices, which relies on triangulation and
    // refinement keeping the outline points first and in order. The minimum keeps the loop inside
    // a mesh with fewer points.
    const int n = std::min<int>(OutlinePoints, static_cast<int>(m_PlaneMesh.m_vPoints.size()));
    for (int i = 0; i < n; ++i) {
        const CORVAPt& p = m_PlaneMesh.m_vPoints[i];
        glVertex3f(p.x, p.y, p.z);
    }
    glEnd();
    glLineWidth(1.0f);
    glPopAttrib();
}
