#pragma once
// The point-cloud toolbox: operations on point clouds and on polylines that
// nearly every subsystem uses. Created on the stack for one task; it owns no
// document object, and outputs are clouds the caller created and owns.
//
// A polyline is a CObjPtCloud whose points are taken in vector order; it is
// closed when an operation's closed flag says so (a segment then runs from
// the last point back to the first).
//
// Conventions of every member:
// - A point an operation computes gets colour 0x00D0D0C0, tag 0 and a zero
//   normal unless the member says otherwise; interpolated normals are
//   normalised (a zero vector stays zero).
// - Outputs are appended to unless the member says it clears or assigns
//   them. "Finishing" an output recomputes its bounding box (and drops search
//   grids it may still cache, which no longer cover its points).
// - Lengths are Euclidean in 3-D unless a member works in the XY plane;
//   arc-length tables are summed in double precision.
// - Neighbour queries use the queried cloud's cached CORVACloudGrid with
//   cell size 3 x the cloud's average point distance (computed first when
//   unknown) and return every point within the radius, the query point
//   included. A grid built here is built over the cloud's current extent.
// - Points whose coordinates are not finite never seed a sample and are
//   never found as neighbours.
//
// Threads: one instance per thread (its scratch lists are shared by its
// members). Only SpaceSampleParallel, FindBorderPointsInList and LOPFilter
// run parallel loops of their own; everything else runs on the calling
// thread.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "core/CORVABase.h"
#include "core/CORVAPt.h"

class CORVACloudGrid;
class CORVAObject;
class CObjPtCloud;
class CObjTriMesh;

class CORVAPtCloudFunc : public CORVABase {
public:
    // Position modes of the samplers: the mean of the neighbourhood, else the
    // seed itself.
    static constexpr int PositionMean = 1;
    // Normal modes of SpaceSample: plane fit, line fit, mean normal; any
    // other value leaves the normal alone.
    static constexpr int NormalPlaneFit = 1;
    static constexpr int NormalLineFit = 2;
    static constexpr int NormalMean = 3;

    // A point reference with a value (curvature sampling).
    struct ValuedRef {
        CORVAPt* point;
        float value;
    };

    CORVAPtCloudFunc();
    ~CORVAPtCloudFunc() override;
    CORVAPtCloudFunc(const CORVAPtCloudFunc&) = delete;
    CORVAPtCloudFunc& operator=(const CORVAPtCloudFunc&) = delete;

    // ---- polylines: lengths, foot points, orientation --------------------
    // (CORVAPtCloudFunc.cpp)

    // Sum of the segment lengths; the closing segment counts only with the
    // closed flag and at least 3 points. 0 below 2 points.
    float GetPolylineLength(const CObjPtCloud& polyline, bool closed);
    // Arc length from point `from` to point `to` (clipped to the last point);
    // 0 when from is not below to, or from is at or past the last point.
    float GetPolylineLengthBetween(const CObjPtCloud& polyline, int from, int to);
    // Nearest foot on the polyline (lowest segment index on ties), its
    // segment and its arc length from point 0. Empty: segment and arc length
    // -1, foot untouched. With the closed flag the closing segment is tested
    // from 2 points on.
    void ProjectPointOntoPolyline(const float* point, const CObjPtCloud& polyline, float* foot, float* arcLength,
                                  int* segment, bool closed);
    // Distance to the nearest segment (closing segment with the closed flag
    // from 3 points on); -1 without a segment. `foot` (optional) receives the
    // foot of the nearest segment.
    float GetDistanceToPolyline(const float* point, const CObjPtCloud& polyline, bool closed, float* foot = nullptr);
    // Orientation of a closed curve in the XY plane by its summed turning
    // angle; false below 3 points.
    bool IsCounterClockwiseByTurning(const CObjPtCloud& polyline);
    // Reverses a clockwise closed curve (more than 2 points) in place.
    void MakeCounterClockwise(CObjPtCloud& polyline);
    // Orientation by the signed area of the curve after its self-crossing
    // loops (the shorter side of each crossing) are cut away; logs the point
    // counts and the area.
    bool IsCounterClockwiseByArea(const CObjPtCloud& polyline);

