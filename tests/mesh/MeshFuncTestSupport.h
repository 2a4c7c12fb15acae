#pragma once
// Helpers shared by the mesh utility tests: a monitor whose log lines the
// test can read, meshes from index lists, and loops read back as vertices.

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "platform/testing/TestDoubles.h"
#include "support/LogCapture.h"

namespace orvena::test {

struct V3 {
    float x, y, z;
};

// Points and triangles as given; normals and box computed.
inline CObjTriMesh MeshFrom(std::initializer_list<V3> points, std::initializer_list<std::array<int, 3>> triangles)
{
    CObjTriMesh mesh;
    for (const V3& v : points) {
        CORVAPt p;
        p.x = v.x;
        p.y = v.y;
        p.z = v.z;
        mesh.m_vPoints.push_back(p);
    }
    for (const auto& t : triangles)
        mesh.m_vTriangles.emplace_back(t[0], t[1], t[2]);
    bool valid = true;
    for (const auto& t : triangles)
        for (int v : t)
            valid = valid && v >= 0 && v < static_cast<int>(points.size());
    if (valid)
        mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

// The start vertex of each point's edge code (3·t + k).
inline std::vector<int> EdgeStartVertices(const CObjTriMesh& mesh, const CObjPtCloud& cloud)
{
    std::vector<int> out;
    for (const CORVAPt& p : cloud.m_vPoints)
        out.push_back(mesh.m_vTriangles[p.tag / 3].Corner(p.tag % 3));
    return out;
}

inline std::vector<int> Tags(const CObjPtCloud& cloud)
{
    std::vector<int> out;
    for (const CORVAPt& p : cloud.m_vPoints)
        out.push_back(p.tag);
    return out;
}

// Asserts that every point sits exactly on the vertex its edge code starts at.
inline ::testing::AssertionResult PointsOnTheirVertices(const CObjTriMesh& mesh, const CObjPtCloud& cloud)
{
    const std::vector<int> vertices = EdgeStartVertices(mesh, cloud);
    for (size_t i = 0; i < vertices.size(); ++i) {
        const CORVAPt& p = cloud.m_vPoints[i];
        const CORVAPt& v = mesh.m_vPoints[vertices[i]];
        if (p.x != v.x || p.y != v.y || p.z != v.z || p.nx != v.nx || p.colour != v.colour)
            return ::testing::AssertionFailure() << "point " << i << " is not a copy of vertex " << vertices[i];
    }
    return ::testing::AssertionSuccess();
}

template <typename T>
void DeleteAll(std::vector<T*>& objects)
{
    for (T* object : objects)
        delete object;
    objects.clear();
}

}   // namespace orvena::test
