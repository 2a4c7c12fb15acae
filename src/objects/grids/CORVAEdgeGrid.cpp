/*
 * Files each polyline edge under the grid cells its segment passes through, then answers
 * nearest-edge, crossing and along-a-segment queries by looking at few cells. The constructor
 * fixes the grid box and cell counts and then runs InsertEdges, which walks every edge, creates
 * hashed cell records and packs the edge numbers of each cell into one shared array. Queries reach
 * a cell through its bucket chain and read its slice of that array. Vertex coordinates are not
 * copied: they are read from the polyline at query time, so the polyline must outlive the grid,
 * and moving its points does not refile the edges.
 */
#include "objects/grids/CORVAEdgeGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVAView.h"
#include "objects/grids/GridShellWalk.h"

namespace {

// Serves as empty bucket head, as end of a chain and as the "not found" result, so it must stay
// outside the range of vector indices.
constexpr int32_t kNoCell = -1;
constexpr double kWiden = 0.001;
// Clipped segment ends are moved this far into the grid box.
constexpr double kClipInset = 0.001;
// Cell coordinates are saturated here: far beyond any grid, and small enough
// that shell arithmetic cannot overflow.
constexpr int64_t kCoordLimit = int64_t(1) << 50;

// The low six bits of each index's magnitude form a three-digit number in base 64, so the result
// lies in 0 .. 262143 and fits the bucket table. Cell (1, 2, 3) gives 64 * (64 * 1 + 2) + 3 =
// 4227, and so does (65, 2, 3); lookups therefore compare the full indices along the chain.
inline uint32_t BucketOf(int i, int j, int k)
{
    return 64u * (64u * (static_cast<uint32_t>(std::abs(i)) & 63u) + (static_cast<uint32_t>(std::abs(j)) & 63u)) +
           (static_cast<uint32_t>(std::abs(k)) & 63u);
}

inline int64_t Floor64(double v)
{
    double f = std::floor(v);
    // Written as a negated comparison so that NaN also lands here. Both limits are tested before
    // the cast because converting a NaN or an out-of-range double to an integer is undefined.
    if (!(f > -static_cast<double>(kCoordLimit)))
        return -kCoordLimit;
    if (!(f < static_cast<double>(kCoordLimit)))
        return kCoordLimit;
    return static_cast<int64_t>(f);
}

// Plain narrowing could wrap a far cell back into the grid: 2^32 + 5 would become 5. Saturated, it
// stays above the largest cell count of 2^30 and InGrid rejects it.
inline int32_t Saturate32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The 12 edges of the box [lo, hi] as marker lines of width 1 and palette
// colour 7 in the view (none without a view).
void AddCellBoxMarkers(CORVAView* view, const float* lo, const float* hi)
{
    if (!view)
        return;
    // Bits 0, 1 and 2 of the corner number choose hi over lo for x, y and z: corner 5 (binary 101)
    // is hi x, lo y, hi z. Walking from a clear bit to a set one draws each edge once, four per
    // axis.
    float corner[8][3];
    for (int c = 0; c < 8; ++c) {
        corner[c][0] = (c & 1) ? hi[0] : lo[0];
        corner[c][1] = (c & 2) ? hi[1] : lo[1];
        corner[c][2] = (c & 4) ? hi[2] : lo[2];
    }
    // Corners differing in one bit share an edge.
    for (int c = 0; c < 8; ++c)
        for (int bit = 1; bit < 8; bit <<= 1)
            if (!(c & bit))
                view->AddMarkerLine(corner[c], corner[c | bit], 1.0f, 7);
}

}   // namespace

// Keeps the pointer without taking ownership. InsertEdges comes last because the walk needs the
// minimum corner and cell counts of all three axes.
CORVAEdgeGrid::CORVAEdgeGrid(CObjPtCloud* polyline, float cellSize, uint8_t closed)
    : m_fCellSize((cellSize > 0.0f && std::isfinite(cellSize)) ? cellSize : 1.0f),
      m_pPolyline(polyline),
      m_bClosed(closed)
{
    float box[6];
    polyline->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    for (int a = 0; a < 3; ++a) {
        double lo = static_cast<double>(box[2 * a]) - kWiden;
        double hi = static_cast<double>(box[2 * a + 1]) + kWiden;
        m_fMin[a] = static_cast<float>(lo);
        // The additional cell keeps the widened upper bound inside the grid even when the extent
        // is an exact multiple of the cell size. For a box from 0 to 10 and size 1, ceil(10.002) +
        // 1 gives 12 cells.
        double cells = std::ceil((hi - lo) / m_fCellSize) + 1.0;
        // Catches NaN as well as an inverted box, leaving at least one cell per axis.
        if (!(cells >= 1.0))
            cells = 1.0;
        // 2^30 still fits int32_t; without the cap, a tiny cell size or an infinite extent would
        // make the cast below undefined.
        if (cells > 1073741824.0)
            cells = 1073741824.0;
        m_n[a] = static_cast<int32_t>(cells);
    }
    InsertEdges();
}

