#pragma once
// Point sets for the point-cloud tests: seeded random clouds (the generator's
// raw output is mapped by hand, so the points are the same with any standard
// library), lattices with many equal distances, and byte helpers for records.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"

namespace orvena::test {

class SeededRandom {
public:
    explicit SeededRandom(uint32_t seed) : m_engine(seed) {}
    // Uniform in [lo, hi).
    float Uniform(float lo, float hi)
    {
        double u = static_cast<double>(m_engine()) / 4294967296.0;
        return static_cast<float>(lo + (hi - lo) * u);
    }
    int Index(int n) { return static_cast<int>(m_engine() % static_cast<uint32_t>(n)); }

private:
    std::mt19937 m_engine;
};

inline CORVAPt MakePt(float x, float y, float z, float nx = 0.0f, float ny = 0.0f, float nz = 0.0f, int tag = 0)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    p.nx = nx;
    p.ny = ny;
    p.nz = nz;
    p.tag = tag;
    return p;
}

// A point with only its position and tag set (normal zero, default colour).
inline CORVAPt MakeTaggedPt(float x, float y, float z, int tag = 0) { return MakePt(x, y, z, 0.0f, 0.0f, 0.0f, tag); }

// n points uniform in the box [lo, hi]^3 (per axis extents ex, ey, ez from lo).
inline void FillRandomCloud(CObjPtCloud& cloud, int n, uint32_t seed, float ex = 10.0f, float ey = 10.0f,
                            float ez = 10.0f, float lo = -5.0f)
{
    SeededRandom rnd(seed);
    for (int i = 0; i < n; ++i)
        cloud.AddPoint(MakePt(rnd.Uniform(lo, lo + ex), rnd.Uniform(lo, lo + ey), rnd.Uniform(lo, lo + ez)));
    cloud.ComputeBoundingBox();
}

inline void FillRandomCloud(CObjPointCloud& cloud, int n, uint32_t seed, float ex = 10.0f, float ey = 10.0f,
                            float ez = 10.0f, float lo = -5.0f)
{
    SeededRandom rnd(seed);
    for (int i = 0; i < n; ++i)
        cloud.AddNewPoint(rnd.Uniform(lo, lo + ex), rnd.Uniform(lo, lo + ey), rnd.Uniform(lo, lo + ez));
    cloud.ComputeBoundingBox();
}

inline float Dist2(float ax, float ay, float az, float bx, float by, float bz)
{
    float dx = ax - bx, dy = ay - by, dz = az - bz;
    return dx * dx + dy * dy + dz * dz;
}

inline std::vector<uint8_t> Bytes(std::initializer_list<int32_t> ints)
{
    std::vector<uint8_t> out;
    for (int32_t v : ints) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    }
    return out;
}

inline void AppendFloats(std::vector<uint8_t>& out, std::initializer_list<float> values)
{
    for (float v : values) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    }
}

}   // namespace orvena::test
