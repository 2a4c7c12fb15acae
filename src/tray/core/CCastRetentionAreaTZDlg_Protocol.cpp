// The retention area tool with holes and stops: the views' protocol, the
// contour's control points, stop picking and the distance display.
#include <GL/gl.h>

#include <cmath>

#include "analysis/curves/AntagonistDisplay.h"
#include "core/CORVAApp.h"
#include "core/CORVAMathCore.h"
#include "core/CORVAString.h"
#include "core/NumericLocale.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "tray/core/AntagonistClearance.h"
#include "tray/core/CCastRetentionAreaTZDlg.h"

namespace {

constexpr int kHelpTransformString = 302;
constexpr int kHelpEscFinishString = 356;
constexpr int kHelpZoomStopString = 359;
constexpr int kHelpPickStopString = 360;
constexpr int kStopGuidanceString = 361;
constexpr int kHelpAntagonistString = 244;
constexpr int kAntagonistGuidanceString = 251;
// A stop starts this far above the highest surface hit inside its outline
// and reaches this far below the retention offset (mm).
constexpr float kStopLift = 0.1f;
constexpr float kStopDepthBeyondOffset = 1.0f;

}   // namespace

// ---- keys -----------------------------------------------------------------------------------

bool CCastRetentionAreaTZDlg::PreTranslateKey(int virtualKey)
{
    switch (virtualKey) {
    case KeyEnter:
        CycleAntagonistDisplay();
        return true;
    case KeyEscape:
        Cancel();
        return true;
    case KeyDelete:
        DeleteLast();
        return true;
    case KeyInfo:
        ToggleInfo();
        return true;
    // X and Y are held states, not commands: key repeat merely sets the flag again, and OnKeyUp is
    // what clears it.
    case KeyX:
        m_bXHeld = 1;
        return true;
    case KeyY:
        m_bYHeld = 1;
        return true;
    default:
        return false;
    }
}

void CCastRetentionAreaTZDlg::OnKeyDown(int virtualKey, int /*repeatCount*/, int /*keyFlags*/)
{
    // Keys pressed in the view go through the same table as keys pressed in the panel, so both act
    // alike. The handled result has no use here.
    PreTranslateKey(virtualKey);
}

void CCastRetentionAreaTZDlg::OnKeyUp(int virtualKey, int /*repeatCount*/, int /*keyFlags*/)
{
    if (virtualKey == KeyX)
        m_bXHeld = 0;
    else if (virtualKey == KeyY)
        m_bYHeld = 0;
}

// ---- mouse ------------------------------------------------------------------------------------

void CCastRetentionAreaTZDlg::OnLButtonDown(int /*x*/, int /*y*/, int flags)
{
    // Stop mode swallows the click whether or not a stop results, so the contour's control points
    // cannot be changed meanwhile. With Shift held the mouse transforms the view and no stop is
    // set.
    if (m_bStopMode) {
        if (!(flags & MouseKeyShift))
            AddStop();
        return;
    }
    // The order of the two tests matters: without a contour the corrector is not asked at all. A
    // negative result means there is no control point to hold, so no drag begins.
    if (m_bContourDefined && m_Corrector.AddSelectedControlPoint() >= 0)
        m_Corrector.BeginDrag();
}

void CCastRetentionAreaTZDlg::OnLButtonUp(int /*x*/, int /*y*/, int /*flags*/)
{
    // In stop mode the press began no drag, so the release has none to end.
    if (m_bStopMode || !m_bContourDefined)
        return;
    if (m_Corrector.EndDrag() == 0)
        m_Corrector.SetCurve(&m_Contour, 1);
}

