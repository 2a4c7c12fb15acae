// Marching cubes on the sparse voxel grid: one mesh vertex on every crossed
// grid edge, placed by the lower voxel's edge value, and per surface cube the
// triangles of the classic marching cubes table (Lorensen and Cline), joined
// through the grid edges. Shares the cube list and the corner signs with the
// dual mesher; like it, the output does not depend on the thread count.

#include <omp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "core/CORVAMonitor.h"
#include "core/CORVAPt.h"
#include "objects/CORVAMeshTri.h"
#include "volume/grids/CMarchingCubes33.h"
#include "volume/grids/CORVAExtMCGrid.h"
#include "volume/grids/DualMCGridSupport.h"
#include "volume/grids/DualMCTable.h"

using orvena::volume::DualMCEdgeAxis;
using orvena::volume::DualMCEdgeCorners;
using namespace orvena::volume::detail;

int CORVAExtMCGrid::MeshMarchingCubes(CObjTriMesh& mesh)
{
    CORVAMonitor* monitor = GetMonitor();
    if (RefuseFilledMesh(monitor, mesh, "Meshing marching cubes"))
        return -1;
    MesherTimers timers(monitor);
    const float s = cellSize;
    std::atomic<int> status{0};
    VoxelIndex index;
    try {
        index.Build(*this);
    } catch (...) {
        return -1;
    }

    // 1. A vertex on every crossed edge whose two voxels exist, in store
    // order (x before y before z per voxel). Each block of voxels first marks
    // its voxels' crossed edges, then writes their vertices at the block's
    // offset; 2. with them, per axis and voxel, the vertex on the voxel's
    // edge and the list of voxels with a crossed edge.
    const size_t n = voxels.size();
    // Every voxel writes its three entries: left uninitialised.
    std::unique_ptr<int32_t[]> maps[3];
    std::vector<int32_t> lists[3];
    {
        const int threads = LoopThreads(n);
        std::unique_ptr<uint8_t[]> crossed;
        try {
            crossed.reset(new uint8_t[n]);
            for (auto& map : maps)
                map.reset(new int32_t[n]);
        } catch (...) {
            return -1;
        }
        uint8_t* marks = crossed.get();
        MarkCrossedEdges(*this, index, threads, marks, [](int32_t, int) { return true; });
        // Offsets of the blocks' vertices and list entries.
        const std::vector<std::array<int64_t, 4>> offsets = MarkedEdgeOffsets(marks, n, threads, {0, 0, 0, 0});
        const auto& totals = offsets.back();
        try {
            mesh.m_vPoints.resize(static_cast<size_t>(totals[3]));
            for (int a = 0; a < 3; ++a)
                lists[a].resize(static_cast<size_t>(totals[a]));
        } catch (...) {
            return -1;
        }
        CORVAPt* out = mesh.m_vPoints.data();
        int32_t* const listData[3] = {lists[0].data(), lists[1].data(), lists[2].data()};
        WriteMarkedEdges(
            threads, offsets, marks, n, listData,
            [&](int64_t p) {
                for (int a = 0; a < 3; ++a)
                    maps[a][static_cast<size_t>(p)] = -1;
            },
            [&](int64_t p, int a, int64_t point) {
                const CExtMCVoxel& v = voxels[static_cast<size_t>(p)];
                const float values[3] = {v.ex, v.ey, v.ez};
                CORVAPt& vertex = out[point];
                vertex.x = v.x * s;
                vertex.y = v.y * s;
                vertex.z = v.z * s;
                (&vertex.x)[a] += std::fabs(values[a]);
                vertex.colour = CORVAPt::DefaultColour;
                vertex.tag = static_cast<int32_t>(3 * p + a);
                maps[a][static_cast<size_t>(p)] = static_cast<int32_t>(point);
            });
    }
    timers.Step(FormatCount("  Calculated %d points", mesh.GetNumPoints()));

    std::vector<int32_t> cubes;
    if (!CollectCubesStep(*this, lists, cubes, timers))
        return -1;
    const size_t nCubes = cubes.size() / 3;

    // 4. Triangles of the classic table per cube. A corner filled from its
    // neighbour can make the table name an edge that has no vertex (its
    // other voxel, or its lower voxel, is missing): that triangle is left
    // out, so no triangle names a vertex that does not exist.
    {
        const int threads = LoopThreads(nCubes);
        std::unique_ptr<uint8_t[]> outside;
        try {
            outside = OutsideFlags(*this, threads);
        } catch (...) {
            return -1;
        }
        // Each thread keeps its triangles as corner triples (12 bytes, not
        // a mesh triangle's 40); they are written into the mesh in place.
        struct Local {
            std::vector<int32_t> corners;
            int32_t skipped = 0;
        };
        std::vector<Local> local(static_cast<size_t>(threads));
        const auto count = static_cast<int64_t>(nCubes);
        // About two triangles per cube on a smooth surface. Reserved before
        // the threads start: large allocations do not run well side by side.
        try {
            for (Local& l : local)
                l.corners.reserve(static_cast<size_t>(6 * (count / threads + 1) + 192));
        } catch (...) {
            return -1;
        }
#pragma omp parallel num_threads(threads)
        {
            const int64_t team = omp_get_num_threads();
            const int64_t me = omp_get_thread_num();
            Local& mine = local[static_cast<size_t>(me)];
            for (int64_t c = count * me / team; c < count * (me + 1) / team && !Failed(status); ++c) {
                try {
                    const int32_t* cube = &cubes[3 * static_cast<size_t>(c)];
                    int32_t corners[8];
                    CornerPositions(index, cube[0], cube[1], cube[2], corners);
                    const CMarchingCubes33::TableRow& row =
                        CMarchingCubes33::ClassicTableRow(CornerConfig(outside.get(), corners));
                    for (int t = 0; t + 2 < 16 && row[static_cast<size_t>(t)] >= 0; t += 3) {
                        int32_t ids[3];
                        bool valid = true;
                        for (int k = 0; k < 3; ++k) {
                            const int e = row[static_cast<size_t>(t + k)];
                            const int32_t lower = corners[DualMCEdgeCorners[e][0]];
                            ids[k] = lower >= 0 ? maps[DualMCEdgeAxis[e]][static_cast<size_t>(lower)] : -1;
                            valid = valid && ids[k] >= 0;
                        }
                        if (!valid) {
                            ++mine.skipped;
                            continue;
                        }
                        mine.corners.insert(mine.corners.end(), ids, ids + 3);
                    }
                } catch (...) {
                    SetFailed(status);
                }
            }
        }
        if (Failed(status))
            return -1;
        size_t triangles = 0;
        int32_t skipped = 0;
        std::vector<size_t> offsets(local.size() + 1, 0);
        for (size_t t = 0; t < local.size(); ++t) {
            offsets[t + 1] = offsets[t] + local[t].corners.size() / 3;
            skipped += local[t].skipped;
        }
        triangles = offsets.back();
        try {
            mesh.m_vTriangles.resize(triangles);
        } catch (...) {
            return -1;
        }
        CORVAMeshTri* out = mesh.m_vTriangles.data();
        const auto parts = static_cast<int64_t>(local.size());
#pragma omp parallel for schedule(static, 1) num_threads(threads)
        for (int64_t t = 0; t < parts; ++t) {
            const std::vector<int32_t>& ids = local[static_cast<size_t>(t)].corners;
            CORVAMeshTri* tri = out + offsets[static_cast<size_t>(t)];
            for (size_t k = 0; k < ids.size(); k += 3, ++tri) {
                tri->i0 = ids[k];
                tri->i1 = ids[k + 1];
                tri->i2 = ids[k + 2];
            }
        }
        if (skipped > 0 && monitor)
            monitor->LogFormat("  %d triangles on edges without a vertex left out\n", skipped);
    }
    timers.Step(FormatCount("  Calculating %d tris", mesh.GetNumTriangles()));

    ComputeBoundingBoxInParallel(mesh);
    mesh.UpdateNormals(false);
    timers.Step("  Normals");
    timers.Finish("Tot meshing");
    return 0;
}
