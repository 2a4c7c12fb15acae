#include "support/GroovedCrown.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace orvena::test {

namespace {

constexpr float Pi = 3.14159265358979f;

// Depth below the top at distance d from a groove's bottom line.
float GrooveProfile(float d)
{
    constexpr float c = GroovedCrown::GrooveBottomRadius;   // flanks of slope 1: bottom radius c
    return std::max(0.0f, GroovedCrown::GrooveDepth - (std::sqrt(d * d + c * c) - c));
}

float Fade(float rho)
{
    if (rho <= GroovedCrown::FadeStart)
        return 1.0f;
    if (rho >= GroovedCrown::FadeEnd)
        return 0.0f;
    const float t = (rho - GroovedCrown::FadeStart) / (GroovedCrown::FadeEnd - GroovedCrown::FadeStart);
    return 0.5f * (1.0f + std::cos(Pi * t));
}

// The wall from the top's rim down to the bottom as (radius, height) pairs about
// `step` apart, the rim itself left out.
std::vector<std::pair<float, float>> WallProfile(float step)
{
    std::vector<std::pair<float, float>> dense;
    // Shoulder: quarter ellipse from the rim (TopRadius, TopHeight) out and
    // down to the wall's top at z = 5.2.
    constexpr float wallTop = 5.2f;
    const float wallTopRadius = 3.6f + 0.8f * std::sin(Pi * wallTop / 6.0f);
    const float a = wallTopRadius - GroovedCrown::TopRadius;
    const float b = GroovedCrown::TopHeight - wallTop;
    for (int i = 1; i <= 200; ++i) {
        const float t = 0.5f * Pi * static_cast<float>(i) / 200.0f;
        dense.emplace_back(GroovedCrown::TopRadius + a * std::sin(t), wallTop + b * std::cos(t));
    }
    for (int i = 1; i <= 900; ++i) {
        const float z = wallTop + (GroovedCrown::BottomHeight - wallTop) * static_cast<float>(i) / 900.0f;
        dense.emplace_back(3.6f + 0.8f * std::sin(Pi * z / 6.0f), z);
    }
    // Resample by arc length.
    std::vector<float> arc(dense.size(), 0.0f);
    float previousR = GroovedCrown::TopRadius, previousZ = GroovedCrown::TopHeight, length = 0.0f;
    for (size_t i = 0; i < dense.size(); ++i) {
        length += std::hypot(dense[i].first - previousR, dense[i].second - previousZ);
        arc[i] = length;
        previousR = dense[i].first;
        previousZ = dense[i].second;
    }
    const int n = std::max(2, static_cast<int>(std::ceil(length / step)));
    std::vector<std::pair<float, float>> out;
    size_t k = 0;
    for (int i = 1; i <= n; ++i) {
        const float s = length * static_cast<float>(i) / static_cast<float>(n);
        while (k + 1 < dense.size() && arc[k] < s)
            ++k;
        out.push_back(dense[k]);
    }
    out.back() = dense.back();
    return out;
}

}   // namespace

float GroovedCrown::TopZ(float x, float y)
{
    const float fade = Fade(std::hypot(x, y));
    return TopHeight - fade * (GrooveProfile(std::fabs(y)) + GrooveProfile(std::fabs(x)));
}

