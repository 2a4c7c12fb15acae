/*
 * Resamples closed polylines and picks boundary curves of a mesh. Resampling runs through a chain
 * of working copies and touches the caller's polyline only in its last step. The boundary
 * functions leave the search to CORVAMeshBoundaries; the one that returns two curves ranks them by
 * their box area and hands out copies, so the curves found can be freed in one go.
 */
#include "mesh/repair/CORVAOffsetLoops.h"

#include <algorithm>
#include <cmath>

#include "mesh/topology/CORVAMeshBoundaries.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "pointcloud/CORVAPtCloudFunc.h"

namespace {

void DeleteAll(std::vector<CObjPtCloud*>& clouds)
{
    for (CObjPtCloud* cloud : clouds)
        delete cloud;
    clouds.clear();
}

}   // namespace

int CORVAOffsetLoops::ResampleClosedPolylineLoop(CObjPtCloud& polyline, float spacing)
{
    if (!(spacing > 0.0f) || !std::isfinite(spacing) || polyline.GetNumPoints() < 3)
        return -1;
    CORVAPtCloudFunc func;
    CObjPtCloud closed(polyline);
    closed.AddPoint(polyline.m_vPoints.front());
    // Kept as double so that a huge quotient can be compared with the limit before it is cast to
    // int. The negated comparison below also refuses a NaN length.
    const double count = std::trunc(func.GetPolylineLength(closed, false) / spacing);
    // Below four samples the loop would keep fewer than three points; far
    // above the point limit of the sampler it would keep none.
    if (!(count >= 4.0) || count > 1.0e8)
        return -1;
    CObjPtCloud samples;
    func.ResampleOpenPolylineByCount(closed, samples, static_cast<int>(count), false);
    if (samples.GetNumPoints() < 3)
        return -1;
    CObjPtCloud result;
    func.RemoveSelfIntersectionLoops(samples, result, 0.5f * spacing, true);
    if (result.GetNumPoints() < 3)
        return -1;
    // From here on nothing can fail. Search grids, average distance and box still describe the old
    // points and are dropped or renewed.
    polyline.m_vPoints.swap(result.m_vPoints);
    polyline.DeleteSearchGrids();
    polyline.m_fAvgPointDistance = -1.0f;
    polyline.ComputeBoundingBox();
    return 0;
}

int CORVAOffsetLoops::GetMeshBoundaryLoop(CObjTriMesh& mesh, CObjPtCloud& loop)
{
    CORVAMeshBoundaries boundaries;
    return boundaries.GetLongestPartBoundary(mesh, loop) == 0 ? 0 : -1;
}

int CORVAOffsetLoops::GetBoundaryLoopsLargestFirst(CObjTriMesh& mesh, std::vector<CObjPtCloud*>& loops)
{
    CORVAMeshBoundaries boundaries;
    std::vector<CObjPtCloud*> found;
    if (boundaries.GetPartBoundaries(mesh, found) < 2) {
        DeleteAll(found);
        return -1;
    }
    // Returns the index of the largest curve other than skip. The test for best < 0 lets a curve
    // of zero area win when there is no larger one, so with two curves found both calls give a
    // valid index.
    auto largest = [&found](int skip) {
        int best = -1;
        float bestArea = 0.0f;
        for (int i = 0; i < static_cast<int>(found.size()); ++i) {
            if (i == skip)
                continue;
            const float area = GetXYBoxArea(*found[i]);
            if (best < 0 || area > bestArea) {
                best = i;
                bestArea = area;
            }
        }
        return best;
    };
    const int first = largest(-1);
    const int second = largest(first);
    loops.push_back(new CObjPtCloud(*found[first]));
    loops.push_back(new CObjPtCloud(*found[second]));
    DeleteAll(found);
    return 0;
}

float CORVAOffsetLoops::GetXYBoxArea(const CObjPtCloud& cloud)
{
    if (cloud.m_vPoints.empty())
        return 0.0f;
    float minX = cloud.m_vPoints[0].x, maxX = minX, minY = cloud.m_vPoints[0].y, maxY = minY;
    for (const CORVAPt& p : cloud.m_vPoints) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return (maxX - minX) * (maxY - minY);
}
