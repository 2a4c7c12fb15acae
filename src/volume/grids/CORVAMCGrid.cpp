/*
 * Keeps a sparse grid of nodes near a surface, where a voxel holds one signed distance per axis:
 * positive outside the object, negative inside. Voxels sit in one growing array and are found
 * through hash chains of array positions, so an append can move them in memory and a delete can
 * renumber one. A scan resets the grid, casts lines along z, x and y in that order, reconciles the
 * signs, and leaves in workList the voxel positions sorted by node. Uniting two grids merges those
 * sorted lists, while the completion methods add missing neighbours around stored nodes.
 */
#include "volume/grids/CORVAMCGrid.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAPt.h"
#include "objects/CORVAObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjSphere.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVAView.h"

namespace {

// Corners 0 to 3 go round the lower z face and 4 to 7 repeat them one step up. EdgeCorners and the
// corner cycle in GetCubeCornerSigns rely on this numbering, so the three tables must change
// together.
constexpr int CornerOffset[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                    {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
// Each pair runs from the lower to the higher coordinate, which is why some look reversed: {3, 2}
// goes from (0, 1, 0) to (1, 1, 0), a step along +x.
constexpr int EdgeCorners[12][2] = {{0, 1}, {1, 2}, {3, 2}, {0, 3}, {4, 5}, {5, 6},
                                    {7, 6}, {4, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

// Float to int without undefined behaviour for huge or NaN input (a NaN gives
// INT_MIN, outside every grid).
int32_t ClampToInt(double v)
{
    if (!(v >= static_cast<double>(INT_MIN)))
        return INT_MIN;
    if (v > static_cast<double>(INT_MAX))
        return INT_MAX;
    // The cast truncates towards zero, so -0.3 becomes 0. A caller that wants the cell below a
    // negative coordinate has to floor first, as LocateCrossing does.
    return static_cast<int32_t>(v);
}

// Zero and NaN both count as negative, that is, inside. The scan keeps measured distances away
// from zero so that the sign stays meaningful.
float SideOf(float value) { return value > 0.0f ? 1.0f : -1.0f; }

float& Value(CMCVoxel& v, int axis) { return axis == 0 ? v.ex : (axis == 1 ? v.ey : v.ez); }

// Packs a node into one integer with 21 bits per coordinate, i highest, so comparing keys compares
// i, then j, then k. The fields stay apart only for coordinates from -2^20 to 2^20 - 1; beyond
// that they would spill into each other and break the order the merge depends on.
uint64_t NodeKey(int32_t i, int32_t j, int32_t k)
{
    // Offset so that negative indices of a shifted grid still sort first.
    const auto u = [](int32_t c) { return static_cast<uint64_t>(static_cast<int64_t>(c) + (int64_t{1} << 20)); };
    return (u(i) << 42) | (u(j) << 21) | u(k);
}

}   // namespace

CORVAMCGrid::CORVAMCGrid()
{
    // A head of -1 marks an empty chain. Every look-up indexes this table directly, so it must
    // have its full size before the first one.
    hashHeads.assign(static_cast<size_t>(hashSize), -1);
    if (voxels.capacity() < ReservedVoxels)
        voxels.reserve(ReservedVoxels);
    tolerance = 0.01f * cellSize;
}

CORVAMCGrid::~CORVAMCGrid() = default;

// ---- look-ups -----------------------------------------------------------------------------

int32_t CORVAMCGrid::Bucket(int32_t i, int32_t j, int32_t k) const
{
    // The mask equals a modulo only while hashDim is a power of two. Nodes that differ by a
    // multiple of hashDim on an axis share a bucket, so walking a chain must still compare all
    // three coordinates.
    const int32_t m = hashDim - 1;
    return (k & m) + hashDim * ((j & m) + hashDim * (i & m));
}

bool CORVAMCGrid::Inside(int32_t i, int32_t j, int32_t k) const
{
    return i >= 0 && j >= 0 && k >= 0 && i < countX && j < countY && k < countZ;
}

// Gives null both for a node outside the box and for one that has no voxel. The pointer is good
// only until the next append or delete, since either can move or replace voxels in the array.
const CMCVoxel* CORVAMCGrid::FindVoxel(int32_t i, int32_t j, int32_t k) const
{
    if (!Inside(i, j, k))
        return nullptr;
    for (int32_t p = hashHeads[static_cast<size_t>(Bucket(i, j, k))]; p >= 0;) {
        const CMCVoxel& v = voxels[static_cast<size_t>(p)];
        if (v.x == i && v.y == j && v.z == k)
            return &v;
        p = v.hashNext;
    }
    return nullptr;
}

CMCVoxel* CORVAMCGrid::FindVoxel(int32_t i, int32_t j, int32_t k)
{
    return const_cast<CMCVoxel*>(static_cast<const CORVAMCGrid*>(this)->FindVoxel(i, j, k));
}

// Walks the chain by the address of each link rather than its value, so that on a miss the link in
// hand is the tail where the new position belongs. Null means outside the box; otherwise the voxel
// exists afterwards, and added tells whether its distances still have to be filled in. An append
// may invalidate pointers and references to voxels taken earlier, but positions stay valid.
CMCVoxel* CORVAMCGrid::FindOrAddVoxel(int32_t i, int32_t j, int32_t k, bool& added)
{
    added = false;
    if (!Inside(i, j, k))
        return nullptr;
    int32_t* link = &hashHeads[static_cast<size_t>(Bucket(i, j, k))];
    while (*link >= 0) {
        CMCVoxel& v = voxels[static_cast<size_t>(*link)];
        if (v.x == i && v.y == j && v.z == k)
            return &v;
        link = &v.hashNext;
    }
    // The link is set before the append, which may move the store.
    *link = static_cast<int32_t>(voxels.size());
    // hashNext keeps its default here, and the chain walks need that default to be negative to
    // stop at the new tail.
    CMCVoxel v;
    v.x = i;
    v.y = j;
    v.z = k;
    voxels.push_back(v);
    added = true;
    return &voxels.back();
}

CMCVoxel* CORVAMCGrid::GetVoxel(int32_t position)
{
    if (position < 0 || static_cast<size_t>(position) >= voxels.size())
        return nullptr;
    return &voxels[static_cast<size_t>(position)];
}

// Returns 0 once the voxel is gone and -1 if there was none. The gap is filled with the last
// voxel, so the array stays dense but that voxel changes position. workList is not adjusted, so
// positions held there or by a caller may be out of date afterwards.
int32_t CORVAMCGrid::DeleteVoxel(int32_t i, int32_t j, int32_t k)
{
    if (!Inside(i, j, k))
        return -1;
    int32_t* link = &hashHeads[static_cast<size_t>(Bucket(i, j, k))];
    while (*link >= 0) {
        const CMCVoxel& v = voxels[static_cast<size_t>(*link)];
        if (v.x == i && v.y == j && v.z == k)
            break;
        link = &voxels[static_cast<size_t>(*link)].hashNext;
    }
    if (*link < 0)
        return -1;
    // The unlinking has to come before the last voxel is copied: if that voxel is the predecessor
    // in the chain, its hashNext has just been changed and the copy must carry the new value.
    const int32_t hole = *link;
    *link = voxels[static_cast<size_t>(hole)].hashNext;
    const auto last = static_cast<int32_t>(voxels.size()) - 1;
    if (hole == last) {
        voxels.pop_back();
        return 0;
    }
    const CMCVoxel moved = voxels[static_cast<size_t>(last)];
    voxels[static_cast<size_t>(hole)] = moved;
    voxels.pop_back();
    // Finds the one link that still names the old position and points it at the new one. With hole
    // 3 and last 9, the link holding 9 becomes 3; the walk stops at 9 without reading that entry,
    // which has already been popped.
    int32_t* chain = &hashHeads[static_cast<size_t>(Bucket(moved.x, moved.y, moved.z))];
    while (*chain >= 0 && *chain != last)
        chain = &voxels[static_cast<size_t>(*chain)].hashNext;
    if (*chain < 0) {
        if (m_pMonitor)
            m_pMonitor->LogString("Error deleting voxel!\n");
        return 0;
    }
    *chain = hole;
    return 0;
}

void CORVAMCGrid::FindNearestEdge(const float point[3], int32_t& i, int32_t& j, int32_t& k, int32_t& axis) const
{
    const int32_t counts[3] = {countX, countY, countZ};
    float t[3], d[3];
    int32_t r[3];
    for (int a = 0; a < 3; ++a) {
        t[a] = (point[a] - origin[a]) / cellSize;
        // Clamping before rounding keeps far-away points near the box, but the result can still
        // fall just outside it: the rounding below can reach counts[a], and the later step back
        // can reach -1.
        r[a] = std::min(std::max(ClampToInt(t[a]), 0), counts[a] - 1);
        if (t[a] - static_cast<float>(r[a]) > 0.5f)
            ++r[a];
        d[a] = std::fabs(t[a] - static_cast<float>(r[a]));
    }
    if (d[0] > d[1] && d[0] > d[2])
        axis = 0;
    else if (d[1] > d[0] && d[1] > d[2])
        axis = 1;
    else
        axis = 2;
    // The nearest node may be the upper end of the edge, and an edge is named by its lower end.
    if (t[axis] < static_cast<float>(r[axis]))
        --r[axis];
    i = r[0];
    j = r[1];
    k = r[2];
}

// ---- drawing ------------------------------------------------------------------------------

void CORVAMCGrid::DrawBox()
{
    if (!m_pView)
        return;
    const float size[3] = {static_cast<float>(countX) * cellSize, static_cast<float>(countY) * cellSize,
                           static_cast<float>(countZ) * cellSize};
    for (const auto& e : EdgeCorners) {
        float a[3], b[3];
        for (int c = 0; c < 3; ++c) {
            a[c] = origin[c] + static_cast<float>(CornerOffset[e[0]][c]) * size[c];
            b[c] = origin[c] + static_cast<float>(CornerOffset[e[1]][c]) * size[c];
        }
        m_pView->AddMarkerLine(a, b, 1.0f, 15);
    }
}

// Outlines the cell whose lowest corner is the given node. No voxel is looked up, so the node need
// not be stored or even lie in the box.
void CORVAMCGrid::DrawCell(int32_t i, int32_t j, int32_t k)
{
    if (!m_pView)
        return;
    const int32_t node[3] = {i, j, k};
    for (const auto& e : EdgeCorners) {
        float a[3], b[3];
        for (int c = 0; c < 3; ++c) {
            a[c] = origin[c] + static_cast<float>(node[c] + CornerOffset[e[0]][c]) * cellSize;
            b[c] = origin[c] + static_cast<float>(node[c] + CornerOffset[e[1]][c]) * cellSize;
        }
        m_pView->AddMarkerLine(a, b, 1.0f, 7);
    }
}

void CORVAMCGrid::AddRaySphereHits(const float point[3], const float direction[3], const float centre[3], float radius,
                                   CObjPtCloud& cloud)
{
    // Points are added in pairs or not at all. The scan flips its side at each hit, so a single
    // touching point would leave the rest of the line marked inside.
    float hits[2][3];
    if (m_MathCore.IntersectLineSphere(point, direction, centre, radius, hits[0], hits[1]) < 2)
        return;
    for (const float* q : hits) {
        CORVAPt p;
        p.x = q[0];
        p.y = q[1];
        p.z = q[2];
        cloud.m_vPoints.push_back(p);
    }
}

// ---- scan conversion ----------------------------------------------------------------------

void CORVAMCGrid::Reset(float resolution, const float min[3], const int32_t counts[3])
{
    // The tolerance has to follow the cell size, because LocateCrossing clamps against both.
    // Clearing the voxels, the heads and workList together is needed too, as the latter two hold
    // positions in the voxel array.
    cellSize = resolution;
    tolerance = 0.01f * resolution;
    for (int a = 0; a < 3; ++a)
        origin[a] = min[a];
    countX = counts[0];
    countY = counts[1];
    countZ = counts[2];
    voxels.clear();
    hashHeads.assign(static_cast<size_t>(hashSize), -1);
    workList.clear();
}

// Fills workList with all voxel positions in NodeKey order. The voxels themselves do not move, so
// the hash chains remain valid. It has to run again after voxels are added or deleted if the index
// is to match the array.
void CORVAMCGrid::RebuildSortedIndex()
{
    std::vector<std::pair<uint64_t, int32_t>> keyed(voxels.size());
    for (size_t p = 0; p < voxels.size(); ++p)
        keyed[p] = {NodeKey(voxels[p].x, voxels[p].y, voxels[p].z), static_cast<int32_t>(p)};
    std::sort(keyed.begin(), keyed.end());
    workList.resize(keyed.size());
    for (size_t p = 0; p < keyed.size(); ++p)
        workList[p] = keyed[p].second;
}

namespace {

// Cell and the two distances of a crossing at coordinate c along one axis.
struct Crossing {
    int32_t cell;
    float d0, d1;
};

// Splits a crossing into its cell and the distances to the nodes below and above. With origin 0,
// cell size 1 and tolerance 0.01, c = 2.3 gives cell 2, d0 = 0.3 and d1 = 0.7, while c = 3.0 gives
// cell 3 with d0 raised from 0 to 0.01 and d1 = 0.99. Neither distance can thus become zero and
// lose its sign.
Crossing LocateCrossing(float c, float origin, float cell, float tolerance)
{
    Crossing x;
    x.cell = ClampToInt(std::floor((static_cast<double>(c) - origin) / cell));
    float d0 = c - (origin + static_cast<float>(x.cell) * cell);
    d0 = std::min(std::max(d0, tolerance), cell - tolerance);
    x.d0 = d0;
    x.d1 = cell - d0;
    return x;
}

// Re-signs voxels whose ray value disagrees with their z value and adds the
// neighbour on the side that the walk sign says lies open (the x or y
// reconciliation of the scan).
void Reconcile(CORVAMCGrid& grid, int axis, CORVAMonitor* monitor)
{
    const float res = grid.cellSize;
    const int32_t count = axis == 0 ? grid.countX : grid.countY;
    int32_t changes = 0, added = 0;
    // t is the side of the voxel visited before, starting outside. It depends on workList being in
    // the order in which the pass met its crossings.
    float t = 1.0f;
    for (const int32_t position : grid.workList) {
        CMCVoxel& v = grid.voxels[static_cast<size_t>(position)];
        const float sr = SideOf(Value(v, axis));
        const float sz = SideOf(v.ez);
        if (sr != sz) {
            ++changes;
            if (axis == 0) {
                v.ex = sz * std::fabs(v.ex);
                v.ey = sz * std::fabs(v.ey);
            } else {
                v.ey = sz * std::fabs(v.ey);
            }
            // The coordinates are copied first because FindOrAddVoxel may move the array, after
            // which v must not be used.
            const int32_t at = axis == 0 ? v.x : v.y;
            int32_t n[3] = {v.x, v.y, v.z};
            bool isNew = false;
            CMCVoxel* w = nullptr;
            // Same side as the previous voxel means the sign change is looked for ahead, otherwise
            // behind. Either way a new neighbour gets the side opposite to this voxel: with sz = t
            // = 1 it is added at +1 and t flips to -1; with sz = 1 and t = -1 it is added at -1
            // and t is already -1.
            if (sz == t) {
                if (at < count - 1) {
                    n[axis] += 1;
                    w = grid.FindOrAddVoxel(n[0], n[1], n[2], isNew);
                    if (w && isNew)
                        t = -t;
                }
            } else if (at > 0) {
                n[axis] -= 1;
                w = grid.FindOrAddVoxel(n[0], n[1], n[2], isNew);
            }
            if (w && isNew) {
                ++added;
                w->ex = w->ey = w->ez = t * res;
            }
        }
        t = sz;
    }
    if (monitor)
        monitor->LogFormat(axis == 0 ? "X isect: %d sign changes, %d new voxels\n"
                                     : "Y isect: %d sign changes, %d new voxels\n",
                           changes, added);
}

}   // namespace

// Rebuilds the grid from a mesh or a sphere. A line starts outside and changes side at each hit,
// so hits must come in order along it. The node below a crossing gets the distance up to it, the
// node above the distance back, and axes without a measured crossing hold a full cell. All three
// values of a voxel are meant to share one sign, which is why other methods read the side from ex
// alone.
void CORVAMCGrid::ScanConvertObject(CORVAObject* object, float resolution)
{
    CORVAMonitor* monitor = m_pMonitor;
    ScopedStopwatch watch(monitor, "Scan conversion");
    const int kind = object ? object->GetKind() : 0;
    auto* mesh = kind == kindTriMesh ? dynamic_cast<CObjTriMesh*>(object) : nullptr;
    auto* sphere = kind == kindSphere ? dynamic_cast<CObjSphere*>(object) : nullptr;
    float centre[3] = {0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
    float lo[3] = {0.0f, 0.0f, 0.0f}, hi[3] = {0.0f, 0.0f, 0.0f};
    if (sphere) {
        sphere->GetCenter(centre[0], centre[1], centre[2]);
        radius = sphere->GetRadius();
        // The sphere's own box, which a caller that just moved it may not
        // have recomputed.
        for (int a = 0; a < 3; ++a) {
            lo[a] = centre[a] - radius;
            hi[a] = centre[a] + radius;
        }
    } else if (object) {
        object->GetBoundingBox(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
    }
    float minPt[3];
    int32_t counts[3];
    for (int a = 0; a < 3; ++a) {
        // The margin makes lines start outside the object and leaves nodes beyond its far side.
        // For an extent of 0 to 10 at resolution 1 the origin is -1.5 and the count is ceil(11.5)
        // + 2 = 14, so the last node lies at 11.5.
        minPt[a] = lo[a] - 1.5f * resolution;
        counts[a] = ClampToInt(std::trunc(std::ceil((hi[a] - minPt[a]) / resolution) + 2.0));
        counts[a] = std::max(counts[a], 0);
    }
    if (monitor)
        monitor->LogFormat("Scan conversion: %d x %d x %d, max %lld voxels, res = %.3f, minPt = %.3f, %.3f, %.3f\n",
                           counts[0], counts[1], counts[2],
                           static_cast<long long>(static_cast<int64_t>(counts[0]) * counts[1] * counts[2]),
                           static_cast<double>(resolution), static_cast<double>(minPt[0]),
                           static_cast<double>(minPt[1]), static_cast<double>(minPt[2]));
    // The reset comes before the checks, so an unsupported object or a resolution that is not
    // positive leaves an empty grid instead of the previous contents.
    Reset(resolution, minPt, counts);
    if (!(resolution > 0.0f) || (!mesh && !sphere))
        return;
    if (mesh) {
        ScopedLoggingOff quiet(monitor);
        // A negative length marks a value not yet computed, and GetMeshGrid is given the length as
        // an argument, so it must be known first.
        if (mesh->GetAverageEdgeLength() < 0.0f)
            mesh->ComputeAverageEdgeLength();
        mesh->GetMeshGrid(mesh->GetAverageEdgeLength());
    }

    const float res = cellSize;
    // One cloud serves all lines to avoid an allocation per line; the lambda therefore has to
    // empty it before every cast.
    CObjPtCloud hits;
    const auto cast = [&](const float start[3], int axis) {
        hits.m_vPoints.clear();
        float direction[3] = {0.0f, 0.0f, 0.0f};
        direction[axis] = 1.0f;
        if (mesh)
            mesh->IntersectLine(start, direction, hits);
        else
            AddRaySphereHits(start, direction, centre, radius, hits);
    };
    const auto along = [](const CORVAPt& p, int axis) { return axis == 0 ? p.x : (axis == 1 ? p.y : p.z); };

    // Z pass.
    for (int32_t i = 0; i < countX; ++i)
        for (int32_t j = 0; j < countY; ++j) {
            const float start[3] = {minPt[0] + static_cast<float>(i) * res, minPt[1] + static_cast<float>(j) * res,
                                    minPt[2]};
            cast(start, 2);
            float s = 1.0f;
            int32_t previous = -1;
            for (const CORVAPt& hit : hits.m_vPoints) {
                const Crossing c = LocateCrossing(along(hit, 2), origin[2], res, tolerance);
                bool added = false;
                // A second hit in the same cell must not overwrite the lower node, which keeps the
                // distance to its first crossing. Hits at 2.3 and 2.6 cells leave node 2 at +0.3
                // and node 3 first at -0.7, then at +0.4, since the line is outside again there.
                if (c.cell != previous) {
                    if (CMCVoxel* v = FindOrAddVoxel(i, j, c.cell, added)) {
                        if (added)
                            v->ex = v->ey = res;
                        v->ex = s * std::fabs(v->ex);
                        v->ey = s * std::fabs(v->ey);
                        v->ez = s * c.d0;
                    }
                }
                s = -s;
                if (CMCVoxel* v = FindOrAddVoxel(i, j, c.cell + 1, added)) {
                    if (added)
                        v->ex = v->ey = res;
                    v->ex = s * std::fabs(v->ex);
                    v->ey = s * std::fabs(v->ey);
                    v->ez = s * c.d1;
                }
                previous = c.cell;
            }
        }

    // X pass.
    const float fullCell = res - 0.5f * tolerance;
    for (int32_t j = 0; j < countY; ++j)
        for (int32_t k = 0; k < countZ; ++k) {
            const float start[3] = {minPt[0], minPt[1] + static_cast<float>(j) * res,
                                    minPt[2] + static_cast<float>(k) * res};
            cast(start, 0);
            float s = 1.0f;
            int32_t previous = -1;
            for (const CORVAPt& hit : hits.m_vPoints) {
                const Crossing c = LocateCrossing(along(hit, 0), origin[0], res, tolerance);
                const bool newCell = c.cell != previous;
                bool added = false;
                if (newCell) {
                    if (CMCVoxel* v = FindOrAddVoxel(c.cell, j, k, added)) {
                        // Unlike the z pass, this sets ex and ey even on an existing voxel but
                        // leaves a known ez alone. Its sign may then disagree with ex, which is
                        // what Reconcile looks for.
                        v->ex = s * c.d0;
                        v->ey = s * res;
                        if (added)
                            v->ez = s * res;
                        workList.push_back(Position(v));
                    }
                }
                s = -s;
                if (CMCVoxel* v = FindOrAddVoxel(c.cell + 1, j, k, added)) {
                    v->ex = s * c.d1;
                    v->ey = s * res;
                    // A filler ez carries no measurement, so it can take the side found by this
                    // line. A measured ez is kept as the reference for Reconcile.
                    if (added || std::fabs(v->ez) > fullCell)
                        v->ez = s * res;
                    // After a second hit in the same cell this node is already in the list from
                    // the first one.
                    if (newCell)
                        workList.push_back(Position(v));
                }
                previous = c.cell;
            }
        }
    Reconcile(*this, 0, monitor);
    // Without this, the y reconciliation would walk the entries of the x pass as well, out of
    // order for its own axis.
    workList.clear();

    // Y pass.
    for (int32_t i = 0; i < countX; ++i)
        for (int32_t k = 0; k < countZ; ++k) {
            const float start[3] = {minPt[0] + static_cast<float>(i) * res, minPt[1],
                                    minPt[2] + static_cast<float>(k) * res};
            cast(start, 1);
            float s = 1.0f;
            int32_t previous = -1;
            for (const CORVAPt& hit : hits.m_vPoints) {
                const Crossing c = LocateCrossing(along(hit, 1), origin[1], res, tolerance);
                const bool newCell = c.cell != previous;
                bool added = false;
                if (newCell) {
                    if (CMCVoxel* v = FindOrAddVoxel(i, c.cell, k, added)) {
                        v->ey = s * c.d0;
                        if (added)
                            v->ex = v->ez = s * res;
                        workList.push_back(Position(v));
                    }
                }
                s = -s;
                if (CMCVoxel* v = FindOrAddVoxel(i, c.cell + 1, k, added)) {
                    v->ey = s * c.d1;
                    // Both other axes must hold fillers before they are overwritten; one measured
                    // crossing on x or z is enough to keep the pair.
                    if (added || (std::fabs(v->ez) > fullCell && std::fabs(v->ex) > fullCell))
                        v->ex = v->ez = s * res;
                    if (newCell)
                        workList.push_back(Position(v));
                }
                previous = c.cell;
            }
        }
    Reconcile(*this, 1, monitor);
    if (monitor)
        monitor->LogFormat("Created %d voxels\n", static_cast<int32_t>(voxels.size()));
    // During the passes workList held crossings in visiting order, possibly with repeats.
    // CombineGrid needs each voxel once, in node order.
    RebuildSortedIndex();
}

// ---- completion ---------------------------------------------------------------------------

int32_t CORVAMCGrid::CompleteVoxels()
{
    ScopedStopwatch watch(m_pMonitor, "Completing voxels");
    // The centre comes first, then a walk round it in which consecutive entries are one step
    // apart, so the side is passed on between direct neighbours.
    static constexpr int Ring[9][2] = {{0, 0}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}};
    static constexpr int Layers[3] = {0, 1, -1};
    const auto before = static_cast<int32_t>(voxels.size());
    float s = 1.0f;
    // The bound is the count at the start, so added voxels are not expanded in turn. The voxel is
    // copied because the appends below may move the array.
    for (int32_t p = 0; p < before; ++p) {
        const CMCVoxel here = voxels[static_cast<size_t>(p)];
        float t0 = SideOf(here.ex);
        for (int layer = 0; layer < 3; ++layer)
            for (int r = 0; r < 9; ++r) {
                bool added = false;
                CMCVoxel* v = FindOrAddVoxel(here.x + Ring[r][0], here.y + Ring[r][1], here.z + Layers[layer], added);
                // Outside the box there is no node to read, so the side falls back to that of the
                // centre most recently found.
                if (!v)
                    s = t0;
                else if (added)
                    v->ex = v->ey = v->ez = s * cellSize;
                else
                    s = SideOf(v->ex);
                if (r == 0 && v)
                    t0 = s;
            }
    }
    const auto after = static_cast<int32_t>(voxels.size());
    if (m_pMonitor)
        m_pMonitor->LogFormat("Added %d -> %d = %d voxels\n", before, after, after - before);
    return after;
}

// Adds the same neighbourhood as CompleteVoxels but chooses sides in a second step, once all nodes
// exist. Sides then travel up each column in k, so the result does not depend on the order in
// which voxels were stored. Returns the new total.
int32_t CORVAMCGrid::CompleteVoxelsByColumns()
{
    ScopedStopwatch watch(m_pMonitor, "");
    const auto before = static_cast<int32_t>(voxels.size());
    for (int32_t p = 0; p < before; ++p) {
        const CMCVoxel here = voxels[static_cast<size_t>(p)];
        for (int32_t i = std::max(here.x - 1, 0); i <= std::min(here.x + 1, countX - 1); ++i)
            for (int32_t j = std::max(here.y - 1, 0); j <= std::min(here.y + 1, countY - 1); ++j)
                for (int32_t k = std::max(here.z - 1, 0); k <= std::min(here.z + 1, countZ - 1); ++k) {
                    bool added = false;
                    FindOrAddVoxel(i, j, k, added);
                }
    }
    const auto after = static_cast<int32_t>(voxels.size());
    // The column sweep meets the stored nodes of each (i, j) column in k
    // order; nodes without a voxel change nothing.
    // The sorted index is not maintained here: the one held before stays.
    std::vector<int32_t> held = std::move(workList);
    RebuildSortedIndex();
    const std::vector<int32_t> order = std::move(workList);
    workList = std::move(held);
    float s = 1.0f;
    int32_t columnI = INT_MIN, columnJ = INT_MIN;
    for (const int32_t p : order) {
        CMCVoxel& v = voxels[static_cast<size_t>(p)];
        // A column starts outside. With new nodes at k = 3 and 5 around an old one at k = 4 whose
        // ex is -0.4, node 3 becomes positive, node 4 is kept and node 5 becomes negative.
        if (v.x != columnI || v.y != columnJ) {
            columnI = v.x;
            columnJ = v.y;
            s = 1.0f;
        }
        if (p < before)
            s = SideOf(v.ex);
        else
            v.ex = v.ey = v.ez = s * cellSize;
    }
    int32_t comparisons = 0, changes = 0;
    for (int32_t p = 0; p < after; ++p) {
        const CMCVoxel v = voxels[static_cast<size_t>(p)];
        for (int a = 0; a < 3; ++a) {
            const CMCVoxel* n = FindVoxel(v.x + (a == 0), v.y + (a == 1), v.z + (a == 2));
            // Pairs of two old voxels are skipped, so the counts describe just the links that the
            // new voxels brought in. They feed the log and do not alter the grid.
            if (!n || (p < before && Position(n) < before))
                continue;
            ++comparisons;
            if (SideOf(v.ex) != SideOf(n->ex))
                ++changes;
        }
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat(" %d old, %d new, %d comparisons, %d changes\n", before, after - before, comparisons,
                              changes);
    char label[128];
    std::snprintf(label, sizeof label, "Added %d -> %d = %d voxels", before, after, after - before);
    watch.SetLabel(label);
    return after;
}

// ---- union --------------------------------------------------------------------------------

int32_t CORVAMCGrid::CombineGrid(int32_t dx, int32_t dy, int32_t dz, CORVAMCGrid& other, std::vector<int32_t>& scratch)
{
    ScopedStopwatch watch(m_pMonitor, "");
    const auto indexUsable = [](const CORVAMCGrid& g) {
        if (g.voxels.empty())
            return true;
        if (g.workList.empty())
            return false;
        // The largest position taken unsigned catches negative ones too.
        // Sixteen maxima side by side, without early exit, vectorise into
        // independent chains.
        constexpr size_t Lanes = 16;
        uint32_t largest[Lanes] = {};
        const int32_t* list = g.workList.data();
        const size_t n = g.workList.size();
        size_t p = 0;
        for (; p + Lanes <= n; p += Lanes)
            for (size_t k = 0; k < Lanes; ++k)
                largest[k] = std::max(largest[k], static_cast<uint32_t>(list[p + k]));
        for (; p < n; ++p)
            largest[0] = std::max(largest[0], static_cast<uint32_t>(list[p]));
        return *std::max_element(largest, largest + Lanes) < static_cast<uint32_t>(g.voxels.size());
    };
    if (!indexUsable(*this) || !indexUsable(other)) {
        watch.Cancel();
        if (m_pMonitor)
            m_pMonitor->LogString("Combining grids: a grid has no sorted voxel index\n");
        return -1;
    }
    // The merge visits the nodes of both sorted lists in key order. A node of
    // one grid only turns inside when the other grid's last node before it
    // lay inside, and is added only when this grid's last node before it lay
    // outside. So a run of this grid's nodes between two nodes of the other
    // grid is handled as one block, found by galloping search: its cost
    // follows the other grid's size, not this one's.
    scratch.clear();
    const std::vector<int32_t>& mine = workList;
    const std::vector<int32_t>& theirs = other.workList;
    const size_t nMine = voxels.empty() ? 0 : mine.size();
    const size_t nTheirs = other.voxels.empty() ? 0 : theirs.size();
    scratch.reserve(nMine + nTheirs);
    const auto keyMine = [&](size_t a) {
        const CMCVoxel& v = voxels[static_cast<size_t>(mine[a])];
        return NodeKey(v.x, v.y, v.z);
    };
    // The first of this grid's sorted nodes from `from` on whose key is not
    // below `key`.
    const auto firstNotBelow = [&](size_t from, uint64_t key) {
        // Everything before lo is known to lie below the key. The probes hit offsets 0, 2, 5, 10,
        // 19 and so on until one is not below it, then a binary search narrows the last gap. A run
        // of length n thus costs about log n comparisons.
        size_t lo = from, hi = from, step = 1;
        while (hi < nMine && keyMine(hi) < key) {
            lo = hi + 1;
            hi = lo + step;
            step *= 2;
        }
        hi = std::min(hi, nMine);
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            if (keyMine(mid) < key)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    };
    int32_t changed = 0, added = 0, deleted = 0;
    float sThis = 1.0f, sOther = 1.0f;
    // This grid's nodes [from, to) where the other grid has none.
    const auto passRun = [&](size_t from, size_t to) {
        if (from == to)
            return;
        // The side is read before the nodes are overwritten: sThis must describe this grid as it
        // was, or the test for adding nodes would see the union instead.
        sThis = SideOf(voxels[static_cast<size_t>(mine[to - 1])].ex);
        scratch.insert(scratch.end(), mine.begin() + static_cast<std::ptrdiff_t>(from),
                       mine.begin() + static_cast<std::ptrdiff_t>(to));
        if (sOther < 0.0f) {
            for (size_t a = from; a < to; ++a) {
                // These nodes lie inside the other object, so their crossings vanish from the
                // union. The voxels stay stored as fully inside, and the deleted count refers to
                // them, not to removed entries.
                CMCVoxel& v = voxels[static_cast<size_t>(mine[a])];
                v.ex = v.ey = v.ez = -cellSize;
            }
            deleted += static_cast<int32_t>(to - from);
        }
    };
    size_t a = 0;
    for (size_t b = 0; b < nTheirs; ++b) {
        const int32_t wp = theirs[b];
        const CMCVoxel w = other.voxels[static_cast<size_t>(wp)];
        // Adding the same shift to all nodes keeps their relative order, so the other list needs
        // no new sort.
        const uint64_t kb = NodeKey(w.x + dx, w.y + dy, w.z + dz);
        const size_t run = firstNotBelow(a, kb);
        passRun(a, run);
        a = run;
        sOther = SideOf(w.ex);
        if (a < nMine && keyMine(a) == kb) {
            const int32_t vp = mine[a++];
            CMCVoxel& v = voxels[static_cast<size_t>(vp)];
            // As in passRun, the side is taken before the minimum can change it.
            sThis = SideOf(v.ex);
            // With negative meaning inside, the minimum is the union: 0.3 and -0.4 give -0.4, and
            // two outside distances 0.3 and 0.7 give the nearer crossing, 0.3.
            v.ex = std::min(v.ex, w.ex);
            v.ey = std::min(v.ey, w.ey);
            v.ez = std::min(v.ez, w.ez);
            ++changed;
            scratch.push_back(vp);
        } else if (sThis > 0.0f) {
            // Only the other grid has the node; outside this box it is left out.
            bool isNew = false;
            // The append may move the voxels, yet the positions in mine stay valid, as the merge
            // never deletes. The new position goes to scratch at its place in key order, so no
            // sort is needed at the end.
            CMCVoxel* v = FindOrAddVoxel(w.x + dx, w.y + dy, w.z + dz, isNew);
            if (v) {
                v->ex = w.ex;
                v->ey = w.ey;
                v->ez = w.ez;
                ++added;
                scratch.push_back(Position(v));
            }
        }
    }
    // Nodes of this grid after the other grid's last one are still unhandled; without this call
    // they would drop out of the index.
    passRun(a, nMine);
    // The old index ends up in scratch, so a caller that passes the same vector again reuses its
    // memory.
    workList.swap(scratch);
    // A sweep unites thousands of times with the monitor quiet: no label
    // that nobody reads.
    if (!m_pMonitor || !m_pMonitor->m_bLogging)
        return 0;
    char label[160];
    std::snprintf(label, sizeof label, "Changed: %d, added: %d, deleted: %d, iter: %d, tot: %d", changed, added,
                  deleted, static_cast<int32_t>(nMine + nTheirs), static_cast<int32_t>(voxels.size()));
    watch.SetLabel(label);
    return 0;
}

// Gives each cube corner a sign of 1 or -1, guessing those without a voxel from the corner before
// them in the cycle. If no corner has a voxel, all are taken as outside.
void CORVAMCGrid::GetCubeCornerSigns(const CMCVoxel* const corners[8], float values[8])
{
    // Consecutive entries share a cube edge, and so do the last and the first, so a sign is handed
    // on only between adjacent corners.
    static constexpr int Cycle[8] = {0, 4, 5, 1, 2, 6, 7, 3};
    bool set[8] = {false, false, false, false, false, false, false, false};
    int remaining = 8;
    float a = 0.0f;
    // The second pass fills corners that come before the first known one. If only corner 5 has a
    // voxel, the first pass skips 0 and 4 because a is still 0, sets the rest from 5, and the
    // second carries that sign round to 0 and 4.
    for (int pass = 0; pass < 2 && remaining > 0; ++pass)
        for (int n = 0; n < 8 && remaining > 0; ++n) {
            const int c = Cycle[n];
            if (set[c]) {
                a = values[c];
            } else if (corners[c]) {
                a = SideOf(corners[c]->ex);
                values[c] = a;
                set[c] = true;
                --remaining;
            } else if (a != 0.0f) {
                values[c] = a;
                set[c] = true;
                --remaining;
            }
        }
    for (int c = 0; c < 8; ++c)
        if (!set[c])
            values[c] = 1.0f;
}
