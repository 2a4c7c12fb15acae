// One-step splitting of long edges, in four OpenMP loops over the triangles.
//
// The new points and triangles are laid out in input triangle order: loop 1
// counts each triangle's new points (on the edges it handles) and loop 3 its
// new triangles, and exclusive prefix sums of those counts give every
// triangle the place of its output, so loops 2 and 4 write without appending
// and one mesh comes out for any thread count. The critical section only
// adds the threads' partial totals.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/CORVAMonitor.h"
#include "mesh/resolution/CORVARefineMesh.h"
#include "mesh/resolution/EdgeCodes.h"
#include "mesh/topology/CORVAMeshConvexPolygon.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"

namespace {

// Triangles from which one more thread pays (bench/split_edges_bench: on
// jaws of 2k triangles 4 threads already run 2.5 times as fast as one, and
// from 5k on 16 are as fast as 4 or faster).
constexpr size_t SplitGrain = 512;
// Pieces of one edge beyond this mean a limit far too small for the mesh (or
// a corner that is not a number): the output could not be indexed.
constexpr float MaxPieces = 1.0e9f;

const float* Pos(const CObjTriMesh& mesh, int32_t v) { return &mesh.m_vPoints[v].x; }

float SquaredDistance(const float* a, const float* b)
{
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// The twin of c when it is the same edge running the other way in a
// neighbour that names t back; -1 at a border and for neighbours that are
// inconsistently oriented or one of several at a non-manifold edge, whose
// codes then each keep their own points instead of sharing them.
int32_t ValidTwin(const CObjTriMesh& mesh, const CORVAMeshEdges& edges, int32_t c)
{
    const int32_t t = c / 3, k = c % 3;
    const int32_t n = edges.GetNeighbourIndex(t, k);
    if (n < 0 || n >= mesh.GetNumTriangles())
        return -1;
    const int32_t d = orvena::mesh::ComputeTwinCode(mesh, c);
    const CORVAMeshTri& T = mesh.m_vTriangles[t];
    const CORVAMeshTri& N = mesh.m_vTriangles[n];
    const int32_t s = d % 3;
    if (N.Corner(s) != T.Corner((k + 1) % 3) || N.Corner((s + 1) % 3) != T.Corner(k))
        return -1;
    if (edges.GetNeighbourIndex(n, s) != t)
        return -1;
    return d;
}

// Whether code c (edge from v to w, twin d or -1) places the new points of
// its edge: an interior edge at the code running up in vertex index (the
// lower code for an edge from a vertex to itself), a border edge at its
// only code.
bool HandlesEdge(int32_t c, int32_t d, int32_t v, int32_t w) { return d < 0 || w > v || (w == v && c < d); }

// Pieces of an edge: max(1, ceil(length / limit)) in single precision; 0
// when the count is not a number or too large to index.
int32_t PiecesOf(const float* a, const float* b, float limit)
{
    const float q = std::ceil(std::sqrt(SquaredDistance(a, b)) / limit);
    if (!(q <= MaxPieces))
        return 0;
    return std::max(1, static_cast<int32_t>(q));
}

// Exclusive prefix sum of counts in place; the total.
int64_t ExclusiveScan(std::vector<int64_t>& counts)
{
    int64_t sum = 0;
    for (int64_t& c : counts) {
        const int64_t v = c;
        c = sum;
        sum += v;
    }
    return sum;
}

}   // namespace

int CORVARefineMesh::RegularizeStretchedTriangle(float* A, float* B, float* C, float limit) const
{
    const float limit2 = limit * limit;
    float* corners[3] = {A, B, C};
    int shortEdges = 0, shortEdge = -1;
    for (int k = 0; k < 3; ++k)
        if (SquaredDistance(corners[k], corners[(k + 1) % 3]) < limit2) {
            ++shortEdges;
            shortEdge = k;
        }
    if (shortEdges == 0)
        return NotStretched;
    if (shortEdges >= 2) {
        const float fixed[3][3] = {{0.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, {1.0f, 2.0f, 0.0f}};
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 3; ++i)
                corners[k][i] = fixed[k][i];
        return TwoShortEdges;
    }
    float* P = corners[shortEdge];
    float* Q = corners[(shortEdge + 1) % 3];
    const float* R = corners[(shortEdge + 2) % 3];
    const float M[3] = {(P[0] + Q[0]) / 2.0f, (P[1] + Q[1]) / 2.0f, (P[2] + Q[2]) / 2.0f};
    const float RM[3] = {R[0] - M[0], R[1] - M[1], R[2] - M[2]};
    // R - M is never zero here: both other edges are at least the limit long.
    float u[3] = {0.0f, 0.0f, 0.0f};
    m_MathCore.ComputePerpendicularVector(RM, u);
    const float h = limit / 2.0f;
    for (int i = 0; i < 3; ++i) {
        P[i] = M[i] + h * u[i];
        Q[i] = M[i] - h * u[i];
    }
    return OneShortEdge;
}

int CORVARefineMesh::SplitLongEdgesParallel(CObjTriMesh& in, CObjTriMesh& out, float limit, uint8_t border)
{
    // NaN counts as not positive.
    if (!(limit > 0.0f))
        return -1;
    if (&in == &out) {
        CObjTriMesh result;
        const int status = SplitLongEdgesParallel(in, result, limit, border);
        if (status == 0)
            out.SwapGeometry(result);
        return status;
    }

    // Tables made for another triangle vector are built anew; a corner
    // outside the points refuses the mesh.
    const CORVAMeshEdges* adjacency = orvena::mesh::EnsureAdjacency(in);
    if (!adjacency)
        return -1;
    const CORVAMeshEdges& edges = *adjacency;

    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    const bool logging = m_pMonitor ? m_pMonitor->m_bLogging.load() : false;
    if (m_pMonitor)
        m_pMonitor->m_bLogging = false;
    const auto restoreLogging = [&] {
        if (m_pMonitor)
            m_pMonitor->m_bLogging = logging;
    };

    const int32_t T = in.GetNumTriangles();
    const int32_t ptsIn = in.GetNumPoints();
    const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(T), SplitGrain);

