#include "support/SyntheticJaw.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvena::test {

namespace {

constexpr double Pi = 3.14159265358979323846;

// Arch centreline: x = A sin(phi), y = B cos(phi) for |phi| <= PhiMax.
constexpr double A = 25.0;
constexpr double B = 38.0;
constexpr double PhiMax = 100.0 * Pi / 180.0;

// Cross-section seen along the arch: (offset outwards from the centreline,
// height), from the outer lower edge over the ridge to the inner lower edge.
constexpr double Profile[][2] = {{7.5, 0.0},   {7.0, 8.0},   {6.4, 15.0},  {5.0, 19.5}, {2.6, 22.0}, {0.0, 22.8},
                                 {-2.6, 22.0}, {-5.0, 19.5}, {-6.4, 15.0}, {-7.0, 8.0}, {-7.5, 0.0}};
constexpr int ProfilePoints = sizeof(Profile) / sizeof(Profile[0]);

// A uniform value in [-1, 1) from integers (a fixed hash, no library generator).
double Hash(uint32_t a, uint32_t b, uint32_t seed)
{
    uint64_t h = (static_cast<uint64_t>(a) * 0x9E3779B1u) ^ (static_cast<uint64_t>(b) * 0x85EBCA77u) ^
                 (static_cast<uint64_t>(seed) * 0xC2B2AE3Du);
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return static_cast<double>(h & 0xFFFFFFu) / 8388608.0 - 1.0;
}

struct Point2 {
    double offset, z;
};

// Catmull-Rom through the profile, resampled to n + 1 points equally spaced
// along its length.
std::vector<Point2> SampleProfile(int n, double& length)
{
    std::vector<Point2> dense;
    constexpr int PerSegment = 64;
    auto at = [](int i) {
        i = std::clamp(i, 0, ProfilePoints - 1);
        return Point2{Profile[i][0], Profile[i][1]};
    };
    for (int s = 0; s + 1 < ProfilePoints; ++s) {
        const Point2 p0 = at(s - 1), p1 = at(s), p2 = at(s + 1), p3 = at(s + 2);
        for (int k = 0; k < PerSegment; ++k) {
            const double t = static_cast<double>(k) / PerSegment, t2 = t * t, t3 = t2 * t;
            auto cr = [&](double a, double b, double c, double d) {
                return 0.5 * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (-a + 3 * b - 3 * c + d) * t3);
            };
            dense.push_back({cr(p0.offset, p1.offset, p2.offset, p3.offset), cr(p0.z, p1.z, p2.z, p3.z)});
        }
    }
    dense.push_back(at(ProfilePoints - 1));
    std::vector<double> s(dense.size(), 0.0);
    for (size_t i = 1; i < dense.size(); ++i)
        s[i] = s[i - 1] + std::hypot(dense[i].offset - dense[i - 1].offset, dense[i].z - dense[i - 1].z);
    length = s.back();
    std::vector<Point2> out;
    size_t j = 0;
    for (int k = 0; k <= n; ++k) {
        const double target = length * k / n;
        while (j + 2 < dense.size() && s[j + 1] < target)
            ++j;
        const double f = std::clamp((target - s[j]) / std::max(1e-12, s[j + 1] - s[j]), 0.0, 1.0);
        out.push_back({dense[j].offset + f * (dense[j + 1].offset - dense[j].offset),
                       dense[j].z + f * (dense[j + 1].z - dense[j].z)});
    }
    return out;
}

// Arc length of the centreline up to each of n + 1 equally spaced angles.
std::vector<double> ArchLengths(int n)
{
    std::vector<double> len(static_cast<size_t>(n) + 1, 0.0);
    for (int i = 1; i <= n; ++i) {
        const double a0 = -PhiMax + 2 * PhiMax * (i - 1) / n, a1 = -PhiMax + 2 * PhiMax * i / n;
        len[static_cast<size_t>(i)] = len[static_cast<size_t>(i) - 1] +
                                      std::hypot(A * (std::sin(a1) - std::sin(a0)), B * (std::cos(a1) - std::cos(a0)));
    }
    return len;
}

