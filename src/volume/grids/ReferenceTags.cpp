/*
 * Walks the vertices of the target mesh, looks up the nearest reference triangle for each one in
 * the reference's mesh grid, and blends the corner tags and, on request, colours with the same
 * weights. Without reference triangles or a grid it returns early and leaves the mesh as it was.
 */
#include "volume/grids/ReferenceTags.h"

#include <cstdint>

#include "core/CORVAMonitor.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"

namespace orvena::volume {

void TransferReferenceTags(CObjTriMesh* reference, CObjTriMesh& mesh, float maxDistance, bool withColours,
                           CORVAMonitor* monitor)
{
    if (!reference || reference->GetNumTriangles() == 0)
        return;
    const CORVAMeshGrid* grid = nullptr;
    {
        ScopedLoggingOff quiet(monitor);
        // A negative average marks a length not computed yet; the cell size below depends on it.
        if (reference->GetAverageEdgeLength() < 0.0f)
            reference->ComputeAverageEdgeLength();
        grid = reference->GetMeshGrid(3.0f * reference->GetAverageEdgeLength());
    }
    if (!grid)
        return;
    const bool colours = withColours;
    for (CORVAPt& vertex : mesh.m_vPoints) {
        const float p[3] = {vertex.x, vertex.y, vertex.z};
        float w1 = 0.0f, w2 = 0.0f, distance = 0.0f;
        int location = 0;
        const CORVAMeshTri* tri = grid->FindNearestTriangle(p, maxDistance, w1, w2, distance, location, false);
        if (!tri) {
            vertex.tag = -1;
            continue;
        }
        const CORVAPt& v0 = reference->m_vPoints[static_cast<size_t>(tri->i0)];
        const CORVAPt& v1 = reference->m_vPoints[static_cast<size_t>(tri->i1)];
        const CORVAPt& v2 = reference->m_vPoints[static_cast<size_t>(tri->i2)];
        // Blending a -1 would give a tag that looks valid: 10, 10 and -1 at equal weights truncate
        // to 6.
        if (v0.tag < 0 || v1.tag < 0 || v2.tag < 0) {
            vertex.tag = -1;
            continue;
        }
        const float w0 = 1.0f - w1 - w2;
        vertex.tag = static_cast<int32_t>(w0 * static_cast<float>(v0.tag) + w1 * static_cast<float>(v1.tag) +
                                          w2 * static_cast<float>(v2.tag));
        if (!colours)
            continue;
        uint32_t colour = 0;
        for (const int shift : {16, 8, 0}) {
            // Blending each byte separately keeps one channel from carrying into the next; bits
            // above the lowest 24 end up zero.
            const auto channel = [shift](const CORVAPt& q) { return static_cast<float>((q.colour >> shift) & 0xFFu); };
            const auto value = static_cast<int32_t>(w0 * channel(v0) + w1 * channel(v1) + w2 * channel(v2));
            colour |= (static_cast<uint32_t>(value) & 0xFFu) << shift;
        }
        vertex.colour = colour;
    }
}

}   // namespace orvena::volume
