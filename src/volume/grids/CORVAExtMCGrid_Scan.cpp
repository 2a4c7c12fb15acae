// Scan conversion: lines through the grid nodes along z, x and y find where
// they cross the object's surface; the nodes at both ends of every crossed
// cell edge become voxels with signed distances to the crossing.

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "core/CORVAMonitor.h"
#include "core/CORVAPt.h"
#include "core/RunBeside.h"
#include "objects/CORVAMeshTri.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjSphere.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "volume/grids/BlockLoop.h"
#include "volume/grids/CORVAExtMCGrid.h"
#include "volume/grids/ReferenceTags.h"
#include "volume/grids/SerialScan.h"

namespace {

// The rays of scan conversion always run on this many threads, whatever the
// processor count, in kScanBlocksPerThread times as many blocks of lines (one
// hit list each), which the threads take as they come free: the lines through
// the middle of the object meet far more of its surface than those near the
// box's sides. The lists are joined in their order, so the result does not
// depend on how many threads really run.
constexpr int kScanThreads = 24;
constexpr int kScanBlocksPerThread = 8;
// A line code keeps each of the line's two cell coordinates in 16 bits.
constexpr int64_t kMaxCellsPerAxis = 65536;
// Vertex normals within this angle of a hit's triangle normal smooth it (20 degrees).
constexpr float kSmoothAngle = 0.34906587f;

struct Pass {
    int axis;    // the lines' direction; 0 = x, 1 = y, 2 = z
    int outer;   // axis of the outer loop, the line code's first coordinate
    int inner;   // axis of the inner loop, the line code's second coordinate
    char name;   // 'Z', 'X' or 'Y' in the log labels
};

// In this order: z, then x, then y. The x and y passes correct their signs
// against the z pass.
constexpr Pass kPasses[3] = {{2, 0, 1, 'Z'}, {0, 1, 2, 'X'}, {1, 0, 2, 'Y'}};

std::string Format(const char* format, long long a, long long b)
{
    char text[160];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

std::string IsectLabel(char pass, long long rays, long long hits)
{
    char text[160];
    std::snprintf(text, sizeof text, "%c isect, %lld rays, %lld intersections", pass, rays, hits);
    return text;
}

float Coordinate(const CORVAPt& p, int axis) { return axis == 0 ? p.x : (axis == 1 ? p.y : p.z); }

int SideOf(float value) { return value > 0.0f ? 1 : -1; }

float& EdgeValue(CExtMCVoxel& v, int axis) { return axis == 0 ? v.ex : (axis == 1 ? v.ey : v.ez); }

int32_t VoxelCoordinate(const CExtMCVoxel& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

int32_t LineCode(int32_t outerOffset, int32_t innerOffset)
{
    // Packed in unsigned arithmetic: an inner offset above 32767 sets the top bit.
    return static_cast<int32_t>(static_cast<uint32_t>(innerOffset) * 65536u + static_cast<uint32_t>(outerOffset));
}

// Which threads the rays run on: the fixed count, or a test's override.
int ScanThreadCount()
{
    const int over = orvena::objects::GetMeshLoopThreadOverride();
    return over > 0 ? over : kScanThreads;
}

}   // namespace

// ---- line intersections ---------------------------------------------------------------------

void CORVAExtMCGrid::IntersectLineSphere(const float* origin, const float* direction, const float* centre, float radius,
                                         CObjPtCloud& hits)
{
    CORVAMathCore math;
    float points[2][3];
    if (math.IntersectLineSphere(origin, direction, centre, radius, points[0], points[1]) < 2)
        return;
    for (const float* q : points) {
        CORVAPt hit;
        hit.x = q[0];
        hit.y = q[1];
        hit.z = q[2];
        hit.nx = q[0] - centre[0];
        hit.ny = q[1] - centre[1];
        hit.nz = q[2] - centre[2];
        math.Normalize(hit.nx, hit.ny, hit.nz);
        hits.m_vPoints.push_back(hit);
    }
}

void CORVAExtMCGrid::IntersectLineCylinder(const float* origin, const float* direction, const float* base,
                                           const float* top, float radius, CObjPtCloud& hits)
{
    CORVAMathCore math;
    float a[3] = {top[0] - base[0], top[1] - base[1], top[2] - base[2]};
    math.Normalize(a[0], a[1], a[2]);
    // The mantle reaches a little beyond both end circles, so that a line
    // grazing an end circle still finds the mantle or a cap sphere.
    const float b0[3] = {base[0] - 0.0001f * a[0], base[1] - 0.0001f * a[1], base[2] - 0.0001f * a[2]};
    const float e0[3] = {top[0] + 0.0001f * a[0], top[1] + 0.0001f * a[1], top[2] + 0.0001f * a[2]};

    CORVAPt found[6];
    int count = 0;
    const auto add = [&](const float* q, const float* normalFrom) {
        CORVAPt& hit = found[count++];
        hit.x = q[0];
        hit.y = q[1];
        hit.z = q[2];
        hit.nx = q[0] - normalFrom[0];
        hit.ny = q[1] - normalFrom[1];
        hit.nz = q[2] - normalFrom[2];
        math.Normalize(hit.nx, hit.ny, hit.nz);
    };
    float points[2][3];
    const int mantle = math.IntersectLineFiniteCylinder(origin, direction, b0, e0, radius, points[0], points[1]);
    for (int k = 0; k < mantle; ++k) {
        float t = 0.0f, foot[3];
        math.ProjectPointOnLineThroughPoints(points[k], base, top, &t, foot);
        add(points[k], foot);
    }
    for (const float* centre : {base, top}) {
        const int n = math.IntersectLineSphere(origin, direction, centre, radius, points[0], points[1]);
        for (int k = 0; k < n; ++k)
            add(points[k], centre);
    }
    if (count < 2)
        return;
    // The rounded cylinder is convex: its entry and exit are the extreme hits.
    int lo = 0, hi = 0;
    float dLo = 0.0f, dHi = 0.0f;
    for (int k = 0; k < count; ++k) {
        const float d = found[k].x * direction[0] + found[k].y * direction[1] + found[k].z * direction[2];
        if (k == 0 || d < dLo) {
            lo = k;
            dLo = d;
        }
        if (k == 0 || d > dHi) {
            hi = k;
            dHi = d;
        }
    }
    hits.m_vPoints.push_back(found[lo]);
    hits.m_vPoints.push_back(found[hi]);
}

int RemoveNestedHits(CObjPtCloud& hits, int32_t first, const float* direction)
{
    std::vector<CORVAPt>& points = hits.m_vPoints;
    if (first < 0)
        first = 0;
    int depth = 0, removed = 0;
    size_t kept = static_cast<size_t>(first);
    for (size_t i = static_cast<size_t>(first); i < points.size(); ++i) {
        const CORVAPt& p = points[i];
        const bool enters = p.nx * direction[0] + p.ny * direction[1] + p.nz * direction[2] < 0.0f;
        const int before = depth;
        depth += enters ? 1 : -1;
        if ((before == 0 && depth == 1) || (before == 1 && depth == 0))
            points[kept++] = p;
        else
            ++removed;
    }
    points.resize(kept);
    return removed;
}

void CORVAExtMCGrid::SmoothHitNormals(CObjTriMesh& mesh, CObjPtCloud& hits, int32_t first)
{
    const int32_t nT = mesh.GetNumTriangles();
    for (size_t i = static_cast<size_t>(std::max(first, 0)); i < hits.m_vPoints.size(); ++i) {
        CORVAPt& hit = hits.m_vPoints[i];
        if (hit.tag < 0 || hit.tag >= nT)
            continue;
        const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(hit.tag)];
        const float n[3] = {hit.nx, hit.ny, hit.nz};
        float sum[3] = {n[0], n[1], n[2]};
        for (int k = 0; k < 3; ++k) {
            const CORVAPt& v = mesh.m_vPoints[static_cast<size_t>(tri.Corner(k))];
            const float vn[3] = {v.nx, v.ny, v.nz};
            if (m_pMathCore->AngleBetweenVectors(n, vn) < kSmoothAngle)
                for (int a = 0; a < 3; ++a)
                    sum[a] += vn[a];
        }
        m_pMathCore->Normalize(sum[0], sum[1], sum[2]);
        hit.nx = sum[0];
        hit.ny = sum[1];
        hit.nz = sum[2];
    }
}

// ---- voxels from hits -------------------------------------------------------------------------

namespace {

struct CheckCounts {
    int64_t signChanges = 0;
    int64_t newVoxels = 0;
};

// A voxel whose value on the pass axis the sign check turned to the z side.
struct SignChange {
    int32_t position;
    int axis;
};

// The side a line starts with: outside, or with a seed grid the side the
// seed has at the line's first node inside the box.
int StartSide(const CORVAExtMCGrid* seed, const int32_t* node)
{
    if (!seed)
        return 1;
    const CExtMCVoxel* v = seed->FindVoxel(node[0], node[1], node[2]);
    if (!v)
        v = seed->FindPreviousVoxel(node[0], node[1], node[2]);
    return v ? SideOf(v->ex) : 1;
}

// Turns one pass's hits (lists in order, each list's hits in order) into
// voxels. Every line starts on its start side and flips at each hit. The x
// and y passes record the voxels they touch in the grid's work list.
void BuildPassVoxels(CORVAExtMCGrid& grid, const Pass& pass, std::vector<CObjPtCloud>& lists,
                     const CORVAExtMCGrid* seed)
{
    const float s = grid.cellSize;
    const float t = grid.tolerance;
    const int32_t boxMin[3] = {grid.minX, grid.minY, grid.minZ};
    const int32_t boxCount[3] = {grid.countX, grid.countY, grid.countZ};
    const bool zPass = pass.axis == 2;
    if (!zPass)
        grid.workList.clear();
    // A hit gives the cell n (nodes n and n + 1 along the pass axis); only
    // cells inside the box, which every hit of a line through it lies in.
    const double firstCell = boxMin[pass.axis];
    const double lastCell = static_cast<double>(boxMin[pass.axis]) + boxCount[pass.axis] - 2;
    for (CObjPtCloud& list : lists) {
        int32_t node[3] = {0, 0, 0};
        int32_t previousTag = 0;
        int32_t previousCell = 0;
        float sign = 1.0f;
        for (size_t i = 0; i < list.m_vPoints.size(); ++i) {
            const CORVAPt hit = list.m_vPoints[i];
            const bool newLine = i == 0 || hit.tag != previousTag;
            if (newLine && !zPass && !seed) {
                // An x or y line that meets the surface an odd number of
                // times ends inside: it touched an edge of the surface that
                // runs across it and found one of the two crossings there.
                // Its parity is wrong beyond that point, so it makes no
                // voxels; the other lines give its nodes their sides.
                size_t lineEnd = i;
                while (lineEnd < list.m_vPoints.size() && list.m_vPoints[lineEnd].tag == hit.tag)
                    ++lineEnd;
                if ((lineEnd - i) % 2 != 0) {
                    i = lineEnd - 1;
                    previousTag = hit.tag;
                    continue;
                }
            }
            if (newLine) {
                const auto code = static_cast<uint32_t>(hit.tag);
                node[pass.outer] = boxMin[pass.outer] + static_cast<int32_t>(code & 0xFFFFu);
                node[pass.inner] = boxMin[pass.inner] + static_cast<int32_t>(code >> 16);
                node[pass.axis] = boxMin[pass.axis];
                sign = static_cast<float>(StartSide(seed, node));
            }
            previousTag = hit.tag;
            const double c = Coordinate(hit, pass.axis);
            const double cell = std::floor(c / s);
            if (!(cell >= firstCell && cell <= lastCell))
                continue;
            const auto n = static_cast<int32_t>(cell);
            const float offset = std::clamp(static_cast<float>(c - cell * s), t, s - t);
            const float dl = offset;
            const float du = s - dl;
            // A second crossing in the same cell of a line leaves the lower
            // node as the first crossing set it and checks neither node again.
            // Cells are compared within a line only: the first crossing of a
            // line is always checked, whatever line or list came before it.
            const bool sameCell = !newLine && n == previousCell;
            previousCell = n;
            bool added = false;
            if (!sameCell) {
                node[pass.axis] = n;
                CExtMCVoxel* v = grid.FindOrAddVoxel(node[0], node[1], node[2], added);
                const auto p = static_cast<int32_t>(v - grid.voxels.data());
                if (zPass) {
                    if (added)
                        v->ex = v->ey = s;
                    v->ex = std::fabs(v->ex) * sign;
                    v->ey = std::fabs(v->ey) * sign;
                    v->ez = dl * sign;
                } else if (pass.axis == 0) {
                    v->ex = sign * dl;
                    v->ey = sign * s;
                    if (added)
                        v->ez = sign * s;
                } else {
                    v->ey = sign * dl;
                    if (added)
                        v->ex = v->ez = sign * s;
                }
                if (!zPass)
                    grid.workList.push_back(p);
                CORVAPt point = hit;
                point.tag = 3 * p + pass.axis;
                grid.normalCloud.AddPoint(point);
            }
            node[pass.axis] = n + 1;
            CExtMCVoxel* v = grid.FindOrAddVoxel(node[0], node[1], node[2], added);
            const auto p = static_cast<int32_t>(v - grid.voxels.data());
            sign = -sign;
            const float noCrossing = s - t / 2;
            if (zPass) {
                if (added)
                    v->ex = v->ey = s;
                v->ex = std::fabs(v->ex) * sign;
                v->ey = std::fabs(v->ey) * sign;
                v->ez = du * sign;
            } else if (pass.axis == 0) {
                v->ex = sign * du;
                v->ey = sign * s;
                if (added || std::fabs(v->ez) > noCrossing)
                    v->ez = sign * s;
            } else {
                v->ey = sign * du;
                if (added || (std::fabs(v->ez) > noCrossing && std::fabs(v->ex) > noCrossing))
                    v->ex = v->ez = sign * s;
            }
            if (!zPass && !sameCell)
                grid.workList.push_back(p);
        }
        list.Clear();
    }
}

// The x and y passes side with the z pass where they disagree, and make sure
// each checked voxel has the neighbour along the pass axis that closes its
// crossing.
CheckCounts CheckSigns(CORVAExtMCGrid& grid, const Pass& pass, std::vector<SignChange>& changes)
{
    CheckCounts counts;
    const float s = grid.cellSize;
    const int32_t boxMin[3] = {grid.minX, grid.minY, grid.minZ};
    const int32_t boxCount[3] = {grid.countX, grid.countY, grid.countZ};
    const int32_t first = boxMin[pass.axis];
    const int32_t last = boxMin[pass.axis] + boxCount[pass.axis] - 1;
    int previousSide = 1;
    for (const int32_t p : grid.workList) {
        CExtMCVoxel& v = grid.voxels[static_cast<size_t>(p)];
        const int passSide = SideOf(EdgeValue(v, pass.axis));
        const int zSide = SideOf(v.ez);
        if (passSide != zSide) {
            ++counts.signChanges;
            changes.push_back({p, pass.axis});
            const auto z = static_cast<float>(zSide);
            v.ey = std::fabs(v.ey) * z;
            if (pass.axis == 0)
                v.ex = std::fabs(v.ex) * z;
        }
        int32_t node[3] = {v.x, v.y, v.z};
        const int32_t c = VoxelCoordinate(v, pass.axis);
        float value = 0.0f;
        bool make = false;
        if (zSide == previousSide) {
            make = c < last;
            node[pass.axis] = c + 1;
            value = -static_cast<float>(previousSide) * s;
        } else {
            make = c > first;
            node[pass.axis] = c - 1;
            value = static_cast<float>(previousSide) * s;
        }
        if (make && !grid.FindVoxel(node[0], node[1], node[2])) {
            // The pairing above guesses the missing neighbour's side from
            // the order of the list, which holds only while every line
            // alternates lower and upper nodes of separate crossings. Two
            // crossings in one cell (a grazing line) or a node the passes
            // see on different sides (a crossing on the node) break it, and
            // the guess is then the wrong side for a node well off the
            // surface. Without a voxel the node's side is already given by
            // the voxel before it (outside when there is none), which the
            // z pass set from that node's own line: the new voxel takes that
            // side, so it agrees with the guess wherever the guess is right.
            const CExtMCVoxel* before = grid.FindPreviousVoxel(node[0], node[1], node[2]);
            const float side = before && !(before->ex > 0.0f) ? -1.0f : 1.0f;
            bool added = false;
            CExtMCVoxel* n = grid.FindOrAddVoxel(node[0], node[1], node[2], added);
            n->ex = n->ey = n->ez = std::fabs(value) * side;
            ++counts.newVoxels;
        }
        previousSide = zSide;
    }
    return counts;
}

// Links the voxels inside the index box in ascending (x, y, z) order from
// the head; any others are left unlinked. A counting sort by x, then each x
// slab sorted by (y, z) on its own thread: the order is the same for any
// thread count, as the keys are unique.
void BuildOrderChain(CORVAExtMCGrid& grid)
{
    const int64_t countX = grid.countX, countY = grid.countY, countZ = grid.countZ;
    const auto inBox = [&](const CExtMCVoxel& v) {
        return v.x >= grid.minX && v.x - int64_t(grid.minX) < countX && v.y >= grid.minY &&
               v.y - int64_t(grid.minY) < countY && v.z >= grid.minZ && v.z - int64_t(grid.minZ) < countZ;
    };
    std::vector<int64_t> slabStart(static_cast<size_t>(countX) + 1, 0);
    for (CExtMCVoxel& v : grid.voxels) {
        v.orderNext = -1;
        if (inBox(v))
            ++slabStart[static_cast<size_t>(v.x - int64_t(grid.minX)) + 1];
    }
    for (size_t i = 1; i < slabStart.size(); ++i)
        slabStart[i] += slabStart[i - 1];
    struct Entry {
        int64_t key;
        int32_t position;
    };
    std::vector<Entry> order(static_cast<size_t>(slabStart.back()));
    {
        std::vector<int64_t> fill(slabStart.begin(), slabStart.end() - 1);
        for (size_t p = 0; p < grid.voxels.size(); ++p) {
            const CExtMCVoxel& v = grid.voxels[p];
            if (!inBox(v))
                continue;
            const int64_t key = (v.y - int64_t(grid.minY)) * countZ + (v.z - int64_t(grid.minZ));
            order[static_cast<size_t>(fill[static_cast<size_t>(v.x - int64_t(grid.minX))]++)] = {key,
                                                                                                 static_cast<int32_t>(
                                                                                                     p)};
        }
    }
    const auto slabs = static_cast<int64_t>(countX);
    const int threads = orvena::objects::MeshLoopThreads(order.size());
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t i = 0; i < slabs; ++i)
        std::sort(order.begin() + slabStart[static_cast<size_t>(i)],
                  order.begin() + slabStart[static_cast<size_t>(i) + 1],
                  [](const Entry& a, const Entry& b) { return a.key < b.key; });
    for (size_t i = 0; i + 1 < order.size(); ++i)
        grid.voxels[static_cast<size_t>(order[i].position)].orderNext = order[i + 1].position;
    if (!order.empty()) {
        const CExtMCVoxel& head = grid.voxels[static_cast<size_t>(order.front().position)];
        grid.headX = head.x;
        grid.headY = head.y;
        grid.headZ = head.z;
    }
}

// The voxel at the other end of voxel p's edge along axis (step +1 or -1), or -1.
int32_t EdgeNeighbour(const CORVAExtMCGrid& grid, int32_t p, int axis, int step)
{
    const CExtMCVoxel& v = grid.voxels[static_cast<size_t>(p)];
    int32_t c[3] = {v.x, v.y, v.z};
    c[axis] += step;
    const CExtMCVoxel* n = grid.FindVoxel(c[0], c[1], c[2]);
    return n ? static_cast<int32_t>(n - grid.voxels.data()) : -1;
}

bool SidesDiffer(const CORVAExtMCGrid& grid, int32_t p, int32_t q)
{
    return (grid.voxels[static_cast<size_t>(p)].ex > 0.0f) != (grid.voxels[static_cast<size_t>(q)].ex > 0.0f);
}

void BuildEdgePoints(CORVAExtMCGrid& grid)
{
    grid.edgePoints.assign(3 * grid.voxels.size(), -1);
    const std::vector<CORVAPt>& points = grid.normalCloud.m_vPoints;
    for (size_t i = 0; i < points.size(); ++i) {
        const auto tag = static_cast<size_t>(points[i].tag);
        if (points[i].tag >= 0 && tag < grid.edgePoints.size())
            grid.edgePoints[tag] = static_cast<int32_t>(i);
    }
}

// A crossing within the tolerance of a node that a pass put on the other
// side than the z pass (the crossing runs through the node) was filed under
// the edge on that pass's side of the node; the sign check then sided the
// node with the z pass, so that edge is no longer crossed and the edge on the
// node's other side is crossed without a point. Such a point moves to that
// edge. Only points next to a node the check changed are looked at, a point
// of an edge still crossed never moves and a crossed edge that has its point
// keeps it, so a grid without such nodes is left as it is.
void RefileCrossingsThroughNodes(CORVAExtMCGrid& grid, const std::vector<SignChange>& changes)
{
    std::vector<CORVAPt>& points = grid.normalCloud.m_vPoints;
    const float s = grid.cellSize;
    const float near = grid.tolerance;
    const auto refile = [&](int32_t index) {
        if (index < 0)
            return;
        CORVAPt& point = points[static_cast<size_t>(index)];
        const int32_t tag = point.tag;
        const int32_t lower = tag / 3;
        const int axis = tag % 3;
        const int32_t upper = EdgeNeighbour(grid, lower, axis, 1);
        if (upper >= 0 && SidesDiffer(grid, lower, upper))
            return;
        const float node = static_cast<float>(VoxelCoordinate(grid.voxels[static_cast<size_t>(lower)], axis)) * s;
        const float along = Coordinate(point, axis) - node;
        int32_t from = -1;   // lower voxel of the crossed edge the point belongs to
        if (along <= near) {
            const int32_t below = EdgeNeighbour(grid, lower, axis, -1);
            if (below >= 0 && SidesDiffer(grid, below, lower))
                from = below;
        } else if (along >= s - near && upper >= 0) {
            const int32_t above = EdgeNeighbour(grid, upper, axis, 1);
            if (above >= 0 && SidesDiffer(grid, upper, above))
                from = upper;
        }
        if (from < 0 || grid.edgePoints[3 * static_cast<size_t>(from) + static_cast<size_t>(axis)] >= 0)
            return;
        grid.edgePoints[static_cast<size_t>(tag)] = -1;
        point.tag = 3 * from + axis;
        grid.edgePoints[static_cast<size_t>(point.tag)] = index;
    };
    for (const SignChange& change : changes) {
        const auto edge = [&](int32_t p) {
            return grid.edgePoints[3 * static_cast<size_t>(p) + static_cast<size_t>(change.axis)];
        };
        refile(edge(change.position));
        const int32_t below = EdgeNeighbour(grid, change.position, change.axis, -1);
        if (below >= 0)
            refile(edge(below));
    }
}

// A node without a voxel has the side of the voxel before it in (x, y, z)
// order, so a column whose highest voxel is inside reads inside all the way
// up and on into the next column. Every line ends outside the object, so
// this happens only where a z line lies in a face of the surface: it crosses
// nothing there (the face is parallel to it) while the x and y lines, which
// meet the face at its nodes, made voxels on it and put some inside. Those
// nodes keep the sides the x and y lines gave them, and the node above the
// highest one becomes an outside voxel (+cellSize on every axis), so the
// column is outside again from there on; the edge between them is crossed
// and gets its point with the others. A grid whose columns all end outside
// is left as it is. The side of a voxel is read from its value on axis
// (the sign check of the x and y passes sides with ez, so that is the one to
// read before it). Returns the number of voxels added.
int64_t CloseColumnsEndingInside(CORVAExtMCGrid& grid, int axis)
{
    const int64_t countX = grid.countX, countY = grid.countY, countZ = grid.countZ;
    if (countX <= 0 || countY <= 0 || countZ <= 0)
        return 0;
    const auto inBox = [&](const CExtMCVoxel& v) {
        return v.x >= grid.minX && v.x - int64_t(grid.minX) < countX && v.y >= grid.minY &&
               v.y - int64_t(grid.minY) < countY && v.z >= grid.minZ && v.z - int64_t(grid.minZ) < countZ;
    };
    // The highest voxel of every column, by its store position.
    std::vector<int32_t> top(static_cast<size_t>(countX * countY), -1);
    for (size_t p = 0; p < grid.voxels.size(); ++p) {
        const CExtMCVoxel& v = grid.voxels[p];
        if (!inBox(v))
            continue;
        int32_t& t = top[static_cast<size_t>((v.x - int64_t(grid.minX)) * countY + (v.y - int64_t(grid.minY)))];
        if (t < 0 || grid.voxels[static_cast<size_t>(t)].z < v.z)
            t = static_cast<int32_t>(p);
    }
    const float s = grid.cellSize;
    const int64_t lastZ = int64_t(grid.minZ) + countZ - 1;
    int64_t added = 0;
    for (const int32_t t : top) {
        if (t < 0)
            continue;
        // A copy: adding a voxel may move the store.
        CExtMCVoxel v = grid.voxels[static_cast<size_t>(t)];
        if (EdgeValue(v, axis) > 0.0f || v.z >= lastZ)
            continue;
        bool isNew = false;
        CExtMCVoxel* w = grid.FindOrAddVoxel(v.x, v.y, v.z + 1, isNew);
        if (!isNew)
            continue;
        w->ex = w->ey = w->ez = s;
        ++added;
    }
    return added;
}

// Where a voxel's side differs from that of a neighbouring node without a
// voxel (the side of the voxel before it in (x, y, z) order, outside when
// there is none), the surface passes between them, yet no edge is crossed
// there and a mesher leaves a hole. Lines lying in a face of the surface or
// touching it along a lattice line leave such nodes. The node becomes a
// voxel with the side it already has (+-cellSize on every axis), which
// changes no node's side; its edge to the voxel is then crossed and gets its
// point with the others. Returns the number of voxels added.
int64_t AddNeighboursAcrossSideChanges(CORVAExtMCGrid& grid)
{
    const float s = grid.cellSize;
    const int32_t boxMin[3] = {grid.minX, grid.minY, grid.minZ};
    const int32_t boxCount[3] = {grid.countX, grid.countY, grid.countZ};
    const size_t n = grid.voxels.size();
    // A voxel added here takes the side its node already has, so it changes
    // no node's state and no later answer of the predecessor search: the
    // nodes to add can all be found first, in parallel, and added in voxel
    // order then direction, as one pass adding them on the way would.
    struct Node {
        int32_t c[3];
        bool inside;
    };
    // The last direction, +z, is left out for a voxel in a column of the box:
    // the node above it, when it has no voxel, has that voxel before it
    // (nothing comes between them in (x, y, z) order), so it has the voxel's
    // own side and is never added.
    const auto inColumnOfBox = [&](const CExtMCVoxel& v) {
        return v.x >= boxMin[0] && v.x - int64_t(boxMin[0]) < boxCount[0] && v.y >= boxMin[1] &&
               v.y - int64_t(boxMin[1]) < boxCount[1] && v.z >= boxMin[2];
    };
    const auto find = [&](size_t p, std::vector<Node>& out) {
        const int directions = inColumnOfBox(grid.voxels[p]) ? 5 : 6;
        for (int k = 0; k < directions; ++k) {
            const CExtMCVoxel& v = grid.voxels[p];
            const int axis = k / 2;
            int32_t c[3] = {v.x, v.y, v.z};
            c[axis] += k % 2 == 0 ? -1 : 1;
            if (c[axis] < boxMin[axis] || c[axis] - int64_t(boxMin[axis]) >= boxCount[axis])
                continue;
            if (grid.FindVoxel(c[0], c[1], c[2]))
                continue;
            const bool inside = !(v.ex > 0.0f);
            const CExtMCVoxel* before = grid.FindPreviousVoxel(c[0], c[1], c[2]);
            const bool nodeInside = before && !(before->ex > 0.0f);
            if (nodeInside != inside)
                out.push_back({{c[0], c[1], c[2]}, nodeInside});
        }
    };
    std::vector<Node> nodes;
    const int threads = orvena::objects::MeshLoopThreads(n);
    if (threads <= 1) {
        for (size_t p = 0; p < n; ++p)
            find(p, nodes);
    } else {
        // Builds the predecessor index before the threads read it.
        grid.FindPreviousVoxel(grid.minX, grid.minY, grid.minZ);
        const auto count = static_cast<int32_t>(n);
        const int32_t blocks = std::min<int32_t>(count, 4 * threads);
        std::vector<std::vector<Node>> found(static_cast<size_t>(blocks));
        const int status = orvena::volume::RunBlocks(count, blocks, threads, [&](int32_t block, int32_t p) {
            find(static_cast<size_t>(p), found[static_cast<size_t>(block)]);
        });
        if (status != 0)
            throw std::bad_alloc();
        for (const auto& list : found)
            nodes.insert(nodes.end(), list.begin(), list.end());
    }
    int64_t added = 0;
    for (const Node& node : nodes) {
        bool isNew = false;
        CExtMCVoxel* w = grid.FindOrAddVoxel(node.c[0], node.c[1], node.c[2], isNew);
        if (!isNew)
            continue;
        w->ex = w->ey = w->ez = node.inside ? -s : s;
        ++added;
    }
    return added;
}

// The converted object's surface, for the edge points the lines left out.
class ObjectSurface {
public:
    // A mesh, through its grid; searches reach this far from a point.
    ObjectSurface(const CORVAMeshGrid* meshGrid, float reach) : m_meshGrid(meshGrid), m_reach(reach) {}
    // A sphere (top = centre) or a cylinder with rounded ends from centre to top.
    ObjectSurface(const float* centre, const float* top, float radius) : m_radius(radius)
    {
        std::copy(centre, centre + 3, m_base);
        std::copy(top, top + 3, m_top);
    }

