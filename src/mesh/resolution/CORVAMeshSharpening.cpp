#include "mesh/resolution/CORVAMeshSharpening.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <utility>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/resolution/DependentPasses.h"
#include "mesh/resolution/SharpeningSupport.h"
#include "mesh/topology/CORVAHalfEdgeStructure.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVAMeshGrid.h"

using orvena::mesh::passes::CChunkDependencies;
using orvena::mesh::passes::ChunkDependenciesOf;
using orvena::mesh::passes::RunPasses;
using orvena::mesh::sharpening::FinishFilteredMesh;
using orvena::mesh::sharpening::ReadStatus;
using orvena::mesh::sharpening::SetFailed;

namespace {

// Elements from which one more thread pays in the passes: a normal pass costs
// about a dozen neighbour reads per triangle, a vertex pass about six
// triangle reads per vertex.
constexpr size_t NormalPassGrain = 2048;
constexpr size_t VertexPassGrain = 1024;
constexpr size_t NeighbourGrain = 4096;
constexpr float OneThird = 1.0f / 3.0f;

// The triangles around each movable vertex, as the vertex passes read them:
// for movable vertex k, entries [offset[k], offset[k + 1]) of (slot, b, c)
// with b and c the other two corners in the triangle's order. A vertex whose
// walk fails, or finds no live triangle, has no entries and stays put.
struct CVertexFans {
    std::vector<int64_t> offset;
    std::vector<int32_t> entries;
};

typedef float Float4 __attribute__((vector_size(16)));
typedef int32_t Int4 __attribute__((vector_size(16)));

// Floats per normal in the pass buffers: x, y, z and one unused, so that a
// normal is one 16-byte load.
constexpr size_t NormalStride = 4;

inline Float4 LoadNormal(const float* from, size_t i)
{
    Float4 v;
    __builtin_memcpy(&v, from + NormalStride * i, sizeof v);
    return v;
}

// x, y and z lanes of four normals a, b, c, d.
__attribute__((always_inline)) inline void Transpose(Float4 a, Float4 b, Float4 c, Float4 d, Float4& x, Float4& y,
                                                     Float4& z)
{
    const Int4 low = {0, 4, 1, 5}, high = {2, 6, 3, 7}, first2 = {0, 1, 4, 5}, second2 = {2, 3, 6, 7};
    const Float4 ab = __builtin_shuffle(a, b, low), cd = __builtin_shuffle(c, d, low);
    const Float4 abz = __builtin_shuffle(a, b, high), cdz = __builtin_shuffle(c, d, high);
    x = __builtin_shuffle(ab, cd, first2);
    y = __builtin_shuffle(ab, cd, second2);
    z = __builtin_shuffle(abz, cdz, first2);
}

// Adds one neighbour per lane: w·m with w = (n·m - T)² where that is not
// negative and the lane is live, else w = 0 (which leaves the sum exactly as
// it was). By reference so that the eight-lane loop can use it too.
template <class V, class I>
__attribute__((always_inline)) inline void AddNeighbour(const V& nx, const V& ny, const V& nz, const V& mx, const V& my,
                                                        const V& mz, const I& live, const V& limit, const V& zero,
                                                        V& sx, V& sy, V& sz)
{
    const V d = nx * mx + ny * my + nz * mz - limit;
    const I counts = live & ~(d < zero);
    const V w = reinterpret_cast<V>(reinterpret_cast<I>(d * d) & counts);
    sx += w * mx;
    sy += w * my;
    sz += w * mz;
}

// Writes the lanes' sums normalised as the normals of triangles i, i + 1, ...
template <int Lanes, class V>
__attribute__((always_inline)) inline void StoreNormals(const V& sx, const V& sy, const V& sz,
                                                        const CORVAMathCore& math, float* to, int64_t i)
{
    for (int q = 0; q < Lanes; ++q) {
        float x = sx[q], y = sy[q], z = sz[q];
        math.Normalize(x, y, z);
        float* out = to + NormalStride * static_cast<size_t>(i + q);
        out[0] = x;
        out[1] = y;
        out[2] = z;
    }
}

typedef float Float8 __attribute__((vector_size(32)));
typedef int32_t Int8 __attribute__((vector_size(32)));

__attribute__((target("avx2"), always_inline)) inline Float8 Join(Float4 low, Float4 high)
{
    return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7);
}

// The x, y and z lanes of the eight normals at m.
__attribute__((target("avx2"), always_inline)) inline void Gather8(const float* from, const size_t* m, Float8& x,
                                                                   Float8& y, Float8& z)
{
    Float4 x0, y0, z0, x1, y1, z1;
    Transpose(LoadNormal(from, m[0]), LoadNormal(from, m[1]), LoadNormal(from, m[2]), LoadNormal(from, m[3]), x0, y0,
              z0);
    Transpose(LoadNormal(from, m[4]), LoadNormal(from, m[5]), LoadNormal(from, m[6]), LoadNormal(from, m[7]), x1, y1,
              z1);
    x = Join(x0, x1);
    y = Join(y0, y1);
    z = Join(z0, z1);
}

