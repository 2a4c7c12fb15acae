// Marching cubes on the voxel hash grid: one vertex on every grid edge whose
// end voxels lie on different sides, then per cube around such an edge the
// triangles of the classic table, joined through the edges' owner voxels.
// The passes run in parallel with static schedules; each thread's output is
// joined in thread order, so points, cubes and triangles come out in the
// same order on any number of threads.

#include <omp.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <exception>
#include <vector>

#include "core/CORVAMonitor.h"
#include "core/CORVAPt.h"
#include "objects/CORVAMeshTri.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "volume/grids/CMarchingCubes33.h"
#include "volume/grids/CORVAMCGrid.h"

namespace {

constexpr int CornerOffset[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                    {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
// Per cube edge: the axis of its vertex table and the corner whose voxel owns it.
constexpr int EdgeOwner[12][2] = {{0, 0}, {1, 1}, {0, 3}, {1, 0}, {0, 4}, {1, 5},
                                  {0, 7}, {1, 4}, {2, 0}, {2, 1}, {2, 2}, {2, 3}};
// Cubes around an edge of each axis: offsets of their smallest nodes.
constexpr int AroundEdge[3][4][3] = {{{0, 0, 0}, {0, -1, 0}, {0, -1, -1}, {0, 0, -1}},
                                     {{0, 0, 0}, {-1, 0, 0}, {-1, 0, -1}, {0, 0, -1}},
                                     {{0, 0, 0}, {-1, 0, 0}, {-1, -1, 0}, {0, -1, 0}}};

constexpr uint32_t PointColour = 0x00D0D0C0u;

int MesherThreads()
{
    const int over = orvena::objects::GetMeshLoopThreadOverride();
    return over > 0 ? over : omp_get_num_procs();
}

bool Outside(const CMCVoxel& v) { return v.ex > 0.0f; }

struct ThreadPoints {
    std::vector<CORVAPt> points;
    std::vector<int32_t> crossings[3];
};

struct ThreadTriangles {
    std::vector<CORVAMeshTri> triangles;
    int32_t dropped = 0;
};

std::string Format(const char* format, int32_t n)
{
    char text[96];
    std::snprintf(text, sizeof text, format, n);
    return text;
}

}   // namespace

int32_t CORVAMCGrid::MeshMarchingCubes(CObjTriMesh& mesh)
{
    CORVAMonitor* monitor = m_pMonitor;
    ScopedStopwatch total(monitor, "Tot meshing");
    const auto n = static_cast<int32_t>(voxels.size());
    const int threads = MesherThreads();
    std::atomic<int> status{0};

    // 1. Crossing points, x before y before z per voxel, in store order.
    std::vector<ThreadPoints> local(static_cast<size_t>(threads));
    ScopedStopwatch pointTime(monitor, "");
#pragma omp parallel num_threads(threads)
    {
        ThreadPoints& mine = local[static_cast<size_t>(omp_get_thread_num())];
#pragma omp for schedule(static)
        for (int32_t p = 0; p < n; ++p) {
            if (status != 0)
                continue;
            try {
                const CMCVoxel& v = voxels[static_cast<size_t>(p)];
                const bool out = Outside(v);
                const float corner[3] = {origin[0] + static_cast<float>(v.x) * cellSize,
                                         origin[1] + static_cast<float>(v.y) * cellSize,
                                         origin[2] + static_cast<float>(v.z) * cellSize};
                const float values[3] = {v.ex, v.ey, v.ez};
                for (int a = 0; a < 3; ++a) {
                    const CMCVoxel* w = FindVoxel(v.x + (a == 0), v.y + (a == 1), v.z + (a == 2));
                    if (!w || Outside(*w) == out)
                        continue;
                    CORVAPt pt;
                    pt.x = corner[0];
                    pt.y = corner[1];
                    pt.z = corner[2];
                    (a == 0 ? pt.x : (a == 1 ? pt.y : pt.z)) += std::fabs(values[a]);
                    pt.colour = PointColour;
                    pt.tag = 3 * p + a;
                    mine.points.push_back(pt);
                    mine.crossings[a].push_back(p);
                }
            } catch (...) {
                status = -1;
            }
        }
    }
    if (status != 0) {
        pointTime.Cancel();
        if (monitor)
            monitor->LogString("Marching cubes: the crossing pass failed\n");
        return -1;
    }
    std::vector<int32_t> crossings[3];
    const int32_t firstPoint = mesh.GetNumPoints();
    for (ThreadPoints& t : local) {
        mesh.m_vPoints.insert(mesh.m_vPoints.end(), t.points.begin(), t.points.end());
        for (int a = 0; a < 3; ++a)
            crossings[a].insert(crossings[a].end(), t.crossings[a].begin(), t.crossings[a].end());
    }
    local.clear();
    pointTime.SetLabel(Format("  Calculated %d points", mesh.GetNumPoints() - firstPoint));
    pointTime.Stop();

    ScopedStopwatch cubeTime(monitor, "");
    // 3. Vertex of each voxel's +x, +y, +z edge.
    std::vector<int32_t> table[3];
    for (auto& t : table)
        t.assign(static_cast<size_t>(n), -1);
    const int32_t nPoints = mesh.GetNumPoints() - firstPoint;
    const CORVAPt* points = mesh.m_vPoints.data() + firstPoint;
#pragma omp parallel for schedule(static) num_threads(threads) if (nPoints > 20000)
    for (int32_t q = 0; q < nPoints; ++q) {
        const int32_t tag = points[q].tag;
        table[tag % 3][static_cast<size_t>(tag / 3)] = firstPoint + q;
    }

    // 4. The cubes around the crossed edges, each once. Nodes without a
    // voxel get one for the time of the walk to carry the mark.
    std::vector<std::array<int32_t, 3>> cubes;
    {
        const std::vector<int32_t> savedHeads = hashHeads;
        std::vector<int32_t> savedNext(static_cast<size_t>(n));
        for (int32_t p = 0; p < n; ++p) {
            savedNext[static_cast<size_t>(p)] = voxels[static_cast<size_t>(p)].hashNext;
            voxels[static_cast<size_t>(p)].flag = 0;
        }
        for (int a = 0; a < 3; ++a)
            for (const int32_t p : crossings[a]) {
                const CMCVoxel v = voxels[static_cast<size_t>(p)];
                for (const auto& o : AroundEdge[a]) {
                    const std::array<int32_t, 3> node = {v.x + o[0], v.y + o[1], v.z + o[2]};
                    bool added = false;
                    CMCVoxel* c = FindOrAddVoxel(node[0], node[1], node[2], added);
                    if (!c || (!added && c->flag != 0))
                        continue;
                    cubes.push_back(node);
                    c->flag = 1;
                }
            }
        voxels.resize(static_cast<size_t>(n));
        hashHeads = savedHeads;
        for (int32_t p = 0; p < n; ++p)
            voxels[static_cast<size_t>(p)].hashNext = savedNext[static_cast<size_t>(p)];
    }
    if (monitor)
        monitor->LogFormat("  Calculated %d cubes intersecting surface\n", static_cast<int32_t>(cubes.size()));

    // 5. Triangles of each cube, in cube-list order.
    const auto nCubes = static_cast<int32_t>(cubes.size());
    std::vector<ThreadTriangles> pieces(static_cast<size_t>(threads));
#pragma omp parallel num_threads(threads)
    {
        ThreadTriangles& mine = pieces[static_cast<size_t>(omp_get_thread_num())];
#pragma omp for schedule(static)
        for (int32_t c = 0; c < nCubes; ++c) {
            if (status != 0)
                continue;
            try {
                const std::array<int32_t, 3>& node = cubes[static_cast<size_t>(c)];
                const CMCVoxel* corners[8];
                for (int k = 0; k < 8; ++k)
                    corners[k] = FindVoxel(node[0] + CornerOffset[k][0], node[1] + CornerOffset[k][1],
                                           node[2] + CornerOffset[k][2]);
                float values[8];
                GetCubeCornerSigns(corners, values);
                unsigned config = 0;
                for (int k = 0; k < 8; ++k)
                    config |= (values[k] > 0.0f ? 1u : 0u) << k;
                const CMarchingCubes33::TableRow& row = CMarchingCubes33::ClassicTableRow(static_cast<uint8_t>(config));
                for (int t = 0; t + 2 < 16 && row[static_cast<size_t>(t)] >= 0; t += 3) {
                    int32_t ids[3];
                    bool valid = true;
                    for (int k = 0; k < 3; ++k) {
                        const int e = row[static_cast<size_t>(t + k)];
                        const CMCVoxel* owner = corners[EdgeOwner[e][1]];
                        ids[k] = owner ? table[EdgeOwner[e][0]][static_cast<size_t>(Position(owner))] : -1;
                        valid = valid && ids[k] >= 0;
                    }
                    if (!valid) {
                        ++mine.dropped;
                        continue;
                    }
                    mine.triangles.emplace_back(ids[0], ids[1], ids[2]);
                }
            } catch (...) {
                status = -1;
            }
        }
    }
    if (status != 0) {
        cubeTime.Cancel();
        if (monitor)
            monitor->LogString("Marching cubes: the triangle pass failed\n");
        return -1;
    }
    int32_t dropped = 0;
    for (ThreadTriangles& t : pieces) {
        mesh.m_vTriangles.insert(mesh.m_vTriangles.end(), t.triangles.begin(), t.triangles.end());
        dropped += t.dropped;
    }
    pieces.clear();
    if (dropped > 0 && monitor)
        monitor->LogFormat("  %d triangles on edges without a vertex left out\n", dropped);
    cubeTime.SetLabel(Format("  Calculating %d tris", mesh.GetNumTriangles()));
    cubeTime.Stop();
    mesh.ComputeBoundingBox();
    mesh.RebuildMeshEdges();
    mesh.UpdateNormals(false);
    return 0;
}
