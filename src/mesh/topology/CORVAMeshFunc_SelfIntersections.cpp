// Self-intersection search: every edge of the mesh is walked through the
// triangle grid, and each triangle it passes through that shares no vertex
// with it is a place where the surface crosses itself. Two surfaces that
// only touch in a common vertex are not reported, nor are the edge's own
// triangles and fans, which every such walk meets.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "mesh/topology/MeshAdjacency.h"
#include "mesh/topology/StoppableLoop.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/grids/CORVAMeshGrid.h"

using orvena::mesh::LoopFailed;
using orvena::mesh::LoopFound;
using orvena::mesh::LoopRunning;

namespace {

// Names of the location codes of a crossing on the crossed triangle.
const char* const CrossingNames[7] = {"inside", "edge 0-1", "edge 1-2", "edge 2-0", "corner 0", "corner 1", "corner 2"};

const char* CrossingName(int32_t code) { return code >= 0 && code < 7 ? CrossingNames[code] : "unknown"; }

// One thread's query lists.
struct alignas(64) SearchScratch {
    std::vector<CORVAMeshTri*> triangles;
    std::vector<int32_t> locations;
    std::vector<float> points;
};

// When the caller wants the crossings: one block's points and log lines,
// made when the block finds its first crossing.
struct BlockCrossings {
    std::unique_ptr<CObjPtCloud> cloud;
    std::string text;
};

// Triangles per block of the search. The cost of a triangle's walks varies
// along the mesh (dense cells, long edges), so the threads take blocks as
// they come free; the blocks are joined in their order.
constexpr int64_t SearchBlock = 1024;

}   // namespace

int CORVAMeshFunc::FindSelfIntersections(CObjTriMesh& mesh, CObjPtCloud* outCloud)
{
    const int threads = orvena::mesh::ProcessorThreads();
    std::vector<SearchScratch> scratch(static_cast<size_t>(threads));
    ScopedStopwatch stopwatch(m_pMonitor, "");

    CORVAMeshEdges* edges = orvena::mesh::EnsureAdjacency(mesh);
    if (!edges) {
        stopwatch.Cancel();
        return -1;
    }
    const int64_t nT = mesh.GetNumTriangles();
    CORVAMeshGrid* grid = nT > 0 ? mesh.GetMeshGrid(mesh.GetAverageEdgeLength()) : nullptr;
    const CORVAMeshTri* triangles = mesh.m_vTriangles.data();
    std::vector<BlockCrossings> found(outCloud ? static_cast<size_t>((nT + SearchBlock - 1) / SearchBlock) : 0);

    const int32_t status =
        orvena::mesh::RunStoppableBlocks(nT, SearchBlock, threads, [&](int64_t c, int thread, int64_t block) {
            SearchScratch& w = scratch[static_cast<size_t>(thread)];
            const CORVAMeshTri& tri = triangles[c];
            for (int i = 0; i < 3; ++i) {
                const int32_t h = tri.Corner(i);
                const int32_t l = tri.Corner((i + 1) % 3);
                // A shared edge is walked once, from the side where it runs upwards.
                if (l < h && edges->GetNeighbourIndex(static_cast<int>(c), i) >= 0)
                    continue;
                w.triangles.clear();
                w.locations.clear();
                w.points.clear();
                // Only triangles that use neither h nor l come back.
                grid->IntersectEdgeParallel(h, l, w.triangles, w.locations, w.points);
                for (size_t j = 0; j < w.triangles.size(); ++j) {
                    const CORVAMeshTri& crossed = *w.triangles[j];
                    if (!outCloud)
                        return LoopFound;
                    BlockCrossings& mine = found[static_cast<size_t>(block)];
                    if (!mine.cloud)
                        mine.cloud = std::make_unique<CObjPtCloud>();
                    CORVAPt p;
                    p.x = w.points[3 * j];
                    p.y = w.points[3 * j + 1];
                    p.z = w.points[3 * j + 2];
                    p.tag = static_cast<int32_t>(3 * c + i);
                    mine.cloud->m_vPoints.push_back(p);
                    mine.text += StrPrintf("Edge %d-%d intersecting tri %d, %d, %d, type = %s\n", h, l, crossed.i0,
                                           crossed.i1, crossed.i2, CrossingName(w.locations[j]));
                }
            }
            return LoopRunning;
        });

    if (status == LoopFailed) {
        stopwatch.Cancel();
        return -1;
    }
    if (status == LoopFound) {
        stopwatch.SetLabel("Found self-intersection");
        return 1;
    }
    if (!outCloud) {
        stopwatch.SetLabel("Found 0 intersection points");
        return 0;
    }
    std::string block;
    for (BlockCrossings& b : found) {
        if (!b.cloud)
            continue;
        outCloud->AppendCloud(*b.cloud);
        block += b.text;
    }
    if (!block.empty() && m_pMonitor)
        m_pMonitor->Log(block);
    const int count = outCloud->GetNumPoints();
    stopwatch.SetLabel(StrPrintf("Found %d intersection points", count));
    if (count > 0)
        outCloud->ComputeBoundingBox();
    return count;
}
