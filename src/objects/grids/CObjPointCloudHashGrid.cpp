#include "objects/grids/CObjPointCloudHashGrid.h"

#include <algorithm>
#include <cmath>

#include "objects/CObjPointCloud.h"
#include "objects/grids/CellHashTable.h"
#include "objects/grids/PointCloudGridSizing.h"

using orvena::objects::detail::CellCoordClamped;
using orvena::objects::detail::CellGap2;
using orvena::objects::detail::GridDims;

namespace {

constexpr int32_t kNoCell = -1;

}   // namespace

CObjPointCloudHashGrid::CObjPointCloudHashGrid(CObjPointCloud* cloud, float cellSize)
    : m_pCloud(cloud),
      m_pBuckets(std::make_unique<std::unique_ptr<std::vector<std::unique_ptr<CellRecord>>>[]>(BucketCount)),
      m_fRequestedSize(cellSize)
{
}

CObjPointCloudHashGrid::~CObjPointCloudHashGrid() = default;

int CObjPointCloudHashGrid::GetBucketIndex(int i, int j, int k)
{
    return ((std::abs(i) & 63) * 64 + (std::abs(j) & 63)) * 64 + (std::abs(k) & 63);
}

bool CObjPointCloudHashGrid::ComputeFixedSize()
{
    m_pCloud->GetBoundingBox(m_fBox[0], m_fBox[1], m_fBox[2], m_fBox[3], m_fBox[4], m_fBox[5]);
    GridDims dims;
    if (!orvena::objects::detail::DimensionFixed(m_fBox, m_fRequestedSize,
                                                 orvena::objects::detail::MaxGridCells(m_pCloud->GetNumPoints()), dims))
        return false;
    std::copy(dims.n, dims.n + 3, m_n);
    std::copy(dims.size, dims.size + 3, m_fCellSize);
    return true;
}

bool CObjPointCloudHashGrid::ComputeAutomaticSize()
{
    m_pCloud->GetBoundingBox(m_fBox[0], m_fBox[1], m_fBox[2], m_fBox[3], m_fBox[4], m_fBox[5]);
    GridDims dims;
    if (!orvena::objects::detail::DimensionAutomatic(m_fBox, m_pCloud->GetNumPoints() / 10, dims))
        return false;
    std::copy(dims.n, dims.n + 3, m_n);
    std::copy(dims.size, dims.size + 3, m_fCellSize);
    return true;
}

// A size that is not a positive number is treated as automatic. Without a
// usable box (non-finite) the grid stays empty.
CObjPointCloudHashGrid* CObjPointCloudHashGrid::Build()
{
    for (int b = 0; b < BucketCount; ++b)
        m_pBuckets[b].reset();
    m_vCreationOrder.clear();
    m_nOccupiedCells = 0;
    m_nIterBucket = 0;
    m_nIterPos = 0;
    m_bPrepared = false;
    m_bBuilt = (m_fRequestedSize > 0.0f && std::isfinite(m_fRequestedSize)) ? ComputeFixedSize()
                                                                            : ComputeAutomaticSize();
    if (!m_bBuilt) {
        m_n[0] = m_n[1] = m_n[2] = 1;
        m_nCellTotal = 0;
        PrepareQueries();
        return this;
    }
    m_nCellTotal = static_cast<int32_t>(std::min<int64_t>(int64_t(m_n[0]) * m_n[1] * m_n[2], INT32_MAX));
    for (CORVAPoint* p : m_pCloud->m_vPoints)
        if (p)
            InsertPoint(p);
    PrepareQueries();
    return this;
}

void CObjPointCloudHashGrid::GetCellCoords(float x, float y, float z, int& i, int& j, int& k) const
{
    i = CellCoordClamped(x, m_fBox[0], m_fCellSize[0], m_n[0]);
    j = CellCoordClamped(y, m_fBox[2], m_fCellSize[1], m_n[1]);
    k = CellCoordClamped(z, m_fBox[4], m_fCellSize[2], m_n[2]);
}

