// The insertion direction tool: start-up on a turned copy of the model,
// turning by the left button, undercut colours, the side views' depth
// read-out, and the end that writes the new direction or restores the old.
#include "tray/wizard/CCastInsertionDirDlg.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "core/CORVAApp.h"
#include "core/CORVAMathCore.h"
#include "core/NumericLocale.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/DrawColours.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/grids/CORVACloudGrid.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/Services.h"
#include "tray/core/CORVAUndercuts.h"
#include "tray/core/StepToolSupport.h"

namespace {

constexpr int kPreprocessingString = 188;
constexpr int kHintString = 195;
constexpr int kReadyString = 201;
constexpr int kProcessingString = 204;
constexpr int kStepLabelString = 280;

constexpr const char* kModelName = "OptDirModel";
constexpr const char* kDirectionName = "OptDir";
constexpr const char* kSegmentsName = "SegInfoCld";

// The float the rotations use for pi.
constexpr double kPi = 3.1415927f;

// The callback that shows or hides the side views, shared by all instances of the tool; the mutex
// guards reading and replacing it.
struct SideViewHook {
    std::mutex mutex;
    CCastInsertionDirDlg::SideViewSwitch sideViews;
};

SideViewHook& Hook()
{
    static SideViewHook hook;
    return hook;
}

// Copies the callback under the lock and calls it after the lock is released, so a callback that
// itself calls SetSideViewSwitch does not deadlock on the mutex. Without a callback nothing
// happens.
void SwitchSideViews(bool show)
{
    CCastInsertionDirDlg::SideViewSwitch sideViews;
    {
        std::lock_guard lock(Hook().mutex);
        sideViews = Hook().sideViews;
    }
    if (sideViews)
        sideViews(show);
}

// Tests the squared length, so the limit 1e-12 means a normal longer than about 1e-6. A NaN
// component, or one so large that its square overflows, fails the finite test.
bool UsableDirection(const CORVAPt& base)
{
    const float length2 = base.nx * base.nx + base.ny * base.ny + base.nz * base.nz;
    return std::isfinite(length2) && length2 > 1e-12f;
}

// Compares addresses only and never reads through `object`, so it can be asked about an object
// that may have left the document meanwhile.
bool IsInDocument(const CORVADoc& doc, const CORVAObject* object)
{
    for (CORVAObject* p = doc.GetObjects().GetFirst(); p; p = p->GetNext())
        if (p == object)
            return true;
    return false;
}

}   // namespace

CCastInsertionDirDlg::CCastInsertionDirDlg() : CStepToolDlg(EmptyTemplate) {}

CCastInsertionDirDlg::~CCastInsertionDirDlg() = default;

CCastInsertionDirDlg* CCastInsertionDirDlg::Open(CInteractionDlg* owner)
{
    auto* tool = new CCastInsertionDirDlg;
    return OpenStepTool(tool, owner, tool->m_pEnded, EmptyTemplate);
}

// Swaps the new callback in and returns the previous one, so a caller can put it back later.
CCastInsertionDirDlg::SideViewSwitch CCastInsertionDirDlg::SetSideViewSwitch(SideViewSwitch sideViews)
{
    std::lock_guard lock(Hook().mutex);
    std::swap(Hook().sideViews, sideViews);
    return sideViews;
}

// Runs from green over yellow to red, with the tag in thousandths: 250 gives (0.5, 1, 0), 500
// gives (1, 1, 0), 750 gives (1, 0.5, 0), and 1000 or more stays red. For a tag of 0 or less it
// returns false and leaves rgb unset, so the caller must supply a colour.
bool CCastInsertionDirDlg::UndercutColour(int32_t tag, float rgb[3])
{
    if (tag <= 0)
        return false;
    const float x = static_cast<float>(tag) / 1000.0f;
    if (x <= 0.5f) {
        rgb[0] = 2.0f * x;
        rgb[1] = 1.0f;
    } else if (x <= 1.0f) {
        rgb[0] = 1.0f;
        rgb[1] = 1.0f - 2.0f * (x - 0.5f);
    } else {
        rgb[0] = 1.0f;
        rgb[1] = 0.0f;
    }
    rgb[2] = 0.0f;
    return true;
}

