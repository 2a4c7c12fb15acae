/*
 * Writes small BMP files into the test temp folder, loads them through CORVARGBImage and compares
 * size, validity flag and pixels with the picture they were built from. Pictures are held as
 * packed RGB with the bottom row first, while the file stores B, G, R in padded rows, so a match
 * shows that the loader undid both. Unfit files have to yield a null image, not a partial one.
 * Several cases reuse one path, so each file must be written completely before it is loaded.
 */
#include "objects/CORVARGBImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "ObjectTestSupport.h"

namespace {

using orvena::test::TestPicture;
using orvena::test::WriteBmp24;

std::filesystem::path TempFile(const std::string& name) { return std::filesystem::path(::testing::TempDir()) / name; }

std::vector<uint8_t> ReadAll(const std::filesystem::path& path)
{
    // Binary mode keeps the bytes as they are; in text mode Windows would turn CR LF into LF and
    // shift later offsets.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    // The unnamed stream closes at the end of this statement, so the file is complete before a
    // test opens it. Opening also truncates, so no tail of a longer earlier file survives.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Copies the value in the machine's byte order, which matches BMP only on a little-endian host.
// The vector must already reach offset + 4, as nothing is grown here.
void Put32(std::vector<uint8_t>& b, size_t offset, uint32_t v) { std::memcpy(&b[offset], &v, 4); }
void Put16(std::vector<uint8_t>& b, size_t offset, uint16_t v) { std::memcpy(&b[offset], &v, 2); }

TEST(CORVARGBImage, ReadsBottomUpAndTopDownRowsWithPadding)
{
    // The widths cover all four padding sizes: 4 pixels make 12 bytes and need none, 5 make 15 and
    // need 1, 2 make 6 and need 2, 3 make 9 and need 3.
    struct Case {
        int width, height;
        bool topDown;
    } cases[] = {{1, 1, false}, {3, 2, false}, {5, 3, true}, {4, 4, false}, {7, 1, true}, {2, 5, true}};
    for (const Case& c : cases) {
        const std::vector<uint8_t> pic = TestPicture(c.width, c.height);
        const auto path = TempFile("rgbimage_ok.bmp");
        WriteBmp24(path, c.width, c.height, pic, c.topDown);
        auto image = CORVARGBImage::CreateFromBitmapFile(path);
        ASSERT_NE(image, nullptr) << c.width << "x" << c.height;
        EXPECT_EQ(image->m_bValid, 1);
        EXPECT_EQ(image->m_nWidth, c.width);
        EXPECT_EQ(image->m_nHeight, c.height);
        // RGB, bottom row first, rows packed.
        EXPECT_EQ(0, std::memcmp(image->m_pData.get(), pic.data(), pic.size())) << c.width << "x" << c.height;
    }
}

TEST(CORVARGBImage, SwapRedBlueAndReload)
{
    const auto path = TempFile("rgbimage_swap.bmp");
    WriteBmp24(path, 2, 1, {1, 2, 3, 4, 5, 6});
    CORVARGBImage image(path);
    ASSERT_EQ(image.m_bValid, 1);
    image.SwapRedBlue();
    EXPECT_EQ(std::vector<uint8_t>(image.m_pData.get(), image.m_pData.get() + 6),
              (std::vector<uint8_t>{3, 2, 1, 6, 5, 4}));
    // A failed reload must not leave the earlier picture behind: the flag drops to 0 and the
    // buffer goes with it, so m_bValid and m_pData agree.
    EXPECT_FALSE(image.LoadFromBitmapFile(TempFile("rgbimage_missing.bmp")));
    EXPECT_EQ(image.m_bValid, 0);
    EXPECT_EQ(image.m_pData, nullptr);
}

TEST(CORVARGBImage, BrokenFilesGiveNull)
{
    const auto good = TempFile("rgbimage_good.bmp");
    WriteBmp24(good, 3, 2, TestPicture(3, 2));
    const std::vector<uint8_t> bytes = ReadAll(good);   // 54 + 2 rows x 12 bytes

    // The offsets follow the BMP headers: 10 pixel data start, 14 header size, 18 width, 22
    // height, 26 planes, 28 bits per pixel, 30 compression. Some values aim at the arithmetic:
    // height 0x80000000 has no positive counterpart in 32 bits, and 100000 x 100000 pixels need
    // more bytes than 32 bits can count.
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> corrupt;
    } cases[] = {
        {"empty file", [](auto& b) { b.clear(); }},
        {"wrong magic", [](auto& b) { b[0] = 'P'; }},
        {"8 bits per pixel without a palette", [](auto& b) { Put16(b, 28, 8); }},
        {"16 bits per pixel", [](auto& b) { Put16(b, 28, 16); }},
        {"4 bits per pixel", [](auto& b) { Put16(b, 28, 4); }},
        {"compressed", [](auto& b) { Put32(b, 30, 1); }},
        {"two planes", [](auto& b) { Put16(b, 26, 2); }},
        {"zero width", [](auto& b) { Put32(b, 18, 0); }},
        {"negative width", [](auto& b) { Put32(b, 18, 0xFFFFFFFDu); }},
        {"zero height", [](auto& b) { Put32(b, 22, 0); }},
        {"height beyond the data", [](auto& b) { Put32(b, 22, 3); }},
        {"top-down height beyond the data", [](auto& b) { Put32(b, 22, static_cast<uint32_t>(-3)); }},
        {"most negative height", [](auto& b) { Put32(b, 22, 0x80000000u); }},
        {"huge picture", [](auto& b) { Put32(b, 18, 100000), Put32(b, 22, 100000); }},
        {"data offset past the end", [](auto& b) { Put32(b, 10, 1000); }},
        {"data offset inside the header", [](auto& b) { Put32(b, 10, 20); }},
        {"data offset leaves too little", [](auto& b) { Put32(b, 10, 60); }},
        {"header size too small", [](auto& b) { Put32(b, 14, 16); }},
        {"header size past the end", [](auto& b) { Put32(b, 14, 0xFFFFFFF0u); }},
        {"truncated header", [](auto& b) { b.resize(30); }},
        {"truncated pixels", [](auto& b) { b.resize(b.size() - 4); }},
    };
    for (const Case& c : cases) {
        // A fresh copy per case keeps the alterations from adding up. The good file has 78 bytes,
        // 24 of them pixel data, and 21 are the least that will do: cutting 4 leaves 20, and a
        // data offset of 60 leaves 18.
        std::vector<uint8_t> bad = bytes;
        c.corrupt(bad);
        const auto path = TempFile("rgbimage_bad.bmp");
        WriteAll(path, bad);
        EXPECT_EQ(CORVARGBImage::CreateFromBitmapFile(path), nullptr) << c.what;
    }

    // The last row may lack its padding.
    std::vector<uint8_t> unpadded = bytes;
    // Cuts the 3 padding bytes of the last row, leaving 12 + 9 = 21 bytes of pixel data, which is
    // just enough.
    unpadded.resize(unpadded.size() - 3);
    const auto path = TempFile("rgbimage_unpadded.bmp");
    WriteAll(path, unpadded);
    EXPECT_NE(CORVARGBImage::CreateFromBitmapFile(path), nullptr);

    EXPECT_EQ(CORVARGBImage::CreateFromBitmapFile(TempFile("rgbimage_missing.bmp")), nullptr);
    EXPECT_EQ(CORVARGBImage::CreateFromBitmapFile(::testing::TempDir()), nullptr);   // a folder
}

TEST(CORVARGBImage, CoreHeaderBitmapsAreRead)
{
    // 12-byte header: width and height as 16-bit values.
    const std::vector<uint8_t> pic = TestPicture(2, 2);
    std::vector<uint8_t> b(26, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 10, 26);
    Put32(b, 14, 12);
    Put16(b, 18, 2);
    Put16(b, 20, 2);
    Put16(b, 22, 1);
    Put16(b, 24, 24);
    for (int row = 0; row < 2; ++row) {
        // Both pic and the file start with the bottom row, so only the channels change order. Two
        // pixels take 6 bytes, and the two zeros below fill the row to 8.
        for (int x = 0; x < 2; ++x)
            for (int ch = 2; ch >= 0; --ch)
                b.push_back(pic[(row * 2 + x) * 3 + ch]);
        b.push_back(0);
        b.push_back(0);
    }
    const auto path = TempFile("rgbimage_core.bmp");
    WriteAll(path, b);
    auto image = CORVARGBImage::CreateFromBitmapFile(path);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(0, std::memcmp(image->m_pData.get(), pic.data(), pic.size()));
}

// A BMP of 8 bits (palette entry i = (B, G, R) = (i, 255 - i, 3i)) or 32
// bits (bitfields when masks are given), bottom-up or top-down. `rgb` holds
// the picture bottom row first; for 8 bits the pixel's red byte is taken as
// its palette index.
std::vector<uint8_t> OtherDepthBmp(int bits, int width, int height, const std::vector<uint8_t>& rgb, bool topDown,
                                   std::vector<uint32_t> masks = {}, int paletteEntries = 256)
{
    const uint32_t rowBytes = static_cast<uint32_t>(width) * (bits / 8u);
    // Rounds up to a multiple of 4: an 8-bit row of 5 pixels takes 8 bytes. Rows of 32-bit pixels
    // are multiples already and get no padding.
    const uint32_t stride = (rowBytes + 3u) & ~3u;
    const uint32_t palette = bits == 8 ? 4u * static_cast<uint32_t>(paletteEntries) : 0u;
    // Masks sit directly after the 40-byte header and the palette follows them: three masks put
    // the pixels at 54 + 12 = 66, a full palette at 54 + 1024 = 1078.
    const uint32_t offset = 54 + 4 * static_cast<uint32_t>(masks.size()) + palette;
    std::vector<uint8_t> f(offset, 0);
    f[0] = 'B';
    f[1] = 'M';
    Put32(f, 2, offset + stride * height);
    Put32(f, 10, offset);
    Put32(f, 14, 40);
    Put32(f, 18, static_cast<uint32_t>(width));
    Put32(f, 22, static_cast<uint32_t>(topDown ? -height : height));
    Put16(f, 26, 1);
    Put16(f, 28, static_cast<uint16_t>(bits));
    Put32(f, 30, masks.empty() ? 0 : 3);
    // Here 0 stands for the full 256 entries of an 8-bit bitmap, so a count is written only when
    // it differs, such as 4, 22 or 300.
    Put32(f, 46, bits == 8 && paletteEntries != 256 ? static_cast<uint32_t>(paletteEntries) : 0);
    for (size_t m = 0; m < masks.size(); ++m)
        Put32(f, 54 + 4 * m, masks[m]);
    for (int i = 0; i < paletteEntries && bits == 8; ++i) {
        const size_t at = 54 + 4 * masks.size() + 4 * i;
        // The casts wrap at 256: entry 100 gets red 300 - 256 = 44.
        f[at] = uint8_t(i), f[at + 1] = uint8_t(255 - i), f[at + 2] = uint8_t(3 * i);
    }
    for (int k = 0; k < height; ++k) {
        const int row = topDown ? height - 1 - k : k;
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &rgb[(static_cast<size_t>(row) * width + x) * 3];
            if (bits == 8) {
                f.push_back(p[0]);
            } else if (masks.empty()) {
                // 0x77 fills the byte that carries no colour, and 0xEE below fills the padding.
                // Being nonzero, they show up as wrong pixels if the loader takes either for a
                // channel.
                f.insert(f.end(), {p[2], p[1], p[0], 0x77});
            } else {
                // Masks red 0xFF000000, green 0x00FF0000, blue 0x0000FF00: bytes x, B, G, R.
                f.insert(f.end(), {0x77, p[2], p[1], p[0]});
            }
        }
        for (uint32_t pad = rowBytes; pad < stride; ++pad)
            f.push_back(0xEE);
    }
    return f;
}

