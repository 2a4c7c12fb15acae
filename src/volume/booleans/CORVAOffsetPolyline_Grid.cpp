// The distance grid of the planar polyline offset and the tracing of its
// iso-lines by marching squares.

#include <algorithm>
#include <cmath>

#include "core/CORVAMonitor.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "pointcloud/PolygonBands.h"
#include "volume/booleans/CORVAOffsetPolyline.h"

namespace {

// The corners an edge runs between, from the one its crossing is measured
// from: edge 0 from c0 in +x, 1 from c1 in +y, 2 from c3 in +x, 3 from c0 in +y.
constexpr int kEdgeFrom[4] = {0, 1, 3, 0};
// Edge 2 is measured from c3, not c2, so opposite edges run the same way. The upper edge of one
// cell and the lower edge of the cell above then interpolate between the same nodes in the same
// order and give the same crossing.
constexpr int kEdgeTo[4] = {1, 2, 2, 3};
// Corner offsets (col, row) of c0..c3.
constexpr int kCornerCol[4] = {0, 1, 1, 0};
constexpr int kCornerRow[4] = {0, 0, 1, 1};

// Edges of the one segment of each non-saddle case, ascending.
struct CaseEdges {
    int a, b;
};
// Indexed by the sign bits of c0 to c3 (1, 2, 4, 8 for a positive corner). With c0 and c1 positive
// the index is 3 and the segment joins edges 1 and 3. Swapping all signs gives 15 - index and the
// same edges. The -1 rows are the cases without a segment (0, 15) and the saddles (5, 10), which
// ContourCell handles before it reads the table.
constexpr CaseEdges kCaseEdges[16] = {
    {-1, -1}, {0, 3}, {0, 1},   {1, 3}, {1, 2}, {-1, -1}, {0, 2}, {2, 3},
    {2, 3},   {0, 2}, {-1, -1}, {1, 2}, {1, 3}, {0, 1},   {0, 3}, {-1, -1},
};

}   // namespace

// Does not limit the size itself; OffsetPolyline2D checks the node count beforehand. Heights are
// only resized and can keep old numbers, which is harmless to readers because NodeValue reads a
// height only once the node's state is valid.
void CORVAOffsetPolyline::COffsetGrid::Init(float xmin, float xmax, float ymin, float ymax, float cellSize)
{
    x0 = xmin;
    y0 = ymin;
    cell = cellSize;
    nx = static_cast<int32_t>(std::ceil((xmax - xmin) / cellSize) + 1.0f);
    ny = static_cast<int32_t>(std::ceil((ymax - ymin) / cellSize) + 1.0f);
    const size_t nodes = static_cast<size_t>(nx) * static_cast<size_t>(ny);
    values.assign(nodes, 0.0f);
    states.assign(nodes, stateNew);
    heights.resize(nodes);
}

