// The image-stack object: sources and their refusals, the working geometry
// (reduction, resampling, extent), the working images of every mode against
// the linear volume they come from, the caches, the histogram threshold and
// the processed images against a brute-force reference.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/CFloatHistogram.h"
#include "core/CORVAApp.h"
#include "ct/images/CORVACTImage.h"
#include "ct/images/CORVAGrayImage.h"
#include "ct/stack/CObjCTImageStack.h"
#include "ct/stack/StackTestSupport.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::CtVolumeSpec;
using orvena::test::MakeRekStack;
using orvena::test::StackFolder;
using orvena::test::ToolDocument;

constexpr double kWord = 65535.0;

// Stored words linear in x, y and z, so that bilinear resampling and the
// interpolation between slices reproduce them exactly.
uint32_t LinearRaw(int x, int y, int z) { return 1000u * x + 100u * y + 2000u * z; }
// The greys are the stored words divided by full scale. LinearRaw doesn't clamp: voxel (99, 79,
// 29) gives 164900, more than 16 bits hold, so a comparison with this formula needs voxels whose
// word stays at or below 65535, such as (3, 5, 7) with 17500.
double LinearGrey(double x, double y, double z) { return (1000.0 * x + 100.0 * y + 2000.0 * z) / kWord; }

TEST(CObjCTImageStack, AVoxelModelFileGivesTheSourceGeometryAndItsPlacement)
{
    ToolDocument tools;
    StackFolder folder;
    // Columns, rows, slices, bytes per value, pixel size and slice distance. The last two are a
    // thousand times the units of the stack: 80 is expected back as 0.08 and 50 as 0.05.
    const CtVolumeSpec spec{100, 80, 30, 2, 80.0f, 50.0f};
    auto stack = MakeRekStack(folder, spec, LinearRaw, "volume.REK");
    ASSERT_TRUE(stack);
    EXPECT_EQ(stack->GetKind(), kindCTImageStack);
    EXPECT_EQ(stack->GetDisplayMode(), 6);
    EXPECT_EQ(stack->m_nSourceType, CObjCTImageStack::SourceRek) << "the extension in capitals";
    int c, r, s;
    stack->GetWorkingSize(c, r, s);
    EXPECT_EQ(c, 100);
    EXPECT_EQ(r, 80);
    EXPECT_EQ(s, 30);
    EXPECT_EQ(stack->m_nWorkingMode, CObjCTImageStack::ModeSource);
    EXPECT_EQ(stack->m_nBitsPerValue, 16);
    EXPECT_FLOAT_EQ(stack->m_fWorkPixelSizeX, 0.08f);
    EXPECT_FLOAT_EQ(stack->m_fWorkSliceDist, 0.05f);
    float box[6];
    stack->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    // 100 and 80 columns and rows are padded to 128 each.
    EXPECT_FLOAT_EQ(box[0], -128 * 0.08f / 2);
    // Half of 128 pixels of 0.08 is 5.12, so the box is centred on the origin and follows the
    // padded size, not the 100 x 80 pixels of the slices.
    EXPECT_FLOAT_EQ(box[1], 128 * 0.08f / 2);
    EXPECT_FLOAT_EQ(box[2], -128 * 0.08f / 2);
    // In z the extent counts the distances between slices and isn't padded: 30 slices have 29 gaps
    // of 0.05, hence 0.725 to either side.
    EXPECT_FLOAT_EQ(box[4], -29 * 0.05f / 2);
    EXPECT_FLOAT_EQ(box[5], 29 * 0.05f / 2);
    EXPECT_GE(stack->m_fThreshold, 0.0f) << "the threshold is computed at loading";
    // The working image of mode 0 is the slice as stored, counts 0.
    const CORVACTImage* image = stack->GetOrgImage(7);
    ASSERT_EQ(image->m_nColumns, 100);
    EXPECT_NEAR(image->GetValue(3, 5), LinearGrey(3, 5, 7), 1e-7);
    EXPECT_EQ(image->m_Counts[0], 0);
}

