// The older grid's tool sweeps along a curve with a local update of the work
// mesh, and its region smoothing. The mesh and the grid's vertexCubes must
// come from MeshDualMarchingCubes of this grid (three cube coordinates per
// mesh vertex); each operation keeps them aligned. The region box is
// re-meshed before any triangle of the mesh is deleted, so a failed meshing
// leaves the mesh and vertexCubes as they were.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAMonitor.h"
#include "core/CORVAPt.h"
#include "mesh/resolution/CORVASmoother.h"
#include "objects/CORVAMeshTri.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "volume/grids/CORVAExtMCGrid.h"
#include "volume/grids/CORVAExtMCGridOld.h"

namespace {

// Sweeps a tool along a curve to cut from or add to the voxel grid, then brings an existing mesh
// up to date only where the sweep passed; it also smooths a box of the grid by way of a mesh. Both
// sweeps first change the voxels, then copy the swept box to a scratch grid, mesh it and swap the
// mesh's inner triangles for the new ones. One inner test, based on each vertex's cube, decides
// both what leaves the old mesh and what is kept of the patch. Smoothing goes the other way, from
// a smoothed mesh back to voxels.
int StartStep(CORVAMonitor* monitor) { return monitor ? monitor->StartTimer() : 0; }

void StopStep(CORVAMonitor* monitor, int slot, const std::string& label)
{
    if (monitor)
        monitor->StopTimer(slot, label);
}

// Closed cell box; its inner region x0 + 1 .. x1 - 2 (likewise y, z) holds
// the cubes whose triangles are replaced.
struct RegionBox {
    int32_t lo[3];
    int32_t hi[3];

