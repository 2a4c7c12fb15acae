/*
 * Checks the count-then-place scheme that lets blocks of items be written in parallel and still
 * land where a serial pass would put them. A count step gives each block's number of items per
 * kind, these become start slots, the output is sized from the last entry, and only then do place
 * steps write through their slots. The tests compare this with a serial pass, in separate calls
 * and in one combined call, and cover the order of several place steps and exceptions thrown in a
 * step.
 */
#include "core/BlockSlots.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using orvena::core::BlockCounts;
using orvena::core::BlockFirst;
using orvena::core::SlotOrder;

// Items 0 .. n - 1; item i is kept as kind 0 when i % 3 == 0, as kind 1 when
// i % 7 == 2 (both may hold). A serial pass lists the kept items kind by
// kind: apart, each kind from its own start, or in one sequence.
bool IsKind(int64_t i, size_t k) { return k == 0 ? i % 3 == 0 : i % 7 == 2; }

// Builds the reference without blocks or threads. Slots that no item fills hold -1, which is no
// item number, so a write into a gap or a slot left unwritten shows in the comparison.
std::vector<int64_t> SerialOutput(int64_t n, SlotOrder order, const BlockCounts<2>& first)
{
    std::vector<int64_t> out;
    if (order == SlotOrder::KindsInSequence) {
        // Only first[0] counts in this order; kind 1 begins wherever kind 0 ended.
        out.assign(static_cast<size_t>(first[0]), -1);
        for (size_t k = 0; k < 2; ++k)
            for (int64_t i = 0; i < n; ++i)
                if (IsKind(i, k))
                    out.push_back(i);
        return out;
    }
    // Kind 0 from first[0], kind 1 from first[1] (beyond kind 0's end here).
    std::vector<int64_t> kinds[2];
    for (size_t k = 0; k < 2; ++k)
        for (int64_t i = 0; i < n; ++i)
            if (IsKind(i, k))
                kinds[k].push_back(i);
    // Covers the gap between the kinds too; this needs first[1] to lie at or beyond the end of
    // kind 0.
    out.assign(static_cast<size_t>(first[1]) + kinds[1].size(), -1);
    for (size_t k = 0; k < 2; ++k)
        for (size_t j = 0; j < kinds[k].size(); ++j)
            out[static_cast<size_t>(first[k]) + j] = kinds[k][j];
    return out;
}

// Every block split, thread count and slot order gives the serial pass's
// output, from both the two-team form and the one-team form.
TEST(BlockSlots, EveryBlockSplitAndThreadCountGivesTheSerialOutput)
{
    struct Case {
        int64_t n, blocks;
    };
    // Five items in eight blocks leave some blocks empty, n = 0 leaves them all empty, and 1000 in
    // 7 or 4097 in 3 do not divide evenly.
    const Case cases[] = {{0, 1}, {0, 4}, {1, 1}, {5, 8}, {1000, 1}, {1000, 7}, {100000, 128}, {4097, 3}};
    for (const Case c : cases)
        for (const SlotOrder order : {SlotOrder::KindsApart, SlotOrder::KindsInSequence})
            for (const int threads : {1, 3, 16}) {
                // The number of multiples of 3 in 0 .. n - 1: n = 5 gives 4 / 3 + 1 = 2, for items
                // 0 and 3. Zero is handled apart because (0 - 1) / 3 + 1 would give 1.
                const int64_t kind0 = c.n == 0 ? 0 : (c.n - 1) / 3 + 1;
                // Apart, kind 1 starts 11 slots after kind 0 ends, leaving a gap that must stay
                // -1. In sequence, the -99 is a start that must have no effect, as the serial
                // reference does not read it.
                const BlockCounts<2> first = {5, order == SlotOrder::KindsApart ? 5 + kind0 + 11 : -99};
                const std::vector<int64_t> expected = SerialOutput(c.n, order, first);
                const auto count = [&](int64_t b) {
                    BlockCounts<2> counts = {0, 0};
                    // The end of a block is the first item of the next, so the ranges neither
                    // overlap nor leave items out. count and place must walk the same range with
                    // the same test, or a block would write more or fewer slots than it reserved.
                    for (int64_t i = BlockFirst(c.n, c.blocks, b); i < BlockFirst(c.n, c.blocks, b + 1); ++i)
                        for (size_t k = 0; k < 2; ++k)
                            counts[k] += IsKind(i, k);
                    return counts;
                };
                std::vector<int64_t> out;
                // at holds the block's next free slot per kind and moves on with each write.
                // Blocks write to separate slots, so out needs no lock, but it must have its full
                // size before this runs.
                const auto place = [&](int64_t b, BlockCounts<2>& at) {
                    for (int64_t i = BlockFirst(c.n, c.blocks, b); i < BlockFirst(c.n, c.blocks, b + 1); ++i)
                        for (size_t k = 0; k < 2; ++k)
                            if (IsKind(i, k))
                                out[static_cast<size_t>(at[k]++)] = i;
                };
                const std::string what = "n " + std::to_string(c.n) + ", blocks " + std::to_string(c.blocks) +
                                         ", threads " + std::to_string(threads) +
                                         (order == SlotOrder::KindsApart ? ", apart" : ", in sequence");
                const auto slots = orvena::core::CountBlocks(threads, c.blocks, first, order, count);
                // One entry more than there are blocks: the last one holds the ends of the kinds,
                // and its kind 1 value is the output size in both orders.
                ASSERT_EQ(slots.size(), static_cast<size_t>(c.blocks) + 1) << what;
                out.assign(expected.size(), -1);
                orvena::core::PlaceBlocks(threads, slots, place);
                EXPECT_EQ(out, expected) << what;
                EXPECT_EQ(slots.back()[1], static_cast<int64_t>(expected.size())) << what;

                out.clear();
                size_t grown = 0;
                // The growth step runs between counting and placing, when the total is known and
                // no block writes yet. It must run once only: a second assign would wipe slots
                // already placed.
                const auto oneTeam = orvena::core::CountAndPlace(
                    threads, c.blocks, first, order, count,
                    [&](const std::vector<BlockCounts<2>>& s) {
                        ++grown;
                        out.assign(static_cast<size_t>(s.back()[1]), -1);
                    },
                    place);
                EXPECT_EQ(grown, 1u) << what;
                EXPECT_EQ(oneTeam, slots) << what;
                EXPECT_EQ(out, expected) << what;
            }
}

