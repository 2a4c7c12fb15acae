#pragma once
// The parallel loop of the voxel grid's ray passes: the outer indices 0 to
// count - 1 in `blocks` contiguous blocks of nearly equal size, block b
// before block b + 1, each block's indices ascending. Block b runs on thread
// b mod (threads running), so a caller that keeps one result list per block
// and joins them in block order gets the same result for every thread count.
//
// An exception thrown by the body is caught inside the loop and becomes the
// loop's status -1; every index after it (on any thread) is then skipped.

#include <omp.h>

#include <atomic>
#include <cstdint>

namespace orvena::volume {

// First outer index of block b.
inline int32_t BlockStart(int32_t count, int32_t blocks, int32_t b)
{
    return static_cast<int32_t>(static_cast<int64_t>(count) * b / blocks);
}

// body(block, index) for every index; returns 0, or -1 when a body threw.
template <class Body>
int RunBlocks(int32_t count, int32_t blocks, int threads, Body body)
{
    std::atomic<int> status{0};
#pragma omp parallel num_threads(threads)
    {
        const int running = omp_get_num_threads();
        for (int32_t b = omp_get_thread_num(); b < blocks; b += running) {
            const int32_t to = BlockStart(count, blocks, b + 1);
            for (int32_t i = BlockStart(count, blocks, b); i < to; ++i) {
                if (status.load(std::memory_order_relaxed) != 0)
                    break;
                try {
                    body(b, i);
                } catch (...) {
                    status.store(-1);
                }
            }
        }
    }
    return status.load();
}

}   // namespace orvena::volume
