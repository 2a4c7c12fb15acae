/*
 * Fills float grids of grey values from bitmaps, TIFF files or raw volume slices, resamples and
 * blends them, writes them out as integers and shows them as an OpenGL texture. The readers empty
 * the image first and size its two vectors through SizeForRead only once the file has passed their
 * checks. Resample and Interpolate share the Taps tables; like Subsample they fill an image whose
 * size was set beforehand. Changed values leave m_bTextureStale set, and the next GetTexture
 * rebuilds the texture from BuildTextureBuffer. Code that writes m_Values directly has to call
 * ValuesChanged itself.
 */
#include "ct/images/CORVACTImage.h"

#include "ct/images/C256GreyValueTiff.h"
#include "ct/images/CTFile.h"
#include "objects/CORVARGBImage.h"
#include "platform/Services.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

void ShowError(const std::string& text) { orvena::platform::Ui().Message(text); }

void ShowReadError(const std::string& fileName) { ShowError("Error reading file " + fileName + "!"); }

// Column (or row) i of n stretched onto a source of ns samples: the left
// source index and the fraction towards the next one, in float as the
// corner-aligned resampling defines them.
struct Tap {
    // The blended sample is (1 - fraction) x source[index] + fraction x source[next].
    int index;
    int next;
    float fraction;
};

// Maps i / (n - 1) onto the source so that the first and last samples of both grids coincide. With
// n = 5 and ns = 3 the step is 0.5: i = 3 gives u = 0.75, left index 1 and fraction 0.5.
std::vector<Tap> Taps(int n, int ns)
{
    std::vector<Tap> taps(static_cast<size_t>(std::max(n, 0)));
    // One source sample has no neighbour and would make the step divide by zero; with index and
    // next both 0 the blend returns that sample.
    if (ns < 2) {
        for (auto& t : taps)
            t = {0, 0, 0.0f};
        return taps;
    }
    const float step = 1.0f / static_cast<float>(ns - 1);
    for (int i = 0; i < n; ++i) {
        const float u = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
        int c = static_cast<int>(std::floor(u / step));
        // At the far edge u = 1 lands on ns - 1, whose neighbour would lie outside. Held at ns -
        // 2, the fraction becomes 1 instead: n = 5, ns = 3, i = 4 gives {1, 2, 1}.
        c = std::clamp(c, 0, ns - 2);
        taps[i] = {c, c + 1, (u - static_cast<float>(c) * step) / step};
    }
    return taps;
}

uint8_t TextureByte(float v)
{
    // The clamp keeps the cast defined for values outside 0 ... 1. The cast cuts the fraction off,
    // so 0.5 (127.5) becomes 127, where WriteRaw rounds it to 128.
    const float b = std::clamp(v, 0.0f, 1.0f) * 255.0f;
    return static_cast<uint8_t>(b);
}

}   // namespace

CORVACTImage::CORVACTImage() = default;

CORVACTImage::~CORVACTImage()
{
    // The texture belongs to the shared contexts; without a current context
    // the call does nothing.
    DeleteTexture();
}

CORVACTImage::CORVACTImage(const CORVACTImage& other)
    : CORVABase(other),
      m_Values(other.m_Values),
      m_Counts(other.m_Counts),
      m_nRows(other.m_nRows),
      m_nColumns(other.m_nColumns)
{
    // A copy makes a texture of its own: two owners of one name would delete it twice.
}

// This image keeps its own texture name; the stale flag makes the next GetTexture load the new
// values into it.
CORVACTImage& CORVACTImage::operator=(const CORVACTImage& other)
{
    if (this == &other)
        return *this;
    CORVABase::operator=(other);
    m_Values = other.m_Values;
    m_Counts = other.m_Counts;
    m_nRows = other.m_nRows;
    m_nColumns = other.m_nColumns;
    m_bTextureStale = true;
    return *this;
}

void CORVACTImage::DeleteTexture()
{
    if (m_nTexture != 0) {
        const GLuint name = m_nTexture;
        // A name the current context does not know is only forgotten, not deleted.
        if (glIsTexture(name))
            glDeleteTextures(1, &name);
        m_nTexture = 0;
    }
    m_bTextureStale = true;
}

