#pragma once
// Shapes of revolution for the ring and insertion-direction tests: a profile
// of rings (radius, height, points per ring) swept about +Z, consecutive
// rings joined by triangles that advance along whichever ring is behind, a
// ring of one point being a pole. Closed profiles give closed meshes with
// outward normals.

#include <cmath>
#include <vector>

#include "objects/CObjTriMesh.h"

namespace orvena::test::cast {

struct ProfileRing {
    float radius;
    float z;
    int count;
};

inline CObjTriMesh MakeLathe(const std::vector<ProfileRing>& profile)
{
    CObjTriMesh mesh;
    std::vector<int> first;
    const double twoPi = 6.283185307179586;
    for (const ProfileRing& ring : profile) {
        first.push_back(mesh.GetNumPoints());
        const int n = ring.radius > 0.0f ? ring.count : 1;
        for (int i = 0; i < n; ++i) {
            CORVAPt p;
            const double a = twoPi * i / n;
            p.x = static_cast<float>(ring.radius * std::cos(a));
            p.y = static_cast<float>(ring.radius * std::sin(a));
            p.z = ring.z;
            mesh.m_vPoints.push_back(p);
        }
    }
    auto add = [&mesh](int a, int b, int c) { mesh.m_vTriangles.emplace_back(a, b, c); };
    for (size_t r = 0; r + 1 < profile.size(); ++r) {
        const int p0 = first[r], q0 = first[r + 1];
        const int n = profile[r].radius > 0.0f ? profile[r].count : 1;
        const int m = profile[r + 1].radius > 0.0f ? profile[r + 1].count : 1;
        if (n == 1) {
            for (int j = 0; j < m; ++j)
                add(p0, q0 + (j + 1) % m, q0 + j);
            continue;
        }
        if (m == 1) {
            for (int i = 0; i < n; ++i)
                add(p0 + i, p0 + (i + 1) % n, q0);
            continue;
        }
        int i = 0, j = 0;
        while (i < n || j < m) {
            const bool advanceP = i < n && (j >= m || double(i + 1) / n <= double(j + 1) / m);
            if (advanceP) {
                add(p0 + i % n, p0 + (i + 1) % n, q0 + j % m);
                ++i;
            } else {
                add(p0 + i % n, q0 + (j + 1) % m, q0 + j % m);
                ++j;
            }
        }
    }
    mesh.ComputeTriangleNormals();
    mesh.ComputeBoundingBox();
    return mesh;
}

// Turns the mesh by `degrees` about the x axis (normals recomputed).
inline void TiltAboutX(CObjTriMesh& mesh, float degrees)
{
    const double a = degrees * 3.14159265358979323846 / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    for (CORVAPt& p : mesh.m_vPoints) {
        const double y = p.y, z = p.z;
        p.y = static_cast<float>(c * y - s * z);
        p.z = static_cast<float>(s * y + c * z);
    }
    mesh.ComputeTriangleNormals();
    mesh.ComputeBoundingBox();
}

// A box-like drum (radius 8, 3 high) with a closed groove 1 mm wide and 1 mm
// deep between radii 4.5 and 5.5 in its top: the groove floor is a strip of
// thin triangles between two sharp lines; its walls and the top are
// triangulated coarsely so that no other sharp line has a parallel partner.
inline CObjTriMesh MakeGrooveBox(int n = 120)
{
    return MakeLathe({{0.0f, -3.0f, 1},
                      {8.0f, -3.0f, 16},
                      {8.0f, 0.0f, 16},
                      {5.5f, 0.0f, n},
                      {5.5f, -0.5f, n / 4},
                      {5.5f, -1.0f, n},
                      {4.5f, -1.0f, n},
                      {4.5f, -0.5f, n / 4},
                      {4.5f, 0.0f, n},
                      {0.0f, 0.0f, 1}});
}

// A thimble open at the bottom: a thin-walled tube (inner radius 3, wall
// 0.4, 8 high) whose bottom rim is a flat strip between two sharp lines and
// whose top is closed with rounded (smooth) corners; n points per ring.
inline CObjTriMesh MakeThimble(int n = 96)
{
    std::vector<ProfileRing> profile;
    const float r = 3.0f, R = 3.4f, h = 8.0f, bend = 0.6f;
    profile.push_back({0.0f, h - 0.4f, 1});
    profile.push_back({r - bend, h - 0.4f, n});
    for (int k = 1; k <= 4; ++k) {
        const double a = 1.5707963267948966 * k / 4;
        profile.push_back({static_cast<float>(r - bend + bend * std::sin(a)),
                           static_cast<float>(h - 0.4f - bend + bend * std::cos(a)), n});
    }
    for (float z = h - 0.4f - bend - 1.0f; z > 0.5f; z -= 1.0f)
        profile.push_back({r, z, n});
    profile.push_back({r, 0.0f, n});
    profile.push_back({R, 0.0f, n});
    for (float z = 1.0f; z < h - bend; z += 1.0f)
        profile.push_back({R, z, n});
    for (int k = 0; k <= 4; ++k) {
        const double a = 1.5707963267948966 * k / 4;
        profile.push_back(
            {static_cast<float>(R - bend + bend * std::cos(a)), static_cast<float>(h - bend + bend * std::sin(a)), n});
    }
    profile.push_back({0.0f, h, 1});
    return MakeLathe(profile);
}

}   // namespace orvena::test::cast
