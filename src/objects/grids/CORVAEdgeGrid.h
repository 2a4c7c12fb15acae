#pragma once
// Uniform cube-cell grid over the segments of a polyline (a CObjPtCloud whose
// points in order are the vertices; edge e runs from point e to point e + 1,
// and a closed polyline has the edge from the last point back to point 0).
// An edge is registered in every cell its segment passes through (exact grid
// walk in double precision), in ascending edge order per cell. Cells are
// hashed into 64^3 buckets as in CORVACloudGrid. Zero-length edges and edges
// outside the grid are logged and left out.
//
// The grid box is [min, min + n·size] per axis, with min the cloud's stored
// bounding box minimum less 0.001.
//
// Threads: FindNearestEdge only reads and may run on one shared grid from
// many threads. GetEdgesAlongSegment uses the caller's bit set, which must
// not be shared between threads.

#include <cstdint>
#include <vector>

#include "core/CORVABase.h"

class CObjPtCloud;

class CORVAEdgeGrid : public CORVABase {
public:
    struct Cell {
        int32_t i, j, k;
        int32_t next;    // next cell of the same bucket, -1 at the end
        int32_t first;   // offset of the cell's first entry in the edge indices
        int32_t count;
    };

    // Bounds: the cloud's stored bounding box widened by 0.001; a cell size
    // not above 0 (or not finite) becomes 1. Closed: 1 adds the edge from the
    // last point back to point 0.
    CORVAEdgeGrid(CObjPtCloud* polyline, float cellSize, uint8_t closed);
    ~CORVAEdgeGrid() override;
    CORVAEdgeGrid(const CORVAEdgeGrid&) = delete;
    CORVAEdgeGrid& operator=(const CORVAEdgeGrid&) = delete;

    float GetCellSize() const { return m_fCellSize; }
    uint8_t GetClosed() const { return m_bClosed; }
    // Points when closed, else points - 1 (0 for an empty polyline).
    int GetEdgeCount() const;
    void GetCellCounts(int& nx, int& ny, int& nz) const;
    // Lower grid corner.
    void GetMinCorner(float* corner) const;
    const std::vector<Cell>& GetCells() const { return m_vCells; }
    const std::vector<int32_t>& GetEdgeIndices() const { return m_vEdgeIndices; }

    // Distance to the nearest edge within maxDistance (inclusive), with its
    // index, the parameter t in [0, 1] of the foot (0 at the edge's start)
    // and the foot start·(1 - t) + end·t; -1 and edge index -1 when none lies
    // within the distance or the distance is negative or unusable (t and
    // foot are then not written).
    double FindNearestEdge(const double* position, double maxDistance, int* edge, double* t, float* foot) const;
    // The edge that the segment crosses in the XY plane nearest to the
    // segment's start, with the crossing (x, y, 0); edges in `skip` (may be
    // null) are passed over. -1 when it crosses none.
    int FindFirstEdgeCrossing2D(const double* start, const double* end, double* crossing,
                                const std::vector<int>* skip) const;
    // Appends every edge registered in the cells the segment crosses, each
    // once, in walk order; `marks` holds one bit per edge, all clear (it is
    // grown when shorter) and is clear again on return. Returns how many
    // edges this call appended.
    int GetEdgesAlongSegment(const double* start, const double* end, std::vector<bool>& marks,
                             std::vector<int32_t>& out) const;
    // Appends (i, j, k) of every cell the segment crosses inside the grid box
    // (ends outside the box are first moved onto it); returns the number of
    // cells appended.
    int GetSegmentCells(const double* start, const double* end, std::vector<int32_t>& out) const;
    // The grid walk from a to b without clipping: (i, j, k) of each cell met,
    // starting with the cell of a (which may lie outside the grid); returns
    // the number of cells appended.
    int TraverseSegmentCells(const double* a, const double* b, std::vector<int32_t>& out) const;
    // false as soon as an index lies outside 0 .. n - 1 (the later indices
    // are then not written).
    bool GetCellOfPosition(const double* position, int* i, int* j, int* k) const;
    const Cell* FindCell(int i, int j, int k) const;
    // True when both points lie at least `tolerance` from the line (point,
    // direction), measured by the cross product with the direction, and on
    // opposite sides of it. 2-D.
    bool PointsOnOppositeSides2D(const double* linePoint, const double* direction, const double* p, const double* q,
                                 double tolerance) const;
    // Debug display: the 12 edges of the cell's box as marker lines of width
    // 1 and palette colour 7 in the active view.
    void DrawCell(int i, int j, int k) const;

private:
    void InsertEdges();
    int GetOrCreateCell(int i, int j, int k);
    int FindCellIndex(int i, int j, int k) const;
    void GetEdgeEnds(int edge, double* a, double* b) const;
    bool Shrunk() const;
    bool InGrid(int64_t i, int64_t j, int64_t k) const;

    float m_fCellSize;
    CObjPtCloud* m_pPolyline;
    uint8_t m_bClosed;
    float m_fMin[3] = {0, 0, 0};
    int32_t m_n[3] = {0, 0, 0};
    uint32_t m_nBucketCount = 262144;
    uint32_t m_nBucketDim = 64;
    std::vector<Cell> m_vCells;
    std::vector<int32_t> m_vBuckets;
    std::vector<int32_t> m_vEdgeIndices;
    int m_nEdges = 0;   // edges at build time
};
