/*
 * Smooths selected vertices of a mesh in two ways, with the others held fixed. One solves a sparse
 * linear system once for the smoothest position of the listed vertices together; the other
 * averages neighbours repeatedly in parallel. Both take their neighbourhoods from the mesh's edge
 * adjacency, compute new positions outside the mesh, blend them in by a factor and refresh the
 * normals last. The mesh points therefore stay unchanged until a result is complete.
 */
#include <omp.h>

#include <exception>
#include <map>
#include <utility>
#include <vector>

#include "core/CMathFloatSpMatrix.h"
#include "core/CMathFloatVector.h"
#include "core/CORVAMonitor.h"
#include "mesh/CORVASmoother.h"
#include "mesh/MeshAdjacency.h"
#include "mesh/SmootherSupport.h"
#include "objects/CORVAMeshEdges.h"

using orvena::mesh::smoothing::AppendOneRing;

namespace {

// Shared status of the parallel smoothing: 0 while all is well.
constexpr int ParallelFailed = -1;

}   // namespace

// Appends to weights without clearing it, while sum covers just the neighbours of this call: six
// neighbours add six ones and give 6.
void CORVASmoother::UniformWeights(const std::vector<CORVAPt*>& neighbours, std::vector<float>& weights,
                                   float& sum) const
{
    weights.insert(weights.end(), neighbours.size(), 1.0f);
    sum = static_cast<float>(neighbours.size());
}

int CORVASmoother::FairVertices(CObjTriMesh& mesh, const std::vector<int32_t>& vertices, float factor)
{
    CORVAMeshEdges* edges = orvena::mesh::EnsureAdjacency(mesh);
    if (!edges)
        return 0;
    const int nP = mesh.GetNumPoints();

    // Unknowns: the listed vertices that some triangle uses, each once, in
    // order of first listing. The others stay fixed.
    std::vector<int32_t> index(static_cast<size_t>(nP), -1);
    std::vector<int32_t> unknowns;
    for (int32_t v : vertices) {
        // Skipping vertices without triangles keeps the ring size d above zero, which the weights
        // below divide by. The index test drops repeats, which would give two equal rows.
        if (v < 0 || v >= nP || index[v] >= 0 || edges->GetNumVertexTriangles(v) == 0)
            continue;
        index[v] = static_cast<int32_t>(unknowns.size());
        unknowns.push_back(v);
    }
    const int m = static_cast<int>(unknowns.size());
    if (m == 0)
        return 0;

    // Working relative to the centre keeps the float values small. The solution only shifts along,
    // because the weights of a row sum to 1 - 2 + 1 = 0.
    float centre[3];
    mesh.GetCenter(centre);
    // x, y and z never couple: one m × m matrix and three right sides, stored
    // one block per coordinate.
    CMathFloatSpMatrix A(m);
    CMathFloatVector b(3 * m), x(3 * m);
    std::vector<int32_t> ring, ring2;
    const std::vector<CORVAPt>& pts = mesh.m_vPoints;
    for (int k = 0; k < m; ++k) {
        const int32_t v = unknowns[k];
        // Each row asks that the vertex minus twice its ring average plus the average of its
        // neighbours' ring averages be zero. The map adds up repeated columns: with six neighbours
        // of six each, the vertex meets itself six times and its diagonal becomes 1 + 6/36.
        std::map<int, float>& row = A.rows[k];
        row[k] = 1.0f;
        ring.clear();
        const int d = AppendOneRing(*edges, v, ring);
        const float w1 = 2.0f / static_cast<float>(d);
        for (int32_t n : ring) {
            if (index[n] >= 0) {
                row[index[n]] += -w1;
            } else {
                // A fixed neighbour is a known value, so its term moves to the right side and
                // changes sign.
                b.data[k] += w1 * (pts[n].x - centre[0]);
                b.data[m + k] += w1 * (pts[n].y - centre[1]);
                b.data[2 * m + k] += w1 * (pts[n].z - centre[2]);
            }
        }
        for (int32_t n : ring) {
            ring2.clear();
            const int dn = AppendOneRing(*edges, n, ring2);
            const float w2 = 1.0f / (static_cast<float>(d) * static_cast<float>(dn));
            for (int32_t q : ring2) {
                if (index[q] >= 0) {
                    row[index[q]] += w2;
                } else {
                    b.data[k] -= (pts[q].x - centre[0]) * w2;
                    b.data[m + k] -= (pts[q].y - centre[1]) * w2;
                    b.data[2 * m + k] -= (pts[q].z - centre[2]) * w2;
                }
            }
        }
    }

    if (x.SolveSparseColumns(&A, &b, m, 3, true) != 0) {
        if (m_pMonitor)
            m_pMonitor->Log("Pardiso aborted!\n");
        return 0;
    }
    // A factor of 1 takes the solved position, 0.5 goes half way: from 2 towards 3 gives 2.5.
    for (int k = 0; k < m; ++k) {
        CORVAPt& p = mesh.m_vPoints[unknowns[k]];
        p.x += factor * ((centre[0] + x.data[k]) - p.x);
        p.y += factor * ((centre[1] + x.data[m + k]) - p.y);
        p.z += factor * ((centre[2] + x.data[2 * m + k]) - p.z);
    }
    mesh.UpdateVertexNormals(unknowns);
    return 0;
}

