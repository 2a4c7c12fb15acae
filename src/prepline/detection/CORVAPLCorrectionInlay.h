#pragma once
// Geometry of the interactive curve drawing and correction tools: picks on the
// target curve and the surface, rubber-band strokes resampled as splines that
// continue the target curve, splices of finished strokes into the target
// curve, and projection of strokes from the drawing plane onto the surface.
//
// The surface is a triangle mesh (mesh mode, Attach) or a point cloud (cloud
// mode, AttachCloud). Strokes are collected in the drawing plane, whose normal
// is the direction of the last pick ray; projection carries them onto the
// surface along that normal. Points with a tag >= 0 are marked points.
//
// The class never owns the target curve, the mesh or an attached cloud; the
// splices rewrite the target curve's points in place. A tool attaches before
// any other call; until then only the vertex cloud and the stroke direction
// have defined values.
//
// Threads: user-interface thread only.

#include "core/CORVABase.h"
#include "objects/CObjPtCloud.h"

class CObjTriMesh;
class CORVAMeshGrid;
class CORVAObject;

class CORVAPLCorrectionInlay : public CORVABase {
public:
    CORVAPLCorrectionInlay();
    ~CORVAPLCorrectionInlay() override;
    CORVAPLCorrectionInlay(const CORVAPLCorrectionInlay&) = delete;
    CORVAPLCorrectionInlay& operator=(const CORVAPLCorrectionInlay&) = delete;

    // Mesh mode: spacing 0.1 mm (or the curve's mean point distance once it
    // has 2 points), pick tolerance 0.0225; the mesh (may be null) gets its
    // average edge length and a triangle grid of 3 x that cell size.
    void Attach(CObjPtCloud* targetCurve, CObjTriMesh* mesh);
    // Cloud mode: the surface is a CObjPtCloud or a CObjTriMesh, whose
    // vertices are copied into m_VertexCloud. Spacing 3d, neighbourhood
    // radius 3.5d, pick tolerance (3d)^2 with d the average point distance.
    void AttachCloud(CORVAObject* surface, CObjPtCloud* targetCurve);
    // The drawing-plane normal (not normalised).
    void SetPlaneNormal(const float* normal);

    // Picks. All but FindNearestCurveSegment set the plane normal to the ray
    // direction first. tolerance2 is a squared distance (mm^2). The curve
    // picks leave a negative segment index when they return false.
    bool PickCurvePoint(const float* origin, const float* direction, float tolerance2, int& segment, float* point);
    // As PickCurvePoint, but false when the curve hit lies more than 0.5 mm
    // behind the mesh surface along the ray. Without an attached mesh nothing
    // hides the curve.
    bool PickVisibleCurvePoint(const float* origin, const float* direction, float tolerance2, int& segment,
                               float* point);
    bool PickMeshPoint(const float* origin, const float* direction, float* hit);
    bool PickCloudSurfacePoint(const float* origin, const float* direction, float* hit);
    bool PickGivenPoint(const float* origin, const float* direction, float tolerance2, float* point,
                        const float* givenPoint);
    // The target-curve segment nearest to point (the closing segment counts on
    // open curves too); true when its foot lies within tolerance2.
    bool FindNearestCurveSegment(const float* point, float tolerance2, int& segment, float* foot);

    // +1 when stroke[strokeIndex] -> stroke[strokeIndex + 1] runs with the
    // target curve's segment, -1 against it; +1 when the stroke has no such
    // step. Segment indices are taken cyclically here and in the tangents.
    void DetermineStrokeDirection(const CObjPtCloud& stroke, int strokeIndex, int segment);
    int StrokeDirectionAt(const CObjPtCloud& stroke, int strokeIndex, int segment) const;
    // Unit vector from target-curve point segment (DirectionFromCurvePoint)
    // or segment + 1 (DirectionFromNextCurvePoint), projected onto the plane
    // through point, to point.
    void DirectionFromCurvePoint(const float* point, int segment, float* direction) const;
    void DirectionFromNextCurvePoint(const float* point, int segment, float* direction) const;
    // Unit direction of the guide's end (fourth-last to last point) or start
    // (first to fourth point), projected onto the plane through point; 0, or
    // -1 when it is degenerate.
    int GuideEndDirection(const CObjPtCloud& guide, const float* point, float* direction) const;
    int GuideStartDirection(const CObjPtCloud& guide, const float* point, float* direction) const;

