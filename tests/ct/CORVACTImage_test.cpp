/*
 * Tests the slice image along its ways in and out: bitmap and TIFF files, raw slices, resampling
 * between images and OpenGL textures. Values are floats stored row by row in m_Values, with
 * m_Counts beside them holding one integer per value. GetValue takes the column first, then the
 * row, and row 0 is the bottom row of a picture file. Loading a file or slice leaves the counts at
 * 0, whereas Create and Interpolate set them to 1. The file tests redirect the application's
 * global data folder and put it back afterwards.
 */
#include "ct/images/CORVACTImage.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <tiffio.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "core/CORVAApp.h"
#include "ct/images/CTFile.h"
#include "objects/CORVARGBImage.h"
#include "platform/testing/TestDoubles.h"
#include "support/GLContext.h"

namespace {

std::filesystem::path TempFile(const std::string& name) { return std::filesystem::path(::testing::TempDir()) / name; }

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A 24-bit bottom-up bitmap; rgb holds rows bottom first.
std::vector<uint8_t> Bmp24(int w, int h, const std::vector<uint8_t>& rgb)
{
    // Bitmap rows are padded to a multiple of 4 bytes: 2 pixels need 6 bytes and take 8, 2049
    // pixels need 6147 and take 6148.
    const int stride = (3 * w + 3) / 4 * 4;
    std::vector<uint8_t> f(54 + static_cast<size_t>(stride) * h, 0);
    // Copies the machine's own byte order, which matches the format on a little-endian machine.
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&f[at], &v, 4); };
    f[0] = 'B', f[1] = 'M';
    put32(2, static_cast<uint32_t>(f.size()));
    // The pixels follow the 14-byte file header and the 40-byte info header, hence 54.
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(w));
    // A positive height marks the rows as stored bottom first.
    put32(22, static_cast<uint32_t>(h));
    f[26] = 1, f[28] = 24;
    // Bitmaps store blue, green, red, so the index 2 - ch reverses the RGB order of the input.
    // Padding bytes at the end of a row keep their 0.
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            for (int ch = 0; ch < 3; ++ch)
                f[54 + static_cast<size_t>(r) * stride + 3 * c + ch] =
                    rgb[(static_cast<size_t>(r) * w + c) * 3 + 2 - ch];
    return f;
}

// The result only tells whether the file could be opened. Rows are passed top first, the opposite
// of Bmp24.
bool WriteTiff(const std::filesystem::path& path, int w, int h, const std::vector<uint8_t>& topFirst)
{
    TIFFSetErrorHandler(nullptr);
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (!t)
        return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 1);
    std::vector<uint8_t> row(static_cast<size_t>(w));
    for (int r = 0; r < h; ++r) {
        std::memcpy(row.data(), &topFirst[static_cast<size_t>(r) * w], row.size());
        TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(r), 0);
    }
    TIFFClose(t);
    return true;
}

// Image files are named relative to the data folder.
class CORVACTImageFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder name contains a space, so the loaders must cope with one in the path.
        m_folder = std::filesystem::path(::testing::TempDir()) / "ct_data folder";
        std::filesystem::create_directories(m_folder);
        // The setting belongs to the application object and outlives the test, so the old value is
        // kept for TearDown.
        m_saved = CORVAApp::GetCurrent()->m_Settings.m_strDataPath;
        CORVAApp::GetCurrent()->m_Settings.m_strDataPath = m_folder.string();
    }
    void TearDown() override
    {
        CORVAApp::GetCurrent()->m_Settings.m_strDataPath = m_saved;
        // Checked after every test of the fixture, including those that expect no message.
        EXPECT_TRUE(services.ui.Done());
    }
    // As a member it is built before SetUp runs and destroyed after TearDown, so it is there for
    // the whole test.
    orvena::platform::testing::TestServices services;
    std::filesystem::path m_folder;
    std::string m_saved;
};

