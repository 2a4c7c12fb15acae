// Upper base plate and occlusal rest solids.

#include "restorations/cast/CCastOKBase.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "document/CCastIO.h"
#include "mesh/meshing/CORVAClipMesh.h"
#include "mesh/repair/CORVAStitchMeshes.h"
#include "mesh/resolution/CORVACollapseEdge.h"
#include "mesh/resolution/CORVARefineMesh.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVACloudGrid.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "pointcloud/CORVARandom.h"
#include "volume/booleans/CORVAOffsetParallel.h"

namespace {

// The top surface's border loops, the caller owning them.
void CollectBorderLoops(CObjTriMesh& surface, std::vector<std::unique_ptr<CObjPtCloud>>& loops)
{
    CORVAMeshFunc meshFunc;
    std::vector<CObjPtCloud*> raw;
    meshFunc.GetMeshBoundaries(surface, raw, 0);
    // Each raw pointer goes into a unique_ptr here, so the loops are freed with the vector and
    // callers never delete them.
    for (CObjPtCloud* loop : raw)
        loops.emplace_back(loop);
}

// A cloud's point grid with cells of three times its average point distance.
CORVACloudGrid* BorderGrid(CObjPtCloud& cloud)
{
    // The box is brought up to date first because points were added to the cloud one by one. No
    // caller here deletes the returned grid, and each one checks it for null.
    cloud.ComputeBoundingBox();
    return cloud.GetCloudGrid(3.0f * cloud.GetAveragePointDistance());
}

// Offsets each source vertex by its own entry in values, so the vector must follow the vertex
// order of source. Any nonzero result of the offset becomes -1.
int OffsetByValues(CObjTriMesh& source, CObjTriMesh& output, float cellSize, const std::vector<float>& values,
                   uint8_t singleBorder)
{
    CORVAOffsetParallel offset;
    return offset.OffsetMesh(source, output, cellSize, values, -1.0f, 1.0f, singleBorder, 1) == 0 ? 0 : -1;
}

}   // namespace

CCastOKBase::CCastOKBase() = default;
CCastOKBase::~CCastOKBase() = default;

int CCastOKBase::CutPatch(CObjTriMesh& model, const CObjPtCloud& curve, CObjTriMesh& patch, int outside)
{
    // Fewer than three points enclose no area. The count is checked again after resampling, since
    // a very short curve can shrink below three at the 0.1 spacing.
    if (model.GetNumTriangles() == 0 || curve.GetNumPoints() < 3)
        return -1;
    CORVAPtCloudFunc cloudFunc;
    CObjPtCloud resampled;
    cloudFunc.ResampleClosedPolylineBySpacing(curve, resampled, CurveSpacing, -1);
    if (resampled.GetNumPoints() < 3)
        return -1;
    // The clip keeps the left of the curve first: counter-clockwise seen from
    // +Z for the inside, clockwise for the outside.
    if (cloudFunc.IsCounterClockwiseByArea(resampled) == (outside != 0))
        resampled.ReverseOrder();

    CORVAClipMesh clip;
    CObjTriMesh inner, outer;
    CObjPtCloud projected;
    // The radius scales with the mesh: at an average edge length of 0.3 the clip searches 1.5
    // around the curve.
    const float searchRadius = ClipSearchEdges * model.GetAverageEdgeLength();
    if (clip.ClipMeshWithCurve(model, resampled, true, inner, outer, projected, 0, 0, searchRadius) != 0)
        return -1;
    if (inner.GetNumTriangles() == 0)
        return -1;
    // Clipping can leave slivers along the cut, so edges shorter than half the average are
    // collapsed in place. This can remove triangles, hence the second test for an empty mesh.
    CORVACollapseEdge collapse;
    if (collapse.CollapseShortEdges(inner, inner, 0.5f * inner.GetAverageEdgeLength(), 1, 0) != 0)
        return -1;
    if (inner.GetNumTriangles() == 0)
        return -1;
    // Every failing step has returned by now, so patch is first touched here. The swap hands over
    // the geometry of inner without copying it; box and average edge length are then taken anew,
    // and BuildPlate derives its cell size from the latter.
    patch.Clear();
    patch.SwapGeometryWithAdjacency(inner);
    patch.ComputeBoundingBox();
    patch.ComputeAverageEdgeLength();
    patch.m_bVertexColors = model.m_bVertexColors;
    return 0;
}

