// Line queries of the triangle grid: ray, first and all crossings of a
// segment, all crossings of a line. Every walk steps cell by cell along the
// line (three-dimensional digital differential analyser, Amanatides & Woo)
// and tests only the triangles of the cells it passes.

#include <omp.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/Vec3.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"

namespace {

using orvena::core::Dot3;

// The whole-line query widens the box by this absolute amount (mm).
constexpr float LineBoxMargin = 0.001893f;

inline float Distance3(const float* a, const float* b)
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(Dot3(d, d));
}

// Clears what a query marked even when it leaves by an exception.
template <class F>
class OnExit {
public:
    explicit OnExit(F f) : m_f(f) {}
    ~OnExit() { m_f(); }
    OnExit(const OnExit&) = delete;
    OnExit& operator=(const OnExit&) = delete;

private:
    F m_f;
};

// False when the line o + t·dir, t in [tLo, tHi], certainly misses the
// triangle (A, B, C): it passes outside the triangle's bounding box widened
// by 1e-5 of the box's largest offset from o. The crossing tests work on the
// corners' offsets from o rounded to floats, which moves the triangle by far
// less than that, so no crossing they would report is lost.
inline bool MayCross(const float* o, const float* dir, const float* A, const float* B, const float* C, float tLo,
                     float tHi)
{
    float lo[3], hi[3], reach = 0.0f;
    for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(std::min(A[a], B[a]), C[a]) - o[a];
        hi[a] = std::max(std::max(A[a], B[a]), C[a]) - o[a];
        reach = std::max(reach, std::max(std::fabs(lo[a]), std::fabs(hi[a])));
    }
    const float margin = 1e-5f * reach;
    float enter = tLo, exit = tHi;
    for (int a = 0; a < 3; ++a) {
        const float l = lo[a] - margin, h = hi[a] + margin;
        if (dir[a] == 0.0f) {
            if (l > 0.0f || h < 0.0f)
                return false;
            continue;
        }
        const float t1 = l / dir[a], t2 = h / dir[a];
        enter = std::max(enter, std::min(t1, t2));
        exit = std::min(exit, std::max(t1, t2));
    }
    return enter <= exit;
}

constexpr float Unbounded = std::numeric_limits<float>::infinity();

}   // namespace

// The current cell, the step sign per axis, and per axis the line parameter
// at which the walk next crosses a cell boundary (tMax) and the parameter
// length of one cell (tDelta). An axis that the line does not cross within
// the walk's length has tMax = length + 1 and never steps.
struct CORVAMeshGrid::LineWalk {
    int cell[3];
    int step[3];
    float tMax[3];
    float tDelta[3];

    // x on ties with y and z, then y on ties with z.
    int NextAxis() const
    {
        if (tMax[0] <= tMax[1] && tMax[0] <= tMax[2])
            return 0;
        if (tMax[1] <= tMax[0] && tMax[1] <= tMax[2])
            return 1;
        return 2;
    }
};

void CORVAMeshGrid::StartWalk(const float* o, const float* dir, float L, const int* cell, LineWalk& walk) const
{
    const float c = m_fCellSize;
    for (int a = 0; a < 3; ++a) {
        const float comp = dir[a];
        walk.cell[a] = cell[a];
        walk.step[a] = comp < 0.0f ? -1 : 1;
        const float b = m_fBounds[2 * a] + static_cast<float>(comp >= 0.0f ? cell[a] + 1 : cell[a]) * c;
        // A zero component never reaches the boundary (and must not divide).
        if (comp != 0.0f && std::fabs(b - o[a]) <= std::fabs(comp) * L) {
            walk.tMax[a] = (b - o[a]) / comp;
            walk.tDelta[a] = static_cast<float>(walk.step[a]) * c / comp;
        } else {
            walk.tMax[a] = L + 1.0f;
            walk.tDelta[a] = 0.0f;
        }
    }
}

bool CORVAMeshGrid::StepWalk(LineWalk& walk, float limit) const
{
    const int a = walk.NextAxis();
    if (walk.tMax[a] > limit)
        return false;
    walk.cell[a] += walk.step[a];
    if (walk.cell[a] < 0 || walk.cell[a] >= m_nCells[a])
        return false;
    walk.tMax[a] += walk.tDelta[a];
    return true;
}

bool CORVAMeshGrid::SkipEmptyBlocks(LineWalk& walk, float limit) const
{
    const int S = m_nBlockShift;
    while (!BlockOfCellHasCells(walk.cell)) {
        const int block[3] = {walk.cell[0] >> S, walk.cell[1] >> S, walk.cell[2] >> S};
        // The steps within the block, without its lookups.
        for (;;) {
            const int a = walk.NextAxis();
            if (walk.tMax[a] > limit)
                return false;
            walk.cell[a] += walk.step[a];
            if (walk.cell[a] < 0 || walk.cell[a] >= m_nCells[a])
                return false;
            walk.tMax[a] += walk.tDelta[a];
            if ((walk.cell[a] >> S) != block[a])
                break;
        }
    }
    return true;
}