// ---- small helpers -------------------------------------------------------------------------

void CCastInsertionDirDlg::SetStatus(int id, const char* english)
{
    if (m_pApp)
        m_pApp->SetStatusText(Text(id, english), 0);
}

bool CCastInsertionDirDlg::IsSideView(const CORVAView* view) const
{
    return view && view != m_pView && (view == CORVAView::GetUpperSideView() || view == CORVAView::GetLowerSideView());
}

// A mouse event with no painting view recorded comes from the main view.
bool CCastInsertionDirDlg::FromMainView() const { return !currentView || currentView == m_pView; }

// ---- start-up ------------------------------------------------------------------------------

bool CCastInsertionDirDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    m_pSourceModel = m_pDoc ? dynamic_cast<CObjTriMesh*>(m_pDoc->GetObjects().FindByName(kModelName)) : nullptr;
    m_pDirection = m_pDoc ? dynamic_cast<CObjPtCloud*>(m_pDoc->GetObjects().FindByName(kDirectionName)) : nullptr;
    // Nothing to turn, or no direction to turn from (a normal that is not a
    // finite non-zero vector would turn the model into NaNs and write them
    // back): the end comes at once and is no acceptance. The object may be
    // gone after DestroyWindow, so nothing follows it.
    if (!m_pSourceModel || !m_pDirection || m_pDirection->GetNumPoints() < 2 ||
        m_pSourceModel->GetNumTriangles() == 0 || !UsableDirection(m_pDirection->m_vPoints[0])) {
        DestroyWindow();
        return true;
    }
    {
        orvena::platform::WaitCursor wait;
        if (m_pView)
            m_pView->SetCursorMode(2);
        SetStatus(kPreprocessingString, "Preprocessing scan...");
        m_pDoc->m_Undo.BeginStep(Text(kStepLabelString, "Insertion Direction"));
        // From here on PostNcDestroy has something to take back: the undo step, the view's state
        // and the direction. An end before this line skips all of that.
        m_bStarted = true;
        m_pSourceModel->GetCenter(m_fRotationCentre);

        const CORVAPt& base = m_pDirection->m_vPoints[0];
        const float direction[3] = {base.nx, base.ny, base.nz};
        const float up[3] = {0.0f, 0.0f, 1.0f};
        float R[9], t[3];
        // The same centre is given for both sides, so the model turns on the spot while its
        // insertion direction comes to point along +z.
        m_pMathCore->ComputeAlignmentTransform(m_fRotationCentre, m_fRotationCentre, direction, up, R, t, false);
        auto oriented = std::make_unique<CObjTriMesh>();
        CORVAMeshFunc().TransformCopyParallel(*m_pSourceModel, *oriented, R, t);
        oriented->m_bVertexColors = m_pSourceModel->m_bVertexColors;
        // The copy carries the transform that made it; WriteAcceptedDirection reads it back to get
        // from the shown pose to the source model's frame.
        oriented->SetFrameRotation(R);
        oriented->SetFrameTranslation(t);
        // The pointer is handed to the document, and this class never deletes it.
        m_pOrientedModel = oriented.release();
        m_pDoc->AddObject(m_pSourceModel, m_pOrientedModel, 0);
        m_pOrientedModel->SetStatus(OrientedStatus);

        // The pick copy keeps the start pose for the whole session while the shown model turns.
        // Its grid therefore stays valid, and rays are brought into its frame instead. Its
        // triangle and vertex numbers match those of the shown model.
        m_PickCopy = *m_pOrientedModel;
        m_PickCopy.ComputeBoundingBox();
        m_PickCopy.GetMeshGrid(m_PickCopy.GetAverageEdgeLength());
        m_vUndercuts.resize(static_cast<size_t>(m_PickCopy.GetNumPoints()), 0.0f);
        AnalyseUndercuts();
        if (m_pView)
            m_pView->SetCursorMode(0);
        SetStatus(kReadyString, "Ready");
    }
    m_nModelColour = m_pOrientedModel->GetColor();
    m_nSavedVisibility = m_pOrientedModel->GetVisible();
    // The object is hidden because Draw paints it here with the undercut colours; its own
    // visibility was saved just before and comes back in PostNcDestroy.
    m_pOrientedModel->SetVisible(0);
    if (m_pApp)
        m_pApp->SetStatusText(Text(kHintString, "LMB to rotate model, ENTER to finish, ESC to abort"), 1);

    // Must be taken before the direction is overwritten below, since a cancelled session restores
    // its points from this copy.
    m_SavedDirection = *m_pDirection;
    // In the turned frame the insertion direction is +z by construction, and it stays so however
    // the model is turned. Only the normal and the tip change; the base point keeps its position,
    // which WriteAcceptedDirection relies on.
    CORVAPt& base = m_pDirection->m_vPoints[0];
    base.nx = 0.0f;
    base.ny = 0.0f;
    base.nz = 1.0f;
    CORVAPt& tip = m_pDirection->m_vPoints[1];
    tip.x = base.x;
    tip.y = base.y;
    tip.z = base.z + TipLength;
    m_pDirection->ComputeBoundingBox();
    if (m_pView)
        m_pView->SetHiddenObject(m_pDirection->GetId());
    SwitchSideViews(true);
    m_bSideViewsShown = true;

    allowWheelZoom = 1;
    // Until this is set, Draw, GetExtent and OnMouseMove do nothing, so they never see a
    // half-built state.
    m_bActive = true;
    RedrawAllViews();
    if (m_pView) {
        m_pView->SetInteractionMode(ViewInteractionMode);
        m_pView->SetCursorMode(0);
    }
    return true;
}

