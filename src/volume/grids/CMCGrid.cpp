/*
 * Keeps records for the touched nodes of a regular grid in one list and finds them by node index
 * through hashed chains. A look-up checks the node against the grid's counts, folds its indices
 * into a bucket and follows list positions from there. Records are added singly or handed over as
 * a whole list, and either way chains must run in list order. A cube edge belongs to its smaller
 * end node, so neighbouring cubes reach the same vertex slot. Positions survive growth of the
 * list; pointers to records do not.
 */
#include "volume/grids/CMCGrid.h"

#include <omp.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "objects/document/CORVAView.h"

namespace {

constexpr int ReservedCells = 1000;
constexpr int32_t HashSize = 262144;   // 64 buckets per axis
constexpr int32_t LargeBucketsPerAxis = 128;

// Owner node offset and slot (0 x, 1 y, 2 z edge) of each cube edge.
constexpr int EdgeOwner[12][4] = {{0, 0, 0, 0}, {1, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 0, 1}, {0, 0, 1, 0}, {1, 0, 1, 1},
                                  {0, 1, 1, 0}, {0, 0, 1, 1}, {0, 0, 0, 2}, {1, 0, 0, 2}, {1, 1, 0, 2}, {0, 1, 0, 2}};
constexpr int CornerPos[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                 {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
// The first corner of each pair is the edge's smaller end, the node EdgeOwner names: edge 5 starts
// at corner 5, offset (1, 0, 1).
constexpr int EdgeCorners[12][2] = {{0, 1}, {1, 2}, {3, 2}, {0, 3}, {4, 5}, {5, 6},
                                    {7, 6}, {4, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

// Float to int without undefined behaviour for huge or NaN input (a NaN
// gives INT_MIN, outside every grid).
int32_t ClampToInt(double v)
{
    // Negated so that NaN, which fails every comparison, is caught here instead of reaching the
    // cast.
    if (!(v >= static_cast<double>(INT_MIN)))
        return INT_MIN;
    if (v > static_cast<double>(INT_MAX))
        return INT_MAX;
    // The cast cuts towards zero, so -0.4 becomes 0; callers that need another rounding apply
    // floor or ceil first.
    return static_cast<int32_t>(v);
}

}   // namespace

CMCGrid::CMCGrid() : m_vHashHeads(static_cast<size_t>(HashSize), -1) { m_vCells.reserve(ReservedCells); }

CMCGrid::CMCGrid(const CORVAPoint& min, const CORVAPoint& max, float cellSize) : CMCGrid()
{
    SetBox(min, max, cellSize);
}

CMCGrid::CMCGrid(const CORVAPoint& origin, int32_t nx, int32_t ny, int32_t nz, float cellSize) : CMCGrid()
{
    m_fCellSize = cellSize;
    m_fOrigin[0] = origin.x;
    m_fOrigin[1] = origin.y;
    m_fOrigin[2] = origin.z;
    m_nNodeCounts[0] = nx;
    m_nNodeCounts[1] = ny;
    m_nNodeCounts[2] = nz;
}

CMCGrid::~CMCGrid() = default;

void CMCGrid::SetBox(const CORVAPoint& min, const CORVAPoint& max, float cellSize)
{
    m_fCellSize = cellSize;
    m_fOrigin[0] = min.x;
    m_fOrigin[1] = min.y;
    m_fOrigin[2] = min.z;
    const float extent[3] = {max.x - min.x, max.y - min.y, max.z - min.z};
    for (int a = 0; a < 3; ++a) {
        const int32_t cells = ClampToInt(std::ceil(extent[a] / cellSize));
        // Rounding up lets the last node reach or pass max: extent 10 with cell size 3 gives 4
        // cells and 5 nodes, the last at 12. A flat box still gets one cell. Capping at INT_MAX -
        // 1 keeps the final + 1 from overflowing.
        m_nNodeCounts[a] = std::min(std::max(cells, 1), INT_MAX - 1) + 1;
    }
}

// A hash that has grown stays at its larger size, since the heads are only refilled. Record
// pointers and positions from before the call no longer hold.
void CMCGrid::Reset(const CORVAPoint& min, const CORVAPoint& max, float cellSize)
{
    std::fill(m_vHashHeads.begin(), m_vHashHeads.end(), -1);
    m_vCells.clear();
    SetBox(min, max, cellSize);
}

int32_t CMCGrid::Bucket(int32_t i, int32_t j, int32_t k) const
{
    const int32_t mask = m_nBucketsPerAxis - 1;
    // The mask needs a power of two per axis. With 64 buckets per axis, node (65, 2, 3) folds to
    // (1, 2, 3) and bucket 3 + 64 * (2 + 64 * 1) = 4227. Nodes 64 apart along an axis share a
    // bucket, so look-ups must compare the full indices.
    return (k & mask) + m_nBucketsPerAxis * ((j & mask) + m_nBucketsPerAxis * (i & mask));
}

bool CMCGrid::Inside(int32_t i, int32_t j, int32_t k) const
{
    return i >= 0 && j >= 0 && k >= 0 && i < m_nNodeCounts[0] && j < m_nNodeCounts[1] && k < m_nNodeCounts[2];
}

CMCGridCell* CMCGrid::FindCell(int32_t i, int32_t j, int32_t k)
{
    if (!Inside(i, j, k))
        return nullptr;
    for (int32_t c = m_vHashHeads[static_cast<size_t>(Bucket(i, j, k))]; c >= 0; c = m_vCells[c].next) {
        CMCGridCell& cell = m_vCells[static_cast<size_t>(c)];
        if (cell.i == i && cell.j == j && cell.k == k)
            return &cell;
    }
    return nullptr;
}

CMCGridCell* CMCGrid::FindOrAddCell(int32_t i, int32_t j, int32_t k)
{
    if (!Inside(i, j, k))
        return nullptr;
    // Points at the link that leads to the next record, first the bucket head and then a record's
    // next field. At the chain's end it is the very place to store the new position, for empty and
    // filled buckets alike.
    int32_t* link = &m_vHashHeads[static_cast<size_t>(Bucket(i, j, k))];
    while (*link >= 0) {
        CMCGridCell& cell = m_vCells[static_cast<size_t>(*link)];
        if (cell.i == i && cell.j == j && cell.k == k)
            return &cell;
        link = &cell.next;
    }
    // Set the link before appending: the append may move the list.
    *link = static_cast<int32_t>(m_vCells.size());
    CMCGridCell cell;
    cell.i = i;
    cell.j = j;
    cell.k = k;
    m_vCells.push_back(cell);
    // Growing clears every head, including the link just set, so all records are linked anew. This
    // first happens when record 524289 is added.
    if (GrowHashFor(m_vCells.size()))
        LinkChains();
    return &m_vCells.back();
}

bool CMCGrid::GrowHashFor(size_t records)
{
    // The hash grows once at most; after that, chains simply get longer.
    if (m_nBucketsPerAxis >= LargeBucketsPerAxis || records <= 2 * m_vHashHeads.size())
        return false;
    m_nBucketsPerAxis = LargeBucketsPerAxis;
    m_nHashSize = LargeBucketsPerAxis * LargeBucketsPerAxis * LargeBucketsPerAxis;
    m_vHashHeads.assign(static_cast<size_t>(m_nHashSize), -1);
    return true;
}

void CMCGrid::LinkChains()
{
    // Each record is put in front of its chain, so going from last to first leaves list order. The
    // heads must all be -1 on entry, or old positions would stay in the chains.
    for (int32_t c = static_cast<int32_t>(m_vCells.size()) - 1; c >= 0; --c) {
        CMCGridCell& cell = m_vCells[static_cast<size_t>(c)];
        int32_t& head = m_vHashHeads[static_cast<size_t>(Bucket(cell.i, cell.j, cell.k))];
        cell.next = head;
        head = c;
    }
}

void CMCGrid::SetCells(std::vector<CMCGridCell>&& cells, int threads)
{
    m_vCells = std::move(cells);
    // The chains are linked below whether or not the heads were renewed.
    GrowHashFor(m_vCells.size());
    const int64_t n = static_cast<int64_t>(m_vCells.size());
    std::vector<int32_t> buckets(m_vCells.size());
    threads = std::max(1, threads);
#pragma omp parallel num_threads(threads)
    {
#pragma omp for schedule(static)
        // The barrier that ends this loop is needed: every thread reads the whole bucket array
        // below.
        for (int64_t c = 0; c < n; ++c) {
            const CMCGridCell& cell = m_vCells[static_cast<size_t>(c)];
            buckets[static_cast<size_t>(c)] = Bucket(cell.i, cell.j, cell.k);
        }
        // Each thread links the chains of its own range of buckets, walking
        // the records from the last: a chain runs in list order, as adding
        // the records one by one leaves it.
        const int team = omp_get_num_threads();
        const int t = omp_get_thread_num();
        const int64_t heads = static_cast<int64_t>(m_vHashHeads.size());
        // The product is formed in 64 bits. One thread's last is the next one's first, so the
        // ranges cover each bucket exactly once.
        const int32_t first = static_cast<int32_t>(heads * t / team);
        const int32_t last = static_cast<int32_t>(heads * (t + 1) / team);
        std::fill(m_vHashHeads.begin() + first, m_vHashHeads.begin() + last, -1);
        for (int64_t c = n - 1; c >= 0; --c) {
            const int32_t b = buckets[static_cast<size_t>(c)];
            if (b < first || b >= last)
                continue;
            // No lock is needed: a record's bucket lies in one thread's range, so only that thread
            // writes its next field and that head.
            m_vCells[static_cast<size_t>(c)].next = m_vHashHeads[static_cast<size_t>(b)];
            m_vHashHeads[static_cast<size_t>(b)] = static_cast<int32_t>(c);
        }
    }
}

CMCGridCell* CMCGrid::GetCell(int32_t position)
{
    if (position < 0 || position >= GetCellCount())
        return nullptr;
    return &m_vCells[static_cast<size_t>(position)];
}

// The pointer must lie in the current list; one kept across an append may give a meaningless
// position.
int32_t CMCGrid::GetCellIndex(const CMCGridCell* cell) const { return static_cast<int32_t>(cell - m_vCells.data()); }

void CMCGrid::GetNodePosition(int32_t i, int32_t j, int32_t k, CORVAPoint& p) const
{
    p.x = m_fOrigin[0] + static_cast<float>(i) * m_fCellSize;
    p.y = m_fOrigin[1] + static_cast<float>(j) * m_fCellSize;
    p.z = m_fOrigin[2] + static_cast<float>(k) * m_fCellSize;
}

int CMCGrid::GetCellIndexOfPoint(const CORVAPoint& p, int32_t& i, int32_t& j, int32_t& k) const
{
    // Floor comes before the conversion so that a point just below the origin gets -1 and counts
    // as outside, not 0. The indices are written even when the result is -1.
    i = ClampToInt(std::floor((p.x - m_fOrigin[0]) / m_fCellSize));
    j = ClampToInt(std::floor((p.y - m_fOrigin[1]) / m_fCellSize));
    k = ClampToInt(std::floor((p.z - m_fOrigin[2]) / m_fCellSize));
    return Inside(i, j, k) ? 0 : -1;
}

void CMCGrid::FindNearestEdge(const CORVAPoint& p, int32_t& i, int32_t& j, int32_t& k, int32_t& axis) const
{
    const float pos[3] = {p.x, p.y, p.z};
    float t[3], d[3];
    int32_t r[3];
    for (int a = 0; a < 3; ++a) {
        t[a] = (pos[a] - m_fOrigin[a]) / m_fCellSize;
        r[a] = std::min(std::max(ClampToInt(t[a]), 0), m_nNodeCounts[a] - 1);
        // Rounding after the clamp: a point over half a cell beyond the last
        // node gets the node count itself.
        if (t[a] - static_cast<float>(r[a]) > 0.5f)
            ++r[a];
        d[a] = std::fabs(t[a] - static_cast<float>(r[a]));
    }
    // The nearest edge runs along the axis on which p is farthest from its rounded node; the other
    // two stay rounded. For t = (2.6, 3.1, 4.9) the nodes are (3, 3, 5) and the distances about
    // (0.4, 0.1, 0.1), so axis is x. Ties for the largest distance go to z.
    if (d[0] > d[1] && d[0] > d[2])
        axis = 0;
    else if (d[1] > d[0] && d[1] > d[2])
        axis = 1;
    else
        axis = 2;
    // Steps back to the edge's smaller end when rounding went up: 3 becomes 2 in that example. A
    // point before the origin on this axis ends at -1, outside the grid.
    if (t[axis] < static_cast<float>(r[axis]))
        --r[axis];
    i = r[0];
    j = r[1];
    k = r[2];
}

int32_t* CMCGrid::FindEdgeVertexSlot(int32_t i, int32_t j, int32_t k, int32_t edge)
{
    if (edge < 0 || edge > 11)
        return nullptr;
    const int* owner = EdgeOwner[edge];
    // Edge 6 of cube (2, 3, 4) is the x edge of node (2, 4, 5), which is also edge 4 of cube (2,
    // 4, 4). FindCell adds nothing, so the owner must have been recorded beforehand for sharing to
    // work.
    CMCGridCell* cell = FindCell(i + owner[0], j + owner[1], k + owner[2]);
    if (!cell)
        return nullptr;
    return owner[3] == 0 ? &cell->xEdgeVertex : (owner[3] == 1 ? &cell->yEdgeVertex : &cell->zEdgeVertex);
}

int32_t CMCGrid::ShareEdgeVertex(int32_t i, int32_t j, int32_t k, int32_t edge, int32_t newIndex)
{
    int32_t* slot = FindEdgeVertexSlot(i, j, k, edge);
    if (!slot)
        return newIndex;
    // The first caller's index stays. A result other than newIndex tells the caller that the edge
    // already has its vertex.
    if (*slot == -1)
        *slot = newIndex;
    return *slot;
}

// Corner positions come from the indices alone, so the cube needs no records and may reach beyond
// the grid.
void CMCGrid::DrawCell(int32_t i, int32_t j, int32_t k)
{
    if (!m_pView)
        return;
    for (const auto& e : EdgeCorners) {
        CORVAPoint a, b;
        GetNodePosition(i + CornerPos[e[0]][0], j + CornerPos[e[0]][1], k + CornerPos[e[0]][2], a);
        GetNodePosition(i + CornerPos[e[1]][0], j + CornerPos[e[1]][1], k + CornerPos[e[1]][2], b);
        const float start[3] = {a.x, a.y, a.z}, end[3] = {b.x, b.y, b.z};
        m_pView->AddMarkerLine(start, end, 1.0f, 7);
    }
}