void CObjPointCloudHashGrid::InsertPoint(CORVAPoint* point)
{
    if (!m_bBuilt || !point)
        return;
    int i, j, k;
    GetCellCoords(point->x, point->y, point->z, i, j, k);
    GetCell(i, j, k)->points.push_back(point);
    m_bPrepared = false;
}

CObjPointCloudHashGrid::CellRecord* CObjPointCloudHashGrid::GetCell(int i, int j, int k)
{
    auto& bucket = m_pBuckets[GetBucketIndex(i, j, k)];
    if (!bucket)
        bucket = std::make_unique<std::vector<std::unique_ptr<CellRecord>>>();
    for (const auto& record : *bucket)
        if (record->i == i && record->j == j && record->k == k)
            return record.get();
    auto record = std::make_unique<CellRecord>();
    record->i = i;
    record->j = j;
    record->k = k;
    CellRecord* created = record.get();
    bucket->push_back(std::move(record));
    m_vCreationOrder.push_back(created);
    ++m_nOccupiedCells;
    return created;
}

// The occupied cells in linear order ((i·ny + j)·nz + k), so that neighbouring
// cells lie close in memory, each with its points' pointers and packed
// coordinates in filing order.
void CObjPointCloudHashGrid::PrepareQueries()
{
    std::vector<std::pair<int64_t, const CellRecord*>> cells;
    cells.reserve(m_vCreationOrder.size());
    for (const CellRecord* r : m_vCreationOrder)
        if (!r->points.empty() && r->i >= 0 && r->j >= 0 && r->k >= 0 && r->i < m_n[0] && r->j < m_n[1] &&
            r->k < m_n[2])
            cells.emplace_back((int64_t(r->i) * m_n[1] + r->j) * m_n[2] + r->k, r);
    std::sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int64_t> linear(cells.size());
    m_vCellFirst.assign(cells.size() + 1, 0);
    size_t total = 0;
    for (size_t c = 0; c < cells.size(); ++c) {
        linear[c] = cells[c].first;
        m_vCellFirst[c] = static_cast<int32_t>(total);
        total += cells[c].second->points.size();
    }
    m_vCellFirst[cells.size()] = static_cast<int32_t>(total);
    m_vCoords.resize(3 * total);
    m_vPointers.resize(total);
    size_t slot = 0;
    for (const auto& cell : cells)
        for (CORVAPoint* p : cell.second->points) {
            m_vPointers[slot] = p;
            m_vCoords[3 * slot] = p->x;
            m_vCoords[3 * slot + 1] = p->y;
            m_vCoords[3 * slot + 2] = p->z;
            ++slot;
        }
    m_Lookup.Build(m_n, linear, std::max<int64_t>(int64_t(1) << 24, 64 * static_cast<int64_t>(total)));
    m_bPrepared = true;
}

int CObjPointCloudHashGrid::LookupCell(int i, int j, int k) const
{
    if (m_vCellFirst.size() < 2)
        return kNoCell;
    return m_Lookup.Find(i, j, k);
}

void CObjPointCloudHashGrid::GetCellRange(const float* lo, const float* hi, int* iLo, int* iHi) const
{
    GetCellCoords(lo[0], lo[1], lo[2], iLo[0], iLo[1], iLo[2]);
    GetCellCoords(hi[0], hi[1], hi[2], iHi[0], iHi[1], iHi[2]);
}

void CObjPointCloudHashGrid::CollectNeighbours(const CORVAPoint* point, CObjPointCloud* result, float radius)
{
    CollectPointsInSphere(point->x, point->y, point->z, result, radius);
}

