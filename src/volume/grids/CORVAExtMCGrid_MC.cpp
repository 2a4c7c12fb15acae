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

#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAPt.h"
#include "core/DefaultInitAllocator.h"
#include "objects/CORVAMeshTri.h"
#include "volume/grids/CMarchingCubes33.h"
#include "volume/grids/CORVAExtMCGrid.h"
#include "volume/grids/DualMCGridSupport.h"
#include "volume/grids/DualMCTable.h"

using orvena::volume::DualMCEdgeAxis;
using orvena::volume::DualMCEdgeCorners;
using namespace orvena::volume::detail;

// The voxels with a crossed edge along one axis: filled in parallel after
// sizing, so left unwritten by the sizing.
using EntryList = std::vector<int32_t, orvena::core::DefaultInitAllocator<int32_t>>;

namespace {

// At most five triangles per cube.
constexpr size_t MaxCubeCorners = 15;

// Configuration of a cube from its corner voxels: CornerConfig, read
// directly when all eight exist (each corner then has its own sign).
inline uint8_t CubeConfig(const uint8_t* outside, const int32_t corners[8])
{
    if ((corners[0] | corners[1] | corners[2] | corners[3] | corners[4] | corners[5] | corners[6] | corners[7]) < 0)
        return CornerConfig(outside, corners);
    unsigned config = 0;
    for (int c = 0; c < 8; ++c)
        config |= static_cast<unsigned>(outside[corners[c]]) << c;
    return static_cast<uint8_t>(config);
}

// Per configuration its crossed edges (bit e: the corners of edge e differ).
constexpr std::array<uint16_t, 256> CrossedEdgeMasks()
{
    std::array<uint16_t, 256> masks{};
    for (unsigned config = 0; config < 256; ++config)
        for (int e = 0; e < 12; ++e)
            if (((config >> DualMCEdgeCorners[e][0]) ^ (config >> DualMCEdgeCorners[e][1])) & 1u)
                masks[config] = static_cast<uint16_t>(masks[config] | (1u << e));
    return masks;
}
constexpr std::array<uint16_t, 256> kCrossedEdges = CrossedEdgeMasks();

// The vertices on the cube's twelve edges (-1 for none). A cube with all
// eight corners has a vertex exactly on its crossed edges (its corners' own
// signs make the configuration, as they make the edges' marks), so only
// those are looked up; a cube with a missing corner looks up every edge
// whose lower corner exists.
inline void CubeEdgeVertices(const int32_t corners[8], uint8_t config, const int32_t* const maps[3],
                             int32_t edgeVertex[12])
{
    const bool complete =
        (corners[0] | corners[1] | corners[2] | corners[3] | corners[4] | corners[5] | corners[6] | corners[7]) >= 0;
    if (complete) {
        for (int e = 0; e < 12; ++e)
            edgeVertex[e] = -1;
        for (unsigned crossed = kCrossedEdges[config]; crossed != 0; crossed &= crossed - 1) {
            const int e = __builtin_ctz(crossed);
            edgeVertex[e] = maps[DualMCEdgeAxis[e]][corners[DualMCEdgeCorners[e][0]]];
        }
        return;
    }
    for (int e = 0; e < 12; ++e) {
        const int32_t lower = corners[DualMCEdgeCorners[e][0]];
        edgeVertex[e] = lower >= 0 ? maps[DualMCEdgeAxis[e]][lower] : -1;
    }
}

// Writes the classic table's triangles of the cube with this configuration
// and these edge vertices as vertex triples at out (room for
// MaxCubeCorners); a triangle on an edge without a vertex is left out and
// counted. Returns the triangles written.
inline int WriteCubeTriangles(uint8_t config, const int32_t edgeVertex[12], int32_t* out, int32_t& skipped)
{
    const CMarchingCubes33::TableRow& row = CMarchingCubes33::ClassicTableRow(config);
    int written = 0;
    for (int t = 0; t + 2 < 16 && row[static_cast<size_t>(t)] >= 0; t += 3) {
        int32_t* ids = out + 3 * written;
        bool valid = true;
        for (int k = 0; k < 3; ++k) {
            ids[k] = edgeVertex[row[static_cast<size_t>(t + k)]];
            valid = valid && ids[k] >= 0;
        }
        if (valid)
            ++written;
        else
            ++skipped;
    }
    return written;
}

// Appends the classic table's triangles of the cube with these corner
// voxels as vertex triples; a triangle on an edge without a vertex is left
// out and counted.
inline void AppendCubeTriangles(const int32_t corners[8], const uint8_t* outside,
                                const std::unique_ptr<int32_t[]> maps[3], std::vector<int32_t>& out, int32_t& skipped)
{
    const CMarchingCubes33::TableRow& row = CMarchingCubes33::ClassicTableRow(CornerConfig(outside, corners));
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
            ++skipped;
            continue;
        }
        out.insert(out.end(), ids, ids + 3);
    }
}