// Vertices 0 to n-1 are the polyline's points at z = 0 and n to 2n-1 the apexes over the segment
// midpoints. Triangle i is (i, i+1, n+i), so a triangle's index is its segment's index; for a
// square, triangle 3 is (3, 0, 7). SignedDistanceAt relies on this numbering.
void CORVAOffsetPolyline::BuildSegmentMesh()
{
    m_SegmentMesh.Clear();
    // The grid belongs to the mesh just cleared. Left null, as with fewer than two points, it
    // makes every distance query fail.
    m_pSegmentGrid = nullptr;
    const std::vector<CORVAPt>& p = m_pPolyline->m_vPoints;
    const int n = static_cast<int>(p.size());
    if (n < 2)
        return;
    // The apexes' height; any positive value keeps the nearest point of a
    // triangle on its lower edge for queries in z = 0.
    float a = m_pPolyline->GetAveragePointDistance();
    if (!(a > 0.0f) || !std::isfinite(a))
        a = m_Grid.cell;
    m_SegmentMesh.ReserveTrianglesAndPoints(n, 2 * n);
    for (int i = 0; i < n; ++i) {
        const CORVAPt& prev = p[static_cast<size_t>((i + n - 1) % n)];
        const CORVAPt& here = p[static_cast<size_t>(i)];
        const CORVAPt& next = p[static_cast<size_t>((i + 1) % n)];
        const float P0[2] = {prev.x, prev.y}, P1[2] = {here.x, here.y}, P2[2] = {next.x, next.y};
        CORVAPt vertex;
        vertex.x = here.x;
        vertex.y = here.y;
        vertex.z = 0.0f;
        m_MathCore.ComputeVertexBisector2D(P0, P1, P2, &vertex.nx, &vertex.ny);
        m_SegmentMesh.AddVertex(vertex);
    }
    for (int i = 0; i < n; ++i) {
        const CORVAPt& here = p[static_cast<size_t>(i)];
        const CORVAPt& next = p[static_cast<size_t>((i + 1) % n)];
        CORVAPt apex;
        apex.x = 0.5f * (here.x + next.x);
        apex.y = 0.5f * (here.y + next.y);
        apex.z = a;
        const float dx = next.x - here.x, dy = next.y - here.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        // Two points that differ only in height pass the 3D duplicate test but give a segment of
        // length 0 in x-y; its apex keeps the default normal instead of dividing by 0.
        if (length > 0.0f) {
            // The direction turned left, which points into a counter-clockwise polygon.
            apex.nx = -dy / length;
            apex.ny = dx / length;
        }
        m_SegmentMesh.AddVertex(apex);
    }
    for (int i = 0; i < n; ++i)
        m_SegmentMesh.m_vTriangles.emplace_back(i, (i + 1) % n, n + i);
    m_SegmentMesh.ComputeTriangleNormals();
    m_SegmentMesh.ComputeBoundingBox();
    // The grid's cell only sets how many cells a search visits, not which
    // triangle is nearest: cells of half the search radius keep a search to a
    // few cells where cells of 2·a (a few hundredths of a millimetre on a
    // densely sampled outline) made it visit thousands.
    m_pSegmentGrid = m_SegmentMesh.GetMeshGrid(std::max(2.0f * a, 0.5f * m_fSearchRadius));
    if (m_pSegmentGrid)
        m_pSegmentGrid->PrepareNearestSearch();
    m_SegmentMesh.EnsureMeshEdges();
    // A hint left from an earlier polyline would name a triangle of the old mesh.
    m_nHint = -1;
}

// Lets NodeValue fail far nodes without a search. It enlarges each segment's box by the search
// radius and marks the blocks it touches, so a block left at 0 has no node that a search could
// answer.
void CORVAOffsetPolyline::MarkNearBlocks()
{
    // Emptied before the early return: with no blocks InFarBlock answers false and each node is
    // searched.
    m_vNearBlocks.clear();
    m_nBlockCols = 0;
    const int nx = m_Grid.nx, ny = m_Grid.ny;
    if (nx <= 0 || ny <= 0 || !(m_Grid.cell > 0.0f))
        return;
    // Rounded up so that a partly filled last block counts: 20 nodes need 3 blocks of 8.
    m_nBlockCols = (nx + NearBlock - 1) / NearBlock;
    const int blockRows = (ny + NearBlock - 1) / NearBlock;
    m_vNearBlocks.assign(static_cast<size_t>(m_nBlockCols) * static_cast<size_t>(blockRows), 0);
    // Every point of a segment's triangle lies over the segment's box: a node
    // farther than the radius from that box in x or in y is farther than the
    // radius from the triangle. The margin and the node of slack on each side
    // keep rounding on the side of the search.
    const float reach = m_fSearchRadius * 1.001f + 1e-4f;
    const std::vector<CORVAPt>& p = m_pPolyline->m_vPoints;
    const size_t n = p.size();
    // Node range covering lo to hi with a node to spare on both sides, clamped to the grid before
    // it becomes an index. With origin 0, cell 0.5 and a range of 2.2 to 4.1 on a large enough
    // grid it gives nodes 3 to 10, hence blocks 0 and 1.
    auto nodeRange = [this](float lo, float hi, float origin, int count, int& first, int& last) {
        first = static_cast<int>(std::max(0.0f, std::floor((lo - origin) / m_Grid.cell) - 1.0f));
        last = static_cast<int>(std::min(static_cast<float>(count - 1), std::ceil((hi - origin) / m_Grid.cell) + 1.0f));
    };
    for (size_t i = 0; i < n; ++i) {
        const CORVAPt& a = p[i];
        const CORVAPt& b = p[(i + 1) % n];
        int c0, c1, r0, r1;
        nodeRange(std::min(a.x, b.x) - reach, std::max(a.x, b.x) + reach, m_Grid.x0, nx, c0, c1);
        nodeRange(std::min(a.y, b.y) - reach, std::max(a.y, b.y) + reach, m_Grid.y0, ny, r0, r1);
        for (int br = r0 / NearBlock; br <= r1 / NearBlock; ++br)
            for (int bc = c0 / NearBlock; bc <= c1 / NearBlock; ++bc)
                m_vNearBlocks[static_cast<size_t>(br) * static_cast<size_t>(m_nBlockCols) + static_cast<size_t>(bc)] =
                    1;
    }
    // The grid geometry the marks are valid for; InFarBlock compares it and ignores the marks once
    // m_Grid has been changed.
    m_BlockGridFrame.nx = nx;
    m_BlockGridFrame.ny = ny;
    m_BlockGridFrame.x0 = m_Grid.x0;
    m_BlockGridFrame.y0 = m_Grid.y0;
    m_BlockGridFrame.cell = m_Grid.cell;
}

