// The engrave tool: the label laid onto the tray at the pick, its drags,
// turns and sizes on the surface, and OK through the Booleans.
#include "tray/wizard/CKerbixEngraveDlg.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "core/CORVAApp.h"
#include "core/CORVAMathCore.h"
#include "core/CORVAQTrafo.h"
#include "core/NumericLocale.h"
#include "core/Vec3.h"
#include "document/MeshFileSupport.h"
#include "mesh/topology/CORVAMeshBoundaries.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "modelling/CORVAConstruct.h"
#include "modelling/LetteringOutline.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAWorkflowState.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/Services.h"
#include "tray/core/CORVAKerbixCore_TrayHelpers.h"
#include "tray/core/CRetentionAreaHost.h"
#include "tray/core/StepToolSupport.h"
#include "tray/core/TrayFlaws.h"
#include "volume/booleans/CORVABoole.h"

// MinMaterialWidth is both the width the outline is fit to and the material DepthAt tries to leave
// under a groove. It has to lie above the tray's thin limit, and a value at or below it stops the
// build.
static_assert(CKerbixEngraveDlg::MinMaterialWidth > TrayThinLimit);

namespace {

using orvena::core::Copy3;
using orvena::core::Cross3;
using orvena::core::Dot3;
using orvena::core::Sub3;

constexpr const char* kTrayName = "MergedTray";
constexpr int kHintString = 129;
constexpr int kUntitledString = 169;
constexpr int kReadyString = 201;
constexpr int kProcessingString = 204;
constexpr int kTextFailedString = 422;
constexpr int kEngraveFailedString = 423;
constexpr int kUndoString = 424;
constexpr int kLeavesThinString = 61363;
constexpr int kFoldsTrayString = 61364;
constexpr const char* kFoldsTrayText =
    "The lettering would fold the tray's surface or make it cross itself here. Move "
    "it to a flatter place or make it smaller, then press OK again.";

// What the lettering must not add to the tray round it, and how far round
// the text solid the tray is inspected for it (the far side of a thin wall
// lies well inside).
constexpr TrayFlawChecks kLetteringChecks = TrayCheck(TrayFlawKind::ThinMaterial) | TrayCheck(TrayFlawKind::Folds) |
                                            TrayCheck(TrayFlawKind::Crossings);
constexpr float kLetteringCheckMargin = 2.0f;

constexpr float kHoverColour[3] = {0.2f, 1.0f, 0.5f};
constexpr float kTextColour[3] = {0.0f, 0.5f, 0.3f};

}   // namespace

CKerbixEngraveDlg::CKerbixEngraveDlg() : CStepToolDlg(Template) { pickMode = PickModeObjects; }

CKerbixEngraveDlg::~CKerbixEngraveDlg() = default;

CKerbixEngraveDlg* CKerbixEngraveDlg::Open(CInteractionDlg* owner)
{
    auto* tool = new CKerbixEngraveDlg;
    return OpenStepTool(tool, owner, tool->m_pEnded, Template);
}

void CKerbixEngraveDlg::SetStatus(int id, const char* english, int pane)
{
    // A negative id clears the pane, and the English text is then ignored.
    if (m_pApp)
        m_pApp->SetStatusText(id < 0 ? std::string() : Text(id, english), pane);
}

std::string CKerbixEngraveDlg::GetLabel() const
{
    return GetWindow() ? GetWindow()->GetItemText(IdLabel) : std::string();
}

// Without a window the lettering counts as raised.
bool CKerbixEngraveDlg::IsSunken() const { return GetWindow() && GetWindow()->GetCheck(IdSunken) == 1; }

// ---- the dialog ----------------------------------------------------------------------------

bool CKerbixEngraveDlg::OnInitDialog()
{
    // An object of that name but of another type gives null and is treated as no tray.
    m_pTray = m_pDoc ? dynamic_cast<CObjTriMesh*>(m_pDoc->GetObjects().FindByName(kTrayName)) : nullptr;
    if (m_pTray)
        SetObjectList({m_pTray});
    CInteractionDlg::OnInitDialog();
    // Without a tray there is nothing to engrave: the tool ends at once and
    // the document stays as it was. The object may be gone after
    // DestroyWindow, so nothing follows it.
    if (!m_pTray || m_pTray->GetNumTriangles() == 0) {
        m_pTray = nullptr;
        DestroyWindow();
        return true;
    }
    m_bStarted = true;
    Reposition();
    // Finish sets this to 1 once its undo step exists, so a cancelled tool leaves -1 behind.
    m_pDoc->m_nToolUndoState = -1;
    CToolWindow* window = GetWindow();
    window->EnableControl(IDOK, false);
    std::string label(orvena::document::Trim(m_pDoc->m_Order.m_strPatient));
    if (label.empty())
        label = Text(kUntitledString, "Untitled");
    // Filling the edit builds no text yet: OnLabelChange does nothing until the text is placed,
    // and PlaceText reads the label itself.
    window->SetItemText(IdLabel, label);
    window->SetCheck(IdSunken, 1);
    SetStatus(kHintString, "LMB to pick, mouse to transform view, DoubleClick LMB to end", 1);
    RedrawAllViews();
    return true;
}

void CKerbixEngraveDlg::Reposition()
{
    if (CToolWindow* window = GetWindow(); window && !IsWindowDestroyed())
        window->DockBottomLeft(m_pView, DockMargin);
}

void CKerbixEngraveDlg::OnLabelChange()
{
    if (m_bPlaced)
        RebuildText();
}

