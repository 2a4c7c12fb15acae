#include "restorations/telescopic/CTelNeighbourTable.h"

#include <algorithm>
#include <limits>

#include "objects/CObjPtCloud.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVACloudGrid.h"

namespace {

// Points per block of the parallel search: each block fills a list of its own,
// and the blocks are joined in point order, so the table does not depend on
// how many threads searched.
constexpr int BlockSize = 512;

}   // namespace

int64_t CTelNeighbourTable::Build(CObjPtCloud& cloud, float radiusMm) { return Fill(cloud, radiusMm, nullptr); }

int64_t CTelNeighbourTable::BuildFor(CObjPtCloud& cloud, float radiusMm, const std::vector<uint8_t>& wanted)
{
    if (wanted.size() != static_cast<size_t>(cloud.GetNumPoints())) {
        m_vList.clear();
        m_vStart.assign(static_cast<size_t>(cloud.GetNumPoints()) + 1, 0);
        return -1;
    }
    return Fill(cloud, radiusMm, wanted.data());
}

int64_t CTelNeighbourTable::Fill(CObjPtCloud& cloud, float radiusMm, const uint8_t* wanted)
{
    const int n = cloud.GetNumPoints();
    m_vList.clear();
    m_vStart.assign(static_cast<size_t>(n) + 1, 0);
    if (n == 0)
        return 0;
    cloud.ComputeBoundingBox();
    const float spacing = cloud.GetAveragePointDistanceKeepingGrids();
    const CORVACloudGrid* grid = cloud.GetCloudGrid(3.0f * spacing);
    if (!grid)
        return -1;

    const int blocks = (n + BlockSize - 1) / BlockSize;
    std::vector<std::vector<int>> blockLists(blocks);
    const CORVAPt* base = cloud.m_vPoints.data();
    const int threads = orvena::objects::MeshLoopThreads(n);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int b = 0; b < blocks; ++b) {
        std::vector<int>& list = blockLists[b];
        const int first = b * BlockSize, last = std::min(n, first + BlockSize);
        for (int k = first; k < last; ++k) {
            if (wanted && !wanted[k])
                continue;
            const CORVAPt& p = base[k];
            const size_t before = list.size();
            grid->GetIndicesInRadius(p.x, p.y, p.z, list, radiusMm);
            // Neighbourhoods of a surface at even spacing are about equal:
            // the first one sizes the block's list (a few wanted points grow
            // theirs as they go).
            if (k == first && !wanted)
                list.reserve(list.size() * static_cast<size_t>(last - first) * 5 / 4);
            m_vStart[k + 1] = static_cast<int>(list.size() - before);
        }
    }

    std::vector<int64_t> blockStart(static_cast<size_t>(blocks) + 1, 0);
    for (int b = 0; b < blocks; ++b)
        blockStart[b + 1] = blockStart[b] + static_cast<int64_t>(blockLists[b].size());
    const int64_t total = blockStart[blocks];
    // Offsets are ints, as the filters index with them: a longer table is
    // refused rather than wrapped.
    if (total > std::numeric_limits<int>::max()) {
        m_vStart.assign(static_cast<size_t>(n) + 1, 0);
        return -1;
    }
    for (int k = 0; k < n; ++k)
        m_vStart[k + 1] += m_vStart[k];
    m_vList.resize(static_cast<size_t>(total));
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int b = 0; b < blocks; ++b)
        std::copy(blockLists[b].begin(), blockLists[b].end(), m_vList.begin() + blockStart[b]);
    return total;
}
