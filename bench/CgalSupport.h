#pragma once
// Our meshes as CGAL surface meshes and as the triangle soup of an AABB tree
// for the peers of the benchmarks. Only for benchmarks built with
// orvena_bench_use_cgal; the AABB part only where ORVENA_HAVE_CGAL is set.

#include <cstddef>
#include <set>
#include <utility>
#include <vector>

#include "objects/CObjTriMesh.h"

#ifdef ORVENA_HAVE_CGAL
#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Simple_cartesian.h>
#endif

namespace orvena::bench {

// One vertex per point, one face per triangle in order; faces the surface
// mesh refuses (non-manifold) are counted in *refused when given.
template <class SurfaceMesh>
SurfaceMesh ToSurfaceMesh(const CObjTriMesh& mesh, int* refused = nullptr)
{
    using Point = typename SurfaceMesh::Point;
    SurfaceMesh sm;
    sm.reserve(static_cast<typename SurfaceMesh::size_type>(mesh.m_vPoints.size()),
               static_cast<typename SurfaceMesh::size_type>(3 * mesh.m_vTriangles.size() / 2),
               static_cast<typename SurfaceMesh::size_type>(mesh.m_vTriangles.size()));
    std::vector<typename SurfaceMesh::Vertex_index> v;
    v.reserve(mesh.m_vPoints.size());
    for (const CORVAPt& p : mesh.m_vPoints)
        v.push_back(sm.add_vertex(Point(p.x, p.y, p.z)));
    int failed = 0;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        if (sm.add_face(v[static_cast<size_t>(t.i0)], v[static_cast<size_t>(t.i1)], v[static_cast<size_t>(t.i2)]) ==
            SurfaceMesh::null_face())
            ++failed;
    if (refused)
        *refused = failed;
    return sm;
}

// The border cycles of a surface mesh, each as its length (halfedges) and
// one of its halfedges, the one met first in halfedge order; the cycles in
// the order of those halfedges.
template <class SurfaceMesh>
std::vector<std::pair<int, typename SurfaceMesh::Halfedge_index>> BorderCycles(const SurfaceMesh& sm)
{
    using Halfedge = typename SurfaceMesh::Halfedge_index;
    std::vector<std::pair<int, Halfedge>> cycles;
    std::set<Halfedge> seen;
    for (Halfedge h : sm.halfedges()) {
        if (!sm.is_border(h) || seen.count(h))
            continue;
        int length = 0;
        // Found by argument-dependent lookup where the caller's CGAL headers are.
        for (Halfedge g : halfedges_around_face(h, sm)) {
            seen.insert(g);
            ++length;
        }
        cycles.push_back({length, h});
    }
    return cycles;
}

#ifdef ORVENA_HAVE_CGAL
// The AABB tree the ray and distance peers query: double precision over a
// soup of the mesh's triangles.
namespace aabb {

using Kernel = CGAL::Simple_cartesian<double>;
using Triangle = Kernel::Triangle_3;
using Primitive = CGAL::AABB_triangle_primitive<Kernel, std::vector<Triangle>::const_iterator>;
using Tree = CGAL::AABB_tree<CGAL::AABB_traits<Kernel, Primitive>>;

// One triangle per mesh triangle, in order.
inline std::vector<Triangle> TriangleSoup(const CObjTriMesh& mesh)
{
    std::vector<Triangle> soup;
    soup.reserve(mesh.m_vTriangles.size());
    auto P = [&mesh](int v) {
        const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(v)];
        return Kernel::Point_3(p.x, p.y, p.z);
    };
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        soup.emplace_back(P(t.i0), P(t.i1), P(t.i2));
    return soup;
}

}   // namespace aabb
#endif

}   // namespace orvena::bench
