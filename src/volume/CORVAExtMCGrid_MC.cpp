// Marching cubes on the sparse voxel grid: one mesh vertex on every crossed
// grid edge, placed by the lower voxel's edge value, and per surface cube the
// triangles of the classic marching cubes table (Lorensen and Cline), joined
// through the grid edges. Shares the cube list and the corner signs with the
// dual mesher; like it, the output does not depend on the thread count.

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/CORVAMonitor.h"
#include "core/CORVAPt.h"
#include "objects/CORVAMeshTri.h"
#include "volume/CMarchingCubes33.h"
#include "volume/CORVAExtMCGrid.h"
#include "volume/DualMCGridSupport.h"
#include "volume/DualMCTable.h"

using orvena::volume::DualMCEdgeAxis;
using orvena::volume::DualMCEdgeCorners;
using namespace orvena::volume::detail;

namespace {

std::string FormatCount(const char* format, long long n)
{
    char text[200];
    std::snprintf(text, sizeof text, format, n);
    return text;
}

}   // namespace

int CORVAExtMCGrid::MeshMarchingCubes(CObjTriMesh& mesh)
{
    CORVAMonitor* monitor = GetMonitor();
    if (mesh.GetNumPoints() != 0 || mesh.GetNumTriangles() != 0) {
        if (monitor)
            monitor->LogString("Meshing marching cubes: the target mesh is not empty\n");
        return -1;
    }
    const int total = monitor ? monitor->StartTimer() : -1;
    int step = monitor ? monitor->StartTimer() : -1;
    const auto stopStep = [&](const std::string& label) {
        if (monitor) {
            monitor->StopTimer(step, label);
            step = monitor->StartTimer();
        }
    };
    const float s = cellSize;
    std::atomic<int> status{0};
    VoxelIndex index;
    try {
        index.Build(*this);
    } catch (...) {
        return -1;
    }

    // 1. A vertex on every crossed edge whose two voxels exist, in store
    // order (x before y before z per voxel).
    {
        const size_t n = voxels.size();
        const int threads = LoopThreads(n);
        struct Local {
            std::vector<CORVAPt> vertices;
        };
        std::vector<Local> local(static_cast<size_t>(threads));
        const auto count = static_cast<int64_t>(n);
#pragma omp parallel num_threads(threads)
        {
            const int64_t team = omp_get_num_threads();
            const int64_t me = omp_get_thread_num();
            Local& mine = local[static_cast<size_t>(me)];
            for (int64_t p = count * me / team; p < count * (me + 1) / team && !Failed(status); ++p) {
                try {
                    const CExtMCVoxel& v = voxels[static_cast<size_t>(p)];
                    const bool outside = v.ex > 0.0f;
                    const float values[3] = {v.ex, v.ey, v.ez};
                    for (int a = 0; a < 3; ++a) {
                        const int32_t nb = index.Find(v.x + (a == 0), v.y + (a == 1), v.z + (a == 2));
                        if (nb < 0 || (voxels[static_cast<size_t>(nb)].ex > 0.0f) == outside)
                            continue;
                        CORVAPt vertex;
                        vertex.x = v.x * s;
                        vertex.y = v.y * s;
                        vertex.z = v.z * s;
                        (&vertex.x)[a] += std::fabs(values[a]);
                        vertex.colour = CORVAPt::DefaultColour;
                        vertex.tag = static_cast<int32_t>(3 * p + a);
                        mine.vertices.push_back(vertex);
                    }
                } catch (...) {
                    SetFailed(status);
                }
            }
        }
        if (Failed(status))
            return -1;
        size_t vertices = 0;
        for (const Local& l : local)
            vertices += l.vertices.size();
        std::vector<const std::vector<CORVAPt>*> parts;
        for (const Local& l : local)
            parts.push_back(&l.vertices);
        mesh.m_vPoints.reserve(vertices);
        JoinInOrder(mesh.m_vPoints, parts);
    }
    stopStep(FormatCount("  Calculated %d points", mesh.GetNumPoints()));

    // 2. Per axis and voxel, the vertex on the voxel's edge; 3. the cube list.
    std::vector<int32_t> maps[3];
    std::vector<int32_t> lists[3];
    for (int a = 0; a < 3; ++a)
        maps[a].assign(voxels.size(), -1);
    const int32_t nVertices = mesh.GetNumPoints();
    for (int32_t v = 0; v < nVertices; ++v) {
        const int32_t tag = mesh.m_vPoints[static_cast<size_t>(v)].tag;
        maps[tag % 3][static_cast<size_t>(tag / 3)] = v;
        lists[tag % 3].push_back(tag / 3);
    }
    std::vector<int32_t> cubes;
    CollectCubes(*this, lists[0], lists[1], lists[2], cubes);
    const size_t nCubes = cubes.size() / 3;
    stopStep(FormatCount("  Calculated %d cubes intersecting surface", static_cast<long long>(nCubes)));

    // 4. Triangles of the classic table per cube. A corner filled from its
    // neighbour can make the table name an edge that has no vertex (its
    // other voxel, or its lower voxel, is missing): that triangle is left
    // out, so no triangle names a vertex that does not exist.
    {
        const int threads = LoopThreads(nCubes);
        struct Local {
            std::vector<CORVAMeshTri> triangles;
            int32_t skipped = 0;
        };
        std::vector<Local> local(static_cast<size_t>(threads));
        const auto count = static_cast<int64_t>(nCubes);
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
                        CMarchingCubes33::ClassicTableRow(CornerConfig(*this, corners));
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
                        mine.triangles.emplace_back(ids[0], ids[1], ids[2]);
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
        for (const Local& l : local) {
            triangles += l.triangles.size();
            skipped += l.skipped;
        }
        std::vector<const std::vector<CORVAMeshTri>*> parts;
        for (const Local& l : local)
            parts.push_back(&l.triangles);
        mesh.m_vTriangles.reserve(triangles);
        JoinInOrder(mesh.m_vTriangles, parts);
        if (skipped > 0 && monitor)
            monitor->LogFormat("  %d triangles on edges without a vertex left out\n", skipped);
    }
    stopStep(FormatCount("  Calculating %d tris", mesh.GetNumTriangles()));

    mesh.ComputeBoundingBox();
    mesh.UpdateNormals(false);
    stopStep("  Normals");
    if (monitor)
        monitor->StopTimer(total, "Tot meshing");
    return 0;
}
