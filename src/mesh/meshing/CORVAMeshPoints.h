#pragma once
// Meshes made from ordered scan clouds. A scanner cloud keeps every point's
// raster column and row in its tag (column in the low, row in the high 16
// bits) and the raster width and height in the cloud's raster size word; the
// points are laid onto a CORVAPixelArray and the cells of each pair of
// consecutive rows are joined into triangles, with a per-triangle limit on
// the slope or the length of the edges. A cloud without raster indices gets
// them from the order in which the scanner delivered its points.
//
// Created on the stack for one operation; the options may be set between
// construction and call. One thread.
//
//   CORVAMeshPoints mesher;
//   mesher.ShowProgress = 0;
//   if (mesher.MeshGridCloud(cloud, mesh, true, -1.0f, false) != 0) ...   // no raster: mesh unchanged
//
// It also meshes unordered clouds through their implicit surface (tangent
// planes, their normals oriented along a spanning tree, the signed distance
// to the nearest plane on a sparse node grid, marching cubes walking from
// seed cubes). Those members need the node grid of the volume library and
// are defined there, in volume/grids/CORVAMeshPoints_Implicit.cpp: a program
// that calls them links the volume library.

#include <cstdint>
#include <vector>

#include "core/CORVABase.h"
#include "objects/CObjPtCloud.h"

class CMCGrid;
class CORVACloudGrid;
struct CMCGridCell;
class CObjTriMesh;
class CORVAObject;
class CORVAPixelArray;
class CORVAMeshTri;
class CORVAPt;

class CORVAMeshPoints : public CORVABase {
public:
    CORVAMeshPoints();
    ~CORVAMeshPoints() override;
    CORVAMeshPoints(const CORVAMeshPoints&) = delete;
    CORVAMeshPoints& operator=(const CORVAMeshPoints&) = delete;

    // Percentage range over which a long operation moves the progress bar.
    int32_t ProgressStart = 0;
    int32_t ProgressEnd = 100;
    // 1: report progress through the status services; 0: silent.
    uint8_t ShowProgress = 1;
    // What the triangle limit of TriangulatePixelArray measures: 1 the
    // slope of the edges against the x-y plane, 0 their length.
    uint8_t LimitBySlope = 1;

    // ---- pixel-array meshing (CORVAMeshPoints_PixelArray.cpp) --------------------------------------

    // Appends the raster's points as vertices (copies, in the order a cell
    // first reaches them) and the cells' triangles to the mesh; returns 0.
    // Slope mode: `maxEdge` is the largest allowed tangent of an edge's
    // inclination (negative: no limit). Length mode: the largest allowed edge
    // length (negative: no limit). A point of a cell with three or four
    // corners becomes a vertex even when all its triangles fail the limit.
    // Triangles get zero normals and tag 0; edges, normals and box are left.
    int TriangulatePixelArray(const CORVAPixelArray& array, CObjTriMesh& mesh, float maxEdge);
    // The raster of the cloud (its own indices, or with `indexed` false
    // indices assigned from the scan order) meshed with the limit, every
    // triangle's winding reversed with `flip`, then edges, normals without
    // creases and the box. 0, or -1 with the mesh as it was when the raster
    // cannot be built.
    int MeshGridCloud(CObjPtCloud& cloud, CObjTriMesh& mesh, bool indexed, float maxEdge, bool flip);
    // Gives every point of a cloud in scan order a packed raster position and
    // the cloud its raster size; `spacing` becomes the cloud's average point
    // distance. -1, with the tags, the raster size and `spacing` as they
    // were, when the cloud has fewer than 13 points, no usable grid
    // directions, or positions that do not fit 16-bit columns and rows.
    int AssignGridIndices(CObjPtCloud& cloud, float& spacing);
    // Fills the empty `result` with the cloud smoothed in (2·halfSize+1)²
    // windows (mean z) and thinned to every `skip`-th column and row. 0, or
    // -1 (result unchanged) when the raster cannot be built.
    int PreprocessGridCloud(CObjPtCloud& cloud, CObjPtCloud& result, int32_t halfSize, int32_t skip, bool indexed);
    // Drops points whose x or y jumps by more than `maxJump` against both
    // row neighbours or both column neighbours. Nothing happens for a
    // negative `maxJump` or a cloud without a raster.
    void RemoveGridCloudSpikes(CObjPtCloud& cloud, float maxJump);

    // "Mesh Pixelarray" and "Preprocess Pixelarray" on the selected clouds.
    void OnMeshPixelArray(const std::vector<CORVAObject*>& objects);
    void OnPreprocessPixelArray(const std::vector<CORVAObject*>& objects);

    // ---- implicit-surface meshing (volume/grids/CORVAMeshPoints_Implicit.cpp) ----------------------
    // Radii and the cube size are lengths; the run is sequential apart from
    // the loops of the tangent planes and the neighbourhood graph, whose
    // results do not depend on the thread count. One cloud gives one mesh on
    // every run.

