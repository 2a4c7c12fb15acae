// Difference, split and union: a tool adds to the volume only the connected
// piece of its difference with a reference volume that lies highest along a
// direction, so a tool that pokes out of the model in several places adds
// material on one side only and crumbs are ignored.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>

#include "core/CORVAMonitor.h"
#include "core/CORVAPt.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAMeshTri.h"
#include "volume/grids/CORVAExtMCGrid.h"

namespace {

// Stopwatch slot and label through the monitor; a grid without a monitor
// times nothing.
int StartStep(CORVAMonitor* monitor) { return monitor ? monitor->StartTimer() : 0; }

void StopStep(CORVAMonitor* monitor, int slot, const std::string& label)
{
    if (monitor)
        monitor->StopTimer(slot, label);
}

float EdgeValue(const CExtMCVoxel& v, int axis) { return axis == 0 ? v.ex : (axis == 1 ? v.ey : v.ez); }

// The voxel takes `value` on the axis; its other two values keep their
// magnitudes and take that value's sign (read as the grid reads a side:
// above 0 outside, else inside).
void SetEdgeValueWithSide(CExtMCVoxel& v, int axis, float value)
{
    const float sign = value > 0.0f ? 1.0f : -1.0f;
    float* values[3] = {&v.ex, &v.ey, &v.ez};
    for (int a = 0; a < 3; ++a)
        *values[a] = a == axis ? value : sign * std::fabs(*values[a]);
}

constexpr int32_t kMinimumCornerEdgeBits[3] = {1 << 0, 1 << 3, 1 << 8};

}   // namespace

int CORVAExtMCGrid::DifferenceSplitUnion(int32_t dx, int32_t dy, int32_t dz, const CORVAExtMCGrid& reference,
                                         const CORVAExtMCGrid& tool, const float* direction)
{
    if (reference.GetNumVoxels() == 0)
        return UniteGrid(dx, dy, dz, tool);

    CORVAMonitor* monitor = m_pMonitor;
    const int totalSlot = StartStep(monitor);
    int stepSlot = StartStep(monitor);
    CORVAExtMCGrid difference(tool);
    {
        ScopedLoggingOff quiet(monitor);
        difference.SubtractGrid(-dx, -dy, -dz, reference);
    }
    StopStep(monitor, stepSlot, "Difference T-V");

    stepSlot = StartStep(monitor);
    CObjTriMesh differenceMesh;
    int meshed = -1;
    {
        ScopedLoggingOff quiet(monitor);
        meshed = MeshForToolUpdate(difference, differenceMesh, false);
    }
    StopStep(monitor, stepSlot, "Meshing T-V");
    if (meshed != 0)
        return -1;

    // One slot for the split and the partial volume: the second label reports both.
    const int partSlot = StartStep(monitor);
    CObjTriMesh selected;
    unsigned parts = 0;
    {
        ScopedLoggingOff quiet(monitor);
        parts = SplitAndSelectPart(differenceMesh, direction, selected);
    }
    char label[64];
    std::snprintf(label, sizeof(label), "Split into %u parts", parts);
    StopStep(monitor, partSlot, label);

    if (parts == 0)
        return 0;
    if (parts == 1)
        return UniteGrid(dx, dy, dz, tool);

    CORVAExtMCGrid partial;
    {
        ScopedLoggingOff quiet(monitor);
        partial.BuildPartialVolume(difference, differenceMesh, selected);
    }
    StopStep(monitor, partSlot, "Partial volume");
    StopStep(monitor, totalSlot, "Union total preprocessing");
    ScopedLoggingOff quiet(monitor);
    return UniteGrid(dx, dy, dz, partial);
}

unsigned CORVAExtMCGrid::SplitAndSelectPart(CObjTriMesh& mesh, const float* direction, CObjTriMesh& selected)
{
    // The parts' vertices carry the mesh's vertex indices as tags; the mesh's
    // own tags wait in the work list meanwhile.
    std::vector<CORVAPt>& points = mesh.m_vPoints;
    workList.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        workList[i] = points[i].tag;
        points[i].tag = static_cast<int32_t>(i);
    }
    std::vector<CObjTriMesh*> raw;
    CORVAMeshFunc func;
    const int split = func.SplitIntoParts(mesh, raw, 1);
    std::vector<std::unique_ptr<CObjTriMesh>> parts;
    parts.reserve(raw.size());
    for (CObjTriMesh* part : raw)
        parts.emplace_back(part);
    for (size_t i = 0; i < points.size(); ++i)
        points[i].tag = workList[i];
    if (split != 0)
        return 0;

    const auto splitCount = static_cast<unsigned>(parts.size());
    std::erase_if(parts, [](const std::unique_ptr<CObjTriMesh>& part) {
        return part->GetNumTriangles() <= SmallPartLimit || part->GetNumPoints() <= SmallPartLimit;
    });
    if (parts.empty())
        return 0;
    if (parts.size() == 1) {
        selected = *parts.front();
        selected.ComputeBoundingBox();
        return splitCount;
    }

    size_t best = 0;
    float bestLowest = -std::numeric_limits<float>::infinity();
    for (size_t p = 0; p < parts.size(); ++p) {
        float lowest = std::numeric_limits<float>::infinity();
        for (const CORVAPt& v : parts[p]->m_vPoints)
            lowest = std::min(lowest, v.x * direction[0] + v.y * direction[1] + v.z * direction[2]);
        // Strictly higher only: on equal values the earlier part stays.
        if (p == 0 || lowest > bestLowest) {
            best = p;
            bestLowest = lowest;
        }
    }
    selected = *parts[best];
    selected.ComputeBoundingBox();
    return static_cast<unsigned>(parts.size());
}

