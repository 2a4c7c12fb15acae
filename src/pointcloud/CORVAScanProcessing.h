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
#include <vector>

#include "core/CORVABase.h"
#include "core/CORVAPt.h"

class CORVAObject;
class CObjPtCloud;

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
};