// Grey is (r + g + b) / 765: red gives 255 / 765, one third, and (30, 60, 90) gives 180 / 765,
// about 0.235.
TEST_F(CORVACTImageFiles, BitmapGreyIsTheChannelMeanWithTheBottomRowFirst)
{
    // Bottom row: white, red; top row: black, (30, 60, 90).
    WriteBytes(m_folder / "slice.bmp", Bmp24(2, 2, {255, 255, 255, 255, 0, 0, 0, 0, 0, 30, 60, 90}));
    CORVACTImage image;
    ASSERT_EQ(image.LoadFromFile("slice.bmp", CORVACTImage::typeBitmap), 0);
    int rows = 0, columns = 0;
    image.GetSize(rows, columns);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(columns, 2);
    EXPECT_FLOAT_EQ(image.GetValue(0, 0), 1.0f);
    EXPECT_FLOAT_EQ(image.GetValue(1, 0), 255.0f / 765.0f);
    EXPECT_FLOAT_EQ(image.GetValue(0, 1), 0.0f);
    EXPECT_FLOAT_EQ(image.GetValue(1, 1), 180.0f / 765.0f);
    EXPECT_EQ(image.m_Counts, std::vector<int32_t>(4, 0));
}

TEST_F(CORVACTImageFiles, TiffRowsAreFlippedAndScaled)
{
    // Stored top row first, so 10, 20, 30 is the bottom row and becomes row 0. A stored 51 is read
    // as 51 / 255 = 0.2.
    ASSERT_TRUE(WriteTiff(m_folder / "slice.tif", 3, 2, {0, 51, 255, 10, 20, 30}));
    CORVACTImage image;
    ASSERT_EQ(image.LoadFromFile("slice.tif", CORVACTImage::typeTiff), 0);
    // The file's top row becomes the last row.
    EXPECT_FLOAT_EQ(image.GetValue(0, 1), 0.0f);
    EXPECT_FLOAT_EQ(image.GetValue(1, 1), 0.2f);
    EXPECT_FLOAT_EQ(image.GetValue(2, 1), 1.0f);
    EXPECT_FLOAT_EQ(image.GetValue(2, 0), 30.0f / 255.0f);
    EXPECT_EQ(image.m_Counts, std::vector<int32_t>(6, 0));
}

TEST_F(CORVACTImageFiles, FailedLoadsShowTheirMessageAndLeaveTheImageEmpty)
{
    // 2049 is one more than 2048; the bitmap exceeds it in width, the TIFF below in height.
    WriteBytes(m_folder / "wide.bmp", Bmp24(2049, 1, std::vector<uint8_t>(2049 * 3, 9)));
    ASSERT_TRUE(WriteTiff(m_folder / "tall.tif", 1, 2049, std::vector<uint8_t>(2049, 9)));
    // A bare TIFF header whose directory offset is 0, followed by a bitmap that ends after 5
    // bytes.
    WriteBytes(m_folder / "broken.tif", {'I', 'I', 42, 0, 0, 0, 0, 0});
    WriteBytes(m_folder / "broken.bmp", {'B', 'M', 1, 2, 3});
    struct Case {
        const char* name;
        int type;
        // Null for the unknown type 7, which must fail without showing a message even though its
        // file exists.
        const char* message;
    } cases[] = {
        {"wide.bmp", 0, "Image too large!"},
        {"tall.tif", 1, "Image too large!"},
        {"missing.bmp", 0, "Error reading file missing.bmp!"},
        {"missing.tif", 1, "Error reading file missing.tif!"},
        {"broken.tif", 1, "Error reading file broken.tif!"},
        {"broken.bmp", 0, "Error reading file broken.bmp!"},
        {"", 0, "Error reading file !"},
        {"wide.bmp", 7, nullptr},
    };
    for (const Case& c : cases) {
        CORVACTImage image;
        // The image starts with contents, so the checks below prove that a failed load clears what
        // was there before.
        image.Create(2, 2, 0.5f);
        // The expectation has to be in place before the load that shows the message.
        if (c.message)
            services.ui.ExpectMessage(c.message);
        EXPECT_EQ(image.LoadFromFile(c.name, c.type), -1) << c.name;
        EXPECT_TRUE(image.IsEmpty()) << c.name;
        EXPECT_EQ(image.m_nRows, 0) << c.name;
    }
}

