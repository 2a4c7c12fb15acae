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

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "objects/CORVAMeshTri.h"

namespace orvena::objects::detail {

// Elements per chunk of the parallel loops over vertices: about four chunks
// per thread, from 256 to 8192. The results do not depend on the schedule,
// so the loops hand out chunks dynamically: a thread that the system
// preempts delays its chunk only, not a whole static block.
constexpr int64_t IncidenceChunk = 8192;
inline int64_t VertexChunk(int64_t n, int threads)
{
    return std::clamp<int64_t>(n / (4 * static_cast<int64_t>(std::max(threads, 1))), 256, IncidenceChunk);
}

// Fills `offsets` and `list` for triangles[0 .. nT - 1] over nP vertices.
// `offsets` must have room for nP + 1 entries; on return offsets[v] is the
// start of vertex v's row and offsets[nP] = 3·nT. `list` must have room for
// 3·nT entries; the row of v holds entry(t) for every corner of triangle t
// that is v, ascending by t. Every corner index must lie in 0 .. nP - 1, and
// 3·nT must fit in 31 bits.
//
// A counting sort in two levels, without atomic operations: each thread
// takes a block of triangles and sorts its corners into buckets of
// consecutive vertices (its own counts and cursors); then each bucket, on
// one thread, sorts its corners by vertex. Both steps keep the order they
// found, and blocks are taken in triangle order, so every row comes out
// ascending.
template <typename Entry, typename MakeEntry>
void BuildVertexIncidence(const CORVAMeshTri* triangles, int64_t nT, int64_t nP, int threads, int32_t* offsets,
                          Entry* list, MakeEntry entry)
{
    if (threads <= 1 || nT == 0) {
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
    // cache; at least 8 per thread for an even load.
    const int64_t perBucket = std::max<int64_t>(256, std::min<int64_t>(2048, (nP + 8 * threads - 1) / (8 * threads)));
    const int64_t nBuckets = std::max<int64_t>(1, (nP + perBucket - 1) / perBucket);
    const int64_t nBlocks = threads;
    auto blockBegin = [nT, nBlocks](int64_t b) { return nT * b / nBlocks; };

    // counts[b * nBuckets + k]: corners of block b in bucket k, then the
    // block's first place in the bucketed corner list.
    std::vector<int64_t> counts(static_cast<size_t>(nBlocks * nBuckets), 0);
    std::vector<int64_t> bucketStart(static_cast<size_t>(nBuckets) + 1, 0);
    // Corner codes 3·t + slot, bucket after bucket.
    std::unique_ptr<uint32_t[]> bucketed(new uint32_t[3 * static_cast<size_t>(nT)]);
    uint32_t* codes = bucketed.get();

#pragma omp parallel num_threads(threads)
    {
#pragma omp for schedule(static, 1)
        for (int64_t b = 0; b < nBlocks; ++b) {
            int64_t* c = counts.data() + b * nBuckets;
            for (int64_t t = blockBegin(b); t < blockBegin(b + 1); ++t) {
                const CORVAMeshTri& tri = triangles[t];
                ++c[tri.i0 / perBucket];
                ++c[tri.i1 / perBucket];
                ++c[tri.i2 / perBucket];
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
#pragma omp for schedule(static, 1)
        for (int64_t b = 0; b < nBlocks; ++b) {
            int64_t* cursor = counts.data() + b * nBuckets;
            for (int64_t t = blockBegin(b); t < blockBegin(b + 1); ++t) {
                const CORVAMeshTri& tri = triangles[t];
                const uint32_t code = static_cast<uint32_t>(3 * t);
                codes[cursor[tri.i0 / perBucket]++] = code;
                codes[cursor[tri.i1 / perBucket]++] = code + 1;
                codes[cursor[tri.i2 / perBucket]++] = code + 2;
            }
        }
        // Each bucket counts its vertices' corners, places its rows (the
        // bucket's corners are its rows' entries, so the rows start at the
        // bucket's start) and fills them in the order found.
        std::vector<int32_t> local(static_cast<size_t>(perBucket) + 1);
#pragma omp for schedule(dynamic, 1)
        for (int64_t k = 0; k < nBuckets; ++k) {
            const int64_t v0 = k * perBucket;
            const int64_t nv = std::min(perBucket, nP - v0);
            const uint32_t* first = codes + bucketStart[static_cast<size_t>(k)];
            const uint32_t* last = codes + bucketStart[static_cast<size_t>(k) + 1];
            auto slot = [triangles, v0](uint32_t code) {
                return static_cast<size_t>(triangles[code / 3].Corner(static_cast<int>(code % 3)) - v0);
            };
            std::fill(local.begin(), local.begin() + nv + 1, 0);
            for (const uint32_t* p = first; p < last; ++p)
                ++local[slot(*p)];
            int32_t at = static_cast<int32_t>(bucketStart[static_cast<size_t>(k)]);
            for (int64_t i = 0; i < nv; ++i) {
                const int32_t c = local[static_cast<size_t>(i)];
                local[static_cast<size_t>(i)] = at;
                offsets[v0 + i] = at;
                at += c;
            }
            for (const uint32_t* p = first; p < last; ++p)
                list[local[slot(*p)]++] = entry(static_cast<int64_t>(*p / 3));
        }
    }
    offsets[nP] = static_cast<int32_t>(3 * nT);
}

}   // namespace orvena::objects::detail
