/*
 * Grows a cylinder region from a seed point and fits the final members by least squares.
 * GrowRegionFromSeed works through two lambdas of DetectFromPoint, one for the starting axis and
 * circle, one for GrowRegion. The region is both the result and the moving model: GrowRegion's
 * test reads the axis, base and radius that AddPointAndUpdate changes as points join. The normal
 * sums must be complete before ComputeAxis, and the axis must be current before FitCylinder, since
 * each step reads what the one before it wrote.
 */
#include "fitting/CORVADetectCylinder.h"

#include <cmath>

#include "core/CORVAMonitor.h"
#include "fitting/CCalcFitCylinder.h"
#include "fitting/RegionGrowth.h"
#include "objects/CObjCylinder.h"
#include "platform/Services.h"

using orvena::fitting::RegionNormals;

CORVADetectCylinder::COneRegion::COneRegion()
{
    m_vPoints.reserve(1000);
    m_vCoords.reserve(3000);
}

CORVADetectCylinder::COneRegion::~COneRegion() = default;

void CORVADetectCylinder::COneRegion::AddPoint(CORVAPt* point)
{
    const float* n = m_pNormals ? m_pNormals->Get(point) : &point->nx;
    // Upper triangle of the tensor in the order xx, xy, xz, yy, yz, zz. A normal and its opposite
    // add the same products, so the normals need no common orientation.
    m_fSums[0] += n[0] * n[0];
    m_fSums[1] += n[0] * n[1];
    m_fSums[2] += n[0] * n[2];
    m_fSums[3] += n[1] * n[1];
    m_fSums[4] += n[1] * n[2];
    m_fSums[5] += n[2] * n[2];
    m_vPoints.push_back(point);
    m_vCoords.insert(m_vCoords.end(), {point->x, point->y, point->z});
}

void CORVADetectCylinder::COneRegion::ComputeAxis()
{
    float U[9], sigma[3];
    orvena::fitting::SymmetricSvd3(m_fSums, U, sigma);
    // The normals of a cylinder are perpendicular to its axis: normals spread over x and y only
    // leave the zz sum at 0, and the axis comes out as z. Its sign is arbitrary, which the growth
    // test allows for by using absolute values.
    m_fAxis[0] = U[6];
    m_fAxis[1] = U[7];
    m_fAxis[2] = U[8];
}

int CORVADetectCylinder::COneRegion::FitCylinder()
{
    // Members put in without AddPoint: the coordinates anew.
    if (m_vCoords.size() != 3 * m_vPoints.size()) {
        m_vCoords.clear();
        for (const CORVAPt* p : m_vPoints)
            m_vCoords.insert(m_vCoords.end(), {p->x, p->y, p->z});
    }
    CCalcFitCylinder fit;
    const double direction[3] = {m_fAxis[0], m_fAxis[1], m_fAxis[2]};
    // The fit works on locals, so a failure leaves base, top and radius of the region as they
    // were.
    double base[3], top[3], radius = m_fRadius;
    const int result = fit.FitCircleAcrossDirection(m_vCoords, direction, base, top, &radius, 0) == 0 ? 0 : -1;
    if (result == 0) {
        for (int a = 0; a < 3; ++a) {
            m_fBase[a] = static_cast<float>(base[a]);
            m_fTop[a] = static_cast<float>(top[a]);
        }
        m_fRadius = static_cast<float>(radius);
    }
    return result;
}

void CORVADetectCylinder::COneRegion::AddPointAndUpdate(CORVAPt* point)
{
    AddPoint(point);
    ComputeAxis();
    const int count = static_cast<int>(m_vPoints.size());
    // Refits run at 50, 100 and so on up to 4950 members. From 5000 on only the axis still follows
    // the normals.
    if (count < RefitLimit && count % RefitStep == 0)
        FitCylinder();
}

