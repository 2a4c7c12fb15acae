#pragma once
// Uniform cube-cell grid over points for neighbourhood searches. Cloud mode
// files the point vector of a CObjPtCloud (the cloud's cached grid); list
// mode files a caller's vector of CORVAPt pointers. The grid never owns the
// points: they must outlive it and must not move while it is used.
//
// Only occupied cells exist. A cell is found by hashing its indices into
// 64^3 buckets (chains through the cell records, in creation order); the
// points of a cell lie contiguously in one index vector in ascending point
// order. The range and nearest queries read a second layout of the cells
// inside the index box in spatial order, with packed coordinates and an
// occupancy bitmap for the lookup (CellLookup); it changes no result.
//
// Cell of a position: floor((x - xmin) / size) per axis, in single
// precision. Points outside the bounds (a stale box) are filed too, but the
// range and shell queries clamp their cell boxes to 0 .. n - 1 and never
// visit them.
//
// Visiting orders are part of the contract (ties go to the first point met):
// range queries walk cells i, then j, then k ascending and a cell's points in
// index order; nearest queries grow shells around the query cell (x faces,
// then y faces, then z faces); line queries take the cells in collection
// order.
//
// Threads: the radius, cylinder and nearest queries only read the grid and
// the points and may run on one shared grid from many threads, each with its
// own output vectors. The line and plane queries use the grid's scratch lists
// and cell marks (and the plane and surface queries write point records):
// one thread, no other query on the same grid. Construction files the points
// on one thread and copies them into the query layout on all processors.

#include <cstdint>
#include <vector>

#include "core/CORVABase.h"
#include "core/CORVAPt.h"
#include "objects/grids/CellHashTable.h"

class CObjPtCloud;

class CORVACloudGrid : public CORVABase {
public:
    struct Cell {
        int32_t i, j, k;
        int32_t next;    // next cell of the same bucket, -1 at the end
        int32_t first;   // offset of the cell's first entry in the point indices
        int32_t count;
        int32_t mark;   // 1 while a ray collection holds the cell
    };

    // Cloud mode: bounds from the cloud's stored bounding box (not
    // recomputed). A cell size not above 0 (or not finite) is replaced by 1.
    CORVACloudGrid(CObjPtCloud* cloud, float cellSize);
    // List mode: bounds from the listed points (0 for an empty list).
    CORVACloudGrid(std::vector<CORVAPt*>* points, float cellSize);
    // Cloud mode around a few points: as the cloud-mode grid, but filing only
    // the points of the cells within `around` cells (per axis) of the cells
    // of the listed cloud indices. The nearest queries of a listed point
    // whose search reaches no farther than `around` shells give what the
    // full grid gives.
    CORVACloudGrid(CObjPtCloud* cloud, float cellSize, const std::vector<int32_t>& near, int around);
    ~CORVACloudGrid() override;
    CORVACloudGrid(const CORVACloudGrid&) = delete;
    CORVACloudGrid& operator=(const CORVACloudGrid&) = delete;

    // The edge length of the cells (1 when a size not above 0 was given).
    float GetCellSize() const { return m_fCellSize; }
    void GetCellCounts(int& nx, int& ny, int& nz) const;
    // xmin, xmax, ymin, ymax, zmin, zmax.
    void GetBounds(float* box) const;
    int GetOccupiedCellCount() const { return static_cast<int>(m_vCells.size()); }
    int GetPointCount() const { return static_cast<int>(m_vPointIndices.size()); }
    const std::vector<Cell>& GetCells() const { return m_vCells; }
    const std::vector<int32_t>& GetPointIndices() const { return m_vPointIndices; }

    // ---- range queries (append to the outputs, return the output's size) ----
    // A negative radius finds nothing.

    // Every point with squared distance <= radius² to (x, y, z).
    int GetPointsInRadius(float x, float y, float z, std::vector<CORVAPt*>& out, float radius) const;
    // As GetPointsInRadius, in the same order, appending the points' indices
    // (in the cloud, or the positions in the point list) instead.
    int GetIndicesInRadius(float x, float y, float z, std::vector<int32_t>& out, float radius) const;
    // As GetPointsInRadius, and normal · (nx, ny, nz) >= minDot.
    int GetPointsInRadiusWithNormal(float x, float y, float z, float nx, float ny, float nz, std::vector<CORVAPt*>& out,
                                    float radius, float minDot) const;
    // Points within `radius` of the segment centre ± halfLength·axis (foot
    // inside the segment) whose normal · axis >= minDot. Axis of unit length.
    int GetPointsInCylinder(float x, float y, float z, float ax, float ay, float az, std::vector<CORVAPt*>& out,
                            float radius, float halfLength, float minDot) const;
    // The cylinder around the record's position along the record's normal;
    // appends index and pointer of each hit, returns the pointer count.
    int GetPointsInNormalCylinder(const CORVAPt& record, std::vector<int32_t>& indices, std::vector<CORVAPt*>& out,
                                  float radius, float halfLength, float minDot) const;

