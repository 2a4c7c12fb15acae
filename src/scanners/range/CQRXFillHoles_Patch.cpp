// The patch of one hole, grown as a membrane in a local marching-cube grid
// whose nodes coincide with the scan grid's.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "platform/Services.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "scanners/range/CQRXFillHoles.h"
#include "volume/grids/CMarchingCubes33.h"
#include "volume/grids/MarchingCubeWalk.h"

using orvena::volume::CubeCornerOffset;

namespace {

// Weights above this are fixed, below the other one mean "no value".
constexpr float FixedWeightLimit = 0.999f;
// Lies between NoValueWeight (-1) and SmoothedWeight (0), so one comparison separates nodes
// without a value from both the computed and the fixed ones.
constexpr float ValidWeightLimit = -0.5f;

CORVAPoint PositionOf(const CORVAPt& p) { return {p.x, p.y, p.z}; }

// An edge id is triangle x 3 + slot, so id / 3 must be an existing triangle. In a mesh of 2
// triangles the ids 0 to 5 pass; 6 would name triangle 2 and is refused.
bool ValidEdgeId(const CObjTriMesh& mesh, int32_t id)
{
    return id >= 0 && static_cast<int64_t>(id) / 3 < static_cast<int64_t>(mesh.m_vTriangles.size());
}

}   // namespace

// ---- the local grid's dense node table -------------------------------------------------

void CQRXFillHoles::ResetDenseTable()
{
    // Must follow every reset of the local grid, because the node counts kept here are the bounds
    // and strides of the later look-ups. The product is formed in 64 bits so that a huge box
    // cannot wrap round below the limit.
    int64_t volume = 1;
    for (int a = 0; a < 3; ++a) {
        m_nDenseCounts[a] = m_LocalGrid.GetNodeCount(a);
        volume *= std::max<int64_t>(m_nDenseCounts[a], 0);
    }
    // The limit is 4194304 nodes: a box of 161 x 161 x 161 (4173281) gets the table, one of 162 x
    // 162 x 162 (4251528) goes through the grid's hash.
    m_bDense = volume <= DenseTableLimit;
    if (m_bDense)
        m_vDenseCells.assign(static_cast<size_t>(volume), -1);
    else
        m_vDenseCells.clear();
}

// The answer -1 covers two cases, an index outside the box and a box position that has no record
// yet.
int32_t CQRXFillHoles::LocalIndex(int32_t i, int32_t j, int32_t k)
{
    if (!m_bDense) {
        const CMCGridCell* node = m_LocalGrid.FindCell(i, j, k);
        return node ? m_LocalGrid.GetCellIndex(node) : -1;
    }
    if (i < 0 || j < 0 || k < 0 || i >= m_nDenseCounts[0] || j >= m_nDenseCounts[1] || k >= m_nDenseCounts[2])
        return -1;
    // The table is right only while new records enter through LocalCellOrAdd; a node added
    // directly to the grid would stay unknown here.
    return m_vDenseCells[DenseSlot(i, j, k)];
}

// Unlike LocalCellOrAdd this creates nothing, so callers may probe neighbours beyond the box and
// have to test for null.
CMCGridCell* CQRXFillHoles::LocalCell(int32_t i, int32_t j, int32_t k)
{
    if (!m_bDense)
        return m_LocalGrid.FindCell(i, j, k);
    if (i < 0 || j < 0 || k < 0 || i >= m_nDenseCounts[0] || j >= m_nDenseCounts[1] || k >= m_nDenseCounts[2])
        return nullptr;
    const int32_t n = m_vDenseCells[DenseSlot(i, j, k)];
    return n < 0 ? nullptr : m_LocalGrid.GetCell(n);
}

// The indices must lie inside the box, since DenseSlot checks no bounds; BuildLocalGrid loops over
// the box and DilateActiveCells clamps to it.
CMCGridCell* CQRXFillHoles::LocalCellOrAdd(int32_t i, int32_t j, int32_t k)
{
    if (!m_bDense)
        return m_LocalGrid.FindOrAddCell(i, j, k);
    if (CMCGridCell* node = LocalCell(i, j, k))
        return node;
    CMCGridCell* node = m_LocalGrid.FindOrAddCell(i, j, k);
    // Records the new node's list position at once, so that the next look-up finds this node in
    // the table.
    if (node)
        m_vDenseCells[DenseSlot(i, j, k)] = m_LocalGrid.GetCellIndex(node);
    return node;
}

// x runs fastest, then y, then z. With counts 10, 8 and 5 the node (2, 3, 1) gets slot (1 x 8 + 3)
// x 10 + 2 = 112. The smoothing and GetCornerValues step through their flat arrays with the same
// strides, so a change of order must be made there too.
size_t CQRXFillHoles::DenseSlot(int32_t i, int32_t j, int32_t k) const
{
    return (static_cast<size_t>(k) * static_cast<size_t>(m_nDenseCounts[1]) + static_cast<size_t>(j)) *
               static_cast<size_t>(m_nDenseCounts[0]) +
           static_cast<size_t>(i);
}

// Every cube edge has one owning node, so all cubes around a grid edge reach the same slot. Edge 5
// of cube (4, 4, 4) and edge 3 of cube (5, 4, 5) both lead to the y slot of node (5, 4, 5). The
// first caller stores its index there and later callers get that index back.
int32_t CQRXFillHoles::ShareLocalEdgeVertex(int32_t i, int32_t j, int32_t k, int32_t edge, int32_t newIndex)
{
    // The node that owns each cube edge (offset from the cube's corner 0)
    // and the axis of that edge, as the grid's own table has them.
    struct Owner {
        int32_t di, dj, dk, axis;
    };
    static constexpr Owner owners[12] = {{0, 0, 0, 0}, {1, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 0, 1},
                                         {0, 0, 1, 0}, {1, 0, 1, 1}, {0, 1, 1, 0}, {0, 0, 1, 1},
                                         {0, 0, 0, 2}, {1, 0, 0, 2}, {1, 1, 0, 2}, {0, 1, 0, 2}};
    if (!m_bDense)
        return m_LocalGrid.ShareEdgeVertex(i, j, k, edge, newIndex);
    // A point that lies on none of the 12 edges, or whose owning node is missing, gets the new
    // index back unstored: it becomes a vertex of its own that no neighbouring cube shares.
    if (edge < 0 || edge > 11)
        return newIndex;
    const Owner& o = owners[edge];
    CMCGridCell* node = LocalCell(i + o.di, j + o.dj, k + o.dk);
    if (!node)
        return newIndex;
    int32_t& slot = o.axis == 0 ? node->xEdgeVertex : (o.axis == 1 ? node->yEdgeVertex : node->zEdgeVertex);
    // A negative slot is empty. TriangulateActiveCells sets all slots to -1 before each surface,
    // so a stored index belongs to the current patch.
    if (slot < 0)
        slot = newIndex;
    return slot;
}

