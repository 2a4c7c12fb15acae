/*
 * Fills a zeroed grey buffer from fractional values and hands it to the bitmap writer; setting and
 * writing both give up when there is no buffer.
 */
#include "ct/images/CORVAGrayImage.h"

#include "core/BitmapFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

CORVAGrayImage::CORVAGrayImage(int width, int height)
{
    // Bad sizes leave both dimensions 0 and the buffer null.
    if (width <= 0 || height <= 0)
        return;
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    m_pData = std::make_unique<uint8_t[]>(n);
    std::memset(m_pData.get(), 0, n);
    m_nWidth = width;
    m_nHeight = height;
}

void CORVAGrayImage::SetPixel(int index, double value)
{
    if (!m_pData || index < 0 || int64_t(index) >= int64_t(m_nWidth) * m_nHeight)
        return;
    // 0.5 is stored as 128; 1.0 gives 256 and is limited to 255.
    const double g = std::clamp(std::trunc(value * 256.0), 0.0, 255.0);
    m_pData[index] = static_cast<uint8_t>(g);
}

int CORVAGrayImage::WriteBitmapFile(const std::filesystem::path& path) const
{
    if (!m_pData)
        return 0;
    return orvena::core::WriteGreyBitmapFile(path, m_nWidth, m_nHeight, m_pData.get()) ? 1 : 0;
}

// The dimensions keep their values, so test the buffer to see whether pixels exist.
void CORVAGrayImage::FreeData() { m_pData.reset(); }
