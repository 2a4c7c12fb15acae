// Offset surface of a mesh on a sparse distance grid: lazy node values, the
// seed search, growth over crossed cube faces and the cube-by-cube
// triangulation.

#include "volume/booleans/CORVAOffset.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/CCancelException.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVARandom.h"
#include "volume/grids/CMCGrid.h"
#include "volume/grids/CMarchingCubes33.h"
#include "volume/grids/MarchingCubeWalk.h"

namespace {

using orvena::volume::CubeCornerOffset;
using orvena::volume::CubeFaces;
using orvena::volume::Sqrt3;

// Progress is reported at most once per this many new triangles.
constexpr int TriangleReportStep = 136;
// Grid cells between two reports of the shared counter.
constexpr int CellReportStep = 137;
// Random rows tried after the three rows through the middle of the grid.
constexpr int RandomSeedRows = 30;
constexpr size_t QueueReserve = 100000;

CORVAApp* AppOf(CORVAApp* app) { return app ? app : CORVAApp::GetCurrent(); }

std::string Format(const char* format, int a, int b)
{
    // snprintf cuts a longer text off at the buffer's end, and the result is still terminated.
    char text[128];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

}   // namespace

// u weighs c1, v weighs c2 and the rest, 1 - u - v, weighs c0. Values 1, 2, 4 with u = 0.5 and v =
// 0.25 give 1 + 0.5 + 0.75 = 2.25.
float InterpolateBarycentric(float u, float v, float c0, float c1, float c2)
{
    return c0 + (c1 - c0) * u + (c2 - c0) * v;
}

CORVAOffset::CORVAOffset() = default;

// Copies the settings of a run but not its grid, meshes or search state. The offsets and the
// shared counter are copied as pointers, so both must outlive the copy. ComputeSlab prepares the
// mesh grid of a copy that has none.
CORVAOffset::CORVAOffset(const CORVAOffset& other)
    : CORVABase(other),
      m_pOffsets(other.m_pOffsets),
      m_fLargestOffset(other.m_fLargestOffset),
      m_fCellSize(other.m_fCellSize),
      m_nEstimatedTriangles(other.m_nEstimatedTriangles),
      m_fProgressEnd(other.m_fProgressEnd),
      m_nEstimatedTotal(other.m_nEstimatedTotal),
      m_pSharedCellCounter(other.m_pSharedCellCounter),
      m_bSampleMode(other.m_bSampleMode)
{
}

CORVAOffset::~CORVAOffset() = default;

// ---- the offset ----------------------------------------------------------------------------

int CORVAOffset::OffsetMesh(CObjTriMesh& source, CObjTriMesh& output, float cellSize, const std::vector<float>& offsets,
                            float tiltAngle, float progressEnd, uint8_t clip)
{
    // Evaluates the distance field just where the surface passes: from one crossed cube the march
    // spreads over crossed faces, and each finished cube adds its triangles to output. Returns -1
    // for an empty source, offsets of the wrong length, no crossed cube or a failed cut.
    if (source.GetNumTriangles() == 0)
        return -1;
    // Fixes how the offsets are to be read, and has to precede everything that indexes them.
    if (SetSampleMode(source, offsets) != 0)
        return -1;
    if (m_pMonitor)
        m_pMonitor->LogFormat("Resolution: %f mm\n", cellSize);
    ScopedStopwatch total(m_pMonitor, "Total offset calculation");
    ScopedStopwatch initialisation(m_pMonitor, "Initialization");
    CORVAApp* app = AppOf(m_pApp);
    app->SetStatusText("Initialization...", 0);

    m_pSourceMesh = &source;
    m_pOutputMesh = &output;
    m_pOffsets = &offsets;
    m_fProgressEnd = progressEnd;
    // Supplies the mesh grid for the node values and the edges that MarkBorderVertices reads.
    PrepareSource(source);
    m_fCellSize = cellSize;
    m_fLargestOffset = ComputeLargestOffset(offsets, m_bSampleMode);

    float box[6];
    source.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    // The grid must hold the whole offset surface with some room around it. For a cell of 0.2 and
    // a largest offset of 2 each side grows by 0.346 + 3 = 3.346.
    const float widen =
        static_cast<float>(std::sqrt(3.0) * double(cellSize) + 1.5 * static_cast<double>(m_fLargestOffset));
    const CORVAPoint boxMin(box[0] - widen, box[2] - widen, box[4] - widen);
    const CORVAPoint boxMax(box[1] + widen, box[3] + widen, box[5] + widen);
    m_pGrid = std::make_unique<CMCGrid>(boxMin, boxMax, cellSize);
    SetNodeFrame(boxMin, 0);

    MarkBorderVertices();
    ReserveOutput();
    initialisation.Stop();

    {
        ScopedStopwatch marching(m_pMonitor, "Marching Cube");
        // The march fails when no start cube is found. Both stopwatches are cancelled and the grid
        // is released before returning.
        if (MarchFromSeeds(cellSize) != 0) {
            marching.Cancel();
            total.Cancel();
            DeleteGrid();
            SetProgress(0);
            return -1;
        }
        // The triangles no longer need the grid, so its memory is free before the cutting or the
        // final pass over the mesh.
        DeleteGrid();
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("%d tris, estimated: %d\n", output.GetNumTriangles(), m_nEstimatedTriangles);

    int result = 0;
    if (clip == 1) {
        // A failed cut leaves a surface that wraps around the border: the
        // caller must hear of it.
        if (CutAndCollapse(tiltAngle, nullptr, 1) != 0)
            result = -1;
    } else {
        output.ComputeBoundingBox();
        output.RebuildMeshEdges();
        output.UpdateNormals(false);
    }
    app->SetStatusText("Ready", 0);
    SetProgress(0);
    return result;
}

int CORVAOffset::ComputeSlab(CObjTriMesh& source, const CORVAPoint& origin, int32_t nx, int32_t ny, int32_t nz,
                             float cellSize, const std::vector<float>& offsets, float largestOffset,
                             int32_t estimatedTotal, int32_t* sharedCellCounter, bool quiet,
                             const std::vector<int32_t>* seeds)
{
    // Fills a grid of its own with node values and cube states but makes no triangles, hence the
    // null output mesh. The grid stays in m_pGrid after the return. Offsets and counter are kept
    // as pointers and must live as long as they are used.
    if (source.GetNumTriangles() == 0)
        return -1;
    if (SetSampleMode(source, offsets) != 0)
        return -1;
    if (m_pMonitor)
        m_pMonitor->LogFormat("Resolution: %f mm\n", cellSize);
    m_pSourceMesh = &source;
    m_pOutputMesh = nullptr;
    m_fCellSize = cellSize;
    m_pOffsets = &offsets;
    // The largest offset comes from the caller and is not recomputed. It sets the search radius
    // and the crossing limit, so slabs of one surface need the same value to agree.
    m_fLargestOffset = largestOffset;
    m_pSharedCellCounter = sharedCellCounter;
    m_bQuiet = quiet;
    m_nEstimatedTotal = estimatedTotal;
    // An object used for several slabs keeps its mesh grid. The source must then be the same mesh
    // as before.
    if (!m_pMeshGrid)
        PrepareSource(source);

    m_pGrid = std::make_unique<CMCGrid>(origin, nx, ny, nz, cellSize);
    // A frame set beforehand is kept: it lets the slab place its nodes by the origin of the whole
    // grid, with its own column offset.
    if (!m_bNodeFrameSet)
        SetNodeFrame(origin, 0);

    if (GrowFromSeeds(cellSize, seeds) != 0) {
        SetProgress(0);
        return -1;
    }
    return 0;
}

// The same walk as MarchFromSeeds without the triangulation. Null seeds mean that a start cube is
// searched for; a given list replaces the search, and an empty one fails just as a search without
// result does.
int CORVAOffset::GrowFromSeeds(float cellSize, const std::vector<int32_t>* seeds)
{
    (void)cellSize;
    std::vector<int32_t> queue;
    queue.reserve(QueueReserve);
    if (seeds) {
        if (seeds->empty())
            return -1;
        queue = *seeds;
    } else if (FindSeedCube(queue) != 0) {
        return -1;
    }

    // The shared counter (the cells of every slab at its last done cube, for
    // the progress bar and the log) is added to in steps of at least
    // CellReportStep cells and once at the end: the slabs' threads would
    // queue for it at every done cube.
    int32_t countedCells = 0, doneCells = 0;
    // Adds what this thread has gained since its last call, not its total. After 150 and then 290
    // cells the calls add 150 and 140.
    auto addToShared = [&]() {
        if (!m_pSharedCellCounter || doneCells == countedCells)
            return;
        const int32_t add = doneCells - countedCells;
#pragma omp atomic update
        *m_pSharedCellCounter += add;
        countedCells = doneCells;
    };
    bool valid[8];
    float values[8];
    while (!queue.empty()) {
        // Taking from the back makes the walk depth-first. The order does not matter for the
        // result, as states keep a cube from being queued twice.
        const int32_t index = queue.back();
        queue.pop_back();
        int32_t i, j, k;
        const int nValid = QueueCrossedNeighbours(index, queue, i, j, k, valid, values);
        // A cube with a missing corner value is not finished, yet its crossed faces have already
        // queued their neighbours. Its state stays 1, so it is not queued again.
        if (nValid < 8)
            continue;
        m_pGrid->GetCell(index)->state = 2;
        const int32_t cells = m_pGrid->GetCellCount();
        // This is the number of nodes stored so far, which runs ahead of the number of finished
        // cubes.
        doneCells = cells;
        if (doneCells - countedCells >= CellReportStep)
            addToShared();
        if (!m_bQuiet && cells % CellReportStep == 0)
            ReportSharedProgress();
    }
    // Brings in the remainder smaller than CellReportStep, so the shared total is complete when
    // the slab ends.
    addToShared();
    // A slab of the parallel offset reports the share of all slabs; the
    // parallel offset fills the bar when the last slab is done.
    if (m_pSharedCellCounter)
        ReportSharedProgress();
    else
        SetProgressFraction(m_fProgressEnd);
    return 0;
}

// ---- seeds and marching ------------------------------------------------------------------

int CORVAOffset::MarchFromSeeds(float cellSize)
{
    // Needs m_pOutputMesh and the grid in place. Each cube taken from the queue first queues its
    // crossed neighbours and is then triangulated, provided all eight corners have values.
    std::vector<int32_t> queue;
    queue.reserve(QueueReserve);
    std::vector<CORVAPt> points;
    // A cube has 12 edges, one possible surface vertex on each; the vectors are reused from cube
    // to cube.
    points.reserve(12);
    std::vector<CORVAMeshTri> triangles;
    triangles.reserve(4);
    if (FindSeedCube(queue) != 0)
        return -1;
    CMarchingCubes33 cubes;
    cubes.SetCubeSize(cellSize);

    int reported = m_pOutputMesh->GetNumTriangles();
    bool valid[8];
    float values[8];
    while (!queue.empty()) {
        const int32_t index = queue.back();
        queue.pop_back();
        int32_t i, j, k;
        const int nValid = QueueCrossedNeighbours(index, queue, i, j, k, valid, values);
        if (nValid < 8)
            continue;
        // State 2 marks a cube whose eight corners all have values.
        m_pGrid->GetCell(index)->state = 2;
        TriangulateNode(cubes, i, j, k, values, points, triangles);

        const int nTriangles = m_pOutputMesh->GetNumTriangles();
        // Starting from an empty output, the first report comes at 137 triangles, the next at 274
        // or later, as one cube may add several at once.
        if (nTriangles > reported + TriangleReportStep && !m_bQuiet) {
            AppOf(m_pApp)->SetStatusText("Building Triangles: " + std::to_string(nTriangles), 0);
            reported = nTriangles;
            ReportTriangleProgress();
        }
    }
    SetProgressFraction(m_fProgressEnd);
    return 0;
}

// Finds one cube that the surface crosses and queues it; the march reaches the rest from there.
// Three rows through the middle, one per axis, are tried before random rows along x. Returns -1
// when none meets the surface.
int CORVAOffset::FindSeedCube(std::vector<int32_t>& queue)
{
    ScopedStopwatch stopwatch(m_pMonitor, "");
    const int32_t nx = m_pGrid->GetNodeCount(0), ny = m_pGrid->GetNodeCount(1), nz = m_pGrid->GetNodeCount(2);
    // The middle node of each axis: 101 nodes give index 50.
    const int32_t xm = (nx - 1) / 2, ym = (ny - 1) / 2, zm = (nz - 1) / 2;
    int failed = 0;
    // Tests the cubes of one row from node (x, y, z) along `axis`; true with
    // the first crossed one queued.
    auto testRow = [&](int row, int32_t x, int32_t y, int32_t z, int axis, int32_t cubes) {
        int32_t node[3] = {x, y, z};
        for (int32_t n = 0; n < cubes; ++n, ++node[axis]) {
            // Testing a cube also stores its node values in the grid, so the work of unsuccessful
            // tests is not lost to the march.
            const int32_t index = TestSeedCube(node[0], node[1], node[2]);
            if (index >= 0) {
                queue.push_back(index);
                stopwatch.SetLabel(Format("Seeds with %d rows, %d cubes", row, failed + 1));
                return true;
            }
            ++failed;
        }
        return false;
    };

    // The rows are tried in turn and the first hit ends the search. Cubes per row are one fewer
    // than nodes.
    if (testRow(1, 0, ym, zm, 0, nx - 1) || testRow(2, xm, 0, zm, 1, ny - 1) || testRow(3, xm, ym, 0, 2, nz - 1))
        return 0;
    // The range is one less than the number of rows, so the last row is never
    // drawn; every thread draws from a generator of its own.
    CORVARandom random((ny - 1) * (nz - 1) - 1, 0);
    for (int n = 0; n < RandomSeedRows; ++n) {
        const int r = random.DrawUnique();
        // One number encodes both row coordinates: with nz - 1 = 40, r = 85 gives y = 2 and z = 5.
        if (testRow(4 + n, 0, r / (nz - 1), r % (nz - 1), 0, nx - 1))
            return 0;
    }
    stopwatch.SetLabel(Format("No seeds after %d rows, %d cubes", 3 + RandomSeedRows, failed));
    return -1;
}

// Returns the index of the cube at node (i, j, k) after marking it as queued, or -1 when the node
// has no value, no face is crossed or the cube was taken before. The caller has to queue a
// returned index, because the mark keeps others from doing so.
int32_t CORVAOffset::TestSeedCube(int32_t i, int32_t j, int32_t k)
{
    if (!FindOrAddNode(i, j, k))
        return -1;
    if (!CubeHasCrossingFace(i, j, k))
        return -1;
    // The cell is fetched anew, as testing the faces may have added nodes to the grid. State 0
    // means untouched, 1 queued and 2 done.
    CMCGridCell* cell = m_pGrid->FindCell(i, j, k);
    if (!cell || cell->state != 0)
        return -1;
    cell->state = 1;
    return m_pGrid->GetCellIndex(cell);
}

// Not a mere query: missing corner nodes are evaluated and stored on the way.
bool CORVAOffset::CubeHasCrossingFace(int32_t i, int32_t j, int32_t k)
{
    bool valid[8];
    float values[8];
    GetCornerValues(i, j, k, valid, values);
    for (int face = 0; face < 6; ++face)
        if (CubeFaceCrossed(face, valid, values))
            return true;
    return false;
}

bool CORVAOffset::CubeFaceCrossed(int face, const bool valid[8], const float values[8]) const
{
    const int* c = CubeFaces[face].corners;
    const float faceValues[4] = {values[c[0]], values[c[1]], values[c[2]], values[c[3]]};
    const bool faceValid[4] = {valid[c[0]], valid[c[1]], valid[c[2]], valid[c[3]]};
    return FaceHasCrossing(faceValues, faceValid);
}

// Hands back the cube's position and corner values for the caller's own use, and returns how many
// corners are valid. Neighbours are queued even when that number is below eight.
int CORVAOffset::QueueCrossedNeighbours(int32_t index, std::vector<int32_t>& queue, int32_t& i, int32_t& j, int32_t& k,
                                        bool valid[8], float values[8])
{
    const CMCGridCell* cube = m_pGrid->GetCell(index);
    // The position is copied out before any node is added, so the cell pointer is not needed once
    // the grid grows.
    i = cube->i;
    j = cube->j;
    k = cube->k;
    const int nValid = GetCornerValues(i, j, k, valid, values);
    for (int face = 0; face < 6; ++face) {
        if (!CubeFaceCrossed(face, valid, values))
            continue;
        const int32_t* step = CubeFaces[face].step;
        // Null where the neighbour lies beyond the grid or too far from the source. The walk ends
        // there.
        CMCGridCell* next = FindOrAddNode(i + step[0], j + step[1], k + step[2]);
        if (next && next->state == 0) {
            // Marked when queued, not when taken out; otherwise several neighbours could queue the
            // same cube.
            next->state = 1;
            queue.push_back(m_pGrid->GetCellIndex(next));
        }
    }
    return nValid;
}

// The caller must have found all eight corners valid. Missing ones are passed as 0, which this
// method cannot tell from a value.
void CORVAOffset::TriangulateNode(CMarchingCubes33& cubes, int32_t i, int32_t j, int32_t k, const float values[8],
                                  std::vector<CORVAPt>& points, std::vector<CORVAMeshTri>& triangles)
{
    points.clear();
    triangles.clear();
    float corner[3];
    GetNodePosition(i, j, k, corner);
    cubes.TriangulateCube(CORVAPoint(corner[0], corner[1], corner[2]), values, points, triangles);
    AddCubeToMesh(i, j, k, points, triangles);
}

// ---- node values ---------------------------------------------------------------------------

int CORVAOffset::GetCornerValues(int32_t i, int32_t j, int32_t k, bool valid[8], float values[8])
{
    // Creates the nodes it needs, unlike GetStoredCornerValues. Returns the number of valid
    // corners, from 0 to 8.
    int count = 0;
    for (int c = 0; c < 8; ++c) {
        const CMCGridCell* cell = FindOrAddNode(i + CubeCornerOffset[c][0], j + CubeCornerOffset[c][1],
                                                k + CubeCornerOffset[c][2]);
        valid[c] = cell != nullptr;
        // The 0 is a filler. Stored values are kept off zero by PushFromZero, and valid tells the
        // two apart.
        values[c] = cell ? cell->value : 0.0f;
        count += valid[c] ? 1 : 0;
    }
    return count;
}

// Reads the grid without adding nodes. It stops with -1 at the first missing corner, and then
// values is only partly filled.
int CORVAOffset::GetStoredCornerValues(int32_t i, int32_t j, int32_t k, float values[8])
{
    for (int c = 0; c < 8; ++c) {
        const CMCGridCell* cell = m_pGrid->FindCell(i + CubeCornerOffset[c][0], j + CubeCornerOffset[c][1],
                                                    k + CubeCornerOffset[c][2]);
        if (!cell)
            return -1;
        values[c] = cell->value;
    }
    return 0;
}

// A face counts as crossed when its four valid corners have both signs and the jump between them
// is small enough for a surface to pass there.
bool CORVAOffset::FaceHasCrossing(const float values[4], const bool valid[4]) const
{
    if (!(valid[0] && valid[1] && valid[2] && valid[3]))
        return false;
    bool allPositive = true, allNegative = true;
    float smallestPositive = 0.0f, largestNegative = 0.0f;
    bool havePositive = false, haveNegative = false;
    for (int n = 0; n < 4; ++n) {
        const float v = values[n];
        allPositive = allPositive && v > 0.0f;
        allNegative = allNegative && v < 0.0f;
        // Keeps the two values closest to zero, one from each side. Their difference is the
        // smallest jump between the signs on this face.
        if (v >= 0.0f) {
            if (!havePositive || v < smallestPositive)
                smallestPositive = v;
            havePositive = true;
        } else {
            if (!haveNegative || v > largestNegative)
                largestNegative = v;
            haveNegative = true;
        }
    }
    if (allPositive || allNegative || !havePositive || !haveNegative)
        return false;
    // Signs can also flip between values far from zero, where no surface passes. For a cell of 0.2
    // and a largest offset of 1 the limit is 1.346: 0.1 against -0.1 is a crossing, 3 against -3
    // is not.
    return smallestPositive - largestNegative <= Sqrt3 * m_fCellSize + m_fLargestOffset;
}

// The one place where node values come into being. A node is stored together with its value, so
// later requests find it at once. One that cannot be evaluated is not stored and gives null on
// each request.
CMCGridCell* CORVAOffset::FindOrAddNode(int32_t i, int32_t j, int32_t k)
{
    if (CMCGridCell* cell = m_pGrid->FindCell(i, j, k))
        return cell;
    if (i < 0 || j < 0 || k < 0 || i >= m_pGrid->GetNodeCount(0) || j >= m_pGrid->GetNodeCount(1) ||
        k >= m_pGrid->GetNodeCount(2))
        return nullptr;
    float p[3];
    GetNodePosition(i, j, k, p);
    const CORVAPoint point(p[0], p[1], p[2]);
    float value = 0.0f;
    const int found = m_bSampleMode ? EvaluateSamples(point, value) : EvaluateAtPoint(point, value);
    if (found != 0)
        return nullptr;
    // Added only after the evaluation has succeeded, so a cell in the grid implies a usable value.
    CMCGridCell* cell = m_pGrid->FindOrAddCell(i, j, k);
    if (cell)
        cell->value = PushFromZero(value);
    return cell;
}

int CORVAOffset::EvaluateAtPoint(const CORVAPoint& p, float& value) { return EvaluateNode(p, false, value); }

int CORVAOffset::EvaluateSamples(const CORVAPoint& p, float& value) { return EvaluateNode(p, true, value); }

// Field value at a point whose nearest foot on the source is known: its signed distance less the
// offset wanted there. It is zero on the offset surface and positive beyond it.
float CORVAOffset::ValueAtFoot(const float* point, const CORVAMeshTri& tri, float s, float t, float distance,
                               bool samples) const
{
    if (!samples) {
        const std::vector<float>& offsets = *m_pOffsets;
        // With a distance of 2.5 and an interpolated offset of 2 the value is 0.5.
        return distance - InterpolateBarycentric(s, t, offsets[tri.i0], offsets[tri.i1], offsets[tri.i2]);
    }
    // The records of a triangle lie together, so its index gives their start. The triangle has to
    // be an element of the source mesh.
    const size_t first = static_cast<size_t>(m_pSourceMesh->GetTriangleIndex(&tri)) * SampleFloatsPerTriangle;
    const float* records = m_pOffsets->data() + first;
    int best = 0;
    float bestDistance = 0.0f;
    for (int r = 0; r < SamplesPerTriangle; ++r) {
        const float* record = records + r * SampleRecordSize;
        float along = 0.0f, foot[3];
        // The sample is chosen by the distance from the point to the sample's line, not to its
        // starting point.
        const float d = m_pMathCore->ProjectPointOnLine(point, record, record + 3, &along, foot);
        if (r == 0 || d < bestDistance) {
            best = r;
            bestDistance = d;
        }
    }
    const float* record = records + best * SampleRecordSize;
    // The value, by contrast, uses the distance to the sample's own point, with the sign taken
    // from the side of the source that the point lies on.
    const float dx = point[0] - record[0], dy = point[1] - record[1], dz = point[2] - record[2];
    float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!(distance > 0.0f))
        d = -d;
    return d - record[6];
}

int CORVAOffset::EvaluateNode(const CORVAPoint& p, bool samples, float& value)
{
    // Returns -1 when no triangle lies within the radius; the node then has no value and the march
    // goes round it. The hint and the list of ties are members, so one object must not evaluate
    // nodes on two threads at once.
    const float point[3] = {p.x, p.y, p.z};
    // For a cell of 0.2 and a largest offset of 2 the search reaches 0.346 + 4 = 4.346.
    const float radius = Sqrt3 * m_fCellSize + 2.0f * m_fLargestOffset;
    float s = 0.0f, t = 0.0f, distance = 0.0f;
    int location = 0;
    // The value comes from the nearest triangle that the mesh grid's plain
    // search keeps. Where other triangles lie exactly as near (a foot on a
    // shared edge or corner), which one that is needs a second, far longer
    // search; it is made only when the triangles give different values.
    std::vector<CORVAMeshGrid::NearestFoot>& tied = m_vTiedFeet;
    const CORVAMeshTri* tri = m_pMeshGrid->FindNearestTriangleOrTies(point, radius, m_nNearestHint, s, t, distance,
                                                                     location, true, tied);
    if (!tri)
        return -1;
    value = ValueAtFoot(point, *tri, s, t, distance, samples);
    bool same = true;
    if (!tied.empty()) {
        // Tied feet are equally far away, so they share the magnitude, but each triangle decides
        // for itself on which side the point lies.
        const float magnitude = std::fabs(distance);
        for (size_t n = 1; n < tied.size() && same; ++n) {
            const CORVAMeshGrid::NearestFoot& foot = tied[n];
            const float signedDistance =
                magnitude *
                static_cast<float>(m_pMeshGrid->GetSide(point, foot.triangle, foot.s, foot.t, foot.location));
            // The comparison is exact: any difference, however small, calls for the longer search,
            // so the value does not hang on which tie was met first.
            same = ValueAtFoot(point, *foot.triangle, foot.s, foot.t, signedDistance, samples) == value;
        }
    }
    if (!same) {
        tri = m_pMeshGrid->FindNearestTriangleNear(point, radius, m_nNearestHint, s, t, distance, location, true);
        if (!tri)
            return -1;
        value = ValueAtFoot(point, *tri, s, t, distance, samples);
    }
    // The next node is mostly close by, so its search starts from this triangle.
    m_nNearestHint = m_pMeshGrid->GetMesh()->GetTriangleIndex(tri);
    return 0;
}

// Keeps values at least 0.005 cells from zero, so that no surface vertex falls on a grid node,
// where triangles would shrink to nothing. For a cell of 0.2 the limit is 0.001: 0.0003 becomes
// 0.001, -0.0003 becomes -0.001, and 0 goes to the positive side.
float CORVAOffset::PushFromZero(float value) const
{
    const float least = 0.005f * m_fCellSize;
    return value >= 0.0f ? std::max(value, least) : std::min(value, -least);
}

// Computed in double from the index, not by adding up steps, so rounding does not accumulate.
// Column 3 of a slab with offset 40 gets exactly the position of column 43 of the whole grid,
// which makes values at a seam agree.
void CORVAOffset::GetNodePosition(int32_t i, int32_t j, int32_t k, float* p) const
{
    const double cell = m_fCellSize;
    p[0] = static_cast<float>(m_dNodeOrigin[0] + static_cast<double>(i + m_nColumnOffset) * cell);
    p[1] = static_cast<float>(m_dNodeOrigin[1] + static_cast<double>(j) * cell);
    p[2] = static_cast<float>(m_dNodeOrigin[2] + static_cast<double>(k) * cell);
}

void CORVAOffset::SetNodeFrame(const CORVAPoint& origin, int32_t columnOffset)
{
    m_dNodeOrigin[0] = origin.x;
    m_dNodeOrigin[1] = origin.y;
    m_dNodeOrigin[2] = origin.z;
    m_nColumnOffset = columnOffset;
}

// ---- output ---------------------------------------------------------------------------------

int CORVAOffset::AddCubeToMesh(int32_t i, int32_t j, int32_t k, const std::vector<CORVAPt>& points,
                               const std::vector<CORVAMeshTri>& triangles)
{
    // Maps each point of the cube to a vertex of the output mesh, then renumbers the triangles
    // through that map. The map is a member, so its memory is reused.
    m_vVertexMap.resize(points.size());
    for (size_t n = 0; n < points.size(); ++n)
        m_vVertexMap[n] = AddCubeVertex(i, j, k, points[n]);
    for (const CORVAMeshTri& cubeTri : triangles) {
        CORVAMeshTri tri(cubeTri);
        tri.i0 = m_vVertexMap[static_cast<size_t>(cubeTri.i0)];
        tri.i1 = m_vVertexMap[static_cast<size_t>(cubeTri.i1)];
        tri.i2 = m_vVertexMap[static_cast<size_t>(cubeTri.i2)];
        m_pOutputMesh->m_vTriangles.push_back(tri);
    }
    return static_cast<int>(triangles.size());
}

// Neighbouring cubes meet in common edges, and the surface vertex on such an edge must exist once
// for the mesh to be connected. The point's tag names the cube edge it lies on.
int32_t CORVAOffset::AddCubeVertex(int32_t i, int32_t j, int32_t k, const CORVAPt& point)
{
    const int32_t n = m_pOutputMesh->GetNumPoints();
    // The next free index is offered for the edge. Getting it back means that the edge had no
    // vertex yet, and the point must be appended at once for the index to be right; any other
    // result is the existing vertex.
    const int32_t e = m_pGrid->ShareEdgeVertex(i, j, k, point.tag, n);
    if (e == n)
        m_pOutputMesh->m_vPoints.push_back(point);
    return e;
}

// Tags both ends of each side without a neighbour. The tags are written into the source mesh
// itself, where IsBorderElement reads them, and other vertices keep theirs. The mesh edges must
// exist.
void CORVAOffset::MarkBorderVertices()
{
    CObjTriMesh& source = *m_pSourceMesh;
    const CORVAMeshEdges* edges = source.GetMeshEdges();
    const int nTriangles = source.GetNumTriangles();
    for (int t = 0; t < nTriangles; ++t) {
        const CORVAMeshTri& tri = source.m_vTriangles[static_cast<size_t>(t)];
        for (int s = 0; s < 3; ++s) {
            if (edges->GetNeighbourIndex(t, s) >= 0)
                continue;
            source.m_vPoints[static_cast<size_t>(tri.Corner(s))].tag = BorderVertexTag;
            source.m_vPoints[static_cast<size_t>(tri.Corner((s + 1) % 3))].tag = BorderVertexTag;
        }
    }
}

void CORVAOffset::ReserveOutput()
{
    // For a largest offset of 2 the factor is 1.76 + 1.16 = 2.92, so 1000 source triangles give an
    // estimate of 29200. Room is then made for 35040 more triangles and 17520 more points.
    const double perTriangle = 0.44000006 * 2.0 * static_cast<double>(m_fLargestOffset) + 1.16;
    const double estimate = 10.0 * std::trunc(perTriangle * static_cast<double>(m_pSourceMesh->GetNumTriangles()));
    // The cap keeps the estimate, and 1.2 times it, within a 32-bit integer.
    m_nEstimatedTriangles = static_cast<int32_t>(std::min(estimate, 1.0e9));
    m_pOutputMesh->ReserveTrianglesAndPoints(m_pOutputMesh->GetNumTriangles() +
                                                 static_cast<int>(1.2 * m_nEstimatedTriangles),
                                             m_pOutputMesh->GetNumPoints() +
                                                 static_cast<int>(0.6 * m_nEstimatedTriangles));
}

// ---- progress -------------------------------------------------------------------------------

void CORVAOffset::SetProgress(int permille)
{
    // A quiet run returns before the call below, so it does not check for a cancel here either.
    if (m_bQuiet)
        return;
    ThrowIfCancelled(m_pApp, permille);
}

void CORVAOffset::SetProgressFraction(float fraction)
{
    // 0.65 becomes 650; anything above 1 stays at 1000.
    SetProgress(static_cast<int>(std::min(1000.0f, fraction * 1000.0f)));
}

void CORVAOffset::ReportTriangleProgress()
{
    // An estimate of zero would be divided by below.
    if (m_bQuiet || m_nEstimatedTriangles == 0)
        return;
    const float n = static_cast<float>(m_pOutputMesh->GetNumTriangles());
    // With an estimate of 1000 and an end of 0.8, 500 triangles give 0.4, shown as 400. The
    // estimate may be exceeded, so the end value is the ceiling.
    const float f = std::min(m_fProgressEnd, n * m_fProgressEnd / static_cast<float>(m_nEstimatedTriangles));
    SetProgress(static_cast<int>(std::min(1000.0f, 1000.0f * f)));
}

void CORVAOffset::ReportSharedProgress()
{
    // Without a shared counter there is nothing to report, and a total of zero would be divided
    // by.
    if (m_bQuiet || !m_pSharedCellCounter || m_nEstimatedTotal == 0)
        return;
    int32_t shared = 0;
#pragma omp atomic read
    // Read atomically because other slabs may be adding to it at this moment.
    shared = *m_pSharedCellCounter;
    const float f = std::min(m_fProgressEnd,
                             static_cast<float>(shared) * m_fProgressEnd / static_cast<float>(m_nEstimatedTotal));
    SetProgress(static_cast<int>(std::min(1000.0f, 1000.0f * f)));
}

// ---- state ----------------------------------------------------------------------------------

void CORVAOffset::DeleteGrid() { m_pGrid.reset(); }

// Kinds 1 to 3 name the sides and 4 to 6 the corners of the triangle, so 5 asks for corner 1.
// Other kinds are not on a border. The triangle must be an element of the source mesh, and corners
// need MarkBorderVertices to have run.
bool CORVAOffset::IsBorderElement(const CORVAMeshTri& triangle, int kind) const
{
    const CObjTriMesh& source = *m_pSourceMesh;
    if (kind >= 1 && kind <= 3) {
        const CORVAMeshEdges* edges = source.GetMeshEdges();
        // Without mesh edges a side is reported as not on the border.
        return edges && edges->GetNeighbourIndex(source.GetTriangleIndex(&triangle), kind - 1) < 0;
    }
    if (kind >= 4 && kind <= 6)
        return source.m_vPoints[static_cast<size_t>(triangle.Corner(kind - 4))].tag == BorderVertexTag;
    return false;
}

int CORVAOffset::SetSampleMode(const CObjTriMesh& source, const std::vector<float>& offsets)
{
    const size_t count = offsets.size();
    // The length of the field alone tells its kind. One value per vertex is tested first and wins
    // if both counts should agree.
    if (count == static_cast<size_t>(source.GetNumPoints())) {
        m_bSampleMode = false;
        return 0;
    }
    if (count == static_cast<size_t>(source.GetNumTriangles()) * SampleFloatsPerTriangle) {
        m_bSampleMode = true;
        return 0;
    }
    // Neither one offset per vertex nor 15 samples per triangle: reading the
    // field would run outside the vector.
    if (m_pMonitor)
        m_pMonitor->LogFormat("Offsets: %zu values for %d vertices and %d triangles\n", count, source.GetNumPoints(),
                              source.GetNumTriangles());
    return -1;
}

float CORVAOffset::ComputeLargestOffset(const std::vector<float>& offsets, bool sampleMode)
{
    float largest = 0.0f;
    if (sampleMode) {
        // Steps from the last float of one record to that of the next, as the offset is stored at
        // the end of a record.
        for (size_t n = SampleRecordSize - 1; n < offsets.size(); n += SampleRecordSize)
            largest = std::max(largest, std::fabs(offsets[n]));
    } else {
        // Absolute values count, since an inward offset needs as wide a search as an outward one.
        // An empty field gives 0.
        for (float o : offsets)
            largest = std::max(largest, std::fabs(o));
    }
    return largest;
}

void CORVAOffset::PrepareSource(CObjTriMesh& source)
{
    m_pMeshGrid = source.GetMeshGrid(3.0f * source.GetAverageEdgeLength());
    // A hint left from another source would name a triangle of the wrong mesh.
    m_nNearestHint = -1;
    // Every node of the offset runs one nearest-triangle search.
    m_pMeshGrid->PrepareNearestSearch();
    source.EnsureMeshEdges();
}
