/*
 * Joins neighbouring polylines by bands of triangles. Two polylines are paired by dynamic
 * programming: a matrix holds the least sum of squared distances for each pair of points, and the
 * path traced back from its last entry says which polyline advances at each step, which gives one
 * triangle per step. Closed loops are first cut open at several candidate starts, paired on OpenMP
 * threads with one matrix per thread, and the cheapest pairing is kept. Longer sequences repeat
 * this band by band and use point tags to make neighbouring bands share vertices. Large matrix
 * blocks are recycled through one pool for the whole process.
 */
#include "mesh/meshing/CORVAMeshingStructured.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

namespace {

using CostMatrix = CORVAMeshingStructured::CCostMatrix;

// Shared by the whole process: while set, PairOpen takes the 4-lane kernel even where AVX2 is
// present. Both kernels give the same matrix, so the switch affects speed and not results.
std::atomic<bool> g_baselineKernel{false};

// Threads for `tasks` pairings of equal size: the fewest that finish them in
// as few rounds as one per processor would (20 on 16 processors: 10 threads
// of two), since every thread holds a matrix of its own.
int PairingThreads(int tasks)
{
    // `tasks` must be at least 1, since 0 would make `rounds` 0 and the last division undefined.
    // Both callers have rejected empty polylines before they ask.
    const int processors = std::max(1, orvena::mesh::ProcessorThreads());
    const int rounds = (tasks + processors - 1) / processors;
    return std::max(1, (tasks + rounds - 1) / rounds);
}

// Matrices from this size on ask for huge pages of this size.
constexpr size_t HugePageThreshold = size_t{4} << 20;
constexpr size_t HugePageBytes = size_t{2} << 20;

// 4 MB and one byte become 6 MB. Allocation and release both round this way, so a block enters the
// pool with the size that a later request of the same length looks for; aligned_alloc also wants a
// multiple of its alignment.
size_t RoundToHugePages(size_t bytes) { return (bytes + HugePageBytes - 1) / HugePageBytes * HugePageBytes; }

// Released large matrix blocks, each of a whole number of huge pages.
class BlockPool {
public:
    ~BlockPool()
    {
        for (const Block& block : m_blocks)
            std::free(block.data);
    }

    // The smallest kept block that holds `bytes` without wasting more than
    // its size again, or null.
    void* Take(size_t bytes)
    {
        // Best fit, with m_blocks.size() standing for no match. A request of 6 MB accepts blocks
        // from 6 to 12 MB, so of kept blocks of 8, 10 and 14 MB it takes the one of 8. The block
        // leaves the list, and from then on the caller owns it.
        std::lock_guard<std::mutex> lock(m_mutex);
        size_t best = m_blocks.size();
        for (size_t k = 0; k < m_blocks.size(); ++k)
            if (m_blocks[k].bytes >= bytes && m_blocks[k].bytes <= 2 * bytes &&
                (best == m_blocks.size() || m_blocks[k].bytes < m_blocks[best].bytes))
                best = k;
        if (best == m_blocks.size())
            return nullptr;
        void* data = m_blocks[best].data;
        m_total -= m_blocks[best].bytes;
        m_blocks.erase(m_blocks.begin() + static_cast<std::ptrdiff_t>(best));
        return data;
    }

    // Keeps the block while the pool has room; its pages may be reclaimed
    // by the system until it is taken again (contents then undefined).
    bool Keep(void* data, size_t bytes) noexcept
    {
        // Adding to the list can itself run out of memory. The function must not throw, so it
        // reports false, and the caller then still owns the block and frees it. The total is
        // raised after the block is in the list, so a failed insertion does not count.
        try {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_total + bytes > CostMatrix::PoolBytes)
                return false;
            m_blocks.push_back({data, bytes});
            m_total += bytes;
        } catch (...) {
            return false;
        }
        madvise(data, bytes, MADV_FREE);
        return true;
    }

    size_t Bytes()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_total;
    }

private:
    struct Block {
        void* data;
        size_t bytes;
    };
    std::mutex m_mutex;
    std::vector<Block> m_blocks;
    size_t m_total = 0;
};

BlockPool& MatrixPool()
{
    // Built at the first call, and once even if several threads arrive together.
    static BlockPool pool;
    return pool;
}

// Below this many matrix cells over all candidates (entries x candidates) a
// closed pairing runs serially: a serial run then takes about a millisecond,
// while starting a 16-thread region on a loaded machine costs several (a
// 111-point band: 0.2 ms serial against 7.6 ms). Results do not depend on it.
constexpr size_t ParallelPairingCells = size_t{1} << 21;

bool PairingPaysInParallel(size_t entries, int candidates)
{
    // Two loops of 111 points with 20 candidates make 112 x 112 x 20 = 250,880 cells and run
    // serially; two of 500 points make 501 x 501 x 20 = 5,020,020 and run in parallel. The product
    // is formed in size_t, and a negative count is taken as 0.
    return entries * static_cast<size_t>(std::max(candidates, 0)) >= ParallelPairingCells;
}

// Positions of a polyline as separate coordinate arrays, so that the pairing
// reads them in order.
struct Coordinates {
    // The three arrays have the same length: Resize sets them together, and Size reads x alone.
    std::vector<float> x, y, z;

    void Resize(int n)
    {
        x.resize(static_cast<size_t>(n));
        y.resize(static_cast<size_t>(n));
        z.resize(static_cast<size_t>(n));
    }
    int Size() const { return static_cast<int>(x.size()); }
};

Coordinates CoordinatesOf(const CObjPtCloud& cloud)
{
    Coordinates c;
    c.Resize(cloud.GetNumPoints());
    for (int k = 0; k < cloud.GetNumPoints(); ++k) {
        const CORVAPt& p = cloud.m_vPoints[static_cast<size_t>(k)];
        c.x[static_cast<size_t>(k)] = p.x;
        c.y[static_cast<size_t>(k)] = p.y;
        c.z[static_cast<size_t>(k)] = p.z;
    }
    return c;
}

// The loop read from `start` round to `start` again: n + 1 points.
void RotatedLoop(const Coordinates& loop, int start, Coordinates& out)
{
    // The repeated start makes the closing edge of the loop take part in the pairing like any
    // other. Four points read from start 3 give 3, 0, 1, 2, 3. The loop must not be empty because
    // of the remainder, and `out` must be another object, as it is resized before the loop is
    // read.
    const int n = loop.Size();
    out.Resize(n + 1);
    for (int k = 0; k <= n; ++k) {
        const int from = (start + k) % n;
        out.x[static_cast<size_t>(k)] = loop.x[static_cast<size_t>(from)];
        out.y[static_cast<size_t>(k)] = loop.y[static_cast<size_t>(from)];
        out.z[static_cast<size_t>(k)] = loop.z[static_cast<size_t>(from)];
    }
}

