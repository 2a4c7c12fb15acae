/*
 * Writes synthetic CT volumes to disk: a 2048-byte header, then the slices one after another with
 * x running fastest. The writers build on each other: the sphere writer computes a table of grey
 * values, the volume writer scales values from 0..1 to the integer range, and the raw writer turns
 * the integers into bytes. The sphere's centre and radius are in the millimetre coordinates that
 * CtVoxelPosition gives, so both must keep using the same spec.
 */
#include "support/CtFixtures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

namespace orvena::test {
namespace {

// Smallest power of two, from 2 up, that holds n, but at most 2048: 500 gives 512, 512 stays 512,
// and 3000 gives 2048.
int Padded(int n)
{
    int t = 2;
    while (t < n && t < 2048)
        t *= 2;
    return t;
}

// The low byte goes first whatever the host's byte order: 500 is 0x01F4 and is stored as F4 01.
void Put16(std::vector<uint8_t>& b, size_t at, int v)
{
    b[at] = static_cast<uint8_t>(v & 0xff);
    b[at + 1] = static_cast<uint8_t>((v >> 8) & 0xff);
}

void PutF32(std::vector<uint8_t>& b, size_t at, float f)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &f, 4);
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(bits >> (8 * i));
}

}   // namespace

std::array<double, 3> CtVoxelPosition(const CtVolumeSpec& spec, int x, int y, int z)
{
    const double p = spec.pixelSizeUm * 0.001;
    const double d = spec.sliceDistanceUm * 0.001;
    // x and y are centred on the padded raster, z on the actual slices. With 100 voxels of 100 µm
    // the padded width is 128, so x runs from -6.35 to 3.55 mm, not evenly about 0.
    const double x0 = p / 2 - Padded(spec.width) * p / 2;
    const double y0 = p / 2 - Padded(spec.height) * p / 2;
    const double z0 = -(spec.slices - 1) * d / 2;
    return {x0 + x * p, y0 + y * p, z0 + z * d};
}

std::vector<uint8_t> CtRekHeader(const CtVolumeSpec& spec, uint8_t filler)
{
    std::vector<uint8_t> h(2048, filler);
    Put16(h, 0, spec.width);
    Put16(h, 2, spec.height);
    // A nonzero bitsPerValue overrides the figure derived from the byte count, so the header can
    // be made to disagree with the data behind it.
    Put16(h, 4, spec.bitsPerValue ? spec.bitsPerValue : 8 * spec.bytesPerValue);
    Put16(h, 6, spec.slices);
    PutF32(h, 584, spec.pixelSizeUm);
    PutF32(h, 588, spec.sliceDistanceUm);
    return h;
}

bool WriteRekRaw(const std::filesystem::path& path, const CtVolumeSpec& spec,
                 const std::function<uint32_t(int, int, int)>& raw, uint8_t headerFiller)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    const std::vector<uint8_t> h = CtRekHeader(spec, headerFiller);
    out.write(reinterpret_cast<const char*>(h.data()), static_cast<std::streamsize>(h.size()));
    std::vector<uint8_t> slice(static_cast<size_t>(spec.width) * spec.height * spec.bytesPerValue);
    for (int z = 0; z < spec.slices; ++z) {
        // The buffer is reused, and starting again at 0 overwrites the previous slice completely.
        size_t k = 0;
        for (int y = 0; y < spec.height; ++y)
            for (int x = 0; x < spec.width; ++x) {
                const uint32_t v = raw(x, y, z);
                slice[k++] = static_cast<uint8_t>(v & 0xff);
                if (spec.bytesPerValue == 2)
                    slice[k++] = static_cast<uint8_t>((v >> 8) & 0xff);
            }
        out.write(reinterpret_cast<const char*>(slice.data()), static_cast<std::streamsize>(slice.size()));
    }
    // Flushing before the state is read lets a failed write of buffered data show in the result.
    out.flush();
    return static_cast<bool>(out);
}

bool WriteRekVolume(const std::filesystem::path& path, const CtVolumeSpec& spec,
                    const std::function<double(int, int, int)>& value, uint8_t headerFiller)
{
    const double m = spec.bytesPerValue == 1 ? 255.0 : 65535.0;
    return WriteRekRaw(
        path, spec,
        [&](int x, int y, int z) {
            // Values outside 0..1 are clamped, so they saturate instead of wrapping round; 0.5 in
            // one byte is 127.5 and rounds to 128.
            const double v = std::clamp(value(x, y, z), 0.0, 1.0);
            return static_cast<uint32_t>(std::lround(v * m));
        },
        headerFiller);
}

std::vector<double> CtSphereValues(const CtVolumeSpec& spec, double radiusMm, double outside, double inside,
                                   std::array<double, 3> centreMm, int sub)
{
    const double p = spec.pixelSizeUm * 0.001;
    const double d = spec.sliceDistanceUm * 0.001;
    const double r2 = radiusMm * radiusMm;
    // Cells farther than this from the surface are wholly inside or outside.
    const double halfDiagonal = 0.5 * std::sqrt(2 * p * p + d * d);
    std::vector<double> values(static_cast<size_t>(spec.width) * spec.height * spec.slices);
    size_t k = 0;
    for (int z = 0; z < spec.slices; ++z)
        for (int y = 0; y < spec.height; ++y)
            for (int x = 0; x < spec.width; ++x) {
                const auto c = CtVoxelPosition(spec, x, y, z);
                const double dx = c[0] - centreMm[0], dy = c[1] - centreMm[1], dz = c[2] - centreMm[2];
                const double dist = std::sqrt(dx * dx + dy * dy + dz * dz);
                double fraction;
                if (dist <= radiusMm - halfDiagonal) {
                    fraction = 1;
                } else if (dist >= radiusMm + halfDiagonal) {
                    fraction = 0;
                } else {
                    // Near the surface the share of the cell inside the sphere is estimated from
                    // sub³ sample points, which gives boundary voxels intermediate values. sub
                    // must be at least 1, as the count is divided by its cube.
                    int in = 0;
                    for (int a = 0; a < sub; ++a)
                        for (int b = 0; b < sub; ++b)
                            for (int e = 0; e < sub; ++e) {
                                // The samples sit in the middles of equal parts: sub = 4 gives
                                // offsets of -0.375, -0.125, 0.125 and 0.375 of the cell.
                                const double sx = dx + ((a + 0.5) / sub - 0.5) * p;
                                const double sy = dy + ((b + 0.5) / sub - 0.5) * p;
                                const double sz = dz + ((e + 0.5) / sub - 0.5) * d;
                                in += sx * sx + sy * sy + sz * sz <= r2;
                            }
                    fraction = static_cast<double>(in) / (sub * sub * sub);
                }
                // A linear mix: outside 0.2, inside 0.8 and a fraction of 0.25 give 0.35.
                values[k++] = outside + (inside - outside) * fraction;
            }
    return values;
}

bool WriteRekSphere(const std::filesystem::path& path, const CtVolumeSpec& spec, double radiusMm, double outside,
                    double inside, std::array<double, 3> centreMm, int sub)
{
    const std::vector<double> values = CtSphereValues(spec, radiusMm, outside, inside, centreMm, sub);
    return WriteRekVolume(path, spec, [&](int x, int y, int z) {
        // This index must match the order in which CtSphereValues fills its table, z outermost and
        // x innermost.
        return values[(static_cast<size_t>(z) * spec.height + y) * spec.width + x];
    });
}

}   // namespace orvena::test
