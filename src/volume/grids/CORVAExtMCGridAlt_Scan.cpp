// Scan conversion into the alternative grid: lines through the grid nodes
// along z, x and y, one after the other on the calling thread, each hit
// flipping the side of the line; the nodes at both ends of every crossed
// cell edge become voxels with signed distances to the crossing. The sign
// repairs are those of the current generation: a node a repair adds keeps
// the side it already has, and surfaces through nodes or along lattice
// planes still leave a grid whose crossed edges all close.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAPt.h"
#include "objects/CORVAMeshTri.h"
#include "objects/CObjSphere.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "volume/grids/CORVAExtMCGridAlt.h"
#include "volume/grids/ReferenceTags.h"

namespace {

// Vertex normals within this angle of a hit's triangle normal smooth it (20 degrees).
constexpr float kSmoothAngle = 0.34906587f;
// The reach of the vertex tag transfer.
constexpr float kTagDistance = 0.002f;

struct Pass {
    int axis;    // the lines' direction
    int outer;   // axis of the outer loop
    int inner;   // axis of the inner loop
};
constexpr Pass kPasses[3] = {{2, 0, 1}, {0, 1, 2}, {1, 0, 2}};

int SideOf(float value) { return value > 0.0f ? 1 : -1; }
float& EdgeValue(CExtMCVoxel& v, int axis) { return axis == 0 ? v.ex : (axis == 1 ? v.ey : v.ez); }
float EdgeValue(const CExtMCVoxel& v, int axis) { return axis == 0 ? v.ex : (axis == 1 ? v.ey : v.ez); }
int32_t VoxelCoordinate(const CExtMCVoxel& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }
float Coordinate(const CORVAPt& p, int axis) { return axis == 0 ? p.x : (axis == 1 ? p.y : p.z); }

struct SignChange {
    int32_t position;
    int axis;
};

// The hits of one line (in order along it) into voxels of the row at
// node[outer], node[inner]. The x and y lines put the voxels they touch on
// the work list.
void ApplyLineHits(CORVAExtMCGridAlt& grid, const Pass& pass, int32_t* node, const CObjPtCloud& hits)
{
    const float s = grid.cellSize;
    const float t = grid.tolerance;
    const int32_t counts[3] = {grid.countX, grid.countY, grid.countZ};
    const bool zPass = pass.axis == 2;
    const std::vector<CORVAPt>& points = hits.m_vPoints;
    // An x or y line that meets the surface an odd number of times touched an
    // edge of the surface that runs across it and found one of its two
    // crossings there: its parity is wrong beyond that point, so it makes no
    // voxels and the other lines give its nodes their sides.
    if (!zPass && points.size() % 2 != 0)
        return;
    const double origin = grid.minPt[pass.axis];
    const double lastCell = static_cast<double>(counts[pass.axis]) - 2.0;
    float sign = 1.0f;
    int32_t previousCell = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const CORVAPt& hit = points[i];
        const double rel = static_cast<double>(Coordinate(hit, pass.axis)) - origin;
        const double cell = std::floor(rel / s);
        if (!(cell >= 0.0 && cell <= lastCell))
            continue;
        const auto n = static_cast<int32_t>(cell);
        const float dl = std::clamp(static_cast<float>(rel - cell * s), t, s - t);
        const float du = s - dl;
        // A second crossing in the same cell of a line leaves the lower node
        // as the first crossing set it.
        const bool sameCell = i > 0 && n == previousCell;
        previousCell = n;
        bool added = false;
        if (!sameCell) {
            node[pass.axis] = n;
            CExtMCVoxel* v = grid.FindOrAddVoxel(node[0], node[1], node[2], added);
            const int32_t p = grid.PositionOf(v);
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
        const int32_t p = grid.PositionOf(v);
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
}

struct CheckCounts {
    long long signChanges = 0;
    long long newVoxels = 0;
};

// The x and y passes side with the z pass where they disagree, and each
// checked voxel gets the neighbour along the pass axis that closes its
// crossing. A neighbour added there takes the side its node already has
// (that of the voxel before it), so the guess of the pairing never turns a
// node well off the surface.
CheckCounts CheckSigns(CORVAExtMCGridAlt& grid, const Pass& pass, std::vector<SignChange>& changes)
{
    CheckCounts counts;
    const float s = grid.cellSize;
    const int32_t counts3[3] = {grid.countX, grid.countY, grid.countZ};
    const int32_t last = counts3[pass.axis] - 1;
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
        bool make = false;
        if (zSide == previousSide) {
            make = c + 1 <= last;
            node[pass.axis] = c + 1;
        } else {
            make = c - 1 >= 0;
            node[pass.axis] = c - 1;
        }
        if (make && !grid.FindVoxel(node[0], node[1], node[2])) {
            const CExtMCVoxel* before = grid.FindPreviousVoxel(node[0], node[1], node[2]);
            const float side = before && !(before->ex > 0.0f) ? -1.0f : 1.0f;
            bool added = false;
            CExtMCVoxel* n = grid.FindOrAddVoxel(node[0], node[1], node[2], added);
            if (n) {
                n->ex = n->ey = n->ez = s * side;
                ++counts.newVoxels;
            }
        }
        previousSide = zSide;
    }
    return counts;
}

// A column whose highest voxel is inside (a z line lying in a face of the
// surface) gets an outside voxel above it, so that it ends outside; the
// side is read on `axis`. Returns the number added.
long long CloseColumnsEndingInside(CORVAExtMCGridAlt& grid, int axis)
{
    if (grid.countX <= 0 || grid.countY <= 0 || grid.countZ <= 0)
        return 0;
    std::vector<int32_t> top(static_cast<size_t>(grid.countX) * static_cast<size_t>(grid.countY), -1);
    for (size_t p = 0; p < grid.voxels.size(); ++p) {
        const CExtMCVoxel& v = grid.voxels[p];
        int32_t& t = top[static_cast<size_t>(int64_t(v.x) * grid.countY + v.y)];
        if (t < 0 || grid.voxels[static_cast<size_t>(t)].z < v.z)
            t = static_cast<int32_t>(p);
    }
    long long added = 0;
    for (const int32_t t : top) {
        if (t < 0)
            continue;
        const CExtMCVoxel v = grid.voxels[static_cast<size_t>(t)];
        if (EdgeValue(v, axis) > 0.0f || v.z >= grid.countZ - 1)
            continue;
        bool isNew = false;
        CExtMCVoxel* w = grid.FindOrAddVoxel(v.x, v.y, v.z + 1, isNew);
        if (!isNew)
            continue;
        w->ex = w->ey = w->ez = grid.cellSize;
        ++added;
    }
    return added;
}

// A node without a voxel whose side (that of the voxel before it) differs
// from a neighbouring voxel's becomes a voxel with the side it has, so that
// the edge between them is crossed. Returns the number added.
long long AddNeighboursAcrossSideChanges(CORVAExtMCGridAlt& grid)
{
    struct Node {
        int32_t c[3];
        bool inside;
    };
    const int32_t counts[3] = {grid.countX, grid.countY, grid.countZ};
    std::vector<Node> nodes;
    for (size_t p = 0; p < grid.voxels.size(); ++p) {
        // The node above a voxel has that voxel before it: never added.
        for (int k = 0; k < 5; ++k) {
            const CExtMCVoxel& v = grid.voxels[p];
            const int axis = k / 2;
            int32_t c[3] = {v.x, v.y, v.z};
            c[axis] += k % 2 == 0 ? -1 : 1;
            if (c[axis] < 0 || c[axis] >= counts[axis])
                continue;
            if (grid.FindVoxel(c[0], c[1], c[2]))
                continue;
            const bool inside = !(v.ex > 0.0f);
            const CExtMCVoxel* before = grid.FindPreviousVoxel(c[0], c[1], c[2]);
            const bool nodeInside = before && !(before->ex > 0.0f);
            if (nodeInside != inside)
                nodes.push_back({{c[0], c[1], c[2]}, nodeInside});
        }
    }
    long long added = 0;
    for (const Node& node : nodes) {
        bool isNew = false;
        CExtMCVoxel* w = grid.FindOrAddVoxel(node.c[0], node.c[1], node.c[2], isNew);
        if (!isNew)
            continue;
        w->ex = w->ey = w->ez = node.inside ? -grid.cellSize : grid.cellSize;
        ++added;
    }
    return added;
}

int32_t EdgeNeighbour(const CORVAExtMCGridAlt& grid, int32_t p, int axis, int step)
{
    const CExtMCVoxel& v = grid.voxels[static_cast<size_t>(p)];
    int32_t c[3] = {v.x, v.y, v.z};
    c[axis] += step;
    return grid.PositionOf(grid.FindVoxel(c[0], c[1], c[2]));
}

bool SidesDiffer(const CORVAExtMCGridAlt& grid, int32_t p, int32_t q)
{
    return (grid.voxels[static_cast<size_t>(p)].ex > 0.0f) != (grid.voxels[static_cast<size_t>(q)].ex > 0.0f);
}

float NodeCoordinate(const CORVAExtMCGridAlt& grid, const CExtMCVoxel& v, int axis)
{
    return grid.minPt[axis] + static_cast<float>(VoxelCoordinate(v, axis)) * grid.cellSize;
}

// A crossing within the tolerance of a node that the sign check turned was
// filed under the edge on the pass's side of the node; it moves to the
// crossed edge on the node's other side when that one has no point.
void RefileCrossingsThroughNodes(CORVAExtMCGridAlt& grid, const std::vector<SignChange>& changes)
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
        const float along = Coordinate(point, axis) -
                            NodeCoordinate(grid, grid.voxels[static_cast<size_t>(lower)], axis);
        int32_t from = -1;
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

// The converted object's surface: its normal and distance near a point.
class ObjectSurface {
public:
    ObjectSurface(const CORVAMeshGrid* meshGrid, float reach) : m_meshGrid(meshGrid), m_reach(reach) {}
    ObjectSurface(const float* centre, float radius) : m_radius(radius) { std::copy(centre, centre + 3, m_centre); }