// A NaN would spread through the sums of the matrix and make its comparisons false, so the
// predecessors would no longer describe a cheapest path. The pairing functions therefore reject
// such input beforehand.
bool AllFinite(const CObjPtCloud& cloud)
{
    for (const CORVAPt& p : cloud.m_vPoints)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return false;
    return true;
}

// Has the same order of operations and the same lower bound as the distances in the column
// kernels, so that column 0 is computed like the others.
inline float SquaredDistance(const Coordinates& a, int i, const Coordinates& b, int j)
{
    const float dx = a.x[static_cast<size_t>(i)] - b.x[static_cast<size_t>(j)];
    const float dy = a.y[static_cast<size_t>(i)] - b.y[static_cast<size_t>(j)];
    const float dz = a.z[static_cast<size_t>(i)] - b.z[static_cast<size_t>(j)];
    return std::max(dx * dx + dy * dy + dz * dz, 0.0f);
}

// Column j >= 1 of the pairing matrix from column j - 1, row by row.
void FillColumn(const Coordinates& a, const Coordinates& b, CostMatrix::Entry* E, size_t rows, int j)
{
    // The matrix is stored by columns: entry (i, j) lies at E[j * rows + i], and `rows` may be
    // larger than a's point count. Column j - 1 must be complete.
    const int na = a.Size();
    CostMatrix::Entry* column = E + static_cast<size_t>(j) * rows;
    const CostMatrix::Entry* left = column - rows;
    const int16_t jj = static_cast<int16_t>(j);
    const int16_t jPrev = static_cast<int16_t>(j - 1);
    const float bx = b.x[static_cast<size_t>(j)], by = b.y[static_cast<size_t>(j)], bz = b.z[static_cast<size_t>(j)];
    auto d = [&](int i) {
        const float dx = a.x[static_cast<size_t>(i)] - bx;
        const float dy = a.y[static_cast<size_t>(i)] - by;
        const float dz = a.z[static_cast<size_t>(i)] - bz;
        return std::max(dx * dx + dy * dy + dz * dz, 0.0f);
    };
    // Row 0 has no entry above it, so it can be reached from the left alone. From here on `up`
    // carries the cost of the entry just written.
    float up = left[0].cost + d(0);
    column[0] = {up, 0, jPrev};
    for (int i = 1; i < na; ++i) {
        // With a = b = the points 0 and 1 on a line, column 0 holds the costs 0 and 1, and row 0
        // of column 1 costs 1. Entry (1, 1) then has viaA = viaB = 1, and the tie stores the
        // predecessor (1, 0): the path is (0, 0), (1, 0), (1, 1).
        const float dij = d(i);
        const float viaA = up + dij;
        const float viaB = left[i].cost + dij;
        // A tie goes to the step in b.
        if (viaB > viaA) {
            column[i] = {viaA, static_cast<int16_t>(i - 1), jj};
            up = viaA;
        } else {
            column[i] = {viaB, static_cast<int16_t>(i), jPrev};
            up = viaB;
        }
    }
}

// Vector types of W lanes for the column groups below; U holds W / 2 entries.
struct Lanes4 {
    static constexpr int W = 4;
    typedef float F __attribute__((vector_size(16)));
    typedef int32_t I __attribute__((vector_size(16)));
    typedef uint64_t U __attribute__((vector_size(16)));
};
struct Lanes8 {
    static constexpr int W = 8;
    typedef float F __attribute__((vector_size(32)));
    typedef int32_t I __attribute__((vector_size(32)));
    typedef uint64_t U __attribute__((vector_size(32)));
};

