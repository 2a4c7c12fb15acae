// The resolution of the initial tray's surfaces: the offsets are made at half
// the clipped model's edge so that they follow the model closely, which
// leaves each of them several times the model's triangles. An offset surface
// is reduced here to what a tolerance needs, its rim kept as it is.

#include <cstdint>
#include <cstring>
#include <vector>

#include "objects/CORVAMeshDecimation.h"
#include "objects/CObjTriMesh.h"
#include "tray/core/CORVAKerbixCore.h"
#include "tray/core/CORVAKerbixCore_TrayHelpers.h"

namespace kerbix_tray {

namespace {

bool SamePosition(const CORVAPt& a, const CORVAPt& b)
{
    return std::memcmp(&a.x, &b.x, sizeof(float)) == 0 && std::memcmp(&a.y, &b.y, sizeof(float)) == 0 &&
           std::memcmp(&a.z, &b.z, sizeof(float)) == 0;
}

int Reduce(CObjTriMesh& surface, float toleranceMm, float maxEdgeMm, const std::vector<uint8_t>& keep,
           std::vector<int32_t>* keptFrom)
{
    if (surface.GetNumTriangles() == 0)
        return ReduceKept;
    // The reducer keeps the surviving vertices in their order (it only drops
    // some) and reuses the tags for its own marks: the tags are carried over
    // by walking both vertex lists side by side.
    std::vector<int32_t> tags;
    std::vector<CORVAPt> before;
    tags.reserve(surface.m_vPoints.size());
    for (const CORVAPt& p : surface.m_vPoints)
        tags.push_back(p.tag);
    before = surface.m_vPoints;

    CORVAMeshDecimation reducer;
    reducer.m_bShowProgress = false;
    // Fixed boundary: the rim, where the band joins the two surfaces and
    // the border curves are taken, keeps every vertex.
    const int result = reducer.Decimate(surface, toleranceMm, 1, OffsetReductionPasses, maxEdgeMm, 0, surface, keep);
    if (result == CORVAMeshDecimation::Cancelled)
        return ReduceCancelled;
    if (result != CORVAMeshDecimation::Success)
        return ReduceKept;

    if (keptFrom)
        keptFrom->assign(surface.m_vPoints.size(), -1);
    size_t from = 0;
    for (size_t v = 0; v < surface.m_vPoints.size(); ++v) {
        CORVAPt& p = surface.m_vPoints[v];
        size_t i = from;
        while (i < before.size() && !SamePosition(before[i], p))
            ++i;
        if (i < before.size()) {
            p.tag = tags[i];
            from = i + 1;
            if (keptFrom)
                (*keptFrom)[v] = static_cast<int32_t>(i);
        } else {
            p.tag = 0;
        }
    }
    surface.DeleteMeshEdges();
    surface.DeleteMeshGrid();
    surface.ComputeBoundingBox();
    surface.UpdateNormals(false);
    return ReduceDone;
}

}   // namespace

int ReduceOffsetSurface(CObjTriMesh& surface, float toleranceMm, float maxEdgeMm)
{
    return Reduce(surface, toleranceMm, maxEdgeMm, {}, nullptr);
}

int ReduceOffsetSurfaceKeeping(CObjTriMesh& surface, float toleranceMm, float maxEdgeMm,
                               const std::vector<uint8_t>& keep, std::vector<int32_t>& keptFrom)
{
    keptFrom.clear();
    return Reduce(surface, toleranceMm, maxEdgeMm, keep, &keptFrom);
}

}   // namespace kerbix_tray
