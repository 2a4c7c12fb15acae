// Measures of a mesh: volume, surface area and Euler characteristic (the
// shared mesh utilities, behind the guard for corner indices outside the
// points), the oriented plane of a loop, clouds of triangle normals and the
// per-triangle wall thickness table.

#include <omp.h>

#include <atomic>
#include <cstdint>
#include <exception>

#include "core/CCalcFitPlane.h"
#include "core/CCancelException.h"
#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CObjPtCloud.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVAMeshGrid.h"

float CORVAMeshFunc::ComputeVolume(const CObjTriMesh& mesh) const
{
    return orvena::mesh::HasValidCorners(mesh) ? orvena::objects::ComputeVolume(mesh) : 0.0f;
}

float CORVAMeshFunc::ComputeSurfaceArea(const CObjTriMesh& mesh) const
{
    return orvena::mesh::HasValidCorners(mesh) ? orvena::objects::ComputeSurfaceArea(mesh) : 0.0f;
}

int CORVAMeshFunc::ComputeEulerCharacteristic(const CObjTriMesh& mesh) const
{
    return orvena::mesh::HasValidCorners(mesh) ? orvena::objects::ComputeEulerCharacteristic(mesh) : 0;
}

int CORVAMeshFunc::FitPlaneToLoop(const CObjTriMesh& mesh, CObjPtCloud& loop, float* centre, float* normal)
{
    float fitCentre[3], fitNormal[3];
    CCalcFitPlane fit;
    if (fit.FitPlane(loop, fitCentre, fitNormal) != 0)
        return -1;
    // The fit gives the plane but no sense of turning: the triangles from
    // each point to its successor and the point half the loop ahead do.
    const std::vector<CORVAPt>& p = loop.m_vPoints;
    const size_t n = p.size();
    const size_t half = n / 2;
    float sum[3] = {0.0f, 0.0f, 0.0f};
    for (size_t i = 0; i + 1 < n; ++i) {
        float triangleNormal[3];
        mesh.ComputeNormalOfPoints(p[i + 1], p[i], p[(half + i) % n], triangleNormal);
        for (int a = 0; a < 3; ++a)
            sum[a] += triangleNormal[a];
    }
    if (m_MathCore.Normalize(sum[0], sum[1], sum[2]) != 0)
        return -1;
    const float sign = fitNormal[0] * sum[0] + fitNormal[1] * sum[1] + fitNormal[2] * sum[2] < 0.0f ? -1.0f : 1.0f;
    for (int a = 0; a < 3; ++a) {
        centre[a] = fitCentre[a];
        normal[a] = sign * fitNormal[a];
    }
    return 0;
}

void CORVAMeshFunc::GetNormalCloud(CObjTriMesh& mesh, CObjPtCloud& cloud, float radius)
{
    if (!orvena::mesh::HasValidCorners(mesh))
        return;
    if (radius < 0.0f) {
        for (const CORVAMeshTri& tri : mesh.m_vTriangles) {
            CORVAPt point;
            point.x = tri.nx;
            point.y = tri.ny;
            point.z = tri.nz;
            cloud.m_vPoints.push_back(point);
        }
        return;
    }
    // Tag 1: may join a region. The region search clears the tags it takes,
    // so each region's tags go back to 1 before the next triangle's search.
    for (CORVAMeshTri& tri : mesh.m_vTriangles)
        tri.tag = 1;
    for (CORVAPt& point : mesh.m_vPoints)
        point.tag = 1;
    mesh.EnsureMeshEdges();
    std::vector<CORVAPt*> vertices;
    std::vector<CORVAMeshTri*> region;
    CCalcFitPlane fit;
    const float third = 1.0f / 3.0f;
    for (CORVAMeshTri& tri : mesh.m_vTriangles) {
        vertices.clear();
        region.clear();
        mesh.CollectRegionAroundTriangle(&tri, vertices, region, radius);
        float centre[3], normal[3];
        const bool fitted = fit.FitPlaneToPointList(vertices, centre, normal) == 0;
        for (CORVAMeshTri* t : region)
            t->tag = 1;
        for (CORVAPt* v : vertices)
            v->tag = 1;
        if (!fitted)
            continue;
        if (normal[0] * tri.nx + normal[1] * tri.ny + normal[2] * tri.nz < 0.0f)
            for (float& c : normal)
                c = -c;
        const CORVAPt& A = mesh.m_vPoints[tri.i0];
        const CORVAPt& B = mesh.m_vPoints[tri.i1];
        const CORVAPt& C = mesh.m_vPoints[tri.i2];
        CORVAPt point;
        point.x = third * A.x + third * B.x + third * C.x;
        point.y = third * A.y + third * B.y + third * C.y;
        point.z = third * A.z + third * B.z + third * C.z;
        point.nx = normal[0];
        point.ny = normal[1];
        point.nz = normal[2];
        cloud.m_vPoints.push_back(point);
    }
}