int CCastOKBase::BuildPlate(CObjTriMesh& patch, const std::vector<float>& thickness, uint8_t singleBorder,
                            int textureKind, CObjTriMesh& result)
{
    // One thickness per patch vertex is required. Together with the triangle test this also keeps
    // the vector from being empty, so the mean below never divides by zero.
    if (patch.GetNumTriangles() == 0 || thickness.size() != static_cast<size_t>(patch.GetNumPoints()))
        return -1;
    CObjTriMesh offsetSurface;
    if (OffsetByValues(patch, offsetSurface, patch.GetAverageEdgeLength(), thickness, singleBorder) != 0 ||
        offsetSurface.GetNumTriangles() == 0)
        return -1;

    double sum = 0.0;
    for (float value : thickness)
        sum += value;
    // The border keeps a quarter of the mean, not of the local value: a plate of 0.6 throughout
    // tapers to 0.15, and uneven thicknesses still give one uniform rim height.
    const float taperThickness = TaperShare * static_cast<float>(sum / static_cast<double>(thickness.size()));

    CObjTriMesh top;
    if (BuildTopSurface(patch, offsetSurface, textureKind, singleBorder, taperThickness, top) != 0 ||
        top.GetNumTriangles() == 0)
        return -1;

    CORVAStitchMeshes stitch;
    // With a single border loop, patch and top are joined directly rim to rim; otherwise the join
    // goes through StitchByClipping. The flag must therefore match the patch's real number of
    // loops.
    const int joined = singleBorder ? stitch.Stitch(patch, top, result, 0, 0.0f, CORVAStitchMeshes::TypeStraight)
                                    : stitch.StitchByClipping(patch, top, result);
    if (joined != 0 || result.GetNumTriangles() == 0)
        return -1;
    // Smoothing has to follow the join because it moves vertices of the closed shell; top only
    // tells where the seam runs.
    SmoothSeam(top, result);
    result.ComputeBoundingBox();
    return 0;
}

int CCastOKBase::BuildTopSurface(CObjTriMesh& patch, CObjTriMesh& offsetSurface, int textureKind, uint8_t singleBorder,
                                 float taperThickness, CObjTriMesh& top)
{
    CORVARefineMesh refine;
    CObjTriMesh refined;
    if (refine.RefineToEdgeLength(offsetSurface, refined, TopEdgeLength, nullptr) != 0)
        return -1;
    refined.ComputeBoundingBox();
    refined.ComputeAverageEdgeLength();

    // Sized after refining, since the refined mesh has its own vertex count. TextureNone and
    // unknown kinds leave all values at zero, so only the taper shapes the surface.
    std::vector<float> values(static_cast<size_t>(refined.GetNumPoints()), 0.0f);
    if (textureKind == TextureFine) {
        FineTexture(refined, values);
    } else if (textureKind == TextureMedium || textureKind == TextureRough) {
        CCastIO io;
        CObjTriMesh tile;
        const bool medium = textureKind == TextureMedium;
        if (io.LoadBuiltInGeometry(medium ? MediumTileName : RoughTileName, tile) != 0 || tile.GetNumTriangles() == 0)
            return -1;
        SampleTexture(refined, tile, values, medium ? MediumTileScale : RoughTileScale);
    }
    // The taper comes after the texture because it overwrites the values near the border; in the
    // other order the texture would roughen the rim that is to be stitched.
    TaperBorder(patch, refined, taperThickness, values);
    top.Clear();
    return OffsetByValues(refined, top, refined.GetAverageEdgeLength(), values, singleBorder);
}

void CCastOKBase::FineTexture(const CObjTriMesh& surface, std::vector<float>& values)
{
    const size_t n = static_cast<size_t>(surface.GetNumPoints());
    values.assign(n, 0.0f);
    // Seeded with the vertex count: the same surface gets the same texture.
    CORVARandom seed(1, surface.GetNumPoints());
    // Maps the raw draw linearly about its midpoint: 0 gives -0.03, half of RawMax gives 0 and
    // RawMax gives +0.03. NextRaw is static and draws in sequence, so the loop must stay serial
    // and in vertex order to be repeatable.
    constexpr double half = 0.5 * CORVARandom::RawMax;
    for (size_t i = 0; i < n; ++i) {
        const double r = CORVARandom::NextRaw();
        values[i] = static_cast<float>((r - half) / half * FineAmplitude);
    }
}