    bool Normal(const float* p, float* normal) const
    {
        if (m_meshGrid) {
            float u = 0.0f, v = 0.0f, d = 0.0f;
            int location = 0;
            const CORVAMeshTri* tri = m_meshGrid->FindNearestTriangle(p, m_reach, u, v, d, location, false);
            if (!tri)
                return false;
            normal[0] = tri->nx;
            normal[1] = tri->ny;
            normal[2] = tri->nz;
        } else {
            for (int a = 0; a < 3; ++a)
                normal[a] = p[a] - m_centre[a];
        }
        const float length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        if (!(length > 0.0f) || !std::isfinite(length))
            return false;
        for (int a = 0; a < 3; ++a)
            normal[a] /= length;
        return true;
    }

    bool Distance(const float* p, float& distance) const
    {
        if (m_meshGrid) {
            float u = 0.0f, v = 0.0f;
            int location = 0;
            return m_meshGrid->FindNearestTriangle(p, m_reach, u, v, distance, location, false) != nullptr;
        }
        const double d[3] = {double(p[0]) - m_centre[0], double(p[1]) - m_centre[1], double(p[2]) - m_centre[2]};
        distance = static_cast<float>(std::fabs(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) - m_radius));
        return std::isfinite(distance);
    }

private:
    const CORVAMeshGrid* m_meshGrid = nullptr;
    float m_reach = 0.0f;
    float m_centre[3] = {0.0f, 0.0f, 0.0f};
    float m_radius = 0.0f;
};