// One move serves one purpose, tried in this order: the stop outline under the cursor, a control
// point being dragged, and last, with no button down, the distance label and the control point
// under the cursor.
void CCastRetentionAreaTZDlg::OnMouseMove(int x, int y, int flags)
{
    if (m_bStopMode) {
        // While a button is held the outline stays where it was, so turning the view does not
        // shift the place of the stop.
        if (flags & (MouseKeyLeft | MouseKeyRight))
            return;
        float origin[3], direction[3];
        // A miss is assumed until a hit facing the viewer is found. On a miss the hover point and
        // normal keep the values of the last good hit.
        int state = -1;
        if (m_WorkMesh.m_pMeshGrid && CursorRay(x, y, origin, direction)) {
            int triangle = -1;
            float hit[3];
            m_WorkMesh.m_pMeshGrid->IntersectRay(origin, direction, triangle, hit, nullptr);
            if (triangle >= 0) {
                const CORVAMeshTri& tri = m_WorkMesh.m_vTriangles[static_cast<size_t>(triangle)];
                // A triangle faces the viewer when its normal runs against the ray. Looking along
                // (0, 0, -1), a normal of (0, 0, 1) gives -1 and is taken; a normal of (0, 0, -1)
                // gives 1 and is refused, so no stop is placed on a surface seen from behind.
                if (tri.nx * direction[0] + tri.ny * direction[1] + tri.nz * direction[2] <= 0.0f) {
                    for (int k = 0; k < 3; ++k)
                        m_fHoverPoint[k] = hit[k];
                    m_fHoverNormal[0] = tri.nx;
                    m_fHoverNormal[1] = tri.ny;
                    m_fHoverNormal[2] = tri.nz;
                    state = 1;
                }
            }
        }
        m_nHoverState = state;
        // Only a miss that follows a miss can be skipped. The first miss after a hit must go on to
        // the redraw, or the outline would stay on the screen.
        if (state == -1 && m_nPreviousHoverState == -1)
            return;
        m_nPreviousHoverState = state;
        UpdateStopPreview();
        RedrawAllViews();
        return;
    }
    if (!m_bContourDefined)
        return;
    // On 0 the contour has been dragged. The line shown in the document is a separate object, so
    // it gets a copy of the points and a new bounding box before the preview is rebuilt from
    // m_Contour.
    if (m_Corrector.DragControlPoint(x, y, flags) == 0) {
        if (m_pDoc)
            if (auto* line = dynamic_cast<CObjPtCloud*>(m_pDoc->GetObjects().FindByName("ContourLine"))) {
                line->m_vPoints = m_Contour.m_vPoints;
                line->ComputeBoundingBox();
            }
        OnCurveChanged(nullptr);
        return;
    }
    if (flags & (MouseKeyLeft | MouseKeyRight | MouseKeyMiddle))
        return;
    if (m_bDistanceDisplay && m_pPreview && m_pPreview->GetNumTriangles() > 0) {
        // Emptied before the ray is cast, so the label disappears as soon as the cursor leaves the
        // preview.
        m_strLabel.clear();
        float origin[3], direction[3];
        if (CursorRay(x, y, origin, direction)) {
            m_pPreview->ComputeBoundingBox();
            const CORVAMeshGrid* grid = m_pPreview->GetMeshGrid(m_pPreview->GetAverageEdgeLength());
            int triangle = -1;
            float hit[3];
            grid->IntersectRay(origin, direction, triangle, hit, nullptr);
            if (triangle >= 0) {
                const CORVAMeshTri& tri = m_pPreview->m_vTriangles[static_cast<size_t>(triangle)];
                // Vertex tags hold the distance in thousandths of the shown unit, and the label
                // shows the mean over the triangle hit. Tags 250, 300 and 350 give a mean of 300
                // and the text "0.300".
                const float mean = static_cast<float>(m_pPreview->m_vPoints[static_cast<size_t>(tri.i0)].tag +
                                                      m_pPreview->m_vPoints[static_cast<size_t>(tri.i1)].tag +
                                                      m_pPreview->m_vPoints[static_cast<size_t>(tri.i2)].tag) /
                                   3.0f;
                m_strLabel = NumericLocale::Format("%.3f", static_cast<double>(mean / 1000.0f));
                for (int k = 0; k < 3; ++k)
                    m_fLabelPosition[k] = hit[k];
            }
        }
    }
    m_Corrector.PickPoint(x, y, 1);
}

// ---- stops --------------------------------------------------------------------------------