// The four-lane loop of FilterNormalsOfRange on eight lanes (the processor's
// 32-byte vectors): each lane adds its own neighbours in the same order and
// with the same operations (no fused multiply-adds), so the bits are those
// of the narrower loops. Returns the first triangle it left for them.
__attribute__((target("avx2"))) int64_t FilterNormalsOfRange8(const float* from, float* to, const int32_t* neighbours,
                                                              const int32_t* starts, const int32_t* ends, float T,
                                                              const CORVAMathCore& math, int64_t begin, int64_t end)
{
    const Float8 limit = {T, T, T, T, T, T, T, T};
    const Float8 zero = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    int64_t i = begin;
    for (; i + 8 <= end; i += 8) {
        // A lane past the end of its neighbourhood reads its last neighbour
        // again (its own index where it has none) and adds w = 0.
        size_t own[8];
        int32_t ownIndex[8];
        const int32_t* list[8];
        Int8 length;
        int32_t last[8];
        int32_t longest = 0;
        for (int q = 0; q < 8; ++q) {
            own[q] = static_cast<size_t>(i + q);
            ownIndex[q] = static_cast<int32_t>(i + q);
            length[q] = ends[i + q] - starts[i + q];
            list[q] = length[q] > 0 ? neighbours + starts[i + q] : ownIndex + q;
            last[q] = std::max(length[q] - 1, 0);
            longest = std::max(longest, length[q]);
        }
        Float8 nx, ny, nz;
        Gather8(from, own, nx, ny, nz);
        Float8 sx = zero, sy = zero, sz = zero;
        for (int32_t j = 0; j < longest; ++j) {
            size_t m[8];
            for (int q = 0; q < 8; ++q)
                m[q] = static_cast<size_t>(list[q][std::min(j, last[q])]);
            const Int8 step = {j, j, j, j, j, j, j, j};
            const Int8 live = step < length;
            Float8 mx, my, mz;
            Gather8(from, m, mx, my, mz);
            AddNeighbour(nx, ny, nz, mx, my, mz, live, limit, zero, sx, sy, sz);
        }
        StoreNormals<8>(sx, sy, sz, math, to, i);
    }
    return i;
}

// One normal pass over triangles begin .. end - 1: each new normal is the
// normalised sum of w·n_j over the neighbourhood in its order, with
// w = (n_i·n_j - T)² where that difference is not negative, all read from
// `from` (NormalStride floats per triangle). Four triangles go through the
// vector lanes side by side, each lane adding its own neighbours in the same
// order and with the same operations as the single-triangle loop, so both
// give the same bits; a lane past the end of its neighbourhood, or at a
// neighbour that does not count, adds w = 0, which leaves the sum exactly as
// it was. The four neighbours' normals are loaded whole and turned into
// their x, y and z lanes by shuffles. Where the processor has 32-byte
// vectors, eight triangles go side by side first (FilterNormalsOfRange8).
void FilterNormalsOfRange(const float* from, float* to, const int32_t* neighbours, const int32_t* starts,
                          const int32_t* ends, float T, const CORVAMathCore& math, int64_t begin, int64_t end)
{
    const Float4 limit = {T, T, T, T};
    const Float4 zero = {0.0f, 0.0f, 0.0f, 0.0f};
    static const bool eightLanes = __builtin_cpu_supports("avx2");
    int64_t i = begin;
    if (eightLanes)
        i = FilterNormalsOfRange8(from, to, neighbours, starts, ends, T, math, begin, end);
    for (; i + 4 <= end; i += 4) {
        Float4 nx, ny, nz;
        Transpose(LoadNormal(from, static_cast<size_t>(i)), LoadNormal(from, static_cast<size_t>(i + 1)),
                  LoadNormal(from, static_cast<size_t>(i + 2)), LoadNormal(from, static_cast<size_t>(i + 3)), nx, ny,
                  nz);
        int32_t first[4], length[4];
        int32_t longest = 0;
        for (int q = 0; q < 4; ++q) {
            first[q] = starts[i + q];
            length[q] = ends[i + q] - first[q];
            longest = std::max(longest, length[q]);
        }
        Float4 sx = zero, sy = zero, sz = zero;
        for (int32_t j = 0; j < longest; ++j) {
            size_t m[4];
            Int4 live;
            for (int q = 0; q < 4; ++q) {
                const bool in = j < length[q];
                m[q] = static_cast<size_t>(in ? neighbours[first[q] + j] : static_cast<int32_t>(i + q));
                live[q] = in ? -1 : 0;
            }
            Float4 mx, my, mz;
            Transpose(LoadNormal(from, m[0]), LoadNormal(from, m[1]), LoadNormal(from, m[2]), LoadNormal(from, m[3]),
                      mx, my, mz);
            AddNeighbour(nx, ny, nz, mx, my, mz, live, limit, zero, sx, sy, sz);
        }
        StoreNormals<4>(sx, sy, sz, math, to, i);
    }
    for (; i < end; ++i) {
        const float* ni = from + NormalStride * static_cast<size_t>(i);
        float sx = 0.0f, sy = 0.0f, sz = 0.0f;
        for (int32_t j = starts[i]; j < ends[i]; ++j) {
            const float* nj = from + NormalStride * static_cast<size_t>(neighbours[j]);
            const float d = ni[0] * nj[0] + ni[1] * nj[1] + ni[2] * nj[2] - T;
            if (d < 0.0f)
                continue;
            const float w = d * d;
            sx += w * nj[0];
            sy += w * nj[1];
            sz += w * nj[2];
        }
        math.Normalize(sx, sy, sz);
        float* out = to + NormalStride * static_cast<size_t>(i);
        out[0] = sx;
        out[1] = sy;
        out[2] = sz;
    }
}

