/*
 * Plane geometry on slice profiles, working in x and y apart from the segment length, which is
 * taken in space. The bend and corner functions are built on the two direction helpers, which
 * yield zero vectors instead of dividing by a zero length. The profile functions form a chain: a
 * section is sampled at a distance, and the result is then sorted with limits scaled from that
 * same distance.
 */
#include "prepline/detection/PLSectionGeometry.h"

#include <algorithm>
#include <cmath>

#include "core/CORVABase.h"
#include "core/CORVAMathCore.h"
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
    // For exactly opposite directions, as on a straight stretch, the sum cancels and the point's
    // normal becomes zero.
    float normal[2] = {0.5f * (ahead[0] + behind[0]), 0.5f * (ahead[1] + behind[1])};
    Normalise2D(normal);
    p.nx = normal[0];
    p.ny = normal[1];
    p.nz = 0.0f;
    // Rounding can push the product of two unit vectors slightly past 1, for which acos would
    // return NaN.
    const float dot = std::clamp(behind[0] * ahead[0] + behind[1] * ahead[1], -1.0f, 1.0f);
    float angle = std::acos(dot) * RadiansToDegrees;
    // With behind (-1, 0) and ahead (0, -1) the cross product is 1 and the angle stays 90; with
    // ahead (0, 1) it is -1 and the result is 270.
    if (behind[0] * ahead[1] - behind[1] * ahead[0] <= 0.0f)
        angle += 180.0f;
    return angle;
}

bool RunTangentCorner(const CORVAMathCore& math, const std::vector<CORVAPt>& P, int s, int e, int count, float reach,
                      float* crossing, float* normal)
{
    // These limits keep the accesses to first - 1 and last + 1 inside the profile; a run that
    // shrinks to one point or none has no corner.
    const int first = std::max(s, 1);
    const int last = std::min(e, count - 4);
    if (first >= last)
        return false;
    float d1[2], d2[2];
    Direction2D(P[static_cast<size_t>(first) - 1], P[static_cast<size_t>(first)], d1);
    Direction2D(P[static_cast<size_t>(last)], P[static_cast<size_t>(last) + 1], d2);
    // Written as a negated "less than" so that a NaN product is rejected along with near-parallel
    // tangents.
    if (!(std::fabs(d1[0] * d2[0] + d1[1] * d2[1]) < 0.999f))
        return false;
    // For d1 = (1, 0) and d2 = (0, 1) this gives about (-0.707, 0.707), pointing to the side the
    // run turns to. The caller's normal is overwritten even if the crossing is rejected below.
    normal[0] = 0.5f * (d2[0] - d1[0]);
    normal[1] = 0.5f * (d2[1] - d1[1]);
    Normalise2D(normal);
    const CORVAPt& a = P[static_cast<size_t>(first) - 1];
    const CORVAPt& b = P[static_cast<size_t>(last)];
    const float A[2] = {a.x, a.y}, B[2] = {b.x, b.y};
    math.IntersectLines2D(A, d1, B, d2, crossing);
    // The middle comes from the unclamped s and e, so both must be reckoned to P even where the
    // tangents are taken further in.
    const CORVAPt& mid = P[static_cast<size_t>((s + e) / 2)];
    const float dx = crossing[0] - mid.x, dy = crossing[1] - mid.y;
    return std::isfinite(crossing[0]) && std::isfinite(crossing[1]) && dx * dx + dy * dy <= reach * reach;
}

CORVAPt PositionNormalColour(const CORVAPt& point)
{
    CORVAPt copy;
    copy.x = point.x;
    copy.y = point.y;
    copy.z = point.z;
    copy.nx = point.nx;
    copy.ny = point.ny;
    copy.nz = point.nz;
    copy.colour = point.colour;
    return copy;
}

CORVACloudGrid* SectionGrid(CObjPtCloud& section)
{
    if (section.m_fAvgPointDistance <= 0.0f)
        section.ComputeAveragePointDistance();
    // A spacing of 0.1 gives cells of 0.3.
    const float cell = section.m_fAvgPointDistance > 0.0f ? 3.0f * section.m_fAvgPointDistance : 1.0f;
    if (section.GetCachedCloudGrid() == nullptr)
        section.ComputeBoundingBox();
    return section.GetCloudGrid(cell);
}

std::unique_ptr<CObjPtCloud> SampleSectionProfile(const CORVABase& services, CObjPtCloud& section, float distance)
{
    auto profile = std::make_unique<CObjPtCloud>();
    CORVAPtCloudFunc cloudFunc;
    // Assigning through the base reference copies just the CORVABase part into the local object.
    static_cast<CORVABase&>(cloudFunc) = services;
    cloudFunc.SpaceSample(section, *profile, distance, CORVAPtCloudFunc::PositionMean, 0);
    // With a positive distance recorded here, SectionGrid on this profile skips computing the
    // average spacing.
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
