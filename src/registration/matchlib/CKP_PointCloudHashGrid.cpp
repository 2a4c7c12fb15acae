/*
 * Groups a cloud's points into cubic cells that are created when first touched, and answers radius
 * and nearest-point queries and cell-by-cell walks over them. Insertion and queries both go
 * through GetCell, which finds a cell through blocks of 8 x 8 x 8 slots or, for very large
 * indices, through hashed buckets. Build must come first, since it stores the box that cell
 * indices are counted from. Queries also write: they create the empty cells they visit and change
 * the remembered block, so queries on one grid must run one at a time.
 */
#include "registration/matchlib/CKP_PointCloudHashGrid.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "objects/CKP_Point.h"
#include "registration/matchlib/CKP_GridIndex.h"
#include "registration/matchlib/CKP_MathCore.h"
#include "registration/matchlib/CKP_PointCloud.h"

using orvena::matchlib::BucketIndex;
using orvena::matchlib::ClampIndex;
using orvena::matchlib::FloorIndex;

// The size is kept as one number for insertion and as three equal ones for the range helper; if
// they differed, queries would look in other cells than insertion filled.
CKP_PointCloudHashGrid::CKP_PointCloudHashGrid(CKP_PointCloud* cloud, float cellSize)
    : m_pCloud(cloud), m_fSize{cellSize, cellSize, cellSize}, m_fCellSize(cellSize)
{
}

CKP_PointCloudHashGrid::~CKP_PointCloudHashGrid() = default;

void CKP_PointCloudHashGrid::Layout()
{
    m_pCloud->GetBoundingBox(m_fBox[0], m_fBox[1], m_fBox[2], m_fBox[3], m_fBox[4], m_fBox[5]);
    int* counts[3] = {&m_nx, &m_ny, &m_nz};
    for (int a = 0; a < 3; ++a) {
        const float n = std::ceil(std::fabs(m_fBox[2 * a + 1] - m_fBox[2 * a]) / m_fCellSize);
        *counts[a] = n >= 1.0f && n < 2147483648.0f ? static_cast<int>(n) : 1;
    }
    // The product as a 32-bit word (it wraps for boxes of more cells than
    // that holds; nothing reads it but GetCellIndex's callers).
    m_nCells =
        static_cast<int>(static_cast<uint32_t>(m_nx) * static_cast<uint32_t>(m_ny) * static_cast<uint32_t>(m_nz));
}

void CKP_PointCloudHashGrid::Build()
{
    Layout();
    m_FarBuckets.clear();
    m_Walk.clear();
    m_Cells.clear();
    m_Blocks.clear();
    // A real key uses 63 bits, so this value matches none, and the next Slot call has to look its
    // block up instead of using the pointer to a deleted one.
    m_nLastBlockKey = ~uint64_t{0};
    m_pLastBlock = nullptr;
    m_nCellCount = 0;
    for (int i = 0; i < m_pCloud->GetNumPoints(); ++i)
        InsertPoint(m_pCloud->GetPointObject(i));
}

void CKP_PointCloudHashGrid::InsertPoint(CKP_Point* point)
{
    GetCell(FloorIndex((point->x - m_fBox[0]) / m_fCellSize), FloorIndex((point->y - m_fBox[2]) / m_fCellSize),
            FloorIndex((point->z - m_fBox[4]) / m_fCellSize))
        ->points.push_back(point);
}

int CKP_PointCloudHashGrid::HashIndex(int i, int j, int k) const { return BucketIndex(i, j, k, m_nMask); }

// The upper bits of each index choose the block, the lower three the slot in it. Index 10 gives
// block 1, slot 2; index -1 gives block -1, slot 7, and the offset of 2^20 makes the block number
// non-negative. The limit of 2^23 is 8 times that offset, so the two must change together. Null
// means the cell belongs in the far buckets.
CKP_PointCloudHashGrid::Cell** CKP_PointCloudHashGrid::Slot(int i, int j, int k)
{
    constexpr int kLimit = 1 << 23;
    if (i <= -kLimit || i >= kLimit || j <= -kLimit || j >= kLimit || k <= -kLimit || k >= kLimit)
        return nullptr;
    // Block indices (i >> 3 ...) fit in 21 bits each after the offset.
    const auto field = [](int v) { return static_cast<uint64_t>((v >> 3) + (1 << 20)) & 0x1FFFFFu; };
    const uint64_t key = (field(i) << 42) | (field(j) << 21) | field(k);
    if (key != m_nLastBlockKey) {
        std::unique_ptr<Block>& block = m_Blocks[key];
        if (!block) {
            block = std::make_unique<Block>();
            block->fill(nullptr);
        }
        m_nLastBlockKey = key;
        m_pLastBlock = block.get();
    }
    return &(*m_pLastBlock)[static_cast<size_t>(((i & 7) * 8 + (j & 7)) * 8 + (k & 7))];
}

