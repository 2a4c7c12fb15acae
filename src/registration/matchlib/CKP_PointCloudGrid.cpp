/*
 * Sorts point pointers into a dense array of cells so that a radius query tests only the points of
 * nearby cells. A build goes in a fixed order: box and cell counts, then the array, then the
 * points, since placing a point needs the counts and sizes and writes into the array. Queries find
 * their cell ranges with the same box and sizes, so that both sides agree on cells. A point is
 * placed by its position at insertion, so one that moves later can be missed.
 */
#include "registration/matchlib/CKP_PointCloudGrid.h"

#include <cmath>

#include "objects/CKP_Point.h"
#include "registration/matchlib/CKP_GridIndex.h"
#include "registration/matchlib/CKP_PointCloud.h"

using orvena::matchlib::ClampIndex;
using orvena::matchlib::FloorIndex;

namespace {

// The first limit bounds the scale factor tried, the second the length of the array. With at most
// 2^27 cells the int product of the three counts cannot overflow.
constexpr int kMaxSearch = 1 << 21;
constexpr double kMaxCells = 134217728.0;   // 2^27

}   // namespace

CKP_PointCloudGrid::CKP_PointCloudGrid(CKP_PointCloud* cloud) : m_pCloud(cloud) {}

CKP_PointCloudGrid::~CKP_PointCloudGrid() = default;

// Needs m_fBox set. The box's proportions, scaled to a mean of 1, are multiplied by 2, 3 and so on
// until their product reaches a tenth of the points, then rounded up. For a box of 4 x 2 x 1 and
// 1000 points they are 1.71, 0.86 and 0.43 and the target is 100: k = 5 gives 78.7, k = 6 gives
// 136, and 10.3, 5.1 and 2.6 round up to 11 x 6 x 3 = 198 cells.
void CKP_PointCloudGrid::LayoutOverBox(int numPoints)
{
    // Every extent positive, so that the search below ends.
    CKP_PointCloud::WidenBox(m_fBox);
    const float ex = std::fabs(m_fBox[1] - m_fBox[0]);
    const float ey = std::fabs(m_fBox[3] - m_fBox[2]);
    const float ez = std::fabs(m_fBox[5] - m_fBox[4]);
    const float mean = (ex + ey + ez) / 3.0f;
    const float rx = ex / mean, ry = ey / mean, rz = ez / mean;
    // A box whose proportions the search cannot meet within kMaxSearch steps
    // or kMaxCells cells (a stray point far out, an infinite or undefined
    // extent) gets one cell: every query then scans all points.
    bool laidOut = std::isfinite(rx) && std::isfinite(ry) && std::isfinite(rz);
    if (laidOut) {
        const int target = numPoints / 10 < 1 ? 1 : numPoints / 10;
        float bx = rx, by = ry, bz = rz;
        int k = 2;
        for (; bx * by * bz < static_cast<float>(target) && k <= kMaxSearch; ++k) {
            bx = static_cast<float>(k) * rx;
            by = static_cast<float>(k) * ry;
            bz = static_cast<float>(k) * rz;
        }
        // Rounded and multiplied as doubles, so that the limit is checked before the conversion to
        // int, which is undefined for values an int cannot hold.
        const double cx = std::ceil(bx), cy = std::ceil(by), cz = std::ceil(bz);
        laidOut = k <= kMaxSearch && cx * cy * cz <= kMaxCells;
        if (laidOut) {
            m_nx = static_cast<int>(cx);
            m_ny = static_cast<int>(cy);
            m_nz = static_cast<int>(cz);
        }
    }
    if (!laidOut)
        m_nx = m_ny = m_nz = 1;
    m_fSize[0] = ex / static_cast<float>(m_nx);
    m_fSize[1] = ey / static_cast<float>(m_ny);
    m_fSize[2] = ez / static_cast<float>(m_nz);
    m_nCells = m_nx * m_ny * m_nz;
}

void CKP_PointCloudGrid::Layout()
{
    m_pCloud->GetBoundingBox(m_fBox[0], m_fBox[1], m_fBox[2], m_fBox[3], m_fBox[4], m_fBox[5]);
    LayoutOverBox(m_pCloud->GetNumPoints());
}