// Fills `fans` for the movable vertices; -1 when a body failed. Two walks
// per vertex (count, then fill) keep the entries in vertex order whatever the
// team.
int BuildVertexFans(const CORVAHalfEdgeStructure& structure, const std::vector<int32_t>& movable, int threads,
                    CVertexFans& fans)
{
    const int64_t m = static_cast<int64_t>(movable.size());
    fans.offset.assign(static_cast<size_t>(m) + 1, 0);
    int status = 0;
#pragma omp parallel num_threads(threads)
    {
        std::vector<CHalfEdge*> walk;
#pragma omp for schedule(static)
        for (int64_t k = 0; k < m; ++k) {
            if (ReadStatus(status) != 0)
                continue;
            try {
                walk.clear();
                const CHalfEdgeVertex* v = structure.GetVertex(movable[static_cast<size_t>(k)]);
                const bool ok = v->outgoing && structure.GetVertexLiveHalfEdges(v, walk) == 0;
                fans.offset[static_cast<size_t>(k) + 1] = ok ? static_cast<int64_t>(walk.size()) : 0;
            } catch (...) {
                SetFailed(status);
            }
        }
    }
    if (status != 0)
        return -1;
    for (size_t k = 0; k < static_cast<size_t>(m); ++k)
        fans.offset[k + 1] += fans.offset[k];
    try {
        fans.entries.resize(3 * static_cast<size_t>(fans.offset.back()));
    } catch (...) {
        return -1;
    }

#pragma omp parallel num_threads(threads)
    {
        std::vector<CHalfEdge*> walk;
#pragma omp for schedule(static)
        for (int64_t k = 0; k < m; ++k) {
            const size_t first = static_cast<size_t>(fans.offset[static_cast<size_t>(k)]);
            const size_t count = static_cast<size_t>(fans.offset[static_cast<size_t>(k) + 1]) - first;
            if (count == 0 || ReadStatus(status) != 0)
                continue;
            try {
                walk.clear();
                structure.GetVertexLiveHalfEdges(structure.GetVertex(movable[static_cast<size_t>(k)]), walk);
                int32_t* out = &fans.entries[3 * first];
                for (size_t i = 0; i < count; ++i) {
                    const CHalfEdge* t = walk[i];
                    out[3 * i] = structure.GetHalfEdgeIndex(t) / 3;
                    out[3 * i + 1] = structure.GetVertexIndex(t->vertex);
                    out[3 * i + 2] = structure.GetVertexIndex(structure.NextHalfEdge(t)->vertex);
                }
            } catch (...) {
                SetFailed(status);
            }
        }
    }
    return status;
}

