// The path steps of the milling operator: radius slots and densification.
#include <algorithm>
#include <cmath>
#include <limits>

#include "cam/CORVACAMMilling.h"
#include "core/CORVAMonitor.h"
#include "objects/grids/CORVACloudGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"

void CORVACAMMilling::DiscretizeRadii()
{
    std::vector<CORVAPt>& points = m_Path.m_vPoints;
    if (points.empty())
        return;
    // Both start values are beyond any tag, so the first point replaces them; rmax is built from
    // rmin and must follow it.
    float rmin = std::numeric_limits<float>::max(), rmax = -rmin;
    for (const CORVAPt& p : points) {
        rmin = std::min(rmin, static_cast<float>(p.tag) * 0.001f);
        rmax = std::max(rmax, static_cast<float>(p.tag) * 0.001f);
    }
    // A negative tag is no radius; the tags and the previous radius list then stay as they are.
    if (rmin < 0.0f || rmax < 0.0f)
        return;
    const float range = rmax - rmin;
    int32_t slots = MaxRadiusSlots;
    // 100 slots have 99 gaps. Radii from 1 to 3 mm give a step of 2 / 99 = 0.0202 mm and keep all
    // slots.
    float s = range / static_cast<float>(MaxRadiusSlots - 1);
    if (s < RadiusSlot) {
        // For a narrow range the slots are counted from the 0.01 mm step: 0.05 mm gives e = 5, six
        // slots and s = 0.01. This branch needs a range below 0.99 mm, so e is at most 99 and the
        // table is large enough. Equal radii give one slot, where s = 1 avoids a division by zero.
        const int32_t e = static_cast<int32_t>(std::lround(range / RadiusSlot));
        slots = e + 1;
        s = slots > 1 ? range / static_cast<float>(e) : 1.0f;
    }
    m_vRadii.clear();
    int32_t table[MaxRadiusSlots];
    std::fill(table, table + MaxRadiusSlots, -1);
    for (CORVAPt& p : points) {
        const float r = static_cast<float>(p.tag) * 0.001f;
        const int32_t f = std::clamp(static_cast<int32_t>(std::lround((r - rmin) / s)), 0, slots - 1);
        // Only slots in use enter the list, in the order the path meets them and not by size: tags
        // 3000, 1000, 3000 become 0, 1, 0 with the radii 3 and 1 mm.
        if (table[f] < 0) {
            table[f] = static_cast<int32_t>(m_vRadii.size());
            m_vRadii.push_back(rmin + static_cast<float>(f) * s);
        }
        p.tag = table[f];
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("%d path points with radii: %f -> %f discretized to %d value(s)\n",
                              static_cast<int>(points.size()), static_cast<double>(rmin), static_cast<double>(rmax),
                              static_cast<int>(m_vRadii.size()));
}

int CORVACAMMilling::ChooseSegment(bool hasBefore, float gBefore, float d2Before, bool hasAfter, float gAfter,
                                   float d2After)
{
    if (!hasAfter)
        return 0;
    if (!hasBefore)
        return 1;
    const bool inBefore = gBefore >= 0.0f && gBefore <= 1.0f;
    const bool inAfter = gAfter >= 0.0f && gAfter <= 1.0f;
    if (inBefore != inAfter)
        return inBefore ? 0 : 1;
    // Reached when both feet are inside or both are outside; the strict comparison leaves a tie
    // with the earlier segment.
    return d2After < d2Before ? 1 : 0;
}

namespace {

// Unclamped foot parameter of p on a-b (0 for a point segment) and the
// squared distance to the clamped foot.
void FootOnSegment(const CORVAPt& p, const CORVAPt& a, const CORVAPt& b, float& g, float& d2)
{
    const double ab[3] = {static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y,
                          static_cast<double>(b.z) - a.z};
    const double ap[3] = {static_cast<double>(p.x) - a.x, static_cast<double>(p.y) - a.y,
                          static_cast<double>(p.z) - a.z};
    // For a = (0, 0, 0), b = (2, 0, 0) and p = (3, 1, 0) the foot parameter is 1.5, the clamped
    // one 1 and the squared distance 1 + 1 = 2. ChooseSegment needs the unclamped value to see
    // that the foot lies outside.
    const double l2 = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
    const double t = l2 > 0.0 ? (ap[0] * ab[0] + ap[1] * ab[1] + ap[2] * ab[2]) / l2 : 0.0;
    const double c = std::clamp(t, 0.0, 1.0);
    double s = 0.0;
    for (int k = 0; k < 3; ++k) {
        const double d = ap[k] - c * ab[k];
        s += d * d;
    }
    g = static_cast<float>(t);
    d2 = static_cast<float>(s);
}

}   // namespace

int CORVACAMMilling::DensifyPath(const CObjPtCloud& path)
{
    // A working copy, because the bounding box and the search grid are built on it while the
    // caller's path is const.
    CObjPtCloud input = path;
    CORVAPtCloudFunc cloudFunc;
    cloudFunc.DensifyPolyline(input, m_Path, DensifyStep);
    const std::vector<CORVAPt>& in = input.m_vPoints;
    if (in.empty())
        return -1;
    double longest = 0.0;
    for (size_t i = 1; i < in.size(); ++i) {
        const double d[3] = {static_cast<double>(in[i].x) - in[i - 1].x, static_cast<double>(in[i].y) - in[i - 1].y,
                             static_cast<double>(in[i].z) - in[i - 1].z};
        longest = std::max(longest, std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
    }
    // A point on a segment is at most half the segment's length from the nearer end, so twice the
    // longest segment leaves ample room for the search.
    const float reach = static_cast<float>(2.0 * longest);
    input.ComputeBoundingBox();
    input.DeleteSearchGrids();
    input.ComputeAveragePointDistance();
    const float spacing = input.m_fAvgPointDistance > 0.0f ? input.m_fAvgPointDistance : 1.0f;
    CORVACloudGrid* grid = input.GetCloudGrid(3.0f * spacing);
    if (!grid)
        return -1;
    for (CORVAPt& p : m_Path.m_vPoints) {
        const CORVAPt* nearest = grid->FindNearestPoint(p.x, p.y, p.z, reach);
        if (!nearest)
            return -1;
        // The position in the path follows from the pointer, which requires that the grid returns
        // points of input itself and that its vector does not change in this loop.
        const size_t k = static_cast<size_t>(nearest - in.data());
        float gBefore = 0.0f, dBefore = 0.0f, gAfter = 0.0f, dAfter = 0.0f;
        const bool hasBefore = k > 0, hasAfter = k + 1 < in.size();
        if (hasBefore)
            FootOnSegment(p, in[k - 1], in[k], gBefore, dBefore);
        if (hasAfter)
            FootOnSegment(p, in[k], in[k + 1], gAfter, dAfter);
        // A path of one point has no segment, so normal and tag are copied.
        if (!hasBefore && !hasAfter) {
            p.nx = nearest->nx;
            p.ny = nearest->ny;
            p.nz = nearest->nz;
            p.tag = nearest->tag;
            continue;
        }
        const bool after = ChooseSegment(hasBefore, gBefore, dBefore, hasAfter, gAfter, dAfter) == 1;
        const CORVAPt& a = after ? in[k] : in[k - 1];
        const CORVAPt& b = after ? in[k + 1] : in[k];
        const float g = std::clamp(after ? gAfter : gBefore, 0.0f, 1.0f);
        float n[3] = {(1.0f - g) * a.nx + g * b.nx, (1.0f - g) * a.ny + g * b.ny, (1.0f - g) * a.nz + g * b.nz};
        const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // Opposite normals can cancel out halfway; the zero vector is then kept rather than
        // divided by zero.
        if (len > 0.0f)
            for (float& c : n)
                c /= len;
        p.nx = n[0];
        p.ny = n[1];
        p.nz = n[2];
        // Between tags 1000 and 2000 a quarter of the way gives 1250. This makes sense for radii
        // in µm but not for slot indices, so a path has to be densified before DiscretizeRadii
        // replaces its tags.
        p.tag = static_cast<int32_t>(
            std::lround((1.0 - g) * static_cast<double>(a.tag) + static_cast<double>(g) * static_cast<double>(b.tag)));
    }
    return 0;
}
