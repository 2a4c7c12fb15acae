/*
 * Turns mouse positions into curve edits by casting a ray from the cursor onto the mesh, and keeps
 * the ray's origin and direction as shared state for the later steps. PickMeshPoint renews that
 * ray, and the visibility tests, the anchor search, the piece projection and the jump check then
 * read it, so a pick has to come before any of them. PrepareDrag freezes the curve in m_WorkCopy
 * and builds m_Anchors. Each drag step moves one anchor, interpolates and projects a piece, and
 * writes work copy plus piece into the live curve. Index lookups during a drag therefore refer to
 * m_WorkCopy, while m_pCurve changes under it.
 */
#include "analysis/curves/CORVAControlPointCorrection.h"

#include <algorithm>

#include "analysis/curves/ControlPointEditing.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/Vec3.h"
#include "mesh/resolution/CORVASmoother.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"

using orvena::core::Copy3;
using orvena::core::Dot3;
using orvena::core::Sub3;

namespace {

// Spacing (mm) of the interpolated piece and of the repaired one.
constexpr float kSpacing = 0.1f;
// A curve point is visible when the surface seen through it lies within this
// depth (mm) of it.
constexpr float kVisibleDepth = 0.1f;
// Depth difference (mm) of neighbouring piece points that marks a jump across
// a silhouette or an undercut.
constexpr float kZJumpDepth = 0.5f;
// Just above pi / 2: a hit triangle at a smaller angle to the viewing
// direction faces away from the viewer.
constexpr float kFacingAngle = 1.5707964f;
// Projected samples farther than this (mm) from the last accepted hit jumped
// to another part of the surface; each rejection widens the gate by 5 %.
constexpr float kJumpGate = 6.0f;
constexpr int kToleranceStepPixels = 10;
constexpr double kPickDepth = 0.1;

// Squared distance, so whatever it is compared with must be squared too. Callers pass the address
// of a point's x, which relies on x, y and z lying one after another in CORVAPt.
float Distance2(const float* a, const float* b)
{
    float d[3];
    Sub3(a, b, d);
    return Dot3(d, d);
}

// The grid the tools built for the mesh; picking needs it and fails without.
const CORVAMeshGrid* MeshGrid(const CObjTriMesh* mesh) { return mesh ? mesh->m_pMeshGrid.get() : nullptr; }

// Resamples an open polyline at about kSpacing, end point included.
void ResampleAtSpacing(CORVAPtCloudFunc& func, const CObjPtCloud& input, CObjPtCloud& output)
{
    // The cast truncates: a polyline 2.57 mm long asks for a count of 25, so the real step is
    // slightly more than kSpacing. One shorter than kSpacing gives a count of 0.
    const int count = static_cast<int>(func.GetPolylineLength(input, false) / kSpacing);
    func.ResampleOpenPolylineByCount(input, output, count, true);
}

}   // namespace

CORVAControlPointCorrection::CORVAControlPointCorrection()
{
    m_PrevAnchor.x = m_PrevAnchor.y = m_PrevAnchor.z = 0.0f;
    m_PrevAnchor.nx = m_PrevAnchor.ny = m_PrevAnchor.nz = 0.0f;
    m_PrevAnchor.tag = 0;
    m_NextAnchor = m_PrevAnchor;
}

CORVAControlPointCorrection::~CORVAControlPointCorrection() = default;

// The control-point list and the selection are left as they were and may still describe an earlier
// curve until SetCurve or RebuildControlPoints runs. Both pointers are borrowed, so the curve and
// mesh must outlive their use here.
void CORVAControlPointCorrection::Attach(CObjPtCloud* curve, CObjTriMesh* mesh, uint8_t closed)
{
    m_pCurve = curve;
    m_pMesh = mesh;
    m_cClosed = closed;
    m_cDetached = 0;
}

void CORVAControlPointCorrection::SetCurve(CObjPtCloud* curve, uint8_t rebuild)
{
    m_pCurve = curve;
    // The selection is an index into the curve's points and means nothing on another curve, so it
    // is dropped even when no rebuild is asked for. Without a rebuild, m_ControlPoints keeps its
    // previous contents.
    m_nSelected = -1;
    if (rebuild)
        RebuildControlPoints();
}

void CORVAControlPointCorrection::RebuildControlPoints()
{
    m_nSelected = -1;
    orvena::analysis::RebuildControlPointList(m_pCurve, m_ControlPoints);
}

