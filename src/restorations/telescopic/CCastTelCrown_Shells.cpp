/*
 * Builds the nested shells of the crown by moving a surface outward by one distance per vertex.
 * The inner crown comes from the preparation, the minimum wall and the outer crown both from the
 * inner crown. Each time closed curves split the source into zones, every vertex gets the value of
 * its zone, the field is smoothed and OffsetByField makes the new surface. BuildMinWallThickness
 * has to run before BuildOffsetCrown on the same inner crown, since its thickness field is the
 * lower bound there.
 */
#include <algorithm>
#include <vector>

#include "mesh/repair/CORVAStitchMeshes.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "restorations/telescopic/CCastTelCrown.h"
#include "restorations/telescopic/TelCrownShellSteps.h"
#include "volume/booleans/CORVABoole.h"
#include "volume/booleans/CORVAOffsetParallel.h"

namespace {

constexpr float ZoneLineSpacing = 0.1f;
constexpr int SpacingPasses = 3;
constexpr double SpacingRadiusEdges = 2.5;
constexpr float InnerCellEdges = 0.75f;
constexpr int ThicknessPasses = 10;
constexpr double ThicknessRadiusEdges = 5.0;
constexpr float ThinnestWall = 0.05f;
constexpr float ShellCellEdges = 1.0f;
// Where the inner crown lies on the tooth the cap display stands this much
// proud, so that the zero-spacing region shows.
constexpr float CapZeroSpacing = 0.005f;
constexpr float CapLift = 0.01f;
constexpr int BorderSections = 10;
constexpr int StitchConnectBorders = 1;

// The offset surface of `source` by its per-vertex field at a cell of
// `cellEdges` average edge lengths, cut at the source's border.
int OffsetByField(CObjTriMesh& source, const std::vector<float>& field, float cellEdges, CObjTriMesh& out)
{
    out.Clear();
    // The cell follows the source's resolution: an average edge of 0.2 with cellEdges 0.75 gives
    // 0.15.
    const float cell = cellEdges * source.GetAverageEdgeLength();
    if (CORVAOffsetParallel().OffsetMesh(source, out, cell, field, -1.0f, 1.0f, 1, 1) < 0)
        return -1;
    out.ComputeBoundingBox();
    return 0;
}

}   // namespace

int CCastTelCrown::BuildInnerCrown(CObjTriMesh& prep, const CObjPtCloud& occlusalLine, const CObjPtCloud& lateralLine,
                                   float lateralSpacing, float transitionalSpacing, float occlusalSpacing,
                                   float additionalSpacing, CObjTriMesh& innerCrown, CObjTriMesh& capDisplay)
{
    prep.ComputeBoundingBox();
    CObjTriMesh occlusal, remainder, transitional, lateral;
    if (telcrown::ClipWithClosedCurve(prep, occlusalLine, ZoneLineSpacing, prep, occlusal, remainder) != 0)
        return -1;
    // The second cut works on what the first left over, so the occlusal piece is already gone and
    // the lateral line only has to part transitional from lateral.
    if (telcrown::ClipWithClosedCurve(remainder, lateralLine, ZoneLineSpacing, prep, transitional, lateral) != 0)
        return -1;
    const CORVAMeshGrid* lateralGrid = telcrown::PieceGrid(lateral);
    const CORVAMeshGrid* transitionalGrid = telcrown::PieceGrid(transitional);
    const CORVAMeshGrid* occlusalGrid = telcrown::PieceGrid(occlusal);

    // The additional spacing is the base everywhere and the zone's value comes on top: 0.02
    // additional and 0.03 lateral make 0.05.
    std::vector<float> spacing(prep.m_vPoints.size(), additionalSpacing);
    for (size_t i = 0; i < prep.m_vPoints.size(); ++i) {
        const CORVAPt& v = prep.m_vPoints[i];
        const float p[3] = {v.x, v.y, v.z};
        // The cuts produce separate meshes whose vertex numbers need not match those of prep, so a
        // vertex finds its zone by its distances to the three pieces.
        const float dL = telcrown::DistanceToPiece(lateralGrid, p);
        const float dT = telcrown::DistanceToPiece(transitionalGrid, p);
        const float dO = telcrown::DistanceToPiece(occlusalGrid, p);
        switch (telcrown::ZoneOfDistances(dL, dT, dO)) {
        case telcrown::SpacingZone::Lateral:
            spacing[i] += lateralSpacing;
            break;
        case telcrown::SpacingZone::Transitional:
            spacing[i] += transitionalSpacing;
            break;
        case telcrown::SpacingZone::Occlusal:
            spacing[i] += occlusalSpacing;
            break;
        }
    }
    const float edge = prep.GetAverageEdgeLength();
    // Without smoothing the spacing would jump at the zone lines and leave steps in the inner
    // crown.
    SmoothDistances(spacing, prep, SpacingPasses, static_cast<float>(SpacingRadiusEdges * edge));

    if (OffsetByField(prep, spacing, InnerCellEdges, innerCrown) != 0)
        return -1;

    capDisplay = prep;
    capDisplay.UpdateNormals(false);
    for (size_t i = 0; i < capDisplay.m_vPoints.size(); ++i) {
        // The test sees the smoothed spacing, so near a zone line it can differ from the zone's
        // own value: a vertex at 0.004 is lifted, one at 0.006 stays.
        if (spacing[i] > CapZeroSpacing)
            continue;
        CORVAPt& v = capDisplay.m_vPoints[i];
        v.x += CapLift * v.nx;
        v.y += CapLift * v.ny;
        v.z += CapLift * v.nz;
    }
    capDisplay.DeleteMeshGrid();
    capDisplay.UpdateNormals(false);
    capDisplay.ComputeBoundingBox();
    return 0;
}

