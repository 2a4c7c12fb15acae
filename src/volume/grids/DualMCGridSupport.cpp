#include "volume/grids/DualMCGridSupport.h"

#include <omp.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/BitCount.h"
#include "core/CORVAMonitor.h"
#include "objects/MeshObjectUtils.h"
#include "volume/grids/DualMCTable.h"

using orvena::volume::DualMCCornerOffset;

namespace orvena::volume::detail {

namespace {

// Block [begin, end) of thread `me` of `team` over n items.
int64_t BlockBegin(int64_t n, int64_t me, int64_t team) { return n * me / team; }

// The voxel's coordinates taken into the bounds (the loops' reduction
// variables).
inline void Widen(const CExtMCVoxel& v, int32_t& loX, int32_t& hiX, int32_t& loY, int32_t& hiY, int32_t& loZ,
                  int32_t& hiZ)
{
    loX = std::min(loX, v.x);
    hiX = std::max(hiX, v.x);
    loY = std::min(loY, v.y);
    hiY = std::max(hiY, v.y);
    loZ = std::min(loZ, v.z);
    hiZ = std::max(hiZ, v.z);
}

// Around an edge along axis a, with b and c the other axes in order, the
// cubes come as offsets (0, 0), (-1, 0), (-1, -1), (0, -1) on (b, c).
constexpr int32_t kAround[4][2] = {{0, 0}, {-1, 0}, {-1, -1}, {0, -1}};

// The cubes of list entry (axis a, voxel v): false when the voxel lies on a
// face of the index box across the edge (then no cube is listed for it).
bool EntryCubes(const CORVAExtMCGrid& grid, int a, int32_t pos, const int64_t first[3], const int64_t last[3],
                int32_t cubes[4][3])
{
    const CExtMCVoxel* v = grid.GetVoxel(pos);
    if (!v)
        return false;
    const int b = a == 0 ? 1 : 0;
    const int c = a == 2 ? 1 : 2;
    const int32_t coord[3] = {v->x, v->y, v->z};
    if (coord[b] == first[b] || coord[b] == last[b] || coord[c] == first[c] || coord[c] == last[c])
        return false;
    for (int o = 0; o < 4; ++o) {
        cubes[o][0] = coord[0];
        cubes[o][1] = coord[1];
        cubes[o][2] = coord[2];
        cubes[o][b] += kAround[o][0];
        cubes[o][c] += kAround[o][1];
    }
    return true;
}

}   // namespace

void MarkEntryCubes(const CORVAExtMCGrid& grid, const CubeBox& box, int a, int32_t pos, const int64_t first[3],
                    const int64_t last[3], uint64_t* bitmap)
{
    int32_t around[4][3];
    if (!EntryCubes(grid, a, pos, first, last, around))
        return;
    for (const auto& cube : around) {
        const uint64_t bit = box.Bit(cube);
        const uint64_t mask = uint64_t(1) << (bit & 63);
        std::atomic_ref<uint64_t> word(bitmap[bit >> 6]);
        if ((word.load(std::memory_order_relaxed) & mask) == 0)
            word.fetch_or(mask, std::memory_order_relaxed);
    }
}

namespace {

// Calls f(cube) for the cubes of every entry of the three lists, in list
// order (one thread).
template <class F>
void ForEachListedCube(const CORVAExtMCGrid& grid, const std::vector<int32_t>* const lists[3], const int64_t first[3],
                       const int64_t last[3], F f)
{
    for (int a = 0; a < 3; ++a)
        for (int32_t pos : *lists[a]) {
            int32_t around[4][3];
            if (!EntryCubes(grid, a, pos, first, last, around))
                continue;
            for (const auto& cube : around)
                f(cube);
        }
}

size_t CubeHash(const int32_t* cube, size_t mask)
{
    uint64_t h = static_cast<uint32_t>(cube[0]) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<uint32_t>(cube[1]) * 0xC2B2AE3D27D4EB4Full;
    h ^= static_cast<uint32_t>(cube[2]) * 0x165667B19E3779F9ull;
    h ^= h >> 29;
    return static_cast<size_t>(h) & mask;
}

// Serial form: one thread, or coordinates that do not pack.
void CollectCubesSerial(const CORVAExtMCGrid& grid, const std::vector<int32_t>* lists[3], const int64_t first[3],
                        const int64_t last[3], std::vector<int32_t>& cubes)
{
    cubes.clear();
    size_t size = 64;
    while (size < 2 * (lists[0]->size() + lists[1]->size() + lists[2]->size()) + 2)
        size *= 2;
    std::vector<int32_t> slots(size, -1);
    size_t mask = size - 1;
    const auto rehash = [&] {
        slots.assign(2 * slots.size(), -1);
        mask = slots.size() - 1;
        for (size_t pos = 0; pos < cubes.size() / 3; ++pos) {
            size_t s = CubeHash(&cubes[3 * pos], mask);
            while (slots[s] >= 0)
                s = (s + 1) & mask;
            slots[s] = static_cast<int32_t>(pos);
        }
    };
    ForEachListedCube(grid, lists, first, last, [&](const int32_t* cube) {
        if (2 * (cubes.size() / 3 + 1) > slots.size())
            rehash();
        for (size_t s = CubeHash(cube, mask);; s = (s + 1) & mask) {
            const int32_t at = slots[s];
            if (at < 0) {
                slots[s] = static_cast<int32_t>(cubes.size() / 3);
                cubes.insert(cubes.end(), {cube[0], cube[1], cube[2]});
                break;
            }
            const int32_t* c = &cubes[3 * static_cast<size_t>(at)];
            if (c[0] == cube[0] && c[1] == cube[1] && c[2] == cube[2])
                break;
        }
    });
}

// One thread: the cubes seen so far as bits of the box (zeroed words).
void CollectCubesInBitmap(const CORVAExtMCGrid& grid, const CubeBox& box, const std::vector<int32_t>* lists[3],
                          const int64_t first[3], const int64_t last[3], std::vector<int32_t>& cubes, uint64_t* seen)
{
    const size_t entries = lists[0]->size() + lists[1]->size() + lists[2]->size();
    cubes.clear();
    cubes.reserve(3 * entries + 12);
    ForEachListedCube(grid, lists, first, last, [&](const int32_t* cube) {
        const uint64_t bit = box.Bit(cube);
        uint64_t& word = seen[static_cast<size_t>(bit >> 6)];
        const uint64_t mask = uint64_t(1) << (bit & 63);
        if (word & mask)
            return;
        word |= mask;
        cubes.insert(cubes.end(), {cube[0], cube[1], cube[2]});
    });
}

}   // namespace

bool RefuseFilledMesh(CORVAMonitor* monitor, const CObjTriMesh& mesh, const char* mesher)
{
    if (mesh.GetNumPoints() == 0 && mesh.GetNumTriangles() == 0)
        return false;
    if (monitor)
        monitor->LogString((std::string(mesher) + ": the target mesh is not empty\n").c_str());
    return true;
}

MesherTimers::MesherTimers(CORVAMonitor* monitor)
    : m_monitor(monitor), m_total(monitor ? monitor->StartTimer() : -1), m_step(monitor ? monitor->StartTimer() : -1)
{
}

void MesherTimers::Step(const std::string& label)
{
    if (m_monitor) {
        m_monitor->StopTimer(m_step, label);
        m_step = m_monitor->StartTimer();
    }
}

void MesherTimers::Finish(const std::string& label)
{
    if (m_monitor)
        m_monitor->StopTimer(m_total, label);
}

std::string FormatCount(const char* format, long long n)
{
    // The labels print with %d: the count is passed as an int, held at the
    // int range.
    const auto shown =
        static_cast<int>(std::clamp<long long>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    char text[200];
    std::snprintf(text, sizeof text, format, shown);
    return text;
}

void SetTriangleUnitNormals(const CORVAPt* points, CORVAMeshTri* begin, CORVAMeshTri* end)
{
    // (The point carries a virtual table, so its layout is checked with the
    // compiler's own offsets.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    static_assert(offsetof(CORVAPt, y) == offsetof(CORVAPt, x) + sizeof(float) &&
                      offsetof(CORVAPt, z) == offsetof(CORVAPt, x) + 2 * sizeof(float) &&
                      offsetof(CORVAPt, x) + 4 * sizeof(float) <= sizeof(CORVAPt),
                  "a point's x, y, z and the float after them are read as one vector");
#pragma GCC diagnostic pop
    static_assert(offsetof(CORVAMeshTri, ny) == offsetof(CORVAMeshTri, nx) + sizeof(float) &&
                      offsetof(CORVAMeshTri, nz) == offsetof(CORVAMeshTri, nx) + 2 * sizeof(float) &&
                      offsetof(CORVAMeshTri, i0) == offsetof(CORVAMeshTri, nx) + 3 * sizeof(float),
                  "a triangle's normal and first corner are written as one vector");
    CORVAMeshTri* tri = begin;
#if defined(__SSE2__)
    // Each corner's x, y, z (and the float after them, unused) read as one
    // vector, the two sides taken corner by corner, the four triangles'
    // sides turned into x, y, z lanes; the normals turned back and written
    // with each triangle's own first corner after them.
    const auto load = [points](int32_t i) { return _mm_loadu_ps(&points[i].x); };
    // The corners of the triangles a few groups on are asked for ahead:
    // they lie in three runs of the points, too far apart for the cache to
    // guess.
    constexpr std::ptrdiff_t kAhead = 64;
    for (; end - tri >= 4; tri += 4) {
        if (end - tri >= kAhead + 4)
            for (int t = 0; t < 4; ++t) {
                _mm_prefetch(reinterpret_cast<const char*>(&points[tri[kAhead + t].i0].x), _MM_HINT_T0);
                _mm_prefetch(reinterpret_cast<const char*>(&points[tri[kAhead + t].i1].x), _MM_HINT_T0);
                _mm_prefetch(reinterpret_cast<const char*>(&points[tri[kAhead + t].i2].x), _MM_HINT_T0);
            }
        __m128 u[4], v[4];
        for (int t = 0; t < 4; ++t) {
            const __m128 a = load(tri[t].i0);
            u[t] = _mm_sub_ps(load(tri[t].i1), a);
            v[t] = _mm_sub_ps(load(tri[t].i2), a);
        }
        _MM_TRANSPOSE4_PS(u[0], u[1], u[2], u[3]);
        _MM_TRANSPOSE4_PS(v[0], v[1], v[2], v[3]);
        const Lanes4 ux = reinterpret_cast<Lanes4>(u[0]), uy = reinterpret_cast<Lanes4>(u[1]),
                     uz = reinterpret_cast<Lanes4>(u[2]);
        const Lanes4 vx = reinterpret_cast<Lanes4>(v[0]), vy = reinterpret_cast<Lanes4>(v[1]),
                     vz = reinterpret_cast<Lanes4>(v[2]);
        Lanes4 n[3] = {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
        Normalize4(n);
        __m128 row[4] = {reinterpret_cast<__m128>(n[0]), reinterpret_cast<__m128>(n[1]), reinterpret_cast<__m128>(n[2]),
                         _mm_castsi128_ps(_mm_setr_epi32(tri[0].i0, tri[1].i0, tri[2].i0, tri[3].i0))};
        _MM_TRANSPOSE4_PS(row[0], row[1], row[2], row[3]);
        for (int t = 0; t < 4; ++t)
            _mm_storeu_ps(&tri[t].nx, row[t]);
    }
#else
    for (; end - tri >= 4; tri += 4) {
        const CORVAPt* p0[4] = {&points[tri[0].i0], &points[tri[1].i0], &points[tri[2].i0], &points[tri[3].i0]};
        const CORVAPt* p1[4] = {&points[tri[0].i1], &points[tri[1].i1], &points[tri[2].i1], &points[tri[3].i1]};
        const CORVAPt* p2[4] = {&points[tri[0].i2], &points[tri[1].i2], &points[tri[2].i2], &points[tri[3].i2]};
        const Lanes4 a[3] = {Lanes4{p0[0]->x, p0[1]->x, p0[2]->x, p0[3]->x},
                             Lanes4{p0[0]->y, p0[1]->y, p0[2]->y, p0[3]->y},
                             Lanes4{p0[0]->z, p0[1]->z, p0[2]->z, p0[3]->z}};
        const Lanes4 u[3] = {Lanes4{p1[0]->x, p1[1]->x, p1[2]->x, p1[3]->x} - a[0],
                             Lanes4{p1[0]->y, p1[1]->y, p1[2]->y, p1[3]->y} - a[1],
                             Lanes4{p1[0]->z, p1[1]->z, p1[2]->z, p1[3]->z} - a[2]};
        const Lanes4 v[3] = {Lanes4{p2[0]->x, p2[1]->x, p2[2]->x, p2[3]->x} - a[0],
                             Lanes4{p2[0]->y, p2[1]->y, p2[2]->y, p2[3]->y} - a[1],
                             Lanes4{p2[0]->z, p2[1]->z, p2[2]->z, p2[3]->z} - a[2]};
        const Lanes4 x = u[1] * v[2] - u[2] * v[1];
        const Lanes4 y = u[2] * v[0] - u[0] * v[2];
        const Lanes4 z = u[0] * v[1] - u[1] * v[0];
        Lanes4 n[3] = {x, y, z};
        Normalize4(n);
        for (int t = 0; t < 4; ++t) {
            tri[t].nx = n[0][t];
            tri[t].ny = n[1][t];
            tri[t].nz = n[2][t];
        }
    }
#endif
    const CORVAMathCore math;
    for (; tri < end; ++tri)
        SetTriangleUnitNormal(math, points[tri->i0], points[tri->i1], points[tri->i2], *tri);
}

void NormalizePointNormals(CORVAPt* begin, CORVAPt* end)
{
    CORVAPt* p = begin;
    for (; end - p >= 4; p += 4) {
        Lanes4 n[3] = {Lanes4{p[0].nx, p[1].nx, p[2].nx, p[3].nx}, Lanes4{p[0].ny, p[1].ny, p[2].ny, p[3].ny},
                       Lanes4{p[0].nz, p[1].nz, p[2].nz, p[3].nz}};
        Normalize4(n);
        for (int t = 0; t < 4; ++t) {
            p[t].nx = n[0][t];
            p[t].ny = n[1][t];
            p[t].nz = n[2][t];
        }
    }
    const CORVAMathCore math;
    for (; p < end; ++p)
        math.Normalize(p->nx, p->ny, p->nz);
}

void SetFailed(std::atomic<int>& status) { status.store(-1, std::memory_order_relaxed); }

bool Failed(const std::atomic<int>& status) { return status.load(std::memory_order_relaxed) != 0; }

// A thread is worth waking from about this many voxels, cubes or quads on.
constexpr size_t kLoopGrain = 2048;
// The blocks of list entries, voxels and voxel columns that the loops hand
// out as threads come free, where the results do not depend on the order.
constexpr int64_t kEntryBlock = 4096;
constexpr int64_t kVoxelBlock = 8192;
constexpr int64_t kColumnBlock = 512;

int LoopThreads(size_t count) { return std::max(1, orvena::objects::MeshLoopThreads(count, kLoopGrain)); }

int64_t LoopBlocks(int threads, int64_t count)
{
    if (threads <= 1)
        return 1;
    return std::clamp<int64_t>(count / static_cast<int64_t>(kLoopGrain), 1, 8 * int64_t(threads));
}

namespace {
// A column's entries ascending in z, then store position (the first of
// equal coordinates is the one the hash chain finds): the same table for
// any thread count. Columns are short: by insertion.
void SortColumn(VoxelIndex::Entry* first, VoxelIndex::Entry* last)
{
    for (VoxelIndex::Entry* e = first + (first < last ? 1 : 0); e < last; ++e) {
        const VoxelIndex::Entry value = *e;
        VoxelIndex::Entry* to = e;
        for (; to > first && (to[-1].z > value.z || (to[-1].z == value.z && to[-1].pos > value.pos)); --to)
            *to = to[-1];
        *to = value;
    }
}
}   // namespace

void VoxelIndex::Build(const CORVAExtMCGrid& grid)
{
    m_grid = &grid;
    m_dense = false;
    m_bounded = false;
    m_start.clear();
    m_entries.reset();
    const std::vector<CExtMCVoxel>& voxels = grid.voxels;
    const size_t n = voxels.size();
    if (n == 0 || n >= size_t(std::numeric_limits<int32_t>::max()))
        return;
    const int threads = LoopThreads(n);
    const auto count = static_cast<int64_t>(n);
    const auto tooSparse = [n](uint64_t nx, uint64_t ny) {
        return nx > (uint64_t(1) << 32) || ny > (uint64_t(1) << 32) || nx * ny > 8 * uint64_t(n) + (uint64_t(1) << 22);
    };
    // A voxel off the columns laid over the grid's box (x or y outside it).
    const auto offColumns = [&](const CExtMCVoxel& v) {
        return static_cast<uint64_t>(int64_t(v.x) - m_x0) >= m_nx || static_cast<uint64_t>(int64_t(v.y) - m_y0) >= m_ny;
    };
    const auto columnOf = [&](const CExtMCVoxel& v) {
        return static_cast<size_t>(static_cast<uint64_t>(int64_t(v.x) - m_x0) * m_ny +
                                   static_cast<uint64_t>(int64_t(v.y) - m_y0));
    };
    int32_t loX = std::numeric_limits<int32_t>::max(), loY = loX, loZ = loX;
    int32_t hiX = std::numeric_limits<int32_t>::min(), hiY = hiX, hiZ = hiX;
    // Several threads: the columns laid over the grid's own box, so that the
    // voxels are counted into their columns in the pass that finds their
    // bounds (a pass over the store less). Where a voxel lies outside that
    // box, or the box is too sparse for a table, the columns are laid over
    // the voxels' bounds as on one thread. Lookups do not depend on the lay.
    bool counted = false;
    // Where the columns lie over the grid's box and a count per column for
    // each of `parts` consecutive shares of the store takes little room, each
    // share counts its voxels into its own columns (no counter is shared) and
    // later writes them from its own places on (a column's entries then come
    // in store order), and the table is done there.
    const auto parts = static_cast<int64_t>(threads);
    std::unique_ptr<uint32_t[]> shareCounts;
    if (threads > 1 && grid.countX > 0 && grid.countY > 0 &&
        !tooSparse(static_cast<uint64_t>(grid.countX), static_cast<uint64_t>(grid.countY))) {
        m_x0 = grid.minX;
        m_y0 = grid.minY;
        m_nx = static_cast<uint64_t>(grid.countX);
        m_ny = static_cast<uint64_t>(grid.countY);
        const auto boxColumns = static_cast<size_t>(m_nx * m_ny);
        m_start.assign(boxColumns + 1, 0);
        uint32_t* start = m_start.data();
        bool stray = false;
        if (static_cast<uint64_t>(parts) * boxColumns <= 4 * uint64_t(n) + (uint64_t(1) << 20)) {
            shareCounts.reset(new uint32_t[static_cast<size_t>(parts) * boxColumns]);
            // The entries' storage first (untouched until the voxels are
            // placed), so that the count, the shares' places, the columns'
            // starts, the placing and the sort run in one team, a barrier
            // between the steps instead of a new team for each.
            m_entries.reset(new Entry[n]);
            uint32_t* shares = shareCounts.get();
            Entry* entries = m_entries.get();
            const auto boxColumns64 = static_cast<int64_t>(boxColumns);
#pragma omp parallel num_threads(threads)
            {
#pragma omp for schedule(static, 1) reduction(min : loX, loY, loZ) reduction(max : hiX, hiY, hiZ) reduction(|| : stray)
                for (int64_t part = 0; part < parts; ++part) {
                    uint32_t* mine = shares + static_cast<size_t>(part) * boxColumns;
                    std::fill(mine, mine + boxColumns, 0u);
                    for (int64_t p = BlockBegin(count, part, parts); p < BlockBegin(count, part + 1, parts); ++p) {
                        const CExtMCVoxel& v = voxels[static_cast<size_t>(p)];
                        if (offColumns(v)) {
                            stray = true;
                            break;
                        }
                        Widen(v, loX, hiX, loY, hiY, loZ, hiZ);
                        ++mine[columnOf(v)];
                    }
                }
                // After the loop's barrier every thread sees the same
                // `stray`: all take the same steps.
                if (!stray) {
                    // Per column its count, and per share the share's first
                    // place within the column.
#pragma omp for schedule(static)
                    for (int64_t c = 0; c < boxColumns64; ++c) {
                        uint32_t total = 0;
                        for (int64_t part = 0; part < parts; ++part) {
                            uint32_t& at = shares[static_cast<size_t>(part) * boxColumns + static_cast<size_t>(c)];
                            const uint32_t share = at;
                            at = total;
                            total += share;
                        }
                        start[c + 1] = total;
                    }
#pragma omp single
                    for (size_t c = 0; c < boxColumns; ++c)
                        start[c + 1] += start[c];
#pragma omp for schedule(static, 1)
                    for (int64_t part = 0; part < parts; ++part) {
                        uint32_t* next = shares + static_cast<size_t>(part) * boxColumns;
                        for (int64_t p = BlockBegin(count, part, parts); p < BlockBegin(count, part + 1, parts); ++p) {
                            const CExtMCVoxel& v = voxels[static_cast<size_t>(p)];
                            const size_t column = columnOf(v);
                            entries[start[column] + next[column]++] = {v.z, static_cast<int32_t>(p)};
                        }
                    }
#pragma omp for schedule(dynamic, kColumnBlock) nowait
                    for (int64_t c = 0; c < boxColumns64; ++c)
                        SortColumn(entries + start[c], entries + start[c + 1]);
                }
            }
            shareCounts.reset();
            if (!stray) {
                m_bounded = true;
                m_lo = {loX, loY, loZ};
                m_hi = {hiX, hiY, hiZ};
                m_dense = true;
                return;
            }
            m_entries.reset();
            counted = false;
        } else {
#pragma omp parallel for schedule(dynamic, kVoxelBlock) num_threads(threads) reduction(min              \
                                                                                       : loX, loY, loZ) \
    reduction(max                                                                                       \
              : hiX, hiY, hiZ) reduction(||                                                             \
                                         : stray)
            for (int64_t p = 0; p < count; ++p) {
                const CExtMCVoxel& v = voxels[static_cast<size_t>(p)];
                if (offColumns(v)) {
                    stray = true;
                    continue;
                }
                Widen(v, loX, hiX, loY, hiY, loZ, hiZ);
                std::atomic_ref<uint32_t>(start[columnOf(v) + 1]).fetch_add(1, std::memory_order_relaxed);
            }
            counted = !stray;
        }
        if (!counted) {
            loX = loY = loZ = std::numeric_limits<int32_t>::max();
            hiX = hiY = hiZ = std::numeric_limits<int32_t>::min();
        }
    }
    if (!counted) {
#pragma omp parallel for schedule(static) num_threads(threads) reduction(min                            \
                                                                         : loX, loY, loZ) reduction(max \
                                                                                                    : hiX, hiY, hiZ)
        for (int64_t p = 0; p < count; ++p) {
            const CExtMCVoxel& v = voxels[static_cast<size_t>(p)];
            Widen(v, loX, hiX, loY, hiY, loZ, hiZ);
        }
    }
    m_bounded = true;
    m_lo = {loX, loY, loZ};
    m_hi = {hiX, hiY, hiZ};
    if (!counted) {
        const auto nx = static_cast<uint64_t>(int64_t(hiX) - loX + 1);
        const auto ny = static_cast<uint64_t>(int64_t(hiY) - loY + 1);
        // A sparse (x, y) range would make the column table larger than the
        // store: the hash chains serve such grids.
        if (tooSparse(nx, ny)) {
            m_start.clear();
            return;
        }
        m_x0 = loX;
        m_y0 = loY;
        m_nx = nx;
        m_ny = ny;
        m_start.assign(static_cast<size_t>(nx * ny) + 1, 0);
    }
    const size_t columns = static_cast<size_t>(m_nx * m_ny);
    m_entries.reset(new Entry[n]);
    uint32_t* start = m_start.data();
    Entry* entries = m_entries.get();
    if (threads == 1) {
        for (const CExtMCVoxel& v : voxels)
            ++start[columnOf(v) + 1];
        for (size_t c = 0; c < columns; ++c)
            start[c + 1] += start[c];
        std::vector<uint32_t> cursor(m_start.begin(), m_start.end() - 1);
        for (size_t p = 0; p < n; ++p) {
            const CExtMCVoxel& v = voxels[p];
            entries[cursor[columnOf(v)]++] = {v.z, static_cast<int32_t>(p)};
        }
        // Store order within a column: filled in store order, sorted by z below.
    } else {
        if (!counted) {
#pragma omp parallel for schedule(dynamic, kVoxelBlock) num_threads(threads)
            for (int64_t p = 0; p < count; ++p)
                std::atomic_ref<uint32_t>(start[columnOf(voxels[static_cast<size_t>(p)]) + 1])
                    .fetch_add(1, std::memory_order_relaxed);
        }
        for (size_t c = 0; c < columns; ++c)
            start[c + 1] += start[c];
        std::vector<uint32_t> cursor(m_start.begin(), m_start.end() - 1);
        uint32_t* next = cursor.data();
#pragma omp parallel for schedule(dynamic, kVoxelBlock) num_threads(threads)
        for (int64_t p = 0; p < count; ++p) {
            const CExtMCVoxel& v = voxels[static_cast<size_t>(p)];
            const uint32_t slot = std::atomic_ref<uint32_t>(next[columnOf(v)]).fetch_add(1, std::memory_order_relaxed);
            entries[slot] = {v.z, static_cast<int32_t>(p)};
        }
    }
    const auto columns64 = static_cast<int64_t>(columns);
#pragma omp parallel for schedule(dynamic, kColumnBlock) num_threads(threads)
    for (int64_t c = 0; c < columns64; ++c)
        SortColumn(entries + start[c], entries + start[c + 1]);
    m_dense = true;
}

