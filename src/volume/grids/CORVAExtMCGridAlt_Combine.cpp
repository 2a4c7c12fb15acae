// Subtraction of one alternative grid from another at a whole-cell offset,
// and tool strokes along a curve with a local update of the mesh.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "core/CORVAMonitor.h"
#include "core/CORVAPt.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "volume/grids/CORVAExtMCGridAlt.h"

namespace {

// The sign of ex alone gives a voxel's side of the surface: above zero is outside (1), zero or
// below is inside (-1). ey and ez are not consulted.
int StateOf(const CExtMCVoxel& v) { return v.ex > 0.0f ? 1 : -1; }
float& EdgeValue(CExtMCVoxel& v, int axis) { return axis == 0 ? v.ex : (axis == 1 ? v.ey : v.ez); }
float EdgeValue(const CExtMCVoxel& v, int axis) { return axis == 0 ? v.ex : (axis == 1 ? v.ey : v.ez); }

// Index in the normal cloud of the crossing recorded for one voxel edge. Besides a stored -1 it
// rejects a voxel for which edgePoints has no entries yet and an index beyond the cloud, so
// callers need only test for a negative result.
int32_t EdgePoint(const CORVAExtMCGridAlt& g, int32_t voxel, int axis)
{
    const size_t index = 3 * static_cast<size_t>(voxel) + static_cast<size_t>(axis);
    if (index >= g.edgePoints.size())
        return -1;
    const int32_t point = g.edgePoints[index];
    return point >= 0 && point < g.normalCloud.GetNumPoints() ? point : -1;
}

// The other grid's crossing point as this grid's point on the voxel's edge,
// position and normal as they are.
void CopyPoint(CORVAExtMCGridAlt& g, int32_t voxel, int axis, const CORVAPt& source)
{
    CORVAPt p = source;
    // The source's tag counts positions in the other store, so the tag is rebuilt: voxel 10 on
    // axis 1 becomes 31.
    p.tag = 3 * voxel + axis;
    const size_t slot = 3 * static_cast<size_t>(voxel) + static_cast<size_t>(axis);
    const int32_t own = EdgePoint(g, voxel, axis);
    if (own >= 0) {
        g.normalCloud.m_vPoints[static_cast<size_t>(own)] = p;
        return;
    }
    // The count before the addition is the new point's index. The slot must already exist, so
    // CombineGrid sizes edgePoints before it copies a point.
    g.edgePoints[slot] = g.normalCloud.GetNumPoints();
    g.normalCloud.AddPoint(p);
}

using Cell = std::tuple<int64_t, int64_t, int64_t>;

// Cells compare x first, then y, then z, as the order links run. The offset is added in 64 bits,
// so a large shift cannot wrap.
Cell CellOf(const CExtMCVoxel& v, const int64_t* offset = nullptr)
{
    if (!offset)
        return {v.x, v.y, v.z};
    return {v.x + offset[0], v.y + offset[1], v.z + offset[2]};
}

int32_t HeadPosition(const CORVAExtMCGridAlt& g)
{
    if (!g.InBox(g.headX, g.headY, g.headZ))
        return -1;
    return g.PositionOf(g.FindVoxel(g.headX, g.headY, g.headZ));
}

}   // namespace

