#pragma once
// An 8-bit grey picture written as an uncompressed 8-bit bitmap with a grey
// palette (entry i is the grey i). Pixels row-major, row 0 the bottom row.

#include <cstdint>
#include <filesystem>
#include <memory>

class CORVAGrayImage {
public:
    // Pixels allocated and zeroed.
    CORVAGrayImage(int width, int height);

    // Stores trunc(value x 256) limited to 0 ... 255.
    void SetPixel(int index, double value);
    uint8_t GetPixel(int index) const { return m_pData[index]; }
    // 1 when the whole file was written, 0 otherwise (a partial file is removed).
    int WriteBitmapFile(const std::filesystem::path& path) const;
    void FreeData();

    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    std::unique_ptr<uint8_t[]> m_pData;
};