    // List-mode forms (indices are positions in the pointer vector; in cloud
    // mode, indices into the cloud). The record's normal is the reference
    // direction.
    int GetListPointsInRadiusWithNormal(const CORVAPt& record, std::vector<int32_t>& indices,
                                        std::vector<CORVAPt*>& out, float radius, float minDot) const;
    int GetListPointsInNormalCylinder(const CORVAPt& record, std::vector<int32_t>& indices, std::vector<CORVAPt*>& out,
                                      float radius, float halfLength, float minDot) const;
    // Returns the index vector's size.
    int GetListPointIndicesInNormalCylinder(const CORVAPt& record, std::vector<int32_t>& indices, float radius,
                                            float halfLength, float minDot) const;

    // ---- nearest queries (null when none lies within maxDistance, inclusive;
    // a negative maxDistance gives null) ----

    CORVAPt* FindNearestPoint(float x, float y, float z, float maxDistance) const;
    // Among points whose normal · (nx, ny, nz) >= minDot.
    CORVAPt* FindNearestPointWithNormal(float x, float y, float z, float nx, float ny, float nz, float maxDistance,
                                        float minDot) const;
    // Among points whose tag equals mark.
    CORVAPt* FindNearestPointWithMark(float x, float y, float z, int mark, float maxDistance) const;
    // Nearest to point `index` other than that record itself (a duplicate at
    // the same position counts). Cloud or list index.
    CORVAPt* FindNearestNeighbour(int index, float maxDistance) const;
    // As FindNearestNeighbour among points tagged 1.
    CORVAPt* FindNearestMarkedNeighbour(int index, float maxDistance) const;

    // ---- line and plane queries (one thread; use the scratch lists) ----
    // Line limits are squared distances.

    // Points of the cells collected along the ray (GetCellsAlongRay) whose
    // squared distance to the line is <= limit2, in collection order;
    // appended to `out`, returns its size.
    int GetPointsNearLine(const float* start, const float* direction, float limit2, std::vector<CORVAPt*>& out);
    // The candidate nearest to the line (first on ties) with its squared
    // distances to the start and to the line; null with the outputs untouched
    // when there is none.
    CORVAPt* FindNearestPointToLine(const float* start, const float* direction, float limit2, float* distToStart2,
                                    float* distToLine2);
    // The candidate nearest to the start (first on ties), or null.
    CORVAPt* FindNearestPointAlongLine(const float* start, const float* direction, float limit2);
    // Per candidate: the normal estimated from the cloud within normalRadius
    // (written into the candidate's record); kept when |normal · reference|
    // >= minAbsCos and the line meets the tangent plane within sqrt(limit2)
    // of the candidate. Returns the kept candidate nearest to the line with
    // that hit, or null (hit untouched). Needs cloud mode and the cloud's
    // cached grid for the normal estimate.
    CORVAPt* FindNearestPointOnSurfaceAlongLine(const float* start, const float* reference, const float* direction,
                                                float limit2, float normalRadius, float minAbsCos, float* hit);
    // Clears `out`, then collects every point tagged 0 within `limit`
    // (strictly) of the plane and tags it +1 when it lies on the side
    // opposite to the normal, else -1. Returns the number collected.
    int GetPointsNearPlane(const float* planePoint, const float* normal, float limit, std::vector<CORVAPt*>& out);

    // Appends, for every cell in creation order, its point nearest to the
    // cell centre (first in index order on ties).
    void GetCellCentrePoints(std::vector<CORVAPt*>& out) const;

    // ---- cells ----