// Merges the two order lists in one pass, so both grids need their links built beforehand. Where
// just one grid has a voxel, the other's side is that of the last voxel passed, which is why
// thisState and otherState are carried along. With outside positive, the difference is the larger
// of this value and the negated other value.
int32_t CORVAExtMCGridAlt::CombineGrid(int32_t dx, int32_t dy, int32_t dz, const CORVAExtMCGridAlt& other)
{
    if (voxels.empty() || other.voxels.empty())
        return 0;
    if (&other == this) {
        // The walk reads the operand while it changes this grid.
        CORVAExtMCGridAlt copy;
        copy = other;
        return CombineGrid(dx, dy, dz, copy);
    }
    ScopedStopwatch stopwatch(m_pMonitor, "");
    if (edgePoints.size() < 3 * voxels.size())
        edgePoints.resize(3 * voxels.size(), -1);
    const int64_t offset[3] = {dx, dy, dz};
    // One past the last shifted cell: with offset 0 and counts 4, 4, 4 this is (3, 3, 4), and (3,
    // 3, 3) is still below it.
    const Cell end{int64_t(dx) + other.countX - 1, int64_t(dy) + other.countY - 1, int64_t(dz) + other.countZ};

    // The walk starts at the other grid's first cell shifted, with this
    // grid's state from the voxel before it.
    int32_t cursor = PositionOf(FindPreviousVoxel(dx, dy, dz));
    int thisState = cursor >= 0 ? StateOf(voxels[static_cast<size_t>(cursor)]) : 1;
    int otherState = 1;
    // a, b and cursor are positions, not pointers, because adding a voxel can move the store.
    int32_t a = cursor >= 0 ? voxels[static_cast<size_t>(cursor)].orderNext : HeadPosition(*this);
    int32_t b = HeadPosition(other);
    long long changed = 0, added = 0, deleted = 0, iterations = 0;
    // A chain longer than the stores is broken (a loop): stop there.
    const size_t limit = 2 * (voxels.size() + other.voxels.size()) + 2;
    for (size_t steps = 0; a >= 0 && b >= 0 && steps < limit; ++steps) {
        const Cell pa = CellOf(voxels[static_cast<size_t>(a)]);
        const Cell pb = CellOf(other.voxels[static_cast<size_t>(b)], offset);
        const Cell p = std::min(pa, pb);
        if (p >= end)
            break;
        const int32_t A = pa == p ? a : -1;
        const int32_t B = pb == p ? b : -1;
        ++iterations;
        // Read before the voxel is changed below: thisState describes the solid as it was before
        // the subtraction, and later cells of the other grid are judged by that.
        if (A >= 0)
            thisState = StateOf(voxels[static_cast<size_t>(A)]);
        if (B >= 0) {
            otherState = StateOf(other.voxels[static_cast<size_t>(B)]);
            b = other.voxels[static_cast<size_t>(B)].orderNext;
        }
        if (A >= 0 && B >= 0) {
            CExtMCVoxel& va = voxels[static_cast<size_t>(A)];
            const CExtMCVoxel& vb = other.voxels[static_cast<size_t>(B)];
            for (int k = 0; k < 3; ++k) {
                // With ex = -0.4 here and -0.3 in the other grid, -0.4 < 0.3, so ex becomes 0.3
                // and the voxel turns outside. With 0.7 in the other grid, -0.4 is not below -0.7
                // and stays. The crossing point is replaced along with the value, so that the
                // normal belongs to the surface that won.
                if (EdgeValue(va, k) < -EdgeValue(vb, k)) {
                    EdgeValue(va, k) = -EdgeValue(vb, k);
                    const int32_t q = EdgePoint(other, B, k);
                    if (q >= 0)
                        CopyPoint(*this, A, k, other.normalCloud.m_vPoints[static_cast<size_t>(q)]);
                }
            }
            ++changed;
        } else if (A >= 0) {
            if (otherState < 0) {
                CExtMCVoxel& va = voxels[static_cast<size_t>(A)];
                // The voxel lies within the other solid, so it becomes outside with a full cell
                // length on its three edges. The record stays in the store and the links, which
                // keeps positions and the walk valid.
                va.ex = va.ey = va.ez = cellSize;
                ++deleted;
            }
        } else if (thisState < 0) {
            // Inside this solid only the other grid has a voxel here: it
            // becomes the boundary of the difference, linked after the cursor.
            const CExtMCVoxel vb = other.voxels[static_cast<size_t>(B)];
            bool isNew = false;
            CExtMCVoxel* v = FindOrAddVoxel(static_cast<int32_t>(std::get<0>(p)), static_cast<int32_t>(std::get<1>(p)),
                                            static_cast<int32_t>(std::get<2>(p)), isNew);
            if (v && isNew) {
                const int32_t pos = PositionOf(v);
                v->ex = -vb.ex;
                v->ey = -vb.ey;
                v->ez = -vb.ez;
                if (cursor >= 0) {
                    // The new voxel goes between the cursor and a, so the order stays sorted
                    // without a rebuild and the walk does not meet the voxel it has just added.
                    v->orderNext = voxels[static_cast<size_t>(cursor)].orderNext;
                    voxels[static_cast<size_t>(cursor)].orderNext = pos;
                } else {
                    v->orderNext = HeadPosition(*this);
                    headX = v->x;
                    headY = v->y;
                    headZ = v->z;
                }
                edgePoints.resize(3 * voxels.size(), -1);
                for (int k = 0; k < 3; ++k) {
                    const int32_t q = EdgePoint(other, B, k);
                    if (q >= 0)
                        CopyPoint(*this, pos, k, other.normalCloud.m_vPoints[static_cast<size_t>(q)]);
                }
                // A further cell of the other grid before a must be linked behind this one, or the
                // two would stand in reverse order.
                cursor = pos;
                ++added;
            }
        }
        if (A >= 0) {
            cursor = A;
            a = voxels[static_cast<size_t>(A)].orderNext;
        }
    }
    char label[200];
    std::snprintf(label, sizeof label, "Changed: %lld, added: %lld, deleted: %lld, iter: %lld, tot: %d", changed, added,
                  deleted, iterations, GetNumVoxels());
    stopwatch.SetLabel(label);
    return 0;
}

