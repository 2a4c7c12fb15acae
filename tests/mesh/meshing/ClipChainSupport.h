#pragma once
// Chains of edge points for the clip tests, and the checks of cut meshes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mesh/meshing/CORVAClipMesh.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"

namespace orvena::test {

using Field = std::function<float(const CORVAPt&)>;

inline int SlotOfEdge(const CORVAMeshTri& tri, int32_t va, int32_t vb)
{
    for (int k = 0; k < 3; ++k) {
        const int32_t p = tri.Corner(k), q = tri.Corner((k + 1) % 3);
        if ((p == va && q == vb) || (p == vb && q == va))
            return k;
    }
    return -1;
}

// The zero set of a field sampled at the vertices and interpolated along the
// edges, as a chain of edge points (tag 3 · triangle + slot) walked through
// the triangles: a loop, or a path from border to border when the zero set
// meets the border. It runs with the negative side on its left, seen from
// the side the normals face. Only the component met first.
inline CObjPtCloud ZeroSetChain(CObjTriMesh& mesh, const Field& field)
{
    mesh.EnsureMeshEdges();
    const CORVAMeshEdges& edges = *mesh.GetMeshEdges();
    std::vector<float> value;
    for (const CORVAPt& p : mesh.m_vPoints)
        value.push_back(field(p));
    const auto corner = [&](int t, int k) { return mesh.m_vTriangles[static_cast<size_t>(t)].Corner(k % 3); };
    const auto crossed = [&](int t, int k) {
        return (value[static_cast<size_t>(corner(t, k))] > 0.0f) !=
               (value[static_cast<size_t>(corner(t, k + 1))] > 0.0f);
    };
    const auto pointOn = [&](int t, int k) {
        const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(corner(t, k))];
        const CORVAPt& q = mesh.m_vPoints[static_cast<size_t>(corner(t, k + 1))];
        const float a = value[static_cast<size_t>(corner(t, k))], b = value[static_cast<size_t>(corner(t, k + 1))];
        const float s = a / (a - b);
        CORVAPt out;
        out.x = p.x + s * (q.x - p.x);
        out.y = p.y + s * (q.y - p.y);
        out.z = p.z + s * (q.z - p.z);
        out.nx = out.ny = out.nz = 0.0f;
        out.tag = 3 * t + k;
        return out;
    };

    const int numTriangles = mesh.GetNumTriangles();
    int t0 = -1, e0 = -1;
    bool open = false;
    for (int t = 0; t < numTriangles && !open; ++t)
        for (int k = 0; k < 3 && !open; ++k)
            if (crossed(t, k)) {
                if (edges.GetNeighbourIndex(t, k) < 0) {
                    t0 = t;
                    e0 = k;
                    open = true;
                } else if (t0 < 0) {
                    t0 = t;
                    e0 = k;
                }
            }
    CObjPtCloud chain;
    if (t0 < 0)
        return chain;
    if (open)
        chain.AddPoint(pointOn(t0, e0));
    int t = t0, entry = e0;
    for (int guard = 0; guard <= numTriangles; ++guard) {
        int exit = -1;
        for (int k = 0; k < 3; ++k)
            if (k != entry && crossed(t, k))
                exit = k;
        chain.AddPoint(pointOn(t, exit));
        const int next = edges.GetNeighbourIndex(t, exit);
        if (next < 0)
            break;
        const int nextSlot = SlotOfEdge(mesh.m_vTriangles[static_cast<size_t>(next)], corner(t, exit),
                                        corner(t, exit + 1));
        if (!open && next == t0 && nextSlot == e0)
            break;
        t = next;
        entry = nextSlot;
    }
    // The corner between the first segment's two edges tells the side.
    int32_t tagA = chain.m_vPoints[0].tag, tagB = chain.m_vPoints[1].tag;
    const int common = CORVAClipMesh::FindCommonTriangle(mesh, tagA, tagB);
    const int a = tagA % 3, b = tagB % 3;
    const bool cornerOnRight = b == (a + 1) % 3;
    const float cornerValue = value[static_cast<size_t>(corner(common, cornerOnRight ? b : a))];
    if ((cornerValue > 0.0f) != cornerOnRight)
        chain.ReverseOrder();
    return chain;
}

inline float Area(const CObjTriMesh& mesh)
{
    double sum = 0.0;
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        const CORVAPt &p = mesh.m_vPoints[static_cast<size_t>(t.i0)], &q = mesh.m_vPoints[static_cast<size_t>(t.i1)],
                      &r = mesh.m_vPoints[static_cast<size_t>(t.i2)];
        const double ux = q.x - p.x, uy = q.y - p.y, uz = q.z - p.z, vx = r.x - p.x, vy = r.y - p.y, vz = r.z - p.z;
        const double cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
        sum += 0.5 * std::sqrt(cx * cx + cy * cy + cz * cz);
    }
    return static_cast<float>(sum);
}

// Every corner of a triangle turns the same way about the stored normal
// as the triangle it was cut from (whose normal was copied).
inline bool KeepsOrientation(const CObjTriMesh& mesh)
{
    for (int t = 0; t < mesh.GetNumTriangles(); ++t) {
        float n[3];
        mesh.ComputeTriangleNormalAt(t, n);
        const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
        if (n[0] * tri.nx + n[1] * tri.ny + n[2] * tri.nz <= 0.0f)
            return false;
    }
    return true;
}

inline std::string Check(const CObjTriMesh& mesh)
{
    const MeshCheck check = CheckMesh(mesh);
    if (!check.indicesInRange || !check.noDegenerate || !check.edgeManifold || !check.vertexManifold ||
        !check.oriented || check.unusedVertices != 0)
        return check.Describe();
    return "";
}

}   // namespace orvena::test
