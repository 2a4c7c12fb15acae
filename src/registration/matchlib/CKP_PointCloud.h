#pragma once
// The matching library's point cloud: point pointers in insertion order, a
// flag saying whether the cloud deletes them, a stored box, two cached
// spacings and two search structures built on first use (CKP_PointCloudGrid,
// CKP_PointCloudHashGrid).
//
// - The box is what SetBoundingBox or ComputeBoundingBox stored last (all 0
//   before): adding points does not change it. Every extent of a stored box
//   is at least 0.01.
// - The spacings are -1 until computed and reset only by Clear and
//   DeleteAllPoints; AddPoint keeps the cached values.
// - The grids refer to the points that were in the cloud when they were
//   built: adding, clearing or replacing points neither rebuilds nor deletes
//   them. Whoever replaces points deletes the grids first.
// - Indices are checked: an index past the end, or a negative one, throws
//   std::out_of_range. Nothing is caught inside the cloud.
// - A cloud that does not own its points only refers to them; AddPoint and
//   the passes that make new points (GridSample, ReduceToCellMeans) are meant
//   for owning clouds.
//
// Members live in CKP_PointCloud.cpp (list, box, spacings, sample and
// reductions); the tangent-plane passes (CalcIsoSurface…) in
// CKP_TangentPlanes.cpp. One thread per cloud; the grids' radius queries are
// read-only and may run on several threads at once.

#include <vector>

#include "core/CORVABase.h"
#include "objects/CKP_Point.h"
#include "registration/matchlib/CKP_MathCore.h"

class CKP_PointCloudGrid;
class CKP_PointCloudHashGrid;
class CKP_PointNormalCloud;

class CKP_PointCloud : public CORVABase {
public:
    explicit CKP_PointCloud(bool ownsPoints);
    ~CKP_PointCloud() override;
    CKP_PointCloud(const CKP_PointCloud&) = delete;
    CKP_PointCloud& operator=(const CKP_PointCloud&) = delete;

    bool OwnsPoints() const { return m_bOwnsPoints; }

    int GetNumPoints() const { return static_cast<int>(m_vPoints.size()); }
    // Position of point `index` (checked).
    void GetPoint(int index, float& x, float& y, float& z) const;
    // The point object at `index` (checked).
    CKP_Point* GetPointObject(int index) const;
    // Creates a point without a triangle list at (x, y, z) and appends it.
    CKP_Point* AddPoint(float x, float y, float z);
    // Appends the object itself (no copy).
    void AddPointObject(CKP_Point* point) { m_vPoints.push_back(point); }
    // Empties the list, deleting nothing; both spacings -1.
    void Clear();
    // Deletes every point object whatever the ownership flag and empties the
    // list; both spacings -1.
    void DeleteAllPoints();
    // Entry i becomes entry i of `source` for every i of this cloud (throws
    // when `source` has fewer entries).
    void CopyPointPointers(const CKP_PointCloud* source);
    void ReverseOrder();

    void GetBoundingBox(float& xmin, float& xmax, float& ymin, float& ymax, float& zmin, float& zmax) const;
    // Stores the box; an axis whose extent is below 0.01 becomes min - 0.01
    // to max + 0.01.
    void SetBoundingBox(float xmin, float xmax, float ymin, float ymax, float zmin, float zmax);
    // The widening of SetBoundingBox on a box (xmin, xmax, ymin, ymax, zmin,
    // zmax), for the grids over boxes that no cloud stored.
    static void WidenBox(float box[6]);
    // The points' minimum and maximum, stored through SetBoundingBox (an
    // empty cloud stores the box around the origin).
    void ComputeBoundingBox();

    // The cell grid, built on first use with the automatic layout.
    CKP_PointCloudGrid* GetGrid();
    // The cell grid, built on first use with cubic cells of `cellSize`.
    CKP_PointCloudGrid* GetGridWithCellSize(float cellSize);
    // The hash grid, built on first use with `cellSize`; an existing one is
    // returned whatever its cell size.
    CKP_PointCloudHashGrid* GetHashGrid(float cellSize);
    void DeleteGrid();
    void DeleteHashGrid();

    // sqrt((dz dx + dy dx + dz dy) / n) over the stored box, cached.
    float GetRoughSpacing();
    // Mean nearest-neighbour distance, cached; -1 (not cached) for fewer than
    // two points.
    float GetAverageSpacing();

    // Appends about `wanted` evenly spread new points to `sample` (an owning
    // cloud), one per chosen hash-grid cell; keeps the hash grid.
    void GridSample(CKP_PointCloud* sample, int wanted);
    // One existing point per hash-grid cell (the nearest to the cell's mean)
    // into the non-owning `reduced`, which gets their box; deletes the hash
    // grid.
    void ReduceToCellPoints(CKP_PointCloud* reduced, float cellSize);
    // A new point at each cell's mean into the owning `reduced`, which gets
    // their box; deletes the hash grid.
    void ReduceToCellMeans(CKP_PointCloud* reduced, float cellSize);
    // Logs the points under `name`.
    void PrintElements(const char* name);

    // Tangent planes of the cloud's neighbourhoods (CKP_TangentPlanes.cpp).
    void CalcIsoSurface(CKP_PointNormalCloud* planes, float r, CKP_PointCloud* normals);
    void CalcIsoSurfaceSampled(CKP_PointNormalCloud* planes, float r, int step);
    void CalcIsoSurfaceUnoriented(CKP_PointNormalCloud* planes, float r);

private:
    CKP_PointCloudHashGrid* m_pHashGrid = nullptr;
    CKP_PointCloudGrid* m_pGrid = nullptr;
    std::vector<CKP_Point*> m_vPoints;
    bool m_bOwnsPoints;
    float m_fBox[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};   // xmin, xmax, ymin, ymax, zmin, zmax
    float m_fRoughSpacing = -1.0f;
    float m_fAverageSpacing = -1.0f;

public:
    // The library's helpers (it hides CORVABase's geometry math core inside
    // the cloud's passes).
    CKP_MathCore m_MathCore;
};
