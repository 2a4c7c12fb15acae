#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "core/CCancelException.h"
#include "core/CORVAMonitor.h"
#include "core/DefaultInitAllocator.h"
#include "objects/CORVAObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVACloudGrid.h"
#include "pointcloud/CORVAScanProcessing.h"
#include "pointcloud/PtCloudFuncSupport.h"

using orvena::pointcloud::FinishOutput;
using orvena::pointcloud::IsFinitePoint;
using orvena::pointcloud::PrepareCloudGrid;
using orvena::pointcloud::ProcessorThreads;

namespace {

// Loop status: 0 running, 2 cancelled, 3 failed.
constexpr int kStatusCancelled = 2;
constexpr int kStatusFailed = 3;
// Below this many points the serial loops are as quick.
constexpr int64_t kParallelPoints = 20000;
// The parallel greedy loop: how far (in candidates) its helpers may compute
// neighbourhoods ahead of the walk, how many candidates a helper claims at a
// time, the slots for the computed neighbourhoods, the longest one a slot
// keeps, and the neighbour entries of seeds held for the parallel making of
// their points.
constexpr int64_t kLookahead = 1024;
constexpr int64_t kClaim = 32;
constexpr int64_t kRingSlots = 4096;
constexpr size_t kLongestHeldList = 4096;
constexpr uint32_t kInlineList = 26;
constexpr int64_t kPrefetch = 48;
constexpr int kSpinsBeforeYield = 256;
constexpr int64_t kHeldEntries = int64_t(1) << 25;

void SetStatus(std::atomic<int>& status, int code)
{
    int expected = 0;
    status.compare_exchange_strong(expected, code);
}

// Records the exception that is being handled in the loop's status.
void SetStatusFromCurrentException(std::atomic<int>& status)
{
    try {
        throw;
    } catch (const CCancelException&) {
        SetStatus(status, kStatusCancelled);
    } catch (...) {
        SetStatus(status, kStatusFailed);
    }
}

// Threads for a loop over `count` items: all processors above the size where
// that pays, else one.
int LoopThreads(int64_t count) { return count < kParallelPoints ? 1 : std::max(1, ProcessorThreads()); }

// Position sum / divisor and the normalised normal sum (a zero sum gives a
// zero normal) into `out`.
void StoreMean(const double* p, const double* n, double divisor, CORVAPt& out)
{
    out.x = static_cast<float>(p[0] / divisor);
    out.y = static_cast<float>(p[1] / divisor);
    out.z = static_cast<float>(p[2] / divisor);
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (length > 0.0) {
        out.nx = static_cast<float>(n[0] / length);
        out.ny = static_cast<float>(n[1] / length);
        out.nz = static_cast<float>(n[2] / length);
    } else {
        out.nx = out.ny = out.nz = 0.0f;
    }
}

// Merged point of the points at(first[0]) .. at(last[-1]): mean position and
// normalised normal sum, summed in double precision in list order; colour
// and tag of `out` untouched. The list is not empty.
template <class At>
void MergePoints(At at, const int32_t* first, const int32_t* last, CORVAPt& out)
{
    double p[3] = {0.0, 0.0, 0.0}, n[3] = {0.0, 0.0, 0.0};
    for (const int32_t* e = first; e < last; ++e) {
        const CORVAPt& q = at(*e);
        p[0] += q.x;
        p[1] += q.y;
        p[2] += q.z;
        n[0] += q.nx;
        n[1] += q.ny;
        n[2] += q.nz;
    }
    const double count = static_cast<double>(last - first);
    StoreMean(p, n, count, out);
}

// Position and normal of a grid entry.
struct PackedPoint {
    float x, y, z, nx, ny, nz;
};

// The packed grid points: uninitialised until the threads write them, so
// that the pages are first touched on all threads.
using PackedPoints = std::vector<float, orvena::core::DefaultInitAllocator<float>>;

// Positions and normals of the grid's points in the grid's own order (entry
// e of GetPointIndices at 6·e), so that a query reads each cell's points one
// after the other.
// A grid that files more points than its cloud or list now holds answers no
// query (AppendNormalCylinder tests the same), and packs nothing.
template <class PointOf>
void PackGridPoints(const CORVACloudGrid& grid, size_t livePoints, PointOf pointOf, PackedPoints& packed)
{
    const std::vector<int32_t>& indices = grid.GetPointIndices();
    const int64_t n = static_cast<int64_t>(indices.size());
    packed.clear();
    if (indices.size() > livePoints)
        return;
    packed.resize(6 * indices.size());
#pragma omp parallel for num_threads(LoopThreads(n)) schedule(static)
    for (int64_t e = 0; e < n; ++e) {
        const CORVAPt& p = pointOf(indices[static_cast<size_t>(e)]);
        float* q = &packed[6 * static_cast<size_t>(e)];
        q[0] = p.x;
        q[1] = p.y;
        q[2] = p.z;
        q[3] = p.nx;
        q[4] = p.ny;
        q[5] = p.nz;
    }
}

// The largest float s with sqrt(s) <= r in single precision (the root is
// correctly rounded and so never falls as s grows): for every s >= 0,
// sqrt(s) <= r exactly when s <= LargestSquareWithRootAtMost(r). For r >= 0.
float LargestSquareWithRootAtMost(float r)
{
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    float s = r * r;
    while (s > 0.0f && !(std::sqrt(s) <= r))
        s = std::nextafter(s, 0.0f);
    while (s < kInfinity && std::sqrt(std::nextafter(s, kInfinity)) <= r)
        s = std::nextafter(s, kInfinity);
    return s;
}

// The grid's normal-cylinder query (GetListPointIndicesInNormalCylinder)
// with the segment set up once per query: the same cells in the same order,
// each cell's points in index order, and the same single-precision
// arithmetic for the segment test, so the same indices in the same order.
// `packed` holds the grid's points as PackGridPoints gives them.
// Cells and points farther from the centre than the cylinder's rims (with a
// wide margin for rounding) are passed over before the exact test.
void AppendNormalCylinder(const CORVACloudGrid& grid, size_t livePoints, const float* packed, const CORVAPt& c,
                          float radius, float halfLength, float minDot, std::vector<int32_t>& out)
{
    if (!(radius >= 0.0f) || static_cast<size_t>(grid.GetPointCount()) > livePoints)
        return;
    const float axis[3] = {c.nx, c.ny, c.nz};
    float A[3], B[3];
    A[0] = c.x - halfLength * axis[0];
    A[1] = c.y - halfLength * axis[1];
    A[2] = c.z - halfLength * axis[2];
    B[0] = c.x + halfLength * axis[0];
    B[1] = c.y + halfLength * axis[1];
    B[2] = c.z + halfLength * axis[2];
    const float half = std::sqrt(radius * radius + halfLength * halfLength);
    int lo[3], hi[3];
    grid.GetCellRange(c.x, c.y, c.z, half, lo, hi);
    const float ab[3] = {B[0] - A[0], B[1] - A[1], B[2] - A[2]};
    const float L2 = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
    // Every point the exact test accepts lies within `reach` of the centre,
    // up to rounding of the order of the coordinates' magnitude, which the
    // slack covers many times over: its distance from the axis is at most
    // the radius, and its foot on the axis at most half the segment from
    // the centre.
    const double magnitude = std::max({std::fabs(c.x), std::fabs(c.y), std::fabs(c.z)});
    const double reach = std::sqrt(static_cast<double>(radius) * radius + 0.25 * static_cast<double>(L2));
    const double slack = 1e-5 * (magnitude + reach + grid.GetCellSize());
    const double reach2 = (reach + slack) * (reach + slack);
    const float accept2 = LargestSquareWithRootAtMost(radius);
    const int32_t* const indices = grid.GetPointIndices().data();
    // Squared gaps between the centre and the cells' slabs along each axis
    // (the cell boxes as GetCellBounds gives them).
    float bounds[6];
    grid.GetBounds(bounds);
    const float size = grid.GetCellSize();
    const double centre[3] = {c.x, c.y, c.z};
    auto slabGap2 = [&](int axis, int index) {
        const double low = bounds[2 * axis] + static_cast<float>(index) * size;
        const double high = bounds[2 * axis] + static_cast<float>(index + 1) * size;
        const double gap = std::max(0.0, std::max(low - centre[axis], centre[axis] - high));
        return gap * gap;
    };
    for (int i = lo[0]; i <= hi[0]; ++i) {
        const double gi = slabGap2(0, i);
        for (int j = lo[1]; j <= hi[1]; ++j) {
            const double gij = gi + slabGap2(1, j);
            if (gij > reach2)
                continue;
            for (int k = lo[2]; k <= hi[2]; ++k) {
                if (gij + slabGap2(2, k) > reach2)
                    continue;
                const CORVACloudGrid::Cell* cell = grid.FindCell(i, j, k);
                if (!cell)
                    continue;
                const int32_t last = cell->first + cell->count;
                for (int32_t e = cell->first; e < last; ++e) {
                    const float* const q = packed + 6 * static_cast<size_t>(e);
                    const PackedPoint p{q[0], q[1], q[2], q[3], q[4], q[5]};
                    if (!(p.nx * axis[0] + p.ny * axis[1] + p.nz * axis[2] >= minDot))
                        continue;
                    const double dx = static_cast<double>(p.x) - c.x, dy = static_cast<double>(p.y) - c.y,
                                 dz = static_cast<double>(p.z) - c.z;
                    if (dx * dx + dy * dy + dz * dz > reach2)
                        continue;
                    const float ap[3] = {p.x - A[0], p.y - A[1], p.z - A[2]};
                    float t = 0.0f;
                    float f[3] = {A[0], A[1], A[2]};
                    if (L2 != 0.0f) {
                        t = (ap[0] * ab[0] + ap[1] * ab[1] + ap[2] * ab[2]) / L2;
                        f[0] = A[0] + t * ab[0];
                        f[1] = A[1] + t * ab[1];
                        f[2] = A[2] + t * ab[2];
                    }
                    const float d[3] = {p.x - f[0], p.y - f[1], p.z - f[2]};
                    // sqrt(d · d) <= radius, without the root.
                    if (t >= 0.0f && t <= 1.0f && d[0] * d[0] + d[1] * d[1] + d[2] * d[2] <= accept2)
                        out.push_back(indices[e]);
                }
            }
        }
    }
}

// A pause in a busy wait.
inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Greedy consumption in list order over `count` candidates: a candidate not
// yet consumed whose neighbourhood (query(i, list) appends its indices) is
// not empty gives make(i, first, last) and consumes every index listed. The
// made points are appended to `out` in candidate order; the result is the
// loop status (0 when it ran through).
//
// On several threads one thread walks the candidates in list order exactly
// as the serial loop does, while the others compute ahead of it the
// neighbourhoods of the candidates not yet consumed, at most kLookahead
// candidates beyond the walk, so that most of those they compute belong to
// seeds. A neighbourhood depends only on its candidate, never on what is
// consumed, so the walk takes a computed one where it is ready and computes
// it itself where not; it never waits, and the outcome is the serial one.
// The seeds' points are made on all threads afterwards (or by the walk, in
// order, when their neighbourhoods outgrow kHeldEntries).
template <class Query, class Make>
int ConsumeInListOrder(int64_t count, int threads, Query&& query, Make&& make, std::vector<CORVAPt>& out)
{
    std::atomic<int> status{0};
    std::vector<uint8_t> consumed;
    try {
        consumed.assign(static_cast<size_t>(count), 0);
    } catch (...) {
        SetStatusFromCurrentException(status);
        return status.load();
    }
    if (threads <= 1) {
        try {
            std::vector<int32_t> list;
            for (int64_t i = 0; i < count; ++i) {
                if (consumed[static_cast<size_t>(i)])
                    continue;
                list.clear();
                query(i, list);
                if (list.empty())
                    continue;
                CORVAPt point = make(i, list.data(), list.data() + list.size());
                out.push_back(point);
                for (const int32_t j : list)
                    consumed[static_cast<size_t>(j)] = 1;
            }
        } catch (...) {
            SetStatusFromCurrentException(status);
        }
        return status.load();
    }

    // Neighbourhoods computed ahead: candidate i's in slot i % kRingSlots,
    // `holds` telling which candidate it is ready for. A helper writes a slot
    // under its `busy` flag, and only for a candidate the walk has not
    // reached when it holds the flag; the next candidate of the slot is
    // claimed only once the walk has passed i, so the walk never reads a
    // slot while it is written.
    static_assert(kRingSlots >= kLookahead + kClaim && (kRingSlots & (kRingSlots - 1)) == 0);
    struct alignas(64) Slot {
        std::atomic<int64_t> holds{-1};
        std::atomic<bool> busy{false};
        uint32_t size = 0;
        // The neighbourhood: in `inline_` when short, else in `longer`.
        int32_t inline_[kInlineList];
        std::vector<int32_t> longer;
        const int32_t* data() const { return size <= kInlineList ? inline_ : longer.data(); }
    };
    std::unique_ptr<Slot[]> ring;
    // The seeds whose points are not made yet and their neighbourhoods:
    // seed k's are entries [ends[k - 1], ends[k]).
    std::vector<int32_t> seeds;
    std::vector<size_t> ends;
    std::vector<int32_t> entries;
    try {
        ring.reset(new Slot[kRingSlots]);
    } catch (...) {
        SetStatusFromCurrentException(status);
        return status.load();
    }
    // Candidates the walk has decided (published every kClaim), the next
    // candidate the helpers claim, and the end of the walk, each on a cache
    // line of its own: the helpers read `decided` and `finished` while they
    // wait, and bump `claimed`.
    struct alignas(64) Shared {
        std::atomic<int64_t> value{0};
    };
    Shared decidedLine, claimedLine, finishedLine;
    std::atomic<int64_t>& decided = decidedLine.value;
    std::atomic<int64_t>& claimed = claimedLine.value;
    std::atomic<int64_t>& finished = finishedLine.value;
    auto isConsumed = [&consumed](int64_t i) {
        return std::atomic_ref<uint8_t>(consumed[static_cast<size_t>(i)]).load(std::memory_order_relaxed) != 0;
    };
    // The held seeds' points, in order, made by the calling thread.
    auto makeHeld = [&]() {
        size_t begin = 0;
        for (size_t k = 0; k < seeds.size(); ++k) {
            out.push_back(make(seeds[k], entries.data() + begin, entries.data() + ends[k]));
            begin = ends[k];
        }
        seeds.clear();
        ends.clear();
        entries.clear();
    };
#pragma omp parallel num_threads(threads)
    {
        if (omp_get_thread_num() == 0) {
            try {
                std::vector<int32_t> own;
                for (int64_t i = 0; i < count; ++i) {
                    if (status.load(std::memory_order_relaxed) != 0)
                        break;
                    if ((i & (kClaim - 1)) == 0)
                        decided.store(i, std::memory_order_release);
                    // The slot a few seeds ahead, on its way from its helper.
                    {
                        const char* ahead = reinterpret_cast<const char*>(
                            &ring[static_cast<size_t>((i + kPrefetch) & (kRingSlots - 1))]);
                        __builtin_prefetch(ahead);
                        __builtin_prefetch(ahead + 64);
                    }
                    if (isConsumed(i))
                        continue;
                    const Slot& slot = ring[static_cast<size_t>(i & (kRingSlots - 1))];
                    const int32_t* first;
                    const int32_t* last;
                    if (slot.holds.load(std::memory_order_acquire) == i) {
                        first = slot.data();
                        last = first + slot.size;
                    } else {
                        own.clear();
                        query(i, own);
                        first = own.data();
                        last = first + own.size();
                    }
                    if (first == last)
                        continue;
                    const size_t size = static_cast<size_t>(last - first);
                    if (entries.size() + size > static_cast<size_t>(kHeldEntries))
                        makeHeld();
                    seeds.push_back(static_cast<int32_t>(i));
                    entries.insert(entries.end(), first, last);
                    ends.push_back(entries.size());
                    for (const int32_t* j = first; j < last; ++j)
                        if (!isConsumed(*j))
                            std::atomic_ref<uint8_t>(consumed[static_cast<size_t>(*j)])
                                .store(1, std::memory_order_relaxed);
                }
            } catch (...) {
                SetStatusFromCurrentException(status);
            }
            finished.store(1, std::memory_order_release);
        } else {
            try {
                std::vector<int32_t> list;
                for (;;) {
                    const int64_t first = claimed.fetch_add(kClaim, std::memory_order_relaxed);
                    if (first >= count)
                        break;
                    const int64_t last = std::min(count, first + kClaim);
                    // Waiting for the walk, a helper soon gives its processor
                    // away: on a loaded machine the walk may need it.
                    bool stop = false;
                    for (int spins = 0; last > decided.load(std::memory_order_acquire) + kLookahead; ++spins) {
                        if (finished.load(std::memory_order_relaxed) != 0 ||
                            status.load(std::memory_order_relaxed) != 0) {
                            stop = true;
                            break;
                        }
                        if (spins < kSpinsBeforeYield)
                            CpuRelax();
                        else
                            std::this_thread::yield();
                    }
                    if (stop)
                        break;
                    for (int64_t i = first; i < last; ++i) {
                        if (isConsumed(i))
                            continue;
                        Slot& slot = ring[static_cast<size_t>(i & (kRingSlots - 1))];
                        if (slot.busy.exchange(true, std::memory_order_acquire))
                            continue;
                        if (i >= decided.load(std::memory_order_acquire)) {
                            slot.holds.store(-1, std::memory_order_relaxed);
                            list.clear();
                            query(i, list);
                            if (list.size() <= kLongestHeldList) {
                                slot.size = static_cast<uint32_t>(list.size());
                                if (list.size() <= kInlineList)
                                    std::copy(list.begin(), list.end(), slot.inline_);
                                else
                                    slot.longer.assign(list.begin(), list.end());
                                slot.holds.store(i, std::memory_order_release);
                            }
                        }
                        slot.busy.store(false, std::memory_order_release);
                    }
                }
            } catch (...) {
                SetStatusFromCurrentException(status);
            }
        }
    }
    if (status.load() != 0) {
        // The points of the seeds before the failure, as the serial loop
        // leaves them.
        try {
            makeHeld();
        } catch (...) {
        }
        return status.load();
    }

    // The held seeds' points on all threads.
    const size_t at = out.size();
    try {
        out.resize(at + seeds.size());
    } catch (...) {
        SetStatusFromCurrentException(status);
        return status.load();
    }
    const int64_t made = static_cast<int64_t>(seeds.size());
#pragma omp parallel for num_threads(threads) schedule(static)
    for (int64_t k = 0; k < made; ++k) {
        if (status.load(std::memory_order_relaxed) != 0)
            continue;
        try {
            const size_t begin = k == 0 ? 0 : ends[static_cast<size_t>(k) - 1];
            out[at + static_cast<size_t>(k)] = make(seeds[static_cast<size_t>(k)], entries.data() + begin,
                                                    entries.data() + ends[static_cast<size_t>(k)]);
        } catch (...) {
            SetStatusFromCurrentException(status);
        }
    }
    // Points that were not all made are left out.
    if (status.load() != 0)
        out.resize(at);
    return status.load();
}

// Appends the made points to the output; on success also its bounding box
// and has-normals flag. The output's caches no longer fit its points either
// way.
void AppendMade(const std::vector<CORVAPt>& made, CObjPtCloud& output, bool success)
{
    output.m_vPoints.insert(output.m_vPoints.end(), made.begin(), made.end());
    output.m_fAvgPointDistance = -1.0f;
    output.m_bCenterValid = 0;
    if (output.GetCachedCloudGrid() || output.GetCachedEdgeGrid())
        output.DeleteSearchGrids();
    if (success) {
        output.ComputeBoundingBox();
        output.m_bHasNormals = 1;
    }
}

// The smoothing filters' neighbour table: the neighbourhood of point i is
// entries [start[i], start[i + 1]).
struct NeighbourTable {
    std::vector<int32_t> entries;
    std::vector<int64_t> start;
};

// Fills the table with query(i, list, found) for every point, on all
// processors for a large cloud (found: a working list of the calling
// thread's, for the query to use as it likes); the table is the same for
// any thread count.
template <class Query>
void BuildNeighbourTable(int64_t count, Query&& query, NeighbourTable& table)
{
    table.start.assign(static_cast<size_t>(count) + 1, 0);
    const int threads = LoopThreads(count);
    if (threads <= 1) {
        table.entries.clear();
        std::vector<CORVAPt*> found;
        for (int64_t i = 0; i < count; ++i) {
            query(i, table.entries, found);
            table.start[static_cast<size_t>(i) + 1] = static_cast<int64_t>(table.entries.size());
        }
        return;
    }
    // Each thread lists a contiguous share into its own buffer (per point the
    // end of its list, relative to the share); the buffers are then joined in
    // share order.
    std::vector<std::vector<int32_t>> buffers(static_cast<size_t>(threads));
    std::vector<int64_t> shareFirst(static_cast<size_t>(threads) + 1, 0);
    std::atomic<int> status{0};
#pragma omp parallel num_threads(threads)
    {
        const int t = omp_get_thread_num();
        const int team = omp_get_num_threads();
        const int64_t lo = count * t / team, hi = count * (t + 1) / team;
        {
            // A local vector while it grows (see ConsumeInListOrder).
            std::vector<int32_t> buffer;
            std::vector<CORVAPt*> found;
            try {
                for (int64_t i = lo; i < hi; ++i) {
                    query(i, buffer, found);
                    table.start[static_cast<size_t>(i) + 1] = static_cast<int64_t>(buffer.size());
                }
            } catch (...) {
                SetStatusFromCurrentException(status);
            }
            buffers[static_cast<size_t>(t)].swap(buffer);
        }
#pragma omp barrier
#pragma omp single
        {
            if (status.load() == 0) {
                for (int s = 0; s < team; ++s)
                    shareFirst[static_cast<size_t>(s) + 1] =
                        shareFirst[static_cast<size_t>(s)] +
                        static_cast<int64_t>(buffers[static_cast<size_t>(s)].size());
                try {
                    table.entries.resize(static_cast<size_t>(shareFirst[static_cast<size_t>(team)]));
                } catch (...) {
                    SetStatusFromCurrentException(status);
                }
            }
        }
        if (status.load() == 0) {
            const int64_t offset = shareFirst[static_cast<size_t>(t)];
            const std::vector<int32_t>& buffer = buffers[static_cast<size_t>(t)];
            std::copy(buffer.begin(), buffer.end(), table.entries.begin() + offset);
            for (int64_t i = lo; i < hi; ++i)
                table.start[static_cast<size_t>(i) + 1] += offset;
        }
    }
    if (status.load() != 0)
        throw std::bad_alloc();
}

// Per point: position, and for the motion along normals the line it moves
// on (input position and unit input normal; a zero direction keeps it at the
// input position).
struct SmoothingStart {
    std::vector<float> origin;      // 3 per point
    std::vector<float> direction;   // 3 per point, along normals only
};

// HC Laplacian smoothing (Vollmer, Mencl and Müller, 1999) with both
// weights zero: per iteration the neighbourhood means q and the differences
// b = q - p, then p = q - mean of b over the neighbourhood, all points from
// the same q and b; then the deviation limit and the in-order normal and tag
// pass. The passes work on a packed copy of the positions.
void RunHCSmoothing(CObjPtCloud& output, const NeighbourTable& table, int iterations, float maxDeviation,
                    const SmoothingStart& start, bool alongNormals, const CORVAMathCore& math)
{
    const int64_t n = static_cast<int64_t>(output.m_vPoints.size());
    std::vector<float> p(static_cast<size_t>(3 * n));
    for (int64_t i = 0; i < n; ++i) {
        const CORVAPt& r = output.m_vPoints[static_cast<size_t>(i)];
        p[static_cast<size_t>(3 * i)] = r.x;
        p[static_cast<size_t>(3 * i + 1)] = r.y;
        p[static_cast<size_t>(3 * i + 2)] = r.z;
    }
    std::vector<float> q(static_cast<size_t>(3 * n)), b(static_cast<size_t>(3 * n));
    const int threads = LoopThreads(n);
    const int32_t* const entries = table.entries.data();
    const int64_t* const first = table.start.data();
    for (int it = 0; it < iterations; ++it) {
#pragma omp parallel for num_threads(threads) schedule(static)
        for (int64_t i = 0; i < n; ++i) {
            const size_t k = static_cast<size_t>(3 * i);
            const int64_t e0 = first[i], e1 = first[i + 1];
            if (e0 == e1) {
                q[k] = p[k];
                q[k + 1] = p[k + 1];
                q[k + 2] = p[k + 2];
                b[k] = b[k + 1] = b[k + 2] = 0.0f;
                continue;
            }
            double s[3] = {0.0, 0.0, 0.0};
            for (int64_t e = e0; e < e1; ++e) {
                const size_t j = static_cast<size_t>(3 * entries[e]);
                s[0] += p[j];
                s[1] += p[j + 1];
                s[2] += p[j + 2];
            }
            const double c = static_cast<double>(e1 - e0);
            for (int a = 0; a < 3; ++a) {
                q[k + a] = static_cast<float>(s[a] / c);
                b[k + a] = q[k + a] - p[k + a];
            }
        }
#pragma omp parallel for num_threads(threads) schedule(static)
        for (int64_t i = 0; i < n; ++i) {
            const size_t k = static_cast<size_t>(3 * i);
            const int64_t e0 = first[i], e1 = first[i + 1];
            if (e0 == e1)
                continue;
            double s[3] = {0.0, 0.0, 0.0};
            for (int64_t e = e0; e < e1; ++e) {
                const size_t j = static_cast<size_t>(3 * entries[e]);
                s[0] += b[j];
                s[1] += b[j + 1];
                s[2] += b[j + 2];
            }
            const double c = static_cast<double>(e1 - e0);
            float target[3];
            for (int a = 0; a < 3; ++a)
                target[a] = q[k + a] - static_cast<float>(s[a] / c);
            if (alongNormals) {
                const float* o = &start.origin[k];
                const float* d = &start.direction[k];
                float t, foot[3];
                math.ProjectPointOnLine(target, o, d, &t, foot);
                p[k] = foot[0];
                p[k + 1] = foot[1];
                p[k + 2] = foot[2];
            } else {
                p[k] = target[0];
                p[k + 1] = target[1];
                p[k + 2] = target[2];
            }
        }
    }
    if (maxDeviation >= 0.0f) {
        const double m = maxDeviation;
        for (int64_t i = 0; i < n; ++i) {
            const size_t k = static_cast<size_t>(3 * i);
            const float* o = &start.origin[k];
            const double d[3] = {static_cast<double>(p[k]) - o[0], static_cast<double>(p[k + 1]) - o[1],
                                 static_cast<double>(p[k + 2]) - o[2]};
            const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            if (!(length > m))
                continue;
            for (int a = 0; a < 3; ++a)
                p[k + static_cast<size_t>(a)] = static_cast<float>(o[a] + m * d[a] / length);
        }
    }
    for (int64_t i = 0; i < n; ++i) {
        CORVAPt& r = output.m_vPoints[static_cast<size_t>(i)];
        r.x = p[static_cast<size_t>(3 * i)];
        r.y = p[static_cast<size_t>(3 * i + 1)];
        r.z = p[static_cast<size_t>(3 * i + 2)];
    }
    // In point order: later points see the normals and tags already set.
    for (int64_t i = 0; i < n; ++i) {
        const int64_t e0 = first[i], e1 = first[i + 1];
        if (e0 == e1)
            continue;
        float s[3] = {0.0f, 0.0f, 0.0f};
        int64_t tags = 0;
        for (int64_t e = e0; e < e1; ++e) {
            const CORVAPt& r = output.m_vPoints[static_cast<size_t>(entries[e])];
            s[0] += r.nx;
            s[1] += r.ny;
            s[2] += r.nz;
            tags += r.tag;
        }
        math.Normalize(s[0], s[1], s[2]);
        CORVAPt& r = output.m_vPoints[static_cast<size_t>(i)];
        r.nx = s[0];
        r.ny = s[1];
        r.nz = s[2];
        r.tag = static_cast<int32_t>(tags / (e1 - e0));
    }
}

// The starting positions (and, along normals, the unit input normals) of
// the points before the output replaces the input.
SmoothingStart SaveStart(const CObjPtCloud& input, bool withDirections)
{
    SmoothingStart start;
    const size_t n = input.m_vPoints.size();
    start.origin.resize(3 * n);
    if (withDirections)
        start.direction.resize(3 * n);
    for (size_t i = 0; i < n; ++i) {
        const CORVAPt& r = input.m_vPoints[i];
        start.origin[3 * i] = r.x;
        start.origin[3 * i + 1] = r.y;
        start.origin[3 * i + 2] = r.z;
        if (!withDirections)
            continue;
        const double length = std::sqrt(static_cast<double>(r.nx) * r.nx + static_cast<double>(r.ny) * r.ny +
                                        static_cast<double>(r.nz) * r.nz);
        if (length > 0.0 && std::isfinite(length)) {
            start.direction[3 * i] = static_cast<float>(r.nx / length);
            start.direction[3 * i + 1] = static_cast<float>(r.ny / length);
            start.direction[3 * i + 2] = static_cast<float>(r.nz / length);
        }
    }
    return start;
}

// The output as the smoothing leaves it: box recomputed, distance unknown,
// no grids.
void FinishSmoothed(CObjPtCloud& output)
{
    output.m_fAvgPointDistance = -1.0f;
    FinishOutput(output);
}

}   // namespace

