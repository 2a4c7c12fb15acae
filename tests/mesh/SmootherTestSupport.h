/*
 * Flattens point positions and normals into plain float vectors and measures how far points moved,
 * so that a test can compare a mesh or cloud before and after smoothing. The vectors are copies:
 * take one before the run, one after it, and hand both to SameBits for an exact comparison. Where
 * movement is allowed, MaxMove and MaxAbsZ give a size to hold against a bound.
 */
#pragma once
// Helpers of the smoother tests: position comparisons and the largest move.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

namespace orvena::test {

inline std::vector<float> Positions(const std::vector<CORVAPt>& points)
{
    std::vector<float> out;
    out.reserve(3 * points.size());
    for (const CORVAPt& p : points) {
        out.push_back(p.x);
        out.push_back(p.y);
        out.push_back(p.z);
    }
    return out;
}
inline std::vector<float> Positions(const CObjTriMesh& mesh) { return Positions(mesh.m_vPoints); }
inline std::vector<float> Positions(const CObjPtCloud& cloud) { return Positions(cloud.m_vPoints); }

inline std::vector<float> Normals(const std::vector<CORVAPt>& points)
{
    std::vector<float> out;
    for (const CORVAPt& p : points) {
        out.push_back(p.nx);
        out.push_back(p.ny);
        out.push_back(p.nz);
    }
    return out;
}

// Bit-for-bit equality of two float vectors (NaN included).
inline bool SameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    // Empty vectors skip memcmp, as data() may be null there. Comparing bytes lets identical NaNs
    // match and tells 0.0f from -0.0f.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

inline float Distance(const CORVAPt& a, const CORVAPt& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Largest distance between points of the same index.
inline float MaxMove(const std::vector<CORVAPt>& a, const std::vector<CORVAPt>& b)
{
    float m = 0.0f;
    // Points beyond the shorter vector are ignored, so a changed point count has to be checked
    // separately.
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        m = std::max(m, Distance(a[i], b[i]));
    return m;
}

inline float MaxAbsZ(const CObjTriMesh& mesh)
{
    float m = 0.0f;
    for (const CORVAPt& p : mesh.m_vPoints)
        m = std::max(m, std::fabs(p.z));
    return m;
}

}   // namespace orvena::test