// Columns j0 .. j0 + L - 1 at once (L = G vectors of W lanes), one lane per
// column. Within a column each entry waits for the one above it, so a single
// column runs at the latency of that chain; skewed by one row per lane (lane
// l at row s - l in step s), the entry to the left of lane l's is lane l - 1's
// result of the step before, and the L chains advance together, the G
// vectors' chains overlapping. Every entry is computed by exactly the
// operations of FillColumn, so the matrix is the same bit for bit (the
// cheaper of viaA and viaB is their minimum, ties to viaB). Where all lanes
// are inside the column, W / 2 steps are gathered and turned so that each
// lane writes its W / 2 consecutive entries with one store.
// R* hold a's coordinates reversed and padded: a[i] = R[pad - i].
template <class V, int G>
__attribute__((always_inline)) inline void FillColumnGroup(const float* RX, const float* RY, const float* RZ, int pad,
                                                           const Coordinates& b, CostMatrix::Entry* E, size_t rows,
                                                           int na, int j0)
{
    using F = typename V::F;
    using I = typename V::I;
    using U = typename V::U;
    // With G = 2 a group covers 8 columns for Lanes4 and 16 for Lanes8. T is the number of 8-byte
    // entries in one vector.
    constexpr int W = V::W;
    constexpr int T = W / 2;
    constexpr int L = G * W;
    F bx[G], by[G], bz[G];
    I lane[G], column[G];
    I shift, low, high;
    // Index patterns for two-operand shuffles, where W and above select from the second operand.
    // For W = 4, shift = {3 + 4, 0, 1, 2} moves the costs one lane up, low = {0, 4, 1, 5} and high
    // = {2, 6, 3, 7}.
    for (int k = 0; k < W; ++k) {
        shift[k] = k == 0 ? 2 * W - 1 : k - 1;   // lane 0 from the last lane of the second operand
        // Interleaving cost and predecessors gives the 8-byte entries.
        low[k] = k % 2 == 0 ? k / 2 : W + k / 2;
        high[k] = low[k] + T;
    }
    const F zero = F{} + 0.0f;
    const F infinity = zero + std::numeric_limits<float>::infinity();
    // Lane l's entry of row i lies at base[l] + i.
    CostMatrix::Entry* base[L];
#pragma GCC unroll 4
    // Lane l stands for column j0 + l throughout the group, so b must have at least j0 + L points.
    for (int g = 0; g < G; ++g) {
        std::memcpy(&bx[g], b.x.data() + j0 + g * W, sizeof(F));
        std::memcpy(&by[g], b.y.data() + j0 + g * W, sizeof(F));
        std::memcpy(&bz[g], b.z.data() + j0 + g * W, sizeof(F));
        for (int k = 0; k < W; ++k)
            lane[g][k] = g * W + k;
        column[g] = lane[g] + j0;
    }
    for (int l = 0; l < L; ++l)
        base[l] = E + static_cast<size_t>(j0 + l) * rows;
    // Column j0 - 1 feeds lane 0, so it must be filled before this group; the caller therefore
    // starts at j0 = 1 and goes upwards.
    const CostMatrix::Entry* leftColumn = E + static_cast<size_t>(j0 - 1) * rows;

    // The costs of the step before, per lane. Infinity in place of an entry above makes the step
    // from the left win in row 0, just as FillColumn has it.
    F previous[G];
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g)
        previous[g] = infinity;
    // One step: the entries of every lane, as W / 2 entries in lo and hi per vector.
    auto step = [&](int s, U* lo, U* hi) __attribute__((always_inline))
    {
        F cost[G];
#pragma GCC unroll 4
        for (int g = 0; g < G; ++g) {
            F ax, ay, az;
            // Because a is stored reversed, one plain load gives lane l the point a[s - l]. Lanes
            // that are above or below the column read the zero padding, and their results are not
            // stored.
            std::memcpy(&ax, RX + (pad - s + g * W), sizeof(F));
            std::memcpy(&ay, RY + (pad - s + g * W), sizeof(F));
            std::memcpy(&az, RZ + (pad - s + g * W), sizeof(F));
            const F dx = ax - bx[g];
            const F dy = ay - by[g];
            const F dz = az - bz[g];
            F d = dx * dx + dy * dy + dz * dz;
            d = d < zero ? zero : d;
            // The value that moves into lane 0 of each vector: the finished left column for the
            // first vector, the last lane of the vector before it for the others. Past the last
            // row 0 is used instead of reading beyond the column.
            const F before = g == 0 ? zero + (s < na ? leftColumn[s].cost : 0.0f) : previous[g - 1];
            const F left = __builtin_shuffle(previous[g], before, shift);
            const F viaA = previous[g] + d;
            const F viaB = left + d;
            const I stepA = viaB > viaA;   // -1 where the step is in a
            cost[g] = viaA < viaB ? viaA : viaB;
            // Holds the lanes that have not started at infinity, so that each finds no entry above
            // when it reaches row 0.
            if (s < L - 1)
                cost[g] = lane[g] > s ? infinity : cost[g];   // lanes not at row 0 yet
            // The mask does the choice without a branch. For row 5 of column 9, a step in a (-1)
            // gives the predecessor (4, 9), and a step in b (0) gives (5, 8).
            const I predA = (s - lane[g]) + stepA;
            const I predB = column[g] - 1 - stepA;
            // Puts predA into the low half and predB into the high half, which is their order in
            // memory on a little-endian processor. The cut to 16 bits also keeps the sign of predA
            // out of predB.
            const I packed = (predA & 0xFFFF) | (predB << 16);
            I bits;
            // Copies the bits of the costs without converting the numbers, so that they can be
            // shuffled together with the integers.
            std::memcpy(&bits, &cost[g], sizeof(I));
            const I first = __builtin_shuffle(bits, packed, low);
            const I second = __builtin_shuffle(bits, packed, high);
            std::memcpy(&lo[g], &first, sizeof(U));
            std::memcpy(&hi[g], &second, sizeof(U));
        }
#pragma GCC unroll 4
        // A loop of its own, because vector g still needs the old value of vector g - 1 while the
        // costs above are computed.
        for (int g = 0; g < G; ++g)
            previous[g] = cost[g];
    };
    auto storeLanes = [&](int s, const U* lo, const U* hi) __attribute__((always_inline))
    {
        // Limits the lanes to those whose row s - l lies in 0 .. na - 1. With na = 10 and L = 8,
        // step 12 writes lanes 3 to 7, which are at rows 9 down to 5.
        const int lLo = std::max(0, s - na + 1);
        const int lHi = std::min(L - 1, s);
        for (int l = lLo; l <= lHi; ++l) {
            const int g = l / W, k = l % W;
            const uint64_t entry = k < T ? lo[g][k] : hi[g][k - T];
            std::memcpy(base[l] + (s - l), &entry, sizeof(entry));
        }
    };

    // Three phases make up the na + L - 1 steps: lanes entering, whole blocks, lanes leaving. For
    // na = 10, L = 8 and T = 2, steps 0 to 6 enter, steps 7 and 8 form one block, and steps 9 to
    // 16 are written lane by lane.
    int s = 0;
    for (; s < L - 1 && s < na + L - 1; ++s) {
        U lo[G], hi[G];
        step(s, lo, hi);
        storeLanes(s, lo, hi);
    }
    // Blocks of T steps in which every lane is inside the column.
    for (; s + T - 1 <= na - 1; s += T) {
        // Results are held back for T steps: lo and hi have one row per step and one element per
        // lane, while memory wants consecutive rows of one lane together.
        U lo[T][G], hi[T][G];
#pragma GCC unroll 8
        for (int t = 0; t < T; ++t)
            step(s + t, lo[t], hi[t]);
#pragma GCC unroll 4
        for (int g = 0; g < G; ++g) {
            // The transposed block: out[k] holds T consecutive entries of lane k. For T = 2 the
            // pattern {0, 2} joins lane 0 of the first step with lane 0 of the second.
            U out[W];
            if constexpr (T == 2) {
                out[0] = __builtin_shuffle(lo[0][g], lo[1][g], U{0, 2});
                out[1] = __builtin_shuffle(lo[0][g], lo[1][g], U{1, 3});
                out[2] = __builtin_shuffle(hi[0][g], hi[1][g], U{0, 2});
                out[3] = __builtin_shuffle(hi[0][g], hi[1][g], U{1, 3});
            } else {
#pragma GCC unroll 2
                for (int half = 0; half < 2; ++half) {
                    const U r0 = half == 0 ? lo[0][g] : hi[0][g];
                    const U r1 = half == 0 ? lo[1][g] : hi[1][g];
                    const U r2 = half == 0 ? lo[2][g] : hi[2][g];
                    const U r3 = half == 0 ? lo[3][g] : hi[3][g];
                    // A 4 x 4 transpose in two stages. t0 and t2 pair up lanes 0 and 2 of two
                    // steps each, t1 and t3 lanes 1 and 3; the second stage joins the halves, so
                    // that out[half * 4] becomes lane 0 of all four steps.
                    const U t0 = __builtin_shuffle(r0, r1, U{0, 4, 2, 6});
                    const U t1 = __builtin_shuffle(r0, r1, U{1, 5, 3, 7});
                    const U t2 = __builtin_shuffle(r2, r3, U{0, 4, 2, 6});
                    const U t3 = __builtin_shuffle(r2, r3, U{1, 5, 3, 7});
                    out[half * 4 + 0] = __builtin_shuffle(t0, t2, U{0, 1, 4, 5});
                    out[half * 4 + 1] = __builtin_shuffle(t1, t3, U{0, 1, 4, 5});
                    out[half * 4 + 2] = __builtin_shuffle(t0, t2, U{2, 3, 6, 7});
                    out[half * 4 + 3] = __builtin_shuffle(t1, t3, U{2, 3, 6, 7});
                }
            }
#pragma GCC unroll 8
            for (int k = 0; k < W; ++k)
                std::memcpy(base[g * W + k] + (s - g * W - k), &out[k], sizeof(U));
        }
    }
    // Takes the steps left over from the blocks and those in which the first lanes have already
    // passed the last row.
    for (; s < na + L - 1; ++s) {
        U lo[G], hi[G];
        step(s, lo, hi);
        storeLanes(s, lo, hi);
    }
}

