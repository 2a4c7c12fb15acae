#pragma once
// Spatial index over the triangles of one mesh: a uniform grid of cubes of
// which only the non-empty ones exist, found through a hash table of 262144
// chains. Each triangle goes into every cube it really overlaps (separating
// axis test), not into every cube of its bounding box; within a cube's run the
// triangle indices ascend.
//
// The grid copies no geometry: it reads the mesh's point and triangle vectors
// at query time and is valid only while they are unchanged (the mesh deletes
// it; the grid never refreshes itself). Bounds are the mesh's cached bounding
// box, which must be current, widened by 0.001 cell sizes on every side.
// Positions and distances are in millimetres.
//
// Threads:
// - FindNearestTriangle, FindNearestTriangleFacing, GetSide, IntersectRay,
//   IntersectRayOld, IntersectSegmentFirst and CollectRayCells only read and
//   may run on many threads at once while the mesh is unchanged;
// - IntersectSegmentParallel, IntersectEdgeParallel and IntersectLineParallel
//   keep their marks in the calling OpenMP thread's slot, made on the
//   thread's first call for any thread number: threads of one parallel loop
//   may call them together, one thread not two at once;
// - IntersectAxisLinesParallel runs its own threads (with those slots): one
//   call at a time, outside the threads of a parallel loop that uses them;
// - GetVerticesInRadius, GetTrianglesInRadius and IntersectSegment use the
//   tags of the mesh's points or triangles and the grid's scratch lists: one
//   thread at a time, and nothing else may use those tags meanwhile. They
//   leave the tags they mark at 0. GetTrianglesCutByPlane uses only the
//   grid's scratch lists: one thread at a time.

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "core/BitCount.h"
#include "core/CORVABase.h"
#include "core/CORVAPt.h"
#include "objects/CORVAMeshTri.h"

class CObjTriMesh;

class CORVAMeshGrid : public CORVABase {
public:
    // One non-empty cell: its indices, the next cell of its hash chain (-1 at
    // the end) and its run in the triangle index array.
    struct CGridCube {
        int32_t i, j, k;
        int32_t next;
        int32_t first;
        int32_t count;
    };

    static constexpr int HashTableSize = 262144;
    static constexpr int HashModulus = 64;

    // Builds the grid at once. A cell size of 0 or less becomes 1.
    CORVAMeshGrid(CObjTriMesh* mesh, float cellSize);
    // The grid of the constructor above over the mesh's box, its cells
    // filed only in a region: the cells within `reach` of the cell of some
    // point of `centres` (x, y, z one point after the other), widened by a
    // cell along each axis. A cell of the region holds the run the full
    // grid gives it; cells outside may hold fewer triangles or none. So a
    // nearest search that Covers answers for, and a ray from a centre that
    // the full grid first hits within `reach`, give what the full grid
    // gives; a ray that the full grid hits farther, or not at all, hits
    // nothing or a triangle beyond `reach`. For a caller with many queries
    // near a few points of a large mesh. Not for UpdateAfterEdit.
    CORVAMeshGrid(CObjTriMesh* mesh, float cellSize, const std::vector<float>& centres, float reach);
    ~CORVAMeshGrid() override;
    CORVAMeshGrid(const CORVAMeshGrid&) = delete;
    CORVAMeshGrid& operator=(const CORVAMeshGrid&) = delete;

    float GetCellSize() const { return m_fCellSize; }
    CObjTriMesh* GetMesh() const { return m_pMesh; }
    int GetNumCubes() const { return static_cast<int>(m_vCubes.size()); }
    // Cells per axis (0 = x, 1 = y, 2 = z).
    int GetNumCells(int axis) const { return m_nCells[axis]; }
    // min x, max x, min y, max y, min z, max z of the widened box.
    const float* GetBounds() const { return m_fBounds; }
    // Cell records in order of creation and the shared triangle index array.
    const std::vector<CGridCube>& GetCubes() const { return m_vCubes; }
    const std::vector<int32_t>& GetTriangleIndices() const { return m_vTriIndices; }
    // Bytes the grid holds (its vectors' capacities), the object itself
    // included.
    size_t GetMemoryBytes() const;
    // Whether every cell a nearest search for `point` within `maxDist`
    // visits lies in the filed region: always for a grid of the whole mesh.
    bool Covers(const float* point, float maxDist) const;