CKP_PointCloudHashGrid::Cell* CKP_PointCloudHashGrid::GetCell(int i, int j, int k)
{
    Cell** slot = Slot(i, j, k);
    if (slot && *slot)
        return *slot;
    std::vector<Entry>* far = nullptr;
    if (!slot) {
        // Different cells can share a bucket, so the entries are compared by their full indices.
        far = &m_FarBuckets[HashIndex(i, j, k)];
        for (const Entry& e : *far)
            if (e.i == i && e.j == j && e.k == k)
                return e.cell;
    }
    // Slots, far entries and the walk keep this address, so m_Cells must not move its elements as
    // it grows.
    Cell* cell = &m_Cells.emplace_back(Cell{{}, i, j, k});
    ++m_nCellCount;
    if (slot)
        *slot = cell;
    else
        far->push_back(Entry{i, j, k, cell});
    return cell;
}

void CKP_PointCloudHashGrid::GetCellRange(const float lo[3], const float hi[3], int& i0, int& i1, int& j0, int& j1,
                                          int& k0, int& k1) const
{
    orvena::matchlib::ClampedCellRange(m_fBox, m_fSize, m_nx, m_ny, m_nz, lo, hi, i0, i1, j0, j1, k0, k1);
}

// Hands over all points of the visited cells with their squared distance; the visitor applies the
// radius. It must not insert into this grid, as that could grow the list being read.
template <typename Visit>
void CKP_PointCloudHashGrid::VisitInRadius(float x, float y, float z, float r, Visit&& visit)
{
    const float lo[3] = {x - r, y - r, z - r};
    const float hi[3] = {x + r, y + r, z + r};
    int i0, i1, j0, j1, k0, k1;
    GetCellRange(lo, hi, i0, i1, j0, j1, k0, k1);
    for (int i = i0; i <= i1; ++i)
        for (int j = j0; j <= j1; ++j)
            for (int k = k0; k <= k1; ++k)
                for (CKP_Point* p : GetCell(i, j, k)->points) {
                    const float dx = p->x - x;
                    const float dy = p->y - y;
                    const float dz = p->z - z;
                    visit(p, dx * dx + dy * dy + dz * dz);
                }
}

void CKP_PointCloudHashGrid::GetNeighbours(const CKP_Point* q, CKP_PointCloud* out, float r)
{
    GetPointsInRadius(q->x, q->y, q->z, out, r);
}

void CKP_PointCloudHashGrid::GetPointsInRadius(float x, float y, float z, CKP_PointCloud* out, float r)
{
    const float r2 = r * r;
    VisitInRadius(x, y, z, r, [out, r2](CKP_Point* p, float d2) {
        if (r2 > d2)
            out->AddPointObject(p);
    });
}

CKP_Point* CKP_PointCloudHashGrid::FindNearestUnmarked(const CKP_Point* q, float r)
{
    // The limit starts at r squared and shrinks with each hit, so the result lies strictly within
    // r and the first visited of equally near points wins. The point q itself qualifies unless its
    // tag is 1.
    float best = r * r;
    CKP_Point* nearest = nullptr;
    VisitInRadius(q->x, q->y, q->z, r, [&best, &nearest](CKP_Point* p, float d2) {
        if (p->m_nTag != 1 && d2 < best) {
            best = d2;
            nearest = p;
        }
    });
    return nearest;
}

CKP_Point* CKP_PointCloudHashGrid::FindNearest(float x, float y, float z, float r)
{
    float best = r * r;
    CKP_Point* nearest = nullptr;
    VisitInRadius(x, y, z, r, [&best, &nearest](CKP_Point* p, float d2) {
        if (d2 < best) {
            best = d2;
            nearest = p;
        }
    });
    return nearest;
}

