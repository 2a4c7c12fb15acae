#include "objects/CloudObjectUtils.h"

#include <algorithm>
#include <cmath>

#include "core/Lapack.h"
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

int FitPlaneToPtPointers(const std::vector<CORVAPt*>& points, float* centre, float* normal)
{
    const size_t n = points.size();
    if (n < 3)
        return -1;
    float lo[3] = {points[0]->x, points[0]->y, points[0]->z};
    float hi[3] = {lo[0], lo[1], lo[2]};
    for (const CORVAPt* p : points) {
        const float v[3] = {p->x, p->y, p->z};
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], v[a]);
            hi[a] = std::max(hi[a], v[a]);
        }
    }
    float mid[3], sum[3] = {0.0f, 0.0f, 0.0f};
    for (int a = 0; a < 3; ++a)
        mid[a] = (lo[a] + hi[a]) / 2.0f;
    for (const CORVAPt* p : points) {
        sum[0] += p->x - mid[0];
        sum[1] += p->y - mid[1];
        sum[2] += p->z - mid[2];
    }
    float c[3];
    for (int a = 0; a < 3; ++a)
        c[a] = mid[a] + sum[a] / static_cast<float>(n);

    // Moment matrix, column by column; the solver needs the full symmetric
    // matrix and overwrites it.
    float sxx = 0.0f, sxy = 0.0f, sxz = 0.0f, syy = 0.0f, syz = 0.0f, szz = 0.0f;
    for (const CORVAPt* p : points) {
        float dx = p->x - c[0], dy = p->y - c[1], dz = p->z - c[2];
        sxx += dx * dx;
        sxy += dx * dy;
        sxz += dx * dz;
        syy += dy * dy;
        syz += dy * dz;
        szz += dz * dz;
    }
    float A[9] = {sxx, sxy, sxz, sxy, syy, syz, sxz, syz, szz};
    for (float v : A)
        if (!std::isfinite(v))
            return -1;
    centre[0] = c[0];
    centre[1] = c[1];
    centre[2] = c[2];

    const int three = 3, lwork = 100;
    float s[3], U[9], VT[9], work[100];
    int info = 0;
    sgesvd_("A", "N", &three, &three, A, &three, s, U, &three, VT, &three, work, &lwork, &info, 1, 1);
    if (info != 0)
        return -1;
    normal[0] = U[6];
    normal[1] = U[7];
    normal[2] = U[8];
    return 0;
}

}   // namespace orvena::objects
