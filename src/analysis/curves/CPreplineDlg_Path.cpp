// Path mode of the curve tool: between the last pick and the pointer a live
// path runs over the mesh along a shortest path that dark vertices make
// cheap, so that a stroke clings to a line painted on the scan. Each pick
// commits the path up to half a millimetre before it; the next segment starts
// there, so that consecutive segments join smoothly. A freehand stroke is
// closed, and a correction joined to the curve, by straight bridges laid onto
// the mesh; finished strokes are smoothed and get a control point per 10 mm.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "analysis/curves/CPreplineDlg.h"
#include "analysis/curves/PolylineWalk.h"
#include "core/Vec3.h"
#include "mesh/resolution/CORVASmoother.h"
#include "objects/document/CORVAView.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"

namespace {

// How far before each pick a segment is committed (mm).
constexpr float kCommitBeforePick = 0.5f;
// Points farther from the mesh than this stay where they are (mm).
constexpr float kOnMeshDistance = 0.5f;
// A path point this near the point a bridge runs to ends the path there (squared mm).
constexpr float kBridgeReach2 = 4.0f;

using orvena::core::Copy3;

float Distance2(const float* a, const float* b)
{
    float d[3];
    orvena::core::Sub3(a, b, d);
    return orvena::core::Dot3(d, d);
}

// Points are read as their three coordinates, which follow each other.
float Distance2(const CORVAPt& a, const float* b) { return Distance2(&a.x, b); }

void Copy3(const CORVAPt& from, float* to) { Copy3(&from.x, to); }

// The grid the line corrector gave the target (3 x the mean edge length).
CORVAMeshGrid* TargetGrid(CObjTriMesh& mesh)
{
    if (mesh.GetNumTriangles() == 0)
        return nullptr;
    return mesh.GetMeshGrid(3.0f * mesh.GetAverageEdgeLength());
}

// The triangle nearest to the point within maxDistance (-1 when none) and, when
// asked, the foot point on it.
int NearestTriangle(CObjTriMesh& mesh, const CORVAMeshGrid& grid, const CORVAMathCore& math, const float* point,
                    float maxDistance, float* foot)
{
    float s = 0.0f, t = 0.0f, distance = 0.0f;
    int location = 0;
    const CORVAMeshTri* tri = grid.FindNearestTriangle(point, maxDistance, s, t, distance, location, false);
    if (!tri)
        return -1;
    if (foot) {
        const CORVAPt& a = mesh.m_vPoints[static_cast<size_t>(tri->i0)];
        const CORVAPt& b = mesh.m_vPoints[static_cast<size_t>(tri->i1)];
        const CORVAPt& c = mesh.m_vPoints[static_cast<size_t>(tri->i2)];
        const float A[3] = {a.x, a.y, a.z}, B[3] = {b.x, b.y, b.z}, C[3] = {c.x, c.y, c.z};
        math.PointFromBarycentric(A, B, C, s, t, foot);
    }
    return static_cast<int>(tri - mesh.m_vTriangles.data());
}

// Every point onto its foot on the nearest triangle within 0.5 mm; points
// without one stay.
void MoveOntoMesh(CObjTriMesh& mesh, const CORVAMathCore& math, CObjPtCloud& curve)
{
    const CORVAMeshGrid* grid = TargetGrid(mesh);
    if (!grid)
        return;
    for (CORVAPt& p : curve.m_vPoints) {
        const float point[3] = {p.x, p.y, p.z};
        float foot[3];
        if (NearestTriangle(mesh, *grid, math, point, kOnMeshDistance, foot) >= 0) {
            p.x = foot[0];
            p.y = foot[1];
            p.z = foot[2];
        }
    }
}

// The straight chain from a to b made denser with the spacing and laid onto
// the mesh (its two ends included).
void MeshChain(CObjTriMesh& mesh, const CORVAMathCore& math, const float* a, const float* b, float spacing,
               CObjPtCloud& chain)
{
    CObjPtCloud straight;
    straight.AddPoint(CORVAPt::At(a, -1));
    straight.AddPoint(CORVAPt::At(b, -1));
    CORVAPtCloudFunc func;
    func.DensifyPolyline(straight, chain, spacing);
    MoveOntoMesh(mesh, math, chain);
}

// The mean point spacing of a stroke (0 without points).
float MeanSpacing(const CObjPtCloud& stroke)
{
    if (stroke.GetNumPoints() == 0)
        return 0.0f;
    CORVAPtCloudFunc func;
    return func.GetPolylineLength(stroke, false) / static_cast<float>(stroke.GetNumPoints());
}

void AppendPoints(const CObjPtCloud& from, int first, int end, CObjPtCloud& to)
{
    for (int i = std::max(first, 0); i < end && i < from.GetNumPoints(); ++i)
        to.AddPoint(from.m_vPoints[static_cast<size_t>(i)]);
}

}   // namespace

