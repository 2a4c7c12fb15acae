/*
 * Corrects a target curve, treated as a loop, with a stroke drawn by mouse over a mesh or a point
 * cloud. Attach or AttachCloud comes first and sets the curve, the surface, the point spacing and
 * the pick tolerance that later calls read. The picks turn a mouse ray into points and store its
 * direction in m_fPlaneNormal, which the tangents and projections then use as the normal of the
 * drawing plane. The SmoothStroke methods fit a spline through the points drawn so far, and the
 * Replace methods put the finished stroke in place of part of the curve.
 */
#include "prepline/detection/CORVAPLCorrectionInlay.h"

#include <algorithm>
#include <cfloat>
#include <utility>
#include <vector>

#include "core/CORVAMonitor.h"
#include "core/Vec3.h"
#include "mesh/resolution/CORVASmoother.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CORVAPtCloudFunc.h"

using orvena::core::Dot3;
using orvena::core::Sub3;

namespace {

// Applies only while the target curve has fewer than two points; otherwise SpacingFromTargetCurve
// overwrites it.
constexpr float kAttachSpacing = 0.1f;          // mm
constexpr float kMeshPickTolerance = 0.0225f;   // mm^2, 0.15 mm
// How far (mm, along the ray) a curve point may lie behind the mesh surface
// and still count as visible.
constexpr float kHiddenDepth = 0.5f;
// Squared distance (mm^2) below which two points count as the same.
constexpr float kSamePoint2 = 1e-4f;
// A mouse point must lie farther than this factor times the spacing (as a
// squared distance) from the rubber band's last point to be appended.
constexpr float kMouseStepFactor = 0.001f;
// Triangles whose normal makes a smaller angle (radians) with the drawing
// direction face away from the viewer.
constexpr float kBackFaceAngle = 1.5707964f;

// Squared length, so limits compared with it must be squared too: kSamePoint2 = 1e-4 stands for
// 0.01 mm.
float Distance2(const float* a, const float* b)
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return Dot3(d, d);
}

// Reads three floats starting at x, which relies on x, y and z lying next to each other in
// CORVAPt.
float Distance2(const CORVAPt& a, const CORVAPt& b) { return Distance2(&a.x, &b.x); }

// Index i taken cyclically on n > 0 points; in-range indices stay as they are.
int Wrap(int i, int n) { return ((i % n) + n) % n; }

// Replaces the cloud's points and refreshes what depends on them.
void ReplacePoints(CObjPtCloud& cloud, std::vector<CORVAPt>&& points)
{
    cloud.m_vPoints = std::move(points);
    // The grids and the box describe the old points, so both must be renewed after every exchange
    // of the point list.
    cloud.DeleteSearchGrids();
    cloud.ComputeBoundingBox();
}

}   // namespace

CORVAPLCorrectionInlay::CORVAPLCorrectionInlay() = default;

CORVAPLCorrectionInlay::~CORVAPLCorrectionInlay() = default;

// ---- setup ------------------------------------------------------------------------------------

void CORVAPLCorrectionInlay::Attach(CObjPtCloud* targetCurve, CObjTriMesh* mesh)
{
    // The pointers are stored without taking ownership, so the curve and the mesh must outlive
    // their use here.
    m_pTargetCurve = targetCurve;
    m_pMesh = mesh;
    m_fSpacing = kAttachSpacing;
    m_fPickTolerance = kMeshPickTolerance;
    // Asks for the same cell size as MeshGrid(), so that later picks request the grid already
    // prepared here.
    if (mesh)
        mesh->GetMeshGrid(3.0f * mesh->GetAverageEdgeLength());
    // Must come after the default spacing is set, because it returns without a change when the
    // curve is too short to measure.
    SpacingFromTargetCurve();
}

void CORVAPLCorrectionInlay::AttachCloud(CORVAObject* surface, CObjPtCloud* targetCurve)
{
    m_pTargetCurve = targetCurve;
    // Reset first, so that a null surface, or one that is neither mesh nor cloud, leaves no cloud
    // from an earlier attach.
    m_pCloud = nullptr;
    if (surface && surface->GetKind() == kindTriMesh) {
        if (auto* mesh = dynamic_cast<CObjTriMesh*>(surface)) {
            // A mesh is represented by a copy of its vertices held in this object; later edits of
            // the mesh show up only after another AttachCloud.
            m_VertexCloud.Clear();
            CORVAEditFunc edit;
            edit.CopyMeshPointsToCloud(*mesh, m_VertexCloud);
            m_pCloud = &m_VertexCloud;
        }
    } else {
        m_pCloud = dynamic_cast<CObjPtCloud*>(surface);
    }
    if (m_pCloud) {
        // All search sizes scale with the mean point distance d. For d = 0.1 mm the spacing is 0.3
        // mm, the neighbourhood radius 0.35 mm and the pick tolerance 0.09 mm^2, a squared
        // distance like the one Attach sets.
        const float d = m_pCloud->GetAveragePointDistance();
        m_pCloud->GetCloudGrid(3.0f * d);
        m_fSpacing = 3.0f * d;
        m_fNeighbourhoodRadius = 3.5f * d;
        m_fPickTolerance = (3.0f * d) * (3.0f * d);
    }
    SpacingFromTargetCurve();
}