    // Cell record or null (also cells outside the index box).
    const Cell* FindCell(int i, int j, int k) const;
    // Clamped cell index box of the cube of half size r around a position.
    void GetCellRange(float x, float y, float z, float r, int* lo, int* hi) const;
    // Min and max corner of the cell's box.
    void GetCellBounds(const Cell& cell, float* lo, float* hi) const;
    // Appends the existing unmarked cells on both sides of every grid plane
    // the ray crosses (marks reset afterwards); returns the size of `out`.
    int GetCellsAlongRay(const float* start, const float* direction, std::vector<Cell*>& out);
    // Fills the scratch cell list with every cell whose centre lies closer
    // to the plane than limit + 1.74·size; returns their number.
    int GetCellsNearPlane(const float* planePoint, const float* normal, float limit);
    // The cells of the last line or plane query.
    const std::vector<Cell*>& GetScratchCells() const { return m_vScratchCells; }
    // Debug display: the 12 edges of each cell's box as marker lines of width
    // 1 and palette colour 7 in the active view.
    void DrawCells(const std::vector<Cell*>& cells) const;

private:
    // While the points are filed: the last cell and the length of every
    // bucket chain, and a lookup of the cells of the long chains.
    struct CellBuildIndex {
        // Chains at least this long are searched through the table.
        static constexpr uint32_t kLongChain = 8;
        std::vector<int32_t> tails;
        std::vector<uint32_t> lengths;
        orvena::objects::detail::CellHashTable cells;
        size_t filed = 0;      // cells in the table
        size_t capacity = 0;   // cells the table holds before it grows
    };

    void Init(float cellSize);
    // Whether point p is filed (always without a restriction).
    bool Files(int p) const;
    void InsertPoints();
    void InsertPointsInBlocks(int count, int threads, CellBuildIndex& index);
    void BuildQueryLayout();
    int GetOrCreateCell(int i, int j, int k, CellBuildIndex& index);
    int FindCellIndex(int i, int j, int k) const;
    const CORVAPt& PointAt(int index) const;
    CORVAPt* PointPtr(int index) const;
    bool Shrunk() const;
    // Visits the existing cells of the clamped box of half size r around a
    // position (i, then j, then k ascending) and calls test(index, coords)
    // for each of their points in index order.
    template <class Test>
    void ForEachPointInCube(float x, float y, float z, float r, Test&& test) const;
    // The radius query of GetPointsInRadius, appending toOut(index) per hit.
    template <class Out, class ToOut>
    int RadiusQuery(float x, float y, float z, std::vector<Out>& out, float radius, ToOut toOut) const;
    template <class Accept>
    void CylinderQuery(const float* centre, const float* axis, float radius, float halfLength, float minDot,
                       Accept&& accept) const;
    // Shell search shared by the nearest queries: the nearest point passing
    // accept(index), or -1.
    template <class Accept>
    int FindNearestIndex(float x, float y, float z, float maxDistance, Accept&& accept) const;

    float m_fCellSize = 1.0f;
    CObjPtCloud* m_pCloud = nullptr;
    // Points of the cloud or list when the grid was built (the filed points
    // unless restricted), and while building, the cells whose points a
    // restricted grid files.
    size_t m_nSourceCount = 0;
    const orvena::objects::detail::CellHashTable* m_pFiledCells = nullptr;
    std::vector<CORVAPt*>* m_pPointList = nullptr;
    float m_fBox[6] = {0, 0, 0, 0, 0, 0};   // xmin, xmax, ymin, ymax, zmin, zmax
    int32_t m_n[3] = {0, 0, 0};
    uint32_t m_nBucketCount = 262144;
    uint32_t m_nBucketDim = 64;
    std::vector<Cell> m_vCells;
    std::vector<int32_t> m_vBuckets;
    std::vector<int32_t> m_vPointIndices;
    std::vector<CORVAPt*> m_vScratchPoints;
    std::vector<Cell*> m_vScratchCells;
    // Query layout of the cells inside the index box, numbered in linear
    // order ((i·ny + j)·nz + k) so that neighbouring cells lie close in
    // memory: cell q owns entries [m_vQFirst[q], m_vQFirst[q + 1]) of the
    // point indices and packed coordinates below (ascending point order), and
    // m_vQToCell[q] is its record in m_vCells.
    orvena::objects::detail::CellLookup m_Lookup;
    std::vector<int32_t> m_vQFirst;
    std::vector<int32_t> m_vQToCell;
    std::vector<int32_t> m_vQIndices;
    std::vector<float> m_vQCoords;
    // Largest coordinate magnitude of the bounds plus the cell size: the
    // scale of the rounding allowance of the shell search's early exit.
    float m_fMagnitude = 1.0f;
};