template <class V, int G>
__attribute__((always_inline)) inline void FillColumnsFrom(const Coordinates& a, const Coordinates& b,
                                                           CostMatrix::Entry* E, size_t rows,
                                                           std::vector<float>& scratch)
{
    // Column 0 must be filled already. Whole groups go first and the rest column by column: with
    // 20 columns and L = 16, one group fills 1 to 16 and FillColumn does 17, 18 and 19. Fewer than
    // L + 1 columns go to FillColumn alone.
    constexpr int L = G * V::W;
    const int na = a.Size();
    const int nb = b.Size();
    int j = 1;
    if (nb - 1 >= L) {
        // Leaves L - 1 zeros on both sides of the reversed points, enough for the first and the
        // last step of a group. With na = 5 and L = 8, pad is 11 and size 19: a[0] lies at 11,
        // a[4] at 7, and the zeros fill 0 to 6 and 12 to 18.
        const int pad = na + L - 2;
        const size_t size = static_cast<size_t>(na + 2 * L - 2);
        scratch.assign(3 * size, 0.0f);
        float* RX = scratch.data();
        float* RY = RX + size;
        float* RZ = RY + size;
        for (int i = 0; i < na; ++i) {
            RX[pad - i] = a.x[static_cast<size_t>(i)];
            RY[pad - i] = a.y[static_cast<size_t>(i)];
            RZ[pad - i] = a.z[static_cast<size_t>(i)];
        }
        for (; j + L <= nb; j += L)
            FillColumnGroup<V, G>(RX, RY, RZ, pad, b, E, rows, na, j);
    }
    for (; j < nb; ++j)
        FillColumn(a, b, E, rows, j);
}

// The target attribute lets this function, and the kernel inlined into it, use AVX2 instructions.
// It must not be called on a processor without them; PairOpen asks first.
__attribute__((target("avx2"))) void FillColumnsAvx2(const Coordinates& a, const Coordinates& b, CostMatrix::Entry* E,
                                                     size_t rows, std::vector<float>& scratch)
{
    FillColumnsFrom<Lanes8, 2>(a, b, E, rows, scratch);
}

void FillColumnsSse2(const Coordinates& a, const Coordinates& b, CostMatrix::Entry* E, size_t rows,
                     std::vector<float>& scratch)
{
    FillColumnsFrom<Lanes4, 2>(a, b, E, rows, scratch);
}

// Fills the costs and predecessors of the monotone pairing of a with b and
// appends its path. Every entry depends only on its two predecessors, so the
// matrix is filled column by column, which walks its storage in order.
float PairOpen(const Coordinates& a, const Coordinates& b, CostMatrix& m, std::vector<int32_t>& path)
{
    // Needs at least one point on each side and a matrix of at least na x nb entries. Entries
    // beyond that range are neither read nor written.
    const int na = a.Size();
    const int nb = b.Size();
    const size_t rows = static_cast<size_t>(m.m_nRows);
    CostMatrix::Entry* E = m.m_vEntries.data();

    // The start has no predecessor, which ends the walk back. Its own distance is not counted;
    // each path of the matrix starts there, so this does not affect which is cheapest. In a closed
    // pairing the start pair returns as the last pair and is counted there.
    E[0] = {0.0f, -1, -1};
    // In column 0 a path can advance in a alone.
    for (int i = 1; i < na; ++i)
        E[i] = {E[i - 1].cost + SquaredDistance(a, i, b, 0), static_cast<int16_t>(i - 1), 0};
    static const bool avx2 = __builtin_cpu_supports("avx2");
    // The reversed coordinates of a for the column groups: one allocation
    // beside the fill of na x nb entries.
    std::vector<float> scratch;
    if (avx2 && !g_baselineKernel.load(std::memory_order_relaxed))
        FillColumnsAvx2(a, b, E, rows, scratch);
    else
        FillColumnsSse2(a, b, E, rows, scratch);

    // The path is appended, so the reversal below must not reach into what was there before.
    const size_t first = path.size();
    int i = na - 1, j = nb - 1;
    // Walks from the last pair to the start. Each predecessor differs by one step in a or in b, so
    // na + nb - 1 pairs are written, last pair first.
    for (;;) {
        path.push_back(i);
        path.push_back(j);
        const CostMatrix::Entry& e = m.At(i, j);
        if (e.predA < 0)
            break;
        i = e.predA;
        j = e.predB;
    }
    // Reverse the appended pairs, keeping each pair's own order.
    for (size_t lo = first, hi = path.size() - 2; lo < hi; lo += 2, hi -= 2) {
        std::swap(path[lo], path[hi]);
        std::swap(path[lo + 1], path[hi + 1]);
    }
    return m.At(na - 1, nb - 1).cost;
}

void LogFormatted(CORVAMonitor* monitor, const char* format, double value)
{
    if (monitor)
        monitor->LogFormat(format, value);
}

}   // namespace

