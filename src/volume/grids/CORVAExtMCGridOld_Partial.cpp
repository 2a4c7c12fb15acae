// The older difference, split and union: the tool minus the reference is
// meshed, split into parts and only the part lying highest along a direction
// is united, through the voxels at all eight corners of its vertices' cubes.

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/CORVAMonitor.h"
#include "core/CORVAPt.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjTriMesh.h"
#include "volume/grids/CORVAExtMCGridOld.h"
#include "volume/grids/DualMCTable.h"

using orvena::volume::DualMCCornerOffset;

namespace {

// Adds to this grid the piece of a tool that sticks out of a reference grid. The difference is
// built and meshed in the tool's own cells, the mesh is split, and the chosen part's vertices are
// tagged with their index in the unsplit mesh. Those tags lead back to the voxels: they index the
// difference grid's vertexCubes, from which a partial grid is filled and then united at the tool's
// offset. Meshing, tagging and filling must run in that order on the same difference grid.
int StartStep(CORVAMonitor* monitor) { return monitor ? monitor->StartTimer() : 0; }

void StopStep(CORVAMonitor* monitor, int slot, const std::string& label)
{
    if (monitor)
        monitor->StopTimer(slot, label);
}

// The index of the mesh vertex nearest to p, the first of equal distances.
int32_t NearestVertex(const CObjTriMesh& mesh, const CORVAPt& p)
{
    // Stays -1 when the mesh has no points. The whole mesh is scanned per query, so tagging a part
    // costs its vertex count times the mesh's.
    int32_t best = -1;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < mesh.m_vPoints.size(); ++i) {
        const CORVAPt& q = mesh.m_vPoints[i];
        const double dx = double(q.x) - p.x, dy = double(q.y) - p.y, dz = double(q.z) - p.z;
        const double d = dx * dx + dy * dy + dz * dz;
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int32_t>(i);
        }
    }
    return best;
}

}   // namespace

int CORVAExtMCGridOld::DifferenceSplitUnion(int32_t dx, int32_t dy, int32_t dz, const CORVAExtMCGridOld& reference,
                                            const CORVAExtMCGridOld& tool, const float* direction)
{
    CORVAMonitor* monitor = m_pMonitor;
    const int totalSlot = StartStep(monitor);
    int stepSlot = StartStep(monitor);
    CORVAExtMCGridOld difference(tool);
    {
        ScopedLoggingOff quiet(monitor);
        // The difference lives in the tool's cells, so the reference is shifted by the negated
        // offset. With dx = 5, tool cell 2 belongs at grid cell 7, so reference cell 7 has to meet
        // it at 2.
        difference.CombineGrid(-dx, -dy, -dz, reference);
    }
    StopStep(monitor, stepSlot, "Difference T-V");

    stepSlot = StartStep(monitor);
    CObjTriMesh differenceMesh;
    int meshed = -1;
    {
        ScopedLoggingOff quiet(monitor);
        meshed = difference.MeshDualMarchingCubes(differenceMesh);
    }
    StopStep(monitor, stepSlot, "Meshing T-V");
    // Nothing has been united yet, so a failed meshing leaves this grid's voxels as they were.
    if (meshed != 0)
        return -1;

    const int partSlot = StartStep(monitor);
    unsigned parts = 0;
    {
        ScopedLoggingOff quiet(monitor);
        parts = SplitAndSelectPart(differenceMesh, direction);
    }
    char label[64];
    std::snprintf(label, sizeof(label), "Split into %u parts", parts);
    StopStep(monitor, partSlot, label);
    if (parts == 0)
        return 0;
    // With a single part there is nothing to leave out, so the whole tool is united and no partial
    // grid is needed.
    if (parts == 1)
        return UniteGrid(dx, dy, dz, tool);

    CORVAExtMCGridOld partial;
    partial.m_pMonitor = monitor;
    {
        ScopedLoggingOff quiet(monitor);
        partial.BuildPartialVolume(difference, differenceMesh);
    }
    StopStep(monitor, partSlot, "Partial volume");
    StopStep(monitor, totalSlot, "Union total preprocessing");
    ScopedLoggingOff quiet(monitor);
    return UniteGrid(dx, dy, dz, partial);
}

unsigned CORVAExtMCGridOld::SplitAndSelectPart(CObjTriMesh& mesh, const float* direction)
{
    std::vector<CObjTriMesh*> raw;
    CORVAMeshFunc func;
    const int split = func.SplitIntoParts(mesh, raw, 1);
    std::vector<std::unique_ptr<CObjTriMesh>> parts;
    parts.reserve(raw.size());
    // The raw pointers get owners before the split's result is tested, so parts handed out by a
    // failed split are freed too. The reserve above keeps emplace_back from reallocating, and
    // possibly throwing, halfway through.
    for (CObjTriMesh* part : raw)
        parts.emplace_back(part);
    if (split != 0)
        return 0;
    // A part must exceed the limit in both triangles and points; one that has exactly
    // SmallPartLimit of either is dropped.
    std::erase_if(parts, [](const std::unique_ptr<CObjTriMesh>& part) {
        return part->GetNumTriangles() <= SmallPartLimit || part->GetNumPoints() <= SmallPartLimit;
    });
    if (parts.empty())
        return 0;
    // The mesh is returned unselected and untagged here, which suits a caller that reads it only
    // for two or more parts.
    if (parts.size() == 1)
        return 1;

    size_t best = 0;
    float bestLowest = -std::numeric_limits<float>::infinity();
    for (size_t p = 0; p < parts.size(); ++p) {
        float lowest = std::numeric_limits<float>::infinity();
        // Only comparisons between parts matter, so the direction needs no unit length.
        for (const CORVAPt& v : parts[p]->m_vPoints)
            lowest = std::min(lowest, v.x * direction[0] + v.y * direction[1] + v.z * direction[2]);
        // Parts are ranked by their lowest point, not their highest. Lowest values of 1.0, 3.5 and
        // 3.5 select the second part, since the strict comparison keeps the earlier of equals.
        if (p == 0 || lowest > bestLowest) {
            best = p;
            bestLowest = lowest;
        }
    }
    const auto left = static_cast<unsigned>(parts.size());
    CObjTriMesh& selected = *parts[best];
    // Tags must be set while mesh still holds all parts, because they index its vertices; after
    // the assignment below that numbering is gone.
    for (CORVAPt& v : selected.m_vPoints)
        v.tag = NearestVertex(mesh, v);
    // The selected part is a reference into parts, so it is copied out before parts is cleared.
    mesh = selected;
    parts.clear();
    mesh.ComputeBoundingBox();
    mesh.DeleteMeshGrid();
    mesh.DeleteMeshEdges();
    mesh.m_fAverageEdgeLength = -1.0f;
    mesh.m_fMinEdgeLength = -1.0f;
    return left;
}

