#include "objects/CORVARGBImage.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>
#include <utility>
#include <vector>

namespace {

// Pictures larger than this (8192 x 8192) are refused: a texture or CT slice
// is far smaller, and the bound keeps a corrupt header from asking for
// gigabytes.
constexpr int64_t kMaxPixels = int64_t(1) << 26;

uint32_t U32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

bool ReadAt(std::ifstream& in, uint64_t offset, void* buffer, uint64_t n)
{
    in.seekg(static_cast<std::streamoff>(offset));
    if (!in)
        return false;
    in.read(static_cast<char*>(buffer), static_cast<std::streamsize>(n));
    return in && static_cast<uint64_t>(in.gcount()) == n;
}

// A bit mask of 32-bit bitfields that selects one whole byte gives that byte;
// other masks are refused.
bool MaskByte(uint32_t mask, int& byte)
{
    for (int k = 0; k < 4; ++k) {
        if (mask == (uint32_t(0xFF) << (8 * k))) {
            byte = k;
            return true;
        }
    }
    return false;
}

// Reads a BMP of 8 bits (palette), 24 bits or 32 bits per pixel, uncompressed
// (32 bits also with byte-aligned bitfields), bottom-up or top-down, with the
// Windows information header of 40 bytes or a later variant, or the 12-byte
// core header. Every header field is checked against the file size before
// pixels are read, and only the palette and the pixel rows are read.
bool ReadBitmap(const std::filesystem::path& path, std::unique_ptr<uint8_t[]>& pixels, int32_t& width, int32_t& height)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return false;
    const uint64_t size = std::filesystem::file_size(path, ec);
    if (ec)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // File header (14 bytes) and the first 52 bytes of the information header.
    uint8_t h[66] = {};
    if (size < 14 + 12 || !ReadAt(in, 0, h, std::min<uint64_t>(size, sizeof h)))
        return false;
    if (h[0] != 'B' || h[1] != 'M')
        return false;
    const uint64_t dataOffset = U32(&h[10]);
    const uint64_t headerSize = U32(&h[14]);
    if (headerSize < 12 || 14 + headerSize > size)
        return false;

    int64_t w = 0, ht = 0;
    uint32_t planes = 0, bitCount = 0, compression = 0, coloursUsed = 0;
    uint64_t paletteEntryBytes = 4;
    if (headerSize == 12) {
        w = U16(&h[18]);
        ht = U16(&h[20]);
        planes = U16(&h[22]);
        bitCount = U16(&h[24]);
        paletteEntryBytes = 3;
    } else if (headerSize >= 40) {
        w = static_cast<int32_t>(U32(&h[18]));
        ht = static_cast<int32_t>(U32(&h[22]));
        planes = U16(&h[26]);
        bitCount = U16(&h[28]);
        compression = U32(&h[30]);
        coloursUsed = U32(&h[46]);
    } else {
        return false;
    }
    if (planes != 1 || (bitCount != 8 && bitCount != 24 && bitCount != 32))
        return false;
    // Byte order of a 32-bit pixel: blue, green, red, unused unless bitfields say otherwise.
    int redByte = 2, greenByte = 1, blueByte = 0;
    if (compression == 3 && bitCount == 32) {
        // The three masks follow a 40-byte header, or are part of a later one.
        const uint64_t masksAt = 14 + 40;
        if (masksAt + 12 > size || (headerSize == 40 && dataOffset < masksAt + 12))
            return false;
        if (!MaskByte(U32(&h[54]), redByte) || !MaskByte(U32(&h[58]), greenByte) || !MaskByte(U32(&h[62]), blueByte))
            return false;
    } else if (compression != 0) {
        return false;
    }
    // A negative height marks rows stored top row first.
    const bool topDown = ht < 0;
    if (topDown)
        ht = -ht;
    if (w <= 0 || ht <= 0 || w > kMaxPixels || ht > kMaxPixels || w * ht > kMaxPixels)
        return false;
    const uint64_t fileRowBytes = static_cast<uint64_t>(w) * (bitCount / 8u);
    const uint64_t stride = (fileRowBytes + 3u) & ~uint64_t(3);
    if (dataOffset < 14 + headerSize || dataOffset > size)
        return false;

