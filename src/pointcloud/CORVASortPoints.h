#pragma once
// Orders an unordered set of points lying along a curve into a polyline: the
// points are thinned into samples, the samples chained by nearest neighbours
// and the chains joined into one; then every input point is placed along that
// sample polyline (before its start, along one of its segments, in the outer
// corner of one of its vertices, or beyond its end) and written in that order.
//
// The ordering works in the XY plane; SortCloudInPlane first maps a curve in
// space into the frame of its fitted plane. Lengths are in the units of the
// points (millimetres); callers pass them as multiples of the average point
// distance d (maximum step 7 d or 15 d, sample radius 5 d).
//
// Stateless; one thread at a time per instance and per cloud (the sorting
// builds and drops the clouds' search grids).

#include <vector>

#include "core/CORVABase.h"

class CORVAObject;
class CObjPtCloud;
class CORVAPt;

class CORVASortPoints : public CORVABase {
public:
    CORVASortPoints();
    ~CORVASortPoints() override;

    // Writes the input points in curve order to the output (appended; the
    // output is finished and takes the input's average point distance).
    // Points farther than sqrt(3) x the sample radius from every sample are
    // left out; an input that thins out to fewer than 2 samples gives no
    // points. The input keeps its points and tags but loses its search grids.
    // Returns 0.
    int SortCloud(CObjPtCloud& input, CObjPtCloud& output, float maxStep, float sampleRadius);
    // SortCloud in the frame of the input's fitted plane (centroid at the
    // origin, normal along +z); the output is replaced by the sorted points
    // mapped back. -1 with the output unchanged when no plane fits (fewer
    // than 3 points).
    int SortCloudInPlane(CObjPtCloud& input, CObjPtCloud& output, float maxStep, float sampleRadius);

    // The command "Sort": every point cloud of the list is sorted in its
    // plane with maximum step 15 d and sample radius 5 d (d its average point
    // distance) and replaced by the result, status text "Sorted", shown as a
    // polyline; one undo step "Sort" for all. A cloud without a plane (fewer
    // than 3 points) stays and gets the message "Error in Sort Object
    // <name>"; other objects are passed over. User-interface thread only.
    void SortCommand(const std::vector<CORVAObject*>& clouds);

    // Chains the samples (whose cached grid the caller has built) by nearest
    // unchained neighbours within the maximum step, joins the chains and
    // appends copies of the samples in chain order to the output. Sample tags
    // end at 3 (chained).
    void BuildNearestNeighbourChains(CObjPtCloud& samples, CObjPtCloud& output, float maxStep);
    // Joins the chains (lists of sample indices) pairwise at their closest
    // ends until one is left.
    void JoinChains(const CObjPtCloud& samples, std::vector<std::vector<int>>& chains);
    // Places every input point along the sorted sample polyline (whose cached
    // grid the caller has built) and appends copies in that order; the
    // samples' tags become their indices. Nothing below 2 samples.
    void AssignInputPoints(CObjPtCloud& sorted, CObjPtCloud& input, CObjPtCloud& output, float radius);

    // Signed length of the projection of p - a on the unit direction from a
    // to b, in the XY plane; 0 when a and b coincide in XY.
    float ProjectOnSegment2D(const CORVAPt& p, const CORVAPt& a, const CORVAPt& b);
    // Segment bin of a point near the last vertex V (whose tag is its index
    // m - 1 in the sorted polyline) reached from P: V's tag + 1, the bin
    // beyond the end, with the parameter beyond V when that is not negative;
    // else V's tag, the last segment's bin, with the parameter along that
    // segment from P.
    int ClassifyAtLastVertex(const CORVAPt& p, const CORVAPt& previous, const CORVAPt& last, float& parameter);

    // Lengths of the command, in average point distances.
    static constexpr float CommandMaxStepFactor = 15.0f;
    static constexpr float CommandSampleRadiusFactor = 5.0f;

private:
    // Bin of a point: segment bin B_k has key 2k, corner bin C_j key 2j + 1,
    // so that ascending keys give the output order B_0, B_1, C_1, B_2, ...
    struct Placement {
        int key;
        float parameter;
        int index;
    };

    // The vertex of the polyline whose neighbourhood the point belongs to,
    // looking at the segments around the nearest sample `nearest`.
    int FindNearestSegment(const CORVAPt& p, int nearest, const CObjPtCloud& sorted);
    // Bin key and parameter of a point near the interior vertex j.
    void ClassifyAtVertex(const CORVAPt& p, const CORVAPt& previous, const CORVAPt& vertex, const CORVAPt& next, int j,
                          Placement& placement);
    // Appends copies of the input points by ascending key, then parameter.
    void EmitOrderedPoints(std::vector<Placement>& placements, const CObjPtCloud& input, CObjPtCloud& output);
};
