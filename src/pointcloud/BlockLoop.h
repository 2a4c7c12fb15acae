#pragma once
// A parallel loop over points whose outputs come out in point order for any
// thread count: each thread works through one contiguous block of points into
// a vector of its own, and the vectors are joined in thread order.

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <vector>

namespace orvena::pointcloud {

// Where the blocks of the last CollectInBlocks lie: block b covered points
// firstPoint[b] .. firstPoint[b + 1] - 1 and its output starts at start[b]
// of the joined vector (both with one entry more than blocks).
struct BlockLayout {
    std::vector<size_t> firstPoint;
    std::vector<size_t> start;
};

// Runs body(i, out, thread) for i = 0 .. n - 1 on `threads` threads and
// assigns the joined outputs to `joined`. A body returns false to stop the
// whole loop: then nothing is joined and the result is false. An exception
// in a body stops the loop and is rethrown after it. `capacity` is an
// estimate of the joined size. The joined vector is sized, then filled by
// all threads: with DefaultInitAllocator its pages are first written there.
template <class T, class Alloc, class Body>
bool CollectInBlocks(size_t n, int threads, size_t capacity, std::vector<T, Alloc>& joined, BlockLayout& layout,
                     Body&& body)
{
    threads = std::max(threads, 1);
    std::vector<std::vector<T, Alloc>> blocks(static_cast<size_t>(threads));
    layout.firstPoint.assign(static_cast<size_t>(threads) + 1, n);
    layout.start.assign(static_cast<size_t>(threads) + 1, 0);
    std::exception_ptr failure;
    std::atomic<bool> stop{false};
    bool stopped = false;
#pragma omp parallel num_threads(threads)
    {
        const int t = omp_get_thread_num();
        const auto count = static_cast<size_t>(omp_get_num_threads());
        const size_t first = n * static_cast<size_t>(t) / count;
        const size_t last = n * static_cast<size_t>(t + 1) / count;
        layout.firstPoint[static_cast<size_t>(t)] = first;
        try {
            std::vector<T, Alloc>& out = blocks[static_cast<size_t>(t)];
            out.reserve(capacity / count);
            for (size_t i = first; i < last && !stop.load(std::memory_order_relaxed); ++i)
                if (!body(i, out, t)) {
                    stop.store(true);
#pragma omp atomic write
                    stopped = true;
                }
        } catch (...) {
#pragma omp critical(orvena_block_loop_failure)
            if (!failure)
                failure = std::current_exception();
            stop.store(true);
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    if (stopped)
        return false;
    for (size_t b = 0; b < blocks.size(); ++b)
        layout.start[b + 1] = layout.start[b] + blocks[b].size();
    // One block is the result as it stands: no second copy of it.
    if (blocks.size() == 1) {
        joined.swap(blocks[0]);
        return true;
    }
    joined.resize(layout.start.back());
#pragma omp parallel for schedule(static, 1) num_threads(threads)
    for (int b = 0; b < threads; ++b) {
        std::vector<T, Alloc>& block = blocks[static_cast<size_t>(b)];
        std::copy(block.begin(), block.end(),
                  joined.begin() + static_cast<std::ptrdiff_t>(layout.start[static_cast<size_t>(b)]));
        std::vector<T, Alloc>().swap(block);
    }
    return true;
}

}   // namespace orvena::pointcloud
