/*
 * Lets the user drag a control point of a planar curve and rebuilds the stretch between its
 * neighbours. Cursor positions become points of the plane in m_fPickPoint, which the hover search,
 * the drag preparation and the drag steps all read. BeginDrag freezes the curve in m_WorkCopy; a
 * drag step then interpolates a piece through m_Anchors and writes work copy and piece together
 * into the attached curve. The curve indices in m_ControlPoints are not renewed during a drag, so
 * Attach has to run again once it has ended.
 */
#include "analysis/curves/CORVAControlPointCorrection2.h"

#include <algorithm>

#include "analysis/curves/ControlPointEditing.h"
#include "core/Vec3.h"
#include "mesh/resolution/CORVASmoother.h"
#include "objects/document/CORVAView.h"

using orvena::core::Copy3;
using orvena::core::Dot3;
using orvena::core::Sub3;

namespace {

// Spacing (mm) of the interpolated piece.
constexpr float kSpacing = 0.1f;
constexpr int kToleranceStepPixels = 10;
constexpr double kPickDepth = 0.1;

float Distance2(const float* a, const float* b)
{
    float d[3];
    Sub3(a, b, d);
    return Dot3(d, d);
}

}   // namespace

CORVAControlPointCorrection2::CORVAControlPointCorrection2()
{
    m_PrevAnchor.x = m_PrevAnchor.y = m_PrevAnchor.z = 0.0f;
    m_PrevAnchor.nx = m_PrevAnchor.ny = m_PrevAnchor.nz = 0.0f;
    m_PrevAnchor.tag = 0;
    m_NextAnchor = m_PrevAnchor;
}

CORVAControlPointCorrection2::~CORVAControlPointCorrection2() = default;

void CORVAControlPointCorrection2::SetCurve(CObjPtCloud* curve, const float* planeNormal, uint8_t closed)
{
    m_cClosed = closed;
    Attach(curve, planeNormal);
}

void CORVAControlPointCorrection2::Attach(CObjPtCloud* curve, const float* planeNormal)
{
    // A null or empty curve has no first point, so the plane point of the previous curve stays,
    // while the normal is replaced in either case. planeNormal must therefore point to three
    // floats even when the curve is null.
    if (curve && curve->GetNumPoints() > 0)
        Copy3(&curve->m_vPoints[0].x, m_fPlanePoint);
    Copy3(planeNormal, m_fPlaneNormal);
    m_pCurve = curve;
    m_nSelected = -1;
    // Runs last because it reads m_pCurve, which has just been replaced.
    RebuildControlPoints();
}

void CORVAControlPointCorrection2::RebuildControlPoints()
{
    orvena::analysis::RebuildControlPointList(m_pCurve, m_ControlPoints);
}

bool CORVAControlPointCorrection2::PickPlanePoint(int x, int y, float& tolerance)
{
    m_pView->MakeCurrent();
    float origin[3], corner[3], towardEye[3];
    m_pView->ClientToWorldAtDepth(x, y, kPickDepth, origin);
    m_pView->ClientToWorldAtDepth(x + kToleranceStepPixels, y + kToleranceStepPixels, kPickDepth, corner);
    // Squared like the distance it is compared with, which saves a root. If a pixel spans 0.1 mm,
    // the corner lies 1 mm away in both directions and the tolerance is 2, so curve points up to
    // about 1.41 mm from the cursor can be picked.
    tolerance = Distance2(origin, corner);
    m_pView->GetViewDirection(towardEye);
    float hit[3];
    if (!m_pMathCore->IntersectLinePlane(origin, towardEye, m_fPlanePoint, m_fPlaneNormal, hit))
        return false;
    Copy3(hit, m_fPickPoint);
    return true;
}

int CORVAControlPointCorrection2::FindNearestCurvePoint(const float* point, float& distance2) const
{
    return orvena::analysis::FindNearestCurvePoint(m_pCurve, point, distance2);
}

bool CORVAControlPointCorrection2::PickPoint(int x, int y)
{
    float tolerance = 0.0f, d2 = 0.0f;
    // The order of the conditions matters: PickPlanePoint fills m_fPickPoint and the tolerance
    // before the search uses them. A missing curve or a line that misses the plane ends as -1, the
    // same as no hit.
    const int nearest = m_pCurve && PickPlanePoint(x, y, tolerance) ? FindNearestCurvePoint(m_fPickPoint, d2) : -1;
    if (nearest < 0 || d2 > tolerance) {
        if (m_nSelected != -1) {
            m_nSelected = -1;
            m_pView->RedrawNow();
        }
        return false;
    }
    int candidate = nearest;
    const CORVAPt& curvePoint = m_pCurve->m_vPoints[static_cast<size_t>(nearest)];
    // Snaps to an existing control point, so that a click beside one drags it instead of inserting
    // a second. With curve point 40 nearest and a control point of tag 38 at 0.6 mm, 0.36 < 1
    // selects 38. The first match in curve order wins, not the closest.
    for (const CORVAPt& control : m_ControlPoints.m_vPoints)
        if (Distance2(&control.x, &curvePoint.x) < m_fPickRadius2) {
            candidate = control.tag;
            break;
        }
    if (candidate != m_nSelected) {
        m_nSelected = candidate;
        m_pView->RedrawNow();
    }
    return true;
}

int CORVAControlPointCorrection2::AddSelectedControlPoint()
{
    return orvena::analysis::InsertControlPoint(m_pCurve, m_ControlPoints, m_nSelected);
}