void CORVACTImage::Reset()
{
    m_nRows = 0;
    m_nColumns = 0;
    m_Values.clear();
    // clear() alone keeps the capacity; this asks for the memory back.
    m_Values.shrink_to_fit();
    m_Counts.clear();
    m_Counts.shrink_to_fit();
    DeleteTexture();
}

void CORVACTImage::Create(int rows, int columns, float value)
{
    Reset();
    // A size without pixels leaves the image empty, as Reset made it.
    if (rows <= 0 || columns <= 0)
        return;
    const size_t n = static_cast<size_t>(rows) * static_cast<size_t>(columns);
    m_nRows = rows;
    m_nColumns = columns;
    m_Values.assign(n, value);
    m_Counts.assign(n, 1);
}

// Counts of 0 mark pixels that have no sample yet, unlike the 1 set by Create and Zero.
void CORVACTImage::CreateLike(const CORVACTImage& image)
{
    const size_t n = image.m_Values.size();
    m_nRows = image.m_nRows;
    m_nColumns = image.m_nColumns;
    m_Values.assign(n, 0.0f);
    m_Counts.assign(n, 0);
    m_bTextureStale = true;
}

// Does not touch the stale flag; LoadFromFile and ReadSlice set it after filling the values.
size_t CORVACTImage::SizeForRead(int rows, int columns)
{
    const size_t n = static_cast<size_t>(rows) * static_cast<size_t>(columns);
    m_nRows = rows;
    m_nColumns = columns;
    m_Values.resize(n);
    m_Counts.assign(n, 0);
    return n;
}

// The other image must have this image's rows and columns, otherwise the pixel index no longer
// fits the copied vectors.
void CORVACTImage::CopyValues(const CORVACTImage& image)
{
    m_Values = image.m_Values;
    m_Counts = image.m_Counts;
    m_bTextureStale = true;
}

void CORVACTImage::GetSize(int& rows, int& columns) const
{
    rows = m_nRows;
    columns = m_nColumns;
}

void CORVACTImage::Zero()
{
    std::fill(m_Values.begin(), m_Values.end(), 0.0f);
    std::fill(m_Counts.begin(), m_Counts.end(), 1);
    m_bTextureStale = true;
}

// 0.25 becomes 0.75. Values outside 0 ... 1 are not held, so 1.2 becomes -0.2. Counts of 1 drop
// the weight gathered before.
void CORVACTImage::Invert()
{
    for (float& v : m_Values)
        v = 1.0f - v;
    std::fill(m_Counts.begin(), m_Counts.end(), 1);
    m_bTextureStale = true;
}

// Each branch reads the file into a temporary object and refuses sizes above maxFileImageSize
// before this image gets a size, so a failure leaves it empty.
int CORVACTImage::LoadFromFile(const std::string& fileName, int type)
{
    Reset();
    if (type == typeBitmap) {
        std::unique_ptr<CORVARGBImage> bitmap;
        if (!fileName.empty())
            bitmap = CORVARGBImage::CreateFromBitmapFile(DataFolderPath(fileName));
        if (!bitmap || !bitmap->m_bValid || !bitmap->m_pData) {
            ShowReadError(fileName);
            return -1;
        }
        if (bitmap->m_nHeight > maxFileImageSize || bitmap->m_nWidth > maxFileImageSize) {
            ShowError("Image too large!");
            return -1;
        }
        const size_t n = SizeForRead(bitmap->m_nHeight, bitmap->m_nWidth);
        const uint8_t* p = bitmap->m_pData.get();
        // All three channels weigh the same, and 765 is 3 x 255: (255, 128, 0) gives 383 / 765,
        // about 0.5. The bytes are taken as packed triples without row padding, and the row order
        // is kept, unlike in the TIFF branch.
        for (size_t k = 0; k < n; ++k)
            m_Values[k] = static_cast<float>(int(p[3 * k]) + int(p[3 * k + 1]) + int(p[3 * k + 2])) / 765.0f;
    } else if (type == typeTiff) {
        C256GreyValueTiff tiff;
        if (fileName.empty() || tiff.Read(fileName) != 0) {
            ShowReadError(fileName);
            return -1;
        }
        const int w = tiff.GetWidth();
        const int h = tiff.GetHeight();
        if (h > maxFileImageSize || w > maxFileImageSize) {
            ShowError("Image too large!");
            return -1;
        }
        SizeForRead(h, w);
        // The TIFF's top row becomes the last row.
        const uint8_t* p = tiff.GetPixels();
        for (int r = 0; r < h; ++r) {
            const uint8_t* src = p + static_cast<size_t>(h - 1 - r) * w;
            float* dst = m_Values.data() + static_cast<size_t>(r) * w;
            for (int c = 0; c < w; ++c)
                dst[c] = static_cast<float>(src[c]) / 255.0f;
        }
    }
    m_bTextureStale = true;
    // An unknown type has read nothing and ends here with -1 and no message.
    return m_Values.empty() ? -1 : 0;
}