// The limit of the vertex update: a position farther than maxDisplacement
// from where the vertex started is pulled back to within maxDisplacement of
// the nearest point of the surface as it was (or of the start, where the
// grid finds no triangle within reach).
void LimitDisplacement(const CORVAMeshGrid& grid, const CObjTriMesh& mesh, const float* start, float maxDisplacement,
                       float* p)
{
    const float dx = p[0] - start[0], dy = p[1] - start[1], dz = p[2] - start[2];
    const float moved = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (moved < maxDisplacement)
        return;
    float s = 0.0f, t = 0.0f, distance = 0.0f;
    int location = 0;
    const CORVAMeshTri* tri = grid.FindNearestTriangle(p, moved + 0.001f, s, t, distance, location, false);
    float foot[3] = {start[0], start[1], start[2]};
    if (tri) {
        const CORVAPt& a = mesh.m_vPoints[static_cast<size_t>(tri->i0)];
        const CORVAPt& b = mesh.m_vPoints[static_cast<size_t>(tri->i1)];
        const CORVAPt& c = mesh.m_vPoints[static_cast<size_t>(tri->i2)];
        foot[0] = a.x + s * (b.x - a.x) + t * (c.x - a.x);
        foot[1] = a.y + s * (b.y - a.y) + t * (c.y - a.y);
        foot[2] = a.z + s * (b.z - a.z) + t * (c.z - a.z);
    }
    const float fx = p[0] - foot[0], fy = p[1] - foot[1], fz = p[2] - foot[2];
    const float off = std::sqrt(fx * fx + fy * fy + fz * fz);
    if (off <= maxDisplacement)
        return;
    const float scale = maxDisplacement / off;
    p[0] = foot[0] + fx * scale;
    p[1] = foot[1] + fy * scale;
    p[2] = foot[2] + fz * scale;
}

// One vertex pass: every movable vertex moves from its position in `from`
// by the mean of L·n over its triangles (n the target normal, L the signed
// distance along n from the vertex to the triangle's centroid), all read from
// `from`; the result goes to `to`. Movable vertices begin .. end - 1.
void MoveVertices(const CORVAHalfEdgeStructure& structure, const std::vector<int32_t>& movable, const CVertexFans& fans,
                  const float* x, float* y, const std::vector<float>& start, const CORVAMeshGrid* grid,
                  const CObjTriMesh& mesh, float maxDisplacement, int64_t begin, int64_t end)
{
    for (int64_t k = begin; k < end; ++k) {
        {
            const size_t v = static_cast<size_t>(movable[static_cast<size_t>(k)]);
            const float* xv = x + 3 * v;
            float p[3] = {xv[0], xv[1], xv[2]};
            const int64_t first = fans.offset[static_cast<size_t>(k)];
            const int64_t last = fans.offset[static_cast<size_t>(k) + 1];
            if (last > first) {
                float sum[3] = {0.0f, 0.0f, 0.0f};
                for (int64_t i = first; i < last; ++i) {
                    const int32_t* entry = &fans.entries[3 * static_cast<size_t>(i)];
                    const float* n = structure.GetTriangleNormal(entry[0]);
                    const float* b = x + 3 * static_cast<size_t>(entry[1]);
                    const float* c = x + 3 * static_cast<size_t>(entry[2]);
                    // centroid - x = ((b - x) + (c - x)) / 3, formed from the
                    // short edge vectors rather than from the coordinates,
                    // which lose digits far from the origin.
                    const float e[3] = {(b[0] - xv[0]) + (c[0] - xv[0]), (b[1] - xv[1]) + (c[1] - xv[1]),
                                        (b[2] - xv[2]) + (c[2] - xv[2])};
                    const float L = (n[0] * e[0] + n[1] * e[1] + n[2] * e[2]) * OneThird;
                    sum[0] += L * n[0];
                    sum[1] += L * n[1];
                    sum[2] += L * n[2];
                }
                const float count = static_cast<float>(last - first);
                p[0] = xv[0] + sum[0] / count;
                p[1] = xv[1] + sum[1] / count;
                p[2] = xv[2] + sum[2] / count;
                if (grid)
                    LimitDisplacement(*grid, mesh, &start[3 * v], maxDisplacement, p);
            }
            y[3 * v] = p[0];
            y[3 * v + 1] = p[1];
            y[3 * v + 2] = p[2];
        }
    }
}

inline void Position(const CHalfEdgeVertex* v, float* out)
{
    out[0] = v->x;
    out[1] = v->y;
    out[2] = v->z;
}

inline float SquaredDistance(const CHalfEdgeVertex* a, const CHalfEdgeVertex* b)
{
    const float dx = b->x - a->x, dy = b->y - a->y, dz = b->z - a->z;
    return dx * dx + dy * dy + dz * dz;
}

inline float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The neighbourhood of triangle i: the triangles around its three corners,
// in corner order and each vertex's ascending order, each kept the first time
// it is met (the triangle itself among them).
void GatherRing(const CORVAMeshEdges& edges, const std::vector<CORVAMeshTri>& triangles, size_t i,
                std::vector<int32_t>& ring)
{
    ring.clear();
    const CORVAMeshTri* base = triangles.data();
    const CORVAMeshTri& tri = triangles[i];
    for (int k = 0; k < 3; ++k) {
        CORVAMeshTri* const* list = nullptr;
        const int size = edges.GetVertexTriangleList(tri.Corner(k), list);
        for (int j = 0; j < size; ++j) {
            const int32_t t = static_cast<int32_t>(list[j] - base);
            if (std::find(ring.begin(), ring.end(), t) == ring.end())
                ring.push_back(t);
        }
    }
}

}   // namespace

