/*
 * Reads fixed-size binary records in parallel blocks and turns loose triangle corners into an
 * indexed mesh in which equal positions share one vertex. A binary STL goes block by block from
 * file to corner array to hash table, then the slots are resolved to first occurrences, and one
 * shared last step appends vertices and triangles. Corners already in memory enter at that last
 * step after a separate search for equal positions. Threads write disjoint ranges of the shared
 * arrays, and the mesh is touched only after every block has succeeded.
 */
#include "document/MeshReadSupport.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <utility>
#include <vector>

#include "document/MeshFileSupport.h"
#include "document/ReasonText.h"
#include "objects/CObjTriMesh.h"
#include "objects/LoopGrain.h"
#include "objects/MeshObjectUtils.h"

namespace orvena::document {

namespace LoopGrain = orvena::objects::LoopGrain;

namespace {

// Infinity and NaN are the floats whose eight exponent bits are all set, so an integer test finds
// both, even where floating-point options let the compiler assume they never occur.
inline bool IsFiniteBits(const float* v)
{
    uint32_t b;
    std::memcpy(&b, v, sizeof b);
    return (b & 0x7F800000u) != 0x7F800000u;
}

// Triangles per parallel read; 200 KB of records.
constexpr uint64_t RecordsPerBlock = 4096;
constexpr uint64_t RecordSize = 50;

}   // namespace

bool AllFinite(const float* values, size_t n)
{
    // No early exit: the plain loop suits vectorising, and finite data has to be scanned to the
    // end anyway. An empty range counts as finite.
    bool ok = true;
    for (size_t i = 0; i < n; ++i)
        ok &= IsFiniteBits(values + i);
    return ok;
}

namespace {

double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}   // namespace

// The clock starts at construction, so a job shorter than ProgressInterval reports nothing.
ThrottledProgress::ThrottledProgress(std::function<void(int)> report)
    : m_report(std::move(report)), m_last(SteadySeconds())
{
}

void ThrottledProgress::operator()(int permille)
{
    if (!m_report)
        return;
    const double now = SteadySeconds();
    // A value that comes too early is dropped, not kept for later, so callers cannot count on a
    // particular value arriving. m_last has no lock; calls must come from one thread at a time.
    if (now - m_last < ProgressInterval)
        return;
    m_last = now;
    m_report(permille);
}

uint32_t ReadSTLCount(const InputFile& file)
{
    // Starts at zero so that bytes a short file does not supply count as zero. Little-endian: 0C
    // 01 00 00 gives 12 + 256 = 268.
    uint8_t b[4] = {0, 0, 0, 0};
    file.ReadSomeAt(80, b, 4);
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
}

// Returns the failure with the lowest record index whatever the thread count, or {count, 0} when
// all records pass. decode runs on several threads at once and in no fixed order, and may still
// see records beyond a failure. The stride must not be zero.
RecordFailure DecodeRecords(const InputFile& file, uint64_t start, uint64_t count, uint64_t stride,
                            const std::function<int(const uint8_t*, uint64_t)>& decode)
{
    // Blocks of about 256 KB, at least one record each. With stride 50 that is 5242 records, so
    // 10000 records make two blocks, of 5242 and 4758.
    const uint64_t perBlock = std::max<uint64_t>(1, (uint64_t{1} << 18) / stride);
    const int64_t blocks = static_cast<int64_t>((count + perBlock - 1) / perBlock);
    const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(count), LoopGrain::FileRecords);
    RecordFailure first{count, 0};
#pragma omp parallel num_threads(threads)
    {
        std::vector<uint8_t> buffer(static_cast<size_t>(perBlock * stride));
        RecordFailure mine{count, 0};
#pragma omp for schedule(dynamic, 1)
        for (int64_t b = 0; b < blocks; ++b) {
            const uint64_t a = static_cast<uint64_t>(b) * perBlock;
            // Only blocks behind this thread's own failure are skipped; an earlier block still
            // runs, since it may hold a lower failure that replaces this one.
            if (a >= mine.index)
                continue;
            const uint64_t k = std::min(perBlock, count - a);
            if (!file.ReadAt(start + a * stride, buffer.data(), static_cast<size_t>(k * stride))) {
                // A failed read is charged to the block's first record with code -1, as none of
                // its records was decoded.
                mine = {a, -1};
                continue;
            }
            for (uint64_t i = 0; i < k; ++i) {
                const int code = decode(buffer.data() + i * stride, a + i);
                if (code != 0) {
                    mine = {a + i, code};
                    break;
                }
            }
        }
#pragma omp critical(orvena_decode_records)
        if (mine.index < first.index)
            first = mine;
    }
    return first;
}

