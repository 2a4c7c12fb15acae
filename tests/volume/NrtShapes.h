#pragma once
// Fixtures of the clip-mesh and offset-mesh tests: an open dome with closed
// curves on it (rings of its vertices), and an inner and an outer dome
// 1.5 mm apart for the shell, with a curve that climbs the inner dome.

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "core/CORVAPt.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"

namespace orvena::test {

// The open dome the clip tests cut: radius 5, 16 rings (8 above z = 0), 32 segments.
inline CObjTriMesh ClipDome() { return MakeHemisphere(16, 32, 5.0f); }

// The vertices of the dome's latitude ring `ring` (0 = the rim at z = 0,
// counting upwards), in order of their angle about z.
inline std::vector<int> DomeRing(const CObjTriMesh& dome, int ring)
{
    std::map<int, std::vector<int>> byHeight;   // z in 1/1000 mm
    for (int v = 0; v < dome.GetNumPoints(); ++v)
        byHeight[static_cast<int>(std::lround(dome.m_vPoints[static_cast<size_t>(v)].z * 1000.0f))].push_back(v);
    auto it = byHeight.begin();
    std::advance(it, ring);
    std::vector<int> vertices = it->second;
    std::sort(vertices.begin(), vertices.end(), [&](int a, int b) {
        const CORVAPt& p = dome.m_vPoints[static_cast<size_t>(a)];
        const CORVAPt& q = dome.m_vPoints[static_cast<size_t>(b)];
        return std::atan2(p.y, p.x) < std::atan2(q.y, q.x);
    });
    return vertices;
}

// A curve through every `step`-th of the listed vertices, each point moved
// `shift` mm along x off its vertex.
inline CObjPtCloud CurveThrough(const CObjTriMesh& mesh, const std::vector<int>& vertices, int step = 1,
                                float shift = 0.0f)
{
    CObjPtCloud curve;
    for (size_t i = 0; i < vertices.size(); i += static_cast<size_t>(step)) {
        CORVAPt p = mesh.m_vPoints[static_cast<size_t>(vertices[i])];
        p.x += shift;
        p.tag = 0;
        curve.m_vPoints.push_back(p);
    }
    curve.ComputeBoundingBox();
    return curve;
}

inline double Area(const CObjTriMesh& mesh)
{
    double area = 0.0;
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        const CORVAPt& a = mesh.m_vPoints[static_cast<size_t>(t.i0)];
        const CORVAPt& b = mesh.m_vPoints[static_cast<size_t>(t.i1)];
        const CORVAPt& c = mesh.m_vPoints[static_cast<size_t>(t.i2)];
        const double u[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, w[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
        const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        area += 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    }
    return area;
}

// The shell fixture: the inner dome of radius 5 facing inwards (towards its
// centre, away from the outer mesh) and, over it, an outer sphere that keeps
// an even gap of 1.5 mm all the way down to the dome's rim.
inline CObjTriMesh ShellInnerDome()
{
    CObjTriMesh dome = MakeHemisphere(24, 48, 5.0f);
    for (CORVAMeshTri& t : dome.m_vTriangles)
        std::swap(t.i1, t.i2);
    dome.UpdateNormals(false);
    dome.ComputeBoundingBox();
    return dome;
}

inline CObjTriMesh ShellOuterDome() { return MakeSphere(24, 48, 6.5f); }

// The loop of ShellInnerDome's vertices nearest to the tilted height
// z = 1.6 + cos(angle), one per segment in order of angle: a curve that
// climbs the dome's rings, so that "Clip Mesh" cuts along it in steps of the
// mesh's edges.
inline std::vector<int> TiltedDomeLoop(const CObjTriMesh& dome, int segments = 48)
{
    constexpr float Pi = 3.14159265f;
    std::map<int, int> byColumn;
    for (int v = 0; v < dome.GetNumPoints(); ++v) {
        const CORVAPt& p = dome.m_vPoints[static_cast<size_t>(v)];
        const float angle = std::atan2(p.y, p.x);
        const float want = 1.6f + std::cos(angle);
        const int column = static_cast<int>(std::lround((angle + Pi) / (2.0f * Pi) * static_cast<float>(segments))) %
                           segments;
        const auto it = byColumn.find(column);
        if (it == byColumn.end() ||
            std::fabs(dome.m_vPoints[static_cast<size_t>(it->second)].z - want) > std::fabs(p.z - want))
            byColumn[column] = v;
    }
    std::vector<int> loop;
    for (const auto& [column, v] : byColumn)
        loop.push_back(v);
    return loop;
}

}   // namespace orvena::test