int CORVASmoother::SmoothVerticesParallel(CObjTriMesh& mesh, const std::vector<int32_t>& vertices, int iterations,
                                          float factor)
{
    CORVAMeshEdges* edges = orvena::mesh::EnsureAdjacency(mesh);
    if (!edges)
        return ParallelFailed;
    const int nP = mesh.GetNumPoints();
    std::vector<int32_t> listed;
    listed.reserve(vertices.size());
    for (int32_t v : vertices)
        if (v >= 0 && v < nP)
            listed.push_back(v);
    const int m = static_cast<int>(listed.size());

    // One-rings of the listed vertices, gathered once for all iterations.
    std::vector<int32_t> offsets(static_cast<size_t>(m) + 1, 0), rings;
    // Ring j occupies rings[offsets[j]] up to offsets[j + 1]; rings of 6 and 5 give offsets 0, 6,
    // 11.
    for (int j = 0; j < m; ++j)
        offsets[j + 1] = offsets[j] + AppendOneRing(*edges, listed[j], rings);

    std::vector<float> previous, next;
    orvena::mesh::smoothing::ReadPositions(mesh.m_vPoints, previous);
    // Both buffers start with every vertex, so unlisted ones, and those without a ring, read the
    // same after each swap.
    next = previous;
    const int threads = orvena::mesh::ProcessorThreads();
    for (int it = 0; it < iterations; ++it) {
        int status = 0;
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int j = 0; j < m; ++j) {
            int seen;
#pragma omp atomic read
            // An OpenMP loop cannot be left early, so after a failure the remaining passes just
            // skip their work.
            seen = status;
            if (seen != 0)
                continue;
            // An exception must not leave the parallel region; it is turned into a status instead.
            try {
                const int count = offsets[j + 1] - offsets[j];
                if (count == 0)
                    continue;
                float s[3] = {0.0f, 0.0f, 0.0f};
                for (int k = offsets[j]; k < offsets[j + 1]; ++k) {
                    // Reads come from previous and writes go to next, so the result does not
                    // depend on thread order.
                    const float* q = previous.data() + 3 * static_cast<size_t>(rings[k]);
                    s[0] += q[0];
                    s[1] += q[1];
                    s[2] += q[2];
                }
                float* out = next.data() + 3 * static_cast<size_t>(listed[j]);
                out[0] = s[0] / static_cast<float>(count);
                out[1] = s[1] / static_cast<float>(count);
                out[2] = s[2] / static_cast<float>(count);
            } catch (...) {
#pragma omp atomic write
                status = ParallelFailed;
            }
        }
        if (status != 0)
            return ParallelFailed;
        std::swap(previous, next);
    }
    // The factor applies once, to the total movement over all iterations. With 0 iterations
    // previous still holds the start positions and nothing moves.
    for (int32_t v : listed) {
        CORVAPt& p = mesh.m_vPoints[v];
        const float* q = previous.data() + 3 * static_cast<size_t>(v);
        p.x += factor * (q[0] - p.x);
        p.y += factor * (q[1] - p.y);
        p.z += factor * (q[2] - p.z);
    }
    mesh.UpdateVertexNormals(listed);
    return 0;
}
