/*
 * Exercises the slice buffer of a CT volume: allocation, reading, writing, copying and stencil
 * steps. Values are held as 16-bit numbers even when a file stores one byte each, so the file
 * tests send known patterns through temporary files and compare them value by value. Allocate
 * comes first because it fixes the sizes and offset tables that the other calls work with. The
 * loaded-slice count is shared state: reads and copies raise it, and a copy takes it as the limit
 * of its source.
 */
#include "ct/images/CORVACTVolume.h"

#include <gtest/gtest.h>

#include <fstream>
#include <numeric>
#include <vector>

#include "ct/images/CTFile.h"
#include "support/MonitorCapture.h"

namespace {

std::filesystem::path TempFile(const std::string& name) { return std::filesystem::path(::testing::TempDir()) / name; }

// The stream is a temporary, so it is flushed and closed at the end of the statement and the file
// can be opened again at once. An older file of the same name is emptied first.
void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Bytes rise by 3 and wrap at 256; as 3 is odd, no value returns within 256 bytes. With start 200,
// byte 18 is 254 and byte 19 is 1.
std::vector<uint8_t> Ramp(size_t n, int start = 0)
{
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>((start + 3 * i) & 0xff);
    return b;
}

TEST(CORVACTVolume, AllocateSetsOffsetsAndRefusesBadSizesKeepingTheBuffer)
{
    CORVACTVolume v;
    EXPECT_EQ(v.m_nBytesPerValue, 2);
    // Each offset table has one entry more than there are slices or rows, so its last entry is the
    // end: 20 rows end at 20 x 10 = 200. Slice 3 starts at value 3 x 200 = 600.
    ASSERT_EQ(v.Allocate(10, 20, 4, 1), 0);
    EXPECT_EQ(v.m_SliceOffsets.size(), 5u);
    EXPECT_EQ(v.m_SliceOffsets[3], 600);
    EXPECT_EQ(v.m_RowOffsets.size(), 21u);
    EXPECT_EQ(v.m_RowOffsets[20], 200);
    const uint16_t* data = v.Data();
    struct Case {
        const char* what;
        int width, height, capacity, bytes;
    } refused[] = {
        {"3 bytes per value", 10, 20, 4, 3},
        {"0 bytes per value", 10, 20, 4, 0},
        {"negative width", -1, 20, 4, 2},
        {"a slice of 2^31 bytes", 32768, 32768, 1, 2},
    };
    // A refused call must return before it changes any state: the pointer, the width and the 1
    // byte per value survive, though none of the cases asks for 1 byte.
    for (const Case& c : refused) {
        EXPECT_EQ(v.Allocate(c.width, c.height, c.capacity, c.bytes), -1) << c.what;
        EXPECT_EQ(v.Data(), data) << c.what;
        EXPECT_EQ(v.m_nWidth, 10) << c.what;
        EXPECT_EQ(v.m_nBytesPerValue, 1) << c.what;
    }
}

TEST(CORVACTVolume, ReadsOneAndTwoByteSlicesIntoPlace)
{
    orvena::test::MonitorCapture log;
    const int w = 5, h = 3;
    // 1 byte per value into slices 1 and 2 of 4: widened in place.
    const auto one = TempFile("vol_one.raw");
    const std::vector<uint8_t> bytes = Ramp(2 * w * h, 200);
    WriteBytes(one, bytes);
    CORVACTVolume v;
    ASSERT_EQ(v.Allocate(w, h, 4, 1), 0);
    CTFilePtr f = OpenCTFile(one, CTFileMode::read);
    ASSERT_EQ(v.ReadSlices(f.get(), 1, 2), 0);
    // The count is the end of the range read, 1 + 2 = 3, even though no read has filled slice 0.
    EXPECT_EQ(v.m_nLoadedSlices, 3);
    for (int k = 0; k < 2 * w * h; ++k)
        EXPECT_EQ(v.Data()[w * h + k], bytes[k]) << k;

    // 2 bytes per value, little-endian, at slice 1 of the file behind a 2048-byte header.
    const auto two = TempFile("vol_two.rek");
    std::vector<uint8_t> file(2048, 0);
    const std::vector<uint8_t> data = Ramp(3 * w * h * 2, 7);
    file.insert(file.end(), data.begin(), data.end());
    WriteBytes(two, file);
    CORVACTVolume v2;
    ASSERT_EQ(v2.Allocate(w, h, 2, 2), 0);
    CTFilePtr g = OpenCTFile(two, CTFileMode::read);
    ASSERT_EQ(v2.ReadSlicesAt(g.get(), 0, 2, 1), 0);
    for (int k = 0; k < 2 * w * h; ++k) {
        // The file's slice 0 is skipped, so value 0 starts at byte 30: the bytes 97 and 100 there
        // make 97 + 256 x 100 = 25697.
        const size_t at = 2 * (w * h + k);
        EXPECT_EQ(v2.Data()[k], data[at] | data[at + 1] << 8) << k;
    }
    EXPECT_EQ(v2.GetValue(4, 2, 1), v2.Data()[w * h + 2 * w + 4]);

    // Failures: a short file raises the loaded count all the same; too small a buffer changes nothing.
    struct Case {
        const char* what;
        int first, count, sliceInFile;
        const char* line;
        int loadedAfter;
    } cases[] = {
        {"past the end of the file", 0, 2, 2, "Reading file failed\n", 2},
        {"buffer too small", 1, 2, 0, "Cannot read file: array too small\n", 0},
        {"negative slice in the file", 0, 1, -1, nullptr, 0},
    };
    // A fresh volume in each round lets the loaded count start from 0. The first case asks for
    // file slices 2 and 3 while the file ends after slice 2; the second needs 1 + 2 = 3 slices in
    // a buffer of 2.
    for (const Case& c : cases) {
        CORVACTVolume v3;
        ASSERT_EQ(v3.Allocate(w, h, 2, 2), 0);
        log.Clear();
        EXPECT_EQ(v3.ReadSlicesAt(g.get(), c.first, c.count, c.sliceInFile), -1) << c.what;
        EXPECT_EQ(v3.m_nLoadedSlices, c.loadedAfter) << c.what;
        if (c.line) {
            EXPECT_TRUE(log.Contains(c.line)) << c.what << ": " << log.Text();
        }
    }
}

TEST(CORVACTVolume, WritesSlicesBackUnchangedAndReportsFailedWrites)
{
    orvena::test::MonitorCapture log;
    for (int bytes : {1, 2}) {
        CORVACTVolume v;
        ASSERT_EQ(v.Allocate(300, 250, 3, bytes), 0);
        const int64_t n = 3 * v.SliceValues();
        // Both multipliers are odd, so the pattern runs through all 256 or all 65536 values before
        // it repeats.
        for (int64_t k = 0; k < n; ++k)
            v.Data()[k] = static_cast<uint16_t>(bytes == 1 ? (k * 7) & 0xff : (k * 2654435761u) & 0xffff);
        v.m_nLoadedSlices = 3;
        const auto path = TempFile("vol_write.raw");
        {
            CTFilePtr f = OpenCTFile(path, CTFileMode::write);
            ASSERT_EQ(v.WriteSlices(f.get(), 1, 2), 0) << bytes;
        }
        EXPECT_EQ(std::filesystem::file_size(path), uint64_t(2 * v.SliceValues() * bytes));
        CORVACTVolume back;
        ASSERT_EQ(back.Allocate(300, 250, 2, bytes), 0);
        CTFilePtr f = OpenCTFile(path, CTFileMode::read);
        ASSERT_EQ(back.ReadSlices(f.get(), 0, 2), 0);
        for (int64_t k = 0; k < 2 * v.SliceValues(); ++k) {
            ASSERT_EQ(back.Data()[k], v.Data()[v.SliceValues() + k]) << bytes << " at " << k;
        }
        // The written slices keep their values in memory.
        EXPECT_EQ(v.Data()[n - 1],
                  static_cast<uint16_t>(bytes == 1 ? ((n - 1) * 7) & 0xff : ((n - 1) * 2654435761u) & 0xffff));
    }
    CORVACTVolume v;
    ASSERT_EQ(v.Allocate(4, 4, 2, 2), 0);
    log.Clear();
    // With a null file the range check has to answer before the file is used: 3 slices do not fit
    // a capacity of 2.
    EXPECT_EQ(v.WriteSlices(nullptr, 0, 3), -1);
    EXPECT_TRUE(log.Contains("Cannot write file: array too small\n"));
    const auto path = TempFile("vol_readonly.raw");
    WriteBytes(path, {1, 2, 3});
    CTFilePtr readOnly = OpenCTFile(path, CTFileMode::read);
    log.Clear();
    // No slice has been loaded here, yet the call gets as far as the file: a write is bounded by
    // the capacity, not by the loaded count.
    EXPECT_EQ(v.WriteSlices(readOnly.get(), 0, 1), -1);
    EXPECT_TRUE(log.Contains("Writing file failed\n"));
}

TEST(CORVACTVolume, CopiesSlicesAndChecksBothBuffers)
{
    orvena::test::MonitorCapture log;
    CORVACTVolume src;
    ASSERT_EQ(src.Allocate(4, 3, 5, 2), 0);
    std::iota(src.Data(), src.Data() + 5 * 12, uint16_t(0));
    // Only 3 of the 5 slices count as loaded, so the first refused case fails on the loaded count
    // and not on the capacity.
    src.m_nLoadedSlices = 3;
    CORVACTVolume dst;
    ASSERT_EQ(dst.Allocate(4, 3, 4, 2), 0);

    struct Case {
        const char* what;
        int first, count, dest;
        const char* line;
    } refused[] = {
        {"4 slices from 3 loaded", 0, 4, 0, "Cannot copy slices: array in too small\n"},
        {"past the destination", 1, 2, 3, "Cannot copy slices: array out too small\n"},
        {"negative first", -1, 1, 0, "Cannot copy slices: array in too small\n"},
    };
    for (const Case& c : refused) {
        log.Clear();
        EXPECT_EQ(dst.CopySlices(src, c.first, c.count, c.dest), -1) << c.what;
        EXPECT_TRUE(log.Contains(c.line)) << c.what;
        EXPECT_EQ(dst.m_nLoadedSlices, 0) << c.what;
    }
    ASSERT_EQ(dst.CopySlices(src, 1, 2, 2), 0);
    EXPECT_EQ(dst.m_nLoadedSlices, 4);
    EXPECT_EQ(dst.GetValue(0, 0, 2), 12);
    EXPECT_EQ(dst.GetValue(3, 2, 3), 35);

    // A source with larger slices cannot run past the destination.
    CORVACTVolume wide;
    ASSERT_EQ(wide.Allocate(8, 3, 2, 2), 0);
    wide.m_nLoadedSlices = 2;
    // Slices of this source hold 24 values, so two of them need 48, while the destination has 48 -
    // 36 = 12 left from slice 3 on.
    EXPECT_EQ(dst.CopySlices(wide, 0, 2, 3), -1);

    // Assignment takes over sizes, loaded slices, values and the stencil.
    const int32_t triples[24] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1};
    src.SetStencilOffsets(triples);
    CORVACTVolume copy;
    copy = src;
    EXPECT_EQ(copy.m_nSliceCapacity, 5);
    EXPECT_EQ(copy.m_nLoadedSlices, 3);
    EXPECT_EQ(copy.GetValue(3, 2, 2), 35);
    EXPECT_EQ(copy.m_StencilOffsets[6], 1 + 4 + 12);
}

TEST(CORVACTVolume, StencilOffsetsAreLinearIndexSteps)
{
    CORVACTVolume v;
    ASSERT_EQ(v.Allocate(10, 20, 3, 2), 0);
    const int32_t triples[24] = {-1, -1, -1, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, -2, 2};
    // Each triple (x, y, z) becomes x + 10 y + 200 z, so the sizes must be set first. Triple 0
    // gives -1 - 10 - 200 = -211, and the last one, (0, -2, 2), gives 380.
    v.SetStencilOffsets(triples);
    EXPECT_EQ(v.m_StencilOffsets[0], -211);
    EXPECT_EQ(v.m_StencilOffsets[1], 1);
    EXPECT_EQ(v.m_StencilOffsets[2], 11);
    EXPECT_EQ(v.m_StencilOffsets[6], 211);
    EXPECT_EQ(v.m_StencilOffsets[7], -20 + 400);
}

}   // namespace
