#include "objects/grids/CORVACloudGrid.h"

#include <emmintrin.h>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <exception>
#include <limits>

#include "objects/CObjPtCloud.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVAView.h"
#include "objects/grids/GridShellWalk.h"

namespace {

constexpr int32_t kNoCell = -1;
// Cell coordinates further out than this are treated as unreachable: they
// only arise for query positions absurdly far from the grid.
constexpr int64_t kCoordLimit = int64_t(1) << 40;
// The query lookup is an occupancy bitmap of the index box while it has at
// most this many cells per point (or the floor), else a hash table.
constexpr int64_t kBitmapCellsPerPoint = 64;
constexpr int64_t kBitmapFloor = int64_t(1) << 24;

inline float SquaredDistance(const float* p, float x, float y, float z)
{
    float dx = p[0] - x;
    float dy = p[1] - y;
    float dz = p[2] - z;
    return dx * dx + dy * dy + dz * dz;
}

inline float SquaredDistance(const CORVAPt& p, float x, float y, float z)
{
    float dx = p.x - x;
    float dy = p.y - y;
    float dz = p.z - z;
    return dx * dx + dy * dy + dz * dz;
}

inline float NormalDot(const CORVAPt& p, float nx, float ny, float nz) { return p.nx * nx + p.ny * ny + p.nz * nz; }

// Cell coordinate floor((v - vmin) / size) in single precision, unclamped,
// saturated at +-kCoordLimit (NaN goes to the low end).
inline int64_t CellCoord64(float v, float vmin, float size)
{
    float c = std::floor((v - vmin) / size);
    if (!(c > -static_cast<float>(kCoordLimit)))
        return -kCoordLimit;
    if (!(c < static_cast<float>(kCoordLimit)))
        return kCoordLimit;
    return static_cast<int64_t>(c);
}

// Filing coordinate of a point: points of a stale box may lie outside the
// index box, but never beyond what int32 holds (the bucket hash takes |i|).
// Points per thread below which filing them on the team does not pay.
constexpr size_t InsertGrain = 16384;

inline int FilingCoord(float v, float vmin, float size)
{
    int64_t c = CellCoord64(v, vmin, size);
    return static_cast<int>(std::clamp<int64_t>(c, INT32_MIN / 2, INT32_MAX / 2));
}

inline int ClampIndex(int64_t v, int n)
{
    if (v > n - 1)
        v = n - 1;
    if (v < 0)
        v = 0;
    return static_cast<int>(v);
}

inline uint32_t BucketOf(int i, int j, int k)
{
    return 64u * (64u * (static_cast<uint32_t>(std::abs(i)) & 63u) + (static_cast<uint32_t>(std::abs(j)) & 63u)) +
           (static_cast<uint32_t>(std::abs(k)) & 63u);
}

// The 12 edges of the box [lo, hi] as marker lines of width 1 and palette
// colour 7 in the view (none without a view).
void AddCellBoxMarkers(CORVAView* view, const float* lo, const float* hi)
{
    if (!view)
        return;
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

CORVACloudGrid::CORVACloudGrid(CObjPtCloud* cloud, float cellSize) : m_pCloud(cloud)
{
    cloud->GetBoundingBox(m_fBox[0], m_fBox[1], m_fBox[2], m_fBox[3], m_fBox[4], m_fBox[5]);
    Init(cellSize);
}

CORVACloudGrid::CORVACloudGrid(CObjPtCloud* cloud, float cellSize, const std::vector<int32_t>& near, int around)
    : m_pCloud(cloud)
{
    cloud->GetBoundingBox(m_fBox[0], m_fBox[1], m_fBox[2], m_fBox[3], m_fBox[4], m_fBox[5]);
    const float size = (cellSize > 0.0f && std::isfinite(cellSize)) ? cellSize : 1.0f;
    around = std::max(0, around);
    const int side = 2 * around + 1;
    orvena::objects::detail::CellHashTable cells;
    cells.Reset(near.size() * static_cast<size_t>(side * side * side));
    int32_t filed = 0;
    for (const int32_t index : near) {
        if (index < 0 || static_cast<size_t>(index) >= cloud->m_vPoints.size())
            continue;
        const CORVAPt& pt = cloud->m_vPoints[static_cast<size_t>(index)];
        const int c[3] = {FilingCoord(pt.x, m_fBox[0], size), FilingCoord(pt.y, m_fBox[2], size),
                          FilingCoord(pt.z, m_fBox[4], size)};
        for (int di = -around; di <= around; ++di)
            for (int dj = -around; dj <= around; ++dj)
                for (int dk = -around; dk <= around; ++dk)
                    if (cells.Find(c[0] + di, c[1] + dj, c[2] + dk) < 0)
                        cells.Insert(c[0] + di, c[1] + dj, c[2] + dk, filed++);
    }
    m_pFiledCells = &cells;
    Init(cellSize);
    m_pFiledCells = nullptr;
}

CORVACloudGrid::CORVACloudGrid(std::vector<CORVAPt*>* points, float cellSize) : m_pPointList(points)
{
    // The box of the finite points: one point without a finite position must
    // not spoil the box, and with it the cells of all the others.
    bool first = true;
    for (const CORVAPt* p : *points) {
        if (!std::isfinite(p->x) || !std::isfinite(p->y) || !std::isfinite(p->z))
            continue;
        if (first) {
            m_fBox[0] = m_fBox[1] = p->x;
            m_fBox[2] = m_fBox[3] = p->y;
            m_fBox[4] = m_fBox[5] = p->z;
            first = false;
        } else {
            m_fBox[0] = std::min(m_fBox[0], p->x);
            m_fBox[1] = std::max(m_fBox[1], p->x);
            m_fBox[2] = std::min(m_fBox[2], p->y);
            m_fBox[3] = std::max(m_fBox[3], p->y);
            m_fBox[4] = std::min(m_fBox[4], p->z);
            m_fBox[5] = std::max(m_fBox[5], p->z);
        }
    }
    Init(cellSize);
}

CORVACloudGrid::~CORVACloudGrid() = default;

void CORVACloudGrid::Init(float cellSize)
{
    m_fCellSize = (cellSize > 0.0f && std::isfinite(cellSize)) ? cellSize : 1.0f;
    m_fMagnitude = m_fCellSize;
    float largest = 0.0f;
    for (int a = 0; a < 3; ++a) {
        float cells = std::ceil((m_fBox[2 * a + 1] - m_fBox[2 * a]) / m_fCellSize) + 1.0f;
        // A stale or absurd box must not overflow the counts; the hash keeps
        // memory proportional to the occupied cells whatever n is.
        if (!(cells >= 1.0f))
            cells = 1.0f;
        if (cells > 1073741824.0f)
            cells = 1073741824.0f;
        m_n[a] = static_cast<int32_t>(cells);
        largest = std::max({largest, std::fabs(m_fBox[2 * a]), std::fabs(m_fBox[2 * a + 1])});
    }
    if (std::isfinite(largest))
        m_fMagnitude += largest;
    m_vScratchPoints.reserve(1000);
    InsertPoints();
}

void CORVACloudGrid::GetCellCounts(int& nx, int& ny, int& nz) const
{
    nx = m_n[0];
    ny = m_n[1];
    nz = m_n[2];
}

void CORVACloudGrid::GetBounds(float* box) const { std::copy(m_fBox, m_fBox + 6, box); }

bool CORVACloudGrid::Files(int p) const
{
    if (!m_pFiledCells)
        return true;
    const CORVAPt& pt = PointAt(p);
    return m_pFiledCells->Find(FilingCoord(pt.x, m_fBox[0], m_fCellSize), FilingCoord(pt.y, m_fBox[2], m_fCellSize),
                               FilingCoord(pt.z, m_fBox[4], m_fCellSize)) >= 0;
}

const CORVAPt& CORVACloudGrid::PointAt(int index) const
{
    if (m_pCloud)
        return m_pCloud->m_vPoints[static_cast<size_t>(index)];
    return *(*m_pPointList)[static_cast<size_t>(index)];
}

CORVAPt* CORVACloudGrid::PointPtr(int index) const
{
    if (m_pCloud)
        return &m_pCloud->m_vPoints[static_cast<size_t>(index)];
    return (*m_pPointList)[static_cast<size_t>(index)];
}

// A cloud that lost points after the grid was built would make the filed
// indices dangle; the queries then find nothing instead of reading past the
// points.
bool CORVACloudGrid::Shrunk() const
{
    const size_t now = m_pCloud ? m_pCloud->m_vPoints.size() : m_pPointList->size();
    return now < m_nSourceCount;
}

int CORVACloudGrid::FindCellIndex(int i, int j, int k) const
{
    if (i >= 0 && j >= 0 && k >= 0 && i < m_n[0] && j < m_n[1] && k < m_n[2]) {
        if (m_vQToCell.empty())
            return kNoCell;
        int q = m_Lookup.Find(i, j, k);
        return q < 0 ? kNoCell : m_vQToCell[static_cast<size_t>(q)];
    }
    if (m_vBuckets.empty())
        return kNoCell;
    for (int32_t c = m_vBuckets[BucketOf(i, j, k)]; c != kNoCell; c = m_vCells[static_cast<size_t>(c)].next) {
        const Cell& cell = m_vCells[static_cast<size_t>(c)];
        if (cell.i == i && cell.j == j && cell.k == k)
            return c;
    }
    return kNoCell;
}

const CORVACloudGrid::Cell* CORVACloudGrid::FindCell(int i, int j, int k) const
{
    int c = FindCellIndex(i, j, k);
    return c == kNoCell ? nullptr : &m_vCells[static_cast<size_t>(c)];
}

// The bucket chains keep their creation order, but walking a chain to find a
// cell is linear in its length, and points strung along one axis fill only
// 64 buckets. Short chains are walked; the cells of a bucket whose chain has
// grown long are found through a hash table instead, and every chain is
// appended to at its recorded tail, so each point costs constant time.
int CORVACloudGrid::GetOrCreateCell(int i, int j, int k, CellBuildIndex& index)
{
    const uint32_t b = BucketOf(i, j, k);
    const bool longChain = index.lengths[b] >= CellBuildIndex::kLongChain;
    if (longChain) {
        const int32_t found = index.cells.Find(i, j, k);
        if (found >= 0)
            return found;
    } else {
        for (int32_t c = m_vBuckets[b]; c != kNoCell; c = m_vCells[static_cast<size_t>(c)].next) {
            const Cell& cell = m_vCells[static_cast<size_t>(c)];
            if (cell.i == i && cell.j == j && cell.k == k)
                return c;
        }
    }
    const int32_t created = static_cast<int32_t>(m_vCells.size());
    m_vCells.push_back(Cell{i, j, k, kNoCell, 0, 0, 0});
    const int32_t tail = index.tails[b];
    if (tail == kNoCell)
        m_vBuckets[b] = created;
    else
        m_vCells[static_cast<size_t>(tail)].next = created;
    index.tails[b] = created;
    const uint32_t length = ++index.lengths[b];
    if (length < CellBuildIndex::kLongChain)
        return created;
    // The table holds at most half as many cells as slots; growing refiles
    // the cells of all long chains.
    const size_t added = length == CellBuildIndex::kLongChain ? length : 1;
    if (index.filed + added > index.capacity) {
        index.capacity = std::max<size_t>(1024, 2 * (index.filed + added));
        index.cells.Reset(index.capacity);
        index.filed = 0;
        for (size_t c = 0; c + 1 < m_vCells.size(); ++c) {
            const Cell& cell = m_vCells[c];
            if (index.lengths[BucketOf(cell.i, cell.j, cell.k)] >= CellBuildIndex::kLongChain) {
                index.cells.Insert(cell.i, cell.j, cell.k, static_cast<int32_t>(c));
                ++index.filed;
            }
        }
    } else if (length == CellBuildIndex::kLongChain) {
        for (int32_t c = m_vBuckets[b]; c != created; c = m_vCells[static_cast<size_t>(c)].next) {
            const Cell& cell = m_vCells[static_cast<size_t>(c)];
            index.cells.Insert(cell.i, cell.j, cell.k, c);
            ++index.filed;
        }
    }
    index.cells.Insert(i, j, k, created);
    ++index.filed;
    return created;
}

// Two passes without per-cell containers: count the points per cell, turn the
// counts into offsets (prefix sums in cell creation order), then write each
// point's index into its cell's range. A cell's entries end up in ascending
// point order.
void CORVACloudGrid::InsertPoints()
{
    m_vBuckets.assign(m_nBucketCount, kNoCell);
    const int n = m_pCloud ? static_cast<int>(m_pCloud->m_vPoints.size()) : static_cast<int>(m_pPointList->size());
    m_nSourceCount = static_cast<size_t>(n);
    m_vCells.clear();
    m_vCells.reserve(static_cast<size_t>(std::max(1000, n / 4)));
    CellBuildIndex index;
    index.tails.assign(m_nBucketCount, kNoCell);
    index.lengths.assign(m_nBucketCount, 0);

    const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(n), InsertGrain);
    if (threads > 1) {
        InsertPointsInBlocks(n, threads, index);
        BuildQueryLayout();
        return;
    }
    std::vector<int32_t> cellOfPoint(static_cast<size_t>(n), kNoCell);
    int last = kNoCell;
    int32_t filed = 0;
    for (int p = 0; p < n; ++p) {
        if (!Files(p))
            continue;
        ++filed;
        const CORVAPt& pt = PointAt(p);
        const int i = FilingCoord(pt.x, m_fBox[0], m_fCellSize);
        const int j = FilingCoord(pt.y, m_fBox[2], m_fCellSize);
        const int k = FilingCoord(pt.z, m_fBox[4], m_fCellSize);
        // Consecutive points of scans and curves mostly share a cell.
        const Cell* prev = last == kNoCell ? nullptr : &m_vCells[static_cast<size_t>(last)];
        int c = (prev && prev->i == i && prev->j == j && prev->k == k) ? last : GetOrCreateCell(i, j, k, index);
        ++m_vCells[static_cast<size_t>(c)].count;
        cellOfPoint[static_cast<size_t>(p)] = c;
        last = c;
    }
    int32_t offset = 0;
    for (Cell& cell : m_vCells) {
        cell.first = offset;
        offset += cell.count;
        cell.count = 0;
    }
    m_vPointIndices.assign(static_cast<size_t>(filed), 0);
    for (int p = 0; p < n; ++p) {
        if (cellOfPoint[static_cast<size_t>(p)] == kNoCell)
            continue;
        Cell& cell = m_vCells[static_cast<size_t>(cellOfPoint[static_cast<size_t>(p)])];
        m_vPointIndices[static_cast<size_t>(cell.first + cell.count)] = p;
        ++cell.count;
    }
    BuildQueryLayout();
}

// InsertPoints on the team, with the same cells in the same order: each
// block of consecutive points files its points into its own cells, in order
// of first use; the blocks' cells are then created or found in block order,
// which is the order of first use over all points, and every block writes
// its points into the ranges its cells own after those of earlier blocks.
void CORVACloudGrid::InsertPointsInBlocks(int count, int threads, CellBuildIndex& index)
{
    struct Block {
        struct Own {
            int32_t i, j, k, count;
        };
        std::vector<Own> cells;      // in order of first use within the block
        std::vector<int32_t> slot;   // per own cell: where its next point goes
    };
    const int64_t n = count;
    const int64_t blocks = std::min<int64_t>(4 * static_cast<int64_t>(threads), std::max<int64_t>(1, n / 4096));
    const auto blockStart = [n, blocks](int64_t b) { return n * b / blocks; };
    std::vector<Block> own(static_cast<size_t>(blocks));
    std::vector<int32_t> ownCell(static_cast<size_t>(n));
    const auto fileBlock = [this, &ownCell](Block& block, int64_t from, int64_t to) {
        orvena::objects::detail::CellHashTable table;
        table.Reset(static_cast<size_t>(to - from));
        int32_t last = kNoCell;
        for (int64_t p = from; p < to; ++p) {
            if (!Files(static_cast<int>(p))) {
                ownCell[static_cast<size_t>(p)] = kNoCell;
                continue;
            }
            const CORVAPt& pt = PointAt(static_cast<int>(p));
            const int i = FilingCoord(pt.x, m_fBox[0], m_fCellSize);
            const int j = FilingCoord(pt.y, m_fBox[2], m_fCellSize);
            const int k = FilingCoord(pt.z, m_fBox[4], m_fCellSize);
            int32_t c = last;
            if (c == kNoCell || block.cells[static_cast<size_t>(c)].i != i ||
                block.cells[static_cast<size_t>(c)].j != j || block.cells[static_cast<size_t>(c)].k != k) {
                c = table.Find(i, j, k);
                if (c < 0) {
                    c = static_cast<int32_t>(block.cells.size());
                    block.cells.push_back({i, j, k, 0});
                    table.Insert(i, j, k, c);
                }
            }
            ++block.cells[static_cast<size_t>(c)].count;
            ownCell[static_cast<size_t>(p)] = c;
            last = c;
        }
    };
    std::exception_ptr failure;
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
    for (int64_t b = 0; b < blocks; ++b) {
        try {
            fileBlock(own[static_cast<size_t>(b)], blockStart(b), blockStart(b + 1));
        } catch (...) {
#pragma omp critical(cloud_grid_failure)
            if (!failure)
                failure = std::current_exception();
        }
    }
    // Thrown where the single pass would have thrown, once the threads are done.
    if (failure)
        std::rethrow_exception(failure);
    // Cells in order of first use, with their counts.
    for (Block& block : own) {
        block.slot.resize(block.cells.size());
        for (size_t c = 0; c < block.cells.size(); ++c) {
            const Block::Own& cell = block.cells[c];
            const int g = GetOrCreateCell(cell.i, cell.j, cell.k, index);
            m_vCells[static_cast<size_t>(g)].count += cell.count;
            block.slot[c] = g;
        }
    }
    int32_t offset = 0;
    for (Cell& cell : m_vCells) {
        cell.first = offset;
        offset += cell.count;
        cell.count = 0;
    }
    const int32_t filed = offset;
    // Each block's first slot in each of its cells; the counts come back to
    // the cells' totals.
    for (Block& block : own)
        for (size_t c = 0; c < block.cells.size(); ++c) {
            Cell& cell = m_vCells[static_cast<size_t>(block.slot[c])];
            block.slot[c] = cell.first + cell.count;
            cell.count += block.cells[c].count;
        }
    m_vPointIndices.assign(static_cast<size_t>(filed), 0);
    int32_t* indices = m_vPointIndices.data();
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
    for (int64_t b = 0; b < blocks; ++b) {
        Block& block = own[static_cast<size_t>(b)];
        for (int64_t p = blockStart(b); p < blockStart(b + 1); ++p)
            if (ownCell[static_cast<size_t>(p)] != kNoCell)
                indices[block.slot[static_cast<size_t>(ownCell[static_cast<size_t>(p)])]++] = static_cast<int32_t>(p);
    }
}

namespace {

// (linear index, cell) pairs in ascending linear index. The indices are
// distinct and not negative: a least-significant-digit radix sort over the
// bits they use gives the order of any other sort.
void SortByLinearIndex(std::vector<std::pair<int64_t, int32_t>>& cells)
{
    constexpr size_t kRadixFrom = 4096;
    constexpr int kDigitBits = 11;
    constexpr size_t kDigits = size_t(1) << kDigitBits;
    if (cells.size() < kRadixFrom) {
        std::sort(cells.begin(), cells.end());
        return;
    }
    int64_t largest = 0;
    for (const auto& cell : cells)
        largest = std::max(largest, cell.first);
    int bits = 0;
    while (bits < 63 && (largest >> bits) != 0)
        ++bits;
    std::vector<std::pair<int64_t, int32_t>> other(cells.size());
    std::vector<size_t> start(kDigits);
    for (int shift = 0; shift < bits; shift += kDigitBits) {
        std::fill(start.begin(), start.end(), 0);
        for (const auto& cell : cells)
            ++start[static_cast<size_t>(cell.first >> shift) & (kDigits - 1)];
        size_t offset = 0;
        for (size_t& s : start) {
            const size_t count = s;
            s = offset;
            offset += count;
        }
        for (const auto& cell : cells)
            other[start[static_cast<size_t>(cell.first >> shift) & (kDigits - 1)]++] = cell;
        cells.swap(other);
    }
}

}   // namespace

// The cells inside the box, sorted by linear index, with their points'
// indices and coordinates copied in that order. The copy walks the cells in
// creation order (the point indices in their order, the points of
// neighbouring cells close in memory) and writes each cell's slots.
void CORVACloudGrid::BuildQueryLayout()
{
    std::vector<std::pair<int64_t, int32_t>> inBox;   // (linear index, cell)
    inBox.reserve(m_vCells.size());
    for (size_t c = 0; c < m_vCells.size(); ++c) {
        const Cell& cell = m_vCells[c];
        if (cell.i >= 0 && cell.j >= 0 && cell.k >= 0 && cell.i < m_n[0] && cell.j < m_n[1] && cell.k < m_n[2])
            inBox.emplace_back((int64_t(cell.i) * m_n[1] + cell.j) * m_n[2] + cell.k, static_cast<int32_t>(c));
    }
    SortByLinearIndex(inBox);
    std::vector<int64_t> linear(inBox.size());
    std::vector<int32_t> slotOfCell(m_vCells.size(), -1);
    m_vQToCell.assign(inBox.size(), 0);
    m_vQFirst.assign(inBox.size() + 1, 0);
    size_t total = 0;
    for (size_t q = 0; q < inBox.size(); ++q) {
        linear[q] = inBox[q].first;
        m_vQToCell[q] = inBox[q].second;
        m_vQFirst[q] = static_cast<int32_t>(total);
        slotOfCell[static_cast<size_t>(inBox[q].second)] = static_cast<int32_t>(total);
        total += static_cast<size_t>(m_vCells[static_cast<size_t>(inBox[q].second)].count);
    }
    m_vQFirst[inBox.size()] = static_cast<int32_t>(total);
    m_vQIndices.resize(total);
    m_vQCoords.resize(3 * total);
    // Every cell owns its slots: the copies run in parallel.
    const auto cells = static_cast<int64_t>(m_vCells.size());
    const int threads = orvena::objects::MeshLoopThreads(total);
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
    for (int64_t c = 0; c < cells; ++c) {
        const int32_t first = slotOfCell[static_cast<size_t>(c)];
        if (first < 0)
            continue;
        const Cell& cell = m_vCells[static_cast<size_t>(c)];
        auto slot = static_cast<size_t>(first);
        for (int e = 0; e < cell.count; ++e, ++slot) {
            const int32_t p = m_vPointIndices[static_cast<size_t>(cell.first + e)];
            const CORVAPt& pt = PointAt(p);
            m_vQIndices[slot] = p;
            m_vQCoords[3 * slot] = pt.x;
            m_vQCoords[3 * slot + 1] = pt.y;
            m_vQCoords[3 * slot + 2] = pt.z;
        }
    }
    const int64_t points = static_cast<int64_t>(m_vPointIndices.size());
    m_Lookup.Build(m_n, linear, std::max<int64_t>(kBitmapFloor, kBitmapCellsPerPoint * points));
}

void CORVACloudGrid::GetCellRange(float x, float y, float z, float r, int* lo, int* hi) const
{
    const float pos[3] = {x, y, z};
    for (int a = 0; a < 3; ++a) {
        lo[a] = ClampIndex(CellCoord64(pos[a] - r, m_fBox[2 * a], m_fCellSize), m_n[a]);
        hi[a] = ClampIndex(CellCoord64(pos[a] + r, m_fBox[2 * a], m_fCellSize), m_n[a]);
    }
}

void CORVACloudGrid::GetCellBounds(const Cell& cell, float* lo, float* hi) const
{
    const int idx[3] = {cell.i, cell.j, cell.k};
    for (int a = 0; a < 3; ++a) {
        lo[a] = m_fBox[2 * a] + static_cast<float>(idx[a]) * m_fCellSize;
        hi[a] = m_fBox[2 * a] + static_cast<float>(idx[a] + 1) * m_fCellSize;
    }
}

// ---- range queries ------------------------------------------------------------

template <class Test>
void CORVACloudGrid::ForEachPointInCube(float x, float y, float z, float r, Test&& test) const
{
    if (m_vQToCell.empty() || Shrunk())
        return;
    int lo[3], hi[3];
    GetCellRange(x, y, z, r, lo, hi);
    for (int i = lo[0]; i <= hi[0]; ++i)
        for (int j = lo[1]; j <= hi[1]; ++j)
            for (int k = lo[2]; k <= hi[2]; ++k) {
                const int q = m_Lookup.Find(i, j, k);
                if (q < 0)
                    continue;
                const int32_t first = m_vQFirst[static_cast<size_t>(q)];
                const int32_t last = m_vQFirst[static_cast<size_t>(q) + 1];
                for (int32_t e = first; e < last; ++e)
                    test(m_vQIndices[static_cast<size_t>(e)], &m_vQCoords[3 * static_cast<size_t>(e)]);
            }
}

// The most frequent query (neighbour lists of whole clouds). With the bitmap
// lookup, the cells k = lo .. hi of one (i, j) are consecutive in the query
// layout, so their points form one run of the packed coordinates, read in the
// same order as cell by cell.
template <class Out, class ToOut>
int CORVACloudGrid::RadiusQuery(float x, float y, float z, std::vector<Out>& out, float radius, ToOut toOut) const
{
    if (!(radius >= 0.0f))
        return static_cast<int>(out.size());
    const float r2 = radius * radius;
    if (!m_Lookup.HasRank()) {
        ForEachPointInCube(x, y, z, radius, [&](int32_t index, const float* p) {
            if (SquaredDistance(p, x, y, z) <= r2)
                out.push_back(toOut(index));
        });
        return static_cast<int>(out.size());
    }
    if (m_vQToCell.empty() || Shrunk())
        return static_cast<int>(out.size());
    int lo[3], hi[3];
    GetCellRange(x, y, z, radius, lo, hi);
    const float* const coords = m_vQCoords.data();
    const int32_t* const indices = m_vQIndices.data();
    // Hits are kept without a branch (a share of the candidates only, at
    // random): each candidate is written to the buffer, and the count moves
    // on where it lies within the radius.
    auto collect = [&](auto pointOf) {
        constexpr int32_t kChunk = 64;
        Out hits[kChunk];
        for (int i = lo[0]; i <= hi[0]; ++i)
            for (int j = lo[1]; j <= hi[1]; ++j) {
                const int64_t row = (int64_t(i) * m_n[1] + j) * m_n[2];
                const int32_t qa = m_Lookup.Rank(row + lo[2]);
                const int32_t qb = m_Lookup.Rank(row + hi[2] + 1);
                if (qa == qb)
                    continue;
                const int32_t last = m_vQFirst[static_cast<size_t>(qb)];
                for (int32_t first = m_vQFirst[static_cast<size_t>(qa)]; first < last; first += kChunk) {
                    const int32_t end = std::min(last, first + kChunk);
                    int count = 0;
                    for (int32_t e = first; e < end; ++e) {
                        hits[count] = pointOf(indices[e]);
                        count += SquaredDistance(coords + 3 * static_cast<size_t>(e), x, y, z) <= r2 ? 1 : 0;
                    }
                    out.insert(out.end(), hits, hits + count);
                }
            }
    };
    collect(toOut);
    return static_cast<int>(out.size());
}

int CORVACloudGrid::GetPointsInRadius(float x, float y, float z, std::vector<CORVAPt*>& out, float radius) const
{
    if (m_pCloud) {
        CORVAPt* const points = m_pCloud->m_vPoints.data();
        return RadiusQuery(x, y, z, out, radius, [points](int32_t index) { return points + index; });
    }
    CORVAPt* const* const points = m_pPointList->data();
    return RadiusQuery(x, y, z, out, radius, [points](int32_t index) { return points[index]; });
}

int CORVACloudGrid::GetIndicesInRadius(float x, float y, float z, std::vector<int32_t>& out, float radius) const
{
    return RadiusQuery(x, y, z, out, radius, [](int32_t index) { return index; });
}

int CORVACloudGrid::GetPointsInRadiusWithNormal(float x, float y, float z, float nx, float ny, float nz,
                                                std::vector<CORVAPt*>& out, float radius, float minDot) const
{
    if (!(radius >= 0.0f))
        return static_cast<int>(out.size());
    const float r2 = radius * radius;
    ForEachPointInCube(x, y, z, radius, [&](int32_t index, const float* p) {
        if (SquaredDistance(p, x, y, z) <= r2 && NormalDot(PointAt(index), nx, ny, nz) >= minDot)
            out.push_back(PointPtr(index));
    });
    return static_cast<int>(out.size());
}

// The cube around the centre holds the sphere through the cylinder's rims.
// The segment test is CORVAMathCore::IsPointNearSegment written out: the same
// single-precision operations in the same order, so a point is taken exactly
// when that function takes it. A point whose foot parameter lies outside
// [0, 1] is passed over before its foot is formed, and one whose squared
// distance exceeds the square of the next float above the radius before the
// square root (its root, rounded, would exceed the radius too).
//
// With the bitmap lookup the cells k = lo .. hi of one (i, j) are one run of
// the packed coordinates (as in RadiusQuery), tested four points at a time in
// SSE lanes: each lane's operations are the scalar test's, in its order (the
// lanes' division and square root are correctly rounded as the scalar ones),
// and the hits are taken in run order.
template <class Accept>
void CORVACloudGrid::CylinderQuery(const float* centre, const float* axis, float radius, float halfLength, float minDot,
                                   Accept&& accept) const
{
    float A[3], B[3];
    for (int a = 0; a < 3; ++a) {
        A[a] = centre[a] - halfLength * axis[a];
        B[a] = centre[a] + halfLength * axis[a];
    }
    const float ab[3] = {B[0] - A[0], B[1] - A[1], B[2] - A[2]};
    const float L2 = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
    const double above = std::nextafter(radius, std::numeric_limits<float>::infinity());
    const double farSquared = above * above;
    const float half = std::sqrt(radius * radius + halfLength * halfLength);
    const auto test = [&](int32_t index, const float* p) {
        const float ap[3] = {p[0] - A[0], p[1] - A[1], p[2] - A[2]};
        float t = 0.0f;
        float f[3] = {A[0], A[1], A[2]};
        if (L2 != 0.0f) {
            t = (ap[0] * ab[0] + ap[1] * ab[1] + ap[2] * ab[2]) / L2;
            if (!(t >= 0.0f && t <= 1.0f))
                return;
            for (int i = 0; i < 3; ++i)
                f[i] = A[i] + t * ab[i];
        }
        const float e[3] = {p[0] - f[0], p[1] - f[1], p[2] - f[2]};
        const float d2 = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
        if (static_cast<double>(d2) > farSquared || !(std::sqrt(d2) <= radius))
            return;
        if (NormalDot(PointAt(index), axis[0], axis[1], axis[2]) >= minDot)
            accept(index);
    };
    if (!m_Lookup.HasRank() || L2 == 0.0f) {
        ForEachPointInCube(centre[0], centre[1], centre[2], half, test);
        return;
    }
    if (m_vQToCell.empty() || Shrunk())
        return;
    int lo[3], hi[3];
    GetCellRange(centre[0], centre[1], centre[2], half, lo, hi);
    const float* const coords = m_vQCoords.data();
    const int32_t* const indices = m_vQIndices.data();
    const __m128 a0 = _mm_set1_ps(A[0]), a1 = _mm_set1_ps(A[1]), a2 = _mm_set1_ps(A[2]);
    const __m128 b0 = _mm_set1_ps(ab[0]), b1 = _mm_set1_ps(ab[1]), b2 = _mm_set1_ps(ab[2]);
    const __m128 l2 = _mm_set1_ps(L2), zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    const __m128 rad = _mm_set1_ps(radius);
    for (int i = lo[0]; i <= hi[0]; ++i)
        for (int j = lo[1]; j <= hi[1]; ++j) {
            const int64_t row = (int64_t(i) * m_n[1] + j) * m_n[2];
            const int32_t qa = m_Lookup.Rank(row + lo[2]);
            const int32_t qb = m_Lookup.Rank(row + hi[2] + 1);
            if (qa == qb)
                continue;
            const int32_t last = m_vQFirst[static_cast<size_t>(qb)];
            int32_t e = m_vQFirst[static_cast<size_t>(qa)];
            for (; e + 4 <= last; e += 4) {
                // Four packed points x0 y0 z0 x1 | y1 z1 x2 y2 | z2 x3 y3 z3
                // into lanes of x, y and z.
                const float* c = coords + 3 * static_cast<size_t>(e);
                const __m128 m0 = _mm_loadu_ps(c), m1 = _mm_loadu_ps(c + 4), m2 = _mm_loadu_ps(c + 8);
                const __m128 xy01 = _mm_shuffle_ps(m0, m1, _MM_SHUFFLE(1, 0, 1, 0));   // x0 y0 y1 z1
                const __m128 xy23 = _mm_shuffle_ps(m1, m2, _MM_SHUFFLE(2, 1, 3, 2));   // x2 y2 x3 y3
                const __m128 z01 = _mm_shuffle_ps(m0, m1, _MM_SHUFFLE(1, 1, 2, 2));    // z0 z0 z1 z1
                const __m128 z23 = _mm_shuffle_ps(m2, m2, _MM_SHUFFLE(3, 3, 0, 0));    // z2 z2 z3 z3
                const __m128 px = _mm_shuffle_ps(m0, xy23, _MM_SHUFFLE(2, 0, 3, 0));
                const __m128 py = _mm_shuffle_ps(xy01, xy23, _MM_SHUFFLE(3, 1, 2, 1));
                const __m128 pz = _mm_shuffle_ps(z01, z23, _MM_SHUFFLE(2, 0, 2, 0));
                const __m128 ap0 = _mm_sub_ps(px, a0), ap1 = _mm_sub_ps(py, a1), ap2 = _mm_sub_ps(pz, a2);
                const __m128 dot = _mm_add_ps(_mm_add_ps(_mm_mul_ps(ap0, b0), _mm_mul_ps(ap1, b1)),
                                              _mm_mul_ps(ap2, b2));
                const __m128 t = _mm_div_ps(dot, l2);
                const __m128 inside = _mm_and_ps(_mm_cmpge_ps(t, zero), _mm_cmple_ps(t, one));
                if (_mm_movemask_ps(inside) == 0)
                    continue;
                const __m128 e0 = _mm_sub_ps(px, _mm_add_ps(a0, _mm_mul_ps(t, b0)));
                const __m128 e1 = _mm_sub_ps(py, _mm_add_ps(a1, _mm_mul_ps(t, b1)));
                const __m128 e2 = _mm_sub_ps(pz, _mm_add_ps(a2, _mm_mul_ps(t, b2)));
                const __m128 d2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(e0, e0), _mm_mul_ps(e1, e1)), _mm_mul_ps(e2, e2));
                int hits = _mm_movemask_ps(_mm_and_ps(inside, _mm_cmple_ps(_mm_sqrt_ps(d2), rad)));
                for (; hits; hits &= hits - 1) {
                    const int32_t index = indices[e + __builtin_ctz(static_cast<unsigned>(hits))];
                    if (NormalDot(PointAt(index), axis[0], axis[1], axis[2]) >= minDot)
                        accept(index);
                }
            }
            for (; e < last; ++e)
                test(indices[e], coords + 3 * static_cast<size_t>(e));
        }
}

