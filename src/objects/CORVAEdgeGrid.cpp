/*
 * Answers nearest-edge queries on a polyline by hashing its segments into uniform cubic cells. The
 * constructor fixes the origin and cell counts from the bounding box, then walks each edge through
 * the cells it meets. The result is a compact table: a bucket starts a chain of cells, and each
 * cell's first and count select a run of edge indices. A query searches shells of cells outward
 * from the position and measures the edges filed there. Only indices are stored and positions are
 * read from the polyline at query time, so the polyline must outlive the grid and keep its points
 * in place.
 */
#include "objects/CORVAEdgeGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"

namespace {

constexpr int32_t kNoCell = -1;
constexpr double kWiden = 0.001;

// Folds a cell index into 0 .. 262143 by the low six bits of each absolute coordinate. (1, 2, 3)
// gives 64 * (64 * 1 + 2) + 3 = 4227, and so does (65, 2, 3), so chain walkers must compare i, j
// and k.
inline uint32_t BucketOf(int i, int j, int k)
{
    return 64u * (64u * (static_cast<uint32_t>(std::abs(i)) & 63u) + (static_cast<uint32_t>(std::abs(j)) & 63u)) +
           (static_cast<uint32_t>(std::abs(k)) & 63u);
}

inline int64_t Floor64(double v)
{
    double f = std::floor(v);
    // Casting a double outside the int64_t range is undefined, so values are clamped first. The
    // negated test also sends NaN to the low end, which callers see as an index below the grid.
    if (!(f > -1e15))
        return -static_cast<int64_t>(1e15);
    if (!(f < 1e15))
        return static_cast<int64_t>(1e15);
    return static_cast<int64_t>(f);
}

}  // namespace

CORVAEdgeGrid::CORVAEdgeGrid(CObjPtCloud* polyline, float cellSize, uint8_t closed)
    : m_fCellSize((cellSize > 0.0f && std::isfinite(cellSize)) ? cellSize : 1.0f), m_pPolyline(polyline),
      m_bClosed(closed)
{
    float box[6];
    polyline->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    for (int a = 0; a < 3; ++a) {
        double lo = static_cast<double>(box[2 * a]) - kWiden;
        double hi = static_cast<double>(box[2 * a + 1]) + kWiden;
        m_fMin[a] = static_cast<float>(lo);
        // An extent of 10 with cell size 1 is 10.002 after widening, which gives 11 + 1 = 12
        // cells.
        double cells = std::ceil((hi - lo) / m_fCellSize) + 1.0;
        if (!(cells >= 1.0))
            cells = 1.0;
        // 2^30 keeps the count within int32_t; an infinite extent ends up here too.
        if (cells > 1073741824.0)
            cells = 1073741824.0;
        m_n[a] = static_cast<int32_t>(cells);
    }
    // Must come last: the walk reads m_fMin and m_n.
    InsertEdges();
}

CORVAEdgeGrid::~CORVAEdgeGrid() = default;

int CORVAEdgeGrid::GetEdgeCount() const
{
    int n = m_pPolyline->GetNumPoints();
    if (n == 0)
        return 0;
    // Four points give four edges when closed and three when open. Only the value 1 counts as
    // closed, and a closed single point has one zero-length edge.
    return m_bClosed == 1 ? n : n - 1;
}

void CORVAEdgeGrid::GetCellCounts(int& nx, int& ny, int& nz) const
{
    nx = m_n[0];
    ny = m_n[1];
    nz = m_n[2];
}

void CORVAEdgeGrid::GetEdgeEnds(int edge, double* a, double* b) const
{
    const std::vector<CORVAPt>& pts = m_pPolyline->m_vPoints;
    const CORVAPt& p = pts[static_cast<size_t>(edge)];
    // The modulo closes the loop: with four points, edge 3 runs from point 3 to point 0.
    const CORVAPt& q = pts[static_cast<size_t>(edge + 1) % pts.size()];
    a[0] = p.x;
    a[1] = p.y;
    a[2] = p.z;
    b[0] = q.x;
    b[1] = q.y;
    b[2] = q.z;
}