// The stored ray is renewed before the grid is looked up, so it follows the cursor even when the
// result is false. The tolerance is set in that case too, but surfacePoint must be used only after
// true.
bool CORVAControlPointCorrection::PickMeshPoint(int x, int y, float& tolerance, float* surfacePoint)
{
    float towardEye[3];
    m_pView->GetViewDirection(towardEye);
    for (int k = 0; k < 3; ++k)
        m_fViewDirection[k] = -towardEye[k];

    m_pView->MakeCurrent();
    float corner[3];
    m_pView->ClientToWorldAtDepth(x, y, kPickDepth, m_fRayOrigin);
    m_pView->ClientToWorldAtDepth(x + kToleranceStepPixels, y + kToleranceStepPixels, kPickDepth, corner);
    // The tolerance follows the zoom. If a pixel spans 0.05 mm, the diagonal step is 0.5 mm by 0.5
    // mm and the tolerance 0.25 + 0.25 = 0.5 square mm, which accepts a curve point up to about
    // 0.71 mm from the hit.
    tolerance = std::max(0.0f, Distance2(m_fRayOrigin, corner));

    const CORVAMeshGrid* grid = MeshGrid(m_pMesh);
    if (!grid)
        return false;
    int triangle = -1;
    grid->IntersectRay(m_fRayOrigin, m_fViewDirection, triangle, surfacePoint, nullptr);
    if (triangle < 0)
        return false;
    const CORVAMeshTri& tri = m_pMesh->m_vTriangles[static_cast<size_t>(triangle)];
    const float normal[3] = {tri.nx, tri.ny, tri.nz};
    // The viewing direction points into the scene, so a triangle facing the viewer has a normal
    // against it and a negative dot product. A triangle seen exactly edge-on gives 0 and still
    // counts.
    return Dot3(normal, m_fViewDirection) <= 0.0f;
}

int CORVAControlPointCorrection::FindNearestCurvePoint(const float* point, float& distance2) const
{
    return orvena::analysis::FindNearestCurvePoint(m_pCurve, point, distance2);
}

// Selects in two stages: the curve point nearest to the surface hit must lie within the
// zoom-dependent tolerance, then a control point close to that curve point is preferred. A miss at
// any stage clears the selection, and a redraw is requested only if the selection really changes.
int CORVAControlPointCorrection::PickPoint(int x, int y, uint8_t redraw)
{
    int candidate = -1;
    float tolerance = 0.0f, surface[3];
    if (m_pCurve && PickMeshPoint(x, y, tolerance, surface)) {
        float d2 = 0.0f;
        const int nearest = FindNearestCurvePoint(surface, d2);
        if (nearest >= 0 && d2 <= tolerance) {
            const CORVAPt& curvePoint = m_pCurve->m_vPoints[static_cast<size_t>(nearest)];
            for (const CORVAPt& control : m_ControlPoints.m_vPoints)
                if (Distance2(&control.x, &curvePoint.x) < m_fPickRadius2) {
                    // The tag of a list entry is its curve index, so the selection is a curve
                    // index in both branches. The first control point in list order within the
                    // radius wins, even if a later one is closer.
                    candidate = control.tag;
                    break;
                }
            // An ordinary curve point can be selected only while the application's control-point
            // option is on. This is what lets AddSelectedControlPoint turn it into a new control
            // point.
            if (candidate < 0 && m_pApp && m_pApp->m_bControlPoints)
                candidate = nearest;
        }
    }
    if (candidate >= 0) {
        if (candidate != m_nSelected) {
            m_nSelected = candidate;
            if (redraw == 1)
                m_pView->RedrawNow();
        }
        return m_nSelected;
    }
    if (m_nSelected != -1) {
        m_nSelected = -1;
        if (redraw == 1)
            m_pView->RedrawNow();
    }
    return -1;
}

void CORVAControlPointCorrection::ClearSelection(uint8_t redraw)
{
    if (m_nSelected == -1)
        return;
    m_nSelected = -1;
    if (redraw == 1)
        m_pView->RedrawNow();
}

int CORVAControlPointCorrection::AddSelectedControlPoint()
{
    return orvena::analysis::InsertControlPoint(m_pCurve, m_ControlPoints, m_nSelected);
}

bool CORVAControlPointCorrection::DeleteSelectedControlPoint()
{
    if (!orvena::analysis::RemoveControlPoint(m_pCurve, m_ControlPoints, m_nSelected))
        return false;
    // Cleared only after a successful removal, since the index no longer names a control point. A
    // failed removal leaves the selection and the picture alone.
    m_nSelected = -1;
    m_pView->RedrawNow();
    return true;
}