int CORVADetectCylinder::COneRegion::SetPoints(const std::vector<CORVAPt*>& points)
{
    Clear();
    for (CORVAPt* p : points)
        AddPoint(p);
    ComputeAxis();
    return FitCylinder();
}

void CORVADetectCylinder::COneRegion::CopyToCloud(CObjPtCloud& cloud) const
{
    orvena::fitting::CopyPointsToCloud(m_vPoints, m_pNormals, cloud);
}

void CORVADetectCylinder::COneRegion::Clear()
{
    // m_pNormals is left set, so SetPoints, which clears first, still reads its normals from the
    // same store.
    m_vPoints.clear();
    m_vCoords.clear();
    for (float& s : m_fSums)
        s = 0.0f;
    for (int a = 0; a < 3; ++a)
        m_fAxis[a] = m_fBase[a] = m_fTop[a] = 0.0f;
    m_fRadius = 0.0f;
}

CORVADetectCylinder::CORVADetectCylinder() = default;

CORVADetectCylinder::~CORVADetectCylinder() = default;

int CORVADetectCylinder::DetectFromPoint(CObjPtCloud& cloud, int seed, float growRadius, float initialRadius,
                                         float maxDeviation, float maxAngle, CObjPtCloud& regionCloud,
                                         CObjCylinder& cylinder)
{
    orvena::platform::WaitCursor wait;
    RegionNormals normals;
    COneRegion region;
    CCalcFitCylinder fit;
    const int grown = orvena::fitting::GrowRegionFromSeed(
        cloud, seed, growRadius, initialRadius, region, normals, false,
        [&] {
            region.ComputeAxis();
            return region.FitCylinder();
        },
        [&] { return GrowRegion(cloud, growRadius, maxDeviation, maxAngle, region, normals); });
    if (grown != 0)
        return -1;

    region.CopyToCloud(regionCloud);
    float base[3] = {region.m_fBase[0], region.m_fBase[1], region.m_fBase[2]};
    float top[3] = {region.m_fTop[0], region.m_fTop[1], region.m_fTop[2]};
    float radius = region.m_fRadius;
    const int result = fit.FitCylinderToCloud(regionCloud, 0, base, top, &radius, 0);
    // When the final fit fails, regionCloud already holds the members, while cylinder has not been
    // touched.
    if (result != 0)
        return result;
    cylinder.SetBaseCenter(base[0], base[1], base[2]);
    cylinder.SetTopCenter(top[0], top[1], top[2]);
    cylinder.SetRadius(radius);
    cylinder.ComputeBoundingBox();
    return 0;
}

int CORVADetectCylinder::GrowRegion(CObjPtCloud& cloud, float growRadius, float maxDeviation, float maxAngle,
                                    COneRegion& region, RegionNormals& normals)
{
    // cos(pi/2 - maxAngle) equals sin(maxAngle), the bound for |n . A|: 0.1 rad gives about
    // 0.0998.
    const float s = std::fabs(std::cos(1.5707964f - maxAngle));
    return orvena::fitting::GrowCloudRegion(
        cloud, growRadius, region.m_vPoints, normals, [](const CORVAPt&) { return true; },
        [&](const CORVAPt& q, const float* n) {
            const float* A = region.m_fAxis;
            // The negated comparison also turns away a normal whose components are not numbers.
            if (!(std::fabs(n[0] * A[0] + n[1] * A[1] + n[2] * A[2]) < s))
                return false;
            const float d[3] = {q.x - region.m_fBase[0], q.y - region.m_fBase[1], q.z - region.m_fBase[2]};
            const float c[3] = {d[1] * A[2] - d[2] * A[1], d[2] * A[0] - d[0] * A[2], d[0] * A[1] - d[1] * A[0]};
            // A is a unit vector: |d x A| is the distance from the axis.
            const float dist = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
            return std::fabs(dist - region.m_fRadius) < maxDeviation;
        },
        [&](CORVAPt* q, const float*) { region.AddPointAndUpdate(q); });
}
