/*
 * Sweeps milling tools along a path on a voxel grid, meshes the swept volume and, when a stock is
 * given, subtracts it from that stock. Tools are first scan-converted into m_vToolGrids, and the
 * tag of each point in m_Path names the grid to place there. ComputeWorkVolume then sizes
 * m_WorkVolume round the path, unites the placed grids into it, runs marching cubes and smooths
 * the mesh. The tool grids must therefore exist, and the tags must be indices into them, before
 * ComputeWorkVolume runs.
 */
#include "cam/CORVACAMMilling.h"

#include <omp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>

#include "core/CORVAMonitor.h"
#include "mesh/repair/CORVAFillHole2.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjSphere.h"
#include "objects/grids/CORVACloudGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"

namespace {

constexpr float FillHoleLimit = 10000.0f;

// Node of the grid nearest to the coordinate, half away from zero, clamped
// to 0..count.
int32_t NearestNode(float value, float origin, float cell, int32_t count)
{
    const double n = std::round((static_cast<double>(value) - origin) / cell);
    // Written as a negated test so that a NaN also ends at node 0.
    if (!(n > 0.0))
        return 0;
    // The comparison is made in double before the cast, because converting a value beyond the
    // int32 range would be undefined.
    return n >= count ? count : static_cast<int32_t>(n);
}

// The tool box around a tool's extent: minima lowered by the odd shifts,
// maxima raised by the margin.
void WidenToolBox(float lo[3], float hi[3])
{
    for (int a = 0; a < 3; ++a) {
        lo[a] -= CORVACAMMilling::ToolBoxShift[a];
        hi[a] += CORVACAMMilling::ToolBoxMargin;
    }
}

// The path's bounding box, recomputed from its points.
void PathBox(CObjPtCloud& path, float lo[3], float hi[3])
{
    path.ComputeBoundingBox();
    path.GetBoundingBox(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
}

}   // namespace

CORVACAMMilling::CORVACAMMilling() = default;
CORVACAMMilling::~CORVACAMMilling() = default;

// Zero or a negative m_nThreads means one thread per processor.
int CORVACAMMilling::Threads() const { return m_nThreads > 0 ? m_nThreads : omp_get_num_procs(); }

// Works on a copy of the path, since the tags are overwritten and, with a direction, the points
// are turned. An empty path ends in -1 here, whereas the other public entry points return 0 for
// it.
int CORVACAMMilling::SimulateToolMesh(CObjTriMesh& stock, CObjTriMesh& toolMesh, const float* direction,
                                      const CObjPtCloud& path, CObjTriMesh& result, CObjTriMesh& toolVolume)
{
    m_Path = path;
    if (CalculateMeshTool(toolMesh) != 0)
        return -1;
    UseSingleTool();
    return ComputeWorkVolume(&stock, &result, toolVolume, direction);
}

// One grid is built per entry of m_vRadii, in that order, so the tags have to be indices into
// m_vRadii by the time the sweep starts. An empty path returns 0 and leaves both output meshes as
// they were.
int CORVACAMMilling::SimulateBallTool(CObjTriMesh& stock, const CObjPtCloud& path, CObjTriMesh& result,
                                      CObjTriMesh& toolVolume)
{
    if (path.GetNumPoints() == 0)
        return 0;
    m_Path = path;
    DiscretizeRadii();
    if (CalculateBallTools() != 0)
        return -1;
    return ComputeWorkVolume(&stock, &result, toolVolume, nullptr);
}

// Builds the swept volume without a stock. The tool grids are kept between calls and rebuilt when
// the tool mesh, the change between mesh and ball tools, or the radius range calls for it. A null
// toolMesh selects ball tools.
int CORVACAMMilling::ComputeToolVolume(CObjTriMesh* toolMesh, const CObjPtCloud& path, CObjTriMesh& toolVolume)
{
    if (path.GetNumPoints() == 0)
        return 0;
    if (DensifyPath(path) != 0)
        return -1;
    float rmin = std::numeric_limits<float>::max(), rmax = -rmin;
    // At this point the tags still hold radii in thousandths, so a tag of 2500 gives 2.5. The
    // range has to be read before TagOrientations overwrites them.
    for (const CORVAPt& p : m_Path.m_vPoints) {
        rmin = std::min(rmin, static_cast<float>(p.tag) * 0.001f);
        rmax = std::max(rmax, static_cast<float>(p.tag) * 0.001f);
    }
    // Without stored radii the range stays 0..0, so a path radius of 2.5 differs by more than
    // 0.001 and forces a build.
    float qmin = 0.0f, qmax = 0.0f;
    if (!m_vRadii.empty()) {
        qmin = *std::min_element(m_vRadii.begin(), m_vRadii.end());
        qmax = *std::max_element(m_vRadii.begin(), m_vRadii.end());
    }
    const auto build = [&] { return toolMesh ? CalculateOrientedTools(*toolMesh) : CalculateBallTools(); };
    bool rebuild = false;
    if (toolMesh)
        rebuild = !m_pLastToolMesh || toolMesh->GetNumPoints() != m_nLastToolPoints ||
                  toolMesh->GetNumTriangles() != m_nLastToolTriangles;
    else
        rebuild = m_pLastToolMesh != nullptr;
    // Tools of the same radius range stay (none built yet: build them).
    if (!rebuild)
        rebuild = std::fabs(rmin - qmin) > 0.001f || std::fabs(rmax - qmax) > 0.001f || m_vToolGrids.empty();
    if (rebuild) {
        if (build() != 0) {
            m_vRadii.clear();
            return -1;
        }
        // Recorded after a successful build, as these are the values the next call compares to
        // decide whether the grids can stay.
        m_pLastToolMesh = toolMesh;
        m_nLastToolPoints = toolMesh ? toolMesh->GetNumPoints() : 0;
        m_nLastToolTriangles = toolMesh ? toolMesh->GetNumTriangles() : 0;
    }
    // Replaces the radius tags by grid indices. A tag left at 2500 would name no grid and fail the
    // sweep.
    TagOrientations();
    return ComputeWorkVolume(nullptr, nullptr, toolVolume, nullptr);
}

// Sweeps with the grids of an earlier call and does not build any, so with none present
// ComputeWorkVolume returns -1. The path points are used as given, without DensifyPath.
int CORVACAMMilling::ComputeOrientedToolVolume(const CObjPtCloud& path, CObjTriMesh& toolVolume)
{
    if (path.GetNumPoints() == 0)
        return 0;
    m_Path = path;
    TagOrientations();
    return ComputeWorkVolume(nullptr, nullptr, toolVolume, nullptr);
}

// CalculateMeshTool leaves exactly one grid, so index 0 is the one valid tag, whatever the
// caller's points carried.
void CORVACAMMilling::UseSingleTool()
{
    for (CORVAPt& p : m_Path.m_vPoints)
        p.tag = 0;
}

// Picks for each path point the tool orientation nearest to its normal. The index found serves
// directly as grid index because CalculateOrientedTools builds grid k from orientation k. Without
// orientations, or when nothing is found, the point keeps tool 0.
void CORVACAMMilling::TagOrientations()
{
    CORVACloudGrid* grid = m_Orientations.GetNumPoints() > 0 ? m_Orientations.GetCachedCloudGrid() : nullptr;
    for (CORVAPt& p : m_Path.m_vPoints) {
        p.tag = 0;
        // This is the squared length: 0.9 to 1.1 accepts normals of length about 0.95 to 1.05. A
        // point with a zero normal stays with tool 0.
        const float n2 = p.nx * p.nx + p.ny * p.ny + p.nz * p.nz;
        if (!grid || n2 < 0.9f || n2 > 1.1f)
            continue;
        // The pointer difference is the index, which relies on the search returning an element of
        // m_vPoints itself and not a copy.
        if (const CORVAPt* o = grid->FindNearestPoint(p.nx, p.ny, p.nz, 1.0f))
            p.tag = static_cast<int32_t>(o - m_Orientations.m_vPoints.data());
    }
}

// Fits m_WorkVolume round the path so that every tool placement lies inside it, and empties it.
// All checks come before the first write, so a refused path leaves the grid as it was.
int CORVACAMMilling::SetUpWorkVolume()
{
    // A point that is not finite has no place in the volume (the box would
    // leave it out and the sweep would clamp it onto the corner).
    for (const CORVAPt& p : m_Path.m_vPoints)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return -1;
    float lo[3], hi[3];
    PathBox(m_Path, lo, hi);
    // Every tool grid's reach around the tool origin: g nodes below it and
    // count - g nodes from it on (all grids share them when they share a box).
    int64_t below[3] = {0, 0, 0}, reach[3] = {0, 0, 0};
    for (const CORVAMCGrid& tool : m_vToolGrids) {
        const int32_t counts[3] = {tool.countX, tool.countY, tool.countZ};
        for (int a = 0; a < 3; ++a) {
            // Example: a tool origin of -2.3 with cells of 0.5 gives floor(4.6) = 4 nodes below
            // the tool origin; of 10 nodes in all, 6 are then left as reach. The range test
            // precedes the casts to int64.
            const double g = std::floor((0.0 - tool.origin[a]) / tool.cellSize);
            if (!std::isfinite(g) || std::fabs(g) > std::numeric_limits<int32_t>::max())
                return -1;
            below[a] = std::max(below[a], static_cast<int64_t>(g));
            reach[a] = std::max(reach[a], counts[a] - static_cast<int64_t>(g));
        }
    }
    float origin[3];
    int64_t counts[3];
    for (int a = 0; a < 3; ++a) {
        // The extra node below leaves room for rounding placements to whole nodes. If Cell were
        // 0.5 and PathMargin 1, a path from 0 to 10 with 4 nodes below and a reach of 6 would
        // start at 0 - 1 - 2.5 = -3.5 and need ceil((3 + 11 + 3.5) / 0.5) + 1 = 36 nodes.
        origin[a] = lo[a] - PathMargin - static_cast<float>(below[a] + 1) * Cell;
        const double n = std::ceil((static_cast<double>(reach[a]) * Cell + (hi[a] + PathMargin) - origin[a]) / Cell) +
                         1.0;
        // A path far out or not finite gives no usable volume (the node
        // keys hold about 2^21 nodes per axis).
        if (!std::isfinite(origin[a]) || !std::isfinite(n) || n < 1.0 || n > static_cast<double>(1 << 21))
            return -1;
        counts[a] = static_cast<int64_t>(n);
    }
    // The grids log where the operator logs (and are quiet when it is).
    m_WorkVolume.m_pMonitor = m_pMonitor;
    m_WorkVolume.cellSize = Cell;
    m_WorkVolume.tolerance = 0.01f * Cell;
    for (int a = 0; a < 3; ++a)
        m_WorkVolume.origin[a] = origin[a];
    m_WorkVolume.countX = static_cast<int32_t>(counts[0]);
    m_WorkVolume.countY = static_cast<int32_t>(counts[1]);
    m_WorkVolume.countZ = static_cast<int32_t>(counts[2]);
    // Voxels of an earlier run go together with the hash heads, because AddPartialVolumes copies
    // this grid as the empty start of each part.
    m_WorkVolume.voxels.clear();
    m_WorkVolume.workList.clear();
    m_WorkVolume.hashHeads.assign(static_cast<size_t>(m_WorkVolume.hashSize), -1);
    if (m_pMonitor)
        m_pMonitor->LogFormat("Work volume: res = %f, %d x %d x %d = %lld voxels\n", static_cast<double>(Cell),
                              m_WorkVolume.countX, m_WorkVolume.countY, m_WorkVolume.countZ,
                              static_cast<long long>(counts[0] * counts[1] * counts[2]));
    return 0;
}

// Runs the whole chain from path to mesh. Stock and result may be null, in which case the smoothed
// tool volume is the end product. On a failed subtraction toolVolume is already filled although -1
// is returned.
int CORVACAMMilling::ComputeWorkVolume(CObjTriMesh* stock, CObjTriMesh* result, CObjTriMesh& toolVolume,
                                       const float* direction)
{
    ScopedStopwatch total(m_pMonitor, "Milling");
    const auto fail = [&] {
        total.Cancel();
        return -1;
    };
    if (m_vToolGrids.empty() || m_Path.GetNumPoints() == 0)
        return fail();
    float R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, t[3] = {0, 0, 0};
    // The sweep can shift a tool grid but not turn it, so the path is brought into the tool's
    // frame instead. R and t are kept to turn the finished mesh back.
    if (direction) {
        const CORVAPt& first = m_Path.m_vPoints.front();
        const float p[3] = {first.x, first.y, first.z}, q[3] = {0, 0, 0};
        const float towardViewer[3] = {-direction[0], -direction[1], -direction[2]}, up[3] = {0, 0, 1};
        m_pMathCore->ComputeAlignmentTransform(p, q, towardViewer, up, R, t, false);
        CORVAPtCloudFunc cloudFunc;
        cloudFunc.TransformCloud(m_Path, m_Path, R, t);
    }
    {
        ScopedStopwatch watch(m_pMonitor, "Tool volume");
        // The volume is sized after the path has been turned, since its box follows the turned
        // points, and before the parts are copied from it.
        if (SetUpWorkVolume() != 0 || AddPartialVolumes() != 0) {
            watch.Cancel();
            return fail();
        }
    }
    ScopedStopwatch volumeTotal(m_pMonitor, "Tool volume tot");
    toolVolume.Clear();
    if (m_WorkVolume.MeshMarchingCubes(toolVolume) != 0) {
        volumeTotal.Cancel();
        return fail();
    }
    CORVAMeshFunc meshFunc;
    // Back to the caller's frame before the subtraction, because the stock was never turned.
    if (direction)
        meshFunc.TransformInverse(toolVolume, toolVolume, R, t);
    CObjTriMesh largest;
    if (meshFunc.RemoveSmallParts(toolVolume, largest, -1.0f) != 0) {
        volumeTotal.Cancel();
        return fail();
    }
    // The filtered mesh now lives in largest, so toolVolume can be emptied and reused as the
    // smoother's output.
    toolVolume.Clear();
    CORVASmoother smoother;
    smoother.SmoothMeshHC(largest, toolVolume, 1);
    volumeTotal.Stop();
    if (stock && result)
        return SubtractToolVolume(*stock, toolVolume, *result) == 0 ? 0 : fail();
    return 0;
}

// Cuts the path into NumParts consecutive runs, sweeps each into a grid of its own without
// locking, then unites the grids in part order. The split depends on NumParts and not on the
// thread count, so more threads do not change which points go together.
int CORVACAMMilling::AddPartialVolumes()
{
    ScopedStopwatch watch(m_pMonitor, "Processing partial volumes");
    // The copies share origin, cell size and node counts, which is why they can later be united at
    // offset 0, 0, 0.
    std::vector<CORVAMCGrid> parts(NumParts, m_WorkVolume);
    const int n = m_Path.GetNumPoints();
    const int32_t tools = static_cast<int32_t>(m_vToolGrids.size());
    const int32_t counts[3] = {m_WorkVolume.countX, m_WorkVolume.countY, m_WorkVolume.countZ};
    std::atomic<int> status{0};
    // The part lines are logged after the loop, in part order: with the
    // monitor quiet inside it, the grids' line per union does not make the
    // threads queue for the log file.
    std::vector<std::array<int, 3>> lines(NumParts, {-1, 0, 0});
    {
        ScopedLoggingOff quiet(m_pMonitor);
#pragma omp parallel for num_threads(Threads()) schedule(dynamic, 1)
        for (int part = 0; part < NumParts; ++part) {
            // An OpenMP loop cannot be left with break, so after a failure the remaining parts are
            // passed over one by one.
            if (status.load() != 0)
                continue;
            // An exception must not leave the body of the parallel loop, as that would end the
            // program; it is turned into the failure status.
            try {
                CORVAMCGrid& volume = parts[static_cast<size_t>(part)];
                // The last part takes the remainder: with 8 parts and 100 points each run has 12
                // points and the last has 16, from 84 to 99. With fewer points than parts the last
                // one does all the work.
                const int first = part * (n / NumParts);
                const int last = part == NumParts - 1 ? n : (part + 1) * (n / NumParts);
                std::vector<int32_t> scratch;
                // Node offsets and accepted tags are never negative, so -1 cannot match and the
                // first point of a part is always placed.
                int32_t previous[4] = {-1, -1, -1, -1};
                int placed = 0;
                for (int p = first; p < last && status.load() == 0; ++p) {
                    const CORVAPt& point = m_Path.m_vPoints[static_cast<size_t>(p)];
                    // A tag naming no tool (a radius tag left unmapped, an
                    // orientation index beyond the ball tools) fails the sweep.
                    if (point.tag < 0 || point.tag >= tools) {
                        status.store(-1);
                        break;
                    }
                    // Several threads may use the same tool grid at once, so CombineGrid must do
                    // no more than read it.
                    CORVAMCGrid& tool = m_vToolGrids[static_cast<size_t>(point.tag)];
                    const float position[3] = {point.x, point.y, point.z};
                    int32_t offset[4];
                    // Point plus tool origin is where the tool grid's first node falls, rounded to
                    // a node of the work volume. With cells of 0.5, a point at 10, a tool origin
                    // of -2.3 and a volume origin of -3.5, (7.7 + 3.5) / 0.5 = 22.4 gives node 22.
                    // Rounding moves a tool by at most half a cell per axis.
                    for (int a = 0; a < 3; ++a)
                        offset[a] = NearestNode(position[a] + tool.origin[a], m_WorkVolume.origin[a], Cell, counts[a]);
                    // The tag is compared too, so a change of tool at the same node is still
                    // added. The comparison reaches back one placement, not over the whole part.
                    offset[3] = point.tag;
                    // A repeated placement of the same tool adds nothing.
                    if (std::equal(offset, offset + 4, previous))
                        continue;
                    std::copy(offset, offset + 4, previous);
                    if (volume.CombineGrid(offset[0], offset[1], offset[2], tool, scratch) != 0) {
                        status.store(-1);
                        break;
                    }
                    ++placed;
                }
                // A part that was passed over or threw keeps its -1 and gets no log line.
                lines[static_cast<size_t>(part)] = {placed, last - first, static_cast<int>(volume.voxels.size())};
            } catch (...) {
                status.store(-1);
            }
        }
    }
    for (int part = 0; part < NumParts && m_pMonitor; ++part)
        if (lines[static_cast<size_t>(part)][0] >= 0)
            m_pMonitor->LogFormat("Part %d: processed %d/%d path positions, tot = %d voxels\n", part,
                                  lines[static_cast<size_t>(part)][0], lines[static_cast<size_t>(part)][1],
                                  lines[static_cast<size_t>(part)][2]);
    watch.Stop();
    if (status.load() != 0)
        return -1;
    ScopedStopwatch adding(m_pMonitor, "Adding " + std::to_string(NumParts - 1) + " partial volumes");
    // Part 0 is taken over without copying, so the loop starts at part 1. If a union fails,
    // m_WorkVolume is left holding the parts united so far.
    m_WorkVolume = std::move(parts[0]);
    std::vector<int32_t> scratch;
    for (int part = 1; part < NumParts; ++part)
        if (m_WorkVolume.CombineGrid(0, 0, 0, parts[static_cast<size_t>(part)], scratch) != 0) {
            adding.Cancel();
            return -1;
        }
    return 0;
}

// Turns object k into grid k, all over the same box so that they share origin and node counts. It
// is all or nothing: one failing object discards the whole set. The objects stay owned by the
// caller and must live until this returns.
int CORVACAMMilling::ScanConvertTools(const std::vector<CORVAObject*>& objects, const float boxMin[3],
                                      const float boxMax[3])
{
    const int count = static_cast<int>(objects.size());
    ScopedStopwatch watch(m_pMonitor, "Calculating " + std::to_string(count) + " tools");
    m_vToolGrids.clear();
    // Sized before the loop, so each thread writes to its own element and nothing is reallocated
    // meanwhile.
    m_vToolGrids.resize(objects.size());
    for (CORVAMCGrid& grid : m_vToolGrids)
        grid.m_pMonitor = m_pMonitor;
    std::atomic<int> status{0};
    {
        ScopedLoggingOff quiet(m_pMonitor);
#pragma omp parallel for num_threads(Threads()) schedule(dynamic, 1)
        for (int k = 0; k < count; ++k) {
            if (status.load() != 0)
                continue;
            try {
                CORVAObject* object = objects[static_cast<size_t>(k)];
                // Replaces the object's own box just before the scan, which is what puts tools of
                // different size on one common grid.
                object->SetBoundingBox(boxMin[0], boxMax[0], boxMin[1], boxMax[1], boxMin[2], boxMax[2]);
                m_vToolGrids[static_cast<size_t>(k)].ScanConvertObject(object, Cell);
                // A tool without voxels counts as a failure, since path points tagged with it
                // would add nothing to the volume.
                if (m_vToolGrids[static_cast<size_t>(k)].voxels.empty())
                    status.store(-1);
            } catch (...) {
                status.store(-1);
            }
        }
    }
    if (status.load() != 0) {
        watch.Cancel();
        // An empty list makes ComputeWorkVolume refuse to run and ComputeToolVolume build again on
        // its next call.
        m_vToolGrids.clear();
        return -1;
    }
    return 0;
}

// Scans a closed copy of the tool mesh into the single grid that SimulateToolMesh uses; the box
// comes from the mesh as given. A mesh without triangles or a failed hole filling returns -1 and
// leaves the earlier grids in place.
int CORVACAMMilling::CalculateMeshTool(CObjTriMesh& toolMesh)
{
    auto closed = std::make_unique<CObjTriMesh>();
    CORVAFillHole2 filler;
    if (toolMesh.GetNumTriangles() == 0 || filler.FillHoles(toolMesh, *closed, FillHoleLimit) != 0)
        return -1;
    closed->ComputeBoundingBox();
    float lo[3], hi[3];
    toolMesh.ComputeBoundingBox();
    toolMesh.GetBoundingBox(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
    WidenToolBox(lo, hi);
    return ScanConvertTools({closed.get()}, lo, hi);
}

// Takes the vertices of a unit sphere round the origin as tool directions, so each point can be
// compared directly with a unit normal.
void CORVACAMMilling::InitToolOrientations()
{
    CObjTriMesh sphere;
    CORVAMeshFunc meshFunc;
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    meshFunc.CreateIcosphere(centre, 1.0f, 2, sphere);
    m_Orientations.Clear();
    m_Orientations.m_vPoints = sphere.m_vPoints;
    m_Orientations.ComputeBoundingBox();
    // Search grids of the previous points are dropped before a new one is built from the new
    // spacing; TagOrientations later fetches it as the cached grid.
    m_Orientations.DeleteSearchGrids();
    m_Orientations.ComputeAveragePointDistance();
    m_Orientations.GetCloudGrid(3.0f * m_Orientations.m_fAvgPointDistance);
}

// Builds one grid per orientation, with the tool's +Z axis turned onto it. The mesh is turned
// about its origin without a shift, so that origin is the point that follows the path.
int CORVACAMMilling::CalculateOrientedTools(CObjTriMesh& toolMesh)
{
    if (toolMesh.GetNumPoints() <= 3)
        return -1;
    InitToolOrientations();
    float h = 0.0f;
    // The largest distance from the origin does not change under rotation, so a cube of half-width
    // h holds the tool in every orientation. A farthest vertex at (3, 0, 4) gives h = 5.
    for (const CORVAPt& p : toolMesh.m_vPoints)
        h = std::max(h, std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z));
    float lo[3] = {-h, -h, -h}, hi[3] = {h, h, h};
    WidenToolBox(lo, hi);
    const size_t count = static_cast<size_t>(m_Orientations.GetNumPoints());
    std::vector<std::unique_ptr<CObjTriMesh>> turned(count);
    std::vector<CORVAObject*> objects(count);
    const float axis[3] = {0.0f, 0.0f, 1.0f}, none[3] = {0.0f, 0.0f, 0.0f};
    CORVAMeshFunc meshFunc;
    for (size_t k = 0; k < count; ++k) {
        const CORVAPt& o = m_Orientations.m_vPoints[k];
        const float to[3] = {o.x, o.y, o.z};
        float R[9];
        m_pMathCore->ComputeRotationBetweenVectors(axis, to, R);
        turned[k] = std::make_unique<CObjTriMesh>();
        meshFunc.TransformCopyParallel(toolMesh, *turned[k], R, none);
        objects[k] = turned[k].get();
    }
    return ScanConvertTools(objects, lo, hi);
}

// Builds one sphere grid per radius, in the order of m_vRadii. The largest radius sets the box for
// all: radii 1 and 3 are both scanned over -3..3 before widening. With no radii it returns 0 and
// leaves m_vToolGrids unchanged.
int CORVACAMMilling::CalculateBallTools()
{
    if (m_vRadii.empty())
        return 0;
    const float x = *std::max_element(m_vRadii.begin(), m_vRadii.end());
    float lo[3] = {-x, -x, -x}, hi[3] = {x, x, x};
    WidenToolBox(lo, hi);
    std::vector<std::unique_ptr<CObjSphere>> spheres;
    std::vector<CORVAObject*> objects;
    for (const float r : m_vRadii) {
        // Each sphere has its own allocation, so the raw pointers in objects stay valid while the
        // vector of owners grows.
        spheres.push_back(std::make_unique<CObjSphere>(0));
        spheres.back()->SetCenter(0.0f, 0.0f, 0.0f);
        spheres.back()->SetRadius(r);
        objects.push_back(spheres.back().get());
    }
    return ScanConvertTools(objects, lo, hi);
}