int CORVACTImage::ReadSlice(std::FILE* file, int rows, int columns, int bytesPerValue, int sliceIndex,
                            int64_t sliceZeroOffset)
{
    Reset();
    if (rows <= 0 || columns <= 0 || (bytesPerValue != 1 && bytesPerValue != 2) || sliceIndex < 0 ||
        sliceZeroOffset < 0)
        return -1;
    // Bytes of one slice, computed in 64 bits. For 100 rows, 200 columns and 2 bytes it is 40000,
    // so slice 3 starts 120000 bytes after sliceZeroOffset.
    const int64_t n = int64_t(rows) * columns * bytesPerValue;
    if (n >= (int64_t(1) << 31))
        return -1;
    if (!SeekCTFile(file, sliceZeroOffset + int64_t(sliceIndex) * n))
        return -1;
    // The bytes go to a buffer first, so a file that is too short leaves the image empty.
    std::vector<uint8_t> bytes(static_cast<size_t>(n));
    if (!ReadExactly(file, bytes.data(), static_cast<uint64_t>(n)))
        return -1;
    const size_t count = SizeForRead(rows, columns);
    if (bytesPerValue == 1) {
        for (size_t k = 0; k < count; ++k)
            m_Values[k] = static_cast<float>(bytes[k]) / 255.0f;
    } else {
        // Shifts make this independent of the machine's byte order: the bytes 0x34, 0x12 give
        // 0x1234, that is 4660 / 65535.
        for (size_t k = 0; k < count; ++k)
            m_Values[k] = static_cast<float>(bytes[2 * k] | bytes[2 * k + 1] << 8) / 65535.0f;
    }
    m_bTextureStale = true;
    return 0;
}

// The caller's rows and columns are not compared with the image's own; only their product is
// checked, and that many values are written from the start of m_Values.
int CORVACTImage::WriteRaw(std::FILE* file, int rows, int columns, int bytesPerValue) const
{
    if (rows < 0 || columns < 0 || (bytesPerValue != 1 && bytesPerValue != 2))
        return -1;
    const size_t count = static_cast<size_t>(rows) * static_cast<size_t>(columns);
    if (count > m_Values.size())
        return -1;
    // In double the product of a float and 65535 is exact, so only the rounding below decides: 0.5
    // gives 127.5 and then 128 for one byte, 32767.5 and then 32768 for two.
    const double m = bytesPerValue == 1 ? 255.0 : 65535.0;
    std::vector<uint8_t> bytes(count * static_cast<size_t>(bytesPerValue));
    for (size_t k = 0; k < count; ++k) {
        // std::round rounds a fraction of exactly 0.5 away from zero; values
        // outside 0 ... 1 are held at the ends instead of wrapping.
        const double x = std::clamp(std::round(m * static_cast<double>(m_Values[k])), 0.0, m);
        const auto v = static_cast<uint32_t>(x);
        if (bytesPerValue == 1) {
            bytes[k] = static_cast<uint8_t>(v);
        } else {
            // Low byte first, as ReadSlice expects: 32768 is written as 0x00, 0x80.
            bytes[2 * k] = static_cast<uint8_t>(v & 0xff);
            bytes[2 * k + 1] = static_cast<uint8_t>(v >> 8);
        }
    }
    return WriteExactly(file, bytes.data(), bytes.size()) ? 0 : -1;
}

