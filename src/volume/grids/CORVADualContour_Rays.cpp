// Dual contouring on ray grids: rays along the three axes record their
// first crossing per cell (with the crossed triangle's normal), a cube grid
// derives the corner states from the crossings, each cube with a side change
// gets a vertex fitted to the tangent planes of its crossings and each
// crossing becomes a quad of the vertices of its four cubes.
//
// The rays of a pass are cast at once (each triangle tested on the rays that
// pass its box); their crossings are entered in line order, so the records,
// and with them the mesh, are the same on any number of threads.

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/BlockSlots.h"
#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAPt.h"
#include "core/DefaultInitAllocator.h"
#include "core/Lapack.h"
#include "objects/CORVAMeshTri.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVAView.h"
#include "volume/grids/CORVADualContour.h"
#include "volume/grids/DualMCGridSupport.h"
#include "volume/grids/DualMCTable.h"

namespace {

using DCGrid = CORVADualContour::CORVADCGrid;

constexpr int32_t HashDim = 64;
constexpr int32_t HashSize = HashDim * HashDim * HashDim;
constexpr size_t ReservedRecords = 2000000;
constexpr int32_t MaxCells = 65535;
constexpr double FitRcond = 0.1;
// Scratch mark of a cube record, beside the processed bit: all eight corner
// states are decided.
constexpr int16_t DecidedBit = 0x0200;

constexpr int CornerOffset[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                    {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
constexpr int EdgeCorners[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                    {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
constexpr int Ring[8] = {0, 1, 2, 3, 7, 6, 5, 4};
// The crossed edge in each of the four cubes, by type mod 3.
constexpr int QuadEdges[3][4] = {{8, 9, 10, 11}, {0, 2, 6, 4}, {3, 1, 5, 7}};

int32_t ClampToInt(double v)
{
    if (!(v >= static_cast<double>(INT_MIN)))
        return INT_MIN;
    if (v > static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int32_t>(v);
}

int RayThreads()
{
    const int over = orvena::objects::GetMeshLoopThreadOverride();
    return over > 0 ? over : std::max(1, std::min(omp_get_num_procs(), omp_get_max_threads()));
}

int16_t State(const DCGrid::Voxel& v) { return static_cast<int16_t>(v.flags & DCGrid::StateMask); }

void SetState(DCGrid::Voxel& v, int16_t state)
{
    v.flags = static_cast<int16_t>((v.flags & ~DCGrid::StateMask) | state);
}

// Scratch tables of the steps, as large as the records or the cubes: left
// unwritten when made and advised to huge pages, so that the threads that
// fill them first take their page faults side by side (a vector's one-thread
// fill took about as long as the parallel loops that read the tables), and
// the scattered look-ups of the later steps miss fewer address translations.
template <class T>
using Scratch = std::vector<T, orvena::core::DefaultInitAllocator<T>>;

template <class T>
void SizeScratch(Scratch<T>& table, size_t n)
{
    table.clear();
    table.reserve(n);
    orvena::mesh::AdviseHugePages(table.data(), n * sizeof(T));
    table.resize(n);
}

template <class T>
void FillScratch(Scratch<T>& table, size_t n, T value, int threads)
{
    SizeScratch(table, n);
    T* at = table.data();
#pragma omp parallel for schedule(static) num_threads(threads) if (n > 100000)
    for (int64_t i = 0; i < static_cast<int64_t>(n); ++i)
        at[i] = value;
}

template <class T>
std::unique_ptr<T[]> NewScratch(size_t n)
{
    std::unique_ptr<T[]> table(new T[n]);
    orvena::mesh::AdviseHugePages(table.get(), n * sizeof(T));
    return table;
}

// Raises the shared value to at least `value` (any thread may write it).
void RaiseTo(int64_t& shared, int64_t value)
{
    std::atomic_ref<int64_t> ref(shared);
    int64_t seen = ref.load(std::memory_order_relaxed);
    while (seen < value && !ref.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
    }
}

// The cube cells round a crossing record: the 3 x 3 x 2 cells around its
// crossed edge, across the ray (a, b) from -1 to 1 and along it 0 and 1, in
// that nesting; l from 0 to CellsPerRecord - 1.
constexpr int CellsPerRecord = 18;

void RecordCell(const DCGrid::Voxel& r, int axis, int a, int b, int l, int32_t cell[3])
{
    cell[0] = r.x;
    cell[1] = r.y;
    cell[2] = r.z;
    cell[a] += l / 6 - 1;
    cell[b] += (l / 2) % 3 - 1;
    cell[axis] += l % 2;
}

// Cube cells by 4 x 4 x 4 brick: a hash table of the bricks (open
// addressing) names each touched brick's run of 64 slots in a pool, one slot
// per cell of the brick, which holds the smallest appearance rank of that
// cell. A record's 18 cells lie in at most 8 bricks, so a record looks up a
// few bricks instead of probing for each cell. Bricks take their runs in the
// order the threads meet them; nothing of the result depends on that order,
// only on the ranks.
class BrickRanks {
public:
    // Room for `bricks` bricks; false when that cannot be held.
    bool Make(int64_t bricks, int threads)
    {
        size_t slots = 1024;
        while (slots < static_cast<size_t>(2 * bricks))
            slots *= 2;
        if (slots > (size_t{1} << 31) / 64)
            return false;
        m_mask = slots - 1;
        m_capacity = static_cast<int64_t>(slots / 2);
        m_keys = NewScratch<uint64_t>(slots);
        m_runs = NewScratch<int32_t>(slots);
        // The pool's pages are first touched by the thread that takes a run.
        m_pool = NewScratch<int32_t>(64 * static_cast<size_t>(m_capacity));
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int64_t at = 0; at < static_cast<int64_t>(slots); ++at) {
            m_keys[static_cast<size_t>(at)] = 0;
            m_runs[static_cast<size_t>(at)] = -1;
        }
        m_taken.store(0);
        m_full.store(false);
        return true;
    }
    bool Full() const { return m_full.load(); }

    // The run of the brick, taken (its ranks unset) when the brick is new;
    // -1 when the pool or the table is full. Any thread.
    int32_t Claim(const int32_t brick[3])
    {
        const uint64_t key = Key(brick);
        size_t at = Slot(key);
        for (size_t probes = 0; probes <= m_mask; ++probes, at = (at + 1) & m_mask) {
            std::atomic_ref<uint64_t> slot(m_keys[at]);
            uint64_t seen = slot.load(std::memory_order_acquire);
            if (seen == 0 && slot.compare_exchange_strong(seen, key, std::memory_order_acq_rel)) {
                const int64_t run = m_taken.fetch_add(1, std::memory_order_relaxed);
                if (run >= m_capacity) {
                    m_full.store(true, std::memory_order_relaxed);
                    std::atomic_ref<int32_t>(m_runs[at]).store(INT32_MAX, std::memory_order_release);
                    return -1;
                }
                std::fill_n(&m_pool[64 * static_cast<size_t>(run)], 64, INT32_MAX);
                std::atomic_ref<int32_t>(m_runs[at]).store(static_cast<int32_t>(run), std::memory_order_release);
                return static_cast<int32_t>(run);
            }
            if (seen != key)
                continue;
            // Its taker may still be setting the run up.
            std::atomic_ref<int32_t> published(m_runs[at]);
            int32_t run = published.load(std::memory_order_acquire);
            while (run < 0)
                run = published.load(std::memory_order_acquire);
            return run == INT32_MAX ? -1 : run;
        }
        m_full.store(true, std::memory_order_relaxed);
        return -1;
    }
    // The run of a brick claimed before (all claims done).
    int32_t Find(const int32_t brick[3]) const
    {
        const uint64_t key = Key(brick);
        size_t at = Slot(key);
        while (m_keys[at] != key)
            at = (at + 1) & m_mask;
        return m_runs[at];
    }
    // The slot of the cell in its brick's run.
    static int32_t CellSlot(int32_t run, const int32_t cell[3])
    {
        return 64 * run + ((cell[0] & 3) << 4 | (cell[1] & 3) << 2 | (cell[2] & 3));
    }
    int32_t* Pool() { return m_pool.get(); }

private:
    static uint64_t Key(const int32_t brick[3])
    {
        return 1u + (static_cast<uint64_t>(brick[0]) | static_cast<uint64_t>(brick[1]) << 16 |
                     static_cast<uint64_t>(brick[2]) << 32);
    }
    size_t Slot(uint64_t key) const { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & m_mask; }

    size_t m_mask = 0;
    int64_t m_capacity = 0;
    std::unique_ptr<uint64_t[]> m_keys;
    std::unique_ptr<int32_t[]> m_runs;
    std::unique_ptr<int32_t[]> m_pool;
    std::atomic<int64_t> m_taken{0};
    std::atomic<bool> m_full{false};
};

// The runs of the bricks a record's cells lie in, by brick offset from the
// brick of its smallest cell: at most two per axis.
struct RecordBricks {
    int32_t base[3];
    int32_t runs[8];
    // The run of the cell's brick, asked of look(brick) the first time.
    template <class Look>
    int32_t RunOf(const int32_t cell[3], Look&& look)
    {
        int32_t& run =
            runs[((cell[0] >> 2) - base[0]) << 2 | ((cell[1] >> 2) - base[1]) << 1 | ((cell[2] >> 2) - base[2])];
        if (run < 0) {
            const int32_t brick[3] = {cell[0] >> 2, cell[1] >> 2, cell[2] >> 2};
            run = look(brick);
        }
        return run;
    }
};

// Adds the cube cells of every record of the three ray grids (in grid order,
// each record's cells in RecordCell order) to the empty cube grid on all
// threads: the same records in the same order as one-by-one adding leaves
// them, but not chained (see the end). Each distinct cell takes the place of its first appearance,
// found through a shared table of the smallest appearance rank per cell.
// Per record its cells' store positions (CellsPerRecord of them, in
// RecordCell order, -1 outside the box) go into recordCells.
// False (the grid left empty) when it does not pay or the table would not
// hold the cells; the caller then adds them one by one.
bool AddCubeCellsInParallel(DCGrid& cubes, const DCGrid* const rays[3], const int32_t axes[3][3], int threads,
                            int32_t* recordCells)
{
    int64_t first[4] = {0, 0, 0, 0};
    for (int g = 0; g < 3; ++g)
        first[g + 1] = first[g] + static_cast<int64_t>(rays[g]->voxels.size());
    const int64_t records = first[3];
    if (threads < 2 || records < 20000 || records * CellsPerRecord >= INT32_MAX)
        return false;
    const int32_t box[3] = {cubes.nx, cubes.ny, cubes.nz};
    const auto cellAt = [&](int64_t record, int l, int32_t cell[3]) {
        const int g = record < first[1] ? 0 : (record < first[2] ? 1 : 2);
        RecordCell(rays[g]->voxels[static_cast<size_t>(record - first[g])], axes[g][0], axes[g][1], axes[g][2], l,
                   cell);
        return cell[0] >= 0 && cell[1] >= 0 && cell[2] >= 0 && cell[0] < box[0] && cell[1] < box[1] && cell[2] < box[2];
    };
    // f(l, cell) for each of the record's cells inside the box, in
    // RecordCell order, after its bricks' base is set.
    const auto eachCell = [&](int64_t record, RecordBricks& bricks, auto&& f) {
        const int g = record < first[1] ? 0 : (record < first[2] ? 1 : 2);
        const DCGrid::Voxel& r = rays[g]->voxels[static_cast<size_t>(record - first[g])];
        const int axis = axes[g][0], a = axes[g][1], b = axes[g][2];
        const int32_t node[3] = {r.x, r.y, r.z};
        int32_t lo[3] = {node[0], node[1], node[2]};
        --lo[a];
        --lo[b];
        for (int c = 0; c < 3; ++c)
            bricks.base[c] = lo[c] >> 2;
        std::fill_n(bricks.runs, 8, -1);
        int l = 0;
        int32_t cell[3];
        for (int32_t ia = lo[a]; ia <= lo[a] + 2; ++ia) {
            cell[a] = ia;
            for (int32_t ib = lo[b]; ib <= lo[b] + 2; ++ib) {
                cell[b] = ib;
                const bool across = ia >= 0 && ib >= 0 && ia < box[a] && ib < box[b];
                for (int32_t iu = node[axis]; iu <= node[axis] + 1; ++iu, ++l) {
                    cell[axis] = iu;
                    if (across && iu >= 0 && iu < box[axis])
                        f(l, cell);
                }
            }
        }
    };
    // A surface's bricks hold a dozen cells and more each; the table grows
    // (and the ranks are found again) when they hold fewer.
    BrickRanks ranks;
    for (int64_t room = records / 2 + 1024;; room *= 4) {
        if (!ranks.Make(room, threads))
            return false;
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int64_t record = 0; record < records; ++record) {
            if (ranks.Full())
                continue;
            RecordBricks bricks;
            eachCell(record, bricks, [&](int l, const int32_t cell[3]) {
                const int32_t run = bricks.RunOf(cell, [&](const int32_t brick[3]) { return ranks.Claim(brick); });
                // A full table: the pass is taken again with a larger one.
                if (run < 0)
                    return;
                const auto rank = static_cast<int32_t>(record * CellsPerRecord + l);
                std::atomic_ref<int32_t> best(ranks.Pool()[BrickRanks::CellSlot(run, cell)]);
                int32_t now = best.load(std::memory_order_relaxed);
                while (rank < now && !best.compare_exchange_weak(now, rank, std::memory_order_relaxed)) {
                }
            });
        }
        if (!ranks.Full())
            break;
    }
    int32_t* const rankOf = ranks.Pool();
    // Each cell where it first appears: per block of records the first
    // appearances (a bit per cell of a record) and their count, then the
    // cells written at their places.
    const int64_t blocks = std::min<int64_t>(records, 64 * static_cast<int64_t>(threads));
    std::vector<int64_t> start(static_cast<size_t>(blocks) + 1, 0);
    // Every record's entry is written below.
    const std::unique_ptr<uint32_t[]> firsts = NewScratch<uint32_t>(static_cast<size_t>(records));
    const auto blockBegin = [&](int64_t block) { return records * block / blocks; };
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t block = 0; block < blocks; ++block) {
        int64_t count = 0;
        for (int64_t record = blockBegin(block); record < blockBegin(block + 1); ++record) {
            uint32_t bits = 0;
            int32_t* slotsOfRecord = recordCells + record * CellsPerRecord;
            std::fill_n(slotsOfRecord, CellsPerRecord, -1);
            RecordBricks bricks;
            eachCell(record, bricks, [&](int l, const int32_t cell[3]) {
                const int32_t run = bricks.RunOf(cell, [&](const int32_t brick[3]) { return ranks.Find(brick); });
                const int32_t at = BrickRanks::CellSlot(run, cell);
                slotsOfRecord[l] = at;
                if (rankOf[at] == static_cast<int32_t>(record * CellsPerRecord + l)) {
                    bits |= 1u << l;
                    ++count;
                }
            });
            firsts[static_cast<size_t>(record)] = bits;
        }
        start[static_cast<size_t>(block) + 1] = count;
    }
    for (int64_t block = 0; block < blocks; ++block)
        start[static_cast<size_t>(block) + 1] += start[static_cast<size_t>(block)];
    orvena::volume::detail::GrowInTouchedPages(cubes.voxels, static_cast<size_t>(start[static_cast<size_t>(blocks)]),
                                               threads);
    DCGrid::Voxel* out = cubes.voxels.data();
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t block = 0; block < blocks; ++block) {
        int64_t at = start[static_cast<size_t>(block)];
        for (int64_t record = blockBegin(block); record < blockBegin(block + 1); ++record)
            for (uint32_t bits = firsts[static_cast<size_t>(record)]; bits != 0; bits &= bits - 1) {
                int32_t cell[3];
                const int l = std::countr_zero(bits);
                cellAt(record, l, cell);
                DCGrid::Voxel v;
                v.x = static_cast<uint16_t>(cell[0]);
                v.y = static_cast<uint16_t>(cell[1]);
                v.z = static_cast<uint16_t>(cell[2]);
                // The slot's rank is no longer needed: it takes the cell's
                // store position (one first appearance per slot).
                rankOf[recordCells[record * CellsPerRecord + l]] = static_cast<int32_t>(at);
                out[at++] = v;
            }
    }
    const int64_t entries = records * CellsPerRecord;
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t at = 0; at < entries; ++at)
        if (recordCells[at] >= 0)
            recordCells[at] = rankOf[recordCells[at]];
    // The cells' hash chains are left unbuilt (chaining them took a pass on
    // one thread): the steps after read the cells through recordCells only.
    return true;
}

// One ray pass: `axis` is the ray direction, (a, b) the two axes across it
// (the ray of line (p, q) starts at origin + p along a and q along b). The
// records go into `grid` in line order, each ray's first crossing per cell.
// Into an empty grid they go unchained (chaining them took a pass on one
// thread): the steps after read the records in place and look none up.
void CastRays(DCGrid& grid, CObjTriMesh& mesh, int axis, int a, int b, CObjPtCloud& crossings, int threads)
{
    const int32_t counts[3] = {grid.nx, grid.ny, grid.nz};
    const int32_t np = counts[a], nq = counts[b];
    const int64_t rays = static_cast<int64_t>(np) * nq;
    const float cell = grid.cellSize;
    // The cell along the ray of a crossing.
    const auto cellAlong = [&](const CORVAPt& hit) {
        const float c = axis == 0 ? hit.x : (axis == 1 ? hit.y : hit.z);
        return ClampToInt(std::floor((static_cast<double>(c) - grid.origin[axis]) / cell));
    };
    const auto inBox = [&](int32_t u, int32_t p, int32_t q) {
        return u >= 0 && u < counts[axis] && p >= 0 && p < np && q >= 0 && q < nq;
    };
    // Every line's crossings at once: each triangle is tested on the lines
    // that pass its box only.
    std::vector<float> starts(3 * static_cast<size_t>(rays));
#pragma omp parallel for schedule(static) num_threads(threads) if (rays > 4096)
    for (int64_t line = 0; line < rays; ++line) {
        const auto p = static_cast<int32_t>(line / nq), q = static_cast<int32_t>(line % nq);
        float* start = &starts[3 * static_cast<size_t>(line)];
        std::copy_n(grid.origin, 3, start);
        start[a] += static_cast<float>(p) * cell;
        start[b] += static_cast<float>(q) * cell;
    }
    std::vector<CORVAPt> crossed;
    std::vector<int64_t> firstCrossed;
    mesh.IntersectAxisLines(axis, starts.data(), rays, threads, crossed, firstCrossed);
    // A crossing as recorded: on its ray exactly (its own coordinates across
    // it), with its triangle's normal.
    const auto recorded = [&](int64_t line, CORVAPt hit) {
        const float* start = &starts[3 * static_cast<size_t>(line)];
        (a == 0 ? hit.x : (a == 1 ? hit.y : hit.z)) = start[a];
        (b == 0 ? hit.x : (b == 1 ? hit.y : hit.z)) = start[b];
        const int32_t tri = hit.tag;
        if (tri >= 0 && tri < mesh.GetNumTriangles()) {
            const CORVAMeshTri& t = mesh.m_vTriangles[static_cast<size_t>(tri)];
            hit.nx = t.nx;
            hit.ny = t.ny;
            hit.nz = t.nz;
        }
        return hit;
    };
    if (!grid.voxels.empty()) {
        for (int64_t line = 0; line < rays; ++line) {
            const auto p = static_cast<int32_t>(line / nq), q = static_cast<int32_t>(line % nq);
            int32_t previous = INT_MIN;
            for (int64_t at = firstCrossed[static_cast<size_t>(line)]; at < firstCrossed[static_cast<size_t>(line) + 1];
                 ++at) {
                const CORVAPt hit = recorded(line, crossed[static_cast<size_t>(at)]);
                const int32_t u = cellAlong(hit);
                if (u == previous)
                    continue;
                previous = u;
                int32_t node[3];
                node[axis] = u;
                node[a] = p;
                node[b] = q;
                bool added = false;
                DCGrid::Voxel* v = grid.FindOrAddVoxel(node[0], node[1], node[2], added);
                if (!v)
                    continue;
                v->index = crossings.GetNumPoints();
                crossings.m_vPoints.push_back(hit);
            }
        }
        return;
    }
    // Into an empty grid the records are appended, each line's cells being
    // its own, and chained once at the end. A line keeps the first crossing
    // of each run in one cell inside the box; a cell met again is the
    // line's own and records its later crossing, as a look-up of the cell
    // would. Per block of lines the number of its cells and kept crossings,
    // then each block's records and crossings in place, line by line.
    const auto eachKept = [&](int64_t line, std::vector<int32_t>& cells, auto&& keep) {
        const auto p = static_cast<int32_t>(line / nq), q = static_cast<int32_t>(line % nq);
        cells.clear();
        int32_t previous = INT_MIN;
        for (int64_t at = firstCrossed[static_cast<size_t>(line)]; at < firstCrossed[static_cast<size_t>(line) + 1];
             ++at) {
            const int32_t u = cellAlong(crossed[static_cast<size_t>(at)]);
            if (u == previous)
                continue;
            previous = u;
            if (!inBox(u, p, q))
                continue;
            const auto known = std::find(cells.begin(), cells.end(), u);
            const auto k = static_cast<int32_t>(known - cells.begin());
            const bool fresh = known == cells.end();
            if (fresh)
                cells.push_back(u);
            keep(at, k, fresh);
        }
    };
    // About eight blocks of lines per thread, handed out as threads come
    // free: on a loaded machine a thread held back delays its small blocks
    // only. The records' order is the lines' whatever the cut.
    const int team = rays > 4096 ? threads : 1;
    const int64_t blocks = team > 1 ? std::min<int64_t>(8 * static_cast<int64_t>(team), rays / 512) : 1;
    const auto countLines = [&](int64_t block) {
        std::vector<int32_t> cells;
        orvena::core::BlockCounts<2> made{0, 0};
        for (int64_t line = orvena::core::BlockFirst(rays, blocks, block);
             line < orvena::core::BlockFirst(rays, blocks, block + 1); ++line) {
            eachKept(line, cells, [&](int64_t, int32_t, bool) { ++made[1]; });
            made[0] += static_cast<int64_t>(cells.size());
        }
        return made;
    };
    const orvena::core::BlockCounts<2> first{static_cast<int64_t>(grid.voxels.size()), crossings.GetNumPoints()};
    const auto slots = orvena::core::CountBlocks(team, blocks, first, orvena::core::SlotOrder::KindsApart, countLines);
    grid.voxels.resize(static_cast<size_t>(slots.back()[0]));
    orvena::volume::detail::GrowInTouchedPages(crossings.m_vPoints, static_cast<size_t>(slots.back()[1]), threads);
    DCGrid::Voxel* voxels = grid.voxels.data();
    CORVAPt* points = crossings.m_vPoints.data();
    orvena::core::PlaceBlocks(team, slots, [&](int64_t block, orvena::core::BlockCounts<2>& at) {
        std::vector<int32_t> cells;
        for (int64_t line = orvena::core::BlockFirst(rays, blocks, block);
             line < orvena::core::BlockFirst(rays, blocks, block + 1); ++line) {
            const auto p = static_cast<int32_t>(line / nq), q = static_cast<int32_t>(line % nq);
            DCGrid::Voxel* lineVoxels = voxels + at[0];
            eachKept(line, cells, [&](int64_t from, int32_t k, bool fresh) {
                if (fresh) {
                    int32_t node[3];
                    node[axis] = cells[static_cast<size_t>(k)];
                    node[a] = p;
                    node[b] = q;
                    lineVoxels[k].x = static_cast<uint16_t>(node[0]);
                    lineVoxels[k].y = static_cast<uint16_t>(node[1]);
                    lineVoxels[k].z = static_cast<uint16_t>(node[2]);
                }
                points[at[1]] = recorded(line, crossed[static_cast<size_t>(from)]);
                lineVoxels[k].index = static_cast<int32_t>(at[1]);
                ++at[1];
            });
            at[0] += static_cast<int64_t>(cells.size());
        }
    });
}

// Fills the undecided corners around the ring from the last decided one;
// returns the number filled.
int CompleteCubeCorners(DCGrid::Voxel* corners[8], bool& allDecided)
{
    int decided = 0;
    for (int c = 0; c < 8; ++c)
        decided += State(*corners[c]) != 0 ? 1 : 0;
    allDecided = decided == 8;
    if (decided == 0 || decided == 8)
        return 0;
    int filled = 0;
    int16_t carried = 0;
    for (int n = 0; decided < 8 && n < 16; ++n) {
        DCGrid::Voxel& v = *corners[Ring[n % 8]];
        if (State(v) != 0) {
            carried = State(v);
        } else if (carried != 0) {
            SetState(v, carried);
            ++decided;
            ++filled;
        }
    }
    return filled;
}

// Blocks of a loop over n items whose results are written in item order:
// about eight per thread, none shorter than 4,096 items, one for short loops.
int64_t JoinBlocks(int64_t n, int threads) { return n > 20000 ? std::min<int64_t>(8 * threads, n / 4096) : 1; }

// Per cube of the grid the first entry that lists it (INT32_MAX for none).
void FirstEntries(const Scratch<int32_t>& edges, size_t nCubes, int threads, Scratch<int32_t>& firstEntry)
{
    const auto nEntries = static_cast<int64_t>(edges.size());
    FillScratch(firstEntry, nCubes, INT32_MAX, threads);
#pragma omp parallel for schedule(static) num_threads(threads) if (nEntries > 20000)
    for (int64_t en = 0; en < nEntries; ++en) {
        const int32_t e = edges[static_cast<size_t>(en)];
        if (e < 0)
            continue;
        std::atomic_ref<int32_t> first(firstEntry[static_cast<size_t>(e / 6)]);
        int32_t seen = first.load(std::memory_order_relaxed);
        while (en < seen && !first.compare_exchange_weak(seen, static_cast<int32_t>(en), std::memory_order_relaxed))
            ;
    }
}

// The corner states that CompleteCubeCorners gives when the cubes are
// completed one by one in entry order, found on all threads. Where every
// listed cube has its eight corners and at least one of them decided, each
// cube fills all its undecided corners at its first entry and is decided
// from then on. An undecided voxel is therefore filled by the listed cube
// around it with the earliest first entry (its owner), and takes the state of
// the nearest corner before it on that cube's ring that was decided before
// the cube: decided from the start, or owned by a cube with an earlier first
// entry. Following those corners back ends at a voxel decided from the
// start, as the owners' entries fall strictly on the way. False, with
// nothing changed, where a listed cube lacks a corner or starts with none
// decided.
bool CompleteCornersInParallel(DCGrid& cubes, const Scratch<int32_t>& firstEntry, const int32_t* cornerAt, int threads,
                               int32_t& completed)
{
    const auto nCubes = static_cast<int64_t>(cubes.voxels.size());
    DCGrid::Voxel* voxels = cubes.voxels.data();
    Scratch<int32_t> owner;
    FillScratch(owner, static_cast<size_t>(nCubes), INT32_MAX, threads);
    std::atomic<bool> usable{true};
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t ci = 0; ci < nCubes; ++ci) {
        const int32_t me = firstEntry[static_cast<size_t>(ci)];
        if (me == INT32_MAX)
            continue;
        bool decided = false;
        for (int c = 0; c < 8; ++c) {
            const int32_t at = cornerAt[8 * ci + c];
            if (at < 0) {
                usable.store(false, std::memory_order_relaxed);
                break;
            }
            if (State(voxels[at]) != 0) {
                decided = true;
                continue;
            }
            std::atomic_ref<int32_t> first(owner[static_cast<size_t>(at)]);
            int32_t seen = first.load(std::memory_order_relaxed);
            while (me < seen && !first.compare_exchange_weak(seen, me, std::memory_order_relaxed))
                ;
        }
        if (!decided)
            usable.store(false, std::memory_order_relaxed);
    }
    if (!usable.load())
        return false;
    // Per filled voxel the corner it takes its state from.
    Scratch<int32_t> from;
    FillScratch(from, static_cast<size_t>(nCubes), -1, threads);
    int32_t filling = 0;
#pragma omp parallel for schedule(static) num_threads(threads) reduction(+ : filling)
    for (int64_t ci = 0; ci < nCubes; ++ci) {
        const int32_t me = firstEntry[static_cast<size_t>(ci)];
        if (me == INT32_MAX)
            continue;
        const int32_t* at = cornerAt + 8 * ci;
        const auto before = [&](int32_t v) { return State(voxels[v]) != 0 || owner[static_cast<size_t>(v)] != me; };
        bool fills = false;
        for (int n = 0; n < 8; ++n) {
            const int32_t v = at[Ring[n]];
            if (before(v))
                continue;
            fills = true;
            for (int back = 1; back < 8; ++back) {
                const int32_t u = at[Ring[(n + 8 - back) % 8]];
                if (before(u)) {
                    from[static_cast<size_t>(v)] = u;
                    break;
                }
            }
        }
        filling += fills ? 1 : 0;
    }
    Scratch<int16_t> filled;
    SizeScratch(filled, static_cast<size_t>(nCubes));
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t v = 0; v < nCubes; ++v) {
        int32_t u = from[static_cast<size_t>(v)];
        filled[static_cast<size_t>(v)] = 0;
        if (u < 0)
            continue;
        while (State(voxels[u]) == 0)
            u = from[static_cast<size_t>(u)];
        filled[static_cast<size_t>(v)] = State(voxels[u]);
    }
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t v = 0; v < nCubes; ++v) {
        if (filled[static_cast<size_t>(v)] != 0)
            SetState(voxels[v], filled[static_cast<size_t>(v)]);
        if (firstEntry[static_cast<size_t>(v)] != INT32_MAX)
            voxels[v].flags = static_cast<int16_t>(voxels[v].flags | DecidedBit);
    }
    completed = filling;
    return true;
}

