#include <omp.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

#include "core/CMathFloatVector.h"
#include "core/CORVAMonitor.h"
#include "core/SparseOrdering.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/resolution/SmootherSupport.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/MeshIncidence.h"

using orvena::mesh::smoothing::AppendOneRing;

namespace {

// Shared status of the parallel smoothing: 0 while all is well.
constexpr int ParallelFailed = -1;

// Fairing systems from this many unknowns on are solved in nested-dissection
// order. On recorded brush patches of the jaw (about 2900 unknowns, curved
// over the ridge) minimum degree factors about a tenth faster; on a regular
// cap of 5000 nested dissection needs a sixth fewer operations, from 7000 on
// a fifth and more.
constexpr int kDissectionUnknowns = 3000;

// Fairing systems from this many unknowns on assemble their rows on up to
// kAssemblyThreads threads (about 0.7 µs a row on one). The join waits for
// the slowest thread: on a few thousand rows a wider team costs more in
// wake-ups and stragglers than it saves.
constexpr int kParallelAssemblyUnknowns = 1000;
constexpr int kAssemblyThreads = 4;

// Normals after moving the listed vertices: the triangles around them (the
// only ones whose corners moved) and then the listed vertices themselves,
// the normalised sum of their triangles' normals. The same values as
// recomputing every triangle of the mesh, at the cost of the patch only.
// The crease tables are emptied, so shading uses vertex normals until they
// are rebuilt.
void UpdatePatchNormals(CObjTriMesh& mesh, const CORVAMeshEdges& edges, const std::vector<int32_t>& vertices)
{
    for (int32_t v : vertices) {
        CORVAMeshTri* const* list = nullptr;
        const int count = edges.GetVertexTriangleList(v, list);
        for (int k = 0; k < count; ++k) {
            float n[3];
            mesh.ComputeTriangleNormalAt(mesh.GetTriangleIndex(list[k]), n);
            list[k]->nx = n[0];
            list[k]->ny = n[1];
            list[k]->nz = n[2];
        }
    }
    for (int32_t v : vertices) {
        CORVAMeshTri* const* list = nullptr;
        const int count = edges.GetVertexTriangleList(v, list);
        orvena::objects::detail::SetNormalFromTriangles(*mesh.m_pMathCore, list, count, mesh.m_vPoints[v]);
    }
    mesh.m_vCreaseTriangles.clear();
    mesh.m_vCreaseNormals.clear();
    mesh.m_vCreaseCorners.clear();
}

// True when every connected patch of unknowns (connected through their
// one-rings) has a fixed vertex in the ring of one of its vertices. A patch
// without one (a whole closed part listed) has nothing to hold it: its
// system is singular, though rounding may hide that from the factorisation.
// Reads the one-rings already gathered for the rows: unknown k's ring is
// rings[ringStart[k] .. ringStart[k + 1]), and index is negative exactly
// for the fixed vertices.
bool EveryPatchIsHeld(const std::vector<int32_t>& rings, const std::vector<size_t>& ringStart,
                      const std::vector<int32_t>& index, int m)
{
    std::vector<uint8_t> seen(static_cast<size_t>(m), 0);
    std::vector<int32_t> stack;
    for (int start = 0; start < m; ++start) {
        if (seen[start])
            continue;
        bool held = false;
        seen[start] = 1;
        stack.assign(1, start);
        while (!stack.empty()) {
            const int32_t k = stack.back();
            stack.pop_back();
            for (size_t i = ringStart[k]; i < ringStart[k + 1]; ++i) {
                const int32_t j = index[rings[i]];
                if (j < 0) {
                    held = true;
                } else if (!seen[j]) {
                    seen[j] = 1;
                    stack.push_back(j);
                }
            }
        }
        if (!held)
            return false;
    }
    return true;
}

}   // namespace

void CORVASmoother::UniformWeights(const std::vector<CORVAPt*>& neighbours, std::vector<float>& weights,
                                   float& sum) const
{
    weights.insert(weights.end(), neighbours.size(), 1.0f);
    sum = static_cast<float>(neighbours.size());
}

