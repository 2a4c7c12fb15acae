#pragma once
// The shared closed test surface of the mesh benchmarks: an icosphere whose
// radius varies smoothly about 30 mm (or a mean radius of the caller's) by at
// most 4 %, so that smoothing and filtering have real curvature to work on and
// every vertex has its own distance from the centre. 20 · 4^s triangles after
// s subdivisions (1,310,720 at the default s = 8), 10 · 4^s + 2 vertices,
// every vertex of valence 6 except the twelve of the icosahedron (valence 5).
// Closed, edge- and vertex-manifold, oriented outwards.
//
// Header-only so that any benchmark can use it without another library.
// The same subdivision count gives the same mesh bit for bit: positions come
// from double-precision unit directions, rounded once to float.

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/CORVAPt.h"
#include "objects/CObjTriMesh.h"

namespace orvena::bench {

constexpr int kBumpySphereSubdivisions = 8;
constexpr double kBumpySphereRadiusMm = 30.0;
// Relative amplitude of the bumps: the radius stays within 30 mm ± 4 %.
constexpr double kBumpySphereAmplitude = 0.04;

constexpr int64_t BumpySphereTriangles(int subdivisions)
{
    int64_t n = 20;
    for (int s = 0; s < subdivisions; ++s)
        n *= 4;
    return n;
}

// Radius in mm along the unit direction (x, y, z) of the sphere of mean
// radius `radius`. The bump field is a sum of low-frequency waves (at the
// default radius wavelengths of 15 to 40 mm on the sphere; they scale with
// the radius) scaled so that its absolute value never exceeds 1.
inline double BumpySphereRadius(double x, double y, double z, double radius = kBumpySphereRadiusMm)
{
    const double f = 0.5 * std::sin(5.0 * x + 0.3) * std::sin(4.0 * y + 1.1) * std::sin(6.0 * z + 0.7) +
                     0.3 * std::sin(7.0 * x - 5.0 * z + 0.5) + 0.2 * std::cos(9.0 * y + 3.0 * x);
    return radius * (1.0 + kBumpySphereAmplitude * f);
}

namespace bumpy_sphere_detail {

// Midpoint vertices of one subdivision level, keyed by the undirected edge:
// open addressing over a power-of-two table, so that the generator needs no
// per-edge allocation even at a million edges.
class EdgeMidpoints {
public:
    explicit EdgeMidpoints(size_t edges)
    {
        size_t capacity = 1;
        while (capacity < 2 * edges)
            capacity *= 2;
        m_keys.assign(capacity, ~uint64_t{0});
        m_values.assign(capacity, -1);
        m_mask = capacity - 1;
    }

    // The midpoint vertex of edge (a, b); created on first request.
    int32_t Get(int32_t a, int32_t b, std::vector<double>& dirs)
    {
        const uint64_t lo = static_cast<uint64_t>(a < b ? a : b);
        const uint64_t hi = static_cast<uint64_t>(a < b ? b : a);
        const uint64_t key = (hi << 32) | lo;
        size_t slot = static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & m_mask;
        while (m_keys[slot] != key && m_keys[slot] != ~uint64_t{0})
            slot = (slot + 1) & m_mask;
        if (m_keys[slot] == key)
            return m_values[slot];
        const size_t ia = 3 * static_cast<size_t>(a), ib = 3 * static_cast<size_t>(b);
        double m[3] = {dirs[ia] + dirs[ib], dirs[ia + 1] + dirs[ib + 1], dirs[ia + 2] + dirs[ib + 2]};
        const double len = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
        const int32_t index = static_cast<int32_t>(dirs.size() / 3);
        for (double c : m)
            dirs.push_back(c / len);
        m_keys[slot] = key;
        m_values[slot] = index;
        return index;
    }

private:
    std::vector<uint64_t> m_keys;
    std::vector<int32_t> m_values;
    size_t m_mask = 0;
};

}   // namespace bumpy_sphere_detail

// The bumpy sphere after `subdivisions` (0 to 11) midpoint subdivisions of the
// icosahedron, of mean radius `radius` mm, centred at the origin; point and
// triangle normals and the bounding box computed, tags 0, colour words the
// default.
inline CObjTriMesh MakeBumpySphere(int subdivisions = kBumpySphereSubdivisions, double radius = kBumpySphereRadiusMm)
{
    const double t = (1.0 + std::sqrt(5.0)) / 2.0;
    const double corners[12][3] = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                                   {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
    // Counter-clockwise seen from outside.
    const int32_t faces[20][3] = {{0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                                  {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
                                  {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};

    std::vector<double> dirs;
    dirs.reserve(3 * (10 * static_cast<size_t>(BumpySphereTriangles(subdivisions) / 20) + 2));
    for (const auto& c : corners) {
        const double len = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        for (double v : c)
            dirs.push_back(v / len);
    }
    std::vector<int32_t> tris(&faces[0][0], &faces[0][0] + 60);

    for (int s = 0; s < subdivisions; ++s) {
        const size_t count = tris.size() / 3;
        bumpy_sphere_detail::EdgeMidpoints midpoints(count * 3 / 2);
        std::vector<int32_t> finer;
        finer.reserve(4 * tris.size());
        for (size_t f = 0; f < count; ++f) {
            const int32_t a = tris[3 * f], b = tris[3 * f + 1], c = tris[3 * f + 2];
            const int32_t ab = midpoints.Get(a, b, dirs);
            const int32_t bc = midpoints.Get(b, c, dirs);
            const int32_t ca = midpoints.Get(c, a, dirs);
            const int32_t children[12] = {a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca};
            finer.insert(finer.end(), children, children + 12);
        }
        tris.swap(finer);
    }

    CObjTriMesh mesh;
    const size_t nV = dirs.size() / 3;
    const size_t nT = tris.size() / 3;
    mesh.ReserveTrianglesAndPoints(static_cast<int>(nT), static_cast<int>(nV));
    for (size_t v = 0; v < nV; ++v) {
        const double* d = &dirs[3 * v];
        const double r = BumpySphereRadius(d[0], d[1], d[2], radius);
        CORVAPt p;
        p.x = static_cast<float>(r * d[0]);
        p.y = static_cast<float>(r * d[1]);
        p.z = static_cast<float>(r * d[2]);
        mesh.m_vPoints.push_back(p);
    }
    for (size_t f = 0; f < nT; ++f)
        mesh.m_vTriangles.emplace_back(tris[3 * f], tris[3 * f + 1], tris[3 * f + 2]);
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

// The mesh turned 20° about the y axis and moved by (12, 4, 3) mm: a second
// solid that crosses a bumpy sphere of the default radius along a long, wavy
// curve. Normals and box recomputed.
inline CObjTriMesh TurnedAndMoved(CObjTriMesh mesh)
{
    const double a = 20.0 * 3.14159265358979 / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    for (CORVAPt& p : mesh.m_vPoints) {
        const double x = c * p.x - s * p.z, z = s * p.x + c * p.z;
        p.x = static_cast<float>(x + 12.0);
        p.y = static_cast<float>(p.y + 4.0);
        p.z = static_cast<float>(z + 3.0);
    }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

}   // namespace orvena::bench
