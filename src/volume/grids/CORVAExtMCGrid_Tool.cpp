// Tool strokes on a solid held twice, as this grid V and as the mesh M that
// dual marching cubes made from it: each stroke changes V by a Boolean and
// then replaces only the triangles of M that come from cubes inside the
// tool's box. V's vertexCubes stay aligned with M's vertex list (three cube
// coordinates per vertex); M's vertex list only grows.

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/CORVAMonitor.h"
#include "core/CORVAPt.h"
#include "mesh/resolution/CORVASmoother.h"
#include "objects/CORVAMeshTri.h"
#include "objects/CObjCylinder.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "volume/grids/CORVAExtMCGrid.h"

namespace {

CORVAExtMCGrid::MesherForTests& TestMesher()
{
    static CORVAExtMCGrid::MesherForTests mesher;
    return mesher;
}

// Closed cell box of a local update. Its inner region, x0 + 1 .. x1 - 2 and
// likewise, holds the cubes whose triangles are replaced: the outer cells
// give the re-meshed cubes all their corners and crossings.
struct RegionBox {
    int32_t lo[3];
    int32_t hi[3];

    bool InInner(const int32_t* cube) const
    {
        for (int a = 0; a < 3; ++a)
            if (cube[a] < lo[a] + 1 || cube[a] > hi[a] - 2)
                return false;
        return true;
    }
    bool Contains(int32_t x, int32_t y, int32_t z) const
    {
        return x >= lo[0] && x <= hi[0] && y >= lo[1] && y <= hi[1] && z >= lo[2] && z <= hi[2];
    }
    bool OnMaximumFace(int32_t x, int32_t y, int32_t z) const { return x == hi[0] || y == hi[1] || z == hi[2]; }
};

RegionBox BoxOf(const int32_t* regionBox)
{
    return RegionBox{{regionBox[0], regionBox[1], regionBox[2]}, {regionBox[3], regionBox[4], regionBox[5]}};
}

// The index box of a grid, as a region box.
RegionBox GridBox(const CORVAExtMCGrid& grid)
{
    return RegionBox{{grid.minX, grid.minY, grid.minZ},
                     {grid.minX + grid.countX - 1, grid.minY + grid.countY - 1, grid.minZ + grid.countZ - 1}};
}

int StartStep(CORVAMonitor* monitor) { return monitor ? monitor->StartTimer() : 0; }

void StopStep(CORVAMonitor* monitor, int slot, const std::string& label)
{
    if (monitor)
        monitor->StopTimer(slot, label);
}

double Elapsed(CORVAMonitor* monitor, int slot) { return monitor ? monitor->GetElapsedTime(slot) : 0.0; }

// A stopwatch line for time gathered in two pieces, as StopTimer writes it.
void LogSeconds(CORVAMonitor* monitor, const std::string& label, double seconds)
{
    if (monitor && monitor->m_bLogging)
        monitor->LogFormat("%s: %.3f sec.\n", label.c_str(), seconds);
}

int32_t CellOf(float coordinate, float cellSize) { return static_cast<int32_t>(std::lround(coordinate / cellSize)); }

// Room for `more` elements, growing geometrically as appending would.
template <typename T>
void ReserveGrowing(std::vector<T>& v, size_t more)
{
    const size_t needed = v.size() + more;
    if (needed > v.capacity())
        v.reserve(std::max(needed, 2 * v.capacity()));
}

bool VertexCubesMatch(const CORVAExtMCGrid& grid, const CObjTriMesh& mesh)
{
    return grid.vertexCubes.size() == 3 * static_cast<size_t>(mesh.GetNumPoints());
}

// A mesh that V's vertex table does not describe cannot be updated locally:
// refused before anything changes.
bool RefuseMismatch(const CORVAExtMCGrid& grid, const CObjTriMesh& mesh)
{
    if (VertexCubesMatch(grid, mesh))
        return false;
    if (grid.m_pMonitor)
        grid.m_pMonitor->LogString("Vertex cubes do not match the mesh!\n");
    return true;
}

// The triangles whose three vertices' cubes lie in the inner region, in
// ascending order. Parallel in contiguous blocks, one list per block joined
// in block order, so the list does not depend on the thread count. -1 when
// a block failed (nothing is changed by the selection).
int SelectInnerTriangles(const CObjTriMesh& mesh, const std::vector<int32_t>& cubes, const RegionBox& box,
                         bool parallel, std::vector<int32_t>& selected)
{
    const size_t count = mesh.m_vTriangles.size();
    const auto points = static_cast<int32_t>(cubes.size() / 3);
    const int threads = parallel ? orvena::objects::MeshLoopThreads(count) : 1;
    std::vector<std::vector<int32_t>> lists(static_cast<size_t>(threads));
    std::atomic<int> status{0};
#pragma omp parallel for schedule(static, 1) num_threads(threads)
    for (int t = 0; t < threads; ++t) {
        try {
            const size_t begin = count * static_cast<size_t>(t) / static_cast<size_t>(threads);
            const size_t end = count * static_cast<size_t>(t + 1) / static_cast<size_t>(threads);
            std::vector<int32_t>& list = lists[static_cast<size_t>(t)];
            for (size_t i = begin; i < end && status.load(std::memory_order_relaxed) == 0; ++i) {
                const CORVAMeshTri& tri = mesh.m_vTriangles[i];
                bool inner = true;
                for (int k = 0; k < 3 && inner; ++k) {
                    const int32_t v = tri.Corner(k);
                    inner = v >= 0 && v < points && box.InInner(&cubes[3 * static_cast<size_t>(v)]);
                }
                if (inner)
                    list.push_back(static_cast<int32_t>(i));
            }
        } catch (...) {
            status = -1;
        }
    }
    if (status != 0)
        return -1;
    selected.clear();
    for (const std::vector<int32_t>& list : lists)
        selected.insert(selected.end(), list.begin(), list.end());
    return 0;
}

// Refills the scratch grid with V's voxels inside the closed box and the
// crossing points of those not on the box's maximum faces, re-tagged for
// the scratch grid, in the order of V's normal cloud.
void FillPartialVolume(const CORVAExtMCGrid& grid, const RegionBox& box, CORVAExtMCGrid& scratch, CORVAMonitor* monitor)
{
    int slot = StartStep(monitor);
    scratch.Reset(grid.cellSize, box.lo[0], box.lo[1], box.lo[2], box.hi[0] - box.lo[0] + 1, box.hi[1] - box.lo[1] + 1,
                  box.hi[2] - box.lo[2] + 1);
    std::vector<int32_t> copied(grid.voxels.size(), -1);
    for (size_t p = 0; p < grid.voxels.size(); ++p) {
        const CExtMCVoxel& v = grid.voxels[p];
        if (!box.Contains(v.x, v.y, v.z))
            continue;
        bool added = false;
        CExtMCVoxel* target = scratch.FindOrAddVoxel(v.x, v.y, v.z, added);
        target->ex = v.ex;
        target->ey = v.ey;
        target->ez = v.ez;
        copied[p] = static_cast<int32_t>(target - scratch.voxels.data());
    }
    StopStep(monitor, slot, "Partial volume");

    slot = StartStep(monitor);
    for (const CORVAPt& point : grid.normalCloud.m_vPoints) {
        if (point.tag < 0 || static_cast<size_t>(point.tag / 3) >= copied.size())
            continue;
        const auto voxel = static_cast<size_t>(point.tag / 3);
        const int32_t target = copied[voxel];
        const CExtMCVoxel& v = grid.voxels[voxel];
        if (target < 0 || box.OnMaximumFace(v.x, v.y, v.z))
            continue;
        // Only the point the edge refers to: a crossing that a Boolean
        // dropped or replaced stays in the cloud and must not come back.
        const auto index = static_cast<int32_t>(&point - grid.normalCloud.m_vPoints.data());
        if (static_cast<size_t>(point.tag) >= grid.edgePoints.size() ||
            grid.edgePoints[static_cast<size_t>(point.tag)] != index)
            continue;
        CORVAPt copy = point;
        copy.tag = point.tag % 3 + 3 * target;
        scratch.normalCloud.AddPoint(copy);
    }
    scratch.edgePoints.assign(3 * scratch.voxels.size(), -1);
    const auto& points = scratch.normalCloud.m_vPoints;
    for (size_t i = 0; i < points.size(); ++i)
        scratch.edgePoints[static_cast<size_t>(points[i].tag)] = static_cast<int32_t>(i);
    StopStep(monitor, slot, "Normal cloud");
}

// What dual marching cubes reads of V inside a box, taken before a Boolean:
// each voxel's side and the crossing point each of its edges refers to.
struct BoxSnapshot {
    struct Entry {
        int32_t position;
        bool outside;
        int32_t points[3];
    };
    RegionBox box;
    size_t voxelCount = 0;
    std::vector<Entry> entries;
};

BoxSnapshot TakeSnapshot(const CORVAExtMCGrid& grid, const RegionBox& box)
{
    BoxSnapshot snapshot{box, grid.voxels.size(), {}};
    for (size_t p = 0; p < grid.voxels.size(); ++p) {
        const CExtMCVoxel& v = grid.voxels[p];
        if (!box.Contains(v.x, v.y, v.z))
            continue;
        BoxSnapshot::Entry entry{static_cast<int32_t>(p), v.ex > 0.0f, {-1, -1, -1}};
        for (size_t a = 0; a < 3 && 3 * p + a < grid.edgePoints.size(); ++a)
            entry.points[a] = grid.edgePoints[3 * p + a];
        snapshot.entries.push_back(entry);
    }
    return snapshot;
}

bool SamePoint(const CObjPtCloud& cloud, int32_t a, int32_t b)
{
    if (a == b)
        return true;
    if (a < 0 || b < 0 || a >= cloud.GetNumPoints() || b >= cloud.GetNumPoints())
        return false;
    const CORVAPt& p = cloud.m_vPoints[static_cast<size_t>(a)];
    const CORVAPt& q = cloud.m_vPoints[static_cast<size_t>(b)];
    return p.x == q.x && p.y == q.y && p.z == q.z && p.nx == q.nx && p.ny == q.ny && p.nz == q.nz;
}

// The snapshot's box, widened where needed so that every cube whose corner
// side or crossing point changed since the snapshot lies one cell inside
// the inner region: the kept triangles around the inner region then meet
// the patch in equal vertices. A Boolean changes only the cubes its tool
// crosses, so the box usually stays; a tool grid with a stray voxel near
// its box edge would otherwise leave the old surface beside the new one.
RegionBox WidenForChanges(const CORVAExtMCGrid& grid, const BoxSnapshot& snapshot)
{
    bool changed = false;
    int32_t lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    const auto note = [&](const CExtMCVoxel& v) {
        const int32_t c[3] = {v.x, v.y, v.z};
        for (int a = 0; a < 3; ++a) {
            lo[a] = changed ? std::min(lo[a], c[a] - 1) : c[a] - 1;
            hi[a] = changed ? std::max(hi[a], c[a]) : c[a];
        }
        changed = true;
    };
    for (const BoxSnapshot::Entry& entry : snapshot.entries) {
        const auto p = static_cast<size_t>(entry.position);
        const CExtMCVoxel& v = grid.voxels[p];
        bool differs = (v.ex > 0.0f) != entry.outside;
        for (size_t a = 0; a < 3 && !differs; ++a) {
            const int32_t now = 3 * p + a < grid.edgePoints.size() ? grid.edgePoints[3 * p + a] : -1;
            differs = !SamePoint(grid.normalCloud, entry.points[a], now);
        }
        if (differs)
            note(v);
    }
    for (size_t p = snapshot.voxelCount; p < grid.voxels.size(); ++p)
        note(grid.voxels[p]);
    RegionBox box = snapshot.box;
    if (changed)
        for (int a = 0; a < 3; ++a) {
            box.lo[a] = std::min(box.lo[a], lo[a] - 2);
            box.hi[a] = std::max(box.hi[a], hi[a] + 3);
        }
    return box;
}

// How the variants of the local update differ.
struct LocalUpdateOptions {
    bool parallelSelection = true;
    bool transferTags = false;
    // "Deleted %d tris\n" as a plain line instead of a stopwatch label.
    bool deletedAsLine = false;
    // Stopwatch of the whole operation, logged last as "Diff+Update total"; -1: none.
    int totalSlot = -1;
};

// The updates along a curve select serially and log the deleted triangles
// as a plain line.
LocalUpdateOptions AlongCurveOptions()
{
    LocalUpdateOptions options;
    options.parallelSelection = false;
    options.deletedAsLine = true;
    return options;
}

// The local update of M from V in the region box. The partial volume is
// meshed before anything of M is deleted, so a failed meshing leaves M and
// V's vertexCubes as they were (-1). On success the same triangles are
// deleted and appended at the same places as deleting first would give.
int UpdateMeshInRegion(CORVAExtMCGrid& grid, CORVAExtMCGrid& scratch, const RegionBox& box, CObjTriMesh& mesh,
                       int& firstNewTriangle, const LocalUpdateOptions& options)
{
    CORVAMonitor* monitor = grid.m_pMonitor;
    firstNewTriangle = mesh.GetNumTriangles();
    if (RefuseMismatch(grid, mesh))
        return -1;

    const int selectSlot = StartStep(monitor);
    std::vector<int32_t> selected;
    if (SelectInnerTriangles(mesh, grid.vertexCubes, box, options.parallelSelection, selected) != 0)
        return -1;
    const double selectSeconds = Elapsed(monitor, selectSlot);

    FillPartialVolume(grid, box, scratch, monitor);

    int slot = StartStep(monitor);
    CObjTriMesh patch;
    int meshed = -1;
    {
        ScopedLoggingOff quiet(monitor);
        meshed = CORVAExtMCGrid::MeshForToolUpdate(scratch, patch, false);
    }
    // A mesher that leaves vertices without cubes would break the alignment
    // of M and V's table: count it as failed.
    if (meshed == 0 && !VertexCubesMatch(scratch, patch))
        meshed = -1;
    StopStep(monitor, slot, "Meshing DMC");
    if (meshed != 0) {
        if (monitor)
            monitor->LogString("Meshing partial volume failed!\n");
        return -1;
    }

    const int updateSlot = StartStep(monitor);
    // Keep the patch triangles of the same cubes as the deleted ones.
    std::vector<CORVAMeshTri>& tris = patch.m_vTriangles;
    const auto patchPoints = static_cast<int32_t>(patch.m_vPoints.size());
    const auto inner = [&](const CORVAMeshTri& tri) {
        for (int k = 0; k < 3; ++k) {
            const int32_t v = tri.Corner(k);
            if (v < 0 || v >= patchPoints || !box.InInner(&scratch.vertexCubes[3 * static_cast<size_t>(v)]))
                return false;
        }
        return true;
    };
    for (size_t i = 0; i < tris.size();) {
        if (inner(tris[i])) {
            ++i;
            continue;
        }
        tris[i] = tris.back();
        tris.pop_back();
    }
    if (options.transferTags && grid.referenceMesh) {
        ScopedLoggingOff quiet(monitor);
        grid.TransferVertexTags(patch, 0.002f);
    }
    // Room first, so that nothing can fail once M starts to change.
    ReserveGrowing(mesh.m_vTriangles, tris.size());
    ReserveGrowing(mesh.m_vPoints, patch.m_vPoints.size());
    ReserveGrowing(grid.vertexCubes, scratch.vertexCubes.size());

    slot = StartStep(monitor);
    const int deleted = CORVAExtMCGrid::DeleteListedTriangles(mesh, selected);
    firstNewTriangle = mesh.GetNumTriangles();
    if (options.deletedAsLine) {
        if (monitor)
            monitor->LogFormat("Deleted %d tris\n", deleted);
    } else {
        char label[64];
        std::snprintf(label, sizeof(label), "Deleted %d tris", deleted);
        LogSeconds(monitor, label, selectSeconds + Elapsed(monitor, slot));
    }
    mesh.AppendMesh(patch);
    grid.vertexCubes.insert(grid.vertexCubes.end(), scratch.vertexCubes.begin(), scratch.vertexCubes.end());
    StopStep(monitor, updateSlot, "Mesh update");
    if (options.totalSlot >= 0)
        StopStep(monitor, options.totalSlot, "Diff+Update total");
    return 0;
}

void CylinderIntoScratch(const CORVAExtMCGrid& grid, const float* p1, const float* p2, float radius,
                         CORVAExtMCGrid& scratch)
{
    CORVAMonitor* monitor = grid.m_pMonitor;
    const int slot = StartStep(monitor);
    scratch.Reset(grid.cellSize, 0, 0, 0, 0, 0, 0);
    CObjCylinder cylinder(0);
    cylinder.SetBaseCenter(p1[0], p1[1], p1[2]);
    cylinder.SetTopCenter(p2[0], p2[1], p2[2]);
    cylinder.SetRadius(radius);
    {
        ScopedLoggingOff quiet(monitor);
        scratch.ScanConvertObject(&cylinder, grid.cellSize);
    }
    StopStep(monitor, slot, "Scan conversion");
}

float AverageDistance(const CObjPtCloud& curve)
{
    CObjPtCloud copy(curve);
    copy.ComputeBoundingBox();
    return copy.GetAveragePointDistance();
}

}   // namespace