TEST(CORVARGBImage, ReadsPaletteAndThirtyTwoBitBitmaps)
{
    const std::vector<uint32_t> bitfields = {0xFF000000u, 0x00FF0000u, 0x0000FF00u};
    struct Case {
        const char* what;
        int bits, width, height;
        bool topDown;
        std::vector<uint32_t> masks;
    } cases[] = {
        {"8 bits, 3 wide, bottom-up", 8, 3, 2, false, {}},
        {"8 bits, top-down", 8, 5, 4, true, {}},
        {"32 bits, bottom-up", 32, 3, 2, false, {}},
        {"32 bits, top-down", 32, 4, 3, true, {}},
        {"32 bits with bitfields", 32, 2, 3, false, bitfields},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> pic = TestPicture(c.width, c.height);
        const auto path = TempFile("rgbimage_depth.bmp");
        WriteAll(path, OtherDepthBmp(c.bits, c.width, c.height, pic, c.topDown, c.masks));
        auto image = CORVARGBImage::CreateFromBitmapFile(path);
        ASSERT_NE(image, nullptr) << c.what;
        ASSERT_EQ(image->m_nWidth, c.width) << c.what;
        ASSERT_EQ(image->m_nHeight, c.height) << c.what;
        for (size_t k = 0; k < pic.size() / 3; ++k) {
            const uint8_t* got = &image->m_pData[3 * k];
            const uint8_t* want = &pic[3 * k];
            // A pixel with red byte 11 is stored as index 11 and must come back through the
            // palette as red 33, green 244, blue 11.
            if (c.bits == 8) {
                EXPECT_EQ(got[0], uint8_t(3 * want[0])) << c.what << " pixel " << k;
                EXPECT_EQ(got[1], uint8_t(255 - want[0])) << c.what << " pixel " << k;
                EXPECT_EQ(got[2], want[0]) << c.what << " pixel " << k;
            } else {
                EXPECT_EQ(0, std::memcmp(got, want, 3)) << c.what << " pixel " << k;
            }
        }
    }
}

