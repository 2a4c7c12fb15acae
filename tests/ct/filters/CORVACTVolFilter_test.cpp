/*
 * Checks the block-wise minimum and maximum filter at two levels: the pure arithmetic that splits
 * slices into blocks and a radius into iterations, and complete runs from one .rek file to
 * another. The file tests write a generated volume into a scratch folder, call FilterFile, read
 * the output back and compare it voxel for voxel with ITK or with a brute-force reference. Small
 * block sizes force several overlapping blocks, so a mistake at a seam shows up as a differing
 * voxel. The last tests pin down the refusals, where FilterFile returns -1 and the folder has to
 * look as it did before.
 */
#include "ct/filters/CORVACTVolFilter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "ct/filters/CtFilterTestSupport.h"

namespace {

using orvena::test::CtRawVolume;
using orvena::test::ScratchFolder;

// The minimum filter plays the part of erosion and the maximum filter that of dilation, so the
// same flag also picks the matching ITK or reference result in the tests.
std::unique_ptr<CORVACTVolFilter> MakeFilter(bool minimum)
{
    if (minimum)
        return std::make_unique<CORVACTMinFilter>();
    return std::make_unique<CORVACTMaxFilter>();
}

// Runs the filter file to file and reads the result back.
CtRawVolume RunFilter(const ScratchFolder& folder, const CtRawVolume& input, bool minimum, int radius, int blockSize,
                      int x0, int x1, int y0, int y1, int z0, int z1, const std::vector<uint16_t>& voxels = {},
                      uint16_t value = 0)
{
    // Both names are fixed, so a test that loops over cases overwrites the input and has the
    // filter replace the output of the previous round.
    const auto in = folder / "in.rek";
    const auto out = folder / "in_out.rek";
    // EXPECT is used instead of ASSERT because gtest's fatal assertions need a function returning
    // void. After a failure the run goes on, and the caller compares whatever was read.
    EXPECT_TRUE(orvena::test::WriteVolume(in, input));
    auto filter = MakeFilter(minimum);
    EXPECT_EQ(filter->FilterFile(in.string(), out.string(), x0, x1, y0, y1, z0, z1, radius, blockSize, voxels, value),
              0);
    CtRawVolume result;
    EXPECT_TRUE(orvena::test::ReadVolume(out, result));
    return result;
}

// One row of the block table. An empty block list means that the combination of slices, radius and
// block size can't be split.
struct BlockCase {
    int slices, radius, blockSize;
    std::vector<CTFilterBlock> blocks;   // read first, read end, write first, write end
};

// A block that isn't the last gives up its final r slices, because their neighbours lie beyond
// what it has read, and the next block starts reading r slices before its first written one. With
// 450 slices, r = 4 and block 200, the first block reads 0 to 200 but writes only to 196, and the
// second reads from 192. Each further block thus advances by blockSize - 2r, here 192. With r =
// 100 the advance would be 0, so 300 slices give no blocks, while 150 slices fit into one block
// and need no overlap.
TEST(CORVACTVolFilterBlocks, ReadAndWrittenSlicesOfEachBlock)
{
    const std::vector<BlockCase> cases = {
        {450, 4, 200, {{0, 200, 0, 196}, {192, 392, 196, 388}, {384, 450, 388, 450}}},
        {150, 4, 200, {{0, 150, 0, 150}}},
        {200, 4, 200, {{0, 200, 0, 200}}},
        {201, 4, 200, {{0, 200, 0, 196}, {192, 201, 196, 201}}},
        {150, 100, 200, {{0, 150, 0, 150}}},
        {300, 100, 200, {}},
        {40,
         6,
         16,
         {{0, 16, 0, 10},
          {4, 20, 10, 14},
          {8, 24, 14, 18},
          {12, 28, 18, 22},
          {16, 32, 22, 26},
          {20, 36, 26, 30},
          {24, 40, 30, 40}}},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.slices << " slices, r = " << c.radius << ", block " << c.blockSize);
        const std::vector<CTFilterBlock> blocks = ComputeFilterBlocks(c.slices, c.radius, c.blockSize);
        // Stops the test on a wrong count, since the loop below indexes both lists with the same
        // i.
        ASSERT_EQ(blocks.size(), c.blocks.size());
        int written = 0;
        for (size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_EQ(blocks[i].readFirst, c.blocks[i].readFirst);
            EXPECT_EQ(blocks[i].readEnd, c.blocks[i].readEnd);
            EXPECT_EQ(blocks[i].writeFirst, c.blocks[i].writeFirst);
            EXPECT_EQ(blocks[i].writeEnd, c.blocks[i].writeEnd);
            // The written ranges have to join without gap or overlap, starting at slice 0. Read
            // ranges may overlap, written ones may not.
            EXPECT_EQ(blocks[i].writeFirst, written);
            written = blocks[i].writeEnd;
        }
        if (!blocks.empty()) {
            EXPECT_EQ(written, c.slices);
        }
    }
}