void CCastRetentionAreaTZDlg::OnAddStops()
{
    // A second entry must be refused: it would save TransparentMode as the offset's own display
    // mode, and Cancel would then restore that instead of the real one.
    if (!m_bContourDefined || m_bStopMode)
        return;
    EnableItem(IdOk, false);
    EnableItem(IdAddStops, false);
    EnableItem(IdXDiameter, false);
    EnableItem(IdHoleDiameter, false);
    EnableItem(IdFinish, true);
    EnableItem(IdCancel, false);
    keyHelp.clear();
    keyHelp.push_back(GetText(kHelpEscFinishString, "ESC to Finish"));
    keyHelp.push_back(GetText(kHelpTransformString, "SHIFT + Mouse: Transform view"));
    keyHelp.push_back(GetText(kHelpZoomStopString, "Wheel: Zoom stop"));
    keyHelp.push_back(GetText(kHelpPickStopString, "LMB: Pick Stop"));
    SetStatus(kStopGuidanceString, "LMB to pick, Wheel to zoom stop, SHIFT + Mouse to transform view, ESC to finish",
              1);
    if (CObjTriMesh* offset = FindOffset()) {
        // The mode has to be read before it is overwritten; Cancel puts it back.
        m_nSavedOffsetDisplayMode = offset->GetDisplayMode();
        offset->SetDisplayMode(TransparentMode);
    }
    m_bStopMode = 1;
    if (m_pView)
        m_pView->SetInteractionMode(5);
    if (CToolWindow* window = GetWindow())
        window->FocusView();
    RedrawAllViews();
}

void CCastRetentionAreaTZDlg::Cancel()
{
    // The guard also protects the offset: the saved display mode is valid only after OnAddStops
    // has stored it. Stops already picked stay in m_Stops when the mode ends.
    if (!m_bStopMode)
        return;
    EnableItem(IdOk, true);
    EnableItem(IdAddStops, true);
    EnableItem(IdXDiameter, true);
    EnableItem(IdHoleDiameter, true);
    EnableItem(IdFinish, false);
    EnableItem(IdCancel, true);
    SetSizeHints();
    ShowGuidance();
    if (CObjTriMesh* offset = FindOffset())
        offset->SetDisplayMode(m_nSavedOffsetDisplayMode);
    // Cleared before the view's mode is ended, so that a call back into Cancel from there would
    // return at the guard.
    m_bStopMode = 0;
    if (m_pView)
        m_pView->EndInteractionMode(true);
}

// Builds the outline anew from the builder's circle on each call, so wheel steps and cursor moves
// never add up in it. The points are scaled about the origin first and only then moved; in the
// other order the scale would shift the hover point too.
void CCastRetentionAreaTZDlg::UpdateStopPreview()
{
    m_StopOutline.m_vPoints = m_Builder.GetCircleProfile().m_vPoints;
    for (CORVAPt& p : m_StopOutline.m_vPoints) {
        p.x *= m_fStopScale;
        p.y *= m_fStopScale;
        p.z *= m_fStopScale;
    }
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float zAxis[3] = {0.0f, 0.0f, 1.0f};
    float R[9], t[3];
    // The transform takes the origin to the hover point and the z axis to the surface normal,
    // which lays the flat circle on the surface. At scale 0.8 the profile point (1, 0, 0) ends 0.8
    // away from the hover point.
    m_pMathCore->ComputeAlignmentTransform(origin, m_fHoverPoint, zAxis, m_fHoverNormal, R, t, false);
    CORVAPtCloudFunc cloudFunc;
    CObjPtCloud scaled;
    // A copy serves as the source, so the transform does not read from the cloud it is writing.
    scaled.m_vPoints = m_StopOutline.m_vPoints;
    cloudFunc.TransformCloud(scaled, m_StopOutline, R, t);
    m_StopOutline.SetDisplayMode(5);
    m_StopOutline.SetPointSize(3.0f);
    m_StopOutline.m_cDrawFlags = 2;
    m_StopOutline.ComputeBoundingBox();
}