    // ---- polylines: resampling, densifying, thinning ---------------------

    // n points at equal arc-length steps from the start; with the end flag
    // the last is a copy of the end point, without it the walk stops one step
    // short. Nothing happens below 2 input points or for n < 1.
    void ResampleOpenPolylineByCount(const CObjPtCloud& input, CObjPtCloud& output, int n, bool endFlag);
    // Clears the output and walks the chain emitting at most one point per
    // segment each time the accumulated length reaches the spacing; spacing
    // not above 0 (or not finite) or fewer than 2 points assigns the input.
    void ResampleOpenPolylineBySpacing(const CObjPtCloud& input, CObjPtCloud& output, float spacing);
    // Core of the closed resampling: `count` points `step` apart along the
    // closed chain from point 0 (appended, output not finished).
    void ResampleClosedPolyline(const CObjPtCloud& input, CObjPtCloud& output, int count, float step);
    // n points evenly spread around the closed chain.
    void ResampleClosedPolylineByCount(const CObjPtCloud& input, CObjPtCloud& output, int n);
    // ceil(length / spacing) points `spacing` apart, or `minimumCount` points
    // evenly spread when that is more (-1: no minimum). A negative spacing
    // counts no points of its own. Nothing happens for a zero spacing.
    void ResampleClosedPolylineBySpacing(const CObjPtCloud& input, CObjPtCloud& output, float spacing,
                                         int minimumCount);
    // One point per fraction of the closed length and the segment it lies on
    // (segments[k] for fractions[k]; a target on a segment boundary belongs
    // to the segment that ends there).
    void ResampleClosedPolylineAtFractions(const CObjPtCloud& input, CObjPtCloud& output,
                                           const std::vector<float>& fractions, std::vector<int>& segments);
    // Clears the output and rebuilds the chain from its positions, inserting
    // points every `spacing` along each segment when the spacing is positive;
    // a zero spacing or fewer than 2 points assigns the input.
    void DensifyPolyline(const CObjPtCloud& input, CObjPtCloud& output, float spacing);
    // Thins an ordered chain into runs of points whose squared distance from
    // the run's first point is below `squaredDistance`: one point per run
    // (mean with mode 1, else the first), tag 1 when a run member has tag 1,
    // else -1; always ends with the last input point.
    void SamplePolylineByDistance(const CObjPtCloud& input, CObjPtCloud& output, float squaredDistance, int mode);

    // ---- polylines: loops and crossings ------------------------------------
    // (CORVAPtCloudFunc_Loops.cpp)

    // Removes the loops where the polyline touches or crosses itself in
    // space (segments closer than the tolerance; negative: a tenth of the
    // longest segment). A closed polyline loses the smaller side of each
    // touch; an open one always loses the loop between the touching
    // segments. Returns the number of removed points; 0 copies the input.
    int RemoveSelfIntersectionLoops(CObjPtCloud& input, CObjPtCloud& output, float tolerance, bool closed);
    // The same for a closed polyline crossing itself in the XY plane, over
    // all segment pairs; returns the number of crossings (0 copies the input
    // and logs "No SI").
    int RemoveSelfIntersectionLoops2D(CObjPtCloud& input, CObjPtCloud& output);
    // First crossing of the ray origin + t·direction (XY) with a segment;
    // returns t and the hit (z interpolated on the segment), or -1 (hit
    // untouched). Segments parallel to the ray are never hit.
    float IntersectRayWithPolyline(const float* origin, const float* direction, const CObjPtCloud& polyline,
                                   bool closed, float* hit);

