#pragma once
// A 24-bit RGB picture read from a Windows bitmap (BMP) file of 8 (palette),
// 24 or 32 bits per pixel, stored bottom-up or top-down: three bytes R, G, B
// per pixel, rows packed without padding, bottom row of the picture first.
// The program's one bitmap reader: object textures and the CT image loader.

#include <cstdint>
#include <filesystem>
#include <memory>

class CORVARGBImage {
public:
    CORVARGBImage() = default;
    // Loads the file; the valid flag tells whether it worked.
    explicit CORVARGBImage(const std::filesystem::path& path);

    // A new image loaded from the file, or null when the file is not an
    // uncompressed 8-, 24- or 32-bit bitmap that can be read completely.
    static std::unique_ptr<CORVARGBImage> CreateFromBitmapFile(const std::filesystem::path& path);

    // Releases the pixels and loads the file again; returns the valid flag.
    bool LoadFromBitmapFile(const std::filesystem::path& path);
    // Exchanges the first and third byte of every pixel.
    void SwapRedBlue();
    void FreeData();

    std::unique_ptr<uint8_t[]> m_pData;   // width x height x 3 bytes
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    uint8_t m_bValid = 0;
};
