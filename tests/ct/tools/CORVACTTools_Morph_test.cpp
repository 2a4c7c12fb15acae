/*
 * Runs MorphFilter on small volume files and compares the result with an ITK erosion followed by
 * an ITK dilation, with a removed particle zeroed in between. A second group reads size, threshold
 * and voxel edge from a file of known spacing. The tests write their input into a scratch folder,
 * call the tool with paths and read the files back, so file handling is tested along with the
 * filter. The folder listing is checked too, because a leftover temporary file counts as a
 * failure.
 */
#include "ct/tools/CORVACTTools.h"

#include <gtest/gtest.h>

#include <fstream>

#include "ct/filters/CtFilterTestSupport.h"
#include "ct/stack/CObjCTImageStack.h"

namespace {

using orvena::test::CtRawVolume;
using orvena::test::ScratchFolder;

constexpr uint16_t kBright = 60000;

CtRawVolume Filled(int width, int height, int slices, uint16_t value)
{
    CtRawVolume volume;
    volume.spec = orvena::test::CtVolumeSpec{width, height, slices, 2, 1000.0f, 1000.0f};
    // Starting the product with size_t keeps the multiplication out of int.
    volume.values.assign(size_t(width) * height * slices, value);
    return volume;
}

// Ranges are half open: 4 to 24 covers the 20 voxels 4..23. The bounds are not clamped here, so
// callers keep them inside the volume.
void Box(CtRawVolume& volume, int x0, int x1, int y0, int y1, int z0, int z1, uint16_t value)
{
    for (int z = z0; z < z1; ++z)
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                volume.At(x, y, z) = value;
}

TEST(CORVACTToolsMorphFilter, WithoutParticlesItIsItksOpening)
{
    ScratchFolder folder;
    CtRawVolume input = orvena::test::RandomVolume(18, 16, 24, 2, 9);
    // A spacing of 1000 um makes a voxel 1 x 1 x 1, so the minimum volume of 0.5 passed below is
    // half a voxel.
    input.spec.pixelSizeUm = input.spec.sliceDistanceUm = 1000.0f;
    ASSERT_TRUE(orvena::test::WriteVolume(folder / "in.rek", input, 0x3C));
    CORVACTTools tools;
    // A minimum volume below one voxel removes nothing.
    ASSERT_EQ(tools.MorphFilter((folder / "in.rek").string(), (folder / "in_out.rek").string(), 0, 18, 0, 16, 0, 24, 2,
                                0.5f, 0.5f),
              0);
    const CtRawVolume expected = orvena::test::ItkBoxFilter(orvena::test::ItkBoxFilter(input, 2, true), 2, false);
    CtRawVolume result;
    std::vector<uint8_t> inHeader, outHeader;
    ASSERT_TRUE(orvena::test::ReadVolume(folder / "in_out.rek", result, &outHeader));
    CtRawVolume source;
    ASSERT_TRUE(orvena::test::ReadVolume(folder / "in.rek", source, &inHeader));
    EXPECT_TRUE(result.values == expected.values);
    // The header has to reach the output byte for byte, not just the voxels.
    EXPECT_EQ(inHeader, outHeader);
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"in.rek", "in_out.rek"}));
}

TEST(CORVACTToolsMorphFilter, SmallParticleIsRemovedAndTheBulkKept)
{
    ScratchFolder folder;
    CtRawVolume input = Filled(40, 32, 30, 500);
    Box(input, 4, 24, 4, 24, 4, 24, kBright);      // bulk: 18^3 voxels after erosion
    Box(input, 30, 35, 10, 15, 10, 15, kBright);   // 5^3, eroded to 3^3 = 27 voxels
    Box(input, 30, 32, 20, 28, 20, 28, kBright);   // 2 voxels thin: gone in the erosion
    ASSERT_TRUE(orvena::test::WriteVolume(folder / "in.rek", input));
    CORVACTTools tools;
    // With voxels of volume 1 the limit of 100 lies between the particle's 27 and the bulk's 18^3
    // = 5832, so the particle goes and the bulk stays.
    ASSERT_EQ(tools.MorphFilter((folder / "in.rek").string(), (folder / "in_out.rek").string(), 0, 40, 0, 32, 0, 30, 1,
                                0.5f, 100.0f),
              0);
    CtRawVolume result;
    ASSERT_TRUE(orvena::test::ReadVolume(folder / "in_out.rek", result));
    CtRawVolume expected = Filled(40, 32, 30, 500);
    Box(expected, 4, 24, 4, 24, 4, 24, kBright);
    // The particle's voxels are set to 0 before the dilation, so its
    // surroundings take 0 from it.
    CtRawVolume removed = orvena::test::ItkBoxFilter(input, 1, true);
    Box(removed, 31, 34, 11, 14, 11, 14, 0);
    expected = orvena::test::ItkBoxFilter(removed, 1, false);
    EXPECT_TRUE(result.values == expected.values);
    // Dilation takes the maximum of the 3^3 neighbourhood. The zeroed box spans 31..33, 11..13,
    // 11..13, so its centre sees nothing but zeros and stays 0, while its rim picks up 500 from
    // outside.
    EXPECT_EQ(result.At(32, 12, 12), 0);
    EXPECT_EQ(result.At(10, 10, 10), kBright);
    EXPECT_EQ(result.At(31, 24, 24), 500);
}

