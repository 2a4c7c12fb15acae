#pragma once
// The older sparse voxel grid, kept for the older wax-layer tool: the
// records, chains and tables of CORVAExtMCGrid (same members, same order,
// without the unit-cube template), with its own scan conversion (meshes and
// spheres only, on one thread, every hit kept), its own Booleans (the
// states are carried along the walk, never looked up again at a column
// change) and its own dual marching cubes (an edge point on every crossed
// edge, unclamped vertices, quads on one thread, no subdivision, triangle
// tags 0). The operations the generations share give the results of the
// current grid's.
//
// Edge values, edge ids (3 x store position + axis), the hash chains, the
// order chain and vertexCubes are as in CORVAExtMCGrid.
//
// Threads: one thread at a time per grid, also for the const operations
// (those shared with the current generation lend the grid's records to it
// for the call); lookups alone may run side by side.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/CORVABase.h"
#include "objects/CObjPtCloud.h"
#include "volume/grids/CORVAExtMCGrid.h"

class CORVAObject;
class CORVAPt;
class CObjTriMesh;

class CORVAExtMCGridOld : public CORVABase {
public:
    static constexpr int32_t DefaultHashDim = 64;
    static constexpr size_t ReservedVoxels = 2000000;

    CORVAExtMCGridOld();
    // Copies every member, the work list and the reference mesh (the same
    // mesh, not a copy) included.
    CORVAExtMCGridOld(const CORVAExtMCGridOld& other);
    CORVAExtMCGridOld& operator=(const CORVAExtMCGridOld& other);
    // The reference mesh belongs to the grid's user.
    ~CORVAExtMCGridOld() override;

    // As CORVAExtMCGrid::Reset: cell size, tolerance (0.01 x cell size) and
    // index box; the store, chains, normal cloud, vertexCubes and edgePoints
    // emptied; work list, head and reference mesh kept.
    void Reset(float cellSize, int32_t minX, int32_t minY, int32_t minZ, int32_t countX, int32_t countY,
               int32_t countZ);
    CExtMCVoxel* FindOrAddVoxel(int32_t x, int32_t y, int32_t z, bool& added);
    CExtMCVoxel* FindVoxel(int32_t x, int32_t y, int32_t z);
    const CExtMCVoxel* FindVoxel(int32_t x, int32_t y, int32_t z) const;
    CExtMCVoxel* GetVoxel(int32_t position);
    const CExtMCVoxel* GetVoxel(int32_t position) const;
    // The nearest voxel before (x, y, z) in (x, y, z) order inside the index
    // box (see CORVAExtMCGrid::FindPreviousVoxel).
    const CExtMCVoxel* FindPreviousVoxel(int32_t x, int32_t y, int32_t z) const;
    int32_t HashIndex(int32_t x, int32_t y, int32_t z) const;
    int32_t GetNumVoxels() const { return static_cast<int32_t>(voxels.size()); }

    // Scan conversion of a closed mesh with outward normals or a sphere;
    // other objects leave an empty grid. The index box reaches one cell below
    // the object's box and at least two beyond it. Every hit flips the side
    // (two overlapping shells in one mesh: their common inside reads
    // outside); triangle tags are the same afterwards; workList holds every
    // voxel position in order.
    void ScanConvertObject(CORVAObject* object, float cellSize);
    void RescanMesh(CObjTriMesh& mesh, const CORVAExtMCGridOld& seed);
    static void IntersectLineSphere(const float* origin, const float* direction, const float* centre, float radius,
                                    CObjPtCloud& hits);
    void SmoothHitNormals(CObjTriMesh& mesh, CObjPtCloud& hits, int32_t first);
    // Vertex tags interpolated from referenceMesh (-1 where no triangle lies
    // within maxDistance or a corner is untagged); colours stay.
    void TransferVertexTags(CObjTriMesh& mesh, float maxDistance);

    // Booleans, in place, the other grid's voxel (i, j, k) meeting this
    // grid's (i + dx, j + dy, k + dz); copied crossing points move with their
    // voxels. Both return 0 and log "Changed: ..., tot: ...".
    int UniteGrid(int32_t dx, int32_t dy, int32_t dz, const CORVAExtMCGridOld& other);
    // This grid minus the other grid.
    int CombineGrid(int32_t dx, int32_t dy, int32_t dz, const CORVAExtMCGridOld& other);
    int ReplaceRegion(const CORVAExtMCGridOld& other);

