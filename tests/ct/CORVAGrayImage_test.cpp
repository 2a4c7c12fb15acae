/*
 * Checks how a grey image turns fractions into bytes and writes them as an 8-bit bitmap. Pixels
 * are set by linear index, written to a temporary file and then checked twice: by byte position in
 * the file, and through the colour bitmap reader. The byte checks rely on the size assertion
 * before them, which keeps their positions inside the buffer.
 */
#include "ct/images/CORVAGrayImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "objects/CORVARGBImage.h"

namespace {

std::filesystem::path TempFile(const std::string& name) { return std::filesystem::path(::testing::TempDir()) / name; }

uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    // Copying avoids an unaligned read. The bytes are taken in the machine's own order, which
    // matches the file on little-endian hosts.
    uint32_t v = 0;
    std::memcpy(&v, &b[at], 4);
    return v;
}

TEST(CORVAGrayImage, SetPixelTruncatesTimes256)
{
    // Results are held to 0 to 255: 1.0 x 256 = 256 is stored as 255, and 0.0039 x 256 = 0.998
    // drops to 0.
    struct Case {
        double value;
        int stored;
    } cases[] = {{1.0, 255}, {0.5, 128}, {0.999, 255}, {0.0, 0}, {0.25, 64}, {0.0039, 0}, {-0.5, 0}, {7.0, 255}};
    CORVAGrayImage image(4, 2);
    for (const Case& c : cases) {
        image.SetPixel(5, c.value);
        EXPECT_EQ(image.GetPixel(5), c.stored) << c.value;
    }
    EXPECT_EQ(image.GetPixel(0), 0);
}

TEST(CORVAGrayImage, WritesAnEightBitGreyBitmapWithPaddedRows)
{
    // Rows are filled up to a multiple of 4 bytes, so 641 becomes 644.
    struct Case {
        int width, padding;
    } cases[] = {{640, 0}, {641, 3}, {3, 1}};
    for (const Case& c : cases) {
        const int height = 3;
        CORVAGrayImage image(c.width, height);
        for (int k = 0; k < c.width * height; ++k)
            image.SetPixel(k, (k % 256) / 256.0);
        const auto path = TempFile("gray.bmp");
        ASSERT_EQ(image.WriteBitmapFile(path), 1);
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const uint32_t rowLength = static_cast<uint32_t>(c.width + c.padding);
        // 1078 is 14 + 40 bytes of headers plus 256 palette entries of 4 bytes.
        ASSERT_EQ(b.size(), 1078u + height * rowLength) << c.width;
        EXPECT_EQ(U32(b, 2), b.size()) << c.width;
        EXPECT_EQ(U32(b, 10), 1078u);
        EXPECT_EQ(U32(b, 18), static_cast<uint32_t>(c.width));
        EXPECT_EQ(U32(b, 22), static_cast<uint32_t>(height));
        EXPECT_EQ(b[28], 8);
        EXPECT_EQ(U32(b, 34), height * rowLength);
        EXPECT_EQ(U32(b, 54 + 4 * 200), 0x00C8C8C8u);   // palette entry 200 is grey 200
        for (int r = 0; r < height; ++r)
            for (int p = 0; p < c.padding; ++p)
                EXPECT_EQ(b[1078 + r * rowLength + c.width + p], 0) << c.width;
        // The program's own bitmap reader reads the grey back.
        auto rgb = CORVARGBImage::CreateFromBitmapFile(path);
        ASSERT_NE(rgb, nullptr);
        for (int k = 0; k < c.width * height; k += 97)
            EXPECT_EQ(rgb->m_pData[3 * k], image.GetPixel(k)) << c.width << " " << k;
    }
    CORVAGrayImage image(2, 2);
    EXPECT_EQ(image.WriteBitmapFile(TempFile("no such folder") / "x.bmp"), 0);
}

}   // namespace