void CORVAExtMCGrid::BuildPartialVolume(const CORVAExtMCGrid& source, const CObjTriMesh& sourceMesh,
                                        const CObjTriMesh& part)
{
    Reset(source.cellSize, source.minX, source.minY, source.minZ, source.countX, source.countY, source.countZ);
    const int32_t sourcePoints = sourceMesh.GetNumPoints();
    const auto sourceCubes = static_cast<int64_t>(source.vertexCubes.size()) / 3;

    // A voxel new to this grid has no crossing on any axis yet: outside, one
    // cell from every neighbour.
    const auto findOrAdd = [this](int32_t x, int32_t y, int32_t z) {
        bool added = false;
        CExtMCVoxel* v = FindOrAddVoxel(x, y, z, added);
        if (added) {
            v->ex = v->ey = v->ez = cellSize;
            edgePoints.insert(edgePoints.end(), 3, -1);
        }
        return static_cast<int32_t>(v - voxels.data());
    };

    for (const CORVAPt& vertex : part.m_vPoints) {
        const int32_t i = vertex.tag;
        if (i < 0 || i >= sourcePoints || i >= sourceCubes)
            continue;
        const int32_t edges = sourceMesh.m_vPoints[static_cast<size_t>(i)].tag;
        if ((edges & (kMinimumCornerEdgeBits[0] | kMinimumCornerEdgeBits[1] | kMinimumCornerEdgeBits[2])) == 0)
            continue;
        const int32_t* c = &source.vertexCubes[3 * static_cast<size_t>(i)];
        const CExtMCVoxel* h = source.FindVoxel(c[0], c[1], c[2]);
        if (!h)
            continue;
        const auto hPos = static_cast<int32_t>(h - source.voxels.data());
        const int32_t here = findOrAdd(c[0], c[1], c[2]);
        for (int a = 0; a < 3; ++a) {
            if ((edges & kMinimumCornerEdgeBits[a]) == 0)
                continue;
            SetEdgeValueWithSide(voxels[static_cast<size_t>(here)], a, EdgeValue(*h, a));
            int32_t n[3] = {c[0], c[1], c[2]};
            ++n[a];
            if (const CExtMCVoxel* next = source.FindVoxel(n[0], n[1], n[2])) {
                const float value = EdgeValue(*next, a);
                const int32_t there = findOrAdd(n[0], n[1], n[2]);
                SetEdgeValueWithSide(voxels[static_cast<size_t>(there)], a, value);
            }
            const size_t sourceSlot = 3 * static_cast<size_t>(hPos) + static_cast<size_t>(a);
            if (sourceSlot >= source.edgePoints.size())
                continue;
            const int32_t point = source.edgePoints[sourceSlot];
            if (point < 0 || point >= source.normalCloud.GetNumPoints())
                continue;
            CORVAPt copy = source.normalCloud.m_vPoints[static_cast<size_t>(point)];
            copy.tag = 3 * here + a;
            edgePoints[static_cast<size_t>(copy.tag)] = normalCloud.GetNumPoints();
            normalCloud.AddPoint(copy);
        }
    }

    // Order chain: the voxels sorted by (x, y, z), as a walk over the box
    // would meet them.
    std::vector<int32_t> order(voxels.size());
    for (size_t p = 0; p < order.size(); ++p)
        order[p] = static_cast<int32_t>(p);
    std::sort(order.begin(), order.end(), [this](int32_t a, int32_t b) {
        const CExtMCVoxel& va = voxels[static_cast<size_t>(a)];
        const CExtMCVoxel& vb = voxels[static_cast<size_t>(b)];
        return std::array<int32_t, 3>{va.x, va.y, va.z} < std::array<int32_t, 3>{vb.x, vb.y, vb.z};
    });
    for (size_t p = 0; p < order.size(); ++p)
        voxels[static_cast<size_t>(order[p])].orderNext = p + 1 < order.size() ? order[p + 1] : -1;
    if (!order.empty()) {
        const CExtMCVoxel& head = voxels[static_cast<size_t>(order.front())];
        headX = head.x;
        headY = head.y;
        headZ = head.z;
    }
}