int CORVACloudGrid::GetPointsInCylinder(float x, float y, float z, float ax, float ay, float az,
                                        std::vector<CORVAPt*>& out, float radius, float halfLength, float minDot) const
{
    const float centre[3] = {x, y, z}, axis[3] = {ax, ay, az};
    CylinderQuery(centre, axis, radius, halfLength, minDot, [&](int32_t index) { out.push_back(PointPtr(index)); });
    return static_cast<int>(out.size());
}

int CORVACloudGrid::GetPointsInNormalCylinder(const CORVAPt& record, std::vector<int32_t>& indices,
                                              std::vector<CORVAPt*>& out, float radius, float halfLength,
                                              float minDot) const
{
    const float centre[3] = {record.x, record.y, record.z}, axis[3] = {record.nx, record.ny, record.nz};
    CylinderQuery(centre, axis, radius, halfLength, minDot, [&](int32_t index) {
        indices.push_back(index);
        out.push_back(PointPtr(index));
    });
    return static_cast<int>(out.size());
}

int CORVACloudGrid::GetListPointsInRadiusWithNormal(const CORVAPt& record, std::vector<int32_t>& indices,
                                                    std::vector<CORVAPt*>& out, float radius, float minDot) const
{
    if (!(radius >= 0.0f))
        return static_cast<int>(out.size());
    const float x = record.x, y = record.y, z = record.z;
    const float r2 = radius * radius;
    ForEachPointInCube(x, y, z, radius, [&](int32_t index, const float* p) {
        if (SquaredDistance(p, x, y, z) <= r2 && NormalDot(PointAt(index), record.nx, record.ny, record.nz) >= minDot) {
            indices.push_back(index);
            out.push_back(PointPtr(index));
        }
    });
    return static_cast<int>(out.size());
}

