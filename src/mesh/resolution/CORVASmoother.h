#pragma once
// The smoothing toolbox for triangle meshes, point clouds and polylines: a
// stack object created for one or a few operations. One source file per
// topic: mesh smoothing (CORVASmoother.cpp), polylines and spline
// resampling (_Polylines), the pyramid filter (_Pyramid), vertex fairing
// and local smoothing (_Fairing), general smoothing with vertex checks
// (_General), point and triangle clouds (_Clouds), parallel limited
// smoothing (_Limited), outward-only and border smoothing (_Outward), cloud
// clustering and noise reduction (_Noise) with their commands
// (_NoiseCommands), the other commands on the selection (_Commands).
//
// Conventions of every operation:
// - Input and output are separate arguments and the output may be the input
//   itself; unless an operation says otherwise the output first becomes a
//   copy of the input and then receives the new positions or normals, so
//   in-place and separate outputs give the same result.
// - Passes are Jacobi steps: every new value of a pass is computed from the
//   values of the previous pass (exceptions are named).
// - Lists of movable vertices are pointers to the input mesh's point
//   records; pointers that are not records of that mesh are ignored.
// - The neighbours of a vertex are its one-ring: the distinct other corners
//   of its triangles, in ascending triangle order and corner order.
// - A moved mesh is finished the same way everywhere: bounding box
//   recomputed, cached edge lengths -1, grid deleted, triangle and vertex
//   normals recomputed without crease normals. Adjacency tables are built on
//   the input when missing and kept: no operation changes connectivity.
// - A vertex that no triangle uses keeps its position in every mesh smoother.
//
// Parallel loops (OpenMP) give the same results on any thread count; the
// thread count follows the mesh library's ProcessorThreads (which honours
// SetMeshLoopThreadOverride). Positions in millimetres.
//
// One operation at a time per object: the members are scratch space.

#include <cstdint>
#include <vector>

#include "core/CORVABase.h"
#include "core/CORVAPt.h"
#include "fitting/CRegMathCore.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjSplineCurve.h"
#include "objects/CObjTriMesh.h"

class CORVAObject;
class CObjPointCloud;
class CORVAObject;
class CObjTriangCloud;
class CORVAMeshTri;

class CORVASmoother : public CORVABase {
public:
    // Vertex marks of the pass loops.
    static constexpr int32_t FixedMark = -1;
    static constexpr int32_t FreeMark = 0;
    // HC smoothing stops once the mean displacement of a pass is at most this
    // fraction of the input's average edge length.
    static constexpr double HCStopFraction = 0.001;
    // Window smoothers leave the normals of a polyline alone unless every
    // squared normal length lies in this range.
    static constexpr float UnitNormalMin2 = 0.9f;
    static constexpr float UnitNormalMax2 = 1.1f;
    // Search distance of SmoothPolylineNearMesh (mm).
    static constexpr float NearMeshSearchDistance = 1.0f;
    // Passes of SmoothMeshOnSurface that the pyramid filter runs.
    static constexpr int PyramidSmoothingPasses = 10;
    // Topology check: largest angle between the normals of two triangles
    // across an edge (rad), and the smallest corner angle a move may shrink
    // to (rad).
    static constexpr float MaxFoldAngle = 2.0f;
    static constexpr float MinCornerAngle = 0.1f;
    // Cloud grids of the radius searches: cell size in average point distances.
    static constexpr float CloudGridCellFactor = 3.0f;
    // Marker points of SmoothHighCurvatureVertices: size and palette indices.
    static constexpr float MarkerPointSize = 3.0f;
    static constexpr int MarkerSelectedPalette = 0;
    static constexpr int MarkerMovedPalette = 2;

    CORVASmoother();
    ~CORVASmoother() override;
    CORVASmoother(const CORVASmoother&) = delete;
    CORVASmoother& operator=(const CORVASmoother&) = delete;

    // ---- mesh smoothing (CORVASmoother.cpp) -------------------------------------------

