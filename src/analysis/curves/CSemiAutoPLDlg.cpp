// The semi-automatic preparation-line tool: picks, the preview path, commits
// short of each click, taking segments back, closing the loop, the clip into
// cap and jaw, keys and the overlays.
#include "analysis/curves/CSemiAutoPLDlg.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>

#include "analysis/curves/PolylineWalk.h"
#include "core/CORVAApp.h"
#include "core/Vec3.h"
#include "mesh/meshing/CORVAClipMesh.h"
#include "mesh/resolution/CORVACollapseEdge.h"
#include "mesh/resolution/CORVASmoother.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/Services.h"
#include "pointcloud/CORVAPtCloudFunc.h"

namespace {

// The pick ray starts at this window depth.
constexpr double kPickDepth = 0.1;
// The grid cell follows the mesh resolution: with an average edge of 0.2 the cell is 0.14.
constexpr float kGridCellFactor = 0.7f;
constexpr float kDarkening = 0.75f;
constexpr int kPolylineMode = 5;
constexpr float kPointSize = 3.0f;
constexpr uint32_t kLineColour = 0xFFFF;
constexpr float kOverlayLineWidth = 3.0f;
constexpr int kMarkerPixels = 6;
// The clip's search distance in average edge lengths, and the collapse
// length of the cap's short edges in its own average edge lengths.
constexpr float kClipDistanceFactor = 5.0f;
constexpr float kCollapseFactor = 0.5f;
constexpr int kClipProgressFrom = 0;
constexpr int kClipProgressTo = 75;

// Returns the squared distance, so callers compare it with a squared limit such as CloseDistance2
// and need no root.
float Distance2(const float* a, const float* b)
{
    float d[3];
    orvena::core::Sub3(a, b, d);
    return orvena::core::Dot3(d, d);
}

void Copy3(const CORVAPt& from, float* to)
{
    to[0] = from.x;
    to[1] = from.y;
    to[2] = from.z;
}

// Each of the colour's three low bytes scaled and truncated; the top byte stays.
uint32_t ScaleColour(uint32_t colour, float factor)
{
    // With factor 0.75, 0xFF804020 becomes 0xFF603018: 128 gives 96, 64 gives 48 and 32 gives 24,
    // while the top byte is copied unchanged.
    uint32_t result = colour & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const auto byte = static_cast<float>((colour >> shift) & 0xFFu);
        result |= (static_cast<uint32_t>(byte * factor) & 0xFFu) << shift;
    }
    return result;
}

uint32_t ThirdOfColour(uint32_t colour)
{
    // Integer division per byte rounds down, so 255 gives 85 and 128 gives 42. Working byte by
    // byte keeps the remainder of one channel from spilling into the next.
    uint32_t result = colour & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        result |= (((colour >> shift) & 0xFFu) / 3u) << shift;
    return result;
}

void SetLineLook(CObjPtCloud& line)
{
    line.SetStatus("Prepline");
    line.SetColor(kLineColour);
    line.SetDisplayMode(kPolylineMode);
    line.SetPointSize(kPointSize);
    line.m_cDrawFlags = CObjPtCloud::drawClosed | CObjPtCloud::drawSpheres;
}

// Appends the points [first, end) of `from`.
void AppendPoints(const CObjPtCloud& from, int first, int end, CObjPtCloud& to)
{
    // Both ends are clamped to the cloud, so an empty or reversed range, or one reaching past the
    // last point, copies just what exists.
    for (int i = std::max(first, 0); i < end && i < from.GetNumPoints(); ++i)
        to.AddPoint(from.m_vPoints[static_cast<size_t>(i)]);
}

void DrawPolyline(const CObjPtCloud& curve, float r, float g, float b, bool closed)
{
    if (curve.GetNumPoints() == 0)
        return;
    glColor3f(r, g, b);
    glLineWidth(kOverlayLineWidth);
    glBegin(closed && curve.GetNumPoints() > 2 ? GL_LINE_LOOP : GL_LINE_STRIP);
    for (const CORVAPt& p : curve.m_vPoints)
        glVertex3f(p.x, p.y, p.z);
    glEnd();
    glLineWidth(1.0f);
}

}   // namespace

CSemiAutoPLDlg::CSemiAutoPLDlg() : CInteractionDlg(EmptyTemplate)
{
    pickMode = PickModeTool;
    SetGuidance(DrawGuidanceString, DrawGuidanceText);
}