void CORVAExtMCGridOld::BuildPartialVolume(const CORVAExtMCGridOld& source, const CObjTriMesh& part)
{
    Reset(source.cellSize, source.minX, source.minY, source.minZ, source.countX, source.countY, source.countZ);
    const auto sourceCubes = static_cast<int64_t>(source.vertexCubes.size()) / 3;
    for (const CORVAPt& vertex : part.m_vPoints) {
        const int32_t i = vertex.tag;
        // A vertex whose tag names no cube of the source is passed over.
        if (i < 0 || i >= sourceCubes)
            continue;
        const int32_t* c = &source.vertexCubes[3 * static_cast<size_t>(i)];
        for (int corner = 0; corner < 8; ++corner) {
            const int32_t x = c[0] + DualMCCornerOffset[corner][0];
            const int32_t y = c[1] + DualMCCornerOffset[corner][1];
            const int32_t z = c[2] + DualMCCornerOffset[corner][2];
            const CExtMCVoxel* h = source.FindVoxel(x, y, z);
            // Neighbouring cubes share corners, so a voxel already copied is skipped; otherwise
            // its crossing points would be added twice.
            if (!h || FindVoxel(x, y, z))
                continue;
            const auto hPos = static_cast<size_t>(h - source.voxels.data());
            bool added = false;
            CExtMCVoxel* v = FindOrAddVoxel(x, y, z, added);
            v->ex = h->ex;
            v->ey = h->ey;
            v->ez = h->ez;
            const auto here = static_cast<int32_t>(v - voxels.data());
            // The new voxel needs its three edge slots before the loop writes to them; slots
            // without a point stay -1.
            edgePoints.resize(3 * voxels.size(), -1);
            for (int a = 0; a < 3; ++a) {
                const size_t slot = 3 * hPos + static_cast<size_t>(a);
                const int32_t point = slot < source.edgePoints.size() ? source.edgePoints[slot] : -1;
                if (point < 0 || point >= source.normalCloud.GetNumPoints())
                    continue;
                CORVAPt copy = source.normalCloud.m_vPoints[static_cast<size_t>(point)];
                // A tag packs voxel and axis: voxel 5 on axis 2 gives 17. The edge slot takes the
                // cloud's size before AddPoint, which is the index the copy is about to get.
                copy.tag = 3 * here + a;
                edgePoints[static_cast<size_t>(copy.tag)] = normalCloud.GetNumPoints();
                normalCloud.AddPoint(copy);
            }
        }
    }
    if (voxels.empty())
        return;
    // The head: the smallest voxel; the chain: the voxels of the index box
    // in the order a probe of every cell meets them.
    const CExtMCVoxel* head = &voxels.front();
    for (const CExtMCVoxel& v : voxels)
        if (std::tie(v.x, v.y, v.z) < std::tie(head->x, head->y, head->z))
            head = &v;
    headX = head->x;
    headY = head->y;
    headZ = head->z;
    // Widened to 64 bits so that minimum plus count can't overflow.
    const int64_t last[3] = {int64_t(minX) + countX - 1, int64_t(minY) + countY - 1, int64_t(minZ) + countZ - 1};
    std::vector<int32_t> order;
    for (size_t p = 0; p < voxels.size(); ++p) {
        const CExtMCVoxel& v = voxels[p];
        if (v.x >= minX && v.x <= last[0] && v.y >= minY && v.y <= last[1] && v.z >= minZ && v.z <= last[2])
            order.push_back(static_cast<int32_t>(p));
    }
    // Indices are sorted rather than voxels, since the point tags and edgePoints slots depend on
    // each voxel's position in the array.
    std::sort(order.begin(), order.end(), [this](int32_t a, int32_t b) {
        const CExtMCVoxel& va = voxels[static_cast<size_t>(a)];
        const CExtMCVoxel& vb = voxels[static_cast<size_t>(b)];
        return std::tie(va.x, va.y, va.z) < std::tie(vb.x, vb.y, vb.z);
    });
    // Each voxel links to the next in x, then y, then z order, and the last gets -1.
    for (size_t p = 0; p < order.size(); ++p)
        voxels[static_cast<size_t>(order[p])].orderNext = p + 1 < order.size() ? order[p + 1] : -1;
}
