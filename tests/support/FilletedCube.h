#pragma once
// A cube with rounded edges and corners, for the tests and the benchmarks of
// the sharpening: the closed cube [-half, half]³ whose faces are grids of
// n × n squares (two triangles each, outward; 12 n² triangles), each vertex
// then moved onto the rounded box of fillet radius `fillet` (the inner box
// [-(half - fillet), half - fillet]³ grown by a ball of that radius). Face
// vertices farther than `fillet` from every edge stay where they are; the
// sharp cube the fillets round off is the one of the lattice. Header only,
// so that the benchmarks can build it too.

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "objects/CObjTriMesh.h"

namespace orvena::test {

inline CObjTriMesh MakeFilletedCube(int n, float half, float fillet)
{
    CObjTriMesh mesh;
    const int m = n + 1;
    std::vector<int32_t> index(static_cast<size_t>(m) * m * m, -1);
    const float inner = half - fillet;
    auto vertex = [&](int i, int j, int k) {
        int32_t& slot = index[(static_cast<size_t>(i) * m + j) * m + k];
        if (slot >= 0)
            return slot;
        slot = mesh.GetNumPoints();
        float p[3] = {-half + 2.0f * half * static_cast<float>(i) / static_cast<float>(n),
                      -half + 2.0f * half * static_cast<float>(j) / static_cast<float>(n),
                      -half + 2.0f * half * static_cast<float>(k) / static_cast<float>(n)};
        float q[3], d[3];
        for (int a = 0; a < 3; ++a) {
            q[a] = std::clamp(p[a], -inner, inner);
            d[a] = p[a] - q[a];
        }
        const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        if (length > 0.0f)
            for (int a = 0; a < 3; ++a)
                p[a] = q[a] + fillet * d[a] / length;
        CORVAPt point;
        point.x = p[0];
        point.y = p[1];
        point.z = p[2];
        mesh.m_vPoints.push_back(point);
        return slot;
    };
    // Each face: an origin and two lattice directions u, v with u × v outward.
    const std::array<std::array<int, 3>, 3> faces[6] = {
        {{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}}, {{{0, 0, n}, {1, 0, 0}, {0, 1, 0}}}, {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}},
        {{{0, n, 0}, {0, 0, 1}, {1, 0, 0}}}, {{{0, 0, 0}, {0, 0, 1}, {0, 1, 0}}}, {{{n, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
    };
    mesh.ReserveTrianglesAndPoints(12 * n * n, 6 * n * n + 2);
    for (const auto& face : faces) {
        auto at = [&](int i, int j) {
            return vertex(face[0][0] + i * face[1][0] + j * face[2][0], face[0][1] + i * face[1][1] + j * face[2][1],
                          face[0][2] + i * face[1][2] + j * face[2][2]);
        };
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const int32_t a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
                mesh.m_vTriangles.emplace_back(a, b, c);
                mesh.m_vTriangles.emplace_back(a, c, d);
            }
    }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

}   // namespace orvena::test