// ---- the schedule -----------------------------------------------------------------------

int CQRXFillHoles::RunPatchIterations(bool bottom, const std::function<int(bool grow, bool decides)>& step,
                                      int& firstSuccess, int& iterations)
{
    // A hole that first succeeds in iteration 12 runs 12 + 15 = 27 steps, one that succeeds in
    // iteration 60 runs 75. A bottom border without success stops after 25.
    const int limit = bottom ? BottomIterationLimit : HoleIterationLimit;
    firstSuccess = 0;
    iterations = 0;
    int result = Failure;
    bool grow = true;
    int extra = 0;
    for (int it = 0;; ++it) {
        // The growth limit is tested only while growing; once growth has ended only the extra
        // count matters, which lets a late success keep its extra steps.
        if (grow ? it >= limit : extra >= ExtraIterations)
            break;
        // While growing every result counts (it may be the first success);
        // after it only the last extra iteration's does.
        const bool decides = grow || extra == ExtraIterations - 1;
        // The outcome of a non-deciding step is dropped, so the earlier result stands until extra
        // iteration 15 (extra == 14) replaces it.
        const int outcome = step(grow, decides);
        if (decides)
            result = outcome;
        ++iterations;
        if (!grow) {
            ++extra;
        } else if (result == 0) {
            // `it` counts from 0, hence the + 1; the value 0 is kept for "no success".
            firstSuccess = it + 1;
            grow = false;
            if (bottom)
                break;
        }
    }
    // After a first success the last extraction may still fail, and then its failure is returned
    // although firstSuccess is set.
    return firstSuccess == 0 ? Failure : result;
}

// ---- the entry --------------------------------------------------------------------------

int CQRXFillHoles::ComputePatch(CObjTriMesh& scanMesh, CMCGrid& scanGrid, CObjPtCloud& boundary, CObjTriMesh& patch,
                                bool bottom)
{
    // The wait cursor lives as long as this call. A worker that has a log sink leaves it out.
    std::optional<orvena::platform::WaitCursor> wait;
    if (!m_pLogSink)
        wait.emplace();
    m_bBottom = bottom;
    m_nLastFirstSuccess = 0;
    m_nLastIterations = 0;
    // Read before the boundary is overwritten; on success the number is put back on both the new
    // rim and the patch.
    const int32_t number = boundary.m_nScanGridSize;
    char line[160];

    // Every rim point must name a border edge of this scan mesh, and the
    // grids must have a usable spacing; anything else is refused before a
    // triangle is read.
    bool usable = boundary.GetNumPoints() >= 3 && patch.m_vTriangles.empty() && std::isfinite(scanGrid.GetCellSize()) &&
                  scanGrid.GetCellSize() > 0.0f;
    // The tags index the scan mesh's triangles directly in InitLocalField and ExtractPatch, which
    // do not check them again.
    for (const CORVAPt& p : boundary.m_vPoints)
        usable = usable && ValidEdgeId(scanMesh, p.tag) && std::isfinite(p.x) && std::isfinite(p.y) &&
                 std::isfinite(p.z);
    int result = Failure;
    // Kept apart from `boundary`, because every iteration needs the old rim for its cuts and its
    // seed.
    CObjPtCloud rim;
    if (usable) {
        // The order is fixed: the grid must hold the scan's values before InitLocalField chooses
        // which of them to keep, and both must be done before the first growth.
        BuildLocalGrid(boundary, scanGrid);
        InitLocalField(scanMesh, boundary);
        result = RunPatchIterations(
            bottom,
            [&](bool grow, bool decides) {
                // The return value is not needed: when the whole box is active there is nothing
                // left to add, and the iterations go on with smoothing alone.
                if (grow)
                    DilateActiveCells(1);
                SmoothActiveCells(1);
                // An extra iteration whose surface nobody reads only smooths:
                // the last one triangulates the same field again.
                if (!decides)
                    return 0;
                // The previous extraction replaced the patch by its flooded part with new vertex
                // numbers. The surface is rebuilt from an empty mesh, so that the indices put into
                // the cleared edge slots start at 0 again.
                patch.Clear();
                TriangulateActiveCells(patch);
                rim.Clear();
                return ExtractPatch(scanMesh, patch, boundary, rim);
            },
            m_nLastFirstSuccess, m_nLastIterations);
    }
    // A call refused before the first iteration leaves `patch` as the caller passed it, because it
    // may hold triangles that are not this method's.
    if (result != 0 || patch.m_vTriangles.empty()) {
        // What the last iteration left is no patch.
        if (usable)
            patch.Clear();
        std::snprintf(line, sizeof line, "PATCH %d: NOT FILLED!\n", number);
        Log(line);
        return Failure;
    }
    rim.m_nScanGridSize = number;
    // The old rim is given up only here, after success, so a failed hole can be tried again with
    // the same boundary.
    boundary = rim;
    patch.m_nScanGridSize = number;
    // The iteration number logged is that of the first success, not the number of steps run.
    if (bottom)
        std::snprintf(line, sizeof line, "Patch for bottom border: %d points in %d triangles, %d iterations\n",
                      patch.GetNumPoints(), patch.GetNumTriangles(), m_nLastFirstSuccess);
    else
        std::snprintf(line, sizeof line, "Patch for hole%d: %d points in %d triangles, %d iterations\n", number,
                      patch.GetNumPoints(), patch.GetNumTriangles(), m_nLastFirstSuccess);
    Log(line);
    // Box, edges and normals are derived from the triangles, so they are computed once, after the
    // last extraction has settled the geometry.
    patch.ComputeBoundingBox();
    patch.RebuildMeshEdges();
    patch.UpdateNormals(false);
    return 0;
}

