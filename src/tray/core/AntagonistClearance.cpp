/*
 * Measures by ray casting how far points lie above an antagonist mesh. PrepareAntagonist must run
 * first, since it builds the bounding box and grid that TagAntagonistClearance reads without
 * building them. From there ComputeClearanceTags sends the vertices through ClearanceLoop, which
 * calls ClearanceTag and thus ClearanceDistance for each point. The distance variant shares that
 * loop and differs only in the function applied.
 */
#include "tray/core/AntagonistClearance.h"

#include <omp.h>

#include <algorithm>
#include <vector>

#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "objects/grids/CORVAMeshGrid.h"

namespace orvena::tray {

float ClearanceDistance(const CORVAMeshGrid& grid, float lowestZ, std::span<const RayDirection> directions,
                        const float point[3])
{
    // Nothing lies below lowestZ for a downward ray to hit: with lowestZ = 2, a point at z = 1.9
    // returns 0 while one at 2.0 is cast. The negated comparison also rejects a NaN height.
    if (directions.empty() || !(point[2] >= lowestZ))
        return 0.0f;
    int triangle = -1;
    float hit[3];
    // Only this first ray supplies the returned distance. A miss is recognised by the negative
    // triangle index, not by the distance.
    const float distance = grid.IntersectRay(point, directions[0].data(), triangle, hit, nullptr);
    if (triangle < 0)
        return 0.0f;
    // The tilted rays only confirm that the antagonist covers the point; they
    // are cast only while every earlier ray hit.
    for (size_t k = 1; k < directions.size(); ++k)
        if (!grid.IntersectRayAny(point, directions[k].data()))
            return 0.0f;
    return distance;
}

int32_t ClearanceTag(const CORVAMeshGrid& grid, float lowestZ, std::span<const RayDirection> directions,
                     const float point[3])
{
    // The cast truncates toward zero: 1.2345 becomes 1234, and 0.0004 becomes 0, the same tag as a
    // miss.
    return static_cast<int32_t>(1000.0f * ClearanceDistance(grid, lowestZ, directions, point));
}

namespace {

// The one vertex loop of both outputs: `value` turns a point into its entry.
template <class T, class Value>
void ClearanceLoop(const CORVAMeshGrid* grid, std::span<const RayDirection> directions, std::span<const CORVAPt> points,
                   std::span<T> out, int threads, Value value)
{
    // The shorter span limits the loop, so differing sizes never index past either end; surplus
    // output entries keep their old values.
    const int count = static_cast<int>(std::min(points.size(), out.size()));
    // Must come before the loop, because the callers' lambdas dereference the grid pointer. Here
    // the whole output is zeroed, not just the first count entries.
    if (!grid || directions.empty()) {
        std::fill(out.begin(), out.end(), T(0));
        return;
    }
    if (threads <= 0) {
        const int forced = orvena::objects::GetMeshLoopThreadOverride();
        threads = forced > 0 ? forced : omp_get_max_threads();
    }
    const CORVAPt* p = points.data();
    T* o = out.data();
    // Each iteration writes only its own entry; the grid is only read.
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int v = 0; v < count; ++v) {
        const float start[3] = {p[v].x, p[v].y, p[v].z};
        o[v] = value(start);
    }
}

}   // namespace

void ComputeClearanceTags(const CORVAMeshGrid* grid, float lowestZ, std::span<const RayDirection> directions,
                          std::span<const CORVAPt> points, std::span<int32_t> tags, int threads)
{
    ClearanceLoop(grid, directions, points, tags, threads,
                  [&](const float start[3]) { return ClearanceTag(*grid, lowestZ, directions, start); });
}

void ComputeClearanceDistances(const CORVAMeshGrid* grid, float lowestZ, std::span<const RayDirection> directions,
                               std::span<const CORVAPt> points, std::span<float> distances, int threads)
{
    ClearanceLoop(grid, directions, points, distances, threads,
                  [&](const float start[3]) { return ClearanceDistance(*grid, lowestZ, directions, start); });
}

void TagAntagonistClearance(CObjTriMesh& element, const CObjTriMesh* antagonist, int threads)
{
    // Reads the cached grid and builds none, so a missing one ends in the zero fill of
    // ClearanceLoop. The zero bounds below are then never used.
    const CORVAMeshGrid* grid = antagonist ? antagonist->m_pMeshGrid.get() : nullptr;
    float xmin = 0.0f, xmax = 0.0f, ymin = 0.0f, ymax = 0.0f, zmin = 0.0f, zmax = 0.0f;
    if (antagonist)
        antagonist->GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    // The kernel writes to a contiguous span of integers, whereas the tags sit inside the points,
    // so results are collected here and copied over after the parallel loop.
    std::vector<int32_t> tags(element.m_vPoints.size(), 0);
    ComputeClearanceTags(grid, zmin, kClearanceDirections, element.m_vPoints, tags, threads);
    for (size_t v = 0; v < tags.size(); ++v)
        element.m_vPoints[v].tag = tags[v];
}

CObjTriMesh* PrepareAntagonist(CORVADoc* doc)
{
    // A missing document, an unknown name and an object of another type all end in the same null.
    auto* antagonist = doc ? dynamic_cast<CObjTriMesh*>(doc->GetObjects().FindByName("Antagonist")) : nullptr;
    if (!antagonist)
        return nullptr;
    // Supplies the lowest z that TagAntagonistClearance later fetches with GetBoundingBox.
    antagonist->ComputeBoundingBox();
    antagonist->GetMeshGrid(antagonist->GetAverageEdgeLength());
    return antagonist;
}

}   // namespace orvena::tray