void CKerbixEngraveDlg::OnCommand(int id, int notifyCode)
{
    if (id == IdLabel && notifyCode == NotifyEditChange)
        OnLabelChange();
    // Sunken and raised lettering are fit differently: the text shown is
    // the one OK will make.
    if (id == IdSunken && notifyCode == NotifyClicked && m_bPlaced)
        RebuildText();
}

void CKerbixEngraveDlg::OnOK()
{
    if (!IsWindowDestroyed())
        Finish();
}

void CKerbixEngraveDlg::HandleToolCommand(int code, const std::string& text)
{
    if (IsWindowDestroyed())
        return;
    switch (code) {
    case CommandCancel:
        DestroyWindow();
        break;
    case CommandOk:
        Finish();
        break;
    case CommandLabel:
        // The text goes into the edit first because RebuildText reads the label back from there.
        GetWindow()->SetItemText(IdLabel, text);
        OnLabelChange();
        break;
    default:
        break;
    }
}

void CKerbixEngraveDlg::OnWizardMessage(int code, void* pointer)
{
    // The pointer must be null or point to a std::string; null counts as an empty text.
    const auto* text = static_cast<const std::string*>(pointer);
    HandleToolCommand(code, text ? *text : std::string());
}

void CKerbixEngraveDlg::OnKeyDown(int virtualKey, int, int)
{
    if (virtualKey == KeyEscape && !IsWindowDestroyed())
        DestroyWindow();
}

void CKerbixEngraveDlg::Finish()
{
    // The wizard's OK is disabled until the text is placed; a command that
    // arrives before has nothing to apply.
    if (!m_bPlaced || !m_pTray || !m_pDoc)
        return;
    // The lettering is fit for the kind it was built as; the check box may
    // have changed since.
    if (IsSunken() != m_bMeshSunken && RebuildText() != 0) {
        orvena::platform::Ui().Message(Text(kEngraveFailedString, "Error engraving basis!"));
        return;
    }
    int result = -1;
    // The result is built beside the tray, which stays untouched until the checks have passed.
    // Each early return below frees it and leaves the tool open, so the text can be moved and OK
    // pressed again.
    auto engraved = std::make_unique<CObjTriMesh>();
    {
        // This inner block ends the wait cursor and resets the view's cursor before a message box
        // can open.
        orvena::platform::WaitCursor wait;
        if (m_pView)
            m_pView->SetCursorMode(2);
        SetStatus(kProcessingString, "Processing...", 0);
        CORVABoole boole;
        result = IsSunken() ? boole.Subtract(*m_pTray, m_TextSolid, *engraved)
                            : boole.Unite(*m_pTray, m_TextSolid, *engraved);
        // The cut's seam round the lettering keeps needles and caps of no
        // area, and knife edges where a groove's wall meets a bent surface
        // at a sharp angle: both are mended as round a hole.
        if (result == 0) {
            kerbix_tray::MendSeamNeedles(*engraved, m_TextSolid);
            std::vector<CObjTriMesh*> bodies = {&m_TextSolid};
            kerbix_tray::MendSeamFlawSpots(*engraved, bodies);
        }
        if (m_pView)
            m_pView->SetCursorMode(0);
        SetStatus(kReadyString, "Ready", 0);
        if (m_pApp)
            m_pApp->SetProgress(0);
    }
    if (result < 0) {
        // Lettering laid over a sharp crease can cross itself, and the cut
        // then fails: the technician is told where the fault lies.
        if (CORVAMeshFunc().FindSelfIntersections(m_TextSolid, nullptr) == 1)
            orvena::platform::Ui().Message(Text(kFoldsTrayString, kFoldsTrayText));
        else
            orvena::platform::Ui().Message(Text(kEngraveFailedString, "Error engraving basis!"));
        return;
    }
    if (ReportFlawsAdded(*engraved))
        return;
    // The undo step is opened before the exchange so that the exchange belongs to it.
    m_pDoc->BeginUndoStep(Text(kUndoString, "Engrave Basis"));
    m_pDoc->AddObject(m_pTray, engraved.release(), 0);
    // The document holds the result now; the tool drops its pointer so that nothing later works on
    // the tray it has cut.
    m_pTray = nullptr;
    m_pDoc->m_nToolUndoState = 1;
    m_pDoc->m_bChanged = 1;
    if (m_pDoc->m_pWorkflowDlg)
        m_pDoc->m_pWorkflowDlg->AutosaveProgress(0);
    // Comes last, as the object may be gone once this returns.
    DestroyWindow();
}

// Compares the tray before and after the cut near the text solid, so flaws the tray already had
// don't block the lettering. True means that something was added and the user has been told;
// Finish then gives up the result.
bool CKerbixEngraveDlg::ReportFlawsAdded(const CObjTriMesh& engraved)
{
    // Where the lettering crosses a strongly curved part of the tray (a
    // crease, a crown's relief), its walls meet the surface at an acute
    // angle and can leave ribs thinner than the tray may be.
    double thinnest = 0.0;
    std::vector<TrayFlawKind> added;
    {
        orvena::platform::WaitCursor wait;
        added = kerbix_tray::FlawsAddedNear(*m_pTray, engraved, m_TextSolid, kLetteringCheckMargin, kLetteringChecks,
                                            &thinnest);
    }
    if (added.empty())
        return false;
    // Thin material takes precedence over folds and crossings, as its message can name a width.
    // Only one message is shown even when several kinds were added.
    if (std::find(added.begin(), added.end(), TrayFlawKind::ThinMaterial) != added.end()) {
        // A translation of this string has to keep exactly one floating-point placeholder, which
        // takes the thinnest width.
        orvena::platform::Ui().Message(NumericLocale::Format(
            Text(kLeavesThinString,
                 "The lettering would leave the tray thinner than 0.45 mm here (the thinnest %.2f mm). Move it to a "
                 "flatter place or make it smaller, then press OK again.")
                .c_str(),
            thinnest));
    } else {
        orvena::platform::Ui().Message(Text(kFoldsTrayString, kFoldsTrayText));
    }
    return true;
}

