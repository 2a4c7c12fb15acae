// Block-out: the check that the blocked model holds the work model, and the
// marks of the work vertices it leaves outside.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "restorations/cast/CCastBlockOut.h"
#include "restorations/cast/CCastBlockOutSupport.h"

namespace blockout {

bool InsideByCrossings(CORVAMeshGrid& grid, const float start[3], const float (*ends)[3], size_t count,
                       SegmentScratch& scratch)
{
    size_t first = 0;
    for (size_t k = 0; k < count; ++k) {
        scratch.triangles.clear();
        scratch.locations.clear();
        scratch.points.clear();
        grid.IntersectSegmentParallel(start, ends[k], scratch.triangles, scratch.locations, scratch.points);
        if (k == 0)
            first = scratch.triangles.size();
        if (std::all_of(scratch.locations.begin(), scratch.locations.end(),
                        [](int32_t l) { return l == CORVAMathCore::LocInside; }))
            return scratch.triangles.size() % 2 == 1;
    }
    return first % 2 == 1;
}

}   // namespace blockout

namespace {

// Whether p lies inside the closed mesh, by the crossings of a segment from p
// up past the mesh's top, tilted a little where it meets an edge or a corner.
bool InsideFromAbove(CORVAMeshGrid& grid, const CORVAPt& p, float top, blockout::SegmentScratch& scratch)
{
    constexpr std::array<std::array<float, 2>, 4> tilts{
        {{0.0f, 0.0f}, {0.0123f, 0.0071f}, {-0.0089f, 0.0137f}, {0.0061f, -0.0113f}}};
    const float start[3] = {p.x, p.y, p.z};
    const float rise = top + 1.0f - p.z;
    float ends[4][3];
    for (size_t k = 0; k < tilts.size(); ++k) {
        ends[k][0] = p.x + tilts[k][0] * rise;
        ends[k][1] = p.y + tilts[k][1] * rise;
        ends[k][2] = top + 1.0f;
    }
    return blockout::InsideByCrossings(grid, start, ends, tilts.size(), scratch);
}

}   // namespace

CCastBlockOut::Uncovered CCastBlockOut::FindUncoveredVertices(const CObjTriMesh& workModel, CObjTriMesh& blocked)
{
    Uncovered result;
    if (blocked.m_vTriangles.empty())
        return result;
    blocked.ComputeBoundingBox();
    float xmin, xmax, ymin, ymax, zmin, zmax;
    blocked.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    CORVAMeshGrid* grid = blocked.GetMeshGrid(2.0f * std::max(0.2f, blocked.GetAverageEdgeLength()));
    if (!grid)
        return result;
    // However far a vertex lies off, its distance is measured: the range
    // spans both models.
    float range = 0.0f;
    {
        float wx0 = xmin, wx1 = xmax, wy0 = ymin, wy1 = ymax, wz0 = zmin, wz1 = zmax;
        for (const CORVAPt& p : workModel.m_vPoints) {
            wx0 = std::min(wx0, p.x), wx1 = std::max(wx1, p.x);
            wy0 = std::min(wy0, p.y), wy1 = std::max(wy1, p.y);
            wz0 = std::min(wz0, p.z), wz1 = std::max(wz1, p.z);
        }
        range = 1.0f + std::sqrt((wx1 - wx0) * (wx1 - wx0) + (wy1 - wy0) * (wy1 - wy0) + (wz1 - wz0) * (wz1 - wz0));
    }
    // Most work vertices lie on the blocked surface, so that the distance
    // goes first and only the others take the crossings.
    const auto n = static_cast<long>(workModel.m_vPoints.size());
    std::vector<float> off(static_cast<size_t>(n), -1.0f);
#pragma omp parallel
    {
        blockout::SegmentScratch scratch;
#pragma omp for schedule(dynamic, 4096)
        for (long i = 0; i < n; ++i) {
            const CORVAPt& p = workModel.m_vPoints[static_cast<size_t>(i)];
            const float q[3] = {p.x, p.y, p.z};
            float s = 0.0f, t = 0.0f, distance = 0.0f;
            int location = 0;
            if (grid->FindNearestTriangle(q, UncoveredTolerance, s, t, distance, location, false))
                continue;
            if (InsideFromAbove(*grid, p, zmax, scratch))
                continue;
            distance = range;
            grid->FindNearestTriangle(q, range, s, t, distance, location, false);
            off[static_cast<size_t>(i)] = distance;
        }
    }
    for (long i = 0; i < n; ++i) {
        const float d = off[static_cast<size_t>(i)];
        if (d < 0.0f)
            continue;
        result.vertices.push_back(static_cast<int32_t>(i));
        result.worst = std::max(result.worst, d);
    }
    return result;
}