// ---- the local grid and its field -------------------------------------------------------

void CQRXFillHoles::BuildLocalGrid(const CObjPtCloud& boundary, const CMCGrid& scanGrid)
{
    const float c = scanGrid.GetCellSize();
    // Starts as an inverted box that the first point replaces. The boundary must hold at least one
    // point, which ComputePatch ensures by asking for three.
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (const CORVAPt& p : boundary.m_vPoints) {
        const float q[3] = {p.x, p.y, p.z};
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], q[a]);
            hi[a] = std::max(hi[a], q[a]);
        }
    }
    const float margin = static_cast<float>(LocalGridMargin) * c;
    // Below the bottom border there is no margin of four cells: half a cell is added, the index is
    // rounded down and then lowered by one. With cells of 2 and nodes at even heights, a lowest
    // rim point at 10.6 gives 11.6, node 10, then 8 (1.3 cells below); one at 11.4 gives 12.4,
    // node 12, then 10 (0.7 cells below).
    const CORVAPoint lower(lo[0] - margin, lo[1] - margin, m_bBottom ? lo[2] + 0.5f * c : lo[2] - margin);
    const CORVAPoint upper(hi[0] + margin, hi[1] + margin, hi[2] + margin);
    // Snapped to scan nodes, so that both grids share every node and edge.
    int32_t i0, j0, k0, i1, j1, k1;
    scanGrid.GetCellIndexOfPoint(lower, i0, j0, k0);
    scanGrid.GetCellIndexOfPoint(upper, i1, j1, k1);
    if (m_bBottom)
        --k0;
    // The corners may lie beyond the scan grid (the bottom border's floor
    // below its lowest layer): the index query writes the floor indices for
    // outside points too, and only the nodes the scan grid holds are copied.
    CORVAPoint origin, far;
    scanGrid.GetNodePosition(i0, j0, k0, origin);
    // The index query rounds down, so the + 1 takes the upper corner of the cell that holds
    // `upper`, and that cell lies wholly inside the box.
    scanGrid.GetNodePosition(i1 + 1, j1 + 1, k1 + 1, far);
    m_LocalGrid.Reset(origin, far, c);
    ResetDenseTable();

    auto& scan = const_cast<CMCGrid&>(scanGrid);   // FindCell only reads
    const int32_t nx = m_LocalGrid.GetNodeCount(0), ny = m_LocalGrid.GetNodeCount(1), nz = m_LocalGrid.GetNodeCount(2);
    for (int32_t k = 0; k < nz; ++k)
        for (int32_t j = 0; j < ny; ++j)
            for (int32_t i = 0; i < nx; ++i) {
                // The local node's own scan node: both grids share the
                // spacing and the snapped origin, so the index offset is
                // exact.
                const CMCGridCell* source = scan.FindCell(i0 + i, j0 + j, k0 + k);
                // Where the scan has no node the local grid gets none either; DilateActiveCells
                // creates it when the region arrives there.
                if (!source)
                    continue;
                CMCGridCell* node = LocalCellOrAdd(i, j, k);
                if (!node)
                    continue;
                // The copied edge slots hold vertex numbers of the scan mesh.
                // TriangulateActiveCells clears them before the first patch vertex is shared, so
                // they are not mistaken for patch vertices.
                node->value = source->value;
                node->weight = source->weight;
                node->xEdgeVertex = source->xEdgeVertex;
                node->yEdgeVertex = source->yEdgeVertex;
                node->zEdgeVertex = source->zEdgeVertex;
            }
}