TEST(CObjCTImageStack, VolumeFilesThatDoNotMatchTheirGeometryAreRefused)
{
    ToolDocument tools;
    StackFolder folder;
    // A raw file carries no geometry of its own, so its length has to match the fixed one exactly:
    // 1008 x 1008 x 431 words of 2 bytes are 875847168 bytes.
    const int64_t rawBytes = int64_t(1008) * 1008 * 431 * 2;
    struct Row {
        const char* name;
        int64_t rawSize;   // -1: a voxel model file written below
        int result;
        int sourceType;
    };
    // The source type follows from the name and is expected even where loading is refused. A name
    // without an extension counts as raw and then fails on its length.
    const Row rows[] = {
        {"scan.raw", rawBytes, 0, CObjCTImageStack::SourceRaw},
        {"scan.vol", rawBytes, 0, CObjCTImageStack::SourceRaw},
        {"scan.raw", rawBytes + 1, -1, CObjCTImageStack::SourceRaw},
        {"scan.raw", rawBytes - 2, -1, CObjCTImageStack::SourceRaw},
        {"scan", 10, -1, CObjCTImageStack::SourceRaw},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " " + std::to_string(row.rawSize));
        const auto path = folder.File(row.name);
        {
            // The temporary stream creates the empty file and closes it at the end of the
            // statement, so that the file exists and is no longer open when it is resized.
            std::ofstream(path, std::ios::binary);
        }
        // Sparse: the file system stores no data for it.
        std::filesystem::resize_file(path, static_cast<uintmax_t>(row.rawSize));
        // A new object for every row, so that neither the geometry nor the source type of an
        // earlier row can satisfy the checks.
        CObjCTImageStack stack;
        EXPECT_EQ(stack.LoadVolumeFile(path.string()), row.result);
        EXPECT_EQ(stack.m_nSourceType, row.sourceType);
        if (row.result == 0) {
            EXPECT_EQ(stack.m_nWorkColumns, 1008);
            EXPECT_EQ(stack.m_nWorkSlices, 431);
            EXPECT_FLOAT_EQ(stack.m_fWorkPixelSizeX, 0.080505438f);
        }
        std::filesystem::remove(path);
    }

    // Header words are signed: a width of 40000 is negative, although the file
    // length matches 40000 x 1 x 1 bytes.
    CtVolumeSpec wide{40000, 1, 1, 1, 100.0f, 100.0f};
    // Read as a signed 16-bit word, 40000 becomes 40000 - 65536 = -25536. The data length is
    // consistent with the spec, so the refusal has to come from the sign and not from the length
    // check.
    ASSERT_TRUE(orvena::test::WriteRekRaw(folder.File("wide.rek"), wide, [](int, int, int) { return 7u; }));
    CObjCTImageStack stack;
    EXPECT_EQ(stack.LoadVolumeFile(folder.File("wide.rek").string()), -1);

    // One byte too many or too few behind a voxel model file.
    const CtVolumeSpec spec{6, 5, 4, 2, 100.0f, 100.0f};
    for (int extra : {1, -1}) {
        const auto path = folder.File("cut.rek");
        // Written anew in each pass; otherwise the second pass would take its one byte off the
        // lengthened file and arrive at the correct length again.
        ASSERT_TRUE(orvena::test::WriteRekRaw(path, spec, LinearRaw));
        // For -1 the sum is formed in unsigned arithmetic and wraps around to the size minus one,
        // which is the intended length.
        std::filesystem::resize_file(path, std::filesystem::file_size(path) + extra);
        CObjCTImageStack cut;
        EXPECT_EQ(cut.LoadVolumeFile(path.string()), -1) << extra;
    }
    CObjCTImageStack missing;
    EXPECT_EQ(missing.LoadVolumeFile(folder.File("none.rek").string()), -1);
}

TEST(CObjCTImageStack, WorkingGeometryFromReductionAndResampling)
{
    ToolDocument tools;
    StackFolder folder;
    const CtVolumeSpec spec{100, 80, 31, 2, 100.0f, 200.0f};
    auto stack = MakeRekStack(folder, spec, LinearRaw);
    ASSERT_TRUE(stack);
    const float ps = 0.1f, dz = 0.2f;
    // One row drives one of two calls: f >= 0 passes f and g to SetReduction, f = -1 passes C, R
    // and S to SetWorkingSize. The factors 0, 0 leave the choice to the stack, which derives it
    // from the memory budget.
    struct Row {
        const char* what;
        int f, g;      // SetReduction when f >= 0
        int C, R, S;   // else SetWorkingSize
        float budget;
        int result;
        int columns, rows, slices, mode;
        float px, py, sliceDist;
    };
    // The source volume takes 496000 bytes. A budget of a 4.5th of that needs five parts, and the
    // row expects 5 as the factor in x, y and z; the large budget needs one part and leaves the
    // source size.
    const float bytes = 100.0f * 80 * 31 * 2;
    // Reduced sizes round up: 100 / 3 gives 34, 80 / 3 gives 27 and 31 / 2 gives 16. Resampling
    // keeps the first and last sample in place, so the pixel size is scaled by gaps, not by
    // counts: 50 columns out of 100 give 99 / 49 x 0.1. A single slice has no gap and keeps the
    // source distance.
    const Row rows[] = {
        {"factors 3, 2", 3, 2, 0, 0, 0, 3.0e9f, 0, 34, 27, 16, CObjCTImageStack::ModeReduced, 3 * ps, 3 * ps, 2 * dz},
        {"budget: one part", 0, 0, 0, 0, 0, 3.0e9f, 0, 100, 80, 31, CObjCTImageStack::ModeSource, ps, ps, dz},
        {"budget: five parts", 0, 0, 0, 0, 0, bytes / 4.5f, 0, 20, 16, 7, CObjCTImageStack::ModeReduced, 5 * ps, 5 * ps,
         5 * dz},
        {"x and y only", 2, 1, 0, 0, 0, 3.0e9f, 0, 50, 40, 31, CObjCTImageStack::ModeReduced, 2 * ps, 2 * ps, dz},
        {"resampled in x, y, z", -1, 0, 50, 40, 11, 0, 0, 50, 40, 11, CObjCTImageStack::ModeResampledXYZ,
         99.0f / 49 * ps, 79.0f / 39 * ps, 30.0f / 10 * dz},
        {"resampled in z", -1, 0, 100, 80, 11, 0, 0, 100, 80, 11, CObjCTImageStack::ModeResampledZ, ps, ps, 3 * dz},
        {"resampled in x, y", -1, 0, 60, 80, 31, 0, 0, 60, 80, 31, CObjCTImageStack::ModeResampledXY, 99.0f / 59 * ps,
         ps, dz},
        {"one slice", -1, 0, 100, 80, 1, 0, 0, 100, 80, 1, CObjCTImageStack::ModeResampledZ, ps, ps, dz},
        {"one column refused", -1, 0, 1, 80, 31, 0, -1, 100, 80, 31, CObjCTImageStack::ModeSource, ps, ps, dz},
        {"one row refused", -1, 0, 100, 1, 31, 0, -1, 100, 80, 31, CObjCTImageStack::ModeSource, ps, ps, dz},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Both calls bring the stack back to the source geometry, because a row must not build on
        // the one before. The refused rows depend on it as well: they expect exactly this geometry
        // to be still there.
        stack->SetWorkingSize(100, 80, 31);
        stack->SetReduction(1, 1);
        // A marker: a change of geometry that succeeds has to set the current image back to 0, a
        // refused one has to leave the 4 alone.
        stack->m_nCurrentImage = 4;
        int result = 0;
        if (row.f >= 0) {
            // The budget has to be in place before SetReduction, which consults it for the factors
            // 0, 0. The rows for SetWorkingSize don't use their budget column.
            tools.app.m_fCTMemoryBudget = row.budget;
            stack->SetReduction(row.f, row.g);
        } else
            result = stack->SetWorkingSize(row.C, row.R, row.S);
        EXPECT_EQ(result, row.result);
        int c, r, s;
        stack->GetWorkingSize(c, r, s);
        EXPECT_EQ(c, row.columns);
        EXPECT_EQ(r, row.rows);
        EXPECT_EQ(s, row.slices);
        EXPECT_EQ(stack->m_nWorkingMode, row.mode);
        EXPECT_FLOAT_EQ(stack->m_fWorkPixelSizeX, row.px);
        EXPECT_FLOAT_EQ(stack->m_fWorkPixelSizeY, row.py);
        EXPECT_FLOAT_EQ(stack->m_fWorkSliceDist, row.sliceDist);
        EXPECT_EQ(stack->m_nCurrentImage, row.result == 0 ? 0 : 4);
    }
    tools.app.m_fCTMemoryBudget = 3.0e9f;
}