void CKP_PointCloudGrid::LayoutFromPoints(const std::vector<CKP_Point*>& points)
{
    // GetBoundingBoxOfPoints writes nothing for fewer than two points; without this a reused grid
    // would keep the box of its previous list.
    for (float& b : m_fBox)
        b = 0.0f;
    if (points.size() == 1) {
        const CKP_Point* p = points[0];
        m_fBox[0] = m_fBox[1] = p->x;
        m_fBox[2] = m_fBox[3] = p->y;
        m_fBox[4] = m_fBox[5] = p->z;
    }
    GetBoundingBoxOfPoints(points, m_fBox[0], m_fBox[1], m_fBox[2], m_fBox[3], m_fBox[4], m_fBox[5]);
    LayoutOverBox(static_cast<int>(points.size()));
    // LayoutOverBox alone may give several cells here: rounding can leave the product of the
    // proportions just below 1, and the search then goes on to k = 2.
    if (points.size() < 2) {
        // One cell, which takes every point whatever the box.
        m_nx = m_ny = m_nz = 1;
        for (int a = 0; a < 3; ++a)
            m_fSize[a] = m_fBox[2 * a + 1] - m_fBox[2 * a];
        m_nCells = 1;
    }
}

void CKP_PointCloudGrid::Allocate()
{
    // Clearing first drops the lists of an earlier build, which resize alone would keep. The new
    // entries are null until a cell gets its first point.
    m_vCells.clear();
    m_vCells.resize(static_cast<size_t>(m_nCells));
}

void CKP_PointCloudGrid::Build()
{
    Layout();
    Allocate();
    for (int i = 0; i < m_pCloud->GetNumPoints(); ++i)
        InsertPoint(m_pCloud->GetPointObject(i));
}

void CKP_PointCloudGrid::BuildWithCellSize(float c)
{
    m_pCloud->GetBoundingBox(m_fBox[0], m_fBox[1], m_fBox[2], m_fBox[3], m_fBox[4], m_fBox[5]);
    CKP_PointCloud::WidenBox(m_fBox);
    int* counts[3] = {&m_nx, &m_ny, &m_nz};
    // A double, because three counts near 2^31 multiply to almost 2^93; the limit is checked
    // before the int product is formed.
    double total = 1.0;
    for (int a = 0; a < 3; ++a) {
        const float n = std::ceil(std::fabs(m_fBox[2 * a + 1] - m_fBox[2 * a]) / c);
        // At least one cell per axis, and no more than an int holds.
        *counts[a] = n >= 1.0f && n < 2147483648.0f ? static_cast<int>(n) : 1;
        total *= *counts[a];
        m_fSize[a] = c;
    }
    if (total > kMaxCells) {
        // Too many cells to hold: one cell over the box.
        m_nx = m_ny = m_nz = 1;
        for (int a = 0; a < 3; ++a)
            m_fSize[a] = m_fBox[2 * a + 1] - m_fBox[2 * a];
    }
    m_nCells = m_nx * m_ny * m_nz;
    Allocate();
    for (int i = 0; i < m_pCloud->GetNumPoints(); ++i)
        InsertPoint(m_pCloud->GetPointObject(i));
}

void CKP_PointCloudGrid::BuildFromPoints(const std::vector<CKP_Point*>& points)
{
    LayoutFromPoints(points);
    Allocate();
    for (CKP_Point* p : points)
        InsertPoint(p);
}

// With xmin 0, size 0.5 and 4 cells, x = 1.2 falls in cell 2, and x = 2.0, on the far edge, is
// clamped from 4 to 3. In a 2 x 3 x 4 grid, cell (1, 2, 3) is entry (1 * 3 + 2) * 4 + 3 = 23, the
// last of 24.
int CKP_PointCloudGrid::CellOf(const CKP_Point* point) const
{
    const int i = ClampIndex(FloorIndex((point->x - m_fBox[0]) / m_fSize[0]), m_nx);
    const int j = ClampIndex(FloorIndex((point->y - m_fBox[2]) / m_fSize[1]), m_ny);
    const int k = ClampIndex(FloorIndex((point->z - m_fBox[4]) / m_fSize[2]), m_nz);
    return (i * m_ny + j) * m_nz + k;
}

void CKP_PointCloudGrid::InsertPoint(CKP_Point* point)
{
    auto& cell = m_vCells[static_cast<size_t>(CellOf(point))];
    if (!cell)
        cell = std::make_unique<std::vector<CKP_Point*>>();
    cell->push_back(point);
}