CObjTriMesh MakeGroovedCrownMesh(float step)
{
    CObjTriMesh mesh;
    const int n = std::max(2, static_cast<int>(std::ceil(GroovedCrown::TopRadius / step)));
    const int side = 2 * n + 1;
    // Grid (i, j), i along x and j along y, both -n .. n, mapped ring by ring
    // onto the disc: the square ring max(|i|, |j|) = k becomes the circle of
    // radius k / n x TopRadius with its 8k points evenly spaced.
    const auto index = [side, n](int i, int j) { return (j + n) * side + (i + n); };
    for (int j = -n; j <= n; ++j) {
        for (int i = -n; i <= n; ++i) {
            const float a = static_cast<float>(i) / static_cast<float>(n);
            const float b = static_cast<float>(j) / static_cast<float>(n);
            float r = 0.0f, phi = 0.0f;
            if (i == 0 && j == 0) {
                r = 0.0f;
            } else if (std::abs(i) > std::abs(j)) {
                r = a;
                phi = 0.25f * Pi * b / a;
            } else {
                r = b;
                phi = 0.5f * Pi - 0.25f * Pi * a / b;
            }
            CORVAPt p;
            p.x = GroovedCrown::TopRadius * r * std::cos(phi);
            p.y = GroovedCrown::TopRadius * r * std::sin(phi);
            if (i == 0)
                p.x = 0.0f;
            if (j == 0)
                p.y = 0.0f;
            p.z = GroovedCrown::TopZ(p.x, p.y);
            mesh.m_vPoints.push_back(p);
        }
    }
    for (int j = -n; j < n; ++j) {
        for (int i = -n; i < n; ++i) {
            // Split each cell along the diagonal that points away from the
            // centre, so that the triangles around the mapped diagonals stay
            // well shaped.
            const bool flip = (i < 0) != (j < 0);
            if (!flip) {
                mesh.m_vTriangles.emplace_back(index(i, j), index(i + 1, j), index(i + 1, j + 1));
                mesh.m_vTriangles.emplace_back(index(i, j), index(i + 1, j + 1), index(i, j + 1));
            } else {
                mesh.m_vTriangles.emplace_back(index(i, j), index(i + 1, j), index(i, j + 1));
                mesh.m_vTriangles.emplace_back(index(i + 1, j), index(i + 1, j + 1), index(i, j + 1));
            }
        }
    }
    // The grid's border counter-clockwise from (n, 0).
    std::vector<int> rim;
    for (int j = 0; j < n; ++j)
        rim.push_back(index(n, j));
    for (int i = n; i > -n; --i)
        rim.push_back(index(i, n));
    for (int j = n; j > -n; --j)
        rim.push_back(index(-n, j));
    for (int i = -n; i < n; ++i)
        rim.push_back(index(i, -n));
    for (int j = -n; j < 0; ++j)
        rim.push_back(index(n, j));
    const int around = static_cast<int>(rim.size());
    std::vector<float> angles;
    for (int k : rim)
        angles.push_back(
            std::atan2(mesh.m_vPoints[static_cast<size_t>(k)].y, mesh.m_vPoints[static_cast<size_t>(k)].x));
    const std::vector<std::pair<float, float>> wall = WallProfile(step);
    std::vector<int> previous = rim;
    for (const auto& [radius, z] : wall) {
        std::vector<int> ring;
        for (int k = 0; k < around; ++k) {
            CORVAPt p;
            p.x = radius * std::cos(angles[static_cast<size_t>(k)]);
            p.y = radius * std::sin(angles[static_cast<size_t>(k)]);
            p.z = z;
            ring.push_back(static_cast<int>(mesh.m_vPoints.size()));
            mesh.m_vPoints.push_back(p);
        }
        for (int k = 0; k < around; ++k) {
            const int k1 = (k + 1) % around;
            const auto ku = static_cast<size_t>(k), k1u = static_cast<size_t>(k1);
            mesh.m_vTriangles.emplace_back(previous[ku], ring[ku], ring[k1u]);
            mesh.m_vTriangles.emplace_back(previous[ku], ring[k1u], previous[k1u]);
        }
        previous = std::move(ring);
    }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

CObjPtCloud MakeGroovedCrownCloud(float step)
{
    CObjTriMesh mesh = MakeGroovedCrownMesh(step);
    CObjPtCloud cloud;
    cloud.m_vPoints = mesh.m_vPoints;
    for (CORVAPt& p : cloud.m_vPoints)
        p.tag = 0;
    cloud.m_bHasNormals = 1;
    cloud.ComputeBoundingBox();
    return cloud;
}

}   // namespace orvena::test