void CQRXFillHoles::InitLocalField(const CObjTriMesh& scanMesh, const CObjPtCloud& boundary)
{
    // Two passes with different aims: the first picks the nodes whose scan values stay fixed, the
    // second lists the nodes from which the region grows. Both use the record's `state` as a
    // visited mark and leave it at 0, as the hash path of DilateActiveCells expects.
    m_vActiveList.clear();
    const int32_t cells = m_LocalGrid.GetCellCount();
    for (int32_t n = 0; n < cells; ++n) {
        CMCGridCell* node = m_LocalGrid.GetCell(n);
        node->state = 0;
        // Every weight is withdrawn first; only the corners found below get one back, so scan
        // values away from the rim have no influence on the membrane.
        node->weight = NoValueWeight;
    }
    // The corners of each rim triangle's cube keep the scan's values.
    for (const CORVAPt& p : boundary.m_vPoints) {
        const CORVAMeshTri& t = scanMesh.m_vTriangles[static_cast<size_t>(p.tag / 3)];
        const CORVAPt& a = scanMesh.m_vPoints[static_cast<size_t>(t.i0)];
        const CORVAPt& b = scanMesh.m_vPoints[static_cast<size_t>(t.i1)];
        const CORVAPt& d = scanMesh.m_vPoints[static_cast<size_t>(t.i2)];
        // A marching-cube triangle lies in a single cube, so its centroid identifies that cube. A
        // corner would not do, since it sits on a grid edge that several cubes share.
        const CORVAPoint g((a.x + b.x + d.x) / 3.0f, (a.y + b.y + d.y) / 3.0f, (a.z + b.z + d.z) / 3.0f);
        int32_t i, j, k;
        if (m_LocalGrid.GetCellIndexOfPoint(g, i, j, k) != 0)
            continue;
        for (const auto& o : CubeCornerOffset) {
            CMCGridCell* node = LocalCell(i + o[0], j + o[1], k + o[2]);
            if (node && node->state == 0) {
                node->state = 1;
                node->weight = FixedWeight;
            }
        }
    }
    for (int32_t n = 0; n < cells; ++n) {
        CMCGridCell* node = m_LocalGrid.GetCell(n);
        // The old scan value would otherwise stay in a node that counts as having none.
        if (node->state == 0)
            node->value = 0.0f;
        node->state = 0;
    }
    // The nodes of the rim vertices' grid edges start the growth.
    auto activate = [this](int32_t i, int32_t j, int32_t k) {
        CMCGridCell* node = LocalCell(i, j, k);
        if (node && node->state == 0) {
            node->state = 1;
            m_vActiveList.push_back(m_LocalGrid.GetCellIndex(node));
        }
        return node != nullptr;
    };
    // A rim vertex sits on a grid edge, and both end nodes of that edge are activated: for axis 1
    // at node (4, 7, 2) these are (4, 7, 2) and (4, 8, 2). The mark keeps a node shared by several
    // rim vertices from entering the list twice.
    for (const CORVAPt& p : boundary.m_vPoints) {
        int32_t i, j, k, axis;
        m_LocalGrid.FindNearestEdge(PositionOf(p), i, j, k, axis);
        if (!activate(i, j, k))
            continue;
        activate(i + (axis == 0), j + (axis == 1), k + (axis == 2));
    }
    for (int32_t n : m_vActiveList)
        m_LocalGrid.GetCell(n)->state = 0;
    // Frontier 0 makes the first dilation visit the whole start list, and radius -1 matches no
    // real reach. The window counts of the previous hole belong to another box and are dropped.
    m_nFrontier = 0;
    m_nFrontierRadius = -1;
    m_bCountsValid = false;
    // The smoothing reads values and validity from flat copies of the box.
    if (m_bDense) {
        m_vDenseValue.assign(m_vDenseCells.size(), 0.0f);
        m_vDenseValid.assign(m_vDenseCells.size(), 0);
        m_vDenseActive.assign(m_vDenseCells.size(), 0);
        for (int32_t n : m_vActiveList) {
            const CMCGridCell* node = m_LocalGrid.GetCell(n);
            m_vDenseActive[DenseSlot(node->i, node->j, node->k)] = 1;
        }
        // At this point only the fixed nodes have a value, so they alone feed the first averaging
        // pass.
        for (int32_t n = 0; n < cells; ++n) {
            const CMCGridCell* node = m_LocalGrid.GetCell(n);
            const size_t slot = DenseSlot(node->i, node->j, node->k);
            const bool valid = node->weight >= ValidWeightLimit;
            m_vDenseValue[slot] = valid ? node->value : 0.0f;
            m_vDenseValid[slot] = valid ? 1 : 0;
        }
    }
}

// A single active node well inside the box becomes 27 nodes after one call with r = 1 and 125
// after two. The list only grows at its end and holds no node twice, which the size test against
// the box and the frontier both rely on.
int CQRXFillHoles::DilateActiveCells(int r)
{
    const int64_t all = static_cast<int64_t>(m_LocalGrid.GetNodeCount(0)) * m_LocalGrid.GetNodeCount(1) *
                        m_LocalGrid.GetNodeCount(2);
    if (static_cast<int64_t>(m_vActiveList.size()) >= all)
        return Failure;
    const int32_t nx = m_LocalGrid.GetNodeCount(0), ny = m_LocalGrid.GetNodeCount(1), nz = m_LocalGrid.GetNodeCount(2);
    // Nodes that were active before the last dilation of the same reach have
    // every neighbour active already: only the last layer can add nodes, in
    // the same order as a pass over the whole list would.
    if (r != m_nFrontierRadius)
        m_nFrontier = 0;
    // Fixed before anything is appended, so nodes added in this call are not expanded in it and
    // the region grows by one layer.
    const size_t end = m_vActiveList.size();
    if (m_bDense) {
        // The dense table keeps the active marks: no record is marked.
        for (size_t a = std::min(m_nFrontier, end); a < end; ++a) {
            // The centre is copied because records are added to the cell list inside the loops.
            const CMCGridCell centre = *m_LocalGrid.GetCell(m_vActiveList[a]);
            for (int32_t z = std::max(centre.k - r, 0); z <= std::min(centre.k + r, nz - 1); ++z)
                for (int32_t y = std::max(centre.j - r, 0); y <= std::min(centre.j + r, ny - 1); ++y)
                    for (int32_t x = std::max(centre.i - r, 0); x <= std::min(centre.i + r, nx - 1); ++x) {
                        const size_t slot = DenseSlot(x, y, z);
                        if (m_vDenseActive[slot])
                            continue;
                        // The new node takes part in the growth at once, but it stays invalid in
                        // the flat copies until SmoothActiveCells gives it a value.
                        CMCGridCell* node = LocalCellOrAdd(x, y, z);
                        if (!node)
                            continue;
                        m_vDenseActive[slot] = 1;
                        m_vActiveList.push_back(m_LocalGrid.GetCellIndex(node));
                    }
        }
    } else {
        // Without the dense table the records carry the active marks, set for this call and taken
        // away again at its end.
        for (int32_t n : m_vActiveList)
            m_LocalGrid.GetCell(n)->state = 1;
        for (size_t a = std::min(m_nFrontier, end); a < end; ++a) {
            const CMCGridCell centre = *m_LocalGrid.GetCell(m_vActiveList[a]);
            for (int32_t z = std::max(centre.k - r, 0); z <= std::min(centre.k + r, nz - 1); ++z)
                for (int32_t y = std::max(centre.j - r, 0); y <= std::min(centre.j + r, ny - 1); ++y)
                    for (int32_t x = std::max(centre.i - r, 0); x <= std::min(centre.i + r, nx - 1); ++x) {
                        CMCGridCell* node = LocalCellOrAdd(x, y, z);
                        if (node && node->state == 0) {
                            node->state = 1;
                            m_vActiveList.push_back(m_LocalGrid.GetCellIndex(node));
                        }
                    }
        }
        for (int32_t n : m_vActiveList)
            m_LocalGrid.GetCell(n)->state = 0;
    }
    // The nodes appended above begin at `end`, so they form the layer the next call starts from.
    m_nFrontier = end;
    m_nFrontierRadius = r;
    return 0;
}