namespace {

// Deletes the triangles for which drop(triangle) holds by moving the last
// triangle into each place and examining that place again. Returns the
// number deleted.
template <class Drop>
int DeleteTriangles(CObjTriMesh& mesh, Drop drop)
{
    int removed = 0;
    std::vector<CORVAMeshTri>& tris = mesh.m_vTriangles;
    for (size_t t = 0; t < tris.size();) {
        if (!drop(tris[t])) {
            ++t;
            continue;
        }
        // Triangle order is not kept. Vertices are left in place, so their numbers still match
        // vertexCubes.
        tris[t] = tris.back();
        tris.pop_back();
        ++removed;
    }
    return removed;
}

// Whether every corner's cube (three per vertex in `cubes`) lies in [lo, hi]
// on all axes; a vertex without an entry does not.
bool CornersInside(const CORVAMeshTri& tri, const std::vector<int32_t>& cubes, const int64_t* lo, const int64_t* hi)
{
    for (int c = 0; c < 3; ++c) {
        const auto v = static_cast<size_t>(tri.Corner(c));
        if (3 * v + 2 >= cubes.size())
            return false;
        for (int a = 0; a < 3; ++a) {
            const int64_t q = cubes[3 * v + static_cast<size_t>(a)];
            if (q < lo[a] || q > hi[a])
                return false;
        }
    }
    return true;
}

}   // namespace

int32_t CORVAExtMCGridAlt::SubtractAlongCurveAndUpdateMesh(const CORVAExtMCGridAlt& tool, CObjPtCloud& curve,
                                                           CORVAExtMCGridAlt& scratch, CObjTriMesh& mesh)
{
    return UpdateAlongCurve(tool, curve, nullptr, scratch, mesh);
}

int32_t CORVAExtMCGridAlt::SubtractAlongCurveAndUpdateMesh(const CORVAExtMCGridAlt& tool, CObjPtCloud& curve,
                                                           const CORVAExtMCGridAlt& protectedGrid,
                                                           CORVAExtMCGridAlt& scratch, CObjTriMesh& mesh)
{
    return UpdateAlongCurve(tool, curve, &protectedGrid, scratch, mesh);
}