int CORVACloudGrid::GetListPointsInNormalCylinder(const CORVAPt& record, std::vector<int32_t>& indices,
                                                  std::vector<CORVAPt*>& out, float radius, float halfLength,
                                                  float minDot) const
{
    return GetPointsInNormalCylinder(record, indices, out, radius, halfLength, minDot);
}

int CORVACloudGrid::GetListPointIndicesInNormalCylinder(const CORVAPt& record, std::vector<int32_t>& indices,
                                                        float radius, float halfLength, float minDot) const
{
    const float centre[3] = {record.x, record.y, record.z}, axis[3] = {record.nx, record.ny, record.nz};
    CylinderQuery(centre, axis, radius, halfLength, minDot, [&](int32_t index) { indices.push_back(index); });
    return static_cast<int>(indices.size());
}

// ---- nearest queries ------------------------------------------------------------

// Growing-shell search. Shell s is the surface of the index box of half width
// s around the query cell, each range clamped to the grid; faces in the order
// x, y, z, so that the first of equally near points in this order wins.
// Cells farther than the limit or than the best candidate are skipped. The
// search stops once the best lies below ((s - 1)·size)²; a tighter exit adds
// the query's distance m to the faces of its own cell, since every cell not
// yet visited lies at least (s - 1)·size + m away (less a rounding allowance
// for cells filed in single precision), so no strictly nearer point is left.
// Shells whose clamped ranges equal the previous shell's revisit the same
// cells and are jumped over. Neither shortcut changes the result.
template <class Accept>
int CORVACloudGrid::FindNearestIndex(float x, float y, float z, float maxDistance, Accept&& accept) const
{
    if (m_vQToCell.empty() || !(maxDistance >= 0.0f) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) ||
        Shrunk())
        return -1;
    const float size = m_fCellSize;
    const float pos[3] = {x, y, z};
    int64_t ci[3];
    double faceDist = std::numeric_limits<double>::infinity();
    bool reachable = true;
    for (int a = 0; a < 3; ++a) {
        ci[a] = CellCoord64(pos[a], m_fBox[2 * a], size);
        if (ci[a] <= -kCoordLimit || ci[a] >= kCoordLimit)
            reachable = false;
        double lo = static_cast<double>(m_fBox[2 * a]) + static_cast<double>(ci[a]) * size;
        double d = std::min(static_cast<double>(pos[a]) - lo, lo + size - static_cast<double>(pos[a]));
        faceDist = std::min(faceDist, std::max(0.0, d));
    }
    const double slack = 16.0 * FLT_EPSILON *
                         (static_cast<double>(m_fMagnitude) + std::max({std::fabs(x), std::fabs(y), std::fabs(z)}));
    faceDist = reachable ? std::max(0.0, faceDist - slack) : 0.0;

    const float smaxF = std::ceil(maxDistance / size);
    // Beyond the shell at which every clamped range covers its whole axis
    // nothing new is visited.
    int64_t reach = 0;
    for (int a = 0; a < 3; ++a)
        reach = std::max(reach, std::max(ci[a], int64_t(m_n[a] - 1) - ci[a]));
    const int64_t smax = smaxF < static_cast<float>(reach) ? static_cast<int64_t>(smaxF) : reach;
    const float limit2 = maxDistance * maxDistance;

    int best = -1;
    float bestD2 = 0.0f;

    auto visitCell = [&](int i, int j, int k) {
        // Squared distance from the query to the cell's box, before the
        // lookup: most cells of a shell are rejected by it.
        float bd2 = 0.0f;
        const int idx[3] = {i, j, k};
        for (int a = 0; a < 3; ++a) {
            float lo = m_fBox[2 * a] + static_cast<float>(idx[a]) * size;
            float hi = m_fBox[2 * a] + static_cast<float>(idx[a] + 1) * size;
            float d = 0.0f;
            if (pos[a] < lo)
                d = lo - pos[a];
            else if (pos[a] > hi)
                d = pos[a] - hi;
            bd2 += d * d;
        }
        if (bd2 > limit2 || (best >= 0 && bd2 > bestD2))
            return;
        const int q = m_Lookup.Find(i, j, k);
        if (q < 0)
            return;
        const int32_t first = m_vQFirst[static_cast<size_t>(q)];
        const int32_t count = m_vQFirst[static_cast<size_t>(q) + 1] - first;
        const float* coords = &m_vQCoords[3 * static_cast<size_t>(first)];
        const int32_t* indices = &m_vQIndices[static_cast<size_t>(first)];
        for (int e = 0; e < count; ++e) {
            float d2 = SquaredDistance(coords + 3 * e, x, y, z);
            if ((best < 0 || d2 < bestD2) && accept(indices[e])) {
                best = indices[e];
                bestD2 = d2;
            }
        }
    };

    orvena::objects::WalkCellShells(
        ci, m_n, smax,
        [&](int64_t s) {
            if (best >= 0 && s >= 1) {
                const float classic = static_cast<float>(s - 1) * size;
                if (bestD2 < classic * classic)
                    return true;
                const double tight = static_cast<double>(s - 1) * size + faceDist;
                if (static_cast<double>(bestD2) < tight * tight * (1.0 - 1e-5))
                    return true;
            }
            return false;
        },
        visitCell);
    if (best >= 0 && bestD2 <= limit2)
        return best;
    return -1;
}

