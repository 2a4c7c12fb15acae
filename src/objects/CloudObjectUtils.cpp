#include "objects/CloudObjectUtils.h"

#include "objects/CObjPtCloud.h"

namespace orvena::objects {

void TransformCloud(CObjPtCloud& source, CObjPtCloud& target, const float* R, const float* t)
{
    auto transform = [R, t](const CORVAPt& p, CORVAPt& out) {
        const float x = p.x, y = p.y, z = p.z;
        const float nx = p.nx, ny = p.ny, nz = p.nz;
        out.x = R[0] * x + R[1] * y + R[2] * z + t[0];
        out.y = R[3] * x + R[4] * y + R[5] * z + t[1];
        out.z = R[6] * x + R[7] * y + R[8] * z + t[2];
        out.nx = R[0] * nx + R[1] * ny + R[2] * nz;
        out.ny = R[3] * nx + R[4] * ny + R[5] * nz;
        out.nz = R[6] * nx + R[7] * ny + R[8] * nz;
        out.colour = p.colour;
        out.tag = p.tag;
    };
    if (&source == &target) {
        for (CORVAPt& p : target.m_vPoints)
            transform(p, p);
        target.DeleteSearchGrids();
        target.m_bCenterValid = 0;
    } else {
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