// ---- keys and commands ---------------------------------------------------------------------

bool CCastInsertionDirDlg::PreTranslateKey(int virtualKey)
{
    switch (virtualKey) {
    case KeyReturn:
        // Set before DestroyWindow, because PostNcDestroy reads it to choose between writing and
        // restoring the direction.
        m_bAccepted = true;
        DestroyWindow();
        return true;
    case KeyEscape:
        Cancel();
        return true;
    case KeyInfo:
    case KeyNumpad9:
        ToggleInfo();
        return true;
    default:
        return false;
    }
}

void CCastInsertionDirDlg::OnKeyDown(int virtualKey, int /*repeatCount*/, int /*keyFlags*/)
{
    PreTranslateKey(virtualKey);
}

void CCastInsertionDirDlg::Cancel()
{
    m_bAccepted = false;
    DestroyWindow();
}

void CCastInsertionDirDlg::HandleToolCommand(int code)
{
    if (code == CommandOk) {
        m_bAccepted = true;
        DestroyWindow();
    } else if (code == CommandCancel) {
        Cancel();
    }
}

void CCastInsertionDirDlg::OnWizardMessage(int code, void* /*pointer*/) { HandleToolCommand(code); }

bool CCastInsertionDirDlg::GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax)
{
    if (!m_bActive || !m_pOrientedModel)
        return false;
    m_pOrientedModel->GetBoundingBox(xMin, xMax, yMin, yMax, zMin, zMax);
    return true;
}

// ---- turning -------------------------------------------------------------------------------

void CCastInsertionDirDlg::ApplyStep()
{
    m_pOrientedModel->Transform(m_StepRotation);
    if (m_pDoc)
        if (CORVAObject* segments = m_pDoc->GetObjects().FindByName(kSegmentsName))
            segments->Transform(m_StepRotation);
    m_TotalRotation = m_StepRotation.Compose(m_TotalRotation);
    RedrawAllViews();
}

void CCastInsertionDirDlg::RotateAboutAxis(const float axis[3], double angle)
{
    if (!m_pOrientedModel)
        return;
    m_StepRotation.SetRotationAboutAxis(m_fRotationCentre[0], m_fRotationCentre[1], m_fRotationCentre[2], axis[0],
                                        axis[1], axis[2], angle);
    ApplyStep();
}