CORVAScanProcessing::CORVAScanProcessing() = default;
CORVAScanProcessing::~CORVAScanProcessing() = default;

int CORVAScanProcessing::MergeScansByCylinders(const std::vector<CORVAObject*>& objects, CObjPtCloud& result,
                                               float radius, float halfLength)
{
    ScopedStopwatch stopwatch(m_pMonitor, "Cylindermerging");
    std::vector<CORVAPt*> candidates;
    for (CORVAObject* object : objects) {
        if (!object)
            continue;
        std::vector<CORVAPt>* points = nullptr;
        if (object->GetKind() == kindTriMesh) {
            if (auto* mesh = dynamic_cast<CObjTriMesh*>(object))
                points = &mesh->m_vPoints;
        } else if (object->GetKind() == kindPtCloud) {
            if (auto* cloud = dynamic_cast<CObjPtCloud*>(object))
                points = &cloud->m_vPoints;
        }
        if (!points)
            continue;
        for (CORVAPt& p : *points)
            candidates.push_back(&p);
    }
    const int64_t count = static_cast<int64_t>(candidates.size());
    if (count >= int64_t(std::numeric_limits<int32_t>::max())) {
        stopwatch.Cancel();
        return -1;
    }

    std::vector<CORVAPt> made;
    int status = 0;
    {
        // The sphere around a cylinder of radius r and half-length L.
        const float cell = 2.0f * std::sqrt(radius * radius + halfLength * halfLength);
        // A candidate whose coordinates are not finite lies in no cylinder
        // and finds none. It is left out of the grid, whose bounds it would
        // spoil (a first point that is not a number, or an infinite one,
        // would hide every other point from the queries).
        std::vector<CORVAPt*> filed;
        std::vector<int32_t> candidateOf;
        filed.reserve(candidates.size());
        for (int64_t i = 0; i < count; ++i)
            if (IsFinitePoint(*candidates[static_cast<size_t>(i)]))
                filed.push_back(candidates[static_cast<size_t>(i)]);
        if (filed.size() < candidates.size()) {
            candidateOf.reserve(filed.size());
            for (int64_t i = 0; i < count; ++i)
                if (IsFinitePoint(*candidates[static_cast<size_t>(i)]))
                    candidateOf.push_back(static_cast<int32_t>(i));
        }
        const CORVACloudGrid grid(&filed, cell);
        CORVAPt* const* const list = candidates.data();
        PackedPoints packed;
        PackGridPoints(
            grid, filed.size(), [&filed](int32_t j) -> const CORVAPt& { return *filed[static_cast<size_t>(j)]; },
            packed);
        status = ConsumeInListOrder(
            count, LoopThreads(count),
            [&](int64_t i, std::vector<int32_t>& out) {
                const size_t begin = out.size();
                AppendNormalCylinder(grid, filed.size(), packed.data(), *list[i], radius, halfLength,
                                     kCylinderNormalLimit, out);
                if (!candidateOf.empty())
                    for (size_t e = begin; e < out.size(); ++e)
                        out[e] = candidateOf[static_cast<size_t>(out[e])];
            },
            [&](int64_t, const int32_t* first, const int32_t* last) {
                CORVAPt point;
                MergePoints([list](int32_t j) -> const CORVAPt& { return *list[j]; }, first, last, point);
                return point;
            },
            made);
    }
    AppendMade(made, result, status == 0);
    if (status != 0) {
        stopwatch.Cancel();
        return -1;
    }
    stopwatch.Stop();
    return 0;
}

