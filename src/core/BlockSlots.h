#pragma once
// Count, then place: the shell of the parallel loops that write a varying
// number of items per block of their input into one output, in the order a
// single pass over the blocks writes them. Every block first counts its
// items (of up to K kinds); prefix sums of the counts give each block its
// first slot per kind; then every block writes its items from those slots.
// The output depends on the block split alone, never on the thread count or
// on which thread takes which block.
//
// The slot table has one row per block and one more: row b holds block b's
// first slot of each kind, the last row the end of each kind. Kinds are
// numbered on in one of two orders (SlotOrder).
//
// An exception thrown by a step (a count, a growth, a place) skips the
// blocks not yet begun and is thrown again, once, when the loop has ended.

#include <omp.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

namespace orvena::core {

template <size_t K>
using BlockCounts = std::array<int64_t, K>;

// Block b's first index when [0, count) is cut into `blocks` blocks of
// nearly equal size, in order.
inline int64_t BlockFirst(int64_t count, int64_t blocks, int64_t b) { return count * b / blocks; }

enum class SlotOrder {
    // Each kind numbered on from its own first slot.
    KindsApart,
    // One sequence from first[0]: every block's items of kind 0, then every
    // block's items of kind 1, and so on (the other first slots unread).
    KindsInSequence,
};

namespace detail {

// The first exception of a team's steps; later ones are dropped.
class StepFailure {
public:
    bool Failed() const { return m_failed.load(std::memory_order_acquire); }
    void Catch()
    {
        if (!m_failed.exchange(true, std::memory_order_acq_rel))
            m_error = std::current_exception();
    }
    void Rethrow() const
    {
        if (Failed())
            std::rethrow_exception(m_error);
    }

private:
    std::atomic<bool> m_failed{false};
    std::exception_ptr m_error;
};

// Turns the counts in rows[0 .. blocks - 1] into first slots, the ends in
// rows[blocks].
template <size_t K>
void SumSlots(std::vector<BlockCounts<K>>& rows, const BlockCounts<K>& first, SlotOrder order)
{
    const size_t blocks = rows.size() - 1;
    BlockCounts<K> next = first;
    for (size_t k = 0; k < K; ++k) {
        if (order == SlotOrder::KindsInSequence && k > 0)
            next[k] = next[k - 1];
        for (size_t b = 0; b < blocks; ++b) {
            const int64_t n = rows[b][k];
            rows[b][k] = next[k];
            next[k] += n;
        }
        rows[blocks][k] = next[k];
    }
}

// The team's loop over the blocks; Wait: the threads wait for each other at
// its end (else the end of the team, which waits anyway, follows at once).
template <bool Wait, class Step>
void EachBlock(int64_t blocks, StepFailure& failure, Step& step)
{
    const auto run = [&](int64_t b) {
        if (failure.Failed())
            return;
        try {
            step(b);
        } catch (...) {
            failure.Catch();
        }
    };
    if constexpr (Wait) {
#pragma omp for schedule(dynamic, 1)
        for (int64_t b = 0; b < blocks; ++b)
            run(b);
    } else {
#pragma omp for schedule(dynamic, 1) nowait
        for (int64_t b = 0; b < blocks; ++b)
            run(b);
    }
}

}   // namespace detail

// The slot table of `blocks` blocks: count(b) gives block b's items per
// kind, on up to `threads` threads.
template <size_t K, class Count>
std::vector<BlockCounts<K>> CountBlocks(int threads, int64_t blocks, const BlockCounts<K>& first, SlotOrder order,
                                        Count count)
{
    std::vector<BlockCounts<K>> rows(static_cast<size_t>(blocks) + 1);
    auto step = [&](int64_t b) { rows[static_cast<size_t>(b)] = count(b); };
    if (threads <= 1 || blocks <= 1) {
        for (int64_t b = 0; b < blocks; ++b)
            step(b);
    } else {
        detail::StepFailure failure;
#pragma omp parallel num_threads(threads)
        detail::EachBlock<false>(blocks, failure, step);
        failure.Rethrow();
    }
    detail::SumSlots(rows, first, order);
    return rows;
}

// place(b, at) for every block of the slot table, `at` a copy of block b's
// first slots for the place step to count on; on up to `threads` threads.
template <size_t K, class Place>
void PlaceBlocks(int threads, const std::vector<BlockCounts<K>>& slots, Place place)
{
    const auto blocks = static_cast<int64_t>(slots.size()) - 1;
    auto step = [&](int64_t b) {
        BlockCounts<K> at = slots[static_cast<size_t>(b)];
        place(b, at);
    };
    if (threads <= 1 || blocks <= 1) {
        for (int64_t b = 0; b < blocks; ++b)
            step(b);
        return;
    }
    detail::StepFailure failure;
#pragma omp parallel num_threads(threads)
    detail::EachBlock<false>(blocks, failure, step);
    failure.Rethrow();
}

// Both in one team: count(b) for every block; then, on one thread, the slot
// table and grow(slots), which makes the output room for the ends; then each
// place step in turn, place(b, at) for every block as in PlaceBlocks, a
// step's blocks all done before the next step's begin. Returns the slot
// table.
template <size_t K, class Count, class Grow, class... Place>
std::vector<BlockCounts<K>> CountAndPlace(int threads, int64_t blocks, const BlockCounts<K>& first, SlotOrder order,
                                          Count count, Grow grow, Place... place)
{
    std::vector<BlockCounts<K>> rows(static_cast<size_t>(blocks) + 1);
    auto countStep = [&](int64_t b) { rows[static_cast<size_t>(b)] = count(b); };
    const auto placeStep = [&](auto& step) {
        return [&](int64_t b) {
            BlockCounts<K> at = rows[static_cast<size_t>(b)];
            step(b, at);
        };
    };
    if (threads <= 1 || blocks <= 1) {
        for (int64_t b = 0; b < blocks; ++b)
            countStep(b);
        detail::SumSlots(rows, first, order);
        grow(static_cast<const std::vector<BlockCounts<K>>&>(rows));
        const auto serial = [&](auto& step) {
            auto s = placeStep(step);
            for (int64_t b = 0; b < blocks; ++b)
                s(b);
        };
        (serial(place), ...);
        return rows;
    }
    detail::StepFailure failure;
#pragma omp parallel num_threads(threads)
    {
        detail::EachBlock<true>(blocks, failure, countStep);
#pragma omp single
        {
            if (!failure.Failed()) {
                try {
                    detail::SumSlots(rows, first, order);
                    grow(static_cast<const std::vector<BlockCounts<K>>&>(rows));
                } catch (...) {
                    failure.Catch();
                }
            }
        }
        // The last step needs no wait of its own.
        size_t steps = 0;
        const auto team = [&](auto& step) {
            auto s = placeStep(step);
            if (++steps < sizeof...(Place))
                detail::EachBlock<true>(blocks, failure, s);
            else
                detail::EachBlock<false>(blocks, failure, s);
        };
        (team(place), ...);
    }
    failure.Rethrow();
    return rows;
}

}   // namespace orvena::core