    // Per code: the validated twin and, for the codes that handle their
    // edge, the pieces (0 for a border edge under the border flag).
    std::vector<int32_t> twins(3 * static_cast<size_t>(T));
    std::vector<int32_t> pieces(3 * static_cast<size_t>(T), 1);
    std::vector<int64_t> pointOffsets(static_cast<size_t>(T));
    int64_t newPoints = 0;
    // Triangles the new points add (twice on an interior edge), so that an
    // output too large to index is refused before out is touched.
    int64_t newTriangles = 0;
    int badPieces = 0;

    // Loop 1: new points per triangle and their total.
#pragma omp parallel num_threads(threads)
    {
        int64_t mine = 0, mineTriangles = 0;
        int bad = 0;
#pragma omp for schedule(static)
        for (int32_t t = 0; t < T; ++t) {
            const CORVAMeshTri& tri = in.m_vTriangles[t];
            int64_t count = 0;
            for (int k = 0; k < 3; ++k) {
                const int32_t c = 3 * t + k;
                const int32_t d = ValidTwin(in, edges, c);
                twins[c] = d;
                const int32_t v = tri.Corner(k), w = tri.Corner((k + 1) % 3);
                if (d < 0 && border == 1) {
                    pieces[c] = 0;
                    continue;
                }
                if (!HandlesEdge(c, d, v, w))
                    continue;
                const int32_t I = PiecesOf(Pos(in, v), Pos(in, w), limit);
                if (I == 0) {
                    ++bad;
                    continue;
                }
                pieces[c] = I;
                count += I - 1;
                mineTriangles += (d < 0 ? 1 : 2) * static_cast<int64_t>(I - 1);
            }
            pointOffsets[t] = count;
            mine += count;
        }
#pragma omp critical
        {
            newPoints += mine;
            newTriangles += mineTriangles;
            badPieces += bad;
        }
    }
    if (badPieces > 0 || newPoints > INT32_MAX - static_cast<int64_t>(ptsIn) || T + newTriangles > INT32_MAX / 3) {
        restoreLogging();
        return -1;
    }
    ExclusiveScan(pointOffsets);