    // The surface's unit normal at the surface point nearest to p.
    bool Normal(const float* p, float* normal) const
    {
        if (m_meshGrid) {
            const CORVAMeshTri* tri = Nearest(p, nullptr);
            if (!tri)
                return false;
            normal[0] = tri->nx;
            normal[1] = tri->ny;
            normal[2] = tri->nz;
        } else {
            float foot[3];
            AxisFoot(p, foot);
            for (int a = 0; a < 3; ++a)
                normal[a] = p[a] - foot[a];
        }
        const float length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        if (!(length > 0.0f) || !std::isfinite(length))
            return false;
        for (int a = 0; a < 3; ++a)
            normal[a] /= length;
        return true;
    }

    // The unsigned distance from p to the surface; false when it is not
    // within reach of a mesh.
    bool Distance(const float* p, float& distance) const
    {
        if (m_meshGrid)
            return Nearest(p, &distance) != nullptr;
        float foot[3];
        AxisFoot(p, foot);
        const double d[3] = {double(p[0]) - foot[0], double(p[1]) - foot[1], double(p[2]) - foot[2]};
        distance = static_cast<float>(std::fabs(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) - m_radius));
        return std::isfinite(distance);
    }

private:
    const CORVAMeshTri* Nearest(const float* p, float* distance) const
    {
        float u = 0.0f, v = 0.0f, d = 0.0f;
        int location = 0;
        const CORVAMeshTri* tri = m_meshGrid->FindNearestTriangle(p, m_reach, u, v, d, location, false);
        if (distance)
            *distance = d;
        return tri;
    }