int CORVAEdgeGrid::FindCellIndex(int i, int j, int k) const
{
    if (m_vBuckets.empty())
        return kNoCell;
    for (int32_t c = m_vBuckets[BucketOf(i, j, k)]; c != kNoCell; c = m_vCells[static_cast<size_t>(c)].next) {
        const Cell& cell = m_vCells[static_cast<size_t>(c)];
        if (cell.i == i && cell.j == j && cell.k == k)
            return c;
    }
    return kNoCell;
}

const CORVAEdgeGrid::Cell* CORVAEdgeGrid::FindCell(int i, int j, int k) const
{
    int c = FindCellIndex(i, j, k);
    return c == kNoCell ? nullptr : &m_vCells[static_cast<size_t>(c)];
}

int CORVAEdgeGrid::GetOrCreateCell(int i, int j, int k)
{
    uint32_t b = BucketOf(i, j, k);
    int32_t last = kNoCell;
    for (int32_t c = m_vBuckets[b]; c != kNoCell; c = m_vCells[static_cast<size_t>(c)].next) {
        const Cell& cell = m_vCells[static_cast<size_t>(c)];
        if (cell.i == i && cell.j == j && cell.k == k)
            return c;
        last = c;
    }
    int32_t created = static_cast<int32_t>(m_vCells.size());
    // Chains link by index, not by pointer, because this push_back may move the whole array.
    m_vCells.push_back(Cell{i, j, k, kNoCell, 0, 0});
    if (last == kNoCell)
        m_vBuckets[b] = created;
    else
        m_vCells[static_cast<size_t>(last)].next = created;
    return created;
}

bool CORVAEdgeGrid::GetCellOfPosition(const double* position, int* i, int* j, int* k) const
{
    int* out[3] = {i, j, k};
    for (int a = 0; a < 3; ++a) {
        int64_t c = Floor64((position[a] - m_fMin[a]) / m_fCellSize);
        // Compared in 64 bits before narrowing to int. On failure, the outputs of earlier axes
        // have already been written.
        if (c < 0 || c >= m_n[a])
            return false;
        *out[a] = static_cast<int>(c);
    }
    return true;
}

// Amanatides-Woo style walk in double precision: step along the axis whose
// next cell boundary the segment reaches first (x before y before z on ties),
// until the boundary lies beyond the segment's end or the index leaves the
// grid.
int CORVAEdgeGrid::TraverseSegmentCells(const double* a, const double* b, std::vector<int32_t>& out) const
{
    double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    double L = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Zero-length and non-finite segments meet no cell; InsertEdges logs such edges as not
    // inserted.
    if (!(L > 0.0) || !std::isfinite(L))
        return 0;
    const double size = m_fCellSize;
    int64_t idx[3];
    double next[3], inc[3];
    int step[3];
    for (int ax = 0; ax < 3; ++ax) {
        d[ax] /= L;
        idx[ax] = Floor64((a[ax] - m_fMin[ax]) / size);
        double boundary = d[ax] >= 0.0 ? static_cast<double>(idx[ax] + 1) * size + m_fMin[ax] - a[ax]
                                       : static_cast<double>(idx[ax]) * size + m_fMin[ax] - a[ax];
        step[ax] = d[ax] >= 0.0 ? 1 : -1;
        // An axis whose next boundary lies past the segment's end is parked beyond L, so the walk
        // ends instead of stepping along it.
        if (std::fabs(d[ax]) * L < std::fabs(boundary)) {
            next[ax] = L + 1.0;
            inc[ax] = 0.0;
        } else {
            // With d normalised, next and inc are distances along the segment. With origin 0 and
            // size 1, going from x = 0.25 to 2.25 gives next 0.75 and inc 1, so the walk visits
            // cells 0, 1 and 2 and stops at 2.75 > 2.
            next[ax] = boundary / d[ax];
            inc[ax] = step[ax] * size / d[ax];
        }
    }
    int count = 0;
    for (;;) {
        // Cells outside the grid (a start outside) are not appended.
        if (idx[0] >= 0 && idx[1] >= 0 && idx[2] >= 0 && idx[0] < m_n[0] && idx[1] < m_n[1] && idx[2] < m_n[2]) {
            out.push_back(static_cast<int32_t>(idx[0]));
            out.push_back(static_cast<int32_t>(idx[1]));
            out.push_back(static_cast<int32_t>(idx[2]));
            ++count;
        }
        int ax = 0;
        if (next[1] < next[ax])
            ax = 1;
        if (next[2] < next[ax])
            ax = 2;
        if (next[ax] > L)
            break;
        idx[ax] += step[ax];
        if (idx[ax] < 0 || idx[ax] >= m_n[ax])
            break;
        next[ax] += inc[ax];
    }
    return count;
}