CORVAPt* CORVACloudGrid::FindNearestPoint(float x, float y, float z, float maxDistance) const
{
    int i = FindNearestIndex(x, y, z, maxDistance, [](int32_t) { return true; });
    return i < 0 ? nullptr : PointPtr(i);
}

CORVAPt* CORVACloudGrid::FindNearestPointWithNormal(float x, float y, float z, float nx, float ny, float nz,
                                                    float maxDistance, float minDot) const
{
    int i = FindNearestIndex(x, y, z, maxDistance,
                             [&](int32_t index) { return NormalDot(PointAt(index), nx, ny, nz) >= minDot; });
    return i < 0 ? nullptr : PointPtr(i);
}

CORVAPt* CORVACloudGrid::FindNearestPointWithMark(float x, float y, float z, int mark, float maxDistance) const
{
    int i = FindNearestIndex(x, y, z, maxDistance, [&](int32_t index) { return PointAt(index).tag == mark; });
    return i < 0 ? nullptr : PointPtr(i);
}

CORVAPt* CORVACloudGrid::FindNearestNeighbour(int index, float maxDistance) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_nSourceCount || Shrunk())
        return nullptr;
    const CORVAPt* self = PointPtr(index);
    int i = FindNearestIndex(self->x, self->y, self->z, maxDistance,
                             [&](int32_t other) { return PointPtr(other) != self; });
    return i < 0 ? nullptr : PointPtr(i);
}