void CORVAScanProcessing::SpaceSampleByCylinders(CObjPtCloud& input, CObjPtCloud& output, float radius,
                                                 float halfLength, int meanFlag, float normalLimit)
{
    // The neighbourhoods take the fixed limit; the argument stays for the
    // callers.
    (void)normalLimit;
    const CORVACloudGrid* grid = PrepareCloudGrid(input);
    const int64_t count = static_cast<int64_t>(input.m_vPoints.size());
    if (!grid || count >= int64_t(std::numeric_limits<int32_t>::max()))
        return;
    const CORVAPt* const points = input.m_vPoints.data();
    PackedPoints packed;
    PackGridPoints(
        *grid, input.m_vPoints.size(), [points](int32_t j) -> const CORVAPt& { return points[j]; }, packed);
    std::vector<CORVAPt> made;
    const int status = ConsumeInListOrder(
        count, LoopThreads(count),
        [&](int64_t i, std::vector<int32_t>& out) {
            AppendNormalCylinder(*grid, input.m_vPoints.size(), packed.data(), points[i], radius, halfLength,
                                 kCylinderNormalLimit, out);
        },
        [&](int64_t i, const int32_t* first, const int32_t* last) {
            if (meanFlag != kSampleMean)
                return points[i];
            CORVAPt point;
            MergePoints([points](int32_t j) -> const CORVAPt& { return points[j]; }, first, last, point);
            return point;
        },
        made);
    // Sampled into itself, the input keeps its grid until the samples are
    // appended.
    AppendMade(made, output, status == 0);
}

