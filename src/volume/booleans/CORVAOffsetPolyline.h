#pragma once
// Offset of a closed polyline within its plane by a signed distance (mm):
// positive outside the polygon, negative inside. Each offset line is an
// iso-line of the signed distance to the polyline minus the offset, sampled
// lazily on a square node grid and traced cell by cell with marching squares
// from a seed cell until the walk returns to it. Distances come from a mesh
// with one vertical triangle per segment, so that the mesh grid's
// nearest-triangle search finds the nearest segment. A polyline that is not
// flat is offset in its x-y projection; every result point takes the height
// of its foot point on the polyline.
//
// Created on the stack for one operation or command; results are new clouds
// that the caller owns. User-interface thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/CORVABase.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

class CORVAMeshGrid;
class CORVAObject;

namespace orvena::pointcloud {
class PolygonBands;
}

class CORVAOffsetPolyline : public CORVABase {
public:
    // Node grid over the polyline's plane. Node (col, row) lies at
    // (x0 + col·cell, y0 + row·cell), stored at row·nx + col. Cell (col, row)
    // has the corners c0 (col, row), c1 (col+1, row), c2 (col+1, row+1),
    // c3 (col, row+1) and the edges 0 (c0-c1), 1 (c1-c2), 2 (c2-c3), 3 (c3-c0).
    class COffsetGrid {
    public:
        enum : int32_t { stateNew = 0, stateValid = 1, stateFailed = 2 };

        virtual ~COffsetGrid() = default;
        // nx = ceil((xmax - xmin)/cell) + 1, the same for ny; values and
        // states 0.
        void Init(float xmin, float xmax, float ymin, float ymax, float cell);

        int32_t nx = 0;
        int32_t ny = 0;
        float x0 = 0.0f;
        float y0 = 0.0f;
        float cell = 0.0f;
        // Signed distance minus the offset, never 0.
        std::vector<float> values;
        std::vector<int32_t> states;
        // Height of the node's foot point on the polyline (valid nodes only).
        std::vector<float> heights;
    };

    // Up to two segments of one cell: edges in ascending order, with their
    // crossing points (x, y, height) in the same order.
    struct CCellSegments {
        int edges[2][2] = {{0, 0}, {0, 0}};
        float points[2][2][3] = {};
    };

    // Grids of more nodes than this are refused (-1) rather than allocated.
    static constexpr int64_t MaxGridNodes = int64_t{1} << 26;
    static constexpr int MaxLines = 100;

    CORVAOffsetPolyline();
    ~CORVAOffsetPolyline() override;
    CORVAOffsetPolyline(const CORVAOffsetPolyline&) = delete;
    CORVAOffsetPolyline& operator=(const CORVAOffsetPolyline&) = delete;

    // ---- operations (CORVAOffsetPolyline.cpp) --------------------------------

    // Offsets the closed polyline (read in x-y) by `offset` on a grid of cell
    // `cell`; each traced line (at most 100), running like the input, is
    // resampled at `spacing` when that is above 0 and appended to `results`.
    // 0 when at least one line was traced, else -1: also with fewer than 3
    // points, or fewer than 3 left once points within 0.01 of the next are
    // dropped, a cell not above 0, an offset, cell or point that is not finite, or a grid that
    // would be too large. A line is found only from a seed cell with one or
    // three positive corners among the cells the seed search examines (see
    // TraceOffsetLine), so a straight line along the grid can be missed.
    int OffsetPolyline2D(const CObjPtCloud& polyline, float offset, float cell, float spacing, int heightMode,
                         std::vector<CObjPtCloud*>& results);
    // OffsetPolyline2D; the first line goes into `output`, every line is
    // deleted again.
    int OffsetPolylineSingle(const CObjPtCloud& polyline, float offset, float cell, float spacing, int heightMode,
                             CObjPtCloud& output);
    // The same for a polyline in any plane: offset within its fitted plane.
    int OffsetPlanarPolyline(const CObjPtCloud& polyline, float offset, float cell, float spacing, int heightMode,
                             std::vector<CObjPtCloud*>& results);
    // "Offset Polyline" on the selected polylines, in the x-y plane.
    void OffsetPolylineCommand(const std::vector<CORVAObject*>& objects);
    // The same in each polyline's fitted plane.
    void OffsetPlanarPolylineCommand(const std::vector<CORVAObject*>& objects);

