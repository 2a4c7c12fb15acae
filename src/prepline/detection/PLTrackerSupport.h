#pragma once
// Small pieces the slice trackers share (CPLGraphSearch on stump slices,
// CORVAPLTrackingInlay and CORVAPLTrackingEstimation on inlay slices): the
// best of a weight list, ring access to the slices, the monitor's log lines.

#include <cstdarg>
#include <string>
#include <vector>

#include "prepline/detection/CORVAPLInlaySlice.h"

class CORVAMonitor;

// The first index of the largest non-negative value; -1 when none.
int BestNonNegativeIndex(const std::vector<float>& values);

// Element `index` of a closed ring, read modulo its size (also below 0).
template <class Element>
Element& RingElement(std::vector<Element>& ring, int index)
{
    const int n = static_cast<int>(ring.size());
    return ring[static_cast<size_t>(((index % n) + n) % n)];
}

// One printf-style line (at most 511 characters) to the monitor, or into
// `keep` when given; nothing without a monitor.
void LogLineTo(CORVAMonitor* monitor, std::vector<std::string>* keep, const char* format, va_list args);

// Every candidate of the inlay slices marked -1 (not on a node yet).
void ClearCandidateTags(std::vector<CORVAPLInlaySlice>& slices);