void CKerbixEngraveDlg::PostNcDestroy()
{
    // Cleared first: the label, check box, mouse move and wheel handlers test it and do nothing
    // from here on.
    m_bPlaced = false;
    EndInteraction();
    m_vOutlineLoops.clear();
    RedrawAllViews();
    HandBackStepTool(this, m_pEnded, ToolCode, 1);
}

// ---- placement -----------------------------------------------------------------------------

void CKerbixEngraveDlg::OnObjectPicked(CORVAObject* object, int, int elementIndex, const float hitPoint[3], int)
{
    // Only the first successful pick on the tray places the text; after that it is moved by
    // dragging. If placement fails m_bPlaced stays false, so the next pick tries again.
    if (m_bPlaced || !m_bStarted || !m_pTray || object != m_pTray)
        return;
    // Stored before PlaceText, because GetSurfaceNormal falls back on this triangle.
    m_nPickedTriangle = elementIndex;
    PlaceText(hitPoint);
}

int CKerbixEngraveDlg::PlaceText(const float point[3])
{
    if (!m_pTray->GetMeshGrid(m_pTray->GetAverageEdgeLength()))
        return -1;
    // The radius query of the normal takes only vertices with tag 0.
    for (CORVAPt& p : m_pTray->m_vPoints)
        p.tag = 0;
    Copy3(point, m_fAnchor);
    const auto fail = [this] {
        orvena::platform::Ui().Message(Text(kTextFailedString, "Constructing 3D text failed!"));
        return -1;
    };
    m_TextMesh.Clear();
    const std::string label = GetLabel();
    const bool sunken = IsSunken();
    if (MakeTextMesh(label, sunken, m_TextMesh) != 0)
        return fail();
    // The label, size and kind the mesh was made for. RebuildText compares against them to decide
    // whether the mesh can be kept.
    m_strMeshLabel = label;
    m_fMeshSize = m_fTextSize;
    m_bMeshSunken = sunken;
    TakeOutlineLoops();
    // Without a view the text reads along the world x axis; with one it starts out level on the
    // screen.
    float right[3] = {1.0f, 0.0f, 0.0f};
    if (m_pView)
        m_pView->GetOpenGL().GetRightVector(right);
    Copy3(right, m_fRight);
    // The order matters: the normal is taken at the anchor, the reading direction is made
    // perpendicular to that normal, and the solid is laid out by all three.
    GetSurfaceNormal(m_fAnchor, m_fNormal);
    ProjectRightDirection();
    if (BuildTextSolid() != 0)
        return fail();
    // Dragging and the wheel work only while this is set, so they respond right after the pick
    // without a mouse move in between.
    m_bHover = true;
    if (m_pView)
        m_pView->EndInteractionMode(false);
    SetStatus(-1, "", 1);
    m_bPlaced = true;
    GetWindow()->EnableControl(IDOK, true);
    if (auto* wizard = dynamic_cast<CRetentionAreaHost*>(parentTool))
        wizard->EnablePanelControl(IdWizardOk, true);
    RedrawAllViews();
    return 0;
}

void CKerbixEngraveDlg::GetSurfaceNormal(const float point[3], float normal[3])
{
    normal[0] = normal[1] = normal[2] = 0.0f;
    CORVAMeshGrid* grid = m_pTray->GetMeshGrid(m_pTray->GetAverageEdgeLength());
    std::vector<CORVAPt*> near;
    if (grid)
        grid->GetVerticesInRadius(point[0], point[1], point[2], near, NormalRadius);
    // Each vertex counts the same whatever its distance, which evens out small relief under the
    // text.
    for (const CORVAPt* p : near) {
        normal[0] += p->nx;
        normal[1] += p->ny;
        normal[2] += p->nz;
    }
    if (m_pMathCore->Normalize(normal[0], normal[1], normal[2]) == 0)
        return;
    // A coarse tray can leave no vertex within the radius (or normals that
    // cancel): the picked triangle's own normal stands in.
    if (m_nPickedTriangle >= 0 && m_nPickedTriangle < m_pTray->GetNumTriangles()) {
        m_pTray->ComputeTriangleNormalAt(m_nPickedTriangle, normal);
        if (m_pMathCore->Normalize(normal[0], normal[1], normal[2]) == 0)
            return;
    }
    // The last resort is the world z axis, so the caller gets a unit vector in any case.
    normal[0] = normal[1] = 0.0f;
    normal[2] = 1.0f;
}

