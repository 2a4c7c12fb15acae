/*
 * Judges triangle meshes for the tests by gathering faults into one string, by counting line
 * crossings for inside or outside, and by a nearest-triangle search for distance. The fault check
 * works on a const mesh, while the two point queries take a mutable one because they request its
 * grid first.
 */
#include "support/SolidChecks.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "support/MeshShapes.h"
#include "support/SelfIntersection.h"
#include "support/UndercutShapes.h"

namespace orvena::test {

std::string SolidFaults(const CObjTriMesh& mesh, const std::string& name)
{
    std::ostringstream faults;
    const MeshCheck check = CheckMesh(mesh);
    if (!(check.indicesInRange && check.closed && check.edgeManifold && check.oriented && check.vertexManifold))
        faults << check.Describe() << "; ";
    if (const double volume = SignedVolume(mesh); volume <= 0.0)
        faults << "signed volume " << volume << "; ";
    // Labelling gets a copy, so the caller's const mesh stays untouched.
    CObjTriMesh copy = mesh;
    std::vector<int32_t> parts;
    CORVAMeshFunc().LabelParts(copy, parts);
    if (parts.size() != 1u)
        faults << parts.size() << " parts; ";
    const CObjTriMesh back = StlRoundTripped(mesh, name);
    // Crossings are tested only when the triangle counts agree; a negative result means CGAL
    // refused the mesh.
    if (back.GetNumTriangles() != mesh.GetNumTriangles())
        faults << back.GetNumTriangles() << " of " << mesh.GetNumTriangles() << " triangles read back; ";
    else if (const int crossing = MeshSelfIntersects(back); crossing != 0)
        faults << (crossing > 0 ? "crossing triangles" : "CGAL cannot take the mesh") << "; ";
    return faults.str();
}

bool InsideClosedMesh(CObjTriMesh& mesh, const std::array<float, 3>& p)
{
    const std::array<float, 3> dir{0.2672612f, 0.5345225f, 0.8017837f};
    CObjPtCloud crossings;
    // The argument never drops below 0.4: a mean edge of 0.1 gives 0.4, one of 0.5 gives 1.0.
    mesh.GetMeshGrid(2.0f * std::max(0.2f, mesh.GetAverageEdgeLength()));
    mesh.IntersectLine(p.data(), dir.data(), crossings);
    int ahead = 0;
    // Only crossings with a positive projection on dir count: one ahead and one behind gives 1,
    // inside; two ahead gives 2, outside.
    for (const CORVAPt& c : crossings.m_vPoints)
        ahead += (c.x - p[0]) * dir[0] + (c.y - p[1]) * dir[1] + (c.z - p[2]) * dir[2] > 0.0f ? 1 : 0;
    return ahead % 2 == 1;
}

float SignedDistanceTo(CObjTriMesh& mesh, const std::array<float, 3>& p, float range)
{
    float s = 0.0f, t = 0.0f, distance = range;
    int location = 0;
    mesh.EnsureMeshEdges();
    const CORVAMeshGrid* grid = mesh.GetMeshGrid(2.0f * std::max(0.2f, mesh.GetAverageEdgeLength()));
    const CORVAMeshTri* tri = grid->FindNearestTriangle(p.data(), range, s, t, distance, location, true);
    return tri ? distance : range;
}

}   // namespace orvena::test