// The box of a block of points, from its first point on (std::min and
// std::max as CObjTriMesh::ComputeBoundingBox folds them).
struct PointBox {
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    bool any = false;
    void Add(const CORVAPt* begin, const CORVAPt* end)
    {
        if (begin == end)
            return;
        lo[0] = hi[0] = begin->x;
        lo[1] = hi[1] = begin->y;
        lo[2] = hi[2] = begin->z;
        any = true;
        for (const CORVAPt* p = begin; p < end; ++p) {
            lo[0] = std::min(lo[0], p->x);
            hi[0] = std::max(hi[0], p->x);
            lo[1] = std::min(lo[1], p->y);
            hi[1] = std::max(hi[1], p->y);
            lo[2] = std::min(lo[2], p->z);
            hi[2] = std::max(hi[2], p->z);
        }
    }
};

// The blocks' boxes joined in their order as the mesh's box (the box of
// CObjTriMesh::ComputeBoundingBox); no point: the box of an empty mesh.
void SetJoinedBox(const std::vector<PointBox>& boxes, CObjTriMesh& mesh)
{
    PointBox total;
    for (const PointBox& b : boxes) {
        if (!b.any)
            continue;
        if (!total.any) {
            total = b;
            continue;
        }
        for (int a = 0; a < 3; ++a) {
            total.lo[a] = std::min(total.lo[a], b.lo[a]);
            total.hi[a] = std::max(total.hi[a], b.hi[a]);
        }
    }
    if (!total.any) {
        mesh.ComputeBoundingBox();
        return;
    }
    mesh.SetBoundingBox(total.lo[0], total.hi[0], total.lo[1], total.hi[1], total.lo[2], total.hi[2]);
}