    // The output: in's points, then the new ones.
    out.Clear();
    const int32_t pointTotal = ptsIn + static_cast<int32_t>(newPoints);
    out.m_vPoints.reserve(static_cast<size_t>(pointTotal));
    out.m_vPoints.assign(in.m_vPoints.begin(), in.m_vPoints.end());
    out.m_vPoints.resize(static_cast<size_t>(pointTotal));
    std::vector<int32_t> first(3 * static_cast<size_t>(T), 0), last(3 * static_cast<size_t>(T), 0);

    // Loop 2: the new points of each handled edge, and first / last of its
    // code and its twin.
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int32_t t = 0; t < T; ++t) {
        const CORVAMeshTri& tri = in.m_vTriangles[t];
        int32_t F = ptsIn + static_cast<int32_t>(pointOffsets[t]);
        for (int k = 0; k < 3; ++k) {
            const int32_t c = 3 * t + k, d = twins[c];
            if (pieces[c] == 0) {
                first[c] = last[c] = -1;
                continue;
            }
            const int32_t v = tri.Corner(k), w = tri.Corner((k + 1) % 3);
            if (!HandlesEdge(c, d, v, w))
                continue;
            const int32_t I = pieces[c];
            if (I < 2) {
                first[c] = last[c] = -1;
                if (d >= 0)
                    first[d] = last[d] = -1;
                continue;
            }
            const CORVAPt& Pv = in.m_vPoints[v];
            const CORVAPt& Pw = in.m_vPoints[w];
            for (int32_t m = 1; m < I; ++m) {
                const float s = static_cast<float>(m) / static_cast<float>(I);
                CORVAPt& p = out.m_vPoints[F + m - 1];
                p.x = Pv.x + s * (Pw.x - Pv.x);
                p.y = Pv.y + s * (Pw.y - Pv.y);
                p.z = Pv.z + s * (Pw.z - Pv.z);
                p.nx = (1.0f - s) * Pv.nx + s * Pw.nx;
                p.ny = (1.0f - s) * Pv.ny + s * Pw.ny;
                p.nz = (1.0f - s) * Pv.nz + s * Pw.nz;
                m_MathCore.Normalize(p.nx, p.ny, p.nz);
                p.colour = SplitPointColour;
                p.tag = 0;
            }
            first[c] = F;
            last[c] = F + I - 2;
            if (d >= 0) {
                first[d] = F + I - 2;
                last[d] = F;
            }
            F += I - 1;
        }
    }

    // Loop 3: new triangles per triangle, 1 + the new points on its edges.
    std::vector<int64_t> triangleOffsets(static_cast<size_t>(T));
    int64_t triangleTotal = 0;
#pragma omp parallel num_threads(threads)
    {
        int64_t mine = 0;
#pragma omp for schedule(static)
        for (int32_t t = 0; t < T; ++t) {
            int64_t count = 1;
            for (int k = 0; k < 3; ++k) {
                const int32_t c = 3 * t + k;
                if (first[c] != -1)
                    count += std::abs(first[c] - last[c]) + 1;
            }
            triangleOffsets[t] = count;
            mine += count;
        }
#pragma omp critical
        triangleTotal += mine;
    }
    ExclusiveScan(triangleOffsets);
    out.m_vTriangles.resize(static_cast<size_t>(triangleTotal));

    // Loop 4: each triangle's polygon triangulated in its (regularised) plane.
    int status = 0;
    int stretched = 0;
    std::vector<uint8_t> done(static_cast<size_t>(T), 0);
