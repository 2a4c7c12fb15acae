// The division of an indexed cloud into its connected parts.

#include <cmath>
#include <memory>
#include <vector>

#include "core/CORVAMonitor.h"
#include "core/CORVAPoint.h"
#include "objects/CObjPointCloud.h"
#include "objects/grids/CObjPointCloudHashGrid.h"
#include "pointcloud/CORVAEditFunc.h"

namespace {

// Cell size of the search grid in average point distances.
constexpr float kSplitCellFactor = 1.01f;

// Mark of a point not visited yet; a visited point has 0.
constexpr int32_t kUnvisited = 1;

// Pops the stack empty into the part: each popped point gives a new point at
// its position, and its unvisited neighbours (within radius, strictly) are
// marked visited and pushed. `scratch` borrows the grid's point pointers.
void GrowPart(CObjPointCloud& part, std::vector<CORVAPoint*>& stack, CObjPointCloudHashGrid& grid, float radius,
              CObjPointCloud& scratch)
{
    while (!stack.empty()) {
        CORVAPoint* p = stack.back();
        stack.pop_back();
        part.AddNewPoint(p->x, p->y, p->z);
        grid.CollectNeighbours(p, &scratch, radius);
        for (CORVAPoint* q : scratch.m_vPoints)
            if (q->mark == kUnvisited) {
                q->mark = 0;
                stack.push_back(q);
            }
        scratch.RemoveAllPoints();
    }
    part.ComputeBoundingBox();
}

}   // namespace

void CORVAEditFunc::SplitCloudIntoParts(CObjPointCloud& cloud, std::vector<std::unique_ptr<CObjPointCloud>>& parts,
                                        float radius)
{
    const size_t before = parts.size();
    const int n = cloud.GetNumPoints();
    if (n > 0) {
        const float spacing = cloud.GetAveragePointDistance();
        CObjPointCloudHashGrid* grid = cloud.GetHashGrid(spacing > 0.0f ? kSplitCellFactor * spacing : 0.0f);
        for (CORVAPoint* p : cloud.m_vPoints)
            if (p)
                p->mark = kUnvisited;
        CObjPointCloud scratch(0, 0);
        std::vector<CORVAPoint*> stack;
        for (CORVAPoint* seed : cloud.m_vPoints) {
            if (!seed || seed->mark != kUnvisited)
                continue;
            seed->mark = 0;
            stack.push_back(seed);
            auto part = std::make_unique<CObjPointCloud>(0, 1);
            if (grid)
                GrowPart(*part, stack, *grid, radius, scratch);
            else {
                // No grid to search: every point is a part of its own.
                part->AddNewPoint(seed->x, seed->y, seed->z);
                stack.clear();
                part->ComputeBoundingBox();
            }
            parts.push_back(std::move(part));
        }
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("Result: %d parts\n", static_cast<int>(parts.size() - before));
}

void CORVAEditFunc::CollectConnectedPoints(CObjPointCloud& output, std::vector<CORVAPoint*>& stack,
                                           CObjPointCloudHashGrid& grid, float radius)
{
    CObjPointCloud scratch(0, 0);
    GrowPart(output, stack, grid, radius, scratch);
}
