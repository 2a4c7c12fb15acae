#include "objects/grids/CObjPointCloudGrid.h"

#include <algorithm>
#include <cmath>

#include "objects/CObjPointCloud.h"
#include "objects/grids/PointCloudGridSizing.h"

using orvena::objects::detail::CellCoordClamped;
using orvena::objects::detail::CellGap2;
using orvena::objects::detail::GridDims;

CORVAPoint* CObjPointCloudGrid::CORVAPointArray::GetAt(int index) const
{
    if (index < 0 || index >= GetSize())
        return nullptr;
    return m_vPoints[static_cast<size_t>(index)];
}

CObjPointCloudGrid::CObjPointCloudGrid(CObjPointCloud* cloud, float cellSize)
    : m_pCloud(cloud),
      m_pQueryMin(std::make_unique<CORVAPoint>()),
      m_pQueryMax(std::make_unique<CORVAPoint>()),
      m_fRequestedSize(cellSize)
{
    m_pQueryMin->mark = 0;
    m_pQueryMax->mark = 0;
}

CObjPointCloudGrid::~CObjPointCloudGrid() = default;

bool CObjPointCloudGrid::ComputeFixedSize()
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

bool CObjPointCloudGrid::ComputeAutomaticSize()
{
    m_pCloud->GetBoundingBox(m_fBox[0], m_fBox[1], m_fBox[2], m_fBox[3], m_fBox[4], m_fBox[5]);
    const int n = m_pCloud->GetNumPoints();
    GridDims dims;
    if (!orvena::objects::detail::DimensionAutomatic(m_fBox, n < 20 ? 1 : n / 10, dims))
        return false;
    std::copy(dims.n, dims.n + 3, m_n);
    std::copy(dims.size, dims.size + 3, m_fCellSize);
    return true;
}

// Every cell exists; each lists its points in cloud order. A size that is
// not a positive number is treated as automatic.
CObjPointCloudGrid* CObjPointCloudGrid::Build()
{
    m_vCells.clear();
    m_nCellCount = 0;
    bool dimensioned = (m_fRequestedSize > 0.0f && std::isfinite(m_fRequestedSize)) ? ComputeFixedSize()
                                                                                    : ComputeAutomaticSize();
    if (!dimensioned) {
        m_n[0] = m_n[1] = m_n[2] = 0;
        return this;
    }
    m_nCellCount = m_n[0] * m_n[1] * m_n[2];
    m_vCells.resize(static_cast<size_t>(m_nCellCount));
    for (CORVAPoint* p : m_pCloud->m_vPoints)
        if (p)
            InsertPoint(p);
    return this;
}

void CObjPointCloudGrid::GetCellCoords(float x, float y, float z, int& i, int& j, int& k) const
{
    i = CellCoordClamped(x, m_fBox[0], m_fCellSize[0], m_n[0]);
    j = CellCoordClamped(y, m_fBox[2], m_fCellSize[1], m_n[1]);
    k = CellCoordClamped(z, m_fBox[4], m_fCellSize[2], m_n[2]);
}

void CObjPointCloudGrid::InsertPoint(CORVAPoint* point)
{
    if (m_nCellCount <= 0 || !point)
        return;
    int i, j, k;
    GetCellCoords(point->x, point->y, point->z, i, j, k);
    m_vCells[static_cast<size_t>(GetCellIndex(i, j, k))].AddPoint(point);
}

int CObjPointCloudGrid::GetCellIndex(int i, int j, int k) const
{
    i = std::max(0, std::min(i, m_n[0] - 1));
    j = std::max(0, std::min(j, m_n[1] - 1));
    k = std::max(0, std::min(k, m_n[2] - 1));
    return (i * m_n[1] + j) * m_n[2] + k;
}

void CObjPointCloudGrid::GetCellRange(const CORVAPoint& lo, const CORVAPoint& hi, int* iLo, int* iHi) const
{
    GetCellCoords(lo.x, lo.y, lo.z, iLo[0], iLo[1], iLo[2]);
    GetCellCoords(hi.x, hi.y, hi.z, iHi[0], iHi[1], iHi[2]);
}