    // ---- point queries (CORVAMeshGrid_Queries.cpp) -------------------------

    // Nearest triangle within maxDist (searched in growing shells of cells),
    // with the foot point's parameters s, t (foot = P0 + s·(P1 - P0) +
    // t·(P2 - P0)), its distance and location code; null when none is within.
    // Of equally near triangles the first visited wins. With signedDistance
    // the distance takes the sign of GetSide (needs the mesh's adjacency).
    CORVAMeshTri* FindNearestTriangle(const float* point, float maxDist, float& s, float& t, float& distance,
                                      int& location, bool signedDistance) const;
    // FindNearestTriangle's result (the same triangle, parameters, distance
    // and code), told a triangle `hint` (an index into the mesh's triangles;
    // -1 or out of range: none) near the point, such as the nearest triangle
    // of a point close by: the search starts with the hint as its best, so
    // that cells and triangles farther than the hint are passed over from
    // the first shell on. A hint farther than maxDist is not used. When
    // another triangle lies exactly as near as the one found, which of them
    // FindNearestTriangle keeps depends on the order of its own search: the
    // search is then made again without the hint.
    CORVAMeshTri* FindNearestTriangleNear(const float* point, float maxDist, int32_t hint, float& s, float& t,
                                          float& distance, int& location, bool signedDistance) const;
    // A triangle with the parameters and location code of its foot point.
    struct NearestFoot {
        const CORVAMeshTri* triangle;
        float s, t;
        int location;
    };
    // FindNearestTriangleNear, except where the search from the hint meets
    // other triangles exactly as near as the nearest: then `tied` gets every
    // triangle at that distance with its foot (the one returned first), and
    // which of them FindNearestTriangle keeps is left undecided (the search
    // without the hint is not made). Otherwise `tied` is left empty and the
    // result is FindNearestTriangleNear's.
    CORVAMeshTri* FindNearestTriangleOrTies(const float* point, float maxDist, int32_t hint, float& s, float& t,
                                            float& distance, int& location, bool signedDistance,
                                            std::vector<NearestFoot>& tied) const;
    // The same among the triangles whose stored normal has a non-negative dot
    // product with direction.
    CORVAMeshTri* FindNearestTriangleFacing(const float* point, const float* direction, float maxDist, float& s,
                                            float& t, float& distance, int& location, bool signedDistance) const;
    // Stores the bounding box of every triangle of every cell's run beside
    // the runs, which FindNearestTriangle and FindNearestTriangleFacing then
    // read in place of the triangles' corners, with a second bound from the
    // triangle's plane: the same results with far fewer scattered loads and
    // distance computations, for callers that run many searches. Costs 56
    // bytes per run entry; dropped when the cells are rebuilt. Call while no
    // query runs.
    void PrepareNearestSearch();
    // +1 or -1: the side of the point at the foot (s, t, location code) on
    // tri. Edge and corner feet use the neighbours' normals from the mesh's
    // adjacency; without adjacency the triangle's own normal decides.
    int GetSide(const float* point, const CORVAMeshTri* tri, float s, float t, int location) const;

    // Appends the mesh vertices within radius of (x, y, z); returns the size
    // of out. Vertices whose tag is not 0 are never reported.
    int GetVerticesInRadius(float x, float y, float z, std::vector<CORVAPt*>& out, float radius);
    // Appends the triangles within radius of (x, y, z); returns how many were
    // appended. Triangles whose tag is not 0 are never reported.
    int GetTrianglesInRadius(float x, float y, float z, std::vector<CORVAMeshTri*>& out, float radius);
    // Replaces out by the triangles with corners on both sides of the plane
    // (point, unit normal): signed distances neither all > 0 nor all <= 0.
    // Triangle tags are not used.
    void GetTrianglesCutByPlane(const float* planePoint, const float* planeNormal, std::vector<CORVAMeshTri*>& out);

    // Writes the grid's statistics block to the log.
    void PrintStatistics();

    // ---- line queries (CORVAMeshGrid_Lines.cpp) ------------------------------
    // Directions are unit vectors; walk parameters are in multiples of the
    // direction's length.