// Turns about the axis that lies in the screen plane at right angles to the drag, by an angle that
// grows with the drag's length. In a view of 800 by 600 pixels with factor 0.5, a drag of 100
// pixels gives 100 · π / 600 · 0.5, or 15°.
void CCastInsertionDirDlg::RotateFree(int dx, int dy)
{
    if (!m_pView || (dx == 0 && dy == 0))
        return;
    int w = 0, h = 0;
    m_pView->GetClientSize(w, h);
    const int shorter = std::min(w, h);
    if (shorter <= 0)
        return;
    const double factor = m_pApp ? m_pApp->m_Settings.m_fAlignFactor : 0.5;
    const double angle = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy) * kPi /
                         static_cast<double>(shorter) * factor;
    m_pView->MakeCurrent();
    float a[3], b[3];
    // The difference of two points at the same depth gives the axis in world space. The offset
    // (dy, -dx) is the drag turned by a right angle: a sideways drag (10, 0) gives (0, -10), an
    // upright axis on the screen.
    m_pView->ClientToWorld(0.0, 0.0, CursorDepth, a);
    m_pView->ClientToWorld(static_cast<double>(dy), static_cast<double>(-dx), CursorDepth, b);
    float axis[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    // A degenerate axis has no direction to turn about, so the step is dropped.
    if (m_pMathCore->Normalize(axis[0], axis[1], axis[2]) < 0)
        return;
    RotateAboutAxis(axis, angle);
}

// Rolls the model about the line of sight. Each drag component is scaled by its own side of the
// view and the larger angle wins. With 800 by 600 pixels, dx 100 and dy 30 give -22.5° and 9°, so
// the turn is -22.5° times the factor.
void CCastInsertionDirDlg::RotateAboutViewAxis(int dx, int dy)
{
    if (!m_pView)
        return;
    int w = 0, h = 0;
    m_pView->GetClientSize(w, h);
    if (w <= 0 || h <= 0)
        return;
    const double a = dy * kPi / h;
    const double b = -dx * kPi / w;
    const double factor = m_pApp ? m_pApp->m_Settings.m_fAlignFactor : 0.5;
    const double angle = (std::fabs(a) > std::fabs(b) ? a : b) * factor;
    float axis[3];
    m_pView->GetViewDirection(axis);
    RotateAboutAxis(axis, angle);
}

// With the left button held in the main view this turns the model, Control forcing the roll
// whatever the navigation mode. Other moves only record the cursor and, over a side view, refresh
// the depth read-out.
void CCastInsertionDirDlg::OnMouseMove(int x, int y, int flags)
{
    if (!m_bActive)
        return;
    if ((flags & MouseKeyLeft) && FromMainView()) {
        m_strLabel.clear();
        // The first move with the button down starts the drag and only notes the position, so the
        // model does not jump by the distance from an older point.
        if (m_nDrag == 0) {
            m_nDrag = 1;
            m_nLast[0] = x;
            m_nLast[1] = y;
            return;
        }
        if (x == m_nLast[0] && y == m_nLast[1])
            return;
        const int dx = x - m_nLast[0], dy = y - m_nLast[1];
        int w = 0, h = 0;
        m_pView->GetClientSize(w, h);
        const double factor = m_pApp ? m_pApp->m_Settings.m_fAlignFactor : 0.5;
        if (flags & MouseKeyControl) {
            RotateAboutViewAxis(dx, dy);
        } else {
            switch (m_pView->GetNavigationMode()) {
            case 2:
                RotateFree(dx, dy);
                break;
            case 5:
                if (h > 0) {
                    float axis[3];
                    m_pView->GetOpenGL().GetRightVector(axis);
                    RotateAboutAxis(axis, dy * kPi / h * factor);
                }
                break;
            case 6:
                if (w > 0) {
                    float axis[3];
                    m_pView->GetOpenGL().GetUpVector(axis);
                    RotateAboutAxis(axis, dx * kPi / w * factor);
                }
                break;
            case 7:
                RotateAboutViewAxis(dx, dy);
                break;
            default:   // nothing, zoom, move
                break;
            }
        }
        // Each step is measured from the previous move, not from the start of the drag, because
        // ApplyStep has already turned the model by the earlier part.
        m_nLast[0] = x;
        m_nLast[1] = y;
        return;
    }
    m_nCursor[0] = x;
    m_nCursor[1] = y;
    if (IsSideView(currentView))
        UpdateDepthLabel(*currentView, flags);
}