void CORVAControlPointCorrection2::DeleteSelectedControlPoint()
{
    if (!orvena::analysis::RemoveControlPoint(m_pCurve, m_ControlPoints, m_nSelected))
        return;
    // The index no longer names a control point, so the next hover has to select anew.
    m_nSelected = -1;
    m_pView->RedrawNow();
}

bool CORVAControlPointCorrection2::GetPlaneTangent(int index, float* tangent)
{
    return orvena::analysis::GetProjectedTangent(m_WorkCopy, index, m_cClosed != 0, m_fPickPoint, m_fPlaneNormal,
                                                 tangent);
}

int CORVAControlPointCorrection2::PrepareDrag()
{
    m_nDragged = -1;
    if (!m_pCurve)
        return -1;
    const int count = m_pCurve->GetNumPoints();
    int previous = -1, next = -1;
    if (!orvena::analysis::FindDragNeighbours(m_ControlPoints, m_nSelected, count, m_cClosed != 0, m_nDragged, previous,
                                              next))
        return -1;
    const std::vector<CORVAPt>& list = m_ControlPoints.m_vPoints;
    // Control-point entries name their curve index; a stale entry past the
    // curve's end cannot anchor a piece.
    auto anchorOf = [this, &list, count](int entry, CORVAPt& anchor) {
        const int index = list[static_cast<size_t>(entry)].tag;
        if (index < 0 || index >= count)
            return false;
        // Copied by value, because the drag steps rewrite the curve that this point comes from.
        anchor = m_pCurve->m_vPoints[static_cast<size_t>(index)];
        anchor.tag = index;
        return true;
    };
    if ((previous >= 0 && !anchorOf(previous, m_PrevAnchor)) || (next >= 0 && !anchorOf(next, m_NextAnchor)))
        return -1;

    m_WorkCopy.Clear();
    m_WorkCopy.AppendCloud(*m_pCurve);
    // At the end of an open curve one neighbour is missing and its anchor is passed as null, which
    // leaves two anchors instead of three.
    m_nDraggedAnchor = orvena::analysis::BuildDragAnchors(m_WorkCopy, m_cClosed != 0,
                                                          previous >= 0 ? &m_PrevAnchor : nullptr,
                                                          next >= 0 ? &m_NextAnchor : nullptr, m_fPickPoint,
                                                          m_fPlaneNormal, m_Anchors);
    return 0;
}

void CORVAControlPointCorrection2::BeginDrag()
{
    if (m_cDragging || PrepareDrag() != 0)
        return;
    m_cDragging = 1;
    m_cModified = 0;
    // Cleared after PrepareDrag, which still needs the selection to find the dragged entry and its
    // neighbours.
    m_nSelected = -1;
    m_nSavedNavigationMode = m_pView->GetNavigationMode();
    m_pView->SetNavigationMode(CORVAView::NavNothing);
}

int CORVAControlPointCorrection2::BuildDragPiece(CObjPtCloud& piece)
{
    piece.Clear();
    if (m_nDraggedAnchor < 0 || m_nDraggedAnchor >= m_Anchors.GetNumPoints())
        return -1;
    // Only the position of the dragged anchor follows the cursor; the outer anchors stay as
    // PrepareDrag built them.
    Copy3(m_fPickPoint, &m_Anchors.m_vPoints[static_cast<size_t>(m_nDraggedAnchor)].x);
    CORVASmoother smoother;
    smoother.InterpolatePolylineWithTangents(m_Anchors, kSpacing, piece, 0);
    if (piece.GetNumPoints() == 0)
        return -1;
    m_cOnCurve = orvena::analysis::MarkPieceNearest(piece, m_fPickPoint) ? 1 : 0;
    return 0;
}

void CORVAControlPointCorrection2::SplicePiece(const CObjPtCloud& piece)
{
    // Reads the untouched work copy and writes the attached curve, so the steps of a drag do not
    // add up their errors and moving the cursor back also moves the shape back.
    orvena::analysis::SpliceCurvePiece(m_WorkCopy, piece, m_PrevAnchor.tag, m_NextAnchor.tag, m_nDragged,
                                       m_ControlPoints.GetNumPoints() - 1, m_cClosed != 0, *m_pCurve);
    Copy3(m_fPickPoint, &m_ControlPoints.m_vPoints[static_cast<size_t>(m_nDragged)].x);
}

int CORVAControlPointCorrection2::DragControlPoint(int x, int y)
{
    if (!m_cDragging)
        return -1;
    float tolerance = 0.0f;
    // Returns 0 although nothing moved, because the drag is still under way and the caller must
    // not start picking. m_cModified stays as it was, so a drag made only of such steps ends with
    // -1 in EndDrag.
    if (!PickPlanePoint(x, y, tolerance))
        return 0;
    CObjPtCloud piece;
    if (BuildDragPiece(piece) != 0)
        return 0;
    SplicePiece(piece);
    m_cModified = 1;
    m_pView->RedrawNow();
    return 0;
}

int CORVAControlPointCorrection2::EndDrag()
{
    if (!m_cDragging)
        return -1;
    m_cDragging = 0;
    m_pView->SetNavigationMode(m_nSavedNavigationMode);
    return m_cModified ? 0 : -1;
}

void CORVAControlPointCorrection2::DrawControlPoints()
{
    static constexpr float green[3] = {0.0f, 1.0f, 0.1f};
    orvena::analysis::ControlPointMarkers markers(*m_pView);
    markers.DrawList(m_ControlPoints, m_pCurve, m_nSelected, m_cDragging != 0, m_nDragged, m_cOnCurve != 0, green);
}