// The cell comes from the coordinates as they are now, so a point must be removed before it is
// moved; after a move to another cell its old entry stays.
void CKP_PointCloudGrid::RemovePoint(CKP_Point* point)
{
    auto& cell = m_vCells[static_cast<size_t>(CellOf(point))];
    if (!cell)
        return;
    for (CKP_Point*& p : *cell)
        if (p == point) {
            // Nulled rather than erased, so the other entries keep their places; whoever reads a
            // list from GetCell must skip nulls.
            p = nullptr;
            return;
        }
}

void CKP_PointCloudGrid::GetCellRange(const float lo[3], const float hi[3], int& i0, int& i1, int& j0, int& j1, int& k0,
                                      int& k1) const
{
    orvena::matchlib::ClampedCellRange(m_fBox, m_fSize, m_nx, m_ny, m_nz, lo, hi, i0, i1, j0, j1, k0, k1);
}

template <typename Visit>
void CKP_PointCloudGrid::VisitInRadius(float x, float y, float z, float r, Visit&& visit) const
{
    if (m_nCells == 0)
        return;
    const float lo[3] = {x - r, y - r, z - r};
    const float hi[3] = {x + r, y + r, z + r};
    int i0, i1, j0, j1, k0, k1;
    GetCellRange(lo, hi, i0, i1, j0, j1, k0, k1);
    const float r2 = r * r;
    for (int i = i0; i <= i1; ++i)
        for (int j = j0; j <= j1; ++j) {
            const auto* row = m_vCells.data() + (i * m_ny + j) * m_nz;
            for (int k = k0; k <= k1; ++k) {
                const std::vector<CKP_Point*>* cell = row[k].get();
                if (!cell)
                    continue;
                for (CKP_Point* p : *cell) {
                    if (!p)
                        continue;
                    const float dx = p->x - x;
                    const float dy = p->y - y;
                    const float dz = p->z - z;
                    // Strict, on squared distances: with r = 0 nothing is found, not even a point
                    // at the centre.
                    if (r2 > dx * dx + dy * dy + dz * dz)
                        visit(p);
                }
            }
        }
}

void CKP_PointCloudGrid::GetNeighbours(const CKP_Point* q, CKP_PointCloud* out, float r) const
{
    GetPointsInRadius(q->x, q->y, q->z, out, r);
}

void CKP_PointCloudGrid::GetPointsInRadius(float x, float y, float z, CKP_PointCloud* out, float r) const
{
    VisitInRadius(x, y, z, r, [out](CKP_Point* p) { out->AddPointObject(p); });
}

void CKP_PointCloudGrid::CollectPointsInRadius(float x, float y, float z, float r, std::vector<CKP_Point*>& out) const
{
    VisitInRadius(x, y, z, r, [&out](CKP_Point* p) { out.push_back(p); });
}

void CKP_PointCloudGrid::GetBoundingBoxOfPoints(const std::vector<CKP_Point*>& points, float& xmin, float& xmax,
                                                float& ymin, float& ymax, float& zmin, float& zmax)
{
    if (points.size() < 2)
        return;
    const CKP_Point* first = points[0];
    xmin = xmax = first->x;
    ymin = ymax = first->y;
    zmin = zmax = first->z;
    for (size_t i = 1; i < points.size(); ++i) {
        const CKP_Point* p = points[i];
        xmin = p->x < xmin ? p->x : xmin;
        xmax = p->x > xmax ? p->x : xmax;
        ymin = p->y < ymin ? p->y : ymin;
        ymax = p->y > ymax ? p->y : ymax;
        zmin = p->z < zmin ? p->z : zmin;
        zmax = p->z > zmax ? p->z : zmax;
    }
}

void CKP_PointCloudGrid::GetCellCounts(int& nx, int& ny, int& nz) const
{
    nx = m_nx;
    ny = m_ny;
    nz = m_nz;
}

void CKP_PointCloudGrid::GetCellSizes(float& sx, float& sy, float& sz) const
{
    sx = m_fSize[0];
    sy = m_fSize[1];
    sz = m_fSize[2];
}

int CKP_PointCloudGrid::GetNumPoints() const { return m_pCloud ? m_pCloud->GetNumPoints() : 0; }

int CKP_PointCloudGrid::GetCellIndex(int i, int j, int k) const
{
    return (ClampIndex(i, m_nx) * m_ny + ClampIndex(j, m_ny)) * m_nz + ClampIndex(k, m_nz);
}

const std::vector<CKP_Point*>* CKP_PointCloudGrid::GetCell(int i, int j, int k) const
{
    if (m_nCells == 0)
        return nullptr;
    return m_vCells[static_cast<size_t>(GetCellIndex(i, j, k))].get();
}
