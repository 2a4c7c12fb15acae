#pragma once
// The bridge fixtures of the glueing and Boolean command tests: crowns as
// closed boxes of 2 mm gridded at 0.25 mm, and a connector as a closed
// cylinder along x whose axis lies off the crowns' grid lines.

#include <cmath>
#include <vector>

#include "core/CORVAPt.h"
#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"

namespace orvena::test {

constexpr float ConnectorY = 1.03f;
constexpr float ConnectorZ = 0.97f;
constexpr int ConnectorSegments = 24;
constexpr int ConnectorRings = 13;

// Area of the regular polygon of n corners on a circle of radius r.
inline double PolygonArea(double r, int n) { return 0.5 * n * r * r * std::sin(2.0 * 3.14159265358979323846 / n); }

// Closed box [x0, x0 + 2] x [0, 2] x [0, 2], each face a grid of 0.25 mm.
inline CObjTriMesh CrownBox(float x0)
{
    std::vector<float> xs, ys;
    for (int k = 0; k <= 8; ++k) {
        xs.push_back(x0 + 0.25f * static_cast<float>(k));
        ys.push_back(0.25f * static_cast<float>(k));
    }
    return MakeGridBox(xs, ys, ys);
}

// The second mesh's points and triangles appended to the first.
inline void AppendMesh(CObjTriMesh& to, const CObjTriMesh& from)
{
    const int offset = to.GetNumPoints();
    for (const CORVAPt& p : from.m_vPoints)
        to.m_vPoints.push_back(p);
    for (CORVAMeshTri t : from.m_vTriangles) {
        t.i0 += offset;
        t.i1 += offset;
        t.i2 += offset;
        to.m_vTriangles.push_back(t);
    }
    to.ComputeBoundingBox();
}

// Two crowns 2 mm apart: x in [0, 2] and [4, 6].
inline CObjTriMesh TwoCrowns()
{
    CObjTriMesh crowns = CrownBox(0.0f);
    AppendMesh(crowns, CrownBox(4.0f));
    return crowns;
}

// The box without the triangles of its bottom face (z = 0).
inline CObjTriMesh WithoutBottom(const CObjTriMesh& mesh)
{
    return WithoutTriangles(mesh, [&mesh](int t) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
        return mesh.m_vPoints[static_cast<size_t>(tri.i0)].z == 0.0f &&
               mesh.m_vPoints[static_cast<size_t>(tri.i1)].z == 0.0f &&
               mesh.m_vPoints[static_cast<size_t>(tri.i2)].z == 0.0f;
    });
}

// Closed cylinder of radius r along x from x0 to x1 about (ConnectorY,
// ConnectorZ): ConnectorRings bands of ConnectorSegments sides, fan caps,
// outward.
inline CObjTriMesh ConnectorAlongX(float x0, float x1, float r)
{
    CObjTriMesh mesh;
    const int n = ConnectorSegments;
    for (int k = 0; k <= ConnectorRings; ++k)
        for (int s = 0; s < n; ++s) {
            const double a = 2.0 * 3.14159265358979323846 * (s + 0.5) / n;
            CORVAPt p;
            p.x = x0 + (x1 - x0) * static_cast<float>(k) / ConnectorRings;
            p.y = ConnectorY + static_cast<float>(r * std::cos(a));
            p.z = ConnectorZ + static_cast<float>(r * std::sin(a));
            mesh.AddVertex(p);
        }
    const int first = mesh.GetNumPoints();
    for (const float x : {x0, x1}) {
        CORVAPt c;
        c.x = x;
        c.y = ConnectorY;
        c.z = ConnectorZ;
        mesh.AddVertex(c);
    }
    const auto at = [n](int k, int s) { return k * n + (s % n); };
    for (int k = 0; k < ConnectorRings; ++k)
        for (int s = 0; s < n; ++s) {
            mesh.m_vTriangles.emplace_back(at(k, s), at(k + 1, s + 1), at(k + 1, s));
            mesh.m_vTriangles.emplace_back(at(k, s), at(k, s + 1), at(k + 1, s + 1));
        }
    for (int s = 0; s < n; ++s) {
        mesh.m_vTriangles.emplace_back(first, at(0, s + 1), at(0, s));
        mesh.m_vTriangles.emplace_back(first + 1, at(ConnectorRings, s), at(ConnectorRings, s + 1));
    }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

}   // namespace orvena::test
