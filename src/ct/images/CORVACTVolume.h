#pragma once
// A block of consecutive slices of 16-bit grey values in memory, with a
// high-water mark of the slices that hold data. Voxel (x, y, z) is
// m_pData[m_SliceOffsets[z] + m_RowOffsets[y] + x]. Buffers runs of slices of
// voxel model files (values of 1 byte are widened to 16 bits in memory).
//
// Used by one thread at a time; the slice reads work at the handle's current
// position, so threads sharing a handle serialise them.

#include "core/CORVABase.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

class CORVACTVolume : public CORVABase {
public:
    CORVACTVolume();
    ~CORVACTVolume() override;
    CORVACTVolume(const CORVACTVolume& other);
    // Takes over the other's sizes, loaded slices, their values and the stencil.
    CORVACTVolume& operator=(const CORVACTVolume& other);

    // bytesPerValue 1 or 2 (the width in the file); 0, or -1 with nothing
    // changed for other widths, sizes below 0, a slice of 2^31 bytes or more,
    // or memory that cannot be had.
    int Allocate(int width, int height, int sliceCapacity, int bytesPerValue);
    // 0 or -1 (logged).
    int CopySlices(const CORVACTVolume& source, int firstSourceSlice, int count, int firstDestinationSlice);
    // Eight triples (dx, dy, dz): offsets of a cell's corners relative to a voxel.
    void SetStencilOffsets(const int32_t triples[24]);
    // Reads count slices from the current position into slices first ...;
    // raises the loaded count before reading. 0 or -1 (logged).
    int ReadSlices(std::FILE* file, int first, int count);
    // Seeks to slice sliceInFile of a voxel model file first.
    int ReadSlicesAt(std::FILE* file, int first, int count, int sliceInFile);
    // Writes count slices at the current position in the file's width. 0 or -1.
    int WriteSlices(std::FILE* file, int first, int count);

    uint16_t* Data() { return m_pData.get(); }
    const uint16_t* Data() const { return m_pData.get(); }
    uint16_t GetValue(int x, int y, int z) const { return m_pData[m_SliceOffsets[z] + m_RowOffsets[y] + x]; }
    int64_t SliceValues() const { return int64_t(m_nWidth) * m_nHeight; }

    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    int32_t m_nSliceCapacity = 0;
    int32_t m_nLoadedSlices = 0;
    int16_t m_nBytesPerValue = 2;
    std::unique_ptr<uint16_t[]> m_pData;
    // 64-bit: a buffer of many slices may hold more than 2^31 values.
    std::vector<int64_t> m_SliceOffsets;
    std::vector<int32_t> m_RowOffsets;
    int64_t m_StencilOffsets[8] = {};
};