// Each active node that is not fixed gets the mean of all valid values in the window of 2r + 1
// nodes per axis around it, itself included if valid. The window is cut off at the box faces. A
// node reached for the first time thus takes its value from its valid neighbours, and counts as a
// neighbour itself from the next pass on.
void CQRXFillHoles::SmoothActiveCells(int r)
{
    const float floorValue = MinimumValueFactor * m_LocalGrid.GetCellSize();
    const size_t count = m_vActiveList.size();
    m_vNewValues.resize(count);
    if (count == 0)
        return;
    const int32_t nx = m_LocalGrid.GetNodeCount(0), ny = m_LocalGrid.GetNodeCount(1), nz = m_LocalGrid.GetNodeCount(2);
    // With cells of 2 the floor is 0.01: a mean of 0.003 becomes 0.01, -0.002 becomes -0.01 and
    // exactly 0 becomes 0.01. A value at zero would put the surface vertex right on the node,
    // where the vertices of several grid edges coincide and triangles collapse. A node with no
    // valid neighbour gets the positive floor.
    auto pushed = [floorValue](float sum, int used) {
        if (used == 0)
            return floorValue;
        const float mean = sum / static_cast<float>(used);
        return mean < 0.0f ? std::min(mean, -floorValue) : std::max(mean, floorValue);
    };
    // Every value is computed from the old ones before any is written.
    if (m_bDense) {
        // The window sums are separable: along x over the whole box, then
        // along y, then along z at the active nodes only. Nodes without a
        // value hold 0 and count 0, so no test is needed.
        const size_t volume = m_vDenseValue.size();
        // Strides in the flat arrays: sy from one row to the next, sz from one layer to the next,
        // as in DenseSlot.
        const size_t sy = static_cast<size_t>(nx), sz = static_cast<size_t>(nx) * static_cast<size_t>(ny);
        // Each window sum adds its terms from the lowest offset up, as a
        // loop over the window would; done offset by offset over whole
        // rows.
        // The counts change only where a node gets its first value, so
        // they are summed again only after such a pass.
        const bool counts = !m_bCountsValid || r != m_nCountsRadius;
        m_vSumX.assign(volume, 0.0f);
        if (counts)
            m_vCountX.assign(volume, 0);
        for (size_t row = 0; row < volume; row += sy) {
            const float* v = m_vDenseValue.data() + row;
            const uint8_t* c = m_vDenseValid.data() + row;
            float* sum = m_vSumX.data() + row;
            // When the counts still hold, this points at the sums of the earlier pass, which are
            // neither cleared nor changed.
            int16_t* used = m_vCountX.data() + row;
            for (int32_t d = -r; d <= r; ++d) {
                // Limits x so that x + d stays in the row. With 10 nodes, d = -1 runs x from 1 to
                // 9 and d = 1 from 0 to 8.
                const int32_t from = std::max(0, -d), to = std::min(nx, nx - d);
                for (int32_t x = from; x < to; ++x)
                    sum[x] += v[x + d];
                if (counts)
                    for (int32_t x = from; x < to; ++x)
                        used[x] = static_cast<int16_t>(used[x] + c[x + d]);
            }
        }
        m_vSumXY.assign(volume, 0.0f);
        if (counts)
            m_vCountXY.assign(volume, 0);
        for (int32_t z = 0; z < nz; ++z)
            for (int32_t y = 0; y < ny; ++y) {
                const size_t row = static_cast<size_t>(z) * sz + static_cast<size_t>(y) * sy;
                float* sum = m_vSumXY.data() + row;
                int16_t* used = m_vCountXY.data() + row;
                // Adds up finished x sums of whole rows, so each entry now covers a square of the
                // layer, at most 9 values for r = 1.
                for (int32_t q = std::max(y - r, 0); q <= std::min(y + r, ny - 1); ++q) {
                    const size_t from = static_cast<size_t>(z) * sz + static_cast<size_t>(q) * sy;
                    const float* v = m_vSumX.data() + from;
                    const int16_t* c = m_vCountX.data() + from;
                    for (int32_t x = 0; x < nx; ++x)
                        sum[x] += v[x];
                    if (counts)
                        for (int32_t x = 0; x < nx; ++x)
                            used[x] = static_cast<int16_t>(used[x] + c[x]);
                }
            }
        m_bCountsValid = true;
        m_nCountsRadius = r;
        for (size_t a = 0; a < count; ++a) {
            const CMCGridCell& node = *m_LocalGrid.GetCell(m_vActiveList[a]);
            // Fixed nodes hold the membrane to the scan at the rim: their own value is written
            // back unchanged, while their neighbours do average it in.
            if (node.weight > FixedWeightLimit) {
                m_vNewValues[a] = node.value;
                continue;
            }
            float sum = 0.0f;
            int used = 0;
            const size_t column = static_cast<size_t>(node.j) * sy + static_cast<size_t>(node.i);
            for (int32_t q = std::max(node.k - r, 0); q <= std::min(node.k + r, nz - 1); ++q) {
                sum += m_vSumXY[static_cast<size_t>(q) * sz + column];
                used += m_vCountXY[static_cast<size_t>(q) * sz + column];
            }
            m_vNewValues[a] = pushed(sum, used);
        }
    } else {
        // The same window mean, read node by node from the records: up to 27 hash look-ups per
        // active node for r = 1.
        for (size_t a = 0; a < count; ++a) {
            const CMCGridCell node = *m_LocalGrid.GetCell(m_vActiveList[a]);
            if (node.weight > FixedWeightLimit) {
                m_vNewValues[a] = node.value;
                continue;
            }
            float sum = 0.0f;
            int used = 0;
            for (int32_t z = std::max(node.k - r, 0); z <= std::min(node.k + r, nz - 1); ++z)
                for (int32_t y = std::max(node.j - r, 0); y <= std::min(node.j + r, ny - 1); ++y)
                    for (int32_t x = std::max(node.i - r, 0); x <= std::min(node.i + r, nx - 1); ++x) {
                        const CMCGridCell* other = m_LocalGrid.FindCell(x, y, z);
                        if (other && other->weight >= ValidWeightLimit) {
                            sum += other->value;
                            ++used;
                        }
                    }
            m_vNewValues[a] = pushed(sum, used);
        }
    }
    for (size_t a = 0; a < count; ++a) {
        CMCGridCell& node = *m_LocalGrid.GetCell(m_vActiveList[a]);
        // A first value turns the node valid, which changes the counts of all windows around it,
        // so the next pass has to sum them again.
        if (node.weight < ValidWeightLimit) {
            node.weight = SmoothedWeight;
            m_bCountsValid = false;
        }
        node.value = m_vNewValues[a];
        if (m_bDense) {
            const size_t slot = DenseSlot(node.i, node.j, node.k);
            m_vDenseValue[slot] = node.value;
            m_vDenseValid[slot] = 1;
        }
    }
}

