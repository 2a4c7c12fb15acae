#pragma once
// Fixed-radius neighbourhoods of the points of a cloud, built once and read
// by every pass of a field filter: one flat list of point indices and n + 1
// start offsets (start[0] = 0, start[k + 1] = list length after point k), so
// the neighbours of point k are list[start[k] .. start[k + 1]). Every point
// lists itself. Within a neighbourhood the points come in the cloud grid's
// visiting order, which the thread count does not change.

#include <cstdint>
#include <vector>

#include "core/DefaultInitAllocator.h"

class CObjPtCloud;

class CTelNeighbourTable {
public:
    // Searches the cloud's own point grid (cell size 3 x its average point
    // distance, computed when not cached) for the points within radiusMm
    // (inclusive) of each point. Computes the cloud's bounding box first.
    // Returns the list length (a negative radius lists nothing), or -1 with
    // every neighbourhood empty when no grid can be built or the list would
    // outgrow int offsets.
    int64_t Build(CObjPtCloud& cloud, float radiusMm);
    // As Build, but only the points with wanted[k] != 0 are searched; the
    // others list nothing (not even themselves). A wanted list of another
    // length than the cloud lists nothing and returns -1.
    int64_t BuildFor(CObjPtCloud& cloud, float radiusMm, const std::vector<uint8_t>& wanted);

    int GetNumPoints() const { return m_vStart.empty() ? 0 : static_cast<int>(m_vStart.size()) - 1; }
    int Begin(int point) const { return m_vStart[point]; }
    int End(int point) const { return m_vStart[point + 1]; }
    // The neighbours of a point as a range of the list.
    const int* First(int point) const { return m_vList.data() + m_vStart[point]; }
    const int* Last(int point) const { return m_vList.data() + m_vStart[point + 1]; }

    // Filled in parallel: its pages are first written by the threads that
    // fill them, not zeroed on one thread before.
    using IndexList = std::vector<int, orvena::core::DefaultInitAllocator<int>>;

    IndexList m_vList;
    std::vector<int> m_vStart;

private:
    // Build's search over all points (wanted null) or the wanted ones.
    int64_t Fill(CObjPtCloud& cloud, float radiusMm, const uint8_t* wanted);
};
