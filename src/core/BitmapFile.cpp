/*
 * Writes and reads uncompressed Windows bitmaps by assembling the header byte by byte and passing
 * the pixel rows through. The two writers check sizes first, build the header in memory, then
 * stream header and rows and delete the file if the stream reports an error. The reader accepts
 * only the 24-bit form and fills its result after the last check has passed.
 */
#include "core/BitmapFile.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>
#include <vector>

namespace orvena::core {
namespace {

constexpr int kFileHeaderBytes = 14;
constexpr int kInfoHeaderBytes = 40;
constexpr int kHeaderBytes = kFileHeaderBytes + kInfoHeaderBytes;

// Storing through shifts gives little-endian bytes on any host and needs no alignment of p.
void Put16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
}

uint32_t Get16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8); }

// Widening to unsigned before the shift keeps a top byte of 0x80 or more out of the sign bit of an
// int.
uint32_t Get32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

}   // namespace

// Adding 3 before the integer division rounds up: width 5 needs 15 bytes, and (15 + 3) / 4 * 4
// gives 16.
int BitmapRowLength(int width) { return width > 0 ? ((3 * width + 3) / 4) * 4 : 0; }

// ReadBitmapFile derives the row length from the width, so rows come back unchanged only if
// rowLength equals BitmapRowLength(width).
bool WriteBitmapFile(const std::filesystem::path& path, int width, int height, int rowLength, const uint8_t* pixels)
{
    if (width <= 0 || height <= 0 || !pixels)
        return false;
    // Comparing in 64 bits avoids overflow of 3 * width, and it turns away a negative rowLength
    // before the unsigned cast below.
    if (static_cast<int64_t>(rowLength) < 3 * static_cast<int64_t>(width))
        return false;
    const uint64_t imageBytes = static_cast<uint64_t>(rowLength) * static_cast<uint64_t>(height);
    // The size fields in the header hold 32 bits, so header and pixels together must fit.
    if (imageBytes + kHeaderBytes > std::numeric_limits<uint32_t>::max())
        return false;

    std::array<uint8_t, kHeaderBytes> header{};
    header[0] = 'B';
    header[1] = 'M';
    Put32(&header[2], static_cast<uint32_t>(kHeaderBytes + imageBytes));
    Put32(&header[10], kHeaderBytes);
    Put32(&header[14], kInfoHeaderBytes);
    Put32(&header[18], static_cast<uint32_t>(width));
    // A positive height declares the rows as bottom-up.
    Put32(&header[22], static_cast<uint32_t>(height));
    Put16(&header[26], 1);
    Put16(&header[28], 24);
    Put32(&header[30], 0);
    Put32(&header[34], static_cast<uint32_t>(imageBytes));

    bool ok = false;
    {
        // The inner scope closes the stream before the removal below, because Windows does not
        // normally delete a file that is still open.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(reinterpret_cast<const char*>(header.data()), header.size());
        out.write(reinterpret_cast<const char*>(pixels), static_cast<std::streamsize>(imageBytes));
        // Buffered data may fail only when it is flushed, so the stream state is sampled
        // afterwards.
        out.flush();
        ok = static_cast<bool>(out);
    }
    if (!ok) {
        // The error_code overload keeps a failed removal from throwing; the caller still gets
        // false.
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
    return ok;
}

bool ReadBitmapFile(const std::filesystem::path& path, BitmapImage& image)
{
    // Resetting first means that a failed read leaves an empty image, not the previous one.
    image = BitmapImage{};
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::array<uint8_t, kHeaderBytes> header{};
    if (!in.read(reinterpret_cast<char*>(header.data()), header.size()))
        return false;
    if (header[0] != 'B' || header[1] != 'M')
        return false;
    const uint32_t offset = Get32(&header[10]);
    const int32_t width = static_cast<int32_t>(Get32(&header[18]));
    const int32_t height = static_cast<int32_t>(Get32(&header[22]));
    // Longer info headers pass, since the pixel data is found through the stored offset. Top-down
    // files carry a negative height and are refused by the sign test.
    if (Get32(&header[14]) < kInfoHeaderBytes || Get16(&header[28]) != 24 || Get32(&header[30]) != 0 || width <= 0 ||
        height <= 0 || offset < kHeaderBytes)
        return false;
    const int rowLength = BitmapRowLength(width);
    const uint64_t imageBytes = static_cast<uint64_t>(rowLength) * static_cast<uint64_t>(height);
    in.seekg(offset);
    std::vector<uint8_t> rows(imageBytes);
    if (!in.read(reinterpret_cast<char*>(rows.data()), static_cast<std::streamsize>(imageBytes)))
        return false;
    image.width = width;
    image.height = height;
    image.rowLength = rowLength;
    // The stored file size is handed on as read and is not compared with the real length.
    image.fileSizeField = Get32(&header[2]);
    image.rows = std::move(rows);
    return true;
}

bool WriteGreyBitmapFile(const std::filesystem::path& path, int width, int height, const uint8_t* pixels)
{
    if (width <= 0 || height <= 0 || !pixels)
        return false;
    constexpr uint32_t kPaletteBytes = 256 * 4;
    // The outer modulo turns 4 into 0 for widths that are already aligned: width 8 needs no
    // padding, width 5 needs 3 bytes.
    const uint64_t padding = (4 - static_cast<uint64_t>(width) % 4) % 4;
    const uint64_t rowLength = static_cast<uint64_t>(width) + padding;
    const uint64_t imageBytes = rowLength * static_cast<uint64_t>(height);
    if (imageBytes + kHeaderBytes + kPaletteBytes > std::numeric_limits<uint32_t>::max())
        return false;

    // Zero filling supplies the fields not set below, among them compression (none) and the
    // palette count, where 0 means the full 256 entries.
    std::vector<uint8_t> head(kHeaderBytes + kPaletteBytes, 0);
    head[0] = 'B';
    head[1] = 'M';
    Put32(&head[2], static_cast<uint32_t>(kHeaderBytes + kPaletteBytes + imageBytes));
    Put32(&head[10], kHeaderBytes + kPaletteBytes);
    Put32(&head[14], kInfoHeaderBytes);
    Put32(&head[18], static_cast<uint32_t>(width));
    Put32(&head[22], static_cast<uint32_t>(height));
    Put16(&head[26], 1);
    Put16(&head[28], 8);
    Put32(&head[34], static_cast<uint32_t>(imageBytes));
    for (uint32_t i = 0; i < 256; ++i) {
        uint8_t* e = &head[kHeaderBytes + 4 * i];
        e[0] = e[1] = e[2] = static_cast<uint8_t>(i);
    }

    bool ok = false;
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
        const char zeros[4] = {};
        // Source rows are packed, so they are written one by one with their padding; the loop
        // stops at the first stream error.
        for (int r = 0; r < height && out; ++r) {
            out.write(reinterpret_cast<const char*>(pixels) + static_cast<size_t>(r) * static_cast<size_t>(width),
                      width);
            out.write(zeros, static_cast<std::streamsize>(padding));
        }
        out.flush();
        ok = static_cast<bool>(out);
    }
    if (!ok) {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
    return ok;
}

}   // namespace orvena::core
