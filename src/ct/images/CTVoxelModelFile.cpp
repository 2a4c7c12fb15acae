/*
 * Converts voxel model headers between their 2048 raw bytes and decoded fields, checks them
 * against the file's length, and derives the grid's position in millimetres. Reading decodes first
 * and checks afterwards, so a refused file still leaves its fields in the header. Writing puts the
 * fields back into the kept raw bytes, which carries unknown header content through unchanged.
 */
#include "ct/images/CTVoxelModelFile.h"

#include <cstdio>
#include <cstring>

#include "core/CORVAMonitor.h"

namespace {

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void PutU16(uint8_t* p, int v)
{
    p[0] = static_cast<uint8_t>(v & 0xff);
    p[1] = static_cast<uint8_t>((v >> 8) & 0xff);
}

float F32(const uint8_t* p)
{
    // The bits are put together by shifts and then copied, so the result does not depend on the
    // byte order of the machine.
    const uint32_t bits = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    float f = 0;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

void PutF32(uint8_t* p, float f)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(bits >> (8 * i));
}

}   // namespace

void DecodeVoxelModelHeader(const uint8_t bytes[2048], CTVoxelModelHeader& header)
{
    std::memcpy(header.bytes.data(), bytes, kVoxelModelHeaderSize);
    header.width = U16(bytes + 0);
    header.height = U16(bytes + 2);
    header.bitsPerValue = U16(bytes + 4);
    // Whole bytes only: 12 bits give 1, 16 give 2, and fewer than 8 give 0, which makes the
    // expected file length just the header.
    header.bytesPerValue = header.bitsPerValue >> 3;
    header.slices = U16(bytes + 6);
    header.pixelSizeUm = F32(bytes + 584);
    header.sliceDistanceUm = F32(bytes + 588);
}

void EncodeVoxelModelHeader(CTVoxelModelHeader& header)
{
    uint8_t* b = header.bytes.data();
    PutU16(b + 0, header.width);
    PutU16(b + 2, header.height);
    // bytesPerValue is not stored, so a caller that changes the value width must set bitsPerValue.
    PutU16(b + 4, header.bitsPerValue);
    PutU16(b + 6, header.slices);
    PutF32(b + 584, header.pixelSizeUm);
    PutF32(b + 588, header.sliceDistanceUm);
}

CTVoxelModelStatus ReadVoxelModelHeader(std::FILE* file, CTVoxelModelHeader& header)
{
    uint8_t bytes[kVoxelModelHeaderSize];
    if (!ReadExactlyAt(file, 0, bytes, sizeof bytes))
        return CTVoxelModelStatus::shortHeader;
    DecodeVoxelModelHeader(bytes, header);
    const int64_t size = CTFileSize(file);
    // The test for -1 comes before the cast, which would turn it into a huge size. The product
    // cannot overflow: the fields are at most 65535 and the bytes per value at most 8191, about
    // 2.3e18 in all.
    if (size < 0 || static_cast<uint64_t>(size) != header.FileBytes())
        return CTVoxelModelStatus::invalidSize;
    // Slices are indexed with 32-bit integers.
    if (header.SliceBytes() >= (uint64_t(1) << 31))
        return CTVoxelModelStatus::sliceTooLarge;
    // CTFileSize restored the position, so the file still stands just behind the header.
    return CTVoxelModelStatus::ok;
}

CTVoxelModelStatus OpenVoxelModelFile(const std::filesystem::path& path, CTFilePtr& file, CTVoxelModelHeader& header)
{
    file = OpenCTFile(path, CTFileMode::read);
    if (!file)
        return CTVoxelModelStatus::cannotOpen;
    return ReadVoxelModelHeader(file.get(), header);
}

bool WriteVoxelModelHeader(std::FILE* file, CTVoxelModelHeader& header)
{
    EncodeVoxelModelHeader(header);
    return SeekCTFile(file, 0) && WriteExactly(file, header.bytes.data(), header.bytes.size());
}

int VoxelPaddedSize(int n)
{
    // 500 gives 512, 512 stays 512, 1 gives 2 and 3000 gives 2048.
    int t = 2;
    while (t < n && t < 2048)
        t *= 2;
    return t;
}

CTVoxelExtents VoxelModelExtents(int width, int height, int slices, float pixelSizeMm, float sliceDistanceMm)
{
    const float p = pixelSizeMm;
    const float d = sliceDistanceMm;
    CTVoxelExtents e;
    // The extents are centres of the outermost voxels. Width 3 with p = 1 is padded to 4, so xMin
    // = 0.5 - 2 = -1.5 and xMax = -1.5 + 2 = 0.5: the grid sits off centre unless the size is
    // itself a power of two up to 2048.
    e.xMin = p / 2 - static_cast<float>(VoxelPaddedSize(width)) * p / 2;
    e.xMax = e.xMin + static_cast<float>(width - 1) * p;
    e.yMin = p / 2 - static_cast<float>(VoxelPaddedSize(height)) * p / 2;
    e.yMax = e.yMin + static_cast<float>(height - 1) * p;
    // No padding in z: 5 slices 0.5 apart run from -1 to 1.
    e.zMin = -static_cast<float>(slices - 1) * d / 2;
    e.zMax = static_cast<float>(slices - 1) * d / 2;
    return e;
}

int ReadVoxelModelHeaderLogged(const std::string& path, CTFilePtr& file, CTVoxelModelHeader& header,
                               CTVoxelExtents& extents, CORVAMonitor* monitor)
{
    auto log = [monitor](const std::string& line) {
        if (monitor)
            monitor->Log(line);
    };
    char line[512];
    file = OpenCTFile(path, CTFileMode::read);
    if (!file) {
        log("Creating file failed!\n");
        return -1;
    }
    log("Read file=" + path + "\n");
    uint8_t bytes[kVoxelModelHeaderSize];
    if (!ReadExactlyAt(file.get(), 0, bytes, sizeof bytes))
        return -1;
    // The fields are stored as they are read, before the checks.
    DecodeVoxelModelHeader(bytes, header);
    const CTVoxelModelHeader& h = header;
    std::snprintf(line, sizeof line, "Width=%d\nHeight=%d\nBytes per value=%d\nNumSlices=%d\n", h.width, h.height,
                  h.bytesPerValue, h.slices);
    log(line);
    const int64_t size = CTFileSize(file.get());
    if (size < 0 || static_cast<uint64_t>(size) != h.FileBytes()) {
        log("Invalid file size!\n");
        return -1;
    }
    if (h.SliceBytes() >= (uint64_t(1) << 31)) {
        log("Slice too large!\n");
        return -1;
    }
    const float p = h.PixelSizeMm();
    const float d = h.SliceDistanceMm();
    std::snprintf(line, sizeof line, "Pixel size = %f\nSlice distance = %f\n", p, d);
    log(line);
    const CTVoxelExtents e = VoxelModelExtents(h.width, h.height, h.slices, p, d);
    std::snprintf(line, sizeof line, "xMin = %f, xMax = %f, yMin = %f, yMax = %f, zMin = %f, zMax = %f\n", e.xMin,
                  e.xMax, e.yMin, e.yMax, e.zMin, e.zMax);
    log(line);
    log("Processing header succeeded\n");
    if (!SeekCTFile(file.get(), kVoxelModelHeaderSize))
        return -1;
    // Written only on success, so after a failure the caller's extents are as they were, unlike
    // the header.
    extents = e;
    return 0;
}
