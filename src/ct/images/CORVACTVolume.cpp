/*
 * Keeps a stack of equally sized slices as 16-bit values in one block and moves slices between
 * volumes and files. Allocate sets the size, the block and the offset tables and has to come
 * first; CopySlices and ReadSlices then fill slices and raise m_nLoadedSlices. A value takes two
 * bytes in memory even when m_nBytesPerValue is 1, so ReadSlices widens such data and WriteSlices
 * narrows it again. These methods report failure as -1.
 */
#include "ct/images/CORVACTVolume.h"

#include "core/CORVAMonitor.h"
#include "ct/images/CTFile.h"
#include "ct/images/CTVoxelModelFile.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace {

// Without a monitor the return code is the only report.
void LogLine(CORVAMonitor* monitor, const char* text)
{
    if (monitor)
        monitor->Log(text);
}

// Values narrowed or byte-swapped per write call, so that the slices keep
// their values after writing.
constexpr int64_t kWriteChunkValues = int64_t(1) << 16;

}   // namespace

CORVACTVolume::CORVACTVolume() = default;

CORVACTVolume::~CORVACTVolume() = default;

CORVACTVolume::CORVACTVolume(const CORVACTVolume& other) : CORVABase(other) { *this = other; }

// Gives no sign of failure: a value size other than 1 or 2, or a failed allocation, leaves this
// volume as it was. Only the loaded slices are copied, not the rest of the capacity.
CORVACTVolume& CORVACTVolume::operator=(const CORVACTVolume& other)
{
    if (this == &other)
        return *this;
    if (other.m_nBytesPerValue != 1 && other.m_nBytesPerValue != 2)
        return *this;
    if (Allocate(other.m_nWidth, other.m_nHeight, other.m_nSliceCapacity, other.m_nBytesPerValue) != 0)
        return *this;
    m_nLoadedSlices = other.m_nLoadedSlices;
    const int64_t n = int64_t(other.m_nLoadedSlices) * other.SliceValues();
    if (n > 0)
        std::memcpy(m_pData.get(), other.m_pData.get(), static_cast<size_t>(n) * sizeof(uint16_t));
    std::copy(std::begin(other.m_StencilOffsets), std::end(other.m_StencilOffsets), std::begin(m_StencilOffsets));
    return *this;
}