CORVAMeshSharpening::CORVAMeshSharpening() {}

void CORVAMeshSharpening::GatherVertexRing(CObjTriMesh& mesh, int triangle, std::vector<int32_t>& out)
{
    const CORVAMeshEdges* edges = orvena::mesh::CurrentAdjacency(mesh);
    if (!edges || triangle < 0 || triangle >= mesh.GetNumTriangles())
        return;
    std::vector<int32_t> ring;
    GatherRing(*edges, mesh.m_vTriangles, static_cast<size_t>(triangle), ring);
    out.insert(out.end(), ring.begin(), ring.end());
}

CORVAMeshSharpening::~CORVAMeshSharpening() {}

void CORVAMeshSharpening::ShowStatus(const char* text)
{
    if (!m_showProgress)
        return;
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    app->SetStatusText(text, 0);
}

void CORVAMeshSharpening::ShowProgress(int permille)
{
    if (!m_showProgress)
        return;
    // The answer to Escape is not used: the filter has no cancel path.
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    app->SetProgress(permille);
}

int CORVAMeshSharpening::FilterMesh(const CObjTriMesh& source, float angle, int normalPasses, int vertexPasses,
                                    float maxDisplacement, CObjTriMesh& result)
{
    ScopedStopwatch watch(m_pMonitor, "Sun filter");
    result = source;
    if (FilterFaceNormals(result, angle, normalPasses) != 0) {
        watch.Cancel();
        return -1;
    }
    for (CORVAPt& p : result.m_vPoints)
        p.tag = 1;
    if (UpdateVertices(result, vertexPasses, maxDisplacement, false) != 0) {
        watch.Cancel();
        return -1;
    }
    FinishFilteredMesh(result);
    watch.Stop();
    return 0;
}

