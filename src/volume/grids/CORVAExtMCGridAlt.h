#pragma once
// The alternative sparse voxel grid: the records of CORVAExtMCGrid, anchored
// at a floating minimum point with cell coordinates running from 0 over the
// whole box (voxel (i, j, k) sits at minPt + (i, j, k) x cellSize). Every
// lookup tests the box first: a cell outside it holds no voxel and cannot
// receive one.
//
// Beside the current generation it keeps its own, simpler ways: scan
// conversion on one thread with every ray hit kept, a subtraction that walks
// every voxel of both grids, and a dual marching cubes mesher that takes its
// edge points from the edge values, clamps its vertices to half a cell
// around the cube centre and never subdivides.
//
// Operations run on the calling thread, except the parallel stages of the
// two meshers, which only read the grid. Orders never depend on the thread
// count.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "core/CORVABase.h"
#include "core/CORVAPt.h"
#include "objects/CObjPtCloud.h"
#include "volume/grids/CORVAExtMCGrid.h"

class CORVAObject;
class CObjTriMesh;

class CORVAExtMCGridAlt : public CORVABase {
public:
    static constexpr int32_t DefaultHashDim = 64;
    static constexpr size_t ReservedVoxels = 2000000;

    // An empty grid: cell size 1, all chain heads -1, room for ReservedVoxels.
    CORVAExtMCGridAlt();
    ~CORVAExtMCGridAlt() override;
    CORVAExtMCGridAlt(const CORVAExtMCGridAlt&) = delete;
    // Copies every member, the work list and the reference mesh pointer included.
    CORVAExtMCGridAlt& operator=(const CORVAExtMCGridAlt& other);

    // Cell size, minimum point and counts; tolerance 0.01 x cell size; empties
    // the voxel store, the normal cloud, vertexCubes and edgePoints and frees
    // every chain head. The work list and the head coordinates stay.
    void Reset(float cellSize, const float* minPt, int32_t countX, int32_t countY, int32_t countZ);

    bool InBox(int64_t x, int64_t y, int64_t z) const
    {
        return x >= 0 && x < countX && y >= 0 && y < countY && z >= 0 && z < countZ;
    }
    // Chain bucket of a cell inside the box: the low six bits of each coordinate.
    int32_t HashIndex(int32_t x, int32_t y, int32_t z) const;
    // Nothing outside the box.
    CExtMCVoxel* FindVoxel(int32_t x, int32_t y, int32_t z);
    const CExtMCVoxel* FindVoxel(int32_t x, int32_t y, int32_t z) const;
    // A new voxel (values 0, unlinked in the order) appended to the store and
    // to the end of its chain when there is none; outside the box nothing is
    // added, added is false and the result null.
    CExtMCVoxel* FindOrAddVoxel(int32_t x, int32_t y, int32_t z, bool& added);
    // Null when the position is negative or not below the voxel count.
    CExtMCVoxel* GetVoxel(int32_t position);
    const CExtMCVoxel* GetVoxel(int32_t position) const;
    int32_t GetNumVoxels() const { return static_cast<int32_t>(voxels.size()); }
    int32_t PositionOf(const CExtMCVoxel* v) const { return v ? static_cast<int32_t>(v - voxels.data()) : -1; }
    // The nearest voxel before (x, y, z) in (x, y, z) order, as a walk back
    // from (x, y, z) clamped to the box's last cell, z first, down to
    // (0, 0, 0) would meet it; the start cell itself is never returned.
    const CExtMCVoxel* FindPreviousVoxel(int32_t x, int32_t y, int32_t z) const;
    // From the voxel (from the head when null, or when the head is outside
    // the box: -1) along the order links: 0 with the coordinates of the first
    // voxel after (i, j, k) in (x, y, z) order, -1 when the list ends.
    int FindNextOrderedVoxel(const CExtMCVoxel* from, int32_t i, int32_t j, int32_t k, int32_t& x, int32_t& y,
                             int32_t& z) const;
    // Unlinks the voxel from its chain and moves the last record into its
    // place: 0, or -1 outside the box or without a voxel. Order links,
    // edgePoints and normal-cloud tags are left as they are (the moved
    // record's references go stale); a broken chain logs
    // "Error deleting voxel!\n" and stops there.
    int RemoveVoxel(int32_t x, int32_t y, int32_t z);

    // Scan conversion (CORVAExtMCGridAlt_Scan.cpp) of a closed mesh with
    // outward normals or a sphere; any other kind leaves the grid empty.
    // Triangle tags of a mesh are the same afterwards.
    void ScanConvertObject(CORVAObject* object, float cellSize);
    void SmoothHitNormals(CObjTriMesh& mesh, CObjPtCloud& hits, int32_t first) const;
    // Vertex tags from the reference mesh (nearest triangle within 0.002).
    void TransferVertexTags(CObjTriMesh& mesh);

    // This grid minus the other, whose voxel (i, j, k) meets this grid's cell
    // (i + dx, j + dy, k + dz) (CORVAExtMCGridAlt_Combine.cpp). Returns 0.
    int32_t CombineGrid(int32_t dx, int32_t dy, int32_t dz, const CORVAExtMCGridAlt& other);
    // Subtracts the tool at every curve point and replaces the mesh's
    // triangles of the changed cells by a re-meshing of them. The mesh is
    // the one last made from this grid by MeshDualMarchingCubes.
    int32_t SubtractAlongCurveAndUpdateMesh(const CORVAExtMCGridAlt& tool, CObjPtCloud& curve,
                                            CORVAExtMCGridAlt& scratch, CObjTriMesh& mesh);
    // The same, the tool first cut by the protected grid at every point.
    int32_t SubtractAlongCurveAndUpdateMesh(const CORVAExtMCGridAlt& tool, CObjPtCloud& curve,
                                            const CORVAExtMCGridAlt& protectedGrid, CORVAExtMCGridAlt& scratch,
                                            CObjTriMesh& mesh);

