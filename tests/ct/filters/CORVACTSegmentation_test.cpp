#include "ct/filters/CORVACTSegmentation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>

#include "ct/filters/CtFilterTestSupport.h"

namespace {

using orvena::test::CtRawVolume;
using orvena::test::ScratchFolder;
using Voxel = std::array<int, 3>;

constexpr uint16_t kDark = 1000;
constexpr uint16_t kBright = 60000;
constexpr float kThreshold = 0.5f;

// Voxels of 1 mm: the minimum volume in mm^3 is the limit in voxels.
CtRawVolume Filled(int width, int height, int slices, uint16_t value)
{
    CtRawVolume volume;
    volume.spec = orvena::test::CtVolumeSpec{width, height, slices, 2, 1000.0f, 1000.0f};
    volume.values.assign(size_t(width) * height * slices, value);
    return volume;
}

void Ball(CtRawVolume& volume, int cx, int cy, int cz, double radius, uint16_t value)
{
    for (int z = 0; z < volume.spec.slices; ++z)
        for (int y = 0; y < volume.spec.height; ++y)
            for (int x = 0; x < volume.spec.width; ++x) {
                const double d2 = double(x - cx) * (x - cx) + double(y - cy) * (y - cy) + double(z - cz) * (z - cz);
                if (d2 <= radius * radius)
                    volume.At(x, y, z) = value;
            }
}

std::vector<Voxel> VoxelsOf(const std::vector<uint16_t>& list)
{
    std::vector<Voxel> voxels;
    for (size_t i = 0; i + 2 < list.size(); i += 3)
        voxels.push_back({list[i], list[i + 1], list[i + 2]});
    return voxels;
}

std::vector<Voxel> Sorted(std::vector<Voxel> voxels)
{
    std::sort(voxels.begin(), voxels.end(),
              [](const Voxel& a, const Voxel& b) { return std::tie(a[2], a[1], a[0]) < std::tie(b[2], b[1], b[0]); });
    return voxels;
}

std::vector<Voxel> Segment(const ScratchFolder& folder, const CtRawVolume& volume, float minVolume,
                           std::array<int, 6> window = {0, 9999, 0, 9999, 0, 9999})
{
    const auto path = folder / "seg.rek";
    EXPECT_TRUE(orvena::test::WriteVolume(path, volume));
    CORVACTSegmentation segmentation;
    std::vector<uint16_t> list;
    EXPECT_EQ(segmentation.Segment(path.string(), window[0], window[1], window[2], window[3], window[4], window[5],
                                   kThreshold, minVolume, list),
              0);
    return VoxelsOf(list);
}

TEST(CORVACTSegmentation, CubeLimitIsTruncated)
{
    EXPECT_EQ(CORVACTSegmentation::CubeLimit(0.999f, 1.0f, 1.0f), 0);
    EXPECT_EQ(CORVACTSegmentation::CubeLimit(8.0f, 1.0f, 1.0f), 8);
    EXPECT_EQ(CORVACTSegmentation::CubeLimit(1.0f, 0.1f, 0.2f), 499);
    EXPECT_EQ(CORVACTSegmentation::CubeLimit(1.0f, 0.0f, 0.1f), 0);
}

TEST(CORVACTSegmentation, SingleVoxelHasEightCubesAndNeedsALimitOfEight)
{
    ScratchFolder folder;
    CtRawVolume volume = Filled(9, 9, 9, kDark);
    volume.At(4, 5, 3) = kBright;
    const auto path = folder / "seg.rek";
    ASSERT_TRUE(orvena::test::WriteVolume(path, volume));

    CORVACTSegmentation segmentation;
    std::vector<uint16_t> list;
    ASSERT_EQ(segmentation.Segment(path.string(), 0, 9, 0, 9, 0, 9, kThreshold, 1.0f, list), 0);
    std::vector<CTSurfaceCube> cubes;
    segmentation.m_File = OpenCTFile(path, CTFileMode::read);
    ASSERT_EQ(segmentation.BuildSurfaceCubes(kThreshold, cubes), 0);
    ASSERT_EQ(cubes.size(), 8u);
    // The cube with the voxel at its corner k has code 255 without bit k.
    EXPECT_EQ(cubes.front().x, 3);
    EXPECT_EQ(cubes.front().z, 2);
    EXPECT_EQ(cubes.front().code, 255 - (1 << 6));
    std::vector<int32_t> sizes;
    segmentation.LabelSurfaceParts(cubes, sizes);
    EXPECT_EQ(sizes, std::vector<int32_t>{8});

    EXPECT_EQ(Segment(folder, volume, 8.0f), (std::vector<Voxel>{{4, 5, 3}}));
    EXPECT_TRUE(Segment(folder, volume, 7.0f).empty());
}

TEST(CORVACTSegmentation, BallIsListedOnceVoxelByVoxel)
{
    ScratchFolder folder;
    CtRawVolume volume = Filled(20, 20, 20, kDark);
    Ball(volume, 10, 9, 10, 3.2, kBright);
    std::vector<Voxel> ball;
    for (int z = 0; z < 20; ++z)
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                if (volume.At(x, y, z) == kBright)
                    ball.push_back({x, y, z});
    const std::vector<Voxel> found = Segment(folder, volume, 5000.0f);
    EXPECT_EQ(found.size(), ball.size());
    EXPECT_EQ(Sorted(found), Sorted(ball));
    // A limit at the ball's size drops it.
    EXPECT_TRUE(Segment(folder, volume, float(ball.size())).empty());
}

TEST(CORVACTSegmentation, PoreInBulkMaterialLeaksAndIsDropped)
{
    ScratchFolder folder;
    CtRawVolume volume = Filled(20, 20, 20, kBright);
    Ball(volume, 10, 10, 10, 3.0, kDark);
    // The material side of the pore is the bulk: the fill reaches the limit.
    EXPECT_TRUE(Segment(folder, volume, 2000.0f).empty());
}

TEST(CORVACTSegmentation, ParticlesComeInTheOrderOfTheirFirstCube)
{
    ScratchFolder folder;
    CtRawVolume volume = Filled(16, 16, 16, kDark);
    volume.At(3, 3, 10) = kBright;   // lower x, higher slice
    volume.At(12, 12, 4) = kBright;
    volume.At(12, 13, 4) = kBright;
    const std::vector<Voxel> found = Segment(folder, volume, 100.0f);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0][2], 4);
    EXPECT_EQ(found[1][2], 4);
    EXPECT_EQ(found[2], (Voxel{3, 3, 10}));
}