float CORVAMeshGrid::IntersectRayCell(const CGridCube* cube, const float* o, const float* dir, int& triangleIndex,
                                      float* hitPoint, float& param, int& location) const
{
    // Only crossings at or ahead of o compete: one behind the walk's origin
    // must not hide a hit ahead of it in the same cell.
    const CORVAMeshTri* triangles = m_pMesh->m_vTriangles.data();
    const CORVAPt* points = m_pMesh->m_vPoints.data();
    const int32_t* run = m_vTriIndices.data() + cube->first;
    float bestD2 = -1.0f;
    for (int32_t r = 0; r < cube->count; ++r) {
        const int32_t index = run[r];
        const CORVAMeshTri& tri = triangles[index];
        const float* A = &points[tri.i0].x;
        const float* B = &points[tri.i1].x;
        const float* C = &points[tri.i2].x;
        if (!MayCross(o, dir, A, B, C, -Unbounded, Unbounded))
            continue;
        const float n[3] = {tri.nx, tri.ny, tri.nz};
        float point[3], lineT;
        int loc;
        if (!m_MathCore.IntersectLineTriangle(o, dir, A, B, C, n, point, &lineT, &loc))
            continue;
        if (!(lineT >= 0.0f))
            continue;
        const float d[3] = {point[0] - o[0], point[1] - o[1], point[2] - o[2]};
        const float d2 = Dot3(d, d);
        if (bestD2 < 0.0f || d2 < bestD2) {
            bestD2 = d2;
            triangleIndex = index;
            std::copy(point, point + 3, hitPoint);
            param = lineT;
            location = loc;
        }
    }
    return bestD2 < 0.0f ? -1.0f : std::sqrt(bestD2);
}

bool CORVAMeshGrid::StartRayWalk(const float* start, const float* dir, float* o, float* E, float* X, bool& fromEntry,
                                 LineWalk& walk) const
{
    const float c = m_fCellSize;
    const float length = std::sqrt(Dot3(dir, dir));
    if (!(length > 0.0f))
        return false;
    // The walk starts a little behind the start, so that a triangle through
    // the start point itself is hit at distance 0.
    const float back = 0.001f * c / length;
    for (int a = 0; a < 3; ++a)
        o[a] = start[a] - dir[a] * back;

    if (!m_MathCore.IntersectLineBox(o, dir, m_fBounds[0], m_fBounds[1], m_fBounds[2], m_fBounds[3], m_fBounds[4],
                                     m_fBounds[5], E, X, nullptr, nullptr))
        return false;
    const float ex[3] = {X[0] - E[0], X[1] - E[1], X[2] - E[2]};
    if (Dot3(ex, dir) < 0.0f)
        std::swap_ranges(E, E + 3, X);
    const float xo[3] = {X[0] - o[0], X[1] - o[1], X[2] - o[2]};
    if (Dot3(xo, dir) < 0.0f)
        return false;

    int cell[3];
    fromEntry = false;
    if (!GetCellIndex(o, cell[0], cell[1], cell[2])) {
        std::copy(E, E + 3, o);
        fromEntry = true;
        CellOf(o, cell);
        for (int a = 0; a < 3; ++a)
            cell[a] = std::clamp(cell[a], 0, m_nCells[a] - 1);
    }
    StartWalk(o, dir, Distance3(X, o), cell, walk);
    return true;
}

float CORVAMeshGrid::IntersectRay(const float* start, const float* dir, int& triangleIndex, float* hitPoint,
                                  int* location) const
{
    triangleIndex = -1;
    float o[3], E[3], X[3];
    bool fromEntry = false;
    LineWalk walk;
    if (!StartRayWalk(start, dir, o, E, X, fromEntry, walk))
        return -1.0f;
    for (;;) {
        if (!SkipEmptyBlocks(walk, Unbounded))
            break;
        CGridCube found;
        if (LookupCell(walk.cell[0], walk.cell[1], walk.cell[2], found)) {
            const CGridCube* cube = &found;
            int index = -1, loc = 0;
            float point[3], param = 0.0f;
            const float d = IntersectRayCell(cube, o, dir, index, point, param, loc);
            if (d >= 0.0f && param >= 0.0f && param <= walk.tMax[0] && param <= walk.tMax[1] && param <= walk.tMax[2]) {
                triangleIndex = index;
                std::copy(point, point + 3, hitPoint);
                if (location)
                    *location = loc;
                return Distance3(start, hitPoint);
            }
        }
        if (!StepWalk(walk, Unbounded))
            break;
    }
    const float* boxPoint = fromEntry ? E : X;
    std::copy(boxPoint, boxPoint + 3, hitPoint);
    return Distance3(start, hitPoint);
}