int CORVASmoother::FairVertices(CObjTriMesh& mesh, const std::vector<int32_t>& vertices, float factor)
{
    CORVAMeshEdges* edges = orvena::mesh::CurrentAdjacency(mesh);
    if (!edges)
        return 0;
    const int nP = mesh.GetNumPoints();

    // Unknowns: the listed vertices that some triangle uses, each once, in
    // order of first listing. The others stay fixed.
    std::vector<int32_t> index(static_cast<size_t>(nP), -1);
    std::vector<int32_t> unknowns;
    for (int32_t v : vertices) {
        if (v < 0 || v >= nP || index[v] >= 0 || edges->GetNumVertexTriangles(v) == 0)
            continue;
        index[v] = static_cast<int32_t>(unknowns.size());
        unknowns.push_back(v);
    }
    const int m = static_cast<int>(unknowns.size());
    if (m == 0)
        return 0;

    float centre[3];
    mesh.GetCenter(centre);
    // Block row k states U(U(v)) = 0 for the k-th unknown v with the umbrella
    // operator U: v - (2/d)·sum of the ring + (1/d)·sum over the ring of the
    // mean of each neighbour's ring = 0, fixed vertices on the right side.
    // Multiplied by d = |N(v)| the rows form M·D⁻¹·M restricted to the
    // unknowns (M the graph Laplacian, D the degrees), a better conditioned
    // form of the same system; UMFPACK solves it once for all three sides.
    // x, y and z never couple: one m × m matrix and three right sides, stored
    // one block per coordinate. The rows go straight into compressed form.
    CMathFloatVector b(3 * m), x(3 * m);
    // The one-rings of the unknowns and of their neighbours, gathered once
    // though every row reads several of them: ring r is rings[ringStart[r] ..
    // ringStart[r + 1]), the k-th unknown's is ring k, and a fixed neighbour
    // n that is not an unknown has ring -2 - index[n].
    std::vector<int32_t> rings;
    std::vector<size_t> ringStart(1, 0);
    for (int32_t v : unknowns) {
        AppendOneRing(*edges, v, rings);
        ringStart.push_back(rings.size());
    }
    if (!EveryPatchIsHeld(rings, ringStart, index, m)) {
        if (m_pMonitor)
            m_pMonitor->Log("Pardiso aborted!\n");
        return 0;
    }
    for (int k = 0; k < m; ++k)
        for (size_t i = ringStart[k]; i < ringStart[k + 1]; ++i) {
            const int32_t n = rings[i];
            if (index[n] == -1) {
                index[n] = -2 - static_cast<int32_t>(ringStart.size() - 1);
                AppendOneRing(*edges, n, rings);
                ringStart.push_back(rings.size());
            }
        }
    auto ringOf = [&index](int32_t v) { return index[v] >= 0 ? index[v] : -2 - index[v]; };

    // A row's terms are summed per column in the order they arise. Rows are
    // independent: each thread assembles a block of consecutive rows with its
    // own scatter table, and the blocks are joined in row order, so the
    // matrix is the same for any thread count.
    const std::vector<CORVAPt>& pts = mesh.m_vPoints;
    std::vector<int> rowStart(static_cast<size_t>(m) + 1, 0), columnIndex;
    std::vector<double> value;
    const int threads = m >= kParallelAssemblyUnknowns ? std::min(kAssemblyThreads, orvena::mesh::ProcessorThreads())
                                                       : 1;
    std::vector<std::vector<int>> blockColumns(static_cast<size_t>(threads));
    std::vector<std::vector<double>> blockValues(static_cast<size_t>(threads));
    std::vector<int> blockFirst(static_cast<size_t>(threads) + 1, m);
    int status = 0;
#pragma omp parallel num_threads(threads)
    {
        try {
            const int t = omp_get_thread_num(), nt = omp_get_num_threads();
            const int firstRow = static_cast<int>(static_cast<int64_t>(m) * t / nt);
            const int lastRow = static_cast<int>(static_cast<int64_t>(m) * (t + 1) / nt);
            blockFirst[t] = firstRow;
            std::vector<int>& outColumns = blockColumns[t];
            std::vector<double>& outValues = blockValues[t];
            std::vector<int> columns;
            std::vector<float> sum(static_cast<size_t>(m));
            std::vector<uint8_t> touched(static_cast<size_t>(m), 0);
            auto add = [&](int c, float w) {
                if (touched[c]) {
                    sum[c] += w;
                } else {
                    touched[c] = 1;
                    sum[c] = w;
                    columns.push_back(c);
                }
            };
            for (int k = firstRow; k < lastRow; ++k) {
                columns.clear();
                add(k, static_cast<float>(ringStart[k + 1] - ringStart[k]));
                for (size_t i = ringStart[k]; i < ringStart[k + 1]; ++i) {
                    const int32_t n = rings[i];
                    if (index[n] >= 0) {
                        add(index[n], -2.0f);
                    } else {
                        b.data[k] += 2.0f * (pts[n].x - centre[0]);
                        b.data[m + k] += 2.0f * (pts[n].y - centre[1]);
                        b.data[2 * m + k] += 2.0f * (pts[n].z - centre[2]);
                    }
                }
                for (size_t i = ringStart[k]; i < ringStart[k + 1]; ++i) {
                    const int32_t r = ringOf(rings[i]);
                    const size_t first = ringStart[r], last = ringStart[r + 1];
                    const float w = 1.0f / static_cast<float>(last - first);
                    for (size_t j = first; j < last; ++j) {
                        const int32_t q = rings[j];
                        if (index[q] >= 0) {
                            add(index[q], w);
                        } else {
                            b.data[k] -= (pts[q].x - centre[0]) * w;
                            b.data[m + k] -= (pts[q].y - centre[1]) * w;
                            b.data[2 * m + k] -= (pts[q].z - centre[2]) * w;
                        }
                    }
                }
                std::sort(columns.begin(), columns.end());
                for (int c : columns) {
                    outColumns.push_back(c);
                    outValues.push_back(static_cast<double>(sum[c]));
                    touched[c] = 0;
                }
                // The row's length for now; the starts are summed up below.
                rowStart[k + 1] = static_cast<int>(columns.size());
            }
        } catch (...) {
#pragma omp atomic write
            status = ParallelFailed;
        }
    }
    if (status != 0) {
        if (m_pMonitor)
            m_pMonitor->Log("Pardiso aborted!\n");
        return 0;
    }
    for (int k = 0; k < m; ++k)
        rowStart[k + 1] += rowStart[k];
    columnIndex.resize(static_cast<size_t>(rowStart[m]));
    value.resize(static_cast<size_t>(rowStart[m]));
    for (int t = 0; t < threads; ++t) {
        if (blockFirst[t] >= m)
            continue;
        std::copy(blockColumns[t].begin(), blockColumns[t].end(), columnIndex.begin() + rowStart[blockFirst[t]]);
        std::copy(blockValues[t].begin(), blockValues[t].end(), value.begin() + rowStart[blockFirst[t]]);
    }

    // The pattern is symmetric (unknowns j and k couple exactly when they
    // share a neighbour or are neighbours), so the unknowns' positions give a
    // nested-dissection elimination order: on large patches the factors come
    // out a good deal sparser than by minimum degree. Below kDissectionUnknowns
    // (the brush's patches, stitch bands) UMFPACK's approximate minimum degree
    // order factors faster and costs no ordering pass of ours.
    std::vector<int> order;
    if (m >= kDissectionUnknowns) {
        std::vector<float> xyz;
        xyz.reserve(3 * static_cast<size_t>(m));
        for (int32_t v : unknowns)
            xyz.insert(xyz.end(), {pts[v].x, pts[v].y, pts[v].z});
        order = NestedDissectionOrder(m, rowStart.data(), columnIndex.data(), xyz.data());
    }
    if (x.SolveSparseRows(m, rowStart.data(), columnIndex.data(), value.data(), order.empty() ? nullptr : order.data(),
                          &b, 3, true) != 0) {
        if (m_pMonitor)
            m_pMonitor->Log("Pardiso aborted!\n");
        return 0;
    }
    for (int k = 0; k < m; ++k) {
        CORVAPt& p = mesh.m_vPoints[unknowns[k]];
        p.x += factor * ((centre[0] + x.data[k]) - p.x);
        p.y += factor * ((centre[1] + x.data[m + k]) - p.y);
        p.z += factor * ((centre[2] + x.data[2 * m + k]) - p.z);
    }
    UpdatePatchNormals(mesh, *edges, unknowns);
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
    for (int j = 0; j < m; ++j)
        offsets[j + 1] = offsets[j] + AppendOneRing(*edges, listed[j], rings);

    std::vector<float> previous, next;
    orvena::mesh::smoothing::ReadPositions(mesh.m_vPoints, previous);
    next = previous;
    const int threads = orvena::mesh::ProcessorThreads();
    for (int it = 0; it < iterations; ++it) {
        int status = 0;
#pragma omp parallel for schedule(static) num_threads(threads)
        for (int j = 0; j < m; ++j) {
            int seen;
#pragma omp atomic read
            seen = status;
            if (seen != 0)
                continue;
            try {
                const int count = offsets[j + 1] - offsets[j];
                if (count == 0)
                    continue;
                float s[3] = {0.0f, 0.0f, 0.0f};
                for (int k = offsets[j]; k < offsets[j + 1]; ++k) {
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
    for (int32_t v : listed) {
        CORVAPt& p = mesh.m_vPoints[v];
        const float* q = previous.data() + 3 * static_cast<size_t>(v);
        p.x += factor * (q[0] - p.x);
        p.y += factor * (q[1] - p.y);
        p.z += factor * (q[2] - p.z);
    }
    UpdatePatchNormals(mesh, *edges, listed);
    return 0;
}