TEST(CORVACTSegmentation, WindowBoundsTheCubesAndTheFill)
{
    ScratchFolder folder;
    CtRawVolume volume = Filled(16, 16, 16, kDark);
    Ball(volume, 8, 8, 8, 2.0, kBright);
    // A window that cuts the ball: the part is open towards the window's
    // face only through voxels outside the window, which the fill never takes.
    const std::vector<Voxel> found = Segment(folder, volume, 1000.0f, {0, 8, 0, 16, 0, 16});
    for (const Voxel& v : found)
        EXPECT_LT(v[0], 8);
    // A window beyond the volume is clipped to it.
    EXPECT_EQ(Sorted(Segment(folder, volume, 1000.0f, {-30, 99, -5, 40, -1, 17})).size(), 33u);
}

TEST(CORVACTSegmentation, SmallParticlesEqualItkComponentsBelowTheSize)
{
    ScratchFolder folder;
    CtRawVolume volume = Filled(40, 36, 30, kDark);
    std::mt19937 random(4);
    // Particles on a grid of cells 8 voxels apart, at least 2 voxels between
    // them: random blobs of 1 to 20 voxels, and some large ones of at least
    // 250 voxels, which the limit of 200 drops.
    std::vector<std::array<int, 3>> cells;
    for (int z = 4; z + 4 < 30; z += 11)
        for (int y = 4; y + 4 < 36; y += 11)
            for (int x = 4; x + 4 < 40; x += 11)
                cells.push_back({x, y, z});
    for (size_t c = 0; c < cells.size(); ++c) {
        const auto [cx, cy, cz] = cells[c];
        if (c % 5 == 0) {
            for (int z = cz - 3; z <= cz + 3; ++z)
                for (int y = cy - 3; y <= cy + 3; ++y)
                    for (int x = cx - 3; x <= cx + 3; ++x)
                        volume.At(x, y, z) = kBright;
            continue;
        }
        // A random walk with diagonal steps: 26-connected, not always face-connected.
        int x = cx, y = cy, z = cz;
        const int steps = 1 + int(random() % 20);
        std::uniform_int_distribution<int> d(-1, 1);
        for (int s = 0; s < steps; ++s) {
            volume.At(x, y, z) = kBright;
            x = std::clamp(x + d(random), cx - 3, cx + 3);
            y = std::clamp(y + d(random), cy - 3, cy + 3);
            z = std::clamp(z + d(random), cz - 3, cz + 3);
        }
    }
    const uint16_t rawThreshold = static_cast<uint16_t>(kThreshold * 65535.0f);
    const std::vector<Voxel> expected = orvena::test::ItkSmallComponents(volume, rawThreshold, 200);
    ASSERT_GT(expected.size(), 20u);
    const std::vector<Voxel> found = Segment(folder, volume, 200.0f);
    EXPECT_EQ(found.size(), expected.size());
    EXPECT_EQ(Sorted(found), Sorted(expected));
}

