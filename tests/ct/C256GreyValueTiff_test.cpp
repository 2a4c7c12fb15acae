/*
 * Checks the TIFF reader with two kinds of input: files libtiff writes, and files assembled byte
 * by byte for layouts and damage libtiff does not produce. Pattern supplies the pixels for both,
 * the file goes to the test's temporary folder, and ReadPath loads it again. Accepted files are
 * mainly judged by ExpectSameAsLibtiff, which decodes the same file with libtiff and compares size
 * and bytes. Refused files must return -1 and leave no pixels and a cleared valid flag. Cases
 * within a test reuse one file name, so a case must write its file before reading it.
 */
#include "ct/images/C256GreyValueTiff.h"

#include <gtest/gtest.h>

#include <tiffio.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

std::filesystem::path TempFile(const std::string& name) { return std::filesystem::path(::testing::TempDir()) / name; }

// Depends on position alone, so a test can recompute the expected bytes. Steps of 7 per column and
// 13 per row make shifted columns or swapped rows visible: c = 2, r = 3 gives 14 + 39 + 6 % 5 =
// 54.
std::vector<uint8_t> Pattern(int width, int height)
{
    std::vector<uint8_t> p(static_cast<size_t>(width) * height);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            p[static_cast<size_t>(r) * width + c] = static_cast<uint8_t>((c * 7 + r * 13 + (c * r) % 5) & 0xff);
    return p;
}

// The handlers are process-wide in libtiff and are not put back, so libtiff stays silent for later
// tests as well. Repeating the call does no harm.
void QuietLibtiff()
{
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
}

// A file written by libtiff: "pixels" holds height rows, top row first.
struct LibtiffFile {
    // The cases fill these fields by position, {false, 40, 30, 30} being byte order, width, height
    // and rows per strip. Reordering the fields would silently change the cases.
    bool bigEndian = false;
    int width = 0;
    int height = 0;
    int rowsPerStrip = 0;   // 0: libtiff's default
    int photometric = PHOTOMETRIC_MINISBLACK;
    int bits = 8;
    int samples = 1;
    int compression = COMPRESSION_NONE;
    int resolutionUnit = RESUNIT_INCH;
    float resolution = 72.0f;
};

bool WriteWithLibtiff(const std::filesystem::path& path, const LibtiffFile& f)
{
    QuietLibtiff();
    // In libtiff's mode string "b" and "l" choose big-endian and little-endian output; "b" does
    // not mean binary here.
    TIFF* tif = TIFFOpen(path.c_str(), f.bigEndian ? "wb" : "wl");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, f.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, f.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, f.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, f.samples);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, f.photometric);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, f.compression);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, f.resolutionUnit);
    // TIFFSetField is variadic, so the compiler cannot check the argument against the tag. The
    // float is promoted to double, which is what libtiff fetches for a resolution.
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, f.resolution);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, f.resolution);
    if (f.rowsPerStrip > 0)
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, f.rowsPerStrip);
    // Bytes of one packed row: 16 pixels of 16 bits take 32, 16 RGB pixels take 48. The division
    // is exact as long as a row fills whole bytes.
    const int rowBytes = f.width * f.samples * f.bits / 8;
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
    // The pattern is made for the byte width, not the pixel width, so wider samples and extra
    // channels are simply filled with pattern bytes.
    const std::vector<uint8_t> p = Pattern(rowBytes, f.height);
    bool ok = true;
    for (int r = 0; r < f.height && ok; ++r) {
        // libtiff takes a writable buffer and may swap its bytes in place, so it gets a scratch
        // copy of the row.
        std::memcpy(row.data(), &p[static_cast<size_t>(r) * rowBytes], row.size());
        ok = TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(r), 0) == 1;
    }
    // Closing writes the directory and frees the handle, so it also runs after a failed row ends
    // the loop early.
    TIFFClose(tif);
    return ok;
}