float CORVAMeshGrid::IntersectRayWithin(const float* start, const float* dir, float maxDistance, int& triangleIndex,
                                        float* hitPoint) const
{
    triangleIndex = -1;
    float o[3], E[3], X[3];
    bool fromEntry = false;
    LineWalk walk;
    if (!(maxDistance >= 0.0f) || !StartRayWalk(start, dir, o, E, X, fromEntry, walk))
        return -1.0f;
    // Walk parameters count from o, at most the walk's step behind start (or
    // at the box entry ahead of it), in direction lengths. A hit the walk
    // accepts lies in a cell whose triangles' boxes reach it: two cells
    // beyond the reach no hit within it is accepted any more.
    const float length = std::sqrt(Dot3(dir, dir));
    const float limit = (maxDistance + 2.0f * m_fCellSize) / length + 0.001f * m_fCellSize / length;
    for (;;) {
        if (!SkipEmptyBlocks(walk, limit))
            break;
        CGridCube found;
        if (LookupCell(walk.cell[0], walk.cell[1], walk.cell[2], found)) {
            int index = -1, loc = 0;
            float point[3], param = 0.0f;
            const float d = IntersectRayCell(&found, o, dir, index, point, param, loc);
            if (d >= 0.0f && param >= 0.0f && param <= walk.tMax[0] && param <= walk.tMax[1] && param <= walk.tMax[2]) {
                triangleIndex = index;
                std::copy(point, point + 3, hitPoint);
                return Distance3(start, hitPoint);
            }
        }
        if (!StepWalk(walk, limit))
            break;
    }
    return -1.0f;
}

// The crossings of the triangles a ray walk has tested, so that a triangle
// met again in a later cell is not tested again: whether it crosses the
// line, and where, does not depend on the cell. param is -1 for a triangle
// without a crossing at or ahead of the walk's origin.
struct CORVAMeshGrid::RayCrossings {
    static constexpr int Slots = 64;
    int32_t triangle[Slots];
    float param[Slots];
    float distance2[Slots];
    RayCrossings() { std::fill(triangle, triangle + Slots, -1); }
};

bool CORVAMeshGrid::RayCellAccepts(const CGridCube* cube, const float* o, const float* dir, float exit,
                                   RayCrossings& tested) const
{
    const CORVAMeshTri* triangles = m_pMesh->m_vTriangles.data();
    const CORVAPt* points = m_pMesh->m_vPoints.data();
    const int32_t* run = m_vTriIndices.data() + cube->first;
    // The tests and the choice of IntersectRayCell: over the whole line (a
    // triangle steep to the ray whose stored normal is a little off can
    // report a crossing ahead of o while its box lies behind it, the hit
    // snapped to a corner on the line), and the nearest hit point first.
    float bestD2 = -1.0f, bestParam = 0.0f;
    for (int32_t r = 0; r < cube->count; ++r) {
        const int32_t index = run[r];
        const int slot = index & (RayCrossings::Slots - 1);
        if (tested.triangle[slot] != index) {
            const CORVAMeshTri& tri = triangles[index];
            const float* A = &points[tri.i0].x;
            const float* B = &points[tri.i1].x;
            const float* C = &points[tri.i2].x;
            float param = -1.0f, d2 = 0.0f;
            if (MayCross(o, dir, A, B, C, -Unbounded, Unbounded)) {
                const float n[3] = {tri.nx, tri.ny, tri.nz};
                float point[3], lineT;
                int loc;
                if (m_MathCore.IntersectLineTriangle(o, dir, A, B, C, n, point, &lineT, &loc) && lineT >= 0.0f) {
                    const float d[3] = {point[0] - o[0], point[1] - o[1], point[2] - o[2]};
                    param = lineT;
                    d2 = Dot3(d, d);
                }
            }
            tested.triangle[slot] = index;
            tested.param[slot] = param;
            tested.distance2[slot] = d2;
        }
        if (!(tested.param[slot] >= 0.0f))
            continue;
        const float d2 = tested.distance2[slot];
        if (bestD2 < 0.0f || d2 < bestD2) {
            bestD2 = d2;
            bestParam = tested.param[slot];
        }
    }
    return bestD2 >= 0.0f && bestParam <= exit;
}

bool CORVAMeshGrid::IntersectRayAny(const float* start, const float* dir) const
{
    float o[3], E[3], X[3];
    bool fromEntry = false;
    LineWalk walk;
    if (!StartRayWalk(start, dir, o, E, X, fromEntry, walk))
        return false;
    RayCrossings tested;
    // The rest of the ray inside the box ends at the box exit X. Every
    // triangle is stored in each cell its box touches, so when no cell is
    // left between the walk's cell and X's, no triangle crosses the rest of
    // the ray and the walk through the empty space is not needed.
    int endLo[3], endHi[3];
    EndCellRange(X, endLo, endHi);
    for (;;) {
        if (!BlockOfCellHasCells(walk.cell) && (!RestHasCells(walk, endLo, endHi) || !SkipEmptyBlocks(walk, Unbounded)))
            return false;
        CGridCube found;
        // A cell is decided by the first-hit rule itself (its nearest
        // crossing, whose distance may order differently from the line
        // parameter where a hit snaps to a corner), so both queries agree on
        // every ray.
        if (LookupCell(walk.cell[0], walk.cell[1], walk.cell[2], found) &&
            RayCellAccepts(&found, o, dir, std::min(std::min(walk.tMax[0], walk.tMax[1]), walk.tMax[2]), tested))
            return true;
        if (!StepWalk(walk, Unbounded))
            return false;
    }
}