// The cubes' triangles through a sweep of the cube set in (x, y, z) order:
// each cube's corners come from cursors that walk up the four voxel columns
// around its column, its triangles are kept under its rank, and they are
// copied into the mesh in the order of the cube list with their normals,
// and the vertex normals of CObjTriMesh::ComputeVertexNormals follow. The
// list's order comes from the sweep itself: a cube is listed where the lists
// first reach it, at its first crossed edge along the lowest axis (lists[a]
// ascend in store position), from its position around that edge; the sweep
// files the cube under that edge's vertex and position, and a walk over the
// lists' vertices meets the cubes in list order. The triangles and their
// order are those of the cube-by-cube loop. 0, or -1 when memory ran out.
template <class Beside, class PointBlock>
int SweepCubeTriangles(const CORVAExtMCGrid& grid, const VoxelIndex& index, const SurfaceCubeSet& set,
                       const EntryList lists[3], const uint8_t* outside, const std::unique_ptr<int32_t[]> maps[3],
                       size_t nPoints, int threads, CObjTriMesh& mesh, int32_t& skipped, Beside beside,
                       int64_t pointBlocks, int64_t voxelCount, PointBlock writePointBlock)
{
    const CubeBox& box = set.Box();
    const auto slabs = static_cast<int64_t>(box.span[0]);
    const uint64_t slabBits = box.span[1] * box.span[2];
    const uint32_t nSet = set.Count();
    std::vector<uint32_t> slabFirst(static_cast<size_t>(slabs) + 1);
    for (int64_t sx = 0; sx <= slabs; ++sx)
        slabFirst[static_cast<size_t>(sx)] = set.RankAt(static_cast<uint64_t>(sx) * slabBits);
    // Each slab writes its cubes' triangles (vertex triples) from the place
    // of its first cube's room on, and per cube (rank) its first triangle
    // and their number: only the pages written are ever touched.
    std::unique_ptr<int32_t[]> room(new int32_t[MaxCubeCorners * (static_cast<size_t>(nSet) + 1)]);
    std::unique_ptr<uint32_t[]> start(new uint32_t[static_cast<size_t>(nSet) + 1]);
    std::unique_ptr<uint8_t[]> countOf(new uint8_t[static_cast<size_t>(nSet) + 1]);
    int32_t* spatial = room.get();
    // The large scratch tables on huge pages where the system allows: far
    // fewer page faults as the threads first write them.
    orvena::mesh::AdviseHugePages(spatial, MaxCubeCorners * (static_cast<size_t>(nSet) + 1) * sizeof(int32_t));
    uint32_t* first = start.get();
    uint8_t* counts = countOf.get();
    const int32_t* const mapData[3] = {maps[0].get(), maps[1].get(), maps[2].get()};
    std::vector<int32_t> slabSkipped(static_cast<size_t>(slabs), 0);
    std::vector<uint32_t> slabTriangles(static_cast<size_t>(slabs), 0);
    // Per vertex and position around its edge, the cube there.
    const int32_t* const listData[3] = {lists[0].data(), lists[1].data(), lists[2].data()};
    const size_t listSizes[3] = {lists[0].size(), lists[1].size(), lists[2].size()};
    // On several threads its table is zeroed by the sweep's team (a serial
    // clear of megabytes of reused heap memory otherwise).
    CubeFiling filing(grid, nPoints, mapData, listData, listSizes, threads == 1);
    // The triangles' storage is constructed beside the sweep, before their
    // number is known, for as many triangles as a closed surface through
    // these vertices has (twice the vertex count, less the Euler
    // characteristic's share); the few more or fewer are made or dropped
    // after the sweep. Its construction (one thread) so no longer holds up
    // the pass after the sweep; the capacity leaves a margin so that the
    // correction seldom moves the storage.
    const size_t expected = std::min<size_t>(2 * nPoints, static_cast<size_t>(MaxCubeCorners / 3) * nSet);
    try {
        mesh.m_vTriangles.reserve(expected + expected / 16 + 64);
    } catch (...) {
        return -1;
    }
    void* storage = mesh.m_vTriangles.data();
    const size_t bytes = expected * sizeof(CORVAMeshTri);
    orvena::mesh::AdviseHugePages(storage, mesh.m_vTriangles.capacity() * sizeof(CORVAMeshTri));
    // The vertices' storage, reserved for nPoints and not yet touched.
    void* pointStorage = mesh.m_vPoints.data();
    const size_t pointBytes = mesh.m_vPoints.capacity() >= nPoints ? nPoints * sizeof(CORVAPt) : 0;
    // The pages of both storages are first touched by all threads; then one
    // thread runs `beside` (the points' construction, which needs no slab)
    // and another the triangles' construction while the others start on the
    // slabs; each joins them when done.
    std::atomic<int> status{0};
#pragma omp parallel num_threads(threads)
    {
        if (threads > 1) {
            orvena::mesh::TouchPageShare(storage, bytes, omp_get_thread_num(), omp_get_num_threads());
            orvena::mesh::TouchPageShare(pointStorage, pointBytes, omp_get_thread_num(), omp_get_num_threads());
            filing.ZeroShare(omp_get_thread_num(), omp_get_num_threads());
#pragma omp barrier
        }
#pragma omp single nowait
        {
            try {
                beside();
            } catch (...) {
                SetFailed(status);
            }
        }
        // Within the capacity reserved: resize does not allocate.
#pragma omp single nowait
        mesh.m_vTriangles.resize(expected);
#pragma omp for schedule(dynamic, 1) nowait
        for (int64_t sx = 0; sx < slabs; ++sx) {
            const uint32_t slabStart = MaxCubeCorners / 3 * slabFirst[static_cast<size_t>(sx)];
            uint32_t at = slabStart;
            int32_t& mineSkipped = slabSkipped[static_cast<size_t>(sx)];
            CubeCornerCursor cursor(index);
            set.ForEachInSlab(static_cast<uint64_t>(sx), [&](uint32_t rank, int32_t i, int32_t j, int32_t k) {
                int32_t corners[8];
                cursor.Corners(i, j, k, corners);
                // The upper corners are the next cube's lower ones where the
                // column goes on: their edges' vertices fetched ahead.
                for (int c = 4; c < 8; ++c)
                    if (corners[c] >= 0)
                        for (int a = 0; a < 3; ++a)
                            __builtin_prefetch(mapData[a] + corners[c]);
                const uint8_t config = CubeConfig(outside, corners);
                int32_t edgeVertex[12];
                CubeEdgeVertices(corners, config, mapData, edgeVertex);
                const int n = WriteCubeTriangles(config, edgeVertex, spatial + 3 * static_cast<size_t>(at),
                                                 mineSkipped);
                first[rank] = at;
                counts[rank] = static_cast<uint8_t>(n);
                at += static_cast<uint32_t>(n);
                const int32_t cube[3] = {i, j, k};
                filing.FileEdges(rank, cube, corners, edgeVertex);
            });
            slabTriangles[static_cast<size_t>(sx)] = at - slabStart;
        }
    }
    if (Failed(status))
        return -1;
    size_t nTriangles = 0;
    for (int64_t sx = 0; sx < slabs; ++sx) {
        skipped += slabSkipped[static_cast<size_t>(sx)];
        nTriangles += slabTriangles[static_cast<size_t>(sx)];
    }

    // The lists' entries in blocks: the ranks and triangle counts of the
    // cubes filed under their vertices, then the triangles at each block's
    // place with their normals, as CObjTriMesh::ComputeTriangleNormals makes
    // them.
    const int64_t nEntries = filing.Entries();
    const int64_t blocks = LoopBlocks(threads, nEntries);
    std::vector<size_t> blockCount(static_cast<size_t>(blocks) + 1, 0);
    // The triangles' storage to their number (a shrink, or a short growth).
    try {
        mesh.m_vTriangles.resize(nTriangles);
    } catch (...) {
        return -1;
    }
    CORVAMeshTri* out = mesh.m_vTriangles.data();
    const CORVAPt* points = mesh.m_vPoints.data();
    CORVAPt* vertices = mesh.m_vPoints.data();
    const auto nVertices = static_cast<int64_t>(mesh.m_vPoints.size());
    // The entries' triangles of one block counted.
    const auto countBlock = [&](int64_t block) {
        const int64_t begin = nEntries * block / blocks, end = nEntries * (block + 1) / blocks;
        size_t n = 0;
        for (int64_t e = begin; e < end; ++e) {
            const uint32_t* at = filing.EntrySlots(e);
            for (int o = 0; o < 4; ++o)
                if (at[o] & ListedFlag)
                    n += counts[(at[o] & ~ListedFlag) - 1];
        }
        blockCount[static_cast<size_t>(block) + 1] = n;
    };
    // Blocks as in the counting pass. The normals follow the corners in
    // runs of a few dozen triangles, four side by side (still in cache).
    constexpr ptrdiff_t NormalRun = 64;
    const auto joinBlock = [&](int64_t block) {
        const int64_t begin = nEntries * block / blocks, end = nEntries * (block + 1) / blocks;
        CORVAMeshTri* tri = out + blockCount[static_cast<size_t>(block)];
        CORVAMeshTri* unset = tri;
        for (int64_t e = begin; e < end; ++e) {
            const uint32_t* at = filing.EntrySlots(e);
            for (int o = 0; o < 4; ++o) {
                if (!(at[o] & ListedFlag))
                    continue;
                const uint32_t r = (at[o] & ~ListedFlag) - 1;
                const int32_t* ids = spatial + 3 * static_cast<size_t>(first[r]);
                // From here on the cube's first triangle in the mesh.
                first[r] = static_cast<uint32_t>(tri - out);
                for (uint32_t t = 0; t < counts[r]; ++t, ++tri, ids += 3) {
                    tri->i0 = ids[0];
                    tri->i1 = ids[1];
                    tri->i2 = ids[2];
                    // The corners are read for the run's normals below.
                    __builtin_prefetch(points + ids[0]);
                    __builtin_prefetch(points + ids[1]);
                    __builtin_prefetch(points + ids[2]);
                }
            }
            if (tri - unset >= NormalRun) {
                SetTriangleUnitNormals(points, unset, unset + NormalRun);
                unset += NormalRun;
            }
        }
        SetTriangleUnitNormals(points, unset, tri);
    };
    // Several threads: each vertex gathers its triangles' normals in mesh
    // order, the same sums. A vertex is a corner only of triangles of the
    // cubes around its edge, filed under it, and each cube's triangles lie
    // together from first[rank] on.
    const int64_t vertexBlocks = LoopBlocks(threads, nVertices);
    const auto gatherBlock = [&](int64_t block) {
        const int64_t begin = nVertices * block / vertexBlocks, end = nVertices * (block + 1) / vertexBlocks;
        // The cubes' places of the vertices a few on, and their triangles,
        // are fetched ahead.
        constexpr int64_t CubesAhead = 16, TrianglesAhead = 4;
        for (int64_t v = begin; v < end; ++v) {
            if (v + CubesAhead < end) {
                const uint32_t* ahead = filing.PointSlots(static_cast<size_t>(v + CubesAhead));
                for (int o = 0; o < 4; ++o)
                    if (ahead[o] != 0)
                        __builtin_prefetch(first + ((ahead[o] & ~ListedFlag) - 1));
            }
            if (v + TrianglesAhead < end) {
                const uint32_t* ahead = filing.PointSlots(static_cast<size_t>(v + TrianglesAhead));
                for (int o = 0; o < 4; ++o)
                    if (ahead[o] != 0)
                        __builtin_prefetch(out + first[(ahead[o] & ~ListedFlag) - 1]);
            }
            CORVAPt& point = vertices[v];
            const uint32_t* at = filing.PointSlots(static_cast<size_t>(v));
            // The cubes' triangle ranges, ascending in the mesh.
            uint32_t from[4], count[4];
            int found = 0;
            for (int o = 0; o < 4; ++o) {
                if (at[o] == 0)
                    continue;
                const uint32_t r = (at[o] & ~ListedFlag) - 1;
                int k = found++;
                for (; k > 0 && from[k - 1] > first[r]; --k) {
                    from[k] = from[k - 1];
                    count[k] = count[k - 1];
                }
                from[k] = first[r];
                count[k] = counts[r];
            }
            float sx = 0.0f, sy = 0.0f, sz = 0.0f;
            for (int k = 0; k < found; ++k)
                for (const CORVAMeshTri* tri = out + from[k]; tri < out + from[k] + count[k]; ++tri)
                    for (const int32_t corner : {tri->i0, tri->i1, tri->i2})
                        if (corner == v) {
                            sx += tri->nx;
                            sy += tri->ny;
                            sz += tri->nz;
                        }
            point.nx = sx;
            point.ny = sy;
            point.nz = sz;
        }
        NormalizePointNormals(vertices + begin, vertices + end);
    };
    // One team for the three passes, a barrier between them: the vertices
    // written and the entries' triangles counted; the triangles joined in
    // list order with their normals; on several threads the vertex normals.
    bool agreed = true;
#pragma omp parallel num_threads(threads)
    {
#pragma omp for schedule(dynamic, 1) nowait
        for (int64_t b = 0; b < pointBlocks; ++b)
            writePointBlock(b, voxelCount * b / pointBlocks, voxelCount * (b + 1) / pointBlocks);
#pragma omp for schedule(dynamic, 1)
        for (int64_t block = 0; block < blocks; ++block)
            countBlock(block);
#pragma omp single
        {
            for (size_t b = 0; b < static_cast<size_t>(blocks); ++b)
                blockCount[b + 1] += blockCount[b];
            // Every cube of the set is listed once: the counts agree.
            agreed = blockCount[static_cast<size_t>(blocks)] == nTriangles;
        }
        if (agreed) {
#pragma omp for schedule(dynamic, 1)
            for (int64_t block = 0; block < blocks; ++block)
                joinBlock(block);
            if (threads > 1) {
#pragma omp for schedule(dynamic, 1) nowait
                for (int64_t block = 0; block < vertexBlocks; ++block)
                    gatherBlock(block);
            }
        }
    }
    if (!agreed)
        return -1;
    if (threads == 1) {
        // One thread: the triangles in order, as the one-thread pass of
        // CObjTriMesh::ComputeVertexNormals adds their normals up (the
        // points' normals are still 0).
        const CORVAMeshTri* end = out + mesh.m_vTriangles.size();
        // The corners of the triangles a few on are fetched ahead.
        constexpr ptrdiff_t Ahead = 8;
        for (const CORVAMeshTri* tri = out; tri < end; ++tri) {
            if (end - tri > Ahead)
                for (const int32_t v : {tri[Ahead].i0, tri[Ahead].i1, tri[Ahead].i2})
                    __builtin_prefetch(vertices + v, 1);
            for (const int32_t v : {tri->i0, tri->i1, tri->i2}) {
                CORVAPt& p = vertices[v];
                p.nx += tri->nx;
                p.ny += tri->ny;
                p.nz += tri->nz;
            }
        }
        NormalizePointNormals(vertices, vertices + mesh.m_vPoints.size());
    }
    return 0;
}