    // ---- grid and tracing (CORVAOffsetPolyline_Grid.cpp) ---------------------

    void BuildSegmentMesh();
    // Index of the nearest segment within the search radius (-1: none), the
    // distance, negative inside the polygon, and the foot point's height.
    int SignedDistanceAt(float x, float y, float& distance, float& height);
    // 1 valid, 2 failed (also off the grid); evaluated once and cached.
    int NodeValue(int col, int row, float& value, float& height);
    // Number of segments (0, 1 or 2), -1 when a corner fails.
    int ContourCell(int col, int row, CCellSegments& segments);
    // 0 with the next line in `line`, -1 (line cleared) when there is none.
    // Seeds: column by column, a cell is examined only while its lower-left
    // node is unevaluated; its corners are evaluated and it is the seed when
    // one or three of them are positive. The walk goes from cell to cell
    // through the exit edges until it is back in the seed cell.
    int TraceOffsetLine(bool counterClockwise, float spacing, int heightMode, CObjPtCloud& line);
    // Each point's height becomes the mean height of the source points
    // between the nearest segments of its two neighbours; 0 or -1.
    int AverageSourceHeights(CObjPtCloud& line);
    void ResampleBySpacing(CObjPtCloud& line, float spacing);
    // Reverses the line when fewer than half its points run like the source
    // segment nearest to them.
    void AlignOrientation(const CObjPtCloud& source, CObjPtCloud& line);
    // -1 inside the polygon, 1 outside.
    int SideOfPolyline(float x, float y) const;
    // Number of positive corners, -1 when a corner fails.
    int CellCornerValues(int col, int row, float values[4], float heights[4]);

    // ---- state, in the order of the record ------------------------------------

    // The input without near-duplicate points, counter-clockwise.
    CObjPtCloud m_WorkPolyline;
    // The polyline the grid and the distances refer to.
    CObjPtCloud* m_pPolyline = nullptr;
    COffsetGrid m_Grid;
    // Triangle i stands vertically over segment i.
    CObjTriMesh m_SegmentMesh;
    float m_fSearchRadius = 0.0f;   // 2·|offset| + 2·cell
    float m_fOffset = 0.0f;
    float m_fClampEpsilon = 0.0f;   // 0.01·cell
    // The working points' x and y, the first point again at the end.
    std::vector<float> m_vX;
    std::vector<float> m_vY;

private:
    void RunCommand(const std::vector<CORVAObject*>& objects, bool planar);
    // Marks the blocks of nodes that a segment may lie within the search
    // radius of; a node of an unmarked block fails without a search.
    void MarkNearBlocks();
    bool InFarBlock(int col, int row) const;

    // Even-odd test over m_vX, m_vY (the answers of IsPointInPolygon2D).
    std::unique_ptr<orvena::pointcloud::PolygonBands> m_pBands;
    float m_fBox[4] = {0.0f, 0.0f, 0.0f, 0.0f};   // x min, x max, y min, y max
    // The segment mesh's triangle grid (owned by the mesh).
    CORVAMeshGrid* m_pSegmentGrid = nullptr;
    // Nearest segment of the point evaluated last: the search starts from it.
    int32_t m_nHint = -1;
    // Blocks of NearBlock x NearBlock nodes, 1 where a segment may be near,
    // for the grid they were marked on.
    static constexpr int NearBlock = 8;
    std::vector<uint8_t> m_vNearBlocks;
    int32_t m_nBlockCols = 0;
    COffsetGrid m_BlockGridFrame;
};