void CORVAExtMCGrid::SetMesherForTests(MesherForTests mesher) { TestMesher() = std::move(mesher); }

int CORVAExtMCGrid::MeshForToolUpdate(CORVAExtMCGrid& grid, CObjTriMesh& mesh, bool subdivide)
{
    try {
        if (const MesherForTests& mesher = TestMesher())
            return mesher(grid, mesh, subdivide);
        return grid.MeshDualMarchingCubes(mesh, subdivide);
    } catch (...) {
        // Out of memory outside the mesher's own loops: a failed meshing.
        return -1;
    }
}

int CORVAExtMCGrid::DeleteListedTriangles(CObjTriMesh& mesh, const std::vector<int32_t>& listed)
{
    std::vector<CORVAMeshTri>& tris = mesh.m_vTriangles;
    // Marks beside the triangles: their own tags may hold anything.
    std::vector<uint8_t> marked(tris.size(), 0);
    int count = 0;
    for (const int32_t index : listed)
        if (index >= 0 && static_cast<size_t>(index) < tris.size() && !marked[static_cast<size_t>(index)]) {
            marked[static_cast<size_t>(index)] = 1;
            ++count;
        }
    // Marked triangles at the end go first, so the one moved into a gap is
    // always a kept one.
    size_t size = tris.size();
    for (const int32_t index : listed) {
        if (index < 0)
            continue;
        const auto at = static_cast<size_t>(index);
        while (size > at && marked[size - 1])
            --size;
        if (at < size && marked[at]) {
            tris[at] = tris[size - 1];
            marked[at] = 0;
            --size;
        }
    }
    tris.resize(size);
    if (count > 0) {
        mesh.DeleteMeshEdges();
        mesh.DeleteMeshGrid();
    }
    return count;
}