// ---- picks -----------------------------------------------------------------------------

bool CPreplineDlg::RayPick(int x, int y, float* hit, int& triangle)
{
    triangle = -1;
    float origin[3], direction[3];
    if (!m_pTarget || !GetPickRay(x, y, origin, direction))
        return false;
    const CORVAMeshGrid* grid = TargetGrid(*m_pTarget);
    if (!grid)
        return false;
    int index = -1;
    float point[3];
    if (grid->IntersectRay(origin, direction, index, point, nullptr) < 0.0f || index < 0 ||
        index >= m_pTarget->GetNumTriangles())
        return false;
    const CORVAMeshTri& tri = m_pTarget->m_vTriangles[static_cast<size_t>(index)];
    // A triangle facing away from the viewer is no hit.
    if (tri.nx * direction[0] + tri.ny * direction[1] + tri.nz * direction[2] > 0.0f)
        return false;
    Copy3(point, hit);
    triangle = index;
    return true;
}

void CPreplineDlg::PathClick(int x, int y, int flags)
{
    if (flags & MouseKeyShift) {
        PathStepBack();
        return;
    }
    float hit[3];
    int triangle = -1;
    if (!RayPick(x, y, hit, triangle))
        return;
    if (m_bFreehand) {
        if (m_nStrokeState == StatePathFreehand || m_nStrokeState == StatePathFreehandPick) {
            CommitPathSegment(hit, triangle);
        } else {
            Copy3(hit, m_fPathStart);
            Copy3(hit, m_fCurveStart);
            Copy3(hit, m_fPathTarget);
            m_nStartTriangle = triangle;
            m_nTargetTriangle = triangle;
        }
        if (m_nCurveType != -3)
            m_bPickInProgress = 1;
        m_nStrokeState = StatePathFreehandPick;
        m_PathFinder.SelectCurvatureSign(triangle);
    } else {
        if (m_nStrokeState == StatePathCorrection || m_nStrokeState == StatePathCorrectionPick) {
            CommitPathSegment(hit, triangle);
            if (m_nCurveType != -3)
                m_bPickInProgress = 1;
            m_nStrokeState = StatePathCorrectionPick;
        } else {
            // The correction starts where the pointer meets the current curve.
            int segment = -1;
            float curvePoint[3], foot[3];
            if (!CurvePick(x, y, segment, curvePoint))
                return;
            int footSegment = -1;
            if (!m_LineCorrector.FindNearestCurveSegment(hit, m_fPickTolerance, footSegment, foot))
                return;
            const CORVAMeshGrid* grid = TargetGrid(*m_pTarget);
            const int startTriangle =
                grid ? NearestTriangle(*m_pTarget, *grid, m_MathCore, foot, kOnMeshDistance, nullptr) : -1;
            if (startTriangle < 0)
                return;
            m_nCorrectionStart = segment;
            Copy3(foot, m_fPathStart);
            Copy3(foot, m_fPathTarget);
            m_nStartTriangle = startTriangle;
            m_nTargetTriangle = startTriangle;
            m_nStrokeState = StatePathCorrection;
        }
        m_PathFinder.SelectCurvatureSign(m_nStartTriangle);
    }
    if (m_ProjectedStroke.GetNumPoints() > 0 && m_bFollowRotationCenter == 1 && m_pView) {
        float last[3];
        Copy3(m_ProjectedStroke.m_vPoints.back(), last);
        m_pView->SetRotationCenter(last);
    }
    m_bStrokeStarted = 1;
    RedrawView();
}