// Large blocks are aligned to the huge page size, without which the system could not back the
// whole block with huge pages. A failure is reported by an exception, as containers expect, and
// MeshBetweenPolylines turns it into -1.
void* CORVAMeshingStructured::CCostMatrix::AllocateBytes(size_t bytes)
{
    if (bytes >= HugePageThreshold) {
        const size_t rounded = RoundToHugePages(bytes);
        if (void* p = MatrixPool().Take(rounded))
            return p;
        if (void* p = std::aligned_alloc(HugePageBytes, rounded)) {
            madvise(p, rounded, MADV_HUGEPAGE);   // advice only: small pages serve as well
            return p;
        }
        throw std::bad_alloc();
    }
    // malloc may return null for 0 bytes, which would look like a failure here.
    if (void* p = std::malloc(std::max<size_t>(bytes, 1)))
        return p;
    throw std::bad_alloc();
}

void CORVAMeshingStructured::CCostMatrix::FreeBytes(void* p, size_t bytes) noexcept
{
    // `bytes` must be the number given to AllocateBytes, because it decides whether the block goes
    // to the pool and under which size. What the pool refuses is freed; free accepts blocks of
    // both kinds, and null too.
    if (p && bytes >= HugePageThreshold && MatrixPool().Keep(p, RoundToHugePages(bytes)))
        return;
    std::free(p);
}

size_t CORVAMeshingStructured::CCostMatrix::PooledBytes() { return MatrixPool().Bytes(); }

CORVAMeshingStructured::CCostMatrix::CCostMatrix(int rows, int columns, Unset)
    : m_nRows(std::max(rows, 0)), m_nColumns(std::max(columns, 0))
{
    // Negative sizes count as 0. The product is formed in size_t, as 46341 x 46341 would already
    // be too large for an int.
    m_vEntries.resize(static_cast<size_t>(m_nRows) * static_cast<size_t>(m_nColumns));
}

CORVAMeshingStructured::CCostMatrix::CCostMatrix(int rows, int columns) : CCostMatrix(rows, columns, Unset{})
{
    // No pairing cost is negative, so a cost of -1 marks an entry that has not been computed.
    std::fill(m_vEntries.begin(), m_vEntries.end(), Entry{-1.0f, 0, 0});
}

void orvena::mesh::UseBaselinePairingKernel(bool baseline) { g_baselineKernel.store(baseline); }

CORVAMeshingStructured::CORVAMeshingStructured() = default;
CORVAMeshingStructured::~CORVAMeshingStructured() = default;

bool CORVAMeshingStructured::CanMesh(const CObjPtCloud& polyline, uint8_t closed)
{
    // An empty polyline is refused, as are coordinates that are not finite. Closed loops are held
    // to a limit of their own, and the pairing sees them with one point more than they have.
    const int n = polyline.GetNumPoints();
    return n >= 1 && n <= (closed ? MaxClosedPoints : MaxOpenPoints) && AllFinite(polyline);
}

int CORVAMeshingStructured::MeshBetweenPolylines(CObjPtCloud& a, CObjPtCloud& b, CObjTriMesh& out, uint8_t closed,
                                                 uint8_t)
{
    // Everything that can be refused is checked before anything is changed, and `out` is first
    // touched after the pairing has succeeded. The new band is appended to what `out` already
    // contains.
    const int na = a.GetNumPoints();
    const int nb = b.GetNumPoints();
    if (!CanMesh(a, closed) || !CanMesh(b, closed)) {
        if (m_pMonitor)
            m_pMonitor->LogFormat("Meshing polylines: %d and %d points; each polyline needs 1 to %d finite points\n",
                                  na, nb, closed ? MaxClosedPoints : MaxOpenPoints);
        return -1;
    }
    ScopedStopwatch stopwatch(m_pMonitor, "Meshing polylines");
    // Overwrites the normals of the input points, and they stay overwritten if the pairing fails.
    // It has to come before BuildBandTriangles, which copies the points into the mesh.
    SetTangentNormals(a, closed);
    SetTangentNormals(b, closed);

    std::vector<int32_t> path;
    try {
        if (closed) {
            if (FindClosedCorrespondence(a, b, path) < 0.0f) {
                stopwatch.Cancel();
                return -1;
            }
        } else {
            // The return value is not needed: CanMesh has tested the same limits, and the matrix
            // has exactly the size asked for.
            CCostMatrix matrix(na, nb);
            FindOpenCorrespondence(a, b, matrix, path);
        }
    } catch (const std::bad_alloc&) {
        stopwatch.Cancel();
        return -1;
    }
    BuildBandTriangles(a, b, path, closed, out);
    out.RebuildMeshEdges();
    out.UpdateNormals(false);
    out.ComputeBoundingBox();
    return 0;
}

void CORVAMeshingStructured::SetTangentNormals(CObjPtCloud& polyline, uint8_t closed)
{
    // The stored normal is the unit direction along the polyline, taken from the previous to the
    // next point. Of 5 open points, point 2 uses 3 - 1, while the ends use 1 - 0 and 4 - 3; in a
    // closed loop point 0 uses 1 - 4.
    const int n = polyline.GetNumPoints();
    std::vector<CORVAPt>& P = polyline.m_vPoints;
    for (int k = 0; k < n; ++k) {
        const int next = closed ? (k + 1) % n : std::min(k + 1, n - 1);
        // Adding n before the remainder keeps the index of point 0's predecessor from becoming
        // negative.
        const int prev = closed ? (k - 1 + n) % n : std::max(k - 1, 0);
        float x = P[static_cast<size_t>(next)].x - P[static_cast<size_t>(prev)].x;
        float y = P[static_cast<size_t>(next)].y - P[static_cast<size_t>(prev)].y;
        float z = P[static_cast<size_t>(next)].z - P[static_cast<size_t>(prev)].z;
        m_MathCore.Normalize(x, y, z);
        CORVAPt& p = P[static_cast<size_t>(k)];
        p.nx = x;
        p.ny = y;
        p.nz = z;
    }
}

float CORVAMeshingStructured::FindOpenCorrespondence(const CObjPtCloud& a, const CObjPtCloud& b, CCostMatrix& m,
                                                     std::vector<int32_t>& path)
{
    // The predecessors are 16-bit.
    if (a.GetNumPoints() < 1 || b.GetNumPoints() < 1 || a.GetNumPoints() > MaxOpenPoints ||
        b.GetNumPoints() > MaxOpenPoints || m.m_nRows < a.GetNumPoints() || m.m_nColumns < b.GetNumPoints() ||
        !AllFinite(a) || !AllFinite(b))
        return -1.0f;
    // Costs are 0 or more, so -1 is free to mean refused input. The path is appended to whatever
    // the caller passes, unlike in FindClosedCorrespondence, which replaces it.
    const float cost = PairOpen(CoordinatesOf(a), CoordinatesOf(b), m, path);
    LogFormatted(m_pMonitor, "Sum cost = %f\n", cost);
    return cost;
}