int CORVAExtMCGrid::SubtractCylinderAndUpdateMesh(const CORVAExtMCGrid& protectedGrid, const float* p1, const float* p2,
                                                  float radius, CORVAExtMCGrid& scratch, CObjTriMesh& mesh,
                                                  int& firstNewTriangle)
{
    LocalUpdateOptions options;
    options.totalSlot = StartStep(m_pMonitor);
    options.transferTags = true;
    firstNewTriangle = mesh.GetNumTriangles();
    if (RefuseMismatch(*this, mesh))
        return -1;

    CylinderIntoScratch(*this, p1, p2, radius, scratch);
    const BoxSnapshot before = TakeSnapshot(*this, GridBox(scratch));
    if (protectedGrid.GetNumVoxels() > 0)
        scratch.SubtractGrid(0, 0, 0, protectedGrid);
    SubtractGrid(0, 0, 0, scratch);
    return UpdateMeshInRegion(*this, scratch, WidenForChanges(*this, before), mesh, firstNewTriangle, options);
}

int CORVAExtMCGrid::ApplyToolAndUpdateMesh(const CORVAExtMCGrid& reference, const float* p1, const float* p2,
                                           float radius, CORVAExtMCGrid& scratch, const float* direction,
                                           CObjTriMesh& mesh, int& firstNewTriangle)
{
    LocalUpdateOptions options;
    options.totalSlot = StartStep(m_pMonitor);
    firstNewTriangle = mesh.GetNumTriangles();
    if (RefuseMismatch(*this, mesh))
        return -1;

    CylinderIntoScratch(*this, p1, p2, radius, scratch);
    const BoxSnapshot before = TakeSnapshot(*this, GridBox(scratch));
    if (DifferenceSplitUnion(0, 0, 0, reference, scratch, direction) != 0)
        return -1;
    return UpdateMeshInRegion(*this, scratch, WidenForChanges(*this, before), mesh, firstNewTriangle, options);
}