CORVAPt* CORVACloudGrid::FindNearestMarkedNeighbour(int index, float maxDistance) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_nSourceCount || Shrunk())
        return nullptr;
    const CORVAPt* self = PointPtr(index);
    int i = FindNearestIndex(self->x, self->y, self->z, maxDistance, [&](int32_t other) {
        const CORVAPt* p = PointPtr(other);
        return p != self && p->tag == 1;
    });
    return i < 0 ? nullptr : PointPtr(i);
}

// ---- line and plane queries ------------------------------------------------------

// Walks the grid planes of each axis (the last one moved onto the box face)
// and gathers the cells on both sides of every plane the ray crosses at or
// ahead of its start. Hit cells are taken unclamped, so a cell outside the
// index box (a stale box) can be gathered too.
int CORVACloudGrid::GetCellsAlongRay(const float* start, const float* direction, std::vector<Cell*>& out)
{
    const size_t before = out.size();
    if (m_vCells.empty())
        return static_cast<int>(out.size());
    static const int letters[3] = {'X', 'Y', 'Z'};
    for (int a = 0; a < 3; ++a) {
        const float amin = m_fBox[2 * a], amax = m_fBox[2 * a + 1];
        const int o1 = (a + 1) % 3, o2 = (a + 2) % 3;
        for (int p = 0; p <= m_n[a]; ++p) {
            const float c = std::min(amin + static_cast<float>(p) * m_fCellSize, amax);
            if ((direction[a] > 0.0f && start[a] > c) || (direction[a] < 0.0f && c > start[a]))
                continue;
            float hit[3];
            if (m_MathCore.IntersectRayAxisPlane(start, direction, c, letters[a], hit) != 1)
                continue;
            const int64_t h1 = CellCoord64(hit[o1], m_fBox[2 * o1], m_fCellSize);
            const int64_t h2 = CellCoord64(hit[o2], m_fBox[2 * o2], m_fCellSize);
            if (h1 < INT32_MIN || h1 > INT32_MAX || h2 < INT32_MIN || h2 > INT32_MAX)
                continue;
            for (int side = (p > 0 ? p - 1 : p); side <= p; ++side) {
                int idx[3];
                idx[a] = side;
                idx[o1] = static_cast<int>(h1);
                idx[o2] = static_cast<int>(h2);
                const int cellIndex = FindCellIndex(idx[0], idx[1], idx[2]);
                if (cellIndex == kNoCell)
                    continue;
                Cell& cell = m_vCells[static_cast<size_t>(cellIndex)];
                if (cell.mark != 0)
                    continue;
                cell.mark = 1;
                out.push_back(&cell);
            }
        }
    }
    for (size_t c = before; c < out.size(); ++c)
        out[c]->mark = 0;
    return static_cast<int>(out.size());
}