// The normal at one point of one triangle, where GetSurfaceNormal averages over a neighbourhood.
// An invalid triangle, or one without area, gives the text's own normal.
void CKerbixEngraveDlg::SurfaceNormalAt(int triangle, const float point[3], float normal[3]) const
{
    Copy3(m_fNormal, normal);
    if (triangle < 0 || triangle >= m_pTray->GetNumTriangles())
        return;
    const CORVAMeshTri& t = m_pTray->m_vTriangles[static_cast<size_t>(triangle)];
    const CORVAPt* corner[3] = {&m_pTray->m_vPoints[static_cast<size_t>(t.i0)],
                                &m_pTray->m_vPoints[static_cast<size_t>(t.i1)],
                                &m_pTray->m_vPoints[static_cast<size_t>(t.i2)]};
    // The corners' normals weighted by the point's barycentric coordinates:
    // the areas of the sub-triangles opposite each corner.
    float face[3], e1[3], e2[3];
    Sub3(&corner[1]->x, &corner[0]->x, e1);
    Sub3(&corner[2]->x, &corner[0]->x, e2);
    Cross3(e1, e2, face);
    // The cross product's length is twice the area. The sub-triangles below are measured the same
    // way, so the factor of two cancels in the weights.
    const float area = std::sqrt(Dot3(face, face));
    // Written as a negation so that NaN is turned away along with zero.
    if (!(area > 0.0f))
        return;
    float sum[3] = {0.0f, 0.0f, 0.0f};
    for (int k = 0; k < 3; ++k) {
        float a[3], b[3], c[3];
        Sub3(&corner[(k + 1) % 3]->x, point, a);
        Sub3(&corner[(k + 2) % 3]->x, point, b);
        Cross3(a, b, c);
        // At the triangle's centroid each weight is 1/3; at corner 0 the weights are 1, 0 and 0.
        // They are unsigned, so they sum to 1 only for a point inside the triangle.
        const float w = std::sqrt(Dot3(c, c)) / area;
        sum[0] += w * corner[k]->nx;
        sum[1] += w * corner[k]->ny;
        sum[2] += w * corner[k]->nz;
    }
    const float length = std::sqrt(Dot3(sum, sum));
    float n[3];
    // Corner normals that cancel, or that together point against the triangle's winding, are
    // discarded in favour of the face normal.
    if (length > 1e-6f && Dot3(sum, face) > 0.0f) {
        for (int k = 0; k < 3; ++k)
            n[k] = sum[k] / length;
    } else {
        for (int k = 0; k < 3; ++k)
            n[k] = face[k] / area;
    }
    Copy3(n, normal);
}

// Averages the vertex normals around the point, so that neighbouring text vertices go down in
// similar directions and the groove's walls stay even. The interpolated normal at the point
// decides which vertices take part, and it is the answer when there is no grid or nothing usable
// remains.
void CKerbixEngraveDlg::DepthDirectionAt(int triangle, const float point[3], float direction[3]) const
{
    float local[3];
    SurfaceNormalAt(triangle, point, local);
    Copy3(local, direction);
    CORVAMeshGrid* grid = m_pTray->GetMeshGrid(m_pTray->GetAverageEdgeLength());
    if (!grid)
        return;
    std::vector<CORVAPt*> near;
    grid->GetVerticesInRadius(point[0], point[1], point[2], near, NormalRadius);
    // The far side of a thin wall lies within the radius too; its normals
    // face away (more than 120° from the surface's here) and are left out.
    float sum[3] = {0.0f, 0.0f, 0.0f};
    for (const CORVAPt* p : near) {
        const float n[3] = {p->nx, p->ny, p->nz};
        // The back of a flat wall has the opposite normal, a product of -1, and is dropped; a
        // surface at a right angle gives 0 and still counts.
        if (Dot3(n, local) > FarSideDot) {
            sum[0] += n[0];
            sum[1] += n[1];
            sum[2] += n[2];
        }
    }
    const float length = std::sqrt(Dot3(sum, sum));
    if (length > 1e-6f)
        for (int k = 0; k < 3; ++k)
            direction[k] = sum[k] / length;
}

float CKerbixEngraveDlg::DepthAt(const CORVAMeshGrid& grid, int triangle, const float point[3],
                                 const float direction[3]) const
{
    // The far side of the tray along the depth, from just inside.
    constexpr float kInside = 0.01f;
    // Starting slightly inside keeps the ray from meeting the surface it leaves.
    const float start[3] = {point[0] - kInside * direction[0], point[1] - kInside * direction[1],
                            point[2] - kInside * direction[2]};
    const float back[3] = {-direction[0], -direction[1], -direction[2]};
    const float keep = static_cast<float>(MinMaterialWidth);
    int far = -1;
    float farPoint[3];
    // The search ends at HalfThickness + keep: a wall thicker than that allows the full depth
    // anyway, so a hit further away would change nothing.
    const float reach = grid.IntersectRayWithin(start, back, HalfThickness + keep, far, farPoint);
    // No far side in reach, or only the starting triangle again, means the full depth.
    if (far < 0 || far == triangle || reach < 0.0f)
        return HalfThickness;
    // If keep were 0.5, a far side met after 1.19 would mean a wall of 1.20 and a depth of 0.70,
    // within the clamp's limits. In a very thin wall MinDepth wins and less than keep remains,
    // which is left to the check in ReportFlawsAdded.
    return std::clamp(reach + kInside - keep, MinDepth, HalfThickness);
}

// Removes from the reading direction its part along the normal, by two cross products. With normal
// (0, 0, 1) and direction (0.6, 0, 0.8), w becomes (0, 1, 0) and the result is (1, 0, 0). A
// direction parallel to the normal has no such projection, and m_fRight then stays as it was.
void CKerbixEngraveDlg::ProjectRightDirection()
{
    float w[3];
    Cross3(m_fNormal, m_fRight, w);
    if (m_pMathCore->Normalize(w[0], w[1], w[2]) != 0)
        return;
    float right[3];
    Cross3(w, m_fNormal, right);
    if (m_pMathCore->Normalize(right[0], right[1], right[2]) == 0)
        Copy3(right, m_fRight);
}