// Height added by the crowns at arch length s (of total) and profile offset:
// 14 crowns, molars wide with four cusps, incisors narrow.
double CrownHeight(double s, double total, double offset)
{
    static const double widths[14] = {10, 10, 7, 7, 7.5, 6, 8, 8, 6, 7.5, 7, 7, 10, 10};
    double sum = 0.0;
    for (double w : widths)
        sum += w;
    const double scale = (total - 8.0) / sum;
    double start = 4.0;
    for (int k = 0; k < 14; ++k) {
        const double w = widths[k] * scale;
        const double d = (s - (start + 0.5 * w)) / (0.5 * w);
        start += w;
        if (std::fabs(d) >= 1.0 || std::fabs(offset) >= 5.0)
            continue;
        const double across = std::cos(0.5 * Pi * offset / 5.0);
        const double along = std::cos(0.5 * Pi * d);
        const double height = widths[k] >= 9.5 ? 6.0 : widths[k] >= 7.0 ? 7.0 : 8.0;
        const double cusps = widths[k] >= 7.0 ? 1.0 + 0.25 * std::cos(2 * Pi * d) * std::cos(Pi * offset / 3.0) : 1.0;
        return height * along * along * across * across * cusps;
    }
    return 0.0;
}

}   // namespace

CObjTriMesh MakeSyntheticJaw(int triangles, uint32_t seed)
{
    // Lengths along and across the arch give the grid with square cells.
    double profileLength = 0.0;
    SampleProfile(64, profileLength);
    const double archLength = ArchLengths(1024).back();
    const double cells = std::max(2.0, triangles / 2.0);
    const int nv = std::max(2, static_cast<int>(std::lround(std::sqrt(cells * profileLength / archLength))));
    const int nu = std::max(2, static_cast<int>(std::lround(cells / nv)));
    const std::vector<Point2> profile = SampleProfile(nv, profileLength);
    const std::vector<double> lengths = ArchLengths(nu);
    const double total = lengths.back();
    const double noise = 0.01;

    // Tilted 12° about the x axis.
    const double tilt = 12.0 * Pi / 180.0, ct = std::cos(tilt), st = std::sin(tilt);
    CObjTriMesh mesh;
    mesh.m_vPoints.reserve(static_cast<size_t>(nu + 1) * static_cast<size_t>(nv + 1));
    for (int i = 0; i <= nu; ++i) {
        const double phi = -PhiMax + 2 * PhiMax * i / nu;
        const double cx = A * std::sin(phi), cy = B * std::cos(phi);
        double tx = A * std::cos(phi), ty = -B * std::sin(phi);
        const double tl = std::hypot(tx, ty);
        tx /= tl;
        ty /= tl;
        const double ox = -ty, oy = tx;   // outwards
        // The lower edge is ragged by up to 0.5 mm, smooth over a few cells.
        const double ragged = 0.5 * Hash(static_cast<uint32_t>(i / 3), 7u, seed);
        for (int j = 0; j <= nv; ++j) {
            const Point2& p = profile[static_cast<size_t>(j)];
            double z = p.z + CrownHeight(lengths[static_cast<size_t>(i)], total, p.offset) *
                                 std::clamp((p.z - 15.0) / 6.0, 0.0, 1.0);
            if (j == 0 || j == nv)
                z += ragged + 0.5 * Hash(static_cast<uint32_t>(i), static_cast<uint32_t>(j), seed + 1);
            const double x = cx + ox * p.offset +
                             noise * Hash(static_cast<uint32_t>(i), static_cast<uint32_t>(j), seed + 2);
            const double y = cy + oy * p.offset +
                             noise * Hash(static_cast<uint32_t>(i), static_cast<uint32_t>(j), seed + 3);
            z += noise * Hash(static_cast<uint32_t>(i), static_cast<uint32_t>(j), seed + 4);
            CORVAPt pt;
            pt.x = static_cast<float>(x);
            pt.y = static_cast<float>(ct * y - st * z);
            pt.z = static_cast<float>(st * y + ct * z);
            mesh.m_vPoints.push_back(pt);
        }
    }
    auto at = [nv](int i, int j) { return i * (nv + 1) + j; };
    mesh.m_vTriangles.reserve(2 * static_cast<size_t>(nu) * static_cast<size_t>(nv));
    for (int i = 0; i < nu; ++i) {
        for (int j = 0; j < nv; ++j) {
            // Diagonals alternate, as a scanner's mesher leaves them.
            if ((i + j) % 2 == 0) {
                mesh.m_vTriangles.emplace_back(at(i, j), at(i, j + 1), at(i + 1, j + 1));
                mesh.m_vTriangles.emplace_back(at(i, j), at(i + 1, j + 1), at(i + 1, j));
            } else {
                mesh.m_vTriangles.emplace_back(at(i, j), at(i, j + 1), at(i + 1, j));
                mesh.m_vTriangles.emplace_back(at(i, j + 1), at(i + 1, j + 1), at(i + 1, j));
            }
        }
    }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

}   // namespace orvena::test