// Slides the point along the viewing direction back to the plane through the ray origin, casts a
// ray from there and compares the depth of the hit with that of the point. A surface lying in
// front is hit first, at another depth, and so hides the point. The result holds for the view of
// the last pick.
bool CORVAControlPointCorrection::IsPointVisible(const float* point)
{
    const CORVAMeshGrid* grid = MeshGrid(m_pMesh);
    if (!grid)
        return false;
    float foot[3], hit[3];
    m_pMathCore->ProjectPointOnPlane(point, m_fRayOrigin, m_fViewDirection, foot);
    int triangle = -1;
    grid->IntersectRay(foot, m_fViewDirection, triangle, hit, nullptr);
    return triangle >= 0 && m_pMathCore->DistancePointPlane(hit, point, m_fViewDirection) < kVisibleDepth;
}

int CORVAControlPointCorrection::FindPreviousAnchor(int start)
{
    const int count = m_WorkCopy.GetNumPoints();
    if (start < 0 || start >= count || m_nSelected < 0 || m_nSelected >= count)
        return -1;
    // Walks forward and wraps past the end: with 100 points, start 98 and selection 2 it tests 98,
    // 99, 0 and 1. The selected point itself is never tested, so a start equal to the selection
    // fails at once.
    for (int i = start; i != m_nSelected; i = (i + 1) % count)
        if (IsPointVisible(&m_WorkCopy.m_vPoints[static_cast<size_t>(i)].x)) {
            m_PrevAnchor = m_WorkCopy.m_vPoints[static_cast<size_t>(i)];
            m_PrevAnchor.tag = i;
            return 0;
        }
    return -1;
}

int CORVAControlPointCorrection::FindNextAnchor(int start)
{
    const int count = m_WorkCopy.GetNumPoints();
    if (start < 0 || start >= count || m_nSelected < 0 || m_nSelected >= count)
        return -1;
    // Mirror of the forward walk. Adding count keeps the left side of % from going negative: from
    // index 0 of 100 points the next is (0 - 1 + 100) % 100 = 99.
    for (int i = start; i != m_nSelected; i = (i - 1 + count) % count)
        if (IsPointVisible(&m_WorkCopy.m_vPoints[static_cast<size_t>(i)].x)) {
            m_NextAnchor = m_WorkCopy.m_vPoints[static_cast<size_t>(i)];
            m_NextAnchor.tag = i;
            return 0;
        }
    return -1;
}

// Reads the work copy, so it describes the curve as PrepareDrag last copied it and not the curve
// being dragged.
bool CORVAControlPointCorrection::GetScreenTangent(int index, float* tangent)
{
    return orvena::analysis::GetProjectedTangent(m_WorkCopy, index, m_cClosed != 0, m_fRayOrigin, m_fViewDirection,
                                                 tangent);
}

int CORVAControlPointCorrection::PrepareDrag()
{
    m_nDragged = -1;
    if (!m_pCurve)
        return -1;
    int previous = -1, next = -1;
    if (!orvena::analysis::FindDragNeighbours(m_ControlPoints, m_nSelected, m_pCurve->GetNumPoints(), m_cClosed != 0,
                                              m_nDragged, previous, next))
        return -1;
    const std::vector<CORVAPt>& list = m_ControlPoints.m_vPoints;

    // The copy must be filled before the anchor searches below, because they read their points and
    // the point count from it.
    m_WorkCopy.Clear();
    m_WorkCopy.AppendCloud(*m_pCurve);
    m_Anchors.Clear();
    // The anchors are the nearest visible curve points from the neighbouring
    // control points towards the dragged one.
    if ((previous >= 0 && FindPreviousAnchor(list[static_cast<size_t>(previous)].tag) != 0) ||
        (next >= 0 && FindNextAnchor(list[static_cast<size_t>(next)].tag) != 0))
        return -1;
    // A side without a neighbouring control point passes null and contributes no anchor record.
    // The returned index tells BuildDragPiece which anchor follows the cursor.
    m_nDraggedAnchor = orvena::analysis::BuildDragAnchors(m_WorkCopy, m_cClosed != 0,
                                                          previous >= 0 ? &m_PrevAnchor : nullptr,
                                                          next >= 0 ? &m_NextAnchor : nullptr, m_fRayOrigin,
                                                          m_fViewDirection, m_Anchors);
    return 0;
}