// Every crossed edge without a point gets one where the edge values put the
// crossing (else where the surface distances of its nodes do, else in the
// middle), with the surface's normal there; values that recorded nothing
// then record it. Returns the number of points added.
long long CompleteCrossedEdges(CORVAExtMCGridAlt& grid, const ObjectSurface* surface)
{
    const size_t n = grid.voxels.size();
    const float s = grid.cellSize;
    const float t = grid.tolerance;
    const auto crossed = [&](size_t p, int axis) {
        const int32_t upper = EdgeNeighbour(grid, static_cast<int32_t>(p), axis, 1);
        return upper >= 0 && SidesDiffer(grid, static_cast<int32_t>(p), upper);
    };
    const auto nodePoint = [&](const CExtMCVoxel& v, float* point) {
        for (int a = 0; a < 3; ++a)
            point[a] = NodeCoordinate(grid, v, a);
    };
    struct NewPoint {
        int32_t lower, upper;
        int axis;
        float along;
    };
    std::vector<NewPoint> added;
    for (size_t p = 0; p < n; ++p)
        for (int a = 0; a < 3; ++a) {
            if (grid.edgePoints[3 * p + static_cast<size_t>(a)] >= 0 || !crossed(p, a))
                continue;
            NewPoint np{static_cast<int32_t>(p), EdgeNeighbour(grid, static_cast<int32_t>(p), a, 1), a, 0.5f * s};
            const CExtMCVoxel& lower = grid.voxels[p];
            const CExtMCVoxel& upper = grid.voxels[static_cast<size_t>(np.upper)];
            const float lowerValue = std::fabs(EdgeValue(lower, a));
            const float upperValue = std::fabs(EdgeValue(upper, a));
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
    return static_cast<long long>(added.size());
}

}   // namespace