// The pixels libtiff decodes from the first directory (stored bytes, top row
// first), or nothing when libtiff cannot read them.
std::vector<uint8_t> ReadWithLibtiff(const std::filesystem::path& path, int& width, int& height)
{
    QuietLibtiff();
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif)
        return {};
    uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    // One byte per pixel, which fits only 8-bit files with a single sample.
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h);
    size_t at = 0;
    // Strips are decoded back to back, with "at" advancing by the bytes delivered. A 37 x 23 image
    // in strips of 5 rows gives four strips of 185 bytes and a last one of 111, together 851.
    for (tstrip_t s = 0; s < TIFFNumberOfStrips(tif); ++s) {
        const tmsize_t n = TIFFReadEncodedStrip(tif, s, pixels.data() + at, static_cast<tmsize_t>(pixels.size() - at));
        if (n < 0) {
            TIFFClose(tif);
            return {};
        }
        at += static_cast<size_t>(n);
    }
    TIFFClose(tif);
    // Set only on success; after a failure the caller's width and height keep their old values.
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return pixels;
}

// A hand-made file for the layouts libtiff does not write (SHORT strip lists,
// missing tags) and for corrupt ones. Pixels follow the 8-byte header; the
// directory and the out-of-line values follow the pixels.
struct Entry {
    uint16_t tag;
    // 3 is SHORT (2 bytes), 4 is LONG (4 bytes) and 5 is RATIONAL (two LONGs).
    uint16_t type;
    std::vector<uint32_t> values;   // a rational is numerator, denominator
    // When not 0, this count is written instead of the real one while the stored data stays as it
    // is, so an entry can claim more values than the file holds.
    uint32_t countOverride = 0;
};

// Tests change the members first and call Bytes last. The pixels start at byte 8 whatever the
// entries hold, so editing or removing entries does not invalidate the strip offsets.
struct HandTiff {
    bool bigEndian = false;
    std::vector<uint8_t> pixelData;
    std::vector<Entry> entries;
    bool zeroDirectoryOffset = false;

    // Lays out header, pixels, directory and long values in that order. For 90 pixel bytes and 12
    // entries the directory starts at 98 and takes 2 + 144 + 4 bytes, so the first out-of-line
    // value lands at 248.
    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> b;
        // Both helpers write into existing bytes and never grow the vector, so the space has to be
        // there before the call.
        auto put16 = [&](std::vector<uint8_t>& v, size_t at, uint32_t x) {
            if (bigEndian) {
                v[at] = uint8_t(x >> 8), v[at + 1] = uint8_t(x);
            } else {
                v[at] = uint8_t(x), v[at + 1] = uint8_t(x >> 8);
            }
        };
        auto put32 = [&](std::vector<uint8_t>& v, size_t at, uint32_t x) {
            for (int i = 0; i < 4; ++i)
                v[at + i] = uint8_t(bigEndian ? x >> (24 - 8 * i) : x >> (8 * i));
        };
        b.assign(8 + pixelData.size(), 0);
        b[0] = b[1] = bigEndian ? 'M' : 'I';
        put16(b, 2, 42);
        for (size_t k = 0; k < pixelData.size(); ++k)
            b[8 + k] = pixelData[k];
        // TIFF wants the directory on an even offset, so an odd pixel count gets one filler byte.
        if (b.size() % 2)
            b.push_back(0);
        const size_t ifd = b.size();
        put32(b, 4, zeroDirectoryOffset ? 0 : static_cast<uint32_t>(ifd));
        // The last 4 bytes stay 0 and are the offset of the next directory, which ends the chain
        // after this one.
        b.resize(ifd + 2 + 12 * entries.size() + 4, 0);
        put16(b, ifd, static_cast<uint32_t>(entries.size()));
        for (size_t e = 0; e < entries.size(); ++e) {
            const Entry& en = entries[e];
            const size_t at = ifd + 2 + 12 * e;
            const size_t item = en.type == 3 ? 2 : en.type == 4 ? 4 : 8;
            // A rational uses up two values, so {300, 1} counts as one item of 8 bytes.
            const size_t count = en.type == 5 ? en.values.size() / 2 : en.values.size();
            put16(b, at, en.tag);
            put16(b, at + 2, en.type);
            put32(b, at + 4, en.countOverride ? en.countOverride : static_cast<uint32_t>(count));
            std::vector<uint8_t> data(item * count, 0);
            for (size_t k = 0; k < en.values.size(); ++k) {
                if (en.type == 3)
                    put16(data, 2 * k, en.values[k]);
                else
                    put32(data, 4 * k, en.values[k]);
            }
            // Up to 4 bytes are held in the entry itself, filling it from its first byte in either
            // byte order. Two SHORTs fit; five need 10 bytes and go out of line.
            if (data.size() <= 4) {
                for (size_t k = 0; k < data.size(); ++k)
                    b[at + 8 + k] = data[k];
            } else {
                // The current end of the file is where the data is about to go, so the offset has
                // to be taken before the insert.
                put32(b, at + 8, static_cast<uint32_t>(b.size()));
                b.insert(b.end(), data.begin(), data.end());
            }
        }
        return b;
    }
};

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    // The stream is a temporary, closed at the end of the statement, so the file is complete when
    // the reader opens it.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A grey image w x h in strips of rps rows, offsets and counts of the given
