#pragma once
// Pieces the two grid meshers share (dual marching cubes and marching
// cubes): a voxel lookup table, the surface cube list, corner lookups and
// the status of the parallel loops.

#include <omp.h>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/BitCount.h"
#include "core/BlockSlots.h"
#include "core/CORVAMathCore.h"
#include "core/CORVAPt.h"
#include "mesh/topology/MeshParts.h"
#include "objects/CObjTriMesh.h"
#include "volume/grids/CORVAExtMCGrid.h"
#include "volume/grids/DualMCTable.h"

class CORVAMonitor;

namespace orvena::volume::detail {

// A mesher fills an empty mesh only: true (with the log line "<mesher>: the
// target mesh is not empty") where the mesh holds points or triangles.
bool RefuseFilledMesh(CORVAMonitor* monitor, const CObjTriMesh& mesh, const char* mesher);

// Empties the target mesh when a mesher leaves without Keep(): a run that
// fails part way (memory) leaves the mesh as it came, empty, not part-made.
class EmptyOnFailure {
public:
    explicit EmptyOnFailure(CObjTriMesh& mesh) : m_mesh(mesh) {}
    ~EmptyOnFailure()
    {
        if (!m_kept)
            m_mesh.Clear();
    }
    EmptyOnFailure(const EmptyOnFailure&) = delete;
    EmptyOnFailure& operator=(const EmptyOnFailure&) = delete;
    // The mesher's success: the mesh stays. Returns 0.
    int Keep()
    {
        m_kept = true;
        return 0;
    }

private:
    CObjTriMesh& m_mesh;
    bool m_kept = false;
};

// The timers of one mesher run on the monitor (none without one): the whole
// run and the step under way; Step logs the step as it ends and starts the
// next, Finish logs the whole run.
class MesherTimers {
public:
    explicit MesherTimers(CORVAMonitor* monitor);
    void Step(const std::string& label);
    void Finish(const std::string& label);

private:
    CORVAMonitor* m_monitor;
    int m_total;
    int m_step;
};

// A step label with one count.
std::string FormatCount(const char* format, long long n);

void SetFailed(std::atomic<int>& status);
bool Failed(const std::atomic<int>& status);
// Threads of a mesher loop over `count` items: one per processor that other
// programs leave idle just now, fewer for short loops (or the test
// override). Results never depend on it.
int LoopThreads(size_t count);

// Storage for n elements, where v has less: made for `room` elements (at
// least n), so that a later growth up to room neither moves nor copies
// them, and its new part advised to huge pages. Says whether it was made
// (the pages past v's size are then untouched). The elements are
// constructed by a later resize to n.
template <class T>
bool ReserveOnHugePages(std::vector<T>& v, size_t n, size_t room = 0)
{
    if (v.capacity() >= n)
        return false;
    const size_t old = v.size();
    v.reserve(std::max(n, room));
    orvena::mesh::AdviseHugePages(v.data() + old, (std::max(n, room) - old) * sizeof(T));
    return true;
}

// Grows a vector to n elements. New storage is advised to huge pages and
// its new pages are first touched by `threads` threads side by side, so that
// the one-thread construction of the new elements does not pay for every
// page fault on its own. ReserveInTouchedPages prepares the storage alone
// (the elements are constructed by a later resize to n). Where the storage
// moves, it is made for `room` elements (at least n), so that a later growth
// up to room neither moves nor copies them; pages past n stay untouched.
// (Within a running team: ReserveOnHugePages on one thread, then each
// thread's orvena::mesh::TouchPageShare of the new elements' bytes.)
template <class T>
void ReserveInTouchedPages(std::vector<T>& v, size_t n, int threads, size_t room = 0)
{
    const size_t old = v.size();
    if (ReserveOnHugePages(v, n, room))
        orvena::mesh::TouchPages(v.data() + old, (n - old) * sizeof(T), threads);
}

template <class T>
void GrowInTouchedPages(std::vector<T>& v, size_t n, int threads, size_t room = 0)
{
    ReserveInTouchedPages(v, n, threads, room);
    v.resize(n);
}

// Appends the parts to out in their order, copying them in parallel.
template <class T>
void JoinInOrder(std::vector<T>& out, const std::vector<const std::vector<T>*>& parts)
{
    std::vector<size_t> offsets(parts.size() + 1, out.size());
    for (size_t p = 0; p < parts.size(); ++p)
        offsets[p + 1] = offsets[p] + parts[p]->size();
    const auto n = static_cast<int64_t>(parts.size());
    const int threads = LoopThreads(offsets.back() - offsets.front());
    GrowInTouchedPages(out, offsets.back(), threads);
#pragma omp parallel for schedule(static, 1) num_threads(threads)
    for (int64_t p = 0; p < n; ++p)
        std::copy(parts[static_cast<size_t>(p)]->begin(), parts[static_cast<size_t>(p)]->end(),
                  out.begin() + static_cast<std::ptrdiff_t>(offsets[static_cast<size_t>(p)]));
}

// The unit normal of the triangle p0 p1 p2 (corner order) into the
// triangle's own normal, as both marching cubes meshers set it.
inline void SetTriangleUnitNormal(const CORVAMathCore& math, const CORVAPt& p0, const CORVAPt& p1, const CORVAPt& p2,
                                  CORVAMeshTri& tri)
{
    const float u[3] = {p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
    const float v[3] = {p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
    float n[3];
    math.CrossProduct(u, v, n);
    math.Normalize(n[0], n[1], n[2]);
    tri.nx = n[0];
    tri.ny = n[1];
    tri.nz = n[2];
}

// Four floats side by side (GCC vector lanes), their lane masks, the lane
// by lane square root (sqrtps rounds as sqrtss does) and the lane by lane
// choice x where the mask is set, else y.
typedef float Lanes4 __attribute__((vector_size(16)));
typedef int32_t Mask4 __attribute__((vector_size(16)));

inline Lanes4 Sqrt4(Lanes4 x)
{
#if defined(__SSE__)
    return reinterpret_cast<Lanes4>(_mm_sqrt_ps(reinterpret_cast<__m128>(x)));
#else
    for (int i = 0; i < 4; ++i)
        x[i] = std::sqrt(x[i]);
    return x;
#endif
}

inline Lanes4 Select4(Mask4 mask, Lanes4 x, Lanes4 y)
{
    return reinterpret_cast<Lanes4>((reinterpret_cast<Mask4>(x) & mask) | (reinterpret_cast<Mask4>(y) & ~mask));
}

// CORVAMathCore::Normalize of four vectors (x, y, z lanes) side by side:
// the same operations lane by lane, a zero length giving zeros.
inline void Normalize4(Lanes4 v[3])
{
    const Lanes4 len = Sqrt4(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    const Mask4 zero = len == Lanes4{};
    for (int c = 0; c < 3; ++c)
        v[c] = Select4(zero, Lanes4{}, v[c] / len);
}

// CORVAMathCore::Normalize of the normal of every point of [begin, end),
// four side by side, the last few one by one.
void NormalizePointNormals(CORVAPt* begin, CORVAPt* end);

// SetTriangleUnitNormal for every triangle of [begin, end) from its corner
// points, four triangles side by side in the lanes (the same operations
// lane by lane, so the same bits), the last few one by one.
void SetTriangleUnitNormals(const CORVAPt* points, CORVAMeshTri* begin, CORVAMeshTri* end);

// Runs f(block, begin, end) once on every thread of a team of up to
// `threads`, [begin, end) the thread's block of [0, count); returns the
// size of the team.
template <class F>
int ForEachBlock(int threads, int64_t count, F f)
{
    int team = 1;
#pragma omp parallel num_threads(threads)
    {
        const int64_t size = omp_get_num_threads();
        const int64_t me = omp_get_thread_num();
        if (me == 0)
            team = static_cast<int>(size);
        f(me, count * me / size, count * (me + 1) / size);
    }
    return team;
}

// The blocks a loop over `count` items on `threads` threads is cut into:
// one on one thread, else up to eight per thread (of at least 2048 items),
// handed out as threads come free, so that a thread held back on a loaded
// machine delays only its own small blocks. The cut depends on the thread
// count, the results of the loops that use it do not.
int64_t LoopBlocks(int threads, int64_t count);

// Runs f(block, begin, end) for the `blocks` blocks of [0, count), block b
// being [count * b / blocks, count * (b + 1) / blocks), on up to `threads`
// threads, each block handed to the next free thread.
template <class F>
void ForEachLoopBlock(int threads, int64_t blocks, int64_t count, F f)
{
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
    for (int64_t b = 0; b < blocks; ++b)
        f(b, count * b / blocks, count * (b + 1) / blocks);
}

// Where each block of voxels writes the edges marked in `marks` (bit a:
// the voxel's edge along axis a), the blocks being those of LoopBlocks over
// the n voxels: per block the next list entry per axis (0 to 2) and the
// next point (3), counted on from `first`; one more row holds the totals,
// so there were offsets.size() - 1 blocks.
std::vector<std::array<int64_t, 4>> MarkedEdgeOffsets(const uint8_t* marks, size_t n, int threads,
                                                      const std::array<int64_t, 4>& first);

// Calls voxel(p) for every voxel and then edge(p, a, point) for each of its
// marked edges, point being the edge's number from its block's offset;
// lists[a] gets the voxel at the axis' next entry. Parallel over the blocks
// of MarkedEdgeOffsets, so every edge lands where a serial pass puts it.
template <class Voxel, class Edge>
void WriteMarkedEdges(int threads, const std::vector<std::array<int64_t, 4>>& offsets, const uint8_t* marks, size_t n,
                      int32_t* const lists[3], Voxel voxel, Edge edge)
{
    const auto blocks = static_cast<int64_t>(offsets.size()) - 1;
    const auto count = static_cast<int64_t>(n);
    orvena::core::PlaceBlocks(threads, offsets, [&](int64_t block, std::array<int64_t, 4>& at) {
        const int64_t end = orvena::core::BlockFirst(count, blocks, block + 1);
        for (int64_t p = orvena::core::BlockFirst(count, blocks, block); p < end; ++p) {
            const uint8_t mask = marks[p];
            voxel(p);
            if (mask == 0)
                continue;
            for (int a = 0; a < 3; ++a) {
                if (!(mask & (1u << a)))
                    continue;
                edge(p, a, at[3]++);
                lists[a][at[a]++] = static_cast<int32_t>(p);
            }
        }
    });
}

// Store positions of the grid's voxels by coordinates. Built once per
// meshing: the voxels sorted into their (x, y) columns, ascending in z, with
// a dense table of column starts over the voxels' (x, y) range, so that a
// lookup reads one short, contiguous column instead of a hash chain spread
// over the store. Grids whose (x, y) range is far larger than their voxel
// count take the grid's own hash chains instead.
class VoxelIndex {
public:
    void Build(const CORVAExtMCGrid& grid);
    int32_t Find(int32_t x, int32_t y, int32_t z) const
    {
        if (!m_dense)
            return FindInGrid(x, y, z);
        const size_t column = Column(x, y);
        if (column == NoColumn)
            return -1;
        const Entry* end = m_entries.get() + m_start[column + 1];
        const Entry* e = Seek(m_entries.get() + m_start[column], end, z);
        return e < end && e->z == z ? e->pos : -1;
    }
    // The voxel one cell above the voxel at store position `below`.
    int32_t FindAbove(int32_t below, int32_t x, int32_t y, int32_t z) const;
    // Calls f(position, next) for every voxel, next = the store positions of
    // its +x, +y and +z neighbours (-1 where missing). Parallel over the
    // columns (or store blocks where the table is not built); the calls'
    // order is not defined, each voxel is called once.
    template <class F>
    void ForEachWithNeighbours(int threads, F f) const;
    struct Entry {
        int32_t z;
        int32_t pos;
    };
    // Whether the column table was built (else lookups go to the hash chains).
    bool Dense() const { return m_dense; }
    // The smallest and largest voxel coordinates per axis; false for an
    // empty grid (or one too large to index).
    bool Bounds(int32_t lo[3], int32_t hi[3]) const
    {
        for (int a = 0; a < 3; ++a) {
            lo[a] = m_lo[static_cast<size_t>(a)];
            hi[a] = m_hi[static_cast<size_t>(a)];
        }
        return m_bounded;
    }
    // The entries of column (x, y), ascending in z; begin == end when it has
    // none. Dense tables only.
    void ColumnEntries(int32_t x, int32_t y, const Entry*& begin, const Entry*& end) const
    {
        const size_t column = Column(x, y);
        if (column == NoColumn) {
            begin = end = nullptr;
            return;
        }
        begin = m_entries.get() + m_start[column];
        end = m_entries.get() + m_start[column + 1];
    }
    // FindPair on a column's entries from a cursor that only moves up: the
    // cube sweep's lookups, with z ascending from call to call.
    static void PairAt(const Entry*& cursor, const Entry* end, int32_t z, int32_t& lower, int32_t& upper)
    {
        for (; cursor < end && cursor->z < z; ++cursor) {
        }
        lower = upper = -1;
        const Entry* e = cursor;
        if (e < end && e->z == z) {
            lower = e->pos;
            ++e;
        }
        if (e < end && int64_t(e->z) == int64_t(z) + 1)
            upper = e->pos;
    }
    // The voxels at (x, y, z) and (x, y, z + 1), -1 where missing.
    void FindPair(int32_t x, int32_t y, int32_t z, int32_t& lower, int32_t& upper) const
    {
        if (!m_dense) {
            lower = FindInGrid(x, y, z);
            upper = FindInGrid(x, y, z + 1);
            return;
        }
        lower = upper = -1;
        const size_t column = Column(x, y);
        if (column == NoColumn)
            return;
        const Entry* end = m_entries.get() + m_start[column + 1];
        const Entry* e = Seek(m_entries.get() + m_start[column], end, z);
        if (e < end && e->z == z) {
            lower = e->pos;
            ++e;
        }
        // z + 1 in 64 bits: no voxel lies above the largest coordinate.
        if (e < end && int64_t(e->z) == int64_t(z) + 1)
            upper = e->pos;
    }

private:
    static constexpr size_t NoColumn = ~size_t(0);
    size_t Column(int32_t x, int32_t y) const
    {
        const uint64_t cx = static_cast<uint64_t>(int64_t(x) - m_x0);
        const uint64_t cy = static_cast<uint64_t>(int64_t(y) - m_y0);
        if (cx >= m_nx || cy >= m_ny)
            return NoColumn;
        return static_cast<size_t>(cx * m_ny + cy);
    }
    int32_t FindInGrid(int32_t x, int32_t y, int32_t z) const;
    // The first entry of [e, end) with z at least `z`; long columns (along a
    // surface that runs with the z axis) are searched by halves.
    static const Entry* Seek(const Entry* e, const Entry* end, int32_t z)
    {
        if (end - e > 16)
            return std::lower_bound(e, end, z, [](const Entry& a, int32_t value) { return a.z < value; });
        for (; e < end && e->z < z; ++e) {
        }
        return e;
    }

    const CORVAExtMCGrid* m_grid = nullptr;
    bool m_dense = false;
    bool m_bounded = false;
    std::array<int32_t, 3> m_lo{}, m_hi{};
    int64_t m_x0 = 0, m_y0 = 0;
    uint64_t m_nx = 0, m_ny = 0;
    std::vector<uint32_t> m_start;
    // Every entry is written by Build: left uninitialised.
    std::unique_ptr<Entry[]> m_entries;
};

// The corner voxels of cubes met column by column and, within a column,
// in ascending z (a sweep of a SurfaceCubeSet's slab): cursors walk up the
// four voxel columns around the cube's column, each lookup going on from the
// last. Dense VoxelIndex tables only.
class CubeCornerCursor {
public:
    explicit CubeCornerCursor(const VoxelIndex& index) : m_index(index) {}
    // CornerPositions of cube (i, j, k).
    void Corners(int32_t i, int32_t j, int32_t k, int32_t corners[8])
    {
        if (!m_columnSet || i != m_i || j != m_j) {
            m_columnSet = true;
            m_i = i;
            m_j = j;
            for (int c = 0; c < 4; ++c)
                m_index.ColumnEntries(i + DualMCCornerOffset[c][0], j + DualMCCornerOffset[c][1], m_cursor[c],
                                      m_end[c]);
        }
        // Corners c and c + 4 share a column.
        for (int c = 0; c < 4; ++c)
            VoxelIndex::PairAt(m_cursor[c], m_end[c], k, corners[c], corners[c + 4]);
    }

private:
    const VoxelIndex& m_index;
    bool m_columnSet = false;
    int32_t m_i = 0, m_j = 0;
    const VoxelIndex::Entry* m_cursor[4] = {};
    const VoxelIndex::Entry* m_end[4] = {};
};

template <class F>
void VoxelIndex::ForEachWithNeighbours(int threads, F f) const
{
    if (!m_dense) {
        const auto count = static_cast<int64_t>(m_grid->voxels.size());
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int64_t p = 0; p < count; ++p) {
            const CExtMCVoxel& v = m_grid->voxels[static_cast<size_t>(p)];
            const int32_t next[3] = {FindInGrid(v.x + 1, v.y, v.z), FindInGrid(v.x, v.y + 1, v.z),
                                     FindInGrid(v.x, v.y, v.z + 1)};
            f(static_cast<int32_t>(p), next);
        }
        return;
    }
    // Column (cx, cy) meets its +x neighbour column ny columns on and its +y
    // neighbour the next column; all three ascend in z, so one merge finds
    // every neighbour. Blocks of columns go to the next free thread.
    const auto columns = static_cast<int64_t>(m_nx * m_ny);
    const Entry* entries = m_entries.get();
    const uint32_t* start = m_start.data();
#pragma omp parallel for schedule(dynamic, 512) num_threads(threads)
    for (int64_t c = 0; c < columns; ++c) {
        const Entry* e = entries + start[c];
        const Entry* end = entries + start[c + 1];
        if (e == end)
            continue;
        const auto cx = static_cast<uint64_t>(c) / m_ny;
        const auto cy = static_cast<uint64_t>(c) % m_ny;
        const Entry* px = entries;
        const Entry* pxEnd = entries;
        if (cx + 1 < m_nx) {
            px = entries + start[static_cast<uint64_t>(c) + m_ny];
            pxEnd = entries + start[static_cast<uint64_t>(c) + m_ny + 1];
        }
        const Entry* py = entries;
        const Entry* pyEnd = entries;
        if (cy + 1 < m_ny) {
            py = entries + start[c + 1];
            pyEnd = entries + start[c + 2];
        }
        for (; e < end; ++e) {
            const int32_t z = e->z;
            int32_t next[3] = {-1, -1, -1};
            for (; px < pxEnd && px->z < z; ++px) {
            }
            if (px < pxEnd && px->z == z)
                next[0] = px->pos;
            for (; py < pyEnd && py->z < z; ++py) {
            }
            if (py < pyEnd && py->z == z)
                next[1] = py->pos;
            // Equal coordinates (not made by the grid) keep the first.
            const Entry* up = e + 1;
            for (; up < end && up->z == z; ++up) {
            }
            if (up < end && int64_t(up->z) == int64_t(z) + 1)
                next[2] = up->pos;
            f(e->pos, next);
        }
    }
}

// Per voxel its crossed edges (bit a: the voxel and its +a neighbour both
// exist and read differently, outside against inside) for which keep(p, a)
// holds; where outsideFlags is given, also OutsideFlags' entry of every
// voxel; visit(p) on every voxel p (once each, any thread).
struct NoVoxelVisit {
    void operator()(int32_t) const {}
};
template <class Keep, class Visit = NoVoxelVisit>
void MarkCrossedEdges(const CORVAExtMCGrid& grid, const VoxelIndex& index, int threads, uint8_t* marks, Keep keep,
                      uint8_t* outsideFlags = nullptr, Visit visit = {})
{
    const std::vector<CExtMCVoxel>& voxels = grid.voxels;
    index.ForEachWithNeighbours(threads, [&](int32_t p, const int32_t next[3]) {
        visit(p);
        const bool outside = voxels[static_cast<size_t>(p)].ex > 0.0f;
        if (outsideFlags)
            outsideFlags[p] = outside ? 1 : 0;
        uint8_t mask = 0;
        for (int a = 0; a < 3; ++a)
            if (next[a] >= 0 && (voxels[static_cast<size_t>(next[a])].ex > 0.0f) != outside && keep(p, a))
                mask = static_cast<uint8_t>(mask | (1u << a));
        marks[p] = mask;
    });
}

// A box around the voxels with room for the cubes one cell below them, a
// bit per cube, x-major (a column's cubes share words).
struct CubeBox {
    int64_t lo[3] = {0, 0, 0};
    uint64_t span[3] = {0, 0, 0};
    uint64_t bits = 0;

    // False when the box would take more memory than the list's work is worth.
    bool Init(const CORVAExtMCGrid& grid, size_t entries, int threads);
    // The same from the voxels' smallest and largest coordinates.
    bool Init(const int32_t voxelLo[3], const int32_t voxelHi[3], size_t entries);
    uint64_t Bit(const int32_t* cube) const
    {
        return (static_cast<uint64_t>(cube[0] - lo[0]) * span[1] + static_cast<uint64_t>(cube[1] - lo[1])) * span[2] +
               static_cast<uint64_t>(cube[2] - lo[2]);
    }
};

// The cubes of a cube list as bits of their CubeBox, with the rank of every
// set bit: the cubes numbered in (x, y, z) order. CollectCubes makes it
// where the box is small enough; it stays empty otherwise.
class SurfaceCubeSet {
public:
    bool Empty() const { return !m_bitmap; }
    uint32_t Count() const { return m_count; }
    const CubeBox& Box() const { return m_box; }
    // Whether the cube is one of the set.
    bool Holds(const int32_t* cube) const
    {
        for (int a = 0; a < 3; ++a)
            if (static_cast<uint64_t>(int64_t(cube[a]) - m_box.lo[a]) >= m_box.span[a])
                return false;
        const uint64_t bit = m_box.Bit(cube);
        return ((m_bitmap.get()[bit >> 6] >> (bit & 63)) & 1u) != 0;
    }
    // The number of a cube of the set.
    uint32_t Rank(const int32_t* cube) const
    {
        const uint64_t bit = m_box.Bit(cube);
        return m_ranks[bit >> 6] + static_cast<uint32_t>(orvena::core::PopCount64(m_bitmap.get()[bit >> 6] &
                                                                                  ((uint64_t(1) << (bit & 63)) - 1)));
    }
    // The number of the first cube at or after box bit b.
    uint32_t RankAt(uint64_t bit) const
    {
        if (bit >= m_box.bits)
            return m_count;
        return m_ranks[bit >> 6] + static_cast<uint32_t>(orvena::core::PopCount64(m_bitmap.get()[bit >> 6] &
                                                                                  ((uint64_t(1) << (bit & 63)) - 1)));
    }
    // Takes over a bitmap of the box's cubes (allocated with malloc) and its
    // word ranks (RankCubeBits), with the count of set bits.
    void Assign(const CubeBox& box, uint64_t* bitmap, std::unique_ptr<uint32_t[]> ranks, uint32_t count);
    // Calls f(rank, i, j, k) for the cubes of box slab sx (x = lo + sx), in
    // rank order.
    template <class F>
    void ForEachInSlab(uint64_t sx, F f) const;

private:
    friend void CollectCubes(const CORVAExtMCGrid&, const std::vector<int32_t>&, const std::vector<int32_t>&,
                             const std::vector<int32_t>&, std::vector<int32_t>&, SurfaceCubeSet*, const VoxelIndex*);
    friend bool CollectCubeSet(const CORVAExtMCGrid&, const std::vector<int32_t>[3], const VoxelIndex&,
                               SurfaceCubeSet&);
    struct FreeDeleter {
        void operator()(void* p) const;
    };
    CubeBox m_box;
    std::unique_ptr<uint64_t, FreeDeleter> m_bitmap;
    std::unique_ptr<uint32_t[]> m_ranks;
    uint32_t m_count = 0;
};

template <class F>
void SurfaceCubeSet::ForEachInSlab(uint64_t sx, F f) const
{
    const uint64_t columnBits = m_box.span[2];
    for (uint64_t sy = 0; sy < m_box.span[1]; ++sy) {
        const uint64_t first = (sx * m_box.span[1] + sy) * columnBits;
        const uint64_t last = first + columnBits;
        uint32_t rank = RankAt(first);
        for (uint64_t w = first >> 6; w <= (last - 1) >> 6; ++w) {
            uint64_t word = m_bitmap.get()[w];
            const uint64_t wordBit = w << 6;
            if (wordBit < first)
                word &= ~uint64_t(0) << (first - wordBit);
            if (last - wordBit < 64)
                word &= (uint64_t(1) << (last - wordBit)) - 1;
            while (word) {
                const uint64_t bit = wordBit + static_cast<uint64_t>(__builtin_ctzll(word));
                word &= word - 1;
                f(rank++, static_cast<int32_t>(m_box.lo[0] + static_cast<int64_t>(sx)),
                  static_cast<int32_t>(m_box.lo[1] + static_cast<int64_t>(sy)),
                  static_cast<int32_t>(m_box.lo[2] + static_cast<int64_t>(bit - first)));
            }
        }
    }
}

// Sets the bits (atomically: threads may share words) of the cubes around
// list entry (axis a, voxel at store position pos), none where the voxel
// lies on a face of the index box across the edge (first, last: the box's
// first and last coordinates), as the cube list skips it.
void MarkEntryCubes(const CORVAExtMCGrid& grid, const CubeBox& box, int a, int32_t pos, const int64_t first[3],
                    const int64_t last[3], uint64_t* bitmap);
// Per word of a cube bitmap the number of set bits before it, on up to
// `threads` threads; returns the number of set bits.
uint32_t RankCubeBits(int64_t words, int threads, const uint64_t* bitmap, uint32_t* ranks);

// A cube's entry in the table of the cubes around the vertices' edges
// (4 x vertex + position around the edge): 1 + its rank, with ListedFlag
// where the cube is listed.
inline constexpr uint32_t ListedFlag = uint32_t(1) << 31;

// Files a cube of the set (rank below 2^28) under every vertex on its edges.
// The cube list reaches it first at its crossed edge along the lowest axis
// with the lowest store position (the lists go axis by axis, each ascending
// in store position, and skip voxels on the index box's faces across their
// edge): that entry gets ListedFlag. Around an edge along a, with b and c
// the other axes, the cube one cell below on b, c or both is position 1, 2
// or 3 (as CollectCubes numbers them). Each entry belongs to one cube.
// With edgeVertex[e] the vertex on cube edge e (maps[DualMCEdgeAxis[e]] of
// the edge's lower corner, -1 where that corner is missing or the edge has
// no vertex), read once for the cube's triangles and its filing.
inline void FileCubeEdges(uint32_t rank, const int32_t cube[3], const int32_t corners[8], const int32_t edgeVertex[12],
                          const int32_t first[3], const int32_t last[3], uint32_t* around)
{
    // Per axis its four edges of the cube as bits (0, 2, 4, 6; 1, 3, 5, 7;
    // 8 to 11), met in ascending order; only the edges with a vertex are
    // visited.
    static constexpr unsigned kAxisEdges[3] = {0x055u, 0x0AAu, 0xF00u};
    unsigned withVertex = 0;
    for (int e = 0; e < 12; ++e)
        withVertex |= static_cast<unsigned>(edgeVertex[e] >= 0) << e;
    size_t listed = SIZE_MAX;
    for (int a = 0; a < 3; ++a) {
        const int b = a == 0 ? 1 : 0;
        const int c = a == 2 ? 1 : 2;
        int32_t best = -1;
        for (unsigned edges = withVertex & kAxisEdges[a]; edges != 0; edges &= edges - 1) {
            const int e = __builtin_ctz(edges);
            const int corner = DualMCEdgeCorners[e][0];
            const int32_t p = corners[corner];
            const int32_t v = edgeVertex[e];
            const int32_t* offset = DualMCCornerOffset[corner];
            const size_t slot = 4 * static_cast<size_t>(v) +
                                (offset[b] != 0 ? (offset[c] != 0 ? 2 : 1) : (offset[c] != 0 ? 3 : 0));
            around[slot] = rank + 1;
            if (listed != SIZE_MAX && best < 0)
                continue;
            const int32_t vb = cube[b] + offset[b], vc = cube[c] + offset[c];
            if ((best >= 0 && p > best) || vb == first[b] || vb == last[b] || vc == first[c] || vc == last[c])
                continue;
            best = p;
            listed = slot;
        }
    }
    if (listed != SIZE_MAX)
        around[listed] |= ListedFlag;
}

inline void FileCube(uint32_t rank, const int32_t cube[3], const int32_t corners[8], const int32_t* const maps[3],
                     const int32_t first[3], const int32_t last[3], uint32_t* around)
{
    int32_t edgeVertex[12];
    for (int e = 0; e < 12; ++e) {
        const int32_t p = corners[DualMCEdgeCorners[e][0]];
        edgeVertex[e] = p >= 0 ? maps[DualMCEdgeAxis[e]][p] : -1;
    }
    FileCubeEdges(rank, cube, corners, edgeVertex, first, last, around);
}

// The FileCube table of a mesher's edge points (maps[a][p]: the point on
// the edge along a of the voxel at store position p, -1 for none), zeroed,
// and the three lists' entries (the voxels with a point, numbered across the
// lists): cubes filed in a sweep of the cube set are met in list order by
// walking the entries. Throws std::bad_alloc.
class CubeFiling {
public:
    // With zeroed false the table is left unwritten: every thread of a team
    // zeroes its share (ZeroShare) before the first cube is filed.
    CubeFiling(const CORVAExtMCGrid& grid, size_t nPoints, const int32_t* const maps[3], const int32_t* const lists[3],
               const size_t sizes[3], bool zeroed = true);
    // Zeroes share t of team shares of the table.
    void ZeroShare(int t, int team);
    void File(uint32_t rank, const int32_t cube[3], const int32_t corners[8])
    {
        FileCube(rank, cube, corners, m_maps, m_first, m_last, m_slots.get());
    }
    // File with the cube's edge vertices given (see FileCubeEdges).
    void FileEdges(uint32_t rank, const int32_t cube[3], const int32_t corners[8], const int32_t edgeVertex[12])
    {
        FileCubeEdges(rank, cube, corners, edgeVertex, m_first, m_last, m_slots.get());
    }
    int64_t Entries() const { return static_cast<int64_t>(m_base[3]); }
    // The four entries of list entry e, by position around its edge.
    const uint32_t* EntrySlots(int64_t e) const
    {
        const auto at = static_cast<size_t>(e);
        const int a = at >= m_base[2] ? 2 : (at >= m_base[1] ? 1 : 0);
        const int32_t p = m_lists[a][at - m_base[a]];
        return m_slots.get() + 4 * static_cast<size_t>(m_maps[a][p]);
    }
    // The four entries of point v.
    const uint32_t* PointSlots(size_t v) const { return m_slots.get() + 4 * v; }

    struct FreeDeleter {
        void operator()(void* p) const;
    };
    using Slots = std::unique_ptr<uint32_t, FreeDeleter>;
    // The table (four entries per point, rank + 1 or 0, ListedFlag on the
    // entry that lists its cube), the filing left empty.
    Slots TakeSlots() { return std::move(m_slots); }

private:
    Slots m_slots;
    size_t m_size = 0;
    const int32_t* m_maps[3];
    const int32_t* m_lists[3];
    size_t m_base[4];
    int32_t m_first[3], m_last[3];
};

// The cubes of the three lists' entries (those CollectCubes lists) as a
// SurfaceCubeSet alone, without the list, its box from the index's bounds:
// false (the set empty) where there is no entry or the box does not allow a
// set.
bool CollectCubeSet(const CORVAExtMCGrid& grid, const std::vector<int32_t> lists[3], const VoxelIndex& index,
                    SurfaceCubeSet& set);

// While set (tests), the grid meshers take their general paths: cube by
// cube in list order instead of the sweeps of the cube set (marching cubes'
// triangles, dual marching cubes' corners). Results are the same either way.
void ForceGeneralCubePath(bool force);
bool GeneralCubePathForced();

// The cube list of the crossed edges of the three lists (see
// CORVAExtMCGrid::CollectSurfaceCubes): each cube once, in the order the
// lists first reach it; the same list for any thread count. With set, also
// the listed cubes as a SurfaceCubeSet where their box allows one. With
// index (built on the grid), the box comes from its voxel bounds instead of
// a pass over the voxels.
void CollectCubes(const CORVAExtMCGrid& grid, const std::vector<int32_t>& xList, const std::vector<int32_t>& yList,
                  const std::vector<int32_t>& zList, std::vector<int32_t>& cubes, SurfaceCubeSet* set = nullptr,
                  const VoxelIndex* index = nullptr);
// The meshers' cube step: CollectCubes over the three lists, timed as
// "Calculated <n> cubes intersecting surface"; false where memory ran out.
bool CollectCubesStep(const CORVAExtMCGrid& grid, const std::vector<int32_t> lists[3], std::vector<int32_t>& cubes,
                      MesherTimers& timers, SurfaceCubeSet* set = nullptr, const VoxelIndex* index = nullptr);
// Store positions of the cube's eight corner voxels, -1 where missing.
void CornerPositions(const VoxelIndex& index, int32_t i, int32_t j, int32_t k, int32_t corners[8]);
// Configuration (bit c = corner c outside) from ComputeCornerSigns.
uint8_t CornerConfig(const CORVAExtMCGrid& grid, const int32_t corners[8]);
// CObjTriMesh::ComputeBoundingBox over blocks of points in parallel: each
// block keeps its first extreme value, the blocks are met in order, so the
// box is the one the serial pass gives.
void ComputeBoundingBoxInParallel(CObjTriMesh& mesh);
// Its two steps, for a team that does other work beside the box. The box
// of the block [begin, end) of points (begin < end): from the first point's
// coordinates, std::min / std::max point by point.
struct PointBlockBox {
    float lo[3], hi[3];
};
PointBlockBox BlockPointBox(const CORVAPt* points, int64_t begin, int64_t end);
// The boxes of the blocks [count * t / team, count * (t + 1) / team) of a
// team of `team` threads (count > 0), joined in block order with the empty
// blocks left out, set as the mesh's box.
void SetJoinedBoundingBox(CObjTriMesh& mesh, const PointBlockBox* boxes, int team, int64_t count);
// Per voxel, 1 where it reads outside (ex > 0), else 0: one byte to read
// instead of a voxel record.
std::unique_ptr<uint8_t[]> OutsideFlags(const CORVAExtMCGrid& grid, int threads);
// CornerConfig from those flags.
uint8_t CornerConfig(const uint8_t* outside, const int32_t corners[8]);

void GatherGroupPoints(int32_t edgeMask, const int32_t corners[8], const std::vector<int32_t> maps[3],
                       const CORVAPt* points, std::vector<CORVAPt>& group);
// PlaceDualVertex, with the largest angle between two of the group's normals
// (0 for fewer than two).
int PlaceVertex(const CORVAExtMCGrid& grid, const std::vector<CORVAPt>& group, const float corner[3], float position[3],
                std::vector<double>& work, float& maxAngle);
bool GroupHasFeature(const std::vector<CORVAPt>& group, float maxAngle);
// PlaceVertex and then GroupHasFeature (the flag in feature), with the
// angles left out where the normals are surely within the feature angle of
// each other; the same results as the two calls.
// The split of quad p by its triangles' smallest angles: true for the
// diagonal 0-2, whose two triangles' smallest angle is larger than that of
// the split 1-3 (false on a tie). From the angles, and the same answer from
// the cosines, the angles taken only where the two are close.
bool MinAngleSplit02(const float* const p[4]);
bool MinAngleSplit02FromCosines(const float* const p[4]);
// For the four triangles of a quad's two splits (0 1 2, 2 3 0, 0 1 3,
// 2 3 1): their unit normals as CORVAMathCore::ComputeTriangleNormal makes
// them (zero for a degenerate one), and their smallest angles' cosines as
// orvena::core::MinAngleCosine3 gives them; the same bits.
void QuadSplitNormals(const float* const p[4], float normals[4][3]);
void QuadSplitCosines(const float* const p[4], float cosines[4]);
int PlaceFlaggedVertex(const CORVAExtMCGrid& grid, const std::vector<CORVAPt>& group, const float corner[3],
                       float position[3], std::vector<double>& work, bool& feature);
// The crossed edges with a recorded point (see CORVAExtMCGrid::
// ComputeEdgePoints), appended to points and lists; with maps, also what
// CORVAExtMCGrid::BuildEdgePointMaps makes of the points; with
// outsideFlags (room for every voxel), also OutsideFlags' entries.
// With set, also the cubes of the lists' entries as the SurfaceCubeSet that
// CollectCubeSet makes of them, marked as the entries are written (the set
// left empty where CollectCubeSet would make none).
int ComputeEdgePoints(const CORVAExtMCGrid& grid, const VoxelIndex& index, CObjPtCloud& points,
                      std::vector<int32_t>* lists[3], std::vector<int32_t>* maps = nullptr,
                      uint8_t* outsideFlags = nullptr, SurfaceCubeSet* set = nullptr);
// Quads of the cubes (corners: eight store positions per cube), from the
// grid's OutsideFlags where given, else made here. crossedMasks, where
// given, holds per cube its crossed edges (CrossedCubeEdges) and is used up
// as the pass's work table. With cubes (the cube list's (i, j, k) triples)
// and lowerVoxels, also per quad the coordinates of its edge's lower voxel
// (three per quad, for TriangulateDualQuads). With edgePointMaps (per axis,
// the edge point of each voxel's edge or -1, nEdgePoints in all), the quads'
// work table is keyed by edge point; the same quads in the same order.
// With configs (per cube its corner configuration, whose groups' edges the
// cube's vertices' tags hold), the vertex of a cube's edge comes from its
// group masks. With filedSlots and placeOfRank (edge point maps and crossed
// masks given), the CubeFiling table of the listed cubes, filed by their
// ranks, and the list place of each rank: the table becomes the work table
// (used up) instead of one filled cube by cube; with edgePoints besides (the
// edge points, tagged 3 x voxel + axis), each edge's owner is found in that
// conversion instead of by every cube looking its crossed edges up.
void BuildQuads(const CORVAExtMCGrid& grid, const CObjTriMesh& mesh, const std::vector<int32_t>& firstVertex,
                const int32_t* corners, int32_t dualVertices, std::vector<CORVAExtMCGrid::DualQuad>& quads,
                std::atomic<int>& status, const uint8_t* outsideFlags = nullptr, uint16_t* crossedMasks = nullptr,
                const int32_t* cubes = nullptr, std::unique_ptr<int32_t[]>* lowerVoxels = nullptr,
                const std::vector<int32_t>* edgePointMaps = nullptr, size_t nEdgePoints = 0,
                const uint8_t* configs = nullptr, uint32_t* filedSlots = nullptr, const uint32_t* placeOfRank = nullptr,
                const CORVAPt* edgePoints = nullptr);
// The crossed edges of a cube (bit e for cube edge e): both corner voxels
// exist and one reads outside, the other inside.
inline unsigned CrossedCubeEdges(const uint8_t* outside, const int32_t corners[8])
{
    unsigned mask = 0;
    for (int e = 0; e < 12; ++e) {
        const int32_t w = corners[orvena::volume::DualMCEdgeCorners[e][0]];
        const int32_t u = corners[orvena::volume::DualMCEdgeCorners[e][1]];
        if (w >= 0 && u >= 0 && outside[w] != outside[u])
            mask |= 1u << e;
    }
    return mask;
}

}   // namespace orvena::volume::detail