// The size set by Create or CreateLike decides the stretch. An empty source, or a vector too small
// for that size, makes the call return with nothing changed.
void CORVACTImage::Resample(const CORVACTImage& source)
{
    const int cs = source.m_nColumns;
    const int rs = source.m_nRows;
    const size_t n = static_cast<size_t>(m_nRows) * static_cast<size_t>(m_nColumns);
    if (cs <= 0 || rs <= 0 || m_Values.size() < n)
        return;
    m_Counts.assign(n, 1);
    const std::vector<Tap> tx = Taps(m_nColumns, cs);
    const std::vector<Tap> ty = Taps(m_nRows, rs);
    const float* s = source.m_Values.data();
    for (int j = 0; j < m_nRows; ++j) {
        const Tap& y = ty[j];
        const float* r0 = s + static_cast<size_t>(y.index) * cs;
        const float* r1 = s + static_cast<size_t>(y.next) * cs;
        float* dst = m_Values.data() + static_cast<size_t>(j) * m_nColumns;
        for (int i = 0; i < m_nColumns; ++i) {
            const Tap& x = tx[i];
            // Bilinear weights of the four neighbours: fractions 0.5 in x and 0.25 in y give
            // 0.375, 0.375, 0.125 and 0.125.
            const float w00 = (1 - x.fraction) * (1 - y.fraction);
            const float w10 = x.fraction * (1 - y.fraction);
            const float w01 = (1 - x.fraction) * y.fraction;
            const float w11 = x.fraction * y.fraction;
            const float sum = r0[x.index] * w00 + r0[x.next] * w10 + r1[x.index] * w01 + r1[x.next] * w11;
            // The weights add up to 1 except for float rounding, which the division evens out.
            dst[i] = sum / (w00 + w10 + w01 + w11);
        }
    }
    m_bTextureStale = true;
}

// Resamples a and b and mixes them in one pass; t = 0 gives a, t = 1 gives b, and t is not held to
// that range. One pair of tap tables serves both sources, so they must have the same size.
void CORVACTImage::Interpolate(const CORVACTImage& a, const CORVACTImage& b, float t)
{
    const int cs = a.m_nColumns;
    const int rs = a.m_nRows;
    const size_t n = static_cast<size_t>(m_nRows) * static_cast<size_t>(m_nColumns);
    if (cs <= 0 || rs <= 0 || b.m_nColumns != cs || b.m_nRows != rs || m_Values.size() < n)
        return;
    m_Counts.assign(n, 1);
    const std::vector<Tap> tx = Taps(m_nColumns, cs);
    const std::vector<Tap> ty = Taps(m_nRows, rs);
    for (int j = 0; j < m_nRows; ++j) {
        const Tap& y = ty[j];
        const size_t o0 = static_cast<size_t>(y.index) * cs;
        const size_t o1 = static_cast<size_t>(y.next) * cs;
        float* dst = m_Values.data() + static_cast<size_t>(j) * m_nColumns;
        for (int i = 0; i < m_nColumns; ++i) {
            const Tap& x = tx[i];
            const float w00 = (1 - x.fraction) * (1 - y.fraction);
            const float w10 = x.fraction * (1 - y.fraction);
            const float w01 = (1 - x.fraction) * y.fraction;
            const float w11 = x.fraction * y.fraction;
            const float* av = a.m_Values.data();
            const float* bv = b.m_Values.data();
            const float sa = av[o0 + x.index] * w00 + av[o0 + x.next] * w10 + av[o1 + x.index] * w01 +
                             av[o1 + x.next] * w11;
            const float sb = bv[o0 + x.index] * w00 + bv[o0 + x.next] * w10 + bv[o1 + x.index] * w01 +
                             bv[o1 + x.next] * w11;
            const float sw = w00 + w10 + w01 + w11;
            // With sa = 0.2, sb = 0.6, t = 0.25 and weights adding up to 1 the pixel becomes 0.15
            // + 0.15 = 0.3.
            dst[i] = ((1 - t) * sa + t * sb) / ((1 - t) * sw + t * sw);
        }
    }
    m_bTextureStale = true;
}