CORVAEdgeGrid::~CORVAEdgeGrid() = default;

// Counts from the polyline as it is now, while m_nEdges holds the count at build time; Shrunk
// compares the two. A closed flag other than 1 counts as open. A closed polyline of one point has
// one edge, of zero length.
int CORVAEdgeGrid::GetEdgeCount() const
{
    int n = m_pPolyline->GetNumPoints();
    if (n == 0)
        return 0;
    return m_bClosed == 1 ? n : n - 1;
}

void CORVAEdgeGrid::GetCellCounts(int& nx, int& ny, int& nz) const
{
    nx = m_n[0];
    ny = m_n[1];
    nz = m_n[2];
}

void CORVAEdgeGrid::GetMinCorner(float* corner) const { std::copy(m_fMin, m_fMin + 3, corner); }

// A polyline that lost points after the build would make the filed edges
// dangle: the queries then find nothing.
bool CORVAEdgeGrid::Shrunk() const { return GetEdgeCount() < m_nEdges; }

bool CORVAEdgeGrid::InGrid(int64_t i, int64_t j, int64_t k) const
{
    return i >= 0 && j >= 0 && k >= 0 && i < m_n[0] && j < m_n[1] && k < m_n[2];
}

void CORVAEdgeGrid::GetEdgeEnds(int edge, double* a, double* b) const
{
    const std::vector<CORVAPt>& pts = m_pPolyline->m_vPoints;
    const CORVAPt& p = pts[static_cast<size_t>(edge)];
    // The modulo closes the loop: with 4 points, edge 3 runs from point 3 to point 4 % 4 = 0. On
    // an open polyline the edge numbers stop before it takes effect.
    const CORVAPt& q = pts[static_cast<size_t>(edge + 1) % pts.size()];
    a[0] = p.x;
    a[1] = p.y;
    a[2] = p.z;
    b[0] = q.x;
    b[1] = q.y;
    b[2] = q.z;
}

// Changes nothing, unlike GetOrCreateCell. Indices outside the grid are harmless here, as no such
// cell is ever filed.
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

// Returns an index rather than a pointer because a later push_back may move the records. New cells
// join the end of their chain, so a chain lists its cells in order of creation.
int CORVAEdgeGrid::GetOrCreateCell(int i, int j, int k)
{
    const uint32_t b = BucketOf(i, j, k);
    int32_t last = kNoCell;
    for (int32_t c = m_vBuckets[b]; c != kNoCell; c = m_vCells[static_cast<size_t>(c)].next) {
        const Cell& cell = m_vCells[static_cast<size_t>(c)];
        if (cell.i == i && cell.j == j && cell.k == k)
            return c;
        last = c;
    }
    int32_t created = static_cast<int32_t>(m_vCells.size());
    m_vCells.push_back(Cell{i, j, k, kNoCell, 0, 0});
    // The link is set after the push and through an index, so a reallocation of m_vCells cannot
    // leave it pointing at old memory.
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
        // Cells are half-open: a position on a shared face belongs to the upper cell, and one on
        // the grid's upper face is outside. Floor64 turns NaN into a large negative index, which
        // is rejected below.
        int64_t c = Floor64((position[a] - m_fMin[a]) / m_fCellSize);
        if (c < 0 || c >= m_n[a])
            return false;
        *out[a] = static_cast<int>(c);
    }
    return true;
}

