/*
 * Builds a hollow box with walls of even thickness, as a triangle mesh or as a linked cloud of
 * points and triangles, and tells from which surface points a ray along the normal crosses a
 * single wall. The mesh is the common source: the named object is a copy of it and the cloud is
 * converted from it. ShellRayCrossesOneWall compares coordinates exactly, so it relies on face
 * vertices lying precisely on the box limits and must be given the wall the shell was built with.
 */
#include "support/ThicknessShells.h"

#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/CSTLDuplexTriangle.h"

namespace orvena::test {

namespace {

// Adds the surface of the box [lo, hi] as six face grids of cells x cells
// quads on shared vertices; inward turns every triangle.
void AddBoxSurface(CObjTriMesh& mesh, const float* lo, const float* hi, int cells, bool inward)
{
    // Keyed by lattice position, so edge and corner points made for one face are reused by the
    // next: 4 cells give 98 vertices for 192 triangles. The map lives for one call, so the outer
    // and the cavity surface share no vertex.
    std::map<std::array<int, 3>, int> vertexOf;
    auto vertex = [&](const std::array<int, 3>& lattice) {
        const auto found = vertexOf.find(lattice);
        if (found != vertexOf.end())
            return found->second;
        CORVAPt p;
        float* c[3] = {&p.x, &p.y, &p.z};
        // The end positions take the limits themselves. Interpolating could round hi slightly
        // down, and ShellRayCrossesOneWall would then take an outer face for a cavity face.
        for (int a = 0; a < 3; ++a)
            *c[a] = lattice[a] == 0 ? lo[a]
                    : lattice[a] == cells
                        ? hi[a]
                        : lo[a] + (hi[a] - lo[a]) * static_cast<float>(lattice[a]) / static_cast<float>(cells);
        const int index = static_cast<int>(mesh.m_vPoints.size());
        mesh.m_vPoints.push_back(p);
        vertexOf.emplace(lattice, index);
        return index;
    };
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            // (u, v, axis) is right-handed; on the low side the quads turn the other way.
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            // For the cavity both answers reverse: its low face keeps the listed order, with a
            // normal along +axis into the hollow, and its high face flips.
            const bool flip = (side == 0) != inward;
            for (int i = 0; i < cells; ++i)
                for (int j = 0; j < cells; ++j) {
                    std::array<int, 3> corner[4];
                    const int du[4] = {0, 1, 1, 0}, dv[4] = {0, 0, 1, 1};
                    for (int k = 0; k < 4; ++k) {
                        corner[k][axis] = side == 0 ? 0 : cells;
                        corner[k][u] = i + du[k];
                        corner[k][v] = j + dv[k];
                    }
                    int q[4];
                    for (int k = 0; k < 4; ++k)
                        q[k] = vertex(corner[k]);
                    if (flip) {
                        mesh.m_vTriangles.emplace_back(q[0], q[2], q[1]);
                        mesh.m_vTriangles.emplace_back(q[0], q[3], q[2]);
                    } else {
                        mesh.m_vTriangles.emplace_back(q[0], q[1], q[2]);
                        mesh.m_vTriangles.emplace_back(q[0], q[2], q[3]);
                    }
                }
        }
}

}   // namespace

// The wall must stay below half the shortest side of ShellSize; at half the cavity has no width
// left, and beyond it the inner box turns inside out. With 0 cells the mesh stays empty.
CObjTriMesh MakeThicknessShell(float wall, int cells)
{
    CObjTriMesh mesh;
    const float outerLo[3] = {0.0f, 0.0f, 0.0f};
    const float innerLo[3] = {wall, wall, wall};
    const float innerHi[3] = {ShellSize[0] - wall, ShellSize[1] - wall, ShellSize[2] - wall};
    AddBoxSurface(mesh, outerLo, ShellSize, cells, false);
    // Facing into the hollow, these triangles point out of the wall material just as the outer
    // ones do, so both surfaces together bound the solid.
    AddBoxSurface(mesh, innerLo, innerHi, cells, true);
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

CObjTriMesh* NewThicknessShellObject(float wall, int cells, const std::string& name)
{
    auto* mesh = new CObjTriMesh(MakeThicknessShell(wall, cells));
    mesh->SetName(name);
    return mesh;
}

// Corners are looked up by position, so the points are created in mesh order and each triangle
// index must name an existing point. The normals are taken from the mesh triangles, which
// therefore need them set beforehand, as MakeThicknessShell does.
CObjTriangCloud* NewTriangCloudFromMesh(const CObjTriMesh& mesh)
{
    auto* cloud = new CObjTriangCloud(0, true);
    std::vector<CSTLDuplexPoint*> points;
    points.reserve(mesh.m_vPoints.size());
    for (const CORVAPt& p : mesh.m_vPoints) {
        points.push_back(new CSTLDuplexPoint(p.x, p.y, p.z));
        cloud->AddPoint(points.back());
    }
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        CSTLDuplexPoint* a = points[static_cast<size_t>(t.i0)];
        CSTLDuplexPoint* b = points[static_cast<size_t>(t.i1)];
        CSTLDuplexPoint* c = points[static_cast<size_t>(t.i2)];
        auto* triangle = new CSTLDuplexTriangle(a, b, c);
        triangle->SetNormal(t.nx, t.ny, t.nz);
        cloud->AddTriangle(triangle);
        for (CSTLDuplexPoint* p : {a, b, c})
            p->triangles.push_back(triangle);
    }
    cloud->ComputeBoundingBox();
    cloud->ComputeMinSideLength();
    cloud->SetMinSideLength(cloud->GetMinSideLength());
    return cloud;
}

CObjTriangCloud* NewThicknessShellCloud(float wall, int cells)
{
    return NewTriangCloudFromMesh(MakeThicknessShell(wall, cells));
}

bool ShellRayCrossesOneWall(float wall, const float* point, const float* normal)
{
    // Stays -1 unless a component is exactly 1 or -1, so a slanted or slightly rounded normal
    // gives false.
    int axis = -1;
    for (int a = 0; a < 3; ++a)
        if (std::fabs(normal[a]) == 1.0f)
            axis = a;
    if (axis < 0)
        return false;
    // A cavity face: its normal points away from the outer face it looks at.
    const bool onCavity = point[axis] > 0.0f && point[axis] < ShellSize[axis];
    for (int a = 0; a < 3; ++a) {
        if (a == axis)
            continue;
        const float lo = wall, hi = ShellSize[a] - wall;
        // Over the side walls a ray from an outer face would run along the wall's length, so the
        // limits are excluded there; a cavity vertex on an edge still looks straight through one
        // wall, so they are included. With wall 0.5 on a side of 10, the coordinate 0.5 fails on
        // an outer face and passes on the cavity.
        if (onCavity ? !(point[a] >= lo && point[a] <= hi) : !(point[a] > lo && point[a] < hi))
            return false;
    }
    return true;
}

}   // namespace orvena::test
