#include <algorithm>
#include <cmath>
#include <numbers>

#include "objects/CObjPtCloud.h"
#include "objects/grids/CORVACloudGrid.h"
#include "pointcloud/CMinSpanningTree.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "pointcloud/CORVARandom.h"
#include "pointcloud/CRiemannianGraph.h"
#include "pointcloud/PtCloudFuncSupport.h"

using orvena::pointcloud::FinishOutput;
using orvena::pointcloud::PrepareCloudGrid;

namespace {

void Negate(CORVAPt& p)
{
    p.nx = -p.nx;
    p.ny = -p.ny;
    p.nz = -p.nz;
}

}   // namespace

void CORVAPtCloudFunc::ComputeNormals(CObjPtCloud& cloud, float radius, uint8_t orient)
{
    PrepareCloudGrid(cloud);
    const int n = cloud.GetNumPoints();
    for (int i = 0; i < n; ++i) {
        float normal[3];
        CORVAPt& p = cloud.m_vPoints[static_cast<size_t>(i)];
        if (cloud.EstimateNormalAtPoint(i, radius, normal) != 0) {
            p.tag = TagTooFewNeighbours;
            continue;
        }
        p.nx = normal[0];
        p.ny = normal[1];
        p.nz = normal[2];
        p.tag = TagNormalEstimated;
    }
    if (!orient)
        return;
    // The outward turn negates every normal of the cloud; a point without an
    // estimate keeps the normal it came with.
    if (OrientEstimatedNormals(cloud) == 0)
        for (CORVAPt& p : cloud.m_vPoints)
            if (p.tag == TagTooFewNeighbours)
                Negate(p);
}

void CORVAPtCloudFunc::ComputeNormalsToCloud(CObjPtCloud& source, CObjPtCloud& target, float radius, uint8_t orient)
{
    PrepareCloudGrid(source);
    const int n = source.GetNumPoints();
    target.ReservePoints(target.GetNumPoints() + n);
    const int before = target.GetNumPoints();
    for (int i = 0; i < n; ++i) {
        float normal[3];
        if (source.EstimateNormalAtPoint(i, radius, normal) != 0)
            continue;
        CORVAPt p = source.m_vPoints[static_cast<size_t>(i)];
        p.nx = normal[0];
        p.ny = normal[1];
        p.nz = normal[2];
        target.AddPoint(p);
    }
    FinishOutput(target);
    // A distance cached before the points came is no longer the target's.
    if (target.GetNumPoints() != before)
        target.m_fAvgPointDistance = -1.0f;
    if (orient)
        OrientEstimatedNormals(target);
}

int CORVAPtCloudFunc::OrientEstimatedNormals(CObjPtCloud& cloud)
{
    PrepareCloudGrid(cloud);
    {
        CRiemannianGraph graph(cloud, OrientationRadiusFactor * cloud.m_fAvgPointDistance, true, true);
        CMinSpanningTree tree;
        tree.BuildTree(graph, true);
        graph.FreeMemory();
        tree.OrientNormals();
    }
    return OrientNormalsOutward(cloud);
}

int CORVAPtCloudFunc::OrientNormalsOutward(CObjPtCloud& cloud)
{
    if (cloud.m_vPoints.empty())
        return 1;
    CORVACloudGrid* grid = PrepareCloudGrid(cloud);
    // Below two points there is no average distance and so no line limit: no
    // ray can find a point.
    if (!grid || !(cloud.m_fAvgPointDistance > 0.0f))
        return 1;
    // The grid was built over the stored box, so the rays start from the
    // middle of the same box.
    float lo[3], hi[3];
    cloud.GetBoundingBox(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
    const float centre[3] = {0.5f * (lo[0] + hi[0]), 0.5f * (lo[1] + hi[1]), 0.5f * (lo[2] + hi[2])};
    const float lineLimit = 3.0f * cloud.m_fAvgPointDistance;
    const float lineLimit2 = lineLimit * lineLimit;

    CORVARandom::SeedGenerator(1);
    int hits = 0, outward = 0;
    for (int ray = 0; ray < OutwardTestRays; ++ray) {
        float d[3];
        CORVARandom::DrawDirection(d);
        float boxPoint[3];
        if (!m_pMathCore->IntersectRayBox(centre, d, lo[0], hi[0], lo[1], hi[1], lo[2], hi[2], boxPoint, nullptr))
            continue;
        const float back[3] = {-d[0], -d[1], -d[2]};
        const CORVAPt* hit = grid->FindNearestPointAlongLine(boxPoint, back, lineLimit2);
        if (!hit)
            continue;
        ++hits;
        const float normal[3] = {hit->nx, hit->ny, hit->nz};
        if (m_pMathCore->AngleBetweenVectors(back, normal) > 0.5f * std::numbers::pi_v<float>)
            ++outward;
    }
    if (hits == 0 || 2 * outward >= hits)
        return 1;
    for (CORVAPt& p : cloud.m_vPoints)
        Negate(p);
    return 0;
}