    // Umbrella smoothing: each free vertex with neighbours moves to the plain
    // mean of its neighbours, `passes` times (none below 1; the output is
    // still copied and finished). With a list only the listed vertices move
    // (border vertices too); without one every vertex except the border
    // vertices moves.
    void SmoothMeshLaplacian(CObjTriMesh& input, CObjTriMesh& output, int passes,
                             const std::vector<CORVAPt*>* movable = nullptr);
    // As SmoothMeshLaplacian, but each moved vertex lands on the foot point of
    // its neighbours' centroid on the nearest of its own triangles, so the
    // shape stays and only the spacing evens out. Gauss–Seidel in part: a
    // triangle corner with a lower index is read as already moved in this
    // pass. Single-threaded; shows the wait cursor.
    void SmoothMeshOnSurface(CObjTriMesh& input, CObjTriMesh& output, int passes,
                             const std::vector<CORVAPt*>* movable = nullptr);
    // Back-corrected umbrella smoothing (HC, alpha 0, beta 0.5) of every
    // vertex, border vertices included; at most passLimit + 1 passes, fewer
    // once the mean displacement of a pass is at most 0.001 × the input's
    // average edge length (computed into the input's cache when missing).
    // The output's vertex tags end equal to their indices.
    void SmoothMeshHC(CObjTriMesh& input, CObjTriMesh& output, int passLimit);
    // Vertex normals only: each vertex with neighbours gets the normalised sum
    // of its neighbours' normals (a zero sum stays zero), `passes` times.
    // Positions, face normals and caches stay as copied. Shows the wait cursor.
    void SmoothMeshNormals(CObjTriMesh& input, CObjTriMesh& output, int passes);

    // ---- parallel limited and outward smoothing (CORVASmoother_Limited.cpp) ------------
    // Both parallel smoothers gather the one-rings once, then run Jacobi
    // iterations of two phases on all processors: phase 1 takes every moving
    // vertex's neighbour mean q and its difference b = q - p, phase 2 (after
    // all of phase 1) moves the vertex. They stop once the largest move of an
    // iteration is below 0.001 x the input's average edge length (computed
    // into its cache when missing), or after `iterations`. Only OpenMP thread
    // 0 reports progress; Escape or a failure in the iterations returns -1
    // with the output partly smoothed and not finished (normals, box and
    // caches as copied), Escape in the preparation -1 with the output an
    // unsmoothed copy. The output's vertex tags end equal to their indices.
    // Logs "dmax = ..., limit = ..., iter = l/n", the stopwatch "Smoothing
    // Total" and "Smoothing iterations: run/n".

    // Every vertex except those on a border edge moves halfway to its
    // neighbour mean, or with backCorrection nonzero takes the HC step
    // q - (0.5 b + 0.5 mean of the neighbours' b). With distanceLimit > 0 each
    // new position is pulled back to within distanceLimit (mm) of the nearest
    // input triangle around the vertex. Progress 0-100 preparing, 100-1000
    // iterating. 0, or -1 on Escape, failure or corners outside the point
    // vector (output then a copy of the input).
    int SmoothMeshHCLimited(CObjTriMesh& input, CObjTriMesh& output, int iterations, float distanceLimit,
                            int backCorrection);
    // Only the listed vertices (records of the input) move, border or not,
    // always by the HC step; a step against the vertex's input normal keeps
    // only its part in the tangent plane. Progress 0-100 preparing, then back
    // from 100 to 0. 0, or -1 as SmoothMeshHCLimited.
    int SmoothVerticesHCOutward(CObjTriMesh& input, CObjTriMesh& output, int iterations,
                                const std::vector<CORVAPt*>& vertices);

    // ---- outward-only and border smoothing (CORVASmoother_Outward.cpp) -----------------

    // Umbrella smoothing that never sinks below the input surface: when the
    // neighbour mean lies behind the vertex's input normal, the vertex moves
    // to the mean's projection onto its tangent plane instead. The normals of
    // the input decide for every iteration. With a list only the listed
    // vertices move (border ones too), without one all but the border
    // vertices. Returns 0; -1 with a plain copy when a corner lies outside
    // the point vector.
    int SmoothMeshOutwardOnly(CObjTriMesh& input, CObjTriMesh& output, int iterations,
                              const std::vector<CORVAPt*>* vertices = nullptr);
    // Collapses border edges up to minEdgeLength (mm) into the output, then
    // moves the vertices of its longest border loop onto a smoothed copy of
    // the loop (resampled 10 times as dense, 100 mean passes of three points,
    // `step` mm of total displacement), each onto the nearest free smoothed
    // point within 3 x step; a vertex without one stays. Box, caches and grid
    // are reset; the normals stay as the collapse left them. 0, or -1 when
    // the collapse fails (output untouched).
    int SmoothMeshBorder(CObjTriMesh& input, float minEdgeLength, float step, CObjTriMesh& output);
    // Replaces `point` by its nearest point on the triangles around vertex a,
    // their corners read from `second` below a, else from `first` (three
    // floats per vertex). 0, or -1 with the point unchanged when a has no
    // triangles.
    int ProjectOntoIncidentTriangles(CObjTriMesh& mesh, int a, float* point, const float* first, const float* second);

