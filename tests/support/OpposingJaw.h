#pragma once
// An element over a jaw for the clearance checks: a second synthetic jaw
// turned upside down (z and the triangles' orientation flipped) and lifted so
// that its crowns reach `overlap` mm into those of the lower jaw. Header
// only, so that the benchmarks use it as the tests do.

#include <cstdint>
#include <utility>

#include "objects/CObjTriMesh.h"
#include "support/SyntheticJaw.h"

namespace orvena::test {

inline CObjTriMesh MakeOpposingJaw(const CObjTriMesh& lower, int triangles, uint32_t seed = 7u, float overlap = 0.2f)
{
    float xmin, xmax, ymin, ymax, zmin, zmax;
    lower.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    CObjTriMesh upper = MakeSyntheticJaw(triangles, seed);
    for (CORVAPt& p : upper.m_vPoints)
        p.z = 2.0f * zmax - p.z - overlap;
    for (CORVAMeshTri& t : upper.m_vTriangles)
        std::swap(t.i1, t.i2);
    upper.ComputeBoundingBox();
    upper.UpdateNormals(false);
    return upper;
}

}   // namespace orvena::test
