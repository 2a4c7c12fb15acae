#pragma once
// Small voxel model files for the volume filter tests, the brute-force box
// filter they are checked against, and ITK's grey-value erosion, dilation and
// connected components on the same values.

#include <array>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support/CtFixtures.h"

namespace orvena::test {

// A volume in memory: value (x, y, z) at (z * height + y) * width + x.
struct CtRawVolume {
    CtVolumeSpec spec;
    std::vector<uint16_t> values;
    uint16_t& At(int x, int y, int z) { return values[(size_t(z) * spec.height + y) * spec.width + x]; }
    uint16_t At(int x, int y, int z) const { return values[(size_t(z) * spec.height + y) * spec.width + x]; }
};

inline CtRawVolume RandomVolume(int width, int height, int slices, int bytesPerValue, unsigned seed)
{
    CtRawVolume volume;
    volume.spec = CtVolumeSpec{width, height, slices, bytesPerValue, 100.0f, 100.0f};
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(0, bytesPerValue == 1 ? 255 : 65535);
    volume.values.resize(size_t(width) * height * slices);
    for (uint16_t& v : volume.values)
        v = static_cast<uint16_t>(value(random));
    return volume;
}

inline bool WriteVolume(const std::filesystem::path& path, const CtRawVolume& volume, uint8_t filler = 0)
{
    return WriteRekRaw(
        path, volume.spec, [&](int x, int y, int z) { return uint32_t(volume.At(x, y, z)); }, filler);
}

// Reads a file written by the filter back (header bytes and values).
bool ReadVolume(const std::filesystem::path& path, CtRawVolume& volume, std::vector<uint8_t>* header = nullptr);

// Minimum (or maximum) over the cube of edge 2r + 1 clipped to the window,
// inside the half-open window; the input elsewhere.
CtRawVolume BoxFilterReference(const CtRawVolume& input, int radius, bool minimum, int x0, int x1, int y0, int y1,
                               int z0, int z1);

// ITK's flat box erosion or dilation of the whole volume.
CtRawVolume ItkBoxFilter(const CtRawVolume& input, int radius, bool erode);

// The voxels (x, y, z) of ITK's 26-connected components of the values above
// `rawThreshold` whose size is below `minimumSize`.
std::vector<std::array<int, 3>> ItkSmallComponents(const CtRawVolume& input, uint16_t rawThreshold, int minimumSize);

// A scratch folder removed at the end of the test.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }
    // The names of the files in the folder, sorted.
    std::vector<std::string> Names() const;

private:
    std::filesystem::path m_path;
};

}   // namespace orvena::test