int CORVAMeshSharpening::FilterFaceNormals(CObjTriMesh& mesh, float angle, int passes)
{
    ScopedStopwatch whole(m_pMonitor, "Filtering normals");
    const float T = std::cos(angle);
    ShowStatus("Calculating neighbors...");

    const CORVAMeshEdges* edges = nullptr;
    {
        ScopedStopwatch edgeWatch(m_pMonitor, "Edges");
        edges = orvena::mesh::EnsureAdjacency(mesh);
        if (!edges) {
            // A corner outside the points: no neighbourhood can be read.
            edgeWatch.Cancel();
            whole.Cancel();
            return -1;
        }
    }

    ScopedStopwatch neighbourWatch(m_pMonitor, "Neighbors");
    std::vector<CORVAMeshTri>& triangles = mesh.m_vTriangles;
    const size_t n = triangles.size();
    const int64_t count = static_cast<int64_t>(n);
    for (CORVAMeshTri& tri : triangles)
        tri.tag = 0;
    m_faceFlags.assign(n, 1);
    m_neighbourStart.assign(n, 0);
    m_neighbourEnd.assign(n, 0);
    m_neighbours.clear();
    int status = 0;
    {
        ScopedLoggingOff quiet(m_pMonitor);
        const int threads = orvena::objects::MeshLoopThreads(n, NeighbourGrain);
        std::vector<int64_t> offsets(n + 1, 0);
        // Twice over the triangles in contiguous blocks: first the sizes,
        // then, at the offsets these give, the indices. Thread 0 reports its
        // block's share as the progress of the whole.
#pragma omp parallel num_threads(threads)
        {
            const int64_t team = omp_get_num_threads();
            const int64_t me = omp_get_thread_num();
            const int64_t begin = count * me / team;
            const int64_t end = count * (me + 1) / team;
            std::vector<int32_t> ring;
            for (int phase = 0; phase < 2; ++phase) {
                for (int64_t i = begin; i < end; ++i) {
                    if (me == 0)
                        ShowProgress(static_cast<int>(500 * phase + 500 * (i - begin) / (end - begin)));
                    if (ReadStatus(status) != 0)
                        break;
                    try {
                        GatherRing(*edges, triangles, static_cast<size_t>(i), ring);
                        if (phase == 0)
                            offsets[static_cast<size_t>(i) + 1] = static_cast<int64_t>(ring.size());
                        else
                            std::copy(ring.begin(), ring.end(), &m_neighbours[static_cast<size_t>(offsets[i])]);
                    } catch (...) {
                        SetFailed(status);
                    }
                }
#pragma omp barrier
#pragma omp single
                {
                    if (phase == 0 && ReadStatus(status) == 0) {
                        for (size_t i = 0; i < n; ++i)
                            offsets[i + 1] += offsets[i];
                        try {
                            m_neighbours.resize(static_cast<size_t>(offsets[n]));
                        } catch (...) {
                            SetFailed(status);
                        }
                    }
                }
            }
        }
        for (size_t i = 0; i < n; ++i) {
            m_neighbourStart[i] = static_cast<int32_t>(offsets[i]);
            m_neighbourEnd[i] = static_cast<int32_t>(offsets[i + 1]);
        }
    }
    if (status != 0) {
        m_neighbours.clear();
        std::fill(m_neighbourStart.begin(), m_neighbourStart.end(), 0);
        std::fill(m_neighbourEnd.begin(), m_neighbourEnd.end(), 0);
        CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
        app->SetProgress(0);
        neighbourWatch.Cancel();
        whole.Cancel();
        return -1;
    }
    ShowProgress(0);
    ShowStatus("Updating normals...");
    neighbourWatch.Stop();

    // Two flat copies of the normals (NormalStride floats each): pass k reads
    // one and writes the other, so every triangle sees the normals of the
    // pass before. All passes run in one team; the barrier closing each pass
    // orders them.
    ScopedStopwatch normalWatch(m_pMonitor, "Normals");
    std::vector<float> buffers[2] = {std::vector<float>(NormalStride * n, 0.0f),
                                     std::vector<float>(NormalStride * n, 0.0f)};
    for (size_t i = 0; i < n; ++i) {
        buffers[0][NormalStride * i] = triangles[i].nx;
        buffers[0][NormalStride * i + 1] = triangles[i].ny;
        buffers[0][NormalStride * i + 2] = triangles[i].nz;
    }
    const int32_t* neighbours = m_neighbours.data();
    const int32_t* starts = m_neighbourStart.data();
    const int32_t* ends = m_neighbourEnd.data();
    const CORVAMathCore& math = m_MathCore;
    int completed = 0;
    {
        ScopedLoggingOff quiet(m_pMonitor);
        const int threads = orvena::objects::MeshLoopThreads(n, NormalPassGrain);
        auto pass = [&](int k, int64_t begin, int64_t end) {
            FilterNormalsOfRange(buffers[k % 2].data(), buffers[(k + 1) % 2].data(), neighbours, starts, ends, T, math,
                                 begin, end);
        };
        auto report = [&](int k) { ShowProgress(static_cast<int>(1000LL * k / passes)); };
        const CChunkDependencies dependencies = ChunkDependenciesOf(count, threads, [&](int64_t i, auto&& visit) {
            for (int32_t j = starts[i]; j < ends[i]; ++j)
                visit(neighbours[j]);
        });
        status = RunPasses(threads, count, dependencies, 0, passes, pass, report, completed);
    }
    // After a failed pass the triangles keep the normals of the last whole
    // pass.
    const std::vector<float>& result = buffers[completed % 2];
    for (size_t i = 0; i < n; ++i) {
        triangles[i].nx = result[NormalStride * i];
        triangles[i].ny = result[NormalStride * i + 1];
        triangles[i].nz = result[NormalStride * i + 2];
    }
    if (status != 0) {
        CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
        app->SetProgress(0);
        normalWatch.Cancel();
        whole.Cancel();
        return -1;
    }
    ShowProgress(0);
    normalWatch.Stop();
    whole.Stop();
    return 0;
}

