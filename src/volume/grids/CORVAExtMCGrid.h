#pragma once
// Sparse voxel grid: the grid nodes next to a solid's surface, each with a
// signed distance to the surface along +x, +y and +z. Voxels are found through
// 64 x 64 x 64 hash chains and threaded into one chain in ascending (x, y, z)
// order; beside them the grid keeps the surface crossing points (the normal
// cloud), the table from voxel edges to those points and the unit-cube
// template mesh.
//
// A voxel is named by its store position. Grid edge id = 3 x position + axis
// (0 = x, 1 = y, 2 = z) names the edge from a voxel to its +axis neighbour.
// Edge values are world distances: magnitude cellSize = no crossing recorded;
// positive = outside, anything else inside (read from ex).
//
// Threads: lookups only read and may run concurrently while nobody adds;
// FindOrAddVoxel runs alone and may move the store (positions stay valid,
// pointers do not). Voxels are added only through FindOrAddVoxel and their
// coordinates never change: the hash chains and the column index rely on it.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "core/CORVABase.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

class CORVAObject;
class CORVAPt;

class CExtMCVoxel {
public:
    int32_t x = 0, y = 0, z = 0;
    int32_t hashNext = -1;
    // Work slot of the operations that walk the grid; 0 on creation.
    int32_t scratch = 0;
    float ex = 0.0f, ey = 0.0f, ez = 0.0f;
    int32_t orderNext = -1;
};

class CORVAExtMCGrid : public CORVABase {
public:
    static constexpr int32_t DefaultHashDim = 64;
    static constexpr size_t ReservedVoxels = 2000000;

    CORVAExtMCGrid();
    // The copy has an empty work list and no reference mesh.
    CORVAExtMCGrid(const CORVAExtMCGrid& other);
    // Keeps the target's work list and reference mesh; rebuilds its cube template.
    CORVAExtMCGrid& operator=(const CORVAExtMCGrid& other);
    ~CORVAExtMCGrid() override;

    // Cell size, tolerance (0.01 x cell size) and index box; empties the store
    // (capacity kept), the chains, the normal cloud, vertexCubes and edgePoints.
    // The work list, head coordinates, cube template and reference mesh stay.
    void Reset(float cellSize, int32_t minX, int32_t minY, int32_t minZ, int32_t countX, int32_t countY,
               int32_t countZ);

    // The voxel at (x, y, z); a new one (all values 0, unlinked in the order
    // chain) appended to the store and to the end of its hash chain when there
    // is none. Neither checks the index box nor touches the order chain, the
    // head or edgePoints.
    CExtMCVoxel* FindOrAddVoxel(int32_t x, int32_t y, int32_t z, bool& added);
    CExtMCVoxel* FindVoxel(int32_t x, int32_t y, int32_t z);
    const CExtMCVoxel* FindVoxel(int32_t x, int32_t y, int32_t z) const;
    // nullptr when the position is negative or not below the voxel count.
    CExtMCVoxel* GetVoxel(int32_t position);
    const CExtMCVoxel* GetVoxel(int32_t position) const;
    // The nearest voxel before (x, y, z) in (x, y, z) order, the way a walk
    // back cell by cell inside the index box would find it: the coordinates
    // are first limited to the box's last coordinate per axis, z steps down
    // to minZ, then wraps to the last z of the previous y, and so on until x
    // falls below minX. The start position itself is never returned. Answered
    // from a per-column index, so the cost does not grow with the box.
    CExtMCVoxel* FindPreviousVoxel(int32_t x, int32_t y, int32_t z);
    const CExtMCVoxel* FindPreviousVoxel(int32_t x, int32_t y, int32_t z) const;

    // Chain bucket of (x, y, z): the low bits of the absolute coordinates.
    int32_t HashIndex(int32_t x, int32_t y, int32_t z) const;
    int32_t GetNumVoxels() const { return static_cast<int32_t>(voxels.size()); }

    // The unit cube (8 corners, 12 outward triangles) with its mesh grid at
    // cell size 0.1.
    void BuildCubeTemplate();

    // Cuts the store back to its first n voxels (positions below n stay
    // valid). The caller restores the hash chains it changed meanwhile.
    void TruncateVoxels(size_t n);