int CORVACloudGrid::GetPointsNearLine(const float* start, const float* direction, float limit2,
                                      std::vector<CORVAPt*>& out)
{
    m_vScratchCells.clear();
    if (Shrunk())
        return static_cast<int>(out.size());
    GetCellsAlongRay(start, direction, m_vScratchCells);
    for (const Cell* cell : m_vScratchCells)
        for (int e = 0; e < cell->count; ++e) {
            CORVAPt* p = PointPtr(m_vPointIndices[static_cast<size_t>(cell->first + e)]);
            const float pos[3] = {p->x, p->y, p->z};
            if (m_MathCore.SquaredDistancePointLine(pos, start, direction) <= limit2)
                out.push_back(p);
        }
    return static_cast<int>(out.size());
}

CORVAPt* CORVACloudGrid::FindNearestPointToLine(const float* start, const float* direction, float limit2,
                                                float* distToStart2, float* distToLine2)
{
    m_vScratchPoints.clear();
    GetPointsNearLine(start, direction, limit2, m_vScratchPoints);
    CORVAPt* best = nullptr;
    float bestLine2 = 0.0f;
    for (CORVAPt* p : m_vScratchPoints) {
        const float pos[3] = {p->x, p->y, p->z};
        const float d2 = m_MathCore.SquaredDistancePointLine(pos, start, direction);
        if (!best || d2 < bestLine2) {
            best = p;
            bestLine2 = d2;
        }
    }
    if (best) {
        *distToStart2 = SquaredDistance(*best, start[0], start[1], start[2]);
        *distToLine2 = bestLine2;
    }
    return best;
}

