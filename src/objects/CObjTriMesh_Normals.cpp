// Face, vertex and crease normals of the mesh.

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/BlockSlots.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjTriMesh.h"
#include "objects/LoopGrain.h"
#include "objects/MeshIncidence.h"
#include "objects/MeshObjectUtils.h"

using orvena::objects::MeshLoopThreads;
namespace LoopGrain = orvena::objects::LoopGrain;

namespace {

// Faces around a vertex more than 30° apart get per-corner normals.
constexpr float CreaseCosine = 0.8660254f;

// Whether two of the faces differ by more than the crease angle.
bool IsCreaseVertex(CORVAMeshTri* const* list, int count)
{
    for (int a = 0; a < count; ++a) {
        for (int b = a + 1; b < count; ++b) {
            const float dot = list[a]->nx * list[b]->nx + list[a]->ny * list[b]->ny + list[a]->nz * list[b]->nz;
            if (dot < CreaseCosine)
                return true;
        }
    }
    return false;
}

}   // namespace

void CObjTriMesh::ComputeNormalOfPoints(const CORVAPt& p0, const CORVAPt& p1, const CORVAPt& p2, float* normal) const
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
#pragma omp parallel for schedule(static) num_threads(MeshLoopThreads(size_t(nT), LoopGrain::TriangleNormals))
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
    ComputeVertexNormals(MeshLoopThreads(m_vTriangles.size(), LoopGrain::VertexNormals));
}