    // With lo = 10 and hi = 20 the cubes 11 to 18 pass. An axis needs hi - lo of at least 3 to
    // have any inner cube.
    bool InInner(const int32_t* cube) const
    {
        for (int a = 0; a < 3; ++a)
            if (cube[a] < lo[a] + 1 || cube[a] > hi[a] - 2)
                return false;
        return true;
    }
    bool Contains(const CExtMCVoxel& v) const
    {
        return v.x >= lo[0] && v.x <= hi[0] && v.y >= lo[1] && v.y <= hi[1] && v.z >= lo[2] && v.z <= hi[2];
    }
    // Below the maximum on every axis: its crossing points are copied.
    bool BelowMaximum(const CExtMCVoxel& v) const { return v.x < hi[0] && v.y < hi[1] && v.z < hi[2]; }
};

RegionBox GridBox(const CORVAExtMCGridOld& grid)
{
    // Both ends are inclusive, hence the - 1: a minimum of 4 with a count of 3 gives cells 4 to 6.
    return RegionBox{{grid.minX, grid.minY, grid.minZ},
                     {grid.minX + grid.countX - 1, grid.minY + grid.countY - 1, grid.minZ + grid.countZ - 1}};
}

// Rounds to the nearest cell, with halves going away from zero: at cell size 0.5, 1.25 becomes 3
// and -1.25 becomes -3.
int32_t CellOf(float coordinate, float cellSize) { return static_cast<int32_t>(std::lround(coordinate / cellSize)); }

// Returns true when the mesh must not be used: four vertices need exactly twelve entries. The
// sweeps ask before they alter any voxel, because a mismatch would make the cube lookups pick the
// wrong triangles.
bool RefuseMismatch(const CORVAExtMCGridOld& grid, const CObjTriMesh& mesh)
{
    if (grid.vertexCubes.size() == 3 * static_cast<size_t>(mesh.GetNumPoints()))
        return false;
    if (grid.m_pMonitor)
        grid.m_pMonitor->LogString("Vertex cubes do not match the mesh!\n");
    return true;
}

// All three corners must lie in inner cubes, so a triangle with even one corner in the border
// belongs to the surroundings and stays in the old mesh. A corner index outside the cube table
// also counts as not inner.
bool InnerTriangle(const CORVAMeshTri& tri, const std::vector<int32_t>& cubes, const RegionBox& box)
{
    const auto points = static_cast<int32_t>(cubes.size() / 3);
    for (int k = 0; k < 3; ++k) {
        const int32_t v = tri.Corner(k);
        if (v < 0 || v >= points || !box.InInner(&cubes[3 * static_cast<size_t>(v)]))
            return false;
    }
    return true;
}

// The scratch grid becomes the grid's voxels inside the closed box, with the
// crossing points (those the edges refer to) of the voxels below the box's
// maximum on every axis, in the order of the grid's normal cloud.
void FillPartialVolume(const CORVAExtMCGridOld& grid, const RegionBox& box, CORVAExtMCGridOld& scratch)
{
    scratch.Reset(grid.cellSize, box.lo[0], box.lo[1], box.lo[2], box.hi[0] - box.lo[0] + 1, box.hi[1] - box.lo[1] + 1,
                  box.hi[2] - box.lo[2] + 1);
    // Maps each grid voxel's index to its index in the scratch grid, with -1 for voxels outside
    // the box.
    std::vector<int32_t> copied(grid.voxels.size(), -1);
    for (size_t p = 0; p < grid.voxels.size(); ++p) {
        const CExtMCVoxel& v = grid.voxels[p];
        if (!box.Contains(v))
            continue;
        bool added = false;
        CExtMCVoxel* target = scratch.FindOrAddVoxel(v.x, v.y, v.z, added);
        target->ex = v.ex;
        target->ey = v.ey;
        target->ez = v.ez;
        // An index is kept rather than the pointer, as later additions may move the voxel storage.
        copied[p] = static_cast<int32_t>(target - scratch.voxels.data());
    }
    const std::vector<CORVAPt>& points = grid.normalCloud.m_vPoints;
    for (size_t i = 0; i < points.size(); ++i) {
        const CORVAPt& point = points[i];
        // The tag is 3 * voxel + axis, so dividing 17 by 3 gives voxel 5 and the remainder gives
        // axis 2.
        if (point.tag < 0 || static_cast<size_t>(point.tag / 3) >= copied.size())
            continue;
        const auto voxel = static_cast<size_t>(point.tag / 3);
        if (copied[voxel] < 0 || !box.BelowMaximum(grid.voxels[voxel]))
            continue;
        // The edge slot must point back at this very point; points that the edges no longer refer
        // to are left behind.
        if (static_cast<size_t>(point.tag) >= grid.edgePoints.size() ||
            grid.edgePoints[static_cast<size_t>(point.tag)] != static_cast<int32_t>(i))
            continue;
        CORVAPt copy = point;
        // The axis is kept and the voxel renumbered: tag 17, with voxel 5 copied to scratch voxel
        // 2, becomes 2 + 3 * 2 = 8.
        copy.tag = point.tag % 3 + 3 * copied[voxel];
        scratch.normalCloud.AddPoint(copy);
    }
    // Built last, when the number of voxels and the position of each point in the scratch cloud
    // are final.
    scratch.edgePoints.assign(3 * scratch.voxels.size(), -1);
    const std::vector<CORVAPt>& own = scratch.normalCloud.m_vPoints;
    for (size_t i = 0; i < own.size(); ++i)
        scratch.edgePoints[static_cast<size_t>(own[i].tag)] = static_cast<int32_t>(i);
}

// Removes every inner triangle at once by moving the last triangle into its
// place (the place is examined again); the crease tables follow: a listed
// triangle moved keeps its entry under its new index, deleted triangles'
// entries go, and the list is rebuilt ascending. Returns the number removed.
int DeleteInnerTrianglesAtOnce(CObjTriMesh& mesh, const std::vector<int32_t>& cubes, const RegionBox& box)
{
    // Only triangles go. Vertices stay even if nothing uses them any more, so vertex indices and
    // the cube table remain aligned.
    std::vector<CORVAMeshTri>& tris = mesh.m_vTriangles;
    // The crease tables are carried along only if they hold three corner values per listed
    // triangle.
    const bool creases = !mesh.m_vCreaseTriangles.empty() &&
                         mesh.m_vCreaseCorners.size() == 3 * mesh.m_vCreaseTriangles.size();
    std::vector<int32_t> entry;
    if (creases) {
        // Gives each triangle its position in the crease list, or -1 when it isn't listed.
        entry.assign(tris.size(), -1);
        for (size_t e = 0; e < mesh.m_vCreaseTriangles.size(); ++e) {
            const int32_t t = mesh.m_vCreaseTriangles[e];
            if (t >= 0 && static_cast<size_t>(t) < tris.size())
                entry[static_cast<size_t>(t)] = static_cast<int32_t>(e);
        }
    }
    int removed = 0;
    for (size_t i = 0; i < tris.size();) {
        if (!InnerTriangle(tris[i], cubes, box)) {
            ++i;
            continue;
        }
        // With five triangles and number 1 inner, number 4 moves to place 1 and the index doesn't
        // advance, because the moved triangle hasn't been tested yet.
        tris[i] = tris.back();
        tris.pop_back();
        if (creases) {
            // The same move keeps entry parallel to the triangles.
            entry[i] = entry.back();
            entry.pop_back();
        }
        ++removed;
    }
    if (creases && removed > 0) {
        std::vector<int32_t> listed, corners;
        // Walking the triangles in their new order makes the list ascending. The corner values are
        // read from the old table through the old position, so both tables are replaced only after
        // the loop.
        for (size_t t = 0; t < entry.size(); ++t) {
            if (entry[t] < 0)
                continue;
            listed.push_back(static_cast<int32_t>(t));
            const auto e = static_cast<size_t>(entry[t]);
            corners.insert(corners.end(), mesh.m_vCreaseCorners.begin() + static_cast<std::ptrdiff_t>(3 * e),
                           mesh.m_vCreaseCorners.begin() + static_cast<std::ptrdiff_t>(3 * e + 3));
        }
        mesh.m_vCreaseTriangles = std::move(listed);
        mesh.m_vCreaseCorners = std::move(corners);
    }
    if (removed > 0) {
        // Edges and mesh grid were built for the old triangle numbering, so they are dropped once
        // it changes.
        mesh.DeleteMeshEdges();
        mesh.DeleteMeshGrid();
    }
    return removed;
}

// AtOnce removes triangles while scanning and is used for subtraction; Listed gathers the indices
// first and is used for union.
enum class Deletion { AtOnce, Listed };

// The local update along a curve: the box re-meshed from the grid, the
// mesh's inner triangles replaced by the patch's.
int UpdateAlongCurve(CORVAExtMCGridOld& grid, CORVAExtMCGridOld& scratch, const RegionBox& box, CObjTriMesh& mesh,
                     Deletion deletion, bool transferTags)
{
    CORVAMonitor* monitor = grid.m_pMonitor;
    if (RefuseMismatch(grid, mesh))
        return -1;
    FillPartialVolume(grid, box, scratch);
    CObjTriMesh patch;
    // The meshing logs through this grid's monitor, logging left as it is.
    CORVAMonitor* const scratchMonitor = scratch.m_pMonitor;
    scratch.m_pMonitor = monitor;
    int meshed = -1;
    // An exception counts as a failed meshing, so the scratch grid's own monitor is put back below
    // on either path.
    try {
        meshed = scratch.MeshDualMarchingCubes(patch);
    } catch (...) {
        meshed = -1;
    }
    scratch.m_pMonitor = scratchMonitor;
    // The patch also needs three cube coordinates per vertex, because its cubes are used for the
    // inner test and later joined to the grid's.
    if (meshed != 0 || scratch.vertexCubes.size() != 3 * patch.m_vPoints.size()) {
        if (monitor)
            monitor->LogString("Meshing partial volume failed!\n");
        return -1;
    }
    const int slot = StartStep(monitor);
    std::vector<CORVAMeshTri>& tris = patch.m_vTriangles;
    // Keeps just the inner triangles, the counterpart of those deleted from the mesh. The patch's
    // vertices are all kept, so its cube table can be appended whole.
    for (size_t i = 0; i < tris.size();) {
        if (InnerTriangle(tris[i], scratch.vertexCubes, box)) {
            ++i;
            continue;
        }
        tris[i] = tris.back();
        tris.pop_back();
    }
    int deleted = 0;
    if (deletion == Deletion::AtOnce) {
        deleted = DeleteInnerTrianglesAtOnce(mesh, grid.vertexCubes, box);
    } else {
        // The list is completed before anything is deleted, as deletion would change the indices
        // being collected.
        std::vector<int32_t> selected;
        for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t)
            if (InnerTriangle(mesh.m_vTriangles[t], grid.vertexCubes, box))
                selected.push_back(static_cast<int32_t>(t));
        deleted = CORVAExtMCGrid::DeleteListedTriangles(mesh, selected);
    }
    if (monitor)
        monitor->LogFormat("Deleted %d tris\n", deleted);
    // Tags are transferred while the patch is still separate, so the mesh's existing vertices
    // aren't passed along.
    if (transferTags && grid.referenceMesh) {
        ScopedLoggingOff quiet(monitor);
        grid.TransferVertexTags(patch, 0.002f);
    }
    mesh.AppendMesh(patch);
    // The cubes follow the order in which the vertices were appended: a mesh of 100 vertices and a
    // patch of 8 put the patch's cubes at entries 300 to 323.
    grid.vertexCubes.insert(grid.vertexCubes.end(), scratch.vertexCubes.begin(), scratch.vertexCubes.end());
    StopStep(monitor, slot, "Mesh update");
    return 0;
}