TEST(CORVARGBImage, RefusesCorruptPaletteAndMaskBitmaps)
{
    const std::vector<uint8_t> pic = TestPicture(3, 2);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        // TestPicture's red bytes 1, 11, 21 index a palette of 4 entries.
        {"palette index past the palette", OtherDepthBmp(8, 3, 2, pic, false, {}, 4)},
        {"palette larger than 256 entries", OtherDepthBmp(8, 3, 2, pic, false, {}, 300)},
        {"bitfields not on byte boundaries", OtherDepthBmp(32, 3, 2, pic, false, {0xFFF00000u, 0xFF00u, 0xFFu})},
        {"bitfields on 24 bits",
         [&] {
             // Only the bit count changes. Three 24-bit pixels with padding also take 12 bytes per
             // row, so the data still suffices and the refusal cannot come from a short file.
             auto b = OtherDepthBmp(32, 3, 2, pic, false, {0xFF000000u, 0xFF0000u, 0xFF00u});
             Put16(b, 28, 24);
             return b;
         }()},
    };
    for (const Case& c : cases) {
        const auto path = TempFile("rgbimage_badpalette.bmp");
        WriteAll(path, c.bytes);
        EXPECT_EQ(CORVARGBImage::CreateFromBitmapFile(path), nullptr) << c.what;
    }
    // A palette of 22 entries holds every index the picture uses.
    const auto path = TempFile("rgbimage_goodpalette.bmp");
    WriteAll(path, OtherDepthBmp(8, 3, 2, pic, false, {}, 22));
    EXPECT_NE(CORVARGBImage::CreateFromBitmapFile(path), nullptr);
}

}   // namespace
