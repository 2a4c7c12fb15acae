#pragma once
// One CT grey image: rows x columns float grey values from 0 (black) to 1
// (white), each with an integer sample count (the weight of a running mean).
// Pixel (c, r) has the index r x columns + c; row 0 is the bottom row of the
// picture. The image shows itself as one OpenGL texture, made lazily in the
// current context and remade after the values change.
//
// Used by one thread at a time.

#include "core/CORVABase.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class CORVARGBImage;

class CORVACTImage : public CORVABase {
public:
    // Source types of LoadFromFile.
    static constexpr int typeBitmap = 0;
    static constexpr int typeTiff = 1;
    // Largest rows or columns of an image read from a bitmap or TIFF file.
    static constexpr int maxFileImageSize = 2048;

    CORVACTImage();
    ~CORVACTImage() override;
    CORVACTImage(const CORVACTImage& other);
    CORVACTImage& operator=(const CORVACTImage& other);

    // Rows and columns 0, both vectors emptied, the texture deleted.
    void Reset();
    // The given size, every value `value`, every count 1.
    void Create(int rows, int columns, float value);
    // The other image's size, every value 0 and every count 0; the texture stays.
    void CreateLike(const CORVACTImage& image);
    // Copies both vectors of the other image; the size stays as it is.
    void CopyValues(const CORVACTImage& image);
    void GetSize(int& rows, int& columns) const;
    void Zero();
    void Invert();

    // type 0 reads a bitmap, type 1 an 8-bit TIFF, both named relative to the
    // data folder; 0 when the image holds a value afterwards, -1 otherwise
    // (with "Error reading file %s!" or "Image too large!").
    int LoadFromFile(const std::string& fileName, int type);
    // One slice of a volume file: bytesPerValue 1 or 2, little-endian; the
    // slice starts at sliceZeroOffset + sliceIndex x rows x columns x bytes.
    // 0 or -1 (image left empty). Counts 0.
    int ReadSlice(std::FILE* file, int rows, int columns, int bytesPerValue, int sliceIndex, int64_t sliceZeroOffset);
    // Writes the values as integers (v x 255 or v x 65535, half away from
    // zero) at the current position; 0 when all bytes were written.
    int WriteRaw(std::FILE* file, int rows, int columns, int bytesPerValue) const;

    // Fill this image, whose size is set, from the source grids stretched
    // corner to corner (bilinear); every image at least 2 x 2.
    void Resample(const CORVACTImage& source);
    void Interpolate(const CORVACTImage& a, const CORVACTImage& b, float t);
    // Source pixel (f x i, f x j) for each pixel (i, j).
    void Subsample(const CORVACTImage& source, int factor);

    // The texture of the current values in the current GL context (0 for an
    // empty image). An image above 2048 is shown subsampled by the smallest
    // power of two that fits.
    unsigned GetTexture();
    void UploadTexture();
    // Power-of-two texture sizes from 2 to 2048 not below rows and columns
    // (2048 for larger sizes, which are shown subsampled).
    static void GetTextureSize(int rows, int columns, int& textureRows, int& textureColumns);

    // The RGB bytes GetTexture uploads (texture rows x columns x 3, texture
    // row 0 = image row 0, black beyond the image) and the texture's size.
    void BuildTextureBuffer(std::vector<uint8_t>& rgb, int& textureRows, int& textureColumns) const;
    // The power of two by which an image over 2048 is subsampled for its texture (1 up to 2048).
    static int TextureSubsampling(int size);

    // Marks the texture stale after the values were written directly.
    void ValuesChanged() { m_bTextureStale = true; }

    float GetValue(int column, int row) const { return m_Values[static_cast<size_t>(row) * m_nColumns + column]; }
    bool IsEmpty() const { return m_Values.empty(); }

    std::vector<float> m_Values;
    std::vector<int32_t> m_Counts;
    int32_t m_nRows = 0;
    int32_t m_nColumns = 0;
    unsigned m_nTexture = 0;

private:
    void DeleteTexture();
    // The size of an image about to be read: every count 0, the values for
    // the reader to fill; returns the number of pixels.
    size_t SizeForRead(int rows, int columns);
    bool m_bTextureStale = true;
};

// A new RGB image read from the file name in the data folder, or null when it
// cannot be read.
std::unique_ptr<CORVARGBImage> LoadDataFolderBitmap(const std::string& fileName);
