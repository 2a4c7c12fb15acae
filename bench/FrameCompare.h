#pragma once
// The frames the view benchmarks compare: colour (as 2-10-10-10 words, every
// bit a 10-bit buffer has) and depth (floats) of the current GL context's
// viewport from its origin, the count of values two frames differ in, and a
// hash of the colour.

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvena::bench {

struct Frame {
    std::vector<uint32_t> colour;
    std::vector<float> depth;
};

inline Frame ReadFrame(int width, int height)
{
    Frame f;
    f.colour.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    f.depth.resize(f.colour.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV, f.colour.data());
    glReadPixels(0, 0, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, f.depth.data());
    return f;
}

inline size_t Differences(const Frame& a, const Frame& b)
{
    size_t n = 0;
    for (size_t i = 0; i < a.colour.size(); ++i)
        n += (a.colour[i] != b.colour[i]) + (a.depth[i] != b.depth[i]);
    return n;
}

// FNV-1a over the colour words.
inline uint64_t Hash(const Frame& f)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint32_t c : f.colour)
        h = (h ^ c) * 0x100000001b3ull;
    return h;
}

}   // namespace orvena::bench
