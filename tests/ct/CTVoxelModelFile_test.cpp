/*
 * Checks the reader for voxel model files, which hold a 2048-byte header followed by the slice
 * data. The tests write a header from the shared fixtures, open the file and compare status,
 * fields, file position and grid extents. A successful open leaves the file at byte 2048, so
 * slices can be read straight after it, as the sphere test does. The extents follow from the sizes
 * and distances in the header, and the fixtures place their voxels on the same grid.
 */
#include "ct/images/CTVoxelModelFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <vector>

#include "core/CORVAMonitor.h"
#include "ct/images/CORVACTVolume.h"
#include "support/CtFixtures.h"
#include "support/MonitorCapture.h"

namespace {

using orvena::test::CtRekHeader;
using orvena::test::CtVolumeSpec;

std::filesystem::path TempFile(const std::string& name) { return std::filesystem::path(::testing::TempDir()) / name; }

// A header followed by a sparse data area of `size` bytes in all.
void WriteSized(const std::filesystem::path& path, const CtVolumeSpec& spec, uint64_t size)
{
    const std::vector<uint8_t> h = CtRekHeader(spec);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(h.data()), static_cast<std::streamsize>(h.size()));
    }
    // Resizing extends the file with zeros or cuts it, even inside the header: at 2000 bytes the
    // header is 48 short.
    std::filesystem::resize_file(path, size);
}

TEST(CTVoxelModelFile, FileSizeMustBeExactlyHeaderPlusData)
{
    const CtVolumeSpec big{512, 512, 300, 2};
    const uint64_t exact = 157288448;   // 2048 + 300 x 524,288
    // The size has to be compared in 64 bits, and before the slice limit. 65535 x 16385 x 2 x 4 is
    // 8,590,327,800, which wraps to 393,208 in 32 bits; a file with that much data must come out
    // as invalidSize, not as sliceTooLarge.
    struct Case {
        const char* what;
        CtVolumeSpec spec;
        uint64_t size;
        CTVoxelModelStatus status;
    } cases[] = {
        {"exact", big, exact, CTVoxelModelStatus::ok},
        {"one byte more", big, exact + 1, CTVoxelModelStatus::invalidSize},
        {"one byte less", big, exact - 1, CTVoxelModelStatus::invalidSize},
        {"12 bits: one byte per value", {10, 10, 3, 1, 100, 100, 12}, 2048 + 300, CTVoxelModelStatus::ok},
        {"no slices", {10, 10, 0, 2}, 2048, CTVoxelModelStatus::ok},
        // 65535 x 16385 x 2 bytes: one slice of 2^31 bytes and more, past 32-bit sizes.
        {"a slice of 2^31 bytes",
         {65535, 16385, 1, 2},
         2048 + uint64_t(65535) * 16385 * 2,
         CTVoxelModelStatus::sliceTooLarge},
        {"a size that wraps in 32 bits",
         {65535, 16385, 4, 2},
         2048 + ((uint64_t(65535) * 16385 * 2 * 4) & 0xffffffffu),
         CTVoxelModelStatus::invalidSize},
        {"header cut short", big, 2000, CTVoxelModelStatus::shortHeader},
    };
    for (const Case& c : cases) {
        const auto path = TempFile("rek_size.rek");
        WriteSized(path, c.spec, c.size);
        CTFilePtr file;
        CTVoxelModelHeader header;
        EXPECT_EQ(OpenVoxelModelFile(path, file, header), c.status) << c.what;
        if (c.status == CTVoxelModelStatus::ok) {
            EXPECT_EQ(header.width, c.spec.width) << c.what;
            EXPECT_EQ(header.bytesPerValue, c.spec.bytesPerValue) << c.what;
            EXPECT_EQ(TellCTFile(file.get()), 2048) << c.what;
        }
        // One case has a nominal size of more than 2 GB, so no file is left behind.
        std::filesystem::remove(path);
    }
    CTFilePtr file;
    CTVoxelModelHeader header;
    EXPECT_EQ(OpenVoxelModelFile(TempFile("rek_missing.rek"), file, header), CTVoxelModelStatus::cannotOpen);
}