    // The palette of an 8-bit picture lies between the headers and the pixels.
    std::vector<uint8_t> palette;
    uint64_t paletteEntries = 0;
    if (bitCount == 8) {
        paletteEntries = coloursUsed == 0 ? 256u : coloursUsed;
        const uint64_t paletteAt = 14 + headerSize + (compression == 3 ? 12u : 0u);
        if (paletteEntries > 256 || paletteAt + paletteEntries * paletteEntryBytes > dataOffset)
            return false;
        palette.resize(static_cast<size_t>(paletteEntries * paletteEntryBytes));
        if (!ReadAt(in, paletteAt, palette.data(), palette.size()))
            return false;
    }

    // The last row need not carry its padding.
    const uint64_t needed = stride * static_cast<uint64_t>(ht - 1) + fileRowBytes;
    if (needed > size - dataOffset)
        return false;
    std::vector<uint8_t> data(static_cast<size_t>(needed));
    if (!ReadAt(in, dataOffset, data.data(), needed))
        return false;

    const uint64_t rowBytes = static_cast<uint64_t>(w) * 3u;
    auto out = std::make_unique<uint8_t[]>(static_cast<size_t>(rowBytes * static_cast<uint64_t>(ht)));
    for (int64_t row = 0; row < ht; ++row) {
        // Output row 0 is the bottom row of the picture.
        const int64_t fileRow = topDown ? ht - 1 - row : row;
        const uint8_t* src = &data[stride * static_cast<uint64_t>(fileRow)];
        uint8_t* dst = out.get() + rowBytes * static_cast<uint64_t>(row);
        if (bitCount == 24) {
            for (int64_t x = 0; x < w; ++x) {
                dst[3 * x + 0] = src[3 * x + 2];
                dst[3 * x + 1] = src[3 * x + 1];
                dst[3 * x + 2] = src[3 * x + 0];
            }
        } else if (bitCount == 32) {
            for (int64_t x = 0; x < w; ++x) {
                dst[3 * x + 0] = src[4 * x + redByte];
                dst[3 * x + 1] = src[4 * x + greenByte];
                dst[3 * x + 2] = src[4 * x + blueByte];
            }
        } else {
            for (int64_t x = 0; x < w; ++x) {
                // An index past the palette marks a corrupt file.
                if (src[x] >= paletteEntries)
                    return false;
                const uint8_t* e = &palette[static_cast<size_t>(src[x] * paletteEntryBytes)];
                dst[3 * x + 0] = e[2];
                dst[3 * x + 1] = e[1];
                dst[3 * x + 2] = e[0];
            }
        }
    }
    pixels = std::move(out);
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(ht);
    return true;
}

}   // namespace

CORVARGBImage::CORVARGBImage(const std::filesystem::path& path) { LoadFromBitmapFile(path); }

std::unique_ptr<CORVARGBImage> CORVARGBImage::CreateFromBitmapFile(const std::filesystem::path& path)
{
    auto image = std::make_unique<CORVARGBImage>();
    if (!image->LoadFromBitmapFile(path))
        return nullptr;
    return image;
}

bool CORVARGBImage::LoadFromBitmapFile(const std::filesystem::path& path)
{
    FreeData();
    m_bValid = 0;
    std::unique_ptr<uint8_t[]> pixels;
    int32_t w = 0, h = 0;
    if (!ReadBitmap(path, pixels, w, h))
        return false;
    m_pData = std::move(pixels);
    m_nWidth = w;
    m_nHeight = h;
    m_bValid = 1;
    return true;
}

void CORVARGBImage::SwapRedBlue()
{
    if (!m_pData)
        return;
    const size_t n = static_cast<size_t>(m_nWidth) * static_cast<size_t>(m_nHeight);
    for (size_t i = 0; i < n; ++i)
        std::swap(m_pData[3 * i], m_pData[3 * i + 2]);
}

void CORVARGBImage::FreeData() { m_pData.reset(); }
