// Point queries of the triangle grid: nearest triangle, side of a point,
// vertices and triangles within a radius, triangles cut by a plane.

#include <algorithm>
#include <cmath>

#include "objects/CORVAMeshEdges.h"
#include "objects/CORVAMeshGrid.h"
#include "objects/CObjTriMesh.h"

namespace {

inline float Dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// True when the triangle (A, B, C) certainly lies farther from p than
// bestD2, judged from its bounding box: the box distance is a lower bound of
// the triangle distance, and the margin (1e-4 of the squared distance to the
// box's far corner) covers the rounding of SquaredDistancePointTriangle many
// times over, so a triangle passed over here could never have replaced the
// best there. Saves the full distance computation for most triangles.
inline bool FartherThan(const float* p, const float* A, const float* B, const float* C, float bestD2)
{
    float lower = 0.0f, far2 = 0.0f;
    for (int a = 0; a < 3; ++a) {
        const float lo = std::min(std::min(A[a], B[a]), C[a]);
        const float hi = std::max(std::max(A[a], B[a]), C[a]);
        const float d = p[a] < lo ? lo - p[a] : (p[a] > hi ? p[a] - hi : 0.0f);
        lower += d * d;
        const float f = std::max(std::fabs(p[a] - lo), std::fabs(p[a] - hi));
        far2 += f * f;
    }
    return lower - 1e-4f * far2 > bestD2;
}

}   // namespace

float CORVAMeshGrid::CubeDistance2(const CGridCube& cube, const float* p) const
{
    const float c = m_fCellSize;
    const int idx[3] = {cube.i, cube.j, cube.k};
    float d2 = 0.0f;
    for (int a = 0; a < 3; ++a) {
        const float lo = m_fBounds[2 * a] + idx[a] * c;
        const float hi = lo + c;
        const float d = p[a] < lo ? lo - p[a] : (p[a] > hi ? p[a] - hi : 0.0f);
        d2 += d * d;
    }
    return d2;
}

void CORVAMeshGrid::NearestInCell(const CGridCube* cube, const float* p, float maxD2, const CORVAMeshTri*& best,
                                  float& bestD2, float& s, float& t, int& code) const
{
    if (!cube)
        return;
    const float cubeD2 = CubeDistance2(*cube, p);
    if (maxD2 < cubeD2 || (best && cubeD2 > bestD2))
        return;
    const CORVAMeshTri* triangles = m_pMesh->m_vTriangles.data();
    const int32_t* run = m_vTriIndices.data() + cube->first;
    for (int32_t r = 0; r < cube->count; ++r) {
        const CORVAMeshTri& tri = triangles[run[r]];
        const float* A = Position(tri.i0);
        const float* B = Position(tri.i1);
        const float* C = Position(tri.i2);
        if (best && FartherThan(p, A, B, C, bestD2))
            continue;
        float ss, tt;
        int loc;
        const float d2 = m_MathCore.SquaredDistancePointTriangle(p, A, B, C, &ss, &tt, &loc);
        if (!best || d2 < bestD2) {
            best = &tri;
            bestD2 = d2;
            s = ss;
            t = tt;
            code = loc;
        }
    }
}

void CORVAMeshGrid::NearestFacingInCell(const CGridCube* cube, const float* p, const float* direction, float maxD2,
                                        const CORVAMeshTri*& best, float& bestD2, float& s, float& t,
                                        int& code) const
{
    if (!cube)
        return;
    const float cubeD2 = CubeDistance2(*cube, p);
    if (maxD2 < cubeD2 || (best && cubeD2 > bestD2))
        return;
    const CORVAMeshTri* triangles = m_pMesh->m_vTriangles.data();
    const int32_t* run = m_vTriIndices.data() + cube->first;
    for (int32_t r = 0; r < cube->count; ++r) {
        const CORVAMeshTri& tri = triangles[run[r]];
        if (tri.nx * direction[0] + tri.ny * direction[1] + tri.nz * direction[2] < 0.0f)
            continue;
        const float* A = Position(tri.i0);
        const float* B = Position(tri.i1);
        const float* C = Position(tri.i2);
        if (best && FartherThan(p, A, B, C, bestD2))
            continue;
        float ss, tt;
        int loc;
        const float d2 = m_MathCore.SquaredDistancePointTriangle(p, A, B, C, &ss, &tt, &loc);
        if (!best || d2 < bestD2) {
            best = &tri;
            bestD2 = d2;
            s = ss;
            t = tt;
            code = loc;
        }
    }
}