namespace {

// Appends the welded mesh from corner positions whose FindFirstEqualPositions
// result is in `ids`.
void AppendFromFirstPositions(const float* corners, size_t nCorners, uint32_t* ids, int threads, CObjTriMesh& mesh,
                              const std::function<void()>& releaseCorners)
{
    const size_t nTriangles = nCorners / 3;
    std::vector<uint32_t> order;
    // For ids 0 1 2 2 1 5, order becomes 0 1 2 5 and the corners get the numbers 0 1 2 2 1 3.
    MarkFirstOccurrences(ids, nCorners, threads, order);

    // Exact sizes: no trimming afterwards. Fresh storage is advised to huge
    // pages before it is first touched.
    const size_t base = mesh.m_vPoints.size();
    const int64_t nVertices = static_cast<int64_t>(order.size());
    GrowAdvised(mesh.m_vPoints, base + order.size());
    // Taken after the growth, which may move the storage.
    CORVAPt* points = mesh.m_vPoints.data() + base;
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t k = 0; k < nVertices; ++k) {
        const float* p = corners + 3 * static_cast<size_t>(order[static_cast<size_t>(k)]);
        points[k].x = p[0];
        points[k].y = p[1];
        points[k].z = p[2];
    }
    // Nothing below reads the positions or their order, so both are given back before the
    // triangles are allocated, which lowers the peak memory.
    std::vector<uint32_t>().swap(order);
    if (releaseCorners)
        releaseCorners();

    const size_t triBase = mesh.m_vTriangles.size();
    GrowAdvised(mesh.m_vTriangles, triBase + nTriangles);
    CORVAMeshTri* tris = mesh.m_vTriangles.data() + triBase;
    // Vertex numbers start at 0 for this batch; the offset moves them past the points the mesh
    // already had.
    const int32_t offset = static_cast<int32_t>(base);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t t = 0; t < static_cast<int64_t>(nTriangles); ++t) {
        tris[t].i0 = offset + static_cast<int32_t>(NumberAt(ids, 3 * static_cast<size_t>(t)));
        tris[t].i1 = offset + static_cast<int32_t>(NumberAt(ids, 3 * static_cast<size_t>(t) + 1));
        tris[t].i2 = offset + static_cast<int32_t>(NumberAt(ids, 3 * static_cast<size_t>(t) + 2));
    }
}

}   // namespace

// The corners must be finite, three to a triangle. releaseCorners, if given, is called once the
// vertices are copied, and may free the corners.
void AppendWeldedCorners(const float* corners, size_t nCorners, CObjTriMesh& mesh,
                         const std::function<void()>& releaseCorners)
{
    const int threads = orvena::objects::MeshLoopThreads(nCorners / 3, LoopGrain::STLWeld);
    LargeArray<uint32_t> ids(nCorners);
    FindFirstEqualPositions(corners, nCorners, threads, ids.data());
    AppendFromFirstPositions(corners, nCorners, ids.data(), threads, mesh, releaseCorners);
}