// Ends a drag that OnMouseMove began; a click without a move leaves everything as it was. The
// undercuts are analysed here once per drag rather than at each step, so while turning the model
// shows the colours of the last finished pose.
void CCastInsertionDirDlg::OnLButtonUp(int x, int y, int /*flags*/)
{
    if (m_nDrag != 1 || !m_pOrientedModel)
        return;
    if (x != m_nLast[0] || y != m_nLast[1])
        RotateFree(x - m_nLast[0], y - m_nLast[1]);
    m_pOrientedModel->ComputeBoundingBox();
    AnalyseUndercuts();
    RedrawAllViews();
    m_nDrag = 0;
}

// ---- undercuts and read-out ----------------------------------------------------------------

int CCastInsertionDirDlg::AnalyseUndercuts()
{
    if (!m_pOrientedModel)
        return -1;
    SetStatus(kProcessingString, "Processing...");
    // The grid is built anew because the points have moved. The cell size may come from the
    // unturned copy, as turning does not change edge lengths.
    m_pOrientedModel->BuildMeshGrid(m_PickCopy.GetAverageEdgeLength());
    const float up[3] = {0.0f, 0.0f, 1.0f};
    float largestBorderDepth = 0.0f;
    const int result = CORVAUndercuts().ShowUndercuts(*m_pOrientedModel, up, m_vUndercuts, largestBorderDepth);
    ++m_nAnalyses;
    if (result == 0) {
        const size_t n = std::min(m_vUndercuts.size(), m_pOrientedModel->m_vPoints.size());
        // The sign is dropped and the fraction cut off: -0.2375 becomes 237. Anything below 0.001
        // becomes 0 and is drawn in the model's normal colour.
        for (size_t i = 0; i < n; ++i)
            m_pOrientedModel->m_vPoints[i].tag = static_cast<int32_t>(std::fabs(m_vUndercuts[i]) * 1000.0f);
    }
    SetStatus(kReadyString, "Ready");
    if (m_pApp)
        m_pApp->SetProgress(0);
    return result;
}

// Finds the surface point under the cursor by a ray against the unturned pick copy, then labels it
// with the mean depth of the hit triangle's corners. Casting in the copy's frame spares rebuilding
// a grid for the turned model.
void CCastInsertionDirDlg::UpdateDepthLabel(CORVAView& view, int flags)
{
    // Draw shows the label only in the view recorded here, since the point was picked along that
    // view's line of sight.
    m_pLabelView = &view;
    if (flags & (MouseKeyRight | MouseKeyMiddle)) {
        m_strLabel.clear();
        return;
    }
    float start[3], eye[3];
    view.ClientToWorld(m_nCursor[0], m_nCursor[1], CursorDepth, start);
    view.GetViewDirection(eye);
    // Into the frame of the unturned pick copy: Rᵀ·(p − t), the direction by Rᵀ alone.
    const double* R = m_TotalRotation.m_dR;
    const double T[3] = {m_TotalRotation.m_dTx, m_TotalRotation.m_dTy, m_TotalRotation.m_dTz};
    const double shifted[3] = {start[0] - T[0], start[1] - T[1], start[2] - T[2]};
    float localStart[3], localDir[3];
    for (int r = 0; r < 3; ++r) {
        localStart[r] =
            static_cast<float>(R[0 + 3 * r] * shifted[0] + R[1 + 3 * r] * shifted[1] + R[2 + 3 * r] * shifted[2]);
        // The view direction is negated for the ray; being a direction, it takes no part of the
        // translation.
        localDir[r] = static_cast<float>(-(R[0 + 3 * r] * eye[0] + R[1 + 3 * r] * eye[1] + R[2 + 3 * r] * eye[2]));
    }
    int triangle = -1;
    float hit[3] = {0.0f, 0.0f, 0.0f};
    if (const CORVAMeshGrid* grid = m_PickCopy.GetMeshGrid(m_PickCopy.GetAverageEdgeLength()))
        grid->IntersectRay(localStart, localDir, triangle, hit, nullptr);
    if (triangle < 0 || triangle >= m_pOrientedModel->GetNumTriangles()) {
        m_strLabel.clear();
    } else {
        const CORVAMeshTri& tri = m_pOrientedModel->m_vTriangles[static_cast<size_t>(triangle)];
        const auto& pts = m_pOrientedModel->m_vPoints;
        double depth = 0.0;
        // Tags of 300, 450 and 600 give a read-out of 0.450.
        for (const int32_t v : {tri.i0, tri.i1, tri.i2})
            if (v >= 0 && static_cast<size_t>(v) < pts.size())
                depth += pts[static_cast<size_t>(v)].tag / 1000.0;
        depth /= 3.0;
        // The hit lies in the copy's frame, so it goes through R and T again to land on the turned
        // model.
        for (int r = 0; r < 3; ++r)
            m_fLabelPosition[r] = static_cast<float>(R[r] * hit[0] + R[r + 3] * hit[1] + R[r + 6] * hit[2] + T[r]);
        m_strLabel = NumericLocale::Format("%.3f", depth);
    }
    RedrawAllViews();
}