template <bool Facing>
CORVAMeshTri* CORVAMeshGrid::FindNearest(const float* point, const float* direction, float maxDist, float& s,
                                         float& t, float& distance, int& location, bool signedDistance) const
{
    if (std::isnan(maxDist))
        return nullptr;
    int centre[3];
    CellOf(point, centre);
    const float shells = std::ceil(maxDist / m_fCellSize);
    const int h = shells >= static_cast<float>(FarIndex) ? FarIndex : static_cast<int>(shells);
    const CORVAMeshTri* best = nullptr;
    float bestD2 = 0.0f;
    const float M = maxDist * maxDist;
    float bs = 0.0f, bt = 0.0f;
    int bcode = 0;
    const float c = m_fCellSize;

    // A cell is searched only while its cube distance is within M and, once
    // there is a best triangle, within the best distance (NearestInCell's
    // test). The sweeps below leave out cells that fail it, or that do not
    // exist, before looking them up, in whole rows and blocks where they can:
    // the cells searched, and their order, stay those of the plain shell walk.
    auto limit = [&] { return best && bestD2 < M ? bestD2 : M; };
    // Squared distance from the point to the slab of cell index idx on an
    // axis, computed as CubeDistance2 does.
    auto axisD2 = [&](int a, int idx) {
        const float lo = m_fBounds[2 * a] + idx * c;
        const float hi = lo + c;
        const float d = point[a] < lo ? lo - point[a] : (point[a] > hi ? point[a] - hi : 0.0f);
        return d * d;
    };
    // Cube distance from the three per-axis terms, summed in axis order.
    // Float sums of non-negative terms never decrease when a term grows, so
    // a term replaced by a smaller one gives a lower bound.
    auto sum3 = [](const float* d) { return (d[0] + d[1]) + d[2]; };

    // Shells that do not reach the grid hold no cells: start at the first
    // one that does (for a point inside the grid, shell 0).
    int first = 0;
    for (int a = 0; a < 3; ++a)
        first = std::max(first, centre[a] < 0 ? -centre[a] : std::max(0, centre[a] - (m_nCells[a] - 1)));

    // The clamped box of the previous shell: where clamping cuts the box its
    // border slices repeat cells already visited, which cannot change the
    // result (only a strictly nearer triangle replaces the best).
    int prev[6] = {0, -1, 0, -1, 0, -1};
    const int S = m_nBlockShift;
    std::vector<int> innerBlocks;

    // Cells (o, n, w) of a shell face: o along axis ao from oLo to oHi
    // (outer), n along an from nLo to nHi (inner), and for each the pair
    // values w0 then w1 (w1 < 0: none) along aw.
    auto sweep = [&](int ao, int oLo, int oHi, int an, int nLo, int nHi, int aw, int w0, int w1) {
        if (oLo > oHi || nLo > nHi)
            return;
        const int pairs = w1 >= 0 ? 2 : 1;
        const int w[2] = {w0, w1};
        float dw[2];
        for (int q = 0; q < pairs; ++q)
            dw[q] = axisD2(aw, w[q]);
        for (int ob = oLo >> S; ob <= (oHi >> S); ++ob) {
            innerBlocks.clear();
            for (int nb = nLo >> S; nb <= (nHi >> S); ++nb) {
                for (int q = 0; q < pairs; ++q) {
                    int block[3];
                    block[ao] = ob;
                    block[an] = nb;
                    block[aw] = w[q] >> S;
                    if (BlockMayHaveCells(block[0], block[1], block[2])) {
                        innerBlocks.push_back(nb);
                        break;
                    }
                }
            }
            if (innerBlocks.empty())
                continue;
            const int o0 = std::max(oLo, ob << S), o1 = std::min(oHi, ((ob + 1) << S) - 1);
            for (int o = o0; o <= o1; ++o) {
                const float dO = axisD2(ao, o);
                // Lower bounds of the row for each pair value (inner term 0).
                float row[2];
                bool any = false;
                for (int q = 0; q < pairs; ++q) {
                    float d[3];
                    d[ao] = dO;
                    d[aw] = dw[q];
                    d[an] = 0.0f;
                    row[q] = sum3(d);
                    any = any || !(row[q] > limit());
                }
                if (!any)
                    continue;
                for (int nb : innerBlocks) {
                    const int n0 = std::max(nLo, nb << S), n1 = std::min(nHi, ((nb + 1) << S) - 1);
                    // The block's nearest inner slab gives a lower bound.
                    const float dnMin = axisD2(an, std::clamp(centre[an], n0, n1));
                    bool reach = false;
                    for (int q = 0; q < pairs; ++q) {
                        float d[3];
                        d[ao] = dO;
                        d[aw] = dw[q];
                        d[an] = dnMin;
                        reach = reach || !(sum3(d) > limit());
                    }
                    if (!reach)
                        continue;
                    for (int n = n0; n <= n1; ++n) {
                        const float dN = axisD2(an, n);
                        for (int q = 0; q < pairs; ++q) {
                            int idx[3];
                            idx[ao] = o;
                            idx[an] = n;
                            idx[aw] = w[q];
                            if (idx[0] >= prev[0] && idx[0] <= prev[1] && idx[1] >= prev[2] && idx[1] <= prev[3] &&
                                idx[2] >= prev[4] && idx[2] <= prev[5])
                                continue;
                            if (!CellMayExist(idx[0], idx[1], idx[2]))
                                continue;
                            float d[3];
                            d[ao] = dO;
                            d[aw] = dw[q];
                            d[an] = dN;
                            if (sum3(d) > limit())
                                continue;
                            const CGridCube* cube = FindCell(idx[0], idx[1], idx[2]);
                            if constexpr (Facing)
                                NearestFacingInCell(cube, point, direction, M, best, bestD2, bs, bt, bcode);
                            else
                                NearestInCell(cube, point, M, best, bestD2, bs, bt, bcode);
                        }
                    }
                }
            }
        }
    };

    for (int r = first; r <= h; ++r) {
        if (best) {
            const float ring = static_cast<float>(r - 1) * c;
            if (bestD2 < ring * ring)
                break;
        }
        const int x0 = std::max(0, centre[0] - r), x1 = std::min(m_nCells[0] - 1, centre[0] + r);
        const int y0 = std::max(0, centre[1] - r), y1 = std::min(m_nCells[1] - 1, centre[1] + r);
        const int z0 = std::max(0, centre[2] - r), z1 = std::min(m_nCells[2] - 1, centre[2] + r);
        // Shell order: for y, z the cells (x0, y, z), (x1, y, z); then for x
        // strictly inside, z the cells (x, y0, z), (x, y1, z); then for x and y
        // strictly inside the cells (x, y, z0), (x, y, z1).
        sweep(1, y0, y1, 2, z0, z1, 0, x0, x1 > x0 ? x1 : -1);
        sweep(0, x0 + 1, x1 - 1, 2, z0, z1, 1, y0, y1 > y0 ? y1 : -1);
        sweep(0, x0 + 1, x1 - 1, 1, y0 + 1, y1 - 1, 2, z0, z1 > z0 ? z1 : -1);
        prev[0] = x0;
        prev[1] = x1;
        prev[2] = y0;
        prev[3] = y1;
        prev[4] = z0;
        prev[5] = z1;
        // Once the box covers the whole grid every cell has been visited.
        if (x0 == 0 && y0 == 0 && z0 == 0 && x1 == m_nCells[0] - 1 && y1 == m_nCells[1] - 1 &&
            z1 == m_nCells[2] - 1)
            break;
    }
    if (!best || bestD2 > M)
        return nullptr;
    s = bs;
    t = bt;
    location = bcode;
    distance = std::sqrt(bestD2);
    if (signedDistance)
        distance *= static_cast<float>(GetSide(point, best, bs, bt, bcode));
    return const_cast<CORVAMeshTri*>(best);
}

