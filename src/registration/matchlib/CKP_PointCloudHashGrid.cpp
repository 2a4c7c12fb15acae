#include "registration/matchlib/CKP_PointCloudHashGrid.h"

#include <cmath>

#include "objects/CKP_Point.h"
#include "registration/matchlib/CKP_GridIndex.h"
#include "registration/matchlib/CKP_PointCloud.h"

using orvena::matchlib::BucketIndex;
using orvena::matchlib::ClampIndex;
using orvena::matchlib::FloorIndex;

namespace {

constexpr int kBuckets = 64 * 64 * 64;

}   // namespace

CKP_PointCloudHashGrid::CKP_PointCloudHashGrid(CKP_PointCloud* cloud, float cellSize)
    : m_vBuckets(kBuckets), m_pCloud(cloud), m_fSize{cellSize, cellSize, cellSize}, m_fCellSize(cellSize)
{
}

CKP_PointCloudHashGrid::~CKP_PointCloudHashGrid()
{
    for (auto& bucket : m_vBuckets)
        for (Cell* cell : bucket)
            delete cell;
}

void CKP_PointCloudHashGrid::Layout()
{
    m_pCloud->GetBoundingBox(m_fBox[0], m_fBox[1], m_fBox[2], m_fBox[3], m_fBox[4], m_fBox[5]);
    int* counts[3] = {&m_nx, &m_ny, &m_nz};
    for (int a = 0; a < 3; ++a) {
        const float n = std::ceil(std::fabs(m_fBox[2 * a + 1] - m_fBox[2 * a]) / m_fCellSize);
        *counts[a] = n >= 1.0f && n < 2147483648.0f ? static_cast<int>(n) : 1;
    }
    m_nCells = m_nx * m_ny * m_nz;
}

void CKP_PointCloudHashGrid::Build()
{
    Layout();
    for (auto& bucket : m_vBuckets) {
        for (Cell* cell : bucket)
            delete cell;
        bucket.clear();
    }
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

CKP_PointCloudHashGrid::Cell* CKP_PointCloudHashGrid::GetCell(int i, int j, int k)
{
    std::vector<Cell*>& bucket = m_vBuckets[static_cast<size_t>(HashIndex(i, j, k))];
    for (Cell* cell : bucket)
        if (cell->i == i && cell->j == j && cell->k == k)
            return cell;
    bucket.push_back(new Cell{{}, i, j, k});
    ++m_nCellCount;
    return bucket.back();
}

void CKP_PointCloudHashGrid::GetCellRange(const float lo[3], const float hi[3], int& i0, int& i1, int& j0, int& j1,
                                          int& k0, int& k1) const
{
    i0 = ClampIndex(FloorIndex((lo[0] - m_fBox[0]) / m_fSize[0]), m_nx);
    i1 = ClampIndex(FloorIndex((hi[0] - m_fBox[0]) / m_fSize[0]), m_nx);
    j0 = ClampIndex(FloorIndex((lo[1] - m_fBox[2]) / m_fSize[1]), m_ny);
    j1 = ClampIndex(FloorIndex((hi[1] - m_fBox[2]) / m_fSize[1]), m_ny);
    k0 = ClampIndex(FloorIndex((lo[2] - m_fBox[4]) / m_fSize[2]), m_nz);
    k1 = ClampIndex(FloorIndex((hi[2] - m_fBox[4]) / m_fSize[2]), m_nz);
}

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
    m_nWalkBucket = 0;
    m_nWalkPosition = 0;
    while (m_nWalkBucket < kBuckets && m_vBuckets[static_cast<size_t>(m_nWalkBucket)].empty())
        ++m_nWalkBucket;
    if (m_nWalkBucket >= kBuckets)
        return nullptr;
    return m_vBuckets[static_cast<size_t>(m_nWalkBucket)][0];
}

const CKP_PointCloudHashGrid::Cell* CKP_PointCloudHashGrid::NextCell()
{
    if (m_nWalkBucket >= kBuckets)
        return nullptr;
    const std::vector<Cell*>& bucket = m_vBuckets[static_cast<size_t>(m_nWalkBucket)];
    if (static_cast<size_t>(m_nWalkPosition) + 1 < bucket.size())
        return bucket[static_cast<size_t>(++m_nWalkPosition)];
    m_nWalkPosition = 0;
    ++m_nWalkBucket;
    while (m_nWalkBucket < kBuckets && m_vBuckets[static_cast<size_t>(m_nWalkBucket)].empty())
        ++m_nWalkBucket;
    if (m_nWalkBucket >= kBuckets)
        return nullptr;
    return m_vBuckets[static_cast<size_t>(m_nWalkBucket)][0];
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

CKP_Point* CKP_PointCloudHashGrid::CellPointNearestMean(const Cell* cell)
{
    if (!cell || cell->points.empty())
        return nullptr;
    float mean[3];
    CellMean(cell->points, mean);
    CKP_Point* nearest = nullptr;
    float best = 0.0f;
    for (CKP_Point* p : cell->points) {
        const float dx = p->x - mean[0];
        const float dy = p->y - mean[1];
        const float dz = p->z - mean[2];
        const float d2 = dx * dx + dy * dy + dz * dz;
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

int CKP_PointCloudHashGrid::GetCellIndex(int i, int j, int k) const
{
    return (ClampIndex(i, m_nx) * m_ny + ClampIndex(j, m_ny)) * m_nz + ClampIndex(k, m_nz);
}