// Least-squares point of the tangent planes (dgelss, rcond 0.1) from the
// start point c: the point moves by the minimum-norm solution of
// n_i . x = n_i . (p_i - c). -1 (point unchanged) when LAPACK fails.
int FitTangentPlanes(const CORVAPt* crossings, int m, float point[3])
{
    if (m <= 0)
        return 0;
    const int rows = m;
    const int ldb = std::max(rows, 3);
    const int mn = std::min(rows, 3);
    const int lwork = 3 * mn + std::max(2 * mn, std::max(rows, 3));
    double A[12 * 3], B[12], S[3], W[64];
    const double c[3] = {point[0], point[1], point[2]};
    std::fill(B, B + ldb, 0.0);
    for (int r = 0; r < rows; ++r) {
        const CORVAPt& p = crossings[r];
        A[r] = p.nx;
        A[rows + r] = p.ny;
        A[2 * rows + r] = p.nz;
        B[r] = double(p.nx) * (double(p.x) - c[0]) + double(p.ny) * (double(p.y) - c[1]) +
               double(p.nz) * (double(p.z) - c[2]);
    }
    int rank = 0;
    const int info = orvena::lapack::LeastSquares3(rows, A, B, ldb, S, FitRcond, rank, W, lwork);
    if (info != 0)
        return -1;
    for (int a = 0; a < 3; ++a)
        point[a] = static_cast<float>(c[a] + B[a]);
    return 0;
}

}   // namespace

