#pragma once
// Vertex -> triangle incidence in compressed rows (one offsets array, one
// concatenated list), built on several threads with, once every row is
// sorted, exactly the result of one pass over the triangles in index order:
// every vertex's entries ascend by triangle index, and a triangle that names
// a vertex twice is listed twice, one entry after the other.
//
// Used by the adjacency (lists of triangle pointers) and by the vertex
// normals (lists of triangle indices), which must not read a possibly stale
// adjacency.

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "objects/CORVAMeshTri.h"

namespace orvena::objects::detail {

// Elements per chunk of the parallel loops. The results do not depend on the
// schedule, so the loops hand out chunks dynamically: a thread that the
// system preempts delays its chunk only, not a whole static block.
constexpr int64_t IncidenceChunk = 8192;

// Sorts one row ascending. Rows are short (the valence), so most use
// insertion sort.
template <typename Entry>
inline void SortRow(Entry* first, Entry* last)
{
    if (last - first > 32) {
        std::sort(first, last);
        return;
    }
    for (Entry* i = first + 1; i < last; ++i) {
        const Entry value = *i;
        Entry* j = i;
        while (j > first && value < j[-1]) {
            *j = j[-1];
            --j;
        }
        *j = value;
    }
}

// Fills `offsets` and `list` for triangles[0 .. nT - 1] over nP vertices,
// leaving every row in any order: the caller sorts each row with SortRow (in
// its own loop over the vertices, where the row is used next).
// `offsets` must have room for nP + 2 entries; on return offsets[0] = 0,
// offsets[v] is the start of vertex v's row, offsets[nP] = 3·nT (entry nP + 1
// is scratch). `list` must have room for 3·nT entries; the row of v holds
// entry(t) for every corner of triangle t that is v. Every corner index must
// lie in 0 .. nP - 1, and 3·nT must fit in 32 bits.
//
// Rows are scattered with atomic cursors; as a triangle's entries are equal
// and ascend with its index, the sorted rows are the ordered pass's.
template <typename Entry, typename MakeEntry>
void ScatterVertexIncidence(const CORVAMeshTri* triangles, int64_t nT, int64_t nP, int threads, int32_t* offsets,
                          Entry* list, MakeEntry entry)
{
    // Counts go two places up, so that after the prefix sum offsets[v + 1]
    // is the start of v's row: the fill then advances it to the row's end,
    // which is offsets[v + 1] of the finished table.
    std::fill(offsets, offsets + nP + 2, 0);
#pragma omp parallel for schedule(dynamic, IncidenceChunk) num_threads(threads)
    for (int64_t t = 0; t < nT; ++t) {
        const CORVAMeshTri& tri = triangles[t];
        std::atomic_ref<int32_t>(offsets[tri.i0 + 2]).fetch_add(1, std::memory_order_relaxed);
        std::atomic_ref<int32_t>(offsets[tri.i1 + 2]).fetch_add(1, std::memory_order_relaxed);
        std::atomic_ref<int32_t>(offsets[tri.i2 + 2]).fetch_add(1, std::memory_order_relaxed);
    }
    for (int64_t i = 1; i < nP + 2; ++i)
        offsets[i] += offsets[i - 1];
#pragma omp parallel for schedule(dynamic, IncidenceChunk) num_threads(threads)
    for (int64_t t = 0; t < nT; ++t) {
        const CORVAMeshTri& tri = triangles[t];
        const Entry e = entry(t);
        list[std::atomic_ref<int32_t>(offsets[tri.i0 + 1]).fetch_add(1, std::memory_order_relaxed)] = e;
        list[std::atomic_ref<int32_t>(offsets[tri.i1 + 1]).fetch_add(1, std::memory_order_relaxed)] = e;
        list[std::atomic_ref<int32_t>(offsets[tri.i2 + 1]).fetch_add(1, std::memory_order_relaxed)] = e;
    }
}

}   // namespace orvena::objects::detail
