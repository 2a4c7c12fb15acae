#pragma once
// A working cloud of point records for the curvature-based algorithms, with a
// hashed cell grid for radius queries. Each algorithm brings its own record
// type P; the templates need these public members of it:
// - float x, y, z: position (mm);
// - float nx, ny, nz: unit normal; nx below -5 marks a missing normal (the
//   algorithms write -10);
// - float curvature: -1 when missing, valid from 0 upwards;
// - std::vector<P*> neighbours: the records of the same cloud within the
//   search radius, the record itself included; only ever appended to.
//
// Records of an owning cloud are made through CreatePoint and live in blocks
// that never move until the cloud is destroyed; non-owning clouds (bands,
// regions) list pointers into an owning one. The grid holds pointers to the
// records, so neither positions nor records may change while it exists.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "pointcloud/RecordBox.h"

// A further, lazily built search structure a user may attach to a cloud;
// the cloud deletes it wherever it deletes its hash grid.
class CPointCloudSearchStructure {
public:
    virtual ~CPointCloudSearchStructure() = default;
};

// Cubic cells of one edge length over a box, kept in a fixed table of
// 2^18 buckets by their cell indices (6 bits per axis), so memory follows
// the occupied cells and not the box volume.
template <class P>
class CPointCloudHashGrid {
public:
    static constexpr int BucketCount = 262144;
    static constexpr int IndexMask = 63;

    struct Cell {
        std::vector<P*> points;
        int32_t i = 0, j = 0, k = 0;
        int32_t unused = 0;
    };

    // Cells per axis: ceil(extent / cellSize), at least 1. Every record of
    // the list is added in order. A cell size that is not a positive finite
    // number gives one cell per axis, so nothing is divided by it.
    CPointCloudHashGrid(const std::vector<P*>& points, float cellSize, float xMin, float yMin, float zMin, float xMax,
                        float yMax, float zMax)
        : m_nPoints(static_cast<int32_t>(points.size())),
          m_fXMin(xMin),
          m_fXMax(xMax),
          m_fYMin(yMin),
          m_fYMax(yMax),
          m_fZMin(zMin),
          m_fZMax(zMax),
          m_fCellSize(cellSize),
          m_Buckets(BucketCount)
    {
        m_nCx = CellsOnAxis(xMin, xMax);
        m_nCy = CellsOnAxis(yMin, yMax);
        m_nCz = CellsOnAxis(zMin, zMax);
        m_nCells = static_cast<int64_t>(m_nCx) * m_nCy * m_nCz;
        for (P* p : points)
            AddPoint(p);
    }
    CPointCloudHashGrid(const CPointCloudHashGrid&) = delete;
    CPointCloudHashGrid& operator=(const CPointCloudHashGrid&) = delete;
    virtual ~CPointCloudHashGrid() {}

    // Into the cell of its position. Indices are clamped to the grid, so a
    // record on the box's upper face (or outside the box) lands in the
    // border cell, where the queries find it.
    void AddPoint(P* p)
    {
        const int32_t i = CellIndex(p->x, m_fXMin, m_nCx);
        const int32_t j = CellIndex(p->y, m_fYMin, m_nCy);
        const int32_t k = CellIndex(p->z, m_fZMin, m_nCz);
        std::unique_ptr<std::vector<Cell*>>& bucket = m_Buckets[static_cast<size_t>(BucketOf(i, j, k))];
        if (!bucket)
            bucket = std::make_unique<std::vector<Cell*>>();
        Cell* cell = Find(*bucket, i, j, k);
        if (!cell) {
            cell = &m_CellStore.emplace_back();
            cell->i = i;
            cell->j = j;
            cell->k = k;
            bucket->push_back(cell);
            ++m_nOccupiedCells;
        }
        cell->points.push_back(p);
    }

    // Appends every record whose squared distance from (x, y, z) is below
    // r², cell by cell (x outermost, z innermost) and in each cell's order;
    // the output is not cleared. Safe to call from several threads at once.
    void CollectPointsInBox(float x, float y, float z, std::vector<P*>& out, float r) const
    {
        const int32_t i0 = CellIndex(x - r, m_fXMin, m_nCx), i1 = CellIndex(x + r, m_fXMin, m_nCx);
        const int32_t j0 = CellIndex(y - r, m_fYMin, m_nCy), j1 = CellIndex(y + r, m_fYMin, m_nCy);
        const int32_t k0 = CellIndex(z - r, m_fZMin, m_nCz), k1 = CellIndex(z + r, m_fZMin, m_nCz);
        const float r2 = r * r;
        for (int32_t i = i0; i <= i1; ++i)
            for (int32_t j = j0; j <= j1; ++j)
                for (int32_t k = k0; k <= k1; ++k) {
                    const std::unique_ptr<std::vector<Cell*>>& bucket =
                        m_Buckets[static_cast<size_t>(BucketOf(i, j, k))];
                    if (!bucket)
                        continue;
                    const Cell* cell = Find(*bucket, i, j, k);
                    if (!cell)
                        continue;
                    // Every candidate is written and the end moves past the
                    // ones inside: no branch on the distance test.
                    size_t end = out.size();
                    out.resize(end + cell->points.size());
                    P** written = out.data();
                    for (P* p : cell->points) {
                        const float dx = p->x - x, dy = p->y - y, dz = p->z - z;
                        written[end] = p;
                        end += r2 > dx * dx + dy * dy + dz * dz;
                    }
                    out.resize(end);
                }
    }

