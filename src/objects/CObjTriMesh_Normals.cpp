// Face, vertex and crease normals of the mesh.

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "objects/CObjTriMesh.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/LoopGrain.h"
#include "objects/MeshIncidence.h"
#include "objects/MeshObjectUtils.h"

using orvena::objects::MeshLoopThreads;
namespace LoopGrain = orvena::objects::LoopGrain;

namespace {

// Faces around a vertex more than 30° apart get per-corner normals.
constexpr float CreaseCosine = 0.8660254f;

struct CreaseRecord {
    int32_t corner;   // triangle * 3 + slot
    float n[3];
};

}   // namespace

void CObjTriMesh::ComputeNormalOfPoints(const CORVAPt& p0, const CORVAPt& p1, const CORVAPt& p2,
                                        float* normal) const
{
    const float a[3] = {p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
    const float b[3] = {p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
    m_pMathCore->CrossProduct(a, b, normal);
    m_pMathCore->Normalize(normal[0], normal[1], normal[2]);
}

void CObjTriMesh::ComputeTriangleNormalAt(int triangle, float* normal) const
{
    const CORVAMeshTri& tri = m_vTriangles[triangle];
    ComputeNormalOfPoints(m_vPoints[tri.i0], m_vPoints[tri.i1], m_vPoints[tri.i2], normal);
}

float CObjTriMesh::GetTriangleCenter(int triangle, float* out) const
{
    const CORVAMeshTri& tri = m_vTriangles[triangle];
    const CORVAPt& p0 = m_vPoints[tri.i0];
    const CORVAPt& p1 = m_vPoints[tri.i1];
    const CORVAPt& p2 = m_vPoints[tri.i2];
    out[0] = (p0.x + p1.x + p2.x) / 3.0f;
    out[1] = (p0.y + p1.y + p2.y) / 3.0f;
    out[2] = (p0.z + p1.z + p2.z) / 3.0f;
    return out[0];
}

void CObjTriMesh::ComputeTriangleNormals()
{
    const int64_t nT = static_cast<int64_t>(m_vTriangles.size());
#pragma omp parallel for schedule(static) num_threads(MeshLoopThreads(static_cast<size_t>(nT), LoopGrain::TriangleNormals))
    for (int64_t t = 0; t < nT; ++t) {
        CORVAMeshTri& tri = m_vTriangles[t];
        float n[3];
        ComputeNormalOfPoints(m_vPoints[tri.i0], m_vPoints[tri.i1], m_vPoints[tri.i2], n);
        tri.nx = n[0];
        tri.ny = n[1];
        tri.nz = n[2];
    }
}

// Each vertex sums the normals of its triangles in ascending triangle order,
// exactly the float additions of a single pass over the triangles, so the
// result is the same for any number of threads. One thread makes that pass;
// several build the vertex -> triangle lists (ascending) and let every vertex
// gather its own sum, so no thread writes another's vertex.
void CObjTriMesh::ComputeVertexNormals()
{
    const int64_t nP = static_cast<int64_t>(m_vPoints.size());
    const int64_t nT = static_cast<int64_t>(m_vTriangles.size());
    const int threads = MeshLoopThreads(static_cast<size_t>(nT), LoopGrain::VertexNormals);
    if (threads <= 1) {
        for (CORVAPt& p : m_vPoints)
            p.nx = p.ny = p.nz = 0.0f;
        for (const CORVAMeshTri& tri : m_vTriangles) {
            for (int k = 0; k < 3; ++k) {
                CORVAPt& p = m_vPoints[tri.Corner(k)];
                p.nx += tri.nx;
                p.ny += tri.ny;
                p.nz += tri.nz;
            }
        }
        for (CORVAPt& p : m_vPoints)
            m_pMathCore->Normalize(p.nx, p.ny, p.nz);
        return;
    }

    // Left uninitialised: the build writes every entry. 4 bytes per vertex
    // and 12 per triangle, released on return.
    std::unique_ptr<int32_t[]> offsets(new int32_t[static_cast<size_t>(nP) + 1]);
    std::unique_ptr<int32_t[]> rows(new int32_t[3 * static_cast<size_t>(nT)]);
    const CORVAMeshTri* triangles = m_vTriangles.data();
    orvena::objects::detail::BuildVertexIncidence(triangles, nT, nP, threads, offsets.get(), rows.get(),
                                                  [](int64_t t) { return static_cast<int32_t>(t); });
    const int32_t* start = offsets.get();
    const int32_t* list = rows.get();
#pragma omp parallel for schedule(dynamic, orvena::objects::detail::IncidenceChunk) num_threads(threads)
    for (int64_t v = 0; v < nP; ++v) {
        const int32_t* first = list + start[v];
        const int32_t* last = list + start[v + 1];
        float sx = 0.0f, sy = 0.0f, sz = 0.0f;
        for (const int32_t* it = first; it < last; ++it) {
            const CORVAMeshTri& tri = triangles[*it];
            sx += tri.nx;
            sy += tri.ny;
            sz += tri.nz;
        }
        m_pMathCore->Normalize(sx, sy, sz);
        CORVAPt& p = m_vPoints[v];
        p.nx = sx;
        p.ny = sy;
        p.nz = sz;
    }
}

void CObjTriMesh::UpdateNormals(bool withCreases)
{
    ComputeTriangleNormals();
    ComputeVertexNormals();
    if (withCreases)
        ComputeCreaseNormals();
}

void CObjTriMesh::UpdateVertexNormals(const std::vector<int32_t>& vertices)
{
    ComputeTriangleNormals();
    // The vertex lists come from the adjacency; build it rather than fail.
    EnsureMeshEdges();
    const CORVAMeshEdges* edges = m_pMeshEdges.get();
    const int64_t n = static_cast<int64_t>(vertices.size());
#pragma omp parallel for schedule(static) num_threads(omp_get_num_procs())
    for (int64_t i = 0; i < n; ++i) {
        const int32_t v = vertices[i];
        CORVAMeshTri* const* list = nullptr;
        const int count = edges->GetVertexTriangleList(v, list);
        float sx = 0.0f, sy = 0.0f, sz = 0.0f;
        for (int k = 0; k < count; ++k) {
            sx += list[k]->nx;
            sy += list[k]->ny;
            sz += list[k]->nz;
        }
        m_pMathCore->Normalize(sx, sy, sz);
        CORVAPt& p = m_vPoints[v];
        p.nx = sx;
        p.ny = sy;
        p.nz = sz;
    }
    // Shade with vertex normals alone until the crease normals are rebuilt.
    m_vCreaseTriangles.clear();
    m_vCreaseNormals.clear();
    m_vCreaseCorners.clear();
}

void CObjTriMesh::UpdateNormalsOfTriangles(const std::vector<int32_t>& triangles)
{
    for (int32_t t : triangles) {
        const CORVAMeshTri& tri = m_vTriangles[t];
        for (int k = 0; k < 3; ++k) {
            CORVAPt& p = m_vPoints[tri.Corner(k)];
            p.nx = p.ny = p.nz = 0.0f;
        }
    }
    for (int32_t t : triangles) {
        CORVAMeshTri& tri = m_vTriangles[t];
        float n[3];
        ComputeTriangleNormalAt(t, n);
        tri.nx = n[0];
        tri.ny = n[1];
        tri.nz = n[2];
        for (int k = 0; k < 3; ++k) {
            CORVAPt& p = m_vPoints[tri.Corner(k)];
            p.nx += n[0];
            p.ny += n[1];
            p.nz += n[2];
        }
    }
    for (int32_t t : triangles) {
        const CORVAMeshTri& tri = m_vTriangles[t];
        for (int k = 0; k < 3; ++k) {
            CORVAPt& p = m_vPoints[tri.Corner(k)];
            m_pMathCore->Normalize(p.nx, p.ny, p.nz);
        }
    }
    m_vCreaseTriangles.clear();
    m_vCreaseNormals.clear();
    m_vCreaseCorners.clear();
}

void CObjTriMesh::ComputeVertexNormalAt(int vertex, float* normal)
{
    EnsureMeshEdges();
    CORVAMeshTri* const* list = nullptr;
    const int count = m_pMeshEdges->GetVertexTriangleList(vertex, list);
    float s[3] = {0.0f, 0.0f, 0.0f};
    for (int k = 0; k < count; ++k) {
        s[0] += list[k]->nx;
        s[1] += list[k]->ny;
        s[2] += list[k]->nz;
    }
    m_pMathCore->Normalize(s[0], s[1], s[2]);
    std::copy_n(s, 3, normal);
}

void CObjTriMesh::ComputeMeanNormalOfVertices(const std::vector<int32_t>& vertices, float* normal) const
{
    float s[3] = {0.0f, 0.0f, 0.0f};
    for (int32_t v : vertices) {
        const CORVAPt& p = m_vPoints[v];
        s[0] += p.nx;
        s[1] += p.ny;
        s[2] += p.nz;
    }
    m_pMathCore->Normalize(s[0], s[1], s[2]);
    std::copy_n(s, 3, normal);
}

void CObjTriMesh::ComputeCreaseNormals()
{
    // Draw-flag bit 4 (colour modes 4 to 7) keeps the tables as they are.
    if (m_cDrawFlags & 4)
        return;
    m_vCreaseTriangles.clear();
    m_vCreaseNormals.clear();
    m_vCreaseCorners.clear();
    m_bCreaseNormalsValid = true;
    EnsureMeshEdges();
    const CORVAMeshEdges* edges = m_pMeshEdges.get();
    const CORVAMeshTri* base = m_vTriangles.data();

    std::vector<CreaseRecord> records;
    std::vector<float> areas;
    const int nP = static_cast<int>(m_vPoints.size());
    for (int v = 0; v < nP; ++v) {
        CORVAMeshTri* const* list = nullptr;
        const int count = edges->GetVertexTriangleList(v, list);
        bool crease = false;
        for (int a = 0; a < count && !crease; ++a) {
            for (int b = a + 1; b < count; ++b) {
                const float dot = list[a]->nx * list[b]->nx + list[a]->ny * list[b]->ny + list[a]->nz * list[b]->nz;
                if (dot < CreaseCosine) {
                    crease = true;
                    break;
                }
            }
        }
        if (!crease)
            continue;
        areas.resize(static_cast<size_t>(count));
        for (int m = 0; m < count; ++m) {
            const CORVAMeshTri& tri = *list[m];
            areas[m] = m_pMathCore->ComputeTriangleArea(&m_vPoints[tri.i0].x, &m_vPoints[tri.i1].x,
                                                        &m_vPoints[tri.i2].x);
        }
        for (int a = 0; a < count; ++a) {
            const CORVAMeshTri& T = *list[a];
            float s[3] = {0.0f, 0.0f, 0.0f};
            for (int m = 0; m < count; ++m) {
                const CORVAMeshTri& M = *list[m];
                const float dot = T.nx * M.nx + T.ny * M.ny + T.nz * M.nz;
                if (dot >= CreaseCosine) {
                    s[0] += areas[m] * M.nx;
                    s[1] += areas[m] * M.ny;
                    s[2] += areas[m] * M.nz;
                }
            }
            m_pMathCore->Normalize(s[0], s[1], s[2]);
            const int32_t t = static_cast<int32_t>(list[a] - base);
            records.push_back({t * 3 + T.CornerSlot(v), {s[0], s[1], s[2]}});
        }
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const CreaseRecord& a, const CreaseRecord& b) { return a.corner < b.corner; });
    int32_t previous = -1;
    for (const CreaseRecord& r : records) {
        const int32_t t = r.corner / 3;
        if (t != previous) {
            m_vCreaseTriangles.push_back(t);
            m_vCreaseCorners.insert(m_vCreaseCorners.end(), 3, -1);
            previous = t;
        }
        m_vCreaseCorners[m_vCreaseCorners.size() - 3 + r.corner % 3] =
            static_cast<int32_t>(m_vCreaseNormals.size() / 3);
        m_vCreaseNormals.insert(m_vCreaseNormals.end(), r.n, r.n + 3);
    }
}
