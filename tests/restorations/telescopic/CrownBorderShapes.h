#pragma once
// Open crown-like meshes and curves for the border band and trimming tests.

#include <cmath>
#include <numbers>
#include <string>

#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "support/MeshShapes.h"
#include "support/SelfIntersection.h"
#include "support/StumpShapes.h"

namespace orvena::test {

// The bulging crown-like stump of revolution, open at z = 0 (radius 2.4
// there), outward normals, edges about 0.3.
inline CObjTriMesh MakeOpenCrown(float tilt = 0.0f)
{
    BulgeStumpShape shape;
    shape.tilt = tilt;
    return MakeBulgeStumpMesh(shape, 64, 0.3f);
}

// A horizontal circle of `count` points, counter-clockwise seen from +z
// unless `clockwise`.
inline CObjPtCloud MakeCircle(float radius, float z, int count, bool clockwise = false)
{
    CObjPtCloud circle;
    for (int i = 0; i < count; ++i) {
        const double a = 2.0 * std::numbers::pi * i / count * (clockwise ? -1.0 : 1.0);
        const float p[3] = {static_cast<float>(radius * std::cos(a)), static_cast<float>(radius * std::sin(a)), z};
        circle.AddPoint(CORVAPt::At(p));
    }
    circle.ComputeBoundingBox();
    return circle;
}

// Whether the mesh's longest border runs counter-clockwise seen from +z.
inline bool BorderIsCounterClockwise(CObjTriMesh& mesh)
{
    CObjPtCloud border;
    CORVAMeshFunc().GetLongestMeshBoundary(mesh, border);
    return CORVAPtCloudFunc().IsCounterClockwiseByArea(border);
}

inline int CountBorders(CObjTriMesh& mesh)
{
    std::vector<CObjPtCloud*> loops;
    const int n = CORVAMeshFunc().GetMeshBoundaries(mesh, loops, -1);
    for (CObjPtCloud* loop : loops)
        delete loop;
    return n;
}

// What keeps an open surface from being clean: bad indices, degenerate or
// non-manifold triangles, inconsistent orientation, crossing triangles, or a
// number of border loops other than `borders`. Empty when clean.
inline std::string OpenSurfaceFaults(CObjTriMesh& mesh, int borders)
{
    std::string faults;
    const MeshCheck check = CheckMesh(mesh);
    if (!check.indicesInRange || !check.noDegenerate || !check.edgeManifold || !check.vertexManifold ||
        !check.oriented || check.unusedVertices != 0)
        faults += check.Describe() + "; ";
    const int loops = CountBorders(mesh);
    if (loops != borders)
        faults += std::to_string(loops) + " border loops; ";
    if (check.edgeManifold && check.vertexManifold && MeshSelfIntersects(mesh) != 0)
        faults += "crossing triangles; ";
    return faults;
}

}   // namespace orvena::test
