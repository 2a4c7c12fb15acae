#pragma once
// Dense uniform cell grid over the points of a CObjPointCloud: every cell of
// the nx·ny·nz box exists, addressed by the linear index ((ix·ny) + iy)·nz +
// iz. Serves the cloud's average point distance and radius queries of
// editing tools. The extent is the cloud's stored bounding box at build time;
// points on the upper faces or outside the box are filed in the border
// cells. Results are appended to a caller's (normally borrowing) cloud.
//
// Not thread-safe: a query writes the scratch corners of the query box.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/CORVAPoint.h"

class CObjPointCloud;

class CObjPointCloudGrid {
public:
    // One cell: the pointers of its points in cloud order.
    class CORVAPointArray {
    public:
        virtual ~CORVAPointArray() {}
        void AddPoint(CORVAPoint* point) { m_vPoints.push_back(point); }
        // Null for an index outside the array.
        CORVAPoint* GetAt(int index) const;
        int GetSize() const { return static_cast<int>(m_vPoints.size()); }

        std::vector<CORVAPoint*> m_vPoints;
    };

    // cellSize 0 (or not a positive number): automatic, about ten points per
    // cell.
    CObjPointCloudGrid(CObjPointCloud* cloud, float cellSize);
    virtual ~CObjPointCloudGrid();
    CObjPointCloudGrid(const CObjPointCloudGrid&) = delete;
    CObjPointCloudGrid& operator=(const CObjPointCloudGrid&) = delete;

    // Dimensions the grid and files every point; returns this grid.
    CObjPointCloudGrid* Build();
    // CollectPointsInSphere at the point's position.
    void CollectNeighbours(const CORVAPoint* point, CObjPointCloud* result, float radius);
    // Appends every filed point with squared distance < r² (strict), cell by
    // cell (x outermost, then y, then z, ascending), filing order within.
    void CollectPointsInSphere(float x, float y, float z, CObjPointCloud* result, float radius);

    // Mean of cell (i, j, k) (clamped) as a new point owned by the caller, or
    // null for an empty cell.
    CORVAPoint* GetCellMean(int i, int j, int k) const;
    void GetStatistics(int& emptyCells, int& usedCells, int& filedPoints, float& pointsPerCell, int& pointsPerUsedCell,
                       int& largestCell) const;
    void GetCellCounts(int& nx, int& ny, int& nz) const;
    void GetCellSizes(float& dx, float& dy, float& dz) const;
    int GetPointCount() const;
    int GetCellCount() const { return m_nCellCount; }
    const CORVAPointArray* GetCellAt(int linearIndex) const;
    void InsertPoint(CORVAPoint* point);
    // The two dimensioning rules of Build, without filing; false when the
    // cloud's box does not allow a grid (non-finite extents). A requested
    // size so small that the cells would not fit in memory is enlarged until
    // they do; the sphere queries test exact distances, so they find the
    // same points.
    bool ComputeAutomaticSize();
    bool ComputeFixedSize();
    // Linear index of clamped coordinates.
    int GetCellIndex(int i, int j, int k) const;
    // Clamped coordinate ranges of the box between two corners.
    void GetCellRange(const CORVAPoint& lo, const CORVAPoint& hi, int* iLo, int* iHi) const;
    // Cell coordinates of a position, clamped into the grid.
    void GetCellCoords(float x, float y, float z, int& i, int& j, int& k) const;

private:
    CObjPointCloud* m_pCloud;
    std::unique_ptr<CORVAPoint> m_pQueryMin;
    std::unique_ptr<CORVAPoint> m_pQueryMax;
    std::vector<CORVAPointArray> m_vCells;
    float m_fBox[6] = {0, 0, 0, 0, 0, 0};
    float m_fCellSize[3] = {0, 0, 0};
    float m_fRequestedSize;
    int32_t m_n[3] = {0, 0, 0};
    int32_t m_nCellCount = 0;
};
