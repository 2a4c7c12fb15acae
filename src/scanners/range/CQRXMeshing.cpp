/*
 * Grows a triangle mesh over a point cloud cube by cube and then cleans it. Mesh drives the run:
 * GrowMarchingCubes builds the grid, FindSeedCells fills the queue, and node values are computed
 * on demand by GetOrCreateNode and EvaluateNode. AddCubeTriangles collects the raw mesh, which
 * CleanRawMesh passes through the clean-up steps. The steps share m_pCloud, m_pGrid and
 * m_fProjectionRadius, which must be set, and the cloud's search grid built, before the first node
 * is evaluated. Adding a node can move the records, so the queue holds indices instead of
 * pointers.
 */
#include "scanners/range/CQRXMeshing.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVACloudGrid.h"
#include "volume/grids/CMCGrid.h"
#include "volume/grids/CMarchingCubes33.h"
#include "volume/grids/MarchingCubeWalk.h"

using orvena::volume::CubeCornerOffset;
using orvena::volume::CubeFaces;
using orvena::volume::Sqrt3;

namespace {

// The cloud's search grid has cells of this many average point distances.
constexpr float SearchCellFactor = 3.0f;

// Rejects zero, negative, infinite and NaN lengths.
bool IsUsableLength(float v) { return std::isfinite(v) && v > 0.0f; }

}   // namespace

// Both are defaulted here because the header only forward declares CMCGrid, and the unique_ptr
// member needs the complete type to delete the grid.
CQRXMeshing::CQRXMeshing() = default;
CQRXMeshing::~CQRXMeshing() = default;

void CQRXMeshing::ShowStatus(const char* text) const
{
    if (m_pApp)
        m_pApp->SetStatusText(text, 0);
}

// ---- the growth -------------------------------------------------------------------------

void CQRXMeshing::GrowMarchingCubes(CObjTriMesh& raw, float cubeSize, float projectionRadius)
{
    // The grid of an earlier run goes first, so a refused cloud or cube size leaves GetGrid()
    // null. `raw` is not emptied here.
    m_pGrid.reset();
    if (!m_pCloud || m_pCloud->GetNumPoints() < 1 || !IsUsableLength(cubeSize))
        return;
    CObjPtCloud& cloud = *m_pCloud;
    // The box and the average distance are read from the cloud's caches;
    // a stale box would put cloud points outside the grid.
    cloud.ComputeBoundingBox();
    const float spacing = cloud.GetAveragePointDistance();
    // Called for its side effect: EvaluateNode later fetches this search grid with
    // GetCachedCloudGrid and gives no value without it. An average distance of 0.5 asks for cells
    // of 1.5; an unusable one falls back to the cube size.
    cloud.GetCloudGrid(IsUsableLength(spacing) ? SearchCellFactor * spacing : cubeSize);

    float box[6];
    cloud.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    // Leaves room for cubes around the outermost points: at cube size 2 the margin is about 3.46,
    // so an x range of 0 to 10 becomes -3.46 to 13.46.
    const float margin = Sqrt3 * cubeSize;
    const CORVAPoint lower(box[0] - margin, box[2] - margin, box[4] - margin);
    const CORVAPoint upper(box[1] + margin, box[3] + margin, box[5] + margin);
    m_pGrid = std::make_unique<CMCGrid>(lower, upper, cubeSize);

    std::vector<int32_t> queue;
    queue.reserve(QueueReserve);
    CMarchingCubes33 cubes;
    cubes.SetCubeSize(cubeSize);
    // Must be set before the seed search, whose node queries already use this radius.
    m_fProjectionRadius = projectionRadius;

    if (FindSeedCells(SeedSampleCount, queue) != 0) {
        m_pGrid.reset();
        return;
    }

    std::vector<CORVAPt> cubePoints;
    std::vector<CORVAMeshTri> cubeTriangles;
    int reported = 0;
    // The loop ends because a node is queued only while its state is 0, and the grid has a finite
    // number of nodes.
    while (!queue.empty()) {
        const int32_t position = queue.back();
        queue.pop_back();
        // Copies: records move while nodes are added.
        const CMCGridCell node = *m_pGrid->GetCell(position);
        bool valid[8];
        float values[8];
        const int validCorners = GetCornerValues(node.i, node.j, node.k, valid, values);
        for (const auto& face : CubeFaces) {
            float faceValues[4];
            bool faceValid[4];
            for (int c = 0; c < 4; ++c) {
                faceValues[c] = values[face.corners[c]];
                faceValid[c] = valid[face.corners[c]];
            }
            if (!FaceHasCrossing(faceValues, faceValid))
                continue;
            // The cube behind a crossed face is named by its own corner 0, one face step away. If
            // that node is outside the grid or has no cloud point in reach, the surface is not
            // followed there.
            CMCGridCell* next = GetOrCreateNode(node.i + face.step[0], node.j + face.step[1], node.k + face.step[2]);
            if (next && next->state == 0) {
                next->state = 1;
                queue.push_back(m_pGrid->GetCellIndex(next));
            }
        }
        // Tested after the face loop, so a cube with a missing corner still passes the growth on
        // through its complete faces but adds no triangles itself.
        if (validCorners != 8)
            continue;
        cubePoints.clear();
        cubeTriangles.clear();
        CORVAPoint corner0;
        m_pGrid->GetNodePosition(node.i, node.j, node.k, corner0);
        cubes.TriangulateCube(corner0, values, cubePoints, cubeTriangles);
        AddCubeTriangles(raw, node.i, node.j, node.k, cubePoints, cubeTriangles);
        if (raw.GetNumTriangles() - reported > StatusTriangleStep) {
            reported = raw.GetNumTriangles();
            ShowStatus(("Building Triangles: " + std::to_string(reported)).c_str());
        }
    }
}

