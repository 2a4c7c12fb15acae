/*
 * Sorts a cloud's triangles into a table of equal boxes, used to find neighbours and to step along
 * a ray. Build sizes the cells from the mean triangle extent, then enters each triangle in those
 * cells of its bounding box that pass a plane test and three edge tests. The queries turn a box or
 * point into clamped cell indices and read the lists found there. The ray walk keeps its position
 * in members, so StartRayWalk must come before NextRayCell. The cells hold plain pointers, so the
 * triangles must outlive their use here.
 */
#include "objects/grids/CObjTriangCloudGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "core/CORVAPoint.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/CSTLDuplexTriangle.h"

namespace {

constexpr double MaxCells = 1000000.0;

// floor() as a cell index, saturated; not-a-number (a zero cell size on a
// flat axis) gives cell 0.
inline int FloorIndex(float v)
{
    // On a flat axis the cell size is 0: a coordinate on the plane gives 0 / 0 and lands here,
    // while one off the plane gives an infinity and is saturated below. The checks precede the
    // cast because converting such values to int is undefined.
    if (std::isnan(v))
        return 0;
    const double f = std::floor(static_cast<double>(v));
    if (f >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (f <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(f);
}

// Needs n of at least 1. A point exactly on the maximum of a 4-cell axis gets index 4 and is put
// back into cell 3.
inline int Clamp(int i, int n) { return i < 0 ? 0 : (i >= n ? n - 1 : i); }

// ceil(extent / size) cells, at least one, saturated.
inline int32_t CellsAlong(float extent, float size)
{
    if (!(size > 0.0f))
        return 1;
    const double c = std::ceil(static_cast<double>(extent / size));
    // A flat axis gives 0 here and still gets one cell; an extent of 10 with size 3 gives 4 cells.
    // The negated test also catches not-a-number.
    if (!(c >= 1.0))
        return 1;
    if (c >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(c);
}

inline void Corner(const CSTLDuplexPoint* p, float out[3])
{
    out[0] = p->x;
    out[1] = p->y;
    out[2] = p->z;
}

}   // namespace

CObjTriangCloudGrid::CObjTriangCloudGrid(CObjTriangCloud* cloud)
    : m_pCloud(cloud), m_pQueryMin(std::make_unique<CORVAPoint>()), m_pQueryMax(std::make_unique<CORVAPoint>())
{
}

CObjTriangCloudGrid::~CObjTriangCloudGrid() {}

void CObjTriangCloudGrid::Build()
{
    // The layout must come first, since it sets the cell count the table is sized by, and
    // InsertTriangle indexes the table without a bounds check.
    ComputeCellLayout(1.0f);
    m_Cells.clear();
    m_Cells.resize(static_cast<size_t>(m_nCellCount));
    for (CSTLDuplexTriangle* t : *m_pCloud->m_pTriangles)
        InsertTriangle(t);
}

void CObjTriangCloudGrid::ComputeCellLayout(float factor)
{
    const std::vector<CSTLDuplexTriangle*>& triangles = *m_pCloud->m_pTriangles;
    double sum[3] = {0.0, 0.0, 0.0};
    CORVAPoint lo, hi;
    for (const CSTLDuplexTriangle* t : triangles) {
        t->GetBoundingBoxPoints(lo, hi);
        sum[0] += hi.x - lo.x;
        sum[1] += hi.y - lo.y;
        sum[2] += hi.z - lo.z;
    }
    const double n = static_cast<double>(triangles.size());
    float a[3];
    for (int k = 0; k < 3; ++k)
        a[k] = n > 0.0 ? static_cast<float>(sum[k] / n) * factor : 0.0f;
    // Taken before flat axes are filled in, so their zeros count: means of 3, 6 and 0 give 3e-6.
    // The flat axis then becomes (3 + 6) / 2 = 4.5, which affects the cell layout only.
    m_fTolerance = ((a[0] + a[1] + a[2]) / 3.0f) * 1e-6f;

    // An axis along which every triangle is flat has no extent to size its
    // cells by; it takes the mean of the other axes (one cell when none has).
    float positive = 0.0f;
    int numPositive = 0;
    for (float v : a)
        if (v > 0.0f && std::isfinite(v)) {
            positive += v;
            ++numPositive;
        }
    for (float& v : a)
        if (!(v > 0.0f && std::isfinite(v)))
            v = numPositive ? positive / static_cast<float>(numPositive) : 0.0f;

    m_pCloud->GetBoundingBox(m_xmin, m_xmax, m_ymin, m_ymax, m_zmin, m_zmax);
    const float ex = std::fabs(m_xmax - m_xmin);
    const float ey = std::fabs(m_ymax - m_ymin);
    const float ez = std::fabs(m_zmax - m_zmin);
    m_nx = CellsAlong(ex, a[0]);
    m_ny = CellsAlong(ey, a[1]);
    m_nz = CellsAlong(ez, a[2]);
    // Shrinking never goes below one cell per axis, so a long thin layout
    // still ends with at most 1,000,000 cells.
    while (static_cast<double>(m_nx) * static_cast<double>(m_ny) * static_cast<double>(m_nz) > MaxCells) {
        // 200 cells per axis make 8,000,000; one pass gives 133 per axis (2,352,637) and the next
        // 88 (681,472), which ends the loop. The product is formed in double because it could
        // overflow 32 bits.
        m_nx = std::max(1, static_cast<int32_t>(std::trunc(m_nx / 1.5)));
        m_ny = std::max(1, static_cast<int32_t>(std::trunc(m_ny / 1.5)));
        m_nz = std::max(1, static_cast<int32_t>(std::trunc(m_nz / 1.5)));
    }
    m_nCellCount = m_nx * m_ny * m_nz;
    // The counts were rounded, so the sizes are derived again from them to make the cells span the
    // whole box. A flat axis gets size 0.
    m_dx = ex / static_cast<float>(m_nx);
    m_dy = ey / static_cast<float>(m_ny);
    m_dz = ez / static_cast<float>(m_nz);
}

void CObjTriangCloudGrid::InsertTriangle(CSTLDuplexTriangle* triangle)
{
    int ix0, ix1, iy0, iy1, iz0, iz1;
    GetTriangleCellRange(triangle, ix0, ix1, iy0, iy1, iz0, iz1);
    for (int ix = ix0; ix <= ix1; ++ix)
        for (int iy = iy0; iy <= iy1; ++iy)
            for (int iz = iz0; iz <= iz1; ++iz) {
                std::unique_ptr<CSTLDuplexTriangArray>& cell = m_Cells[static_cast<size_t>(GetCellIndex(ix, iy, iz))];
                if (!cell)
                    cell = std::make_unique<CSTLDuplexTriangArray>();
                if (TriangleTouchesCell(triangle, ix, iy, iz)) {
                    cell->Add(triangle);
                    ++m_nEntriesMade;
                } else {
                    ++m_nTestsRejected;
                }
            }
}

void CObjTriangCloudGrid::CellCorners(int ix, int iy, int iz, float corners[8][3]) const
{
    const float x[2] = {m_xmin + static_cast<float>(ix) * m_dx, m_xmin + static_cast<float>(ix + 1) * m_dx};
    const float y[2] = {m_ymin + static_cast<float>(iy) * m_dy, m_ymin + static_cast<float>(iy + 1) * m_dy};
    const float z[2] = {m_zmin + static_cast<float>(iz) * m_dz, m_zmin + static_cast<float>(iz + 1) * m_dz};
    // Bit 0 of k picks the x bound, bit 1 the y bound and bit 2 the z bound: corner 5 (binary 101)
    // is upper x, lower y, upper z.
    for (int k = 0; k < 8; ++k) {
        corners[k][0] = x[k & 1];
        corners[k][1] = y[(k >> 1) & 1];
        corners[k][2] = z[(k >> 2) & 1];
    }
}

int CObjTriangCloudGrid::SignOfOffset(const float* a, const float* b, const float* c)
{
    const float d = (a[0] - c[0]) * b[0] + (a[1] - c[1]) * b[1] + (a[2] - c[2]) * b[2];
    return d > 0.0f ? 1 : (d < 0.0f ? -1 : 0);
}

bool CObjTriangCloudGrid::TriangleTouchesCell(const CSTLDuplexTriangle* triangle, int ix, int iy, int iz) const
{
    float G[3];
    triangle->GetCenter(G[0], G[1], G[2]);
    const float N[3] = {triangle->nx, triangle->ny, triangle->nz};
    float corners[8][3];
    CellCorners(ix, iy, iz, corners);
    int above = 0, below = 0;
    for (const float* K : corners) {
        const int s = SignOfOffset(K, N, G);
        above += s == 1;
        below += s == -1;
    }
    // A corner lying on the plane counts for neither side, so a cell that merely touches the plane
    // goes on to the edge tests. Passing them all means that no tested plane rules the cell out,
    // not that it surely meets the triangle.
    if (above == 8 || below == 8)
        return false;
    return EdgePlanesTouchCell(triangle, ix, iy, iz);
}

bool CObjTriangCloudGrid::EdgePlanesTouchCell(const CSTLDuplexTriangle* triangle, int ix, int iy, int iz) const
{
    float A[3], B[3], C[3];
    Corner(triangle->pA, A);
    Corner(triangle->pB, B);
    Corner(triangle->pC, C);
    const float N[3] = {triangle->nx, triangle->ny, triangle->nz};
    return EdgePlaneTouchesCell(A, B, N, C, ix, iy, iz) && EdgePlaneTouchesCell(B, C, N, A, ix, iy, iz) &&
           EdgePlaneTouchesCell(A, C, N, B, ix, iy, iz);
}

bool CObjTriangCloudGrid::EdgePlaneTouchesCell(const float* P, const float* Q, const float* N, const float* R, int ix,
                                               int iy, int iz) const
{
    const float e[3] = {Q[0] - P[0], Q[1] - P[1], Q[2] - P[2]};
    const float w[3] = {e[1] * N[2] - e[2] * N[1], e[2] * N[0] - e[0] * N[2], e[0] * N[1] - e[1] * N[0]};
    // The third corner fixes which sign means inside, so the directions of edge and normal do not
    // matter. For P = (0, 0, 0), Q = (1, 0, 0), N = (0, 0, 1), w is (0, -1, 0); R = (0, 1, 0)
    // gives -1, and a cell passes once one corner has y above 0.
    const int inside = SignOfOffset(R, w, P);
    float corners[8][3];
    CellCorners(ix, iy, iz, corners);
    for (const float* K : corners)
        if (SignOfOffset(K, w, P) == inside)
            return true;
    return false;
}

CSTLDuplexTriangArray* CObjTriangCloudGrid::GetCell(int linear) const
{
    // The sign is tested before the cast, as a negative number would turn into a huge unsigned
    // one.
    if (linear < 0 || static_cast<size_t>(linear) >= m_Cells.size())
        return nullptr;
    return m_Cells[static_cast<size_t>(linear)].get();
}

int CObjTriangCloudGrid::GetCellIndex(int ix, int iy, int iz) const
{
    // z runs fastest. With ny = 4 and nz = 5, cell (1, 2, 3) is entry 5 * (4 * 1 + 2) + 3 = 33.
    return m_nz * (m_ny * Clamp(ix, m_nx) + Clamp(iy, m_ny)) + Clamp(iz, m_nz);
}

CSTLDuplexTriangArray* CObjTriangCloudGrid::GetCellAt(int ix, int iy, int iz) const
{
    return GetCell(GetCellIndex(ix, iy, iz));
}

CSTLDuplexTriangArray* CObjTriangCloudGrid::GetCellAtPoint(const CORVAPoint& point, int& ix, int& iy, int& iz) const
{
    // Floor keeps a point just below the minimum apart from the first cell: -0.5 becomes -1, where
    // a plain cast would give 0.
    ix = FloorIndex((point.x - m_xmin) / m_dx);
    iy = FloorIndex((point.y - m_ymin) / m_dy);
    iz = FloorIndex((point.z - m_zmin) / m_dz);
    return GetCellAt(ix, iy, iz);
}

void CObjTriangCloudGrid::GetDimensions(int& nx, int& ny, int& nz, float& dx, float& dy, float& dz) const
{
    nx = m_nx;
    ny = m_ny;
    nz = m_nz;
    GetCellSizes(dx, dy, dz);
}

void CObjTriangCloudGrid::GetCellSizes(float& dx, float& dy, float& dz) const
{
    dx = m_dx;
    dy = m_dy;
    dz = m_dz;
}

void CObjTriangCloudGrid::GetCellRange(const CORVAPoint& minimum, const CORVAPoint& maximum, int& ix0, int& ix1,
                                       int& iy0, int& iy1, int& iz0, int& iz1) const
{
    // Both ends are clamped, so a box lying wholly outside the grid still yields the border cells
    // nearest to it rather than an empty range.
    ix0 = Clamp(FloorIndex((minimum.x - m_xmin) / m_dx), m_nx);
    ix1 = Clamp(FloorIndex((maximum.x - m_xmin) / m_dx), m_nx);
    iy0 = Clamp(FloorIndex((minimum.y - m_ymin) / m_dy), m_ny);
    iy1 = Clamp(FloorIndex((maximum.y - m_ymin) / m_dy), m_ny);
    iz0 = Clamp(FloorIndex((minimum.z - m_zmin) / m_dz), m_nz);
    iz1 = Clamp(FloorIndex((maximum.z - m_zmin) / m_dz), m_nz);
}

void CObjTriangCloudGrid::GetTriangleCellRange(const CSTLDuplexTriangle* triangle, int& ix0, int& ix1, int& iy0,
                                               int& iy1, int& iz0, int& iz1) const
{
    CORVAPoint lo, hi;
    triangle->GetBoundingBoxPoints(lo, hi);
    GetCellRange(lo, hi, ix0, ix1, iy0, iy1, iz0, iz1);
}

void CObjTriangCloudGrid::GetStatistics(int& empty, int& used, int& total, float& meanPerCell, float& meanPerUsedCell,
                                        int& largest) const
{
    empty = used = total = largest = 0;
    for (const auto& cell : m_Cells) {
        if (!cell) {
            ++empty;
            continue;
        }
        ++used;
        total += cell->GetCount();
        largest = std::max(largest, cell->GetCount());
    }
    meanPerCell = m_nCellCount > 0 ? static_cast<float>(total) / static_cast<float>(m_nCellCount) : 0.0f;
    // 7 entries in 2 used cells give 3, not 3.5. Without used cells total is 0, and the division
    // is skipped.
    meanPerUsedCell = static_cast<float>(used > 0 ? total / used : total);
}

int CObjTriangCloudGrid::StartRayWalk(const float* origin, const float* direction, float limit)
{
    for (int k = 0; k < 3; ++k) {
        // The length of the direction does not matter, because distances are measured between
        // points; the limit, though, must be a squared length.
        m_fWalkDirection[k] = -direction[k];
        m_fWalkPoint[k] = origin[k];
        m_fWalkOrigin[k] = origin[k];
    }
    m_fWalkLimit = limit;
    m_nWalkX = Clamp(FloorIndex((origin[0] - m_xmin) / m_dx), m_nx);
    m_nWalkY = Clamp(FloorIndex((origin[1] - m_ymin) / m_dy), m_ny);
    m_nWalkZ = Clamp(FloorIndex((origin[2] - m_zmin) / m_dz), m_nz);
    return GetCellIndex(m_nWalkX, m_nWalkY, m_nWalkZ);
}

int CObjTriangCloudGrid::NextRayCell(float& distance2)
{
    const float* O = m_fWalkOrigin;
    const float* D = m_fWalkDirection;
    const float ox = m_fWalkPoint[0] - O[0], oy = m_fWalkPoint[1] - O[1], oz = m_fWalkPoint[2] - O[2];
    distance2 = ox * ox + oy * oy + oz * oz;
    if (distance2 > m_fWalkLimit)
        return -1;
    int* index[3] = {&m_nWalkX, &m_nWalkY, &m_nWalkZ};
    const int n[3] = {m_nx, m_ny, m_nz};
    // The walk indices are kept unclamped so that this check can see a step out of the grid;
    // clamping them would hold the walk in the border cell.
    for (int a = 0; a < 3; ++a)
        if (*index[a] < 0 || *index[a] >= n[a])
            return -1;

    const float origin[3] = {m_xmin, m_ymin, m_zmin};
    const float size[3] = {m_dx, m_dy, m_dz};
    float lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
        lo[a] = origin[a] + static_cast<float>(*index[a]) * size[a];
        hi[a] = origin[a] + static_cast<float>(*index[a] + 1) * size[a];
    }
    auto crossing = [&](int axis, float c, float X[3]) {
        // t is measured from the origin rather than from the last crossing, so rounding does not
        // build up from cell to cell.
        const float t = (c - O[axis]) / D[axis];
        for (int k = 0; k < 3; ++k)
            X[k] = O[k] + t * D[k];
        return t;
    };

    // The exit face: the first face on the side the walk runs to whose
    // crossing lies inside the face (lower bounds included).
    for (int a = 0; a < 3; ++a) {
        for (int side = 0; side < 2; ++side) {
            const bool forward = side == 0;
            // A zero component skips both sides of its axis, which also keeps this loop from
            // dividing by zero.
            if (forward ? !(D[a] > 0.0f) : !(D[a] < 0.0f))
                continue;
            float X[3];
            const float t = crossing(a, forward ? hi[a] : lo[a], X);
            const int b = (a + 1) % 3, c = (a + 2) % 3;
            const bool inFace = X[b] >= lo[b] && X[b] < hi[b] && X[c] >= lo[c] && X[c] < hi[c];
            // From (0.5, 0.5, 0.5) along +x with unit cells starting at 0, t is 0.5 and X is (1,
            // 0.5, 0.5), so the x index goes up by 1 and the next call reports 0.25. t is 0 when
            // the origin lies in the plane of the face; the step is then taken whatever the
            // in-face test says.
            if (inFace || t == 0.0f) {
                m_fWalkPoint[0] = X[0];
                m_fWalkPoint[1] = X[1];
                m_fWalkPoint[2] = X[2];
                *index[a] += forward ? 1 : -1;
                return GetCellIndex(m_nWalkX, m_nWalkY, m_nWalkZ);
            }
        }
    }

    // Rounding at an edge or corner let every crossing miss its face: step
    // along the axis whose crossing lies nearest to a boundary line of its
    // face, without moving the walk point.
    const float plane[3] = {hi[0], hi[1], lo[2]};
    float nearest[3];
    for (int a = 0; a < 3; ++a) {
        float X[3];
        crossing(a, plane[a], X);
        const int b = (a + 1) % 3, c = (a + 2) % 3;
        nearest[a] = std::min(
            {std::fabs(X[b] - lo[b]), std::fabs(X[b] - hi[b]), std::fabs(X[c] - lo[c]), std::fabs(X[c] - hi[c])});
    }
    // Not-a-number compares false with everything, so axis x could win the search below by
    // default; the walk ends instead.
    if (std::isnan(nearest[0]) || std::isnan(nearest[1]) || std::isnan(nearest[2]))
        return -1;
    // Equal distances go to the lower axis. As the walk point stays put, the next call reports the
    // same distance2 again.
    int best = 0;
    for (int a = 1; a < 3; ++a)
        if (nearest[a] < nearest[best])
            best = a;
    *index[best] += D[best] > 0.0f ? 1 : -1;
    return GetCellIndex(m_nWalkX, m_nWalkY, m_nWalkZ);
}

void CObjTriangCloudGrid::CollectNear(const float* centre, const CSTLDuplexTriangle* exclude,
                                      std::vector<CSTLDuplexTriangle*>& list, float r)
{
    m_pQueryMin->SetCoords(centre[0] - r, centre[1] - r, centre[2] - r);
    m_pQueryMax->SetCoords(centre[0] + r, centre[1] + r, centre[2] + r);
    if (m_Cells.empty())
        return;
    int ix0, ix1, iy0, iy1, iz0, iz1;
    GetCellRange(*m_pQueryMin, *m_pQueryMax, ix0, ix1, iy0, iy1, iz0, iz1);
    const float r2 = r * r;
    // Seeded with the list as it was, so triangles already there are not
    // added again; built on the first candidate only.
    std::unordered_set<const CSTLDuplexTriangle*> present;
    bool seeded = false;
    for (int ix = ix0; ix <= ix1; ++ix)
        for (int iy = iy0; iy <= iy1; ++iy)
            for (int iz = iz0; iz <= iz1; ++iz) {
                const CSTLDuplexTriangArray* cell = GetCellAt(ix, iy, iz);
                if (!cell)
                    continue;
                for (CSTLDuplexTriangle* u : cell->triangles) {
                    if (u == exclude)
                        continue;
                    float c[3];
                    u->GetCenter(c[0], c[1], c[2]);
                    const float dx = c[0] - centre[0], dy = c[1] - centre[1], dz = c[2] - centre[2];
                    if (!(dx * dx + dy * dy + dz * dz < r2))
                        continue;
                    if (!seeded) {
                        present.insert(list.begin(), list.end());
                        seeded = true;
                    }
                    // A triangle can sit in several cells; insert reports true only the first
                    // time, so it is appended at the first cell that offers it.
                    if (present.insert(u).second)
                        list.push_back(u);
                }
            }
}

void CObjTriangCloudGrid::CollectNearbyTrianglesToCloud(CSTLDuplexTriangle* triangle, CObjTriangCloud& target, float r)
{
    float c[3];
    triangle->GetCenter(c[0], c[1], c[2]);
    CollectNear(c, triangle, *target.m_pTriangles, r);
}

void CObjTriangCloudGrid::CollectNearbyTriangles(CSTLDuplexTriangle* triangle, std::vector<CSTLDuplexTriangle*>& result,
                                                 float r)
{
    result.clear();
    float c[3];
    triangle->GetCenter(c[0], c[1], c[2]);
    CollectNear(c, triangle, result, r);
}

void CObjTriangCloudGrid::CollectTrianglesNearPoint(const CORVAPoint& point, CObjTriangCloud& target, float r)
{
    const float c[3] = {point.x, point.y, point.z};
    CollectNear(c, nullptr, *target.m_pTriangles, r);
}

void CObjTriangCloudGrid::CollectTrianglesSharingCells(CSTLDuplexTriangle* triangle,
                                                       std::vector<CSTLDuplexTriangle*>& result)
{
    result.clear();
    int ix0, ix1, iy0, iy1, iz0, iz1;
    GetTriangleCellRange(triangle, ix0, ix1, iy0, iy1, iz0, iz1);
    std::vector<CSTLDuplexTriangle*> candidates;
    for (int ix = ix0; ix <= ix1 && !m_Cells.empty(); ++ix)
        for (int iy = iy0; iy <= iy1; ++iy)
            for (int iz = iz0; iz <= iz1; ++iz) {
                const CSTLDuplexTriangArray* cell = GetCellAt(ix, iy, iz);
                if (!cell)
                    continue;
                const std::vector<CSTLDuplexTriangle*>& list = cell->triangles;
                // The range covers the whole bounding box, including cells whose tests turned the
                // triangle away; those do not count as shared.
                if (std::find(list.begin(), list.end(), triangle) == list.end())
                    continue;
                for (CSTLDuplexTriangle* u : list)
                    if (u != triangle)
                        candidates.push_back(u);
            }
    // All indices are saved before any is marked. A triangle met in two cells appears twice: with
    // index 42 it saves 42 both times, is marked 1, is taken once and set to 3, and gets 42 back
    // twice. Marking inside the saving loop would store 1 for the second copy and lose the
    // original.
    std::vector<int32_t> saved;
    saved.reserve(candidates.size());
    for (const CSTLDuplexTriangle* u : candidates)
        saved.push_back(u->index);
    for (CSTLDuplexTriangle* u : candidates)
        u->index = 1;
    for (CSTLDuplexTriangle* u : candidates)
        if (u->index == 1) {
            u->index = 3;
            result.push_back(u);
        }
    for (size_t k = 0; k < candidates.size(); ++k)
        candidates[k]->index = saved[k];
}
