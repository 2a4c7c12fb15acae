#pragma once
// Uniform cube-cell grid over the segments of a polyline (a CObjPtCloud whose
// points in order are the vertices; edge e runs from point e to point e + 1,
// and a closed polyline has the edge from the last point back to point 0).
// An edge is registered in every cell its segment passes through (exact grid
// walk). Cells are hashed into 64^3 buckets as in CORVACloudGrid. Zero-length
// edges and edges outside the grid are logged and left out.
//
// Threads: FindNearestEdge only reads and may run on one shared grid from
// many threads.

#include <cstdint>
#include <vector>

#include "core/CORVABase.h"

class CObjPtCloud;

class CORVAEdgeGrid : public CORVABase {
public:
    struct Cell {
        int32_t i, j, k;
        int32_t next;
        int32_t first;
        int32_t count;
    };

    // Bounds: the cloud's stored bounding box widened by 0.001; a cell size
    // not above 0 becomes 1.
    CORVAEdgeGrid(CObjPtCloud* polyline, float cellSize, uint8_t closed);
    ~CORVAEdgeGrid() override;
    CORVAEdgeGrid(const CORVAEdgeGrid&) = delete;
    CORVAEdgeGrid& operator=(const CORVAEdgeGrid&) = delete;

    float GetCellSize() const { return m_fCellSize; }
    uint8_t GetClosed() const { return m_bClosed; }
    int GetEdgeCount() const;
    void GetCellCounts(int& nx, int& ny, int& nz) const;

    // Distance to the nearest edge within maxDistance, with its index, the
    // parameter t in [0, 1] of the foot (0 at the edge's start) and the foot;
    // -1 (edge index -1) when none lies within the distance.
    double FindNearestEdge(const double* position, double maxDistance, int* edge, double* t, float* foot) const;
    // Cells (i, j, k triples) met by the walk from a to b, appended; returns
    // the number of cells.
    int TraverseSegmentCells(const double* a, const double* b, std::vector<int32_t>& out) const;
    // false as soon as an index lies outside 0 .. n - 1.
    bool GetCellOfPosition(const double* position, int* i, int* j, int* k) const;
    const Cell* FindCell(int i, int j, int k) const;

private:
    void InsertEdges();
    int GetOrCreateCell(int i, int j, int k);
    int FindCellIndex(int i, int j, int k) const;
    void GetEdgeEnds(int edge, double* a, double* b) const;

    float m_fCellSize;
    CObjPtCloud* m_pPolyline;
    uint8_t m_bClosed;
    int m_nEdges = 0;   // edges at build time
    float m_fMin[3] = {0, 0, 0};
    int32_t m_n[3] = {0, 0, 0};
    uint32_t m_nBucketCount = 262144;
    uint32_t m_nBucketDim = 64;
    std::vector<Cell> m_vCells;
    std::vector<int32_t> m_vBuckets;
    std::vector<int32_t> m_vEdgeIndices;
};
