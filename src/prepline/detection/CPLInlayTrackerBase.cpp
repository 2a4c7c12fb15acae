/*
 * Supplies the slice access, start level and log lines for trackers of a ring of slices that stays
 * the caller's; the pointer to it starts as null and must be set before a slice is read.
 */
#include "prepline/detection/CPLInlayTrackerBase.h"

#include <cstdarg>

#include "prepline/detection/PLTrackerSupport.h"

CPLInlayTrackerBase::CPLInlayTrackerBase()
{
    StepCandidates.reserve(20);
    StepWeights.reserve(20);
    AheadCandidates.reserve(20);
    AheadWeights.reserve(20);
}

CPLInlayTrackerBase::~CPLInlayTrackerBase() = default;

int CPLInlayTrackerBase::BestWeightIndex(const std::vector<float>& values) { return BestNonNegativeIndex(values); }

void CPLInlayTrackerBase::ResetCandidateTags() { ClearCandidateTags(*Slices); }

CORVAPLInlaySlice& CPLInlayTrackerBase::Slice(int index) const { return RingElement(*Slices, index); }

// Level 0 must exist and weights must have an entry for each start, as neither index is checked.
// Nodes are appended, so those left from an earlier pass would mix with the new ones.
void CPLInlayTrackerBase::AddStartLevel(int start, const std::vector<CORVAPt*>& starts,
                                        const std::vector<float>& weights)
{
    Log("Tracking from %d with %d startpoints\n", start, static_cast<int>(starts.size()));
    for (size_t i = 0; i < starts.size(); ++i) {
        auto node = std::make_unique<TrackNode>();
        node->point = starts[i];
        node->weights.push_back(weights[i]);
        node->predecessors.push_back(-1);
        Levels[0].nodes.push_back(std::move(node));
    }
}

void CPLInlayTrackerBase::Log(const char* format, ...) const
{
    va_list args;
    va_start(args, format);
    LogLineTo(m_pMonitor, nullptr, format, args);
    va_end(args);
}