int CORVAExtMCGrid::UpdateMeshLocally(CORVAExtMCGrid& scratch, const int32_t* regionBox, CObjTriMesh& mesh,
                                      int& firstNewTriangle, bool transferTags)
{
    LocalUpdateOptions options;
    options.totalSlot = StartStep(m_pMonitor);
    options.transferTags = transferTags;
    return UpdateMeshInRegion(*this, scratch, BoxOf(regionBox), mesh, firstNewTriangle, options);
}

int CORVAExtMCGrid::SubtractAlongCurveAndUpdateMesh(const CORVAExtMCGrid& tool, const CObjPtCloud& curve,
                                                    const CORVAExtMCGrid& protectedGrid, CORVAExtMCGrid& scratch,
                                                    CObjTriMesh& mesh)
{
    if (curve.GetNumPoints() == 0)
        return 0;
    int firstNewTriangle = 0;
    if (RefuseMismatch(*this, mesh))
        return -1;

    const int slot = StartStep(m_pMonitor);
    scratch.Reset(cellSize, 0, 0, 0, 0, 0, 0);
    std::vector<std::array<int32_t, 3>> offsets;
    offsets.reserve(curve.m_vPoints.size());
    RegionBox box = GridBox(tool);
    for (size_t i = 0; i < curve.m_vPoints.size(); ++i) {
        const CORVAPt& p = curve.m_vPoints[i];
        offsets.push_back({CellOf(p.x, cellSize), CellOf(p.y, cellSize), CellOf(p.z, cellSize)});
    }
    // The tool's box widened by the smallest and largest offsets.
    for (int a = 0; a < 3; ++a) {
        const auto [low, high] = std::minmax_element(offsets.begin(), offsets.end(),
                                                     [a](const auto& u, const auto& v) { return u[a] < v[a]; });
        box.lo[a] += (*low)[a];
        box.hi[a] += (*high)[a];
    }
    const BoxSnapshot before = TakeSnapshot(*this, box);
    for (const std::array<int32_t, 3>& o : offsets) {
        int result = 0;
        if (protectedGrid.GetNumVoxels() > 0) {
            scratch = tool;
            result = scratch.SubtractGrid(-o[0], -o[1], -o[2], protectedGrid);
            if (result == 0)
                result = SubtractGrid(o[0], o[1], o[2], scratch);
        } else {
            result = SubtractGrid(o[0], o[1], o[2], tool);
        }
        if (result != 0)
            return -1;
    }
    char label[64];
    std::snprintf(label, sizeof(label), "Subtracted %d curve segments", curve.GetNumPoints());
    StopStep(m_pMonitor, slot, label);

    LocalUpdateOptions options;
    options.totalSlot = StartStep(m_pMonitor);
    return UpdateMeshInRegion(*this, scratch, WidenForChanges(*this, before), mesh, firstNewTriangle, options);
}