int CKerbixEngraveDlg::MakeTextMesh(const std::string& label, bool sunken, CObjTriMesh& mesh) const
{
    CORVAConstruct construct;
    std::vector<CObjPtCloud> outlines;
    std::vector<int> glyphs;
    if (construct.CreateTextPolygons(label, 1.0f, outlines, &glyphs) != 0)
        return -1;
    // Widths are the tray's: the outline is fit in millimetres.
    const auto scale = [&outlines](float factor) {
        for (CObjPtCloud& outline : outlines)
            for (CORVAPt& p : outline.m_vPoints) {
                p.x *= factor;
                p.y *= factor;
            }
    };
    // The outline is created at size 1, enlarged to its real size for the fit and shrunk again
    // afterwards. The mesh thus stays at size 1 for BuildTextSolid to scale, yet its shape depends
    // on the size it was fit at, which is why a new size needs a new mesh.
    scale(m_fTextSize);
    if (orvena::modelling::FitLetteringToWidth(outlines, glyphs, MinMaterialWidth, sunken) != 0)
        return -1;
    scale(1.0f / m_fTextSize);
    return construct.MeshTextOutlines(outlines, 0.1f, mesh);
}

// Has to run after every change of m_TextMesh, as the loops refer to its triangles by edge code.
// It also reshapes that mesh through BluntSharpCorners. An empty mesh leaves no loops.
void CKerbixEngraveDlg::TakeOutlineLoops()
{
    m_vOutlineLoops.clear();
    if (m_TextMesh.GetNumTriangles() == 0)
        return;
    std::vector<CObjPtCloud*> loops;
    CORVAMeshBoundaries boundaries;
    boundaries.GetPartBoundaries(m_TextMesh, loops);
    for (CObjPtCloud* loop : loops)
        m_vOutlineLoops.emplace_back(loop);
    BluntSharpCorners();
}

// Moves vertices of the text mesh itself and leaves the loop points where they are. That is
// enough, because BuildTextSolid reads only the tags of the loop points and takes positions from
// the mesh.
void CKerbixEngraveDlg::BluntSharpCorners()
{
    const int triangles = m_TextMesh.GetNumTriangles();
    const int points = m_TextMesh.GetNumPoints();
    // The triangles around each vertex; moving a vertex changes exactly these.
    std::vector<std::vector<int>> fans(static_cast<size_t>(points));
    for (int t = 0; t < triangles; ++t)
        for (int k = 0; k < 3; ++k) {
            const int v = static_cast<int>(m_TextMesh.m_vTriangles[static_cast<size_t>(t)].Corner(k));
            if (v >= 0 && v < points)
                fans[static_cast<size_t>(v)].push_back(t);
        }
    // Code 7, for example, is triangle 2, corner 1. Codes outside the mesh give -1, and the corner
    // is then skipped.
    const auto vertexOf = [&](int32_t code) {
        if (code < 0 || code / 3 >= triangles)
            return -1;
        return static_cast<int>(m_TextMesh.m_vTriangles[static_cast<size_t>(code / 3)].Corner(code % 3));
    };
    const auto at = [&](int v) -> CORVAPt& { return m_TextMesh.m_vPoints[static_cast<size_t>(v)]; };
    // Twice the signed area of a triangle in the text's plane.
    const auto area = [&](int t) {
        const CORVAMeshTri& tri = m_TextMesh.m_vTriangles[static_cast<size_t>(t)];
        const CORVAPt& a = at(static_cast<int>(tri.i0));
        const CORVAPt& b = at(static_cast<int>(tri.i1));
        const CORVAPt& c = at(static_cast<int>(tri.i2));
        return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    };
    // The unsigned angle at b, so a sharp notch is blunted just like a sharp tip. Coinciding
    // points give 180 degrees and are left alone; the clamp keeps rounding from pushing the cosine
    // out of acos's range.
    const auto cornerDegrees = [&](int a, int b, int c) {
        const double u[2] = {double(at(a).x) - at(b).x, double(at(a).y) - at(b).y};
        const double w[2] = {double(at(c).x) - at(b).x, double(at(c).y) - at(b).y};
        const double lu = std::hypot(u[0], u[1]), lw = std::hypot(w[0], w[1]);
        if (!(lu > 0.0 && lw > 0.0))
            return 180.0;
        return std::acos(std::clamp((u[0] * w[0] + u[1] * w[1]) / (lu * lw), -1.0, 1.0)) * 180.0 / std::numbers::pi;
    };
    for (const auto& loop : m_vOutlineLoops) {
        const int count = loop->GetNumPoints();
        for (int i = 0; i < count && count >= 3; ++i) {
            // The indices wrap round the closed loop. Positions are read afresh for each corner,
            // so a corner sees its predecessor where that was just moved to.
            const int a = vertexOf(loop->m_vPoints[static_cast<size_t>((i + count - 1) % count)].tag);
            const int b = vertexOf(loop->m_vPoints[static_cast<size_t>(i)].tag);
            const int c = vertexOf(loop->m_vPoints[static_cast<size_t>((i + 1) % count)].tag);
            if (a < 0 || b < 0 || c < 0 || cornerDegrees(a, b, c) >= MinCornerDegrees)
                continue;
            // The tip moves towards the middle of its neighbours until its
            // corner is MinCornerDegrees wide, as far as every triangle of its
            // fan keeps its side.
            const CORVAPt tip = at(b);
            // Taken once, along with the copy of the tip, because place overwrites the vertex on
            // every trial.
            const float middle[2] = {0.5f * (at(a).x + at(c).x), 0.5f * (at(a).y + at(c).y)};
            std::vector<float> sides;
            for (const int t : fans[static_cast<size_t>(b)])
                sides.push_back(area(t));
            // With neighbours at (-1, 0) and (1, 0) and the tip at (0, 10), the corner is about 11
            // degrees; a share of 0.1 puts the tip at (0, 1) and makes it 90.
            const auto place = [&](float keep) {
                at(b).x = middle[0] + keep * (tip.x - middle[0]);
                at(b).y = middle[1] + keep * (tip.y - middle[1]);
            };
            // A negative product means that a triangle has flipped over. A triangle must also keep
            // a quarter of its area: one of 0.8 that shrinks to 0.1 is refused.
            const auto fits = [&] {
                const std::vector<int>& fan = fans[static_cast<size_t>(b)];
                for (size_t k = 0; k < fan.size(); ++k)
                    if (area(fan[k]) * sides[k] <= 0.0f || std::fabs(area(fan[k])) < 0.25f * std::fabs(sides[k]))
                        return false;
                return true;
            };
            // Bisection on the share of the tip kept: 1 keeps it, 0 is the middle.
            float wide = 0.0f, narrow = 1.0f;
            // The corner is wide enough at the share wide and too sharp at narrow, and each step
            // halves the gap between them. Thirty steps bring it to about a billionth, beyond what
            // a float can resolve.
            for (int step = 0; step < 30; ++step) {
                const float keep = 0.5f * (wide + narrow);
                place(keep);
                if (cornerDegrees(a, b, c) >= MinCornerDegrees)
                    wide = keep;
                else
                    narrow = keep;
            }
            // The last trial may have been a sharp one, so the tip is set again to the share known
            // to be wide enough.
            place(wide);
            // If the fan doesn't allow the move the tip goes back to where it was; no shorter move
            // is tried.
            if (!fits())
                place(1.0f);
        }
    }
    m_TextMesh.ComputeBoundingBox();
}