void CCastOKBase::SampleTexture(const CObjTriMesh& surface, CObjTriMesh& tile, std::vector<float>& values, float scale)
{
    const int n = surface.GetNumPoints();
    values.resize(static_cast<size_t>(n), 0.0f);
    if (tile.GetNumTriangles() == 0)
        return;
    tile.ComputeBoundingBox();
    const CORVAMeshGrid* grid = tile.GetMeshGrid(tile.GetAverageEdgeLength());
    if (!grid)
        return;
    const float xmin = tile.m_fBBox[0], xmax = tile.m_fBBox[1];
    const float ymin = tile.m_fBBox[2], ymax = tile.m_fBBox[3];
    const float zmax = tile.m_fBBox[5];
    const float width = xmax - xmin, depth = ymax - ymin;
    // Written as a negated comparison so that a NaN extent is rejected along with a flat tile;
    // either would break the division by the period in wrap.
    if (!(width > 0.0f) || !(depth > 0.0f))
        return;
    // Into [min, max] by whole periods (what repeated steps of one period give).
    auto wrap = [](float v, float lo, float hi, float period) {
        // For a tile from 0 to 10, 23 lies 13 above the top, so two periods come off and give 3;
        // -4 gains one period and gives 6. Values on either edge stay as they are.
        if (v < lo)
            v += period * std::ceil((lo - v) / period);
        else if (v > hi)
            v -= period * std::ceil((v - hi) / period);
        return v;
    };
    const float down[3] = {0.0f, 0.0f, -1.0f};
#pragma omp parallel for schedule(static)
    for (int i = 0; i < n; ++i) {
        const CORVAPt& p = surface.m_vPoints[static_cast<size_t>(i)];
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            continue;
        // The ray starts 1 above the tile's highest point, so it meets the relief from outside on
        // its way down.
        const float start[3] = {wrap(p.x, xmin, xmax, width), wrap(p.y, ymin, ymax, depth), zmax + 1.0f};
        int triangle = -1;
        float hit[3];
        grid->IntersectRay(start, down, triangle, hit, nullptr);
        // The height is the hit's own z, not measured from the tile's lowest point, so where the
        // tile sits in z matters. A hit at 0.1 gives 0.3 for the rough tile. Each pass writes only
        // its own entry, which keeps the parallel loop free of clashes.
        if (triangle >= 0)
            values[static_cast<size_t>(i)] = hit[2] * scale;
    }
}

