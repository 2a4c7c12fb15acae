#pragma once
// Marching-cubes meshing of one merged range-scan cloud (points with unit
// normals; lengths in millimetres). No full voxel volume is swept: the
// iso-surface is grown cube by cube through a sparse node grid (CMCGrid),
// starting from a few seed cubes on the cloud and following only the cube
// faces that the surface crosses, depth first. A node's value is the signed
// distance of the node to the tangent plane of its nearest cloud point,
// positive where that point's normal points, and never closer to zero than
// 0.005 x cube size. Cubes are triangulated by the classic marching-cubes
// table (CMarchingCubes33) and share the vertices on their common grid edges
// through the grid's edge slots, so no welding pass is needed.
//
// The raw surface is then cleaned: triangles near the borders of holes are cut
// back (the holes are enlarged; the outer border, the longest loop, only on
// request), only the connected part with most triangles survives, and
// triangle fans that hang on the rest through a single vertex are removed.
//
// Tags. During Mesh each raw vertex's tag is its own index, and the cleaning
// copies keep the point records, so every vertex of the result carries its
// index in the raw mesh. Triangle tags: -1 marks a deleted triangle while
// CleanBorders and ClearSingleVertexConnections run; every triangle of the
// result carries -2.
//
// Grid. Node record fields as used here: value = the clamped signed distance;
// x/y/z edge vertex = the mesh vertex on the node's +x/+y/+z grid edge (-1
// none), after Mesh an index into the final mesh (-1 where the vertex was
// removed); weight unused (-1); state 0 new, 1 queued (never reset). Mesh
// hands the grid to the caller on request: the hole filling works on in it.
//
// Created on the stack for one run; user-interface thread. CleanBorders
// measures its border distances on several threads; its result does not
// depend on their number.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/CORVABase.h"
#include "core/CORVAPoint.h"
#include "core/CORVAPt.h"
#include "objects/CORVAMeshTri.h"

class CMCGrid;
struct CMCGridCell;
class CORVAObject;
class CObjPtCloud;
class CObjTriMesh;

class CQRXMeshing : public CORVABase {
public:
    static constexpr int Failure = -1;
    // Tag of a triangle deleted by the cleaning steps, and of a surviving one.
    static constexpr int32_t DeletedTriangleTag = -1;
    static constexpr int32_t KeptTriangleTag = -2;
    // Seed samples taken along the cloud by Mesh.
    static constexpr int SeedSampleCount = 20;
    // The queue of the growth is reserved for this many entries.
    static constexpr int QueueReserve = 100000;
    // Node values are pushed to at least this fraction of the cube size.
    static constexpr float MinimumValueFactor = 0.005f;
    // Growth passes of CleanBorders after its first ring.
    static constexpr int BorderGrowthPasses = 19;
    // Steps of ClearSingleVertexConnections before it gives up.
    static constexpr int SingleVertexSteps = 10;
    // New triangles between two "Building Triangles: %d" status texts.
    static constexpr int StatusTriangleStep = 136;
    // The defaults of the meshing dialog, as multiples of the average point
    // distance.
    static constexpr float DefaultCubeSizeFactor = 1.2f;
    static constexpr float DefaultProjectionRadiusFactor = 2.5f;

    CQRXMeshing();
    ~CQRXMeshing() override;
    CQRXMeshing(const CQRXMeshing&) = delete;
    CQRXMeshing& operator=(const CQRXMeshing&) = delete;

    // ---- entry points -----------------------------------------------------------------

    // Meshes `cloud` (with normals) into the empty `result`: grow, tag the raw
    // vertices, CleanBorders (only for enlargeDistance > 0), KeepLargestPart,
    // ClearSingleVertexConnections, RemapGridVertices, then bounding box, mesh
    // edges and normals of the result. projectionRadius, cubeSize and
    // enlargeDistance in mm. With gridOut the grid passes to the caller (edge
    // slots remapped to `result`), else it is deleted. 0; -1 when no seed is
    // found, when seeds are found but no cube gives a triangle, or when the
    // single-vertex clean-up does not settle (no grid is handed out then).
    int Mesh(CObjPtCloud& cloud, CObjTriMesh& result, float projectionRadius, float cubeSize, float enlargeDistance,
             std::unique_ptr<CMCGrid>* gridOut, bool cleanLargestBorderToo);
    // The meshing command on the selected point clouds: asks cube size and
    // projection radius (multiples of the average point distance) and "Keep
    // old data", then meshes each cloud into a new document mesh ("Error
    // meshing Object %s" for each that fails). 0; -1 when the dialog was
    // cancelled.
    int MeshWithDialog(const std::vector<CORVAObject*>& selection);

    // ---- the growth -------------------------------------------------------------------