// ---- the text solid ------------------------------------------------------------------------

int CKerbixEngraveDlg::BuildTextSolid()
{
    // The solid is closed from three parts: this copy of the text as the top, an inverted copy as
    // the bottom and walls along the outline loops. Point j of the top belongs to point j + n of
    // the bottom, so neither copy may gain, lose or reorder points before the walls are made.
    m_TextSolid = m_TextMesh;
    const int n = m_TextSolid.GetNumPoints();
    // An empty text is valid and gives an empty solid.
    if (m_TextSolid.GetNumTriangles() == 0)
        return 0;
    CORVAMeshGrid* grid = m_pTray->GetMeshGrid(m_pTray->GetAverageEdgeLength());
    if (!grid)
        return -1;
    for (CORVAPt& p : m_TextSolid.m_vPoints) {
        p.x *= m_fTextSize;
        p.y *= m_fTextSize;
        p.z *= m_fTextSize;
    }
    m_TextSolid.ComputeBoundingBox();
    float box[6];
    m_TextSolid.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    const float centre[3] = {(box[0] + box[1]) / 2.0f, (box[2] + box[3]) / 2.0f, (box[4] + box[5]) / 2.0f};
    const float xAxis[3] = {1.0f, 0.0f, 0.0f};
    const float zAxis[3] = {0.0f, 0.0f, 1.0f};
    float R[9], t[3];
    // Puts the centre of the text's box on the anchor, its x axis along the reading direction and
    // its z axis along the normal, so the text is centred on the picked point.
    m_pMathCore->ComputeTransformBetweenAxisPairs(centre, m_fAnchor, xAxis, m_fRight, zAxis, m_fNormal, R, t);
    CORVAQTrafo trafo;
    // The entries go over transposed, 0, 3, 6 first; in plain order the rotation would be
    // reversed.
    trafo.SetFromMatrix(R[0], R[3], R[6], R[1], R[4], R[7], R[2], R[5], R[8], t[0], t[1], t[2]);
    m_TextSolid.Transform(trafo);
    // Copied while the text is still flat, as the loop below takes the top points as they stand
    // here and then overwrites both copies.
    CObjTriMesh lower(m_TextSolid);
    CORVAMeshFunc meshFunc;
    // The bottom has to face away from the top for the closed solid to be oriented consistently.
    if (meshFunc.InvertOrientation(lower) != 0)
        return -1;
    const float down[3] = {-m_fNormal[0], -m_fNormal[1], -m_fNormal[2]};
    for (int j = 0; j < n; ++j) {
        CORVAPt& top = m_TextSolid.m_vPoints[static_cast<size_t>(j)];
        // Each point is lifted along the normal and cast back down, which lays the flat text onto
        // the curved surface.
        const float start[3] = {top.x + CastDistance * m_fNormal[0], top.y + CastDistance * m_fNormal[1],
                                top.z + CastDistance * m_fNormal[2]};
        int triangle = -1;
        float hit[3];
        grid->IntersectRay(start, down, triangle, hit, nullptr);
        // One point that misses the tray, such as a letter hanging over its edge, fails the whole
        // build. The solid is half changed by then, and RebuildText restores its saved copy.
        if (triangle < 0)
            return -1;
        CORVAPt& bottom = lower.m_vPoints[static_cast<size_t>(j)];
        float along[3];
        DepthDirectionAt(triangle, hit, along);
        const float depth = DepthAt(*grid, triangle, hit, along);
        // The top stands clear of the surface and the bottom lies below it. A groove is thus cut
        // open through the surface, and raised letters overlap the tray, so the Boolean doesn't
        // have to deal with faces lying on each other.
        top.x = hit[0] + HalfThickness * along[0];
        top.y = hit[1] + HalfThickness * along[1];
        top.z = hit[2] + HalfThickness * along[2];
        bottom.x = hit[0] - depth * along[0];
        bottom.y = hit[1] - depth * along[1];
        bottom.z = hit[2] - depth * along[2];
    }
    m_TextSolid.AppendMesh(lower);
    // A loop point's tag is the edge code 3·t + k of the open edge leaving
    // it, so corner k of triangle t is the point's own text mesh vertex.
    const int triangles = m_TextMesh.GetNumTriangles();
    const auto vertexOf = [&](int32_t code) {
        if (code < 0 || code / 3 >= triangles)
            return -1;
        return static_cast<int>(m_TextMesh.m_vTriangles[static_cast<size_t>(code / 3)].Corner(code % 3));
    };
    for (const auto& loop : m_vOutlineLoops) {
        const int count = loop->GetNumPoints();
        for (int i = 0; i < count; ++i) {
            const int a = vertexOf(loop->m_vPoints[static_cast<size_t>(i)].tag);
            const int b = vertexOf(loop->m_vPoints[static_cast<size_t>((i + 1) % count)].tag);
            if (a < 0 || b < 0 || a >= n || b >= n)
                return -1;
            // Two triangles per outline edge. The top runs the edge from a to b, so the wall runs
            // it from b to a; the diagonal between b and a + n is likewise used once in each
            // direction, which keeps the winding consistent.
            m_TextSolid.m_vTriangles.emplace_back(b, a, a + n);
            m_TextSolid.m_vTriangles.emplace_back(b, a + n, b + n);
        }
    }
    // The hover test uses this box, so it has to follow the draped shape.
    m_TextSolid.ComputeBoundingBox();
    m_TextSolid.UpdateNormals();
    return 0;
}