#pragma omp parallel num_threads(threads)
    {
        CObjPtCloud polygon;
        CORVAMeshConvexPolygon triangulator;
        std::vector<CORVAMeshTri> result;
#pragma omp for schedule(static)
        for (int32_t t = 0; t < T; ++t) {
            int failed = 0;
#pragma omp atomic read
            failed = status;
            if (failed != 0)
                continue;
            const CORVAMeshTri& tri = in.m_vTriangles[t];
            float P[3][3];
            for (int k = 0; k < 3; ++k)
                for (int i = 0; i < 3; ++i)
                    P[k][i] = Pos(in, tri.Corner(k))[i];
            float normal[3] = {tri.nx, tri.ny, tri.nz};
            if (RegularizeStretchedTriangle(P[0], P[1], P[2], limit) != NotStretched) {
                m_MathCore.ComputeTriangleNormal(P[0], P[1], P[2], normal);
#pragma omp atomic
                ++stretched;
            }
            CORVAMeshTri* target = out.m_vTriangles.data() + triangleOffsets[t];
            const bool cut = first[3 * t] != -1 || first[3 * t + 1] != -1 || first[3 * t + 2] != -1;
            if (!cut) {
                // Nothing to triangulate: the triangle itself, as the polygon of its corners gives it.
                *target = CORVAMeshTri(tri.i0, tri.i1, tri.i2);
                target->nx = tri.nx;
                target->ny = tri.ny;
                target->nz = tri.nz;
                done[t] = 1;
                continue;
            }
            polygon.m_vPoints.clear();
            for (int k = 0; k < 3; ++k) {
                const float* S = P[k];
                const float* E = P[(k + 1) % 3];
                polygon.m_vPoints.push_back(CORVAPt::At(S, tri.Corner(k)));
                const int32_t c = 3 * t + k;
                if (first[c] == -1)
                    continue;
                const int32_t n = std::abs(first[c] - last[c]) + 1;
                const int32_t step = first[c] <= last[c] ? 1 : -1;
                for (int32_t j = 1; j <= n; ++j) {
                    const float s = static_cast<float>(j) / static_cast<float>(n + 1);
                    const float at[3] = {S[0] + s * (E[0] - S[0]), S[1] + s * (E[1] - S[1]), S[2] + s * (E[2] - S[2])};
                    polygon.m_vPoints.push_back(CORVAPt::At(at, first[c] + (j - 1) * step));
                }
            }
            result.clear();
            const int64_t expected = (t + 1 < T ? triangleOffsets[t + 1] : triangleTotal) - triangleOffsets[t];
            if (triangulator.TriangulatePolygon(polygon, normal, result) != 0 ||
                static_cast<int64_t>(result.size()) != expected) {
#pragma omp atomic write
                status = -1;
#pragma omp flush
                continue;
            }
            for (const CORVAMeshTri& r : result) {
                *target = CORVAMeshTri(polygon.m_vPoints[r.i0].tag, polygon.m_vPoints[r.i1].tag,
                                       polygon.m_vPoints[r.i2].tag);
                target->nx = tri.nx;
                target->ny = tri.ny;
                target->nz = tri.nz;
                ++target;
            }
            done[t] = 1;
        }
    }
    restoreLogging();

    if (status != 0) {
        // Keep the triangles of the triangles that were finished, in order.
        size_t kept = 0;
        for (int32_t t = 0; t < T; ++t) {
            const size_t from = static_cast<size_t>(triangleOffsets[t]);
            const size_t to = t + 1 < T ? static_cast<size_t>(triangleOffsets[t + 1]) : out.m_vTriangles.size();
            if (!done[t])
                continue;
            for (size_t i = from; i < to; ++i)
                out.m_vTriangles[kept++] = out.m_vTriangles[i];
        }
        out.m_vTriangles.resize(kept);
        return -1;
    }

    float box[6];
    in.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    out.SetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    if (m_pMonitor) {
        char label[200];
        std::snprintf(label, sizeof label, "Refine %d -> %d points, %d -> %d tris, %d stretched tris", ptsIn,
                      out.GetNumPoints(), T, out.GetNumTriangles(), stretched);
        m_pMonitor->StopTimer(timer, label);
    }
    return 0;
}