int CORVAMeshSharpening::UpdateVertices(CObjTriMesh& mesh, int passes, float maxDisplacement, bool repair)
{
    ScopedStopwatch watch(m_pMonitor, "Vertex update");
    ShowStatus("Updating vertices...");

    CORVAHalfEdgeStructure structure;
    // Current adjacency for the build; a mesh with a corner outside its
    // points gives no structure and stays as it is.
    if (orvena::mesh::EnsureAdjacency(mesh))
        structure.BuildFromMesh(mesh);
    const int nV = structure.GetNumVertices();
    const int nSlots = structure.GetNumSlots();
    if (nV == 0 || nSlots == 0) {
        watch.Cancel();
        return 0;
    }

    std::vector<CHalfEdge*> repairList;
    const int flagged = std::min(nSlots, static_cast<int>(m_faceFlags.size()));
    for (int t = 0; t < flagged; ++t) {
        if (m_faceFlags[static_cast<size_t>(t)] == 0)
            continue;
        for (int k = 0; k < 3; ++k)
            repairList.push_back(structure.GetHalfEdge(3 * t + k));
    }
    std::vector<int32_t> movable;
    for (int v = 0; v < nV; ++v) {
        if (structure.GetVertex(v)->tag != 0)
            movable.push_back(v);
    }

    std::vector<float> current(3 * static_cast<size_t>(nV));
    for (int v = 0; v < nV; ++v)
        Position(structure.GetVertex(v), &current[3 * static_cast<size_t>(v)]);
    std::vector<float> next = current;
    std::vector<float> start;
    const CORVAMeshGrid* grid = nullptr;
    if (maxDisplacement > 0.0f) {
        start = current;
        const float cell = 3.0f * mesh.GetAverageEdgeLength();
        mesh.ComputeBoundingBox();
        grid = mesh.GetMeshGrid(cell);
    }
    auto storePositions = [&](const std::vector<float>& positions) {
        for (int v = 0; v < nV; ++v)
            structure.SetVertexPosition(v, &positions[3 * static_cast<size_t>(v)]);
    };

    const int threads = orvena::objects::MeshLoopThreads(movable.size(), VertexPassGrain);
    auto isRepairPass = [&](int pass) { return repair && (pass % RepairInterval == 0 || pass == passes - 1); };
    // Two flat copies of the positions: pass g reads buffers[g % 2] and writes
    // the other, so every vertex sees the positions of the pass before.
    std::vector<float>* buffers[2] = {&current, &next};
    CVertexFans fans;
    bool fansCurrent = false;
    // Each vertex's place among the movable ones (-1 for one that stays: its
    // position is the same in both buffers and never waited for).
    std::vector<int32_t> movableIndex(static_cast<size_t>(nV), -1);
    for (size_t k = 0; k < movable.size(); ++k)
        movableIndex[static_cast<size_t>(movable[k])] = static_cast<int32_t>(k);
    CChunkDependencies dependencies;
    int pass = 0;
    while (pass < passes) {
        if (isRepairPass(pass)) {
            storePositions(*buffers[pass % 2]);
            const int needles = RemoveNeedles(structure, repairList, NeedleRatio);
            if (m_pMonitor)
                m_pMonitor->LogFormat("  removed %d needles\n", needles);
            const int caps = RemoveCaps(structure, repairList, CapAngleRad);
            if (m_pMonitor)
                m_pMonitor->LogFormat("  removed %d caps\n", caps);
            const int folds = RemoveFoldOvers(structure, repairList, CapAngleRad);
            if (m_pMonitor)
                m_pMonitor->LogFormat("  removed %d fold-overs\n", folds);
            if (needles + caps + folds > 0)
                fansCurrent = false;
        }
        // The passes up to the next repair run in one team.
        int last = pass + 1;
        while (last < passes && !isRepairPass(last))
            ++last;
        int status = 0;
        int completed = 0;
        {
            ScopedLoggingOff quiet(m_pMonitor);
            if (!fansCurrent) {
                status = BuildVertexFans(structure, movable, threads, fans);
                fansCurrent = status == 0;
                if (fansCurrent)
                    dependencies = ChunkDependenciesOf(
                        static_cast<int64_t>(movable.size()), threads, [&](int64_t k, auto&& visit) {
                            for (int64_t i = fans.offset[static_cast<size_t>(k)];
                                 i < fans.offset[static_cast<size_t>(k) + 1]; ++i)
                                for (int corner = 1; corner <= 2; ++corner) {
                                    const int32_t j = movableIndex[static_cast<size_t>(
                                        fans.entries[3 * static_cast<size_t>(i) + static_cast<size_t>(corner)])];
                                    if (j >= 0)
                                        visit(j);
                                }
                        });
            }
            if (status == 0) {
                auto move = [&](int g, int64_t begin, int64_t end) {
                    MoveVertices(structure, movable, fans, buffers[g % 2]->data(), buffers[(g + 1) % 2]->data(), start,
                                 grid, mesh, maxDisplacement, begin, end);
                };
                // Progress g / (P - 1); a single pass shows 0.
                auto report = [&](int g) { ShowProgress(static_cast<int>(1000LL * g / std::max(passes - 1, 1))); };
                status = RunPasses(threads, static_cast<int64_t>(movable.size()), dependencies, pass, last, move,
                                   report, completed);
            }
        }
        if (status != 0) {
            CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
            app->SetProgress(0);
            watch.Cancel();
            return -1;
        }
        pass += completed;
    }

    storePositions(*buffers[passes > 0 ? passes % 2 : 0]);
    mesh.Clear();
    structure.WriteToMesh(mesh);
    ShowProgress(0);
    watch.Stop();
    return 0;
}