// ---- the sparse grid ----------------------------------------------------------------------

CORVADualContour::CORVADCGrid::CORVADCGrid() : hashHeads(static_cast<size_t>(HashSize), -1)
{
    voxels.reserve(ReservedRecords);
    tolerance = 0.01f * cellSize;
}

CORVADualContour::CORVADCGrid::~CORVADCGrid() = default;

int32_t CORVADualContour::CORVADCGrid::Bucket(int32_t x, int32_t y, int32_t z) const
{
    const int32_t m = hashDim - 1;
    return (z & m) + hashDim * ((y & m) + hashDim * (x & m));
}

void CORVADualContour::CORVADCGrid::GrowHash()
{
    hashDim *= 2;
    Relink();
}

void CORVADualContour::CORVADCGrid::Relink()
{
    hashHeads.assign(static_cast<size_t>(hashDim) * static_cast<size_t>(hashDim) * static_cast<size_t>(hashDim), -1);
    // Relinked in record order: each chain as adding the records one by one
    // would have left it.
    std::vector<int32_t> tails(hashHeads.size(), -1);
    for (int32_t p = 0; p < static_cast<int32_t>(voxels.size()); ++p) {
        Voxel& v = voxels[static_cast<size_t>(p)];
        v.next = -1;
        const auto b = static_cast<size_t>(Bucket(v.x, v.y, v.z));
        if (tails[b] < 0)
            hashHeads[b] = p;
        else
            voxels[static_cast<size_t>(tails[b])].next = p;
        tails[b] = p;
    }
}