// Builds the solid anew for the current anchor, directions, label, size and kind. If the build
// fails, the earlier mesh and solid are put back and -1 is returned; callers that changed the
// anchor, direction or size restore those themselves.
int CKerbixEngraveDlg::RebuildText()
{
    // The text mesh depends on the label, the size and the kind: moves and
    // turns keep the one built for them.
    const std::string label = GetLabel();
    const bool sunken = IsSunken();
    // Comparing the sizes exactly is fine here, as m_fMeshSize is a plain copy of m_fTextSize.
    const bool newLabel = label != m_strMeshLabel || m_fTextSize != m_fMeshSize || sunken != m_bMeshSunken;
    const std::string savedLabel = m_strMeshLabel;
    const float savedSize = m_fMeshSize;
    const bool savedSunken = m_bMeshSunken;
    // Saved on every call, even for a mere move, because BuildTextSolid begins by overwriting the
    // solid.
    const CObjTriMesh savedSolid(m_TextSolid);
    CObjTriMesh savedMesh;
    int result = 0;
    if (newLabel) {
        savedMesh = m_TextMesh;
        m_TextMesh.Clear();
        // An empty label skips the construction and leaves an empty mesh: the lettering
        // disappears, but the tool stays placed and takes a new label.
        if (!label.empty() && MakeTextMesh(label, sunken, m_TextMesh) != 0) {
            m_TextMesh = savedMesh;
            result = -1;
        } else {
            m_strMeshLabel = label;
            m_fMeshSize = m_fTextSize;
            m_bMeshSunken = sunken;
        }
        TakeOutlineLoops();
    }
    if (BuildTextSolid() != 0) {
        if (newLabel) {
            m_TextMesh = savedMesh;
            m_strMeshLabel = savedLabel;
            m_fMeshSize = savedSize;
            m_bMeshSunken = savedSunken;
            // The loops were taken from the rejected mesh and have to match the restored one.
            TakeOutlineLoops();
        }
        m_TextSolid = savedSolid;
        result = -1;
    }
    if (result == 0)
        RedrawAllViews();
    return result;
}

// ---- the views -----------------------------------------------------------------------------

void CKerbixEngraveDlg::OnMouseMove(int x, int y, int flags)
{
    if (!m_bPlaced)
        return;
    // A drag is handled before the hover test, so the text keeps its highlight even when the
    // pointer runs ahead of it.
    if (m_nDragMode == DragMove) {
        MoveText(x, y);
        return;
    }
    if (m_nDragMode == DragTurn) {
        const int dx = x - m_nLastMouse[0];
        const int dy = y - m_nLastMouse[1];
        m_nLastMouse[0] = x;
        // Updated before turning, so each event turns the text only by the movement since the last
        // one.
        m_nLastMouse[1] = y;
        if (dx != 0 || dy != 0)
            RotateText(dx, dy);
        return;
    }
    // A button held without a drag of the text leaves the highlight as it is.
    if (flags & (MouseKeyLeft | MouseKeyRight | MouseKeyMiddle))
        return;
    bool over = false;
    float start[3], eye[3];
    if (m_TextSolid.GetNumTriangles() > 0 && PickRay(x, y, start, eye)) {
        // PickRay's eye vector is negated to get the direction into the scene.
        const float direction[3] = {-eye[0], -eye[1], -eye[2]};
        float box[6], point[3];
        // Tests the box round the text rather than the letters, so the gaps between them can be
        // grabbed too.
        m_TextSolid.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
        over = m_pMathCore->IntersectRayBox(start, direction, box[0], box[1], box[2], box[3], box[4], box[5], point,
                                            nullptr);
    }
    if (over != m_bHover) {
        m_bHover = over;
        RedrawAllViews();
    }
}