// True only when the block is known to be out of reach. The caller must pass a node on the grid,
// since the block index is not checked.
bool CORVAOffsetPolyline::InFarBlock(int col, int row) const
{
    if (m_vNearBlocks.empty() || m_BlockGridFrame.nx != m_Grid.nx || m_BlockGridFrame.ny != m_Grid.ny ||
        m_BlockGridFrame.x0 != m_Grid.x0 || m_BlockGridFrame.y0 != m_Grid.y0 || m_BlockGridFrame.cell != m_Grid.cell)
        return false;
    const size_t at = static_cast<size_t>(row / NearBlock) * static_cast<size_t>(m_nBlockCols) +
                      static_cast<size_t>(col / NearBlock);
    return m_vNearBlocks[at] == 0;
}

// The query lies at z = 0, where the triangles have their lower edges, so the nearest triangle
// gives the distance to the segment itself. Beyond the search radius the result is -1, and
// distance and height are left as they were.
int CORVAOffsetPolyline::SignedDistanceAt(float x, float y, float& distance, float& height)
{
    if (!m_pSegmentGrid)
        return -1;
    const float point[3] = {x, y, 0.0f};
    float u = 0.0f, v = 0.0f, d = 0.0f;
    int location = 0;
    // The hint only shortens the search: the answer is the plain search's.
    const CORVAMeshTri* tri = m_pSegmentGrid->FindNearestTriangleNear(point, m_fSearchRadius, m_nHint, u, v, d,
                                                                      location, false);
    if (!tri)
        return -1;
    const int i = m_SegmentMesh.GetTriangleIndex(tri);
    // Grid nodes and line points are mostly queried next to one another, so the last segment is a
    // good start for the next search.
    m_nHint = i;
    distance = SideOfPolyline(x, y) < 0 ? -d : d;
    const std::vector<CORVAPt>& p = m_pPolyline->m_vPoints;
    const size_t n = p.size();
    const float t = u;
    // u is the foot point's position along the segment: with u = 0.25 and end heights 2 and 4 the
    // height is 2.5. The index wraps for the closing segment.
    height = (1.0f - t) * p[static_cast<size_t>(i)].z + t * p[(static_cast<size_t>(i) + 1) % n].z;
    return i;
}

