#include <numbers>

#include "objects/CObjPtCloud.h"
#include "objects/grids/CORVACloudGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "pointcloud/CORVARandom.h"
#include "pointcloud/PtCloudFuncSupport.h"

using orvena::pointcloud::PrepareCloudGrid;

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
    for (CORVAPt& p : cloud.m_vPoints) {
        p.nx = -p.nx;
        p.ny = -p.ny;
        p.nz = -p.nz;
    }
    return 0;
}
