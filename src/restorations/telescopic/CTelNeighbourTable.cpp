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

int64_t CTelNeighbourTable::Build(CObjPtCloud& cloud, float radiusMm)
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
#pragma omp parallel num_threads(orvena::objects::MeshLoopThreads(n))
    {
        std::vector<CORVAPt*> found;
#pragma omp for schedule(static)
        for (int b = 0; b < blocks; ++b) {
            std::vector<int>& list = blockLists[b];
            const int last = std::min(n, (b + 1) * BlockSize);
            for (int k = b * BlockSize; k < last; ++k) {
                const CORVAPt& p = base[k];
                found.clear();
                grid->GetPointsInRadius(p.x, p.y, p.z, found, radiusMm);
                for (const CORVAPt* q : found)
                    list.push_back(static_cast<int>(q - base));
                m_vStart[k + 1] = static_cast<int>(found.size());
            }
        }
    }

    int64_t total = 0;
    for (const std::vector<int>& list : blockLists)
        total += static_cast<int64_t>(list.size());
    // Offsets are ints, as the filters index with them: a longer table is
    // refused rather than wrapped.
    if (total > std::numeric_limits<int>::max()) {
        m_vStart.assign(static_cast<size_t>(n) + 1, 0);
        return -1;
    }
    for (int k = 0; k < n; ++k)
        m_vStart[k + 1] += m_vStart[k];
    m_vList.reserve(static_cast<size_t>(total));
    for (const std::vector<int>& list : blockLists)
        m_vList.insert(m_vList.end(), list.begin(), list.end());
    return total;
}