    // Distance from start to the first triangle hit along dir, with its index,
    // point and (when location is given) location code. The walk begins 0.001
    // cell sizes behind start, so a triangle through start is hit at distance
    // 0. A ray that misses the grid box, or whose box lies behind it, returns
    // -1 with index -1; one that crosses the box without a hit returns index
    // -1, the box point where the walk began (start outside) or ended (start
    // inside) and its distance.
    float IntersectRay(const float* start, const float* dir, int& triangleIndex, float* hitPoint, int* location) const;
    // Whether IntersectRay would report a triangle (index >= 0) for this ray,
    // with the same walk and acceptance; stops at the first cell that
    // accepts a crossing and reports nothing about it.
    bool IntersectRayAny(const float* start, const float* dir) const;
    // IntersectRay for a question about the ray's first maxDistance only:
    // the same walk, ended two cells beyond that reach. Wherever IntersectRay
    // reports a triangle hit within maxDistance of start, this reports the
    // same triangle, point and distance; otherwise it reports that hit or
    // none (index -1, distance -1).
    float IntersectRayWithin(const float* start, const float* dir, float maxDistance, int& triangleIndex,
                             float* hitPoint) const;
    // Older form of the ray walk: enters the box along the ray, steps with
    // direction components below 0.001 cell sizes raised to that size, and
    // without a hit reports the ray's box point and its distance.
    float IntersectRayOld(const float* start, const float* dir, int& triangleIndex, float* hitPoint,
                          int* location) const;
    // 0 with the first crossing of the segment from start to end (triangle
    // index, point, code when location is given); -1 and index -1 without.
    int IntersectSegmentFirst(const float* start, const float* end, int& triangleIndex, float* crossing,
                              int* location) const;
    // Appends every crossing of the segment (triangle, location code, x y z)
    // in walk order, within a cell by ascending triangle index; out vectors
    // are not cleared. Single-threaded: marks with triangle tags (tag 1 during
    // the call; a triangle tagged 1 before it is skipped and keeps its tag,
    // one with another tag is left at 0).
    void IntersectSegment(const float* start, const float* end, std::vector<CORVAMeshTri*>& triangles,
                          std::vector<int32_t>& locations, std::vector<float>& points);
    // The same crossings with the calling OpenMP thread's own marks; callable
    // from the threads of a parallel loop of any size.
    void IntersectSegmentParallel(const float* start, const float* end, std::vector<CORVAMeshTri*>& triangles,
                                  std::vector<int32_t>& locations, std::vector<float>& points);
    // The crossings of the segment from vertex a to vertex b of the mesh with
    // the triangles that use neither a nor b, as IntersectSegmentParallel
    // gives them (the same order), for edges of the mesh.
    void IntersectEdgeParallel(int32_t a, int32_t b, std::vector<CORVAMeshTri*>& triangles,
                               std::vector<int32_t>& locations, std::vector<float>& points);
    // Every crossing of the whole line through point along dir: the segment
    // between the line's two crossings with the box widened by 0.001893 mm,
    // in the order the box faces report them (x min first), not along dir.
    void IntersectLineParallel(const float* point, const float* dir, std::vector<CORVAMeshTri*>& triangles,
                               std::vector<int32_t>& locations, std::vector<float>& points);
    // Working lists of a caller of IntersectLineParallel, kept in the calling
    // OpenMP thread's slot beside its marks (the same rules of threads), so
    // that casting many lines reuses their room; they go with the grid.
    struct LineLists {
        std::vector<CORVAMeshTri*> triangles;
        std::vector<int32_t> codes;
        std::vector<float> points;
        std::vector<std::pair<float, CORVAPt>> crossings;   // with their line parameters
    };
    LineLists& ThreadLineLists();
    // The crossings of many whole lines along one axis: line k through
    // starts[3k .. 3k + 2] along the unit vector of `axis` gets the triangles,
    // locations and points that IntersectLineParallel gives it, in the same
    // order, through take(k, triangles, locations, points), called once per
    // line (also without crossings) on the thread that found them, the lines
    // in no fixed order. The lines that walk the same column of cells share
    // its triangles, each of them tested only on the lines that pass its box;
    // a line that walks otherwise takes IntersectLineParallel itself. On
    // `threads` OpenMP threads; take must be callable from all of them.
    using AxisLineSink = std::function<void(int64_t line, std::vector<CORVAMeshTri*>& triangles,
                                            std::vector<int32_t>& locations, std::vector<float>& points)>;
    void IntersectAxisLinesParallel(int axis, const float* starts, int64_t lines, int threads,
                                    const AxisLineSink& take);
    // The existing cells on both sides of every grid plane that the ray
    // crosses ahead of its start.
    void CollectRayCells(const float* start, const float* dir, std::set<const CGridCube*>& cells) const;