void CPreplineDlg::PathMouseMove(int x, int y, int)
{
    if (m_nStrokeState != StatePathFreehand && m_nStrokeState != StatePathCorrection)
        return;
    float hit[3];
    int triangle = -1;
    if (!RayPick(x, y, hit, triangle)) {
        // Off the surface (the start's dot on the model's outline): near the
        // start when its dot is under the pointer on the screen.
        const uint8_t near = NearStart(x, y, nullptr);
        if (near != m_bNearStart) {
            m_bNearStart = near;
            RedrawViewOverlay();
        }
        return;
    }
    Copy3(hit, m_fPathTarget);
    m_nTargetTriangle = triangle;
    RecomputeLivePath();
    m_bNearStart = NearStart(x, y, m_fPathTarget);
    RedrawViewOverlay();
}

void CPreplineDlg::PathButtonUp(int, int)
{
    m_bPickInProgress = 0;
    if (m_nStrokeState != StatePathFreehandPick && m_nStrokeState != StatePathCorrectionPick)
        return;
    MoveCursorToWorld(m_fPathTarget);
    m_nStrokeState = m_nStrokeState == StatePathFreehandPick ? StatePathFreehand : StatePathCorrection;
}

// ---- the live path and commits ----------------------------------------------------------

void CPreplineDlg::RecomputeLivePath()
{
    m_LivePath.Clear();
    if (!m_pTarget)
        return;
    const int triangles = m_pTarget->GetNumTriangles();
    if (m_nStartTriangle < 0 || m_nStartTriangle >= triangles || m_nTargetTriangle < 0 ||
        m_nTargetTriangle >= triangles)
        return;
    m_PathFinder.FindPath(m_nStartTriangle, m_fPathStart, m_nTargetTriangle, m_fPathTarget, m_LivePath, m_bUseCost);
    m_PathFinder.ResetSearch();
    // The vertex path zigzags over the triangles; the windows leave its ends alone.
    CORVASmoother smoother;
    smoother.SmoothPolyline(m_LivePath, 0, 1, 0, m_LivePath, 1, -1.0f);
    smoother.SmoothPolyline(m_LivePath, 1, 2, 0, m_LivePath, 5, -1.0f);
    MoveOntoMesh(*m_pTarget, m_MathCore, m_LivePath);
}

int CPreplineDlg::PointBeforeCurveEnd(const CObjPtCloud& curve, float length, float point[3], int& segment)
{
    return PointBeforePolylineEnd(curve, length, point, segment);
}

int CPreplineDlg::FindPathCutPoint(int& segment, float point[3], int& triangle)
{
    triangle = -1;
    if (PointBeforeCurveEnd(m_LivePath, kCommitBeforePick, point, segment) != 0 || !m_pTarget)
        return -1;
    const CORVAMeshGrid* grid = TargetGrid(*m_pTarget);
    if (grid)
        triangle = NearestTriangle(*m_pTarget, *grid, m_MathCore, point, kOnMeshDistance, nullptr);
    return triangle >= 0 ? 0 : -1;
}

void CPreplineDlg::CommitPathSegment(const float* pick, int pickTriangle)
{
    m_PathSegmentStarts.push_back(m_ProjectedStroke.GetNumPoints());
    m_StartTriangles.push_back(m_nStartTriangle);
    // The first path point repeats the end of the stroke so far.
    const int first = m_ProjectedStroke.GetNumPoints() > 0 ? 1 : 0;
    int segment = -1, cutTriangle = -1;
    float cut[3];
    if (FindPathCutPoint(segment, cut, cutTriangle) == 0) {
        AppendPoints(m_LivePath, first, segment + 1, m_ProjectedStroke);
        m_ProjectedStroke.AddPoint(CORVAPt::At(cut, -1));
        Copy3(cut, m_fPathStart);
        m_nStartTriangle = cutTriangle;
        Copy3(pick, m_fPathTarget);
        m_nTargetTriangle = pickTriangle;
        RecomputeLivePath();
        return;
    }
    // A path shorter than the margin (or none at all) is taken whole, and the
    // next segment starts at the pick.
    AppendPoints(m_LivePath, first, m_LivePath.GetNumPoints(), m_ProjectedStroke);
    m_LivePath.Clear();
    Copy3(pick, m_fPathStart);
    Copy3(pick, m_fPathTarget);
    m_nStartTriangle = pickTriangle;
    m_nTargetTriangle = pickTriangle;
}

void CPreplineDlg::AppendPickListToStroke()
{
    const int before = m_ProjectedStroke.GetNumPoints();
    AppendPoints(m_PickList, before > 0 ? 1 : 0, m_PickList.GetNumPoints(), m_ProjectedStroke);
    m_PathSegmentStarts.push_back(before);
    m_PathSegmentStarts.push_back(m_ProjectedStroke.GetNumPoints() - 1);
    m_PickList.Clear();
}