CORVAMeshTri* CORVAMeshGrid::FindNearestTriangle(const float* point, float maxDist, float& s, float& t,
                                                 float& distance, int& location, bool signedDistance) const
{
    return FindNearest<false>(point, nullptr, maxDist, s, t, distance, location, signedDistance);
}

CORVAMeshTri* CORVAMeshGrid::FindNearestTriangleFacing(const float* point, const float* direction, float maxDist,
                                                       float& s, float& t, float& distance, int& location,
                                                       bool signedDistance) const
{
    return FindNearest<true>(point, direction, maxDist, s, t, distance, location, signedDistance);
}

int CORVAMeshGrid::GetSide(const float* point, const CORVAMeshTri* tri, float s, float t, int location) const
{
    auto sign = [](float x) { return x >= 0.0f ? 1 : -1; };
    const float* A = Position(tri->i0);
    const float* B = Position(tri->i1);
    const float* C = Position(tri->i2);
    float d[3];
    for (int a = 0; a < 3; ++a)
        d[a] = point[a] - (A[a] + s * (B[a] - A[a]) + t * (C[a] - A[a]));
    const float n[3] = {tri->nx, tri->ny, tri->nz};
    const CORVAMeshEdges* edges = m_pMesh->GetMeshEdges();

    if (edges && location >= 1 && location <= 3) {
        const CORVAMeshTri* other = edges->GetNeighbour(m_pMesh->GetTriangleIndex(tri), location - 1);
        if (other) {
            const float m[3] = {other->nx, other->ny, other->nz};
            const int sn = sign(Dot3(d, n));
            if (sn == sign(Dot3(d, m)))
                return sn;
            const float nm[3] = {n[0] + m[0], n[1] + m[1], n[2] + m[2]};
            return Dot3(d, nm) > 0.0f ? 1 : -1;
        }
    } else if (edges && location >= 4 && location <= 6) {
        const int32_t v = tri->Corner(location - 4);
        if (v >= 0) {
            // Normals of the triangles around the corner, weighted by their
            // angles there (pseudo-normal of the vertex).
            CORVAMeshTri* const* list = nullptr;
            const int count = edges->GetVertexTriangleList(v, list);
            float sum[3] = {0.0f, 0.0f, 0.0f};
            for (int i = 0; i < count; ++i) {
                const CORVAMeshTri* u = list[i];
                const int slot = u->CornerSlot(v);
                const float angle = m_MathCore.AngleAtVertex(Position(u->Corner((slot + 2) % 3)), Position(v),
                                                             Position(u->Corner((slot + 1) % 3)));
                sum[0] += angle * u->nx;
                sum[1] += angle * u->ny;
                sum[2] += angle * u->nz;
            }
            return Dot3(d, sum) > 0.0f ? 1 : -1;
        }
    }
    return sign(Dot3(d, n));
}