// The cubes' triangles cube by cube in list order, each thread a block of
// the list: the general path, for grids without a column table or a cube
// set. 0, or -1 when memory ran out.
int TriangulateListedCubes(const VoxelIndex& index, const std::vector<int32_t>& cubes, const uint8_t* outside,
                           const std::unique_ptr<int32_t[]> maps[3], int threads, CObjTriMesh& mesh, int32_t& skipped)
{
    // Each thread keeps its triangles as corner triples (12 bytes, not
    // a mesh triangle's 40); they are written into the mesh in place.
    struct Local {
        std::vector<int32_t> corners;
        int32_t skipped = 0;
    };
    std::vector<Local> local(static_cast<size_t>(threads));
    const auto count = static_cast<int64_t>(cubes.size() / 3);
    // About two triangles per cube on a smooth surface. Reserved before
    // the threads start: large allocations do not run well side by side.
    try {
        for (Local& l : local)
            l.corners.reserve(static_cast<size_t>(6 * (count / threads + 1) + 192));
    } catch (...) {
        return -1;
    }
    std::atomic<int> status{0};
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
                AppendCubeTriangles(corners, outside, maps, mine.corners, mine.skipped);
            } catch (...) {
                SetFailed(status);
            }
        }
    }
    if (Failed(status))
        return -1;
    std::vector<size_t> offsets(local.size() + 1, 0);
    for (size_t t = 0; t < local.size(); ++t) {
        offsets[t + 1] = offsets[t] + local[t].corners.size() / 3;
        skipped += local[t].skipped;
    }
    try {
        mesh.m_vTriangles.resize(offsets.back());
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
    return 0;
}

}   // namespace