int CORVAScanProcessing::SmoothCloudHC(CObjPtCloud& input, float radius, int iterations, float maxDeviation,
                                       float normalLimit, CObjPtCloud& output)
{
    const SmoothingStart start = SaveStart(input, false);
    output = input;
    const CORVACloudGrid* grid = PrepareCloudGrid(output);
    NeighbourTable table;
    const CORVAPt* const base = output.m_vPoints.data();
    const int64_t n = static_cast<int64_t>(output.m_vPoints.size());
    BuildNeighbourTable(
        grid ? n : 0,
        [&](int64_t i, std::vector<int32_t>& out, std::vector<CORVAPt*>& found) {
            found.clear();
            const CORVAPt& r = base[i];
            grid->GetPointsInRadiusWithNormal(r.x, r.y, r.z, r.nx, r.ny, r.nz, found, radius, normalLimit);
            for (const CORVAPt* f : found)
                out.push_back(static_cast<int32_t>(f - base));
        },
        table);
    if (!grid)
        table.start.assign(static_cast<size_t>(n) + 1, 0);
    RunHCSmoothing(output, table, std::max(0, iterations), maxDeviation, start, false, m_MathCore);
    FinishSmoothed(output);
    return 0;
}

int CORVAScanProcessing::SmoothCloudHCAlongNormals(CObjPtCloud& input, float radius, float halfLength, int iterations,
                                                   float maxDeviation, float normalLimit, CObjPtCloud& output)
{
    const SmoothingStart start = SaveStart(input, true);
    output = input;
    const CORVACloudGrid* grid = PrepareCloudGrid(output);
    NeighbourTable table;
    const CORVAPt* const base = output.m_vPoints.data();
    const int64_t n = static_cast<int64_t>(output.m_vPoints.size());
    PackedPoints packed;
    if (grid)
        PackGridPoints(
            *grid, output.m_vPoints.size(), [base](int32_t j) -> const CORVAPt& { return base[j]; }, packed);
    BuildNeighbourTable(
        grid ? n : 0,
        [&](int64_t i, std::vector<int32_t>& out, std::vector<CORVAPt*>&) {
            AppendNormalCylinder(*grid, output.m_vPoints.size(), packed.data(), base[i], radius, halfLength,
                                 normalLimit, out);
        },
        table);
    if (!grid)
        table.start.assign(static_cast<size_t>(n) + 1, 0);
    RunHCSmoothing(output, table, std::max(0, iterations), maxDeviation, start, true, m_MathCore);
    FinishSmoothed(output);
    return 0;
}

