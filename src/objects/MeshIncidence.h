#pragma once
// Vertex -> triangle incidence in compressed rows (one offsets array, one
// concatenated list), built on several threads with exactly the result of
// one pass over the triangles in index order: every vertex's entries ascend
// by triangle index, and a triangle that names a vertex twice is listed
// twice, one entry after the other.
//
// Used by the adjacency (lists of triangle pointers) and by the vertex
// normals (lists of triangle indices), which must not read a possibly stale
// adjacency.

#include <omp.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "core/CORVAMathCore.h"
#include "core/CORVAPt.h"
#include "objects/CORVAMeshTri.h"

namespace orvena::objects::detail {

// Asks for transparent huge pages under fresh, still untouched storage of
// 8 MB or more. The incidence tables of a few million triangles are first
// written by all threads at once; on small pages their faults contend for
// the same page-table locks and cost more than the sort. The system may
// refuse; nothing else changes.
inline void AskHugePages(const void* data, size_t bytes)
{
    constexpr uintptr_t HugePage = uintptr_t{2} << 20;
    if (!data || bytes < 4 * HugePage)
        return;
    const auto start = reinterpret_cast<uintptr_t>(data);
    const uintptr_t from = (start + HugePage - 1) & ~(HugePage - 1), to = (start + bytes) & ~(HugePage - 1);
    if (to > from)
        (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

// Elements per chunk of the parallel loops over vertices: about four chunks
// per thread, from 256 to 8192. The results do not depend on the schedule,
// so the loops hand out chunks dynamically: a thread that the system
// preempts delays its chunk only, not a whole static block.
constexpr int64_t IncidenceChunk = 8192;
inline int64_t VertexChunk(int64_t n, int threads)
{
    return std::clamp<int64_t>(n / (4 * static_cast<int64_t>(std::max(threads, 1))), 256, IncidenceChunk);
}

// A vertex's normal from its incidence row: its triangles' normals summed in
// row order, then made unit length (all zero where they cancel). Every pass
// that sets vertex normals from the rows calls this, so each gives the same
// bits.
inline void SetNormalFromTriangles(const CORVAMathCore& math, CORVAMeshTri* const* row, int count, CORVAPt& p)
{
    float sx = 0.0f, sy = 0.0f, sz = 0.0f;
    for (int k = 0; k < count; ++k) {
        sx += row[k]->nx;
        sy += row[k]->ny;
        sz += row[k]->nz;
    }
    math.Normalize(sx, sy, sz);
    p.nx = sx;
    p.ny = sy;
    p.nz = sz;
}

// Fills `offsets` and `list` for triangles[0 .. nT - 1] over nP vertices.
// `offsets` must have room for nP + 1 entries; on return offsets[v] is the
// start of vertex v's row and offsets[nP] = 3·nT. `list` must have room for
// 3·nT entries; the row of v holds entry(t) for every corner of triangle t
// that is v, ascending by t. Every corner index must lie in 0 .. nP - 1, and
// 3·nT must fit in 31 bits.
//
// A counting sort in two levels, without atomic operations: each block of
// triangles sorts its corners into buckets of consecutive vertices (its own
// counts and cursors); then each bucket, on one thread, sorts its corners by
// vertex. Both steps keep the order they
// found, and blocks are taken in triangle order, so every row comes out
// ascending.
template <typename Entry, typename MakeEntry>
void BuildVertexIncidence(const CORVAMeshTri* triangles, int64_t nT, int64_t nP, int threads, int32_t* offsets,
                          Entry* list, MakeEntry entry)
{
    // The two-level sort reads the triangles once more and writes every
    // corner twice: about three single passes' work. Measured on 1.3 M
    // triangles (best of five): 2 threads 0.65x the single pass's speed, 4
    // about 1.1x, 8 1.8x, 16 2.5x; below six threads the single pass runs.
    constexpr int LeastSortThreads = 6;
    if (threads < LeastSortThreads || nT == 0) {
        // Count, prefix sum, fill with offsets[v] as v's cursor (it ends at
        // v's row end, the next row's start), then shift back by one.
        std::fill(offsets, offsets + nP + 1, 0);
        for (int64_t t = 0; t < nT; ++t) {
            const CORVAMeshTri& tri = triangles[t];
            ++offsets[tri.i0 + 1];
            ++offsets[tri.i1 + 1];
            ++offsets[tri.i2 + 1];
        }
        for (int64_t v = 1; v <= nP; ++v)
            offsets[v] += offsets[v - 1];
        for (int64_t t = 0; t < nT; ++t) {
            const CORVAMeshTri& tri = triangles[t];
            const Entry e = entry(t);
            list[offsets[tri.i0]++] = e;
            list[offsets[tri.i1]++] = e;
            list[offsets[tri.i2]++] = e;
        }
        for (int64_t v = nP; v >= 1; --v)
            offsets[v] = offsets[v - 1];
        offsets[0] = 0;
        return;
    }

    // Buckets of about 2048 vertices keep a bucket's counts and rows in the
    // cache; at least 8 per thread for an even load. Blocks of triangles,
    // about four per thread, are handed out as threads come free (a thread
    // the system preempts delays one block, not a pass); their order, not
    // the thread that takes them, fixes where their corners go.
    // A bucket holds a power of two of vertices: a corner's bucket is a
    // shift, not a division.
    const int64_t wanted = std::clamp<int64_t>((nP + 8 * threads - 1) / (8 * threads), 256, 2048);
    int shift = 8;
    while (shift < 11 && (int64_t{1} << (shift + 1)) <= wanted)
        ++shift;
    const int64_t perBucket = int64_t{1} << shift;
    const int64_t nBuckets = std::max<int64_t>(1, (nP + perBucket - 1) >> shift);
    constexpr int64_t TrianglesPerBlock = 16384;
    const int64_t nBlocks = std::clamp<int64_t>(nT / TrianglesPerBlock, 1, 4 * static_cast<int64_t>(threads));
    auto blockBegin = [nT, nBlocks](int64_t b) { return nT * b / nBlocks; };

    // counts[b * nBuckets + k]: corners of block b in bucket k, then the
    // block's first place in the bucketed corner list.
    std::vector<int64_t> counts(static_cast<size_t>(nBlocks * nBuckets), 0);
    std::vector<int64_t> bucketStart(static_cast<size_t>(nBuckets) + 1, 0);
    // Corner codes 3·t + slot, bucket after bucket, and beside each the
    // corner's vertex within its bucket (below 2048), so that the bucket
    // pass reads them in order and never the triangles. Entries of eight
    // bytes or more hold the pair in the list's own storage, where the
    // bucket's rows will lie (each bucket takes its pairs aside before it
    // fills its rows): no fresh pages for two more tables of 3·nT. Smaller
    // entries get the two arrays. Uninitialised: every entry is written once.
    constexpr bool InList = sizeof(Entry) >= sizeof(uint64_t) && std::is_trivially_copyable_v<Entry>;
    std::unique_ptr<uint32_t[]> bucketed(InList ? nullptr : new uint32_t[3 * static_cast<size_t>(nT)]);
    std::unique_ptr<uint16_t[]> inBucket(InList ? nullptr : new uint16_t[3 * static_cast<size_t>(nT)]);
    uint32_t* codes = bucketed.get();
    uint16_t* locals = inBucket.get();
    if constexpr (!InList) {
        AskHugePages(codes, 3 * static_cast<size_t>(nT) * sizeof(uint32_t));
        AskHugePages(locals, 3 * static_cast<size_t>(nT) * sizeof(uint16_t));
    }
    auto* const pairs = reinterpret_cast<unsigned char*>(list);

#pragma omp parallel num_threads(threads)
    {
#pragma omp for schedule(dynamic, 1)
        for (int64_t b = 0; b < nBlocks; ++b) {
            int64_t* c = counts.data() + b * nBuckets;
            for (int64_t t = blockBegin(b); t < blockBegin(b + 1); ++t) {
                const CORVAMeshTri& tri = triangles[t];
                ++c[tri.i0 >> shift];
                ++c[tri.i1 >> shift];
                ++c[tri.i2 >> shift];
            }
        }
#pragma omp single
        {
            int64_t sum = 0;
            for (int64_t k = 0; k < nBuckets; ++k) {
                bucketStart[static_cast<size_t>(k)] = sum;
                for (int64_t b = 0; b < nBlocks; ++b) {
                    int64_t& c = counts[static_cast<size_t>(b * nBuckets + k)];
                    const int64_t n = c;
                    c = sum;
                    sum += n;
                }
            }
            bucketStart[static_cast<size_t>(nBuckets)] = sum;
        }
#pragma omp for schedule(dynamic, 1)
        for (int64_t b = 0; b < nBlocks; ++b) {
            int64_t* cursor = counts.data() + b * nBuckets;
            for (int64_t t = blockBegin(b); t < blockBegin(b + 1); ++t) {
                const CORVAMeshTri& tri = triangles[t];
                const uint32_t code = static_cast<uint32_t>(3 * t);
                const int32_t corner[3] = {tri.i0, tri.i1, tri.i2};
                for (int c = 0; c < 3; ++c) {
                    const int64_t at = cursor[corner[c] >> shift]++;
                    if constexpr (InList) {
                        const uint64_t pair = (code + static_cast<uint32_t>(c)) |
                                              (static_cast<uint64_t>(corner[c] & (perBucket - 1)) << 32);
                        std::memcpy(pairs + static_cast<size_t>(at) * sizeof(Entry), &pair, sizeof pair);
                    } else {
                        codes[at] = code + static_cast<uint32_t>(c);
                        locals[at] = static_cast<uint16_t>(corner[c] & (perBucket - 1));
                    }
                }
            }
        }
        // Each bucket counts its vertices' corners, places its rows (the
        // bucket's corners are its rows' entries, so the rows start at the
        // bucket's start) and fills them in the order found.
        std::vector<int32_t> local(static_cast<size_t>(perBucket) + 1);
        std::vector<uint64_t> aside;
#pragma omp for schedule(dynamic, 1)
        for (int64_t k = 0; k < nBuckets; ++k) {
            const int64_t v0 = k * perBucket;
            const int64_t nv = std::min(perBucket, nP - v0);
            const int64_t from = bucketStart[static_cast<size_t>(k)], to = bucketStart[static_cast<size_t>(k) + 1];
            std::fill(local.begin(), local.begin() + nv + 1, 0);
            if constexpr (InList) {
                aside.resize(static_cast<size_t>(to - from));
                for (int64_t p = from; p < to; ++p)
                    std::memcpy(&aside[static_cast<size_t>(p - from)], pairs + static_cast<size_t>(p) * sizeof(Entry),
                                sizeof(uint64_t));
                for (const uint64_t pair : aside)
                    ++local[pair >> 32];
            } else {
                for (int64_t p = from; p < to; ++p)
                    ++local[locals[p]];
            }
            int32_t at = static_cast<int32_t>(from);
            for (int64_t i = 0; i < nv; ++i) {
                const int32_t c = local[static_cast<size_t>(i)];
                local[static_cast<size_t>(i)] = at;
                offsets[v0 + i] = at;
                at += c;
            }
            if constexpr (InList) {
                for (const uint64_t pair : aside)
                    list[local[pair >> 32]++] = entry(static_cast<int64_t>((pair & 0xFFFFFFFFu) / 3));
            } else {
                for (int64_t p = from; p < to; ++p)
                    list[local[locals[p]]++] = entry(static_cast<int64_t>(codes[p] / 3));
            }
        }
    }
    offsets[nP] = static_cast<int32_t>(3 * nT);
}

}   // namespace orvena::objects::detail