std::vector<int> CORVAMeshingStructured::ClosedStartIndices(int count)
{
    std::vector<int> starts;
    if (count < 1)
        return starts;
    // Spreads the starts evenly round the loop and uses each point once when there are no more
    // points than candidates. The step is therefore at least 1 and the starts differ. For 30
    // points and a step of 1.5 they begin 0, 2, 3, 5.
    const int k = std::min(count, ClosedCandidates);
    const float step = static_cast<float>(count) / static_cast<float>(k);
    for (int i = 0; i < k; ++i) {
        // std::round keeps halves away from zero: 1.5 x i for 30 points.
        const int s = static_cast<int>(std::round(static_cast<float>(i) * step));
        starts.push_back(std::clamp(s, 0, count - 1));
    }
    return starts;
}

int CORVAMeshingStructured::NearestPointIndex(const CObjPtCloud& b, float x, float y, float z)
{
    // Compares squared distances, which gives the same order without a root. The first of several
    // equally near points wins, and an empty cloud gives -1.
    int best = -1;
    float bestD = 0.0f;
    for (int k = 0; k < b.GetNumPoints(); ++k) {
        const CORVAPt& p = b.m_vPoints[static_cast<size_t>(k)];
        const float d = (p.x - x) * (p.x - x) + (p.y - y) * (p.y - y) + (p.z - z) * (p.z - z);
        if (best < 0 || d < bestD) {
            best = k;
            bestD = d;
        }
    }
    return best;
}

float CORVAMeshingStructured::FindClosedCorrespondence(const CObjPtCloud& a, const CObjPtCloud& b,
                                                       std::vector<int32_t>& path)
{
    // Tries a limited number of cuts: each chosen start on a is matched with the point of b
    // nearest to it, and the loops are paired from there. Neither loop is reversed, so both are
    // read in the direction in which they are stored.
    const int na = a.GetNumPoints();
    const int nb = b.GetNumPoints();
    if (na < 1 || nb < 1 || na > MaxClosedPoints || nb > MaxClosedPoints || !AllFinite(a) || !AllFinite(b))
        return -1.0f;
    const std::vector<int> startsA = ClosedStartIndices(na);
    const int K = static_cast<int>(startsA.size());
    const size_t entries = static_cast<size_t>(na + 1) * static_cast<size_t>(nb + 1);
    if (m_pMonitor)
        m_pMonitor->LogFormat("Matrix entries = %d x %d = %d, size = %.3f MB\n", na + 1, nb + 1,
                              static_cast<int>(entries), static_cast<double>(entries) * 8.0 / 1048576.0);

    std::vector<int> startsB(static_cast<size_t>(K));
    for (int i = 0; i < K; ++i) {
        const CORVAPt& p = a.m_vPoints[static_cast<size_t>(startsA[static_cast<size_t>(i)])];
        startsB[static_cast<size_t>(i)] = NearestPointIndex(b, p.x, p.y, p.z);
    }
    const Coordinates loopA = CoordinatesOf(a);
    const Coordinates loopB = CoordinatesOf(b);

    // Each iteration writes its own element, so no lock is needed. A candidate that was skipped
    // after a failure keeps -1 and shows up so in the log.
    std::vector<float> costs(static_cast<size_t>(K), -1.0f);
    int status = 0;
    int best = -1;
    float bestCost = 0.0f;
    std::vector<int32_t> bestPath;
    const bool parallel = PairingPaysInParallel(entries, K);
    const int threads = parallel ? PairingThreads(K) : 1;
    {
        ScopedEchoOff echoOff(m_pMonitor);
#pragma omp parallel num_threads(threads) if (parallel && threads > 1)
        {
            // Created at the thread's first candidate and reused for the next ones. As this
            // happens inside the try block, running out of memory is caught like other failures,
            // and a thread without work allocates nothing.
            std::optional<CCostMatrix> matrix;
            std::vector<int32_t> threadPath;
            Coordinates rotatedA, rotatedB;
#pragma omp for schedule(static)
            for (int i = 0; i < K; ++i) {
                int seen = 0;
#pragma omp atomic read
                // `status` is written by other threads, so reads and writes in the loop are
                // atomic. Once it is set the remaining candidates are skipped.
                seen = status;
                if (seen != 0)
                    continue;
                try {
                    // Each pairing writes every entry before it reads it.
                    if (!matrix)
                        matrix.emplace(na + 1, nb + 1, CCostMatrix::Unset{});
                    RotatedLoop(loopA, startsA[static_cast<size_t>(i)], rotatedA);
                    RotatedLoop(loopB, startsB[static_cast<size_t>(i)], rotatedB);
                    threadPath.clear();
                    const float cost = PairOpen(rotatedA, rotatedB, *matrix, threadPath);
                    LogFormatted(m_pMonitor, "Sum cost = %f\n", cost);
                    costs[static_cast<size_t>(i)] = cost;
#pragma omp critical(CORVAMeshingStructured_best)
                    {
                        // Equal costs go to the lower candidate, whichever
                        // thread arrives first.
                        if (best < 0 || cost < bestCost || (cost == bestCost && i < best)) {
                            best = i;
                            bestCost = cost;
                            bestPath = threadPath;
                        }
                    }
                } catch (...) {
#pragma omp atomic write
                    status = -1;
                }
            }
        }
    }
    if (m_pMonitor)
        for (int i = 0; i < K; ++i)
            m_pMonitor->LogFormat("Pair %d, shift = %d,%d, cost = %f\n", i, startsA[static_cast<size_t>(i)],
                                  startsB[static_cast<size_t>(i)], static_cast<double>(costs[static_cast<size_t>(i)]));
    // One failed candidate makes the whole search fail, as the best of the rest could depend on
    // timing. `path` is still untouched here.
    if (status != 0 || best < 0)
        return -1.0f;

    const int shiftA = startsA[static_cast<size_t>(best)];
    const int shiftB = startsB[static_cast<size_t>(best)];
    if (m_pMonitor)
        m_pMonitor->LogFormat("Shift = %d,%d, cost = %f\n", shiftA, shiftB, static_cast<double>(bestCost));
    // Turns positions in the rotated loops back into point indices. Position na is the repeated
    // start and counts as 0. With na = 10 and shiftA = 7, position 4 becomes 11 % 10 = 1 and
    // position 10 becomes 7, so the path ends on the pair it began with.
    for (size_t k = 0; k + 1 < bestPath.size(); k += 2) {
        const int p = bestPath[k] == na ? 0 : bestPath[k];
        const int q = bestPath[k + 1] == nb ? 0 : bestPath[k + 1];
        bestPath[k] = (shiftA + p) % na;
        bestPath[k + 1] = (shiftB + q) % nb;
    }
    path = std::move(bestPath);
    return bestCost;
}