float CORVAMeshGrid::IntersectRayOld(const float* start, const float* dir, int& triangleIndex, float* hitPoint,
                                     int* location) const
{
    triangleIndex = -1;
    const float c = m_fCellSize;
    const float length = std::sqrt(Dot3(dir, dir));
    if (!(length > 0.0f))
        return -1.0f;
    const float back = 0.001f * c / length;
    float o[3] = {start[0] - dir[0] * back, start[1] - dir[1] * back, start[2] - dir[2] * back};

    int cell[3];
    float boxPoint[3];
    const bool inside = GetCellIndex(o, cell[0], cell[1], cell[2]);
    const bool crosses = m_MathCore.IntersectRayBox(o, dir, m_fBounds[0], m_fBounds[1], m_fBounds[2], m_fBounds[3],
                                                    m_fBounds[4], m_fBounds[5], boxPoint, nullptr);
    if (!inside) {
        if (!crosses)
            return -1.0f;
        std::copy(boxPoint, boxPoint + 3, o);
        CellOf(o, cell);
        for (int a = 0; a < 3; ++a)
            cell[a] = std::clamp(cell[a], 0, m_nCells[a] - 1);
    } else if (!crosses) {
        std::copy(o, o + 3, boxPoint);
    }

    // Components below 0.001 cell sizes step as if they had that size.
    const float least = 0.001f * c;
    LineWalk walk;
    for (int a = 0; a < 3; ++a) {
        const float comp = std::fabs(dir[a]) < least ? (dir[a] < 0.0f ? -least : least) : dir[a];
        walk.cell[a] = cell[a];
        walk.step[a] = comp < 0.0f ? -1 : 1;
        const float b = m_fBounds[2 * a] + static_cast<float>(comp >= 0.0f ? cell[a] + 1 : cell[a]) * c;
        walk.tMax[a] = (b - o[a]) / comp;
        walk.tDelta[a] = static_cast<float>(walk.step[a]) * c / comp;
    }
    for (;;) {
        if (!SkipEmptyBlocks(walk, Unbounded))
            break;
        CGridCube found;
        if (LookupCell(walk.cell[0], walk.cell[1], walk.cell[2], found)) {
            const CGridCube* cube = &found;
            int index = -1, loc = 0;
            float point[3], param = 0.0f;
            const float d = IntersectRayCell(cube, o, dir, index, point, param, loc);
            if (d >= 0.0f && param >= 0.0f && param <= walk.tMax[0] && param <= walk.tMax[1] && param <= walk.tMax[2]) {
                triangleIndex = index;
                std::copy(point, point + 3, hitPoint);
                if (location)
                    *location = loc;
                return Distance3(start, hitPoint);
            }
        }
        if (!StepWalk(walk, Unbounded))
            break;
    }
    std::copy(boxPoint, boxPoint + 3, hitPoint);
    return Distance3(start, hitPoint);
}

bool CORVAMeshGrid::StartSegmentWalk(const float* start, const float* end, float& L, float* u, LineWalk& walk) const
{
    const float seg[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
    const float L2 = Dot3(seg, seg);
    if (!(L2 > 0.0f))
        return false;
    L = std::sqrt(L2);
    for (int a = 0; a < 3; ++a)
        u[a] = seg[a] / L;
    int cell[3];
    if (!GetCellIndex(start, cell[0], cell[1], cell[2])) {
        float boxPoint[3];
        if (!m_MathCore.IntersectRayBox(start, u, m_fBounds[0], m_fBounds[1], m_fBounds[2], m_fBounds[3], m_fBounds[4],
                                        m_fBounds[5], boxPoint, nullptr))
            return false;
        if (Distance3(boxPoint, start) > L)
            return false;
        CellOf(boxPoint, cell);
        for (int a = 0; a < 3; ++a)
            cell[a] = std::clamp(cell[a], 0, m_nCells[a] - 1);
    }
    // The parameters stay measured from the start point, also when the walk
    // begins at the box.
    StartWalk(start, u, L, cell, walk);
    return true;
}

void CORVAMeshGrid::EndCellRange(const float* end, int* lo, int* hi) const
{
    CellOf(end, lo);
    for (int a = 0; a < 3; ++a) {
        hi[a] = std::clamp(lo[a] + 1, 0, m_nCells[a] - 1);
        lo[a] = std::clamp(lo[a] - 1, 0, m_nCells[a] - 1);
    }
}

bool CORVAMeshGrid::RestHasCells(const LineWalk& walk, const int* endLo, const int* endHi) const
{
    const int S = m_nBlockShift;
    int lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(walk.cell[a], endLo[a]) >> S;
        hi[a] = std::max(walk.cell[a], endHi[a]) >> S;
    }
    return BlocksHaveCells(lo, hi);
}

