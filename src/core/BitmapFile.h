#pragma once
// Uncompressed 24-bit Windows bitmap files (".bmp"): a 14-byte file header, a
// 40-byte info header and the pixel rows, bottom row first, three bytes per
// pixel in the order blue, green, red, each row padded to a multiple of four
// bytes. All header fields are little-endian.
//
//   std::vector<uint8_t> rows(height * BitmapRowLength(width));
//   ... fill ...
//   if (!WriteBitmapFile(path, width, height, BitmapRowLength(width), rows.data())) report it;
//
// Any thread; the functions share no state.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace orvena::core {

// Bytes of one stored row of a 24-bit bitmap `width` pixels wide: 3 x width
// rounded up to a multiple of 4.
int BitmapRowLength(int width);

// Writes the file with rows of `rowLength` bytes taken as they stand from
// `pixels` (height rows, bottom first). The file size and image size fields
// count rowLength bytes per row. False when the dimensions are not positive,
// rowLength is below 3 x width, or the file cannot be written completely;
// a partly written file is removed again.
bool WriteBitmapFile(const std::filesystem::path& path, int width, int height, int rowLength, const uint8_t* pixels);

// A 24-bit uncompressed bitmap read back: its size, the stored row length and
// the rows as stored (bottom row first, blue-green-red).
struct BitmapImage {
    int width = 0;
    int height = 0;
    int rowLength = 0;
    uint32_t fileSizeField = 0;
    std::vector<uint8_t> rows;
};

// Reads a file written by WriteBitmapFile or any other 24-bit uncompressed
// bottom-up bitmap. False for anything else (other depths, compression,
// top-down rows, a file shorter than its headers say).
bool ReadBitmapFile(const std::filesystem::path& path, BitmapImage& image);

// Writes an uncompressed 8-bit bitmap with the grey palette (entry i is
// (i, i, i, 0)): `pixels` holds height packed rows of width bytes, bottom row
// first; each stored row is padded with zeros to a multiple of four bytes,
// the pixel data starts at 1078. False when the dimensions are not positive or
// the file cannot be written completely; a partly written file is removed.
bool WriteGreyBitmapFile(const std::filesystem::path& path, int width, int height, const uint8_t* pixels);

}   // namespace orvena::core