void CORVAPLCorrectionInlay::SpacingFromTargetCurve()
{
    if (!m_pTargetCurve || m_pTargetCurve->GetNumPoints() < 2)
        return;
    CORVAPtCloudFunc func;
    // Dividing by the point count suits a loop, where n points bound n segments: 20 mm over 40
    // points gives a spacing of 0.5 mm.
    m_fSpacing = func.GetPolylineLength(*m_pTargetCurve, true) / static_cast<float>(m_pTargetCurve->GetNumPoints());
}

void CORVAPLCorrectionInlay::SetPlaneNormal(const float* normal)
{
    // Stored with the caller's length; code that needs a unit vector goes through UnitPlaneNormal.
    m_fPlaneNormal[0] = normal[0];
    m_fPlaneNormal[1] = normal[1];
    m_fPlaneNormal[2] = normal[2];
}

// ---- helpers ------------------------------------------------------------------------------------

int CORVAPLCorrectionInlay::TargetCount() const { return m_pTargetCurve ? m_pTargetCurve->GetNumPoints() : 0; }

// Reads the curve as a loop: with 10 points, index 10 gives point 0 and index -1 gives point 9.
// The curve must have at least one point, since Wrap divides by the count; callers test
// TargetCount() first.
const CORVAPt& CORVAPLCorrectionInlay::TargetPoint(int index) const
{
    return m_pTargetCurve->m_vPoints[static_cast<size_t>(Wrap(index, TargetCount()))];
}

// The projections onto the drawing plane need a unit normal; the member keeps
// the caller's length.
void CORVAPLCorrectionInlay::UnitPlaneNormal(float* unit) const
{
    unit[0] = m_fPlaneNormal[0];
    unit[1] = m_fPlaneNormal[1];
    unit[2] = m_fPlaneNormal[2];
    m_MathCore.Normalize(unit[0], unit[1], unit[2]);
}

// The plane passes through planePoint at right angles to the last stored drawing direction, so the
// result depends on the most recent pick or SetPlaneNormal call.
void CORVAPLCorrectionInlay::ProjectOntoPlane(const float* point, const float* planePoint, float* foot) const
{
    float unit[3];
    UnitPlaneNormal(unit);
    m_MathCore.ProjectPointOnPlane(point, planePoint, unit, foot);
}

// Null without an attached mesh, which callers take as "no surface" and not as an error.
CORVAMeshGrid* CORVAPLCorrectionInlay::MeshGrid() const
{
    if (!m_pMesh)
        return nullptr;
    return m_pMesh->GetMeshGrid(3.0f * m_pMesh->GetAverageEdgeLength());
}

// ---- picks ----------------------------------------------------------------------------------------

bool CORVAPLCorrectionInlay::PickCurvePoint(const float* origin, const float* direction, float tolerance2, int& segment,
                                            float* point)
{
    // Set before the test for a hit, so even a pick that misses changes the drawing plane for
    // later tangents and projections.
    SetPlaneNormal(direction);
    float hit[3];
    if (!PickTargetCurve(origin, direction, tolerance2, segment, hit))
        return false;
    // The caller gets the hit moved into the plane through the ray origin, not the point on the
    // curve itself, so that all points of a stroke lie in one drawing plane.
    ProjectOntoPlane(hit, origin, point);
    return true;
}

bool CORVAPLCorrectionInlay::PickTargetCurve(const float* origin, const float* direction, float tolerance2,
                                             int& segment, float* hit)
{
    // Preset to -1 because the sign of segment decides afterwards whether there was a hit.
    segment = -1;
    if (!m_pTargetCurve)
        return false;
    m_pTargetCurve->PickPolyline(origin, direction, tolerance2, &segment, nullptr, hit);
    return segment >= 0;
}

bool CORVAPLCorrectionInlay::PickVisibleCurvePoint(const float* origin, const float* direction, float tolerance2,
                                                   int& segment, float* point)
{
    SetPlaneNormal(direction);
    float hit[3];
    if (!PickTargetCurve(origin, direction, tolerance2, segment, hit))
        return false;
    // Without a mesh nothing can hide the curve.
    if (const CORVAMeshGrid* grid = MeshGrid()) {
        // A ray that misses the mesh leaves this at -1, and the curve point then counts as
        // visible.
        int triangle = -1;
        float meshHit[3];
        grid->IntersectRay(origin, direction, triangle, meshHit, nullptr);
        if (triangle >= 0) {
            // Normalised so that the two depths below are in mm even when the caller's direction
            // is not a unit vector.
            float unit[3] = {direction[0], direction[1], direction[2]};
            m_MathCore.Normalize(unit[0], unit[1], unit[2]);
            float toCurve[3], toMesh[3];
            Sub3(hit, origin, toCurve);
            Sub3(meshHit, origin, toMesh);
            // Compares depths along the ray. With the mesh at 100 mm, a curve point at 100.4 mm is
            // still accepted, while one at 100.7 mm counts as hidden. The margin keeps a curve
            // that lies slightly below the surface pickable.
            if (Dot3(toCurve, unit) - Dot3(toMesh, unit) > kHiddenDepth) {
                // Cleared again, since PickTargetCurve has already stored the segment of the
                // hidden hit.
                segment = -1;
                return false;
            }
        }
    }
    ProjectOntoPlane(hit, origin, point);
    return true;
}