void CORVADualContour::CORVADCGrid::AdoptRecords()
{
    // FindOrAddVoxel doubles the buckets per axis (up to 256) each time the
    // records outgrow twice the buckets.
    hashDim = HashDim;
    while (hashDim < 256 && voxels.size() > 2 * static_cast<size_t>(hashDim) * static_cast<size_t>(hashDim) *
                                                static_cast<size_t>(hashDim))
        hashDim *= 2;
    Relink();
}

void CORVADualContour::CORVADCGrid::Reset(float cell, const float min[3], const int32_t counts[3])
{
    cellSize = cell;
    tolerance = 0.01f * cell;
    for (int a = 0; a < 3; ++a)
        origin[a] = min[a];
    nx = counts[0];
    ny = counts[1];
    nz = counts[2];
    voxels.clear();
    if (hashDim != HashDim)
        hashHeads.assign(static_cast<size_t>(HashSize), -1);
    else
        std::fill(hashHeads.begin(), hashHeads.end(), -1);
    hashDim = HashDim;
}

CORVADualContour::CORVADCGrid::Voxel* CORVADualContour::CORVADCGrid::FindVoxel(int32_t x, int32_t y, int32_t z)
{
    if (x < 0 || y < 0 || z < 0 || x >= nx || y >= ny || z >= nz)
        return nullptr;
    for (int32_t p = hashHeads[static_cast<size_t>(Bucket(x, y, z))]; p >= 0;) {
        Voxel& v = voxels[static_cast<size_t>(p)];
        if (v.x == x && v.y == y && v.z == z)
            return &v;
        p = v.next;
    }
    return nullptr;
}

