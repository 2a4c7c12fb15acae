/*
 * Turns lists of crossed grid edges into the list of cubes that touch them, and finds each cube's
 * corner voxels and sign pattern. An edge names the four cubes around it, and neighbouring edges
 * name the same cubes again, so CollectCubes removes duplicates through a hash table while keeping
 * the order of first mention. It does so with several threads on one shared table of packed
 * coordinates, or serially when the input is unsuited, with the same list either way.
 * CornerPositions then looks up the eight corners of a cube, and CornerConfig turns them into the
 * eight-bit case number.
 */
#include "volume/DualMCGridSupport.h"

#include <omp.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>

#include "objects/MeshObjectUtils.h"
#include "volume/DualMCTable.h"

using orvena::volume::DualMCCornerOffset;

namespace orvena::volume::detail {

namespace {

constexpr int kBits = 21;
// 2^21 - 1 serves both as the largest value of one packed field and as the bit mask that cuts the
// z field out of a key.
constexpr int64_t kLimit = (int64_t(1) << kBits) - 1;

// Block [begin, end) of thread `me` of `team` over n items.
int64_t BlockBegin(int64_t n, int64_t me, int64_t team) { return n * me / team; }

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
    // b and c are the two other axes in rising order: (y, z) for a = 0, (x, z) for a = 1, (x, y)
    // for a = 2.
    const int b = a == 0 ? 1 : 0;
    const int c = a == 2 ? 1 : 2;
    const int32_t coord[3] = {v->x, v->y, v->z};
    // On the first face the cubes at offset -1 would lie outside the box, on the last face the
    // cubes at offset 0 would need corners beyond it. The position along the edge's own axis is
    // not tested.
    if (coord[b] == first[b] || coord[b] == last[b] || coord[c] == first[c] || coord[c] == last[c])
        return false;
    for (int o = 0; o < 4; ++o) {
        cubes[o][0] = coord[0];
        cubes[o][1] = coord[1];
        cubes[o][2] = coord[2];
        // For an x edge (a = 0) at voxel (5, 3, 7) this gives the cubes (5, 3, 7), (5, 2, 7), (5,
        // 2, 6) and (5, 3, 6), in a circle around the edge.
        cubes[o][b] += kAround[o][0];
        cubes[o][c] += kAround[o][1];
    }
    return true;
}

size_t CubeHash(const int32_t* cube, size_t mask)
{
    uint64_t h = static_cast<uint32_t>(cube[0]) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<uint32_t>(cube[1]) * 0xC2B2AE3D27D4EB4Full;
    h ^= static_cast<uint32_t>(cube[2]) * 0x165667B19E3779F9ull;
    // The mask keeps the low bits, so the high bits are folded down first. The mask must be a
    // power of two minus one.
    h ^= h >> 29;
    return static_cast<size_t>(h) & mask;
}

// Serial form: one thread, or coordinates that do not pack.
void CollectCubesSerial(const CORVAExtMCGrid& grid, const std::vector<int32_t>* lists[3], const int64_t first[3],
                        const int64_t last[3], std::vector<int32_t>& cubes)
{
    cubes.clear();
    size_t size = 64;
    // The first size allows for one cube per list entry at half load. Entries can name up to four
    // new cubes, so the table may still have to grow.
    while (size < 2 * (lists[0]->size() + lists[1]->size() + lists[2]->size()) + 2)
        size *= 2;
    std::vector<int32_t> slots(size, -1);
    size_t mask = size - 1;
    const auto rehash = [&] {
        slots.assign(2 * slots.size(), -1);
        mask = slots.size() - 1;
        // The stored cubes are already distinct, so reinserting them needs a free slot but no
        // comparison.
        for (size_t pos = 0; pos < cubes.size() / 3; ++pos) {
            size_t s = CubeHash(&cubes[3 * pos], mask);
            while (slots[s] >= 0)
                s = (s + 1) & mask;
            slots[s] = static_cast<int32_t>(pos);
        }
    };
    for (int a = 0; a < 3; ++a)
        for (int32_t pos : *lists[a]) {
            int32_t around[4][3];
            if (!EntryCubes(grid, a, pos, first, last, around))
                continue;
            for (const auto& cube : around) {
                // Keeps the table at most half full, so that every probe below reaches a free slot
                // and ends. With 64 slots it grows once 32 cubes are stored, since 2 * 33 > 64.
                if (2 * (cubes.size() / 3 + 1) > slots.size())
                    rehash();
                for (size_t s = CubeHash(cube, mask);; s = (s + 1) & mask) {
                    const int32_t at = slots[s];
                    if (at < 0) {
                        // A slot holds the cube's number and not its offset in the array, so the
                        // number must be taken before the three coordinates are appended.
                        slots[s] = static_cast<int32_t>(cubes.size() / 3);
                        cubes.insert(cubes.end(), {cube[0], cube[1], cube[2]});
                        break;
                    }
                    const int32_t* c = &cubes[3 * static_cast<size_t>(at)];
                    if (c[0] == cube[0] && c[1] == cube[1] && c[2] == cube[2])
                        break;
                }
            }
        }
}

}   // namespace