    // Mean position of the listed points; returns their number (an empty list
    // gives (0, 0, 0) and 0).
    float ComputeCentroidOfPoints(const std::vector<CORVAPt*>& points, float* centroid);
    // Normalised sum of the listed normals; 0, or -1 for a zero sum.
    int ComputeMeanNormal(const std::vector<CORVAPt*>& points, float* normal);
    // Tells, in one message box, which pairs of the listed clouds cross when
    // seen along the active view's direction.
    void CheckPlanarIntersections(const std::vector<CORVAObject*>& objects);
    // Pairs (i, j), i < j, of clouds whose closed outlines cross when seen
    // along `direction`.
    void FindIntersectingPolylinePairs(const std::vector<CObjPtCloud*>& clouds, const float* direction,
                                       std::vector<std::pair<int, int>>& pairs);
    // Whether the two closed outlines cross in the XY plane.
    bool PolylinesIntersect2D(CObjPtCloud& a, CObjPtCloud& b);

    // ---- frames, plane sections, projections --------------------------
    // (CORVAPtCloudFunc_Frames.cpp)

    // p -> R·p + t, n -> R·n; colour and tag copied. Source may be target.
    void TransformPoint(const CORVAPt& source, CORVAPt& target, const float* R, const float* t);
    // p -> Rᵀ·(p - t), n -> Rᵀ·n.
    void TransformPointInverse(const CORVAPt& source, CORVAPt& target, const float* R, const float* t);
    // Whole cloud, in place or into a cleared target, which then takes the
    // source's average point distance and raster size.
    void TransformCloud(CObjPtCloud& source, CObjPtCloud& target, const float* R, const float* t);
    // The inverse; a new target takes the average point distance but not the
    // raster size.
    void TransformCloudInverse(CObjPtCloud& source, CObjPtCloud& target, const float* R, const float* t);
    // Appends the points where the surface sampled by the cloud crosses the
    // plane (band points paired across the plane); with radius above 0 only
    // near the band point closest to the plane point. Source tags must be 0
    // and are 0 again afterwards. 1 when section points were appended, else 0.
    int ComputePlaneSection(CObjPtCloud& source, CObjPtCloud& output, const float* planePoint, const float* planeNormal,
                            float bandWidth, float radius);
    // Partner of band point q on the other side of the plane within the
    // radius: 1 with its position (its tag becomes ±2), else -1.
    int FindPartnerAcrossPlane(CObjPtCloud& source, CORVAPt* q, float radius, float* position);
    // The band point nearest `point` (first on ties; null for an empty list);
    // every band point farther than the radius from it gets tag 0.
    CORVAPt* KeepBandPointsNearPoint(std::vector<CORVAPt*>& band, const float* point, float radius);
    // Projects every polyline point along the direction onto the local
    // surface of the target cloud (whose grid the caller has built); points
    // without a hit are dropped. Spacing >= 0 densifies the result.
    void ProjectPointsOntoCloud(const CObjPtCloud& polyline, CObjPtCloud& target, const float* direction,
                                float lineLimit, float radius, float spacing, CObjPtCloud& output);
    // Appends the points strictly above the plane; 0.
    int CopyPointsAbovePlane(const CObjPtCloud& source, CObjPtCloud& output, const float* planePoint,
                             const float* planeNormal);
    // Monte Carlo area inside a closed, roughly planar chain (1000 test
    // points, seeded with the point count); 0 when no plane fits.
    float EstimateEnclosedArea(const CObjPtCloud& chain);
    // XY direction from a to b, normalised when not zero; returns its length.
    float GetDirection2D(const float* a, const float* b, float* direction);
    // Moves b along the line through a and b onto the plane; returns b's new
    // x (b untouched when the line is parallel to the plane).
    float IntersectLineWithPlane(const float* a, const float* planePoint, const float* planeNormal, float* b);

    // ---- sampling ----------------------------------------------------------
    // (CORVAPtCloudFunc_Sampling.cpp)