CSemiAutoPLDlg::~CSemiAutoPLDlg() = default;

// ---- set-up and end ------------------------------------------------------------------

bool CSemiAutoPLDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    orvena::platform::WaitCursor wait;
    // An empty selection, or a first object that is not a triangle mesh, gives null and leads to
    // the same branch as a mesh without triangles.
    m_pStump = objects.empty() ? nullptr : dynamic_cast<CObjTriMesh*>(objects.front());
    for (CObjPtCloud* line : {&m_PrepLine, &m_Preview}) {
        line->SetDisplayMode(kPolylineMode);
        line->SetPointSize(kPointSize);
        line->m_cDrawFlags = CObjPtCloud::drawSpheres;
    }
    if (m_pStump && m_pStump->GetNumTriangles() > 0) {
        m_PathFinder.Initialize(m_pStump, CORVACalcAStar::costCurvature, 0);
        // Must be read before the stump is darkened below, because PostNcDestroy puts this value
        // back.
        m_nSavedColour = m_pStump->GetColor();
        m_pStump->ComputeBoundingBox();
        // Has to be set before StumpGrid is called, which refuses a cell size that is not
        // positive. The grid is requested here, under the wait cursor, and its pointer is not
        // kept: each pick asks for it again.
        m_fGridCell = kGridCellFactor * m_pStump->GetAverageEdgeLength();
        StumpGrid();
        m_pStump->EnsureMeshEdges();
        m_pStump->SetColor(ScaleColour(m_nSavedColour, kDarkening));
    } else {
        // Nothing to draw on: every handler finds no stump.
        m_pStump = nullptr;
    }
    RedrawAllViews();
    return true;
}

void CSemiAutoPLDlg::PostNcDestroy()
{
    // After Enter the stump may have left the document for the undo step,
    // which owns it now; it gets its colour back there too.
    if (m_pStump)
        m_pStump->SetColor(m_nSavedColour);
    // Back to StateNoPoint before the redraw, so that Draw returns at once and the views are
    // repainted without the tool's lines.
    m_nState = StateNoPoint;
    RedrawAllViews();
    CInteractionDlg::PostNcDestroy();
}

// ---- small services ------------------------------------------------------------------

CORVAMeshGrid* CSemiAutoPLDlg::StumpGrid()
{
    // Written as a negated comparison so that a NaN cell size is refused as well as zero and
    // negative ones.
    if (!m_pStump || m_pStump->GetNumTriangles() == 0 || !(m_fGridCell > 0.0f))
        return nullptr;
    return m_pStump->GetMeshGrid(m_fGridCell);
}

void CSemiAutoPLDlg::MoveCursorToWorld(const float point[3])
{
    if (!m_pView)
        return;
    int cx = 0, cy = 0;
    if (m_pView->GetOpenGL().WorldToClient(point[0], point[1], point[2], cx, cy))
        m_pView->MoveCursorTo(cx, cy);
}

void CSemiAutoPLDlg::Repaint()
{
    if (m_pView)
        m_pView->RedrawNow();
}

void CSemiAutoPLDlg::RedrawAllViews()
{
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
}

void CSemiAutoPLDlg::SetGuidance(int stringId, const char* english)
{
    if (m_pApp)
        m_pApp->SetStatusText(m_pApp->GetString(stringId, english), 1);
}

bool CSemiAutoPLDlg::GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax)
{
    if (!m_pStump)
        return false;
    m_pStump->GetBoundingBox(xMin, xMax, yMin, yMax, zMin, zMax);
    return true;
}

// ---- picking and the stump -----------------------------------------------------------

