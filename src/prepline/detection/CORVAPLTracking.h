#pragma once
// The single-pass preparation-line tracker of the stump detection.
//
// The slices form a closed ring in angular order. Each offers candidate
// points with integer labels (its scores). The tracker keeps, slice after
// slice, the best path into every candidate (dynamic programming over a
// layered graph), bridges slices where nothing is reachable by interpolated
// points, closes the line onto its start, and of the complete lines of three
// start slices in both ring directions keeps the best by weight, height
// group and outward extension. The chosen point of every slice goes to its
// TrackedPoint.
//
// Only the slice-plane coordinates count: x across the axis, y the height.
// Weights are single-precision; of equal values the first met wins.
//
// A stack object of one TrackPrepLine call; it writes scratch values into
// the candidates' tags, so one ring is tracked by one tracker at a time.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/CORVABase.h"
#include "prepline/detection/CORVAPLSlice.h"
#include "prepline/detection/PLTrackRecords.h"

class CORVAPLTracking : public CORVABase {
public:
    // 1 - 0.8 in single precision and 5 times it.
    static constexpr float ScoreFactor = 0.19999999f;
    static constexpr float GapStartWeight = 0.99999994f;
    static constexpr float StepLimit = 0.6f;
    static constexpr int32_t BridgeLimitTag = -3;

    CORVAPLTracking();
    ~CORVAPLTracking() override;
    CORVAPLTracking(const CORVAPLTracking&) = delete;
    CORVAPLTracking& operator=(const CORVAPLTracking&) = delete;

    // Tracks the line through the ring and writes every slice's
    // TrackedPoint. startSlice < 0: runs from slices 0, N/3 and 2N/3, else
    // one run per direction from that slice. 0, or -1 with no TrackedPoint
    // changed (also for a ring of fewer than 2 slices). The candidate clouds,
    // labels and border lists are as before; candidate tags are scratch.
    int TrackPrepLine(std::vector<CORVAPLSlice>& slices, float upperHeight, float lowerHeight, bool gapCandidatesOnly,
                      int startSlice);

    // Closeness of a candidate to a predicted point: -1 beyond 0.6, else
    // 10 (1 - min(1, 2d)^2) with d the distance in the slice plane (or the
    // height difference without planarDistance).
    float StepScore(const CORVAPt& candidate, const CORVAPt& predicted) const;
    // The first index of the largest non-negative value; -1 when none.
    static int BestWeightIndex(const std::vector<float>& values);
    static float MeanHeight(const std::vector<CORVAPt*>& points);
    // Exchanges the candidate data of slices i and N - 1 - i.
    void ReverseSliceOrder();
    // Lines whose mean x lies above the mean (or median) of all are dropped
    // when the means span 0.1 or more; nothing for fewer than 3 lines.
    void FilterByXExtension(std::vector<TrackLine*>& lines, bool useMedian);
    // The closing rating of a complete line; negative: the closure is not allowed.
    float ClosingScore(const std::vector<CORVAPt*>& points) const;

    std::vector<CORVAPLSlice>* m_pSlices = nullptr;
    std::vector<TrackLevel> m_vLevels;
    std::vector<CORVAPt*> m_vFoundPoints;
    std::vector<float> m_vFoundWeights;
    std::vector<CORVAPt*> m_vLookPoints;
    std::vector<float> m_vLookWeights;
    std::vector<std::unique_ptr<CORVAPt>> m_vBridgePoints;
    float m_fUpperHeight = 0.0f;
    float m_fLowerHeight = 0.0f;
    bool m_bGapCandidatesOnly = false;
    int32_t m_nProgressFrom = 0;
    int32_t m_nProgressTo = 100;
    // Distances in the slice plane, and the outward-extension filter; off:
    // height differences, no filter.
    bool m_bPlanarDistance = true;
    // Start points are the slices' border candidates.
    bool m_bMarkedStarts = false;

private:
    int NumSlices() const { return static_cast<int>(m_pSlices->size()); }
    CORVAPLSlice& Slice(int index) const;
    void ResetCandidateTags();
    void CollectCandidates(const CORVAPLSlice& slice, int minScore, const CORVAPt& predicted,
                           std::vector<CORVAPt*>& points, std::vector<float>& weights);
    void CollectStartPoints(const CORVAPLSlice& slice, int minScore);
    // The next point predicted from P and, beyond level 1, Q before it.
    static CORVAPt Predict(const CORVAPt& P, const CORVAPt* Q);
    int TrackFromSlice(int start, TrackLine& result);
    bool AddGraphLevel(int start, int level);
    void BridgeGap(int start, int level, int nodeIndex);
    std::vector<CORVAPt*> TracePath(int lastLevel, const TrackNode& node, int entry) const;
    bool FindBestPL(int lastLevel, TrackLine& result);
    void RateHeightGroups(std::vector<TrackLine*>& lines, std::vector<TrackLine*>& best);
    TrackLine* RateHeightGroup(int number, std::vector<TrackLine*>& group, float b, float a);
    void Log(const char* format, ...) const __attribute__((format(printf, 2, 3)));
};