TEST(CORVACTImage, SlicesReadAndWriteAsScaledIntegers)
{
    const auto path = TempFile("ctimage_slice.raw");
    // Two 2 x 3 slices of 16 bits behind a header of 2048 bytes; slice 1 is read.
    std::vector<uint8_t> file(2048 + 2 * 12, 0);
    // One slice takes 2 x 3 x 2 = 12 bytes, so slice 1 starts at 2048 + 12 = 2060. Its words
    // include both ends of the range, 0 and 65535.
    const uint16_t words[6] = {0, 65535, 32768, 1, 256, 12345};
    std::memcpy(&file[2048 + 12], words, sizeof words);
    WriteBytes(path, file);
    CTFilePtr f = OpenCTFile(path, CTFileMode::read);
    CORVACTImage image;
    ASSERT_EQ(image.ReadSlice(f.get(), 2, 3, 2, 1, 2048), 0);
    EXPECT_EQ(image.m_nRows, 2);
    EXPECT_EQ(image.m_nColumns, 3);
    for (int k = 0; k < 6; ++k)
        EXPECT_FLOAT_EQ(image.m_Values[k], words[k] / 65535.0f) << k;
    EXPECT_EQ(image.m_Counts, std::vector<int32_t>(6, 0));

    // Written back: the same words.
    const auto out = TempFile("ctimage_out.raw");
    {
        // The inner scope closes the output file, so buffered data is on disk before it is read
        // back.
        CTFilePtr o = OpenCTFile(out, CTFileMode::write);
        ASSERT_EQ(image.WriteRaw(o.get(), 2, 3, 2), 0);
    }
    std::ifstream in(out, std::ios::binary);
    uint16_t back[6] = {};
    in.read(reinterpret_cast<char*>(back), sizeof back);
    EXPECT_EQ(0, std::memcmp(back, words, sizeof words));

    // 1 byte per value from a headerless file; short reads and bad sizes fail empty.
    CTFilePtr raw = OpenCTFile(path, CTFileMode::read);
    // The header is now treated as data: slices of 4 x 4 single bytes are 16 long, so slice 128
    // starts at byte 2048 and its value 12 comes from byte 2060.
    ASSERT_EQ(image.ReadSlice(raw.get(), 4, 4, 1, 128, 0), 0);
    EXPECT_FLOAT_EQ(image.m_Values[12], file[2048 + 12] / 255.0f);
    // Slice 2 would start at 2048 + 24 = 2072, exactly the end of the file. 32768 x 32768 x 2 is
    // 2^31, one more than a 32-bit int can hold.
    struct Bad {
        const char* what;
        int rows, columns, bytes, slice;
    } bad[] = {{"past the end", 2, 3, 2, 2},
               {"3 bytes per value", 2, 3, 3, 0},
               {"no rows", 0, 3, 2, 0},
               {"a slice of 2^31 bytes", 32768, 32768, 2, 0},
               {"negative slice", 2, 3, 2, -1}};
    for (const Bad& b : bad) {
        EXPECT_EQ(image.ReadSlice(raw.get(), b.rows, b.columns, b.bytes, b.slice, 2048), -1) << b.what;
        EXPECT_TRUE(image.IsEmpty()) << b.what;
    }
}

TEST(CORVACTImage, WriteRawRoundsHalfAwayFromZero)
{
    struct Case {
        float value;
        int bytes;
        unsigned expected;
    } cases[] = {{1.0f, 2, 65535}, {0.5f, 2, 32768}, {0.0f, 2, 0},  {0.5f, 1, 128},
                 {1.0f, 1, 255},   {1.5f, 1, 255},   {-0.2f, 2, 0}, {0.25f, 1, 64}};
    for (const Case& c : cases) {
        CORVACTImage image;
        image.Create(1, 1, c.value);
        const auto path = TempFile("ctimage_round.raw");
        {
            CTFilePtr o = OpenCTFile(path, CTFileMode::write);
            ASSERT_EQ(image.WriteRaw(o.get(), 1, 1, c.bytes), 0);
        }
        std::ifstream in(path, std::ios::binary);
        uint8_t b[2] = {};
        in.read(reinterpret_cast<char*>(b), c.bytes);
        // Two-byte values are stored low byte first and are put together here by hand, independent
        // of the machine's byte order.
        EXPECT_EQ(c.bytes == 1 ? b[0] : unsigned(b[0] | b[1] << 8), c.expected) << c.value << " " << c.bytes;
    }
}

