// Marching cubes on the voxel hash grid: one vertex on every grid edge whose
// end voxels lie on different sides, then per cube around such an edge the
// triangles of the classic table, joined through the edges' owner voxels.
// The passes run in parallel over blocks of voxels and of crossings: the
// points are written at their blocks' counted offsets, the blocks'
// triangles are joined in block order, so points, cubes and triangles come
// out in the same order on any number of threads.

#include <omp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "core/BlockSlots.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAPt.h"
#include "core/DefaultInitAllocator.h"
#include "mesh/topology/MeshParts.h"
#include "objects/CORVAMeshTri.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "volume/grids/CMarchingCubes33.h"
#include "volume/grids/CORVAMCGrid.h"
#include "volume/grids/DualMCGridSupport.h"

namespace {

constexpr int CornerOffset[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                    {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
// Per cube edge: the axis of its vertex table and the corner whose voxel owns
// it.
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
    return over > 0 ? over : std::max(1, std::min(omp_get_num_procs(), omp_get_max_threads()));
}

bool Outside(const CMCVoxel& v) { return v.ex > 0.0f; }

// Triangles as corner triples (12 bytes, not a mesh triangle's 28), kept
// per thread and written into the mesh in place; each crossing notes where
// its run lies in the store of the thread that met it.
using CornerStore = std::vector<int32_t, orvena::core::DefaultInitAllocator<int32_t>>;

// A thread's corner triples in its share of one block that holds all
// threads' shares, moved into a vector of its own should it outgrow the
// share. The one block is large enough to be mapped and unmapped apart
// from the heap: per-thread stores of a few MB each lay at the heap's top,
// and their release gave back (and the next run faulted in again) tens of
// MB of small pages.
class CornerRun {
public:
    CornerRun() = default;
    CornerRun(int32_t* share, size_t room) : m_data(share), m_room(room) {}

    size_t size() const { return m_size; }
    const int32_t* data() const { return m_data; }
    void Append(const int32_t ids[3])
    {
        if (m_size + 3 > m_room)
            Grow();
        m_data[m_size] = ids[0];
        m_data[m_size + 1] = ids[1];
        m_data[m_size + 2] = ids[2];
        m_size += 3;
    }

private:
    void Grow()
    {
        CornerStore more(2 * m_room + 192);
        std::copy(m_data, m_data + m_size, more.begin());
        m_more.swap(more);
        m_data = m_more.data();
        m_room = m_more.size();
    }

    int32_t* m_data = nullptr;
    size_t m_size = 0, m_room = 0;
    CornerStore m_more;
};

// Voxels by column (i, j), k ascending within a column: the mesher's
// look-ups, which touch neighbouring columns, read a few adjacent entries
// instead of walking hash chains. Each entry also keeps its voxel's side,
// so that the passes by entry need not read the voxels out of store order.
// Left unbuilt for boxes with many more columns than voxels (and for 2^30
// voxels or more); the hash serves then.
class ColumnIndex {
public:
    ColumnIndex(const CORVAMCGrid& grid, int threads) : m_grid(grid)
    {
        const int64_t columns = static_cast<int64_t>(grid.countX) * grid.countY;
        const auto n = static_cast<int64_t>(grid.voxels.size());
        if (columns <= 0 || columns > 8 * n + 4000000 || n >= (int64_t{1} << 30))
            return;
        const int32_t nx = grid.countX, ny = grid.countY;
        const int most = std::max(1, threads);
        // Left unwritten: every entry is set below.
        m_start.resize(static_cast<size_t>(columns) + 1);
        m_entries.reserve(static_cast<size_t>(n));
        orvena::mesh::AdviseHugePages(m_entries.data(), static_cast<size_t>(n) * sizeof(Entry));
        m_entries.resize(static_cast<size_t>(n));
        // The voxels row (i) by row, each row's in store order.
        struct RowItem {
            int32_t j, k, position;
        };
        Table<RowItem> rows;
        rows.reserve(static_cast<size_t>(n));
        orvena::mesh::AdviseHugePages(rows.data(), static_cast<size_t>(n) * sizeof(RowItem));
        rows.resize(static_cast<size_t>(n));
        // Per thread: its voxels per row, then the next place of each; per
        // thread a row's count and next place per column.
        Table<int32_t> perRow(static_cast<size_t>(most) * static_cast<size_t>(nx));
        Table<int32_t> perColumn(static_cast<size_t>(most) * static_cast<size_t>(ny));
        Table<int32_t> rowFirst(static_cast<size_t>(nx) + 1);
        int32_t* start = m_start.data();
        Entry* entries = m_entries.data();
        RowItem* items = rows.data();
        const CMCVoxel* store = grid.voxels.data();
        // Each thread's run of the store counted by row and placed into the
        // rows, the runs in order; then per row its voxels counted and
        // placed by column, each column sorted by k and store position. No
        // two threads write one counter, and the sorts make the table the
        // same for any thread count. One team for the steps.
#pragma omp parallel num_threads(most) if (n > 100000 || columns > 100000)
        {
            const int team = omp_get_num_threads(), me = omp_get_thread_num();
            const int64_t first = orvena::core::BlockFirst(n, team, me);
            const int64_t last = orvena::core::BlockFirst(n, team, me + 1);
            int32_t* const mine = perRow.data() + static_cast<size_t>(me) * static_cast<size_t>(nx);
            std::fill(mine, mine + nx, 0);
            for (int64_t p = first; p < last; ++p)
                ++mine[store[p].x];
#pragma omp barrier
#pragma omp single
            {
                int32_t at = 0;
                for (int32_t i = 0; i < nx; ++i) {
                    rowFirst[static_cast<size_t>(i)] = at;
                    for (int t = 0; t < team; ++t) {
                        int32_t& c = perRow[static_cast<size_t>(t) * static_cast<size_t>(nx) + static_cast<size_t>(i)];
                        const int32_t count = c;
                        c = at;
                        at += count;
                    }
                }
                rowFirst[static_cast<size_t>(nx)] = at;
                start[columns] = at;
            }
            for (int64_t p = first; p < last; ++p) {
                const CMCVoxel& v = store[p];
                items[mine[v.x]++] = {v.y, v.z, static_cast<int32_t>((p << 1) | (Outside(v) ? 1 : 0))};
            }
#pragma omp barrier
            int32_t* const next = perColumn.data() + static_cast<size_t>(me) * static_cast<size_t>(ny);
#pragma omp for schedule(dynamic, 4) nowait
            for (int32_t i = 0; i < nx; ++i) {
                const int32_t b = rowFirst[static_cast<size_t>(i)], e = rowFirst[static_cast<size_t>(i) + 1];
                int32_t* const rowStart = start + static_cast<int64_t>(i) * ny;
                std::fill(next, next + ny, 0);
                for (int32_t x = b; x < e; ++x)
                    ++next[items[x].j];
                for (int32_t j = 0, at = b; j < ny; ++j) {
                    const int32_t count = next[j];
                    rowStart[j] = next[j] = at;
                    at += count;
                }
                for (int32_t x = b; x < e; ++x)
                    entries[next[items[x].j]++] = {items[x].k, items[x].position};
                // next[j] is now column j's end.
                for (int32_t j = 0; j < ny; ++j) {
                    Entry* const from = entries + rowStart[j];
                    Entry* const to = entries + next[j];
                    if (to - from > 1)
                        std::sort(from, to, [](const Entry& x, const Entry& y) {
                            return x.k < y.k || (x.k == y.k && x.position < y.position);
                        });
                }
            }
        }
        m_built = true;
    }

    // The table's entries run by column, k ascending: a voxel's neighbours
    // lie a few entries (the next columns) away, where their store positions
    // scatter. Where the table is not built, an entry is a store position.
    int32_t PositionAt(int32_t entry) const
    {
        return m_built ? m_entries[static_cast<size_t>(entry)].position >> 1 : entry;
    }
    // Whether the voxel at `entry` lies outside.
    bool OutsideAt(int32_t entry) const
    {
        return m_built ? (m_entries[static_cast<size_t>(entry)].position & 1) != 0
                       : Outside(m_grid.voxels[static_cast<size_t>(entry)]);
    }

    // Store position of the node's voxel, -1 when there is none.
    int32_t Find(int32_t i, int32_t j, int32_t k) const
    {
        if (!m_built) {
            const CMCVoxel* v = m_grid.FindVoxel(i, j, k);
            return v ? static_cast<int32_t>(v - m_grid.voxels.data()) : -1;
        }
        if (i < 0 || j < 0 || k < 0 || i >= m_grid.countX || j >= m_grid.countY || k >= m_grid.countZ)
            return -1;
        const auto c = static_cast<size_t>(Column(i, j));
        for (int32_t e = m_start[c], end = m_start[c + 1]; e < end; ++e) {
            const Entry& x = m_entries[static_cast<size_t>(e)];
            if (x.k >= k)
                return x.k == k ? x.position >> 1 : -1;
        }
        return -1;
    }

    // Calls f(position, entry, next) once for every voxel, next = the
    // entries of the Find of its +x, +y and +z neighbours (-1 for none; store
    // positions where the table is not built). A worksharing loop of the
    // team that calls it, over the columns (over the store where the table
    // is not built): each column's entries are met in k order beside
    // cursors in the +x and +y columns.
    template <class F>
    void ForEachWithNeighbours(F f) const
    {
        if (!m_built) {
            const auto n = static_cast<int64_t>(m_grid.voxels.size());
#pragma omp for schedule(dynamic, 8192)
            for (int64_t p = 0; p < n; ++p) {
                const CMCVoxel& v = m_grid.voxels[static_cast<size_t>(p)];
                const int32_t next[3] = {Find(v.x + 1, v.y, v.z), Find(v.x, v.y + 1, v.z), Find(v.x, v.y, v.z + 1)};
                f(static_cast<int32_t>(p), static_cast<int32_t>(p), next);
            }
            return;
        }
        const int64_t nx = m_grid.countX, ny = m_grid.countY;
        const int64_t columns = nx * ny;
        const Entry* entries = m_entries.data();
        const int32_t* start = m_start.data();
        // The entry of node k in [e, end) as Find takes it (the first with
        // k or more), the cursor moved on to it.
        const auto seek = [&](int32_t& e, int32_t end, int32_t k) {
            for (; e < end && entries[e].k < k; ++e) {
            }
            return e < end && entries[e].k == k && k < m_grid.countZ ? e : -1;
        };
#pragma omp for schedule(dynamic, 512)
        for (int64_t c = 0; c < columns; ++c) {
            int32_t e = start[c];
            const int32_t end = start[c + 1];
            if (e == end)
                continue;
            const int64_t i = c / ny, j = c % ny;
            int32_t ex = i + 1 < nx ? start[c + ny] : 0, exEnd = i + 1 < nx ? start[c + ny + 1] : 0;
            int32_t ey = j + 1 < ny ? start[c + 1] : 0, eyEnd = j + 1 < ny ? start[c + 2] : 0;
            for (; e < end; ++e) {
                const int32_t k = entries[e].k;
                int32_t ez = e + 1;
                const int32_t next[3] = {seek(ex, exEnd, k), seek(ey, eyEnd, k), seek(ez, end, k + 1)};
                f(entries[e].position >> 1, e, next);
            }
        }
    }

    // The entries of the nodes (i, j, k0) .. (i, j, k0 + count - 1) as Find
    // takes them, -1 for none, into out.
    void FindRun(int32_t i, int32_t j, int32_t k0, int count, int32_t* out) const
    {
        if (!m_built) {
            for (int c = 0; c < count; ++c)
                out[c] = Find(i, j, k0 + c);
            return;
        }
        if (i < 0 || j < 0 || i >= m_grid.countX || j >= m_grid.countY) {
            for (int c = 0; c < count; ++c)
                out[c] = -1;
            return;
        }
        const auto column = static_cast<size_t>(Column(i, j));
        FindRunFrom(m_start[column], m_start[column + 1], k0, count, out);
    }

    // The node of the voxel at `entry` into node, `column` (the column of an
    // earlier entry, or ColumnOf's) moved on to the entry's: read from the
    // table where it is built, from the store where it is not.
    void NodeOf(int32_t entry, int64_t& column, int32_t node[3]) const
    {
        if (!m_built) {
            const CMCVoxel& v = m_grid.voxels[static_cast<size_t>(entry)];
            node[0] = v.x, node[1] = v.y, node[2] = v.z;
            return;
        }
        while (m_start[static_cast<size_t>(column) + 1] <= entry)
            ++column;
        node[0] = static_cast<int32_t>(column / m_grid.countY);
        node[1] = static_cast<int32_t>(column % m_grid.countY);
        node[2] = m_entries[static_cast<size_t>(entry)].k;
    }

    // The column of the entry (0 where the table is not built).
    int64_t ColumnOf(int64_t entry) const
    {
        if (!m_built)
            return 0;
        return std::upper_bound(m_start.begin(), m_start.end(), entry) - m_start.begin() - 1;
    }

    // The first entry of each of the 3 x 3 x 3 nodes around a voxel (offsets
    // -1 .. 1, near[dx + 1][dy + 1][dz + 1]) as Find takes them, -1 for
    // none, for voxels met in table order: per neighbour column a cursor
    // that only moves on while the voxels' column stays the same. `near`
    // holds the last Fill's result (the same array on every call).
    class Neighbourhood {
    public:
        explicit Neighbourhood(const ColumnIndex& index) : m_index(index) {}

        void Fill(int64_t column, const int32_t node[3], int32_t near[3][3][3])
        {
            const ColumnIndex& x = m_index;
            if (!x.m_built) {
                for (int dx = -1; dx <= 1; ++dx)
                    for (int dy = -1; dy <= 1; ++dy)
                        x.FindRun(node[0] + dx, node[1] + dy, node[2] - 1, 3, near[dx + 1][dy + 1]);
                return;
            }
            const bool sameColumn = column == m_column;
            if (!sameColumn) {
                m_column = column;
                for (int dx = -1, d = 0; dx <= 1; ++dx)
                    for (int dy = -1; dy <= 1; ++dy, ++d) {
                        const int32_t i = node[0] + dx, j = node[1] + dy;
                        if (i < 0 || j < 0 || i >= x.m_grid.countX || j >= x.m_grid.countY) {
                            m_at[d] = m_end[d] = 0;
                            continue;
                        }
                        const auto c = static_cast<size_t>(x.Column(i, j));
                        m_at[d] = x.m_start[c];
                        m_end[d] = x.m_start[c + 1];
                    }
            }
            const int32_t k0 = node[2] - 1;
            const Entry* entries = x.m_entries.data();
            if (sameColumn && k0 == m_k0 + 1) {
                // The node above the last one: its lower two rows are the
                // last one's upper two, and only the top row is sought.
                m_k0 = k0;
                const int32_t top = k0 + 2;
                const bool inside = top >= 0 && top < x.m_grid.countZ;
                for (int d = 0; d < 9; ++d) {
                    int32_t* out = near[d / 3][d % 3];
                    out[0] = out[1];
                    out[1] = out[2];
                    out[2] = -1;
                    int32_t e = m_at[d];
                    const int32_t end = m_end[d];
                    for (; e < end && entries[e].k < k0; ++e) {
                    }
                    m_at[d] = e;
                    for (; e < end && entries[e].k < top; ++e) {
                    }
                    if (e < end && entries[e].k == top && inside)
                        out[2] = e;
                }
                return;
            }
            m_k0 = k0;
            for (int d = 0; d < 9; ++d) {
                int32_t* out = near[d / 3][d % 3];
                out[0] = out[1] = out[2] = -1;
                int32_t e = m_at[d];
                const int32_t end = m_end[d];
                for (; e < end && entries[e].k < k0; ++e) {
                }
                m_at[d] = e;
                for (; e < end; ++e) {
                    const int64_t c = int64_t(entries[e].k) - k0;
                    if (c >= 3)
                        break;
                    if (out[c] < 0 && entries[e].k >= 0 && entries[e].k < x.m_grid.countZ)
                        out[c] = e;
                }
            }
        }

    private:
        const ColumnIndex& m_index;
        int64_t m_column = -1;
        int32_t m_k0 = 0;
        int32_t m_at[9] = {}, m_end[9] = {};
    };

private:
    void FindRunFrom(int32_t e, int32_t end, int32_t k0, int count, int32_t* out) const
    {
        for (int c = 0; c < count; ++c)
            out[c] = -1;
        for (; e < end && m_entries[static_cast<size_t>(e)].k < k0; ++e) {
        }
        // The first entry of each node, as Find takes it.
        for (; e < end; ++e) {
            const Entry& x = m_entries[static_cast<size_t>(e)];
            const int64_t c = int64_t(x.k) - k0;
            if (c >= count)
                break;
            if (out[c] < 0 && x.k >= 0 && x.k < m_grid.countZ)
                out[c] = e;
        }
    }

    // position: the voxel's store position << 1 | its side (1 outside).
    struct Entry {
        int32_t k, position;
    };
    int64_t Column(int32_t i, int32_t j) const { return static_cast<int64_t>(i) * m_grid.countY + j; }

    const CORVAMCGrid& m_grid;
    bool m_built = false;
    // Left unwritten by resize: every entry is set by the threads that fill
    // the table (a serial zeroing of the entries cost as much as the rest).
    template <class T>
    using Table = std::vector<T, orvena::core::DefaultInitAllocator<T>>;
    Table<int32_t> m_start;
    Table<Entry> m_entries;
};

// Thread t's share, in the running team, of the first touch of v's
// reserved pages from its size to n (ReserveInTouchedPages within a team:
// the storage reserved by ReserveOnHugePages on one thread); the team waits
// for every share before the one-thread resize, which then takes no fault.
template <class T>
void TouchSpareShare(std::vector<T>& v, size_t n)
{
    const int team = omp_get_num_threads();
    if (team > 1 && n > v.size() && v.capacity() >= n)
        orvena::mesh::TouchPageShare(v.data() + v.size(), (n - v.size()) * sizeof(T), omp_get_thread_num(), team);
}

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

    ScopedStopwatch pointTime(monitor, "");
    std::optional<ColumnIndex> columns;
    columns.emplace(*this, threads);
    const ColumnIndex& index = *columns;
    // 1. Per voxel its crossed edges (bit a: the +a neighbour lies on the
    // other side); 2. from their counts per block of voxels, every crossing
    // point written in its place, x before y before z per voxel, in store
    // order, with the vertex of each voxel's +x, +y, +z edge.
    const int32_t firstPoint = mesh.GetNumPoints();
    std::unique_ptr<int32_t[]> tables[3];
    // Store-order crossed-edge bits (for the point blocks); by index entry:
    // the voxels' sides, crossed-edge bits and vertex tables, and per store
    // position its entry.
    std::unique_ptr<uint8_t[]> marks, outside, crossedAt;
    std::unique_ptr<int32_t[]> entryOf;
    std::vector<std::array<int64_t, 4>> offsets;
    // Per block of points the box of its points, each coordinate as
    // CObjTriMesh::ComputeBoundingBox's std::min / std::max meet them (a
    // block's start is no point: infinity gives way to any, a NaN to none).
    constexpr float kInf = std::numeric_limits<float>::infinity();
    std::vector<std::array<float, 6>> pointBoxes;
    try {
        marks.reset(new uint8_t[static_cast<size_t>(n) + 1]);
        outside.reset(new uint8_t[static_cast<size_t>(n) + 1]);
        crossedAt.reset(new uint8_t[static_cast<size_t>(n) + 1]);
        entryOf.reset(new int32_t[static_cast<size_t>(n) + 1]);
        orvena::mesh::AdviseHugePages(entryOf.get(), (static_cast<size_t>(n) + 1) * sizeof(int32_t));
        for (auto& t : tables) {
            t.reset(new int32_t[static_cast<size_t>(n) + 1]);
            // First written by all threads: huge pages spare most faults.
            orvena::mesh::AdviseHugePages(t.get(), (static_cast<size_t>(n) + 1) * sizeof(int32_t));
        }
        uint8_t* mask = marks.get();
        uint8_t* side = outside.get();
        uint8_t* crossedByEntry = crossedAt.get();
        int32_t* entryAt = entryOf.get();
        int32_t* const vertexTables[3] = {tables[0].get(), tables[1].get(), tables[2].get()};
        // The blocks of the point writes, over the store: per block its
        // first entry of each axis (0 to 2) and its first point (3), one
        // more row the ends (as MarkedEdgeOffsets counts them).
        const int64_t pointBlocks = orvena::volume::detail::LoopBlocks(threads, n);
        offsets.assign(static_cast<size_t>(pointBlocks) + 1, {0, 0, 0, 0});
        pointBoxes.assign(static_cast<size_t>(pointBlocks), {kInf, -kInf, kInf, -kInf, kInf, -kInf});
        std::atomic<bool> failed{false};
        // One team from the sides to the points' writes: a wake of the
        // sleeping team costs about as much as a short step.
#pragma omp parallel num_threads(threads) if (n > 100000)
        {
            // The sides by entry first: the crossed-edge pass then reads its
            // neighbours' sides a few entries away instead of their voxels.
#pragma omp for schedule(dynamic, 16384)
            for (int32_t e = 0; e < n; ++e) {
                const int32_t p = index.PositionAt(e);
                side[e] = index.OutsideAt(e) ? 1 : 0;
                entryAt[p] = e;
                for (int32_t* t : vertexTables)
                    t[e] = -1;
            }
            index.ForEachWithNeighbours([&](int32_t p, int32_t e, const int32_t next[3]) {
                const uint8_t out = side[e];
                unsigned bits = 0;
                for (int a = 0; a < 3; ++a)
                    if (next[a] >= 0 && side[next[a]] != out)
                        bits |= 1u << a;
                mask[p] = static_cast<uint8_t>(bits);
                crossedByEntry[e] = static_cast<uint8_t>(bits);
            });
#pragma omp for schedule(dynamic, 1)
            for (int64_t b = 0; b < pointBlocks; ++b) {
                std::array<int64_t, 4> c = {0, 0, 0, 0};
                for (int64_t p = orvena::core::BlockFirst(n, pointBlocks, b);
                     p < orvena::core::BlockFirst(n, pointBlocks, b + 1); ++p) {
                    const uint8_t bits = mask[p];
                    c[0] += bits & 1u;
                    c[1] += (bits >> 1) & 1u;
                    c[2] += bits >> 2;
                }
                c[3] = c[0] + c[1] + c[2];
                offsets[static_cast<size_t>(b)] = c;
            }
#pragma omp single
            {
                std::array<int64_t, 4> next = {0, 0, 0, int64_t(firstPoint)};
                for (size_t k = 0; k < 4; ++k) {
                    for (int64_t b = 0; b < pointBlocks; ++b) {
                        const int64_t count = offsets[static_cast<size_t>(b)][k];
                        offsets[static_cast<size_t>(b)][k] = next[k];
                        next[k] += count;
                    }
                    offsets[static_cast<size_t>(pointBlocks)][k] = next[k];
                }
                try {
                    orvena::volume::detail::ReserveOnHugePages(mesh.m_vPoints, static_cast<size_t>(next[3]));
                } catch (...) {
                    failed = true;
                }
            }
            if (!failed) {
                TouchSpareShare(mesh.m_vPoints, static_cast<size_t>(offsets.back()[3]));
#pragma omp barrier
            }
            if (!failed) {
                // Each block numbers its crossings from its counted first
                // point: the points land where a serial pass puts them. The
                // points themselves are made (one thread) beside the cube
                // pass and written beside the triangles' construction.
                // (The cube pass meets the crossings through the voxels'
                // bits, so no per-axis crossing lists are kept.)
#pragma omp for schedule(dynamic, 1) nowait
                for (int64_t block = 0; block < pointBlocks; ++block) {
                    int32_t at = static_cast<int32_t>(offsets[static_cast<size_t>(block)][3]);
                    const int64_t end = orvena::core::BlockFirst(n, pointBlocks, block + 1);
                    for (int64_t p = orvena::core::BlockFirst(n, pointBlocks, block); p < end; ++p) {
                        // Cleared for the cube marks below, in store order.
                        voxels[static_cast<size_t>(p)].flag = 0;
                        const unsigned bits = mask[p];
                        for (int a = 0; a < 3; ++a)
                            if ((bits >> a) & 1u)
                                vertexTables[a][entryAt[p]] = at++;
                    }
                }
            }
        }
        if (failed)
            throw std::bad_alloc();
    } catch (...) {
        pointTime.Cancel();
        if (monitor)
            monitor->LogString("Marching cubes: the crossing pass failed\n");
        return -1;
    }
    int32_t* const table[3] = {tables[0].get(), tables[1].get(), tables[2].get()};
    const int64_t pointEnd = offsets.back()[3];
    pointTime.SetLabel(Format("  Calculated %d points", static_cast<int32_t>(pointEnd - firstPoint)));
    pointTime.Stop();

    ScopedStopwatch cubeTime(monitor, "");

    // 4. and 5. The cubes around the crossed edges: the four cubes of each
    // crossing of the x list, then the y and the z list. A cube is listed
    // (and triangulated) at its first appearance in that sequence, which
    // its own crossed edges tell: every one of them lists it, and the
    // smallest place wins. The voxel at a listed cube's node gets its mark.
    // Whether a cube is listed and its triangles depend on the crossing
    // alone, so the crossings are met in index order (column by column:
    // the sides, crossed-edge bits, vertex tables and neighbour columns
    // they read lie close together), and each crossing's triangles are
    // then joined in list order (x list, y list, z list, each in store
    // order: the order of the points of that axis).
    const uint8_t* outsideFlags = outside.get();
    // Per voxel its crossed edges (bit a): a byte to read instead of three
    // table entries.
    const uint8_t* crossed = crossedAt.get();
    const int64_t pointCount = offsets.back()[3] - firstPoint;
    const int64_t crossingCount = offsets.back()[0] + offsets.back()[1] + offsets.back()[2];
    const int64_t blocks = orvena::volume::detail::LoopBlocks(threads, n);
    struct BlockCounts {
        int32_t listed = 0, dropped = 0;
    };
    std::vector<BlockCounts> blockCounts;
    std::vector<CornerRun> stores;
    std::unique_ptr<int32_t[]> cornerBlock;
    // Per point (= crossing): its axis (bits 5 and 6) and triangle count,
    // and where its triangles lie (offset in the store << 16 | store).
    // Each is written once by the thread that meets the crossing.
    std::vector<uint8_t, orvena::core::DefaultInitAllocator<uint8_t>> made;
    std::vector<uint64_t, orvena::core::DefaultInitAllocator<uint64_t>> madeAt;
    // About two triangles per crossing on a smooth surface: each thread's
    // share of the one block has room for twice its share of those, left
    // unwritten (and on huge pages) until the thread fills it; a thread's
    // run moves into a vector of its own past that.
    try {
        blockCounts.resize(static_cast<size_t>(blocks));
        const auto room = static_cast<size_t>((threads > 1 ? 12 : 6) * crossingCount / threads + 192);
        cornerBlock.reset(new int32_t[room * static_cast<size_t>(threads)]);
        orvena::mesh::AdviseHugePages(cornerBlock.get(), room * static_cast<size_t>(threads) * sizeof(int32_t));
        for (int t = 0; t < threads; ++t)
            stores.emplace_back(cornerBlock.get() + room * static_cast<size_t>(t), room);
        made.resize(static_cast<size_t>(pointCount));
        madeAt.reserve(static_cast<size_t>(pointCount));
        orvena::mesh::AdviseHugePages(madeAt.data(), static_cast<size_t>(pointCount) * sizeof(uint64_t));
        madeAt.resize(static_cast<size_t>(pointCount));
    } catch (...) {
        cubeTime.Cancel();
        if (monitor)
            monitor->LogString("Marching cubes: the triangle pass failed\n");
        return -1;
    }
    // 6. The triangles in list order: per block of points its triangles of
    // each axis counted, the blocks' places laid out axis by axis, then each
    // block writes its crossings' triangles from there.
    const int64_t pointBlocks = orvena::volume::detail::LoopBlocks(threads, pointCount);
    std::vector<std::array<int64_t, 3>> axisStart;
    try {
        axisStart.resize(static_cast<size_t>(pointBlocks));
    } catch (...) {
        status = -1;
    }
    const auto cubeBlock = [&](int64_t block, int64_t begin, int64_t end) {
        const int me = std::min(omp_get_thread_num(), threads - 1);
        // The thread's store and the block's counts kept here while the
        // block runs: the threads' store records and counts share cache
        // lines.
        CornerRun corners = std::move(stores[static_cast<size_t>(me)]);
        BlockCounts mine;
        int64_t column = index.ColumnOf(begin);
        ColumnIndex::Neighbourhood hood(index);
        int32_t near[3][3][3];
        for (int64_t entry = begin; entry < end; ++entry) {
            const unsigned bits = crossed[entry];
            if (bits == 0)
                continue;
            if (status != 0)
                break;
            try {
                const auto ownEntry = static_cast<int32_t>(entry);
                const int32_t ownPosition = index.PositionAt(ownEntry);
                int32_t own[3];
                index.NodeOf(ownEntry, column, own);
                // The voxels the four cubes around each of its edges can
                // reach: a short run of each column around it.
                hood.Fill(column, own, near);
                for (int a = 0; a < 3; ++a) {
                    if (!((bits >> a) & 1u))
                        continue;
                    const size_t from = corners.size();
                    for (int slot = 0; slot < 4; ++slot) {
                        const int* around = AroundEdge[a][slot];
                        const int32_t node[3] = {own[0] + around[0], own[1] + around[1], own[2] + around[2]};
                        if (node[0] < 0 || node[1] < 0 || node[2] < 0)
                            continue;
                        int32_t at[8];
                        for (int k = 0; k < 8; ++k)
                            at[k] = near[around[0] + CornerOffset[k][0] + 1][around[1] + CornerOffset[k][1] + 1]
                                        [around[2] + CornerOffset[k][2] + 1];
                        // Edges of a later axis list the cube after this place;
                        // only those of axes up to a can name an earlier one.
                        bool earlier = false;
                        for (int e = 0; e < 12 && !earlier; ++e) {
                            const int ax = EdgeOwner[e][0];
                            if (ax > a)
                                continue;
                            const int32_t o = at[EdgeOwner[e][1]];
                            if (o < 0 || !((crossed[o] >> ax) & 1u))
                                continue;
                            // The crossing's own edge is the only one of its
                            // voxel and axis in the cube.
                            earlier = ax < a || index.PositionAt(o) < ownPosition;
                        }
                        if (earlier)
                            continue;
                        ++mine.listed;
                        if (at[0] >= 0)
                            voxels[static_cast<size_t>(index.PositionAt(at[0]))].flag = 1;
                        // The corners' sides; a missing corner's as GetCubeCornerSigns
                        // walks it in.
                        const uint8_t config = orvena::volume::detail::CornerConfig(outsideFlags, at);
                        const CMarchingCubes33::TableRow& row = CMarchingCubes33::ClassicTableRow(config);
                        for (int t = 0; t + 2 < 16 && row[static_cast<size_t>(t)] >= 0; t += 3) {
                            int32_t ids[3];
                            bool valid = true;
                            for (int k = 0; k < 3; ++k) {
                                const int e = row[static_cast<size_t>(t + k)];
                                const int32_t o = at[EdgeOwner[e][1]];
                                ids[k] = o >= 0 ? table[EdgeOwner[e][0]][static_cast<size_t>(o)] : -1;
                                valid = valid && ids[k] >= 0;
                            }
                            if (!valid) {
                                ++mine.dropped;
                                continue;
                            }
                            corners.Append(ids);
                        }
                    }
                    // At most 4 cubes of 5 triangles.
                    const auto point = static_cast<size_t>(table[a][static_cast<size_t>(ownEntry)] - firstPoint);
                    made[point] = static_cast<uint8_t>((a << 5) | static_cast<int>((corners.size() - from) / 3));
                    madeAt[point] = (static_cast<uint64_t>(from) << 16) | static_cast<uint64_t>(me);
                }
            } catch (...) {
                status = -1;
            }
        }
        stores[static_cast<size_t>(me)] = std::move(corners);
        blockCounts[static_cast<size_t>(block)] = mine;
    };
    const auto countBlock = [&](int64_t block, int64_t begin, int64_t end) {
        std::array<int64_t, 3> sum{0, 0, 0};
        for (int64_t p = begin; p < end; ++p)
            sum[made[static_cast<size_t>(p)] >> 5] += made[static_cast<size_t>(p)] & 31;
        axisStart[static_cast<size_t>(block)] = sum;
    };
    CORVAMeshTri* out = nullptr;
    const auto joinBlock = [&](int64_t block, int64_t begin, int64_t end) {
        std::array<int64_t, 3> place = axisStart[static_cast<size_t>(block)];
        constexpr int64_t kAhead = 16;
        for (int64_t p = begin; p < end; ++p) {
            // The corners of a crossing further on are asked for
            // ahead: its thread's store lies anywhere.
            if (p + kAhead < end && (made[static_cast<size_t>(p + kAhead)] & 31) != 0) {
                const uint64_t later = madeAt[static_cast<size_t>(p + kAhead)];
                __builtin_prefetch(stores[static_cast<size_t>(later & 0xFFFF)].data() + (later >> 16));
            }
            const unsigned what = made[static_cast<size_t>(p)];
            const unsigned count = what & 31;
            if (count == 0)
                continue;
            const uint64_t where = madeAt[static_cast<size_t>(p)];
            const int32_t* ids = stores[static_cast<size_t>(where & 0xFFFF)].data() + (where >> 16);
            CORVAMeshTri* tri = out + place[what >> 5];
            place[what >> 5] += count;
            for (unsigned k = 0; k < 3 * count; k += 3, ++tri)
                *tri = CORVAMeshTri(ids[k], ids[k + 1], ids[k + 2]);
        }
        // The block's triangles of each axis lie side by side: their
        // normals as CObjTriMesh::ComputeTriangleNormals makes them,
        // four at a time.
        const std::array<int64_t, 3>& first = axisStart[static_cast<size_t>(block)];
        for (size_t a = 0; a < 3; ++a)
            orvena::volume::detail::SetTriangleUnitNormals(mesh.m_vPoints.data(), out + first[a], out + place[a]);
    };
    int32_t cubeCount = 0, dropped = 0;
    // The points of each block of voxels, from its counted first point (as
    // numbered for the vertex tables), with the block's box.
    const uint8_t* mask = marks.get();
    const int64_t voxelBlocks = static_cast<int64_t>(offsets.size()) - 1;
    const auto pointBlock = [&](int64_t block) {
        CORVAPt* const points = mesh.m_vPoints.data();
        int64_t at = offsets[static_cast<size_t>(block)][3];
        std::array<float, 6> box = pointBoxes[static_cast<size_t>(block)];
        const int64_t end = orvena::core::BlockFirst(n, voxelBlocks, block + 1);
        for (int64_t p = orvena::core::BlockFirst(n, voxelBlocks, block); p < end; ++p) {
            const unsigned bits = mask[p];
            if (bits == 0)
                continue;
            const CMCVoxel& v = voxels[static_cast<size_t>(p)];
            const float values[3] = {v.ex, v.ey, v.ez};
            for (int a = 0; a < 3; ++a) {
                if (!((bits >> a) & 1u))
                    continue;
                CORVAPt& pt = points[at++];
                pt.x = origin[0] + static_cast<float>(v.x) * cellSize;
                pt.y = origin[1] + static_cast<float>(v.y) * cellSize;
                pt.z = origin[2] + static_cast<float>(v.z) * cellSize;
                (a == 0 ? pt.x : (a == 1 ? pt.y : pt.z)) += std::fabs(values[a]);
                pt.colour = PointColour;
                pt.tag = static_cast<int32_t>(3 * p + a);
                box[0] = std::min(box[0], pt.x);
                box[1] = std::max(box[1], pt.x);
                box[2] = std::min(box[2], pt.y);
                box[3] = std::max(box[3], pt.y);
                box[4] = std::min(box[4], pt.z);
                box[5] = std::max(box[5], pt.z);
            }
        }
        pointBoxes[static_cast<size_t>(block)] = box;
    };
    int64_t triangleCount = 0;
    // One team for the cube pass and the join (as for the points). The two
    // one-thread constructions run beside the other threads' work: the
    // points' beside the cube pass (which needs only their numbers), the
    // triangles' beside the points' writes.
#pragma omp parallel num_threads(threads) if (status == 0)
    {
#pragma omp single nowait
        {
            try {
                mesh.m_vPoints.resize(static_cast<size_t>(pointEnd));
            } catch (...) {
                status = -1;
            }
        }
#pragma omp for schedule(dynamic, 1)
        for (int64_t b = 0; b < blocks; ++b)
            cubeBlock(b, n * b / blocks, n * (b + 1) / blocks);
        if (status == 0) {
#pragma omp for schedule(dynamic, 1)
            for (int64_t b = 0; b < pointBlocks; ++b)
                countBlock(b, pointCount * b / pointBlocks, pointCount * (b + 1) / pointBlocks);
#pragma omp single
            {
                for (const BlockCounts& c : blockCounts) {
                    cubeCount += c.listed;
                    dropped += c.dropped;
                }
                auto next = static_cast<int64_t>(mesh.m_vTriangles.size());
                for (int a = 0; a < 3; ++a)
                    for (auto& start : axisStart) {
                        const int64_t count = start[static_cast<size_t>(a)];
                        start[static_cast<size_t>(a)] = next;
                        next += count;
                    }
                triangleCount = next;
                try {
                    orvena::volume::detail::ReserveOnHugePages(mesh.m_vTriangles, static_cast<size_t>(next));
                } catch (...) {
                    status = -1;
                }
            }
            // The same on every thread: status changes next in the
            // construction, beside the points' writes.
            const bool reserved = status == 0;
            if (reserved) {
                TouchSpareShare(mesh.m_vTriangles, static_cast<size_t>(triangleCount));
#pragma omp barrier
            }
#pragma omp single nowait
            {
                try {
                    if (status == 0)
                        mesh.m_vTriangles.resize(static_cast<size_t>(triangleCount));
                    out = mesh.m_vTriangles.data();
                } catch (...) {
                    status = -1;
                }
            }
            if (reserved) {
#pragma omp for schedule(dynamic, 1)
                for (int64_t b = 0; b < voxelBlocks; ++b)
                    pointBlock(b);
            }
            if (status == 0) {
#pragma omp for schedule(dynamic, 1) nowait
                for (int64_t b = 0; b < pointBlocks; ++b)
                    joinBlock(b, pointCount * b / pointBlocks, pointCount * (b + 1) / pointBlocks);
            }
        }
    }
    if (status != 0) {
        cubeTime.Cancel();
        if (monitor)
            monitor->LogString("Marching cubes: the triangle pass failed\n");
        return -1;
    }
    if (monitor)
        monitor->LogFormat("  Calculated %d cubes intersecting surface\n", cubeCount);
    stores.clear();
    cornerBlock.reset();
    std::remove_reference_t<decltype(made)>().swap(made);
    std::remove_reference_t<decltype(madeAt)>().swap(madeAt);
    // The scratch tables (about 30 bytes a voxel) go before the adjacency is
    // built: the peak stays lower, and the adjacency's tables may take their
    // storage instead of fresh pages.
    columns.reset();
    for (auto& t : tables)
        t.reset();
    marks.reset();
    outside.reset();
    crossedAt.reset();
    entryOf.reset();
    if (dropped > 0 && monitor)
        monitor->LogFormat("  %d triangles on edges without a vertex left out\n", dropped);
    cubeTime.SetLabel(Format("  Calculating %d tris", mesh.GetNumTriangles()));
    cubeTime.Stop();
    // The points' box: the one ComputeBoundingBox makes, from the first
    // point on, the blocks' boxes met in their order (the same bits, signed
    // zeros and NaNs included); from the points where the mesh had some.
    if (firstPoint == 0 && !mesh.m_vPoints.empty()) {
        const CORVAPt& p0 = mesh.m_vPoints[0];
        float box[6] = {p0.x, p0.x, p0.y, p0.y, p0.z, p0.z};
        for (const std::array<float, 6>& part : pointBoxes)
            for (int c = 0; c < 6; c += 2) {
                box[c] = std::min(box[c], part[static_cast<size_t>(c)]);
                box[c + 1] = std::max(box[c + 1], part[static_cast<size_t>(c) + 1]);
            }
        mesh.SetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    } else {
        mesh.ComputeBoundingBox();
    }
    // The vertex lists of the edges give the vertex sums of the triangle
    // normals made in the join, in the same pass.
    mesh.RebuildMeshEdgesAndVertexNormals();
    return 0;
}
