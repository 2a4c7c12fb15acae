#pragma once
// The two-pass preparation-line tracker, which the stump detection tries
// when the single-pass tracker found no closed line.
//
// Pass 1 tracks every start point forward (and, on the reversed ring,
// backward) as far as the graph reaches and keeps these partial lines
// ("parts"). A complete closed part wins at once. Otherwise forward and
// backward parts that meet are joined, short ones dropped, the rest
// published in the application's shared data, and pass 2 tracks again on
// candidates made of the parts' points (score 9) with a longer bridge
// look-ahead. Still without a complete part, the best part of at least 134
// slices is closed by filling the missing slices from the slice profiles.
//
// A stack object of one TrackPrepLine call; it writes scratch values into
// the candidates' tags.

#include <cstdint>
#include <memory>
#include <vector>

#include "prepline/detection/CPLPartTracker.h"
#include "prepline/detection/PLTrackParts.h"

class CORVAPLTracking2 : public CPLPartTracker {
public:
    static constexpr int MinimumPartLength = 10;
    static constexpr int MinimumFinalLength = 134;

    CORVAPLTracking2();
    ~CORVAPLTracking2() override;

    // 0 when a line was found and written into every slice's TrackedPoint,
    // -1 otherwise (no TrackedPoint changed; also for a ring of fewer than 2
    // slices). startSlice >= 0: the slice of a point the user chose, whose
    // parts are preferred. When pass 1 finds no complete part the slices'
    // candidates become the pass-2 candidates for good and the application's
    // shared data holds the pass-1 parts.
    int TrackPrepLine(std::vector<CORVAPLSlice>& slices, float upperHeight, float lowerHeight, int startSlice);

    // The parameters of a pass (1 or 2).
    void SetPassParameters(int pass);
    // Marked parts of the chosen start get 10000 more; every other part
    // covering slice s goes.
    void ClearPartsAtStart(std::vector<std::unique_ptr<TrackPart>>& parts, int s) const;
    // Publishes the parts (model coordinates) as curve records.
    void PublishParts(const std::vector<std::unique_ptr<TrackPart>>& parts);
    // Every slice's candidates become the parts' points there, score 9;
    // the parts are freed.
    void PreparePass2(std::vector<std::unique_ptr<TrackPart>>& parts);
    // The largest weight above -1 among complete parts (or all parts of at
    // most N slices); -1 when none.
    int BestPartIndex(const std::vector<std::unique_ptr<TrackPart>>& parts, bool completeOnly) const;

private:
    bool Covers(const TrackPart& part, int s) const;
    void WritePart(const TrackPart& part);
};
