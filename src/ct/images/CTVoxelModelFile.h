#pragma once
// Voxel model files (".rek"): a header of exactly 2048 bytes, little-endian,
// followed by the slices, slice 0 first, each height rows of width values of
// 1 byte (8 to 15 bits) or 2 bytes (16 to 23 bits), no padding. Value
// (x, y, z) lies at byte 2048 + ((z x height + y) x width + x) x bytes.
//
//   header offset  0: width (u16)     2: height (u16)   4: bits per value (u16)
//                  6: slices (u16)  584: pixel size (f32, micrometres)
//                588: slice distance (f32, micrometres); all else passes through.
//
// Every reader refuses a file whose length is not exactly header plus data.
// Sizes are computed in 64 bits; a slice of 2^31 bytes or more is refused.
//
//   CTFilePtr file;
//   CTVoxelModelHeader header;
//   if (OpenVoxelModelFile(path, file, header) != CTVoxelModelStatus::ok) report it;
//   // file is positioned at 2048, the first slice
//
// Any thread.

#include "ct/images/CTFile.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

class CORVAMonitor;

constexpr int kVoxelModelHeaderSize = 2048;

struct CTVoxelModelHeader {
    // The header as read (or to be written); the fields below are decoded from
    // it and written back into it by WriteVoxelModelHeader.
    std::array<uint8_t, 2048> bytes{};
    int width = 0;
    int height = 0;
    int bitsPerValue = 0;
    int bytesPerValue = 0;   // bitsPerValue >> 3
    int slices = 0;
    float pixelSizeUm = 0;
    float sliceDistanceUm = 0;

    // Lengths in millimetres (micrometres x 0.001 as float).
    float PixelSizeMm() const { return pixelSizeUm * 0.001f; }
    float SliceDistanceMm() const { return sliceDistanceUm * 0.001f; }
    uint64_t SliceBytes() const { return uint64_t(width) * uint64_t(height) * uint64_t(bytesPerValue); }
    // 2048 + slices x slice bytes.
    uint64_t FileBytes() const { return kVoxelModelHeaderSize + uint64_t(slices) * SliceBytes(); }
};

enum class CTVoxelModelStatus {
    ok,
    cannotOpen,
    shortHeader,
    invalidSize,        // the file is not exactly header plus data
    unsupportedDepth,   // bytes per value other than 1 and 2
    sliceTooLarge,      // one slice of 2^31 bytes or more
};

// Decodes the fields of a header.
void DecodeVoxelModelHeader(const uint8_t bytes[2048], CTVoxelModelHeader& header);
// Writes the decoded fields into header.bytes, leaving the other bytes as they are.
void EncodeVoxelModelHeader(CTVoxelModelHeader& header);

// Reads the header from the start of an open file and checks the file size
// (invalidSize) and the slice size (sliceTooLarge). Bytes per value other than
// 1 and 2 are not refused here (callers that read slices refuse them). The
// position is left at 2048.
CTVoxelModelStatus ReadVoxelModelHeader(std::FILE* file, CTVoxelModelHeader& header);
// Opens the file for reading and reads its header as above.
CTVoxelModelStatus OpenVoxelModelFile(const std::filesystem::path& path, CTFilePtr& file, CTVoxelModelHeader& header);
// Encodes the fields and writes the 2048 bytes at offset 0; the position is
// left at 2048. False when the write fails.
bool WriteVoxelModelHeader(std::FILE* file, CTVoxelModelHeader& header);

// Extents of the grid in millimetres: centred in z, and in x and y centred as
// if padded to the next power of two (2 ... 2048, 2048 for larger sizes).
struct CTVoxelExtents {
    float xMin = 0, xMax = 0, yMin = 0, yMax = 0, zMin = 0, zMax = 0;
};
// The smallest of 2, 4, ..., 2048 not below n; 2048 above.
int VoxelPaddedSize(int n);
CTVoxelExtents VoxelModelExtents(int width, int height, int slices, float pixelSizeMm, float sliceDistanceMm);

// The header reader of the contour optimiser, with its log lines through the
// monitor (null logs nothing): opens the file into `file` ("Creating file
// failed!" when it cannot), logs the path and the fields, refuses a size other
// than header plus data ("Invalid file size!") and a slice of 2^31 bytes or
// more ("Slice too large!"), logs the lengths in millimetres and the extents.
// 0 with the position at 2048, or -1; after a failure the file may be open.
int ReadVoxelModelHeaderLogged(const std::string& path, CTFilePtr& file, CTVoxelModelHeader& header,
                               CTVoxelExtents& extents, CORVAMonitor* monitor);