int CORVAMeshGrid::GetVerticesInRadius(float x, float y, float z, std::vector<CORVAPt*>& out, float radius)
{
    // Tag 1 marks a vertex already looked at during this call.
    m_vVertexResetList.clear();
    const float p[3] = {x, y, z};
    const float r2 = radius * radius;
    int lo[3], hi[3];
    if (GetCellRange(p, radius, lo, hi)) {
        const CORVAMeshTri* triangles = m_pMesh->m_vTriangles.data();
        CORVAPt* points = m_pMesh->m_vPoints.data();
        for (int i = lo[0]; i <= hi[0]; ++i)
            for (int j = lo[1]; j <= hi[1]; ++j)
                for (int k = lo[2]; k <= hi[2]; ++k) {
                    const CGridCube* cube = FindCell(i, j, k);
                    if (!cube)
                        continue;
                    for (int32_t r = 0; r < cube->count; ++r) {
                        const CORVAMeshTri& tri = triangles[m_vTriIndices[cube->first + r]];
                        for (int corner = 0; corner < 3; ++corner) {
                            CORVAPt& v = points[tri.Corner(corner)];
                            if (v.tag != 0)
                                continue;
                            v.tag = 1;
                            m_vVertexResetList.push_back(&v);
                            const float d[3] = {v.x - x, v.y - y, v.z - z};
                            if (Dot3(d, d) <= r2)
                                out.push_back(&v);
                        }
                    }
                }
    }
    for (CORVAPt* v : m_vVertexResetList)
        v->tag = 0;
    return static_cast<int>(out.size());
}