const CKP_PointCloudHashGrid::Cell* CKP_PointCloudHashGrid::FirstCell()
{
    // Bucket order, and creation order within a bucket: a stable sort of the
    // cells in creation order by their bucket.
    std::vector<std::pair<int, const Cell*>> order;
    order.reserve(m_Cells.size());
    for (const Cell& cell : m_Cells)
        order.emplace_back(HashIndex(cell.i, cell.j, cell.k), &cell);
    // Only buckets are compared, so cells created with buckets 5, 2, 5 are walked as second,
    // first, third. The walk is a snapshot: cells created later are not in it.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    m_Walk.clear();
    for (const auto& entry : order)
        m_Walk.push_back(entry.second);
    m_nWalkPosition = 0;
    return m_Walk.empty() ? nullptr : m_Walk[0];
}

const CKP_PointCloudHashGrid::Cell* CKP_PointCloudHashGrid::NextCell()
{
    // Adding 1 on the left avoids size() - 1, which would wrap for an empty walk. Once past the
    // end, further calls keep returning null.
    if (m_nWalkPosition + 1 >= m_Walk.size()) {
        m_nWalkPosition = m_Walk.size();
        return nullptr;
    }
    return m_Walk[++m_nWalkPosition];
}

CKP_Point* CKP_PointCloudHashGrid::GetFirstCellPoint() { return CellPointNearestMean(FirstCell()); }

CKP_Point* CKP_PointCloudHashGrid::GetNextCellPoint() { return CellPointNearestMean(NextCell()); }

CKP_Point* CKP_PointCloudHashGrid::GetFirstCellMean() { return CellMeanPoint(FirstCell()); }

CKP_Point* CKP_PointCloudHashGrid::GetNextCellMean() { return CellMeanPoint(NextCell()); }

namespace {

// The single-precision mean of a non-empty cell's points.
void CellMean(const std::vector<CKP_Point*>& points, float mean[3])
{
    float sx = 0.0f, sy = 0.0f, sz = 0.0f;
    for (const CKP_Point* p : points) {
        sx += p->x;
        sy += p->y;
        sz += p->z;
    }
    const float n = static_cast<float>(points.size());
    mean[0] = sx / n;
    mean[1] = sy / n;
    mean[2] = sz / n;
}

}   // namespace

// Null stands for an empty cell as well as for the end of the walk. For points at x = 0, 1 and 5
// the mean is 2, the squared distances are 4, 1 and 9, and the point at 1 is returned.
CKP_Point* CKP_PointCloudHashGrid::CellPointNearestMean(const Cell* cell)
{
    if (!cell || cell->points.empty())
        return nullptr;
    float mean[3];
    CellMean(cell->points, mean);
    const CKP_MathCore math;
    CKP_Point* nearest = nullptr;
    float best = 0.0f;
    for (CKP_Point* p : cell->points) {
        const float d2 = math.SquaredDistance(p, mean);
        if (!nearest || d2 < best) {
            best = d2;
            nearest = p;
        }
    }
    return nearest;
}

CKP_Point* CKP_PointCloudHashGrid::CellMeanPoint(const Cell* cell)
{
    if (!cell || cell->points.empty())
        return nullptr;
    float mean[3];
    CellMean(cell->points, mean);
    // A new object that the grid does not keep; the caller has to take ownership.
    return new CKP_Point(mean[0], mean[1], mean[2]);
}

void CKP_PointCloudHashGrid::GetCellCounts(int& nx, int& ny, int& nz) const
{
    nx = m_nx;
    ny = m_ny;
    nz = m_nz;
}

void CKP_PointCloudHashGrid::GetCellSizes(float& sx, float& sy, float& sz) const
{
    sx = m_fSize[0];
    sy = m_fSize[1];
    sz = m_fSize[2];
}

int CKP_PointCloudHashGrid::GetNumPoints() const { return m_pCloud->GetNumPoints(); }

// Unsigned arithmetic makes the wrap well defined. With 2048 cells per axis the total of 2^33
// wraps to 0 and different cells share an index, so it is no unique key for such boxes.
int CKP_PointCloudHashGrid::GetCellIndex(int i, int j, int k) const
{
    // In 32-bit words, like the cell total.
    const auto ci = static_cast<uint32_t>(ClampIndex(i, m_nx)), cj = static_cast<uint32_t>(ClampIndex(j, m_ny)),
               ck = static_cast<uint32_t>(ClampIndex(k, m_nz));
    return static_cast<int>((ci * static_cast<uint32_t>(m_ny) + cj) * static_cast<uint32_t>(m_nz) + ck);
}
