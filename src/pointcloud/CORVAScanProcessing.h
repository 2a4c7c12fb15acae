#pragma once
// The scan pipeline of the toolbox: the commands that turn raw scans (clouds,
// usually with normals) into a merged, filtered cloud or a mesh, and the
// filters behind them. The class holds no data of its own; it is created on
// the stack for one command or one call.
//
// The filters (CORVAScanProcessing_Filters.cpp) need only the point grids and
// live here. The commands call the mesh library and are defined in the mesh
// library's topic file; they are declared in the block marked below.
//
// Filters:
// - Cylinder neighbourhoods: the points within radius r of the segment
//   p ± L·n (foot inside the segment) whose normal has at least 0.5 dot
//   product with n. A point with a zero normal is never listed, not even in
//   its own neighbourhood, and so never makes or joins an output point.
// - Merging and cylinder sampling are greedy in list order: a candidate not
//   yet consumed whose neighbourhood is not empty makes one output point and
//   consumes every point listed (consumed points still count in the means).
//   The neighbourhoods and means are computed on all processors, the
//   consumption runs in list order, so the result is the one-thread result
//   for any thread count: the same points in the same order.
// - Smoothing: HC Laplacian smoothing with both weights zero over
//   neighbourhoods fixed at the start (a sphere of radius r, or the normal
//   cylinder), with an optional deviation limit applied after the last
//   iteration; then, in point order, each normal becomes the normalised sum
//   of its neighbourhood's normals as they stand at that moment (earlier
//   points already carry their new ones) and each tag the integer mean,
//   truncated toward zero, of its neighbourhood's tags. A point with an
//   empty neighbourhood keeps position, normal and tag.
// - Merged points (MeanPointOfIndices, MeanPointOfList): mean position and
//   normalised normal sum (a zero sum gives a zero normal); colour and tag of
//   the output record stay as they are (a fresh record: 0x00D0D0C0, 0).
//
// Lengths are millimetres. Failures inside a parallel loop set its status
// (2 for CCancelException, 3 for anything else); the remaining work is
// skipped.

#include <cstdint>
#include <functional>
#include <vector>

#include "core/CORVABase.h"
#include "core/CORVAPt.h"

class CORVAMeshing;
class CORVAObject;
class CObjPtCloud;
class CObjTriMesh;

class CORVAScanProcessing : public CORVABase {
public:
    // Normal dot limit of the cylinder neighbourhoods of merging and
    // cylinder sampling.
    static constexpr float kCylinderNormalLimit = 0.5f;
    // Mean flag of SpaceSampleByCylinders: the mean of the neighbourhood;
    // any other value copies the seed.
    static constexpr int kSampleMean = 1;

    CORVAScanProcessing();
    ~CORVAScanProcessing() override;
    CORVAScanProcessing(const CORVAScanProcessing&) = delete;
    CORVAScanProcessing& operator=(const CORVAScanProcessing&) = delete;

    // ---- filters ---------------------------------------------------------------

    // Merges the vertices of the meshes (kind 2) and the points of the clouds
    // (kind 1) of the list, in list order, into `result` by normal cylinders
    // of radius r and half-length L (other kinds contribute nothing). The
    // merged points are appended; on success the result's bounding box is
    // recomputed, its has-normals flag set and the stopwatch line
    // "Cylindermerging" logged. 0, or -1 when the loop failed (the result
    // keeps the points made until then). The result may be one of the listed
    // clouds: the merged points are appended after its own.
    int MergeScansByCylinders(const std::vector<CORVAObject*>& objects, CObjPtCloud& result, float radius,
                              float halfLength);

    // Space sampling of `input` by normal cylinders (the input's cached grid,
    // cell 3 × its average point distance). With the mean flag kSampleMean
    // each sample is the merged point of its neighbourhood, otherwise a copy
    // of its seed. Samples are appended to `output` (which may be the input);
    // when the loop ran through, the output's bounding box is recomputed and
    // its has-normals flag set. The dot limit of the call is not used: the
    // neighbourhoods always take kCylinderNormalLimit.
    void SpaceSampleByCylinders(CObjPtCloud& input, CObjPtCloud& output, float radius, float halfLength, int meanFlag,
                                float normalLimit);