    // ---- polylines (CORVASmoother_Polylines.cpp) ----------------------------------------
    // A polyline is a cloud visited in order; `closed` is nonzero for a closed
    // one. Mode 1 takes the window mean, any other mode the per-coordinate
    // median. Window of point j: open, the 2e + 1 points around j with
    // e = min(j, k, n - 1 - j); closed, the 2k + 1 points around j wrapping
    // over the joint. With fewer than 2k + 1 points the window smoothers do
    // not write the output at all.

    // Positions, then (when every normal has about unit length) the normals,
    // per iteration; each iteration moves a point by at most
    // maxDisplacement / iterations (negative: no limit). The output gets the
    // result with its search grids deleted and its bounding box recomputed.
    void SmoothPolyline(CObjPtCloud& input, int mode, unsigned k, int closed, CObjPtCloud& output, int iterations,
                        float maxDisplacement);
    // As SmoothPolyline, but a point takes its smoothed position only when
    // its signed distance to the mesh (through the mesh's grid, search
    // distance 1.0) is not smaller than that of its position before the
    // iteration: points move outwards or along the surface, never inwards.
    // A point with no triangle within 1.0 of either position stays. Without a
    // grid on the mesh the positions stay and only the normals are smoothed.
    void SmoothPolylineNearMesh(CObjPtCloud& input, CObjTriMesh& mesh, int mode, unsigned k, int closed,
                                CObjPtCloud& output, int iterations, float maxDisplacement);
    // The normal pass of SmoothPolyline alone; when any normal is far from
    // unit length all normals stay. The output's grids and box stay as
    // assigned.
    void SmoothPolylineNormals(CObjPtCloud& input, int mode, unsigned k, int closed, CObjPtCloud& output,
                               int iterations, float maxDisplacement);
    // Window smoothing of the normal fields as free vectors: no step limit, no
    // length test, no normalisation.
    void SmoothPolylineVectors(CObjPtCloud& input, int mode, unsigned k, int closed, CObjPtCloud& output,
                               int iterations);
    // Makes each normal perpendicular to the polyline's tangent at its point
    // and of unit length (zero where nothing is left). Fewer than 2 points:
    // nothing happens.
    void OrthogonalizePolylineNormals(CObjPtCloud& input, int closed, CObjPtCloud& output);
    // Fits splineCurve through the points (tangents optional, three floats
    // each) and samples it about `spacing` mm apart (knot points tag 1,
    // others 0). Fewer than 2 points: the output ends empty.
    void ResamplePolylineBySplineSpacing(CObjPtCloud& input, const float* startTangent, const float* endTangent,
                                         float spacing, CObjPtCloud& output);
    // The same sampled as about `count` points.
    void ResamplePolylineBySplineCount(CObjPtCloud& input, const float* startTangent, const float* endTangent,
                                       int count, CObjPtCloud& output);
    // Rebuilds the polyline piece by piece through splines whose end tangents
    // are the points' normal fields where their tags ask for it (tag 1 at the
    // start or the end of a piece: only that tangent; both tags 0: none; any
    // other pair: both). A closed polyline ends with its first point repeated.
    void InterpolatePolylineWithTangents(CObjPtCloud& input, float spacing, CObjPtCloud& output, uint8_t closed);

    // The window of point j (see above) from the three coordinate buffers
    // into the three lists (emptied first).
    void GatherWindow(int j, int closed, unsigned k, const std::vector<float>& xs, const std::vector<float>& ys,
                      const std::vector<float>& zs, std::vector<float>& wx, std::vector<float>& wy,
                      std::vector<float>& wz) const;
    // Mean of the window into out (three floats); with maxStep >= 0 the move
    // from the window's middle value is shortened to maxStep.
    void WindowMean(const std::vector<float>& wx, const std::vector<float>& wy, const std::vector<float>& wz,
                    float maxStep, float* out) const;
    // Per-coordinate median (element size / 2 of each sorted list) into out.
    void WindowMedian(std::vector<float>& wx, std::vector<float>& wy, std::vector<float>& wz, float* out) const;

    // ---- pyramid filter (CORVASmoother_Pyramid.cpp) -------------------------------------

