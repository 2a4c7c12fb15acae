/*
 * Turns scans described in the reader's terms into in-ear file bytes held in memory, and builds
 * mesh bands of the same cone-shaped canal. An InEarSeries derives the options of each scan from
 * its cone; the options overload of InEarScanBytes works out pose and raster from them and passes
 * both to the header overload, which alone fixes the order of the fields.
 */
#include "support/InEarScans.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"

namespace orvena::test {

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr float ExtraValue = 7.0f;

// Copies the value's bytes in the machine's own order, so T must be trivially copyable. Appending
// field by field keeps struct padding out of the file.
template <class T>
void Append(std::string& bytes, const T& value)
{
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    bytes.append(raw, sizeof(T));
}

double Det3(const double* a)
{
    return a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6]) + a[2] * (a[3] * a[7] - a[4] * a[6]);
}

}   // namespace

// Inverts the reader's formulas: the signs move to the other side, then A·T = b is solved for T by
// Cramer's rule. R must be invertible; for a rotation det is 1.
void PoseForFrame(const float* R, const float* t, InEarHeader& header)
{
    // The reader's frame: R = (m0, -m3, -m6; -m1, m4, m7; -m2, m5, m8) and
    // t = (-(A·T)0, (A·T)1, (A·T)2) with A = (m0 m3 m6; m1 m4 m7; m2 m5 m8).
    auto& m = header.pose;
    m[0] = R[0];
    m[3] = -R[1];
    m[6] = -R[2];
    m[1] = -R[3];
    m[4] = R[4];
    m[7] = R[5];
    m[2] = -R[6];
    m[5] = R[7];
    m[8] = R[8];
    const double A[9] = {m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]};
    const double b[3] = {-static_cast<double>(t[0]), t[1], t[2]};
    const double det = Det3(A);
    for (int k = 0; k < 3; ++k) {
        double Ak[9];
        std::copy(A, A + 9, Ak);
        // Column k of A replaced by b gives the numerator for T's component k.
        for (int row = 0; row < 3; ++row)
            Ak[3 * row + k] = b[row];
        header.translation[static_cast<size_t>(k)] = Det3(Ak) / det;
    }
}

// The header takes 15 doubles and 3 ints, 132 bytes. The sample count is not checked against W x H
// x C, so a header may disagree with its samples.
std::string InEarScanBytes(const InEarHeader& header, const std::vector<float>& samples)
{
    std::string bytes;
    for (double v : header.pose)
        Append(bytes, v);
    for (double v : header.translation)
        Append(bytes, v);
    for (double v : header.direction)
        Append(bytes, v);
    Append(bytes, header.width);
    Append(bytes, header.height);
    Append(bytes, header.values);
    for (float v : samples)
        Append(bytes, v);
    return bytes;
}

std::string InEarScanBytes(const InEarScanOptions& o)
{
    InEarHeader header;
    PoseForFrame(o.frameRotation.data(), o.frameTranslation.data(), header);
    // The reader mirrors y and z of the direction.
    header.direction = {o.viewDirection[0], -o.viewDirection[1], -o.viewDirection[2]};
    header.width = o.width;
    header.height = o.height;
    header.values = o.values;

    const size_t C = static_cast<size_t>(o.values), W = static_cast<size_t>(o.width), H = static_cast<size_t>(o.height);
    // Cells that no ring reaches stay all zero. C must be at least 3 here, since x, y and depth
    // are written to each cell hit; headerValues can still put a smaller C into the file.
    std::vector<float> samples(W * H * C, 0.0f);
    const float imageScale = 0.5f * static_cast<float>(std::min(o.width, o.height));
    for (size_t ring = 0; ring < 3; ++ring) {
        const double rho = o.imageRadii[ring] * imageScale;
        for (int n = 0; n < o.samplesPerRing; ++n) {
            const double a = 2.0 * Pi * n / o.samplesPerRing;
            const long column = std::lround(o.width / 2 + rho * std::cos(a));
            const long row = std::lround(o.height / 2 + rho * std::sin(a));
            if (column < 0 || row < 0 || column >= o.width || row >= o.height)
                continue;
            // Columns are the outer index: with the defaults, ring 0 at angle 0 has rho 90 and
            // hits column 190, row 100, so its sample starts at float (190 · 200 + 100) · 3 =
            // 114300.
            float* s = &samples[(static_cast<size_t>(column) * H + static_cast<size_t>(row)) * C];
            // One sample per raster cell, as the camera gives it.
            if (s[2] > 0.0f)
                continue;
            s[0] = o.axisX + static_cast<float>(o.radii[ring] * std::cos(a));
            s[1] = o.axisY + static_cast<float>(o.radii[ring] * std::sin(a));
            s[2] = o.depths[ring];
            for (size_t v = 3; v < C; ++v)
                s[v] = ExtraValue;
        }
    }
    // Replaced only now, so that the raster above keeps its true size whatever the header claims.
    header.width = o.headerWidth.value_or(header.width);
    header.height = o.headerHeight.value_or(header.height);
    header.values = o.headerValues.value_or(header.values);
    std::string bytes = InEarScanBytes(header, samples);
    if (o.keepBytes && *o.keepBytes < static_cast<int64_t>(bytes.size()))
        bytes.resize(static_cast<size_t>(std::max<int64_t>(*o.keepBytes, 0)));
    return bytes;
}

InEarScanOptions InEarSeries::Options(int scan) const
{
    InEarScanOptions o;
    o.width = width;
    o.height = height;
    o.samplesPerRing = samplesPerRing;
    const float scanner = static_cast<float>(scan) * step;
    // A ring at depth d lies at world height scanner - d: scan 1 at z = 3 sees depth 5 at z = -2,
    // where the radius is 4.5 - 0.3 = 4.2.
    for (size_t ring = 0; ring < 3; ++ring)
        o.radii[ring] = RadiusAt(scanner - o.depths[ring]);
    // Only the pose gets the error; the radii above come from the true position. The scan index
    // must be within 0 .. Count() - 1.
    o.frameTranslation = {0.0f, 0.0f, scanner + poseErrors[static_cast<size_t>(scan)]};
    return o;
}

CObjTriMesh InEarSeries::CanalBand(float zLow, float zHigh, float xScale, float yScale) const
{
    constexpr int RingsPerMm = 4, Segments = 240;
    const int rings = std::max(1, static_cast<int>(std::lround((zHigh - zLow) * RingsPerMm)));
    // A tube of radius 1, so that multiplying x and y by the canal's radius at each height shapes
    // the cone.
    CObjTriMesh band = MakeTube(1.0f, zHigh - zLow, rings, Segments);
    for (CORVAPt& p : band.m_vPoints) {
        const float z = zLow + p.z, r = RadiusAt(z);
        p.x *= r * xScale;
        p.y *= r * yScale;
        p.z = z;
    }
    // The scaling tilts and stretches the surface, so the tube's own normals no longer fit.
    band.UpdateNormals(false);
    band.ComputeBoundingBox();
    return band;
}

}   // namespace orvena::test