bool CSemiAutoPLDlg::PickStump(int x, int y, float point[3], int& triangle)
{
    // Set before the first early return, so a miss always reports -1. The point, by contrast, is
    // written on success alone, and callers must not read it after a failure.
    triangle = -1;
    const CORVAMeshGrid* grid = StumpGrid();
    if (!grid || !m_pView)
        return false;
    m_pView->MakeCurrent();
    float origin[3], direction[3];
    if (!m_pView->ClientToWorld(x, y, kPickDepth, origin))
        return false;
    m_pView->GetViewDirection(direction);
    // The view direction is turned round to give the direction of the ray, and the facing test
    // below uses the same reversed vector. With a ray along (0, 0, -1), a normal of (0, 0, 1)
    // gives -1 and is accepted, while (0, 0, -1) gives 1 and is rejected. A triangle seen exactly
    // edge-on gives 0 and still counts.
    for (float& d : direction)
        d = -d;
    int index = -1;
    float hit[3];
    if (grid->IntersectRay(origin, direction, index, hit, nullptr) < 0.0f || index < 0 ||
        index >= m_pStump->GetNumTriangles())
        return false;
    const CORVAMeshTri& tri = m_pStump->m_vTriangles[static_cast<size_t>(index)];
    // A triangle facing away from the viewer is no hit.
    if (tri.nx * direction[0] + tri.ny * direction[1] + tri.nz * direction[2] > 0.0f)
        return false;
    orvena::core::Copy3(hit, point);
    triangle = index;
    return true;
}

// Returns the index of the triangle that carries the foot, or -1 if there is no grid or no
// triangle was found; in that case foot is not written.
int CSemiAutoPLDlg::FootOnStump(const float point[3], float foot[3])
{
    const CORVAMeshGrid* grid = StumpGrid();
    if (!grid)
        return -1;
    float s = 0.0f, t = 0.0f, distance = 0.0f;
    int location = 0;
    const CORVAMeshTri* tri = grid->FindNearestTriangle(point, OnStumpDistance, s, t, distance, location, false);
    if (!tri)
        return -1;
    const CORVAPt& a = m_pStump->m_vPoints[static_cast<size_t>(tri->i0)];
    const CORVAPt& b = m_pStump->m_vPoints[static_cast<size_t>(tri->i1)];
    const CORVAPt& c = m_pStump->m_vPoints[static_cast<size_t>(tri->i2)];
    const float A[3] = {a.x, a.y, a.z}, B[3] = {b.x, b.y, b.z}, C[3] = {c.x, c.y, c.z};
    // The search reports the nearest position as s and t within the triangle; this turns them into
    // world coordinates.
    m_MathCore.PointFromBarycentric(A, B, C, s, t, foot);
    // The index is a pointer difference, which holds as long as the grid hands out pointers into
    // the stump's own triangle array.
    return static_cast<int>(tri - m_pStump->m_vTriangles.data());
}

void CSemiAutoPLDlg::DropOntoStump(CObjPtCloud& curve)
{
    for (CORVAPt& p : curve.m_vPoints) {
        const float point[3] = {p.x, p.y, p.z};
        float foot[3];
        // A point without a foot stays where it is, so the number and order of points never change
        // here.
        if (FootOnStump(point, foot) >= 0) {
            p.x = foot[0];
            p.y = foot[1];
            p.z = foot[2];
        }
    }
    // The coordinates were changed directly, so search grids built over the old positions must go.
    curve.DeleteSearchGrids();
}

int CSemiAutoPLDlg::PointBackFromEnd(const CObjPtCloud& polyline, float length, float point[3], int& segmentStart)
{
    return PointBeforePolylineEnd(polyline, length, point, segmentStart);
}

// ---- the preview and the segments ----------------------------------------------------

void CSemiAutoPLDlg::SmoothPreview(CObjPtCloud& preview)
{
    CORVASmoother smoother;
    smoother.SmoothPolyline(preview, 2, 1, 0, preview, 1, -1.0f);
    smoother.SmoothPolyline(preview, 1, 2, 0, preview, 5, 0.1f);
}

void CSemiAutoPLDlg::RecomputePreview()
{
    // Cleared before the checks, so that an invalid start or mouse triangle leaves an empty
    // preview and not a stale one.
    m_Preview.Clear();
    if (!m_pStump)
        return;
    const int triangles = m_pStump->GetNumTriangles();
    if (m_nSegmentStartTriangle < 0 || m_nSegmentStartTriangle >= triangles || m_nMouseTriangle < 0 ||
        m_nMouseTriangle >= triangles)
        return;
    m_PathFinder.FindPath(m_nSegmentStartTriangle, m_fSegmentStart, m_nMouseTriangle, m_fMousePoint, m_Preview,
                          m_bUseCurvature);
    m_PathFinder.ResetSearch();
    // The order matters: smoothing moves points off the surface, and dropping them afterwards puts
    // them back on it.
    SmoothPreview(m_Preview);
    DropOntoStump(m_Preview);
}

