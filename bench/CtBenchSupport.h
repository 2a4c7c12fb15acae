#pragma once
// Shared pieces of the CT benchmarks: the 2048-byte header of a 16-bit
// ".rek" voxel model file, the bumpy partial-volume ball written slice by
// slice into such a file, a whole volume written behind its header, and the
// process's resident memory and its high-water mark per stage.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace orvena::bench {

// The header of a 16-bit voxel model file of width × height × slices voxels
// with the given pixel size (µm) in x and y.
inline std::vector<uint8_t> RekHeader(int width, int height, int slices, float pixelUm)
{
    std::vector<uint8_t> header(2048, 0);
    auto put16 = [&](int offset, int v) {
        header[size_t(offset)] = uint8_t(v & 0xFF);
        header[size_t(offset) + 1] = uint8_t(v >> 8);
    };
    put16(0, width);
    put16(2, height);
    put16(4, 16);
    put16(6, slices);
    std::memcpy(&header[584], &pixelUm, 4);
    std::memcpy(&header[588], &pixelUm, 4);
    return header;
}

// Writes the header and then the values (the whole volume, slice by slice).
inline bool WriteRekFile(const std::string& path, const std::vector<uint8_t>& header,
                         const std::vector<uint16_t>& values)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(header.data(), 1, header.size(), f) == header.size() &&
              std::fwrite(values.data(), 2, values.size(), f) == values.size();
    return std::fclose(f) == 0 && ok;
}

// A ball of radius 0.4 min(n, slices) with bumps in an n × n × slices volume,
// 0.2 outside and 0.8 inside, the surface spread over about one voxel.
inline bool WriteBumpyBall(const std::filesystem::path& path, int n, int slices, float pixelUm)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const std::vector<uint8_t> header = RekHeader(n, n, slices, pixelUm);
    bool ok = std::fwrite(header.data(), 1, header.size(), f) == header.size();
    std::vector<uint16_t> slice(size_t(n) * n);
    const double c = (n - 1) / 2.0, cz = (slices - 1) / 2.0, r0 = 0.4 * std::min(n, slices);
    for (int z = 0; z < slices && ok; ++z) {
#pragma omp parallel for schedule(static)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const double dx = x - c, dy = y - c, dz = z - cz;
                const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
                const double r = r0 + 0.03 * n * std::sin(0.05 * x) * std::cos(0.04 * y) * std::sin(0.045 * z + 1);
                const double inside = std::clamp(0.5 - (d - r), 0.0, 1.0);
                slice[size_t(y) * n + x] = uint16_t(std::lround((0.2 + 0.6 * inside) * 65535.0));
            }
        ok = std::fwrite(slice.data(), 2, slice.size(), f) == slice.size();
    }
    return std::fclose(f) == 0 && ok;
}

// One field of /proc/self/status ("VmHWM:", "VmRSS:") in MB, `missing`
// when the line is not there.
inline double StatusMb(const char* key, double missing = -1.0)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(key);
    while (std::getline(status, line))
        if (line.compare(0, length, key) == 0)
            return std::atof(line.c_str() + length) / 1024.0;
    return missing;
}

// Resident memory high-water mark of the process since the last reset, in MB
// (VmHWM; the reset through clear_refs lets each stage report its own peak).
inline void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }
inline double StagePeakMb(double missing = -1.0) { return StatusMb("VmHWM:", missing); }
// Resident memory now, in MB.
inline double ResidentMb() { return StatusMb("VmRSS:"); }

}   // namespace orvena::bench
