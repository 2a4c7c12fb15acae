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

namespace {

// Whether p lies inside the closed mesh: the parity of the crossings of a
// segment from p up past the mesh's top. A segment through an edge or a
// corner meets each triangle there, so that its count says nothing: it is
// then tilted a little, up to three times, and the last count stands.
bool InsideFromAbove(CORVAMeshGrid& grid, const CORVAPt& p, float top, std::vector<CORVAMeshTri*>& triangles,
                     std::vector<int32_t>& locations, std::vector<float>& points)
{
    constexpr std::array<std::array<float, 2>, 4> tilts{
        {{0.0f, 0.0f}, {0.0123f, 0.0071f}, {-0.0089f, 0.0137f}, {0.0061f, -0.0113f}}};
    const float start[3] = {p.x, p.y, p.z};
    const float rise = top + 1.0f - p.z;
    size_t crossings = 0;
    for (const auto& tilt : tilts) {
        const float end[3] = {p.x + tilt[0] * rise, p.y + tilt[1] * rise, top + 1.0f};
        triangles.clear();
        locations.clear();
        points.clear();
        grid.IntersectSegmentParallel(start, end, triangles, locations, points);
        crossings = triangles.size();
        if (std::all_of(locations.begin(), locations.end(), [](int32_t l) { return l == CORVAMathCore::LocInside; }))
            break;
    }
    return crossings % 2 == 1;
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
        std::vector<CORVAMeshTri*> triangles;
        std::vector<int32_t> locations;
        std::vector<float> points;
#pragma omp for schedule(dynamic, 4096)
        for (long i = 0; i < n; ++i) {
            const CORVAPt& p = workModel.m_vPoints[static_cast<size_t>(i)];
            const float q[3] = {p.x, p.y, p.z};
            float s = 0.0f, t = 0.0f, distance = 0.0f;
            int location = 0;
            if (grid->FindNearestTriangle(q, UncoveredTolerance, s, t, distance, location, false))
                continue;
            if (InsideFromAbove(*grid, p, zmax, triangles, locations, points))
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