void CSemiAutoPLDlg::CommitSegment(const float point[3], int triangle)
{
    // The two undo stacks are pushed together, before the line changes, and UndoSegment pops them
    // together; they must keep equal lengths. The count is the line's length to return to.
    m_UndoCounts.push_back(m_PrepLine.GetNumPoints());
    m_UndoTriangles.push_back(m_nSegmentStartTriangle);
    // The preview's first point repeats the end of the line so far.
    const int first = m_PrepLine.GetNumPoints() > 0 ? 1 : 0;
    float cut[3], foot[3];
    int k = -1;
    // The line is committed up to a cut lying CommitBeforeClick before the click, measured along
    // the preview. The held-back rest can still change course with the next move. Either step may
    // fail, and both failures end in -1 and the whole-preview branch.
    const int cutTriangle = PointBackFromEnd(m_Preview, CommitBeforeClick, cut, k) == 0 ? FootOnStump(cut, foot) : -1;
    if (cutTriangle < 0) {
        // A preview not longer than the margin (or none) is taken whole, and
        // the next segment starts at the click.
        AppendPoints(m_Preview, first, m_Preview.GetNumPoints(), m_PrepLine);
        m_Preview.Clear();
        orvena::core::Copy3(point, m_fSegmentStart);
        orvena::core::Copy3(point, m_fMousePoint);
        m_nSegmentStartTriangle = triangle;
        m_nMouseTriangle = triangle;
        return;
    }
    // With k = 7, a line that already has points gets preview points 1 to 7 and then the cut; an
    // empty line gets 0 to 7. The cut's own coordinates go into the line, while its foot supplies
    // just the triangle.
    AppendPoints(m_Preview, first, k + 1, m_PrepLine);
    m_PrepLine.AddPoint(CORVAPt::At(cut, -1));
    orvena::core::Copy3(cut, m_fSegmentStart);
    m_nSegmentStartTriangle = cutTriangle;
    orvena::core::Copy3(point, m_fMousePoint);
    m_nMouseTriangle = triangle;
    // The new preview spans the short stretch from the cut to the click, so the drawn path still
    // reaches the clicked point.
    RecomputePreview();
}

void CSemiAutoPLDlg::UndoSegment()
{
    // The first click pushes nothing, so taking back stops there: the start point itself remains.
    if (m_UndoCounts.empty())
        return;
    const int count = m_UndoCounts.back();
    m_UndoCounts.pop_back();
    const int popped = m_UndoTriangles.back();
    m_UndoTriangles.pop_back();
    // The end being given up becomes the mouse position, and the start before it becomes the
    // segment start again. The preview then runs over the stretch just taken back.
    m_nMouseTriangle = m_nSegmentStartTriangle;
    m_nSegmentStartTriangle = popped;
    const int n = m_PrepLine.GetNumPoints();
    if (n > 0) {
        Copy3(m_PrepLine.m_vPoints.back(), m_fMousePoint);
        // Both points are read before the line is shortened. With 12 points and a count of 5, the
        // mouse goes to point 11 and the segment starts at point 4, the last one kept. A count of
        // 0 is clamped to index 0, the first point drawn.
        const int start = std::clamp(count - 1, 0, n - 1);
        Copy3(m_PrepLine.m_vPoints[static_cast<size_t>(start)], m_fSegmentStart);
    }
    // With count equal to n the segment added no points and there is nothing to cut off.
    if (count >= 0 && count < n) {
        m_PrepLine.m_vPoints.resize(static_cast<size_t>(count));
        m_PrepLine.DeleteSearchGrids();
    }
    // Taking a segment back from a closed loop also opens it, which is why the flag is cleared and
    // the state returns to drawing.
    m_PrepLine.m_cDrawFlags = static_cast<uint8_t>(m_PrepLine.m_cDrawFlags & ~CObjPtCloud::drawClosed);
    m_Preview.Clear();
    m_nState = StateDrawing;
    MoveCursorToWorld(m_fMousePoint);
    RecomputePreview();
    Repaint();
}