    // The point of the axis segment (a sphere's centre) nearest to p.
    void AxisFoot(const float* p, float* foot) const
    {
        double ab[3], ap[3], len2 = 0.0, t = 0.0;
        for (int a = 0; a < 3; ++a) {
            ab[a] = double(m_top[a]) - m_base[a];
            ap[a] = double(p[a]) - m_base[a];
            len2 += ab[a] * ab[a];
            t += ab[a] * ap[a];
        }
        t = len2 > 0.0 ? std::clamp(t / len2, 0.0, 1.0) : 0.0;
        for (int a = 0; a < 3; ++a)
            foot[a] = static_cast<float>(m_base[a] + t * ab[a]);
    }

    const CORVAMeshGrid* m_meshGrid = nullptr;
    float m_reach = 0.0f;
    float m_base[3] = {0.0f, 0.0f, 0.0f};
    float m_top[3] = {0.0f, 0.0f, 0.0f};
    float m_radius = 0.0f;
};

// Completes the edge points: every crossed edge (both voxels exist, their
// sides differ) gets a point on it where it has none. Where the surface runs
// through a node or lies flat on a lattice plane, a line that only touches it
// there adds no crossing and the sign checks may turn a node, so an edge can
// end up crossed with nothing recorded on it; a mesher that walks the
// recorded crossings would leave a hole there.
//
// The point goes where the edge values put the crossing: the lower voxel's
// value when it records one, else the upper one's measured back. Without
// either, the surface distances of the two nodes are interpolated (a node
// the surface only touches takes the crossing), else it is the middle. It
// stays a hundredth of a cell inside the edge and takes the surface's normal
// there or, without one, the axis from the inside node to the outside one.
// The values that recorded nothing then record it (the upper voxel's only
// when its own +axis edge is not crossed, as its value belongs to that one).
// Points are appended in voxel store order, then axis; a grid without such
// edges is left as it is. Returns the number of points added.
int64_t CompleteCrossedEdges(CORVAExtMCGrid& grid, const ObjectSurface* surface)
{
    const size_t n = grid.voxels.size();
    const float s = grid.cellSize;
    const float t = grid.tolerance;
    const auto neighbour = [&](const CExtMCVoxel& v, int axis) -> int32_t {
        const CExtMCVoxel* w = grid.FindVoxel(v.x + (axis == 0), v.y + (axis == 1), v.z + (axis == 2));
        return w ? static_cast<int32_t>(w - grid.voxels.data()) : -1;
    };
    const auto crossed = [&](size_t p, int axis) {
        const int32_t upper = neighbour(grid.voxels[p], axis);
        return upper >= 0 && SidesDiffer(grid, static_cast<int32_t>(p), upper);
    };
    const auto nodePoint = [&](const CExtMCVoxel& v, float* point) {
        point[0] = static_cast<float>(v.x) * s;
        point[1] = static_cast<float>(v.y) * s;
        point[2] = static_cast<float>(v.z) * s;
    };
    // Bit a of missing[p]: voxel p's edge along a is crossed without a point.
    std::vector<uint8_t> missing(n, 0);
    const int threads = orvena::objects::MeshLoopThreads(n);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int64_t i = 0; i < static_cast<int64_t>(n); ++i) {
        const auto p = static_cast<size_t>(i);
        unsigned bits = 0;
        for (int a = 0; a < 3; ++a)
            if (grid.edgePoints[3 * p + static_cast<size_t>(a)] < 0 && crossed(p, a))
                bits |= 1u << a;
        missing[p] = static_cast<uint8_t>(bits);
    }

    struct NewPoint {
        int32_t lower, upper;
        int axis;
        float along;   // distance of the crossing from the lower node
    };
    std::vector<NewPoint> added;
    for (size_t p = 0; p < n; ++p)
        for (int a = 0; a < 3; ++a) {
            if (!(missing[p] & (1u << a)))
                continue;
            const CExtMCVoxel& lower = grid.voxels[p];
            NewPoint np{static_cast<int32_t>(p), neighbour(lower, a), a, 0.5f * s};
            const CExtMCVoxel& upper = grid.voxels[static_cast<size_t>(np.upper)];
            const float lowerValue = std::fabs(EdgeValue(grid.voxels[p], a));
            const float upperValue = std::fabs(EdgeValue(grid.voxels[static_cast<size_t>(np.upper)], a));
            float lowerNode[3], upperNode[3], dLower = 0.0f, dUpper = 0.0f;
            nodePoint(lower, lowerNode);
            nodePoint(upper, upperNode);
            if (lowerValue < s)
                np.along = lowerValue;
            else if (upperValue < s)
                np.along = s - upperValue;
            else if (surface && surface->Distance(lowerNode, dLower) && surface->Distance(upperNode, dUpper) &&
                     dLower + dUpper > 0.0f)
                np.along = s * dLower / (dLower + dUpper);
            np.along = std::clamp(np.along, t, s - t);
            added.push_back(np);
        }
    if (added.empty())
        return 0;

    // Values change only after every position is taken from the values as
    // the passes left them.
    for (const NewPoint& np : added) {
        const CExtMCVoxel& lower = grid.voxels[static_cast<size_t>(np.lower)];
        float position[3];
        nodePoint(lower, position);
        position[np.axis] += np.along;
        float normal[3] = {0.0f, 0.0f, 0.0f};
        if (!surface || !surface->Normal(position, normal)) {
            normal[0] = normal[1] = normal[2] = 0.0f;
            normal[np.axis] = lower.ex > 0.0f ? -1.0f : 1.0f;
        }
        CORVAPt point;
        point.x = position[0];
        point.y = position[1];
        point.z = position[2];
        point.nx = normal[0];
        point.ny = normal[1];
        point.nz = normal[2];
        point.tag = 3 * np.lower + np.axis;
        grid.edgePoints[static_cast<size_t>(point.tag)] = grid.normalCloud.GetNumPoints();
        grid.normalCloud.AddPoint(point);
    }
    for (const NewPoint& np : added) {
        CExtMCVoxel& lower = grid.voxels[static_cast<size_t>(np.lower)];
        float& lowerValue = EdgeValue(lower, np.axis);
        if (!(std::fabs(lowerValue) < s))
            lowerValue = lower.ex > 0.0f ? np.along : -np.along;
        if (crossed(static_cast<size_t>(np.upper), np.axis))
            continue;
        CExtMCVoxel& upper = grid.voxels[static_cast<size_t>(np.upper)];
        float& upperValue = EdgeValue(upper, np.axis);
        if (!(std::fabs(upperValue) < s))
            upperValue = upper.ex > 0.0f ? s - np.along : np.along - s;
    }
    return static_cast<int64_t>(added.size());
}
}   // namespace