int CORVAMeshGrid::IntersectSegmentFirst(const float* start, const float* end, int& triangleIndex, float* crossing,
                                         int* location) const
{
    triangleIndex = -1;
    float L, u[3];
    LineWalk walk;
    if (!StartSegmentWalk(start, end, L, u, walk))
        return -1;
    int endLo[3], endHi[3];
    EndCellRange(end, endLo, endHi);
    for (;;) {
        // In empty space: when no cell is left in the box of blocks from here
        // to the end, the segment crosses nothing more, and the steps through
        // the empty blocks up to its end can be left out.
        if (!BlockOfCellHasCells(walk.cell) && (!RestHasCells(walk, endLo, endHi) || !SkipEmptyBlocks(walk, L)))
            return -1;
        CGridCube found;
        if (LookupCell(walk.cell[0], walk.cell[1], walk.cell[2], found)) {
            const CGridCube* cube = &found;
            int index = -1, loc = 0;
            float point[3], param = 0.0f;
            const float d = IntersectRayCell(cube, start, u, index, point, param, loc);
            const float limit = std::min({walk.tMax[0], walk.tMax[1], walk.tMax[2], L});
            if (d >= 0.0f && param >= 0.0f && param <= limit) {
                triangleIndex = index;
                std::copy(point, point + 3, crossing);
                if (location)
                    *location = loc;
                return 0;
            }
        }
        if (!StepWalk(walk, L))
            return -1;
    }
}

