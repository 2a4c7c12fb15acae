/*
 * Checks PopCount64 against a plain shift-and-add count, on chosen words and on a fixed
 * pseudo-random sequence that repeats identically in each run.
 */
#include "core/BitCount.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Ends once no set bits are left, so zero gives 0 without entering the loop.
int CountByLoop(uint64_t x)
{
    int n = 0;
    for (; x; x >>= 1)
        n += static_cast<int>(x & 1u);
    return n;
}

// The words where a carry between the partial sums would show: empty, full,
// single top and bottom bits, alternating patterns and one byte full.
TEST(BitCount, MatchesACountBitByBit)
{
    const uint64_t words[] = {0,
                              ~uint64_t(0),
                              1,
                              uint64_t(1) << 63,
                              0x5555555555555555ull,
                              0xaaaaaaaaaaaaaaaaull,
                              0x00000000000000ffull,
                              0xff00000000000000ull,
                              0x8000000000000001ull,
                              0x0123456789abcdefull,
                              0xfffffffffffffffeull};
    for (const uint64_t w : words)
        EXPECT_EQ(orvena::core::PopCount64(w), CountByLoop(w)) << std::hex << w;
    // The xorshift steps map only zero to zero, so this nonzero start never collapses to 0.
    uint64_t x = 0x9e3779b97f4a7c15ull;
    for (int i = 0; i < 10000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        ASSERT_EQ(orvena::core::PopCount64(x), CountByLoop(x)) << std::hex << x;
        // x & (x - 1) clears the lowest set bit: 12 (1100) becomes 8 (1000), one bit fewer.
        ASSERT_EQ(orvena::core::PopCount64(x & (x - 1)), CountByLoop(x) - (x ? 1 : 0));
    }
    static_assert(orvena::core::PopCount64(~uint64_t(0)) == 64);
}

}   // namespace