int CORVAMeshGrid::GetTrianglesInRadius(float x, float y, float z, std::vector<CORVAMeshTri*>& out, float radius)
{
    // Tag 1 marks a triangle already reported; one found too far stays
    // unmarked and is tested again in the next cell that holds it.
    m_vTriResetList.clear();
    const float p[3] = {x, y, z};
    const float r2 = radius * radius;
    int lo[3], hi[3];
    if (GetCellRange(p, radius, lo, hi)) {
        CORVAMeshTri* triangles = m_pMesh->m_vTriangles.data();
        for (int i = lo[0]; i <= hi[0]; ++i)
            for (int j = lo[1]; j <= hi[1]; ++j)
                for (int k = lo[2]; k <= hi[2]; ++k) {
                    const CGridCube* cube = FindCell(i, j, k);
                    if (!cube)
                        continue;
                    for (int32_t r = 0; r < cube->count; ++r) {
                        CORVAMeshTri& tri = triangles[m_vTriIndices[cube->first + r]];
                        if (tri.tag != 0)
                            continue;
                        float s, t;
                        int loc;
                        const float d2 = m_MathCore.SquaredDistancePointTriangle(
                            p, Position(tri.i0), Position(tri.i1), Position(tri.i2), &s, &t, &loc);
                        if (d2 <= r2) {
                            out.push_back(&tri);
                            tri.tag = 1;
                            m_vTriResetList.push_back(&tri);
                        }
                    }
                }
    }
    for (CORVAMeshTri* tri : m_vTriResetList)
        tri->tag = 0;
    return static_cast<int>(m_vTriResetList.size());
}

void CORVAMeshGrid::CollectPlaneCells(const float* planePoint, const float* planeNormal)
{
    m_vCutCells.clear();
    const float c = m_fCellSize;
    // 1.74 cell sizes is about twice the half diagonal of a cube.
    const float reach = 1.74f * c;
    for (CGridCube& cube : m_vCubes) {
        const float lo[3] = {m_fBounds[0] + cube.i * c, m_fBounds[2] + cube.j * c, m_fBounds[4] + cube.k * c};
        const float centre[3] = {m_fBounds[0] + (cube.i + 0.5f) * c, m_fBounds[2] + (cube.j + 0.5f) * c,
                                 m_fBounds[4] + (cube.k + 0.5f) * c};
        if (m_MathCore.DistancePointPlane(centre, planePoint, planeNormal) > reach)
            continue;
        int positive = 0;
        for (int corner = 0; corner < 8; ++corner) {
            const float q[3] = {lo[0] + ((corner & 1) ? c : 0.0f), lo[1] + ((corner & 2) ? c : 0.0f),
                                lo[2] + ((corner & 4) ? c : 0.0f)};
            float foot[3];
            if (m_MathCore.ProjectPointOnPlane(q, planePoint, planeNormal, foot) > 0.0f)
                ++positive;
        }
        if (positive >= 1 && positive <= 7)
            m_vCutCells.push_back(&cube);
    }
}

void CORVAMeshGrid::GetTrianglesCutByPlane(const float* planePoint, const float* planeNormal,
                                           std::vector<CORVAMeshTri*>& out)
{
    out.clear();
    if (m_vCutCells.capacity() < 1000)
        m_vCutCells.reserve(1000);
    CollectPlaneCells(planePoint, planeNormal);
    // Tag 1: in a cut cell and not yet tested; each triangle is tested once,
    // in the first cut cell that holds it, and left at 0.
    CORVAMeshTri* triangles = m_pMesh->m_vTriangles.data();
    for (const CGridCube* cube : m_vCutCells)
        for (int32_t r = 0; r < cube->count; ++r)
            triangles[m_vTriIndices[cube->first + r]].tag = 1;
    for (const CGridCube* cube : m_vCutCells)
        for (int32_t r = 0; r < cube->count; ++r) {
            CORVAMeshTri& tri = triangles[m_vTriIndices[cube->first + r]];
            if (tri.tag == 0)
                continue;
            tri.tag = 0;
            int above = 0;
            for (int corner = 0; corner < 3; ++corner)
                if (m_MathCore.SignedDistancePointPlane(Position(tri.Corner(corner)), planePoint, planeNormal) > 0.0f)
                    ++above;
            if (above != 0 && above != 3)
                out.push_back(&tri);
        }
}
