#include "restorations/crownbridge/CTovak_ShapingFixtures.h"

#include <algorithm>
#include <cmath>

#include <vector>

#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "restorations/crownbridge/CTovak_Tools.h"
#include "support/CrownShapes.h"

namespace orvena::test {

void PrepareMesh(CObjTriMesh& mesh)
{
    mesh.ComputeTriangleNormals();
    mesh.ComputeVertexNormals();
    mesh.ComputeBoundingBox();
    mesh.ComputeAverageEdgeLength();
    mesh.EnsureMeshEdges();
    mesh.GetMeshGrid(0.5f * mesh.GetAverageEdgeLength());
}

std::unique_ptr<CObjTriMesh> MakeRaggedCrownMesh(int cells)
{
    // A square grid of 2 cells x 2 cells over the unit disc, cells kept when
    // all four corners lie inside: its staircase rim becomes the margin. Grid
    // point (u, v) goes to the crown point at the fraction |(u, v)| along the
    // meridian at the angle of (u, v), so the apex is an ordinary vertex.
    CrownShape crown;
    crown.marginTilt = 0.4f;
    const int n = std::max(2, cells);
    const int side = 2 * n + 1;
    const double h = 1.0 / n;
    auto mesh = std::make_unique<CObjTriMesh>();
    std::vector<int32_t> index(static_cast<size_t>(side) * static_cast<size_t>(side), -1);
    const auto inside = [&](int i, int j) {
        const double u = (i - n) * h, v = (j - n) * h;
        return u * u + v * v <= 1.0;
    };
    for (int j = 0; j < side; ++j) {
        for (int i = 0; i < side; ++i) {
            if (!inside(i, j))
                continue;
            const double u = (i - n) * h, v = (j - n) * h;
            float p[3];
            crown.StumpPoint(static_cast<float>(std::sqrt(u * u + v * v)), static_cast<float>(std::atan2(v, u)), p);
            crown.Place(p);
            index[static_cast<size_t>(j * side + i)] = mesh->GetNumPoints();
            mesh->AddVertex(CORVAPt::At(p));
        }
    }
    for (int j = 0; j + 1 < side; ++j) {
        for (int i = 0; i + 1 < side; ++i) {
            const int32_t a = index[static_cast<size_t>(j * side + i)];
            const int32_t b = index[static_cast<size_t>(j * side + i + 1)];
            const int32_t c = index[static_cast<size_t>((j + 1) * side + i + 1)];
            const int32_t d = index[static_cast<size_t>((j + 1) * side + i)];
            if (a < 0 || b < 0 || c < 0 || d < 0)
                continue;
            // Alternate diagonals so that no direction is preferred.
            if ((i + j) % 2 == 0) {
                mesh->m_vTriangles.emplace_back(a, b, c);
                mesh->m_vTriangles.emplace_back(a, c, d);
            } else {
                mesh->m_vTriangles.emplace_back(a, b, d);
                mesh->m_vTriangles.emplace_back(b, c, d);
            }
        }
    }
    mesh->RemoveUnusedVertices();
    PrepareMesh(*mesh);
    return mesh;
}

std::unique_ptr<CObjTriMesh> MakePonticMesh(int meridians, int rings)
{
    CObjPtCloud shape;
    MakePonticShape(shape, meridians, rings);
    auto mesh = std::make_unique<CObjTriMesh>();
    CObjPtCloud border;
    CTovak_Tools tools;
    tools.MeshShape(shape, *mesh, border);
    PrepareMesh(*mesh);
    return mesh;
}

void MakeMarginCurve(CObjTriMesh& mesh, int count, CObjPtCloud& curve)
{
    CORVAMeshFunc meshFunc;
    std::vector<CObjPtCloud*> loops;
    meshFunc.GetMeshBoundaries(mesh, loops, 0);
    const CObjPtCloud* longest = nullptr;
    for (const CObjPtCloud* loop : loops)
        if (!longest || loop->GetNumPoints() > longest->GetNumPoints())
            longest = loop;
    curve.Clear();
    if (longest) {
        CORVAPtCloudFunc func;
        func.ResampleClosedPolylineByCount(*longest, curve, count);
    }
    for (CObjPtCloud* loop : loops)
        delete loop;
    curve.ComputeBoundingBox();
}

float LargestDistanceToMesh(CObjTriMesh& mesh, const CObjPtCloud& cloud)
{
    const CORVAMeshGrid* grid = mesh.GetMeshGrid(0.5f * mesh.GetAverageEdgeLength());
    float largest = 0.0f;
    for (const CORVAPt& p : cloud.m_vPoints) {
        const float position[3] = {p.x, p.y, p.z};
        float s = 0.0f, t = 0.0f, distance = 0.0f;
        int location = 0;
        if (!grid->FindNearestTriangle(position, 1.0f, s, t, distance, location, false))
            return -1.0f;
        largest = std::max(largest, distance);
    }
    return largest;
}

}   // namespace orvena::test