// Slices wide enough that their rows are scanned in parallel.
TEST(CORVACTSegmentation, WideSlicesEqualItkComponents)
{
    ScratchFolder folder;
    CtRawVolume volume = Filled(200, 190, 8, kDark);
    std::mt19937 random(8);
    // Boxes of 1 to 3 voxels a side (at most 64 surface cubes), and every
    // seventh one of 5^3 voxels, which the limit of 100 drops.
    int cell = 0;
    for (int cy = 1; cy + 6 < 190; cy += 8)
        for (int cx = 1; cx + 6 < 200; cx += 8, ++cell) {
            const bool large = cell % 7 == 0;
            const int sx = large ? 5 : 1 + int(random() % 3);
            const int sy = large ? 5 : 1 + int(random() % 3);
            const int sz = large ? 5 : 1 + int(random() % 3);
            for (int z = 1; z < 1 + sz; ++z)
                for (int y = cy; y < cy + sy; ++y)
                    for (int x = cx; x < cx + sx; ++x)
                        volume.At(x, y, z) = kBright;
        }
    const uint16_t rawThreshold = static_cast<uint16_t>(kThreshold * 65535.0f);
    const std::vector<Voxel> expected = orvena::test::ItkSmallComponents(volume, rawThreshold, 100);
    ASSERT_GT(expected.size(), 1000u);
    EXPECT_EQ(Sorted(Segment(folder, volume, 100.0f)), Sorted(expected));
}

// A window of one slice pairs the slice with itself: the cubes straddle the
// threshold only within the slice, and the region holds only voxels of it.
TEST(CORVACTSegmentation, WindowOfOneSliceStaysInThatSlice)
{
    ScratchFolder folder;
    CtRawVolume volume = Filled(9, 9, 9, kDark);
    volume.At(4, 4, 3) = kBright;
    volume.At(4, 4, 4) = kBright;
    EXPECT_EQ(Segment(folder, volume, 8.0f, {0, 9, 0, 9, 3, 4}), (std::vector<Voxel>{{4, 4, 3}}));
}

TEST(CORVACTSegmentation, UnreadableFileOrEmptyWindowFails)
{
    ScratchFolder folder;
    CORVACTSegmentation segmentation;
    std::vector<uint16_t> list;
    EXPECT_EQ(segmentation.Segment((folder / "none.rek").string(), 0, 9, 0, 9, 0, 9, kThreshold, 1.0f, list), -1);
    const CtRawVolume volume = Filled(9, 9, 9, kDark);
    ASSERT_TRUE(orvena::test::WriteVolume(folder / "v.rek", volume));
    EXPECT_EQ(segmentation.Segment((folder / "v.rek").string(), 5, 5, 0, 9, 0, 9, kThreshold, 1.0f, list), -1);
    EXPECT_EQ(segmentation.Segment((folder / "v.rek").string(), 0, 9, 0, 9, 20, 30, kThreshold, 1.0f, list), -1);
    EXPECT_TRUE(list.empty());
}

}   // namespace