// Grid walk in double precision: from the cell of a, step along the axis
// whose next cell boundary the segment reaches first (x before y before z on
// ties), until that boundary lies beyond the segment's end or the stepped
// index leaves the grid. An axis whose next boundary lies beyond the
// segment's extent (or along which the segment does not move) never steps.
int CORVAEdgeGrid::TraverseSegmentCells(const double* a, const double* b, std::vector<int32_t>& out) const
{
    double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double L = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Zero-length and non-finite segments yield no cells; InsertEdges then reports such an edge as
    // not inserted.
    if (!(L > 0.0) || !std::isfinite(L))
        return 0;
    const double size = m_fCellSize;
    int64_t idx[3];
    double next[3], inc[3];
    int step[3];
    for (int ax = 0; ax < 3; ++ax) {
        d[ax] /= L;
        idx[ax] = Floor64((a[ax] - m_fMin[ax]) / size);
        // Signed distance along the axis to the face ahead: the upper face when moving up, the
        // lower one when moving down. Moving down from a point exactly on a face gives 0, so the
        // walk enters the lower cell at once.
        const double boundary = d[ax] >= 0.0 ? static_cast<double>(idx[ax] + 1) * size + m_fMin[ax] - a[ax]
                                             : static_cast<double>(idx[ax]) * size + m_fMin[ax] - a[ax];
        step[ax] = d[ax] >= 0.0 ? 1 : -1;
        if (d[ax] == 0.0 || std::fabs(d[ax]) * L < std::fabs(boundary)) {
            next[ax] = L + 1.0;
            inc[ax] = 0.0;
        } else {
            // With d normalised, next and inc are lengths along the segment and compare directly
            // with L. For size 1, grid minimum 0 and a move in x from 0.25 to 2.5, L is 2.25 and
            // next runs 0.75, 1.75, 2.75: cells 0, 1 and 2 are listed.
            next[ax] = boundary / d[ax];
            inc[ax] = step[ax] * size / d[ax];
        }
    }
    int count = 0;
    for (;;) {
        // The current cell is stored before any bounds test, so a start outside the grid appears
        // in the output and callers have to filter it.
        out.push_back(Saturate32(idx[0]));
        out.push_back(Saturate32(idx[1]));
        out.push_back(Saturate32(idx[2]));
        ++count;
        int ax = 0;
        if (next[1] < next[ax])
            ax = 1;
        if (next[2] < next[ax])
            ax = 2;
        // A boundary exactly at L is still crossed, so a segment ending on a face also lists the
        // cell behind it.
        if (next[ax] > L)
            break;
        idx[ax] += step[ax];
        // Ends the walk once it leaves the grid, which also bounds its length. A start several
        // cells outside on this axis stops here too, which is why GetSegmentCells clips first.
        if (idx[ax] < 0 || idx[ax] >= m_n[ax])
            break;
        next[ax] += inc[ax];
    }
    return count;
}

int CORVAEdgeGrid::GetSegmentCells(const double* start, const double* end, std::vector<int32_t>& out) const
{
    double box[6];
    for (int a = 0; a < 3; ++a) {
        box[2 * a] = m_fMin[a];
        box[2 * a + 1] = static_cast<double>(m_fMin[a]) + static_cast<double>(m_n[a]) * m_fCellSize;
    }
    // Strict on both sides, so an end lying exactly on a face is clipped and moved inwards like
    // one outside, and NaN counts as outside.
    auto inside = [&](const double* p) {
        for (int a = 0; a < 3; ++a)
            if (!(p[a] > box[2 * a] && p[a] < box[2 * a + 1]))
                return false;
        return true;
    };
    double A[3] = {start[0], start[1], start[2]};
    double B[3] = {end[0], end[1], end[2]};
    const bool startInside = inside(A), endInside = inside(B);
    if (!startInside || !endInside) {
        double d[3] = {B[0] - A[0], B[1] - A[1], B[2] - A[2]};
        if (m_MathCore.NormalizeDouble(d[0], d[1], d[2]) != 0)
            return 0;
        // Each outside end is replaced by the point where a ray from it towards the other end
        // meets the box. The inset matters on an upper face: with 10 cells of size 1 from 0, a hit
        // at 10 would floor to cell 10, outside the grid, while 9.999 gives cell 9.
        if (!startInside) {
            double hit[3];
            if (!m_MathCore.IntersectRayBoxDouble(start, d, box[0], box[1], box[2], box[3], box[4], box[5], hit,
                                                  nullptr))
                return 0;
            for (int a = 0; a < 3; ++a)
                A[a] = hit[a] + kClipInset * d[a];
        }
        if (!endInside) {
            const double back[3] = {-d[0], -d[1], -d[2]};
            double hit[3];
            if (!m_MathCore.IntersectRayBoxDouble(end, back, box[0], box[1], box[2], box[3], box[4], box[5], hit,
                                                  nullptr))
                return 0;
            for (int a = 0; a < 3; ++a)
                B[a] = hit[a] + kClipInset * back[a];
        }
    }
    // A clipped end on a box edge can still lie just outside on another
    // axis: only the cells inside the grid are kept.
    std::vector<int32_t> walk;
    const int walked = TraverseSegmentCells(A, B, walk);
    int count = 0;
    for (int c = 0; c < walked; ++c) {
        const int32_t* cell = &walk[3 * static_cast<size_t>(c)];
        if (!InGrid(cell[0], cell[1], cell[2]))
            continue;
        out.insert(out.end(), cell, cell + 3);
        ++count;
    }
    return count;
}