    // ---- cells (CORVAMeshGrid.cpp) -------------------------------------------

    const CGridCube* FindCell(int i, int j, int k) const;
    static int HashCell(int i, int j, int k);
    // Cell of a point; false as soon as one index lies outside the grid.
    bool GetCellIndex(const float* p, int& i, int& j, int& k) const;
    // Cell index range of the cube of half-width r about p, clamped to the
    // grid; false when it is empty (the cube lies wholly outside on an axis).
    bool GetCellRange(const float* p, float r, int* lo, int* hi) const;
    // Unclamped cell index range of the triangle's bounding box; empty
    // (lo > hi) for a corner that is not finite.
    void GetTriangleCellRange(const CORVAMeshTri& tri, int* lo, int* hi) const;
    // +1 when (a - b)·n >= 0, else -1.
    static int SideOfPlane(const float* a, const float* b, const float* n);
    // The twelve edges of cell (i, j, k) as segments: six floats each (start,
    // end), for drawing the cell as marker lines.
    void GetCellEdges(int i, int j, int k, float edges[12][6]) const;
    // Debug display: the cell's twelve edges as marker lines (width 1,
    // palette colour 7) of the active view.
    void DrawCell(int i, int j, int k);

    // The parallel build the constructor runs, and its older single-threaded
    // form; both replace the cells and give the same cells and runs.
    void Build();
    void BuildSerial();

    // ---- update across an edit (CORVAMeshGrid_Update.cpp) ------------------
    // For an edit that removes triangles, moves others to new places and
    // appends new ones, touching the cells of those triangles only. Before
    // the edit, while the positions are those the grid was built on:
    // NoteChangingTriangles with every triangle that will be removed or
    // moved. After it: UpdateAfterEdit with newIndex[old index] (the new
    // index, -1 for a removed triangle; one entry per triangle before the
    // edit) and the first appended triangle. The cells then hold what a
    // build at this cell size gives (the same cells, in another order, and
    // the same ascending runs). False, with the grid to be deleted, when the
    // mesh's bounding box (which must be current) has another low corner or
    // fewer cells along an axis.
    void NoteChangingTriangles(const std::vector<int32_t>& triangles);
    bool UpdateAfterEdit(const std::vector<int32_t>& newIndex, size_t firstAppended);
    // Makes the occupancy tables (cell bits, their ranks and runs, block bits
    // and table) again from the cells and tells whether they were the same.
    bool OccupancyMatchesRebuild();

private:
    struct LineWalk;

    // Cell indices stay within +-FarIndex, so that far-away or non-finite
    // coordinates never overflow the index arithmetic.
    static constexpr int FarIndex = 1 << 29;
    // Cells from which the run starts are summed in blocks and the hash
    // chains linked on many threads.
    static constexpr uint32_t ParallelRunCells = 65536;
    // floor(offset / c) as a cell index (single precision, as the cells are
    // laid out); NaN gives -FarIndex.
    static int CellCoordinate(float offset, float c)
    {
        const float f = std::floor(offset / c);
        if (!(f >= -static_cast<float>(FarIndex)))
            return -FarIndex;
        if (f > static_cast<float>(FarIndex))
            return FarIndex;
        return static_cast<int>(f);
    }

