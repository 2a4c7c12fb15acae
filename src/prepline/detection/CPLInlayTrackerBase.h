#pragma once
// What the trackers of the inlay slices (CORVAPLTrackingInlay,
// CORVAPLTrackingEstimation and CORVAPLTrackingInlay2) keep during one
// TrackPrepLine call: the slices, the graph's levels, the scratch lists of
// one step and of the look ahead, the bridge points they own; ring access to
// the slices and the log lines.

#include <memory>
#include <vector>

#include "core/CORVABase.h"
#include "prepline/detection/CORVAPLInlaySlice.h"
#include "prepline/detection/PLTrackRecords.h"

class CPLInlayTrackerBase : public CORVABase {
public:
    CPLInlayTrackerBase();
    ~CPLInlayTrackerBase() override;
    CPLInlayTrackerBase(const CPLInlayTrackerBase&) = delete;
    CPLInlayTrackerBase& operator=(const CPLInlayTrackerBase&) = delete;

    // The first index of the largest non-negative value; -1 when none.
    static int BestWeightIndex(const std::vector<float>& values);
    // Sets the tag of every candidate of every slice to -1.
    void ResetCandidateTags();

    std::vector<CORVAPLInlaySlice>* Slices = nullptr;
    std::vector<TrackLevel> Levels;
    std::vector<CORVAPt*> StepCandidates;
    std::vector<float> StepWeights;
    std::vector<CORVAPt*> AheadCandidates;
    std::vector<float> AheadWeights;
    std::vector<std::unique_ptr<CORVAPt>> BridgePoints;

protected:
    int NumSlices() const { return static_cast<int>(Slices->size()); }
    // Slice `index` of the ring, read modulo its size.
    CORVAPLInlaySlice& Slice(int index) const;
    // One line to the monitor (none without one).
    void Log(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    // Level 0 of a pass from slice `start`: a node per start point with its
    // weight and no predecessor, "Tracking from ..." logged first.
    void AddStartLevel(int start, const std::vector<CORVAPt*>& starts, const std::vector<float>& weights);
    // exchange(a, b) for slices j and N - 1 - j of the ring, j < N / 2: the
    // ring read the other way round.
    template <class Exchange>
    void ExchangeMirroredSlices(Exchange exchange)
    {
        const int n = NumSlices();
        for (int j = 0; j < n / 2; ++j)
            exchange((*Slices)[static_cast<size_t>(j)], (*Slices)[static_cast<size_t>(n - 1 - j)]);
    }
};