int32_t VoxelIndex::FindInGrid(int32_t x, int32_t y, int32_t z) const
{
    const CExtMCVoxel* v = m_grid->FindVoxel(x, y, z);
    return v ? static_cast<int32_t>(v - m_grid->voxels.data()) : -1;
}

int32_t VoxelIndex::FindAbove(int32_t below, int32_t x, int32_t y, int32_t z) const
{
    const size_t next = static_cast<size_t>(below) + 1;
    if (below >= 0 && next < m_grid->voxels.size()) {
        const CExtMCVoxel& v = m_grid->voxels[next];
        if (v.x == x && v.y == y && v.z == z)
            return static_cast<int32_t>(next);
    }
    return Find(x, y, z);
}

bool CubeBox::Init(const CORVAExtMCGrid& grid, size_t entries, int threads)
{
    const std::vector<CExtMCVoxel>& voxels = grid.voxels;
    const auto n = static_cast<int64_t>(voxels.size());
    if (n == 0)
        return false;
    int32_t loX = std::numeric_limits<int32_t>::max(), loY = loX, loZ = loX;
    int32_t hiX = std::numeric_limits<int32_t>::min(), hiY = hiX, hiZ = hiX;
#pragma omp parallel for schedule(static) num_threads(threads) reduction(min                            \
                                                                         : loX, loY, loZ) reduction(max \
                                                                                                    : hiX, hiY, hiZ)
    for (int64_t p = 0; p < n; ++p) {
        const CExtMCVoxel& v = voxels[static_cast<size_t>(p)];
        Widen(v, loX, hiX, loY, hiY, loZ, hiZ);
    }
    const int32_t l[3] = {loX, loY, loZ}, h[3] = {hiX, hiY, hiZ};
    return Init(l, h, entries);
}

