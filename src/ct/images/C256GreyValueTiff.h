#pragma once
// Reader of uncompressed 8-bit greyscale TIFF files (baseline strips, either
// byte order, black-is-zero or white-is-zero). The pixels are delivered with 0
// black, row 0 the first (top) row of the file. Everything else (other depths,
// compression, colour, tiles) is refused. Every count, offset and strip length
// is checked against the file size and width x height before anything is
// allocated.

#include "ct/images/CTFile.h"

#include <cstdint>
#include <memory>
#include <string>

class C256GreyValueTiff {
public:
    C256GreyValueTiff();
    virtual ~C256GreyValueTiff();
    C256GreyValueTiff(const C256GreyValueTiff&) = delete;
    C256GreyValueTiff& operator=(const C256GreyValueTiff&) = delete;

    // The file name in the data folder; 0 when the whole image was read.
    int Read(const std::string& fileName);
    // The same for a path as it stands.
    int ReadPath(const std::filesystem::path& path);

    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    double GetWidthMM() const { return m_dWidthMM; }
    double GetHeightMM() const { return m_dHeightMM; }
    const uint8_t* GetPixels() const { return m_pPixels.get(); }
    uint8_t GetPixel(int column, int row) const { return m_pPixels[static_cast<size_t>(row) * m_nWidth + column]; }

    // The header check of Read on its own: the first directory offset, or 0.
    uint32_t ReadHeader();
    // New pixel array; 0, or -1 when it cannot be had.
    int Allocate(int width, int height);
    // (minimum + maximum) / 2 of all pixels; 127 when all pixels are equal.
    int GetMidGrey() const;

    CTFilePtr m_File;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    double m_dWidthMM = 0;
    double m_dHeightMM = 0;
    uint8_t m_bLittleEndian = 1;
    int32_t m_nResolutionUnit = 2;
    double m_dXResolution = 0;
    double m_dYResolution = 0;
    int32_t m_nStripByteCounts = 0;
    int32_t m_nStripOffsets = 0;
    int32_t m_nRowsPerStrip = 0;
    std::unique_ptr<uint32_t[]> m_pStripOffsets;
    std::unique_ptr<uint32_t[]> m_pStripByteCounts;
    int32_t m_nPhotometric = 1;
    int32_t m_bDataValid = 0;
    std::unique_ptr<uint8_t[]> m_pPixels;

    // Steps of Read: 0 or -1.
    int ReadIFD(uint32_t offset);
    int ReadTag(const uint8_t entry[12], int64_t positionAfterEntry);
    uint16_t ReadShort(const uint8_t* bytes) const;
    uint32_t ReadLong(const uint8_t* bytes) const;
    void FreeStripTables();

private:
    int64_t m_nFileSize = 0;
    bool m_bHaveWidth = false;
    bool m_bHaveHeight = false;
    bool m_bHaveRowsPerStrip = false;
};
