#include "restorations/crownbridge/CTovak_ShapingFixtures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include <vector>

#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "restorations/crownbridge/CTovak_Tools.h"
#include "support/CrownShapeMeshes.h"
#include "support/CrownShapes.h"
#include "support/PointSets.h"

namespace orvena::test {

CORVAPt PointAt(float x, float y, float z, int tag) { return MakePt(x, y, z, 0.0f, 0.0f, 1.0f, tag); }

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
    MeshedCrownShape meshed;
    MakePonticMesh(meshed, meridians, rings);
    auto mesh = std::make_unique<CObjTriMesh>(meshed.mesh);
    PrepareMesh(*mesh);
    return mesh;
}

std::unique_ptr<CObjTriMesh> MakeClosedPonticMesh(int cells)
{
    // The six faces of a cube of N x N quads each, pushed onto an ellipsoid:
    // no vertex has a fan of more than six triangles. Grid place (a, b) of a
    // face is normal x N + u x (2a - N) + v x (2b - N) with u x v the face's
    // outward normal; shared edges give equal integer places, joined by key.
    const int n = std::max(1, cells);
    const int axes[6][3][3] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    const float semi[3] = {4.0f, 3.5f, 3.2f};
    auto mesh = std::make_unique<CObjTriMesh>();
    std::map<std::array<int, 3>, int32_t> index;
    const auto vertex = [&](const int* nrm, const int* u, const int* v, int a, int b) {
        std::array<int, 3> key;
        for (int c = 0; c < 3; ++c)
            key[static_cast<size_t>(c)] = nrm[c] * n + u[c] * (2 * a - n) + v[c] * (2 * b - n);
        const auto found = index.find(key);
        if (found != index.end())
            return found->second;
        const double len = std::sqrt(static_cast<double>(key[0]) * key[0] + static_cast<double>(key[1]) * key[1] +
                                     static_cast<double>(key[2]) * key[2]);
        float p[3];
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<float>(semi[c] * key[static_cast<size_t>(c)] / len);
        p[2] += semi[2];
        const int32_t id = mesh->GetNumPoints();
        mesh->AddVertex(CORVAPt::At(p));
        index.emplace(key, id);
        return id;
    };
    for (const auto& face : axes)
        for (int b = 0; b < n; ++b)
            for (int a = 0; a < n; ++a) {
                const int32_t p00 = vertex(face[0], face[1], face[2], a, b);
                const int32_t p10 = vertex(face[0], face[1], face[2], a + 1, b);
                const int32_t p11 = vertex(face[0], face[1], face[2], a + 1, b + 1);
                const int32_t p01 = vertex(face[0], face[1], face[2], a, b + 1);
                mesh->m_vTriangles.emplace_back(p00, p10, p11);
                mesh->m_vTriangles.emplace_back(p00, p11, p01);
            }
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
