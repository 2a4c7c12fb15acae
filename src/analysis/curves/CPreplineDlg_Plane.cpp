// Plane mode of the curve tool: each segment between two picks is a smooth
// curve on the view plane (the plane through the pick ray's origin at depth
// 0.1, perpendicular to the view direction) projected onto the mesh.
#include <cmath>

#include "analysis/curves/CPreplineDlg.h"
#include "core/CORVAMonitor.h"
#include "objects/document/CORVAView.h"

namespace {

// Window depth of the view plane.
constexpr double kPlaneDepth = 0.1;
// Squared distance (mm^2) within which the pointer is near the stroke's start.
constexpr float kNearStart2 = 10.0f;

// The result is squared, and so are the limits it is compared with; AddPlaneSegment takes the root
// itself.
float Distance2(const float a[3], const float b[3])
{
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

}   // namespace

// ---- picking ----------------------------------------------------------------------------

void CPreplineDlg::GetViewDirectionIntoScene(float direction[3]) const
{
    // Without a view the direction is straight down the z axis, so callers can use it unchecked.
    direction[0] = 0.0f;
    direction[1] = 0.0f;
    direction[2] = -1.0f;
    if (!m_pView)
        return;
    m_pView->GetViewDirection(direction);
    for (int k = 0; k < 3; ++k)
        direction[k] = -direction[k];
}

// The direction is the same for every pixel, and only the origin depends on the pointer. The
// direction may be filled even when the conversion fails, so neither array counts unless the
// result is true.
bool CPreplineDlg::GetPickRay(int x, int y, float origin[3], float direction[3]) const
{
    if (!m_pView)
        return false;
    m_pView->MakeCurrent();
    GetViewDirectionIntoScene(direction);
    return m_pView->ClientToWorld(x, y, kPlaneDepth, origin);
}

// Returns a squared length, taken over a step of the same number of pixels in x and in y. If those
// pixels span 0.3 mm, the result is 0.09 + 0.09 = 0.18. It therefore grows with the square of the
// pixel size as the view zooms out. Without a view or a conversion it is 0.
float CPreplineDlg::ComputePickTolerance(int x, int y) const
{
    float a[3], b[3];
    if (!m_pView || !m_pView->ClientToWorld(x, y, kPlaneDepth, a) ||
        !m_pView->ClientToWorld(x + PickTolerancePixels, y + PickTolerancePixels, kPlaneDepth, b))
        return 0.0f;
    return Distance2(a, b);
}

// Delivers the pick twice: on the surface, for markers, and on the view plane, where the pick list
// and the rubber band live.
bool CPreplineDlg::MeshPick(int x, int y, float hit[3], float planePoint[3])
{
    float origin[3], direction[3];
    if (!m_pTarget || !GetPickRay(x, y, origin, direction) || !m_LineCorrector.PickMeshPoint(origin, direction, hit))
        return false;
    m_MathCore.ProjectPointOnPlane(hit, origin, direction, planePoint);
    return true;
}

bool CPreplineDlg::CurvePick(int x, int y, int& segment, float point[3])
{
    segment = -1;
    float origin[3], direction[3];
    if (!m_pTarget || !m_pWorkingCurve || m_pWorkingCurve->GetNumPoints() < 2 || !GetPickRay(x, y, origin, direction))
        return false;
    // The tolerance is kept in a member because later curve searches at this pick, such as the one
    // in PathClick, reuse it. They have to come after this call.
    m_fPickTolerance = ComputePickTolerance(x, y);
    return m_LineCorrector.PickVisibleCurvePoint(origin, direction, m_fPickTolerance, segment, point);
}

void CPreplineDlg::MoveCursorToWorld(const float point[3])
{
    if (!m_pView)
        return;
    int cx = 0, cy = 0;
    if (m_pView->GetOpenGL().WorldToClient(point[0], point[1], point[2], cx, cy))
        m_pView->MoveCursorTo(cx, cy);
}

bool CPreplineDlg::NearStartOnScreen(int x, int y, const float start[3], const float* hit) const
{
    if (!m_pView)
        return false;
    int cx = 0, cy = 0;
    if (!m_pView->GetOpenGL().WorldToClient(start[0], start[1], start[2], cx, cy))
        return false;
    // Squares are compared, so no root is needed.
    const long dx = cx - x, dy = cy - y;
    if (dx * dx + dy * dy > static_cast<long>(NearStartPixels) * NearStartPixels)
        return false;
    // With no surface under the pointer nothing can hide the start, and the distance on the screen
    // decides alone.
    if (!hit)
        return true;
    float intoScene[3];
    GetViewDirectionIntoScene(intoScene);
    // Depth along the view: the surface hit in front of the start hides it.
    const float nearer = (start[0] - hit[0]) * intoScene[0] + (start[1] - hit[1]) * intoScene[1] +
                         (start[2] - hit[2]) * intoScene[2];
    // The value is positive when the start lies deeper than the hit. Looking along -z with the
    // start at z = 2 and the hit at z = 5 it is (2 - 5) * -1 = 3, so the start is 3 mm behind the
    // surface seen there. A start in front of the hit gives a negative value and passes.
    return nearer <= NearStartDepth;
}

uint8_t CPreplineDlg::NearStartAt(int x, int y)
{
    // NearStart makes the same test; doing it here first saves a ray pick on each mouse move when
    // no closing is possible.
    if (m_bOpenAllowed || m_ProjectedStroke.GetNumPoints() == 0)
        return 0;
    float hit[3];
    int triangle = -1;
    return NearStart(x, y, RayPick(x, y, hit, triangle) ? hit : nullptr);
}

uint8_t CPreplineDlg::NearStart(int x, int y, const float* picked) const
{
    if (m_bOpenAllowed || m_ProjectedStroke.GetNumPoints() == 0)
        return 0;
    const float* start = IsPathMode() ? m_fCurveStart : m_fStartMarker;
    // Either test is enough. The first works in space: 3 mm away gives 9 and counts, 3.2 mm gives
    // 10.24 and does not. The second also covers a pointer beside the model's outline, where
    // picked is null.
    return (picked && Distance2(picked, start) < kNearStart2) || NearStartOnScreen(x, y, start, picked) ? 1 : 0;
}

// The anchor is where the next segment begins: the stroke's last point, or the start marker while
// the stroke is empty, moved along the view direction onto the plane through planePoint. It has to
// be found again whenever the view turns, because the old plane then no longer matches.
void CPreplineDlg::ProjectAnchor(const float planePoint[3], float anchor[3]) const
{
    float source[3] = {m_fStartMarker[0], m_fStartMarker[1], m_fStartMarker[2]};
    if (m_ProjectedStroke.GetNumPoints() > 0) {
        const CORVAPt& last = m_ProjectedStroke.m_vPoints.back();
        source[0] = last.x;
        source[1] = last.y;
        source[2] = last.z;
    }
    float direction[3];
    GetViewDirectionIntoScene(direction);
    m_MathCore.ProjectPointOnPlane(source, planePoint, direction, anchor);
}

// ---- picks ---------------------------------------------------------------------------

void CPreplineDlg::RebuildRubberBand(const float mousePoint[3])
{
    // A freehand band needs only the picks and the pointer; a correction also passes the two
    // places on the curve, of which the end is -1 until the stroke is finished.
    if (m_bFreehand)
        m_LineCorrector.SmoothCurveToPoint(m_PickList, mousePoint, m_ProjectedStroke, 0, m_RubberBand);
    else
        m_LineCorrector.SmoothStrokeWithGuide(m_PickList, mousePoint, m_nCorrectionStart, m_nCorrectionEnd,
                                              m_ProjectedStroke, m_RubberBand);
}

// Needs at least one point in the pick list, which both callers check. It turns the piece from the
// last pick to this one into stroke points on the mesh and leaves the list with the new pick
// alone.
void CPreplineDlg::AddPlaneSegment(const float planePoint[3])
{
    const CORVAPt& last = m_PickList.m_vPoints.back();
    // The coordinates are copied because the reference into the list may dangle once AddPoint or
    // Clear has run.
    const float previous[3] = {last.x, last.y, last.z};
    const float distance = std::sqrt(Distance2(planePoint, previous));
    if (m_pMonitor)
        m_pMonitor->LogFormat("ScreenDist: %f\n", static_cast<double>(distance));
    // A pick closer than the threshold only becomes the new last pick.
    if (distance > m_fPickThreshold) {
        m_PickList.AddPoint(CORVAPt::At(planePoint, -1));
        // The count is stored before the segment is appended, so it is the index of the segment's
        // first point. With 40 points so far and 25 new ones, 40 is stored and StepBack later cuts
        // the 65 back to 40.
        m_SegmentStarts.push_back(m_ProjectedStroke.GetNumPoints());
        RebuildRubberBand(m_fLastMousePoint);
        m_LineCorrector.AppendCurveProjectedOnMesh(m_RubberBand, m_ProjectedStroke);
    }
    m_RubberBand.Clear();
    m_PickList.Clear();
    m_PickList.AddPoint(CORVAPt::At(planePoint, -1));
}

bool CPreplineDlg::FreehandPick(int x, int y)
{
    float hit[3], planePoint[3];
    if (!MeshPick(x, y, hit, planePoint))
        return false;
    // The first pick creates no segment. It sets the start marker on the surface and the first
    // list point on the view plane; later picks add segments.
    if (m_PickList.GetNumPoints() == 0) {
        for (int k = 0; k < 3; ++k)
            m_fStartMarker[k] = hit[k];
        RedrawView();
        m_RubberBand.Clear();
        m_PickList.AddPoint(CORVAPt::At(planePoint, -1));
    } else {
        AddPlaneSegment(planePoint);
    }
    m_nStrokeState = StateFreehandPick;
    if (m_nCurveType != -3)
        m_bPickInProgress = 1;
    return true;
}

bool CPreplineDlg::CorrectionPick(int x, int y)
{
    float hit[3], planePoint[3];
    if (!MeshPick(x, y, hit, planePoint))
        return false;
    if (m_PickList.GetNumPoints() == 0) {
        int segment = -1;
        float curvePoint[3];
        // A correction has to begin on the curve. On a miss the function leaves before the
        // stroke's state or pick list is touched, so the user can simply pick again.
        if (!CurvePick(x, y, segment, curvePoint))
            return false;
        m_nCorrectionStart = segment;
        // The end is unknown while drawing; FinishCorrectionStroke fills it in.
        m_nCorrectionEnd = -1;
        for (int k = 0; k < 3; ++k)
            m_fStartMarker[k] = hit[k];
        m_PickList.Clear();
        // The list starts at the point on the curve, not at the picked plane point, so that the
        // correction joins the curve without a gap.
        m_PickList.AddPoint(CORVAPt::At(curvePoint, -1));
        m_nStrokeState = StateCorrectionArmed;
    } else {
        AddPlaneSegment(planePoint);
        m_nStrokeState = StateCorrectionPick;
    }
    if (m_nCurveType != -3)
        m_bPickInProgress = 1;
    return true;
}

void CPreplineDlg::PlaneButtonUp(int x, int y)
{
    m_bPickInProgress = 0;
    // A first correction pick leaves the state at 2: its curve point stays the pick.
    if (m_nStrokeState != StateFreehandPick && m_nStrokeState != StateCorrectionPick)
        return;
    // The state goes back to armed before the conversion below, so a failed conversion does not
    // leave the stroke waiting for a button release.
    m_nStrokeState = m_nStrokeState == StateFreehandPick ? StateFreehandArmed : StateCorrectionArmed;
    float planePoint[3];
    if (!m_pView || !m_pView->ClientToWorld(x, y, kPlaneDepth, planePoint))
        return;
    float anchor[3];
    ProjectAnchor(planePoint, anchor);
    // The raw pick is replaced by the real end of the stroke as seen from here, since the part
    // projected onto the mesh need not end exactly at the pick. The cursor is moved there too, so
    // that the next segment starts under the pointer.
    m_PickList.Clear();
    m_PickList.AddPoint(CORVAPt::At(anchor, -1));
    m_RubberBand.Clear();
    MoveCursorToWorld(anchor);
    float direction[3];
    GetViewDirectionIntoScene(direction);
    m_LineCorrector.SetPlaneNormal(direction);
    RedrawView();
}

// Brings the pick list onto the present view plane when the view has changed between two picks.
// The band is only cleared; the next PlaneMouseMove builds it again. The state test relies on the
// order of the state values.
void CPreplineDlg::ReanchorPickList(int x, int y)
{
    if (IsPathMode() || m_nStrokeState < StateCorrectionArmed || m_PickList.GetNumPoints() == 0)
        return;
    float direction[3];
    GetViewDirectionIntoScene(direction);
    m_LineCorrector.SetPlaneNormal(direction);
    float planePoint[3];
    if (!m_pView || !m_pView->ClientToWorld(x, y, kPlaneDepth, planePoint))
        return;
    float anchor[3];
    ProjectAnchor(planePoint, anchor);
    m_PickList.Clear();
    m_PickList.AddPoint(CORVAPt::At(anchor, -1));
    m_RubberBand.Clear();
}

// ---- finishing strokes -------------------------------------------------------------------

int CPreplineDlg::FinishFreehandStroke()
{
    float direction[3];
    GetViewDirectionIntoScene(direction);
    m_LineCorrector.SetPlaneNormal(direction);
    float start[3];
    // The closing segment ends at the start marker, projected onto the same plane as the last
    // mouse point so that the whole segment is planar before it goes onto the mesh.
    m_MathCore.ProjectPointOnPlane(m_fStartMarker, m_fLastMousePoint, direction, start);
    m_PickList.AddPoint(CORVAPt::At(start, -1));
    m_bOpenCurve = 0;
    m_ControlPoints.m_cClosed = 1;

    m_SegmentStarts.push_back(m_ProjectedStroke.GetNumPoints());
    m_LineCorrector.SmoothCurveToPoint(m_PickList, m_fLastMousePoint, m_ProjectedStroke, 1, m_RubberBand);
    m_LineCorrector.AppendCurveProjectedOnMesh(m_RubberBand, m_ProjectedStroke);
    m_ProjectedStroke.ComputeBoundingBox();
    m_nStrokeState = StateFinished;
    RedrawView();

    if (KeepsDirection()) {
        *m_pWorkingCurve = m_ProjectedStroke;
    } else {
        // StoreCurveCounterClockwise is given only the stroke, so the corrector must know the
        // working curve as its target before the call.
        m_LineCorrector.m_pTargetCurve = m_pWorkingCurve.get();
        m_LineCorrector.StoreCurveCounterClockwise(m_ProjectedStroke);
    }
    m_pWorkingCurve->ComputeBoundingBox();
    TagAtSegmentStarts(*m_pWorkingCurve, m_SegmentStarts, false);
    m_SegmentStarts.clear();
    return 0;
}

// Returns -1 when the last mouse position is not on the curve. Nothing has been added to the
// stroke by then, so drawing can go on.
int CPreplineDlg::FinishCorrectionStroke()
{
    int segment = -1;
    float curvePoint[3];
    if (!CurvePick(m_nLastX, m_nLastY, segment, curvePoint))
        return -1;
    m_nCorrectionEnd = segment;
    m_PickList.AddPoint(CORVAPt::At(curvePoint, -1));

    m_SegmentStarts.push_back(m_ProjectedStroke.GetNumPoints());
    m_LineCorrector.SmoothStrokeWithGuide(m_PickList, m_fLastMousePoint, m_nCorrectionStart, m_nCorrectionEnd,
                                          m_ProjectedStroke, m_RubberBand);
    m_LineCorrector.AppendCurveProjectedOnMesh(m_RubberBand, m_ProjectedStroke);

    // The stored indices count points of the stroke alone, so the tags are set before the stroke
    // is merged into the curve, where its points get other positions.
    TagAtSegmentStarts(m_ProjectedStroke, m_SegmentStarts, true);
    m_nStrokeState = StateFinished;
    RedrawView();
    m_SegmentStarts.clear();

    m_LineCorrector.m_pTargetCurve = m_pWorkingCurve.get();
    // Two places on an open curve enclose one section, but on a closed curve they leave two arcs,
    // so a choice has to be made there.
    if (m_bOpenCurve)
        m_LineCorrector.ReplaceCurveSection(m_ProjectedStroke, m_nCorrectionStart, m_nCorrectionEnd);
    else
        m_LineCorrector.ReplaceNearerArc(m_ProjectedStroke, m_nCorrectionStart, m_nCorrectionEnd);
    m_pWorkingCurve->ComputeBoundingBox();
    return 0;
}

// ---- moves and steps back -------------------------------------------------------------------

void CPreplineDlg::PlaneMouseMove(int x, int y)
{
    // The conversion inside the condition also updates m_fLastMousePoint, which the picks and both
    // finishing functions use as the guide. It stays unchanged while no stroke is under way.
    if (m_nStrokeState > StateIdle && m_PickList.GetNumPoints() > 0 && m_pView &&
        m_pView->ClientToWorld(x, y, kPlaneDepth, m_fLastMousePoint))
        RebuildRubberBand(m_fLastMousePoint);
    // On the surface near the start, or at the start's dot on the screen
    // (on the model's outline a pick may miss the surface).
    m_bNearStart = NearStartAt(x, y);
    RedrawViewOverlay();
}

void CPreplineDlg::StepBack()
{
    if (m_SegmentStarts.empty())
        return;
    // A segment whose projection missed the mesh left nothing: its end is the start marker.
    float end[3] = {m_fStartMarker[0], m_fStartMarker[1], m_fStartMarker[2]};
    // The old end is read before the stroke is cut, because the band and the cursor go back to it
    // afterwards.
    if (m_ProjectedStroke.GetNumPoints() > 0) {
        const CORVAPt& endPoint = m_ProjectedStroke.m_vPoints.back();
        end[0] = endPoint.x;
        end[1] = endPoint.y;
        end[2] = endPoint.z;
    }
    const int keep = m_SegmentStarts.back();
    m_SegmentStarts.pop_back();
    // When the stored count equals the present size, the segment added no points and there is
    // nothing to cut.
    if (keep >= 0 && keep < m_ProjectedStroke.GetNumPoints()) {
        m_ProjectedStroke.m_vPoints.resize(static_cast<size_t>(keep));
        // The search grids were made for points that are now gone.
        m_ProjectedStroke.DeleteSearchGrids();
    }
    float planePoint[3];
    // Without a view the stroke is already shortened and stays so; only the band and the cursor
    // are left as they were.
    if (!m_pView || !m_pView->ClientToWorld(m_nLastX, m_nLastY, kPlaneDepth, planePoint))
        return;
    float anchor[3];
    ProjectAnchor(planePoint, anchor);
    float direction[3];
    GetViewDirectionIntoScene(direction);
    float projectedEnd[3];
    m_MathCore.ProjectPointOnPlane(end, planePoint, direction, projectedEnd);
    m_PickList.Clear();
    m_PickList.AddPoint(CORVAPt::At(anchor, -1));
    m_nStrokeState = m_bFreehand ? StateFreehandArmed : StateCorrectionArmed;
    MoveCursorToWorld(end);
    // The removed segment comes back as a live band from the new stroke end to the old one. In a
    // correction too it is built this way, until the next move goes through RebuildRubberBand.
    m_LineCorrector.SmoothCurveToPoint(m_PickList, projectedEnd, m_ProjectedStroke, 0, m_RubberBand);
    RedrawView();
}

// ---- operations beside the protocol -------------------------------------------------------

void CPreplineDlg::AcceptStrokeAsOpenCurve()
{
    *m_pWorkingCurve = m_ProjectedStroke;
    m_pWorkingCurve->ComputeBoundingBox();
    // Both flags are set before the control points are laid out and the version is committed, so
    // that these already see an open curve. The stroke keeps the direction in which it was drawn.
    m_bOpenCurve = 1;
    m_ControlPoints.m_cClosed = 0;
    SetControlPointsByArcLength(*m_pWorkingCurve, false);
    // The types 15 to 19 end here.
    CommitVersion();
}

// Makes the last entry of the segment starts stand for the curve's last point, so that an open
// curve can get a tag at its end.
void CPreplineDlg::RecordOpenStrokeEnd()
{
    const int n = m_pWorkingCurve ? m_pWorkingCurve->GetNumPoints() : 0;
    if (n == 0)
        return;
    const int last = n - 1;
    // A single entry is the stroke's beginning and must not be moved to the end, so the end is
    // added beside it.
    bool append = m_SegmentStarts.size() <= 1;
    if (!append) {
        const int start = m_SegmentStarts.back();
        if (start < 0 || start >= n) {
            append = true;
        } else {
            const CORVAPt& a = m_pWorkingCurve->m_vPoints[static_cast<size_t>(start)];
            const CORVAPt& b = m_pWorkingCurve->m_vPoints[static_cast<size_t>(last)];
            const float pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z};
            // The limit is squared, about 0.71 mm. With starts {0, 40} and 60 points, a gap of 2
            // mm gives {0, 40, 59}, while 0.6 mm gives {0, 59}, which avoids two marks almost on
            // top of each other.
            append = Distance2(pa, pb) > 0.5f;
        }
    }
    if (append)
        m_SegmentStarts.push_back(last);
    else
        m_SegmentStarts.back() = last;
}