    // Scan conversion (CORVAExtMCGrid_Scan.cpp): fills the grid from a closed
    // mesh with outward normals, a sphere or a cylinder (rounded ends).
    void ScanConvertObject(CORVAObject* object, float cellSize);
    // This grid from `object` and `other` from `otherObject`, both at
    // cellSize, the other on a thread of its own meanwhile: the same grids as
    // the two calls one after the other, the other's without its log lines
    // (only the calling thread writes to the monitor). Distinct objects only;
    // the same object twice is converted in turn. An exception of either
    // conversion comes out of this call after both have ended.
    void ScanConvertBeside(CORVAObject* object, CORVAExtMCGrid& other, CORVAObject* otherObject, float cellSize);
    void TransferVertexTags(CObjTriMesh& mesh, float maxDistance);
    void RescanMesh(CObjTriMesh& mesh, const CORVAExtMCGrid& seed);
    static void IntersectLineSphere(const float* origin, const float* direction, const float* centre, float radius,
                                    CObjPtCloud& hits);
    static void IntersectLineCylinder(const float* origin, const float* direction, const float* base, const float* top,
                                      float radius, CObjPtCloud& hits);
    void SmoothHitNormals(CObjTriMesh& mesh, CObjPtCloud& hits, int32_t first);

    // Grid Booleans (CORVAExtMCGrid_Boolean.cpp): in place, the other grid's
    // voxel (i, j, k) meeting this grid's (i + dx, j + dy, k + dz).
    int UniteGrid(int32_t dx, int32_t dy, int32_t dz, const CORVAExtMCGrid& other);
    int SubtractGrid(int32_t dx, int32_t dy, int32_t dz, const CORVAExtMCGrid& other);
    int SubtractSphere(const float* centre, float radius);
    int ReplaceRegion(const CORVAExtMCGrid& other);

    // Difference, split and union (CORVAExtMCGrid_Partial.cpp). Adds to this
    // grid one connected piece of what the tool (at the cell offset) adds
    // outside the reference volume: the piece whose lowest point along the
    // direction lies highest, crumbs left out. 0 also when nothing is added,
    // -1 (this grid unchanged) when the difference cannot be meshed, else the
    // union's result. An empty reference unites the whole tool.
    int DifferenceSplitUnion(int32_t dx, int32_t dy, int32_t dz, const CORVAExtMCGrid& reference,
                             const CORVAExtMCGrid& tool, const float* direction);
    // Splits the mesh into parts joined through shared vertices, drops parts
    // of at most SmallPartLimit triangles or vertices and copies the part
    // whose lowest vertex along the direction lies highest (the earlier part
    // on ties) into `selected`, whose vertex tags are the mesh's vertex
    // indices. The mesh's vertex tags are restored (and left in workList).
    // Returns 0 when no part is left, the split's part count when one is
    // left, else the number left.
    unsigned SplitAndSelectPart(CObjTriMesh& mesh, const float* direction, CObjTriMesh& selected);
    // Rebuilds this grid from the source grid's voxels at both ends of the
    // crossed edges that start at the minimum corner of each part vertex's
    // cube (sourceMesh: the source's dual marching cubes mesh; part vertex
    // tags: indices into it), with those edges' values and crossing points.
    void BuildPartialVolume(const CORVAExtMCGrid& source, const CObjTriMesh& sourceMesh, const CObjTriMesh& part);
    static constexpr int SmallPartLimit = 50;

    // Tool strokes with a local mesh update (CORVAExtMCGrid_Tool.cpp). A region
    // box is {x0, y0, z0, x1, y1, z1}, closed; the triangles of the work mesh
    // whose vertex cubes (vertexCubes, three per mesh vertex) all lie in its
    // inner region x0 + 1 .. x1 - 2 (likewise y, z) are replaced by those of a
    // re-meshing of the box, appended unwelded from firstNewTriangle on. The
    // box is meshed before anything is deleted: -1 with the mesh and
    // vertexCubes untouched when that fails ("Meshing partial volume
    // failed!"), when a subtraction along a curve or the difference fails,
    // or when vertexCubes does not describe the mesh. Strokes widen the tool's
    // box when their Boolean changed cubes at its edge.
    int SubtractCylinderAndUpdateMesh(const CORVAExtMCGrid& protectedGrid, const float* p1, const float* p2,
                                      float radius, CORVAExtMCGrid& scratch, CObjTriMesh& mesh, int& firstNewTriangle);
    int ApplyToolAndUpdateMesh(const CORVAExtMCGrid& reference, const float* p1, const float* p2, float radius,
                               CORVAExtMCGrid& scratch, const float* direction, CObjTriMesh& mesh,
                               int& firstNewTriangle);
    int UpdateMeshLocally(CORVAExtMCGrid& scratch, const int32_t* regionBox, CObjTriMesh& mesh, int& firstNewTriangle,
                          bool transferTags);
    int SubtractAlongCurveAndUpdateMesh(const CORVAExtMCGrid& tool, const CObjPtCloud& curve,
                                        const CORVAExtMCGrid& protectedGrid, CORVAExtMCGrid& scratch,
                                        CObjTriMesh& mesh);
    int UniteAlongCurveAndUpdateMesh(const CORVAExtMCGrid& reference, const CORVAExtMCGrid& tool,
                                     const CObjPtCloud& curve, CORVAExtMCGrid& scratch, const float* direction,
                                     CObjTriMesh& mesh);
    int SmoothAlongCurveAndUpdateMesh(const CObjPtCloud& curve, float radius, CORVAExtMCGrid& scratch,
                                      CObjTriMesh& mesh);
    int SmoothRegion(int32_t x0, int32_t x1, int32_t y0, int32_t y1, int32_t z0, int32_t z1, float radius,
                     CORVAExtMCGrid& scratch);
    // Removes the listed triangles (ascending, unique; indices past the end
    // are ignored) by moving the last kept triangle into each gap, so the
    // triangles before the first listed index keep their places. Vertices
    // stay. Returns the number removed.
    static int DeleteListedTriangles(CObjTriMesh& mesh, const std::vector<int32_t>& listed);
    // The dual marching cubes calls of the difference, split and union and
    // of the tool strokes go through this function while it is set (tests
    // make them fail); an empty function restores the mesher.
    using MesherForTests = std::function<int(CORVAExtMCGrid& grid, CObjTriMesh& mesh, bool subdivide)>;
    static void SetMesherForTests(MesherForTests mesher);
    static int MeshForToolUpdate(CORVAExtMCGrid& grid, CObjTriMesh& mesh, bool subdivide);

