/*
 * Copies the mesh into a CGAL surface, which checks that it is manifold on the way, and then asks
 * CGAL whether any faces intersect.
 */
#include "support/SelfIntersection.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Surface_mesh.h>

#include <vector>

namespace orvena::test {

int MeshSelfIntersects(const CObjTriMesh& mesh)
{
    using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
    using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;
    SurfaceMesh surface;
    surface.reserve(static_cast<SurfaceMesh::size_type>(mesh.m_vPoints.size()),
                    static_cast<SurfaceMesh::size_type>(3 * mesh.m_vTriangles.size() / 2),
                    static_cast<SurfaceMesh::size_type>(mesh.m_vTriangles.size()));
    // Handles are kept in point order, so a triangle's indices look them up directly.
    std::vector<SurfaceMesh::Vertex_index> vertices;
    vertices.reserve(mesh.m_vPoints.size());
    for (const CORVAPt& p : mesh.m_vPoints)
        vertices.push_back(surface.add_vertex(Kernel::Point_3(p.x, p.y, p.z)));
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        const auto face = surface.add_face(vertices[static_cast<size_t>(t.i0)], vertices[static_cast<size_t>(t.i1)],
                                           vertices[static_cast<size_t>(t.i2)]);
        // CGAL refuses a face that would break the manifold, including one that runs along a
        // shared edge in the same direction as its neighbour, so inconsistent winding also gives
        // -1.
        if (face == SurfaceMesh::null_face())
            return -1;
    }
    return CGAL::Polygon_mesh_processing::does_self_intersect(surface) ? 1 : 0;
}

}   // namespace orvena::test