    // Greedy space sampling in index order: every point not yet consumed
    // seeds a sample that replaces all points within the radius. Samples take
    // their seed's tag; the source tags are restored.
    void SpaceSample(CObjPtCloud& source, CObjPtCloud& target, float radius, int positionMode, int normalMode);
    // As SpaceSample over neighbours whose normal has at least `normalLimit`
    // dot product with the seed's; samples get the normalised normal sum and
    // the default colour; source tags end at 0.
    void SpaceSampleNormals(CObjPtCloud& source, CObjPtCloud& target, float radius, int positionMode,
                            float normalLimit);
    // SpaceSampleNormals in a parallel loop on all processors; the number and
    // order of the samples depend on the threads' timing. 0, or -1 when a
    // loop body failed. Progress (per mille of visited points) from thread 0.
    int SpaceSampleParallel(CObjPtCloud& source, CObjPtCloud& target, float radius, int positionMode, float normalLimit,
                            uint8_t progress);
    // One point per occupied grid cell (the one nearest the cell centre);
    // 0, or -1 (target untouched) when no cell held a point.
    int SampleByGrid(CObjPtCloud& source, float cellSize, CObjPtCloud& target);
    // Copies the chain and moves points first+1 .. last-1 towards equal
    // arc-length spacing by the blend factor (0 keeps them, 1 equal steps);
    // first >= last works on the range wrapping past the end. 0, or -1 for an
    // empty source or indices outside the chain (target untouched).
    int EqualizePolylineSpacing(const CObjPtCloud& source, int first, int last, float blend, CObjPtCloud& target);
    // As SpaceSample, but only points already tagged 1 seed, tags are left
    // as the sampling set them, and samples get the default colour.
    void SpaceSampleFlagged(CObjPtCloud& source, CObjPtCloud& target, float radius, int positionMode, int normalMode);
    // Space sampling that seeds at the cloud's border first, where border
    // seeds stay on their local plane.
    void SpaceSampleBorderAware(CObjPtCloud& source, CObjPtCloud& target, float radius, int positionMode,
                                int normalMode);
    // The `count` points of highest curvature value after the points of a
    // rough space sample were lifted above all; 0.
    int CurvatureSample(CObjPtCloud& source, CObjPtCloud& target, int count, float curvatureRadius, float sampleRadius);
    // Per point (tag >= 0) sqrt(Σ|Δn|² / Σ|Δp|²) / count over its neighbours
    // with tag >= 0; -1 for the others. Minimum and maximum of the values set,
    // -1 when none.
    void ComputeCurvatureValues(CObjPtCloud& cloud, float radius, std::vector<float>& values, float& minimum,
                                float& maximum);
    // Points whose neighbourhood leaves an angular gap of at least the limit
    // (radians) around them; appended to `border` in point order; returns
    // how many were found.
    int FindBorderPoints(CObjPtCloud& cloud, float radius, float gapLimit, std::vector<CORVAPt*>& border);
    int FindBorderPointsInList(CObjPtCloud& cloud, const std::vector<CORVAPt*>& points, float radius, float gapLimit,
                               std::vector<CORVAPt*>& border);
    // Largest angle between consecutive neighbours around the point in their
    // fitted plane (radians); -1 without usable neighbours.
    float GetMaxAngularGap(const CObjPtCloud& neighbours, const CORVAPt& point, std::vector<float>& angles);

    // ---- normals (CORVAPtCloudFunc_Normals.cpp) ---------------------------

    // Tags written by ComputeNormals.
    static constexpr int32_t TagNormalEstimated = 0;
    static constexpr int32_t TagTooFewNeighbours = -1;
    // Radius of the orientation graph, in average point distances.
    static constexpr float OrientationRadiusFactor = 2.8f;

    // Every point in index order gets the normal of the least-squares plane
    // through the points within the radius (at least 5 of them) and tag
    // TagNormalEstimated; a point with fewer neighbours gets
    // TagTooFewNeighbours and keeps its normal. With `orient` the estimated
    // normals are made consistent along the minimum spanning tree of the
    // neighbourhood graph (radius OrientationRadiusFactor x the average point
    // distance) and turned outward as OrientNormalsOutward does; the points
    // without an estimate are neither in the graph nor turned.
    void ComputeNormals(CObjPtCloud& cloud, float radius, uint8_t orient);
    // The same estimate over the source, which keeps its points and tags:
    // every point with an estimate is appended to the target with its
    // position, colour and tag and the estimated normal, the others are
    // left out. With `orient` the whole target is oriented as ComputeNormals
    // orients its cloud, the graph over the target's points whose tags are
    // not negative and with the target's own average point distance.
    void ComputeNormalsToCloud(CObjPtCloud& source, CObjPtCloud& target, float radius, uint8_t orient);

