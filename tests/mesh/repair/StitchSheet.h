#pragma once
// The stitchers' fixture: a flat 20 mm sheet of 40 x 40 squares in z = 0
// with a round opening of radius 4 mm at the origin, and what the tests ask
// of a stitched result (its border edges, whether a point lies on the
// sheet's outer rim).

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"

namespace orvena::test::stitch {

constexpr float SheetSize = 20.0f;   // mm, 40 x 40 squares of 0.5 mm
constexpr float HoleRadius = 4.0f;

// The sheet without the triangles whose centroid lies inside the opening.
inline CObjTriMesh SheetWithOpening()
{
    const CObjTriMesh grid = MakeSquareGrid(40, SheetSize);
    return WithoutTriangles(grid, [&](int t) {
        float c[3];
        grid.GetTriangleCenter(t, c);
        return c[0] * c[0] + c[1] * c[1] < HoleRadius * HoleRadius;
    });
}

// Edges of exactly one triangle, as (smaller, larger) vertex index.
inline std::vector<std::pair<int, int>> BorderEdges(const CObjTriMesh& mesh)
{
    std::map<std::pair<int, int>, int> count;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k) {
            int a = t.Corner(k), b = t.Corner((k + 1) % 3);
            if (a > b)
                std::swap(a, b);
            ++count[{a, b}];
        }
    std::vector<std::pair<int, int>> border;
    for (const auto& [edge, n] : count)
        if (n == 1)
            border.push_back(edge);
    return border;
}

inline bool OnRim(const CORVAPt& p) { return std::max(std::fabs(p.x), std::fabs(p.y)) > SheetSize / 2.0f - 1e-3f; }

}   // namespace orvena::test::stitch
