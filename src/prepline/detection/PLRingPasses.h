#pragma once
// The passes of a tracker that closes a line around a ring of n inlay
// slices: three starts a third of the ring apart (0, n/3, 2 (n/3)), then the
// slices' candidates are reversed end for end and the same three slices are
// started from in the other direction. The best closed line of the six
// wins; a later pass replaces it only with a strictly larger weight. The
// winner's points go, in the slices' own order from its start, into the
// `TrackPoint` of every slice.

#include <functional>
#include <vector>

#include "core/CORVAPt.h"
#include "prepline/detection/CORVAPLInlaySlice.h"

struct RingPassHooks {
    // One pass from slice `start` (in the current order) on fresh tracker
    // state: true when it closed, with one point per slice in level order
    // and the line's weight. The points must stay valid until the next call.
    std::function<bool(int start, std::vector<CORVAPt*>& path, float& weight)> pass;
    // Exchanges what the passes read of slice j and slice n - 1 - j.
    std::function<void()> reverse;
    // Writes one line to the log.
    std::function<void(const char* line)> log;
};

// 0 when a pass closed with a point per slice (the track points written,
// "***Best PL starts at ..." logged); -1 otherwise, nothing written.
int RunRingPasses(std::vector<CORVAPLInlaySlice>& slices, const RingPassHooks& hooks);