int CCastTelCrown::BuildMinWallThickness(CObjTriMesh& innerCrown, const CObjPtCloud& limitLine, float generalThickness,
                                         float marginThickness, std::vector<float>& thicknessField,
                                         CObjPtCloud& borderLine, CObjTriMesh& surface)
{
    if (WallThicknessField(innerCrown, limitLine, generalThickness, marginThickness, thicknessField) != 0)
        return -1;
    // The floor comes after the smoothing, which could otherwise pull a value below it again; 0.03
    // becomes 0.05. The caller receives the raised field, so the outer crown inherits the floor.
    for (float& value : thicknessField)
        value = std::max(value, ThinnestWall);
    if (OffsetByField(innerCrown, thicknessField, ShellCellEdges, surface) != 0)
        return -1;
    // The border has to be read before the stitch, which joins this edge to the inner crown.
    borderLine.Clear();
    if (CORVAMeshFunc().GetLongestMeshBoundary(surface, borderLine) != 0)
        return -1;
    MarkPolylineSections(borderLine, BorderSections);
    // The member keeps the bare wall surface, because the stitch below writes its result over
    // surface.
    m_MinWallMesh = surface;
    if (CORVAStitchMeshes().Stitch(innerCrown, surface, surface, 0, 0.0f, StitchConnectBorders) < 0)
        return -1;
    return 0;
}

int CCastTelCrown::BuildOffsetCrown(CObjTriMesh& innerCrown, const CObjPtCloud& limitLine, float generalThickness,
                                    float marginThickness, const std::vector<float>& minThickness,
                                    CObjPtCloud& borderLine, CObjTriMesh& offsetSurface, CObjTriMesh& crown)
{
    // A field filled for another inner crown would offset vertices by the
    // values of strangers.
    if (minThickness.size() != innerCrown.m_vPoints.size())
        return -1;
    std::vector<float> field;
    if (WallThicknessField(innerCrown, limitLine, generalThickness, marginThickness, field) != 0)
        return -1;
    // The larger value wins at each vertex: 0.4 against a minimum of 0.5 gives 0.5, so a thin
    // setting cannot take the crown below the minimum wall.
    for (size_t i = 0; i < field.size(); ++i)
        field[i] = std::max(field[i], minThickness[i]);
    if (OffsetByField(innerCrown, field, ShellCellEdges, offsetSurface) != 0)
        return -1;
    borderLine.Clear();
    if (CORVAMeshFunc().GetLongestMeshBoundary(offsetSurface, borderLine) != 0)
        return -1;
    // Here the stitch writes to a mesh of its own, so offsetSurface stays available without the
    // inner crown.
    crown.Clear();
    if (CORVAStitchMeshes().Stitch(innerCrown, offsetSurface, crown, 0, 0.0f, StitchConnectBorders) < 0)
        return -1;
    return 0;
}

// The base is taken away from the crown, although it comes first in the parameters. The boolean's
// own return code is passed on, not mapped to 0 or -1.
int CCastTelCrown::SubtractBase(CObjTriMesh& baseBody, CObjTriMesh& crown, CObjTriMesh& result)
{
    return CORVABoole().Subtract(crown, baseBody, result);
}

// Fills one thickness per inner crown vertex, by the side of the limit line it lies on. No minimum
// is applied here; both callers raise the field afterwards.
int CCastTelCrown::WallThicknessField(CObjTriMesh& innerCrown, const CObjPtCloud& limitLine, float generalThickness,
                                      float marginThickness, std::vector<float>& field)
{
    innerCrown.ComputeBoundingBox();
    CObjTriMesh upper, margin;
    if (telcrown::ClipWithClosedCurve(innerCrown, limitLine, ZoneLineSpacing, innerCrown, upper, margin) != 0)
        return -1;
    telcrown::ThicknessByPiece(innerCrown, upper, margin, generalThickness, marginThickness, field);
    const float edge = innerCrown.GetAverageEdgeLength();
    // The radius is five average edges, 1.0 for edges of 0.2, so the thickness changes gradually
    // across the limit line.
    SmoothDistances(field, innerCrown, ThicknessPasses, static_cast<float>(ThicknessRadiusEdges * edge));
    return 0;
}
