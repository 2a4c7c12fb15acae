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

void CPLInlayTrackerBase::Log(const char* format, ...) const
{
    va_list args;
    va_start(args, format);
    LogLineTo(m_pMonitor, nullptr, format, args);
    va_end(args);
}
