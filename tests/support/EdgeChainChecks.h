#pragma once
// Checks of chains of edge points (points on mesh edges tagged with the edge
// identifier 3 · triangle + slot), for the tests of the mesh library and
// the libraries above it.

#include <gtest/gtest.h>

#include <cmath>

#include "mesh/meshing/CORVAClipMesh.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

namespace orvena::test {

inline float DistanceToSegment(const CORVAPt& p, const CORVAPt& a, const CORVAPt& b)
{
    const float d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    const float w[3] = {p.x - a.x, p.y - a.y, p.z - a.z};
    const float len2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    float t = len2 > 0.0f ? (w[0] * d[0] + w[1] * d[1] + w[2] * d[2]) / len2 : 0.0f;
    t = std::fmax(0.0f, std::fmin(1.0f, t));
    const float e[3] = {w[0] - t * d[0], w[1] - t * d[1], w[2] - t * d[2]};
    return std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
}

// Points first .. last of the chain lie on the mesh edges their tags name,
// and every two consecutive ones (with the closing pair when closed) lie in
// one triangle. The mesh needs its adjacency.
inline void ExpectEdgeChain(const CObjTriMesh& mesh, const CObjPtCloud& chain, bool closed, int first = 0,
                            int last = -1)
{
    const int n = chain.GetNumPoints();
    if (last < 0)
        last = n - 1;
    for (int i = first; i <= last; ++i) {
        const CORVAPt& p = chain.m_vPoints[static_cast<size_t>(i)];
        ASSERT_GE(p.tag, 0) << i;
        ASSERT_LT(p.tag / 3, mesh.GetNumTriangles()) << i;
        const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(p.tag / 3)];
        const CORVAPt& a = mesh.m_vPoints[static_cast<size_t>(tri.Corner(p.tag % 3))];
        const CORVAPt& b = mesh.m_vPoints[static_cast<size_t>(tri.Corner((p.tag % 3 + 1) % 3))];
        EXPECT_LT(DistanceToSegment(p, a, b), 1e-4f) << "point " << i << " is off its edge";
    }
    for (int i = first; i < last + (closed ? 1 : 0); ++i) {
        int32_t a = chain.m_vPoints[static_cast<size_t>(i)].tag;
        int32_t b = chain.m_vPoints[static_cast<size_t>(i == last ? first : i + 1)].tag;
        EXPECT_GE(CORVAClipMesh::FindCommonTriangle(mesh, a, b), 0) << "points " << i << " and the next";
    }
}

}   // namespace orvena::test
