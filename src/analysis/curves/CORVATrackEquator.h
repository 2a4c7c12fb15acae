#pragma once
// The equator tracker: chooses in every slice of a ring of equator slices
// (half-planes around a stump's axis, x outwards, y up) one candidate so
// that the chosen places form the best closed line around the stump.
//
// It is the two-pass tracker of the stump preparation line on heights only:
// a prediction is a height, candidates of kind >= 2 can be steps and those
// of kind >= 5 starts, pass 1 starts from eight slices spread over the ring,
// and no line whose heights span more than 7 is ever chosen. Without a
// complete part after pass 1, pass 2 tracks on the parts' points (kind 2,
// the outermost of each slice kind 5) with a look-ahead of 25 slices; the
// best part of at least 134 slices is then closed from the slice polylines.
//
// A stack object of one TrackEquator call; it writes scratch values into the
// candidates' tags.

#include <cstdint>
#include <memory>
#include <vector>

#include "prepline/detection/CORVAPLInlaySlice.h"
#include "prepline/detection/CPLPartTracker.h"
#include "prepline/detection/PLTrackParts.h"

class CORVATrackEquator : public CPLPartTracker {
public:
    // Parts shorter than this are dropped after pass 1.
    static constexpr int MinimumPartLength = 10;
    // The shortest part that may be closed by filling.
    static constexpr int MinimumFinalLength = 134;
    // A part whose heights span more than this is never chosen.
    static constexpr float MaximumHeightSpan = 7.0f;

    CORVATrackEquator();
    ~CORVATrackEquator() override;

    // 0 when an equator was found and written into every slice's TrackPoint,
    // -1 otherwise (no TrackPoint changed; also for fewer than 2 slices).
    // When pass 1 finds no complete part the slices' Candidates and
    // CandidateKinds become the pass-2 candidates for good and the
    // application's shared data holds the pass-1 parts.
    int TrackEquator(std::vector<CORVAPLInlaySlice>& slices);

    // The parameters of a pass (1 or 2).
    void SetPassParameters(int pass);
    // The largest weight above -1 among the parts of at most N slices (of
    // exactly N with completeOnly) whose heights span at most 7; -1 when none.
    int BestPart(const std::vector<std::unique_ptr<TrackPart>>& parts, bool completeOnly) const;
    // Publishes the parts (model coordinates) as curve records.
    void PublishParts(const std::vector<std::unique_ptr<TrackPart>>& parts);
    // Every slice's candidates become the parts' distinct points there, kind
    // 2, the one with the largest x kind 5; the parts are freed.
    void PreparePass2(std::vector<std::unique_ptr<TrackPart>>& parts);
    // Closeness of a candidate to a predicted height h: -1 when |y - h| >
    // maxDistance, else 10 (1 - min(1, |y - h| / distanceScale)^2).
    float StepScore(const CORVAPt& candidate, float height) const;
    // The rating of the closure of a complete line (heights only); -1 when
    // one of its three steps is out of reach.
    float ClosingScore(const std::vector<CORVAPt*>& points) const override;
    // Exchanges Candidates and CandidateKinds of slices i and N - 1 - i.
    void ReverseSliceOrder() override;

    std::vector<CORVAPLInlaySlice>* m_pEquatorSlices = nullptr;

protected:
    int SliceCount() const override;
    CObjPtCloud* SliceCandidates(int index) const override;
    const std::vector<int32_t>* SliceCandidateKinds(int index) const override;
    // FillGap reads x from the slice polylines.
    const CObjPtCloud* SliceProfile(int index) const override;

private:
    CORVAPLInlaySlice& EquatorSlice(int index) const;
    void WritePart(const TrackPart& part);
};