    // Dual marching cubes (CORVAExtMCGridAlt_DMC.cpp). The mesh must be empty
    // (-1 otherwise). Vertex tags: the edge mask of the vertex's group;
    // triangle tags 0. Rebuilds vertexCubes. -1 when a parallel stage failed.
    int32_t MeshDualMarchingCubes(CObjTriMesh& mesh);
    // Marching cubes: the mesh must be empty; 0, or -1.
    int32_t MeshMarchingCubes(CObjTriMesh& mesh);

    // One crossed grid edge's quad: the dual vertices of the four cubes
    // around it (-1 where a cube gave none), counter-clockwise seen from outside.
    struct DualQuad {
        int32_t v[4] = {-1, -1, -1, -1};
    };
    // Every crossed edge (both ends exist, signs differ), in store order and
    // x, y, z per voxel: a point where the edge value puts the crossing, with
    // the recorded crossing's normal (else the voxel's previous point's, else
    // zero); tag = edge id. Per axis the lower voxels. 0, or -1.
    int ComputeEdgePoints(CObjPtCloud& points, std::vector<int32_t>& xList, std::vector<int32_t>& yList,
                          std::vector<int32_t>& zList) const;
    // The four cubes around every listed edge, each once, in the order the
    // lists first reach them; cubes whose minimum corner lies outside the box
    // are left out. The grid is not touched.
    void CollectSurfaceCubes(const std::vector<int32_t>& xList, const std::vector<int32_t>& yList,
                             const std::vector<int32_t>& zList, std::vector<int32_t>& cubes) const;
    static void ComputeCornerSigns(const CExtMCVoxel* const corners[8], float signs[8]);
    // The groups of the cube's configuration as records (tag = edge mask,
    // position = the cube centre); the number of groups.
    int GetCubePolygons(int32_t i, int32_t j, int32_t k, const float signs[8], CORVAPt polygons[4]) const;
    void GatherGroupEdgePoints(int32_t edgeMask, int32_t i, int32_t j, int32_t k, const std::vector<int32_t> maps[3],
                               const CObjPtCloud& points, std::vector<CORVAPt>& group) const;
    // Vertex of a group in the cube with centre `centre`: 0 centroid of a
    // flat group, 1 least-squares point (clamped to half a cell), 2 the
    // centre (no points), -1 the centre after a solver failure.
    int PlaceDualVertex(const std::vector<CORVAPt>& group, const float centre[3], float position[3],
                        std::vector<double>& work) const;
    // Quads of the crossed edges of the x, then y, then z lists.
    void BuildDualQuads(const CObjTriMesh& mesh, const std::vector<int32_t>& cubes,
                        const std::vector<int32_t>& firstVertex, std::vector<DualQuad>& quads);
    int TriangulateDualQuads(const std::vector<DualQuad>& quads, CObjTriMesh& mesh) const;

    float cellSize = 1.0f;
    float tolerance = 0.01f;
    float minPt[3] = {0.0f, 0.0f, 0.0f};
    int32_t countX = 0, countY = 0, countZ = 0;
    std::vector<CExtMCVoxel> voxels;
    std::vector<int32_t> hashHeads;
    int32_t hashSize = DefaultHashDim * DefaultHashDim * DefaultHashDim;
    int32_t hashDim = DefaultHashDim;
    std::vector<int32_t> workList;
    // Surface crossings; tag = 3 x voxel position + axis.
    CObjPtCloud normalCloud;
    // Three per mesh vertex.
    std::vector<int32_t> vertexCubes;
    int32_t headX = -1, headY = -1, headZ = -1;
    // Three per voxel, -1 = no crossing point.
    std::vector<int32_t> edgePoints;
    // Not owned; the source of vertex tags. Set by the grid's user.
    CObjTriMesh* referenceMesh = nullptr;

    // Store positions of the voxels inside the box in (x, y, z) order.
    std::vector<int32_t> OrderedPositions() const;
    // Links the voxels in (x, y, z) order from the head (-1 when empty) and
    // leaves their positions in that order in workList.
    void BuildOrder();
    // edgePoints sized to the store, filled from the normal cloud's tags.
    void BuildEdgePoints();

private:
    int32_t UpdateAlongCurve(const CORVAExtMCGridAlt& tool, CObjPtCloud& curve, const CORVAExtMCGridAlt* protectedGrid,
                             CORVAExtMCGridAlt& scratch, CObjTriMesh& mesh);
    // Per (x, y) column of the box: (z, store position), ascending in z;
    // brought up to the store's length when a predecessor is asked for.
    // Kept by column number x * countY + y, only for the columns that hold
    // voxels, so that a large box costs nothing where it is empty.
    using Column = std::vector<std::pair<int32_t, int32_t>>;
    void UpdateColumnIndex() const;
    void ClearColumnIndex();
    mutable std::map<int64_t, Column> m_columns;
    mutable size_t m_indexed = 0;
};