    // On `threads` threads where the cell bits are large.
    void ResetCells(int threads = 1);
    int FindOrAddCell(int i, int j, int k);
    // GetTriangleCellRange limited to the grid: cells outside it are never
    // visited by a query.
    bool ClampedTriangleCellRange(const CORVAMeshTri& tri, int* lo, int* hi) const;
    // Defined in MeshGridTriangleCells.h (the grid's own sources include it).
    template <class Visit>
    int ForEachTriangleCell(const CORVAMeshTri& tri, Visit&& visit) const;
    template <class Box, class Visit>
    int ForEachTriangleRangeCell(const CORVAMeshTri& tri, Box&& box, Visit&& visit) const;
    // Prefix sums of the cell counts into run starts; the counts restart at 0.
    void StartRuns(size_t entries);
    // The cell bits with their ranks and runs, and the block table, from the
    // cell records: the searches pass over empty space without hash lookups.
    // With cellBitsReady the build has made the cell bits, their ranks and
    // runs, the block bits and the block marks; only the marks are summed.
    // The cell bits' pages are first touched on `threads` threads.
    void BuildOccupancy(bool cellBitsReady = false, int threads = 1);
    // The block table's marks (1 at the +1 slot of each block holding a
    // cell, else 0) summed in place into the table.
    void SumBlockTable();
    // The one-thread build through the cell bits, on cells just reset: a
    // cell is found by the rank of its bit instead of a hash chain. Needs
    // the cell bits; false (cells reset, nothing built) when the entries do
    // not fit 32-bit run starts.
    bool BuildDense();
    bool BuildDenseParallel(int threads);
    // The hash chains of the cell records, in their order, on `threads`
    // threads for many cells.
    void LinkChains(int threads = 1);
    // From the cell bits and their ranks: the record of cell (rank) r at
    // placeOf[r] with its run of count[r] triangles, runs in order of
    // places, and the blocks marked. count[r] becomes the start of r's run.
    void MakeCellRecords(std::vector<int32_t>& count, const std::vector<uint32_t>& placeOf, int threads);
    // The build through per-thread hash tables, on cells just reset.
    void BuildSparse();
    // The record of cell (i, j, k) (inside the grid) into out, through the
    // occupancy bits when there are any, else the hash table; false when the
    // cell does not exist. out.next is not filled.
    // `slot`, when given, gets the cell's place among m_vCellRuns (with the
    // cell bits) or m_vCubes (without), the place of its box in m_vCellBoxes.
    bool LookupCell(int i, int j, int k, CGridCube& out, int32_t* slot = nullptr) const
    {
        if (!m_bCellBits) {
            const CGridCube* cube = FindCell(i, j, k);
            if (cube) {
                out = *cube;
                if (slot)
                    *slot = static_cast<int32_t>(cube - m_vCubes.data());
            }
            return cube != nullptr;
        }
        const uint64_t bit = (static_cast<uint64_t>(i) * m_nCells[1] + j) * m_nCells[2] + k;
        const uint64_t word = m_vCellBits[bit >> 6];
        const uint64_t mask = uint64_t(1) << (bit & 63);
        if (!(word & mask))
            return false;
        const uint32_t rank = m_vCellBitRank[bit >> 6] +
                              static_cast<uint32_t>(orvena::core::PopCount64(word & (mask - 1)));
        const CellRun& run = m_vCellRuns[rank];
        out = {i, j, k, -1, run.first, run.count};
        if (slot)
            *slot = static_cast<int32_t>(rank);
        return true;
    }
    // With the cell bits: bit n - k0 set for each existing cell (i, j, n),
    // k0 <= n <= k1 (at most 64 cells, inside the grid).
    uint64_t CellBitsAlongZ(int i, int j, int k0, int k1) const
    {
        const uint64_t bit = (static_cast<uint64_t>(i) * m_nCells[1] + j) * m_nCells[2] + k0;
        const int length = k1 - k0 + 1;
        const int shift = static_cast<int>(bit & 63);
        uint64_t value = m_vCellBits[bit >> 6] >> shift;
        if (shift + length > 64)
            value |= m_vCellBits[(bit >> 6) + 1] << (64 - shift);
        return length >= 64 ? value : value & ((uint64_t(1) << length) - 1);
    }
    // Whether any cell exists in the blocks lo..hi (block indices, inside the
    // grid, inclusive); true when there is no block table.
    bool BlocksHaveCells(const int* lo, const int* hi) const
    {
        if (!m_bBlockTable)
            return true;
        const int64_t sy = m_nBlocks[2] + 1, sx = sy * (m_nBlocks[1] + 1);
        auto at = [&](int i, int j, int k) { return m_vBlockTable[i * sx + j * sy + k]; };
        const int i0 = lo[0], j0 = lo[1], k0 = lo[2], i1 = hi[0] + 1, j1 = hi[1] + 1, k1 = hi[2] + 1;
        const int32_t count = at(i1, j1, k1) - at(i0, j1, k1) - at(i1, j0, k1) - at(i1, j1, k0) + at(i0, j0, k1) +
                              at(i0, j1, k0) + at(i1, j0, k0) - at(i0, j0, k0);
        return count > 0;
    }
    // Whether the block of cell c (inside the grid) holds a cell; true when
    // there are no block bits.
    bool BlockOfCellHasCells(const int* c) const
    {
        if (!m_bBlockTable)
            return true;
        const int S = m_nBlockShift;
        const uint64_t bit = (static_cast<uint64_t>(c[0] >> S) * m_nBlocks[1] + (c[1] >> S)) * m_nBlocks[2] +
                             (c[2] >> S);
        return (m_vBlockBits[bit >> 6] >> (bit & 63)) & 1u;
    }
    void CellOf(const float* p, int* c) const;
    const float* Position(int vertex) const;