// Brings the text's centre to the tray point under the pointer. Where the pointer leaves the tray,
// the text stays at its last place.
void CKerbixEngraveDlg::MoveText(int x, int y)
{
    if (x == m_nLastMouse[0] && y == m_nLastMouse[1])
        return;
    m_nLastMouse[0] = x;
    m_nLastMouse[1] = y;
    float start[3], eye[3];
    CORVAMeshGrid* grid = m_pTray->GetMeshGrid(m_pTray->GetAverageEdgeLength());
    if (!grid || !PickRay(x, y, start, eye))
        return;
    const float direction[3] = {-eye[0], -eye[1], -eye[2]};
    int triangle = -1;
    float hit[3];
    grid->IntersectRay(start, direction, triangle, hit, nullptr);
    if (triangle < 0)
        return;
    float anchor[3], normal[3], right[3];
    // Kept for the case that the text can't be built at the new point: RebuildText restores the
    // solid, and these fields have to match it again.
    Copy3(m_fAnchor, anchor);
    Copy3(m_fNormal, normal);
    Copy3(m_fRight, right);
    const int pickedTriangle = m_nPickedTriangle;
    Copy3(hit, m_fAnchor);
    // Set before the normal is computed, which may fall back on this triangle.
    m_nPickedTriangle = triangle;
    GetSurfaceNormal(hit, m_fNormal);
    ProjectRightDirection();
    if (RebuildText() != 0) {
        Copy3(anchor, m_fAnchor);
        Copy3(normal, m_fNormal);
        Copy3(right, m_fRight);
        m_nPickedTriangle = pickedTriangle;
    }
}

void CKerbixEngraveDlg::RotateText(int dx, int dy)
{
    int width = 0, height = 0;
    if (m_pView)
        m_pView->GetClientSize(width, height);
    // The shorter side of the window sets the scale, so its proportions don't change how fast the
    // text turns.
    const int extent = std::min(width, height);
    if (extent <= 0)
        return;
    // Window y grows downward; the sign makes the text follow the drag.
    double s;
    // The larger of the two movements decides the sense of rotation: left or down is positive,
    // right or up negative.
    if (std::abs(dx) > std::abs(dy))
        s = dx <= 0 ? 2.0 : -2.0;
    else
        s = dy >= 0 ? 2.0 : -2.0;
    // Dragging across the whole shorter side is one full turn: with an extent of 800 pixels, 100
    // pixels give 45 degrees.
    const double angle = s * std::numbers::pi * std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy) /
                         static_cast<double>(extent);
    float right[3];
    Copy3(m_fRight, right);
    CORVAQTrafo turn;
    // The axis may pass through the origin because only a direction is turned, not a point.
    turn.SetRotationAboutAxis(0.0, 0.0, 0.0, m_fNormal[0], m_fNormal[1], m_fNormal[2], angle);
    const double* r = turn.m_dR;
    // The matrix is stored by columns, so row i is made up of the entries i, i + 3 and i + 6.
    for (int i = 0; i < 3; ++i)
        m_fRight[i] = static_cast<float>(r[i] * right[0] + r[i + 3] * right[1] + r[i + 6] * right[2]);
    if (RebuildText() != 0)
        Copy3(right, m_fRight);
}

void CKerbixEngraveDlg::BeginDrag(int mode, int x, int y)
{
    // A press beside the text starts no drag, and a second button pressed during a drag is
    // ignored.
    if (!m_bHover || m_nDragMode != DragNone)
        return;
    m_nDragMode = mode;
    m_nLastMouse[0] = x;
    m_nLastMouse[1] = y;
    if (m_pView) {
        // The navigation mode is put aside and switched off, so the view doesn't move along with
        // the text; EndDrag brings it back.
        m_nSavedNavigationMode = m_pView->GetNavigationMode();
        m_pView->SetNavigationMode(CORVAView::NavNothing);
    }
}

void CKerbixEngraveDlg::EndDrag(int mode, int x, int y, int flags)
{
    // Only the button that began the drag ends it.
    if (m_nDragMode != mode)
        return;
    m_nDragMode = DragNone;
    if (m_pView)
        m_pView->SetNavigationMode(m_nSavedNavigationMode);
    // The drag mode is already cleared, so this refreshes the highlight at the release point and
    // doesn't move or turn the text once more.
    OnMouseMove(x, y, flags);
}

void CKerbixEngraveDlg::OnLButtonDown(int x, int y, int) { BeginDrag(DragMove, x, y); }

void CKerbixEngraveDlg::OnRButtonDown(int x, int y, int) { BeginDrag(DragTurn, x, y); }

void CKerbixEngraveDlg::OnLButtonUp(int x, int y, int flags) { EndDrag(DragMove, x, y, flags); }

void CKerbixEngraveDlg::OnRButtonUp(int x, int y, int flags) { EndDrag(DragTurn, x, y, flags); }

bool CKerbixEngraveDlg::OnMouseWheel(int, int delta, int, int)
{
    // False tells the caller that the wheel wasn't used for the text.
    if (!m_bPlaced || !m_bHover)
        return false;
    const float previous = m_fTextSize;
    // At either limit the size stays put, but the wheel still counts as used.
    m_fTextSize = std::clamp(m_fTextSize + static_cast<float>(delta) / WheelUnitsPerSize, MinTextSize, MaxTextSize);
    // A size the text can't be built at is taken back, so the field keeps matching the solid
    // shown.
    if (RebuildText() != 0)
        m_fTextSize = previous;
    return true;
}

void CKerbixEngraveDlg::Draw()
{
    if (m_TextSolid.GetNumTriangles() == 0)
        return;
    // Lets glColor set the diffuse material of the front faces; it is switched off at the end so
    // that later colour calls don't alter the material of other objects.
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT, GL_DIFFUSE);
    glColor3fv(m_bHover ? kHoverColour : kTextColour);
    m_TextSolid.Draw(1, 0);
    glDisable(GL_COLOR_MATERIAL);
}
