// Refinement of a hole patch to the mesh's edge length and the fairing of its
// inner points: one inverse-distance averaging pass where the surroundings are
// flat, otherwise a bi-Laplacian system (the discrete thin-plate condition
// with inverse-distance weights) solved by the sparse direct solver.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/CMathFloatMatrix.h"
#include "core/CMathFloatVector.h"
#include "core/CORVAMonitor.h"
#include "core/RunBeside.h"
#include "mesh/repair/CORVAFillHole2.h"
#include "mesh/resolution/CORVARefineMesh.h"
#include "mesh/resolution/CORVASmoother.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjTriMesh.h"

namespace {

float Distance(const CORVAPt& a, const CORVAPt& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}   // namespace

// Appends one weight per neighbour, in the order of the list, so callers clear the weights first
// and index both lists alike. Neighbours at distances 1 and 2 give weights 1 and 0.5 and the sum
// 1.5. A coinciding neighbour gets weight 0 instead of a division by zero; a sum of 0 therefore
// means there is no neighbour to average over, and callers test for that before they divide.
float CORVAFillHole2::InverseDistanceWeights(const CORVAPt& point, const std::vector<CORVAPt*>& neighbours,
                                             std::vector<float>& weights) const
{
    float sum = 0.0f;
    for (const CORVAPt* q : neighbours) {
        const float d = Distance(point, *q);
        const float w = d > 0.0f ? 1.0f / d : 0.0f;
        weights.push_back(w);
        sum += w;
    }
    return sum;
}

int CORVAFillHole2::RefinePatchStep(float factor)
{
    // This check also covers IsPlanarHole and both fairing methods when they run from
    // RefineAndFairPatch: they use the two pointers untested, and a failure here ends that call
    // first.
    if (m_pMesh == nullptr || m_pCurrentPatch == nullptr)
        return -1;
    CORVARefineMesh refiner;
    refiner.CORVABase::operator=(*this);
    // The limit scales with the mesh: a factor of 1.5 and an average edge of 2 give 3. The patch
    // is both input and output of the refinement.
    const float limit = factor * m_pMesh->GetAverageEdgeLength();
    return refiner.RefineToEdgeLength(*m_pCurrentPatch, *m_pCurrentPatch, limit, m_pMesh) < 0 ? -1 : 0;
}

int CORVAFillHole2::RefineAndFairPatch(float factor)
{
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

// Compares the normals of the mesh triangles around the hole with their average direction. A
// border point's tag divided by 3 is the index of a mesh triangle, so tag 14 leads to triangle 4.
// Inner points have negative tags and are skipped. A triangle named by several border points
// counts once for each of them, in the average and in the fraction.
bool CORVAFillHole2::IsPlanarHole()
{
    const CObjTriMesh& patch = *m_pCurrentPatch;
    const std::vector<CORVAMeshTri>& tris = m_pMesh->m_vTriangles;
    std::vector<const CORVAMeshTri*> kept;
    float sum[3] = {0.0f, 0.0f, 0.0f};
    for (const CORVAPt& p : patch.m_vPoints) {
        if (p.tag < 0 || static_cast<size_t>(p.tag / 3) >= tris.size())
            continue;
        const CORVAMeshTri& tri = tris[static_cast<size_t>(p.tag / 3)];
        const CORVAPt &A = m_pMesh->m_vPoints[static_cast<size_t>(tri.i0)],
                      &B = m_pMesh->m_vPoints[static_cast<size_t>(tri.i1)],
                      &C = m_pMesh->m_vPoints[static_cast<size_t>(tri.i2)];
        const float a[3] = {A.x, A.y, A.z}, b[3] = {B.x, B.y, B.z}, c[3] = {C.x, C.y, C.z};
        // The normal of a very narrow triangle says little about the surface, so such triangles
        // count neither in the average nor in the fraction. The same PlanarAngle is the bound for
        // the deviation from the average below.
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
    // The value is a fraction from 0 to 1: 9 even triangles out of 12 give 0.75. With no triangle
    // kept it is 0, which avoids dividing by zero.
    const float fraction = kept.empty() ? 0.0f : static_cast<float>(even) / static_cast<float>(kept.size());
    m_pMonitor->LogFormat("Percentage of even triangles: %.4f\n", fraction);
    return fraction > PlanarFraction;
}

// Moves each inner point to the weighted average of its neighbours, in a single pass. With
// neighbours at x = 0 and x = 3 and distances 1 and 2, the new x is (1 * 0 + 0.5 * 3) / 1.5 = 1,
// so a point on the straight line between two neighbours stays put while one off the line is drawn
// onto it.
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
        // Points with a tag of 0 or more lie on the border and must not move, or the patch would
        // no longer meet the mesh.
        if (copy.m_vPoints[i].tag >= 0)
            continue;
        ring.clear();
        weights.clear();
        edges.GetNeighbourVertices(static_cast<int>(i), ring);
        const float sum = InverseDistanceWeights(copy.m_vPoints[i], ring, weights);
        if (sum <= 0.0f)
            continue;
        float x = 0.0f, y = 0.0f, z = 0.0f;
        for (size_t j = 0; j < ring.size(); ++j) {
            x += weights[j] * ring[j]->x;
            y += weights[j] * ring[j]->y;
            z += weights[j] * ring[j]->z;
        }
        patch.m_vPoints[i].x = x / sum;
        patch.m_vPoints[i].y = y / sum;
        patch.m_vPoints[i].z = z / sum;
    }
    return 0;
}

// For an inner point p the row says: p, minus twice the average of its neighbours, plus the
// average of their own neighbour averages, is zero. Border points and mesh vertices are known and
// go to the right side with the opposite sign. The weights come from the positions before the
// solve, which keeps the system linear.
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
    // The original tags are still needed while the tags hold solve numbers: a border tag leads to
    // its mesh vertex, and the sign picks the points to write back. Both the early return and the
    // end of the filling restore them.
    std::vector<int32_t> saved(count);
    int inner = 0;
    // Numbers follow point order: tags 5, -1, 7, -1 become -1, 0, -1, 1.
    for (size_t i = 0; i < count; ++i) {
        saved[i] = patch.m_vPoints[i].tag;
        patch.m_vPoints[i].tag = saved[i] < 0 ? inner++ : -1;
    }
    if (inner == 0) {
        for (size_t i = 0; i < count; ++i)
            patch.m_vPoints[i].tag = saved[i];
        return 0;
    }
    const CORVAPt* patchBase = patch.m_vPoints.data();
    // Tells patch points from mesh vertices by address, because only the patch's tags hold solve
    // numbers. The patch's point array must not be reallocated while this is in use.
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
    // Rows are summed in a dense scratch row (the columns touched listed) in
    // the order the terms come, then stored as compressed rows in ascending
    // columns: the entries an ordered map per row would hold, without a node
    // per entry.
    std::vector<int> rowStart(static_cast<size_t>(inner) + 1, 0), columnIndex;
    std::vector<double> value;
    std::vector<float> scratch(static_cast<size_t>(inner), 0.0f);
    std::vector<uint8_t> touched(static_cast<size_t>(inner), 0);
    std::vector<int> columns;
    // The touched flag, not a test for a zero sum, decides whether a column is listed: terms can
    // cancel to zero, and the column would then be listed twice.
    auto add = [&](int column, float term) {
        if (!touched[static_cast<size_t>(column)]) {
            touched[static_cast<size_t>(column)] = 1;
            columns.push_back(column);
        }
        scratch[static_cast<size_t>(column)] += term;
    };
    // Each vector holds three blocks, all x, then all y, then all z. With 4 inner points, row 1
    // uses the entries 1, 5 and 9.
    CMathFloatVector rhs(3 * inner), solution(3 * inner);
    // Every patch point's neighbours, listed once: a row reads the rings of
    // its point's neighbours, and each point is the neighbour of several.
    std::vector<size_t> ringStart(count + 1, 0);
    std::vector<CORVAPt*> rings;
    rings.reserve(7 * count);
    for (size_t i = 0; i < count; ++i) {
        // The call appends to the shared list, so the size after each point marks the end of its
        // span: rings of 6 and 5 points give the starts 0, 6, 11.
        patchEdges.GetNeighbourVertices(static_cast<int>(i), rings);
        ringStart[i + 1] = rings.size();
    }
    auto ringOf = [&](size_t point, std::vector<CORVAPt*>& out) {
        out.insert(out.end(), rings.begin() + static_cast<std::ptrdiff_t>(ringStart[point]),
                   rings.begin() + static_cast<std::ptrdiff_t>(ringStart[point + 1]));
    };
    std::vector<CORVAPt*> ring, second, patchRing;
    std::vector<float> w, v;
    for (size_t i = 0; i < count; ++i) {
        const int32_t r = patch.m_vPoints[i].tag;
        if (r < 0)
            continue;
        columns.clear();
        // The diagonal starts at 1 and grows below, since p is itself a neighbour of its
        // neighbours.
        add(r, 1.0f);
        ring.clear();
        w.clear();
        ringOf(i, ring);
        const float W = InverseDistanceWeights(patch.m_vPoints[i], ring, w);
        auto addRight = [&](const CORVAPt& p, float factor) {
            rhs.data[r] += factor * p.x;
            rhs.data[inner + r] += factor * p.y;
            rhs.data[2 * inner + r] += factor * p.z;
        };
        // A point whose neighbours all coincide with it keeps its place.
        if (W <= 0.0f) {
            addRight(patch.m_vPoints[i], 1.0f);
        } else {
            for (size_t jj = 0; jj < ring.size(); ++jj) {
                const CORVAPt& pj = *ring[jj];
                const int32_t u = solveIndex(&pj);
                second.clear();
                // A border neighbour has a fixed position, so its term -2w/W moves to the right
                // side as +2w/W. Its own ring spans both surfaces: the mesh neighbours of the
                // matching vertex, plus the inner points on the patch side. This ties the patch to
                // the slope of the surrounding mesh. Border points in the patch ring are left out,
                // since those the mesh ring already lists would count twice.
                if (u < 0) {
                    addRight(pj, 2.0f * w[jj] / W);
                    const int32_t vertex = MeshVertexOfTag(saved[static_cast<size_t>(&pj - patchBase)]);
                    if (vertex >= 0) {
                        meshEdges.GetNeighbourVertices(vertex, second);
                        for (CORVAPt* q : second)
                            q->tag = -1;
                    }
                    patchRing.clear();
                    ringOf(static_cast<size_t>(&pj - patchBase), patchRing);
                    for (CORVAPt* q : patchRing)
                        if (solveIndex(q) >= 0)
                            second.push_back(q);
                } else {
                    add(u, -2.0f * w[jj] / W);
                    ringOf(static_cast<size_t>(&pj - patchBase), second);
                }
                v.clear();
                const float V = InverseDistanceWeights(pj, second, v);
                // Nothing is lost by skipping here: p is in this ring too, so a sum of 0 means p
                // coincides with the neighbour and w[jj] is already 0.
                if (V <= 0.0f)
                    continue;
                for (size_t kk = 0; kk < second.size(); ++kk) {
                    // The share of a second-ring point is the product of both normalised weights:
                    // w = 0.5, W = 1.5, v = 0.25 and V = 1 give about 0.083.
                    const float factor = w[jj] * v[kk] / (W * V);
                    const int32_t q = solveIndex(second[kk]);
                    if (q >= 0)
                        add(q, factor);
                    else
                        addRight(*second[kk], -factor);
                }
            }
        }
        std::sort(columns.begin(), columns.end());
        // Only the touched entries are reset, so a row costs as much as it has terms rather than
        // the full width of the system.
        for (int column : columns) {
            columnIndex.push_back(column);
            value.push_back(static_cast<double>(scratch[static_cast<size_t>(column)]));
            scratch[static_cast<size_t>(column)] = 0.0f;
            touched[static_cast<size_t>(column)] = 0;
        }
        // Writing the running size as the row's end is right only because the rows come in
        // ascending r, which the numbering in point order ensures.
        rowStart[static_cast<size_t>(r) + 1] = static_cast<int>(columnIndex.size());
    }
    // The tags must be back before the solve starts, as other work on the patch may run beside it.
    for (size_t i = 0; i < count; ++i)
        patch.m_vPoints[i].tag = saved[i];
    m_pMonitor->StopTimer(timer, "Filling matrix");