// ---- scan conversion ----------------------------------------------------------------------

namespace {

// The index box of bounds [lo, hi] per axis at cell size s: two cells below
// the bounds and at least three beyond. False when it cannot be packed into
// line codes (more than 65536 cells on an axis) or held in int32; the box is
// then still written where it fits, for the log.
bool ComputeIndexBox(const float* lo, const float* hi, float s, int64_t* boxMin, int64_t* boxCount)
{
    bool ok = std::isfinite(s) && s > 0.0f;
    for (int a = 0; a < 3; ++a) {
        const double first = std::floor(static_cast<double>(lo[a]) / s) - 2.0;
        const double end = std::ceil(static_cast<double>(hi[a]) / s) + 3.0;
        constexpr double limit = static_cast<double>(std::numeric_limits<int32_t>::max());
        if (!(std::fabs(first) <= limit && std::fabs(end) <= limit && end > first)) {
            boxMin[a] = 0;
            boxCount[a] = 0;
            ok = false;
            continue;
        }
        boxMin[a] = static_cast<int64_t>(first);
        boxCount[a] = static_cast<int64_t>(end) - boxMin[a];
        ok = ok && boxCount[a] <= kMaxCellsPerAxis;
    }
    return ok;
}

// One pass's lines, appended to the lists: list b holds the lines of the b-th
// contiguous block of outer coordinates, each list's lines in (outer, inner)
// order. The intersector appends a line's hits in order along the direction
// and returns how many it removed. Every exception inside the loop becomes
// the result -1 (then the lists are incomplete); else 0.
template <class Intersect>
int CollectLineHits(const CORVAExtMCGrid& grid, const Pass& pass, double originAxisOffset, int threads,
                    std::vector<CObjPtCloud>& lists, std::vector<int64_t>& removed, Intersect intersect)
{
    const int32_t boxMin[3] = {grid.minX, grid.minY, grid.minZ};
    const int32_t boxCount[3] = {grid.countX, grid.countY, grid.countZ};
    const float s = grid.cellSize;
    const int32_t outerCount = boxCount[pass.outer];
    const int32_t innerCount = boxCount[pass.inner];
    const auto blocks = static_cast<int32_t>(lists.size());
    return orvena::volume::RunBlocks(outerCount, blocks, threads, [&](int32_t b, int32_t o) {
        CObjPtCloud& hits = lists[static_cast<size_t>(b)];
        float origin[3];
        float direction[3] = {0.0f, 0.0f, 0.0f};
        direction[pass.axis] = 1.0f;
        origin[pass.axis] = static_cast<float>(boxMin[pass.axis] * static_cast<double>(s) + originAxisOffset);
        origin[pass.outer] = static_cast<float>(boxMin[pass.outer] + o) * s;
        for (int32_t i = 0; i < innerCount; ++i) {
            origin[pass.inner] = static_cast<float>(boxMin[pass.inner] + i) * s;
            const auto first = static_cast<size_t>(hits.GetNumPoints());
            removed[static_cast<size_t>(b)] += intersect(origin, direction, hits);
            const int32_t code = LineCode(o, i);
            for (size_t k = first; k < hits.m_vPoints.size(); ++k)
                hits.m_vPoints[k].tag = code;
        }
    });
}

int64_t CountHits(const std::vector<CObjPtCloud>& lists)
{
    int64_t n = 0;
    for (const CObjPtCloud& list : lists)
        n += list.GetNumPoints();
    return n;
}

}   // namespace