TEST(CObjCTImageStack, WorkingImagesOfEveryModeFollowTheLinearVolume)
{
    ToolDocument tools;
    StackFolder folder;
    // The largest word here is 8000 + 600 + 10000 = 18600, so the whole volume stays linear within
    // 16 bits and each pixel can be compared with the formula.
    const CtVolumeSpec spec{9, 7, 6, 2, 100.0f, 100.0f};
    auto stack = MakeRekStack(folder, spec, LinearRaw);
    ASSERT_TRUE(stack);
    struct Row {
        const char* what;
        int f, g, C, R, S;   // a reduction when f > 0
    };
    const Row rows[] = {
        {"reduced 2, 2", 2, 2, 0, 0, 0},
        {"reduced 3, 1", 3, 1, 0, 0, 0},
        {"resampled in x and y", 0, 0, 17, 4, 6},
        {"resampled in z", 0, 0, 9, 7, 11},
        {"resampled in x, y and z", 0, 0, 5, 13, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Back to the source size first, so that each mode is reached from the same state and not
        // from the previous row's geometry.
        stack->SetReduction(1, 1);
        stack->SetWorkingSize(9, 7, 6);
        if (row.f > 0)
            stack->SetReduction(row.f, row.g);
        else
            ASSERT_EQ(stack->SetWorkingSize(row.C, row.R, row.S), 0);
        int C, R, S;
        stack->GetWorkingSize(C, R, S);
        for (int k = 0; k < S; ++k) {
            const CORVACTImage& image = *stack->GetOrgImage(k);
            ASSERT_EQ(image.m_nColumns, C);
            ASSERT_EQ(image.m_nRows, R);
            for (int j = 0; j < R; ++j)
                for (int i = 0; i < C; ++i) {
                    double x, y, z;
                    if (row.f > 0) {
                        // Reduction picks stored samples and doesn't average blocks: with factor
                        // 2, pixel 1 shows column 2. A mean of columns 2 and 3 would lie 500 words
                        // higher, far outside the tolerance.
                        x = row.f * i, y = row.f * j, z = row.g * k;
                    } else {
                        // The end samples map onto each other: with 17 columns out of 9, pixel 1
                        // lies at x = 0.5 and pixel 16 at x = 8. The test for S > 1 avoids
                        // dividing zero by zero for a single slice.
                        x = i * 8.0 / (C - 1), y = j * 6.0 / (R - 1), z = S > 1 ? k * 5.0 / (S - 1) : 0.0;
                    }
                    // The tolerance is a little more than one step of a 16-bit word, 1 / 65535 or
                    // about 1.53e-5.
                    ASSERT_NEAR(image.GetValue(i, j), LinearGrey(x, y, z), 2e-5) << i << ", " << j << ", " << k;
                }
            if (row.f == 0) {
                EXPECT_EQ(image.m_Counts[0], 1) << "resampled values count as one sample";
            }
        }
        // Beyond the last working slice: black.
        const CORVACTImage& beyond = *stack->GetOrgImage(S);
        EXPECT_EQ(beyond.m_nColumns, C);
        EXPECT_TRUE(std::all_of(beyond.m_Values.begin(), beyond.m_Values.end(), [](float v) { return v == 0.0f; }));
    }
}

TEST(CObjCTImageStack, CachesKeepTheNewestRecordsUpToTheCacheSize)
{
    ToolDocument tools;
    StackFolder folder;
    auto stack = MakeRekStack(folder, {4, 4, 40, 2, 100.0f, 100.0f}, LinearRaw);
    ASSERT_TRUE(stack);
    // Lists the cached slices in the order of the container, oldest record first, so the
    // comparisons check the order of eviction as well as the content.
    auto slices = [&stack]() {
        std::vector<int> list;
        for (const auto& record : stack->m_OrgCache)
            list.push_back(record.slice);
        return list;
    };
    EXPECT_EQ(stack->m_nCacheSize, 1);
    stack->GetOrgImage(3);
    stack->GetOrgImage(4);
    EXPECT_EQ(slices(), std::vector<int>({4}));

    struct Row {
        int n, cacheSize;
    };
    // The size is 4n - 1, but at least 1. Slice k is touched by the cell slices k - n to k + n -
    // 1, and their boxes read the layers k - 2n + 1 to k + 2n - 1: for n = 2 that is k - 3 to k +
    // 3, seven slices. Each call also has to empty both caches.
    for (const Row& row : {Row{0, 1}, Row{1, 3}, Row{2, 7}, Row{3, 11}}) {
        stack->SetSubvoxelParams(row.n, 1.0f);
        EXPECT_EQ(stack->m_nCacheSize, row.cacheSize);
        EXPECT_TRUE(stack->m_OrgCache.empty() && stack->m_WorkCache.empty());
    }
    stack->SetSubvoxelParams(1, 1.0f);
    // 5, 6 and 7 fill the three places, the second 6 is a hit, and 8 pushes out 5. If a hit
    // renewed its record, the order would be 7, 6, 8.
    for (int k : {5, 6, 7, 6, 8})
        stack->GetOrgImage(k);
    EXPECT_EQ(slices(), std::vector<int>({6, 7, 8})) << "first in, first out; a hit does not renew a record";

    // Pending cell slices of a processed record.
    stack->SetSubvoxelParams(2, 1.0f);
    // Slice k waits for the cell slices k - n to k + n - 1, cut to the existing ones. 40 slices
    // have the cell slices 0 to 38, so slice 39 keeps only 37 and 38, and slice 0 only 0 and 1.
    // The list is still full here: this call hands out the record before any cell has been
    // applied.
    EXPECT_EQ(stack->GetWorkImage(10)->pending, std::vector<int32_t>({8, 9, 10, 11}));
    EXPECT_EQ(stack->GetWorkImage(0)->pending, std::vector<int32_t>({0, 1}));
    EXPECT_EQ(stack->GetWorkImage(39)->pending, std::vector<int32_t>({37, 38}));
    // Changing the threshold empties both caches.
    stack->SetThreshold(0.3f);
    EXPECT_TRUE(stack->m_OrgCache.empty() && stack->m_WorkCache.empty());
}

TEST(CObjCTImageStack, TheThresholdComesFromTheSlicesTheModeNames)
{
    ToolDocument tools;
    StackFolder folder;
    // Slices 0, 40 and 80 hold two populations; slice 50 another two; the rest one.
    auto raw = [](int x, int, int z) -> uint32_t {
        // The two kinds of two-population slices and the uniform rest give different histograms
        // for the different selections below, so that sampling the wrong slices shows up in the
        // threshold.
        if (z % 40 == 0)
            return x < 2 ? 13000u : 52000u;
        if (z == 50)
            return x < 2 ? 26000u : 39000u;
        return 60000u;
    };
    struct Row {
        int mode, step;
        std::vector<int> slices;
    };
    // Mode 1 with step 40 samples 0, 40 and 80; step 0 falls back to the middle slice, 100 / 2 =
    // 50. Mode 0 uses the middle slice although a step is set, and mode 2 with step 25 samples 0,
    // 25, 50 and 75.
    const Row rows[] = {{1, 40, {0, 40, 80}}, {1, 0, {50}}, {0, 40, {50}}, {2, 25, {0, 25, 50, 75}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.mode) + " / " + std::to_string(row.step));
        // The settings have to be made before the stack is created, because loading already
        // computes the threshold that is checked first.
        tools.app.m_nCTThresholdMode = row.mode;
        tools.app.m_nCTThresholdSliceStep = row.step;
        auto stack = MakeRekStack(folder, {4, 3, 100, 2, 100.0f, 100.0f}, raw);
        ASSERT_TRUE(stack);
        CFloatHistogram expected;
        // Range and number of bins have to agree with those of the stack, since the threshold is
        // derived from the bins and not from the single values.
        expected.Init(0.0f, 1.0f, 256);
        for (int k : row.slices)
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 4; ++x)
                    expected.AddValue(static_cast<float>(raw(x, y, k) / kWord));
        const float threshold = row.mode == 0 ? expected.GetCentreAbovePercent(1) : expected.ComputeOtsuThreshold();
        EXPECT_FLOAT_EQ(stack->m_fThreshold, threshold);
        // Computing again gives the same value, so a second run must not add its samples to the
        // histogram of the first.
        EXPECT_FLOAT_EQ(stack->ComputeGlobalThreshold(), threshold);
    }
    tools.app.m_nCTThresholdMode = 1;
    tools.app.m_nCTThresholdSliceStep = 40;
}