template <class Mark>
void CORVAMeshGrid::CollectSegmentCrossings(const float* start, const float* end, Mark&& mark,
                                            std::vector<CORVAMeshTri*>& triangles, std::vector<int32_t>& locations,
                                            std::vector<float>& points) const
{
    float L, u[3];
    LineWalk walk;
    if (!StartSegmentWalk(start, end, L, u, walk))
        return;
    CORVAMeshTri* all = m_pMesh->m_vTriangles.data();
    const CORVAPt* corners = m_pMesh->m_vPoints.data();
    const float seg[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
    for (;;) {
        if (!SkipEmptyBlocks(walk, L))
            break;
        CGridCube found;
        if (LookupCell(walk.cell[0], walk.cell[1], walk.cell[2], found)) {
            const CGridCube* cube = &found;
            const int32_t* run = m_vTriIndices.data() + cube->first;
            for (int32_t r = 0; r < cube->count; ++r) {
                const int32_t index = run[r];
                if (!mark(index))
                    continue;
                const CORVAMeshTri& tri = all[index];
                const float* A = &corners[tri.i0].x;
                const float* B = &corners[tri.i1].x;
                const float* C = &corners[tri.i2].x;
                if (!MayCross(start, seg, A, B, C, -1e-5f, 1.0f + 1e-5f))
                    continue;
                float point[3];
                int loc;
                if (m_MathCore.IntersectSegmentTriangleByVolumes(start, end, A, B, C, point, &loc)) {
                    triangles.push_back(all + index);
                    locations.push_back(loc);
                    points.insert(points.end(), point, point + 3);
                }
            }
        }
        if (!StepWalk(walk, L))
            break;
    }
}

void CORVAMeshGrid::IntersectSegment(const float* start, const float* end, std::vector<CORVAMeshTri*>& triangles,
                                     std::vector<int32_t>& locations, std::vector<float>& points)
{
    // Tag 1: tested during this call. A triangle tagged 1 before the call is
    // skipped and keeps its tag.
    m_vTriResetList.clear();
    CORVAMeshTri* all = m_pMesh->m_vTriangles.data();
    OnExit reset([this] {
        for (CORVAMeshTri* tri : m_vTriResetList)
            tri->tag = 0;
        m_vTriResetList.clear();
    });
    auto mark = [&](int32_t index) {
        CORVAMeshTri& tri = all[index];
        if (tri.tag == 1)
            return false;
        tri.tag = 1;
        m_vTriResetList.push_back(&tri);
        return true;
    };
    CollectSegmentCrossings(start, end, mark, triangles, locations, points);
}

CORVAMeshGrid::CThreadSlot& CORVAMeshGrid::ThreadSlot(int thread)
{
    // Slots 0-31 in segment 0, 32-95 in segment 1, 96-223 in segment 2, ...
    const uint32_t t = static_cast<uint32_t>(std::max(thread, 0));
    const int s = std::bit_width(t / 32 + 1) - 1;
    const uint32_t offset = t - 32u * ((1u << s) - 1u);
    CThreadSlot* segment = m_aSlotSegments[s].load(std::memory_order_acquire);
    if (!segment) {
        std::lock_guard<std::mutex> lock(m_SlotMutex);
        segment = m_aSlotSegments[s].load(std::memory_order_relaxed);
        if (!segment) {
            m_aSlotOwners[s] = std::make_unique<CThreadSlot[]>(size_t{32} << s);
            segment = m_aSlotOwners[s].get();
            m_aSlotSegments[s].store(segment, std::memory_order_release);
        }
    }
    return segment[offset];
}

CORVAMeshGrid::LineLists& CORVAMeshGrid::ThreadLineLists() { return ThreadSlot(omp_get_thread_num()).lines; }

template <class Skip>
void CORVAMeshGrid::CollectWithThreadMarks(const float* start, const float* end, Skip&& skip,
                                           std::vector<CORVAMeshTri*>& triangles, std::vector<int32_t>& locations,
                                           std::vector<float>& points)
{
    CThreadSlot& slot = ThreadSlot(omp_get_thread_num());
    std::vector<uint32_t>& flags = slot.flags;
    std::vector<int32_t>& visits = slot.visits;
    if (flags.size() != m_nFlagWords)
        flags.assign(m_nFlagWords, 0u);
    visits.clear();
    OnExit reset([&] {
        for (int32_t index : visits)
            flags[static_cast<uint32_t>(index) >> 5] &= ~(1u << (index & 31));
        visits.clear();
    });
    auto mark = [&](int32_t index) {
        if (skip(index))
            return false;
        uint32_t& word = flags[static_cast<uint32_t>(index) >> 5];
        const uint32_t bit = 1u << (index & 31);
        if (word & bit)
            return false;
        word |= bit;
        visits.push_back(index);
        return true;
    };
    CollectSegmentCrossings(start, end, mark, triangles, locations, points);
}

void CORVAMeshGrid::IntersectSegmentParallel(const float* start, const float* end,
                                             std::vector<CORVAMeshTri*>& triangles, std::vector<int32_t>& locations,
                                             std::vector<float>& points)
{
    CollectWithThreadMarks(
        start, end, [](int32_t) { return false; }, triangles, locations, points);
}

void CORVAMeshGrid::IntersectEdgeParallel(int32_t a, int32_t b, std::vector<CORVAMeshTri*>& triangles,
                                          std::vector<int32_t>& locations, std::vector<float>& points)
{
    const CORVAMeshTri* all = m_pMesh->m_vTriangles.data();
    // The triangles round either end meet the edge at that end; an index
    // comparison spares them the crossing test.
    auto usesEnd = [all, a, b](int32_t index) {
        const CORVAMeshTri& t = all[index];
        return t.i0 == a || t.i1 == a || t.i2 == a || t.i0 == b || t.i1 == b || t.i2 == b;
    };
    const CORVAPt* p = m_pMesh->m_vPoints.data();
    CollectWithThreadMarks(&p[a].x, &p[b].x, usesEnd, triangles, locations, points);
}

void CORVAMeshGrid::IntersectLineParallel(const float* point, const float* dir, std::vector<CORVAMeshTri*>& triangles,
                                          std::vector<int32_t>& locations, std::vector<float>& points)
{
    float first[3], second[3];
    if (!m_MathCore.IntersectLineBox(point, dir, m_fBounds[0] - LineBoxMargin, m_fBounds[1] + LineBoxMargin,
                                     m_fBounds[2] - LineBoxMargin, m_fBounds[3] + LineBoxMargin,
                                     m_fBounds[4] - LineBoxMargin, m_fBounds[5] + LineBoxMargin, first, second, nullptr,
                                     nullptr))
        return;
    IntersectSegmentParallel(first, second, triangles, locations, points);
}

void CORVAMeshGrid::CollectRayCells(const float* start, const float* dir, std::set<const CGridCube*>& cells) const
{
    const float c = m_fCellSize;
    for (int a = 0; a < 3; ++a) {
        const int u = (a + 1) % 3, v = (a + 2) % 3;
        for (int i = 0; i <= m_nCells[a]; ++i) {
            const float plane = std::min(m_fBounds[2 * a] + static_cast<float>(i) * c, m_fBounds[2 * a + 1]);
            float hit[3];
            if (m_MathCore.IntersectRayAxisPlane(start, dir, plane, 'X' + a, hit) != 1)
                continue;
            int idx[3];
            CellOf(hit, idx);
            if (idx[u] < 0 || idx[u] >= m_nCells[u] || idx[v] < 0 || idx[v] >= m_nCells[v])
                continue;
            for (int side = i - 1; side <= i; ++side) {
                if (side < 0 || side >= m_nCells[a])
                    continue;
                idx[a] = side;
                if (const CGridCube* cube = FindCell(idx[0], idx[1], idx[2]))
                    cells.insert(cube);
            }
        }
    }
}

void CORVAMeshGrid::IntersectAxisLinesParallel(int axis, const float* starts, int64_t lines, int threads,
                                               const AxisLineSink& take)
{
    const int a = axis == 0 ? 1 : 0, b = axis == 2 ? 1 : 2;
    float dir[3] = {0.0f, 0.0f, 0.0f};
    dir[axis] = 1.0f;
    // Per line the segment of the line query and the cells its walk visits:
    // the column across the axis (NoCrossings: the line query finds nothing;
    // OwnQuery: the line takes the line query) and the first and last cell
    // along it.
    constexpr int64_t NoCrossings = -1, OwnQuery = -2;
    struct Walked {
        float first[3], second[3];
        int64_t column;
        int32_t lo, hi;
    };
    std::vector<Walked> walks(static_cast<size_t>(std::max<int64_t>(lines, 0)));
    const float* box = m_fBounds;
#pragma omp parallel num_threads(threads) if (lines > 256)
    {
        // The cells along the axis of the last walk, for the next one that
        // starts alike along the axis.
        bool known = false, lastStraight = false;
        LineWalk last{};
        float lastL = 0.0f;
        int32_t lastHi = 0;
#pragma omp for schedule(static)
        for (int64_t k = 0; k < lines; ++k) {
            Walked& w = walks[static_cast<size_t>(k)];
            w.column = NoCrossings;
            if (!m_MathCore.IntersectLineBox(starts + 3 * k, dir, box[0] - LineBoxMargin, box[1] + LineBoxMargin,
                                             box[2] - LineBoxMargin, box[3] + LineBoxMargin, box[4] - LineBoxMargin,
                                             box[5] + LineBoxMargin, w.first, w.second, nullptr, nullptr))
                continue;
            float L, u[3];
            LineWalk walk;
            if (!StartSegmentWalk(w.first, w.second, L, u, walk))
                continue;
            // A walk along the axis, whose steps across (at L + 1, beyond
            // its length) never come.
            w.column = OwnQuery;
            if (!(u[axis] > 0.0f) || u[a] != 0.0f || u[b] != 0.0f || w.first[a] != w.second[a] ||
                w.first[b] != w.second[b] || !(L + 1.0f > L))
                continue;
            // Where such a walk goes and ends does not depend on the cells
            // across.
            LineWalk key = walk;
            key.cell[a] = key.cell[b] = 0;
            if (!known || L != lastL || std::memcmp(&key, &last, sizeof key) != 0) {
                known = true;
                last = key;
                lastL = L;
                lastStraight = true;
                LineWalk step = walk;
                lastHi = step.cell[axis];
                while (StepWalk(step, L)) {
                    lastHi = step.cell[axis];
                    lastStraight = lastStraight && step.cell[a] == walk.cell[a] && step.cell[b] == walk.cell[b];
                }
            }
            if (!lastStraight)
                continue;
            w.column = static_cast<int64_t>(walk.cell[a]) * m_nCells[b] + walk.cell[b];
            w.lo = walk.cell[axis];
            w.hi = lastHi;
        }
    }
    // The lines of each column, in line order.
    const int64_t columns = static_cast<int64_t>(m_nCells[a]) * m_nCells[b];
    std::vector<int64_t> columnFirst(static_cast<size_t>(columns) + 1, 0);
    std::vector<int64_t> others;
    for (int64_t k = 0; k < lines; ++k) {
        const int64_t c = walks[static_cast<size_t>(k)].column;
        if (c >= 0)
            ++columnFirst[static_cast<size_t>(c) + 1];
        else
            others.push_back(k);
    }
    std::vector<int64_t> walked;
    for (int64_t c = 0; c < columns; ++c) {
        if (columnFirst[static_cast<size_t>(c) + 1] > 0)
            walked.push_back(c);
        columnFirst[static_cast<size_t>(c) + 1] += columnFirst[static_cast<size_t>(c)];
    }
    std::vector<int64_t> order(static_cast<size_t>(columnFirst.back()));
    {
        std::vector<int64_t> at(columnFirst.begin(), columnFirst.end() - 1);
        for (int64_t k = 0; k < lines; ++k) {
            const int64_t c = walks[static_cast<size_t>(k)].column;
            if (c >= 0)
                order[static_cast<size_t>(at[static_cast<size_t>(c)]++)] = k;
        }
    }
    const CORVAMeshTri* all = m_pMesh->m_vTriangles.data();
    const CORVAPt* corners = m_pMesh->m_vPoints.data();
    const size_t triangleCount = m_pMesh->m_vTriangles.size();
    const auto nOthers = static_cast<int64_t>(others.size());
    const auto nWalked = static_cast<int64_t>(walked.size());
#pragma omp parallel num_threads(threads) if (lines > 256)
    {
        std::vector<CORVAMeshTri*> triangles;
        std::vector<int32_t> locations;
        std::vector<float> points;
        const auto ownQuery = [&](int64_t k) {
            triangles.clear();
            locations.clear();
            points.clear();
            if (walks[static_cast<size_t>(k)].column == OwnQuery)
                IntersectLineParallel(starts + 3 * k, dir, triangles, locations, points);
            take(k, triangles, locations, points);
        };
#pragma omp for schedule(dynamic, 64) nowait
        for (int64_t n = 0; n < nOthers; ++n)
            ownQuery(others[static_cast<size_t>(n)]);
        std::vector<uint32_t> marks((triangleCount + 31) / 32, 0u);
        std::vector<int32_t> candidates;
        // Per candidate the range across the axis (a low, a high, b low, b
        // high) outside which MayCross rejects a line for certain.
        std::vector<std::array<float, 4>> reach;
        std::vector<int64_t> members;
#pragma omp for schedule(dynamic, 16)
        for (int64_t n = 0; n < nWalked; ++n) {
            const int64_t c = walked[static_cast<size_t>(n)];
            const int64_t* mine = order.data() + columnFirst[static_cast<size_t>(c)];
            const int64_t count = columnFirst[static_cast<size_t>(c) + 1] - columnFirst[static_cast<size_t>(c)];
            const int32_t lo = walks[static_cast<size_t>(mine[0])].lo, hi = walks[static_cast<size_t>(mine[0])].hi;
            members.clear();
            for (int64_t m = 0; m < count; ++m) {
                const Walked& w = walks[static_cast<size_t>(mine[m])];
                if (w.lo == lo && w.hi == hi)
                    members.push_back(mine[m]);
                else
                    ownQuery(mine[m]);
            }
            // The column's triangles in the walk's order: cell by cell, each
            // where it first appears, ascending within a cell.
            candidates.clear();
            int cell[3];
            cell[a] = static_cast<int>(c / m_nCells[b]);
            cell[b] = static_cast<int>(c % m_nCells[b]);
            for (int32_t i = lo; i <= hi; ++i) {
                cell[axis] = i;
                if (!BlockOfCellHasCells(cell)) {
                    // On to the next block along the axis.
                    i = (((i >> m_nBlockShift) + 1) << m_nBlockShift) - 1;
                    continue;
                }
                CGridCube found;
                if (!LookupCell(cell[0], cell[1], cell[2], found))
                    continue;
                const int32_t* run = m_vTriIndices.data() + found.first;
                for (int32_t r = 0; r < found.count; ++r) {
                    const int32_t index = run[r];
                    uint32_t& word = marks[static_cast<uint32_t>(index) >> 5];
                    const uint32_t bit = 1u << (index & 31);
                    if (word & bit)
                        continue;
                    word |= bit;
                    candidates.push_back(index);
                }
            }
            for (const int32_t index : candidates)
                marks[static_cast<uint32_t>(index) >> 5] = 0u;
            // MayCross widens a triangle's box by 1e-5 of its largest offset
            // from the line's start, which the magnitudes of the corners and
            // the lines' points bound; ten times that, and the roundings,
            // keep every line it lets through. A corner that is not finite
            // lets every line through to the test.
            float farLine = 0.0f;
            for (const int64_t k : members)
                for (int d = 0; d < 3; ++d)
                    farLine = std::max({farLine, std::fabs(walks[static_cast<size_t>(k)].first[d]),
                                        std::fabs(walks[static_cast<size_t>(k)].second[d])});
            reach.resize(candidates.size());
            for (size_t t = 0; t < candidates.size(); ++t) {
                const CORVAMeshTri& tri = all[candidates[t]];
                const float* P[3] = {&corners[tri.i0].x, &corners[tri.i1].x, &corners[tri.i2].x};
                bool finite = true;
                float farCorner = 0.0f;
                for (const float* p : P)
                    for (int d = 0; d < 3; ++d) {
                        finite = finite && std::isfinite(p[d]);
                        farCorner = std::max(farCorner, std::fabs(p[d]));
                    }
                const float margin = 1e-4f * (farCorner + farLine);
                if (!finite || !std::isfinite(margin)) {
                    const float inf = std::numeric_limits<float>::infinity();
                    reach[t] = {-inf, inf, -inf, inf};
                    continue;
                }
                reach[t] = {std::min({P[0][a], P[1][a], P[2][a]}) - margin,
                            std::max({P[0][a], P[1][a], P[2][a]}) + margin,
                            std::min({P[0][b], P[1][b], P[2][b]}) - margin,
                            std::max({P[0][b], P[1][b], P[2][b]}) + margin};
            }
            for (const int64_t k : members) {
                const Walked& w = walks[static_cast<size_t>(k)];
                const float seg[3] = {w.second[0] - w.first[0], w.second[1] - w.first[1], w.second[2] - w.first[2]};
                triangles.clear();
                locations.clear();
                points.clear();
                for (size_t t = 0; t < candidates.size(); ++t) {
                    const std::array<float, 4>& r = reach[t];
                    if (!(w.first[a] >= r[0] && w.first[a] <= r[1] && w.first[b] >= r[2] && w.first[b] <= r[3]))
                        continue;
                    const CORVAMeshTri& tri = all[candidates[t]];
                    const float* A = &corners[tri.i0].x;
                    const float* B = &corners[tri.i1].x;
                    const float* C = &corners[tri.i2].x;
                    if (!MayCross(w.first, seg, A, B, C, -1e-5f, 1.0f + 1e-5f))
                        continue;
                    float point[3];
                    int loc;
                    if (m_MathCore.IntersectSegmentTriangleByVolumes(w.first, w.second, A, B, C, point, &loc)) {
                        triangles.push_back(m_pMesh->m_vTriangles.data() + candidates[t]);
                        locations.push_back(loc);
                        points.insert(points.end(), point, point + 3);
                    }
                }
                take(k, triangles, locations, points);
            }
        }
    }
}
