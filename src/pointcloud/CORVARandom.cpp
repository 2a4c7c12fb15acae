#include "pointcloud/CORVARandom.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace {

// PCG32 (O'Neill, "PCG: A family of simple fast space-efficient statistically
// good algorithms for random number generation", XSH RR output), reduced to
// its top 15 bits. Fixed multiplier and increment, so a seed gives the same
// sequence on every platform.
constexpr uint64_t kMultiplier = 6364136223846793005ull;
constexpr uint64_t kIncrement = 1442695040888963407ull;

constexpr uint64_t Step(uint64_t state) { return state * kMultiplier + kIncrement; }

uint32_t Output(uint64_t state)
{
    const uint32_t xorshifted = static_cast<uint32_t>(((state >> 18u) ^ state) >> 27u);
    const uint32_t rot = static_cast<uint32_t>(state >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

constexpr uint64_t SeededState(unsigned int seed) { return Step(Step(0) + seed); }

// Like the run-time library's generator, an unseeded thread behaves as if
// seeded with 1.
constinit thread_local uint64_t t_state = SeededState(1);

}   // namespace

void CORVARandom::SeedGenerator(unsigned int seed) { t_state = SeededState(seed); }

uint64_t CORVARandom::GeneratorState() { return t_state; }

void CORVARandom::SetGeneratorState(uint64_t state) { t_state = state; }

int CORVARandom::NextRaw()
{
    const uint64_t old = t_state;
    t_state = Step(old);
    return static_cast<int>(Output(old) >> 17u);
}

void CORVARandom::DrawDirection(float* direction)
{
    constexpr float pi = std::numbers::pi_v<float>;
    constexpr float rawMax = static_cast<float>(RawMax);
    const float azimuth = static_cast<float>(NextRaw()) * 2.0f * pi / rawMax - pi;
    const float polar = static_cast<float>(NextRaw()) * pi / rawMax;
    direction[0] = std::sin(polar) * std::cos(azimuth);
    direction[1] = std::sin(polar) * std::sin(azimuth);
    direction[2] = std::cos(polar);
}

CORVARandom::CORVARandom(int n, int seed)
{
    SeedGenerator(seed < 0 ? 1u : static_cast<unsigned int>(seed));
    SetRange(n);
}

CORVARandom::~CORVARandom() {}

void CORVARandom::SetRange(int n)
{
    m_nRange = n < 1 ? 1 : n;
    m_dScale = m_nRange <= RawMax ? 32768.0 / m_nRange : 1073741824.0 / m_nRange;
}

double CORVARandom::Reset(int n)
{
    m_DrawnSet.clear();
    SetRange(n);
    return m_dScale;
}

int CORVARandom::Draw()
{
    double raw;
    if (m_nRange <= RawMax) {
        raw = NextRaw();
    } else {
        const int high = NextRaw();
        raw = static_cast<double>(high) * 32768.0 + NextRaw();
    }
    // raw < 32768 (or 2^30), so raw / scale = raw·n / 32768 lies below n; the
    // clamp only guards the rounding of the division.
    const int value = static_cast<int>(raw / m_dScale);
    return value < m_nRange ? value : m_nRange - 1;
}

int CORVARandom::DrawUnique()
{
    if (static_cast<int64_t>(m_DrawnSet.size()) >= m_nRange)
        m_DrawnSet.clear();
    for (;;) {
        const int value = Draw();
        if (m_DrawnSet.insert(value).second)
            return value;
    }
}
