#pragma once
// Indexed point cloud (scene object of kind 17): a list of pointers to
// heap-allocated CORVAPoint records. It either owns its points (deleted by
// the destructor only) or borrows them from another container: algorithms
// collect pointers into a borrowing cloud, run radius queries on it and throw
// it away without touching the points. The search structures (cell grid, hash
// grid, octree) are built on first request, always owned, and never updated:
// a caller that changes the list or moves points calls DeleteGrids before it
// queries again.
//
// Threads: the getters and GetAveragePointDistance fill caches, and queries
// of the structures write their scratch state; one thread per cloud.

#include <cstdint>
#include <string>
#include <vector>

#include "core/CORVAPoint.h"
#include "objects/CORVAObject.h"

class CMathVector;
class CObjPointCloudGrid;
class CObjPointCloudHashGrid;
class CObjPointCloudOctree;

class CObjPointCloud : public CORVAObject {
public:
    // Kind 17, display mode 3. ownsPoints 1: the destructor deletes the
    // points; 0: the cloud only borrows them.
    CObjPointCloud(int id, uint8_t ownsPoints);
    ~CObjPointCloud() override;
    CObjPointCloud(const CObjPointCloud&) = delete;
    CObjPointCloud& operator=(const CObjPointCloud&) = delete;

    int GetNumPoints() const { return static_cast<int>(m_vPoints.size()); }
    CORVAPoint* GetPoint(int index) const { return m_vPoints[static_cast<size_t>(index)]; }
    uint8_t OwnsPoints() const { return m_bOwnsPoints; }

    // New point with `new`; deleted with the cloud only when it owns points.
    void AddNewPoint(float x, float y, float z);
    // Appends the pointer; no copy, no change of ownership.
    CORVAPoint* AddPoint(CORVAPoint* point);
    // Empties the list without deleting any point and resets both cached
    // spacing values; the search structures stay.
    void RemoveAllPoints();
    // Empties the list like RemoveAllPoints; a cloud that owns its points
    // deletes them first.
    void ClearPoints();
    // Entry i of this list := entry i of the other, for every i of this list.
    // The other list must be at least as long (checked: a shorter source
    // changes nothing and returns -1). 0 on success.
    int AssignPointPointers(const CObjPointCloud& other);

    // The existing structure whatever its cell size, else a new one built
    // with `cellSize` (0 = automatic, about ten points per cell).
    CObjPointCloudGrid* GetGrid(float cellSize);
    CObjPointCloudHashGrid* GetHashGrid(float cellSize);
    CObjPointCloudOctree* GetOctree();
    // Deletes the cell grid and the hash grid (the octree stays).
    void DeleteGrids();

    // sqrt(box surface / 2 / n) from the stored bounding box, cached.
    float GetSpacingEstimate();
    // Cached average nearest-neighbour distance, computed when negative;
    // -1 below two points.
    float GetAveragePointDistance();
    // Chord-length parameters of the polyline into `params` (n elements):
    // 0 at the first point, 1 at the last. 0 on success; -1 (params
    // untouched) for fewer than two points, a vector of another size or a
    // polyline of zero length.
    int ComputeChordParameters(CMathVector& params) const;

    // ---- virtual operations -------------------------------------------------

    float Pick(const float* S, const float* D, float tolerance2, int* pnIndex, int* pnElement,
               float* pHitPoint) override;
    // The label argument is ignored: this class draws no label.
    void Draw(int pass, int label) override;
    void GetInfo(std::string& text) override;
    // Record: int32 n, then n x (float x, y, z). Load appends new points and
    // returns false (nothing appended) on a negative count or one the file
    // cannot hold.
    bool Load(CORVAFile& file) override;
    bool Save(CORVAFile& file) override;
    void ComputeBoundingBox() override;

    // ---- drawing and picking helpers (CObjPointCloud_Draw.cpp) ---------------

    // Code 1 (every "DispSampling"-th point) or 2 (every 10th) as GL points.
    void DrawPoints(int code);
    // Open line strip in list order; one point as an enlarged GL point.
    void DrawPolyline();
    // Squared perpendicular distance of P to the ray; -1 when it exceeds the
    // tolerance, else the squared distance from S to the foot point.
    float RayPointTest(const float* P, const float* S, const float* D, float tolerance2) const;

    // ---- data -------------------------------------------------------------------

    std::vector<CORVAPoint*> m_vPoints;
    float m_fSpacingEstimate = -1.0f;
    float m_fAvgPointDistance = -1.0f;

protected:
    CObjPointCloudHashGrid* m_pHashGrid = nullptr;
    CObjPointCloudGrid* m_pGrid = nullptr;
    CObjPointCloudOctree* m_pOctree = nullptr;
    uint8_t m_bOwnsPoints = 1;
};