// A later place step reads what every block of the step before wrote: the
// steps follow one another over all blocks.
TEST(BlockSlots, EachPlaceStepFollowsTheWholeStepBefore)
{
    const int64_t n = 50000, blocks = 64;
    std::vector<int64_t> firsts, sums;
    const auto count = [&](int64_t b) {
        return BlockCounts<1>{BlockFirst(n, blocks, b + 1) - BlockFirst(n, blocks, b)};
    };
    // With one kind starting at 0, item i lands in slot i. Both place steps start from the same
    // block slots, so the second one's at begins again at the block's first slot.
    const auto slots = orvena::core::CountAndPlace(
        16, blocks, BlockCounts<1>{0}, SlotOrder::KindsApart, count,
        [&](const std::vector<BlockCounts<1>>& s) {
            firsts.assign(static_cast<size_t>(s.back()[0]), 0);
            sums.assign(static_cast<size_t>(s.back()[0]), 0);
        },
        [&](int64_t b, BlockCounts<1>& at) {
            for (int64_t i = BlockFirst(n, blocks, b); i < BlockFirst(n, blocks, b + 1); ++i)
                firsts[static_cast<size_t>(at[0]++)] = i;
        },
        [&](int64_t b, BlockCounts<1>& at) {
            // The item mirrored from the far end was written by another block.
            for (int64_t i = BlockFirst(n, blocks, b); i < BlockFirst(n, blocks, b + 1); ++i)
                sums[static_cast<size_t>(at[0]++)] = firsts[static_cast<size_t>(n - 1 - i)] + i;
        });
    EXPECT_EQ(slots.back()[0], n);
    // The mirrored item n - 1 - i plus i gives n - 1 everywhere. Had the second step read a slot
    // still holding 0, the sum would be just i.
    for (int64_t i = 0; i < n; ++i)
        ASSERT_EQ(sums[static_cast<size_t>(i)], n - 1) << i;
}

// A throwing step skips the rest and is thrown once, after the team ends;
// a failed growth runs no place step.
TEST(BlockSlots, AThrowingStepIsThrownOnceAfterTheLoop)
{
    // One thread and eight must report the failure alike, as the exception type the step threw.
    for (const int threads : {1, 8}) {
        const auto count = [](int64_t b) {
            if (b == 5)
                throw std::runtime_error("count");
            return BlockCounts<1>{1};
        };
        EXPECT_THROW(orvena::core::CountBlocks(threads, 32, BlockCounts<1>{0}, SlotOrder::KindsApart, count),
                     std::runtime_error);
        // Atomic because the place step may run on several threads at once; it must still be 0
        // after the growth step has thrown.
        std::atomic<int> placed{0};
        EXPECT_THROW(orvena::core::CountAndPlace(
                         threads, 32, BlockCounts<1>{0}, SlotOrder::KindsApart,
                         [](int64_t) { return BlockCounts<1>{1}; },
                         [](const std::vector<BlockCounts<1>>&) { throw std::bad_alloc(); },
                         [&](int64_t, BlockCounts<1>&) { ++placed; }),
                     std::bad_alloc);
        EXPECT_EQ(placed.load(), 0);
        const auto slots = orvena::core::CountBlocks(threads, 32, BlockCounts<1>{0}, SlotOrder::KindsApart,
                                                     [](int64_t) { return BlockCounts<1>{2}; });
        EXPECT_THROW(orvena::core::PlaceBlocks(threads, slots,
                                               [](int64_t b, BlockCounts<1>&) {
                                                   // Block 31 is the last of the 32, so the throw comes
                                                   // from the far end of the range.
                                                   if (b == 31)
                                                       throw std::out_of_range("place");
                                               }),
                     std::out_of_range);
    }
}

}   // namespace