    // Creates the grid over the box of the cloud Mesh remembered, widened by
    // sqrt(3) x cube size, and grows the raw mesh from the seeds, last queued
    // first. No result code: a
    // run without a seed releases the grid (GetGrid() null) and leaves `raw`
    // empty.
    void GrowMarchingCubes(CObjTriMesh& raw, float cubeSize, float projectionRadius);
    // Queues up to `count` seed cubes: from `count` evenly spaced cloud points
    // a scan along +x, then along -x, for the first existing node with a
    // crossing face. 0 when at least one was queued, else -1.
    int FindSeedCells(int count, std::vector<int32_t>& queue);
    // The node record, created with its clamped value when missing; null
    // outside the grid or without a cloud point within the projection radius.
    // The pointer holds only until the next node is added.
    CMCGridCell* GetOrCreateNode(int32_t i, int32_t j, int32_t k);
    // Values of the cube's eight corners in corner order (0 where invalid),
    // creating missing nodes; the number of valid corners.
    int GetCornerValues(int32_t i, int32_t j, int32_t k, bool valid[8], float values[8]);
    // All four valid, signs differ, and the gap between the smallest value
    // >= 0 and the largest < 0 at most sqrt(3) x the grid's cell size.
    bool FaceHasCrossing(const float values[4], const bool valid[4]) const;
    // Some face of the cube at (i, j, k), in face order, has a crossing.
    bool CellHasCrossing(int32_t i, int32_t j, int32_t k);
    // Appends one cube's triangles to `mesh`, taking each vertex from the
    // grid edge it lies on (its tag = cube edge 0-11) or adding it there.
    void AddCubeTriangles(CObjTriMesh& mesh, int32_t i, int32_t j, int32_t k, const std::vector<CORVAPt>& cubePoints,
                          const std::vector<CORVAMeshTri>& cubeTriangles);
    // Adds one cube vertex (tag = cube edge 0-11) through the grid's shared
    // edge vertices; its index in `mesh`.
    int32_t AddSharedVertex(CObjTriMesh& mesh, int32_t i, int32_t j, int32_t k, const CORVAPt& point);
    // The value a node at `point` would get (clamped as node values are):
    // 0, or -1 when no cloud point lies within the projection radius.
    int GetSignedDistance(const CORVAPoint& point, float& value);

    // ---- the clean-up -----------------------------------------------------------------

    // Cuts back the triangles whose centroids lie within `distance` of their
    // border loop, starting at the border and growing up to 19 rings inwards;
    // the longest loop only when cleanLargestBorderToo. 0 with the cleaned
    // copy in `result`; -1 when nothing was deleted or distance < 0 (`result`
    // untouched). Deleted triangles of `mesh` get tag -1.
    int CleanBorders(CObjTriMesh& mesh, float distance, bool cleanLargestBorderToo, CObjTriMesh& result);
    // Copies the edge-connected part with most triangles (the first of
    // equal ones) into `result`. 0; -1 for a mesh without triangles.
    int KeepLargestPart(CObjTriMesh& mesh, CObjTriMesh& result);
    // Tags every triangle -2, then removes the smaller fans at vertices where
    // several fans meet, until none is left. 0, or -1 when it has not settled
    // within 10 steps.
    int ClearSingleVertexConnections(CObjTriMesh& mesh, CObjTriMesh& result);
    // Keeps the largest fan around `vertex` (the first of equal ones) and tags
    // the triangles of the other fans -1; the number it tagged.
    int SplitVertexFans(CObjTriMesh& mesh, int32_t vertex);
    // Rewrites the grid's edge slots from raw vertex numbers to the vertices
    // of `final` (found through their tags; -1 for removed ones).
    void RemapGridVertices(const CObjTriMesh& raw, const CObjTriMesh& final);
    // The clean-up steps of Mesh on an existing raw mesh whose vertex tags are
    // their indices, remapping the current grid when there is one.
    int CleanMesh(CObjTriMesh& mesh, float distance, bool cleanLargestBorderToo, CObjTriMesh& result);

    // The grid of the current run (null before a run, after a failed one and
    // after Mesh).
    CMCGrid* GetGrid() const { return m_pGrid.get(); }

private:
    // Node value rule: the nearest cloud point within the projection radius
    // and the clamped signed distance of `p` to its tangent plane.
    bool EvaluateNode(const CORVAPoint& p, float& value) const;
    // Tags the raw vertices with their indices, then the clean-up steps and
    // the remap of Mesh.
    int CleanRawMesh(CObjTriMesh& raw, float distance, bool cleanLargestBorderToo, CObjTriMesh& result);
    void ShowStatus(const char* text) const;

    std::unique_ptr<CMCGrid> m_pGrid;
    // Per emitted cube: mesh vertex of each cube point; in RemapGridVertices
    // the table raw vertex -> final vertex.
    std::vector<int32_t> m_vVertexMap;
    float m_fProjectionRadius = 0.0f;
    CObjPtCloud* m_pCloud = nullptr;
    std::vector<CORVAMeshTri*> m_vTriangleScratch;
};
