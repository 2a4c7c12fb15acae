/*
 * Computes rings of points around the z axis from polar coordinates and joins neighbouring rings
 * with triangles. A vertex's index follows from its ring and its angle step, so the order in which
 * rings are added fixes the triangle indices. The last segment wraps round to the first instead of
 * repeating its vertices. Normals and bounding box come last, from the finished mesh; the curves
 * get just the box.
 */
#include "tray/ImplantFixtures.h"

#include <cmath>

namespace orvena::test {
namespace {

constexpr float Pi = 3.14159265358979f;

CORVAPt Point(float x, float y, float z)
{
    const float p[3] = {x, y, z};
    return CORVAPt::At(p);
}

void AddTriangle(CObjTriMesh& mesh, int a, int b, int c) { mesh.m_vTriangles.emplace_back(a, b, c); }

}   // namespace

CObjTriMesh MakeImplantHead(bool notched, float borderRadius)
{
    constexpr int n = ImplantSegments;
    CObjTriMesh mesh;
    for (int j = 0; j < n; ++j) {
        // The notch: the five vertices at -10 .. +10 degrees.
        const bool notch = notched && (j <= 2 || j >= n - 2);
        const float r = notch ? 2.0f : borderRadius;
        const float phi = 2.0f * Pi * static_cast<float>(j) / n;
        mesh.AddVertex(Point(r * std::cos(phi), r * std::sin(phi), 0.0f));
    }
    for (int ring = 0; ring < 2; ++ring)
        for (int j = 0; j < n; ++j) {
            const float phi = 2.0f * Pi * static_cast<float>(j) / n;
            mesh.AddVertex(Point(2.5f * std::cos(phi), 2.5f * std::sin(phi), ring == 0 ? 0.0f : -3.0f));
        }
    mesh.AddVertex(Point(0.0f, 0.0f, -3.0f));
    const int centre = 3 * n;
    for (int j = 0; j < n; ++j) {
        const int k = (j + 1) % n;
        // With n = 72 the border is 0 .. 71, the platform's outer ring 72 .. 143, the wall's lower
        // ring 144 .. 215 and the centre 216. For j = 71, k is 0, so out1 is 72 and the ring
        // closes. The triangles below are two for the platform, two for the wall and one for the
        // bottom.
        const int in0 = j, in1 = k, out0 = n + j, out1 = n + k, low0 = 2 * n + j, low1 = 2 * n + k;
        AddTriangle(mesh, in0, out0, out1);
        AddTriangle(mesh, in0, out1, in1);
        AddTriangle(mesh, out0, low0, low1);
        AddTriangle(mesh, out0, low1, out1);
        AddTriangle(mesh, centre, low1, low0);
    }
    mesh.UpdateNormals();
    mesh.ComputeBoundingBox();
    return mesh;
}

// Linear in z with slope 0.4: 2.5 at z = 0.5, 3.0 at z = 1.75 and 3.5 at z = 3.
float ChannelRadius(float z) { return 2.5f + (z - 0.5f) / 2.5f; }

CObjTriMesh MakeImplantSite(bool flange, int segments)
{
    constexpr int rows = 26;                  // heights 0.5 .. 3.0, 0.1 apart
    const int flangeRows = flange ? 25 : 0;   // radii 3.6 .. 6.0
    CObjTriMesh mesh;
    const int ringCount = rows + flangeRows;
    for (int ring = 0; ring < ringCount; ++ring) {
        float r, z;
        if (ring < rows) {
            z = 0.5f + 0.1f * static_cast<float>(ring);
            r = ChannelRadius(z);
        } else {
            z = 3.0f;
            // The flange starts one step outside the rim, since ring 25 already lies at radius 3.5
            // and a second ring there would give triangles without area. Ring 26 gets 3.6 and ring
            // 50 gets 6.0.
            r = 3.5f + 0.1f * static_cast<float>(ring - rows + 1);
        }
        for (int j = 0; j < segments; ++j) {
            const float phi = 2.0f * Pi * static_cast<float>(j) / static_cast<float>(segments);
            mesh.AddVertex(Point(r * std::cos(phi), r * std::sin(phi), z));
        }
    }
    // Facing the axis and upwards: the side the implant's profile lies on.
    for (int ring = 0; ring + 1 < ringCount; ++ring)
        for (int j = 0; j < segments; ++j) {
            const int k = (j + 1) % segments;
            const int a = ring * segments + j, b = ring * segments + k;
            const int c = (ring + 1) * segments + j, d = (ring + 1) * segments + k;
            AddTriangle(mesh, a, d, b);
            AddTriangle(mesh, a, c, d);
        }
    mesh.UpdateNormals();
    mesh.ComputeBoundingBox();
    return mesh;
}

CObjPtCloud MakeCircleCurve(float radius, float height, int points, bool clockwise, float startDegrees)
{
    CObjPtCloud curve;
    const float start = startDegrees * Pi / 180.0f;
    for (int i = 0; i < points; ++i) {
        // Dividing by `points` leaves the last point one step short of the first, so the closing
        // point is not stored twice: four points from 0 degrees lie at 0, 90, 180 and 270.
        const float step = 2.0f * Pi * static_cast<float>(i) / static_cast<float>(points);
        const float phi = clockwise ? start - step : start + step;
        curve.AddPoint(Point(radius * std::cos(phi), radius * std::sin(phi), height));
    }
    curve.ComputeBoundingBox();
    return curve;
}

}   // namespace orvena::test