// Value and height are written only for a valid node; callers must look at the returned state
// first. Failures are cached too, so a node out of reach is not searched again.
int CORVAOffsetPolyline::NodeValue(int col, int row, float& value, float& height)
{
    if (col < 0 || row < 0 || col >= m_Grid.nx || row >= m_Grid.ny)
        return COffsetGrid::stateFailed;
    const size_t at = static_cast<size_t>(row) * static_cast<size_t>(m_Grid.nx) + static_cast<size_t>(col);
    const int32_t state = m_Grid.states[at];
    if (state == COffsetGrid::stateFailed)
        return COffsetGrid::stateFailed;
    if (state == COffsetGrid::stateValid) {
        value = m_Grid.values[at];
        height = m_Grid.heights[at];
        return COffsetGrid::stateValid;
    }
    const float x = m_Grid.x0 + static_cast<float>(col) * m_Grid.cell;
    const float y = m_Grid.y0 + static_cast<float>(row) * m_Grid.cell;
    float d = 0.0f, h = 0.0f;
    // The block test comes first because it is a table lookup that spares the search.
    if (InFarBlock(col, row) || SignedDistanceAt(x, y, d, h) < 0) {
        m_Grid.states[at] = COffsetGrid::stateFailed;
        return COffsetGrid::stateFailed;
    }
    // Kept away from 0, so that every edge has a side at each corner; a node
    // on the line counts as inside it.
    float v = d - m_fOffset;
    // With cell 0.2 the smallest magnitude is 0.002: a difference of 0.001 becomes 0.002, and
    // exactly 0 becomes -0.002.
    v = v > 0.0f ? std::max(v, m_fClampEpsilon) : std::min(v, -m_fClampEpsilon);
    m_Grid.values[at] = v;
    m_Grid.heights[at] = h;
    m_Grid.states[at] = COffsetGrid::stateValid;
    value = v;
    height = h;
    return COffsetGrid::stateValid;
}

// Stops at the first failing corner. The corners after it stay unevaluated and can still be the
// lower-left node of a seed cell later.
int CORVAOffsetPolyline::CellCornerValues(int col, int row, float values[4], float heights[4])
{
    int positive = 0;
    for (int k = 0; k < 4; ++k) {
        if (NodeValue(col + kCornerCol[k], row + kCornerRow[k], values[k], heights[k]) != COffsetGrid::stateValid)
            return -1;
        if (values[k] > 0.0f)
            ++positive;
    }
    return positive;
}

// The sign pattern of the corners selects the edges that are joined, and linear interpolation
// places the crossings on them. `segments` is filled only as far as the returned count.
int CORVAOffsetPolyline::ContourCell(int col, int row, CCellSegments& segments)
{
    float c[4], z[4];
    if (CellCornerValues(col, row, c, z) < 0)
        return -1;
    const float cx = m_Grid.x0 + static_cast<float>(col) * m_Grid.cell;
    const float cy = m_Grid.y0 + static_cast<float>(row) * m_Grid.cell;
    auto crossing = [&](int edge, float* out) {
        const int a = kEdgeFrom[edge], b = kEdgeTo[edge];
        // Called for edges whose corners differ in sign. As NodeValue keeps values off 0, the
        // divisor is positive and t lies between 0 and 1: corners of -0.1 and 0.3 give t = 0.25.
        const float t = std::fabs(c[a]) / std::fabs(c[a] - c[b]);
        const float ax = cx + static_cast<float>(kCornerCol[a]) * m_Grid.cell;
        const float ay = cy + static_cast<float>(kCornerRow[a]) * m_Grid.cell;
        const bool alongX = edge == 0 || edge == 2;
        out[0] = alongX ? ax + t * m_Grid.cell : ax;
        out[1] = alongX ? ay : ay + t * m_Grid.cell;
        out[2] = (1.0f - t) * z[a] + t * z[b];
    };
    auto store = [&](int slot, int e0, int e1) {
        segments.edges[slot][0] = e0;
        segments.edges[slot][1] = e1;
        crossing(e0, segments.points[slot][0]);
        crossing(e1, segments.points[slot][1]);
    };
    // One bit per positive corner; 0 and 15 mean that the line does not cross the cell.
    const int index = (c[0] > 0.0f ? 1 : 0) + (c[1] > 0.0f ? 2 : 0) + (c[2] > 0.0f ? 4 : 0) + (c[3] > 0.0f ? 8 : 0);
    if (index == 0 || index == 15)
        return 0;
    if (index != 5 && index != 10) {
        store(0, kCaseEdges[index].a, kCaseEdges[index].b);
        return 1;
    }
    // Saddle: the pairing whose segments stray less from the offset at
    // their midpoints.
    float points[4][3];
    // In a saddle diagonal corners share a sign and neighbours differ, so all four edges are
    // crossed.
    for (int e = 0; e < 4; ++e)
        crossing(e, points[e]);
    // Distance between the offset line and the midpoint of a trial segment; -1 marks a midpoint
    // without a nearest segment.
    auto deviation = [&](int e0, int e1) {
        float d = 0.0f, h = 0.0f;
        const float mx = 0.5f * (points[e0][0] + points[e1][0]);
        const float my = 0.5f * (points[e0][1] + points[e1][1]);
        if (SignedDistanceAt(mx, my, d, h) < 0)
            return -1.0f;
        return std::fabs(d - m_fOffset);
    };
    const float f = deviation(0, 3), h = deviation(1, 2), g = deviation(0, 1), q = deviation(2, 3);
    // Compares the better segment of each pairing. With f = 0.02, h = 0.03, g = 0.05 and q = 0.04,
    // 0.04 exceeds 0.02 and edges 0-3 and 1-2 are joined; a tie goes to the other pairing. If g or
    // q could not be measured, 0-3 and 1-2 are taken.
    const bool pairingA = g < 0.0f || q < 0.0f || (f > 0.0f && h > 0.0f && std::min(g, q) > std::min(f, h));
    if (pairingA) {
        store(0, 0, 3);
        store(1, 1, 2);
    } else {
        store(0, 0, 1);
        store(1, 2, 3);
    }
    return 2;
}