bool CORVAPLCorrectionInlay::PickMeshPoint(const float* origin, const float* direction, float* hit)
{
    SetPlaneNormal(direction);
    const CORVAMeshGrid* grid = MeshGrid();
    if (!grid)
        return false;
    int triangle = -1;
    // A local buffer, so that hit is written only when a triangle was found.
    float point[3];
    grid->IntersectRay(origin, direction, triangle, point, nullptr);
    if (triangle < 0)
        return false;
    std::copy(point, point + 3, hit);
    return true;
}

// Needs AttachCloud beforehand: without a cloud it returns false, though the plane normal has
// already been changed. The hit lies on a plane fitted locally to the points near the ray, so it
// need not coincide with a cloud point.
bool CORVAPLCorrectionInlay::PickCloudSurfacePoint(const float* origin, const float* direction, float* hit)
{
    SetPlaneNormal(direction);
    if (!m_pCloud)
        return false;
    float point[3];
    if (!m_pCloud->IntersectRayWithLocalPlane(origin, direction, m_fPickTolerance, m_fNeighbourhoodRadius, point))
        return false;
    std::copy(point, point + 3, hit);
    return true;
}

bool CORVAPLCorrectionInlay::PickGivenPoint(const float* origin, const float* direction, float tolerance2, float* point,
                                            const float* givenPoint)
{
    SetPlaneNormal(direction);
    // Wraps the given point in a cloud of one, so that the ordinary cloud pick with its squared
    // tolerance decides the hit.
    CObjPtCloud single;
    single.AddPoint(CORVAPt::At(givenPoint));
    single.ComputeBoundingBox();
    int index = -1, element = -1;
    float hit[3];
    // A negative result of Pick means that the ray missed; point is then left unwritten.
    if (single.Pick(origin, direction, tolerance2, &index, &element, hit) < 0.0f)
        return false;
    ProjectOntoPlane(hit, origin, point);
    return true;
}

// Finds the nearest curve point first and then compares only the two segments that meet there.
// Segment i runs from point i to point i + 1, and the last one closes the loop. Apart from an
// empty curve, segment and foot are written even when the result is false, so a caller can still
// see the candidate that lay outside the tolerance.
bool CORVAPLCorrectionInlay::FindNearestCurveSegment(const float* point, float tolerance2, int& segment, float* foot)
{
    const int n = TargetCount();
    if (n == 0)
        return false;
    const std::vector<CORVAPt>& p = m_pTargetCurve->m_vPoints;
    int nearest = 0;
    float best = Distance2(point, &p[0].x);
    for (int i = 1; i < n; ++i) {
        const float d = Distance2(point, &p[static_cast<size_t>(i)].x);
        // Strictly smaller, so among equally near points the one with the lowest index stays.
        if (d < best) {
            best = d;
            nearest = i;
        }
    }
    // The closing segment counts on open curves too: the tools treat every
    // target curve as a loop here.
    const int previous = Wrap(nearest - 1, n);
    const int next = Wrap(nearest + 1, n);
    float t1, t2, foot1[3], foot2[3];
    const double d1 = m_MathCore.SquaredDistancePointSegment(point, &TargetPoint(previous).x, &TargetPoint(nearest).x,
                                                             &t1, foot1);
    const double d2 = m_MathCore.SquaredDistancePointSegment(point, &TargetPoint(nearest).x, &TargetPoint(next).x, &t2,
                                                             foot2);
    double chosen;
    // On a tie, as when the foot is the shared corner itself, the segment starting at the nearest
    // point is chosen. For nearest = 0 on 10 points the candidates are segments 9 and 0, and a tie
    // gives 0.
    if (d1 < d2) {
        segment = previous;
        std::copy(foot1, foot1 + 3, foot);
        chosen = d1;
    } else {
        segment = nearest;
        std::copy(foot2, foot2 + 3, foot);
        chosen = d2;
    }
    return chosen <= static_cast<double>(tolerance2);
}

// ---- stroke direction and tangents ----------------------------------------------------------------

void CORVAPLCorrectionInlay::DetermineStrokeDirection(const CObjPtCloud& stroke, int strokeIndex, int segment)
{
    // Remembered in the member because StrokeStartTangent needs it again on later calls, when the
    // band has grown.
    m_nStrokeDirection = StrokeDirectionAt(stroke, strokeIndex, segment);
}