void CORVAExtMCGridAlt::SmoothHitNormals(CObjTriMesh& mesh, CObjPtCloud& hits, int32_t first) const
{
    CORVAMathCore math;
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
            if (math.AngleBetweenVectors(n, vn) < kSmoothAngle)
                for (int a = 0; a < 3; ++a)
                    sum[a] += vn[a];
        }
        math.Normalize(sum[0], sum[1], sum[2]);
        hit.nx = sum[0];
        hit.ny = sum[1];
        hit.nz = sum[2];
    }
}

void CORVAExtMCGridAlt::ScanConvertObject(CORVAObject* object, float s)
{
    CORVAMonitor* monitor = m_pMonitor;
    ScopedStopwatch total(monitor, "");
    const int kind = object ? object->GetKind() : 0;
    CObjTriMesh* mesh = kind == kindTriMesh ? dynamic_cast<CObjTriMesh*>(object) : nullptr;
    CObjSphere* sphere = kind == kindSphere ? dynamic_cast<CObjSphere*>(object) : nullptr;
    float lo[3] = {0.0f, 0.0f, 0.0f}, hi[3] = {0.0f, 0.0f, 0.0f};
    if (object)
        object->GetBoundingBox(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
    float newMin[3];
    int32_t counts[3];
    bool usable = std::isfinite(s) && s > 0.0f;
    for (int a = 0; a < 3; ++a) {
        newMin[a] = lo[a] - 1.5f * s;
        const double count = std::ceil((static_cast<double>(hi[a]) - newMin[a]) / s) + 2.0;
        usable = usable && std::isfinite(count) && count >= 0.0 && count <= 65536.0;
        counts[a] = usable ? static_cast<int32_t>(count) : 0;
    }
    const long long maxVoxels = static_cast<long long>(counts[0]) * counts[1] * counts[2];
    if (monitor)
        monitor->LogFormat("Scan conversion: %d x %d x %d, max %lld voxels, res = %.3f, minPt = %.3f, %.3f, %.3f\n",
                           counts[0], counts[1], counts[2], maxVoxels, static_cast<double>(s),
                           static_cast<double>(newMin[0]), static_cast<double>(newMin[1]),
                           static_cast<double>(newMin[2]));
    Reset(s, newMin, counts[0], counts[1], counts[2]);
    if (!usable) {
        // Boxes are limited to 65536 nodes per axis, like the current generation's.
        if (monitor)
            monitor->LogString("Scan conversion refused: the box is too large or the resolution unusable\n");
        counts[0] = counts[1] = counts[2] = 0;
        Reset(s, newMin, 0, 0, 0);
    }

    std::vector<int32_t> savedTags;
    CORVAMathCore math;
    float centre[3] = {0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
    if (mesh) {
        ScopedLoggingOff quiet(monitor);
        if (mesh->GetAverageEdgeLength() < 0.0f)
            mesh->ComputeAverageEdgeLength();
        mesh->GetMeshGrid(mesh->GetAverageEdgeLength());
        savedTags.reserve(mesh->m_vTriangles.size());
        for (CORVAMeshTri& tri : mesh->m_vTriangles) {
            savedTags.push_back(tri.tag);
            tri.tag = 0;
        }
    } else if (sphere) {
        sphere->GetCenter(centre[0], centre[1], centre[2]);
        radius = sphere->GetRadius();
    }

    long long rays = 0, intersections = 0;
    std::vector<SignChange> changes;
    if ((mesh || sphere) && counts[0] > 0 && counts[1] > 0 && counts[2] > 0) {
        CObjPtCloud hits;
        for (const Pass& pass : kPasses) {
            if (pass.axis != 2)
                workList.clear();
            float origin[3];
            float direction[3] = {0.0f, 0.0f, 0.0f};
            direction[pass.axis] = 1.0f;
            origin[pass.axis] = minPt[pass.axis];
            for (int32_t i = 0; i < counts[pass.outer]; ++i)
                for (int32_t j = 0; j < counts[pass.inner]; ++j) {
                    origin[pass.outer] = minPt[pass.outer] + static_cast<float>(i) * s;
                    origin[pass.inner] = minPt[pass.inner] + static_cast<float>(j) * s;
                    hits.Clear();
                    if (mesh) {
                        mesh->IntersectLine(origin, direction, hits);
                        SmoothHitNormals(*mesh, hits, 0);
                    } else {
                        CORVAExtMCGrid::IntersectLineSphere(origin, direction, centre, radius, hits);
                    }
                    ++rays;
                    intersections += hits.GetNumPoints();
                    int32_t node[3];
                    node[pass.outer] = i;
                    node[pass.inner] = j;
                    node[pass.axis] = 0;
                    ApplyLineHits(*this, pass, node, hits);
                }
            if (pass.axis == 2)
                continue;
            CloseColumnsEndingInside(*this, 2);
            const CheckCounts c = CheckSigns(*this, pass, changes);
            if (monitor)
                monitor->LogFormat(pass.axis == 0 ? "X isect: %lld sign changes, %lld new voxels\n"
                                                  : "Y isect: %lld sign changes, %lld new voxels\n",
                                   c.signChanges, c.newVoxels);
        }
        CloseColumnsEndingInside(*this, 0);
        AddNeighboursAcrossSideChanges(*this);
    }
    if (monitor)
        monitor->LogFormat("Created %d voxels\n", GetNumVoxels());
    if (mesh)
        for (size_t t = 0; t < savedTags.size(); ++t)
            mesh->m_vTriangles[t].tag = savedTags[t];

    BuildOrder();
    BuildEdgePoints();
    if (!voxels.empty()) {
        RefileCrossingsThroughNodes(*this, changes);
        const ObjectSurface surface = mesh ? ObjectSurface(mesh->GetMeshGrid(mesh->GetAverageEdgeLength()), 2.0f * s)
                                           : ObjectSurface(centre, radius);
        CompleteCrossedEdges(*this, &surface);
    }
    char label[160];
    std::snprintf(label, sizeof label, "Scan conversion with %lld rays and %lld intersections", rays, intersections);
    total.SetLabel(label);
}

void CORVAExtMCGridAlt::TransferVertexTags(CObjTriMesh& mesh)
{
    orvena::volume::TransferReferenceTags(referenceMesh, mesh, kTagDistance, false, m_pMonitor);
}
