// Trimming a library crown copy at its join curve and selecting crown
// vertices near a curve or a point set. Nearest-point queries go through
// cloud grids of 3 average point distances.

#include <cmath>
#include <vector>

#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVACloudGrid.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "restorations/telescopic/CCastTelCrown.h"
#include "restorations/telescopic/TelCrownShellSteps.h"

namespace {

// The trim keeps clear of the curve by this distance, and by this height
// above the nearest curve point (mm).
constexpr float TrimClearance = 1.0f;
constexpr float TrimHeight = 0.5f;
constexpr int TrimCurvePoints = 100;
// Vertices this near the excluded cloud are never selected (mm).
constexpr float ExcludedReach = 0.2f;
// The normal snap: the ray starts this far behind the vertex, reaches at
// most this far, and the vertex lands this far outside (mm).
constexpr float SnapBack = 0.002f;
constexpr float SnapReach = 0.5f;
constexpr float SnapClearance = 0.01f;
constexpr float TagReach = 2.0f;

// The cloud's grid with cells of 3 average point distances; a cloud too
// small for a point distance gets cells of `fallback`.
CORVACloudGrid* GridOf(CObjPtCloud& cloud, float fallback)
{
    const float spacing = cloud.GetAveragePointDistance();
    return cloud.GetCloudGrid(spacing > 0.0f ? 3.0f * spacing : std::fmax(fallback, 0.01f));
}

// Index of a point returned by the cloud's grid, -1 when it is not one of
// the cloud's points.
int IndexIn(const CObjPtCloud& cloud, const CORVAPt* p)
{
    if (!p || cloud.m_vPoints.empty())
        return -1;
    const auto index = p - cloud.m_vPoints.data();
    return index >= 0 && index < static_cast<long>(cloud.m_vPoints.size()) ? static_cast<int>(index) : -1;
}

// The zone tests' distance of the point to the mesh.
float ZoneDistance(const float* point, CObjTriMesh& mesh)
{
    return telcrown::DistanceToPiece(telcrown::PieceGrid(mesh), point);
}

}   // namespace

void CCastTelCrown::TrimAtCurve(CObjTriMesh& mesh, const CObjPtCloud& curve)
{
    for (CORVAMeshTri& tri : mesh.m_vTriangles)
        tri.tag = (tri.tag & 1) - 1;
    mesh.PurgeDeletedTriangles();

    CObjPtCloud samples;
    if (curve.GetNumPoints() > 0)
        CORVAPtCloudFunc().ResampleClosedPolylineByCount(curve, samples, TrimCurvePoints);
    for (CORVAPt& v : mesh.m_vPoints) {
        const CORVAPt* nearest = samples.FindNearestPoint(v.x, v.y, v.z);
        bool marked = false;
        if (nearest) {
            const float d[3] = {v.x - nearest->x, v.y - nearest->y, v.z - nearest->z};
            marked = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) < TrimClearance || d[2] < TrimHeight;
        }
        v.tag = marked ? -1 : 0;
    }
    for (CORVAMeshTri& tri : mesh.m_vTriangles) {
        const bool allMarked = mesh.m_vPoints[static_cast<size_t>(tri.i0)].tag < 0 &&
                               mesh.m_vPoints[static_cast<size_t>(tri.i1)].tag < 0 &&
                               mesh.m_vPoints[static_cast<size_t>(tri.i2)].tag < 0;
        tri.tag = allMarked ? -1 : 0;
    }
    mesh.PurgeDeletedTriangles();
    if (mesh.GetNumTriangles() > 0)
        CORVAMeshFunc().ClearSingleVertexConnections(mesh, mesh);
    mesh.ComputeBoundingBox();
}

void CCastTelCrown::CollectVerticesNearCloud(CObjTriMesh& mesh, CObjPtCloud& cloud, float distance,
                                             std::vector<CORVAPt*>& vertices)
{
    if (cloud.GetNumPoints() == 0 || !(distance >= 0.0f))
        return;
    const CORVACloudGrid* grid = GridOf(cloud, distance);
    if (!grid)
        return;
    for (CORVAPt& v : mesh.m_vPoints)
        if (grid->FindNearestPoint(v.x, v.y, v.z, distance))
            vertices.push_back(&v);
}

