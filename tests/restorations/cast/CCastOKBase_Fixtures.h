#pragma once
// Shapes of the plate tests: a palate-like dome as the model and closed or
// open curves lying on it.

#include <algorithm>
#include <cmath>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"

namespace orvena::test {

// Height of the dome over (x, y): a gentle bulge, highest at the origin.
inline float DomeHeight(float x, float y) { return 5.0f - 0.01f * (x * x + y * y); }

// The dome z = DomeHeight over [-half, half]^2, `step` mm grid, facing +z.
inline CObjTriMesh MakeDome(float half = 16.0f, float step = 0.5f)
{
    CObjTriMesh mesh;
    const int n = static_cast<int>(std::lround(2.0f * half / step));
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            CORVAPt p;
            p.x = -half + step * static_cast<float>(i);
            p.y = -half + step * static_cast<float>(j);
            p.z = DomeHeight(p.x, p.y);
            mesh.AddVertex(p);
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
            mesh.m_vTriangles.emplace_back(a, b, d);
            mesh.m_vTriangles.emplace_back(a, d, c);
        }
    mesh.UpdateNormals();
    mesh.ComputeBoundingBox();
    mesh.ComputeAverageEdgeLength();
    return mesh;
}

// An ellipse (semi-axes rx, ry around (cx, cy)) on the dome, `points` points,
// counter-clockwise seen from +z unless clockwise; starting at angle `phase`.
inline CObjPtCloud MakeDomeEllipse(float cx, float cy, float rx, float ry, int points, bool clockwise = false,
                                   float phase = 0.0f)
{
    CObjPtCloud curve;
    for (int k = 0; k < points; ++k) {
        float a = phase + 6.28318531f * static_cast<float>(k) / static_cast<float>(points);
        if (clockwise)
            a = -a;
        CORVAPt p;
        p.x = cx + rx * std::cos(a);
        p.y = cy + ry * std::sin(a);
        p.z = DomeHeight(p.x, p.y);
        p.nz = 1.0f;
        curve.AddPoint(p);
    }
    curve.ComputeBoundingBox();
    return curve;
}

// A straight open line on the dome from (x0, y0) to (x1, y1), 0.5 mm apart.
inline CObjPtCloud MakeDomeLine(float x0, float y0, float x1, float y1)
{
    CObjPtCloud line;
    const float length = std::hypot(x1 - x0, y1 - y0);
    const int n = std::max(1, static_cast<int>(length / 0.5f));
    for (int k = 0; k <= n; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(n);
        CORVAPt p;
        p.x = x0 + t * (x1 - x0);
        p.y = y0 + t * (y1 - y0);
        p.z = DomeHeight(p.x, p.y) + 0.05f;
        p.nz = 1.0f;
        line.AddPoint(p);
    }
    line.ComputeBoundingBox();
    return line;
}

// The highest point of a mesh (a crown's cusp on the synthetic jaw).
inline const CORVAPt& HighestPoint(const CObjTriMesh& mesh)
{
    const CORVAPt* top = &mesh.m_vPoints[0];
    for (const CORVAPt& p : mesh.m_vPoints)
        if (p.z > top->z)
            top = &p;
    return *top;
}

// An ellipse of semi-axes r and 0.8 r around (cx, cy) dropped along -z onto
// the mesh from 5 mm above `top`: 60 points, counter-clockwise from +z.
inline CObjPtCloud DropEllipse(CObjTriMesh& mesh, float cx, float cy, float top, float r)
{
    mesh.ComputeBoundingBox();
    const CORVAMeshGrid* grid = mesh.GetMeshGrid(mesh.GetAverageEdgeLength());
    CObjPtCloud curve;
    const float down[3] = {0.0f, 0.0f, -1.0f};
    for (int k = 0; k < 60; ++k) {
        const float a = 6.2831853f * static_cast<float>(k) / 60.0f;
        const float start[3] = {cx + r * std::cos(a), cy + 0.8f * r * std::sin(a), top + 5.0f};
        int triangle = -1;
        float hit[3];
        grid->IntersectRay(start, down, triangle, hit, nullptr);
        if (triangle < 0)
            continue;
        curve.AddPoint(CORVAPt::At(hit));
    }
    curve.ComputeBoundingBox();
    return curve;
}

}   // namespace orvena::test
