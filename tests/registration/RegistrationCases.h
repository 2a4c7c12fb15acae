#pragma once
// Shapes and motions of the registration tests: the synthetic jaw (its mesh,
// vertex cloud and box centre), rigid motions given by axis, angle and shift,
// tiny meshes and clouds where the fate of each pair is known.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "pointcloud/CORVAEditFunc.h"
#include "support/SyntheticJaw.h"

namespace orvena::test::registration {

inline constexpr float kPi = 3.14159265f;

struct Motion {
    float R[9];   // row by row
    float t[3];
};

// Rotation by `degrees` about the unit axis through `centre`, then a shift.
inline Motion MakeMotion(const float* axis, float degrees, const float* centre, const float* shift)
{
    Motion m{};
    const float a = degrees * kPi / 180.0f;
    const float c = std::cos(a), s = std::sin(a), k = 1.0f - c;
    const float x = axis[0], y = axis[1], z = axis[2];
    const float R[9] = {c + x * x * k,     x * y * k - z * s, x * z * k + y * s, y * x * k + z * s, c + y * y * k,
                        y * z * k - x * s, z * x * k - y * s, z * y * k + x * s, c + z * z * k};
    std::memcpy(m.R, R, sizeof R);
    for (int r = 0; r < 3; ++r)
        m.t[r] = centre[r] + shift[r] - (R[3 * r] * centre[0] + R[3 * r + 1] * centre[1] + R[3 * r + 2] * centre[2]);
    return m;
}

inline void Apply(const float* R, const float* t, const float* p, float* out)
{
    for (int r = 0; r < 3; ++r)
        out[r] = R[3 * r] * p[0] + R[3 * r + 1] * p[1] + R[3 * r + 2] * p[2] + t[r];
}

inline void MovePoints(std::vector<CORVAPt>& points, const Motion& m)
{
    for (CORVAPt& p : points) {
        const float in[3] = {p.x, p.y, p.z};
        const float n[3] = {p.nx, p.ny, p.nz};
        float o[3];
        Apply(m.R, m.t, in, o);
        p.x = o[0];
        p.y = o[1];
        p.z = o[2];
        const float zero[3] = {0.0f, 0.0f, 0.0f};
        Apply(m.R, zero, n, o);
        p.nx = o[0];
        p.ny = o[1];
        p.nz = o[2];
    }
}

// Row-major rotation and translation from the 12-float column layout.
inline Motion FromColumns(const float* T)
{
    Motion m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.R[3 * r + c] = T[3 * c + r];
    for (int k = 0; k < 3; ++k)
        m.t[k] = T[9 + k];
    return m;
}

// Largest distance between where the found transform takes the moved points
// and where they came from.
inline float WorstReturn(const std::vector<CORVAPt>& unmoved, const std::vector<CORVAPt>& moved, const Motion& found)
{
    float worst = 0.0f;
    for (size_t i = 0; i < unmoved.size(); ++i) {
        const float in[3] = {moved[i].x, moved[i].y, moved[i].z};
        float o[3];
        Apply(found.R, found.t, in, o);
        const float d = std::sqrt((o[0] - unmoved[i].x) * (o[0] - unmoved[i].x) +
                                  (o[1] - unmoved[i].y) * (o[1] - unmoved[i].y) +
                                  (o[2] - unmoved[i].z) * (o[2] - unmoved[i].z));
        worst = std::max(worst, d);
    }
    return worst;
}

inline CObjTriMesh& Jaw()
{
    static CObjTriMesh jaw = orvena::test::MakeSyntheticJaw(40000);
    return jaw;
}

inline CObjPtCloud JawCloud()
{
    CObjPtCloud cloud;
    CORVAEditFunc().CopyMeshPointsToCloud(Jaw(), cloud);
    return cloud;
}

inline const float* JawCentre()
{
    static float c[3];
    float b[6];
    Jaw().GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    c[0] = 0.5f * (b[0] + b[1]);
    c[1] = 0.5f * (b[2] + b[3]);
    c[2] = 0.5f * (b[4] + b[5]);
    return c;
}

inline bool SameBits(const std::vector<CORVAPt>& a, const std::vector<CORVAPt>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].nx != b[i].nx || a[i].ny != b[i].ny || a[i].nz != b[i].nz || a[i].tag != b[i].tag)
            return false;
    return true;
}

// A flat square of side 2·half in z = 0 split along its diagonal.
inline CObjTriMesh TwoTriangleSquare(float half)
{
    CObjTriMesh mesh;
    for (const auto& [x, y] : {std::pair{-half, -half}, {half, -half}, {half, half}, {-half, half}}) {
        CORVAPt p;
        p.x = x;
        p.y = y;
        p.z = 0.0f;
        p.nz = 1.0f;
        mesh.m_vPoints.push_back(p);
    }
    mesh.m_vTriangles.emplace_back(0, 1, 2);
    mesh.m_vTriangles.emplace_back(0, 2, 3);
    mesh.ComputeBoundingBox();
    return mesh;
}

inline CObjPtCloud CloudOf(const std::vector<std::array<float, 3>>& positions)
{
    CObjPtCloud cloud;
    for (const auto& q : positions) {
        CORVAPt p;
        p.x = q[0];
        p.y = q[1];
        p.z = q[2];
        cloud.AddPoint(p);
    }
    cloud.ComputeBoundingBox();
    return cloud;
}

}   // namespace orvena::test::registration
