/*
 * Keeps one process-wide set of replaceable functions and forwards matching and merge calls to it;
 * an empty slot is reported by name and the call returns -1.
 */
#include "mesh/repair/OutOfCoreMerging.h"

#include <utility>

#include "core/Hooks.h"

namespace orvena::mesh {

namespace {

constexpr const char* MatchingSlot = "Out-of-core matching";
constexpr const char* MergeSlot = "Out-of-core merge";

OutOfCoreMerging& Installed()
{
    // Built on first use, so a static initialiser in another source file can already install
    // functions.
    static OutOfCoreMerging functions;
    return functions;
}

}   // namespace

OutOfCoreMerging SetOutOfCoreMerging(OutOfCoreMerging functions)
{
    // The old set is handed back so that a caller can restore it later with a second call.
    OutOfCoreMerging previous = std::move(Installed());
    Installed() = std::move(functions);
    return previous;
}

bool CheckOutOfCoreMerging()
{
    const OutOfCoreMerging& installed = Installed();
    // Both slots are tested before returning, so one call reports both when both are empty.
    if (!installed.matching)
        orvena::hooks::ReportNotInstalled(MatchingSlot);
    if (!installed.merge)
        orvena::hooks::ReportNotInstalled(MergeSlot);
    return installed.matching && installed.merge;
}

int ExecuteOutOfCoreMatching(std::vector<CObjPtCloud*>& clouds)
{
    const auto& matching = Installed().matching;
    if (!matching) {
        orvena::hooks::ReportNotInstalled(MatchingSlot);
        return -1;
    }
    return matching(clouds);
}

int MergeFilterSampleOutOfCore(std::vector<CObjPtCloud*>& clouds, CObjPtCloud& output, float mergeRadius, int smoothing)
{
    const auto& merge = Installed().merge;
    if (!merge) {
        orvena::hooks::ReportNotInstalled(MergeSlot);
        // The output cloud is left untouched here.
        return -1;
    }
    return merge(clouds, output, mergeRadius, smoothing);
}

}   // namespace orvena::mesh
