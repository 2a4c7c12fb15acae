#pragma once
// Small steps the initial tray and its border zone share: the search grid of
// a polyline and the corner codes of traced boundary loops.

#include <cstdint>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVACloudGrid.h"

namespace kerbix_tray {

// The cloud's grid with cells of three average point distances (a cloud of
// one point has no spacing; any cell serves it). The box is recomputed first.
inline CORVACloudGrid* SpacingGrid(CObjPtCloud& cloud)
{
    cloud.ComputeBoundingBox();
    const float spacing = cloud.GetAveragePointDistance();
    return cloud.GetCloudGrid(spacing > 0.0f ? 3.0f * spacing : 1.0f);
}

// The boundary tracer's corner code 3 · triangle + corner of each point
// becomes that corner's vertex index; false when a code names no corner.
inline bool CornerCodesToVertices(const CObjTriMesh& mesh, CObjPtCloud& loop)
{
    const int64_t corners = 3 * static_cast<int64_t>(mesh.m_vTriangles.size());
    for (CORVAPt& p : loop.m_vPoints) {
        if (p.tag < 0 || p.tag >= corners)
            return false;
        p.tag = mesh.m_vTriangles[p.tag / 3].Corner(p.tag % 3);
    }
    return true;
}

}   // namespace kerbix_tray