    // Local geometry at a point of a cloud.
    // Whether the point lies at or below the top `fraction` of the listed
    // points' height range along its normal (heights from the rotation
    // that turns the normal onto +Z); true for an empty list.
    bool IsBelowTopFraction(const CORVAPt& point, const std::vector<CORVAPt*>& points, float fraction);
    // Principal curvatures of the surface at the point from the normal
    // curvatures towards its neighbours (Taubin, "Estimating the tensor of
    // curvature of a surface from a polyhedral approximation", 1995).
    // Neighbours closer than the minimum distance, and those straight along
    // the normal, are left out. The curvature of smaller magnitude comes
    // first; each comes with its unit direction in the tangent plane. A
    // curvature is positive where the surface bends towards the normal
    // (1/R on a sphere whose normals point to its centre). -1 with nothing
    // written: no normal (x below -5, or no direction), fewer than 3
    // neighbours, a failed eigen-decomposition, or not exactly one
    // eigenvector of the tensor within 60 degrees of the normal.
    int ComputePrincipalCurvatures(const CORVAPt& point, const std::vector<CORVAPt*>& neighbours, float minDistance,
                                   float& firstCurvature, float& secondCurvature, float* firstDirection,
                                   float* secondDirection);

    // Turns all normals outward when most of them face in: 50 rays from the
    // centre of the stored bounding box (the same directions on every call)
    // meet the box, and from each box point the cloud point nearest to it
    // within 3 x the average point distance of the line back is a hit, an
    // outward hit when its normal faces away from the centre side. Negates
    // every normal when fewer than half of the hits are outward and returns
    // 0; otherwise (also with no hit or no point) nothing changes and 1.
    int OrientNormalsOutward(CObjPtCloud& cloud);
    // Rays of OrientNormalsOutward.
    static constexpr int OutwardTestRays = 50;

    // ---- LOP filter (CORVAPtCloudFunc_LOP.cpp) ----------------------------
    // Locally optimal projection: a space sample of the input (sample
    // radius) is projected onto the input by a Gaussian-weighted mean, then
    // moved `iterations` - 1 times to A + repulsion·R, the attraction A
    // towards the input points and the repulsion R from the other samples,
    // both within the search radius h under the weight exp(-r² / (h/4)²).
    // With the input's normals flag 1 only neighbours whose normal has at
    // least 0.5 dot product with the sample's count.
    //
    // The result is replaced by the samples (their mean normals, default
    // colour, tag 0) with only their positions moved, and takes the input's
    // normals flag; the input's tags end at 0. Every sample moves from the
    // frozen state of the previous step, so the result is the same for any
    // thread count. Logs "LOP: %d threads" and the stopwatch "LOP".
    //
    // -1 when the search radius is not positive and finite or the repulsion
    // is not finite (result untouched), when fewer than half of the samples have two input
    // neighbours (result emptied), or when a loop body threw (result as
    // far as it got). Progress per mille of the iterations, 0 at the end.
    int LOPFilter(CObjPtCloud& input, float sampleRadius, float searchRadius, float repulsion, int iterations,
                  CObjPtCloud& result);
    // The same on the calling thread alone, without the normal test: samples
    // of SpaceSample (mean position, zero normals), and the result's normals
    // flag is that of the samples (0). The input keeps its tags.
    int LOPFilterSerial(CObjPtCloud& input, float sampleRadius, float searchRadius, float repulsion, int iterations,
                        CObjPtCloud& result);
    // For tests only: called at the start of every loop body of the LOP
    // filter with the loop (0 the projection, k the k-th iteration) and the
    // sample index; what it throws stops the loop. Empty by default.
    using LOPLoopFault = std::function<void(int loop, int index)>;
    static void SetLOPFaultForTests(LOPLoopFault fault);