// A tag is the place in the list, not the point index. With 60 points and {0, 40, 59}, points 0
// and 40 get 0 and 1, and point 59 gets 2 only on an open curve. A skipped index leaves its number
// unused, and of two equal indices the later wins.
void CPreplineDlg::TagCurveAtIndices(CObjPtCloud& curve, const std::vector<int32_t>& indices, bool open)
{
    const int n = curve.GetNumPoints();
    for (CORVAPt& p : curve.m_vPoints)
        p.tag = -1;
    for (size_t i = 0; i < indices.size(); ++i) {
        const int index = indices[i];
        if (index >= 0 && index < n && (index < n - 1 || open))
            curve.m_vPoints[static_cast<size_t>(index)].tag = static_cast<int32_t>(i);
    }
}

void CPreplineDlg::TagCurveEvenly(CObjPtCloud& curve, int count)
{
    const int n = curve.GetNumPoints();
    for (CORVAPt& p : curve.m_vPoints)
        p.tag = -1;
    for (int i = 0; i < count; ++i) {
        // Widening to 64 bits keeps the product from overflowing on long curves. With 100 points
        // and a count of 8, i = 3 falls on index 37. A count of 0 or less never reaches the
        // division and leaves all tags at -1.
        const int index = static_cast<int>(static_cast<int64_t>(i) * n / count);
        // The last point is left untagged, as on a closed curve above: 4 points with a count of 4
        // get only three tags. With more tags than points several fall on one index, and the
        // highest stays.
        if (index < n - 1)
            curve.m_vPoints[static_cast<size_t>(index)].tag = i;
    }
}