TEST(CORVACTToolsMorphFilter, FailuresLeaveNoTemporaryFileAndTheInput)
{
    ScratchFolder folder;
    const CtRawVolume input = orvena::test::RandomVolume(10, 10, 10, 2, 2);
    const auto in = folder / "in.rek";
    ASSERT_TRUE(orvena::test::WriteVolume(in, input));
    // The path through "sub/.." needs this folder to resolve. It makes the third output differ
    // from the input as text although both name the same file.
    std::filesystem::create_directory(folder / "sub");
    CORVACTTools tools;
    struct Case {
        const char* name;
        std::string output;
        int radius;
    };
    const std::vector<Case> cases = {
        {"radius 0", (folder / "in_out.rek").string(), 0},
        {"output folder missing", (folder / "gone" / "out.rek").string(), 1},
        {"output is the input", (folder / "sub" / ".." / "in.rek").string(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tools.MorphFilter(in.string(), c.output, 0, 10, 0, 10, 0, 10, c.radius, 0.5f, 1.0f), -1);
        EXPECT_EQ(folder.Names(), (std::vector<std::string>{"in.rek", "sub"}));
        CtRawVolume still;
        ASSERT_TRUE(orvena::test::ReadVolume(in, still));
        EXPECT_TRUE(still.values == input.values);
    }
    // A file of the temporary name that is not ours is neither used nor removed.
    std::ofstream(folder / "in.rek.tmp") << "keep";
    EXPECT_EQ(tools.MorphFilter(in.string(), (folder / "in_out.rek").string(), 0, 10, 0, 10, 0, 10, 1, 0.5f, 1.0f), -1);
    std::ifstream kept(folder / "in.rek.tmp");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep");
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"in.rek", "in.rek.tmp", "sub"}));
}

}   // namespace

namespace {

TEST(CORVACTToolsVoxelModelInfo, SizesAndTheTenthOfTheMeanVoxelEdge)
{
    ScratchFolder folder;
    CtRawVolume input = orvena::test::RandomVolume(24, 20, 6, 2, 4);
    input.spec.pixelSizeUm = 100.0f;
    input.spec.sliceDistanceUm = 250.0f;
    ASSERT_TRUE(orvena::test::WriteVolume(folder / "v.rek", input));
    CORVACTTools tools;
    int width = 0, height = 0, slices = 0;
    // Starts outside 0..1, so the range checks below fail if the call leaves it unset.
    float threshold = -1.0f;
    ASSERT_EQ(tools.ReadVoxelModelInfo((folder / "v.rek").string(), width, height, slices, threshold), 0);
    EXPECT_EQ(width, 24);
    EXPECT_EQ(height, 20);
    EXPECT_EQ(slices, 6);
    EXPECT_GE(threshold, 0.0f);
    EXPECT_LE(threshold, 1.0f);
    EXPECT_EQ(tools.ReadVoxelModelInfo((folder / "none.rek").string(), width, height, slices, threshold), -1);

    CObjCTImageStack stack;
    ASSERT_EQ(stack.LoadVolumeFile((folder / "v.rek").string()), 0);
    // Edges of 0.1, 0.1 and 0.25 have the mean 0.15, and a tenth of that is 0.015.
    EXPECT_NEAR(tools.GetTenthOfMeanVoxelEdge(&stack), (2 * 0.1f + 0.25f) / 30.0f, 1e-6f);
}

}   // namespace
