#pragma once
// Spatial index over the triangles of one mesh: a uniform grid of cubes of
// which only the non-empty ones exist, found through a hash table of 262144
// chains. Each triangle goes into every cube it really overlaps (separating
// axis test), not into every cube of its bounding box.
//
// The grid copies no geometry: it reads the mesh's point and triangle vectors
// at query time and is valid only while they are unchanged (the mesh deletes
// it; the grid never refreshes itself). Bounds are the mesh's cached bounding
// box, which must be current, widened by 0.001 cell sizes on every side.
//
// Threads: FindNearestTriangle, GetSide and IntersectRay only read and may run
// on many threads at once; IntersectSegmentParallel and IntersectLineParallel
// use the calling OpenMP thread's own marks (thread numbers 0 to 31).

#include <cstdint>
#include <vector>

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
    static constexpr int ThreadSlots = 32;

    // A cell size of 0 or less becomes 1.
    CORVAMeshGrid(CObjTriMesh* mesh, float cellSize);
    ~CORVAMeshGrid() override;
    CORVAMeshGrid(const CORVAMeshGrid&) = delete;
    CORVAMeshGrid& operator=(const CORVAMeshGrid&) = delete;

    float GetCellSize() const { return m_fCellSize; }
    CObjTriMesh* GetMesh() const { return m_pMesh; }
    int GetNumCubes() const { return static_cast<int>(m_vCubes.size()); }

    // Nearest triangle within maxDist (searched in growing shells of cells),
    // with the foot point's parameters s, t (foot = P0 + s·(P1 - P0) +
    // t·(P2 - P0)), its distance and location code; null when none is within.
    // With signedDistance the distance takes the sign of GetSide (needs the
    // mesh's adjacency).
    CORVAMeshTri* FindNearestTriangle(const float* point, float maxDist, float& s, float& t, float& distance,
                                      int& location, bool signedDistance) const;
    // +1 or -1: the side of the point at the foot on tri (edge and corner
    // feet use the neighbours' normals).
    int GetSide(const float* point, const CORVAMeshTri* tri, float s, float t, int location) const;

    // Distance from start to the first triangle hit along dir (a unit
    // vector), with its index and point. A ray that misses the grid box
    // returns -1 (index -1); one that crosses the box without a hit returns
    // index -1 and the distance to the box point where the walk began or ended.
    float IntersectRay(const float* start, const float* dir, int& triangleIndex, float* hitPoint,
                       int* location) const;
    // Every crossing of the segment, in walk order; callable from the threads
    // of a parallel loop. Throws std::runtime_error("Error in mesh grid!!")
    // on OpenMP thread 32 or above.
    void IntersectSegmentParallel(const float* start, const float* end, std::vector<CORVAMeshTri*>& triangles,
                                  std::vector<int32_t>& locations, std::vector<float>& points);
    // Every crossing of the whole line through point along dir, walked
    // between the two crossings of the box widened by 0.001893.
    void IntersectLineParallel(const float* point, const float* dir, std::vector<CORVAMeshTri*>& triangles,
                               std::vector<int32_t>& locations, std::vector<float>& points);

    const CGridCube* FindCell(int i, int j, int k) const;
    static int HashCell(int i, int j, int k);
    // Cell of a point; false as soon as one index lies outside the grid.
    bool GetCellIndex(const float* p, int& i, int& j, int& k) const;

private:
    void Build();
    int FindOrAddCell(int i, int j, int k);
    void GetTriangleCellRange(const CORVAMeshTri& tri, int* lo, int* hi) const;
    void CellOf(const float* p, int* c) const;
    // Nearest-triangle visit of one cell (updates best, bestD2, s, t, code).
    void NearestInCell(const CGridCube* cube, const float* p, float maxD2, const CORVAMeshTri*& best, float& bestD2,
                       float& s, float& t, int& code) const;
    // Cell test of the line (o, dir): the crossing nearest o, ahead or behind.
    float IntersectRayCell(const CGridCube* cube, const float* o, const float* dir, int& triangleIndex,
                           float* hitPoint, float& param, int& location) const;
    const float* Position(int vertex) const;

    float m_fCellSize;
    CObjTriMesh* m_pMesh;
    float m_fBounds[6];   // min x, max x, min y, max y, min z, max z
    int32_t m_nCells[3];
    std::vector<CGridCube> m_vCubes;
    std::vector<int32_t> m_vChainHeads;
    std::vector<int32_t> m_vTriIndices;
    std::vector<CORVAMeshTri*> m_vTriResetList;
    // Per OpenMP thread: one visit bit per triangle and the list of set bits.
    std::vector<std::vector<uint32_t>> m_vThreadFlags;
    std::vector<std::vector<int32_t>> m_vThreadVisits;
};