int CQRXMeshing::FindSeedCells(int count, std::vector<int32_t>& queue)
{
    if (count < 1 || !m_pGrid || !m_pCloud || m_pCloud->GetNumPoints() < 1)
        return Failure;
    const int n = m_pCloud->GetNumPoints();
    const int32_t nodesAlongX = m_pGrid->GetNodeCount(0);
    // True when the node became a seed; `known` tells whether the scan met a
    // node with a crossing at all.
    const auto trySeed = [&](int32_t x, int32_t j, int32_t k, bool& known) {
        CMCGridCell* cell = GetOrCreateNode(x, j, k);
        if (!cell || !CellHasCrossing(x, j, k))
            return false;
        known = true;
        // CellHasCrossing may have added nodes and moved the records.
        cell = m_pGrid->FindCell(x, j, k);
        // A node queued by an earlier sample still counts as known and ends the scan, but it is
        // not queued twice.
        if (cell->state != 0)
            return false;
        cell->state = 1;
        queue.push_back(m_pGrid->GetCellIndex(cell));
        return true;
    };
    int seeds = 0;
    for (int s = 0; s < count; ++s) {
        // Samples are spread over the order of the points, not over space. With 2100 points and 20
        // samples the step is 100, giving indices 0, 100 and so on up to 1900. With fewer points
        // than samples indices repeat: 10 points give a step of about 0.48 and start 0, 0, 0, 1.
        const double step = static_cast<double>(n) / static_cast<double>(count + 1);
        const int index = std::min(static_cast<int>(std::trunc(step * s)), n - 1);
        const CORVAPt& sample = m_pCloud->m_vPoints[static_cast<size_t>(index)];
        int32_t i, j, k;
        if (m_pGrid->GetCellIndexOfPoint(CORVAPoint(sample.x, sample.y, sample.z), i, j, k) != 0)
            continue;
        bool found = false;
        bool seeded = false;
        for (int32_t x = i; x < nodesAlongX && !found; ++x)
            seeded = trySeed(x, j, k, found);
        if (seeded) {
            ++seeds;
            continue;
        }
        // Also reached when the +x scan stopped at a node already queued. The flag is cleared
        // because the -x scan would otherwise not start.
        found = false;
        for (int32_t x = i - 1; x >= 0 && !found; --x)
            seeded = trySeed(x, j, k, found);
        if (seeded)
            ++seeds;
    }
    return seeds > 0 ? 0 : Failure;
}

// `value` is written only on success. Its sign comes from the normal of the nearest point, so
// normals that flip between neighbouring points flip the node signs as well.
bool CQRXMeshing::EvaluateNode(const CORVAPoint& p, float& value) const
{
    const CORVACloudGrid* search = m_pCloud ? m_pCloud->GetCachedCloudGrid() : nullptr;
    if (!search)
        return false;
    const CORVAPt* q = search->FindNearestPoint(p.x, p.y, p.z, m_fProjectionRadius);
    if (!q)
        return false;
    const float position[3] = {p.x, p.y, p.z};
    const float foot[3] = {q->x, q->y, q->z};
    const float normal[3] = {q->nx, q->ny, q->nz};
    const float d = m_pMathCore->SignedDistancePointPlane(position, foot, normal);
    // A value at (or near) 0 would put mesh vertices onto grid nodes, where
    // the triangles of neighbouring cubes degenerate.
    const float least = MinimumValueFactor * (m_pGrid ? m_pGrid->GetCellSize() : 0.0f);
    // At cell size 2 the least magnitude is 0.01: -0.003 becomes -0.01, and exactly 0 goes to the
    // positive side as 0.01. Without a grid the least magnitude is 0 and the distance passes
    // unchanged.
    value = d < 0.0f ? std::min(d, -least) : std::max(d, least);
    return true;
}

