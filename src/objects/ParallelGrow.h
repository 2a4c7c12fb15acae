#pragma once
// Growing large vectors on many threads. A vector that grows into fresh
// memory takes a page fault for every 4 KB it fills, and on one thread those
// faults, not the fill, bound the time (a 36 MB vector: about 13 ms against
// 4 ms). Here the threads first touch the new pages, then the vector grows
// as resize / assign grow it: the same elements, the same values.

#include <omp.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvena::objects {

// Below this many bytes of new storage the threads are not woken.
constexpr size_t ParallelGrowBytes = size_t(1) << 20;

// Makes room for n elements and lets `threads` threads touch the pages past
// the current elements. The storage there holds no elements yet: a byte
// written there is overwritten when the vector grows into it.
template <class T>
void PrepareGrowth(std::vector<T>& v, size_t n, int threads)
{
    if (threads <= 1 || n <= v.size() || (n - v.size()) * sizeof(T) < ParallelGrowBytes)
        return;
    v.reserve(n);
    unsigned char* const raw = reinterpret_cast<unsigned char*>(v.data());
    const int64_t from = static_cast<int64_t>(v.size() * sizeof(T));
    const int64_t to = static_cast<int64_t>(n * sizeof(T));
    constexpr int64_t Page = 4096;
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t at = from; at < to; at += Page)
        raw[at] = 0;
}

// v.resize(n), the new pages first touched on `threads` threads.
template <class T>
void ResizeParallel(std::vector<T>& v, size_t n, int threads)
{
    PrepareGrowth(v, n, threads);
    v.resize(n);
}

// v.assign(n, value), the new pages first touched on `threads` threads.
template <class T>
void AssignParallel(std::vector<T>& v, size_t n, const T& value, int threads)
{
    if (n > v.capacity()) {
        v.clear();
        PrepareGrowth(v, n, threads);
    }
    v.assign(n, value);
}

}   // namespace orvena::objects