// ---- drawing -------------------------------------------------------------------------------

void CCastInsertionDirDlg::DrawModel()
{
    const CObjTriMesh& mesh = *m_pOrientedModel;
    const bool ownColours = mesh.m_bVertexColors && !(m_pApp && m_pApp->m_bIgnoreColors);
    float modelRgb[3];
    orvena::objects::ObjectColourToRgb(m_nModelColour, modelRgb);
    const size_t nV = mesh.m_vPoints.size();
    glBegin(GL_TRIANGLES);
    for (const CORVAMeshTri& tri : mesh.m_vTriangles) {
        for (const int32_t v : {tri.i0, tri.i1, tri.i2}) {
            if (v < 0 || static_cast<size_t>(v) >= nV)
                continue;
            const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(v)];
            float rgb[3];
            if (!UndercutColour(p.tag, rgb)) {
                if (ownColours)
                    orvena::objects::PointColourToRgb(p.colour, rgb);
                else
                    std::copy(modelRgb, modelRgb + 3, rgb);
            }
            glColor3fv(rgb);
            glNormal3f(p.nx, p.ny, p.nz);
            glVertex3f(p.x, p.y, p.z);
        }
    }
    glEnd();
}

void CCastInsertionDirDlg::Draw()
{
    if (!m_bActive || !m_pOrientedModel)
        return;
    glPushAttrib(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    // The tracked material is chosen before tracking is enabled; enabling it first would at once
    // overwrite whichever material was tracked until then with the current colour.
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    DrawModel();
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    glDisable(GL_COLOR_MATERIAL);
    const float back[4] = {0.3f, 0.3f, 0.3f, 1.0f};
    // Colour tracking leaves the last vertex colour in the back material, so a plain grey is set
    // for whatever is drawn next.
    glMaterialfv(GL_BACK, GL_DIFFUSE, back);
    glPopAttrib();
    CORVAView* painting = PaintingView();
    if (!m_strLabel.empty() && painting && painting == m_pLabelView)
        painting->DrawLabel(m_fLabelPosition, m_strLabel);
    if (painting && painting == m_pView && infoFlag)
        DrawInfo();
}

// ---- the end -------------------------------------------------------------------------------

void CCastInsertionDirDlg::WriteAcceptedDirection()
{
    const size_t n = std::min(m_pSourceModel->m_vPoints.size(), m_pOrientedModel->m_vPoints.size());
    for (size_t i = 0; i < n; ++i)
        m_pSourceModel->m_vPoints[i].tag = m_pOrientedModel->m_vPoints[i].tag;
    float R[9], t[3];
    m_pOrientedModel->GetFrameRotation(R);
    m_pOrientedModel->GetFrameTranslation(t);
    CORVAQTrafo frame;
    frame.SetFromMatrix(R[0], R[3], R[6], R[1], R[4], R[7], R[2], R[5], R[8], t[0], t[1], t[2]);
    // Source frame to start pose, then start pose to shown pose. Row 2 of the result is the source
    // vector that ends up on +z: without any turning it is the original insertion direction,
    // normalised.
    const CORVAQTrafo total = m_TotalRotation.Compose(frame);
    // Rows of M (m_dR is column by column): Mᵀ·e_k is row k.
    const auto row = [&](int k, float out[3]) {
        for (int c = 0; c < 3; ++c)
            out[c] = static_cast<float>(total.m_dR[k + 3 * c]);
    };
    float xAxis[3], yAxis[3], d[3];
    row(0, xAxis);
    row(1, yAxis);
    row(2, d);
    CORVAPt& base = m_pDirection->m_vPoints[0];
    base.nx = d[0];
    base.ny = d[1];
    base.nz = d[2];
    CORVAPt& tip = m_pDirection->m_vPoints[1];
    tip.x = base.x + TipLength * d[0];
    tip.y = base.y + TipLength * d[1];
    tip.z = base.z + TipLength * d[2];
    m_pDirection->ComputeBoundingBox();
    if (m_pApp) {
        // Nine floats: the x axis, the y axis and then the direction, each in the source model's
        // frame.
        float* frameOut = m_pApp->m_SharedData.m_fManualInsertionRotation;
        std::copy(xAxis, xAxis + 3, frameOut);
        std::copy(yAxis, yAxis + 3, frameOut + 3);
        std::copy(d, d + 3, frameOut + 6);
    }
}

// Common end of accepted, cancelled and failed sessions. `started` separates the last from the
// others: the direction, the undo step and the view's mode are touched only if start-up got as far
// as opening the step.
void CCastInsertionDirDlg::PostNcDestroy()
{
    const bool started = m_bStarted;
    m_bActive = false;
    if (m_pOrientedModel)
        m_pOrientedModel->SetVisible(m_nSavedVisibility);
    if (m_bSideViewsShown)
        SwitchSideViews(false);
    m_bSideViewsShown = false;
    // A tool that ended during its start-up left the view as it was.
    if (m_pView && started)
        m_pView->SetHiddenObject(-1);
    // The direction is looked up again, as it may have been removed from the document while the
    // tool was open.
    if (started && m_pDoc && m_pDirection && IsInDocument(*m_pDoc, m_pDirection)) {
        if (!m_bAccepted) {
            m_pDirection->m_vPoints = m_SavedDirection.m_vPoints;
            m_pDirection->ComputeBoundingBox();
        } else if (m_pSourceModel && m_pOrientedModel) {
            WriteAcceptedDirection();
        }
    }
    if (!started)
        m_bAccepted = false;
    if (started && m_pDoc) {
        m_pDoc->m_Undo.CancelStep();
    }
    // Dropped once the undo step is cancelled; the model must not be used past this point.
    m_pOrientedModel = nullptr;
    if (m_pView && started)
        m_pView->EndInteractionMode(true);
    EndInteraction();
    // Stays last: the tool hands itself over here, and no member is used afterwards.
    HandBackStepTool(this, m_pEnded, ToolCode, m_bAccepted ? 1 : 0);
}

// ---- point colours -------------------------------------------------------------------------

bool TransferPointColors(CObjTriMesh& mesh, CObjPtCloud& cloud, float maxDistance)
{
    if (cloud.GetNumPoints() == 0)
        return false;
    const CORVACloudGrid* grid = cloud.GetCloudGrid(3.0f * cloud.GetAveragePointDistance());
    uint64_t sum[3] = {0, 0, 0};
    for (const CORVAPt& p : cloud.m_vPoints) {
        sum[0] += CORVAPt::Red(p.colour);
        sum[1] += CORVAPt::Green(p.colour);
        sum[2] += CORVAPt::Blue(p.colour);
    }
    const auto n = static_cast<uint64_t>(cloud.GetNumPoints());
    // Each channel's mean is rounded down and packed with red highest: 200, 150 and 100 give
    // 0xC89664.
    const uint32_t mean = static_cast<uint32_t>((sum[0] / n) << 16 | (sum[1] / n) << 8 | (sum[2] / n));
    for (CORVAPt& v : mesh.m_vPoints) {
        const CORVAPt* nearest = grid ? grid->FindNearestPoint(v.x, v.y, v.z, maxDistance) : nullptr;
        // Only the three colour bytes are taken over; the top byte becomes 0, as it is in the
        // mean.
        v.colour = nearest ? (nearest->colour & 0x00FFFFFFu) : mean;
    }
    return true;
}