int CORVAExtMCGrid::UniteAlongCurveAndUpdateMesh(const CORVAExtMCGrid& reference, const CORVAExtMCGrid& tool,
                                                 const CObjPtCloud& curve, CORVAExtMCGrid& scratch,
                                                 const float* direction, CObjTriMesh& mesh)
{
    if (curve.GetNumPoints() == 0)
        return 0;
    int firstNewTriangle = 0;
    const LocalUpdateOptions options = AlongCurveOptions();
    if (RefuseMismatch(*this, mesh))
        return -1;

    // The swept tool in the tool's frame, the first point's cell at the origin.
    const auto cellOf = [this](const CORVAPt& p) {
        return std::array<int32_t, 3>{CellOf(p.x, cellSize), CellOf(p.y, cellSize), CellOf(p.z, cellSize)};
    };
    const std::array<int32_t, 3> first = cellOf(curve.m_vPoints.front());
    std::array<int32_t, 3> previous = first, lowest = first, highest = first;
    scratch = tool;
    for (size_t i = 1; i < curve.m_vPoints.size(); ++i) {
        const std::array<int32_t, 3> c = cellOf(curve.m_vPoints[i]);
        for (int a = 0; a < 3; ++a) {
            lowest[a] = std::min(lowest[a], c[a]);
            highest[a] = std::max(highest[a], c[a]);
        }
        if (c == previous)
            continue;
        previous = c;
        if (scratch.UniteGrid(c[0] - first[0], c[1] - first[1], c[2] - first[2], tool) != 0)
            return -1;
    }
    // The region covers the tool at every cell the curve reached.
    RegionBox box = GridBox(tool);
    for (int a = 0; a < 3; ++a) {
        box.lo[a] += lowest[a];
        box.hi[a] += highest[a];
    }
    const BoxSnapshot before = TakeSnapshot(*this, box);
    if (DifferenceSplitUnion(first[0], first[1], first[2], reference, scratch, direction) != 0)
        return -1;
    if (m_pMonitor && m_pMonitor->m_bLogging)
        m_pMonitor->LogFormat("%d points, avgDist = %f, g = %f\n", curve.GetNumPoints(), AverageDistance(curve),
                              cellSize);
    return UpdateMeshInRegion(*this, scratch, WidenForChanges(*this, before), mesh, firstNewTriangle, options);
}