void CORVAMeshingStructured::BuildBandTriangles(const CObjPtCloud& a, const CObjPtCloud& b,
                                                const std::vector<int32_t>& path, uint8_t closed, CObjTriMesh& out)
{
    // Needs a path in which each step advances one side by one point. c and d are the latest
    // vertices of a and b, and every step spans a triangle from them to the next point. For the
    // open path (0, 0), (1, 0), (1, 1) and an empty mesh, the vertices are a0, b0, a1, b1 and the
    // triangles (0, 1, 2) and (2, 1, 3).
    if (path.size() < 2)
        return;
    // Vertices are numbered after those already in the mesh, so earlier bands keep their indices.
    const int32_t base = out.GetNumPoints();
    const int p0 = path[0];
    const int q0 = path[1];
    out.ReserveTrianglesAndPoints(out.GetNumTriangles() + static_cast<int>(path.size() / 2),
                                  base + a.GetNumPoints() + b.GetNumPoints());
    out.AddVertex(a.m_vPoints[static_cast<size_t>(p0)]);
    out.AddVertex(b.m_vPoints[static_cast<size_t>(q0)]);
    int32_t c = base;
    int32_t d = base + 1;
    for (size_t k = 2; k + 1 < path.size(); k += 2) {
        const int p = path[k];
        const int q = path[k + 1];
        const int prevP = path[k - 2];
        const int prevQ = path[k - 1];
        if (p == prevP && q == prevQ)
            continue;   // a step round a loop of one point spans no triangle
        int32_t next;
        if (p == prevP) {
            // A closed path comes back to its first point at the end of the loop; using the first
            // vertex again closes the band without a doubled seam.
            if (closed && q == q0) {
                next = base + 1;
            } else {
                next = out.GetNumPoints();
                out.AddVertex(b.m_vPoints[static_cast<size_t>(q)]);
            }
            out.m_vTriangles.emplace_back(c, d, next);
            d = next;
        } else {
            if (closed && p == p0) {
                next = base;
            } else {
                next = out.GetNumPoints();
                out.AddVertex(a.m_vPoints[static_cast<size_t>(p)]);
            }
            // The same corner order as for a step in b: both kinds of triangle run from a over b
            // to the new point, so the whole band is wound the same way.
            out.m_vTriangles.emplace_back(c, d, next);
            c = next;
        }
    }
}

int CORVAMeshingStructured::MeshThreePolylines(CObjPtCloud& a, CObjPtCloud& b, CObjPtCloud& c, CObjTriMesh& out,
                                               uint8_t closed)
{
    // Meshes a with b and b with c, then joins the two bands along b. To recognise b's points in
    // both meshes, the tags of all inputs are replaced by running numbers for the time being: with
    // 4 points in a and 3 in b, b has 4 to 6 and c starts at 7.
    const int na = a.GetNumPoints();
    const int nb = b.GetNumPoints();
    const int nc = c.GetNumPoints();
    std::vector<int32_t> saved;
    saved.reserve(static_cast<size_t>(na + nb + nc));
    int32_t number = 0;
    for (CObjPtCloud* polyline : {&a, &b, &c})
        for (CORVAPt& p : polyline->m_vPoints) {
            saved.push_back(p.tag);
            p.tag = number++;
        }
    // Must run on each way out after the renumbering, in the same order of polylines in which the
    // tags were saved.
    auto restore = [&] {
        size_t k = 0;
        for (CObjPtCloud* polyline : {&a, &b, &c})
            for (CORVAPt& p : polyline->m_vPoints)
                p.tag = saved[k++];
    };

    const int32_t base = out.GetNumPoints();
    if (MeshBetweenPolylines(a, b, out, closed, 0) != 0) {
        restore();
        return -1;
    }
    // For each point of b, its vertex in the first band. A pairing path passes through every point
    // of both polylines, so a successful band leaves no -1 here.
    std::vector<int32_t> outOfB(static_cast<size_t>(nb), -1);
    for (int32_t v = base; v < out.GetNumPoints(); ++v) {
        const int32_t t = out.m_vPoints[static_cast<size_t>(v)].tag;
        if (t >= na && t < na + nb)
            outOfB[static_cast<size_t>(t - na)] = v;
    }
    CObjTriMesh second;
    if (MeshBetweenPolylines(b, c, second, closed, 0) != 0) {
        restore();
        // The first band stays in `out` when the second fails, so its vertices get their own tags
        // back as well.
        for (int32_t v = base; v < out.GetNumPoints(); ++v) {
            int32_t& t = out.m_vPoints[static_cast<size_t>(v)].tag;
            t = saved[static_cast<size_t>(t)];
        }
        return -1;
    }
    std::vector<int32_t> mapped(static_cast<size_t>(second.GetNumPoints()));
    for (int v = 0; v < second.GetNumPoints(); ++v) {
        const CORVAPt& p = second.m_vPoints[static_cast<size_t>(v)];
        // Vertices that come from b are replaced by those of the first band, which makes the two
        // bands share them; those of c are added.
        int32_t target = p.tag >= na && p.tag < na + nb ? outOfB[static_cast<size_t>(p.tag - na)] : -1;
        if (target < 0) {
            target = out.GetNumPoints();
            out.AddVertex(p);
        }
        mapped[static_cast<size_t>(v)] = target;
    }
    for (const CORVAMeshTri& t : second.m_vTriangles) {
        CORVAMeshTri copy = t;
        copy.i0 = mapped[static_cast<size_t>(t.i0)];
        copy.i1 = mapped[static_cast<size_t>(t.i1)];
        copy.i2 = mapped[static_cast<size_t>(t.i2)];
        out.m_vTriangles.push_back(copy);
    }
    // The output's vertices carry their points' own tags, as a single band's do.
    for (int32_t v = base; v < out.GetNumPoints(); ++v) {
        int32_t& t = out.m_vPoints[static_cast<size_t>(v)].tag;
        t = saved[static_cast<size_t>(t)];
    }
    restore();
    out.RebuildMeshEdges();
    out.UpdateNormals(false);
    out.ComputeBoundingBox();
    return 0;
}