// A large cube is built up from several small passes whose reaches add up, with steps that double
// until only a remainder is left. For radius 9 the steps 1, 1, 1, 2, 4, 1 sum to 10, and taking
// off 1 for the shared first pair gives 9. For radius 6 the doubling stops at 2 and a remainder of
// 2 finishes it.
TEST(CORVACTVolFilterStencil, IterationsAndStepsOfTheRadius)
{
    const std::vector<std::pair<int, std::vector<int>>> cases = {
        {1, {1, 1}},          {2, {1, 1, 1}},       {3, {1, 1, 1, 1}},    {4, {1, 1, 1, 2}},
        {5, {1, 1, 1, 2, 1}}, {6, {1, 1, 1, 2, 2}}, {8, {1, 1, 1, 2, 4}}, {9, {1, 1, 1, 2, 4, 1}},
    };
    for (const auto& [radius, steps] : cases) {
        CORVACTMinFilter filter;
        filter.m_nRadius = radius;
        ASSERT_EQ(filter.GetIterationCount(), static_cast<int>(steps.size())) << "r = " << radius;
        // Sums the expected steps from the table, so the check after the loop tests the table
        // itself, while the EXPECT inside the loop ties MakeStencil to it.
        int reach = 0;
        for (int i = 0; i < filter.GetIterationCount(); ++i) {
            int32_t stencil[24];
            EXPECT_EQ(filter.MakeStencil(i, stencil), steps[size_t(i)]) << "r = " << radius << ", iteration " << i;
            reach += steps[size_t(i)];
        }
        // Iterations 0 and 1 together reach one voxel.
        EXPECT_EQ(reach - 1, radius);
    }
    CORVACTMinFilter filter;
    filter.m_nRadius = 5;
    int32_t stencil[24];
    filter.MakeStencil(1, stencil);
    // Only the first two offset triples are compared. In iteration 1 the first coordinate goes
    // from -1 to 0, a one-sided reach, whereas in iteration 3 it goes from -2 to 2, the full step
    // of 2 to both sides.
    EXPECT_EQ(std::vector<int32_t>(stencil, stencil + 6), (std::vector<int32_t>{-1, -1, -1, 0, -1, -1}));
    filter.MakeStencil(3, stencil);
    EXPECT_EQ(std::vector<int32_t>(stencil, stencil + 6), (std::vector<int32_t>{-2, -2, -2, 2, -2, -2}));
}

// The whole volume as window: minimum and maximum equal ITK's flat box
// erosion and dilation voxel for voxel, in one block and in many.
TEST(CORVACTVolFilter, EqualsItkBoxErosionAndDilation)
{
    ScratchFolder folder;
    const CtRawVolume input = orvena::test::RandomVolume(23, 19, 40, 2, 7);
    for (int radius = 1; radius <= 6; ++radius) {
        for (const bool minimum : {true, false}) {
            const CtRawVolume expected = orvena::test::ItkBoxFilter(input, radius, minimum);
            // Block 200 takes all 40 slices at once, while block 16 splits them. Radius 6 is the
            // largest tried here and still leaves an advance of 16 - 12 = 4 slices, which gives
            // the seven blocks of the table above.
            for (const int blockSize : {200, 16}) {
                SCOPED_TRACE(testing::Message()
                             << "r = " << radius << (minimum ? " min" : " max") << ", block " << blockSize);
                const CtRawVolume result = RunFilter(folder, input, minimum, radius, blockSize, 0, 23, 0, 19, 0, 40);
                ASSERT_EQ(result.values.size(), expected.values.size());
                EXPECT_TRUE(result.values == expected.values);
            }
        }
    }
}

// Large enough that every part of the passes runs in parallel.
TEST(CORVACTVolFilter, ParallelPassesEqualItk)
{
    ScratchFolder folder;
    const CtRawVolume input = orvena::test::RandomVolume(96, 80, 36, 2, 17);
    for (const bool minimum : {true, false}) {
        SCOPED_TRACE(minimum ? "min" : "max");
        // Block 20 with radius 3 advances by 14 slices, so the 36 slices also cross block seams.
        const CtRawVolume result = RunFilter(folder, input, minimum, 3, 20, 0, 96, 0, 80, 0, 36);
        EXPECT_TRUE(result.values == orvena::test::ItkBoxFilter(input, 3, minimum).values);
    }
}