bool CubeBox::Init(const int32_t voxelLo[3], const int32_t voxelHi[3], size_t entries)
{
    for (int a = 0; a < 3; ++a) {
        lo[a] = int64_t(voxelLo[a]) - 1;
        span[a] = static_cast<uint64_t>(int64_t(voxelHi[a]) - lo[a] + 1);
        if (span[a] > (uint64_t(1) << 21))
            return false;
    }
    bits = span[0] * span[1] * span[2];
    return bits <= std::max<uint64_t>(uint64_t(1) << 28, 256 * uint64_t(entries));
}

uint32_t RankCubeBits(int64_t words, int threads, const uint64_t* bitmap, uint32_t* ranks)
{
    // Exclusive prefix of the words' bit counts, block by block.
    const int64_t blocks = LoopBlocks(threads, words);
    const auto slots = orvena::core::CountAndPlace(
        threads, blocks, orvena::core::BlockCounts<1>{0}, orvena::core::SlotOrder::KindsApart,
        [&](int64_t b) {
            int64_t sum = 0;
            for (int64_t w = orvena::core::BlockFirst(words, blocks, b);
                 w < orvena::core::BlockFirst(words, blocks, b + 1); ++w)
                sum += orvena::core::PopCount64(bitmap[w]);
            return orvena::core::BlockCounts<1>{sum};
        },
        [](const std::vector<orvena::core::BlockCounts<1>>&) {},
        [&](int64_t b, orvena::core::BlockCounts<1>& at) {
            auto sum = static_cast<uint32_t>(at[0]);
            for (int64_t w = orvena::core::BlockFirst(words, blocks, b);
                 w < orvena::core::BlockFirst(words, blocks, b + 1); ++w) {
                ranks[w] = sum;
                sum += static_cast<uint32_t>(orvena::core::PopCount64(bitmap[w]));
            }
        });
    return static_cast<uint32_t>(slots.back()[0]);
}

