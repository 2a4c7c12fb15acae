#include "objects/MeshObjectUtils.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>
#include <vector>

#include "objects/CObjTriMesh.h"

namespace orvena::objects {

namespace {

std::atomic<int> g_threadOverride{0};

}   // namespace

// One thread, or the whole team: the OpenMP runtime ends the pooled threads
// a smaller team leaves out and starts them anew (a system call and a fresh
// stack each) for the next larger team, so loops whose teams differ in size
// cost more in thread starts than the threads they leave idle.
int MeshLoopThreads(size_t count, size_t grain)
{
    const int forced = g_threadOverride.load(std::memory_order_relaxed);
    if (forced > 0)
        return forced;
    const size_t wanted = count / std::max<size_t>(grain, 1);
    if (wanted <= 1)
        return 1;
    return std::max(1, std::min(omp_get_num_procs(), omp_get_max_threads()));
}

int MeshLoopThreads(size_t count)
{
    const int forced = g_threadOverride.load(std::memory_order_relaxed);
    if (forced > 0)
        return forced;
    return count < static_cast<size_t>(CObjTriMesh::ParallelThreshold)
               ? 1
               : std::max(1, std::min(omp_get_num_procs(), omp_get_max_threads()));
}

void SetMeshLoopThreadOverride(int threads) { g_threadOverride.store(std::max(0, threads)); }

int GetMeshLoopThreadOverride() { return g_threadOverride.load(std::memory_order_relaxed); }

void InvertOrientation(CObjTriMesh& mesh)
{
    for (CORVAMeshTri& tri : mesh.m_vTriangles)
        std::swap(tri.i1, tri.i2);
    mesh.RebuildMeshEdges();
    mesh.UpdateNormals(false);
    // Crease normals belong to corner slots and point the old way: the next
    // draw computes them again.
    mesh.m_bCreaseNormalsValid = false;
}

int32_t ComputeEulerCharacteristic(const CObjTriMesh& mesh)
{
    std::vector<uint64_t> edges;
    edges.reserve(mesh.m_vTriangles.size() * 3);
    for (const CORVAMeshTri& tri : mesh.m_vTriangles) {
        for (int k = 0; k < 3; ++k) {
            uint32_t a = static_cast<uint32_t>(tri.Corner(k));
            uint32_t b = static_cast<uint32_t>(tri.Corner((k + 1) % 3));
            if (a > b)
                std::swap(a, b);
            edges.push_back((static_cast<uint64_t>(a) << 32) | b);
        }
    }
    std::sort(edges.begin(), edges.end());
    const size_t distinct = static_cast<size_t>(std::unique(edges.begin(), edges.end()) - edges.begin());
    return static_cast<int32_t>(mesh.m_vPoints.size()) - static_cast<int32_t>(distinct) +
           static_cast<int32_t>(mesh.m_vTriangles.size());
}

float ComputeSurfaceArea(const CObjTriMesh& mesh)
{
    float area = 0.0f;
    for (const CORVAMeshTri& tri : mesh.m_vTriangles)
        area += mesh.m_pMathCore->ComputeTriangleArea(&mesh.m_vPoints[tri.i0].x, &mesh.m_vPoints[tri.i1].x,
                                                      &mesh.m_vPoints[tri.i2].x);
    return area;
}

float ComputeVolume(const CObjTriMesh& mesh)
{
    if (mesh.m_vPoints.empty())
        return 0.0f;
    // Tetrahedra about the vertex centroid keep the products small.
    double c[3] = {0.0, 0.0, 0.0};
    for (const CORVAPt& p : mesh.m_vPoints) {
        c[0] += p.x;
        c[1] += p.y;
        c[2] += p.z;
    }
    const double n = static_cast<double>(mesh.m_vPoints.size());
    const float cx = static_cast<float>(c[0] / n), cy = static_cast<float>(c[1] / n), cz = static_cast<float>(c[2] / n);
    float sum = 0.0f;
    for (const CORVAMeshTri& tri : mesh.m_vTriangles) {
        const CORVAPt& p0 = mesh.m_vPoints[tri.i0];
        const CORVAPt& p1 = mesh.m_vPoints[tri.i1];
        const CORVAPt& p2 = mesh.m_vPoints[tri.i2];
        const float a[3] = {p0.x - cx, p0.y - cy, p0.z - cz};
        const float b[3] = {p1.x - cx, p1.y - cy, p1.z - cz};
        const float d[3] = {p2.x - cx, p2.y - cy, p2.z - cz};
        sum += mesh.m_pMathCore->Determinant3x3(a[0], a[1], a[2], b[0], b[1], b[2], d[0], d[1], d[2]);
    }
    return std::fabs(sum) / 6.0f;
}

}   // namespace orvena::objects