void CSemiAutoPLDlg::CloseLoop()
{
    const int first = m_PrepLine.GetNumPoints() > 0 ? 1 : 0;
    // The closing point: the first preview point near the start, else the
    // preview's last point, and without a preview the mouse point.
    float from[3];
    orvena::core::Copy3(m_fMousePoint, from);
    const int n = m_Preview.GetNumPoints();
    if (n > 0) {
        int k = 0;
        // Distance2 reads three floats starting at x, so x, y and z must stay next to each other
        // in CORVAPt.
        while (k < n && !(Distance2(&m_Preview.m_vPoints[static_cast<size_t>(k)].x, m_fFirstPoint) < CloseDistance2))
            ++k;
        // If no preview point is near enough, k has run to n and is brought back to the last
        // point. With n = 20 and the first near point at 14, points up to 13 are appended and the
        // bridge starts from point 14.
        k = std::min(k, n - 1);
        AppendPoints(m_Preview, first, k, m_PrepLine);
        Copy3(m_Preview.m_vPoints[static_cast<size_t>(k)], from);
    }
    CORVAPtCloudFunc func;
    const float length = func.GetPolylineLength(m_PrepLine, false);
    // The bridge is spaced like the line so far: a length of 30 over 60 points gives 0.5. An empty
    // line gives 0 and avoids the division.
    const float spacing = m_PrepLine.GetNumPoints() > 0 ? length / static_cast<float>(m_PrepLine.GetNumPoints()) : 0.0f;
    CObjPtCloud straight, bridge;
    straight.AddPoint(CORVAPt::At(from, -1));
    straight.AddPoint(CORVAPt::At(m_fFirstPoint, -1));
    func.DensifyPolyline(straight, bridge, spacing);
    // The bridge is a straight chord between two surface points, so its inner points have to be
    // brought onto the stump.
    DropOntoStump(bridge);
    // Both ends of the bridge stay out; its last point is m_fFirstPoint, where the loop began.
    AppendPoints(bridge, 1, bridge.GetNumPoints() - 1, m_PrepLine);
    // Emptied so that a later click on the closed loop finds no preview to commit.
    m_Preview.Clear();
}

// ---- clicks and moves ----------------------------------------------------------------

int CSemiAutoPLDlg::AddPointAt(int x, int y)
{
    float point[3];
    int triangle = -1;
    if (!PickStump(x, y, point, triangle))
        return -1;
    // The first click just records the start. The line itself stays empty until a second click
    // commits a segment, so OnEnd cannot close a loop after one click.
    if (m_nState == StateNoPoint) {
        orvena::core::Copy3(point, m_fSegmentStart);
        orvena::core::Copy3(point, m_fFirstPoint);
        orvena::core::Copy3(point, m_fMousePoint);
        m_nSegmentStartTriangle = triangle;
        m_nMouseTriangle = triangle;
        m_nState = StateDrawing;
    } else {
        if (m_nState == StateClosed) {
            // A click on the closed loop draws on from the clicked point; the
            // view, which left its interaction mode when the loop closed,
            // takes it up again so that the right button can end once more.
            m_PrepLine.m_cDrawFlags = static_cast<uint8_t>(m_PrepLine.m_cDrawFlags & ~CObjPtCloud::drawClosed);
            if (m_pView)
                m_pView->SetInteractionMode(1);
        }
        // After a closed loop the preview is empty, so nothing is appended here and the next
        // segment simply starts at the click.
        CommitSegment(point, triangle);
        m_bPressed = 1;
        // Until the button is released, moves are ignored in this state, so a shaking hand does
        // not alter the preview of the click.
        m_nState = StateClicked;
    }
    // The clicked triangle decides the sign on each successful click, the first included. The
    // search inside CommitSegment has already run by then.
    m_PathFinder.SelectCurvatureSign(triangle);
    return 0;
}

void CSemiAutoPLDlg::OnClick(int x, int y, int flags)
{
    if (!m_pStump)
        return;
    if (flags & MouseKeyShift) {
        UndoSegment();
        return;
    }
    if (AddPointAt(x, y) == 0)
        Repaint();
}

void CSemiAutoPLDlg::OnLButtonDown(int x, int y, int flags) { OnClick(x, y, flags); }

void CSemiAutoPLDlg::OnLButtonUp(int, int, int)
{
    m_bPressed = 0;
    if (m_nState != StateClicked)
        return;
    // The cursor may have drifted while the button was down; it is put back on the clicked point
    // before moves count again.
    MoveCursorToWorld(m_fMousePoint);
    m_nState = StateDrawing;
}