void SurfaceCubeSet::Assign(const CubeBox& box, uint64_t* bitmap, std::unique_ptr<uint32_t[]> ranks, uint32_t count)
{
    m_box = box;
    m_bitmap.reset(bitmap);
    m_ranks = std::move(ranks);
    m_count = count;
}

namespace {

// The cubes of the three lists' entries as bits of the box (zeroed words)
// and, per word, the number of set bits before it; returns the cube count.
// Parallel: the bits and ranks are the same for any thread count.
uint32_t MarkListedCubes(const CORVAExtMCGrid& grid, const std::vector<int32_t>* const lists[3], const int64_t first[3],
                         const int64_t last[3], const CubeBox& box, int threads, uint64_t* bitmap, uint32_t* ranks)
{
    const auto words = static_cast<int64_t>((box.bits + 63) / 64);
    const size_t base[3] = {0, lists[0]->size(), lists[0]->size() + lists[1]->size()};
    const auto count = static_cast<int64_t>(base[2] + lists[2]->size());
    // The pass over the entries hands out blocks of kEntryBlock entries as
    // threads come free (on a loaded machine some threads start late); the
    // bits come out the same in any order.
#pragma omp parallel for schedule(dynamic, kEntryBlock) num_threads(threads)
    for (int64_t e = 0; e < count; ++e) {
        const int axis = static_cast<size_t>(e) >= base[2] ? 2 : (static_cast<size_t>(e) >= base[1] ? 1 : 0);
        MarkEntryCubes(grid, box, axis, (*lists[axis])[static_cast<size_t>(e) - base[axis]], first, last, bitmap);
    }
    return RankCubeBits(words, threads, bitmap, ranks);
}

}   // namespace