void CCastRetentionAreaTZDlg::AddStop()
{
    // Before the cursor has hit the surface there is no outline to build from.
    const int K = m_StopOutline.GetNumPoints();
    if (K < 3)
        return;
    const float* n = m_fHoverNormal;
    // On a curved surface parts of the outline lie below it. A ray from each outline point along
    // the normal measures how far, and the largest distance counts; points without a hit add
    // nothing. Hits at 0.2 and 0.35 give 0.35, and 0.45 with kStopLift added.
    float lift = 0.0f;
    if (m_WorkMesh.m_pMeshGrid)
        for (const CORVAPt& p : m_StopOutline.m_vPoints) {
            const float start[3] = {p.x, p.y, p.z};
            int triangle = -1;
            float hit[3];
            const float distance = m_WorkMesh.m_pMeshGrid->IntersectRay(start, n, triangle, hit, nullptr);
            if (triangle >= 0 && distance > lift)
                lift = distance;
        }
    lift += kStopLift;
    // The depth is measured from the lifted top, not from the outline. With a remembered offset of
    // 0.5 it is 1.5; after a lift of 0.45 the bottom lies 1.05 below the outline.
    const float depth = RememberedRetentionSizes().offset + kStopDepthBeyondOffset;
    CObjTriMesh stop;
    BuildStopMesh(m_StopOutline, n, lift, depth, stop);
    // Each stop stays a mesh of its own until the rings are united, which lets DeleteLast take
    // back the newest one.
    m_Stops.push_back(std::move(stop));
    RedrawAllViews();
}

void CCastRetentionAreaTZDlg::BuildStopMesh(const CObjPtCloud& outline, const float* n, float lift, float depth,
                                            CObjTriMesh& stop)
{
    const int K = outline.GetNumPoints();
    stop.Clear();
    // K triangles for each fan and 2K for the side, over two rings and two centres: K = 4 gives 16
    // triangles and 10 points.
    stop.ReserveTrianglesAndPoints(4 * K, 2 * K + 2);
    std::vector<CORVAPt> top;
    float centre[3] = {0.0f, 0.0f, 0.0f};
    for (const CORVAPt& p : outline.m_vPoints) {
        CORVAPt q = p;
        q.x += n[0] * lift;
        q.y += n[1] * lift;
        q.z += n[2] * lift;
        top.push_back(q);
        // The centre is averaged from the lifted points, so it needs no lift of its own. An empty
        // outline never reaches this division.
        centre[0] += q.x / static_cast<float>(K);
        centre[1] += q.y / static_cast<float>(K);
        centre[2] += q.z / static_cast<float>(K);
    }
    const auto lowered = [&](const float* p) {
        const float q[3] = {p[0] - n[0] * depth, p[1] - n[1] * depth, p[2] - n[2] * depth};
        return CORVAPt::At(q);
    };
    stop.AddVertex(CORVAPt::At(centre));
    for (const CORVAPt& q : top)
        stop.AddVertex(q);
    stop.AddVertex(lowered(centre));
    for (const CORVAPt& q : top) {
        const float p[3] = {q.x, q.y, q.z};
        stop.AddVertex(lowered(p));
    }
    for (int j = 1; j <= K; ++j) {
        // Wraps the last outline point back to the first: with K = 4, j = 4 gives 4 % 4 + 1 = 1,
        // while j = 3 gives 4.
        const int j2 = j % K + 1;
        stop.m_vTriangles.emplace_back(0, j, j2);
        // The bottom fan runs opposite to the top one. For an outline that is counter-clockwise
        // about n, this makes top, bottom and side all face outwards, as the later unions need of
        // a closed body.
        stop.m_vTriangles.emplace_back(K + 1, K + 1 + j2, K + 1 + j);
        stop.m_vTriangles.emplace_back(j, K + 1 + j, j2);
        stop.m_vTriangles.emplace_back(K + 1 + j, K + 1 + j2, j2);
    }
    stop.SetDisplayMode(ShadedMode);
    stop.ComputeBoundingBox();
    stop.UpdateNormals(false);
}

void CCastRetentionAreaTZDlg::DeleteLast()
{
    if (!m_bContourDefined)
        return;
    // Outside stop mode the Delete key means the selected control point; the stops are then left
    // alone.
    if (!m_bStopMode) {
        m_Corrector.DeleteSelectedControlPoint();
        return;
    }
    // pop_back on an empty vector is undefined, hence the test.
    if (!m_Stops.empty()) {
        m_Stops.pop_back();
        RedrawAllViews();
    }
}