    // ---- two-dimensional convex hull (CORVAPtCloudFunc_Hull.cpp) ---------

    // The convex hull of the cloud as seen along the view direction (from the
    // view centre towards the eye): the points are moved into the frame that
    // takes the object's centre to the origin and the direction onto +Z,
    // flattened to z = 0 and scanned by ConvexHull2D; the hull's records are
    // appended to the result with their positions mapped back, so they lie
    // in the plane through the centre across the direction, counter-clockwise
    // as the viewer sees them from the lowest point of the view on. -1 (result
    // untouched) for an object that is not a point cloud or has no finite
    // point.
    int ConvexHullInViewPlane(CORVAObject& object, const float* viewDirection, CObjPtCloud& result);
    // The same for the vertices of a mesh.
    int ConvexHullOfMeshInViewPlane(CObjTriMesh& mesh, const float* viewDirection, CObjPtCloud& result);
    // Graham scan in the XY plane from the start point s (lowest y, then
    // lowest x, then first), the others ordered by the angle of s -> p from
    // +X (a copy of s counts as 90 degrees; equal angles by point index).
    // Each point is tested against every edge from the stack's top down to
    // the second one, and one entry leaves the top per edge it lies strictly
    // right of; collinear points and copies of s can stay, and the two bottom
    // entries always stay. Appends copies of the stacked records, s first;
    // points that are not finite take no part. -1 (result untouched) without
    // a finite point.
    int ConvexHull2D(CObjPtCloud& cloud, CObjPtCloud& result);

    // ---- point-cloud commands (src/mesh/topology/CORVAPtCloudFunc_Commands.cpp) ----
    // Defined in the mesh library: Remove Outliers takes meshes as well. Each
    // asks for its parameters (Cancel: nothing happens, no undo step), opens
    // one undo step, runs on every selected object in selection order and
    // adds each result to the document beside its source or, with "Keep old
    // data" off, in its place.

    // "Remove Outliers": clouds keep the parts of at least the minimum size
    // grown with grow radius x average point distance, meshes their
    // edge-connected parts of at least that many triangles ("Outliers
    // removed"). Other kinds get "Error in Remove Outliers Object <name>".
    void RemoveOutliersCommand(const std::vector<CORVAObject*>& selection);
    // "Space Sampling" of every cloud with sample radius x average point
    // distance, samples at their neighbourhood's mean with "Smoothing:"
    // ("Space sampled"); a failed sampling adds nothing.
    void SpaceSamplingCommand(const std::vector<CORVAObject*>& selection);
    // "Curvature Sampling": every cloud with its points moved to equal arc
    // length steps ("Sampled"); the size asked for is not used.
    void CurvatureSamplingCommand(const std::vector<CORVAObject*>& selection);
    // "Reverse Order": a copy of every cloud with its points reversed
    // ("Reversed").
    void ReverseOrderCommand(const std::vector<CORVAObject*>& selection);
    // "LOP filter" of every cloud ("Filtered"), under the active view's wait
    // cursor; a failed filter adds nothing.
    void LOPFilterCommand(const std::vector<CORVAObject*>& selection);
    // "Convex Hull 2D": the hull of every cloud or mesh as seen in the active
    // view, a closed polyline ("Convex Hull", display mode 5); "Keep old
    // data" starts checked. Other kinds and failures get "Error calculating
    // convex hull!".
    void ConvexHull2DCommand(const std::vector<CORVAObject*>& selection);
    // "Sampling": n points of every line, spline curve, circle or ellipse as
    // a closed polyline ("Sampled"); other kinds are passed over.
    void SampleCurvesCommand(const std::vector<CORVAObject*>& selection);

    // ---- connected parts -----------------------------------------------
    // (CORVAPtCloudFunc_Parts.cpp) Two points belong to one part when a
    // chain of steps no longer than the radius joins them.

