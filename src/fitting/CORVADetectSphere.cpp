/*
 * Grows a spherical region from a seed point and fits a sphere to its members. The region keeps
 * running sums from which ComputeSphere solves centre and radius directly, so GrowRegion can test
 * each candidate against a sphere renewed after every joining point. That running sphere only
 * steers the growth; DetectFromPoint takes its result from a separate fit over the copied region
 * cloud.
 */
#include "fitting/CORVADetectSphere.h"

#include <cmath>

#include "core/CORVAMonitor.h"
#include "fitting/CCalcFitSphere.h"
#include "fitting/RegionGrowth.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjSphere.h"
#include "platform/Services.h"

using orvena::fitting::RegionNormals;

namespace {

// Below this fraction of the largest singular value the scatter matrix is
// singular to single precision (the same rule as the algebraic sphere fit).
constexpr float kSingularRatio = 1e-6f;

}   // namespace

CORVADetectSphere::COneRegion::COneRegion() { m_vPoints.reserve(1000); }

CORVADetectSphere::COneRegion::~COneRegion() = default;

// Besides mean and scatter, this keeps m_fThird, the sum of |x - m|²(x - m) over the members. Its
// update needs the old mean, scatter and count, so it must precede AddToRunningScatter and the
// append. For x = 0 and 2 the mean is 1, the scatter 2 and the third moment 0; adding 4 gives d =
// 3, and 6 - 18/3 = 0, as the symmetry demands.
void CORVADetectSphere::COneRegion::AddPoint(CORVAPt* point)
{
    const float n = static_cast<float>(m_vPoints.size());
    const float d[3] = {point->x - m_fMean[0], point->y - m_fMean[1], point->z - m_fMean[2]};
    const float* C = m_fScatter;
    const float trace = C[0] + C[3] + C[5];
    const float Cd[3] = {C[0] * d[0] + C[1] * d[1] + C[2] * d[2], C[1] * d[0] + C[3] * d[1] + C[4] * d[2],
                         C[2] * d[0] + C[4] * d[1] + C[5] * d[2]};
    const float dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    const float k = n * (n - 1.0f) / ((n + 1.0f) * (n + 1.0f)) * dd;
    for (int a = 0; a < 3; ++a)
        m_fThird[a] += k * d[a] - (trace * d[a] + 2.0f * Cd[a]) / (n + 1.0f);
    orvena::fitting::AddToRunningScatter(m_fScatter, m_fMean, m_vPoints.size(), *point);
    m_vPoints.push_back(point);
}

int CORVADetectSphere::COneRegion::ComputeSphere()
{
    float U[9], s[3];
    // Written as a negated comparison, the test also refuses NaN and an all-zero scatter. Members
    // in one plane, and so any three points, fail here.
    if (orvena::fitting::SymmetricSvd3(m_fScatter, U, s) != 0 || !(s[2] > s[0] * kSingularRatio) || m_vPoints.empty())
        return -1;
    float centre[3] = {m_fMean[0], m_fMean[1], m_fMean[2]};
    float sum2 = 0.0f;
    for (int k = 0; k < 3; ++k) {
        const float* u = &U[3 * k];
        // Solves 2·C·w = m_fThird along each singular vector, w being the offset of the centre
        // from the mean. The six points at ±1 on the axes give C = diag(2, 2, 2), w = 0 and radius
        // sqrt(6/6) = 1.
        const float wk = 0.5f * (u[0] * m_fThird[0] + u[1] * m_fThird[1] + u[2] * m_fThird[2]) / s[k];
        sum2 += wk * wk;
        for (int a = 0; a < 3; ++a)
            centre[a] += wk * u[a];
    }
    const float trace = m_fScatter[0] + m_fScatter[3] + m_fScatter[5];
    const float radius = std::sqrt(sum2 + trace / static_cast<float>(m_vPoints.size()));
    if (!std::isfinite(radius) || !std::isfinite(centre[0]) || !std::isfinite(centre[1]) || !std::isfinite(centre[2]))
        return -1;
    // Stored only after all checks, so a failed update leaves the previous sphere in place;
    // GrowRegion relies on this, as it ignores the result of AddPointAndUpdate.
    for (int a = 0; a < 3; ++a)
        m_fCentre[a] = centre[a];
    m_fRadius = radius;
    return 0;
}