    float GetCellSize() const { return m_fCellSize; }
    int32_t GetCellsX() const { return m_nCx; }
    int32_t GetCellsY() const { return m_nCy; }
    int32_t GetCellsZ() const { return m_nCz; }
    int64_t GetCellTotal() const { return m_nCells; }
    int32_t GetOccupiedCells() const { return m_nOccupiedCells; }
    int32_t GetPointCount() const { return m_nPoints; }

private:
    // Far more cells per axis than any cloud fills; keeps indices in range.
    static constexpr double kMaxCellsOnAxis = 1 << 30;

    bool UsableCellSize() const { return std::isfinite(m_fCellSize) && m_fCellSize > 0.0f; }

    int32_t CellsOnAxis(float lo, float hi) const
    {
        if (!UsableCellSize())
            return 1;
        const double cells = std::ceil(std::fabs(double(hi) - double(lo)) / double(m_fCellSize));
        if (!(cells >= 1.0))
            return 1;
        return static_cast<int32_t>(std::min(cells, kMaxCellsOnAxis));
    }

    // floor((v - lo) / s) clamped to 0 .. cells - 1; a value that is not a
    // number goes to cell 0, where no distance test accepts it.
    int32_t CellIndex(float v, float lo, int32_t cells) const
    {
        if (!UsableCellSize())
            return 0;
        const double index = std::floor((double(v) - double(lo)) / double(m_fCellSize));
        if (!(index > 0.0))
            return 0;
        return static_cast<int32_t>(std::min(index, double(cells - 1)));
    }

    static int32_t BucketOf(int32_t i, int32_t j, int32_t k)
    {
        return (((std::abs(i) & IndexMask) * 64 + (std::abs(j) & IndexMask)) * 64) + (std::abs(k) & IndexMask);
    }

    static Cell* Find(const std::vector<Cell*>& bucket, int32_t i, int32_t j, int32_t k)
    {
        for (Cell* c : bucket)
            if (c->i == i && c->j == j && c->k == k)
                return c;
        return nullptr;
    }

    int64_t m_nCells = 1;
    int32_t m_nCx = 1, m_nCy = 1, m_nCz = 1;
    int32_t m_nPoints = 0;
    float m_fXMin, m_fXMax, m_fYMin, m_fYMax, m_fZMin, m_fZMax;
    float m_fCellSize;
    int32_t m_nOccupiedCells = 0;
    std::vector<std::unique_ptr<std::vector<Cell*>>> m_Buckets;
    std::deque<Cell> m_CellStore;
};

template <class P>
class CPointCloud {
public:
    using HashGrid = CPointCloudHashGrid<P>;

    explicit CPointCloud(bool ownsPoints) : m_bOwnsPoints(ownsPoints) {}
    CPointCloud(const CPointCloud&) = delete;
    CPointCloud& operator=(const CPointCloud&) = delete;
    // The records made through CreatePoint go with the cloud.
    virtual ~CPointCloud() {}

    // A new record owned by this cloud (an owning cloud only), appended to
    // the point list.
    template <class... Args>
    P* CreatePoint(Args&&... args)
    {
        P* p = &m_PointStore.emplace_back(std::forward<Args>(args)...);
        m_vPoints.push_back(p);
        return p;
    }

    // Empties the list (records stay allocated), resets the cached values
    // and deletes both search structures.
    void Clear()
    {
        m_vPoints.clear();
        m_fCachedValue0 = m_fCachedValue1 = -1.0f;
        DeleteSearchStructures();
    }

    // Box of the records; an empty cloud keeps the stored box.
    void ComputeBoundingBox()
    {
        orvena::pointcloud::ComputeRecordBox(m_vPoints, m_fXMin, m_fXMax, m_fYMin, m_fYMax, m_fZMin, m_fZMax);
    }

    // A new grid over the list and the present box; replaces both search
    // structures.
    HashGrid* BuildHashGrid(float cellSize)
    {
        DeleteSearchStructures();
        m_pHashGrid = std::make_unique<HashGrid>(m_vPoints, cellSize, m_fXMin, m_fYMin, m_fZMin, m_fXMax, m_fYMax,
                                                 m_fZMax);
        return m_pHashGrid.get();
    }

    void DeleteSearchStructures()
    {
        m_pSearchStructure.reset();
        m_pHashGrid.reset();
    }

    HashGrid* GetHashGrid() const { return m_pHashGrid.get(); }
    bool OwnsPoints() const { return m_bOwnsPoints; }
    int GetNumPoints() const { return static_cast<int>(m_vPoints.size()); }

    std::unique_ptr<CPointCloudSearchStructure> m_pSearchStructure;
    std::unique_ptr<HashGrid> m_pHashGrid;
    std::vector<P*> m_vPoints;
    float m_fXMin = 0.0f, m_fXMax = 0.0f, m_fYMin = 0.0f, m_fYMax = 0.0f, m_fZMin = 0.0f, m_fZMax = 0.0f;
    // Carried for the users; -1 while not computed.
    float m_fCachedValue0 = -1.0f;
    float m_fCachedValue1 = -1.0f;

private:
    bool m_bOwnsPoints;
    std::deque<P> m_PointStore;
};
