#pragma once
// Large meshes with irregular topology for the thread-count tests of the
// adjacency and the vertex normals: a triangle soup welded by identical
// coordinates, as a binary STL reader welds (vertices numbered in order of
// first appearance), and a small shape with every special case.

#include <cstdint>
#include <map>
#include <random>
#include <tuple>

#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"

namespace orvena::test {

// `triangles` soup triangles on a wavy 300 x 300 grid, each taking three
// distinct corners of a random cell's 2 x 2 block (corners in random order,
// so orientation varies); one in 500 names a corner twice. The soup repeats
// cells, so the welded mesh has duplicate triangles, non-manifold edges,
// bow-tie vertices and borders, and its vertex numbers are scattered over
// the triangle order. Fixed seed.
inline CObjTriMesh MakeWeldedSoup(int triangles, uint32_t seed = 20240611u)
{
    constexpr int Side = 300;
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> cell(0, Side - 2), corner(0, 3);
    std::map<std::tuple<float, float, float>, int32_t> welded;
    CObjTriMesh mesh;
    mesh.m_vTriangles.reserve(static_cast<size_t>(triangles));
    auto vertex = [&](int i, int j) {
        CORVAPt p;
        p.x = static_cast<float>(i) * 0.1f;
        p.y = static_cast<float>(j) * 0.1f;
        p.z = static_cast<float>((i * 7 + j * 13) % 11) * 0.03f;
        auto [it, added] = welded.try_emplace({p.x, p.y, p.z}, static_cast<int32_t>(mesh.m_vPoints.size()));
        if (added)
            mesh.m_vPoints.push_back(p);
        return it->second;
    };
    for (int t = 0; t < triangles; ++t) {
        const int i = cell(random), j = cell(random);
        int k[3] = {corner(random), 0, 0};
        do
            k[1] = corner(random);
        while (k[1] == k[0]);
        do
            k[2] = corner(random);
        while (k[2] == k[0] || k[2] == k[1]);
        if (t % 500 == 499)
            k[2] = k[0];
        int32_t v[3];
        for (int c = 0; c < 3; ++c)
            v[c] = vertex(i + (k[c] & 1), j + (k[c] >> 1));
        mesh.m_vTriangles.emplace_back(v[0], v[1], v[2]);
    }
    mesh.UpdateNormals(false);
    return mesh;
}

// A bow-tie fan with a border, a fin of three triangles on edge 0-1, a
// duplicate of the first triangle, a triangle naming vertex 0 twice and an
// unused vertex.
inline CObjTriMesh MakeSpecialCases()
{
    CObjTriMesh mesh = MakeBowTieFan(3);
    for (int i = 0; i < 3; ++i) {
        CORVAPt p;
        p.x = 0.3f * static_cast<float>(i);
        p.y = -0.5f;
        p.z = 1.0f + static_cast<float>(i);
        mesh.AddVertex(p);
    }
    const int32_t n = static_cast<int32_t>(mesh.m_vPoints.size());
    mesh.m_vTriangles.emplace_back(0, 1, n - 3);                                      // fin on edge 0-1
    mesh.m_vTriangles.emplace_back(1, 0, n - 2);                                      // and another
    mesh.m_vTriangles.push_back(mesh.m_vTriangles[0]);                                // duplicate
    mesh.m_vTriangles.emplace_back(0, 0, 5);                                          // degenerate
    mesh.m_vTriangles.insert(mesh.m_vTriangles.begin() + 2, CORVAMeshTri(2, 1, 0));   // flipped copy
    mesh.UpdateNormals(false);
    return mesh;
}

}   // namespace orvena::test
