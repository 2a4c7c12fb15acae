// Per-vertex offsets of the anatomic reduction (complete, by the tooth
// surfaces marked in the vertex tags, or partial, inside an area) and the
// reduced surface they give, joined to the inner crown. Both offset fields are
// held at or above the measured distance to the minimum wall surface, so the
// reduction never cuts into the wall.

#include <algorithm>

#include "mesh/repair/CORVAStitchMeshes.h"
#include "mesh/resolution/CORVACollapseEdge.h"
#include "objects/CORVADataStructure.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "restorations/telescopic/CCastTelCrown.h"
#include "volume/booleans/CORVAOffsetParallel.h"

namespace {

// Surface bits of the vertex tags, lowest first, in the order of the depths.
constexpr int SurfaceBits[5] = {0x800, 0x1000, 0x2000, 0x4000, 0x8000};
// A vertex belongs to the reduction area when the area mesh lies within this.
constexpr float AreaReach = 0.02f;
// The smoothing of the complete reduction's offsets: passes, radius (mm) and
// the mode that lets depths rise at once and sink slowly.
constexpr int OffsetPasses = 10;
constexpr float OffsetRadius = 0.5f;
constexpr float OffsetMode = -1.0f;

CObjTriMesh* FindNamedMesh(CORVADoc* doc, const char* name)
{
    return doc ? dynamic_cast<CObjTriMesh*>(doc->GetObjects().FindByName(name)) : nullptr;
}

// The minimum wall surface with its triangle grid at its average edge length
// (the cell size also used for the area); null when it is missing.
CObjTriMesh* PrepareMinWall(CORVADoc* doc, float& cellSize)
{
    CObjTriMesh* wall = FindNamedMesh(doc, "MinWallThickness");
    if (!wall)
        return nullptr;
    cellSize = wall->GetAverageEdgeLength();
    wall->ComputeBoundingBox();
    wall->GetMeshGrid(cellSize);
    return wall;
}

}   // namespace

float CCastTelCrown::SurfaceBitOffset(int tag, const float depths[5])
{
    // Later bits overwrite earlier ones: the highest bit set wins.
    float offset = 0.0f;
    for (int k = 0; k < 5; ++k)
        if (tag & SurfaceBits[k])
            offset = -depths[k];
    return offset;
}

int CCastTelCrown::ComputeReductionOffsets(CObjTriMesh& crown, float occlusalDepth, float depth11, float depth12,
                                           float depth13, float depth14, std::vector<float>& offsets)
{
    float cellSize = 0.0f;
    CObjTriMesh* wall = PrepareMinWall(m_pDoc, cellSize);
    if (!wall)
        return -1;
    const int n = crown.GetNumPoints();
    offsets.assign(static_cast<size_t>(n), 0.0f);
    std::vector<float> wallDistance;
    ComputeNormalDistances(crown, *wall, wallDistance);

    const float depths[5] = {depth11, depth12, depth13, depth14, occlusalDepth};
    for (int i = 0; i < n; ++i)
        offsets[i] = SurfaceBitOffset(crown.m_vPoints[i].tag, depths);
    if (SmoothOffsets(offsets, crown, OffsetPasses, OffsetRadius, OffsetMode) < 0)
        return -1;
    for (int i = 0; i < n; ++i)
        offsets[i] = std::max(offsets[i], wallDistance[i]);
    return 0;
}

int CCastTelCrown::ComputeMinWallOffsets(CObjTriMesh& crown, CObjTriMesh& area, float depth,
                                         std::vector<float>& offsets)
{
    float cellSize = 0.0f;
    CObjTriMesh* wall = PrepareMinWall(m_pDoc, cellSize);
    // An area without triangles holds no vertex: nothing to reduce.
    if (!wall || area.GetNumTriangles() == 0)
        return -1;
    area.ComputeBoundingBox();
    const CORVAMeshGrid* areaGrid = area.GetMeshGrid(cellSize);
    if (!areaGrid)
        return -1;
    const int n = crown.GetNumPoints();
    offsets.assign(static_cast<size_t>(n), 0.0f);
    std::vector<float> wallDistance;
    ComputeNormalDistances(crown, *wall, wallDistance);

#pragma omp parallel for schedule(static) num_threads(orvena::objects::MeshLoopThreads(n))
    for (int i = 0; i < n; ++i) {
        const CORVAPt& p = crown.m_vPoints[i];
        const float position[3] = {p.x, p.y, p.z};
        float s = 0.0f, t = 0.0f, distance = 0.0f;
        int location = 0;
        if (!areaGrid->FindNearestTriangle(position, AreaReach, s, t, distance, location, false))
            continue;
        offsets[i] = depth < 0.0f ? wallDistance[i] : std::max(-depth, wallDistance[i]);
    }
    return 0;
}

int CCastTelCrown::OffsetAndStitch(CObjTriMesh& crown, CObjTriMesh& result, std::vector<float>& offsets)
{
    CObjTriMesh* inner = FindNamedMesh(m_pDoc, "InnerCrown");
    if (!inner || static_cast<int>(offsets.size()) != crown.GetNumPoints())
        return -1;
    // The offset appends; the result holds only this surface.
    result.Clear();
    CORVAOffsetParallel offset;
    if (offset.OffsetMesh(crown, result, crown.GetAverageEdgeLength(), offsets, -1.0f, 1.0f, 1, 1) < 0)
        return -1;
    CORVACollapseEdge collapse;
    if (collapse.CollapseShortEdges(result, result, inner->GetAverageEdgeLength(), 1, 0) != 0)
        return -1;
    CORVAStitchMeshes stitch;
    return stitch.Stitch(*inner, result, result, 0, 0.0f, CORVAStitchMeshes::TypeStraight) >= 0 ? 0 : -1;
}
