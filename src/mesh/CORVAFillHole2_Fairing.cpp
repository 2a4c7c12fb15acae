// Refinement of a hole patch to the mesh's edge length and the fairing of its
// inner points: one inverse-distance averaging pass where the surroundings are
// flat, otherwise a bi-Laplacian system (the discrete thin-plate condition
// with inverse-distance weights) solved by the sparse direct solver.

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "core/CMathFloatSpMatrix.h"
#include "core/CMathFloatVector.h"
#include "core/CORVAMonitor.h"
#include "mesh/CORVAFillHole2.h"
#include "mesh/CORVARefineMesh.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjTriMesh.h"

namespace {

float Distance(const CORVAPt& a, const CORVAPt& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}   // namespace

// Appends one weight per neighbour and returns their sum, so callers reusing the vector must clear
// it first. Distances 0.5 and 2 give weights 2 and 0.5 and the sum 2.5. The sum is 0 when there
// are no neighbours or all coincide with the point; callers test for that before dividing.
float CORVAFillHole2::InverseDistanceWeights(const CORVAPt& point, const std::vector<CORVAPt*>& neighbours,
                                             std::vector<float>& weights) const
{
    float sum = 0.0f;
    for (const CORVAPt* q : neighbours) {
        const float d = Distance(point, *q);
        // A coincident neighbour gets weight 0 instead of a division by zero, but still takes its
        // slot, so weights[j] keeps belonging to neighbours[j].
        const float w = d > 0.0f ? 1.0f / d : 0.0f;
        weights.push_back(w);
        sum += w;
    }
    return sum;
}

int CORVAFillHole2::RefinePatchStep(float factor)
{
    if (m_pMesh == nullptr || m_pCurrentPatch == nullptr)
        return -1;
    CORVARefineMesh refiner;
    refiner.CORVABase::operator=(*this);
    // The limit scales with the surrounding mesh: factor 1.5 and an average edge of 2 give 3.
    const float limit = factor * m_pMesh->GetAverageEdgeLength();
    return refiner.RefineToEdgeLength(*m_pCurrentPatch, *m_pCurrentPatch, limit, m_pMesh) < 0 ? -1 : 0;
}

int CORVAFillHole2::RefineAndFairPatch(float factor)
{
    // Also covers a missing mesh or patch, so the steps below can dereference both pointers.
    if (RefinePatchStep(factor) != 0)
        return -1;
    // The test runs (and logs) in every case, also when local fairing is forced.
    const bool planar = IsPlanarHole();
    if (planar || UseLocalFairing == 1)
        LocalFairing();
    else
        GlobalFairing();
    return 0;
}

// Looks only at the mesh triangles along the hole's border: the hole counts as planar when more
// than PlanarFraction of them have a normal within PlanarAngle of the average normal. The patch's
// own triangles play no part.
bool CORVAFillHole2::IsPlanarHole()
{
    const CObjTriMesh& patch = *m_pCurrentPatch;
    const std::vector<CORVAMeshTri>& tris = m_pMesh->m_vTriangles;
    std::vector<const CORVAMeshTri*> kept;
    float sum[3] = {0.0f, 0.0f, 0.0f};
    for (const CORVAPt& p : patch.m_vPoints) {
        // Inner points carry negative tags. On a border point, tag / 3 is the index of a mesh
        // triangle, so tag 17 leads to triangle 5; indices past the triangle vector are skipped.
        if (p.tag < 0 || static_cast<size_t>(p.tag / 3) >= tris.size())
            continue;
        const CORVAMeshTri& tri = tris[static_cast<size_t>(p.tag / 3)];
        const CORVAPt &A = m_pMesh->m_vPoints[static_cast<size_t>(tri.i0)],
                      &B = m_pMesh->m_vPoints[static_cast<size_t>(tri.i1)],
                      &C = m_pMesh->m_vPoints[static_cast<size_t>(tri.i2)];
        const float a[3] = {A.x, A.y, A.z}, b[3] = {B.x, B.y, B.z}, c[3] = {C.x, C.y, C.z};
        // Thin triangles are left out because their normals are unreliable. PlanarAngle serves
        // here as the smallest corner angle and below as the tolerance between normals.
        if (m_pMathCore->ComputeMinTriangleAngle(a, b, c) < PlanarAngle)
            continue;
        sum[0] += tri.nx;
        sum[1] += tri.ny;
        sum[2] += tri.nz;
        kept.push_back(&tri);
    }
    m_pMathCore->Normalize(sum[0], sum[1], sum[2]);
    m_pMonitor->LogFormat("Average normal of border triangles: %.5f / %.5f / %.5f\n", sum[0], sum[1], sum[2]);
    int even = 0;
    for (const CORVAMeshTri* tri : kept) {
        const float n[3] = {tri->nx, tri->ny, tri->nz};
        if (m_pMathCore->AngleBetweenVectors(n, sum) < PlanarAngle)
            ++even;
    }
    // With every border triangle skipped the fraction is 0, which avoids dividing by zero.
    const float fraction = kept.empty() ? 0.0f : static_cast<float>(even) / static_cast<float>(kept.size());
    m_pMonitor->LogFormat("Percentage of even triangles: %.4f\n", fraction);
    return fraction > PlanarFraction;
}

// Moves each inner point once to the weighted mean of its neighbours; border points stay fixed, so
// the patch keeps fitting the hole.
int CORVAFillHole2::LocalFairing()
{
    CObjTriMesh& patch = *m_pCurrentPatch;
    // Neighbours are read from the copy, so every point moves from the
    // positions before the pass.
    CObjTriMesh copy(patch);
    copy.EnsureMeshEdges();
    CORVAMeshEdges& edges = *copy.GetMeshEdges();
    std::vector<CORVAPt*> ring;
    std::vector<float> weights;
    for (size_t i = 0; i < copy.m_vPoints.size(); ++i) {
        if (copy.m_vPoints[i].tag >= 0)
            continue;
        ring.clear();
        weights.clear();
        edges.GetNeighbourVertices(static_cast<int>(i), ring);
        const float sum = InverseDistanceWeights(copy.m_vPoints[i], ring, weights);
        // Without a neighbour at a positive distance there is no mean to form, and the point stays
        // where it is.
        if (sum <= 0.0f)
            continue;
        float x = 0.0f, y = 0.0f, z = 0.0f;
        for (size_t j = 0; j < ring.size(); ++j) {
            x += weights[j] * ring[j]->x;
            y += weights[j] * ring[j]->y;
            z += weights[j] * ring[j]->z;
        }
        // For a point at x = 1 with neighbours at x = 0 and x = 3 on a line, the weights are 1 and
        // 0.5, giving 1.5 / 1.5 = 1: uneven spacing alone does not shift it.
        patch.m_vPoints[i].x = x / sum;
        patch.m_vPoints[i].y = y / sum;
        patch.m_vPoints[i].z = z / sum;
    }
    return 0;
}

// Each inner point p gives one row: p - 2 * mean(neighbours) + mean(neighbours' means) = 0. Terms
// of inner points go into the matrix, those of fixed points change sign and go to the right side.
// Unless a term is dropped, the coefficients sum to 1 - 2 + 1 = 0, so shifting all points together
// shifts the solution equally.
int CORVAFillHole2::GlobalFairing()
{
    CObjTriMesh& patch = *m_pCurrentPatch;
    CObjTriMesh& mesh = *m_pMesh;
    patch.EnsureMeshEdges();
    mesh.EnsureMeshEdges();
    CORVAMeshEdges& patchEdges = *patch.GetMeshEdges();
    CORVAMeshEdges& meshEdges = *mesh.GetMeshEdges();

    // Solve numbers in the tags: inner point r gets r, border points -1.
    const size_t count = patch.m_vPoints.size();
    std::vector<int32_t> saved(count);
    int inner = 0;
    for (size_t i = 0; i < count; ++i) {
        saved[i] = patch.m_vPoints[i].tag;
        // Saved tags -1, 7, -1 become 0, -1, 1. The neighbour queries return point pointers, so
        // the tag yields the row without a search.
        patch.m_vPoints[i].tag = saved[i] < 0 ? inner++ : -1;
    }
    if (inner == 0) {
        for (size_t i = 0; i < count; ++i)
            patch.m_vPoints[i].tag = saved[i];
        return 0;
    }
    const CORVAPt* patchBase = patch.m_vPoints.data();
    // Tells patch points from mesh vertices by address, so the patch's point vector must not grow
    // or reallocate while the system is filled.
    auto solveIndex = [&](const CORVAPt* p) -> int32_t {
        if (p < patchBase || p >= patchBase + count)
            return -1;   // a mesh vertex
        return p->tag;
    };

    // The three coordinates decouple and share one matrix: the system of N
    // rows is solved once for three right sides, which gives the same
    // positions as the interleaved system of 3N rows at a fraction of the
    // factorisation's cost.
    const int timer = m_pMonitor->StartTimer();
    CMathFloatSpMatrix A(inner);
    // Coordinates lie in three consecutive blocks: with 4 inner points, row 1 has x at 1, y at 5
    // and z at 9.
    CMathFloatVector rhs(3 * inner), solution(3 * inner);
    std::vector<CORVAPt*> ring, second;
    std::vector<float> w, v;
    for (size_t i = 0; i < count; ++i) {
        const int32_t r = patch.m_vPoints[i].tag;
        if (r < 0)
            continue;
        std::map<int, float>& row = A.rows[static_cast<size_t>(r)];
        // Added, not assigned, because the point also turns up among its neighbours' neighbours
        // and those terms land on the same diagonal entry.
        row[r] += 1.0f;
        ring.clear();
        w.clear();
        patchEdges.GetNeighbourVertices(static_cast<int>(i), ring);
        const float W = InverseDistanceWeights(patch.m_vPoints[i], ring, w);
        auto addRight = [&](const CORVAPt& p, float factor) {
            rhs.data[r] += factor * p.x;
            rhs.data[inner + r] += factor * p.y;
            rhs.data[2 * inner + r] += factor * p.z;
        };
        // A point whose neighbours all coincide with it keeps its place.
        if (W <= 0.0f) {
            // The row becomes 1 * p = p, which keeps the matrix from getting an empty row.
            addRight(patch.m_vPoints[i], 1.0f);
            continue;
        }
        for (size_t jj = 0; jj < ring.size(); ++jj) {
            const CORVAPt& pj = *ring[jj];
            const int32_t u = solveIndex(&pj);
            second.clear();
            if (u < 0) {
                addRight(pj, 2.0f * w[jj] / W);
                // A border point's surroundings lie partly in the mesh, so its second ring starts
                // with the neighbours of the matching mesh vertex; this lets the shape around the
                // hole influence the patch.
                const int32_t vertex = MeshVertexOfTag(saved[static_cast<size_t>(&pj - patchBase)]);
                if (vertex >= 0) {
                    meshEdges.GetNeighbourVertices(vertex, second);
                    for (CORVAPt* q : second)
                        q->tag = -1;
                }
                std::vector<CORVAPt*> patchRing;
                patchEdges.GetNeighbourVertices(static_cast<int>(&pj - patchBase), patchRing);
                // Only inner points are added from the patch side, as border neighbours along the
                // rim are already in the mesh ring and would count twice.
                for (CORVAPt* q : patchRing)
                    if (solveIndex(q) >= 0)
                        second.push_back(q);
            } else {
                row[u] += -2.0f * w[jj] / W;
                patchEdges.GetNeighbourVertices(static_cast<int>(&pj - patchBase), second);
            }
            v.clear();
            const float V = InverseDistanceWeights(pj, second, v);
            if (V <= 0.0f)
                continue;
            for (size_t kk = 0; kk < second.size(); ++kk) {
                // Weight of one second-ring point: with w = 1, W = 4, v = 2 and V = 8 it is 0.25 *
                // 0.25 = 0.0625. Points reached over several neighbours add up.
                const float factor = w[jj] * v[kk] / (W * V);
                const int32_t q = solveIndex(second[kk]);
                if (q >= 0)
                    row[q] += factor;
                else
                    addRight(*second[kk], -factor);
            }
        }
    }
    // Restored before solving, so the original tags are back in place even when the solver fails.
    for (size_t i = 0; i < count; ++i)
        patch.m_vPoints[i].tag = saved[i];
    m_pMonitor->StopTimer(timer, "Filling matrix");

    const int solveTimer = m_pMonitor->StartTimer();
    const int solved = solution.SolveSparseColumns(&A, &rhs, inner, 3, false);
    m_pMonitor->StopTimer(solveTimer, "Solving system");
    // On failure the inner points keep their positions from the refinement.
    if (solved != 0) {
        m_pMonitor->Log("Pardiso aborted!\n");
        return 0;
    }
    // Counts inner points in the same order as the numbering above, so r again matches each
    // point's row.
    int r = 0;
    for (size_t i = 0; i < count; ++i) {
        if (saved[i] >= 0)
            continue;
        patch.m_vPoints[i].x = solution.data[r];
        patch.m_vPoints[i].y = solution.data[inner + r];
        patch.m_vPoints[i].z = solution.data[2 * inner + r];
        ++r;
    }
    return 0;
}