TEST(CTVoxelModelFile, ExtentsCentreThePaddedGrid)
{
    // The first voxel lies half a pixel above minus half the padded width: 1000 pads to 1024, so
    // xMin = 0.05 - 51.2 = -51.15 and xMax = xMin + 999 x 0.1 = 48.75. There is no padding in z:
    // 11 slices reach 5 steps of 0.1 to either side.
    struct Case {
        int width, slices;
        float xMin, xMax, zMin, zMax;
    } cases[] = {
        {1000, 1, -51.15f, 48.75f, 0, 0},
        {2000, 3, -102.35f, 97.55f, -0.1f, 0.1f},
        {3000, 2, -102.35f, 197.55f, -0.05f, 0.05f},
        {512, 11, -25.55f, 25.55f, -0.5f, 0.5f},
        {1, 1, -0.05f, -0.05f, 0, 0},
    };
    for (const Case& c : cases) {
        const CTVoxelExtents e = VoxelModelExtents(c.width, 7, c.slices, 0.1f, 0.1f);
        EXPECT_NEAR(e.xMin, c.xMin, 1e-4) << c.width;
        EXPECT_NEAR(e.xMax, c.xMax, 1e-4) << c.width;
        EXPECT_NEAR(e.zMin, c.zMin, 1e-6) << c.width;
        EXPECT_NEAR(e.zMax, c.zMax, 1e-6) << c.width;
        // Height 7 pads to 8.
        EXPECT_NEAR(e.yMin, 0.05f - 0.4f, 1e-6) << c.width;
        EXPECT_NEAR(e.yMax, 0.05f - 0.4f + 0.6f, 1e-6) << c.width;
    }
    // Sizes go up to the next power of two, held between 2 and 2048. A width above the limit keeps
    // its voxels, so its grid is off centre: 3000 runs from -102.35 to 197.55.
    EXPECT_EQ(VoxelPaddedSize(1), 2);
    EXPECT_EQ(VoxelPaddedSize(2), 2);
    EXPECT_EQ(VoxelPaddedSize(1025), 2048);
    EXPECT_EQ(VoxelPaddedSize(5000), 2048);
}

TEST(CTVoxelModelFile, UninterpretedHeaderBytesPassThrough)
{
    const CtVolumeSpec spec{6, 5, 4, 2, 37.5f, 80.0f};
    const auto in = TempFile("rek_in.rek");
    // 0xA5 fills the header bytes outside the known fields, so a byte lost or zeroed on the way
    // shows up in the comparison at the end.
    ASSERT_TRUE(orvena::test::WriteRekRaw(
        in, spec, [](int x, int y, int z) { return uint32_t(x + 10 * y + 100 * z); }, 0xA5));
    CTFilePtr file;
    CTVoxelModelHeader header;
    ASSERT_EQ(OpenVoxelModelFile(in, file, header), CTVoxelModelStatus::ok);
    EXPECT_FLOAT_EQ(header.PixelSizeMm(), 0.0375f);
    EXPECT_FLOAT_EQ(header.SliceDistanceMm(), 0.08f);
    EXPECT_EQ(header.slices, 4);

    // A derived file: same header, new data, one slice fewer.
    const auto out = TempFile("rek_out.rek");
    // The copy carries the raw header bytes along and differs only in its slice count. If the old
    // count reached the file, 2048 + 3 x 60 bytes would not match 4 slices and the second open
    // would fail.
    CTVoxelModelHeader derived = header;
    derived.slices = 3;
    {
        CTFilePtr o = OpenCTFile(out, CTFileMode::write);
        ASSERT_TRUE(WriteVoxelModelHeader(o.get(), derived));
        std::vector<uint8_t> data(derived.SliceBytes() * 3, 7);
        ASSERT_TRUE(WriteExactly(o.get(), data.data(), data.size()));
    }
    CTFilePtr back;
    CTVoxelModelHeader reread;
    ASSERT_EQ(OpenVoxelModelFile(out, back, reread), CTVoxelModelStatus::ok);
    EXPECT_EQ(reread.slices, 3);
    const std::vector<uint8_t> expected = CtRekHeader({6, 5, 3, 2, 37.5f, 80.0f}, 0xA5);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), reread.bytes.begin()));
}