float AverageDistance(const CObjPtCloud& curve)
{
    // Works on a copy because the curve is const and computing the bounding box alters the cloud.
    CObjPtCloud copy(curve);
    copy.ComputeBoundingBox();
    return copy.GetAveragePointDistance();
}

}   // namespace

int CORVAExtMCGridOld::SubtractAlongCurveAndUpdateMesh(const CORVAExtMCGridOld& tool, const CObjPtCloud& curve,
                                                       const CORVAExtMCGridOld& protectedGrid,
                                                       CORVAExtMCGridOld& scratch, CObjTriMesh& mesh)
{
    // An empty curve is a success that changes nothing. It also guarantees that minmax_element
    // below has elements to point at.
    if (curve.GetNumPoints() == 0)
        return 0;
    if (RefuseMismatch(*this, mesh))
        return -1;
    scratch.Reset(cellSize, 0, 0, 0, 0, 0, 0);
    std::vector<std::array<int32_t, 3>> offsets;
    for (const CORVAPt& p : curve.m_vPoints)
        offsets.push_back({CellOf(p.x, cellSize), CellOf(p.y, cellSize), CellOf(p.z, cellSize)});
    // The tool's box is stretched over the whole sweep: tool cells -3 to 3 with offsets from 10 to
    // 14 give 7 to 17.
    RegionBox box = GridBox(tool);
    for (int a = 0; a < 3; ++a) {
        const auto [low, high] = std::minmax_element(offsets.begin(), offsets.end(),
                                                     [a](const auto& u, const auto& v) { return u[a] < v[a]; });
        box.lo[a] += (*low)[a];
        box.hi[a] += (*high)[a];
    }
    for (const std::array<int32_t, 3>& o : offsets) {
        int result = 0;
        if (protectedGrid.GetNumVoxels() > 0) {
            // The protected grid is first taken out of the tool, so its voxels aren't cut. This
            // happens in the tool's cells, hence the negated offset, and needs a fresh copy each
            // time because the result differs per position.
            scratch = tool;
            result = scratch.CombineGrid(-o[0], -o[1], -o[2], protectedGrid);
            if (result == 0)
                result = CombineGrid(o[0], o[1], o[2], scratch);
        } else {
            result = CombineGrid(o[0], o[1], o[2], tool);
        }
        if (result != 0)
            return -1;
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("%d points, avgDist = %f, g = %f\n", curve.GetNumPoints(), AverageDistance(curve),
                              cellSize);
    // From here the scratch grid has a new role: it is reset and filled with the swept box.
    return UpdateAlongCurve(*this, scratch, box, mesh, Deletion::AtOnce, true);
}

int CORVAExtMCGridOld::UniteAlongCurveAndUpdateMesh(const CORVAExtMCGridOld& reference, const CORVAExtMCGridOld& tool,
                                                    const CObjPtCloud& curve, CORVAExtMCGridOld& scratch,
                                                    const float* direction, CObjTriMesh& mesh)
{
    if (curve.GetNumPoints() == 0)
        return 0;
    if (RefuseMismatch(*this, mesh))
        return -1;
    const auto cellOf = [this](const CORVAPt& p) {
        return std::array<int32_t, 3>{CellOf(p.x, cellSize), CellOf(p.y, cellSize), CellOf(p.z, cellSize)};
    };
    const std::array<int32_t, 3> first = cellOf(curve.m_vPoints.front());
    // The lowest and highest cells are absolute, as the box needs them, while the sweep itself is
    // built relative to the first cell.
    std::array<int32_t, 3> previous = first, lowest = first, highest = first;
    // The whole sweep is assembled as one tool before the difference is split, so parts are judged
    // on the complete shape and not per curve point.
    scratch = tool;
    for (size_t i = 1; i < curve.m_vPoints.size(); ++i) {
        const std::array<int32_t, 3> c = cellOf(curve.m_vPoints[i]);
        for (int a = 0; a < 3; ++a) {
            lowest[a] = std::min(lowest[a], c[a]);
            highest[a] = std::max(highest[a], c[a]);
        }
        // Only a repeat of the cell just before is skipped: cells 5, 5, 6, 5 cause unions for the
        // 6 and for the last 5.
        if (c == previous)
            continue;
        previous = c;
        // With the first cell at 10, a point in cell 13 is united at 3; the first cell's offset is
        // added back when the sweep is placed in this grid.
        if (scratch.UniteGrid(c[0] - first[0], c[1] - first[1], c[2] - first[2], tool) != 0)
            return -1;
    }
    RegionBox box = GridBox(tool);
    for (int a = 0; a < 3; ++a) {
        box.lo[a] += lowest[a];
        box.hi[a] += highest[a];
    }
    if (DifferenceSplitUnion(first[0], first[1], first[2], reference, scratch, direction) != 0)
        return -1;
    if (m_pMonitor)
        m_pMonitor->LogFormat("%d points, avgDist = %f, g = %f\n", curve.GetNumPoints(), AverageDistance(curve),
                              cellSize);
    return UpdateAlongCurve(*this, scratch, box, mesh, Deletion::Listed, false);
}

int CORVAExtMCGridOld::SmoothRegion(int32_t x0, int32_t x1, int32_t y0, int32_t y1, int32_t z0, int32_t z1,
                                    float radius, CORVAExtMCGridOld& scratch)
{
    // The scratch grid must be a different object, since it is reset and refilled while this grid
    // is still being read.
    if (x0 > x1 || y0 > y1 || z0 > z1 || &scratch == this)
        return -1;
    CORVAMonitor* monitor = m_pMonitor;
    ScopedLoggingOff quiet(monitor);
    CopySubGrid(x0, x1, y0, y1, z0, z1, scratch);
    CObjTriMesh region;
    if (scratch.MeshDualMarchingCubes(region) != 0)
        return -1;
    // Cell numbers times the cell size give positions: cells 10 to 20 at size 0.5 are centred on
    // 7.5.
    const float centre[3] = {0.5f * static_cast<float>(x0 + x1) * cellSize,
                             0.5f * static_cast<float>(y0 + y1) * cellSize,
                             0.5f * static_cast<float>(z0 + z1) * cellSize};
    std::vector<CORVAPt*> movable;
    for (CORVAPt& p : region.m_vPoints) {
        const float d[3] = {p.x - centre[0], p.y - centre[1], p.z - centre[2]};
        // Only vertices strictly inside the sphere may move; the others hold the surface in place
        // towards the box's faces.
        if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] < radius * radius)
            movable.push_back(&p);
    }
    CORVASmoother smoother;
    // The region is both input and output, so the pointers in movable refer to the very vertices
    // being smoothed.
    smoother.SmoothMeshLaplacian(region, region, 10, &movable);
    // The surface now lives in the region mesh, so the scratch voxels can be dropped and rebuilt
    // from it. Both box ends are inclusive, so cells 10 to 20 count 11.
    scratch.Reset(cellSize, x0, y0, z0, x1 - x0 + 1, y1 - y0 + 1, z1 - z0 + 1);
    // Vertices have moved, so the box is refreshed before the rescan.
    region.ComputeBoundingBox();
    scratch.RescanMesh(region, *this);
    CObjTriMesh rescanned;
    // The rescanned voxels must mesh before they are put back; on failure this grid hasn't been
    // replaced.
    if (scratch.MeshDualMarchingCubes(rescanned) != 0)
        return -1;
    if (m_pDoc) {
        auto shown = std::make_unique<CObjTriMesh>(rescanned);
        // The plain pointer is taken before release empties the owner, because the object is still
        // needed after it has been handed to the document.
        CObjTriMesh* object = shown.get();
        object->SetDisplayMode(14);
        m_pDoc->AddObject(nullptr, shown.release(), 1);
        object->SetVisible(0);
    }
    return ReplaceRegion(scratch) != 0 ? -1 : 0;
}