void CORVAControlPointCorrection::BeginDrag()
{
    // The dragging test comes first because a second start would save NavNothing as the mode to
    // restore, and EndDrag would then leave navigation switched off.
    if (m_cDragging || PrepareDrag() != 0)
        return;
    m_cDragging = 1;
    m_cModified = 0;
    // May be cleared only now: PrepareDrag needs the selection to find the dragged point and to
    // end its anchor searches. From here on m_nDragged identifies the point.
    m_nSelected = -1;
    m_nSavedNavigationMode = m_pView->GetNavigationMode();
    m_pView->SetNavigationMode(CORVAView::NavNothing);
}

void CORVAControlPointCorrection::ProjectPieceOntoMesh(const CObjPtCloud& samples, CObjPtCloud& piece)
{
    piece.Clear();
    const CORVAMeshGrid* grid = MeshGrid(m_pMesh);
    if (!grid)
        return;
    bool accepted = false;
    float last[3] = {0.0f, 0.0f, 0.0f};
    int rejected = 0;
    for (const CORVAPt& sample : samples.m_vPoints) {
        int triangle = -1;
        float hit[3];
        grid->IntersectRay(&sample.x, m_fViewDirection, triangle, hit, nullptr);
        if (triangle < 0)
            continue;
        const CORVAMeshTri& tri = m_pMesh->m_vTriangles[static_cast<size_t>(triangle)];
        const float normal[3] = {tri.nx, tri.ny, tri.nz};
        if (m_pMathCore->AngleBetweenVectors(m_fViewDirection, normal) < kFacingAngle)
            continue;
        // The gate starts at 6 mm and grows by 0.3 mm per rejected sample: 6.3 mm after one, 9 mm
        // after ten. The widening lets the piece resume on a surface that has moved away during a
        // run of rejections. Misses and back faces do not widen it, and the next accepted hit
        // resets it. The first hit is taken without a gate.
        const float gate = kJumpGate + kJumpGate * 0.05f * static_cast<float>(rejected);
        if (accepted && Distance2(hit, last) > gate * gate) {
            ++rejected;
            continue;
        }
        piece.AddPoint(CORVAPt::At(hit, 0, normal));
        Copy3(hit, last);
        accepted = true;
        rejected = 0;
    }
    piece.ComputeBoundingBox();
}

bool CORVAControlPointCorrection::HasZJump(const CObjPtCloud& polyline)
{
    const std::vector<CORVAPt>& p = polyline.m_vPoints;
    // Writing the bound as i + 1 < size avoids an unsigned underflow for an empty polyline. Fewer
    // than two points give no jump.
    for (size_t i = 0; i + 1 < p.size(); ++i) {
        const float depth = m_pMathCore->DistancePointPlane(&p[i + 1].x, &p[i].x, m_fViewDirection);
        if (depth > kZJumpDepth) {
            m_pMonitor->LogFormat("Z-Jump of %.4f mm between %d and %d\n", static_cast<double>(depth),
                                  static_cast<int>(i), static_cast<int>(i + 1));
            return true;
        }
    }
    return false;
}

// Works on the mesh passed in, not on m_pMesh. foot and normal are written only when a triangle is
// found, and the normal is that of the whole triangle, not one interpolated between its vertices.
bool CORVAControlPointCorrection::ProjectPointToMesh(CObjTriMesh* mesh, const float* point, float maxDistance,
                                                     float* foot, float* normal)
{
    const CORVAMeshGrid* grid = MeshGrid(mesh);
    if (!grid)
        return false;
    float s = 0.0f, t = 0.0f, distance = 0.0f;
    int location = 0;
    const CORVAMeshTri* tri = grid->FindNearestTriangle(point, maxDistance, s, t, distance, location, false);
    if (!tri)
        return false;
    const std::vector<CORVAPt>& v = mesh->m_vPoints;
    m_pMathCore->PointFromBarycentric(&v[static_cast<size_t>(tri->i0)].x, &v[static_cast<size_t>(tri->i1)].x,
                                      &v[static_cast<size_t>(tri->i2)].x, s, t, foot);
    normal[0] = tri->nx;
    normal[1] = tri->ny;
    normal[2] = tri->nz;
    return true;
}