// Finds a seed cell, walks from cell to cell collecting crossings, then restores the input's
// direction and resamples. The node states are its memory between calls, so the order in which
// nodes are evaluated decides which seeds remain.
int CORVAOffsetPolyline::TraceOffsetLine(bool counterClockwise, float spacing, int heightMode, CObjPtCloud& line)
{
    line.Clear();
    const int cols = m_Grid.nx - 1, rows = m_Grid.ny - 1;
    int seedCol = -1, seedRow = -1, entry = -1;
    float seedValues[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    {
        ScopedStopwatch seedWatch(m_pMonitor, "Seed");
        for (int col = 0; col < cols && seedCol < 0; ++col) {
            for (int row = 0; row < rows; ++row) {
                // A lower-left node already evaluated, by this search or by an earlier walk, rules
                // the cell out; this keeps a traced line from being found again.
                if (m_Grid.states[static_cast<size_t>(row) * static_cast<size_t>(m_Grid.nx) +
                                  static_cast<size_t>(col)] != COffsetGrid::stateNew)
                    continue;
                float v[4], z[4];
                const int positive = CellCornerValues(col, row, v, z);
                // One or three positive corners mean exactly one segment and two crossed edges, so
                // the walk has one way out of the seed.
                if (positive != 1 && positive != 3)
                    continue;
                // Opposite signs give a negative product. The lower-numbered crossed edge is taken
                // as the one the walk came in by, so it leaves by the other.
                for (int e = 0; e < 4 && entry < 0; ++e)
                    if (v[kEdgeFrom[e]] * v[kEdgeTo[e]] < 0.0f)
                        entry = e;
                seedCol = col;
                seedRow = row;
                std::copy(v, v + 4, seedValues);
                break;
            }
        }
    }
    if (seedCol < 0)
        return -1;
    if (m_pMonitor)
        m_pMonitor->LogFormat("Seed: gx = %d, gy = %d, e1 = %d, d1 = %.3f, d2 = %.3f, d3 = %.3f, d4 = %.3f\n", seedCol,
                              seedRow, entry, seedValues[0], seedValues[1], seedValues[2], seedValues[3]);

    bool closed = false;
    {
        ScopedStopwatch walkWatch(m_pMonitor, "Processing");
        // Twice the number of cells, as a cell holds at most two segments: 5 x 4 nodes give 24
        // steps. It bounds a walk that never gets back to its seed.
        const int64_t limit = (2 * static_cast<int64_t>(m_Grid.nx) - 2) * (static_cast<int64_t>(m_Grid.ny) - 1);
        int col = seedCol, row = seedRow, in = entry;
        for (int64_t i = 0; i < limit; ++i) {
            CCellSegments segments;
            const int count = ContourCell(col, row, segments);
            if (count < 1) {
                if (m_pMonitor)
                    m_pMonitor->LogFormat("i = %d, numLines = %d\n", static_cast<int>(i), count);
                break;
            }
            int out = -1;
            const float* exitPoint = nullptr;
            // In a saddle both segments are tried, and the one touching the entry edge continues
            // this line. The other belongs to another pass through the cell.
            for (int s = 0; s < count && out < 0; ++s) {
                if (segments.edges[s][0] == in) {
                    out = segments.edges[s][1];
                    exitPoint = segments.points[s][1];
                } else if (segments.edges[s][1] == in) {
                    out = segments.edges[s][0];
                    exitPoint = segments.points[s][0];
                }
            }
            // No segment touches the entry edge: the walk has lost the line.
            if (out < 0)
                break;
            // Only the exit crossing is added, because the entry crossing was the previous cell's
            // exit. The seed's own entry crossing comes in as the last step's exit.
            line.AddPoint(CORVAPt::At(exitPoint));
            // Steps over the exit edge and renames it as the neighbour sees it: leaving through
            // the right edge 1 means entering the next column through its left edge 3.
            switch (out) {
            case 0:
                --row;
                in = 2;
                break;
            case 1:
                ++col;
                in = 3;
                break;
            case 2:
                ++row;
                in = 0;
                break;
            default:
                --col;
                in = 1;
                break;
            }
            // A walk that would leave the grid fails the line.
            if (col < 0 || row < 0 || col >= cols || row >= rows)
                break;
            // Tested after the step, so the first pass through the seed does not end the walk. The
            // closing point is not repeated.
            if (col == seedCol && row == seedRow) {
                closed = true;
                break;
            }
        }
    }
    // An open walk is discarded whole, and the -1 also ends the caller's search for further lines.
    if (!closed || line.GetNumPoints() == 0) {
        line.Clear();
        return -1;
    }
    CORVAPtCloudFunc cloudFunc;
    if (cloudFunc.IsCounterClockwiseByTurning(line) != counterClockwise)
        line.ReverseOrder();
    if (spacing > 0.0f)
        ResampleBySpacing(line, spacing);
    // Mode 1 keeps the heights interpolated at the foot points. Other modes replace them by
    // averages over the source and then thin the line to three times the spacing, for example 1.5
    // for 0.5.
    if (heightMode != 1) {
        if (AverageSourceHeights(line) != 0) {
            line.Clear();
            return -1;
        }
        if (spacing > 0.0f)
            ResampleBySpacing(line, 3.0f * spacing);
    }
    // A spacing so fine that the resampling refuses it leaves nothing to hand on.
    if (line.GetNumPoints() == 0)
        return -1;
    return 0;
}

// Works in two passes, because each point needs the segments of both neighbours. The points' tag
// fields are overwritten with segment indices, and a failure leaves the tags set so far in place.
int CORVAOffsetPolyline::AverageSourceHeights(CObjPtCloud& line)
{
    std::vector<CORVAPt>& q = line.m_vPoints;
    const std::vector<CORVAPt>& p = m_pPolyline->m_vPoints;
    const int N = static_cast<int>(q.size());
    const int n = static_cast<int>(p.size());
    if (N == 0 || n == 0)
        return -1;
    for (CORVAPt& point : q) {
        float d = 0.0f, h = 0.0f;
        const int segment = SignedDistanceAt(point.x, point.y, d, h);
        if (segment < 0)
            return -1;
        point.tag = segment;
    }
    const int half = n / 2;
    for (int k = 0; k < N; ++k) {
        const int a = q[static_cast<size_t>((k + N - 1) % N)].tag;
        const int b = q[static_cast<size_t>((k + 1) % N)].tag;
        // The shorter way round the source between the two neighbours' segments.
        int from, to;
        // Adding n lets the range run over the end of the source. With n = 100 and neighbours on
        // segments 2 and 97, the gap of 95 exceeds 50, so the range is 97 to 102: points 97, 98,
        // 99, 0, 1 and 2.
        if (a < b && b - a > half) {
            from = b;
            to = a + n;
        } else if (a > b && a - b > half) {
            from = a;
            to = b + n;
        } else if (a > b) {
            from = b;
            to = a;
        } else {
            from = a;
            to = b;
        }
        double sum = 0.0;
        for (int i = from; i <= to; ++i)
            sum += p[static_cast<size_t>(i % n)].z;
        // The range holds at least one point, so the divisor is never 0. Writing z here does not
        // disturb later points, which read only tags and source heights.
        q[static_cast<size_t>(k)].z = static_cast<float>(sum / static_cast<double>(to - from + 1));
    }
    return 0;
}

void CORVAOffsetPolyline::ResampleBySpacing(CObjPtCloud& line, float spacing)
{
    CObjPtCloud scratch;
    CORVAPtCloudFunc().ResampleClosedPolylineBySpacing(line, scratch, spacing, -1);
    line.m_vPoints.swap(scratch.m_vPoints);
    // Search grids, average distance and box described the points before the swap and have to be
    // dropped or made again.
    line.DeleteSearchGrids();
    line.m_fAvgPointDistance = -1.0f;
    line.ComputeBoundingBox();
}

// `source` must have the same point numbering as the polyline of the segment mesh, since segment
// indices found there are used on it directly.
void CORVAOffsetPolyline::AlignOrientation(const CObjPtCloud& source, CObjPtCloud& line)
{
    const std::vector<CORVAPt>& p = source.m_vPoints;
    const std::vector<CORVAPt>& q = line.m_vPoints;
    const int n = static_cast<int>(p.size());
    const int N = static_cast<int>(q.size());
    if (n == 0 || N == 0)
        return;
    int agreeing = 0;
    for (int k = 0; k < N; ++k) {
        const CORVAPt& point = q[static_cast<size_t>(k)];
        float d = 0.0f, h = 0.0f;
        const int segment = SignedDistanceAt(point.x, point.y, d, h);
        // A point out of reach of the polyline counts as not agreeing, as the total stays N.
        if (segment < 0)
            continue;
        const CORVAPt& sNext = p[static_cast<size_t>((segment + 1) % n)];
        const CORVAPt& sPrev = p[static_cast<size_t>((segment + n - 1) % n)];
        const CORVAPt& lNext = q[static_cast<size_t>((k + 1) % N)];
        const CORVAPt& lPrev = q[static_cast<size_t>((k + N - 1) % N)];
        // Compares the directions from previous to next point on both curves; a positive dot
        // product means less than 90 degrees between them.
        const float dot = (sNext.x - sPrev.x) * (lNext.x - lPrev.x) + (sNext.y - sPrev.y) * (lNext.y - lPrev.y);
        if (dot > 0.0f)
            ++agreeing;
    }
    // N / 2 rounds down: of 7 points, 3 agreeing ones are enough to keep the order.
    if (agreeing < N / 2)
        line.ReverseOrder();
    if (m_pMonitor)
        m_pMonitor->LogFormat("Orientation: %d/%d ok\n", agreeing, N);
}

int CORVAOffsetPolyline::SideOfPolyline(float x, float y) const
{
    if (m_pBands)
        return m_pBands->Inside(x, y) ? -1 : 1;
    // Used while no bands have been built; the coordinate lists already carry the closing point,
    // so count includes it.
    const int count = static_cast<int>(m_vX.size());
    return m_MathCore.IsPointInPolygon2D(x, y, m_vX.data(), m_vY.data(), count, m_fBox[0], m_fBox[1], m_fBox[2],
                                         m_fBox[3])
               ? -1
               : 1;
}