CORVADualContour::CORVADCGrid::Voxel* CORVADualContour::CORVADCGrid::FindOrAddVoxel(int32_t x, int32_t y, int32_t z,
                                                                                    bool& added)
{
    added = false;
    if (x < 0 || y < 0 || z < 0 || x >= nx || y >= ny || z >= nz)
        return nullptr;
    int32_t* link = &hashHeads[static_cast<size_t>(Bucket(x, y, z))];
    while (*link >= 0) {
        Voxel& v = voxels[static_cast<size_t>(*link)];
        if (v.x == x && v.y == y && v.z == z)
            return &v;
        link = &v.next;
    }
    *link = static_cast<int32_t>(voxels.size());
    Voxel v;
    v.x = static_cast<uint16_t>(x);
    v.y = static_cast<uint16_t>(y);
    v.z = static_cast<uint16_t>(z);
    voxels.push_back(v);
    added = true;
    if (voxels.size() > 2 * hashHeads.size() && hashDim < 256)
        GrowHash();
    return &voxels.back();
}

void CORVADualContour::CORVADCGrid::DrawVoxelCube(int32_t x, int32_t y, int32_t z)
{
    if (!m_pView)
        return;
    const int32_t node[3] = {x, y, z};
    for (const auto& e : EdgeCorners) {
        float p[3], q[3];
        for (int c = 0; c < 3; ++c) {
            p[c] = origin[c] + static_cast<float>(node[c] + CornerOffset[e[0]][c]) * cellSize;
            q[c] = origin[c] + static_cast<float>(node[c] + CornerOffset[e[1]][c]) * cellSize;
        }
        m_pView->AddMarkerLine(p, q, 1.0f, 7);
    }
}

void CORVADualContour::CORVADCGrid::DrawVoxelState(const Voxel& voxel)
{
    if (!m_pView)
        return;
    const int16_t state = State(voxel);
    if (state != StateInside && state != StateOutside)
        return;
    m_pView->AddMarkerPointRGB(origin[0] + static_cast<float>(voxel.x) * cellSize,
                               origin[1] + static_cast<float>(voxel.y) * cellSize,
                               origin[2] + static_cast<float>(voxel.z) * cellSize, 3.0f, state == StateInside ? 0 : 255,
                               state == StateInside ? 255 : 0, 0);
}

// ---- table-driven vertices ----------------------------------------------------------------

int32_t CORVADualContour::CubeVerticesByTable(const int16_t states[8], float cellSize, CORVAPt* vertices)
{
    unsigned config = 0;
    for (int c = 0; c < 8; ++c) {
        if (states[c] != CORVADCGrid::StateInside && states[c] != CORVADCGrid::StateOutside)
            return 0;
        if (states[c] == CORVADCGrid::StateInside)
            config |= 1u << c;
    }
    const orvena::volume::DualMCGroups& groups = orvena::volume::DualMCGroupTable()[config];
    for (int32_t g = 0; g < groups.count; ++g) {
        CORVAPt v;
        v.x = v.y = v.z = 0.5f * cellSize;
        v.tag = groups.masks[g];
        vertices[g] = v;
    }
    return groups.count;
}

void CORVADualContour::SplitDualQuad(const CORVAPt* points, const int32_t quad[4], CORVAMeshTri triangles[2])
{
    const int32_t f = quad[0], c = quad[1], d = quad[2], e = quad[3];
    // The smallest angles of the splits f-d and c-e compared, from their
    // cosines where those are far enough apart.
    const float* const p[4] = {&points[f].x, &points[c].x, &points[d].x, &points[e].x};
    if (orvena::volume::detail::MinAngleSplit02FromCosines(p)) {
        triangles[0] = CORVAMeshTri(f, c, d);
        triangles[1] = CORVAMeshTri(d, e, f);
    } else {
        triangles[0] = CORVAMeshTri(f, c, e);
        triangles[1] = CORVAMeshTri(d, e, c);
    }
}