TEST(CORVACTVolFilter, EightBitValuesAreFilteredAndWrittenAsBytes)
{
    ScratchFolder folder;
    const CtRawVolume input = orvena::test::RandomVolume(17, 13, 30, 1, 11);
    const CtRawVolume expected = orvena::test::ItkBoxFilter(input, 2, false);
    const CtRawVolume result = RunFilter(folder, input, false, 2, 12, 0, 17, 0, 13, 0, 30);
    EXPECT_EQ(result.spec.bytesPerValue, 1);
    EXPECT_TRUE(result.values == expected.values);
    // One byte per value behind the 2048 byte header: 17 * 13 * 30 = 6630, so 8678 bytes in all.
    // Output widened to 16 bits would be longer.
    EXPECT_EQ(std::filesystem::file_size(folder / "in_out.rek"), 2048u + 17u * 13u * 30u);
}

// Bounds are half-open, so x0 = 7 and x1 = 8 select a single column. They may lie outside the
// volume and are then clipped to it.
struct WindowCase {
    const char* name;
    int x0, x1, y0, y1, z0, z1;
};

// Windows inside, at and beyond the volume's faces, narrower than the
// stencil's steps, and across block seams: the extreme over the cube clipped
// to the window inside it, the input outside.
TEST(CORVACTVolFilter, WindowsMatchTheClippedBoxFilter)
{
    const std::vector<WindowCase> cases = {
        {"inner", 4, 15, 3, 12, 5, 30},
        {"one column", 7, 8, 0, 16, 0, 36},
        {"two rows", 0, 19, 6, 8, 2, 34},
        {"three slices", 2, 17, 2, 14, 17, 20},
        {"beyond all faces", -5, 40, -3, 30, -10, 99},
        {"at the far corner", 12, 19, 9, 16, 28, 36},
        {"across a seam", 3, 9, 4, 10, 9, 15},
    };
    ScratchFolder folder;
    const CtRawVolume input = orvena::test::RandomVolume(19, 16, 36, 2, 3);
    for (const WindowCase& c : cases) {
        for (const int radius : {1, 3, 5}) {
            for (const bool minimum : {true, false}) {
                SCOPED_TRACE(testing::Message() << c.name << ", r = " << radius << (minimum ? " min" : " max"));
                // ITK's filter works on the whole volume and would let voxels outside the window
                // take part, so the expected values come from the brute-force loops here.
                const CtRawVolume expected = orvena::test::BoxFilterReference(input, radius, minimum, c.x0, c.x1, c.y0,
                                                                              c.y1, c.z0, c.z1);
                const CtRawVolume result = RunFilter(folder, input, minimum, radius, 14, c.x0, c.x1, c.y0, c.y1, c.z0,
                                                     c.z1);
                EXPECT_TRUE(result.values == expected.values);
            }
        }
    }
}

// The list holds x, y, z triples that are set to the given value before filtering, so their
// dilated cubes must appear in the output. The first block reads slices 0 to 12 and writes up to
// 10, the second reads 8 to 20 and writes from 10. The voxel in slice 9 reaches slices 7 to 11, so
// both blocks must mark it; if only the first did, slices 10 and 11 would stay at 1000.
TEST(CORVACTVolFilter, VoxelListIsAppliedInEveryBlockThatHoldsItsSlice)
{
    ScratchFolder folder;
    CtRawVolume input;
    input.spec = orvena::test::CtVolumeSpec{12, 12, 30, 2};
    input.values.assign(12 * 12 * 30, 1000);
    // Slice 9 lies in the overlap of the first two blocks (block 12, r = 2).
    const std::vector<uint16_t> voxels = {5, 6, 9, 2, 2, 20};
    const CtRawVolume result = RunFilter(folder, input, false, 2, 12, 0, 12, 0, 12, 0, 30, voxels, 50000);
    CtRawVolume marked = input;
    marked.At(5, 6, 9) = 50000;
    marked.At(2, 2, 20) = 50000;
    const CtRawVolume expected = orvena::test::ItkBoxFilter(marked, 2, false);
    EXPECT_TRUE(result.values == expected.values);
    // (7, 8, 11) is the far corner of the cube of radius 2 around (5, 6, 9), and it is written by
    // the second block. One column further on, the input value remains.
    EXPECT_EQ(result.At(7, 8, 11), 50000);
    EXPECT_EQ(result.At(8, 8, 11), 1000);
}

