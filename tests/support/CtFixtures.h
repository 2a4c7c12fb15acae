#pragma once
// Synthetic voxel model files (".rek") for the CT tests, written here without
// the program's own writer: a 2048-byte little-endian header (width, height,
// bits per value, slices at offsets 0, 2, 4, 6; pixel size and slice distance
// in micrometres as floats at 584 and 588) and the slices behind it.
//
//   orvena::test::CtVolumeSpec spec{64, 64, 64, 2, 100.0f, 100.0f};
//   ASSERT_TRUE(orvena::test::WriteRekSphere(path, spec, 2.5, 0.2, 0.8));
//
// Grey values are normalised (0 ... 1) and stored as round(v x 255) or
// round(v x 65535). Voxel (x, y, z) lies at CtVoxelPosition(spec, x, y, z),
// the placement the program uses: centred in z, and in x and y centred as if
// padded to the next power of two (2 ... 2048).

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace orvena::test {

struct CtVolumeSpec {
    int width = 0;
    int height = 0;
    int slices = 0;
    int bytesPerValue = 2;   // 1 or 2
    float pixelSizeUm = 100.0f;
    float sliceDistanceUm = 100.0f;
    // Bits per value written in the header; 0 writes 8 x bytesPerValue.
    int bitsPerValue = 0;
};

// Position of voxel (x, y, z) in millimetres.
std::array<double, 3> CtVoxelPosition(const CtVolumeSpec& spec, int x, int y, int z);

// The 2048 header bytes for the volume description; `filler` is written into every byte the
// program does not interpret.
std::vector<uint8_t> CtRekHeader(const CtVolumeSpec& spec, uint8_t filler = 0);

// Writes the file with the normalised value value(x, y, z) per voxel.
bool WriteRekVolume(const std::filesystem::path& path, const CtVolumeSpec& spec,
                    const std::function<double(int, int, int)>& value, uint8_t headerFiller = 0);
// Writes the file with the stored integer raw(x, y, z) per voxel (taken modulo
// 256 for 1 byte).
bool WriteRekRaw(const std::filesystem::path& path, const CtVolumeSpec& spec,
                 const std::function<uint32_t(int, int, int)>& raw, uint8_t headerFiller = 0);

// A partial-volume sphere of radius radiusMm about centreMm: each voxel gets
// outside + (inside - outside) x the fraction of its cell (pixel size x pixel
// size x slice distance, centred on the voxel) inside the sphere, estimated on
// a sub x sub x sub grid of sample points.
bool WriteRekSphere(const std::filesystem::path& path, const CtVolumeSpec& spec, double radiusMm, double outside,
                    double inside, std::array<double, 3> centreMm = {0, 0, 0}, int sub = 4);

// The normalised values of the same sphere, index (z x height + y) x width + x.
std::vector<double> CtSphereValues(const CtVolumeSpec& spec, double radiusMm, double outside, double inside,
                                   std::array<double, 3> centreMm = {0, 0, 0}, int sub = 4);

}   // namespace orvena::test