TEST(CtFixtures, SphereFileHoldsThePartialVolumeSphere)
{
    // The last voxel in x is centred at -3.875 + 23 x 0.25 = 1.875 and ends at 2.0, so a sphere of
    // radius 2 only just fits; a larger one would lose mass on this side.
    const CtVolumeSpec spec{24, 24, 20, 2, 250.0f, 250.0f};
    const double r = 2.0;
    const auto path = TempFile("rek_sphere.rek");
    ASSERT_TRUE(orvena::test::WriteRekSphere(path, spec, r, 0.1, 0.9));
    CTFilePtr file;
    CTVoxelModelHeader header;
    ASSERT_EQ(OpenVoxelModelFile(path, file, header), CTVoxelModelStatus::ok);
    CORVACTVolume volume;
    ASSERT_EQ(volume.Allocate(header.width, header.height, header.slices, header.bytesPerValue), 0);
    ASSERT_EQ(volume.ReadSlices(file.get(), 0, header.slices), 0);

    // The grey mass above the background is the sphere's volume.
    const double cell = 0.25 * 0.25 * 0.25;
    // Each value is turned back into a filled fraction, so voxels cut by the surface add only
    // their part. The sum should be about 33.5 cubic millimetres, within 1 percent.
    double mass = 0;
    for (int z = 0; z < 20; ++z)
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                mass += (volume.GetValue(x, y, z) / 65535.0 - 0.1) / 0.8 * cell;
    EXPECT_NEAR(mass, 4.0 / 3.0 * std::numbers::pi * r * r * r, 0.01 * 4.0 / 3.0 * std::numbers::pi * r * r * r);

    // The grid is centred on 0 in x and y (24 pads to 32) and in z.
    const CTVoxelExtents e = VoxelModelExtents(24, 24, 20, header.PixelSizeMm(), header.SliceDistanceMm());
    const auto p = orvena::test::CtVoxelPosition(spec, 3, 5, 19);
    EXPECT_NEAR(p[0], e.xMin + 3 * 0.25, 1e-6);
    EXPECT_NEAR(p[1], e.yMin + 5 * 0.25, 1e-6);
    EXPECT_NEAR(p[2], e.zMax, 1e-6);
    // A voxel near the centre is fully inside, a corner fully outside.
    const int cx = 16 - 1, cz = 10;
    // In x and y position 0 falls at index 15.5, the middle of the padded 32, so voxel 15 is 0.125
    // mm from it; the middle of the 24 real voxels is elsewhere.
    EXPECT_NEAR(volume.GetValue(cx, cx, cz) / 65535.0, 0.9, 1e-4);
    EXPECT_NEAR(volume.GetValue(0, 0, 0) / 65535.0, 0.1, 1e-4);
}

TEST(CTVoxelModelFile, TheContourHeaderReaderLogsItsFieldsAndChecks)
{
    orvena::test::MonitorCapture log;
    const CtVolumeSpec spec{1000, 6, 3, 2, 100.0f, 50.0f};
    const auto path = TempFile("rek_logged.rek");
    WriteSized(path, spec, 2048 + 3 * 1000 * 6 * 2);
    CTFilePtr file;
    CTVoxelModelHeader header;
    CTVoxelExtents extents;
    ASSERT_EQ(ReadVoxelModelHeaderLogged(path.string(), file, header, extents, GetMonitor()), 0);
    EXPECT_EQ(TellCTFile(file.get()), 2048);
    EXPECT_NEAR(extents.xMin, -51.15f, 1e-4);
    // One unbroken string, so the order of the lines is checked too, and that nothing is logged
    // between them. The odd last digit of -51.150002 comes from printing a float to six decimals.
    const std::string expected = "Read file=" + path.string() +
                                 "\nWidth=1000\nHeight=6\nBytes per value=2\nNumSlices=3\n"
                                 "Pixel size = 0.100000\nSlice distance = 0.050000\n"
                                 "xMin = -51.150002, xMax = 48.750000, yMin = -0.350000, yMax = 0.150000, "
                                 "zMin = -0.050000, zMax = 0.050000\nProcessing header succeeded\n";
    EXPECT_TRUE(log.Contains(expected)) << log.Text();

    struct Case {
        const char* what;
        uint64_t size;
        const char* line;
    } cases[] = {{"one byte short", 2048 + 3 * 1000 * 6 * 2 - 1, "Invalid file size!\n"},
                 {"no file", 0, "Creating file failed!\n"}};
    for (const Case& c : cases) {
        log.Clear();
        // A size of 0 stands for a missing file, so the one from the round before is deleted.
        if (c.size)
            WriteSized(path, spec, c.size);
        else
            std::filesystem::remove(path);
        EXPECT_EQ(ReadVoxelModelHeaderLogged(path.string(), file, header, extents, GetMonitor()), -1) << c.what;
        EXPECT_TRUE(log.Contains(c.line)) << c.what << ": " << log.Text();
        EXPECT_FALSE(log.Contains("Processing header succeeded")) << c.what;
    }
}

}   // namespace