void SurfaceCubeSet::FreeDeleter::operator()(void* p) const { std::free(p); }

void CubeFiling::FreeDeleter::operator()(void* p) const { std::free(p); }

CubeFiling::CubeFiling(const CORVAExtMCGrid& grid, size_t nPoints, const int32_t* const maps[3],
                       const int32_t* const lists[3], const size_t sizes[3], bool zeroed)
    : m_slots(static_cast<uint32_t*>(zeroed ? std::calloc(4 * nPoints + 4, sizeof(uint32_t))
                                            : std::malloc((4 * nPoints + 4) * sizeof(uint32_t)))),
      m_size(4 * nPoints + 4)
{
    if (!m_slots)
        throw std::bad_alloc();
    // First written by the sweep's threads: huge pages spare them most of
    // the page faults.
    orvena::mesh::AdviseHugePages(m_slots.get(), (4 * nPoints + 4) * sizeof(uint32_t));
    m_base[0] = 0;
    for (int a = 0; a < 3; ++a) {
        m_maps[a] = maps[a];
        m_lists[a] = lists[a];
        m_base[a + 1] = m_base[a] + sizes[a];
    }
    const int32_t first[3] = {grid.minX, grid.minY, grid.minZ};
    const int64_t count[3] = {grid.countX, grid.countY, grid.countZ};
    for (int a = 0; a < 3; ++a) {
        m_first[a] = first[a];
        m_last[a] = static_cast<int32_t>(int64_t(first[a]) + count[a] - 1);
    }
}