int CORVAMeshingStructured::MeshPolylines(const std::vector<CObjPtCloud*>& polylines, CObjTriMesh& out, uint8_t closed)
{
    for (const CObjPtCloud* p : polylines)
        if (!p)
            return -1;
    // Stays -1 for any other number of polylines than two or three.
    int result = -1;
    if (polylines.size() == 2)
        result = MeshBetweenPolylines(*polylines[0], *polylines[1], out, closed, 0);
    else if (polylines.size() == 3)
        result = MeshThreePolylines(*polylines[0], *polylines[1], *polylines[2], out, closed);
    if (result != 0)
        return -1;
    out.ComputeBoundingBox();
    out.RebuildMeshEdges();
    out.UpdateNormals(false);
    return 0;
}

int CORVAMeshingStructured::MeshPolylineSequence(const std::vector<CObjPtCloud*>& polylines, CObjTriMesh& out,
                                                 uint8_t closed, uint8_t showProgress)
{
    // Every band is checked first, so that a bad polyline leaves the output as it was.
    for (const CObjPtCloud* p : polylines)
        if (!p || !CanMesh(*p, closed))
            return -1;
    // All points go into the output once, before any band is made, so neighbouring bands share the
    // vertices of the polyline between them. With fewer than two polylines no triangles are added,
    // and the result is still 0.
    const int count = static_cast<int>(polylines.size());
    for (CObjPtCloud* polyline : polylines)
        for (CORVAPt& p : polyline->m_vPoints) {
            // The tag becomes the vertex index in `out`, and the bands below are translated by it.
            // The tags the inputs had before are not restored, unlike in MeshThreePolylines.
            p.tag = out.GetNumPoints();
            out.AddVertex(p);
        }
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    CObjTriMesh band;
    for (int k = 0; k + 1 < count; ++k) {
        if (showProgress && app)
            app->SetProgress(k * 1000 / std::max(count - 2, 1));
        // Emptied for each round, so that the band's triangles index its own vertices from 0.
        band.Clear();
        if (MeshBetweenPolylines(*polylines[static_cast<size_t>(k)], *polylines[static_cast<size_t>(k + 1)], band,
                                 closed, 0) != 0) {
            if (showProgress && app)
                app->SetProgress(0);
            // The points and the earlier bands remain in `out` in this case.
            return -1;
        }
        for (const CORVAMeshTri& t : band.m_vTriangles) {
            CORVAMeshTri copy = t;
            // The band's vertices are copies of polyline points and carry their tags, so a corner
            // is moved to the output mesh by reading the tag of its vertex.
            copy.i0 = band.m_vPoints[static_cast<size_t>(t.i0)].tag;
            copy.i1 = band.m_vPoints[static_cast<size_t>(t.i1)].tag;
            copy.i2 = band.m_vPoints[static_cast<size_t>(t.i2)].tag;
            out.m_vTriangles.push_back(copy);
        }
    }
    if (showProgress && app)
        app->SetProgress(0);
    out.DeleteMeshEdges();
    out.ComputeBoundingBox();
    out.UpdateNormals(false);
    return 0;
}

float CORVAMeshingStructured::FindClosedCorrespondenceAllShifts(const CObjPtCloud& a, const CObjPtCloud& b,
                                                                std::vector<int32_t>& path)
{
    // Keeps a's start at point 0 and tries each point of b as the partner, so the cost grows with
    // b's length: two loops of 100 points take 100 pairings of 101 x 101 entries.
    const int na = a.GetNumPoints();
    const int nb = b.GetNumPoints();
    if (na < 1 || nb < 1 || na > MaxClosedPoints || nb > MaxClosedPoints || !AllFinite(a) || !AllFinite(b))
        return -1.0f;
    Coordinates loopA;
    // Cut open once, and from then on the threads only read it; b is rotated anew for each shift.
    RotatedLoop(CoordinatesOf(a), 0, loopA);
    const Coordinates loopB = CoordinatesOf(b);
    const size_t entries = static_cast<size_t>(na + 1) * static_cast<size_t>(nb + 1);

    int status = 0;
    int best = -1;
    float bestCost = 0.0f;
    std::vector<int32_t> bestPath;
    const bool parallel = PairingPaysInParallel(entries, nb);
    const int threads = parallel ? PairingThreads(nb) : 1;
    {
        ScopedEchoOff echoOff(m_pMonitor);
#pragma omp parallel num_threads(threads) if (parallel && threads > 1)
        {
            std::optional<CCostMatrix> matrix;
            std::vector<int32_t> threadPath;
            Coordinates rotatedB;
#pragma omp for schedule(static)
            for (int s = 0; s < nb; ++s) {
                int seen = 0;
#pragma omp atomic read
                seen = status;
                if (seen != 0)
                    continue;
                try {
                    if (!matrix)
                        matrix.emplace(na + 1, nb + 1, CCostMatrix::Unset{});
                    RotatedLoop(loopB, s, rotatedB);
                    threadPath.clear();
                    const float cost = PairOpen(loopA, rotatedB, *matrix, threadPath);
                    LogFormatted(m_pMonitor, "Sum cost = %f\n", cost);
#pragma omp critical(CORVAMeshingStructured_best)
                    {
                        // Equal costs go to the lower shift, so the result does not depend on
                        // which thread finishes first.
                        if (best < 0 || cost < bestCost || (cost == bestCost && s < best)) {
                            best = s;
                            bestCost = cost;
                            bestPath = threadPath;
                        }
                    }
                } catch (...) {
#pragma omp atomic write
                    status = -1;
                }
            }
        }
    }
    if (status != 0 || best < 0)
        return -1.0f;
    if (m_pMonitor)
        m_pMonitor->LogFormat("Shift = %d, cost = %f\n", best, static_cast<double>(bestCost));
    // Only b was rotated, so a's indices need nothing but the repeated start turned into 0. With
    // nb = 8 and best = 6, position 3 of b becomes 9 % 8 = 1, and position 8 becomes 6.
    for (size_t k = 0; k + 1 < bestPath.size(); k += 2) {
        if (bestPath[k] == na)
            bestPath[k] = 0;
        const int q = bestPath[k + 1] == nb ? 0 : bestPath[k + 1];
        bestPath[k + 1] = (q + best) % nb;
    }
    path = std::move(bestPath);
    return bestCost;
}
