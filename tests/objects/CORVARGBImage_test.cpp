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
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void Put32(std::vector<uint8_t>& b, size_t offset, uint32_t v) { std::memcpy(&b[offset], &v, 4); }
void Put16(std::vector<uint8_t>& b, size_t offset, uint16_t v) { std::memcpy(&b[offset], &v, 2); }

TEST(CORVARGBImage, ReadsBottomUpAndTopDownRowsWithPadding)
{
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
    EXPECT_FALSE(image.LoadFromBitmapFile(TempFile("rgbimage_missing.bmp")));
    EXPECT_EQ(image.m_bValid, 0);
    EXPECT_EQ(image.m_pData, nullptr);
}

TEST(CORVARGBImage, BrokenFilesGiveNull)
{
    const auto good = TempFile("rgbimage_good.bmp");
    WriteBmp24(good, 3, 2, TestPicture(3, 2));
    const std::vector<uint8_t> bytes = ReadAll(good);   // 54 + 2 rows x 12 bytes

    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> corrupt;
    } cases[] = {
        {"empty file", [](auto& b) { b.clear(); }},
        {"wrong magic", [](auto& b) { b[0] = 'P'; }},
        {"8 bits per pixel", [](auto& b) { Put16(b, 28, 8); }},
        {"32 bits per pixel", [](auto& b) { Put16(b, 28, 32); }},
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
        std::vector<uint8_t> bad = bytes;
        c.corrupt(bad);
        const auto path = TempFile("rgbimage_bad.bmp");
        WriteAll(path, bad);
        EXPECT_EQ(CORVARGBImage::CreateFromBitmapFile(path), nullptr) << c.what;
    }

    // The last row may lack its padding.
    std::vector<uint8_t> unpadded = bytes;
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

}   // namespace
