#pragma once
// Sources and checks the offset-surface tests share.

#include <gtest/gtest.h>

#include "core/CORVAPt.h"
#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"

namespace orvena::test {

// Closed, edge- and vertex-manifold, consistently oriented, facing outwards.
inline void ExpectClosedManifold(const CObjTriMesh& mesh)
{
    const MeshCheck check = CheckMesh(mesh);
    EXPECT_TRUE(check.indicesInRange && check.closed && check.edgeManifold && check.vertexManifold && check.oriented)
        << check.Describe();
    EXPECT_GT(SignedVolume(mesh), 0.0) << "triangles face inwards";
}

// Two open domes of radius 4: a small one (32 rim edges) at the origin,
// which the seed search meets first, and at x = 20 one with the longer border
// loop (64 rim edges), whose offset the growth never reaches.
inline CObjTriMesh TwoDomesLongerLoopUnreached()
{
    CObjTriMesh domes = MakeHemisphere(20, 32, 4.0f);
    CObjTriMesh far = MakeHemisphere(20, 64, 4.0f);
    for (CORVAPt& p : far.m_vPoints)
        p.x += 20.0f;
    domes.AppendMesh(far);
    domes.ComputeBoundingBox();
    domes.UpdateNormals();
    return domes;
}

// A dome of radius 4 (40 rings, 128 rim edges, rim about 0.2 mm apart)
// whose rim vertices are raised and lowered in turn by `amplitudeMm`: from
// about 0.3 mm on the border triangles fold back on their neighbours, as on
// a scan's ragged lower edge; 0 leaves the smooth rim in z = 0.
inline CObjTriMesh SawToothedDome(float amplitudeMm)
{
    CObjTriMesh dome = MakeHemisphere(40, 128, 4.0f);
    int rim = 0;
    for (CORVAPt& p : dome.m_vPoints)
        if (p.z == 0.0f)
            p.z += (rim++ % 2 == 0) ? -amplitudeMm : amplitudeMm;
    dome.UpdateNormals();
    dome.ComputeBoundingBox();
    return dome;
}

}   // namespace orvena::test