void CubeFiling::ZeroShare(int t, int team)
{
    const size_t begin = m_size * static_cast<size_t>(t) / static_cast<size_t>(team);
    const size_t end = m_size * static_cast<size_t>(t + 1) / static_cast<size_t>(team);
    std::fill(m_slots.get() + begin, m_slots.get() + end, 0u);
}

namespace {
std::atomic<bool> g_generalCubePath{false};
}   // namespace

void ForceGeneralCubePath(bool force) { g_generalCubePath.store(force); }

bool GeneralCubePathForced() { return g_generalCubePath.load(std::memory_order_relaxed); }

void CollectCubes(const CORVAExtMCGrid& grid, const std::vector<int32_t>& xList, const std::vector<int32_t>& yList,
                  const std::vector<int32_t>& zList, std::vector<int32_t>& cubes, SurfaceCubeSet* set,
                  const VoxelIndex* index)
{
    if (set)
        *set = SurfaceCubeSet();
    cubes.clear();
    const int64_t first[3] = {grid.minX, grid.minY, grid.minZ};
    const int64_t last[3] = {int64_t(grid.minX) + grid.countX - 1, int64_t(grid.minY) + grid.countY - 1,
                             int64_t(grid.minZ) + grid.countZ - 1};
    const std::vector<int32_t>* lists[3] = {&xList, &yList, &zList};
    const size_t entries = xList.size() + yList.size() + zList.size();
    if (entries == 0)
        return;
    const int threads = LoopThreads(entries);
    CubeBox box;
    // Candidate numbers (4 per list entry) must fit 32 bits.
    int32_t lo[3], hi[3];
    const bool bounded = index && index->Bounds(lo, hi);
    if (entries >= (size_t(1) << 29) || !(bounded ? box.Init(lo, hi, entries) : box.Init(grid, entries, threads))) {
        CollectCubesSerial(grid, lists, first, last, cubes);
        return;
    }
    const auto words = static_cast<int64_t>((box.bits + 63) / 64);
    // Zeroed memory from the allocator (fresh pages come zeroed): no pass
    // of the threads to clear it.
    std::unique_ptr<uint64_t, SurfaceCubeSet::FreeDeleter> seen(
        static_cast<uint64_t*>(std::calloc(static_cast<size_t>(words), sizeof(uint64_t))));
    std::unique_ptr<uint32_t[]> rank(new uint32_t[static_cast<size_t>(words) + 1]);
    if (!seen)
        throw std::bad_alloc();
    uint64_t* bitmap = seen.get();
    uint32_t* ranks = rank.get();
    const auto keep = [&](uint32_t n) {
        if (!set)
            return;
        set->m_box = box;
        set->m_bitmap = std::move(seen);
        set->m_ranks = std::move(rank);
        set->m_count = n;
    };
    // The parallel form below does about four times the work of this one.
    if (threads < 4) {
        CollectCubesInBitmap(grid, box, lists, first, last, cubes, bitmap);
        if (set) {
            uint32_t sum = 0;
            for (int64_t w = 0; w < words; ++w) {
                ranks[w] = sum;
                sum += static_cast<uint32_t>(orvena::core::PopCount64(bitmap[w]));
            }
            keep(sum);
        }
        return;
    }
    // Several threads: every candidate (4 per entry, numbered 4 x entry +
    // position around the edge) sets its cube's bit; a cube's rank among the
    // set bits names it, and the smallest candidate number per cube wins.
    // The winners, in number order, are the list; no step depends on the
    // thread count.
    const auto count = static_cast<int64_t>(entries);
    const size_t base[3] = {0, xList.size(), xList.size() + yList.size()};
    // The cubes of entry e (numbered across the three lists), as EntryCubes.
    const auto cubesOf = [&](int64_t e, int32_t around[4][3]) {
        const int axis = static_cast<size_t>(e) >= base[2] ? 2 : (static_cast<size_t>(e) >= base[1] ? 1 : 0);
        const int32_t pos = (*lists[axis])[static_cast<size_t>(e) - base[axis]];
        return EntryCubes(grid, axis, pos, first, last, around);
    };
    const uint32_t nCubes = MarkListedCubes(grid, lists, first, last, box, threads, bitmap, ranks);
    const auto cubeOf = [&](const int32_t* cube) {
        const uint64_t bit = box.Bit(cube);
        return ranks[bit >> 6] +
               static_cast<uint32_t>(orvena::core::PopCount64(bitmap[bit >> 6] & ((uint64_t(1) << (bit & 63)) - 1)));
    };
    // Per cube the complement of its smallest candidate number so far (0:
    // none yet), in zeroed memory.
    std::unique_ptr<uint32_t, SurfaceCubeSet::FreeDeleter> winner(
        static_cast<uint32_t*>(std::calloc(nCubes + 1, sizeof(uint32_t))));
    if (!winner)
        throw std::bad_alloc();
    uint32_t* wins = winner.get();
#pragma omp parallel for schedule(dynamic, kEntryBlock) num_threads(threads)
    for (int64_t e = 0; e < count; ++e) {
        int32_t around[4][3];
        if (!cubesOf(e, around))
            continue;
        for (uint32_t o = 0; o < 4; ++o) {
            const uint32_t complement = ~(static_cast<uint32_t>(4 * e) + o);
            std::atomic_ref<uint32_t> slot(wins[cubeOf(around[o])]);
            uint32_t seenComplement = slot.load(std::memory_order_relaxed);
            while (complement > seenComplement &&
                   !slot.compare_exchange_weak(seenComplement, complement, std::memory_order_relaxed)) {
            }
        }
    }
    // Each block of entries keeps the cubes it wins apart (about one cube
    // per crossed edge, so a third of the entries); the blocks are joined in
    // their order.
    const int64_t blocks = (count + kEntryBlock - 1) / kEntryBlock;
    std::vector<std::vector<int32_t>> local(static_cast<size_t>(blocks));
    std::atomic<int> status{0};
    const size_t reserve = 3 * (static_cast<size_t>(kEntryBlock) * nCubes / static_cast<size_t>(count) + 64);
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
    for (int64_t b = 0; b < blocks; ++b) {
        if (Failed(status))
            continue;
        // Filled here and moved to its place: the blocks' vectors lie side by
        // side, and appending to them in place would share cache lines.
        std::vector<int32_t> mine;
        try {
            mine.reserve(reserve);
            for (int64_t e = b * kEntryBlock; e < std::min(count, (b + 1) * kEntryBlock); ++e) {
                int32_t around[4][3];
                if (!cubesOf(e, around))
                    continue;
                for (uint32_t o = 0; o < 4; ++o)
                    if (wins[cubeOf(around[o])] == ~(static_cast<uint32_t>(4 * e) + o))
                        mine.insert(mine.end(), {around[o][0], around[o][1], around[o][2]});
            }
            local[static_cast<size_t>(b)] = std::move(mine);
        } catch (...) {
            SetFailed(status);
        }
    }
    if (Failed(status))
        throw std::bad_alloc();
    std::vector<const std::vector<int32_t>*> parts;
    for (const auto& l : local)
        parts.push_back(&l);
    JoinInOrder(cubes, parts);
    keep(nCubes);
}