void CCastTelCrown::CollectRegionAlongCurve(CObjTriMesh& mesh, const CObjPtCloud& curve, CObjPtCloud& excluded,
                                            float radius, std::vector<CORVAPt*>& vertices)
{
    vertices.clear();
    const size_t n = mesh.m_vPoints.size();
    if (n == 0 || curve.GetNumPoints() == 0 || !(radius > 0.0f))
        return;
    CObjPtCloud cloud;
    CORVAEditFunc().CopyMeshPointsToCloud(mesh, cloud);
    const CORVACloudGrid* grid = GridOf(cloud, radius);
    if (!grid)
        return;

    std::vector<CORVAPt*> blockedList;
    CollectVerticesNearCloud(mesh, excluded, ExcludedReach, blockedList);
    std::vector<char> blocked(n, 0), seed(n, 0), selected(n, 0);
    for (const CORVAPt* p : blockedList)
        blocked[static_cast<size_t>(p - mesh.m_vPoints.data())] = 1;
    for (const CORVAPt& c : curve.m_vPoints) {
        const int index = IndexIn(cloud, grid->FindNearestPoint(c.x, c.y, c.z, radius));
        if (index >= 0)
            seed[static_cast<size_t>(index)] = 1;
    }

    for (CORVAPt& v : mesh.m_vPoints)
        v.tag = 1;
    for (CORVAMeshTri& tri : mesh.m_vTriangles)
        tri.tag = 1;
    std::vector<CORVAPt*> region;
    std::vector<CORVAMeshTri*> triangles;
    for (CORVAMeshTri& tri : mesh.m_vTriangles) {
        if (!seed[static_cast<size_t>(tri.i0)] && !seed[static_cast<size_t>(tri.i1)] &&
            !seed[static_cast<size_t>(tri.i2)])
            continue;
        region.clear();
        triangles.clear();
        mesh.CollectRegionAroundTriangle(&tri, region, triangles, radius);
        for (const CORVAPt* p : region) {
            const size_t index = static_cast<size_t>(p - mesh.m_vPoints.data());
            if (!blocked[index])
                selected[index] = 1;
        }
    }
    for (size_t i = 0; i < n; ++i)
        if (selected[i])
            vertices.push_back(&mesh.m_vPoints[i]);
}

int CCastTelCrown::ClassifyZone(const float* point, CObjTriMesh& a, CObjTriMesh& b, CObjTriMesh& c)
{
    const float da = ZoneDistance(point, a);
    const float db = ZoneDistance(point, b);
    const float dc = ZoneDistance(point, c);
    // The spacing zones' rule: a tie goes to the later mesh.
    return static_cast<int>(telcrown::ZoneOfDistances(da, db, dc));
}

int CCastTelCrown::IsNearerToSecond(const float* point, CObjTriMesh& a, CObjTriMesh& b)
{
    return ZoneDistance(point, b) <= ZoneDistance(point, a) ? 1 : 0;
}

void CCastTelCrown::SnapAlongNormals(CObjTriMesh& mesh, CObjTriMesh& other)
{
    if (other.GetNumTriangles() == 0)
        return;
    const CORVAMeshGrid* grid = other.GetMeshGrid(other.GetAverageEdgeLength());
    if (!grid)
        return;
    for (CORVAPt& p : mesh.m_vPoints) {
        const float n[3] = {p.nx, p.ny, p.nz};
        if (std::fabs(n[0] * n[0] + n[1] * n[1] + n[2] * n[2] - 1.0f) > 1e-3f)
            continue;
        const float start[3] = {p.x - SnapBack * n[0], p.y - SnapBack * n[1], p.z - SnapBack * n[2]};
        int triangle = -1;
        float hit[3];
        const float distance = grid->IntersectRay(start, n, triangle, hit, nullptr);
        if (triangle < 0 || distance < 0.0f || distance > SnapReach)
            continue;
        const CORVAMeshTri& t = other.m_vTriangles[static_cast<size_t>(triangle)];
        if (t.nx * n[0] + t.ny * n[1] + t.nz * n[2] < 0.0f)
            continue;
        p.x = hit[0] + SnapClearance * n[0];
        p.y = hit[1] + SnapClearance * n[1];
        p.z = hit[2] + SnapClearance * n[2];
    }
    mesh.ComputeBoundingBox();
    mesh.UpdateNormals(false);
    mesh.DeleteMeshGrid();
}

void CCastTelCrown::CopyNearestVertexTags(CObjTriMesh& mesh, CObjTriMesh& target)
{
    CObjPtCloud cloud;
    CORVAEditFunc().CopyMeshPointsToCloud(mesh, cloud);
    if (cloud.GetNumPoints() == 0)
        return;
    const CORVACloudGrid* grid = GridOf(cloud, TagReach);
    if (!grid)
        return;
    // The grid holds a copy of the source: each target vertex reads only it
    // and writes its own tag.
    const int n = target.GetNumPoints();
#pragma omp parallel for schedule(static) num_threads(orvena::objects::MeshLoopThreads(n))
    for (int i = 0; i < n; ++i) {
        CORVAPt& v = target.m_vPoints[static_cast<size_t>(i)];
        if (const CORVAPt* nearest = grid->FindNearestPoint(v.x, v.y, v.z, TagReach))
            v.tag = nearest->tag;
    }
}

int CCastTelCrown::CopyPointsRaised(const CObjPtCloud& cloud, float height, CObjPtCloud& out)
{
    // The source may be the output itself.
    const std::vector<CORVAPt> points = cloud.m_vPoints;
    out.Clear();
    out.ReservePoints(static_cast<int>(points.size()));
    for (const CORVAPt& p : points) {
        const float raised[3] = {p.x, p.y, p.z + height};
        out.AddPoint(CORVAPt::At(raised));
    }
    out.ComputeBoundingBox();
    return 0;
}