    // Adds to this grid the part of the tool (at the cell offset) minus the
    // reference volume whose lowest point along the direction lies highest;
    // the whole tool when one part is left after the size filter (an empty
    // reference included), nothing when none. -1 (this grid unchanged) when
    // the difference cannot be meshed, else the union's result.
    int DifferenceSplitUnion(int32_t dx, int32_t dy, int32_t dz, const CORVAExtMCGridOld& reference,
                             const CORVAExtMCGridOld& tool, const float* direction);
    // Splits the mesh into parts joined through shared vertices and drops
    // those of at most SmallPartLimit triangles or vertices: 0 when none is
    // left, 1 when one is (the mesh unchanged), else the number left, the
    // mesh then replaced by the part whose lowest vertex along the direction
    // lies highest (the earlier on ties), each vertex tagged with the index
    // of the input mesh's vertex nearest to it; its grids and cached edge
    // lengths are dropped.
    unsigned SplitAndSelectPart(CObjTriMesh& mesh, const float* direction);
    // Rebuilds this grid from the source grid's voxels at the eight corners
    // of each part vertex's cube (source vertexCubes at the vertex's tag),
    // with their values and crossing points; the order chain threads the
    // voxels of the index box.
    void BuildPartialVolume(const CORVAExtMCGridOld& source, const CObjTriMesh& part);
    static constexpr int SmallPartLimit = 50;

    // Tool sweeps along a curve (its points the tool positions) with a local
    // update of the work mesh, whose vertices vertexCubes must describe
    // (-1, nothing changed, otherwise). Each point's cell offset is its
    // coordinates over the cell size rounded half away from zero; the region
    // box is the tool's box widened by the smallest and largest offsets. The
    // mesh's triangles from cubes inside the box's inner region are replaced
    // by those of a re-meshing of the box, appended unwelded; the box is
    // meshed first, so a failed meshing ("Meshing partial volume failed!",
    // -1) leaves the mesh as it was. A failed Boolean gives -1.
    //
    // Subtraction: the tool (minus the protected grid, when it has voxels)
    // at every offset; the inner triangles go at once, the last moved into
    // each gap, the crease tables kept in step; the patch takes its vertex
    // tags from referenceMesh (within 0.002) when it is set.
    int SubtractAlongCurveAndUpdateMesh(const CORVAExtMCGridOld& tool, const CObjPtCloud& curve,
                                        const CORVAExtMCGridOld& protectedGrid, CORVAExtMCGridOld& scratch,
                                        CObjTriMesh& mesh);
    // Union: the tool swept along the curve, added by DifferenceSplitUnion
    // at the first point's offset.
    int UniteAlongCurveAndUpdateMesh(const CORVAExtMCGridOld& reference, const CORVAExtMCGridOld& tool,
                                     const CObjPtCloud& curve, CORVAExtMCGridOld& scratch, const float* direction,
                                     CObjTriMesh& mesh);
    // Smooths the surface in the closed cell box: its mesh's vertices within
    // the radius of the box centre by ten Laplacian passes, rescanned with
    // this grid's sides as the rays' start and written back by
    // ReplaceRegion (the rescanned mesh added to the document, hidden).
    int SmoothRegion(int32_t x0, int32_t x1, int32_t y0, int32_t y1, int32_t z0, int32_t z1, float radius,
                     CORVAExtMCGridOld& scratch);
    // Without a smoothing of its own: changes nothing and returns -1.
    int SmoothAlongCurveAndUpdateMesh(const CObjPtCloud& curve, float radius, CORVAExtMCGridOld& scratch,
                                      CObjTriMesh& mesh);