// Cells of the query box with x outermost, then y, then z, ascending; within a
// cell the filing order. Cells whose box lies at or beyond the radius cannot
// hold a point that passes the strict test and are skipped.
void CObjPointCloudHashGrid::CollectPointsInSphere(float x, float y, float z, CObjPointCloud* result, float radius)
{
    if (!m_bBuilt || !(radius >= 0.0f))
        return;
    if (!m_bPrepared)
        PrepareQueries();
    const float lo[3] = {x - radius, y - radius, z - radius};
    const float hi[3] = {x + radius, y + radius, z + radius};
    int iLo[3], iHi[3];
    GetCellRange(lo, hi, iLo, iHi);
    const float r2 = radius * radius;
    const float pos[3] = {x, y, z};
    const float boxMin[3] = {m_fBox[0], m_fBox[2], m_fBox[4]};
    for (int i = iLo[0]; i <= iHi[0]; ++i)
        for (int j = iLo[1]; j <= iHi[1]; ++j)
            for (int k = iLo[2]; k <= iHi[2]; ++k) {
                const int idx[3] = {i, j, k};
                if (CellGap2(pos, idx, boxMin, m_fCellSize, m_n) >= r2)
                    continue;
                int c = LookupCell(i, j, k);
                if (c == kNoCell)
                    continue;
                const int32_t first = m_vCellFirst[static_cast<size_t>(c)];
                const int32_t count = m_vCellFirst[static_cast<size_t>(c) + 1] - first;
                const float* coords = &m_vCoords[3 * static_cast<size_t>(first)];
                for (int32_t e = 0; e < count; ++e) {
                    float dx = coords[3 * e] - x, dy = coords[3 * e + 1] - y, dz = coords[3 * e + 2] - z;
                    if (r2 > dx * dx + dy * dy + dz * dz)
                        result->AddPoint(m_vPointers[static_cast<size_t>(first + e)]);
                }
            }
}