int CORVAExtMCGrid::SmoothAlongCurveAndUpdateMesh(const CObjPtCloud& curve, float radius, CORVAExtMCGrid& scratch,
                                                  CObjTriMesh& mesh)
{
    if (curve.GetNumPoints() == 0)
        return 0;
    int firstNewTriangle = 0;
    const LocalUpdateOptions options = AlongCurveOptions();
    if (RefuseMismatch(*this, mesh))
        return -1;

    const auto reach = static_cast<int32_t>(std::ceil(radius / cellSize)) + 2;
    const RegionBox grid = GridBox(*this);
    std::vector<std::array<int32_t, 3>> cells;
    for (const CORVAPt& p : curve.m_vPoints)
        cells.push_back({CellOf(p.x, cellSize), CellOf(p.y, cellSize), CellOf(p.z, cellSize)});
    // The region: the union of the points' boxes before clamping.
    RegionBox box = {{cells[0][0], cells[0][1], cells[0][2]}, {cells[0][0], cells[0][1], cells[0][2]}};
    for (const std::array<int32_t, 3>& c : cells)
        for (int a = 0; a < 3; ++a) {
            box.lo[a] = std::min(box.lo[a], c[a] - reach);
            box.hi[a] = std::max(box.hi[a], c[a] + reach);
        }
    const BoxSnapshot before = TakeSnapshot(*this, box);
    for (const std::array<int32_t, 3>& c : cells) {
        int32_t lo[3], hi[3];
        bool empty = false;
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::max(c[a] - reach, grid.lo[a]);
            hi[a] = std::min(c[a] + reach, grid.hi[a]);
            empty = empty || lo[a] > hi[a];
        }
        // A point whose box lies wholly outside the grid has nothing to smooth.
        if (empty)
            continue;
        if (SmoothRegion(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2], radius, scratch) != 0)
            return -1;
    }
    if (m_pMonitor && m_pMonitor->m_bLogging)
        m_pMonitor->LogFormat("%d points, avgDist = %f, g = %f\n", curve.GetNumPoints(), AverageDistance(curve),
                              cellSize);
    return UpdateMeshInRegion(*this, scratch, WidenForChanges(*this, before), mesh, firstNewTriangle, options);
}