    // Vertices standing at least `height` mm off the plane of their
    // neighbours' centroid (along their normal) are features; connected
    // features form groups, and groups of at most maxGroupSize vertices are
    // smoothed onto the surface (SmoothMeshOnSurface, 10 passes, only those
    // vertices). Leaves the group number in the tags of the feature vertices
    // and 0 in the others, in input and output. Returns 0.
    int PyramidFilter(CObjTriMesh& input, float height, int maxGroupSize, CObjTriMesh& output);
    // Depth-first flood fill over vertices tagged -1 from the seeds on the
    // stack (already tagged `group`); returns the number of vertices taken off.
    int GrowFeatureGroup(CObjTriMesh& mesh, int group, std::vector<CORVAPt*>& stack);

    // ---- fairing and local smoothing (CORVASmoother_Fairing.cpp) ------------------------
    // Both change the mesh in place and move only the listed vertices.

    // Thin-plate fairing: solves the uniform bi-Laplacian equation for the
    // listed vertices with the rest of the mesh as boundary condition (one
    // sparse LU factorisation, three right sides), then moves each
    // listed vertex `factor` of the way to its faired position and recomputes
    // the normals of its triangles and its own (the rest stay as stored).
    // A vertex listed twice counts once; a listed vertex that no triangle uses
    // stays fixed. When the solve fails it logs "Pardiso aborted!\n" and
    // leaves the mesh unchanged. Returns 0 in every case.
    int FairVertices(CObjTriMesh& mesh, const std::vector<int32_t>& vertices, float factor);
    // `iterations` parallel umbrella steps on the listed vertices (unlisted
    // neighbours stay), then each listed vertex moves `factor` of the way to
    // its smoothed position; normals as FairVertices. 0, or -1 with the mesh
    // unchanged when a parallel step failed.
    int SmoothVerticesParallel(CObjTriMesh& mesh, const std::vector<int32_t>& vertices, int iterations, float factor);
    // Umbrella weights: one 1.0 per neighbour appended, sum = neighbour count.
    void UniformWeights(const std::vector<CORVAPt*>& neighbours, std::vector<float>& weights, float& sum) const;

    // ---- general smoothing (CORVASmoother_General.cpp) ----------------------------------

    // Configurable Laplacian smoothing ("Smooth General"): neighbours from the
    // one-ring (edgeNeighbours 1) or from a radius search with normal
    // agreement (0, the input positions and normals, fixed for all
    // iterations); mean or per-coordinate median; optional back-correction
    // (nonShrinking), motion along the input normal only (alongNormals), a
    // topology check of every move (CheckVertexMove), and a final limit of
    // each vertex's distance from its input position (negative: none). A
    // vertex without neighbours keeps its place. Output vertex tags end equal
    // to their indices. Returns 0.
    int SmoothMeshGeneral(CObjTriMesh& input, CObjTriMesh& output, float radius, int iterations, float maxDisplacement,
                          float minNormalDot, int alongNormals, int nonShrinking, uint8_t median,
                          uint8_t edgeNeighbours, int topologyCheck);
    // The same for a cloud (always radius mode, neighbours the output's
    // current points, no topology check). Returns 0.
    int SmoothCloudGeneral(CObjPtCloud& input, CObjPtCloud& output, float radius, int iterations, float maxDisplacement,
                           float minNormalDot, int alongNormals, int nonShrinking, uint8_t median);
    // 0 accepts moving vertex a to `candidate`, -1 rejects: the fold check,
    // then no corner angle at a triangle's second corner may shrink below
    // 0.1 rad. Corner c is read from `second` when c < a, else from `first`
    // (three floats per vertex). Needs the mesh's adjacency.
    int CheckVertexMove(CObjTriMesh& mesh, int a, const float* candidate, const float* first, const float* second);
    // -1 when, with a at the candidate, the normals of a triangle at a and of
    // its neighbour across the edge that starts at a differ by more than
    // 2.0 rad; border edges take no part. Arrays as CheckVertexMove.
    int CheckEdgeFolds(CObjTriMesh& mesh, int a, const float* candidate, const float* first, const float* second);
    // The angle part of CheckVertexMove alone (no fold check): -1 when a
    // triangle's angle at its second corner does not grow and ends below
    // 0.1 rad with a at the candidate, else 0.
    int CheckVertexAngles(CObjTriMesh& mesh, int a, const float* candidate, const float* first, const float* second);
    // Mean smoothing (radius neighbourhoods of the input positions) of the
    // vertices whose absolute curvature is at least `threshold`, each move
    // under the topology check; marks the chosen vertices in the active view.
    // 0, or -1 with the output untouched when no curvature estimate is
    // available (see VertexCurvature.h).
    int SmoothHighCurvatureVertices(CObjTriMesh& input, CObjTriMesh& output, int passes, float radius, float threshold);