// Checks and allocations come before the first member changes, so -1 leaves the volume untouched.
// After success no slice counts as loaded, and a new block is not initialised.
int CORVACTVolume::Allocate(int width, int height, int sliceCapacity, int bytesPerValue)
{
    if (bytesPerValue != 1 && bytesPerValue != 2)
        return -1;
    if (width < 0 || height < 0 || sliceCapacity < 0)
        return -1;
    const int64_t sliceValues = int64_t(width) * height;
    // Slices are addressed with 32-bit row arithmetic: one slice stays below 2^31 bytes.
    if (sliceValues * bytesPerValue >= (int64_t(1) << 31))
        return -1;
    const int64_t total = sliceValues * sliceCapacity;
    std::unique_ptr<uint16_t[]> data;
    std::vector<int64_t> sliceOffsets;
    std::vector<int32_t> rowOffsets;
    // A block of the same total is kept even if the shape differs: 256 x 256 x 100 and 512 x 512 x
    // 25 are both 6553600 values.
    const bool reuse = m_pData && total == SliceValues() * m_nSliceCapacity;
    try {
        if (total > 0 && !reuse)
            data.reset(new uint16_t[static_cast<size_t>(total)]);
        // The extra last entry is the end of the block, which CopySlices uses as its limit.
        sliceOffsets.resize(static_cast<size_t>(sliceCapacity) + 1);
        rowOffsets.resize(static_cast<size_t>(height) + 1);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    for (int k = 0; k <= sliceCapacity; ++k)
        sliceOffsets[k] = int64_t(k) * sliceValues;
    for (int k = 0; k <= height; ++k)
        rowOffsets[k] = k * width;
    m_nBytesPerValue = static_cast<int16_t>(bytesPerValue);
    m_nWidth = width;
    m_nHeight = height;
    m_nSliceCapacity = sliceCapacity;
    m_nLoadedSlices = 0;
    // For a total of 0, data is null and the old block is freed here.
    if (!reuse)
        m_pData = std::move(data);
    m_SliceOffsets = std::move(sliceOffsets);
    m_RowOffsets = std::move(rowOffsets);
    return 0;
}

int CORVACTVolume::CopySlices(const CORVACTVolume& source, int firstSourceSlice, int count, int firstDestinationSlice)
{
    if (firstSourceSlice < 0 || count < 0 || int64_t(source.m_nLoadedSlices) < int64_t(firstSourceSlice) + count) {
        LogLine(m_pMonitor, "Cannot copy slices: array in too small\n");
        return -1;
    }
    if (firstDestinationSlice < 0 || int64_t(m_nSliceCapacity) < int64_t(firstDestinationSlice) + count) {
        LogLine(m_pMonitor, "Cannot copy slices: array out too small\n");
        return -1;
    }
    // The source's slice size is copied: a larger source slice must not run past this buffer.
    const int64_t n = int64_t(count) * source.SliceValues();
    // With capacity for 4 slices of 100 values, two source slices of 150 going to slice 2 would
    // end at 200 + 300 = 500, beyond 400, and are refused.
    if (count > 0 && m_SliceOffsets[firstDestinationSlice] + n > m_SliceOffsets[m_nSliceCapacity]) {
        LogLine(m_pMonitor, "Cannot copy slices: array out too small\n");
        return -1;
    }
    // This is the end of the highest slice filled, not a tally: with 10 loaded, 4 slices copied to
    // slice 8 make it 12.
    m_nLoadedSlices = std::max(m_nLoadedSlices, firstDestinationSlice + count);
    // The source may be this volume with overlapping ranges, which memmove allows and memcpy does
    // not.
    if (n > 0)
        std::memmove(m_pData.get() + m_SliceOffsets[firstDestinationSlice],
                     source.m_pData.get() + source.m_SliceOffsets[firstSourceSlice],
                     static_cast<size_t>(n) * sizeof(uint16_t));
    return 0;
}

// Turns eight (column, row, slice) steps into index distances: with width 100 and 5000 values per
// slice, (1, -1, 2) gives 1 - 100 + 10000 = 9901. They depend on the size, so set them again after
// Allocate changes width or height.
void CORVACTVolume::SetStencilOffsets(const int32_t triples[24])
{
    const int64_t row = m_nWidth;
    const int64_t slice = SliceValues();
    for (int k = 0; k < 8; ++k)
        m_StencilOffsets[k] = triples[3 * k] + triples[3 * k + 1] * row + triples[3 * k + 2] * slice;
}

// Reads from the current file position; ReadSlicesAt seeks first.
int CORVACTVolume::ReadSlices(std::FILE* file, int first, int count)
{
    if (first < 0 || count < 0 || int64_t(m_nSliceCapacity) < int64_t(first) + count) {
        LogLine(m_pMonitor, "Cannot read file: array too small\n");
        return -1;
    }
    m_nLoadedSlices = std::max(m_nLoadedSlices, first + count);
    const int64_t n = int64_t(count) * SliceValues();
    if (n == 0)
        return 0;
    uint16_t* dst = m_pData.get() + m_SliceOffsets[first];
    if (!ReadExactly(file, dst, static_cast<uint64_t>(n) * static_cast<uint64_t>(m_nBytesPerValue))) {
        LogLine(m_pMonitor, "Reading file failed\n");
        return -1;
    }
    if (m_nBytesPerValue == 1) {
        // The bytes arrived packed at the start; widen from the back so that
        // no byte is overwritten before it is read.
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(dst);
        // Writing value k covers bytes 2k and 2k + 1, neither below k, so the bytes still to be
        // read stay intact.
        for (int64_t k = n - 1; k >= 0; --k)
            dst[k] = bytes[k];
    } else if constexpr (std::endian::native == std::endian::big) {
        // The file holds the low byte first, so a big-endian machine has to swap: 0x3412 becomes
        // 0x1234.
        for (int64_t k = 0; k < n; ++k)
            dst[k] = static_cast<uint16_t>(dst[k] << 8 | dst[k] >> 8);
    }
    return 0;
}

// The file's slices must have this volume's width, height and value size, since the offset is
// computed from them. At 512 x 512 x 2 bytes, slice 3 starts 1572864 bytes after the header.
int CORVACTVolume::ReadSlicesAt(std::FILE* file, int first, int count, int sliceInFile)
{
    const int64_t offset = kVoxelModelHeaderSize + int64_t(sliceInFile) * SliceValues() * m_nBytesPerValue;
    if (sliceInFile < 0 || !SeekCTFile(file, offset))
        return -1;
    return ReadSlices(file, first, count);
}

// The range is checked against the capacity, not against m_nLoadedSlices, so the caller has to
// have filled these slices.
int CORVACTVolume::WriteSlices(std::FILE* file, int first, int count)
{
    if (first < 0 || count < 0 || int64_t(m_nSliceCapacity) < int64_t(first) + count) {
        LogLine(m_pMonitor, "Cannot write file: array too small\n");
        return -1;
    }
    const int64_t n = int64_t(count) * SliceValues();
    if (n == 0)
        return 0;
    const uint16_t* src = m_pData.get() + m_SliceOffsets[first];
    bool ok = true;
    // Only here does the memory layout equal the file's, so the block can go out without
    // conversion.
    if (m_nBytesPerValue == 2 && std::endian::native == std::endian::little) {
        ok = WriteExactly(file, src, static_cast<uint64_t>(n) * 2u);
    } else {
        std::vector<uint8_t> chunk(static_cast<size_t>(std::min(n, kWriteChunkValues)) * m_nBytesPerValue);
        for (int64_t k0 = 0; ok && k0 < n; k0 += kWriteChunkValues) {
            // The last chunk may be shorter: 150000 values go out as 65536, 65536 and 18928.
            const int64_t m = std::min(kWriteChunkValues, n - k0);
            for (int64_t k = 0; k < m; ++k) {
                const uint16_t v = src[k0 + k];
                if (m_nBytesPerValue == 1) {
                    // Only the low byte is kept, which is the whole value for slices that
                    // ReadSlices widened from bytes; 300 would be written as 44.
                    chunk[k] = static_cast<uint8_t>(v & 0xff);
                } else {
                    chunk[2 * k] = static_cast<uint8_t>(v & 0xff);
                    chunk[2 * k + 1] = static_cast<uint8_t>(v >> 8);
                }
            }
            ok = WriteExactly(file, chunk.data(), static_cast<uint64_t>(m) * m_nBytesPerValue);
        }
    }
    if (!ok) {
        LogLine(m_pMonitor, "Writing file failed\n");
        return -1;
    }
    return 0;
}