TEST(CORVACTImage, ResampleInterpolateAndSubsampleStretchCornerToCorner)
{
    CORVACTImage a;
    a.Create(2, 2, 0.0f);
    // Two equal rows running from 0 to 1. With the corners fixed, column 1 of 3 lies at 1 x (2 -
    // 1) / (3 - 1) = 0.5 in the source and gets the value 0.5.
    a.m_Values = {0, 1, 0, 1};
    CORVACTImage r;
    // The fill of 9 lies outside the source range, so a pixel Resample failed to write would show.
    r.Create(3, 3, 9.0f);
    r.Resample(a);
    for (int row = 0; row < 3; ++row) {
        EXPECT_FLOAT_EQ(r.GetValue(0, row), 0.0f);
        EXPECT_FLOAT_EQ(r.GetValue(1, row), 0.5f);
        EXPECT_FLOAT_EQ(r.GetValue(2, row), 1.0f);
    }

    // Interpolation at the ends equals resampling the end image exactly.
    CORVACTImage b;
    b.Create(2, 2, 0.0f);
    b.m_Values = {0.2f, 0.7f, 0.9f, 0.3f};
    CORVACTImage rb, i0, i1;
    rb.Create(5, 4, 0);
    rb.Resample(b);
    CORVACTImage ra;
    ra.Create(5, 4, 0);
    ra.Resample(a);
    i0.Create(5, 4, 0);
    i1.Create(5, 4, 0);
    // The last argument is the weight of the second image: 0 gives a, 1 gives b. Both ends are
    // compared for exact equality, so the blend may not add rounding there.
    i0.Interpolate(a, b, 0.0f);
    i1.Interpolate(a, b, 1.0f);
    EXPECT_EQ(i0.m_Values, ra.m_Values);
    EXPECT_EQ(i1.m_Values, rb.m_Values);
    CORVACTImage mid;
    mid.Create(5, 4, 0);
    mid.Interpolate(a, b, 0.25f);
    for (size_t k = 0; k < mid.m_Values.size(); ++k)
        EXPECT_NEAR(mid.m_Values[k], 0.75f * ra.m_Values[k] + 0.25f * rb.m_Values[k], 1e-6f) << k;
    EXPECT_EQ(mid.m_Counts, std::vector<int32_t>(20, 1));

    CORVACTImage five;
    five.Create(5, 5, 0);
    for (int k = 0; k < 25; ++k)
        five.m_Values[k] = static_cast<float>(k);
    CORVACTImage sub;
    sub.Create(3, 3, -1);
    // Takes pixels 0, 2 and 4 of rows 0, 2 and 4 without averaging. Row 2 starts at value 10 and
    // therefore gives 10, 12, 14.
    sub.Subsample(five, 2);
    EXPECT_EQ(sub.m_Values, (std::vector<float>{0, 2, 4, 10, 12, 14, 20, 22, 24}));
}

TEST(CORVACTImage, CountsFollowHowValuesWereMade)
{
    CORVACTImage a;
    a.Create(2, 3, 0.25f);
    EXPECT_EQ(a.m_Counts, std::vector<int32_t>(6, 1));
    a.Invert();
    EXPECT_FLOAT_EQ(a.m_Values[5], 0.75f);
    CORVACTImage like;
    // Takes over the shape only; the values and counts start at 0, unlike those from Create.
    like.CreateLike(a);
    EXPECT_EQ(like.m_nRows, 2);
    EXPECT_EQ(like.m_nColumns, 3);
    EXPECT_EQ(like.m_Values, std::vector<float>(6, 0.0f));
    EXPECT_EQ(like.m_Counts, std::vector<int32_t>(6, 0));
    like.CopyValues(a);
    EXPECT_EQ(like.m_Values, a.m_Values);
    // A count other than 1 shows that Zero resets the counts to 1 as well as clearing the values.
    like.m_Counts[0] = 5;
    like.Zero();
    EXPECT_EQ(like.m_Values, std::vector<float>(6, 0.0f));
    EXPECT_EQ(like.m_Counts, std::vector<int32_t>(6, 1));
    CORVACTImage copy(a);
    EXPECT_EQ(copy.m_Values, a.m_Values);
    a.Reset();
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_TRUE(a.m_Counts.empty());
}

// Each side is rounded up to a power of two on its own, so 513 becomes 1024 and 1025 becomes 2048.
// The result is held between 2 and 2048, which is why 4096 and 3000 both give 2048.
TEST(CORVACTImage, TextureSizesArePowersOfTwoFromTwoTo2048)
{
    struct Case {
        int rows, columns, textureRows, textureColumns;
    } cases[] = {{600, 1000, 1024, 1024}, {3, 1025, 4, 2048},      {2, 2, 2, 2}, {1, 1, 2, 2},
                 {2048, 513, 2048, 1024}, {4096, 3000, 2048, 2048}};
    for (const Case& c : cases) {
        int tr = 0, tc = 0;
        CORVACTImage::GetTextureSize(c.rows, c.columns, tr, tc);
        EXPECT_EQ(tr, c.textureRows) << c.rows << "x" << c.columns;
        EXPECT_EQ(tc, c.textureColumns) << c.rows << "x" << c.columns;
    }
}

