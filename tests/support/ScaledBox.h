#pragma once
// A closed axis-aligned box [x0, x1] x [y0, y1] x [z0, z1] whose six faces are
// each a grid of n x n cells (MakeNoisyCube without noise, stretched), with
// its box and normals computed: the plates, bars and jaws-in-miniature of the
// cast construction's tests and benchmarks. Header only.

#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"

namespace orvena::test {

inline CObjTriMesh MakeScaledBox(float x0, float y0, float z0, float x1, float y1, float z1, int n)
{
    CObjTriMesh box = MakeNoisyCube(n, 1.0f, 0.0f);
    for (CORVAPt& p : box.m_vPoints) {
        p.x = x0 + p.x * (x1 - x0);
        p.y = y0 + p.y * (y1 - y0);
        p.z = z0 + p.z * (z1 - z0);
    }
    box.ComputeBoundingBox();
    box.UpdateNormals(false);
    return box;
}

}   // namespace orvena::test