// Two passes as in the point grid: count the cells' entries while walking
// every edge, turn the counts into offsets (prefix sums in cell creation
// order), then write the remembered (edge, cell) pairs. Edges are walked in
// order, so a cell's entries are in ascending edge order.
void CORVAEdgeGrid::InsertEdges()
{
    m_vBuckets.assign(m_nBucketCount, kNoCell);
    m_vCells.clear();
    m_vCells.reserve(1000);
    const int edges = GetEdgeCount();
    // Remembered for Shrunk and for sizing the marks in GetEdgesAlongSegment.
    m_nEdges = edges;
    std::vector<std::pair<int32_t, int32_t>> pairs;   // (edge, cell)
    pairs.reserve(static_cast<size_t>(edges) * 2);
    std::vector<int32_t> walk;
    std::vector<int> missing;
    for (int e = 0; e < edges; ++e) {
        double a[3], b[3];
        GetEdgeEnds(e, a, b);
        walk.clear();
        const int cells = TraverseSegmentCells(a, b, walk);
        int inserted = 0;
        for (int c = 0; c < cells; ++c) {
            const int32_t* idx = &walk[3 * static_cast<size_t>(c)];
            // Only a stale bounding box puts an edge outside the grid.
            if (!InGrid(idx[0], idx[1], idx[2]))
                continue;
            const int cell = GetOrCreateCell(idx[0], idx[1], idx[2]);
            // A tally for now; the count is reset below and refilled as the entries are written.
            // The walk moves one way on each axis, so an edge enters a given cell at most once.
            ++m_vCells[static_cast<size_t>(cell)].count;
            pairs.emplace_back(e, cell);
            ++inserted;
        }
        if (inserted == 0)
            missing.push_back(e);
    }
    if (!missing.empty() && m_pMonitor) {
        const std::string name = m_pPolyline->GetDisplayName();
        for (int e : missing)
            m_pMonitor->LogFormat("Grid insertion of %s: edge %d not inserted !\n", name.c_str(), e);
        m_pMonitor->LogFormat("Grid insertion: %d edges not inserted !\n", static_cast<int>(missing.size()));
    }
    // Counts 2, 1, 3 become offsets 0, 2, 3 and a total of 6. With count back at 0, first + count
    // is the cell's next free slot, and count ends at its old value after the second pass.
    int32_t offset = 0;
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

// Growing shells as in the point grid's nearest query, in double precision.
// Shells whose clamped ranges equal the previous shell's revisit the same
// cells and are jumped over; that changes no result.
double CORVAEdgeGrid::FindNearestEdge(const double* position, double maxDistance, int* edge, double* t,
                                      float* foot) const
{
    *edge = -1;
    if (m_vCells.empty() || !(maxDistance >= 0.0) || Shrunk() || !std::isfinite(position[0]) ||
        !std::isfinite(position[1]) || !std::isfinite(position[2]))
        return -1.0;
    const double size = m_fCellSize;
    // Number of shells needed to cover the distance: 2.5 with cells of size 1 takes 3. The test
    // below precedes the integer cast and also turns away an infinite distance.
    const double smaxD = std::ceil(maxDistance / size);
    if (!(smaxD < 2147483647.0))
        return -1.0;
    int64_t ci[3];
    int64_t reach = 0;
    for (int a = 0; a < 3; ++a) {
        ci[a] = Floor64((position[a] - m_fMin[a]) / size);
        // Shells beyond the farthest grid cell hold nothing. With 10 cells, a position in cell 3
        // reaches 6 shells, and one at index -5 reaches 14; ci is deliberately not clamped to the
        // grid.
        reach = std::max(reach, std::max(ci[a], int64_t(m_n[a] - 1) - ci[a]));
    }
    const int64_t smax = std::min(static_cast<int64_t>(smaxD), reach);
    const double limit2 = maxDistance * maxDistance;
    int best = -1;
    double bestD2 = 0.0, bestT = 0.0;
    auto visitCell = [&](int i, int j, int k) {
        const int idx[3] = {i, j, k};
        double bd2 = 0.0;
        for (int a = 0; a < 3; ++a) {
            const double lo = m_fMin[a] + idx[a] * size, hi = lo + size;
            double dd = 0.0;
            if (position[a] < lo)
                dd = lo - position[a];
            else if (position[a] > hi)
                dd = position[a] - hi;
            bd2 += dd * dd;
        }
        // bd2 is the squared distance from the position to the cell's box, a lower bound for
        // whatever part of an edge lies in it, so the cell is dropped before the hash lookup. A
        // box exactly at the limit is kept, as the limit is inclusive.
        if (bd2 > limit2 || (best >= 0 && bd2 > bestD2))
            return;
        const int c = FindCellIndex(i, j, k);
        if (c == kNoCell)
            return;
        const Cell& cell = m_vCells[static_cast<size_t>(c)];
        for (int e = 0; e < cell.count; ++e) {
            const int ed = m_vEdgeIndices[static_cast<size_t>(cell.first + e)];
            double a[3], b[3], tt, closest[3];
            GetEdgeEnds(ed, a, b);
            const double d2 = m_MathCore.SquaredDistancePointSegmentDouble(position, a, b, &tt, closest);
            // Strict comparison: among equally near edges the one met first stays. An edge filed
            // in several cells is measured again with the same result.
            if (best < 0 || d2 < bestD2) {
                best = ed;
                bestD2 = d2;
                bestT = tt;
            }
        }
    };
    orvena::objects::WalkCellShells(
        ci, m_n, smax,
        [&](int64_t s) {
            if (best >= 0 && s >= 1) {
                // The position may lie anywhere in its own cell, so shell s is at least (s - 1) *
                // size away. With size 1 and a best distance of 0.5, shell 1 must still be
                // searched (bound 0), but shell 2 (bound 1) cannot improve it.
                const double classic = static_cast<double>(s - 1) * size;
                if (bestD2 < classic * classic)
                    return true;
            }
            return false;
        },
        visitCell);
    // A cell within the limit can hold edges that lie beyond it, so the winner is checked once
    // more.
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

// Candidates come from the 3-D cell walk, so the z of start and end decides which edges are
// tested, although the crossing itself ignores z.
int CORVAEdgeGrid::FindFirstEdgeCrossing2D(const double* start, const double* end, double* crossing,
                                           const std::vector<int>* skip) const
{
    if (Shrunk())
        return -1;
    double dir[3] = {end[0] - start[0], end[1] - start[1], 0.0};
    m_MathCore.NormalizeDouble(dir[0], dir[1], dir[2]);
    std::vector<int32_t> cells;
    const int count = GetSegmentCells(start, end, cells);
    int best = -1;
    double bestD2 = 0.0, bestPoint[2] = {0.0, 0.0};
    // Every cell is examined without stopping at the first hit: an edge filed in an early cell may
    // cross the segment farther on, behind a crossing found in a later cell.
    for (int c = 0; c < count; ++c) {
        const Cell* cell = FindCell(cells[3 * c], cells[3 * c + 1], cells[3 * c + 2]);
        if (!cell)
            continue;
        for (int e = 0; e < cell->count; ++e) {
            const int ed = m_vEdgeIndices[static_cast<size_t>(cell->first + e)];
            if (skip && std::find(skip->begin(), skip->end(), ed) != skip->end())
                continue;
            double a[3], b[3];
            GetEdgeEnds(ed, a, b);
            double ed3[3] = {b[0] - a[0], b[1] - a[1], 0.0};
            m_MathCore.NormalizeDouble(ed3[0], ed3[1], ed3[2]);
            // Turned to point the same way as the segment, so that one comparison catches both
            // parallel and antiparallel edges. Those are skipped, and an edge lying along the
            // segment is thus not reported as a crossing.
            if (ed3[0] * dir[0] + ed3[1] * dir[1] < 0.0) {
                ed3[0] = -ed3[0];
                ed3[1] = -ed3[1];
            }
            if (std::fabs(ed3[0] - dir[0]) < 1e-15 && std::fabs(ed3[1] - dir[1]) < 1e-15)
                continue;
            double hit[3] = {0.0, 0.0, 0.0};
            if (m_MathCore.IntersectSegments2DDouble(start, end, a, b, hit) < 0)
                continue;
            // dz is the same for every candidate and does not affect which one is nearest.
            const double dx = hit[0] - start[0], dy = hit[1] - start[1], dz = 0.0 - start[2];
            const double d2 = dx * dx + dy * dy + dz * dz;
            if (best < 0 || d2 < bestD2) {
                best = ed;
                bestD2 = d2;
                bestPoint[0] = hit[0];
                bestPoint[1] = hit[1];
            }
        }
    }
    if (best >= 0) {
        crossing[0] = bestPoint[0];
        crossing[1] = bestPoint[1];
        crossing[2] = 0.0;
    }
    return best;
}

// Yields candidates: an edge is listed for sharing a cell with the segment, whether or not the two
// touch. A bit already set on entry suppresses its edge.
int CORVAEdgeGrid::GetEdgesAlongSegment(const double* start, const double* end, std::vector<bool>& marks,
                                        std::vector<int32_t>& out) const
{
    if (Shrunk())
        return 0;
    if (marks.size() < static_cast<size_t>(m_nEdges))
        marks.resize(static_cast<size_t>(m_nEdges), false);
    std::vector<int32_t> cells;
    const int count = GetSegmentCells(start, end, cells);
    const size_t before = out.size();
    for (int c = 0; c < count; ++c) {
        const Cell* cell = FindCell(cells[3 * c], cells[3 * c + 1], cells[3 * c + 2]);
        if (!cell)
            continue;
        for (int e = 0; e < cell->count; ++e) {
            const int32_t ed = m_vEdgeIndices[static_cast<size_t>(cell->first + e)];
            if (marks[static_cast<size_t>(ed)])
                continue;
            marks[static_cast<size_t>(ed)] = true;
            out.push_back(ed);
        }
    }
    // Clears just the bits set by this call, so the cost follows the number of edges found rather
    // than the polyline's size. Entries that were in out before are left alone.
    for (size_t e = before; e < out.size(); ++e)
        marks[static_cast<size_t>(out[e])] = false;
    return static_cast<int>(out.size() - before);
}

bool CORVAEdgeGrid::PointsOnOppositeSides2D(const double* linePoint, const double* direction, const double* p,
                                            const double* q, double tolerance) const
{
    // The cross product is the distance from the line times the length of direction, so tolerance
    // is a true distance only for a unit direction. For a line through (0, 0) along (1, 0), p =
    // (0, 2) gives -2 and q = (0, -3) gives 3: opposite sides.
    const double cp = (p[0] - linePoint[0]) * direction[1] - (p[1] - linePoint[1]) * direction[0];
    const double cq = (q[0] - linePoint[0]) * direction[1] - (q[1] - linePoint[1]) * direction[0];
    // Negated so that NaN yields false. With a tolerance of 0, a point on the line passes here but
    // fails the strict sign tests below.
    if (!(std::fabs(cp) >= tolerance) || !(std::fabs(cq) >= tolerance))
        return false;
    return (cp > 0.0 && cq < 0.0) || (cp < 0.0 && cq > 0.0);
}

void CORVAEdgeGrid::DrawCell(int i, int j, int k) const
{
    const int idx[3] = {i, j, k};
    float lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
        // The indices are not checked against the grid, so empty or outside cells can be drawn
        // too. The upper face uses the same formula as the next cell's lower face, so neighbouring
        // boxes meet exactly.
        lo[a] = m_fMin[a] + static_cast<float>(idx[a]) * m_fCellSize;
        hi[a] = m_fMin[a] + static_cast<float>(idx[a] + 1) * m_fCellSize;
    }
    AddCellBoxMarkers(m_pView, lo, hi);
}