TEST(CObjCTImageStack, CellValuesKeepTheirDistanceFromZero)
{
    CORVACTImage A, B;
    // Rows come first here: two rows of three columns, all at 0.5. A pixel lies at index row x 3 +
    // column, which makes index 5 column 2 of row 1.
    A.Create(2, 3, 0.5f);
    B.Create(2, 3, 0.5f);
    A.m_Values[1] = 0.9f;     // (1, 0)
    B.m_Values[5] = 0.501f;   // (2, 1)
    struct Row {
        const char* what;
        int column, row;
        float threshold;
        float expected[8];
    };
    // A cell value is the grey minus the threshold, pushed out to the margin when it would lie
    // closer to zero. No corner is therefore exactly zero and each has a definite sign; a grey
    // equal to the threshold goes to the negative side.
    const float lo = -CObjCTImageStack::CellValueMargin, hi = CObjCTImageStack::CellValueMargin;
    // Corners 0 to 3 come from A in the order (c, r), (c + 1, r), (c + 1, r + 1), (c, r + 1),
    // corners 4 to 7 from B in the same order. For column 1, row 0 the raised pixel of A is corner
    // 0 and that of B, at (2, 1), is corner 6.
    const Row rows[] = {
        {"equal to the threshold counts as below", 0, 0, 0.5f, {lo, 0.4f, lo, lo, lo, lo, lo, lo}},
        {"just above becomes the margin", 1, 0, 0.5f, {0.4f, lo, lo, lo, lo, lo, hi, lo}},
        {"column -1: outside corners are grey 0", -1, 0, 0.2f, {-0.2f, 0.3f, 0.3f, -0.2f, -0.2f, 0.3f, 0.3f, -0.2f}},
        {"last column: outside corners are grey 0", 2, 0, 0.2f, {0.3f, -0.2f, -0.2f, 0.3f, 0.3f, -0.2f, -0.2f, 0.301f}},
        {"a small threshold gives the margin outside", 2, 1, 0.001f, {0.499f, lo, lo, lo, 0.5f, lo, lo, lo}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        float values[8];
        CObjCTImageStack::ComputeCellValues(A, B, row.column, row.row, row.threshold, values);
        for (int k = 0; k < 8; ++k)
            EXPECT_NEAR(values[k], row.expected[k], 1e-6) << "corner " << k;
    }
}

// The processed image of slice k as the running mean over the boxes of the
// crossed cells of cell slices k - n ... k + n - 1, computed from scratch.
std::vector<float> ReferenceProcessed(const std::vector<std::vector<float>>& W, int C, int R, int S, int n, float T,
                                      float f, int k)
{
    // Starts from the unprocessed slice, so pixels that no box of a crossed cell reaches keep
    // their grey. m counts the contributions to each pixel so far.
    std::vector<float> p = W[k];
    std::vector<int> m(p.size(), 0);
    auto at = [C](const std::vector<float>& image, int x, int y) { return image[static_cast<size_t>(y) * C + x]; };
    // Cell slice h lies between the layers h and h + 1, so the last one is S - 2. For k = 5 and n
    // = 2 the loop runs over 3, 4, 5 and 6.
    for (int h = std::max(k - n, 0); h <= std::min(k + n - 1, S - 2); ++h) {
        // The box reaches n samples to either side of the cell's middle, 2n layers in all: h = 5
        // and n = 2 give the layers 4 to 7. At the ends of the volume it is cut off, not shifted.
        const int tlo = std::max(h - n + 1, 0), thi = std::min(h + n, S - 1);
        for (int c = 0; c + 1 < C; ++c)
            for (int r = 0; r + 1 < R; ++r) {
                int above = 0;
                for (int layer : {h, h + 1})
                    for (int dc : {0, 1})
                        for (int dr : {0, 1})
                            above += at(W[layer], c + dc, r + dr) > T;
                // Only cells with corners on both sides of the threshold contribute. The
                // comparison above is strict, so a grey equal to the threshold counts as below, as
                // it does in ComputeCellValues.
                if (above == 0 || above == 8)
                    continue;
                const int c0 = std::max(c - n + 1, 0), c1 = std::min(c + n, C - 1);
                const int r0 = std::max(r - n + 1, 0), r1 = std::min(r + n, R - 1);
                // Both start values lie outside the grey range 0 to 1 on the far side, so the
                // first sample of the box replaces both of them.
                float lo = 2.0f, hi = -1.0f;
                for (int t = tlo; t <= thi; ++t)
                    for (int x = c0; x <= c1; ++x)
                        for (int y = r0; y <= r1; ++y) {
                            lo = std::min(lo, at(W[t], x, y));
                            hi = std::max(hi, at(W[t], x, y));
                        }
                // Shifts the middle between the box's extremes onto the threshold: with T = 0.52,
                // lo = 0.2 and hi = 0.6, U is 0.12 and a grey of 0.4 lands exactly on 0.52.
                const float U = T - (hi + lo) / 2.0f;
                for (int x = c0; x <= c1; ++x)
                    for (int y = r0; y <= r1; ++y) {
                        const size_t i = static_cast<size_t>(y) * C + x;
                        // Reads the unprocessed slice and not p; otherwise the result would depend
                        // on the cells already applied. The factor acts after the shift, and the
                        // result is kept within 0 to 1.
                        const float v = std::clamp((at(W[k], x, y) + U) * f, 0.0f, 1.0f);
                        // Running mean: with m = 2, p = 0.5 and v = 0.8 the pixel becomes 1.8 / 3
                        // = 0.6. With m = 0 the original grey drops out entirely, so it has no
                        // share in a processed pixel.
                        p[i] = (m[i] * p[i] + v) / (m[i] + 1);
                        ++m[i];
                    }
            }
    }
    return p;
}

TEST(CObjCTImageStack, ProcessedImagesEqualTheBruteForceReference)
{
    ToolDocument tools;
    StackFolder folder;
    const int N = 12;
    // A blurred ball with a ripple, so that the surface crosses many cells
    // with boxes of differing contrast.
    auto raw = [](int x, int y, int z) -> uint32_t {
        // The centre lies off the grid, so the surface meets the cells in many different
        // positions, and the radius of 4.2 keeps it inside the 12 samples of each axis.
        const double d = std::sqrt((x - 5.3) * (x - 5.3) + (y - 6.1) * (y - 6.1) + (z - 5.7) * (z - 5.7));
        // The greys stay within 0.5 +- 0.39, that is 0.11 to 0.89. The clamp below never acts, and
        // the threshold of 0.999 at the end lies above the whole volume.
        const double v = 0.5 + 0.35 * std::tanh((4.2 - d) / 1.5) + 0.04 * std::sin(1.7 * x + 2.3 * y + 0.9 * z);
        return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * kWord));
    };
    auto stack = MakeRekStack(folder, {N, N, N, 2, 100.0f, 100.0f}, raw);
    ASSERT_TRUE(stack);
    // Copies of all working images, taken before anything is processed. The stack's own cache
    // can't serve for this, because it holds far fewer than the 12 slices.
    std::vector<std::vector<float>> W(N);
    for (int k = 0; k < N; ++k)
        W[k] = stack->GetOrgImage(k)->m_Values;
    const float T = 0.52f;
    stack->SetThreshold(T);
    struct Row {
        int n;
        float factor;
        std::vector<int> order;
    };
    // Scattered and backward requests find other neighbours in the caches than a forward run does.
    // The result must not depend on this, which is why each order is compared with the same
    // reference.
    std::vector<int> forward(N), scattered = {7, 2, 11, 0, 5, 6, 9, 1, 3, 10, 8, 4};
    for (int k = 0; k < N; ++k)
        forward[k] = k;
    std::vector<int> backward(forward.rbegin(), forward.rend());
    const Row rows[] = {{1, 1.0f, forward},
                        {1, 1.15f, scattered},
                        {2, 1.0f, backward},
                        {2, 0.9f, scattered},
                        {2, 1.0f, forward}};
    for (const Row& row : rows) {
        SCOPED_TRACE("n = " + std::to_string(row.n) + ", factor " + std::to_string(row.factor));
        // Also empties the caches, so every row starts without records left by the previous
        // parameters.
        stack->SetSubvoxelParams(row.n, row.factor);
        int changed = 0;
        for (int k : row.order) {
            const CORVACTImage& image = *stack->GetImage(k, 0);
            const std::vector<float> expected = ReferenceProcessed(W, N, N, N, row.n, T, row.factor, k);
            ASSERT_EQ(image.m_Values.size(), expected.size());
            for (size_t i = 0; i < expected.size(); ++i) {
                ASSERT_NEAR(image.m_Values[i], expected[i], 1e-5) << "slice " << k << ", pixel " << i;
                // Counts the pixels that processing really alters. Without the check on this
                // number, a comparison in which no cell is crossed would pass as well.
                changed += expected[i] != W[k][i];
            }
            EXPECT_LE(static_cast<int>(stack->m_WorkCache.size()), stack->m_nCacheSize);
            EXPECT_LE(static_cast<int>(stack->m_OrgCache.size()), stack->m_nCacheSize);
            // The unprocessed request hands out the working image.
            EXPECT_EQ(stack->GetImage(k, 1)->m_Values, W[k]);
        }
        EXPECT_GT(changed, 100) << "the surface crosses the volume";
    }
    // n = 0: the working images themselves.
    stack->SetSubvoxelParams(0, 1.0f);
    EXPECT_EQ(stack->GetImage(5, 0)->m_Values, W[5]);
    // A threshold that no cell straddles leaves the images as they are.
    stack->SetSubvoxelParams(2, 1.0f);
    // No grey of this volume exceeds 0.89, so every corner is below the threshold, no cell is
    // crossed, and the running mean never starts.
    stack->SetThreshold(0.999f);
    EXPECT_EQ(stack->GetImage(5, 0)->m_Values, W[5]);
}