    // HC Laplacian smoothing over spheres of radius r whose points' normals
    // have at least `normalLimit` dot product with the centre point's.
    // `output` becomes the smoothed copy of `input` (they may be the same
    // cloud); a maximum deviation of 0 or more pulls every point moved farther
    // than that from its input position back onto that distance, a negative
    // one leaves them. Fewer than 1 iteration moves nothing but still averages
    // normals and tags. Afterwards the output's bounding box is recomputed,
    // its average point distance unknown (-1) and its search grids deleted. 0.
    int SmoothCloudHC(CObjPtCloud& input, float radius, int iterations, float maxDeviation, float normalLimit,
                      CObjPtCloud& output);

    // As SmoothCloudHC over normal cylinders (radius r, half-length L, the
    // given dot limit), each point moving only along the line through its
    // input position along its input normal. 0.
    int SmoothCloudHCAlongNormals(CObjPtCloud& input, float radius, float halfLength, int iterations,
                                  float maxDeviation, float normalLimit, CObjPtCloud& output);

    // Merged point of points[indices]: 0, or -1 (out untouched) for an empty
    // list.
    int MeanPointOfIndices(const std::vector<CORVAPt*>& points, const std::vector<int32_t>& indices, CORVAPt& out);
    // Merged point of the listed points: 0, or -1 (out untouched) for an
    // empty list.
    int MeanPointOfList(const std::vector<CORVAPt*>& points, CORVAPt& out);
    // Each point's tag is its integer weight w: position Σw·p / Σw, normal the
    // normalised Σw·n, tag Σw / count (integer division); colour untouched.
    // 0, or -1 (out untouched) for an empty list or a weight sum of 0 or less.
    int WeightedMeanPointOfIndices(const std::vector<CORVAPt*>& points, const std::vector<int32_t>& indices,
                                   CORVAPt& out);

    // ---- commands ----------------------------------------------------------------
    // Defined in the mesh library (src/mesh), which they call; declared here.
    // (src/mesh/CORVAScanProcessing_Commands.cpp)
    //
    // Each command asks for its parameters (Cancel: nothing changes), opens
    // one undo step, shows the wait cursor, the view's wait state and its
    // progress text, works on the selected objects of its kind in selection
    // order, reports a failure per object in a message box and goes on, and
    // ends with the progress at 0, the view's cursor back and "Ready". Fill
    // Holes hands the selection to the automated hole filling, which brings
    // its own dialog and undo step.

    // The advancing-front meshing of a cloud: the mesher (its use-normals
    // flag set by the caller), the cloud, search radius (mm), maximum angle
    // (radians), relative radius (-1 off), limited radius, the output mesh,
    // postprocessing, quiet. 0 on success. The commands call
    // CORVAMeshing::MeshCloud unless a caller hands in another.
    using MeshCloudFunction = std::function<int(CORVAMeshing& mesher, CObjPtCloud& cloud, float searchRadius,
                                                float maxAngle, float relativeRadius, int32_t limitRadius,
                                                CObjTriMesh& mesh, int32_t postprocess, uint8_t quiet)>;
    // HC smoothing of a mesh into another (iterations, distance limit in mm,
    // flag 0). 0 on success. Filter Mesh calls
    // CORVASmoother::SmoothMeshHCLimited unless a caller hands in another.
    using SmoothMeshFunction =
        std::function<int(CObjTriMesh& source, CObjTriMesh& target, int iterations, float distanceLimit, int flag)>;
    static MeshCloudFunction DefaultMeshCloud();
    static SmoothMeshFunction DefaultSmoothMesh();

    // Merge Scans (33559): the selected clouds and meshes become one cloud.
    void MergeScans(const std::vector<CORVAObject*>& objects);
    // Filter Cloud (33560): the enabled stages of FilterOneCloud on each cloud.
    void FilterClouds(const std::vector<CORVAObject*>& objects);
    // Mesh Cloud (33561): one mesh per cloud.
    void MeshClouds(const std::vector<CORVAObject*>& objects);
    void MeshClouds(const std::vector<CORVAObject*>& objects, const MeshCloudFunction& meshCloud);
    // Filter Mesh (33562): smoothing, spike removal and small-part removal.
    void FilterMesh(const std::vector<CORVAObject*>& objects);
    void FilterMesh(const std::vector<CORVAObject*>& objects, const SmoothMeshFunction& smoothMesh);
    // Fill Holes (33563).
    void FillHoles(const std::vector<CORVAObject*>& objects);
    // Reduce Mesh (33564).
    void ReduceMesh(const std::vector<CORVAObject*>& objects);
    // Add Mesh Normals (33568): the scans take the normals of the chosen mesh.
    void AddMeshNormals(const std::vector<CORVAObject*>& objects, CORVAObject* mesh);
    // Add Normals (33577): the scans take the normals of rough meshes made
    // from them.
    void AddScanNormals(const std::vector<CORVAObject*>& objects);
    void AddScanNormals(const std::vector<CORVAObject*>& objects, const MeshCloudFunction& meshCloud);

