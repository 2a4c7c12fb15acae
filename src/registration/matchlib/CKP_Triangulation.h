#pragma once
// Triangulation of a point cloud with one measured normal per point: tangent
// planes of the neighbourhoods (CKP_PointCloud::CalcIsoSurface) give a signed
// distance field, a marching-cubes walk from a few seed cubes through the
// crossed cube faces polygonises it (CKP_Polygonizer), the soup is welded
// (CKP_TriangCloud::MergeClosePoints), holes are closed and stray pieces cut
// away (CheckHoles, CKP_Triangulation_Holes.cpp), single triangles dropped
// and the outer border smoothed.
//
// Members live in: CKP_Triangulation.cpp (pipeline, marching cube, seeds,
// neighbour queries, border and smoothing, array interface),
// CKP_Triangulation_Holes.cpp (hole checker and border repair),
// CKP_Triangulation_Cut.cpp (cut along a closed polyline, deletion of the
// region it bounds, point-normals under a prep line).
//
// One thread per object; a run reports through the monitor's log lines and
// stopwatch and the application's status text and progress.

#include <vector>

#include "core/CORVABase.h"
#include "registration/matchlib/CKP_FIFOQueue.h"
#include "registration/matchlib/CKP_MathCore.h"

class CKP_GridCube;
class CKP_GridHashTable;
class CKP_Point;
class CKP_PointCloud;
class CKP_PointNormalCloud;
class CKP_TriangCloud;
class CKP_Triangle;

// First-in first-out queue of triangles (not owned). Users empty it before it
// ends; the destructor frees the nodes left, never the triangles.
class CKP_TriQueue : public CKP_PointerQueue<CKP_Triangle> {};

class CKP_Triangulation : public CORVABase {
public:
    CKP_Triangulation();
    ~CKP_Triangulation() override;
    CKP_Triangulation(const CKP_Triangulation&) = delete;
    CKP_Triangulation& operator=(const CKP_Triangulation&) = delete;

    // The whole pipeline. Takes over and deletes both input clouds (normals:
    // entry i is the measured normal of point i, or null); result is a new,
    // empty triangle cloud that the caller owns. An empty cloud or fewer than
    // five tangent planes give an empty result and a log line.
    void Triangulate(CKP_PointCloud* points, CKP_TriangCloud* result, float fitPlaneRadius, float calcDistRadius,
                     float cubeSize, CKP_PointCloud* normals);
    // The marching-cube walk over the signed distance of the tangent planes.
    void MarchingCube(CKP_PointNormalCloud* field, CKP_TriangCloud* result, float cubeSize, float calcDistRadius);
    void FindSeedCubes(float cubeSize, int count, CKP_PointNormalCloud* field, CKP_FIFOQueue* queue,
                       CKP_GridHashTable* cubes);

    // The triangle across the edge p0-p1, p1-p2 or p2-p0, null for a free edge.
    CKP_Triangle* GetNeighbour01(CKP_Triangle* triangle) const;
    CKP_Triangle* GetNeighbour12(CKP_Triangle* triangle) const;
    CKP_Triangle* GetNeighbour20(CKP_Triangle* triangle) const;

    void DeleteSingleTriangles(CKP_TriangCloud* cloud, CKP_TriQueue* queue);
    // 0 and the border points in order, or -1 when no border-side triangle
    // has a free edge.
    int FindBorder(CKP_TriangCloud* cloud, CKP_PointCloud* border);
    void SmoothBorder(CKP_TriangCloud* cloud, CKP_PointCloud* border);

    // Array interface: owning input clouds from the arrays (count 0: empty
    // clouds, and TriangulateScaled gives an empty result).
    void SetInput(int count, const float* x, const float* y, const float* z, const float* nx, const float* ny,
                  const float* nz);
    // Radii and cube size as factors of the input's average spacing; 0.
    int TriangulateScaled(float fitFactor, float calcDistFactor, float cubeFactor, int* numTriangles, int* numPoints);
    // Point coordinates and three corner positions per triangle; then the
    // result is deleted.
    void GetResult(float* x, float* y, float* z, int* corners);

    // Steps of the above as operations of their own.
    void GetCubeIndex(CKP_PointNormalCloud* field, const float position[3], float cubeSize, int index[3]) const;
    static bool IsFaceCrossed(float a, float b, float c, float d);
    // The seed scans along one axis from a cube: the seed or null.
    CKP_GridCube* ScanSeedX(CKP_GridHashTable* cubes, int i, int j, int k) const;
    CKP_GridCube* ScanSeedY(CKP_GridHashTable* cubes, int i, int j, int k) const;
    CKP_GridCube* ScanSeedZ(CKP_GridHashTable* cubes, int i, int j, int k) const;
    // Step 2 of FindBorder: false when there is no start pair.
    bool FindBorderStart(CKP_TriangCloud* cloud, CKP_Point** s, CKP_Point** t) const;
    // The next border point from c within one triangle, or null.
    CKP_Point* NextBorderPointInTriangle(CKP_Triangle* triangle, CKP_Point* c) const;
    CKP_Point* NextBorderPoint(CKP_Point* c) const;
    // The smallest shortest side of the point's triangles, -1 when one fails
    // the smoothing check (or the point has none).
    float CheckBorderPoint(CKP_Point* point) const;
    void IndexTriangles(CKP_TriangCloud* cloud) const;