// ---- triangulation ----------------------------------------------------------------------

int CQRXFillHoles::GetCornerValues(int32_t i, int32_t j, int32_t k, bool valid[8], float values[8])
{
    int count = 0;
    // The flat copies hold what the records hold (values and validity
    // change only in the smoothing, which writes both).
    if (m_bDense && i >= 0 && j >= 0 && k >= 0 && i + 1 < m_nDenseCounts[0] && j + 1 < m_nDenseCounts[1] &&
        k + 1 < m_nDenseCounts[2]) {
        // All eight corners lie inside the box here, so they can be addressed by fixed offsets
        // from corner 0 without further tests.
        const size_t base = DenseSlot(i, j, k);
        const size_t sy = static_cast<size_t>(m_nDenseCounts[0]);
        const size_t sz = sy * static_cast<size_t>(m_nDenseCounts[1]);
        for (int c = 0; c < 8; ++c) {
            const size_t slot = base + static_cast<size_t>(CubeCornerOffset[c][0]) +
                                static_cast<size_t>(CubeCornerOffset[c][1]) * sy +
                                static_cast<size_t>(CubeCornerOffset[c][2]) * sz;
            valid[c] = m_vDenseValid[slot] != 0;
            values[c] = m_vDenseValue[slot];
            count += valid[c] ? 1 : 0;
        }
        return count;
    }
    // Cubes that stick out of the box come here too; their outer corners have no node and count as
    // invalid.
    for (int c = 0; c < 8; ++c) {
        const CMCGridCell* node = LocalCell(i + CubeCornerOffset[c][0], j + CubeCornerOffset[c][1],
                                            k + CubeCornerOffset[c][2]);
        valid[c] = node && node->weight > ValidWeightLimit;
        values[c] = valid[c] ? node->value : 0.0f;
        count += valid[c] ? 1 : 0;
    }
    return count;
}

void CQRXFillHoles::TriangulateActiveCells(CObjTriMesh& patch)
{
    CMarchingCubes33 cubes;
    cubes.SetCubeSize(m_LocalGrid.GetCellSize());
    const int32_t cells = m_LocalGrid.GetCellCount();
    for (int32_t n = 0; n < cells; ++n) {
        CMCGridCell* node = m_LocalGrid.GetCell(n);
        // Clears the whole grid and not just the active nodes, since slots left from the scan or
        // the previous iteration would name vertices that this patch does not have.
        node->xEdgeVertex = node->yEdgeVertex = node->zEdgeVertex = -1;
    }
    std::vector<CORVAPt> cubePoints;
    std::vector<CORVAMeshTri> cubeTriangles;
    // Each active node stands for the cube of which it is corner 0. As the list holds no node
    // twice, no cube is triangulated twice.
    for (int32_t n : m_vActiveList) {
        const CMCGridCell node = *m_LocalGrid.GetCell(n);
        bool valid[8];
        float values[8];
        // A cube at the edge of the region lacks some values and is left out. The surface stays
        // open there, and the flood recognises this as a leak if it gets that far.
        if (GetCornerValues(node.i, node.j, node.k, valid, values) < 8)
            continue;
        CORVAPoint corner;
        m_LocalGrid.GetNodePosition(node.i, node.j, node.k, corner);
        cubePoints.clear();
        cubeTriangles.clear();
        cubes.TriangulateCube(corner, values, cubePoints, cubeTriangles);
        AddCubeTriangles(patch, node.i, node.j, node.k, cubePoints, cubeTriangles);
    }
}

// With 40 points in the mesh, an empty slot takes and returns 40 and the point is appended as
// number 40; a slot that holds 17 returns 17 and nothing is added. The count must be read before
// the slot is asked, as equality with it is the sign of a new vertex.
int32_t CQRXFillHoles::AddSharedVertex(CObjTriMesh& mesh, int32_t i, int32_t j, int32_t k, const CORVAPt& point)
{
    const int32_t count = mesh.GetNumPoints();
    const int32_t index = ShareLocalEdgeVertex(i, j, k, point.tag, count);
    if (index == count)
        mesh.AddVertex(point);
    return index;
}

void CQRXFillHoles::AddCubeTriangles(CObjTriMesh& patch, int32_t i, int32_t j, int32_t k,
                                     const std::vector<CORVAPt>& cubePoints,
                                     const std::vector<CORVAMeshTri>& cubeTriangles)
{
    if (cubePoints.empty() || cubeTriangles.empty())
        return;
    // All points of the cube are entered first, which gives the table from the cube's own vertex
    // numbers to those of the patch.
    m_vIndexBuffer.resize(cubePoints.size());
    for (size_t m = 0; m < cubePoints.size(); ++m)
        m_vIndexBuffer[m] = AddSharedVertex(patch, i, j, k, cubePoints[m]);
    const int32_t count = static_cast<int32_t>(cubePoints.size());
    for (CORVAMeshTri tri : cubeTriangles) {
        // A triangle with a corner outside the cube's point list is dropped, as there is no patch
        // vertex to map it to.
        if (tri.i0 < 0 || tri.i1 < 0 || tri.i2 < 0 || tri.i0 >= count || tri.i1 >= count || tri.i2 >= count)
            continue;
        tri.i0 = m_vIndexBuffer[static_cast<size_t>(tri.i0)];
        tri.i1 = m_vIndexBuffer[static_cast<size_t>(tri.i1)];
        tri.i2 = m_vIndexBuffer[static_cast<size_t>(tri.i2)];
        // Tag 0 means "not reached" to FloodPatch, which would take any other value as visited.
        tri.tag = 0;
        patch.m_vTriangles.push_back(tri);
    }
}

