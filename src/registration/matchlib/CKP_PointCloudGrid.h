#pragma once
// The cell grid of a point cloud or of a list of points: a dense box-aligned
// array of nx x ny x nz cells, cell (i, j, k) at (i ny + j) nz + k, each a
// list of point pointers (never owned). The automatic layout aims at about
// ten points per cell and tiles the box exactly. The layout is fixed at
// build time: points added later are not in the grid, points that move keep
// their cell, and a removed point leaves a null entry.
//
// Radius queries visit the cells the query box touches (i outermost, then j,
// then k, each range clamped into the grid) and take the points strictly
// within r, in visiting order; a point outside the box sits in a border cell.
// Queries are read-only and may run on several threads at once.

#include <memory>
#include <vector>

class CKP_Point;
class CKP_PointCloud;

class CKP_PointCloudGrid {
public:
    // A grid over `cloud` (its stored box and points), or over a point list
    // (BuildFromPoints) when `cloud` is null. Empty until built.
    explicit CKP_PointCloudGrid(CKP_PointCloud* cloud);
    virtual ~CKP_PointCloudGrid();
    CKP_PointCloudGrid(const CKP_PointCloudGrid&) = delete;
    CKP_PointCloudGrid& operator=(const CKP_PointCloudGrid&) = delete;

    // Automatic layout over the cloud's stored box, every point inserted.
    void Build();
    // Cubic cells of size c over the cloud's box, every point inserted.
    void BuildWithCellSize(float c);
    // Automatic layout over the list's own box, every point inserted. A box
    // flat on an axis is widened as CKP_PointCloud::SetBoundingBox does; a
    // list of fewer than two points gets one cell.
    void BuildFromPoints(const std::vector<CKP_Point*>& points);
    // The layouts of Build and BuildFromPoints without allocating or inserting.
    void Layout();
    void LayoutFromPoints(const std::vector<CKP_Point*>& points);

    void InsertPoint(CKP_Point* point);
    // The point's first entry in the cell of its current position becomes
    // null; a point not found there changes nothing.
    void RemovePoint(CKP_Point* point);

    // Appends (AddPointObject) the points strictly within r of q, q included.
    void GetNeighbours(const CKP_Point* q, CKP_PointCloud* out, float r) const;
    void GetPointsInRadius(float x, float y, float z, CKP_PointCloud* out, float r) const;
    void CollectPointsInRadius(float x, float y, float z, float r, std::vector<CKP_Point*>& out) const;

    // Min and max of x, y, z over the list; nothing is written for fewer than
    // two points.
    static void GetBoundingBoxOfPoints(const std::vector<CKP_Point*>& points, float& xmin, float& xmax, float& ymin,
                                       float& ymax, float& zmin, float& zmax);

    void GetCellCounts(int& nx, int& ny, int& nz) const;
    void GetCellSizes(float& sx, float& sy, float& sz) const;
    // Points of the cloud (0 over a point list).
    int GetNumPoints() const;
    // The cell's list (null while empty); indices clamped into the grid.
    const std::vector<CKP_Point*>* GetCell(int i, int j, int k) const;
    int GetCellIndex(int i, int j, int k) const;
    // Cell index ranges of the box between two points, each clamped to 0 to n - 1.
    void GetCellRange(const float lo[3], const float hi[3], int& i0, int& i1, int& j0, int& j1, int& k0, int& k1) const;
    int GetNumCells() const { return m_nCells; }

private:
    void LayoutOverBox(int numPoints);
    void Allocate();
    int CellOf(const CKP_Point* point) const;
    template <typename Visit>
    void VisitInRadius(float x, float y, float z, float r, Visit&& visit) const;

    CKP_PointCloud* m_pCloud;
    int m_nCells = 0;
    int m_nx = 0, m_ny = 0, m_nz = 0;
    float m_fSize[3] = {0.0f, 0.0f, 0.0f};
    float m_fBox[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};   // xmin, xmax, ymin, ymax, zmin, zmax
    std::vector<std::unique_ptr<std::vector<CKP_Point*>>> m_vCells;
};
