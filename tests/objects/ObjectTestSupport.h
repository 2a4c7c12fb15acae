#pragma once
// A concrete scene object for the tests of the object base, the object list
// and the document: it records what the base calls on it.

#include <string>

#include "objects/CORVAObject.h"

namespace orvena::test {

class TestObject : public CORVAObject {
public:
    explicit TestObject(int kind = kindPtCloud, int displayMode = dispPoints)
    {
        m_nKind = kind;
        m_nDisplayMode = displayMode;
    }

    float Pick(const float*, const float*, float tolerance2, int* pnIndex, int* pnElement, float*) override
    {
        ++pickCalls;
        lastTolerance2 = tolerance2;
        if (pnIndex)
            *pnIndex = 7;
        if (pnElement)
            *pnElement = -1;
        return pickResult;
    }
    void SetDisplayMode(int mode) override
    {
        ++setDisplayModeCalls;
        CORVAObject::SetDisplayMode(mode);
    }
    void Draw(int, int) override {}
    void GetInfo(std::string& text) override { text = "test object"; }
    bool Load(CORVAFile&) override { return true; }
    bool Save(CORVAFile&) override { return true; }
    void ComputeBoundingBox() override {}

    int pickCalls = 0;
    int setDisplayModeCalls = 0;
    float lastTolerance2 = -1.0f;
    float pickResult = 3.5f;
};

}   // namespace orvena::test

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace orvena::test {

// Writes an uncompressed 24-bit BMP. `rgb` holds the picture's rows bottom
// row first, three bytes R, G, B per pixel, packed; the file stores them
// bottom-up (positive height) or top-down (negative height), each row padded
// to 4 bytes.
inline void WriteBmp24(const std::filesystem::path& path, int width, int height, const std::vector<uint8_t>& rgb,
                       bool topDown = false)
{
    const uint32_t stride = (static_cast<uint32_t>(width) * 3u + 3u) & ~3u;
    const uint32_t dataSize = stride * static_cast<uint32_t>(height);
    std::vector<uint8_t> f;
    auto u16 = [&](uint32_t v) {
        f.push_back(uint8_t(v));
        f.push_back(uint8_t(v >> 8));
    };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    f.push_back('B');
    f.push_back('M');
    u32(54 + dataSize);
    u32(0);
    u32(54);
    u32(40);
    u32(static_cast<uint32_t>(width));
    u32(static_cast<uint32_t>(topDown ? -height : height));
    u16(1);
    u16(24);
    u32(0);
    u32(dataSize);
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    for (int i = 0; i < height; ++i) {
        const int row = topDown ? height - 1 - i : i;
        const uint8_t* src = &rgb[static_cast<size_t>(row) * width * 3];
        for (int x = 0; x < width; ++x) {
            f.push_back(src[3 * x + 2]);
            f.push_back(src[3 * x + 1]);
            f.push_back(src[3 * x + 0]);
        }
        for (uint32_t pad = static_cast<uint32_t>(width) * 3u; pad < stride; ++pad)
            f.push_back(0xEE);
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
}

// A picture whose every byte differs from its neighbours: pixel (x, y) =
// (10x + 1, 20y + 2, x + y + 3).
inline std::vector<uint8_t> TestPicture(int width, int height)
{
    std::vector<uint8_t> rgb;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            rgb.push_back(uint8_t(10 * x + 1));
            rgb.push_back(uint8_t(20 * y + 2));
            rgb.push_back(uint8_t(x + y + 3));
        }
    return rgb;
}

}   // namespace orvena::test
