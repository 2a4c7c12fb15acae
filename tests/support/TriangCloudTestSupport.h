#pragma once
// Triangle soups and binary STL bytes for the triangle-cloud tests.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/CSTLDuplexTriangle.h"

namespace orvena::test {

// Corners A, B, C of one facet: x, y, z each.
using Facet = std::array<float, 9>;

// The 12 outward facets of the cube [0, s]^3 (two per face).
inline std::vector<Facet> CubeFacets(float s = 1.0f)
{
    const float v[8][3] = {{0, 0, 0}, {s, 0, 0}, {s, s, 0}, {0, s, 0}, {0, 0, s}, {s, 0, s}, {s, s, s}, {0, s, s}};
    const int faces[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                              {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
    std::vector<Facet> facets;
    for (const auto& f : faces) {
        Facet facet;
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                facet[3 * c + k] = v[f[c]][k];
        facets.push_back(facet);
    }
    return facets;
}

// Unit normal of a facet, (0, 0, 0) when degenerate.
inline std::array<float, 3> FacetNormal(const Facet& f)
{
    const float u[3] = {f[3] - f[0], f[4] - f[1], f[5] - f[2]};
    const float w[3] = {f[6] - f[0], f[7] - f[1], f[8] - f[2]};
    float n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (len == 0.0f)
        return {0.0f, 0.0f, 0.0f};
    return {n[0] / len, n[1] / len, n[2] / len};
}

// Fills a cloud the way the STL reader does: three new points per facet,
// each listing its own facet, computed unit normals; then the bounding box
// and the minimum side length.
inline void FillSoup(CObjTriangCloud& cloud, const std::vector<Facet>& facets)
{
    for (const Facet& f : facets) {
        CSTLDuplexPoint* p[3];
        for (int c = 0; c < 3; ++c)
            p[c] = new CSTLDuplexPoint(f[3 * c], f[3 * c + 1], f[3 * c + 2]);
        CSTLDuplexTriangle* t = new CSTLDuplexTriangle(p[0], p[1], p[2]);
        t->ComputeNormal();
        cloud.AddTriangle(t);
        for (CSTLDuplexPoint* q : p) {
            q->triangles.push_back(t);
            cloud.AddPoint(q);
        }
    }
    cloud.ComputeBoundingBox();
    cloud.ComputeMinSideLength();
    cloud.SetMinSideLength(cloud.GetMinSideLength());
}

// Binary STL: 80-byte header, uint32 count, per facet the normal, three
// vertices and a zero attribute word. `storedCount` < 0 writes the true count.
inline std::vector<uint8_t> StlBytes(const std::vector<Facet>& facets, int64_t storedCount = -1)
{
    std::vector<uint8_t> bytes(80, 0);
    std::memcpy(bytes.data(), "solid test", 10);
    auto put = [&](const void* p, size_t n) {
        const size_t at = bytes.size();
        bytes.resize(at + n);
        std::memcpy(bytes.data() + at, p, n);
    };
    const uint32_t count = storedCount < 0 ? static_cast<uint32_t>(facets.size()) : static_cast<uint32_t>(storedCount);
    put(&count, 4);
    for (const Facet& f : facets) {
        const std::array<float, 3> n = FacetNormal(f);
        put(n.data(), 12);
        put(f.data(), 36);
        const uint16_t attribute = 0;
        put(&attribute, 2);
    }
    return bytes;
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Position of an element in a list, -1 when absent.
template <typename T>
inline int PositionOf(const std::vector<T*>& list, const T* element)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == element)
            return static_cast<int>(i);
    return -1;
}

// The duplex invariants: every corner of every triangle is a listed point
// that lists the triangle, and every triangle a point lists uses the point.
inline ::testing::AssertionResult DuplexConsistent(const CObjTriangCloud& cloud)
{
    const auto& points = *cloud.m_pPoints;
    const auto& triangles = *cloud.m_pTriangles;
    for (size_t k = 0; k < triangles.size(); ++k) {
        const CSTLDuplexTriangle* t = triangles[k];
        for (const CSTLDuplexPoint* p : {t->pA, t->pB, t->pC}) {
            if (PositionOf(points, p) < 0)
                return ::testing::AssertionFailure() << "triangle " << k << " has a corner outside the point list";
            if (PositionOf(p->triangles, t) < 0)
                return ::testing::AssertionFailure() << "a corner of triangle " << k << " does not list it";
        }
    }
    for (size_t i = 0; i < points.size(); ++i)
        for (const CSTLDuplexTriangle* t : points[i]->triangles) {
            if (t->pA != points[i] && t->pB != points[i] && t->pC != points[i])
                return ::testing::AssertionFailure() << "point " << i << " lists a triangle that does not use it";
            if (PositionOf(triangles, t) < 0)
                return ::testing::AssertionFailure() << "point " << i << " lists a triangle outside the list";
        }
    return ::testing::AssertionSuccess();
}

}   // namespace orvena::test