// The loop subtracts the tool at the curve's points and collects in lo and hi the box the
// placements cover. Afterwards that box alone is copied to scratch, meshed there and exchanged for
// the mesh's old triangles. Scratch is overwritten, so it must not be the tool, the protected grid
// or this grid. vertexCubes must describe the given mesh on entry.
int32_t CORVAExtMCGridAlt::UpdateAlongCurve(const CORVAExtMCGridAlt& tool, CObjPtCloud& curve,
                                            const CORVAExtMCGridAlt* protectedGrid, CORVAExtMCGridAlt& scratch,
                                            CObjTriMesh& mesh)
{
    const float s = cellSize;
    int64_t lo[3] = {INT64_MAX, INT64_MAX, INT64_MAX};
    int64_t hi[3] = {INT64_MIN, INT64_MIN, INT64_MIN};
    // The cell holding the coordinate origin, which is the tool's point that follows the curve. A
    // minimum of -2.5 with cell size 0.5 gives cell 5.
    const auto originCell = [](const CORVAExtMCGridAlt& g, int a) {
        return static_cast<int64_t>(std::floor((0.0 - g.minPt[a]) / g.cellSize));
    };
    for (const CORVAPt& point : curve.m_vPoints) {
        const float p[3] = {point.x, point.y, point.z};
        int64_t K[3], off[3];
        for (int a = 0; a < 3; ++a)
            K[a] = static_cast<int64_t>(std::round((static_cast<double>(p[a]) - minPt[a]) / s));
        const CORVAExtMCGridAlt* placed = &tool;
        if (!protectedGrid) {
            // K is the cell nearest to the curve point, and the tool's origin cell is laid on it:
            // K = 20 and origin cell 5 give 15.
            for (int a = 0; a < 3; ++a)
                off[a] = K[a] - originCell(tool, a);
        } else {
            // A fresh copy per point, because the cut below alters it and the next point needs the
            // whole tool again.
            scratch = tool;
            int64_t cut[3];
            for (int a = 0; a < 3; ++a) {
                // X is the middle of cell K, away from the borders where rounding could tip floor
                // into a neighbour. With K = 20, s = 0.5 and minimum 0, X = 10.25. A protected
                // grid of the same cell size starting at -5 has it in cell 30, so origin cell 5
                // makes the cut -25.
                const double X = minPt[a] + static_cast<double>(K[a]) * s + s / 2.0;
                cut[a] = originCell(scratch, a) -
                         static_cast<int64_t>(std::floor((X - protectedGrid->minPt[a]) / protectedGrid->cellSize));
                off[a] = static_cast<int64_t>(std::floor((X - minPt[a]) / s)) - originCell(scratch, a);
            }
            if (scratch.CombineGrid(static_cast<int32_t>(cut[0]), static_cast<int32_t>(cut[1]),
                                    static_cast<int32_t>(cut[2]), *protectedGrid) != 0)
                return -1;
            placed = &scratch;
        }
        if (CombineGrid(static_cast<int32_t>(off[0]), static_cast<int32_t>(off[1]), static_cast<int32_t>(off[2]),
                        *placed) != 0)
            return -1;
        const int64_t counts[3] = {placed->countX, placed->countY, placed->countZ};
        // hi is inclusive: offset 15 and count 11 cover cells 15 to 25.
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], off[a]);
            hi[a] = std::max(hi[a], off[a] + counts[a] - 1);
        }
    }
    if (m_pMonitor) {
        const float average = curve.GetNumPoints() > 1 ? curve.GetAveragePointDistance() : -1.0f;
        m_pMonitor->LogFormat("%d points, avgDist = %f, g = %f\n", curve.GetNumPoints(), static_cast<double>(average),
                              static_cast<double>(s));
    }
    ScopedStopwatch stopwatch(m_pMonitor, "Mesh update");
    // Without points lo and hi still hold their extreme start values, and the arithmetic below
    // would overflow.
    if (curve.m_vPoints.empty()) {
        if (m_pMonitor)
            m_pMonitor->LogString("Deleted 0 tris\n");
        return 0;
    }

    // The mesh's triangles of the cells lo .. hi - 1 go.
    const int64_t hiCell[3] = {hi[0] - 1, hi[1] - 1, hi[2] - 1};
    // Cube i reaches from voxel i to i + 1, so hi - 1 is the last cube with its corners in the
    // closed box.
    const int deletedTris =
        DeleteTriangles(mesh, [&](const CORVAMeshTri& tri) { return CornersInside(tri, vertexCubes, lo, hiCell); });
    if (m_pMonitor)
        m_pMonitor->LogFormat("Deleted %d tris\n", deletedTris);

    // The partial volume: every voxel and crossing of the closed box lo .. hi.
    const float partMin[3] = {minPt[0] + static_cast<float>(lo[0]) * s, minPt[1] + static_cast<float>(lo[1]) * s,
                              minPt[2] + static_cast<float>(lo[2]) * s};
    // Scratch turns from cut tool into partial volume. Starting at voxel lo, it yields the patch
    // in the mesh's own coordinates. Its order links are not built, as the mesher finds voxels by
    // cell.
    scratch.Reset(s, partMin, static_cast<int32_t>(hi[0] - lo[0] + 1), static_cast<int32_t>(hi[1] - lo[1] + 1),
                  static_cast<int32_t>(hi[2] - lo[2] + 1));
    std::vector<int32_t> moved(voxels.size(), -1);
    for (size_t p = 0; p < voxels.size(); ++p) {
        const CExtMCVoxel& v = voxels[p];
        if (v.x < lo[0] || v.x > hi[0] || v.y < lo[1] || v.y > hi[1] || v.z < lo[2] || v.z > hi[2])
            continue;
        bool isNew = false;
        CExtMCVoxel* w = scratch.FindOrAddVoxel(static_cast<int32_t>(v.x - lo[0]), static_cast<int32_t>(v.y - lo[1]),
                                                static_cast<int32_t>(v.z - lo[2]), isNew);
        if (!w)
            continue;
        w->ex = v.ex;
        w->ey = v.ey;
        w->ez = v.ez;
        moved[p] = scratch.PositionOf(w);
    }
    for (const CORVAPt& point : normalCloud.m_vPoints) {
        if (point.tag < 0 || static_cast<size_t>(point.tag / 3) >= moved.size())
            continue;
        const int32_t target = moved[static_cast<size_t>(point.tag / 3)];
        if (target < 0)
            continue;
        CORVAPt copy = point;
        // The axis stays and the voxel is renumbered: tag 31 is voxel 10 on axis 1, and with
        // moved[10] = 4 it becomes 13.
        copy.tag = point.tag % 3 + 3 * target;
        scratch.normalCloud.AddPoint(copy);
    }
    scratch.BuildEdgePoints();

    CObjTriMesh patch;
    scratch.m_pMonitor = m_pMonitor;
    scratch.MeshDualMarchingCubes(patch);
    const int64_t keepLo[3] = {0, 0, 0};
    // The same cubes as removed above, in local numbers: lo = 15 and hi = 25 give count 11 and
    // last cube 9, which is 24 in this grid. Both deletions use the same corner test, so a
    // triangle across the border stays from the old mesh and is not doubled by the patch.
    const int64_t keepHi[3] = {scratch.countX - 2, scratch.countY - 2, scratch.countZ - 2};
    DeleteTriangles(patch,
                    [&](const CORVAMeshTri& tri) { return !CornersInside(tri, scratch.vertexCubes, keepLo, keepHi); });
    if (referenceMesh)
        TransferVertexTags(patch);
    const size_t before = mesh.m_vPoints.size();
    mesh.AppendMesh(patch);
    vertexCubes.resize(3 * mesh.m_vPoints.size(), -1);
    for (size_t v = 0; v < patch.m_vPoints.size(); ++v)
        for (size_t a = 0; a < 3; ++a) {
            const size_t source = 3 * v + a;
            const int32_t cube = source < scratch.vertexCubes.size() ? scratch.vertexCubes[source] : -1;
            // Back to this grid's cubes, so that a later stroke finds these triangles: local cube
            // 9 with lo = 15 is 24.
            vertexCubes[3 * (before + v) + a] = cube < 0 ? -1 : static_cast<int32_t>(cube + lo[a]);
        }
    return 0;
}
