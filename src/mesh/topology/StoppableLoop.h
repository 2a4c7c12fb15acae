#pragma once
// A parallel search loop that any of its iterations can stop: the searches
// that need only to know whether something exists end as soon as one thread
// has found it, and an exception in an iteration fails the whole search
// instead of leaving the parallel region (which would end the program).

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace orvena::mesh {

// The shared status word of the loop: its result.
constexpr int32_t LoopRunning = 0;
constexpr int32_t LoopFound = 1;
constexpr int32_t LoopFailed = -1;

// Runs body(i, thread) for i = 0 .. count - 1 on `threads` OpenMP threads in
// contiguous blocks in thread order (static schedule), so that per-thread
// results joined in thread order come out in iteration order whatever the
// count. body returns LoopFound to stop the search, anything else to go on.
// Every iteration reads the status first and does nothing once it is set.
// Returns LoopRunning when every iteration ran, LoopFound, or LoopFailed when
// an iteration threw (a failure is never replaced by a find).
template <class Body>
int32_t RunStoppableLoop(int64_t count, int threads, Body&& body)
{
    // Sequentially consistent loads and stores: a status set by one thread is
    // seen by the others at their next iteration (the flush of the status word).
    std::atomic<int32_t> status{LoopRunning};
#pragma omp parallel for schedule(static) num_threads(threads > 0 ? threads : 1)
    for (int64_t i = 0; i < count; ++i) {
        if (status.load() != LoopRunning)
            continue;
        try {
            if (body(i, omp_get_thread_num()) == LoopFound) {
                int32_t expected = LoopRunning;
                status.compare_exchange_strong(expected, LoopFound);
            }
        } catch (...) {
            status.store(LoopFailed);
        }
    }
    return status.load();
}

// As RunStoppableLoop, but the iterations go in blocks of `block` consecutive
// ones (the last block may be shorter), which the threads take as they come
// free: a thread that the system holds up, or that meets the costly part of
// the range, delays only its block, not a whole share. body(i, thread, b)
// also gets the number of i's block, so that per-block results joined in
// block order come out in iteration order whatever the count and the timing;
// `thread` numbers the team, for scratch space. Within a block the
// iterations run in order, each reading the status first. Same results as
// RunStoppableLoop.
template <class Body>
int32_t RunStoppableBlocks(int64_t count, int64_t block, int threads, Body&& body)
{
    std::atomic<int32_t> status{LoopRunning};
    const int64_t size = std::max<int64_t>(block, 1);
    const int64_t blocks = count > 0 ? (count + size - 1) / size : 0;
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads > 0 ? threads : 1)
    for (int64_t b = 0; b < blocks; ++b) {
        const int thread = omp_get_thread_num();
        const int64_t end = std::min(count, (b + 1) * size);
        for (int64_t i = b * size; i < end; ++i) {
            if (status.load() != LoopRunning)
                break;
            try {
                if (body(i, thread, b) == LoopFound) {
                    int32_t expected = LoopRunning;
                    status.compare_exchange_strong(expected, LoopFound);
                }
            } catch (...) {
                status.store(LoopFailed);
            }
        }
    }
    return status.load();
}

}   // namespace orvena::mesh