    // hint: as FindNearestTriangleNear (-1: none).
    // tied (null: not wanted): see FindNearestTriangleOrTies.
    template <bool Facing>
    CORVAMeshTri* FindNearest(const float* point, const float* direction, float maxDist, float& s, float& t,
                              float& distance, int& location, bool signedDistance, int32_t hint = -1,
                              std::vector<NearestFoot>* tied = nullptr) const;
    struct TestedTriangles;
    // A search's note of triangles as near as its best: found, and (when
    // feet is given) their feet, both cleared when a nearer one replaces
    // the best.
    struct TieNote {
        bool found = false;
        std::vector<NearestFoot>* feet = nullptr;
    };
    template <bool Facing>
    struct NearestSearch;
    // cellBox (null: none): the box of all the run's triangle boxes, which
    // passes over the whole run when it lies farther than the best. tie
    // (null: not kept): set when a triangle other than the best is found
    // exactly as near as it, cleared when a nearer one replaces the best.
    // cellSlack: how far beyond the best a cube may lie and still be searched.
    template <bool Facing>
    void NearestInRun(const CGridCube* cube, const float* p, const float* direction, float maxD2,
                      const CORVAMeshTri*& best, float& bestD2, float& s, float& t, int& code, TestedTriangles* tested,
                      const float* cellBox = nullptr, TieNote* tie = nullptr, float cellSlack = 0.0f) const;
    // Nearest-triangle visits of one cell (update best, bestD2, s, t, code).
    void NearestInCell(const CGridCube* cube, const float* p, float maxD2, const CORVAMeshTri*& best, float& bestD2,
                       float& s, float& t, int& code) const;
    void NearestFacingInCell(const CGridCube* cube, const float* p, const float* direction, float maxD2,
                             const CORVAMeshTri*& best, float& bestD2, float& s, float& t, int& code) const;
    // Squared distance from p to the cube of a cell.
    float CubeDistance2(const CGridCube& cube, const float* p) const;