int CQRXMeshing::GetSignedDistance(const CORVAPoint& point, float& value)
{
    return EvaluateNode(point, value) ? 0 : Failure;
}

CMCGridCell* CQRXMeshing::GetOrCreateNode(int32_t i, int32_t j, int32_t k)
{
    if (!m_pGrid)
        return nullptr;
    if (CMCGridCell* cell = m_pGrid->FindCell(i, j, k))
        return cell;
    // Outside the grid FindOrAddCell refuses the node anyway: spare the query.
    if (i < 0 || j < 0 || k < 0 || i >= m_pGrid->GetNodeCount(0) || j >= m_pGrid->GetNodeCount(1) ||
        k >= m_pGrid->GetNodeCount(2))
        return nullptr;
    CORVAPoint p;
    m_pGrid->GetNodePosition(i, j, k, p);
    float value = 0.0f;
    // Evaluated before the node is added, so a node without a cloud point in reach leaves no
    // record. Asking for it again repeats the search.
    if (!EvaluateNode(p, value))
        return nullptr;
    CMCGridCell* cell = m_pGrid->FindOrAddCell(i, j, k);
    if (cell)
        cell->value = value;
    return cell;
}

int CQRXMeshing::GetCornerValues(int32_t i, int32_t j, int32_t k, bool valid[8], float values[8])
{
    int count = 0;
    for (int c = 0; c < 8; ++c) {
        const CMCGridCell* cell = GetOrCreateNode(i + CubeCornerOffset[c][0], j + CubeCornerOffset[c][1],
                                                  k + CubeCornerOffset[c][2]);
        // The record is read at once, since fetching the next corner may add a node and move it.
        valid[c] = cell != nullptr;
        values[c] = cell ? cell->value : 0.0f;
        count += valid[c] ? 1 : 0;
    }
    return count;
}

bool CQRXMeshing::FaceHasCrossing(const float values[4], const bool valid[4]) const
{
    bool allPositive = true, allNegative = true;
    for (int c = 0; c < 4; ++c) {
        // One missing corner rules the face out, so the 0 stored for an invalid corner is never
        // taken for a distance.
        if (!valid[c])
            return false;
        allPositive = allPositive && values[c] > 0.0f;
        allNegative = allNegative && values[c] < 0.0f;
    }
    if (allPositive || allNegative)
        return false;
    float leastNonNegative = 0.0f, greatestNegative = 0.0f;
    bool haveNonNegative = false, haveNegative = false;
    for (int c = 0; c < 4; ++c) {
        const float v = values[c];
        if (v >= 0.0f) {
            leastNonNegative = haveNonNegative ? std::min(leastNonNegative, v) : v;
            haveNonNegative = true;
        } else {
            greatestNegative = haveNegative ? std::max(greatestNegative, v) : v;
            haveNegative = true;
        }
    }
    // Zeros and positive values only: no side is negative.
    if (!haveNegative)
        return false;
    // A larger jump is no surface between the nodes but a fold of the field
    // (the nearest point changing sides, as across a thin wall).
    const float cell = m_pGrid ? m_pGrid->GetCellSize() : 0.0f;
    // At cell size 2 the limit is about 3.46. Values 0.5, 1, -0.8 and -2 leave a gap of 1.3 and
    // count as a crossing; 2, 3, -2 and -3 leave a gap of 4 and do not.
    return leastNonNegative - greatestNegative <= Sqrt3 * cell;
}

// Not a pure query: fetching the corners can add nodes, so record pointers the caller holds may be
// stale afterwards.
bool CQRXMeshing::CellHasCrossing(int32_t i, int32_t j, int32_t k)
{
    bool valid[8];
    float values[8];
    GetCornerValues(i, j, k, valid, values);
    for (const auto& face : CubeFaces) {
        float faceValues[4];
        bool faceValid[4];
        for (int c = 0; c < 4; ++c) {
            faceValues[c] = values[face.corners[c]];
            faceValid[c] = valid[face.corners[c]];
        }
        if (FaceHasCrossing(faceValues, faceValid))
            return true;
    }
    return false;
}

int32_t CQRXMeshing::AddSharedVertex(CObjTriMesh& mesh, int32_t i, int32_t j, int32_t k, const CORVAPt& point)
{
    const int32_t next = mesh.GetNumPoints();
    // The next free index is offered to the grid edge. Getting it back means the edge had no
    // vertex yet, and the point must be appended right away so that the slot and the mesh agree. A
    // different index is a vertex already placed there by another cube.
    const int32_t index = m_pGrid ? m_pGrid->ShareEdgeVertex(i, j, k, point.tag, next) : next;
    if (index == next)
        mesh.AddVertex(point);
    return index;
}