    // "Mesh Cloud" (32885): "Mesh Unstructured Points" with the factors of
    // each cloud's average point distance, then one mesh per selected cloud
    // ("Meshed", display mode 12) in the undo step "Mesh". A failed run adds
    // an empty mesh; Escape during a run leaves that cloud as it was and adds
    // nothing for it.
    void OnMeshCloudImplicit(const std::vector<CORVAObject*>& objects);
    // The whole pipeline into the empty mesh: tangent planes, Riemannian
    // graph, spanning tree, oriented normals, marching, outward orientation,
    // edges and normals. The mesh stays empty when it fails (no tangent
    // plane, no seed cube, a cube size that is not positive or radii that are
    // not finite). Escape in the graph or the tree throws CCancelException
    // with the mesh emptied and the scratch data freed.
    void MeshImplicitSurface(CObjPtCloud& cloud, CObjTriMesh& mesh, float riemannRadius, float planeRadius,
                             float projectionRadius, float cubeSize, float smoothing);
    // Fills `tangentPlanes` (emptied first by the caller) with one point per
    // input point whose neighbourhood within planeRadius holds 3 points or
    // more: moved toward the neighbourhood's centroid by `smoothing` (0 stays,
    // 1 on the centroid), normal the fitted plane's, default colour, tag 0;
    // the input's box and average point distance are copied.
    void CalcIsoSurface(CObjPtCloud& cloud, float planeRadius, CObjPtCloud& tangentPlanes, float smoothing);
    // Marching cubes from the seed cubes over the oriented tangent planes held
    // by the mesher into the mesh; the node grid lives for this call only.
    void RunMarchingCubes(CObjTriMesh& mesh, float cubeSize, float projectionRadius);

    // Node values closer to 0 than 0.005 cell sizes are pushed away from it:
    // [-0.005 c, 0) to -0.005 c, [0, 0.005 c] to +0.005 c.
    static float PushFromZero(float value, float cellSize);
    // A face with four valid corners, both signs, and at most sqrt(3) cell
    // sizes between the smallest non-negative and the largest negative value.
    static bool FaceCrossed(const float values[4], const uint8_t valid[4], float cellSize);
    // The tangent point that seed j (0 to 19) starts from among n: min(trunc(n
    // / 21 x j), n - 1); -1 when there is none (n < 1).
    static int32_t SeedTangentPoint(int32_t n, int j);

private:
    // The Riemannian graph over the tangent planes, its spanning tree and the
    // normals oriented along it (nothing without tangent planes).
    void OrientTangentPlanes(float riemannRadius);
    // ---- inside the marching (the grid exists) ----
    int FindSeedCells(int count, std::vector<int32_t>& stack);
    int GetCubeCornerValues(int32_t i, int32_t j, int32_t k, uint8_t valid[8], float values[8]);
    bool IsFaceCrossed(const float values[4], const uint8_t valid[4]) const;
    bool IsCubeCrossed(int32_t i, int32_t j, int32_t k);
    // The node's record with its value (created on first use), or null when
    // the node lies outside the grid or no tangent point is near it.
    CMCGridCell* GetNodeCell(int32_t i, int32_t j, int32_t k);
    void AddCubeTriangles(CObjTriMesh& mesh, int32_t i, int32_t j, int32_t k,
                          const std::vector<CORVAMeshTri>& triangles, const std::vector<CORVAPt>& points);

    // Triangles of one pair of rows (upper, lower), with the row-index vectors.
    void TriangulateRowPair(const std::vector<CORVAPt*>& upper, const std::vector<CORVAPt*>& lower, CObjTriMesh& mesh,
                            float limit);
    void AddCellTriangle(CORVAPt* p1, int32_t* index1, CORVAPt* p2, int32_t* index2, CORVAPt* p3, int32_t* index3,
                         CObjTriMesh& mesh, float limit);
    bool PassesLimit(const CORVAPt& p1, const CORVAPt& p2, const CORVAPt& p3, float limit) const;

    // The implicit-surface mesher's state: its node grid (owned while it
    // runs, null otherwise), the cube-local vertex map, the projection
    // radius and the tangent-plane cloud.
    CMCGrid* m_pMCGrid = nullptr;
    std::vector<int32_t> m_vCubeVertices;
    float m_fProjectionRadius = 0.0f;
    CObjPtCloud m_TangentPlanes;
    // The tangent planes' search grid while the marching runs (owned by the cloud).
    const CORVACloudGrid* m_pPlaneGrid = nullptr;

    // Triangulation state, valid only during TriangulatePixelArray: the
    // vertices emitted so far, and per raster column the vertex already given
    // to the point of the upper and of the lower row (-1: none yet).
    int32_t m_nVertexCount = 0;
    std::vector<int32_t> m_vUpperIndex;
    std::vector<int32_t> m_vLowerIndex;
};