    // One new heap cloud per part, appended to `parts` (the caller deletes
    // them) in the order of their lowest point index; source tags end at 0.
    void SplitIntoParts(CObjPtCloud& source, std::vector<CObjPtCloud*>& parts, float radius);
    // As SplitIntoParts; copies carry and the source keeps its tags.
    void SplitIntoPartsKeepFlags(CObjPtCloud& source, std::vector<CObjPtCloud*>& parts, float radius);
    // Tags every point with its part number (0, 1, ... by lowest index) and
    // replaces `sizes` by the part sizes.
    void LabelConnectedParts(CObjPtCloud& source, float radius, std::vector<int>& sizes);
    // Appends the points of the parts with at least `minimumSize` points
    // (negative: those as large as the largest) in point order; the source
    // keeps its tags.
    void RemoveOutlierParts(CObjPtCloud& source, CObjPtCloud& target, float radius, int minimumSize);
    // Growth loops over the source's cached grid (the caller builds it).
    void GrowPartKeepFlags(CObjPtCloud& source, CObjPtCloud& part, const std::vector<int32_t>& savedTags,
                           std::vector<CORVAPt*>& stack, float radius);
    void GrowPart(CObjPtCloud& source, CObjPtCloud& part, std::vector<CORVAPt*>& stack, float radius);
    void GrowLabel(CObjPtCloud& source, int label, std::vector<CORVAPt*>& stack, float radius);
    // SplitIntoParts, then the parts of at least `minimumSize` points joined
    // into the target; source tags end at 0.
    void KeepLargeParts(CObjPtCloud& source, CObjPtCloud& target, float radius, int minimumSize);
    // Appends the points of every listed cloud in list order.
    void ConcatenateClouds(const std::vector<CObjPtCloud*>& clouds, CObjPtCloud& target);
    // 1 when a listed point has tag 1, else -1.
    int HasFlaggedPoint(const std::vector<CORVAPt*>& points);

protected:
    // Neighbour lists, the current run of SamplePolylineByDistance and the
    // band points of a plane section (pointers into some cloud's points).
    std::vector<CORVAPt*> m_vPointRefs;
    // Tags of a cloud saved before an operation overwrites them.
    std::vector<int32_t> m_vSavedTags;
    // Curvature sampling.
    std::vector<ValuedRef> m_vValuedRefs;

private:
    // Second neighbour list for queries made while m_vPointRefs is in use.
    std::vector<CORVAPt*> m_vQueryRefs;
    // Record copies for the line fit of SpaceSample.
    std::vector<CORVAPt> m_vFitRecords;

    // The serial sampling loop shared by the SpaceSample family: seeds are
    // visited in `order` (all points in index order when empty).
    struct SampleRule;
    void RunSpaceSampling(CObjPtCloud& source, CObjPtCloud& target, CORVACloudGrid* grid, float radius,
                          const SampleRule& rule, const std::vector<CORVAPt*>& order,
                          const std::vector<uint8_t>* borderSeeds);
    // RunSpaceSampling for a rule that sums the normals, every point a seed in
    // index order, on all processors: the same samples in the same order.
    // False (nothing changed) when its lists could not be made.
    bool RunSpaceSamplingParallel(CObjPtCloud& source, CObjPtCloud& target, CORVACloudGrid* grid, float radius,
                                  const SampleRule& rule);
    // The orientation of the estimated normals: along the spanning tree of
    // the points whose tags are not negative, then outward. Returns
    // OrientNormalsOutward's result (0 when every normal was negated).
    int OrientEstimatedNormals(CObjPtCloud& cloud);
    // The steps of both LOP filters after the sampling.
    int RunLOP(CObjPtCloud& input, CObjPtCloud& work, float searchRadius, float repulsion, int iterations,
               float normalLimit, int threads, CObjPtCloud& result);
    // Writes the normal of SpaceSample's normal mode into the sample.
    void ApplyNormalMode(const std::vector<CORVAPt*>& neighbours, int normalMode, CORVAPt& sample);
};