void CORVAExtMCGrid::ScanConvertObject(CORVAObject* object, float newCellSize)
{
    CORVAMonitor* monitor = m_pMonitor;
    ScopedStopwatch total(monitor, "Scan conversion total");

    CObjTriMesh* mesh = nullptr;
    float centre[3] = {0.0f, 0.0f, 0.0f}, top[3] = {0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
    float lo[3] = {0.0f, 0.0f, 0.0f}, hi[3] = {0.0f, 0.0f, 0.0f};
    const int kind = object ? object->GetKind() : 0;
    if (kind == kindTriMesh && (mesh = dynamic_cast<CObjTriMesh*>(object)) != nullptr) {
        ScopedStopwatch gridTime(monitor, "Grid");
        ScopedLoggingOff quiet(monitor);
        if (mesh->GetAverageEdgeLength() < 0.0f)
            mesh->ComputeAverageEdgeLength();
        // Built here, before the rays, which then only read it.
        mesh->GetMeshGrid(mesh->GetAverageEdgeLength());
        mesh->GetBoundingBox(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
    } else if (auto* sphere = kind == kindSphere ? dynamic_cast<CObjSphere*>(object) : nullptr) {
        sphere->GetCenter(centre[0], centre[1], centre[2]);
        radius = sphere->GetRadius();
        // From centre and radius, the sphere's own box, which a caller that
        // just moved the sphere may not have recomputed.
        for (int a = 0; a < 3; ++a) {
            lo[a] = centre[a] - radius;
            hi[a] = centre[a] + radius;
        }
    } else if (auto* cylinder = kind == kindCylinder ? dynamic_cast<CObjCylinder*>(object) : nullptr) {
        cylinder->GetBaseCenter(centre[0], centre[1], centre[2]);
        cylinder->GetTopCenter(top[0], top[1], top[2]);
        radius = cylinder->GetRadius();
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(centre[a], top[a]) - radius;
            hi[a] = std::max(centre[a], top[a]) + radius;
        }
    } else {
        Reset(newCellSize, 0, 0, 0, 0, 0, 0);
        if (monitor)
            monitor->LogFormat("Scan conversion: object kind %d is not converted\n", kind);
        return;
    }

    int64_t boxMin[3], boxCount[3];
    const bool boxOk = ComputeIndexBox(lo, hi, newCellSize, boxMin, boxCount);
    const int64_t maxVoxels = boxCount[0] * boxCount[1] * boxCount[2];
    if (!boxOk) {
        // Line codes hold 16 bits per axis; a wider box would mix up lines.
        Reset(newCellSize, static_cast<int32_t>(boxMin[0]), static_cast<int32_t>(boxMin[1]),
              static_cast<int32_t>(boxMin[2]), static_cast<int32_t>(boxCount[0]), static_cast<int32_t>(boxCount[1]),
              static_cast<int32_t>(boxCount[2]));
        workList.clear();
        if (monitor)
            monitor->LogFormat(
                "Scan conversion refused: %lld x %lld x %lld cells at res = %.3f, at most %lld per "
                "axis; grid left empty\n",
                static_cast<long long>(boxCount[0]), static_cast<long long>(boxCount[1]),
                static_cast<long long>(boxCount[2]), static_cast<double>(newCellSize),
                static_cast<long long>(kMaxCellsPerAxis));
        return;
    }
    Reset(newCellSize, static_cast<int32_t>(boxMin[0]), static_cast<int32_t>(boxMin[1]),
          static_cast<int32_t>(boxMin[2]), static_cast<int32_t>(boxCount[0]), static_cast<int32_t>(boxCount[1]),
          static_cast<int32_t>(boxCount[2]));
    if (monitor)
        monitor->LogFormat("Scan conversion: %d x %d x %d, max %lld voxels, minIdx = %d, %d, %d, res = %.3f\n", countX,
                           countY, countZ, static_cast<long long>(maxVoxels), minX, minY, minZ,
                           static_cast<double>(cellSize));

    const int threads = ScanThreadCount();
    std::vector<CObjPtCloud> lists(static_cast<size_t>(kScanThreads * kScanBlocksPerThread));
    std::vector<int64_t> removed(lists.size(), 0);
    const auto intersect = [&](const float* origin, const float* direction, CObjPtCloud& hits) -> int {
        if (mesh) {
            const int32_t first = hits.GetNumPoints();
            mesh->IntersectLine(origin, direction, hits);
            return RemoveNestedHits(hits, first, direction);
        }
        if (kind == kindSphere)
            IntersectLineSphere(origin, direction, centre, radius, hits);
        else
            IntersectLineCylinder(origin, direction, centre, top, radius, hits);
        return 0;
    };

    const int32_t counts[3] = {countX, countY, countZ};
    std::vector<SignChange> changes;
    int64_t columnTops = 0;
    for (const Pass& pass : kPasses) {
        const int64_t rays = static_cast<int64_t>(counts[pass.outer]) * counts[pass.inner];
        {
            ScopedStopwatch isect(monitor, "");
            if (CollectLineHits(*this, pass, -1.0, threads, lists, removed, intersect) != 0) {
                isect.Cancel();
                Reset(cellSize, minX, minY, minZ, countX, countY, countZ);
                workList.clear();
                if (monitor)
                    monitor->LogFormat(
                        "Scan conversion failed in the %c pass: line intersection error; grid left "
                        "empty\n",
                        pass.name);
                return;
            }
            isect.SetLabel(IsectLabel(pass.name, rays, CountHits(lists)));
        }
        {
            ScopedStopwatch build(monitor, "Building voxels");
            BuildPassVoxels(*this, pass, lists, nullptr);
        }
        if (pass.axis != 2) {
            // Before the check, whose new neighbours take the side their
            // nodes read then.
            columnTops += CloseColumnsEndingInside(*this, 2);
            ScopedStopwatch check(monitor, "");
            const CheckCounts c = CheckSigns(*this, pass, changes);
            check.SetLabel(Format(pass.axis == 0 ? "X isect: %lld sign changes, %lld new voxel"
                                                 : "Y isect: %lld sign changes, %lld new voxels",
                                  c.signChanges, c.newVoxels));
        }
    }
    if (mesh && monitor) {
        int64_t sum = 0;
        for (const int64_t r : removed)
            sum += r;
        monitor->LogFormat("Removed %lld SIs using nrv idx\n", static_cast<long long>(sum));
    }
    columnTops += CloseColumnsEndingInside(*this, 0);
    if (columnTops > 0 && monitor)
        monitor->LogFormat("Added %lld outside voxels above columns ending inside\n",
                           static_cast<long long>(columnTops));
    const int64_t closing = AddNeighboursAcrossSideChanges(*this);
    if (closing > 0 && monitor)
        monitor->LogFormat("Added %lld voxels next to side changes\n", static_cast<long long>(closing));
    {
        ScopedStopwatch sortTime(monitor, "Sorted voxel indices");
        BuildOrderChain(*this);
    }
    BuildEdgePoints(*this);
    RefileCrossingsThroughNodes(*this, changes);

    // The mesh grid is the one the lines ran through; the crossings left out
    // lie within a cell or two of the surface.
    const ObjectSurface surface = mesh ? ObjectSurface(mesh->GetMeshGrid(mesh->GetAverageEdgeLength()), 2.0f * cellSize)
                                       : ObjectSurface(centre, kind == kindCylinder ? top : centre, radius);
    const int64_t completed = CompleteCrossedEdges(*this, &surface);
    if (completed > 0 && monitor)
        monitor->LogFormat("Added %lld points on crossed edges without one\n", static_cast<long long>(completed));
}

void CORVAExtMCGrid::ScanConvertBeside(CORVAObject* object, CORVAExtMCGrid& other, CORVAObject* otherObject,
                                       float cellSize)
{
    if (object == otherObject || &other == this) {
        ScanConvertObject(object, cellSize);
        other.ScanConvertObject(otherObject, cellSize);
        return;
    }
    // Each conversion builds and reads only its own object's mesh grid and
    // writes only its own grid.
    CORVAMonitor* const otherMonitor = other.m_pMonitor;
    other.m_pMonitor = nullptr;
    try {
        orvena::core::RunOnTwoThreads([&] { ScanConvertObject(object, cellSize); },
                                      [&] { other.ScanConvertObject(otherObject, cellSize); });
    } catch (...) {
        other.m_pMonitor = otherMonitor;
        throw;
    }
    other.m_pMonitor = otherMonitor;
}

// ---- tags from the reference mesh ------------------------------------------------------------

void CORVAExtMCGrid::TransferVertexTags(CObjTriMesh& mesh, float maxDistance)
{
    orvena::volume::TransferReferenceTags(referenceMesh, mesh, maxDistance,
                                          referenceMesh && referenceMesh->m_bVertexColors != 0, m_pMonitor);
}

// ---- sequential rescan ------------------------------------------------------------------------

void CORVAExtMCGrid::RescanMesh(CObjTriMesh& mesh, const CORVAExtMCGrid& seed)
{
    const int32_t counts[3] = {countX, countY, countZ};
    for (const int32_t c : counts)
        if (c <= 0 || c > kMaxCellsPerAxis)
            return;
    ScopedLoggingOff quiet(m_pMonitor);
    std::vector<CObjPtCloud> lists(1);
    std::vector<int64_t> removed(1, 0);
    const auto intersect = [&](const float* origin, const float* direction, CObjPtCloud& hits) -> int {
        const int32_t first = hits.GetNumPoints();
        mesh.IntersectLine(origin, direction, hits);
        SmoothHitNormals(mesh, hits, first);
        return 0;
    };
    std::vector<SignChange> changes;
    for (const Pass& pass : kPasses) {
        if (CollectLineHits(*this, pass, -0.5 * cellSize, 1, lists, removed, intersect) != 0)
            return;
        BuildPassVoxels(*this, pass, lists, &seed);
        if (pass.axis != 2)
            CheckSigns(*this, pass, changes);
    }
    AddNeighboursAcrossSideChanges(*this);
    // The chain runs through the voxels inside the box, as a walk over the box would meet them.
    BuildOrderChain(*this);
    BuildEdgePoints(*this);
    RefileCrossingsThroughNodes(*this, changes);
    // The grid the line intersections used, if any.
    const ObjectSurface surface(mesh.m_pMeshGrid.get(), 2.0f * cellSize);
    CompleteCrossedEdges(*this, mesh.m_pMeshGrid ? &surface : nullptr);
}

// ---- the older generation's passes ------------------------------------------------------------

namespace orvena::volume::detail {

int64_t MaxScanCellsPerAxis() { return kMaxCellsPerAxis; }

bool ScanLinesSerially(CORVAExtMCGrid& grid, const LineIntersector& intersect, const CORVAMeshGrid* meshGrid,
                       const float* sphereCentre, float sphereRadius, SerialScanCounts& counts)
{
    counts = SerialScanCounts();
    std::vector<CObjPtCloud> lists(1);
    std::vector<int64_t> removed(1, 0);
    const auto cast = [&](const float* origin, const float* direction, CObjPtCloud& hits) -> int {
        const int32_t first = hits.GetNumPoints();
        intersect(origin, direction, hits);
        counts.hits += hits.GetNumPoints() - first;
        return 0;
    };
    std::vector<SignChange> changes;
    for (const Pass& pass : kPasses) {
        if (CollectLineHits(grid, pass, -1.0, 1, lists, removed, cast) != 0) {
            grid.Reset(grid.cellSize, grid.minX, grid.minY, grid.minZ, grid.countX, grid.countY, grid.countZ);
            grid.workList.clear();
            return false;
        }
        BuildPassVoxels(grid, pass, lists, nullptr);
        if (pass.axis != 2) {
            CloseColumnsEndingInside(grid, 2);
            const CheckCounts c = CheckSigns(grid, pass, changes);
            (pass.axis == 0 ? counts.xSignChanges : counts.ySignChanges) = c.signChanges;
            (pass.axis == 0 ? counts.xNewVoxels : counts.yNewVoxels) = c.newVoxels;
        }
    }
    counts.voxelsAfterPasses = grid.GetNumVoxels();
    CloseColumnsEndingInside(grid, 0);
    AddNeighboursAcrossSideChanges(grid);
    BuildOrderChain(grid);
    BuildEdgePoints(grid);
    RefileCrossingsThroughNodes(grid, changes);
    if (meshGrid) {
        const ObjectSurface surface(meshGrid, 2.0f * grid.cellSize);
        CompleteCrossedEdges(grid, &surface);
    } else if (sphereCentre && sphereRadius > 0.0f) {
        const ObjectSurface surface(sphereCentre, sphereCentre, sphereRadius);
        CompleteCrossedEdges(grid, &surface);
    } else {
        CompleteCrossedEdges(grid, nullptr);
    }
    return true;
}

}   // namespace orvena::volume::detail