// type, placed back to back after the header.
HandTiff StripTiff(int w, int h, int rps, uint16_t listType, bool bigEndian = false)
{
    HandTiff t;
    t.bigEndian = bigEndian;
    t.pixelData = Pattern(w, h);
    std::vector<uint32_t> offsets, counts;
    // For 10 x 9 in strips of 2 rows the offsets are 8, 28, 48, 68 and 88, the counts four times
    // 20 and then 10, because the last strip has one row left.
    for (int r = 0; r < h; r += rps) {
        offsets.push_back(8 + static_cast<uint32_t>(r * w));
        counts.push_back(static_cast<uint32_t>(std::min(rps, h - r) * w));
    }
    // TIFF wants entries in ascending tag order. 256 and 257 are width and height, 258 bits per
    // sample, 259 compression, 262 photometric interpretation, 273 and 279 strip offsets and byte
    // counts, 277 samples per pixel, 278 rows per strip, 282 and 283 the resolutions and 296 their
    // unit.
    t.entries = {{256, 3, {uint32_t(w)}}, {257, 3, {uint32_t(h)}},  {258, 3, {8}},      {259, 3, {1}},
                 {262, 3, {1}},           {273, listType, offsets}, {277, 3, {1}},      {278, 3, {uint32_t(rps)}},
                 {279, listType, counts}, {282, 5, {300, 1}},       {283, 5, {300, 1}}, {296, 3, {2}}};
    return t;
}

// The pointer leads into t.entries and is lost once entries are added or erased. Callers use it
// without a null check because StripTiff puts in each tag they ask for.
Entry* Find(HandTiff& t, uint16_t tag)
{
    for (Entry& e : t.entries)
        if (e.tag == tag)
            return &e;
    return nullptr;
}

// Returns void because the ASSERT macros need it. A failed ASSERT leaves only this helper, and the
// caller's loop goes on with its next case.
void ExpectSameAsLibtiff(const std::filesystem::path& path, bool whiteIsZero, const std::string& what)
{
    C256GreyValueTiff ours;
    ASSERT_EQ(ours.ReadPath(path), 0) << what;
    int w = 0, h = 0;
    std::vector<uint8_t> oracle = ReadWithLibtiff(path, w, h);
    ASSERT_FALSE(oracle.empty()) << what;
    ASSERT_EQ(ours.GetWidth(), w) << what;
    ASSERT_EQ(ours.GetHeight(), h) << what;
    // libtiff hands out stored bytes, where 0 means white in such files, while the reader must
    // deliver 0 as black. A stored 10 is therefore expected as 245.
    if (whiteIsZero)
        for (uint8_t& b : oracle)
            b = static_cast<uint8_t>(255 - b);
    EXPECT_EQ(0, std::memcmp(ours.GetPixels(), oracle.data(), oracle.size())) << what;
    EXPECT_EQ(ours.m_bDataValid, 1) << what;
}