    // Cell test of the line (o, dir): the crossing at or ahead of o nearest to
    // it; its distance from o, or -1 when the cell has none.
    float IntersectRayCell(const CGridCube* cube, const float* o, const float* dir, int& triangleIndex, float* hitPoint,
                           float& param, int& location) const;
    // Whether the first-hit walk accepts the cell: IntersectRayCell's crossing
    // lies at a parameter in [0, exit]; tested keeps the crossings of the
    // walk's triangles.
    struct RayCrossings;
    bool RayCellAccepts(const CGridCube* cube, const float* o, const float* dir, float exit,
                        RayCrossings& tested) const;
    // Start of the ray walks: the walk origin o (0.001 cell sizes behind
    // start, or the box entry E when that lies outside the grid), the box
    // points E and X; false when the ray has no direction or misses the box.
    bool StartRayWalk(const float* start, const float* dir, float* o, float* E, float* X, bool& fromEntry,
                      LineWalk& walk) const;
    // Start cell and steps of a walk along the line (o, dir) over length L.
    void StartWalk(const float* o, const float* dir, float L, const int* cell, LineWalk& walk) const;
    // The walk's step to its next cell; false when the walk ends instead (the
    // next crossing lies beyond limit, or the next cell outside the grid).
    bool StepWalk(LineWalk& walk, float limit) const;
    // Steps the walk, exactly as StepWalk would, through the cells of blocks
    // that hold no cell, without looking them up; false when the walk ends
    // there.
    bool SkipEmptyBlocks(LineWalk& walk, float limit) const;
    // The cells about the end of a walk: its cell, one more on every side for
    // the rounding of the steps, clamped to the grid.
    void EndCellRange(const float* end, int* lo, int* hi) const;
    // Whether the box of blocks from the walk's cell to the end range holds a
    // cell (true without the block table): where the walk can still meet a
    // triangle.
    bool RestHasCells(const LineWalk& walk, const int* endLo, const int* endHi) const;
    // Start of the segment walks; false when the segment has no length or
    // does not reach the grid box.
    bool StartSegmentWalk(const float* start, const float* end, float& L, float* u, LineWalk& walk) const;
    // Marks (tags or per-thread bits) and the crossing test shared by the two
    // all-crossings queries.
    template <class Mark>
    void CollectSegmentCrossings(const float* start, const float* end, Mark&& mark,
                                 std::vector<CORVAMeshTri*>& triangles, std::vector<int32_t>& locations,
                                 std::vector<float>& points) const;
    // CollectSegmentCrossings with the calling thread's visit marks; triangles
    // for which skip(index) holds are passed over unmarked.
    template <class Skip>
    void CollectWithThreadMarks(const float* start, const float* end, Skip&& skip,
                                std::vector<CORVAMeshTri*>& triangles, std::vector<int32_t>& locations,
                                std::vector<float>& points);
    void CollectPlaneCells(const float* planePoint, const float* planeNormal);