bool CollectCubeSet(const CORVAExtMCGrid& grid, const std::vector<int32_t> lists[3], const VoxelIndex& index,
                    SurfaceCubeSet& set)
{
    set = SurfaceCubeSet();
    const int64_t first[3] = {grid.minX, grid.minY, grid.minZ};
    const int64_t last[3] = {int64_t(grid.minX) + grid.countX - 1, int64_t(grid.minY) + grid.countY - 1,
                             int64_t(grid.minZ) + grid.countZ - 1};
    const std::vector<int32_t>* const listed[3] = {&lists[0], &lists[1], &lists[2]};
    const size_t entries = lists[0].size() + lists[1].size() + lists[2].size();
    int32_t lo[3], hi[3];
    CubeBox box;
    if (entries == 0 || entries >= (size_t(1) << 29) || !index.Bounds(lo, hi) || !box.Init(lo, hi, entries))
        return false;
    const auto words = static_cast<size_t>((box.bits + 63) / 64);
    // Zeroed memory from the allocator, as in CollectCubes.
    std::unique_ptr<uint64_t, SurfaceCubeSet::FreeDeleter> seen(
        static_cast<uint64_t*>(std::calloc(words, sizeof(uint64_t))));
    if (!seen)
        throw std::bad_alloc();
    std::unique_ptr<uint32_t[]> rank(new uint32_t[words + 1]);
    set.m_count = MarkListedCubes(grid, listed, first, last, box, LoopThreads(entries), seen.get(), rank.get());
    set.m_box = box;
    set.m_bitmap = std::move(seen);
    set.m_ranks = std::move(rank);
    return true;
}

std::vector<std::array<int64_t, 4>> MarkedEdgeOffsets(const uint8_t* marks, size_t n, int threads,
                                                      const std::array<int64_t, 4>& first)
{
    const int64_t blocks = LoopBlocks(threads, static_cast<int64_t>(n));
    const auto count = static_cast<int64_t>(n);
    return orvena::core::CountBlocks(threads, blocks, first, orvena::core::SlotOrder::KindsApart, [&](int64_t block) {
        std::array<int64_t, 4> c = {0, 0, 0, 0};
        for (int64_t p = orvena::core::BlockFirst(count, blocks, block);
             p < orvena::core::BlockFirst(count, blocks, block + 1); ++p) {
            const uint8_t mask = marks[p];
            c[0] += mask & 1u;
            c[1] += (mask >> 1) & 1u;
            c[2] += mask >> 2;
        }
        c[3] = c[0] + c[1] + c[2];
        return c;
    });
}

bool CollectCubesStep(const CORVAExtMCGrid& grid, const std::vector<int32_t> lists[3], std::vector<int32_t>& cubes,
                      MesherTimers& timers, SurfaceCubeSet* set, const VoxelIndex* index)
{
    try {
        CollectCubes(grid, lists[0], lists[1], lists[2], cubes, set, index);
    } catch (...) {
        return false;
    }
    timers.Step(FormatCount("  Calculated %d cubes intersecting surface", static_cast<long long>(cubes.size() / 3)));
    return true;
}