    // ---- operations of the commands (the mesh library) ------------------------------

    // false when a point cloud (kind 1) of the list has its has-normals flag
    // clear; other kinds do not count.
    static bool AllCloudsHaveNormals(const std::vector<CORVAObject*>& objects);
    // Appends the vertices of the meshes and the points of the clouds of the
    // list, in list order; the result's bounding box is recomputed and its
    // has-normals flag set only when every cloud of the list has normals
    // (meshes do not count). 0.
    int MergeScansPlain(const std::vector<CORVAObject*>& objects, CObjPtCloud& result);
    // The plain merge when the radius or the half-length is negative, else
    // the cylinder merge; its result.
    int MergeScanList(const std::vector<CORVAObject*>& objects, CObjPtCloud& result, float radius, float halfLength);
    // The filter chain of Filter Cloud, stages in this order, each on when
    // its parameter is positive: outlier parts (grow radius, minimum part
    // size), space sampling (sample radius; by normal cylinders with a
    // positive half-length), HC smoothing (iterations; along normal
    // cylinders with a positive half-length) and the LOP filter (sample
    // radius h, search radius 4 h, repulsion 0.3, 10 iterations). The
    // sampling and smoothing test normals (dot limit 0.5) only when the
    // source has them. result becomes the filtered cloud, a copy of the
    // source with every stage off. 0, or -1 when the LOP filter failed
    // ("LOP failed!" logged).
    int FilterOneCloud(CObjPtCloud& source, float growRadius, int minPartSize, float sampleRadius,
                       float sampleHalfLength, float smoothRadius, float smoothHalfLength, int iterations,
                       float maxDeviation, float lopRadius, CObjPtCloud& result);
    // The chain of Filter Mesh: smoothing (iterations above 0), spike removal
    // (angle in radians above 0), small-part removal (part limit -1: only the
    // largest part; below -1: off). 0, or -1 at the first failing step.
    int FilterOneMesh(CObjTriMesh& source, int iterations, float maxDeviation, float spikeAngle, int partLimit,
                      CObjTriMesh& result);
    int FilterOneMesh(CObjTriMesh& source, int iterations, float maxDeviation, float spikeAngle, int partLimit,
                      CObjTriMesh& result, const SmoothMeshFunction& smoothMesh);
    // Every scan point with a mesh triangle within the maximum distance (mm)
    // is appended with its own position, colour and tag and the nearest
    // triangle's normal; the others are left out. Logs "Calculated %d/%d
    // normals"; the result's bounding box is recomputed and its has-normals
    // flag set. 0.
    int TransferMeshNormals(CObjPtCloud& scan, CObjTriMesh& mesh, float maxDistance, CObjPtCloud& result);
    // A rough mesh of the cloud: a space sample of the radius (mm, mean
    // positions, no normals) meshed with 2.5 × its average point distance,
    // single vertex connections cleared and holes up to 10 mm² filled. 0, or
    // -1 when a step failed.
    int BuildRoughMesh(CObjPtCloud& cloud, CObjTriMesh& mesh, float radius);
    int BuildRoughMesh(CObjPtCloud& cloud, CObjTriMesh& mesh, float radius, const MeshCloudFunction& meshCloud);
    // TransferMeshNormals from the mesh, or from a rough mesh of the scan
    // (BuildRoughMesh with the sampling radius) when the mesh is null. 0, or
    // -1 when the rough mesh failed.
    int AddNormalsFromMesh(CObjPtCloud& scan, CObjPtCloud& result, CObjTriMesh* mesh, float maxDistance,
                           float samplingRadius);
    int AddNormalsFromMesh(CObjPtCloud& scan, CObjPtCloud& result, CObjTriMesh* mesh, float maxDistance,
                           float samplingRadius, const MeshCloudFunction& meshCloud);
};
