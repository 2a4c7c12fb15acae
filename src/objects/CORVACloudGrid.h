#pragma once
// Uniform cube-cell grid over points for neighbourhood searches. Cloud mode
// files the point vector of a CObjPtCloud (the cloud's cached grid); list
// mode files a caller's vector of CORVAPt pointers. The grid never owns the
// points: they must outlive it and must not move while it is used.
//
// Only occupied cells exist. A cell is found by hashing its indices into
// 64^3 buckets (chains through the cell records, in creation order); the
// points of a cell lie contiguously in one index vector in ascending point
// order. The range and nearest queries read a second layout of the same
// cells in spatial order, with packed coordinates and an occupancy bitmap
// for the lookup (CellLookup); it changes no result.
//
// Visiting orders are part of the contract (ties go to the first point met):
// range queries walk cells i, then j, then k ascending; nearest queries grow
// shells around the query cell (x faces, then y faces, then z faces).
//
// Threads: GetPointsInRadius, FindNearestPoint and FindNearestNeighbour only
// read and may run on one shared grid from many threads. The line queries
// use the grid's scratch lists and cell marks: one thread, no other query.

#include <cstdint>
#include <vector>

#include "core/CORVABase.h"
#include "core/CORVAPt.h"
#include "objects/CellHashTable.h"

class CObjPtCloud;

class CORVACloudGrid : public CORVABase {
public:
    struct Cell {
        int32_t i, j, k;
        int32_t next;    // next cell of the same bucket, -1 at the end
        int32_t first;   // offset of the cell's first entry in the point indices
        int32_t count;
        int32_t mark;    // 1 while a ray collection holds the cell
    };

    // Cloud mode: bounds from the cloud's stored bounding box (not
    // recomputed). A cell size not above 0 makes cells of size 1; the
    // requested size is kept as given for GetCellSize.
    CORVACloudGrid(CObjPtCloud* cloud, float cellSize);
    // List mode: bounds from the listed points.
    CORVACloudGrid(std::vector<CORVAPt*>* points, float cellSize);
    ~CORVACloudGrid() override;
    CORVACloudGrid(const CORVACloudGrid&) = delete;
    CORVACloudGrid& operator=(const CORVACloudGrid&) = delete;

    // The size passed to the constructor (compared by the cloud's cache).
    float GetCellSize() const { return m_fRequestedSize; }
    // The edge length of the cells actually used.
    float GetCellEdge() const { return m_fCellSize; }
    void GetCellCounts(int& nx, int& ny, int& nz) const;
    int GetOccupiedCellCount() const { return static_cast<int>(m_vCells.size()); }
    int GetPointCount() const { return static_cast<int>(m_vPointIndices.size()); }

    // Appends every point with squared distance <= radius² to (x, y, z);
    // returns the size of `out` (earlier entries included).
    int GetPointsInRadius(float x, float y, float z, std::vector<CORVAPt*>& out, float radius) const;
    // Nearest point within maxDistance (inclusive), or null.
    CORVAPt* FindNearestPoint(float x, float y, float z, float maxDistance) const;
    // Nearest point to point `index` other than that record itself (a
    // duplicate at the same position counts), or null. Cloud or list index.
    CORVAPt* FindNearestNeighbour(int index, float maxDistance) const;
    // Points of the cells the ray crosses whose squared distance to the line
    // is <= limit2; appended to `out`, returns its size.
    int GetPointsNearLine(const float* start, const float* direction, float limit2, std::vector<CORVAPt*>& out);
    // Among those candidates the one nearest to the start, or null.
    CORVAPt* FindNearestPointAlongLine(const float* start, const float* direction, float limit2);
    // Appends, for every cell in creation order, its point nearest to the
    // cell centre (first in index order on ties).
    void GetCellCentrePoints(std::vector<CORVAPt*>& out) const;

    // Cell record or null.
    const Cell* FindCell(int i, int j, int k) const;
    // Clamped cell index box of the cube of half size r around a position.
    void GetCellRange(float x, float y, float z, float r, int* lo, int* hi) const;
    // Collects the existing unmarked cells on both sides of every grid plane
    // the ray crosses into the scratch cell list (marks reset afterwards);
    // returns how many it added.
    int GetCellsAlongRay(const float* start, const float* direction);

private:
    void Init(float cellSize);
    void InsertPoints();
    void BuildQueryLayout();
    int GetOrCreateCell(int i, int j, int k);
    int FindCellIndex(int i, int j, int k) const;
    const CORVAPt& PointAt(int index) const;
    CORVAPt* PointPtr(int index) const;
    int CellCoord(float v, float vmin) const;
    bool Shrunk() const;
    // Shell search shared by the nearest queries; `exclude` is a point index
    // to skip (-1 for none).
    int FindNearestIndex(float x, float y, float z, float maxDistance, int exclude) const;

    float m_fRequestedSize = 0.0f;
    float m_fCellSize = 1.0f;
    CObjPtCloud* m_pCloud = nullptr;
    std::vector<CORVAPt*>* m_pPointList = nullptr;
    float m_fBox[6] = {0, 0, 0, 0, 0, 0};   // xmin, xmax, ymin, ymax, zmin, zmax
    int32_t m_n[3] = {0, 0, 0};
    uint32_t m_nBucketCount = 262144;
    uint32_t m_nBucketDim = 64;
    std::vector<Cell> m_vCells;
    std::vector<int32_t> m_vBuckets;
    std::vector<int32_t> m_vPointIndices;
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
    std::vector<CORVAPt*> m_vScratchPoints;
    std::vector<Cell*> m_vScratchCells;
};