void CornerPositions(const VoxelIndex& index, int32_t i, int32_t j, int32_t k, int32_t corners[8])
{
    // Corners c and c + 4 share a column.
    for (int c = 0; c < 4; ++c)
        index.FindPair(i + DualMCCornerOffset[c][0], j + DualMCCornerOffset[c][1], k, corners[c], corners[c + 4]);
}

uint8_t CornerConfig(const CORVAExtMCGrid& grid, const int32_t corners[8])
{
    const CExtMCVoxel* voxels[8];
    for (int c = 0; c < 8; ++c)
        voxels[c] = corners[c] >= 0 ? &grid.voxels[static_cast<size_t>(corners[c])] : nullptr;
    float signs[8];
    CORVAExtMCGrid::ComputeCornerSigns(voxels, signs);
    uint8_t config = 0;
    for (int c = 0; c < 8; ++c)
        if (signs[c] > 0.0f)
            config = static_cast<uint8_t>(config | (1u << c));
    return config;
}

}   // namespace orvena::volume::detail

namespace orvena::volume::detail {

std::unique_ptr<uint8_t[]> OutsideFlags(const CORVAExtMCGrid& grid, int threads)
{
    const auto n = static_cast<int64_t>(grid.voxels.size());
    std::unique_ptr<uint8_t[]> flags(new uint8_t[static_cast<size_t>(n) + 1]);
    uint8_t* out = flags.get();
    const CExtMCVoxel* voxels = grid.voxels.data();
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t p = 0; p < n; ++p)
        out[p] = voxels[p].ex > 0.0f ? 1 : 0;
    return flags;
}

namespace {

// Per pattern of present corners (bit c: corner c exists), the corner whose
// flag each corner reads in ComputeCornerSigns' walk: its own where it
// exists, else the nearest existing corner before it around the walk.
struct FillSources {
    std::array<std::array<uint8_t, 8>, 256> source{};
};
constexpr FillSources MakeFillSources()
{
    constexpr int kWalk[8] = {0, 4, 5, 1, 2, 6, 7, 3};
    FillSources t{};
    for (unsigned present = 1; present < 256; ++present)
        for (int step = 0; step < 8; ++step) {
            int back = 0;
            while (!((present >> kWalk[(step - back + 8) % 8]) & 1u))
                ++back;
            t.source[present][static_cast<size_t>(kWalk[step])] = static_cast<uint8_t>(kWalk[(step - back + 8) % 8]);
        }
    return t;
}
constexpr FillSources kFillSources = MakeFillSources();

}   // namespace

uint8_t CornerConfig(const uint8_t* outside, const int32_t corners[8])
{
    // The walk of ComputeCornerSigns: a missing corner takes the sign last
    // met along it, corners never reached read outside.
    // All eight corners present (nearly every cube): their own flags.
    if ((corners[0] | corners[1] | corners[2] | corners[3] | corners[4] | corners[5] | corners[6] | corners[7]) >= 0) {
        unsigned config = 0;
        for (int c = 0; c < 8; ++c)
            config |= static_cast<unsigned>(outside[corners[c]] != 0) << c;
        return static_cast<uint8_t>(config);
    }
    unsigned present = 0;
    for (int c = 0; c < 8; ++c)
        present |= static_cast<unsigned>(corners[c] >= 0) << c;
    // No corner at all: every corner reads outside.
    if (present == 0)
        return 0xFF;
    const std::array<uint8_t, 8>& source = kFillSources.source[present];
    unsigned config = 0;
    for (int c = 0; c < 8; ++c)
        config |= static_cast<unsigned>(outside[corners[source[static_cast<size_t>(c)]]] != 0) << c;
    return static_cast<uint8_t>(config);
}

}   // namespace orvena::volume::detail

namespace orvena::volume::detail {

PointBlockBox BlockPointBox(const CORVAPt* points, int64_t begin, int64_t end)
{
    const CORVAPt& p0 = points[begin];
    PointBlockBox b = {{p0.x, p0.y, p0.z}, {p0.x, p0.y, p0.z}};
    for (int64_t i = begin; i < end; ++i) {
        const CORVAPt& p = points[i];
        b.lo[0] = std::min(b.lo[0], p.x);
        b.hi[0] = std::max(b.hi[0], p.x);
        b.lo[1] = std::min(b.lo[1], p.y);
        b.hi[1] = std::max(b.hi[1], p.y);
        b.lo[2] = std::min(b.lo[2], p.z);
        b.hi[2] = std::max(b.hi[2], p.z);
    }
    return b;
}

void SetJoinedBoundingBox(CObjTriMesh& mesh, const PointBlockBox* boxes, int team, int64_t count)
{
    PointBlockBox total{};
    bool any = false;
    for (int t = 0; t < team; ++t) {
        if (BlockBegin(count, t, team) == BlockBegin(count, t + 1, team))
            continue;
        const PointBlockBox& b = boxes[t];
        if (!any) {
            total = b;
            any = true;
            continue;
        }
        for (int a = 0; a < 3; ++a) {
            total.lo[a] = std::min(total.lo[a], b.lo[a]);
            total.hi[a] = std::max(total.hi[a], b.hi[a]);
        }
    }
    mesh.SetBoundingBox(total.lo[0], total.hi[0], total.lo[1], total.hi[1], total.lo[2], total.hi[2]);
}

void ComputeBoundingBoxInParallel(CObjTriMesh& mesh)
{
    const size_t n = mesh.m_vPoints.size();
    if (n == 0) {
        mesh.ComputeBoundingBox();
        return;
    }
    const int threads = LoopThreads(n);
    std::vector<PointBlockBox> boxes(static_cast<size_t>(threads));
    const CORVAPt* points = mesh.m_vPoints.data();
    const auto count = static_cast<int64_t>(n);
    const int team = ForEachBlock(threads, count, [&](int64_t me, int64_t begin, int64_t end) {
        if (begin < end)
            boxes[static_cast<size_t>(me)] = BlockPointBox(points, begin, end);
    });
    SetJoinedBoundingBox(mesh, boxes.data(), team, count);
}

}   // namespace orvena::volume::detail