void CSemiAutoPLDlg::OnMouseMove(int x, int y, int)
{
    if (m_nState != StateDrawing)
        return;
    float point[3];
    int triangle = -1;
    // Off the stump the last valid mouse point and its preview are kept, so the line does not
    // vanish when the cursor crosses the edge.
    if (!PickStump(x, y, point, triangle))
        return;
    orvena::core::Copy3(point, m_fMousePoint);
    m_nMouseTriangle = triangle;
    RecomputePreview();
    if (m_pView)
        m_pView->Redraw();
}

void CSemiAutoPLDlg::OnRButtonDown(int, int, int)
{
    // The view is left to end its interaction mode itself; OnEnd is called directly where there is
    // no view to do so.
    if (m_pView)
        m_pView->EndInteractionMode(true);
    else
        OnEnd(true);
}

void CSemiAutoPLDlg::OnEnd(bool)
{
    if (IsWindowDestroyed())
        return;
    // The loop closes if the line has points and the last mouse point is within the closing
    // distance of the first one. Both sides are squared. It is the picked point on the stump that
    // counts, not the cursor's place on the screen.
    if (m_PrepLine.GetNumPoints() > 0 && Distance2(m_fMousePoint, m_fFirstPoint) <= CloseDistance2) {
        CloseLoop();
        m_PrepLine.m_cDrawFlags |= CObjPtCloud::drawClosed;
        m_nState = StateClosed;
        SetGuidance(ClosedGuidanceString, ClosedGuidanceText);
        Repaint();
        return;
    }
    // The drawing goes on.
    if (m_pView)
        m_pView->SetInteractionMode(1);
}

// ---- keys ----------------------------------------------------------------------------

bool CSemiAutoPLDlg::PreTranslateKey(int virtualKey)
{
    // Enter is reported as handled even while the loop is open and nothing is finished.
    if (virtualKey == KeyEnter) {
        FinishIfClosed();
        return true;
    }
    if (virtualKey == KeyEscape) {
        Cancel();
        return true;
    }
    return false;
}

void CSemiAutoPLDlg::OnKeyDown(int virtualKey, int, int)
{
    if (IsWindowDestroyed())
        return;
    if (virtualKey == KeyControl) {
        // Held keys repeat their key-downs: only the change recomputes.
        if (m_bUseCurvature == 0)
            return;
        // While Control is held the path is searched without curvature. Outside StateDrawing the
        // flag is just stored and takes effect at the next recomputation.
        m_bUseCurvature = 0;
        if (m_nState == StateDrawing) {
            RecomputePreview();
            Repaint();
        }
        return;
    }
    PreTranslateKey(virtualKey);
}

void CSemiAutoPLDlg::OnKeyUp(int virtualKey, int, int)
{
    if (IsWindowDestroyed() || virtualKey != KeyControl || m_bUseCurvature == 1)
        return;
    m_bUseCurvature = 1;
    if (m_nState == StateDrawing) {
        RecomputePreview();
        Repaint();
    }
}

// ---- finishing -----------------------------------------------------------------------

void CSemiAutoPLDlg::FinishIfClosed()
{
    if (m_nState == StateClosed && !IsWindowDestroyed())
        Finish();
}

