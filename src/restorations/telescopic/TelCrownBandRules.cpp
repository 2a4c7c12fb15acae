/*
 * Computes how a change at one point of a closed profile spreads to the points around it. Width
 * and angle changes use a fixed table of weights and a clamp, while a segment drag gets one factor
 * per point. Both falloffs come from the same cubic, and indices wrap through CyclicIndex, so the
 * profile has no first or last point. The table, built on first use, is the only state kept.
 */
#include "restorations/telescopic/TelCrownBandRules.h"

#include <algorithm>
#include <cmath>

namespace telcrown {

namespace {

constexpr int FalloffReach = 10;
constexpr int GapBlendPoints = 9;

// 2s^3 - 3s^2 + 1: 1 at s = 0, 0 at s = 1, flat at both.
float Smoothstep(float s) { return 2.0f * s * s * s - 3.0f * s * s + 1.0f; }

// Offset c goes to slots 2c - 1 and 2c: for c = 5 these are slots 9 and 10, both with weight 0.5.
// The array size 21 is 1 + 2 * FalloffReach and must change with it.
std::array<BandNeighbour, 21> MakeNeighbours()
{
    std::array<BandNeighbour, 21> list{};
    list[0] = {0, 1.0f};
    for (int c = 1; c <= FalloffReach; ++c) {
        const float w = Smoothstep(static_cast<float>(c) / static_cast<float>(FalloffReach));
        list[static_cast<size_t>(2 * c - 1)] = {c, w};
        list[static_cast<size_t>(2 * c)] = {-c, w};
    }
    return list;
}

}   // namespace

const std::array<BandNeighbour, 21>& BandNeighbours()
{
    static const std::array<BandNeighbour, 21> list = MakeNeighbours();
    return list;
}

// The C++ remainder keeps the sign of the index: -12 % 5 is -2, and adding 5 gives 3. count must
// not be 0.
int CyclicIndex(int index, int count)
{
    const int r = index % count;
    return r < 0 ? r + count : r;
}

// A value already outside the range is pulled in even by a change of 0: value 5 with high 4 gives
// -1.
float CutChange(float value, float change, float low, float high)
{
    if (value + change > high)
        change = high - value;
    if (value + change < low)
        change = low - value;
    return change;
}

// With 100 segments of length 1, start 0 and length 2.5, the sum first exceeds the target at k =
// 2, so points 0 to 2 get 0. Points 3 and 99 then get Smoothstep(0.8) = 0.104, and the ninth point
// on each side is back at 1.
std::vector<float> SegmentGapFactors(const std::vector<float>& segments, int start, float length, float& loopLength)
{
    const int count = static_cast<int>(segments.size());
    std::vector<float> factors(segments.size(), 1.0f);
    loopLength = 0.0f;
    if (count == 0 || length == 0.0f)
        return factors;
    const int step = length > 0.0f ? 1 : -1;
    const float target = std::fabs(length);
    float sum = 0.0f;
    int end = -1;
    for (int k = 0; k < count && end < 0; ++k) {
        // Backward, the segment from point start - k to start - k - 1 is
        // segment start - k - 1.
        const int segment = step > 0 ? CyclicIndex(start + k, count) : CyclicIndex(start - k - 1, count);
        sum += segments[static_cast<size_t>(segment)];
        if (sum > target)
            end = k;
    }
    // No partial sum exceeded the target, so a length exactly equal to the loop also counts as the
    // whole loop.
    if (end < 0) {
        loopLength = sum;
        std::fill(factors.begin(), factors.end(), 0.0f);
        return factors;
    }
    for (int k = 0; k <= end; ++k)
        factors[static_cast<size_t>(CyclicIndex(start + step * k, count))] = 0.0f;
    for (int j = 1; j <= GapBlendPoints; ++j) {
        const float f = Smoothstep(static_cast<float>(GapBlendPoints - j) / 10.0f);
        for (const int at : {start - step * j, start + step * (end + j)}) {
            float& factor = factors[static_cast<size_t>(CyclicIndex(at, count))];
            // On a short loop the two ramps can overlap or run into the gap; the minimum keeps the
            // gap's zeros and the stronger cut.
            factor = std::min(factor, f);
        }
    }
    return factors;
}

}   // namespace telcrown