int CORVAMeshSharpening::RemoveNeedles(CORVAHalfEdgeStructure& structure, const std::vector<CHalfEdge*>& list,
                                       float ratio)
{
    // h runs from C to A in triangle (A, B, C): a needle when it is shorter
    // than `ratio` times one of the other two edges.
    const float r2 = ratio * ratio;
    std::vector<CHalfEdge*> needles;
    for (CHalfEdge* h : list) {
        if (!h->vertex)
            continue;
        const CHalfEdge* nh = structure.NextHalfEdge(h);
        const CHalfEdgeVertex* A = h->vertex;
        const CHalfEdgeVertex* B = nh->vertex;
        const CHalfEdgeVertex* C = structure.NextHalfEdge(nh)->vertex;
        if (!B || !C)
            continue;
        const float ca2 = SquaredDistance(C, A);
        if (r2 * SquaredDistance(A, B) > ca2 || r2 * SquaredDistance(B, C) > ca2)
            needles.push_back(h);
    }
    int count = 0;
    std::vector<CHalfEdge*> changed;
    const std::vector<float> noNormals;
    for (CHalfEdge* h : needles) {
        if (!h->vertex || structure.CanCollapseEdge(h, 0) != 0)
            continue;
        changed.clear();
        structure.CollapseEdge(h, changed, noNormals);
        ++count;
    }
    return count;
}

int CORVAMeshSharpening::RemoveCaps(CORVAHalfEdgeStructure& structure, const std::vector<CHalfEdge*>& list, float angle)
{
    int count = 0;
    for (CHalfEdge* h : list) {
        if (!h->vertex || !h->opposite || !h->opposite->vertex)
            continue;
        const CHalfEdge* nh = structure.NextHalfEdge(h);
        const CHalfEdgeVertex* B = nh->vertex;
        const CHalfEdgeVertex* C = structure.NextHalfEdge(nh)->vertex;
        if (!B || !C)
            continue;
        float a[3], b[3], c[3];
        Position(h->vertex, a);
        Position(B, b);
        Position(C, c);
        if (m_MathCore.AngleAtVertex(a, b, c) < angle)
            continue;
        if (structure.FlipEdge(h) == 0)
            ++count;
        // Flipped or not, the triangle of h takes the target of its
        // neighbour across h.
        const float* across = structure.GetTriangleNormal(structure.GetHalfEdgeIndex(h->opposite) / 3);
        const float copy[3] = {across[0], across[1], across[2]};
        structure.SetTriangleNormal(structure.GetHalfEdgeIndex(h) / 3, copy);
    }
    return count;
}

int CORVAMeshSharpening::RemoveFoldOvers(CORVAHalfEdgeStructure& structure, const std::vector<CHalfEdge*>& list,
                                         float angle)
{
    const float limit = std::cos(angle);
    // The target of a new triangle (the one of half-edge x, with geometric
    // normal geo): the target of the triangle across next(x), or of the one
    // across the half-edge after it where that agrees better with geo, or geo
    // itself when neither exists.
    auto assignTarget = [&structure](CHalfEdge* x, const float* geo) {
        float value[3] = {geo[0], geo[1], geo[2]};
        const CHalfEdge* first = structure.NextHalfEdge(x)->opposite;
        const CHalfEdge* second = structure.PrevHalfEdge(x)->opposite;
        bool haveFirst = false;
        float firstDot = 0.0f;
        if (first && first->vertex) {
            const float* n = structure.GetTriangleNormal(structure.GetHalfEdgeIndex(first) / 3);
            std::copy(n, n + 3, value);
            haveFirst = true;
            firstDot = Dot(n, geo);
        }
        if (second && second->vertex) {
            const float* n = structure.GetTriangleNormal(structure.GetHalfEdgeIndex(second) / 3);
            if (!haveFirst || Dot(n, geo) > firstDot)
                std::copy(n, n + 3, value);
        }
        structure.SetTriangleNormal(structure.GetHalfEdgeIndex(x) / 3, value);
    };

    int count = 0;
    for (CHalfEdge* h : list) {
        if (!h->vertex || !structure.NextHalfEdge(h)->vertex)
            continue;
        CHalfEdge* r = h->opposite;
        if (!r || !r->vertex)
            continue;
        int from = -1, to = -1;
        structure.GetEdgeVertexIndices(h, from, to);
        if (from < 0 || to < 0 || from >= to)
            continue;
        const CHalfEdgeVertex* third = structure.NextHalfEdge(h)->vertex;
        const CHalfEdgeVertex* fourth = structure.NextHalfEdge(r)->vertex;
        if (!fourth)
            continue;
        float po[3], pt[3], p3[3], p4[3];
        Position(structure.GetVertex(from), po);
        Position(h->vertex, pt);
        Position(third, p3);
        Position(fourth, p4);
        float n1[3], n2[3];
        m_MathCore.ComputeTriangleNormal(po, pt, p3, n1);
        m_MathCore.ComputeTriangleNormal(pt, po, p4, n2);
        if (Dot(n1, n2) > limit)
            continue;
        if (structure.FlipEdge(h) != 0)
            continue;
        ++count;
        float geo[3];
        m_MathCore.ComputeTriangleNormal(p3, p4, pt, geo);
        assignTarget(h, geo);
        m_MathCore.ComputeTriangleNormal(p4, p3, po, geo);
        assignTarget(r, geo);
    }
    return count;
}