TEST(CORVACTImage, TextureBufferPadsWithBlackAndSubsamplesLargeSlices)
{
    CORVACTImage image;
    image.Create(3, 3, 0.0f);
    image.m_Values = {1.0f, 0.5f, 0.999f, 0.1f, 0.2f, 0.3f, 0.0f, 0.0f, 0.75f};
    std::vector<uint8_t> rgb;
    int tr = 0, tc = 0;
    // The 3 x 3 image sits in the corner of a 4 x 4 texture with 12 bytes per row, the spare
    // column and row being black. Grey is truncated here, not rounded as in WriteRaw: 0.5 gives
    // 127 and 0.999 gives 254.
    image.BuildTextureBuffer(rgb, tr, tc);
    ASSERT_EQ(tr, 4);
    ASSERT_EQ(tc, 4);
    ASSERT_EQ(rgb.size(), 48u);
    const uint8_t row0[12] = {255, 255, 255, 127, 127, 127, 254, 254, 254, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(rgb.data(), row0, 12));
    EXPECT_EQ(rgb[2 * 12 + 2 * 3], 191);   // trunc(0.75 x 255)
    EXPECT_EQ(std::vector<uint8_t>(rgb.begin() + 36, rgb.end()), std::vector<uint8_t>(12, 0));

    // A volume slice 3000 wide is shown by every second pixel of every second row.
    CORVACTImage wide;
    wide.Create(4, 3000, 0.0f);
    // Even columns hold 0.5 and odd ones 1.0, so a 127 in the texture proves that an even column
    // was taken. Source row 2 becomes texture row 1.
    for (int c = 0; c < 3000; ++c)
        wide.m_Values[static_cast<size_t>(2) * 3000 + c] = c % 2 ? 1.0f : 0.5f;
    wide.BuildTextureBuffer(rgb, tr, tc);
    EXPECT_EQ(CORVACTImage::TextureSubsampling(3000), 2);
    EXPECT_EQ(tc, 2048);
    EXPECT_EQ(tr, 2);
    EXPECT_EQ(rgb[static_cast<size_t>(1) * 2048 * 3 + 3 * 700], 127);
    // The last of the 1500 columns taken comes from source column 2998; from texel 1500 up to 2048
    // the row is padding.
    EXPECT_EQ(rgb[static_cast<size_t>(1) * 2048 * 3 + 3 * 1499], 127);
    EXPECT_EQ(rgb[static_cast<size_t>(1) * 2048 * 3 + 3 * 1500], 0);
}

TEST(CORVACTImage, TextureIsMadeOnceAndRemadeAfterAChange)
{
    // Declared before the image, so the context is destroyed after it and still exists when the
    // image is.
    orvena::test::GLContext gl(8, 8);
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    ASSERT_TRUE(gl.MakeCurrent());
    CORVACTImage image;
    EXPECT_EQ(image.GetTexture(), 0u);
    image.Create(2, 3, 0.2f);
    const unsigned name = image.GetTexture();
    ASSERT_NE(name, 0u);
    EXPECT_TRUE(glIsTexture(name));
    EXPECT_EQ(image.GetTexture(), name);

    // Reads back the whole 4 x 2 texture and returns the red byte of one texel, counted as row x 4
    // + column. The size is fixed, so it fits only the texture of the 2 x 3 image above.
    auto texel = [](unsigned tex, int index) {
        std::vector<uint8_t> rgb(4 * 2 * 3);
        glBindTexture(GL_TEXTURE_2D, tex);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return rgb[3 * static_cast<size_t>(index)];
    };
    EXPECT_EQ(texel(name, 0), 51);
    EXPECT_EQ(texel(name, 3), 0);   // the padding column of a 4-wide texture
    // Value 4 of the 3-wide image is row 1, column 1, which is texel 5 in the 4-wide texture.
    // After a direct write to m_Values, ValuesChanged has to be called; the next GetTexture then
    // refreshes the contents under the same name.
    image.m_Values[4] = 1.0f;
    image.ValuesChanged();
    EXPECT_EQ(image.GetTexture(), name);
    EXPECT_EQ(texel(name, 4 + 1), 255);   // row 1, column 1
    // Reset also deletes the OpenGL texture, so it has to run while the context is current.
    image.Reset();
    EXPECT_EQ(image.m_nTexture, 0u);
    EXPECT_FALSE(glIsTexture(name));
}

}   // namespace
