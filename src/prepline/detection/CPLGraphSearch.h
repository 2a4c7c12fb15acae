#pragma once
// The layered-graph search the preparation-line trackers share.
//
// A run from start slice s builds level L in slice (s + L) mod N: every
// graph state (node, entry) predicts the next point from its last two
// points, reaches the candidates near the prediction, and where a node
// reaches nothing the gap is bridged by an interpolated point towards the
// first candidate found up to lookAhead slices ahead. While level L is built
// the tag of a candidate of its slice holds its node index there (-1: none);
// a bridge point's tag counts the bridges in a row (-1, -2, ...), and no
// bridge is made from a point whose tag is -lookAhead.
//
// Weights are single-precision; of equal values the first met wins.
//
// The ring is read through SliceCount, SliceCandidates and
// SliceCandidateKinds, by default the stump slices of m_pSlices; a tracker
// of another slice record overrides them and ReverseSliceOrder.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVABase.h"
#include "prepline/detection/CORVAPLSlice.h"
#include "prepline/detection/PLTrackParts.h"
#include "prepline/detection/PLTrackRecords.h"

class CPLGraphSearch : public CORVABase {
public:
    CPLGraphSearch();
    ~CPLGraphSearch() override;
    CPLGraphSearch(const CPLGraphSearch&) = delete;
    CPLGraphSearch& operator=(const CPLGraphSearch&) = delete;

    // Closeness of a candidate to a predicted point: -1 beyond maxDistance,
    // else 10 (1 - min(1, d / distanceScale)^2) with d the distance in the
    // slice plane (the height difference without planarDistance).
    float StepScore(const CORVAPt& candidate, const CORVAPt& predicted) const;
    // The first index of the largest non-negative value; -1 when none.
    static int BestWeightIndex(const std::vector<float>& values);
    static float MeanHeight(const std::vector<CORVAPt*>& points);
    // Exchanges the candidate data of slices i and N - 1 - i.
    virtual void ReverseSliceOrder();

    std::vector<CORVAPLSlice>* m_pSlices = nullptr;
    std::vector<TrackLevel> m_vLevels;
    std::vector<CORVAPt*> m_vFoundPoints;
    std::vector<float> m_vFoundWeights;
    std::vector<CORVAPt*> m_vLookPoints;
    std::vector<float> m_vLookWeights;
    std::vector<std::unique_ptr<CORVAPt>> m_vBridgePoints;

    // Search parameters.
    float m_fMaxDistance = 0.6f;
    float m_fDistanceScale = 0.5f;
    float m_fExtrapolation = 0.5f;
    float m_fClosenessWeight = 0.8f;
    int32_t m_nLookAhead = 3;
    // Distances in the slice plane; off: height differences.
    bool m_bPlanarDistance = true;
    // Only candidates labelled -5 qualify, counting as 5.
    bool m_bGapCandidatesOnly = false;
    // The least label of a candidate that steps and bridges may reach.
    int32_t m_nMinStepScore = 1;
    // When set, the lines Log writes through the monitor are kept here in
    // order instead (a run on a worker thread, logged later in run order).
    std::vector<std::string>* m_pLogLines = nullptr;

protected:
    int NumSlices() const { return SliceCount(); }
    CORVAPLSlice& Slice(int index) const;
    // The number of slices of the ring.
    virtual int SliceCount() const;
    // The candidate cloud and the parallel labels of slice `index` of the
    // ring (read modulo its size); null when the slice has none.
    virtual CObjPtCloud* SliceCandidates(int index) const;
    virtual const std::vector<int32_t>* SliceCandidateKinds(int index) const;
    void ResetCandidateTags();
    // The qualifying candidates of slice `index` near the predicted point,
    // with their weights (1 - closenessWeight) score + closenessWeight closeness.
    void CollectCandidates(int index, int minScore, const CORVAPt& predicted, std::vector<CORVAPt*>& points,
                           std::vector<float>& weights);
    // The next point predicted from P and, beyond level 1, Q before it.
    CORVAPt Predict(const CORVAPt& P, const CORVAPt* Q) const;
    // Level L of the run from `start`; false when it stays empty.
    bool AddGraphLevel(int start, int level);
    // A run from `start` on fresh levels: level 0 is the one start node,
    // then levels 1, 2, ... up to N - 1 until one stays empty. The index of
    // the last level built (0: not even level 1).
    int BuildLevels(int start, CORVAPt* point, float weight);
    void BridgeGap(int start, int level, int nodeIndex);
    // The points of the path that ends in state (node, entry) of lastLevel.
    std::vector<CORVAPt*> TracePath(int lastLevel, const TrackNode& node, int entry) const;
    // The closing rating of a complete line; negative: the closure is not allowed.
    virtual float ClosingScore(const std::vector<CORVAPt*>& points) const;
    void Log(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    // "Part %d: Start: ..." per part, numbered from 1, then an empty line.
    void LogParts(const TrackPartList& parts) const;
};
