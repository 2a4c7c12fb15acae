#pragma once
// Point-normal clouds of the matching library: oriented points (a position
// and a unit normal each, CKP_PointNormal), their cloud with a bounding box,
// a centroid and, on demand, a uniform grid for radius queries
// (CKP_PointNormalCloudGrid).
//
// The cloud always owns its grid and owns its point-normals when built so
// (scratch clouds of borrowed pointers, such as a radius query's output, do
// not). The grid never owns point-normals and is a snapshot of the points and
// the box at its build: whoever changes them deletes it (DeleteGrid), and
// the next query builds it anew.
//
// Radius queries: FindInRadius and CollectIndicesInRadius take the
// point-normals strictly closer than r; FindClosest takes the nearest one when
// r^2 >= d^2. Cells are visited x outermost, then y, then z; within a cell in
// the cloud's order.
//
// An index past the end raises std::out_of_range. One thread per cloud.

#include <cstdint>
#include <vector>

#include "registration/matchlib/CKP_MathCore.h"

class CKP_Point;
class CKP_PointNormalCloudGrid;

class CKP_PointNormal {
public:
    // Position at the origin; the normal (zero here) is for the caller to set.
    CKP_PointNormal() {}
    CKP_PointNormal(float px, float py, float pz, float qx, float qy, float qz)
        : x(px), y(py), z(pz), nx(qx), ny(qy), nz(qz)
    {
    }
    CKP_PointNormal(const float* position, const float* normal)
        : CKP_PointNormal(position[0], position[1], position[2], normal[0], normal[1], normal[2])
    {
    }
    virtual ~CKP_PointNormal() {}

    void SetPosition(float px, float py, float pz)
    {
        x = px;
        y = py;
        z = pz;
    }
    void GetPosition(float& px, float& py, float& pz) const
    {
        px = x;
        py = y;
        pz = z;
    }
    void SetNormal(float qx, float qy, float qz)
    {
        nx = qx;
        ny = qy;
        nz = qz;
    }
    void GetNormal(float& qx, float& qy, float& qz) const
    {
        qx = nx;
        qy = ny;
        qz = nz;
    }

    float x = 0.0f, y = 0.0f, z = 0.0f;
    float nx = 0.0f, ny = 0.0f, nz = 0.0f;
    // Reported by CollectIndicesInRadius; set by whoever needs it (0 here).
    int32_t index = 0;
};

class CKP_PointNormalCloud {
public:
    explicit CKP_PointNormalCloud(int ownsPoints);
    // Deletes the point-normals when it owns them, then the grid.
    virtual ~CKP_PointNormalCloud();
    CKP_PointNormalCloud(const CKP_PointNormalCloud&) = delete;
    CKP_PointNormalCloud& operator=(const CKP_PointNormalCloud&) = delete;

    int GetNumPoints() const { return static_cast<int>(m_vPoints.size()); }
    CKP_PointNormal* GetPointObject(int index) const;
    void GetPoint(int index, float& x, float& y, float& z) const;
    // Creates a point-normal and appends it.
    void AddPoint(float x, float y, float z, float nx, float ny, float nz);
    // Appends an existing object (owned as the cloud's flag says).
    void AddPointObject(CKP_PointNormal* point);
    // Empties the list without deleting anything.
    void ClearPoints();
    // Deletes every point-normal, whatever the ownership, and empties the list.
    void DeletePoints();

    // An axis whose extent is below 1e-6 is widened by 1e-4 on both sides.
    void SetBoundingBox(float xMin, float xMax, float yMin, float yMax, float zMin, float zMax);
    void GetBoundingBox(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax) const;
    void GetMinCorner(float& xMin, float& yMin, float& zMin) const;
    void SetCentroid(float x, float y, float z);
    void GetCentroid(float& x, float& y, float& z) const;

    // Turns every normal that points towards the centroid.
    void OrientNormalsOutward();

    // The grid, built on the first call.
    CKP_PointNormalCloudGrid* GetGrid();
    void DeleteGrid();