    // Dual marching cubes (CORVAExtMCGrid_DMC.cpp). The mesh must be empty
    // (-1 otherwise, nothing changed). Vertex tags: the cube-edge bits of the
    // vertex's group, plus FeatureVertexFlag and OutsideVertexFlag; a quad
    // centre's tag is the store position of the outside voxel of its edge.
    // Triangle tags: the grid edge id of the quad. Rebuilds vertexCubes; the
    // grid is otherwise left exactly as it was. Vertex, triangle and
    // vertexCubes orders do not depend on the thread count.
    int MeshDualMarchingCubes(CObjTriMesh& mesh, bool subdivide);

    static constexpr int32_t FeatureVertexFlag = 0x1000;
    static constexpr int32_t OutsideVertexFlag = 0x2000;

    // One crossed grid edge's quad: the dual vertices of the four cubes around
    // it (-1 where a cube gave none), counter-clockwise seen from outside.
    struct DualQuad {
        int32_t v[4] = {-1, -1, -1, -1};
        int32_t outsideVoxel = -1;
        int32_t insideVoxel = -1;
        // Grid edge id (3 x store position of the lower voxel + axis).
        int32_t edgeId = -1;
    };

    // The crossed edges with a recorded crossing point, in store order (x
    // before y before z per voxel): the points (tag = edge id) and, per axis,
    // the lower voxels' store positions. 0, or -1 when a worker failed.
    int ComputeEdgePoints(CObjPtCloud& points, std::vector<int32_t>& xList, std::vector<int32_t>& yList,
                          std::vector<int32_t>& zList) const;
    // Per axis, one entry per voxel: the index of its edge's point, or -1.
    void BuildEdgePointMaps(const CObjPtCloud& points, std::vector<int32_t> maps[3]) const;
    // The surface cubes around the crossed edges of the three lists, as
    // (i, j, k) triples, each once, in the order the lists first reach them;
    // voxels on the index box's faces across the edge are skipped. The marks
    // live in a set of their own: the grid is not touched.
    void CollectSurfaceCubes(const std::vector<int32_t>& xList, const std::vector<int32_t>& yList,
                             const std::vector<int32_t>& zList, std::vector<int32_t>& cubes) const;
    // Signs (+1 / -1) of a cube's eight corners; a missing corner (null)
    // copies a neighbour's sign along the cube edges; a cube without any
    // voxel reads outside.
    static void ComputeCornerSigns(const CExtMCVoxel* const corners[8], float signs[8]);
    // The edge points of the group's edges (bits of edgeMask, ascending) of
    // cube (i, j, k), appended to group.
    void GatherGroupEdgePoints(int32_t edgeMask, int32_t i, int32_t j, int32_t k, const std::vector<int32_t> maps[3],
                               const CObjPtCloud& points, std::vector<CORVAPt>& group) const;
    // Dual vertex of a group in the cube with minimum corner `corner`:
    // 0 plain, 1 corrected, 2 approximated, 3 outside (the unconstrained
    // least-squares point), -1 when the solver failed (the centroid).
    int PlaceDualVertex(const std::vector<CORVAPt>& group, const float corner[3], float position[3],
                        std::vector<double>& work) const;
    // Places the vertex on the line where the planes of points a and b meet:
    // 0 inside the shrunk cube, 1 on its boundary near the line, -1 neither.
    int CorrectDualVertex(const std::vector<CORVAPt>& group, int32_t a, int32_t b, const float corner[3],
                          float position[3]) const;
    // Quads of the crossed grid edges (x, then y, then z edges), each made
    // once, in the order the cube list first reaches its edge. firstVertex:
    // per cube its first dual vertex in the mesh, -1 for none.
    void BuildDualQuads(const CObjTriMesh& mesh, const std::vector<int32_t>& cubes,
                        const std::vector<int32_t>& firstVertex, std::vector<DualQuad>& quads) const;
    // Two triangles per complete quad (four around a centre vertex where the
    // quad's edge sees two or more reflex corners and subdivide is set),
    // each with its normal; where vertexNormals is given, true when the
    // vertex normals were made too (on one thread, as
    // CObjTriMesh::ComputeVertexNormals makes them). lowerVoxels, where
    // given: per quad the coordinates of its edge's lower voxel (the voxel
    // at edgeId / 3), read instead of the voxel store. Returns 0, -1 when a
    // worker failed.
    int TriangulateDualQuads(const std::vector<DualQuad>& quads, bool subdivide, CObjTriMesh& mesh,
                             int32_t& centreVertices, bool* vertexNormals = nullptr,
                             const int32_t* lowerVoxels = nullptr) const;
    // Reflex corners of a quad seen from its edge's outside voxel a and inside
    // voxel b: -1 none, the corner (0 to 3) when only one, 4 for two or more.
    static int ClassifyQuadCorners(const float* const p[4], const float a[3], const float b[3]);
    // Whether the normals spread in more than one direction (two eigenvalues
    // of the sum of n n^T of at least 0.15).
    static bool HasFeatureNormals(const CObjPtCloud& cloud);
    void CopySubGrid(int32_t i0, int32_t i1, int32_t j0, int32_t j1, int32_t k0, int32_t k1,
                     CORVAExtMCGrid& target) const;
    int FindNextOrderedVoxel(const CExtMCVoxel* from, int32_t i, int32_t j, int32_t k, int32_t& x, int32_t& y,
                             int32_t& z) const;
    // Polygons of the dual marching cubes row of a cube (records' tags = edge
    // bits); values > 0 are outside. Returns the number of polygons.
    int GetCubePolygons(const float values[8], CORVAPt polygons[4]) const;