int CORVAExtMCGrid::SmoothRegion(int32_t x0, int32_t x1, int32_t y0, int32_t y1, int32_t z0, int32_t z1, float radius,
                                 CORVAExtMCGrid& scratch)
{
    if (x0 > x1 || y0 > y1 || z0 > z1)
        return -1;
    CORVAMonitor* monitor = m_pMonitor;
    ScopedLoggingOff quiet(monitor);
    CopySubGrid(x0, x1, y0, y1, z0, z1, scratch);
    CObjTriMesh region;
    if (MeshForToolUpdate(scratch, region, false) != 0)
        return -1;

    // Only the vertices within the radius of the box centre move.
    const float centre[3] = {0.5f * static_cast<float>(x0 + x1) * cellSize,
                             0.5f * static_cast<float>(y0 + y1) * cellSize,
                             0.5f * static_cast<float>(z0 + z1) * cellSize};
    std::vector<CORVAPt*> movable;
    for (CORVAPt& p : region.m_vPoints) {
        const float d[3] = {p.x - centre[0], p.y - centre[1], p.z - centre[2]};
        if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] < radius * radius)
            movable.push_back(&p);
    }
    CORVASmoother smoother;
    smoother.SmoothMeshLaplacian(region, region, 10, &movable);

    scratch.Reset(cellSize, x0, y0, z0, x1 - x0 + 1, y1 - y0 + 1, z1 - z0 + 1);
    region.ComputeBoundingBox();
    scratch.RescanMesh(region, *this);
    CObjTriMesh rescanned;
    if (MeshForToolUpdate(scratch, rescanned, false) != 0)
        return -1;
    if (m_pDoc) {
        auto shown = std::make_unique<CObjTriMesh>(rescanned);
        CObjTriMesh* object = shown.get();
        object->SetDisplayMode(14);
        m_pDoc->AddObject(nullptr, shown.release(), 1);
        object->SetVisible(0);
    }
    return ReplaceRegion(scratch) != 0 ? -1 : 0;
}
