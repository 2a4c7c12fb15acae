#include "objects/OrderedFloatSum.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvena::objects {

namespace {

constexpr size_t Block = OrderedSumBlock;
// Values count in the block sum only up to this many spacings each, so
// that the block's multiples add up without overflow.
constexpr float MaxSteps = 4194304.0f;   // 2^22
// Totals of 2^24 spacings leave the binade.
constexpr int64_t BinadeSteps = int64_t{1} << 24;

// The block's values as whole multiples of the spacing 1 / scale, added; false
// when one of them is negative, not a number, too large or a halfway case.
bool BlockSteps(const float* values, size_t count, float scale, int64_t& steps)
{
    size_t i = 0;
    int64_t total = 0;
#if defined(__SSE2__)
    const __m128 vscale = _mm_set1_ps(scale);
    const __m128 zero = _mm_setzero_ps(), limit = _mm_set1_ps(MaxSteps);
    const __m128 half = _mm_set1_ps(0.5f), minusHalf = _mm_set1_ps(-0.5f);
    __m128i sum = _mm_setzero_si128();
    __m128 bad = _mm_setzero_ps();
    for (; i + 4 <= count; i += 4) {
        const __m128 y = _mm_mul_ps(_mm_loadu_ps(values + i), vscale);
        // Rounded to the nearest whole number, ties to even (the default mode).
        const __m128i k = _mm_cvtps_epi32(y);
        const __m128 rest = _mm_sub_ps(y, _mm_cvtepi32_ps(k));
        // Not in [0, MaxSteps) (NaN included), or halfway.
        const __m128 inRange = _mm_and_ps(_mm_cmpge_ps(y, zero), _mm_cmplt_ps(y, limit));
        bad = _mm_or_ps(bad, _mm_andnot_ps(inRange, _mm_castsi128_ps(_mm_set1_epi32(-1))));
        bad = _mm_or_ps(bad, _mm_or_ps(_mm_cmpeq_ps(rest, half), _mm_cmpeq_ps(rest, minusHalf)));
        sum = _mm_add_epi32(sum, k);
    }
    if (_mm_movemask_ps(bad) != 0)
        return false;
    alignas(16) int32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), sum);
    total = int64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
#endif
    for (; i < count; ++i) {
        const float y = values[i] * scale;
        if (!(y >= 0.0f && y < MaxSteps))
            return false;
        const float k = std::nearbyint(y);
        if (y - k == 0.5f || y - k == -0.5f)
            return false;
        total += static_cast<int64_t>(k);
    }
    steps = total;
    return true;
}

}   // namespace

bool TotalBinade(float total, int& binade)
{
    if (!(total >= 1e-18f && total <= 1e30f))
        return false;
    std::frexp(total, &binade);
    return true;
}

bool BlockStepsInBinade(const float* values, size_t count, int binade, int64_t& steps)
{
    return count <= Block && BlockSteps(values, count, std::ldexp(1.0f, 24 - binade), steps);
}

bool ContinueInBinade(float total, int binade, int64_t steps, float& result)
{
    int at = 0;
    if (!TotalBinade(total, at) || at != binade)
        return false;
    const int64_t start = static_cast<int64_t>(total * std::ldexp(1.0f, 24 - binade));
    if (start + steps >= BinadeSteps)
        return false;
    result = static_cast<float>(start + steps) * std::ldexp(1.0f, binade - 24);
    return true;
}

float SumInOrder(const float* values, size_t count, float start)
{
    float sum = start;
    for (size_t i = 0; i < count;) {
        const size_t end = std::min(count, i + Block);
        // The binade [2^(e-1), 2^e) of a positive, normal, finite total, away
        // from the ends of the exponent range; spacing 2^(e-24).
        int e = 0;
        const bool fits = sum >= 1e-18f && sum <= 1e30f;
        if (fits)
            std::frexp(sum, &e);
        int64_t steps = 0;
        if (fits) {
            const float scale = std::ldexp(1.0f, 24 - e);
            const int64_t at = static_cast<int64_t>(sum * scale);
            if (BlockSteps(values + i, end - i, scale, steps) && at + steps < BinadeSteps) {
                sum = static_cast<float>(at + steps) * std::ldexp(1.0f, e - 24);
                i = end;
                continue;
            }
        }
        for (; i < end; ++i)
            sum += values[i];
    }
    return sum;
}

}   // namespace orvena::objects
