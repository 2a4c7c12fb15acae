#pragma once
// Bits set in a 64-bit word. The build targets the x86-64 baseline, which has
// no popcount instruction: there __builtin_popcountll becomes a libgcc call
// that looks the bytes up in a table, and the grids count bits in the rank
// of every cell they visit. Eight shifts, masks and one multiply inline are
// several times faster.

#include <cstdint>

namespace orvena::core {

constexpr int PopCount64(uint64_t x)
{
    x = x - ((x >> 1) & 0x5555555555555555ull);
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0full;
    return static_cast<int>((x * 0x0101010101010101ull) >> 56);
}

}   // namespace orvena::core
