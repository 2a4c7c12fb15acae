#pragma once
// Sparse uniform cell grid over the points of a CObjPointCloud: only cells
// that hold points (or that a query visited) have a record, found through a
// fixed table of 262,144 buckets (indices modulo 64 per axis). Serves radius
// queries of the smoothing tools, nearest-point queries that skip points
// marked as used (mark 1), and the per-cell means of grid sampling.
//
// Sphere queries do not create records for the empty cells they visit, so
// the cell count and the cell-mean iteration of a built grid see occupied
// cells only. Build packs the points for the queries; InsertPoint makes the
// next query pack them again. One thread at a time: the cell-mean iteration
// keeps its state in the grid.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/CORVAPoint.h"
#include "objects/grids/CellHashTable.h"

class CObjPointCloud;

class CObjPointCloudHashGrid {
public:
    struct CellRecord {
        std::vector<CORVAPoint*> points;
        int32_t i = 0, j = 0, k = 0;
        int32_t reserved = 0;
    };

    static constexpr int BucketCount = 0x40000;

    // cellSize 0 (or not a positive number): automatic, about ten points per
    // cell.
    CObjPointCloudHashGrid(CObjPointCloud* cloud, float cellSize);
    virtual ~CObjPointCloudHashGrid();
    CObjPointCloudHashGrid(const CObjPointCloudHashGrid&) = delete;
    CObjPointCloudHashGrid& operator=(const CObjPointCloudHashGrid&) = delete;

    CObjPointCloudHashGrid* Build();
    void CollectNeighbours(const CORVAPoint* point, CObjPointCloud* result, float radius);
    // Appends every filed point with squared distance < r² (strict).
    void CollectPointsInSphere(float x, float y, float z, CObjPointCloud* result, float radius);
    // Nearest filed point with squared distance < r² whose mark is not 1;
    // the first met wins ties. Null when none.
    CORVAPoint* FindNearestToPoint(const CORVAPoint* point, float radius);
    CORVAPoint* FindNearest(float x, float y, float z, float radius);

    // Number of cell records: the occupied cells of the build, plus empty
    // cells created by GetCell or GetCellMean.
    int GetCellCount() const { return m_nOccupiedCells; }
    // Cell-mean iteration over the buckets in ascending order and the records
    // of a bucket in creation order. Each call returns a new point (owned by
    // the caller), or null for an empty cell or at the end.
    CORVAPoint* GetFirstCellMean();
    CORVAPoint* GetNextCellMean();
    // The record of (i, j, k), created (and counted) when missing.
    CellRecord* GetCell(int i, int j, int k);
    CORVAPoint* GetCellMean(int i, int j, int k);
    void InsertPoint(CORVAPoint* point);
    void GetCellCounts(int& nx, int& ny, int& nz) const;
    void GetCellSizes(float& dx, float& dy, float& dz) const;
    int GetPointCount() const;
    bool ComputeAutomaticSize();
    bool ComputeFixedSize();
    void GetCellRange(const float* lo, const float* hi, int* iLo, int* iHi) const;
    int GetCellIndex(int i, int j, int k) const;
    static int GetBucketIndex(int i, int j, int k);
    static CORVAPoint* ComputeCellMean(const CellRecord& cell);
    void GetCellCoords(float x, float y, float z, int& i, int& j, int& k) const;

private:
    // Packed copy of the filed points for the queries: per cell (in spatial
    // order) a contiguous range of coordinates and pointers, and a lookup
    // from cell coordinates to that range. Rebuilt after the records change.
    void PrepareQueries();
    int LookupCell(int i, int j, int k) const;
    CORVAPoint* NearestImpl(float x, float y, float z, float radius, bool skipUsed);

    CObjPointCloud* m_pCloud;
    // Bucket b: null or an owned array of owned cell records.
    std::unique_ptr<std::unique_ptr<std::vector<std::unique_ptr<CellRecord>>>[]> m_pBuckets;
    float m_fBox[6] = {0, 0, 0, 0, 0, 0};
    float m_fCellSize[3] = {1, 1, 1};
    float m_fRequestedSize;
    int32_t m_n[3] = {1, 1, 1};
    int32_t m_nCellTotal = 1;
    int32_t m_nHashMask = 63;
    int32_t m_nOccupiedCells = 0;
    int32_t m_nIterBucket = 0;
    int32_t m_nIterPos = 0;
    bool m_bBuilt = false;

    std::vector<CellRecord*> m_vCreationOrder;
    bool m_bPrepared = false;
    // Query layout: cell c (linear order) owns entries [m_vCellFirst[c],
    // m_vCellFirst[c + 1]) of the pointers and packed coordinates.
    orvena::objects::detail::CellLookup m_Lookup;
    std::vector<int32_t> m_vCellFirst;
    std::vector<float> m_vCoords;
    std::vector<CORVAPoint*> m_vPointers;
};