TEST(CORVACTVolFilter, OutputHasTheInputHeader)
{
    ScratchFolder folder;
    const CtRawVolume input = orvena::test::RandomVolume(10, 9, 8, 2, 5);
    // The nonzero filler goes to the volume writer, and the test then compares all 2048 header
    // bytes, not just the size fields that ReadVolume decodes.
    ASSERT_TRUE(orvena::test::WriteVolume(folder / "in.rek", input, 0xA5));
    CORVACTMinFilter filter;
    ASSERT_EQ(filter.FilterFile((folder / "in.rek").string(), (folder / "out.rek").string(), 0, 10, 0, 9, 0, 8, 1, 200,
                                {}, 0),
              0);
    CtRawVolume source, result;
    std::vector<uint8_t> inHeader, outHeader;
    ASSERT_TRUE(orvena::test::ReadVolume(folder / "in.rek", source, &inHeader));
    ASSERT_TRUE(orvena::test::ReadVolume(folder / "out.rek", result, &outHeader));
    EXPECT_EQ(inHeader, outHeader);
    // Nothing but the two files may remain, so any temporary file has to be gone after success
    // too.
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"in.rek", "out.rek"}));
}

// Every refusal leaves the input and an existing output as they were and no
// temporary file behind.
TEST(CORVACTVolFilter, RefusalsLeaveTheFilesAsTheyWere)
{
    ScratchFolder folder;
    const CtRawVolume input = orvena::test::RandomVolume(10, 9, 8, 2, 5);
    const auto in = folder / "in.rek";
    ASSERT_TRUE(orvena::test::WriteVolume(in, input));
    std::filesystem::create_directory(folder / "sub");
    // The link is a second name for the same file, which comparing path text can't reveal. Writing
    // to it as output would destroy the input.
    std::filesystem::create_hard_link(in, folder / "link.rek");
    {
        // 24 bits per value, with a file of the matching size.
        std::vector<uint8_t> header = orvena::test::CtRekHeader(input.spec);
        // The bits per value are a 16-bit field at offset 4, low byte first. The data written
        // below has three bytes per voxel, so the file size agrees with this header and can't be
        // the cause of the refusal.
        header[4] = 24;
        header[5] = 0;
        // The stream ends with the enclosing braces, so its data is flushed and the file closed
        // before any filter opens it.
        std::ofstream deep(folder / "deep.rek", std::ios::binary);
        deep.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
        deep << std::string(10 * 9 * 8 * 3, '\0');
        std::ofstream(folder / "short.rek", std::ios::binary) << std::string(3000, 'x');
        std::ofstream(folder / "old_out.rek", std::ios::binary) << "previous result";
    }
    struct Case {
        const char* name;
        std::string input, output;
        int radius;
        int x1;
    };
    const std::string out = (folder / "old_out.rek").string();
    const std::vector<Case> cases = {
        {"radius 0", in.string(), out, 0, 10},
        {"same path", in.string(), in.string(), 1, 10},
        {"another spelling of the input", in.string(), (folder / "sub" / ".." / "in.rek").string(), 1, 10},
        {"a hard link to the input", in.string(), (folder / "link.rek").string(), 1, 10},
        {"24 bits per value", (folder / "deep.rek").string(), out, 1, 10},
        {"wrong file size", (folder / "short.rek").string(), out, 1, 10},
        {"missing input", (folder / "none.rek").string(), out, 1, 10},
        {"empty window", in.string(), out, 1, 0},
        {"output folder missing", in.string(), (folder / "gone" / "x.rek").string(), 1, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CORVACTMaxFilter filter;
        EXPECT_EQ(filter.FilterFile(c.input, c.output, 0, c.x1, 0, 9, 0, 8, c.radius, 200, {}, 0), -1);
        CtRawVolume still;
        // Reading the input again after every case shows damage through the aliased output paths
        // as well, since they all lead to this file.
        ASSERT_TRUE(orvena::test::ReadVolume(in, still));
        EXPECT_TRUE(still.values == input.values);
        std::ifstream old(out, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "previous result");
        EXPECT_EQ(folder.Names(),
                  (std::vector<std::string>{"deep.rek", "in.rek", "link.rek", "old_out.rek", "short.rek", "sub"}));
    }
}

// Ten slices per block minus twice the radius of 5 leaves no advance, so 30 slices can't be split
// and the call returns -1.
TEST(CORVACTVolFilter, RadiusTooLargeForSeveralBlocksIsRefused)
{
    ScratchFolder folder;
    const CtRawVolume input = orvena::test::RandomVolume(4, 4, 30, 2, 1);
    ASSERT_TRUE(orvena::test::WriteVolume(folder / "in.rek", input));
    CORVACTMinFilter filter;
    EXPECT_EQ(filter.FilterFile((folder / "in.rek").string(), (folder / "out.rek").string(), 0, 4, 0, 4, 0, 30, 5, 10,
                                {}, 0),
              -1);
    // One block holds the whole volume: any radius goes.
    EXPECT_EQ(filter.FilterFile((folder / "in.rek").string(), (folder / "out.rek").string(), 0, 4, 0, 4, 0, 30, 20, 30,
                                {}, 0),
              0);
}

}   // namespace
