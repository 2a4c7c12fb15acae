// Ordering scattered points of indexed clouds into one polyline by chains of
// nearest neighbours.

#include <vector>

#include "core/CORVAPoint.h"
#include "objects/CObjPointCloud.h"
#include "objects/grids/CObjPointCloudHashGrid.h"
#include "pointcloud/CORVAEditFunc.h"

namespace {

float Distance2(const CORVAPoint& a, const CORVAPoint& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Chains of nearest unmarked neighbours within `radius`, each started at the
// first unmarked point in cloud order. With `shrinking`, a found point is
// taken only when it lies no further from the chain's last point than the
// point before that one; otherwise the chain ends and the point stays free.
// The chains hold new points; the cloud's marks end 1.
std::vector<CObjPointCloud*> BuildChains(CObjPointCloud& cloud, CObjPointCloudHashGrid& grid, float radius,
                                         bool shrinking)
{
    for (CORVAPoint* p : cloud.m_vPoints)
        p->mark = 0;
    std::vector<CObjPointCloud*> chains;
    for (CORVAPoint* seed : cloud.m_vPoints) {
        if (seed->mark == 1)
            continue;
        seed->mark = 1;
        auto* chain = new CObjPointCloud(0, 1);
        chain->AddNewPoint(seed->x, seed->y, seed->z);
        const CORVAPoint* last = seed;
        const CORVAPoint* before = nullptr;
        while (CORVAPoint* next = grid.FindNearestToPoint(last, radius)) {
            if (shrinking && before && Distance2(*next, *last) > Distance2(*before, *last))
                break;
            next->mark = 1;
            chain->AddNewPoint(next->x, next->y, next->z);
            before = last;
            last = next;
        }
        chains.push_back(chain);
    }
    return chains;
}

// The joined chains' positions written over the cloud's points in order
// (the chains hold as many points as the cloud).
void TakeJoinedOrder(CORVAEditFunc& edit, std::vector<CObjPointCloud*>& chains, CObjPointCloud& cloud)
{
    edit.JoinPolylines(chains);
    if (chains.empty())
        return;
    const CObjPointCloud& joined = *chains.front();
    for (size_t i = 0; i < cloud.m_vPoints.size() && i < joined.m_vPoints.size(); ++i)
        cloud.m_vPoints[i]->SetCoords(joined.m_vPoints[i]->x, joined.m_vPoints[i]->y, joined.m_vPoints[i]->z);
    for (CObjPointCloud* chain : chains)
        delete chain;
    chains.clear();
}

}   // namespace

void CORVAEditFunc::SortPlanarCloudByNearest(CObjPointCloud& source, CObjPointCloud& target, float maxDistance,
                                             float gridSize, int useAllPoints)
{
    if (source.m_vPoints.empty())
        return;
    CObjPointCloud scratch(0, 1);
    SampleIndexedCloudByGrid(source, scratch, gridSize);
    source.DeleteGrids();
    std::vector<CObjPointCloud*> chains = BuildChains(scratch, *scratch.GetHashGrid(gridSize), maxDistance, false);
    TakeJoinedOrder(*this, chains, scratch);
    scratch.DeleteGrids();
    if (useAllPoints && scratch.GetNumPoints() < 2) {
        // All points in one cell give no polyline to sort along: they are
        // kept in their own order rather than dropped.
        for (const CORVAPoint* p : source.m_vPoints)
            target.AddNewPoint(p->x, p->y, p->z);
    } else if (useAllPoints) {
        SortPointsAlongPolyline(scratch, source, target, 1.7320508f * gridSize);
    } else {
        for (const CORVAPoint* p : scratch.m_vPoints)
            target.AddNewPoint(p->x, p->y, p->z);
    }
    target.DeleteGrids();
    target.m_fAvgPointDistance = -1.0f;
    target.ComputeBoundingBox();
}

void CORVAEditFunc::SortCloudByNearest(const CObjPointCloud& source, CObjPointCloud& target, float maxDistance,
                                       float gridSize)
{
    if (source.m_vPoints.empty())
        return;
    CObjPointCloud sorted(0, 1);
    for (const CORVAPoint* p : source.m_vPoints)
        sorted.AddNewPoint(p->x, p->y, p->z);
    std::vector<CObjPointCloud*> chains = BuildChains(sorted, *sorted.GetHashGrid(gridSize), maxDistance, true);
    sorted.DeleteGrids();
    TakeJoinedOrder(*this, chains, sorted);
    for (const CORVAPoint* p : sorted.m_vPoints)
        target.AddNewPoint(p->x, p->y, p->z);
    target.DeleteGrids();
    target.m_fAvgPointDistance = -1.0f;
    target.ComputeBoundingBox();
}