    // Rubber bands: out (a different object from the input) becomes the input
    // plus the mouse point, fitted by a spline and resampled at the spacing.
    // endSegment -1 means the stroke has not reached the target curve yet.
    void SmoothStroke(const CObjPtCloud& stroke, const float* mousePoint, int startSegment, int endSegment,
                      CObjPtCloud& out);
    void SmoothStrokeWithGuide(const CObjPtCloud& stroke, const float* mousePoint, int startSegment, int endSegment,
                               const CObjPtCloud& guide, CObjPtCloud& out);
    void SmoothCurveToPoint(const CObjPtCloud& curve, const float* mousePoint, const CObjPtCloud& guide, int closing,
                            CObjPtCloud& out);

    // Splices into the target curve.
    // Open curve: old points min(first, last) to max(first, last) are
    // replaced by the stroke (reversed when first >= last).
    void ReplaceCurveSection(const CObjPtCloud& stroke, int first, int last);
    // Closed curve: the stroke replaces the arc between the two segments that
    // lies nearer to it (by mean squared distance; when both segments are the
    // same, the other arc is empty and the stroke goes into that segment);
    // repeated points are dropped and marked points renumbered. Logs its
    // decision. A stroke of fewer than 2 points changes nothing.
    void ReplaceNearerArc(const CObjPtCloud& stroke, int first, int last);
    // Closed curve on the attached cloud: the projected stroke replaces the
    // shorter arc. Without an attached cloud nothing changes.
    void ReplaceArcOnCloud(const CObjPtCloud& stroke, int first, int last);
    void ReplaceArcForward(const CObjPtCloud& stroke, int first, int last);
    void ReplaceArcReverse(const CObjPtCloud& stroke, int first, int last);

    // Projection along the plane normal.
    void ProjectStrokeOnCloud(const CObjPtCloud& stroke, CObjPtCloud& out);
    void AppendCurveProjectedOnMesh(const CObjPtCloud& curve, CObjPtCloud& out);
    void ProjectCurveOnMesh(const CObjPtCloud& curve, CObjPtCloud& out);
    void SnapCurveToMesh(CObjPtCloud& curve);

    // Reverses curve unless it is counter-clockwise in the XY plane, then
    // copies it into the target curve.
    void StoreCurveCounterClockwise(CObjPtCloud& curve);
    // Resamples curve as a closed polyline at the spacing, in place; a curve
    // the resampling yields nothing for (no length) stays as it is.
    void ResampleCurve(CObjPtCloud& curve);

    CObjPtCloud* m_pCloud = nullptr;
    CObjTriMesh* m_pMesh = nullptr;
    CObjPtCloud m_VertexCloud;
    CObjPtCloud* m_pTargetCurve = nullptr;
    float m_fPlaneNormal[3] = {0.0f, 0.0f, 0.0f};
    float m_fSpacing = 0.0f;
    int m_nStrokeDirection = 1;
    float m_fNeighbourhoodRadius = 0.0f;
    float m_fPickTolerance = 0.0f;

private:
    // Spacing = closed length / point count once the target has 2 points.
    void SpacingFromTargetCurve();
    int TargetCount() const;
    // Target point index taken cyclically; the curve must have points.
    const CORVAPt& TargetPoint(int index) const;
    void UnitPlaneNormal(float* unit) const;
    // Foot of point on the drawing plane through planePoint.
    void ProjectOntoPlane(const float* point, const float* planePoint, float* foot) const;
    // The attached mesh's triangle grid (3 x its average edge length), or null.
    CORVAMeshGrid* MeshGrid() const;
    bool PickTargetCurve(const float* origin, const float* direction, float tolerance2, int& segment, float* hit);
    void DirectionFrom(const float* point, int index, int fallback, float* direction) const;
    int GuideDirection(const CORVAPt& from, const CORVAPt& to, const float* point, float* direction) const;
    void StartRubberBand(const CObjPtCloud& input, const float* mousePoint, bool appendMouse, CObjPtCloud& out) const;
    bool StrokeStartTangent(const CObjPtCloud& out, int startSegment, float* tangent);
    bool StrokeEndTangent(const CObjPtCloud& out, int endSegment, float* tangent) const;
    void FitRubberBand(CObjPtCloud& out, const float* startTangent, const float* endTangent);
    // Target becomes the stroke (reversed or not), then count old points from
    // index `from` on, cyclically.
    void SpliceArc(const CObjPtCloud& stroke, bool reversed, int from, int count);
    float MeanDistanceToArc(const CObjPtCloud& stroke, int from, int count) const;
    void CleanUpSplicedCurve();
};