void CSemiAutoPLDlg::Finish()
{
    // Without a document or a stump nothing is produced, but the window is still closed at the
    // end.
    if (m_pDoc && m_pStump) {
        orvena::platform::WaitCursor wait;
        m_pDoc->BeginUndoStep("Semiautomated Prepline");
        // The three results belong to these pointers until the document takes them over, so a
        // failed clip or collapse frees them on its own.
        auto cap = std::make_unique<CObjTriMesh>();
        auto jaw = std::make_unique<CObjTriMesh>();
        auto curve = std::make_unique<CObjPtCloud>();
        m_PrepLine.ComputeBoundingBox();
        CORVAPtCloudFunc func;
        // The clip's first mesh is the side left of the line. Stumps stand
        // with their occlusal side toward +z, so a line running
        // counter-clockwise seen from there has the cap on its left, however
        // the loop was drawn.
        if (!func.IsCounterClockwiseByArea(m_PrepLine))
            m_PrepLine.ReverseOrder();
        // The resampling appends to its output.
        CObjPtCloud resampled;
        func.ResampleClosedPolylineByCount(m_PrepLine, resampled, ClipPoints);
        // If the resampling gives nothing, the drawn line is clipped as it stands.
        if (resampled.GetNumPoints() > 0) {
            m_PrepLine.Clear();
            m_PrepLine.AppendCloud(resampled);
            m_PrepLine.ComputeBoundingBox();
        }
        CORVAClipMesh clip;
        // The search distance scales with the mesh: an average edge of 0.2 gives 1.0.
        int result = clip.ClipMeshWithCurve(*m_pStump, m_PrepLine, true, *cap, *jaw, *curve, kClipProgressFrom,
                                            kClipProgressTo, kClipDistanceFactor * m_pStump->GetAverageEdgeLength());
        if (result == 0) {
            CORVACollapseEdge collapse;
            // The cap is both input and output, and its own average edge is the measure, since
            // clipping has changed its triangles: 0.2 gives a collapse length of 0.1. A failure
            // here discards the clip too and leads to the branch that keeps the stump.
            result = collapse.CollapseShortEdges(*cap, *cap, kCollapseFactor * cap->GetAverageEdgeLength(), 1, 0);
        }
        if (result == 0) {
            // This is the darkened colour set in OnInitDialog, not the saved one. A channel of 200
            // was darkened to 150, so the jaw gets 50.
            const uint32_t colour = m_pStump->GetColor();
            CObjTriMesh* capMesh = cap.release();
            // The stump is passed along with each new object, so it has to stay in the document
            // until all three are added; it is removed last.
            m_pDoc->AddObject(m_pStump, capMesh, 1);
            capMesh->SetName("Cap");
            capMesh->SetStatus("Clipped");
            CObjTriMesh* jawMesh = jaw.release();
            m_pDoc->AddObject(m_pStump, jawMesh, 1);
            jawMesh->SetName("Jaw");
            jawMesh->SetStatus("Clipped");
            jawMesh->SetColor(ThirdOfColour(colour));
            CObjPtCloud* line = curve.release();
            m_pDoc->AddObject(m_pStump, line, 1);
            SetLineLook(*line);
            // The removed stump goes to the undo step and is not deleted here. PostNcDestroy still
            // uses m_pStump afterwards to restore its colour, so the object must live on.
            if (CORVAObject* removed = m_pDoc->GetObjects().RemoveById(m_pStump->GetId()))
                m_pDoc->m_Undo.AddRemovedObject(removed);
        } else {
            // The stump stays; only the line is kept.
            auto* line = new CObjPtCloud(m_PrepLine);
            // The document gets a copy because m_PrepLine is a member of the dialog. By now it may
            // already be reversed and resampled.
            m_pDoc->AddObject(m_pStump, line, 1);
            SetLineLook(*line);
        }
    }
    // Kept as the last statement, because closing the window leads to PostNcDestroy and the end of
    // the tool.
    DestroyWindow();
}

// ---- overlays ------------------------------------------------------------------------

void CSemiAutoPLDlg::Draw()
{
    if (m_nState == StateNoPoint)
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT | GL_LIGHTING_BIT);
    // The lines unlit; the marker sphere lights itself.
    glDisable(GL_LIGHTING);
    glColorMaterial(GL_FRONT, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    // Read from the line's own flag, which CloseLoop's caller sets and which undoing or drawing on
    // clears, so the closing edge shows just while the loop is closed.
    const bool closed = (m_PrepLine.m_cDrawFlags & CObjPtCloud::drawClosed) != 0;
    if (m_nState == StateClosed) {
        DrawPolyline(m_PrepLine, 1.0f, 1.0f, 0.0f, closed);
    } else {
        DrawPolyline(m_PrepLine, 1.0f, 1.0f, 0.0f, closed);
        // The preview's colour shows the search in use: orange with curvature, pinkish red while
        // Control switches it off.
        if (m_bUseCurvature == 1)
            DrawPolyline(m_Preview, 1.0f, 0.5f, 0.0f, false);
        else
            DrawPolyline(m_Preview, 1.0f, 0.0f, 0.5f, false);
        // The marker needs a painting view to size it in pixels; without one it is left out and
        // the lines are still drawn.
        if (CORVAView* view = PaintingView()) {
            glColor3f(0.0f, 0.1f, 1.0f);
            view->DrawSphere(m_fFirstPoint, view->PixelsToWorldLength(kMarkerPixels), true);
        }
    }
    glDisable(GL_COLOR_MATERIAL);
    glPopAttrib();
}