// ---- drawing --------------------------------------------------------------------------------

void CCastRetentionAreaTZDlg::Draw()
{
    if (!m_bContourDefined)
        return;
    // Saves the enables, the current colour and the lighting state changed below. No path may
    // return before the matching glPopAttrib, or the attribute stack would grow with each repaint.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LIGHTING_BIT);
    // Chosen before GL_COLOR_MATERIAL is enabled, because enabling it writes the current colour at
    // once into whichever material parameters are selected.
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    if (!m_bStopMode) {
        m_Corrector.DrawControlPoints();
    } else {
        // The outline is kept after a miss, so the hover state decides whether it is shown. It is
        // drawn unlit because a bare line has no normals to light.
        if (m_nHoverState == 1 && m_StopOutline.GetNumPoints() > 0) {
            glDisable(GL_LIGHTING);
            glColor3f(0.0f, 1.0f, 0.0f);
            glBegin(GL_LINE_LOOP);
            for (const CORVAPt& p : m_StopOutline.m_vPoints)
                glVertex3f(p.x, p.y, p.z);
            glEnd();
            glEnable(GL_LIGHTING);
        }
    }
    glColor3f(0.0f, 1.0f, 0.0f);
    glBegin(GL_TRIANGLES);
    // Stops are drawn in both modes. EmitTriangle runs between glBegin and glEnd, where OpenGL
    // permits only per-vertex calls.
    for (const CObjTriMesh& stop : m_Stops)
        for (int t = 0; t < stop.GetNumTriangles(); ++t)
            EmitTriangle(stop, t);
    glEnd();
    glPopAttrib();
}

void CCastRetentionAreaTZDlg::DrawLate()
{
    if (!m_strLabel.empty())
        if (CORVAView* view = PaintingView())
            view->DrawLabel(m_fLabelPosition, m_strLabel);
}

// ---- distance display ----------------------------------------------------------------------

void CCastRetentionAreaTZDlg::ToggleDistanceDisplay()
{
    m_bDistanceDisplay = m_bDistanceDisplay ? 0 : 1;
    if (m_bDistanceDisplay) {
        if (m_pPreview)
            m_pPreview->m_cDrawFlags = DistanceDrawFlags;
        // The preview's draw flag shows the vertex tags as colours, so the tags must be computed
        // before the redraw at the end.
        ComputeAntagonistDistances();
        m_bLabelShown = 0;
        if (m_pAntagonist)
            m_pAntagonist->SetVisible(0);
        SetStatus(kAntagonistGuidanceString, "ENTER to toggle antagonist", 1);
        keyHelp.clear();
        keyHelp.push_back(GetText(kHelpAntagonistString, "Enter: Toggle antagonist"));
    } else {
        if (m_pPreview)
            m_pPreview->m_cDrawFlags = 0;
        if (m_pAntagonist) {
            // Enter may have changed the antagonist's look while the display was on, so
            // visibility, transparency and mode all go back to the values saved from before.
            m_pAntagonist->SetVisible(m_nAntagonistVisible);
            m_pAntagonist->m_fTransparency = m_fAntagonistTransparency;
            m_pAntagonist->SetDisplayMode(m_nAntagonistDisplayMode);
        }
        SetStatus(-1, "", 1);
        keyHelp.clear();
        m_strLabel.clear();
    }
    RedrawAllViews();
}

void CCastRetentionAreaTZDlg::ComputeAntagonistDistances()
{
    // The label was read from the old tags and would be stale once they are recomputed.
    m_strLabel.clear();
    if (m_pPreview)
        orvena::tray::TagAntagonistClearance(*m_pPreview, m_pAntagonist);
}

void CCastRetentionAreaTZDlg::CycleAntagonistDisplay()
{
    // Outside the distance display the antagonist must keep its own look, since nothing would
    // restore it after a change made here.
    if (!m_pAntagonist || !m_bDistanceDisplay)
        return;
    orvena::analysis::CycleAntagonistDisplay(*m_pAntagonist, m_nAntagonistDisplayCounter);
    RedrawAllViews();
}