// ---- bridges and the end of a stroke ----------------------------------------------------

float CPreplineDlg::BridgeLivePathTo(const float* point)
{
    m_PathSegmentStarts.push_back(m_ProjectedStroke.GetNumPoints());
    const int n = m_LivePath.GetNumPoints();
    int k = 0;
    while (k < n && !(Distance2(m_LivePath.m_vPoints[static_cast<size_t>(k)], point) < kBridgeReach2))
        ++k;
    AppendPoints(m_LivePath, 0, std::max(k, 1), m_ProjectedStroke);
    // Without a live path the bridge starts at the last committed point, and
    // with no stroke at all where the stroke began.
    float from[3];
    if (n > 0)
        Copy3(m_LivePath.m_vPoints[static_cast<size_t>(std::min(k, n - 1))], from);
    else if (m_ProjectedStroke.GetNumPoints() > 0)
        Copy3(m_ProjectedStroke.m_vPoints.back(), from);
    else
        Copy3(m_fPathStart, from);
    const float spacing = MeanSpacing(m_ProjectedStroke);
    CObjPtCloud chain;
    MeshChain(*m_pTarget, m_MathCore, from, point, spacing, chain);
    AppendPoints(chain, 1, chain.GetNumPoints() - 1, m_ProjectedStroke);
    m_LivePath.Clear();
    return spacing;
}

void CPreplineDlg::BridgeFromCurve(float spacing)
{
    const CObjPtCloud& curve = *m_pWorkingCurve;
    const int n = m_ProjectedStroke.GetNumPoints();
    if (m_nCorrectionStart < 0 || m_nCorrectionStart >= curve.GetNumPoints() || n == 0)
        return;
    float from[3];
    Copy3(curve.m_vPoints[static_cast<size_t>(m_nCorrectionStart)], from);
    int k = 0;
    while (k < n && !(Distance2(m_ProjectedStroke.m_vPoints[static_cast<size_t>(k)], from) > kBridgeReach2))
        ++k;
    // With the whole stroke within reach of the curve the bridge ends at its last point.
    float to[3];
    Copy3(m_ProjectedStroke.m_vPoints[static_cast<size_t>(std::min(k, n - 1))], to);
    CObjPtCloud stroke;
    MeshChain(*m_pTarget, m_MathCore, from, to, spacing, stroke);
    AppendPoints(m_ProjectedStroke, k, n, stroke);
    m_ProjectedStroke.Clear();
    m_ProjectedStroke.AppendCloud(stroke);
}

int CPreplineDlg::ClosePathStroke()
{
    if (m_ProjectedStroke.GetNumPoints() == 0)
        return -1;
    m_bOpenCurve = 0;
    m_ControlPoints.m_cClosed = 1;
    BridgeLivePathTo(m_fCurveStart);
    *m_pWorkingCurve = m_ProjectedStroke;
    m_pWorkingCurve->ComputeBoundingBox();
    m_pWorkingCurve->m_cDrawFlags |= CObjPtCloud::drawClosed;
    if (!KeepsDirection()) {
        CORVAPtCloudFunc func;
        if (!func.IsCounterClockwiseByArea(*m_pWorkingCurve))
            m_pWorkingCurve->ReverseOrder();
    }
    m_nStrokeState = StatePathClosed;
    RedrawView();
    TagAtSegmentStarts(*m_pWorkingCurve, m_PathSegmentStarts, false);
    return 0;
}