// Picks single pixels without averaging: with factor 2, pixel (3, 1) takes source pixel (6, 2).
void CORVACTImage::Subsample(const CORVACTImage& source, int factor)
{
    const size_t n = static_cast<size_t>(m_nRows) * static_cast<size_t>(m_nColumns);
    if (factor < 1 || m_Values.size() < n)
        return;
    // Pixels whose source lies outside the source keep their value.
    m_Counts.assign(n, 1);
    for (int j = 0; j < m_nRows; ++j) {
        // In 64 bits the product cannot wrap and slip through the bounds test below.
        const int64_t sr = int64_t(factor) * j;
        for (int i = 0; i < m_nColumns; ++i) {
            const int64_t sc = int64_t(factor) * i;
            if (sr < source.m_nRows && sc < source.m_nColumns)
                m_Values[static_cast<size_t>(j) * m_nColumns + i] =
                    source.m_Values[static_cast<size_t>(sr) * source.m_nColumns + static_cast<size_t>(sc)];
        }
    }
    m_bTextureStale = true;
}

void CORVACTImage::GetTextureSize(int rows, int columns, int& textureRows, int& textureColumns)
{
    // Doubles from 2 until n fits or the limit is reached: 300 gives 512, 0 gives 2, 3000 gives
    // 2048.
    auto fit = [](int n) {
        int t = 2;
        while (t < n && t < maxFileImageSize)
            t *= 2;
        return t;
    };
    textureRows = fit(rows);
    textureColumns = fit(columns);
}

int CORVACTImage::TextureSubsampling(int size)
{
    int f = 1;
    // The division rounds up, so a partial last step counts as a pixel. For 5000 the sizes are
    // 5000, 2500 and 1250, which returns 4.
    while ((size + f - 1) / f > maxFileImageSize)
        f *= 2;
    return f;
}

void CORVACTImage::BuildTextureBuffer(std::vector<uint8_t>& rgb, int& textureRows, int& textureColumns) const
{
    // The larger factor serves both directions, which keeps the proportions: 5000 rows x 1000
    // columns use 4 and become 1250 x 250 in a 2048 x 256 texture. The picture then covers only
    // part of the texture.
    const int f = std::max(TextureSubsampling(m_nRows), TextureSubsampling(m_nColumns));
    const int rows = (m_nRows + f - 1) / f;
    const int columns = (m_nColumns + f - 1) / f;
    GetTextureSize(rows, columns, textureRows, textureColumns);
    rgb.assign(static_cast<size_t>(textureRows) * static_cast<size_t>(textureColumns) * 3u, 0);
    for (int r = 0; r < rows; ++r) {
        const float* src = m_Values.data() + static_cast<size_t>(r) * f * m_nColumns;
        uint8_t* dst = rgb.data() + static_cast<size_t>(r) * textureColumns * 3u;
        for (int c = 0; c < columns; ++c) {
            const uint8_t b = TextureByte(src[static_cast<size_t>(c) * f]);
            dst[3 * c] = dst[3 * c + 1] = dst[3 * c + 2] = b;
        }
    }
}

// Needs a current context unless the image is empty. A name unknown to that context is replaced by
// a new one.
unsigned CORVACTImage::GetTexture()
{
    if (m_Values.empty())
        return 0;
    if (m_nTexture == 0 || m_bTextureStale || !glIsTexture(m_nTexture))
        UploadTexture();
    return m_nTexture;
}

void CORVACTImage::UploadTexture()
{
    if (m_Values.empty())
        return;
    std::vector<uint8_t> rgb;
    int textureRows = 0, textureColumns = 0;
    BuildTextureBuffer(rgb, textureRows, textureColumns);
    GLuint name = m_nTexture;
    if (name == 0 || !glIsTexture(name)) {
        glGenTextures(1, &name);
        m_nTexture = name;
    }
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // The rows are packed. A texture 2 columns wide has rows of 6 bytes, which an alignment of 4
    // would step over as 8 and so read past the buffer. The caller's setting is put back below.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, 3, textureColumns, textureRows, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    // Only level 0 is loaded, while the default minifying filter of OpenGL wants mipmaps; without
    // this line the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // No texture stays bound, so the caller has to bind the returned name before drawing.
    glBindTexture(GL_TEXTURE_2D, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    m_bTextureStale = false;
}

// Unlike LoadFromFile this shows no message and tests neither m_bValid nor the size limit; that is
// left to the caller.
std::unique_ptr<CORVARGBImage> LoadDataFolderBitmap(const std::string& fileName)
{
    if (fileName.empty())
        return nullptr;
    return CORVARGBImage::CreateFromBitmapFile(DataFolderPath(fileName));
}
