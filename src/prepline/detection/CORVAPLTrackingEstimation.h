#pragma once
// The tracker of the estimated inlay line: one candidate per slice of the
// closed ring of radial CORVAPLInlaySlice records, chosen by a layered graph
// whose states are pairs of consecutive points, so that each step predicts
// the next radial distance from the last two. Candidates are compared by
// their radial distance (local x) alone; the weight mixes the candidate's
// class with its closeness to the prediction. A slice without a reachable
// candidate is bridged by a point interpolated towards the first candidate
// found up to three slices ahead (at most three bridges in a row, two after
// a start). Three start slices in each ring direction; the best closed line
// goes to the slices' TrackPoint.
//
// Distance score of a radial difference d: 10 (1 - min(1, d / 1.5)^2) up to
// d = 1.5 (inclusive); beyond it a step is not allowed. Single precision; of
// equal values the first met wins.
//
// A stack object of one TrackPrepLine call; it writes scratch values into
// the candidates' tags.

#include <cstdint>
#include <memory>
#include <vector>

#include "prepline/detection/CPLInlayTrackerBase.h"

class CORVAPLTrackingEstimation : public CPLInlayTrackerBase {
public:
    CORVAPLTrackingEstimation();
    ~CORVAPLTrackingEstimation() override;
    CORVAPLTrackingEstimation(const CORVAPLTrackingEstimation&) = delete;
    CORVAPLTrackingEstimation& operator=(const CORVAPLTrackingEstimation&) = delete;

    // 0 with every slice's TrackPoint set, or -1 (no TrackPoint changed, the
    // slices' candidates in their own order; also below 2 slices).
    int TrackPrepLine(std::vector<CORVAPLInlaySlice>& slices);

    // One pass from the start slice: the line (a point per slice, in level
    // order) and its weight; 0 or -1.
    int TrackFromSlice(int start, std::vector<CORVAPt*>& line, float& weight);
    // Level L, in slice (start + L) mod N; -1 when it stays empty.
    int AddGraphLevel(int start, int level, bool extrapolate);
    // The candidates of the slice of at least the class within 1.5 of the
    // predicted radial distance, weighted 0.4 class + 0.6 S.
    void CollectCandidates(int slice, int minimumClass, const CORVAPt& predicted, std::vector<CORVAPt*>& candidates,
                           std::vector<float>& weights) const;
    // Extends state (node, entry) of level L - 1 into level L; the number of
    // candidates reached.
    int ExtendPaths(int level, int slice, const CORVAPt& nodePoint, const CORVAPt& predicted, size_t previousSize,
                    size_t node, int entry);
    // Bridges node's state into level L; the number of bridge points made.
    int BridgeGap(int level, int slice, const CORVAPt& nodePoint, const CORVAPt& predicted, size_t previousSize,
                  size_t node, int entry);
    // Looks up to `steps` slices beyond `slice` for a target and makes the
    // bridge point towards the first one found (null: none), with the
    // target's weight.
    CORVAPt* FindBridgeTarget(int slice, int minimumClass, int steps, const CORVAPt& nodePoint,
                              const CORVAPt& predicted, bool stopAtFirst, float& targetWeight);
    // The best closed line ending in the last level; 0 or -1.
    int FindBestPL(int lastLevel, std::vector<CORVAPt*>& line, float& weight);
    // Exchanges Candidates and CandidateKinds of slices j and N - 1 - j.
    void ReverseSliceOrder();

    // The candidates of the slice of at least the class, weighted 0.4 class.
    void CollectKindCandidates(int slice, int minimumClass, std::vector<CORVAPt*>& candidates,
                               std::vector<float>& weights) const;
    // The points of the path ending in state (node, entry) of lastLevel.
    std::vector<CORVAPt*> TracePath(int lastLevel, const TrackNode& node, int entry) const;
    // The closing term of a complete line: 0.6 (S(D) - S(F) + S(E)); -1 when
    // a closing difference exceeds 1.5 or the term is negative.
    static float ClosingScore(const std::vector<CORVAPt*>& line);
    // The bridge point at 1 / (steps + 1) of the way from `from` to `to`.
    static CORVAPt MakeBridgePoint(const CORVAPt& from, const CORVAPt& to, int steps);
    // S(|point.x - value|); -1 when the difference exceeds 1.5.
    static float DistanceScore(const CORVAPt& point, float value);


private:
    CORVAPt Predict(const CORVAPt& r, int level, size_t entry, bool extrapolate) const;
};
