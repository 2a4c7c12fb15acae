#pragma once
// Plate-shaped solids that lie on the model inside a closed curve: the base
// plate of an upper cast framework and the occlusal rest. Five stages: the
// patch the curve encloses is cut out of the model; it is offset outward by
// a per-vertex thickness; the offset surface is refined, textured and its
// border rounded and thinned; patch and top surface are joined into one
// closed shell; the seam is smoothed.
//
//   CCastOKBase base;
//   CObjTriMesh patch, plate;
//   if (base.CutPatch(model, border, patch, 0) == 0) {
//       std::vector<float> thickness(patch.GetNumPoints(), 0.6f);
//       base.BuildPlate(patch, thickness, 1, CCastOKBase::TextureNone, plate);
//   }
//
// Created on the stack for one operation; holds nothing between calls. The
// building steps return 0 or -1 and show no message (the tools report);
// after -1 the output mesh is in no defined state. Millimetres.
// User-interface thread; the offsets inside run in parallel.

#include <cstdint>
#include <vector>

#include "core/CORVABase.h"

class CObjPtCloud;
class CObjTriMesh;

class CCastOKBase : public CORVABase {
public:
    // Texture kinds, in the order of the upper base tool's list.
    enum TextureKind : int { TextureNone = 0, TextureFine = 1, TextureMedium = 2, TextureRough = 3 };

    // Built-in geometry entries of the medium and rough tiles.
    static constexpr const char* MediumTileName = "PlatteMittelTex.ois";
    static constexpr const char* RoughTileName = "PlatteGrobTex.ois";
    static constexpr float MediumTileScale = 1.0f;
    static constexpr float RoughTileScale = 3.0f;
    // The fine texture's displacements lie within plus or minus this.
    static constexpr float FineAmplitude = 0.03f;
    // Curve spacing before the cut; search radius in average edge lengths.
    static constexpr float CurveSpacing = 0.1f;
    static constexpr float ClipSearchEdges = 5.0f;
    // No top-surface triangle keeps two edges longer than this.
    static constexpr float TopEdgeLength = 0.2f;
    // The taper: share of the mean thickness left at the border, reach of
    // the rounding, spacing of the fine border points, the raw border's
    // snap distance and the reach of the patch look-up.
    static constexpr float TaperShare = 0.25f;
    static constexpr float TaperReach = 1.0f;
    static constexpr float FineBorderSpacing = 0.05f;
    static constexpr float RawBorderSnap = 0.001f;
    static constexpr float PatchReach = 5.0f;
    // Result vertices this near the top surface's border are smoothed.
    static constexpr float SeamReach = 0.03f;
    static constexpr int SeamPasses = 3;
    // An occlusal rest offset at or below this is no lift.
    static constexpr float MinRestOffset = 0.001f;

    CCastOKBase();
    ~CCastOKBase() override;

    // The part of `model` that the closed `curve` encloses (outside 0) or
    // leaves out (outside 1) into `patch`, whichever way the curve was drawn;
    // the patch takes the model's vertex-colour display flag. 0 or -1.
    int CutPatch(CObjTriMesh& model, const CObjPtCloud& curve, CObjTriMesh& patch, int outside);

    // The plate of `patch` (thickness: one value per patch vertex; single
    // border 1 when the patch has one border loop) into the empty `result`.
    int BuildPlate(CObjTriMesh& patch, const std::vector<float>& thickness, uint8_t singleBorder, int textureKind,
                   CObjTriMesh& result);

    // The textured top surface over `offsetSurface`, its border tapered down
    // to `taperThickness` above the patch. 0, or -1 (also for a tile missing
    // from the geometry package).
    int BuildTopSurface(CObjTriMesh& patch, CObjTriMesh& offsetSurface, int textureKind, uint8_t singleBorder,
                        float taperThickness, CObjTriMesh& top);

    // The fine texture: one uniform draw in [-0.03, 0.03] per vertex of
    // `surface` from a source seeded with its vertex count, so that the same
    // surface always gets the same texture.
    static void FineTexture(const CObjTriMesh& surface, std::vector<float>& values);

    // Per-vertex values of `surface` from the height tile, repeated over XY
    // with its bounding box as period and projected along -Z; a vertex whose
    // ray misses keeps its value (new entries 0).
    void SampleTexture(const CObjTriMesh& surface, CObjTriMesh& tile, std::vector<float>& values, float scale);

    // Within 1 mm of the surface's border the values become the pull toward
    // the patch that leaves `taperThickness` at the border:
    // min(0, -m (d - taperThickness)), m = 1 - sqrt(1 - (1 - g)^2), g the
    // distance to the border, d the distance to the patch.
    void TaperBorder(CObjTriMesh& patch, CObjTriMesh& surface, float taperThickness, std::vector<float>& values);

    // Smooths the vertices of `result` that lie on the top surface's border.
    void SmoothSeam(CObjTriMesh& top, CObjTriMesh& result);

    // The occlusal rest: the enclosed patch, lifted by `offset` when that is
    // above 0.001, as a plate of constant `thickness` without texture.
    int BuildOcclusalRest(CObjTriMesh& model, const CObjPtCloud& curve, float thickness, float offset,
                          CObjTriMesh& result);
};