CORVAPt* CORVACloudGrid::FindNearestPointAlongLine(const float* start, const float* direction, float limit2)
{
    m_vScratchPoints.clear();
    GetPointsNearLine(start, direction, limit2, m_vScratchPoints);
    CORVAPt* best = nullptr;
    float bestD2 = 0.0f;
    for (CORVAPt* p : m_vScratchPoints) {
        const float d2 = SquaredDistance(*p, start[0], start[1], start[2]);
        if (!best || d2 < bestD2) {
            best = p;
            bestD2 = d2;
        }
    }
    return best;
}

CORVAPt* CORVACloudGrid::FindNearestPointOnSurfaceAlongLine(const float* start, const float* reference,
                                                            const float* direction, float limit2, float normalRadius,
                                                            float minAbsCos, float* hit)
{
    m_vScratchPoints.clear();
    GetPointsNearLine(start, direction, limit2, m_vScratchPoints);
    if (!m_pCloud)
        return nullptr;
    CORVAPt* best = nullptr;
    float bestLine2 = 0.0f;
    float bestHit[3] = {0.0f, 0.0f, 0.0f};
    for (CORVAPt* p : m_vScratchPoints) {
        const float pos[3] = {p->x, p->y, p->z};
        float n[3];
        if (m_pCloud->EstimateNormalAtPosition(pos, normalRadius, n) != 0)
            continue;
        p->nx = n[0];
        p->ny = n[1];
        p->nz = n[2];
        if (std::fabs(n[0] * reference[0] + n[1] * reference[1] + n[2] * reference[2]) < minAbsCos)
            continue;
        float h[3];
        if (!m_MathCore.IntersectLinePlane(start, direction, pos, n, h))
            continue;
        if (SquaredDistance(h, pos[0], pos[1], pos[2]) > limit2)
            continue;
        const float d2 = m_MathCore.SquaredDistancePointLine(pos, start, direction);
        if (!best || d2 < bestLine2) {
            best = p;
            bestLine2 = d2;
            std::copy(h, h + 3, bestHit);
        }
    }
    if (best)
        std::copy(bestHit, bestHit + 3, hit);
    return best;
}

