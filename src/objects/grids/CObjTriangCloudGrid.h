#pragma once
// Uniform cell grid over the triangles of one triangle cloud. A triangle is
// entered only into the cells of its bounding box that its plane and its
// three edge planes reach. Answers neighbourhood queries by triangle centres
// and walks the cells along a ray.
//
// Cell (ix, iy, iz) is the box [xmin + ix·dx, xmin + (ix + 1)·dx] x ... and
// entry nz·(ny·ix + iy) + iz of the cell table; a point's indices are
// floor((x - xmin) / dx) etc., clamped into 0 .. n - 1 wherever they are
// turned into a cell. Cells no triangle box reached stay null. At most
// 1,000,000 cells.
//
// The grid is a snapshot of the cloud's triangles when it was built (the
// cloud owns it, CObjTriangCloud::GetTriangleGrid). One thread at a time: the
// ray walk and the query box are members.

#include <cstdint>
#include <memory>
#include <vector>

#include "objects/CSTLDuplexTriangArray.h"

class CORVAPoint;
class CObjTriangCloud;
class CSTLDuplexTriangle;

class CObjTriangCloudGrid {
public:
    explicit CObjTriangCloudGrid(CObjTriangCloud* cloud);
    virtual ~CObjTriangCloudGrid();
    CObjTriangCloudGrid(const CObjTriangCloudGrid&) = delete;
    CObjTriangCloudGrid& operator=(const CObjTriangCloudGrid&) = delete;

    // Layout with factor 1, then every triangle of the cloud in list order.
    void Build();
    // Cells about `factor` mean triangle extents wide on each axis (fewer when
    // there would be more than 1,000,000), the cloud's stored bounding box,
    // and the tolerance (1e-6 x the mean extent). An axis along which every
    // triangle is flat takes the mean extent of the other axes.
    void ComputeCellLayout(float factor);
    void InsertTriangle(CSTLDuplexTriangle* triangle);
    // Plane test (the cell's corners not all strictly on one side of the
    // triangle's plane, by its stored normal), then the three edge tests.
    bool TriangleTouchesCell(const CSTLDuplexTriangle* triangle, int ix, int iy, int iz) const;
    // The three edge tests alone.
    bool EdgePlanesTouchCell(const CSTLDuplexTriangle* triangle, int ix, int iy, int iz) const;
    // False when the plane through the edge P-Q perpendicular to the triangle
    // (normal N) has the whole cell on the side away from the third corner R.
    bool EdgePlaneTouchesCell(const float* P, const float* Q, const float* N, const float* R, int ix, int iy,
                              int iz) const;
    // Sign of (a - c)·b: 1, -1 or 0.
    static int SignOfOffset(const float* a, const float* b, const float* c);

    // Null for a cell no triangle box reached and for a number outside the table.
    CSTLDuplexTriangArray* GetCell(int linear) const;
    int GetCellIndex(int ix, int iy, int iz) const;
    CSTLDuplexTriangArray* GetCellAt(int ix, int iy, int iz) const;
    // The indices come out unclamped; the cell is the clamped one.
    CSTLDuplexTriangArray* GetCellAtPoint(const CORVAPoint& point, int& ix, int& iy, int& iz) const;
    void GetDimensions(int& nx, int& ny, int& nz, float& dx, float& dy, float& dz) const;
    void GetCellSizes(float& dx, float& dy, float& dz) const;
    int GetCellCount() const { return m_nCellCount; }
    // Clamped index ranges of a box and of a triangle's bounding box.
    void GetCellRange(const CORVAPoint& minimum, const CORVAPoint& maximum, int& ix0, int& ix1, int& iy0, int& iy1,
                      int& iz0, int& iz1) const;
    void GetTriangleCellRange(const CSTLDuplexTriangle* triangle, int& ix0, int& ix1, int& iy0, int& iy1, int& iz0,
                              int& iz1) const;
    // Empty cells (null), used cells (the others, also when they list
    // nothing), entries in used cells, entries per cell, entries per used
    // cell (integer division), largest cell.
    void GetStatistics(int& empty, int& used, int& total, float& meanPerCell, float& meanPerUsedCell,
                       int& largest) const;

    // Ray walk from `origin` against `direction` (the walk runs along
    // -direction), cell by cell; `limit` is compared with the squared
    // distance from the origin. Returns the start cell's number.
    int StartRayWalk(const float* origin, const float* direction, float limit);
    // The next cell's number and, in `distance2`, the squared distance from
    // the origin to where the walk entered the current cell; -1 once the
    // walk is beyond the limit or has left the grid (a step out of the grid
    // returns the clamped border cell once more first).
    int NextRayCell(float& distance2);

    // Triangles whose centroid lies strictly within r of the centroid of T
    // (T itself excluded) or of the point, each once, in cell order; a
    // triangle already in the target list is not added again.
    void CollectNearbyTrianglesToCloud(CSTLDuplexTriangle* triangle, CObjTriangCloud& target, float r);
    void CollectNearbyTriangles(CSTLDuplexTriangle* triangle, std::vector<CSTLDuplexTriangle*>& result, float r);
    void CollectTrianglesNearPoint(const CORVAPoint& point, CObjTriangCloud& target, float r);
    // The distinct other triangles of every cell that lists T. Uses the
    // triangles' index fields as marks and restores them.
    void CollectTrianglesSharingCells(CSTLDuplexTriangle* triangle, std::vector<CSTLDuplexTriangle*>& result);

    // ---- data -------------------------------------------------------------------

    float m_fTolerance = 0.0f;   // a small length for users: 1e-6 x the mean triangle extent
    CObjTriangCloud* m_pCloud;
    std::unique_ptr<CORVAPoint> m_pQueryMin;
    std::unique_ptr<CORVAPoint> m_pQueryMax;
    int32_t m_nx = 0, m_ny = 0, m_nz = 0;
    int32_t m_nCellCount = 0;
    int32_t m_nWalkX = 0, m_nWalkY = 0, m_nWalkZ = 0;   // may step outside the grid
    float m_fWalkDirection[3] = {0.0f, 0.0f, 0.0f};
    float m_fWalkPoint[3] = {0.0f, 0.0f, 0.0f};
    float m_fWalkOrigin[3] = {0.0f, 0.0f, 0.0f};
    float m_fWalkLimit = 0.0f;
    float m_dx = 0.0f, m_dy = 0.0f, m_dz = 0.0f;
    float m_xmin = 0.0f, m_xmax = 0.0f, m_ymin = 0.0f, m_ymax = 0.0f, m_zmin = 0.0f, m_zmax = 0.0f;
    std::vector<std::unique_ptr<CSTLDuplexTriangArray>> m_Cells;
    int32_t m_nEntriesMade = 0;
    int32_t m_nTestsRejected = 0;

private:
    void CollectNear(const float* centre, const CSTLDuplexTriangle* exclude, std::vector<CSTLDuplexTriangle*>& list,
                     float r);
    void CellCorners(int ix, int iy, int iz, float corners[8][3]) const;
};