void CObjTriMesh::ComputeVertexNormals(int threads)
{
    const int64_t nP = static_cast<int64_t>(m_vPoints.size());
    const int64_t nT = static_cast<int64_t>(m_vTriangles.size());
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
#pragma omp parallel for schedule(dynamic, orvena::objects::detail::VertexChunk(nP, threads)) num_threads(threads)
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

void CObjTriMesh::UpdateNormalsFromAdjacency()
{
    ComputeTriangleNormals();
    ComputeVertexNormalsFromAdjacency();
}

void CObjTriMesh::ComputeVertexNormalsFromAdjacency()
{
    const CORVAMeshEdges* edges = m_pMeshEdges.get();
    const int64_t nP = static_cast<int64_t>(m_vPoints.size());
    const int threads = MeshLoopThreads(static_cast<size_t>(nP), LoopGrain::NormalsFromAdjacency);
    // The triangles of the vertex a few rows on are asked for while this
    // vertex sums its own: their reads overlap instead of queueing.
    constexpr int64_t RowsAhead = 16;
#pragma omp parallel for schedule(dynamic, orvena::objects::detail::VertexChunk(nP, threads)) num_threads(threads)
    for (int64_t v = 0; v < nP; ++v) {
        if (v + RowsAhead < nP) {
            CORVAMeshTri* const* ahead = nullptr;
            const int aheadCount = edges->GetVertexTriangleList(static_cast<int>(v + RowsAhead), ahead);
            for (int k = 0; k < aheadCount; ++k)
                __builtin_prefetch(&ahead[k]->nx);
        }
        CORVAMeshTri* const* list = nullptr;
        const int count = edges->GetVertexTriangleList(static_cast<int>(v), list);
        orvena::objects::detail::SetNormalFromTriangles(*m_pMathCore, list, count, m_vPoints[v]);
    }
}

void CObjTriMesh::UpdateVertexNormals(const std::vector<int32_t>& vertices)
{
    ComputeTriangleNormals();
    // The vertex lists come from the adjacency; build it rather than fail.
    EnsureMeshEdges();
    const CORVAMeshEdges* edges = m_pMeshEdges.get();
    const int64_t n = static_cast<int64_t>(vertices.size());
#pragma omp parallel for schedule(static) num_threads(MeshLoopThreads(static_cast <size_t>(n)))
    for (int64_t i = 0; i < n; ++i) {
        const int32_t v = vertices[i];
        CORVAMeshTri* const* list = nullptr;
        const int count = edges->GetVertexTriangleList(v, list);
        orvena::objects::detail::SetNormalFromTriangles(*m_pMathCore, list, count, m_vPoints[v]);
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

// The tables hold, for every corner of a crease vertex, the area-weighted
// normal of the faces around the vertex within the crease angle of the
// corner's face, listed in corner order (triangle × 3 + slot). A triangle
// that names a crease vertex twice gets that normal twice, at the first of
// the two slots. Vertices are classified on many threads, then triangles are
// taken in blocks: each block counts its rows, and after a prefix sum writes
// them at their final place, so the tables are those of one ordered pass.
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
    const int64_t nP = static_cast<int64_t>(m_vPoints.size());
    const int64_t nT = static_cast<int64_t>(m_vTriangles.size());
    if (nT == 0)
        return;
    const int threads = MeshLoopThreads(static_cast<size_t>(nT), LoopGrain::CreaseNormals);

    constexpr int64_t BlockSize = 4096;
    const int64_t nBlocks = (nT + BlockSize - 1) / BlockSize;
    std::unique_ptr<uint8_t[]> crease(new uint8_t[static_cast<size_t>(nP)]);
    // Areas of the triangles with a crease corner (the others stay unset).
    std::unique_ptr<float[]> areas(new float[static_cast<size_t>(nT)]);
    auto isCrease = [&crease](int32_t v) { return crease[static_cast<size_t>(v)] != 0; };

#pragma omp parallel for schedule(dynamic, orvena::objects::detail::VertexChunk(nP, threads)) num_threads(threads)
    for (int64_t v = 0; v < nP; ++v) {
        CORVAMeshTri* const* list = nullptr;
        const int count = edges->GetVertexTriangleList(static_cast<int>(v), list);
        crease[static_cast<size_t>(v)] = IsCreaseVertex(list, count) ? 1 : 0;
    }
    // Per block: its crease triangles and its normals.
    using orvena::core::BlockCounts;
    orvena::core::CountAndPlace(
        threads, nBlocks, BlockCounts<2>{0, 0}, orvena::core::SlotOrder::KindsApart,
        [&](int64_t b) {
            int64_t tris = 0, normals = 0;
            for (int64_t t = b * BlockSize; t < std::min(nT, (b + 1) * BlockSize); ++t) {
                const CORVAMeshTri& tri = base[t];
                const int k = isCrease(tri.i0) + isCrease(tri.i1) + isCrease(tri.i2);
                if (k == 0)
                    continue;
                ++tris;
                normals += k;
                areas[static_cast<size_t>(t)] =
                    m_pMathCore->ComputeTriangleArea(&m_vPoints[tri.i0].x, &m_vPoints[tri.i1].x, &m_vPoints[tri.i2].x);
            }
            return BlockCounts<2>{tris, normals};
        },
        [&](const std::vector<BlockCounts<2>>& slots) {
            m_vCreaseTriangles.resize(static_cast<size_t>(slots.back()[0]));
            m_vCreaseCorners.resize(3 * static_cast<size_t>(slots.back()[0]));
            m_vCreaseNormals.resize(3 * static_cast<size_t>(slots.back()[1]));
        },
        [&](int64_t b, const BlockCounts<2>& at) {
            auto row = static_cast<size_t>(at[0]);
            auto triple = static_cast<int32_t>(at[1]);
            for (int64_t t = b * BlockSize; t < std::min(nT, (b + 1) * BlockSize); ++t) {
                const CORVAMeshTri& T = base[t];
                if (!isCrease(T.i0) && !isCrease(T.i1) && !isCrease(T.i2))
                    continue;
                m_vCreaseTriangles[row] = static_cast<int32_t>(t);
                int32_t* corners = &m_vCreaseCorners[3 * row];
                corners[0] = corners[1] = corners[2] = -1;
                for (int s = 0; s < 3; ++s) {
                    const int32_t v = T.Corner(s);
                    if (!isCrease(v) || T.CornerSlot(v) != s)
                        continue;
                    CORVAMeshTri* const* list = nullptr;
                    const int count = edges->GetVertexTriangleList(v, list);
                    float n[3] = {0.0f, 0.0f, 0.0f};
                    for (int m = 0; m < count; ++m) {
                        const CORVAMeshTri& M = *list[m];
                        const float dot = T.nx * M.nx + T.ny * M.ny + T.nz * M.nz;
                        if (dot >= CreaseCosine) {
                            const float area = areas[static_cast<size_t>(list[m] - base)];
                            n[0] += area * M.nx;
                            n[1] += area * M.ny;
                            n[2] += area * M.nz;
                        }
                    }
                    m_pMathCore->Normalize(n[0], n[1], n[2]);
                    // One normal per time the triangle names v, as v's list
                    // holds it once per time.
                    const int times = (T.i0 == v) + (T.i1 == v) + (T.i2 == v);
                    for (int k = 0; k < times; ++k) {
                        std::copy_n(n, 3, &m_vCreaseNormals[3 * static_cast<size_t>(triple)]);
                        corners[s] = triple++;
                    }
                }
                ++row;
            }
        });
}