// Searches by position: a rim vertex of the scan lies on the same grid edge as its counterpart in
// the patch, so the nearest edge leads to the shared slot even if the coordinates differ slightly.
// The pointer leads into a grid record and is meant for immediate use.
int32_t* CQRXFillHoles::EdgeSlotAt(const CORVAPoint& point)
{
    int32_t i, j, k, axis;
    m_LocalGrid.FindNearestEdge(point, i, j, k, axis);
    CMCGridCell* node = LocalCell(i, j, k);
    if (!node)
        return nullptr;
    return axis == 0 ? &node->xEdgeVertex : (axis == 1 ? &node->yEdgeVertex : &node->zEdgeVertex);
}

int32_t CQRXFillHoles::GetEdgeVertexAt(const CORVAPoint& point)
{
    const int32_t* slot = EdgeSlotAt(point);
    // An empty slot (-1) is raised to 0, so the result cannot tell "no vertex" from vertex 0;
    // ExtractPatch uses PatchVertexOnEdge for that reason.
    return slot ? std::max(*slot, 0) : Failure;
}

int32_t CQRXFillHoles::PatchVertexOnEdge(const CORVAPoint& p)
{
    const int32_t* slot = EdgeSlotAt(p);
    return slot ? *slot : Failure;
}

// ---- extraction -------------------------------------------------------------------------

int CQRXFillHoles::ExtractPatch(CObjTriMesh& scanMesh, CObjTriMesh& patch, const CObjPtCloud& boundary,
                                CObjPtCloud& rim)
{
    // The patch has just been triangulated anew, so edges from an earlier iteration would not
    // describe it.
    const CORVAMeshEdges* edges = patch.RebuildMeshEdges();
    if (!edges || patch.m_vTriangles.empty())
        return Failure;
    // One mark per half-edge, at triangle x 3 + slot. The buffer last served AddCubeTriangles as
    // an index table, hence the complete reset.
    m_vIndexBuffer.assign(3 * patch.m_vTriangles.size(), 0);
    const int32_t points = patch.GetNumPoints();
    auto isVertex = [points](int32_t v) { return v >= 0 && v < points; };

    // The rim as cut edges. A rim vertex whose grid edge holds no patch
    // vertex gives no edge to cut (it is not read as vertex 0).
    const int nb = boundary.GetNumPoints();
    // The last point is joined to the first by the remainder, so the cut runs round the whole
    // loop.
    for (int m = 0; m < nb; ++m) {
        const int32_t a = PatchVertexOnEdge(PositionOf(boundary.m_vPoints[static_cast<size_t>(m)]));
        const int32_t b = PatchVertexOnEdge(PositionOf(boundary.m_vPoints[static_cast<size_t>((m + 1) % nb)]));
        if (!isVertex(a) || !isVertex(b))
            continue;
        int32_t ids[2] = {-1, -1};
        // Both sides of the edge are marked, so the flood cannot cross from either triangle. An
        // edge between slot 1 of triangle 12 and slot 2 of triangle 30 sets the marks 37 and 92.
        edges->GetEdgeTriangles(a, b, ids);
        for (int32_t id : ids)
            if (id >= 0)
                m_vIndexBuffer[static_cast<size_t>(id)] = 1;
    }

    // The seed: the patch triangle beside the first rim edge that is not the
    // copy of the scan's own rim triangle.
    const int32_t edgeId = boundary.m_vPoints.front().tag;
    const CORVAMeshTri& scanTri = scanMesh.m_vTriangles[static_cast<size_t>(edgeId / 3)];
    // Turns the corners so that mapped[0] and mapped[1] are the ends of the border edge and
    // mapped[2] is the corner opposite. Edge id 20 is slot 2 of triangle 6, which gives the corner
    // order 2, 0, 1.
    const int e = edgeId % 3;
    int32_t mapped[3];
    for (int c = 0; c < 3; ++c) {
        const CORVAPt& p = scanMesh.m_vPoints[static_cast<size_t>(scanTri.Corner((e + c) % 3))];
        mapped[c] = PatchVertexOnEdge(PositionOf(p));
        if (!isVertex(mapped[c]))
            return Failure;
    }
    int32_t ids[2] = {-1, -1};
    // One of the two triangles repeats the scan's rim triangle, the other begins the patch. With
    // fewer than two the surface does not reach across the rim yet, and the iteration counts as
    // failed.
    if (edges->GetEdgeTriangles(mapped[0], mapped[1], ids) != 2)
        return Failure;
    const int32_t t1 = ids[0] / 3, t2 = ids[1] / 3;
    int32_t seed;
    // The triangle that contains the opposite corner is the scan's copy, so the flood starts in
    // the other one. If neither contains it, the sides cannot be told apart.
    if (patch.m_vTriangles[static_cast<size_t>(t1)].CornerSlot(mapped[2]) >= 0)
        seed = t2;
    else if (patch.m_vTriangles[static_cast<size_t>(t2)].CornerSlot(mapped[2]) >= 0)
        seed = t1;
    else
        return Failure;

    // Tagged before it goes on the stack, as the flood does for each later triangle; otherwise a
    // neighbour could add the seed a second time.
    patch.m_vTriangles[static_cast<size_t>(seed)].tag = 1;
    std::vector<int32_t> stack;
    stack.reserve(FloodStackReserve);
    stack.push_back(seed);
    // The flood reads the patch while it writes, so its result needs a mesh of its own. After a
    // failure the patch keeps the uncut surface, which ComputePatch clears.
    CObjTriMesh flooded;
    if (FloodPatch(patch, flooded, stack, m_vIndexBuffer) != 0)
        return Failure;
    patch.Clear();
    patch.SwapGeometry(flooded);

    // For an ordinary hole `rim` stays empty, since a patch that closes has no further open loop.
    if (m_bBottom) {
        // The new open rim: the patch loop farthest from the old one.
        patch.EnsureMeshEdges();
        std::vector<CObjPtCloud*> loops;
        CORVAMeshFunc meshFunc;
        meshFunc.GetMeshBoundaries(patch, loops, -1);
        CORVAPtCloudFunc cloudFunc;
        // Starts below zero so that the first loop is taken even if its sum is 0. The loop along
        // the old rim projects almost onto itself and sums to nearly nothing, while the loop at
        // the floor gives the large sum.
        double best = -1.0;
        CObjPtCloud* farthest = nullptr;
        for (CObjPtCloud* loop : loops) {
            double sum = 0.0;
            for (const CORVAPt& p : loop->m_vPoints) {
                const float q[3] = {p.x, p.y, p.z};
                // The foot starts as the point itself, which gives distance 0 if the projection
                // leaves it unset.
                float foot[3] = {p.x, p.y, p.z}, arc = 0.0f;
                int segment = -1;
                cloudFunc.ProjectPointOntoPolyline(q, boundary, foot, &arc, &segment, false);
                const double dx = q[0] - foot[0], dy = q[1] - foot[1], dz = q[2] - foot[2];
                sum += dx * dx + dy * dy + dz * dz;
            }
            if (sum > best) {
                best = sum;
                farthest = loop;
            }
        }
        // Copied before the loops are deleted below; without any loop `rim` stays empty.
        if (farthest)
            rim = *farthest;
        for (CObjPtCloud* loop : loops)
            delete loop;
    }
    return 0;
}

