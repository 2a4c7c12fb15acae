#pragma once
// Whether a mesh's stored edge tables and normals are those a fresh build
// gives: the neighbour of every triangle slot as RebuildMeshEdges finds it,
// and the triangle and vertex normals of UpdateNormals(false), to the bit.

#include <gtest/gtest.h>

#include <cstddef>

#include "objects/CORVAMeshEdges.h"
#include "objects/CObjTriMesh.h"

namespace orvena::test {

inline ::testing::AssertionResult HasFreshTablesAndNormals(const CObjTriMesh& mesh)
{
    const CORVAMeshEdges* edges = mesh.GetMeshEdges();
    if (edges == nullptr)
        return ::testing::AssertionFailure() << "no edge tables";
    CObjTriMesh fresh(mesh);
    fresh.UpdateNormals(false);
    const CORVAMeshEdges* rebuilt = fresh.RebuildMeshEdges();
    for (int t = 0; t < mesh.GetNumTriangles(); ++t) {
        const CORVAMeshTri &a = mesh.m_vTriangles[static_cast<size_t>(t)],
                           &b = fresh.m_vTriangles[static_cast<size_t>(t)];
        if (!(a.nx == b.nx && a.ny == b.ny && a.nz == b.nz))
            return ::testing::AssertionFailure() << "normal of triangle " << t;
        for (int s = 0; s < 3; ++s)
            if (edges->GetNeighbourIndex(t, s) != rebuilt->GetNeighbourIndex(t, s))
                return ::testing::AssertionFailure() << "neighbour of triangle " << t << " slot " << s;
    }
    for (int v = 0; v < mesh.GetNumPoints(); ++v) {
        const CORVAPt &a = mesh.m_vPoints[static_cast<size_t>(v)], &b = fresh.m_vPoints[static_cast<size_t>(v)];
        if (!(a.nx == b.nx && a.ny == b.ny && a.nz == b.nz))
            return ::testing::AssertionFailure() << "normal of vertex " << v;
    }
    return ::testing::AssertionSuccess();
}

}   // namespace orvena::test
