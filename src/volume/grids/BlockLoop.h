#pragma once
// The parallel loop of the voxel grid's ray passes: the outer indices 0 to
// count - 1 in `blocks` contiguous blocks of nearly equal size, block b
// before block b + 1, each block's indices ascending. The threads take the
// blocks in block order as they come free (a block whose lines meet much of
// the surface, or a thread the system holds up, delays no other block's
// start), so a caller that keeps one result list per block and joins them in
// block order gets the same result for every thread count and timing.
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
    std::atomic<int32_t> next{0};
#pragma omp parallel num_threads(threads)
    {
        for (int32_t b = next.fetch_add(1); b < blocks; b = next.fetch_add(1)) {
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
