#pragma once
// Whether a mesh's stored edge tables, normals and box are those a fresh
// build gives: the neighbour of every triangle slot as RebuildMeshEdges
// finds it, the triangle and vertex normals of UpdateNormals(false) and the
// box of ComputeBoundingBox, to the bit.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "objects/CORVAMeshEdges.h"
#include "objects/CObjTriMesh.h"

namespace orvena::test {

namespace fresh_detail {
inline bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
inline bool SameBits(float ax, float ay, float az, float bx, float by, float bz)
{
    return SameBits(ax, bx) && SameBits(ay, by) && SameBits(az, bz);
}
}   // namespace fresh_detail

// The triangle and vertex normals those of UpdateNormals(false), to the bit.
inline ::testing::AssertionResult HasFreshNormals(const CObjTriMesh& mesh)
{
    using fresh_detail::SameBits;
    CObjTriMesh fresh(mesh);
    fresh.UpdateNormals(false);
    for (int t = 0; t < mesh.GetNumTriangles(); ++t) {
        const CORVAMeshTri &a = mesh.m_vTriangles[static_cast<size_t>(t)],
                           &b = fresh.m_vTriangles[static_cast<size_t>(t)];
        if (!SameBits(a.nx, a.ny, a.nz, b.nx, b.ny, b.nz))
            return ::testing::AssertionFailure() << "normal of triangle " << t;
    }
    for (int v = 0; v < mesh.GetNumPoints(); ++v) {
        const CORVAPt &a = mesh.m_vPoints[static_cast<size_t>(v)], &b = fresh.m_vPoints[static_cast<size_t>(v)];
        if (!SameBits(a.nx, a.ny, a.nz, b.nx, b.ny, b.nz))
            return ::testing::AssertionFailure() << "normal of vertex " << v;
    }
    return ::testing::AssertionSuccess();
}

// The box that of ComputeBoundingBox, to the bit.
inline ::testing::AssertionResult HasComputedBox(const CObjTriMesh& mesh)
{
    CObjTriMesh fresh(mesh);
    fresh.ComputeBoundingBox();
    float got[6], want[6];
    mesh.GetBoundingBox(got[0], got[1], got[2], got[3], got[4], got[5]);
    fresh.GetBoundingBox(want[0], want[1], want[2], want[3], want[4], want[5]);
    for (int k = 0; k < 6; ++k)
        if (!fresh_detail::SameBits(got[k], want[k]))
            return ::testing::AssertionFailure() << "box value " << k << ": " << got[k] << " against " << want[k];
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult HasFreshTablesAndNormals(const CObjTriMesh& mesh)
{
    const CORVAMeshEdges* edges = mesh.GetMeshEdges();
    if (edges == nullptr)
        return ::testing::AssertionFailure() << "no edge tables";
    CObjTriMesh fresh(mesh);
    const CORVAMeshEdges* rebuilt = fresh.RebuildMeshEdges();
    for (int t = 0; t < mesh.GetNumTriangles(); ++t)
        for (int s = 0; s < 3; ++s)
            if (edges->GetNeighbourIndex(t, s) != rebuilt->GetNeighbourIndex(t, s))
                return ::testing::AssertionFailure() << "neighbour of triangle " << t << " slot " << s;
    return HasFreshNormals(mesh);
}

}   // namespace orvena::test
