#pragma once
// The preparation-line tracker of an inlay cavity: one candidate per slice
// of the closed ring of CORVAPLInlaySlice records, chosen by a layered graph
// whose states are pairs of consecutive points, so that every step is scored
// by its length and its bend. Slices without a reachable candidate are
// bridged by a point of their polyline. Three start slices in each ring
// direction; the best closed line goes to the slices' TrackPoint.
//
// Distances and angles are taken directly between the local coordinates of
// neighbouring slices' points; the frames only set PosMinDiff. Single
// precision; of equal values the first met wins.
//
// A stack object of one TrackPrepLine call; it writes scratch values into
// the candidates' tags.

#include <cstdint>
#include <memory>
#include <vector>

#include "prepline/detection/CPLInlayTrackerBase.h"

class CORVAPLTrackingInlay : public CPLInlayTrackerBase {
public:
    CORVAPLTrackingInlay();
    ~CORVAPLTrackingInlay() override;
    CORVAPLTrackingInlay(const CORVAPLTrackingInlay&) = delete;
    CORVAPLTrackingInlay& operator=(const CORVAPLTrackingInlay&) = delete;

    // 0 with every slice's TrackPoint set, or -1 (no TrackPoint changed, the
    // slices in their own order; also below 2 slices).
    int TrackPrepLine(std::vector<CORVAPLInlaySlice>& slices);

    // The step from p to c after q (none: null) over gap + 1 slice steps:
    // -1 beyond 0.5 per step or a bend above 90 degrees; else its score.
    float StepScore(const CORVAPt* q, const CORVAPt& p, const CORVAPt& c, int gap) const;
    // The closing term of a complete path; -1 when a closing step is refused.
    float ClosingScore(const std::vector<CORVAPt*>& path) const;
    // Exchanges the candidates, sections, polylines and kinds of slices i and N - 1 - i.
    void ReverseSliceOrder();

    float PosMinDiff = 0.3f;

private:
    bool TrackFromSlice(int start, std::vector<CORVAPt*>& path, float& weight);
    bool AddGraphLevel(int start, int level, bool bend);
    void CollectCandidates(const CORVAPLInlaySlice& slice, const CORVAPt* q, const CORVAPt& p, int gap,
                           std::vector<CORVAPt*>& points, std::vector<float>& weights) const;
    void BridgeGap(int level, int slice, const TrackNode& node, size_t previousCount, size_t i, int g);
    bool FindBestPL(int lastLevel, std::vector<CORVAPt*>& path, float& weight);
    // The closing term of a complete path; false when a closing step is refused.
    bool ClosingTerm(const std::vector<CORVAPt*>& path, float& term) const;
};
