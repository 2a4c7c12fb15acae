#include "pointcloud/PtCloudFuncSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "objects/CObjPtCloud.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVACloudGrid.h"

namespace orvena::pointcloud {

namespace {
// CObjPtCloud::GetCloudGrid keeps a cached grid whose size is this close.
constexpr float kGridSizeMatch = 0.001f;
}   // namespace

int ProcessorThreads()
{
    // The objects library's loop rule answers "one per processor" for any
    // count above its threshold, and honours the tests' thread override.
    return orvena::objects::MeshLoopThreads(std::numeric_limits<size_t>::max());
}

void ComputeFiniteBoundingBox(CObjPtCloud& cloud)
{
    float box[6] = {0, 0, 0, 0, 0, 0};
    bool any = false;
    for (const CORVAPt& p : cloud.m_vPoints) {
        if (!IsFinitePoint(p))
            continue;
        if (!any) {
            box[0] = box[1] = p.x;
            box[2] = box[3] = p.y;
            box[4] = box[5] = p.z;
            any = true;
            continue;
        }
        box[0] = std::min(box[0], p.x);
        box[1] = std::max(box[1], p.x);
        box[2] = std::min(box[2], p.y);
        box[3] = std::max(box[3], p.y);
        box[4] = std::min(box[4], p.z);
        box[5] = std::max(box[5], p.z);
    }
    cloud.SetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
}

namespace {

// The cell size a grid takes for a requested one: 1 for a size not above 0
// or not finite.
float GridCellSize(float cellSize) { return cellSize > 0.0f && std::isfinite(cellSize) ? cellSize : 1.0f; }

}   // namespace

CORVACloudGrid* PrepareCloudGridWithCell(CObjPtCloud& cloud, float cellSize)
{
    // The grid makes cells of size 1 for a size not above 0 (a cloud of
    // fewer than two points has no average distance); asking for that size
    // keeps such a grid cached instead of rebuilding it on every call.
    cellSize = GridCellSize(cellSize);
    CORVACloudGrid* cached = cloud.GetCachedCloudGrid();
    if (cached && std::fabs(cached->GetCellSize() - cellSize) <= kGridSizeMatch)
        return cached;
    ComputeFiniteBoundingBox(cloud);
    return cloud.BuildCloudGrid(cellSize);
}

CORVACloudGrid* PrepareCloudGrid(CObjPtCloud& cloud)
{
    if (cloud.m_fAvgPointDistance < 0.0f) {
        ComputeFiniteBoundingBox(cloud);
        // The estimate's own grid is not built when this grid replaces it
        // at once; the cache ends as if it had been.
        const float estimateCell = cloud.ComputeAveragePointDistanceKeepingGrids();
        if (estimateCell > 0.0f) {
            const float cell = GridCellSize(3.0f * cloud.m_fAvgPointDistance);
            const float kept = GridCellSize(estimateCell);
            CORVACloudGrid* cached = cloud.GetCachedCloudGrid();
            if (std::fabs(kept - cell) <= kGridSizeMatch)
                return cached && cached->GetCellSize() == kept ? cached : cloud.BuildCloudGrid(estimateCell);
            ComputeFiniteBoundingBox(cloud);
            return cloud.BuildCloudGrid(cell);
        }
    }
    return PrepareCloudGridWithCell(cloud, 3.0f * cloud.m_fAvgPointDistance);
}

void FinishOutput(CObjPtCloud& cloud)
{
    cloud.ComputeBoundingBox();
    if (cloud.GetCachedCloudGrid() || cloud.GetCachedEdgeGrid())
        cloud.DeleteSearchGrids();
    cloud.m_bCenterValid = 0;
}

}   // namespace orvena::pointcloud
