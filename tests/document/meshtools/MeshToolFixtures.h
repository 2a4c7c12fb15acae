#pragma once
// Meshes of the mesh check and repair tool tests: a sphere with holes of 3,
// 4, 10 and 18 border points, and a cube with planted defects.

#include <algorithm>
#include <set>
#include <vector>

#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"

namespace orvena::test::meshtools {

constexpr int kRings = 32;
constexpr int kSegments = 64;

// The two triangles of the quad of band r (1 .. rings - 2) and segment s of MakeSphere.
inline void AddQuad(std::set<int>& drop, int r, int s)
{
    const int first = kSegments + 2 * ((r - 1) * kSegments + s);
    drop.insert(first);
    drop.insert(first + 1);
}

inline CObjTriMesh WithoutTriangles(CObjTriMesh mesh, const std::set<int>& drop)
{
    std::vector<CORVAMeshTri> kept;
    for (int t = 0; t < mesh.GetNumTriangles(); ++t)
        if (!drop.count(t))
            kept.push_back(mesh.m_vTriangles[static_cast<size_t>(t)]);
    mesh.m_vTriangles = kept;
    mesh.DeleteMeshEdges();
    mesh.UpdateNormals();
    mesh.ComputeBoundingBox();
    return mesh;
}

// Radius 10; holes, smallest area first: one triangle (3 points), one quad
// (4), a 2 x 3 block of quads (10) and a 4 x 5 block (18), apart from each other.
inline CObjTriMesh SphereWithHoles()
{
    std::set<int> drop;
    drop.insert(kSegments + 2 * (7 * kSegments + 2));   // one triangle of band 8
    AddQuad(drop, 7, 10);
    for (int r = 4; r < 6; ++r)
        for (int s = 18; s < 21; ++s)
            AddQuad(drop, r, s);
    for (int r = 9; r < 13; ++r)
        for (int s = 24; s < 29; ++s)
            AddQuad(drop, r, s);
    return WithoutTriangles(MakeSphere(kRings, kSegments, 10.0f), drop);
}

// The sphere with the single quad hole only.
inline CObjTriMesh SphereWithOneHole()
{
    std::set<int> drop;
    AddQuad(drop, 7, 10);
    return WithoutTriangles(MakeSphere(kRings, kSegments, 10.0f), drop);
}

}   // namespace orvena::test::meshtools
