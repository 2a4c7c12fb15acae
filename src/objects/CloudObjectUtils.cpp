/*
 * Transforms a cloud in place or into another one, telling the cases apart by address, and
 * refreshes the target's bounding box last.
 */
#include "objects/CloudObjectUtils.h"

#include "objects/CObjPtCloud.h"

namespace orvena::objects {

void TransformCloud(CObjPtCloud& source, CObjPtCloud& target, const float* R, const float* t)
{
    auto transform = [R, t](const CORVAPt& p, CORVAPt& out) { TransformCloudPoint(p, out, R, t); };
    if (&source == &target) {
        for (CORVAPt& p : target.m_vPoints)
            transform(p, p);
        target.DeleteSearchGrids();
        target.m_bCenterValid = 0;
    } else {
        // Taken before the transform and passed on unscaled, so it describes the target only if R
        // preserves lengths.
        float average = source.GetAveragePointDistance();
        target.Clear();
        target.ReservePoints(source.GetNumPoints());
        CORVAPt q;
        for (const CORVAPt& p : source.m_vPoints) {
            transform(p, q);
            target.m_vPoints.push_back(q);
        }
        target.m_fAvgPointDistance = average;
        target.m_nScanGridSize = source.m_nScanGridSize;
    }
    target.ComputeBoundingBox();
}

}   // namespace orvena::objects