int CQRXFillHoles::FloodPatch(CObjTriMesh& patch, CObjTriMesh& newMesh, std::vector<int32_t>& seeds,
                              const std::vector<int32_t>& cutEdges)
{
    newMesh.Clear();
    // The edges must describe `patch` as it is now, because cutEdges and the neighbour queries use
    // the same triangle numbers. ExtractPatch rebuilds them first.
    const CORVAMeshEdges* edges = patch.GetMeshEdges();
    if (!edges)
        return Failure;
    // New number of each patch vertex, -1 until first used. Vertices that belong only to triangles
    // outside the rim are therefore not copied.
    std::vector<int32_t> map(patch.m_vPoints.size(), -1);
    // The box of the local grid, whose lower faces may hold the bottom
    // border's open edges.
    const float c = m_LocalGrid.GetCellSize();
    CORVAPoint origin;
    m_LocalGrid.GetNodePosition(0, 0, 0, origin);
    const float boxLo[3] = {origin.x, origin.y, origin.z};
    // Count x spacing lies one cell beyond the last node: 10 nodes at spacing 2 from 0 end at 18,
    // while the bound is 20. Vertices on the topmost nodes are thus a full cell away from the
    // upper bound and do not pass as lying on a face.
    const float boxHi[3] = {origin.x + static_cast<float>(m_LocalGrid.GetNodeCount(0)) * c,
                            origin.y + static_cast<float>(m_LocalGrid.GetNodeCount(1)) * c,
                            origin.z + static_cast<float>(m_LocalGrid.GetNodeCount(2)) * c};
    const float faceTolerance = MinimumValueFactor * c;
    auto onFace = [&](int32_t v) {
        const CORVAPt& p = patch.m_vPoints[static_cast<size_t>(v)];
        const float q[3] = {p.x, p.y, p.z};
        return m_pMathCore->MinCoordinateDistance(q, boxLo, boxHi) <= faceTolerance;
    };

    while (!seeds.empty()) {
        // Takes the newest entry first. The order affects only the numbering of the new mesh, not
        // which triangles are reached.
        const int32_t t = seeds.back();
        seeds.pop_back();
        const CORVAMeshTri& tri = patch.m_vTriangles[static_cast<size_t>(t)];
        CORVAMeshTri added;
        for (int s = 0; s < 3; ++s) {
            const int32_t v = tri.Corner(s);
            if (map[static_cast<size_t>(v)] < 0) {
                CORVAPt point;
                const CORVAPt& source = patch.m_vPoints[static_cast<size_t>(v)];
                point.x = source.x;
                point.y = source.y;
                point.z = source.z;
                point.tag = source.tag;
                // The point count before the insertion is the index that the vertex is about to
                // get.
                map[static_cast<size_t>(v)] = newMesh.GetNumPoints();
                newMesh.AddVertex(point);
            }
            added.SetCorner(s, map[static_cast<size_t>(v)]);
        }
        added.tag = 0;
        newMesh.m_vTriangles.push_back(added);
        for (int s = 0; s < 3; ++s) {
            // A cut edge is tested before its neighbour is looked up, so an open edge along the
            // rim itself does not count as a leak.
            if (cutEdges[3 * static_cast<size_t>(t) + static_cast<size_t>(s)] == 1)
                continue;
            const int32_t other = edges->GetNeighbourIndex(t, s);
            if (other < 0) {
                // Both ends must lie on a face: an edge that merely touches the floor with one end
                // still counts as a leak.
                if (m_bBottom && onFace(tri.Corner(s)) && onFace(tri.Corner((s + 1) % 3)))
                    continue;
                // A leak: the flood reached the open border of the region;
                // nothing it would add later could save it.
                newMesh.Clear();
                return Failure;
            }
            CORVAMeshTri& next = patch.m_vTriangles[static_cast<size_t>(other)];
            if (next.tag == 0) {
                // Tagged when stacked, not when taken off, so a triangle reached from several
                // sides is stacked and copied once.
                next.tag = 1;
                seeds.push_back(other);
            }
        }
    }
    // Without any seed the loop does not run, and the empty result is reported as a failure.
    return newMesh.m_vTriangles.empty() ? Failure : 0;
}