    // The signed distance of (x, y, z) from the tangent plane of the nearest
    // point-normal within the radius (positive on the normal's side) and
    // true, or false with the out-value untouched.
    bool SignedDistance(float x, float y, float z, float radius, float& distance);

private:
    CKP_PointNormalCloudGrid* m_pGrid = nullptr;
    CKP_MathCore m_MathCore;
    std::vector<CKP_PointNormal*> m_vPoints;
    bool m_bOwnsPoints;
    // What AddPoint made in a cloud that does not own its points: freed with
    // the cloud (DeletePoints frees the listed ones at once).
    std::vector<CKP_PointNormal*> m_vMade;
    float m_fBox[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};   // xmin, xmax, ymin, ymax, zmin, zmax
    float m_fCentroid[3] = {0.0f, 0.0f, 0.0f};
};

class CKP_PointNormalCloudGrid {
public:
    // An empty grid (no cells) over the cloud; Build fills it.
    explicit CKP_PointNormalCloudGrid(CKP_PointNormalCloud* cloud);
    virtual ~CKP_PointNormalCloudGrid() {}
    CKP_PointNormalCloudGrid(const CKP_PointNormalCloudGrid&) = delete;
    CKP_PointNormalCloudGrid& operator=(const CKP_PointNormalCloudGrid&) = delete;

    // Sizes the grid to about ten points a cell (at least one cell along each
    // axis) and distributes the cloud's points in its order. Queries and
    // AddPoint before it find and do nothing.
    void Build();
    // The sizing of Build alone: dimensions, cell sizes and bounds, without
    // the cell count and without distributing points.
    void ComputeDimensions();

    CKP_PointNormal* FindClosest(float x, float y, float z, float radius) const;
    void FindInRadius(float x, float y, float z, CKP_PointNormalCloud* output, float radius) const;
    void FindInRadius(const CKP_Point* point, CKP_PointNormalCloud* output, float radius) const;
    void CollectIndicesInRadius(const CKP_PointNormal& query, std::vector<int>& output, float radius) const;
    // Inserts one more point-normal into its cell without resizing the grid.
    void AddPoint(CKP_PointNormal* point);

    // The linear index (ix ny + iy) nz + iz of the clamped cell.
    int GetCellIndex(int ix, int iy, int iz) const;
    // The clamped cell index ranges of the box between the two corners.
    void GetCellRange(const float* low, const float* high, int& ixMin, int& ixMax, int& iyMin, int& iyMax, int& izMin,
                      int& izMax) const;
    void GetDimensions(int& nx, int& ny, int& nz) const;
    void GetCellSizes(float& dx, float& dy, float& dz) const;
    int GetNumPoints() const;
    int GetNumCells() const { return m_nCells; }

private:
    // The clamped cell along one axis; 0 for an axis without extent.
    int CellOf(float v, float lo, float d, int n) const;
    int CellIndexOf(float x, float y, float z) const;
    // Calls visit(point, squared distance) for the points of the cells the
    // query box overlaps, in the visiting order.
    template <typename Visit>
    void ForEachNear(float x, float y, float z, float radius, Visit&& visit) const;

    // The built points cell by cell: cell c holds m_vPoints[m_vStart[c]] up to
    // (not including) m_vPoints[m_vStart[c + 1]]; empty before Build.
    std::vector<CKP_PointNormal*> m_vPoints;
    std::vector<int> m_vStart;
    // What AddPoint put into each cell (one list a cell once a point is added).
    std::vector<std::vector<CKP_PointNormal*>> m_vAdded;
    CKP_PointNormalCloud* m_pCloud;
    CKP_MathCore m_MathCore;
    int m_nCells = 0;
    int m_nX = 0, m_nY = 0, m_nZ = 0;
    float m_fDX = 0.0f, m_fDY = 0.0f, m_fDZ = 0.0f;
    float m_fBox[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};   // xmin, xmax, ymin, ymax, zmin, zmax
};