    const int solveTimer = m_pMonitor->StartTimer();
    int solved = -1;
    auto solve = [&] {
        solved = solution.SolveSparseRows(inner, rowStart.data(), columnIndex.data(), value.data(), nullptr, &rhs, 3,
                                          false);
    };
    // The solve reads only the system: the caller's work on the mesh and the
    // patch's triangles may run beside it.
    if (m_besideSolve && orvena::core::CanRunBeside())
        orvena::core::RunOnTwoThreads(solve, m_besideSolve);
    else
        solve();
    m_pMonitor->StopTimer(solveTimer, "Solving system");
    // The points keep the positions they had before the call, and the return value is 0 here as
    // well.
    if (solved != 0) {
        m_pMonitor->Log("Pardiso aborted!\n");
        return 0;
    }
    // Counts the inner points in the same order as the numbering above, so r again matches each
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

// The normal is the cross product of the edges from p1 to p2 and from p1 to p3, so the order of
// the points sets its direction: (0,0,0), (1,0,0), (0,1,0) give (0,0,1), and swapping the last two
// flips it.
int CORVAFillHole2::ComputeNormal(const float* p1, const float* p2, const float* p3, float* normal) const
{
    const float u[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
    const float v[3] = {p3[0] - p1[0], p3[1] - p1[1], p3[2] - p1[2]};
    normal[0] = u[1] * v[2] - u[2] * v[1];
    normal[1] = u[2] * v[0] - u[0] * v[2];
    normal[2] = u[0] * v[1] - u[1] * v[0];
    return m_pMathCore->Normalize(normal[0], normal[1], normal[2]);
}

// A simpler condition than in GlobalFairing: each inner point equals the plain average of its
// direct neighbours, with border points fixed. The mesh around the hole is not read, so its slope
// has no influence. Solve numbers are kept in a separate array and the tags stay untouched.
int CORVAFillHole2::GlobalFairingDense()
{
    CObjTriMesh& patch = *m_pCurrentPatch;
    patch.EnsureMeshEdges();
    CORVAMeshEdges& edges = *patch.GetMeshEdges();
    const size_t count = patch.m_vPoints.size();
    std::vector<int> number(count, -1);
    int inner = 0;
    for (size_t i = 0; i < count; ++i)
        if (patch.m_vPoints[i].tag < 0)
            number[i] = inner++;
    m_pMonitor->LogFormat("Inner vertices %d out of %d\n", inner, static_cast<int>(count));
    if (inner == 0)
        return 0;
    // Three single-precision copies of an n x n matrix are held at once.
    const double bytes = 3.0 * 4.0 * static_cast<double>(inner) * static_cast<double>(inner);
    // Memory grows with the square of the point count: 9459 inner points still fit under this
    // limit, 9460 do not. The product is formed in double because it would overflow an int.
    if (bytes > 1024.0 * 1048576.0) {
        m_pMonitor->LogFormat("Dense fairing of %d points needs %.0f MB: not faired\n", inner, bytes / 1048576.0);
        return -1;
    }
    const int timer = m_pMonitor->StartTimer();
    CMathFloatMatrix A(inner, inner);
    CMathFloatVector b(3 * inner);
    std::vector<CORVAPt*> ring;
    const CORVAPt* base = patch.m_vPoints.data();
    for (size_t i = 0; i < count; ++i) {
        const int r = number[i];
        if (r < 0)
            continue;
        ring.clear();
        edges.GetNeighbourVertices(static_cast<int>(i), ring);
        const float d = static_cast<float>(std::max<size_t>(ring.size(), 1));
        // Entries are stored column by column, row + column * inner: with 4 inner points, row 1
        // and column 2 is entry 9.
        A.data[static_cast<size_t>(r) + static_cast<size_t>(r) * static_cast<size_t>(inner)] = 1.0f;
        for (const CORVAPt* q : ring) {
            const int u = number[static_cast<size_t>(q - base)];
            if (u >= 0) {
                A.data[static_cast<size_t>(r) + static_cast<size_t>(u) * static_cast<size_t>(inner)] -= 1.0f / d;
            } else {
                // Known neighbours add their share to the right side: of 4 neighbours, two border
                // points at x = 2 and x = 6 add 0.5 + 1.5 = 2.
                b.data[r] += q->x / d;
                b.data[inner + r] += q->y / d;
                b.data[2 * inner + r] += q->z / d;
            }
        }
    }
    m_pMonitor->StopTimer(timer, "Filling matrix");
    const int solveTimer = m_pMonitor->StartTimer();
    std::vector<float> solution(3 * static_cast<size_t>(inner));
    for (int c = 0; c < 3; ++c) {
        // Each coordinate solves on its own copy, so A is intact for the next one whatever the
        // solver does to its matrix.
        CMathFloatMatrix work(A);
        CMathFloatVector side(inner), x(inner);
        std::copy(b.data + c * inner, b.data + (c + 1) * inner, side.data);
        x.SolveLinearSystem(&work, &side);
        std::copy(x.data, x.data + inner, solution.begin() + static_cast<std::ptrdiff_t>(c) * inner);
    }
    m_pMonitor->StopTimer(solveTimer, "Solving system");
    for (size_t i = 0; i < count; ++i) {
        const int r = number[i];
        if (r < 0)
            continue;
        patch.m_vPoints[i].x = solution[static_cast<size_t>(r)];
        patch.m_vPoints[i].y = solution[static_cast<size_t>(inner + r)];
        patch.m_vPoints[i].z = solution[static_cast<size_t>(2 * inner + r)];
    }
    return 0;
}

// Replaces each triangle by three that meet at its centroid: 12 points and 10 triangles become 22
// points and 30 triangles. The three keep the corner order of the original, and so its
// orientation. Original edges are not divided.
void CORVAFillHole2::SplitPatchAtCentroids()
{
    CObjTriMesh& patch = *m_pCurrentPatch;
    const size_t triangles = patch.m_vTriangles.size();
    patch.m_vPoints.reserve(patch.m_vPoints.size() + triangles);
    // Room for four per triangle, because the originals stay in the list beside their three
    // successors until the copy below.
    patch.m_vTriangles.reserve(4 * triangles);
    for (size_t t = 0; t < triangles; ++t) {
        const CORVAMeshTri tri = patch.m_vTriangles[t];
        const CORVAPt &a = patch.m_vPoints[static_cast<size_t>(tri.i0)],
                      &b = patch.m_vPoints[static_cast<size_t>(tri.i1)],
                      &c = patch.m_vPoints[static_cast<size_t>(tri.i2)];
        CORVAPt z;
        z.x = (a.x + b.x + c.x) / 3.0f;
        z.y = (a.y + b.y + c.y) / 3.0f;
        z.z = (a.z + b.z + c.z) / 3.0f;
        // The negative tag makes the centroid an inner point, which the fairing methods may move.
        z.tag = -1;
        patch.m_vPoints.push_back(z);
        const int32_t zi = static_cast<int32_t>(patch.m_vPoints.size()) - 1;
        patch.m_vTriangles.emplace_back(tri.i0, tri.i1, zi);
        patch.m_vTriangles.emplace_back(tri.i1, tri.i2, zi);
        patch.m_vTriangles.emplace_back(tri.i2, tri.i0, zi);
        patch.m_vTriangles[t].tag = -1;
    }
    auto split = std::make_unique<CObjTriMesh>();
    patch.CopyWithoutDeletedTriangles(*split);
    patch.SwapGeometry(*split);
    // The old edges describe the triangles before the split; the next EnsureMeshEdges must build
    // them anew.
    patch.DeleteMeshEdges();
}

// Smooths a band of vertices around the triangles from firstTriangle on. It starts from those
// corners whose index is below vertexLimit: with a limit of 100, the triangle 98, 99, 105
// contributes 98 and 99. Each ring then adds the unmarked neighbours, and these may have any
// index. With rings = 0 only the starting corners may move.
void CORVAFillHole2::SmoothRegion(int vertexLimit, int firstTriangle, int rings, int iterations)
{
    CObjTriMesh& mesh = *m_pMesh;
    std::vector<uint8_t> marked(mesh.m_vPoints.size(), 0);
    std::vector<int32_t> front;
    for (size_t t = static_cast<size_t>(std::max(firstTriangle, 0)); t < mesh.m_vTriangles.size(); ++t)
        for (int k = 0; k < 3; ++k) {
            const int32_t v = mesh.m_vTriangles[t].Corner(k);
            if (v < vertexLimit && !marked[static_cast<size_t>(v)]) {
                marked[static_cast<size_t>(v)] = 1;
                front.push_back(v);
            }
        }
    mesh.EnsureMeshEdges();
    CORVAMeshEdges& edges = *mesh.GetMeshEdges();
    std::vector<CORVAPt*> ring;
    const CORVAPt* base = mesh.m_vPoints.data();
    for (int step = 0; step < rings; ++step) {
        std::vector<int32_t> next;
        for (int32_t v : front) {
            ring.clear();
            edges.GetNeighbourVertices(v, ring);
            for (CORVAPt* q : ring) {
                const size_t u = static_cast<size_t>(q - base);
                if (!marked[u]) {
                    marked[u] = 1;
                    next.push_back(static_cast<int32_t>(u));
                }
            }
        }
        // Only the newest layer is expanded in the next step; the marks keep a vertex from
        // entering twice.
        front.swap(next);
    }
    // These pointers lead into the mesh's point array, so no point may be added to it before the
    // smoothing is done.
    std::vector<CORVAPt*> movable;
    for (size_t v = 0; v < marked.size(); ++v)
        if (marked[v])
            movable.push_back(&mesh.m_vPoints[v]);
    CORVASmoother smoother;
    smoother.CORVABase::operator=(*this);
    smoother.SmoothMeshLaplacian(mesh, mesh, iterations, &movable);
}