int CORVAScanProcessing::MeanPointOfIndices(const std::vector<CORVAPt*>& points, const std::vector<int32_t>& indices,
                                            CORVAPt& out)
{
    if (indices.empty())
        return -1;
    MergePoints([&points](int32_t j) -> const CORVAPt& { return *points[static_cast<size_t>(j)]; }, indices.data(),
                indices.data() + indices.size(), out);
    return 0;
}

int CORVAScanProcessing::MeanPointOfList(const std::vector<CORVAPt*>& points, CORVAPt& out)
{
    if (points.empty())
        return -1;
    std::vector<int32_t> indices(points.size());
    for (size_t i = 0; i < points.size(); ++i)
        indices[i] = static_cast<int32_t>(i);
    return MeanPointOfIndices(points, indices, out);
}

int CORVAScanProcessing::WeightedMeanPointOfIndices(const std::vector<CORVAPt*>& points,
                                                    const std::vector<int32_t>& indices, CORVAPt& out)
{
    if (indices.empty())
        return -1;
    int64_t weights = 0;
    double p[3] = {0.0, 0.0, 0.0}, n[3] = {0.0, 0.0, 0.0};
    for (const int32_t j : indices) {
        const CORVAPt& q = *points[static_cast<size_t>(j)];
        const double w = q.tag;
        weights += q.tag;
        p[0] += w * q.x;
        p[1] += w * q.y;
        p[2] += w * q.z;
        n[0] += w * q.nx;
        n[1] += w * q.ny;
        n[2] += w * q.nz;
    }
    if (weights <= 0)
        return -1;
    StoreMean(p, n, static_cast<double>(weights), out);
    out.tag = static_cast<int32_t>(weights / static_cast<int64_t>(indices.size()));
    return 0;
}
