/*
 * Clips a mesh with a closed curve and classifies vertices by the clipped piece they lie on.
 * PieceGrid gives a piece its search grid, DistanceToPiece queries that grid, and ZoneOfDistances
 * and ThicknessByPiece compare the distances. A piece without triangles and a point out of reach
 * both yield FarFromPiece, so the comparisons need no special case for either.
 */
#include "restorations/telescopic/TelCrownShellSteps.h"

#include "mesh/meshing/CORVAClipMesh.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"

namespace telcrown {

namespace {
constexpr float ReachEdges = 5.0f;
constexpr float GridCellEdges = 3.0f;
}   // namespace

int ClipWithClosedCurve(CObjTriMesh& mesh, const CObjPtCloud& curve, float spacing, CObjTriMesh& reachMesh,
                        CObjTriMesh& inner, CObjTriMesh& outer)
{
    CORVAPtCloudFunc cloudFunc;
    CObjPtCloud resampled;
    cloudFunc.ResampleClosedPolylineBySpacing(curve, resampled, spacing, -1);
    // The clip thus receives the same winding whichever way the curve was drawn.
    if (!cloudFunc.IsCounterClockwiseByArea(resampled))
        resampled.ReverseOrder();
    CObjPtCloud projected;
    inner.Clear();
    outer.Clear();
    // The reach scales with the mesh's resolution: an average edge of 0.1 gives 0.5.
    const float reach = ReachEdges * reachMesh.GetAverageEdgeLength();
    if (CORVAClipMesh().ClipMeshWithCurve(mesh, resampled, true, inner, outer, projected, -1, -1, reach) != 0)
        return -1;
    inner.ComputeBoundingBox();
    outer.ComputeBoundingBox();
    return 0;
}

CORVAMeshGrid* PieceGrid(CObjTriMesh& piece)
{
    if (piece.GetNumTriangles() == 0)
        return nullptr;
    return piece.GetMeshGrid(GridCellEdges * piece.GetAverageEdgeLength());
}

float DistanceToPiece(const CORVAMeshGrid* grid, const float* point)
{
    if (!grid)
        return FarFromPiece;
    float s = 0.0f, t = 0.0f, distance = 0.0f;
    int location = 0;
    return grid->FindNearestTriangle(point, PieceReach, s, t, distance, location, false) ? distance : FarFromPiece;
}

// A vertex on the border of the lateral and transitional pieces, with distances 0, 0 and 10000,
// becomes Transitional. One that lies on no piece has three equal distances and falls to Occlusal.
SpacingZone ZoneOfDistances(float lateral, float transitional, float occlusal)
{
    if (transitional > lateral)
        return occlusal > lateral ? SpacingZone::Lateral : SpacingZone::Occlusal;
    return occlusal > transitional ? SpacingZone::Transitional : SpacingZone::Occlusal;
}

void ThicknessByPiece(CObjTriMesh& mesh, CObjTriMesh& upper, CObjTriMesh& margin, float generalThickness,
                      float marginThickness, std::vector<float>& field)
{
    // Both grids are fetched once, before the loop over the vertices.
    const CORVAMeshGrid* upperGrid = PieceGrid(upper);
    const CORVAMeshGrid* marginGrid = PieceGrid(margin);
    field.assign(mesh.m_vPoints.size(), 0.0f);
    for (size_t i = 0; i < mesh.m_vPoints.size(); ++i) {
        const CORVAPt& v = mesh.m_vPoints[i];
        const float p[3] = {v.x, v.y, v.z};
        const float dU = DistanceToPiece(upperGrid, p);
        const float dM = DistanceToPiece(marginGrid, p);
        // A vertex on neither piece compares 10000 with 10000 and so gets the margin thickness, as
        // does one on the border of both.
        field[i] = dM > dU ? generalThickness : marginThickness;
    }
}

}   // namespace telcrown