void CQRXMeshing::AddCubeTriangles(CObjTriMesh& mesh, int32_t i, int32_t j, int32_t k,
                                   const std::vector<CORVAPt>& cubePoints,
                                   const std::vector<CORVAMeshTri>& cubeTriangles)
{
    m_vVertexMap.resize(cubePoints.size());
    for (size_t m = 0; m < cubePoints.size(); ++m)
        m_vVertexMap[m] = AddSharedVertex(mesh, i, j, k, cubePoints[m]);
    const int32_t count = static_cast<int32_t>(cubePoints.size());
    for (CORVAMeshTri tri : cubeTriangles) {
        // Indices are checked against the cube's own points, before they are translated; a
        // triangle that refers to none of them is skipped.
        if (tri.i0 < 0 || tri.i1 < 0 || tri.i2 < 0 || tri.i0 >= count || tri.i1 >= count || tri.i2 >= count)
            continue;
        // Changes cube numbering to mesh numbering: with the map 7, 12, 9 the triangle (0, 2, 1)
        // becomes (7, 9, 12).
        tri.i0 = m_vVertexMap[static_cast<size_t>(tri.i0)];
        tri.i1 = m_vVertexMap[static_cast<size_t>(tri.i1)];
        tri.i2 = m_vVertexMap[static_cast<size_t>(tri.i2)];
        mesh.m_vTriangles.push_back(tri);
    }
}

// ---- the run ----------------------------------------------------------------------------

int CQRXMeshing::Mesh(CObjPtCloud& cloud, CObjTriMesh& result, float projectionRadius, float cubeSize,
                      float enlargeDistance, std::unique_ptr<CMCGrid>* gridOut, bool cleanLargestBorderToo)
{
    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    // The pointer is kept after the run, so the cloud must outlive any later GetSignedDistance
    // call.
    m_pCloud = &cloud;
    ShowStatus("Running marching cube....");

    CObjTriMesh raw;
    GrowMarchingCubes(raw, cubeSize, projectionRadius);
    // Seeds without a single cube of eight valid corners leave no surface:
    // there is no part to keep, and an empty mesh is no meshing.
    if (!m_pGrid || raw.GetNumTriangles() == 0) {
        m_pGrid.reset();
        return Failure;
    }
    if (CleanRawMesh(raw, enlargeDistance, cleanLargestBorderToo, result) != 0) {
        m_pGrid.reset();
        return Failure;
    }
    // By now the edge slots hold vertex numbers of `result`, so the grid belongs with that mesh
    // only. The failure returns above leave *gridOut untouched.
    if (gridOut)
        *gridOut = std::move(m_pGrid);
    else
        m_pGrid.reset();

    ShowStatus("Ready");
    if (m_pMonitor) {
        m_pMonitor->Log("\n** Triangulation statistics **\n");
        m_pMonitor->StopTimer(timer, "Total Triangulation Time");
        m_pMonitor->LogFormat("Number of points in original point cloud:   %i\n", cloud.GetNumPoints());
        m_pMonitor->LogFormat("Number of triangles in resulting triang cloud: %i\n", result.GetNumTriangles());
    }
    return 0;
}

int CQRXMeshing::CleanRawMesh(CObjTriMesh& raw, float distance, bool cleanLargestBorderToo, CObjTriMesh& result)
{
    // After the growth the tags still hold cube edge numbers. The raw index replaces them so that
    // a vertex can be traced through the cleaning copies.
    for (size_t v = 0; v < raw.m_vPoints.size(); ++v)
        raw.m_vPoints[v].tag = static_cast<int32_t>(v);

    CObjTriMesh cleaned;
    CObjTriMesh* current = &raw;
    // A -1 from CleanBorders can simply mean that nothing was deleted, so it is no failure here
    // and the raw mesh goes on as it is.
    if (distance > 0.0f && CleanBorders(raw, distance, cleanLargestBorderToo, cleaned) == 0)
        current = &cleaned;
    CObjTriMesh largest;
    if (KeepLargestPart(*current, largest) != 0)
        return Failure;
    if (ClearSingleVertexConnections(largest, result) != 0)
        return Failure;

    // Relies on the tags set above: if raw vertex 500 survives as vertex 320, that vertex carries
    // tag 500, and a slot holding 500 is rewritten to 320.
    RemapGridVertices(raw, result);
    result.ComputeBoundingBox();
    result.RebuildMeshEdges();
    result.UpdateNormals(false);
    return 0;
}

// Overwrites the vertex tags of `mesh`. If a grid is still held, as after a direct call of
// GrowMarchingCubes, its edge slots must number the vertices of this mesh, because they are
// remapped too.
int CQRXMeshing::CleanMesh(CObjTriMesh& mesh, float distance, bool cleanLargestBorderToo, CObjTriMesh& result)
{
    if (mesh.GetNumTriangles() == 0)
        return Failure;
    return CleanRawMesh(mesh, distance, cleanLargestBorderToo, result);
}