// On failure the mesh stays unchanged and error holds the reason. 3 n must stay below 2^31,
// because the numbering uses the top bit of a corner index as a mark.
bool ReadWeldedBinarySTL(const InputFile& file, uint64_t n, CObjTriMesh& mesh, const std::function<void(int)>& progress,
                         std::string& error)
{
    const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(n), LoopGrain::STLWeld);
    const uint64_t nCorners = 3 * n;
    LargeArray<float> corners(3 * nCorners);
    LargeArray<uint32_t> ids(nCorners);
    PositionTable table(corners.data(), nCorners);
    table.ClearSlots(threads);

    // Each block's corners go into the table while they are still in the
    // cache; blocks are handed out as threads come free, and the calling
    // thread reports the progress as int(i / n x 1000) for the last multiple
    // of 200 records done.
    const int64_t blocks = static_cast<int64_t>((n + RecordsPerBlock - 1) / RecordsPerBlock);
    std::atomic<int> status{0};   // 1 read error, 2 non-finite coordinate
    std::atomic<int64_t> done{0};
    int lastReported = -1;
    ThrottledProgress report(progress);
    float* xyz = corners.data();
    uint32_t* slot = ids.data();
#pragma omp parallel num_threads(threads)
    {
        std::vector<uint8_t> buffer(RecordsPerBlock * RecordSize);
#pragma omp for schedule(dynamic, 1)
        for (int64_t b = 0; b < blocks; ++b) {
            // An OpenMP loop cannot be left early, so after a failure the remaining blocks run
            // empty.
            if (status.load(std::memory_order_relaxed) != 0)
                continue;
            const uint64_t a = static_cast<uint64_t>(b) * RecordsPerBlock;
            const uint64_t count = std::min(RecordsPerBlock, n - a);
            // The records follow the 80-byte header and the 4-byte count.
            if (!file.ReadAt(84 + a * RecordSize, buffer.data(), count * RecordSize)) {
                status.store(1);
                continue;
            }
            float* out = xyz + 9 * a;
            // Of each 50-byte record only the 36 bytes of the three corners are kept; the 12-byte
            // normal before them and the 2 bytes after them are skipped.
            for (uint64_t i = 0; i < count; ++i)
                std::memcpy(out + 9 * i, buffer.data() + RecordSize * i + 12, 36);
            // Must come before the inserts: the table compares positions for equality, and a NaN
            // is not even equal to itself.
            if (!AllFinite(out, 9 * count)) {
                status.store(2);
                continue;
            }
            const uint32_t first = static_cast<uint32_t>(3 * a);
            const uint32_t last = static_cast<uint32_t>(3 * (a + count));
            constexpr uint32_t Ahead = 12;
            // Prefetching stops at the block's end, since the corners beyond it may not have been
            // read yet.
            for (uint32_t c = first; c < last; ++c) {
                if (c + Ahead < last)
                    table.Prefetch(c + Ahead);
                slot[c] = table.Insert(c);
            }
            const int64_t finished = done.fetch_add(static_cast<int64_t>(count)) + static_cast<int64_t>(count);
            // Only thread 0 gets here, so lastReported and report need no lock, while done counts
            // the blocks of all threads. With n = 10000, 4096 finished records round down to 4000
            // and give 400.
            if (progress && omp_get_thread_num() == 0) {
                const uint64_t step = static_cast<uint64_t>(finished) / 200 * 200;
                const int permille = static_cast<int>(static_cast<double>(step) / static_cast<double>(n) * 1000.0);
                if (permille != lastReported && step < n) {
                    lastReported = permille;
                    report(permille);
                }
            }
        }
    }
    if (status.load() != 0) {
        error = status.load() == 1 ? Reason("The file could not be read to its end")
                                   : Reason("The file holds a coordinate that is not a finite number");
        return false;
    }
    // Needs every insert finished, which the end of the parallel region ensures.
    table.ResolveSlots(slot, nCorners, threads);
    // Frees the corner array midway through the append; xyz dangles from then on.
    AppendFromFirstPositions(xyz, nCorners, slot, threads, mesh, [&corners]() { corners.Reset(); });
    return true;
}

}   // namespace orvena::document
