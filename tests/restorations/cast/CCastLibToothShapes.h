#pragma once
// The shapes and package entries of the library tooth and retention tests and
// benchmark: an ellipsoid tooth with region tags, and meshes as ".lit"
// (with tags) or ".ois" entry bytes. Needs only the objects and document
// libraries (no test framework), so the benchmark compiles it too.

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "document/OrderBytes.h"
#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"

namespace orvena::test::tooth {

// An ellipsoid tooth of radii rx, ry, rz around (0, 0, 20) (far from where
// it will stand, so that placement has to move it), crown and root tagged 1
// and 2 on the vertices, 3 and 4 on the triangles.
inline CObjTriMesh ToothShape(float rx, float ry, float rz, int rings = 24, int segments = 32)
{
    CObjTriMesh m = MakeSphere(rings, segments, 1.0f);
    for (CORVAPt& p : m.m_vPoints) {
        p.x *= rx;
        p.y *= ry;
        p.z = p.z * rz + 20.0f;
        p.tag = p.z > 20.0f ? 1 : 2;
    }
    for (CORVAMeshTri& t : m.m_vTriangles)
        t.tag = m.m_vPoints[static_cast<size_t>(t.i0)].z > 20.0f ? 3 : 4;
    m.ComputeBoundingBox();
    m.UpdateNormals();
    return m;
}

// A package entry: counts, points, with `tags` the point tags, triangles,
// with `tags` the triangle tags (".lit"; without them ".ois").
inline std::vector<uint8_t> EntryBytes(const CObjTriMesh& mesh, bool tags)
{
    std::vector<uint8_t> e;
    document::PutInt32(e, mesh.GetNumPoints());
    document::PutInt32(e, mesh.GetNumTriangles());
    for (const CORVAPt& p : mesh.m_vPoints) {
        document::PutFloat(e, p.x);
        document::PutFloat(e, p.y);
        document::PutFloat(e, p.z);
    }
    for (size_t i = 0; tags && i < mesh.m_vPoints.size(); ++i)
        document::PutInt32(e, mesh.m_vPoints[i].tag);
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        for (int32_t corner : {t.i0, t.i1, t.i2})
            document::PutInt32(e, corner);
    for (size_t i = 0; tags && i < mesh.m_vTriangles.size(); ++i)
        document::PutInt32(e, mesh.m_vTriangles[i].tag);
    return e;
}
inline std::vector<uint8_t> LitBytes(const CObjTriMesh& mesh) { return EntryBytes(mesh, true); }

// The retention elements: a 2 x 2 x 8 post (z 0 .. 8), a ball of radius 1.5
// around z = 10 and a ring; each closed.
inline std::vector<float> Steps(float from, float to, float step)
{
    std::vector<float> v;
    const int n = static_cast<int>(std::lround((to - from) / step));
    for (int i = 0; i <= n; ++i)
        v.push_back(from + step * static_cast<float>(i));
    return v;
}
inline CObjTriMesh Post() { return MakeGridBox(Steps(-1, 1, 0.5f), Steps(-1, 1, 0.5f), Steps(0, 8, 0.5f)); }
inline CObjTriMesh Ball() { return MakeIcosphere(3, 1.5f, 0.0f, 0.0f, 10.0f); }
inline CObjTriMesh Ring() { return MakeTorus(48, 16, 2.0f, 0.6f); }

// The entries of the package of the tests and the benchmark: teeth 11
// (index 0, `tooth`) and 14 (index 3, a wider one) and the three retention
// elements.
inline std::vector<std::pair<std::string, std::vector<uint8_t>>> ToothPackageEntries(const CObjTriMesh& tooth)
{
    return {{"A6-T2S-11-V01.lit", LitBytes(tooth)},
            {"A6-O23E-14-V01.lit", LitBytes(ToothShape(4.5f, 4.0f, 4.0f))},
            {"Vexo_RetCyl.ois", EntryBytes(Post(), false)},
            {"Vexo_RetBalls.ois", EntryBytes(Ball(), false)},
            {"Vexo_RetRings.ois", EntryBytes(Ring(), false)}};
}

}   // namespace orvena::test::tooth