int CORVADetectSphere::COneRegion::AddPointAndUpdate(CORVAPt* point)
{
    AddPoint(point);
    return ComputeSphere();
}

int CORVADetectSphere::COneRegion::SetPoints(const std::vector<CORVAPt*>& points)
{
    // Starting from empty means that a failure here leaves centre and radius at zero.
    Clear();
    for (CORVAPt* p : points)
        AddPoint(p);
    return ComputeSphere();
}

void CORVADetectSphere::COneRegion::CopyToCloud(CObjPtCloud& cloud) const
{
    orvena::fitting::CopyPointsToCloud(m_vPoints, m_pNormals, cloud);
}

void CORVADetectSphere::COneRegion::Clear()
{
    m_vPoints.clear();
    for (float& v : m_fScatter)
        v = 0.0f;
    for (int a = 0; a < 3; ++a)
        m_fMean[a] = m_fThird[a] = m_fCentre[a] = 0.0f;
    m_fRadius = 0.0f;
}

CORVADetectSphere::CORVADetectSphere() = default;

CORVADetectSphere::~CORVADetectSphere() = default;

int CORVADetectSphere::DetectFromPoint(CObjPtCloud& cloud, int seed, float growRadius, float initialRadius,
                                       float maxDeviation, float maxAngle, CObjPtCloud& regionCloud, CObjSphere& sphere)
{
    orvena::platform::WaitCursor wait;
    RegionNormals normals;
    COneRegion region;
    CCalcFitSphere fit;
    // A flat initial region determines no sphere.
    const int grown = orvena::fitting::GrowRegionFromSeed(
        cloud, seed, growRadius, initialRadius, region, normals, false, [&] { return region.ComputeSphere(); },
        [&] { return GrowRegion(cloud, growRadius, maxDeviation, maxAngle, region, normals); });
    if (grown != 0)
        return -1;

    region.CopyToCloud(regionCloud);
    float centre[3], radius;
    // On failure regionCloud is already filled, while sphere is unchanged.
    const int result = fit.FitSphere(regionCloud, centre, &radius);
    if (result != 0)
        return result;
    sphere.SetCenter(centre[0], centre[1], centre[2]);
    sphere.SetRadius(radius);
    sphere.ComputeBoundingBox();
    return 0;
}

int CORVADetectSphere::GrowRegion(CObjPtCloud& cloud, float growRadius, float maxDeviation, float maxAngle,
                                  COneRegion& region, RegionNormals& normals)
{
    const float c = std::fabs(std::cos(maxAngle));
    return orvena::fitting::GrowCloudRegion(
        cloud, growRadius, region.m_vPoints, normals, [](const CORVAPt&) { return true; },
        [&](const CORVAPt& q, const float* n) {
            const float d[3] = {q.x - region.m_fCentre[0], q.y - region.m_fCentre[1], q.z - region.m_fCentre[2]};
            const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            // At the centre itself there is no radial direction, and the division below would be
            // by zero.
            if (!(length > 0.0f))
                return false;
            const float cosine = (n[0] * d[0] + n[1] * d[1] + n[2] * d[2]) / length;
            if (!(std::fabs(cosine) > c))
                return false;
            // With radius 5 and maxDeviation 0.1, a point 5.05 from the centre joins and one at
            // 5.2 does not.
            return std::fabs(length - region.m_fRadius) < maxDeviation;
        },
        [&](CORVAPt* q, const float*) { region.AddPointAndUpdate(q); });
}