    // Hole checker and border repair (CKP_Triangulation_Holes.cpp).
    // A pending list holds point triples, three entries per triangle.
    using PendingList = std::vector<CKP_Point*>;
    void CheckHoles(CKP_TriangCloud* cloud, CKP_TriQueue* queue);
    void WalkBorder(CKP_Triangle* start, std::vector<int>* triangles, std::vector<CKP_Point*>* points);
    void CloseSmallHole(CKP_TriangCloud* cloud, const std::vector<CKP_Point*>* polygon, PendingList* pending);
    // uv: 2D polygon, all u first, then all v; points: the polygon's points.
    void TriangulateHolePolygon(CKP_TriangCloud* cloud, const std::vector<float>& uv,
                                const std::vector<CKP_Point*>& points, PendingList* pending);
    void AddHoleTriangle(CKP_TriangCloud* cloud, CKP_Point* a, CKP_Point* b, CKP_Point* c, PendingList* pending);
    void AddPendingTriangles(CKP_TriangCloud* cloud, PendingList* pending);
    // Logs every border of at most 49 edges among the triangles not deleted,
    // but the one through `rim`'s free edges: holes left open.
    void ReportOpenHoles(CKP_TriangCloud* cloud, CKP_Triangle* rim);
    void RemoveOutsideTriangles(CKP_TriangCloud* cloud, const std::vector<int>* borderTriangles, CKP_TriQueue* queue);
    void CloseRectangularHole(CKP_TriangCloud* cloud, const std::vector<CKP_Point*>* polygon);
    bool HasOneFreeEdge(CKP_Triangle* triangle) const;
    static bool ShareTriangle3(CKP_Point* a, CKP_Point* b, CKP_Point* c);
    void RankPolygonVertices(const std::vector<float>& uv, int from, int* order) const;
    // Step 1 of WalkBorder without the walk: false when the triangle has no
    // free edge.
    bool FindWalkStart(CKP_Triangle* start, CKP_Point** b, CKP_Point** extra, CKP_Point** next) const;

    // Cut along a closed polyline and points under a prep line
    // (CKP_Triangulation_Cut.cpp). The cut works on a welded triangle cloud:
    // the triangles under a segment's ends get state 5, the strip between
    // them state 2; the states 2, 3 and 5 bound the region DeleteMarkedRegion
    // deletes.
    //
    // 1 when every segment (point i to point (i + 1) mod n) was cut, 0 at the
    // first that fails.
    int CutAlongPolyline(CKP_TriangCloud* cloud, CKP_PointCloud* polyline, float radius);
    // Marks the strip of one segment (the queue is empty again at the end).
    // True without marks for ends whose squared distance is below 0.001 ×
    // the triangle grid's tolerance or that fall onto one foot point; false
    // when an end finds no triangle centroid within 0.25 × radius (or none
    // the cut plane crosses), or when the foot normals leave the plane
    // undefined. Writes every triangle's index.
    bool CutSegment(CKP_TriangCloud* cloud, CKP_Point* a, CKP_Point* b, CKP_TriQueue* queue, float radius);
    // Clears result, then adds the neighbours of the triangle that lie in the
    // slab between the planes through fa and fb perpendicular to d.
    void CollectSlabNeighbours(CKP_Triangle* triangle, const float* fa, const float* fb, const float* d,
                               CKP_TriangCloud* result);
    // Flood fill from the queued triangles up to the marks 2, 3 and 5; the
    // region reached is deleted (RemoveDeletedTriangles, which replaces every
    // triangle and point of the cloud).
    void DeleteMarkedRegion(CKP_TriangCloud* cloud, CKP_TriQueue* queue);
    // True when at least one neighbour query gives null.
    bool HasFreeEdge(CKP_Triangle* triangle) const;
    // Adds point-normals along the closed prep line at steps of 0.5 × spacing
    // where the field has none within 1.42422 × spacing; logs the count.
    void InsertPrepLinePoints(CKP_PointNormalCloud* field, CKP_PointCloud* prepLine, float spacing);

private:
    CKP_MathCore m_KPMath;
    CKP_TriangCloud* m_pScratchCloud;
    CKP_Point* m_pScratchPoint;
    CKP_PointCloud* m_pInputPoints = nullptr;
    CKP_PointCloud* m_pInputNormals = nullptr;
    CKP_TriangCloud* m_pResult = nullptr;
};