// Compares the stroke's step from strokeIndex to the next point with the direction of the given
// curve segment, and returns 1 when they run the same way and -1 when they run against each other.
int CORVAPLCorrectionInlay::StrokeDirectionAt(const CObjPtCloud& stroke, int strokeIndex, int segment) const
{
    // A stroke without that step (or a curve without points) has no direction
    // to compare: it counts as a zero step, which runs with the curve.
    const int n = TargetCount();
    if (n == 0 || strokeIndex < 0 || strokeIndex + 1 >= stroke.GetNumPoints())
        return 1;
    const CORVAPt& a = TargetPoint(segment);
    const CORVAPt& b = TargetPoint(segment + 1);
    float u[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    m_MathCore.Normalize(u[0], u[1], u[2]);
    float step[3];
    Sub3(&stroke.m_vPoints[static_cast<size_t>(strokeIndex) + 1].x,
         &stroke.m_vPoints[static_cast<size_t>(strokeIndex)].x, step);
    // A step at right angles to the segment gives 0 and counts as 1. For a segment along +x, the
    // step (-0.2, 0.1, 0) gives -0.2 and therefore -1.
    return Dot3(step, u) < 0.0f ? -1 : 1;
}

// Gives the unit vector from a target point towards the given point, both seen in the drawing
// plane. For a point at the origin and a target point projected to (-1, 0, 0) the result is (1, 0,
// 0), which continues the curve beyond the point.
void CORVAPLCorrectionInlay::DirectionFrom(const float* point, int index, int fallback, float* direction) const
{
    if (TargetCount() == 0) {
        direction[0] = direction[1] = direction[2] = 0.0f;
        return;
    }
    float q[3];
    ProjectOntoPlane(&TargetPoint(index).x, point, q);
    // Closer than 0.01 mm the difference says nothing reliable about a direction, so the next
    // point farther along the curve is used.
    if (Distance2(point, q) < kSamePoint2)
        ProjectOntoPlane(&TargetPoint(fallback).x, point, q);
    Sub3(point, q, direction);
    m_MathCore.Normalize(direction[0], direction[1], direction[2]);
}

// Comes from the segment's start, so the vector runs in curve order; the fallback is the point
// before it.
void CORVAPLCorrectionInlay::DirectionFromCurvePoint(const float* point, int segment, float* direction) const
{
    DirectionFrom(point, segment, segment - 1, direction);
}

// Comes from the segment's end, so the vector runs against curve order; the fallback is the point
// after it.
void CORVAPLCorrectionInlay::DirectionFromNextCurvePoint(const float* point, int segment, float* direction) const
{
    DirectionFrom(point, segment + 1, segment + 2, direction);
}

// Returns 0 and a unit vector, or -1 with direction unwritten when the two guide points nearly
// coincide in the drawing plane, as they do when the guide runs along the line of sight.
int CORVAPLCorrectionInlay::GuideDirection(const CORVAPt& from, const CORVAPt& to, const float* point,
                                           float* direction) const
{
    float a[3], b[3], d[3];
    ProjectOntoPlane(&from.x, point, a);
    ProjectOntoPlane(&to.x, point, b);
    Sub3(b, a, d);
    if (Dot3(d, d) < kSamePoint2)
        return -1;
    m_MathCore.Normalize(d[0], d[1], d[2]);
    std::copy(d, d + 3, direction);
    return 0;
}

int CORVAPLCorrectionInlay::GuideEndDirection(const CObjPtCloud& guide, const float* point, float* direction) const
{
    const int n = guide.GetNumPoints();
    // The direction is taken over three segments, which evens out small jitter in the last step:
    // 10 points use points 6 and 9. A shorter guide has no such chord.
    if (n < 4)
        return -1;
    return GuideDirection(guide.m_vPoints[static_cast<size_t>(n) - 4], guide.m_vPoints[static_cast<size_t>(n) - 1],
                          point, direction);
}

int CORVAPLCorrectionInlay::GuideStartDirection(const CObjPtCloud& guide, const float* point, float* direction) const
{
    if (guide.GetNumPoints() < 4)
        return -1;
    // Runs from the guide's first point into the guide, that is, in its drawing order.
    return GuideDirection(guide.m_vPoints[0], guide.m_vPoints[3], point, direction);
}

// ---- rubber bands ---------------------------------------------------------------------------------

void CORVAPLCorrectionInlay::StartRubberBand(const CObjPtCloud& input, const float* mousePoint, bool appendMouse,
                                             CObjPtCloud& out) const
{
    // Works on a copy, so the stored stroke never contains the provisional mouse point. For a
    // spacing of 0.1 mm the limit below is 0.0001 mm^2, so the mouse must be more than 0.01 mm
    // away from the last point to be added.
    out = input;
    if (!appendMouse)
        return;
    // The threshold compares a squared distance with a length, so it is far
    // smaller than the spacing itself.
    if (out.m_vPoints.empty() || Distance2(&out.m_vPoints.back().x, mousePoint) > kMouseStepFactor * m_fSpacing)
        out.AddPoint(CORVAPt::At(mousePoint));
}

bool CORVAPLCorrectionInlay::StrokeStartTangent(const CObjPtCloud& out, int startSegment, float* tangent)
{
    // The direction is settled only while the band has exactly two points. Longer bands reuse the
    // stored value, so the start tangent does not flip when the stroke later bends back.
    if (out.GetNumPoints() == 2)
        DetermineStrokeDirection(out, 0, startSegment);
    if (TargetCount() == 0)
        return false;
    const float* first = &out.m_vPoints[0].x;
    // A stroke running with the curve leaves it as if coming from the segment's start; one running
    // against it leaves as if coming from the segment's end.
    if (m_nStrokeDirection == 1)
        DirectionFromCurvePoint(first, startSegment, tangent);
    else
        DirectionFromNextCurvePoint(first, startSegment, tangent);
    return true;
}

// Requires at least two points in out, which the callers check. A negative endSegment means that
// the stroke has not reached the curve again, so its end gets no tangent.
bool CORVAPLCorrectionInlay::StrokeEndTangent(const CObjPtCloud& out, int endSegment, float* tangent) const
{
    if (endSegment < 0 || TargetCount() == 0)
        return false;
    const int n = out.GetNumPoints();
    const float* last = &out.m_vPoints[static_cast<size_t>(n) - 1].x;
    // Measured afresh on the last step and not taken from m_nStrokeDirection, because the stroke
    // may meet the curve the other way round than it left it.
    if (StrokeDirectionAt(out, n - 2, endSegment) == 1)
        DirectionFromNextCurvePoint(last, endSegment, tangent);
    else
        DirectionFromCurvePoint(last, endSegment, tangent);
    // The helpers give a vector from the curve point to the stroke's end, while the tangent must
    // lead on from the stroke into the curve, so the sign is turned.
    tangent[0] = -tangent[0];
    tangent[1] = -tangent[1];
    tangent[2] = -tangent[2];
    return true;
}

void CORVAPLCorrectionInlay::FitRubberBand(CObjPtCloud& out, const float* startTangent, const float* endTangent)
{
    CORVASmoother smoother;
    // The same cloud is input and output, and a null tangent marks an end without a prescribed
    // direction.
    smoother.ResamplePolylineBySplineSpacing(out, startTangent, endTangent, m_fSpacing, out);
}

void CORVAPLCorrectionInlay::SmoothStroke(const CObjPtCloud& stroke, const float* mousePoint, int startSegment,
                                          int endSegment, CObjPtCloud& out)
{
    // An endSegment of -1 marks a stroke still being drawn, and only then is the mouse position
    // added as its provisional end.
    StartRubberBand(stroke, mousePoint, endSegment == -1, out);
    // One point gives no curve to fit; out then holds the unsmoothed points.
    if (out.GetNumPoints() < 2)
        return;
    float start[3], end[3];
    const bool hasStart = StrokeStartTangent(out, startSegment, start);
    const bool hasEnd = StrokeEndTangent(out, endSegment, end);
    FitRubberBand(out, hasStart ? start : nullptr, hasEnd ? end : nullptr);
}

void CORVAPLCorrectionInlay::SmoothStrokeWithGuide(const CObjPtCloud& stroke, const float* mousePoint, int startSegment,
                                                   int endSegment, const CObjPtCloud& guide, CObjPtCloud& out)
{
    StartRubberBand(stroke, mousePoint, endSegment == -1, out);
    if (out.GetNumPoints() < 2)
        return;
    float start[3], end[3];
    // The guide comes first, so the new stroke continues it without a kink. StrokeStartTangent,
    // and with it any update of the stored stroke direction, runs only when the guide gives no
    // direction.
    bool hasStart = guide.GetNumPoints() >= 4 && GuideEndDirection(guide, &out.m_vPoints[0].x, start) == 0;
    if (!hasStart)
        hasStart = StrokeStartTangent(out, startSegment, start);
    const bool hasEnd = StrokeEndTangent(out, endSegment, end);
    FitRubberBand(out, hasStart ? start : nullptr, hasEnd ? end : nullptr);
}

void CORVAPLCorrectionInlay::SmoothCurveToPoint(const CObjPtCloud& curve, const float* mousePoint,
                                                const CObjPtCloud& guide, int closing, CObjPtCloud& out)
{
    // While closing, the mouse position is left out, because the curve already has its final end.
    StartRubberBand(curve, mousePoint, closing == 0, out);
    if (out.GetNumPoints() < 2)
        return;
    const float* first = &out.m_vPoints[0].x;
    float start[3], end[3];
    // Uses the guide alone and never the target curve, so without a usable guide both ends stay
    // free.
    const bool hasStart = guide.GetNumPoints() >= 4 && GuideEndDirection(guide, first, start) == 0;
    // Closing: the band ends where the guide began, so it continues the
    // guide's start direction.
    const bool hasEnd = closing != 0 && guide.GetNumPoints() >= 4 && GuideStartDirection(guide, first, end) == 0;
    FitRubberBand(out, hasStart ? start : nullptr, hasEnd ? end : nullptr);
}

// ---- splices ------------------------------------------------------------------------------------------

void CORVAPLCorrectionInlay::ReplaceCurveSection(const CObjPtCloud& stroke, int first, int last)
{
    if (!m_pTargetCurve)
        return;
    const std::vector<CORVAPt>& old = m_pTargetCurve->m_vPoints;
    const int n = TargetCount();
    // Indices outside the curve keep the nearest end of it.
    const int from = std::clamp(std::min(first, last), 0, n);
    // The lower bound keeps the section from having a negative length. On 10 points, first = 3 and
    // last = 5 give from = 3 and to = 6: points 0 to 2 and 6 to 9 stay. With -5 and -2 both become
    // 0, and the stroke is put in front of the curve.
    const int to = std::clamp(std::max(first, last) + 1, from, n);
    std::vector<CORVAPt> points;
    points.reserve(static_cast<size_t>(from + stroke.GetNumPoints() + n - to));
    points.insert(points.end(), old.begin(), old.begin() + from);
    // Falling or equal indices mean that the stroke was drawn against the point order, so it goes
    // in reversed.
    if (first < last)
        points.insert(points.end(), stroke.m_vPoints.begin(), stroke.m_vPoints.end());
    else
        points.insert(points.end(), stroke.m_vPoints.rbegin(), stroke.m_vPoints.rend());
    points.insert(points.end(), old.begin() + to, old.end());
    ReplacePoints(*m_pTargetCurve, std::move(points));
}

// Builds the new loop from the stroke followed by count old points, starting at from and wrapping
// past the end. Point 0 of the curve is afterwards an end of the stroke, so indices taken before
// the call no longer fit.
void CORVAPLCorrectionInlay::SpliceArc(const CObjPtCloud& stroke, bool reversed, int from, int count)
{
    std::vector<CORVAPt> points;
    points.reserve(static_cast<size_t>(stroke.GetNumPoints() + count));
    if (reversed)
        points.insert(points.end(), stroke.m_vPoints.rbegin(), stroke.m_vPoints.rend());
    else
        points.insert(points.end(), stroke.m_vPoints.begin(), stroke.m_vPoints.end());
    for (int k = 0; k < count; ++k)
        points.push_back(TargetPoint(from + k));
    // Must stay last, because TargetPoint reads the old points up to here.
    ReplacePoints(*m_pTargetCurve, std::move(points));
}

// Lets the stroke take the place of the arc running forward from first to last. On 10 points with
// first = 7 and last = 2, old points 3 to 7 stay and 8, 9, 0, 1, 2 go. Equal segments keep all n
// points.
void CORVAPLCorrectionInlay::ReplaceArcForward(const CObjPtCloud& stroke, int first, int last)
{
    const int n = TargetCount();
    if (n == 0)
        return;
    const int f = Wrap(first, n), l = Wrap(last, n);
    // Old points l + 1 up to and including f, cyclically.
    SpliceArc(stroke, false, l + 1, l < f ? f - l : n - l + f);
}

// The counterpart for the other arc: the reversed stroke leads from last back to first, where the
// kept points carry on. On 10 points with first = 2 and last = 7, points 3 to 7 stay and 8, 9, 0,
// 1, 2 go.
void CORVAPLCorrectionInlay::ReplaceArcReverse(const CObjPtCloud& stroke, int first, int last)
{
    const int n = TargetCount();
    if (n == 0)
        return;
    const int f = Wrap(first, n), l = Wrap(last, n);
    // Old points f + 1 up to and including l, cyclically.
    SpliceArc(stroke, true, f + 1, f < l ? l - f : n - f + l);
}

float CORVAPLCorrectionInlay::MeanDistanceToArc(const CObjPtCloud& stroke, int from, int count) const
{
    // An empty arc (both segments the same) is no candidate.
    if (count <= 0)
        return FLT_MAX;
    CObjPtCloud arc;
    arc.ReservePoints(count);
    for (int k = 0; k < count; ++k)
        arc.AddPoint(TargetPoint(from + k));
    CORVAPtCloudFunc func;
    double sum = 0.0;
    for (const CORVAPt& p : stroke.m_vPoints) {
        float foot[3], arcLength;
        int segment;
        func.ProjectPointOntoPolyline(&p.x, arc, foot, &arcLength, &segment, false);
        // Adds squared distances, so the result is a mean in mm^2; it serves only to compare two
        // arcs. The stroke must not be empty, because its point count is the divisor.
        sum += Distance2(&p.x, foot);
    }
    return static_cast<float>(sum / stroke.GetNumPoints());
}

void CORVAPLCorrectionInlay::ReplaceNearerArc(const CObjPtCloud& stroke, int first, int last)
{
    const int n = TargetCount();
    if (stroke.GetNumPoints() < 2 || n == 0)
        return;
    const int f = Wrap(first, n), l = Wrap(last, n);
    // The inner arc runs forward from f to l, the outer one from l on to f, and together they hold
    // n points. For n = 10, f = 2 and l = 7 both have 5. Equal segments give n and 0, and the
    // empty arc's FLT_MAX then leaves the choice to the inner one.
    const int innerCount = f < l ? l - f : l + n - f;
    const int outerCount = f < l ? n + f - l : f - l;
    const float inner = MeanDistanceToArc(stroke, f, innerCount);
    const float outer = MeanDistanceToArc(stroke, l, outerCount);

    m_pMonitor->LogFormat("InCld: %d, OutCld: %d, Cld: %d\n", innerCount, outerCount, stroke.GetNumPoints());
    m_pMonitor->LogFormat("1st: %d, last: %d, direction: %d\n", first, last, m_nStrokeDirection);
    m_pMonitor->LogFormat("DistIn: %f, DistOut: %f -->", static_cast<double>(inner), static_cast<double>(outer));
    // The nearer arc is the one the stroke redraws, so it is removed: ReplaceArcForward drops the
    // inner arc and ReplaceArcReverse the outer one. Equal distances take the outer branch.
    if (inner < outer) {
        m_pMonitor->Log("Belongs to InCloud\n");
        ReplaceArcForward(stroke, f, l);
    } else {
        m_pMonitor->Log("Belongs to OutCloud\n");
        ReplaceArcReverse(stroke, f, l);
    }
    CleanUpSplicedCurve();
}

// Drops repeated points of the spliced loop (a repeated point is within
// kSamePoint2 of its predecessor, the last point also of the first) and
// numbers the marked points (tag >= 0) in curve order. A dropped marked point
// passes its mark on to the point that stays in its place.
void CORVAPLCorrectionInlay::CleanUpSplicedCurve()
{
    const std::vector<CORVAPt>& old = m_pTargetCurve->m_vPoints;
    const int n = static_cast<int>(old.size());
    if (n < 2)
        return;
    std::vector<CORVAPt> kept;
    kept.reserve(old.size());
    kept.push_back(old[0]);
    int end = n;
    // The loop closes by itself, so a last point repeating the first would form a segment of no
    // length. Its mark must move before the loop below, which no longer visits it.
    if (Distance2(old[static_cast<size_t>(n) - 1], old[0]) < kSamePoint2) {
        end = n - 1;
        if (old[static_cast<size_t>(n) - 1].tag >= 0)
            kept[0].tag = 1;
    }
    for (int i = 1; i < end; ++i) {
        const CORVAPt& p = old[static_cast<size_t>(i)];
        // The comparison is with the old predecessor, even if that one was dropped. Points at 0,
        // 0.006 and 0.012 mm therefore shrink to the first one.
        if (Distance2(p, old[static_cast<size_t>(i) - 1]) < kSamePoint2) {
            if (p.tag >= 0)
                kept.back().tag = 1;
            continue;
        }
        kept.push_back(p);
    }
    // The 1 set above only says "marked"; the final numbers come from here. Tags 4, -1, 1, 7
    // become 0, -1, 1, 2, and negative tags stay as they are.
    int32_t number = 0;
    for (CORVAPt& p : kept)
        if (p.tag >= 0)
            p.tag = number++;
    ReplacePoints(*m_pTargetCurve, std::move(kept));
}

void CORVAPLCorrectionInlay::ReplaceArcOnCloud(const CObjPtCloud& stroke, int first, int last)
{
    const int n = TargetCount();
    if (n == 0 || !m_pCloud)
        return;
    CObjPtCloud projected;
    ProjectStrokeOnCloud(stroke, projected);
    // On 10 points h is 5. From 2 to 5 the difference 3 is below h, so forward drops 3, 4, 5. From
    // 1 to 8 it is 7, so reverse drops 9, 0, 1. From 8 to 1 forward drops 9, 0, 1.
    const int h = n / 2;
    // The stroke replaces the shorter of the two arcs between the segments.
    bool forward;
    if (last > first)
        forward = last - first < h;
    else
        forward = !(first - last < h);
    if (forward)
        ReplaceArcForward(projected, first, last);
    else
        ReplaceArcReverse(projected, first, last);
    m_pMonitor->LogFormat("1st: %d, last: %d, direction: %d\n", first, last, m_nStrokeDirection);
    m_pTargetCurve->ComputeBoundingBox();
}

// ---- projections and housekeeping ----------------------------------------------------------------

void CORVAPLCorrectionInlay::ProjectStrokeOnCloud(const CObjPtCloud& stroke, CObjPtCloud& out)
{
    if (!m_pCloud)
        return;
    CObjPtCloud projected;
    CORVAPtCloudFunc func;
    func.ProjectPointsOntoCloud(stroke, *m_pCloud, m_fPlaneNormal, m_fPickTolerance, m_fNeighbourhoodRadius, m_fSpacing,
                                projected);
    for (CORVAPt& p : projected.m_vPoints) {
        float normal[3];
        // A point without an estimate stays in the result with the normal it already had.
        if (m_pCloud->EstimateNormalAtPosition(&p.x, m_fNeighbourhoodRadius, normal) != 0)
            continue;
        // A fitted plane has no preferred side, so the normal is turned to the side of
        // m_fPlaneNormal. Only the sign of the product counts, so the length of m_fPlaneNormal
        // does not matter.
        const float sign = Dot3(normal, m_fPlaneNormal) < 0.0f ? -1.0f : 1.0f;
        p.nx = sign * normal[0];
        p.ny = sign * normal[1];
        p.nz = sign * normal[2];
    }
    // Appended, so points already in out stay.
    out.AppendCloud(projected);
}

void CORVAPLCorrectionInlay::ProjectCurveOnMesh(const CObjPtCloud& curve, CObjPtCloud& out)
{
    // Cleared before the curve is read, so curve and out must be different clouds. Without a mesh,
    // out stays empty.
    out.Clear();
    const CORVAMeshGrid* grid = MeshGrid();
    if (grid) {
        float unit[3];
        UnitPlaneNormal(unit);
        CObjPtCloud hits;
        hits.ReservePoints(100 * curve.GetNumPoints());
        for (const CORVAPt& p : curve.m_vPoints) {
            int triangle = -1;
            float hit[3];
            grid->IntersectRay(&p.x, m_fPlaneNormal, triangle, hit, nullptr);
            // Points whose ray misses the mesh drop out, so the result can have fewer points than
            // the curve.
            if (triangle < 0)
                continue;
            const CORVAMeshTri& tri = m_pMesh->m_vTriangles[static_cast<size_t>(triangle)];
            const float normal[3] = {tri.nx, tri.ny, tri.nz};
            // Below 90 degrees the normal points along the line of sight, so the triangle shows
            // its back to the viewer and its hit is dropped.
            if (m_MathCore.AngleBetweenVectors(normal, unit) < kBackFaceAngle)
                continue;
            CORVAPt point = CORVAPt::At(hit);
            point.nx = normal[0];
            point.ny = normal[1];
            point.nz = normal[2];
            hits.AddPoint(point);
        }
        // A negative spacing keeps the bare hits. Otherwise points are filled in on the straight
        // lines between hits, which may leave a curved surface, so they are snapped to it
        // afterwards.
        if (m_fSpacing < 0.0f) {
            out = hits;
        } else {
            CORVAPtCloudFunc func;
            func.DensifyPolyline(hits, out, m_fSpacing);
            SnapCurveToMesh(out);
        }
    }
    out.ComputeBoundingBox();
}

void CORVAPLCorrectionInlay::SnapCurveToMesh(CObjPtCloud& curve)
{
    const CORVAMeshGrid* grid = MeshGrid();
    if (!grid)
        return;
    for (CORVAPt& p : curve.m_vPoints) {
        float s, t, distance;
        int location;
        // Searches no farther than the point spacing; a point without a triangle in that range
        // stays unchanged.
        const CORVAMeshTri* tri = grid->FindNearestTriangle(&p.x, m_fSpacing, s, t, distance, location, true);
        if (!tri)
            continue;
        p.nx = tri->nx;
        p.ny = tri->ny;
        p.nz = tri->nz;
        // Every point with a triangle takes its normal, but only those with a distance of 0 or
        // less are moved to the foot on it.
        if (distance <= 0.0f) {
            const std::vector<CORVAPt>& v = m_pMesh->m_vPoints;
            float foot[3];
            m_MathCore.PointFromBarycentric(&v[static_cast<size_t>(tri->i0)].x, &v[static_cast<size_t>(tri->i1)].x,
                                            &v[static_cast<size_t>(tri->i2)].x, s, t, foot);
            p.x = foot[0];
            p.y = foot[1];
            p.z = foot[2];
        }
    }
}

void CORVAPLCorrectionInlay::AppendCurveProjectedOnMesh(const CObjPtCloud& curve, CObjPtCloud& out)
{
    // Needed because ProjectCurveOnMesh clears its output, while here the points already in out
    // must stay.
    CObjPtCloud projected;
    ProjectCurveOnMesh(curve, projected);
    out.AppendCloud(projected);
}

void CORVAPLCorrectionInlay::StoreCurveCounterClockwise(CObjPtCloud& curve)
{
    CORVAPtCloudFunc func;
    // Its orientation lines go where this object logs.
    func.m_pMonitor = m_pMonitor;
    // Turns the caller's curve itself, so it has the new order even when no target curve is
    // attached.
    if (!func.IsCounterClockwiseByArea(curve))
        curve.ReverseOrder();
    // Skipped when the caller passes the target curve itself, which has already been turned in
    // place.
    if (m_pTargetCurve && m_pTargetCurve != &curve)
        *m_pTargetCurve = curve;
}

void CORVAPLCorrectionInlay::ResampleCurve(CObjPtCloud& curve)
{
    // A separate cloud, so that the curve is still intact if the resampling yields nothing.
    CObjPtCloud resampled;
    CORVAPtCloudFunc func;
    func.ResampleClosedPolylineBySpacing(curve, resampled, m_fSpacing, -1);
    // A curve the resampling cannot walk (no length, or a spacing of 0) is
    // kept rather than emptied.
    if (resampled.m_vPoints.empty())
        return;
    ReplacePoints(curve, std::move(resampled.m_vPoints));
}