    // ---- point clouds (CORVASmoother_Clouds.cpp) ----------------------------------------
    // Neighbour lists are built once per call from the positions before
    // smoothing. The HC pass (alpha 0, beta 0.5) is the one of SmoothMeshHC:
    // p = neighbour mean, b = p - q, candidate p - (0.5 b + 0.5 mean of the
    // neighbours' b). An empty input gives an empty output. Single-threaded.

    // Indexed clouds: the output gets new points at the input positions;
    // neighbours are the other points within the radius; a point with at
    // least 5 of them gets the normal of their least-squares plane and its
    // candidate goes to the foot on the normal line through its input
    // position, any other point stays at its input position. Stops once the
    // mean displacement of a pass is at most 0.001 x the input's average
    // point distance, after at most passLimit + 1 passes. The output points'
    // marks end equal to their indices; its grids are deleted.
    void SmoothPointCloudByPlaneFit(CObjPointCloud& input, CObjPointCloud& output, float radius, int passLimit);
    // Plain clouds: output = input; neighbours are the points within the
    // radius (the point itself among them); each point's normal becomes the
    // normal of their least-squares plane (tag 1) or stays (tag -1 when no
    // plane fits); exactly `passes` HC passes, each candidate put on the
    // normal line through the input position (tag -1: the input position).
    // Status texts unless quiet. The output's average point distance is -1
    // and its search grids are deleted afterwards.
    void SmoothCloudAlongNormals(CObjPtCloud& input, CObjPtCloud& output, float radius, int passes, bool quiet);
    // Triangle clouds: the output becomes a deep copy; neighbours are the
    // distinct corners of a point's triangles; unconstrained HC passes with
    // the stop rule of SmoothPointCloudByPlaneFit. A point without
    // neighbours keeps its position. The output points' states end equal to
    // their indices.
    void SmoothTriangCloudHC(CObjTriangCloud& input, CObjTriangCloud& output, int passLimit);
    // Taubin smoothing of an indexed cloud: per iteration a lambda step and a
    // mu step, each moving every point by the factor times the mean offset
    // of the other points within the radius (Jacobi).
    void SmoothPointCloudLambdaMu(CObjPointCloud& input, float radius, float lambda, float mu, int iterations,
                                  CObjPointCloud& output);
    // As SmoothCloudAlongNormals, but along the input's normals (used as
    // given when normalsGiven, else estimated with a radius of 3.5 x the
    // average point distance, leaving out the points without an estimate),
    // and no point moves farther than `limit` from its input position along
    // its normal (a negative limit counts by its magnitude). Always 0.
    int SmoothCloudWithLimit(CObjPtCloud& input, CObjPtCloud& output, float radius, int passes, float limit,
                             bool normalsGiven);

    // ---- commands on the selection (CORVASmoother_Commands.cpp) ------------------------
    // Each asks for its parameters ("Keep old data" preset from the
    // keep-old-data setting), and after OK runs one undo step: every selected
    // object of the kind the operation takes gets its result, added with the
    // object as source (replaced unless kept) and the source's display mode;
    // objects of another kind are passed over. Cancel changes nothing and
    // begins no undo step.

    // "Smooth Polyline": SmoothPolyline (median mode 2, arithmetic 1) on every
    // polyline; status "Smoothed", the closed draw flag as chosen. A polyline
    // with fewer points than the mask needs gets no result and a message.
    void OnSmoothPolyline(const std::vector<CORVAObject*>& objects);
    // "Smooth Cloud": SmoothCloudWithLimit with the radius factor times each
    // cloud's average point distance; status "Smoothed".
    void OnSmoothCloud(const std::vector<CORVAObject*>& objects);
    // "Smooth Laplace" without a radius: SmoothMeshLaplacian on every mesh,
    // border vertices fixed; status "Smoothed".
    void OnSmoothMesh(const std::vector<CORVAObject*>& objects);
    // "Smooth Laplace": SmoothHighCurvatureVertices with the radius factor
    // times each mesh's average edge length and threshold
    // CurvatureCommandThreshold; a mesh without a curvature estimate, or
    // with a corner outside its points, gets no result and the message
    // "Smoothing <name> failed!".
    void OnSmoothMeshCurvature(const std::vector<CORVAObject*>& objects);
    // "Pyramid Filter": PyramidFilter with the height factor times each mesh's
    // average edge length and the group size truncated to an integer; status
    // "Filtered". A mesh with a corner outside its points gets no result and
    // the message "Filtering <name> failed!".
    void OnPyramidFilter(const std::vector<CORVAObject*>& objects);
    static constexpr float CurvatureCommandThreshold = 0.2f;
    // ---- cloud clustering and noise reduction (CORVASmoother_Noise.cpp) ----------------
    // The clusterings append their mean points to the output (never cleared
    // first) and only read the input (its average point distance and cloud
    // grid may be built); every input point that no earlier group absorbed
    // seeds a group, and an absorbed point still joins the later groups that
    // find it. Single-threaded.