void CObjPointCloudGrid::CollectNeighbours(const CORVAPoint* point, CObjPointCloud* result, float radius)
{
    CollectPointsInSphere(point->x, point->y, point->z, result, radius);
}

void CObjPointCloudGrid::CollectPointsInSphere(float x, float y, float z, CObjPointCloud* result, float radius)
{
    // A negative radius would square to a positive limit; it asks for nothing.
    if (m_nCellCount <= 0 || !(radius >= 0.0f))
        return;
    m_pQueryMin->SetCoords(x - radius, y - radius, z - radius);
    m_pQueryMax->SetCoords(x + radius, y + radius, z + radius);
    int lo[3], hi[3];
    GetCellRange(*m_pQueryMin, *m_pQueryMax, lo, hi);
    const float r2 = radius * radius;
    const float pos[3] = {x, y, z};
    const float boxMin[3] = {m_fBox[0], m_fBox[2], m_fBox[4]};
    for (int i = lo[0]; i <= hi[0]; ++i)
        for (int j = lo[1]; j <= hi[1]; ++j)
            for (int k = lo[2]; k <= hi[2]; ++k) {
                const CORVAPointArray& cell = m_vCells[static_cast<size_t>((i * m_n[1] + j) * m_n[2] + k)];
                if (cell.m_vPoints.empty())
                    continue;
                const int idx[3] = {i, j, k};
                // No point of a cell whose box lies at or beyond the radius
                // can pass the strict test.
                if (CellGap2(pos, idx, boxMin, m_fCellSize, m_n) >= r2)
                    continue;
                for (CORVAPoint* p : cell.m_vPoints) {
                    float dx = p->x - x, dy = p->y - y, dz = p->z - z;
                    if (r2 > dx * dx + dy * dy + dz * dz)
                        result->AddPoint(p);
                }
            }
}

CORVAPoint* CObjPointCloudGrid::GetCellMean(int i, int j, int k) const
{
    if (m_nCellCount <= 0)
        return nullptr;
    const CORVAPointArray& cell = m_vCells[static_cast<size_t>(GetCellIndex(i, j, k))];
    if (cell.m_vPoints.empty())
        return nullptr;
    float sx = 0.0f, sy = 0.0f, sz = 0.0f;
    for (const CORVAPoint* p : cell.m_vPoints) {
        sx += p->x;
        sy += p->y;
        sz += p->z;
    }
    const float m = static_cast<float>(cell.m_vPoints.size());
    CORVAPoint* mean = new CORVAPoint(sx / m, sy / m, sz / m);
    mean->mark = 0;
    return mean;
}

void CObjPointCloudGrid::GetStatistics(int& emptyCells, int& usedCells, int& filedPoints, float& pointsPerCell,
                                       int& pointsPerUsedCell, int& largestCell) const
{
    emptyCells = usedCells = filedPoints = largestCell = 0;
    for (const CORVAPointArray& cell : m_vCells) {
        int size = cell.GetSize();
        if (size == 0)
            ++emptyCells;
        else
            ++usedCells;
        filedPoints += size;
        largestCell = std::max(largestCell, size);
    }
    pointsPerCell = m_nCellCount > 0 ? static_cast<float>(filedPoints) / static_cast<float>(m_nCellCount) : 0.0f;
    pointsPerUsedCell = usedCells > 0 ? filedPoints / usedCells : 0;
}

void CObjPointCloudGrid::GetCellCounts(int& nx, int& ny, int& nz) const
{
    nx = m_n[0];
    ny = m_n[1];
    nz = m_n[2];
}

void CObjPointCloudGrid::GetCellSizes(float& dx, float& dy, float& dz) const
{
    dx = m_fCellSize[0];
    dy = m_fCellSize[1];
    dz = m_fCellSize[2];
}

int CObjPointCloudGrid::GetPointCount() const { return m_pCloud->GetNumPoints(); }

const CObjPointCloudGrid::CORVAPointArray* CObjPointCloudGrid::GetCellAt(int linearIndex) const
{
    if (linearIndex < 0 || linearIndex >= m_nCellCount)
        return nullptr;
    return &m_vCells[static_cast<size_t>(linearIndex)];
}
