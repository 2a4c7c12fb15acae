#include "fitting/RegionGrowth.h"

#include "core/Lapack.h"

namespace orvena::fitting {

int SymmetricSvd3(const float* sums, float* U, float* sigma)
{
    float M[9] = {sums[0], sums[1], sums[2], sums[1], sums[3], sums[4], sums[2], sums[4], sums[5]};
    return orvena::lapack::SquareSvd3(M, U, sigma);
}

void CopyPointsToCloud(const std::vector<CORVAPt*>& points, const RegionNormals* normals, CObjPtCloud& cloud)
{
    cloud.ReservePoints(cloud.GetNumPoints() + static_cast<int>(points.size()));
    for (const CORVAPt* p : points)
        cloud.AddPoint(normals ? normals->Copy(p) : *p);
    cloud.ComputeBoundingBox();
}

void CollectInitialRegion(CObjPtCloud& cloud, int seed, float growRadius, float initialRadius, RegionNormals& normals,
                          std::vector<CORVAPt*>& out)
{
    out.clear();
    const CORVAPt& s = cloud.m_vPoints[static_cast<size_t>(seed)];
    std::vector<CORVAPt*> found;
    cloud.GetCachedCloudGrid()->GetPointsInRadius(s.x, s.y, s.z, found, initialRadius);
    out.reserve(found.size());
    for (CORVAPt* p : found)
        if (normals.Estimate(cloud, p, growRadius) == 0)
            out.push_back(p);
}

int PrepareCloudDetection(CObjPtCloud& cloud, int seed, RegionNormals& normals)
{
    if (seed < 0 || seed >= cloud.GetNumPoints())
        return -1;
    if (cloud.m_fAvgPointDistance < 0.0f)
        cloud.ComputeAveragePointDistance();
    if (!cloud.GetCloudGrid(3.0f * cloud.m_fAvgPointDistance))
        return -1;
    for (CORVAPt& p : cloud.m_vPoints)
        p.tag = 0;
    normals.Reset(cloud);
    return 0;
}

}   // namespace orvena::fitting