    // Cylinder sampling: the group of a seed is every point within `radius`
    // of the axis p ± halfLength·n (n the seed's normal) whose normal has at
    // least minNormalDot dot product with n; its tag-weighted mean point is
    // appended unless the group's tag sum is <= 0. Returns 0.
    int ClusterCloudPoints(CObjPtCloud& input, float radius, float halfLength, float minNormalDot, CObjPtCloud& output);
    // Smooth sampling: the group is every point within `radius` of the seed
    // with the normal condition above; its plain mean point is appended.
    // Returns 0.
    int SmoothSampleCloud(CObjPtCloud& input, float radius, float minNormalDot, CObjPtCloud& output);
    // Mean points of a group: position (tag-weighted) mean, normal the
    // normalised (weighted) normal sum (zero stays zero), tag the tag sum
    // divided by the group size (integer division), default colour. 0, or -1
    // with the result untouched for an empty group (weighted: also for a
    // tag sum <= 0).
    int WeightedMeanPoint(const std::vector<CORVAPt*>& group, CORVAPt& result) const;
    int MeanPoint(const std::vector<CORVAPt*>& group, CORVAPt& result) const;

    // Noise reduction of a scanned cloud with normals in four stages, each
    // logged with its point count and time and skipped as its parameters say:
    // the artifact filter (sampleRadius < 0 skips), cylinder sampling
    // (cylinderRadius or cylinderLength <= 0 skips), smooth sampling with
    // smoothFactor x the average point distance (<= 0 skips) and the
    // smoothing with searchFactor x the average point distance (iterations
    // < 1, searchFactor <= 0 or limit <= 0 skips). 0, or the artifact
    // filter's -1 with the output as it was passed in.
    int ReduceNoise(CObjPtCloud& input, float sampleRadius, float maxDistance, int32_t keepConfidence,
                    int32_t keepNormals, float cylinderRadius, float cylinderLength, float smoothFactor,
                    float searchFactor, int32_t iterations, float limit, float minNormalDot, CObjPtCloud& output);
    // Appends every input point within maxDistance of a rough mesh of the
    // space-sampled input (sample radius sampleRadius); kept points take the
    // nearest triangle's normal unless keepNormals and the tag 1000 unless
    // keepConfidence. 0, or -1 with the output untouched when the rough mesh
    // cannot be built. The monitor's logging is on afterwards.
    int FilterArtifacts(CObjPtCloud& input, float sampleRadius, float maxDistance, int32_t keepConfidence,
                        int32_t keepNormals, CObjPtCloud& output);
    // Back-corrected smoothing of the points along their input normal lines
    // with radius neighbourhoods (normal agreement minNormalDot) found once,
    // no point farther than `limit` from its input position, then every
    // point in index order takes the normalised normal sum and the mean tag
    // of its neighbours (earlier points already renewed). A point whose
    // neighbourhood is empty keeps position, normal and tag. Returns 0.
    int SmoothCloudAndNormals(CObjPtCloud& input, float radius, int iterations, float limit, float minNormalDot,
                              CObjPtCloud& output);

    // ---- noise and general smoothing commands (CORVASmoother_NoiseCommands.cpp) ---------

    // "Reduce Noise" on every selected point cloud; other objects are passed
    // over. Results "Denoised"; "Error reducing noise" for a cloud that fails.
    void OnReduceNoise(const std::vector<CORVAObject*>& selection);
    // "Smooth General" on every selected point cloud and mesh; other objects
    // are passed over. Results "Smoothed"; "Error while smoothing" for a
    // negative result.
    void OnSmoothGeneral(const std::vector<CORVAObject*>& selection);

    CRegMathCore regMath;
    // The last curve the polyline resamplers fitted.
    CObjSplineCurve splineCurve;
    // Triangles around one vertex (SmoothMeshOnSurface, the vertex checks).
    std::vector<CORVAMeshTri*> vertexTriangles;
};