// The contract is a scan of the query box in x, y, z order keeping the first
// of equally near points. The same answer comes faster by visiting the cells
// in growing shells around the query cell, skipping cells farther than the
// best so far, and breaking ties by the scan rank (cell i, j, k, then filing
// position) instead of by the visiting order.
CORVAPoint* CObjPointCloudHashGrid::NearestImpl(float x, float y, float z, float radius, bool skipUsed)
{
    if (!m_bBuilt || !(radius >= 0.0f) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        return nullptr;
    if (!m_bPrepared)
        PrepareQueries();
    const float lo[3] = {x - radius, y - radius, z - radius};
    const float hi[3] = {x + radius, y + radius, z + radius};
    int iLo[3], iHi[3], c0[3];
    GetCellRange(lo, hi, iLo, iHi);
    GetCellCoords(x, y, z, c0[0], c0[1], c0[2]);
    const float r2 = radius * radius;
    const float pos[3] = {x, y, z};
    const float boxMin[3] = {m_fBox[0], m_fBox[2], m_fBox[4]};

    // Distance from the query to the faces of its own cell on each side.
    float faceLo[3], faceHi[3];
    for (int a = 0; a < 3; ++a) {
        float cellLo = boxMin[a] + static_cast<float>(c0[a]) * m_fCellSize[a];
        faceLo[a] = std::max(0.0f, pos[a] - cellLo);
        faceHi[a] = std::max(0.0f, cellLo + m_fCellSize[a] - pos[a]);
    }
    int smax = 0;
    for (int a = 0; a < 3; ++a)
        smax = std::max(smax, std::max(c0[a] - iLo[a], iHi[a] - c0[a]));

    CORVAPoint* best = nullptr;
    float bestD2 = 0.0f;
    int bestRank[4] = {0, 0, 0, 0};

    // Tests the points of a cell that the caller did not prune.
    auto scanCell = [&](int i, int j, int k) {
        int c = LookupCell(i, j, k);
        if (c == kNoCell)
            return;
        const int32_t first = m_vCellFirst[static_cast<size_t>(c)];
        const int32_t count = m_vCellFirst[static_cast<size_t>(c) + 1] - first;
        const float* coords = &m_vCoords[3 * static_cast<size_t>(first)];
        for (int32_t e = 0; e < count; ++e) {
            float dx = coords[3 * e] - x, dy = coords[3 * e + 1] - y, dz = coords[3 * e + 2] - z;
            float d2 = dx * dx + dy * dy + dz * dz;
            if (!(r2 > d2))
                continue;
            if (best) {
                if (d2 > bestD2)
                    continue;
                if (d2 == bestD2) {
                    const int rank[4] = {i, j, k, e};
                    if (!std::lexicographical_compare(rank, rank + 4, bestRank, bestRank + 4))
                        continue;
                }
            }
            CORVAPoint* p = m_vPointers[static_cast<size_t>(first + e)];
            if (skipUsed && p->mark == 1)
                continue;
            best = p;
            bestD2 = d2;
            bestRank[0] = i;
            bestRank[1] = j;
            bestRank[2] = k;
            bestRank[3] = e;
        }
    };
    auto visit = [&](int i, int j, int k) {
        const int idx[3] = {i, j, k};
        float gap2 = CellGap2(pos, idx, boxMin, m_fCellSize, m_n);
        if (gap2 >= r2 || (best && gap2 > bestD2))
            return;
        scanCell(i, j, k);
    };

    // The query cell first (the query lies in it, or beyond the box in a
    // border cell that reaches out to it).
    scanCell(c0[0], c0[1], c0[2]);

    // Then its neighbours nearest first, so that an early good candidate
    // prunes the rest; the ranks keep the answer that of the scan whatever
    // the visiting order. A neighbour's gap is the query's distance to the
    // shared faces (less the filing margin of CellGap2).
    float gap[3][3];   // [axis][offset + 1], squared
    for (int a = 0; a < 3; ++a) {
        const float tol = 1e-5f * (std::fabs(boxMin[a]) + static_cast<float>(c0[a] + 2) * m_fCellSize[a]);
        const float lo = std::max(0.0f, faceLo[a] - tol), hi = std::max(0.0f, faceHi[a] - tol);
        gap[a][0] = lo * lo;
        gap[a][1] = 0.0f;
        gap[a][2] = hi * hi;
    }
    struct NearCell {
        float gap2;
        int i, j, k;
    };
    NearCell nearCells[26];
    int nearCount = 0;
    for (int di = -1; di <= 1; ++di) {
        const int i = c0[0] + di;
        if (i < iLo[0] || i > iHi[0])
            continue;
        for (int dj = -1; dj <= 1; ++dj) {
            const int j = c0[1] + dj;
            if (j < iLo[1] || j > iHi[1])
                continue;
            for (int dk = -1; dk <= 1; ++dk) {
                const int k = c0[2] + dk;
                if (k < iLo[2] || k > iHi[2] || (di == 0 && dj == 0 && dk == 0))
                    continue;
                const float gap2 = gap[0][di + 1] + gap[1][dj + 1] + gap[2][dk + 1];
                if (gap2 >= r2 || (best && gap2 > bestD2))
                    continue;
                int at = nearCount++;
                while (at > 0 && nearCells[at - 1].gap2 > gap2) {
                    nearCells[at] = nearCells[at - 1];
                    --at;
                }
                nearCells[at] = NearCell{gap2, i, j, k};
            }
        }
    }
    for (int c = 0; c < nearCount; ++c) {
        if (best && nearCells[c].gap2 > bestD2)
            break;
        scanCell(nearCells[c].i, nearCells[c].j, nearCells[c].k);
    }

    for (int s = 2; s <= smax; ++s) {
        {
            // Every cell of shell s lies at least (s - 1) cells beyond a face
            // of the query cell on some axis where the range reaches that far.
            float bound = -1.0f;
            for (int a = 0; a < 3; ++a) {
                if (c0[a] - s >= iLo[a]) {
                    float b = static_cast<float>(s - 1) * m_fCellSize[a] + faceLo[a];
                    bound = bound < 0.0f ? b : std::min(bound, b);
                }
                if (c0[a] + s <= iHi[a]) {
                    float b = static_cast<float>(s - 1) * m_fCellSize[a] + faceHi[a];
                    bound = bound < 0.0f ? b : std::min(bound, b);
                }
            }
            if (bound < 0.0f)
                break;
            bound -= 1e-5f * (std::fabs(bound) + std::fabs(pos[0]) + std::fabs(pos[1]) + std::fabs(pos[2]));
            if (best && bound > 0.0f && bestD2 < bound * bound)
                break;
        }
        const int i0 = std::max(iLo[0], c0[0] - s), i1 = std::min(iHi[0], c0[0] + s);
        const int j0 = std::max(iLo[1], c0[1] - s), j1 = std::min(iHi[1], c0[1] + s);
        const int k0 = std::max(iLo[2], c0[2] - s), k1 = std::min(iHi[2], c0[2] + s);
        for (int i = i0; i <= i1; ++i) {
            const bool iFace = (i == c0[0] - s || i == c0[0] + s);
            for (int j = j0; j <= j1; ++j) {
                if (iFace || j == c0[1] - s || j == c0[1] + s) {
                    for (int k = k0; k <= k1; ++k)
                        visit(i, j, k);
                } else {
                    if (c0[2] - s >= k0)
                        visit(i, j, c0[2] - s);
                    if (s > 0 && c0[2] + s <= k1)
                        visit(i, j, c0[2] + s);
                }
            }
        }
    }
    return best;
}

CORVAPoint* CObjPointCloudHashGrid::FindNearest(float x, float y, float z, float radius)
{
    return NearestImpl(x, y, z, radius, false);
}

CORVAPoint* CObjPointCloudHashGrid::FindNearestToPoint(const CORVAPoint* point, float radius)
{
    return NearestImpl(point->x, point->y, point->z, radius, true);
}

CORVAPoint* CObjPointCloudHashGrid::ComputeCellMean(const CellRecord& cell)
{
    if (cell.points.empty())
        return nullptr;
    float sx = 0.0f, sy = 0.0f, sz = 0.0f;
    for (const CORVAPoint* p : cell.points) {
        sx += p->x;
        sy += p->y;
        sz += p->z;
    }
    const float m = static_cast<float>(cell.points.size());
    CORVAPoint* mean = new CORVAPoint(sx / m, sy / m, sz / m);
    mean->mark = 0;
    return mean;
}

CORVAPoint* CObjPointCloudHashGrid::GetFirstCellMean()
{
    for (m_nIterBucket = 0; m_nIterBucket < BucketCount; ++m_nIterBucket)
        if (m_pBuckets[m_nIterBucket] && !m_pBuckets[m_nIterBucket]->empty()) {
            m_nIterPos = 0;
            return ComputeCellMean(*(*m_pBuckets[m_nIterBucket])[0]);
        }
    return nullptr;
}

CORVAPoint* CObjPointCloudHashGrid::GetNextCellMean()
{
    if (m_nIterBucket >= BucketCount)
        return nullptr;
    const auto& current = m_pBuckets[m_nIterBucket];
    if (current && m_nIterPos + 1 < static_cast<int>(current->size())) {
        ++m_nIterPos;
        return ComputeCellMean(*(*current)[static_cast<size_t>(m_nIterPos)]);
    }
    for (++m_nIterBucket; m_nIterBucket < BucketCount; ++m_nIterBucket)
        if (m_pBuckets[m_nIterBucket] && !m_pBuckets[m_nIterBucket]->empty()) {
            m_nIterPos = 0;
            return ComputeCellMean(*(*m_pBuckets[m_nIterBucket])[0]);
        }
    return nullptr;
}

CORVAPoint* CObjPointCloudHashGrid::GetCellMean(int i, int j, int k)
{
    i = std::max(0, std::min(i, m_n[0] - 1));
    j = std::max(0, std::min(j, m_n[1] - 1));
    k = std::max(0, std::min(k, m_n[2] - 1));
    return ComputeCellMean(*GetCell(i, j, k));
}

void CObjPointCloudHashGrid::GetCellCounts(int& nx, int& ny, int& nz) const
{
    nx = m_n[0];
    ny = m_n[1];
    nz = m_n[2];
}

void CObjPointCloudHashGrid::GetCellSizes(float& dx, float& dy, float& dz) const
{
    dx = m_fCellSize[0];
    dy = m_fCellSize[1];
    dz = m_fCellSize[2];
}

int CObjPointCloudHashGrid::GetPointCount() const { return m_pCloud->GetNumPoints(); }

int CObjPointCloudHashGrid::GetCellIndex(int i, int j, int k) const
{
    i = std::max(0, std::min(i, m_n[0] - 1));
    j = std::max(0, std::min(j, m_n[1] - 1));
    k = std::max(0, std::min(k, m_n[2] - 1));
    return static_cast<int>((int64_t(i) * m_n[1] + j) * m_n[2] + k);
}