void CORVAControlPointCorrection::RepairZJump(CObjPtCloud& piece)
{
    CORVAPtCloudFunc func;
    CObjPtCloud resampled;
    // Resampling first puts points along the straight bridge across the jump, where the piece had
    // none. Each is then moved to the closest surface instead of along the viewing direction,
    // which can reach walls the viewer cannot see.
    ResampleAtSpacing(func, piece, resampled);
    const float reach = 5.0f * m_pMesh->GetAverageEdgeLength();
    CObjPtCloud projected;
    for (const CORVAPt& p : resampled.m_vPoints) {
        float foot[3], normal[3];
        if (ProjectPointToMesh(m_pMesh, &p.x, reach, foot, normal))
            projected.AddPoint(CORVAPt::At(foot, 0, normal));
    }
    piece.Clear();
    // The closest-point feet are unevenly spaced, and points with no triangle in reach were
    // dropped, so the spacing is restored here.
    ResampleAtSpacing(func, projected, piece);
    piece.ComputeBoundingBox();
}

int CORVAControlPointCorrection::BuildDragPiece(const float* surfacePoint, CObjPtCloud& piece)
{
    if (m_nDraggedAnchor < 0 || m_nDraggedAnchor >= m_Anchors.GetNumPoints())
        return -1;
    CORVAPt& moving = m_Anchors.m_vPoints[static_cast<size_t>(m_nDraggedAnchor)];
    // Only the position is replaced; the tangent held in the normal and the tag stay as
    // PrepareDrag set them. The ray origin comes from the pick of this same step, so PickMeshPoint
    // must have run just before.
    moving.x = m_fRayOrigin[0];
    moving.y = m_fRayOrigin[1];
    moving.z = m_fRayOrigin[2];

    CORVASmoother smoother;
    CObjPtCloud samples;
    smoother.InterpolatePolylineWithTangents(m_Anchors, kSpacing, samples, 0);
    ProjectPieceOntoMesh(samples, piece);

    // Reset on each step, so the marker turns green again once a piece has no jump. The flag stays
    // set after a repair because it reports the crossing and not the final shape.
    m_cZJump = 0;
    if (HasZJump(piece)) {
        m_cZJump = 1;
        RepairZJump(piece);
    }

    if (piece.GetNumPoints() == 0)
        return -1;
    m_cOnCurve = orvena::analysis::MarkPieceNearest(piece, surfacePoint) ? 1 : 0;
    return 0;
}

void CORVAControlPointCorrection::SplicePiece(const CObjPtCloud& piece, const float* surfacePoint)
{
    // Source and target differ on purpose: the anchor tags are indices into the work copy, which
    // stays unchanged, while the result goes to the live curve.
    orvena::analysis::SpliceCurvePiece(m_WorkCopy, piece, m_PrevAnchor.tag, m_NextAnchor.tag, m_nDragged,
                                       m_ControlPoints.GetNumPoints() - 1, m_cClosed != 0, *m_pCurve);
    // The list is not rebuilt during a drag, so the dragged marker is moved by hand to the surface
    // point under the cursor.
    Copy3(surfacePoint, &m_ControlPoints.m_vPoints[static_cast<size_t>(m_nDragged)].x);
}

int CORVAControlPointCorrection::DragControlPoint(int x, int y, int)
{
    if (!m_cDragging)
        return -1;
    float tolerance = 0.0f, surface[3];
    // A cursor off the mesh or over a back face skips the step, leaving the curve as the last
    // successful step made it. The result is still 0, so the caller does not treat the move as
    // hovering.
    if (!PickMeshPoint(x, y, tolerance, surface))
        return 0;
    CObjPtCloud piece;
    if (BuildDragPiece(surface, piece) != 0)
        return 0;
    SplicePiece(piece, surface);
    m_cModified = 1;
    // A curve that the views draw apart from their kept frames is painted over them.
    if (m_pDoc && m_pView->DrawsApart(m_pCurve))
        m_pDoc->RedrawViewOverlays();
    else
        m_pView->RedrawNow();
    return 0;
}

int CORVAControlPointCorrection::EndDrag()
{
    if (!m_cDragging)
        return -1;
    m_cDragging = 0;
    m_pView->SetNavigationMode(m_nSavedNavigationMode);
    // The modified flag is set only after a splice, so a click without an effective move returns
    // -1 and the caller can skip the rebuild.
    return m_cModified ? 0 : -1;
}

void CORVAControlPointCorrection::DrawControlPoints()
{
    // A dragged point whose piece crossed a silhouette shows red.
    static constexpr float green[3] = {0.0f, 1.0f, 0.1f};
    static constexpr float red[3] = {1.0f, 0.0f, 0.1f};
    orvena::analysis::ControlPointMarkers markers(*m_pView);
    markers.DrawList(m_ControlPoints, m_pCurve, m_nSelected, m_cDragging != 0, m_nDragged, m_cOnCurve != 0,
                     m_cZJump ? red : green);
}