void CPreplineDlg::PathEnd(bool)
{
    if (m_nStrokeState == StateIdle) {
        m_bCorrectionLook = 0;
        EnterIdleState();
        return;
    }
    if (!m_pTarget || !m_pWorkingCurve) {
        SetViewInteractionMode(1);
        return;
    }
    if (m_bFreehand) {
        if (ClosePathStroke() != 0) {
            SetViewInteractionMode(1);
            return;
        }
    } else {
        float foot[3];
        int end = -1;
        if (!m_LineCorrector.FindNearestCurveSegment(m_fPathTarget, m_fPickTolerance, end, foot)) {
            SetViewInteractionMode(1);
            return;
        }
        m_nCorrectionEnd = end;
        Copy3(foot, m_fCurveStart);
        const float spacing = BridgeLivePathTo(m_fCurveStart);
        BridgeFromCurve(spacing);
        m_LineCorrector.DetermineStrokeDirection(m_ProjectedStroke, 0, m_nCorrectionStart);
        TagAtSegmentStarts(m_ProjectedStroke, m_PathSegmentStarts, true);
        if (m_bOpenCurve)
            m_LineCorrector.ReplaceCurveSection(m_ProjectedStroke, m_nCorrectionStart, m_nCorrectionEnd);
        else
            m_LineCorrector.ReplaceNearerArc(m_ProjectedStroke, m_nCorrectionStart, m_nCorrectionEnd);
    }
    // The vertex path's corners go; a total step limit keeps the curve on the line.
    CORVASmoother smoother;
    smoother.SmoothPolyline(*m_pWorkingCurve, 0, 3, 0, *m_pWorkingCurve, 1, -1.0f);
    smoother.SmoothPolyline(*m_pWorkingCurve, 1, 5, 0, *m_pWorkingCurve, 5, 0.05f);
    SetControlPointsByArcLength(*m_pWorkingCurve, m_bOpenCurve == 0);
    ResetWorkCurves();
    // The types that accept at the stroke's end are gone after this.
    CommitVersion();
}

void CPreplineDlg::PathStepBack()
{
    if (m_PathSegmentStarts.empty())
        return;
    const int b = m_PathSegmentStarts.back();
    m_PathSegmentStarts.pop_back();
    int popped = m_nStartTriangle;
    if (!m_StartTriangles.empty()) {
        popped = m_StartTriangles.back();
        m_StartTriangles.pop_back();
    }
    // With nothing committed there is no point to go back to: the ends stay.
    if (m_ProjectedStroke.GetNumPoints() > 0) {
        m_nTargetTriangle = m_nStartTriangle;
        m_nStartTriangle = popped;
        Copy3(m_ProjectedStroke.m_vPoints.back(), m_fPathTarget);
        const int start = std::clamp(b - 1, 0, m_ProjectedStroke.GetNumPoints() - 1);
        Copy3(m_ProjectedStroke.m_vPoints[static_cast<size_t>(start)], m_fPathStart);
        if (b >= 0 && b < m_ProjectedStroke.GetNumPoints()) {
            m_ProjectedStroke.m_vPoints.resize(static_cast<size_t>(b));
            m_ProjectedStroke.DeleteSearchGrids();
        }
    }
    m_LivePath.Clear();
    m_nStrokeState = m_bFreehand ? StatePathFreehand : StatePathCorrection;
    MoveCursorToWorld(m_fPathTarget);
    RecomputeLivePath();
    RedrawView();
}

// ---- keys and overlays --------------------------------------------------------------------

void CPreplineDlg::PathKeyDown(int key)
{
    if (key == KeyControl && m_bUseCost == 1)
        SwitchUseCost(0);
}

void CPreplineDlg::PathKeyUp(int key)
{
    if (key == KeyControl && m_bUseCost == 0)
        SwitchUseCost(1);
}

void CPreplineDlg::SwitchUseCost(uint8_t useCost)
{
    m_bUseCost = useCost;
    // The search needs no new preparation: the next path reads the flag.
    if (m_nStrokeState == StatePathFreehand) {
        RecomputeLivePath();
        RedrawView();
    }
}

void CPreplineDlg::DrawPathOverlays()
{
    const bool freehand = m_nStrokeState == StatePathFreehand || m_nStrokeState == StatePathFreehandPick;
    const bool correction = m_nStrokeState == StatePathCorrection || m_nStrokeState == StatePathCorrectionPick;
    if (!freehand && !correction && m_nStrokeState != StatePathClosed)
        return;
    if (correction && m_pWorkingCurve)
        DrawCurve(*m_pWorkingCurve, 1.0f, 1.0f, m_bCorrectionLook ? 0.75f : 0.0f, m_bOpenCurve == 0);
    DrawCurve(m_ProjectedStroke, 1.0f, 1.0f, 0.0f, false);
    if (m_nStrokeState == StatePathClosed)
        return;
    if (!m_bOverlaysHidden) {
        if (m_bUseCost == 1)
            DrawCurve(m_LivePath, 1.0f, 0.5f, 0.0f, false);
        else
            DrawCurve(m_LivePath, 1.0f, 0.0f, 0.5f, false);
    }
    if (freehand)
        DrawMarker(m_fCurveStart, m_bNearStart == 1);
}
