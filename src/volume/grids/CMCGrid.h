#pragma once
// Sparse regular grid of nodes over an axis-aligned box (lengths in
// millimetres): only the nodes a computation touches get a record. Records sit
// in one growing list in order of creation and are found through a hash of
// 64 x 64 x 64 buckets (128 per axis once the grid holds more than twice as
// many records: long chains made the look-ups of large offsets slow) whose
// chains run in list order through the records' `next` fields.
// Each record holds the field value at its node and the output-mesh vertices
// on the node's +x, +y and +z grid edges, so that cubes triangulated one by one
// (CMarchingCubes33) share the vertices on their common edges.
//
// A record keeps its list position for the life of the grid, but its address
// only until the next record is added. One thread at a time.

#include <cstdint>
#include <vector>

#include "core/CORVABase.h"
#include "core/CORVAPoint.h"

struct CMCGridCell {
    int32_t i = 0, j = 0, k = 0;
    int32_t next = -1;   // list position of the next record of the bucket chain
    float value = 0.0f;
    // Output-mesh vertex on the edge to the +x, +y, +z neighbour; -1 = none.
    int32_t xEdgeVertex = -1, yEdgeVertex = -1, zEdgeVertex = -1;
    // -1 = not set; users take a weight above -0.5 as set.
    float weight = -1.0f;
    // State of the cube whose smallest corner is this node: 0 new, 1 queued, 2 done.
    int32_t state = 0;
};

class CMCGrid : public CORVABase {
public:
    CMCGrid();
    // Origin at min; per axis max(ceil((max - min) / cellSize), 1) + 1 nodes.
    CMCGrid(const CORVAPoint& min, const CORVAPoint& max, float cellSize);
    // Node counts taken as they are.
    CMCGrid(const CORVAPoint& origin, int32_t nx, int32_t ny, int32_t nz, float cellSize);
    ~CMCGrid() override;

    // Empties the grid (keeping the list's capacity) and sets it over a new box
    // as the box constructor does.
    void Reset(const CORVAPoint& min, const CORVAPoint& max, float cellSize);

    // Null when the node lies outside the grid or has no record.
    CMCGridCell* FindCell(int32_t i, int32_t j, int32_t k);
    // Appends a fresh record when the node has none; null outside the grid.
    CMCGridCell* FindOrAddCell(int32_t i, int32_t j, int32_t k);
    // Replaces the records by `cells`, in that order, and links the bucket
    // chains as adding them one by one with FindOrAddCell would (their
    // `next` fields are overwritten), on up to `threads` threads. The cells
    // must lie inside the grid, no node twice.
    void SetCells(std::vector<CMCGridCell>&& cells, int threads);
    // Null for a position outside the list.
    CMCGridCell* GetCell(int32_t position);
    int32_t GetCellIndex(const CMCGridCell* cell) const;
    int32_t GetCellCount() const { return static_cast<int32_t>(m_vCells.size()); }

    void GetNodePosition(int32_t i, int32_t j, int32_t k, CORVAPoint& p) const;
    // Writes floor((p - origin) / cell size) per axis; 0 when inside the grid,
    // -1 otherwise.
    int GetCellIndexOfPoint(const CORVAPoint& p, int32_t& i, int32_t& j, int32_t& k) const;
    // The grid edge nearest to p: its smaller end node and axis (0 x, 1 y, 2 z).
    void FindNearestEdge(const CORVAPoint& p, int32_t& i, int32_t& j, int32_t& k, int32_t& axis) const;
    // The vertex index to use for edge `edge` (0-11, CMarchingCubes33's
    // numbering) of the cube with smallest node (i, j, k): the index stored on
    // the edge's owner record, or newIndex, stored there when the slot is
    // empty. Without an owner record or for another edge number, newIndex
    // itself and nothing is stored.
    int32_t ShareEdgeVertex(int32_t i, int32_t j, int32_t k, int32_t edge, int32_t newIndex);
    // The vertex slot that ShareEdgeVertex uses for that edge (on the edge's
    // owner record); null without an owner record or for another edge number.
    // Only reads the grid: threads may look slots up together while no record
    // is added.
    int32_t* FindEdgeVertexSlot(int32_t i, int32_t j, int32_t k, int32_t edge);
    // Debugging aid: the cube's 12 edges as marker lines in the view.
    void DrawCell(int32_t i, int32_t j, int32_t k);

    float GetCellSize() const { return m_fCellSize; }
    int32_t GetNodeCount(int axis) const { return m_nNodeCounts[axis]; }

private:
    void SetBox(const CORVAPoint& min, const CORVAPoint& max, float cellSize);
    int32_t Bucket(int32_t i, int32_t j, int32_t k) const;
    // Records beyond twice the buckets take the larger hash: true when the
    // heads were renewed (all chains empty, to be linked again).
    bool GrowHashFor(size_t records);
    // Links every record into its bucket's chain, in list order.
    void LinkChains();
    bool Inside(int32_t i, int32_t j, int32_t k) const;

    float m_fCellSize = 1.0f;
    float m_fOrigin[3] = {};
    int32_t m_nNodeCounts[3] = {};
    std::vector<CMCGridCell> m_vCells;
    std::vector<int32_t> m_vHashHeads;
    int32_t m_nHashSize = 262144;
    int32_t m_nBucketsPerAxis = 64;
};
