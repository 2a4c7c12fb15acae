#include "prepline/detection/PLSectionGeometry.h"

#include <algorithm>
#include <cmath>

#include "core/CORVABase.h"
#include "objects/CObjPtCloud.h"
#include "objects/grids/CORVACloudGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "pointcloud/CORVASortPoints.h"

float SegmentLength(const CORVAPt& a, const CORVAPt& b)
{
    return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
}

void Direction2D(const CORVAPt& a, const CORVAPt& b, float* d)
{
    d[0] = b.x - a.x;
    d[1] = b.y - a.y;
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1]);
    if (length > 0.0f) {
        d[0] /= length;
        d[1] /= length;
    }
}

void Normalise2D(float* v)
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    if (length > 0.0f) {
        v[0] /= length;
        v[1] /= length;
    } else {
        v[0] = v[1] = 0.0f;
    }
}

float BendAngleAt(CObjPtCloud& profile, int a, int f, int b)
{
    constexpr float RadiansToDegrees = 57.2957763671875f;
    CORVAPt& p = profile.m_vPoints[static_cast<size_t>(a)];
    float ahead[2], behind[2];
    Direction2D(p, profile.m_vPoints[static_cast<size_t>(f)], ahead);
    Direction2D(p, profile.m_vPoints[static_cast<size_t>(b)], behind);
    float normal[2] = {0.5f * (ahead[0] + behind[0]), 0.5f * (ahead[1] + behind[1])};
    Normalise2D(normal);
    p.nx = normal[0];
    p.ny = normal[1];
    p.nz = 0.0f;
    const float dot = std::clamp(behind[0] * ahead[0] + behind[1] * ahead[1], -1.0f, 1.0f);
    float angle = std::acos(dot) * RadiansToDegrees;
    if (behind[0] * ahead[1] - behind[1] * ahead[0] <= 0.0f)
        angle += 180.0f;
    return angle;
}

CORVACloudGrid* SectionGrid(CObjPtCloud& section)
{
    if (section.m_fAvgPointDistance <= 0.0f)
        section.ComputeAveragePointDistance();
    const float cell = section.m_fAvgPointDistance > 0.0f ? 3.0f * section.m_fAvgPointDistance : 1.0f;
    if (section.GetCachedCloudGrid() == nullptr)
        section.ComputeBoundingBox();
    return section.GetCloudGrid(cell);
}

std::unique_ptr<CObjPtCloud> SampleSectionProfile(const CORVABase& services, CObjPtCloud& section, float distance)
{
    auto profile = std::make_unique<CObjPtCloud>();
    CORVAPtCloudFunc cloudFunc;
    static_cast<CORVABase&>(cloudFunc) = services;
    cloudFunc.SpaceSample(section, *profile, distance, CORVAPtCloudFunc::PositionMean, 0);
    profile->m_fAvgPointDistance = distance;
    return profile;
}

std::unique_ptr<CObjPtCloud> SortSectionProfile(const CORVABase& services, CObjPtCloud& profile, float distance)
{
    auto sorted = std::make_unique<CObjPtCloud>();
    CORVASortPoints sorter;
    static_cast<CORVABase&>(sorter) = services;
    sorter.SortCloud(profile, *sorted, 7.5f * distance, 5.0f * distance);
    return sorted;
}
