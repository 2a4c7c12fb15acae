#pragma once
// The hash grid of a point cloud: cubic cells of one size, created only where
// points or queries fall, each in one of 64 x 64 x 64 buckets. Cell (i, j, k)
// lives in bucket ((63 & |i|) 64 + (63 & |j|)) 64 + (63 & |k|), so indices
// whose absolute values agree in their six lowest bits share a bucket (5, -5
// and 69); within a bucket cells keep their creation order. Only buckets
// that hold cells take room: a grid costs what its cells cost, so that many
// small grids (one per slice of a stump) are cheap to make.
//
// - Build puts every point of the cloud into cell floor((p - min) / c) of the
//   cloud's stored box, without clamping.
// - Radius queries and the nearest searches reach the cells of the query box
//   (clamped into 0 to n - 1, i outermost, then j, then k) through GetCell,
//   so they create empty cells where there are none. Such cells count in
//   GetNumCells and take part in the cell walk, where they give null.
// - The cell walk visits every cell once in bucket order and, within a
//   bucket, in creation order, as long as no cell is created meanwhile.
//
// Not thread-safe: queries create cells.

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

class CKP_Point;
class CKP_PointCloud;

class CKP_PointCloudHashGrid {
public:
    struct Cell {
        std::vector<CKP_Point*> points;
        int i, j, k;
    };

    CKP_PointCloudHashGrid(CKP_PointCloud* cloud, float cellSize);
    virtual ~CKP_PointCloudHashGrid();
    CKP_PointCloudHashGrid(const CKP_PointCloudHashGrid&) = delete;
    CKP_PointCloudHashGrid& operator=(const CKP_PointCloudHashGrid&) = delete;

    // Layout from the cloud's stored box, every point inserted.
    void Build();
    // The cell counts of Build without inserting.
    void Layout();
    // One point into its cell (no clamping).
    void InsertPoint(CKP_Point* point);
    // The cell (i, j, k), created empty and counted when missing.
    Cell* GetCell(int i, int j, int k);

    void GetNeighbours(const CKP_Point* q, CKP_PointCloud* out, float r);
    void GetPointsInRadius(float x, float y, float z, CKP_PointCloud* out, float r);
    // Nearest point strictly within r whose tag is not 1 (ties: the first found).
    CKP_Point* FindNearestUnmarked(const CKP_Point* q, float r);
    // Nearest point strictly within r (ties: the first found).
    CKP_Point* FindNearest(float x, float y, float z, float r);

    int GetNumCells() const { return m_nCellCount; }
    // Cell walk: each cell's point nearest to the cell's mean, null for an
    // empty cell and after the last cell.
    CKP_Point* GetFirstCellPoint();
    CKP_Point* GetNextCellPoint();
    // The same walk giving a new point (owned by the caller) at each cell's mean.
    CKP_Point* GetFirstCellMean();
    CKP_Point* GetNextCellMean();
    static CKP_Point* CellPointNearestMean(const Cell* cell);
    static CKP_Point* CellMeanPoint(const Cell* cell);

    void GetCellCounts(int& nx, int& ny, int& nz) const;
    void GetCellSizes(float& sx, float& sy, float& sz) const;
    // Points of the cloud.
    int GetNumPoints() const;
    // Cell index ranges of the box between two points, each clamped to 0 to n - 1.
    void GetCellRange(const float lo[3], const float hi[3], int& i0, int& i1, int& j0, int& j1, int& k0, int& k1) const;
    // (i ny + j) nz + k with the indices clamped into the box's cells.
    int GetCellIndex(int i, int j, int k) const;
    int HashIndex(int i, int j, int k) const;

private:
    const Cell* FirstCell();
    const Cell* NextCell();
    template <typename Visit>
    void VisitInRadius(float x, float y, float z, float r, Visit&& visit);

    // A bucket's cells in creation order, each with its indices kept beside
    // the pointer so that a lookup reads no cell it does not return.
    struct Entry {
        int i, j, k;
        Cell* cell;
    };
    // The cells themselves, in creation order (stable addresses).
    std::deque<Cell> m_Cells;
    // The cell walk: every cell in bucket order, within a bucket in creation
    // order, listed when a walk starts.
    std::vector<const Cell*> m_Walk;
    // Lookups: blocks of 8 x 8 x 8 cell pointers keyed by their block
    // indices, with the last block used kept at hand (the cells of one query
    // lie in one or a few blocks). Cells with an index of 2^23 or more in
    // magnitude have no block; they are found through their bucket, kept for
    // them alone in m_FarBuckets.
    std::unordered_map<int, std::vector<Entry>> m_FarBuckets;
    using Block = std::array<Cell*, 512>;
    Cell** Slot(int i, int j, int k);
    std::unordered_map<uint64_t, std::unique_ptr<Block>> m_Blocks;
    uint64_t m_nLastBlockKey = ~uint64_t{0};
    Block* m_pLastBlock = nullptr;
    CKP_PointCloud* m_pCloud;
    int m_nCells = 0;
    int m_nx = 1, m_ny = 1, m_nz = 1;
    float m_fSize[3];
    float m_fBox[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};   // xmin, xmax, ymin, ymax, zmin, zmax
    float m_fCellSize;
    int m_nCellCount = 0;
    size_t m_nWalkPosition = 0;
    int m_nMask = 63;
};