    // Marching cubes (CORVAExtMCGrid_MC.cpp). The mesh must be empty.
    int MeshMarchingCubes(CObjTriMesh& mesh);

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
    CObjTriMesh cubeTemplate;
    // Not owned; set by the grid's user.
    CObjTriMesh* referenceMesh = nullptr;

private:
    // Per (x, y) column: the voxels' (z, store position), ascending in z.
    using Column = std::vector<std::pair<int32_t, int32_t>>;
    struct IndexRow {
        int32_t y;
        int32_t column;
    };
    // The columns of one x, ascending in y.
    struct IndexPlane {
        int32_t x;
        std::vector<IndexRow> rows;
    };

    // Brings the column index up to the voxel count. Only grids that ask for
    // predecessors pay for it; concurrent readers catch up under the lock.
    void UpdateColumnIndex() const;
    void ClearColumnIndex();
    int32_t FindPreviousPosition(int32_t x, int32_t y, int32_t z) const;
    // Column number of (x, y) in m_columns, -1 when it has no voxel.
    int32_t FindIndexColumn(int32_t x, int32_t y) const;
    int32_t AddIndexColumn(int32_t x, int32_t y) const;
    // Store position of the last voxel in rows yLo .. yHi of a plane whose z
    // lies in zLo .. zHi, -1 when none.
    int32_t LastInPlane(const IndexPlane& plane, int64_t yLo, int64_t yHi, int64_t zLo, int64_t zHi) const;

    mutable std::vector<Column> m_columns;
    // Ascending in x: the ordered view the predecessor search walks back in.
    mutable std::vector<IndexPlane> m_planes;
    // Open-addressing table from the packed (x, y) to the column number
    // (-1 = free slot); its size is a power of two, at most half full. Key
    // and number share a slot, so a probe reads one cache line.
    struct ColumnSlot {
        uint64_t key = 0;
        int32_t column = -1;
    };
    mutable std::vector<ColumnSlot> m_columnTable;
    mutable uint64_t m_lastColumnKey = 0;
    mutable int32_t m_lastColumn = -1;
    mutable std::atomic<size_t> m_indexedCount{0};
    mutable std::mutex m_indexMutex;
};

// The largest absolute coordinate difference of two points.
float MaxNormDistance(const float* a, const float* b);

// Keeps the hits of one line (from index first on) that take the nesting
// depth between 0 and 1; returns the number removed.
int RemoveNestedHits(CObjPtCloud& hits, int32_t first, const float* direction);