TEST(C256GreyValueTiff, ReadsLibtiffFilesToLibtiffsPixels)
{
    struct Case {
        const char* what;
        LibtiffFile file;
    } cases[] = {
        {"little-endian, one strip", {false, 40, 30, 30}},
        {"big-endian, one strip", {true, 40, 30, 30}},
        {"big-endian, 512 strips of one row", {true, 512, 512, 1}},
        {"little-endian, 512 strips of one row", {false, 512, 512, 1}},
        {"rows per strip not dividing the height", {false, 37, 23, 5}},
        {"rows per strip above the height", {true, 9, 4, 100}},
        {"libtiff's default strips", {false, 300, 200, 0}},
        {"white is zero", {false, 17, 11, 3, PHOTOMETRIC_MINISWHITE}},
        {"one pixel", {true, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        const auto path = TempFile("tiff_ok.tif");
        ASSERT_TRUE(WriteWithLibtiff(path, c.file)) << c.what;
        ExpectSameAsLibtiff(path, c.file.photometric == PHOTOMETRIC_MINISWHITE, c.what);
    }
}

// At 72 per inch 512 pixels are about 180.6 mm, at 40 per centimetre 128 mm. Without a unit both
// sides come out as 100 mm, whatever the resolution or the shape of the picture.
TEST(C256GreyValueTiff, PhysicalSizeFollowsResolutionAndUnit)
{
    struct Case {
        int unit;
        float resolution;
        double widthMm;
    } cases[] = {{RESUNIT_INCH, 72, 512.0 / 72 * 25.4},
                 {RESUNIT_CENTIMETER, 40, 512.0 / 40 * 10},
                 {RESUNIT_NONE, 5, 100}};
    for (const Case& c : cases) {
        LibtiffFile f{true, 512, 256, 1};
        f.resolutionUnit = c.unit;
        f.resolution = c.resolution;
        const auto path = TempFile("tiff_mm.tif");
        ASSERT_TRUE(WriteWithLibtiff(path, f));
        C256GreyValueTiff t;
        ASSERT_EQ(t.ReadPath(path), 0);
        EXPECT_NEAR(t.GetWidthMM(), c.widthMm, 1e-9) << c.unit;
        EXPECT_NEAR(t.GetHeightMM(), c.unit == RESUNIT_NONE ? 100 : c.widthMm / 2, 1e-9) << c.unit;
    }
}

TEST(C256GreyValueTiff, ReadsShortAndLongStripListsInlineAndOutOfLine)
{
    struct Case {
        const char* what;
        HandTiff tiff;
    } cases[] = {
        {"SHORT list of five strips", StripTiff(10, 9, 2, 3)},
        {"SHORT list of two strips held in the entry", StripTiff(10, 8, 4, 3, true)},
        {"LONG list of five strips", StripTiff(10, 9, 2, 4, true)},
        {"LONG single strip held in the entry", StripTiff(10, 9, 9, 4)},
        {"SHORT single strip", StripTiff(6, 3, 3, 3, true)},
    };
    for (const Case& c : cases) {
        const auto path = TempFile("tiff_hand.tif");
        WriteBytes(path, c.tiff.Bytes());
        ExpectSameAsLibtiff(path, false, c.what);
    }

    // Without rows per strip and photometric interpretation: one strip, black is zero.
    HandTiff t = StripTiff(12, 5, 5, 4);
    // Erasing keeps the remaining tags in ascending order. The resolution of 300 stays, so the
    // width must still be 12 / 300 inch, or 1.016 mm.
    std::erase_if(t.entries, [](const Entry& e) { return e.tag == 278 || e.tag == 262 || e.tag == 296; });
    const auto path = TempFile("tiff_defaults.tif");
    WriteBytes(path, t.Bytes());
    C256GreyValueTiff ours;
    ASSERT_EQ(ours.ReadPath(path), 0);
    EXPECT_EQ(0, std::memcmp(ours.GetPixels(), Pattern(12, 5).data(), 60));
    EXPECT_NEAR(ours.GetWidthMM(), 12.0 / 300 * 25.4, 1e-12);   // the unit stays inch
}

TEST(C256GreyValueTiff, WhiteIsZeroZerosReadAsWhite)
{
    HandTiff t = StripTiff(4, 4, 4, 4);
    std::fill(t.pixelData.begin(), t.pixelData.end(), 0);
    Find(t, 262)->values = {0};
    const auto path = TempFile("tiff_wiz.tif");
    WriteBytes(path, t.Bytes());
    C256GreyValueTiff ours;
    ASSERT_EQ(ours.ReadPath(path), 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(ours.GetPixels()[i], 255);
}

// These are valid files that libtiff itself writes, so the refusal comes from the format, not from
// damage.
TEST(C256GreyValueTiff, RefusesFilesOutsideTheSubset)
{
    struct Case {
        const char* what;
        LibtiffFile file;
    } cases[] = {
        {"16 bits per sample", {false, 16, 8, 8, PHOTOMETRIC_MINISBLACK, 16}},
        {"LZW compression", {false, 16, 8, 8, PHOTOMETRIC_MINISBLACK, 8, 1, COMPRESSION_LZW}},
        {"RGB", {false, 16, 8, 8, PHOTOMETRIC_RGB, 8, 3}},
        {"grey with alpha", {true, 16, 8, 8, PHOTOMETRIC_MINISBLACK, 8, 2}},
    };
    for (const Case& c : cases) {
        const auto path = TempFile("tiff_refused.tif");
        ASSERT_TRUE(WriteWithLibtiff(path, c.file)) << c.what;
        C256GreyValueTiff t;
        EXPECT_EQ(t.ReadPath(path), -1) << c.what;
        EXPECT_EQ(t.m_bDataValid, 0) << c.what;
        EXPECT_EQ(t.GetPixels(), nullptr) << c.what;
    }
}

TEST(C256GreyValueTiff, RefusesCorruptFilesBeforeAllocating)
{
    struct Case {
        const char* what;
        // Changes the image before it is turned into bytes, so counts and offsets in the directory
        // are laid out for the changed entries. corruptBytes works on the finished file instead,
        // for the header and for truncation.
        std::function<void(HandTiff&)> corrupt;
        std::function<void(std::vector<uint8_t>&)> corruptBytes;
    } cases[] = {
        {"directory offset 0", [](HandTiff& t) { t.zeroDirectoryOffset = true; }, nullptr},
        {"rows per strip 0", [](HandTiff& t) { Find(t, 278)->values = {0}; }, nullptr},
        {"a short strip", [](HandTiff& t) { Find(t, 279)->values[1] -= 3; }, nullptr},
        {"a long strip", [](HandTiff& t) { Find(t, 279)->values[4] += 10; }, nullptr},
        {"a strip past the end", [](HandTiff& t) { Find(t, 273)->values[2] = 1000000; }, nullptr},
        {"fewer strip offsets than strips", [](HandTiff& t) { Find(t, 273)->values.pop_back(); }, nullptr},
        {"fewer byte counts than strips", [](HandTiff& t) { Find(t, 279)->values.pop_back(); }, nullptr},
        {"no strip offsets", [](HandTiff& t) { std::erase_if(t.entries, [](auto& e) { return e.tag == 273; }); },
         nullptr},
        {"no width", [](HandTiff& t) { std::erase_if(t.entries, [](auto& e) { return e.tag == 256; }); }, nullptr},
        {"width 0", [](HandTiff& t) { Find(t, 256)->values = {0}; }, nullptr},
        {"a picture larger than the file", [](HandTiff& t) { Find(t, 256)->type = 4, Find(t, 256)->values = {70000}; },
         nullptr},
        {"a strip list count larger than the file", [](HandTiff& t) { Find(t, 273)->countOverride = 0x40000000; },
         nullptr},
        {"width as a rational",
         [](HandTiff& t) {
             Find(t, 256)->type = 5, Find(t, 256)->values = {10, 1};
         },
         nullptr},
        {"bits per sample 4", [](HandTiff& t) { Find(t, 258)->values = {4}; }, nullptr},
        {"compression 5", [](HandTiff& t) { Find(t, 259)->values = {5}; }, nullptr},
        {"photometric interpretation 2", [](HandTiff& t) { Find(t, 262)->values = {2}; }, nullptr},
        {"resolution unit 4", [](HandTiff& t) { Find(t, 296)->values = {4}; }, nullptr},
        {"resolution denominator 0",
         [](HandTiff& t) {
             Find(t, 282)->values = {72, 0};
         },
         nullptr},
        {"resolution outside the file", nullptr, [](std::vector<uint8_t>& b) { b.resize(b.size() - 20); }},
        {"byte order mark IM", nullptr, [](std::vector<uint8_t>& b) { b[1] = 'M'; }},
        {"magic 43", nullptr, [](std::vector<uint8_t>& b) { b[2] = 43; }},
        {"directory past the end", nullptr, [](std::vector<uint8_t>& b) { b[4] = 0xf0, b[5] = 0xff, b[6] = 0xff; }},
        {"header only", nullptr, [](std::vector<uint8_t>& b) { b.resize(8); }},
        {"empty file", nullptr, [](std::vector<uint8_t>& b) { b.clear(); }},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh copy of one valid five-strip image, so its refusal can be put
        // down to that single change. The byte counts start as 20, 20, 20, 20, 10; "a short strip"
        // makes the second 17, "a long strip" the last 20.
        HandTiff t = StripTiff(10, 9, 2, 4);
        if (c.corrupt)
            c.corrupt(t);
        // This file has 304 bytes when no entry was changed, with the two resolutions in the last
        // 16. Cutting 20 bytes therefore removes both and the end of the byte count list. The
        // overridden count 0x40000000 times 4 bytes is 2^32, which would wrap to 0 in 32-bit
        // arithmetic.
        std::vector<uint8_t> bytes = t.Bytes();
        if (c.corruptBytes)
            c.corruptBytes(bytes);
        const auto path = TempFile("tiff_corrupt.tif");
        WriteBytes(path, bytes);
        C256GreyValueTiff ours;
        EXPECT_EQ(ours.ReadPath(path), -1) << c.what;
        EXPECT_EQ(ours.m_bDataValid, 0) << c.what;
        EXPECT_EQ(ours.GetPixels(), nullptr) << c.what;
    }
    C256GreyValueTiff missing;
    EXPECT_EQ(missing.ReadPath(TempFile("tiff_missing.tif")), -1);
}

// The mid grey is half the sum of the darkest and brightest pixel, not the mean: the six pixels
// below average about 35 but must give 100. Without a picture, or with one uniform grey, it is
// 127.
TEST(C256GreyValueTiff, MidGreyAndAllocation)
{
    C256GreyValueTiff t;
    EXPECT_EQ(t.GetMidGrey(), 127);
    ASSERT_EQ(t.Allocate(3, 2), 0);
    t.m_nWidth = 3;
    t.m_nHeight = 2;
    EXPECT_EQ(t.GetMidGrey(), 127);   // all equal
    t.m_pPixels[1] = 10;
    t.m_pPixels[4] = 201;
    EXPECT_EQ(t.GetMidGrey(), 100);   // (0 + 201) / 2
    EXPECT_EQ(t.Allocate(0, 5), -1);
}

}   // namespace