    // Dual marching cubes (CORVAExtMCGridOld_DMC.cpp) into an empty mesh (-1
    // otherwise, or when memory ran out). Vertex tags: the group's cube-edge
    // bits, plus CORVAExtMCGrid::FeatureVertexFlag; triangle tags 0.
    // Rebuilds vertexCubes and leaves the voxels' scratch fields changed.
    // Orders do not depend on the thread count.
    int MeshDualMarchingCubes(CObjTriMesh& mesh);
    // An edge point on every crossed edge (both voxels exist, their sides
    // differ), in store order, x before y before z per voxel: at the lower
    // node + |edge value| along the axis, the normal of the edge's crossing
    // point, else of the voxel's edge point made before it, else zero; tag =
    // edge id. Per axis, the lower voxels' store positions. 0, or -1 when memory
    // ran out.
    int ComputeEdgePoints(CObjPtCloud& points, std::vector<int32_t>& xList, std::vector<int32_t>& yList,
                          std::vector<int32_t>& zList) const;
    // The least-squares point of the group's planes about their centroid m
    // (dgelss, rcond 0.1), neither clamped nor corrected: 0 with the
    // position, -1 (position untouched) when the solver failed.
    int SolveDualVertex(const CObjPtCloud& group, float position[3], std::vector<double>& work) const;
    // The sample of ten by ten points on each face of the cube shrunk by a
    // hundredth of a cell (z faces, then x, then y) with the least sum of
    // squared plane distances to the group; corner: the cube's minimum
    // corner in, the best sample out.
    void SearchCubeFaces(const CObjPtCloud& group, float corner[3]) const;
    // True when no corner of the quad is reflex seen from the outside and
    // the inside voxel's nodes (CORVAExtMCGrid::ClassifyQuadCorners).
    bool HasNoReflexCorner(const float* const corners[4], const float outsideNode[3], const float insideNode[3]) const;

    // The quads of the listed cubes (i, j, k triples; firstVertex: per cube
    // its first vertex in the mesh, -1 for none), pass by pass (x, y, z
    // edges), each in the order the cube list first reaches its edge; the
    // voxels' scratch fields hold the quads' places afterwards.
    void BuildDualQuads(const CObjTriMesh& mesh, const std::vector<int32_t>& cubes,
                        const std::vector<int32_t>& firstVertex, std::vector<CORVAExtMCGrid::DualQuad>& quads);
    // Two triangles per complete quad (fold, feature and smallest-angle
    // rules for the diagonal), tag 0 and a zero normal, appended to the mesh.
    // 0, or -1 (triangles unchanged) when memory ran out.
    int TriangulateDualQuads(const std::vector<CORVAExtMCGrid::DualQuad>& quads, CObjTriMesh& mesh) const;

    // Shared with the current generation.
    void CollectSurfaceCubes(const std::vector<int32_t>& xList, const std::vector<int32_t>& yList,
                             const std::vector<int32_t>& zList, std::vector<int32_t>& cubes) const;
    static void ComputeCornerSigns(const CExtMCVoxel* const corners[8], float signs[8]);
    void GatherGroupEdgePoints(int32_t edgeMask, int32_t i, int32_t j, int32_t k, const std::vector<int32_t> maps[3],
                               const CObjPtCloud& points, std::vector<CORVAPt>& group) const;
    // The groups of a cube (values > 0 outside): per polygon its edge bits in
    // the record's tag; the number of polygons.
    int GetCubePolygons(const float values[8], CORVAPt polygons[4]) const;
    static bool HasFeatureNormals(const CObjPtCloud& cloud);
    int MeshMarchingCubes(CObjTriMesh& mesh);
    void CopySubGrid(int32_t i0, int32_t i1, int32_t j0, int32_t j1, int32_t k0, int32_t k1,
                     CORVAExtMCGridOld& target) const;
    int FindNextOrderedVoxel(const CExtMCVoxel* from, int32_t i, int32_t j, int32_t k, int32_t& x, int32_t& y,
                             int32_t& z) const;

    float cellSize = 1.0f;
    float tolerance = 0.01f;
    int32_t minX = 0, minY = 0, minZ = 0;
    int32_t countX = 0, countY = 0, countZ = 0;
    std::vector<CExtMCVoxel> voxels;
    std::vector<int32_t> hashHeads;
    int32_t hashSize = DefaultHashDim * DefaultHashDim * DefaultHashDim;
    int32_t hashDim = DefaultHashDim;
    std::vector<int32_t> workList;
    CObjPtCloud normalCloud;
    std::vector<int32_t> vertexCubes;
    int32_t headX = -1, headY = -1, headZ = -1;
    std::vector<int32_t> edgePoints;
    // Not owned; set by the grid's user.
    CObjTriMesh* referenceMesh = nullptr;
};