TEST(CObjCTImageStack, WorkingStateIsSavedAndRestored)
{
    ToolDocument tools;
    StackFolder folder;
    auto stack = MakeRekStack(folder, {10, 8, 6, 2, 100.0f, 100.0f}, LinearRaw);
    ASSERT_TRUE(stack);
    stack->SetThreshold(0.25f);
    stack->SaveWorkingState();
    stack->SetWorkingSize(4, 4, 3);
    stack->SetThreshold(0.75f);
    // Puts a 4 x 4 image into the cache on purpose. Restoring has to drop it, or a request for
    // slice 1 could be answered with an image of the wrong size.
    stack->GetOrgImage(1);
    stack->RestoreWorkingState();
    int c, r, s;
    stack->GetWorkingSize(c, r, s);
    EXPECT_EQ(c, 10);
    EXPECT_EQ(r, 8);
    EXPECT_EQ(s, 6);
    EXPECT_EQ(stack->m_nWorkingMode, CObjCTImageStack::ModeSource);
    EXPECT_FLOAT_EQ(stack->GetThreshold(), 0.25f);
    EXPECT_TRUE(stack->m_OrgCache.empty());
}

}   // namespace

namespace {

// An 8-bit grey bitmap of w x h with grey(c, r) at pixel (c, r), row 0 the bottom row.
void WriteGreyBitmap(const std::filesystem::path& path, int w, int h, const std::function<int(int, int)>& grey)
{
    CORVAGrayImage image(w, h);
    // The grey goes in at the middle of its 1 / 256 step, for example 20 as 20.5 / 256, so that
    // multiplying by 256 and truncating gives 20 without depending on a rounding error.
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            image.SetPixel(r * w + c, (grey(c, r) + 0.5) / 256.0);
    // A fatal assertion in a helper ends only the helper: the failure is recorded, but the calling
    // test goes on.
    ASSERT_EQ(image.WriteBitmapFile(path), 1);
}

// An uncompressed 8-bit little-endian TIFF, one strip, rows top first.
void WriteGreyTiff(const std::filesystem::path& path, int w, int h, const std::function<int(int, int)>& grey)
{
    std::vector<uint8_t> out = {'I', 'I', 42, 0, 8, 0, 0, 0};
    auto u16 = [&out](uint32_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    auto u32 = [&u16](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    // The pixels follow the 8-byte header, the entry count, eight entries of 12 bytes and the
    // 4-byte link to the next directory: 8 + 2 + 96 + 4 = 110. The writes below have to add up to
    // this number.
    const uint32_t entries = 8, dataOffset = 8 + 2 + entries * 12 + 4;
    u16(entries);
    // Tag, field type and value; TIFF wants the tags in ascending order. Type 3 is a 16-bit value,
    // type 4 a 32-bit one.
    const uint32_t tags[8][3] = {{256, 4, uint32_t(w)}, {257, 4, uint32_t(h)},
                                 {258, 3, 8},           {259, 3, 1},
                                 {262, 3, 1},           {273, 4, dataOffset},
                                 {278, 4, uint32_t(h)}, {279, 4, uint32_t(w * h)}};
    for (const auto& tag : tags) {
        u16(tag[0]);
        u16(tag[1]);
        u32(1);
        // The value field is always 4 bytes wide. A 16-bit value takes its first half and zeros
        // fill the rest, which keeps each entry at 12 bytes.
        if (tag[1] == 3) {
            u16(tag[2]);
            u16(0);
        } else
            u32(tag[2]);
    }
    // A link of 0 ends the chain of directories.
    u32(0);
    // The grey function counts rows from the bottom, the file stores them from the top: file row 0
    // takes row h - 1.
    for (int fileRow = 0; fileRow < h; ++fileRow)
        for (int c = 0; c < w; ++c)
            out.push_back(uint8_t(grey(c, h - 1 - fileRow)));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
}

TEST(CObjCTImageStack, ImageSeriesOfBitmapsAndTiffsAndTheirRefusals)
{
    ToolDocument tools;
    StackFolder folder;
    // Series names are relative to the data folder of the current application.
    CORVAApp::SetCurrent(&tools.app);
    tools.app.m_Settings.m_strDataPath = folder.path.string();
    // The inner function holds its own copy of the slice number, so it can outlive the call. For
    // slices 0 to 2 the largest grey is 40 + 35 + 90 = 165, which fits a byte, and the different
    // weights of c and r reveal swapped axes or a flipped image.
    auto grey = [](int slice) { return [slice](int c, int r) { return 20 * slice + 7 * c + 30 * r; }; };
    for (int k = 0; k < 3; ++k) {
        const std::string number = std::to_string(k);
        WriteGreyBitmap(folder.File("b" + number + ".bmp"), 6, 4, grey(k));
        WriteGreyTiff(folder.File("t" + number + ".tif"), 6, 4, grey(k));
    }
    WriteGreyBitmap(folder.File("narrow.bmp"), 4, 4, grey(9));

    struct Row {
        const char* what;
        std::vector<std::string> names;
        std::string extension;
        int result, sourceType;
    };
    // The format comes from the extension argument, compared without regard to case. An empty list
    // is refused only after that, so its source type is still the one for bitmaps.
    const Row rows[] = {
        {"bitmaps", {"b0.bmp", "b1.bmp", "b2.bmp"}, "bmp", 0, CObjCTImageStack::SourceBitmaps},
        {"bitmaps, capitals", {"b0.bmp", "b1.bmp", "b2.bmp"}, "BMP", 0, CObjCTImageStack::SourceBitmaps},
        {"tiffs", {"t0.tif", "t1.tif", "t2.tif"}, "tif", 0, CObjCTImageStack::SourceTiffs},
        {"another extension", {"b0.bmp"}, "png", -1, CObjCTImageStack::SourceUnusable},
        {"no names", {}, "bmp", -1, CObjCTImageStack::SourceBitmaps},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CObjCTImageStack stack;
        EXPECT_EQ(stack.LoadImageSeries(row.names, 0.05f, 0.1f, row.extension), row.result);
        EXPECT_EQ(stack.m_nSourceType, row.sourceType);
        if (row.result != 0)
            continue;
        int c, r, s;
        stack.GetWorkingSize(c, r, s);
        EXPECT_EQ(c, 6);
        EXPECT_EQ(r, 4);
        EXPECT_EQ(s, 3);
        EXPECT_FLOAT_EQ(stack.m_fWorkSliceDist, 0.1f);
        for (int k = 0; k < 3; ++k) {
            // The grey queries below take no slice number; they read the current image, so it has
            // to be set first.
            stack.m_nCurrentImage = k;
            // Two pixels of the bottom row and one of the top row, so that a reader mixing up the
            // row order of the two formats is noticed.
            for (auto [x, y] : {std::pair{0, 0}, std::pair{5, 0}, std::pair{2, 3}}) {
                EXPECT_FLOAT_EQ(stack.GetGreyValue(x, y), grey(k)(x, y) / 255.0f) << k << ": " << x << ", " << y;
                EXPECT_EQ(stack.GetAbsoluteValue(x, y), grey(k)(x, y)) << "8-bit sources give 0 ... 255";
            }
        }
    }

    // A series image of another size: the message, and that working image stays black.
    CObjCTImageStack stack;
    // Loading succeeds although the second image is narrower: the sizes are compared only when a
    // working image is built. The expected message therefore has to be announced before each
    // request, and Done tells that it has come.
    ASSERT_EQ(stack.LoadImageSeries({"b0.bmp", "narrow.bmp", "b2.bmp"}, 0.05f, 0.1f, "bmp"), 0);
    tools.services.ui.ExpectMessage("Inconsistent imagesize!");
    const CORVACTImage& black = *stack.GetOrgImage(1);
    EXPECT_TRUE(tools.services.ui.Done());
    EXPECT_EQ(black.m_nColumns, 6);
    EXPECT_TRUE(std::all_of(black.m_Values.begin(), black.m_Values.end(), [](float v) { return v == 0.0f; }));
    // Reduced by 2, the smaller image would be read past its end: refused as well.
    stack.SetReduction(2, 1);
    tools.services.ui.ExpectMessage("Inconsistent imagesize!");
    stack.GetOrgImage(1);
    EXPECT_TRUE(tools.services.ui.Done());
    // With factor 2, pixel (1, 1) is the stored pixel (2, 2), grey 40 + 14 + 60 = 114. The
    // neighbouring image of another size doesn't affect this slice.
    EXPECT_NEAR(stack.GetOrgImage(2)->GetValue(1, 1), grey(2)(2, 2) / 255.0f, 1e-6);
    // Interpolated between it and its neighbour: refused too.
    stack.SetReduction(1, 1);
    // Five working slices over three images put working slice 1 at z = 0.5, halfway between the
    // first image and the narrow one.
    ASSERT_EQ(stack.SetWorkingSize(6, 4, 5), 0);
    tools.services.ui.ExpectMessage("Inconsistent imagesize!");
    stack.GetOrgImage(1);
    EXPECT_TRUE(tools.services.ui.Done());

    // A series loaded after a 16-bit volume reads back 8-bit values.
    auto volume = MakeRekStack(folder, {4, 4, 2, 2, 100.0f, 100.0f}, [](int, int, int) { return 40000u; });
    ASSERT_TRUE(volume);
    EXPECT_EQ(volume->GetAbsoluteValue(1, 1), 40000);
    // Loading has to replace the full scale too. Pixel (2, 3) has the grey 14 + 90 = 104; with the
    // 16-bit scale of the volume it would read back as 104 x 257 = 26728.
    ASSERT_EQ(volume->LoadImageSeries({"b0.bmp", "b1.bmp"}, 0.05f, 0.1f, "bmp"), 0);
    EXPECT_EQ(volume->GetAbsoluteValue(2, 3), grey(0)(2, 3));
}

}   // namespace

namespace {

// With the layer export on, computing the threshold writes every working
// slice as "layer_1_%04d.bmp" into the current folder.
TEST(CObjCTImageStack, TheLayerExportWritesEveryWorkingSlice)
{
    ToolDocument tools;
    StackFolder folder;
    auto stack = MakeRekStack(folder, {5, 3, 4, 1, 100.0f, 100.0f},
                              [](int x, int y, int z) { return static_cast<uint32_t>(50 * z + 10 * x + y); });
    ASSERT_TRUE(stack);
    const std::filesystem::path previous = std::filesystem::current_path();
    // The export writes relative to the current folder, which belongs to the whole process. It is
    // set back before the first assertion that could leave the test early, so later tests don't
    // run in a folder of this one.
    std::filesystem::current_path(folder.path);
    // Switched on only around this one call. Loading computes the threshold as well, but the stack
    // was made with the export off, so the files checked below come from here.
    tools.app.m_nCTExportLayers = 1;
    stack->ComputeGlobalThreshold();
    tools.app.m_nCTExportLayers = 0;
    std::filesystem::current_path(previous);
    for (int k = 0; k < 4; ++k) {
        char name[32];
        std::snprintf(name, sizeof(name), "layer_1_%04d.bmp", k);
        SCOPED_TRACE(name);
        const auto path = folder.File(name);
        ASSERT_TRUE(std::filesystem::exists(path));
        // 8-bit rows of 5 pixels padded to 8 bytes, behind 1078 bytes of headers and palette.
        EXPECT_EQ(std::filesystem::file_size(path), 1078u + 3 * 8);
        std::ifstream in(path, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Pixel (2, 1): grey byte 50k + 21, written back as trunc(v x 256) capped at 255.
        const int grey = 50 * k + 21;
        // Bitmaps store the bottom row first, so row 1 begins 8 bytes behind the headers. Every
        // grey g below 255 survives the conversion, since g x 256 / 255 exceeds g by less than
        // one: 171 becomes 171.67 and is cut to 171. Only 255 needs the cap.
        EXPECT_EQ(static_cast<uint8_t>(bytes[1078 + 1 * 8 + 2]), std::min(255, static_cast<int>(grey / 255.0 * 256.0)));
    }
    // The numbers start at 0, so four slices end with 0003 and no further file may appear.
    EXPECT_FALSE(std::filesystem::exists(folder.File("layer_1_0004.bmp")));
}

}   // namespace