// Files the edges in two passes: the walk counts entries per cell and notes (edge, cell) pairs,
// then the pairs are packed into one array, so each cell's edges are contiguous and in ascending
// order.
void CORVAEdgeGrid::InsertEdges()
{
    m_vBuckets.assign(m_nBucketCount, kNoCell);
    m_vCells.clear();
    m_vCells.reserve(1000);
    const int edges = GetEdgeCount();
    m_nEdges = edges;
    std::vector<std::pair<int32_t, int32_t>> pairs;   // (edge, cell)
    std::vector<int32_t> walk;
    std::vector<int> missing;
    for (int e = 0; e < edges; ++e) {
        double a[3], b[3];
        GetEdgeEnds(e, a, b);
        walk.clear();
        int cells = TraverseSegmentCells(a, b, walk);
        for (int c = 0; c < cells; ++c) {
            int cell = GetOrCreateCell(walk[3 * c], walk[3 * c + 1], walk[3 * c + 2]);
            ++m_vCells[static_cast<size_t>(cell)].count;
            pairs.emplace_back(e, cell);
        }
        if (cells == 0)
            missing.push_back(e);
    }
    if (!missing.empty() && m_pMonitor) {
        std::string name = m_pPolyline->GetDisplayName();
        for (int e : missing)
            m_pMonitor->LogFormat("Grid insertion of %s: edge %d not inserted !\n", name.c_str(), e);
        m_pMonitor->LogFormat("Grid insertion: %d edges not inserted !\n", static_cast<int>(missing.size()));
    }
    int32_t offset = 0;
    // Counts of 2, 1 and 3 give first = 0, 2 and 3. Each count restarts at 0 to serve as the write
    // position and is back at its full value after the fill.
    for (Cell& cell : m_vCells) {
        cell.first = offset;
        offset += cell.count;
        cell.count = 0;
    }
    m_vEdgeIndices.assign(static_cast<size_t>(offset), 0);
    for (const auto& [edge, cellIndex] : pairs) {
        Cell& cell = m_vCells[static_cast<size_t>(cellIndex)];
        m_vEdgeIndices[static_cast<size_t>(cell.first + cell.count)] = edge;
        ++cell.count;
    }
}

