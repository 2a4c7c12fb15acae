#pragma once
// The two operations of the out-of-core scan merging module that the patch
// stitcher uses: the matching of a list of clouds onto one another
// (CWU_Main::ExecuteMatching) and the merge, filter and sampling of a list of
// clouds into one (CWU_Main::MergeFilterSample). The module lives in the
// scanners library above this one, so it is installed here at start-up as a
// pair of function objects instead of being called directly.
//
// Contracts of the functions:
// - matching (clouds): at least two clouds; aligns the clouds of the list to
//   one another, moving them (points and normals). 0, or non-zero when fewer
//   than two clouds are given or the matching fails.
// - merge (clouds, output, merge radius in mm, smoothing level 0 .. 10):
//   merges the clouds, whose point tags are weights in per mille (1000 =
//   full weight), filters and samples the result into output. 0, or
//   non-zero on failure.
// Both read the module's settings (section "WU") from the application when
// they start.
//
// With nothing installed both fail with -1; callers that switch the log off
// around the calls ask CheckOutOfCoreMerging first, which reports a missing
// slot. Install at start-up, from the user-interface thread.

#include <functional>
#include <vector>

class CObjPtCloud;

namespace orvena::mesh {

struct OutOfCoreMerging {
    std::function<int(std::vector<CObjPtCloud*>& clouds)> matching;
    std::function<int(std::vector<CObjPtCloud*>& clouds, CObjPtCloud& output, float mergeRadius, int smoothing)> merge;
};

// Installs the pair (empty members remove them) and returns the pair
// installed before.
OutOfCoreMerging SetOutOfCoreMerging(OutOfCoreMerging functions);

// True when both functions are installed; otherwise logs "<slot>: not
// installed" for each one missing and returns false.
bool CheckOutOfCoreMerging();

// Run the installed functions: their result, or -1 with the clouds untouched
// when the slot is empty.
int ExecuteOutOfCoreMatching(std::vector<CObjPtCloud*>& clouds);
int MergeFilterSampleOutOfCore(std::vector<CObjPtCloud*>& clouds, CObjPtCloud& output, float mergeRadius,
                               int smoothing);

}   // namespace orvena::mesh