int CORVAExtMCGrid::MeshMarchingCubes(CObjTriMesh& mesh)
{
    CORVAMonitor* monitor = GetMonitor();
    if (RefuseFilledMesh(monitor, mesh, "Meshing marching cubes"))
        return -1;
    EmptyOnFailure emptyOnFailure(mesh);
    MesherTimers timers(monitor);
    const float s = cellSize;
    VoxelIndex index;
    try {
        index.Build(*this);
    } catch (...) {
        return -1;
    }

    // 1. A vertex on every crossed edge whose two voxels exist, in store
    // order (x before y before z per voxel). Each block of voxels first marks
    // its voxels' crossed edges (and notes which voxels read outside), then
    // numbers their vertices from the block's offset; 2. with them, per axis
    // and voxel, the vertex on the voxel's edge and the list of voxels with
    // a crossed edge, and, where the sweep below runs, the bits of the cubes
    // the list entries reach (the cube set). The vertices themselves are
    // written once their storage is constructed (beside the sweep's first
    // pass where it runs).
    const size_t n = voxels.size();
    // Every voxel writes its three entries: left uninitialised.
    std::unique_ptr<int32_t[]> maps[3];
    EntryList lists[3];
    std::unique_ptr<uint8_t[]> crossed, outside;
    std::vector<std::array<int64_t, 4>> offsets;
    const int pointThreads = LoopThreads(n);
    // The cube set where it can be made: its box and bits.
    CubeBox box;
    std::unique_ptr<uint64_t, decltype(&std::free)> cubeBits(nullptr, &std::free);
    {
        const int threads = pointThreads;
        try {
            crossed.reset(new uint8_t[n]);
            outside.reset(new uint8_t[n + 1]);
            for (auto& map : maps)
                map.reset(new int32_t[n]);
        } catch (...) {
            return -1;
        }
        uint8_t* marks = crossed.get();
        // On several threads, where the cube set's box holds at most 2^28
        // cubes (a set then whatever the number of entries), its bits are
        // made ahead and cleared by the marking pass, every run of 64 voxels
        // its share of the words, instead of on one thread after it.
        int32_t lo[3], hi[3];
        int64_t bitWords = 0;
        if (threads > 1 && index.Dense() && !GeneralCubePathForced() && index.Bounds(lo, hi) && box.Init(lo, hi, 0)) {
            bitWords = static_cast<int64_t>((box.bits + 63) / 64);
            cubeBits.reset(static_cast<uint64_t*>(std::malloc(static_cast<size_t>(bitWords) * 8)));
            if (!cubeBits)
                return -1;
        }
        uint64_t* const early = cubeBits.get();
        const auto voxelCount = static_cast<int64_t>(n);
        MarkCrossedEdges(
            *this, index, threads, marks, [](int32_t, int) { return true; }, outside.get(),
            [&](int32_t p) {
                if (!early || (p & 63) != 0)
                    return;
                const int64_t end = std::min<int64_t>(int64_t(p) + 64, voxelCount);
                std::fill(early + bitWords * p / voxelCount, early + bitWords * end / voxelCount, uint64_t(0));
            });
        // Offsets of the blocks' vertices and list entries.
        size_t entries = 0;
        try {
            offsets = MarkedEdgeOffsets(marks, n, threads, {0, 0, 0, 0});
            const auto& totals = offsets.back();
            for (int a = 0; a < 3; ++a)
                lists[a].resize(static_cast<size_t>(totals[a]));
            entries = static_cast<size_t>(totals[0] + totals[1] + totals[2]);
            // The sweep needs the column table; candidate numbers (4 per
            // entry) fit 32 bits.
            if (index.Dense() && !GeneralCubePathForced() && entries > 0 && entries < (size_t(1) << 29) &&
                index.Bounds(lo, hi) && box.Init(lo, hi, entries)) {
                // Zeroed memory from the allocator, as in CollectCubes,
                // where the marking pass did not clear it.
                if (!cubeBits)
                    cubeBits.reset(static_cast<uint64_t*>(std::calloc(static_cast<size_t>((box.bits + 63) / 64), 8)));
                if (!cubeBits)
                    return -1;
            } else {
                cubeBits.reset();
            }
            // The sweep's threads first touch the vertices' pages as they
            // start; without it, the threads of a pass of their own.
            const auto nPoints = static_cast<size_t>(totals[3]);
            if (cubeBits) {
                mesh.m_vPoints.reserve(nPoints);
                orvena::mesh::AdviseHugePages(mesh.m_vPoints.data(), nPoints * sizeof(CORVAPt));
            } else {
                ReserveInTouchedPages(mesh.m_vPoints, nPoints, threads);
            }
        } catch (...) {
            return -1;
        }
        int32_t* const listData[3] = {lists[0].data(), lists[1].data(), lists[2].data()};
        const int64_t first[3] = {minX, minY, minZ};
        const int64_t last[3] = {int64_t(minX) + countX - 1, int64_t(minY) + countY - 1, int64_t(minZ) + countZ - 1};
        uint64_t* bitmap = cubeBits.get();
        WriteMarkedEdges(
            threads, offsets, marks, n, listData,
            [&](int64_t p) {
                for (int a = 0; a < 3; ++a)
                    maps[a][static_cast<size_t>(p)] = -1;
            },
            [&](int64_t p, int a, int64_t point) {
                maps[a][static_cast<size_t>(p)] = static_cast<int32_t>(point);
                if (bitmap)
                    MarkEntryCubes(*this, box, a, static_cast<int32_t>(p), first, last, bitmap);
            });
    }
    const auto nPoints = static_cast<size_t>(offsets.back()[3]);
    // The vertices' storage constructed (one thread) and their values
    // written (all threads, block by block as they were numbered).
    const auto constructPoints = [&] { mesh.m_vPoints.resize(nPoints); };
    // Each block of voxels writes its vertices and notes their box, from
    // its first vertex on as the blocks of ComputeBoundingBoxInParallel do;
    // the boxes are joined in order below.
    const auto pointBlocks = static_cast<int64_t>(offsets.size()) - 1;
    std::vector<PointBox> pointBoxes(static_cast<size_t>(pointBlocks));
    const auto writePointBlock = [&](int64_t block, int64_t begin, int64_t end) {
        CORVAPt* out = mesh.m_vPoints.data();
        const uint8_t* marks = crossed.get();
        const int64_t firstPoint = offsets[static_cast<size_t>(block)][3];
        int64_t point = firstPoint;
        for (int64_t p = begin; p < end; ++p) {
            const uint8_t mask = marks[p];
            if (mask == 0)
                continue;
            const CExtMCVoxel& v = voxels[static_cast<size_t>(p)];
            const float values[3] = {v.ex, v.ey, v.ez};
            for (int a = 0; a < 3; ++a) {
                if (!(mask & (1u << a)))
                    continue;
                CORVAPt& vertex = out[point++];
                vertex.x = v.x * s;
                vertex.y = v.y * s;
                vertex.z = v.z * s;
                (&vertex.x)[a] += std::fabs(values[a]);
                vertex.colour = CORVAPt::DefaultColour;
                vertex.tag = static_cast<int32_t>(3 * p + a);
            }
        }
        pointBoxes[static_cast<size_t>(block)].Add(out + firstPoint, out + point);
    };
    const auto writePoints = [&] {
        ForEachLoopBlock(pointThreads, pointBlocks, static_cast<int64_t>(n), writePointBlock);
        crossed.reset();
    };
    timers.Step(FormatCount("  Calculated %d points", static_cast<long long>(nPoints)));

    std::vector<int32_t> cubes;
    SurfaceCubeSet cubeSet;
    // Whether the sweep made the triangles with their normals and the
    // vertex normals. It needs the cube set alone (the list's order comes
    // out of the sweep); the sweep numbers triangle room by 32 bits, five
    // per cube.
    bool sweep = false;
    size_t nCubes = 0;
    if (cubeBits) {
        const auto words = static_cast<int64_t>((box.bits + 63) / 64);
        std::unique_ptr<uint32_t[]> ranks;
        try {
            ranks.reset(new uint32_t[static_cast<size_t>(words) + 1]);
        } catch (...) {
            return -1;
        }
        const uint32_t count = RankCubeBits(words, LoopThreads(n), cubeBits.get(), ranks.get());
        if (count < (uint32_t(1) << 28)) {
            cubeSet.Assign(box, cubeBits.release(), std::move(ranks), count);
            sweep = true;
            nCubes = count;
            timers.Step(FormatCount("  Calculated %d cubes intersecting surface", static_cast<long long>(nCubes)));
        }
        cubeBits.reset();
    }
    if (!sweep) {
        std::vector<int32_t> listed[3];
        try {
            for (int a = 0; a < 3; ++a)
                listed[a].assign(lists[a].begin(), lists[a].end());
        } catch (...) {
            return -1;
        }
        if (!CollectCubesStep(*this, listed, cubes, timers, nullptr, &index))
            return -1;
        nCubes = cubes.size() / 3;
    }

    // 4. Triangles of the classic table per cube. A corner filled from its
    // neighbour can make the table name an edge that has no vertex (its
    // other voxel, or its lower voxel, is missing): that triangle is left
    // out, so no triangle names a vertex that does not exist.
    {
        const int threads = LoopThreads(nCubes);
        int32_t skipped = 0;
        if (sweep) {
            try {
                if (SweepCubeTriangles(*this, index, cubeSet, lists, outside.get(), maps, nPoints, threads, mesh,
                                       skipped, constructPoints, pointBlocks, static_cast<int64_t>(n),
                                       writePointBlock) != 0)
                    return -1;
            } catch (...) {
                return -1;
            }
        } else {
            try {
                constructPoints();
                writePoints();
            } catch (...) {
                return -1;
            }
            if (TriangulateListedCubes(index, cubes, outside.get(), maps, threads, mesh, skipped) != 0)
                return -1;
        }
        if (skipped > 0 && monitor)
            monitor->LogFormat("  %d triangles on edges without a vertex left out\n", skipped);
    }
    timers.Step(FormatCount("  Calculating %d tris", mesh.GetNumTriangles()));

    SetJoinedBox(pointBoxes, mesh);
    // The normals of UpdateNormals without creases.
    if (!sweep) {
        mesh.ComputeTriangleNormals();
        mesh.ComputeVertexNormals();
    }
    timers.Step("  Normals");
    timers.Finish("Tot meshing");
    return emptyOnFailure.Keep();
}