int CORVACloudGrid::GetCellsNearPlane(const float* planePoint, const float* normal, float limit)
{
    m_vScratchCells.clear();
    const float reach = limit + 1.74f * m_fCellSize;
    for (Cell& cell : m_vCells) {
        const float centre[3] = {m_fBox[0] + (static_cast<float>(cell.i) + 0.5f) * m_fCellSize,
                                 m_fBox[2] + (static_cast<float>(cell.j) + 0.5f) * m_fCellSize,
                                 m_fBox[4] + (static_cast<float>(cell.k) + 0.5f) * m_fCellSize};
        if (m_MathCore.DistancePointPlane(centre, planePoint, normal) < reach)
            m_vScratchCells.push_back(&cell);
    }
    return static_cast<int>(m_vScratchCells.size());
}

int CORVACloudGrid::GetPointsNearPlane(const float* planePoint, const float* normal, float limit,
                                       std::vector<CORVAPt*>& out)
{
    out.clear();
    GetCellsNearPlane(planePoint, normal, limit);
    if (Shrunk())
        return 0;
    for (const Cell* cell : m_vScratchCells)
        for (int e = 0; e < cell->count; ++e) {
            CORVAPt* p = PointPtr(m_vPointIndices[static_cast<size_t>(cell->first + e)]);
            if (p->tag != 0)
                continue;
            const float d = (planePoint[0] - p->x) * normal[0] + (planePoint[1] - p->y) * normal[1] +
                            (planePoint[2] - p->z) * normal[2];
            if (std::fabs(d) < limit) {
                out.push_back(p);
                p->tag = d > 0.0f ? 1 : -1;
            }
        }
    return static_cast<int>(out.size());
}

void CORVACloudGrid::GetCellCentrePoints(std::vector<CORVAPt*>& out) const
{
    if (Shrunk())
        return;
    out.reserve(out.size() + m_vCells.size());
    for (const Cell& cell : m_vCells) {
        const float cx = m_fBox[0] + (static_cast<float>(cell.i) + 0.5f) * m_fCellSize;
        const float cy = m_fBox[2] + (static_cast<float>(cell.j) + 0.5f) * m_fCellSize;
        const float cz = m_fBox[4] + (static_cast<float>(cell.k) + 0.5f) * m_fCellSize;
        int best = -1;
        float bestD2 = 0.0f;
        for (int e = 0; e < cell.count; ++e) {
            const int32_t p = m_vPointIndices[static_cast<size_t>(cell.first + e)];
            const CORVAPt& pt = PointAt(p);
            const float d2 = SquaredDistance(pt, cx, cy, cz);
            if (best < 0 || d2 < bestD2) {
                best = p;
                bestD2 = d2;
            }
        }
        if (best >= 0)
            out.push_back(PointPtr(best));
    }
}

void CORVACloudGrid::DrawCells(const std::vector<Cell*>& cells) const
{
    for (const Cell* cell : cells) {
        float lo[3], hi[3];
        GetCellBounds(*cell, lo, hi);
        AddCellBoxMarkers(m_pView, lo, hi);
    }
}