    float m_fCellSize;
    CObjTriMesh* m_pMesh;
    float m_fBounds[6];   // min x, max x, min y, max y, min z, max z
    int32_t m_nCells[3];
    int32_t m_nHashTableSize = HashTableSize;
    int32_t m_nHashModulus = HashModulus;
    std::vector<CGridCube> m_vCubes;
    std::vector<int32_t> m_vChainHeads;
    std::vector<int32_t> m_vTriIndices;
    // PrepareNearestSearch (m_nRunEntries = entries of m_vTriIndices, 0
    // until made): per entry the triangle's box, as six arrays of the
    // entries' min x, min y, min z, max x, max y and max z; and per entry the
    // triangle's centroid, the radius about it that holds its corners and its
    // unit normal (8 floats, the query's tighter second test).
    size_t m_nRunEntries = 0;
    std::unique_ptr<float[]> m_pRunBoxes;
    std::unique_ptr<float[]> m_pRunDiscs;
    // PrepareNearestSearch, per cell: the box of its run's triangle boxes
    // (min x, y, z, max x, y, z), at the cell's LookupCell slot.
    std::vector<float> m_vCellBoxes;
    // PrepareNearestSearch, per cell at the same slot: a cylinder that holds
    // the run's triangles (centre, radius about the axis, unit axis, half
    // height: 8 floats; radius infinite where there is none), the tighter
    // bound for runs that are nearly flat but tilted against the axes.
    std::vector<float> m_vCellDiscs;
    std::vector<CORVAMeshTri*> m_vTriResetList;
    std::vector<CGridCube*> m_vCutCells;
    // GetTrianglesCutByPlane: one bit per triangle, set once it is tested,
    // and per triangle its centroid and the radius about it that holds its
    // corners (four floats, made on the first call), which let it pass over
    // the triangles far from the plane without reading their corners.
    std::vector<uint64_t> m_vTestedTriangles;
    std::vector<float> m_vTriangleSpheres;
    std::vector<int32_t> m_vPlaneCandidates;
    float m_fSphereTolerance = 0.0f;
    // CollectPlaneCells: the cell centres by axis (x of every cube, then y,
    // then z), made on its first call, and the distance of each from the plane.
    std::vector<float> m_vCubeCentres;
    std::vector<float> m_vCubeDistances;
    std::vector<CORVAPt*> m_vVertexResetList;
    // NoteChangingTriangles: the cells of the noted triangles.
    std::vector<int32_t> m_vNotedCubes;
    // The cells a triangle overlaps as the build files it, appended as
    // (i, j, k) triples.
    void AppendTriangleCells(const CORVAMeshTri& tri, std::vector<int32_t>& ijk) const;
    // The bounds and cell counts for the mesh's box (the constructor's).
    void BoundsForMesh(float* bounds, int32_t* cells) const;
    // A grid of a region: one bit per cell of the region, and per triangle
    // whether the build files it (empty for a grid of the whole mesh).
    bool m_bRegion = false;
    std::vector<uint64_t> m_vRegionBits;
    std::vector<uint8_t> m_vFiled;
    bool Filed(size_t triangle) const
    {
        return m_vFiled.empty() || triangle >= m_vFiled.size() || m_vFiled[triangle] != 0;
    }
    bool InRegion(int i, int j, int k) const
    {
        const uint64_t bit = (static_cast<uint64_t>(i) * m_nCells[1] + static_cast<uint64_t>(j)) * m_nCells[2] +
                             static_cast<uint64_t>(k);
        return (m_vRegionBits[bit >> 6] >> (bit & 63)) & 1;
    }
    // Marks the region round the centres and the triangles meeting it;
    // false (nothing marked: the whole mesh is filed) for a lattice too
    // large for the bits.
    bool MarkRegion(const std::vector<float>& centres, float reach);
    // The cells an edit made, emptied (cell bits) and whose runs it changed.
    struct OccupancyChange;
    // The occupancy tables mended at the changed cells, with the cell bits
    // and the layout the tables were built for; false (nothing changed) when
    // the tables do not hold the cells before the edit.
    bool UpdateOccupancy(OccupancyChange& change);
    // The block bits and summed table at the blocks of changed cells.
    void UpdateBlocks(const OccupancyChange& change);
    uint64_t CellBit(const CGridCube& cube) const
    {
        return (static_cast<uint64_t>(cube.i) * m_nCells[1] + cube.j) * m_nCells[2] + cube.k;
    }
    // Per OpenMP thread: one visit bit per triangle and the list of set bits.
    // Slots live in segments that never move once made (segment s holds
    // 32 << s slots), so a thread reaches its slot without a lock while others
    // add segments; a team of any size gets one slot per thread number.
    struct alignas(64) CThreadSlot {
        std::vector<uint32_t> flags;
        std::vector<int32_t> visits;
        LineLists lines;
    };
    static constexpr int SlotSegments = 27;
    CThreadSlot& ThreadSlot(int thread);
    size_t m_nFlagWords = 0;
    std::array<std::atomic<CThreadSlot*>, SlotSegments> m_aSlotSegments{};
    std::array<std::unique_ptr<CThreadSlot[]>, SlotSegments> m_aSlotOwners;
    std::mutex m_SlotMutex;

    // Search aids beside the cells (not part of the cell layout): one bit per
    // cell of the grid that exists, and over blocks of 2^m_nBlockShift cells
    // along each axis a summed-volume table of the blocks holding cells
    // (entry (i, j, k): the blocks with indices below i, j and k), so that a
    // search tells in constant time whether a box of blocks is empty. Either
    // is left out (flag false) when the grid is too large for it.
    bool m_bCellBits = false;
    bool m_bBlockTable = false;
    int m_nBlockShift = 3;
    int32_t m_nBlocks[3] = {0, 0, 0};
    // With the cell bits: set bits before each 64-bit word, and the runs of
    // the existing cells in the order of their bits (i, then j, then k).
    struct CellRun {
        int32_t first, count;
    };
    std::vector<uint64_t> m_vCellBits;
    std::vector<uint32_t> m_vCellBitRank;
    std::vector<CellRun> m_vCellRuns;
    std::vector<int32_t> m_vBlockTable;
    // With the block table: one bit per block that holds a cell (i, then j,
    // then k), for the line walks.
    std::vector<uint64_t> m_vBlockBits;
};