void SetFailed(std::atomic<int>& status) { status.store(-1, std::memory_order_relaxed); }

bool Failed(const std::atomic<int>& status) { return status.load(std::memory_order_relaxed) != 0; }

// At least 1, since num_threads needs a positive count and CollectCubes takes exactly 1 as the
// sign to run serially.
int LoopThreads(size_t count) { return std::max(1, orvena::objects::MeshLoopThreads(count)); }

bool PackedCoords::Init(const CORVAExtMCGrid& grid)
{
    // Without voxels lo and hi would keep their extreme start values and the subtraction below
    // would overflow.
    if (grid.voxels.empty())
        return false;
    int64_t lo[3] = {std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::max(),
                     std::numeric_limits<int64_t>::max()};
    int64_t hi[3] = {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::min(),
                     std::numeric_limits<int64_t>::min()};
    for (const CExtMCVoxel& v : grid.voxels) {
        const int64_t c[3] = {v.x, v.y, v.z};
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], c[a]);
            hi[a] = std::max(hi[a], c[a]);
        }
    }
    for (int a = 0; a < 3; ++a) {
        // With coordinates from 10 to 20 the base is 8 and the span 14, so 8 to 22 can be packed.
        // The smallest voxel gets field value 2 and its lower neighbour 1, which is why the cubes
        // of CollectCubes have no zero field.
        m_base[a] = lo[a] - 2;
        m_span[a] = hi[a] + 2 - m_base[a];
        // All ones on every axis is the empty key: keep one value free.
        if (m_span[a] >= kLimit)
            return false;
    }
    return true;
}

bool PackedCoords::Pack(int32_t x, int32_t y, int32_t z, uint64_t& key) const
{
    const int64_t c[3] = {x - m_base[0], y - m_base[1], z - m_base[2]};
    // A cell outside the range Init measured is refused and key keeps its old value. Without the
    // test its bits would spill into another axis's field and match a different cell.
    for (int a = 0; a < 3; ++a)
        if (c[a] < 0 || c[a] > m_span[a])
            return false;
    // x takes the top field, then y, then z, so keys sort in (x, y, z) order and a step of one in
    // z changes the key by one.
    key = (static_cast<uint64_t>(c[0]) << (2 * kBits)) | (static_cast<uint64_t>(c[1]) << kBits) |
          static_cast<uint64_t>(c[2]);
    return true;
}

size_t PackedCoords::Bucket(uint64_t key, size_t mask)
{
    const uint64_t column = key >> kBits;
    // Just the x and y fields are hashed, then z is added. Cells with z fields 5 and 6 in one
    // column thus fall into slots s and s + 1, wrapped by the mask, which keeps walks along z
    // close in memory.
    uint64_t h = column * 0x9E3779B97F4A7C15ull;
    h ^= h >> 31;
    return static_cast<size_t>(h + (key & static_cast<uint64_t>(kLimit))) & mask;
}

int32_t VoxelIndex::Find(int32_t x, int32_t y, int32_t z) const
{
    const CExtMCVoxel* v = m_grid->FindVoxel(x, y, z);
    // The distance from the start of the store is the position, so it holds only as long as the
    // voxel array is not reordered.
    return v ? static_cast<int32_t>(v - m_grid->voxels.data()) : -1;
}

