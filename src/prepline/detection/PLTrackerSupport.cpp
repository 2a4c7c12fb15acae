/*
 * Helpers for picking the best weight, writing formatted log lines and resetting candidate tags.
 */
#include "prepline/detection/PLTrackerSupport.h"

#include <cstdio>

#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"

int BestNonNegativeIndex(const std::vector<float>& values)
{
    int best = -1;
    // Equal values keep the earlier index, so {-1, 3, 3} gives 1; a NaN fails the first test and
    // is skipped.
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] >= 0.0f && (best < 0 || values[i] > values[static_cast<size_t>(best)]))
            best = static_cast<int>(i);
    return best;
}

void LogLineTo(CORVAMonitor* monitor, std::vector<std::string>* keep, const char* format, va_list args)
{
    if (monitor == nullptr)
        return;
    char buffer[512];
    // This consumes args, so the caller must not read the list again afterwards.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    if (keep)
        keep->emplace_back(buffer);
    else
        monitor->Log(buffer);
}

void ClearCandidateTags(std::vector<CORVAPLInlaySlice>& slices)
{
    for (CORVAPLInlaySlice& slice : slices)
        if (slice.Candidates)
            for (CORVAPt& p : slice.Candidates->m_vPoints)
                p.tag = -1;
}