int CORVAMeshFunc::ComputeTriangleThickness(CObjTriMesh& mesh, float limit, std::vector<float>& table)
{
    const int n = mesh.GetNumTriangles();
    table.assign(static_cast<size_t>(n), limit + 1.0f);
    if (!orvena::mesh::HasValidCorners(mesh))
        return ThicknessFailed;
    if (n == 0)
        return 0;
    ScopedStopwatch stopwatch(m_pMonitor, "Filling distance table");
    mesh.ComputeBoundingBox();
    const CORVAMeshGrid* grid = mesh.GetMeshGrid(mesh.GetAverageEdgeLength());
    ScopedEchoOff echoOff(m_pMonitor);

    // 0 while the loop runs; 2 after a cancel, 3 after any other exception.
    // Every iteration reads it first, so the team stops soon after either.
    std::atomic<int> status{0};
    int64_t done = 0;
    CORVAApp* app = m_pApp;
    const CORVAMeshTri* triangles = mesh.m_vTriangles.data();
    float* out = table.data();
    const float near2 = 0.001f;
    const int forced = orvena::objects::GetMeshLoopThreadOverride();
    const int threads = forced > 0 ? forced : (n < CObjTriMesh::ParallelThreshold ? 1 : omp_get_max_threads());
    // The finished triangles reach the shared counter in batches: a critical
    // section per triangle (a segment takes about a microsecond) would
    // serialise the team.
    constexpr int ProgressBatch = 64;
#pragma omp parallel num_threads(threads)
    {
        int pending = 0;
#pragma omp for schedule(static)
        for (int i = 0; i < n; ++i) {
            if (status.load() != 0)
                continue;
            try {
                const CORVAMeshTri& tri = triangles[i];
                float g[3];
                mesh.GetTriangleCenter(i, g);
                const float nrm[3] = {tri.nx, tri.ny, tri.nz};
                // Into the material: against the normal, from just below the surface.
                const float start[3] = {g[0] - 0.001f * nrm[0], g[1] - 0.001f * nrm[1], g[2] - 0.001f * nrm[2]};
                const float end[3] = {g[0] - limit * nrm[0], g[1] - limit * nrm[1], g[2] - limit * nrm[2]};
                int hit = -1;
                float crossing[3];
                if (grid->IntersectSegmentFirst(start, end, hit, crossing, nullptr) == 0) {
                    const float d[3] = {crossing[0] - start[0], crossing[1] - start[1], crossing[2] - start[2]};
                    const float d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
                    if (d2 >= near2)
                        out[i] = d2;
                }
                if (++pending == ProgressBatch || i == n - 1) {
                    int64_t count;
#pragma omp critical(orvena_thickness_progress)
                    {
                        done += pending;
                        count = done;
                    }
                    pending = 0;
                    if (omp_get_thread_num() == 0)
                        ThrowIfCancelled(app, static_cast<int>(count * 1000 / n));
                }
            } catch (const CCancelException&) {
                status.store(2);
            } catch (...) {
                status.store(3);
            }
        }
    }
    const int result = status.load();
    if (result != 0) {
        stopwatch.Cancel();
        return result == 2 ? ThicknessCancelled : ThicknessFailed;
    }
    return 0;
}