// On failure only *edge is written (-1); t and foot keep what the caller had in them.
double CORVAEdgeGrid::FindNearestEdge(const double* position, double maxDistance, int* edge, double* t,
                                      float* foot) const
{
    *edge = -1;
    // A polyline that lost points after the build would make the filed edges
    // dangle: nothing is found then.
    if (m_vCells.empty() || !(maxDistance >= 0.0) || GetEdgeCount() < m_nEdges)
        return -1.0;
    const double size = m_fCellSize;
    double smaxD = std::ceil(maxDistance / size);
    // A radius of 2147483647 cells or more, infinity included, is answered as nothing found.
    if (!(smaxD < 2147483647.0))
        return -1.0;
    int64_t ci[3];
    int64_t reach = 0;
    for (int a = 0; a < 3; ++a) {
        ci[a] = Floor64((position[a] - m_fMin[a]) / size);
        // Number of the shell that reaches the farthest grid cell, which bounds the loop however
        // large maxDistance is. With 12 cells, index 3 needs max(3, 8) = 8 shells and index -2
        // needs 13.
        reach = std::max(reach, std::max(ci[a], int64_t(m_n[a] - 1) - ci[a]));
    }
    int64_t smax = std::min(static_cast<int64_t>(smaxD), reach);
    const double limit2 = maxDistance * maxDistance;
    int best = -1;
    double bestD2 = 0.0, bestT = 0.0;
    auto clampIdx = [&](int64_t v, int a) { return static_cast<int>(std::clamp<int64_t>(v, 0, m_n[a] - 1)); };
    auto visitCell = [&](int i, int j, int k) {
        int c = FindCellIndex(i, j, k);
        if (c == kNoCell)
            return;
        const int idx[3] = {i, j, k};
        double bd2 = 0.0;
        for (int a = 0; a < 3; ++a) {
            double lo = m_fMin[a] + idx[a] * size, hi = lo + size, dd = 0.0;
            if (position[a] < lo)
                dd = lo - position[a];
            else if (position[a] > hi)
                dd = position[a] - hi;
            bd2 += dd * dd;
        }
        // Skips a cell whose box is already farther than the limit or the best edge, before any of
        // its edges is measured.
        if (bd2 > limit2 || (best >= 0 && bd2 > bestD2))
            return;
        const Cell& cell = m_vCells[static_cast<size_t>(c)];
        for (int e = 0; e < cell.count; ++e) {
            int ed = m_vEdgeIndices[static_cast<size_t>(cell.first + e)];
            double a[3], b[3], tt, closest[3];
            GetEdgeEnds(ed, a, b);
            double d2 = m_MathCore.SquaredDistancePointSegmentDouble(position, a, b, &tt, closest);
            // The strict comparison keeps the first edge found on a tie, and makes it harmless to
            // measure an edge again from another cell or a clamped shell.
            if (best < 0 || d2 < bestD2) {
                best = ed;
                bestD2 = d2;
                bestT = tt;
            }
        }
    };
    for (int64_t s = 0; s <= smax; ++s) {
        if (best >= 0 && s >= 1) {
            // Cells first reached in shell s lie at least s - 1 cell sizes away. With size 1 and a
            // best distance of 0.8, shell 1 is still searched (bound 0) and shell 2 is not (0.64 <
            // 1).
            double classic = static_cast<double>(s - 1) * size;
            if (bestD2 < classic * classic)
                break;
        }
        int ilo = clampIdx(ci[0] - s, 0), ihi = clampIdx(ci[0] + s, 0);
        int jlo = clampIdx(ci[1] - s, 1), jhi = clampIdx(ci[1] + s, 1);
        int klo = clampIdx(ci[2] - s, 2), khi = clampIdx(ci[2] + s, 2);
        // The two i faces take the full j and k ranges; the loops after them leave out the rows
        // already covered, so no cell is visited twice within a shell. The ihi > ilo test covers a
        // shell that is one cell thick.
        for (int j = jlo; j <= jhi; ++j)
            for (int k = klo; k <= khi; ++k) {
                visitCell(ilo, j, k);
                if (ihi > ilo)
                    visitCell(ihi, j, k);
            }
        for (int i = ilo + 1; i <= ihi - 1; ++i)
            for (int k = klo; k <= khi; ++k) {
                visitCell(i, jlo, k);
                if (jhi > jlo)
                    visitCell(i, jhi, k);
            }
        for (int i = ilo + 1; i <= ihi - 1; ++i)
            for (int j = jlo + 1; j <= jhi - 1; ++j) {
                visitCell(i, j, klo);
                if (khi > klo)
                    visitCell(i, j, khi);
            }
    }
    // Visited cells can hold edges beyond maxDistance, so the exact distance is checked once more.
    if (best < 0 || !(bestD2 <= limit2))
        return -1.0;
    *edge = best;
    *t = bestT;
    double a[3], b[3];
    GetEdgeEnds(best, a, b);
    for (int ax = 0; ax < 3; ++ax)
        foot[ax] = static_cast<float>(a[ax] * (1.0 - bestT) + b[ax] * bestT);
    return std::sqrt(bestD2);
}