// ---- remeshing ----------------------------------------------------------------------------

int32_t CORVADualContour::RemeshDualContouring(CObjTriMesh& mesh, float cellSize, CObjTriMesh& result)
{
    CORVAMonitor* monitor = m_pMonitor;
    ScopedStopwatch total(monitor, "Remeshing total");
    result.m_vPoints.clear();
    result.m_vTriangles.clear();

    float lo[3], hi[3];
    mesh.GetBoundingBox(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
    float origin[3];
    int64_t counts[3];
    bool fits = cellSize > 0.0f && mesh.GetNumTriangles() > 0;
    for (int a = 0; a < 3; ++a) {
        origin[a] = lo[a] - 1.5f * cellSize;
        const double cells = cellSize > 0.0f ? std::ceil((hi[a] - origin[a]) / cellSize) + 2.0 : 0.0;
        counts[a] = cells >= 0.0 && cells <= 1e12 ? static_cast<int64_t>(cells) : 0;
        fits = fits && cells >= 0.0 && cells <= MaxCells;
    }
    if (monitor)
        monitor->LogFormat("Scan conversion: %d x %d x %d, max %lld voxels, res = %.3f, minPt = %.3f, %.3f, %.3f\n",
                           static_cast<int32_t>(counts[0]), static_cast<int32_t>(counts[1]),
                           static_cast<int32_t>(counts[2]),
                           static_cast<long long>(counts[0]) * static_cast<long long>(counts[1]) *
                               static_cast<long long>(counts[2]),
                           static_cast<double>(cellSize), static_cast<double>(origin[0]),
                           static_cast<double>(origin[1]), static_cast<double>(origin[2]));
    if (!fits) {
        total.Cancel();
        if (monitor)
            monitor->LogFormat(
                "Dual contouring refused: the cell size %.4f gives no grid of at most %d cells per "
                "axis; no result\n",
                static_cast<double>(cellSize), MaxCells);
        return -1;
    }
    const int32_t n[3] = {static_cast<int32_t>(counts[0]), static_cast<int32_t>(counts[1]),
                          static_cast<int32_t>(counts[2])};

    // Step 1: the three ray grids.
    CORVADCGrid xy, yz, zx, cubes;
    CObjPtCloud crossings;
    {
        ScopedStopwatch watch(monitor, "Scan conversion");
        {
            ScopedLoggingOff quiet(monitor);
            if (mesh.GetAverageEdgeLength() < 0.0f)
                mesh.ComputeAverageEdgeLength();
            mesh.GetMeshGrid(mesh.GetAverageEdgeLength());
        }
        const int threads = RayThreads();
        for (CORVADCGrid* g : {&xy, &yz, &zx})
            g->Reset(cellSize, origin, n);
        CastRays(xy, mesh, 2, 0, 1, crossings, threads);
        CastRays(yz, mesh, 0, 1, 2, crossings, threads);
        CastRays(zx, mesh, 1, 0, 2, crossings, threads);
    }

    // Step 2: the cube grid with the corner states next to the crossings.
    Scratch<int32_t> edges;
    // Per cube its first entry in edges (INT32_MAX for none) and the store
    // positions of its eight corners (-1 where missing or not listed).
    Scratch<int32_t> firstEntry;
    std::unique_ptr<int32_t[]> cornerAt;
    {
        ScopedStopwatch watch(monitor, "MC grid");
        cubes.Reset(xy.cellSize, xy.origin, n);
        struct Pass {
            CORVADCGrid* grid;
            const char* name;
            int axis, a, b;   // ray axis, the two axes across it
            int typeUp, typeDown;
        };
        const Pass passes[3] = {{&xy, "XY", 2, 0, 1, 0, 3}, {&yz, "YZ", 0, 1, 2, 1, 4}, {&zx, "ZX", 1, 0, 2, 5, 2}};
        static constexpr int Around[4][2] = {{0, 0}, {-1, 0}, {-1, -1}, {0, -1}};
        // The record's cell (RecordCell order) at the offset (across the
        // ray, along it) from the cube c round its crossed edge.
        const auto cellAround = [](int c, int oa, int ob, int oAxis) {
            return 6 * (Around[c][0] + oa + 1) + 2 * (Around[c][1] + ob + 1) + oAxis;
        };
        // The cells of the four cubes round each crossed edge, in record
        // order (their store order is the cubes' order). Every cube, far
        // cell and cube corner that the steps below look up is among the
        // cells added for the same record: each record keeps its cells'
        // store positions, read in place of look-ups.
        size_t records = 0;
        int64_t passFirst[4] = {0, 0, 0, 0};
        for (int g = 0; g < 3; ++g) {
            records += passes[g].grid->voxels.size();
            passFirst[g + 1] = static_cast<int64_t>(records);
        }
        std::unique_ptr<int32_t[]> recordCells = NewScratch<int32_t>(records * CellsPerRecord);
        {
            const DCGrid* rayGrids[3] = {passes[0].grid, passes[1].grid, passes[2].grid};
            int32_t axes[3][3];
            for (int g = 0; g < 3; ++g) {
                axes[g][0] = passes[g].axis;
                axes[g][1] = passes[g].a;
                axes[g][2] = passes[g].b;
            }
            if (!AddCubeCellsInParallel(cubes, rayGrids, axes, RayThreads(), recordCells.get())) {
                int32_t* at = recordCells.get();
                for (const Pass& pass : passes)
                    for (const CORVADCGrid::Voxel& r : pass.grid->voxels)
                        for (int l = 0; l < CellsPerRecord; ++l) {
                            int32_t cell[3];
                            RecordCell(r, pass.axis, pass.a, pass.b, l, cell);
                            bool added = false;
                            const CORVADCGrid::Voxel* v = cubes.FindOrAddVoxel(cell[0], cell[1], cell[2], added);
                            *at++ = v ? static_cast<int32_t>(v - cubes.voxels.data()) : -1;
                        }
            }
        }
        const int threads = RayThreads();
        // Every entry is written below.
        SizeScratch(edges, 4 * records);
        // On one thread (or a few records) the states are set in record order
        // directly.
        const bool ranked = threads > 1 && records > 20000;
        Scratch<int64_t> lastWrite;
        FillScratch(lastWrite, ranked ? cubes.voxels.size() : 0, int64_t{-1}, threads);
        int64_t firstRecord = 0;
        for (const Pass& pass : passes) {
            const auto firstEdge = static_cast<int32_t>(4 * firstRecord);
            const auto count = static_cast<int64_t>(pass.grid->voxels.size());
            const CORVADCGrid::Voxel* rays = pass.grid->voxels.data();
            const CORVAPt* hits = crossings.m_vPoints.data();
#pragma omp parallel for schedule(static) num_threads(threads) if (ranked)
            for (int64_t i = 0; i < count; ++i) {
                const CORVADCGrid::Voxel& r = rays[i];
                const CORVAPt& hit = hits[static_cast<size_t>(r.index)];
                const float along = pass.axis == 0 ? hit.nx : (pass.axis == 1 ? hit.ny : hit.nz);
                const bool up = along > 0.0f;
                const int type = up ? pass.typeUp : pass.typeDown;
                const int64_t record = firstRecord + i;
                const int32_t* cellsOfRecord = recordCells.get() + record * CellsPerRecord;
                for (int c = 0; c < 4; ++c) {
                    const int32_t cubeIndex = cellsOfRecord[cellAround(c, 0, 0, 0)];
                    if (cubeIndex < 0) {
                        edges[static_cast<size_t>(4 * record + c)] = -1;
                        continue;
                    }
                    edges[static_cast<size_t>(4 * record + c)] = type + 6 * cubeIndex;
                    if (c == 0) {
                        const auto write = [&](int32_t v, int64_t step, int16_t state) {
                            if (ranked)
                                RaiseTo(lastWrite[static_cast<size_t>(v)], ((2 * record + step) << 2) | state);
                            else
                                SetState(cubes.voxels[static_cast<size_t>(v)], state);
                        };
                        write(cubeIndex, 0, up ? CORVADCGrid::StateInside : CORVADCGrid::StateOutside);
                        // The cell beyond the cube along the ray.
                        const int32_t f = cellsOfRecord[cellAround(0, 0, 0, 1)];
                        if (f >= 0)
                            write(f, 1, up ? CORVADCGrid::StateOutside : CORVADCGrid::StateInside);
                    }
                }
            }
            firstRecord += count;
            if (monitor)
                monitor->LogFormat("%s voxels: %d, edges: [%d,%d)\n", pass.name,
                                   static_cast<int32_t>(pass.grid->voxels.size()), firstEdge,
                                   static_cast<int32_t>(4 * firstRecord));
        }
        if (ranked) {
            const auto nCubes = static_cast<int64_t>(cubes.voxels.size());
            CORVADCGrid::Voxel* store = cubes.voxels.data();
#pragma omp parallel for schedule(static) num_threads(threads)
            for (int64_t v = 0; v < nCubes; ++v)
                if (lastWrite[static_cast<size_t>(v)] >= 0)
                    SetState(store[v], static_cast<int16_t>(lastWrite[static_cast<size_t>(v)] & 3));
        }
        Scratch<int64_t>().swap(lastWrite);
        // The corner records of every listed cube, read from the cells of
        // the record of its first entry; a cube no entry lists has none
        // (nothing reads them).
        const auto nCubes = static_cast<int64_t>(cubes.voxels.size());
        FirstEntries(edges, cubes.voxels.size(), threads, firstEntry);
        cornerAt = NewScratch<int32_t>(static_cast<size_t>(8 * nCubes));
#pragma omp parallel for schedule(static) num_threads(threads) if (nCubes > 20000)
        for (int64_t ci = 0; ci < nCubes; ++ci) {
            int32_t* corners = &cornerAt[static_cast<size_t>(8 * ci)];
            const int32_t en = firstEntry[static_cast<size_t>(ci)];
            if (en == INT32_MAX) {
                std::fill(corners, corners + 8, -1);
                continue;
            }
            const int64_t record = en / 4;
            const int c = en % 4;
            const Pass& pass = passes[record < passFirst[1] ? 0 : (record < passFirst[2] ? 1 : 2)];
            const int32_t* cellsOfRecord = recordCells.get() + record * CellsPerRecord;
            for (int k = 0; k < 8; ++k)
                corners[k] = cellsOfRecord[cellAround(c, CornerOffset[k][pass.a], CornerOffset[k][pass.b],
                                                      CornerOffset[k][pass.axis])];
        }
        recordCells.reset();
        // With several threads on all of them; else (or where that does not
        // apply) one by one in entry order. A cube found with all eight
        // corners decided stays so: later entries of it are passed over.
        int32_t completed = 0;
        const bool inParallel = threads > 1 && nCubes > 20000 &&
                                CompleteCornersInParallel(cubes, firstEntry, cornerAt.get(), threads, completed);
        const Scratch<int32_t> none;
        const Scratch<int32_t>* serial = inParallel ? &none : &edges;
        for (const int32_t e : *serial) {
            if (e < 0)
                continue;
            CORVADCGrid::Voxel& cube = cubes.voxels[static_cast<size_t>(e / 6)];
            if ((cube.flags & DecidedBit) != 0)
                continue;
            CORVADCGrid::Voxel* corners[8];
            for (int c = 0; c < 8; ++c) {
                const int32_t at = cornerAt[static_cast<size_t>(8 * (e / 6) + c)];
                corners[c] = at >= 0 ? &cubes.voxels[static_cast<size_t>(at)] : nullptr;
            }
            bool all = false;
            if (CompleteCubeCorners(corners, all) > 0)
                ++completed;
            if (all)
                cubes.voxels[static_cast<size_t>(e / 6)].flags =
                    static_cast<int16_t>(cubes.voxels[static_cast<size_t>(e / 6)].flags | DecidedBit);
        }
        if (monitor)
            monitor->LogFormat("Completed %d / %d cubes\n", completed, static_cast<int32_t>(edges.size()));
    }

    // Step 3: one vertex per cube with a side change, fitted to the tangent
    // planes of the crossings on its crossed edges.
    std::vector<CORVAPt> vertices;
    {
        ScopedStopwatch watch(monitor, "Quad points");
        struct Job {
            int32_t cube;
            uint16_t mask;
        };
        // Each cube at its first entry, in entry order: the first entry of
        // every cube record first, then per block of entries the crossed
        // edges of its cubes, and each block's cubes in their places.
        const auto nEntries = static_cast<int64_t>(edges.size());
        const int threads = RayThreads();
        // Written and read for the cubes at their first entries only.
        Scratch<uint16_t> masks;
        SizeScratch(masks, cubes.voxels.size());
        const int64_t blocks = JoinBlocks(nEntries, threads);
        const auto countJobs = [&](int64_t b) {
            int64_t made = 0;
            for (int64_t en = orvena::core::BlockFirst(nEntries, blocks, b);
                 en < orvena::core::BlockFirst(nEntries, blocks, b + 1); ++en) {
                const int32_t e = edges[static_cast<size_t>(en)];
                if (e < 0 || firstEntry[static_cast<size_t>(e / 6)] != en)
                    continue;
                const int32_t ci = e / 6;
                int16_t states[8];
                bool decided = true;
                for (int c = 0; c < 8; ++c) {
                    const int32_t at = cornerAt[8 * static_cast<size_t>(ci) + static_cast<size_t>(c)];
                    states[c] = at >= 0 ? State(cubes.voxels[static_cast<size_t>(at)]) : 0;
                    decided = decided && states[c] != 0;
                }
                uint16_t mask = 0;
                if (decided)
                    for (int k = 0; k < 12; ++k)
                        if (states[EdgeCorners[k][0]] != states[EdgeCorners[k][1]])
                            mask = static_cast<uint16_t>(mask | (1u << k));
                masks[static_cast<size_t>(ci)] = mask;
                made += mask != 0 ? 1 : 0;
            }
            return orvena::core::BlockCounts<1>{made};
        };
        const auto slots = orvena::core::CountBlocks(threads, blocks, orvena::core::BlockCounts<1>{0},
                                                     orvena::core::SlotOrder::KindsApart, countJobs);
        std::vector<Job> jobs(static_cast<size_t>(slots.back()[0]));
        orvena::core::PlaceBlocks(threads, slots, [&](int64_t b, orvena::core::BlockCounts<1>& at) {
            for (int64_t en = orvena::core::BlockFirst(nEntries, blocks, b);
                 en < orvena::core::BlockFirst(nEntries, blocks, b + 1); ++en) {
                const int32_t e = edges[static_cast<size_t>(en)];
                if (e < 0 || firstEntry[static_cast<size_t>(e / 6)] != en)
                    continue;
                const int32_t ci = e / 6;
                CORVADCGrid::Voxel& record = cubes.voxels[static_cast<size_t>(ci)];
                const uint16_t mask = masks[static_cast<size_t>(ci)];
                record.index = static_cast<int32_t>(at[0]);
                const int count = mask != 0 ? 1 : 0;
                record.flags =
                    static_cast<int16_t>((record.flags & ~0x00F0) | (count << 4) | CORVADCGrid::ProcessedBit);
                if (count > 0)
                    jobs[static_cast<size_t>(at[0]++)] = {ci, mask};
            }
        });
        orvena::volume::detail::GrowInTouchedPages(vertices, jobs.size(), threads);
        const auto nJobs = static_cast<int64_t>(jobs.size());
        // Per job the crossing on each of its cube's twelve edges (-1 for
        // none): each entry names its record's crossing on the cube's edge it
        // lies on, and every edge has at most one record. It takes the
        // corner table's room where that fits (the table is no longer read).
        std::unique_ptr<int32_t[]> jobCrossing;
        if (12 * nJobs <= 8 * static_cast<int64_t>(cubes.voxels.size())) {
            jobCrossing = std::move(cornerAt);
        } else {
            cornerAt.reset();
            jobCrossing = NewScratch<int32_t>(12 * static_cast<size_t>(nJobs));
        }
#pragma omp parallel for schedule(static) num_threads(threads) if (nJobs > 2000)
        for (int64_t at = 0; at < 12 * nJobs; ++at)
            jobCrossing[static_cast<size_t>(at)] = -1;
        {
            const CORVADCGrid* rayGrids[3] = {&xy, &yz, &zx};
            const auto inXY = static_cast<int64_t>(xy.voxels.size());
            const auto inYZ = static_cast<int64_t>(yz.voxels.size());
#pragma omp parallel for schedule(static) num_threads(threads) if (nEntries > 20000)
            for (int64_t en = 0; en < nEntries; ++en) {
                const int32_t e = edges[static_cast<size_t>(en)];
                if (e < 0)
                    continue;
                const CORVADCGrid::Voxel& cube = cubes.voxels[static_cast<size_t>(e / 6)];
                if (((cube.flags >> 4) & 0xF) == 0)
                    continue;
                int64_t record = en / 4;
                const int g = record < inXY ? 0 : (record < inXY + inYZ ? 1 : 2);
                record -= g == 0 ? 0 : (g == 1 ? inXY : inXY + inYZ);
                const int edge = QuadEdges[(e % 6) % 3][en % 4];
                jobCrossing[12 * static_cast<size_t>(cube.index) + static_cast<size_t>(edge)] =
                    rayGrids[g]->voxels[static_cast<size_t>(record)].index;
            }
        }
        std::atomic<int> failed{0};
        // The fits' cost varies with their planes (3 to 12) and the SVD's
        // sweeps: chunks go to the threads as they come free.
#pragma omp parallel for schedule(dynamic, 4096) num_threads(threads) if (nJobs > 2000)
        for (int64_t jn = 0; jn < nJobs; ++jn) {
            const Job& job = jobs[static_cast<size_t>(jn)];
            const CORVADCGrid::Voxel cube = cubes.voxels[static_cast<size_t>(job.cube)];
            const int32_t x = cube.x, y = cube.y, z = cube.z;
            CORVAPt found[12];
            int m = 0;
            const int32_t* onEdges = &jobCrossing[12 * static_cast<size_t>(jn)];
            for (int k = 0; k < 12; ++k)
                if ((job.mask & (1u << k)) != 0 && onEdges[k] >= 0)
                    found[m++] = crossings.m_vPoints[static_cast<size_t>(onEdges[k])];
            float p[3] = {cubes.origin[0] + (static_cast<float>(x) + 0.5f) * cellSize,
                          cubes.origin[1] + (static_cast<float>(y) + 0.5f) * cellSize,
                          cubes.origin[2] + (static_cast<float>(z) + 0.5f) * cellSize};
            if (FitTangentPlanes(found, m, p) != 0)
                failed.fetch_add(1, std::memory_order_relaxed);
            CORVAPt v;
            v.x = p[0];
            v.y = p[1];
            v.z = p[2];
            v.tag = job.mask;
            vertices[static_cast<size_t>(jn)] = v;
        }
        if (failed > 0 && monitor)
            monitor->LogFormat("%d dual vertices kept at their cube centres (fit failed)\n", failed.load());
    }

    // Step 4: a quad per crossing between the vertices of its four cubes.
    Scratch<int32_t> quads;
    {
        ScopedStopwatch watch(monitor, "Meshing");
        const auto nCrossings = static_cast<int32_t>(edges.size() / 4);
        // The quad of crossing q (its four vertices in winding order), false
        // where a cube or a vertex of it is missing.
        const auto quadOf = [&](int32_t q, int32_t out[4]) {
            int32_t w[4];
            int type = -1;
            for (int c = 0; c < 4; ++c) {
                const int32_t e = edges[static_cast<size_t>(4 * q + c)];
                if (e < 0)
                    return false;
                type = e % 6;
                const CORVADCGrid::Voxel& cube = cubes.voxels[static_cast<size_t>(e / 6)];
                const int count = (cube.flags >> 4) & 0xF;
                const int edge = QuadEdges[type % 3][c];
                w[c] = -1;
                for (int v = 0; v < count; ++v) {
                    const int32_t index = cube.index + v;
                    if ((vertices[static_cast<size_t>(index)].tag & (1 << edge)) != 0) {
                        w[c] = index;
                        break;
                    }
                }
                if (w[c] < 0)
                    return false;
            }
            for (int c = 0; c < 4; ++c)
                out[c] = type < 3 ? w[c] : w[3 - c];
            return true;
        };
        // Per block of crossings its quads from the block's first place on,
        // then the blocks moved together in order where quads failed: the
        // crossings' order, each quad made once.
        const int threads = RayThreads();
        const int64_t blocks = JoinBlocks(nCrossings, threads);
        SizeScratch(quads, 4 * static_cast<size_t>(nCrossings));
        std::vector<int64_t> made(static_cast<size_t>(blocks), 0);
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
        for (int64_t b = 0; b < blocks; ++b) {
            const int64_t from = orvena::core::BlockFirst(nCrossings, blocks, b);
            int32_t* out = quads.data() + 4 * from;
            for (int64_t q = from; q < orvena::core::BlockFirst(nCrossings, blocks, b + 1); ++q)
                if (quadOf(static_cast<int32_t>(q), out))
                    out += 4;
            made[static_cast<size_t>(b)] = (out - (quads.data() + 4 * from)) / 4;
        }
        // Each block moves down (never up) onto the end of the one before.
        int64_t kept = 0;
        for (int64_t b = 0; b < blocks; ++b) {
            const int64_t from = orvena::core::BlockFirst(nCrossings, blocks, b);
            if (kept != from)
                std::memmove(quads.data() + 4 * kept, quads.data() + 4 * from,
                             4 * static_cast<size_t>(made[static_cast<size_t>(b)]) * sizeof(int32_t));
            kept += made[static_cast<size_t>(b)];
        }
        const auto failedQuads = static_cast<int32_t>(nCrossings - kept);
        quads.resize(4 * static_cast<size_t>(kept));
        if (monitor)
            monitor->LogFormat("Quads: %d/%d failed\n", failedQuads, nCrossings);
    }

    // Step 5: the triangle mesh.
    {
        ScopedStopwatch watch(monitor, "Generating trimesh");
        result.m_vPoints = std::move(vertices);
        // Each quad's pair in its place, on all threads.
        const auto nQuads = static_cast<int64_t>(quads.size() / 4);
        orvena::volume::detail::GrowInTouchedPages(result.m_vTriangles, static_cast<size_t>(2 * nQuads), RayThreads());
        const CORVAPt* points = result.m_vPoints.data();
        CORVAMeshTri* triangles = result.m_vTriangles.data();
#pragma omp parallel for schedule(static) num_threads(RayThreads()) if (nQuads > 20000)
        for (int64_t q = 0; q < nQuads; ++q)
            SplitDualQuad(points, &quads[static_cast<size_t>(4 * q)], &triangles[2 * q]);
        result.ComputeBoundingBox();
        result.RebuildMeshEdges();
        // The fresh vertex lists give the sums of UpdateNormals (ascending
        // triangles) without building lists of their own.
        result.UpdateNormalsFromAdjacency();
    }
    return 0;
}