int32_t VoxelIndex::FindAbove(int32_t below, int32_t x, int32_t y, int32_t z) const
{
    const size_t next = static_cast<size_t>(below) + 1;
    // The next voxel in the store is a guess that the coordinate test confirms. A grid filled in
    // another order still gets its answer from Find; a position of -1 goes there directly.
    if (below >= 0 && next < m_grid->voxels.size()) {
        const CExtMCVoxel& v = m_grid->voxels[next];
        if (v.x == x && v.y == y && v.z == z)
            return static_cast<int32_t>(next);
    }
    return Find(x, y, z);
}

void CollectCubes(const CORVAExtMCGrid& grid, const std::vector<int32_t>& xList, const std::vector<int32_t>& yList,
                  const std::vector<int32_t>& zList, std::vector<int32_t>& cubes)
{
    cubes.clear();
    const int64_t first[3] = {grid.minX, grid.minY, grid.minZ};
    // Last index of each axis, inclusive. Widening before the sum keeps a large minimum plus count
    // from overflowing 32 bits.
    const int64_t last[3] = {int64_t(grid.minX) + grid.countX - 1, int64_t(grid.minY) + grid.countY - 1,
                             int64_t(grid.minZ) + grid.countZ - 1};
    const std::vector<int32_t>* lists[3] = {&xList, &yList, &zList};
    const size_t entries = xList.size() + yList.size() + zList.size();
    PackedCoords coords;
    // Candidate numbers (4 per list entry) must fit the table's 32 bits.
    const int threads = LoopThreads(entries);
    if (entries == 0)
        return;
    // Init must have succeeded before Pack is used below, and the order of the tests skips its
    // pass over the voxels when one thread runs anyway. The entry limit keeps numbers below 2^31,
    // so a complement is never 0, the mark of an unset slot.
    if (threads == 1 || !coords.Init(grid) || entries >= (size_t(1) << 29)) {
        CollectCubesSerial(grid, lists, first, last, cubes);
        return;
    }
    // Every candidate cube takes the smallest candidate number that names it
    // (kept as its complement, so that a zeroed slot means none); the
    // candidates that hold their cube's number are the list, in order. Cube
    // keys are never 0 (every cube lies above the packing base), so the table
    // starts as zeroed memory.
    struct Slot {
        uint64_t key;
        uint32_t firstComplement;
        uint32_t unused;
    };
    // A surface has about one cube per crossed edge; should the cubes fill
    // the table after all, a probe runs long and the serial form takes over.
    size_t size = 64;
    // Doubling keeps the size a power of two for the mask. For 1000 entries it stops at 2048,
    // because 2 * 1024 is still below 3000.
    while (2 * size < 3 * entries)
        size *= 2;
    struct FreeDeleter {
        void operator()(Slot* p) const { std::free(p); }
    };
    std::unique_ptr<Slot, FreeDeleter> holder(static_cast<Slot*>(std::calloc(size, sizeof(Slot))));
    if (!holder)
        throw std::bad_alloc();
    Slot* table = holder.get();
    const size_t mask = size - 1;
    // The bound also ends the probe in a completely full table, where the loop would otherwise
    // circle for good.
    constexpr size_t kMaxProbe = 4096;
    std::atomic<int> overflow{0};
    std::vector<std::vector<int32_t>> local(static_cast<size_t>(threads));
    const auto count = static_cast<int64_t>(entries);
    const size_t base[3] = {0, xList.size(), xList.size() + yList.size()};
    const auto entryAt = [&](int64_t e, int& axis) {
        // With list sizes 3, 2 and 4 the bases are 0, 3 and 5, so entry 4 is the second one of the
        // y list.
        axis = static_cast<size_t>(e) >= base[2] ? 2 : (static_cast<size_t>(e) >= base[1] ? 1 : 0);
        return (*lists[axis])[static_cast<size_t>(e) - base[axis]];
    };
    // Ends only for a key that is in the table, and reads it without atomics. It may therefore be
    // called just after the barrier, and not after an overflow.
    const auto slotOf = [&](uint64_t key) -> Slot& {
        size_t s = PackedCoords::Bucket(key, mask);
        while (table[s].key != key)
            s = (s + 1) & mask;
        return table[s];
    };
#pragma omp parallel num_threads(threads)
    {
        // The runtime may grant fewer threads than requested, so the blocks are cut from the
        // actual team size. Ten entries over three threads give [0, 3), [3, 6) and [6, 10).
        const int64_t team = omp_get_num_threads();
        const int64_t me = omp_get_thread_num();
        const int64_t begin = BlockBegin(count, me, team), end = BlockBegin(count, me + 1, team);
        for (int64_t e = begin; e < end; ++e) {
            int axis = 0;
            const int32_t pos = entryAt(e, axis);
            int32_t around[4][3];
            if (!EntryCubes(grid, axis, pos, first, last, around))
                continue;
            for (uint32_t o = 0; o < 4; ++o) {
                uint64_t key = 0;
                coords.Pack(around[o][0], around[o][1], around[o][2], key);
                // Numbers follow the order in which the serial form visits candidates: entry 3
                // with offset 2 is number 14.
                const auto number = static_cast<uint32_t>(4 * e) + o;
                size_t probe = 0;
                for (size_t s = PackedCoords::Bucket(key, mask);; s = (s + 1) & mask) {
                    if (++probe > kMaxProbe) {
                        overflow.store(1, std::memory_order_relaxed);
                        break;
                    }
                    std::atomic_ref<uint64_t> slotKey(table[s].key);
                    uint64_t expected = 0;
                    // Either this thread claims the free slot, or expected receives the key
                    // already there. If that is the same cube the slot is shared, otherwise the
                    // probe moves on. A key once set does not change.
                    if (slotKey.compare_exchange_strong(expected, key, std::memory_order_acq_rel) || expected == key) {
                        std::atomic_ref<uint32_t> slotFirst(table[s].firstComplement);
                        uint32_t seen = slotFirst.load(std::memory_order_relaxed);
                        // The largest complement belongs to the smallest number: of candidates 14
                        // and 9 the slot keeps ~9. A failed exchange reloads seen, so the loop
                        // stops as soon as another thread has stored a smaller number.
                        while (~number > seen &&
                               !slotFirst.compare_exchange_weak(seen, ~number, std::memory_order_relaxed)) {
                        }
                        break;
                    }
                }
            }
        }
#pragma omp barrier
        std::vector<int32_t>& mine = local[static_cast<size_t>(me)];
        // All keys and first numbers are final behind the barrier. After an overflow some cubes
        // have no slot and slotOf would not end, so the pass is skipped.
        for (int64_t e = begin; e < end && overflow.load(std::memory_order_relaxed) == 0; ++e) {
            int axis = 0;
            const int32_t pos = entryAt(e, axis);
            int32_t around[4][3];
            if (!EntryCubes(grid, axis, pos, first, last, around))
                continue;
            for (uint32_t o = 0; o < 4; ++o) {
                uint64_t key = 0;
                coords.Pack(around[o][0], around[o][1], around[o][2], key);
                // Exactly one candidate matches the number in its cube's slot, so each cube is
                // written once, without a lock.
                if (slotOf(key).firstComplement == ~(static_cast<uint32_t>(4 * e) + o))
                    mine.insert(mine.end(), {around[o][0], around[o][1], around[o][2]});
            }
        }
    }
    if (overflow.load() != 0) {
        CollectCubesSerial(grid, lists, first, last, cubes);
        return;
    }
    size_t total = 0;
    for (const auto& l : local)
        total += l.size();
    cubes.reserve(total);
    // Blocks rise with the thread number, so joining them in that order restores the candidate
    // order whatever the team size.
    for (const auto& l : local)
        cubes.insert(cubes.end(), l.begin(), l.end());
}

void CornerPositions(const VoxelIndex& index, int32_t i, int32_t j, int32_t k, int32_t corners[8])
{
    // Bit and array positions follow DualMCCornerOffset, so corners[c] here is the same corner as
    // bit c in CornerConfig.
    for (int c = 0; c < 8; ++c)
        corners[c] = index.Find(i + DualMCCornerOffset[c][0], j + DualMCCornerOffset[c][1],
                                k + DualMCCornerOffset[c][2]);
}

uint8_t CornerConfig(const CORVAExtMCGrid& grid, const int32_t corners[8])
{
    const CExtMCVoxel* voxels[8];
    // A missing corner is passed on as null, and ComputeCornerSigns decides its sign.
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