void CCastOKBase::TaperBorder(CObjTriMesh& patch, CObjTriMesh& surface, float taperThickness,
                              std::vector<float>& values)
{
    const int n = surface.GetNumPoints();
    values.resize(static_cast<size_t>(n), 0.0f);
    std::vector<std::unique_ptr<CObjPtCloud>> loops;
    CollectBorderLoops(surface, loops);
    // A closed surface has no rim to taper, so the values stay as the texture left them.
    if (loops.empty() || patch.GetNumTriangles() == 0)
        return;
    CORVAPtCloudFunc cloudFunc;
    // Two clouds for two questions: raw holds the exact border vertices, fine the resampled loops
    // for measuring distance. All loops are pooled, so the nearest border counts, whichever loop
    // it belongs to.
    CObjPtCloud raw, fine;
    for (const auto& loop : loops) {
        for (const CORVAPt& p : loop->m_vPoints)
            raw.AddPoint(p);
        CObjPtCloud resampled;
        cloudFunc.ResampleClosedPolylineBySpacing(*loop, resampled, FineBorderSpacing, -1);
        for (const CORVAPt& p : resampled.m_vPoints)
            fine.AddPoint(p);
    }
    if (raw.GetNumPoints() == 0 || fine.GetNumPoints() == 0)
        return;
    const CORVACloudGrid* rawGrid = BorderGrid(raw);
    const CORVACloudGrid* fineGrid = BorderGrid(fine);
    patch.ComputeBoundingBox();
    const CORVAMeshGrid* patchGrid = patch.GetMeshGrid(3.0f * patch.GetAverageEdgeLength());
    if (!rawGrid || !fineGrid || !patchGrid)
        return;
#pragma omp parallel for schedule(static)
    for (int i = 0; i < n; ++i) {
        const CORVAPt& p = surface.m_vPoints[static_cast<size_t>(i)];
        float g = 0.0f;
        // A border vertex must get g = 0 exactly. Measured to the fine points it could be 0.025
        // off, and as the profile is steepest at the rim, m would drop from 1 to about 0.78.
        if (!rawGrid->FindNearestPoint(p.x, p.y, p.z, RawBorderSnap)) {
            const CORVAPt* nearest = fineGrid->FindNearestPoint(p.x, p.y, p.z, TaperReach);
            if (!nearest)
                continue;
            const float dx = p.x - nearest->x, dy = p.y - nearest->y, dz = p.z - nearest->z;
            g = std::sqrt(dx * dx + dy * dy + dz * dz) / TaperReach;
        }
        const float u = 1.0f - g;
        // A quarter-circle profile. With d = 0.6 and a taper thickness of 0.15, g = 0 gives m = 1
        // and a pull of -0.45, leaving 0.15; g = 0.5 gives m of about 0.13 and a pull of -0.06; g
        // = 1 gives none. The inner max keeps rounding from putting a negative number under the
        // root.
        const float m = 1.0f - std::sqrt(std::max(0.0f, 1.0f - u * u));
        const float point[3] = {p.x, p.y, p.z};
        float s = 0.0f, t = 0.0f, d = 0.0f;
        int location = 0;
        if (!patchGrid->FindNearestTriangle(point, PatchReach, s, t, d, location, false))
            continue;
        // Replaces the texture value instead of adding to it. The min stops a surface already
        // closer to the patch than the taper thickness from being pushed outward.
        values[static_cast<size_t>(i)] = std::min(0.0f, -m * (d - taperThickness));
    }
}

void CCastOKBase::SmoothSeam(CObjTriMesh& top, CObjTriMesh& result)
{
    std::vector<std::unique_ptr<CObjPtCloud>> loops;
    CollectBorderLoops(top, loops);
    CObjPtCloud border;
    for (const auto& loop : loops)
        for (const CORVAPt& p : loop->m_vPoints)
            border.AddPoint(p);
    if (border.GetNumPoints() == 0)
        return;
    const CORVACloudGrid* grid = BorderGrid(border);
    if (!grid)
        return;
    // These pointers refer straight into the points of result, so nothing may add or remove
    // vertices between here and the smoothing.
    std::vector<CORVAPt*> movable;
    for (CORVAPt& p : result.m_vPoints)
        if (grid->FindNearestPoint(p.x, p.y, p.z, SeamReach))
            movable.push_back(&p);
    if (movable.empty())
        return;
    CORVASmoother smoother;
    smoother.SmoothMeshOnSurface(result, result, SeamPasses, &movable);
}

int CCastOKBase::BuildOcclusalRest(CObjTriMesh& model, const CObjPtCloud& curve, float thickness, float offset,
                                   CObjTriMesh& result)
{
    CObjTriMesh patch;
    if (CutPatch(model, curve, patch, 0) != 0)
        return -1;
    CObjTriMesh lifted;
    CObjTriMesh* surface = &patch;
    // Offsets up to the limit, negative ones included, build directly on the patch. Otherwise the
    // lifted surface becomes the underside, and thickness and taper are measured from it.
    if (offset > MinRestOffset) {
        const std::vector<float> offsets(static_cast<size_t>(patch.GetNumPoints()), offset);
        if (OffsetByValues(patch, lifted, 0.5f * model.GetAverageEdgeLength(), offsets, 1) != 0 ||
            lifted.GetNumTriangles() == 0)
            return -1;
        lifted.ComputeBoundingBox();
        lifted.ComputeAverageEdgeLength();
        surface = &lifted;
    }
    // Sized from the chosen surface, since lifting can change the vertex count and BuildPlate
    // refuses a vector of any other length.
    const std::vector<float> thicknesses(static_cast<size_t>(surface->GetNumPoints()), thickness);
    return BuildPlate(*surface, thicknesses, 1, TextureNone, result);
}
