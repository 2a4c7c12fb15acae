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

#include "prepline/detection/CPLGraphSearch.h"

class CORVAPLTracking : public CPLGraphSearch {
public:
    // 1 - 0.8 in single precision and 5 times it.
    static constexpr float ScoreFactor = 0.19999999f;
    static constexpr float GapStartWeight = 0.99999994f;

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

    // Lines whose mean x lies above the mean (or median) of all are dropped
    // when the means span 0.1 or more; nothing for fewer than 3 lines.
    void FilterByXExtension(std::vector<TrackLine*>& lines, bool useMedian);
    using CPLGraphSearch::ClosingScore;

    float m_fUpperHeight = 0.0f;
    float m_fLowerHeight = 0.0f;
    int32_t m_nProgressFrom = 0;
    int32_t m_nProgressTo = 100;
    // (The search's planar distances also switch the outward-extension
    // filter on.) Start points are the slices' border candidates.
    bool m_bMarkedStarts = false;

private:
    void CollectStartPoints(const CORVAPLSlice& slice, int minScore);
    int TrackFromSlice(int start, TrackLine& result);
    bool FindBestPL(int lastLevel, TrackLine& result);
    void RateHeightGroups(std::vector<TrackLine*>& lines, std::vector<TrackLine*>& best);
    TrackLine* RateHeightGroup(int number, std::vector<TrackLine*>& group, float b, float a);
};
