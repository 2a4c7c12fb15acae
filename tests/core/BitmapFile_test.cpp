// The 24-bit bitmap writer: header fields, row padding to multiples of four
// bytes (counted in the size fields), bottom-up rows, and refusals.

#include "core/BitmapFile.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes untranslated, so offsets and sizes match the file. A file that
// cannot be opened gives an empty vector, which the size assertion catches before any field is
// read.
std::vector<uint8_t> ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads four bytes, lowest first; at + 3 must lie inside b, as nothing checks it. The top byte is
// widened to unsigned before the shift, since a byte of 128 or more shifted by 24 as an int would
// reach the sign bit.
uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

class BitmapFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name keep the folders of tests running at the same time apart, so
        // one TearDown cannot delete another test's files.
        dir = fs::temp_directory_path() / ("orvena_bmp_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(BitmapFileTest, RowLengthRoundsThreeBytesPerPixelUpToFour)
{
    // Width 5 needs 15 bytes and rounds up to 16; width 4 needs 12 and stays there.
    for (const auto& [width, row] : {std::pair{1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}, {704, 2112}, {0, 0}})
        EXPECT_EQ(orvena::core::BitmapRowLength(width), row) << width;
}

// W = 3 gives 9 pixel bytes and 3 bytes of padding per row; the size fields
// count the padded rows, and the rows come back bottom first as written.
TEST_F(BitmapFileTest, ThreePixelsWideWritesPaddedRowsAndTheFieldsCountThem)
{
    const int w = 3;
    const int h = 2;
    const int s = orvena::core::BitmapRowLength(w);
    ASSERT_EQ(s, 12);
    // The 0xEE fill stays in the three padding bytes of each row, so the later comparisons also
    // show that padding is written and read back as given.
    std::vector<uint8_t> rows(static_cast<size_t>(s * h), 0xEE);
    // Bottom row: blue, green, red pixels; top row: white, black, grey.
    const uint8_t bottom[9] = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    const uint8_t top[9] = {255, 255, 255, 0, 0, 0, 128, 128, 128};
    std::copy(bottom, bottom + 9, rows.begin());
    std::copy(top, top + 9, rows.begin() + s);
    const fs::path path = dir / "Image.bmp";
    ASSERT_TRUE(orvena::core::WriteBitmapFile(path, w, h, s, rows.data()));

    const std::vector<uint8_t> file = ReadAll(path);
    // 54 bytes of headers (14 + 40), then two rows of 12; unpadded rows would give only 18 bytes
    // of pixels.
    ASSERT_EQ(file.size(), 54u + 24u);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(U32(file, 2), 54u + 24u);
    EXPECT_EQ(U32(file, 6), 0u);
    EXPECT_EQ(U32(file, 10), 54u);
    EXPECT_EQ(U32(file, 14), 40u);
    EXPECT_EQ(U32(file, 18), 3u);
    EXPECT_EQ(U32(file, 22), 2u);
    EXPECT_EQ(U16(file, 26), 1u);
    EXPECT_EQ(U16(file, 28), 24u);
    EXPECT_EQ(U32(file, 30), 0u);
    EXPECT_EQ(U32(file, 34), 24u);
    for (size_t at : {38u, 42u, 46u, 50u})
        EXPECT_EQ(U32(file, at), 0u) << at;
    EXPECT_TRUE(std::equal(rows.begin(), rows.end(), file.begin() + 54));

    orvena::core::BitmapImage back;
    ASSERT_TRUE(orvena::core::ReadBitmapFile(path, back));
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.rowLength, 12);
    EXPECT_EQ(back.fileSizeField, 78u);
    EXPECT_EQ(back.rows, rows);
}

// The logo's rows of 3 x 704 bytes need no padding.
TEST_F(BitmapFileTest, RowsOfAMultipleOfFourAreWrittenUnpadded)
{
    const int w = 704;
    const int h = 3;
    std::vector<uint8_t> rows(static_cast<size_t>(3 * w * h));
    // The pattern repeats after 256 bytes, but a row has 2112 = 8 * 256 + 64, so the three rows
    // start with 0, 192 and 128 and a swapped or shifted row would show.
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<uint8_t>(i * 7);
    const fs::path path = dir / "Logo.bmp";
    ASSERT_TRUE(orvena::core::WriteBitmapFile(path, w, h, 3 * w, rows.data()));
    EXPECT_EQ(fs::file_size(path), 54u + rows.size());
    orvena::core::BitmapImage back;
    ASSERT_TRUE(orvena::core::ReadBitmapFile(path, back));
    EXPECT_EQ(back.rows, rows);
}

TEST_F(BitmapFileTest, RefusesWhatItCannotWriteAndLeavesNoFile)
{
    // 64 bytes cover the largest size passed below, two rows of 8.
    const std::vector<uint8_t> rows(64, 0);
    struct Case {
        const char* what;
        fs::path path;
        int width, height, rowLength;
    };
    // Each case breaks one condition only: three pixels need 9 bytes, so a row length of 8 is too
    // short, while two pixels fit in it.
    for (const Case& c : {Case{"missing folder", dir / "nowhere" / "a.bmp", 2, 2, 8},
                          Case{"zero width", dir / "b.bmp", 0, 2, 8}, Case{"zero height", dir / "c.bmp", 2, 0, 8},
                          Case{"row too short", dir / "d.bmp", 3, 2, 8}, Case{"a folder", dir, 2, 2, 8}}) {
        EXPECT_FALSE(orvena::core::WriteBitmapFile(c.path, c.width, c.height, c.rowLength, rows.data())) << c.what;
        // The folder case is left out because dir itself exists before the call and must remain.
        if (c.path != dir) {
            EXPECT_FALSE(fs::exists(c.path)) << c.what;
        }
    }
}

}   // namespace
